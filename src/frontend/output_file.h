// Where a conversion writes its output, and how the finished document is
// put in place: renamed over the output name, copied into the file that
// must stay the file it is, or written as it goes where nothing else can
// stand for the name.
#pragma once

#include <string>

#include "platform/platform.h"

// The output of the conversion in progress. One conversion writes at a
// time, so its temporary file and, where it is copied into, the output
// itself, open and unchanged until the copy, are kept here (output_file.cpp).
struct OutputFile {
    OutputPlan plan;
    FileHandle file = noFile; // what the conversion writes: a temporary file, the output, standard output
};

// What went wrong with the output; nothing where the reason is empty.
struct OutputFault {
    std::string reason;
    bool writing = false; // a write failed; otherwise it could not be opened or put in place
};

// Opens where the conversion of `outputName` (or standard output) writes.
// With `refuseDocuments`, an existing output that holds coded regions of
// its own is refused: it is a document still to be converted, not an
// earlier output (output_guard.h). Nothing of the output name changes.
OutputFault openOutput(OutputFile &output, const char *outputName, bool toStandardOutput, bool refuseDocuments);

// Once the document is complete and output.file closed: the temporary file
// renamed over the output, or copied into it and removed. A copy that fails
// part-way keeps the temporary file, the whole document, and says where.
OutputFault putInPlace(OutputFile &output);

// Once the conversion has failed, or was cut short (memory ran out): the
// temporary file removed, the output name as it was (a file written as it
// goes is incomplete).
void abandonOutput();

// Removes the temporary file of the conversion in progress, if there is
// one: for the handler of an interruption, which then ends the process.
void removePendingTemporary();

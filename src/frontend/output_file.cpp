#include "output_file.h"

#include <memory>

#include "output_guard.h"
#include "platform/byte_streams.h"

namespace {

// The temporary file that becomes the output once it is complete; removed
// when the run fails or is interrupted, so the output name keeps what it had.
// One conversion writes at a time, so one is enough for any number of files.
std::string temporaryName;
const char *volatile pendingTemporary = nullptr;
// The output copied into, open for writing and unchanged until the copy.
FileHandle outputInto = noFile;

void dropTemporary()
{
    removePendingTemporary();
    pendingTemporary = nullptr;
}

// The temporary file of an output that is copied into: beside it where its
// folder can be written, else in the system's folder for them. Where
// neither can be had the output is not written into as the conversion goes,
// which a document found damaged half-way would leave half written.
OutputFault openTemporaryForCopy(OutputFile &output)
{
    output.file = createTemporaryBeside(output.plan.target, 0600, temporaryName);
    if (output.file != noFile)
        return {};
    const std::string beside = lastError();
    const std::string folder = systemTemporaryFolder();
    output.file = createTemporaryIn(folder, output.plan.target, temporaryName);
    if (output.file != noFile)
        return {};
    return {"no temporary file to convert into can be made beside it (" + beside + ") or in " + folder + " (" +
            lastError() + "), and it is not written into before its document is complete"};
}

constexpr std::size_t copyBlockSize = 64 * 1024;

// All of the file `from` into `to`, from where each stands, through
// `block`; false with the reason where a read or a write fails.
bool copyAll(FileHandle from, FileHandle to, unsigned char *block, std::string &reason)
{
    for (std::ptrdiff_t got; (got = readBlock(from, block, copyBlockSize)) != 0;) {
        if (got < 0) {
            reason = lastError();
            return false;
        }
        if (!writeAll(fileSink(to), block, std::size_t(got), reason))
            return false;
    }
    return true;
}

// The complete document copied from the temporary file into the output,
// which keeps its identity. The copy is not cut by an interruption, which
// waits for it, and needs no memory that could fail once it has begun.
// Until the output is emptied a failure leaves it as it was; after that it
// holds the start of the document, and the temporary file, which holds all
// of it, is kept and named.
OutputFault copyIntoOutput()
{
    const auto block = std::make_unique<unsigned char[]>(copyBlockSize);
    holdInterruptions(true);
    OutputFault fault;
    const FileHandle from = openForReading(temporaryName.c_str());
    if (from == noFile || !emptyFile(outputInto)) {
        fault.reason = lastError();
        if (from != noFile)
            closeFile(from);
        closeFile(outputInto);
        dropTemporary();
    } else {
        const bool copied = copyAll(from, outputInto, block.get(), fault.reason);
        closeFile(from);
        const bool closed = closeFile(outputInto);
        if (copied && !closed)
            fault.reason = lastError();
        if (copied && closed) {
            dropTemporary();
        } else {
            pendingTemporary = nullptr; // the one whole copy of the document
            fault.writing = true;
            fault.reason += ": the output holds only the start of the document, which is kept whole in " + temporaryName;
        }
    }
    outputInto = noFile;
    holdInterruptions(false);
    return fault;
}

} // namespace

void removePendingTemporary()
{
    if (pendingTemporary != nullptr)
        removeFile(pendingTemporary);
}

OutputFault openOutput(OutputFile &output, const char *outputName, bool toStandardOutput, bool refuseDocuments)
{
    if (toStandardOutput) {
        output.file = standardOutput();
        return {};
    }
    output.plan = planOutput(outputName);
    if (refuseDocuments && output.plan.way != OutputWay::asItGoes && holdsCodedRegions(output.plan.target))
        return {stillToBeConverted};
    switch (output.plan.way) {
    case OutputWay::asItGoes:
        output.file = openForWriting(outputName);
        break;
    case OutputWay::replace:
        output.file = createTemporaryBeside(output.plan.target, output.plan.mode, temporaryName);
        break;
    case OutputWay::copyInto:
        outputInto = openForWritingInPlace(output.plan.target.c_str());
        if (outputInto == noFile)
            return {lastError()};
        if (OutputFault fault = openTemporaryForCopy(output); !fault.reason.empty()) {
            closeFile(outputInto);
            outputInto = noFile;
            return fault;
        }
        break;
    }
    if (output.file == noFile)
        return {lastError()};
    if (output.plan.way != OutputWay::asItGoes)
        pendingTemporary = temporaryName.c_str();
    return {};
}

OutputFault putInPlace(OutputFile &output)
{
    if (output.plan.way == OutputWay::copyInto)
        return copyIntoOutput();
    if (output.plan.way == OutputWay::replace) {
        if (!renameOver(temporaryName, output.plan.target)) {
            const std::string reason = lastError(); // before the removal can change it
            dropTemporary();
            return {reason};
        }
        pendingTemporary = nullptr;
    }
    return {};
}

void abandonOutput()
{
    if (outputInto != noFile)
        closeFile(outputInto);
    outputInto = noFile;
    dropTemporary();
}

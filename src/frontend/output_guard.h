// The look at an existing output before it is replaced: a document that
// still holds coded regions is no earlier output, but a document still to
// be converted (two documents named where one is the input, as the shell
// expands "tivlar *.rtf").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// How much of an existing output is looked at, at most: of an RTF or a
// text its first bytes, of a Word or LibreOffice document the text parts'
// XML, inflated. Past it nothing more is read, and the file is taken for
// an earlier output. A document still to be converted has its first coded
// region well within it; the look then costs some 0.3% of converting a
// 16 MiB text over its earlier output, 1.2% for a 12 MiB .docx, where the
// inflating is most of it (bench/RESULTS.md).
inline constexpr std::uint64_t lookedAtBytes = std::uint64_t(2) << 20;

// The reason for refusing the output.
extern const char *const stillToBeConverted;

// Whether the regular file `name` holds a bar that a conversion would take
// for the edge of a coded region: one that it would not copy as it stands
// (output_guard.cpp, copiedBar), in RTF and text anywhere, in a Word or
// LibreOffice document in the text of its text parts. False for anything
// that cannot be read or is no such document (a damaged archive, a binary
// file), and for a missing file.
bool holdsCodedRegions(const std::string &name);

// The same look at an RTF or a text in memory, whole (the fuzz target's:
// no output of a conversion may be taken for a document still to be
// converted).
bool textHoldsCodedRegions(std::string_view text);
// And at a Word or LibreOffice document in memory, whole (the office fuzz
// target's).
bool documentHoldsCodedRegions(const std::string &document);

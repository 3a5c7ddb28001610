// What kind of document an input is, decided once, from its first bytes,
// before the engine reads any of it; and the output form each kind is
// written in.
#pragma once

#include <cstddef>

#include "output/output_form.h"

enum class DocumentKind {
    rtf,             // begins with "{\rtf"
    windows1252Text, // anything else
};

// How many of the first bytes the decision looks at.
inline constexpr std::size_t documentKindBytes = 5;

// The kind of the document that begins with the `count` bytes at `start`
// (all of them where it is shorter than documentKindBytes).
DocumentKind documentKindOf(const unsigned char *start, std::size_t count);

// What the user asked the letters to be written as.
enum class LetterForm {
    fontCodes, // the font's codes
    unicode,   // the Unicode letters, in the form that suits the kind of document
};

// The output form of a document of `kind`: the font's codes as asked, or
// for Unicode letters RTF groups in RTF and UTF-8 in text.
OutputForm outputFormFor(DocumentKind kind, LetterForm letters);

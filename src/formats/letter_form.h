// What the user asked the letters of a document to be written as; each
// kind of input (input.h) chooses the output form that suits it.
#pragma once

enum class LetterForm {
    fontCodes, // the font's codes
    unicode,   // the Unicode letters, in the form that suits the kind of document
};

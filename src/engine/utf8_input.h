// A text read as UTF-8 where it is (a text converted to UTF-8 text, -u):
// what the engine sees of it.
//
// A well-formed UTF-8 sequence (the shortest form, no surrogates, at most
// U+10FFFF) is one character. Outside coded regions it is copied as it is,
// so that the output there is the input. Inside a region the converter
// sees one byte for each character: one that Windows-1252 has as its
// Windows-1252 byte, so that it acts exactly as that byte does in a
// Windows-1252 text (â typed in a region is a long a); any other as
// opaqueByte, its bytes queued for the writer (output/opaque_characters.h),
// so that it takes part in no rule. A byte that begins no well-formed
// sequence is a Windows-1252 byte everywhere, as in a Windows-1252 text, so
// that such texts, and texts that mix both, convert as before.
//
// The bytes of a region are decoded in place in the input buffer when the
// region opens, up to the next '|' (stream.h, decodeRegionFrom), so that
// nothing after them moves. The start of a sequence that a read cuts is
// held back for the next read (stream.cpp), so that no buffer ends inside
// a sequence but the last one, whose cut sequence the end of the input
// decides: its bytes are Windows-1252 bytes.
#pragma once

#include <cstddef>

#include "output/utf8.h"

// The byte for the engine of the character of `length` bytes at `at`
// (utf8CharacterLength), which begins with a byte above 0x7F: its
// Windows-1252 byte, or opaqueByte with the character queued. A byte that
// begins no sequence stands for itself, and so does a 0x81 of the input,
// through the queue, as U+0081.
unsigned char engineByteOf(const unsigned char *at, std::size_t length);

// Decodes the bytes of [from, to) in place into the engine's bytes, one per
// character, which end at `to` as the bytes did, so that nothing after them
// moves; returns where they start. The bytes before that, left over, are
// made spaces, so that they hold no line end. A sequence that `to` cuts
// is no sequence.
unsigned char *decodeUtf8Before(unsigned char *from, unsigned char *to);

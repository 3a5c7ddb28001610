// The RTF hex-escape tables: which escapes of the input's Windows-1252 code
// page are given the target font's codes, inside and outside coded regions.
#pragma once

// The two output digits for the pair (first, second) read after "\'", or
// nullptr when the table has no row for it.
using EscapeLookup = const char *(*)(unsigned char first, unsigned char second);

const char *insideEscapeDigits(unsigned char first, unsigned char second);
const char *outsideEscapeDigits(unsigned char first, unsigned char second);

// The target code of a letter row of the inside table, the escaped form of
// a raw letter that the converter itself converts (â, ñ, ç and the like),
// or -1 for any other pair: the guillemet rows, and pairs without a row.
int insideEscapeLetter(unsigned char first, unsigned char second);

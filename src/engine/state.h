// The conversion state: every variable the engine and the front end share.
//
// The conversion runs once per process on one thread, so this state is plain
// globals, never locked. Each line says who writes it.
#pragma once

#include <cstdint>

#include "char_value.h"
#include "output/output_form.h"
#include "stream.h"

extern CharValue current;      // the character being handled: run, convertRegion
extern CharValue lookahead;    // a character read beyond current: the handlers
extern bool codedRegion;       // between an opening '|' and its closing one: set by run and the plain-copy loops, cleared by convertRegion and four mark operations
// Bytes read from the input: set to 0 by the front end, then counted by the
// reader a block at a time as it fills its buffer; once the input is
// exhausted it is the number of bytes that readChar has handed out.
extern std::int64_t charCount;

extern InputStream inputStream;   // the input file: opened and closed by the front end, read by readChar only
extern OutputStream outputStream; // the output file: opened and closed by the front end, written by the engine

extern std::int64_t scanStart; // monotonic clock in ms just before the first read: run
extern std::int64_t scanEnd;   // the same just after the scan: run

extern unsigned char codedDigit1, codedDigit2;     // the two characters of an escape inside a region: translateEscapeCoded
extern unsigned char outsideDigit1, outsideDigit2; // the same outside regions: translateEscapeOutside, copyPlainText

extern bool endedAfterVowel; // the input ended in a coded region on a vowel awaiting its partner: convertRegion

extern OutputForm outputForm; // how target codes and copied bytes are written: set before the scan by the front end (chooseUnicodeOutput), read by src/output/

// Puts every variable above back to its start-up value, for a caller that
// converts more than once in one process (the fuzz target). A variable added
// here gets its start value in resetConversionState, beside its definition.
void resetConversionState();

// Milliseconds of a monotonic clock, for the run report.
std::int64_t clockMs();

// The conversion state: every variable the engine and the front end share.
//
// The conversion runs once per process on one thread, so this state is plain
// globals, never locked. Each line says who writes it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "char_value.h"
#include "output/devanagari.h"
#include "output/opaque_characters.h"
#include "output/output_form.h"
#include "region_warnings.h"
#include "stream.h"

extern CharValue current;      // the character being handled: run, convertRegion
extern CharValue lookahead;    // a character read beyond current: the handlers
extern bool codedRegion;       // between an opening '|' and its closing one: set by run and the plain-copy loops, cleared by convertRegion and four mark operations
// Bytes read from the input: counted by the
// reader a block at a time as it fills its buffer; once the input is
// exhausted it is the number of bytes that readChar has handed out.
extern std::int64_t charCount;

extern InputStream inputStream;   // the document's source: attached by convertDocument, read by readChar only
extern OutputStream outputStream; // the converted document's sink: attached by convertDocument, written by the engine

extern std::int64_t scanStart; // monotonic clock in ms just before the first read: run
extern std::int64_t scanEnd;   // the same just after the scan: run

extern bool endedAfterVowel; // the input ended in a coded region on a vowel awaiting its partner: convertRegion

extern ParagraphEnd paragraphEnd;     // what ends a paragraph in the document: set by convertDocument
extern std::int64_t regionOpenedAt;   // the input offset of the '|' that opened the region: openRegionInDocumentForm
extern std::int64_t warnedRegionAt;   // the region last warned of for a paragraph end (its regionOpenedAt), -1 for none
extern RegionWarnings regionWarnings; // the warnings of bars that do not pair up: region_warnings.cpp

// Whether the line ends are counted in the pass (region_warnings.h): set by
// convertWith as its caller asks.
extern bool linesInPass;
// The line ends ('\n') of the engine's input, counted only where a warning
// needs them (region_warnings.h): those before `linesCountedTo`, a place in
// the input buffer, from where the count goes on.
extern std::int64_t lineEndsCounted;        // advanced by countLinesBefore and by the line of a warned region
extern const unsigned char *linesCountedTo; // moved by the same, and to the buffer's start by countLinesFrom
extern std::int64_t regionOpenedLine;       // the line the open region opened on, once needed: lineOfOpenRegion
extern std::int64_t regionLineOf;           // the region (its regionOpenedAt) that regionOpenedLine is of, -1 for none

// The queue of characters that take no rule, declared where its writer in
// src/output/ reads it (output/opaque_characters.h) and defined here:
//   OpaqueCharacters opaqueCharacters; // filled by engineByteOf (utf8_input.cpp), taken by putOpaqueCharacter
// and its entries' storage: each byte of a buffer is at most one entry of
// at most four bytes; the few entries the engine holds back when it reads
// ahead (a look-ahead kept, a byte read and not yet written) need the
// rest. Four bytes after the last for the writer's store.
inline constexpr std::size_t opaqueStorageSize = 4 * (filledBufferSize + 2 * maxLookahead + 8) + 4;
extern unsigned char opaqueStorage[opaqueStorageSize]; // written by queueOpaqueCharacter

// Whether the shortcuts run: the plain-copy loops and the region-letter
// loop, which decide runs of bytes straight from the input buffer. Off,
// every byte goes through readChar and its handler one at a time, and the
// output must be the same (the fuzz target compares the two). A mode of the
// process, not of one conversion: set by useFastPaths, kept across resets.
extern bool fastPaths;

extern OutputForm outputForm; // how target codes and copied bytes are written: set by convertDocument and for a Devanagari region by openDevanagariRegion, read by src/output/
extern DevanagariRegions devanagariRegions; // which regions are written in Devanagari: set by convertWith
extern OutputForm formOutsideDevanagari;    // the form to go back to when a Devanagari region ends: openDevanagariRegion

// What the Devanagari writer holds, declared where its writer in
// src/output/ reads it (output/devanagari.h) and defined here:
//   DevanagariSyllable devanagariSyllable; // emptied by openDevanagariRegion, written by writeDevanagari
//   bool devanagariAsEscapes;              // the office text's notation (InputText::officeText): set by convertWith
//   DevanagariRtf devanagariRtfState;           // emptied by openDevanagariRegion, written by the RTF reader (devanagari_rtf.cpp)
//   long devanagariRtfFont;                // the Devanagari font's number in an RTF document, -1 in a text: set by convertWith

// Puts every variable above to its value at the start of a conversion:
// convertDocument calls it first, so that one process converts any number
// of documents alike. A variable added here gets its start value in
// resetConversionState, beside its definition.
void resetConversionState();

// Milliseconds of a monotonic clock, for the run report.
std::int64_t clockMs();

// Buffered byte streams over a source and a sink (platform/byte_streams.h).
//
// The converter reads its input one byte at a time and writes a few bytes at a
// time, so both ends go through large buffers of their own: no locking, no
// formatted writes, no allocation. The output buffer is written out each
// time the input buffer is refilled, and keeps room for a byte per unread
// byte (output/output_stream.h). Every write that can make more bytes than
// it reads makes room first (reserveOutput): a decoded byte or a letter
// written through the door for itself, and a run written at a held
// position (the plain copies, the region letters) once, for what the rest
// of the input buffer can become (runGrowth, output_form.h), so that its
// bytes need no check each. The buffer holds that much for a whole input
// buffer, so such a run never finds too little room right after a refill,
// and a form that makes no more than it reads never needs to make room.
#pragma once

#include <cstddef>

#include <string>

#include "char_value.h"
#include "output/output_form.h"
#include "output/output_stream.h"
#include "platform/byte_streams.h"
#include "utf8_input.h"

#ifndef TIVLAR_BUFFER_SIZE
#define TIVLAR_BUFFER_SIZE (512 * 1024)
#endif

// Bytes read from the file at a time.
inline constexpr std::size_t inputBufferSize = TIVLAR_BUFFER_SIZE;
// The most bytes the buffer holds: for a text read as UTF-8, a read that
// completes the start of a sequence held back from the last may fill the
// buffer past its size by the rest of that sequence.
inline constexpr std::size_t filledBufferSize = inputBufferSize + longestCutSequence;
// The most bytes a handler may look at before it reads them: the longest
// construct that must be seen whole before it is decided.
inline constexpr std::size_t maxLookahead = 12;
static_assert(inputBufferSize > maxLookahead, "the look-ahead must fit in the input buffer");
// The widest chunk copyPlainText loads and stores at once: the 16 bytes of
// an SSE2 register (a word of 8 where there is none).
inline constexpr std::size_t plainCopyWidth = 16;
// The UTF-8 copy looks at the three chunks after the one it decodes, to
// tell a run of ASCII text from text with accented letters.
inline constexpr std::size_t utf8CopyWindow = 4 * plainCopyWidth;
// Room after the filled input for the sentinel and for loading the chunks
// that start at it.
inline constexpr std::size_t inputPadding = utf8CopyWindow;
// What a run at a held position may store past the bytes it has written:
// a chunk of the plain copy, of which only the bytes before the stop count,
// or a chunk decoded to UTF-8, up to two chunks' worth, stored before the
// stop in it is counted. The writers' own stores past their bytes (a UTF-8
// entry of four, an RTF group of sixteen) are in the room each makes.
inline constexpr std::size_t outputOverStore = 2 * plainCopyWidth;
// The room a run needs for the `unread` bytes left in the input buffer and
// `held` bytes read before them that it writes too, in `form`.
constexpr std::size_t runRoom(OutputForm form, std::size_t unread, std::size_t held)
{
    return runGrowth(form) * (unread + held) + outputOverStore;
}
// The output buffer: the room of the longest run, a whole input buffer and
// the byte read before it.
inline constexpr std::size_t outputBufferSize = runRoom(OutputForm::utf8Text, filledBufferSize, 1);
static_assert(runGrowth(OutputForm::utf8Text) == maxRunGrowth);

// The byte after the filled input, there also when it is empty: the loops
// that copy a chunk at a time stop at it rather than ask for the end.
inline constexpr unsigned char inputSentinel = '|';

struct InputStream {
    ByteSource source{};
    const unsigned char *next = nullptr; // the next byte readChar hands out
    const unsigned char *end = nullptr;  // one past the filled bytes; holds a '|' sentinel, also when empty
    // From here on fewer than four filled bytes are left: copyPlainText
    // takes no backslash there.
    const unsigned char *lastFour = nullptr;
    bool atEnd = false;                  // the file is exhausted: every read gives endOfInput
    bool failed = false;                 // a read error ended the input early
    std::string failure;                 // its reason
    bool sourceEnded = false;            // the source has given its end, or failed

    // A text read as UTF-8 where it is (utf8_input.h).
    bool utf8 = false;       // the buffer holds the text's own bytes
    bool decodesAll = false; // every byte read is decoded to the engine's bytes, not only a region's (shortcuts off)
    // Where the decoded bytes of the open coded region end: at the '|' that
    // ended the decoding, or at the end of the filled bytes. Where every
    // byte is the engine's (not UTF-8, or decodesAll), past every byte.
    const unsigned char *decodedEnd = nullptr;
    unsigned char cut[longestCutSequence]{}; // the start of a sequence that the last read cut, for the next
    std::size_t cutCount = 0;                // how many bytes of it
};

// Read the document from `source` and write it to `sink`, from an empty
// buffer each; `utf8` for a text read as UTF-8 where it is (utf8_input.h).
void attachInput(ByteSource source, bool utf8 = false);
void attachOutput(ByteSink sink);
// Write out what is buffered, at the end of the conversion.
void finishOutput();

// Flush the output, then fill the input buffer afresh. Returns the first new
// byte, counted, or endOfInput when the file is exhausted.
CharValue refillAndRead();
// Make at least `wanted` (at most maxLookahead) unread bytes available, as
// far as the file has them: flush the output, move the unread bytes to the
// start of the buffer and read more after them. Returns the number of unread
// bytes in the buffer; only the bytes newly read are counted.
std::size_t fillAhead(std::size_t wanted);

// For a text read as UTF-8, the bytes of a coded region from `from` (in
// the buffer, after its '|' or after a '|' it took as a plain byte) up to
// the next '|' or the end of the filled bytes, of which the first above
// 0x7F is at `high`, decoded in place (decodeUtf8Before); returns where
// they now start, and notes where they end (decodedEnd). decodeRegionFrom
// (char_io.h) looks for that byte.
const unsigned char *decodeRegionWithHighBytes(const unsigned char *from, const unsigned char *high);

// For a text read as UTF-8, outside coded regions with the shortcuts on:
// the character whose first byte readChar has just handed out, taken
// whole, as the engine's byte (engineByteOf).
unsigned char takeUtf8Character();

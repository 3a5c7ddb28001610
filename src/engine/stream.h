// Buffered byte streams over a source and a sink (platform/byte_streams.h).
//
// The converter reads its input one byte at a time and writes a few bytes at a
// time, so both ends go through large buffers of their own: no locking, no
// formatted writes, no allocation. The output buffer is flushed each time the
// input buffer is refilled. That needs no bounds check per byte, because no
// conversion ever writes more than a fixed number of bytes per byte it has
// read (one for font codes, three for UTF-8; output_form.h): between two
// refills the output grows by at most that many times one input buffer
// plus the few bytes still pending from the buffer before, and the output
// buffer is sized for the largest growth. The RTF groups of Unicode output,
// thirteen bytes for a letter typed as one byte, check once per letter
// instead (flushFullOutput), so that the buffer need not be thirteen times
// the input's. Looking ahead does not change that: a look-ahead
// that refills keeps the unread bytes and flushes the output first, so the
// buffer never holds more than one buffer's worth of bytes not yet handled.
#pragma once

#include <cstddef>

#include <string>

#include "char_value.h"
#include "output/output_stream.h"
#include "platform/byte_streams.h"

#ifndef TIVLAR_BUFFER_SIZE
#define TIVLAR_BUFFER_SIZE (512 * 1024)
#endif

// Bytes read from the file at a time.
inline constexpr std::size_t inputBufferSize = TIVLAR_BUFFER_SIZE;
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
// The most output a refill may find beyond a full input buffer's worth: the
// few bytes still pending from the buffer before. The refill checks it.
inline constexpr std::size_t pendingOutputLimit = 32;
// Room after a full input buffer's worth of output: the pending bytes, and a
// chunk written past the end by copyPlainText.
inline constexpr std::size_t outputSlack = pendingOutputLimit + plainCopyWidth;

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
};

// Read the document from `source` and write it to `sink`, from an empty
// buffer each.
void attachInput(ByteSource source);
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

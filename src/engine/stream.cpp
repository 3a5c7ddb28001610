#include "stream.h"

#include <cstring>

#include "region_warnings.h"
#include "state.h"

namespace {

unsigned char inputBuffer[filledBufferSize + inputPadding];
// Untouched beyond what a run writes: font-code output uses the first
// input buffer's worth of it only.
OutputByte outputBuffer[outputBufferSize];

// Past every byte of the buffer: where every byte is the engine's.
const unsigned char *const everyByteDecoded = inputBuffer + sizeof inputBuffer;

// The buffer holds `filled` unread bytes from its start: where they end,
// the last place a four-byte construct may start within them, and the '|'
// sentinel after them, which the loops that stop at the sentinel rather
// than ask for the end may look at (an empty buffer has it too).
void holdFromStart(std::size_t filled)
{
    inputStream.next = inputBuffer;
    inputStream.end = inputBuffer + filled;
    inputStream.lastFour = inputBuffer + (filled < 3 ? 0 : filled - 3);
    inputBuffer[filled] = inputSentinel;
}

// From here on every read gives endOfInput.
void endInput()
{
    inputStream.atEnd = true;
    holdFromStart(0);
}

// Write out the buffered output. Once a write has failed the input ends:
// the run has failed, and reading on (an endless pipe into a full disk)
// would only delay saying so.
void writeOutput()
{
    if (!flushOutput(outputStream))
        endInput();
}

// Puts the start of a sequence that the last read cut back at `kept`, to
// be read on; returns the bytes now filled.
std::size_t putBackCut(std::size_t kept)
{
    std::memcpy(inputBuffer + kept, inputStream.cut, inputStream.cutCount);
    charCount += std::int64_t(inputStream.cutCount);
    kept += inputStream.cutCount;
    inputStream.cutCount = 0;
    return kept;
}

// Holds back the start of a sequence that ends the `filled` bytes, where
// the bytes from `from` on were just read, for the next read; returns the
// bytes left.
std::size_t holdBackCut(std::size_t from, std::size_t filled)
{
    const std::size_t cut = cutSequenceLength(inputBuffer + from, filled - from);
    std::memcpy(inputStream.cut, inputBuffer + filled - cut, cut);
    inputStream.cutCount = cut;
    charCount -= std::int64_t(cut);
    return filled - cut;
}

// Reads into the buffer after its first `kept` bytes as much as fits, and
// counts it. In a text read as UTF-8 the start of a sequence that the last
// read cut goes first, the rest of it read even where the buffer is full,
// and the start of one that this read cuts is held back for the next, read
// on where nothing else came, so that a sequence is decided whole; at the
// end of the source its bytes stay, and the end decides them. Returns the
// bytes filled: no more than `kept` at the end of the source or after a
// read error, whose reason is kept.
std::size_t readAfter(std::size_t kept)
{
    const std::size_t before = kept;
    while (!inputStream.sourceEnded) {
        std::size_t room = inputBufferSize > kept ? inputBufferSize - kept : 0;
        if (inputStream.cutCount > 0) {
            const std::size_t rest = utf8Leads[inputStream.cut[0]].length - inputStream.cutCount;
            room = room > rest ? room : rest;
            kept = putBackCut(kept);
        }
        const std::ptrdiff_t got =
            inputStream.source.read(inputStream.source.context, inputBuffer + kept, room, inputStream.failure);
        if (got <= 0) {
            inputStream.failed = got < 0;
            inputStream.sourceEnded = true;
            break;
        }
        charCount += got;
        kept += std::size_t(got);
        if (inputStream.utf8)
            kept = holdBackCut(before, kept);
        if (kept > before)
            break;
    }
    return kept;
}

// The bytes from `from` on, just read, decoded in place up to `to`; the
// `from` bytes before them, the engine's already, moved on to meet them.
void decodeReadBytes(std::size_t from, unsigned char *to)
{
    unsigned char *const start = decodeUtf8Before(inputBuffer + from, to);
    unsigned char *const kept = start - from;
    if (kept == inputBuffer)
        return;
    std::memmove(kept, inputBuffer, from);
    std::memset(inputBuffer, ' ', std::size_t(kept - inputBuffer));
    inputStream.next = kept;
}

// The first '|' from `from` on, the sentinel at the latest.
unsigned char *nextBar(unsigned char *from)
{
    return static_cast<unsigned char *>(std::memchr(from, '|', std::size_t(inputStream.end - from) + 1));
}

// For a text read as UTF-8, after a read into the buffer from `from` on
// (holdFromStart done): the bytes read decoded where the engine reads them
// as its own. With the shortcuts off, all of them; otherwise only those of
// a coded region that goes on in them, up to its next '|': `regionGoesOn`.
void decodeAfterRead(std::size_t from, bool regionGoesOn)
{
    if (!inputStream.utf8)
        return;
    unsigned char *const read = inputBuffer + from;
    if (inputStream.decodesAll) {
        decodeReadBytes(from, inputBuffer + (inputStream.end - inputBuffer));
    } else if (regionGoesOn) {
        unsigned char *const bar = nextBar(read);
        decodeReadBytes(from, bar);
        inputStream.decodedEnd = bar;
    }
}

} // namespace

void attachInput(ByteSource source, bool utf8)
{
    inputStream.source = source;
    inputStream.utf8 = utf8;
    inputStream.decodesAll = utf8 && !fastPaths;
    inputStream.decodedEnd = utf8 && fastPaths ? inputBuffer : everyByteDecoded;
    holdFromStart(0);
    countLinesFrom(inputBuffer);
}

void attachOutput(ByteSink sink)
{
    attachSink(outputStream, sink, outputBuffer, outputBufferSize);
}

void finishOutput()
{
    writeOutput();
}

CharValue refillAndRead()
{
    if (inputStream.atEnd)
        return endOfInput;
    writeOutput();
    if (inputStream.atEnd)
        return endOfInput;

    countLinesBefore(inputStream.end);
    const std::size_t filled = readAfter(0);
    if (filled == 0) {
        endInput();
        return endOfInput;
    }
    holdFromStart(filled);
    countLinesFrom(inputBuffer);
    decodeAfterRead(0, codedRegion);
    return *inputStream.next++;
}

std::size_t fillAhead(std::size_t wanted)
{
    std::size_t kept = std::size_t(inputStream.end - inputStream.next);
    if (kept >= wanted || inputStream.atEnd)
        return kept;
    writeOutput();
    if (inputStream.atEnd) // the write failed: the run stops here
        return 0;

    countLinesBefore(inputStream.next);
    // Where the decoded bytes of an open region end, among the bytes kept:
    // a region whose decoding reached the end of the filled bytes goes on
    // in the bytes read now.
    const std::ptrdiff_t decoded = inputStream.decodedEnd - inputStream.next;
    const bool regionGoesOn = codedRegion && (inputStream.decodedEnd >= inputStream.end || decoded < 0);
    const std::size_t from = regionGoesOn && decoded < 0 ? 0 : kept;
    std::memmove(inputBuffer, inputStream.next, kept);
    // A pipe may hand over fewer bytes than asked for: read until enough
    // are there or the file is exhausted.
    std::size_t filled = kept;
    while (filled < wanted && !inputStream.sourceEnded)
        filled = readAfter(filled);
    if (inputStream.sourceEnded)
        inputStream.atEnd = true;
    holdFromStart(filled);
    countLinesFrom(inputBuffer);
    if (inputStream.decodedEnd != everyByteDecoded && !regionGoesOn)
        inputStream.decodedEnd = inputBuffer + (decoded > 0 ? decoded : 0);
    decodeAfterRead(from, regionGoesOn);
    return std::size_t(inputStream.end - inputStream.next);
}

const unsigned char *decodeRegionWithHighBytes(const unsigned char *from, const unsigned char *high)
{
    unsigned char *const at = inputBuffer + (from - inputBuffer);
    unsigned char *const bar = nextBar(inputBuffer + (high - inputBuffer));
    inputStream.decodedEnd = bar;
    return decodeUtf8Before(at, bar);
}

unsigned char takeUtf8Character()
{
    const unsigned char *const at = inputStream.next - 1;
    const std::size_t length = utf8CharacterLength(at, std::size_t(inputStream.end - at));
    inputStream.next = at + length;
    return engineByteOf(at, length);
}

#include "utf8_text.h"

#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__) && !defined(TIVLAR_NO_SIMD)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__) && \
    !defined(TIVLAR_NO_SSSE3)
#include <tmmintrin.h>
#endif

#include "engine/stream.h"
#include "output/opaque_characters.h"
#include "output/windows_1252.h"

namespace {

// The well-formed UTF-8 byte sequences, as the Unicode standard tables them
// (chapter 3, "Well-Formed UTF-8 Byte Sequences"): the lead bytes, the range
// of the byte after them, and the sequence's length. Every further byte is
// 80-BF. The ranges of the second byte shut out the overlong forms (E0, F0),
// the surrogates (ED) and what lies above U+10FFFF (F4); C0, C1 and F5-FF
// lead nothing.
struct WellFormedRow {
    std::uint8_t leadFirst, leadLast, secondFirst, secondLast, length;
};

constexpr WellFormedRow wellFormed[] = {
    {0xC2, 0xDF, 0x80, 0xBF, 2},
    {0xE0, 0xE0, 0xA0, 0xBF, 3},
    {0xE1, 0xEC, 0x80, 0xBF, 3},
    {0xED, 0xED, 0x80, 0x9F, 3},
    {0xEE, 0xEF, 0x80, 0xBF, 3},
    {0xF0, 0xF0, 0x90, 0xBF, 4},
    {0xF1, 0xF3, 0x80, 0xBF, 4},
    {0xF4, 0xF4, 0x80, 0x8F, 4},
};

// The row of each byte that leads a sequence; length 0 for every other.
struct Lead {
    std::uint8_t secondFirst = 0, secondLast = 0, length = 0;
};

constexpr std::array<Lead, 256> indexLeads()
{
    std::array<Lead, 256> leads{};
    for (const WellFormedRow &row : wellFormed)
        for (unsigned lead = row.leadFirst; lead <= row.leadLast; ++lead)
            leads[lead] = {row.secondFirst, row.secondLast, row.length};
    return leads;
}

constexpr std::array<Lead, 256> leads = indexLeads();

// The Windows-1252 byte of a character above U+007F, or -1 where the code
// page has none: Latin-1 from U+00A0 on, and the 32 of 0x80-0x9F, found in
// the code page's own table.
constexpr int windows1252ByteOf(char32_t c)
{
    if (c >= 0xA0 && c <= 0xFF)
        return int(c);
    for (int byte = 0x80; byte < 0xA0; ++byte)
        if (decodeWindows1252(std::size_t(byte)) == c)
            return byte;
    return -1;
}

static_assert(windows1252ByteOf(0x20AC) == 0x80 && windows1252ByteOf(0x0178) == 0x9F &&
              windows1252ByteOf(0x00E9) == 0xE9 && windows1252ByteOf(0x1E5B) == -1 &&
              windows1252ByteOf(0x0080) == -1);

constexpr bool isContinuation(unsigned char byte)
{
    return byte >= 0x80 && byte <= 0xBF;
}

// How many of the `available` bytes at `at` a well-formed sequence takes;
// 1 where the first byte begins none (of the bytes there are: with fewer
// than the sequence needs, those there must be a start of one, and the
// end of the input makes the first byte one of its own); 0 where they are
// the start of one that the bytes after them decide.
std::size_t sequenceLength(const unsigned char *at, std::size_t available, bool atEnd)
{
    const Lead lead = leads[at[0]];
    if (lead.length == 0)
        return 1;
    if (available >= 2 && (at[1] < lead.secondFirst || at[1] > lead.secondLast))
        return 1;
    for (std::size_t i = 2; i < lead.length && i < available; ++i)
        if (!isContinuation(at[i]))
            return 1;
    if (available < lead.length)
        return atEnd ? 1 : 0;
    return lead.length;
}

char32_t codePointOf(const unsigned char *at, std::size_t length)
{
    char32_t c = at[0] & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i)
        c = c << 6 | (at[i] & 0x3F);
    return c;
}

// The queue's storage. Each byte of a read is at most one entry of at most
// four bytes; the few entries the engine holds back when it refills (a
// look-ahead kept, a byte read and not yet written) need the rest. Four
// bytes after the last for the writer's store.
constexpr std::size_t heldBack = 2 * maxLookahead + 8;
unsigned char opaqueStorage[4 * (longestUtf8TextRead + heldBack) + 4];

// Adds the character `bytes` (one to four bytes of UTF-8) to the queue: from
// the start of the storage where the queue is empty, otherwise after the
// last entry, the entries written dropped where the storage is full.
void queueOpaqueCharacter(const unsigned char *bytes, std::size_t length)
{
    OpaqueCharacters &queue = opaqueCharacters;
    unsigned char *const limit = opaqueStorage + sizeof opaqueStorage - 4;
    if (queue.next == queue.end) {
        queue = {opaqueStorage, opaqueStorage};
    } else if (queue.end + length > limit) {
        const std::size_t kept = std::size_t(queue.end - queue.next);
        std::memmove(opaqueStorage, queue.next, kept);
        queue = {opaqueStorage, opaqueStorage + kept};
        if (queue.end + length > limit)
            std::abort(); // more held back than the engine ever holds
    }
    std::memcpy(queue.end, bytes, length);
    queue.end += length;
}

// The byte for the engine of the character of `length` bytes at `at`, which
// begins with a byte above 0x7F: its Windows-1252 byte, or opaqueByte with
// the character queued. A byte that begins no sequence stands for itself,
// and so does a Windows-1252 0x81, through the queue.
unsigned char engineByteOf(const unsigned char *at, std::size_t length)
{
    static constexpr unsigned char opaqueAsDecoded[] = {0xC2, opaqueByte};
    static_assert(decodeWindows1252(opaqueByte) == opaqueByte);
    int byte = at[0];
    if (length > 1)
        byte = windows1252ByteOf(codePointOf(at, length));
    if (byte == opaqueByte) {
        queueOpaqueCharacter(opaqueAsDecoded, sizeof opaqueAsDecoded);
        return opaqueByte;
    }
    if (byte < 0) {
        queueOpaqueCharacter(at, length);
        return opaqueByte;
    }
    return static_cast<unsigned char>(byte);
}

// Chunks of bytes looked at at once for bytes above 0x7F: sixteen with
// SSE2, which every x86-64 processor has, a word of eight elsewhere.
#if defined(__SSE2__) && !defined(TIVLAR_NO_SIMD)
using Chunk = __m128i;
Chunk loadChunk(const unsigned char *at) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at)); }
void storeChunk(unsigned char *at, Chunk chunk) { _mm_storeu_si128(reinterpret_cast<__m128i *>(at), chunk); }
unsigned highBytesOf(Chunk chunk) { return unsigned(_mm_movemask_epi8(chunk)); }
Chunk orChunks(Chunk a, Chunk b) { return _mm_or_si128(a, b); }
unsigned firstHigh(unsigned highs) { return unsigned(std::countr_zero(highs)); }
#else
using Chunk = std::uint64_t;
Chunk loadChunk(const unsigned char *at)
{
    Chunk chunk;
    std::memcpy(&chunk, at, sizeof chunk);
    return chunk;
}
void storeChunk(unsigned char *at, Chunk chunk) { std::memcpy(at, &chunk, sizeof chunk); }
// The top bit of each byte, where the lowest set is the first byte in
// memory on a little-endian processor and the highest on a big-endian one.
Chunk highBytesOf(Chunk chunk) { return chunk & 0x8080808080808080u; }
Chunk orChunks(Chunk a, Chunk b) { return a | b; }
unsigned firstHigh(Chunk highs)
{
    if constexpr (std::endian::native == std::endian::little)
        return unsigned(std::countr_zero(highs)) / 8;
    else
        return unsigned(std::countl_zero(highs)) / 8;
}
#endif
constexpr std::size_t chunkSize = sizeof(Chunk);

// The first byte above 0x7F from `at` on, or `end`: four chunks at a time,
// since most of most texts is ASCII.
const unsigned char *skipAscii(const unsigned char *at, const unsigned char *end)
{
    while (std::size_t(end - at) >= 4 * chunkSize &&
           highBytesOf(orChunks(orChunks(loadChunk(at), loadChunk(at + chunkSize)),
                                orChunks(loadChunk(at + 2 * chunkSize), loadChunk(at + 3 * chunkSize)))) == 0)
        at += 4 * chunkSize;
    while (std::size_t(end - at) >= chunkSize) {
        const auto highs = highBytesOf(loadChunk(at));
        if (highs != 0)
            return at + firstHigh(highs);
        at += chunkSize;
    }
    while (at != end && *at <= 0x7F)
        ++at;
    return at;
}

// The character at `from`, which begins with a byte above 0x7F, decoded to
// `to`, both moved past it; false where the end of the bytes cuts it, and
// it is held back in `input`.
bool decodeCharacter(Utf8TextInput &input, const unsigned char *&from, unsigned char *&to,
                     const unsigned char *end)
{
    const std::size_t length = sequenceLength(from, std::size_t(end - from), false);
    if (length == 0) {
        input.heldCount = std::size_t(end - from);
        std::memcpy(input.held, from, input.heldCount);
        return false;
    }
    *to++ = engineByteOf(from, length);
    from += length;
    return true;
}

// The character at `from`, which begins with a byte above 0x7F, as
// decodeCharacter decodes it; the two commonest decided here first: in a
// Windows-1252 text a letter before ASCII, which begins no sequence, and in
// a UTF-8 text a Latin-1 letter, two bytes whose byte is their code point.
inline bool decodeNextCharacter(Utf8TextInput &input, const unsigned char *&from, unsigned char *&to,
                                const unsigned char *end)
{
    const unsigned char lead = from[0];
    if (end - from >= 2) {
        const unsigned char next = from[1];
        if (next <= 0x7F && lead != opaqueByte) {
            *to++ = lead;
            ++from;
            return true;
        }
        if ((lead == 0xC3 && next <= 0xBF) || (lead == 0xC2 && next >= 0xA0 && next <= 0xBF)) {
            *to++ = static_cast<unsigned char>(lead << 6 | (next & 0x3F));
            from += 2;
            return true;
        }
    }
    return decodeCharacter(input, from, to, end);
}

// Sixteen bytes decoded at once need a byte shuffle, which x86 processors
// have had since SSSE3 but not all of them: asked once per text, and built
// only where the compiler can target it and the build has not turned it
// off (TIVLAR_SSSE3), as for the UTF-8 writer.
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__) && \
    !defined(TIVLAR_NO_SSSE3)
#define TIVLAR_UTF8_INPUT_SHUFFLE 1

// For the eight bytes of half a chunk, by the mask of those kept: the
// shuffle that packs them to its start (0x80, a zero, after them), and
// how many they are.
struct HalfChunkPacking {
    std::uint8_t shuffle[16];
    std::uint8_t kept;
};

constexpr std::array<HalfChunkPacking, 256> tabulatePacking()
{
    std::array<HalfChunkPacking, 256> packings{};
    for (unsigned kept = 0; kept < 256; ++kept) {
        unsigned at = 0;
        for (unsigned byte = 0; byte < 8; ++byte)
            if ((kept >> byte & 1) != 0)
                packings[kept].shuffle[at++] = std::uint8_t(byte);
        packings[kept].kept = std::uint8_t(at);
        while (at < 16)
            packings[kept].shuffle[at++] = 0x80;
    }
    return packings;
}

constexpr std::array<HalfChunkPacking, 256> halfChunkPackings = tabulatePacking();

// The `width` bytes of `chunk` moved to `to` as they are, where they
// stand for themselves: every byte above 0x7F among them (`highs`) before
// ASCII, and none 0x81, which goes through the queue. False where they
// do not.
[[gnu::target("ssse3"), gnu::always_inline]] inline bool moveStandingBytes(__m128i chunk, unsigned highs,
                                                                          unsigned within, unsigned width,
                                                                          const unsigned char *from,
                                                                          unsigned char *&to)
{
    if ((highs & (highs >> 1)) != 0 ||
        (unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(static_cast<char>(0x81))))) & within) != 0)
        return false;
    // Where nothing has become shorter yet they are in place already; a
    // store there would only make the next load, which overlaps it, wait.
    if (to != from)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to), chunk);
    to += width;
    return true;
}

// The bytes of `chunk` within the mask `within` decoded to `to`, where
// they are ASCII and Latin-1 letters: each byte above 0x7F (`highs`) a C3
// or the continuation after it. A letter's byte, at its lead, is C0 over
// the continuation's low six bits; the continuation is dropped. False
// where they are not.
[[gnu::target("ssse3"), gnu::always_inline]] inline bool decodeLatin1Letters(__m128i chunk, unsigned highs,
                                                                            unsigned within, unsigned char *&to)
{
    const auto all = [](int byte) { return _mm_set1_epi8(static_cast<char>(byte)); };
    const __m128i leadFlags = _mm_cmpeq_epi8(chunk, all(0xC3));
    const unsigned latin1Leads = unsigned(_mm_movemask_epi8(leadFlags)) & within;
    // As signed bytes, 80-BF lie below C0 and nothing else does.
    const unsigned continuations = unsigned(_mm_movemask_epi8(_mm_cmplt_epi8(chunk, all(0xC0))));
    if (highs != (latin1Leads | latin1Leads << 1) || ((latin1Leads << 1) & ~continuations) != 0)
        return false;
    const __m128i letters = _mm_or_si128(all(0xC0), _mm_and_si128(_mm_srli_si128(chunk, 1), all(0x3F)));
    const __m128i decoded = _mm_or_si128(_mm_and_si128(leadFlags, letters), _mm_andnot_si128(leadFlags, chunk));
    const unsigned kept = ~(latin1Leads << 1) & within;
    const HalfChunkPacking &low = halfChunkPackings[kept & 0xFF];
    const HalfChunkPacking &high = halfChunkPackings[kept >> 8];
    _mm_storel_epi64(reinterpret_cast<__m128i *>(to),
                     _mm_shuffle_epi8(decoded, _mm_loadu_si128(reinterpret_cast<const __m128i *>(low.shuffle))));
    to += low.kept;
    _mm_storel_epi64(reinterpret_cast<__m128i *>(to),
                     _mm_shuffle_epi8(_mm_srli_si128(decoded, 8),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i *>(high.shuffle))));
    to += high.kept;
    return true;
}

// The same for the first `width` bytes of the chunk at `from`: where the
// last byte is left to the next chunk, the eight bytes stored for the
// upper half may reach it (where nothing had become shorter before and
// the lower half keeps all eight), so it is put back.
[[gnu::target("ssse3"), gnu::always_inline]] inline bool decodeLatin1Letters(__m128i chunk, unsigned highs,
                                                                            unsigned within, unsigned width,
                                                                            const unsigned char *from,
                                                                            unsigned char *&to)
{
    const unsigned char last = from[15];
    if (!decodeLatin1Letters(chunk, highs, within, to))
        return false;
    if (width < 16)
        const_cast<unsigned char *>(from)[15] = last;
    return true;
}

// For each place of a dropped byte in a chunk, the shuffle that closes the
// gap: the bytes before it stay, those after it move down one, a zero last.
constexpr std::array<std::array<std::uint8_t, 16>, 16> tabulateDroppings()
{
    std::array<std::array<std::uint8_t, 16>, 16> droppings{};
    for (unsigned dropped = 0; dropped < 16; ++dropped) {
        unsigned at = 0;
        for (unsigned byte = 0; byte < 16; ++byte)
            if (byte != dropped)
                droppings[dropped][at++] = std::uint8_t(byte);
        droppings[dropped][15] = 0x80;
    }
    return droppings;
}

constexpr std::array<std::array<std::uint8_t, 16>, 16> droppings = tabulateDroppings();

// The sixteen bytes of `chunk`, read at `from`, decoded to `to` where they
// are ASCII and one Latin-1 letter C3 80-BF (`highs` its two bytes), as most
// chunks of European text in UTF-8 with any letter are: one shuffle drops
// the continuation, and the letter's byte is stored over its lead. False
// where they are not.
[[gnu::target("ssse3"), gnu::always_inline]] inline bool decodeOneLatin1Letter(__m128i chunk, unsigned highs,
                                                                              const unsigned char *from,
                                                                              unsigned char *&to)
{
    const unsigned lead = unsigned(std::countr_zero(highs));
    if (highs != 3u << lead || from[lead] != 0xC3 || from[lead + 1] > 0xBF)
        return false;
    // Read before the store, which may cover it where nothing has become
    // shorter yet.
    const unsigned char letter = static_cast<unsigned char>(0xC0 | (from[lead + 1] & 0x3F));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(to),
                     _mm_shuffle_epi8(chunk, _mm_loadu_si128(reinterpret_cast<const __m128i *>(
                                                 droppings[lead + 1].data()))));
    to[lead] = letter;
    to += 15;
    return true;
}

// Decodes the bytes at `from` to `to` sixteen at a time for as long as a
// chunk holds either only bytes that stand for themselves (ASCII, and bytes
// above 0x7F each followed by ASCII, which begin no sequence; 0x81 aside)
// or only ASCII and Latin-1 letters of the form C3 80-BF, whose byte is
// C0-FF, as most European text in either encoding does. A byte above 0x7F
// at a chunk's end is left to the next chunk. It stops, both pointers at
// the chunk, at any other chunk, or where fewer than sixteen bytes are
// left. What it stores reaches no further than the chunk read, so nothing
// not yet read is overwritten.
[[gnu::target("ssse3")]] void decodeLatin1Chunks(const unsigned char *&from, unsigned char *&to,
                                                 const unsigned char *end)
{
    const auto load = [](const unsigned char *at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
    };
    const auto flagsOf = [](__m128i flags) { return unsigned(_mm_movemask_epi8(flags)); };
    bool latin1Last = false;
    while (end - from >= 16) {
        if (from == to) {
            // Nothing has become shorter yet, as in a text in Windows-1252
            // or ASCII throughout, where everything stays where it is:
            // four chunks looked at at once, for a byte above 0x7F before
            // another (the byte after the four read too, so that one at
            // their end is decided here), or 0x81.
            const __m128i x81 = _mm_set1_epi8(static_cast<char>(0x81));
            // ASCII first, eight chunks at a time, as most of most texts is.
            while (end - from >= 128) {
                const __m128i a = _mm_or_si128(_mm_or_si128(load(from), load(from + 16)),
                                               _mm_or_si128(load(from + 32), load(from + 48)));
                const __m128i b = _mm_or_si128(_mm_or_si128(load(from + 64), load(from + 80)),
                                               _mm_or_si128(load(from + 96), load(from + 112)));
                if (flagsOf(_mm_or_si128(a, b)) != 0)
                    break;
                from += 128;
            }
            while (end - from > 64) {
                const __m128i c0 = load(from), c1 = load(from + 16), c2 = load(from + 32), c3 = load(from + 48);
                if (flagsOf(_mm_or_si128(_mm_or_si128(c0, c1), _mm_or_si128(c2, c3))) != 0) {
                    const auto stopsAt = [&](__m128i chunk, const unsigned char *at) {
                        return _mm_or_si128(_mm_and_si128(chunk, load(at + 1)), _mm_cmpeq_epi8(chunk, x81));
                    };
                    if (flagsOf(_mm_or_si128(_mm_or_si128(stopsAt(c0, from), stopsAt(c1, from + 16)),
                                             _mm_or_si128(stopsAt(c2, from + 32), stopsAt(c3, from + 48)))) != 0)
                        break;
                }
                from += 64;
            }
            to = const_cast<unsigned char *>(from);
            if (end - from < 16)
                return;
        }
        const __m128i chunk = load(from);
        const unsigned highs = flagsOf(chunk);
        if (highs == 0) {
            if (to != from)
                _mm_storeu_si128(reinterpret_cast<__m128i *>(to), chunk);
            from += 16;
            to += 16;
            continue;
        }
        // A text is mostly one or the other: the kind the last chunk was
        // is tried first. A chunk of one letter is all of its own (the
        // letter's two bytes within it).
        if (latin1Last && decodeOneLatin1Letter(chunk, highs, from, to)) {
            from += 16;
            continue;
        }
        // A byte above 0x7F that ends the chunk after ASCII is decided with
        // the bytes after it: it is left to the next chunk.
        unsigned width = 16, within = 0xFFFF;
        if ((highs & 0xC000) == 0x8000)
            width = 15, within = 0x7FFF;
        const unsigned ownHighs = highs & within;
        bool decoded = latin1Last ? decodeLatin1Letters(chunk, ownHighs, within, width, from, to)
                                  : moveStandingBytes(chunk, ownHighs, within, width, from, to);
        if (!decoded) {
            decoded = latin1Last ? moveStandingBytes(chunk, ownHighs, within, width, from, to)
                                 : decodeLatin1Letters(chunk, ownHighs, within, width, from, to);
            if (!decoded)
                return;
            latin1Last = !latin1Last;
        }
        from += width;
    }
}

// decodeInPlace with chunks of Latin-1 letters decoded whole; every other
// character goes through decodeNextCharacter, the ASCII before it byte by
// byte.
[[gnu::target("ssse3")]] std::size_t decodeInPlaceByChunks(Utf8TextInput &input, unsigned char *bytes,
                                                           std::size_t count)
{
    const unsigned char *from = bytes;
    const unsigned char *const end = bytes + count;
    unsigned char *to = bytes;
    for (;;) {
        decodeLatin1Chunks(from, to, end);
        while (from != end && *from <= 0x7F)
            *to++ = *from++;
        if (from == end || !decodeNextCharacter(input, from, to, end))
            return std::size_t(to - bytes);
    }
}

bool canDecodeByChunks()
{
    return __builtin_cpu_supports("ssse3");
}
#else
bool canDecodeByChunks()
{
    return false;
}
#endif

// Decodes the `count` bytes at `bytes` in place: every character to its
// byte for the engine (ASCII stays, a longer character becomes one byte),
// so that what is written never passes what is read. A sequence that the
// end of the bytes cuts is held back in `input`. Returns the bytes written.
std::size_t decodeInPlaceByBytes(Utf8TextInput &input, unsigned char *bytes, std::size_t count)
{
    const unsigned char *from = bytes;
    const unsigned char *const end = bytes + count;
    unsigned char *to = bytes;
    for (;;) {
        if (from == to) {
            // Nothing has become shorter yet: ASCII needs no move, only a look.
            from = skipAscii(from, end);
            to = bytes + (from - bytes);
        } else {
            // A chunk of ASCII moves whole. One with a byte above 0x7F moves up
            // to that byte, whole too where the store, which reaches as far
            // past it as the chunk is long, ends before the bytes not yet read.
            while (std::size_t(end - from) >= chunkSize) {
                const Chunk chunk = loadChunk(from);
                const auto highs = highBytesOf(chunk);
                const std::size_t ascii = highs == 0 ? chunkSize : firstHigh(highs);
                if (std::size_t(from - to) + ascii >= chunkSize) {
                    storeChunk(to, chunk);
                } else {
                    for (std::size_t i = 0; i < ascii; ++i)
                        to[i] = from[i];
                }
                from += ascii;
                to += ascii;
                if (highs != 0)
                    break;
            }
            while (from != end && *from <= 0x7F)
                *to++ = *from++;
        }
        if (from == end || !decodeNextCharacter(input, from, to, end))
            return std::size_t(to - bytes);
    }
}

std::size_t decodeInPlace(Utf8TextInput &input, unsigned char *bytes, std::size_t count)
{
#if defined(TIVLAR_UTF8_INPUT_SHUFFLE)
    if (input.byChunks)
        return decodeInPlaceByChunks(input, bytes, count);
#endif
    return decodeInPlaceByBytes(input, bytes, count);
}

// Reads the bytes the held sequence still needs to be decided, as few as
// that, so that nothing is read that the buffer has no room for: a start of
// a sequence needs at most four bytes in all. False after a failed read.
bool completeHeld(Utf8TextInput &input, std::string &reason)
{
    while (!input.rawEnded && sequenceLength(input.held, input.heldCount, false) == 0) {
        const std::size_t wanted = leads[input.held[0]].length - input.heldCount;
        const std::ptrdiff_t got = input.raw.read(input.raw.context, input.held + input.heldCount, wanted, reason);
        if (got < 0)
            return false;
        if (got == 0)
            input.rawEnded = true;
        input.heldCount += std::size_t(got);
        input.rawBytes += got;
    }
    return true;
}

// Decodes the held bytes to `bytes`, at most `size`, as far as they are
// decided; what is left stays held. Returns the bytes written.
std::size_t decodeHeld(Utf8TextInput &input, unsigned char *bytes, std::size_t size)
{
    std::size_t done = 0, written = 0;
    while (done < input.heldCount && written < size) {
        const unsigned char *at = input.held + done;
        const std::size_t available = input.heldCount - done;
        if (*at <= 0x7F) {
            bytes[written++] = *at;
            ++done;
            continue;
        }
        const std::size_t length = sequenceLength(at, available, input.rawEnded);
        if (length == 0)
            break;
        bytes[written++] = engineByteOf(at, length);
        done += length;
    }
    input.heldCount -= done;
    std::memmove(input.held, input.held + done, input.heldCount);
    return written;
}

// Fills `bytes` with up to `size` (at least 1) bytes for the engine,
// decoded in place from the raw bytes read into them: the count, 0 at the
// end of the text, -1 with the reason after a failed read.
std::ptrdiff_t readUtf8Text(void *context, unsigned char *bytes, std::size_t size, std::string &reason)
{
    Utf8TextInput &input = *static_cast<Utf8TextInput *>(context);
    std::size_t written = 0;
    for (;;) {
        if (input.heldCount > 0) {
            if (!completeHeld(input, reason))
                return -1;
            written += decodeHeld(input, bytes + written, size - written);
            if (input.heldCount > 0) {
                if (written > 0)
                    return std::ptrdiff_t(written);
                continue; // the rest of the held bytes begin a sequence again
            }
        }
        if (written == size || input.rawEnded)
            return std::ptrdiff_t(written);
        const std::ptrdiff_t got = input.raw.read(input.raw.context, bytes + written, size - written, reason);
        if (got < 0)
            return got;
        if (got == 0) {
            input.rawEnded = true;
            return std::ptrdiff_t(written);
        }
        input.rawBytes += got;
        written += decodeInPlace(input, bytes + written, std::size_t(got));
        if (written > 0)
            return std::ptrdiff_t(written);
        // Every byte read began a sequence that the next ones decide.
    }
}

} // namespace

ByteSource utf8TextSource(Utf8TextInput &input)
{
    input.byChunks = canDecodeByChunks();
    return {readUtf8Text, &input};
}

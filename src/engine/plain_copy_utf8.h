// The copy of plain text for UTF-8 text output, the scan loop's path for
// the bytes outside coded regions when the output is UTF-8 (scan.cpp picks
// it once, before the scan).
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "char_io.h"
#include "output/target_output.h"
#include "utf8_input.h"

// Sixteen bytes decoded at once need a byte shuffle, which x86 processors
// have had since SSSE3 but not all of them: the program asks the processor
// once, before the scan, and builds that copy only where the compiler can
// target it (and the build has not turned it off, TIVLAR_SSSE3, so that the
// tests can run the other copy on any processor).
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__) && \
    !defined(TIVLAR_NO_SSSE3)
#define TIVLAR_UTF8_SHUFFLE 1
#include <tmmintrin.h>
#endif

#if defined(TIVLAR_UTF8_SHUFFLE)
// For the eight bytes of half a chunk, laid out as the pairs (lead byte,
// continuation byte) of their UTF-8 forms: the shuffle that keeps the lead
// byte of each and the continuation byte of those above 0x7F, by the mask
// of the bytes above 0x7F, and how many bytes that leaves.
struct HalfChunkExpansion {
    std::uint8_t shuffle[16];
    std::uint8_t length;
};

constexpr std::array<HalfChunkExpansion, 256> tabulateExpansions()
{
    std::array<HalfChunkExpansion, 256> expansions{};
    for (unsigned highs = 0; highs < 256; ++highs) {
        HalfChunkExpansion &expansion = expansions[highs];
        unsigned kept = 0;
        for (unsigned byte = 0; byte < 8; ++byte) {
            expansion.shuffle[kept++] = std::uint8_t(2 * byte);
            if ((highs >> byte & 1) != 0)
                expansion.shuffle[kept++] = std::uint8_t(2 * byte + 1);
        }
        expansion.length = std::uint8_t(kept);
        while (kept < 16)
            expansion.shuffle[kept++] = 0x80; // a zero, in the slack
    }
    return expansions;
}

inline constexpr std::array<HalfChunkExpansion, 256> halfChunkExpansions = tabulateExpansions();

// The classes of bytes the copy of a text read as UTF-8 tells apart in a
// chunk, as it compares them: the continuation bytes 80-BF, the leads of two
// bytes C2-DF, and the leads of three E1-EF but ED, each followed by
// continuations only. Every other byte above 0x7F is left to the one
// decoder (utf8CharacterLength). Checked against the table of well-formed
// sequences.
constexpr bool chunkLeadsKeepTheTable()
{
    for (unsigned byte = 0x80; byte < 0x100; ++byte) {
        const Utf8Lead lead = utf8Leads[byte];
        const bool anySecond = lead.secondFirst == 0x80 && lead.secondLast == 0xBF;
        if (byte >= 0xC2 && byte <= 0xDF && !(lead.length == 2 && anySecond))
            return false;
        if (byte >= 0xE1 && byte <= 0xEF && byte != 0xED && !(lead.length == 3 && anySecond))
            return false;
        if (byte <= 0xBF && lead.length != 0)
            return false;
    }
    return true;
}
static_assert(chunkLeadsKeepTheTable(), "the chunk copy's leads of UTF-8 are not those of the table");

// How many of the first bytes of `chunk` (whose bytes above 0x7F are
// `highs`) are ASCII and whole UTF-8 characters of two and three bytes of
// those classes, up to a lead whose character the chunk's end cuts, which
// the next chunk begins with (where the byte after the chunk is above
// 0x7F, `highAfter`); 0 where some other byte lies among them.
[[gnu::target("ssse3"), gnu::always_inline]] inline unsigned wellFormedWidth(__m128i chunk, unsigned highs,
                                                                            unsigned highAfter)
{
    const auto below = [chunk](int byte) { return _mm_cmplt_epi8(chunk, _mm_set1_epi8(static_cast<char>(byte))); };
    const auto above = [chunk](int byte) { return _mm_cmpgt_epi8(chunk, _mm_set1_epi8(static_cast<char>(byte))); };
    const auto maskOf = [](__m128i flags) { return static_cast<unsigned>(_mm_movemask_epi8(flags)); };
    // As signed bytes 80-BF lie below C0 and nothing else does, and the
    // leads lie between the bounds compared with.
    const unsigned continuations = maskOf(below(0xC0));
    const unsigned leads2 = maskOf(_mm_and_si128(above(0xC1), below(0xE0)));
    const unsigned leads3 = maskOf(_mm_andnot_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(static_cast<char>(0xED))),
                                                    _mm_and_si128(above(0xE0), below(0xF0))));
    // Where each lead wants a continuation, up to two bytes past the chunk:
    // the first of those must be above 0x7F, the next chunk decides the rest.
    const unsigned expected = leads2 << 1 | leads3 << 1 | leads3 << 2;
    const unsigned found = continuations | highAfter << 16 | 1u << 17;
    // Reckoned without a branch, which would be a guess in prose.
    const unsigned faults =
        (expected & ~found) | (continuations & ~expected) | (highs & ~(leads2 | leads3 | continuations));
    const unsigned cut = (leads2 & 0x8000) | (leads3 & 0xC000);
    return unsigned(std::countr_zero(cut | 0x10000)) & (0u - unsigned(faults == 0));
}

// Decodes the input at `in` sixteen bytes at a time up to the next '|' or
// backslash (the sentinel stops it too) or byte of 0x80-0x9F, and leaves
// both pointers there. Every other byte above 0x7F is the Latin-1 letter
// of the same number, two bytes in UTF-8: a lead byte 0xC2 or 0xC3 from its
// top bit and a continuation byte from its low six. A chunk with such
// letters is decoded whole, with no branch on where they are, which in
// prose is at random. A chunk of ASCII only is copied as it is where the
// three chunks after it hold ASCII only too: that choice is the same for
// most chunks of a text, whether it has accented letters every few words
// or none, where a choice by each chunk alone would be a guess for prose,
// about half of whose chunks hold a letter. Those chunks may lie past the
// sentinel, in the input padding: they only choose how the chunk is
// written, never what. In the
// chunk that holds the stop, the pointers move to it, over the bytes before
// it, and what was written past that lands in the output slack and is
// overwritten.
//
// `ownBytes` for the text's own bytes of a text read as UTF-8: a byte
// above 0x7F followed by another may begin a UTF-8 character, so it stops
// there too, but a chunk whose bytes are ASCII and whole characters of the
// common classes (wellFormedWidth), as most chunks of such a text with
// any letter are, is copied as it is, up to a character its end cuts.
template <bool ownBytes = false>
[[gnu::target("ssse3"), gnu::always_inline]] inline void decodeLatin1Chunks(const unsigned char *&in,
                                                                           OutputByte *&out)
{
    const __m128i bit5 = _mm_set1_epi8(0x20);
    const __m128i bar = _mm_set1_epi8('|');
    // A half's length is eight plus the bytes of it above 0x7F.
    const auto highsIn = [](unsigned half) { return unsigned(halfChunkExpansions[half].length) - 8; };
    // The bytes above 0x7F of the chunk and of the three after it, as one
    // mask: a sign bit survives the or.
    const auto highsInWindow = [](const unsigned char *at, __m128i chunk) {
        static_assert(utf8CopyWindow == 4 * sizeof(__m128i) && inputPadding >= utf8CopyWindow);
        const auto load = [at](unsigned i) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at) + i); };
        return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(chunk, load(1)), _mm_or_si128(load(2), load(3))));
    };
    for (;;) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
        // Bytes above 0x7F are below zero as signed bytes, and those of
        // 0x80-0x9F below 0xA0 as well.
        const __m128i high = _mm_cmplt_epi8(chunk, _mm_setzero_si128());
        const __m128i c1 = _mm_cmplt_epi8(chunk, _mm_set1_epi8(static_cast<char>(0xA0)));
        const __m128i stops = _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(chunk, bit5), bar), c1);
        const auto highs = static_cast<unsigned>(_mm_movemask_epi8(high));
        auto stopsAt = static_cast<unsigned>(_mm_movemask_epi8(stops));
        if (highsInWindow(in, chunk) == 0) {
            // ASCII only, as most chunks of most texts are: copied as it is.
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out), chunk);
            if (stopsAt != 0) {
                const auto plain = unsigned(std::countr_zero(stopsAt));
                in += plain;
                out += plain;
                return;
            }
            in += sizeof chunk;
            out += sizeof chunk;
            continue;
        }
        if constexpr (ownBytes) {
            // A byte above 0x7F followed by another may begin a character:
            // a chunk with such a pair that holds whole characters is
            // copied as it is; in any other the one decoder decides the
            // first pair.
            const auto highsAfter =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 1))));
            const unsigned pairs = highs & highsAfter;
            if (pairs != 0) {
                const unsigned width = wellFormedWidth(chunk, highs, highsAfter >> 15);
                if (width != 0) {
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), chunk);
                    const unsigned bars =
                        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(chunk, bit5), bar))) &
                        ((1u << width) - 1);
                    if (bars != 0) {
                        const auto plain = unsigned(std::countr_zero(bars));
                        in += plain;
                        out += plain;
                        return;
                    }
                    in += width;
                    out += width;
                    continue;
                }
                stopsAt |= pairs;
            }
        }
        const __m128i highLead = _mm_or_si128(_mm_set1_epi8(static_cast<char>(0xC2)),
                                              _mm_and_si128(_mm_srli_epi16(chunk, 6), _mm_set1_epi8(1)));
        const __m128i lead = _mm_or_si128(_mm_and_si128(high, highLead), _mm_andnot_si128(high, chunk));
        const __m128i continuation =
            _mm_or_si128(_mm_and_si128(chunk, _mm_set1_epi8(0x3F)), _mm_set1_epi8(static_cast<char>(0x80)));
        const HalfChunkExpansion &low = halfChunkExpansions[highs & 0xFF];
        const HalfChunkExpansion &upper = halfChunkExpansions[highs >> 8];
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out),
                         _mm_shuffle_epi8(_mm_unpacklo_epi8(lead, continuation),
                                          _mm_loadu_si128(reinterpret_cast<const __m128i *>(low.shuffle))));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + low.length),
                         _mm_shuffle_epi8(_mm_unpackhi_epi8(lead, continuation),
                                          _mm_loadu_si128(reinterpret_cast<const __m128i *>(upper.shuffle))));
        if (stopsAt != 0) {
            const auto plain = unsigned(std::countr_zero(stopsAt));
            const unsigned before = highs & ((1u << plain) - 1);
            in += plain;
            out += plain + highsIn(before & 0xFF) + highsIn(before >> 8);
            return;
        }
        in += sizeof chunk;
        out += low.length + upper.length;
    }
}
#endif

// The byte the UTF-8 copy stopped at: a byte above 0x7F is decoded and the
// copy goes on after it (true); a '|' of the input opens a coded region,
// which may end here too, so that the copy goes on after it; the sentinel
// is left for readChar, which refills, and a backslash is the scan loop's.
inline bool passUtf8Stop(const unsigned char *&in, OutputByte *&out)
{
    const unsigned char byte = *in;
    if (byte <= 0x7F) {
        if (byte != '|' || in == inputStream.end)
            return false;
        ++in;
        return convertRegionOfLetters<OutputForm::utf8Text>(in, out);
    }
    out = putCopiedByte<OutputForm::utf8Text>(out, byte);
    ++in;
    return true;
}

// The UTF-8 text output's copy of plain text outside coded regions: the
// counterpart of copyPlainText (char_io.h), each byte decoded. It writes
// `first`, the byte just read, then the input after it up to the next '|',
// which it takes and opens the region with, or backslash, or to the '|'
// sentinel at the end of the buffer; a region of letters only it converts
// and goes on after. The ASCII bytes are copied a chunk at a time
// (copyToStop), and each byte above 0x7F decoded in between.
inline void copyPlainTextAsUtf8(CharValue first)
{
    reserveRun<OutputForm::utf8Text>(1);
    const unsigned char *in = inputStream.next;
    OutputByte *out = putCopiedByte<OutputForm::utf8Text>(outputStream.next, static_cast<unsigned char>(first));
    do
        copyToStop<plainTextStops<OutputForm::utf8Text>>(in, out);
    while (passUtf8Stop(in, out));
    inputStream.next = in;
    outputStream.next = out;
}

#if defined(TIVLAR_UTF8_SHUFFLE)
// The same copy for processors with SSSE3: ASCII and Latin-1 letters are
// decoded a chunk at a time (decodeLatin1Chunks), and only the bytes of
// 0x80-0x9F one by one.
[[gnu::target("ssse3")]] inline void copyPlainTextAsUtf8ByChunks(CharValue first)
{
    reserveRun<OutputForm::utf8Text>(1);
    const unsigned char *in = inputStream.next;
    OutputByte *out = putCopiedByte<OutputForm::utf8Text>(outputStream.next, static_cast<unsigned char>(first));
    do
        decodeLatin1Chunks(in, out);
    while (passUtf8Stop(in, out));
    inputStream.next = in;
    outputStream.next = out;
}

inline bool canDecodeUtf8ByChunks()
{
    return __builtin_cpu_supports("ssse3");
}
#else
inline void copyPlainTextAsUtf8ByChunks(CharValue first)
{
    copyPlainTextAsUtf8(first);
}

inline bool canDecodeUtf8ByChunks()
{
    return false;
}
#endif

// The byte the copy of a text read as UTF-8 stopped at, in `in`: a
// character above 0x7F is written and the copy goes on after it (true),
// a well-formed sequence as it is, a byte that begins none decoded from
// Windows-1252; a '|' of the input opens a coded region, whose bytes are
// decoded for the converter (decodeRegionFrom), and which may end here too,
// so that the copy goes on after it; the sentinel is left for readChar,
// which refills, and a backslash is the scan loop's.
inline bool passOwnByte(const unsigned char *&in, OutputByte *&out)
{
    const unsigned char byte = *in;
    if (byte > 0x7F) {
        const std::size_t length = utf8CharacterLength(in, std::size_t(inputStream.end - in));
        if (length == 1) {
            out = putEntry(out, windows1252Utf8[byte]);
        } else {
            // One store of four; what passes the character lands in the output slack.
            std::memcpy(out, in, 4);
            out += length;
        }
        in += length;
        return true;
    }
    if (byte != '|' || in == inputStream.end)
        return false;
    const unsigned char *const bar = in;
    in = decodeRegionFrom(in + 1, out);
    const RegionPosition stop = convertLettersTo<OutputForm::utf8Text>({in, out});
    in = stop.in;
    out = stop.out;
    if (*in == '|' && in != inputStream.end) {
        ++in;
        return true;
    }
    openRegionAt(bar);
    return false;
}

// The plain copy of a text read as UTF-8 (utf8_input.h), outside coded
// regions: the text's own bytes, which it copies as they are from the
// byte just read (its first byte above 0x7F included) up to the next '|',
// which it takes and opens the region with, or backslash, or to the '|'
// sentinel at the end of the buffer; a region of letters only it converts
// and goes on after. ASCII is copied a chunk at a time (copyToStop), each
// character above 0x7F decided in between.
inline void copyUtf8TextAsRead(CharValue)
{
    reserveRun<OutputForm::utf8Text>(1);
    const unsigned char *in = inputStream.next - 1;
    OutputByte *out = outputStream.next;
    do
        copyToStop<plainTextStops<OutputForm::utf8Text>>(in, out);
    while (passOwnByte(in, out));
    inputStream.next = in;
    outputStream.next = out;
}

#if defined(TIVLAR_UTF8_SHUFFLE)
// The same copy for processors with SSSE3: a chunk of ASCII and whole UTF-8
// characters is copied as it is, and one of ASCII and bytes above 0x7F
// that begin no character, as a Windows-1252 text's are, decoded whole
// (decodeLatin1Chunks); every other character decided one by one.
[[gnu::target("ssse3")]] inline void copyUtf8TextAsReadByChunks(CharValue)
{
    reserveRun<OutputForm::utf8Text>(1);
    const unsigned char *in = inputStream.next - 1;
    OutputByte *out = outputStream.next;
    do {
        // ASCII first, as the plain copy copies it, as most of most texts is;
        // from a byte above 0x7F on a chunk at a time.
        copyToStop<plainTextStops<OutputForm::utf8Text>>(in, out);
        if (*in > 0x7F)
            decodeLatin1Chunks<true>(in, out);
    } while (passOwnByte(in, out));
    inputStream.next = in;
    outputStream.next = out;
}
#else
inline void copyUtf8TextAsReadByChunks(CharValue first)
{
    copyUtf8TextAsRead(first);
}
#endif

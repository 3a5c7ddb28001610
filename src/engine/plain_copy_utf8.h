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
// of the bytes above 0x7F, and how many bytes that leaves. The shuffles and
// the lengths are two arrays, each indexed by the mask as it is (a shuffle
// sixteen bytes, a length one), which saves the decode the multiply of an
// index into entries of seventeen bytes in every chunk.
struct HalfChunkExpansions {
    alignas(16) std::uint8_t shuffle[256][16];
    std::uint8_t length[256];
};

constexpr HalfChunkExpansions tabulateExpansions()
{
    HalfChunkExpansions expansions{};
    for (unsigned highs = 0; highs < 256; ++highs) {
        std::uint8_t *const shuffle = expansions.shuffle[highs];
        unsigned kept = 0;
        for (unsigned byte = 0; byte < 8; ++byte) {
            shuffle[kept++] = std::uint8_t(2 * byte);
            if ((highs >> byte & 1) != 0)
                shuffle[kept++] = std::uint8_t(2 * byte + 1);
        }
        expansions.length[highs] = std::uint8_t(kept);
        while (kept < 16)
            shuffle[kept++] = 0x80; // a zero, in the slack
    }
    return expansions;
}

inline constexpr HalfChunkExpansions halfChunkExpansions = tabulateExpansions();

// The check of a whole chunk of a text read as UTF-8 against the table of
// well-formed sequences, without a branch: each byte is classed three ways,
// by the high and the low nibble of the byte before it and by its own high
// nibble, and the three classes are ANDed. Each bit below is one way a
// pair of bytes breaks a sequence; it is set in the three entries of the
// nibbles that make it, so that a bit survives the AND only where all three
// do. The third and fourth bytes of a long sequence are checked apart.
namespace nibble_check {
// A lead followed by no continuation, or a lead with no room (C0, C1, F5-FF
// followed by anything but a continuation).
inline constexpr std::uint8_t tooShort = 1 << 0;
// A continuation after ASCII.
inline constexpr std::uint8_t tooLong = 1 << 1;
// E0 80-9F: a three-byte form of what two bytes hold.
inline constexpr std::uint8_t overlong3 = 1 << 2;
// F4 90-BF and F5-FF 90-BF: above U+10FFFF.
inline constexpr std::uint8_t tooLarge = 1 << 3;
// ED A0-BF: a surrogate.
inline constexpr std::uint8_t surrogate = 1 << 4;
// C0 and C1 followed by a continuation: overlong two-byte forms.
inline constexpr std::uint8_t overlong2 = 1 << 5;
// F0 80-8F, overlong, and F5-FF 80-8F, above U+10FFFF.
inline constexpr std::uint8_t overlong4OrLarge = 1 << 6;
// Two continuations in a row: a fault unless the byte is the third or
// fourth of a long sequence, which the check of those decides.
inline constexpr std::uint8_t twoContinuations = 1 << 7;
inline constexpr std::uint8_t carry = tooShort | tooLong | twoContinuations;

// By the high nibble of the byte before.
alignas(16) inline constexpr std::uint8_t byBeforeHigh[16] = {
    tooLong, tooLong, tooLong, tooLong, tooLong, tooLong, tooLong, tooLong,   // 0_ - 7_: ASCII
    twoContinuations, twoContinuations, twoContinuations, twoContinuations, // 8_ - B_
    tooShort | overlong2,                                                   // C_
    tooShort,                                                               // D_
    tooShort | overlong3 | surrogate,                                       // E_
    tooShort | tooLarge | overlong4OrLarge,                                 // F_
};
// By the low nibble of the byte before.
alignas(16) inline constexpr std::uint8_t byBeforeLow[16] = {
    carry | overlong3 | overlong2 | overlong4OrLarge, // _0
    carry | overlong2,                                // _1
    carry,                                            // _2
    carry,                                            // _3
    carry | tooLarge,                                 // _4
    carry | tooLarge | overlong4OrLarge,              // _5
    carry | tooLarge | overlong4OrLarge,              // _6
    carry | tooLarge | overlong4OrLarge,              // _7
    carry | tooLarge | overlong4OrLarge,              // _8
    carry | tooLarge | overlong4OrLarge,              // _9
    carry | tooLarge | overlong4OrLarge,              // _A
    carry | tooLarge | overlong4OrLarge,              // _B
    carry | tooLarge | overlong4OrLarge,              // _C
    carry | tooLarge | overlong4OrLarge | surrogate,  // _D
    carry | tooLarge | overlong4OrLarge,              // _E
    carry | tooLarge | overlong4OrLarge,              // _F
};
// By the byte's own high nibble.
alignas(16) inline constexpr std::uint8_t byOwnHigh[16] = {
    tooShort, tooShort, tooShort, tooShort, tooShort, tooShort, tooShort, tooShort, // 0_ - 7_
    tooLong | overlong2 | twoContinuations | overlong3 | overlong4OrLarge,       // 8_
    tooLong | overlong2 | twoContinuations | overlong3 | tooLarge,               // 9_
    tooLong | overlong2 | twoContinuations | surrogate | tooLarge,               // A_
    tooLong | overlong2 | twoContinuations | surrogate | tooLarge,               // B_
    tooShort, tooShort, tooShort, tooShort,                                      // C_ - F_
};

constexpr std::uint8_t classOf(unsigned before, unsigned byte)
{
    return byBeforeHigh[before >> 4] & byBeforeLow[before & 0xF] & byOwnHigh[byte >> 4];
}

constexpr bool isContinuation(unsigned byte)
{
    return byte >= 0x80 && byte <= 0xBF;
}

// Over every pair of bytes whose first is in [first, last): a fault is
// found exactly where the table of well-formed sequences has none of a
// sequence going on, and two continuations exactly where they are.
constexpr bool keepsTheTable(unsigned first, unsigned last)
{
    for (unsigned before = first; before < last; ++before) {
        const Utf8Lead lead = utf8Leads[before];
        for (unsigned byte = 0; byte < 0x100; ++byte) {
            const bool fault = before >= 0xC0 ? !(lead.length != 0 && byte >= lead.secondFirst &&
                                                  byte <= lead.secondLast)
                                              : before < 0x80 && isContinuation(byte);
            const std::uint8_t found = classOf(before, byte);
            if (((found & ~twoContinuations) != 0) != fault ||
                ((found & twoContinuations) != 0) != (isContinuation(before) && isContinuation(byte)))
                return false;
        }
    }
    return true;
}
// In four parts, each within the compilers' default count of steps.
static_assert(keepsTheTable(0x00, 0x40) && keepsTheTable(0x40, 0x80), "the nibble classes miss the table");
static_assert(keepsTheTable(0x80, 0xC0) && keepsTheTable(0xC0, 0x100), "the nibble classes miss the table");

// The bytes two and three before which want a continuation here: every lead
// of three bytes is E0 or above and every lead of four F0 or above (the
// bytes above them begin nothing, which the pair before has found).
constexpr bool longLeadsKeepTheTable()
{
    for (unsigned byte = 0xC0; byte < 0x100; ++byte) {
        const unsigned length = utf8Leads[byte].length;
        if ((length == 3 && !(byte >= 0xE0 && byte < 0xF0)) || (length == 4 && byte < 0xF0) ||
            (length == 2 && byte >= 0xE0))
            return false;
    }
    return true;
}
static_assert(longLeadsKeepTheTable(), "the leads of long sequences are not those of the table");
} // namespace nibble_check

// The bytes of `chunk` that break a UTF-8 sequence, as a mask: a bit where
// the byte, with those before it, makes no well-formed sequence. `before`
// is the chunk before it, whose sequences, but one its end cuts, are
// whole; zero where `chunk` begins a character. A sequence that the
// chunk's end cuts is no fault of the bytes before its lead: the next
// chunk finds whether it goes on.
[[gnu::target("ssse3"), gnu::always_inline]] inline unsigned utf8Faults(__m128i before, __m128i chunk)
{
    using namespace nibble_check;
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const auto table = [](const std::uint8_t *classes) {
        return _mm_load_si128(reinterpret_cast<const __m128i *>(classes));
    };
    const auto highNibbles = [nibble](__m128i bytes) { return _mm_and_si128(_mm_srli_epi16(bytes, 4), nibble); };
    const __m128i previous = _mm_alignr_epi8(chunk, before, 15);
    const __m128i classes =
        _mm_and_si128(_mm_and_si128(_mm_shuffle_epi8(table(byBeforeHigh), highNibbles(previous)),
                                    _mm_shuffle_epi8(table(byBeforeLow), _mm_and_si128(previous, nibble))),
                      _mm_shuffle_epi8(table(byOwnHigh), highNibbles(chunk)));
    // A lead of three bytes two bytes before, or one of four three before.
    const __m128i third =
        _mm_subs_epu8(_mm_alignr_epi8(chunk, before, 14), _mm_set1_epi8(static_cast<char>(0xDF)));
    const __m128i fourth =
        _mm_subs_epu8(_mm_alignr_epi8(chunk, before, 13), _mm_set1_epi8(static_cast<char>(0xEF)));
    const __m128i wanted = _mm_and_si128(_mm_cmpgt_epi8(_mm_or_si128(third, fourth), _mm_setzero_si128()),
                                         _mm_set1_epi8(static_cast<char>(twoContinuations)));
    const __m128i faults = _mm_xor_si128(wanted, classes);
    return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(faults, _mm_setzero_si128()))) & 0xFFFF;
}

// Where the chunk's end cuts a character: the lead of two or more bytes at
// the last place, of three or more at the one before, of four two before;
// 16 where it cuts none. (A byte there that leads nothing counts too: the
// next chunk, which begins with it, finds it.)
[[gnu::target("ssse3"), gnu::always_inline]] inline unsigned uncutWidth(__m128i chunk, unsigned highs)
{
    const auto from = [chunk](int byte) {
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(chunk, _mm_set1_epi8(static_cast<char>(byte - 1)))));
    };
    const unsigned cut = ((from(0xC0) & 0x8000) | (from(0xE0) & 0x4000) | (from(0xF0) & 0x2000)) & highs;
    return unsigned(std::countr_zero(cut | 0x10000));
}

// The common chunk of a UTF-8 text in a Latin script holds ASCII and
// characters of two bytes only, which three compares with the bytes'
// signed values decide: a continuation is a byte above 0x7F below
// `continuationsBelow`, a lead of two bytes one from `shortLeadsFrom` below
// `longLeadsFrom`, and the bytes between the two kinds (C0, C1) or from the
// last on (the leads of longer sequences and the bytes above them) are left
// to the whole check.
namespace short_check {
inline constexpr unsigned continuationsBelow = 0xC0;
inline constexpr unsigned shortLeadsFrom = 0xC2;
inline constexpr unsigned longLeadsFrom = 0xE0;

// Each class is what the table of well-formed sequences makes of it: a
// continuation is what every lead of two bytes takes after it and leads
// nothing, a lead of two bytes is one and takes exactly those, and ASCII
// is neither.
constexpr bool classesKeepTheTable()
{
    for (unsigned byte = 0; byte < 0x100; ++byte) {
        const Utf8Lead lead = utf8Leads[byte];
        if (byte >= shortLeadsFrom && byte < longLeadsFrom) {
            if (lead.length != 2 || lead.secondFirst != 0x80 || lead.secondLast != continuationsBelow - 1)
                return false;
        } else if (byte < continuationsBelow && lead.length != 0) {
            return false;
        }
    }
    return true;
}
static_assert(classesKeepTheTable(), "the classes of the short check miss the table");
} // namespace short_check

// The short check of a chunk after the one before it, whose sequences, but
// one its end cuts, are whole: `unsure` is 0 where the chunk holds only
// ASCII and characters of two bytes, well-formed after what the one before
// left it in `carried`, and otherwise has a bit for each byte that breaks a
// sequence or is of another kind; `carried` is what the chunk leaves the
// next (bit 0, a lead of two bytes at its last place; any other bit, a
// byte of another kind in its last three places, which may begin a
// sequence that goes on into the next, so that the next takes the whole
// check too). With no byte of another kind in reach, a pair of bytes
// breaks a sequence exactly where a continuation has no lead just before
// it or a lead no continuation just after it. Where `unsure` is 0 the
// whole check (utf8Faults) finds no fault either.
struct ShortCheck {
    unsigned unsure;
    unsigned carried;
};

[[gnu::target("ssse3"), gnu::always_inline]] inline ShortCheck shortCheck(__m128i chunk, unsigned highs,
                                                                         unsigned carried)
{
    using namespace short_check;
    // The bytes from `byte` on among those above 0x7F, and every ASCII one.
    const auto fromOrAscii = [chunk](unsigned byte) {
        return static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpgt_epi8(chunk, _mm_set1_epi8(static_cast<char>(byte - 1)))));
    };
    const unsigned fromLead = fromOrAscii(continuationsBelow);
    const unsigned fromShortLead = fromOrAscii(shortLeadsFrom);
    const unsigned leads = fromShortLead & highs;
    const unsigned continuations = highs & ~fromLead;
    const unsigned others = (fromLead ^ fromShortLead) | (fromOrAscii(longLeadsFrom) & highs);
    const unsigned faults = (continuations ^ ((leads << 1) | (carried & 1))) & 0xFFFF;
    return {faults | others | (carried & ~1u), (leads >> 15) | (others & 0xE000)};
}

// Copies a text's own bytes read as UTF-8 from `in`, which begins a
// character, sixteen at a time while they are well-formed, up to the next
// '|' or backslash (the sentinel stops it too), and leaves both pointers
// there (true); at a chunk with a fault before that it leaves them at the
// start of the character that the chunk's start is in (false). Each chunk
// is stored whole and the next begins sixteen bytes on, whatever it holds,
// so that no chunk waits on the check of the one before; a character that
// a chunk's end cuts the next checks with it. A chunk is checked by the
// short check (shortCheck), and by the whole check only where that is
// unsure.
[[gnu::target("ssse3"), gnu::always_inline]] inline bool copyWellFormedChunks(const unsigned char *&in, OutputByte *&out)
{
    const __m128i bit5 = _mm_set1_epi8(0x20);
    const __m128i bar = _mm_set1_epi8('|');
    __m128i before = _mm_setzero_si128();
    unsigned carried = 0;
    for (;;) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
        const auto highs = static_cast<unsigned>(_mm_movemask_epi8(chunk));
        const auto bars = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(chunk, bit5), bar)));
        const ShortCheck check = shortCheck(chunk, highs, carried);
        // The bytes up to the stop, which takes a fault at the stop itself
        // as one of the bytes before it, or all where there is none.
        const unsigned upToStop = bars ^ (bars - 1);
        if (check.unsure != 0 && (utf8Faults(before, chunk) & upToStop) != 0) {
            const unsigned cut = 16 - uncutWidth(before, static_cast<unsigned>(_mm_movemask_epi8(before)));
            in -= cut;
            out -= cut;
            return false;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), chunk);
        if (bars != 0) {
            const auto stop = unsigned(std::countr_zero(bars));
            in += stop;
            out += stop;
            return true;
        }
        in += sizeof chunk;
        out += sizeof chunk;
        before = chunk;
        carried = check.carried;
    }
}

// The two bytes decodeLatin1Chunks makes of a Latin-1 letter, a lead 0xC2
// or 0xC3 by its top bit and a continuation of its low six, are the ones
// the encoder writes for it.
constexpr bool latin1PairsKeepTheEncoder()
{
    for (unsigned byte = 0xA0; byte < 0x100; ++byte) {
        unsigned char bytes[longestUtf8Sequence] = {};
        if (encodeUtf8(char32_t(byte), bytes) != bytes + 2 || bytes[0] != (0xC2 | (byte >> 6 & 1)) ||
            bytes[1] != (0x80 | (byte & 0x3F)))
            return false;
    }
    return true;
}
static_assert(latin1PairsKeepTheEncoder(), "the chunk decode writes what the encoder does not");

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
// there too, but from a chunk well-formed up to its stop or to a character
// its end cuts, the text goes on as UTF-8 (copyWellFormedChunks), and
// `readingUtf8` says whether it stopped so, the guess for the next call,
// which then begins as UTF-8. A pair is one of the stops, found with them
// in one mask, so that a chunk of a Windows-1252 text, whose letters stand
// alone, pays no branch for it.
template <bool ownBytes = false>
[[gnu::target("ssse3"), gnu::always_inline]] inline void decodeLatin1Chunks(const unsigned char *&in,
                                                                           OutputByte *&out,
                                                                           [[maybe_unused]] bool &readingUtf8)
{
    const __m128i bit5 = _mm_set1_epi8(0x20);
    const __m128i bar = _mm_set1_epi8('|');
    // A half's length is eight plus the bytes of it above 0x7F.
    const auto highsIn = [](unsigned half) { return unsigned(halfChunkExpansions.length[half]) - 8; };
    // The bytes above 0x7F of the chunk and of the three after it, as one
    // mask: a sign bit survives the or.
    const auto highsInWindow = [](const unsigned char *at, __m128i chunk) {
        static_assert(utf8CopyWindow == 4 * sizeof(__m128i) && inputPadding >= utf8CopyWindow);
        const auto load = [at](unsigned i) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at) + i); };
        return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(chunk, load(1)), _mm_or_si128(load(2), load(3))));
    };
    // Where the copy as UTF-8 last began: a chunk it found a fault in is
    // decoded, not copied so again.
    [[maybe_unused]] const unsigned char *triedAt = nullptr;
    for (;;) {
        if constexpr (ownBytes) {
            if (readingUtf8) {
                triedAt = in;
                readingUtf8 = copyWellFormedChunks(in, out);
                if (readingUtf8)
                    return;
            }
        }
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
        // Bytes above 0x7F are below zero as signed bytes, and those of
        // 0x80-0x9F below 0xA0 as well.
        const __m128i high = _mm_cmplt_epi8(chunk, _mm_setzero_si128());
        const __m128i c1 = _mm_cmplt_epi8(chunk, _mm_set1_epi8(static_cast<char>(0xA0)));
        __m128i stops = _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(chunk, bit5), bar), c1);
        if constexpr (ownBytes) {
            // Only the stops' sign bits are read: a byte and the one after
            // it both above 0x7F have the sign bit in their AND.
            const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 1));
            stops = _mm_or_si128(stops, _mm_and_si128(chunk, after));
        }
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
        // The chunk decoded at `out`: how many bytes it makes of each half.
        const auto decodeChunk = [&]() __attribute__((target("ssse3"), always_inline)) {
            const __m128i highLead = _mm_or_si128(_mm_set1_epi8(static_cast<char>(0xC2)),
                                                  _mm_and_si128(_mm_srli_epi16(chunk, 6), _mm_set1_epi8(1)));
            const __m128i lead = _mm_or_si128(_mm_and_si128(high, highLead), _mm_andnot_si128(high, chunk));
            const __m128i continuation =
                _mm_or_si128(_mm_and_si128(chunk, _mm_set1_epi8(0x3F)), _mm_set1_epi8(static_cast<char>(0x80)));
            const unsigned low = highs & 0xFF, upper = highs >> 8;
            const auto shuffleOf = [](unsigned half) {
                return _mm_load_si128(reinterpret_cast<const __m128i *>(halfChunkExpansions.shuffle[half]));
            };
            const unsigned lowLength = halfChunkExpansions.length[low];
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out),
                             _mm_shuffle_epi8(_mm_unpacklo_epi8(lead, continuation), shuffleOf(low)));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + lowLength),
                             _mm_shuffle_epi8(_mm_unpackhi_epi8(lead, continuation), shuffleOf(upper)));
            return lowLength + halfChunkExpansions.length[upper];
        };
        if (stopsAt != 0) {
            const auto plain = unsigned(std::countr_zero(stopsAt));
            if constexpr (ownBytes) {
                // At a pair first among the stops the text may go on as
                // UTF-8: copied so from the chunk's start up to its stop or
                // to a chunk with a fault; at a fault in this chunk, it is
                // decoded up to the pair, which the one decoder decides.
                if (in[plain] > 0x7F && in[plain + 1] > 0x7F && in != triedAt) {
                    readingUtf8 = true;
                    continue;
                }
            }
            decodeChunk();
            const unsigned before = highs & ((1u << plain) - 1);
            in += plain;
            out += plain + highsIn(before & 0xFF) + highsIn(before >> 8);
            return;
        }
        out += decodeChunk();
        in += sizeof chunk;
    }
}

// The same for the Latin-1 decode alone, which reads no UTF-8.
[[gnu::target("ssse3"), gnu::always_inline]] inline void decodeLatin1Chunks(const unsigned char *&in, OutputByte *&out)
{
    bool readingUtf8 = false;
    decodeLatin1Chunks<false>(in, out, readingUtf8);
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
// which refills, and a backslash is the scan loop's. A region left to the
// scan loop is opened and decoded as the scan loop opens one.
template <Regions regions>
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
    if (regions == Regions::someInDevanagari && leftToTheScan(in + 1)) {
        const bool bytesAfterBar = in + 1 != inputStream.end;
        out = openRegionForScan({in + 1, out}).out;
        decodeRegionOpened(bytesAfterBar);
        in = inputStream.next;
        return false;
    }
    const unsigned char *const bar = in;
    in = decodeRegionFrom(in + 1, out);
    const RegionPosition stop = convertLettersTo<OutputForm::utf8Text>({in, out});
    in = stop.in;
    out = stop.out;
    if (*in == '|' && in != inputStream.end) {
        ++in;
        return true;
    }
    openRegionInDocumentForm(bar);
    return false;
}

// The plain copy of a text read as UTF-8 (utf8_input.h), outside coded
// regions: the text's own bytes, which it copies as they are from the
// byte just read (its first byte above 0x7F included) up to the next '|',
// which it takes and opens the region with, or backslash, or to the '|'
// sentinel at the end of the buffer; a region of letters only it converts
// and goes on after. ASCII is copied a chunk at a time (copyToStop), each
// character above 0x7F decided in between.
template <Regions regions = Regions::inDocumentForm>
inline void copyUtf8TextAsRead(CharValue)
{
    reserveRun<OutputForm::utf8Text>(1);
    const unsigned char *in = inputStream.next - 1;
    OutputByte *out = outputStream.next;
    do
        copyToStop<plainTextStops<OutputForm::utf8Text>>(in, out);
    while (passOwnByte<regions>(in, out));
    inputStream.next = in;
    outputStream.next = out;
}

#if defined(TIVLAR_UTF8_SHUFFLE)
// The same copy for processors with SSSE3: ASCII as the plain copy copies
// it, and from a byte above 0x7F on a chunk at a time, a chunk of ASCII and
// bytes above 0x7F that begin no character, as a Windows-1252 text's are,
// decoded whole (decodeLatin1Chunks) and a well-formed one copied as it is
// (copyWellFormedChunks); the characters the chunks stop at decided one
// by one.
template <Regions regions = Regions::inDocumentForm>
[[gnu::target("ssse3")]] inline void copyUtf8TextAsReadByChunks(CharValue)
{
    reserveRun<OutputForm::utf8Text>(1);
    const unsigned char *in = inputStream.next - 1;
    OutputByte *out = outputStream.next;
    // Whether the chunks went on as UTF-8 up to the last stop: the guess for the next.
    bool readingUtf8 = false;
    do {
        // ASCII first, as the plain copy copies it, as most of most texts is.
        copyToStop<plainTextStops<OutputForm::utf8Text>>(in, out);
        if (*in > 0x7F)
            decodeLatin1Chunks<true>(in, out, readingUtf8);
    } while (passOwnByte<regions>(in, out));
    inputStream.next = in;
    outputStream.next = out;
}
#else
template <Regions regions = Regions::inDocumentForm>
inline void copyUtf8TextAsReadByChunks(CharValue first)
{
    copyUtf8TextAsRead<regions>(first);
}
#endif

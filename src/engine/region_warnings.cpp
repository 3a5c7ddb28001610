#include "region_warnings.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "copy_stops.h"
#include "state.h"

// The line ends are counted in a pass of their own over each buffer, the
// widest the processor has: SSE2 where the copies use it, and on x86-64
// AVX2, which counts twice the bytes an instruction, chosen when the
// program runs, so that it still runs on a processor without.
#if defined(TIVLAR_SSE2_COPY) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TIVLAR_AVX2_COUNT 1
#include <immintrin.h>
#endif

namespace {

// A word at a time, everywhere: a byte of `word ^ line ends` is zero
// exactly where its top bit stays clear once its low seven bits are added
// to 0x7F (which carries into the top bit unless they are all zero, and
// never out of the byte) and the byte itself is or-ed in.
std::int64_t countByWords(const unsigned char *from, const unsigned char *to)
{
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t lows = 0x7F7F7F7F7F7F7F7Fu;
    std::int64_t lines = 0;
    for (; to - from >= 8; from += 8) {
        std::uint64_t word;
        std::memcpy(&word, from, sizeof word);
        const std::uint64_t differs = word ^ (ones * '\n');
        const std::uint64_t nonZero = ((differs & lows) + lows) | differs;
        lines += std::popcount(~nonZero & ~lows);
    }
    for (; from != to; ++from)
        lines += *from == '\n';
    return lines;
}

#if defined(TIVLAR_SSE2_COPY)
// The line ends among the 32 bytes at `at`, as -1 or -2 in the bytes of a
// register (0 in the others): a comparison gives -1 in each byte that is
// a line end.
inline __m128i lineEndsIn32(const unsigned char *at, __m128i lineEnd)
{
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + 16));
    return _mm_add_epi8(_mm_cmpeq_epi8(first, lineEnd), _mm_cmpeq_epi8(second, lineEnd));
}

// Sixteen bytes at a time: a round's sixteen comparisons added into one
// byte counter (as minus the count), summed before 16 rounds could
// overflow it.
std::int64_t countBySse2(const unsigned char *from, const unsigned char *to)
{
    const __m128i lineEnd = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    std::int64_t lines = 0;
    while (to - from >= 256) {
        const std::ptrdiff_t rounds = std::min<std::ptrdiff_t>((to - from) / 256, 15);
        __m128i count = zero;
        for (std::ptrdiff_t round = 0; round < rounds; ++round, from += 256) {
            const __m128i first = _mm_add_epi8(_mm_add_epi8(lineEndsIn32(from, lineEnd), lineEndsIn32(from + 32, lineEnd)),
                                               _mm_add_epi8(lineEndsIn32(from + 64, lineEnd), lineEndsIn32(from + 96, lineEnd)));
            const __m128i second =
                _mm_add_epi8(_mm_add_epi8(lineEndsIn32(from + 128, lineEnd), lineEndsIn32(from + 160, lineEnd)),
                             _mm_add_epi8(lineEndsIn32(from + 192, lineEnd), lineEndsIn32(from + 224, lineEnd)));
            count = _mm_sub_epi8(count, _mm_add_epi8(first, second));
        }
        alignas(16) std::uint64_t sums[2];
        _mm_store_si128(reinterpret_cast<__m128i *>(sums), _mm_sad_epu8(count, zero));
        lines += std::int64_t(sums[0] + sums[1]);
    }
    return lines + countByWords(from, to);
}
#endif

#if defined(TIVLAR_AVX2_COUNT)
// The same for 64 bytes, in a register twice as wide.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i lineEndsIn64(const unsigned char *at, __m256i lineEnd)
{
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at));
    const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at + 32));
    return _mm256_add_epi8(_mm256_cmpeq_epi8(first, lineEnd), _mm256_cmpeq_epi8(second, lineEnd));
}

// The same, thirty-two bytes at a time.
[[gnu::target("avx2")]] std::int64_t countByAvx2(const unsigned char *from, const unsigned char *to)
{
    const __m256i lineEnd = _mm256_set1_epi8('\n');
    const __m256i zero = _mm256_setzero_si256();
    std::int64_t lines = 0;
    while (to - from >= 512) {
        const std::ptrdiff_t rounds = std::min<std::ptrdiff_t>((to - from) / 512, 15);
        __m256i count = zero;
        for (std::ptrdiff_t round = 0; round < rounds; ++round, from += 512) {
            const __m256i first = _mm256_add_epi8(_mm256_add_epi8(lineEndsIn64(from, lineEnd), lineEndsIn64(from + 64, lineEnd)),
                                                  _mm256_add_epi8(lineEndsIn64(from + 128, lineEnd), lineEndsIn64(from + 192, lineEnd)));
            const __m256i second =
                _mm256_add_epi8(_mm256_add_epi8(lineEndsIn64(from + 256, lineEnd), lineEndsIn64(from + 320, lineEnd)),
                                _mm256_add_epi8(lineEndsIn64(from + 384, lineEnd), lineEndsIn64(from + 448, lineEnd)));
            count = _mm256_sub_epi8(count, _mm256_add_epi8(first, second));
        }
        alignas(32) std::uint64_t sums[4];
        _mm256_store_si256(reinterpret_cast<__m256i *>(sums), _mm256_sad_epu8(count, zero));
        lines += std::int64_t(sums[0] + sums[1] + sums[2] + sums[3]);
    }
    return lines + countBySse2(from, to);
}

// Asked while the program's globals are set up, perhaps before the
// runtime's own look at the processor: so it looks first.
const bool hasAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

// The line ends up to `to` counted on from where the count has got to.
void countTo(const unsigned char *to)
{
    if (linesCountedTo != nullptr && to > linesCountedTo) {
        lineEndsCounted += countLineEnds(linesCountedTo, to);
        linesCountedTo = to;
    }
}

// The line the open region opened on, counted up to its '|' the first
// time it is asked for: the '|' is in the input buffer until the refill
// that replaces it, which asks first.
std::int64_t lineOfOpenRegion()
{
    if (!linesInPass)
        return 0;
    if (regionLineOf != regionOpenedAt) {
        countTo(inputStream.end - (charCount - regionOpenedAt));
        regionOpenedLine = lineEndsCounted + 1;
        regionLineOf = regionOpenedAt;
    }
    return regionOpenedLine;
}

void warn(RegionWarning::Kind kind)
{
    if (regionWarnings.count < std::int64_t(keptRegionWarnings))
        regionWarnings.kept[regionWarnings.count] = {kind, regionOpenedAt, lineOfOpenRegion(), {}, 0};
    else if (kind == RegionWarning::lettersWithoutDevanagari)
        ++regionWarnings.formlessLeftOut;
    ++regionWarnings.count;
}

} // namespace

bool lineEndCountRuns(LineEndCount way)
{
    switch (way) {
    case LineEndCount::words:
        return true;
    case LineEndCount::sse2:
#if defined(TIVLAR_SSE2_COPY)
        return true;
#else
        return false;
#endif
    case LineEndCount::avx2:
#if defined(TIVLAR_AVX2_COUNT)
        return hasAvx2;
#else
        return false;
#endif
    }
    return false;
}

std::int64_t countLineEndsBy(LineEndCount way, const unsigned char *from, const unsigned char *to)
{
    switch (way) {
    case LineEndCount::words:
        break;
    case LineEndCount::sse2:
#if defined(TIVLAR_SSE2_COPY)
        return countBySse2(from, to);
#else
        break;
#endif
    case LineEndCount::avx2:
#if defined(TIVLAR_AVX2_COUNT)
        return countByAvx2(from, to);
#else
        break;
#endif
    }
    return countByWords(from, to);
}

std::int64_t countLineEnds(const unsigned char *from, const unsigned char *to)
{
    const LineEndCount fastest = lineEndCountRuns(LineEndCount::avx2)   ? LineEndCount::avx2
                                 : lineEndCountRuns(LineEndCount::sse2) ? LineEndCount::sse2
                                                                        : LineEndCount::words;
    return countLineEndsBy(fastest, from, to);
}

void countLinesBefore(const unsigned char *consumedEnd)
{
    if (!linesInPass)
        return;
    if (codedRegion)
        lineOfOpenRegion();
    countTo(consumedEnd);
}

void countLinesFrom(const unsigned char *start)
{
    linesCountedTo = start;
}

void openRegionInDocumentForm(const unsigned char *bar)
{
    codedRegion = true;
    regionOpenedAt = charCount - (inputStream.end - bar);
}

void noteLineEndInRegion()
{
    if (paragraphEnd == ParagraphEnd::lineEnd)
        noteParagraphEndInRegion();
}

void noteParagraphEndInRegion()
{
    if (warnedRegionAt == regionOpenedAt)
        return;
    warnedRegionAt = regionOpenedAt;
    warn(RegionWarning::runsOverParagraphEnd);
}

void noteLettersWithoutDevanagari()
{
    const std::int64_t at = regionWarnings.count;
    warn(RegionWarning::lettersWithoutDevanagari);
    if (at >= std::int64_t(keptRegionWarnings))
        return;
    RegionWarning &warning = regionWarnings.kept[at];
    std::copy_n(devanagariSyllable.formless, devanagariSyllable.formlessCount, warning.letters);
    warning.letterCount = devanagariSyllable.formlessCount;
}

// A region warned of for a paragraph end is the last warning; that it is
// never closed says more, and takes that warning's place.
void noteRegionLeftOpen()
{
    if (!codedRegion)
        return;
    if (warnedRegionAt != regionOpenedAt)
        warn(RegionWarning::neverClosed);
    else if (regionWarnings.count <= std::int64_t(keptRegionWarnings))
        regionWarnings.kept[regionWarnings.count - 1].kind = RegionWarning::neverClosed;
}

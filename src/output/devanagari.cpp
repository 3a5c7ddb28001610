// The Devanagari writer and its table of letters.
#include "devanagari.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <iterator>
#include <string_view>

#include "unicode_letters.h"

#include "utf8.h"

// What a row's transliteration stands for.
enum class DevanagariKind : std::uint8_t {
    vowel,     // its letter at a word's start, after a vowel, ṃ, ḥ or an avagraha; its sign after a consonant
    consonant, // its letter, then the virama unless a vowel follows
    nukta,     // a consonant written as its letter and the nukta (normalisation form C keeps them apart)
    sign,      // ṃ, ḥ, the avagraha: its letter, after the virama of a consonant before it
};

struct DevanagariRow {
    char32_t first, second; // the transliteration, small letters: one, or two (second 0 for one)
    char32_t letter;        // the Devanagari letter
    char32_t vowelSign;     // a vowel's sign after a consonant; 0 for a, which the consonant holds
    DevanagariKind kind;
};

namespace {

using enum DevanagariKind;

// Transliteration -> Devanagari, one row per letter, as the manual's table
// lists them. ē and ō are e and o, ṁ is ṃ, and the curly apostrophes that
// autocorrect makes of ' are the avagraha too.
constexpr DevanagariRow rows[] = {
    {U'a', U'\0', 0x0905, 0x0000, vowel},       // अ
    {U'ā', U'\0', 0x0906, 0x093E, vowel},       // आ ा
    {U'i', U'\0', 0x0907, 0x093F, vowel},       // इ ि
    {U'ī', U'\0', 0x0908, 0x0940, vowel},       // ई ी
    {U'u', U'\0', 0x0909, 0x0941, vowel},       // उ ु
    {U'ū', U'\0', 0x090A, 0x0942, vowel},       // ऊ ू
    {U'ṛ', U'\0', 0x090B, 0x0943, vowel},       // ऋ ृ
    {U'ṝ', U'\0', 0x0960, 0x0944, vowel},       // ॠ ॄ
    {U'ḷ', U'\0', 0x090C, 0x0962, vowel},       // ऌ ॢ
    {U'ḹ', U'\0', 0x0961, 0x0963, vowel},       // ॡ ॣ
    {U'e', U'\0', 0x090F, 0x0947, vowel},       // ए े
    {U'ē', U'\0', 0x090F, 0x0947, vowel},       // ए े
    {U'a', U'i', 0x0910, 0x0948, vowel},        // ऐ ै
    {U'o', U'\0', 0x0913, 0x094B, vowel},       // ओ ो
    {U'ō', U'\0', 0x0913, 0x094B, vowel},       // ओ ो
    {U'a', U'u', 0x0914, 0x094C, vowel},        // औ ौ
    {U'k', U'\0', 0x0915, 0, consonant},        // क
    {U'k', U'h', 0x0916, 0, consonant},         // ख
    {U'g', U'\0', 0x0917, 0, consonant},        // ग
    {U'g', U'h', 0x0918, 0, consonant},         // घ
    {U'ṅ', U'\0', 0x0919, 0, consonant},        // ङ
    {U'c', U'\0', 0x091A, 0, consonant},        // च
    {U'c', U'h', 0x091B, 0, consonant},         // छ
    {U'j', U'\0', 0x091C, 0, consonant},        // ज
    {U'j', U'h', 0x091D, 0, consonant},         // झ
    {U'ñ', U'\0', 0x091E, 0, consonant},        // ञ
    {U'ṭ', U'\0', 0x091F, 0, consonant},        // ट
    {U'ṭ', U'h', 0x0920, 0, consonant},         // ठ
    {U'ḍ', U'\0', 0x0921, 0, consonant},        // ड
    {U'ḍ', U'h', 0x0922, 0, consonant},         // ढ
    {U'ṇ', U'\0', 0x0923, 0, consonant},        // ण
    {U't', U'\0', 0x0924, 0, consonant},        // त
    {U't', U'h', 0x0925, 0, consonant},         // थ
    {U'd', U'\0', 0x0926, 0, consonant},        // द
    {U'd', U'h', 0x0927, 0, consonant},         // ध
    {U'n', U'\0', 0x0928, 0, consonant},        // न
    {U'p', U'\0', 0x092A, 0, consonant},        // प
    {U'p', U'h', 0x092B, 0, consonant},         // फ
    {U'b', U'\0', 0x092C, 0, consonant},        // ब
    {U'b', U'h', 0x092D, 0, consonant},         // भ
    {U'm', U'\0', 0x092E, 0, consonant},        // म
    {U'y', U'\0', 0x092F, 0, consonant},        // य
    {U'r', U'\0', 0x0930, 0, consonant},        // र
    {U'l', U'\0', 0x0932, 0, consonant},        // ल
    {U'v', U'\0', 0x0935, 0, consonant},        // व
    {U'ś', U'\0', 0x0936, 0, consonant},        // श
    {U'ṣ', U'\0', 0x0937, 0, consonant},        // ष
    {U's', U'\0', 0x0938, 0, consonant},        // स
    {U'h', U'\0', 0x0939, 0, consonant},        // ह
    {U'ḻ', U'\0', 0x0934, 0, consonant},        // ऴ
    {U'ṉ', U'\0', 0x0929, 0, consonant},        // ऩ
    {U'ṟ', U'\0', 0x0931, 0, consonant},        // ऱ
    {U'ḳ', U'\0', 0x0915, 0, nukta},            // क़
    {U'ġ', U'\0', 0x0917, 0, nukta},            // ग़
    {U'ṃ', U'\0', 0x0902, 0, sign},             // ं
    {U'ṁ', U'\0', 0x0902, 0, sign},             // ं
    {U'ḥ', U'\0', 0x0903, 0, sign},             // ः
    {U'\'', U'\0', 0x093D, 0, sign},            // ऽ
    {U'’', U'\0', 0x093D, 0, sign},             // ऽ
    {U'‘', U'\0', 0x093D, 0, sign},             // ऽ
};

constexpr char32_t virama = 0x094D, nuktaSign = 0x093C, avagraha = 0x093D;
constexpr char32_t danda = 0x0964, doubleDanda = 0x0965, digitZero = 0x0966;

constexpr std::size_t rowCount = std::size(rows);
static_assert(rowCount < 255, "a row's number and 'none' fit in a byte");
constexpr std::uint8_t noRow = 255;

// The number of the row of the transliteration (first, second), one letter
// where `second` is 0, or noRow: for the tables below, built from the rows.
constexpr std::uint8_t findRow(char32_t first, char32_t second)
{
    for (std::size_t i = 0; i < rowCount; ++i)
        if (rows[i].first == first && rows[i].second == second)
            return std::uint8_t(i);
    return noRow;
}

// The one-letter rows by their letter, where the transliteration's letters
// lie: Basic Latin to Latin Extended-A, Latin Extended Additional, and the
// curly apostrophes, which no table holds. Looked up for every character of
// a region, so a look-up is an index, not a search.
constexpr char32_t latinEnd = 0x0180, additionalStart = 0x1E00, additionalEnd = 0x1F00;

template <char32_t from, char32_t to>
constexpr std::array<std::uint8_t, to - from> indexLetters()
{
    std::array<std::uint8_t, to - from> index{};
    for (char32_t c = from; c < to; ++c)
        index[c - from] = findRow(c, 0);
    return index;
}

constexpr auto latinRows = indexLetters<0, latinEnd>();
constexpr auto additionalRows = indexLetters<additionalStart, additionalEnd>();

// The second letters of the two-letter rows (kh, ai, au), and for each
// one-letter row the row that each makes with it.
constexpr char32_t seconds[] = {U'h', U'i', U'u'};

constexpr std::array<std::array<std::uint8_t, std::size(seconds)>, rowCount> indexPairs()
{
    std::array<std::array<std::uint8_t, std::size(seconds)>, rowCount> pairs{};
    for (std::size_t i = 0; i < rowCount; ++i)
        for (std::size_t j = 0; j < std::size(seconds); ++j)
            pairs[i][j] = rows[i].second == 0 ? findRow(rows[i].first, seconds[j]) : noRow;
    return pairs;
}

constexpr auto pairRows = indexPairs();

// So the tables hold every row: each two-letter row's second letter is
// among `seconds`, and each letter lies in a range indexed.
constexpr bool everyRowIndexed()
{
    for (std::size_t i = 0; i < rowCount; ++i) {
        const char32_t first = rows[i].first;
        if (rows[i].second != 0) {
            if (std::find(std::begin(seconds), std::end(seconds), rows[i].second) == std::end(seconds))
                return false;
        } else if (first >= latinEnd && (first < additionalStart || first >= additionalEnd) && first != U'’' &&
                   first != U'‘') {
            return false;
        }
    }
    return true;
}
static_assert(everyRowIndexed());

const DevanagariRow *rowNumbered(std::uint8_t number)
{
    return number == noRow ? nullptr : &rows[number];
}

// The row of the one letter `c`, or null.
const DevanagariRow *rowOf(char32_t c)
{
    if (c < latinEnd)
        return rowNumbered(latinRows[c]);
    if (c >= additionalStart && c < additionalEnd)
        return rowNumbered(additionalRows[c - additionalStart]);
    if (c == U'’' || c == U'‘')
        return rowNumbered(findRow(c, 0));
    return nullptr;
}

// The two-letter row that the one-letter row `first` makes with `second`,
// or null.
const DevanagariRow *pairOf(const DevanagariRow &first, char32_t second)
{
    for (std::size_t j = 0; j < std::size(seconds); ++j)
        if (second == seconds[j])
            return rowNumbered(pairRows[std::size_t(&first - rows)][j]);
    return nullptr;
}

// The small letter of a capital of the transliteration and of ASCII, for
// the look-up only: a letter without a row is written as typed. Latin-1's
// capitals lie 32 below their small letters, the transliteration's
// capitals in Latin Extended-A and Additional one below (a capital
// wrongly paired there finds no row).
constexpr char32_t smallLetterOf(char32_t c)
{
    if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return c + 32;
    if (((c >= 0x0100 && c <= 0x017F) || (c >= 0x1E00 && c <= 0x1EFF)) && c % 2 == 0)
        return c + 1;
    return c;
}

// Whether `c`, which has no row, is a letter (of another script, or one
// Devanagari has none for: f q w x z, accented Latin letters) rather than
// a space, a digit, punctuation or a symbol: a letter is warned of. Only
// the blocks that hold no letters are told apart; Devanagari typed
// directly is its own form.
constexpr bool isLetterWithoutForm(char32_t c)
{
    if (c < 0x80)
        return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
    if (c < 0xC0 || c == 0xD7 || c == 0xF7)
        return false;
    if (c >= 0x0900 && c <= 0x097F)
        return false;
    if ((c >= 0x2000 && c <= 0x2BFF) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFE00 && c <= 0xFFFF))
        return false;
    return c < 0x1F000;
}

// A character in the office text's notation: ASCII as itself (a backslash
// doubled), any other as \uN? with N in decimal, up to U+10FFFF's seven
// digits.
void putEscaped(OutputStream &stream, std::size_t rest, char32_t c)
{
    reserveOutput(stream, 10 + rest);
    if (c < 0x80) {
        if (c == U'\\')
            *stream.next++ = static_cast<OutputByte>('\\');
        *stream.next++ = static_cast<OutputByte>(c);
        return;
    }
    char digits[8];
    std::size_t count = 0;
    for (std::uint32_t value = c; value != 0; value /= 10)
        digits[count++] = static_cast<char>('0' + value % 10);
    *stream.next++ = static_cast<OutputByte>('\\');
    *stream.next++ = static_cast<OutputByte>('u');
    while (count > 0)
        *stream.next++ = static_cast<OutputByte>(digits[--count]);
    *stream.next++ = static_cast<OutputByte>('?');
}

// Whether the region is of an RTF document: the converter was given the
// number of its font there.
bool writesRtf()
{
    return devanagariRtfFont >= 0;
}

// Bytes written as they are (markup, a piece as typed), a few at a time:
// the output buffer keeps room for more than these beyond the room for the
// rest, whatever its size (three bytes for each byte of the input buffer,
// engine/stream.h, and -u's RTF groups are fifteen).
void putBytes(OutputStream &stream, std::size_t rest, const unsigned char *bytes, std::size_t count)
{
    constexpr std::size_t mostAtOnce = 15;
    while (count > 0) {
        const std::size_t part = count < mostAtOnce ? count : mostAtOnce;
        reserveOutput(stream, part + rest);
        std::memcpy(stream.next, bytes, part);
        stream.next += part;
        bytes += part;
        count -= part;
    }
}

void putText(OutputStream &stream, std::size_t rest, std::string_view text)
{
    putBytes(stream, rest, reinterpret_cast<const unsigned char *>(text.data()), text.size());
}

void putNumber(OutputStream &stream, std::size_t rest, long number)
{
    char digits[24];
    const char *const end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    putText(stream, rest, std::string_view(digits, std::size_t(end - digits)));
}

// The group that sets a Devanagari region's letters in its font, as word
// processors select a complex script's font: the associated font (\af)
// after \rtlch, which is what LibreOffice takes for Devanagari (\f alone
// it does not), and \f after \ltrch for the rest, the text's direction
// left as it was. \uc1 makes a reader skip the one '?' after each escape.
void openFontGroup(OutputStream &stream, std::size_t rest)
{
    DevanagariRtf &rtf = devanagariRtfState;
    if (rtf.runOpen)
        return;
    rtf.runOpen = true;
    putText(stream, rest, "{\\uc1\\rtlch\\fcs1\\af");
    putNumber(stream, rest, devanagariRtfFont);
    putText(stream, rest, "\\ltrch\\fcs0\\f");
    putNumber(stream, rest, devanagariRtfFont);
    putText(stream, rest, " ");
}

void closeFontGroup(OutputStream &stream, std::size_t rest)
{
    if (!devanagariRtfState.runOpen)
        return;
    putText(stream, rest, "}");
    devanagariRtfState.runOpen = false;
}

// A letter in RTF: its Unicode escape, in the font's group.
void putRtfEscape(OutputStream &stream, std::size_t rest, char32_t c)
{
    openFontGroup(stream, rest);
    const RtfGroup group = rtfOf(c); // "{\uc1\uN?}": the escape is what lies between "{\uc1" and "}"
    constexpr std::size_t before = 5;
    putBytes(stream, rest, reinterpret_cast<const unsigned char *>(group.bytes) + before, group.length - before - 1);
}

// Each write makes room for its few characters, and for the room kept.
void put(OutputStream &stream, std::size_t rest, char32_t first, char32_t second = 0)
{
    if (devanagariAsEscapes) {
        putEscaped(stream, rest, first);
        if (second != 0)
            putEscaped(stream, rest, second);
        return;
    }
    if (writesRtf()) {
        putRtfEscape(stream, rest, first);
        if (second != 0)
            putRtfEscape(stream, rest, second);
        return;
    }
    reserveOutput(stream, 2 * longestUtf8Sequence + rest);
    auto *out = reinterpret_cast<unsigned char *>(stream.next);
    out = encodeUtf8(first, out);
    if (second != 0)
        out = encodeUtf8(second, out);
    stream.next = reinterpret_cast<OutputByte *>(out);
}

// A character written as typed: in RTF the piece it was read from, where
// it stands (inside the font's group or not), or its escape where it came
// as a letter.
void putAsTyped(OutputStream &stream, std::size_t rest, char32_t c)
{
    DevanagariRtf &rtf = devanagariRtfState;
    if (!writesRtf())
        put(stream, rest, c);
    else if (rtf.pieceLength == 0)
        putRtfEscape(stream, rest, c);
    else
        putBytes(stream, rest, rtf.piece, rtf.pieceLength);
}

// A consonant: its letter, and the nukta where it has one.
void putConsonant(OutputStream &stream, std::size_t rest, const DevanagariRow &row)
{
    put(stream, rest, row.letter, row.kind == nukta ? nuktaSign : 0);
}

// What is held, written as what follows it needs: a held a (alone, or the
// consonant before it holding it), or a held consonant with the virama,
// no vowel following it; and a held '/' as the danda.
void writeHeld(OutputStream &stream, std::size_t rest)
{
    DevanagariSyllable &held = devanagariSyllable;
    if (held.consonant != nullptr) {
        putConsonant(stream, rest, *held.consonant);
        if (held.vowel == nullptr)
            put(stream, rest, virama);
    } else if (held.vowel != nullptr) {
        put(stream, rest, held.vowel->letter);
    }
    if (held.slash)
        put(stream, rest, danda);
    held.consonant = held.vowel = nullptr;
    held.slash = false;
}

// A vowel other than a held a: its sign after a held consonant, itself
// anywhere else.
void writeVowel(OutputStream &stream, std::size_t rest, const DevanagariRow &row)
{
    DevanagariSyllable &held = devanagariSyllable;
    if (held.consonant != nullptr) {
        putConsonant(stream, rest, *held.consonant);
        put(stream, rest, row.vowelSign);
    } else {
        put(stream, rest, row.letter);
    }
    held.consonant = held.vowel = nullptr;
    held.afterVowel = true;
}

// A letter of the table, after what is held: an a held and not joined
// to it is written first, so that a vowel after it is a vowel of its own.
void writeRow(OutputStream &stream, std::size_t rest, const DevanagariRow &row)
{
    DevanagariSyllable &held = devanagariSyllable;
    if (held.vowel != nullptr || held.slash)
        writeHeld(stream, rest);
    if (row.kind == vowel && row.vowelSign == 0) {
        held.vowel = &row; // a, perhaps the start of ai or au
    } else if (row.kind == vowel) {
        writeVowel(stream, rest, row);
    } else {
        writeHeld(stream, rest);
        if (row.kind == sign)
            put(stream, rest, row.letter);
        else
            held.consonant = &row;
    }
}

// A letter without a Devanagari form, for the region's warning.
void noteFormless(char32_t c)
{
    DevanagariSyllable &held = devanagariSyllable;
    for (std::size_t i = 0; i < held.formlessCount; ++i)
        if (held.formless[i] == c)
            return;
    if (held.formlessCount < keptFormlessLetters)
        held.formless[held.formlessCount++] = c;
}

// Whether the letter `small` belongs to the syllable being written: after
// a consonant another (a conjunct), a vowel, ṃ or ḥ; after a vowel, ṃ or ḥ
// or the second letter of ai or au; after a '/', the second.
bool continuesSyllable(char32_t small)
{
    const DevanagariSyllable &held = devanagariSyllable;
    if (held.slash)
        return small == U'/';
    const DevanagariRow *row = rowOf(small);
    const bool joins = row != nullptr && row->kind == sign && row->letter != avagraha;
    if (held.vowel != nullptr)
        return joins || (held.vowel->second == 0 && pairOf(*held.vowel, small) != nullptr);
    if (held.consonant != nullptr)
        return row != nullptr && (row->kind != sign || joins);
    return held.afterVowel && joins;
}

// Whether a syllable is being written: markup read now is held to its end.
bool withinSyllable()
{
    const DevanagariSyllable &held = devanagariSyllable;
    return held.consonant != nullptr || held.vowel != nullptr || held.slash || held.afterVowel;
}

// The markup held for the syllable's end, written outside the font's group.
void writeHeldMarkup(OutputStream &stream, std::size_t rest)
{
    DevanagariRtf &rtf = devanagariRtfState;
    if (rtf.markupLength == 0)
        return;
    closeFontGroup(stream, rest);
    putBytes(stream, rest, rtf.markup, rtf.markupLength);
    rtf.markupLength = 0;
}

// The syllable is complete: its letters, then the markup read within it.
void endSyllable(OutputStream &stream, std::size_t rest)
{
    writeHeld(stream, rest);
    writeHeldMarkup(stream, rest);
    devanagariSyllable.afterVowel = false;
}

} // namespace

void writeDevanagariMarkup(OutputStream &stream, std::size_t rest)
{
    DevanagariRtf &rtf = devanagariRtfState;
    if (withinSyllable()) {
        if (rtf.markupLength + rtf.pieceLength <= devanagariRtfMarkup) {
            std::memcpy(rtf.markup + rtf.markupLength, rtf.piece, rtf.pieceLength);
            rtf.markupLength = std::uint16_t(rtf.markupLength + rtf.pieceLength);
            return;
        }
        // More markup than is held: the syllable is split where it stands.
        writeHeldMarkup(stream, rest);
    }
    closeFontGroup(stream, rest);
    putBytes(stream, rest, rtf.piece, rtf.pieceLength);
}

void writeDevanagariBreak(OutputStream &stream, std::size_t rest)
{
    endSyllable(stream, rest);
    closeFontGroup(stream, rest);
    putBytes(stream, rest, devanagariRtfState.piece, devanagariRtfState.pieceLength);
}

void writeDevanagari(OutputStream &stream, char32_t c, std::size_t rest)
{
    DevanagariSyllable &held = devanagariSyllable;
    if (devanagariAsEscapes && c < firstCharacterOfOfficeText) {
        putEscaped(stream, rest, c);
        return;
    }
    const char32_t small = smallLetterOf(c);
    // Markup read within the syllable is written once the syllable ends.
    if (devanagariRtfState.markupLength > 0 && !continuesSyllable(small))
        endSyllable(stream, rest);
    held.afterVowel = false;
    // The second letter of kh or ai, and the second slash of a double danda.
    if (c == U'/' && held.slash) {
        held.slash = false;
        put(stream, rest, doubleDanda);
        return;
    }
    const DevanagariRow *last = held.vowel != nullptr ? held.vowel : held.consonant;
    if (!held.slash && last != nullptr && last->second == 0) {
        if (const DevanagariRow *pair = pairOf(*last, small)) {
            if (pair->kind == vowel) {
                held.vowel = nullptr;
                writeVowel(stream, rest, *pair);
            } else {
                held.consonant = pair;
            }
            return;
        }
    }
    if (const DevanagariRow *row = rowOf(small)) {
        writeRow(stream, rest, *row);
        return;
    }
    // Anything else ends the word and is written as it is.
    writeHeld(stream, rest);
    if (c == U'/')
        held.slash = true;
    else if (c >= U'0' && c <= U'9')
        put(stream, rest, digitZero + (c - U'0'));
    else {
        if (isLetterWithoutForm(c))
            noteFormless(c);
        putAsTyped(stream, rest, c);
    }
}

void endDevanagari(OutputStream &stream, std::size_t rest)
{
    if (writesRtf())
        endDevanagariRtf(stream, rest);
    endSyllable(stream, rest);
    closeFontGroup(stream, rest);
}

// An RTF document whose text is set, wholly or in part, in the diacritical
// font: the text of that font decoded, everything else byte for byte.
//
// The reader follows what decides a character's font: the font table, the
// groups, \fN, \plain (back to \deffN) and the associated-font words Word
// writes (\loch, \hich, \dbch, \af). In a run of the diacritical font it
// decodes the bytes above 0x7F, the hex escapes and the Unicode escapes of
// the symbol-font area (U+F000-U+F0FF, as word processors write a symbol
// font's characters) through the font's code page. The destinations that
// hold no text (the font table, the style sheet, the list tables, the
// document information, pictures, every {\*...} group) are copied as they
// are. The font table is held until it is complete, since the font to
// decode is only known then, and the diacritical font's entries are
// written as a Unicode font.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/char_io.h"
#include "engine/rtf_pieces.h"
#include "engine/state.h"
#include "font_code_page.h"
#include "from_font.h"

namespace {

// What a group holds: text, the font table, or something else that holds
// no text.
enum class Place : std::uint8_t { text, fontTable, noText };

// The kind of characters that \loch, \hich and \dbch say follow: an \af
// after \loch or \hich names the font of the Latin text, after \dbch (or
// with none of them, as in Word's \rtlch ... \af) the font of other scripts.
enum class CharClass : std::uint8_t { none, latin, other };

// \f's value while none has been given: the document's default font, \deff.
constexpr long defaultFont = -1;

// What the reader holds is bounded, whatever the document, and a document
// beyond a bound is refused. The groups open around the text, each with
// its formatting: writers nest them tens deep (a field in a table cell in
// a shape). The bytes up to the end of the font table, held until the font
// is settled, and a control word, held until it is complete: a font table
// takes a few kilobytes, a hundred where it lists every font of a system,
// and no control word has more than a few dozen letters and digits.
constexpr std::size_t deepestGroups = 100000;
constexpr std::size_t mostHeld = std::size_t(4) << 20;

// The formatting a group inherits from the group around it and gets back
// at its end.
struct Group {
    long font = defaultFont;
    long fallbackCount = 1; // \uc: the characters after a Unicode escape that stand in for it
    CharClass charClass = CharClass::none;
    Place place = Place::text;
    bool decoded = false; // the font is the diacritical font: its text is decoded
};

// One entry of the font table, with where its parts lie in the held output.
struct FontEntry {
    long number = 0;
    long charset = -1;              // \fcharset, -1 where there is none
    std::string name;               // its name, hex escapes taken as the bytes they stand for
    std::size_t nameBegin = 0;      // the name's first byte, up to the ';' that ends it
    std::size_t nameEnd = 0;        // the ';', or 0 while the name is not ended
    bool named = false;             // a byte of the name has been seen
    std::size_t charsetBegin = 0;   // the "\fcharsetN" word, where there is one
    std::size_t charsetEnd = 0;
};

// Destinations that hold no document text, besides those marked {\*...}.
constexpr std::string_view noTextDestinations[] = {
    "colortbl", "stylesheet", "info",     "pict",      "listtable", "listoverridetable", "revtbl",
    "rsidtbl",  "filetbl",    "xmlnstbl", "themedata", "datastore", "colorschememapping", "latentstyles",
    "nonshppict", "objdata",  "generator"};

bool holdsNoText(std::string_view word)
{
    // The shortest has four letters; the groups of a document's text mostly
    // open with shorter words (\b, \i, \f1, \ul).
    return word.size() >= 4 && std::find(std::begin(noTextDestinations), std::end(noTextDestinations), word) !=
           std::end(noTextDestinations);
}

// A font name as the font table spells it (Windows-1252 bytes), in UTF-8,
// for messages and for comparing with the names given on the command line.
std::string utf8Name(std::string_view name)
{
    std::string text;
    for (const char c : trimmed(name)) {
        const Utf8Bytes &entry = windows1252Utf8[static_cast<unsigned char>(c)];
        text.append(reinterpret_cast<const char *>(entry.bytes), entry.length);
    }
    return text;
}

} // namespace

std::string rtfName(const std::string &utf8)
{
    std::string rtf;
    const auto *const bytes = reinterpret_cast<const unsigned char *>(utf8.data());
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t length = utf8CharacterLength(bytes + i, utf8.size() - i);
        char32_t code = length > 1 ? utf8CodePoint(bytes + i, length) : decodeWindows1252(bytes[i]);
        i += length;
        if (code == '\\' || code == '{' || code == '}') {
            rtf += '\\';
            rtf += char(code);
        } else if (code == ';' || code < 0x20 || code >= 0x7F) {
            // RTF's \u takes a signed 16-bit number; a character beyond it
            // cannot be named and becomes its fallback.
            if (code > 0xFFFF)
                code = '?';
            rtf += "\\u" + std::to_string(code > 0x7FFF ? long(code) - 65536 : long(code)) + "?";
        } else {
            rtf += char(code);
        }
    }
    return rtf;
}

namespace {

// The document's fonts, for a refusal: each name with its number.
std::string listOf(const std::vector<FontEntry> &entries)
{
    std::vector<std::string> shown;
    for (const FontEntry &entry : entries)
        shown.push_back(utf8Name(entry.name) + " (\\f" + std::to_string(entry.number) + ")");
    return fontsListed(shown, "it has no font table");
}

// The bytes that begin a construct, each with a handler of its own (run):
// the braces and the backslash. Every other byte is text (textByte).
constexpr bool beginsConstruct(CharValue c)
{
    return c == '{' || c == '}' || c == '\\';
}

// A byte of text that is decoded in a run of the diacritical font, in a
// group that holds text (textByte); every other byte of text is copied.
constexpr bool decodedInText(CharValue c)
{
    return c >= 0x80;
}

struct FastRun;
enum class FastStep : std::uint8_t;

class FontRtfReader {
public:
    explicit FontRtfReader(const FromFontRequest &request) : request_(request) {}

    FromFontOutcome run();

private:
    // Output: held in `held_` until the font table is complete, then
    // written to the output stream.
    void put(unsigned char c);
    void putAll(std::string_view bytes);
    void putDecoded(const RtfGroup &form);
    std::size_t heldSize() const { return held_.size(); }

    void openGroup();
    void closeGroup();
    void textByte(CharValue c);
    void backslash();
    void hexEscape();
    void controlWord();
    void unicodeEscape(long number, std::string_view asRead);
    void copyBinary(long count);
    void applyWord(std::string_view name, bool hasNumber, long number, bool atGroupStart, std::size_t at,
                   std::size_t length);
    void copyFast();
    bool fastPathHolds() const;
    bool decodesHere() const;
    FastStep takeBrace(FastRun &run, unsigned char c);
    FastStep takeEscape(FastRun &run);
    void takeControlSymbol(FastRun &run, unsigned char after);
    FastStep takeControlWord(FastRun &run, unsigned char after);
    bool takeFontWord(FastRun &run);
    bool takeWordThatMayAct(bool atGroupStart, bool decodedText);
    FastStep takeWordOutOfLine(FastRun &run);
    bool fallbackTakes(std::string_view asRead);
    void setFont(long number);
    void refuseBeyond(std::string reason);
    void refuseHeld();

    bool decodes(long font) const;
    void decide();
    std::string chooseFonts();
    std::string unicodeFontName() const;
    void rewriteFontTable();

    const FromFontRequest &request_;
    FromFontOutcome outcome_;
    bool decided_ = false;
    bool stopped_ = false; // refused: nothing more is read or written
    std::string held_;

    std::vector<Group> outer_; // the groups around the current one
    Group group_;              // the current group's formatting
    bool groupStart_ = false;  // nothing has come yet since the '{'

    long deff_ = 0;
    std::vector<FontEntry> fonts_;
    // The numbers of the diacritical font's entries: a flag for each number
    // below tableFonts (which documents use), the others (a document may
    // number its fonts as it likes) sorted.
    static constexpr std::size_t tableFonts = 256;
    std::array<std::uint8_t, tableFonts> decodedByNumber_{};
    std::vector<long> decodedFarFonts_;
    std::vector<std::size_t> decodedEntries_;

    long fallbackLeft_ = 0;     // characters still to come of a Unicode escape's fallback
    bool dropFallback_ = false; // the escape was decoded: its fallback goes
};

void FontRtfReader::put(unsigned char c)
{
    if (!decided_) {
        held_ += char(c);
        return;
    }
    // Not always a byte just read (a font entry rewritten): room as for
    // any byte that may be more than was read.
    reserveOutput(outputStream, 1 + roomForTheRest());
    *outputStream.next++ = static_cast<OutputByte>(c);
}

// Longer stretches than a construct read: written in pieces, each after
// making room, so that the output buffer keeps its bound.
void FontRtfReader::putAll(std::string_view bytes)
{
    if (!decided_) {
        held_ += bytes;
        return;
    }
    // Well within the smallest output buffer.
    constexpr std::size_t piece = 32;
    static_assert(piece <= outputBufferSize);
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        const std::size_t count = std::min(piece, bytes.size() - at);
        // Held bytes were read before: room for them and for the rest.
        reserveOutput(outputStream, count + roomForTheRest());
        std::memcpy(outputStream.next, bytes.data() + at, count);
        outputStream.next += count;
    }
}

// A decoded character may be longer than what it was read from: room is
// made first, as for the letters of -u.
void FontRtfReader::putDecoded(const RtfGroup &form)
{
    if (!decided_) {
        held_.append(form.bytes, form.length);
        return;
    }
    reserveOutput(outputStream, sizeof form.bytes + roomForTheRest());
    std::memcpy(outputStream.next, form.bytes, sizeof form.bytes);
    outputStream.next += form.length;
}

// One look at a flag, inlined into the fast path's \fN, however many
// entries the font has.
inline bool FontRtfReader::decodes(long font) const
{
    if (font == defaultFont)
        font = deff_;
    if (font >= 0 && std::size_t(font) < tableFonts)
        return decodedByNumber_[std::size_t(font)] != 0;
    return !decodedFarFonts_.empty() && std::binary_search(decodedFarFonts_.begin(), decodedFarFonts_.end(), font);
}

void FontRtfReader::setFont(long number)
{
    group_.font = number;
    group_.decoded = decodes(number);
}

void FontRtfReader::refuseHeld()
{
    refuseBeyond("holds more than " + std::to_string(mostHeld >> 20) + " MiB before the end of its font table");
}

// A document more than the reader holds: refused as one that cannot be
// converted, whatever its fonts.
void FontRtfReader::refuseBeyond(std::string reason)
{
    outcome_.refusal = std::move(reason);
    outcome_.beyondLimits = true;
    outcome_.notes.clear();
    stopped_ = true;
    decided_ = true;
}

void FontRtfReader::openGroup()
{
    if (outer_.size() >= deepestGroups) {
        refuseBeyond("holds groups nested deeper than " + std::to_string(deepestGroups));
        return;
    }
    fallbackLeft_ = 0;
    outer_.push_back(group_);
    groupStart_ = true;
    put('{');
}

void FontRtfReader::closeGroup()
{
    fallbackLeft_ = 0;
    groupStart_ = false;
    put('}');
    if (outer_.empty())
        return;
    const Place closed = group_.place;
    group_ = outer_.back();
    outer_.pop_back();
    if (closed == Place::fontTable && group_.place != Place::fontTable && !decided_)
        decide();
}

// Whether a character read is part of a Unicode escape's fallback: then it
// is dropped (the escape was decoded) or copied as read, never decoded.
bool FontRtfReader::fallbackTakes(std::string_view asRead)
{
    if (fallbackLeft_ == 0)
        return false;
    --fallbackLeft_;
    if (!dropFallback_)
        putAll(asRead);
    return true;
}

void FontRtfReader::textByte(CharValue c)
{
    groupStart_ = false;
    if (c == '\r' || c == '\n') { // no character in RTF
        put(static_cast<unsigned char>(c));
        return;
    }
    const char asRead = static_cast<char>(c);
    if (fallbackTakes(std::string_view(&asRead, 1)))
        return;
    if (group_.place == Place::fontTable) {
        // A font table after the first is copied as it is: the fonts are
        // settled.
        FontEntry *entry = fonts_.empty() || decided_ ? nullptr : &fonts_.back();
        if (entry != nullptr && entry->nameEnd == 0) {
            if (c == ';') {
                entry->nameEnd = heldSize();
            } else {
                if (!entry->named)
                    entry->nameBegin = heldSize();
                entry->named = true;
                entry->name += asRead;
            }
        }
        put(static_cast<unsigned char>(c));
        return;
    }
    if (!decided_ && group_.place == Place::text && c != ' ' && c != '\t') {
        decide();
        if (stopped_)
            return;
    }
    if (group_.decoded && group_.place == Place::text && decodedInText(c))
        putDecoded(fontCodePageRtf[std::size_t(c)]);
    else
        put(static_cast<unsigned char>(c));
}

void FontRtfReader::hexEscape()
{
    const CharValue first = readChar();
    const CharValue second = first == endOfInput ? endOfInput : readChar();
    std::string asRead = "\\'";
    for (const CharValue c : {first, second})
        if (c != endOfInput)
            asRead += static_cast<char>(c);
    if (fallbackTakes(asRead))
        return;
    const unsigned value = hexEscapeValue(first, second);
    const bool whole = value < 256;
    if (group_.place == Place::fontTable) {
        FontEntry *entry = fonts_.empty() || decided_ ? nullptr : &fonts_.back();
        if (whole && entry != nullptr && entry->nameEnd == 0) {
            if (!entry->named)
                entry->nameBegin = heldSize();
            entry->named = true;
            entry->name += char(value);
        }
    } else if (group_.place == Place::text && !decided_) {
        decide();
        if (stopped_)
            return;
    }
    if (whole && group_.decoded && group_.place == Place::text)
        putDecoded(fontCodePageRtf[value]);
    else
        putAll(asRead);
}

// "\uN": a character of the symbol-font area in a run of the diacritical
// font is decoded and its fallback dropped; any other is copied with its
// fallback as read, for a reader shows the escape, not the fallback.
void FontRtfReader::unicodeEscape(long number, std::string_view asRead)
{
    if (group_.place == Place::text && !decided_) {
        decide();
        if (stopped_)
            return;
    }
    const long character = number < 0 ? number + 65536 : number;
    const bool symbolArea = character >= 0xF000 && character <= 0xF0FF;
    dropFallback_ = symbolArea && group_.decoded && group_.place == Place::text;
    fallbackLeft_ = group_.fallbackCount;
    if (dropFallback_)
        putDecoded(fontCodePageRtf[std::size_t(character - 0xF000)]);
    else
        putAll(asRead);
}

// "\binN": N bytes of binary data follow, taken as they are.
void FontRtfReader::copyBinary(long count)
{
    for (long i = 0; i < count && !stopped_; ++i) {
        const CharValue c = readChar();
        if (c == endOfInput)
            return;
        put(static_cast<unsigned char>(c));
        if (!decided_ && heldSize() > mostHeld)
            refuseHeld();
    }
}

void FontRtfReader::controlWord()
{
    // The word, its number and the space that ends it, as read; a word
    // longer than any RTF defines is still copied whole.
    std::string asRead = "\\";
    // A word held no longer than mostHeld: past it the cursor shows the
    // input's end, and the word is refused.
    struct HeldWordCursor {
        std::string &asRead;

        CharValue peek(std::size_t offset) const { return asRead.size() > mostHeld ? endOfInput : peekChar(offset); }
        void take(CharValue c)
        {
            skipChars(1);
            asRead += static_cast<char>(c);
        }
    } cursor{asRead};
    const std::size_t letters = takeRtfLetters(cursor);
    const RtfNumber number = takeRtfNumber(cursor);
    if (asRead.size() > mostHeld) {
        refuseBeyond("holds a control word longer than " + std::to_string(mostHeld >> 20) + " MiB");
        return;
    }
    const bool delimited = takeRtfDelimiter(cursor);
    const std::string_view name = std::string_view(asRead).substr(1, letters);
    const bool hasNumber = number.digits != 0;
    const bool atGroupStart = groupStart_;
    groupStart_ = false;

    if (name == "u" && hasNumber) {
        unicodeEscape(number.value, asRead);
        return;
    }
    // Writers give every Unicode escape its fallback; a control word where
    // one is awaited ends the wait and is not taken for it.
    fallbackLeft_ = 0;
    const std::size_t at = heldSize();
    putAll(asRead);
    applyWord(name, hasNumber, number.value, atGroupStart, at, asRead.size() - (delimited ? 1 : 0));
}

// What a control word (other than \uN) does, once it is written: `at` is
// where it lies in the held output and `length` its length without the
// space after it, for the font table's \fcharset.
void FontRtfReader::applyWord(std::string_view name, bool hasNumber, long number, bool atGroupStart,
                              std::size_t at, std::size_t length)
{
    if (atGroupStart) {
        if (name == "fonttbl") {
            group_.place = Place::fontTable;
            return;
        }
        if (holdsNoText(name)) {
            group_.place = Place::noText;
            return;
        }
    }
    // By length first: most words of a document are none of these.
    switch (name.size()) {
    case 1:
        if (name[0] != 'f')
            break;
        if (group_.place == Place::fontTable) {
            if (decided_)
                break;
            if (fonts_.size() == mostFonts) {
                refuseBeyond(tooManyFonts());
                break;
            }
            fonts_.push_back(FontEntry{});
            fonts_.back().number = number;
        } else {
            setFont(number);
        }
        break;
    case 2:
        if (name == "uc")
            group_.fallbackCount = hasNumber && number >= 0 ? number : 1;
        else if (name == "af" && group_.charClass == CharClass::latin && group_.place != Place::fontTable)
            setFont(number);
        break;
    case 3:
        if (name == "bin")
            copyBinary(number);
        break;
    case 4:
        if (name == "loch" || name == "hich")
            group_.charClass = CharClass::latin;
        else if (name == "dbch")
            group_.charClass = CharClass::other;
        else if (name == "deff" && !decided_)
            deff_ = number;
        break;
    case 5:
        if (name == "plain" && group_.place != Place::fontTable) {
            setFont(defaultFont);
            group_.charClass = CharClass::none;
        }
        break;
    case 8:
        if (name == "fcharset" && group_.place == Place::fontTable && !fonts_.empty() && !decided_) {
            FontEntry &entry = fonts_.back();
            entry.charset = number;
            entry.charsetBegin = at;
            entry.charsetEnd = at + length;
        }
        break;
    }
}

void FontRtfReader::backslash()
{
    const CharValue next = peekChar(0);
    if (next == endOfInput) {
        put('\\');
        return;
    }
    if (isRtfLetter(next)) {
        controlWord();
        return;
    }
    skipChars(1);
    if (next == '\'') {
        groupStart_ = false;
        hexEscape();
        return;
    }
    // A control symbol: "\*" marks its group as a destination that a reader
    // may skip; the others ("\~", "\-", "\{", ...) are characters.
    const bool atGroupStart = groupStart_;
    groupStart_ = false;
    const char asRead[] = {'\\', static_cast<char>(next)};
    if (next == '*') {
        fallbackLeft_ = 0;
        if (atGroupStart)
            group_.place = Place::noText;
        putAll(std::string_view(asRead, 2));
        return;
    }
    if (!fallbackTakes(std::string_view(asRead, 2)))
        putAll(std::string_view(asRead, 2));
}

// Whether the fast path below may take the next construct: the shortcuts
// are on (without them every byte goes through the handlers, which the
// fuzz target compares with), the font table is settled and written, no
// fallback is awaited, and the group is not the font table.
bool FontRtfReader::fastPathHolds() const
{
    return fastPaths && decided_ && !stopped_ && fallbackLeft_ == 0 && group_.place != Place::fontTable;
}

// The digits of a word's number that the fast path reads: as many as the
// one reader of numbers always counts, so that a number it takes has the
// value the handler gives it. A longer number is the handler's.
constexpr std::size_t longestNumberTaken = digitsAlwaysCounted;

// Whether a control word that begins with the letters `first` and `second`
// (the byte after the first letter) may be one that applyWord acts on
// outside a group's start and the font table: f, uc, u, af, bin, loch,
// hich, dbch, deff, plain. Most words of a document are not, and the fast
// path copies those as the plain-copy loop of the converter does, their
// backslash and first letter at once and the rest as plain text. \uN
// matters only in `decodedText`: elsewhere its fallback is copied as any
// text is.
constexpr bool mayChangeWhatFollows(unsigned char first, unsigned char second, bool decodedText)
{
    switch (first) {
    case 'f':
        return !isRtfLetter(second);
    case 'u':
        return second == 'c' || (decodedText && !isRtfLetter(second));
    case 'a':
        return second == 'f';
    case 'b':
    case 'h':
        return second == 'i';
    case 'l':
        return second == 'o';
    case 'd':
        return second == 'b' || second == 'e';
    case 'p':
        return second == 'l';
    }
    return false;
}

// The first letters of those words, a bit for each ('a' + n), capitals
// as small letters: a word with any other first letter is copied at once.
constexpr std::uint32_t firstLettersActedOn = [] {
    std::uint32_t letters = 0;
    for (unsigned first = 0; first < 26; ++first)
        for (CharValue second = 0; second < 256; ++second)
            if (mayChangeWhatFollows(static_cast<unsigned char>('a' + first), static_cast<unsigned char>(second), true))
                letters |= std::uint32_t(1) << first;
    return letters;
}();

// The same question without a branch, for the fast path's one step (the
// kind of stop is random in prose, and a branch on it is guessed wrong half
// the time): a bit for each first byte that mayChangeWhatFollows may act
// on, and for each second byte (in decoded text and elsewhere) the bits of
// the first bytes it acts with. A word may change what follows where the
// two share a bit.
struct WordActingBits {
    std::array<std::uint8_t, 256> first{};
    std::array<std::array<std::uint8_t, 256>, 2> second{};
};
constexpr WordActingBits wordActingBits = [] {
    WordActingBits bits;
    unsigned next = 0;
    for (CharValue first = 0; first < 256; ++first) {
        // After any other byte the backslash is a control symbol.
        if (!isRtfLetter(static_cast<unsigned char>(first)))
            continue;
        const auto bit = static_cast<std::uint8_t>(1u << next);
        bool acts = false;
        for (CharValue second = 0; second < 256; ++second)
            for (const bool decodedText : {false, true})
                if (mayChangeWhatFollows(static_cast<unsigned char>(first), static_cast<unsigned char>(second),
                                         decodedText)) {
                    bits.second[decodedText][std::size_t(second)] |= bit;
                    acts = true;
                }
        if (!acts)
            continue;
        if (next == 8)
            throw "more first letters than bits";
        bits.first[std::size_t(first)] = bit;
        ++next;
    }
    return bits;
}();

// Where the fast path's copy stops, in decoded text and elsewhere: at every
// byte that begins a construct, and in decoded text at the bytes it
// decodes. Stopped before any other byte, the fast path writes it as plain
// text (its bytes above 0x7F it decodes, so outside decoded text it must
// not stop there).
constexpr CopyStops decodedTextStops = tabulateStops([](CharValue c) {
    return beginsConstruct(c) || decodedInText(c) ? AtStop::stops : AtStop::either;
});
constexpr CopyStops otherTextStops = tabulateStops([](CharValue c) {
    return beginsConstruct(c) ? AtStop::stops : decodedInText(c) ? AtStop::copied : AtStop::either;
});

// The stops the fast path's one step takes as text (the byte's form, or
// the byte itself): every byte a stop table stops at but the braces and the
// backslash; the sentinel is told by its place.
constexpr std::array<std::uint8_t, 256> stepTakesText = [] {
    std::array<std::uint8_t, 256> takes{};
    for (CharValue c = 0; c < 256; ++c)
        takes[std::size_t(c)] = !beginsConstruct(c);
    return takes;
}();

// The positions the fast path holds, taken from the streams: the input's
// next byte and its end, the output's next byte; the last position where a
// construct of the longest length taken is all input, as an address (it
// may lie before the buffer's start); and the bound of out - in within
// which the output holds the rest of the input one for one and a decoded
// character, reckoned as addresses once, since a plain copy moves both
// alike. Taking them makes room for the rest of the buffer one byte for
// one, as the RTF groups' plain copy does, and `extra` bytes more.
struct FastPositions {
    const unsigned char *in;
    const unsigned char *end;
    OutputByte *out;
    std::intptr_t lastTaken;
    std::intptr_t roomBound;
};

constexpr std::size_t decodedRoom = sizeof(RtfGroup);
static_assert(runGrowth(OutputForm::rtfGroups) == 1);

FastPositions takeFastPositions(std::size_t longestTaken, std::size_t extra)
{
    reserveOutput(outputStream,
                  runRoom(OutputForm::rtfGroups, std::size_t(inputStream.end - inputStream.next), 0) + extra);
    const unsigned char *const end = inputStream.end;
    return {inputStream.next, end, outputStream.next, std::intptr_t(end) - std::intptr_t(longestTaken),
            std::intptr_t(outputStream.limit) - std::intptr_t(end) -
                std::intptr_t(runRoom(OutputForm::rtfGroups, 0, 0) + decodedRoom)};
}

// The same after the positions held have moved to `in` and `out`: for
// room for a decoded character, where out - in has passed the bound. The
// positions go by value, so that the compiler can keep them in registers
// in the loop that holds them.
FastPositions retakeFastPositions(const unsigned char *in, OutputByte *out, std::size_t longestTaken,
                                  std::size_t extra)
{
    inputStream.next = in;
    outputStream.next = out;
    return takeFastPositions(longestTaken, extra);
}

// A construct taken by the fast path, copied as read: sixteen bytes at a
// time, without a call, the last piece running past it into the output's
// slack as a chunk of the plain copy does (and reading no further into the
// input than the longest construct and a piece).
inline void copyAsRead(OutputByte *out, const unsigned char *in, std::size_t length)
{
    for (std::size_t at = 0; at < length; at += plainCopyWidth)
        std::memcpy(out + at, in + at, plainCopyWidth);
}

// The longest construct the fast path takes, from its backslash: a word of
// 32 letters, a sign and its digits, the space after it, and a Unicode
// escape's fallback, a hex escape.
constexpr std::size_t longestFastTaken = 1 + 32 + 1 + longestNumberTaken + 1 + 4;

// What the fast path holds while it runs: the positions taken from the
// streams (FastPositions), and what it keeps of the reader's state as its
// steps change it: whether the group's first construct is still to come,
// and whether the text here is decoded. They are copyFast's locals, which
// the steps (forced inline) reach through these references as a lambda
// would, so that the compiler keeps them in registers (bench/RESULTS.md:
// held in the struct itself, they were stored at every step).
struct FastRun {
    const unsigned char *&in;
    const unsigned char *&end;
    OutputByte *&out;
    std::intptr_t &lastTaken;
    std::intptr_t &roomBound;
    bool &groupStart;
    bool &decodedText;

    // The positions taken by value, never handed to a call that could keep
    // their address.
    [[gnu::always_inline]] void hold(const FastPositions &taken)
    {
        in = taken.in;
        end = taken.end;
        out = taken.out;
        lastTaken = taken.lastTaken;
        roomBound = taken.roomBound;
    }
    // Around a call that reads or writes through the streams.
    [[gnu::always_inline]] void hand() const
    {
        inputStream.next = in;
        outputStream.next = out;
    }
    // Room for a decoded form, where out - in has passed the bound.
    [[gnu::always_inline]] void makeRoomForDecoded()
    {
        if (std::intptr_t(out) - std::intptr_t(in) > roomBound) [[unlikely]]
            hold(retakeFastPositions(in, out, longestFastTaken, decodedRoom));
    }
    [[gnu::always_inline]] void writeDecoded(const RtfGroup &form)
    {
        std::memcpy(out, &form, sizeof form);
        out += form.length;
    }
    // A backslash and the byte after it, as read.
    [[gnu::always_inline]] void copyBackslashAnd(unsigned char after)
    {
        out[0] = static_cast<OutputByte>('\\');
        out[1] = static_cast<OutputByte>(after);
        in += 2;
        out += 2;
    }
    [[gnu::always_inline]] void copyTaken(std::size_t length)
    {
        copyAsRead(out, in, length);
        in += length;
        out += length;
    }
};

// What a step of the fast path did: took its construct, or left it (and
// what follows) to the handlers.
enum class FastStep : std::uint8_t { taken, handBack };

// Plain text up to the next stop, a chunk at a time.
[[gnu::always_inline]] inline void copyText(FastRun &run)
{
    if (run.decodedText)
        copyToStop<decodedTextStops>(run.in, run.out);
    else
        copyToStop<otherTextStops>(run.in, run.out);
}

// The fast path's one step for the common stops, which must stay long to be
// chosen without a branch: it shortcuts textByte (a byte of plain text, or
// of the font's text decoded), hexEscape (decoded, or copied outside the
// font's text) and backslash with controlWord for a control symbol or a
// word that changes nothing (its backslash and first letter, the rest of
// the word being plain text). The stops are where the time goes (a
// backslash, brace or decoded byte every 6.8 bytes of the benchmark's RTF),
// and their kind is random in prose, so a branch on it is guessed wrong
// half the time: every kind makes the same loads, one sixteen-byte store
// from a source chosen by a mask (the form's bytes or the input) and the
// same moves, with lengths computed from the stop and the byte after it.
// False, having done nothing, for the rare stops: a brace, the buffer's end,
// a backslash at a group's start or within the longest construct of the
// end, a word that may act. Held to the handlers by the fuzz target, which
// decodes every input with the fast path and without it (useFastPaths) at
// 13- and 67-byte buffers, and by RtfPieces.FastPathsAgreeWithTheReader and
// InProcess.FromFontShortcutsChangeNothing.
[[gnu::always_inline]] inline bool takeCommonStop(FastRun &run, unsigned char c)
{
    const unsigned char *const in = run.in;
    const unsigned char after = in[1];
    const unsigned backslash = c == '\\';
    const unsigned hex = backslash & (after == '\'');
    const unsigned plainText = (stepTakesText[c] != 0) & (in != run.end);
    const unsigned wordPasses = (wordActingBits.first[after] & wordActingBits.second[run.decodedText][in[2]]) == 0;
    const unsigned escapePasses =
        backslash & !run.groupStart & (std::intptr_t(in) <= run.lastTaken) & (hex | wordPasses);
    if (!(plainText | escapePasses))
        return false;
    // The byte to decode: a hex escape's (above 255 outside decoded text or
    // where its digits are none), or the stop's own.
    const unsigned value = hexPairValue(in[2], in[3]) | unsigned(!run.decodedText) << 8;
    const unsigned decoded = (hex & (value < 256)) | (!backslash & decodedInText(c));
    const std::size_t length = 1 + backslash + 2 * hex;
    // Checked before every step alike.
    run.makeRoomForDecoded();
    const RtfGroup &form = fontCodePageRtf[(hex ? value : c) & 0xFF];
    // Chosen by masks, not by a branch the compiler would make of a choice
    // between two sources.
    const std::uintptr_t chosen = std::uintptr_t(0) - decoded;
    const std::uintptr_t source = (std::uintptr_t(form.bytes) & chosen) | (std::uintptr_t(run.in) & ~chosen);
    std::memcpy(run.out, reinterpret_cast<const unsigned char *>(source), sizeof form);
    run.out += (form.length & chosen) | (length & ~chosen);
    run.in += length;
    return true;
}

// A hex escape the common step left (at a group's start): as hexEscape.
[[gnu::always_inline]] inline void takeHexEscape(FastRun &run)
{
    run.groupStart = false;
    const unsigned value = run.decodedText ? hexPairValue(run.in[2], run.in[3]) : 256;
    if (value < 256) {
        run.in += 4;
        run.makeRoomForDecoded();
        run.writeDecoded(fontCodePageRtf[value]);
    } else {
        std::memcpy(run.out, run.in, 4);
        run.in += 4;
        run.out += 4;
    }
}

// \uN in the font's text, read as controlWord reads it, with its fallback
// in the usual form: one character, a hex escape or a byte of text, as
// fallbackTakes counts it. Anything else is the handler's.
[[gnu::always_inline]] inline FastStep takeDecodedUnicodeEscape(FastRun &run)
{
    BufferCursor<false> word{run.in + 2, 0};
    const RtfNumber number = takeRtfNumber<longestNumberTaken>(word);
    if (number.digits == 0 || isRtfDigit(word.peek(0)) || isRtfLetter(word.peek(0)))
        return FastStep::handBack;
    takeRtfDelimiter(word);
    const unsigned char *const at = word.next;
    std::size_t fallback = 0;
    if (at[0] == '\\' && at[1] == '\'')
        fallback = 4;
    else if (at[0] != '\\' && at[0] != '{' && at[0] != '}' && at[0] != '\r' && at[0] != '\n')
        fallback = 1;
    if (fallback == 0)
        return FastStep::handBack;
    run.groupStart = false;
    const long character = number.negative ? 65536 + number.value : number.value;
    const unsigned char *const next = at + fallback;
    if (character >= 0xF000 && character <= 0xF0FF) {
        run.in = next;
        run.makeRoomForDecoded();
        run.writeDecoded(fontCodePageRtf[std::size_t(character - 0xF000)]);
    } else {
        run.copyTaken(std::size_t(next - run.in));
    }
    return FastStep::taken;
}

// Whether the text here is decoded: the diacritical font's, in a group
// that holds text.
inline bool FontRtfReader::decodesHere() const
{
    return group_.decoded && group_.place == Place::text;
}

// A brace, as openGroup and closeGroup; the buffer's end, and what they
// refuse or decide on, is theirs.
[[gnu::always_inline]] inline FastStep FontRtfReader::takeBrace(FastRun &run, unsigned char c)
{
    if (c == '{') {
        if (outer_.size() == deepestGroups)
            return FastStep::handBack; // the handler refuses it
        ++run.in;
        *run.out++ = static_cast<OutputByte>('{');
        outer_.push_back(group_);
        // Only a control word or symbol can open a destination, and only as
        // the group's first construct: plain text after the brace would
        // otherwise come first. Where the buffer ends here, the handlers
        // decide.
        run.groupStart = run.in == run.end || *run.in == '\\';
        return FastStep::taken;
    }
    if (c == '}') {
        ++run.in;
        *run.out++ = static_cast<OutputByte>('}');
        run.groupStart = false;
        if (!outer_.empty()) {
            group_ = outer_.back();
            outer_.pop_back();
        }
        if (group_.place == Place::fontTable)
            return FastStep::handBack;
        run.decodedText = decodesHere();
        return FastStep::taken;
    }
    return FastStep::handBack; // the sentinel
}

// A backslash the common step left, where the longest construct is input.
[[gnu::always_inline]] inline FastStep FontRtfReader::takeEscape(FastRun &run)
{
    if (std::intptr_t(run.in) > run.lastTaken)
        return FastStep::handBack;
    const unsigned char after = run.in[1];
    if (after == '\'') {
        takeHexEscape(run);
        return FastStep::taken;
    }
    if (!isRtfLetter(after)) {
        takeControlSymbol(run, after);
        return FastStep::taken;
    }
    return takeControlWord(run, after);
}

// A control symbol; "\*" at a group's start marks a destination.
[[gnu::always_inline]] inline void FontRtfReader::takeControlSymbol(FastRun &run, unsigned char after)
{
    if (after == '*' && run.groupStart) {
        group_.place = Place::noText;
        run.decodedText = false;
    }
    run.groupStart = false;
    run.copyBackslashAnd(after);
}

// A control word: \fN and \uN by steps of their own, a word that changes
// nothing copied as the converter's copy loop copies it, the others read
// whole.
[[gnu::always_inline]] inline FastStep FontRtfReader::takeControlWord(FastRun &run, unsigned char after)
{
    const unsigned char *const in = run.in;
    // A word of fewer letters than the shortest destination's name opens
    // none, at a group's start or not.
    if (run.groupStart && !(isRtfLetter(in[2]) && isRtfLetter(in[3]) && isRtfLetter(in[4])))
        run.groupStart = false;
    if (after == 'f' && isRtfDigit(in[2]) && takeFontWord(run))
        return FastStep::taken;
    if (run.decodedText && after == 'u' && !isRtfLetter(in[2]) && group_.fallbackCount == 1)
        return takeDecodedUnicodeEscape(run);
    if (!run.groupStart && (!((firstLettersActedOn >> ((after | 0x20) - 'a')) & 1) ||
                            !mayChangeWhatFollows(after, in[2], run.decodedText))) {
        run.copyBackslashAnd(after);
        return FastStep::taken;
    }
    return takeWordOutOfLine(run);
}

// \fN, the commonest word that changes what follows, read as controlWord
// reads it, without takeWordThatMayAct's general steps; false where a
// number longer than it takes, or a letter after it, leaves it to them.
[[gnu::always_inline]] inline bool FontRtfReader::takeFontWord(FastRun &run)
{
    BufferCursor<false> word{run.in + 2, 0};
    const long number = takeRtfNumber<longestNumberTaken>(word).value;
    if (isRtfDigit(word.peek(0)) || isRtfLetter(word.peek(0)))
        return false;
    takeRtfDelimiter(word);
    std::memcpy(run.out, run.in, 16);
    run.out += word.next - run.in;
    run.in = word.next;
    // As setFont, for a number of nine digits at most: the flags hold every
    // number below tableFonts.
    group_.font = number;
    group_.decoded =
        std::size_t(number) < tableFonts ? decodedByNumber_[std::size_t(number)] != 0 : decodes(number);
    run.decodedText = decodesHere();
    return true;
}

// The fast path's step for a word that may act, the rarest it takes, out
// of its loop (which keeps its positions in registers for the common
// stops): at the streams' positions, where the longest construct taken is
// input, the word read whole as controlWord reads it and acted on by
// applyWord (`atGroupStart`, `decodedText`: as the fast path holds them),
// the positions moved past it. False where the fast path ends: having
// taken nothing, for a word or number longer than it takes and a \uN in
// the font's text that it did not take, which are the handler's; or where
// the word made its group the font table.
[[gnu::noinline]] bool FontRtfReader::takeWordThatMayAct(bool atGroupStart, bool decodedText)
{
    const unsigned char *const in = inputStream.next;
    BufferCursor<false> word{in + 1, 0};
    const std::string_view name(reinterpret_cast<const char *>(in + 1), takeRtfLetters(word, 32));
    const RtfNumber read = takeRtfNumber<longestNumberTaken>(word);
    if (isRtfLetter(word.peek(0)) || isRtfDigit(word.peek(0)))
        return false;
    const std::size_t length = std::size_t(word.next - in);
    takeRtfDelimiter(word);
    const bool hasNumber = read.digits != 0;
    // The words acted on here are told by their one letter, without
    // comparing strings.
    const bool oneLetter = name.size() == 1;
    if (decodedText && hasNumber && oneLetter && name[0] == 'u')
        return false;
    // Outside the decoded text a fallback is copied as any text is.
    const std::size_t taken = std::size_t(word.next - in);
    copyAsRead(outputStream.next, in, taken);
    inputStream.next = word.next;
    outputStream.next += taken;
    // \fN: its group is no font table here and it opens no destination.
    if (oneLetter && name[0] == 'f') {
        setFont(read.value);
        return true;
    }
    // \bin reads and writes through the streams; the other words change
    // the group's formatting.
    groupStart_ = false;
    applyWord(name, hasNumber, read.value, atGroupStart, 0, length);
    return group_.place != Place::fontTable;
}

// A word that may act, out of the loop (takeWordThatMayAct); where it was
// taken, the group's first construct has come, whether the fast path goes
// on or not.
[[gnu::always_inline]] inline FastStep FontRtfReader::takeWordOutOfLine(FastRun &run)
{
    const unsigned char *const word = run.in;
    run.hand();
    const bool goesOn = takeWordThatMayAct(run.groupStart, run.decodedText);
    run.hold(takeFastPositions(longestFastTaken, 0));
    if (run.in != word)
        run.groupStart = false;
    if (!goesOn)
        return FastStep::handBack;
    run.decodedText = decodesHere();
    return FastStep::taken;
}

// The common constructs straight from the input buffer, with both
// positions held: plain text up to the next brace, backslash or (where the
// text is decoded) byte above 0x7F copied a chunk at a time by the
// plain-copy loop; braces; control words and symbols, hex escapes and the
// Unicode escapes that need no fallback followed. It does what the
// handlers above do, and hands back to them whatever it does not take: a
// construct the buffer's end may cut (its bytes must all be input, never
// the sentinel), a Unicode escape whose fallback must be followed, a word
// longer than any RTF defines. Each step is held to the handlers as the
// common one is (takeCommonStop).
// Kept out of the reader's loop (run), which it would otherwise be inlined
// into: on its own the compiler keeps its positions and flags in registers.
[[gnu::noinline]] void FontRtfReader::copyFast()
{
    if (!fastPathHolds())
        return;
    const unsigned char *in = nullptr;
    const unsigned char *end = nullptr;
    OutputByte *out = nullptr;
    std::intptr_t lastTaken = 0, roomBound = 0;
    bool groupStart = false, decodedText = false;
    FastRun run{in, end, out, lastTaken, roomBound, groupStart, decodedText};
    run.hold(takeFastPositions(longestFastTaken, 0));
    // A group's start counts only while its first construct has not come:
    // plain text at `in` comes first.
    groupStart = groupStart_ && (in == end || *in == '\\');
    decodedText = decodesHere();
    for (;;) {
        copyText(run);
        const unsigned char c = *in;
        if (takeCommonStop(run, c))
            continue;
        // Past the common step, a stop that is no backslash is a brace or
        // the sentinel: the step takes every other byte.
        const FastStep step = c == '\\' ? takeEscape(run) : takeBrace(run, c);
        if (step == FastStep::handBack)
            break;
    }
    run.hand();
    groupStart_ = groupStart;
}

std::string FontRtfReader::chooseFonts()
{
    if (!request_.fonts.empty()) {
        for (const std::string &wanted : request_.fonts) {
            bool found = false;
            for (std::size_t i = 0; i < fonts_.size(); ++i) {
                if (equalIgnoringCase(utf8Name(fonts_[i].name), trimmed(wanted))) {
                    decodedEntries_.push_back(i);
                    found = true;
                }
            }
            if (!found)
                return noFontNamed(wanted, listOf(fonts_));
            if (!request_.fontTableOnly)
                outcome_.notes.push_back("decoding the text set in " + wanted);
        }
        return {};
    }
    // Whether one name is declared with the symbol character set: its
    // entries may be many, the names compared with the first.
    std::string symbolName;
    bool severalNames = false;
    for (std::size_t i = 0; i < fonts_.size(); ++i) {
        if (fonts_[i].charset != 2)
            continue;
        const std::string name = utf8Name(fonts_[i].name);
        if (decodedEntries_.empty())
            symbolName = name;
        else
            severalNames = severalNames || name != symbolName;
        decodedEntries_.push_back(i);
    }
    if (!decodedEntries_.empty() && !severalNames) {
        outcome_.notes.push_back(symbolFontTaken(symbolName, "\\fcharset2"));
        return {};
    }
    const bool none = decodedEntries_.empty();
    decodedEntries_.clear();
    return symbolFontRefused(none, "\\fcharset2", listOf(fonts_));
}

// The font that takes the diacritical font's place: the one asked for, or
// the document's default font, or Times New Roman where the default font
// is the diacritical font itself (or is not in the table). As written in
// the font table.
std::string FontRtfReader::unicodeFontName() const
{
    if (!request_.unicodeFont.empty())
        return rtfName(request_.unicodeFont);
    for (const FontEntry &entry : fonts_)
        if (entry.number == deff_ && !decodes(entry.number) && !trimmed(entry.name).empty())
            return rtfName(utf8Name(entry.name));
    return "Times New Roman";
}

// The held output with the font's entries replaced, in one pass however
// many entries the font has. An entry's parts lie between its \fN and the
// next entry's: each entry's stretch is replaced on its own, its parts from
// the last (a \fcharset inside a name, which writers do not write, is
// replaced within it as before), and the stretches put together in order.
void FontRtfReader::rewriteFontTable()
{
    struct Splice {
        std::size_t begin, end;
        const std::string *bytes;
    };
    static const std::string unicodeCharset = "\\fcharset0";
    const std::string replacement = unicodeFontName();
    // A line for each entry, as many as a document has of one font (one
    // for each character set); past them, how many more.
    constexpr std::size_t entriesNoted = 10;
    for (std::size_t k = 0; k < std::min(decodedEntries_.size(), entriesNoted); ++k) {
        const FontEntry &entry = fonts_[decodedEntries_[k]];
        outcome_.notes.push_back("font \\f" + std::to_string(entry.number) + " " + utf8Name(entry.name) +
                                 " replaced by " + replacement + " (\\fcharset0)");
    }
    if (decodedEntries_.size() > entriesNoted)
        outcome_.notes.push_back(std::to_string(decodedEntries_.size() - entriesNoted) + " more entries of the font replaced by " +
                                 replacement + " (\\fcharset0)");
    std::vector<std::size_t> entries = decodedEntries_;
    std::sort(entries.begin(), entries.end());
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    // Each entry's parts, the later first; an entry with none is left out.
    std::vector<std::array<Splice, 2>> stretches;
    std::vector<std::size_t> counts;
    for (const std::size_t i : entries) {
        const FontEntry &entry = fonts_[i];
        std::array<Splice, 2> parts{};
        std::size_t count = 0;
        if (entry.charsetEnd != 0)
            parts[count++] = {entry.charsetBegin, entry.charsetEnd, &unicodeCharset};
        if (entry.named && entry.nameEnd != 0)
            parts[count++] = {entry.nameBegin, entry.nameEnd, &replacement};
        if (count == 2 && parts[0].begin < parts[1].begin)
            std::swap(parts[0], parts[1]);
        if (count > 0) {
            stretches.push_back(parts);
            counts.push_back(count);
        }
    }
    std::string rewritten;
    rewritten.reserve(held_.size());
    std::size_t copied = 0;
    for (std::size_t k = 0; k < stretches.size(); ++k) {
        const std::size_t begin = stretches[k][counts[k] - 1].begin;
        // Up to the next entry's parts, and no further than a part inside
        // another, replaced by something shorter, can make the other reach.
        std::size_t reach = 0;
        for (std::size_t part = 0; part < counts[k]; ++part)
            reach += stretches[k][part].end - stretches[k][part].begin;
        reach += stretches[k][0].end > stretches[k][counts[k] - 1].end ? stretches[k][0].end : stretches[k][counts[k] - 1].end;
        const std::size_t next = k + 1 < stretches.size() ? stretches[k + 1][counts[k + 1] - 1].begin : held_.size();
        const std::size_t end = std::min(next, reach);
        rewritten.append(held_, copied, begin - copied);
        std::string stretch = held_.substr(begin, end - begin);
        for (std::size_t part = 0; part < counts[k]; ++part) {
            const Splice &splice = stretches[k][part];
            stretch.replace(splice.begin - begin, splice.end - splice.begin, *splice.bytes);
        }
        rewritten += stretch;
        copied = end;
    }
    rewritten.append(held_, copied);
    held_.swap(rewritten);
}

// The font table is complete, or the text has begun without one: which
// font is decoded is settled, the held output written with the font's
// entries replaced, or the document refused.
void FontRtfReader::decide()
{
    const std::string refusal = chooseFonts();
    if (!refusal.empty()) {
        outcome_.refusal = refusal;
        stopped_ = true;
        decided_ = true;
        return;
    }
    for (const std::size_t i : decodedEntries_) {
        const long number = fonts_[i].number;
        if (number >= 0 && std::size_t(number) < tableFonts)
            decodedByNumber_[std::size_t(number)] = 1;
        else
            decodedFarFonts_.push_back(number);
    }
    std::sort(decodedFarFonts_.begin(), decodedFarFonts_.end());
    if (request_.fontTableOnly) {
        outcome_.header = held_;
        rewriteFontTable();
        outcome_.rewrittenHeader = held_;
        stopped_ = true;
        decided_ = true;
        return;
    }
    rewriteFontTable();
    decided_ = true;
    std::string held;
    held.swap(held_);
    putAll(held);
    for (Group &outer : outer_)
        outer.decoded = decodes(outer.font);
    group_.decoded = decodes(group_.font);
}

FromFontOutcome FontRtfReader::run()
{
    // Decoded characters may be longer than the bytes they come from; the
    // output keeps the bound of the RTF groups of -u (output_form.h).
    outputForm = OutputForm::rtfGroups;
    for (CharValue c; !stopped_ && (copyFast(), c = readChar()) != endOfInput;) {
        if (!decided_ && heldSize() > mostHeld) {
            refuseHeld();
            break;
        }
        switch (c) {
        case '{':
            openGroup();
            break;
        case '}':
            closeGroup();
            break;
        case '\\':
            backslash();
            break;
        default:
            textByte(c);
        }
    }
    if (!decided_)
        decide();
    return outcome_;
}

} // namespace

FromFontOutcome decodeFontRtf(const FromFontRequest &request)
{
    FontRtfReader reader(request);
    return reader.run();
}

// The scan loop and RTF backslash handling.
#include <cstring>

#include "char_io.h"
#include "converter.h"
#include "escape_tables.h"
#include "output/windows_1252.h"
#include "plain_copy_utf8.h"
#include "state.h"

namespace {

// Every escape written starts as it was read: backslash, apostrophe.
void writeEscapeStart()
{
    writeByte('\\');
    writeByte('\'');
}

// An escape that has a row in the table of its place, (first, second) the
// row's pair and `digits` its output. Font output gets the row's escape,
// the letter moved to the font's code. A Unicode output moves nothing: a
// region's letter rows (the escaped forms of the raw letters the converter
// converts) give their letter, and every other row, the guillemets and
// everything outside regions, stays as read, since a Unicode font keeps
// those characters where Windows-1252 does: false, and the caller copies
// the escape as it read it.
bool writeRow(const unsigned char (&digits)[2], unsigned char first, unsigned char second)
{
    if (keepsFontPositions(outputForm)) {
        writeEscapeStart();
        writeByte(digits[0]);
        writeByte(digits[1]);
        return true;
    }
    const int letter = codedRegion ? insideEscapeLetter(first, second) : -1;
    if (letter < 0)
        return false;
    writeCode(letter);
    return true;
}

// One hex escape, its backslash and apostrophe read and not yet written.
// `digits` looks the pair up in the table of the region the escape stands
// in. What is not recognised passes through exactly as read, and nothing
// is read ahead. `ownBytes` outside the regions of a text read as UTF-8,
// whose bytes there are the text's own (readCharacter).
template <EscapeLookup digits, bool ownBytes = false>
void translateEscape()
{
    const auto read = [] { return ownBytes ? readCharacter() : readChar(); };
    const CharValue firstRead = read();
    if (firstRead == endOfInput) {
        writeEscapeStart();
        return;
    }
    const auto first = static_cast<unsigned char>(firstRead);
    if (!beginsEscapePair(first)) {
        writeEscapeStart();
        writeByte(first);
        return;
    }
    const CharValue secondRead = read();
    if (secondRead == endOfInput) {
        writeEscapeStart();
        writeByte(first);
        return;
    }
    const auto second = static_cast<unsigned char>(secondRead);
    if (const char *replacement = digits(first, second)) {
        const unsigned char written[2] = {static_cast<unsigned char>(replacement[0]),
                                          static_cast<unsigned char>(replacement[1])};
        if (writeRow(written, first, second))
            return;
    }
    writeEscapeStart();
    writeByte(first);
    writeByte(second);
}

// After "\u": a Unicode escape and its fallback, "\u233\'e9" or "\u233?",
// as today's word processors write every letter outside ASCII. Readers show
// the escape's letter and skip the fallback, so remapping the fallback alone
// would change nothing that they show. Where the letter has a row in the
// region's table, the whole form (the escape, its delimiting space, the
// fallback) is replaced by the row's escape, exactly what the letter's bare
// hex escape gives. The form assumes one fallback character, the default,
// which these writers keep. Anything else is left unread: false.
bool translateUnicodeEscape()
{
    // A sixth digit, which makes the form none, lies within the longest
    // form: with that many bytes looked at (or the rest of the input), the
    // form is always decided.
    static_assert(maxLookahead >= longestUnicodeForm);
    const UnreadBytes ahead = lookAhead(longestUnicodeForm);
    const CodeDigits &rows = codedRegion ? insideCodeDigits : outsideCodeDigits;
    unsigned code = 0;
    const int length = unicodeEscapeLength(ahead.bytes, ahead.count, rows, code);
    if (length <= 0)
        return false;
    const auto first = static_cast<unsigned char>(lowerHexDigits[code >> 4]);
    const auto second = static_cast<unsigned char>(lowerHexDigits[code & 15]);
    const unsigned char written[2] = {rows[code][0], rows[code][1]};
    if (!writeRow(written, first, second)) {
        writeByte('\\');
        writeByte('u');
        for (int i = 0; i < length; ++i)
            writeByte(ahead.bytes[i]);
    }
    skipChars(std::size_t(length));
    return true;
}

// A curly double quote as RTF writes it, after its backslash and the
// character after that (`first`), the bytes from `at` on: the hex escapes
// \'93 and \'94, the Unicode escapes \u8220 and \u8221 with a space or
// not and their fallback ("?" or a hex escape), and the control words
// \ldblquote and \rdblquote with their delimiting space. Where the letter
// right after it has a row for '"', the length of the form with that
// letter; 0 otherwise.
std::size_t curlyQuoteLength(CharValue first, const unsigned char *at, std::size_t available)
{
    const BufferCursor<true> bytes{at, available};
    const auto startsWith = [at, available](const char *text, std::size_t length) {
        return available >= length && std::memcmp(at, text, length) == 0;
    };
    std::size_t length = 0;
    if (first == '\'') {
        if (bytes[0] != '9' || (bytes[1] != '3' && bytes[1] != '4'))
            return 0;
        length = 2;
    } else if (first == 'u') {
        if (!startsWith("822", 3) || (bytes[3] != '0' && bytes[3] != '1'))
            return 0;
        length = bytes[4] == ' ' ? 5 : 4;
        const int fallback = defaultFallbackLength(bytes, length);
        if (fallback <= 0)
            return 0;
        length += std::size_t(fallback);
    } else if (first == 'l' || first == 'r') {
        if (!startsWith("dblquote ", 9))
            return 0;
        length = 9;
    } else {
        return 0;
    }
    const int letter = bytes[length];
    return letter >= 0 && startsQuoteSequence(letter) ? length + 1 : 0;
}

// The longest of those forms: "8221 \'94" and the letter.
inline constexpr std::size_t longestCurlyQuoteForm = 10;
static_assert(maxLookahead >= longestCurlyQuoteForm);

// Inside a region, a curly double quote before a letter for which '"' has
// a row stands for '"': the two make the row's letter. True when one was
// taken; anything else is left unread.
bool translateCurlyQuote(Converter &converter)
{
    if (lookahead != '\'' && lookahead != 'u' && lookahead != 'l' && lookahead != 'r')
        return false;
    const UnreadBytes ahead = lookAhead(longestCurlyQuoteForm);
    const std::size_t length = curlyQuoteLength(lookahead, ahead.bytes, ahead.count);
    if (length == 0)
        return false;
    const unsigned char letter = ahead.bytes[length - 1];
    skipChars(length);
    writeQuoteSequence(converter, letter);
    return true;
}

// After "\p": the control word \par, which ends a paragraph (not \pard
// or any other word that begins so).
bool isParagraphEnd()
{
    return peekChar(0) == 'a' && peekChar(1) == 'r' && !isRtfLetter(peekChar(2));
}

// Inside a coded region a control word must reach the reader as written:
// converted, it would be lost as formatting and shown as stray text. After
// its first letter, its other letters and then its number pass through.
// The delimiter after it is left for the scan, which handles it as any
// other byte of the region.
void copyControlWordRest()
{
    InputCursor cursor{[](CharValue c) { writeByte(c); }};
    takeRtfLetters(cursor);
    takeRtfNumber(cursor);
}

// In a Devanagari region of an office document's text (InputText::
// officeText) every escape is one character of the text: a backslash, a
// hex escape of a Windows-1252 character, a Unicode escape. Those the
// region's tables take (a letter of the transliteration, ṛ typed as
// itself) are left to them; any other is handed to the Devanagari writer
// as the character it stands for, where copied as read its bytes would be
// letters and digits; a control character stays its escape, which the
// read-back takes for it. A curly double quote is one too: before a letter
// it makes no letter of the font here. True where the escape was taken.
[[gnu::cold, gnu::noinline]] bool takeOfficeEscapeInDevanagari()
{
    char32_t c = 0;
    std::size_t length = 0;
    if (lookahead == '\\') {
        c = U'\\';
    } else if (lookahead == '\'') {
        const UnreadBytes ahead = lookAhead(2);
        if (ahead.count < 2)
            return false;
        const unsigned byte = hexPairValue(ahead.bytes[0], ahead.bytes[1]);
        if (byte > 0xFF)
            return false;
        if (byte != 0x93 && byte != 0x94 && insideEscapeDigits(ahead.bytes[0], ahead.bytes[1]) != nullptr)
            return false;
        c = decodeWindows1252(byte);
        length = 2;
    } else if (lookahead == 'u') {
        if (translateUnicodeEscape())
            return true;
        // As the office text writes it: up to seven digits and a '?'.
        const UnreadBytes ahead = lookAhead(8);
        while (length < ahead.count && length < 7 && isRtfDigit(ahead.bytes[length]))
            c = c * 10 + (ahead.bytes[length++] - '0');
        if (length == 0 || length == ahead.count || ahead.bytes[length] != '?' || c == 0 || c > 0x10FFFF ||
            (c >= 0xD800 && c < 0xE000))
            return false;
        ++length;
    } else {
        return false;
    }
    const std::size_t rest = roomForTheRest();
    if (c < 0x20) {
        // A control character of the text, which the notation's marks made
        // an escape: it ends the word and stays the escape it was.
        endDevanagari(outputStream, rest);
        reserveOutput(outputStream, 2 + length + rest);
        *outputStream.next++ = static_cast<OutputByte>('\\');
        *outputStream.next++ = static_cast<OutputByte>(lookahead);
        std::memcpy(outputStream.next, lookAhead(length).bytes, length);
        outputStream.next += length;
    } else {
        writeDevanagari(outputStream, c, rest);
    }
    skipChars(length);
    return true;
}

// The character after a backslash is never interpreted: a control symbol, or
// the first letter of a control word, passes through, and a '|' there neither
// opens nor closes a region. Inside a region the rest of a control word
// passes through as well. An apostrophe starts a hex escape, and a u may
// start a Unicode escape with its fallback. `ownBytes` in the scan loop of
// a text read as UTF-8, whose bytes outside regions are the text's own.
// `mayBeDevanagari` where the region may be a Devanagari one: the scan
// loop without the shortcuts, which a Devanagari conversion runs, and the
// region's own handler.
template <bool ownBytes = false, bool mayBeDevanagari = true>
inline void scanBackslash(Converter &converter)
{
    lookahead = ownBytes ? readCharacter() : readChar();
    if constexpr (mayBeDevanagari)
        if (outputForm == OutputForm::devanagariText && devanagariAsEscapes) [[unlikely]]
            if (takeOfficeEscapeInDevanagari())
                return;
    if (codedRegion && translateCurlyQuote(converter))
        return;
    if (lookahead == '\'') {
        if (codedRegion)
            translateEscapeCoded();
        else if constexpr (ownBytes)
            translateEscape<outsideEscapeDigits, true>();
        else
            translateEscapeOutside();
        return;
    }
    if (lookahead == 'u' && translateUnicodeEscape())
        return;
    writeByte('\\');
    if (lookahead == endOfInput)
        return;
    writeByte(lookahead);
    if (codedRegion && isRtfLetter(lookahead)) {
        if (lookahead == 'p' && paragraphEnd == ParagraphEnd::rtfPar && isParagraphEnd())
            noteParagraphEndInRegion();
        copyControlWordRest();
    }
}

void copyByteAlone(CharValue byte);

// The scan loop, built once for each way of copying plain text: as read
// with the escapes outside regions moved to the font's codes, as read and
// left alone (RTF with Unicode letters), or decoded for UTF-8 text output.
template <void (*copyPlain)(CharValue)>
void scan(Converter &converter)
{
    // A text read as UTF-8 is decoded where a region reads it.
    constexpr bool ownBytes = copyPlain == copyUtf8TextAsRead<> || copyPlain == copyUtf8TextAsReadByChunks<> ||
                              copyPlain == copyUtf8TextAsRead<Regions::someInDevanagari> ||
                              copyPlain == copyUtf8TextAsReadByChunks<Regions::someInDevanagari>;
    current = readChar();
    while (current != endOfInput) {
        // The backslash comes first, so it is handled alike inside and
        // outside coded regions; within a region, convertRegion hands it to
        // the same handler.
        if (beginsControl(current)) {
            scanBackslash<ownBytes, copyPlain == copyByteAlone>(converter);
            // It may have taken a '|' as a plain byte, where the decoding
            // of the region stopped.
            if constexpr (ownBytes)
                decodeRegionPastBar();
        } else if (codedRegion)
            converter.convertRegion();
        else if (opensRegion(current)) {
            const bool bytesAfterBar = inputStream.next != inputStream.end;
            openRegionAt(inputStream.next - 1);
            if constexpr (ownBytes)
                decodeRegionOpened(bytesAfterBar);
        } else
            copyPlain(current);
        current = readChar();
    }
}

// Without the shortcuts: the byte is written as it is, and the scan loop
// takes the next one.
void copyByteAlone(CharValue byte)
{
    writeByte(byte);
}

// The scan loop without the shortcuts, a test mode: kept out of the way of
// the loops that convert documents.
[[gnu::cold, gnu::noinline]] void scanByteByByte(Converter &converter)
{
    scan<copyByteAlone>(converter);
}

// The scan loop built for the output form's copy of plain text.
void scanCopyingPlainText(Converter &converter)
{
    switch (outputForm) {
    case OutputForm::fontCodes:
        scan<copyPlainText>(converter);
        break;
    case OutputForm::utf8Text:
        if (devanagariRegions != DevanagariRegions::none && canDecodeUtf8ByChunks())
            scan<copyUtf8TextAsReadByChunks<Regions::someInDevanagari>>(converter);
        else if (devanagariRegions != DevanagariRegions::none)
            scan<copyUtf8TextAsRead<Regions::someInDevanagari>>(converter);
        else if (inputStream.utf8 && canDecodeUtf8ByChunks())
            scan<copyUtf8TextAsReadByChunks<>>(converter);
        else if (inputStream.utf8)
            scan<copyUtf8TextAsRead<>>(converter);
        else if (canDecodeUtf8ByChunks())
            scan<copyPlainTextAsUtf8ByChunks>(converter);
        else
            scan<copyPlainTextAsUtf8>(converter);
        break;
    case OutputForm::rtfGroups:
        scan<copyPlainTextWith<escapePairsAsRead>>(converter);
        break;
    case OutputForm::devanagariText: // a region's form, never a document's
    case OutputForm::devanagariRtf:
        scan<copyByteAlone>(converter);
        break;
    }
}

// Whether the shortcuts run: where the process asks for them, and where the
// plain copy leaves Devanagari regions to the scan loop, as the copy of a
// text read as UTF-8 does (leftToTheScan); any other would convert them in
// the form of the document, so such a conversion runs without them, a
// character at a time.
bool takesShortcuts()
{
    return fastPaths && (devanagariRegions == DevanagariRegions::none ||
                         (outputForm == OutputForm::utf8Text && inputStream.utf8));
}

} // namespace

void Converter::run()
{
    scanStart = clockMs();
    if (takesShortcuts())
        scanCopyingPlainText(*this);
    else
        scanByteByByte(*this);
    scanEnd = clockMs();
    noteRegionLeftOpen();
    closeDevanagariRegion();
}

// The region whose '|' is at `bar`, just opened, is written in Devanagari
// where the conversion asks it: every region, or one marked by a leading
// '=', which is dropped in both. The byte after the bar is read in the
// buffer, or looked at ahead where the buffer ends with the bar; either
// way, a region opened in Devanagari is opened at the stream's position,
// the byte after the bar, which the '=' is dropped from (the scan loop's,
// and the plain-copy loops' through openRegionForScan).
[[gnu::cold, gnu::noinline]] void openDevanagariRegion(const unsigned char *bar)
{
    const bool marked = (bar + 1 != inputStream.end ? CharValue(bar[1]) : peekChar(0)) == '=';
    if (!marked && devanagariRegions == DevanagariRegions::marked)
        return;
    if (marked)
        skipChars(1);
    devanagariSyllable = {};
    // The RTF reader's state, some 600 bytes, which only the regions of an
    // RTF document write: a text's stays as the conversion's start left it.
    if (devanagariRtfFont >= 0)
        devanagariRtfState = {};
    formOutsideDevanagari = outputForm;
    // An RTF document has the number of its Devanagari font.
    outputForm = devanagariRtfFont >= 0 ? OutputForm::devanagariRtf : OutputForm::devanagariText;
}

// A region ends, closed or at the end of the input: a Devanagari one
// writes what its writer holds and is warned of for its letters without a
// Devanagari form.
void closeDevanagariRegion()
{
    if (outputForm != OutputForm::devanagariText && outputForm != OutputForm::devanagariRtf)
        return;
    endDevanagari(outputStream, roomForTheRest());
    if (devanagariSyllable.formlessCount > 0)
        noteLettersWithoutDevanagari();
    outputForm = formOutsideDevanagari;
}

// The same for dispatchMark. The scan loop has the body inlined, since it
// runs there for every backslash of a document.
void handleBackslash(Converter &converter)
{
    scanBackslash(converter);
    decodeRegionPastBar();
}

[[gnu::cold, gnu::noinline]] void decodeRegionOnward()
{
    inputStream.next = decodeRegionFrom(inputStream.next, outputStream.next);
}

void translateEscapeCoded()
{
    translateEscape<insideEscapeDigits>();
}

void translateEscapeOutside()
{
    translateEscape<outsideEscapeDigits>();
}

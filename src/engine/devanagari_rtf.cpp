// The RTF reader of a Devanagari region: the bytes the converter copies in
// a region of an RTF document read back into RTF's pieces (rtf_pieces.h),
// so that the Devanagari writer (output/devanagari.h) is handed the
// characters they show, and the markup that shows nothing (groups,
// formatting, destinations) is kept apart from them and does not end a
// word. The converter hands the bytes one at a time, as it copies them; a
// piece is read once its end is known.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "output/devanagari.h"
#include "output/windows_1252.h"
#include "rtf_pieces.h"

namespace {

enum Reading : std::uint8_t {
    text,     // between pieces
    piece,    // a piece after its backslash, its end not yet known
    overlong, // a control word longer than a piece holds, written on as markup
    fallback, // the fallback character after a Unicode escape
};

// The control words that show a character, and the breaks that show: a
// shown character ends a word and is written as typed in its place (a
// curly apostrophe is the avagraha); a break is written outside the font's
// group. Every other control word is markup.
struct ShownWord {
    std::string_view name;
    char32_t shows; // 0: a break
};
constexpr ShownWord shownWords[] = {
    {"tab", U'\t'},         {"line", 0x2028},       {"emdash", 0x2014},    {"endash", 0x2013},
    {"emspace", 0x2003},    {"enspace", 0x2002},    {"qmspace", 0x2005},   {"bullet", 0x2022},
    {"lquote", 0x2018},     {"rquote", 0x2019},     {"ldblquote", 0x201C}, {"rdblquote", 0x201D},
    {"zwj", 0x200D},        {"zwnj", 0x200C},       {"zwbo", 0x200B},      {"chftn", 0xFFFC},
    {"chpgn", 0xFFFC},      {"chdate", 0xFFFC},     {"chtime", 0xFFFC},    {"par", 0},
    {"sect", 0},            {"page", 0},            {"column", 0},         {"cell", 0},
    {"row", 0},             {"nestcell", 0},        {"nestrow", 0},        {"softline", 0},
};

// The destinations without a \* that hold no text: what follows them in
// their group is markup.
constexpr std::string_view textlessDestinations[] = {"pict", "object", "fldinst", "datafield", "themedata"};

// The character a control symbol shows; 0 for markup.
constexpr char32_t symbolShows(unsigned char symbol)
{
    switch (symbol) {
    case '\\':
    case '{':
    case '}':
        return symbol;
    case '~':
        return 0x00A0;
    case '_':
        return 0x2011;
    default:
        return 0;
    }
}

// The character of a Unicode escape's number, which RTF writes signed:
// one of the Basic Multilingual Plane, a surrogate (half of a character
// written as two escapes) taken as the replacement character.
constexpr char32_t escapedCharacter(long number)
{
    const long value = number < 0 ? number + 65536 : number;
    if (value < 0 || value > 0xFFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0xFFFD;
    return char32_t(value);
}

void clearPiece()
{
    devanagariRtfState.pieceLength = 0;
}

void addToPiece(unsigned char byte)
{
    DevanagariRtf &rtf = devanagariRtfState;
    rtf.piece[rtf.pieceLength++] = byte;
}

// The piece read is a character that shows: handed to the writer, which
// writes it, where it is no letter of the table, as typed.
void showCharacter(OutputStream &stream, char32_t c, std::size_t rest)
{
    writeDevanagari(stream, c, rest);
    clearPiece();
}

void keepMarkup(OutputStream &stream, std::size_t rest)
{
    writeDevanagariMarkup(stream, rest);
    clearPiece();
}

void breakHere(OutputStream &stream, std::size_t rest)
{
    writeDevanagariBreak(stream, rest);
    clearPiece();
}

// A brace or a byte of text outside any piece.
void readText(OutputStream &stream, unsigned char byte, std::size_t rest)
{
    DevanagariRtf &rtf = devanagariRtfState;
    if (byte == '\\') {
        addToPiece(byte);
        rtf.reading = piece;
        return;
    }
    addToPiece(byte);
    const bool opens = byte == '{';
    if (byte == '}') {
        if (rtf.destination != 0 && rtf.depth == rtf.destination)
            rtf.destination = 0;
        --rtf.depth;
    }
    if (opens || byte == '}' || byte == '\r' || byte == '\n' || rtf.destination != 0)
        keepMarkup(stream, rest); // a reader skips line ends in RTF
    else
        showCharacter(stream, decodeWindows1252(byte), rest);
    if (opens)
        ++rtf.depth;
    rtf.groupStart = opens;
}

// A control word read whole: its letters `name`, its number.
void takeControlWord(OutputStream &stream, std::string_view name, const RtfNumber &number, std::size_t rest)
{
    DevanagariRtf &rtf = devanagariRtfState;
    const bool atGroupStart = rtf.groupStart;
    rtf.groupStart = false;
    if (name == "u" && number.digits > 0 && rtf.destination == 0) {
        rtf.escaped = escapedCharacter(number.value);
        rtf.escapeLength = rtf.pieceLength;
        rtf.reading = fallback;
        return;
    }
    // Written where markup may be moved, before a letter, a word always
    // ends with its space.
    if (rtf.piece[rtf.pieceLength - 1] != ' ')
        addToPiece(' ');
    if (rtf.destination != 0) {
        keepMarkup(stream, rest);
        return;
    }
    if (atGroupStart && std::find(std::begin(textlessDestinations), std::end(textlessDestinations), name) !=
                            std::end(textlessDestinations)) {
        rtf.destination = rtf.depth;
        keepMarkup(stream, rest);
        return;
    }
    for (const ShownWord &word : shownWords) {
        if (word.name != name)
            continue;
        if (word.shows == 0)
            breakHere(stream, rest);
        else
            showCharacter(stream, word.shows, rest);
        return;
    }
    keepMarkup(stream, rest);
}

// A control symbol or a hex escape read whole, the piece's second byte
// `first`.
void takeSymbol(OutputStream &stream, unsigned char first, std::size_t rest)
{
    DevanagariRtf &rtf = devanagariRtfState;
    const bool atGroupStart = rtf.groupStart;
    rtf.groupStart = false;
    if (first == '*' && atGroupStart && rtf.destination == 0)
        rtf.destination = rtf.depth;
    if (rtf.destination != 0) {
        keepMarkup(stream, rest);
        return;
    }
    if (first == '\'') {
        const unsigned value = hexPairValue(rtf.piece[2], rtf.piece[3]);
        if (value < 256)
            showCharacter(stream, decodeWindows1252(static_cast<unsigned char>(value)), rest);
        else
            keepMarkup(stream, rest);
        return;
    }
    if (first == '\n' || first == '\r') // a paragraph's end, as \par
        breakHere(stream, rest);
    else if (const char32_t shows = symbolShows(first))
        showCharacter(stream, shows, rest);
    else
        keepMarkup(stream, rest);
}

// Where the piece read so far ends, by RTF's pieces: not yet known, at its
// last byte, or before it (the byte that told is the next piece's).
enum class PieceEnd { unknown, here, beforeLast };

PieceEnd pieceEnd(const DevanagariRtf &rtf, bool complete)
{
    if (rtf.pieceLength < 2)
        return complete ? PieceEnd::here : PieceEnd::unknown;
    const unsigned char first = rtf.piece[1];
    // A byte that is no hex digit ends a hex escape before it, and is read
    // as a reader reads it: a backslash there begins the next piece.
    if (first == '\'') {
        if (rtf.pieceLength > 2 && !isRtfHexDigit(rtf.piece[rtf.pieceLength - 1]))
            return PieceEnd::beforeLast;
        return rtf.pieceLength == 4 || complete ? PieceEnd::here : PieceEnd::unknown;
    }
    if (!isRtfLetter(first))
        return PieceEnd::here;
    BufferCursor<true> at{rtf.piece + 1, std::size_t(rtf.pieceLength - 1)};
    takeRtfLetters(at);
    const RtfNumber number = takeRtfNumber(at);
    if (at.available == 0)
        return complete ? PieceEnd::here : PieceEnd::unknown;
    if (number.cut && !complete)
        return PieceEnd::unknown;
    return takeRtfDelimiter(at) && at.available == 0 ? PieceEnd::here : PieceEnd::beforeLast;
}

// The piece ends at its last byte: taken as what it is.
void takePiece(OutputStream &stream, std::size_t rest)
{
    DevanagariRtf &rtf = devanagariRtfState;
    rtf.reading = text;
    if (rtf.pieceLength < 2) { // a backslash at the region's end
        keepMarkup(stream, rest);
        return;
    }
    const unsigned char first = rtf.piece[1];
    if (!isRtfLetter(first)) {
        if (first == '\'' && rtf.pieceLength < 4) {
            keepMarkup(stream, rest);
            return;
        }
        takeSymbol(stream, first, rest);
        return;
    }
    BufferCursor<true> at{rtf.piece + 1, std::size_t(rtf.pieceLength - 1)};
    const std::size_t letters = takeRtfLetters(at);
    const RtfNumber number = takeRtfNumber(at);
    takeControlWord(stream, std::string_view(reinterpret_cast<const char *>(rtf.piece) + 1, letters), number, rest);
}

// A byte of a piece: the piece taken once its end is known, the byte read
// again where it was the next one's.
void readPiece(OutputStream &stream, unsigned char byte, std::size_t rest)
{
    DevanagariRtf &rtf = devanagariRtfState;
    addToPiece(byte);
    const PieceEnd end = pieceEnd(rtf, false);
    if (end == PieceEnd::unknown) {
        // Room is kept for the space and the fallback added to a piece.
        if (rtf.pieceLength == devanagariRtfPiece - 6) {
            keepMarkup(stream, rest);
            rtf.reading = overlong;
        }
        return;
    }
    if (end == PieceEnd::here) {
        takePiece(stream, rest);
        return;
    }
    --rtf.pieceLength;
    takePiece(stream, rest);
    readDevanagariRtf(stream, byte, rest);
}

// The rest of a control word too long for a piece: markup, up to the byte
// after it, which is read again, or its space.
void readOverlong(OutputStream &stream, unsigned char byte, std::size_t rest)
{
    DevanagariRtf &rtf = devanagariRtfState;
    if (isRtfLetter(byte) || isRtfDigit(byte) || byte == '-' || byte == ' ') {
        addToPiece(byte);
        keepMarkup(stream, rest);
        if (byte == ' ')
            rtf.reading = text;
        return;
    }
    rtf.reading = text;
    readDevanagariRtf(stream, byte, rest);
}

// The Unicode escape's fallback, one character as word processors write
// it ("?" or a hex escape): the escape with it is one character shown. A
// brace, or a backslash that begins no hex escape, is no fallback: the
// escape is shown without one, and they are read again.
void readFallback(OutputStream &stream, unsigned char byte, std::size_t rest)
{
    DevanagariRtf &rtf = devanagariRtfState;
    const std::size_t read = std::size_t(rtf.pieceLength - rtf.escapeLength);
    if (read == 0 && (byte == '{' || byte == '}')) {
        rtf.reading = text;
        showCharacter(stream, rtf.escaped, rest);
        readDevanagariRtf(stream, byte, rest);
        return;
    }
    if (read == 1 && byte != '\'') {
        --rtf.pieceLength;
        rtf.reading = text;
        showCharacter(stream, rtf.escaped, rest);
        readDevanagariRtf(stream, '\\', rest);
        readDevanagariRtf(stream, byte, rest);
        return;
    }
    // A byte that is no hex digit ends the fallback's escape before it.
    if (read >= 2 && !isRtfHexDigit(byte)) {
        rtf.reading = text;
        showCharacter(stream, rtf.escaped, rest);
        readDevanagariRtf(stream, byte, rest);
        return;
    }
    addToPiece(byte);
    const bool escapeFollows = rtf.piece[rtf.escapeLength] == '\\';
    if (!escapeFollows || read == 3) {
        rtf.reading = text;
        showCharacter(stream, rtf.escaped, rest);
    }
}

} // namespace

void readDevanagariRtf(OutputStream &stream, unsigned char byte, std::size_t rest)
{
    switch (devanagariRtfState.reading) {
    case text:
        readText(stream, byte, rest);
        break;
    case piece:
        readPiece(stream, byte, rest);
        break;
    case overlong:
        readOverlong(stream, byte, rest);
        break;
    case fallback:
        readFallback(stream, byte, rest);
        break;
    }
}

void writeDevanagariRtfLetter(OutputStream &stream, char32_t letter, std::size_t rest)
{
    DevanagariRtf &rtf = devanagariRtfState;
    if (rtf.reading == fallback) {
        // The fallback was a letter's escape, which the converter took:
        // the letter stands for the escape's fallback.
        rtf.pieceLength = rtf.escapeLength;
        addToPiece('?');
        rtf.reading = text;
        showCharacter(stream, rtf.escaped, rest);
        return;
    }
    endDevanagariRtf(stream, rest);
    rtf.groupStart = false;
    writeDevanagari(stream, letter, rest);
}

void endDevanagariRtf(OutputStream &stream, std::size_t rest)
{
    DevanagariRtf &rtf = devanagariRtfState;
    if (rtf.reading == piece) {
        takePiece(stream, rest);
    } else if (rtf.reading == fallback) {
        // The escape is shown without the start of a fallback cut by the
        // end, which goes after it as markup: a backslash there must not
        // take the brace that closes the font's group.
        unsigned char cut[devanagariRtfPiece];
        const std::size_t cutLength = std::size_t(rtf.pieceLength - rtf.escapeLength);
        std::memcpy(cut, rtf.piece + rtf.escapeLength, cutLength);
        rtf.pieceLength = rtf.escapeLength;
        showCharacter(stream, rtf.escaped, rest);
        if (cutLength > 0) {
            std::memcpy(rtf.piece, cut, cutLength);
            rtf.pieceLength = std::uint8_t(cutLength);
            keepMarkup(stream, rest);
        }
    }
    rtf.reading = text;
    clearPiece();
}

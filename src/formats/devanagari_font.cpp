#include "devanagari_font.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "engine/rtf_pieces.h"
#include "from_font.h"

namespace {

// What is read ahead is bounded: a font table takes a few kilobytes, a
// hundred where it lists every font of a system.
constexpr std::size_t mostReadAhead = std::size_t(4) << 20;
// The bytes a piece is first read with: no control word a writer writes
// has more than a few dozen letters and digits.
constexpr std::size_t pieceRoom = 64;
constexpr std::size_t readSize = 1 << 16;

// The control words at the document's top level that begin its text.
constexpr std::string_view textWords[] = {"pard", "plain", "sectd", "par", "sect", "page"};

struct HeaderReader {
    FontsAhead &ahead;
    std::size_t at = 0;        // the next byte to read in ahead.bytes
    long depth = 0;            // the groups open at `at`
    long tableDepth = 0;       // the font table's depth while it is read, 0 before and after
    std::size_t firstGroup = std::string::npos; // where the first group inside the document begins
    std::size_t lastGroup = std::string::npos;  // where the last group opened begins
    std::vector<long> used{};  // the numbers of the table's fonts, and \deff's

    // At least `count` bytes from `at` on, unless the source ends first;
    // false where none is left.
    bool have(std::size_t count)
    {
        std::string &bytes = ahead.bytes;
        while (bytes.size() < at + count && !ahead.ended) {
            const std::size_t old = bytes.size();
            bytes.resize(old + readSize);
            std::string reason;
            const std::ptrdiff_t got =
                ahead.source.read(ahead.source.context, reinterpret_cast<unsigned char *>(bytes.data() + old), readSize, reason);
            bytes.resize(old + std::size_t(std::max<std::ptrdiff_t>(got, 0)));
            if (got < 0) {
                ahead.read.readFailed = true;
                ahead.read.readFailure = reason;
            }
            ahead.ended = got <= 0;
        }
        return at < bytes.size();
    }

    CharValue byteAt(std::size_t offset) const
    {
        return offset < ahead.bytes.size() ? CharValue(static_cast<unsigned char>(ahead.bytes[offset])) : endOfInput;
    }

    // The control word at `at`, after its backslash, the first of its
    // group if `first`: taken; whether it begins the document's text.
    bool takeWord(bool first)
    {
        // Read whole, however long: its end is known once a byte after it
        // has been read, or the source has ended.
        const unsigned char *start;
        BufferCursor<true> cursor{nullptr, 0};
        std::size_t letters = 0;
        RtfNumber number;
        for (std::size_t room = pieceRoom;; room *= 2) {
            have(room);
            start = reinterpret_cast<const unsigned char *>(ahead.bytes.data()) + at;
            cursor = {start, ahead.bytes.size() - at};
            letters = takeRtfLetters(cursor);
            number = takeRtfNumber(cursor);
            takeRtfDelimiter(cursor);
            // A '-' or digits that end the bytes read may go on in the next.
            if ((cursor.available > 0 && !number.cut) || ahead.ended || room > mostReadAhead)
                break;
        }
        const std::string_view name(reinterpret_cast<const char *>(start), letters);
        at = std::size_t(cursor.next - reinterpret_cast<const unsigned char *>(ahead.bytes.data()));
        if (number.digits > 0 && ((tableDepth != 0 && name == "f") || (depth == 1 && name == "deff")))
            used.push_back(number.value);
        if (name == "fonttbl" && first && depth == 2 && tableDepth == 0)
            tableDepth = depth;
        return depth == 1 && std::find(std::begin(textWords), std::end(textWords), name) != std::end(textWords);
    }
};

// The least number that no font of the table has.
long freeNumber(std::vector<long> used)
{
    std::sort(used.begin(), used.end());
    long number = 0;
    for (const long taken : used)
        if (taken == number)
            ++number;
    return number;
}

} // namespace

long readDevanagariFontAhead(FontsAhead &ahead, ByteSource source, const std::string &font)
{
    ahead.source = source;
    HeaderReader reader{ahead};
    // Where the entry goes, and whether a table of its own is needed.
    std::size_t place = std::string::npos;
    bool ownTable = false;
    while (place == std::string::npos && reader.at < mostReadAhead && reader.have(1)) {
        const CharValue c = reader.byteAt(reader.at);
        if (c == '{') {
            if (++reader.depth == 2 && reader.firstGroup == std::string::npos)
                reader.firstGroup = reader.at;
            reader.lastGroup = reader.at;
            ++reader.at;
        } else if (c == '}') {
            if (reader.depth == reader.tableDepth) {
                place = reader.at;
                break;
            }
            if (--reader.depth == 0) {
                place = reader.at;
                ownTable = true;
                break;
            }
            ++reader.at;
        } else if (c == '\\') {
            const std::size_t start = reader.at;
            ++reader.at;
            reader.have(3);
            const CharValue next = reader.byteAt(reader.at);
            if (isRtfLetter(next)) {
                if (reader.takeWord(start == reader.lastGroup + 1)) {
                    place = start;
                    ownTable = true;
                }
            } else {
                // A control symbol, or a hex escape: its digits, as many
                // of the two as are hex digits.
                ++reader.at;
                for (int digit = 0; next == '\'' && digit < 2 && isRtfHexDigit(reader.byteAt(reader.at)); ++digit)
                    ++reader.at;
            }
        } else if (c == '|' && reader.depth != 1) {
            break;
        } else if (reader.depth == 1 && c != '\r' && c != '\n') {
            place = reader.at;
            ownTable = true;
        } else {
            ++reader.at;
        }
    }
    const long number = freeNumber(reader.used);
    // A table that holds a '|', or is longer than is read ahead, or a
    // document that ends within it: no entry.
    if (place == std::string::npos || (ownTable && reader.tableDepth != 0))
        return number;
    if (ownTable && reader.firstGroup != std::string::npos && reader.firstGroup < place)
        place = reader.firstGroup;
    const std::string entry = "{\\f" + std::to_string(number) + "\\fnil\\fcharset0 " + rtfName(font) + ";}";
    ahead.fonts.header = ahead.bytes.substr(0, place);
    ahead.fonts.rewrittenHeader = ahead.fonts.header + (ownTable ? "{\\fonttbl" + entry + "}" : entry);
    return number;
}

#include "office_text.h"

#include <array>

#include "output/target_output.h"
#include "output/windows_1252.h"
#include "xml_text.h"

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

void appendWindows1252(unsigned char byte, std::string &text)
{
    const Utf8Bytes &entry = windows1252Utf8[byte];
    text.append(reinterpret_cast<const char *>(entry.bytes), entry.length);
}

int hexValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The bytes of the output that stand for themselves in XML character data:
// no control, no backslash that may begin an escape, none that XML text
// writes as a reference.
constexpr std::array<bool, 256> plainBytes = [] {
    std::array<bool, 256> plain{};
    for (unsigned c = 0x20; c < 0x80; ++c)
        plain[c] = c != '\\' && xmlReference(c, XmlPlace::text) == nullptr;
    return plain;
}();

bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// How a construct that begins with a backslash reads, from `at` (its
// backslash) with `count` bytes there.
struct Construct {
    std::size_t length; // bytes it takes; 0: it needs more than are there
    bool ofCharacter;   // false: the backslash is a plain character
    char32_t c;         // the character it stands for
};

[[gnu::always_inline]] inline Construct readConstruct(const unsigned char *at, std::size_t count, bool ended)
{
    if (count < 2)
        return {ended ? 1u : 0u, false, 0};
    if (at[1] == '\\')
        return {2, true, '\\'};
    if (at[1] == '\'') {
        if (count < 4)
            return {ended ? 1u : 0u, false, 0};
        const int high = hexValue(at[2]), low = hexValue(at[3]);
        if (high < 0 || low < 0)
            return {1, false, 0};
        return {4, true, char32_t(high * 16 + low)};
    }
    if (at[1] != 'u')
        return {1, false, 0};
    // \uN with N of up to seven digits, maybe negative (RTF's 16-bit form),
    // and the '?' of its fallback.
    std::size_t i = 2;
    const bool negative = i < count && at[i] == '-';
    if (negative)
        ++i;
    const std::size_t digitsStart = i;
    long value = 0;
    while (i < count && isDigit(at[i]) && i - digitsStart < 7)
        value = value * 10 + (at[i++] - '0');
    if (i == count && !ended)
        return {0, false, 0};
    if (i == digitsStart)
        return {1, false, 0};
    if (negative)
        value = 65536 - value;
    if (i < count && at[i] == '?')
        ++i;
    if (value <= 0 || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000))
        return {1, false, 0};
    return {i, true, char32_t(value)};
}

} // namespace

void appendUtf8(char32_t c, std::string &text)
{
    char bytes[longestUtf8Sequence];
    text.append(bytes, encodeUtf8(c, bytes));
}

unsigned char *encodeCharacter(char32_t c, unsigned char *out)
{
    // A control character of the text that is also one of the marks
    // (office_text.h) goes as its escape, which is read back as itself.
    if (c < 0x80 && (c == 0 || c >= firstUnmarkedControl)) {
        if (c == '\\')
            *out++ = '\\';
        *out++ = static_cast<unsigned char>(c);
        return out;
    }
    if (const int byte = windows1252ByteOf(c); byte >= 0) {
        *out++ = '\\';
        *out++ = '\'';
        *out++ = static_cast<unsigned char>(hexDigits[byte >> 4]);
        *out++ = static_cast<unsigned char>(hexDigits[byte & 15]);
        return out;
    }
    *out++ = '\\';
    *out++ = 'u';
    char digits[8];
    std::size_t count = 0;
    for (std::uint32_t value = c; value != 0; value /= 10)
        digits[count++] = static_cast<char>('0' + value % 10);
    while (count > 0)
        *out++ = static_cast<unsigned char>(digits[--count]);
    *out++ = '?';
    return out;
}

void appendTypedText(const unsigned char *bytes, std::size_t size, std::string &text)
{
    for (std::size_t i = 0; i < size;) {
        const unsigned char byte = bytes[i];
        if (byte == '\\') {
            const Construct construct = readConstruct(bytes + i, size - i, true);
            if (construct.ofCharacter && construct.c < 0x100 && bytes[i + 1] == '\'')
                appendWindows1252(static_cast<unsigned char>(construct.c), text);
            else if (construct.ofCharacter)
                appendUtf8(construct.c, text);
            else
                text += '\\';
            i += construct.ofCharacter ? construct.length : 1;
            continue;
        }
        if (byte == elementStandIn || byte == paragraphEndMark)
            text += ' ';
        else if (byte >= firstUnmarkedControl)
            text += static_cast<char>(byte);
        ++i;
    }
}

namespace {

// Reads what it can of `at`; returns the bytes taken. Unless `ended`, a
// construct cut by the end of the bytes is left for more to come.
std::size_t readBytes(ConvertedTextReader &reader, const unsigned char *at, std::size_t count, bool ended,
                      std::string &text)
{
    std::size_t i = 0;
    while (i < count) {
        // Plain ASCII, most of any text, copied a run at a time.
        std::size_t run = i;
        while (run < count && plainBytes[at[run]])
            ++run;
        if (run > i) {
            text.append(reinterpret_cast<const char *>(at + i), run - i);
            i = run;
            continue;
        }
        const unsigned char byte = at[i];
        if (byte == '\\') {
            const Construct construct = readConstruct(at + i, count - i, ended);
            if (construct.length == 0)
                break;
            if (construct.ofCharacter) {
                if (construct.c < 0x100 && at[i + 1] == '\'')
                    appendWindows1252(static_cast<unsigned char>(construct.c), text);
                else
                    appendXmlEscaped(construct.c, XmlPlace::text, text);
            } else {
                text += '\\';
            }
            i += construct.ofCharacter ? construct.length : 1;
        } else if (byte == pieceFiller || byte == elementStandIn) {
            ++i;
        } else if (byte == paragraphEndMark) {
            if (i + 1 == count && !ended)
                break;
            i += i + 1 < count && at[i + 1] == '\n' ? 2 : 1;
        } else if (byte == rawReturn) {
            if (i + 1 == count && !ended)
                break;
            if (i + 1 < count && at[i + 1] == '\r') {
                text += '\r';
                ++i;
            }
            ++i;
        } else if (byte >= 0x80 && reader.bytes == ConvertedBytes::windows1252) {
            appendWindows1252(byte, text);
            ++i;
        } else if (byte >= 0x80) {
            text += static_cast<char>(byte);
            ++i;
        } else {
            appendXmlEscaped(byte, XmlPlace::text, text);
            ++i;
        }
    }
    return i;
}

} // namespace

void readConvertedText(ConvertedTextReader &reader, const unsigned char *bytes, std::size_t size, std::string &text)
{
    // What was held comes first: complete it from the new bytes, a byte at a
    // time, until it reads.
    while (reader.heldCount > 0 && size > 0) {
        reader.held[reader.heldCount++] = *bytes++;
        --size;
        const std::size_t taken = readBytes(reader, reader.held, reader.heldCount, false, text);
        std::size_t left = reader.heldCount - taken;
        for (std::size_t i = 0; i < left; ++i)
            reader.held[i] = reader.held[taken + i];
        reader.heldCount = left;
        if (reader.heldCount == sizeof reader.held) // never reached: no construct is that long
            reader.heldCount = 0;
    }
    const std::size_t taken = readBytes(reader, bytes, size, false, text);
    for (std::size_t i = taken; i < size; ++i)
        reader.held[reader.heldCount++] = bytes[i];
}

void endConvertedText(ConvertedTextReader &reader, std::string &text)
{
    readBytes(reader, reader.held, reader.heldCount, true, text);
    reader.heldCount = 0;
}

// The scan loop and RTF backslash handling.
#include "char_io.h"
#include "converter.h"
#include "escape_tables.h"
#include "state.h"

void Converter::run()
{
    scanStart = clockMs();
    current = readChar();
    while (current != endOfInput) {
        // The backslash comes first, so it is handled alike inside and
        // outside coded regions and never reaches convertChar from here.
        if (current == '\\')
            handleBackslash();
        else if (codedRegion)
            convertChar();
        else if (current == '|')
            codedRegion = true;
        else
            copyPlainText(current);
        current = readChar();
    }
    scanEnd = clockMs();
}

// The character after a backslash is never interpreted: a control symbol, or
// the first letter of a control word, passes through, and a '|' there neither
// opens nor closes a region. Only an apostrophe starts something: a hex escape.
void handleBackslash()
{
    lookahead = readChar();
    if (lookahead == '\'') {
        if (codedRegion)
            translateEscapeCoded();
        else
            translateEscapeOutside();
        return;
    }
    writeByte('\\');
    if (lookahead != endOfInput)
        writeByte(lookahead);
}

namespace {

// Every escape written starts as it was read: backslash, apostrophe.
void writeEscapeStart()
{
    writeByte('\\');
    writeByte('\'');
}

// One hex escape, its backslash and apostrophe read and not yet written.
// `digits` looks the pair up in the table of the region the escape stands
// in; `first` and `second` keep the two characters read. What is not
// recognised passes through exactly as read, and nothing is read ahead.
template <EscapeLookup digits>
void translateEscape(unsigned char &first, unsigned char &second)
{
    const CharValue firstRead = readChar();
    if (firstRead == endOfInput) {
        writeEscapeStart();
        return;
    }
    first = static_cast<unsigned char>(firstRead);
    // Only a lower-case a-f can begin a pair of the tables; anything else is
    // consumed alone, and what follows it is ordinary input again.
    if (first < 'a' || first > 'f') {
        writeEscapeStart();
        writeByte(first);
        return;
    }
    const CharValue secondRead = readChar();
    writeEscapeStart();
    if (secondRead == endOfInput) {
        writeByte(first);
        return;
    }
    second = static_cast<unsigned char>(secondRead);
    if (const char *replacement = digits(first, second)) {
        writeByte(replacement[0]);
        writeByte(replacement[1]);
    } else {
        writeByte(first);
        writeByte(second);
    }
}

} // namespace

void translateEscapeCoded()
{
    translateEscape<insideEscapeDigits>(codedDigit1, codedDigit2);
}

void translateEscapeOutside()
{
    translateEscape<outsideEscapeDigits>(outsideDigit1, outsideDigit2);
}

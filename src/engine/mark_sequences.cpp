// The six mark operations and their sequence tables.
//
// Each operation is entered with its mark in current, reads the one
// character after it into lookahead and looks it up in its table. Letters
// match in the case the table shows only. A character with no row is not
// converted at all: it is written as a plain byte behind the mark, or alone
// where the mark is one of those dropped when no sequence follows.
#include <cstddef>

#include "char_io.h"
#include "converter.h"
#include "state.h"

namespace {

// A row that writes its code itself.
struct CodeRow {
    int character;
    int code;
};

template <std::size_t N>
int codeFor(const CodeRow (&rows)[N], CharValue character)
{
    for (const CodeRow &row : rows)
        if (row.character == character)
            return row.code;
    return -1;
}

// What the marks do with a character that begins no sequence.
enum class MarkInFallback { written, dropped };
enum class BarAfterMark { endsRegion, isPlain };

// lookahead has no row in the mark's table. The end of the input adds
// nothing. A '|' may end the region, in which case the mark is written alone.
void noSequence(MarkInFallback mark, BarAfterMark bar)
{
    if (lookahead == '|' && bar == BarAfterMark::endsRegion) {
        writeByte(current);
        codedRegion = false;
        return;
    }
    if (mark == MarkInFallback::written)
        writeByte(current);
    if (lookahead != endOfInput)
        writeByte(lookahead);
}

// '.' followed by a letter, the capital and the small one on each line:
constexpr CodeRow dotSequences[] = {
    {'D', 244}, {'d', 243},
    {'G', 217}, {'g', 205},
    {'H', 255}, {'h', 254},
    {'K', 200}, {'k', 204},
    {'L', 236}, {'l', 235},
    {'M', 253}, {'m', 252},
    {'N', 246}, {'n', 245},
    {'R', 232}, {'r', 231},
    {'S', 250}, {'s', 249},
    {'T', 242}, {'t', 241},
};

// '..' followed by:
constexpr CodeRow twoDotSequences[] = {
    {'L', 238},
    {'R', 234},
    {'l', 237},
    {'r', 233},
};

// '_' followed by:
constexpr CodeRow underscoreSequences[] = {
    {'l', 215},
    {'n', 173},
    {'r', 159},
};

// Two dots and a character that is not one of the second level: both dots
// are written, and the character is treated as a single dot's fallback
// treats it, so nothing the user typed is lost and a '|' still ends the
// region.
void noTwoDotSequence()
{
    writeByte('.');
    writeByte('.');
    if (lookahead == '|')
        codedRegion = false;
    else if (lookahead != endOfInput)
        writeByte(lookahead);
}


// The table that ';' and '"' share. Its rows call the converter's own
// operations, through the interface. False when lookahead has no row.
bool accentedSequence(Converter &converter)
{
    switch (lookahead) {
    case 'N': converter.accentedNUpper(); return true; // 165
    case 'S': converter.accentedSUpper(); return true; // 248
    case 'n': converter.accentedNLower(); return true; // 164
    case 's': converter.accentedSLower(); return true; // 247
    default: return false;
    }
}

} // namespace

void DiacriticConverter::afterDot()
{
    lookahead = readChar();
    if (lookahead == '.') {
        lookahead = readChar();
        if (const int code = codeFor(twoDotSequences, lookahead); code >= 0)
            writeByte(code);
        else
            noTwoDotSequence();
        return;
    }
    if (const int code = codeFor(dotSequences, lookahead); code >= 0)
        writeByte(code);
    else
        noSequence(MarkInFallback::written, BarAfterMark::endsRegion);
}

void DiacriticConverter::afterUnderscore()
{
    lookahead = readChar();
    if (const int code = codeFor(underscoreSequences, lookahead); code >= 0)
        writeByte(code);
    else
        noSequence(MarkInFallback::dropped, BarAfterMark::endsRegion);
}

void DiacriticConverter::afterSemicolon()
{
    lookahead = readChar();
    if (!accentedSequence(*this))
        noSequence(MarkInFallback::written, BarAfterMark::isPlain);
}

void DiacriticConverter::afterQuote()
{
    lookahead = readChar();
    if (!accentedSequence(*this))
        noSequence(MarkInFallback::dropped, BarAfterMark::endsRegion);
}

// M, s and S form no sequence after ':'.
void DiacriticConverter::afterColon()
{
    lookahead = readChar();
    switch (lookahead) {
    case 'N': writeMarkedNUpper(); return; // 240
    case 'm': writeMarkedMLower(); return; // 167
    case 'n': writeMarkedNLower(); return; // 239
    default: noSequence(MarkInFallback::written, BarAfterMark::isPlain); return;
    }
}

void DiacriticConverter::afterAsterisk()
{
    lookahead = readChar();
    switch (lookahead) {
    case 'N': writeMarkedNUpper(); return; // 240
    case 'S': accentedSUpper(); return;    // 248
    case 'm': writeMarkedMLower(); return; // 167
    case 'n': writeMarkedNLower(); return; // 239
    case 's': accentedSLower(); return;    // 247
    default: noSequence(MarkInFallback::dropped, BarAfterMark::endsRegion); return;
    }
}

void writeMarkedNLower() { writeByte(239); }
void writeMarkedNUpper() { writeByte(240); }
void writeMarkedMLower() { writeByte(167); }

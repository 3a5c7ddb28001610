// The engine's only way to the files: readChar for input (with a bounded
// look at the bytes ahead of it, for the backslash handling), the writers
// for output. Everything here is inline: it is the hot path of the program.
#pragma once

#include <cstdint>
#include <cstring>

#include "converter.h"
#include "copy_stops.h"
#include "escape_tables.h"
#include "rtf_pieces.h"
#include "output/target_output.h"
#include "state.h"

// The next byte of the input (0..255), counted, or endOfInput at its end.
// Once it has returned endOfInput it keeps returning it.
inline CharValue readChar()
{
    if (inputStream.next != inputStream.end)
        return *inputStream.next++;
    return refillAndRead();
}

// readChar for a handler that writes the byte it reads as it is, in the
// scan loop of a text read as UTF-8 with the shortcuts: outside coded
// regions, where the bytes are the text's own, a byte above 0x7F comes
// with the rest of its character, as the engine's byte, so that the writer
// writes that character.
inline CharValue readCharacter()
{
    const CharValue byte = readChar();
    if (byte >= 0x80 && !codedRegion)
        return takeUtf8Character();
    return byte;
}

// The unread bytes in the input buffer, without reading them, for the few
// constructs that must be seen whole before they are decided: at least
// `wanted` of them (wanted <= maxLookahead) where the input has that many.
// What is then taken is consumed with skipChars; what is not stays for
// readChar.
struct UnreadBytes {
    const unsigned char *bytes;
    std::size_t count;
};

inline UnreadBytes lookAhead(std::size_t wanted)
{
    std::size_t count = std::size_t(inputStream.end - inputStream.next);
    if (count < wanted)
        count = fillAhead(wanted);
    return {inputStream.next, count};
}

// The byte `offset` places after the next one readChar would hand out
// (offset < maxLookahead), or endOfInput where the input ends before it.
inline CharValue peekChar(std::size_t offset)
{
    const UnreadBytes ahead = lookAhead(offset + 1);
    return offset < ahead.count ? ahead.bytes[offset] : endOfInput;
}

// Consume `count` bytes that lookAhead or peekChar has shown. They were
// counted when they were read into the buffer.
inline void skipChars(std::size_t count)
{
    inputStream.next += count;
}

// A cursor (rtf_pieces.h) over the input as the handlers read it: each
// byte taken is consumed, then handed to `taken`, which writes or keeps it.
template <typename Taken>
struct InputCursor {
    Taken taken;

    CharValue peek(std::size_t offset) const { return peekChar(offset); }
    void take(CharValue c)
    {
        skipChars(1);
        taken(c);
    }
};
template <typename Taken>
InputCursor(Taken) -> InputCursor<Taken>;

// The room the output keeps for the rest of the input buffer, one byte per
// unread byte and what a chunk stores past its bytes: what a write that
// makes more bytes than it read must leave when it makes room
// (output/output_stream.h).
inline std::size_t roomForTheRest()
{
    return std::size_t(inputStream.end - inputStream.next) + outputOverStore;
}

// Write one byte (0..255) to the output, a byte of the input that is not
// converted: as read, or decoded where the output is UTF-8 text.
inline void writeByte(CharValue byte)
{
    writeCopiedByte(outputStream, outputForm, static_cast<unsigned char>(byte), roomForTheRest());
}

// Write one target code (0..255), the code of a letter the converter has
// decided on. Every such code goes out through here, to the output's form
// (src/output/target_output.h).
inline void writeCode(CharValue code)
{
    writeTargetCode(outputStream, outputForm, static_cast<unsigned char>(code), roomForTheRest());
}

// writeByte and writeCode for a loop built once for each output form: the
// same doors, the form's test decided when compiling.
template <OutputForm form>
inline void writeByteIn(CharValue byte)
{
    writeCopiedByte(outputStream, form, static_cast<unsigned char>(byte), roomForTheRest());
}

template <OutputForm form>
inline void writeCodeIn(CharValue code)
{
    writeTargetCode(outputStream, form, static_cast<unsigned char>(code), roomForTheRest());
}

// Room for a run written at a held position in `form`: what the rest of
// the input buffer, and the `held` bytes read before it that the run
// writes too, can become. Made once, before the run takes the position.
// Where the form makes no more bytes than it reads (font codes, copied
// RTF), the room kept is enough.
template <OutputForm form>
inline void reserveRun(std::size_t held)
{
    if constexpr (runGrowth(form) > 1)
        reserveOutput(outputStream, runRoom(form, std::size_t(inputStream.end - inputStream.next), held));
}

// The bytes the scan loop hands to a handler of their own outside coded
// regions: the backslash (scanBackslash, which takes it inside regions
// too) and the '|' that opens a region. Every other byte there is copied,
// as the output form writes copied bytes (copiedAsRead). The scan loop
// decides by these, and the plain copies stop where they say.
constexpr bool beginsControl(CharValue c)
{
    return c == '\\';
}

constexpr bool opensRegion(CharValue c)
{
    return c == '|';
}

// Where the plain copy of the text outside coded regions stops in `form`:
// at the bytes the scan loop takes, and at the copied bytes the form does
// not write as read, which the copy writes through the form's writer.
template <OutputForm form>
inline constexpr CopyStops plainTextStops = tabulateStops([](CharValue byte) {
    const bool taken =
        beginsControl(byte) || opensRegion(byte) || !copiedAsRead(form, static_cast<unsigned char>(byte));
    return taken ? AtStop::stops : AtStop::copied;
});

// Where the look at a coded region's bytes of a text read as UTF-8 stops:
// at the next '|', which ends what a region's decoding takes at once, and
// at a byte above 0x7F, which must be decoded. A backslash, which the
// copies find with the '|', may stop it too; it looks on after it.
inline constexpr CopyStops regionDecodingStops = tabulateStops([](CharValue byte) {
    if (byte == '|' || byte > 0x7F)
        return AtStop::stops;
    return beginsControl(byte) ? AtStop::either : AtStop::copied;
});

// In a text read as UTF-8 (utf8_input.h), the bytes of a coded region from
// `from` on, after its '|' (or after a '|' a mark took as a plain byte), up
// to the next '|', decoded for the converter: where they are ASCII, as most
// regions are, they are the engine's bytes already. Returns where they
// start. The look at them is the plain copy's, into the output at `out`,
// past what is written, where its chunks land too: it is overwritten.
inline const unsigned char *decodeRegionFrom(const unsigned char *from, OutputByte *out)
{
    const unsigned char *stop = from;
    for (;;) {
        copyToStop<regionDecodingStops>(stop, out);
        if (!beginsControl(*stop))
            break;
        ++stop;
        ++out;
    }
    if (*stop == '|') {
        inputStream.decodedEnd = stop;
        return from;
    }
    return decodeRegionWithHighBytes(from, stop);
}

// In a text read as UTF-8, decodeRegionFrom from the next byte readChar
// hands out, for a region just opened or one that goes on past a '|' a
// mark took: out of the handlers' way (scan.cpp).
void decodeRegionOnward();

// In a text read as UTF-8, a region just opened: its bytes decoded where
// the buffer holds them after its bar (`bytesAfterBar`). Where the bar
// ends the buffer, the read that brings them decodes them, as it does for
// any region that goes on, and opening the region in Devanagari may have
// read them already (openDevanagariRegion).
inline void decodeRegionOpened(bool bytesAfterBar)
{
    if (bytesAfterBar)
        decodeRegionOnward();
}

// In a text read as UTF-8, after a mark that took the '|' where the
// decoding of its region ended as a plain byte: the region's bytes after
// it decoded too.
inline void decodeRegionPastBar()
{
    if (codedRegion && inputStream.next > inputStream.decodedEnd)
        decodeRegionOnward();
}

// The region opens at the '|' at `bar` in the input buffer: where it
// opened, for a warning, and in which form it is written, in Devanagari
// where the conversion asks it (openDevanagariRegion, out of the way). The
// scan loop opens its regions so, and the plain copies those they leave to
// it; the others, which they convert in the document's form, they open
// with openRegionInDocumentForm alone.
inline void openRegionAt(const unsigned char *bar)
{
    openRegionInDocumentForm(bar);
    if (devanagariRegions != DevanagariRegions::none) [[unlikely]]
        openDevanagariRegion(bar);
}

// Which regions a plain copy of a text read as UTF-8 opens: each in the
// document's form, or, in a conversion with Devanagari regions, some in
// Devanagari. A copy is built for each, so that a conversion without
// Devanagari asks nothing of it at a region.
enum class Regions : bool { inDocumentForm, someInDevanagari };

// In a conversion with Devanagari regions, whether the plain copy of UTF-8
// text leaves the region that starts at `in`, just after its '|', to the
// scan loop from its start: every region under --devanagari, and under
// --devanagari=marked one marked with '=' or whose first byte lies beyond
// the buffer, which opening it reads on to see. Any other region the copy
// converts as without Devanagari, and opens where it holds more than
// letters: its first byte is in the buffer, and no '='.
inline bool leftToTheScan(const unsigned char *in)
{
    return devanagariRegions == DevanagariRegions::every || in == inputStream.end || *in == '=';
}

// Opens the region that starts at `at.in`, the position a plain-copy loop
// holds, for the scan loop to convert; returns the position to hold after.
// Opening it in Devanagari drops its '=' from the stream's position, and
// reads on to see its first byte where the bar ends the buffer
// (openRegionAt), so the held position is stored first and taken again
// after. Out of the way, and taking the position by value, so that the
// loop keeps its own in registers.
[[gnu::cold, gnu::noinline]] inline RegionPosition openRegionForScan(RegionPosition at)
{
    inputStream.next = at.in;
    outputStream.next = at.out;
    openRegionAt(at.in - 1);
    return {inputStream.next, outputStream.next};
}

// The coded region that starts at `in`, just after the '|' that opens it,
// for a plain-copy loop of an output form that convertLettersTo writes:
// the common region, letters only up to the '|' that closes it, is
// converted in place and that '|' taken too, and the copy goes on after it
// (true). Anything else the region holds is the converter's, from the byte
// the letters stopped at: the region is left open (false).
template <OutputForm form>
inline bool convertRegionOfLetters(const unsigned char *&in, OutputByte *&out)
{
    const unsigned char *const bar = in - 1;
    const RegionPosition stop = convertLettersTo<form>({in, out});
    in = stop.in;
    out = stop.out;
    if (*in == '|' && in != inputStream.end) {
        ++in;
        return true;
    }
    openRegionInDocumentForm(bar);
    return false;
}

// The longest form after the "\u" of a Unicode escape: "-65535 \'e9".
inline constexpr std::size_t longestUnicodeForm = 11;
// The longest Unicode escape that the plain-copy loop replaces, from its
// backslash. Copied as read, it is copied whole at once: from a backslash
// before lastFour that reads into the input padding at most, and writes
// into the output slack a chunk leaves.
inline constexpr std::size_t longestUnicodeEscape = 2 + longestUnicodeForm;
static_assert(longestUnicodeEscape <= inputPadding && longestUnicodeEscape <= plainCopyWidth);

// A Unicode escape with its fallback, just after "\u" at `at`, of which the
// first `available` bytes are input: the control word u's number (one to
// five digits: a sixth makes it none), its delimiting space, then the
// fallback as word processors write it (defaultFallbackLength). The value
// is the number, plus 65536 when it is negative. Gives the length of the
// form after the u, with the value in `code`, where `rows` (the table of
// the escape's place) has a row for the value; 0 where the bytes make no
// such escape; -1 where they end before that is decided. Every row's letter
// lies in 0xAB-0xFC, where Windows-1252 and Unicode agree, so the value is
// the letter's Windows-1252 byte; whether it has a row is asked before the
// fallback is looked at, since most letters of a document have none. The
// backslash handler and the plain-copy loop both decide with it.
//
// Where the bytes hold the longest form, as they almost always do, none of
// its reads can pass their end, and the decision is made without asking.

template <bool mayEnd>
[[gnu::always_inline]] inline int decideUnicodeEscape(const unsigned char *at, std::size_t available,
                                                     const CodeDigits &rows, unsigned &code)
{
    const BufferCursor<mayEnd> bytes{at, available};
    BufferCursor<mayEnd> cursor = bytes;
    const RtfNumber number = takeRtfNumber<6, 255>(cursor);
    // No row has a code above 255, and a sixth digit makes no escape.
    if (number.digits > 5 || number.value > 255)
        return 0;
    if (number.cut)
        return -1; // the number may go on
    const unsigned value = unsigned(number.negative ? 65536 + number.value : number.value);
    if (number.digits == 0 || value > 255 || rows[value][0] == 0)
        return 0;
    takeRtfDelimiter(cursor);
    const std::size_t length = std::size_t(cursor.next - at);
    const int fallback = defaultFallbackLength(bytes, length);
    if (fallback <= 0)
        return fallback;
    code = value;
    return int(length) + fallback;
}

[[gnu::always_inline]] inline int unicodeEscapeLength(const unsigned char *at, std::size_t available,
                                                     const CodeDigits &rows, unsigned &code)
{
    return available >= longestUnicodeForm ? decideUnicodeEscape<false>(at, available, rows, code)
                                           : decideUnicodeEscape<true>(at, available, rows, code);
}

// Outside a coded region every byte but '|' and the backslash is copied
// unchanged. This writes `first`, the byte just read, and then copies the
// input after it up to the next '|', which it takes and opens the region
// with, or to the end of the buffer: exactly what the scan loop would do
// byte by byte, only faster. For font output a region that holds letters
// only is converted here as well (convertLettersTo), and the copy
// goes on after its closing '|'. The common backslashes are dealt with here too,
// just as handleBackslash would: a control symbol or the first letter of a
// control word is copied with its backslash (the rest of a control word is
// plain text anyway), a hex escape is translated, and so are the usual forms
// of a Unicode escape (unicodeEscapeLength). A backslash is left to the scan
// loop when its `u` begins an unusual Unicode escape or one the buffer's end
// cuts, and in the last three bytes of the buffer: the bytes it takes must
// be input, never the sentinel. `outsidePairs` gives what an escape becomes:
// the font's codes, or, for Unicode output, the escape as read.
template <const EscapePairs &outsidePairs>
inline void copyPlainTextWith(CharValue first)
{
    constexpr OutputForm copyForm =
        &outsidePairs == &outsideEscapePairs ? OutputForm::fontCodes : OutputForm::rtfGroups;
    // So the copy stops only where the scan loop takes a byte, and a stop
    // that opens no region is a backslash.
    static_assert([] {
        for (CharValue byte = 0; byte < 256; ++byte)
            if (!copiedAsRead(copyForm, static_cast<unsigned char>(byte)))
                return false;
        return true;
    }());
    reserveRun<copyForm>(1);
    const unsigned char *in = inputStream.next;
    const unsigned char *const lastFour = inputStream.lastFour;
    OutputByte *out = outputStream.next;
    *out++ = static_cast<OutputByte>(first);
    for (;;) {
        copyToStop<plainTextStops<copyForm>>(in, out);
        if (opensRegion(*in)) {
            // A '|' of the input opens a coded region; the sentinel is left
            // for readChar, which refills.
            if (in == inputStream.end)
                break;
            ++in;
            if constexpr (&outsidePairs == &outsideEscapePairs) {
                if (convertRegionOfLetters<OutputForm::fontCodes>(in, out))
                    continue;
                break;
            }
            openRegionInDocumentForm(in - 1);
            break;
        }
        // A backslash before lastFour has four bytes of input from it on,
        // the most one takes here (a hex escape).
        if (in >= lastFour)
            break;
        const unsigned char after = in[1];
        // Laid out apart from the control words and symbols, far commoner:
        // where their tails were merged with this one's, each paid a jump.
        if (after == 'u') [[unlikely]] {
            // A Unicode escape, decided by the same unicodeEscapeLength as
            // the handler's: its form replaced by the row's escape, or
            // copied as read for an output that moves no escape; with no
            // row the "\u" is copied as a control word's start, and the
            // number after it is plain. Where the buffer ends before the
            // form is decided, the handler looks further.
            unsigned code;
            const int form =
                unicodeEscapeLength(in + 2, std::size_t(inputStream.end - (in + 2)), outsideCodeDigits, code);
            if (form < 0)
                break;
            if (form > 0) {
                if constexpr (&outsidePairs == &escapePairsAsRead) {
                    std::memcpy(out, in, longestUnicodeEscape);
                    in += 2 + form;
                    out += 2 + form;
                } else {
                    const auto &written = outsideCodeDigits[code];
                    out[0] = static_cast<OutputByte>('\\');
                    out[1] = static_cast<OutputByte>('\'');
                    out[2] = static_cast<OutputByte>(written[0]);
                    out[3] = static_cast<OutputByte>(written[1]);
                    in += 2 + form;
                    out += 4;
                }
                continue;
            }
        }
        out[0] = static_cast<OutputByte>('\\');
        out[1] = static_cast<OutputByte>(after);
        if (after != '\'') {
            in += 2;
            out += 2;
            continue;
        }
        // A hex escape: as translateEscapeOutside.
        const unsigned char digit1 = in[2];
        if (!beginsEscapePair(digit1)) {
            out[2] = static_cast<OutputByte>(digit1);
            in += 3;
            out += 3;
            continue;
        }
        const unsigned char digit2 = in[3];
        const auto &written = outsidePairs[escapePairAt(digit1, digit2)];
        out[2] = static_cast<OutputByte>(written[0]);
        out[3] = static_cast<OutputByte>(written[1]);
        in += 4;
        out += 4;
    }
    inputStream.next = in;
    outputStream.next = out;
}

// The plain copy of the font-code output, which moves the escapes outside
// regions to the font's codes.
inline void copyPlainText(CharValue first)
{
    copyPlainTextWith<outsideEscapePairs>(first);
}

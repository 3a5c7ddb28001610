// How target codes and copied bytes reach the output: the one door through
// which every byte the engine writes goes (the engine's plain-copy loops
// store the bytes they copy as read through a position of their own, and
// write everything else with the writers here), and the only place that
// looks at the output form (output_form.h) once the form is chosen. The
// engine decides which code or which byte to write; this decides what it
// looks like.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "devanagari.h"
#include "opaque_characters.h"
#include "output_form.h"
#include "output_stream.h"
#include "utf8.h"

// The output bytes of a letter or a decoded byte: the first `length` of
// `bytes`. Each entry is written whole, its length byte too, in one store,
// and the pointer moved by `length`, so the writers need no loop; what lies
// past `length` lands in the output slack and is overwritten.
struct Utf8Bytes {
    std::uint8_t bytes[3];
    std::uint8_t length;
};

// The UTF-8 form of a code point below U+10000, the only ones written.
constexpr Utf8Bytes utf8Of(char32_t c)
{
    std::uint8_t bytes[longestUtf8Sequence]{};
    const auto length = static_cast<std::uint8_t>(encodeUtf8(c, bytes) - bytes);
    return {{bytes[0], bytes[1], bytes[2]}, length};
}

// Windows-1252 decoded to UTF-8, one entry per byte (windows_1252.cpp).
extern const std::array<Utf8Bytes, 256> windows1252Utf8;
// The letter of each target code in UTF-8 (unicode_letters.cpp).
extern const std::array<Utf8Bytes, 256> utf8Letters;

// Writes an entry at `out`; returns the position after it.
inline OutputByte *putEntry(OutputByte *out, const Utf8Bytes &entry)
{
    static_assert(sizeof entry == 4);
    std::memcpy(out, &entry, sizeof entry);
    return out + entry.length;
}

// Whether a copied byte (one of the input that is not converted) is
// written as it was read in `form`: every byte, but in UTF-8 text those
// above 0x7F, which are decoded. The writers below decide by this, and the
// engine's plain copies stop at the bytes it does not copy as read.
constexpr bool copiedAsRead(OutputForm form, unsigned char byte)
{
    return byte < 0x80 || form != OutputForm::utf8Text;
}

// An opaqueByte: the next queued character. The queue is empty only if
// the byte reached the engine without passing the input side of a UTF-8
// text: written as decoded. Out of line and cold, as text holds the byte
// hardly ever: the loops that copy bytes then test the byte alone, and
// hold nothing of the queue in their registers across a coded region.
[[gnu::cold, gnu::noinline]] inline OutputByte *putOpaqueByte(OutputByte *out)
{
    if (opaqueCharacters.next != opaqueCharacters.end)
        return putOpaqueCharacter(out);
    return putEntry(out, windows1252Utf8[opaqueByte]);
}

// The writers of a copied byte and of a target code at a position the
// caller holds, for the loops that keep theirs in a register: the bytes
// writeCopiedByte and writeTargetCode below write in the same form. Only
// for the forms whose output per input byte is bounded (runGrowth,
// output_form.h), for a run that has made room for all of it first; an RTF
// group goes through writeTargetCode, which makes room for each.
template <OutputForm form>
inline OutputByte *putCopiedByte(OutputByte *out, unsigned char byte)
{
    static_assert(form != OutputForm::rtfGroups);
    if (!copiedAsRead(form, byte)) {
        if (byte == opaqueByte) [[unlikely]]
            return putOpaqueByte(out);
        return putEntry(out, windows1252Utf8[byte]);
    }
    *out = static_cast<OutputByte>(byte);
    return out + 1;
}

template <OutputForm form>
inline OutputByte *putTargetCode(OutputByte *out, unsigned char code)
{
    static_assert(form != OutputForm::rtfGroups);
    if (form == OutputForm::utf8Text)
        return putEntry(out, utf8Letters[code]);
    *out = static_cast<OutputByte>(code);
    return out + 1;
}

// A copied byte of a Devanagari region: the character it was read as (a
// Windows-1252 byte, or a queued character without one) handed to the
// Devanagari writer (unicode_letters.cpp, beside the letters' writer).
void writeDevanagariByte(OutputStream &stream, unsigned char byte, std::size_t rest);

// A byte of the input that is written as it is: in UTF-8 text output
// decoded from Windows-1252 (a character without a Windows-1252 byte as it
// was read), otherwise as read. ASCII is the same in every
// form, so the form is only asked for the bytes above it.
//
// A write that makes no more bytes than it has read needs no room of its
// own: the room for a byte per unread byte is kept (output_stream.h). One
// that makes more (a decoded byte, a Unicode letter) makes room for its
// bytes and for that, `rest`, first.
inline void writeCopiedByte(OutputStream &stream, OutputForm form, unsigned char byte, std::size_t rest)
{
    static_assert(OutputForm::devanagariRtf > OutputForm::devanagariText, "the Devanagari forms come last");
    if (form >= OutputForm::devanagariText) [[unlikely]] {
        if (form == OutputForm::devanagariRtf)
            readDevanagariRtf(stream, byte, rest);
        else
            writeDevanagariByte(stream, byte, rest);
        return;
    }
    if (!copiedAsRead(form, byte)) {
        reserveOutput(stream, sizeof(Utf8Bytes) + rest);
        stream.next = putCopiedByte<OutputForm::utf8Text>(stream.next, byte);
        return;
    }
    *stream.next++ = static_cast<OutputByte>(byte);
}

// The letter of a target code in a Unicode form: UTF-8, an RTF group, or
// in a Devanagari region the letter handed to its writer (in RTF through
// its reader)
// (unicode_letters.cpp, beside the table of letters).
void writeUnicodeLetter(OutputStream &stream, OutputForm form, unsigned char code, std::size_t rest);

// The door for target codes: a code (0..255) the converter has decided on,
// as the font's byte, or as the Unicode letter it stands for.
inline void writeTargetCode(OutputStream &stream, OutputForm form, unsigned char code, std::size_t rest)
{
    if (form == OutputForm::fontCodes) {
        *stream.next++ = static_cast<OutputByte>(code);
        return;
    }
    writeUnicodeLetter(stream, form, code, rest);
}

// Whether the output keeps the font's positions: only then are the RTF
// escapes of accented letters moved to the font's codes. A Unicode font
// keeps é where Windows-1252 does.
constexpr bool keepsFontPositions(OutputForm form)
{
    return form == OutputForm::fontCodes;
}

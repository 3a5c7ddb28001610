// Characters that take part in no rule: in a UTF-8 text, each character
// that Windows-1252 lacks (ṛ typed directly, →, Greek, an emoji). The
// engine's decoding of such a text (engine/utf8_input.h) gives the
// converter one byte for each it reads, opaqueByte, which no table of the engine holds, so that it ends a waiting
// vowel or mark as any byte without a sequence does and is never a
// partner; it queues the character's own bytes here, in the order read, and
// the UTF-8 writer takes them back for each opaqueByte it writes. Every
// opaqueByte that reaches the engine comes with its entry, a Windows-1252
// 0x81 of the input too (as U+0081, as that byte decodes), so that the two
// never mix. Each entry is one UTF-8 character, its length told by its
// first byte.
#pragma once

#include <cstddef>
#include <cstring>

#include "output_stream.h"
#include "utf8.h"

// One of the five bytes Windows-1252 leaves unassigned: it is no letter,
// vowel or mark, and text holds it hardly ever.
inline constexpr unsigned char opaqueByte = 0x81;

// The queue, in storage its filler owns: the entry the writer takes next,
// and the end of the entries. Empty (both the same) at the start of every
// conversion; the filler leaves four bytes of room after the last entry
// for the writer's store. Part of the conversion state, which defines and
// empties it with the rest (engine/state.h): declared here, where the
// writer below the engine can see it.
struct OpaqueCharacters {
    const unsigned char *next;
    unsigned char *end;
};
extern OpaqueCharacters opaqueCharacters;

// The next queued character, taken off the queue: its bytes and how many.
struct QueuedCharacter {
    const unsigned char *bytes;
    std::size_t length;
};

inline QueuedCharacter takeOpaqueCharacter()
{
    const QueuedCharacter taken{opaqueCharacters.next, utf8Leads[*opaqueCharacters.next].length};
    opaqueCharacters.next += taken.length;
    return taken;
}

// Writes the next queued character at `out`, in one four-byte store whose
// bytes past the character land in the output slack; returns the position
// after it.
inline OutputByte *putOpaqueCharacter(OutputByte *out)
{
    const QueuedCharacter taken = takeOpaqueCharacter();
    std::memcpy(out, taken.bytes, 4);
    return out + taken.length;
}

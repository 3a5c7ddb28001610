#include "utf8_input.h"

#include <cstdlib>
#include <cstring>

#include "output/opaque_characters.h"
#include "output/windows_1252.h"
#include "state.h"
#include "stream.h"

namespace {

// Adds the character `bytes` (one to four bytes of UTF-8) to the queue: from
// the start of the storage where the queue is empty, otherwise after the
// last entry, the entries written dropped where the storage is full.
void queueOpaqueCharacter(const unsigned char *bytes, std::size_t length)
{
    OpaqueCharacters &queue = opaqueCharacters;
    unsigned char *const limit = opaqueStorage + sizeof opaqueStorage - 4;
    if (queue.next == queue.end) {
        queue = {opaqueStorage, opaqueStorage};
    } else if (queue.end + length > limit) {
        const std::size_t kept = std::size_t(queue.end - queue.next);
        std::memmove(opaqueStorage, queue.next, kept);
        queue = {opaqueStorage, opaqueStorage + kept};
        if (queue.end + length > limit)
            std::abort(); // more held back than the engine ever holds
    }
    std::memcpy(queue.end, bytes, length);
    queue.end += length;
}

} // namespace

unsigned char engineByteOf(const unsigned char *at, std::size_t length)
{
    static constexpr unsigned char opaqueAsDecoded[] = {0xC2, opaqueByte};
    static_assert(decodeWindows1252(opaqueByte) == opaqueByte);
    int byte = at[0];
    if (length > 1)
        byte = windows1252ByteOf(utf8CodePoint(at, length));
    if (byte == opaqueByte) {
        queueOpaqueCharacter(opaqueAsDecoded, sizeof opaqueAsDecoded);
        return opaqueByte;
    }
    if (byte < 0) {
        queueOpaqueCharacter(at, length);
        return opaqueByte;
    }
    return static_cast<unsigned char>(byte);
}

unsigned char *decodeUtf8Before(unsigned char *from, unsigned char *to)
{
    const unsigned char *in = from;
    while (in != to && *in <= 0x7F)
        ++in;
    if (in == to)
        return from; // ASCII only: the bytes are the engine's already
    unsigned char *out = from + (in - from);
    while (in != to) {
        if (*in <= 0x7F) {
            *out++ = *in++;
            continue;
        }
        const std::size_t length = utf8CharacterLength(in, std::size_t(to - in));
        *out++ = engineByteOf(in, length);
        in += length;
    }
    if (out == to)
        return from; // every character one byte, as in a Windows-1252 text: nothing moves
    const std::size_t decoded = std::size_t(out - from);
    unsigned char *const start = to - decoded;
    std::memmove(start, from, decoded);
    std::memset(from, ' ', std::size_t(start - from));
    return start;
}

#include "utf8_input.h"

#include <cstdlib>
#include <cstring>

#include "output/opaque_characters.h"
#include "output/windows_1252.h"
#include "stream.h"

namespace {

constexpr bool isContinuation(unsigned char byte)
{
    return byte >= 0x80 && byte <= 0xBF;
}

char32_t codePointOf(const unsigned char *at, std::size_t length)
{
    char32_t c = at[0] & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i)
        c = c << 6 | (at[i] & 0x3F);
    return c;
}

// The queue's storage. Each byte of a buffer is at most one entry of at
// most four bytes; the few entries the engine holds back when it reads
// ahead (a look-ahead kept, a byte read and not yet written) need the
// rest. Four bytes after the last for the writer's store.
constexpr std::size_t heldBack = 2 * maxLookahead + 8;
unsigned char opaqueStorage[4 * (filledBufferSize + heldBack) + 4];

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

std::size_t utf8CharacterLength(const unsigned char *at, std::size_t available)
{
    const Utf8Lead lead = utf8Leads[at[0]];
    if (lead.length == 0 || available < lead.length || at[1] < lead.secondFirst || at[1] > lead.secondLast)
        return 1;
    for (std::size_t i = 2; i < lead.length; ++i)
        if (!isContinuation(at[i]))
            return 1;
    return lead.length;
}

std::size_t cutSequenceLength(const unsigned char *bytes, std::size_t count)
{
    for (std::size_t cut = 1; cut <= longestCutSequence && cut <= count; ++cut) {
        const unsigned char *const at = bytes + count - cut;
        const Utf8Lead lead = utf8Leads[*at];
        if (lead.length != 0) {
            if (cut >= lead.length || (cut >= 2 && (at[1] < lead.secondFirst || at[1] > lead.secondLast)))
                return 0;
            for (std::size_t i = 2; i < cut; ++i)
                if (!isContinuation(at[i]))
                    return 0;
            return cut;
        }
        if (!isContinuation(*at))
            return 0;
    }
    return 0;
}

unsigned char engineByteOf(const unsigned char *at, std::size_t length)
{
    static constexpr unsigned char opaqueAsDecoded[] = {0xC2, opaqueByte};
    static_assert(decodeWindows1252(opaqueByte) == opaqueByte);
    int byte = at[0];
    if (length > 1)
        byte = windows1252ByteOf(codePointOf(at, length));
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
    const std::size_t decoded = std::size_t(out - from);
    unsigned char *const start = to - decoded;
    std::memmove(start, from, decoded);
    std::memset(from, ' ', std::size_t(start - from));
    return start;
}

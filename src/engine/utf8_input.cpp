#include "utf8_input.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>
#include <cstring>

#include "output/opaque_characters.h"
#include "output/windows_1252.h"
#include "stream.h"

namespace {

// The characters of 0x80-0x9F, the only bytes where Windows-1252 is not
// Latin-1, with their bytes, in the order of the characters: from the code
// page's own table, so that a character is looked up by halving.
struct UpperControl {
    char32_t character;
    unsigned char byte;
};

constexpr std::array<UpperControl, 32> sortUpperControls()
{
    std::array<UpperControl, 32> controls{};
    for (unsigned byte = 0x80; byte < 0xA0; ++byte)
        controls[byte - 0x80] = {decodeWindows1252(byte), static_cast<unsigned char>(byte)};
    for (std::size_t i = 1; i < controls.size(); ++i)
        for (std::size_t j = i; j > 0 && controls[j].character < controls[j - 1].character; --j)
            std::swap(controls[j], controls[j - 1]);
    return controls;
}

constexpr std::array<UpperControl, 32> upperControlsByCharacter = sortUpperControls();

// The Windows-1252 byte of a character above U+007F, or -1 where the code
// page has none: Latin-1 from U+00A0 on, and the 32 of 0x80-0x9F.
constexpr int windows1252ByteOf(char32_t c)
{
    if (c >= 0xA0 && c <= 0xFF)
        return int(c);
    const auto *const found = std::lower_bound(
        upperControlsByCharacter.begin(), upperControlsByCharacter.end(), c,
        [](const UpperControl &control, char32_t wanted) { return control.character < wanted; });
    return found != upperControlsByCharacter.end() && found->character == c ? int(found->byte) : -1;
}

static_assert(windows1252ByteOf(0x20AC) == 0x80 && windows1252ByteOf(0x0178) == 0x9F &&
              windows1252ByteOf(0x00E9) == 0xE9 && windows1252ByteOf(0x1E5B) == -1 &&
              windows1252ByteOf(0x0080) == -1 && windows1252ByteOf(0x2122) == 0x99);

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

// Windows-1252 decoded to UTF-8, for the bytes that UTF-8 text output copies.
#include <array>
#include <cstddef>
#include <cstdint>

#include "target_output.h"
#include "windows_1252.h"

namespace {

constexpr std::array<Utf8Bytes, 256> decodeAll()
{
    std::array<Utf8Bytes, 256> entries{};
    for (std::size_t byte = 0; byte < 256; ++byte)
        entries[byte] = utf8Of(decodeWindows1252(byte));
    return entries;
}

} // namespace

// Built when compiling, from the table (windows_1252.h).
extern const std::array<Utf8Bytes, 256> windows1252Utf8 = decodeAll();
static_assert(utf8Of(decodeWindows1252(0x80)).length == 3 && utf8Of(decodeWindows1252(0x81)).length == 2);

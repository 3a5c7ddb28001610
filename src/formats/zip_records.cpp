/*
 * Reads and patches the fixed fields of ZIP records in place, little-endian whatever the host. The
 * readers check a record's signature before they fill the caller's structure, and leave it
 * untouched on a mismatch. The patchers check neither signature nor length, so they need a record
 * already recognised. For a rewritten member, the local header, the data descriptor and the
 * central entry must agree: the first defers the checksum and sizes to the second, and the third
 * repeats them.
 */
#include "zip_records.h"

namespace {

// Offsets of the fields patched, within each record.
constexpr std::size_t localFlags = 6, localMethod = 8, localVersion = 4, localCrc = 14;
// The compressed and the full size follow the checksum at 4 and 8 bytes, in local headers too, so
// they have no constants here.
constexpr std::size_t centralVersion = 6, centralFlags = 8, centralMethod = 10, centralCrc = 16, centralOffset = 42;
constexpr std::size_t endDirectorySize = 12;

} // namespace

std::uint16_t read16(const unsigned char *at)
{
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

std::uint32_t read32(const unsigned char *at)
{
    // Widened before shifting: a top byte of 0x80 or more would not fit a signed int after << 24.
    // Bytes 50 4B 03 04 give 0x04034b50.
    return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 | std::uint32_t(at[3]) << 24;
}

void put16(unsigned char *at, std::uint16_t value)
{
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}

void put32(unsigned char *at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

// Reads up to byte 30, so the caller must have that many at hand, even though a mismatch needs
// only four.
bool readLocalHeader(const unsigned char *at, LocalHeader &header)
{
    if (read32(at) != localHeaderSignature)
        return false;
    header = {read16(at + 4), read16(at + 6), read16(at + 8), read32(at + 14), read32(at + 18),
              read32(at + 22), read16(at + 26), read16(at + 28)};
    return true;
}

bool readCentralEntry(const unsigned char *at, CentralEntry &entry)
{
    if (read32(at) != centralEntrySignature)
        return false;
    // The fields reach to byte 46; the name, extra field and comment, whose lengths are read here,
    // come after it.
    entry = {read16(at + 6),  read16(at + 8),  read16(at + 10), read32(at + 16), read32(at + 20), read32(at + 24),
             read16(at + 28), read16(at + 30), read16(at + 32), read16(at + 34), read32(at + 42)};
    return true;
}

bool readDirectoryEnd(const unsigned char *at, DirectoryEnd &end)
{
    if (read32(at) != directoryEndSignature)
        return false;
    end = {read16(at + 4), read16(at + 6), read16(at + 8), read16(at + 10), read32(at + 12), read32(at + 16),
           read16(at + 20)};
    return true;
}

namespace {

unsigned char *bytesOf(std::string &record)
{
    return reinterpret_cast<unsigned char *>(record.data());
}

} // namespace

void patchLocalHeader(std::string &header)
{
    unsigned char *at = bytesOf(header);
    // Raised only, never lowered: a member may already ask for more.
    if (read16(at + localVersion) < versionDeflate)
        put16(at + localVersion, versionDeflate);
    put16(at + localFlags, static_cast<std::uint16_t>(read16(at + localFlags) | flagDescriptor));
    put16(at + localMethod, methodDeflated);
    // Zeroes bytes 14 to 25: the checksum and both sizes.
    for (std::size_t field = 0; field < 3; ++field)
        put32(at + localCrc + 4 * field, 0);
}

std::string dataDescriptor(const RewrittenMember &member)
{
    std::string descriptor(descriptorSize, '\0');
    unsigned char *at = bytesOf(descriptor);
    put32(at, descriptorSignature);
    put32(at + 4, member.crc);
    put32(at + 8, member.compressedSize);
    put32(at + 12, member.size);
    return descriptor;
}

void patchCentralEntry(std::string &entry, const RewrittenMember &member)
{
    unsigned char *at = bytesOf(entry);
    if (read16(at + centralVersion) < versionDeflate)
        put16(at + centralVersion, versionDeflate);
    put16(at + centralFlags, static_cast<std::uint16_t>(read16(at + centralFlags) | flagDescriptor));
    put16(at + centralMethod, methodDeflated);
    put32(at + centralCrc, member.crc);
    put32(at + centralCrc + 4, member.compressedSize);
    put32(at + centralCrc + 8, member.size);
    put32(at + centralOffset, member.localOffset);
}

// For a member whose data stays as it was but whose local header has moved; all else in the entry
// is kept.
void moveCentralEntry(std::string &entry, std::uint32_t localOffset)
{
    put32(bytesOf(entry) + centralOffset, localOffset);
}

// The entry counts are not touched, so the directory must still list as many members as before.
void patchDirectoryEnd(std::string &end, std::uint32_t size, std::uint32_t offset)
{
    put32(bytesOf(end) + endDirectorySize, size);
    put32(bytesOf(end) + endDirectorySize + 4, offset);
}

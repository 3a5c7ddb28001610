// The records of a ZIP archive that an office document is kept in: the
// local header before each member's data, the data descriptor after it, the
// central directory's entries and its end record. Each is read from, or
// patched into, its bytes as they stand in the archive (little-endian,
// fixed offsets), so that a member copied or rewritten keeps every field
// that is not patched exactly as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr std::uint32_t localHeaderSignature = 0x04034b50;
inline constexpr std::uint32_t centralEntrySignature = 0x02014b50;
inline constexpr std::uint32_t directoryEndSignature = 0x06054b50;
inline constexpr std::uint32_t zip64LocatorSignature = 0x07064b50;
inline constexpr std::uint32_t descriptorSignature = 0x08074b50;

inline constexpr std::size_t localHeaderSize = 30;    // before the name and the extra field
inline constexpr std::size_t centralEntrySize = 46;   // before the name, the extra field and the comment
inline constexpr std::size_t directoryEndSize = 22;   // before the archive comment
inline constexpr std::size_t zip64LocatorSize = 20;
inline constexpr std::size_t descriptorSize = 16;     // with its signature; 12 without
inline constexpr std::size_t longestArchiveComment = 0xFFFF;

// General purpose flags.
inline constexpr std::uint16_t flagEncrypted = 1u << 0;
inline constexpr std::uint16_t flagDescriptor = 1u << 3; // sizes and CRC follow the data
inline constexpr std::uint16_t flagStrongEncryption = 1u << 6;

inline constexpr std::uint16_t methodStored = 0;
inline constexpr std::uint16_t methodDeflated = 8;
// The version needed to extract a deflated member.
inline constexpr std::uint16_t versionDeflate = 20;

std::uint16_t read16(const unsigned char *at);
std::uint32_t read32(const unsigned char *at);
void put16(unsigned char *at, std::uint16_t value);
void put32(unsigned char *at, std::uint32_t value);

struct LocalHeader {
    std::uint16_t versionNeeded, flags, method;
    std::uint32_t crc, compressedSize, size;
    std::uint16_t nameLength, extraLength;
};
// False where the bytes hold no local header's signature.
bool readLocalHeader(const unsigned char *at, LocalHeader &header);

struct CentralEntry {
    std::uint16_t versionNeeded, flags, method;
    std::uint32_t crc, compressedSize, size;
    std::uint16_t nameLength, extraLength, commentLength, firstDisk;
    std::uint32_t localOffset;
};
bool readCentralEntry(const unsigned char *at, CentralEntry &entry);

struct DirectoryEnd {
    std::uint16_t disk, directoryDisk, entriesHere, entries;
    std::uint32_t directorySize, directoryOffset;
    std::uint16_t commentLength;
};
bool readDirectoryEnd(const unsigned char *at, DirectoryEnd &end);

// What a rewritten (deflated, converted) member's records say of it.
struct RewrittenMember {
    std::uint32_t crc, compressedSize, size, localOffset;
};
// A local header, name and extra field as they stood, made that of a
// deflated member whose CRC and sizes follow its data.
void patchLocalHeader(std::string &header);
// The descriptor written after such a member's data, with its signature.
std::string dataDescriptor(const RewrittenMember &member);
// A central entry as it stood, made to describe the rewritten member.
void patchCentralEntry(std::string &entry, const RewrittenMember &member);
// A central entry as it stood, its member now at `localOffset`.
void moveCentralEntry(std::string &entry, std::uint32_t localOffset);
// The end record as it stood (its comment too), for a directory of the same
// entries, `size` bytes long at `offset`.
void patchDirectoryEnd(std::string &end, std::uint32_t size, std::uint32_t offset);

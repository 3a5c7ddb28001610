// ZIP archives built member by member, as a writer of them would build
// them: for the office tests and the file faults that need a document.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/codec.h"

// One archive entry, with content given uncompressed; zipOf does the deflating. The constructor's
// defaults let a brace list of name and content alone make a deflated member without a descriptor.
struct Member {
    Member(std::string name_, std::string content_, bool deflated_ = true, bool descriptor_ = false,
           std::string extra_ = {}, std::string comment_ = {})
        : name(std::move(name_)), content(std::move(content_)), deflated(deflated_), descriptor(descriptor_),
          extra(std::move(extra_)), comment(std::move(comment_))
    {
    }
    std::string name;
    std::string content;
    bool deflated;   // or stored
    bool descriptor; // sizes and CRC after the data, as streaming writers do
    std::string extra; // the local header's extra field
    std::string comment; // the directory entry's comment
};

// Shifts and masks put the low byte first whatever the host's byte order, so 0x031E becomes 1E 03.
// Bits above the sixteenth are dropped without notice.
inline void put16(std::string &out, unsigned value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

// Low half first, so 0x04034b50 comes out as 50 4B 03 04.
inline void put32(std::string &out, std::uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

inline std::uint32_t crcOf(const std::string &bytes)
{
    return updateCrc32(0, reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
}

// Runs the codec until it returns any status but more. Only the output window is set anew each
// round; the input position stays in step from one call to the next.
inline std::string deflated(const std::string &content)
{
    Codec *codec = beginDeflate();
    std::string out;
    CodecStep step;
    step.in = reinterpret_cast<const unsigned char *>(content.data());
    step.inLeft = content.size();
    for (CodecStatus status = CodecStatus::more; status == CodecStatus::more;) {
        unsigned char room[4096];
        step.out = room;
        step.outLeft = sizeof room;
        status = deflateStep(codec, step, true);
        // outLeft is the room still unused, so the difference is what this step wrote.
        out.append(reinterpret_cast<char *>(room), sizeof room - step.outLeft);
    }
    endCodec(codec);
    return out;
}

inline std::string zipOf(const std::vector<Member> &members, const std::string &comment = "")
{
    std::string archive, directory;
    for (const Member &member : members) {
        const std::string data = member.deflated ? deflated(member.content) : member.content;
        // ZIP takes the CRC over the uncompressed bytes, so it is the same for stored and deflated
        // members.
        const std::uint32_t crc = crcOf(member.content);
        const unsigned flags = member.descriptor ? 8 : 0;
        // The local header and the directory entry both begin their common part with these bytes.
        // CRC and sizes are kept apart in their own string, because a descriptor member's local
        // header must not carry them.
        std::string fields; // version, flags, method, time, date, CRC, sizes
        put16(fields, 20);
        put16(fields, flags);
        put16(fields, member.deflated ? 8 : 0);
        put16(fields, 0x6000);
        put16(fields, 0x5A21);
        std::string sizes;
        put32(sizes, crc);
        put32(sizes, std::uint32_t(data.size()));
        put32(sizes, std::uint32_t(member.content.size()));
        // Taken before the local header is appended, since the directory entry has to point at
        // that header's first byte.
        const std::size_t offset = archive.size();
        put32(archive, 0x04034b50);
        // Twelve zero bytes hold the place of the CRC and two sizes, four bytes each; the real
        // values then follow the data.
        archive += fields + (member.descriptor ? std::string(12, '\0') : sizes);
        put16(archive, unsigned(member.name.size()));
        put16(archive, unsigned(member.extra.size()));
        archive += member.name + member.extra + data;
        if (member.descriptor) {
            put32(archive, 0x08074b50);
            archive += sizes;
        }
        put32(directory, 0x02014b50);
        put16(directory, 0x031E);
        directory += fields + sizes;
        put16(directory, unsigned(member.name.size()));
        // The extra field goes into the local header only, so its length here is zero.
        put16(directory, 0);
        put16(directory, unsigned(member.comment.size()));
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, std::uint32_t(offset));
        directory += member.name + member.comment;
    }
    // Must be read before the directory is appended, or the end record would point past it.
    const std::size_t directoryAt = archive.size();
    archive += directory;
    put32(archive, 0x06054b50);
    put32(archive, 0);
    // The count has 16 bits: 65536 members would be written as 0.
    put16(archive, unsigned(members.size()));
    put16(archive, unsigned(members.size()));
    put32(archive, std::uint32_t(directory.size()));
    put32(archive, std::uint32_t(directoryAt));
    put16(archive, unsigned(comment.size()));
    return archive + comment;
}

// A Word document that a damage late in it refuses once its first members
// are converted: its last member's CRC wrong in its local header and in the
// directory alike.
inline std::string wordDamagedLate()
{
    const std::string picture(70000, 'p');
    std::string archive = zipOf({{"[Content_Types].xml", "<Types/>"},
                                 {"word/document.xml", "<w:document><w:body><w:t>|aa|</w:t></w:body></w:document>"},
                                 {"word/media/image1.png", picture, false}});
    // The CRC as the four bytes it forms in the archive, low byte first, so that it can be
    // searched for.
    std::string crc, wrong;
    put32(crc, crcOf(picture));
    put32(wrong, crcOf(picture) ^ 1);
    // Changes the local header and the directory entry alike, so the two still agree and only the
    // data contradicts them. The search can resume at the same place because the replacement
    // differs in its first byte.
    for (std::size_t at = archive.find(crc); at != std::string::npos; at = archive.find(crc, at))
        archive.replace(at, 4, wrong);
    return archive;
}
// Names the member that wordDamagedLate damages, so the path must change in both places together.
inline const std::string damagedLateRefusal = "a damaged ZIP archive (word/media/image1.png: its CRC or size does not match)";

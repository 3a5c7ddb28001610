// The deflate codec: what codec.h promises an implementation does, checked
// on the program's own (the page's implementation is held to the same).
#include <gtest/gtest.h>

#include <string>

#include "formats/codec.h"

namespace {

// Deflates `text` handing the codec `piece` bytes of input and of room at a time.
std::string deflatePieces(const std::string &text, std::size_t piece)
{
    Codec *codec = beginDeflate();
    EXPECT_NE(codec, nullptr);
    std::string out;
    std::size_t taken = 0;
    // Anything but more ends the loop, so a failed step leaves it too and is then caught by the
    // check for done.
    CodecStatus status = CodecStatus::more;
    while (status == CodecStatus::more) {
        unsigned char room[64];
        CodecStep step;
        step.in = reinterpret_cast<const unsigned char *>(text.data()) + taken;
        // Once the text is used up this is 0, and the loop goes on calling with no input so that
        // the codec can hand out what it still holds.
        step.inLeft = std::min(piece, text.size() - taken);
        step.out = room;
        step.outLeft = std::min(piece, sizeof room);
        const std::size_t given = step.inLeft;
        // The last argument turns true when this piece reaches the end of the text and stays true
        // on later calls, even if the step takes only part of the piece; for an empty text it is
        // true from the first call.
        status = deflateStep(codec, step, taken + given == text.size());
        taken += given - step.inLeft;
        out.append(reinterpret_cast<char *>(room), std::min(piece, sizeof room) - step.outLeft);
    }
    EXPECT_EQ(status, CodecStatus::done);
    EXPECT_EQ(taken, text.size());
    endCodec(codec);
    return out;
}

struct Inflated {
    CodecStatus status = CodecStatus::more;
    std::string text;
    std::size_t untaken = 0;
};

// Inflates `data` in the same way, but gives up after three calls in a row that neither take nor
// write a byte. Without that limit a cut stream, which keeps answering more, would loop forever.
Inflated inflatePieces(const std::string &data, std::size_t piece)
{
    Codec *codec = beginInflate();
    EXPECT_NE(codec, nullptr);
    Inflated result;
    std::size_t taken = 0;
    for (int idle = 0; result.status == CodecStatus::more && idle < 3;) {
        unsigned char room[64];
        CodecStep step;
        step.in = reinterpret_cast<const unsigned char *>(data.data()) + taken;
        step.inLeft = std::min(piece, data.size() - taken);
        step.out = room;
        step.outLeft = std::min(piece, sizeof room);
        const std::size_t given = step.inLeft;
        result.status = inflateStep(codec, step);
        const std::size_t wrote = std::min(piece, sizeof room) - step.outLeft;
        taken += given - step.inLeft;
        result.text.append(reinterpret_cast<char *>(room), wrote);
        // Progress on either side resets the count, since a step may write held output without
        // taking input, or take input without writing yet.
        idle = (wrote == 0 && given == step.inLeft) ? idle + 1 : 0;
    }
    result.untaken = data.size() - taken;
    endCodec(codec);
    return result;
}

std::string sampleText()
{
    std::string text;
    // The numbers run 0, 919, 838 and so on, repeating after 1000 rows, so the text is varied yet
    // compresses well enough for the size check in the round trip.
    for (int i = 0; i < 2000; ++i)
        text += "|k.r.s.naa| <w:t>" + std::to_string(i * 7919 % 1000) + "</w:t>\n";
    return text;
}

TEST(Codec, RoundTripsInAnyPieces)
{
    const std::string text = sampleText();
    for (std::size_t piece : {1u, 7u, 64u}) {
        const std::string packed = deflatePieces(text, piece);
        EXPECT_LT(packed.size(), text.size() / 4);
        for (std::size_t readPiece : {1u, 13u, 64u}) {
            const Inflated unpacked = inflatePieces(packed, readPiece);
            EXPECT_EQ(unpacked.status, CodecStatus::done) << piece << " " << readPiece;
            EXPECT_EQ(unpacked.text, text);
        }
    }
}

TEST(Codec, EmptyStreamRoundTrips)
{
    const std::string packed = deflatePieces("", 64);
    // Even with no input, deflate writes a final block with its end marker.
    EXPECT_FALSE(packed.empty());
    const Inflated unpacked = inflatePieces(packed, 64);
    EXPECT_EQ(unpacked.status, CodecStatus::done);
    EXPECT_EQ(unpacked.text, "");
}

TEST(Codec, BytesAfterTheStreamAreLeftUntaken)
{
    const std::string packed = deflatePieces("some text", 64) + "PK\3\4 and more";
    const Inflated unpacked = inflatePieces(packed, 64);
    EXPECT_EQ(unpacked.status, CodecStatus::done);
    EXPECT_EQ(unpacked.text, "some text");
    // The four bytes of "PK\3\4" and the nine of " and more".
    EXPECT_EQ(unpacked.untaken, 13u);
}

// The low three bits of 0xff are read first: 1 marks the final block, and 11 in binary gives type
// 3.
TEST(Codec, InvalidDataFails)
{
    // Block type 3 does not exist.
    EXPECT_EQ(inflatePieces("\xff\xff\xff\xff", 64).status, CodecStatus::failed);
}

TEST(Codec, CutStreamNeverEnds)
{
    const std::string packed = deflatePieces(sampleText(), 64);
    EXPECT_EQ(inflatePieces(packed.substr(0, packed.size() / 2), 64).status, CodecStatus::more);
}

TEST(Codec, Crc32IsZipsCrc)
{
    // The length 9 passed below leaves out the terminating NUL.
    const unsigned char check[] = "123456789";
    EXPECT_EQ(updateCrc32(0, check, 9), 0xCBF43926u);
    // Continued over two pieces, the same.
    EXPECT_EQ(updateCrc32(updateCrc32(0, check, 4), check + 4, 5), 0xCBF43926u);
    EXPECT_EQ(updateCrc32(0, check, 0), 0u);
}

} // namespace

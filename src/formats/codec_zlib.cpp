// The deflate codec over zlib: raw streams (negative window bits), the
// compression of zip's and gzip's default, level 6.
#include "codec.h"

#include <limits>
#include <new>

#include <zlib.h>

struct Codec {
    z_stream stream{};
    bool inflating = false;
};

namespace {

// zlib counts in uInt: a step hands over at most that many bytes at a time.
uInt clampToUInt(std::size_t size)
{
    constexpr std::size_t most = std::numeric_limits<uInt>::max();
    return static_cast<uInt>(size < most ? size : most);
}

// Runs one zlib call over the step's buffers and advances them by what it took and wrote.
template <typename Call>
int runStep(Codec *codec, CodecStep &step, Call call)
{
    z_stream &stream = codec->stream;
    stream.next_in = const_cast<Bytef *>(step.in); // zlib's interface is not const; it never writes there
    stream.avail_in = clampToUInt(step.inLeft);
    stream.next_out = step.out;
    stream.avail_out = clampToUInt(step.outLeft);
    const uInt inGiven = stream.avail_in, outGiven = stream.avail_out;
    const int result = call(stream);
    step.in += inGiven - stream.avail_in;
    step.inLeft -= inGiven - stream.avail_in;
    step.out += outGiven - stream.avail_out;
    step.outLeft -= outGiven - stream.avail_out;
    return result;
}

constexpr int rawWindowBits = -15;

} // namespace

Codec *beginInflate()
{
    Codec *codec = new (std::nothrow) Codec;
    if (codec == nullptr)
        return nullptr;
    codec->inflating = true;
    if (inflateInit2(&codec->stream, rawWindowBits) != Z_OK) {
        delete codec;
        return nullptr;
    }
    return codec;
}

Codec *beginDeflate()
{
    Codec *codec = new (std::nothrow) Codec;
    if (codec == nullptr)
        return nullptr;
    if (deflateInit2(&codec->stream, 6, Z_DEFLATED, rawWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        delete codec;
        return nullptr;
    }
    return codec;
}

CodecStatus inflateStep(Codec *codec, CodecStep &step)
{
    const int result = runStep(codec, step, [](z_stream &stream) { return inflate(&stream, Z_NO_FLUSH); });
    if (result == Z_STREAM_END)
        return CodecStatus::done;
    // Z_BUF_ERROR only says that no progress was possible with these buffers.
    if (result == Z_OK || result == Z_BUF_ERROR)
        return CodecStatus::more;
    return CodecStatus::failed;
}

CodecStatus deflateStep(Codec *codec, CodecStep &step, bool finish)
{
    // The whole input must be taken before the stream may end.
    const bool last = finish && step.inLeft <= std::numeric_limits<uInt>::max();
    const int result =
        runStep(codec, step, [last](z_stream &stream) { return deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH); });
    if (result == Z_STREAM_END)
        return CodecStatus::done;
    if (result == Z_OK || result == Z_BUF_ERROR)
        return CodecStatus::more;
    return CodecStatus::failed;
}

void endCodec(Codec *codec)
{
    if (codec == nullptr)
        return;
    if (codec->inflating)
        inflateEnd(&codec->stream);
    else
        deflateEnd(&codec->stream);
    delete codec;
}

std::uint32_t updateCrc32(std::uint32_t crc, const unsigned char *bytes, std::size_t size)
{
    uLong value = crc;
    while (size > 0) {
        const uInt part = clampToUInt(size);
        value = ::crc32(value, bytes, part);
        bytes += part;
        size -= part;
    }
    return static_cast<std::uint32_t>(value);
}

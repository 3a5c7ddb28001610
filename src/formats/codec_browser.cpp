// The deflate codec of the WebAssembly build, the page's: pako (Debian's
// node-pako), a JavaScript port of zlib, loaded beside the program (in the
// page's worker; required from Node's modules under Node). Its inflate
// stops where the stream ends, as zlib's does, so the bytes after the end
// are left untaken; its deflate is zlib's level 6. No zlib can be had for
// WebAssembly here, and the browser's own decompression streams are
// asynchronous, where the engine is not.
#include "codec.h"

#include <array>
#include <new>

#include <emscripten.h>

struct Codec {
    int handle = 0;    // the JavaScript codec's number
    bool inflating = false;
};

namespace {

// Each JavaScript codec holds its pako stream and the output the stream
// has given that the caller has not yet taken (held). Input is handed to
// pako whole; pako keeps what it needs of it.
EM_JS(int, jsBeginCodec, (int inflating), {
    const library = typeof pako != 'undefined' ? pako : require('pako');
    const codecs = Module.tivlarCodecs || (Module.tivlarCodecs = { next: 1, open: new Map() });
    const codec = { held: [], ended: false, failed: false };
    try {
        codec.stream = inflating ? new library.Inflate({ raw: true }) : new library.Deflate({ raw: true, level: 6 });
    } catch (error) {
        return 0;
    }
    codec.stream.onData = (chunk) => codec.held.push(chunk);
    codec.stream.onEnd = (status) => { codec.ended = true; codec.failed = status != 0; };
    codecs.open.set(codecs.next, codec);
    return codecs.next++;
});

// Hands `size` bytes to the codec (deflate: and ends the stream when
// `finish`); the number of them taken, or -1 when the data is no valid
// deflate stream. An inflate stream that ends leaves the bytes after it.
EM_JS(int, jsPush, (int handle, const unsigned char *input, int size, int inflating, int finish), {
    const codec = Module.tivlarCodecs.open.get(handle);
    if (codec.failed) return -1;
    if (codec.ended || (size == 0 && !(finish && !inflating))) return 0;
    const stream = codec.stream;
    try {
        stream.push(HEAPU8.subarray(input, input + size), inflating ? false : !!finish);
    } catch (error) {
        codec.failed = true;
    }
    if (codec.failed) return -1;
    if (inflating && codec.ended) return size - stream.strm.avail_in;
    if (inflating && stream.strm.next_out > 0 && stream.strm.avail_out > 0) {
        // pako passes on a chunk of output only once it is full; what it has
        // written so far is the caller's now. zlib keeps its own window, so
        // the same output buffer can be written again from its start.
        codec.held.push(stream.strm.output.slice(0, stream.strm.next_out));
        stream.strm.next_out = 0;
        stream.strm.avail_out = stream.strm.output.length;
    }
    return size;
});

// Moves held output to `output`, at most `room` bytes; the number moved.
EM_JS(int, jsDrain, (int handle, unsigned char *output, int room), {
    const codec = Module.tivlarCodecs.open.get(handle);
    let written = 0;
    while (written < room && codec.held.length > 0) {
        const chunk = codec.held[0];
        const part = Math.min(chunk.length, room - written);
        HEAPU8.set(chunk.subarray(0, part), output + written);
        written += part;
        if (part == chunk.length) codec.held.shift();
        else codec.held[0] = chunk.subarray(part);
    }
    return written;
});

// Whether the stream has ended and every byte of it has been moved out.
EM_JS(int, jsFinished, (int handle), {
    const codec = Module.tivlarCodecs.open.get(handle);
    return codec.ended && !codec.failed && codec.held.length == 0;
});

EM_JS(void, jsEndCodec, (int handle), {
    Module.tivlarCodecs.open.delete(handle);
});

// JavaScript counts in int: a step hands over at most this many bytes at a time.
constexpr std::size_t mostAtOnce = std::size_t(1) << 30;

int clampToInt(std::size_t size)
{
    return static_cast<int>(size < mostAtOnce ? size : mostAtOnce);
}

Codec *begin(bool inflating)
{
    const int handle = jsBeginCodec(inflating);
    if (handle == 0)
        return nullptr;
    Codec *codec = new (std::nothrow) Codec{handle, inflating};
    if (codec == nullptr)
        jsEndCodec(handle);
    return codec;
}

CodecStatus step(Codec *codec, CodecStep &step, bool finish)
{
    const int given = clampToInt(step.inLeft);
    const int taken = jsPush(codec->handle, step.in, given, codec->inflating, finish && given == int(step.inLeft));
    if (taken < 0)
        return CodecStatus::failed;
    step.in += taken;
    step.inLeft -= std::size_t(taken);
    const int written = jsDrain(codec->handle, step.out, clampToInt(step.outLeft));
    step.out += written;
    step.outLeft -= std::size_t(written);
    return jsFinished(codec->handle) ? CodecStatus::done : CodecStatus::more;
}

// CRC-32 as ZIP has it (the reflected polynomial 0xEDB88320), a byte at a
// time through a table built when compiling.
constexpr std::array<std::uint32_t, 256> crcTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        std::uint32_t value = byte;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) != 0 ? 0xEDB88320u ^ (value >> 1) : value >> 1;
        table[byte] = value;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> crcOfByte = crcTable();

} // namespace

Codec *beginInflate()
{
    return begin(true);
}

Codec *beginDeflate()
{
    return begin(false);
}

CodecStatus inflateStep(Codec *codec, CodecStep &codecStep)
{
    return step(codec, codecStep, false);
}

CodecStatus deflateStep(Codec *codec, CodecStep &codecStep, bool finish)
{
    return step(codec, codecStep, finish);
}

void endCodec(Codec *codec)
{
    if (codec == nullptr)
        return;
    jsEndCodec(codec->handle);
    delete codec;
}

std::uint32_t updateCrc32(std::uint32_t crc, const unsigned char *bytes, std::size_t size)
{
    std::uint32_t value = ~crc;
    for (std::size_t i = 0; i < size; ++i)
        value = crcOfByte[(value ^ bytes[i]) & 0xFFu] ^ (value >> 8);
    return ~value;
}

// A streaming deflate codec: raw deflate data (RFC 1951, no zlib or gzip
// wrapper), as ZIP archives hold it, inflated and deflated a piece at a
// time, and the CRC-32 that ZIP records beside it.
//
// Two implementations exist: codec_zlib.cpp (zlib) for the program, and
// the browser's (JavaScript) for the page. Each must do exactly this:
//
// - beginInflate / beginDeflate make a fresh codec; endCodec releases it
//   (a null codec is ignored). A codec is used from one thread, for one
//   stream, and never shared.
// - inflateStep and deflateStep are synchronous. They take bytes from
//   `step.in` (advancing it and lowering `step.inLeft` by what they took)
//   and put bytes at `step.out` (advancing it and lowering `step.outLeft`
//   by what they wrote). They may keep input or output inside the codec
//   between calls, and take all of the input before writing any output.
// - Each call makes progress when it can: when it returns `more` and
//   neither count changed, it needs more input (inflate) or more room
//   (both) before it can go on. The caller drains held output by calling
//   again with no input and fresh room.
// - inflateStep returns `done` once the last block of the stream is
//   decoded and every byte of it written out; bytes after the stream's end
//   are left in `step.in`, untaken. It returns `failed` for data that is
//   no valid deflate stream, and the codec is of no further use.
// - deflateStep compresses what it is given; with `finish` true it also
//   ends the stream once all input is taken, and returns `done` when the
//   last byte of the ended stream has been written out. Its output is any
//   valid deflate stream (zlib's level 6 in the program; another codec's
//   bytes may differ), never `failed` unless memory ran out.
// - updateCrc32 continues a CRC-32 (ISO 3309, as ZIP and gzip use it; 0 to
//   start) over `size` more bytes.
#pragma once

#include <cstddef>
#include <cstdint>

struct Codec;

struct CodecStep {
    const unsigned char *in = nullptr;
    std::size_t inLeft = 0;
    unsigned char *out = nullptr;
    std::size_t outLeft = 0;
};

enum class CodecStatus { more, done, failed };

Codec *beginInflate();
Codec *beginDeflate();
CodecStatus inflateStep(Codec *codec, CodecStep &step);
CodecStatus deflateStep(Codec *codec, CodecStep &step, bool finish);
void endCodec(Codec *codec);

std::uint32_t updateCrc32(std::uint32_t crc, const unsigned char *bytes, std::size_t size);

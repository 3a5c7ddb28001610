#include "unicode_font.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "input.h"

namespace {

// The source, every byte it gives kept: the bytes the font table's reader
// takes, at most a buffer or two beyond the font table.
struct Recording {
    ByteSource source;
    std::string bytes;
};

std::ptrdiff_t readRecording(void *context, unsigned char *buffer, std::size_t size, std::string &reason)
{
    Recording &recording = *static_cast<Recording *>(context);
    const std::ptrdiff_t got = recording.source.read(recording.source.context, buffer, size, reason);
    if (got > 0)
        recording.bytes.append(reinterpret_cast<const char *>(buffer), std::size_t(got));
    return got;
}

// The kept bytes again, then the rest of the source.
struct Replay {
    const std::string &bytes;
    std::size_t given = 0;
    ByteSource rest;
};

std::ptrdiff_t readReplay(void *context, unsigned char *buffer, std::size_t size, std::string &reason)
{
    Replay &replay = *static_cast<Replay *>(context);
    if (replay.given < replay.bytes.size()) {
        const std::size_t count = std::min(size, replay.bytes.size() - replay.given);
        std::memcpy(buffer, replay.bytes.data() + replay.given, count);
        replay.given += count;
        return std::ptrdiff_t(count);
    }
    return replay.rest.read(replay.rest.context, buffer, size, reason);
}

std::ptrdiff_t discard(void *, const void *, std::size_t size, std::string &)
{
    return std::ptrdiff_t(size);
}

// The output held until it holds the font table, which is then written
// with its entries replaced; the rest goes straight through.
struct Splicing {
    ByteSink sink;
    const FromFontOutcome &fonts;
    std::string held;
    bool through = false;
};

bool writeAll(ByteSink sink, const char *bytes, std::size_t size, std::string &reason)
{
    while (size > 0) {
        const std::ptrdiff_t written = sink.write(sink.context, bytes, size, reason);
        if (written <= 0)
            return false;
        bytes += written;
        size -= std::size_t(written);
    }
    return true;
}

// Writes what is held: the font table replaced where the output begins as
// the input did (the converter copies everything before the first '|' as
// it is), as held otherwise.
bool writeHeld(Splicing &splicing, std::string &reason)
{
    splicing.through = true;
    const std::string &header = splicing.fonts.header;
    std::string held;
    held.swap(splicing.held);
    if (held.compare(0, header.size(), header) == 0)
        held.replace(0, header.size(), splicing.fonts.rewrittenHeader);
    return writeAll(splicing.sink, held.data(), held.size(), reason);
}

std::ptrdiff_t writeSplicing(void *context, const void *bytes, std::size_t size, std::string &reason)
{
    Splicing &splicing = *static_cast<Splicing *>(context);
    const char *from = static_cast<const char *>(bytes);
    if (!splicing.through) {
        splicing.held.append(from, size);
        if (splicing.held.size() < splicing.fonts.header.size())
            return std::ptrdiff_t(size);
        return writeHeld(splicing, reason) ? std::ptrdiff_t(size) : -1;
    }
    return writeAll(splicing.sink, from, size, reason) ? std::ptrdiff_t(size) : -1;
}

} // namespace

ConversionResult convertReplacingFont(ByteSource source, ByteSink sink, const FromFontRequest &request,
                                      FromFontOutcome &outcome)
{
    FromFontRequest fontTable = request;
    fontTable.fontTableOnly = true;
    Recording recording{source, {}};
    const ConversionResult read = convertFromFont({readRecording, &recording}, {discard, nullptr}, fontTable, outcome);
    if (!outcome.refusal.empty() || !read.succeeded())
        return read;
    // The converter copies what comes before the first '|' as it is; a '|'
    // before the font table's end would open a coded region there.
    if (outcome.header.find('|') != std::string::npos) {
        outcome.notes.clear();
        outcome.refusal = "a '|' before the end of its font table, where -u would open a coded region; "
                          "convert it with -u alone";
        return read;
    }

    Replay replay{recording.bytes, 0, source};
    Splicing splicing{sink, outcome, {}, outcome.header.empty()};
    ConversionResult result = convertInput({readReplay, &replay}, {writeSplicing, &splicing}, LetterForm::unicode);
    std::string reason;
    if (!splicing.through && !writeHeld(splicing, reason) && !result.writeFailed) {
        result.writeFailed = true;
        result.writeFailure = reason;
    }
    return result;
}

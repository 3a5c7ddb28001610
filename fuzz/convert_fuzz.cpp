// libFuzzer target: arbitrary bytes through the whole conversion, in
// process, checking what must hold for every input.
//
// Each input goes through the same entry point as the command line's
// documents, which starts every conversion afresh, from a memory source to
// a memory sink, once with the shortcuts and once without; the engine is
// built with small buffers so that every input crosses buffer boundaries.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/escape_tables.h"
#include "formats/devanagari_font.h"
#include "formats/from_font.h"
#include "formats/input.h"
#include "frontend/output_guard.h"
#include "output/output_form.h"
#include "platform/byte_streams.h"

namespace {

[[noreturn]] void fail(const char *property)
{
    std::fprintf(stderr, "property violated: %s\n", property);
    std::abort();
}

struct Conversion {
    std::string output;
    std::int64_t count;
    bool endedAfterVowel;
    bool warnedNeverClosed; // among the warnings: a region the input ends in
    bool warningsAllKept;   // no more warnings than are kept, so the one above would be among them
    std::vector<std::int64_t> warnedLines; // the line of each warning kept
};

enum class Output { fontCodes, unicode };

Conversion convertOnce(std::string_view input, Output form, bool fast)
{
    MemoryInput memory{input};
    std::string output;
    const ConversionResult result = convertInput(memorySource(memory), memorySink(output),
                                                 form == Output::unicode ? LetterForm::unicode : LetterForm::fontCodes);
    if (!result.succeeded())
        fail("memory is read and written without error");
    const RegionWarnings &warnings = result.regionWarnings;
    bool neverClosed = false;
    std::vector<std::int64_t> lines;
    for (std::int64_t i = 0; i < std::min<std::int64_t>(warnings.count, keptRegionWarnings); ++i) {
        const RegionWarning &warning = warnings.kept[i];
        neverClosed = neverClosed || warning.kind == RegionWarning::neverClosed;
        lines.push_back(warning.line);
        // In font codes the engine reads the input's own bytes, and so it
        // does in UTF-8 with the shortcuts on, which never move a '|' before
        // its region opens: a warning keeps the place of its '|' in the
        // input, which a regular file's lines are counted up to when it is
        // read again, and names the line of it as counted in the pass.
        if ((form == Output::fontCodes || fast) &&
            (warning.openedAt < 0 || std::size_t(warning.openedAt) >= input.size() || input[std::size_t(warning.openedAt)] != '|' ||
             warning.line != 1 + std::count(input.begin(), input.begin() + warning.openedAt, '\n')))
            fail("a warning names the line of its region's bar");
    }
    return {output, result.bytesRead, result.endedOnWaitingVowel, neverClosed,
            warnings.count <= std::int64_t(keptRegionWarnings), lines};
}

// Every conversion runs twice: with the shortcuts that decide runs of bytes
// straight from the buffer, and without them, every byte through its
// handler. The two must agree in everything.
Conversion convert(std::string_view input, Output form = Output::fontCodes)
{
    const Conversion fast = convertOnce(input, form, true);
    useFastPaths(false);
    const Conversion slow = convertOnce(input, form, false);
    useFastPaths(true);
    if (slow.output != fast.output || slow.count != fast.count || slow.endedAfterVowel != fast.endedAfterVowel ||
        slow.warnedNeverClosed != fast.warnedNeverClosed || slow.warningsAllKept != fast.warningsAllKept ||
        slow.warnedLines != fast.warnedLines)
        fail(form == Output::unicode ? "the shortcuts change nothing in Unicode output"
                                     : "the shortcuts change nothing in font codes");
    return fast;
}

// Whether the input ends inside a coded region on a vowel that is still
// waiting for its partner: the one case in which the conversion ends early,
// without a report. Worked out here from the rules of the manual, not from
// the converter: it follows only which bytes each construct takes (a '|',
// a backslash and what it protects or escapes, a mark and the character or
// two after it, a vowel and its partner), never which codes are written.
bool isLetter(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(int c)
{
    return c >= '0' && c <= '9';
}

// The bytes after "\u" at `from` that a Unicode escape with its fallback
// takes: an optional '-', one to five digits, an optional space, then "?"
// or "\'" and two hex digits; only where the letter it stands for has a row
// in the table of the place (the table is the program's, how much is taken
// is worked out here). 0 when there is no such escape.
std::size_t unicodeEscapeLength(std::string_view input, std::size_t from, bool region)
{
    auto at = [&](std::size_t i) { return i < input.size() ? static_cast<unsigned char>(input[i]) : -1; };
    auto isHex = [&](int c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    std::size_t i = from;
    const bool negative = at(i) == '-';
    if (negative)
        ++i;
    long value = 0;
    std::size_t digits = 0;
    for (; isDigit(at(i)) && digits <= 5; ++i, ++digits) // a sixth digit is enough to refuse
        value = value * 10 + (at(i) - '0');
    if (digits == 0 || digits > 5)
        return 0;
    if (negative)
        value = 65536 - value;
    if (value < 0 || value > 255)
        return 0;
    const char hex[] = "0123456789abcdef";
    const auto high = static_cast<unsigned char>(hex[value >> 4]), low = static_cast<unsigned char>(hex[value & 15]);
    if ((region ? insideEscapeDigits(high, low) : outsideEscapeDigits(high, low)) == nullptr)
        return 0;
    if (at(i) == ' ')
        ++i;
    if (at(i) == '?')
        return i + 1 - from;
    if (at(i) == '\\' && at(i + 1) == '\'' && isHex(at(i + 2)) && isHex(at(i + 3)))
        return i + 4 - from;
    return 0;
}

// Also whether it ends inside a region at all (`insideRegion`), for the
// warning of a region that is never closed.
bool endsOnWaitingVowel(std::string_view input, bool *insideRegion = nullptr)
{
    const std::size_t size = input.size();
    auto at = [&](std::size_t i) { return i < size ? static_cast<unsigned char>(input[i]) : -1; };
    auto isVowel = [](int c) { return c > 0 && std::strchr("aeiouAEIOU", c) != nullptr; };
    bool region = false;
    std::size_t i = 0;
    while (i < size) {
        const int c = at(i);
        if (c == '\\') {
            // Inside and outside alike: "\'" and one digit, or two when the
            // first is a-f; a Unicode escape with its fallback whole where
            // its letter has a row; otherwise the one character after the
            // backslash, and inside a region a control word's other letters
            // and its parameter.
            std::size_t unicode = 0;
            if (at(i + 1) == '\'')
                i += at(i + 2) >= 'a' && at(i + 2) <= 'f' ? 4 : 3;
            else if (at(i + 1) == 'u' && (unicode = unicodeEscapeLength(input, i + 2, region)) > 0)
                i += 2 + unicode;
            else if (region && isLetter(at(i + 1))) {
                i += 2;
                while (isLetter(at(i)))
                    ++i;
                if (at(i) == '-' && isDigit(at(i + 1)))
                    ++i;
                while (isDigit(at(i)))
                    ++i;
            } else
                i += 2;
        } else if (c == '|') {
            region = !region;
            ++i;
        } else if (!region) {
            ++i;
        } else if (isVowel(c)) {
            if (i + 1 == size) {
                if (insideRegion != nullptr)
                    *insideRegion = true;
                return true;
            }
            // Doubled: the same vowel, or a capital and its small letter.
            const int next = at(i + 1);
            i += next == c || (c <= 'Z' && next == c + 32) ? 2 : 1;
        } else if (c != 0 && std::strchr(".;:_\"*", c) != nullptr) {
            // A mark takes the character after it, '.' '.' the one after
            // those; a '|' taken so ends the region, except after ';' and ':'.
            const std::size_t taken = c == '.' && at(i + 1) == '.' ? 3 : 2;
            if (at(i + taken - 1) == '|' && c != ';' && c != ':')
                region = false;
            i += taken;
        } else {
            ++i;
        }
    }
    if (insideRegion != nullptr)
        *insideRegion = region;
    return false;
}

// Whether `text` is well-formed UTF-8: shortest forms only, no surrogates,
// nothing above U+10FFFF.
bool isValidUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
        const unsigned char lead = byte(i);
        std::size_t length;
        char32_t c;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, c = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, c = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, c = lead & 0x07u;
        } else {
            return false;
        }
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80)
                return false;
            c = c << 6 | (byte(i + k) & 0x3Fu);
        }
        if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
            (c >= 0xD800 && c <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// Whether every group in `output` is one the conversion added for a letter,
// "{\uc1\uN?}" whole, with no brace anywhere else: what the RTF output of
// an input without braces must look like.
bool onlyLetterGroups(std::string_view output)
{
    constexpr std::string_view open = "{\\uc1\\u";
    for (std::size_t i = 0; i < output.size(); ++i) {
        if (output[i] == '}')
            return false;
        if (output[i] != '{')
            continue;
        if (output.substr(i, open.size()) != open)
            return false;
        std::size_t k = i + open.size();
        const std::size_t digits = k;
        while (k < output.size() && isDigit(static_cast<unsigned char>(output[k])))
            ++k;
        if (k == digits || k - digits > 5 || output.substr(k, 2) != "?}")
            return false;
        i = k + 1;
    }
    return true;
}

// The properties every form shares: every byte counted, the output within
// the form's growth, the early end exactly where the input ends in a region
// on a waiting vowel, and writing that vowel last.
void checkCommon(const Conversion &run, std::string_view input, std::size_t growth, const std::string &form)
{
    if (run.count != std::int64_t(input.size()))
        fail((form + ": the count equals the input's length").c_str());
    if (run.output.size() > growth * input.size())
        fail((form + ": the output is at most " + std::to_string(growth) + " bytes per input byte").c_str());
    if (run.endedAfterVowel != endsOnWaitingVowel(input))
        fail((form + ": the early end comes exactly at a vowel awaiting its partner").c_str());
    if (run.endedAfterVowel &&
        (input.empty() || run.output.empty() || run.output.back() != input.back() ||
         std::strchr("aeiouAEIOU", input.back()) == nullptr))
        fail((form + ": the early end writes the input's last byte, a vowel").c_str());
}

// A memory source that gives at most `most` bytes a read, as a pipe may.
struct TrickleInput {
    std::string_view bytes;
    std::size_t most;
    std::size_t taken = 0;
};

std::ptrdiff_t readTrickle(void *context, unsigned char *to, std::size_t size, std::string &)
{
    TrickleInput &input = *static_cast<TrickleInput *>(context);
    const std::size_t count = std::min({size, input.most, input.bytes.size() - input.taken});
    std::memcpy(to, input.bytes.data() + input.taken, count);
    input.taken += count;
    return std::ptrdiff_t(count);
}

// A text read as UTF-8 converts alike however the reads of its source cut
// its sequences: a few bytes a read and one a read, with the shortcuts
// and without, as in one read a buffer.
void checkUtf8Reads(std::string_view input, const Conversion &whole)
{
    for (const std::size_t most : {input.size() % 13 + 1, std::size_t(1)}) {
        for (const bool fast : {true, false}) {
            TrickleInput trickle{input, most};
            std::string output;
            useFastPaths(fast);
            const ConversionResult result =
                convertInput({readTrickle, &trickle}, memorySink(output), LetterForm::unicode);
            useFastPaths(true);
            if (!result.succeeded() || output != whole.output || result.bytesRead != whole.count ||
                result.endedOnWaitingVowel != whole.endedAfterVowel)
                fail("Unicode text output does not depend on how the reads of the source cut the text");
        }
    }
}

constexpr std::string_view rtfStart = "{\\rtf";

// The warnings of a conversion as they are told: kind, line and letters.
std::vector<std::int64_t> toldWarnings(const RegionWarnings &warnings)
{
    std::vector<std::int64_t> told{warnings.count, warnings.formlessLeftOut};
    for (std::int64_t i = 0; i < std::min<std::int64_t>(warnings.count, keptRegionWarnings); ++i) {
        const RegionWarning &warning = warnings.kept[i];
        told.insert(told.end(), {warning.kind, warning.line, warning.letterCount});
        told.insert(told.end(), warning.letters, warning.letters + warning.letterCount);
    }
    return told;
}

// With the shortcuts and without them alike; in a text every warning kept
// in the place of its region's '|' in the input, and on its line (an RTF
// document reaches the engine with the Devanagari font added to its font
// table).
std::string convertToDevanagari(std::string_view input, DevanagariRegions regions, std::int64_t count,
                                std::size_t mostRead = 0)
{
    const bool text = input.substr(0, rtfStart.size()) != rtfStart;
    std::string outputs[2];
    std::vector<std::int64_t> warnings[2];
    for (const bool fast : {true, false}) {
        TrickleInput trickle{input, mostRead == 0 ? input.size() + 1 : mostRead};
        std::string &output = outputs[fast];
        useFastPaths(fast);
        const ConversionResult result =
            convertInput({readTrickle, &trickle}, memorySink(output), LetterForm::unicode, regions);
        useFastPaths(true);
        if (!result.succeeded() || result.bytesRead != count)
            fail("Devanagari: memory is read and written without error, every byte counted");
        warnings[fast] = toldWarnings(result.regionWarnings);
        const RegionWarnings &told = result.regionWarnings;
        for (std::int64_t i = 0; text && fast && i < std::min<std::int64_t>(told.count, keptRegionWarnings); ++i) {
            const RegionWarning &warning = told.kept[i];
            if (warning.openedAt < 0 || std::size_t(warning.openedAt) >= input.size() ||
                input[std::size_t(warning.openedAt)] != '|' ||
                warning.line != 1 + std::count(input.begin(), input.begin() + warning.openedAt, '\n'))
                fail("Devanagari: a warning names the place and the line of its region's bar");
        }
    }
    if (outputs[0] != outputs[1] || warnings[0] != warnings[1])
        fail("Devanagari: the shortcuts change nothing in the output and the warnings");
    return outputs[1];
}

// The Unicode output of an RTF document with the Devanagari font's entry
// put where the reader of the document's start puts it: outside the
// header that reader settles, a document without a region must come out
// of a Devanagari conversion as it does of the Unicode one.
std::string withDevanagariFont(std::string_view document, const std::string &unicode)
{
    MemoryInput memory{document};
    FontsAhead ahead;
    readDevanagariFontAhead(ahead, memorySource(memory), defaultDevanagariFont);
    const std::string &header = ahead.fonts.header;
    if (header.empty() || unicode.compare(0, header.size(), header) != 0)
        return unicode;
    return ahead.fonts.rewrittenHeader + unicode.substr(header.size());
}

// Whether an RTF output is sound as the Unicode output is: its braces as
// balanced as the input's, and each group the conversion opened for the
// Devanagari font closed with no other brace, no markup, inside it (where
// the Unicode output, `unicode`, holds nothing that looks like one). Braces are counted as the
// Unicode output's are (onlyLetterGroups), a backslash before one left
// aside outside those groups: the converter copies a hex escape's stray
// backslash as a digit of it, which makes an escaped brace of the next
// one in either output.
bool soundDevanagariRtf(std::string_view input, std::string_view unicode, std::string_view output)
{
    constexpr std::string_view fontGroup = "{\\uc1\\rtlch\\fcs1\\af";
    const auto balance = [](std::string_view rtf) {
        long depth = 0;
        for (const char c : rtf)
            depth += c == '{' ? 1 : c == '}' ? -1 : 0;
        return depth;
    };
    if (balance(input) != balance(output))
        return false;
    if (unicode.find(fontGroup) != std::string_view::npos)
        return true;
    for (std::size_t at = output.find(fontGroup); at != std::string_view::npos; at = output.find(fontGroup, at + 1)) {
        for (std::size_t i = at + 1;; ++i) {
            if (i >= output.size() || output[i] == '{')
                return false;
            if (output[i] == '\\') // a character written as typed, \{ among them
                ++i;
            else if (output[i] == '}')
                break;
        }
    }
    return true;
}

// An RTF document with its regions in Devanagari, every one or the marked
// ones: sound, the same wherever the buffers end and however the reads
// cut it (the font table is read ahead), and without a region the
// Unicode output with the Devanagari font in the table.
void checkDevanagariRtf(const std::string &document, const std::string &unicode, const std::string &prefix)
{
    for (const DevanagariRegions regions : {DevanagariRegions::every, DevanagariRegions::marked}) {
        const std::string output = convertToDevanagari(document, regions, std::int64_t(document.size()));
        if (output.substr(0, rtfStart.size()) != rtfStart || !soundDevanagariRtf(document, unicode, output))
            fail("Devanagari RTF output is sound RTF, its font's groups holding no markup");
        if (document.find('|') == std::string::npos && output != withDevanagariFont(document, unicode))
            fail("Devanagari RTF output of a document without a region is its Unicode output with the font added");
        if (convertToDevanagari(document, regions, std::int64_t(document.size()), document.size() % 5 + 1) != output)
            fail("Devanagari RTF output does not depend on how the reads cut the document");
        const std::string shifted = std::string(rtfStart) + prefix + document.substr(rtfStart.size());
        if (convertToDevanagari(shifted, regions, std::int64_t(shifted.size())) !=
            std::string(rtfStart) + prefix + output.substr(rtfStart.size()))
            fail("Devanagari RTF output does not depend on where the buffers end");
    }
}

// A text with its regions in Devanagari, every one or the marked ones: the
// output is valid UTF-8, does not depend on where the buffers end, and
// without a region it is the Unicode text output.
void checkDevanagari(std::string_view input, const Conversion &unicode, const std::string &prefix)
{
    for (const DevanagariRegions regions : {DevanagariRegions::every, DevanagariRegions::marked}) {
        const std::string output = convertToDevanagari(input, regions, std::int64_t(input.size()));
        if (!isValidUtf8(output))
            fail("Devanagari text output is valid UTF-8");
        if (input.find('|') == std::string_view::npos && output != unicode.output)
            fail("Devanagari text output of a text without a region is its Unicode text output");
        const std::string shifted = prefix + std::string(input);
        if (convertToDevanagari(shifted, regions, std::int64_t(shifted.size())) != prefix + output)
            fail("Devanagari text output does not depend on where the buffers end");
    }
}

// The Unicode output of the input as it is (UTF-8 text, unless it begins
// with "{\rtf"), and of the input behind "{\rtf" (RTF groups).
void checkUnicodeOutput(std::string_view input)
{
    const std::string prefix(input.size() % 7 + 1, 'z');
    if (input.substr(0, rtfStart.size()) != rtfStart) {
        const Conversion text = convert(input, Output::unicode);
        checkCommon(text, input, outputGrowth(OutputForm::utf8Text), "Unicode text");
        if (!isValidUtf8(text.output))
            fail("Unicode text output is valid UTF-8");
        // A UTF-8 text without '|' and backslash comes out as it is: every
        // character, of Windows-1252 or not, is written as read. The output
        // of such an input is such a text too, of the characters that
        // Windows-1252 bytes decode to.
        if (input.find_first_of("|\\") == std::string_view::npos) {
            if (isValidUtf8(input) && text.output != input)
                fail("Unicode text output of a UTF-8 text without '|' and backslash is the text itself");
            if (convert(text.output, Output::unicode).output != text.output)
                fail("Unicode text output, converted again, is itself");
        }
        const Conversion shifted = convert(prefix + std::string(input), Output::unicode);
        if (shifted.output != prefix + text.output || shifted.endedAfterVowel != text.endedAfterVowel)
            fail("Unicode text output does not depend on where the buffers end");
        checkUtf8Reads(input, text);
        checkDevanagari(input, text, prefix);
    }

    // Plain text after "{\rtf" shifts the rest as plain text in front does:
    // the five bytes leave the scan outside a region.
    const std::string document = std::string(rtfStart) + std::string(input);
    const Conversion rtf = convert(document, Output::unicode);
    checkCommon(rtf, document, outputGrowth(OutputForm::rtfGroups), "Unicode RTF");
    if (rtf.output.substr(0, rtfStart.size()) != rtfStart)
        fail("Unicode RTF output begins as its input");
    if (input.find_first_of("{}") == std::string_view::npos &&
        !onlyLetterGroups(std::string_view(rtf.output).substr(rtfStart.size())))
        fail("the RTF output of an input without braces has only the balanced letter groups it added");
    // Outside regions Unicode RTF moves no escape: every byte stays as read.
    if (input.find('|') == std::string_view::npos && rtf.output != document)
        fail("an RTF input without '|' is copied unchanged");
    const Conversion shifted = convert(std::string(rtfStart) + prefix + std::string(input), Output::unicode);
    if (shifted.output != std::string(rtfStart) + prefix + rtf.output.substr(rtfStart.size()) ||
        shifted.endedAfterVowel != rtf.endedAfterVowel)
        fail("Unicode RTF output does not depend on where the buffers end");
    checkDevanagariRtf(document, rtf.output, prefix);
}

// The way back from the font's codes (--from-font), of the input as a text
// and of the input behind the font table of a document in the font.
struct Decoded {
    std::string output;
    std::int64_t count;
    std::string refusal;
};

Decoded decodeOnce(std::string_view input, const std::vector<std::string> &fonts)
{
    MemoryInput memory{input};
    std::string output;
    FromFontRequest request;
    request.fonts = fonts;
    FromFontOutcome outcome;
    const ConversionResult result = decodeInput(memorySource(memory), memorySink(output), request, outcome);
    if (!result.succeeded())
        fail("--from-font: memory is read and written without error");
    return {output, result.bytesRead, outcome.refusal};
}

// Like every conversion, with the shortcuts (the RTF reader's constructs
// taken straight from the buffer, the text's chunks) and without them.
Decoded decode(std::string_view input, const std::vector<std::string> &fonts = {})
{
    const Decoded fast = decodeOnce(input, fonts);
    useFastPaths(false);
    const Decoded slow = decodeOnce(input, fonts);
    useFastPaths(true);
    if (slow.output != fast.output || slow.count != fast.count || slow.refusal != fast.refusal)
        fail("--from-font: the shortcuts change nothing");
    return fast;
}

std::size_t characters(std::string_view utf8)
{
    std::size_t count = 0;
    for (const char c : utf8)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

void checkFromFont(std::string_view input)
{
    const std::string prefix(input.size() % 7 + 1, 'z');
    if (input.substr(0, rtfStart.size()) != rtfStart) {
        // A text: one character for every byte, ASCII as it is.
        const Decoded text = decode(input);
        if (text.count != std::int64_t(input.size()) || !isValidUtf8(text.output) ||
            characters(text.output) != input.size())
            fail("--from-font text: valid UTF-8, one character for each byte, every byte counted");
        bool ascii = true;
        for (const char c : input)
            ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        if (ascii && text.output != input)
            fail("--from-font text: ASCII is decoded as itself");
        if (decode(prefix + std::string(input)).output != prefix + text.output)
            fail("--from-font text does not depend on where the buffers end");
    }

    // RTF in the font: never refused, bounded, and the same behind plain
    // text, which moves every byte against the buffers.
    const std::string head = "{\\rtf1{\\fonttbl{\\f0\\fcharset2 F;}}";
    const std::string headDecoded = "{\\rtf1{\\fonttbl{\\f0\\fcharset0 Times New Roman;}}";
    const Decoded rtf = decode(head + std::string(input));
    if (!rtf.refusal.empty() || rtf.count != std::int64_t(head.size() + input.size()))
        fail("--from-font RTF: the one symbol-charset font is taken, every byte counted");
    if (rtf.output.substr(0, headDecoded.size()) != headDecoded ||
        rtf.output.size() > headDecoded.size() + outputGrowth(OutputForm::rtfGroups) * input.size())
        fail("--from-font RTF: the font entry replaced, each byte at most an RTF group");
    if (decode(head + prefix + std::string(input)).output !=
        headDecoded + prefix + rtf.output.substr(headDecoded.size()))
        fail("--from-font RTF does not depend on where the buffers end");
    // Where the diacritical font is never the current one, every byte stays
    // as it is: the reader follows the document without changing it.
    const std::string other = "{\\rtf1{\\fonttbl{\\f0 T;}{\\f31999\\fcharset2 F;}}";
    const std::string otherDecoded = "{\\rtf1{\\fonttbl{\\f0 T;}{\\f31999\\fcharset0 T;}}";
    if (input.find("31999") == std::string_view::npos &&
        decode(other + std::string(input), {"f"}).output != otherDecoded + std::string(input))
        fail("--from-font RTF: text in no diacritical font is copied unchanged");
}

// A UTF-16 text: the input behind a byte-order mark, of either order,
// converted with -u as the command line converts it.
struct Utf16Run {
    std::string output;
    std::int64_t count;
    bool endedAfterVowel;
};

Utf16Run convertUtf16Once(ByteSource source)
{
    const InputRequest request{LetterForm::unicode, nullptr};
    OpenedInput opened;
    if (openInput(opened, source, noFile, request).refusal != Refusal::none || opened.format != &utf16Text)
        fail("UTF-16: a text behind a byte-order mark is opened as UTF-16 with -u");
    std::string output;
    const InputResult result = convertOpenedInput(opened, memorySink(output), request);
    if (!result.conversion.succeeded() || !result.refusal.empty())
        fail("UTF-16: memory is read and written without error");
    return {output, result.conversion.bytesRead, result.conversion.endedOnWaitingVowel};
}

// With the shortcuts and without, in one read and in reads of a few bytes
// and of one, which cut its characters anywhere: all alike.
Utf16Run convertUtf16(std::string_view document)
{
    MemoryInput memory{document};
    const Utf16Run run = convertUtf16Once(memorySource(memory));
    for (const std::size_t most : {document.size() % 13 + 1, std::size_t(1)}) {
        for (const bool fast : {true, false}) {
            TrickleInput trickle{document, most};
            useFastPaths(fast);
            const Utf16Run again = convertUtf16Once({readTrickle, &trickle});
            useFastPaths(true);
            if (again.output != run.output || again.count != run.count || again.endedAfterVowel != run.endedAfterVowel)
                fail("UTF-16: the output does not depend on the shortcuts or on how the reads cut the text");
        }
    }
    return run;
}

unsigned unitAt(std::string_view text, std::size_t at, bool bigEndian)
{
    const auto first = static_cast<unsigned char>(text[at]), second = static_cast<unsigned char>(text[at + 1]);
    return bigEndian ? unsigned(first) << 8 | second : unsigned(second) << 8 | first;
}

// The code units of `text` (its mark included) decoded to UTF-8; false
// where it is no well-formed UTF-16 (an unpaired surrogate, an odd byte).
bool utf8OfUtf16(std::string_view text, bool bigEndian, std::string &utf8)
{
    if (text.size() % 2 != 0)
        return false;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned c = unitAt(text, i, bigEndian);
        if (c >= 0xDC00 && c <= 0xDFFF)
            return false;
        if (c >= 0xD800 && c <= 0xDBFF) {
            const unsigned low = i + 3 < text.size() ? unitAt(text, i + 2, bigEndian) : 0;
            if (low < 0xDC00 || low > 0xDFFF)
                return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        const std::size_t length = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        if (length == 1) {
            utf8 += static_cast<char>(c);
            continue;
        }
        utf8 += static_cast<char>(((0xFF00u >> length) & 0xFFu) | (c >> (6 * (length - 1))));
        for (std::size_t k = 1; k < length; ++k)
            utf8 += static_cast<char>(0x80u | ((c >> (6 * (length - 1 - k))) & 0x3Fu));
    }
    return true;
}

// The surrogates of `text` after its mark, paired or not, in their order,
// and its odd last byte: what the conversion writes as it was read (two
// unpaired ones may meet as a pair where the bar between them goes).
std::vector<unsigned> surrogatesOf(std::string_view text, bool bigEndian)
{
    std::vector<unsigned> found;
    std::size_t i = 2;
    for (; i + 1 < text.size(); i += 2) {
        const unsigned c = unitAt(text, i, bigEndian);
        if (c >= 0xD800 && c <= 0xDFFF)
            found.push_back(c);
    }
    if (i < text.size())
        found.push_back(0x10000 + static_cast<unsigned char>(text[i]));
    return found;
}

void checkUtf16(std::string_view input)
{
    for (const bool bigEndian : {false, true}) {
        const std::string document = std::string(bigEndian ? "\xFE\xFF" : "\xFF\xFE") + std::string(input);
        const Utf16Run run = convertUtf16(document);
        if (run.count != std::int64_t(document.size()))
            fail("UTF-16: the count is the text's bytes, its mark included");
        if (run.output.substr(0, 2) != document.substr(0, 2))
            fail("UTF-16: the output begins with the text's byte-order mark");
        if (surrogatesOf(run.output, bigEndian) != surrogatesOf(document, bigEndian))
            fail("UTF-16: the surrogates, paired or not, and an odd last byte are written back as they were, in order");
        // Without '|' and backslash nothing is converted: the text comes out as it is.
        bool converts = false;
        for (std::size_t i = 2; i + 1 < document.size(); i += 2) {
            const unsigned c = unitAt(document, i, bigEndian);
            converts = converts || c == '|' || c == '\\';
        }
        if (!converts && run.output != document)
            fail("UTF-16: a text without '|' and backslash comes out as it is");
        // Well-formed UTF-16 converts as the same text in UTF-8 does, and
        // comes out well-formed, in the same order.
        std::string utf8;
        if (!utf8OfUtf16(std::string_view(document).substr(2), bigEndian, utf8))
            continue;
        const bool rtfInUtf8 = utf8.compare(0, rtfStart.size(), rtfStart) == 0; // a text all the same
        std::string expected;
        if (!utf8OfUtf16(run.output, bigEndian, expected))
            fail("UTF-16: the output of well-formed UTF-16 is well-formed UTF-16 of the same order");
        if (rtfInUtf8)
            continue;
        const Conversion asUtf8 = convert(utf8, Output::unicode);
        if (expected != "\xEF\xBB\xBF" + asUtf8.output || run.endedAfterVowel != asUtf8.endedAfterVowel)
            fail("UTF-16: a text converts as the same text in UTF-8 does");
        if (textHoldsCodedRegions(run.output))
            fail("UTF-16: no output is taken for a document still to be converted");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const Conversion run = convert(input);

    // Every byte is read, also when the input ends right after a vowel.
    if (run.count != std::int64_t(size))
        fail("the count equals the input's length");
    // No conversion writes more than it has read.
    if (run.output.size() > size)
        fail("the output is never longer than the input");
    // Without '|' and backslash nothing is converted.
    if (input.find_first_of("|\\") == std::string_view::npos && run.output != input)
        fail("an input without '|' and backslash is copied unchanged");
    // The early end comes exactly when the input ends in a region on a vowel
    // awaiting its partner, and writes that vowel as it is.
    bool endsInRegion = false;
    if (run.endedAfterVowel != endsOnWaitingVowel(input, &endsInRegion))
        fail("the early end comes exactly at a vowel awaiting its partner at the end of a region");
    // A region the input ends in is warned of as never closed, and no other.
    if (run.warningsAllKept && run.warnedNeverClosed != endsInRegion)
        fail("the warning of a region never closed comes exactly where the input ends in a region");
    if (run.endedAfterVowel &&
        (size == 0 || run.output.empty() || run.output.back() != input.back() ||
         std::strchr("aeiouAEIOU", input.back()) == nullptr))
        fail("the early end writes the input's last byte, a vowel");

    // Plain text in front changes nothing after it, but moves every byte
    // against the buffer boundaries.
    const std::string prefix(size % 7 + 1, 'z');
    const Conversion shifted = convert(prefix + std::string(input));
    if (shifted.output != prefix + run.output || shifted.endedAfterVowel != run.endedAfterVowel)
        fail("the conversion does not depend on where the buffers end");

    // A conversion takes every bar it does not copy as it stands: its
    // output is never taken for a document still to be converted, which
    // would refuse converting the input again over it. A text that begins
    // with a UTF-16 byte-order mark is read as UTF-16, by the program as by
    // the look (checkUtf16), so that neither an input that begins with one
    // nor an output that does (a first region whose letters are "\xFF\xFE",
    // copied as font codes) is a text of bytes to them.
    const auto beginsAsUtf16 = [](std::string_view text) {
        return text.size() >= 2 && ((text[0] == '\xFF' && text[1] == '\xFE') || (text[0] == '\xFE' && text[1] == '\xFF'));
    };
    const auto takenForADocument = [&](const std::string &output) {
        return !beginsAsUtf16(input) && !beginsAsUtf16(output) && textHoldsCodedRegions(output);
    };
    if (takenForADocument(run.output) || takenForADocument(convert(input, Output::unicode).output))
        fail("no output is taken for a document still to be converted");

    checkUnicodeOutput(input);
    checkFromFont(input);
    checkUtf16(input);
    return 0;
}

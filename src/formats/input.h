// How a document reaches the engine. Each kind of input is a file of its
// own that defines one row, an InputFormat: how the kind is recognised from
// the document's first bytes, what must be read or refused before any
// output is opened, and how the whole of it, those first bytes included,
// is converted into a sink. The table of rows (input.cpp, beside openInput,
// which walks it) lets each row bid in turn; the front end asks the row it
// found and never names a kind. The kinds: a text (text_format.cpp), an RTF
// document (rtf_format.cpp), a Word or OpenDocument archive
// (office_format.cpp), a UTF-16 text (utf16_text.cpp), and the binary
// formats that no conversion would leave whole, refused before anything is
// written (refused_formats.cpp).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/conversion.h"
#include "devanagari_font.h"
#include "font_ahead.h"
#include "from_font.h"
#include "letter_form.h"
#include "office_document.h"
#include "office_fonts.h"
#include "platform/byte_streams.h"

// The most first bytes any row looks at: the compound file's signature.
inline constexpr std::size_t signatureBytes = 8;

// The document's first bytes, read to decide its kind, handed to the
// engine before the rest of the source, so that it reads the whole
// document as the source gives it. A failure met while reading them is
// the source's answer after them.
struct StartThenRest {
    ByteSource rest;
    unsigned char start[signatureBytes];
    std::size_t count = 0;
    std::size_t handed = 0;
    bool ended = false; // the source ended within them: a terminal is not asked twice
    bool failed = false;
    std::string failure;
};

// What the command line asks of a document.
struct InputRequest {
    LetterForm letters = LetterForm::fontCodes;
    // --from-font, or with Unicode letters -u --font; null: the coded
    // regions are converted.
    const FromFontRequest *fromFont = nullptr;
    // Whether the warnings' lines are counted in the conversion's pass, or
    // not at all, the caller reading the input again for them (a regular
    // file). A row whose engine does not read the document's own bytes
    // (UTF-16) counts them in the pass either way.
    LineCount lines = LineCount::inPass;
    // --devanagari: which coded regions are written in Devanagari. Every
    // row that converts regions takes it: a text (written as with Unicode
    // letters), an RTF document, a Word or OpenDocument document.
    DevanagariRegions devanagari = DevanagariRegions::none;
    // --devanagari-font: the font of those regions, where the document
    // names fonts (an RTF, Word or OpenDocument document).
    const char *devanagariFont = defaultDevanagariFont;
};


// Why a document is not converted, found before anything is written; each
// has its own message.
enum class Refusal {
    none,
    document,   // it cannot be converted: its format, a damaged archive
    fonts,      // its diacritical font cannot be told (--from-font, -u --font)
    readFailed, // reading it failed while its fonts were read ahead
};

struct Opening {
    Refusal refusal = Refusal::none;
    std::string reason;
};

// The refusal of a document encrypted with a password, of whichever kind.
extern const char *const protectedByPassword;


// How the engine converts a kind read as a stream: in the font's codes its
// bytes as they are; in Unicode letters in `unicode`, read as `unicodeText`
// says.
struct StreamForms {
    OutputForm unicode;
    InputText unicodeText;
    ParagraphEnd paragraphs; // what ends a paragraph, for the warnings
};

struct InputFormat;

// An input read as far as its row needs before any output is opened.
struct OpenedInput {
    const InputFormat *format = nullptr;
    StartThenRest start{};
    FileHandle file = noFile; // the regular file it is, where it is one: an archive is read where it stands
    OfficeArchive archive;    // a Word or OpenDocument document
    FontsAhead ahead;         // a document read as a stream, its font table read ahead
    long devanagariFont = -1; // an RTF document's Devanagari font, put into its font table ahead; -1 for none
    OfficeFonts officeFonts;  // a Word or OpenDocument document's fonts, settled
    std::vector<std::string> notes; // what will be done with the fonts, one line each
};

struct InputResult {
    ConversionResult conversion;
    std::string refusal;            // why the document cannot be converted, found while converting it
    std::vector<std::string> notes; // with --from-font or -u --font: what was done with the fonts
    std::vector<std::string> warnings{}; // an office document's warnings of coded regions, said in full
};

// One kind of input.
struct InputFormat {
    const char *name; // as a maintainer calls it, for the tests
    // Whether the document whose first `count` bytes (at most signatureBytes,
    // fewer where it is shorter) are at `start` is of this kind.
    bool (*recognises)(const unsigned char *start, std::size_t count);
    // Whether a regular file of `size` bytes whose first bytes no row
    // recognises is of this kind by its end (a ZIP archive with bytes
    // before it); null where the first bytes tell. A stream cannot be read
    // ahead: it is told by its first bytes alone.
    bool (*recognisesEnd)(FileHandle file, std::uint64_t size);
    // Reads what must be read before the output is opened, as `request`
    // asks (an archive's directory, a font table), or refuses the document.
    Opening (*open)(OpenedInput &input, const InputRequest &request);
    // Converts the opened input into `sink` as `request` asks.
    InputResult (*convert)(OpenedInput &input, ByteSink sink, const InputRequest &request);
    // A kind read as a stream, in either letter form: how the engine
    // converts it (convertStreamedSource). Null for the others.
    const StreamForms *streamed;
    // The decoder of --from-font for a kind read as a stream (from_font.h);
    // null where the kind is decoded otherwise or cannot be.
    FontDecoder decodeFont;
    // Written to standard output only once complete: its conversion can
    // find it damaged midway, which must leave nothing written there.
    bool completeBeforeStandardOutput;
    // Its lines are lines its writer sees, for the warnings' line numbers
    // (an archive's XML has none a user knows).
    bool hasLines;
};

// The rows, each defined in the file of its kind.
extern const InputFormat pdfDocument, compoundFile, officeArchive, utf16Text, rtfDocument, windows1252Text;

// Whether the `count` first bytes at `start` begin with `signature`: for
// the rows' recognisers.
bool beginsWith(const unsigned char *start, std::size_t count, std::string_view signature);

// The row of the document that begins with the `count` bytes at `start`:
// the first in the table that recognises them (a text takes whatever no
// other row does).
const InputFormat &formatOf(const unsigned char *start, std::size_t count);
// The same for the regular file `file` (or noFile): where only a text
// would take its first bytes, the first row that recognises its end.
const InputFormat &formatOf(const unsigned char *start, std::size_t count, FileHandle file);

// Reads the start of the document that `source` gives and opens it as the
// row that recognises it says. `file` is the regular file that `source`
// reads, where it is one, else noFile; the caller keeps both while the
// input is converted. A failed read is left for the conversion to report.
Opening openInput(OpenedInput &input, ByteSource source, FileHandle file, const InputRequest &request);

// The open of an RTF document with Devanagari regions: the start of the
// document read ahead, and its font table given the Devanagari font
// (devanagari_font.h), for convertStreamed.
Opening openWithDevanagariFont(OpenedInput &input, const InputRequest &request);

// Converts the opened input into `sink`, as its row does.
InputResult convertOpenedInput(OpenedInput &input, ByteSink sink, const InputRequest &request);

// The opened input as a source, its first bytes first.
ByteSource startedSource(OpenedInput &input);

// The open and convert of the rows read as a stream: with --from-font or
// -u --font the font table is read ahead by the row's decoder, and the
// document decoded, or converted with the fonts replaced; otherwise
// converted as its forms say.
Opening openStreamed(OpenedInput &input, const InputRequest &request);
InputResult convertStreamed(OpenedInput &input, ByteSink sink, const InputRequest &request);

// The document of `format`, a kind read as a stream, that `source` gives
// from its first byte, converted into `sink` with its letters in `letters`,
// its warnings' lines counted as `lines` says. `devanagari` asks for
// Devanagari regions: a text is then written as with Unicode letters
// whatever `letters` says, an RTF document's other letters as it says.
ConversionResult convertStreamedSource(const InputFormat &format, ByteSource source, ByteSink sink,
                                       LetterForm letters, LineCount lines, DevanagariRequest devanagari = {});

// Converts the document that `source` gives into `sink`, its letters in
// `letters`, by the first row that recognises it among those read as a
// stream in either letter form (an RTF document, else a text): the
// conversion in process, for the fuzz target and the tests, its warnings'
// lines counted in the pass.
ConversionResult convertInput(ByteSource source, ByteSink sink, LetterForm letters,
                              DevanagariRegions devanagari = DevanagariRegions::none);

// The same for --from-font: the document that `source` gives decoded by the
// first row that recognises it among those that have a decoder.
ConversionResult decodeInput(ByteSource source, ByteSink sink, const FromFontRequest &request,
                             FromFontOutcome &outcome);

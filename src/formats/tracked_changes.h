// Tracked changes in Word (.docx) and OpenDocument text (.odt) documents.
//
// A document saved with changes tracked holds two readings of each story:
// the text as it reads now, every change accepted (insertions in, deletions
// out, moved text at its new place, a deleted paragraph end joining its two
// paragraphs), and the text as it read before, every change rejected. The
// engine's stream of a story is the accepted reading, so that it converts
// exactly as the same document with the changes accepted would. What a
// deletion holds is no text of that reading:
//   .docx  the content of w:del and w:moveFrom (their w:delText runs); an
//          empty w:del or w:moveFrom in a paragraph's properties deletes the
//          paragraph's end, which then joins the paragraph to the next;
//   .odt   the deletions of text:tracked-changes, each stored with the text
//          it took out before the body; the body shows the text as it reads
//          now, a text:change mark where each deletion was, and
//          text:change-start and text:change-end around each insertion.
//
// The deleted text is converted as it read before the change: in the
// rejected reading, from the state of the text before it, so that
// rejecting the change gives the right letters too. The two readings are
// two readings of the part: a part is converted as it always was until its
// first change; from there it is read once to collect the readings (its
// output dropped: the engine still decides the stories' bars, as it will
// when the part is written), the deleted passages and the places around
// each change are converted on their own, and the part is read again to be
// written, from where the output stood. Where a typed sequence or a bar spans a change's
// boundary, so that no one conversion serves both readings, the accepted
// reading wins and a warning names the place.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "output/devanagari.h"
#include "output/output_form.h"

struct XmlScanner;

// Which reading a read of the part is for.
enum class ChangePass : std::uint8_t {
    first,      // the conversion as without changes: stops at the first change
    collecting, // every text of both readings, labelled, for the collector
    accepted,   // the output: deleted text replaced by its conversion
};

// What a piece of text is to the two readings.
enum class PieceKind : std::uint8_t {
    unchanged, // in both
    inserted,  // in the accepted reading only
    deleted,   // in the rejected reading only, where it stands
    stored,    // .odt: a deletion's text in text:tracked-changes, which belongs at its mark
};

// What the scanner keeps of the changes around the tag it reads.
struct TrackedChangeState {
    ChangePass pass = ChangePass::first;
    bool found = false;                  // a change was read
    // Every tag goes to noteTrackedChange, not only those of a change: in
    // the .odt store, and where a paragraph's end is deleted (its w:p and
    // the next are joined).
    bool watching = false;
    std::uint32_t deletedMarkDepth = 0;  // the depth of the w:p whose end is deleted; 0 for none
    std::uint32_t joinedDepth = 0;       // the depth of the w:p that the next one at that depth goes on; 0 for none
    std::uint32_t deletionDepth = 0;     // the depth of the deletion being read (w:del, w:moveFrom, text:deletion)
    std::uint32_t insertionDepth = 0;    // .docx: the depth of the w:ins or w:moveTo being read
    std::uint32_t propertiesDepth = 0;   // .docx: the depth of the paragraph's properties (w:pPr) being read
    std::uint32_t storeDepth = 0;        // .odt: the depth of text:tracked-changes
    std::uint32_t openInsertions = 0;    // .odt: insertions begun in the body and not ended
    std::uint64_t boundaries = 0;        // the places where a change begins or ends, read so far
    std::uint64_t marks = 0;             // .odt: the deletions' marks read so far in the body
    std::string region;                  // .odt: the changed region being read in the store
    std::map<std::string, bool, std::less<>> insertions; // .odt: each changed region's id, true for an insertion
    const std::vector<bool> *standIns = nullptr; // accepted pass: the boundaries that take a stand-in
};

// A paragraph's properties (w:pPr, the outermost: a change of them holds
// one of its own) are where an empty w:del deletes the paragraph's end,
// in their w:rPr; an empty w:del anywhere else (a table row's w:trPr)
// deletes no paragraph end. Called by the stories' rows for every w:pPr,
// of every document: inline, a couple of compares.
inline void noteParagraphProperties(TrackedChangeState &changes, bool endTag, bool emptyElement, std::uint32_t depth)
{
    if (!endTag && !emptyElement && changes.propertiesDepth == 0)
        changes.propertiesDepth = depth;
    else if (endTag && depth + 1 == changes.propertiesDepth)
        changes.propertiesDepth = 0;
}

// The tag just read (at its '>', whose bytes end `markup`; scanner.name,
// endTag, emptyElement and depth after it), an element of a change (the
// scanner's table, Role::change) or any tag while `watching`: where it is
// one the changes take, what it means to the stories (scanner.event,
// scanner.skipDepth) and true; false for any other, left to the stories'
// own rows.
bool noteTrackedChange(XmlScanner &scanner, std::string_view markup);

// What the piece of text the scanner reads now is to the readings.
PieceKind pieceKind(const TrackedChangeState &changes);

// What the collection gives the accepted pass, and the warnings.
struct TrackedPlan {
    std::vector<bool> standIns;           // by boundary: a stand-in there changes nothing and keeps each side's letters on its side
    std::vector<std::string> deletedText; // each piece of deleted text, converted, as XML character data, in the part's order
    std::vector<std::string> warnings;    // where a change spans a sequence or a bar
};

// How the engine converts the part's text: what convertPart hands it.
struct TextConversion {
    OutputForm form;
    bool utf8Output;               // the engine's bytes read back as UTF-8 (else as Windows-1252)
    DevanagariRegions devanagari;  // which regions are written in Devanagari
};

// The readings of one part, given piece by piece in the part's order by
// the collecting read, and what follows from them.
class ReadingsCollector {
public:
    // A place where a change begins or ends comes before the next piece;
    // `where` names its story and paragraph as the warning says them.
    void boundary(std::string where) { addPlace(std::move(where), true); }
    // .odt: a deletion's mark: the next stored deletion stood here.
    void mark();
    // A piece of text in the engine's form, as the part's one stream holds
    // it (its stories kept apart by what is staged between them).
    void piece(PieceKind kind, std::string_view bytes);

    TrackedPlan finish(const TextConversion &conversion);

    // The bytes the collection holds: the deleted text and the places
    // around the changes, which the reader bounds.
    std::size_t held() const { return held_; }

private:
    struct Reading {
        std::string tail;      // the last bytes of the reading, for the places after
        bool inRegion = false; // a region is open at its end
    };
    struct Deletion {
        std::vector<std::string> pieces; // in the engine's form
        bool inRegion = false;           // a region is open before it, in the rejected reading
        bool placed = false;             // its place in the rejected reading is known
    };
    // The text on each side of a place in one reading, as far as its test
    // needs, and whether a region is open where that text begins.
    struct Window {
        std::string before, after;
        bool inRegion = false;
        bool afterClosed = false;
    };
    // A place where a change begins or ends, in both readings.
    struct Place {
        Window accepted, rejected;
        std::string where;    // the story and paragraph, as the warning names them
        bool counted = false; // one of the scanner's boundaries, which may take a stand-in
        bool oddBars = false; // the change before it holds an odd number of bars
    };

    void addPlace(std::string where, bool counted);
    void feed(bool accepted, std::string_view bytes);

    Reading accepted_, rejected_;
    std::vector<Place> places_;
    std::vector<std::size_t> openAccepted_, openRejected_; // places whose text after is still being read
    std::vector<Deletion> deletions_;
    std::size_t storedNext_ = 0; // .odt: the stored deletion the next mark places
    bool inDeletion_ = false;    // the last piece was deleted text of the deletion last begun
    bool changeOddBars_ = false; // the change since the last place holds an odd number of bars
    std::size_t held_ = 0;       // see held()
};

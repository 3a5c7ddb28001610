#include "tracked_changes.h"

#include <algorithm>

#include "engine/conversion.h"
#include "office_text.h"
#include "xml_text.h"

namespace {

// --- The scanner's side: the elements of a change --------------------------

// The value of the attribute `name` in the last tag of `markup`, its
// references left as they stand (the ids compared are plain names).
std::string_view attributeOfLastTag(std::string_view markup, std::string_view name)
{
    const std::size_t open = markup.rfind('<');
    if (open == std::string_view::npos)
        return {};
    const std::string_view tag = markup.substr(open);
    for (std::size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
        std::size_t value = at + name.size();
        if (tag[at - 1] != ' ' && tag[at - 1] != '\t' && tag[at - 1] != '\n' && tag[at - 1] != '\r')
            continue;
        while (value < tag.size() && (tag[value] == ' ' || tag[value] == '='))
            ++value;
        if (value >= tag.size() || (tag[value] != '"' && tag[value] != '\''))
            continue;
        const std::size_t end = tag.find(tag[value], value + 1);
        if (end != std::string_view::npos)
            return tag.substr(value + 1, end - value - 1);
    }
    return {};
}

// A place where a change begins or ends: counted in every read of the
// part alike, and in the accepted read given a stand-in where the
// collection found that one changes nothing there.
void noteBoundary(XmlScanner &scanner, TrackedChangeState &changes)
{
    const std::uint64_t index = changes.boundaries++;
    if (changes.pass == ChangePass::accepted && changes.standIns != nullptr && index < changes.standIns->size() &&
        (*changes.standIns)[std::size_t(index)])
        scanner.event = TagEvent::standIn;
}

// A paragraph's end deleted in its properties (w:pPr/w:rPr/w:del): the
// paragraph goes on into the next at its depth, which then neither ends
// nor begins one, as the word processor shows it once the change is
// accepted. An empty next paragraph (<w:p/>) holds nothing to join: it
// is one of its own.
bool joinParagraphs(XmlScanner &scanner, TrackedChangeState &changes)
{
    if (changes.deletedMarkDepth == 0 && changes.joinedDepth == 0)
        return false;
    if (scanner.endTag) {
        if (changes.deletedMarkDepth == 0 || scanner.depth + 1 != changes.deletedMarkDepth)
            return false;
        changes.joinedDepth = changes.deletedMarkDepth;
        changes.deletedMarkDepth = 0;
        return true;
    }
    const std::uint32_t depth = scanner.emptyElement ? scanner.depth + 1 : scanner.depth;
    if (changes.joinedDepth == 0 || depth != changes.joinedDepth)
        return false;
    changes.joinedDepth = 0;
    return !scanner.emptyElement;
}

// w:del and w:moveFrom hold deleted runs, w:ins and w:moveTo inserted
// ones; empty, in a paragraph's properties, they delete or insert its end.
bool noteWordChange(XmlScanner &scanner, TrackedChangeState &changes)
{
    const std::string_view name = scanner.name;
    if (name == "w:p")
        return joinParagraphs(scanner, changes);
    const bool deletion = name == "w:del" || name == "w:moveFrom";
    if (!deletion && name != "w:ins" && name != "w:moveTo")
        return false;
    changes.found = true;
    const bool start = !scanner.endTag, empty = start && scanner.emptyElement;
    std::uint32_t &depth = deletion ? changes.deletionDepth : changes.insertionDepth;
    if (empty) {
        // In the properties of a paragraph's mark (w:p/w:pPr/w:rPr): the
        // only child of w:pPr that holds a w:del.
        if (deletion && changes.propertiesDepth != 0 && scanner.depth == changes.propertiesDepth + 1)
            changes.deletedMarkDepth = changes.propertiesDepth - 1;
    } else if (start && deletion && changes.pass == ChangePass::first) {
        scanner.skipDepth = scanner.depth; // ended by the stories' own skip
    } else if (start && depth == 0) {
        depth = scanner.depth;
        noteBoundary(scanner, changes);
    } else if (!start && depth != 0 && scanner.depth < depth) {
        depth = 0;
        noteBoundary(scanner, changes);
    }
    return true;
}

// text:tracked-changes stores, before the body, each changed region: a
// deletion with its text, an insertion or a change of format with none.
// Inside it no tag means anything to the stories.
void noteStoredChange(XmlScanner &scanner, TrackedChangeState &changes, std::string_view markup)
{
    const std::string_view name = scanner.name;
    const bool start = !scanner.endTag;
    if (name == "text:tracked-changes" && !start) {
        changes.storeDepth = 0;
    } else if (name == "text:changed-region" && start) {
        changes.region = attributeOfLastTag(markup, "text:id");
    } else if (name == "text:insertion" && start) {
        changes.insertions[changes.region] = true;
    } else if (name == "text:deletion" && start && !scanner.emptyElement) {
        changes.insertions[changes.region] = false;
        changes.deletionDepth = scanner.depth;
        noteBoundary(scanner, changes);
    } else if (name == "text:deletion" && !start) {
        changes.deletionDepth = 0;
    }
    scanner.event = TagEvent::none;
}

bool isInsertion(const TrackedChangeState &changes, std::string_view id)
{
    const auto found = changes.insertions.find(id);
    return found != changes.insertions.end() && found->second;
}

bool noteOpenDocumentChange(XmlScanner &scanner, TrackedChangeState &changes, std::string_view markup)
{
    if (changes.storeDepth != 0) {
        noteStoredChange(scanner, changes, markup);
        return true;
    }
    const std::string_view name = scanner.name;
    if (name == "text:tracked-changes") {
        changes.found = true;
        if (scanner.endTag || scanner.emptyElement)
            return true;
        if (changes.pass == ChangePass::first)
            scanner.skipDepth = scanner.depth;
        else
            changes.storeDepth = scanner.depth;
        return true;
    }
    // A deletion's mark: where its text stood.
    if (name == "text:change") {
        ++changes.marks;
        noteBoundary(scanner, changes);
        return true;
    }
    const bool begins = name == "text:change-start";
    if (begins || name == "text:change-end") {
        if (!isInsertion(changes, attributeOfLastTag(markup, "text:change-id")))
            return true; // a change of format: the text is in both readings
        if (begins)
            ++changes.openInsertions;
        else if (changes.openInsertions > 0)
            --changes.openInsertions;
        noteBoundary(scanner, changes);
        return true;
    }
    return false;
}

} // namespace

bool noteTrackedChange(XmlScanner &scanner, std::string_view markup)
{
    TrackedChangeState &changes = scanner.changes;
    const bool taken = scanner.elements == TextElements::wordRuns ? noteWordChange(scanner, changes)
                                                                   : noteOpenDocumentChange(scanner, changes, markup);
    changes.watching = changes.storeDepth != 0 || changes.deletedMarkDepth != 0 || changes.joinedDepth != 0;
    return taken;
}

PieceKind pieceKind(const TrackedChangeState &changes)
{
    if (changes.deletionDepth != 0)
        return changes.storeDepth != 0 ? PieceKind::stored : PieceKind::deleted;
    if (changes.insertionDepth != 0 || changes.openInsertions != 0)
        return PieceKind::inserted;
    return PieceKind::unchanged;
}

// --- The collector: both readings, and what follows from them --------------

namespace {

// The text kept on each side of a place for its test: from the last byte
// that no sequence crosses (a space, a bar, an element's stand-in, a
// paragraph's end) before it, and up to the first after it, within these.
constexpr std::size_t longestBefore = 256;
constexpr std::size_t longestAfter = 64;

bool endsEverySequence(unsigned char byte)
{
    return byte == ' ' || byte == '|' || byte == elementStandIn || byte == paragraphEndMark || byte == '\n';
}

bool oddBars(std::string_view bytes)
{
    return std::count(bytes.begin(), bytes.end(), '|') % 2 != 0;
}

// The engine's output of `bytes` alone, in `conversion`'s form, with the
// bytes handed over a piece at a time (after a first '|' where a region is
// open before them): what it wrote before each piece after the first was
// read goes to the piece before, as in a part.
std::vector<std::string> convertPieces(const std::vector<std::string> &pieces, bool inRegion,
                                       const TextConversion &conversion)
{
    struct Run {
        const std::vector<std::string> *pieces;
        std::size_t piece = 0, at = 0;
        bool prefixGiven = false;
        bool inRegion = false;
        std::vector<std::string> out;
    } run{&pieces, 0, 0, false, inRegion, std::vector<std::string>(std::max<std::size_t>(pieces.size(), 1))};
    auto read = [](void *context, unsigned char *buffer, std::size_t size, std::string &) -> std::ptrdiff_t {
        Run &r = *static_cast<Run *>(context);
        if (r.inRegion && !r.prefixGiven) {
            r.prefixGiven = true;
            buffer[0] = '|';
            return 1;
        }
        while (r.piece < r.pieces->size() && r.at == (*r.pieces)[r.piece].size()) {
            if (r.piece + 1 == r.pieces->size())
                return 0;
            ++r.piece;
            r.at = 0;
        }
        if (r.piece >= r.pieces->size())
            return 0;
        const std::string &piece = (*r.pieces)[r.piece];
        const std::size_t count = std::min(size, piece.size() - r.at);
        std::copy_n(piece.data() + r.at, count, buffer);
        r.at += count;
        return std::ptrdiff_t(count);
    };
    auto write = [](void *context, const void *bytes, std::size_t size, std::string &) -> std::ptrdiff_t {
        Run &r = *static_cast<Run *>(context);
        r.out[std::min(r.piece, r.out.size() - 1)].append(static_cast<const char *>(bytes), size);
        return std::ptrdiff_t(size);
    };
    convertDocument({read, &run}, {write, &run}, conversion.form, ParagraphEnd::lineEnd, InputText::officeText,
                    LineCount::notCounted, conversion.devanagari);
    return run.out;
}

std::string convertAlone(const std::string &bytes, bool inRegion, const TextConversion &conversion)
{
    return convertPieces({bytes}, inRegion, conversion).front();
}

// Whether the text before and after a place converts the same with an
// element's stand-in between (which the output then drops): no sequence,
// no waiting vowel and no mark spans the place.
bool standInChangesNothing(const std::string &before, const std::string &after, bool inRegion,
                           const TextConversion &conversion)
{
    if (before.empty() || after.empty())
        return true;
    std::string apart = convertAlone(before + char(elementStandIn) + after, inRegion, conversion);
    apart.erase(std::remove(apart.begin(), apart.end(), char(elementStandIn)), apart.end());
    return apart == convertAlone(before + after, inRegion, conversion);
}

} // namespace

void ReadingsCollector::feed(bool accepted, std::string_view bytes)
{
    Reading &reading = accepted ? accepted_ : rejected_;
    std::vector<std::size_t> &open = accepted ? openAccepted_ : openRejected_;
    for (std::size_t i = 0; i < open.size();) {
        Window &window = accepted ? places_[open[i]].accepted : places_[open[i]].rejected;
        for (std::size_t taken = 0; taken < bytes.size() && !window.afterClosed;) {
            const unsigned char byte = static_cast<unsigned char>(bytes[taken++]);
            window.after += char(byte);
            window.afterClosed = endsEverySequence(byte) || window.after.size() >= longestAfter;
        }
        if (window.afterClosed)
            open.erase(open.begin() + std::ptrdiff_t(i));
        else
            ++i;
    }
    if (oddBars(bytes))
        reading.inRegion = !reading.inRegion;
    reading.tail.append(bytes);
    if (reading.tail.size() > 2 * longestBefore)
        reading.tail.erase(0, reading.tail.size() - longestBefore);
}

namespace {

// The end of a reading as the text before a place: from the last byte
// that ends every sequence (not itself) on, and the region state there.
void windowBefore(const std::string &tail, bool inRegionAtEnd, std::string &before, bool &inRegion)
{
    std::size_t from = tail.size() > longestBefore ? tail.size() - longestBefore : 0;
    for (std::size_t i = tail.size(); i > from; --i)
        if (endsEverySequence(static_cast<unsigned char>(tail[i - 1]))) {
            from = i;
            break;
        }
    before = tail.substr(from);
    inRegion = inRegionAtEnd != oddBars(before);
}

} // namespace

void ReadingsCollector::addPlace(std::string where, bool counted)
{
    Place place;
    windowBefore(accepted_.tail, accepted_.inRegion, place.accepted.before, place.accepted.inRegion);
    windowBefore(rejected_.tail, rejected_.inRegion, place.rejected.before, place.rejected.inRegion);
    place.where = std::move(where);
    place.counted = counted;
    place.oddBars = changeOddBars_;
    changeOddBars_ = false;
    held_ += sizeof(Place) + place.accepted.before.size() + place.rejected.before.size() + 2 * longestAfter +
             place.where.size();
    places_.push_back(std::move(place));
    openAccepted_.push_back(places_.size() - 1);
    openRejected_.push_back(places_.size() - 1);
    inDeletion_ = false;
}

void ReadingsCollector::mark()
{
    while (storedNext_ < deletions_.size() && deletions_[storedNext_].placed)
        ++storedNext_;
    if (storedNext_ == deletions_.size())
        return;
    Deletion &deletion = deletions_[storedNext_++];
    deletion.placed = true;
    deletion.inRegion = rejected_.inRegion;
    for (const std::string &piece : deletion.pieces) {
        changeOddBars_ = changeOddBars_ != oddBars(piece);
        feed(false, piece);
    }
    // Where the deleted text ends, in the rejected reading; in the accepted
    // one the same place as the mark.
    addPlace(places_.empty() ? std::string() : places_.back().where, false);
}

void ReadingsCollector::piece(PieceKind kind, std::string_view bytes)
{
    switch (kind) {
    case PieceKind::unchanged:
        feed(true, bytes);
        feed(false, bytes);
        break;
    case PieceKind::inserted:
        changeOddBars_ = changeOddBars_ != oddBars(bytes);
        feed(true, bytes);
        break;
    case PieceKind::deleted:
    case PieceKind::stored:
        if (!inDeletion_) {
            deletions_.push_back({{}, rejected_.inRegion, kind == PieceKind::deleted});
            inDeletion_ = true;
        }
        deletions_.back().pieces.emplace_back(bytes);
        held_ += bytes.size();
        if (kind == PieceKind::deleted) {
            changeOddBars_ = changeOddBars_ != oddBars(bytes);
            feed(false, bytes);
        }
        break;
    }
}

TrackedPlan ReadingsCollector::finish(const TextConversion &conversion)
{
    TrackedPlan plan;
    std::vector<std::string> warned;
    for (const Place &place : places_) {
        const bool accepted = standInChangesNothing(place.accepted.before, place.accepted.after,
                                                    place.accepted.inRegion, conversion);
        const bool rejected = standInChangesNothing(place.rejected.before, place.rejected.after,
                                                    place.rejected.inRegion, conversion);
        if (place.counted)
            plan.standIns.push_back(accepted);
        if ((!accepted || !rejected || place.oddBars) &&
            std::find(warned.begin(), warned.end(), place.where) == warned.end()) {
            warned.push_back(place.where);
            plan.warnings.push_back(place.where + ": a tracked change in a coded region: accept or reject it "
                                                  "and convert again for both readings to be right");
        }
    }
    // Each deletion's text let go once converted: no more than the one
    // being converted is held twice.
    for (Deletion &deletion : deletions_) {
        const std::vector<std::string> out = convertPieces(deletion.pieces, deletion.inRegion, conversion);
        const std::size_t count = deletion.pieces.size();
        std::vector<std::string>().swap(deletion.pieces);
        for (std::size_t i = 0; i < count; ++i) {
            ConvertedTextReader reader;
            reader.bytes = conversion.utf8Output ? ConvertedBytes::utf8 : ConvertedBytes::windows1252;
            std::string text;
            readConvertedText(reader, reinterpret_cast<const unsigned char *>(out[i].data()), out[i].size(), text);
            endConvertedText(reader, text);
            plan.deletedText.push_back(std::move(text));
        }
    }
    return plan;
}

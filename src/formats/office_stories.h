// The stories of an office document: the body, each header and footer,
// each note, comment and text box, each converted as a stream of its own
// (office_document.cpp keeps the engine to that), and the warnings of a
// coded region that runs over a paragraph end or is never closed, which
// name the story and the paragraph where the region opened and quote its
// first words as typed, so that a user finds it with the word processor's
// search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "xml_text.h"

// A coded region open in a story, as the part's conversion follows it.
struct OpenRegion {
    bool open = false;
    std::int64_t openedAt = -1;  // the engine's offset of the '|' that opened it (regionOpenedAt)
    std::uint32_t paragraph = 0; // the paragraph of its story it opened in, from 1
    std::string words;           // its first words as typed, from its '|', as far as they are read
    bool wordsDone = false;      // its quote is complete (five words, or its paragraph ended)
    bool ranOver = false;        // it ran over a paragraph end
};

struct Story {
    StoryKind kind = StoryKind::body;
    std::uint32_t number = 0;     // from 1 for the numbered kinds; 0 for a story without a number
    // Its paragraphs are those the part's scan counts (XmlScanner::paragraphs)
    // but those before it and those of the stories inside it.
    std::uint32_t paragraphsBefore = 0;
    std::uint32_t paragraphsInside = 0;
    bool quiet = false;           // a second copy of a story (mc:Fallback): warned of in the first
    bool regionHeld = false;      // its region was closed where an inner story began, to open again after it
    OpenRegion region;
};

// What the document's stories share: their numbering, and the warnings,
// the first few kept and the others counted, as for an RTF document.
struct DocumentStories {
    std::uint32_t counted[8] = {}; // the stories begun so far, by kind
    std::vector<std::string> warnings;
    std::int64_t warningCount = 0;
};

// The story of a kind that begins: numbered in document order where the
// kind is (notes, comments, text boxes) and `numbered` (a note separator
// is none), silent where `quiet`.
// `paragraphsBefore` are the part's paragraphs before it.
Story beginStory(DocumentStories &stories, StoryKind kind, bool numbered, bool quiet, std::uint32_t paragraphsBefore);

// The story as the warnings name it: "body", "footnote 3".
std::string nameOf(const Story &story);

// A region of `story` that ran over a paragraph end and was closed, or that
// its story ends in: a warning, unless the story is a second copy.
void warnOfRegion(DocumentStories &stories, const Story &story, bool neverClosed);

// More of the region's text in the engine's form (office_text.h), read
// after its '|', for its quote: up to five words.
void quoteMore(OpenRegion &region, const unsigned char *bytes, std::size_t size);

// The warnings as the messages say them, the rest counted on a last line.
std::vector<std::string> storyWarningTexts(const DocumentStories &stories);

#include "office_stories.h"

#include "office_text.h"

namespace {

// The most words a warning quotes, and the most bytes it keeps of them.
constexpr std::size_t quotedWords = 5;
constexpr std::size_t longestQuote = 200;
constexpr std::size_t keptWarnings = 3;

// How each kind of story is named in a warning, in StoryKind's order; the
// numbered kinds count their stories from 1.
struct StoryName {
    const char *name;
    bool numbered;
};
constexpr StoryName storyNames[] = {
    {"body",     false},
    {"header",   false},
    {"footer",   false},
    {"footnote", true},
    {"endnote",  true},
    {"note",     true},
    {"comment",  true},
    {"text box", true},
};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The words of `text`, spaces between them made one, at most `most`; `more`
// says whether more began after them.
std::string firstWords(const std::string &text, std::size_t most, bool &more)
{
    std::string words;
    std::size_t count = 0;
    more = false;
    for (std::size_t i = 0; i < text.size();) {
        while (i < text.size() && isSpace(text[i]))
            ++i;
        if (i == text.size())
            break;
        if (count == most) {
            more = true;
            break;
        }
        const std::size_t start = i;
        while (i < text.size() && !isSpace(text[i]))
            ++i;
        if (count++ > 0)
            words += ' ';
        words.append(text, start, i - start);
    }
    return words;
}

} // namespace

Story beginStory(DocumentStories &stories, StoryKind kind, bool numbered, bool quiet, std::uint32_t paragraphsBefore)
{
    Story story;
    story.paragraphsBefore = paragraphsBefore;
    story.kind = kind;
    story.quiet = quiet;
    const std::size_t index = static_cast<std::size_t>(kind);
    if (storyNames[index].numbered && numbered && !quiet)
        story.number = ++stories.counted[index];
    return story;
}

std::string nameOf(const Story &story)
{
    std::string name = storyNames[static_cast<std::size_t>(story.kind)].name;
    if (story.number != 0)
        name += " " + std::to_string(story.number);
    return name;
}

void warnOfRegion(DocumentStories &stories, const Story &story, bool neverClosed)
{
    if (story.quiet)
        return;
    if (stories.warnings.size() < keptWarnings) {
        bool more;
        const std::string quote = firstWords(story.region.words, quotedWords, more);
        stories.warnings.push_back(nameOf(story) + ", paragraph " + std::to_string(story.region.paragraph) +
                                   ": a coded region (\"" + quote + "\") " +
                                   (neverClosed ? "is never closed" : "runs over a paragraph end"));
    }
    ++stories.warningCount;
}

void quoteMore(OpenRegion &region, const unsigned char *bytes, std::size_t size)
{
    if (region.wordsDone)
        return;
    appendTypedText(bytes, size, region.words);
    bool more;
    firstWords(region.words, quotedWords, more);
    if (more || region.words.size() > longestQuote)
        region.wordsDone = true;
}

std::vector<std::string> storyWarningTexts(const DocumentStories &stories)
{
    std::vector<std::string> texts = stories.warnings;
    const std::int64_t rest = stories.warningCount - std::int64_t(stories.warnings.size());
    if (rest > 0)
        texts.push_back(std::to_string(rest) + " more coded regions whose bars do not pair up");
    return texts;
}

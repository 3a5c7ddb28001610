// A text: Windows-1252, or UTF-8, or both mixed; what every document is
// that no other row recognises. In the font's codes its bytes are read as
// they are; in Unicode letters it is read as UTF-8 where it is
// (engine/utf8_input.h) and written as UTF-8. A paragraph ends at a line end.
#include "input.h"

namespace {

bool anyBytes(const unsigned char *, std::size_t)
{
    return true;
}

constexpr StreamForms textForms = {OutputForm::utf8Text, InputText::utf8, ParagraphEnd::lineEnd};

} // namespace

extern const InputFormat windows1252Text = {
    .name = "text",
    .recognises = anyBytes,
    .recognisesEnd = nullptr,
    .open = openStreamed,
    .convert = convertStreamed,
    .streamed = &textForms,
    .decodeFont = decodeFontText,
    .completeBeforeStandardOutput = false,
    .hasLines = true,
};

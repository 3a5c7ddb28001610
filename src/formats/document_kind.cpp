/*
 * Tells RTF from other input by its first bytes and picks the output form from that kind and the
 * letters asked for.
 */
#include "document_kind.h"

#include <cstring>

DocumentKind documentKindOf(const unsigned char *start, std::size_t count)
{
    constexpr char rtfStart[] = "{\\rtf";
    static_assert(sizeof rtfStart - 1 == documentKindBytes);
    // Testing the count first keeps memcmp inside a shorter input, which counts as text.
    const bool rtf = count >= documentKindBytes && std::memcmp(start, rtfStart, documentKindBytes) == 0;
    return rtf ? DocumentKind::rtf : DocumentKind::windows1252Text;
}

OutputForm outputFormFor(DocumentKind kind, LetterForm letters)
{
    if (letters == LetterForm::fontCodes)
        return OutputForm::fontCodes;
    switch (kind) {
    case DocumentKind::rtf:
        return OutputForm::rtfGroups;
    case DocumentKind::windows1252Text:
        return OutputForm::utf8Text;
    }
    return OutputForm::utf8Text;
}

// The Devanagari regions of a Word (.docx) or OpenDocument text (.odt)
// document, written as characters, set in the Devanagari font: the
// conversion's text parts rewritten on their way out.
//
// In a .docx a run that holds Devanagari gets the font as its
// complex-script font (w:rFonts w:cs), merged into its w:rPr: an
// w:rFonts of its own keeps its other fonts, and loses a complex-script
// theme font (w:cstheme), which would win over w:cs. A run that holds
// more markup than can be held (a text box's whole story, say) is written
// as it stands.
//
// In a .odt each stretch of Devanagari characters in a paragraph is put in
// a span of a text style of the part's own (an automatic style) whose
// style:font-name-complex is a font-face declaration of the font, both
// added to the part's declarations, which are made where it has none.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "letter_form.h"
#include "office_document.h"

// Converts the archive into `sink` as convertOfficeArchive does, the
// regions that `devanagari` names written in Devanagari and set in `font`.
OfficeResult convertOfficeDevanagari(OfficeArchive &archive, ByteSink sink, LetterForm letters,
                                     DevanagariRegions devanagari, const std::string &font);

// No formatting splits a syllable (an akshara: its consonants with their
// viramas, its vowel sign, a following anusvara or visarga), which a reader
// would shape in two (भगवद्ग◌ीता): where a piece of text ends inside one,
// the rest of it, written after the markup that follows, goes back to the
// end of the piece it began in. What is still to come of the syllable:
enum class SyllableRest : std::uint8_t {
    none,       // it is complete: nothing goes back
    consonant,  // the consonant the writer holds, and what may follow it
    vowel,      // the vowel letter the writer holds, and an anusvara or visarga
    afterConsonant, afterVirama, afterVowel, // within it, after its last character written
};

// At the end of a piece whose converted text is `text`: what of the
// syllable it ends in is still to come (the Devanagari writer's held
// letters, or the last character written).
SyllableRest syllableRestAfter(std::string_view text);

// How many bytes at the start of `text`, converted after the markup,
// continue the syllable; `rest` becomes what is still to come after them
// (none once the syllable is complete, or `text` ends it).
std::size_t syllableContinued(SyllableRest &rest, std::string_view text);

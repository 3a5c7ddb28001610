// The converter: the scan loop and the operations that turn coded text into
// target codes. The converter objects hold nothing; everything they work on
// is the conversion state (state.h).
#pragma once

#include <cstdint>

#include "char_value.h"
#include "output/output_form.h"
#include "stream.h"

// The interface. run is the scan loop; it hands each coded region to
// convertRegion, which reaches the rest through the same interface.
class Converter {
public:
    void run();

    virtual void convertRegion() = 0;     // a coded region, from the character in current on
    virtual void dispatchMark() = 0;      // the mark character in current
    virtual void afterDot() = 0;          // the character after '.'
    virtual void afterSemicolon() = 0;    // the character after ';'
    virtual void afterColon() = 0;        // the character after ':'
    virtual void afterUnderscore() = 0;   // the character after '_'
    virtual void afterQuote() = 0;        // the character after '"'
    virtual void afterAsterisk() = 0;     // the character after '*'
    virtual void accentedSLower() = 0;    // writes accentedSLowerCode (font_codes.h)
    virtual void accentedSUpper() = 0;    // writes accentedSUpperCode
    virtual void accentedNLower() = 0;    // writes accentedNLowerCode
    virtual void accentedNUpper() = 0;    // writes accentedNUpperCode

protected:
    // Converters are never destroyed through the interface (the one object
    // lives for the whole process), so there is no virtual destructor.
    ~Converter() = default;
};

// The one implementation.
class DiacriticConverter final : public Converter {
public:
    void convertRegion() override;
    void dispatchMark() override;
    void afterDot() override;
    void afterSemicolon() override;
    void afterColon() override;
    void afterUnderscore() override;
    void afterQuote() override;
    void afterAsterisk() override;
    void accentedSLower() override;
    void accentedSUpper() override;
    void accentedNLower() override;
    void accentedNUpper() override;

private:
    // convertRegion, built once for each output form, and its writer of
    // the long vowel of a doubled or circumflexed vowel.
    template <OutputForm form>
    void convertRegionIn();
    void convertDevanagariRegion();
    template <OutputForm form>
    static void writeLongVowel(CharValue vowel);
};

// The backslash in current: a control symbol, an RTF hex escape, or a
// curly quote's escape or control word that stands for '"' (its sequence
// written through `converter`).
void handleBackslash(Converter &converter);

// A Devanagari region: opened with its '|' at `bar` (by openRegionAt)
// where the conversion writes it in Devanagari, and ended as it closes or
// the input ends (scan.cpp).
void openDevanagariRegion(const unsigned char *bar);
void closeDevanagariRegion();

// Whether '"' followed by `after` makes a sequence, and writing it: for a
// curly double quote, which stands for '"' before such a letter only.
bool startsQuoteSequence(CharValue after);
void writeQuoteSequence(Converter &converter, CharValue after);
// An escape whose backslash and apostrophe have been read, inside a coded
// region and outside one.
void translateEscapeCoded();
void translateEscapeOutside();

// The code that '.' followed by `after` stands for, 0 where the two begin
// no such sequence: for the region loop, which writes the common dot
// sequences itself.
std::uint8_t dotSequenceCode(unsigned char after);

// For an output whose bytes per input byte are bounded (font codes, UTF-8
// text), the common letters of a coded region from `at.in` on: plain bytes,
// doubled and circumflexed vowels and dot sequences, written from `at.out`
// on. Returns where both stopped: the
// input at a '|' (the one that closes the region, or the sentinel), at any
// other mark, or at a vowel that is the last byte of the buffer. The
// positions go in and out by value, so that a caller's stay in registers.
struct RegionPosition {
    const unsigned char *in;
    OutputByte *out;
};
template <OutputForm form>
RegionPosition convertLettersTo(RegionPosition at);

// Free writers of fixed codes.
void routeAccentedN();
void routeAccentedS();
void writeAccentedNLower();
void writeAccentedNUpper();
void writeAccentedSLower();
void writeAccentedSUpper();
void writeMarkedNLower();
void writeMarkedNUpper();
void writeMarkedMLower();

// The copy of plain text for UTF-8 text output, the scan loop's path for
// the bytes outside coded regions when the output is UTF-8 (scan.cpp picks
// it once, before the scan).
#pragma once

#include "engine/char_io.h"
#include "output/target_output.h"

// The UTF-8 text output's copy of plain text outside coded regions: the
// counterpart of copyPlainText (char_io.h), each byte decoded. It writes
// `first`, the byte just read, then the input after it up to the next '|',
// which it takes and opens the region with, or backslash, or to the '|'
// sentinel at the end of the buffer; a region of letters only it converts
// and goes on after. The ASCII bytes are copied a chunk at a time
// (copyToStop), and each byte above 0x7F decoded in between.
inline void copyPlainTextAsUtf8(CharValue first)
{
    writeCopiedByte(first);
    const unsigned char *in = inputStream.next;
    OutputByte *out = outputStream.next;
    for (;;) {
        copyToStop<CopyStops::highBytesToo>(in, out);
        const unsigned char byte = *in;
        if (byte <= 0x7F) {
            // A '|' of the input opens a coded region, which may end here
            // too; the sentinel is left for readChar, which refills. A
            // backslash is the scan loop's.
            if (byte == '|' && in != inputStream.end) {
                ++in;
                if (convertRegionOfLetters<OutputForm::utf8Text>(in, out))
                    continue;
            }
            break;
        }
        out = putEntry(out, windows1252Utf8[byte]);
        ++in;
    }
    inputStream.next = in;
    outputStream.next = out;
}

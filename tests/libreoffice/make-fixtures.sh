#!/usr/bin/env bash
# Remakes the document's input forms from document.fodt; the test reads the
# committed files and never runs this. Needs soffice, sed and iconv.
#   document-lo.rtf     LibreOffice's RTF: every letter beyond ASCII as a
#                       Unicode escape followed by its hex escape (\u233\'e9)
#   document-bare.rtf   the same with each Unicode escape that stands before a
#                       hex escape taken out (\'e9), as writers that use bare
#                       escapes save it; the document holds only Windows-1252
#                       characters, so no letter is lost by that
#   document-cp1252.txt the document's text in Windows-1252
#   document-utf8.txt   the document's text as LibreOffice saves it: UTF-8,
#                       with a byte-order mark
#   document.docx       the document as LibreOffice saves Word's format
#   document.odt        the document as LibreOffice saves OpenDocument text
#   document-split.docx document.docx with Word's splits in its coded regions
#                       (make-split-docx.py; needs python3)
#   document-font.rtf   document-lo.rtf with its text's font (Liberation
#                       Serif) renamed Tivlar Round Trip, the font the
#                       round trip through the font's codes names
#   control-words-font.rtf  control-words.rtf, its font renamed the same
#   document-font.docx, document-font.odt  document.docx and document.odt,
#                       their text's font renamed Tivlar Round Trip
#                       (rename-office-font.py)
#   mixed-fonts.docx, mixed-fonts.odt  written by make-mixed-office.py
#   breaks, unclosed-region, footnote-at-bar, comment-bar, stories (.docx,
#                       .odt)  each .fodt of that name as LibreOffice saves
#                       Word's format and OpenDocument text
#   word-elements.docx  written by make-word-elements-docx.py
#   document-devanagari.docx, document-devanagari.odt, document-devanagari-lo.rtf
#                       the document with five regions marked '='
#                       (document-devanagari.fodt), as LibreOffice saves it
#   document-symbol.rtf the document in the font's codes (converted by the
#                       program PROGRAM, default build/tivlar), its text's
#                       font declared Tivlar Symbol with the symbol character
#                       set, as LibreOffice saves it: each character a
#                       Unicode escape of U+F000-U+F0FF
set -euo pipefail
cd "$(dirname "$0")"
export PYTHONDONTWRITEBYTECODE=1 # the fixtures made by hand share word_package.py
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# One fresh profile per run: a run on a profile in use does nothing.
soffice --headless "-env:UserInstallation=file://$scratch/profile-rtf" \
  --convert-to rtf --outdir "$scratch" document.fodt
soffice --headless "-env:UserInstallation=file://$scratch/profile-txt" \
  --convert-to "txt:Text (encoded):UTF8" --outdir "$scratch" document.fodt
cp "$scratch/document.rtf" document-lo.rtf
sed -E "s/\\\\u-?[0-9]+ ?(\\\\'[0-9a-fA-F]{2})/\\1/g" document-lo.rtf >document-bare.rtf
sed '1s/^\xef\xbb\xbf//' "$scratch/document.txt" | iconv -f UTF-8 -t CP1252 >document-cp1252.txt
cp "$scratch/document.txt" document-utf8.txt
soffice --headless "-env:UserInstallation=file://$scratch/profile-docx" \
  --convert-to "docx:MS Word 2007 XML" --outdir "$scratch" document.fodt
soffice --headless "-env:UserInstallation=file://$scratch/profile-odt" \
  --convert-to odt --outdir "$scratch" document.fodt
cp "$scratch/document.docx" "$scratch/document.odt" .
python3 make-split-docx.py
sed 's/\\fcharset0 Liberation Serif{\\\*\\falt Times New Roman}/\\fcharset0 Tivlar Round Trip/' document-lo.rtf >document-font.rtf
sed 's/\\fcharset0 Times New Roman;/\\fcharset0 Tivlar Round Trip;/' control-words.rtf >control-words-font.rtf
python3 rename-office-font.py document.docx document-font.docx "Liberation Serif" "Tivlar Round Trip"
python3 rename-office-font.py document.odt document-font.odt "Liberation Serif" "Tivlar Round Trip"
python3 make-mixed-office.py
sed -e 's/|Bhagavadg/|=Bhagavadg/' -e 's/|Kuruk\.setra|/|=Kuruk.setra|/' -e 's/|Ma<text:span/|=Ma<text:span/' \
  -e 's/|;Sa:nkara|/|=;Sa:nkara|/' -e 's/|Ôm|/|=Ôm|/' document.fodt >document-devanagari.fodt
soffice --headless "-env:UserInstallation=file://$scratch/profile-devanagari-rtf" \
  --convert-to rtf --outdir "$scratch" document-devanagari.fodt
cp "$scratch/document-devanagari.rtf" document-devanagari-lo.rtf
for source in breaks unclosed-region footnote-at-bar comment-bar stories document-devanagari; do
  soffice --headless "-env:UserInstallation=file://$scratch/profile-$source" \
    --convert-to "docx:MS Word 2007 XML" --outdir "$scratch" "$source.fodt"
  soffice --headless "-env:UserInstallation=file://$scratch/profile-$source-odt" \
    --convert-to odt --outdir "$scratch" "$source.fodt"
  cp "$scratch/$source.docx" "$scratch/$source.odt" .
done
python3 make-word-elements-docx.py
program=${PROGRAM:-../../build/tivlar}
sed 's/\\fcharset0 Liberation Serif{\\\*\\falt Times New Roman}/\\fcharset2 Tivlar Symbol/' document-lo.rtf >"$scratch/symbol-source.rtf"
"$program" -q "$scratch/symbol-source.rtf" "$scratch/document-symbol.rtf"
mkdir "$scratch/symbol"
soffice --headless "-env:UserInstallation=file://$scratch/profile-symbol" \
  --convert-to rtf --outdir "$scratch/symbol" "$scratch/document-symbol.rtf"
cp "$scratch/symbol/document-symbol.rtf" document-symbol.rtf

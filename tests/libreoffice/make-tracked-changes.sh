#!/usr/bin/env bash
# Remakes the tracked-change documents and their expected readings; the
# test reads the committed files and never runs this. Needs soffice and
# iconv, and the program PROGRAM (default build/tivlar).
#   tracked-changes.docx, .odt  tracked-changes.fodt as LibreOffice saves
#                       Word's format and OpenDocument text: a deletion of
#                       `.h` before a closing bar, an insertion of `.h`
#                       before one, a whole region deleted
#   tracked-bar.docx, .odt      tracked-bar.fodt saved the same: one bar
#                       deleted inside a paragraph of regions
#   NAME.accepted.expected.txt, NAME.accepted-unicode.expected.txt  what
#                       LibreOffice shows of NAME with every change
#                       accepted, converted as a text (in font codes, read
#                       as Windows-1252 characters as LibreOffice shows
#                       them, and with -u)
#   NAME.rejected.expected.txt, NAME.rejected-unicode.expected.txt  the
#                       same with every change rejected; only for
#                       tracked-changes, whose changes span no sequence
#                       and no bar (tracked-bar's rejected reading is the
#                       one the program warns of)
set -euo pipefail
program=$(realpath "${PROGRAM:-$(dirname "$0")/../../build/tivlar}")
cd "$(dirname "$0")"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for name in tracked-changes tracked-bar; do
  soffice --headless "-env:UserInstallation=file://$scratch/profile-docx" \
    --convert-to "docx:MS Word 2007 XML" --outdir "$scratch" $name.fodt
  soffice --headless "-env:UserInstallation=file://$scratch/profile-odt" \
    --convert-to odt --outdir "$scratch" $name.fodt
  cp "$scratch/$name.docx" "$scratch/$name.odt" .
done
# The readings, made by the same macro the test runs.
soffice --headless --terminate_after_init "-env:UserInstallation=file://$scratch/profile-readings"
cp tracked-readings.xba "$scratch/profile-readings/user/basic/Standard/Module1.xba"
mkdir "$scratch/readings"
cp tracked-changes.docx tracked-bar.docx "$scratch/readings/"
soffice --headless "-env:UserInstallation=file://$scratch/profile-readings" \
  "macro:///Standard.Module1.SaveReadings(\"$scratch/readings/tracked-changes.docx;$scratch/readings/tracked-bar.docx\")"
expect() { # reading text, expected font codes, expected Unicode
  sed '1s/^\xef\xbb\xbf//' "$1" >"$scratch/reading.txt"
  iconv -f UTF-8 -t CP1252 "$scratch/reading.txt" >"$scratch/reading-1252.txt"
  "$program" -q "$scratch/reading-1252.txt" "$scratch/font.txt"
  iconv -f CP1252 -t UTF-8 "$scratch/font.txt" >"$2"
  "$program" -q -u "$scratch/reading.txt" "$3"
}
expect "$scratch/readings/tracked-changes.docx.accepted.txt" tracked-changes.accepted.expected.txt \
  tracked-changes.accepted-unicode.expected.txt
expect "$scratch/readings/tracked-changes.docx.rejected.txt" tracked-changes.rejected.expected.txt \
  tracked-changes.rejected-unicode.expected.txt
expect "$scratch/readings/tracked-bar.docx.accepted.txt" tracked-bar.accepted.expected.txt \
  tracked-bar.accepted-unicode.expected.txt

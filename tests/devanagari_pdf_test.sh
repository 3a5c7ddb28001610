#!/usr/bin/env bash
# An RTF document converted with --devanagari=marked and made a PDF by
# LibreOffice: its Devanagari must be set in a Devanagari font, and the font
# the program names must be the one LibreOffice takes. Converted with the
# default font (Mangal, which LibreOffice replaces by an installed
# Devanagari font), pdffonts must name a Devanagari font; converted with
# --devanagari-font "Noto Serif Devanagari", that font, which LibreOffice
# would never pick for Devanagari of its own (it falls back to Noto Sans
# Devanagari); and the PDF's text must show the expected text's Devanagari
# words.
#   devanagari_pdf_test.sh <soffice> <program> <expected unicode text> <input>
# Exits 77 (a skip) when <soffice>, pdffonts or pdftotext, or the Noto
# Devanagari fonts (Debian's fonts-noto-core) are missing.
set -euo pipefail
soffice=$1
program=$2
expected=$3
input=$4
requested="Noto Serif Devanagari"

if ! [ -x "$soffice" ]; then
  echo "devanagari pdf test: skipped, needs LibreOffice (libreoffice-writer-nogui)" >&2
  exit 77
fi
if ! command -v pdffonts >/dev/null || ! command -v pdftotext >/dev/null; then
  echo "devanagari pdf test: skipped, needs pdffonts and pdftotext (poppler-utils)" >&2
  exit 77
fi
if ! command -v fc-list >/dev/null || [ -z "$(fc-list "$requested")" ] || [ -z "$(fc-list "Noto Sans Devanagari")" ]; then
  echo "devanagari pdf test: skipped, needs the Noto Devanagari fonts (fonts-noto-core)" >&2
  exit 77
fi

fail=0
problem() { echo "devanagari pdf test: $*" >&2; fail=1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cp "$input" "$scratch/original.rtf"
"$program" -q --devanagari=marked "$scratch/original.rtf" "$scratch/default.rtf" ||
  problem "the program failed with the default font"
"$program" -q -u --devanagari=marked --devanagari-font "$requested" "$scratch/original.rtf" "$scratch/requested.rtf" ||
  problem "the program failed with --devanagari-font"
[ $fail -eq 0 ] || exit 1
timeout -k 10 240 "$soffice" --headless --norestore "-env:UserInstallation=file://$scratch/profile" \
  --convert-to pdf --outdir "$scratch/pdf" "$scratch/default.rtf" "$scratch/requested.rtf" >"$scratch/soffice.log" 2>&1 ||
  problem "LibreOffice failed: $(cat "$scratch/soffice.log")"

# The Devanagari words: runs of U+0900-U+097F, E0 A4 80 to E0 A5 BF in UTF-8.
words=$(LC_ALL=C grep -ao $'\\(\xe0[\xa4\xa5][\x80-\xbf]\\)\\+' "$expected" | sort -u || true)
[ -n "$words" ] || problem "$(basename "$expected") holds no Devanagari word"
for name in default requested; do
  pdf=$scratch/pdf/$name.pdf
  if ! [ -f "$pdf" ]; then
    problem "LibreOffice made no PDF of the $name conversion"
    continue
  fi
  fonts=$(pdffonts "$pdf" 2>&1)
  grep -qi devanagari <<<"$fonts" || problem "$name: no Devanagari font in its PDF: $fonts"
  [ $name = default ] || grep -q "+${requested// /}-" <<<"$fonts" ||
    problem "$name: the PDF does not use $requested, which the document asks for: $fonts"
  # Without its spaces: a syllable with an explicit virama (ङ्) may come
  # out of the PDF with a space after.
  shown=$(pdftotext "$pdf" - | tr -d ' ')
  for word in $words; do
    [[ $shown == *"$word"* ]] || problem "$name: its PDF does not show $word"
  done
done
[ $fail -eq 0 ] || exit 1
echo "devanagari pdf test: both PDFs set their Devanagari in a Devanagari font, the one asked for in the second"

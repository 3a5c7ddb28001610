#!/usr/bin/env bash
# Word and OpenDocument documents converted by the program and read back by
# LibreOffice, as a user would open them: each input in both output forms,
# saved by LibreOffice as UTF-8 text and compared with the expected text.
# Every member that holds no text must come out as it went in, and the
# program must warn of nothing but the expected warnings.
#   office_libreoffice_test.sh <soffice> <program> <expected font text> <expected unicode text>
#                              [--stories] [--warnings <expected warnings>] [--devanagari] <input>...
# --stories reads back every story of the document (headers and footers,
# body, notes, comments, text boxes) instead of the body's text: LibreOffice
# saves the converted document as flat OpenDocument, which
# libreoffice/stories.py prints story by story; a .docx's text boxes must
# then also hold the same text in both their copies (mc:Choice and
# mc:Fallback). The expected warnings are the program's warning lines
# without their "tivlar: NAME: ", in any order, the same in both forms.
# --devanagari converts with --devanagari=marked, and LibreOffice also makes
# a PDF of each, whose fonts must include one with Devanagari glyphs and
# whose text must show the expected text's Devanagari words.
# Exits 77 (a skip) when <soffice>, unzip, (for --stories) python3 or (for
# --devanagari) pdffonts or pdftotext is missing.
set -euo pipefail
soffice=$1
program=$2
expected_font=$3
expected_unicode=$4
shift 4
stories=no
expected_warnings=/dev/null
devanagari=no
given=()
while [ $# -gt 0 ]; do
  case $1 in
    --stories) stories=yes; shift ;;
    --warnings) expected_warnings=$2; shift 2 ;;
    --devanagari) devanagari=yes; given=(--devanagari=marked); shift ;;
    *) break ;;
  esac
done
dump=$(dirname "$0")/libreoffice/stories.py

if ! [ -x "$soffice" ] || ! command -v unzip >/dev/null; then
  echo "office libreoffice test: skipped, needs LibreOffice (libreoffice-writer-nogui) and unzip" >&2
  exit 77
fi
if [ $stories = yes ] && ! command -v python3 >/dev/null; then
  echo "office libreoffice test: skipped, needs python3 to read the stories" >&2
  exit 77
fi
if [ $devanagari = yes ] && { ! command -v pdffonts >/dev/null || ! command -v pdftotext >/dev/null; }; then
  echo "office libreoffice test: skipped, needs pdffonts and pdftotext (poppler-utils)" >&2
  exit 77
fi

fail=0
problem() { echo "office libreoffice test: $*" >&2; fail=1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

holds_text() {
  case $1 in
    word/document.xml | word/header*.xml | word/footer*.xml | word/footnotes.xml | word/endnotes.xml | \
      word/comments.xml | content.xml | styles.xml) return 0 ;;
    *) return 1 ;;
  esac
}

# The warnings, each naming the input as it was given, against the
# expected ones.
check_warnings() {
  local prefix="tivlar: $scratch/$2: "
  if grep -av -F -e "$prefix" "$scratch/stderr" >/dev/null; then
    problem "$1: a message that is no warning about the input: $(grep -av -F -e "$prefix" "$scratch/stderr")"
  fi
  if ! diff <(grep -a -F -e "$prefix" "$scratch/stderr" | cut -c$((${#prefix} + 1))- | LC_ALL=C sort) \
       <(LC_ALL=C sort "$expected_warnings") >"$scratch/warnings.diff"; then
    problem "$1: the warnings differ (< given, > expected):"
    grep -a '^[<>]' "$scratch/warnings.diff" >&2 || true
  fi
}

converted=() expected=()
n=0
for input in "$@"; do
  for form in font unicode; do
    n=$((n + 1))
    name=$n-$form-$(basename "$input")
    options=("${given[@]}")
    [ $form = unicode ] && options+=(-u)
    cp "$input" "$scratch/in-$name"
    if ! "$program" "${options[@]}" "$scratch/in-$name" "$scratch/$name" >/dev/null 2>"$scratch/stderr"; then
      problem "the program failed on $name: $(cat "$scratch/stderr")"
      continue
    fi
    check_warnings "$name" "in-$name"
    unzip -tq "$scratch/$name" >/dev/null || problem "$name is no sound ZIP archive"
    # The members, in their order, those without text unchanged.
    [ "$(unzip -Z1 "$input")" = "$(unzip -Z1 "$scratch/$name")" ] || problem "$name: the members differ"
    while IFS= read -r member; do
      holds_text "$member" && continue
      # unzip takes a name as a pattern: [Content_Types].xml matches
      # nothing (and both sides read empty) unless its [ is escaped.
      pattern=$(printf '%s' "$member" | sed 's/[[*?]/[&]/g')
      cmp -s <(unzip -p "$input" "$pattern") <(unzip -p "$scratch/$name" "$pattern") ||
        problem "$name: $member changed"
      unzip -l "$input" "$pattern" >/dev/null || problem "$name: $member cannot be read back"
    done < <(unzip -Z1 "$input")
    converted+=("$scratch/$name")
    if [ $form = font ]; then expected+=("$expected_font"); else expected+=("$expected_unicode"); fi
  done
done
[ ${#converted[@]} -gt 0 ] || exit 1

# LibreOffice's text of each document, or its stories.
if [ $stories = yes ]; then format=fodt; else format="txt:Text (encoded):UTF8"; fi
timeout -k 10 240 "$soffice" --headless --norestore "-env:UserInstallation=file://$scratch/profile" \
  --convert-to "$format" --outdir "$scratch/read" "${converted[@]}" >"$scratch/soffice.log" 2>&1 ||
  problem "LibreOffice failed: $(cat "$scratch/soffice.log")"
if [ $devanagari = yes ]; then
  timeout -k 10 240 "$soffice" --headless --norestore "-env:UserInstallation=file://$scratch/profile" \
    --convert-to pdf --outdir "$scratch/pdf" "${converted[@]}" >"$scratch/soffice.log" 2>&1 ||
    problem "LibreOffice failed: $(cat "$scratch/soffice.log")"
  # The Devanagari words: runs of U+0900-U+097F, E0 A4 80 to E0 A5 BF in UTF-8.
  words=$(LC_ALL=C grep -ao $'\\(\xe0[\xa4\xa5][\x80-\xbf]\\)\\+' "$expected_unicode" | sort -u || true)
fi
for i in "${!converted[@]}"; do
  file=${converted[$i]}
  base=$(basename "$file")
  read=$scratch/read/${base%.*}
  if ! [ -f "$read.${format%%:*}" ]; then
    problem "LibreOffice could not read $base"
    continue
  fi
  if [ $stories = yes ]; then
    python3 "$dump" "$read.fodt" >"$read.txt" || problem "$base: its stories could not be read"
    case $base in
      *.docx) python3 "$dump" --copies "$file" || problem "$base: a text box's two copies differ" ;;
    esac
  else
    sed -i '1s/^\xef\xbb\xbf//' "$read.txt"
  fi
  if ! cmp -s "$read.txt" "${expected[$i]}"; then
    problem "$base does not read as $(basename "${expected[$i]}") (< read, > expected):"
    if [ $stories = yes ]; then
      diff "$read.txt" "${expected[$i]}" | grep -a '^[<>]' | head -20 >&2 || true
    else
      diff <(tr ' ' '\n' <"$read.txt") <(tr ' ' '\n' <"${expected[$i]}") | grep -a '^[<>]' | head -20 >&2 || true
    fi
  fi
  [ $devanagari = yes ] || continue
  pdf=$scratch/pdf/${base%.*}.pdf
  pdffonts "$pdf" | grep -qi devanagari || problem "$base: no Devanagari font in its PDF: $(pdffonts "$pdf" 2>&1)"
  # The PDF's text without its spaces: a syllable with an explicit virama
  # (ङ्) may come out of it with a space after.
  shown=$(pdftotext "$pdf" - | tr -d ' ')
  for word in $words; do
    [[ $shown == *"$word"* ]] || problem "$base: its PDF does not show $word"
  done
done
[ $fail -eq 0 ] || exit 1
echo "office libreoffice test: ${#converted[@]} documents read as expected"

#!/usr/bin/env bash
# Word and OpenDocument documents converted by the program and read back by
# LibreOffice, as a user would open them: each input in both output forms,
# saved by LibreOffice as UTF-8 text and compared with the expected text.
# Every member that holds no text must come out as it went in.
#   office_libreoffice_test.sh <soffice> <program> <expected font text> <expected unicode text> <input>...
# Exits 77 (a skip) when <soffice> or unzip is missing.
set -euo pipefail
soffice=$1
program=$2
expected_font=$3
expected_unicode=$4
shift 4

if ! [ -x "$soffice" ] || ! command -v unzip >/dev/null; then
  echo "office libreoffice test: skipped, needs LibreOffice (libreoffice-writer-nogui) and unzip" >&2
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

converted=() expected=()
n=0
for input in "$@"; do
  for form in font unicode; do
    n=$((n + 1))
    name=$n-$form-$(basename "$input")
    options=()
    [ $form = unicode ] && options=(-u)
    cp "$input" "$scratch/in-$name"
    if ! "$program" -q "${options[@]}" "$scratch/in-$name" "$scratch/$name" 2>"$scratch/stderr"; then
      problem "the program failed on $name: $(cat "$scratch/stderr")"
      continue
    fi
    unzip -tq "$scratch/$name" >/dev/null || problem "$name is no sound ZIP archive"
    # The members, in their order, those without text unchanged.
    [ "$(unzip -Z1 "$input")" = "$(unzip -Z1 "$scratch/$name")" ] || problem "$name: the members differ"
    while IFS= read -r member; do
      holds_text "$member" && continue
      cmp -s <(unzip -p "$input" "$member") <(unzip -p "$scratch/$name" "$member") ||
        problem "$name: $member changed"
    done < <(unzip -Z1 "$input")
    converted+=("$scratch/$name")
    if [ $form = font ]; then expected+=("$expected_font"); else expected+=("$expected_unicode"); fi
  done
done
[ $fail -eq 0 ] || exit 1

timeout -k 10 240 "$soffice" --headless --norestore "-env:UserInstallation=file://$scratch/profile" \
  --convert-to "txt:Text (encoded):UTF8" --outdir "$scratch/text" "${converted[@]}" >"$scratch/soffice.log" 2>&1 ||
  problem "LibreOffice failed: $(cat "$scratch/soffice.log")"
for i in "${!converted[@]}"; do
  file=${converted[$i]}
  base=$(basename "$file")
  text=$scratch/text/${base%.*}.txt
  if ! [ -f "$text" ]; then
    problem "LibreOffice could not read $base"
    continue
  fi
  if ! cmp -s <(sed '1s/^\xef\xbb\xbf//' "$text") "${expected[$i]}"; then
    problem "$base does not read as $(basename "${expected[$i]}") (< read, > expected):"
    diff <(sed '1s/^\xef\xbb\xbf//' "$text" | tr ' ' '\n') <(tr ' ' '\n' <"${expected[$i]}") | grep -a '^[<>]' | head -20 >&2 || true
  fi
done
[ $fail -eq 0 ] || exit 1
echo "office libreoffice test: ${#converted[@]} documents read as expected"

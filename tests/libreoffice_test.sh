#!/usr/bin/env bash
# Converts documents with the program and reads the results back the way a
# user sees them: an RTF, .docx or .odt result is opened in LibreOffice and
# saved as UTF-8 text, a text result is taken as it is. Every result must read as the
# expected text, the results of the several inputs must read the same (they
# are forms of one document), and each such document must keep the
# paragraphs of its input.
#   libreoffice_test.sh <soffice> <program> <expected text> <input>... [-- <option>...]
# The options go to the program before the two file names. Exits 77 (a skip)
# when an input is such a document and <soffice> is not a program.
set -euo pipefail
soffice=$1
program=$2
expected=$3
shift 3
inputs=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do inputs+=("$1"); shift; done
[ $# -gt 0 ] && shift
options=("$@")

fail=0
problem() { echo "libreoffice test: $*" >&2; fail=1; }
# The documents LibreOffice opens; every other input is a text.
is_rtf() { case $1 in *.rtf | *.docx | *.odt) return 0 ;; *) return 1 ;; esac; }

needs_soffice=no
for input in "${inputs[@]}"; do is_rtf "$input" && needs_soffice=yes; done
if [ $needs_soffice = yes ] && ! [ -x "$soffice" ]; then
  echo "libreoffice test: skipped, LibreOffice (soffice) was not found when the build was configured;" \
       "install libreoffice-writer-nogui and configure again" >&2
  exit 77
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Convert every input, from a copy, so that a faulty program cannot harm a
# fixture. The files get a number in front, since LibreOffice names each
# text after its document and two inputs may share a name.
converted=() originals=() n=0
for input in "${inputs[@]}"; do
  n=$((n + 1))
  name=$n-$(basename "$input")
  cp "$input" "$scratch/original-$name"
  if ! "$program" "${options[@]}" "$scratch/original-$name" "$scratch/converted-$name" \
       >"$scratch/stdout" 2>"$scratch/stderr"; then
    problem "the program failed on $(basename "$input"): $(cat "$scratch/stderr")"
  elif ! [ -f "$scratch/converted-$name" ]; then
    problem "the program wrote no output for $(basename "$input")"
  fi
  converted+=("$scratch/converted-$name")
  is_rtf "$input" && originals+=("$scratch/original-$name")
done
[ $fail -eq 0 ] || exit 1

# One LibreOffice run reads every RTF, each original too, for its paragraphs.
# The profile is fresh: a second instance on a profile in use does nothing.
rtf=()
for file in "${converted[@]}" "${originals[@]}"; do is_rtf "$file" && rtf+=("$file"); done
if [ ${#rtf[@]} -gt 0 ]; then
  timeout -k 10 240 "$soffice" --headless --norestore "-env:UserInstallation=file://$scratch/profile" \
    --convert-to "txt:Text (encoded):UTF8" --outdir "$scratch/text" "${rtf[@]}" >"$scratch/soffice.log" 2>&1 ||
    problem "LibreOffice failed: $(cat "$scratch/soffice.log")"
fi

# The text a user sees of a result: LibreOffice's text without the byte-order
# mark it writes, or the converted text itself, without the byte-order mark
# its input began with (an editor shows none; that it is kept is checked
# below).
shown() {
  if is_rtf "$1"; then
    local text
    text=$scratch/text/$(basename "${1%.*}").txt
    [ -f "$text" ] || { echo "(LibreOffice wrote no text for $(basename "$1"))"; return; }
    sed '1s/^\xef\xbb\xbf//' "$text"
  else
    sed '1s/^\xef\xbb\xbf//' "$1"
  fi
}
begins_with_bom() { [ "$(head -c 3 "$1" | od -An -tx1 | tr -d ' ')" = efbbbf ]; }
# Where two texts differ, word by word, so that a wrong letter stands out.
differences() {
  diff <(tr ' ' '\n' <"$1") <(tr ' ' '\n' <"$2") | grep -a '^[<>]' | head -40 || true
}

first=""
for i in "${!converted[@]}"; do
  result=${converted[$i]}
  name=$(basename "${inputs[$i]}")
  shown "$result" >"$scratch/shown-$i"
  as_expected=yes
  if ! cmp -s "$scratch/shown-$i" "$expected"; then
    as_expected=no
    problem "$name does not read as $(basename "$expected") (< read, > expected):"
    differences "$scratch/shown-$i" "$expected" >&2
    if ! is_rtf "$result" && iconv -f UTF-8 -t UTF-8 "$expected" >/dev/null 2>&1 &&
       ! iconv -f UTF-8 -t UTF-8 "$result" >/dev/null 2>&1; then
      problem "$name: the converted text is not valid UTF-8"
    fi
  fi
  if [ -z "$first" ]; then
    first=$i first_as_expected=$as_expected
  elif ! cmp -s "$scratch/shown-$i" "$scratch/shown-$first"; then
    problem "$name and $(basename "${inputs[$first]}") read differently"
    # Against a right first form the words are those shown above.
    [ "$first_as_expected" = yes ] || differences "$scratch/shown-$i" "$scratch/shown-$first" >&2
  fi
  if ! is_rtf "$result" && begins_with_bom "${inputs[$i]}" && ! begins_with_bom "$result"; then
    problem "$name: the byte-order mark the text began with is gone"
  fi
  if is_rtf "$result"; then
    paragraphs=$(shown "$scratch/original-${result#"$scratch"/converted-}" | wc -l)
    [ "$(wc -l <"$scratch/shown-$i")" -eq "$paragraphs" ] ||
      problem "$name: the converted document does not have the $paragraphs paragraphs of its input"
  fi
done

[ $fail -eq 0 ] || exit 1
echo "libreoffice test: ${#inputs[@]} input(s) read as $(basename "$expected")"

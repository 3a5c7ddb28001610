#!/usr/bin/env bash
# Documents with tracked changes converted by the program and read back by
# LibreOffice in both readings: each input in both output forms, its
# changes then accepted, and rejected, by LibreOffice (the macro of
# libreoffice/tracked-readings.xba, since LibreOffice's text export keeps
# deleted text), each reading saved as UTF-8 text and compared with the
# expected one. The program must warn of nothing but the expected warnings.
#   tracked_changes_libreoffice_test.sh <soffice> <program> <fixtures> <name>...
# For each NAME: NAME.docx and NAME.odt, read as
# NAME.accepted.expected.txt and NAME.accepted-unicode.expected.txt, and,
# where the fixtures have them, NAME.rejected.expected.txt and
# NAME.rejected-unicode.expected.txt; NAME.warnings.txt holds the warnings
# expected (without their "tivlar: FILE: "), the same in both forms.
# Exits 77 (a skip) when <soffice> is missing.
set -euo pipefail
soffice=$1
program=$2
fixtures=$3
shift 3

if ! [ -x "$soffice" ]; then
  echo "tracked changes libreoffice test: skipped, needs LibreOffice (libreoffice-writer-nogui)" >&2
  exit 77
fi

fail=0
problem() { echo "tracked changes libreoffice test: $*" >&2; fail=1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/converted"

converted=() names=() forms=()
for name in "$@"; do
  for input in "$fixtures/$name.docx" "$fixtures/$name.odt"; do
    for form in font unicode; do
      base=$form-$(basename "$input")
      options=()
      [ $form = unicode ] && options=(-u)
      cp "$input" "$scratch/in-$base"
      if ! "$program" "${options[@]}" "$scratch/in-$base" "$scratch/converted/$base" >/dev/null 2>"$scratch/stderr"; then
        problem "the program failed on $base: $(cat "$scratch/stderr")"
        continue
      fi
      expected_warnings=/dev/null
      [ -f "$fixtures/$name.warnings.txt" ] && expected_warnings=$fixtures/$name.warnings.txt
      prefix="tivlar: $scratch/in-$base: "
      if ! diff <(grep -a -F -e "$prefix" "$scratch/stderr" | cut -c$((${#prefix} + 1))-) "$expected_warnings" \
           >"$scratch/warnings.diff"; then
        problem "$base: the warnings differ (< given, > expected):"
        grep -a '^[<>]' "$scratch/warnings.diff" >&2 || true
      fi
      converted+=("$scratch/converted/$base") names+=("$name") forms+=("$form")
    done
  done
done
[ ${#converted[@]} -gt 0 ] || exit 1

timeout -k 10 120 "$soffice" --headless --norestore --terminate_after_init \
  "-env:UserInstallation=file://$scratch/profile" >/dev/null 2>&1 || true
cp "$fixtures/tracked-readings.xba" "$scratch/profile/user/basic/Standard/Module1.xba"
paths=$(IFS=';'; echo "${converted[*]}")
timeout -k 10 240 "$soffice" --headless --norestore "-env:UserInstallation=file://$scratch/profile" \
  "macro:///Standard.Module1.SaveReadings(\"$paths\")" >"$scratch/soffice.log" 2>&1 ||
  problem "LibreOffice failed: $(cat "$scratch/soffice.log")"
for i in "${!converted[@]}"; do
  file=${converted[$i]}
  suffix=
  [ "${forms[$i]}" = unicode ] && suffix=-unicode
  for reading in accepted rejected; do
    expected=$fixtures/${names[$i]}.$reading$suffix.expected.txt
    [ -f "$expected" ] || continue
    text=$file.$reading.txt
    if ! [ -f "$text" ]; then
      problem "LibreOffice could not read $(basename "$file") $reading"
      continue
    fi
    if ! cmp -s <(sed '1s/^\xef\xbb\xbf//' "$text") "$expected"; then
      problem "$(basename "$file"), $reading, does not read as $(basename "$expected") (< read, > expected):"
      diff <(sed '1s/^\xef\xbb\xbf//' "$text") "$expected" | grep -a '^[<>]' | head -20 >&2 || true
    fi
  done
done
[ $fail -eq 0 ] || exit 1
echo "tracked changes libreoffice test: ${#converted[@]} documents read as expected in both readings"

#!/usr/bin/env bash
# Builds the Windows download and checks it: its name, what it holds, that
# the program in it imports only the system's own DLLs, and that it converts
# the sample as the built program does.
#   windows_zip_test.sh <build folder> <version> <objdump> <wine>
set -euo pipefail
build=$1
version=$2
objdump=$3
wine=${4:-}  # empty on Windows itself
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "zip test: $*" >&2; exit 1; }

(cd "$build" && cpack -G ZIP -B "$scratch/package" >/dev/null) || fail "cpack failed"
zip="$scratch/package/tivlar-$version-win64.zip"
[ -f "$zip" ] || fail "no $(basename "$zip"): $(ls "$scratch/package")"
(cd "$scratch" && cmake -E tar xf "$zip")
folder="$scratch/tivlar-$version-win64"
for file in tivlar.exe manual.md README.md manual.txt README.txt sample.rtf; do
  [ -f "$folder/$file" ] || fail "$file is not in the zip"
done
# The text forms have Windows line ends, every one of them.
for file in manual.txt README.txt; do
  [ "$(tr -cd '\n' <"$folder/$file" | wc -c)" -eq "$(grep -c $'\r$' "$folder/$file")" ] ||
    fail "$file has line ends other than CR LF"
done

# Only DLLs every Windows has; a runtime DLL (libstdc++-6, libwinpthread-1,
# libgcc_s) would make the program fail to start on a machine without it.
imports=$("$objdump" -p "$folder/tivlar.exe" | sed -n 's/^\tDLL Name: //p')
[ -n "$imports" ] || fail "no imports found"
for dll in $imports; do
  case "${dll,,}" in
    kernel32.dll | msvcrt.dll | advapi32.dll | user32.dll | ntdll.dll | api-ms-win-*.dll) ;;
    *) fail "tivlar.exe imports $dll" ;;
  esac
done

cp "$folder/sample.rtf" "$scratch/sample.rtf"
(cd "$scratch" && ${wine:+"$wine"} "$build/tivlar.exe" sample.rtf expected.rtf >/dev/null) || fail "the built program failed"
(cd "$scratch" && ${wine:+"$wine"} "$folder/tivlar.exe" sample.rtf packaged.rtf >/dev/null) || fail "the zipped program failed"
cmp -s "$scratch/expected.rtf" "$scratch/packaged.rtf" || fail "the zipped program converts differently"
echo "zip test: $(basename "$zip") holds the program and its documents; imports: $(echo $imports)"

#!/usr/bin/env bash
# Installs the built program into a scratch prefix and builds its Debian
# package, and runs what each holds on the sample document, comparing the
# result with what the built program writes. Also lints the man page.
#   install_test.sh <build folder> <source folder> <version>
# The tools are taken from CMAKE, CPACK, DPKG_DEB and GROFF where set (the
# test's registration sets them to what configuring found).
set -euo pipefail
cmake=${CMAKE:-cmake}
cpack=${CPACK:-cpack}
dpkg_deb=${DPKG_DEB:-dpkg-deb}
groff=${GROFF:-groff}
build=$1
source=$2
version=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "install test: $*" >&2; exit 1; }

"$build/tivlar" "$source/samples/sample.rtf" "$scratch/expected.rtf" >/dev/null

# cmake --install into a prefix.
"$cmake" --install "$build" --prefix "$scratch/prefix" >/dev/null
for file in bin/tivlar share/man/man1/tivlar.1 share/doc/tivlar/manual.md share/doc/tivlar/sample.rtf; do
  [ -f "$scratch/prefix/$file" ] || fail "$file is not installed"
done
(cd "$scratch" && prefix/bin/tivlar prefix/share/doc/tivlar/sample.rtf installed.rtf >/dev/null) ||
  fail "the installed program failed on the sample"
cmp -s "$scratch/installed.rtf" "$scratch/expected.rtf" || fail "the installed program converts differently"

# The installed man page is the generated one: it names this version and
# renders without a warning.
page=$scratch/prefix/share/man/man1/tivlar.1
grep -qF "\"tivlar $version\"" <<<"$(head -n 1 "$page")" || fail "the man page's header does not name version $version"
warnings=$("$groff" -man -ww -z "$page" 2>&1)
[ -z "$warnings" ] || fail "man page warnings: $warnings"
# Its FILES section names the documents where this installation put them.
grep -qF "$scratch/prefix/share/doc/tivlar/manual.md" "$page" || fail "the man page does not name the installed manual"

# The Debian package: its fields, and the program it holds.
(cd "$build" && "$cpack" -G DEB -B "$scratch/package" >/dev/null) || fail "cpack failed"
deb=$(ls "$scratch"/package/tivlar_*.deb)
[ "$("$dpkg_deb" -f "$deb" Package)" = tivlar ] || fail "package name"
[ "$("$dpkg_deb" -f "$deb" Version)" = "$version" ] || fail "package version is not $version"
# Each field is read whole before it is looked at: grep -q stops at its first
# match, and under pipefail the reader it leaves behind would fail the test.
maintainer=$("$dpkg_deb" -f "$deb" Maintainer)
grep -q '<.*@.*>' <<<"$maintainer" || fail "no maintainer address"
description=$("$dpkg_deb" -f "$deb" Description)
grep -q 'diacritical font' <<<"$description" || fail "no description"
"$dpkg_deb" -x "$deb" "$scratch/root"
for file in usr/bin/tivlar usr/share/man/man1/tivlar.1 usr/share/doc/tivlar/manual.md; do
  [ -f "$scratch/root/$file" ] || fail "$file is not in the package"
done
grep -qF "/usr/share/doc/tivlar/manual.md" "$scratch/root/usr/share/man/man1/tivlar.1" ||
  fail "the packaged man page does not name /usr/share/doc/tivlar/manual.md"
"$scratch/root/usr/bin/tivlar" "$source/samples/sample.rtf" "$scratch/packaged.rtf" >/dev/null
cmp -s "$scratch/packaged.rtf" "$scratch/expected.rtf" || fail "the packaged program converts differently"
echo "install test: prefix, man page and package are fine"

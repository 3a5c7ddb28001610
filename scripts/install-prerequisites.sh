#!/usr/bin/env bash
# Installs the Debian packages the build and the full test suite need, those
# of them that are missing; safe to run again, it does nothing when all are
# there.
#
#   bash scripts/install-prerequisites.sh [--bench] [--dry-run]
#
#   --bench    also the benchmark's tools (bench/run.sh)
#   --dry-run  only say what is missing and how it would be installed
#
# Runs apt-get directly as root, through sudo otherwise; without root and
# without sudo it names what is missing and fails.
set -euo pipefail

bench=no
dry_run=no
for argument in "$@"; do
  case $argument in
    --bench) bench=yes ;;
    --dry-run) dry_run=yes ;;
    *) echo "install-prerequisites: unknown option $argument" >&2; exit 2 ;;
  esac
done

# The sanitizer and fuzzer runtimes are packaged per clang version: take the
# major version of the clang installed, or of the one apt would install.
clang_major() {
  local version
  if command -v clang >/dev/null; then
    version=$(clang -dumpversion)
  else
    version=$(apt-cache policy clang 2>/dev/null | sed -n 's/^ *Candidate: *//p')
    version=${version#*:} # the epoch
  fi
  version=${version%%.*}
  [[ $version =~ ^[0-9]+$ ]] || { echo "install-prerequisites: cannot tell which clang to use" >&2; exit 1; }
  echo "$version"
}

clang_version=$(clang_major)
packages=(
  cmake g++ make libgtest-dev                 # the build and the tests
  zlib1g-dev                                  # deflate for office documents
  clang "libclang-rt-$clang_version-dev"      # the sanitizer build and the fuzz target
  groff-base                                  # the install test's man page lint
  libreoffice-writer-nogui                    # the tests that open the output in a real RTF reader
  unzip                                       # the office document tests' look into the converted archives
  fonts-noto-core poppler-utils               # a Devanagari font for LibreOffice, and the look into the PDF it makes
  g++-mingw-w64-x86-64-posix wine64 wine      # the Windows build, run under Wine
  libz-mingw-w64-dev                          # zlib for the Windows build, linked in
  googletest                                  # GoogleTest's sources, built for the Windows build
  emscripten nodejs node-pako                 # the page: the program compiled to WebAssembly, its codec, tests under Node
  chromium chromium-driver python3-selenium   # the page's tests in a real browser
)
bench_packages=(hyperfine valgrind time)
[ "$bench" = no ] || packages+=("${bench_packages[@]}")

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null; then
  sudo=(sudo)
else
  echo "install-prerequisites: missing Debian packages: ${missing[*]}" >&2
  echo "install-prerequisites: not root and no sudo; install them as root, then run this again" >&2
  exit 1
fi

# Another apt run (an unattended upgrade, say) may hold the lock: wait for it.
apt_get=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)
if [ "$dry_run" = yes ]; then
  echo "Missing: ${missing[*]}"
  echo "Would run: ${apt_get[*]} update -qq && ${apt_get[*]} install -y -qq ${missing[*]}"
  exit 0
fi
echo "Installing: ${missing[*]}"
"${apt_get[@]}" update -qq
"${apt_get[@]}" install -y -qq "${missing[@]}"

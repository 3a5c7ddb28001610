#!/usr/bin/env bash
# Cross-builds the Windows program and its tests with MinGW-w64 and runs
# every test through Wine: headless, in a Wine prefix of its own that is
# removed afterwards. Needs the packages scripts/install-prerequisites.sh
# installs (g++-mingw-w64-x86-64-posix wine64 wine googletest).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(( $(nproc) < 2 ? 1 : 2 ))

WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/tivlar-wine-XXXXXX")
export WINEPREFIX
export WINEDEBUG=-all
# No window: Wine must neither look for a display nor offer to install its
# .NET and HTML engines, which a console program never needs.
unset DISPLAY WAYLAND_DISPLAY
export WINEDLLOVERRIDES="mscoree,mshtml="

stop_wine() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap stop_wine EXIT

echo "== Windows build (MinGW-w64, tests under Wine)"
# One server for the whole run, and Wine's own services started now, both
# away from CTest's pipes: otherwise the first test starts those services
# with its output pipe inherited, and CTest waits for them to end.
setsid wineserver -p </dev/null >/dev/null 2>&1
setsid wineboot -i </dev/null >/dev/null 2>&1

cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DTIVLAR_WERROR=ON
cmake --build build-windows -j"$jobs"
# Wine itself now and then fails to start a process (the test then ends in
# milliseconds with no output at all); such a test is run again, up to
# three times in all. A test that fails on its merits fails every time.
ctest --test-dir build-windows -j"$jobs" --output-on-failure --repeat until-pass:3

#!/usr/bin/env bash
# Builds the page (scripts/build-web.sh) and tests it:
#
# - the page's deflate codec runs the codec's test under Node;
# - the WebAssembly program under Node runs the conversion case tables, the
#   manual's tables and the office documents' tables (the native test
#   program, pointed at it through a wrapper script), and converts the
#   benchmark workloads to the same bytes as the native program, in both
#   output forms;
# - the page in headless Chromium, opened from disk (tests/web/browser_test.py),
#   with screenshots in build-web/test-output/.
#
#   bash scripts/test-web.sh [NATIVE_BUILD_FOLDER, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
native_build=${1:-build}
jobs=$(( $(nproc) < 2 ? 1 : 2 ))

echo "== the page (Emscripten)"
TIVLAR_JOBS=$jobs bash scripts/build-web.sh

echo "== the page's deflate codec under Node"
NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH} emcmake cmake -S . -B build-web/codec-tests \
  -DCMAKE_BUILD_TYPE=Release -DTIVLAR_WERROR=ON -DTIVLAR_TESTS=ON >/dev/null
NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH} cmake --build build-web/codec-tests -j"$jobs" --target tivlar_codec_test
ctest --test-dir build-web/codec-tests --output-on-failure

echo "== the WebAssembly program under Node: the case tables and the manual's tables"
node_program=$PWD/build-web/tivlar-node
cat > "$node_program" <<WRAPPER
#!/bin/sh
# The page's codec is required from Debian's node modules.
NODE_PATH=/usr/share/nodejs exec node $PWD/build-web/tivlar_node.js "\$@"
WRAPPER
chmod +x "$node_program"
cmake -S . -B build-web/node-tests -DCMAKE_BUILD_TYPE=Release -DTIVLAR_WERROR=ON \
  -DTIVLAR_TEST_PROGRAM="$node_program" >/dev/null
cmake --build build-web/node-tests -j"$jobs" --target tivlar_tests
# The rows about the process and the system (signals, /dev/stdout, /proc,
# umask) are the native build's; the conversions are the same program's.
# The bounds on an office document's memory are measured on the process,
# which here is Node, engine and all. Node hands the program its arguments
# decoded as UTF-8 (a byte that is none arrives as U+FFFD), and its
# standard input as a stream, never a file whose end can be read: the rows
# that give a name in another encoding, or that read an archive's end from
# standard input, are the native build's too (the page passes neither).
build-web/node-tests/tests/tivlar_tests --gtest_brief=1 \
  --gtest_filter='Cases/*:Conversion.*:UnicodeConversion.*:Manual.*:Office.*:Rows/PartConversion.*:Rows/Refusal.*-Office.LargePartConvertsInBoundedMemory:Office.CommentsAndExtraFieldsAreNotHeld:Cases/FromFontConversion.WritesExpectedBytes/RtfUnicodeFontNotUtf8:Rows/Refusal.LeavesEveryFileAsItWas/ProgramBeforeTheArchive:Rows/Refusal.LeavesEveryFileAsItWas/LineBeforeTheArchive'

echo "== the WebAssembly program under Node: the benchmark workloads"
work=build-web/workloads
mkdir -p "$work"
c++ -O2 -std=c++20 -o "$work/generate" bench/generate.cpp
"$work/generate" prose $((32 * 1024 * 1024)) > "$work/prose"
"$work/generate" rtf $((32 * 1024 * 1024)) > "$work/rtf"
for workload in prose rtf; do
  for option in "" -u; do
    "$native_build/tivlar" -q $option "$work/$workload" "$work/native-out"
    "$node_program" -q $option "$work/$workload" "$work/node-out"
    cmp "$work/native-out" "$work/node-out"
    echo "$workload ${option:-font codes}: identical"
  done
done
rm -f "$work/native-out" "$work/node-out"

echo "== the page in headless Chromium, from the unpacked download"
rm -rf build-web/unpacked
mkdir build-web/unpacked
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-web/CMakeCache.txt)
(cd build-web/unpacked && cmake -E tar xf "../tivlar-$version-web.zip")
/usr/bin/python3 tests/web/browser_test.py "build-web/unpacked/tivlar-$version-web" "$native_build/tivlar" . \
  build-web/test-output

#!/usr/bin/env bash
# Builds and runs every test: the release build with g++, the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer with clang and tiny
# buffers (so every buffer boundary is crossed) and the portable copy, again
# with buffers of a few
# copy chunks, with and without the SSSE3 copy, a bounded fuzz run, the
# Windows build with its tests under Wine, and the web page with its tests
# under Node and in headless Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(( $(nproc) < 2 ? 1 : 2 ))

bash scripts/install-prerequisites.sh

echo "== release build (g++)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ -DTIVLAR_WERROR=ON
cmake --build build -j"$jobs"
ctest --test-dir build -j"$jobs" --output-on-failure

echo "== sanitizer build (clang, address and undefined, 13-byte buffers, portable copy)"
# The portable copy, a word of eight bytes at a time, is what processors
# without SSE2 run; its words run whole in 13 bytes, where the sixteen-byte
# chunks of SSE2 never do (the builds below and the fuzz run take those).
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DTIVLAR_WERROR=ON -DTIVLAR_SANITIZE=ON -DTIVLAR_BUFFER_SIZE=13 -DTIVLAR_SIMD=OFF
cmake --build build-sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize -j"$jobs" --output-on-failure

echo "== sanitizer build (clang, address and undefined, 67-byte buffers)"
# Thirteen bytes are less than one chunk of the plain-copy loop, so the chunks
# never run whole there; 67 bytes hold a few, with a remainder that moves the
# buffer's end against them.
cmake -S . -B build-sanitize-67 -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DTIVLAR_WERROR=ON -DTIVLAR_SANITIZE=ON -DTIVLAR_BUFFER_SIZE=67
cmake --build build-sanitize-67 -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize-67 -j"$jobs" --output-on-failure

echo "== sanitizer build (clang, address and undefined, 67-byte buffers, without SSSE3)"
# Where the processor has SSSE3 the UTF-8 text output decodes whole chunks;
# this build runs the copy that processors without it take.
cmake -S . -B build-sanitize-67-sse2 -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DTIVLAR_WERROR=ON -DTIVLAR_SANITIZE=ON -DTIVLAR_BUFFER_SIZE=67 -DTIVLAR_SSSE3=OFF
cmake --build build-sanitize-67-sse2 -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize-67-sse2 -j"$jobs" --output-on-failure

echo "== fuzzing (clang libFuzzer, address and undefined, 13-byte buffers, ${TIVLAR_FUZZ_SECONDS:-60} s)"
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DTIVLAR_WERROR=ON -DTIVLAR_SANITIZE=ON -DTIVLAR_FUZZ=ON -DTIVLAR_TESTS=OFF -DTIVLAR_BUFFER_SIZE=13
cmake --build build-fuzz -j"$jobs" --target tivlar_fuzz
# New inputs go to a scratch corpus in the build folder; the committed seeds stay as they are.
mkdir -p build-fuzz/corpus
build-fuzz/tivlar_fuzz -max_total_time="${TIVLAR_FUZZ_SECONDS:-60}" -timeout=5 -print_final_stats=1 \
  -artifact_prefix=build-fuzz/ \
  build-fuzz/corpus fuzz/seeds

echo "== fuzzing (the same, 67-byte buffers, ${TIVLAR_FUZZ_SECONDS:-60} s / 2)"
# The fast path of the --from-font RTF reader takes a control word only
# where the buffer holds its longest form (49 bytes), which 13-byte buffers
# never do: this run goes through it, from the corpus the run above grew.
cmake -S . -B build-fuzz-67 -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DTIVLAR_WERROR=ON -DTIVLAR_SANITIZE=ON -DTIVLAR_FUZZ=ON -DTIVLAR_TESTS=OFF -DTIVLAR_BUFFER_SIZE=67
cmake --build build-fuzz-67 -j"$jobs" --target tivlar_fuzz
mkdir -p build-fuzz-67/corpus
build-fuzz-67/tivlar_fuzz -max_total_time="$(( ${TIVLAR_FUZZ_SECONDS:-60} / 2 ))" -timeout=5 -print_final_stats=1 \
  -artifact_prefix=build-fuzz-67/ \
  build-fuzz-67/corpus build-fuzz/corpus fuzz/seeds
# Office documents: the ZIP records and the XML scanner, seeded with the
# fixture documents and a few parts.
cmake --build build-fuzz -j"$jobs" --target tivlar_office_fuzz
mkdir -p build-fuzz/office-corpus
build-fuzz/tivlar_office_fuzz -max_total_time="${TIVLAR_FUZZ_SECONDS:-60}" -timeout=5 -print_final_stats=1 \
  -artifact_prefix=build-fuzz/ \
  build-fuzz/office-corpus fuzz/office-seeds

bash scripts/test-windows.sh

bash scripts/test-web.sh build
echo "== all tests passed"

#!/usr/bin/env bash
# The page's speed against the native program, in one run (bench/web_speed.py):
# the prose workload converted in headless Chromium and natively, and the
# typing pad on 10 kB of text.
#
#   bash bench/web.sh [size in MiB, default 32] [runs, default 5]
#
# Builds the page (scripts/build-web.sh) and a native release build in
# build-bench, as bench/run.sh does.
set -euo pipefail
cd "$(dirname "$0")/.."
size_mib=${1:-32}
runs=${2:-5}
work=bench/work
mkdir -p "$work"

bash scripts/build-web.sh >/dev/null
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTIVLAR_SANITIZE=OFF -DTIVLAR_FUZZ=OFF \
  -DTIVLAR_BUFFER_SIZE= -DTIVLAR_TESTS=OFF >/dev/null
cmake --build build-bench -j2 --target tivlar >/dev/null
c++ -O2 -std=c++20 -o "$work/generate" bench/generate.cpp
"$work/generate" prose $((size_mib * 1024 * 1024)) > "$work/prose-web"
/usr/bin/python3 bench/web_speed.py build-web/site build-bench/tivlar "$work/prose-web" "$runs"

#!/usr/bin/env bash
# Builds the page: the program compiled to WebAssembly with Emscripten, and
# the site around it, into build-web/site/ (open index.html, or put the
# folder on any web server), with its zip beside it,
# build-web/tivlar-VERSION-web.zip.
#
#   bash scripts/build-web.sh
#
# Needs Debian's emscripten, nodejs and node-pako (bash scripts/install-prerequisites.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

command -v emcmake >/dev/null || {
  echo "build-web: needs Emscripten (Debian: emscripten nodejs node-pako; bash scripts/install-prerequisites.sh)" >&2
  exit 2
}
# Debian's Emscripten runs its JavaScript tools with node, whose modules
# (acorn and the like) Debian installs in /usr/share/nodejs, a folder that
# node does not search by itself.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DTIVLAR_TESTS=OFF -DTIVLAR_WERROR=ON >/dev/null
cmake --build build-web -j"${TIVLAR_JOBS:-2}"

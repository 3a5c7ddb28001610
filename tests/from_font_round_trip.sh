#!/usr/bin/env bash
# The round trip through the diacritical font's codes, as one program for
# libreoffice_test.sh: the input converted to the font's codes, and that
# decoded back to Unicode with --from-font, the font named FONT.
#   from_font_round_trip.sh <program> <font> <input> <output>
set -euo pipefail
program=$1 font=$2 input=$3 output=$4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$program" -q "$input" "$scratch/font-codes"
"$program" --from-font --font "$font" "$scratch/font-codes" "$output"

#!/usr/bin/env bash
# Measures tivlar against the simplest byte filters on the system, on the
# same files, in one run:
#
#   bash bench/run.sh [size in MiB, default 128] [runs, default 15]
#
# Workloads (generated deterministically by bench/generate.cpp):
#   prose  Windows-1252 prose, a coded region every 30-100 bytes, no backslash
#   dense  the same with accented letters dense (one byte in 14 above 0x7F, as
#          in French or Portuguese prose; the prose has one in 20)
#   rtf    RTF as word processors write it: a backslash about every 10 bytes,
#          a coded region every 100-200 bytes
#   doc    one 35 KB RTF document: whole-process cost, start-up included
#   docx   12 MiB of the prose as a Word document's text (bench/make_docx.py),
#          against `unzip -p | gzip -6` of its XML, with peak RSS
#   prose-utf8  the prose saved as UTF-8 (iconv), as today's editors save it
#   ascii  the prose without its accented letters (ASCII only)
#   devanagari  the prose with --devanagari=marked (no region marked) and
#          with --devanagari (every region in Devanagari), against -u
#
# For each: median wall time over the runs, MB/s, the ratio to `tr a-z A-Z`,
# and peak resident memory (/usr/bin/time). The commands are timed in
# alternating rounds (bench/rounds.py), every output deleted before each
# run, after three warm-up rounds; a ratio is the median of the ratios
# within each round, which stays comparable when the machine's speed swings.
# tivlar runs in both output forms: font codes, and `tivlar -u` (Unicode:
# UTF-8 text for prose and dense, RTF groups for rtf and doc); a line gives the ratio
# of the two, and one the ratio of tivlar to cat. A second table times
# `tivlar -u` on the three texts in rounds of their own: the prose in
# Windows-1252, the same prose in UTF-8 and the ASCII text, with the ratio
# of the UTF-8 prose to the Windows-1252 prose. Every command runs under
# `sh -c` with its input and output in files, so each pays the same
# start-up. tivlar's instructions per input byte come from callgrind on a
# 16 MiB cut of each workload: (instructions on the file - instructions on
# an empty file) / bytes. A last timing runs the document without a shell in
# front (hyperfine), and the memory line compares tivlar's peak on 4 MiB and
# on the full size.
set -euo pipefail
cd "$(dirname "$0")/.."
size_mib=${1:-128}
runs=${2:-15}
work=bench/work
mkdir -p "$work"

for tool in hyperfine valgrind /usr/bin/time iconv python3 unzip gzip; do
  command -v "$tool" >/dev/null || {
    echo "bench: needs $tool (Debian: hyperfine valgrind time libc-bin python3;" \
      "bash scripts/install-prerequisites.sh --bench installs the first three)" >&2
    exit 2
  }
done

# Its own build folder, configured as shipped, whatever build/ holds.
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTIVLAR_SANITIZE=OFF -DTIVLAR_FUZZ=OFF \
  -DTIVLAR_BUFFER_SIZE= -DTIVLAR_TESTS=OFF >/dev/null
cmake --build build-bench -j2 --target tivlar >/dev/null
tivlar=$PWD/build-bench/tivlar
c++ -O2 -std=c++20 -o "$work/generate" bench/generate.cpp

bytes=$((size_mib * 1024 * 1024))
cut=$((16 * 1024 * 1024))
"$work/generate" prose "$bytes" > "$work/prose"
"$work/generate" dense "$bytes" > "$work/dense"
"$work/generate" rtf "$bytes" > "$work/rtf"
"$work/generate" rtf 35000 > "$work/doc"
"$work/generate" prose $((4 * 1024 * 1024)) > "$work/prose-4m"
"$work/generate" prose "$cut" > "$work/prose-cut"
"$work/generate" dense "$cut" > "$work/dense-cut"
"$work/generate" rtf "$cut" > "$work/rtf-cut"
: > "$work/empty"
for w in prose prose-cut; do
  iconv -f CP1252 -t UTF-8 < "$work/$w" > "$work/${w/prose/prose-utf8}"
  LC_ALL=C tr -d '\200-\377' < "$work/$w" > "$work/${w/prose/ascii}"
done

instructions() { # [-u] file -> instructions tivlar executes on it
  # A new output each time: an output that exists is looked at before it is
  # replaced, which is no part of the conversion measured.
  rm -f "$work/out-cg"
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$tivlar" "$@" "$work/out-cg" 2>&1 |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
peak_kib() { # command... -> peak resident KiB
  /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1
}

declare -A per_byte per_byte_u
empty_instructions=$(instructions "$work/empty")
empty_instructions_u=$(instructions -u "$work/empty")
for w in prose dense rtf; do
  total=$(instructions "$work/$w-cut")
  per_byte[$w]=$(python3 -c "print(f'{($total - $empty_instructions) / $cut:.2f}')")
  total=$(instructions -u "$work/$w-cut")
  per_byte_u[$w]=$(python3 -c "print(f'{($total - $empty_instructions_u) / $cut:.2f}')")
done
for w in prose-utf8 ascii; do
  total=$(instructions -u "$work/$w-cut")
  per_byte_u[$w]=$(python3 -c "print(f'{($total - $empty_instructions_u) / $(stat -c %s "$work/$w-cut"):.2f}')")
done
per_byte[doc]=$(python3 -c "print(f'{($(instructions "$work/doc") - $empty_instructions) / 35000:.2f}')")
per_byte_u[doc]=$(python3 -c "print(f'{($(instructions -u "$work/doc") - $empty_instructions_u) / 35000:.2f}')")

printf '\n| workload | command | median | MB/s | ratio to tr | peak RSS KiB | instructions/byte |\n'
printf '|---|---|---|---|---|---|---|\n'
for w in prose dense rtf doc; do
  in=$work/$w
  json=$work/$w.json
  python3 bench/rounds.py "$runs" 3 \
    "tivlar=$tivlar $in $work/out-tivlar >/dev/null" \
    "tivlar -u=$tivlar -u $in $work/out-tivlar-u >/dev/null" \
    "tr=tr a-z A-Z < $in > $work/out-tr" \
    "cat=cat < $in > $work/out-cat" \
    "iconv=iconv -f CP1252 -t CP850 -c < $in > $work/out-iconv" \
    -- "$work/out-tivlar" "$work/out-tivlar-u" "$work/out-tr" "$work/out-cat" "$work/out-iconv" > "$json"
  rss_tivlar=$(peak_kib "$tivlar" "$in" "$work/out-tivlar")
  rss_tivlar_u=$(peak_kib "$tivlar" -u "$in" "$work/out-tivlar-u")
  rss_tr=$(peak_kib sh -c "exec tr a-z A-Z < $in > $work/out-tr")
  rss_cat=$(peak_kib sh -c "exec cat < $in > $work/out-cat")
  rss_iconv=$(peak_kib sh -c "exec iconv -f CP1252 -t CP850 -c < $in > $work/out-iconv")
  python3 - "$json" "$(stat -c %s "$in")" "$w" "$rss_tivlar" "$rss_tivlar_u" "$rss_tr" "$rss_cat" "$rss_iconv" \
    "${per_byte[$w]}" "${per_byte_u[$w]}" <<'PY'
import json, sys
path, size, workload, *rest = sys.argv[1:]
names = ["tivlar", "tivlar -u", "tr", "cat", "iconv"]
rss = dict(zip(names, rest[:5]))
per_byte = {"tivlar": rest[5], "tivlar -u": rest[6]}
timing = json.load(open(path))
results, ratio = timing["median"], timing["ratio"]
for name in names:
    median = results[name]
    to_tr = f"{ratio[name + '/tr']:.2f}" if name != "tr" else "1.00"
    print(f"| {workload} | {name} | {median * 1000:.1f} ms | {int(size) / median / 1e6:.0f} | "
          f"{to_tr} | {rss[name]} | {per_byte.get(name, '')} |")
print(f"| {workload} | tivlar / cat | | | {ratio['tivlar/cat']:.2f} (to cat) | | |")
print(f"| {workload} | tivlar -u / tivlar | | | {ratio['tivlar -u/tivlar']:.2f} (to tivlar) | | |")
PY
done

# UTF-8 text input against the same prose in Windows-1252, and ASCII only.
json=$work/texts.json
python3 bench/rounds.py "$runs" 3 \
  "prose=$tivlar -u $work/prose $work/out-prose >/dev/null" \
  "prose-utf8=$tivlar -u $work/prose-utf8 $work/out-prose-utf8 >/dev/null" \
  "ascii=$tivlar -u $work/ascii $work/out-ascii >/dev/null" \
  -- "$work/out-prose" "$work/out-prose-utf8" "$work/out-ascii" > "$json"
python3 - "$json" "$work" "${per_byte_u[prose]}" "${per_byte_u[prose-utf8]}" "${per_byte_u[ascii]}" <<'PY'
import json, os, sys
path, work, *per_byte = sys.argv[1:]
names = ["prose", "prose-utf8", "ascii"]
timing = json.load(open(path))
print("\n| text | command | median | MB/s | instructions/byte |")
print("|---|---|---|---|---|")
for name, instructions in zip(names, per_byte):
    median = timing["median"][name]
    size = os.path.getsize(os.path.join(work, name))
    print(f"| {name} | tivlar -u | {median * 1000:.1f} ms | {size / median / 1e6:.0f} | {instructions} |")
print(f"| prose-utf8 / prose | tivlar -u | {timing['ratio']['prose-utf8/prose']:.2f} (time) | | |")
PY

# Devanagari: the prose under --devanagari=marked, which marks none of its
# regions with '=' (each is written as with -u), and under --devanagari,
# every region in Devanagari, against tivlar -u on the same prose, in
# instructions per byte and in alternating rounds.
for option in --devanagari=marked --devanagari; do
  total=$(instructions "$option" "$work/prose-cut")
  per_byte_u[$option]=$(python3 -c "print(f'{($total - $(instructions "$option" "$work/empty")) / $cut:.2f}')")
done
python3 bench/rounds.py "$runs" 3 \
  "-u=$tivlar -u $work/prose $work/out-u-prose >/dev/null" \
  "marked=$tivlar --devanagari=marked $work/prose $work/out-marked >/dev/null" \
  "every=$tivlar --devanagari $work/prose $work/out-every >/dev/null" \
  -- "$work/out-u-prose" "$work/out-marked" "$work/out-every" > "$work/devanagari.json"
python3 - "$work/devanagari.json" "${per_byte_u[prose]}" "${per_byte_u[--devanagari=marked]}" \
  "${per_byte_u[--devanagari]}" <<'PY'
import json, sys
timing = json.load(open(sys.argv[1]))
median, ratio = timing["median"], timing["ratio"]
per_byte = dict(zip(["-u", "marked", "every"], sys.argv[2:]))
print("\n| prose | median | instructions/byte | time ratio to -u |")
print("|---|---|---|---|")
for name, command in (("-u", "tivlar -u"), ("marked", "tivlar --devanagari=marked"), ("every", "tivlar --devanagari")):
    to_u = f"{ratio[name + '/-u']:.2f}" if name != "-u" else "1.00"
    print(f"| {command} | {median[name] * 1000:.1f} ms | {per_byte[name]} | {to_u} |")
PY

# A Word document: the prose as the text of one .docx (bench/make_docx.py,
# some 32 MB of XML), against the cost of inflating and deflating its text
# once, which no conversion of it can avoid.
"$work/generate" prose $((12 * 1024 * 1024)) > "$work/prose-docx"
python3 bench/make_docx.py "$work/prose-docx" "$work/prose.docx"
xml_bytes=$(unzip -p "$work/prose.docx" word/document.xml | wc -c)
json=$work/docx.json
python3 bench/rounds.py "$runs" 3 \
  "tivlar=$tivlar $work/prose.docx $work/out.docx >/dev/null" \
  "tivlar -u=$tivlar -u $work/prose.docx $work/out-u.docx >/dev/null" \
  "unzip|gzip=unzip -p $work/prose.docx word/document.xml | gzip -6 > $work/out-docx.gz" \
  -- "$work/out.docx" "$work/out-u.docx" "$work/out-docx.gz" > "$json"
rss_docx=$(peak_kib "$tivlar" "$work/prose.docx" "$work/out.docx")
rss_docx_u=$(peak_kib "$tivlar" -u "$work/prose.docx" "$work/out-u.docx")
python3 - "$json" "$xml_bytes" "$rss_docx" "$rss_docx_u" <<'PY'
import json, sys
path, size, rss, rss_u = sys.argv[1:]
timing = json.load(open(path))
print("\n| docx | command | median | MB of XML/s | ratio to unzip|gzip | peak RSS KiB |")
print("|---|---|---|---|---|---|")
for name, peak in (("tivlar", rss), ("tivlar -u", rss_u), ("unzip|gzip", "")):
    median = timing["median"][name]
    to_reference = f"{timing['ratio'][name + '/unzip|gzip']:.2f}" if name != "unzip|gzip" else "1.00"
    print(f"| {int(size) / 1e6:.0f} MB | {name} | {median * 1000:.1f} ms | {int(size) / median / 1e6:.0f} | "
          f"{to_reference} | {peak} |")
PY

# Start-up without a shell in front: the program against cat writing to /dev/null.
hyperfine --style basic -w 10 -r $((runs * 20)) --export-json "$work/doc-direct.json" -N \
  -n tivlar "$tivlar $work/doc $work/out-tivlar" -n cat "cat $work/doc" >/dev/null
python3 - "$work/doc-direct.json" <<'PY'
import json, sys
results = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
print(f"\ndoc without a shell: tivlar {results['tivlar'] * 1000:.2f} ms, cat {results['cat'] * 1000:.2f} ms, "
      f"ratio {results['tivlar'] / results['cat']:.2f}")
PY

rss_small=$(peak_kib "$tivlar" "$work/prose-4m" "$work/out-tivlar")
rss_large=$(peak_kib "$tivlar" "$work/prose" "$work/out-tivlar")
printf '\ntivlar peak RSS: %s KiB on 4 MiB, %s KiB on %s MiB (difference %s KiB)\n' \
  "$rss_small" "$rss_large" "$size_mib" $((rss_large - rss_small))
rss_small=$(peak_kib "$tivlar" -u "$work/prose-4m" "$work/out-tivlar-u")
rss_large=$(peak_kib "$tivlar" -u "$work/rtf" "$work/out-tivlar-u")
printf 'tivlar -u peak RSS: %s KiB on 4 MiB of prose, %s KiB on %s MiB of rtf\n' \
  "$rss_small" "$rss_large" "$size_mib"

# The way back (--from-font) on the workloads in the font's codes, as the
# program writes them: the text decoding against the -u text path on the
# prose, the RTF reader (which follows the fonts) against the font-code
# conversion of the RTF, in instructions per byte and in alternating rounds:
# the RTF with its font's text decoded, and the same RTF with a third font
# named as the diacritical one, which no text is set in, so that the reader
# only follows the fonts.
"$tivlar" -q "$work/prose" "$work/prose-font"
"$tivlar" -q "$work/rtf" "$work/rtf-font"
"$tivlar" -q "$work/prose-cut" "$work/prose-font-cut"
"$tivlar" -q "$work/rtf-cut" "$work/rtf-font-cut"
for w in rtf-font rtf-font-cut; do
  sed '1s/{\\f1\\fnil Pradix;}}/{\\f1\\fnil Pradix;}{\\f2\\fnil Other;}}/' "$work/$w" > "$work/${w/font/other}"
done
empty_from_font=$(instructions --from-font "$work/empty")
from_text=$(python3 -c "print(f'{($(instructions --from-font "$work/prose-font-cut") - $empty_from_font) / $cut:.2f}')")
from_rtf=$(python3 -c "print(f'{($(instructions --from-font --font Pradix "$work/rtf-font-cut") - $empty_from_font) / $cut:.2f}')")
from_other=$(python3 -c "print(f'{($(instructions --from-font --font Other "$work/rtf-other-cut") - $empty_from_font) / $cut:.2f}')")
python3 bench/rounds.py "$runs" 3 \
  "from-font text=$tivlar --from-font $work/prose-font $work/out-from >/dev/null" \
  "-u text=$tivlar -u $work/prose $work/out-u >/dev/null" \
  "from-font rtf=$tivlar --from-font --font Pradix $work/rtf-font $work/out-from-rtf >/dev/null 2>&1" \
  "from-font other=$tivlar --from-font --font Other $work/rtf-other $work/out-from-other >/dev/null 2>&1" \
  "font rtf=$tivlar $work/rtf $work/out-font-rtf >/dev/null" \
  -- "$work/out-from" "$work/out-u" "$work/out-from-rtf" "$work/out-from-other" "$work/out-font-rtf" \
  > "$work/from-font.json"
python3 - "$work/from-font.json" "$from_text" "${per_byte_u[prose]}" "$from_rtf" "$from_other" "${per_byte[rtf]}" <<'PY'
import json, sys
timing = json.load(open(sys.argv[1]))
median, ratio = timing["median"], timing["ratio"]
from_text, u_text, from_rtf, from_other, font_rtf = sys.argv[2:]
print("\n| --from-font | median | instructions/byte | compared with | its instructions/byte | time ratio |")
print("|---|---|---|---|---|---|")
print(f"| text (prose in the font's codes) | {median['from-font text'] * 1000:.1f} ms | {from_text} | "
      f"tivlar -u on the prose | {u_text} | {ratio['from-font text/-u text']:.2f} |")
print(f"| RTF, fonts followed, the font's text decoded | {median['from-font rtf'] * 1000:.1f} ms | {from_rtf} | "
      f"tivlar on the RTF | {font_rtf} | {ratio['from-font rtf/font rtf']:.2f} |")
print(f"| RTF, fonts followed, no text in the font | {median['from-font other'] * 1000:.1f} ms | {from_other} | "
      f"tivlar on the RTF | {font_rtf} | {ratio['from-font other/font rtf']:.2f} |")
PY

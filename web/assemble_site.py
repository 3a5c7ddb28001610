#!/usr/bin/env python3
"""Puts the page together in one folder, from the page's files, the
program's WebAssembly build and the manual:

    assemble_site.py SOURCE_DIR ENGINE_JS VERSION SITE_DIR

index.html gets the keyboard table (built from the manual's tables) and
the version; engine.js holds the worker's source as one string (pako, the
deflate codec; the program's WebAssembly deflated, in base64; the
program's glue; web/worker.js), from which the page starts its workers: a
page opened from disk may not load a worker from a file. The whole site
must stay under 500 KB.
"""
import base64
import json
import os
import shutil
import subprocess
import sys
import zlib

LIMIT = 500 * 1024

source, engine, version, site = sys.argv[1:5]
web = os.path.join(source, "web")
os.makedirs(site, exist_ok=True)

table = subprocess.run([sys.executable, os.path.join(web, "keyboard_table.py"),
                        os.path.join(source, "docs", "manual.md")],
                       check=True, capture_output=True, text=True).stdout
page = open(os.path.join(web, "index.html"), encoding="utf-8").read()
for placeholder in ("<!-- keyboard table -->", "@VERSION@"):
    if placeholder not in page:
        sys.exit(f"assemble_site: {placeholder} missing from web/index.html")
page = page.replace("<!-- keyboard table -->", table.rstrip("\n")).replace("@VERSION@", version)
with open(os.path.join(site, "index.html"), "w", encoding="utf-8") as out:
    out.write(page)

# The worker's deflate codec for office documents (src/formats/codec_browser.cpp),
# Debian's node-pako, with its licence beside the page.
pako = "/usr/share/nodejs/pako/dist/pako.min.js"
if not os.path.exists(pako):
    sys.exit(f"assemble_site: {pako} missing (Debian: node-pako)")
# The program's WebAssembly, beside its script, goes in deflated: in base64
# it takes less than half the room of the raw module, and the worker
# inflates it with pako as it starts (web/worker.js), a few milliseconds.
packer = zlib.compressobj(9, zlib.DEFLATED, -15, 9)
with open(os.path.splitext(engine)[0] + ".wasm", "rb") as module:
    deflated = packer.compress(module.read()) + packer.flush()
program = "const tivlarProgram = '" + base64.b64encode(deflated).decode("ascii") + "';"
worker = "\n".join([open(pako, encoding="utf-8").read(), program, open(engine, encoding="utf-8").read(),
                    open(os.path.join(web, "worker.js"), encoding="utf-8").read()])
shutil.copyfile("/usr/share/doc/node-pako/copyright", os.path.join(site, "pako-licence.txt"))
with open(os.path.join(site, "engine.js"), "w", encoding="utf-8") as out:
    out.write("// The program and its worker, as the source of the page's workers (see web/worker.js).\n")
    out.write("const tivlarWorkerSource = " + json.dumps(worker) + ";\n")

for name in ("page.js", "page.css"):
    shutil.copyfile(os.path.join(web, name), os.path.join(site, name))
shutil.copyfile(os.path.join(source, "docs", "manual.md"), os.path.join(site, "manual.md"))

total = sum(os.path.getsize(os.path.join(site, name)) for name in os.listdir(site))
if total > LIMIT:
    sys.exit(f"assemble_site: the site is {total} bytes, over the {LIMIT} bytes it may take")
print(f"assemble_site: {site}, {total} bytes")

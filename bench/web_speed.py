#!/usr/bin/env python3
"""The page's speed in headless Chromium against the native program, in one
run on the same machine:

    web_speed.py SITE_DIR NATIVE_TIVLAR PROSE_FILE [runs, default 5]

- the prose workload converted in the page (font codes and -u): the
  program's run in the worker (main on the in-memory files, reading and
  writing included), and the page's whole way from the chosen file to the
  download link (reading the file, the worker and back), against the native
  program's wall time on the same file (its start included);
  the medians of the runs, alternating page and native;
- the typing pad: from an input event on 10 kB of typed text to the letters
  shown, the median of 50 conversions.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

site, native, prose = (os.path.abspath(each) for each in sys.argv[1:4])
runs = int(sys.argv[4]) if len(sys.argv) > 4 else 5
work = tempfile.mkdtemp(prefix="tivlar-web-speed-")

options = webdriver.ChromeOptions()
options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
options.add_argument("--headless=new")
options.add_argument("--disable-dev-shm-usage")  # a container's /dev/shm may be tiny
options.add_argument(f"--user-data-dir={work}/profile")
if os.geteuid() == 0:
    options.add_argument("--no-sandbox")
driver = webdriver.Chrome(service=Service(shutil.which("chromedriver") or "/usr/bin/chromedriver"), options=options)
driver.set_script_timeout(600)


def native_ms(unicode):
    out = os.path.join(work, "native-out")
    started = time.perf_counter()
    subprocess.run([native, "-q"] + (["-u"] if unicode else []) + [prose, out], check=True)
    return (time.perf_counter() - started) * 1000


def page_ms(unicode):
    driver.find_element(By.CSS_SELECTOR, f'input[name="document-mode"][value="{"unicode" if unicode else "font"}"]').click()
    driver.execute_script("document.getElementById('results').replaceChildren()")
    driver.find_element(By.ID, "files").send_keys(prose)
    end = time.monotonic() + 600
    while time.monotonic() < end and not driver.find_elements(By.CSS_SELECTOR, "#results > li a"):
        time.sleep(0.01)
    item = driver.find_element(By.CSS_SELECTOR, "#results > li")
    # Let go of the download's memory before the next run.
    driver.execute_script("for (const a of document.querySelectorAll('#results a')) URL.revokeObjectURL(a.href)")
    return float(item.get_attribute("data-ms")), float(item.get_attribute("data-whole-ms"))


PAD = """
const [text, rounds, done] = arguments;
const pad = document.getElementById('pad'), result = document.getElementById('pad-result');
const times = [];
let round = 0;
function next() {
  if (round === rounds) { done(times); return; }
  const before = result.dataset.ms + '/' + round;
  pad.value = text + (round % 2 ? ' ' : '');
  const observer = new MutationObserver(() => {
    observer.disconnect();
    times.push(Number(result.dataset.ms));
    round++;
    setTimeout(next, 5);
  });
  observer.observe(result, { attributes: true, attributeFilter: ['data-ms'] });
  pad.dispatchEvent(new Event('input'));
}
next();
"""

try:
    driver.get("file://" + site + "/index.html")
    time.sleep(1)
    size = os.path.getsize(prose)
    print(f"prose workload: {size / 1048576:.0f} MiB, {runs} runs each, medians")
    for unicode in (False, True):
        page_ms(unicode)  # warm-up: the worker's program and its memory
        program, whole, alone = [], [], []
        for _ in range(runs):
            alone.append(native_ms(unicode))
            ran, everything = page_ms(unicode)
            program.append(ran)
            whole.append(everything)
        form = "-u" if unicode else "font codes"
        n, p, w = statistics.median(alone), statistics.median(program), statistics.median(whole)
        print(f"  {form:10}  native {n:8.1f} ms   page: program {p:8.1f} ms ({p / n:4.2f}x)"
              f"   chosen file to download link {w:8.1f} ms ({w / n:4.2f}x)")
    typed = ("|k.r.s.naa| and |Arjuna| " * 500)[:10240]
    driver.find_element(By.CSS_SELECTOR, 'input[name="pad-mode"][value="marked"]').click()
    times = driver.execute_async_script(PAD, typed, 50)
    print(f"typing pad, 10 kB: input event to letters shown, median {statistics.median(times):.2f} ms,"
          f" slowest {max(times):.2f} ms over {len(times)} conversions")
finally:
    driver.quit()
    shutil.rmtree(work, ignore_errors=True)

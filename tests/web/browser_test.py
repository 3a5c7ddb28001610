#!/usr/bin/env python3
"""The page in a real browser: headless Chromium driven by Selenium, the
page opened from disk (file://), as a user opens the downloaded zip.

    browser_test.py SITE_DIR NATIVE_TIVLAR SOURCE_DIR OUTPUT_DIR

- every fixture document is chosen through the file input in both letter
  modes, several at once, and a text and each kind of document in both
  Devanagari modes, and each download equals what the native program writes
  for the same file and options (for an office document: every member's
  content, since the page compresses the converted parts its own way), or
  the page shows the program's reason where it refuses the document;
- a document the program refuses shows the program's reason, and the page
  converts the next one; a document ending on a waiting vowel says so;
- typing into the pad (real key events) shows the letters, in both modes of
  the switch, and the Devanagari under the Devanagari choices, and the copy
  button puts them on the clipboard;
- the choice of "Write the letters as" is there again when the page is
  opened again, and where storage is refused the page works without it;
- every control has a name and is reached with the Tab key, text contrast
  is at least 4.5:1, nothing scrolls sideways at 360 px or at 200% zoom;
- no console error, and no request for anything but the page's own files,
  opened from disk and served by a web server.

Screenshots at desktop and phone widths go to OUTPUT_DIR. Exit status 0
when every check holds, 1 otherwise, each failure named.
"""
import glob
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

site, native, source, output_dir = (os.path.abspath(each) for each in sys.argv[1:5])
os.makedirs(output_dir, exist_ok=True)
work = tempfile.mkdtemp(prefix="tivlar-browser-")
downloads = os.path.join(work, "downloads")
os.makedirs(downloads)
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def wait_for(condition, seconds=30, step=0.05):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(step)
    return condition()


def start_browser():
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    options.add_argument("--headless=new")
    options.add_argument("--disable-dev-shm-usage")  # a container's /dev/shm may be tiny
    options.add_argument("--window-size=1280,900")
    options.add_argument(f"--user-data-dir={work}/profile")
    if os.geteuid() == 0:
        # Chromium's sandbox refuses to run as root.
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver") or "/usr/bin/chromedriver"),
                              options=options)
    driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
    return driver


# Each choice of "Write the letters as": the options the page must give the program.
MODES = {
    "font": [],
    "unicode": ["-u"],
    "devanagari": ["--devanagari", "-u"],
    "devanagari-marked": ["--devanagari=marked", "-u"],
}


def native_output(path, mode):
    """What the program writes for the file: (status, output bytes, standard error)."""
    out = os.path.join(work, "native-out")
    if os.path.exists(out):
        os.remove(out)
    # Not quiet: the warnings come only then, as in the page.
    run = subprocess.run([native] + MODES[mode] + ["--", path, out], capture_output=True)
    return run.returncode, (open(out, "rb").read() if run.returncode == 0 else None), run.stderr.decode()


def same_document(got, expected):
    """Byte for byte; for two ZIP archives (office documents), every member's name and content."""
    if got == expected:
        return True
    if not (got.startswith(b"PK") and expected.startswith(b"PK")):
        return False
    try:
        with zipfile.ZipFile(io.BytesIO(got)) as a, zipfile.ZipFile(io.BytesIO(expected)) as b:
            names = [info.filename for info in a.infolist()]
            return names == [info.filename for info in b.infolist()] and \
                all(a.read(name) == b.read(name) for name in names)
    except zipfile.BadZipFile:
        return False


def download_name(name, mode):
    stem, dot, extension = name.rpartition(".")
    if not stem:
        stem, dot, extension = name, "", ""
    return f"{stem}-{mode}{dot}{extension}"


def results(driver):
    return driver.find_elements(By.CSS_SELECTOR, "#results > li")


def finished(item):
    return item.find_elements(By.TAG_NAME, "a") or "refused" in item.get_attribute("class")


def choose_mode(driver, mode):
    driver.find_element(By.CSS_SELECTOR, f'input[name="document-mode"][value="{mode}"]').click()


def choose(driver, paths, mode):
    choose_mode(driver, mode)
    before = len(results(driver))
    driver.find_element(By.ID, "files").send_keys("\n".join(paths))
    items = wait_for(lambda: len(results(driver)) >= before + len(paths) and
                     all(finished(each) for each in results(driver)[before:]) and results(driver)[before:])
    return items or []


def downloaded(driver, item, name):
    target = os.path.join(downloads, name)
    if os.path.exists(target):
        os.remove(target)
    item.find_element(By.TAG_NAME, "a").click()
    # Chromium writes the download under a temporary name and renames it when complete.
    if not wait_for(lambda: os.path.exists(target) and not glob.glob(os.path.join(downloads, "*.crdownload"))):
        return None
    time.sleep(0.05)
    return open(target, "rb").read()


def check_conversions(driver, paths, mode):
    items = choose(driver, paths, mode)
    if not check(len(items) == len(paths), f"{len(paths)} documents chosen at once, {mode}"):
        return
    for path, item in zip(paths, items):
        name = os.path.basename(path)
        status, expected, stderr = native_output(path, mode)
        shown = f"{name} {mode}"
        if status != 0:
            reasons = program_reasons(stderr, path)
            check("refused" in item.get_attribute("class") and reasons and reasons[0] in item.text,
                  f"{shown}: refused with the program's reason ({item.text!r}, program: {reasons!r})")
            continue
        check("characters read in" in item.text, f"{shown}: the report is shown ({item.text!r})")
        link = item.find_element(By.TAG_NAME, "a")
        check(link.get_attribute("download") == download_name(name, mode), f"{shown}: download name")
        got = downloaded(driver, item, download_name(name, mode))
        check(got is not None and same_document(got, expected), f"{shown}: download equals the program's output")


def check_documents(driver):
    fixtures = sorted(glob.glob(os.path.join(source, "tests", "libreoffice", "*.rtf")) +
                      glob.glob(os.path.join(source, "tests", "libreoffice", "*.txt")) +
                      glob.glob(os.path.join(source, "tests", "libreoffice", "*.docx")) +
                      glob.glob(os.path.join(source, "tests", "libreoffice", "*.odt")) +
                      [os.path.join(source, "samples", "sample.rtf")])
    fixtures = [each for each in fixtures if not each.endswith(".expected.txt")]
    for mode in ("font", "unicode"):
        check_conversions(driver, fixtures, mode)
    # Devanagari: a text with a marked region and one without the mark, and
    # one document of each other kind, which the program converts or refuses
    # as it does on the command line.
    verses = os.path.join(work, "verses.txt")
    with open(verses, "wb") as out:
        out.write("The verse |=dharmak.setre kuruk.setre|, said |K.r.s.na| to |Arjuna|, \u2192 |/|\r\n".encode())
    office = os.path.join(source, "tests", "libreoffice")
    for mode in ("devanagari", "devanagari-marked"):
        check_conversions(driver, [verses, os.path.join(source, "samples", "sample.rtf"),
                                   os.path.join(office, "document.docx"), os.path.join(office, "document.odt")], mode)


def program_reasons(stderr, path):
    """What the program says of the file, on the lines that name it, as the
    page words it: -u is the page's choice of Unicode letters."""
    prefix = f"tivlar: {path}: "
    return [re.sub(r"(^|\s)-u\b", r"\1“Unicode letters”", line[len(prefix):])
            for line in stderr.splitlines() if line.startswith(prefix)]


def check_refusal_and_recovery(driver):
    # A damaged archive, an old Word document, a region never closed and a
    # vowel at the end: whatever the program says of each, the page shows.
    files = {
        "damaged.docx": b"PK\x03\x04\x14\x00\x00\x00\x08\x00" + b"\x00" * 12 + b"\x10\x00\x00\x00",
        "old.doc": b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1" + b"\x00" * 504,
        "unclosed.txt": b"a |k.r.s.naa\nand more\n",
        "ends on a vowel.txt": b"The hero |ka",
        "after.txt": b"then |k.r.s.naa| again\r\n",
    }
    paths = []
    for name, content in files.items():
        paths.append(os.path.join(work, name))
        with open(paths[-1], "wb") as out:
            out.write(content)
    items = choose(driver, paths, "unicode")
    if not check(len(items) == len(paths), f"{len(paths)} more documents converted"):
        return
    for path, item in zip(paths, items):
        name = os.path.basename(path)
        status, expected, stderr = native_output(path, "unicode")
        reasons = program_reasons(stderr, path)
        if status != 0:
            check("refused" in item.get_attribute("class") and reasons and reasons[0] in item.text,
                  f"{name}: refused with the program's reason ({item.text!r}, program: {reasons!r})")
            continue
        check(downloaded(driver, item, download_name(name, "unicode")) == expected, f"{name}: the download")
        for reason in reasons:
            check(reason in item.text, f"{name}: the program's warning is shown ({reason!r})")
    check("waiting for its partner" in items[3].text, f"the early end on a vowel is explained ({items[3].text!r})")
    check("characters read in" in items[4].text, "the page goes on converting")


PROGRESS = r"""
window.progressSeen = [];
new MutationObserver((changes) => {
  for (const change of changes)
    if (change.target.tagName === 'PROGRESS' && !change.target.hidden) window.progressSeen.push(change.target.value);
}).observe(document.getElementById('results'), { attributes: true, subtree: true, attributeFilter: ['value'] });
"""


def check_progress(driver):
    # A large document shows its progress while the worker converts it.
    large = os.path.join(work, "large.txt")
    with open(large, "wb") as out:
        out.write(b"The hero |K.r.s.naa| and his charioteer |Arjuna| rode on.\r\n" * 150000)
    driver.execute_script(PROGRESS)
    items = choose(driver, [large], "font")
    seen = driver.execute_script("return window.progressSeen")
    check(len(items) == 1 and items[0].find_elements(By.TAG_NAME, "a"), "a large document converts")
    check(len(seen) >= 3 and all(0 < value <= 1 for value in seen) and seen == sorted(seen),
          f"its progress is shown as it is read ({len(seen)} steps)")


def pad_text(driver):
    return driver.find_element(By.ID, "pad-result").text


def type_into_pad(driver, keys, mode):
    driver.find_element(By.CSS_SELECTOR, f'input[name="pad-mode"][value="{mode}"]').click()
    pad = driver.find_element(By.ID, "pad")
    pad.click()
    pad.send_keys(Keys.CONTROL, "a")
    pad.send_keys(Keys.DELETE)
    pad.send_keys(keys)


def check_pad(driver):
    check(wait_for(lambda: pad_text(driver) == "kṛṣṇā"), "the pad's example is converted at start")
    for keys, mode, expected in (
        ("k.r.s.naa", "all", "kṛṣṇā"),
        ("Arjuna and K.r.s.naa.", "all", "Arjuna and Kṛṣṇā."),
        ("the |k.r.s.naa| way", "marked", "the kṛṣṇā way"),
        ("|;sivaa| and the |.rsi|", "marked", "śivā and the ṛsi"),
        ("aa → ii", "all", "ā → ī"),
        # Typed as UTF-8: two letters that a Windows-1252 reading took for the UTF-8 of é stay two.
        ("Ã© |Râma|", "marked", "Ã© Rāma"),
    ):
        type_into_pad(driver, keys, mode)
        check(wait_for(lambda: pad_text(driver) == expected, seconds=10),
              f"typing {keys!r} ({mode}) shows {expected!r} (shown: {pad_text(driver)!r})")
    # The switch alone converts again.
    type_into_pad(driver, "|.d| .d", "marked")
    wait_for(lambda: pad_text(driver) == "ḍ .d", seconds=10)
    driver.find_element(By.CSS_SELECTOR, 'input[name="pad-mode"][value="all"]').click()
    # Everything a region: the typed bars now close and open it.
    check(wait_for(lambda: pad_text(driver) == ".d ḍ", seconds=10), f"the switch converts again ({pad_text(driver)!r})")

    driver.execute_cdp_cmd("Browser.grantPermissions", {"permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
    driver.find_element(By.ID, "copy").click()
    check(wait_for(lambda: driver.find_element(By.ID, "copy-status").text == "Copied."), "the copy button says Copied.")
    driver.execute_script("const t = document.createElement('textarea'); t.id = 'paste-here';"
                          "document.body.append(t); t.focus();")
    driver.find_element(By.ID, "paste-here").send_keys(Keys.CONTROL, "v")
    pasted = driver.find_element(By.ID, "paste-here").get_attribute("value")
    check(pasted == ".d ḍ", f"the clipboard holds the letters ({pasted!r})")
    driver.execute_script("document.getElementById('paste-here').remove()")

    # The Devanagari choices: the pad follows the choice made for documents.
    for keys, pad_mode, mode, expected in (
        ("k.r.s.naa", "all", "devanagari", "कृष्णा"),
        ("|=dharma| and |k.r.s.na|, |.rsi ṛ| //", "marked", "devanagari", "धर्म and कृष्ण, ऋसि ऋ //"),
        ("|=dharma| and |k.r.s.na|", "marked", "devanagari-marked", "धर्म and kṛṣṇa"),
    ):
        choose_mode(driver, mode)
        type_into_pad(driver, keys, pad_mode)
        check(wait_for(lambda: pad_text(driver) == expected, seconds=10),
              f"typing {keys!r} ({pad_mode}, {mode}) shows {expected!r} (shown: {pad_text(driver)!r})")
    check(driver.find_element(By.ID, "pad-result-label").text.startswith("Devanagari for regions marked"),
          "the pad says what it shows")


def checked_mode(driver):
    return driver.find_element(By.CSS_SELECTOR, 'input[name="document-mode"]:checked').get_attribute("value")


# Storage refused, as a private window or a browser's settings may refuse it.
REFUSE_STORAGE = """Object.defineProperty(window, 'localStorage', {
  get() { throw new DOMException('The storage is refused.', 'SecurityError'); } });"""


def check_remembered_choice(driver, page):
    choose_mode(driver, "devanagari")
    driver.get(page)  # opened again, not reloaded: the browser restores no form state
    check(checked_mode(driver) == "devanagari", f"the choice is remembered ({checked_mode(driver)})")
    check(wait_for(lambda: pad_text(driver) == "कृष्णा"), f"the pad shows it at once ({pad_text(driver)!r})")
    refusal = driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": REFUSE_STORAGE})
    driver.get(page)
    check(checked_mode(driver) == "font" and wait_for(lambda: pad_text(driver) == "kṛṣṇā"),
          "where storage is refused, the page starts from its first choice")
    choose_mode(driver, "devanagari")
    check(wait_for(lambda: pad_text(driver) == "कृष्णा"), "and the choice works without being kept")
    driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": refusal["identifier"]})


ACCESSIBILITY = r"""
const unnamed = [];
for (const control of document.querySelectorAll('input, textarea, button, output, select, a[href]')) {
  const named = (control.labels && control.labels.length) || control.getAttribute('aria-label') ||
                control.getAttribute('aria-labelledby') || (control.tagName === 'BUTTON' || control.tagName === 'A') && control.textContent.trim();
  if (!named) unnamed.push(control.outerHTML.slice(0, 80));
}
function channel(value) { value /= 255; return value <= 0.03928 ? value / 12.92 : ((value + 0.055) / 1.055) ** 2.4; }
function luminance(rgb) { const [r, g, b] = rgb; return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b); }
function rgbOf(text) { return text.match(/[\d.]+/g).map(Number); }
function background(element) {
  for (let each = element; each; each = each.parentElement) {
    const colour = rgbOf(getComputedStyle(each).backgroundColor);
    if (colour.length < 4 || colour[3] > 0) return colour;
  }
  return [255, 255, 255];
}
const lowContrast = [];
for (const element of document.querySelectorAll('body *')) {
  const hasText = [...element.childNodes].some((node) => node.nodeType === 3 && node.textContent.trim());
  if (!hasText || element.offsetParent === null) continue;
  const a = luminance(rgbOf(getComputedStyle(element).color)), b = luminance(background(element));
  const ratio = (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
  if (ratio < 4.5) lowContrast.push(element.tagName + ' ' + ratio.toFixed(2) + ' ' + element.textContent.trim().slice(0, 30));
}
return { unnamed, lowContrast };
"""


def check_accessibility(driver):
    found = driver.execute_script(ACCESSIBILITY)
    check(not found["unnamed"], f"every control has a name {found['unnamed']}")
    check(not found["lowContrast"], f"text contrast at least 4.5:1 {found['lowContrast']}")
    # Keyboard alone: Tab reaches every control, each with a visible focus ring.
    driver.execute_script("document.activeElement.blur(); window.scrollTo(0, 0)")
    reached = set()
    def press_tab():
        # To the page, not to an element: the file input takes keys as a file name.
        ActionChains(driver).send_keys(Keys.TAB).perform()
    press_tab()
    # Every download link of the conversions before is a stop on the way.
    for _ in range(80 + len(driver.find_elements(By.TAG_NAME, "a"))):
        active = driver.switch_to.active_element
        key = active.get_attribute("id") or active.get_attribute("name") or active.tag_name
        if key == "body":  # past the last control, before the first
            press_tab()
            continue
        reached.add(key)
        outline = driver.execute_script("const s = getComputedStyle(document.activeElement);"
                                        "return s.outlineStyle + ' ' + s.outlineWidth;", )
        if not check(outline.startswith("solid") and not outline.endswith(" 0px"), f"a visible focus on {key} ({outline})"):
            break
        press_tab()
    for needed in ("document-mode", "files", "pad-mode", "pad", "copy"):
        check(needed in reached, f"the Tab key reaches {needed}")


def check_layout(driver):
    for name, width, zoom in (("desktop", 1280, 1), ("phone", 360, 1), ("desktop-zoom-200", 1280, 2)):
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": width // zoom, "height": 900 // zoom, "deviceScaleFactor": zoom,
                                "mobile": width < 600})
        driver.execute_script("window.scrollTo(0, 0)")
        time.sleep(0.3)
        sideways = driver.execute_script("return document.documentElement.scrollWidth - document.documentElement.clientWidth")
        check(sideways <= 0, f"nothing scrolls sideways at {name} ({sideways} px)")
        driver.save_screenshot(os.path.join(output_dir, f"page-{name}.png"))
    driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


def check_console_and_network(driver, page):
    errors = [entry for entry in driver.get_log("browser") if entry["level"] == "SEVERE"]
    check(not errors, f"no console error {errors}")
    foreign = []
    for entry in driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message["method"] == "Network.requestWillBeSent":
            url = message["params"]["request"]["url"]
            if not (url.startswith(page) or url.startswith("blob:") or url.startswith("data:")):
                foreign.append(url)
    check(not foreign, f"no request beyond the page's own files {foreign}")


def check_served(driver):
    # The same folder from a web server (any static host serves it as files).
    import http.server
    import threading

    class Quiet(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *arguments, **options):
            super().__init__(*arguments, directory=site, **options)

        def log_message(self, *arguments):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Quiet)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        driver.get_log("browser")
        driver.get_log("performance")
        base = f"http://127.0.0.1:{server.server_port}/"
        driver.get(base + "index.html")
        check(wait_for(lambda: pad_text(driver) == "kṛṣṇā"), "served from a web server, the pad converts")
        path = os.path.join(source, "samples", "sample.rtf")
        items = choose(driver, [path], "unicode")
        _, expected, _ = native_output(path, "unicode")
        check(len(items) == 1 and downloaded(driver, items[0], "sample-unicode.rtf") == expected,
              "served from a web server, a document converts")
        check_console_and_network(driver, base)
    finally:
        server.shutdown()


driver = start_browser()
try:
    driver.get_log("performance")  # the browser's own start page, before the page
    driver.get("file://" + site + "/index.html")
    check_pad(driver)
    check_remembered_choice(driver, "file://" + site + "/index.html")
    check_documents(driver)
    check_refusal_and_recovery(driver)
    check_progress(driver)
    check_accessibility(driver)
    check_layout(driver)
    check_console_and_network(driver, "file://" + site + "/")
    check_served(driver)
finally:
    driver.quit()
    shutil.rmtree(work, ignore_errors=True)

if failures:
    print(f"{len(failures)} browser check(s) failed", file=sys.stderr)
    sys.exit(1)
print("all browser checks hold")

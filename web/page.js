// The page's own script: hands documents and typed text to the program in a
// worker (engine.js holds its source, the WebAssembly embedded, so that the
// page works opened from disk) and shows what the program wrote and said.
// Every decision about the text is the program's.
'use strict';

const workerUrl = URL.createObjectURL(new Blob([tivlarWorkerSource], { type: 'text/javascript' }));

// One worker per use, so that typing stays instant while a large document
// converts. A worker whose program failed is replaced: its state is lost.
function makeConverter() {
  let worker = null;
  let nextId = 1;
  const waiting = new Map();
  function start() {
    worker = new Worker(workerUrl);
    worker.onmessage = (event) => {
      const reply = event.data;
      const job = waiting.get(reply.id);
      if (!job) return;
      if (reply.type === 'progress') {
        if (job.onProgress) job.onProgress(reply.read / reply.size);
        return;
      }
      waiting.delete(reply.id);
      if (reply.status < 0) restart();
      job.resolve(reply);
    };
    worker.onerror = (event) => {
      event.preventDefault();
      const failure = event.message || 'the converter stopped';
      for (const job of waiting.values()) job.resolve({ status: -1, printed: [], failure });
      waiting.clear();
      restart();
    };
  }
  function restart() {
    worker.terminate();
    start();
  }
  start();
  return (request, onProgress) => new Promise((resolve) => {
    const id = nextId++;
    waiting.set(id, { resolve, onProgress });
    worker.postMessage({ id, ...request }, [request.bytes]);
  });
}

const convertDocument = makeConverter();
const convertTyped = makeConverter();

// ---- The choice of "Write the letters as"

// Each choice: the program's options, the word its downloads are named
// with, and what the pad shows under it. The Devanagari choices write the
// other letters in Unicode (-u), so that nothing in their documents needs
// the 8-bit font; the pad shows letters, never font codes.
const modes = {
  font: { options: [], suffix: 'font', padShows: 'Unicode letters' },
  unicode: { options: ['-u'], suffix: 'unicode', padShows: 'Unicode letters' },
  devanagari: { options: ['--devanagari', '-u'], suffix: 'devanagari', padShows: 'Devanagari' },
  'devanagari-marked': { options: ['--devanagari=marked', '-u'], suffix: 'devanagari-marked',
                         padShows: 'Devanagari for regions marked with =, Unicode letters for the others' },
};
const modeChoices = document.querySelectorAll('input[name="document-mode"]');
const storedMode = 'tivlar.document-mode';

function chosenMode() {
  return modes[document.querySelector('input[name="document-mode"]:checked').value];
}

// The last choice is kept in the browser's storage. Where storage is
// refused (a private window, a page opened from disk under some settings)
// reading or writing it throws, and the page simply starts from its default.
function rememberMode(value) {
  try {
    localStorage.setItem(storedMode, value);
  } catch {
    // Not kept: the choice holds until the page is closed.
  }
}

function restoreMode() {
  let value = null;
  try {
    value = localStorage.getItem(storedMode);
  } catch {
    return;
  }
  for (const choice of modeChoices) {
    if (choice.value === value) choice.checked = true;
  }
}

// ---- Documents

// thesis.rtf -> thesis-font.rtf, thesis-unicode.rtf, thesis-devanagari.rtf
function outputNameOf(name, mode) {
  const dot = name.lastIndexOf('.');
  const stem = dot > 0 ? name.slice(0, dot) : name;
  const extension = dot > 0 ? name.slice(dot) : '';
  return `${stem}-${mode.suffix}${extension}`;
}

// The program's report, "Time used: 0,01 sec" and "Number of processed
// characters: 35210", in a sentence.
function reportOf(lines) {
  const text = lines.join('\n');
  const time = /Time used:\s*([\d,.]+) sec/.exec(text);
  const count = /Number of processed characters:\s*(\d+)/.exec(text);
  if (!time || !count) return null;
  const characters = Number(count[1]).toLocaleString('en');
  return `${characters} characters read in ${time[1].replace(',', '.')} seconds.`;
}

// Why the program refused or failed, in words: its message, and the reason
// on the line after it ("tivlar: thesis.doc: ..."), without the file name,
// which the page shows beside it. Where the reason names -u, the page names
// its own choice for it.
function refusalOf(reply, name) {
  if (reply.failure) {
    return /memory|Cannot enlarge/i.test(reply.failure)
      ? 'The document is too large for this browser to convert; try the command-line program.'
      : `The converter stopped: ${reply.failure}`;
  }
  const errors = reply.printed.filter((each) => each.stream === 'err').map((each) => each.line.trim())
    .filter((line) => line !== '');
  const prefix = `tivlar: ${name}: `;
  const reason = errors.find((line) => line.startsWith(prefix));
  const message = errors.find((line) => !line.startsWith('tivlar: ')) || 'The document could not be converted.';
  const words = {
    'Error while opening or closing a file.': 'This document cannot be converted',
    'Error while reading or writing a file.': 'The conversion failed',
  }[message] || message.replace(/\.$/, '');
  return reason ? `${words}: ${reason.slice(prefix.length).replace(/(^|\s)-u\b/g, '$1“Unicode letters”')}.`
    : `${words}.`;
}

// What the program warns of in a document it converted ("tivlar:
// thesis.rtf: a coded region opened on line 3 is never closed"), each
// without the file name.
function warningsOf(reply, name) {
  const prefix = `tivlar: ${name}: `;
  return reply.printed.filter((each) => each.stream === 'err' && each.line.startsWith(prefix))
    .map((each) => each.line.slice(prefix.length).trim());
}

const results = document.getElementById('results');

function showDocument(file) {
  const item = document.createElement('li');
  const title = document.createElement('span');
  title.className = 'file';
  title.textContent = file.name;
  const status = document.createElement('span');
  status.className = 'status';
  status.textContent = 'Reading…';
  const bar = document.createElement('progress');
  bar.max = 1;
  bar.hidden = true;
  bar.setAttribute('aria-label', `Converting ${file.name}`);
  item.append(title, ' ', status, bar);
  results.append(item);
  return { item, status, bar };
}

async function convertFile(file, mode) {
  const started = performance.now();
  const shown = showDocument(file);
  let bytes;
  try {
    bytes = await file.arrayBuffer();
  } catch (error) {
    shown.item.classList.add('refused');
    shown.status.textContent = 'This file could not be read: it may have been moved or deleted. Choose it again.';
    return;
  }
  const outputName = outputNameOf(file.name, mode);
  shown.status.textContent = 'Converting…';
  shown.bar.hidden = bytes.byteLength < 1 << 20;
  const reply = await convertDocument(
    { name: file.name, outputName, bytes, options: mode.options },
    (fraction) => { shown.bar.value = fraction; });
  shown.bar.hidden = true;
  shown.item.dataset.ms = (reply.ms || 0).toFixed(1); // the program's run, for the benchmark
  if (reply.status !== 0) {
    shown.item.classList.add('refused');
    shown.status.textContent = refusalOf(reply, file.name);
    return;
  }
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([reply.output], { type: 'application/octet-stream' }));
  link.download = outputName;
  link.textContent = `Download ${outputName}`;
  const report = reportOf(reply.printed.filter((each) => each.stream === 'out').map((each) => each.line));
  const warnings = warningsOf(reply, file.name);
  // The one conversion the program completes without a report: the input
  // ends inside a coded region on a vowel still waiting for its partner.
  shown.status.textContent = report
    || 'Converted, but the document ends inside a coded region on a vowel waiting for its partner ' +
       '(as in |ka): close the region with | to be sure of the last letter.';
  shown.item.append(' ', link);
  if (warnings.length > 0) {
    const list = document.createElement('ul');
    list.className = 'warnings';
    for (const warning of warnings) {
      const line = document.createElement('li');
      line.textContent = `Check: ${warning}.`;
      list.append(line);
    }
    shown.item.append(list);
  }
  shown.item.dataset.wholeMs = (performance.now() - started).toFixed(1);
}

function convertFiles(files) {
  const mode = chosenMode();
  // One at a time, in the order given: the worker converts them in turn.
  let queue = Promise.resolve();
  for (const file of files) queue = queue.then(() => convertFile(file, mode));
}

const chooser = document.getElementById('files');
chooser.addEventListener('change', () => {
  convertFiles([...chooser.files]);
  chooser.value = '';
});

const drop = document.getElementById('drop');
drop.addEventListener('dragover', (event) => {
  event.preventDefault();
  drop.classList.add('over');
});
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', (event) => {
  event.preventDefault();
  drop.classList.remove('over');
  convertFiles([...event.dataTransfer.files]);
});
// A file dropped beside the zone is not opened in place of the page.
window.addEventListener('dragover', (event) => event.preventDefault());
window.addEventListener('drop', (event) => event.preventDefault());

// ---- The typing pad

// Typed text goes to the program as a UTF-8 text and comes back in UTF-8,
// as letters (-u) or Devanagari: the program reads â typed as â, and ṛ
// typed directly as the letter its Devanagari is written from.
const pad = document.getElementById('pad');
const padResult = document.getElementById('pad-result');
const padResultLabel = document.getElementById('pad-result-label');
let padBusy = false;
let padPending = false;

async function convertPad() {
  if (padBusy) {
    padPending = true;
    return;
  }
  padBusy = true;
  const started = performance.now();
  const everything = document.querySelector('input[name="pad-mode"]:checked').value === 'all';
  const mode = chosenMode();
  padResultLabel.textContent = mode.padShows;
  const bytes = new TextEncoder().encode(everything ? `|${pad.value}|` : pad.value);
  const reply = await convertTyped({ name: 'typed.txt', outputName: 'letters.txt', bytes: bytes.buffer,
                                     options: ['-q', ...(mode === modes.font ? modes.unicode : mode).options] });
  if (reply.status === 0) {
    padResult.textContent = new TextDecoder('utf-8').decode(reply.output);
  } else {
    padResult.textContent = refusalOf(reply, 'typed.txt');
  }
  padResult.dataset.ms = (performance.now() - started).toFixed(2);
  padBusy = false;
  if (padPending) {
    padPending = false;
    convertPad();
  }
}

pad.addEventListener('input', convertPad);
for (const each of document.querySelectorAll('input[name="pad-mode"]')) each.addEventListener('change', convertPad);
restoreMode();
for (const choice of modeChoices) {
  choice.addEventListener('change', () => {
    rememberMode(choice.value);
    convertPad();
  });
}
convertPad();

const copyStatus = document.getElementById('copy-status');
document.getElementById('copy').addEventListener('click', async () => {
  const text = padResult.textContent;
  try {
    await navigator.clipboard.writeText(text);
  } catch {
    // Where the clipboard interface is not offered (some browsers, for a
    // page opened from disk), the selection is copied.
    const range = document.createRange();
    range.selectNodeContents(padResult);
    const selection = window.getSelection();
    selection.removeAllRanges();
    selection.addRange(range);
    if (!document.execCommand('copy')) {
      copyStatus.textContent = 'Copying is not allowed here: the letters are selected, press Ctrl+C.';
      return;
    }
    selection.removeAllRanges();
  }
  copyStatus.textContent = 'Copied.';
  setTimeout(() => { copyStatus.textContent = ''; }, 4000);
});

// The page's worker: runs the program (createTivlar, the WebAssembly build
// of tivlar with its main, placed before this file by scripts/build-web.sh)
// on in-memory files. A request names a document, its bytes, the output
// name and the options; the program is called with the command line a user
// would type, so it converts, reports and refuses exactly as on a terminal,
// and this worker only moves the bytes and the printed lines back.
'use strict';

const folder = '/documents';
let printed = [];
let progress = null; // called with the bytes the program has read so far
// The program's WebAssembly, which the page carries deflated in base64
// (tivlarProgram, placed before this file by web/assemble_site.py), inflated
// with the codec the program reads office documents with.
function programModule() {
  const text = atob(tivlarProgram);
  const bytes = new Uint8Array(text.length);
  for (let index = 0; index < text.length; index++) bytes[index] = text.charCodeAt(index);
  return pako.inflateRaw(bytes);
}
const engine = createTivlar({
  wasmBinary: programModule(),
  print: (line) => printed.push({ stream: 'out', line }),
  printErr: (line) => printed.push({ stream: 'err', line }),
  noInitialRun: true,
}).then((module) => {
  // The in-memory files grow by an eighth at a time beyond 1 MiB, so a
  // 32 MiB output would be copied some thirty times while it is written;
  // doubling copies it about once.
  const memfs = module.FS.filesystems.MEMFS;
  const grow = memfs.expandFileStorage;
  memfs.expandFileStorage = function (node, capacity) {
    const held = node.contents ? node.contents.length : 0;
    return grow.call(this, node, capacity > held ? Math.max(capacity, 2 * held) : capacity);
  };
  module.FS.mkdir(folder);
  module.FS.chdir(folder);
  return module;
});

// The program reads its input in blocks; counting them as they are read
// shows a large document's progress while the call runs.
function watchReads(FS, node) {
  const operations = Object.assign({}, node.stream_ops);
  const read = operations.read;
  operations.read = function (stream, buffer, offset, length, position) {
    const got = read.call(this, stream, buffer, offset, length, position);
    if (progress) progress(stream.position + got);
    return got;
  };
  node.stream_ops = operations;
}

function removeAll(FS) {
  for (const name of FS.readdir(folder)) {
    if (name !== '.' && name !== '..') FS.unlink(`${folder}/${name}`);
  }
}

function convert(module, request) {
  const { FS } = module;
  removeAll(FS);
  // The file takes the page's bytes as they are, and the output is handed
  // back as the file holds it: a large document is not copied on the way.
  FS.writeFile(request.name, new Uint8Array(request.bytes), { canOwn: true });
  watchReads(FS, FS.lookupPath(`${folder}/${request.name}`).node);
  printed = [];
  const started = performance.now();
  const status = module.callMain([...request.options, '--', request.name, request.outputName]);
  const ms = performance.now() - started;
  let output = null;
  if (status === 0) {
    const node = FS.lookupPath(`${folder}/${request.outputName}`).node;
    output = node.contents ? node.contents.subarray(0, node.usedBytes) : new Uint8Array(0);
  }
  removeAll(FS);
  return { status, output, printed, ms };
}

self.onmessage = async (event) => {
  const request = event.data;
  const module = await engine;
  let lastShown = 0;
  const size = request.bytes.byteLength;
  progress = size < 1 << 20 ? null : (read) => {
    if (read - lastShown < size / 100) return;
    lastShown = read;
    self.postMessage({ id: request.id, type: 'progress', read, size });
  };
  let reply;
  try {
    reply = convert(module, request);
  } catch (error) {
    reply = { status: -1, output: null, printed, ms: 0, failure: String(error && error.message || error) };
  }
  progress = null;
  const transfer = reply.output ? [reply.output.buffer] : [];
  self.postMessage({ id: request.id, type: 'done', ...reply }, transfer);
};

// Writes the program's module as a script for a page opened from disk, which may not fetch
// quorrand.wasm: the module's bytes deflated and in base64 (which gzips to the size of the
// module itself, where the plain module in base64 gzips to a third more), inflated by the
// browser. The script leaves a promise of the bytes in globalThis.QuorrandWasm.
//   node scripts/embed_module.js build/web/quorrand.wasm > build/web/quorrand-wasm.js
'use strict';

const fs = require('node:fs');
const zlib = require('node:zlib');

const deflated = zlib.deflateSync(fs.readFileSync(process.argv[2]), { level: 9 });
process.stdout.write(`// The program's module for a page opened from disk (scripts/embed_module.js).
globalThis.QuorrandWasm = (() => {
  const base64 = '${deflated.toString('base64')}';
  // Decoded by the browser where it can (a loop over the characters takes a few milliseconds).
  let bytes;
  if (typeof Uint8Array.fromBase64 === 'function') {
    bytes = Uint8Array.fromBase64(base64);
  } else {
    const text = atob(base64);
    bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
  }
  // Written whole into the inflater (a blob's stream took several times as long); a fault in
  // the bytes shows as the read's failure.
  const inflater = new DecompressionStream('deflate');
  const writer = inflater.writable.getWriter();
  writer.write(bytes).catch(() => {});
  writer.close().catch(() => {});
  return new Response(inflater.readable).arrayBuffer().then((buffer) => new Uint8Array(buffer));
})();
`);

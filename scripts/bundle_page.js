// Joins the page's ES modules (web/page.js and what it imports) into one classic script, which
// a page opened from disk can load (a browser loads no module from a file: address). Each
// module runs in a scope of its own, in the order of its imports; a module takes only the names
// it imports from another, as the browser's modules do. Only the forms the page uses are
// understood: `import { a, b } from './x.js';` and `export` before a declaration. An import
// from a header of the program (`from '../src/platform/x.h'`) takes the header's constants,
// each an `inline constexpr` of one integer literal, so that the page holds none of the
// program's facts of its own.
//   node scripts/bundle_page.js web/page.js > build/web/page.js
'use strict';

const fs = require('node:fs');
const path = require('node:path');

const IMPORT = /^import\s*\{([^}]*)\}\s*from\s*'(\.\.?\/[^']+)';[ \t]*$/gm;
const EXPORT = /^export\s+(?:const|let|class|function|async\s+function)\s+([A-Za-z_$][\w$]*)/gm;

const modules = new Map();  // absolute path -> { name, imports, exports, body }
const order = [];

// A header's constants as a module's text: `inline constexpr int kName = 25;` becomes
// `export const kName = 25;`. A constant of another form is refused, rather than left out.
function headerModule(file) {
  const lines = [];
  for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
    if (!/^inline constexpr\b/.test(line)) continue;
    const constant = line.match(/^inline constexpr [\w:]+ (k\w+) = (0x[0-9A-Fa-f]+|[0-9]+);/);
    if (!constant) throw new Error(`${file}: a constant the page cannot take: ${line}`);
    lines.push(`export const ${constant[1]} = ${constant[2]};`);
  }
  return lines.join('\n');
}

function load(file, from) {
  if (modules.has(file)) {
    if (!modules.get(file).done) throw new Error(`${from}: imports run in a circle through ${file}`);
    return;
  }
  const text = file.endsWith('.h') ? headerModule(file) : fs.readFileSync(file, 'utf8');
  const module = { name: `module_${modules.size}_${path.parse(file).name}`, done: false,
                   imports: [], exports: [] };
  modules.set(file, module);
  for (const [, names, target] of text.matchAll(IMPORT)) {
    const list = names.split(',').map((n) => n.trim()).filter(Boolean);
    for (const n of list) {
      if (!/^[A-Za-z_$][\w$]*$/.test(n)) throw new Error(`${file}: cannot join "import { ${n} }"`);
    }
    const targetFile = path.resolve(path.dirname(file), target);
    load(targetFile, file);
    module.imports.push({ names: list, file: targetFile });
  }
  const body = text.replace(IMPORT, '').replace(/^export\s+/gm, '');
  if (/^\s*(import|export)\b/m.test(body)) throw new Error(`${file}: an import or export this cannot join`);
  module.exports = [...text.matchAll(EXPORT)].map((m) => m[1]);
  for (const { names, file: target } of module.imports) {
    const missing = names.filter((n) => !modules.get(target).exports.includes(n));
    if (missing.length > 0) throw new Error(`${file}: ${target} exports no ${missing.join(', ')}`);
  }
  module.body = body;
  module.file = file;
  module.done = true;
  order.push(module);
}

const entry = path.resolve(process.argv[2]);
load(entry, entry);
const root = path.dirname(entry);
let out = `// The page's script, joined from its modules (${order.map((m) => path.relative(root, m.file)).join(', ')}).\n`;
out += '(function () {\n\'use strict\';\n';
for (const module of order) {
  const exported = module.exports.length > 0 ? `\nreturn { ${module.exports.join(', ')} };\n` : '';
  out += `\n// ${path.relative(root, module.file)}\nconst ${module.name} = (() => {\n`;
  for (const { names, file } of module.imports) {
    out += `const { ${names.join(', ')} } = ${modules.get(file).name};\n`;
  }
  out += `${module.body.trim()}\n${exported}})();\n`;
}
out += '})();\n';
process.stdout.write(out);

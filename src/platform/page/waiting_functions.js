// Lists the functions of the page's module that may be on the stack while the program waits (for
// a key or for a pause): only those are built to be suspended and resumed (ASYNCIFY_ONLY), instead
// of every function that makes a call through a pointer or the exception glue, which is most of
// them. Reads the module as text (wasm-dis, of a link that keeps the functions' names) and writes
// one name a line.
//   node waiting_functions.js quorrand-names.wat > waiting_functions.txt
//
// A function waits if it calls, through any chain, one of the two imports that suspend. A call
// reaches: its callee; through the exception glue (invoke_*), the function it is given, or where
// that is not a constant every function in the table of that type; through a pointer
// (call_indirect), every function in the table of that type (the module traps on any other).
// Three calls through a pointer are known to reach no function of the program: operator new's
// to the new handler and std::terminate's to the terminate handler (the page's program sets
// neither: checked below), and the runtime's type searches' to its own type_info classes.
'use strict';

const fs = require('node:fs');

const WAITS = ['quorrand_page_wait_key', 'quorrand_page_sleep'];
const RUNTIME_ONLY = [/^operator new\(/, /^std::terminate\(/, /^__cxa_can_catch$/, /^__cxxabiv1::/];
const SETS_HANDLER = /^std::(set_new_handler|set_terminate)\(/;

// The text form writes a name's parentheses, commas, spaces and brackets as \hh.
const unescape = (name) => name.replace(/\\([0-9a-f]{2})/g, (_, hex) => String.fromCharCode(parseInt(hex, 16)));

function signature(text) {
  const params = [...text.matchAll(/\(param (?:\$\S+ )?([^)]*)\)/g)].flatMap((m) => m[1].split(' '));
  const results = [...text.matchAll(/\(result ([^)]*)\)/g)].flatMap((m) => m[1].split(' '));
  return { params, results };
}
const key = ({ params, results }) => `${params.join(' ')}=>${results.join(' ')}`;

// The waiting functions of the module `wat` (its text form), sorted.
function waitingFunctions(wat) {
  const types = new Map();
  for (const m of wat.matchAll(/^ \(type \$(\S+) \(func(.*)\)\)$/gm)) types.set(m[1], signature(m[2]));
  const signatures = new Map();  // function or import -> its signature
  for (const m of wat.matchAll(/^ \(import "[^"]*" "[^"]*" \(func \$(\S+)(.*)\)\)$/gm)) {
    signatures.set(m[1], signature(m[2]));
  }
  const bodies = new Map();
  for (const part of wat.split(/^ \(func /m).slice(1)) {
    const name = /^\$(\S+)/.exec(part)[1];
    bodies.set(name, part);
    signatures.set(name, signature(part.slice(0, part.indexOf('\n'))));
  }
  const elements = /^ \(elem \(i32\.const 1\) (.*)\)$/m.exec(wat);
  const table = elements ? elements[1].split(' ').map((name) => name.slice(1)) : [];
  const ofType = new Map();  // signature -> functions in the table
  for (const name of table) {
    const k = key(signatures.get(name));
    if (!ofType.has(k)) ofType.set(k, []);
    ofType.get(k).push(name);
  }
  const tableOf = (sig) => ofType.get(key(sig)) || [];

  const callees = new Map();
  for (const [name, body] of bodies) {
    const plain = unescape(name);
    if (SETS_HANDLER.test(plain)) throw new Error(`the module sets a handler (${plain}): see RUNTIME_ONLY`);
    const reached = new Set();
    if (!RUNTIME_ONLY.some((pattern) => pattern.test(plain))) {
      for (const m of body.matchAll(/\(call \$([^\s)]+)(\s+\(i32\.const (\d+)\))?/g)) {
        const callee = m[1];
        reached.add(callee);
        const invoke = /^(?:legalimport\$)?invoke_/.test(callee);
        if (!invoke) continue;
        if (m[3] !== undefined) {
          reached.add(table[Number(m[3]) - 1]);
        } else {
          // The glue's first argument is the function, the rest are its arguments.
          const { params, results } = signatures.get(callee);
          const sig = callee.startsWith('legalimport$') ? { params: ['i64'], results } : { params: params.slice(1), results };
          for (const target of tableOf(sig)) reached.add(target);
        }
      }
      for (const m of body.matchAll(/\(call_indirect \(type \$(\S+)\)/g)) {
        for (const target of tableOf(types.get(m[1]))) reached.add(target);
      }
    }
    callees.set(name, reached);
  }

  const waiting = new Set(WAITS);
  for (const wait of WAITS) {
    if (!signatures.has(wait)) throw new Error(`the module does not import ${wait}`);
  }
  for (let grew = true; grew;) {
    grew = false;
    for (const [name, reached] of callees) {
      if (waiting.has(name)) continue;
      for (const callee of reached) {
        if (waiting.has(callee)) {
          waiting.add(name);
          grew = true;
          break;
        }
      }
    }
  }
  const names = [...waiting].filter((name) => bodies.has(name)).map(unescape).sort();
  return names;
}

if (require.main === module) {
  const names = waitingFunctions(fs.readFileSync(process.argv[2], 'utf8'));
  if (!names.includes('quorrand_run')) throw new Error('quorrand_run is not among the waiting functions');
  process.stdout.write(`${names.join('\n')}\n`);
}

module.exports = { waitingFunctions };

// The page around the program: it draws the cell grid on the canvas as a VGA shows it
// (screen.js, laid out by layout.js), mirrors the screen as text for assistive technology
// (mirror.js), turns keyboard events, a phone's soft keyboard, the buttons beside the screen
// and pastes into PC keystrokes (keyboard.js), sounds the speaker (speaker.js), starts the
// program (again on request) and shows how it ended. Tests read the screen through
// window.quorrand. scripts/web.sh joins these modules into one script, which a page opened
// from disk can load.

import { kKeyCharacter } from '../src/platform/pc_formats.h';
import { KeyBuffer, KeyInput } from './keyboard.js';
import { keepLaidOut, layOut } from './layout.js';
import { Mirror } from './mirror.js';
import { Screen } from './screen.js';
import { Speaker } from './speaker.js';

const $ = (id) => document.getElementById(id);
const canvas = $('screen');
const display = $('display');
const field = $('keyboard');
const statusLine = $('status');
const hint = $('hint');
const runAgain = $('run-again');
const screen = new Screen(canvas);
const mirror = new Mirror(screen, $('mirror'), $('announce'));
const keyBuffer = new KeyBuffer();
const speaker = new Speaker();
const state = {
  module: null,      // the program's module once loaded
  running: false,    // a run is in progress
  ended: false,      // the last run has ended
  exitStatus: null,  // its exit status (null when it failed)
  runs: 0,           // runs started since the page loaded
  broken: false,     // the module failed and cannot run again
  layout: null,      // the screen's last layout
};
const touch = window.matchMedia('(pointer: coarse)').matches ||
  (navigator.maxTouchPoints > 0 && window.matchMedia('(hover: none)').matches);
const keys = new KeyInput(field, $('alt'), keyBuffer, {
  soft: touch,
  running: () => state.running,
  onLeave: (backwards) => leaveScreen(backwards),
  onKey: (key) => {
    speaker.unlock();
    // A character typed, which the person's screen reader echoes itself.
    const ch = key & kKeyCharacter;
    if (ch > 0x20 && ch !== 0x7F) mirror.typed(screen.text(ch));
  },
});

// The page's side of the devices, called by the program's imports.
const page = {
  present: (cells, row, col, lines) => screen.present(cells, row, col, lines),
  waitKey: (wake) => keyBuffer.waitKey(wake),
  pollKey: () => keyBuffer.pollKey(),
  sleep: (milliseconds, wake) => keyBuffer.sleep(milliseconds, wake),
  takeBreak: () => keyBuffer.takeBreak(),
  tone: (hertz) => speaker.tone(hertz),
  // The program's path, as the run-time error report names it: the program's address.
  programPath: () => new URL('quorrand.wasm', document.baseURI).href,
};

const failureText = (error) => String((error && error.message) || error);

// The module is compiled from the start (index.html), off the main thread, while the scripts
// load and this one sets the page up; it is instantiated here, and the first run starts once
// that is done.
function loadProgram() {
  const options = {
    page,
    onAbort: (what) => showEnd(null, failureText(what)),
    instantiateWasm: (imports, receive) => {
      window.quorrandCompiled.then((compiled) => WebAssembly.instantiate(compiled, imports))
        .then((instance) => receive(instance))
        .catch((error) => showEnd(null, failureText(error)));
      return {};
    },
  };
  createQuorrand(options).then((module) => {
    const unicode = [];
    for (let ch = 0; ch < 256; ++ch) unicode.push(module._quorrand_glyph(ch));
    const palette = [];
    for (let colour = 0; colour < 16; ++colour) {
      palette.push(`#${module._quorrand_colour(colour).toString(16).padStart(6, '0')}`);
    }
    screen.setFacts(unicode, palette);
    keys.setModule(module);
    state.module = module;
    run();
  }, (error) => showEnd(null, failureText(error)));
}
loadProgram();

// Served, the page keeps its files for a visit without the network (sw.js); once it has
// loaded, so that the first visit's start waits for nothing. Opened from disk it has no
// service worker, nor needs one.
if ('serviceWorker' in navigator && window.location.protocol !== 'file:') {
  window.addEventListener('load', () => {
    navigator.serviceWorker.register('sw.js').catch(() => {});
  });
}

document.body.classList.toggle('touch', touch);
// The field is read-only, without a caret, whose blinking would take the processor while the
// program waits; on a touch screen a tap on it makes it writable, which brings up the phone's
// keyboard, until it loses the focus.
field.readOnly = true;
if (touch) {
  field.addEventListener('pointerdown', () => { field.readOnly = false; });
  field.addEventListener('blur', () => { field.readOnly = true; });
}

screen.onPresent = () => mirror.changed();
keyBuffer.onWait = () => mirror.settle();

// F12 gives the focus to the controls: the first below the screen, or with Shift the page's
// start before it (its heading), from where Tab comes back to the screen.
function leaveScreen(backwards) {
  if (backwards) {
    $('top').focus();
    return;
  }
  const next = [...document.querySelectorAll('#touch-keys button, #bar button')]
    .find((b) => b.offsetParent !== null);
  if (next) next.focus();
  else field.blur();
}

// The hint shows while the screen has not the keys: on a phone until the screen is tapped
// (the page's own focus brings up no keyboard there).
let tapped = false;
function showHint() {
  const focused = document.activeElement === field && (!touch || tapped);
  hint.hidden = focused || !state.running;
  hint.textContent = touch ? 'Tap the screen for the keyboard.'
    : 'Click the screen (or Tab to it) to type; F12 leaves it.';
}
field.addEventListener('focus', showHint);
field.addEventListener('blur', showHint);
field.addEventListener('pointerdown', () => { tapped = true; showHint(); });
window.addEventListener('pointerdown', () => speaker.unlock());

// The buttons beside the screen: each gives its key, and keeps the soft keyboard up (the
// focus stays where it was).
const touchKeys = $('touch-keys');
touchKeys.addEventListener('mousedown', (event) => {
  if (event.target.closest('button')) event.preventDefault();
});
touchKeys.addEventListener('click', (event) => {
  const button = event.target.closest('button');
  if (!button) return;
  if (button === keys.altButton) {
    keys.setAltHeld(!keys.altHeld);
  } else if (button.id === 'fn-toggle') {
    const shown = touchKeys.classList.toggle('fn-shown');
    button.setAttribute('aria-expanded', String(shown));
    relayOut();
  } else if (button.dataset.key) {
    keys.sendKey(button.dataset.key, button.dataset.key);
  }
});

// --- The controls. A click on one gives the keyboard back to the screen (a key on one
// leaves the focus there); a tap does not, since that would bring up a phone's keyboard.

$('bar').addEventListener('click', (event) => {
  if (event.detail > 0 && state.running && !touch && event.target.closest('button')) {
    field.focus({ preventScroll: true });
  }
});

$('copy').addEventListener('click', () => copyText(screen.rows().join('\n')));
async function copyText(text) {
  try {
    await navigator.clipboard.writeText(text);
    statusLine.textContent = 'The screen is on the clipboard.';
  } catch (e) {
    // Where the clipboard's interface is not allowed (some pages from disk): a selection.
    const area = document.createElement('textarea');
    area.value = text;
    area.className = 'unseen';
    document.body.appendChild(area);
    area.select();
    const done = document.execCommand('copy');
    area.remove();
    statusLine.textContent = done ? 'The screen is on the clipboard.' : 'The screen could not be copied.';
  }
}

const soundButton = $('sound');
soundButton.addEventListener('click', () => {
  speaker.muted = !speaker.muted;
  soundButton.setAttribute('aria-pressed', String(!speaker.muted));
  if (speaker.muted) speaker.tone(0);
});

const keysToggle = $('keys-toggle');
keysToggle.hidden = touch;
keysToggle.addEventListener('click', () => {
  const shown = document.body.classList.toggle('keys-shown');
  keysToggle.setAttribute('aria-pressed', String(shown));
  relayOut();
});

const fullScreen = $('full-screen');
fullScreen.hidden = !document.fullscreenEnabled;
fullScreen.addEventListener('click', () => {
  if (document.fullscreenElement) document.exitFullscreen();
  else document.documentElement.requestFullscreen().catch(() => {});
});

// --- Layout: on a touch screen wider than high the keys go beside the screen.

function relayOut() {
  const view = document.documentElement;
  document.body.classList.toggle('beside', touch && view.clientWidth > view.clientHeight);
  // The controls' height depends on the screen's width beside them: again until it stays.
  for (let pass = 0; pass < 3; ++pass) {
    state.layout = layOut(screen, canvas, display);
    if ($('bar').offsetHeight === state.layout.barHeight) break;
  }
}
keepLaidOut(relayOut);
// The controls grow when a run ends (Run again, the exit status): the screen makes room.
new ResizeObserver(() => {
  if (state.layout && $('bar').offsetHeight !== state.layout.barHeight) relayOut();
}).observe($('bar'));

// --- Runs.

// Shows how the run ended: its exit status, or why the program could not go on (it could
// not be loaded, or it failed inside), after which only a reload brings it back.
function showEnd(status, failure) {
  state.running = false;
  state.ended = true;
  state.exitStatus = status;
  speaker.tone(0);
  screen.stop();
  mirror.settle();
  if (failure) {
    state.broken = true;
    statusLine.textContent = `Quorrand stopped: ${failure}`;
    runAgain.textContent = 'Reload';
  } else {
    statusLine.textContent = `Quorrand has ended with exit status ${status}.`;
  }
  runAgain.hidden = false;
  showHint();
  if (document.activeElement === field || document.activeElement === document.body) {
    runAgain.focus({ preventScroll: true });
  }
}

function run() {
  keyBuffer.clear();
  keys.setAltHeld(false);
  state.running = true;
  state.ended = false;
  state.exitStatus = null;
  state.runs += 1;
  statusLine.textContent = '';
  runAgain.hidden = true;
  field.focus({ preventScroll: true });
  showHint();
  let result;
  try {
    result = state.module.ccall('quorrand_run', 'number', [], [], { async: true });
  } catch (error) {
    result = Promise.reject(error);
  }
  Promise.resolve(result).then((status) => showEnd(status, null),
                               (error) => showEnd(null, failureText(error)));
}

runAgain.addEventListener('click', () => {
  if (state.broken) window.location.reload();
  else if (!state.running) run();
});

window.quorrand = {
  rows: () => screen.rows(),
  attrs: (row) => screen.attrs(row),
  cursor: () => ({ ...screen.cursor, visible: screen.cursorLines() !== null }),
  said: () => mirror.said.slice(),
  palette: () => screen.palette.slice(),
  layout: () => ({ ...state.layout }),
  get blinkChanges() { return screen.blinkChanges.slice(); },
  get timerRunning() { return screen.blinkTimer !== 0; },
  get ended() { return state.ended; },
  get exitStatus() { return state.exitStatus; },
  get running() { return state.running; },
  get runs() { return state.runs; },
  get frames() { return screen.frames; },
  get firstFrameAt() { return screen.firstFrameAt; },
};

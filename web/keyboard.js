// The keyboard buffer: keystrokes wait here until the program asks; a program waiting for a
// key is woken by the next one. Ctrl+Break is no keystroke but the operator's break: it
// wakes a program that waits for a key or sleeps, which then sees the break.

// Keystrokes the page holds while the program is busy; more are dropped, as a full keyboard
// buffer drops them.
const KEY_BUFFER = 256;

export class KeyBuffer {
  constructor() {
    this.buffer = [];
    this.waiting = null;
    this.sleeping = null;  // { timer, wake } of the pause in progress
    this.breakPending = false;
    this.onWait = null;
  }

  push(key) {
    if (this.waiting) {
      const wake = this.waiting;
      this.waiting = null;
      wake(key);
    } else if (this.buffer.length < KEY_BUFFER) {
      this.buffer.push(key);
    }
  }

  waitKey(wake) {
    if (this.buffer.length > 0) {
      wake(this.buffer.shift());
    } else {
      this.waiting = wake;
      if (this.onWait) this.onWait();
    }
  }

  pollKey() {
    return this.buffer.length > 0 ? this.buffer.shift() : -1;
  }

  sleep(milliseconds, wake) {
    const done = () => {
      this.sleeping = null;
      wake(0);
    };
    this.sleeping = { timer: setTimeout(done, milliseconds), done };
  }

  // A program waiting for a key learns of the break from the wait itself; one that sleeps
  // or works asks for it next (takeBreak).
  requestBreak() {
    if (this.waiting) {
      const wake = this.waiting;
      this.waiting = null;
      wake(-1);
      return;
    }
    this.breakPending = true;
    if (this.sleeping) {
      clearTimeout(this.sleeping.timer);
      this.sleeping.done();
    }
  }

  takeBreak() {
    const pending = this.breakPending;
    this.breakPending = false;
    return pending;
  }

  clear() {
    this.buffer.length = 0;
    this.waiting = null;
    if (this.sleeping) clearTimeout(this.sleeping.timer);
    this.sleeping = null;
    this.breakPending = false;
  }
}

// The keys a person gives: keyboard events on the screen's field, the text a phone's soft
// keyboard or an input method types into it, pastes, and the buttons of keys a phone lacks;
// each becomes the PC keystroke the program's key table gives (the program decides which) and
// goes to the buffer. Alt held on its button goes with the next key.

// The key that gives the keyboard's focus back to the page: the program never uses it.
const LEAVE_KEY = 'F12';

// The field holds a few blanks, so that a soft keyboard's Backspace has something to erase.
const BLANKS = '    ';

const NO_MODIFIERS = { shift: false, ctrl: false, alt: false, altGraph: false, meta: false,
                       composing: false };

// Whether `event` is Ctrl+Break, the operator's break: the Pause key with Ctrl, which some
// systems report as the key "Cancel".
const isBreak = (event) => event.key === 'Cancel' || (event.code === 'Pause' && event.ctrlKey);

function modifiersOf(event) {
  return {
    shift: event.shiftKey,
    ctrl: event.ctrlKey,
    alt: event.altKey,
    altGraph: Boolean(event.getModifierState && event.getModifierState('AltGraph')),
    meta: event.metaKey,
    composing: event.isComposing,
  };
}

export class KeyInput {
  // `buffer` takes the keystrokes; `running()` says whether a run takes keys; `onLeave(backwards)`
  // moves the focus out of the screen (F12); `onKey(key)` is told of each keystroke given. With
  // `soft`, a soft keyboard types into the field, which then holds a few blanks for its
  // Backspace to erase; else the field holds nothing a screen reader would read out.
  constructor(field, altButton, buffer, { running, onLeave, onKey, soft }) {
    this.field = field;
    this.altButton = altButton;
    this.buffer = buffer;
    this.running = running;
    this.onLeave = onLeave;
    this.onKey = onKey;
    this.module = null;
    this.altHeld = false;
    this.encoder = new TextEncoder();
    this.composing = false;
    this.blanks = soft ? BLANKS : '';
    this.seen = this.blanks;
    field.value = this.blanks;
    field.addEventListener('keydown', (event) => this.keyDown(event));
    field.addEventListener('input', () => this.fieldChanged());
    field.addEventListener('compositionstart', () => { this.composing = true; });
    field.addEventListener('compositionend', () => { this.composing = false; this.fieldChanged(); });
    // A paste types its text, as a terminal does; a line ends in one Enter.
    field.addEventListener('paste', (event) => {
      event.preventDefault();
      const text = (event.clipboardData && event.clipboardData.getData('text/plain')) || '';
      this.sendTyped(text.replace(/\r\n?/g, '\n'), true);
    });
  }

  setModule(module) {
    this.module = module;
  }

  // The keystroke of a key `key` with physical key `code` and `modifiers`, as the program's
  // key table gives it; -1 for none.
  keystroke(key, code, modifiers) {
    const module = this.module;
    if (!module || key.length > 40 || code.length > 40) return -1;
    const at = module._quorrand_key_text();
    const { written } = this.encoder.encodeInto(`${key}\0${code}\0`,
                                                module.HEAPU8.subarray(at, at + 127));
    module.HEAPU8[at + written] = 0;
    const m = modifiers;
    return module._quorrand_key_event(+m.shift, +m.ctrl, +m.alt, +m.altGraph, +m.meta,
                                      +m.composing);
  }

  setAltHeld(held) {
    this.altHeld = held;
    this.altButton.setAttribute('aria-pressed', String(held));
  }

  // Hands keystroke `key` to the program (nothing for -1).
  send(key) {
    if (key < 0 || !this.running()) return;
    this.onKey(key);
    this.buffer.push(key);
  }

  // A key by its name (a button's, a soft keyboard's character): with the held Alt if any.
  sendKey(key, code = '', modifiers = NO_MODIFIERS) {
    if (this.altHeld) {
      modifiers = { ...modifiers, alt: true };
      this.setAltHeld(false);
    }
    this.send(this.keystroke(key, code, modifiers));
  }

  // A character typed without a key event (a soft keyboard's) or pasted.
  sendTyped(text, pasted) {
    for (const ch of text) {
      if (!pasted && this.altHeld) {
        this.sendKey(ch);
        continue;
      }
      this.send(this.module ? this.module._quorrand_typed_key(ch.codePointAt(0), pasted ? 1 : 0)
        : -1);
    }
  }

  keyDown(event) {
    if (event.key === LEAVE_KEY && !event.ctrlKey && !event.altKey && !event.metaKey) {
      event.preventDefault();
      this.onLeave(event.shiftKey);
      return;
    }
    if (!this.running()) return;
    if (isBreak(event)) {
      event.preventDefault();
      this.buffer.requestBreak();
      return;
    }
    // A soft keyboard's key (or an input method's) comes as the text it types (input).
    if (event.key === 'Unidentified' || event.key === 'Process' || event.keyCode === 229) return;
    // Ctrl+V is the browser's paste, which types its text (paste).
    if (event.ctrlKey && !event.altKey && !event.shiftKey && event.code === 'KeyV') return;
    let modifiers = modifiersOf(event);
    if (this.altHeld && !event.altKey && !['Shift', 'Control', 'Alt'].includes(event.key)) {
      modifiers = { ...modifiers, alt: true };
      this.setAltHeld(false);
    }
    const key = this.keystroke(event.key, event.code, modifiers);
    if (key < 0) return;
    event.preventDefault();
    this.send(key);
  }

  // Text that arrives without a key the page took: a soft keyboard's. What changed in the
  // field since the last look is typed (characters added) or erased (Backspace for each
  // removed).
  fieldChanged() {
    const field = this.field;
    const now = field.value;
    let same = 0;
    while (same < this.seen.length && same < now.length && this.seen[same] === now[same]) ++same;
    for (let i = same; i < this.seen.length; ++i) this.sendKey('Backspace');
    this.sendTyped(now.slice(same), false);
    this.seen = now;
    if (!this.composing && now !== this.blanks) {
      field.value = this.blanks;
      this.seen = this.blanks;
    }
  }
}

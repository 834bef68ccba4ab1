// Keyboard events to PC keystrokes, as a table: the event, then the character and scan code
// (or none, where the browser keeps the key).
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const { isBreak, keystroke } = require('../../web/keys.js');

// A few code page 437 characters, as the program's table gives them to the page.
const CP437 = new Map([[0xE9, 0x82], [0xFC, 0x81], [0xA3, 0x9C], [0xF1, 0xA4], [0xC4, 0x8E]]);
const cp437Of = (codePoint) => (CP437.has(codePoint) ? CP437.get(codePoint) : -1);

function event(key, code, modifiers = '') {
  return {
    key, code,
    shiftKey: modifiers.includes('shift'),
    ctrlKey: modifiers.includes('ctrl'),
    altKey: modifiers.includes('alt'),
    metaKey: modifiers.includes('meta'),
    isComposing: modifiers.includes('composing'),
    getModifierState: (name) => name === 'AltGraph' && modifiers.includes('altgraph'),
  };
}

const NONE = null;

const CASES = [
  // typed characters, with the scan code of their key
  [event('a', 'KeyA'), [0x61, 0x1E]],
  [event('A', 'KeyA', 'shift'), [0x41, 0x1E]],
  [event('1', 'Digit1'), [0x31, 0x02]],
  [event('.', 'Period'), [0x2E, 0x34]],
  [event(' ', 'Space'), [0x20, 0x39]],
  [event('7', 'Numpad7'), [0x37, 0x00]],
  [event('é', 'Digit2'), [0x82, 0x03]],
  [event('Ä', 'Quote', 'shift'), [0x8E, 0x28]],
  [event('£', 'Digit3', 'shift'), [0x9C, 0x04]],
  [event('@', 'KeyQ', 'altgraph'), [0x40, 0x10]],
  [event('@', 'KeyQ', 'ctrl alt'), [0x40, 0x10]],
  [event('€', 'KeyE', 'altgraph'), NONE],
  // control keys
  [event('Enter', 'Enter'), [13, 0x1C]],
  [event('Enter', 'NumpadEnter'), [13, 0x1C]],
  [event('Escape', 'Escape'), [27, 0x01]],
  [event('Backspace', 'Backspace'), [8, 0x0E]],
  [event('Tab', 'Tab'), [9, 0x0F]],
  [event('Tab', 'Tab', 'shift'), [0, 0x0F]],
  [event('c', 'KeyC', 'ctrl'), [3, 0x2E]],
  [event('I', 'KeyI', 'ctrl shift'), NONE],
  // extended keys
  [event('ArrowLeft', 'ArrowLeft'), [0, 0x4B]],
  [event('ArrowRight', 'ArrowRight'), [0, 0x4D]],
  [event('ArrowUp', 'ArrowUp'), [0, 0x48]],
  [event('ArrowDown', 'ArrowDown'), [0, 0x50]],
  [event('Home', 'Home'), [0, 0x47]],
  [event('End', 'Numpad1'), [0, 0x4F]],
  [event('PageUp', 'PageUp'), [0, 0x49]],
  [event('PageDown', 'PageDown'), [0, 0x51]],
  [event('Insert', 'Insert'), [0, 0x52]],
  [event('Delete', 'Delete'), [0, 0x53]],
  [event('Home', 'Home', 'ctrl'), [0, 0x77]],
  [event('ArrowUp', 'ArrowUp', 'ctrl'), NONE],
  [event('F1', 'F1'), [0, 0x3B]],
  [event('F5', 'F5'), [0, 0x3F]],
  [event('F10', 'F10'), [0, 0x44]],
  [event('F1', 'F1', 'shift'), [0, 0x54]],
  [event('F2', 'F2', 'ctrl'), [0, 0x5F]],
  [event('F3', 'F3', 'alt'), [0, 0x6A]],
  [event('F11', 'F11'), NONE],
  [event('F12', 'F12'), NONE],
  // Alt with a letter or digit: the key's scan code, whatever the layout makes of it
  [event('p', 'KeyP', 'alt'), [0, 0x19]],
  [event('r', 'KeyR', 'alt'), [0, 0x13]],
  [event('w', 'KeyW', 'alt'), [0, 0x11]],
  [event('π', 'KeyP', 'alt'), [0, 0x19]],
  [event('z', 'KeyY', 'alt'), [0, 0x15]],
  [event('1', 'Digit1', 'alt'), [0, 0x78]],
  [event('=', 'Equal', 'alt'), [0, 0x83]],
  [event('ArrowLeft', 'ArrowLeft', 'alt'), NONE],
  // not keystrokes
  [event('Shift', 'ShiftLeft', 'shift'), NONE],
  [event('Alt', 'AltLeft', 'alt'), NONE],
  [event('Dead', 'BracketLeft'), NONE],
  [event('c', 'KeyC', 'meta'), NONE],
  [event('a', 'KeyA', 'composing'), NONE],
  [event('CapsLock', 'CapsLock'), NONE],
];

test('keyboard events become PC keystrokes', () => {
  for (const [e, expected] of CASES) {
    const packed = keystroke(e, cp437Of);
    const got = packed < 0 ? NONE : [packed & 0xFF, packed >> 8];
    const modifiers = ['shift', 'ctrl', 'alt', 'meta'].filter((m) => e[`${m}Key`]).join('+');
    assert.deepEqual(got, expected, `${modifiers ? modifiers + '+' : ''}${e.key} (${e.code})`);
  }
});

test('Ctrl+Break is the operator\'s break, not a keystroke', () => {
  assert.equal(isBreak(event('Pause', 'Pause', 'ctrl')), true);
  assert.equal(isBreak(event('Cancel', 'Pause', 'ctrl')), true);
  assert.equal(isBreak(event('Pause', 'Pause')), false);
  assert.equal(isBreak(event('c', 'KeyC', 'ctrl')), false);
});

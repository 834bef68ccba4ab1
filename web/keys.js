// PC keystrokes from the browser's keyboard events. A keystroke is packed as the character in
// the low byte and the scan code in the next one; an extended key has the character 0.
(function (exports) {
  'use strict';

  // The scan codes of the main keys, by the physical key (KeyboardEvent.code).
  const SCAN_OF_CODE = {
    Escape: 0x01, Minus: 0x0C, Equal: 0x0D, Backspace: 0x0E, Tab: 0x0F,
    BracketLeft: 0x1A, BracketRight: 0x1B, Enter: 0x1C, Semicolon: 0x27, Quote: 0x28,
    Backquote: 0x29, Backslash: 0x2B, Comma: 0x33, Period: 0x34, Slash: 0x35,
    NumpadMultiply: 0x37, Space: 0x39, NumpadSubtract: 0x4A, NumpadAdd: 0x4E,
    IntlBackslash: 0x56, NumpadEnter: 0x1C,
  };
  '1234567890'.split('').forEach((d, i) => { SCAN_OF_CODE['Digit' + d] = 0x02 + i; });
  const LETTER_SCANS = [0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26,
                        0x32, 0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D,
                        0x15, 0x2C];
  LETTER_SCANS.forEach((scan, i) => { SCAN_OF_CODE['Key' + String.fromCharCode(65 + i)] = scan; });

  // Scan codes that Alt gives the digit row, Minus and Equal.
  const ALT_SCAN_OF_CODE = { Minus: 0x82, Equal: 0x83 };
  '1234567890'.split('').forEach((d, i) => { ALT_SCAN_OF_CODE['Digit' + d] = 0x78 + i; });

  // The keys that are extended keys (character 0): plain, and with Ctrl where the PC has one.
  const EXTENDED = {
    Home: [0x47, 0x77], ArrowUp: [0x48], PageUp: [0x49, 0x84], ArrowLeft: [0x4B, 0x73],
    ArrowRight: [0x4D, 0x74], End: [0x4F, 0x75], ArrowDown: [0x50], PageDown: [0x51, 0x76],
    Insert: [0x52], Delete: [0x53],
  };

  // The keys that are control characters.
  const CONTROL = { Enter: 13, Escape: 27, Backspace: 8, Tab: 9 };

  function pack(ch, scan) {
    return (ch & 0xFF) | ((scan & 0xFF) << 8);
  }

  // The one character that `key` types, or null when it names a key (or is more than one).
  function typedCharacter(key) {
    if (typeof key !== 'string' || key.length === 0) return null;
    const first = key.codePointAt(0);
    return String.fromCodePoint(first).length === key.length && first >= 0x20 ? first : null;
  }

  // The keystroke of keyboard event `event`, or -1 when it is none (a modifier alone, a dead
  // key, a browser shortcut the page leaves alone). `cp437Of` gives the code page 437 byte of
  // a code point, or -1 where the code page has none.
  function keystroke(event, cp437Of) {
    if (event.isComposing || event.metaKey) return -1;
    const key = event.key;
    const scan = SCAN_OF_CODE[event.code] || 0;
    const altGraph = (event.getModifierState && event.getModifierState('AltGraph')) ||
                     (event.ctrlKey && event.altKey);
    const alt = event.altKey && !altGraph;
    const ctrl = event.ctrlKey && !altGraph;

    const fn = /^F([1-9]|10)$/.exec(key);
    if (fn) {
      const n = +fn[1] - 1;
      if (alt) return pack(0, 0x68 + n);
      if (ctrl) return pack(0, 0x5E + n);
      if (event.shiftKey) return pack(0, 0x54 + n);
      return pack(0, 0x3B + n);
    }
    if (EXTENDED[key] && !alt) {
      const [plain, withCtrl] = EXTENDED[key];
      if (!ctrl) return pack(0, plain);
      return withCtrl ? pack(0, withCtrl) : -1;
    }
    if (key in CONTROL && !alt && !ctrl) {
      if (key === 'Tab' && event.shiftKey) return pack(0, 0x0F);
      return pack(CONTROL[key], SCAN_OF_CODE[key]);
    }

    const typed = typedCharacter(key);
    if (alt) {
      if (/^Key[A-Z]$/.test(event.code) || event.code in ALT_SCAN_OF_CODE) {
        return pack(0, ALT_SCAN_OF_CODE[event.code] || scan);
      }
      return -1;
    }
    if (ctrl) {
      // Ctrl with Shift stays the browser's (its developer tools, for one).
      const letter = !event.shiftKey && /^Key([A-Z])$/.exec(event.code);
      return letter ? pack(letter[1].charCodeAt(0) - 64, scan) : -1;
    }
    if (typed === null) return -1;
    const ch = typed < 0x7F ? typed : cp437Of(typed);
    return ch > 0 ? pack(ch, scan) : -1;
  }

  // Whether `event` is Ctrl+Break, the operator's break: the Pause key with Ctrl, which some
  // systems report as the key "Cancel".
  function isBreak(event) {
    return event.key === 'Cancel' || (event.code === 'Pause' && event.ctrlKey);
  }

  exports.keystroke = keystroke;
  exports.isBreak = isBreak;
})(typeof module !== 'undefined' ? module.exports : (globalThis.QuorrandKeys = {}));

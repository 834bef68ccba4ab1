#include "platform/terminal/input/key_decoder.h"

#include <utility>

#include "platform/cp437.h"
#include "platform/pc_key_table.h"
#include "platform/pc_keys.h"

namespace quorrand {
namespace {

// The byte that starts the terminal's sequences (and is the Esc key on its own).
constexpr std::uint8_t kEsc = 0x1B;

constexpr KeyStroke Ordinary(std::uint8_t ch) {
  return KeyStroke{ch, 0};
}
constexpr KeyStroke Extended(std::uint8_t scan) {
  return KeyStroke{0, scan};
}
constexpr KeyStroke kNoKey{};  // a sequence that stands for no key

// Keys carry a few parameters at most; a sequence with more is some report.
constexpr std::size_t kMaxKeyFields = 8;

// Alt with character `c`: the scan code the table gives it (a letter in either case, a digit,
// '-' or '='); kNoKey for any other character.
KeyStroke AltKey(std::uint32_t c) {
  if (c > 0x7F) return kNoKey;
  const std::uint8_t scan = AltCharacterScan(static_cast<char>(c));
  return scan != 0 ? Extended(scan) : kNoKey;
}

// The key whose terminal forms `matches` accepts, or nullptr.
template <typename Match>
const PcKeyRow* KeyWhose(Match matches) {
  for (const PcKeyRow& row : PcKeyRows()) {
    if (matches(row.terminal)) return &row;
  }
  return nullptr;
}

// The key whose final byte in the form `form` (a field of TerminalKeyForms) is `final`, or
// nullptr.
const PcKeyRow* KeyByFinal(char TerminalKeyForms::*form, std::uint8_t final) {
  return KeyWhose([form, final](const TerminalKeyForms& forms) {
    return forms.*form != 0 && static_cast<std::uint8_t>(forms.*form) == final;
  });
}

// An 8-bit meta byte (Alt sets the high bit): Alt with the character underneath.
KeyStroke MetaKey(std::uint8_t byte) {
  return AltKey(byte & 0x7Fu);
}

// The modifiers of a key's modifier parameter: 1 plus Shift 1, Alt 2 and Ctrl 4 (a missing or
// zero parameter is 1). Meta and the keys beyond it are not the PC's.
KeyModifiers ModifiersOf(int parameter) {
  const int mods = parameter >= 1 ? parameter - 1 : 0;
  return KeyModifiers{(mods & 1) != 0, (mods & 4) != 0, (mods & 2) != 0};
}

// The key of a VT220-style "CSI number ~" sequence (rxvt also ends them in ^, @ or $) with
// `modifiers`, or kNoKey for a number that is no key.
KeyStroke NumberedKey(int number, KeyModifiers modifiers) {
  if (number <= 0) return kNoKey;
  const PcKeyRow* row = KeyWhose([number](const TerminalKeyForms& forms) {
    return forms.number == number || forms.rxvt_number == number;
  });
  return row != nullptr ? PcKeyStroke(row->key, modifiers) : kNoKey;
}

// A key reported as a character code with a modifier parameter, as terminals do for keys
// that have no plain byte form of their own.
KeyStroke CodedKey(int code, int modifier) {
  const KeyModifiers mods = ModifiersOf(modifier);
  if (code <= 0) return kNoKey;
  // The keys whose plain keystroke is a character (Esc, Enter, Tab, Backspace).
  for (const PcKeyRow& row : PcKeyRows()) {
    if ((row.plain.ch != 0 && row.plain.ch == code) || row.terminal.code == code) {
      return PcKeyStroke(row.key, mods);
    }
  }
  const bool letter = (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z');
  if (mods.alt) {
    const KeyStroke key = AltKey(static_cast<std::uint32_t>(code));
    if (key != kNoKey) return key;
  }
  if (mods.ctrl && letter) return Ordinary(static_cast<std::uint8_t>(code & 0x1F));
  if (code >= 0x20 && code < 0x7F) {
    if (mods.shift && code >= 'a' && code <= 'z') code -= 'a' - 'A';
    return Ordinary(static_cast<std::uint8_t>(code));
  }
  const std::uint8_t ch = HighCp437(static_cast<char32_t>(code));
  return ch != 0 ? Ordinary(ch) : kNoKey;
}

// The key of a control sequence.
KeyStroke CsiKey(const TerminalToken& token) {
  // Private-marked sequences are terminal answers and reports (DA, SGR mouse, ...); with
  // intermediate bytes it is a report too.
  if (token.marker != 0 || !token.intermediates.empty()) return kNoKey;
  if (!token.numbers || token.params.size() > kMaxKeyFields) return kNoKey;
  const std::vector<int>& n = token.params;
  const int first = n[0];
  const bool plain = token.raw.size() == 3;
  // Cursor and function keys carry their modifiers as a second parameter after a 1
  // ("CSI 1;5A" is Ctrl+Up).
  const bool letter_form = plain || first <= 1;
  const KeyModifiers mods = ModifiersOf(token.Param(1, 1));
  const std::uint8_t final = token.byte;
  if (const PcKeyRow* row = KeyByFinal(&TerminalKeyForms::csi_final, final)) {
    return letter_form ? PcKeyStroke(row->key, mods) : kNoKey;
  }
  // ("CSI 1;5R" could be Ctrl+F3 but is also a cursor position report, which must never turn
  // into a key; so R is no CSI final in the table.) rxvt's shifted arrows, plain only.
  if (const PcKeyRow* row = KeyByFinal(&TerminalKeyForms::rxvt_final, final)) {
    return plain ? PcKeyStroke(row->key, {.shift = true}) : kNoKey;
  }
  // The back tab, whatever modifier follows.
  if (const PcKeyRow* row = KeyByFinal(&TerminalKeyForms::shift_csi_final, final)) {
    return letter_form ? PcKeyStroke(row->key, {.shift = true}) : kNoKey;
  }
  switch (final) {
    case '~':
      if (first == 27 && n.size() >= 3) return CodedKey(n[2], n[1]);
      return NumberedKey(first, mods);
    // rxvt's modified forms: ^ is Ctrl, $ Shift, @ Ctrl with Shift.
    case '^':
      return NumberedKey(first, KeyModifiers{false, true, false});
    case '$':
      return NumberedKey(first, KeyModifiers{true, false, false});
    case '@':
      return NumberedKey(first, KeyModifiers{true, true, false});
    case 'u':
      return CodedKey(first, token.Param(1, 1));
    default:
      return kNoKey;
  }
}

// The key of an SS3 sequence, whose parameter is a modifier (some terminals send "SS3 5P" for
// Ctrl+F1).
KeyStroke Ss3Key(const TerminalToken& token) {
  const std::uint8_t final = token.byte;
  const bool numbers = token.numbers && token.params.size() <= kMaxKeyFields;
  const KeyModifiers mods = numbers ? ModifiersOf(token.params.back()) : KeyModifiers{};
  if (const PcKeyRow* row = KeyByFinal(&TerminalKeyForms::ss3_final, final)) {
    return PcKeyStroke(row->key, mods);
  }
  // rxvt's Ctrl+arrows, whatever modifier follows.
  if (const PcKeyRow* row = KeyByFinal(&TerminalKeyForms::rxvt_final, final)) {
    return PcKeyStroke(row->key, {.ctrl = true});
  }
  // The application keypad types its characters, whatever modifier follows.
  for (const KeypadRow& row : KeypadRows()) {
    if (row.ss3_final == final) return Ordinary(row.character);
  }
  return kNoKey;
}

}  // namespace

KeyDecoder::KeyDecoder() = default;

KeyDecoder::KeyDecoder(const std::vector<std::pair<std::string, KeyStroke>>& sequences) {
  for (const auto& [sequence, key] : sequences) AddSequence(sequence, key);
}

void KeyDecoder::AddSequence(const std::string& sequence, KeyStroke key) {
  if (sequence.size() < 2 || sequence.size() > kMaxSequence) return;
  if (static_cast<std::uint8_t>(sequence[0]) != kEsc) return;
  extra_[sequence] = key;
  tokenizer_.AddSequence(sequence, kMaxSequence);
}

void KeyDecoder::Add(std::uint8_t byte, std::vector<KeyStroke>& out) {
  out_ = &out;
  if (!utf8_.empty()) {
    AddToUtf8(byte);
  } else {
    tokenizer_.Add(byte, *this);
    // A lead byte given back together with an Esc that begins a sequence (a mouse report cut
    // short) is followed by that sequence, not by the rest of a character: the bytes to come
    // are the sequence's.
    if (!utf8_.empty() && tokenizer_.Pending()) EndCharacter();
  }
  out_ = nullptr;
}

void KeyDecoder::Add(std::string_view bytes, std::vector<KeyStroke>& out) {
  const auto printable = [](char c) { return c >= 0x20 && c < 0x7F; };
  for (std::size_t i = 0; i < bytes.size();) {
    if (Pending() || !printable(bytes[i])) {
      Add(static_cast<std::uint8_t>(bytes[i++]), out);
      continue;
    }
    // A run of printable characters between keys: each is its own key, as TakeByte makes it.
    std::size_t end = i + 1;
    while (end < bytes.size() && printable(bytes[end])) ++end;
    last_was_cr_ = false;
    const std::size_t at = out.size();
    out.resize(at + (end - i));
    for (std::size_t k = at; i < end; ++i, ++k)
      out[k] = Ordinary(static_cast<std::uint8_t>(bytes[i]));
  }
}

void KeyDecoder::Timeout(std::vector<KeyStroke>& out) {
  out_ = &out;
  // What the tokenizer gives back now may end in a lead byte, whose time is up too.
  tokenizer_.Timeout(*this);
  EndCharacter();
  out_ = nullptr;
}

bool KeyDecoder::TakeAnswer(TerminalAnswer& answer) {
  if (answers_.empty()) return false;
  answer = std::move(answers_.front());
  answers_.pop_front();
  return true;
}

void KeyDecoder::KeepAnswer(TerminalAnswer answer) {
  ++answers_came_[static_cast<std::size_t>(answer.kind)];
  if (answers_.size() < kMaxAnswers) answers_.push_back(std::move(answer));
}

void KeyDecoder::Take(const TerminalToken& token) {
  using Kind = TerminalToken::Kind;
  // Only a typed CR right before a typed LF makes one Enter of a pasted line end.
  if (token.kind != Kind::kByte) last_was_cr_ = false;
  switch (token.kind) {
    case Kind::kByte:
      TakeByte(token.byte);
      return;
    case Kind::kEscape:
      Emit(Ordinary(kKeyEsc));
      return;
    case Kind::kEscByte:
      if (const KeyStroke alt = AltKey(token.byte); alt != kNoKey) {
        Emit(alt);
        return;
      }
      // Esc followed by some other key: both keys.
      Emit(Ordinary(kKeyEsc));
      TakeByte(token.byte);
      return;
    case Kind::kCsi:
      if (auto answer = RecogniseAnswer(token)) {
        KeepAnswer(std::move(*answer));
        return;
      }
      Emit(CsiKey(token));
      return;
    case Kind::kSs3:
      Emit(Ss3Key(token));
      return;
    case Kind::kLinuxKey:
      // The Linux console's F1..F5: Esc [ [ A..E.
      if (const PcKeyRow* row = KeyByFinal(&TerminalKeyForms::linux_final, token.byte)) {
        Emit(PcKeyStroke(row->key, {}));
      }
      return;
    case Kind::kString:
      if (auto answer = RecogniseAnswer(token)) KeepAnswer(std::move(*answer));
      return;
    case Kind::kPasteStart:
    case Kind::kPasteEnd:
      pasting_ = token.kind == Kind::kPasteStart;
      return;
    case Kind::kSequence:
      if (const auto it = extra_.find(token.raw); it != extra_.end()) Emit(it->second);
      return;
    case Kind::kDropped:
      return;
  }
}

void KeyDecoder::TakeByte(std::uint8_t byte) {
  const bool after_cr = last_was_cr_;
  last_was_cr_ = false;
  if (byte == '\r') {
    Emit(Ordinary(kKeyEnter));
    last_was_cr_ = true;
  } else if (byte == '\n') {
    // Pasted text may end its lines in CR LF; that is one Enter, not two.
    if (!(pasting_ && after_cr)) Emit(Ordinary(kKeyEnter));
  } else if (byte == 0x7F || byte == 0x08) {
    Emit(Ordinary(kKeyBackspace));
  } else if (byte == 0) {
    // Ctrl+Space: a character 0 would read as the first half of an extended key.
  } else if (byte < 0x80) {
    Emit(Ordinary(byte));
  } else if (encoding_.eight_bit) {
    // A character of the locale; one the code page lacks cannot be typed on the PC.
    const std::uint8_t ch = encoding_.cp437[byte - 0x80u];
    if (ch != 0) Emit(Ordinary(ch));
  } else if (byte >= 0xC2 && byte <= 0xF4) {
    // A UTF-8 lead byte, or an Alt key on a terminal that sets the high bit: the next byte
    // tells (a continuation byte means UTF-8).
    utf8_.assign(1, static_cast<char>(byte));
    utf8_length_ = byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
  } else {
    // Never valid at the start of a UTF-8 character: an 8-bit meta key.
    Emit(MetaKey(byte));
  }
}

void KeyDecoder::AddToUtf8(std::uint8_t byte) {
  bool continues = (byte & 0xC0) == 0x80;
  if (continues && utf8_.size() == 1) {
    // Leads whose second byte is narrower: no overlong forms, surrogates or code points
    // past U+10FFFF.
    switch (static_cast<std::uint8_t>(utf8_[0])) {
      case 0xE0:
        continues = byte >= 0xA0;
        break;
      case 0xED:
        continues = byte <= 0x9F;
        break;
      case 0xF0:
        continues = byte >= 0x90;
        break;
      case 0xF4:
        continues = byte <= 0x8F;
        break;
      default:
        break;
    }
  }
  if (!continues) {
    EndCharacter();
    tokenizer_.Add(byte, *this);
    return;
  }
  utf8_ += static_cast<char>(byte);
  if (utf8_.size() < utf8_length_) return;

  // The bytes checked above make a well-formed character.
  char32_t code_point = 0;
  const bool whole = DecodeUtf8(utf8_, code_point) == utf8_.size();
  utf8_.clear();
  // Characters the code page lacks cannot be typed on the PC; they are dropped.
  if (const std::uint8_t ch = whole ? HighCp437(code_point) : 0; ch != 0) Emit(Ordinary(ch));
}

void KeyDecoder::EndCharacter() {
  if (utf8_.size() == 1) Emit(MetaKey(static_cast<std::uint8_t>(utf8_[0])));
  utf8_.clear();
}

void KeyDecoder::Emit(KeyStroke key) {
  if (key != kNoKey) out_->push_back(key);
}

}  // namespace quorrand

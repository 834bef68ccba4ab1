#include "platform/terminal/input/key_decoder.h"

#include <iterator>
#include <utility>

#include "platform/pc_key_table.h"
#include "platform/pc_keys.h"

namespace quorrand {
namespace {

// The byte that starts the terminal's sequences (and is the Esc key on its own).
constexpr std::uint8_t kEsc = 0x1B;

// Parameter values beyond this are all the same to the decoder (and cannot overflow).
constexpr int kMaxParam = 1 << 20;

constexpr KeyStroke Ordinary(std::uint8_t ch) {
  return KeyStroke{ch, 0};
}
constexpr KeyStroke Extended(std::uint8_t scan) {
  return KeyStroke{0, scan};
}
constexpr KeyStroke kNoKey{};  // a sequence that stands for no key

constexpr bool InRange(std::uint8_t byte, std::uint8_t low, std::uint8_t high) {
  return byte >= low && byte <= high;
}
constexpr bool IsParameterByte(std::uint8_t byte) {
  return InRange(byte, 0x30, 0x3F);
}
constexpr bool IsIntermediateByte(std::uint8_t byte) {
  return InRange(byte, 0x20, 0x2F);
}
constexpr bool IsFinalByte(std::uint8_t byte) {
  return InRange(byte, 0x40, 0x7E);
}

// Alt with character `c`: the scan code of the letter's key (either case) or of the digit's
// key in the Alt-digit row; kNoKey for any other character.
KeyStroke AltKey(std::uint32_t c) {
  if (c > 0x7F) return kNoKey;
  const char ascii = static_cast<char>(c);
  if (const std::uint8_t scan = AltLetterScan(ascii)) return Extended(scan);
  if (const std::uint8_t scan = AltDigitScan(ascii)) return Extended(scan);
  return kNoKey;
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

// The key of a VT220-style "CSI number ~" sequence (rxvt also ends them in ^, @ or $), or
// false for a number that is no key.
bool NumberedKey(int number, PcKey& key) {
  switch (number) {
    case 1:
    case 7:
      key = PcKey::kHome;
      return true;
    case 2:
      key = PcKey::kIns;
      return true;
    case 3:
      key = PcKey::kDel;
      return true;
    case 4:
    case 8:
      key = PcKey::kEnd;
      return true;
    case 5:
      key = PcKey::kPgUp;
      return true;
    case 6:
      key = PcKey::kPgDn;
      return true;
    case 23:
      key = PcKey::kF11;
      return true;
    case 24:
      key = PcKey::kF12;
      return true;
    default:
      break;
  }
  // F1..F5 are 11..15, F6..F10 are 17..21 (16 is skipped).
  int f = 0;
  if (number >= 11 && number <= 15) f = number - 10;
  if (number >= 17 && number <= 21) f = number - 11;
  if (f == 0) return false;
  key = FunctionKey(f);
  return true;
}

KeyStroke NumberedKey(int number, KeyModifiers modifiers) {
  PcKey key{};
  return NumberedKey(number, key) ? PcKeyStroke(key, modifiers) : kNoKey;
}

// A key reported as a character code with a modifier parameter, as terminals do for keys
// that have no plain byte form of their own.
KeyStroke CodedKey(int code, int modifier) {
  const KeyModifiers mods = ModifiersOf(modifier);
  if (code < 0) return kNoKey;
  switch (code) {
    case kKeyEsc:
      return PcKeyStroke(PcKey::kEsc, mods);
    case kKeyEnter:
      return PcKeyStroke(PcKey::kEnter, mods);
    case kKeyTab:
      return PcKeyStroke(PcKey::kTab, mods);
    case kKeyBackspace:
    case 127:
      return PcKeyStroke(PcKey::kBackspace, mods);
    default:
      break;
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

// The numbers of a CSI parameter string ("1;5"); sub-parameters after ':' are skipped. An
// empty position counts as 0. False for a string with other bytes in it.
bool ParseNumbers(const std::string& text, std::vector<int>& numbers) {
  numbers.assign(1, 0);
  bool in_sub = false;
  for (char c : text) {
    if (c == ';') {
      numbers.push_back(0);
      in_sub = false;
    } else if (c == ':') {
      in_sub = true;
    } else if (c >= '0' && c <= '9') {
      if (in_sub) continue;
      int& n = numbers.back();
      n = n * 10 + (c - '0');
      if (n > kMaxParam) n = kMaxParam;
    } else {
      return false;
    }
    // A hostile report may have any number of fields; keys never need more than a few.
    if (numbers.size() > 8) return false;
  }
  return true;
}

// The key of a complete CSI sequence with parameter string `params` and final byte `final`.
KeyStroke CsiKey(const std::string& params, std::uint8_t final) {
  // Private-marked sequences are terminal answers and reports (DA, SGR mouse, ...).
  if (!params.empty() && !InRange(static_cast<std::uint8_t>(params[0]), '0', ';')) return kNoKey;
  std::vector<int> n;
  if (!ParseNumbers(params, n)) return kNoKey;
  const int first = n[0];
  const bool plain = params.empty();
  // Cursor and function keys carry their modifiers as a second parameter after a 1
  // ("CSI 1;5A" is Ctrl+Up).
  const bool letter_form = plain || first <= 1;
  const KeyModifiers mods = ModifiersOf(n.size() >= 2 ? n[1] : 1);
  auto letter_key = [&](PcKey key) { return letter_form ? PcKeyStroke(key, mods) : kNoKey; };
  // rxvt's shifted arrows end in a..d; Shift leaves an arrow as it is on the PC.
  auto rxvt_arrow = [&](PcKey key) { return plain ? PcKeyStroke(key, {}) : kNoKey; };
  switch (final) {
    case 'A':
      return letter_key(PcKey::kUp);
    case 'B':
      return letter_key(PcKey::kDown);
    case 'C':
      return letter_key(PcKey::kRight);
    case 'D':
      return letter_key(PcKey::kLeft);
    case 'H':
      return letter_key(PcKey::kHome);
    case 'F':
      return letter_key(PcKey::kEnd);
    case 'P':
      return letter_key(PcKey::kF1);
    case 'Q':
      return letter_key(PcKey::kF2);
    case 'S':
      return letter_key(PcKey::kF4);
    case 'Z':
      return letter_form ? Extended(kScanShiftTab) : kNoKey;
    // "CSI 1;5R" could be Ctrl+F3 but is also a cursor position report, which must never
    // turn into a key; so R stands for nothing.
    case 'a':
      return rxvt_arrow(PcKey::kUp);
    case 'b':
      return rxvt_arrow(PcKey::kDown);
    case 'c':
      return rxvt_arrow(PcKey::kRight);
    case 'd':
      return rxvt_arrow(PcKey::kLeft);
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
      return CodedKey(first, n.size() >= 2 ? n[1] : 1);
    default:
      return kNoKey;
  }
}

// The key of an SS3 sequence with final byte `final` and the parameter string before it
// (a modifier, as some terminals send "SS3 5P" for Ctrl+F1).
KeyStroke Ss3Key(std::uint8_t final, const std::string& params) {
  std::vector<int> n;
  const KeyModifiers mods = ParseNumbers(params, n) ? ModifiersOf(n.back()) : KeyModifiers{};
  // rxvt's Ctrl+arrows end in a..d.
  const KeyModifiers ctrl{false, true, false};
  switch (final) {
    case 'A':
      return PcKeyStroke(PcKey::kUp, mods);
    case 'a':
      return PcKeyStroke(PcKey::kUp, ctrl);
    case 'B':
      return PcKeyStroke(PcKey::kDown, mods);
    case 'b':
      return PcKeyStroke(PcKey::kDown, ctrl);
    case 'C':
      return PcKeyStroke(PcKey::kRight, mods);
    case 'c':
      return PcKeyStroke(PcKey::kRight, ctrl);
    case 'D':
      return PcKeyStroke(PcKey::kLeft, mods);
    case 'd':
      return PcKeyStroke(PcKey::kLeft, ctrl);
    case 'H':
      return PcKeyStroke(PcKey::kHome, mods);
    case 'F':
      return PcKeyStroke(PcKey::kEnd, mods);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return PcKeyStroke(FunctionKey(final - 'P' + 1), mods);
    case 'M':
      return Ordinary(kKeyEnter);
    case 'I':
      return Ordinary(kKeyTab);
    case 'X':
      return Ordinary('=');
    default:
      break;
  }
  // The application keypad: j..y are * + , - . / and the digits 0..9.
  if (final >= 'j' && final <= 'y') {
    static constexpr char kKeypad[] = "*+,-./0123456789";
    return Ordinary(static_cast<std::uint8_t>(kKeypad[final - 'j']));
  }
  return kNoKey;
}

}  // namespace

KeyDecoder::KeyDecoder() = default;

KeyDecoder::KeyDecoder(const std::vector<std::pair<std::string, KeyStroke>>& sequences) {
  for (const auto& [sequence, key] : sequences) AddSequence(sequence, key);
}

void KeyDecoder::AddSequence(const std::string& sequence, KeyStroke key) {
  if (sequence.size() < 2 || sequence.size() > kMaxPending) return;
  if (static_cast<std::uint8_t>(sequence[0]) != kEsc) return;
  extra_[sequence] = key;
}

void KeyDecoder::Add(std::uint8_t byte, std::vector<KeyStroke>& out) {
  Feed(byte, out);
}

void KeyDecoder::Add(std::string_view bytes, std::vector<KeyStroke>& out) {
  const auto printable = [](char c) { return c >= 0x20 && c < 0x7F; };
  for (std::size_t i = 0; i < bytes.size();) {
    if (state_ != State::kGround || !printable(bytes[i])) {
      Feed(static_cast<std::uint8_t>(bytes[i++]), out);
      continue;
    }
    // A run of printable characters between keys: each is its own key, as Ground makes it.
    std::size_t end = i + 1;
    while (end < bytes.size() && printable(bytes[end])) ++end;
    last_was_cr_ = false;
    const std::size_t at = out.size();
    out.resize(at + (end - i));
    for (std::size_t k = at; i < end; ++i, ++k) out[k] = Ordinary(static_cast<std::uint8_t>(bytes[i]));
  }
}

void KeyDecoder::Timeout(std::vector<KeyStroke>& out) {
  // Bytes left over after a decision may start another sequence; since nothing more is
  // coming, decide that one too. Every round takes at least one byte.
  while (Pending()) {
    switch (state_) {
      case State::kEscape:
        ResolveEscape(true, out);
        break;
      case State::kUtf8:
        // A lone lead byte was an 8-bit meta key; a cut-off character is dropped.
        if (pending_.size() == 1) Emit(MetaKey(static_cast<std::uint8_t>(pending_[0])), out);
        pending_.clear();
        state_ = State::kGround;
        break;
      case State::kString:
        // The rest of the string is not coming: what came of it is dropped.
        string_esc_ = keep_string_ = false;
        report_.clear();
        state_ = State::kGround;
        break;
      case State::kDiscard:
      case State::kGround:
        state_ = State::kGround;
        break;
    }
  }
}

bool KeyDecoder::Pending() const {
  return state_ != State::kGround;
}

void KeyDecoder::Feed(std::uint8_t byte, std::vector<KeyStroke>& out) {
  switch (state_) {
    case State::kGround:
      Ground(byte, out);
      break;
    case State::kEscape:
      pending_ += static_cast<char>(byte);
      ResolveEscape(false, out);
      break;
    case State::kUtf8:
      AddToUtf8(byte, out);
      break;
    case State::kDiscard:
      if (IsParameterByte(byte) || IsIntermediateByte(byte)) break;
      state_ = State::kGround;
      // The final byte ends the sequence; anything else was not part of it.
      if (!IsFinalByte(byte)) Ground(byte, out);
      break;
    case State::kString:
      AddToString(byte, out);
      break;
  }
}

void KeyDecoder::Ground(std::uint8_t byte, std::vector<KeyStroke>& out) {
  const bool after_cr = last_was_cr_;
  last_was_cr_ = false;
  if (byte == kEsc) {
    state_ = State::kEscape;
    pending_.assign(1, static_cast<char>(kEsc));
  } else if (byte == '\r') {
    Emit(Ordinary(kKeyEnter), out);
    last_was_cr_ = true;
  } else if (byte == '\n') {
    // Pasted text may end its lines in CR LF; that is one Enter, not two.
    if (!(pasting_ && after_cr)) Emit(Ordinary(kKeyEnter), out);
  } else if (byte == 0x7F || byte == 0x08) {
    Emit(Ordinary(kKeyBackspace), out);
  } else if (byte == 0) {
    // Ctrl+Space: a character 0 would read as the first half of an extended key.
  } else if (byte < 0x80) {
    Emit(Ordinary(byte), out);
  } else if (encoding_.eight_bit) {
    // A character of the locale; one the code page lacks cannot be typed on the PC.
    const std::uint8_t ch = encoding_.cp437[byte - 0x80u];
    if (ch != 0) Emit(Ordinary(ch), out);
  } else if (InRange(byte, 0xC2, 0xF4)) {
    // A UTF-8 lead byte, or an Alt key on a terminal that sets the high bit: the next byte
    // tells (a continuation byte means UTF-8).
    state_ = State::kUtf8;
    pending_.assign(1, static_cast<char>(byte));
    utf8_length_ = byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
  } else {
    // Never valid at the start of a UTF-8 character: an 8-bit meta key.
    Emit(MetaKey(byte), out);
  }
}

void KeyDecoder::AddToUtf8(std::uint8_t byte, std::vector<KeyStroke>& out) {
  bool continues = (byte & 0xC0) == 0x80;
  if (continues && pending_.size() == 1) {
    // Leads whose second byte is narrower: no overlong forms, surrogates or code points
    // past U+10FFFF.
    switch (static_cast<std::uint8_t>(pending_[0])) {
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
    if (pending_.size() == 1) Emit(MetaKey(static_cast<std::uint8_t>(pending_[0])), out);
    pending_.clear();
    state_ = State::kGround;
    Ground(byte, out);
    return;
  }
  pending_ += static_cast<char>(byte);
  if (pending_.size() < utf8_length_) return;

  // The bytes checked above make a well-formed character.
  char32_t code_point = 0;
  const bool whole = DecodeUtf8(pending_, code_point) == pending_.size();
  pending_.clear();
  state_ = State::kGround;
  // Characters the code page lacks cannot be typed on the PC; they are dropped.
  if (const std::uint8_t ch = whole ? HighCp437(code_point) : 0; ch != 0) Emit(Ordinary(ch), out);
}

bool KeyDecoder::TakeReport(std::string& report) {
  if (reports_.empty()) return false;
  report = std::move(reports_.front());
  reports_.pop_front();
  return true;
}

void KeyDecoder::AddToString(std::uint8_t byte, std::vector<KeyStroke>& out) {
  // A terminal answers a few questions at start; more answers than that are not waited for.
  constexpr std::size_t kMaxReports = 4;
  auto end_string = [&](bool keep) {
    if (keep && keep_string_ && report_.size() <= kMaxReport && reports_.size() < kMaxReports) {
      reports_.push_back(report_);
    }
    keep_string_ = false;
    report_.clear();
    state_ = State::kGround;
  };
  if (string_esc_) {
    string_esc_ = false;
    if (byte == '\\') {
      end_string(true);
      return;
    }
    end_string(false);
    // An Esc that does not end the string starts a new sequence.
    state_ = State::kEscape;
    pending_.assign(1, static_cast<char>(kEsc));
    Feed(byte, out);
    return;
  }
  if (byte == 0x07 || byte == 0x18 || byte == 0x1A) {
    end_string(byte == 0x07);  // BEL ends the string; CAN and SUB cancel it
  } else if (byte == kEsc) {
    string_esc_ = true;
  } else if (keep_string_ && report_.size() <= kMaxReport) {
    report_ += static_cast<char>(byte);
  }
}

void KeyDecoder::ResolveEscape(bool timed_out, std::vector<KeyStroke>& out) {
  if (!extra_.empty()) {
    auto it = extra_.lower_bound(pending_);
    const bool exact = it != extra_.end() && it->first == pending_;
    const auto next = exact ? std::next(it) : it;
    const bool longer = next != extra_.end() && next->first.size() > pending_.size() &&
                        next->first.compare(0, pending_.size(), pending_) == 0;
    if (exact && (!longer || timed_out)) {
      const KeyStroke key = it->second;
      FinishEscape(pending_.size(), State::kGround, out);
      Emit(key, out);
      return;
    }
    if (longer && !timed_out) return;
  }
  const Parse parse = ParseEscape(timed_out, out);
  if (parse.complete) {
    string_esc_ = false;
    keep_string_ = parse.report;
    report_.clear();
    FinishEscape(parse.used, parse.to_string ? State::kString : State::kGround, out);
    return;
  }
  if (pending_.size() >= kMaxPending) {
    // Only a run of parameter bytes gets this long; drop it up to its final byte.
    pending_.clear();
    state_ = State::kDiscard;
  }
}

KeyDecoder::Parse KeyDecoder::ParseEscape(bool timed_out, std::vector<KeyStroke>& out) {
  if (pending_.size() == 1) {
    if (!timed_out) return {};
    Emit(Ordinary(kKeyEsc), out);
    return {true, 1};
  }
  const auto second = static_cast<std::uint8_t>(pending_[1]);
  if (second == '[') return ParseCsi(timed_out, out);
  if (second == 'O') return ParseSs3(timed_out, out);
  if (second == kEsc) {
    // Two Escs: the first is a key of its own, even where a terminal sends Alt+arrow as Esc
    // before the arrow's sequence; over a slow link a typed Esc and the next key often
    // arrive together, and that Esc must not get lost.
    Emit(Ordinary(kKeyEsc), out);
    return {true, 1};
  }
  if (second == ']' || second == '_' || second == '^') {
    // OSC, APC and PM strings (answers to queries), dropped up to their terminator.
    return {true, 2, true};
  }
  if (second == 'P') {
    // A device control string (an answer: "Esc P 1 $ r ...") starts with a parameter or an
    // intermediate byte; Esc P before anything else is Alt+P.
    if (pending_.size() == 2 && !timed_out) return {};
    if (pending_.size() > 2 && InRange(static_cast<std::uint8_t>(pending_[2]), 0x20, 0x3F)) {
      return {true, 2, true, true};
    }
  }
  const KeyStroke alt = AltKey(second);
  if (alt != kNoKey) {
    Emit(alt, out);
    return {true, 2};
  }
  // Esc followed by some other key: both keys, the second decoded afresh.
  Emit(Ordinary(kKeyEsc), out);
  return {true, 1};
}

KeyDecoder::Parse KeyDecoder::ParseCsi(bool timed_out, std::vector<KeyStroke>& out) {
  const std::size_t size = pending_.size();
  auto byte_at = [&](std::size_t i) { return static_cast<std::uint8_t>(pending_[i]); };
  if (size == 2) {
    if (!timed_out) return {};
    // Esc and "[" typed on their own.
    Emit(Ordinary(kKeyEsc), out);
    Emit(Ordinary('['), out);
    return {true, 2};
  }
  if (byte_at(2) == '[') {
    // The Linux console's F1..F5: Esc [ [ A..E.
    if (size < 4) return timed_out ? Parse{true, size} : Parse{};
    const std::uint8_t key = byte_at(3);
    if (!InRange(key, 0x20, 0x7E)) return {true, 3};
    if (InRange(key, 'A', 'E')) Emit(Extended(FunctionKeyScan(key - 'A' + 1)), out);
    return {true, 4};
  }
  if (byte_at(2) == 'M') {
    // A classic mouse report: Esc [ M and three raw bytes.
    if (size < 6) return timed_out ? Parse{true, size} : Parse{};
    return {true, 6};
  }
  std::size_t end = 2;
  while (end < size && IsParameterByte(byte_at(end))) ++end;
  const std::string params = pending_.substr(2, end - 2);
  // rxvt's shifted keys end in "$" right after the number ("Esc [ 3 $"), where the grammar
  // would see an intermediate byte. With digits only before it, it is a final byte here.
  const bool digits_only =
      !params.empty() && params.find_first_not_of("0123456789") == std::string::npos;
  std::size_t final_at = end;
  if (!(digits_only && end < size && byte_at(end) == '$')) {
    while (final_at < size && IsIntermediateByte(byte_at(final_at))) ++final_at;
  }
  if (final_at == size) return timed_out ? Parse{true, size} : Parse{};
  const std::uint8_t final = byte_at(final_at);
  if (!IsFinalByte(final) && !(final == '$' && final_at == end)) {
    // A byte that cannot be part of the sequence: the sequence was cut short. It is dropped
    // and that byte is decoded afresh.
    return {true, final_at};
  }
  // With intermediate bytes it is a report, never a key.
  if (final_at == end) {
    if (final == '~' && params == "200") {
      pasting_ = true;
    } else if (final == '~' && params == "201") {
      pasting_ = false;
    } else {
      Emit(CsiKey(params, final), out);
    }
  }
  return {true, final_at + 1};
}

KeyDecoder::Parse KeyDecoder::ParseSs3(bool timed_out, std::vector<KeyStroke>& out) {
  const std::size_t size = pending_.size();
  if (size == 2) {
    if (!timed_out) return {};
    Emit(Extended(kScanAltO), out);  // Alt+O: Esc O and nothing after it
    return {true, 2};
  }
  std::size_t end = 2;
  while (end < size && IsParameterByte(static_cast<std::uint8_t>(pending_[end]))) ++end;
  if (end == size) return timed_out ? Parse{true, size} : Parse{};
  const auto final = static_cast<std::uint8_t>(pending_[end]);
  if (!IsFinalByte(final)) {
    if (end > 2) return {true, end};
    // Esc O followed by a byte no SS3 key ends in: Alt+O, then that byte.
    Emit(Extended(kScanAltO), out);
    return {true, 2};
  }
  Emit(Ss3Key(final, pending_.substr(2, end - 2)), out);
  return {true, end + 1};
}

void KeyDecoder::FinishEscape(std::size_t used, State next, std::vector<KeyStroke>& out) {
  const std::string rest = pending_.substr(used);
  pending_.clear();
  state_ = next;
  for (char c : rest) Feed(static_cast<std::uint8_t>(c), out);
}

void KeyDecoder::Emit(KeyStroke key, std::vector<KeyStroke>& out) {
  if (key != kNoKey) out.push_back(key);
}

}  // namespace quorrand

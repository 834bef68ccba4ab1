#include "pty/model_terminal.h"

#include <cctype>

#include "pty/terminal_answers.h"

namespace quorrand::testing {

void ModelTerminal::Feed(std::string_view bytes) {
  const auto unknown_at = [&](std::size_t at, std::size_t end) {
    if (unknown.empty()) unknown = std::string(bytes.substr(at, end - at));
  };
  std::size_t at = 0;
  while (at < bytes.size()) {
    const char c = bytes[at];
    if (c != '\x1b') {
      ++at;  // text and the controls that change nothing here (CAN, SI, SO, CR, LF)
      continue;
    }
    if (at + 1 >= bytes.size()) {
      unknown_at(at, bytes.size());
      return;
    }
    const char kind = bytes[at + 1];
    if (kind == '\x1b' || kind == '\x18' || kind == '\x1a') {
      ++at;  // as a terminal does, a new Esc (or CAN, SUB) ends the sequence begun
      continue;
    }
    if (kind == '[') {
      // Parameters and intermediates (0x20..0x3F), then the final byte (0x40..0x7E); anything
      // else ends the sequence unfinished, where the terminal takes it up again.
      const auto byte = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
      std::size_t end = at + 2;
      while (end < bytes.size() && byte(end) >= 0x20 && byte(end) < 0x40) ++end;
      if (end >= bytes.size()) {
        unknown_at(at, bytes.size());
        return;
      }
      if (byte(end) > 0x7E || byte(end) < 0x40) {
        unknown_at(at, end);
        at = end;
        continue;
      }
      const std::string_view body = bytes.substr(at + 2, end - at - 2);
      const char final = bytes[end];
      const bool private_mode =
          !body.empty() && body[0] == '?' &&
          body.find_first_not_of("0123456789;", 1) == std::string_view::npos;
      if (private_mode && (final == 'h' || final == 'l' || final == 's' || final == 'r')) {
        for (int mode : ParameterNumbers(body.substr(1))) {
          if (final == 'h' || final == 'l') {
            modes[mode] = final == 'h';
            changes.push_back(mode);
          } else if (final == 's') {
            saved[mode] = modes[mode];
          } else if (saved.count(mode) != 0) {
            modes[mode] = saved[mode];
            restored.push_back(mode);
          }
        }
      } else if (final == 't') {
        const std::vector<int> numbers = ParameterNumbers(body);
        if (numbers[0] == 22) ++titles_pushed;
        if (numbers[0] == 23) --titles_pushed;
      } else if (final == 'q' && !body.empty() && body.back() == ' ') {
        cursor_style = ParameterNumbers(body.substr(0, body.size() - 1))[0];
      } else if (!(final == 'm' || final == 'H' || final == 'J' || final == 'r' ||
                   final == 'C' || final == 'b' || final == 'c' || final == 'h' ||
                   final == 'l')) {
        unknown_at(at, end + 1);
      }
      at = end + 1;
    } else if (kind == ']' || kind == 'P') {
      // A string, ended by BEL (OSC only) or ST; the Linux console's palette sequences have no
      // end: ESC ] P and seven hex digits, ESC ] R.
      const auto hex = [&bytes](std::size_t from, std::size_t count) {
        if (from + count > bytes.size()) return false;
        for (std::size_t i = from; i < from + count; ++i) {
          if (!std::isxdigit(static_cast<unsigned char>(bytes[i]))) return false;
        }
        return true;
      };
      if (kind == ']' && at + 2 < bytes.size() && bytes[at + 2] == 'P' && hex(at + 3, 7)) {
        palette = "vga";
        at += 10;
        continue;
      }
      if (kind == ']' && at + 2 < bytes.size() && bytes[at + 2] == 'R') {
        palette = "user";
        at += 3;
        continue;
      }
      std::size_t end = at + 2;
      std::size_t after = std::string_view::npos;
      for (; end < bytes.size(); ++end) {
        if (kind == ']' && bytes[end] == '\a') {
          after = end + 1;
          break;
        }
        if (bytes[end] == '\x1b' && end + 1 < bytes.size() && bytes[end + 1] == '\\') {
          after = end + 2;
          break;
        }
        if (bytes[end] == '\x1b' || bytes[end] == '\x18' || bytes[end] == '\x1a') {
          // As a terminal does: Esc (not of ST), CAN or SUB ends the string unfinished.
          unknown_at(at, end);
          break;
        }
      }
      if (after == std::string_view::npos && end < bytes.size()) {
        at = end;
        continue;
      }
      if (after == std::string_view::npos) {
        unknown_at(at, bytes.size());
        return;
      }
      const std::string_view body = bytes.substr(at + 2, end - at - 2);
      if (kind == ']') {
        if (body.starts_with("4;")) {
          palette = "vga";
        } else if (body == "104") {
          palette = "user";
        } else if (body.starts_with("12;")) {
          cursor_colour = std::string(body.substr(3));
        } else if (body == "112") {
          cursor_colour = "reset";
        } else {
          unknown_at(at, after);
        }
      }
      at = after;
    } else if (kind == '=' || kind == '>') {
      keypad_application = kind == '=';
      at += 2;
    } else if ((kind == '(' || kind == ')') && at + 2 < bytes.size()) {
      // A character set designated by its final byte (a control there ends it unfinished).
      at += bytes[at + 2] >= 0x30 ? 3 : 2;
    } else {
      unknown_at(at, at + 2);
      at += 2;
    }
  }
}

std::string ModelTerminal::Modes() const {
  std::string text;
  for (const auto& [mode, on] : modes) {
    text += std::to_string(mode) + "=" + (on ? "1" : "0") + " ";
  }
  return text + "keypad=" + (keypad_application ? "1" : "0") + " palette=" + palette +
         " titles=" + std::to_string(titles_pushed);
}

}  // namespace quorrand::testing

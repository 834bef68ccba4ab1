/*
 * Spells control sequences that carry a number or a text, returning each as a string and sending
 * nothing. Two local helpers join prefix, decimal parameters and final byte for the common shapes;
 * the others are put together in place. No state is kept between calls, and numbers go in as
 * given, with no range check.
 */
#include "platform/terminal/drawing/terminal_sequences.h"

namespace quorrand {
namespace {

// CSI ? Pm and `final`, the modes separated by semicolons.
std::string PrivateModes(std::span<const int> modes, char final) {
  std::string text(kCsiPrefix);
  text += '?';
  for (std::size_t i = 0; i < modes.size(); ++i) {
    // Modes {1, 25} with final 's' give CSI ? 1;25 s.
    if (i > 0) text += ';';
    text += std::to_string(modes[i]);
  }
  return text + final;
}

// CSI, the number `n` and `final`.
std::string Csi(int n, char final) {
  return std::string(kCsiPrefix) + std::to_string(n) + final;
}

}  // namespace

std::string SetPrivateMode(int mode) {
  return PrivateModes(std::span<const int>(&mode, 1), 'h');
}

std::string ResetPrivateMode(int mode) {
  return PrivateModes(std::span<const int>(&mode, 1), 'l');
}

std::string PrivateMode(int mode, bool on) {
  return on ? SetPrivateMode(mode) : ResetPrivateMode(mode);
}

std::string SavePrivateModes(std::span<const int> modes) {
  return PrivateModes(modes, 's');
}

std::string RestorePrivateModes(std::span<const int> modes) {
  return PrivateModes(modes, 'r');
}

std::string MoveCursor(int row, int col) {
  // A terminal takes a missing parameter as 1, so row 5, column 1 is CSI 5 H and home is CSI H.
  if (col == 1) return row == 1 ? std::string(kCsiPrefix) + 'H' : Csi(row, 'H');
  return std::string(kCsiPrefix) + std::to_string(row) + ';' + std::to_string(col) + 'H';
}

std::string CursorForward(int count) {
  // A count of 0 would still move one column, since terminals read it as 1.
  return count == 1 ? std::string(kCsiPrefix) + 'C' : Csi(count, 'C');
}

std::string RepeatCharacter(int count) {
  return Csi(count, 'b');
}

std::string EraseCharacters(int count) {
  return Csi(count, 'X');
}

std::string SetCursorStyle(int style) {
  // The space belongs to the sequence: without it, q ends a different one.
  return std::string(kCsiPrefix) + std::to_string(style) + " q";
}

std::string SetCursorColour(std::string_view colour) {
  std::string text(kCursorColourPrefix);
  text += colour;
  text += kStringTerminator;
  return text;
}

std::string PaletteColours(std::string_view entries) {
  std::string text(kOscPrefix);
  text += '4';
  text += entries;
  text += kStringTerminator;
  return text;
}

std::string WindowSize(int lines, int columns) {
  // Height goes before width.
  return std::string(kCsiPrefix) + "8;" + std::to_string(lines) + ";" + std::to_string(columns) +
         "t";
}

std::string PrivateModeQuestion(int mode) {
  return std::string(kCsiPrefix) + "?" + std::to_string(mode) + "$p";
}

}  // namespace quorrand

// A model of what the program changes in a terminal, for tests that give it the set-up and
// restore bytes of a terminal plan and compare what it had before with what it has after: the
// DEC private modes (with XTSAVE and XTRESTORE), the alternate screen, the keypad, the palette,
// the title stack, the cursor's shape and colour. Without GoogleTest, for the fuzz targets too.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quorrand::testing {

struct ModelTerminal {
  std::map<int, bool> modes;        // the DEC private modes it has, on or off
  std::map<int, bool> saved;        // what XTSAVE saved of each
  std::vector<int> changes;         // each private mode set or reset (h, l), in order
  std::vector<int> restored;        // each private mode XTRESTORE put back, in order
  bool keypad_application = false;  // DECKPAM (Esc =) rather than DECKPNM (Esc >)
  std::string palette = "user";     // "user", or "vga" while the VGA colours are set
  int titles_pushed = 0;            // the window titles saved on the title stack (CSI 22 t)
  int cursor_style = -1;            // the last DECSCUSR, -1 for none
  std::string cursor_colour;        // the last OSC 12 colour; "reset" after OSC 112
  // The first sequence that the model does not know, or a string left unended; empty when
  // every byte was understood.
  std::string unknown;

  // Takes `bytes` as the terminal would.
  void Feed(std::string_view bytes);

  // The state that a test compares, as text ("1=0 7=1 ... keypad=0 palette=user titles=0").
  std::string Modes() const;
};

}  // namespace quorrand::testing

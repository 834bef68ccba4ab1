#include "platform/page/page_devices.h"

#include <emscripten.h>
#include <fcntl.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/browser/browser_keys.h"
#include "platform/cp437.h"
#include "platform/vga_palette.h"
#include "platform/video.h"

namespace quorrand {

// What the page provides (page_imports.js). The two waits suspend the program until the page
// wakes it: a keystroke arrived, a timer ran out.
extern "C" {
// The cells as in screen memory, `bytes` long (character, attribute); the cursor at screen
// (row, col) lighting scan lines [first, end) of the 16-line cell, none when first is -1.
void quorrand_page_present(const Cell* cells, int bytes, int cursor_row, int cursor_col,
                           int cursor_first, int cursor_end);
int quorrand_page_wait_key();    // the keystroke as one word (pc_formats.h), or -1 for a break
int quorrand_page_poll_key();    // the keystroke, or -1 when no key is waiting
int quorrand_page_take_break();  // 1 once for each break the user asked for (Ctrl+Break)
void quorrand_page_sleep(double milliseconds);  // ends early for a break
void quorrand_page_tone(unsigned hertz);
void quorrand_page_now(int* fields);  // year, month, day, weekday, hour, minute, second, 1/100 s
void quorrand_page_program_path(char* text, int size);
}

namespace {

static_assert(sizeof(Cell) == 2, "the page reads the cells as pairs of bytes");

KeyStroke Unpack(int packed) {
  return KeyStroke{static_cast<std::uint8_t>(packed & kKeyCharacter),
                   static_cast<std::uint8_t>((packed >> kKeyScanShift) & 0xFF)};
}

class PageDevices : public Devices {
 public:
  void Present(const VideoState& video) override {
    int first = -1, end = -1;
    if (!VgaCursorLines(video.cursor_shape, first, end)) first = end = -1;
    quorrand_page_present(video.cells.data(), static_cast<int>(sizeof video.cells),
                          video.cursor_row, video.cursor_col, first, end);
  }

  // The page shows the grid whole at any size: nobody asks to leave from a notice there.
  WaitEnd WaitKey(KeyStroke& key) override {
    const int packed = quorrand_page_wait_key();
    if (packed < 0) return WaitEnd::kBreak;
    key = Unpack(packed);
    return WaitEnd::kDone;
  }

  bool PollKey(KeyStroke& key) override {
    const int packed = quorrand_page_poll_key();
    if (packed < 0) return false;
    key = Unpack(packed);
    return true;
  }

  // The page's operator break from outside is Ctrl+Break, as a signal is the terminal's.
  bool TakeBreak() override { return quorrand_page_take_break() != 0; }

  ClockReading Now() override {
    std::array<int, 8> f{};
    quorrand_page_now(f.data());
    return ClockReading{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]};
  }

  WaitEnd Sleep(std::chrono::microseconds length) override {
    if (length.count() > 0) quorrand_page_sleep(static_cast<double>(length.count()) / 1000.0);
    return quorrand_page_take_break() != 0 ? WaitEnd::kBreak : WaitEnd::kDone;
  }

  void Tone(unsigned hertz) override { quorrand_page_tone(hertz); }

  // The in-memory file system's current directory.
  int WorkDirectory() override { return AT_FDCWD; }

  std::string ProgramPath() override {
    std::array<char, 512> text{};
    quorrand_page_program_path(text.data(), static_cast<int>(text.size()));
    return std::string(text.data());
  }

  DisplayKind Display() override { return DisplayKind{}; }
};

}  // namespace

std::unique_ptr<Devices> OpenPageDevices() {
  return std::make_unique<PageDevices>();
}

namespace {

// Where the page writes the key and the code of a keyboard event, each ended by a 0 byte.
char g_key_text[128];

int Packed(const KeyStroke& key) {
  return key.ch | key.scan << kKeyScanShift;
}

}  // namespace

// For the page: where it writes a keyboard event's key and code before it asks for the event's
// keystroke (the page cannot pass strings while the program waits, suspended).
extern "C" EMSCRIPTEN_KEEPALIVE char* quorrand_key_text() {
  return g_key_text;
}

// For the page: the keystroke of the keyboard event whose key and code are in the key text,
// with the modifiers held (each 0 or 1), as one word (pc_formats.h); -1 when it is none.
extern "C" EMSCRIPTEN_KEEPALIVE int quorrand_key_event(int shift, int ctrl, int alt, int alt_graph,
                                                       int meta, int composing) {
  const unsigned modifiers = (shift != 0 ? kBrowserShift : 0u) | (ctrl != 0 ? kBrowserCtrl : 0u) |
                             (alt != 0 ? kBrowserAlt : 0u) |
                             (alt_graph != 0 ? kBrowserAltGraph : 0u) |
                             (meta != 0 ? kBrowserMeta : 0u) |
                             (composing != 0 ? kBrowserComposing : 0u);
  g_key_text[sizeof g_key_text - 1] = 0;
  const std::string_view key(g_key_text);
  const char* code = g_key_text + key.size() + 1;
  if (code >= g_key_text + sizeof g_key_text) code = g_key_text + sizeof g_key_text - 1;
  KeyStroke keystroke{};
  return BrowserKeystroke(key, code, modifiers, keystroke) ? Packed(keystroke) : -1;
}

// For the page: the keystroke that types `code_point` (typed without a key event, or pasted
// when `pasted` is not 0), packed; -1 when none types it.
extern "C" EMSCRIPTEN_KEEPALIVE int quorrand_typed_key(unsigned code_point, int pasted) {
  KeyStroke keystroke{};
  return TypedKeystroke(code_point, pasted != 0, keystroke) ? Packed(keystroke) : -1;
}

// For the page, which draws the cells in the VGA's colours: colour `colour` (0..15) as
// 0xRRGGBB.
extern "C" EMSCRIPTEN_KEEPALIVE unsigned quorrand_colour(unsigned colour) {
  const Rgb rgb = kVgaPalette[colour & 15];
  return static_cast<unsigned>(rgb.r << 16 | rgb.g << 8 | rgb.b);
}

// For the page, which shows the cells as text: the code point that shows character `ch`.
extern "C" EMSCRIPTEN_KEEPALIVE unsigned quorrand_glyph(unsigned ch) {
  return static_cast<unsigned>(Cp437ToUnicode(static_cast<std::uint8_t>(ch)));
}

}  // namespace quorrand

#include "windows/window_stack.h"

#include <algorithm>

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/exits.h"

namespace quorrand {

const std::array<FrameChars, kFrameStyles> FrameTable = {{
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20},  // 0: blanks
    {0xDA, 0xBF, 0xC0, 0xD9, 0xB3, 0xC4},  // 1: single line
    {0xC9, 0xBB, 0xC8, 0xBC, 0xBA, 0xCD},  // 2: double line
    {0xD5, 0xB8, 0xD4, 0xBE, 0xB3, 0xCD},  // 3: double horizontal, single vertical
    {0xD6, 0xB7, 0xD3, 0xBD, 0xBA, 0xC4},  // 4: single horizontal, double vertical
    {0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB},  // 5: full block
    {0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0},  // 6: light shade
    {0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1},  // 7: medium shade
    {0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2},  // 8: dark shade
    {0xC2, 0xC2, 0xC0, 0xD9, 0xB3, 0xC4},  // 9..12: 1..4 with downward T-pieces on top
    {0xCB, 0xCB, 0xC8, 0xBC, 0xBA, 0xCD},
    {0xD1, 0xD1, 0xD4, 0xBE, 0xB3, 0xCD},
    {0xD2, 0xD2, 0xD3, 0xBD, 0xBA, 0xC4},
    {0xC3, 0xB4, 0xC0, 0xD9, 0xB3, 0xC4},  // 13..16: 1..4 with side T-pieces on top
    {0xCC, 0xB9, 0xC8, 0xBC, 0xBA, 0xCD},
    {0xC6, 0xB5, 0xD4, 0xBE, 0xB3, 0xCD},
    {0xC7, 0xB6, 0xD3, 0xBD, 0xBA, 0xC4},
}};

namespace {

// A screen rectangle by its edges, inclusive.
struct Edges {
  int left, top, right, bottom;
};

// A screen rectangle by its top-left cell and size.
struct Rect {
  int row, col, rows, cols;
};

// The rectangle that a window's save area holds: the window, plus one row below and two
// columns on the shadow's side when it has a shadow.
Rect SaveAreaRectangle(const WindowRecord& w) {
  if (w.Shadow == 0) return {w.Top, w.Left, w.Height, w.Width};
  const int col = (w.Shadow % 2 != 0) ? w.Left - 2 : w.Left;
  return {w.Top, col, w.Height + 1, w.Width + 2};
}

// Draws the frame and blank interior of `w` at the rectangle `e`. Frame cells are written one
// by one, corners first; cells off the screen are skipped.
void DrawWindowAt(const WindowRecord& w, const Edges& e) {
  const FrameChars& f = FrameTable[static_cast<std::size_t>(w.Style)];
  const int attr = w.FrameAttr;
  PutCell(CellNumber(e.bottom, e.right), f.BottomRight, attr);
  PutCell(CellNumber(e.bottom, e.left), f.BottomLeft, attr);
  PutCell(CellNumber(e.top, e.right), f.TopRight, attr);
  PutCell(CellNumber(e.top, e.left), f.TopLeft, attr);
  for (int row : {e.top, e.bottom}) {
    for (int col = e.left + 1; col <= e.right - 1; ++col) {
      PutCell(CellNumber(row, col), f.Horizontal, attr);
    }
  }
  for (int col : {e.left, e.right}) {
    for (int row = e.top + 1; row <= e.bottom - 1; ++row) {
      PutCell(CellNumber(row, col), f.Vertical, attr);
    }
  }
  FillScreen(e.top + 1, e.left + 1, e.bottom - e.top - 1, e.right - e.left - 1, ' ', w.TextAttr);
}

// Grows the window out of its centre: 3 columns on each side and 1 row at the top and bottom
// per step, each step after a pause, until it has its full size.
void ExplodeWindow(const WindowRecord& w) {
  const Edges full{w.Left, w.Top, w.Left + w.Width - 1, w.Top + w.Height - 1};
  // For an even side the centre is the right-hand (lower) one of the two middle cells.
  const int xc = full.right - (full.right - full.left) / 2;
  const int yc = full.bottom - (full.bottom - full.top) / 2;
  Edges e{xc - 1, yc - 1, xc + 1, yc + 1};
  do {
    PauseMicroseconds(static_cast<unsigned>(OpenDelay) * kMicrosecondsPerDelayCount);
    e.left = std::max(e.left - 3, full.left);
    e.right = std::min(e.right + 3, full.right);
    e.top = std::max(e.top - 1, full.top);
    e.bottom = std::min(e.bottom + 1, full.bottom);
    DrawWindowAt(w, e);
  } while (e.left != full.left || e.right != full.right || e.top != full.top ||
           e.bottom != full.bottom);
}

// The character a shadow kind writes; kinds 1 and 2 keep the characters and only recolour.
std::uint8_t ShadowChar(int shadow) {
  switch ((shadow + 1) / 2) {
    case 2:
      return 0xDB;
    case 3:
      return 0xB0;
    case 4:
      return 0xB1;
    default:
      return 0xB2;
  }
}

// Draws the shadow one row below the window and two columns to its side: the vertical bar,
// then the horizontal bar.
void DrawShadow(const WindowRecord& w, int shadow_attr) {
  const int bottom = w.Top + w.Height - 1;
  const int right = w.Left + w.Width - 1;
  const bool on_left = w.Shadow % 2 != 0;
  const Rect vertical = on_left ? Rect{w.Top + 1, w.Left - 2, w.Height, 2}
                                : Rect{w.Top + 1, right + 1, w.Height - 1, 2};
  const Rect horizontal =
      on_left ? Rect{bottom + 1, w.Left - 2, 1, w.Width} : Rect{bottom + 1, w.Left + 2, 1, w.Width};
  for (const Rect& bar : {vertical, horizontal}) {
    if (w.Shadow <= 2) {
      PaintAttr(bar.row, bar.col, bar.rows, bar.cols, shadow_attr);
    } else {
      FillScreen(bar.row, bar.col, bar.rows, bar.cols, ShadowChar(w.Shadow), shadow_attr);
    }
  }
}

// Makes the interior of `w` the console window (the whole screen for entry 0).
void SteerConsoleTo(const WindowRecord& w, bool whole_screen) {
  if (whole_screen) {
    ConsoleWindow(1, 1, kScreenCols, kScreenRows);
  } else {
    ConsoleWindow(w.Left + 1, w.Top + 1, w.Left + w.Width - 2, w.Top + w.Height - 2);
  }
  ConsoleAttr = static_cast<ScreenAttr>(w.TextAttr & 0xFF);
}

}  // namespace

std::size_t SaveAreaSize(int height, int width, int shadow) {
  const long rows = shadow >= 1 ? static_cast<long>(height) + 1 : height;
  const long cols = shadow >= 1 ? static_cast<long>(width) + 2 : width;
  if (rows < 1 || cols < 1) return 0;
  return static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols) * 2;
}

void OpenWindow(const WindowLayout& w) {
  OpenWindow(w.top, w.left, w.height, w.width, w.text_attr, w.frame_attr, w.style, w.shadow_attr,
             w.shadow, w.explode);
}

void OpenWindow(int top, int left, int height, int width, int text_attr, int frame_attr, int style,
                int shadow_attr, int shadow, int explode) {
  WindowRecord w;
  w.Top = static_cast<std::int16_t>(top);
  w.Height = static_cast<std::int16_t>(height);
  w.Left = static_cast<std::int16_t>(left);
  w.Width = static_cast<std::int16_t>(width);
  w.TextAttr = static_cast<std::int16_t>(text_attr);
  w.FrameAttr = static_cast<std::int16_t>(frame_attr);
  w.Style = static_cast<std::int16_t>(style);
  w.Shadow = static_cast<std::int16_t>(shadow);
  // There is no room for a 31st entry, and a malformed window cannot be framed or saved
  // soundly (a negative shadow kind would save a shadowed rectangle into an unshadowed block).
  if (WindowCount >= kMaxWindows) RunErrorAt(kErrorWindowStackFull, QUORRAND_CALLER_ADDRESS());
  if (w.Height < 3 || w.Width < 3 || w.Style < 0 || w.Style >= kFrameStyles || w.Shadow < 0) {
    RunErrorAt(kErrorInvalidWindow, QUORRAND_CALLER_ADDRESS());
  }

  const std::size_t size = SaveAreaSize(w.Height, w.Width, w.Shadow);
  WindowRecord& below = WindowStack[WindowCount];
  below.CursorX = static_cast<std::int16_t>(ConsoleColumn());
  below.CursorY = static_cast<std::int16_t>(ConsoleRow());
  // The block is taken before the entry is pushed, so that an exhausted heap, which ends the
  // program, leaves no entry without its save area.
  std::uint8_t* block = HeapAlloc(size);
  ++WindowCount;
  WindowStack[WindowCount] = w;
  SaveAreas[WindowCount] = block;

  const Rect saved = SaveAreaRectangle(w);
  SaveRect(saved.row, saved.col, saved.rows, saved.cols, block);
  if (explode == 1) {
    ExplodeWindow(w);
  } else {
    DrawWindowAt(w, Edges{w.Left, w.Top, w.Left + w.Width - 1, w.Top + w.Height - 1});
  }
  if (w.Shadow >= 1 && w.Shadow <= 10) DrawShadow(w, shadow_attr);
  SteerConsoleTo(w, false);
  ConsoleGoto(1, 1);
}

void CloseWindow() {
  if (WindowCount > 0) {
    const WindowRecord& w = WindowStack[WindowCount];
    const Rect saved = SaveAreaRectangle(w);
    RestoreRect(saved.row, saved.col, saved.rows, saved.cols, SaveAreas[WindowCount]);
    HeapFree(SaveAreas[WindowCount], SaveAreaSize(w.Height, w.Width, w.Shadow));
    SaveAreas[WindowCount] = nullptr;
    --WindowCount;
  }
  const WindowRecord& top = WindowStack[WindowCount];
  SteerConsoleTo(top, WindowCount == 0);
  ConsoleGoto(top.CursorX, top.CursorY);
}

}  // namespace quorrand

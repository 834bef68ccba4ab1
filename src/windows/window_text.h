// Placing a line of text relative to the top window: a caption in its frame, a line at a
// row and column, a centred line. None of these clips, moves the console cursor or changes
// ConsoleAttr.
#pragma once

#include <string_view>

namespace quorrand {

// Writes `text` in `attr` over the top window's frame: `title_position` 1/2/3 puts it on the
// top line left/centred/right, 4/5/6 on the bottom line (bit 2 picks the bottom line; 0 acts
// as 1 and 7 as 6). Left and right titles keep one frame cell next to each corner.
void WriteTitle(int title_position, int attr, std::string_view text);

// Writes `text` at `row`, `col` counted from the top window's frame corner (1, 1 is the first
// interior cell), in the window's TextAttr.
void WriteAt(int row, int col, std::string_view text);

// Writes `text` centred across the top window's width on `row` of the window, in its TextAttr.
void WriteCentred(int row, std::string_view text);

// Writes `text` in `attr` on screen row `row`, centred between screen columns `from_col` and
// `to_col`; their distance is taken as an unsigned 16-bit value.
void WriteCentredScreen(int row, int from_col, int to_col, std::string_view text, int attr);

}  // namespace quorrand

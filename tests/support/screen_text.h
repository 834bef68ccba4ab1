// Reading the headless screen in tests.
#pragma once

#include <map>
#include <string>

#include "platform/headless/headless_devices.h"

namespace quorrand::testing {

// Rows `from` to `to` (1..25) of the screen shown, each ended by '\n', trailing blanks removed.
std::string Rows(const HeadlessDevices& devices, int from, int to);

// The attributes of row `row`, columns `from` to `to`, as two hex digits each, space-separated.
std::string AttrRow(const HeadlessDevices& devices, int row, int from, int to);

// The attributes of the whole screen as a picture: one character per cell as `legend` names its
// attribute ('?' for one it does not name), each of the 25 rows ended by '\n'.
std::string AttrMap(const HeadlessDevices& devices, const std::map<ScreenAttr, char>& legend);

// The glyphs of `shown` on row `row` from column `column` on, `length` of them, as UTF-8 text.
std::string TextAt(const VideoState& shown, int row, int column, int length);

}  // namespace quorrand::testing

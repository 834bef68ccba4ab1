// Terminal bytes made readable in failure messages.
#pragma once

#include <string>
#include <string_view>

namespace quorrand::testing {

// `bytes` with Esc as \e and the other control bytes, DEL and bytes above 127 as \xNN.
std::string EscapedBytes(std::string_view bytes);

}  // namespace quorrand::testing

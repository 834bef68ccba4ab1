// Reading files and directories back in tests.
#pragma once

#include <map>
#include <string>

namespace quorrand::testing {

// The whole content of the file at `path` (empty when it cannot be read).
std::string ReadAll(const std::string& path);

// Every entry of `dir` with its content, or for a long one its size and a hash of it.
std::map<std::string, std::string> Contents(const std::string& dir);

}  // namespace quorrand::testing

// Scratch folders, and reading files and directories back in tests.
#pragma once

#include <map>
#include <string>

namespace quorrand::testing {

// Makes a fresh folder, `prefix` followed by six random characters, in the temporary folder
// (TMPDIR, else /tmp), readable by its owner alone, and returns its path; empty when it cannot
// be made (errno says why).
std::string MakeScratchFolder(const std::string& prefix);

// The whole content of the file at `path` (empty when it cannot be read).
std::string ReadAll(const std::string& path);

// Every entry of `dir` with its content, or for a long one its size and a hash of it.
std::map<std::string, std::string> Contents(const std::string& dir);

}  // namespace quorrand::testing

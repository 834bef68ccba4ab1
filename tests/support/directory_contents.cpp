#include "support/directory_contents.h"

#include <dirent.h>
#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace quorrand::testing {

std::string MakeScratchFolder(const std::string& prefix) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + prefix + "XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return "";
  return pattern;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::map<std::string, std::string> Contents(const std::string& dir) {
  std::map<std::string, std::string> entries;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* entry = readdir(d)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      const std::string content = ReadAll(dir + "/" + name);
      entries[name] = content.size() <= 80 ? content
                                           : std::to_string(content.size()) + " bytes, hash " +
                                                 std::to_string(std::hash<std::string>{}(content));
    }
    closedir(d);
  }
  return entries;
}

}  // namespace quorrand::testing

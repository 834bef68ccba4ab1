#include "support/host_facts.h"

#include <sys/utsname.h>

#include <cctype>

namespace quorrand::testing {

std::string KernelMajorMinor(std::size_t limit) {
  utsname name{};
  if (uname(&name) != 0) return "";
  const std::string release = name.release;
  std::size_t end = release.find('.');
  if (end == std::string::npos) return release.substr(0, limit);
  ++end;
  while (end < release.size() && std::isdigit(static_cast<unsigned char>(release[end]))) ++end;
  return release.substr(0, std::min(end, limit));
}

}  // namespace quorrand::testing

// Facts about the machine the tests run on, read straight from the system, so that a test of
// what the program reports about the host does not compute its expectation with the code it
// tests.
#pragma once

#include <string>

namespace quorrand::testing {

// The kernel release as the start of uname's release text: major, full stop, minor
// ("6.1" for "6.1.0-18-amd64"), cut to `limit` characters.
std::string KernelMajorMinor(std::size_t limit);

}  // namespace quorrand::testing

// The end-to-end tests' terminal: a program in a pseudo-terminal read back through libvterm
// (the shared library in tests/pty), failing the running test when something goes wrong; the
// programs the tests run, and the directories and users they run them in.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "pty/pty_terminal.h"

namespace quorrand::testing {

// The pseudo-terminal and libvterm (pty/pty_terminal.h) with what goes wrong made a failure
// of the running test.
class VtermTerminal : public PtyTerminal {
 public:
  explicit VtermTerminal(const LaunchOptions& options);
};

// Paths the tests run: the real program (QUORRAND_BINARY) and the small programs built next
// to the tests (in QUORRAND_TEST_BIN_DIR, else beside the running test executable).
std::string QuorrandBinary();
std::string TestProgram(std::string_view name);

// A fresh temporary directory that `uid`/`gid` may write into, removed with all it holds when
// this goes away (also after a test took its write permission away).
class ScratchDirectory {
 public:
  explicit ScratchDirectory(std::optional<uid_t> uid = std::nullopt,
                            std::optional<gid_t> gid = std::nullopt);
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// The user a test runs a program as where the program must have no more rights than an
// ordinary user: the test's own user, or user nobody when the tests run as root (root may write
// into any directory).
struct PlainUser {
  std::optional<uid_t> uid;  // nullopt: the test's own user
  std::optional<gid_t> gid;
  bool IsOther() const { return uid.has_value(); }  // true: a switch away from the test's user
};
PlainUser ThePlainUser();

// Makes `options` run its program as the plain user. When that is another user, the program
// runs from a copy in a directory that every user may enter, since the build may lie in a
// private one; each program is copied once per test process and the copies go with it.
void RunAsPlainUser(LaunchOptions& options);

// A scratch directory of the plain user's, with `options` made to run its program there as that
// user (RunAsPlainUser): how a test runs the program the way an ordinary user would.
class PlainUserDirectory {
 public:
  explicit PlainUserDirectory(LaunchOptions& options);
  const std::string& Path() const { return dir_.Path(); }

 private:
  PlainUser user_;        // whom the directory belongs to
  ScratchDirectory dir_;  // the directory itself
};

}  // namespace quorrand::testing

#include "support/vterm_terminal.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>

#include "support/directory_contents.h"

namespace quorrand::testing {

VtermTerminal::VtermTerminal(const LaunchOptions& options)
    : PtyTerminal(options, [](const std::string& problem) { ADD_FAILURE() << problem; }) {}

std::string QuorrandBinary() {
  const char* path = std::getenv("QUORRAND_BINARY");
  if (path == nullptr) ADD_FAILURE() << "QUORRAND_BINARY is not set";
  return path != nullptr ? path : "";
}

std::string TestProgram(std::string_view name) {
  // The programs are built next to the test executables, which is where the variable points.
  std::string dir;
  if (const char* set = std::getenv("QUORRAND_TEST_BIN_DIR")) {
    dir = set;
  } else {
    std::error_code error;
    dir = std::filesystem::read_symlink("/proc/self/exe", error).parent_path().string();
  }
  return dir + "/" + std::string(name);
}

ScratchDirectory::ScratchDirectory(std::optional<uid_t> uid, std::optional<gid_t> gid) {
  path_ = MakeScratchFolder("quorrand-e2e-");
  if (path_.empty()) {
    ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    return;
  }
  if ((uid || gid) && chown(path_.c_str(), uid.value_or(static_cast<uid_t>(-1)),
                            gid.value_or(static_cast<gid_t>(-1))) != 0) {
    ADD_FAILURE() << "chown " << path_ << ": " << std::strerror(errno);
  }
}

ScratchDirectory::~ScratchDirectory() {
  if (path_.empty()) return;
  // Its owner may need the write permission back to empty it.
  (void)chmod(path_.c_str(), 0700);
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

PlainUser ThePlainUser() {
  constexpr uid_t kNobodyUid = 65534;
  constexpr gid_t kNobodyGid = 65534;
  if (geteuid() != 0) return {};
  return {kNobodyUid, kNobodyGid};
}

void RunAsPlainUser(LaunchOptions& options) {
  const PlainUser user = ThePlainUser();
  options.uid = user.uid;
  options.gid = user.gid;
  if (!user.IsOther()) return;

  // One directory of copies for the whole test process, readable and searchable by all.
  struct Copies {
    ScratchDirectory dir;
    std::map<std::string, std::string> of;  // program path -> its copy
  };
  static Copies copies;
  if (copies.dir.Path().empty()) return;
  const std::string program = ResolveProgram(options.program);
  auto [entry, added] = copies.of.try_emplace(program);
  if (added) {
    namespace fs = std::filesystem;
    entry->second = copies.dir.Path() + "/" + fs::path(program).filename().string();
    std::error_code error;
    fs::copy_file(program, entry->second, fs::copy_options::overwrite_existing, error);
    if (!error) {
      fs::permissions(entry->second, fs::perms(0755), error);
    }
    if (!error) {
      fs::permissions(copies.dir.Path(), fs::perms(0755), error);
    }
    if (error) {
      ADD_FAILURE() << "cannot copy " << program << " for the plain user: " << error.message();
    }
  }
  options.program = entry->second;
}

PlainUserDirectory::PlainUserDirectory(LaunchOptions& options)
    : user_(ThePlainUser()), dir_(user_.uid, user_.gid) {
  options.directory = dir_.Path();
  RunAsPlainUser(options);
}

}  // namespace quorrand::testing

// The real program in a pseudo-terminal under conditions that only a real process meets: a
// directory it may not write, a file-size limit, a second program searching in the same
// directory, a megabyte of typed keys, a run under valgrind, and too small an address space.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "support/directory_contents.h"
#include "support/vterm_terminal.h"

namespace quorrand::testing {
namespace {

constexpr int kMenuRow = 3;
constexpr int kStatusRow = 25;
constexpr int kPromptRow = 21;

void PutUserFile(const std::string& dir) {
  std::ofstream(dir + "/readme.txt", std::ios::binary) << "my own notes\r\n";
}

// Waits for the menu with a status line that begins with `status`.
::testing::AssertionResult WaitForMenu(VtermTerminal& term, const std::string& status,
                                       milliseconds timeout = kWaitTimeout) {
  if (term.WaitFor(
          [&] {
            return term.RowText(kMenuRow).find("File     Search     Credits     Quit") !=
                       std::string::npos &&
                   term.RowText(kStatusRow).starts_with(status);
          },
          timeout)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "no menu with \"" << status << "\"\n" << term.Describe();
}

// Waits for `text` on the screen and types `keys`.
::testing::AssertionResult AnswerWhenShown(VtermTerminal& term, const std::string& text,
                                           const std::string& keys,
                                           milliseconds timeout = kWaitTimeout) {
  if (!term.WaitForText(text, timeout)) {
    return ::testing::AssertionFailure() << "\"" << text << "\" not shown\n" << term.Describe();
  }
  term.Send(keys);
  return ::testing::AssertionSuccess();
}

// Dismisses the about pages and chooses the file readme.txt.
::testing::AssertionResult ReachMenuWithAFile(VtermTerminal& term,
                                              milliseconds timeout = kWaitTimeout) {
  auto result = AnswerWhenShown(term, "Version 2.00", "x", timeout);
  if (result) result = AnswerWhenShown(term, "Concept:", "x", timeout);
  if (result) result = WaitForMenu(term, " File: NONE", timeout);
  if (!result) return result;
  term.Send("f");
  result = AnswerWhenShown(term, " Extension: [", "readme\rtxt\r", timeout);
  if (result) result = WaitForMenu(term, " File: README.TXT", timeout);
  return result;
}

// The found window and its key prompt are shown.
bool FoundShown(const VtermTerminal& term) {
  return term.RowText(11).find("I FOUND IT!!!") != std::string::npos &&
         term.RowText(kPromptRow).find("Press Any Key to Continue") != std::string::npos;
}

// Dismisses the found window and waits until it has gone and the menu is back: only then is
// the next key safe from the key prompt's flush of what was typed ahead.
::testing::AssertionResult DismissFound(VtermTerminal& term, milliseconds timeout = kWaitTimeout) {
  term.Send("x");
  if (term.WaitFor([&] { return !FoundShown(term); }, timeout)) {
    return WaitForMenu(term, " File: README.TXT", timeout);
  }
  return ::testing::AssertionFailure() << "the found window stays\n" << term.Describe();
}

LaunchOptions Quorrand() {
  LaunchOptions options;
  options.program = QuorrandBinary();
  return options;
}

TEST(ProgramFaults, FileFaultsEndOnTheReportAndLeaveTheDirectoryAsItWas) {
  struct Case {
    const char* name;
    std::function<void(LaunchOptions&, const std::string& dir)> prepare;
    int code;
  } cases[] = {
      {"a directory where no file can be created",
       [](LaunchOptions& options, const std::string& dir) {
         ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
         RunAsPlainUser(options);
       },
       5},
      // The process must not die of the limit's signal.
      {"a file-size limit",
       [](LaunchOptions& options, const std::string&) {
         options.args = {"-c", "ulimit -f 0 && exec \"$0\"", options.program};
         options.program = "/bin/sh";
       },
       101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;  // the test's own
    PutUserFile(dir.Path());
    const auto before = Contents(dir.Path());
    LaunchOptions options = Quorrand();
    options.directory = dir.Path();
    c.prepare(options, dir.Path());
    VtermTerminal term(options);
    ASSERT_TRUE(ReachMenuWithAFile(term));
    term.Send("s");
    const std::string code_line = "Error Code    - " + std::to_string(c.code) + " ";
    ASSERT_TRUE(term.WaitForRow(21, code_line)) << term.Describe();
    EXPECT_NE(term.RowText(19).find("Program Terminated by Run-Time Error!"), std::string::npos);
    ASSERT_TRUE(term.WaitForRow(23, "Press <any key> to Continue")) << term.Describe();
    term.Send("x");
    const ChildEnd end = term.WaitExit();
    ASSERT_TRUE(end.ended) << term.Describe();
    EXPECT_EQ(end.signal, 0);
    EXPECT_EQ(end.exit_code, c.code);
    EXPECT_EQ(Contents(dir.Path()), before);
  }
}

TEST(ProgramFaults, TwoProgramsSearchingInOneDirectoryBothFinish) {
  ScratchDirectory dir;
  PutUserFile(dir.Path());
  const auto before = Contents(dir.Path());
  LaunchOptions options = Quorrand();
  options.directory = dir.Path();
  VtermTerminal first(options), second(options);
  VtermTerminal* both[] = {&first, &second};
  for (VtermTerminal* term : both) ASSERT_TRUE(ReachMenuWithAFile(*term));
  // Each round's searches overlap for the whole of their disk work, about two seconds.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // S in both at once: their searches run side by side on the one work-file name.
    for (VtermTerminal* term : both) term->Send("s");
    for (VtermTerminal* term : both) {
      ASSERT_TRUE(term->WaitFor([&] { return FoundShown(*term); })) << term->Describe();
    }
    for (VtermTerminal* term : both) ASSERT_TRUE(DismissFound(*term));
  }
  for (VtermTerminal* term : both) term->Send("q");
  for (VtermTerminal* term : both) {
    const ChildEnd end = term->WaitExit();
    ASSERT_TRUE(end.ended) << term->Describe();
    EXPECT_EQ(end.exit_code, 0) << term->Describe();
    EXPECT_NE(term->RowText(1).find("Hey, thanks for using"), std::string::npos);
  }
  EXPECT_EQ(Contents(dir.Path()), before);
}

TEST(ProgramFaults, AMegabyteOfKeysIsConsumedAndTheProgramStillAnswers) {
  VtermTerminal term(Quorrand());
  ASSERT_TRUE(AnswerWhenShown(term, "Version 2.00", "x"));
  ASSERT_TRUE(AnswerWhenShown(term, "Concept:", "x"));
  ASSERT_TRUE(WaitForMenu(term, " File: NONE"));
  // Letters that are no menu item's, typed as fast as the terminal takes them.
  const std::string chunk(64 * 1024, 'x');
  for (int i = 0; i < 16; ++i) term.Send(chunk);
  term.Send("f");
  ASSERT_TRUE(AnswerWhenShown(term, " Extension: [", "ok\r\r", milliseconds{60000}));
  // How fast the flood goes is measured by the benchmarks; here it only must not stall.
  ASSERT_TRUE(WaitForMenu(term, " File: OK."));
  term.SendEsc();
  const ChildEnd end = term.WaitExit();
  ASSERT_TRUE(end.ended) << term.Describe();
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_NE(term.RowText(1).find("Hey, thanks for using"), std::string::npos) << term.Describe();
}

// True when this test, and so the program built with it, runs under AddressSanitizer, which
// valgrind cannot run.
constexpr bool kAddressSanitizer =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

TEST(Valgrind, ATypicalRunHasNoMemoryErrorsAndNoLeaks) {
  if (kAddressSanitizer) GTEST_SKIP() << "the program is built with AddressSanitizer";
  if (access("/usr/bin/valgrind", X_OK) != 0) GTEST_SKIP() << "valgrind is not installed";
  ScratchDirectory dir;
  const std::string log = dir.Path() + "/valgrind.log";
  LaunchOptions options;
  options.program = "/usr/bin/valgrind";
  options.args = {"--error-exitcode=99", "--leak-check=full",
                  "--errors-for-leak-kinds=definite,indirect", "--log-file=" + log,
                  QuorrandBinary()};
  options.directory = dir.Path();
  VtermTerminal term(options);
  const milliseconds slow{60000};  // everything runs many times slower under valgrind
  ASSERT_TRUE(ReachMenuWithAFile(term, slow));
  term.Send("c");  // the about pages again
  ASSERT_TRUE(AnswerWhenShown(term, "Version 2.00", "x", slow));
  ASSERT_TRUE(AnswerWhenShown(term, "Concept:", "x", slow));
  ASSERT_TRUE(WaitForMenu(term, " File: README.TXT", slow));
  term.Send("s");
  ASSERT_TRUE(term.WaitFor([&] { return FoundShown(term); }, slow)) << term.Describe();
  ASSERT_TRUE(DismissFound(term, slow));
  term.SendEsc();
  const ChildEnd end = term.WaitExit(slow);
  ASSERT_TRUE(end.ended) << term.Describe();
  EXPECT_EQ(end.exit_code, 0) << ReadAll(log);
  EXPECT_NE(ReadAll(log).find("Memcheck"), std::string::npos);  // valgrind did check the run
  EXPECT_EQ(access((dir.Path() + "/quorrand.lbr").c_str(), F_OK), -1);
}

// The program under an address-space limit of `kib` KiB, which prlimit sets on itself just
// before the program takes its place (a shell's ulimit would leave the shell itself to run out
// of memory first), with `preload` preloaded into it when not empty.
LaunchOptions WithinAddressSpace(rlim_t kib, const std::string& preload) {
  LaunchOptions options;
  options.program = "prlimit";
  options.args = {"--as=" + std::to_string(kib * 1024), QuorrandBinary()};
  if (!preload.empty()) options.Set("LD_PRELOAD", preload);
  return options;
}

// How far the program gets in a small address space.
enum class Reached {
  kNotLoaded,     // the system's loader could not load it and ended it with its own status,
                  // whatever it said, or (short of memory for its own tables) it was killed by
                  // SIGSEGV before the program ran
  kClearMessage,  // it said it has not enough memory to start, and left the terminal alone
  kFirstPage,     // it showed its first page
  kOther,         // anything else: a fault
};

// The status the system's loader ends a program with when it cannot load it (a library that
// cannot be mapped, no room for the first thread's storage, ...). The program never ends so.
constexpr int kLoaderFailed = 127;

Reached StartWithin(rlim_t kib, const std::string& preload, std::string& seen) {
  VtermTerminal term(WithinAddressSpace(kib, preload));
  if (term.WaitForText("Version 2.00")) return Reached::kFirstPage;
  const ChildEnd end = term.WaitExit();
  seen = std::to_string(kib) + " KiB: exit " + std::to_string(end.exit_code) + ", signal " +
         std::to_string(end.signal) + "\n" + term.Describe();
  if (end.exit_code == kLoaderFailed ||
      (end.signal == SIGSEGV && term.Output().empty())) {
    return Reached::kNotLoaded;
  }
  if (end.exit_code == 1 && term.Output() == "quorrand: not enough memory to start\r\n") {
    return Reached::kClearMessage;
  }
  return Reached::kOther;
}

// From an address space too small for the system to load the program, up to one in which it
// shows its first page: in between, the program ends with a clear message and the terminal
// as it was, never with an abort. The limits are found from what the loader needs on this
// machine, and again with a loader that needs more (a large thread-local block preloaded).
TEST(ProgramFaults, TooSmallAnAddressSpaceEndsWithAClearMessage) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer needs a vast address space";
  for (const std::string& preload : {std::string(), TestProgram("liblarge_tls.so")}) {
    SCOPED_TRACE(preload.empty() ? "this machine's loader" : "preloaded: " + preload);
    std::string seen;
    // The smallest limit, to 4 KiB, at which the loader loads the program.
    rlim_t not_loaded = 1024, loaded = 256 * 1024;
    ASSERT_EQ(StartWithin(not_loaded, preload, seen), Reached::kNotLoaded) << seen;
    ASSERT_EQ(StartWithin(loaded, preload, seen), Reached::kFirstPage) << seen;
    while (loaded - not_loaded > 4) {
      const rlim_t middle = (not_loaded + loaded) / 2;
      const Reached reached = StartWithin(middle, preload, seen);
      ASSERT_NE(reached, Reached::kOther) << seen;
      (reached == Reached::kNotLoaded ? not_loaded : loaded) = middle;
    }
    int messages = 0;
    for (rlim_t kib = loaded;; kib += 16) {
      ASSERT_LT(kib, loaded + 16 * 1024) << "the program never showed its first page";
      const Reached reached = StartWithin(kib, preload, seen);
      ASSERT_NE(reached, Reached::kOther) << seen;
      if (reached == Reached::kFirstPage) break;
      if (reached == Reached::kClearMessage) ++messages;
    }
    EXPECT_GT(messages, 0);  // the walk met the program short of memory
  }
}

}  // namespace
}  // namespace quorrand::testing

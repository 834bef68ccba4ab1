#include "util/termination_screens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/text_file.h"
#include "platform/video.h"
#include "support/host_facts.h"
#include "support/program_runs.h"
#include "support/screen_text.h"
#include "support/test_devices.h"
#include "util/clock_texts.h"
#include "util/machine_probes.h"

namespace quorrand {
namespace {

using testing::RunBody;
using testing::TestDevices;

using testing::AttrRow;
using testing::Rows;

const std::string kTop = "╔" + [] {
  std::string s;
  for (int i = 0; i < 75; ++i) s += "═";
  return s;
}() + "╗";
const std::string kBottom = "╚" + kTop.substr(3, kTop.size() - 6) + "╝";

// A box line: `inside` is what columns 2 to 76 show, padded with blanks.
std::string Inside(const std::string& inside) {
  return "║" + inside + std::string(75 - inside.size(), ' ') + "║";
}

// `count` times the attribute `attr` as AttrRow writes them.
std::string Attrs(const char* attr, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += (i == 0 ? "" : " ") + std::string(attr);
  return text;
}

// Writes "line N" on every row N of the screen, so that moved rows show.
void NumberRows() {
  for (int row = 1; row <= kScreenRows; ++row) {
    ConsoleGoto(1, row);
    FileWrite(ConsoleOut, "line " + std::to_string(row));
  }
}

std::string RowsNineTo25MovedUp() {
  std::string text;
  for (int row = 9; row <= 25; ++row) text += "line " + std::to_string(row) + "\n";
  return text;
}

// The box and its colours at the moment of the key wait, and where the cursor waited.
struct AtTheWait {
  std::string rows;
  std::vector<std::string> attrs;
  int column = 0, row = 0;
};

void RecordTheWait(TestDevices& dev, AtTheWait& seen, int last_row) {
  dev.Check([&seen, last_row](TestDevices& d) {
    seen.rows = Rows(d, 18, last_row);
    for (int row = 18; row <= last_row; ++row) seen.attrs.push_back(AttrRow(d, row, 1, 77));
    seen.column = d.Shown().cursor_col;
    seen.row = d.Shown().cursor_row;
  });
}

TEST(TerminationHandler, OperatorBreakReport) {
  TestDevices dev;
  AtTheWait seen;
  RecordTheWait(dev, seen, 21);
  dev.Key('x');
  const int status = RunBody(dev, [] {
    InitUtilities();
    NumberRows();
    OperatorBreak();
  });
  EXPECT_EQ(status, 255);
  EXPECT_EQ(seen.rows, kTop + "\n" + Inside("    Program Terminated by Operator !") + "\n" +
                           Inside("      Press <any key> to Continue") + "\n" + kBottom + "\n");
  EXPECT_EQ(seen.attrs, std::vector<std::string>(4, Attrs("4E", 77)));
  EXPECT_EQ(seen.column, 35);
  EXPECT_EQ(seen.row, 20);
  EXPECT_EQ(TerminationKey, 'x');
  EXPECT_EQ(Rows(dev, 1, 17), RowsNineTo25MovedUp());
  EXPECT_EQ(Rows(dev, 18, 21), seen.rows);
  EXPECT_EQ(Rows(dev, 22, 25), "\n\n\n\n");
  EXPECT_EQ(dev.Shown().cursor_shape, 0x0607);
}

TEST(TerminationHandler, RunTimeErrorReport) {
  struct Case {
    const char* name;
    std::function<void()> end;
    int status;
    std::string code, address;
  };
  const std::vector<Case> cases = {
      {"run-time error",
       [] {
         RunError(207, FarAddress{0x0012, 0x3A4F});
       },
       207, "207", "0012:3A4F"},
      {"non-zero Terminate", [] { Terminate(3); }, 3, "3", "0000:0000"},
  };
  for (const Case& c : cases) {
    TestDevices dev;
    AtTheWait seen;
    RecordTheWait(dev, seen, 24);
    dev.Key(0);  // an extended key: only its first code is taken
    dev.Key('y');
    const int status = RunBody(dev, [&] {
      InitUtilities();
      NumberRows();
      ConsoleAttr = 0x1F;
      c.end();
    });
    EXPECT_EQ(status, c.status) << c.name;
    const std::string path = dev.program_path;
    EXPECT_EQ(seen.rows,
              kTop + "\n" + Inside(std::string(18, ' ') + "Program Terminated by Run-Time Error!") +
                  "\n" + Inside(" Program       - " + path) + "\n" +
                  Inside(" Error Code    - " + c.code) + "\n" +
                  Inside(" Error Address - " + c.address) + "\n" +
                  Inside(std::string(23, ' ') + "Press <any key> to Continue") + "\n" + kBottom +
                  "\n")
        << c.name;
    // Frame and labels yellow on red, the values white on red.
    const auto value_attrs = [](std::size_t length) {
      return Attrs("4E", 18) + " " + Attrs("4F", int(length)) + " " +
             Attrs("4E", 77 - 18 - int(length));
    };
    EXPECT_EQ(seen.attrs,
              (std::vector<std::string>{Attrs("4E", 77), Attrs("4E", 77), value_attrs(path.size()),
                                        value_attrs(c.code.size()), value_attrs(9), Attrs("4E", 77),
                                        Attrs("4E", 77)}))
        << c.name;
    EXPECT_EQ(seen.column, 52) << c.name;
    EXPECT_EQ(seen.row, 23) << c.name;
    EXPECT_EQ(TerminationKey, 0) << c.name;
    EXPECT_EQ(dev.KeysLeft(), 1u) << c.name;
    // The platform's own report does not appear, and the last screen moved up by eight rows.
    EXPECT_EQ(dev.ScreenText().find("Runtime error"), std::string::npos) << c.name;
    EXPECT_EQ(Rows(dev, 1, 17), RowsNineTo25MovedUp()) << c.name;
    EXPECT_EQ(Rows(dev, 25, 25), "\n") << c.name;
    EXPECT_EQ(AttrRow(dev, 25, 1, 1), "1F") << c.name;  // blank in the program's colours
  }
}

TEST(TerminationHandler, ALongProgramPathKeepsItsEndInsideTheFrame) {
  const std::string dir = "/home/someone/with/a/rather/deep/directory/tree/";
  struct Case {
    std::string path, shown;
  };
  const std::string fits = dir + "bin/qrand2";  // 58 characters: columns 19 to 76
  const std::string longer = dir + "bin/qrand23";
  const std::string very_long = dir + dir + dir + "quorrand";
  ASSERT_EQ(fits.size(), 58u);
  const std::vector<Case> cases = {
      {fits, fits},
      {longer, "..." + longer.substr(longer.size() - 55)},
      {very_long, "..." + very_long.substr(very_long.size() - 55)},
  };
  for (const Case& c : cases) {
    TestDevices dev;
    dev.program_path = c.path;
    dev.Key('x');
    RunBody(dev, [] {
      InitUtilities();
      RunError(2, FarAddress{0, 1});
    });
    EXPECT_EQ(Rows(dev, 20, 22), Inside(" Program       - " + c.shown) + "\n" +
                                     Inside(" Error Code    - 2") + "\n" +
                                     Inside(" Error Address - 0000:0001") + "\n")
        << c.path;
  }
}

TEST(TerminationHandler, EndsThatShowNoReport) {
  struct Case {
    const char* name;
    bool show;
    std::function<void()> end;
    int status;
    std::string first_row;  // what the end leaves on row 1 after "line 1"
  };
  const std::vector<Case> cases = {
      {"normal end", true, [] { Terminate(0); }, 0, "line 1\n"},
      {"falling off the end", true, [] {}, 0, "line 1\n"},
      // Without the report the platform's own one stays.
      {"reports switched off", false,
       [] {
         RunError(201, FarAddress{0x0001, 0x0002});
       },
       201, "line 1\n"},
  };
  for (const Case& c : cases) {
    TestDevices dev;  // no key scripted: a wait would fail the run
    std::array<Cell, kScreenCells> before{};
    const int status = RunBody(dev, [&] {
      InitUtilities();
      ShowTermination = c.show;
      NumberRows();
      SetCursorShape(2);
      before = Video().cells;
      c.end();
    });
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_EQ(dev.Shown().cursor_shape, 0x0607) << c.name;
    EXPECT_EQ(CurrentCursorShape, 1) << c.name;
    if (c.show) {
      EXPECT_EQ(dev.Shown().cells, before) << c.name;
    } else {
      EXPECT_NE(dev.ScreenText().find("Runtime error 201 at 0001:0002."), std::string::npos)
          << c.name;
      EXPECT_EQ(Rows(dev, 18, 18).find("╔"), std::string::npos) << c.name;
    }
  }
}

TEST(TerminationHandler, ABreakDuringTheWaitEndsTheProgram) {
  TestDevices dev;
  dev.BreakKey();
  const int status = RunBody(dev, [] {
    InitUtilities();
    RunError(207, FarAddress{1, 2});
  });
  EXPECT_EQ(status, 255);
  EXPECT_EQ(Rows(dev, 19, 19),
            Inside(std::string(18, ' ') + "Program Terminated by Run-Time Error!") + "\n");
  EXPECT_TRUE(dev.finished);
}

std::vector<std::string> g_hook_log;
void EarlierHook() {
  g_hook_log.push_back("earlier, key " + std::to_string(TerminationKey));
}

TEST(InitUtilities, FillsTheModuleStateAndKeepsTheEarlierHook) {
  TestDevices dev;
  dev.display.colour = false;
  g_hook_log.clear();
  dev.Key('k');
  const int status = RunBody(dev, [&] {
    ExitHook = EarlierHook;
    SetCursorShape(0);
    InitUtilities();
    EXPECT_TRUE(ShowTermination);
    EXPECT_EQ(SavedExitHandler, &EarlierHook);
    EXPECT_EQ(ExitHook, &TerminationHandler);
    EXPECT_EQ(CurrentCursorShape, 1);
    EXPECT_EQ(Video().cursor_shape, 0x0607);
    EXPECT_FALSE(ColourScreen);
    EXPECT_EQ(ScreenBase, (FarAddress{0xB000, 0}));
    EXPECT_TRUE(EgaPresent);
    EXPECT_TRUE(VgaPresent);
    EXPECT_EQ(DosVersionString, testing::KernelMajorMinor(4));
    EXPECT_EQ(TimeString, "11:30 am");
    EXPECT_EQ(MinuteOfDay, 11 * 60 + 30);
    EXPECT_EQ(DateString, "03-07-91");
    EXPECT_EQ(DayOfWeek, 4);
    EXPECT_EQ(EnterGlyph, "\x11\xC4\xD9");
    EXPECT_EQ(ModuleStamp, 0x16675BC0u);  // 7 March 1991, 11:30:00, packed
    OperatorBreak();
  });
  EXPECT_EQ(status, 255);
  // The earlier hook runs after the report has taken its key.
  EXPECT_EQ(g_hook_log, std::vector<std::string>{"earlier, key 107"});
}

TEST(ResetUtilityState, PutsEverythingBackToZero) {
  TestDevices dev;
  RunBody(dev, [] {
    InitUtilities();
    ResetUtilityState();
    EXPECT_FALSE(ShowTermination);
    EXPECT_EQ(SavedExitHandler, nullptr);
    EXPECT_EQ(TerminationKey, 0);
    EXPECT_EQ(ModuleStamp, 0u);
    EXPECT_EQ(EnterGlyph, "");
    EXPECT_EQ(CurrentCursorShape, 0);
    EXPECT_TRUE(ScreenBase.IsNil());
    EXPECT_FALSE(ColourScreen || EgaPresent || VgaPresent);
    EXPECT_EQ(DosVersionString, "");
    EXPECT_EQ(TimeString, "");
    EXPECT_EQ(DateString, "");
    EXPECT_EQ(MinuteOfDay, 0);
    EXPECT_EQ(DayOfWeek, 0);
    ExitHook = nullptr;  // the handler is no longer wanted for this run
  });
}

TEST(WriteConsoleAt, WritesInItsAttributeAndRestoresConsoleAttr) {
  TestDevices dev;
  RunBody(dev, [] {
    ConsoleAttr = 0x07;
    WriteConsoleAt(5, 3, 0x4E, "Hello");
    EXPECT_EQ(ConsoleAttr, 0x07);
    EXPECT_EQ(Video().cells[2 * 80 + 4], (Cell{'H', 0x4E}));
    EXPECT_EQ(ConsoleColumn(), 10);
    // At most 80 characters: what lies beyond is not written on the next row.
    WriteConsoleAt(1, 10, 0x1F, std::string(80, 'a') + "bc");
    EXPECT_EQ(Video().cells[10 * 80].ch, ' ');
    EXPECT_EQ(Video().cells[9 * 80 + 79], (Cell{'a', 0x1F}));
    // Row 26 on a 25-row screen: written where the cursor is.
    ConsoleGoto(7, 12);
    WriteConsoleAt(1, 26, 0x2A, "Z");
    EXPECT_EQ(Video().cells[11 * 80 + 6], (Cell{'Z', 0x2A}));
  });
}

}  // namespace
}  // namespace quorrand

#include "util/termination_screens.h"

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/text_file.h"
#include "util/clock_texts.h"
#include "util/elapsed_time.h"
#include "util/machine_probes.h"

namespace quorrand {

namespace {

// The state of the termination screens, each field the variable of termination_screens.h named
// beside it: all zero at program load.
struct TerminationState {
  bool show = false;                 // ShowTermination
  ExitProc saved_handler = nullptr;  // SavedExitHandler
  std::uint8_t key = 0;              // TerminationKey
  std::uint32_t stamp = 0;           // ModuleStamp
  std::string enter_glyph;           // EnterGlyph
};

TerminationState g_termination;

}  // namespace

constinit bool& ShowTermination = g_termination.show;
constinit ExitProc& SavedExitHandler = g_termination.saved_handler;
constinit std::uint8_t& TerminationKey = g_termination.key;
constinit std::uint32_t& ModuleStamp = g_termination.stamp;
constinit std::string& EnterGlyph = g_termination.enter_glyph;

namespace {

constexpr ScreenAttr kReportAttr = 0x4E;  // yellow on red: frame and labels
constexpr ScreenAttr kValueAttr = 0x4F;   // white on red: the values
constexpr std::int16_t kBoxTop = 18;
constexpr std::size_t kBoxWidth = 77;
constexpr std::size_t kWriteLimit = 80;
constexpr std::int16_t kValueColumn = 19;
// The program's path fills columns 19 to 76, up to the frame's right edge (column 77); a
// longer one keeps its end behind "...".
constexpr std::size_t kPathRoom = 58;
constexpr std::string_view kEllipsis = "...";

constexpr std::uint8_t kTopLeft = 201, kTopRight = 187, kBottomLeft = 200, kBottomRight = 188;
constexpr std::uint8_t kHorizontal = 205, kVertical = 186;

std::string FrameLine(std::uint8_t left, std::uint8_t right) {
  std::string line(kBoxWidth, static_cast<char>(kHorizontal));
  line.front() = static_cast<char>(left);
  line.back() = static_cast<char>(right);
  return line;
}

// A line inside the frame with `text` from `column` (from 1) and blanks elsewhere.
std::string BoxLine(std::size_t column, std::string_view text) {
  std::string line(kBoxWidth, ' ');
  line.front() = static_cast<char>(kVertical);
  line.back() = static_cast<char>(kVertical);
  line.replace(column - 1, text.size(), text);
  return line;
}

// A label line: the label from column 3 and "-" in column 17.
std::string LabelLine(std::string_view label) {
  std::string line = BoxLine(3, label);
  line[16] = '-';
  return line;
}

std::string ShownPath(std::string path) {
  if (path.size() <= kPathRoom) return path;
  return std::string(kEllipsis) + path.substr(path.size() - (kPathRoom - kEllipsis.size()));
}

}  // namespace

void InitUtilities() {
  ShowTermination = true;
  SavedExitHandler = ExitHook;
  ExitHook = TerminationHandler;
  SetCursorShape(kCursorUnderline);
  ColourScreen = detail::DetectScreen();
  EgaPresent = detail::HasEga();
  VgaPresent = HasVga();
  detail::DosVersionText();
  ClockText(0, 1, 'N');
  DateText(0, 1, 'N');
  EnterGlyph = "\x11\xC4\xD9";
  StampNow(ModuleStamp);
}

void TerminationHandler() {
  ExitHook = SavedExitHandler;
  // The normal cursor comes back on every end, also after the program hid it.
  SetCursorShape(kCursorUnderline);
  if (ExitStatus == 0 || !ShowTermination) return;

  const std::string offset_text = HexWord(FaultAddress.offset);
  const std::string segment_text = HexWord(FaultAddress.segment);
  ConsoleWindow(1, 1, kScreenCols, kScreenRows);
  FileEndLine(ConsoleOut);
  // The report replaces the platform's own.
  FaultAddress = FarAddress{};
  // Eight line ends on the bottom row lift the last screen by eight rows and leave rows 18 to
  // 25 blank for the box.
  ConsoleGoto(1, kScreenRows);
  for (int i = 0; i < 8; ++i) FileEndLine(ConsoleOut);

  const std::string top = FrameLine(kTopLeft, kTopRight);
  const std::string bottom = FrameLine(kBottomLeft, kBottomRight);
  WriteConsoleAt(1, kBoxTop, kReportAttr, top);
  if (ExitStatus == 255) {
    WriteConsoleAt(1, 19, kReportAttr, BoxLine(6, "Program Terminated by Operator !"));
    WriteConsoleAt(1, 20, kReportAttr, BoxLine(8, "Press <any key> to Continue"));
    WriteConsoleAt(1, 21, kReportAttr, bottom);
    ConsoleGoto(35, 20);
  } else {
    WriteConsoleAt(1, 19, kReportAttr, BoxLine(20, "Program Terminated by Run-Time Error!"));
    WriteConsoleAt(1, 20, kReportAttr, LabelLine("Program"));
    WriteConsoleAt(1, 21, kReportAttr, LabelLine("Error Code"));
    WriteConsoleAt(1, 22, kReportAttr, LabelLine("Error Address"));
    WriteConsoleAt(1, 23, kReportAttr, BoxLine(25, "Press <any key> to Continue"));
    WriteConsoleAt(1, 24, kReportAttr, bottom);
    ConsoleAttr = kValueAttr;
    ConsoleGoto(kValueColumn, 20);
    FileWrite(ConsoleOut, ShownPath(ProgramPath()));
    ConsoleGoto(kValueColumn, 21);
    FileWrite(ConsoleOut, std::int32_t{ExitStatus}, 0);
    ConsoleGoto(kValueColumn, 22);
    FileWrite(ConsoleOut, segment_text + ":" + offset_text);
    ConsoleGoto(52, 23);
  }
  // An operator break during this wait ends it: the platform then ends the program as a break.
  TerminationKey = ConsoleWaitKey();
  FileEndLine(ConsoleOut);
}

void WriteConsoleAt(std::int16_t column, std::int16_t row, ScreenAttr attribute,
                    std::string_view text) {
  text = text.substr(0, kWriteLimit);
  const ScreenAttr saved = ConsoleAttr;
  ConsoleAttr = attribute;
  detail::MoveConsoleCursor(column, row, false);
  FileWrite(ConsoleOut, text);
  ConsoleAttr = saved;
}

void ResetUtilityState() {
  // Each module of the utilities, from one list.
  g_termination = TerminationState{};
  ResetMachineProbeState();
  ResetClockTextState();
}

}  // namespace quorrand

#include "app/search_run.h"

#include <cstdint>

#include "app/application_state.h"
#include "app/key_prompt.h"
#include "platform/console.h"
#include "windows/window_stack.h"
#include "windows/window_text.h"

namespace quorrand {

TextFile WorkFile;
TextFile WorkFileReader;

namespace {

constexpr const char* kHeader = "%#@%@&%@&%&$%@&@%&";
constexpr const char* kTrailer = "$%@$%^$@^$^@$^$^@";
constexpr int kPasses = 7;
constexpr std::size_t kLineLimit = 80;
// How long the report of a missing work file stays on the screen before the windows close.
constexpr unsigned kReportMilliseconds = 1000;

// "NOW SEARCHING": yellow on magenta, in a white frame.
constexpr WindowLayout kSearchingWindow{.top = 7,
                                        .left = 30,
                                        .height = 4,
                                        .width = 19,
                                        .text_attr = 0x5E,
                                        .frame_attr = 0x5F,
                                        .style = kFrameSingle};
// The beer plea: white on cyan, its title blue on cyan.
constexpr WindowLayout kBeerWindow{.top = 13,
                                   .left = 15,
                                   .height = 8,
                                   .width = 52,
                                   .text_attr = 0x3F,
                                   .frame_attr = 0x3F,
                                   .style = kFrameSingle};
constexpr int kBeerTitleAttr = 0x31;
// "I FOUND IT!!!": blinking white on green, in a white frame.
constexpr WindowLayout kFoundWindow{.top = 10,
                                    .left = 31,
                                    .height = 3,
                                    .width = 17,
                                    .text_attr = 0xAF,
                                    .frame_attr = 0x2F,
                                    .style = kFrameSingle};

void WriteLine(TextFile& file, const char* text) {
  FileWrite(file, text);
  FileEndLine(file);
}

// The reader could not be opened: say so in the top window, long enough to be read, and end
// the program after the found window. Our work file goes, so that the next search in this
// directory churns again; a file that took its name meanwhile stays.
void ReportMissingWorkFile() {
  ConsoleBackground(0);
  ConsoleForeground(7);
  ConsoleClear();
  WriteLine(ConsoleOut, "FATAL ERROR");
  WriteLine(ConsoleOut, "QUORRAND.LBR Bad or Missing.");
  FileDeleteIfOurs(WorkFile);
  Pause(kReportMilliseconds);
  QuitFlag = true;
}

// One pass: every line read back is written again behind its number; then the trailer.
// False when the reader could not be opened.
bool ChurnPass() {
  FileBind(WorkFile, kWorkFileName);
  FileBind(WorkFileReader, kWorkFileName);
  FileOpenRead(WorkFileReader);
  if (IOStatus() != 0) return false;
  FileCreate(WorkFile);
  std::int16_t line_number = 1;
  while (!FileAtEnd(WorkFileReader)) {
    const std::string line = FileReadLine(WorkFileReader, kLineLimit);
    FileWrite(WorkFile, line_number, 5);
    FileWrite(WorkFile, "  ");
    FileWrite(WorkFile, line);
    FileEndLine(WorkFile);
    line_number = static_cast<std::int16_t>(line_number + 1);
  }
  WriteLine(WorkFile, kTrailer);
  FileClose(WorkFileReader);
  FileClose(WorkFile);
  return true;
}

}  // namespace

void ChurnWorkFile() {
  FileBind(WorkFile, kWorkFileName);
  // Someone else's file of that name, a link or a directory stays exactly as it is.
  if (!FileCreateNew(WorkFile)) return;
  WriteLine(WorkFile, kHeader);
  FileClose(WorkFile);
  for (int pass = 1; pass <= kPasses; ++pass) {
    if (!ChurnPass()) {
      ReportMissingWorkFile();
      return;
    }
  }
  FileDelete(WorkFile);
}

void SearchRun() {
  OpenWindow(kSearchingWindow);
  WriteCentred(1, "NOW SEARCHING");
  WriteCentred(2, "for your file");
  OpenWindow(kBeerWindow);
  WriteTitle(3, kBeerTitleAttr, "Plug for Beerware");
  WriteCentred(1, "BEERWARE");
  static constexpr const char* kPlea[] = {
      "Thank you for using BeerWare.  As you may know,",
      "it's not easy writing these programs without a",
      "steady supply of Moosehead Beer on tap.  That's",
      "why we would like you to show your appreciation",
      "of our work by sending us beer.  Thank you.",
  };
  int row = 2;
  for (const char* line : kPlea) WriteAt(row++, 2, line);
  // The windows are seen before the file work begins, however quick it is.
  ConsolePresent();
  ChurnWorkFile();
  CloseWindow();
  CloseWindow();
}

void FoundWindow() {
  OpenWindow(kFoundWindow);
  WriteAt(1, 2, "I FOUND IT!!!");
  PressAnyKey();
  CloseWindow();
}

}  // namespace quorrand

#include "app/information_windows.h"

#include "app/key_prompt.h"
#include "platform/console.h"
#include "util/machine_probes.h"
#include "windows/screen_cells.h"
#include "windows/window_stack.h"
#include "windows/window_text.h"

namespace quorrand {
namespace {

// Every information window has a light grey shadow and grows out of its centre (the
// WindowLayout defaults).

// The red key bar under the about pages: white on red, without a frame.
constexpr WindowLayout kAboutKeyBar{.top = 20,
                                    .left = 26,
                                    .height = 3,
                                    .width = 27,
                                    .text_attr = 0x4F,
                                    .frame_attr = 0x4F,
                                    .style = kFrameBlanks};
// The about pages: white on blue, then white on green, each in a light grey frame.
constexpr WindowLayout kFirstAboutPage{.top = 6,
                                       .left = 17,
                                       .height = 9,
                                       .width = 45,
                                       .text_attr = 0x1F,
                                       .frame_attr = 0x17,
                                       .style = kFrameDoubleSides};
constexpr WindowLayout kSecondAboutPage{.top = 6,
                                        .left = 17,
                                        .height = 9,
                                        .width = 45,
                                        .text_attr = 0x2F,
                                        .frame_attr = 0x27,
                                        .style = kFrameDoubleSides};
// The poem: white on brown in a yellow dark-shade frame, its shadow on the left.
constexpr WindowLayout kPoemWindow{.top = 4,
                                   .left = 34,
                                   .height = 11,
                                   .width = 42,
                                   .text_attr = 0x6F,
                                   .frame_attr = 0x6E,
                                   .style = kFrameDarkShade,
                                   .shadow = kShadowLeft};
constexpr int kPoemTitleAttr = 0x6E;
// The hidden message: red on light grey in a dark grey light-shade frame.
constexpr WindowLayout kSecretWindow{.top = 3,
                                     .left = 5,
                                     .height = 16,
                                     .width = 60,
                                     .text_attr = 0x74,
                                     .frame_attr = 0x78,
                                     .style = kFrameLightShade};
constexpr int kSecretTitleAttr = 0x74;
// The select-first notice: yellow on magenta.
constexpr WindowLayout kSelectFirstWindow{.top = 11,
                                          .left = 25,
                                          .height = 3,
                                          .width = 30,
                                          .text_attr = 0x5E,
                                          .frame_attr = 0x5E,
                                          .style = kFrameSingle};

void OpenAboutPage(const WindowLayout& page) {
  OpenWindow(page);
  WriteTitle(2, page.text_attr, "QUORRAND");
  WriteCentred(1, "Version " QUORRAND_VERSION);
}

}  // namespace

void AboutPages() {
  OpenWindow(kAboutKeyBar);
  WriteCentred(1, "Press Any Key to Continue");

  OpenAboutPage(kFirstAboutPage);
  WriteCentred(4, "(C) Copyright 1991 Fizzwhit Software");
  ConsoleWaitKey();
  CloseWindow();

  OpenAboutPage(kSecondAboutPage);
  WriteCentred(3, "Concept: Barnaby Fizzwhit.");
  WriteCentred(4, "Program & Design: Orla Kettleby");
  WriteCentred(5, "Documentation: Tobias Wrenfold");
  ConsoleWaitKey();
  CloseWindow();
  CloseWindow();
}

void PoemWindow() {
  CursorOff();
  OpenWindow(kPoemWindow);
  WriteTitle(2, kPoemTitleAttr, "Poetry Window!");
  WriteTitle(5, kPoemTitleAttr, "Poetry Window!");
  WriteCentred(2, "BIG AND SMALL");
  WriteCentred(3, "by Fizzwhit");
  WriteCentred(5, "Big is not small,");
  WriteCentred(6, "Small is not big.");
  WriteCentred(7, "Big, small, big, small,");
  WriteCentred(8, "Big, small, big.");
  ConsoleWaitKey();
  CloseWindow();
  CursorOn();
}

void SecretWindow() {
  CursorOff();
  OpenWindow(kSecretWindow);
  WriteTitle(2, kSecretTitleAttr, "SECRET WINDOW!");
  static constexpr const char* kLines[] = {
      "Congratulations!  You've found the secret window!",
      "Well, now that the excitement is over, you've",
      "been left with a pretty empty feeling, huh?  No",
      "problem...we've come up with a solution for you.",
      "Just call the Quillmoor BBS, and leave a note",
      "to FIZZWHIT.  Tell him that you have found",
      "the secret window.  You will receive recognition for",
      "your incredible feat.  While you're at the",
      "Quillmoor, take the time to introduce yourself and be a",
      "part of one of New England's premiere BBSs.",
  };
  int row = 2;
  for (const char* line : kLines) WriteCentred(row++, line);
  WriteCentred(13, "THE QUILLMOOR BBS (555) 555-0143");
  ConsoleWaitKey();
  CloseWindow();
  CursorOn();
}

void SelectFirstNotice() {
  Beep();
  OpenWindow(kSelectFirstWindow);
  WriteCentred(1, "Please select a file first.");
  PressAnyKey();
  CloseWindow();
}

}  // namespace quorrand

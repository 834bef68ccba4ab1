#include "app/information_windows.h"

#include "app/application.h"
#include "platform/console.h"
#include "util/machine_probes.h"
#include "windows/screen_cells.h"
#include "windows/window_stack.h"
#include "windows/window_text.h"

namespace quorrand {
namespace {

// Every information window has a light grey shadow and grows out of its centre.
constexpr int kShadowAttr = 7;
constexpr int kExplode = 1;

void OpenAboutPage(int text_attr, int frame_attr) {
  OpenWindow(6, 17, 9, 45, text_attr, frame_attr, 4, kShadowAttr, 2, kExplode);
  WriteTitle(2, text_attr, "QUORRAND");
  WriteCentred(1, "Version 2.00");
}

}  // namespace

void AboutPages() {
  OpenWindow(20, 26, 3, 27, 0x4F, 0x4F, 0, kShadowAttr, 2, kExplode);
  WriteCentred(1, "Press Any Key to Continue");

  OpenAboutPage(0x1F, 0x17);
  WriteCentred(4, "(C) Copyright 1991 Fizzwhit Software");
  ConsoleWaitKey();
  CloseWindow();

  OpenAboutPage(0x2F, 0x27);
  WriteCentred(3, "Concept: Barnaby Fizzwhit.");
  WriteCentred(4, "Program & Design: Orla Kettleby");
  WriteCentred(5, "Documentation: Tobias Wrenfold");
  ConsoleWaitKey();
  CloseWindow();
  CloseWindow();
}

void PoemWindow() {
  CursorOff();
  OpenWindow(4, 34, 11, 42, 0x6F, 0x6E, 8, kShadowAttr, 1, kExplode);
  WriteTitle(2, 0x6E, "Poetry Window!");
  WriteTitle(5, 0x6E, "Poetry Window!");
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
  OpenWindow(3, 5, 16, 60, 0x74, 0x78, 6, kShadowAttr, 2, kExplode);
  WriteTitle(2, 0x74, "SECRET WINDOW!");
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
  OpenWindow(11, 25, 3, 30, 0x5E, 0x5E, 1, kShadowAttr, 2, kExplode);
  WriteCentred(1, "Please select a file first.");
  PressAnyKey();
  CloseWindow();
}

}  // namespace quorrand

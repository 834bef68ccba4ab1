// Internal to the platform: everything the platform holds for one program run, in one record,
// and the record as a fresh program load leaves it. RunProgram resets it by one assignment,
// so that a field added here cannot be forgotten by the reset. (The modules above the
// platform have their own resets, called from one place: ResetModuleStates in the app.)
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/created_files.h"
#include "platform/devices.h"
#include "platform/pc_types.h"
#include "platform/termination.h"
#include "platform/video.h"

namespace quorrand {

struct TextFile;

namespace detail {

// The console's own state; screen coordinates from 1.
struct ConsoleState {
  int left = 1, top = 1, right = kScreenCols, bottom = kScreenRows;  // the console window
  int column = 1, row = 1;  // cursor, relative to the window
  ScreenAttr attr = 0;      // ConsoleAttr (console.h)
  bool break_check = true;  // Ctrl-C ends the program while on
  std::uint16_t mode = 3;   // text mode at start (+256 for more than 25 rows)
  bool scan_held = false;   // ConsoleWaitKey returned 0 and holds `held_scan`
  std::uint8_t held_scan = 0;
  bool direct_scan_held = false;  // the same for direct console input
  std::uint8_t direct_held_scan = 0;
  std::deque<KeyStroke> type_ahead;  // keys taken from the device before they were asked for
};

// How the program ends (termination.h names these ExitStatus, FaultAddress and ExitHook).
struct ExitState {
  std::int16_t status = 0;  // exit status, or the run-time error number
  FarAddress fault;         // where a run-time error happened; nil otherwise
  ExitProc hook = nullptr;  // the exit handler the platform calls next
};

// The heap: blocks handed out, by address, with their sizes.
struct HeapState {
  std::map<std::uint8_t*, std::pair<std::unique_ptr<std::uint8_t[]>, std::size_t>> blocks;
  std::size_t capacity = 0;  // bytes the heap can hand out in all
  std::size_t in_use = 0;    // bytes handed out now
};

// One entry of the created-files table (created_files.cpp). A signal handler reads an entry
// only while `state` says Recorded, so its fields change only through that protocol.
struct CreatedFileSlot {
  volatile std::sig_atomic_t state = 0;   // free (0), held (1) or recorded (2)
  int directory = -1;                     // the directory descriptor the name is relative to
  FileIdentity identity;                  // the file as created
  char name[kCreatedNameLimit + 1] = {};  // NUL-terminated, relative to `directory`
};

// The file registries.
struct FileState {
  std::vector<TextFile*> open;  // the file records with an open descriptor
  int io_status = 0;            // status of the last FileOpenRead, until IOStatus takes it
  CreatedFileSlot created[kCreatedFilesCapacity];  // the files this program created
};

// Everything the platform holds for one program run. The current devices, ConsoleOut (a file
// record, reopened by CloseAllFiles) and what is set once per process stay outside.
struct PlatformState {
  VideoState video;      // screen memory, BIOS data, hardware cursor
  ConsoleState console;  // console window, cursor, attribute, break check, held keys
  ExitState exit;        // exit status, fault address, exit hook
  HeapState heap;        // heap blocks and capacity
  FileState files;       // open files, file status, created files
};

// The platform's state, constructed at start-up and never destroyed: a TextFile that is itself
// a global may close after this module's globals have gone, and a signal handler may walk the
// created files while the process exits. The modules bind references to its fields
// (constinit: valid before any code runs).
union PlatformStorage {
  PlatformState state;
  PlatformStorage() : state() {}
  ~PlatformStorage() {}
};
extern PlatformStorage g_platform;
inline PlatformState& Platform() {
  return g_platform.state;
}

// The record as a fresh program load on `display` leaves it: screen memory blank in light grey
// on black, the console on the whole screen with the attribute under the cursor, video mode
// and equipment for the display, `heap_capacity` bytes of heap, nothing else set. Assign it
// only after CloseAllFiles, which closes the descriptors and frees the created-files entries.
PlatformState ProgramLoadState(const DisplayKind& display, std::size_t heap_capacity);

}  // namespace detail
}  // namespace quorrand

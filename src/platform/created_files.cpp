#include "platform/created_files.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/disk.h"
#include "platform/dos_errors.h"

namespace quorrand {
namespace {

// An entry goes Free -> Held (name filled) -> Recorded (directory and identity filled) -> Free.
// A signal handler reads only Recorded entries, so every field is written before the state
// says it may be read, and the state leaves Recorded before any field changes.
enum EntryState : std::sig_atomic_t { kFree = 0, kHeld = 1, kRecorded = 2 };

// One entry of the table. A signal handler reads an entry only while `state` says Recorded, so
// its fields change only through that protocol.
struct Entry {
  volatile std::sig_atomic_t state = kFree;
  int directory = -1;                     // the directory descriptor the name is relative to
  FileIdentity identity;                  // the file as created
  char name[kCreatedNameLimit + 1] = {};  // NUL-terminated, relative to `directory`
};

// The table. Plain memory that is constant-initialised and never destroyed: a signal handler
// may walk it while the process starts or exits.
constinit Entry g_entries[kCreatedFilesCapacity];

void SetState(Entry& entry, EntryState state) {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  entry.state = state;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

}  // namespace

CreatedFileEntry::CreatedFileEntry(std::string_view name) {
  if (name.size() > kCreatedNameLimit || name.find('\0') != std::string_view::npos) {
    status_ = kPathNotFound;
    return;
  }
  for (std::size_t i = 0; i < kCreatedFilesCapacity; ++i) {
    Entry& entry = g_entries[i];
    if (entry.state != kFree) continue;
    SetState(entry, kHeld);
    std::memcpy(entry.name, name.data(), name.size());
    entry.name[name.size()] = '\0';
    slot_ = static_cast<int>(i);
    return;
  }
  status_ = kTooManyOpenFiles;
}

CreatedFileEntry::~CreatedFileEntry() {
  if (slot_ >= 0) SetState(g_entries[slot_], kFree);
}

void CreatedFileEntry::Record(int directory, const FileIdentity& identity) {
  if (slot_ < 0) return;
  // A file of ours deleted behind our back may have left its inode to this one.
  ForgetCreatedFile(identity);
  Entry& entry = g_entries[slot_];
  entry.directory = directory;
  entry.identity = identity;
  SetState(entry, kRecorded);
  slot_ = -1;
}

bool IsCreatedFile(const FileIdentity& identity) {
  for (const Entry& entry : g_entries) {
    if (entry.state == kRecorded && entry.identity == identity) return true;
  }
  return false;
}

void ForgetCreatedFile(const FileIdentity& identity) {
  for (Entry& entry : g_entries) {
    if (entry.state == kRecorded && entry.identity == identity) SetState(entry, kFree);
  }
}

void DeleteCreatedFiles() {
  const int saved_errno = errno;
  for (Entry& entry : g_entries) {
    if (entry.state != kRecorded) continue;
    struct stat st;
    if (DiskLinkStatusAt(entry.directory, entry.name, st) == 0 &&
        S_ISREG(st.st_mode) && FileIdentity{st.st_dev, st.st_ino} == entry.identity) {
      DiskUnlinkAt(entry.directory, entry.name);
    }
    SetState(entry, kFree);
  }
  errno = saved_errno;
}

void ResetCreatedFiles() {
  for (Entry& entry : g_entries) {
    if (entry.state == kRecorded) SetState(entry, kFree);
  }
}

}  // namespace quorrand

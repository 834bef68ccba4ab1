// The files this program created and has not deleted yet: the only record of them, one fixed
// table in plain memory, so that a signal handler ending the program can walk it without
// allocating or locking. A file counts as ours by its identity (device and inode), never by
// its name alone; a file that the table cannot record is not created at all.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string_view>

namespace quorrand {

// Where a file lives: device and inode, as stat reports them.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// How many created files the table holds at once, and the longest name it records.
inline constexpr std::size_t kCreatedFilesCapacity = 16;
inline constexpr std::size_t kCreatedNameLimit = 255;

// A table entry held for a file about to be created. Take one before creating the file and
// Record it once the file exists; an entry not recorded is given back when this goes away.
class CreatedFileEntry {
 public:
  // Holds a free entry for `name`. Status() is 0, or the DOS status that forbids creating the
  // file: 4 (too many open files) when the table is full, 3 (path not found) for a name longer
  // than kCreatedNameLimit or holding a NUL.
  explicit CreatedFileEntry(std::string_view name);
  ~CreatedFileEntry();
  CreatedFileEntry(const CreatedFileEntry&) = delete;
  CreatedFileEntry& operator=(const CreatedFileEntry&) = delete;
  int Status() const { return status_; }
  // Records the created file, whose name is relative to `directory`; from now on it is ours.
  // Only when Status() is 0.
  void Record(int directory, const FileIdentity& identity);

 private:
  int slot_ = -1;   // the held table entry, -1 when none (full table, or recorded)
  int status_ = 0;  // 0, or why no entry could be held
};

// True when the file with `identity` is one this program created and has not deleted yet.
bool IsCreatedFile(const FileIdentity& identity);
// The file with `identity` is no longer ours (it was deleted).
void ForgetCreatedFile(const FileIdentity& identity);
// Deletes every recorded file that still stands under its name with its own identity (a file
// of someone else that took the name stays), then forgets them all. Async-signal-safe: used
// by the abnormal end of a run and by the handlers of signals that end the program.
void DeleteCreatedFiles();
// Forgets every recorded file without touching it: the table as at program load.
void ResetCreatedFiles();

}  // namespace quorrand

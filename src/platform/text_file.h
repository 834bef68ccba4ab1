// DOS-style text files: the work file on disk and the console output ConsoleOut. Every
// operation leaves a status (0 or a DOS error number, dos_errors.h); a non-zero status ends the
// program as a run-time error with that number, except after FileOpenRead, whose status
// IOStatus returns. The files the program creates are recorded in created_files.h. Work on the
// disk takes the time a disk of the day took: creating or emptying a file, closing a written
// file and deleting one each wait (as the console's Pause does; the console itself never).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_errors.h"

namespace quorrand {

// An open file descriptor with one owner. Close is the one place where a text file's
// descriptor is closed: explicitly, or when the owner goes away.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  // Takes ownership of `fd` (-1: none).
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { Close(); }
  FileDescriptor(FileDescriptor&& other) noexcept;
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  // The descriptor, -1 when none is held.
  int Get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  // Closes the descriptor, if one is held: 0, or the errno of a close that failed (the
  // descriptor is gone in either case).
  int Close();

 private:
  int fd_ = -1;
};

struct TextFile {
  enum class Mode { Closed, Input, Output };
  TextFile() = default;
  // An open file is closed (what it buffered is written out) when its record goes away.
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  std::string name;  // the bound name, relative to the work directory
  Mode mode = Mode::Closed;
  bool console = false;      // true for ConsoleOut: output goes to the console
  FileDescriptor fd;         // open descriptor, none when closed
  std::vector<char> buffer;  // input: read-ahead; output: bytes not yet written
  std::size_t position = 0;  // input: next byte in buffer
  bool at_eof = false;       // input: the descriptor has no more data
};

// The console output file, always open for output (FileClose leaves it open).
extern TextFile ConsoleOut;

// Binds `file` to `name`; the file is closed (an open one first writes out what it buffered).
// ConsoleOut bound to a name becomes a disk file until the program run ends.
void FileBind(TextFile& file, std::string_view name);
// Creates the bound file for writing. The program never empties a file it did not create: a
// new file is created exclusively, without following a symbolic link, and remembered by its
// identity; an existing file is emptied only when it is one of ours, and otherwise the create
// fails with status 5 (access denied). A new file that the record of created files cannot take
// is not created: status 4 (table full) or 3 (name too long).
void FileCreate(TextFile& file);
// Like FileCreate, but when the name is held by something this program did not create (a
// user's file, a link, a directory) it returns false and touches nothing. True when created;
// any other failure ends the run as FileCreate's does.
bool FileCreateNew(TextFile& file);
// Opens the bound file for reading; only a regular file can be read. Its status is not
// tested: read it with IOStatus.
void FileOpenRead(TextFile& file);
// The status of the last untested operation, reset to 0 by the call.
int IOStatus();
// True at the end of the data or when the next character is Ctrl-Z (26).
bool FileAtEnd(TextFile& file);
// Reads one line, keeping at most `limit` characters and skipping the rest of the line.
std::string FileReadLine(TextFile& file, std::size_t limit = 255);
// Writes a string, a character, or a signed integer right-aligned in `width` (0: as is).
void FileWrite(TextFile& file, std::string_view text);
void FileWrite(TextFile& file, char ch);
void FileWrite(TextFile& file, std::int32_t value, int width);
// Ends the line: carriage return, line feed.
void FileEndLine(TextFile& file);
// Closes the file (writing out what is buffered).
void FileClose(TextFile& file);
// Deletes the bound file; only a file that this program created, never through a link
// (anything else fails with status 5).
void FileDelete(TextFile& file);
// Like FileDelete, but when the name holds nothing of ours (nothing at all, a user's file, a
// link) or the deletion fails, it returns false and touches nothing. True when deleted.
bool FileDeleteIfOurs(TextFile& file);

// True when something (a file, a link, a directory) exists under `name`.
bool FileExists(std::string_view name);

// Closes every open disk file; with `delete_created`, also deletes every file this program
// created and has not deleted yet (an abnormal end in the middle of a search run). Forgets the
// created files and puts ConsoleOut and IOStatus back as at program load. Used when a program
// run starts and ends.
void CloseAllFiles(bool delete_created);

}  // namespace quorrand

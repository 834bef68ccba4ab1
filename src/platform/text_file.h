// DOS-style text files: the work file on disk and the console output ConsoleOut. Every
// operation leaves a status (0 or a DOS error number); a non-zero status ends the program as a
// run-time error with that number, except after FileOpenRead, whose status IOStatus returns.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorrand {

struct TextFile {
  enum class Mode { Closed, Input, Output };
  TextFile() = default;
  // An open file is closed (what it buffered is written out) when its record goes away.
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  std::string name;         // the bound name, relative to the work directory
  Mode mode = Mode::Closed;
  bool console = false;     // true for ConsoleOut: output goes to the console
  int fd = -1;              // open descriptor, -1 when closed
  std::vector<char> buffer; // input: read-ahead; output: bytes not yet written
  std::size_t position = 0; // input: next byte in buffer
  bool at_eof = false;      // input: the descriptor has no more data
};

// The console output file, always open for output (FileClose leaves it open).
extern TextFile ConsoleOut;

// Binds `file` to `name`; the file is closed (an open one first writes out what it buffered).
// ConsoleOut bound to a name becomes a disk file until the program run ends.
void FileBind(TextFile& file, std::string_view name);
// Creates the bound file for writing. The program never empties a file it did not create: a
// new file is created exclusively, without following a symbolic link, and remembered by its
// identity; an existing file is emptied only when it is one of ours, and otherwise the create
// fails with status 5 (access denied).
void FileCreate(TextFile& file);
// Like FileCreate, but when the name is held by something this program did not create (a
// user's file, a link, a directory) it returns false and touches nothing. True when created.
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

// What a file operation was doing when the system refused it.
enum class FileOperation { Open, Create, Read, Write };

// The DOS error number for a POSIX errno value (the one table of the mapping); an errno that
// the table does not name gives the operation's own default: open and create 5, read 100,
// write 101.
int DosErrorFromErrno(int error, FileOperation operation = FileOperation::Open);

// DOS status numbers used by the text files.
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kDiskReadError = 100;
inline constexpr int kDiskWriteError = 101;
inline constexpr int kFileNotAssigned = 102;
inline constexpr int kFileNotOpen = 103;
inline constexpr int kFileNotOpenForInput = 104;
inline constexpr int kFileNotOpenForOutput = 105;
// DOS critical errors: 150 plus the critical-error code.
inline constexpr int kDiskWriteProtected = 150;
inline constexpr int kDriveNotReady = 152;

// True when something (a file, a link, a directory) exists under `name`.
bool FileExists(std::string_view name);

// Closes every open disk file; with `delete_created`, also deletes every file this program
// created and has not deleted yet (an abnormal end in the middle of a search run). Forgets the
// created files. Used when a program run ends.
void CloseAllFiles(bool delete_created);

// Deletes the files this program created and has not deleted yet, checking each one's
// identity first. Async-signal-safe: for the handlers of signals that end the program.
void DeleteCreatedFilesFromSignal();

}  // namespace quorrand

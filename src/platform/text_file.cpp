#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <utility>

#include "platform/console.h"
#include "platform/created_files.h"
#include "platform/current_devices.h"
#include "platform/disk.h"
#include "platform/exits.h"
#include "platform/never_destroyed.h"

namespace quorrand {

TextFile ConsoleOut;

namespace {

constexpr char kCtrlZ = 26;

// What the disk of the program's day took. A hard disk of the late eighties reached a random
// sector in about 40 ms of seek and half a turn at 3600 rpm (8.3 ms); the operations below
// each reach a few. Reads are left out: DOS kept the directory and the last sectors in its
// buffers. A search (eight creates, eight closes of a written file, one delete) takes about 2 s.
using std::chrono::microseconds;
constexpr microseconds kDiskAccess{40000 + 8333};
// Creating (or emptying) a file: the directory is searched, and the entry written.
constexpr microseconds kCreatePace = 2 * kDiskAccess;
// Closing a written file: its last data, the allocation table, the directory entry.
constexpr microseconds kClosePace = 3 * kDiskAccess;
// Deleting a file: the directory entry and the allocation table.
constexpr microseconds kDeletePace = 2 * kDiskAccess;
// Output is written out once this much has gathered; input is read in pieces of this size.
constexpr std::size_t kBufferSize = 4096;

FileIdentity IdentityOf(const struct stat& st) {
  return FileIdentity{st.st_dev, st.st_ino};
}

// The file records with an open descriptor, and the status of the last FileOpenRead until
// IOStatus takes it. Never destroyed, because a TextFile that is itself a global may go away
// after this module's globals have. (CloseAllFiles puts them back as at program load.)
NeverDestroyed<std::vector<TextFile*>> g_open_files_storage;
constinit std::vector<TextFile*>& g_open_files = g_open_files_storage.value;
constinit int g_io_status = 0;

bool g_file_size_signal_ignored = false;  // SIGXFSZ is ignored (set once per process)

// ConsoleOut as at program load: the console, open for output.
void MakeConsoleOut() {
  ConsoleOut.name.clear();
  ConsoleOut.mode = TextFile::Mode::Output;
  ConsoleOut.console = true;
  ConsoleOut.fd = FileDescriptor();
  ConsoleOut.buffer.clear();
  ConsoleOut.position = 0;
  ConsoleOut.at_eof = false;
}

const bool g_console_out_made = (MakeConsoleOut(), true);

void Register(TextFile& file) {
  g_open_files.push_back(&file);
}

bool IsRegistered(const TextFile& file) {
  return std::find(g_open_files.begin(), g_open_files.end(), &file) != g_open_files.end();
}

void Unregister(const TextFile& file) {
  std::erase(g_open_files, &file);
}

// A file-size limit must end an over-long write with EFBIG, not end the process.
void IgnoreFileSizeSignal() {
  if (g_file_size_signal_ignored) return;
  std::signal(SIGXFSZ, SIG_IGN);
  g_file_size_signal_ignored = true;
}

int WorkDirectory() {
  return CurrentDevices().WorkDirectory();
}

// A name with a NUL in it cannot name anything the system knows.
bool UsableName(const std::string& name) {
  return name.find('\0') == std::string::npos;
}

// Opens `name` relative to `directory`; no descriptor, with errno set, when that fails.
FileDescriptor OpenAt(int directory, const std::string& name, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = DiskOpenAt(directory, name.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode);
  } while (fd < 0 && errno == EINTR);
  return FileDescriptor(fd);
}

// lstat relative to `directory`; false with errno set when nothing is there.
bool LinkStatus(int directory, const std::string& name, struct stat& st) {
  if (!UsableName(name)) {
    errno = ENOENT;
    return false;
  }
  return DiskLinkStatusAt(directory, name.c_str(), st) == 0;
}

// Writes out everything buffered; 0 or the DOS status of the failure. What could not be
// written is dropped, so that nothing tries again.
int WriteOut(TextFile& file) {
  std::size_t done = 0;
  int status = 0;
  while (done < file.buffer.size()) {
    const ssize_t n =
        DiskWrite(file.fd.Get(), file.buffer.data() + done, file.buffer.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that makes no progress is a full disk as far as the program can tell.
      status = n < 0 ? DosErrorFromErrno(errno, FileOperation::Write) : kDiskWriteError;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  file.buffer.clear();
  return status;
}

// Puts the record back to closed, keeping its name.
void MarkClosed(TextFile& file) {
  Unregister(file);
  file.fd.Close();
  file.mode = TextFile::Mode::Closed;
  file.buffer.clear();
  file.position = 0;
  file.at_eof = false;
}

// Closes an open disk file, writing out what is buffered; 0 or the DOS status of the failure.
// The file is closed afterwards in either case.
int CloseDisk(TextFile& file) {
  int status = 0;
  if (file.mode == TextFile::Mode::Output) status = WriteOut(file);
  const int error = file.fd.Close();
  if (error != 0 && status == 0) {
    status = DosErrorFromErrno(
        error, file.mode == TextFile::Mode::Output ? FileOperation::Write : FileOperation::Read);
  }
  MarkClosed(file);
  return status;
}

// The disk at work: a wait like the console's (the screen is shown first, and an operator
// break ends the program after it, or at once when it arrives during the wait).
void DiskPace(microseconds length) {
  PauseMicroseconds(static_cast<unsigned>(length.count()));
}

// CloseDisk for a close the program asks for; closing a written file takes the disk's time.
// The ends of a run close without it: they must not be held up.
int CloseAsked(TextFile& file) {
  const bool written = file.mode == TextFile::Mode::Output;
  const int status = CloseDisk(file);
  if (status == 0 && written) DiskPace(kClosePace);
  return status;
}

// Closes `file` if it is open on disk, before it is bound or opened anew.
void CloseBeforeReuse(TextFile& file, const void* where) {
  if (file.console || file.mode == TextFile::Mode::Closed) return;
  const int status = CloseAsked(file);
  if (status != 0) RunErrorAt(status, where);
}

void UseDescriptor(TextFile& file, FileDescriptor fd, TextFile::Mode mode) {
  file.fd = std::move(fd);
  file.mode = mode;
  file.buffer.clear();
  file.position = 0;
  file.at_eof = false;
  Register(file);
}

// Creates the bound file, or empties it when it is ours, taking the disk's time for it. Returns
// false, touching nothing, when the name belongs to something else and `quietly` is set;
// otherwise that is status 5.
bool CreateFile(TextFile& file, bool quietly, const void* where) {
  CheckOperatorBreak();
  if (file.console) return true;  // the console is always open for output
  CloseBeforeReuse(file, where);
  IgnoreFileSizeSignal();
  if (!UsableName(file.name)) RunErrorAt(kPathNotFound, where);
  const int directory = WorkDirectory();
  auto refuse = [&]() -> bool {
    if (quietly) return false;
    RunErrorAt(kAccessDenied, where);
  };
  // The name can come and go between the steps below; a few tries settle it.
  for (int attempt = 0; attempt < 4; ++attempt) {
    // A new file is created only when there is room to record it as ours; without room, a
    // file of ours under the name can still be emptied.
    CreatedFileEntry entry(file.name);
    if (entry.Status() == 0) {
      FileDescriptor created =
          OpenAt(directory, file.name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
      if (created.IsOpen()) {
        struct stat st {};
        if (DiskStatus(created.Get(), st) != 0) {
          RunErrorAt(DosErrorFromErrno(errno, FileOperation::Create), where);
        }
        entry.Record(directory, IdentityOf(st));
        UseDescriptor(file, std::move(created), TextFile::Mode::Output);
        DiskPace(kCreatePace);
        return true;
      }
      if (errno != EEXIST) RunErrorAt(DosErrorFromErrno(errno, FileOperation::Create), where);
    }

    // Something has the name. Only a regular file of ours may be emptied; a link is never
    // followed, and nothing else is opened at all.
    struct stat named {};
    if (!LinkStatus(directory, file.name, named)) {
      if (errno != ENOENT) RunErrorAt(DosErrorFromErrno(errno, FileOperation::Create), where);
      if (entry.Status() != 0) RunErrorAt(entry.Status(), where);
      continue;  // gone again: create it after all
    }
    if (!S_ISREG(named.st_mode) || !IsCreatedFile(IdentityOf(named))) return refuse();
    FileDescriptor fd = OpenAt(directory, file.name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK);
    if (!fd.IsOpen()) {
      if (errno == ENOENT) continue;
      // ELOOP: the name has become a link since it was looked at.
      if (errno == ELOOP || errno == ENXIO || errno == EISDIR) return refuse();
      RunErrorAt(DosErrorFromErrno(errno, FileOperation::Create), where);
    }
    struct stat opened {};
    if (DiskStatus(fd.Get(), opened) != 0 || !S_ISREG(opened.st_mode) ||
        !(IdentityOf(opened) == IdentityOf(named))) {
      return refuse();
    }
    int result;
    do {
      result = DiskEmpty(fd.Get());
    } while (result != 0 && errno == EINTR);
    if (result != 0) RunErrorAt(DosErrorFromErrno(errno, FileOperation::Write), where);
    UseDescriptor(file, std::move(fd), TextFile::Mode::Output);
    DiskPace(kCreatePace);
    return true;
  }
  return refuse();
}

// Deletes the bound file when it is a regular file of ours. Otherwise, or when the deletion
// fails, returns false touching nothing when `quietly` is set, and ends the run if not.
bool DeleteFile(TextFile& file, bool quietly, const void* where) {
  CheckOperatorBreak();
  auto refuse = [&](int status) -> bool {
    if (quietly) return false;
    RunErrorAt(status, where);
  };
  // The console, and a file still open, cannot be erased.
  if (file.console || file.mode != TextFile::Mode::Closed) return refuse(kAccessDenied);
  const int directory = WorkDirectory();
  struct stat st {};
  if (!LinkStatus(directory, file.name, st)) {
    return refuse(DosErrorFromErrno(errno, FileOperation::Open));
  }
  const FileIdentity identity = IdentityOf(st);
  if (!S_ISREG(st.st_mode) || !IsCreatedFile(identity)) return refuse(kAccessDenied);
  if (DiskUnlinkAt(directory, file.name.c_str()) != 0) {
    return refuse(DosErrorFromErrno(errno, FileOperation::Open));
  }
  ForgetCreatedFile(identity);
  DiskPace(kDeletePace);
  return true;
}

// Ends the program unless `file` is open for input.
void RequireInput(const TextFile& file, const void* where) {
  if (file.mode == TextFile::Mode::Input) return;
  RunErrorAt(file.mode == TextFile::Mode::Closed ? kFileNotOpen : kFileNotOpenForInput, where);
}

// Ends the program unless `file` is open for output.
void RequireOutput(const TextFile& file, const void* where) {
  if (file.mode == TextFile::Mode::Output) return;
  RunErrorAt(file.mode == TextFile::Mode::Closed ? kFileNotOpen : kFileNotOpenForOutput, where);
}

// Reads the next piece of an input file behind what is still unread.
void Fill(TextFile& file, const void* where) {
  file.buffer.erase(file.buffer.begin(),
                    file.buffer.begin() + static_cast<std::ptrdiff_t>(file.position));
  file.position = 0;
  const std::size_t kept = file.buffer.size();
  file.buffer.resize(kept + kBufferSize);
  ssize_t n;
  do {
    n = DiskRead(file.fd.Get(), file.buffer.data() + kept, kBufferSize);
  } while (n < 0 && errno == EINTR);
  const int error = errno;
  file.buffer.resize(kept + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
  if (n < 0) RunErrorAt(DosErrorFromErrno(error, FileOperation::Read), where);
  if (n == 0) file.at_eof = true;
}

// True when the next byte is available in the buffer after reading ahead as needed.
bool HasNext(TextFile& file, const void* where) {
  if (file.position >= file.buffer.size() && !file.at_eof) Fill(file, where);
  return file.position < file.buffer.size();
}

void Put(TextFile& file, std::string_view text, const void* where) {
  CheckOperatorBreak();
  RequireOutput(file, where);
  if (file.console) {
    for (char ch : text) ConsoleWriteChar(static_cast<std::uint8_t>(ch));
    return;
  }
  file.buffer.insert(file.buffer.end(), text.begin(), text.end());
  if (file.buffer.size() >= kBufferSize) {
    const int status = WriteOut(file);
    if (status != 0) RunErrorAt(status, where);
  }
}

}  // namespace

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

int FileDescriptor::Close() {
  if (fd_ < 0) return 0;
  // close is not retried: on Linux the descriptor is gone even when it reports EINTR.
  const int result = DiskClose(std::exchange(fd_, -1));
  return result == 0 || errno == EINTR ? 0 : errno;
}

TextFile::~TextFile() {
  // A record that goes away open writes out what it buffered; its descriptor must not
  // outlive it.
  if (fd.IsOpen() && IsRegistered(*this)) CloseDisk(*this);
}

void FileBind(TextFile& file, std::string_view name) {
  const void* where = QUORRAND_CALLER_ADDRESS();
  CheckOperatorBreak();
  CloseBeforeReuse(file, where);
  file.name.assign(name.data(), name.size());
  file.console = false;
  MarkClosed(file);
}

void FileCreate(TextFile& file) {
  CreateFile(file, false, QUORRAND_CALLER_ADDRESS());
}

bool FileCreateNew(TextFile& file) {
  return CreateFile(file, true, QUORRAND_CALLER_ADDRESS());
}

void FileOpenRead(TextFile& file) {
  CheckOperatorBreak();
  g_io_status = 0;
  if (file.console) {
    g_io_status = kAccessDenied;  // the console only takes output
    return;
  }
  if (file.mode != TextFile::Mode::Closed) {
    g_io_status = CloseAsked(file);
    if (g_io_status != 0) return;
  }
  if (!UsableName(file.name)) {
    g_io_status = kFileNotFound;
    return;
  }
  // Non-blocking, so that a pipe or a device under the name cannot hold the program up; only
  // a regular file is read.
  FileDescriptor fd = OpenAt(WorkDirectory(), file.name, O_RDONLY | O_NONBLOCK);
  if (!fd.IsOpen()) {
    g_io_status = DosErrorFromErrno(errno, FileOperation::Open);
    return;
  }
  struct stat st {};
  if (DiskStatus(fd.Get(), st) != 0 || !S_ISREG(st.st_mode)) {
    g_io_status = kAccessDenied;
    return;
  }
  UseDescriptor(file, std::move(fd), TextFile::Mode::Input);
}

int IOStatus() {
  return std::exchange(g_io_status, 0);
}

bool FileAtEnd(TextFile& file) {
  const void* where = QUORRAND_CALLER_ADDRESS();
  CheckOperatorBreak();
  RequireInput(file, where);
  return !HasNext(file, where) || file.buffer[file.position] == kCtrlZ;
}

std::string FileReadLine(TextFile& file, std::size_t limit) {
  const void* where = QUORRAND_CALLER_ADDRESS();
  CheckOperatorBreak();
  RequireInput(file, where);
  std::string line;
  // A line ends at CR LF, a lone LF or a lone CR; a Ctrl-Z ends the data and stays unread.
  while (HasNext(file, where)) {
    const char ch = file.buffer[file.position];
    if (ch == kCtrlZ) break;
    ++file.position;
    if (ch == '\n') break;
    if (ch == '\r') {
      if (HasNext(file, where) && file.buffer[file.position] == '\n') ++file.position;
      break;
    }
    if (line.size() < limit) line.push_back(ch);
  }
  return line;
}

void FileWrite(TextFile& file, std::string_view text) {
  Put(file, text, QUORRAND_CALLER_ADDRESS());
}

void FileWrite(TextFile& file, char ch) {
  Put(file, std::string_view(&ch, 1), QUORRAND_CALLER_ADDRESS());
}

void FileWrite(TextFile& file, std::int32_t value, int width) {
  const std::string digits = std::to_string(value);
  const std::size_t field = width > 0 ? static_cast<std::size_t>(width) : 0;
  const std::string text =
      digits.size() < field ? std::string(field - digits.size(), ' ') + digits : digits;
  Put(file, text, QUORRAND_CALLER_ADDRESS());
}

void FileEndLine(TextFile& file) {
  Put(file, "\r\n", QUORRAND_CALLER_ADDRESS());
}

void FileClose(TextFile& file) {
  const void* where = QUORRAND_CALLER_ADDRESS();
  CheckOperatorBreak();
  if (file.console) return;  // the console stays open
  if (file.mode == TextFile::Mode::Closed) RunErrorAt(kFileNotOpen, where);
  const int status = CloseAsked(file);
  if (status != 0) RunErrorAt(status, where);
}

void FileDelete(TextFile& file) {
  DeleteFile(file, false, QUORRAND_CALLER_ADDRESS());
}

bool FileDeleteIfOurs(TextFile& file) {
  return DeleteFile(file, true, QUORRAND_CALLER_ADDRESS());
}

bool FileExists(std::string_view name) {
  CheckOperatorBreak();
  struct stat st {};
  return LinkStatus(WorkDirectory(), std::string(name), st);
}

void CloseAllFiles(bool delete_created) {
  for (TextFile* file : std::vector<TextFile*>(g_open_files)) {
    // What was left unwritten still reaches the disk unless the file goes anyway.
    if (delete_created) file->buffer.clear();
    CloseDisk(*file);
  }
  g_open_files.clear();
  if (delete_created) {
    DeleteCreatedFiles();
  } else {
    ResetCreatedFiles();
  }
  g_io_status = 0;
  MakeConsoleOut();
}

}  // namespace quorrand

#include "platform/output_file.h"

#include <cerrno>
#include <csignal>
#include <memory>
#include <utility>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace bmp2epd {

namespace {

// The temporary file that SIGINT or SIGTERM must remove before the process ends. A signal
// handler can reach only static storage, so the one output that a run writes at a time is
// registered here while its temporary file exists.
const NativeChar* volatile pending_temporary = nullptr;

bool remove_file(const NativeChar* path) {
#ifdef _WIN32
  return _wremove(path) == 0;
#else
  return unlink(path) == 0;
#endif
}

extern "C" void remove_temporary_and_end(int signal_number) {
  if (const NativeChar* path = pending_temporary) remove_file(path);
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

void register_temporary(const NativeString& path) {
  pending_temporary = path.c_str();
  std::signal(SIGINT, remove_temporary_and_end);
  std::signal(SIGTERM, remove_temporary_and_end);
}

void unregister_temporary() { pending_temporary = nullptr; }

// Flushes and closes an output stream. Returns 0, or the errno of the first failure among
// the earlier writes (write_error), the flush and the close: a full disk often shows only
// when the last buffer goes out.
int finish_output(FilePtr output, int write_error) {
  std::FILE* file = output.release();
  if (write_error == 0 && std::fflush(file) != 0) write_error = failure_errno();
  if (std::fclose(file) != 0 && write_error == 0) write_error = failure_errno();
  return write_error;
}

// Where a temporary file beside path goes: its folder, with its separator, or nothing.
NativeString folder_of(const NativeString& path) {
#ifdef _WIN32
  const auto end = path.find_last_of(L"\\/:");
#else
  const auto end = path.find_last_of('/');
#endif
  return end == NativeString::npos ? NativeString() : path.substr(0, end + 1);
}

#ifdef _WIN32

int errno_for(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    default: return EIO;
  }
}

// A new file of a name no other run uses, open for writing as a stream; null on failure.
std::FILE* create_temporary(const NativeString& folder, OpenMode mode, NativeString& name) {
  for (unsigned attempt = 0; attempt < 1000; ++attempt) {
    name = folder + L".bmp2epd-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(attempt);
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      errno = errno_for(GetLastError());
      return nullptr;
    }
    // The line-end translation of a text stream belongs to its descriptor.
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file),
                                           mode == OpenMode::write_text ? _O_TEXT : _O_BINARY);
    if (descriptor < 0) {
      CloseHandle(file);
      remove_file(name.c_str());
      return nullptr;
    }
    std::FILE* stream = _wfdopen(descriptor, mode == OpenMode::write_text ? L"wt" : L"wb");
    if (stream == nullptr) {
      _close(descriptor);
      remove_file(name.c_str());
    }
    return stream;
  }
  errno = EEXIST;
  return nullptr;
}

// Puts temporary in target's place; 0 or an errno.
int replace_with(const NativeString& temporary, const NativeString& target) {
  if (MoveFileExW(temporary.c_str(), target.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return 0;
  }
  return errno_for(GetLastError());
}

#else

int replace_with(const NativeString& temporary, const NativeString& target) {
  if (std::rename(temporary.c_str(), target.c_str()) == 0) return 0;
  return failure_errno();
}

#endif

}  // namespace

OutputFile::OutputFile(FilePtr stream, NativeString target, NativeString temporary)
    : stream_(std::move(stream)), target_(std::move(target)), temporary_(std::move(temporary)) {
  if (!temporary_.empty()) register_temporary(temporary_);
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : stream_(std::move(other.stream_)),
      target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)) {
  other.temporary_.clear();
  // A short name may have moved with its string.
  if (!temporary_.empty()) pending_temporary = temporary_.c_str();
}

OutputFile::~OutputFile() {
  stream_.reset();
  if (!temporary_.empty()) {
    unregister_temporary();
    remove_file(temporary_.c_str());
  }
}

std::optional<OutputFile> OutputFile::open_directly(const NativeChar* path, OpenMode mode) {
  FilePtr stream(open_native(path, mode));
  if (!stream) return std::nullopt;
  return OutputFile(std::move(stream), path, {});
}

int OutputFile::commit(int write_error) {
  int error = finish_output(std::move(stream_), write_error);
  if (temporary_.empty()) return error;
  if (error == 0) error = replace_with(temporary_, target_);
  unregister_temporary();
  if (error != 0) remove_file(temporary_.c_str());
  temporary_.clear();
  return error;
}

#ifdef _WIN32

std::optional<OutputFile> OutputFile::open(const NativeChar* path, OpenMode mode) {
  // Opening it as it stands, without truncating it, tells a file from a device and refuses
  // what may not be written; a missing file is made new.
  const HANDLE existing =
      CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (existing != INVALID_HANDLE_VALUE) {
    const DWORD type = GetFileType(existing);
    CloseHandle(existing);
    if (type != FILE_TYPE_DISK) return open_directly(path, mode);
  } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
    // Fails as opening the output fails, with the C runtime's errno.
    return open_directly(path, mode);
  }
  NativeString temporary;
  FilePtr stream(create_temporary(folder_of(path), mode, temporary));
  if (!stream) return std::nullopt;
  return OutputFile(std::move(stream), path, std::move(temporary));
}

bool same_file(const NativeChar* a, const NativeChar* b) {
  const auto identity = [](const NativeChar* path, BY_HANDLE_FILE_INFORMATION& info) {
    const HANDLE file = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    return known;
  };
  BY_HANDLE_FILE_INFORMATION first{};
  BY_HANDLE_FILE_INFORMATION second{};
  return identity(a, first) && identity(b, second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

#else

namespace {

// What a new file gets from fopen: 0666 less the umask, which can only be read by setting it.
mode_t creation_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::optional<OutputFile> OutputFile::open(const NativeChar* path, OpenMode mode) {
  // A file-size limit then fails a write with EFBIG instead of ending the process unseen.
  std::signal(SIGXFSZ, SIG_IGN);

  NativeString target = path;
  struct stat info {};
  if (lstat(path, &info) == 0 && S_ISLNK(info.st_mode)) {
    // The link stays a link: the file that it names is replaced.
    const std::unique_ptr<char, FreeDeleter> named(realpath(path, nullptr));
    if (!named)
      return open_directly(path, mode);  // a dangling link: its target is created, as by fopen
    target = named.get();
  }
  errno = 0;
  const bool exists = stat(target.c_str(), &info) == 0;
  if (exists ? !S_ISREG(info.st_mode) : errno != ENOENT) return open_directly(path, mode);
  if (exists) {
    // Refused as opening it would be refused: read-only, or not the user's to write.
    const int probe = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (probe < 0) return std::nullopt;
    close(probe);
  }

  NativeString temporary = folder_of(target) + ".bmp2epd-XXXXXX";
  const int descriptor = mkstemp(temporary.data());
  if (descriptor < 0) return std::nullopt;
  // The old file's permission bits, or those of a new one; its owner where that may be kept.
  fchmod(descriptor, exists ? info.st_mode & 07777 : creation_mode());
  if (exists && (info.st_uid != geteuid() || info.st_gid != getegid())) {
    if (fchown(descriptor, info.st_uid, info.st_gid) != 0) {
      // Only the owner changes: the file is written all the same.
    }
  }
  FilePtr stream(fdopen(descriptor, "w"));
  if (!stream) {
    const int error = errno;
    close(descriptor);
    remove_file(temporary.c_str());
    errno = error;
    return std::nullopt;
  }
  return OutputFile(std::move(stream), std::move(target), std::move(temporary));
}

bool same_file(const NativeChar* a, const NativeChar* b) {
  struct stat first {};
  struct stat second {};
  return stat(a, &first) == 0 && stat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

#endif

}  // namespace bmp2epd

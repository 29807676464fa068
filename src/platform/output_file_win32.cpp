// Replacing an output on Windows: a temporary file beside the output, moved into its place, and
// removed by Ctrl-C or a termination request before then.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/output_file.h"
#include "platform/output_file_system.h"

namespace bmp2epd {

namespace {

// The temporary file that SIGINT or SIGTERM must remove before the process ends: a copy of its
// name in static storage, which a signal handler can reach.
std::atomic<const wchar_t*> pending_temporary{nullptr};

extern "C" void remove_temporary_and_end(int signal_number) {
  if (const wchar_t* path = pending_temporary.load()) _wremove(path);
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

// Where the name of the temporary file that a signal must remove is kept: had before the file is
// made, so that nothing between making it and watching it can fail.
class WatchedName {
 public:
  explicit WatchedName(std::size_t length) : name_(std::make_unique<wchar_t[]>(length + 1)) {}

  // From now on Ctrl-C or a termination request removes the file of this name.
  void watch(const NativeString& path) noexcept {
    std::wmemcpy(name_.get(), path.c_str(), path.size() + 1);
    pending_temporary.store(name_.get());
    static std::unique_ptr<wchar_t[]> watched;
    watched = std::move(name_);
    std::signal(SIGINT, remove_temporary_and_end);
    std::signal(SIGTERM, remove_temporary_and_end);
  }

 private:
  std::unique_ptr<wchar_t[]> name_;
};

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

// Where a temporary file beside path goes: its folder, with its separator, or nothing.
NativeString folder_of(const NativeString& path) {
  const auto end = path.find_last_of(L"\\/:");
  return end == NativeString::npos ? NativeString() : path.substr(0, end + 1);
}

// A new file of a name no other run uses, open for writing as a stream, and its name.
struct Temporary {
  FilePtr stream;
  NativeString name;
};

std::optional<Temporary> create_temporary(const NativeString& folder, OpenMode mode) {
  for (unsigned attempt = 0; attempt < 1000; ++attempt) {
    NativeString name = folder + L".bmp2epd-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                        std::to_wstring(attempt);
    WatchedName watched(name.size());
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return std::nullopt;
    }
    watched.watch(name);
    // The line-end translation of a text stream belongs to its descriptor.
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file),
                                           mode == OpenMode::write_text ? _O_TEXT : _O_BINARY);
    if (descriptor < 0) {
      CloseHandle(file);
      discard_temporary(name);
      return std::nullopt;
    }
    FilePtr stream(_wfdopen(descriptor, mode == OpenMode::write_text ? L"wt" : L"wb"));
    if (!stream) {
      _close(descriptor);
      discard_temporary(name);
      return std::nullopt;
    }
    return Temporary{std::move(stream), std::move(name)};
  }
  return std::nullopt;
}

}  // namespace

void discard_temporary(const NativeString& temporary) {
  _wremove(temporary.c_str());
  pending_temporary.store(nullptr);
}

void hold_ending_signals() {
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGTERM, SIG_IGN);
}

Status<SystemError> put_in_place(const NativeString& temporary, const NativeString& target,
                                 RunEnd end) {
  if (MoveFileExW(temporary.c_str(), target.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    pending_temporary.store(nullptr);
    if (end == RunEnd::finished) hold_ending_signals();
    return {};
  }
  const int error = errno_for(GetLastError());
  discard_temporary(temporary);
  return SystemError{error};
}

Result<OutputFile, SystemError> OutputFile::open(const NativeChar* path, OpenMode mode) {
  if (*path == L'\0') return open_in_place(path, mode);
  // Opening it as it stands, without truncating it, tells a file from a device and refuses
  // what may not be written; a missing file is made new.
  const HANDLE existing =
      CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (existing != INVALID_HANDLE_VALUE) {
    const DWORD type = GetFileType(existing);
    CloseHandle(existing);
    if (type != FILE_TYPE_DISK) return open_in_place(path, mode);
  } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
    // Fails as opening the output fails, with the C runtime's errno.
    return open_in_place(path, mode);
  }
  // Had first: once the temporary file exists, nothing may fail before it is owned.
  NativeString target = path;
  const NativeString folder = folder_of(target);
  auto temporary = create_temporary(folder, mode);
  // Where no temporary file can be made beside it, the output is written as a plain open does.
  if (!temporary) return open_in_place(path, mode);
  return OutputFile(std::move(temporary->stream), std::move(target), std::move(temporary->name));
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

// Windows' file systems take names without their case.
bool names_one_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

}  // namespace bmp2epd

// Replacing an output on POSIX systems: a temporary file beside the file that the output names,
// renamed into its place, and removed by any signal that would end the process before then.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/output_file.h"
#include "platform/output_file_system.h"
#include "platform/system_call.h"

namespace bmp2epd {

namespace {

// The temporary file that a signal must remove before the process ends. A signal handler can
// reach only static storage, so the one output that a run writes at a time keeps a copy of its
// temporary file's name here, which no move of the owning string can stale.
std::atomic<const char*> pending_temporary{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free, "read from a signal handler");

// The signals whose default action ends the process and which a program may catch: those that
// come from outside (a closed terminal, Ctrl-C, kill, a closed pipe, timers, limits) and those of
// a fault. SIGXFSZ is ignored instead, so that a file-size limit fails a write with EFBIG.
constexpr std::array ending_signals = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1,
    SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

// A fault's signal comes back when the faulting instruction runs again; any other is raised.
bool is_fault(int signal_number) {
  return signal_number == SIGILL || signal_number == SIGTRAP || signal_number == SIGBUS ||
         signal_number == SIGFPE || signal_number == SIGSEGV || signal_number == SIGSYS;
}

extern "C" void remove_temporary_and_end(int signal_number) {
  if (const char* path = pending_temporary.load()) unlink(path);
  // The default action, once the handler returns, ends the process as the signal would have.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  if (!is_fault(signal_number)) raise(signal_number);
}

// Every signal that ends the process, with real-time signals, and is still at its default
// action: one that the caller ignores stays ignored, and one that another handler (a sanitizer's)
// has taken stays with it.
std::vector<int> signals_to_watch() {
  std::vector<int> signals(ending_signals.begin(), ending_signals.end());
#ifdef SIGRTMIN
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) signals.push_back(s);
#endif
  return signals;
}

// Watches for the signals that end the process, once a run; they are blocked while the
// temporary file is made and named here, so that none falls between the two.
class SignalGuard {
 public:
  SignalGuard() {
    static const bool installed = install();
    (void)installed;
    sigset_t all{};
    sigemptyset(&all);
    for (const int s : signals_to_watch()) sigaddset(&all, s);
    sigprocmask(SIG_BLOCK, &all, &previous_mask_);
  }
  ~SignalGuard() { sigprocmask(SIG_SETMASK, &previous_mask_, nullptr); }
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;

 private:
  static bool install() {
    std::signal(SIGXFSZ, SIG_IGN);
    for (const int s : signals_to_watch()) {
      struct sigaction current {};
      if (sigaction(s, nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
          (current.sa_flags & SA_SIGINFO) != 0) {
        continue;
      }
      struct sigaction action {};
      action.sa_handler = remove_temporary_and_end;
      sigemptyset(&action.sa_mask);
      for (const int other : signals_to_watch()) sigaddset(&action.sa_mask, other);
      action.sa_flags = SA_RESTART;
      sigaction(s, &action, nullptr);
    }
    return true;
  }

  sigset_t previous_mask_{};
};

// Where the name of the temporary file that a signal must remove is kept: had before the file is
// made, so that nothing between making it and watching it can fail.
class WatchedName {
 public:
  explicit WatchedName(std::size_t length) : name_(std::make_unique<char[]>(length + 1)) {}

  // From now on a signal removes the file of this name.
  void watch(const NativeString& path) noexcept {
    std::memcpy(name_.get(), path.c_str(), path.size() + 1);
    pending_temporary.store(name_.get());
    // The last name stays until another replaces it, after the handler can no longer see it.
    static std::unique_ptr<char[]> watched;
    watched = std::move(name_);
  }

 private:
  std::unique_ptr<char[]> name_;
};

void stop_watching() { pending_temporary.store(nullptr); }

// Where a temporary file beside path goes: its folder, with its separator, or nothing.
NativeString folder_of(const NativeString& path) {
  const auto end = path.find_last_of('/');
  return end == NativeString::npos ? NativeString() : path.substr(0, end + 1);
}

// The name at the end of a chain of symbolic links that ends nowhere: the file that opening the
// first one creates. Nothing where the chain loops or cannot be read.
std::optional<NativeString> dangling_target(const NativeString& link) {
  NativeString name = link;
  for (int step = 0; step < 40; ++step) {
    struct stat info {};
    if (lstat(name.c_str(), &info) != 0)
      return errno == ENOENT ? std::optional(name) : std::nullopt;
    if (!S_ISLNK(info.st_mode)) return std::nullopt;
    std::array<char, PATH_MAX> text{};
    const ssize_t length = readlink(name.c_str(), text.data(), text.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= text.size()) return std::nullopt;
    const NativeString points_to(text.data(), static_cast<std::size_t>(length));
    name = points_to.front() == '/' ? points_to : folder_of(name) + points_to;
  }
  return std::nullopt;
}

// What a new file gets from fopen: 0666 less the umask, which can only be read by setting it.
mode_t creation_mode() {
#ifdef __EMSCRIPTEN__
  // The browser's file system has no user mask (its umask is all bits): files are the user's.
  return 0644;
#else
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
#endif
}

// Opens the temporary file as a stream; removes it on failure.
Result<FilePtr, SystemError> stream_for(int descriptor, const NativeString& temporary) {
  errno = 0;
  FilePtr stream(fdopen(descriptor, "w"));
  if (stream) return stream;
  const int error = failure_errno();
  close(descriptor);
  discard_temporary(temporary);
  return SystemError{error};
}

// Copies the finished temporary file into the target, as a plain open and write would.
Status<SystemError> copy_into(const NativeString& temporary, const NativeString& target) {
  auto from = open_file(temporary.c_str(), OpenMode::read_binary);
  if (!from) return from.error();
  auto to = open_file(target.c_str(), OpenMode::write_binary);
  if (!to) return to.error();
  std::vector<char> piece(file_piece_bytes);
  while (true) {
    const auto got = read_up_to(from->get(), piece);
    if (!got) return got.error();
    if (*got == 0) break;
    if (auto written = write_all(to->get(), std::span(piece).first(*got)); !written) return written;
  }
  errno = 0;
  if (std::fclose(to.value().release()) != 0) return SystemError{failure_errno()};
  return {};
}

}  // namespace

void discard_temporary(const NativeString& temporary) {
  // Removed before it is forgotten, so that a signal in between finds it gone, not left.
  unlink(temporary.c_str());
  stop_watching();
}

void hold_ending_signals() {
  // Made without memory of its own: the run may have run out of it.
  sigset_t held{};
  sigemptyset(&held);
  for (const int s : ending_signals) {
    if (!is_fault(s)) sigaddset(&held, s);
  }
#ifdef SIGRTMIN
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaddset(&held, s);
#endif
  sigprocmask(SIG_BLOCK, &held, nullptr);
}

Status<SystemError> put_in_place(const NativeString& temporary, const NativeString& target,
                                 RunEnd end) {
  sigset_t before{};
  sigprocmask(SIG_BLOCK, nullptr, &before);
  if (end == RunEnd::finished) hold_ending_signals();
  errno = 0;
  if (std::rename(temporary.c_str(), target.c_str()) == 0) {
    stop_watching();
    return {};
  }
  const int error = failure_errno();
  // A file mounted on its own (as containers mount single files) cannot be renamed onto.
  Status<SystemError> copied = SystemError{error};
  if (error == EBUSY) copied = copy_into(temporary, target);
  discard_temporary(temporary);
  // A run that failed may be ended by a signal again.
  if (!copied) sigprocmask(SIG_SETMASK, &before, nullptr);
  return copied;
}

Result<OutputFile, SystemError> OutputFile::open(const NativeChar* path, OpenMode mode) {
  const SignalGuard guard;
  // The empty name opens nothing, and has no folder to put a temporary file in.
  if (*path == '\0') return open_in_place(path, mode);

  NativeString target = path;
  struct stat info {};
  if (lstat(path, &info) == 0 && S_ISLNK(info.st_mode)) {
    // The link stays a link: the file that it names is replaced, or made where it is missing.
    const std::unique_ptr<char, decltype(&std::free)> named(realpath(path, nullptr), &std::free);
    if (named) {
      target = named.get();
    } else if (auto missing = dangling_target(target)) {
      target = *missing;
    } else {
      return open_in_place(path, mode);  // fails as opening it fails: a loop, say
    }
  }
  errno = 0;
  const bool exists = stat(target.c_str(), &info) == 0;
  if (exists ? !S_ISREG(info.st_mode) : errno != ENOENT) return open_in_place(path, mode);
  if (exists) {
    // Refused as opening it would be refused: read-only, or not the user's to write.
    errno = 0;
    const int probe = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (probe < 0) return SystemError{failure_errno()};
    close(probe);
  }

  NativeString temporary = folder_of(target) + ".bmp2epd-XXXXXX";
  WatchedName watched(temporary.size());
  const int descriptor = mkstemp(temporary.data());
  // A folder that the user may not write, though the file in it may be written.
  if (descriptor < 0) return open_in_place(path, mode);
  watched.watch(temporary);

  // The owner first: changing it clears the setuid and setgid bits, which are set after it.
  if (exists && (info.st_uid != geteuid() || info.st_gid != getegid()) &&
      fchown(descriptor, info.st_uid, info.st_gid) != 0) {
    // Another user's file stays theirs, as a plain open leaves it: written in place.
    close(descriptor);
    discard_temporary(temporary);
    return open_in_place(path, mode);
  }
  errno = 0;
  if (fchmod(descriptor, exists ? info.st_mode & 07777 : creation_mode()) != 0) {
    const int error = failure_errno();
    close(descriptor);
    discard_temporary(temporary);
    return SystemError{error};
  }
  auto stream = stream_for(descriptor, temporary);
  if (!stream) return stream.error();
  return OutputFile(std::move(*stream), std::move(target), std::move(temporary));
}

bool same_file(const NativeChar* a, const NativeChar* b) {
  struct stat first {};
  struct stat second {};
  return stat(a, &first) == 0 && stat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

bool names_one_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  return a == b;
}

}  // namespace bmp2epd

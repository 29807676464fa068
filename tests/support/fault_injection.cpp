/*
 * Replaces fchmod and the global operator new and delete for the whole test binary, and makes one
 * chosen call fail. The functions in namespace test set atomic values that the replacements check
 * on each call; once the failure has happened, the values are back at rest and later calls go
 * through. Without glibc on Linux nothing is replaced, and with sanitizers only fchmod is, so a
 * test should ask the can_fail functions first.
 */
#include "support/fault_injection.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

#include "support/sanitizers.h"

#if defined(__linux__) && defined(__GLIBC__)
#include <dlfcn.h>
#include <sys/stat.h>
#define BMP2EPD_TEST_INTERPOSES 1
#endif

namespace {

std::atomic<int> fchmod_error{0};
std::atomic<long> allocations_before_failure{-1};  // -1: none fails
std::atomic<bool> allocation_failed{false};

}  // namespace

namespace test {

bool can_fail_fchmod() {
#ifdef BMP2EPD_TEST_INTERPOSES
  return true;
#else
  return false;
#endif
}

bool can_fail_allocations() {
#if defined(BMP2EPD_TEST_INTERPOSES) && !defined(BMP2EPD_TEST_SANITIZED)
  return true;
#else
  return false;
#endif
}

void fail_next_fchmod(int error_number) { fchmod_error = error_number; }

// The flag is cleared before the count is set; the other way round, a failure on another thread in
// between could be wiped out.
void fail_allocation_after(long count) {
  allocation_failed = false;
  allocations_before_failure = count;
}

bool stop_failing_allocations() {
  // Disarms first, so that allocations made after this call, such as those of a test's own checks,
  // succeed.
  allocations_before_failure = -1;
  return allocation_failed;
}

}  // namespace test

#ifdef BMP2EPD_TEST_INTERPOSES

extern "C" int fchmod(int descriptor, mode_t mode) noexcept {
  // The exchange takes the error and clears it in one step, so just one call fails even if several
  // threads call fchmod at once.
  if (const int error = fchmod_error.exchange(0); error != 0) {
    errno = error;
    return -1;
  }
  using Real = int (*)(int, mode_t);
  // RTLD_NEXT finds the next definition after this one, the C library's; a plain call to fchmod
  // would come back here without end.
  static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "fchmod"));
  return real(descriptor, mode);
}

#ifndef BMP2EPD_TEST_SANITIZED

namespace {

// Whether the allocation now asked for is the one that fails.
bool this_one_fails() {
  // Each allocation takes one from the count, and the one that finds 0 fails. With a count of 2
  // the value goes 2, 1, 0, -1: two allocations succeed, the third fails, and at -1 the loop is
  // skipped.
  long left = allocations_before_failure.load();
  while (left >= 0) {
    // When another thread changed the count first, or the weak exchange fails for no reason, left
    // is reloaded and the loop tries again.
    if (allocations_before_failure.compare_exchange_weak(left, left - 1)) {
      if (left != 0) return false;
      allocation_failed = true;
      return true;
    }
  }
  return false;
}

void* allocate(std::size_t size, std::size_t alignment) {
  if (this_one_fails()) return nullptr;
  // operator new must give a non-null pointer even for size 0, while malloc(0) may return null.
  if (size == 0) size = 1;
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  // The size is rounded up to a multiple of the alignment, as C11 asks of aligned_alloc: 100 bytes
  // at alignment 64 become 128.
  return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void* allocate_or_throw(std::size_t size, std::size_t alignment) {
  void* memory = allocate(size, alignment);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

constexpr std::size_t plain = alignof(std::max_align_t);

}  // namespace

void* operator new(std::size_t size) { return allocate_or_throw(size, plain); }
void* operator new[](std::size_t size) { return allocate_or_throw(size, plain); }
void* operator new(std::size_t size, std::align_val_t a) {
  return allocate_or_throw(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a) {
  return allocate_or_throw(size, static_cast<std::size_t>(a));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size, plain);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size, plain);
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate(size, static_cast<std::size_t>(a));
}
// Memory from both malloc and aligned_alloc is released with free, so each form of delete can be
// the same. The forms must be replaced together with new, or memory could go to an allocator that
// did not provide it.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }

#endif
#endif

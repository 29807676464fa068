// Failures that the tests put into the system calls and the memory of their own process, for the
// drivers run in it (in_process.h): the test binary's own definitions take the place of the C
// library's fchmod and of operator new, and pass every call through until a test arms them.
#pragma once

namespace test {

// Whether this build can inject the failures: Linux with the GNU C library, and operator new
// only without the sanitizers, which keep it for themselves.
bool can_fail_fchmod();
bool can_fail_allocations();

// The next fchmod fails with this errno.
void fail_next_fchmod(int error_number);

// The allocation after the next count ones fails: a throwing new throws std::bad_alloc, a
// nothrow one returns null; every other allocation succeeds.
void fail_allocation_after(long count);
// Stops failing allocations; whether the armed one had failed.
bool stop_failing_allocations();

}  // namespace test

#pragma once
// Running code that cannot be trusted with its input (a third-party file reader) in a child
// process with bounded memory and time, as thumbnailers do: whatever the code does with a hostile
// file — crash, abort, loop, allocate gigabytes — the caller gets a message and goes on.
//
// The work runs in a fork of this process, so it sees everything the caller has; it hands its
// result back as bytes. Only the work runs in the child (no other thread of the caller's is
// there), and the child's standard output and error go to /dev/null. Failures are the work's
// own message, or: "needs more than N MiB of memory", "took longer than N s", "crashed (signal
// N, name)", "cannot start a child process (reason)".
#include <cstddef>
#include <functional>
#include <string>

#include "core/result.hpp"

namespace kelvaron {

struct IsolationLimits {
  // What the work may allocate on top of what the process holds when it starts.
  std::size_t memoryBytes = std::size_t(1) << 30;
  double seconds = 30.0;  // wall-clock time
};

Result<std::string> RunIsolated(const std::function<Result<std::string>()>& work,
                                const IsolationLimits& limits);

// How many times slower than a release build this build runs its work: 4 under the address
// sanitizer, else 1. Callers whose time limits catch hangs, not slow machines, stretch them by it.
double InstrumentedSlowdown();

}  // namespace kelvaron

#include "core/isolated_call.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define KELVARON_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELVARON_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef KELVARON_ADDRESS_SANITIZER
#include <sanitizer/allocator_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace kelvaron {
namespace {

// The child's exit status when it ran out of its memory.
constexpr int kOutOfMemoryExit = 86;

// What the child writes: a status byte ('V' value, 'F' failure), the length, the bytes.
constexpr char kValue = 'V', kFailure = 'F';

#ifdef KELVARON_ADDRESS_SANITIZER
// The address sanitizer reserves terabytes of address space, so an address-space limit cannot
// bound its heap; its allocation hooks count the bytes instead.
// Signed: freeing what the caller allocated before the fork takes the count below zero.
std::atomic<long long> heapBytes{0};
long long heapLimit = 0;

void CountMalloc(const volatile void*, std::size_t size) {
  const long long n = static_cast<long long>(size);
  if (heapBytes.fetch_add(n, std::memory_order_relaxed) + n > heapLimit) _exit(kOutOfMemoryExit);
}
void CountFree(const volatile void* ptr) {
  const auto n = __sanitizer_get_allocated_size(const_cast<const void*>(ptr));
  heapBytes.fetch_sub(static_cast<long long>(n), std::memory_order_relaxed);
}

void LimitMemory(std::size_t bytes) {
  heapLimit = static_cast<long long>(bytes);
  __sanitizer_install_malloc_and_free_hooks(CountMalloc, CountFree);
}
#else
// The address space the process holds now, in bytes.
std::size_t AddressSpaceBytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  unsigned long long pages = 0;
  if (f) {
    if (std::fscanf(f, "%llu", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  return std::size_t(pages) * std::size_t(::sysconf(_SC_PAGESIZE));
}

void LimitMemory(std::size_t bytes) {
  const rlim_t limit = rlim_t(AddressSpaceBytes() + bytes);
  const rlimit r{limit, limit};
  ::setrlimit(RLIMIT_AS, &r);
}
#endif

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= std::size_t(n);
  }
  return true;
}

[[noreturn]] void RunChild(const std::function<Result<std::string>()>& work,
                           const IsolationLimits& limits, int out) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the caller
  // A crash here is the work's and ends only the child: no handler of the caller's (a fuzzer's
  // crash report, the program's clean stop on Ctrl-C) runs in it.
  for (int fatal : {SIGSEGV, SIGBUS, SIGABRT, SIGILL, SIGFPE, SIGTRAP}) std::signal(fatal, SIG_DFL);
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGTERM, SIG_IGN);
#ifdef KELVARON_ADDRESS_SANITIZER
  __sanitizer_set_death_callback(nullptr);
#endif
  if (const int null = ::open("/dev/null", O_WRONLY); null >= 0) {
    ::dup2(null, 1);
    ::dup2(null, 2);
  }
  LimitMemory(limits.memoryBytes);
  const rlim_t cpu = rlim_t(std::ceil(limits.seconds)) + 1;  // in case the caller stops waiting
  const rlimit r{cpu, cpu};
  ::setrlimit(RLIMIT_CPU, &r);
  char status = kFailure;
  std::string bytes;
  try {
    Result<std::string> result = work();
    status = result ? kValue : kFailure;
    bytes = result ? std::move(result).Value() : result.Error();
  } catch (const std::bad_alloc&) {
    _exit(kOutOfMemoryExit);
  } catch (const std::exception& e) {
    bytes = std::string("failed (") + e.what() + ")";
  }
  const std::uint64_t size = bytes.size();
  const bool ok = WriteAll(out, &status, 1) &&
                  WriteAll(out, reinterpret_cast<const char*>(&size), sizeof size) &&
                  WriteAll(out, bytes.data(), bytes.size());
  _exit(ok ? 0 : 1);
}

std::string Seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", s);
  return text;
}

// Why a child that handed back nothing whole stopped.
std::string WhyStopped(int status, const IsolationLimits& limits) {
  const std::string memory =
      "needs more than " + std::to_string(limits.memoryBytes >> 20) + " MiB of memory";
  if (WIFEXITED(status)) {
    if (WEXITSTATUS(status) == kOutOfMemoryExit) return memory;
    return "stopped with exit status " + std::to_string(WEXITSTATUS(status));
  }
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    if (signal == SIGXCPU) return "took longer than " + Seconds(limits.seconds) + " s";
    const char* name = ::strsignal(signal);
    return "crashed (signal " + std::to_string(signal) + ", " + (name ? name : "unknown") + ")";
  }
  return "stopped";
}

}  // namespace

double InstrumentedSlowdown() {
#ifdef KELVARON_ADDRESS_SANITIZER
  return 4.0;
#else
  return 1.0;
#endif
}

namespace {

// One child's run of the work. `stuck` says that it ran out of time having used almost no CPU:
// blocked on a lock that another of the caller's threads held when it forked, not working.
Result<std::string> RunOnce(const std::function<Result<std::string>()>& work,
                            const IsolationLimits& limits, bool& stuck) {
  stuck = false;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0)
    return Fail(std::string("cannot start a child process (") + std::strerror(errno) + ")");
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int error = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    return Fail(std::string("cannot start a child process (") + std::strerror(error) + ")");
  }
  if (pid == 0) {
    ::close(fds[0]);
    RunChild(work, limits, fds[1]);
  }
  ::close(fds[1]);

  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::duration<double>(limits.seconds);
  std::string received;
  bool timedOut = false;
  char buffer[1 << 16];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, int(std::min<long long>(left.count() + 1, 1 << 30)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) continue;  // the deadline check above ends it
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    received.append(buffer, std::size_t(n));
  }
  ::close(fds[0]);
  if (timedOut) ::kill(pid, SIGKILL);
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {}
  if (timedOut) {
    const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    stuck = cpu < 0.05 * limits.seconds;
    return Fail("took longer than " + Seconds(limits.seconds) + " s");
  }

  std::uint64_t size = 0;
  if (received.size() >= 1 + sizeof size) {
    std::memcpy(&size, received.data() + 1, sizeof size);
    if (received.size() == 1 + sizeof size + size) {
      std::string bytes = received.substr(1 + sizeof size);
      if (received[0] == kValue) return bytes;
      return Fail(std::move(bytes));
    }
  }
  return Fail(WhyStopped(status, limits));
}

}  // namespace

Result<std::string> RunIsolated(const std::function<Result<std::string>()>& work,
                                const IsolationLimits& limits) {
  bool stuck = false;
  Result<std::string> result = RunOnce(work, limits, stuck);
  // A forked child can inherit a lock mid-use and wait for it for ever; once more, in a new child.
  if (stuck) result = RunOnce(work, limits, stuck);
  return result;
}

}  // namespace kelvaron

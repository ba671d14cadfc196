#include "interrupt.hpp"

#include <time.h>

#include <atomic>
#include <csignal>

namespace kelvaron::app {
namespace {

volatile std::sig_atomic_t caught = 0;
volatile std::sig_atomic_t received = 0;
// When the first signal came, in nanoseconds of the monotonic clock (lock-free, so safe to
// touch in a handler).
std::atomic<long long> firstNs{0};
static_assert(std::atomic<long long>::is_always_lock_free);

long long NowNs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);  // async-signal-safe
  return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

void OnSignal(int signal) {
  const long long now = NowNs();
  received = received + 1;
  if (!caught) {
    firstNs.store(now);
    caught = signal;
    return;
  }
  const bool sameRequest =
      received == 2 && double(now - firstNs.load()) < kSameRequestSeconds * 1e9;
  if (sameRequest) return;
  // Asked again: stop now, the way the signal would without us.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

void CatchInterrupts() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);  // one handler at a time
  sigaddset(&action.sa_mask, SIGTERM);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int InterruptSignal() {
  return caught;
}

const char* InterruptName() {
  return caught == SIGINT ? "SIGINT" : caught == SIGTERM ? "SIGTERM" : "a signal";
}

}  // namespace kelvaron::app

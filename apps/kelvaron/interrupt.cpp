#include "interrupt.hpp"

#include <csignal>

namespace kelvaron::app {
namespace {

volatile std::sig_atomic_t caught = 0;

void OnSignal(int signal) {
  if (caught) {
    // Asked twice: stop now, the way the signal would without us.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return;
  }
  caught = signal;
}

}  // namespace

void CatchInterrupts() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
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

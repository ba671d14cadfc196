#pragma once
// Ctrl-C and SIGTERM end a run cleanly: the first one only asks the frame loop to stop, so the
// video is finished and the report written with what was done. A signal within a moment of the
// first is the same request (GNU timeout, for one, signals the program and then its process
// group, so it gets SIGTERM twice at once); a second one after that moment, as a deliberate
// second Ctrl-C, or a third one at any time ends the program at once, as the signal would have.
namespace kelvaron::app {

// How long after the first signal another one counts as the same request.
inline constexpr double kSameRequestSeconds = 0.5;

// Installs the handlers; call once before the frame loop.
void CatchInterrupts();
// The signal that asked the run to stop, or 0.
int InterruptSignal();
// "SIGINT" or "SIGTERM", for messages.
const char* InterruptName();

}  // namespace kelvaron::app

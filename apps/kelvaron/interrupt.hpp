#pragma once
// Ctrl-C and SIGTERM end a run cleanly: the first one only asks the frame loop to stop, so the
// video is finished and the report written with what was done; a second one ends the program at
// once, as the signal would have.
namespace kelvaron::app {

// Installs the handlers; call once before the frame loop.
void CatchInterrupts();
// The signal that asked the run to stop, or 0.
int InterruptSignal();
// "SIGINT" or "SIGTERM", for messages.
const char* InterruptName();

}  // namespace kelvaron::app

/*
 * Builds one line from the component's engine clock, class name and object name, and sends it to
 * the log at info level.
 */
#include "engine/samples/sample_log.hpp"

#include <cstdio>

#include "core/log.hpp"
#include "engine/engine.hpp"

namespace kelvaron {

void SampleLog(const Component& component, const std::string& what) {
  char clock[32];
  std::snprintf(clock, sizeof clock, "[%.2f s] ", component.GetEngine().GetTime().TimeSinceStart());
  Log::Info(clock + component.ClassName() + " on '" + component.GetObject().Name() + "': " + what);
}

}  // namespace kelvaron

#pragma once
// The sample components' log line: the frame clock, the component's class and object, and what
// happened ("[1.50 s] Spawner on 'Spawner': spawned 'Beacon 2'").
#include <string>

namespace kelvaron {

class Component;

void SampleLog(const Component& component, const std::string& what);

}  // namespace kelvaron

/*
 * Builds the data source when the asset is created: the class name is looked up in the registry,
 * its factory runs, and the object is kept only if it implements the interface. Failures are
 * logged here and leave a null pointer, so users of the asset have to test it.
 */
#include "depth/depth_data_source_config.hpp"

#include "core/log.hpp"
#include "depth/depth_data_source.hpp"
#include "engine/reflection.hpp"

namespace kelvaron {

void DepthDataSourceConfig::OnCreate() {
  // Reads the class name once, so changing the setting afterwards does not replace the source.
  DepthDataSource = CreateDepthDataSource(DepthSourceClassName);
}

std::shared_ptr<IDepthDataSource> DepthDataSourceConfig::CreateDepthDataSource(
    const std::string& className) {
  // The engine's class registry maps class names to factories; data sources register there.
  const ClassInfo* info = ClassRegistry::Get().Find(className);
  if (!info || !info->factory) {
    Log::Error("DepthDataSourceConfig: \"" + className +
               "\" names no registered class that can be created; there is no depth data source.");
    return nullptr;
  }
  auto source = std::dynamic_pointer_cast<IDepthDataSource>(info->factory());
  if (!source)
    Log::Error("DepthDataSourceConfig: class \"" + className +
               "\" does not implement IDepthDataSource; there is no depth data source.");
  return source;
}

KELVARON_REGISTER_CLASS(DepthDataSourceConfig, [](auto& c) {
  c.Field("DepthSourceClassName", &DepthDataSourceConfig::DepthSourceClassName);
});

}  // namespace kelvaron

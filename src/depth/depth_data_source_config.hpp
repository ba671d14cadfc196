#pragma once
// The data asset that chooses the depth data source: it names a class, and creating the asset
// creates one instance of that class. The hub loads it as the named resource
// "DepthDataSourceConfig" when it starts.
//
//   assets/resources/DepthDataSourceConfig.json:
//   {"class": "DepthDataSourceConfig",
//    "settings": {"DepthSourceClassName": "MotionStereoDepthDataSource"}}
#include <memory>
#include <string>

#include "engine/data_asset.hpp"

namespace kelvaron {

class IDepthDataSource;

class DepthDataSourceConfig : public DataAsset {
 public:
  static constexpr const char* kResourceName = "DepthDataSourceConfig";

  // Settings.
  std::string DepthSourceClassName;
  // Built from DepthSourceClassName when the asset is created; not stored in the asset. Stays empty
  // when the name names no registered class or a class that is no depth data source.
  std::shared_ptr<IDepthDataSource> DepthDataSource;

  void OnCreate() override;

  // A new instance of the registered class `className`, or null with the reason logged as an error.
  static std::shared_ptr<IDepthDataSource> CreateDepthDataSource(const std::string& className);
};

}  // namespace kelvaron

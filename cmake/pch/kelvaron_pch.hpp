// Headers most of Kelvaron's sources include, compiled once per library (KELVARON_PCH).
// The engine's math header comes first: it configures GLM before GLM is seen.
#pragma once
#include "core/math.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

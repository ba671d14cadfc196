#pragma once
// Where the shipped assets are, for every part of the program that reads them:
//   1. $KELVARON_ASSETS, when set;
//   2. share/kelvaron/assets beside the installed libraries (<prefix>/lib/.. ), found from where
//      this library was loaded, so an installed copy works wherever its prefix is moved;
//   3. the source tree's assets/ that a development build was configured from;
//   4. "assets" under the working directory.
#include <filesystem>

namespace kelvaron {

std::filesystem::path DefaultAssetRoot();

}  // namespace kelvaron

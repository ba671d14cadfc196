/*
 * Names a value's kind by the variant's index, so the cases must keep the order in which the
 * alternatives are declared.
 */
#include "engine/setting_value.hpp"

namespace kelvaron {

const char* SettingValue::KindName() const {
  switch (_v.index()) {
    case 0:
      return "null";
    case 1:
      return "a boolean";
    case 2:
      return "a number";
    case 3:
      return "a string";
    case 4:
      return "a list";
    case 5:
      return "an object";
    case 6:
      return "a reference";
  }
  return "?";
}

}  // namespace kelvaron

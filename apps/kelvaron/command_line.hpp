#pragma once
// Command-line parsing for the kelvaron program: a command word followed by --options.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kelvaron::app {

class CommandLine {
 public:
  // Options named in `flags` take no value; every other option takes the next argument.
  CommandLine(std::vector<std::string> args, std::set<std::string> valueOptions,
              std::set<std::string> flags);

  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  const std::vector<std::string>& Positional() const { return positional_; }
  // For commands that take options only: sets the parse error when a plain argument was given.
  // Returns Ok().
  bool ExpectNoPositional();

  bool Has(const std::string& option) const { return values_.count(option) > 0; }
  std::string Get(const std::string& option, const std::string& fallback = {}) const;
  // A whole number; sets the parse error when the value is not one.
  std::optional<long long> GetInt(const std::string& option);
  std::optional<double> GetNumber(const std::string& option);

 private:
  std::vector<std::string> positional_;
  std::map<std::string, std::string> values_;
  std::string error_;
};

}  // namespace kelvaron::app

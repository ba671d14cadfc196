/*
 * Splits arguments into plain ones and named options in one pass, and converts option text to
 * numbers on request. Parsing stops at the first bad argument and leaves its message in error_.
 * GetInt and GetNumber report bad values there too, so callers check Ok() again after reading
 * numbers.
 */
#include "command_line.hpp"

#include <charconv>
#include <cstdlib>

namespace kelvaron::app {

CommandLine::CommandLine(std::vector<std::string> args, std::set<std::string> valueOptions,
                         std::set<std::string> flags) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.rfind("--", 0) != 0) {
      positional_.push_back(a);
      continue;
    }
    std::string name = a.substr(2);
    std::string value;
    bool inlineValue = false;
    // Splits at the first '=' only: --out=a=b gives the name out and the value a=b.
    if (auto eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      inlineValue = true;
    }
    if (flags.count(name)) {
      if (inlineValue) {
        error_ = "--" + name + " takes no value";
        return;
      }
      values_[name] = "1";
    } else if (valueOptions.count(name)) {
      if (!inlineValue) {
        if (i + 1 >= args.size()) {
          error_ = "--" + name + " needs a value";
          return;
        }
        // The next argument is taken whatever it looks like, even with a leading --, and the index
        // moves so that it isn't parsed again.
        value = args[++i];
      }
      // A repeated option keeps its last value.
      values_[name] = value;
    } else {
      error_ = "unknown option --" + name;
      return;
    }
  }
}

bool CommandLine::ExpectNoPositional() {
  if (error_.empty() && !positional_.empty())
    error_ = "unexpected argument \"" + positional_.front() + "\"";
  return Ok();
}

std::string CommandLine::Get(const std::string& option, const std::string& fallback) const {
  auto it = values_.find(option);
  return it == values_.end() ? fallback : it->second;
}

std::optional<long long> CommandLine::GetInt(const std::string& option) {
  if (!Has(option)) return std::nullopt;
  const std::string v = Get(option);
  long long out = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
  // The end test rejects trailing text such as 12x; ec catches empty or overflowing text.
  if (ec != std::errc() || end != v.data() + v.size()) {
    error_ = "--" + option + " needs a whole number, not \"" + v + "\"";
    return std::nullopt;
  }
  return out;
}

std::optional<double> CommandLine::GetNumber(const std::string& option) {
  if (!Has(option)) return std::nullopt;
  const std::string v = Get(option);
  char* end = nullptr;
  double out = std::strtod(v.c_str(), &end);
  // strtod reports no error for empty text, hence the separate test.
  if (v.empty() || end != v.c_str() + v.size()) {
    error_ = "--" + option + " needs a number, not \"" + v + "\"";
    return std::nullopt;
  }
  return out;
}

}  // namespace kelvaron::app

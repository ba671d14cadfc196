/*
 * Parses a shader file in three stages. Expander first replaces the #include lines by the text
 * they name, giving one flat list of lines that remember their file and line number.
 * ParseShaderSource then walks that list as a state machine, sending code to the common part or to
 * the current stage or kernel, while Section adds the #line directives. Last, the finished
 * sections are checked and scanned for uniform names and compute group sizes. The first error ends
 * the parse and leaves the output partly filled.
 */
#include "engine/rendering/shader_source.hpp"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>

namespace kelvaron {
namespace {

// `file` indexes ShaderSource::files and `line` counts from 1, so error messages and #line
// directives can both be made from it.
struct SourceLine {
  std::string text;
  int file;
  int line;
};

std::string Trim(const std::string& s) {
  auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// Splits "#word rest" into word and rest; false for lines that are not directives.
bool SplitDirective(const std::string& line, std::string& word, std::string& rest) {
  std::string t = Trim(line);
  if (t.size() < 2 || t[0] != '#') return false;
  auto end = t.find_first_of(" \t", 1);
  // The word ends at the first blank after '#', so "#pass Main" gives "pass" and "Main". For "#
  // define X" the word is empty, which the parser treats as ordinary code.
  word = t.substr(1, end == std::string::npos ? std::string::npos : end - 1);
  rest = end == std::string::npos ? std::string() : Trim(t.substr(end));
  return true;
}

// Flattens includes depth first into one shared list. The file table and the byte count run across
// the whole recursion, so one Expander serves one parse; the reader and the output are held by
// reference and must outlive it.
class Expander {
 public:
  Expander(const IncludeReader& reader, ShaderSource& out) : _reader(reader), _out(out) {}

  bool Expand(const std::string& fileName, const std::string& text, int depth,
              std::vector<SourceLine>& lines, std::string& error) {
    // The root text has depth 0, so 16 levels of includes below it are accepted. A file that
    // includes itself ends here.
    if (depth > 16) {
      error = fileName + ": includes nested too deeply (a cycle?)";
      return false;
    }
    // The root text takes one of the entries too. A file included twice is counted twice, as each
    // inclusion gets its own number.
    if (_out.files.size() >= kMaxIncludes) {
      error = fileName + ": more than " + std::to_string(kMaxIncludes) +
              " includes in one shader (files including each other over and over?)";
      return false;
    }
    // Counts the raw text of each file, include lines as well, and is not reduced when a file is
    // finished.
    _expandedBytes += text.size();
    if (_expandedBytes > kMaxExpandedBytes) {
      error = fileName + ": the shader grows past " + std::to_string(kMaxExpandedBytes >> 20) +
              " MiB with its includes";
      return false;
    }
    // The number is taken before any nested include adds its own, so the lines after an include
    // still carry this file's number.
    int file = static_cast<int>(_out.files.size());
    _out.files.push_back(fileName);
    std::istringstream in(text);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
      std::string word, rest;
      // Includes are expanded before any #if is looked at, so one inside a disabled block is read
      // as well and must exist.
      if (SplitDirective(line, word, rest) && word == "include") {
        std::string name = rest;
        // Drops the opening mark and the last character, so "common.glsl" in quotes or angle
        // brackets gives the bare name. A name without marks is used as written.
        if (name.size() >= 2 && (name.front() == '"' || name.front() == '<'))
          name = name.substr(1, name.size() - 2);
        std::string resolved, included;
        if (!_reader || !_reader(fileName, name, resolved, included)) {
          error = fileName + ":" + std::to_string(n) + ": cannot include \"" + name + "\"";
          return false;
        }
        if (!Expand(resolved, included, depth + 1, lines, error)) return false;
        continue;
      }
      lines.push_back({line, file, n});
    }
    return true;
  }

 private:
  // Far beyond any real shader, so that includes repeated at every level (each file including
  // the next eight times) end with an error instead of growing without bound.
  static constexpr std::size_t kMaxIncludes = 256;
  static constexpr std::size_t kMaxExpandedBytes = std::size_t(4) << 20;

  const IncludeReader& _reader;
  ShaderSource& _out;
  std::size_t _expandedBytes = 0;
};

// Appends a line to a section, with a #line directive whenever the source position jumps.
class Section {
 public:
  void Add(const SourceLine& l) {
    if (l.file != _file || l.line != _next) {
      _text += "#line " + std::to_string(l.line) + " " + std::to_string(l.file) + "\n";
      _file = l.file;
    }
    _text += l.text;
    _text += '\n';
    _next = l.line + 1;
  }
  std::string Take() {
    // Forgetting the position makes the next section open with its own #line, even if its first
    // line directly follows the last one added.
    _file = -1;
    _next = -1;
    return std::move(_text);
  }

 private:
  std::string _text;
  int _file = -1;
  int _next = -1;
};

bool IsWordChar(char c) {
  // The cast matters: isalnum is undefined for negative values, which a plain char can hold for
  // bytes outside ASCII.
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}
bool IsSpace(char c) {
  // Line breaks count as space, so a declaration spread over several lines is still recognized.
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// A cursor over code for the scanners below: each step looks at characters once, so their cost
// is linear in the code whatever it holds.
struct Scan {
  const std::string& code;
  std::size_t at = 0;

  bool End() const { return at >= code.size(); }
  std::size_t Spaces() {
    const std::size_t start = at;
    while (!End() && IsSpace(code[at])) ++at;
    return at - start;
  }
  std::string Word() {
    const std::size_t start = at;
    while (!End() && IsWordChar(code[at])) ++at;
    return code.substr(start, at - start);
  }
  // Moves past the next `word` that stands on its own; false when there is none.
  bool Find(const char* word) {
    const std::size_t n = std::char_traits<char>::length(word);
    for (;;) {
      const std::size_t found = code.find(word, at);
      if (found == std::string::npos) {
        at = code.size();
        return false;
      }
      at = found + n;
      // Only the character before the match is tested, which rejects "myuniform". What follows is
      // up to the caller: CollectUniforms asks for a space, and so passes over "uniformScale".
      if (found == 0 || !IsWordChar(code[found - 1])) return true;
    }
  }
};

// Names declared by "uniform <type> a, b[4];" and "layout(...) uniform highp sampler2D t;";
// uniform blocks ("uniform Name { ... }") declare none.
void CollectUniforms(const std::string& code, std::set<std::string>& names) {
  Scan scan{code};
  while (scan.Find("uniform")) {
    // Rejected candidates go back to just behind the keyword, so a "uniform" further on in the
    // skipped text is still found.
    const std::size_t resume = scan.at;
    if (scan.Spaces() == 0) continue;
    std::string type = scan.Word();
    if (type == "lowp" || type == "mediump" || type == "highp") {
      // A precision qualifier, unless what follows leaves it standing as the type itself.
      const std::size_t afterQualifier = scan.at;
      // In "uniform highp sampler2D t;" the word after highp is followed by a space, so it is the
      // type and the list starts at t. In "uniform highp t;" a semicolon follows, so the cursor
      // goes back and t is read as the name.
      if (scan.Spaces() > 0 && !scan.Word().empty() && !scan.End() && IsSpace(code[scan.at]))
        type = "qualified";
      else
        scan.at = afterQualifier;
    }
    if (type.empty() || scan.Spaces() == 0) {
      scan.at = resume;
      continue;
    }
    const std::size_t listStart = scan.at;
    // Whichever comes first decides: a semicolon ends a list of names, a brace opens a uniform
    // block, whose members are not collected.
    const std::size_t listEnd = code.find_first_of(";{", listStart);
    if (listEnd == std::string::npos || code[listEnd] == '{' || listEnd == listStart) {
      scan.at = resume;
      continue;
    }
    // Each item of the list: its leading word is the name ("b" of "b[4]").
    for (std::size_t item = listStart; item < listEnd;) {
      std::size_t comma = code.find(',', item);
      // A comma beyond the semicolon belongs to later code, so the last item ends at listEnd. For
      // "a, b[4];" the items are "a" and " b[4]", giving a and b.
      if (comma == std::string::npos || comma > listEnd) comma = listEnd;
      std::size_t k = item;
      while (k < comma && IsSpace(code[k])) ++k;
      const std::size_t nameStart = k;
      while (k < comma && IsWordChar(code[k])) ++k;
      if (k > nameStart) names.insert(code.substr(nameStart, k - nameStart));
      item = comma + 1;
    }
    scan.at = listEnd + 1;
  }
}

// "layout(local_size_x = 8, local_size_y = 8) in;"; axes not given are 1.
std::array<int, 3> ThreadGroupSize(const std::string& code) {
  std::array<int, 3> size{1, 1, 1};
  for (std::size_t at = code.find("local_size_"); at != std::string::npos;
       at = code.find("local_size_", at + 1)) {
    // "local_size_" has 11 characters, so this is the axis letter; x, y and z map to 0, 1 and 2.
    std::size_t k = at + 11;
    if (k >= code.size() || code[k] < 'x' || code[k] > 'z') continue;
    const std::size_t axis = std::size_t(code[k] - 'x');
    ++k;
    while (k < code.size() && IsSpace(code[k])) ++k;
    // Anything but '=' after the letter, as in "local_size_x_id", is not a size given here.
    if (k >= code.size() || code[k] != '=') continue;
    ++k;
    while (k < code.size() && IsSpace(code[k])) ++k;
    long long value = 0;
    std::size_t digits = 0;
    // Capping at 1048576 after each digit keeps a long run of digits from overflowing.
    for (; k < code.size() && std::isdigit(static_cast<unsigned char>(code[k])); ++k, ++digits)
      value = std::min(value * 10 + (code[k] - '0'), 1LL << 20);  // the driver rejects any more
    // Without digits, for example with a named constant, the axis keeps its earlier value, which
    // starts as 1.
    if (digits > 0) size[axis] = int(value);
  }
  return size;
}

}  // namespace

bool ParseShaderSource(const std::string& fileName, const std::string& text,
                       const IncludeReader& readInclude, ShaderSource& out, std::string& error) {
  out = ShaderSource{};
  std::vector<SourceLine> lines;
  Expander expander(readInclude, out);
  if (!expander.Expand(fileName, text, 0, lines, error)) return false;

  enum class Where { Common, Vertex, Fragment, Kernel, PassHeader };
  Where where = Where::Common;
  Section common, stage;
  // Stores the finished stage text where the current state says. It must run before `where`
  // changes and before a new pass or kernel is pushed, because back() would otherwise be the wrong
  // entry. In the common part and in a pass header nothing has been gathered to store.
  auto flush = [&] {
    std::string code = stage.Take();
    if (where == Where::Vertex) out.passes.back().vertex = std::move(code);
    else if (where == Where::Fragment) out.passes.back().fragment = std::move(code);
    else if (where == Where::Kernel) out.kernels.back().code = std::move(code);
  };
  // Names the file the line came from, so an error inside an include points there and not at the
  // root shader.
  auto fail = [&](const SourceLine& l, const std::string& message) {
    error = out.files[static_cast<std::size_t>(l.file)] + ":" + std::to_string(l.line) + ": " +
            message;
    return false;
  };

  for (const SourceLine& l : lines) {
    std::string word, rest;
    if (!SplitDirective(l.text, word, rest)) {
      if (where == Where::Common) common.Add(l);
      else if (where == Where::PassHeader) {
        // Blank lines and // comments may stand between #pass and its stages; other text would
        // belong to no stage and is refused.
        if (!Trim(l.text).empty() && Trim(l.text).rfind("//", 0) != 0)
          return fail(l, "code between #pass and its #vertex or #fragment section");
      } else stage.Add(l);
      continue;
    }
    if (word == "compute") {
      // Together with the checks at #pass and #kernel this keeps a file to one kind: passes or
      // kernels, not both.
      if (!out.passes.empty() || !out.kernels.empty())
        return fail(l, "#compute must come before any #pass or #kernel");
      out.compute = true;
    } else if (word == "queue") {
      if (!ParseRenderQueue(rest, out.queue)) return fail(l, "unknown render queue \"" + rest + "\"");
    } else if (word == "keywords") {
      std::istringstream names(rest);
      // Names are appended, so several #keywords lines add up.
      for (std::string k; names >> k;) out.keywords.push_back(k);
    } else if (word == "pass") {
      if (out.compute) return fail(l, "#pass in a compute file (use #kernel)");
      flush();
      // The count is read before the new pass is added, so an unnamed first pass is called "Pass0"
      // and an unnamed third one "Pass2".
      out.passes.push_back({rest.empty() ? "Pass" + std::to_string(out.passes.size()) : rest, {},
                            {}, {}});
      where = Where::PassHeader;
    } else if (word == "state") {
      if (out.passes.empty() || where != Where::PassHeader)
        return fail(l, "#state must follow #pass, before the pass's stages");
      std::istringstream items(rest);
      for (std::string item; items >> item;) {
        // Items are split at blanks, so "blend=alpha" becomes key blend and value alpha, while
        // "blend = alpha" fails at its first item. Several #state lines in one header all apply to
        // the same pass.
        auto eq = item.find('=');
        if (eq == std::string::npos) return fail(l, "expected key=value, got \"" + item + "\"");
        std::string message;
        if (!ApplyRenderStateItem(out.passes.back().state, item.substr(0, eq), item.substr(eq + 1),
                                  message))
          return fail(l, message);
      }
    } else if (word == "vertex" || word == "fragment") {
      if (out.passes.empty()) return fail(l, "#" + word + " outside a #pass");
      flush();
      where = word == "vertex" ? Where::Vertex : Where::Fragment;
    } else if (word == "kernel") {
      if (!out.compute) return fail(l, "#kernel in a file that does not start with #compute");
      if (rest.empty()) return fail(l, "#kernel needs a name");
      flush();
      out.kernels.push_back({rest, {}, {}});
      where = Where::Kernel;
    } else if (word == "shader") {
      // A name for readers of the file; the index decides which name finds it.
    } else {
      // Ordinary preprocessor lines (#define, #if, ...) belong to the code.
      if (where == Where::Common) common.Add(l);
      else if (where == Where::PassHeader) return fail(l, "code between #pass and its stages");
      else stage.Add(l);
    }
  }
  // No directive follows the last section, so it has to be stored here, ahead of the checks below
  // that read it.
  flush();
  out.common = common.Take();

  if (!out.compute && out.passes.empty()) {
    error = fileName + ": no #pass in the shader";
    return false;
  }
  if (out.compute && out.kernels.empty()) {
    error = fileName + ": no #kernel in the compute shader";
    return false;
  }
  for (auto& pass : out.passes)
    if (pass.fragment.empty()) {
      error = fileName + ": pass \"" + pass.name + "\" has no #fragment section";
      return false;
    }
  // The shared code is scanned once on its own, since it is not part of the stage texts. The set
  // merges names declared in several stages.
  CollectUniforms(out.common, out.uniforms);
  for (auto& pass : out.passes) {
    CollectUniforms(pass.vertex, out.uniforms);
    CollectUniforms(pass.fragment, out.uniforms);
  }
  for (auto& kernel : out.kernels) {
    CollectUniforms(kernel.code, out.uniforms);
    // Only the kernel's own section is searched, so the layout line has to stand after its
    // #kernel.
    kernel.threadGroupSize = ThreadGroupSize(kernel.code);
  }
  return true;
}

}  // namespace kelvaron

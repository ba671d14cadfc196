/*
 * Turns shader names and GLSL files into Shader objects. A name goes through an index, built on
 * first use for each asset root, to a path that Assets loads; the loader registered here reads the
 * text, names the shader by a reverse search of the same index and has ParseShaderSource split it.
 * Includes come back into this code through the reader that ShaderIncludeReader returns. An
 * unreadable file gives no shader, while a file that fails to parse still gives one, carrying its
 * error.
 */
#include "engine/rendering/shader.hpp"

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/file_read.hpp"
#include "core/log.hpp"
#include "engine/assets.hpp"
#include "engine/engine.hpp"
#include "engine/json_file.hpp"

namespace kelvaron {
namespace fs = std::filesystem;

namespace {

// 4 MiB, that is 4194304 bytes. It is passed for each file read, so a shader and its includes are
// measured one by one here; the Expander in shader_source.cpp limits their sum.
constexpr std::size_t kMaxShaderFileBytes = std::size_t(4) << 20;

// "#shader <name>" near the top of a shader file names it too.
std::string DeclaredName(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  // Only the first 20 lines are looked at, which keeps the index build from reading whole files.
  for (int n = 0; n < 20 && std::getline(in, line); ++n) {
    const auto start = line.find_first_not_of(" \t");
    // The eight characters include one space, so a bare "#shader" does not match. Leading blanks
    // are allowed: "  #shader Hidden/Glow \r" gives "Hidden/Glow" once the tail is trimmed.
    if (start == std::string::npos || line.compare(start, 8, "#shader ") != 0) continue;
    std::string name = line.substr(start + 8);
    while (!name.empty() && (name.back() == '\r' || name.back() == ' ' || name.back() == '\t'))
      name.pop_back();
    const auto first = name.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : name.substr(first);
  }
  return {};
}

// The index, built once per asset root: the names that shader files declare, then the entries of
// shaders/index.json (which win when both name the same shader).
const std::map<std::string, std::string>& Index(Assets& assets) {
  // Kept for the life of the process, so shader files added or renamed after the first lookup are
  // not seen. Map nodes do not move, which keeps the returned references valid when another root
  // is added.
  static std::map<std::string, std::map<std::string, std::string>> byRoot;
  const std::string root = assets.Root().string();
  auto it = byRoot.find(root);
  if (it != byRoot.end()) return it->second;
  // The entry exists before the scan starts, so the early returns below leave a usable index, and
  // their errors are logged once rather than on every lookup.
  auto& index = byRoot[root];
  const fs::path folder = assets.Root() / "shaders";
  std::error_code ec;
  // With the error code form, a missing folder yields the end iterator and the loop does not run;
  // an error while advancing ends the walk with the names found so far.
  for (auto entry = fs::recursive_directory_iterator(folder, ec);
       !ec && entry != fs::recursive_directory_iterator(); entry.increment(ec)) {
    if (!entry->is_regular_file() || entry->path().extension() != ".glsl") continue;
    const std::string name = DeclaredName(entry->path());
    // Paths are stored relative to the asset root with forward slashes: fx/glow.glsl inside the
    // folder becomes "shaders/fx/glow.glsl".
    if (!name.empty())
      index[name] = "shaders/" + fs::relative(entry->path(), folder).generic_string();
  }
  const fs::path path = folder / "index.json";
  std::error_code exists;
  // Having no index.json is normal; the declared names then serve alone.
  if (!fs::exists(path, exists)) return index;
  auto entries = json::ReadFile(path);
  if (!entries) {
    Log::Error(entries.Error());
    return index;
  }
  if (!entries->is_object()) {
    Log::Error(path.string() + ": the shader index maps shader names to files, got " +
               json::Describe(*entries));
    return index;
  }
  for (auto e = entries->begin(); e != entries->end(); ++e) {
    // A bad entry is logged and skipped, and the remaining entries still count.
    if (!e.value().is_string()) {
      Log::Error(path.string() + ": /" + json::PointerToken(e.key()) + " (shader \"" + e.key() +
                 "\"): expected the shader's file under shaders/, got " +
                 json::Describe(e.value()));
      continue;
    }
    index[e.key()] = "shaders/" + e.value().get<std::string>();
  }
  return index;
}

std::string NameFromIndex(Assets& assets, const fs::path& file) {
  // Both sides are made canonical so that different spellings of one path compare equal. If
  // several names lead to the file, the first in map order is taken; if none does, glow.glsl is
  // called "glow".
  for (auto& [name, path] : Index(assets))
    if (fs::weakly_canonical(assets.Root() / path) == fs::weakly_canonical(file)) return name;
  return file.stem().string();
}

// The initializer runs during static initialization, which is what registers the loader; the bool
// only gives that call a place to happen.
const bool kShaderLoader = Assets::RegisterLoader<Shader>(
    [](Assets& assets, const fs::path& path, std::string& error) -> std::shared_ptr<Object> {
      std::string text;
      if (!ReadShaderFile(path, text)) {
        error = "cannot read shader " + path.string();
        return nullptr;
      }
      auto shader = std::make_shared<Shader>();
      shader->SetName(NameFromIndex(assets, path));
      shader->Load(path.string(), text, &assets);
      // A parse failure is logged but the shader is still returned, so callers must test IsValid
      // and not just for null.
      if (!shader->IsValid()) Log::Error("Shader \"" + shader->Name() + "\": " + shader->Error());
      return shader;
    });

}  // namespace

bool ReadShaderFile(const fs::path& path, std::string& text) {
  auto read = ReadRegularFile(path, kMaxShaderFileBytes);
  if (!read) return false;
  text = std::move(read).Value();
  return true;
}

IncludeReader ShaderIncludeReader(Assets* assets) {
  // The lambda keeps the raw assets pointer, so the reader must not outlive it. Null is allowed
  // and leaves only the folder of the including file to search.
  return [assets](const std::string& including, const std::string& name, std::string& resolved,
                  std::string& text) {
    std::vector<fs::path> candidates;
    if (!including.empty()) candidates.push_back(fs::path(including).parent_path() / name);
    if (assets) candidates.push_back(assets->Root() / "shaders" / name);
    for (const fs::path& p : candidates) {
      std::error_code ec;
      if (fs::is_regular_file(p, ec) && ReadShaderFile(p, text)) {
        // The normalized path becomes the including name for nested includes, so those resolve
        // from the folder of the file that was actually found.
        resolved = p.lexically_normal().string();
        return true;
      }
    }
    return false;
  };
}

std::string ShaderIndexLookup(Assets& assets, const std::string& name) {
  const auto& index = Index(assets);
  auto it = index.find(name);
  return it == index.end() ? std::string() : it->second;
}

std::shared_ptr<Shader> Shader::Find(Assets& assets, const std::string& name, std::string* error) {
  std::string path = ShaderIndexLookup(assets, name);
  // A name that is not in the index is tried as an asset path.
  if (path.empty()) path = name;
  std::string err;
  auto shader = assets.Load<Shader>(path, &err);
  if (!shader && error) *error = "shader \"" + name + "\" not found (" + err + ")";
  return shader;
}

std::shared_ptr<Shader> Shader::Find(const std::string& name) {
  Engine* engine = Engine::Current();
  if (!engine) return nullptr;
  std::string error;
  auto shader = Find(engine->GetAssets(), name, &error);
  if (!shader) Log::Error(error);
  return shader;
}

std::shared_ptr<Shader> Shader::FromSource(const std::string& name, const std::string& text,
                                           Assets* assets) {
  auto shader = std::make_shared<Shader>();
  shader->SetName(name);
  shader->Load(name, text, assets);
  return shader;
}

// Also works on a shader that was loaded before: the old error, source and programs are all
// replaced.
void Shader::Load(const std::string& fileName, const std::string& text, Assets* assets) {
  _error.clear();
  if (!ParseShaderSource(fileName, text, ShaderIncludeReader(assets), _source, _error)) {
    // A failed parse leaves in _source what it had gathered up to the error; dropping passes and
    // kernels keeps anyone from drawing with half a shader.
    _source.passes.clear();
    _source.kernels.clear();
  }
  // Programs compiled from the former source no longer match, so the handle is dropped.
  _gpu.reset();
}

int Shader::FindPass(const std::string& passName) const {
  // If passes share a name, the one earliest in the file is found.
  for (std::size_t i = 0; i < _source.passes.size(); ++i)
    if (_source.passes[i].name == passName) return static_cast<int>(i);
  return -1;
}

}  // namespace kelvaron

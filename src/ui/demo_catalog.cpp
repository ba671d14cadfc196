#include "ui/demo_catalog.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/log.hpp"
#include "engine/engine.hpp"
#include "engine/object_template.hpp"
#include "engine/reflection.hpp"
#include "engine/rendering/material.hpp"
#include "engine/rendering/renderer.hpp"
#include "engine/rendering/texture.hpp"
#include "engine/ui/font.hpp"
#include "engine/ui/text_raster.hpp"
#include "engine/ui/ui_system.hpp"
#include "ui/scene_button.hpp"
#include "ui/scene_switcher.hpp"

namespace kelvaron {
namespace {

using Json = nlohmann::json;

// Colours for demos that name none, in carousel order.
const Color kPalette[] = {{0.16f, 0.47f, 0.85f}, {0.90f, 0.45f, 0.13f}, {0.18f, 0.62f, 0.42f},
                          {0.62f, 0.31f, 0.80f}, {0.84f, 0.24f, 0.33f}, {0.10f, 0.60f, 0.68f},
                          {0.80f, 0.62f, 0.10f}, {0.40f, 0.44f, 0.52f}};

// Takes three or four numbers, with alpha 1 when the fourth is absent; on failure out keeps its
// value.
bool ReadColor(const Json& j, Color& out) {
  if (!j.is_array() || j.size() < 3 || j.size() > 4) return false;
  for (const auto& x : j)
    if (!x.is_number()) return false;
  out = Color(j[0].get<float>(), j[1].get<float>(), j[2].get<float>(),
              j.size() == 4 ? j[3].get<float>() : 1.0f);
  return true;
}

// What the carousel needs of one scene file; a file that cannot be read still makes an entry, so
// that choosing it shows the failure as any broken scene would.
DemoCatalog::Demo ReadDemo(const std::filesystem::path& file, bool& hasColor) {
  DemoCatalog::Demo d;
  d.file = file;
  // Set before any parsing, so an entry that returns early with an error still has a name and
  // caption.
  d.name = d.caption = file.stem().string();
  hasColor = false;
  std::ifstream in(file);
  std::stringstream text;
  // A file that cannot be opened yields empty text, which the parser rejects, so it ends in the
  // same error path as malformed JSON.
  text << in.rdbuf();
  Json j;
  try {
    j = Json::parse(text.str());
  } catch (const Json::exception& e) {
    d.error = "not valid JSON (" + std::string(e.what()) + ")";
    return d;
  }
  if (!j.is_object()) {
    d.error = "a scene file holds an object";
    return d;
  }
  // The name also becomes the caption, so this must run before the caption is read, or it would
  // overwrite it.
  if (auto it = j.find("name"); it != j.end() && it->is_string()) d.name = d.caption = *it;
  if (auto it = j.find("caption"); it != j.end() && it->is_string()) d.caption = *it;
  if (auto it = j.find("color"); it != j.end()) {
    hasColor = ReadColor(*it, d.color);
    // A bad colour is only a warning: d.error stays empty, and with hasColor false the demo gets a
    // palette colour.
    if (!hasColor) Log::Warning(file.string() + ": /color: expected [r, g, b] from 0 to 1");
  }
  return d;
}

// Coverage of a rounded square of side `size` and corner radius `r` at the pixel centre (x, y).
float RoundedCoverage(int x, int y, int size, float r) {
  // px and py measure how far the pixel lies beyond the straight part of each side, and outside is
  // the signed distance to the rounded edge. For size 100 and radius 16, the corner pixel (0, 0)
  // has px = py = 15.5, a distance of about 5.9 and coverage 0; (0, 50) gives -0.5 and coverage 1.
  // The half-pixel offset makes the edge fade over one pixel.
  const float half = static_cast<float>(size) * 0.5f;
  const float px = std::abs(static_cast<float>(x) + 0.5f - half) - (half - r);
  const float py = std::abs(static_cast<float>(y) + 0.5f - half) - (half - r);
  const float outside =
      std::hypot(std::max(px, 0.0f), std::max(py, 0.0f)) + std::min(std::max(px, py), 0.0f) - r;
  return std::clamp(0.5f - outside, 0.0f, 1.0f);
}

// Splits a caption into two lines at the space nearest its middle.
// The caption's words in lines no wider than `width` at a pixel size (a longer word stands alone).
std::vector<std::string> WrapWords(Font& font, const std::string& caption, int pixelSize,
                                   float width) {
  std::vector<std::string> lines;
  std::istringstream words(caption);
  for (std::string word; words >> word;) {
    if (!lines.empty() && MeasureText(font, lines.back() + " " + word, pixelSize) <= width)
      lines.back() += " " + word;
    else
      lines.push_back(word);
  }
  return lines;
}

// The caption's lines at the largest pixel size from `largest` down to `smallest` at which it
// fits in `maxLines`; at the smallest size the lines beyond the last end in "...".
std::vector<std::string> CardLines(Font& font, const std::string& caption, int largest,
                                   int smallest, int maxLines, float width, int& pixelSize) {
  std::vector<std::string> lines;
  for (pixelSize = largest; pixelSize >= smallest; --pixelSize) {
    lines = WrapWords(font, caption, pixelSize, width);
    if (static_cast<int>(lines.size()) <= maxLines) return lines;
  }
  pixelSize = smallest;
  lines.resize(maxLines);
  lines.back() += "...";
  return lines;
}

}  // namespace

std::vector<DemoCatalog::Demo> DemoCatalog::ListDemos(const std::filesystem::path& folder,
                                                      const std::vector<std::string>& order) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  // With ec, a folder that cannot be opened gives an empty listing instead of an exception.
  for (auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  if (ec)
    Log::Warning("No demo scenes: cannot list " + folder.string() + " (" + ec.message() + ")");
  // Directory order is unspecified; sorting fixes both the order of unlisted demos and which of
  // two equal names comes first.
  std::sort(files.begin(), files.end());

  std::vector<Demo> demos;
  std::vector<bool> colored;
  std::map<std::string, std::filesystem::path> seen;
  for (const auto& file : files) {
    bool hasColor = false;
    Demo d = ReadDemo(file, hasColor);
    if (!d.error.empty()) Log::Warning("Demo scene " + file.string() + ": " + d.error);
    // emplace leaves the earlier entry in place, so the warning can name both files.
    if (auto [it, added] = seen.emplace(d.name, file); !added) {
      Log::Warning("Demo scenes " + it->second.string() + " and " + file.string() +
                   " are both named \"" + d.name + "\"; the carousel lists the first");
      continue;
    }
    demos.push_back(std::move(d));
    // Runs parallel to demos, so it is filled only for the demos that were kept.
    colored.push_back(hasColor);
  }
  // Named demos first, in the given order; the rest keep the order of their files.
  std::vector<std::size_t> index(demos.size());
  for (std::size_t i = 0; i < index.size(); ++i) index[i] = i;
  auto rank = [&](std::size_t i) {
    auto it = std::find(order.begin(), order.end(), demos[i].name);
    // Names missing from the order all share the rank after the last listed one. With order B, A
    // and files A, C, B the ranks are 1, 2, 0, giving B, A, C.
    return it == order.end() ? order.size() : static_cast<std::size_t>(it - order.begin());
  };
  // Stability is what keeps demos of equal rank in file order.
  std::stable_sort(index.begin(), index.end(),
                   [&](std::size_t a, std::size_t b) { return rank(a) < rank(b); });
  std::vector<Demo> sorted;
  for (std::size_t i : index) {
    sorted.push_back(demos[i]);
    // The colour follows the final position, so it can be assigned only after sorting; the ninth
    // demo takes the first colour again.
    if (!colored[i]) sorted.back().color = kPalette[(sorted.size() - 1) % std::size(kPalette)];
  }
  return sorted;
}

Image8 DemoCatalog::DrawCard(int size, const std::string& caption, const Color& color, Font* font) {
  size = std::max(16, size);
  Image8 card(size, size, 4);
  const float radius = static_cast<float>(size) * 0.16f;
  for (int y = 0; y < size; ++y) {
    // A soft top-to-bottom shade gives the flat card some depth.
    const float shade = 1.12f - 0.3f * static_cast<float>(y) / static_cast<float>(size);
    for (int x = 0; x < size; ++x) {
      const float a = RoundedCoverage(x, y, size, radius);
      card.At(x, y, 0) = static_cast<std::uint8_t>(std::clamp(color.r * shade, 0.0f, 1.0f) * 255);
      card.At(x, y, 1) = static_cast<std::uint8_t>(std::clamp(color.g * shade, 0.0f, 1.0f) * 255);
      card.At(x, y, 2) = static_cast<std::uint8_t>(std::clamp(color.b * shade, 0.0f, 1.0f) * 255);
      card.At(x, y, 3) = static_cast<std::uint8_t>(std::lround(a * color.a * 255));
    }
  }
  if (!font) return card;
  const int margin = size / 10;
  // Captions shrink to fit the card only down to a size that stays legible on a card seen small
  // and to the side of the carousel; longer ones wrap onto more lines instead.
  int pixelSize = 0;
  const std::vector<std::string> lines =
      CardLines(*font, caption, size / 6, std::max(8, size / 9), 4,
                static_cast<float>(size - 2 * margin), pixelSize);
  const int lineHeight = pixelSize * 5 / 4;
  const int top = (size - lineHeight * static_cast<int>(lines.size())) / 2;
  for (std::size_t i = 0; i < lines.size(); ++i)
    DrawTextCentered(
        card, *font, lines[i], pixelSize,
        {margin, top + lineHeight * static_cast<int>(i), size - 2 * margin, lineHeight},
        Color(1, 1, 1, 1));
  return card;
}

void DemoCatalog::OnCreate() {
  _demos = ListDemos(GetEngine().GetAssets().Root() / DemosFolder, Order);
  if (_demos.empty()) return;
  // The demos stay listed in _demos even though no items are built.
  if (!ItemTemplate) {
    Log::Warning("DemoCatalog on '" + GetObject().Name() + "' has no ItemTemplate; the carousel " +
                 "shows no demos");
    return;
  }
  Font* font = nullptr;
  // Without a UI system the font stays null and the cards are drawn without captions.
  if (auto* ui = GetEngine().Service<UiSystem>()) font = ui->Fonts().Get().get();
  for (std::size_t i = 0; i < _demos.size(); ++i) BuildItem(_demos[i], static_cast<int>(i), font);
}

// demo is the entry in _demos itself, so the created item is recorded there.
void DemoCatalog::BuildItem(Demo& demo, int index, Font* font) {
  Engine& engine = GetEngine();
  SceneObject* pivot = engine.CreateObject("Pivot " + demo.name, GetObject().GetScene());
  pivot->GetTransform().SetParent(&GetTransform(), false);
  // Item 2 at a step of 4.5 sits at -9 and comes to the front when the ring turns to +9. The ring
  // snaps in steps of CarouselMovement::kItemAngleStep, so a different ItemAngleStep would put
  // items between its stops.
  pivot->GetTransform().SetLocalEulerAngles(Vec3(0, -ItemAngleStep * static_cast<float>(index), 0));
  SceneObject* item = engine.Instantiate(*ItemTemplate, &pivot->GetTransform());
  // The pivot already exists here, so a failed copy leaves an empty place on the ring and the
  // other items keep their angles.
  if (!item) return;
  demo.item = item;
  if (auto* button = item->GetComponent<SceneButton>()) {
    button->SceneName = demo.name;
    button->SceneLabel = demo.caption;
  } else {
    Log::Warning("The carousel item template " + ItemTemplate->Path() + " has no SceneButton");
  }
  Renderer* renderer = nullptr;
  // The card goes on the first renderer found; without one, or without a material, the item keeps
  // the template's look.
  for (Renderer* r : item->GetComponentsInChildren<Renderer>()) {
    renderer = r;
    break;
  }
  Material* material = renderer ? renderer->GetMaterial() : nullptr;
  if (!material) return;
  Image8 card = DrawCard(CardTextureSize, demo.caption, demo.color, font);
  // Textures keep their bottom row first.
  card.FlipRows();
  auto texture = std::make_shared<Texture2D>(card.width, card.height, TextureFormat::RGBA8, true);
  texture->LoadRawTextureData(card.pixels.data(), card.pixels.size());
  texture->SetWrap(WrapMode::Clamp);
  texture->SetFilter(FilterMode::Trilinear);
  texture->SetName("Card " + demo.name);
  material->SetTexture("_MainTex", texture);
  // Moved only after the material has been given the texture, since the move empties the local
  // pointer.
  _cards.push_back(std::move(texture));
}

void DemoCatalog::Start() {
  // The ring starts on the first demo; a different start scene would be switched away from as
  // soon as the ring has rested.
  SceneSwitcher* switcher = SceneSwitcher::Instance.Get();
  // This only warns and leaves StartScene as it is; a missing switcher, an empty demo list or an
  // empty start scene passes silently.
  if (switcher && !_demos.empty() && !switcher->StartScene.empty() &&
      switcher->StartScene != _demos.front().name)
    Log::Warning("The start scene \"" + switcher->StartScene +
                 "\" is not the carousel's first demo (\"" + _demos.front().name +
                 "\"); the carousel will switch to it once it has rested");
}

KELVARON_REGISTER_CLASS(DemoCatalog, [](auto& c) {
  c.Field("ItemTemplate", &DemoCatalog::ItemTemplate);
  c.Field("DemosFolder", &DemoCatalog::DemosFolder);
  c.Field("Order", &DemoCatalog::Order);
  c.Field("ItemAngleStep", &DemoCatalog::ItemAngleStep);
  c.Field("CardTextureSize", &DemoCatalog::CardTextureSize);
})

}  // namespace kelvaron

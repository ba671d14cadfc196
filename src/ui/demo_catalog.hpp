#pragma once
// The carousel's items, one per demo scene file. On creation it lists the scene files in
// DemosFolder (under the asset root) and builds, for each, a pivot under this object turned to the
// demo's place on the ring, holding a copy of ItemTemplate: a card that shows the demo's caption
// on its colour, with the SceneButton that names the demo's scene. Adding a demo file adds an
// item; nothing else needs to change.
//
// A demo file may carry, besides "name" and "objects", an optional "caption" (the card's text and
// the carousel's label; the name by default) and "color" ([r, g, b] from 0 to 1) at its top level.
// The demos named in Order come first, in that order; the others follow by file name. The first
// demo sits where the ring starts, so the base scene's start scene should be the first demo.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/image.hpp"
#include "core/math.hpp"
#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace kelvaron {

class Font;
class ObjectTemplate;
class SceneObject;
class Texture2D;

class DemoCatalog : public Component {
 public:
  struct Demo {
    std::string name;     // the scene's name, as the scene switcher loads it
    std::string caption;  // what the card and the carousel's label show
    Color color;
    std::filesystem::path file;
    std::string error;  // why the file could not be read; such a demo is listed by its file name
    Ref<SceneObject> item;  // the carousel item: collider, SceneButton, card
  };

  std::shared_ptr<ObjectTemplate> ItemTemplate;
  std::string DemosFolder = "scenes/demos";
  std::vector<std::string> Order;
  float ItemAngleStep = 4.5f;  // degrees between neighbouring items, as the carousel steps
  int CardTextureSize = 192;   // pixels of a card's square texture

  void OnCreate() override;
  void Start() override;

  const std::vector<Demo>& Demos() const { return _demos; }
  // The demos in a folder, in carousel order (see above); duplicate names are dropped with a
  // warning.
  static std::vector<Demo> ListDemos(const std::filesystem::path& folder,
                                     const std::vector<std::string>& order);
  // A card picture: the caption in white on a rounded card of the colour, rows from the top.
  static Image8 DrawCard(int size, const std::string& caption, const Color& color, Font* font);

 private:
  void BuildItem(Demo& demo, int index, Font* font);

  std::vector<Demo> _demos;
  std::vector<std::shared_ptr<Texture2D>> _cards;
};

}  // namespace kelvaron

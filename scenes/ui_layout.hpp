#pragma once
// Builds UI trees from JSON descriptions (assets/screens/*.json) under a
// canvas, and binds buttons and sliders to component operations by name.
//
// A screen file:
//   { "styles": { "NAME": { node defaults } },      optional, over theme.json's
//     "nodes": [ node, ... ] }
// A node:
//   "name"      required text; "{var}" in any text is replaced (see include
//               and repeat)
//   "style"     a style name or a list of them, merged under the node's own
//               keys (objects member by member)
//   "active"    false: built hidden
//   "rect"      { "anchor": [x, y], "pivot": [x, y], "pos": [x, y],
//                 "size": [w, h] } or { "stretch": true }; default stretch
//   "image"     { "colour": "#RRGGBB[AA]" or [r, g, b(, a)] in 0..1,
//                 "picture": NAME, "radius": R, "raycast": bool, "fill": 0..1,
//                 "fillDirection": "horizontal" | "vertical" | "radial",
//                 "gradient": { "top": colour, "bottom": colour, "steps": N },
//                 "edge": { "colour": colour, "width": W, "bottom": B } }
//               gradient: N bands from top to bottom colour under the node;
//               edge: the node is drawn in the edge colour and a child "face"
//               inset by W (B at the bottom) in the image colour carries the
//               node's text.
//   "text"      { "text", "size", "colour" (default white), "bold",
//                 "align": "left" | "centre" | "right",
//                 "valign": "top" | "middle" | "bottom", "shadow": bool }
//   "button"    true or { "interactable": bool }
//   "slider"    true or { "min", "max", "value", "interactable" }
//   "input"     { "placeholder", "limit", "text" }
//   "map"       true or { "span": metres across, "headingUp": bool,
//                 "arrow": bool, "background", "road", "route": colours }:
//               a round map (lw::UiMap) in the rect
//   "on"        what the node's button (or slider, on a change) calls, in
//               order: a list of operation names on the default target, or of
//               { "call": NAME, "arg": text or whole number, "target": T }.
//               T is a name connect() is given ("" or absent: the default).
//               A text arg given to an operation that takes a whole number
//               is read as one, so "arg": "{i}" in a repeat passes i.
//               Bound by connect(), once the behaviours exist.
//   "onPress", "onRelease"
//               the same for a held button: when a pointer presses it, and
//               when that pointer lets go (over it or not)
//   "children"  [ node, ... ]
//   "repeat"    { "count": N, "step": [dx, dy] }: N copies, copy i moved by
//               i * step, with "{i}" replaced by i
// A node may instead be { "include": SCREEN, "vars": { "k": "v" } }: the
// nodes of assets/screens/SCREEN.json built in its place, "{k}" replaced;
// "on": { "NODE": calls } gives nodes of that file other "on" calls.
//
// Anything wrong stops with lw::ContentError naming the file, the place in it
// (a JSON pointer such as /nodes/2/children/0/rect/size) and the problem;
// "on" calls that name an unknown target or operation, or an argument the
// operation does not take, stop connect() the same way.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/actions.hpp"
#include "engine/object.hpp"

namespace lw {
class Behaviour;
class Scene;
}  // namespace lw

// Every screen offers the same profile pictures, avatar0 .. avatar5.
inline constexpr int kProfilePictures = 6;

class UiLayout {
 public:
  using Vars = std::map<std::string, std::string>;
  // The behaviours "on" calls go to by target name; "" is the default.
  using Targets = std::map<std::string, lw::Behaviour*>;

  // A call an "on" key asks for, waiting for connect().
  struct Call {
    lw::GameObject* control;
    std::string file;
    std::string path;  // of the entry in "on"
    bool spelledOut;   // an object rather than a bare name
    std::string target;
    std::string operation;
    lw::ActionArg arg;
    enum class List { Click, Press, Release } list = List::Click;
  };

  // Creates the canvas object (a root named `canvasName`).
  explicit UiLayout(lw::Scene& scene, const std::string& canvasName = "Canvas");

  // Builds assetDir()/screens/SCREEN.json under `parent` (default: the canvas).
  void load(const std::string& screen, lw::GameObject* parent = nullptr, const Vars& vars = {});
  // Builds a description held in memory; `fileName` is used in errors, and
  // includes are looked up in `screenDir`.
  void build(const std::string& json, const std::string& fileName, lw::GameObject* parent = nullptr,
             const Vars& vars = {});
  void setScreenDir(std::filesystem::path dir) { screenDir_ = std::move(dir); }

  // Binds the "on" calls of everything built so far, each to the behaviour
  // its target names.
  void connect(const Targets& targets);

  lw::GameObject& canvas() const { return *canvas_; }
  // An object below the canvas by name, or by path "A/B" (B anywhere below
  // A). A missing one is a ContentError naming the files loaded.
  lw::GameObject& require(std::string_view nameOrPath) const;
  template <class T>
  T& require(std::string_view nameOrPath) const;
  // The objects named FIELD[0] .. FIELD[n - 1].
  std::vector<lw::GameObject*> requireList(std::string_view field, int n) const;

 private:
  [[noreturn]] void missing(std::string_view what) const;

  lw::Scene& scene_;
  lw::GameObject* canvas_;
  std::filesystem::path screenDir_;
  std::string files_;  // the files loaded, for errors
  std::vector<Call> calls_;
};

// Appends a binding of `action` on `component` to the button (or, for a
// slider, its change) of the first object in the scene named `object` (or
// path "A/B"). A missing object, control or action, or an argument the
// action does not take, is a ContentError. Call it as ::bind, so that
// argument-dependent lookup does not pick std::bind.
void bind(lw::Scene& scene, std::string_view object, lw::Behaviour& component, const std::string& action,
          const lw::ActionArg& arg = {});

template <class T>
T& UiLayout::require(std::string_view nameOrPath) const {
  lw::GameObject& o = require(nameOrPath);
  if (T* t = o.get<T>()) return *t;
  missing(std::string(nameOrPath) + " has no such component");
}

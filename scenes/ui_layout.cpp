/*
 * Turns JSON screen descriptions into a tree of UI objects in a scene, then ties their controls to
 * operations on behaviours. A build reads the theme's styles first; a FileBuilder then walks the
 * nodes, merges each with its styles, replaces its variables and creates an object with the
 * components it asks for. An include runs a further FileBuilder one level deeper under the same
 * parent. Calls named in "on", "onPress" and "onRelease" are only collected during the build, in a
 * list shared with the nested builders. connect must run afterwards to check them against real
 * targets and attach them.
 */
#include "scenes/ui_layout.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/content.hpp"
#include "engine/render/pictures.hpp"
#include "engine/scene.hpp"
#include "engine/ui.hpp"
#include "engine/ui_map.hpp"

namespace {

using lw::JsonValue;
using nlohmann::json;
using Vars = UiLayout::Vars;

constexpr int kMaxIncludeDepth = 8;
constexpr int kMaxRepeat = 64;
constexpr int kMaxGradientSteps = 64;

// Replaces each "{key}" in s by its value. The search resumes after the inserted text, so a value
// that contains its own token does not loop for ever. A key visited later can still replace a
// token that an earlier value brought in.
std::string substitute(std::string s, const Vars& vars) {
  for (const auto& [key, value] : vars) {
    const std::string token = "{" + key + "}";
    for (std::size_t at = s.find(token); at != std::string::npos; at = s.find(token, at + value.size()))
      s.replace(at, token.size(), value);
  }
  return s;
}

// Walks down to the strings at any depth and rewrites them in place. Object keys are left as they
// are, so a variable can stand in a value but not in a key.
void substituteAll(json& j, const Vars& vars) {
  if (j.is_string()) {
    j = substitute(j.get<std::string>(), vars);
  } else if (j.is_object() || j.is_array()) {
    for (auto& v : j) substituteAll(v, vars);
  }
}

// Keys of src over dst; object values are merged one level down.
void mergeInto(json& dst, const json& src) {
  for (auto it = src.begin(); it != src.end(); ++it) {
    json& d = dst[it.key()];
    // A key new to dst starts as null here, so it takes the else branch and is copied whole. With
    // {"text": {"size": 20}} in dst and {"text": {"bold": true}} in src, both size and bold
    // remain; an object nested below that is replaced, not merged.
    if (d.is_object() && it.value().is_object()) {
      for (auto m = it.value().begin(); m != it.value().end(); ++m) d[m.key()] = m.value();
    } else {
      d = it.value();
    }
  }
}

// A node as read, after its styles and variables, placed where it stands in
// its file so that faults point there.
class PlacedNode {
 public:
  PlacedNode(json node, const std::string& file, const std::string& path)
      : doc_(std::move(node), file, path), value_(doc_.root()) {}
  const JsonValue& value() const { return value_; }

 private:
  // Must be declared before value_: members are initialised in this order, and value_ is taken
  // from the root of doc_.
  lw::JsonDocument doc_;
  JsonValue value_;
};

glm::vec2 vec2Or(const JsonValue& obj, const char* key, glm::vec2 fallback, float lo, float hi) {
  const auto v = obj.find(key);
  return v ? v->vec2(lo, hi) : fallback;
}

glm::vec4 colour(const JsonValue& v) {
  if (v.isText()) {
    const std::string s = v.raw().get<std::string>();
    // The digits are checked before the conversion below, because std::stoi would accept a pair
    // such as "1g" and stop at the bad character.
    const bool hex = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                     std::all_of(s.begin() + 1, s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    if (!hex) v.expected("a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
    glm::vec4 c{1.f};
    // i steps over the hex pairs and i / 2 is the channel. "#FF8000" gives 1, 128/255 (about
    // 0.502) and 0 for i = 0, 2 and 4, and alpha keeps the 1 it was set to; two more digits also
    // fill alpha.
    for (std::size_t i = 0; i + 1 < s.size(); i += 2)
      c[static_cast<int>(i / 2)] = static_cast<float>(std::stoi(s.substr(i + 1, 2), nullptr, 16)) / 255.f;
    return c;
  }
  if (v.isList() && (v.size() == 3 || v.size() == 4)) {
    glm::vec4 c{1.f};
    for (std::size_t i = 0; i < v.size(); ++i) c[static_cast<int>(i)] = v[i].real(0.f, 1.f);
    return c;
  }
  // No return follows, so this function relies on expected not coming back.
  v.expected("a colour \"#RRGGBB\" or [r, g, b, a]");
}

glm::vec4 colourOr(const JsonValue& obj, const char* key, glm::vec4 fallback) {
  const auto v = obj.find(key);
  return v ? colour(*v) : fallback;
}

template <class E>
E choiceOr(const JsonValue& obj, const char* key, E fallback, const std::vector<std::pair<const char*, E>>& names) {
  const auto v = obj.find(key);
  return v ? v->choice(names) : fallback;
}

// One file being built: where errors point, and the styles it sees.
class FileBuilder {
 public:
  FileBuilder(lw::Scene& scene, const std::filesystem::path& dir, const json& theme, int depth,
              std::vector<UiLayout::Call>& calls)
      : scene_(scene), dir_(dir), theme_(theme), styles_(theme), depth_(depth), calls_(calls) {}

  // Styles are read before any node, so a node can use a style wherever the two keys stand in the
  // file. Top-level nodes start with no offset.
  void buildDocument(const JsonValue& root, lw::GameObject& parent, const Vars& vars) {
    root.keys({"styles", "nodes"});
    if (const auto styles = root.find("styles")) addStyles(*styles);
    for (const JsonValue& n : root.member("nodes").list()) node(n, parent, vars, {});
  }

  void addStyles(const JsonValue& styles) {
    for (const std::string& name : styles.keyNames()) {
      const JsonValue style = styles.member(name);
      if (!style.isObject()) style.expected("an object");
      // These keys shape the tree or name a node, so they belong to a node itself. Since "style"
      // is refused too, styles cannot refer to each other, and merged needs no recursion or check
      // for cycles.
      for (const char* key : {"name", "children", "repeat", "include", "style"})
        if (const auto k = style.find(key)) k->fail("not allowed in a style");
      // A style with the same name as one from the theme replaces it whole; the two are not
      // merged.
      styles_[name] = style.raw();
    }
  }

  const json& styles() const { return styles_; }

 private:
  void node(const JsonValue& raw, lw::GameObject& parent, const Vars& vars, glm::vec2 offset) {
    if (!raw.isObject()) raw.expected("an object");
    // Checked before "repeat", so a node with both goes to include, which does not list "repeat"
    // among its keys. The offset is not passed on; a node reaches this point from buildDocument or
    // as a child, and both give a zero offset.
    if (raw.has("include")) {
      include(raw, parent, vars);
      return;
    }
    const auto rep = raw.find("repeat");
    if (!rep) {
      element(raw, parent, vars, offset);
      return;
    }
    // The count and step come from the raw node, before styles and variables are applied, so
    // neither can be supplied by a style or a "{name}" token.
    rep->keys({"count", "step"});
    const int count = rep->member("count").whole(1, kMaxRepeat);
    const glm::vec2 step = vec2Or(*rep, "step", glm::vec2(0.f), -1e5f, 1e5f);
    for (int i = 0; i < count; ++i) {
      // Each copy gets its own variables with "i" counting from 0, which hides an "i" from an
      // outer repeat. With a count of 3 and a step of [0, -80], the copies are shifted by 0, -80
      // and -160.
      Vars inner = vars;
      inner["i"] = std::to_string(i);
      element(raw, parent, inner, offset + step * static_cast<float>(i));
    }
  }

  // The node's own keys: styles under it, then its variables replaced.
  json merged(const JsonValue& raw, const Vars& vars) const {
    // Merging starts from an empty object and goes from weakest to strongest: the styles in the
    // order listed, then the node's own keys. Variables are replaced last, so tokens inside a
    // style are filled in for the node that uses it.
    json n = json::object();
    if (const auto style = raw.find("style")) {
      const std::vector<JsonValue> names = style->isList() ? style->list() : std::vector<JsonValue>{*style};
      for (const JsonValue& s : names) {
        if (!s.isText()) style->expected("a style name or a list of them");
        const std::string name = s.raw().get<std::string>();
        const auto it = styles_.find(name);
        if (it == styles_.end()) style->fail("unknown style " + name);
        mergeInto(n, *it);
      }
    }
    json own = raw.raw();
    // The three keys erased here are dealt with from the raw node. Leaving them in would make the
    // key check in element refuse the node, and children would have variables replaced before
    // their own repeat has set "i".
    own.erase("style");
    own.erase("children");
    own.erase("repeat");
    mergeInto(n, own);
    substituteAll(n, vars);
    return n;
  }

  // Builds one object and its subtree. The merged copy supplies the node's own settings, while raw
  // is still needed for the children. The path of raw is given to the copy so that faults name the
  // place in the file.
  void element(const JsonValue& raw, lw::GameObject& parent, const Vars& vars, glm::vec2 offset) {
    const PlacedNode placed(merged(raw, vars), raw.file(), raw.path());
    const JsonValue& n = placed.value();
    n.keys({"name", "active", "rect", "image", "text", "button", "slider", "input", "map", "on", "onPress",
            "onRelease"});
    const std::string name = n.member("name").text();
    const bool active = n.booleanOr("active", true);

    // A text shadow that is not on a face is a sibling drawn just before.
    const auto textSpec = n.find("text");
    const auto imageSpec = n.find("image");
    const bool hasEdge = imageSpec && imageSpec->has("edge");
    if (textSpec && textSpec->isObject() && !hasEdge && textSpec->booleanOr("shadow", false)) {
      // The shadow is a separate sibling, so hiding or showing the node itself would not take the
      // shadow with it.
      if (!active) textSpec->member("shadow").fail("not allowed on a node built hidden");
      lw::GameObject& shadow = scene_.create(name + ".shadow", &parent);
      lw::UiRect& r = rect(n, shadow, offset);
      if (r.stretch) textSpec->member("shadow").fail("needs a rect with a size");
      // The text is built in full first because the offset depends on its font size; its colour is
      // then overwritten with the shadow's.
      lw::UiText& t = uiText(*textSpec, shadow);
      r.anchoredPosition += shadowOffset(t);
      t.colour = kShadow;
    }

    lw::GameObject& o = scene_.create(name, &parent);
    lw::UiRect& r = rect(n, o, offset);
    // The text goes on the node unless image returns a face, in which case it has to sit on the
    // face to be drawn over it.
    lw::GameObject* textHolder = &o;
    if (imageSpec) textHolder = image(*imageSpec, o, r);
    if (textSpec) placeText(*textSpec, *textHolder, textHolder != &o);
    if (const auto b = n.find("button")) button(*b, o);
    if (const auto s = n.find("slider")) slider(*s, o);
    if (const auto f = n.find("input")) input(*f, o);
    if (const auto m = n.find("map")) map(*m, o);
    // Calls given by the including file replace the node's own "on" rather than adding to it. The
    // lookup uses the name after substitution, so a repeated node "row{i}" is addressed as "row0",
    // "row1" and so on. Marking it used lets include detect names that matched nothing.
    if (const auto over = overrides_.find(name); over != overrides_.end()) {
      record(over->second.calls, n, o, UiLayout::Call::List::Click);
      over->second.used = true;
    } else if (const auto on = n.find("on")) {
      record(*on, n, o, UiLayout::Call::List::Click);
    }
    for (auto [key, list] :
         {std::pair{"onPress", UiLayout::Call::List::Press}, {"onRelease", UiLayout::Call::List::Release}})
      if (const auto held = n.find(key)) {
        // record would accept a slider as well, but attach ignores the list for a slider and would
        // add the call to its change bindings.
        if (!n.has("button")) held->fail("needs a button");
        record(*held, n, o, list);
      }

    // Children get the same variables, so they can use "i" of the enclosing repeat. Their offset
    // is zero because the parent object has already been shifted.
    if (const auto children = raw.find("children"))
      for (const JsonValue& c : children->list()) node(c, o, vars, {});
    if (!active) o.setActive(false);
  }

  void include(const JsonValue& raw, lw::GameObject& parent, const Vars& vars) {
    raw.keys({"include", "vars", "on"});
    const JsonValue inc = raw.member("include");
    // A value that is not text becomes an empty name, which the check below turns into the same
    // fault as a badly formed one.
    const std::string screen = inc.isText() ? inc.raw().get<std::string>() : "";
    const bool plain = !screen.empty() && std::all_of(screen.begin(), screen.end(), [](char c) {
      return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
    });
    if (!plain) inc.expected("a screen name");
    // The first file has depth 0 and a file at depth 8 may not include another. This also ends the
    // recursion when a file includes itself, directly or through others.
    if (depth_ >= kMaxIncludeDepth) inc.fail("includes nest too deep");
    // The included file inherits the variables in force here, and "vars" adds to or replaces them.
    // New values are filled in from the outer set, not from inner, so the order of the keys does
    // not matter.
    Vars inner = vars;
    if (const auto v = raw.find("vars"))
      for (const std::string& key : v->keyNames()) inner[key] = substitute(v->member(key).text(true), vars);
    const std::filesystem::path file = dir_ / (screen + ".json");
    std::string content;
    try {
      content = lw::readContentFile(file);
    } catch (const lw::ContentError&) {
      // Reported at the include key, so the fault points to the file that asked for the missing
      // screen and not just to the missing one.
      inc.fail("cannot read " + file.string());
    }
    // An included file sees the theme, not this file's own styles.
    const lw::JsonDocument doc(content, file.string());
    FileBuilder sub(scene_, dir_, theme_, depth_ + 1, calls_);
    if (const auto on = raw.find("on")) {
      if (!on->isObject()) on->expected("an object of node names");
      // The overrides must be in place before buildDocument runs, since element looks them up as
      // it creates each node. They reach the nodes of that one file; a file it includes in turn
      // gets a builder with its own, separate overrides.
      for (const std::string& key : on->keyNames()) sub.overrides_.emplace(key, Override{on->member(key), false});
    }
    sub.buildDocument(doc.root(), parent, inner);
    // An override still unused after the build named no node in the file, so a misspelt name is a
    // fault instead of a control that silently does nothing.
    for (const auto& [key, over] : sub.overrides_)
      if (!over.used) over.calls.fail("no node " + key + " in " + screen);
  }

  lw::UiRect& rect(const JsonValue& n, lw::GameObject& o, glm::vec2 offset) const {
    auto& r = o.add<lw::UiRect>();
    const auto spec = n.find("rect");
    if (!spec) {
      // A node without a rect fills its parent, and the repeat offset is not applied to it.
      r.stretch = true;
      return r;
    }
    spec->keys({"anchor", "pivot", "pos", "size", "stretch"});
    r.stretch = spec->booleanOr("stretch", false);
    r.anchor = vec2Or(*spec, "anchor", glm::vec2(0.5f), 0.f, 1.f);
    r.pivot = vec2Or(*spec, "pivot", glm::vec2(0.5f), 0.f, 1.f);
    r.anchoredPosition = vec2Or(*spec, "pos", glm::vec2(0.f), -1e5f, 1e5f) + offset;
    // There is no value to point at when the key is absent, so the path is put together by hand.
    // The fallback size further down is therefore reached only by a stretched rect.
    if (!r.stretch && !spec->has("size"))
      lw::contentFault(spec->file(), spec->path() + "/size", "missing (or give \"stretch\": true)");
    r.size = vec2Or(*spec, "size", glm::vec2(100.f), 0.f, 1e5f);
    return r;
  }

  // Returns the object that carries the node's text (its face, if any).
  lw::GameObject* image(const JsonValue& spec, lw::GameObject& o, const lw::UiRect& r) {
    spec.keys({"colour", "picture", "radius", "raycast", "fill", "fillDirection", "gradient", "edge"});
    auto& img = o.add<lw::UiImage>();
    img.colour = colourOr(spec, "colour", glm::vec4(1.f));
    img.picture = spec.textOr("picture", "", true);
    // The name is checked against the known pictures while the screen is built, so a wrong one
    // fails here with its place in the file.
    if (!img.picture.empty()) {
      const auto& names = lw::pictureNames();
      if (std::find(names.begin(), names.end(), img.picture) == names.end())
        spec.member("picture").fail("unknown picture " + img.picture);
    }
    img.cornerRadius = spec.realOr("radius", 0.f, 0.f, 1e4f);
    img.raycastTarget = spec.booleanOr("raycast", true);
    img.fillAmount = spec.realOr("fill", 1.f, 0.f, 1.f);
    img.fillDirection = choiceOr<lw::UiFill>(
        spec, "fillDirection", lw::UiFill::Horizontal,
        {{"horizontal", lw::UiFill::Horizontal}, {"vertical", lw::UiFill::Vertical}, {"radial", lw::UiFill::Radial}});

    const auto gradient = spec.find("gradient");
    const auto edge = spec.find("edge");
    if (gradient && edge) edge->fail("does not go with a gradient");
    if ((gradient || edge) && !img.picture.empty()) (gradient ? *gradient : *edge).fail("needs an image without a picture");
    if (gradient) bands(*gradient, o, img);
    if (edge) return face(*edge, o, r, img);
    return &o;
  }

  // Bands under the node from top to bottom colour. Translucent ones each
  // cover their own slice, so their alphas do not add up; opaque ones reach
  // half a slice into the next, which covers the overlap, so no seam shows
  // and the screen is filled about twice, not once per band.
  void bands(const JsonValue& spec, lw::GameObject& o, lw::UiImage& img) {
    spec.keys({"top", "bottom", "steps"});
    const glm::vec4 top = colour(spec.member("top"));
    const glm::vec4 bottom = colour(spec.member("bottom"));
    // The lower bound of 2 keeps n - 1 above zero in the blend below. A fraction is cut off, so
    // 2.7 steps become 2.
    const int steps = static_cast<int>(spec.realOr("steps", 16.f, 2.f, static_cast<float>(kMaxGradientSteps)));
    const bool opaque = top.a >= 1.f && bottom.a >= 1.f;
    const float n = static_cast<float>(steps);
    // For an opaque gradient the node's own image serves as the first band, which is why the loop
    // then starts at 1. For a translucent one it is made invisible, or it would show through the
    // bands.
    img.colour = opaque ? top : glm::vec4(0.f);
    for (int k = opaque ? 1 : 0; k < steps; ++k) {
      const float t = static_cast<float>(k) / (n - 1.f);
      lw::GameObject& band = scene_.create("band" + std::to_string(k), &o);
      auto& br = band.add<lw::UiRect>();
      br.stretch = true;
      if (opaque) {
        // Its top edge on the slice's top, 1.5 slices tall (the last one
        // down to the bottom edge): scaled about the pivot that keeps it there.
        const float topEdge = 1.f - static_cast<float>(k) / n;
        const float tall = std::min(1.5f / n, topEdge);
        // Scaling about pivot p by s keeps the span from p(1 - s) to p(1 - s) + s. With 4 steps
        // and k = 1, topEdge is 0.75 and tall 0.375, so the pivot is 0.375 / 0.625 = 0.6 and the
        // band spans 0.375 to 0.75. With at least 2 steps tall is at most 0.75, so the divisor
        // stays above zero.
        br.pivot = {0.5f, (topEdge - tall) / (1.f - tall)};
        band.setLocalScale({1.f, tall, 1.f});
      } else {
        // With 4 steps and k = 1, the pivot is 2/3 and the scale 1/4, which gives the span from
        // 0.5 to 0.75, exactly the second slice from the top.
        br.pivot = {0.5f, 1.f - t};  // slice k from the top
        band.setLocalScale({1.f, 1.f / n, 1.f});
      }
      auto& bi = band.add<lw::UiImage>();
      bi.colour = glm::mix(top, bottom, t);
      // Bands take no pointer hits, so the raycast setting of the node itself decides.
      bi.raycastTarget = false;
    }
  }

  lw::GameObject* face(const JsonValue& spec, lw::GameObject& o, const lw::UiRect& r, lw::UiImage& img) {
    spec.keys({"colour", "width", "bottom"});
    if (r.stretch) spec.fail("needs a rect with a size");
    const float width = spec.realOr("width", 0.f, 0.f, 1e4f);
    const float bottom = spec.realOr("bottom", width, 0.f, 1e4f);
    // The edge takes width on the left, right and top, and bottom below. A 200 by 80 rect with
    // width 4 and bottom 10 leaves a face of 192 by 66, which sits 10 above the lower edge and
    // ends 4 below the upper one.
    const glm::vec2 size = r.size - glm::vec2(2.f * width, width + bottom);
    if (size.x <= 0.f || size.y <= 0.f) spec.fail("leaves no room inside the rect");
    lw::GameObject& f = scene_.create("face", &o);
    auto& fr = f.add<lw::UiRect>();
    fr.anchor = {0.5f, 0.f};
    fr.pivot = {0.5f, 0.f};
    fr.anchoredPosition = {0.f, bottom};
    fr.size = size;
    auto& fi = f.add<lw::UiImage>();
    // The node's colour moves to the face before the node's own image is recoloured as the edge
    // further down; swapping these steps would give the face the edge colour.
    fi.colour = img.colour;
    // Taking the width off the radius keeps the inner corners parallel to the outer ones; it stops
    // at zero when the edge is wider than the radius.
    fi.cornerRadius = std::max(0.f, img.cornerRadius - width);
    fi.raycastTarget = false;
    img.colour = colourOr(spec, "colour", glm::vec4(0.f, 0.f, 0.f, 0.3f));
    return &f;
  }

  static constexpr glm::vec4 kShadow{0.f, 0.f, 0.f, 0.35f};

  // Moves the shadow down by 6% of the font size but at least 2: size 100 gives 6, while size 20
  // would give 1.2 and so gets 2.
  static glm::vec2 shadowOffset(const lw::UiText& t) { return {0.f, -std::max(2.f, t.fontSize * 0.06f)}; }

  lw::UiText& uiText(const JsonValue& spec, lw::GameObject& o) const {
    spec.keys({"text", "size", "colour", "bold", "align", "valign", "shadow"});
    auto& t = o.add<lw::UiText>();
    t.text = spec.textOr("text", "", true);
    t.fontSize = spec.realOr("size", 36.f, 1.f, 1000.f);
    t.colour = colourOr(spec, "colour", glm::vec4(1.f));
    t.bold = spec.booleanOr("bold", false);
    t.alignX = choiceOr<lw::UiAlignX>(
        spec, "align", lw::UiAlignX::Centre,
        {{"left", lw::UiAlignX::Left}, {"centre", lw::UiAlignX::Centre}, {"right", lw::UiAlignX::Right}});
    t.alignY = choiceOr<lw::UiAlignY>(
        spec, "valign", lw::UiAlignY::Middle,
        {{"top", lw::UiAlignY::Top}, {"middle", lw::UiAlignY::Middle}, {"bottom", lw::UiAlignY::Bottom}});
    // The result is dropped on purpose: the shadow is built by element or placeText, which read
    // the key themselves.
    spec.booleanOr("shadow", false);
    return t;
  }

  // On a face the text goes on a child label (after its shadow, if any).
  void placeText(const JsonValue& spec, lw::GameObject& holder, bool onFace) {
    if (!onFace) {
      uiText(spec, holder);
      return;
    }
    const lw::UiRect& fr = holder.require<lw::UiRect>();
    if (spec.booleanOr("shadow", false)) {
      // Created before the label so that it is drawn beneath it. It takes the face's size instead
      // of stretching, so that the offset can move it.
      lw::GameObject& s = scene_.create("shadow", &holder);
      auto& sr = s.add<lw::UiRect>();
      sr.size = fr.size;
      lw::UiText& st = uiText(spec, s);
      sr.anchoredPosition = shadowOffset(st);
      st.colour = kShadow;
    }
    lw::GameObject& label = scene_.create("label", &holder);
    label.add<lw::UiRect>().stretch = true;
    uiText(spec, label);
  }

  // `true`, or an object of the keys given.
  static bool plainTrue(const JsonValue& spec, std::initializer_list<const char*> keys) {
    // A plain false is not accepted: it falls through to the fault below. Callers add their
    // component first, so on true it simply keeps its default settings.
    if (spec.isBool() && spec.boolean()) return true;
    if (!spec.isObject()) spec.expected("true or an object");
    spec.keys(keys);
    return false;
  }

  void button(const JsonValue& spec, lw::GameObject& o) const {
    auto& b = o.add<lw::UiButton>();
    if (plainTrue(spec, {"interactable", "focus", "focusFirst"})) return;
    b.interactable = spec.booleanOr("interactable", true);
    b.focusable = spec.booleanOr("focus", true);
    b.focusFirst = spec.booleanOr("focusFirst", false);
  }

  void slider(const JsonValue& spec, lw::GameObject& o) const {
    auto& s = o.add<lw::UiSlider>();
    if (plainTrue(spec, {"min", "max", "value", "interactable"})) return;
    const float lo = spec.realOr("min", 0.f, -1e6f, 1e6f);
    const float hi = spec.realOr("max", 1.f, -1e6f, 1e6f);
    // Equal bounds are refused too. Since max defaults to 1, a min of 1 or more needs a max of its
    // own.
    if (!(hi > lo)) lw::contentFault(spec.file(), spec.path() + "/max", "must be above min");
    s.setRange(lo, hi);
    s.setValueWithoutNotify(spec.realOr("value", lo, lo, hi));
    s.interactable = spec.booleanOr("interactable", true);
  }

  void input(const JsonValue& spec, lw::GameObject& o) const {
    spec.keys({"placeholder", "limit", "text"});
    auto& f = o.add<lw::UiInputField>();
    f.placeholder = spec.textOr("placeholder", "", true);
    f.text = spec.textOr("text", "", true);
    if (const auto limit = spec.find("limit")) f.characterLimit = limit->whole(0, 10000);
  }

  void map(const JsonValue& spec, lw::GameObject& o) const {
    auto& m = o.add<lw::UiMap>();
    if (plainTrue(spec, {"span", "headingUp", "arrow", "background", "road", "route"})) return;
    // The component's current values are the fallbacks here and below, so keys left out change
    // nothing.
    m.span = spec.realOr("span", m.span, 10.f, 1e4f);
    m.headingUp = spec.booleanOr("headingUp", m.headingUp);
    m.showArrow = spec.booleanOr("arrow", m.showArrow);
    m.background = colourOr(spec, "background", m.background);
    m.roadColour = colourOr(spec, "road", m.roadColour);
    m.routeColour = colourOr(spec, "route", m.routeColour);
  }

  // The calls of "on" (or "onPress", "onRelease"), kept for UiLayout::connect.
  void record(const JsonValue& on, const JsonValue& n, lw::GameObject& o, UiLayout::Call::List list) {
    // Refused here because attach can only put a binding on a button or a slider; connect relies
    // on this check.
    if (!n.has("button") && !n.has("slider")) on.fail("needs a button or a slider");
    const std::vector<JsonValue> entries = on.isList() ? on.list(1) : std::vector<JsonValue>{on};
    for (const JsonValue& e : entries) {
      // The call keeps the object's address plus copies of the file and path, because connect runs
      // after the JSON document is gone. The object must still exist by then. Whether the entry is
      // an object is kept so that connect knows if it can point at a key inside it.
      UiLayout::Call call{&o, e.file(), e.path(), e.isObject(), {}, {}, {}, list};
      if (e.isText()) {
        call.operation = e.text();
      } else if (e.isObject()) {
        e.keys({"call", "arg", "target"});
        call.operation = e.member("call").text();
        call.target = e.textOr("target", "", true);
        if (const auto arg = e.find("arg")) {
          if (arg->isText())
            call.arg = arg->text(true);
          else if (arg->isNumber())
            call.arg = arg->whole(INT_MIN, INT_MAX);
          else
            arg->expected("a text or a whole number");
        }
      } else {
        e.expected("an operation name or {\"call\": NAME}");
      }
      calls_.push_back(std::move(call));
    }
  }

  // An including node's "on" for a node of the included file, by name.
  struct Override {
    JsonValue calls;
    bool used;
  };

  lw::Scene& scene_;
  const std::filesystem::path& dir_;
  const json& theme_;
  // Starts as a copy of the theme's styles and grows with the file's own, while theme_ stays
  // unchanged to be handed to included files.
  json styles_;
  int depth_;
  std::vector<UiLayout::Call>& calls_;
  std::map<std::string, Override> overrides_;
};

// The theme's styles, checked the way a file's own are.
json themeStyles(lw::Scene& scene, const std::filesystem::path& dir, std::vector<UiLayout::Call>& calls) {
  const std::filesystem::path file = dir / "theme.json";
  // The theme is optional; without it every file starts with no styles.
  if (!std::filesystem::exists(file)) return json::object();
  const lw::JsonDocument doc = lw::JsonDocument::load(file);
  const JsonValue root = doc.root();
  root.keys({"styles"});
  const json none = json::object();
  // This builder creates no objects; it is used only for the checks in addStyles. The styles are
  // copied into the return value before the builder goes out of scope.
  FileBuilder checker(scene, dir, none, 0, calls);
  if (const auto styles = root.find("styles")) checker.addStyles(*styles);
  return checker.styles();
}

// What an operation of `kind` takes, if `arg` does not fit it.
std::optional<std::string> misfit(lw::ActionTable::Kind kind, const lw::ActionArg& arg) {
  switch (kind) {
    case lw::ActionTable::Kind::None:
      if (!std::holds_alternative<std::monostate>(arg)) return "no argument";
      break;
    case lw::ActionTable::Kind::Int:
      if (!std::holds_alternative<int>(arg)) return "a whole number";
      break;
    case lw::ActionTable::Kind::Text:
      // A number is accepted as well; only a missing argument is refused.
      if (std::holds_alternative<std::monostate>(arg)) return "a text";
      break;
  }
  return std::nullopt;
}

// A text that reads as a whole number, as that number.
std::optional<int> wholeNumber(const std::string& s) {
  std::size_t used = 0;
  try {
    const long long n = std::stoll(s, &used);
    // std::stoll skips leading spaces and stops at the first character that does not fit, so " 7"
    // and "7x" need these checks. An empty text or a number beyond long long throws and ends as no
    // number.
    if (used == s.size() && !std::isspace(static_cast<unsigned char>(s[0])) && n >= INT_MIN && n <= INT_MAX)
      return static_cast<int>(n);
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

// Appends the binding to the object's button (the list asked for), or its
// slider's change.
bool attach(lw::GameObject& o, lw::UiBinding binding, UiLayout::Call::List list) {
  // A button is looked for first, so an object with both controls gets the binding on its button.
  // For a slider the list asked for plays no part.
  if (auto* b = o.get<lw::UiButton>()) {
    auto& to = list == UiLayout::Call::List::Press     ? b->pressBindings
               : list == UiLayout::Call::List::Release ? b->releaseBindings
                                                       : b->bindings;
    to.push_back(std::move(binding));
  } else if (auto* s = o.get<lw::UiSlider>()) {
    s->changeBindings.push_back(std::move(binding));
  } else {
    return false;
  }
  return true;
}

}  // namespace

UiLayout::UiLayout(lw::Scene& scene, const std::string& canvasName)
    : scene_(scene), canvas_(&scene.create(canvasName)), screenDir_(lw::assetDir() / "screens") {
  canvas_->add<lw::UiCanvas>();
}

void UiLayout::load(const std::string& screen, lw::GameObject* parent, const Vars& vars) {
  const std::filesystem::path file = screenDir_ / (screen + ".json");
  build(lw::readContentFile(file), file.string(), parent, vars);
}

void UiLayout::build(const std::string& text, const std::string& fileName, lw::GameObject* parent, const Vars& vars) {
  // Read anew for each build. It has to outlive the FileBuilder, which keeps a reference to it.
  const json theme = themeStyles(scene_, screenDir_, calls_);
  const lw::JsonDocument doc(text, fileName);
  FileBuilder b(scene_, screenDir_, theme, 0, calls_);
  b.buildDocument(doc.root(), parent ? *parent : *canvas_, vars);
  // Reached only when the whole file was built, so messages from missing name only the screens
  // that loaded.
  files_ += files_.empty() ? fileName : ", " + fileName;
}

void UiLayout::connect(const Targets& targets) {
  for (const Call& c : calls_) {
    const auto target = targets.find(c.target);
    // An entry written without a target has an empty one, so the default behaviour is the one
    // stored in targets under the empty key. A null entry counts as unknown.
    if (target == targets.end() || !target->second)
      lw::contentFault(c.file, c.spelledOut ? c.path + "/target" : c.path,
                       c.target.empty() ? "no default target for " + c.operation : "unknown target " + c.target);
    lw::Behaviour& b = *target->second;
    const auto kind = b.actions().kind(c.operation);
    if (!kind)
      lw::contentFault(c.file, c.spelledOut ? c.path + "/call" : c.path,
                       std::string(b.typeName()) + " has no operation " + c.operation);
    lw::ActionArg arg = c.arg;
    // Variables always insert text, so an "arg" of "{i}" arrives as "2" and has to become the
    // number 2 for an operation that takes an Int. A text that is no whole number stays as it is
    // and is refused by misfit below.
    if (const auto* s = std::get_if<std::string>(&arg); s && *kind == lw::ActionTable::Kind::Int)
      if (const auto n = wholeNumber(*s)) arg = *n;
    if (const auto want = misfit(*kind, arg))
      lw::contentFault(c.file, c.spelledOut ? c.path + "/arg" : c.path,
                       "the argument does not fit the operation: " + c.operation + " takes " + *want);
    attach(*c.control, {&b, c.operation, arg}, c.list);
  }
  // Emptied so that a later build and connect do not attach the same calls twice.
  calls_.clear();
}

// For field "row" and n = 3 this looks up "row[0]", "row[1]" and "row[2]" in that order; the first
// one absent throws. An n of zero or less gives an empty list.
std::vector<lw::GameObject*> UiLayout::requireList(std::string_view field, int n) const {
  std::vector<lw::GameObject*> out;
  for (int i = 0; i < n; ++i) out.push_back(&require(fmt::format("{}[{}]", field, i)));
  return out;
}

lw::GameObject& UiLayout::require(std::string_view nameOrPath) const {
  lw::GameObject* at = canvas_;
  std::string_view rest = nameOrPath;
  while (at) {
    const std::size_t slash = rest.find('/');
    // Each part is looked for at any depth below the object found so far, so "panel/title" need
    // not list the levels between. The search starts at the canvas, so objects built under a
    // parent outside it are not found. A null result ends the loop.
    at = at->findDescendant(rest.substr(0, slash));
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  if (!at) missing("no object named " + std::string(nameOrPath));
  return *at;
}

// Always throws; require depends on that, as it dereferences its pointer right after the call.
void UiLayout::missing(std::string_view what) const {
  throw lw::ContentError((files_.empty() ? std::string("(no screen file)") : files_) + ": " + std::string(what));
}

// Does for one control in code what connect does for a screen file, always on the click list of a
// button. Unlike connect it does not turn a text into a number, so "2" is refused for an operation
// that takes an Int.
void bind(lw::Scene& scene, std::string_view object, lw::Behaviour& component, const std::string& action,
          const lw::ActionArg& arg) {
  const std::string where = "scene " + scene.name() + ": binding " + action + " to " + std::string(object);
  lw::GameObject* o = scene.find(object);
  if (!o) throw lw::ContentError(where + ": no such object");
  const auto kind = component.actions().kind(action);
  if (!kind) throw lw::ContentError(where + ": " + component.typeName() + " has no operation " + action);
  if (const auto want = misfit(*kind, arg))
    throw lw::ContentError(where + ": the argument does not fit the operation: " + action + " takes " + *want);
  if (!attach(*o, {&component, action, arg}, UiLayout::Call::List::Click))
    throw lw::ContentError(where + ": the object has no button or slider");
}

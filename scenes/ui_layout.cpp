#include "scenes/ui_layout.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/render/pictures.hpp"
#include "engine/scene.hpp"
#include "engine/ui.hpp"
#include "engine/vehicle/vehicle_spec.hpp"

namespace {

using nlohmann::json;
using Vars = UiLayout::Vars;

constexpr int kMaxIncludeDepth = 8;
constexpr int kMaxRepeat = 64;
constexpr int kMaxGradientSteps = 64;

bool readFile(const std::filesystem::path& file, std::string& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

std::string substitute(std::string s, const Vars& vars) {
  for (const auto& [key, value] : vars) {
    const std::string token = "{" + key + "}";
    for (std::size_t at = s.find(token); at != std::string::npos; at = s.find(token, at + value.size()))
      s.replace(at, token.size(), value);
  }
  return s;
}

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
    if (d.is_object() && it.value().is_object()) {
      for (auto m = it.value().begin(); m != it.value().end(); ++m) d[m.key()] = m.value();
    } else {
      d = it.value();
    }
  }
}

// One file being built: where errors point, and the styles it sees.
class FileBuilder {
 public:
  FileBuilder(lw::Scene& scene, const std::filesystem::path& dir, std::string file, const json& theme, int depth)
      : scene_(scene), dir_(dir), file_(std::move(file)), theme_(theme), styles_(theme), depth_(depth) {}

  void buildDocument(const std::string& text, lw::GameObject& parent, const Vars& vars) {
    json doc;
    try {
      doc = json::parse(text);
    } catch (const json::parse_error& e) {
      fail("", std::string("not valid JSON: ") + e.what());
    }
    if (!doc.is_object()) fail("", "expected an object");
    onlyKeys(doc, "", {"styles", "nodes"});
    if (doc.contains("styles")) addStyles(doc["styles"], "/styles");
    if (!doc.contains("nodes")) fail("/nodes", "missing");
    const json& nodes = doc["nodes"];
    if (!nodes.is_array()) fail("/nodes", "expected a list");
    for (std::size_t i = 0; i < nodes.size(); ++i) node(nodes[i], "/nodes/" + std::to_string(i), parent, vars, {});
  }

  void addStyles(const json& styles, const std::string& where) {
    if (!styles.is_object()) fail(where, "expected an object");
    for (auto it = styles.begin(); it != styles.end(); ++it) {
      const std::string at = where + "/" + it.key();
      if (!it.value().is_object()) fail(at, "expected an object");
      for (const char* key : {"name", "children", "repeat", "include", "style"})
        if (it.value().contains(key)) fail(at + "/" + key, "not allowed in a style");
      styles_[it.key()] = it.value();
    }
  }

  const json& styles() const { return styles_; }

 private:
  [[noreturn]] void fail(const std::string& where, const std::string& what) const {
    throw lw::ContentError(file_ + ": " + (where.empty() ? "/" : where) + ": " + what);
  }

  void onlyKeys(const json& obj, const std::string& where, std::initializer_list<const char*> allowed) const {
    for (auto it = obj.begin(); it != obj.end(); ++it)
      if (std::none_of(allowed.begin(), allowed.end(), [&](const char* k) { return it.key() == k; }))
        fail(where + "/" + it.key(), "unknown key");
  }

  const json* find(const json& obj, const char* key) const {
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
  }

  float number(const json& obj, const std::string& where, const char* key, float fallback, float lo, float hi) const {
    const json* v = find(obj, key);
    if (!v) return fallback;
    if (!v->is_number()) fail(where + "/" + key, "expected a number");
    const double d = v->get<double>();
    if (!std::isfinite(d) || d < lo || d > hi) {
      std::ostringstream ss;
      ss << "must be between " << lo << " and " << hi;
      fail(where + "/" + key, ss.str());
    }
    return static_cast<float>(d);
  }

  bool flag(const json& obj, const std::string& where, const char* key, bool fallback) const {
    const json* v = find(obj, key);
    if (!v) return fallback;
    if (!v->is_boolean()) fail(where + "/" + key, "expected true or false");
    return v->get<bool>();
  }

  std::string text(const json& obj, const std::string& where, const char* key, const std::string& fallback) const {
    const json* v = find(obj, key);
    if (!v) return fallback;
    if (!v->is_string()) fail(where + "/" + key, "expected a text");
    return v->get<std::string>();
  }

  glm::vec2 pair(const json& obj, const std::string& where, const char* key, glm::vec2 fallback, float lo,
                 float hi) const {
    const json* v = find(obj, key);
    if (!v) return fallback;
    const std::string at = where + "/" + key;
    if (!v->is_array() || v->size() != 2) fail(at, "expected [x, y]");
    glm::vec2 out;
    for (int i = 0; i < 2; ++i) {
      const json& c = (*v)[static_cast<std::size_t>(i)];
      if (!c.is_number() || !std::isfinite(c.get<double>()) || c.get<double>() < lo || c.get<double>() > hi) {
        std::ostringstream ss;
        ss << "expected a number from " << lo << " to " << hi;
        fail(at + "/" + std::to_string(i), ss.str());
      }
      out[i] = c.get<float>();
    }
    return out;
  }

  glm::vec4 colour(const json& v, const std::string& where) const {
    if (v.is_string()) {
      const std::string s = v.get<std::string>();
      const bool hex =
          (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
          std::all_of(s.begin() + 1, s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
      if (!hex) fail(where, "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
      glm::vec4 c{1.f};
      for (std::size_t i = 0; i + 1 < s.size(); i += 2)
        c[static_cast<int>(i / 2)] = static_cast<float>(std::stoi(s.substr(i + 1, 2), nullptr, 16)) / 255.f;
      return c;
    }
    if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
      glm::vec4 c{1.f};
      for (std::size_t i = 0; i < v.size(); ++i) {
        if (!v[i].is_number() || v[i].get<double>() < 0.0 || v[i].get<double>() > 1.0)
          fail(where + "/" + std::to_string(i), "expected a number from 0 to 1");
        c[static_cast<int>(i)] = v[i].get<float>();
      }
      return c;
    }
    fail(where, "expected a colour \"#RRGGBB\" or [r, g, b, a]");
  }

  glm::vec4 colourOf(const json& obj, const std::string& where, const char* key, glm::vec4 fallback) const {
    const json* v = find(obj, key);
    return v ? colour(*v, where + "/" + key) : fallback;
  }

  void node(const json& raw, const std::string& where, lw::GameObject& parent, const Vars& vars, glm::vec2 offset) {
    if (!raw.is_object()) fail(where, "expected an object");
    if (raw.contains("include")) {
      include(raw, where, parent, vars);
      return;
    }
    if (const json* rep = find(raw, "repeat")) {
      const std::string at = where + "/repeat";
      if (!rep->is_object()) fail(at, "expected an object");
      onlyKeys(*rep, at, {"count", "step"});
      const json* count = find(*rep, "count");
      if (!count) fail(at + "/count", "missing");
      if (!count->is_number_integer() || count->get<long long>() < 1 || count->get<long long>() > kMaxRepeat)
        fail(at + "/count", "expected a whole number from 1 to " + std::to_string(kMaxRepeat));
      const glm::vec2 step = pair(*rep, at, "step", glm::vec2(0.f), -1e5f, 1e5f);
      json copy = raw;
      copy.erase("repeat");
      for (int i = 0; i < count->get<int>(); ++i) {
        Vars inner = vars;
        inner["i"] = std::to_string(i);
        node(copy, where, parent, inner, offset + step * static_cast<float>(i));
      }
      return;
    }

    // The node's own keys: styles under it, then its variables replaced.
    json n = json::object();
    if (const json* style = find(raw, "style")) {
      const std::string at = where + "/style";
      const json names = style->is_array() ? *style : json::array({*style});
      for (std::size_t i = 0; i < names.size(); ++i) {
        if (!names[i].is_string()) fail(at, "expected a style name or a list of them");
        const std::string name = names[i].get<std::string>();
        auto it = styles_.find(name);
        if (it == styles_.end()) fail(at, "unknown style " + name);
        mergeInto(n, *it);
      }
    }
    json own = raw;
    own.erase("style");
    json children = json::array();
    if (own.contains("children")) {
      children = own["children"];
      own.erase("children");
      if (!children.is_array()) fail(where + "/children", "expected a list");
    }
    mergeInto(n, own);
    substituteAll(n, vars);
    onlyKeys(n, where, {"name", "active", "rect", "image", "text", "button", "slider", "input"});

    const json* nameValue = find(n, "name");
    if (!nameValue) fail(where + "/name", "missing");
    if (!nameValue->is_string() || nameValue->get<std::string>().empty()) fail(where + "/name", "expected a name");
    const std::string name = nameValue->get<std::string>();
    const bool active = flag(n, where, "active", true);

    // A text shadow that is not on a face is a sibling drawn just before.
    const json* textSpec = find(n, "text");
    const bool hasEdge = n.contains("image") && n["image"].is_object() && n["image"].contains("edge");
    if (textSpec && textSpec->is_object() && !hasEdge && flag(*textSpec, where + "/text", "shadow", false)) {
      if (!active) fail(where + "/text/shadow", "not allowed on a node built hidden");
      lw::GameObject& shadow = scene_.create(name + ".shadow", &parent);
      lw::UiRect& r = rect(n, where, shadow, offset);
      if (r.stretch) fail(where + "/text/shadow", "needs a rect with a size");
      lw::UiText& t = uiText(*textSpec, where + "/text", shadow);
      r.anchoredPosition += shadowOffset(t);
      t.colour = kShadow;
    }

    lw::GameObject& o = scene_.create(name, &parent);
    lw::UiRect& r = rect(n, where, o, offset);
    lw::GameObject* textHolder = &o;
    if (const json* img = find(n, "image")) textHolder = image(*img, where + "/image", o, r);
    if (textSpec) placeText(*textSpec, where + "/text", *textHolder, textHolder != &o);
    if (const json* b = find(n, "button")) button(*b, where + "/button", o);
    if (const json* s = find(n, "slider")) slider(*s, where + "/slider", o);
    if (const json* f = find(n, "input")) input(*f, where + "/input", o);

    for (std::size_t i = 0; i < children.size(); ++i)
      node(children[i], where + "/children/" + std::to_string(i), o, vars, {});
    if (!active) o.setActive(false);
  }

  void include(const json& raw, const std::string& where, lw::GameObject& parent, const Vars& vars) {
    onlyKeys(raw, where, {"include", "vars"});
    const std::string screen = text(raw, where, "include", "");
    const bool plain = !screen.empty() && std::all_of(screen.begin(), screen.end(), [](char c) {
      return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
    });
    if (!plain) fail(where + "/include", "expected a screen name");
    if (depth_ >= kMaxIncludeDepth) fail(where + "/include", "includes nest too deep");
    Vars inner = vars;
    if (const json* v = find(raw, "vars")) {
      if (!v->is_object()) fail(where + "/vars", "expected an object");
      for (auto it = v->begin(); it != v->end(); ++it) {
        if (!it.value().is_string()) fail(where + "/vars/" + it.key(), "expected a text");
        inner[it.key()] = substitute(it.value().get<std::string>(), vars);
      }
    }
    const std::filesystem::path file = dir_ / (screen + ".json");
    std::string content;
    if (!readFile(file, content)) fail(where + "/include", "cannot read " + file.string());
    // An included file sees the theme, not this file's own styles.
    FileBuilder sub(scene_, dir_, file.string(), theme_, depth_ + 1);
    sub.buildDocument(content, parent, inner);
  }

  lw::UiRect& rect(const json& n, const std::string& where, lw::GameObject& o, glm::vec2 offset) const {
    auto& r = o.add<lw::UiRect>();
    const json* spec = find(n, "rect");
    if (!spec) {
      r.stretch = true;
      return r;
    }
    const std::string at = where + "/rect";
    if (!spec->is_object()) fail(at, "expected an object");
    onlyKeys(*spec, at, {"anchor", "pivot", "pos", "size", "stretch"});
    r.stretch = flag(*spec, at, "stretch", false);
    r.anchor = pair(*spec, at, "anchor", glm::vec2(0.5f), 0.f, 1.f);
    r.pivot = pair(*spec, at, "pivot", glm::vec2(0.5f), 0.f, 1.f);
    r.anchoredPosition = pair(*spec, at, "pos", glm::vec2(0.f), -1e5f, 1e5f) + offset;
    if (!r.stretch && !spec->contains("size")) fail(at + "/size", "missing (or give \"stretch\": true)");
    r.size = pair(*spec, at, "size", glm::vec2(100.f), 0.f, 1e5f);
    return r;
  }

  // Returns the object that carries the node's text (its face, if any).
  lw::GameObject* image(const json& spec, const std::string& at, lw::GameObject& o, const lw::UiRect& r) {
    if (!spec.is_object()) fail(at, "expected an object");
    onlyKeys(spec, at, {"colour", "picture", "radius", "raycast", "fill", "fillDirection", "gradient", "edge"});
    auto& img = o.add<lw::UiImage>();
    img.colour = colourOf(spec, at, "colour", glm::vec4(1.f));
    img.picture = text(spec, at, "picture", "");
    if (!img.picture.empty()) {
      const auto& names = lw::pictureNames();
      if (std::find(names.begin(), names.end(), img.picture) == names.end())
        fail(at + "/picture", "unknown picture " + img.picture);
    }
    img.cornerRadius = number(spec, at, "radius", 0.f, 0.f, 1e4f);
    img.raycastTarget = flag(spec, at, "raycast", true);
    img.fillAmount = number(spec, at, "fill", 1.f, 0.f, 1.f);
    const std::string dir = text(spec, at, "fillDirection", "horizontal");
    if (dir == "horizontal")
      img.fillDirection = lw::UiFill::Horizontal;
    else if (dir == "vertical")
      img.fillDirection = lw::UiFill::Vertical;
    else if (dir == "radial")
      img.fillDirection = lw::UiFill::Radial;
    else
      fail(at + "/fillDirection", "expected horizontal, vertical or radial");

    const json* gradient = find(spec, "gradient");
    const json* edge = find(spec, "edge");
    if (gradient && edge) fail(at + "/edge", "does not go with a gradient");
    if ((gradient || edge) && !img.picture.empty())
      fail(at + (gradient ? "/gradient" : "/edge"), "needs an image without a picture");
    if (gradient) bands(*gradient, at + "/gradient", o, img);
    if (edge) return face(*edge, at + "/edge", o, r, img);
    return &o;
  }

  // Bands under the node from top to bottom colour. Opaque ones are stacked
  // copies scaled up from the bottom edge (no seams); translucent ones each
  // cover their own slice, so their alphas do not add up.
  void bands(const json& spec, const std::string& at, lw::GameObject& o, lw::UiImage& img) {
    if (!spec.is_object()) fail(at, "expected an object");
    onlyKeys(spec, at, {"top", "bottom", "steps"});
    if (!spec.contains("top")) fail(at + "/top", "missing");
    if (!spec.contains("bottom")) fail(at + "/bottom", "missing");
    const glm::vec4 top = colour(spec["top"], at + "/top");
    const glm::vec4 bottom = colour(spec["bottom"], at + "/bottom");
    const int steps = static_cast<int>(number(spec, at, "steps", 16.f, 2.f, static_cast<float>(kMaxGradientSteps)));
    const bool opaque = top.a >= 1.f && bottom.a >= 1.f;
    const float n = static_cast<float>(steps);
    img.colour = opaque ? top : glm::vec4(0.f);
    for (int k = opaque ? 1 : 0; k < steps; ++k) {
      const float t = static_cast<float>(k) / (n - 1.f);
      lw::GameObject& band = scene_.create("band" + std::to_string(k), &o);
      auto& br = band.add<lw::UiRect>();
      br.stretch = true;
      if (opaque) {
        br.pivot = {0.5f, 0.f};
        band.setLocalScale({1.f, (n - static_cast<float>(k)) / n, 1.f});
      } else {
        br.pivot = {0.5f, 1.f - t};  // slice k from the top
        band.setLocalScale({1.f, 1.f / n, 1.f});
      }
      auto& bi = band.add<lw::UiImage>();
      bi.colour = glm::mix(top, bottom, t);
      bi.raycastTarget = false;
    }
  }

  lw::GameObject* face(const json& spec, const std::string& at, lw::GameObject& o, const lw::UiRect& r,
                       lw::UiImage& img) {
    if (!spec.is_object()) fail(at, "expected an object");
    onlyKeys(spec, at, {"colour", "width", "bottom"});
    if (r.stretch) fail(at, "needs a rect with a size");
    const float width = number(spec, at, "width", 0.f, 0.f, 1e4f);
    const float bottom = number(spec, at, "bottom", width, 0.f, 1e4f);
    const glm::vec2 size = r.size - glm::vec2(2.f * width, width + bottom);
    if (size.x <= 0.f || size.y <= 0.f) fail(at, "leaves no room inside the rect");
    lw::GameObject& f = scene_.create("face", &o);
    auto& fr = f.add<lw::UiRect>();
    fr.anchor = {0.5f, 0.f};
    fr.pivot = {0.5f, 0.f};
    fr.anchoredPosition = {0.f, bottom};
    fr.size = size;
    auto& fi = f.add<lw::UiImage>();
    fi.colour = img.colour;
    fi.cornerRadius = std::max(0.f, img.cornerRadius - width);
    fi.raycastTarget = false;
    img.colour = spec.contains("colour") ? colour(spec["colour"], at + "/colour") : glm::vec4(0.f, 0.f, 0.f, 0.3f);
    return &f;
  }

  static constexpr glm::vec4 kShadow{0.f, 0.f, 0.f, 0.35f};

  static glm::vec2 shadowOffset(const lw::UiText& t) { return {0.f, -std::max(2.f, t.fontSize * 0.06f)}; }

  lw::UiText& uiText(const json& spec, const std::string& at, lw::GameObject& o) const {
    if (!spec.is_object()) fail(at, "expected an object");
    onlyKeys(spec, at, {"text", "size", "colour", "bold", "align", "valign", "shadow"});
    auto& t = o.add<lw::UiText>();
    t.text = text(spec, at, "text", "");
    t.fontSize = number(spec, at, "size", 36.f, 1.f, 1000.f);
    t.colour = colourOf(spec, at, "colour", glm::vec4(1.f));
    t.bold = flag(spec, at, "bold", false);
    const std::string ax = text(spec, at, "align", "centre");
    if (ax == "left")
      t.alignX = lw::UiAlignX::Left;
    else if (ax == "centre")
      t.alignX = lw::UiAlignX::Centre;
    else if (ax == "right")
      t.alignX = lw::UiAlignX::Right;
    else
      fail(at + "/align", "expected left, centre or right");
    const std::string ay = text(spec, at, "valign", "middle");
    if (ay == "top")
      t.alignY = lw::UiAlignY::Top;
    else if (ay == "middle")
      t.alignY = lw::UiAlignY::Middle;
    else if (ay == "bottom")
      t.alignY = lw::UiAlignY::Bottom;
    else
      fail(at + "/valign", "expected top, middle or bottom");
    flag(spec, at, "shadow", false);
    return t;
  }

  // On a face the text goes on a child label (after its shadow, if any).
  void placeText(const json& spec, const std::string& at, lw::GameObject& holder, bool onFace) {
    if (!onFace) {
      uiText(spec, at, holder);
      return;
    }
    const lw::UiRect& fr = holder.require<lw::UiRect>();
    if (flag(spec, at, "shadow", false)) {
      lw::GameObject& s = scene_.create("shadow", &holder);
      auto& sr = s.add<lw::UiRect>();
      sr.size = fr.size;
      lw::UiText& st = uiText(spec, at, s);
      sr.anchoredPosition = shadowOffset(st);
      st.colour = kShadow;
    }
    lw::GameObject& label = scene_.create("label", &holder);
    label.add<lw::UiRect>().stretch = true;
    uiText(spec, at, label);
  }

  void button(const json& spec, const std::string& at, lw::GameObject& o) const {
    auto& b = o.add<lw::UiButton>();
    if (spec.is_boolean() && spec.get<bool>()) return;
    if (!spec.is_object()) fail(at, "expected true or an object");
    onlyKeys(spec, at, {"interactable"});
    b.interactable = flag(spec, at, "interactable", true);
  }

  void slider(const json& spec, const std::string& at, lw::GameObject& o) const {
    auto& s = o.add<lw::UiSlider>();
    if (spec.is_boolean() && spec.get<bool>()) return;
    if (!spec.is_object()) fail(at, "expected true or an object");
    onlyKeys(spec, at, {"min", "max", "value", "interactable"});
    const float lo = number(spec, at, "min", 0.f, -1e6f, 1e6f);
    const float hi = number(spec, at, "max", 1.f, -1e6f, 1e6f);
    if (!(hi > lo)) fail(at + "/max", "must be above min");
    s.setRange(lo, hi);
    s.setValueWithoutNotify(number(spec, at, "value", lo, lo, hi));
    s.interactable = flag(spec, at, "interactable", true);
  }

  void input(const json& spec, const std::string& at, lw::GameObject& o) const {
    if (!spec.is_object()) fail(at, "expected an object");
    onlyKeys(spec, at, {"placeholder", "limit", "text"});
    auto& f = o.add<lw::UiInputField>();
    f.placeholder = text(spec, at, "placeholder", "");
    f.text = text(spec, at, "text", "");
    if (const json* limit = find(spec, "limit")) {
      if (!limit->is_number_integer() || limit->get<long long>() < 0 || limit->get<long long>() > 10000)
        fail(at + "/limit", "expected a whole number from 0 to 10000");
      f.characterLimit = limit->get<int>();
    }
  }

  lw::Scene& scene_;
  const std::filesystem::path& dir_;
  std::string file_;
  const json& theme_;
  json styles_;
  int depth_;
};

json loadTheme(const std::filesystem::path& dir) {
  const std::filesystem::path file = dir / "theme.json";
  std::string content;
  if (!readFile(file, content)) return json::object();
  json doc;
  try {
    doc = json::parse(content);
  } catch (const json::parse_error& e) {
    throw lw::ContentError(file.string() + ": /: not valid JSON: " + e.what());
  }
  if (!doc.is_object()) throw lw::ContentError(file.string() + ": /: expected an object");
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (it.key() != "styles") throw lw::ContentError(file.string() + ": /" + it.key() + ": unknown key");
  if (!doc.contains("styles")) return json::object();
  return doc["styles"];
}

// The theme's styles, checked the way a file's own are.
json themeStyles(lw::Scene& scene, const std::filesystem::path& dir) {
  const json raw = loadTheme(dir);
  const json none = json::object();
  FileBuilder checker(scene, dir, (dir / "theme.json").string(), none, 0);
  checker.addStyles(raw, "/styles");
  return checker.styles();
}

}  // namespace

UiLayout::UiLayout(lw::Scene& scene, const std::string& canvasName)
    : scene_(scene), canvas_(&scene.create(canvasName)), screenDir_(lw::assetDir() / "screens") {
  canvas_->add<lw::UiCanvas>();
}

void UiLayout::load(const std::string& screen, lw::GameObject* parent, const Vars& vars) {
  const std::filesystem::path file = screenDir_ / (screen + ".json");
  std::string content;
  if (!readFile(file, content)) throw lw::ContentError(file.string() + ": cannot be read");
  build(content, file.string(), parent, vars);
}

void UiLayout::build(const std::string& text, const std::string& fileName, lw::GameObject* parent, const Vars& vars) {
  const json theme = themeStyles(scene_, screenDir_);
  FileBuilder b(scene_, screenDir_, fileName, theme, 0);
  b.buildDocument(text, parent ? *parent : *canvas_, vars);
  files_ += files_.empty() ? fileName : ", " + fileName;
}

lw::GameObject& UiLayout::require(std::string_view nameOrPath) const {
  lw::GameObject* at = canvas_;
  std::string_view rest = nameOrPath;
  while (at) {
    const std::size_t slash = rest.find('/');
    at = at->findDescendant(rest.substr(0, slash));
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  if (!at) missing("no object named " + std::string(nameOrPath));
  return *at;
}

void UiLayout::missing(std::string_view what) const {
  throw lw::ContentError((files_.empty() ? std::string("(no screen file)") : files_) + ": " + std::string(what));
}

void bind(lw::Scene& scene, std::string_view object, lw::Behaviour& component, const std::string& action,
          const lw::ActionArg& arg) {
  const std::string where = "scene " + scene.name() + ": binding " + action + " to " + std::string(object);
  lw::GameObject* o = scene.find(object);
  if (!o) throw lw::ContentError(where + ": no such object");
  const auto kind = component.actions().kind(action);
  if (!kind) throw lw::ContentError(where + ": " + component.typeName() + " has no operation " + action);
  const bool fits = (*kind == lw::ActionTable::Kind::None && std::holds_alternative<std::monostate>(arg)) ||
                    (*kind == lw::ActionTable::Kind::Int && std::holds_alternative<int>(arg)) ||
                    (*kind == lw::ActionTable::Kind::Text && !std::holds_alternative<std::monostate>(arg));
  if (!fits) throw lw::ContentError(where + ": the argument does not fit the operation");
  if (auto* b = o->get<lw::UiButton>()) {
    b->bindings.push_back({&component, action, arg});
  } else if (auto* s = o->get<lw::UiSlider>()) {
    s->changeBindings.push_back({&component, action, arg});
  } else {
    throw lw::ContentError(where + ": the object has no button or slider");
  }
}

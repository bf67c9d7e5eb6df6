/*
 * Works out where UI elements sit by composing frames from a canvas down through their parents,
 * finds the topmost element under a pixel with the same arithmetic, and turns pointer, keyboard
 * and pad input into calls on bound components. A pointer press goes through uiHitTest to
 * controlAt; UiPointer then holds that button or slider until the pointer comes up, while UiFocus
 * keeps its own chosen element and clicks or focuses it. Controls update their own state before
 * running their bindings, so handlers see the new value. Frames are computed afresh on each query,
 * so moving an element needs no refresh step.
 */
#include "engine/ui.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/log.hpp"

namespace lw {

namespace {

// ---- Layout ----

// An element's placement: its rect (corner at pivot 0,0 and signed size, so
// a negative scale mirrors), the scale it and its children inherit, and its
// size before scaling.
struct Frame {
  glm::vec2 origin{0.f};
  glm::vec2 size{0.f};
  glm::vec2 scale{1.f};
  // Kept apart from size because a stretched child starts from the parent's unscaled size and
  // applies the inherited scale itself; starting from size would scale it twice.
  glm::vec2 localSize{0.f};
  // Null when there is no canvas above the element; such elements get a rect but cannot be hit.
  const UiCanvas* canvas = nullptr;
};

// Layout starts over here: the canvas object's own scale and position play no part. Without a
// canvas the reference size stands in, so a loose element still gets a rect.
Frame canvasFrame(const UiCanvas* c) {
  const glm::vec2 size = c ? c->size() : UiCanvas::kReferenceSize;
  return Frame{{0.f, 0.f}, size, {1.f, 1.f}, size, c};
}

// Places the pivot point first and then hangs the scaled size around it, so scaling leaves the
// pivot where it is. In an 800x600 parent of scale 1, a 100x50 element with anchor and pivot 0.5,
// anchoredPosition (10, 0) and local scale 2 has its pivot at (410, 300), size 200x100 and origin
// (310, 250).
Frame childFrame(const Frame& parent, const GameObject& o) {
  const UiRect* r = o.get<UiRect>();
  const glm::vec2 pivot = r ? r->pivot : glm::vec2(0.5f);
  Frame f;
  f.canvas = parent.canvas;
  glm::vec2 pivotPoint;
  // An object without a rect fills its parent like a stretched one, so plain grouping objects pass
  // the parent's area on to their children.
  if (!r || r->stretch) {
    pivotPoint = parent.origin + pivot * parent.size;
    f.localSize = parent.localSize;
  } else {
    // The offset is in the parent's units: it takes the parent's scale but not the element's own.
    pivotPoint = parent.origin + r->anchor * parent.size + r->anchoredPosition * parent.scale;
    f.localSize = r->size;
  }
  f.scale = parent.scale * glm::vec2(o.localScale());
  f.size = f.localSize * f.scale;
  f.origin = pivotPoint - pivot * f.size;
  return f;
}

// Climbs to the nearest canvas and composes on the way back down, so a nested canvas cuts off
// everything above it.
Frame frameOf(const GameObject& o) {
  if (const UiCanvas* c = o.get<UiCanvas>()) return canvasFrame(c);
  const Frame parent = o.parent() ? frameOf(*o.parent()) : canvasFrame(nullptr);
  return childFrame(parent, o);
}

// Sizes are signed, so the corners are sorted: origin 100 with size -40 gives 60 to 100.
UiBounds boundsOf(const Frame& f) {
  const glm::vec2 far = f.origin + f.size;
  return UiBounds{glm::min(f.origin, far), glm::max(f.origin, far)};
}

UiBounds toPixels(const UiBounds& b, const UiCanvas* c) {
  if (!c) return b;
  return UiBounds{c->toPixels(b.min), c->toPixels(b.max)};
}

// ---- Bindings ----

void runBindings(const Behaviour& owner, const std::vector<UiBinding>& list) {
  // A handler may edit the list; run the one that was clicked.
  const std::vector<UiBinding> copy = list;
  for (const UiBinding& b : copy) {
    // One unbound entry does not stop the ones after it.
    if (!b.target) {
      logLine("binding " + b.action + " on " + owner.gameObject().name() + " has no target");
      continue;
    }
    owner.scene().guarded(owner, b.action.c_str(), [&] { b.target->call(b.action, b.arg); });
  }
}

void remapBindings(std::vector<UiBinding>& list, const ObjectRemap& map) {
  for (UiBinding& b : list) b.target = map.component(b.target);
}

// ---- UTF-8 ----

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// bytes is at least 1 even for malformed input, which keeps loops over a string moving forward.
struct CharSpan {
  std::size_t bytes;
  bool whole;
};

// The character at s[i]. A malformed one spans its maximal subpart: the
// longest start of a well-formed character there, or one byte when none.
CharSpan charAt(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  std::size_t n = 0;
  // Only the second byte's range depends on the lead byte; later ones take any continuation byte.
  unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
  if (c < 0x80) return {1, true};
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;  // overlong
    if (c == 0xED) hi = 0x9F;  // surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;  // overlong
    if (c == 0xF4) hi = 0x8F;  // beyond U+10FFFF
  } else {
    return {1, false};
  }
  std::size_t k = 1;
  if (i + 1 < s.size() && byte(i + 1) >= lo && byte(i + 1) <= hi) {
    k = 2;
    while (k < n && i + k < s.size() && isContinuation(s[i + k])) ++k;
  }
  // The bytes E2 82 followed by 'A' give 2 bytes, not whole, and the next call starts at 'A'. With
  // E0 80 the second byte is below A0, so E0 is reported alone.
  return {k, k == n};
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Printable characters of `s`, at most `limit` of them (0: no limit).
// Malformed ones are dropped, or with `mark` each becomes one U+FFFD.
std::string cleanText(std::string_view s, std::size_t limit, bool mark = false) {
  std::string out;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < s.size();) {
    const CharSpan ch = charAt(s, i);
    const auto c = static_cast<unsigned char>(s[i]);
    // Control characters, tabs and line breaks included, are dropped even with `mark`.
    if ((!ch.whole && !mark) || (ch.whole && ch.bytes == 1 && (c < 0x20 || c == 0x7F))) {
      i += ch.bytes;
      continue;
    }
    // Tested after the dropped characters are skipped, so those do not use up the limit: limit 2
    // on "a", newline, "bc" gives "ab".
    if (limit != 0 && chars == limit) break;
    if (ch.whole)
      out.append(s.substr(i, ch.bytes));
    else
      out.append(kReplacement);
    ++chars;
    i += ch.bytes;
  }
  return out;
}

// Counts the bytes that start a character, so the two-byte "é" counts once. This is exact only for
// well-formed text.
std::size_t countChars(std::string_view s) {
  return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return !isContinuation(c); }));
}

// ---- Hit-testing ----

bool isRaycastTarget(const GameObject& o) {
  // An image counts only with its flag set, but one without it does not end the search: a button
  // on the same object still makes it a target.
  for (const auto& c : o.components()) {
    if (!c->enabled()) continue;
    if (auto* img = dynamic_cast<const UiImage*>(c.get())) {
      if (img->raycastTarget) return true;
    } else if (dynamic_cast<const UiButton*>(c.get()) || dynamic_cast<const UiSlider*>(c.get()) ||
               dynamic_cast<const UiInputField*>(c.get())) {
      return true;
    }
  }
  return false;
}

// Visits parents before children and siblings in order, overwriting `top` at each hit, so the last
// one visited wins. Children are tested even where they stick out of their parent. An inactive or
// dying object hides its whole subtree.
void hitWalk(GameObject& o, const Frame& parent, glm::vec2 pixel, GameObject*& top) {
  if (!o.activeSelf() || o.destroyPending()) return;
  const UiCanvas* own = o.get<UiCanvas>();
  const Frame f = own ? canvasFrame(own) : childFrame(parent, o);
  if (!own && f.canvas && f.canvas->enabled() && o.get<UiRect>() && isRaycastTarget(o)) {
    const UiBounds b = boundsOf(f);
    if (!b.empty() && b.contains(f.canvas->toCanvas(pixel))) top = &o;
  }
  for (GameObject* c : o.children()) hitWalk(*c, f, pixel, top);
}

template <class T>
T* enabledComponent(const GameObject& o) {
  // Passes over disabled components, so an enabled one of the same type further on is still found.
  for (const auto& c : o.components())
    if (auto* t = dynamic_cast<T*>(c.get()); t && t->enabled()) return t;
  return nullptr;
}

// The control a hit reaches: the nearest button, slider or input field at or
// above it, below its canvas.
struct Control {
  UiButton* button = nullptr;
  UiSlider* slider = nullptr;
  UiInputField* field = nullptr;
};

// Looks at enabled, not at interactable: a greyed-out button still takes the hit instead of
// letting it through to a control above it in the hierarchy.
Control controlAt(GameObject* hit) {
  Control c;
  for (GameObject* o = hit; o && !o->get<UiCanvas>(); o = o->parent()) {
    c.button = enabledComponent<UiButton>(*o);
    c.slider = enabledComponent<UiSlider>(*o);
    c.field = enabledComponent<UiInputField>(*o);
    if (c.button || c.slider || c.field) break;
  }
  return c;
}

}  // namespace

// ---- Canvas and rects ----

void UiCanvas::setScreenSize(float width, float height) {
  // Written as a negated test so that NaN is refused too; the previous size then stays.
  if (!(width > 0.f && height > 0.f)) return;
  screen_ = {width, height};
}

void setUiScreenSize(Scene& scene, float width, float height) {
  for (UiCanvas* c : scene.findComponents<UiCanvas>()) c->setScreenSize(width, height);
}

UiBounds bannerBounds(BannerSlot slot, glm::vec2 screen, int topShown) {
  const float s = std::min(screen.x / UiCanvas::kReferenceSize.x, screen.y / UiCanvas::kReferenceSize.y);
  const float gap = 8.f * s;
  if (slot == BannerSlot::BottomLeft) {
    // Narrow screens shrink the width to leave a gap on both sides, and the height follows to keep
    // the 300:250 shape.
    const float bw = std::min(300.f * s, screen.x - 2.f * gap);
    const float bh = bw * 250.f / 300.f;
    return UiBounds{{gap, gap}, {gap + bw, gap + bh}};
  }
  float bw = std::min(728.f * s, screen.x - 2.f * gap);
  // Three equal widths and four gaps fill the row, even when just two banners show. On a screen
  // 1280 wide with a gap of 8 the limit is 416, giving 8-424, 432-848 and 856-1272, so the slots
  // cannot overlap.
  if (topShown > 1) bw = std::min(bw, (screen.x - 4.f * gap) / 3.f);
  const float bh = bw * 90.f / 728.f;
  float x = gap;
  if (slot == BannerSlot::Top) x = (screen.x - bw) * 0.5f;
  if (slot == BannerSlot::TopRight) x = screen.x - gap - bw;
  return UiBounds{{x, screen.y - gap - bh}, {x + bw, screen.y - gap}};
}

std::vector<UiBounds> shownBannerBounds(const AdService& ads, glm::vec2 screen) {
  const BannerSlot all[] = {BannerSlot::Top, BannerSlot::TopLeft, BannerSlot::TopRight, BannerSlot::BottomLeft};
  // Counted before any rect is made, because the number of top banners limits the width of each of
  // them.
  int topShown = 0;
  for (BannerSlot s : all) topShown += s != BannerSlot::BottomLeft && ads.bannerShown(s) ? 1 : 0;
  std::vector<UiBounds> out;
  for (BannerSlot s : all)
    if (ads.bannerShown(s)) out.push_back(bannerBounds(s, screen, topShown));
  return out;
}

UiCanvas* UiRect::canvas() const {
  for (GameObject* o = &gameObject(); o; o = o->parent())
    if (UiCanvas* c = o->get<UiCanvas>()) return c;
  return nullptr;
}

UiBounds UiRect::canvasRect() const { return boundsOf(frameOf(gameObject())); }

UiBounds UiRect::screenRect() const {
  const Frame f = frameOf(gameObject());
  return toPixels(boundsOf(f), f.canvas);
}

void UiImage::setFillAmount(float amount) { fillAmount = std::clamp(amount, 0.f, 1.f); }

// ---- Buttons ----

bool uiArgMatches(const ActionArg& bound, const ActionArg& wanted) {
  // Numbers and strings match by the number's printed form, in both directions: 3 matches "3" but
  // not "03".
  if (bound == wanted) return true;
  if (const int* n = std::get_if<int>(&bound))
    if (const std::string* s = std::get_if<std::string>(&wanted)) return *s == std::to_string(*n);
  if (const std::string* s = std::get_if<std::string>(&bound))
    if (const int* n = std::get_if<int>(&wanted)) return *s == std::to_string(*n);
  return false;
}

// Members are listed by hand, so a new setting must be added here to be copied. pressed_ is left
// out: a copy does not take over a press held on the original.
UiButton::UiButton(const UiButton& other)
    : Behaviour(other), interactable(other.interactable), focusable(other.focusable), focusFirst(other.focusFirst),
      bindings(other.bindings), pressBindings(other.pressBindings), releaseBindings(other.releaseBindings) {}

bool UiButton::clickable() const { return interactable && isActiveAndEnabled(); }

// True means the click was accepted, even when there are no bindings to run.
bool UiButton::click() {
  if (!clickable()) return false;
  runBindings(*this, bindings);
  return true;
}

bool UiButton::bindsTo(const std::string& action, const std::optional<ActionArg>& arg) const {
  return std::any_of(bindings.begin(), bindings.end(), [&](const UiBinding& b) {
    return b.action == action && (!arg || uiArgMatches(b.arg, *arg));
  });
}

void UiButton::remap(const ObjectRemap& map) {
  remapBindings(bindings, map);
  remapBindings(pressBindings, map);
  remapBindings(releaseBindings, map);
}

UiButton* findButtonBoundTo(Scene& scene, const std::string& action, const std::optional<ActionArg>& arg,
                            bool* usable) {
  UiButton* found = nullptr;
  scene.forEachObject([&](GameObject& o) {
    // The walk has no early exit, so the remaining objects are skipped here. The first match is
    // kept even if it cannot be clicked and a later one could.
    if (found) return;
    for (const auto& c : o.components())
      if (auto* b = dynamic_cast<UiButton*>(c.get()); b && b->bindsTo(action, arg)) {
        found = b;
        return;
      }
  });
  if (usable) *usable = found && found->clickable();
  return found;
}

// ---- Sliders ----

bool UiSlider::usable() const { return interactable && isActiveAndEnabled(); }

// Accepts a range given backwards: with minValue 10 and maxValue 0, 12 becomes 10. NaN is turned
// away first because clamp would let it through.
void UiSlider::setValueWithoutNotify(float v) {
  if (std::isnan(v)) return;
  value = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
}

bool UiSlider::setValue(float v) {
  if (!usable()) return false;
  const float before = value;
  setValueWithoutNotify(v);
  // Compared after clamping, so dragging on past the end of the range runs no bindings.
  if (value == before) return false;
  runBindings(*this, changeBindings);
  return true;
}

// Pulls the current value into the new range without running the change bindings.
void UiSlider::setRange(float lo, float hi) {
  minValue = lo;
  maxValue = hi;
  setValueWithoutNotify(value);
}

// Also holds for a backwards range: 7.5 on 10 to 0 is -2.5 / -10 = 0.25. An empty range gives 0
// rather than dividing by zero.
float UiSlider::normalizedValue() const {
  const float span = maxValue - minValue;
  if (span == 0.f) return 0.f;
  return std::clamp((value - minValue) / span, 0.f, 1.f);
}

// The rect's left edge is minValue. On a rect from pixel 100 to 300 with range 0 to 10, x = 150
// gives 2.5. Without a usable rect it returns the current value, which setValue then treats as no
// change.
float UiSlider::valueAtPixel(float x) const {
  const UiRect* r = gameObject().get<UiRect>();
  if (!r) return value;
  const UiBounds b = r->screenRect();
  const float width = b.size().x;
  if (!(width > 0.f)) return value;
  const float t = std::clamp((x - b.min.x) / width, 0.f, 1.f);
  return minValue + t * (maxValue - minValue);
}

void UiSlider::remap(const ObjectRemap& map) { remapBindings(changeBindings, map); }

// ---- Input fields ----

UiInputField::UiInputField(const UiInputField& other)
    : Behaviour(other),
      text(other.text),
      placeholder(other.placeholder),
      characterLimit(other.characterLimit),
      interactable(other.interactable),
      changeBindings(other.changeBindings),
      endEditBindings(other.endEditBindings) {}

bool UiInputField::usable() const { return interactable && isActiveAndEnabled(); }

bool UiInputField::focus() {
  if (!usable()) return false;
  focused_ = true;
  caret_ = text.size();
  return true;
}

void UiInputField::endEdit() {
  if (!focused_) return;
  // Cleared before the handlers run, so one that calls endEdit again returns at once instead of
  // looping.
  focused_ = false;
  runBindings(*this, endEditBindings);
}

// Replaces the whole text as one finished edit: the end-edit bindings run even if nothing changed
// or the field had no focus. Malformed bytes show up as U+FFFD here, whereas insert drops them.
bool UiInputField::setTextAsPlayer(const std::string& newText) {
  if (!usable()) return false;
  std::string cleaned =
      cleanText(newText, characterLimit > 0 ? static_cast<std::size_t>(characterLimit) : 0, true);
  const bool differs = cleaned != text;
  text = std::move(cleaned);
  caret_ = text.size();
  focused_ = false;
  if (differs) runBindings(*this, changeBindings);
  runBindings(*this, endEditBindings);
  return true;
}

// caret_ can be out of date after text is assigned directly, so it is cut to the length and moved
// back to the start of a character. Editing methods start from this value, not from caret_.
std::size_t UiInputField::caret() const {
  std::size_t c = std::min(caret_, text.size());
  while (c > 0 && c < text.size() && isContinuation(text[c])) --c;
  return c;
}

std::size_t UiInputField::characterCount() const { return countChars(text); }

bool UiInputField::changed() {
  runBindings(*this, changeBindings);
  return true;
}

bool UiInputField::insert(const std::string& utf8) {
  if (!usable()) return false;
  std::size_t room = 0;  // 0: no limit
  if (characterLimit > 0) {
    const auto limit = static_cast<std::size_t>(characterLimit);
    const std::size_t have = characterCount();
    // A full field must leave here: a room of 0 would tell cleanText there is no limit. With limit
    // 5 and 3 characters present, pasting "abcd" inserts "ab".
    if (have >= limit) return false;
    room = limit - have;
  }
  const std::string piece = cleanText(utf8, room);
  if (piece.empty()) return false;
  const std::size_t at = caret();
  text.insert(at, piece);
  caret_ = at + piece.size();
  return changed();
}

// Removes a whole character: in "aé" (3 bytes) with the caret at 3, start steps back over the
// continuation byte to 1 and two bytes go.
bool UiInputField::backspace() {
  if (!usable()) return false;
  const std::size_t end = caret();
  if (end == 0) return false;
  std::size_t start = end - 1;
  while (start > 0 && isContinuation(text[start])) --start;
  text.erase(start, end - start);
  caret_ = start;
  return changed();
}

bool UiInputField::deleteForward() {
  if (!usable()) return false;
  const std::size_t start = caret();
  if (start >= text.size()) return false;
  std::size_t end = start + 1;
  while (end < text.size() && isContinuation(text[end])) ++end;
  text.erase(start, end - start);
  // Stores the corrected position, since caret_ itself may have been stale.
  caret_ = start;
  return changed();
}

void UiInputField::caretLeft() {
  std::size_t c = caret();
  if (c == 0) return;
  --c;
  while (c > 0 && isContinuation(text[c])) --c;
  caret_ = c;
}

void UiInputField::caretRight() {
  std::size_t c = caret();
  if (c >= text.size()) return;
  ++c;
  while (c < text.size() && isContinuation(text[c])) ++c;
  caret_ = c;
}

void UiInputField::remap(const ObjectRemap& map) {
  remapBindings(changeBindings, map);
  remapBindings(endEditBindings, map);
}

// ---- Hit-testing and the pointer ----

GameObject* uiHitTest(const Scene& scene, glm::vec2 pixel) {
  GameObject* top = nullptr;
  const Frame none = canvasFrame(nullptr);
  // Roots start without a canvas, so only elements below one can be hit, and later roots win over
  // earlier ones.
  for (GameObject* r : scene.roots()) hitWalk(*r, none, pixel, top);
  return top;
}

// Only forgets the press; callers that want the release bindings run them separately.
void UiPointer::release() {
  if (button_) button_->pressed_ = false;
  button_ = nullptr;
  slider_ = nullptr;
}

GameObject* UiPointer::pointerDown(glm::vec2 pixel) {
  // A press still held from before is ended first, so its release bindings are not lost when a
  // second press arrives.
  if (button_) runBindings(*button_, button_->releaseBindings);
  release();
  GameObject* hit = uiHitTest(*scene_, pixel);
  const Control c = controlAt(hit);
  // A press anywhere else ends typing in a focused field.
  for (UiInputField* f : scene_->findComponents<UiInputField>())
    if (f != c.field && f->focused()) f->endEdit();
  // On an object with several controls a clickable button comes first, then a usable slider, then
  // the field.
  if (c.button && c.button->clickable()) {
    button_ = c.button;
    button_->pressed_ = true;
    runBindings(*button_, button_->pressBindings);
  } else if (c.slider && c.slider->usable()) {
    slider_ = c.slider;
    // The slider jumps to the pressed spot at once, without waiting for a move.
    slider_->setValue(slider_->valueAtPixel(pixel.x));
  } else if (c.field && !c.field->focused()) {
    c.field->focus();
  }
  return hit;
}

GameObject* UiPointer::pointerMove(glm::vec2 pixel) {
  GameObject* hit = uiHitTest(*scene_, pixel);
  if (button_) {
    // Sliding off keeps the button held and only clears its pressed state; sliding back sets it
    // again.
    button_->pressed_ = controlAt(hit).button == button_ && button_->clickable();
  } else if (slider_) {
    // A held slider follows the pointer's x even outside its rect. Once it becomes unusable it is
    // let go for the rest of the press.
    if (slider_->usable())
      slider_->setValue(slider_->valueAtPixel(pixel.x));
    else
      slider_ = nullptr;
  }
  return hit;
}

GameObject* UiPointer::pointerUp(glm::vec2 pixel) {
  GameObject* hit = uiHitTest(*scene_, pixel);
  UiButton* button = button_;
  UiSlider* slider = slider_;
  // The held controls are copied first because this clears them; handlers below then find the
  // pointer already idle.
  release();
  // Release bindings run wherever the pointer comes up and before the click, which needs it to
  // come up over the same button.
  if (button) runBindings(*button, button->releaseBindings);
  if (button && controlAt(hit).button == button) {
    button->click();
  } else if (slider && slider->usable()) {
    slider->setValue(slider->valueAtPixel(pixel.x));
  }
  return hit;
}

// Drops held controls of a dying object without running their release bindings.
void UiPointer::objectDestroyed(GameObject& o) {
  if (button_ && &button_->gameObject() == &o) button_ = nullptr;
  if (slider_ && &slider_->gameObject() == &o) slider_ = nullptr;
}

// ---- Keyboard and pad focus ----

namespace {

// Sized on an enabled canvas, and on top at its centre.
bool elementShown(const GameObject& o) {
  const UiRect* rect = o.get<UiRect>();
  if (!rect) return false;
  const UiCanvas* canvas = rect->canvas();
  if (!canvas || !canvas->isActiveAndEnabled()) return false;
  const UiBounds r = rect->screenRect();
  if (r.empty()) return false;
  // Climbing from the hit lets a child drawn over the centre, such as an image inside a button,
  // count as the element itself. Anything else on top there hides it.
  for (const GameObject* hit = uiHitTest(o.scene(), r.centre()); hit; hit = hit->parent())
    if (hit == &o) return true;
  return false;
}

}  // namespace

bool uiButtonShown(const UiButton& button) { return button.clickable() && elementShown(button.gameObject()); }

bool uiFieldShown(const UiInputField& field) { return field.usable() && elementShown(field.gameObject()); }

std::vector<GameObject*> UiFocus::candidates() const {
  std::vector<GameObject*> out;
  scene_->forEachActiveObject([&out](GameObject& o) {
    const UiButton* b = o.get<UiButton>();
    const UiInputField* f = o.get<UiInputField>();
    // A button decides for its object: if it is not focusable, a field beside it is not offered
    // either.
    if ((b && b->focusable && uiButtonShown(*b)) || (!b && f && uiFieldShown(*f))) out.push_back(&o);
  });
  return out;
}

GameObject* UiFocus::current() {
  const std::vector<GameObject*> all = candidates();
  // Until the player moves it, the focus follows the screen's main choice,
  // which may become pressable only once the screen has started.
  if (!moved_ || std::find(all.begin(), all.end(), current_) == all.end()) {
    // Losing the focused element, for instance when it gets covered, goes back to the automatic
    // choice: a focusFirst button if there is one, otherwise the first candidate.
    moved_ = false;
    const auto first = std::find_if(all.begin(), all.end(), [](GameObject* o) {
      const UiButton* b = o->get<UiButton>();
      return b && b->focusFirst;
    });
    current_ = first != all.end() ? *first : all.empty() ? nullptr : all.front();
  }
  return current_;
}

bool UiFocus::move(Direction d) {
  GameObject* from = current();
  if (!from) return false;
  // Candidates have passed elementShown, which demands a rect, so require finds one.
  const glm::vec2 c = from->require<UiRect>().screenRect().centre();
  GameObject* best = nullptr;
  float bestScore = 0.f;
  for (GameObject* b : candidates()) {
    if (b == from) continue;
    const glm::vec2 off = b->require<UiRect>().screenRect().centre() - c;
    // Pixels: y grows upwards.
    float along = 0.f, across = 0.f;
    switch (d) {
      case Direction::Left: along = -off.x, across = off.y; break;
      case Direction::Right: along = off.x, across = off.y; break;
      case Direction::Up: along = off.y, across = off.x; break;
      case Direction::Down: along = -off.y, across = off.x; break;
    }
    // Skips elements behind or level with the start, so a neighbour in the same row is not reached
    // by Up or Down.
    if (along < 1.f) continue;
    // Straight ahead beats far off to the side.
    const float score = along + 2.f * std::fabs(across);
    if (!best || score < bestScore) best = b, bestScore = score;
  }
  if (!best) return false;
  current_ = best;
  moved_ = true;
  return true;
}

bool UiFocus::press() {
  GameObject* o = current();
  if (!o) return false;
  if (UiButton* b = o->get<UiButton>()) return b->click();
  UiInputField* f = o->get<UiInputField>();
  // A field that already has focus counts as success and is left alone, since focusing it again
  // would send its caret to the end.
  return f && (f->focused() || f->focus());
}

void UiFocus::objectDestroyed(GameObject& o) {
  // Clearing moved_ as well lets the next call to current choose afresh.
  if (current_ == &o) current_ = nullptr, moved_ = false;
}

}  // namespace lw

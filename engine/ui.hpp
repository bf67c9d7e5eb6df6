#pragma once
// UI elements: ordinary scene objects with UI components, laid out on a
// canvas. Nothing here draws; the renderer reads these components.
//
// Layout. A UiCanvas object is the root of a layout. Its rect always covers
// the screen: in canvas units it is screenSize / scale, where scale =
// min(screenWidth / 1920, screenHeight / 1080), so the 1920x1080 reference
// rect always fits and the canvas grows along the longer axis (2560x1080 on
// 21:9, 1920x1440 on 4:3). Below it every UI element carries a UiRect,
// placed in its UI parent's rect:
//   - the anchor point is `anchor` (0..1) of the parent rect;
//   - the element's pivot sits `anchoredPosition` canvas units from it;
//   - the rect is `size` around the pivot (`pivot` 0..1 of the rect);
//   - with `stretch` the rect fills the parent instead (anchoredPosition and
//     size are ignored);
//   - each object's localScale (x, y) scales its rect, and everything below
//     it, about its pivot. A scale of 0 makes the subtree zero-sized.
// An object's localPosition and rotation are not used by UI layout. An
// ancestor with no UiRect fills its parent, scaled about its centre. The
// canvas object's own UiRect and localScale are ignored.
//
// Coordinates: canvas units and pixels both have their origin at the
// bottom-left corner of the screen, x to the right, y up. Hit-testing uses
// the same pixel space.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/behaviour.hpp"
#include "engine/scene.hpp"
#include "engine/services/ads.hpp"

namespace lw {

// An axis-aligned rect; contains() takes the min edges and not the max ones.
struct UiBounds {
  glm::vec2 min{0.f};
  glm::vec2 max{0.f};

  glm::vec2 size() const { return max - min; }
  glm::vec2 centre() const { return (min + max) * 0.5f; }
  bool empty() const { return !(max.x > min.x && max.y > min.y); }
  bool contains(glm::vec2 p) const { return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y; }
};

class UiCanvas : public Behaviour {
  LW_BEHAVIOUR(UiCanvas)
 public:
  static constexpr glm::vec2 kReferenceSize{1920.f, 1080.f};

  // The window's size in pixels. Sizes that are not positive (a minimised
  // window) are ignored and the last layout stays.
  void setScreenSize(float width, float height);
  glm::vec2 screenSize() const { return screen_; }
  // Pixels per canvas unit.
  float scaleFactor() const { return std::min(screen_.x / kReferenceSize.x, screen_.y / kReferenceSize.y); }
  // The canvas rect's size in canvas units.
  glm::vec2 size() const { return screen_ / scaleFactor(); }

  glm::vec2 toPixels(glm::vec2 units) const { return units * scaleFactor(); }
  float toPixels(float units) const { return units * scaleFactor(); }
  glm::vec2 toCanvas(glm::vec2 pixels) const { return pixels / scaleFactor(); }
  float toCanvas(float pixels) const { return pixels / scaleFactor(); }

 private:
  glm::vec2 screen_ = kReferenceSize;
};

// Sets the screen size of every canvas in the scene.
void setUiScreenSize(Scene& scene, float width, float height);

// Where a banner sits on a screen of `screen` pixels, in pixels with the
// origin bottom-left. Banners keep their 728x90 (300x250 bottom-left) shape
// at the canvas scale, 8 units from the edges; top banners shrink when needed
// so that `topShown` of them fit side by side.
UiBounds bannerBounds(BannerSlot slot, glm::vec2 screen, int topShown);
// The rects of the banners `ads` shows now.
std::vector<UiBounds> shownBannerBounds(const AdService& ads, glm::vec2 screen);

class UiRect : public Behaviour {
  LW_BEHAVIOUR(UiRect)
 public:
  glm::vec2 anchor{0.5f};
  glm::vec2 pivot{0.5f};
  glm::vec2 anchoredPosition{0.f};
  glm::vec2 size{100.f};
  bool stretch = false;

  // The canvas this element is laid out on, or null when it is under none
  // (then it is laid out on a reference-sized canvas and never hit).
  UiCanvas* canvas() const;
  // In canvas units, with scales applied.
  UiBounds canvasRect() const;
  // In pixels, origin bottom-left.
  UiBounds screenRect() const;
};

enum class UiFill { Horizontal, Vertical, Radial };

class UiImage : public Behaviour {
  LW_BEHAVIOUR(UiImage)
 public:
  glm::vec4 colour{1.f};
  // A vector picture by name; empty draws a plain rectangle.
  std::string picture;
  float fillAmount = 1.f;
  UiFill fillDirection = UiFill::Horizontal;
  bool raycastTarget = true;
  float cornerRadius = 0.f;  // canvas units

  void setFillAmount(float amount);
};

enum class UiAlignX { Left, Centre, Right };
enum class UiAlignY { Top, Middle, Bottom };

class UiText : public Behaviour {
  LW_BEHAVIOUR(UiText)
 public:
  std::string text;  // UTF-8
  float fontSize = 36.f;  // canvas units
  glm::vec4 colour{0.f, 0.f, 0.f, 1.f};
  UiAlignX alignX = UiAlignX::Centre;
  UiAlignY alignY = UiAlignY::Middle;
  bool bold = false;
};

// One operation a control runs: target->call(action, arg).
struct UiBinding {
  Behaviour* target = nullptr;
  std::string action;
  ActionArg arg;
};

// Whether a binding's argument answers a looked-up one. An int and the text
// of its decimal digits match, as the action table passes ints to text
// operations that way.
bool uiArgMatches(const ActionArg& bound, const ActionArg& wanted);

class UiButton : public Behaviour {
  LW_BEHAVIOUR(UiButton)
 public:
  bool interactable = true;
  // Keyboard and pad focus may land on it (off for the driving controls).
  bool focusable = true;
  // Where the focus starts when its screen or panel opens (the main choice).
  bool focusFirst = false;
  std::vector<UiBinding> bindings;
  // Held controls: run when a pointer presses the button, and when that
  // pointer lets go, over the button or not.
  std::vector<UiBinding> pressBindings;
  std::vector<UiBinding> releaseBindings;

  UiButton() = default;
  UiButton(const UiButton& other);

  // Active, enabled and interactable: a player could click it.
  bool clickable() const;
  // Runs the bindings in order, each guarded on its own. Returns false (and
  // runs nothing) when the button is not clickable.
  bool click();
  // Held down by the pointer, which is still over it.
  bool pressed() const { return pressed_; }
  // Some binding calls `action` (with `arg`, when given).
  bool bindsTo(const std::string& action, const std::optional<ActionArg>& arg = std::nullopt) const;

  void remap(const ObjectRemap& map) override;
  void onDisable() override { pressed_ = false; }

 private:
  friend class UiPointer;
  bool pressed_ = false;
};

// The first button in scene order bound to `action` (and `arg`), active or
// not; null when none. `usable`, when given, tells whether it is clickable.
UiButton* findButtonBoundTo(Scene& scene, const std::string& action,
                            const std::optional<ActionArg>& arg = std::nullopt, bool* usable = nullptr);

class UiSlider : public Behaviour {
  LW_BEHAVIOUR(UiSlider)
 public:
  float minValue = 0.f;
  float maxValue = 1.f;
  // Change it through the setters, which keep it in range.
  float value = 0.f;
  bool interactable = true;
  // Run after a player changes the value; handlers read `value` themselves.
  std::vector<UiBinding> changeBindings;

  bool usable() const;
  // As a player would: clamps, and runs the change bindings when the value
  // changed. Does nothing when the slider is not usable. Returns whether the
  // value changed.
  bool setValue(float v);
  // Clamps and sets, running nothing.
  void setValueWithoutNotify(float v);
  // Sets the range and clamps the value into it, running nothing.
  void setRange(float lo, float hi);
  // 0..1 along the range (0 when the range is empty).
  float normalizedValue() const;
  // The value under a pixel x within the slider's screen rect, or the
  // current value when the rect has no width.
  float valueAtPixel(float x) const;

  void remap(const ObjectRemap& map) override;
};

// A single-line text field. Text is UTF-8; the caret is a byte index that
// always sits between whole characters.
class UiInputField : public Behaviour {
  LW_BEHAVIOUR(UiInputField)
 public:
  std::string text;
  std::string placeholder;
  int characterLimit = 0;  // in characters; 0 is no limit
  bool interactable = true;
  std::vector<UiBinding> changeBindings;
  std::vector<UiBinding> endEditBindings;

  UiInputField() = default;
  UiInputField(const UiInputField& other);

  bool usable() const;
  bool focused() const { return focused_; }
  // Takes the keyboard (caret at the end) when usable.
  bool focus();
  // Gives up the keyboard and runs the end-edit bindings, if focused.
  void endEdit();

  // As a player would: replaces the text (cut to the limit), runs the change
  // bindings when it changed, then the end-edit bindings. Control characters
  // are dropped; each malformed UTF-8 sequence becomes one U+FFFD. Does
  // nothing when not usable. Returns whether it was accepted.
  bool setTextAsPlayer(const std::string& newText);

  // Typing at the caret. Malformed UTF-8 and control characters are dropped;
  // only whole characters that fit the limit go in. Each returns whether the
  // text changed (and then runs the change bindings).
  bool insert(const std::string& utf8);
  bool backspace();
  bool deleteForward();
  void caretLeft();
  void caretRight();
  std::size_t caret() const;
  void setCaret(std::size_t byteIndex) { caret_ = byteIndex; }
  // Number of characters in the text.
  std::size_t characterCount() const;

  void remap(const ObjectRemap& map) override;
  void onDisable() override { focused_ = false; }

 private:
  bool changed();
  bool focused_ = false;
  std::size_t caret_ = 0;
};

// The topmost element under a pixel: active in hierarchy, under an enabled
// canvas, with a UiRect of nonzero size that contains the pixel, and a
// raycast target (an image with raycastTarget, a button, a slider or an input
// field, enabled). Later in depth-first scene order is on top, so children
// are above their parents. Null when nothing is hit.
GameObject* uiHitTest(const Scene& scene, glm::vec2 pixel);

// The pointer (mouse or touch) over a scene's UI; get it with
// scene.system<UiPointer>(). Each call acts at once, so the caller picks the
// frame phase. A hit passes up to the nearest button, slider or input field
// at or above the hit element; anything else hit just swallows the press.
class UiPointer : public SceneSystem {
 public:
  explicit UiPointer(Scene& scene) : scene_(&scene) {}

  // Each returns the element hit, or null when the UI was missed.
  GameObject* pointerDown(glm::vec2 pixel);
  GameObject* pointerMove(glm::vec2 pixel);
  GameObject* pointerUp(glm::vec2 pixel);

  UiButton* pressedButton() const { return button_; }
  UiSlider* draggedSlider() const { return slider_; }

  void objectDestroyed(GameObject& o) override;

 private:
  void release();

  Scene* scene_;
  UiButton* button_ = nullptr;
  UiSlider* slider_ = nullptr;
};

// Clickable, with a size on screen, under an enabled canvas, and the topmost
// element at its centre is the button or a part of it: a player sees it and
// could press it.
bool uiButtonShown(const UiButton& button);

// The same for an input field: usable, sized, on top at its centre.
bool uiFieldShown(const UiInputField& field);

// Keyboard and gamepad focus over the controls of the top-most open screen or
// panel: the focusable buttons that uiButtonShown and the input fields that
// uiFieldShown. Get it with scene.system<UiFocus>(); each call acts at once.
class UiFocus : public SceneSystem {
 public:
  enum class Direction { Left, Right, Up, Down };

  explicit UiFocus(Scene& scene) : scene_(&scene) {}

  // The objects (buttons and fields) focus may land on, in scene order.
  std::vector<GameObject*> candidates() const;
  // The focused one: the last one moved to while it is still a candidate,
  // else the first candidate marked focusFirst, else the first candidate;
  // null when there is none.
  GameObject* current();
  // To the nearest candidate whose centre lies that way; false when there is
  // none (focus stays).
  bool move(Direction d);
  // Clicks the focused button or starts typing in the focused field; false
  // when there is none.
  bool press();

  void objectDestroyed(GameObject& o) override;

 private:
  Scene* scene_;
  GameObject* current_ = nullptr;
  bool moved_ = false;  // current_ was chosen by a move
};

}  // namespace lw

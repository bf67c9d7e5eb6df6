#pragma once
// The advanced course's HUD: the shared driving HUD showing the manager's
// car, with the course's own parts: engine calls into the manager, lamps
// that blink while the manager's indicator animators run, the music and
// control icons, and panels whose texts hide while they are squashed.
#include <vector>

#include "kit/driving_hud.hpp"
#include "kit/fade_overlay.hpp"

namespace lw {
class UiImage;
}  // namespace lw

class gameManagerDP;

class SchoolProHud : public DrivingHud {
  LW_BEHAVIOUR(SchoolProHud)
 public:
  SchoolProHud();

  gameManagerDP* manager = nullptr;
  lw::UiImage* musicIcon = nullptr;
  lw::UiImage* controlIcon = nullptr;
  // Panels that close by squashing to zero size: their texts are hidden
  // while squashed, as a zero-wide box would not hold them.
  std::vector<lw::GameObject*> squashPanels;
  static constexpr float kShowTextsAbove = 0.7f;

  void start() override;
  void update() override;
  void remap(const lw::ObjectRemap& m) override;

 protected:
  lw::VehicleController* vehicle() const override;
  bool lampBlinking(int side, const lw::VehicleController* v) const override;
  void engineSwitched(bool running) override;

 private:
  void hideSquashedTexts();

  // Whether each squash panel's texts were last shown (1), hidden (0) or
  // not yet set (-1): they are walked only when that changes.
  std::vector<signed char> squashShown_;
};

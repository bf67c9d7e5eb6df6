#pragma once
// Panel open/close scale animations and small glides of the advanced course.
// Every operation only starts tweens and returns at once.
#include "engine/behaviour.hpp"

class tweenAnimsDP : public lw::Behaviour {
  LW_BEHAVIOUR(tweenAnimsDP)
 public:
  static constexpr float kDuration = 1.f;
  static constexpr float kTutDownY = 187.f;
  static constexpr float kTutUpY = -75.f;

  // Activates the panel and grows it to (1, 1, 1); plays its sound if it has one.
  void panelFadeIn(lw::GameObject* panel);
  // Squashes the panel to (0, 1, 0); it stays active. Plays its sound if any.
  void panelFadeOut(lw::GameObject* panel);
  // Glides objectPos to othrePosRot's world position (read now); rotation untouched.
  void positionObj(lw::GameObject* objectPos, lw::GameObject* othrePosRot);
  // Bars out of the way: top to y 187, bottom to -187.
  void tutDown(lw::GameObject* top, lw::GameObject* bottom);
  // Bars into view: top to y -75, bottom to 75.
  void tutUp(lw::GameObject* top, lw::GameObject* bottom);

 protected:
  // Controls name the objects: "panel" or "first,second".
  void declareActions(lw::ActionTable& t) override;
};

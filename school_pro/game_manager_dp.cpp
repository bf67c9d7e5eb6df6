/*
 * Runs the player's side of a level: it places the chosen car, takes over when the demo ends,
 * scores the road rules and pays out at the finish. Longer flows are timed sequences, started on a
 * given runner or on this component, and go on across their waits after the public method has
 * returned. Rule checks with an entry and an exit call share flags between the two, and outcomes
 * go through ruleFollowed or ruleNotFollowed. These add to two counts that finishLevelSeq turns
 * into cash.
 */
#include "school_pro/game_manager_dp.hpp"

#include <fmt/format.h>

#include <climits>

#include "core/ad_flag.hpp"
#include "core/event_call.hpp"
#include "core/keys.hpp"
#include "engine/animator.hpp"
#include "engine/audio.hpp"
#include "engine/checked.hpp"
#include "engine/log.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/renderable.hpp"
#include "engine/runtime.hpp"
#include "engine/tween.hpp"
#include "engine/ui.hpp"
#include "engine/vehicle/drive_input.hpp"
#include "engine/vehicle/follow_camera.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "engine/waypoint_follower.hpp"
#include "props/rotate_around1.hpp"
#include "props/traffic_signal.hpp"
#include "school_pro/tween_anims_dp.hpp"
#include "kit/checked_parts.hpp"

namespace {

using kit::need;
using kit::show;

constexpr const char* kLeftTurnText = "Use left indicator to turn left.";
constexpr const char* kTrafficLightsText = "When traffic lights green then you will go.";
constexpr const char* kSpeedLimitText = "Do not go Above speed limit.";
constexpr const char* kCrossingText = "Wait for the people to cross.";
constexpr int kWalkers = 4;

void setText(lw::UiText* t, const char* what, const std::string& text) { lw::checkedNotNull(t, what).text = text; }

// The level number is stored state, so a negative value is refused as well as one past the last
// child.
bool hasChild(const lw::GameObject* parent, int n) { return parent && n >= 0 && n < parent->childCount(); }

// Clears a flag when the sequence holding it ends, however it ends.
struct ClearOnExit {
  // Held by reference, so the flag must outlive the coroutine frame that owns this guard.
  bool& flag;
  ~ClearOnExit() { flag = false; }
};

}  // namespace

// ---- Hooks ----

void gameManagerDP::start() {
  // The stored choice may not fit this scene's list. With three cars, 0 to 2 are used as they are,
  // while -1 or 3 falls back to 0.
  int index = statics().VehicleSelectionNDp_index;
  if (index < 0 || static_cast<std::size_t>(index) >= cars.size()) {
    lw::logLine("gameManagerDP: no car for vehicle " + std::to_string(index) + ", using 0");
    index = 0;
  }
  car = &need(lw::at(cars, index, "cars"), "car");
  car->setActive(true);
  // loadLevelSeq sets this flag and a finish clears it. If it is already true here, the level
  // loads at once without waiting for a loadLevel call.
  if (levelLoaded()) {
    loadLevel();
    show(controllerButtons, "controllerButtons", true);
  }
  // 1 means the music object is on, so the first Bgm_Ctrl call switches it off.
  Sound_Counter = 1;
  if (levelNo() == kFarClipLevel) lw::checkedNotNull(mycam, "mycam").farClip = kFarClipAtStart;
}

void gameManagerDP::update() {
  // A missing car or bar just leaves the dials as they are, since this runs every frame.
  if (!car || !KMHBar || !RPMBar) return;
  const lw::VehicleController* vc = car->get<lw::VehicleController>();
  if (!vc) return;
  const float kmh = vc->speedKmh();
  // Half of speedDialTopKmh fills half the bar. Zero and negative speeds give an empty one.
  KMHBar->setFillAmount(kmh <= 0.f ? 0.f : kmh / rules.speedDialTopKmh);
  // A full bar stands for 8100 rpm, so 4050 rpm gives 0.5.
  RPMBar->setFillAmount(vc->rpm() / 8100.f);
}

// Replaces the stored pointers in place. A new pointer field has to be added here, or it keeps its
// old target.
void gameManagerDP::remap(const lw::ObjectRemap& m) {
  for (lw::GameObject** o :
       {&panelInfo, &warning, &startEngineButton, &speedBoard, &progressPage, &followCamera, &fadeImage,
        &controllerButtons, &tutorialPanel, &redWarn, &redWarnLoop, &greenWarn, &completePanel, &loadingPanel,
        &checkPointScreen, &trafficLightUi, &driveCanvas, &victoeyPanel, &screenSpaceCanvas, &warningPanel, &levels,
        &startingPoints, &startbtn, &BGM, &car})
    *o = m(*o);
  for (lw::GameObject*& c : cars) c = m(c);
  tweenAnims = m.component(tweenAnims);
  infoText = m.component(infoText);
  warningText = m.component(warningText);
  rotateAroundCam = m.component(rotateAroundCam);
  comSound = m.component(comSound);
  rulesFollowed = m.component(rulesFollowed);
  fine = m.component(fine);
  totalEarned = m.component(totalEarned);
  rightIndButton = m.component(rightIndButton);
  leftIndButton = m.component(leftIndButton);
  KMHBar = m.component(KMHBar);
  RPMBar = m.component(RPMBar);
  mycam = m.component(mycam);
}

// ---- Helpers ----

void gameManagerDP::run(lw::Behaviour* runner, lw::Sequence seq, const char* name) {
  (runner ? runner : this)->startSequence(std::move(seq), name);
}

lw::VehicleController& gameManagerDP::controller() const {
  return need(car, "car").require<lw::VehicleController>();
}

lw::Tweens& gameManagerDP::tweens() const { return scene().system<lw::Tweens>(); }

tweenAnimsDP& gameManagerDP::anims() const { return lw::checkedNotNull(tweenAnims, "tweenAnims"); }

float gameManagerDP::speed() const { return controller().speedKmh(); }

// ---- Level load ----

void gameManagerDP::loadLevel(lw::Behaviour* runner) { run(runner, loadLevelSeq(), "loadLevel"); }

// Swaps the scene one second into the fade: the car goes to the starting point whose child index
// is the level number, and the level object with the same index comes on. After another 1.5 s the
// car is hidden for the demo and the level counts as loaded.
lw::Sequence gameManagerDP::loadLevelSeq() {
  loading_ = true;
  const ClearOnExit loaded{loading_};
  const int n = levelNo();
  // Both groups must have a child for the level. The fallback is written back to levelNo(), so the
  // later lookups and the finish use level 0 too.
  if (!hasChild(startingPoints, n) || !hasChild(levels, n)) {
    lw::logLine("gameManagerDP: no level " + std::to_string(n) + ", using 0");
    levelNo() = 0;
  }
  // Reset before the first wait, because waits count scaled time and would not advance at the 0
  // that pause sets.
  runtime().time().timeScale = 1.f;
  // Cleared before the waits so that a hand-over during them is noticed. A skip at 1.0 s finishes
  // at 2.0 s, before the car would be hidden at 2.5 s.
  handedOver_ = false;
  startSequence(fadeImageTrans(), "fadeImageTrans");
  controller().setEngineRunning(true);
  co_await lw::wait(1.0);

  show(warningPanel, "warningPanel", false);
  show(trafficLightUi, "trafficLightUi", false);
  show(controllerButtons, "controllerButtons", false);
  show(tutorialPanel, "tutorialPanel", true);
  const lw::GameObject& startPoint = need(startingPoints, "startingPoints").child(levelNo());
  lw::GameObject& levelRoot = need(levels, "levels").child(levelNo());
  need(car, "car").setPosition(startPoint.position());
  car->setRotation(startPoint.rotation());
  show(followCamera, "followCamera", false);
  levelRoot.setActive(true);
  co_await lw::wait(1.5);

  // A demo skipped at once has already given the car back.
  if (!handedOver_) car->setActive(false);
  levelLoaded() = true;
  if (levelNo() == kFarClipLevel) lw::checkedNotNull(mycam, "mycam").farClip = kFarClipLoaded;
}

// Runs beside its callers, which change the scene after 1.0 s. The image stays until 1.6 s and so
// covers the change.
lw::Sequence gameManagerDP::fadeImageTrans() {
  show(fadeImage, "fadeImage", true);
  co_await lw::wait(1.6);
  fadeImage->setActive(false);
}

void gameManagerDP::loadCompletedLevel() {
  // A negative value means no warning has stored a level, and the current level is loaded.
  if (warnedLevel_ >= 0) levelNo() = warnedLevel_;
  loadLevel();
}

void gameManagerDP::completedLevelWarning(int level) {
  warnedLevel_ = level;
  show(warningPanel, "warningPanel", true);
}

// ---- Hand-over from the demo ----

void gameManagerDP::AfterDemo(lw::Behaviour* runner) { run(runner, AfterDemoSeq(), "AfterDemo"); }

void gameManagerDP::skipDemo() { AfterDemo(); }

// Ends the demo view and gives the player the car with the engine off and the start button
// showing. It swaps after one second, under the same fade as a level load.
lw::Sequence gameManagerDP::AfterDemoSeq() {
  startSequence(fadeImageTrans(), "fadeImageTrans");
  co_await lw::wait(1.0);

  show(tutorialPanel, "tutorialPanel", false);
  show(trafficLightUi, "trafficLightUi", false);
  show(followCamera, "followCamera", true);
  show(car, "car", true);
  show(controllerButtons, "controllerButtons", true);
  lw::GameObject& levelRoot = need(levels, "levels").child(levelNo());
  // Each level object needs these two children in this order: child 1 goes off at the hand-over
  // and child 0 comes on.
  levelRoot.child(1).setActive(false);
  levelRoot.child(0).setActive(true);
  controller().setEngineRunning(false);
  show(startbtn, "startbtn", true);
  // Set last; a loadLevelSeq that is still waiting reads it and leaves the car visible.
  handedOver_ = true;
}

// ---- Finish ----

void gameManagerDP::finishLevel(lw::GameObject* other, lw::Behaviour* runner) {
  run(runner, finishLevelSeq(other), "finishLevel");
}

// Pay and unlocking are done before the first wait, so they do not depend on the 1 + 5 + 2 + 3 =
// 11 s of camera and panels that follow.
lw::Sequence gameManagerDP::finishLevelSeq(lw::GameObject* other) {
  // A finish pays once per scene.
  if (finishing_) co_return;
  finishing_ = true;
  lw::GameObject& finish = need(other, "finish");

  // The cast makes the whole sum 64-bit. With a base pay of 100, 20 points followed and 50 in
  // fines, 70 is earned; fines above the rest make it negative.
  const std::int64_t earned = std::int64_t{rules.basePay} + rulesFollowedCount - fineCount;
  setText(rulesFollowed, "rulesFollowed", std::to_string(rulesFollowedCount));
  setText(fine, "fine", std::to_string(fineCount));
  setText(totalEarned, "totalEarned", std::to_string(earned));
  progress::addCash(earned);
  levelsUnlock();
  lw::VehicleController& vc = controller();
  vc.setEngineRunning(false);
  // Raised to slow the car at the finish; dragOff puts kFreeDrag back.
  lw::checkedNotNull(vc.body(), "car body").drag = 3.f;
  show(greenWarn, "greenWarn", true);
  show(controllerButtons, "controllerButtons", false);
  // The move takes one second, the same as the wait before the sound and the rotating camera.
  tweens().move(*car, finish.position(), 1.f);
  finish.setActive(false);
  lw::FollowCamera& cam = need(followCamera, "followCamera").require<lw::FollowCamera>();
  cam.setFirstMode();
  co_await lw::wait(1.0);

  lw::checkedNotNull(comSound, "comSound").play();
  cam.setEnabled(false);
  lw::checkedNotNull(rotateAroundCam, "rotateAroundCam").setEnabled(true);
  co_await lw::wait(5.0);

  show(driveCanvas, "driveCanvas", false);
  show(screenSpaceCanvas, "screenSpaceCanvas", true);
  show(victoeyPanel, "victoeyPanel", true);
  followCamera->setActive(false);
  co_await lw::wait(2.0);

  co_await lw::wait(3.0);

  victoeyPanel->setActive(false);
  show(completePanel, "completePanel", true);
  // Cleared so that the next start does not load a level by itself.
  levelLoaded() = false;
  EventCall("PARKING_TWO=" + std::to_string(levelNo()));
}

// Raises the count of open levels by at most one per call. Finishing level 4 with a count of 4
// gives 5, while a count of 7 stays. The INT_MAX test keeps the addition from overflowing.
void gameManagerDP::levelsUnlock() {
  const int n = levelNo();
  progress::setLevelLock(n);
  const int open = progress::levels();
  if (open <= n && open < INT_MAX) progress::setLevels(open + 1);
}

// ---- Checkpoints and leaving ----

void gameManagerDP::checkpoints() { startSequence(checkWait(), "checkWait"); }

lw::Sequence gameManagerDP::checkWait() {
  show(checkPointScreen, "checkPointScreen", true);
  co_await lw::wait(1.1);
  checkPointScreen->setActive(false);
}

void gameManagerDP::loadGame(const std::string& sceneName) {
  // The scene is left once; later requests are ignored.
  if (leaving_) return;
  // An id of 0 means the sequence did not start. The flag then stays clear and a later request can
  // try again.
  if (startSequence(loadEnum(sceneName), "loadEnum") != 0) leaving_ = true;
  runtime().audio().setMasterVolume(1.f);
}

// The name is taken by value because the sequence uses it after a 4 s wait, when a caller's string
// may be gone.
lw::Sequence gameManagerDP::loadEnum(std::string sceneName) {
  // Leaving from a paused game would otherwise never get past the wait below.
  runtime().time().timeScale = 1.f;
  show(driveCanvas, "driveCanvas", false);
  show(screenSpaceCanvas, "screenSpaceCanvas", true);
  show(followCamera, "followCamera", false);
  show(loadingPanel, "loadingPanel", true);
  co_await lw::wait(4.0);
  runtime().loadScene(sceneName);
}

// ---- Pause, ads and small controls ----

void gameManagerDP::pause() {
  // A time scale of 0 also holds the sequences that are inside a scaled wait.
  runtime().time().timeScale = 0.f;
  runtime().audio().setMasterVolume(0.f);
}

void gameManagerDP::resume() {
  runtime().time().timeScale = 1.f;
  runtime().audio().setMasterVolume(1.f);
  // With ads on, the banner moves from the top-left slot to the top one.
  if (ads::enabled()) {
    ads::hide(lw::BannerSlot::TopLeft);
    ads::banner(lw::BannerSlot::Top);
  }
}

void gameManagerDP::ads() { ads::interstitial(); }

// Changes only the button's picture, to the one for switching off; the engine itself is not
// touched here.
void gameManagerDP::startEngine() {
  need(startEngineButton, "startEngineButton").require<lw::UiImage>().picture = engineOffSprite;
}

void gameManagerDP::offEngine() {
  need(startEngineButton, "startEngineButton").require<lw::UiImage>().picture = engineStartSprite;
}

void gameManagerDP::dragOff() { lw::checkedNotNull(controller().body(), "car body").drag = kFreeDrag; }

void gameManagerDP::progresspage() {
  lw::GameObject& page = need(progressPage, "progressPage");
  page.setActive(true);
  // Time runs while the page grows, and the game pauses once the tween completes.
  resume();
  // Ends an opening or closing still under way, so that two tweens do not work on the page's scale
  // at once.
  tweens().cancel(pageTween_);
  pageTween_ = tweens().scale(page, {1.f, 1.f, 1.f}, 1.f).ease(lw::Ease::OutBounce).onComplete([this] { pause(); }).id();
}

// The reverse of progresspage: the page shrinks in height while the game runs again, and is
// deactivated at the end. No pause follows.
void gameManagerDP::progressout() {
  lw::GameObject& page = need(progressPage, "progressPage");
  resume();
  tweens().cancel(pageTween_);
  pageTween_ =
      tweens().scale(page, {1.f, 0.f, 0.f}, 1.f).ease(lw::Ease::OutBounce).onComplete([this] { progressPageFalse(); }).id();
}

void gameManagerDP::progressPageFalse() { show(progressPage, "progressPage", false); }

void gameManagerDP::controlChange() {
  if (controlCount == 0) {
    lw::MobileControls::set(lw::MobileControl::SteeringWheel);
    controlCount = 1;
  } else {
    lw::MobileControls::set(lw::MobileControl::Buttons);
    controlCount = 0;
  }
}

void gameManagerDP::Bgm_Ctrl() {
  if (Sound_Counter == 1) {
    show(BGM, "BGM", false);
    Sound_Counter = 0;
  } else if (Sound_Counter == 0) {
    show(BGM, "BGM", true);
    Sound_Counter = 1;
  }
}

// ---- Rule outcomes ----

void gameManagerDP::ruleFollowed() { startSequence(ruleFollowedSeq(), "ruleFollowed"); }

void gameManagerDP::ruleNotFollowed() { startSequence(ruleNotFollowedSeq(), "ruleNotFollowed"); }

lw::Sequence gameManagerDP::ruleFollowedSeq() {
  setText(warningText, "warningText", fmt::format("Traffic Rule Followed:  +{} pkt", rules.followedPoints));
  // Counted before the wait, so the points stand even if the sequence is stopped while the message
  // is up.
  rulesFollowedCount += rules.followedPoints;
  lw::GameObject& w = need(warning, "warning");
  // Child 0 of the warning object belongs to a followed rule and child 1 to a broken one;
  // ruleNotFollowedSeq sets them the other way round.
  w.child(0).setActive(true);
  w.child(1).setActive(false);
  anims().panelFadeIn(&w);
  show(greenWarn, "greenWarn", true);
  co_await lw::wait(3.0);
  greenWarn->setActive(false);
  anims().panelFadeOut(&w);
}

lw::Sequence gameManagerDP::ruleNotFollowedSeq() {
  setText(warningText, "warningText", fmt::format("Traffic Rule Not Followed:  -{} pkt", rules.finePoints));
  // Fines are kept as a positive total and subtracted at the finish.
  fineCount += rules.finePoints;
  lw::GameObject& w = need(warning, "warning");
  w.child(0).setActive(false);
  w.child(1).setActive(true);
  anims().panelFadeIn(&w);
  show(redWarn, "redWarn", true);
  runtime().device().vibrate();
  co_await lw::wait(5.0);
  redWarn->setActive(false);
  anims().panelFadeOut(&w);
}

// ---- Instructions and indicators ----

void gameManagerDP::instuction(const std::string& instructions) {
  setText(infoText, "infoText", instructions);
  anims().panelFadeIn(panelInfo);
}

void gameManagerDP::indicatorCheck(const std::string& caseVal, lw::Behaviour* runner) {
  run(runner, indicatorCheckSeq(caseVal), "indicatorCheck");
}

// Only "right" and "left" give an outcome; another text just closes the panel and refreshes the
// buttons. The text is taken by value so the coroutine owns its copy.
lw::Sequence gameManagerDP::indicatorCheckSeq(std::string caseVal) {
  anims().panelFadeOut(panelInfo);
  lw::VehicleController& vc = controller();
  if (caseVal == "right") {
    if (vc.indicator() == lw::Indicator::Right) {
      // A correct signal is used up by the check, so the next turn needs the indicator set again.
      vc.setIndicator(lw::Indicator::Off);
      ruleFollowed();
    } else {
      ruleNotFollowed();
    }
  } else if (caseVal == "left") {
    if (vc.indicator() == lw::Indicator::Left) {
      vc.setIndicator(lw::Indicator::Off);
      setText(infoText, "infoText", kLeftTurnText);
      ruleFollowed();
    } else {
      ruleNotFollowed();
    }
  }
  co_await lw::nextFrame();
  indicatorsUi();
}

void gameManagerDP::indicatorsUi() { startSequence(ind(), "ind"); }

lw::Sequence gameManagerDP::ind() {
  // The state is read after this delay, so a change made just after the call still shows on the
  // buttons.
  co_await lw::wait(0.2);
  lw::Animator& right = lw::checkedNotNull(rightIndButton, "rightIndButton");
  lw::Animator& left = lw::checkedNotNull(leftIndButton, "leftIndButton");
  const lw::Indicator state = controller().indicator();
  right.setEnabled(state == lw::Indicator::Right);
  left.setEnabled(state == lw::Indicator::Left);
  // Set to plain white so that a button whose animator has just been disabled does not keep a tint
  // from it.
  for (lw::Animator* a : {&right, &left})
    if (auto* img = a->gameObject().get<lw::UiImage>()) img->colour = glm::vec4(1.f);
}

// ---- Stop sign ----

void gameManagerDP::stopCheckStay(lw::GameObject* other) {
  // Repeated calls are fine: each one tests the speed again, and a speed of exactly stopKmh counts
  // as stopped. oneTime limits the sign's turn and the panel fade to the first stop.
  if (speed() > rules.stopKmh) return;
  if (!oneTime) {
    lw::GameObject& zone = need(other, "stop-sign zone");
    if (zone.childCount() < 1) {
      // Set before the throw, so that stopSignCheck knows not to judge this zone.
      stopZoneBroken_ = true;
      throw lw::CheckedError("stop-sign zone " + zone.name() + " has no sign model");
    }
    tweens().rotateEuler(zone.child(0), {-90.f, 0.f, 180.f}, 1.f);
    anims().panelFadeOut(panelInfo);
    oneTime = true;
  }
  levelCheckBool() = true;
}

// Judges the stop when the zone is left, from the flag stopCheckStay sets. Reading the broken-zone
// flag also clears it, so only one check is skipped.
void gameManagerDP::stopSignCheck() {
  anims().panelFadeOut(panelInfo);
  // A zone that could not be checked gives no outcome.
  if (std::exchange(stopZoneBroken_, false)) return;
  if (levelCheckBool())
    ruleFollowed();
  else
    ruleNotFollowed();
}

// ---- Traffic lights ----

void gameManagerDP::trafficLightsIn(lw::Behaviour* runner) { run(runner, trafficLightsInSeq(), "trafficLightsIn"); }

lw::Sequence gameManagerDP::trafficLightsInSeq() {
  instuction(kTrafficLightsText);
  show(trafficLightUi, "trafficLightUi", true);
  // There is nothing to wait for; co_return makes this a coroutine, so it can be started like the
  // others.
  co_return;
}

void gameManagerDP::trafficLightsOut(lw::GameObject* other) {
  anims().panelFadeOut(panelInfo);
  show(trafficLightUi, "trafficLightUi", false);
  const trafficSignal& signal = need(other, "traffic-light zone").require<trafficSignal>();
  // Judged by the light at the moment of this call, not by its state when the zone was entered.
  if (signal.green)
    ruleFollowed();
  else
    ruleNotFollowed();
}

// ---- Speed limit ----

void gameManagerDP::speedLimitIn(lw::Behaviour* runner) { run(runner, speedLimitInSeq(), "speedLimitIn"); }

lw::Sequence gameManagerDP::speedLimitInSeq() {
  lw::GameObject& board = need(speedBoard, "speedBoard");
  board.setActive(true);
  instuction(kSpeedLimitText);
  // Turns the board to the identity rotation over 2 s, while its text stays up for 4 s.
  tweens().rotate(board, glm::quat(1.f, 0.f, 0.f, 0.f), 2.f).ease(lw::Ease::OutBounce);
  co_await lw::wait(4.0);
  anims().panelFadeOut(panelInfo);
}

void gameManagerDP::checkSpeed(lw::Behaviour* runner) { run(runner, checkSpeedSeq(), "checkSpeed"); }

// Built for repeated calls that share three flags. The first call above the limit shows the
// warning loop and waits 5 s; if the car is still too fast, a fine follows 1 s later, then an 8 s
// pause. Under steady speeding the next warning can come 5 + 1 + 8 = 14 s after the first.
lw::Sequence gameManagerDP::checkSpeedSeq() {
  if (speed() > rules.speedLimitKmh) {
    // Another call is already timing this speeding, so calls in between start no second count.
    if (inFalsae) co_return;
    show(redWarnLoop, "redWarnLoop", true);
    inFalsae = true;
    co_await lw::wait(5.0);
  } else {
    // Slowing down before the fine is due clears the warning. Once warningSent is set, the flags
    // are left to the sequence that set it.
    if (!warningSent) {
      inFalsae = false;
      inRuleNotFollowed = false;
      show(redWarnLoop, "redWarnLoop", false);
    }
    co_return;
  }

  // The speed is read afresh after the 5 s, so a driver who has slowed by then is not fined.
  if (!(speed() > rules.speedLimitKmh && !inRuleNotFollowed)) co_return;
  show(redWarnLoop, "redWarnLoop", false);
  warningSent = true;
  co_await lw::wait(1.0);

  ruleNotFollowed();
  inRuleNotFollowed = true;
  co_await lw::wait(8.0);

  inFalsae = false;
  inRuleNotFollowed = false;
  warningSent = false;
}

// ---- Zebra crossing ----

void gameManagerDP::zebraCrossingIn(lw::GameObject* other, lw::Behaviour* runner) {
  run(runner, zebraCrossingInSeq(other), "zebraCrossingIn");
}

lw::Sequence gameManagerDP::zebraCrossingInSeq(lw::GameObject* other) {
  // Each pass waits on its own: an earlier crossing's wait must not count here.
  const std::uint64_t pass = ++crossingPass_;
  crossingBool = false;
  // Assumed broken until the lookups below succeed. If one throws, the flag stays set and
  // zebraCrossingOut gives no outcome.
  crossingZoneBroken_ = true;
  lw::GameObject& zone = need(other, "zebra-crossing zone");
  lw::GameObject& model = zone.child(0);
  lw::GameObject& walkers = zone.child(1);
  // Gathers the parts of all walkers before any is changed, so a missing part cannot leave half
  // the group walking.
  std::vector<std::pair<lw::Animator*, lw::WaypointFollower*>> people;
  for (int i = 0; i < kWalkers; ++i) {
    lw::GameObject& w = walkers.child(i);
    people.emplace_back(&w.require<lw::Animator>(), &w.require<lw::WaypointFollower>());
  }
  crossingZoneBroken_ = false;

  instuction(kCrossingText);
  for (auto [anim, follower] : people) {
    // The waypoint follower moves the people here, so the animation must not move them as well.
    anim->applyRootMotion = false;
    anim->setBool("walk", true);
    follower->setEnabled(true);
  }
  co_await lw::wait(rules.crossingWait);

  tweens().rotateEuler(model, {-90.f, 0.f, 0.f}, 1.f);
  // If the zone is entered again during pass 1, the counter becomes 2. When the first wait ends, 1
  // no longer matches and the flag stays false until the second wait is over.
  if (pass == crossingPass_) crossingBool = true;
}

void gameManagerDP::zebraCrossingOut() {
  anims().panelFadeOut(panelInfo);
  if (std::exchange(crossingZoneBroken_, false)) return;
  // True only if crossingWait ran out before the car left, so driving on early counts as a broken
  // rule.
  if (crossingBool)
    ruleFollowed();
  else
    ruleNotFollowed();
}

// ---- Speed bump ----

void gameManagerDP::speedBump() {
  // The limit itself is too fast: exactly bumpKmh counts as not followed.
  if (speed() < rules.bumpKmh)
    ruleFollowed();
  else
    ruleNotFollowed();
  anims().panelFadeOut(panelInfo);
}

// ---- Operations by name ----

void gameManagerDP::declareActions(lw::ActionTable& t) {
  // Looks the object up by name when an action runs, not when it is registered. The actions hold
  // their own copy of this lambda, since the local one ends with this method.
  auto object = [this](const std::string& name) { return &scene().require(name); };

  // Actions started by name pass no runner, so their sequences run on this component.
  t.add("loadLevel", [this] { loadLevel(); });
  t.add("AfterDemo", [this] { AfterDemo(); });
  t.addText("finishLevel", [this, object](const std::string& name) { finishLevel(object(name)); });
  t.add("levelsUnlock", [this] { levelsUnlock(); });
  t.add("checkpoints", [this] { checkpoints(); });
  t.add("loadCompletedLevel", [this] { loadCompletedLevel(); });
  t.add("skipDemo", [this] { skipDemo(); });
  t.addText("loadGame", [this](const std::string& name) { loadGame(name); });

  t.add("startEngine", [this] { startEngine(); });
  t.add("offEngine", [this] { offEngine(); });
  t.add("dragOff", [this] { dragOff(); });
  t.add("pause", [this] { pause(); });
  t.add("resume", [this] { resume(); });
  t.add("ads", [this] { ads(); });
  t.add("progresspage", [this] { progresspage(); });
  t.add("progressout", [this] { progressout(); });
  t.add("progressPageFalse", [this] { progressPageFalse(); });
  t.add("controlChange", [this] { controlChange(); });
  t.add("Bgm_Ctrl", [this] { Bgm_Ctrl(); });

  // The text is used as it is here, while stopCheckStay and the others that go through `object`
  // take it as an object's name.
  t.addText("instuction", [this](const std::string& text) { instuction(text); });
  t.addText("indicatorCheck", [this](const std::string& caseVal) { indicatorCheck(caseVal); });
  t.add("indicatorsUi", [this] { indicatorsUi(); });
  t.addText("stopCheckStay", [this, object](const std::string& name) { stopCheckStay(object(name)); });
  t.add("stopSignCheck", [this] { stopSignCheck(); });
  t.add("trafficLightsIn", [this] { trafficLightsIn(); });
  t.addText("trafficLightsOut", [this, object](const std::string& name) { trafficLightsOut(object(name)); });
  t.add("speedLimitIn", [this] { speedLimitIn(); });
  t.add("checkSpeed", [this] { checkSpeed(); });
  t.addText("zebraCrossingIn", [this, object](const std::string& name) { zebraCrossingIn(object(name)); });
  t.add("zebraCrossingOut", [this] { zebraCrossingOut(); });
  t.add("speedBump", [this] { speedBump(); });
}

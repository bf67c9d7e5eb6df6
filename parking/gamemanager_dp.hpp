#pragma once
// The manager of the first parking course ("GamePlay"). While the overview
// camera shows the level the player picks a start segment, a hurdle type and
// a figure and lays the level's road segments one by one; the last one shows
// the bay and the create button, which starts the drive. The vehicle handler
// (PlayerDP) counts strikes in `failcount` and calls `Complete` and `Fail`.
// The manager also serves the music button, the indicator and control-type
// buttons, pause, the level-cash display and leaving the level.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/renderable.hpp"
#include "parking/parking_manager.hpp"

namespace lw {
class Animator;
class SoundSource;
class UiText;
}  // namespace lw

// The road segments of one level, in laying order.
struct ButtonSetting {
  std::vector<lw::GameObject*> LevelRoad;
};
// The six hurdle variants of one start segment, in hurdle order.
struct Hurdlessetting {
  std::vector<lw::GameObject*> Hurdleprop;
};
// One lock overlay per segment button of a level.
struct RoadSetting {
  std::vector<lw::GameObject*> LevelButtons;
};
// One highlight per segment button of a level.
struct Glowset {
  std::vector<lw::GameObject*> glowbtn;
};

class GamemanagerDP : public ParkingManager {
  LW_BEHAVIOUR(GamemanagerDP)
 public:
  // Hurdle types, in the order of a segment's hurdle children.
  static constexpr int kHurdleTypes = 6;
  static constexpr float kRaceDownDrag = 0.05f;

  GamemanagerDP();

  int Caspostion = 1;  // music cursor, 1 to 3

  // The manager of the running scene; set at its start, null once it is gone.
  static GamemanagerDP* instance();

  std::vector<lw::GameObject*> doorbox;
  lw::Animator* slid = nullptr;  // the sliding platform ("slider")
  lw::GameObject* vectory = nullptr;
  lw::SoundSource* muic = nullptr;
  lw::GameObject* CreateButton = nullptr;
  lw::GameObject* StartCamera = nullptr;
  lw::GameObject* Gameplaybuttons = nullptr;
  lw::GameObject* FollowCam = nullptr;  // carries the FollowCamera
  lw::GameObject* pull = nullptr;
  lw::GameObject* pulcam = nullptr;
  lw::GameObject* pultriger = nullptr;
  lw::GameObject* picker = nullptr;
  lw::GameObject* cube1 = nullptr;
  lw::GameObject* coinimg1 = nullptr;
  lw::GameObject* coinimg2 = nullptr;
  lw::GameObject* coinimg3 = nullptr;
  lw::GameObject* cube2 = nullptr;           // the sliding platform
  std::vector<lw::GameObject*> levels;       // scenery root per level
  std::vector<lw::GameObject*> endcam;       // per level
  std::vector<lw::GameObject*> particals;    // per level
  std::vector<int> LevelRange;               // segments per level
  std::vector<lw::GameObject*> Finishpoint;  // per level
  std::vector<lw::GameObject*> Startpoint;   // child 1 of each: its hurdle variants
  std::vector<lw::GameObject*> Driverman;
  lw::SoundSource* revaedcoinsound = nullptr;
  lw::SoundSource* doorcoin = nullptr;
  lw::SoundSource* sir = nullptr;
  std::vector<lw::GameObject*> Start_Glow;
  std::vector<lw::GameObject*> Prop_glow;
  lw::Material st1;                         // a marker volume's normal look
  lw::Material st2;                         // and its struck look
  std::vector<ButtonSetting> Roads;         // per level
  std::vector<Hurdlessetting> Startpoints;  // per start segment
  std::vector<RoadSetting> LockButtons;     // per level
  std::vector<Glowset> glow;                // per level
  float TotalScoreBonus = 0.f;              // shown level cash, eases toward ScoreBonus
  float ScoreBonus = 0.f;
  float LerpSpeed = 5.f;  // per second
  lw::UiText* levelcoin = nullptr;

  void start() override;
  void fixedUpdate() override;
  void remap(const lw::ObjectRemap& map) override;

  // Building the course.
  void mans(int m);
  void Startpointfunction(int sp);
  void Hurdlesfunction(int hp);
  void Levels();
  void LetsPlay();
  // The create button's second call: the driving controls come with the drive.
  void ShowDrivingControls();
  void Star_Btns(int s);
  void Prop_Btns(int p);

  void Complete() override;

  // The building state.
  int segmentCursor() const { return i; }
  int startIndex() const { return Startpointindex; }
  int hurdleIndex() const { return hurdleindex; }
  int manIndex() const { return manindx; }

  // "00$" style: a whole number of at least two digits, then "$".
  static std::string cashText(float value);

 protected:
  int& musicCursor() override { return Caspostion; }
  const std::vector<lw::GameObject*>& levelRoots() const override { return levels; }
  void declareActions(lw::ActionTable& t) override;

 private:
  int i = 0;
  int Startpointindex = 0;
  int hurdleindex = 0;
  int manindx = 0;
};

#pragma once
// State shared between scenes for one run of the game. Never saved; every
// value starts at 0, false or empty, and tests reset it.
namespace lw {
class Behaviour;
}

struct GameStatics {
  int VehicleSelectionNDp_index = 0;  // VehicleSelectionNDp._index
  int gameManagerDP_levelNo = 0;      // gameManagerDP.levelNo
  bool gameManagerDP_levelLoaded = false;
  bool gameManagerDP_levelCheckBool = false;
  int LevelSelection_LevelNo = 0;
  int LevelSelectionDp_LevelNo = 0;
  int Levels2DP_LevelNo1 = 0;
  // Singletons of the running course managers.
  lw::Behaviour* Gameplay_instance = nullptr;
  lw::Behaviour* GamemanagerDP_instance = nullptr;
  lw::Behaviour* LevelSelectionDp_Instance = nullptr;
  lw::Behaviour* Gamemanager1Dp_instancee = nullptr;
};

GameStatics& statics();
void resetStatics();

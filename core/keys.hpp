#pragma once
// Every key of the progress store, with typed access.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/vehicle/drive_input.hpp"

namespace keys {

inline constexpr const char* TotalCash = "TotalCash";
inline constexpr const char* Name = "Name";
inline constexpr const char* PIC = "PIC";
inline constexpr const char* Profile_ok = "Profile_ok";
inline constexpr const char* Volime = "Volime";
inline constexpr const char* music = "music";
inline constexpr const char* Music = "Music";
inline constexpr const char* MobileControl = "MobileControl";
inline constexpr const char* UnlockAllCars = "UnlockAllCars";
inline constexpr const char* Levelnok2 = "Levelnok2";
inline constexpr const char* Levelnok1 = "Levelnok1";
inline constexpr const char* level_tx2unlock = "level_tx2unlock";
inline constexpr const char* Levelnok2mode2 = "Levelnok2mode2";
inline constexpr const char* LevelCash = "LevelCash";
inline constexpr const char* levels = "levels";

// Composed keys: fixed part and a decimal number without leading zeros.
std::string Vehicle(int n);    // "Vehicle" + n
std::string Level(int n);      // "Level" + n
std::string Levels(int n);     // "Levels" + n
std::string levelLock(int n);  // n + "_levelLock"

enum class Type { Int, Float, String };

struct KeyInfo {
  std::string key;
  Type type;
  // Value a fresh store reads (ints and floats as numbers, strings as text).
  double number;
  std::string text;
};

// Every key the game uses, with the value it reads when missing. Composed
// families are listed for the indexes the game uses.
const std::vector<KeyInfo>& table();

}  // namespace keys

// Typed access to the keys, as the game's components use them.
namespace progress {

std::int32_t totalCash();
// Adds to the balance in 64 bits and clamps to the 32-bit range.
void addCash(std::int64_t delta);
std::int32_t clampCash(std::int64_t sum);

std::string name();
void setName(const std::string& n);

bool hasPic();
int pic();
void setPic(int index);
void deletePic();
// The stored picture when it exists in a list of `count` pictures, else 0.
int picIndexFor(int count);

bool profileSaved();
void setProfileSaved();

bool hasVolime();
// The stored master volume, clamped to 0..1.
float volime();
void setVolime(float v);

float musicVolume();  // "music", read with default 1
bool letterSoundOn();  // "Music" is 0

// The control type as "MobileControl" stores it: 0 steering wheel, 1 buttons,
// 2 tilt, 3 joystick.
int storedControl(lw::MobileControl type);
std::optional<lw::MobileControl> controlFromStored(int stored);
// The stored control type; nothing when none (or an unknown one) is stored.
std::optional<lw::MobileControl> mobileControl();
// Stores the type and puts it in effect.
void setMobileControl(lw::MobileControl type);
// Puts the stored type in effect; without one the type in effect stays.
void loadMobileControl();

bool unlockAllCars();
bool vehicleOwned(int n);
void setVehicleOwned(int n);

bool levelUnlocked(int n);
void setLevelUnlocked(int n);
bool levelsUnlocked(int n);

int levelnok1();
int levelnok2();
void setLevelnok1(int v);
void setLevelnok2(int v);
void deleteLevelnok2();
int levelTx2Unlock();
void setLevelTx2Unlock(int v);
int levelnok2mode2();

int levelCash();
void deleteLevelCash();

int levels();
void setLevels(int v);
bool levelLocked(int n);  // n + "_levelLock" is 1
void setLevelLock(int n);

// "N/15", following the parking course that "level_tx2unlock" names.
std::string counterText();

}  // namespace progress

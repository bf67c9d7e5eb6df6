/*
 * Builds the numbered store keys and the table of default values, then maps typed getters and
 * setters onto ProgressStore. Nothing is cached here, so a getter asks the store again on each
 * call. Yes-or-no values are stored as ints and count as set at exactly 1; letterSoundOn is the
 * exception, being true at 0.
 */
#include "core/keys.hpp"

#include <algorithm>
#include <limits>

#include "core/progress_store.hpp"

namespace keys {

std::string Vehicle(int n) { return "Vehicle" + std::to_string(n); }
std::string Level(int n) { return "Level" + std::to_string(n); }
std::string Levels(int n) { return "Levels" + std::to_string(n); }
std::string levelLock(int n) { return std::to_string(n) + "_levelLock"; }

namespace {
// Index counts of the composed families, starting from 0: Vehicle0 to Vehicle3, Level0 to Level14,
// 0_levelLock to 10_levelLock. They bound the table alone; the accessors below take whatever index
// they are given.
constexpr int kVehicles = 4;
constexpr int kLevelButtons = 15;
constexpr int kAdvancedLevels = 11;
}  // namespace

const std::vector<KeyInfo>& table() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. The rows are 15 fixed keys, 4 vehicles, 30 level keys and 11 locks, 60 in all.
  static const std::vector<KeyInfo> rows = [] {
    std::vector<KeyInfo> t = {
        {TotalCash, Type::Int, 0, {}},     {Name, Type::String, 0, ""},       {PIC, Type::Int, 0, {}},
        {Profile_ok, Type::Int, 0, {}},    {Volime, Type::Float, 0, {}},      {music, Type::Int, 1, {}},
        {Music, Type::Int, 0, {}},         {MobileControl, Type::Int, 0, {}}, {UnlockAllCars, Type::Int, 0, {}},
        {Levelnok2, Type::Int, 0, {}},     {Levelnok1, Type::Int, 0, {}},     {level_tx2unlock, Type::Int, 0, {}},
        {Levelnok2mode2, Type::Int, 0, {}}, {LevelCash, Type::Int, 0, {}},    {levels, Type::Int, 0, {}},
    };
    for (int n = 0; n < kVehicles; ++n) t.push_back({Vehicle(n), Type::Int, 0, {}});
    for (int n = 0; n < kLevelButtons; ++n) {
      t.push_back({Level(n), Type::Int, 0, {}});
      t.push_back({Levels(n), Type::Int, 0, {}});
    }
    for (int n = 0; n < kAdvancedLevels; ++n) t.push_back({levelLock(n), Type::Int, 0, {}});
    return t;
  }();
  return rows;
}

}  // namespace keys

namespace progress {

using PS = ProgressStore;

// Both bounds fit the result type, so the cast loses nothing: 2147483652 comes back as 2147483647.
std::int32_t clampCash(std::int64_t sum) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

std::int32_t totalCash() { return PS::GetInt(keys::TotalCash); }
// The balance is widened before the addition, so a sum past the int range reaches clampCash
// intact. A negative delta may take the balance below zero.
void addCash(std::int64_t delta) { PS::SetInt(keys::TotalCash, clampCash(std::int64_t{totalCash()} + delta)); }

std::string name() { return PS::GetString(keys::Name); }
void setName(const std::string& n) { PS::SetString(keys::Name, n); }

// pic() gives 0 both for a missing key and for picture 0; this tells them apart.
bool hasPic() { return PS::HasKey(keys::PIC); }
int pic() { return PS::GetInt(keys::PIC); }
void setPic(int index) { PS::SetInt(keys::PIC, index); }
void deletePic() { PS::DeleteKey(keys::PIC); }
// With count 3, a stored 2 gives 2, while 3 or -1 gives 0. A count of 0 also gives 0, so a caller
// with an empty list must not index with the result.
int picIndexFor(int count) {
  const int p = pic();
  return p >= 0 && p < count ? p : 0;
}

bool profileSaved() { return PS::GetInt(keys::Profile_ok) == 1; }
void setProfileSaved() { PS::SetInt(keys::Profile_ok, 1); }

// A missing volume reads as 0, the same as silence, so a caller that wants another default has to
// ask here first.
bool hasVolime() { return PS::HasKey(keys::Volime); }
// Clamped on reading, because setVolime stores its value as given.
float volime() { return std::clamp(PS::GetFloat(keys::Volime), 0.f, 1.f); }
void setVolime(float v) { PS::SetFloat(keys::Volime, v); }

// The fallback must agree with the table's row for this key, which lists 1.
float musicVolume() { return static_cast<float>(PS::GetInt(keys::music, 1)); }
// This key differs from the one above in case alone, and a missing value reads 0, meaning on.
bool letterSoundOn() { return PS::GetInt(keys::Music) == 0; }

// These numbers live in saved data. Spelling them out keeps old saves readable if the enum is
// reordered; controlFromStored must stay the exact inverse.
int storedControl(lw::MobileControl type) {
  switch (type) {
    case lw::MobileControl::SteeringWheel: return 0;
    case lw::MobileControl::Buttons: return 1;
    case lw::MobileControl::Tilt: return 2;
    case lw::MobileControl::Joystick: return 3;
  }
  // Reached for an enum value outside the four cases, which is stored as buttons.
  return 1;
}

std::optional<lw::MobileControl> controlFromStored(int stored) {
  switch (stored) {
    case 0: return lw::MobileControl::SteeringWheel;
    case 1: return lw::MobileControl::Buttons;
    case 2: return lw::MobileControl::Tilt;
    case 3: return lw::MobileControl::Joystick;
    default: return std::nullopt;
  }
}

std::optional<lw::MobileControl> mobileControl() {
  // No case matches -1, so a missing key gives nothing instead of the steering wheel, which is
  // stored as 0.
  return controlFromStored(PS::GetInt(keys::MobileControl, -1));
}

void setMobileControl(lw::MobileControl type) {
  PS::SetInt(keys::MobileControl, storedControl(type));
  lw::MobileControls::set(type);
}

void loadMobileControl() {
  if (const std::optional<lw::MobileControl> type = mobileControl()) lw::MobileControls::set(*type);
}

bool unlockAllCars() { return PS::GetInt(keys::UnlockAllCars) == 1; }
bool vehicleOwned(int n) { return PS::GetInt(keys::Vehicle(n)) == 1; }
void setVehicleOwned(int n) { PS::SetInt(keys::Vehicle(n), 1); }

bool levelUnlocked(int n) { return PS::GetInt(keys::Level(n)) == 1; }
void setLevelUnlocked(int n) { PS::SetInt(keys::Level(n), 1); }
bool levelsUnlocked(int n) { return PS::GetInt(keys::Levels(n)) == 1; }

int levelnok1() { return PS::GetInt(keys::Levelnok1); }
int levelnok2() { return PS::GetInt(keys::Levelnok2); }
void setLevelnok1(int v) { PS::SetInt(keys::Levelnok1, v); }
void setLevelnok2(int v) { PS::SetInt(keys::Levelnok2, v); }
void deleteLevelnok2() { PS::DeleteKey(keys::Levelnok2); }
int levelTx2Unlock() { return PS::GetInt(keys::level_tx2unlock); }
void setLevelTx2Unlock(int v) { PS::SetInt(keys::level_tx2unlock, v); }
int levelnok2mode2() { return PS::GetInt(keys::Levelnok2mode2); }

int levelCash() { return PS::GetInt(keys::LevelCash); }
void deleteLevelCash() { PS::DeleteKey(keys::LevelCash); }

int levels() { return PS::GetInt(keys::levels); }
void setLevels(int v) { PS::SetInt(keys::levels, v); }
bool levelLocked(int n) { return PS::GetInt(keys::levelLock(n)) == 1; }
void setLevelLock(int n) { PS::SetInt(keys::levelLock(n), 1); }

std::string counterText() {
  // A flag of exactly 1 picks Levelnok2 and any other value picks Levelnok1: flag 1 with Levelnok2
  // at 4 gives "4/15".
  const int n = levelTx2Unlock() == 1 ? levelnok2() : levelnok1();
  return std::to_string(n) + "/15";
}

}  // namespace progress

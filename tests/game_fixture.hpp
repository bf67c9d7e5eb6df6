#pragma once
// A runtime with every game scene registered, the game's assets and a fresh
// store, with the shared settings put back after each test; and the game
// binary run on a script.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/statics.hpp"
#include "engine/content.hpp"
#include "engine/log.hpp"
#include "engine/physics/collider.hpp"
#include "engine/runtime.hpp"
#include "engine/services/ads.hpp"
#include "engine/services/kv_store.hpp"
#include "engine/vehicle/drive_input.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "scenes/registry.hpp"
#include "test_support.hpp"

namespace test {

struct GameFixture : ::testing::Test {
  TempDir dir;
  lw::Runtime rt;
  std::filesystem::path previousAssets;

  void SetUp() override {
    previousAssets = lw::assetDir();
    lw::setAssetDir(LANEWISE_ASSET_DIR);
    resetStatics();
    lw::VehicleController::playerInput() = {};
    rt.setStore(std::make_unique<lw::KeyValueStore>(dir.path / "progress.db"));
    registerScenes(rt.scenes());
  }
  void TearDown() override {
    rt.time().timeScale = 1.f;
    lw::Log::global().setEcho({});
    lw::AdService::ram_ok = false;
    lw::MobileControls::set(lw::MobileControl::Buttons);
    lw::setAssetDir(previousAssets);
    resetStatics();
  }
  void frames(int n) { runFrames(rt, n); }
  void seconds(double s) { runSeconds(rt, s); }
};

// What the game binary did with a script.
struct Played {
  int status = -1;
  std::string out, err;
};

// The game binary started in `scene` on `script`, its data under dir/data.
inline Played playScript(const TempDir& dir, const std::string& scene, const std::filesystem::path& script) {
  const auto out = dir.path / "out.txt", err = dir.path / "err.txt";
  const std::string cmd = std::string("'") + LANEWISE_BINARY + "' --data-dir '" + (dir.path / "data").string() +
                          "' --scene " + scene + " --script '" + script.string() + "' > '" + out.string() + "' 2> '" +
                          err.string() + "'";
  Played r;
  const int raw = std::system(cmd.c_str());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = slurp(out);
  r.err = slurp(err);
  return r;
}

// A script from tests/scripts played by the game binary from `scene`.
inline Played playTestScript(const TempDir& dir, const std::string& scene, const std::string& name) {
  return playScript(dir, scene, std::string(LANEWISE_SCRIPT_DIR) + "/" + name);
}

// How many times `line` occurs in `out`.
inline int occurrences(const std::string& out, const std::string& line) {
  int n = 0;
  for (auto at = out.find(line); at != std::string::npos; at = out.find(line, at + 1)) ++n;
  return n;
}

// `f` on `o` and everything below it.
inline void eachBelow(lw::GameObject& o, const std::function<void(lw::GameObject&)>& f) {
  f(o);
  for (int i = 0; i < o.childCount(); ++i) eachBelow(o.child(i), f);
}

// A level script's run: it ended well, stored `doneKey` = 1 and
// `counterKey` = `counter`, and after both sent `event`, once.
inline void expectLevelCompleted(const Played& r, const std::string& doneKey, const std::string& counterKey, int counter,
                                 const std::string& event) {
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  const auto done = r.out.find(" store set " + doneKey + " 1\n");
  const auto counted = r.out.find(" store set " + counterKey + " " + std::to_string(counter) + "\n");
  const auto sent = r.out.find(" event " + event + "\n");
  ASSERT_NE(done, std::string::npos) << r.out;
  ASSERT_NE(counted, std::string::npos) << r.out;
  ASSERT_NE(sent, std::string::npos) << r.out;
  EXPECT_LT(done, sent);
  EXPECT_LT(counted, sent);
  EXPECT_EQ(occurrences(r.out, " event " + event + "\n"), 1);
}

// A script that loses its level: it ended well, with `strikes` vibrations
// and `sirens` sirens, and the level was neither stored as done nor reported.
inline void expectLevelLost(const Played& r, int strikes, int sirens, const std::string& doneKey, const std::string& event) {
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_EQ(occurrences(r.out, " vibrate\n"), strikes) << r.out;
  EXPECT_EQ(occurrences(r.out, " sound sir\n"), sirens) << r.out;
  EXPECT_EQ(r.out.find(" store set " + doneKey + " "), std::string::npos);
  EXPECT_EQ(r.out.find(" store set TotalCash 500"), std::string::npos);
  EXPECT_EQ(r.out.find(" event " + event + "\n"), std::string::npos);
}

// The enabled trigger volumes on active objects the scripts list, in scene order.
inline std::vector<lw::Collider*> listedVolumes(lw::Scene& scene) {
  std::vector<lw::Collider*> out;
  for (lw::Collider* c : scene.findComponents<lw::Collider>())
    if (c->isTrigger && c->listed && c->isActiveAndEnabled()) out.push_back(c);
  return out;
}

}  // namespace test

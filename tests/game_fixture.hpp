#pragma once
// A runtime with every game scene registered, the game's assets and a fresh
// store, with the shared settings put back after each test.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "core/statics.hpp"
#include "engine/content.hpp"
#include "engine/log.hpp"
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
};

}  // namespace test

#pragma once
// Helpers for tests that build a scene in code and drive time by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "core/statics.hpp"
#include "engine/content.hpp"
#include "engine/log.hpp"
#include "engine/runtime.hpp"
#include "engine/services/ads.hpp"
#include "engine/services/kv_store.hpp"
#include "engine/vehicle/drive_input.hpp"

namespace test {

constexpr float kFrame = 1.f / 60.f;

// `n` frames of 1/60 s.
inline void runFrames(lw::Runtime& rt, int n) {
  for (int i = 0; i < n; ++i) rt.frame(kFrame);
}
// As many whole frames as come nearest to `s` seconds.
inline void runSeconds(lw::Runtime& rt, double s) { runFrames(rt, static_cast<int>(s * 60.0 + 0.5)); }

// A runtime with one scene "T" built by `build`.
struct SceneFixture {
  lw::Runtime rt;
  lw::Scene* scene = nullptr;

  void start(std::function<void(lw::Scene&)> build) {
    rt.scenes().add("T", 0, std::move(build));
    scene = &rt.startScene("T");
  }
  void frames(int n) { runFrames(rt, n); }
  void seconds(double s) { runSeconds(rt, s); }
};

// The whole of a file; empty when it cannot be read.
inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A fresh directory removed at the end of the test.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::random_device rd;
    path = std::filesystem::temp_directory_path() / ("lanewise-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

// A content file's good document spoiled by `edit` (no edit: cut short), and
// what the reader's error must name.
struct SpoiledContent {
  const char* what;
  std::function<void(nlohmann::json&)> edit;
  const char* place;
  const char* fault;
};

// Each case must make `parse(text, file)` throw a ContentError that starts
// with "file: " and holds the place followed by `afterPlace`, and the fault.
inline void expectRefused(const nlohmann::json& good, std::span<const SpoiledContent> cases, const std::string& file,
                          const std::function<void(const std::string& text, const std::string& file)>& parse,
                          const std::string& afterPlace = "") {
  for (const SpoiledContent& c : cases) {
    SCOPED_TRACE(c.what);
    nlohmann::json doc = good;
    std::string text = "{ \"levels\": [";
    if (c.edit) {
      c.edit(doc);
      text = doc.dump();
    }
    try {
      parse(text, file);
      ADD_FAILURE() << "accepted";
    } catch (const lw::ContentError& e) {
      const std::string msg = e.what();
      EXPECT_EQ(msg.rfind(file + ": ", 0), 0u) << msg;
      EXPECT_NE(msg.find(std::string(c.place) + afterPlace), std::string::npos) << msg;
      EXPECT_NE(msg.find(c.fault), std::string::npos) << msg;
    }
  }
}

// A runtime with a store of its own and its trace kept, for a course scene a
// test builds by hand; what `make` creates is found by name in `obj`.
struct HandBuiltCourse {
  TempDir dir;
  lw::Runtime rt;
  std::vector<std::string> trace;
  std::map<std::string, lw::GameObject*> obj;

  // Fresh statics, no ads, button controls; the store and the trace sink.
  void openRuntime() {
    resetStatics();
    lw::AdService::ram_ok = false;
    lw::MobileControls::set(lw::MobileControl::Buttons);
    rt.setStore(std::make_unique<lw::KeyValueStore>(dir.path / "progress.db"));
    rt.trace().setSink([this](const std::string& line) { trace.push_back(line); });
  }
  // The log's lines, while echoed here.
  std::vector<std::string> logged;
  void echoLog() {
    lw::Log::global().setEcho([this](const std::string& l) { logged.push_back(l); });
  }
  // Undoes openRuntime and echoLog, for the next test.
  void closeRuntime() {
    lw::Log::global().setEcho({});
    lw::AdService::ram_ok = false;
    lw::MobileControls::set(lw::MobileControl::Buttons);
    rt.time().timeScale = 1.f;
    resetStatics();
  }
  lw::GameObject& make(lw::Scene& s, const std::string& name, bool active, lw::GameObject* parent = nullptr) {
    lw::GameObject& o = s.create(name, parent);
    o.setActive(active);
    obj[name] = &o;
    return o;
  }
  void frames(int n) { runFrames(rt, n); }
  void seconds(double s) { runSeconds(rt, s); }
};

}  // namespace test

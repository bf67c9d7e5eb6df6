#pragma once
// Helpers for tests that build a scene in code and drive time by hand.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <random>
#include <string>

#include "engine/runtime.hpp"

namespace test {

constexpr float kFrame = 1.f / 60.f;

// A runtime with one scene "T" built by `build`.
struct SceneFixture {
  lw::Runtime rt;
  lw::Scene* scene = nullptr;

  void start(std::function<void(lw::Scene&)> build) {
    rt.scenes().add("T", 0, std::move(build));
    scene = &rt.startScene("T");
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) rt.frame(kFrame);
  }
  void seconds(double s) { frames(static_cast<int>(s * 60.0 + 0.5)); }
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

}  // namespace test

#pragma once
// What the fuzzers share: the input as text, the content folder, a scratch
// folder of this process, and a way to stop on a broken promise.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/content.hpp"

namespace fuzz {

inline std::string text(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// LANEWISE_ASSETS when set, else the source tree's content; made the asset
// folder of the process.
inline const std::filesystem::path& assets() {
  static const std::filesystem::path dir = [] {
    const char* env = std::getenv("LANEWISE_ASSETS");
    std::filesystem::path d = env && *env ? std::filesystem::path(env) : std::filesystem::path(LANEWISE_ASSET_DIR);
    lw::setAssetDir(d);
    return d;
  }();
  return dir;
}

// An empty folder of this process under TMPDIR, removed at a normal exit.
inline const std::filesystem::path& scratch() {
  struct Dir {
    std::filesystem::path path;
    Dir() {
      path = std::filesystem::temp_directory_path() / ("lanewise-fuzz-" + std::to_string(::getpid()));
      std::filesystem::remove_all(path);
      std::filesystem::create_directories(path);
    }
    ~Dir() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static const Dir dir;
  return dir.path;
}

inline void writeFile(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The code under test broke a promise it makes: libFuzzer keeps the input.
[[noreturn]] inline void finding(const std::string& what) {
  std::fprintf(stderr, "==lanewise-fuzz== %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

inline void require(bool ok, const std::string& what) {
  if (!ok) finding(what);
}

}  // namespace fuzz

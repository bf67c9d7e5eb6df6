/*
 * Carries the command-line choices to the rest of start-up; an empty optional means the option was
 * not given.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <string>

struct Options {
  std::string dataDir;
  bool headless = false;
  std::optional<std::string> script;
  std::optional<std::int64_t> memoryMb;
  std::optional<int> quality;
  std::optional<std::string> scene;
  bool traceLog = false;
  std::optional<std::string> screenshot;
};

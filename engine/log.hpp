#pragma once
// Diagnostic log: a plain text file in the data directory, optionally echoed
// into the automation trace. The log has no levels of its own.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

namespace lw {

// Control characters (and backslashes) become visible escapes, so a name a
// player typed cannot forge extra log lines.
std::string escapeControl(std::string_view text);

class Log {
 public:
  using Echo = std::function<void(const std::string&)>;

  Log() = default;
  // Opens (appends to) the log file. Throws std::runtime_error naming the file
  // when it cannot be opened.
  void openFile(const std::filesystem::path& file);
  void setEcho(Echo echo) { echo_ = std::move(echo); }

  void write(std::string_view text);

  // The process-wide log used by code that has no runtime at hand.
  static Log& global();

 private:
  std::ofstream file_;
  Echo echo_;
};

// Shorthand for Log::global().write.
void logLine(std::string_view text);

}  // namespace lw

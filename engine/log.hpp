#pragma once
// Diagnostic log: a plain text file in the data directory, optionally echoed
// into the automation trace. The log has no levels of its own.
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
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

// For a value looked at every frame: its line goes to the global log only
// when it differs from the line this writer wrote last.
class LogOnChange {
 public:
  // Returns whether the line was written.
  bool write(std::string_view text);

 private:
  std::optional<std::string> last_;
};

}  // namespace lw

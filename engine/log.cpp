/*
 * Turns each message into one escaped line, appends it to the log file if one is open and hands it
 * to the echo if one is set. logLine and LogOnChange both write through the one global log.
 */
#include "engine/log.hpp"

#include <cstdio>
#include <stdexcept>

namespace lw {

std::string escapeControl(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Unsigned, so UTF-8 bytes from 0x80 up pass unchanged; as negative chars they would test below
  // 0x20 and be escaped.
  for (unsigned char c : text) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\\': out += "\\\\"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

void Log::openFile(const std::filesystem::path& file) {
  file_.close();
  file_.clear();
  file_.open(file, std::ios::app);
  if (!file_) throw std::runtime_error("cannot open log file " + file.string());
}

void Log::write(std::string_view text) {
  std::string line = escapeControl(text);
  if (file_.is_open()) {
    // A write that failed (a full disk) must not stop the lines after it.
    file_.clear();
    file_ << line << '\n';
    file_.flush();
  }
  if (echo_) echo_(line);
}

Log& Log::global() {
  static Log log;
  return log;
}

void logLine(std::string_view text) { Log::global().write(text); }

bool LogOnChange::write(std::string_view text) {
  // The first text always counts as new, and A, B, A writes three lines, since only the last one
  // is remembered.
  if (last_ && *last_ == text) return false;
  last_ = std::string(text);
  logLine(text);
  return true;
}

}  // namespace lw

#include "engine/platform/resident.hpp"

#include <sys/mman.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace lw {

namespace {

struct Mapping {
  std::uintptr_t lo = 0, hi = 0;
  bool code = false;      // r-xp
  bool matches = false;   // of the file asked for
  long ownPages = 0;      // Private_Dirty + Anonymous, in kB
};

// "lo-hi perms offset dev inode path" lines start a mapping in smaps.
bool parseHeader(const std::string& line, std::string_view file, Mapping& m) {
  const auto dash = line.find('-');
  const auto space = line.find(' ');
  if (dash == std::string::npos || space == std::string::npos || dash > space) return false;
  for (std::size_t i = 0; i < dash; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(line[i]))) return false;
  m = Mapping{};
  m.lo = std::stoull(line.substr(0, dash), nullptr, 16);
  m.hi = std::stoull(line.substr(dash + 1, space - dash - 1), nullptr, 16);
  const std::string perms = line.substr(space + 1, 4);
  m.code = perms == "r-xp";
  const auto slash = line.find('/');
  m.matches = slash != std::string::npos && line.find(file, slash) != std::string::npos;
  return true;
}

long fieldKb(const std::string& line) {
  const auto colon = line.find(':');
  return colon == std::string::npos ? 0 : std::atol(line.c_str() + colon + 1);
}

}  // namespace

std::size_t releaseCodePages(std::string_view file) {
  if (file.empty()) return 0;
  std::ifstream smaps("/proc/self/smaps");
  std::vector<Mapping> found;
  Mapping cur;
  bool have = false;
  std::string line;
  while (std::getline(smaps, line)) {
    Mapping next;
    if (parseHeader(line, file, next)) {
      if (have && cur.code && cur.matches) found.push_back(cur);
      cur = next;
      have = true;
    } else if (have && (line.starts_with("Private_Dirty:") || line.starts_with("Anonymous:"))) {
      cur.ownPages += fieldKb(line);
    }
  }
  if (have && cur.code && cur.matches) found.push_back(cur);
  std::size_t released = 0;
  for (const Mapping& m : found) {
    if (m.ownPages != 0 || m.hi <= m.lo) continue;
    if (madvise(reinterpret_cast<void*>(m.lo), m.hi - m.lo, MADV_DONTNEED) == 0) released += m.hi - m.lo;
  }
  return released;
}

}  // namespace lw

#pragma once
// A runtime whose one scene is the game's own town, for the course fuzzers,
// and the checks they make of the numbers a course reader hands back.
#include <cmath>
#include <string>

#include "engine/runtime.hpp"
#include "scenes/kit/route.hpp"
#include "scenes/kit/town.hpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace fuzz {

inline bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

struct TownBed {
  lw::Runtime rt;
  TownLayout town;
  TownBed() {
    rt.scenes().add("T", 0, [this](lw::Scene& s) { town = buildTown(s, s.create("Town"), assets() / "town.json"); });
    rt.startScene("T");
  }
};

// `what` names the pose in the finding: "level 3: a start".
inline void requireFinite(const RoutePose& p, const std::string& what) {
  require(finite(p.position) && finite(p.heading), what + " that is not a number");
}

}  // namespace fuzz

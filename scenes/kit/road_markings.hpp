#pragma once
// Paint on the road beyond the town's own lines: words, arrows, zig-zags and
// chequered lines, each a little above the asphalt.
#include <glm/glm.hpp>
#include <string>

#include "engine/render/renderable.hpp"

struct RoutePose;

namespace kit {

inline const glm::vec3 kPaintWhite{0.96f, 0.96f, 0.94f};

// A word read by drivers going along `dir`, its capitals `capHeight` long
// along the road, centred on `at`.
void roadWord(lw::MeshData& m, glm::vec3 at, glm::vec3 dir, const std::string& word, float capHeight);
// An arrow pointing along `dir` and turning `turn` (1 right, -1 left, 0 on).
void roadArrow(lw::MeshData& m, glm::vec3 at, glm::vec3 dir, int turn, glm::vec3 colour = kPaintWhite);
// A stop line across a lane whose middle is `lane` metres right of the centre
// line, at `p` on that middle, facing the way the lane runs.
void laneStopLine(lw::MeshData& m, const RoutePose& p, float lane);
// A zig-zag line from `a` through `b` to `c`, `width` wide.
void zigZag(lw::MeshData& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, float width, glm::vec3 colour);
// A band `width` across the road at `centre`, `cells` squares of two colours
// in two rows, `depth` along `along` in all.
void chequeredLine(lw::MeshData& m, glm::vec3 centre, glm::vec3 along, float width, float depth, int cells,
                   glm::vec3 dark, glm::vec3 light);

}  // namespace kit

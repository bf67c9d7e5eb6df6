// The town from assets/town.json: the road grid the courses drive on, what
// may stand beside it, what it costs to draw, and how bad files are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "engine/vehicle/vehicle_commands.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/batching.hpp"
#include "engine/render/renderable.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "engine/vehicle/vehicle_spec.hpp"
#include "scenes/kit/town.hpp"
#include "tests/test_support.hpp"

namespace {

using nlohmann::json;

// The layout the courses are built against.
const std::vector<float> kGrid = {-120.f, -60.f, 0.f, 60.f, 120.f};
// 30 m past the outermost grid lines at -120 and 120.
constexpr float kRoadEnd = 150.f;
constexpr float kHalfRoad = 4.f;      // kerb to centre line
constexpr float kPavement = 2.5f;     // beyond the kerb
// With the half road it puts walls at least 8 m from a centre line, 1.5 m behind the pavement's
// outer edge.
constexpr float kSetback = 4.f;       // buildings at least this far from the kerb

std::filesystem::path townFile() { return std::filesystem::path(LANEWISE_ASSET_DIR) / "town.json"; }

struct Aabb {
  // Starts inside out, so the first point added becomes both corners and an empty box overlaps
  // nothing.
  glm::vec3 lo{std::numeric_limits<float>::max()}, hi{-std::numeric_limits<float>::max()};
  void add(glm::vec3 p) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
};

Aabb worldBox(const lw::BoxCollider& c) {
  const glm::mat4 m = c.gameObject().worldMatrix();
  Aabb b;
  // The three bits of `i` pick the sign on each axis: 5 is binary 101, so x and z are +0.5 and y
  // is -0.5. The corners go through the object's world matrix, so a turned collider gets the
  // upright box around it, which is larger than the collider unless the turn is a multiple of 90
  // degrees.
  for (int i = 0; i < 8; ++i) {
    const glm::vec3 corner((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
    b.add(glm::vec3(m * glm::vec4(c.center + corner * c.size, 1.f)));
  }
  return b;
}

// A road with its pavements widened by `margin`, as a ground rectangle.
struct Strip {
  glm::vec2 lo, hi;
  // The strip's y is world z. Edges that only touch do not overlap, and height is left out.
  bool overlaps(const Aabb& b) const { return b.lo.x < hi.x && b.hi.x > lo.x && b.lo.z < hi.y && b.hi.z > lo.y; }
};

std::vector<Strip> roadStrips(float halfWidth) {
  std::vector<Strip> out;
  // One strip along z and one along x for each line, ten in all; `halfWidth` counts from the
  // centre line.
  for (float g : kGrid) {
    out.push_back({{g - halfWidth, -kRoadEnd}, {g + halfWidth, kRoadEnd}});
    out.push_back({{-kRoadEnd, g - halfWidth}, {kRoadEnd, g + halfWidth}});
  }
  return out;
}

// Runs buildTown in a scene of its own; the town goes under "Town".
struct TownScene {
  test::SceneFixture fx;
  lw::GameObject* root = nullptr;
  TownLayout layout;
  std::string error;  // the ContentError's message, when it threw

  // The root is made outside the try, so a test can look under it after a refusal. Only a
  // ContentError ends up in `error`, which stays empty when the town was built.
  explicit TownScene(const std::filesystem::path& file) {
    fx.start([&](lw::Scene& s) {
      root = &s.create("Town");
      try {
        layout = buildTown(s, *root, file);
      } catch (const lw::ContentError& e) {
        error = e.what();
      }
    });
  }

  std::vector<lw::MeshRenderer*> renderers() const { return components<lw::MeshRenderer>(); }
  template <class T>
  std::vector<T*> components() const {
    std::vector<T*> out;
    // The search covers the whole scene; what does not hang under the town's root is dropped.
    for (T* t : fx.scene->findComponents<T>())
      if (t->gameObject().isDescendantOf(*root)) out.push_back(t);
    return out;
  }
  const lw::MeshRenderer& renderer(const std::string& name) const {
    for (const lw::MeshRenderer* r : renderers())
      if (r->gameObject().name() == name) return *r;
    // Throws rather than returning null, so a renamed object fails the test with the name it
    // looked for.
    throw std::runtime_error("no renderer " + name);
  }
};

// Whether (x, z) lies on a triangle of `m` that faces up at ground level.
bool onGroundTriangle(const lw::MeshData& m, glm::vec2 p) {
  for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const glm::vec3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
                    c = m.vertices[m.indices[i + 2]].position;
    if (std::abs(a.y) > 0.05f || std::abs(b.y) > 0.05f || std::abs(c.y) > 0.05f) continue;
    // Twice the signed area of u, v and the point in the xz plane: its sign tells which side of
    // the edge the point is on.
    auto side = [&](glm::vec3 u, glm::vec3 v) { return (v.x - u.x) * (p.y - u.z) - (v.z - u.z) * (p.x - u.x); };
    const float d0 = side(a, b), d1 = side(b, c), d2 = side(c, a);
    // Mixed signs put the point outside. For corners (0,0), (4,0), (0,4) the point (1,1) gives 4,
    // 8, 4 and is inside, while (5,1) gives 4 and -8 and is not. The tolerance takes points on an
    // edge as inside, so the seam between two triangles is no gap. Either winding will do.
    const bool neg = d0 < -1e-4f || d1 < -1e-4f || d2 < -1e-4f, pos = d0 > 1e-4f || d1 > 1e-4f || d2 > 1e-4f;
    if (!(neg && pos)) return true;
  }
  return false;
}

// One town is built for all the tests of the suite and shared, so a test must only read it.
class TownBuilt : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { town_ = new TownScene(townFile()); }
  static void TearDownTestSuite() {
    delete town_;
    town_ = nullptr;
  }
  // A fatal failure here keeps the test body from running on a town that was not built.
  void SetUp() override { ASSERT_EQ(town_->error, "") << "the shipped town.json must load"; }
  static TownScene* town_;
};
TownScene* TownBuilt::town_ = nullptr;

TEST_F(TownBuilt, JunctionsSitAtEveryGridPoint) {
  std::set<std::pair<float, float>> want, got;
  for (float x : kGrid)
    for (float z : kGrid) want.insert({x, z});
  for (const glm::vec3& j : town_->layout.junctions) {
    EXPECT_EQ(j.y, 0.f);
    got.insert({j.x, j.z});
  }
  // The sets alone would hide a junction given twice; 5 x 5 entries and equal sets together rule
  // it out.
  EXPECT_EQ(town_->layout.junctions.size(), 25u);
  EXPECT_EQ(got, want);
  EXPECT_EQ(town_->layout.laneOffset, 2.f);
  EXPECT_GE(town_->layout.halfExtent.x, kRoadEnd);
  EXPECT_GE(town_->layout.halfExtent.y, kRoadEnd);
}

TEST_F(TownBuilt, RoadsRunStraightAcrossTheTownAtTheGridLines) {
  std::set<float> northSouth, eastWest;
  for (const TownRoad& r : town_->layout.roads) {
    ASSERT_GE(r.centreline.size(), 2u) << r.name;
    EXPECT_EQ(r.width, 2.f * kHalfRoad) << r.name;
    const glm::vec3 a = r.centreline.front(), b = r.centreline.back();
    // A road whose two ends share x runs along z. The comparisons are exact, so each point must
    // carry the very grid value.
    const bool ns = a.x == b.x;
    for (const glm::vec3& p : r.centreline) {
      EXPECT_EQ(p.y, 0.f) << r.name;
      EXPECT_EQ(ns ? p.x : p.z, ns ? a.x : a.z) << r.name << " bends";
    }
    EXPECT_EQ(ns ? a.z : a.x, -kRoadEnd) << r.name;
    EXPECT_EQ(ns ? b.z : b.x, kRoadEnd) << r.name;
    (ns ? northSouth : eastWest).insert(ns ? a.x : a.z);
  }
  const std::set<float> grid(kGrid.begin(), kGrid.end());
  EXPECT_EQ(northSouth, grid);
  EXPECT_EQ(eastWest, grid);
  EXPECT_EQ(town_->layout.roads.size(), 10u);
}

// Both lanes of every road and every junction have asphalt under them.
TEST_F(TownBuilt, AsphaltLiesUnderEveryLaneAndJunction) {
  const lw::MeshData& asphalt = *town_->renderer("Roads").mesh;
  const float lane = town_->layout.laneOffset;
  int missing = 0;
  for (float g : kGrid)
    for (float s = -kRoadEnd + 0.5f; s < kRoadEnd; s += 2.5f)
      for (float l : {-lane, lane, -kHalfRoad + 0.2f, kHalfRoad - 0.2f}) {
        // The same offset is tried on the road along z and on the one along x. Samples run from
        // -149.5 to 148 in steps of 2.5 m, at the lane centres and 20 cm inside the kerbs.
        if (!onGroundTriangle(asphalt, {g + l, s})) ++missing;
        if (!onGroundTriangle(asphalt, {s, g + l})) ++missing;
      }
  for (const glm::vec3& j : town_->layout.junctions)
    for (glm::vec2 d : {glm::vec2(0, 0), glm::vec2(3.5f, 3.5f), glm::vec2(-3.5f, 3.5f), glm::vec2(3.5f, -3.5f)})
      if (!onGroundTriangle(asphalt, glm::vec2(j.x, j.z) + d)) ++missing;
  EXPECT_EQ(missing, 0);
}

// Scripts that move the car ask the town where its roads are: the lanes are
// road, the pavements and the blocks between roads are not.
TEST_F(TownBuilt, TellsScriptsWhereTheRoadsAre) {
  lw::Scene& s = *town_->fx.scene;
  const float lane = town_->layout.laneOffset;
  // z = 13 lies between the cross roads at 0 and 60, clear of both, so only the road along z at
  // `g` can answer.
  for (float g : kGrid)
    for (float l : {-lane, lane}) EXPECT_TRUE(lw::onRoad(s, {g + l, 0.f, 13.f})) << g;
  for (float g : kGrid) EXPECT_FALSE(lw::onRoad(s, {g + kHalfRoad + 1.5f, 0.f, 13.f})) << g;
  EXPECT_FALSE(lw::onRoad(s, {(kGrid[0] + kGrid[1]) * 0.5f, 0.f, 13.f}));
}

// Junctions are clear asphalt: no lane or edge line crosses them.
TEST_F(TownBuilt, NoMarkingRunsThroughAJunction) {
  const lw::MeshData& lines = *town_->renderer("RoadMarkings").mesh;
  // Without this an empty mesh would pass.
  ASSERT_FALSE(lines.indices.empty());
  // Half the side of the square kept clear around a junction's centre, 6.5 m. Each triangle's
  // bounding box is held against it, less 1 cm so that a line may end right at the edge: one
  // starting at x = 6.5 beside the junction at 0 is not below 6.49.
  const float box = kHalfRoad + kPavement;
  int inside = 0;
  for (std::size_t i = 0; i + 2 < lines.indices.size(); i += 3) {
    Aabb t;
    for (std::size_t k = 0; k < 3; ++k) t.add(lines.vertices[lines.indices[i + k]].position);
    for (const glm::vec3& j : town_->layout.junctions)
      if (t.lo.x < j.x + box - 0.01f && t.hi.x > j.x - box + 0.01f && t.lo.z < j.z + box - 0.01f &&
          t.hi.z > j.z - box + 0.01f)
        ++inside;
  }
  EXPECT_EQ(inside, 0);
}

TEST_F(TownBuilt, NoBuildingStandsOnARoadOrPavement) {
  const std::vector<Strip> strips = roadStrips(kHalfRoad + kSetback);
  int buildings = 0;
  for (const lw::BoxCollider* c : town_->components<lw::BoxCollider>()) {
    EXPECT_FALSE(c->isTrigger) << c->gameObject().name();
    const Aabb b = worldBox(*c);
    EXPECT_GE(b.lo.y, -0.01f) << c->gameObject().name();
    for (const Strip& s : strips)
      EXPECT_FALSE(s.overlaps(b)) << c->gameObject().name() << " at (" << b.lo.x << ", " << b.lo.z << ")-(" << b.hi.x
                                  << ", " << b.hi.z << ") is within " << kSetback << " m of a kerb";
    ++buildings;
  }
  // Five lines each way enclose 16 blocks. The count is for the whole town, three a block on
  // average.
  EXPECT_GE(buildings, 16 * 3) << "every block has buildings";
}

TEST_F(TownBuilt, NoTwoBuildingsStandInEachOther) {
  const auto boxes = town_->components<lw::BoxCollider>();
  for (std::size_t i = 0; i < boxes.size(); ++i)
    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
      const Aabb a = worldBox(*boxes[i]), b = worldBox(*boxes[j]);
      // Two upright boxes are apart when they are separate along x or along z. An overlap up to 1
      // cm passes, so houses may share a wall; height is not looked at.
      const bool apart = a.hi.x <= b.lo.x + 0.01f || b.hi.x <= a.lo.x + 0.01f || a.hi.z <= b.lo.z + 0.01f ||
                         b.hi.z <= a.lo.z + 0.01f;
      EXPECT_TRUE(apart) << boxes[i]->gameObject().name() << " and " << boxes[j]->gameObject().name();
    }
}

// Parked cars stand between the lane centre and the kerb, away from the
// junctions, and nothing in the town drives.
TEST_F(TownBuilt, ParkedCarsKeepToTheKerbOutsideTheLanes) {
  const lw::MeshRenderer& cars = town_->renderer("ParkedCars");
  ASSERT_FALSE(cars.mesh->vertices.empty());
  const glm::mat4 world = cars.gameObject().worldMatrix();
  const float lane = town_->layout.laneOffset;
  int astray = 0;
  for (const lw::MeshVertex& v : cars.mesh->vertices) {
    const glm::vec3 p(world * glm::vec4(v.position, 1.f));
    bool beside = false;
    for (float g : kGrid) {
      const float nsLateral = std::abs(p.x - g), ewLateral = std::abs(p.z - g);
      // Between 2 m and 4 m from a centre line, on either side of it, and short of the road's end.
      beside |= nsLateral >= lane && nsLateral <= kHalfRoad && std::abs(p.z) < kRoadEnd;
      beside |= ewLateral >= lane && ewLateral <= kHalfRoad && std::abs(p.x) < kRoadEnd;
    }
    // Comes after the road check, to overrule it: (3, 63) is a good distance from the road at x =
    // 0 but within 6.5 m of the junction at (0, 60).
    for (const glm::vec3& j : town_->layout.junctions)
      if (std::abs(p.x - j.x) < kHalfRoad + kPavement && std::abs(p.z - j.z) < kHalfRoad + kPavement) beside = false;
    if (!beside) ++astray;
  }
  EXPECT_EQ(astray, 0) << "parked car vertices in a lane, a junction or off the road";
  EXPECT_TRUE(town_->components<lw::VehicleController>().empty());
  EXPECT_TRUE(town_->components<lw::Rigidbody>().empty());
}

TEST_F(TownBuilt, GroundColliderCoversTheTownAndMore) {
  std::vector<lw::MeshCollider*> meshes;
  for (lw::MeshCollider* c : town_->components<lw::MeshCollider>())
    if (c->gameObject().name() == "Ground") meshes.push_back(c);
  ASSERT_EQ(meshes.size(), 1u);
  Aabb b;
  for (const glm::vec3& v : meshes[0]->mesh()->vertices) b.add(glm::vec3(meshes[0]->gameObject().worldMatrix() * glm::vec4(v, 1.f)));
  EXPECT_GE(b.hi.x - b.lo.x, 400.f);
  EXPECT_GE(b.hi.z - b.lo.z, 400.f);
  EXPECT_NEAR(b.lo.y, 0.f, 1e-4f);
  EXPECT_NEAR(b.hi.y, 0.f, 1e-4f);
}

// Back faces are culled: a triangle wound against its normals vanishes.
TEST_F(TownBuilt, EveryTriangleFacesTheWayItsNormalsPoint) {
  for (const lw::MeshRenderer* r : town_->renderers()) {
    const lw::MeshData& m = *r->mesh;
    int bad = 0;
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
      const auto& a = m.vertices[m.indices[t]];
      const auto& b = m.vertices[m.indices[t + 1]];
      const auto& c = m.vertices[m.indices[t + 2]];
      // The cross product points to the side from which the corners run counter-clockwise:
      // (0,0,0), (0,0,1), (1,0,0) gives (0,1,0), up.
      const glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
      if (glm::length(face) < 1e-9f) continue;
      // The sum of the corner normals stands for the triangle's own; one at right angles to the
      // face counts as bad too.
      if (glm::dot(face, a.normal + b.normal + c.normal) <= 0.f) ++bad;
    }
    EXPECT_EQ(bad, 0) << r->gameObject().name();
  }
}

TEST_F(TownBuilt, StaysWithinTheDrawAndPhysicsBudgets) {
  std::size_t triangles = 0;
  int statics = 0;
  for (const lw::MeshRenderer* r : town_->renderers()) {
    EXPECT_TRUE(lw::StaticBatcher::batchable(*r)) << r->gameObject().name() << " would be drawn on its own";
    if (r->isStatic) ++statics;
    triangles += r->mesh ? r->mesh->indices.size() / 3 : 0;
  }
  const std::size_t colliders = town_->components<lw::Collider>().size();
  // Shows how near the town is to its limits even when the test passes.
  std::cout << "[ town ] " << statics << " static renderers, " << colliders << " colliders, " << triangles
            << " triangles\n";
  EXPECT_LT(statics, 40);
  EXPECT_LT(colliders, 300u);
  EXPECT_LT(triangles, 120000u);
}

// ---- files

json shippedTown() {
  // Read afresh for each case, so one case's damage does not reach the next.
  std::ifstream in(townFile());
  return json::parse(in);
}

std::size_t blockWithItems(const json& t) {
  for (std::size_t i = 0; i < t["blocks"].size(); ++i)
    if (t["blocks"][i].contains("items")) return i;
  throw std::runtime_error("the shipped town has no block with items");
}

struct BadTown {
  std::string name;
  std::function<void(json&)> spoil;
  // May be just the end of the place, as in "/items/0/at", where the block's number is not fixed.
  // The check adds ": " behind it, so it has to run to the end of the place.
  std::string path;  // where in the file the fault is
  std::string what;  // words of the complaint
};

TEST(TownFile, BadFilesAreRefusedNamingThePlace) {
  // Each case changes one thing in the shipped file. Some depend on its grid: -125 lies west of
  // the road before it at -120, cell 4 is outside because five lines enclose columns 0 to 3, and
  // -65 and 4 fall within 6.5 m of the junctions at -60 and 0.
  const std::vector<BadTown> cases = {
      {"no roads", [](json& t) { t.erase("roads"); }, "/roads", "missing"},
      {"roads not an object", [](json& t) { t["roads"] = 5; }, "/roads", "expected an object"},
      {"road list not a list", [](json& t) { t["roads"]["northSouth"] = "High Street"; }, "/roads/northSouth",
       "expected a list"},
      {"road position not a number", [](json& t) { t["roads"]["eastWest"][2]["at"] = "zero"; }, "/roads/eastWest/2/at",
       "expected a number"},
      {"roads out of order", [](json& t) { t["roads"]["northSouth"][1]["at"] = -125; }, "/roads/northSouth/1/at",
       "beyond the road before it"},
      {"two roads of one name", [](json& t) { t["roads"]["eastWest"][4]["name"] = "High Street"; }, "/roads",
       "High Street"},
      {"ground too small", [](json& t) { t["ground"]["size"] = 300; }, "/ground/size", "expected a number from 400 to 4000"},
      {"block outside the grid", [](json& t) { t["blocks"][3]["cell"] = {4, 0}; }, "/blocks/3/cell", "outside the grid"},
      {"block before the grid", [](json& t) { t["blocks"][0]["cell"] = {0, -1}; }, "/blocks/0/cell", "outside the grid"},
      {"cell not a pair", [](json& t) { t["blocks"][0]["cell"] = "A1"; }, "/blocks/0/cell", "[column, row]"},
      {"block given twice", [](json& t) { t["blocks"][5]["cell"] = t["blocks"][0]["cell"]; }, "/blocks/5/cell",
       "already given at /blocks/0"},
      {"unknown kind", [](json& t) { t["blocks"][2]["kind"] = "castle"; }, "/blocks/2/kind", "castle"},
      {"seed not whole", [](json& t) { t["blocks"][4]["seed"] = 1.5; }, "/blocks/4/seed", "whole number"},
      {"misspelt key", [](json& t) { t["blocks"][0]["sead"] = 3; }, "/blocks/0/sead", "unknown key"},
      {"building on the pavement",
       [](json& t) { t["blocks"][blockWithItems(t)]["items"][0]["at"] = {-13, 24}; },
       "/items/0/at", "building line"},
      {"tree on the pavement",
       [](json& t) { t["blocks"][blockWithItems(t)]["items"].push_back({{"type", "tree"}, {"at", {0, 24}}}); },
       "/at", "off the pavement"},
      {"buildings overlap",
       [](json& t) { t["blocks"][blockWithItems(t)]["items"][1]["at"] = {-10, 15}; },
       "/items/1", "overlaps"},
      {"parking on no such road", [](json& t) { t["parking"][0]["road"] = "Nowhere Road"; }, "/parking/0/road",
       "Nowhere Road"},
      {"parking into a junction", [](json& t) { t["parking"][0]["from"] = -65; }, "/parking/0", "junction"},
      {"parking on the wrong side", [](json& t) { t["parking"][0]["side"] = "north"; }, "/parking/0/side",
       "east or west"},
      {"crossing in a junction", [](json& t) { t["crossings"][0]["at"] = 4; }, "/crossings/0/at", "junction"},
      {"school in a block too small for it", [](json& t) { t["roads"]["eastWest"][3]["at"] = 40; }, "/kind",
       "a school needs at least 32 x 30 m"},
  };
  for (const BadTown& c : cases) {
    SCOPED_TRACE(c.name);
    json t = shippedTown();
    c.spoil(t);
    test::TempDir dir;
    const auto file = dir.path / "town.json";
    std::ofstream(file) << t.dump(2);
    TownScene town(file);
    // Ends the whole test if a file is accepted, as there is then no message to look at.
    ASSERT_NE(town.error, "") << "accepted";
    EXPECT_NE(town.error.find(file.string()), std::string::npos) << town.error;
    EXPECT_NE(town.error.find(c.path + ": "), std::string::npos) << town.error;
    EXPECT_NE(town.error.find(c.what), std::string::npos) << town.error;
    // The root exists even after a refusal, and nothing may have been left under it.
    EXPECT_EQ(town.root->childCount(), 0) << "half a town was built";
  }
}

TEST(TownFile, UnreadableOrBrokenFilesAreRefused) {
  test::TempDir dir;
  const auto broken = dir.path / "broken.json";
  // Cut off in the middle; the fault is in the document as a whole, so the place is "/".
  std::ofstream(broken) << "{ \"roads\": ";
  TownScene a(broken);
  EXPECT_NE(a.error.find(broken.string() + ": /: not valid JSON"), std::string::npos) << a.error;
  TownScene b(dir.path / "absent.json");
  EXPECT_NE(b.error.find("absent.json: cannot be read"), std::string::npos) << b.error;
}

// A one-block town whose only building is given in the file: it stands
// where the file says, turned the way it faces.
TEST(TownFile, ItemsStandWhereTheFileSays) {
  test::TempDir dir;
  const auto file = dir.path / "town.json";
  // Roads at -30 and 30 put the one block's centre at the origin, so its positions read the same
  // from there and in the world.
  std::ofstream(file) << R"({
    "roads": { "width": 8, "pavement": 2.5, "extent": 70,
               "northSouth": [{ "name": "A", "at": -30 }, { "name": "B", "at": 30 }],
               "eastWest": [{ "name": "C", "at": -30 }, { "name": "D", "at": 30 }] },
    "ground": { "size": 400 },
    "blocks": [{ "cell": [0, 0], "kind": "tower",
                 "items": [{ "type": "tower", "at": [5, -3], "size": [10, 20, 8], "facing": "east" }] }]
  })";
  TownScene town(file);
  ASSERT_EQ(town.error, "");
  EXPECT_EQ(town.layout.junctions.size(), 4u);
  EXPECT_EQ(town.layout.roads.size(), 4u);
  std::vector<lw::BoxCollider*> boxes;
  for (lw::BoxCollider* c : town.components<lw::BoxCollider>())
    if (c->gameObject().tag() == "building") boxes.push_back(c);
  ASSERT_EQ(boxes.size(), 1u);
  // The turn swaps width and depth: x is 5 plus or minus 4, from 1 to 9, and z is -3 plus or minus
  // 5, from -8 to 2.
  const Aabb b = worldBox(*boxes[0]);
  // Facing east, its 10 m frontage runs along Z and its 8 m depth along X.
  EXPECT_NEAR(b.lo.x, 1.f, 1e-4f);
  EXPECT_NEAR(b.hi.x, 9.f, 1e-4f);
  EXPECT_NEAR(b.lo.z, -8.f, 1e-4f);
  EXPECT_NEAR(b.hi.z, 2.f, 1e-4f);
  EXPECT_NEAR(b.lo.y, 0.f, 1e-4f);
  EXPECT_NEAR(b.hi.y, 20.f, 1e-4f);
}

}  // namespace

#pragma once
// One level of the first driving school as scene objects: under its root,
// in route order, a trigger volume for each of the route's volumes (with
// the zone component its tag asks for) and the scenery a driver reads it
// by; the finish object with its volume and arch; then the volumes only a
// rule breaker enters.
#include <vector>

#include "engine/render/renderable.hpp"
#include "engine/scene.hpp"
#include "scenes/kit/route.hpp"
#include "scenes/school/course.hpp"

// What every level shares: the images the zones show, the objects the
// signal level places beyond its signal, the U-turn arrows.
struct SchoolLevelContext {
  lw::Scene& s;
  kit::RoadGrid roads;
  lw::GameObject* indicatorOnImage = nullptr;
  lw::GameObject* indicatorOffImage = nullptr;
  lw::GameObject* yieldOnImage = nullptr;
  lw::GameObject* yieldOffImage = nullptr;
  lw::GameObject* camera = nullptr;  // billboards turn to it
  float hw() const { return roads.halfWidth(); }
  float lane() const { return roads.lane(); }
};

// The objects of a built level that the manager's lists hold.
struct SchoolLevelObjects {
  lw::GameObject* finish = nullptr;            // the finish object
  lw::GameObject* signalCheckpoint = nullptr;  // inactive until the signal is passed
  std::vector<lw::GameObject*> arrows;         // the U-turn arrows: after the turn, before it
};

class SchoolLevelBuilder {
 public:
  SchoolLevelBuilder(SchoolLevelContext& c, const SchoolLevel& l, int number)
      : c_(c), l_(l), n_(number), route_(l.route) {}

  SchoolLevelObjects build(lw::GameObject& root);

  // People who cross at a stop zone's zebra.
  static constexpr int kWalkers = 3;
  // They walk this fast, so they are over in under 5 s.
  static constexpr float kWalkSpeed = 2.3f;

 private:
  RoutePose at(float s, float lateral) const { return route_.pose(s, lateral); }
  glm::vec3 onPavement(float s, float side = 1.f) const {
    return at(s, side * (c_.hw() + 1.2f)).position + glm::vec3(0, 0.15f, 0);
  }
  lw::GameObject& volume(const SchoolVolume& z, lw::GameObject& parent, const std::string& name);
  void dress(const SchoolVolume& z, lw::GameObject& v, lw::GameObject& scenery, int index);

  void checkpointMarker(const SchoolVolume& z, lw::GameObject& v);
  void turnScenery(const SchoolVolume& z, lw::GameObject& scenery);
  void signalScenery(const SchoolVolume& z, lw::GameObject& scenery);
  void stopZone(const SchoolVolume& z, lw::GameObject& v, lw::GameObject& scenery, int index);
  void yieldScenery(const SchoolVolume& z, lw::GameObject& scenery, bool line);
  void uTurnScenery(const SchoolVolume& z, lw::GameObject& scenery);
  void noEntryScenery(const SchoolVolume& z, lw::GameObject& scenery);
  lw::GameObject& finish(const SchoolVolume& z, lw::GameObject& root, lw::GameObject& scenery);
  void limitSigns(lw::GameObject& scenery);
  void lessonBoard(lw::GameObject& scenery);
  void stopLine(lw::MeshData& m, float s);

  SchoolLevelContext& c_;
  const SchoolLevel& l_;
  int n_;
  kit::Route route_;
  SchoolLevelObjects out_;
};

// The picture of a level's lesson: the sign of its first rule volume.
std::string schoolLessonPicture(const SchoolLevel& l);

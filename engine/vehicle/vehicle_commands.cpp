/*
 * Lets scripts drive, place and inspect the player's car. registerVehicleCommands gives the runner
 * its commands and queries: bad arguments raise ScriptSyntaxError from a command's check, while
 * trouble met on running raises ScriptFailure. The car is looked up afresh through playerVehicle
 * on each use. The placing commands goto and away share one path, in which groundBelow finds solid
 * ground, standingHeight works out how high the car's origin belongs and putDown stands it there
 * at rest. The away command also asks onRoad, whose test setRoadTest keeps per scene.
 */
#include "engine/vehicle/vehicle_commands.hpp"

#include "engine/vehicle/vehicle_registry.hpp"

#include <fmt/format.h>

#include <cmath>
#include <optional>

#include "engine/automation/runner.hpp"
#include "engine/math.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/runtime.hpp"
#include "engine/scene_keys.hpp"
#include "engine/vehicle/vehicle_controller.hpp"

namespace lw {

namespace {

using Outcome = ScriptRunner::Outcome;
using Reply = ScriptRunner::Reply;

const char* indicatorName(Indicator i) {
  switch (i) {
    case Indicator::Off: return "off";
    case Indicator::Right: return "right";
    case Indicator::Left: return "left";
    case Indicator::All: return "all";
  }
  return "off";
}

// Enabled trigger volumes on active objects, in scene order; only the
// listed ones unless `all`.
std::vector<Collider*> triggerVolumes(Scene& scene, bool all = false) {
  std::vector<Collider*> out;
  scene.forEachActiveObject([&](GameObject& o) {
    // One object can carry several trigger colliders, and each counts as a volume of its own.
    for (const auto& c : o.components())
      if (auto* col = dynamic_cast<Collider*>(c.get());
          col && col->isTrigger && col->enabled() && (all || col->listed))
        out.push_back(col);
  });
  return out;
}

// The collider's centre is in the object's local space, so the full world matrix is applied to
// take in position, rotation and scale.
glm::vec3 volumeCentre(const Collider& c) {
  return glm::vec3(c.gameObject().worldMatrix() * glm::vec4(c.center, 1.f));
}

// A sphere around the volume, generous enough to contain it.
float volumeRadius(const Collider& c) {
  const glm::vec3 s = glm::abs(c.gameObject().lossyScale());
  const ColliderShape shape = c.shape();
  switch (shape.kind) {
    // Half the diagonal of the scaled box, which holds at whatever angle the box is turned: 2 x 2
    // x 1 has a diagonal of 3 and gives 1.5.
    case ColliderShape::Kind::Box: return 0.5f * glm::length(shape.dims * s);
    case ColliderShape::Kind::Sphere: return shape.dims.x * std::max({s.x, s.y, s.z});
    // Half the length plus the radius, under the largest scale axis, so that uneven scaling can
    // only make the sphere too big.
    case ColliderShape::Kind::Capsule: return (shape.dims.y * 0.5f + shape.dims.x) * std::max({s.x, s.y, s.z});
    case ColliderShape::Kind::Mesh: {
      float r = 0.f;
      if (shape.mesh)
        for (const glm::vec3& v : shape.mesh->vertices) r = std::max(r, glm::length(v * s - c.center));
      return r;
    }
  }
  return 1.f;
}

// The scene's road test, as a per-scene system so it goes with the scene.
struct RoadMap : SceneSystem {
  explicit RoadMap(Scene&) {}
  RoadTest onRoad;
};

// Ground is looked for from a little above a target down to far below it.
constexpr float kProbeAbove = 3.f;
constexpr float kProbeBelow = 200.f;
// A place for `away`: ground this level under the centre and every corner.
constexpr float kLevelNormalY = 0.9f;
// Metres a corner's ground may differ in height from the ground under the centre.
constexpr float kLevelStep = 0.2f;

struct GroundHit {
  glm::vec3 point;
  glm::vec3 normal;
};

// The first static (body-less, solid) surface straight below `from`; rays
// go on through vehicles and other bodies.
std::optional<GroundHit> groundBelow(PhysicsWorld& world, glm::vec3 from, const Rigidbody* ignore) {
  // Callers pass a point kProbeAbove over their target, so the ray ends kProbeBelow under the
  // target itself: a target at height 10 gives a start of 13 and an end of -190.
  const glm::vec3 end = from - glm::vec3(0.f, kProbeAbove + kProbeBelow, 0.f);
  glm::vec3 a = from;
  // The count bounds the work when many bodies are stacked under the point; after 64 hits without
  // static ground the search gives up as if there were none.
  for (int i = 0; i < 64 && a.y > end.y; ++i) {
    const auto hit = world.raycast(a, end, ignore);
    if (!hit) return std::nullopt;
    if (hit->collider && !hit->collider->attachedRigidbody()) return GroundHit{hit->point, hit->normal};
    // Restart a little under the surface just hit, or the next ray would find the same one again.
    a.y = hit->point.y - 0.05f;
  }
  return std::nullopt;
}

// Heading about world Y, from the forward axis or, pointing up or down, the right one.
glm::quat yawOnly(glm::quat q) {
  const glm::vec3 f = q * glm::vec3(0, 0, 1);
  const glm::vec3 r = q * glm::vec3(1, 0, 0);
  // With the nose almost vertical the forward axis has hardly any horizontal part and its angle
  // would be noise. The right axis gives the same yaw: turned by 90 degrees it is (0, 0, -1), and
  // atan2(1, 0) is 90 degrees again.
  const float yaw = glm::length(glm::vec2(f.x, f.z)) > 0.1f ? std::atan2(f.x, f.z) : std::atan2(-r.z, r.x);
  return glm::angleAxis(yaw, glm::vec3(0, 1, 0));
}

// Height of the car's origin over the ground when it stands on its wheels:
// the wheels of the last physics step, hanging ones fully out. Before the
// first step a short drop onto the wheels.
float standingHeight(const VehicleController& v) {
  const GameObject& o = v.gameObject();
  const glm::quat toLocal = glm::inverse(o.rotation());
  const glm::vec3 body = v.spec.body;
  float sum = 0.f;
  for (const WheelPose& w : v.wheels()) {
    // The wheel's position relative to the car, in the car's own axes, so a car lying on its side
    // or roof measures the same as an upright one.
    const glm::vec3 local = toLocal * (glm::vec3(w.world[3]) - o.position());
    // A pose that is not plausibly below the body cannot come from a wheel in place, so one such
    // wheel is enough to drop the measurement.
    const bool underBody = local.y < 0.f && local.y > -body.y - 4.f * w.radius && std::abs(local.x) < body.x &&
                           std::abs(local.z) < body.z;
    // Half the body plus two wheel radii: a body 1.4 high on wheels of 0.3 gives 0.7 + 0.6 = 1.3.
    if (!underBody) return 0.5f * body.y + 2.f * v.spec.wheelRadius;
    // Distance from the origin down to the bottom of the tyre: a radius of 0.35 with the hub at
    // -0.4 gives 0.75. The result is the mean over the wheels.
    sum += w.radius - local.y;
  }
  return sum / static_cast<float>(v.wheels().size());
}

// Stands the car upright on its wheels at a ground point, keeping its heading.
void putDown(VehicleController& v, glm::vec3 ground) {
  GameObject& o = v.gameObject();
  // Measured before the car is turned: the wheel poses belong to the old rotation and position,
  // and mixing them with the new ones would give a wrong height.
  const float height = standingHeight(v);
  o.setRotation(yawOnly(o.rotation()));
  o.setPosition(ground + glm::vec3(0.f, height, 0.f));
  // Without this the car would carry its old motion, spin included, into the new place.
  if (Rigidbody* rb = v.body()) {
    rb->setVelocity(glm::vec3(0.f));
    rb->setAngularVelocity(glm::vec3(0.f));
  }
}

// Two decimals, never "-0.00".
std::string fixed2(float v) {
  // Rounding before formatting exposes a negative zero: -0.004 becomes -0.0, which equals 0.0 and
  // is replaced by a plain zero.
  const double r = std::round(static_cast<double>(v) * 100.0) / 100.0;
  return fmt::format("{:.2f}", r == 0.0 ? 0.0 : r);
}

// Degrees about the up axis from +Z towards +X, 0 up to 360.
float headingDegrees(const glm::quat& q) {
  const glm::vec3 f = yawOnly(q) * glm::vec3(0, 0, 1);
  float d = glm::degrees(std::atan2(f.x, f.z));
  if (d < 0.f) d += 360.f;
  // An angle that would print as 360.00 is reported as 0: 359.996 rounds to 360, while 359.99
  // stays.
  return std::round(d * 100.f) / 100.f >= 360.f ? 0.f : d;
}

// The parse result is ignored, so this relies on the command's check having refused words that are
// not numbers. Such a word would read as 0 here.
float numberArg(const ScriptLine& l, std::size_t i) {
  double d = 0;
  parseScriptNumber(l.arg(i).text, d);
  return static_cast<float>(d);
}

// Both ends of the range are allowed. A quoted word is refused even when its text is a number.
void requireRange(const ScriptLine& l, std::size_t i, double lo, double hi) {
  double d = 0;
  if (l.arg(i).quoted || !parseScriptNumber(l.arg(i).text, d) || d < lo || d > hi)
    throw ScriptSyntaxError(l.number, l.arg(i).text, fmt::format("expected a number from {} to {}", lo, hi));
}

}  // namespace

// Replaces any earlier test for this scene and creates the per-scene holder when needed.
void setRoadTest(Scene& scene, RoadTest test) { scene.system<RoadMap>().onRoad = std::move(test); }

// A scene with no test set counts all ground as road. The lookup uses findSystem, so merely asking
// does not add a RoadMap to the scene.
bool onRoad(Scene& scene, glm::vec3 groundPoint) {
  const RoadMap* map = scene.findSystem<RoadMap>();
  return !map || !map->onRoad || map->onRoad(groundPoint);
}

VehicleController* playerVehicle(Scene& scene) {
  // The live cars come in scene order, kept by the registry: no walk of the
  // scene, which the HUD and the map would make every frame.
  for (VehicleController* v : VehicleRegistry::liveIn(scene))
    if (v->readsPlayerInput && v->isActiveAndEnabled()) return v;
  return nullptr;
}

void registerVehicleCommands(ScriptRunner& runner) {
  Runtime& rt = runner.runtime();
  // The lambdas below outlive this function, so they take this one by copy and hold only the
  // runtime by reference. The scene is fetched on each call because it may have changed since
  // registration.
  auto vehicle = [&rt]() -> VehicleController& {
    if (!rt.scene()) throw ScriptFailure("no scene is running");
    VehicleController* v = playerVehicle(*rt.scene());
    if (!v) throw ScriptFailure("no player vehicle in scene " + rt.scene()->name());
    return *v;
  };
  // Stands the vehicle on the ground under a point, keeping its heading and held speed.
  auto place = [&rt, vehicle](glm::vec3 at, const std::string& what) {
    VehicleController& v = vehicle();
    // The ray starts above the point, so ground slightly higher than the target is still found,
    // and it ignores the car's own body.
    const auto ground = groundBelow(rt.scene()->system<PhysicsWorld>(), at + glm::vec3(0.f, kProbeAbove, 0.f), v.body());
    if (!ground) throw ScriptFailure("no ground under " + what);
    putDown(v, ground->point);
  };

  runner.addCommand("drive", {3, 3,
                              [](const ScriptLine& l) {
                                requireRange(l, 0, -1, 1);
                                requireRange(l, 1, -1, 1);
                                requireRange(l, 2, 0, 1);
                              },
                              [vehicle](const ScriptLine& l) {
                                // Called only for its failure: with no player car the command
                                // stops here, before the shared scripted input is touched.
                                vehicle();
                                // The order is throttle, steer, brake, so "drive 1 -0.5 0" is full
                                // throttle with half left lock. The handbrake stays off.
                                VehicleController::scriptedInput() =
                                    DriveCommand{numberArg(l, 0), numberArg(l, 1), numberArg(l, 2), false};
                                return Outcome::Continue;
                              }});
  runner.addCommand("engine", {1, 1,
                               [](const ScriptLine& l) {
                                 if (l.arg(0).text != "on" && l.arg(0).text != "off")
                                   throw ScriptSyntaxError(l.number, l.arg(0).text, "expected on or off");
                               },
                               [vehicle, &rt](const ScriptLine& l) {
                                 // As the scene's engine control: its entry toggles.
                                 VehicleController& v = vehicle();
                                 const bool on = l.arg(0).text == "on";
                                 // The key toggles, so it is pressed only when the state differs;
                                 // otherwise "engine on" would stop a running engine. If the key
                                 // leaves the state as it was, the next line sets it directly.
                                 if (v.engineRunning() != on) runSceneKey(*rt.scene(), GameKey::Engine);
                                 if (v.engineRunning() != on) v.setEngineRunning(on);
                                 return Outcome::Continue;
                               }});
  runner.addCommand("indicator", {1, 1,
                                  [](const ScriptLine& l) {
                                    const std::string& w = l.arg(0).text;
                                    if (w != "off" && w != "right" && w != "left" && w != "all")
                                      throw ScriptSyntaxError(l.number, w, "expected off, right, left or all");
                                  },
                                  [vehicle](const ScriptLine& l) {
                                    const std::string& w = l.arg(0).text;
                                    // The check has already refused other words, so the last
                                    // branch stands for "off" alone.
                                    vehicle().setIndicator(w == "right" ? Indicator::Right
                                                           : w == "left" ? Indicator::Left
                                                           : w == "all"  ? Indicator::All
                                                                         : Indicator::Off);
                                    return Outcome::Continue;
                                  }});
  runner.addCommand("speed", {1, 1,
                              [](const ScriptLine& l) {
                                // The word "free" ends the hold; anything else must be a speed,
                                // negative ones included.
                                if (l.arg(0).text != "free") requireRange(l, 0, -400, 400);
                              },
                              [vehicle](const ScriptLine& l) {
                                if (l.arg(0).text == "free")
                                  vehicle().holdSpeed(std::nullopt);
                                else
                                  vehicle().holdSpeed(numberArg(l, 0));
                                return Outcome::Continue;
                              }});
  runner.addCommand("goto", {1, 2,
                             [](const ScriptLine& l) {
                               long long k = 0;
                               // The volume number counts from 0, so negative numbers are refused
                               // along with words that are not integers.
                               if (l.argc() == 2 && (!parseScriptInt(l.arg(1).text, k) || k < 0))
                                 throw ScriptSyntaxError(l.number, l.arg(1).text, "expected a volume number");
                               if (l.argc() == 2 && l.arg(0).text.rfind('@', 0) == 0)
                                 throw ScriptSyntaxError(l.number, l.arg(1).text, "goto @NAME takes no number");
                             },
                             [&rt, place](const ScriptLine& l) {
                               if (!rt.scene()) throw ScriptFailure("no scene is running");
                               const std::string& what = l.arg(0).text;
                               if (what.rfind('@', 0) == 0) {
                                 GameObject* o = rt.scene()->find(what.substr(1));
                                 if (!o) throw ScriptFailure("no object named " + what.substr(1));
                                 glm::vec3 at = o->position();
                                 // A trigger's collider may sit away from its object's origin, so
                                 // its centre is the better target. Objects without a trigger use
                                 // their own position.
                                 if (auto* c = o->get<Collider>(); c && c->isTrigger) at = volumeCentre(*c);
                                 place(at, what.substr(1));
                                 return Outcome::Continue;
                               }
                               long long k = 0;
                               // Without a number k stays 0, which picks the first volume with the
                               // tag.
                               if (l.argc() == 2) parseScriptInt(l.arg(1).text, k);
                               long long seen = 0;
                               for (Collider* c : triggerVolumes(*rt.scene())) {
                                 if (c->gameObject().tag() != what) continue;
                                 // Only volumes with the wanted tag advance the count, in scene
                                 // order, so number 2 picks the third of them. Disabled and
                                 // unlisted ones are not in the list, so switching a volume off
                                 // shifts the numbers after it.
                                 if (seen++ == k) {
                                   place(volumeCentre(*c), c->gameObject().name());
                                   return Outcome::Continue;
                                 }
                               }
                               throw ScriptFailure(fmt::format("no enabled trigger volume {} tagged {}", k, what));
                             }});
  runner.addCommand("away", {0, 0, {}, [&rt, vehicle](const ScriptLine&) {
                               VehicleController& v = vehicle();
                               Scene& scene = *rt.scene();
                               PhysicsWorld& world = scene.system<PhysicsWorld>();
                               const glm::vec3 here = v.gameObject().position();
                               const glm::quat heading = yawOnly(v.gameObject().rotation());
                               const glm::vec3 half = 0.5f * v.spec.body;
                               // Radius of a ball around the car plus half a metre to spare, valid
                               // for any heading: a body of 2 x 2 x 3.5 has a diagonal of 4.5 and
                               // gives 2.75.
                               const float r = 0.5f * glm::length(v.spec.body) + 0.5f;
                               struct Ball {
                                 glm::vec3 c;
                                 float r;
                               };
                               std::vector<Ball> volumes;
                               // Unlisted volumes are included here, unlike in goto and zones,
                               // since the car must be clear of them too.
                               for (Collider* c : triggerVolumes(*rt.scene(), true)) {
                                 // A trigger on the car's own body moves along with it and would
                                 // rule out places near the car for no reason.
                                 if (c->attachedRigidbody() == v.body()) continue;
                                 volumes.push_back({volumeCentre(*c), volumeRadius(*c)});
                               }
                               auto clear = [&](glm::vec3 p) {
                                 for (const Ball& b : volumes) {
                                   // Height is left out, so a volume far above or below the spot
                                   // blocks it as well. That errs on the side of keeping away.
                                   const glm::vec2 d(p.x - b.c.x, p.z - b.c.z);
                                   if (glm::length(d) < b.r + r) return false;
                                 }
                                 return true;
                               };
                               // Level road under the centre and the four corners of the car.
                               auto standing = [&](glm::vec3 p) -> std::optional<glm::vec3> {
                                 std::optional<float> level;
                                 // The centre must come first: its ground sets the level that the
                                 // four corners are compared with.
                                 for (const glm::vec2 c : {glm::vec2(0.f), glm::vec2(-1, -1), glm::vec2(1, -1),
                                                           glm::vec2(-1, 1), glm::vec2(1, 1)}) {
                                   // Corners are turned by the heading alone, because putDown will
                                   // stand the car upright with that same heading.
                                   const glm::vec3 at = p + heading * glm::vec3(c.x * half.x, 0.f, c.y * half.z);
                                   const auto g = groundBelow(world, at + glm::vec3(0.f, kProbeAbove, 0.f), v.body());
                                   // One corner without ground, on too steep a slope or off the
                                   // road rejects the whole spot.
                                   if (!g || g->normal.y < kLevelNormalY || !onRoad(scene, g->point)) return std::nullopt;
                                   if (!level) level = g->point.y;
                                   if (std::abs(g->point.y - *level) > kLevelStep) return std::nullopt;
                                 }
                                 return glm::vec3(p.x, *level, p.z);
                               };
                               // Nearest free spot on rings around the vehicle.
                               for (float ring = 0.f; ring <= 2000.f; ring += 4.f) {
                                 // The number of spots grows with the ring, keeping them about 4.2
                                 // m apart: ring 4 has 6 and ring 8 has 12. Ring 0 is the car's
                                 // present place, so a car already standing clear is only set down
                                 // where it is.
                                 const int steps = ring == 0.f ? 1 : static_cast<int>(ring * 1.5f);
                                 for (int i = 0; i < steps; ++i) {
                                   const float a = kTwoPi * static_cast<float>(i) / static_cast<float>(steps);
                                   // The height stays the car's own, so ground more than
                                   // kProbeAbove higher than the car's origin is not found.
                                   const glm::vec3 p = here + glm::vec3(std::cos(a) * ring, 0.f, std::sin(a) * ring);
                                   // This needs only arithmetic, so it goes before the ground
                                   // test, which casts rays at up to five points.
                                   if (!clear(p)) continue;
                                   if (const auto ground = standing(p)) {
                                     putDown(v, *ground);
                                     return Outcome::Continue;
                                   }
                                 }
                               }
                               throw ScriptFailure("no place on a road away from every trigger volume");
                             }});

  runner.addCommand("reset", {0, 0, {}, [vehicle](const ScriptLine&) {
                                VehicleController& v = vehicle();
                                // The car's first component offering this action does the reset;
                                // later ones are not asked.
                                for (const auto& c : v.gameObject().components())
                                  if (c->actions().has("resetNow")) {
                                    try {
                                      c->call("resetNow");
                                    } catch (const std::exception& e) {
                                      // Whatever the action throws is passed on as a script
                                      // failure with the same message.
                                      throw ScriptFailure(e.what());
                                    }
                                    return Outcome::Continue;
                                  }
                                throw ScriptFailure("the player vehicle cannot be reset");
                              }});

  runner.addQuery("pose", {0, 1, [&rt, vehicle](const std::vector<ScriptWord>& w) {
                             const GameObject* o = nullptr;
                             if (w.empty()) {
                               o = &vehicle().gameObject();
                             } else {
                               // Only an unquoted word starting with @ names an object; without a
                               // word the player's car is meant.
                               if (w[0].quoted || w[0].text.rfind('@', 0) != 0)
                                 throw ScriptFailure("expected @NAME after get pose, found " + w[0].text);
                               if (!rt.scene()) throw ScriptFailure("no scene is running");
                               o = rt.scene()->find(w[0].text.substr(1));
                               if (!o) throw ScriptFailure("no object named " + w[0].text.substr(1));
                             }
                             const glm::vec3 p = o->position();
                             const std::string value = standsUpright(o->rotation()) ? "true" : "false";
                             // The line holds position, heading and the upright flag, as in "=
                             // pose 1.00 0.00 -2.50 90.00 true". The reply's value is the flag
                             // alone.
                             return Reply{{fmt::format("= pose {} {} {} {} {}", fixed2(p.x), fixed2(p.y), fixed2(p.z),
                                                       fixed2(headingDegrees(o->rotation())), value)},
                                          value};
                           }});
  runner.addQuery("speed", {0, 0, [vehicle](const std::vector<ScriptWord>&) {
                              const std::string value = fmt::format("{:.1f}", vehicle().speedKmh());
                              return Reply{{"= speed " + value}, value};
                            }});
  runner.addQuery("drag", {0, 0, [vehicle](const std::vector<ScriptWord>&) {
                             Rigidbody* rb = vehicle().body();
                             if (!rb) throw ScriptFailure("the player vehicle has no physics body");
                             // Plain {} prints the shortest text that reads back as the same
                             // float, so a drag of 0.05 shows as 0.05.
                             const std::string value = fmt::format("{}", rb->drag);
                             return Reply{{"= drag " + value}, value};
                           }});
  runner.addQuery("engine", {0, 0, [vehicle](const std::vector<ScriptWord>&) {
                               const std::string value = vehicle().engineRunning() ? "on" : "off";
                               return Reply{{"= engine " + value}, value};
                             }});
  runner.addQuery("indicator", {0, 0, [vehicle](const std::vector<ScriptWord>&) {
                                  // These are the same words the indicator command takes.
                                  const std::string value = indicatorName(vehicle().indicator());
                                  return Reply{{"= indicator " + value}, value};
                                }});
  runner.addQuery("zones", {0, 0, [&rt](const std::vector<ScriptWord>&) {
                              if (!rt.scene()) throw ScriptFailure("no scene is running");
                              Reply r;
                              // The order is the one goto counts in, so a zone's place among the
                              // lines with its tag is its goto number.
                              const auto volumes = triggerVolumes(*rt.scene());
                              for (Collider* c : volumes)
                                r.lines.push_back("= zone " + c->gameObject().tag() + " " + c->gameObject().name());
                              // The value is the count alone, and the closing line repeats it
                              // after the one line per zone.
                              r.value = std::to_string(volumes.size());
                              r.lines.push_back("= zones " + r.value);
                              return r;
                            }});
}

}  // namespace lw

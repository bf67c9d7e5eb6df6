/*
 * Spawns vehicles through one factory, then decides what drives each: cars of the player's set may
 * read input and recover, while path cars are kinematic and moved by a waypoint follower. Each car
 * is created under its parent first and given its world pose afterwards. The drawing camera only
 * keeps pointers to the chase camera and the car list, so both must outlive its rig.
 */
#include "scenes/kit/cars.hpp"

#include <fmt/format.h>

#include <utility>

#include "engine/physics/rigidbody.hpp"
#include "engine/render/renderable.hpp"
#include "engine/vehicle/follow_camera.hpp"
#include "engine/render/models.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "engine/vehicle/vehicle_factory.hpp"
#include "engine/waypoint_follower.hpp"
#include "kit/car_recovery.hpp"
#include "kit/course_camera_rig.hpp"
#include "props/car_list.hpp"
#include "props/lookatcamera.hpp"

namespace kit {

std::vector<lw::VehicleController*> spawnCarSet(lw::Scene& s, const std::vector<lw::VehicleSpec>& specs,
                                                lw::GameObject& parent, std::string_view nameFormat,
                                                const std::function<CarPose(std::size_t)>& pose,
                                                const std::function<bool(std::size_t)>& readsPlayerInput,
                                                const std::function<void(lw::VehicleController&, std::size_t)>& each) {
  std::vector<lw::VehicleController*> cars;
  cars.reserve(specs.size());
  for (std::size_t i = 0; i < specs.size(); ++i) {
    // The format is only known at run time, hence `fmt::runtime`; a malformed one throws here.
    // "cars[{}]" with i = 2 gives "cars[2]".
    const std::string name = fmt::format(fmt::runtime(nameFormat), i);
    const bool player = readsPlayerInput(i);
    auto& v = lw::spawnVehicle(s, specs[i], name, &parent, player);
    if (player) v.gameObject().add<kit::CarRecovery>();
    const CarPose p = pose(i);
    v.gameObject().setPosition(p.position);
    v.gameObject().setRotation(p.rotation);
    // `each` may be left empty, and calling an empty std::function throws, hence the test. `pose`
    // and `readsPlayerInput` are called untested, so they must be set.
    if (each) each(v, i);
    cars.push_back(&v);
  }
  return cars;
}

lw::WaypointFollower& followPath(lw::GameObject& o, std::vector<glm::vec3> points, float speed) {
  auto& f = o.add<lw::WaypointFollower>();
  f.points = std::move(points);
  f.speed = speed;
  return f;
}

lw::WaypointFollower& pathCar(lw::Scene& s, const lw::VehicleSpec& spec, const std::string& name,
                              lw::GameObject& parent, const CarPose& start, std::vector<glm::vec3> points, float speed) {
  auto& vc = lw::spawnVehicle(s, spec, name, &parent, false);
  vc.setEngineRunning(true);
  lw::GameObject& car = vc.gameObject();
  // The follower sets the path, so forces must not push the body as well.
  car.require<lw::Rigidbody>().isKinematic = true;
  car.setPosition(start.position);
  car.setRotation(start.rotation);
  return followPath(car, std::move(points), speed);
}

// The ground lies below the body's origin, so its height there is negative: -0.5 gives a ride
// height of 0.5.
float rideHeight(const lw::VehicleSpec& spec) { return -lw::restGroundY(spec.body, spec.wheelRadius); }

lw::GameObject& drawingCamera(lw::Scene& s, lw::GameObject& follow, CarList& cars, float farClip) {
  auto& camObj = s.create("mycam");
  // Only pictures that exist by now and have no camera are claimed; one that already has a camera
  // keeps it.
  for (lookatcamera* l : s.findComponents<lookatcamera>())
    if (!l->cameraobject) l->cameraobject = &camObj;
  auto& cam = camObj.add<lw::Camera>();
  cam.farClip = farClip;
  auto& rig = camObj.add<CourseCameraRig>();
  rig.follow = &follow.require<lw::FollowCamera>();
  rig.cars = &cars;
  rig.camera = &cam;
  rig.introSeconds = 0.f;
  return camObj;
}

}  // namespace kit

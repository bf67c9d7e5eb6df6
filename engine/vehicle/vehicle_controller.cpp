#include "engine/vehicle/vehicle_controller.hpp"

#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/bullet_access.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/runtime.hpp"
#include "engine/vehicle/vehicle_registry.hpp"

namespace lw {

namespace {

glm::mat4 toGlm(const btTransform& t) {
  btScalar m[16];
  t.getOpenGLMatrix(m);
  glm::mat4 out;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) out[c][r] = static_cast<float>(m[c * 4 + r]);
  return out;
}

// Sideways pull, m/s^2 per unit of tyre grip, the turning help never asks beyond.
constexpr float kGripLimit = 3.6f;

// Pull of the engine across its range: strongest in the middle.
float torqueCurve(float rpm, float redline) {
  const float x = std::clamp(rpm / redline, 0.f, 1.f);
  return 0.72f + 0.5f * x - 0.45f * x * x;
}

// Wheel rays that land on any solid object (static colliders are not rigid
// bodies), never on the car itself or on trigger volumes.
class WheelRaycaster : public btVehicleRaycaster {
 public:
  WheelRaycaster(btDynamicsWorld* world, const btCollisionObject* self) : world_(world), self_(self) {}
  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
    struct Callback : btCollisionWorld::ClosestRayResultCallback {
      const btCollisionObject* self;
      Callback(const btVector3& a, const btVector3& b, const btCollisionObject* s)
          : ClosestRayResultCallback(a, b), self(s) {}
      bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (obj == self || !obj->hasContactResponse()) return false;
        return ClosestRayResultCallback::needsCollision(proxy);
      }
    } cb(from, to, self_);
    cb.m_flags |= btTriangleRaycastCallback::kF_UseSubSimplexConvexCastRaytest;
    world_->rayTest(from, to, cb);
    if (!cb.hasHit()) return nullptr;
    result.m_hitPointInWorld = cb.m_hitPointWorld;
    result.m_hitNormalInWorld = cb.m_hitNormalWorld;
    result.m_hitNormalInWorld.normalize();
    result.m_distFraction = cb.m_closestHitFraction;
    return const_cast<btCollisionObject*>(cb.m_collisionObject);
  }

 private:
  btDynamicsWorld* world_;
  const btCollisionObject* self_;
};

}  // namespace

struct VehicleController::Impl {
  PhysicsWorld* world = nullptr;
  btRigidBody* chassis = nullptr;
  std::unique_ptr<btVehicleRaycaster> raycaster;
  std::unique_ptr<btRaycastVehicle> vehicle;
  btRaycastVehicle::btVehicleTuning tuning;
  std::uint64_t listener = 0;
  float steerAngle = 0.f;  // radians, smoothed
  float steerInput = 0.f;  // -1..1, the command eased in for digital steering
  float wheelbase = 2.f;   // m, front to rear axle

  void release() {
    if (world && vehicle) {
      if (btDiscreteDynamicsWorld* w = bullet::nativeWorld(*world)) w->removeAction(vehicle.get());
    }
    if (world && listener) world->removeStepListener(listener);
    listener = 0;
    vehicle.reset();
    raycaster.reset();
    chassis = nullptr;
    world = nullptr;
  }
};

VehicleController::VehicleController() = default;

VehicleController::VehicleController(const VehicleController& o)
    : Behaviour(o), spec(o.spec), readsPlayerInput(o.readsPlayerInput) {}

VehicleController::~VehicleController() {
  if (impl_) impl_->release();
}

DriveInputState& VehicleController::playerInput() {
  static DriveInputState state;
  return state;
}

std::optional<DriveCommand>& VehicleController::scriptedInput() {
  static std::optional<DriveCommand> cmd;
  return cmd;
}

Rigidbody* VehicleController::body() const { return gameObject().get<Rigidbody>(); }

bool VehicleController::indicatorLit() const {
  return indicator_ != Indicator::Off && std::fmod(blinkClock_, 0.8) < 0.4;
}

void VehicleController::setCommand(const DriveCommand& c) {
  command_ = c;
  refreshParts();
}

void VehicleController::setEngineRunning(bool on) {
  engineRunning_ = on;
  refreshParts();
}

bool standsUpright(const glm::quat& rotation) { return (rotation * glm::vec3(0, 1, 0)).y >= 0.5f; }

void VehicleController::setIndicator(Indicator i) {
  indicator_ = i;
  refreshParts();
}

void VehicleController::refreshParts() {
  looks_.steerDegrees = command_.steer * spec.steerDegrees;
  looks_.headLamps = engineRunning_;
  looks_.brakeLamps = braking_;
  looks_.indicator = indicator_;
  looks_.indicatorLit = indicatorLit();
  voice_.running = engineRunning_;
  voice_.rpm = rpm_;
  voice_.redlineRpm = spec.redlineRpm;
  voice_.throttle = command_.throttle;
  voice_.speedKmh = speedKmh_;
}

void VehicleController::start() {}

void VehicleController::onEnable() {
  if (!impl_) impl_ = std::make_unique<Impl>();
  scene().system<VehicleRegistry>().join(*this);
}

void VehicleController::onDisable() {
  if (impl_) impl_->release();
  speedKmh_ = 0.f;
  forwardSpeed_ = 0.f;
  movedFrom_.reset();
  refreshParts();
  if (VehicleRegistry* r = scene().findSystem<VehicleRegistry>()) r->leave(*this);
}

void VehicleController::update() {
  const float dt = time().deltaTime();
  blinkClock_ += dt;
  if (!engineRunning_) rpm_ = std::max(0.f, rpm_ - 6000.f * dt);
  const Rigidbody* rb = body();
  if (!rb || !rb->isKinematic) {
    movedFrom_.reset();
    looks_.roll(forwardSpeed_, spec.wheelRadius, dt);
    refreshParts();
    return;
  }
  // Moved along a path: speed from how far it went this frame, wheels placed
  // from the body by the look.
  const glm::vec3 at = gameObject().position();
  if (movedFrom_ && dt > 0.f) {
    const glm::vec3 forward = gameObject().rotation() * glm::vec3(0.f, 0.f, 1.f);
    forwardSpeed_ = glm::dot(at - *movedFrom_, forward) / dt;
    speedKmh_ = std::fabs(forwardSpeed_) * 3.6f < 0.1f ? 0.f : std::fabs(forwardSpeed_) * 3.6f;
  }
  movedFrom_ = at;
  looks_.wheels = {};
  gear_ = forwardSpeed_ < -0.1f ? -1 : 1;
  if (engineRunning_) rpm_ = std::min(spec.redlineRpm, spec.drivetrain.idleRpm + speedKmh_ * 45.f);
  looks_.roll(forwardSpeed_, spec.wheelRadius, dt);
  refreshParts();
}

void VehicleController::fixedUpdate() {
  if (!impl_) impl_ = std::make_unique<Impl>();
  Rigidbody* rb = body();
  if (!rb) return;
  // A kinematic car is moved by its object; update() reports its motion.
  if (rb->isKinematic) {
    if (impl_->vehicle) impl_->release();
    return;
  }
  PhysicsWorld& world = scene().system<PhysicsWorld>();
  btRigidBody* chassis = bullet::nativeBody(*rb);
  if (!chassis) return;
  Impl& im = *impl_;
  const Drivetrain& drive = spec.drivetrain;
  if (im.chassis != chassis || !im.vehicle) {
    im.release();
    im.world = &world;
    im.chassis = chassis;
    btDiscreteDynamicsWorld* native = bullet::nativeWorld(world);
    const Drivetrain::Suspension& springs = drive.suspension;
    im.tuning.m_suspensionStiffness = springs.stiffness;
    im.tuning.m_suspensionCompression = springs.compression;
    im.tuning.m_suspensionDamping = springs.damping;
    im.tuning.m_maxSuspensionTravelCm = springs.travelCm;
    im.tuning.m_frictionSlip = drive.tyreGrip;
    im.tuning.m_maxSuspensionForce = spec.mass * springs.forcePerKg;
    im.raycaster = std::make_unique<WheelRaycaster>(native, chassis);
    im.vehicle = std::make_unique<btRaycastVehicle>(im.tuning, chassis, im.raycaster.get());
    chassis->setActivationState(DISABLE_DEACTIVATION);
    native->addAction(im.vehicle.get());
    im.vehicle->setCoordinateSystem(0, 1, 2);
    // Wheels under the corners of the body; the object's origin is the
    // centre of the lower body box.
    const float hx = spec.body.x * 0.5f - 0.22f;
    const float hz = spec.body.z * 0.5f - std::max(0.55f, spec.wheelRadius * 1.9f);
    const float y = -spec.body.y * 0.22f;
    im.wheelbase = 2.f * hz;
    const btVector3 down(0, -1, 0), axle(-1, 0, 0);
    // Bullet's body frame sits at the centre of mass.
    const glm::vec3 com = rb->centerOfMass();
    for (int i = 0; i < 4; ++i) {
      const bool front = i < 2;
      const float x = (i % 2 == 0) ? -hx : hx;
      btWheelInfo& w = im.vehicle->addWheel(btVector3(x - com.x, y - com.y, (front ? hz : -hz) - com.z), down, axle, springs.rest,
                                            spec.wheelRadius, im.tuning, front);
      w.m_rollInfluence = springs.rollInfluence;
      WheelPose& pose = looks_.wheels[static_cast<std::size_t>(i)];
      pose.front = front;
      pose.radius = spec.wheelRadius;
      pose.width = spec.wheelRadius * 0.7f;
    }
    // Holding a speed for scripts happens before each step.
    im.listener = world.addStepListener([this](float) {
      if (!heldSpeedKmh_ || !impl_ || !impl_->chassis) return;
      btRigidBody* c = impl_->chassis;
      const btVector3 fwd = c->getWorldTransform().getBasis().getColumn(2);
      btVector3 v = fwd * (*heldSpeedKmh_ / 3.6f);
      v.setY(c->getLinearVelocity().y());
      c->setLinearVelocity(v);
      c->setAngularVelocity(btVector3(0, 0, 0));
    });
  }

  // Input.
  if (readsPlayerInput)
    command_ = scriptedInput() ? *scriptedInput() : driveCommandFrom(playerInput(), MobileControls::setting());
  const float dt = Time::kFixedStep;
  btRaycastVehicle& v = *im.vehicle;
  const float speed = v.getCurrentSpeedKmHour();  // signed, along the heading
  forwardSpeed_ = speed / 3.6f;
  const float absKmh = std::fabs(speed);

  // Keys and buttons ease the steering in and back out; a stick or wheel is
  // followed as it is. Either way the lock shrinks with speed.
  const float wantSteer = std::clamp(command_.steer, -1.f, 1.f);
  if (command_.steerDigital) {
    const bool outward = wantSteer * im.steerInput >= 0.f && std::fabs(wantSteer) > std::fabs(im.steerInput);
    const float seconds = outward ? drive.steerRampSeconds : drive.steerReturnSeconds;
    const float step = seconds > 0.f ? dt / seconds : 2.f;
    im.steerInput += std::clamp(wantSteer - im.steerInput, -step, step);
  } else {
    im.steerInput = wantSteer;
  }
  const float mps = absKmh / 3.6f;
  const float maxSteer = std::min(glm::radians(spec.steerDegrees) / (1.f + absKmh / drive.steerFadeKmh),
                                  std::atan(drive.cornerPull * im.wheelbase / std::max(mps * mps, 1.f)));
  const float target = im.steerInput * maxSteer;
  const float rate = drive.steerRate * dt;
  im.steerAngle += std::clamp(target - im.steerAngle, -rate, rate);
  v.setSteeringValue(im.steerAngle, 0);
  v.setSteeringValue(im.steerAngle, 1);

  // Gearbox: RPM from the driven wheels' speed.
  const std::vector<float>& gears = drive.gears;
  const int gearCount = static_cast<int>(gears.size());
  const float idle = drive.idleRpm;
  const float wheelRpm = std::fabs(forwardSpeed_) / (2.f * 3.14159265f * spec.wheelRadius) * 60.f;
  const float finalDrive = spec.redlineRpm * 0.95f * 2.f * 3.14159265f * spec.wheelRadius /
                           (60.f * spec.topSpeedKmh / 3.6f * gears.back());
  float throttle = std::clamp(command_.throttle, -1.f, 1.f);
  float brake = std::clamp(command_.brake, 0.f, 1.f);
  // Pulling back while rolling forward brakes; at a stop it selects reverse.
  if (throttle < 0.f && speed > 2.f) {
    brake = std::max(brake, -throttle);
    throttle = 0.f;
  }
  if (throttle > 0.f && speed < -2.f) {
    brake = std::max(brake, throttle);
    throttle = 0.f;
  }
  if (throttle < 0.f)
    gear_ = -1;
  else if (gear_ < 1 || throttle > 0.f || absKmh > 1.f)
    gear_ = std::max(gear_, 1);
  gear_ = std::min(gear_, gearCount);  // the spec may have fewer gears now
  if (gear_ >= 1) {
    float rpm = idle + wheelRpm * gears[gear_ - 1] * finalDrive;
    if (rpm > spec.redlineRpm * drive.upshiftAt && gear_ < gearCount) ++gear_;
    if (gear_ > 1 && idle + wheelRpm * gears[gear_ - 2] * finalDrive < spec.redlineRpm * drive.downshiftBelow) --gear_;
  }
  const float ratio = gear_ < 0 ? gears[0] : gears[gear_ - 1];
  float rpm = idle + wheelRpm * ratio * finalDrive;
  if (engineRunning_) {
    rpm = std::max(rpm, idle + std::fabs(throttle) * 1400.f * (absKmh < 5.f ? 1.f : 0.f));
    rpm_ = std::min(rpm, spec.redlineRpm);
  } else {
    rpm_ = std::max(0.f, rpm_ - 6000.f * dt);
  }

  float force = 0.f;
  if (engineRunning_ && throttle != 0.f) {
    const float pull = spec.engineForce * torqueCurve(rpm_, spec.redlineRpm) * ratio / gears[0];
    if (throttle > 0.f && speed < spec.topSpeedKmh)
      force = pull * throttle;
    else if (throttle < 0.f && speed > -drive.reverseTopKmh)
      force = drive.reversePull * pull * throttle;
  }
  // Rear-wheel drive, split over two wheels.
  v.applyEngineForce(force * 0.5f, 2);
  v.applyEngineForce(force * 0.5f, 3);
  v.applyEngineForce(0.f, 0);
  v.applyEngineForce(0.f, 1);

  // Brakes are impulses per step in the raycast vehicle.
  const float brakeImpulse = brake * spec.brakeForce * dt;
  const bool rest = throttle == 0.f && absKmh < 0.8f;
  for (int i = 0; i < 4; ++i) {
    float b = brakeImpulse * (i < 2 ? 1.15f : 0.85f);
    if (command_.handbrake && i >= 2) b = std::max(b, spec.brakeForce * 1.5f * dt);
    if (rest) b = std::max(b, spec.mass * 0.5f * dt);  // parked cars stay put
    v.setBrake(b, i);
  }
  braking_ = brake > 0.05f || command_.handbrake;
  // Brake impulses dither around zero at a crawl: settle the last bit.
  if ((brake > 0.1f || rest) && absKmh < 1.5f && !heldSpeedKmh_) {
    btVector3 lv = im.chassis->getLinearVelocity();
    im.chassis->setLinearVelocity(btVector3(lv.x() * 0.5f, lv.y(), lv.z() * 0.5f));
  }

  // Rolling resistance and air drag let a car coast down; in gear with the
  // pedal up the engine holds it back too, fading out at a crawl.
  const btVector3 vel = im.chassis->getLinearVelocity();
  const btScalar sp = vel.length();
  if (sp > 0.05f && !heldSpeedKmh_) {
    float resist = drive.rollingResistance * spec.mass * 9.81f + drive.airDrag * sp * sp;
    if (engineRunning_ && throttle == 0.f) {
      const float load = std::clamp((rpm_ - idle) / (spec.redlineRpm - idle), 0.f, 1.f);
      const float crawl = std::clamp((absKmh - 3.f) / 12.f, 0.f, 1.f);
      resist += spec.mass * drive.engineBraking * (0.7f + 0.6f * load) * crawl;
    }
    im.chassis->applyCentralForce(-vel / sp * resist);
  }

  // Tyre grip: on the ground the body's turning follows its front wheels, as
  // far as the tyres can hold, so a turn ends when the wheels straighten.
  int grounded = 0;
  for (int i = 0; i < 4; ++i) grounded += v.getWheelInfo(i).m_raycastInfo.m_isInContact ? 1 : 0;
  if (grounded >= 3 && drive.yawGrip > 0.f && !heldSpeedKmh_) {
    const btVector3 up = im.chassis->getWorldTransform().getBasis().getColumn(1);
    btVector3 spin = im.chassis->getAngularVelocity();
    const float yaw = static_cast<float>(spin.dot(up));
    const float most = kGripLimit * drive.tyreGrip / std::max(std::fabs(forwardSpeed_), 1.f);
    const float wanted = std::clamp(forwardSpeed_ * std::tan(im.steerAngle) / im.wheelbase, -most, most);
    const float k = 1.f - std::exp(-drive.yawGrip * dt);
    spin += up * ((wanted - yaw) * k);
    im.chassis->setAngularVelocity(spin);
  }

  // Report what the last step produced.
  speedKmh_ = absKmh < 0.1f ? 0.f : absKmh;
  for (int i = 0; i < 4; ++i) {
    // Contact is from the last step's wheel rays; refreshing the pose clears it.
    WheelPose& pose = looks_.wheels[static_cast<std::size_t>(i)];
    pose.grounded = v.getWheelInfo(i).m_raycastInfo.m_isInContact;
    v.updateWheelTransform(i, true);
    pose.world = toGlm(v.getWheelInfo(i).m_worldTransform);
  }
  refreshParts();
}

}  // namespace lw

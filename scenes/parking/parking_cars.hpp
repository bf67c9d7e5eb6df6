#pragma once
// What both parking courses give their cars: the amber indicator lamps at a
// car's corners, and the drawing camera that follows the chase camera.
#include "engine/scene.hpp"
#include "engine/vehicle/vehicle_spec.hpp"

class CarList;

// The lamps on one side (`side` +1 right, -1 left) of `car`, hidden until
// the indicator shows them.
lw::GameObject& parkingIndicatorLamp(lw::Scene& s, lw::GameObject& car, const lw::VehicleSpec& spec, const char* name,
                                     float side);

// "mycam": draws from the chase camera on `follow` while one of `cars`
// is followed; the pictures over props turn to it.
lw::GameObject& parkingDrawingCamera(lw::Scene& s, lw::GameObject& follow, CarList& cars);

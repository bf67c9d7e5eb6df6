#pragma once
// What both parking courses give their cars: the amber indicator lamps at a
// car's corners.
#include "engine/scene.hpp"
#include "engine/vehicle/vehicle_spec.hpp"

// The lamps on one side (`side` +1 right, -1 left) of `car`, hidden until
// the indicator shows them.
lw::GameObject& parkingIndicatorLamp(lw::Scene& s, lw::GameObject& car, const lw::VehicleSpec& spec, const char* name,
                                     float side);

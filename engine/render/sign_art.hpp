#pragma once
// Road signs, drawn once in picture units (the unit square, y down) for both
// the UI's "sign_*" pictures and the sign faces standing in the scenes.
#include "engine/render/vector_pen.hpp"

namespace lw::signs {

void stop(const Pen& p);
void speedLimit(const Pen& p, int kmh);
void endOfLimits(const Pen& p);
void turnLeft(const Pen& p);
void turnRight(const Pen& p);
void uTurn(const Pen& p);
void noUTurn(const Pen& p);
void noOvertaking(const Pen& p);
void zebra(const Pen& p);
void speedBump(const Pen& p);
void schoolBus(const Pen& p);
void trafficLight(const Pen& p);
void giveWay(const Pen& p);
void checkpoint(const Pen& p);
// A red disc with a white bar across.
void noEntry(const Pen& p);

enum class Outline { Round, Square, Triangle, Octagon, PointDown };
// A sign's outline filled in one colour: the plain back of its plate.
void plate(const Pen& p, Outline shape, PenColour c);

}  // namespace lw::signs

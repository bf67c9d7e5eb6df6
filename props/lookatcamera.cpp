/*
 * Each update turns the object towards the camera object's current position; an unset cameraobject
 * is caught by checkedNotNull.
 */
#include "props/lookatcamera.hpp"

void lookatcamera::update() { gameObject().lookAt(lw::checkedNotNull(cameraobject, "cameraobject").position()); }

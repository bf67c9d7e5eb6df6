#pragma once
// The course scene now lives in scenes/school_pro/.
#include "scenes/school_pro/school_pro_scene.hpp"

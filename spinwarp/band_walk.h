#pragma once
#include "common/exact_arithmetic.h"

#include "common/image_view.h"
#include "spinwarp/turn_plan.h"

// Fills every pixel of out, the canvas the plan was made for, band by band.
void walk_bands(const turn_plan& plan, image_view out);

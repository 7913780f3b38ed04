#include "tiltwarp/spline_weights.h"

#include <gtest/gtest.h>

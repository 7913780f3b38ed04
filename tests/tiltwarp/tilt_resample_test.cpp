#include "tiltwarp/tilt_resample.h"

#include <gtest/gtest.h>

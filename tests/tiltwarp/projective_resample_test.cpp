#include "tiltwarp/projective_resample.h"

#include <gtest/gtest.h>

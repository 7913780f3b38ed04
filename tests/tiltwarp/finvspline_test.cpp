#include "tiltwarp/finvspline.h"

#include <gtest/gtest.h>

#include "tiltwarp/finvspline.h"

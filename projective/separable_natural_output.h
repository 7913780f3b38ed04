#pragma once
#include "common/exact_arithmetic.h"

#include <cstdint>

#include "common/image_view.h"
#include "projective/separable_row_maker.h"

// Natural coefficients into an output whose rows are contiguous: each
// output row is made in one go, in place.
template <int Taps>
void scan_natural_output(separable_row_maker<Taps>& maker, image_view output)
{
    for (int32_t j = 0; j < output.height; ++j) {
        maker.make_row(j, 0, output.width, &output.at(0, j));
    }
}

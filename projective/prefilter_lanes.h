#pragma once
#include "common/exact_arithmetic.h"

#include <cstdint>

#include "common/call_work.h"
#include "common/image_view.h"
#include "projective/boundary_mode.h"

// The image pass of finvspline with kLanes lines filtered side by side, each
// line with exactly the arithmetic of prefilter_line. Built once per
// instruction set, the best one the CPU runs picked at run time (see
// projective/vector_targets.h).

constexpr int32_t kLanes = 16;

// Rows of `input` (lines along x), then columns, rounded into `output`, which
// has the input's width and height (both at least 1). The views may lie in
// any memory order; output may be input itself (the same view), but may not
// overlap it otherwise, and its pixels must be distinct.
// work: the threads the pass may start (common/call_work.h), with the same
// bits for every count; they take 8 bytes per pixel of scratch.
// mode: the lines' continuation, fill and mirror (the whole-sample mirror),
// symmetric or circular, with prefilter_line_bounded's bits; replicate,
// whose coefficients reach past the image, is refused.
void prefilter_image_lanes(const_image_view input, image_view output,
    const double* poles, int32_t pole_count, const call_work& work = call_work{},
    boundary_mode mode = boundary_mode::kFill);

// prefilter_image_bounded_plain's replicate coefficients, with its bits:
// output is (width + 2 pad) x (height + 2 pad), its pixel (x + pad, y + pad)
// the coefficient at image pixel (x, y), those past the edges following the
// lines' tails. Any memory order for both views, which may not overlap; no
// thread of its own. Besides the output it takes 4 bytes per pixel of the
// padded rows' result for a row-contiguous output, which holds the other
// half, else 8. A wrong order, pad or output size is invalid_argument.
void prefilter_image_replicate_lanes(const_image_view input, int32_t order, int32_t pad, image_view output);

// The instruction set a call would run on now (a HWY_* bit); for tests that
// force each target in turn.
int64_t prefilter_lanes_dispatched_target();

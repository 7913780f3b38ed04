#pragma once
#include "common/exact_arithmetic.h"

#include <cstdint>

#include "common/image_view.h"
#include "projective/bounded_taps.h"
#include "projective/projective_frame.h"

// The per-pixel scan of projective_resample for frames the separable scan
// does not take (turned or projective ones), every order, both frame modes.
struct general_scan_job {
    const projective_frame* frame;
    int32_t order;            // 0, 1, -3 (Keys), 3, 5, 7, 9 or 11
    float keys_a;             // order -3 only
    const double* table;      // spline_weight_table of the order, orders 5 to 11
    const_image_view source;  // the input for orders 0, 1, -3, else the coefficients
    image_view output;
    float background;
    // The output's pixel (0, 0) is pixel (x_offset, y_offset) of the frame's
    // output, of which it may be a window.
    int32_t x_offset = 0;
    int32_t y_offset = 0;
    // Null under fill; else what a boundary mode reads past the edges (source
    // then being its inner width x height): a vector whose lanes' supports
    // all lie inside is summed as under fill, any other at the taps' indices
    // folded by the mode.
    const bounded_source* bounds = nullptr;
};

// Fills job.output with the values of the per-pixel scan, to the bit, on the
// best vector target of the running CPU. Returns false, writing nothing, when
// it does not take the job (source offsets, or under a mode the bounds'
// offsets or axes, that do not fit the int32_t tap offsets): the caller
// then scans pixel by pixel.
bool general_scan(const general_scan_job& job);

// The value of one pixel at input position (xpos, ypos) as the per-pixel scan
// gives it; the vector scan hands it the pixels whose taps leave the input
// (under a mode, only those whose floors lie too far off to fold).
float general_scan_pixel(const general_scan_job& job, float xpos, float ypos);

// Pixels from .. of line `line` of the output one by one, as the per-pixel
// scan makes them: line l is output column l where the columns are the
// contiguous axis, else output row l. The vector scan hands it the tail of
// each line that whole vectors do not reach.
void general_scan_pixels(const general_scan_job& job, int32_t line, int32_t from);

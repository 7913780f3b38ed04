#include "common/exact_arithmetic.h"
#include "spinwarp/line_runs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// Along a line u and v are monotone (every step of their evaluation is a
// monotone rounding), so each bound on their floors holds on one run of the
// line, found by bisection.

namespace {

// The run [*lo, *hi) of pixels 0 .. n-1 (n > 0) where pred holds, for a
// pred that is monotone along the line (true then false, or false then
// true). Its one change is searched from `guess`, an estimate of where it
// lies: steps doubling away from the guess bracket it, and bisection on pred
// itself closes in. A guess only shortens the search; the run is decided by
// pred alone, so a wild guess costs time, never bits.
template <class Pred>
void monotone_run(int32_t n, Pred pred, double guess, int32_t* lo, int32_t* hi)
{
    const bool first = pred(0);
    if (first == pred(n - 1)) {
        *lo = 0;
        *hi = first ? n : 0;
        return;
    }
    int32_t a = 0, b = n - 1;  // pred(a) == first, pred(b) != first
    const int32_t start = guess >= 1.0 && guess < static_cast<double>(n - 1) ? static_cast<int32_t>(guess) : 0;
    if (start > 0) {
        if (pred(start) == first) {
            a = start;
            for (int64_t step = 1; step < b - a; step *= 2) {
                const int32_t k = static_cast<int32_t>(a + step);
                if (pred(k) != first) {
                    b = k;
                    break;
                }
                a = k;
            }
        } else {
            b = start;
            for (int64_t step = 1; step < b - a; step *= 2) {
                const int32_t k = static_cast<int32_t>(b - step);
                if (pred(k) == first) {
                    a = k;
                    break;
                }
                b = k;
            }
        }
    }
    while (b - a > 1) {
        const int32_t mid = a + (b - a) / 2;
        (pred(mid) == first ? a : b) = mid;
    }
    *lo = first ? 0 : b;
    *hi = first ? b : n;
}

// Where along a line of n pixels a coordinate running from at_first to
// at_last (nearly evenly: its steps are rounded) reaches value.
inline double crossing_guess(float at_first, float at_last, int32_t n, double value)
{
    const double span = static_cast<double>(at_last) - static_cast<double>(at_first);
    if (span == 0.0) {
        return 0.0;  // a constant coordinate: no crossing to find
    }
    return (value - static_cast<double>(at_first)) / span * static_cast<double>(n - 1);
}

}  // namespace

// Intersecting the runs of the bounds decides every pixel by the same floors
// it is sampled with. Each bound changes where its coordinate crosses a whole
// number, which the guesses estimate, so a line costs a few evaluations per
// bound.
void split_line(const line_positions& line, int32_t n, int32_t width, int32_t height, int32_t runs[4])
{
    auto floor_u = [&](int32_t k) { return static_cast<int64_t>(std::floor(line.u(k))); };
    auto floor_v = [&](int32_t k) { return static_cast<int64_t>(std::floor(line.v(k))); };
    const float u_first = line.u(0), u_last = line.u(n - 1);
    const float v_first = line.v(0), v_last = line.v(n - 1);
    auto u_at = [&](double value) { return crossing_guess(u_first, u_last, n, value); };
    auto v_at = [&](double value) { return crossing_guess(v_first, v_last, n, value); };
    const double w = width, h = height;
    int32_t first = 0, last = n;
    auto clip = [&](auto pred, double guess) {
        int32_t a, b;
        monotone_run(n, pred, guess, &a, &b);
        first = std::max(first, a);
        last = std::max(first, std::min(last, b));
    };
    clip([&](int32_t k) { return floor_u(k) >= -1; }, u_at(-1.0));
    clip([&](int32_t k) { return floor_u(k) < width; }, u_at(w));
    clip([&](int32_t k) { return floor_v(k) >= -1; }, v_at(-1.0));
    clip([&](int32_t k) { return floor_v(k) < height; }, v_at(h));
    runs[0] = first;
    runs[3] = last;
    clip([&](int32_t k) { return floor_u(k) >= 0; }, u_at(0.0));
    clip([&](int32_t k) { return floor_u(k) + 1 < width; }, u_at(w - 1.0));
    clip([&](int32_t k) { return floor_v(k) >= 0; }, v_at(0.0));
    clip([&](int32_t k) { return floor_v(k) + 1 < height; }, v_at(h - 1.0));
    runs[1] = first;
    runs[2] = last;
}

// Invariants of the weight functions for any fraction t in [0, 1): every
// weight finite, the weights summing to 1, w(t) equal to w(1 - t) reversed,
// and spline_weights of order 3 equal to cubic_spline_weights. These hold for
// the exact kernels; the tolerance allows the single rounding of each weight
// and of 1 - t, nothing more, so a weight that is far from its B-spline value
// fails here.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fuzz_input.h"
#include "projective/spline_weights.h"

namespace {

constexpr double kTolerance = 1e-6;

// The element type of the coefficient table, as spline_weight_table declares it.
template <typename T>
struct table_of;
template <typename T>
struct table_of<void (*)(T*, int32_t)> {
    using type = T;
};
using TableEntry = table_of<decltype(&spline_weight_table)>::type;

// A fraction in [0, 1): the raw bits when they are one, else the 24-bit
// grid, else the ends and their neighbours.
float fuzz_fraction(FuzzInput& in)
{
    const uint8_t mode = in.byte();
    if (mode < 96) {
        const uint32_t bits = in.u32();
        float t;
        std::memcpy(&t, &bits, sizeof t);
        if (t >= 0.0f && t < 1.0f) return t;
        return static_cast<float>(bits & 0x7fffffu) / 8388608.0f;
    }
    if (mode < 224) return static_cast<float>(in.u32() & 0xffffffu) / 16777216.0f;
    static constexpr float kEnds[] = {0.0f, 0x1p-149f, 0x1p-24f, 0.5f, 0x1.fffffep-2f, 0x1.000002p-1f,
        0x1.fffffep-1f, 0x1.fffffcp-1f};
    return kEnds[in.byte() % 8];
}

void check(bool ok, const char* what, int32_t n, float t, const float* w, int32_t count)
{
    if (ok) return;
    std::fprintf(stderr, "%s: order %d, t = %a:", what, static_cast<int>(n), static_cast<double>(t));
    for (int32_t j = 0; j < count; ++j) std::fprintf(stderr, " %.9g", static_cast<double>(w[j]));
    std::fprintf(stderr, "\n");
    fuzz_fail(what);
}

// Finite weights that sum to 1 and mirror under t -> 1 - t.
void check_kernel(const char* name, int32_t n, float t, const float* w, const float* mirrored,
    int32_t count, double scale)
{
    double sum = 0.0;
    for (int32_t j = 0; j < count; ++j) {
        check(std::isfinite(w[j]), name, n, t, w, count);
        sum += static_cast<double>(w[j]);
    }
    check(std::fabs(sum - 1.0) <= kTolerance * scale, "weights sum to 1", n, t, w, count);
    for (int32_t j = 0; j < count; ++j)
        check(std::fabs(static_cast<double>(w[j]) - static_cast<double>(mirrored[count - 1 - j]))
                <= kTolerance * scale,
            "w(t) is w(1 - t) reversed", n, t, w, count);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzInput in{data, size};
    const float t = fuzz_fraction(in);
    const float u = 1.0f - t;  // in (0, 1]: the formulas hold on the closed interval
    float w[12], m[12];

    cubic_spline_weights(w, t);
    cubic_spline_weights(m, u);
    check_kernel("cubic_spline_weights finite", 3, t, w, m, 4, 1.0);

    // Keys' kernel sums to 1 and is even for every a; its weights grow with
    // |a|, and so does their rounding.
    const float a = static_cast<float>(static_cast<int8_t>(in.byte())) / 32.0f;
    keys_weights(w, t, a);
    keys_weights(m, u, a);
    check_kernel("keys_weights finite", -3, t, w, m, 4, 1.0 + std::fabs(static_cast<double>(a)));

    for (int32_t n = 0; n <= 11; ++n) {
        TableEntry table[12];
        spline_weight_table(table, n);
        spline_weights(w, t, table, n);
        spline_weights(m, u, table, n);
        check_kernel("spline_weights finite", n, t, w, m, n + 1, 1.0);
        if (n == 3) {
            float cubic[4];
            cubic_spline_weights(cubic, t);
            for (int32_t j = 0; j < 4; ++j)
                check(std::fabs(static_cast<double>(w[j]) - static_cast<double>(cubic[j])) <= kTolerance,
                    "spline_weights of order 3 is the cubic B-spline", n, t, w, 4);
        }
    }
    return 0;
}

#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

// Reads the fuzzer's bytes as call parameters. Past the end every read gives
// 0, so an input of any length, even empty, is a complete call.
struct FuzzInput {
    const uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    uint8_t byte() { return at < size ? data[at++] : 0; }
    bool flag() { return (byte() & 1u) != 0; }
    uint32_t u32()
    {
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k) v |= static_cast<uint32_t>(byte()) << (8 * k);
        return v;
    }
    // 0 .. limit, from one byte.
    int32_t small(int32_t limit) { return static_cast<int32_t>(byte() % (limit + 1)); }

    float bits_float()
    {
        const uint32_t b = u32();
        float f;
        std::memcpy(&f, &b, sizeof f);
        return f;
    }

    // Values that sit on the edges of float arithmetic and of the int32 range.
    float special_float()
    {
        static constexpr uint32_t kBits[] = {
            0x00000000u, 0x80000000u, 0x3f800000u, 0xbf800000u,  // 0, -0, 1, -1
            0x3f000000u, 0x40000000u, 0x42800000u, 0xc2800000u,  // 0.5, 2, 64, -64
            0x00000001u, 0x80000001u, 0x00800000u, 0x7f7fffffu,  // subnormal, min normal, max
            0xff7fffffu, 0x7f800000u, 0xff800000u, 0x7fc00000u,  // -max, inf, -inf, NaN
            0xffc00000u, 0x7fa5a5a5u, 0xffd00001u, 0x4f000000u,  // -NaN, payload NaNs, 2^31
            0xcf000000u, 0x4b800001u, 0x5f000000u, 0x1e3ce508u,  // -2^31, 2^24+2, 2^63, 1e-20
            0x60ad78ecu, 0xe0ad78ecu, 0x3f7fffffu, 0x33800000u,  // 1e20, -1e20, below 1, 2^-24
            0x3eaaaaabu, 0x43000000u, 0x3e99999au, 0x4479ffffu,  // 1/3, 128, 0.3, 999.99994
        };
        const uint32_t b = kBits[byte() % (sizeof kBits / sizeof kBits[0])];
        float f;
        std::memcpy(&f, &b, sizeof f);
        return f;
    }

    // A coordinate near a small image most of the time, else any float.
    float coordinate()
    {
        const uint8_t mode = byte();
        if (mode < 160) {
            const int16_t v = static_cast<int16_t>(byte() | (byte() << 8));
            return static_cast<float>(v) / 128.0f;  // exact: +-256 in 1/128 steps
        }
        if (mode < 208) return special_float();
        return bits_float();
    }

    // A pixel value: small whole numbers, quarter steps, or any float.
    float pixel(uint8_t mode)
    {
        switch (mode % 4) {
        case 0: return static_cast<float>(static_cast<int8_t>(byte()));
        case 1: return static_cast<float>(static_cast<int8_t>(byte())) / 4.0f;
        case 2: return (byte() < 240) ? static_cast<float>(byte()) : special_float();
        default: return bits_float();
        }
    }
};

// Fills n pixels. Bytes give the first ones; past the end of the input the
// rest come from a fixed pattern so large images still hold varied values.
inline std::vector<float> fuzz_pixels(FuzzInput& in, std::size_t n)
{
    const uint8_t mode = in.byte();
    const uint32_t seed = in.u32();
    std::vector<float> pixels(n);
    for (std::size_t k = 0; k < n; ++k) {
        if (in.at < in.size) {
            pixels[k] = in.pixel(mode);
        } else {
            const uint32_t h = (static_cast<uint32_t>(k) + seed) * 2654435761u;
            pixels[k] = static_cast<float>(static_cast<int32_t>(h >> 24) - 128);
        }
    }
    return pixels;
}

// What a call did: returned, or threw one of the refusals.
enum class Outcome {
    kReturned,
    kInvalidArgument,
    kLengthError,
    kOtherException
};

inline const char* outcome_name(Outcome o)
{
    switch (o) {
    case Outcome::kReturned: return "returned";
    case Outcome::kInvalidArgument: return "invalid_argument";
    case Outcome::kLengthError: return "length_error";
    default: return "other exception";
    }
}

template <typename Call>
Outcome outcome_of(const Call& call)
{
    try {
        call();
        return Outcome::kReturned;
    } catch (const std::invalid_argument&) {
        return Outcome::kInvalidArgument;
    } catch (const std::length_error&) {
        return Outcome::kLengthError;
    } catch (...) {
        return Outcome::kOtherException;
    }
}

// A failed check ends the run through abort, which libFuzzer reports as a
// crash and saves the input that caused it.
[[noreturn]] inline void fuzz_fail(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

inline void fuzz_require(bool ok, const char* what)
{
    if (!ok) fuzz_fail(what);
}

inline void require_outcome(Outcome got, Outcome expected, const char* what)
{
    if (got != expected) {
        std::fprintf(stderr, "%s: expected %s, got %s\n", what, outcome_name(expected),
            outcome_name(got));
        fuzz_fail(what);
    }
}

// Bit-for-bit equality, except that any NaN matches any NaN: which operand's
// payload a NaN result carries is left open by IEEE 754 and, on x86, follows
// the operand order the compiler picks for a commutative add or multiply, so
// an input holding NaNs of two payloads can give either. 0 and -0 differ.
inline bool same_value_bits(float a, float b)
{
    uint32_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y || (a != a && b != b);
}

inline void require_same_bits(const float* a, const float* b, std::size_t n, const char* what)
{
    for (std::size_t k = 0; k < n; ++k) {
        if (!same_value_bits(a[k], b[k])) {
            uint32_t x, y;
            std::memcpy(&x, a + k, sizeof x);
            std::memcpy(&y, b + k, sizeof y);
            std::fprintf(stderr, "%s: element %zu differs: %08x (%g) vs %08x (%g)\n", what, k,
                static_cast<unsigned>(x), static_cast<double>(a[k]), static_cast<unsigned>(y),
                static_cast<double>(b[k]));
            fuzz_fail(what);
        }
    }
}

// width * height when it fits in int32_t, else -1.
inline int64_t fitting_count(int32_t width, int32_t height)
{
    const int64_t count = static_cast<int64_t>(width) * static_cast<int64_t>(height);
    return (width < 0 || height < 0 || count > std::numeric_limits<int32_t>::max()) ? -1 : count;
}

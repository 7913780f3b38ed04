#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

// Whether two pixel vectors hold the same floats bit for bit (NaNs and the
// sign of zero included).
inline bool same_bits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// `count` pixels drawn evenly from [-50, 300) by a generator seeded with
// `seed`: values both sides of zero and well past a byte's range.
inline std::vector<float> noise(std::size_t count, uint32_t seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> value(-50.0f, 300.0f);
    std::vector<float> pixels(count);
    for (float& p : pixels) p = value(generator);
    return pixels;
}

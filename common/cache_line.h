#pragma once

#include <cstddef>
#include <cstdint>

// The cache line of the CPUs the kernels are laid out for: 64 bytes on every
// x86-64 and arm64 core they run on. Streaming stores pay off only for whole
// lines, tiles and bands start on line boundaries, and scratch buffers are
// aligned to lines, all by this one size.
constexpr std::size_t kCacheLineBytes = 64;
constexpr int32_t kCacheLineFloats = static_cast<int32_t>(kCacheLineBytes / sizeof(float));

#include "common/exact_arithmetic.h"
// The vector store of single results in each class, on every vector target,
// against the plain element-by-element store: the same bytes for the values
// each class's rule singles out (halves, the ends of the range and just
// inside and beyond them, NaN, infinities, signed zeros, subnormals) and
// for random values over every range, at every length around the lanes.

#include "tests/common/vector_target_walk.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/class_store.h"
#include "common/class_store_plain.h"

namespace {

constexpr stored_class kClasses[] = {stored_class::kSingle, stored_class::kDouble,
    stored_class::kInt8, stored_class::kUint8, stored_class::kInt16,
    stored_class::kUint16, stored_class::kInt32, stored_class::kUint32,
    stored_class::kInt64, stored_class::kUint64, stored_class::kLogical};

std::vector<float> special_values()
{
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> values = {0.0f, -0.0f, 0.5f, -0.5f, 1.5f, -1.5f, 2.5f, -2.5f,
        0.49999997f, -0.49999997f, 0.50000006f, 1.0f, 0.99999994f, 127.5f, -128.5f, 127.49999f,
        -128.49998f, 254.5f, 255.0f, 255.49998f, 255.5f, 256.0f, -1.0f, 32767.5f, -32768.5f,
        65535.5f, 65534.5f, 8388607.5f, 8388608.0f, 16777216.0f, 2147483520.0f, 2147483648.0f,
        -2147483648.0f, -2147483904.0f, 4294967040.0f, 4294967296.0f, 9.2233715e18f,
        9.223372e18f, -9.223372e18f, -9.2233715e18f, 1.8446743e19f, 1.8446744e19f, 1e30f,
        -1e30f, std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
        std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min(),
        std::numeric_limits<float>::min(), inf, -inf, std::numeric_limits<float>::quiet_NaN(),
        -std::numeric_limits<float>::quiet_NaN()};
    return values;
}

std::vector<float> random_values(std::size_t count)
{
    std::mt19937 random(21);
    std::vector<float> values(count);
    const float scales[] = {1.0f, 300.0f, 70000.0f, 5e9f, 3e19f};
    for (std::size_t i = 0; i < count; ++i) {
        // Halves and whole numbers often, so that ties are met at every scale.
        const float scale = scales[i % 5];
        const float v = std::uniform_real_distribution<float>(-scale, scale)(random);
        values[i] = i % 3 == 0 ? std::round(v * 2.0f) / 2.0f : v;
    }
    return values;
}

void expect_same_bytes(stored_class type, const std::vector<float>& values, const std::string& where)
{
    const std::size_t bytes = stored_class_bytes(type) * values.size();
    // A guard past the end shows a store beyond the count.
    std::vector<unsigned char> vector_store(bytes + 64, 0xa5);
    std::vector<unsigned char> plain_store(bytes + 64, 0xa5);
    store_single_as(type, values.data(), values.size(), vector_store.data());
    store_single_as_plain(type, values.data(), values.size(), plain_store.data());
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::size_t size = stored_class_bytes(type);
        ASSERT_EQ(0, std::memcmp(&vector_store[i * size], &plain_store[i * size], size))
            << where << " class " << static_cast<int>(type) << " value " << values[i] << " at " << i;
    }
    EXPECT_EQ(0, std::memcmp(&vector_store[bytes], &plain_store[bytes], 64)) << where << ": written past the end";
}

TEST(ClassStore, EveryTargetGivesThePlainStoresBytes)
{
    const std::vector<float> specials = special_values();
    const std::vector<float> randoms = random_values(4099);
    for_each_vector_target([&](int64_t target, const char* name) {
        ASSERT_EQ(target, class_store_dispatched_target()) << name;
        for (const stored_class type : kClasses) {
            expect_same_bytes(type, specials, name);
            expect_same_bytes(type, randoms, name);
            // Every length up to a few vectors of the widest target: the
            // whole vectors and the part one after them.
            for (std::size_t length = 0; length <= 70; ++length) {
                expect_same_bytes(type, std::vector<float>(randoms.begin(), randoms.begin() + length), name);
            }
        }
    });
}

// The rule itself, on the plain store: what MATLAB's uint8(), int32(),
// logical() thresholds and double() give.
TEST(ClassStore, PlainStoreFollowsTheHostsConversion)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> in = {-0.5f, 0.49999997f, 0.5f, 2.5f, 254.5f, 300.0f, nan, -inf, inf};
    std::vector<uint8_t> u8(in.size());
    store_single_as_plain(stored_class::kUint8, in.data(), in.size(), u8.data());
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 1, 3, 255, 255, 0, 0, 255}), u8);
    std::vector<int8_t> i8(in.size());
    store_single_as_plain(stored_class::kInt8, in.data(), in.size(), i8.data());
    EXPECT_EQ((std::vector<int8_t>{-1, 0, 1, 3, 127, 127, 0, -128, 127}), i8);
    std::vector<int32_t> i32(in.size());
    store_single_as_plain(stored_class::kInt32, in.data(), in.size(), i32.data());
    EXPECT_EQ((std::vector<int32_t>{-1, 0, 1, 3, 255, 300, 0, INT32_MIN, INT32_MAX}), i32);
    std::vector<uint64_t> u64(in.size());
    store_single_as_plain(stored_class::kUint64, in.data(), in.size(), u64.data());
    EXPECT_EQ((std::vector<uint64_t>{0, 0, 1, 3, 255, 300, 0, 0, UINT64_MAX}), u64);
    std::vector<uint8_t> logical(in.size());
    store_single_as_plain(stored_class::kLogical, in.data(), in.size(), logical.data());
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 1, 1, 1, 1, 0, 0, 1}), logical);
    std::vector<double> wide(in.size());
    store_single_as_plain(stored_class::kDouble, in.data(), in.size(), wide.data());
    EXPECT_EQ(0.49999997f, wide[1]);
    EXPECT_TRUE(std::isnan(wide[6]));
}

}  // namespace

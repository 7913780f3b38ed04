// The lanes of the general scan: a vector holds as many pixels as the
// target has double lanes, with float and int32_t lanes of the same count
// beside them, and the conversions between them.
// A part of general_scan.cpp, which includes its parts once per target
// that has double lanes, in the order they build on (see there); a part
// holds no include guard, as foreach_target.h takes it in again for each
// target.

#include <cstddef>
#include <cstdint>

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace warp_general_scan {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DD = hn::ScalableTag<double>;
using DF = hn::Rebind<float, DD>;
using DI = hn::Rebind<int32_t, DD>;
using VD = hn::Vec<DD>;
using VF = hn::Vec<DF>;
using VI = hn::Vec<DI>;
using MF = hn::Mask<DF>;
using MI = hn::Mask<DI>;

// Upper bound on the lanes of a vector, for the buffers on the stack.
constexpr std::size_t kMaxLanes = HWY_MAX_BYTES / sizeof(double);

HWY_INLINE VD promote(VF v) { return hn::PromoteTo(DD(), v); }
HWY_INLINE VF demote(VD v) { return warp_lanes::HWY_NAMESPACE::round_to_floats(DD(), v); }
HWY_INLINE VF setf(float v) { return hn::Set(DF(), v); }
HWY_INLINE VD setd(double v) { return hn::Set(DD(), v); }

}  // namespace HWY_NAMESPACE
}  // namespace warp_general_scan
HWY_AFTER_NAMESPACE();

#!/usr/bin/env python3
"""Writes the starting inputs of the fuzz harnesses, one folder per core.

Each seed is a short byte string in the order the harness reads its
parameters (tests/fuzz/fuzz_<core>.cpp); the fuzzer mutates from there. Run
from anywhere: python3 tests/fuzz/seeds/make_seeds.py. Regression inputs found
by fuzzing are kept beside these under their own names and are not rewritten.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(core, name, data):
    os.makedirs(os.path.join(HERE, core), exist_ok=True)
    with open(os.path.join(HERE, core, name), "wb") as f:
        f.write(bytes(data))


def s8(v):
    return v & 0xff


def u32(v):
    return list(struct.pack("<I", v & 0xffffffff))


def f32(v):
    return list(struct.pack("<f", v))


def pixels(values):
    # mode 0: small whole numbers, one byte each; pattern seed 0
    return [0] + u32(0) + [s8(v) for v in values]


ramp = [((3 * k) % 17) - 8 for k in range(48)]

# projective_resample: order index, mode, w, h, ow, oh, background, keys_a, frame,
# buffer lengths, pixels. Mode bit 0 output frame, bit 1 fourth point, bit 2
# axis-aligned (then x0, y0 and each side as a ratio of the image's); high
# nibble 0xf extreme sizes.
for index, order in enumerate([0, 1, -3, 3, 5, 7, 9, 11]):
    # axis-aligned output frame, the tilt's shape: 8 x 6 onto 8 x 3 (ratios 1, 0.5)
    write("projective_resample", "aligned_order%d" % order,
          [index, 0x05, 8, 6, 8, 3, 0, 0, 0, s8(-8),
           0, 0, 0, 0, 0, 4, 0, 0, 0] + pixels(ramp))
    # general sampling frame with a fourth point, a turned quadrilateral
    frame = []
    for v in [1.5, -0.75, 7.25, 1.0, -0.5, 5.5, 6.0, 6.5]:
        frame += [0] + list(struct.pack("<h", int(v * 128)))
    write("projective_resample", "projective_order%d" % order,
          [index, 0x02, 7, 5, 9, 4, 0, 5, 0, s8(-8)] + frame + [0, 0] + pixels(ramp))
# unit steps across a wide image, a quarter pixel off: long interior runs
write("projective_resample", "wide_unit_steps",
      [3, 0x04, 48, 5, 48, 5, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0] + pixels(ramp))
# non-finite frame values (special floats: 13 inf, 15 NaN) in the output frame
write("projective_resample", "nonfinite_frame",
      [3, 0x03, 5, 4, 6, 6, 0, 0, 0, 0] + [200, 13, 0, 0, 1, 200, 15, 0, 0, 1, 0, 0, 1, 0, 0, 1]
      + [0, 0] + pixels(ramp))
# extreme sizes with small buffers: INT32_MAX x 2 input, 65536 x 65536 output
write("projective_resample", "extreme_sizes",
      [4, 0xf4, 7, 2, 11, 11, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, 9, 9] + pixels(ramp))
# short input and long output buffers
write("projective_resample", "short_input",
      [3, 0x04, 4, 4, 5, 5, 0, 0, 0, 0, 0, 0, 0, 16, 0, 16, 0, 200, 230] + pixels(ramp))


# Mode bit 3: an options byte after the mode, bit 0 'Antialias', bits 1-3
# the boundary mode (fill, replicate, symmetric, mirror, circular; mod 5),
# bits 4-5 the threads (1 + value mod 3), bit 6 steep (aligned: one side
# shrunk by a factor picked next; else a sampling frame with its fourth
# point pulled along the diagonal), bit 7 thin (a side set to 1 or 2).
def options(antialias, boundary, threads, steep=False, thin=False):
    return (int(antialias) | boundary << 1 | (threads - 1) << 4 | int(steep) << 6
            | int(thin) << 7)


for boundary, name in enumerate(["fill", "replicate", "symmetric", "mirror", "circular"]):
    # aligned sampling frame shrinking x by 16 (ratio 1 of 8 columns, times 16)
    write("projective_resample", "antialias_aligned_shrink_" + name,
          [3, 0x0c, options(True, boundary, 1 + boundary % 3, steep=True), 40, 12, 8, 6, 0, 0, 0, 0,
           0, 0, 0, 0, 1, 0, 0, 1, 0] + pixels(ramp))
    # turned sampling frame near its horizon (pull 8), order 3
    write("projective_resample", "antialias_horizon_" + name,
          [3, 0x08, options(True, boundary, 2, steep=True), 20, 16, 10, 8, 0, 0, 0, 0,
           4, 4, 8, 1, 0, 0] + pixels(ramp))
# turned, keystone-free general frame (random coordinates), Keys, 3 threads
frame = []
for v in [1.5, -0.75, 17.25, 3.0, -2.5, 15.5]:
    frame += [0] + list(struct.pack("<h", int(v * 128)))
write("projective_resample", "antialias_turned_keys",
      [2, 0x08, options(True, 2, 3), 18, 16, 6, 5, 0, 0, 0, 0] + frame + [0, 0] + pixels(ramp))
# output frame that puts 30 input columns on 3 output pixels, order 11, mirror
write("projective_resample", "antialias_output_shrink",
      [7, 0x0d, options(True, 3, 1, steep=True), 30, 4, 6, 4, 0, 0, 0, 0,
       0, 1, 0, 0, 0, 0, 0, 0, 0] + pixels(ramp))
# thin input: one row, shrunk along x by 64 under replicate
write("projective_resample", "antialias_thin_row",
      [4, 0x0c, options(True, 1, 1, steep=True, thin=True), 48, 5, 4, 3, 1, 0, 0, 0, 0,
       0, 0, 0, 0, 2, 0, 0, 0, 0] + pixels(ramp))
# a frame through infinity (pull -1 puts the horizon inside the output)
write("projective_resample", "antialias_through_horizon",
      [1, 0x08, options(True, 0, 1, steep=True), 12, 12, 12, 12, 0, 0, 0, 0,
       0, 0, 0, 5, 0, 0] + pixels(ramp))

# finvspline: order - 2, width, height, buffers, delta, baseline flag, pixels
for order in range(2, 12):
    write("finvspline", "order%d" % order, [order - 2, 5 + order, 3 + order % 4, 0, 0, order % 2]
          + pixels(ramp))
write("finvspline", "one_row", [1, 9, 1, 0, 0, 0] + pixels(ramp))
write("finvspline", "empty_long_output", [1, 0, 7, 1, 2, 0] + pixels([]))
write("finvspline", "short_output", [9, 4, 4, 2, 0, 0] + pixels(ramp))
write("finvspline", "raw_floats", [3, 3, 3, 0, 0, 0, 3] + u32(0)
      + f32(1e30) + f32(-1e30) + f32(float("inf")) + f32(0.5) + f32(-0.0) + f32(3.0e-39)
      + f32(7.0) + f32(float("nan")) + f32(2.0))
# NaNs of two payloads meeting in the recursions: either payload may come out
write("finvspline", "nan_payloads", [1, 4, 3, 0, 0, 0, 3] + u32(0)
      + u32(0xffffffff) + f32(1.0) + u32(0xffbfffff) + f32(2.0) + u32(0x7fc00001) + f32(-3.0))

# rotate_bilinear: mode (bit 0 keep size; top three bits set: canvas only),
# angle, width, height, buffers, delta, background, pixels
for k, turn in enumerate(range(16)):
    write("rotate_bilinear", "turn%d" % k, [k % 2, 100, turn, 6, 4, 2, 0, 0, 128] + pixels(ramp))
write("rotate_bilinear", "angle_30_3", [0, 0] + list(struct.pack("<h", int(30.3 * 64)))
      + [7, 5, 2, 0, 0, 7] + pixels(ramp))
write("rotate_bilinear", "nan_angle", [0, 160, 15, 3, 3, 2, 0, 0, 1] + pixels(ramp))
write("rotate_bilinear", "nan_background", [1, 100, 9, 5, 5, 2, 0, 200, 15] + pixels(ramp))
write("rotate_bilinear", "short_input", [0, 100, 1, 4, 4, 0, 1, 0, 1] + pixels(ramp))
write("rotate_bilinear", "empty", [0, 100, 0, 0, 0, 2, 0, 0, 1] + pixels([]))
write("rotate_bilinear", "canvas_huge", [0xe0, 100, 9, 5, 7])

# tilt_resample: mode (top two bits set: size rule only), tilt, width, height,
# baseline flag, pixels
write("tilt_resample", "squeeze_2", [1, 0, 1, 0, 9, 16, 0] + pixels(ramp))
write("tilt_resample", "stretch_half", [1, 0, 0, 1, 7, 10, 1] + pixels(ramp))
write("tilt_resample", "nine_by_0_3", [1, 128, 30, 5, 9] + [0] + pixels(ramp))
write("tilt_resample", "short_input", [0, 0, 2, 2, 6, 6, 0] + pixels(ramp))
write("tilt_resample", "size_rule_huge", [0xc0, 128, 26, 7, 6])
write("tilt_resample", "size_rule_nan", [0xc0, 128, 15, 3, 3])
# mode bit 3: options byte (bit 0 'Antialias', bits 1-3 boundary mod 5,
# bits 4-5 threads - 1 mod 3); tilt 8 / 2 = 4 over 16 x 32, then 3 / 1
for boundary, name in enumerate(["fill", "replicate", "symmetric", "mirror", "circular"]):
    write("tilt_resample", "antialias_squeeze_" + name,
          [9, 0, 7, 1, 1 | boundary << 1 | (boundary % 3) << 4, 16, 32, 0] + pixels(ramp))
write("tilt_resample", "antialias_thin", [9, 0, 2, 0, 1, 1, 30, 0] + pixels(ramp))

# spline_weights: fraction (mode, bits), Keys' a
for name, t in [("t0", 0.0), ("t_half", 0.5), ("t_third", 1.0 / 3.0), ("t_below_1", 0.99999994)]:
    write("spline_weights", name, [0] + f32(t) + [s8(-16)])
write("spline_weights", "t_subnormal", [230, 1, 32])

#!/usr/bin/python3
"""Holds each boundary mode against scipy.ndimage's matching one.

usage: compare_boundary_with_scipy.py DRIVER

DRIVER is tests/projective/bounded_resample_driver from a build (the plain
per-pixel resampler). For every mode and orders 0, 1, 3 and 5, on affine
sampling frames that turn, scale and shift the image well past its edges,
the result must be within 1e-4 of the image's range of
scipy.ndimage.affine_transform with the matching mode, and of
map_coordinates at the same positions. Our pixel (c, r) is centred at
(c + 0.5, r + 0.5), scipy's at (c, r), hence the half-pixel shift. At order
0 a position within 1e-3 of a pixel's border picks either pixel, as the
two round it, so those are left out (and counted).
"""
import struct
import subprocess
import sys

import numpy as np
from scipy import ndimage

MODES = [(1, "replicate", "nearest"), (2, "symmetric", "reflect"),
         (3, "mirror", "mirror"), (4, "circular", "grid-wrap")]
ORDERS = [0, 1, 3, 5]


def frames(width, height):
    """Sampling frames (p1, p2, p3) and output sizes."""
    cx, cy = width / 2.0, height / 2.0
    out = []
    for angle, scale, shift in [(30.0, 1.0, (0.0, 0.0)), (-47.0, 1.7, (3.3, -2.1)),
                                (12.0, 0.6, (-9.7, 5.4)), (180.0, 2.3, (0.4, 0.3))]:
        t = np.deg2rad(angle)
        c, s = np.cos(t) * scale, np.sin(t) * scale
        ow, oh = width + 7, height + 5
        def at(x, y):
            dx, dy = x - ow / 2.0, y - oh / 2.0
            return (np.float32(c * dx - s * dy + cx + shift[0]),
                    np.float32(s * dx + c * dy + cy + shift[1]))
        out.append((at(0, 0) + at(ow, 0) + at(0, oh), ow, oh))
    return out


def run_driver(driver, image, order, mode, points, ow, oh):
    h, w = image.shape
    data = struct.pack("<6i", w, h, ow, oh, order, mode) + struct.pack("<6f", *points)
    data += image.astype("<f4").tobytes()
    got = subprocess.run([driver], input=data, stdout=subprocess.PIPE, check=True).stdout
    return np.frombuffer(got, dtype="<f4").reshape(oh, ow).astype(np.float64)


def positions(points, ow, oh):
    """Our float positions of every output pixel, as x and y arrays."""
    f = np.float32
    p1x, p1y, p2x, p2y, p3x, p3y = (f(v) for v in points)
    ux, uy = (p2x - p1x) / f(ow), (p2y - p1y) / f(ow)
    vx, vy = (p3x - p1x) / f(oh), (p3y - p1y) / f(oh)
    i = (np.arange(ow, dtype=np.float64) + 0.5).astype(np.float32)[None, :]
    j = (np.arange(oh, dtype=np.float64) + 0.5).astype(np.float32)[:, None]
    xpos = (i * ux + p1x) + j * vx
    ypos = (i * uy + p1y) + j * vy
    return xpos.astype(np.float64), ypos.astype(np.float64), (ux, uy, vx, vy, p1x, p1y)


def main():
    driver = sys.argv[1]
    rng = np.random.default_rng(21)
    width, height = 23, 17
    yy, xx = np.mgrid[0:height, 0:width]
    images = [
        (127.5 + 100 * np.sin(0.45 * xx + 0.2) * np.cos(0.31 * yy - 0.4)).astype(np.float32),
        rng.uniform(0, 255, (height, width)).astype(np.float32),
    ]
    worst = 0.0
    skipped = 0
    failures = 0
    for image in images:
        span = float(image.max() - image.min())
        for mode, ours, theirs in MODES:
            for order in ORDERS:
                for points, ow, oh in frames(width, height):
                    got = run_driver(driver, image, order, mode, points, ow, oh)
                    xpos, ypos, (ux, uy, vx, vy, p1x, p1y) = positions(points, ow, oh)
                    coords = [ypos - 0.5, xpos - 0.5]
                    mapped = ndimage.map_coordinates(image.astype(np.float64), coords, order=order,
                                                     mode=theirs, prefilter=True)
                    matrix = np.array([[vy, uy], [vx, ux]], dtype=np.float64)
                    offset = np.array([0.5 * (vy + uy) + p1y - 0.5, 0.5 * (vx + ux) + p1x - 0.5])
                    affine = ndimage.affine_transform(image.astype(np.float64), matrix, offset,
                                                      output_shape=(oh, ow), order=order, mode=theirs,
                                                      prefilter=True)
                    keep = np.ones(got.shape, dtype=bool)
                    if order == 0:
                        near = lambda p: np.abs(p - np.round(p)) < 1e-3
                        keep = ~(near(xpos) | near(ypos))
                        skipped += int((~keep).sum())
                    for name, peer in (("map_coordinates", mapped), ("affine_transform", affine)):
                        # affine_transform places points in double, ours in float: at
                        # order 0 a position near a border may round the other way.
                        mask = keep
                        if order == 0 and name == "affine_transform":
                            mask = keep & (got == mapped)
                        diff = float(np.max(np.abs(got - peer)[mask]) / span) if mask.any() else 0.0
                        worst = max(worst, diff)
                        if diff > 1e-4:
                            failures += 1
                            print(f"FAIL {ours} ({theirs}) order {order} frame {points}: "
                                  f"{name} differs by {diff:.3g} of the range")
    print(f"largest difference {worst:.3g} of the range; {skipped} order-0 pixels on a border left out")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

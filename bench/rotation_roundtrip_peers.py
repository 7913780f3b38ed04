"""The rotation round trip of rotation_roundtrip.m with scipy and OpenCV as peers.

Called by rotation_roundtrip.m as
    python3 rotation_roundtrip_peers.py PICTURE.f32 ROWS COLS TURNS ANGLE
where the picture is ROWS x COLS single floats in column-major order. Prints one table
row per method in the format of the Octave script.
"""
import sys
import time

import numpy as np


def disc_mask(rows, cols):
    y, x = np.mgrid[0:rows, 0:cols] + 0.5
    radius = min(rows, cols) / 2 - 16
    return np.hypot(x - cols / 2, y - rows / 2) <= radius


def snr_in(result, original, mask):
    ref = original[mask].astype(np.float64)
    err = result[mask].astype(np.float64) - ref
    return 10 * np.log10(ref.var() / np.mean(err ** 2))


def main():
    path, rows, cols, turns, angle = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5])
    picture = np.fromfile(path, dtype=np.float32).reshape((rows, cols), order="F")
    mask = disc_mask(rows, cols)
    runs = []
    try:
        from scipy import ndimage

        for order in (1, 3, 5):
            runs.append((f"scipy rotate order {order}",
                         lambda img, o=order: ndimage.rotate(img, angle, reshape=False, order=o,
                                                             mode="constant", cval=0.0, prefilter=True)))
    except ImportError:
        print("(scipy not found)")
    try:
        import cv2

        cv2.setNumThreads(1)
        centre = ((cols - 1) / 2.0, (rows - 1) / 2.0)
        matrix = cv2.getRotationMatrix2D(centre, angle, 1.0)
        for name, flag in (("linear", cv2.INTER_LINEAR), ("cubic", cv2.INTER_CUBIC),
                           ("Lanczos-4", cv2.INTER_LANCZOS4)):
            runs.append((f"OpenCV warpAffine {name}",
                         lambda img, f=flag: cv2.warpAffine(img, matrix, (cols, rows), flags=f,
                                                            borderMode=cv2.BORDER_CONSTANT, borderValue=0)))
    except ImportError:
        print("(OpenCV not found)")
    for name, turn in runs:
        image = picture.copy()
        start = time.perf_counter()
        for _ in range(turns):
            image = turn(image)
        elapsed = time.perf_counter() - start
        print(f"{name:<28} {snr_in(image, picture, mask):10.2f} {1000 * elapsed:12.1f}")


if __name__ == "__main__":
    main()

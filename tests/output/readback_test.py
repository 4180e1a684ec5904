#!/usr/bin/python3
"""Reads every file the image writers produce with two readers from outside
the project, ImageMagick (identify for what the file says, convert for its
pixels) and Pillow, and compares what they see with the page that was
written.

Usage: readback_test.py <quill_write_samples executable>

Both readers are project dependencies (scripts/install-deps.sh installs
imagemagick and python3-pil): when either is missing the test fails.
"""
import shutil
import subprocess
import sys
import tempfile

try:
    from PIL import Image
except ImportError:
    print("FAIL: Pillow is missing (install python3-pil: scripts/install-deps.sh)")
    sys.exit(1)

IDENTIFY = shutil.which("identify")
CONVERT = shutil.which("convert")
if IDENTIFY is None or CONVERT is None:
    print("FAIL: ImageMagick's identify or convert is missing (install imagemagick: scripts/install-deps.sh)")
    sys.exit(1)

# name: (identify's format, Pillow's format, largest mean difference per
# channel value, dpi Pillow reports or None when it reports none)
EXPECTED = {
    "page.jpg": ("JPEG", "JPEG", 2.0, (300, 300)),
    "page.gif": ("GIF", "GIF", 5.0, None),
    "page.tif": ("TIFF", "TIFF", 0, None),
    "page.pcx": ("PCX", "PCX", 0, (0, 0)),
    "page.png": ("PNG", "PNG", 0, (0, 0)),
    "page.bmp": ("BMP3", "BMP", 0, (0, 0)),  # BMP3: the Windows 40-byte header
    "page.jp2": ("JP2", "JPEG2000", 0, None),
    "page.j2k": ("J2K", "JPEG2000", 0, None),
    "page.tga": ("TGA", "TGA", 0, None),
    "page.ppm": ("PPM", "PPM", 0, None),
    "page.pgm": ("PGM", "PPM", None, None),
    "page.pbm": ("PBM", "PPM", None, None),
}

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def mean_difference(a, b):
    return sum(abs(x - y) for x, y in zip(a, b)) / len(a)


def main():
    writer = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([writer, folder], check=True)
        width, height = (int(v) for v in open(f"{folder}/page.size").read().split())
        rgb = open(f"{folder}/page.rgb", "rb").read()
        page = Image.frombytes("RGB", (width, height), rgb)
        # Luminance as the grey and bilevel writers form it, give or take one.
        grey = page.convert("L").tobytes()

        for name, (magick, pillow, tolerance, dpi) in EXPECTED.items():
            path = f"{folder}/{name}"
            seen = subprocess.run(
                [IDENTIFY, "-regard-warnings", "-format", "%m %w %h %x %y %U", path],
                capture_output=True, text=True)
            check(seen.returncode == 0, f"{name}: identify failed: {seen.stderr.strip()}")
            fields = seen.stdout.split()
            check(fields[:3] == [magick, str(width), str(height)],
                  f"{name}: identify sees {seen.stdout!r}")
            if name == "page.jpg":
                check(fields[3:] == ["300", "300", "PixelsPerInch"], f"{name}: density {fields[3:]}")

            if tolerance is not None:
                decoded = subprocess.run([CONVERT, path, "-depth", "8", "rgb:-"], capture_output=True)
                check(decoded.returncode == 0 and len(decoded.stdout) == len(rgb),
                      f"{name}: ImageMagick cannot decode it: {decoded.stderr.decode().strip()}")
                if len(decoded.stdout) == len(rgb):
                    difference = mean_difference(decoded.stdout, rgb)
                    check(difference <= tolerance,
                          f"{name}: ImageMagick's pixels differ by {difference:.3f} on average")

            image = Image.open(path)
            image.load()
            check(image.format == pillow, f"{name}: Pillow sees {image.format}")
            check(image.size == (width, height), f"{name}: Pillow size {image.size}")
            if dpi is not None:
                got = tuple(round(v) for v in image.info.get("dpi", (-1, -1)))
                check(got == dpi, f"{name}: Pillow dpi {got}, expected {dpi}")
            if name == "page.pgm":
                difference = mean_difference(image.convert("L").tobytes(), grey)
                check(difference <= 1.0, f"{name}: grey differs by {difference:.2f} on average")
            elif name == "page.pbm":
                bits = image.convert("L").tobytes()
                wrong = sum(1 for b, g in zip(bits, grey) if (b >= 128) != (g >= 128) and abs(g - 128) > 2)
                check(wrong == 0, f"{name}: {wrong} pixels on the wrong side of mid-grey")
            else:
                pixels = image.convert("RGB").tobytes()
                difference = mean_difference(pixels, rgb)
                if tolerance == 0:
                    check(pixels == rgb, f"{name}: pixels differ (mean {difference:.3f})")
                else:
                    check(difference <= tolerance, f"{name}: mean difference {difference:.2f} > {tolerance}")
            print(f"{name}: identify '{seen.stdout.strip()}', Pillow {image.format} {image.mode}")

    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

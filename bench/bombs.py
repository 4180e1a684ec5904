#!/usr/bin/env python3
"""Writes small files that claim huge pictures or many frames ("bombs"), each
beside a 1 x 1 picture of the same kind, into the folder given.

    bench/bombs.py FOLDER

Pictures of 20000 x 20000 pixels (the largest the program accepts): JPEG
(progressive, one grey), PNG, run-length BMP, PCX, Photoshop and Targa, all
of one colour; a TIFF whose one strip claims the whole picture but holds
almost nothing. Files of many frames: a GIF of a 1 x 1 screen whose second
frame lies at (20999, 20999), a GIF of a 20000 x 20000 screen with three
1 x 1 frames, a GIF of 2000 frames, an icon of 4000 images and a DCX of
1023 pages. Prints one line per file: name, the 1 x 1 file of its kind,
width, height, bytes per pixel and frames.
"""
import os
import struct
import subprocess
import sys
import zlib

SIDE = 20000


def write(folder, name, data):
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


def png(width, height):
    raw = zlib.compressobj(9)
    row = b"\0" + b"\x80" * (3 * width)
    body = b"".join(raw.compress(row) for _ in range(height)) + raw.flush()

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", body) + chunk(b"IEND", b""))


def rle_bmp(width, height):
    # 8-bit run-length: each row runs of 255 pixels of colour 1, then the
    # end of the row; the end of the picture after the last.
    rows = bytearray()
    for _ in range(height):
        left = width
        while left > 0:
            n = min(255, left)
            rows += bytes([n, 1])
            left -= n
        rows += b"\0\0"
    rows += b"\0\1"
    palette = b"\0\0\0\0" + b"\x80\x80\x80\0" + b"\0\0\0\0" * 254
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 1, len(rows), 2835, 2835, 256, 0)
    offset = 14 + len(header) + len(palette)
    return b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset) + header + palette + bytes(rows)


def pcx(width, height):
    # 24-bit as three planes, each line runs of at most 63 bytes.
    line = bytearray()
    left = width
    while left > 0:
        n = min(63, left)
        line += bytes([0xC0 | n, 0x80])
        left -= n
    header = bytearray(128)
    header[0:4] = bytes([10, 5, 1, 8])
    struct.pack_into("<HHHHHH", header, 4, 0, 0, width - 1, height - 1, 300, 300)
    header[65] = 3
    struct.pack_into("<HH", header, 66, width, 1)
    return bytes(header) + bytes(line) * (3 * height)


def psd(width, height):
    # PackBits: runs of 128 bytes as two bytes each.
    row = bytearray()
    left = width
    while left > 0:
        n = min(128, left)
        row += bytes([257 - n, 0x80]) if n > 1 else bytes([0, 0x80])
        left -= n
    counts = struct.pack(">H", len(row)) * (3 * height)
    head = b"8BPS" + struct.pack(">H6xHIIHH", 1, 3, height, width, 8, 3)
    return head + struct.pack(">I", 0) * 3 + struct.pack(">H", 1) + counts + bytes(row) * (3 * height)


def targa(width, height):
    # Run-length true colour: runs of 128 pixels.
    body = bytearray()
    left = width * height
    packet = bytes([0xFF, 0x80, 0x80, 0x80])
    full, rest = divmod(left, 128)
    body += packet * full
    if rest:
        body += bytes([0x80 | (rest - 1), 0x80, 0x80, 0x80])
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 10, 0, 0, 0, 0, 0, width, height, 24, 0x20)
    return header + bytes(body)


def tiff_strip_claim(width, height):
    # One uncompressed RGB strip claimed for the whole picture; its byte
    # count is honest (a few bytes), the data simply is not there.
    entries = [(256, 4, 1, width), (257, 4, 1, height), (258, 3, 1, 8), (259, 3, 1, 1), (262, 3, 1, 2),
               (273, 4, 1, 8), (277, 3, 1, 3), (278, 4, 1, height), (279, 4, 1, 12)]
    ifd_at = 8 + 12
    head = b"II*\0" + struct.pack("<I", ifd_at) + b"\x80" * 12
    ifd = struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        ifd += struct.pack("<HHI", tag, kind, count) + (struct.pack("<HH", value, 0) if kind == 3 else struct.pack("<I", value))
    return head + ifd + struct.pack("<I", 0)


def gif(width, height, frames):
    """frames: (left, top, w, h) of one-colour frames."""
    out = bytearray(b"GIF89a" + struct.pack("<HHBBB", width, height, 0x80, 0, 0) + b"\0\0\0\xff\xff\xff")
    for left, top, w, h in frames:
        out += b"\x21\xf9\x04\x00\x0a\x00\x00\x00"
        out += b"\x2c" + struct.pack("<HHHHB", left, top, w, h, 0)
        # LZW of w x h pixels of colour 1 at code size 2: clear, then 1s, end.
        out += bytes([2]) + lzw_ones(w * h) + b"\0"
    return bytes(out + b"\x3b")


def lzw_ones(count):
    # Plain codes of 3 bits, a clear code before the table would grow past
    # them; good enough for the small frames here.
    codes = [4]
    emitted = 0
    while emitted < count:
        codes.append(1)
        emitted += 1
        if len(codes) % 3 == 0:
            codes.append(4)
    codes.append(5)
    bits = 0
    nbits = 0
    data = bytearray()
    for code in codes:
        bits |= code << nbits
        nbits += 3
        while nbits >= 8:
            data.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8
    if nbits:
        data.append(bits & 0xFF)
    blocks = bytearray()
    for i in range(0, len(data), 255):
        part = data[i:i + 255]
        blocks += bytes([len(part)]) + part
    return bytes(blocks)


def icon(images):
    png1 = png(1, 1)
    head = struct.pack("<HHH", 0, 1, images)
    entries = bytearray()
    at = 6 + 16 * images
    for _ in range(images):
        entries += struct.pack("<BBBBHHII", 1, 1, 0, 0, 1, 32, len(png1), at)
        at += len(png1)
    return head + bytes(entries) + png1 * images


def dcx(pages):
    page = pcx(1, 1)
    table = [4 + 4 * 1024 + i * len(page) for i in range(pages)] + [0] * (1024 - pages)
    return struct.pack("<I", 987654321) + struct.pack("<1024I", *table) + page * pages


def jpeg(folder, name, width, height):
    # cjpeg makes a progressive JPEG of a grey picture fed to it as a PGM.
    path = os.path.join(folder, name)
    with open(path, "wb") as out:
        process = subprocess.Popen(["cjpeg", "-progressive", "-quality", "50", "-grayscale"],
                                   stdin=subprocess.PIPE, stdout=out)
        process.stdin.write(b"P5\n%d %d\n255\n" % (width, height))
        row = b"\x80" * width
        for _ in range(height):
            process.stdin.write(row)
        process.stdin.close()
        process.wait()


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    singles = [("png", png), ("bmp", rle_bmp), ("pcx", pcx), ("psd", psd), ("tga", targa)]
    for ext, make in singles:
        write(folder, "bomb." + ext, make(SIDE, SIDE))
        write(folder, "one." + ext, make(1, 1))
        print("bomb.%s one.%s %d %d 3 1" % (ext, ext, SIDE, SIDE))
    jpeg(folder, "bomb.jpg", SIDE, SIDE)
    jpeg(folder, "one.jpg", 1, 1)
    print("bomb.jpg one.jpg %d %d 3 1" % (SIDE, SIDE))
    write(folder, "bomb.tif", tiff_strip_claim(SIDE, SIDE))
    write(folder, "one.tif", tiff_strip_claim(1, 1))
    print("bomb.tif one.tif %d %d 0 1" % (SIDE, SIDE))
    write(folder, "far-frame.gif", gif(1, 1, [(0, 0, 1, 1), (20999, 20999, 1, 1)]))
    write(folder, "one.gif", gif(1, 1, [(0, 0, 1, 1)]))
    print("far-frame.gif one.gif 1 1 4 1")
    write(folder, "big-screen.gif", gif(SIDE, SIDE, [(0, 0, 1, 1)] * 3))
    print("big-screen.gif one.gif %d %d 4 3" % (SIDE, SIDE))
    write(folder, "many-frames.gif", gif(1, 1, [(0, 0, 1, 1)] * 2000))
    print("many-frames.gif one.gif 1 1 4 2000")
    write(folder, "many.ico", icon(4000))
    write(folder, "one.ico", icon(1))
    print("many.ico one.ico 1 1 4 4000")
    write(folder, "many.dcx", dcx(1023))
    write(folder, "one.dcx", dcx(1))
    print("many.dcx one.dcx 1 1 3 1023")


if __name__ == "__main__":
    main()

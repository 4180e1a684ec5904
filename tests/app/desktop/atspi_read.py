"""Reads the running window over AT-SPI, as a screen reader does.

Starts QUILLMERE with two pictures, reads the names of the Images Palette's
entries and the easel's description of its page. Exits 0 when both read as
expected.

Usage: atspi_read.py QUILLMERE FOLDER OUTDIR
"""
import os
import struct
import subprocess
import sys
import time
import zlib

import gi
import pyatspi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def write_png(path, width, height, rgb):
    """A plain RGB PNG of one colour."""
    row = b"\x00" + bytes(rgb) * width
    raw = zlib.compress(row * height)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", raw) + chunk(b"IEND", b""))


def fail(message):
    print("FAILED: " + message, file=sys.stderr)
    sys.exit(1)


def wait_for(seconds, find):
    """Calls `find` until it returns something, for at most `seconds`."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        try:
            found = find()
        except Exception:  # the tree changes while it is read
            found = None
        if found:
            return found
        time.sleep(0.2)
    return None


def walk(node, depth=0):
    """Every accessible below `node`, depth first (the window is shallow)."""
    if node is None or depth > 30:
        return
    yield node
    for i in range(node.childCount):
        yield from walk(node.getChildAtIndex(i), depth + 1)


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name.lower() == "quillmere":
            return app
    return None


def named(app, roles, name):
    for node in walk(app):
        if node.getRole() in roles and node.name == name:
            return node
    return None


def main():
    program, folder, out = sys.argv[1:4]
    pictures = [("red.png", 64, 48, (255, 0, 0)), ("tall blue.png", 30, 90, (0, 0, 255))]
    paths = []
    for name, width, height, rgb in pictures:
        path = os.path.join(folder, name)
        write_png(path, width, height, rgb)
        paths.append(path)
    log = open(os.path.join(out, "atspi-program.log"), "w")
    window = subprocess.Popen([program] + paths, stdout=log, stderr=log)
    try:
        app = wait_for(60, application)
        if app is None:
            fail("Quillmere does not show on the accessibility bus")
        # Read what the window shows now, not what a cache kept.
        app.set_cache_mask(Atspi.Cache.NONE)
        images = wait_for(30, lambda: named(app, [pyatspi.ROLE_LIST], "Images Palette"))
        if images is None:
            fail("no list named Images Palette")
        entries = wait_for(30, lambda: [images.getChildAtIndex(i).name for i in range(images.childCount)]
                           if images.childCount == 2 else None)
        expected = ["Frame 1, red.png, 64 x 48", "Frame 2, tall blue.png, 30 x 90"]
        print("Images Palette:", entries)
        if entries != expected:
            fail("the entries read %r, not %r" % (entries, expected))

        # The easel: a canvas described by its page.
        easel = named(app, [pyatspi.ROLE_CANVAS], "Easel")
        if easel is None:
            fail("no canvas named Easel")
        print("Easel:", easel.description)
        subprocess.run(["import", "-window", "root", os.path.join(out, "atspi-window.png")], check=False)
        if easel.description != "A page 210.0 mm wide and 297.0 mm high with 0 object(s), 0 selected":
            fail("the easel reads %r" % (easel.description,))
    finally:
        window.terminate()
        try:
            window.wait(20)
        except subprocess.TimeoutExpired:
            window.kill()
    print("AT-SPI read the palette and the easel")


if __name__ == "__main__":
    main()

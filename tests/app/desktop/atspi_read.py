"""Reads and works the running window over AT-SPI, as a screen reader does.

Starts QUILLMERE with two pictures, reads the names of the Images Palette's
entries and the easel's description of its page; chooses the text tool
through its accessible action, makes a text box with Enter on the easel and
types into it, and reads the box's text back, hearing its name change; then
walks to the box with Tab and hears the focus go to it, selected. Exits 0
when all of it reads as expected.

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
from gi.repository import Atspi, GLib  # noqa: E402

# What the program announced, as (event type, name of its source).
heard = []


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
    """Calls `find` until it returns something, for at most `seconds`; the
    announcements that come meanwhile are heard."""
    deadline = time.time() + seconds
    context = GLib.MainContext.default()
    while time.time() < deadline:
        while context.iteration(False):
            pass
        try:
            found = find()
        except Exception:  # the tree changes while it is read
            found = None
        if found:
            return found
        time.sleep(0.1)
    return None


def hear(event):
    try:
        source = event.source.name if event.source is not None else None
    except Exception:  # gone already
        source = None
    heard.append((event.type, source))


def has_state(node, state):
    return node.getState().contains(state)


def act(node, action):
    """Does the accessible action of that name, as a screen reader's command."""
    actions = node.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    if action not in names:
        fail("%r offers %r, not %r" % (node.name, names, action))
    actions.doAction(names.index(action))


def key(*keys):
    subprocess.run(["xdotool", "key", "--clearmodifiers"] + list(keys), check=True)


def check_text_box(app, easel, out):
    """The text tool chosen by its action, a text box made and typed by
    keyboard, read back; then the focus walked to it."""
    tool = named(app, [pyatspi.ROLE_CHECK_BOX], "Add Text...")
    if tool is None:
        fail("no check box named Add Text...")
    act(tool, "Toggle")
    if not wait_for(10, lambda: has_state(tool, pyatspi.STATE_CHECKED)):
        fail("the text tool is not checked after its action")
    easel.queryComponent().grabFocus()
    if not wait_for(10, lambda: has_state(easel, pyatspi.STATE_FOCUSED)):
        fail("the easel does not take the focus")
    # Enter with the text tool makes a text box, open for typing.
    key("Return")
    if not wait_for(20, lambda: easel.childCount == 1):
        fail("Enter with the text tool made no object (the tool's action did not choose it?)")
    subprocess.run(["xdotool", "type", "--delay", "30", "Hello"], check=True)
    box = easel.getChildAtIndex(0)
    if not wait_for(20, lambda: box.name == "Text box: Hello"):
        fail("the text box reads %r" % (box.name,))
    print("Text box:", box.name)
    subprocess.run(["import", "-window", "root", os.path.join(out, "atspi-text-box.png")], check=False)
    if not wait_for(10, lambda: ("object:property-change:accessible-name", "Text box: Hello") in heard):
        fail("the text box's name change was not heard: %r" % (heard,))

    # Esc ends the edit, Esc again empties the selection; Tab selects the
    # box again and the focus goes to it.
    key("Escape")
    key("Escape")
    if not wait_for(10, lambda: not has_state(box, pyatspi.STATE_SELECTED)):
        fail("the text box stays selected after Esc, Esc")
    heard.clear()
    key("Tab")
    if not wait_for(10, lambda: has_state(box, pyatspi.STATE_SELECTED)):
        fail("Tab on the easel did not select the text box")
    if not wait_for(10, lambda: ("focus:", "Text box: Hello") in heard):
        fail("the focus was not heard going to the text box: %r" % (heard,))
    print("Heard the focus go to the text box, selected")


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
    for kind in ("focus:", "object:property-change:accessible-name"):
        pyatspi.Registry.registerEventListener(hear, kind)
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
        check_text_box(app, easel, out)
    finally:
        window.terminate()
        try:
            window.wait(20)
        except subprocess.TimeoutExpired:
            window.kill()
    print("AT-SPI read the palette, the easel and a text box typed by keyboard")


if __name__ == "__main__":
    main()

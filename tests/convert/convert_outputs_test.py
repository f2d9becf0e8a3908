#!/usr/bin/env python3
"""veld convert, run as a user runs it, on small files made here: what it does
with an input it cannot write as JSON, with an output that is one of its
inputs, with a symbolic link where an output goes, and with regions outside
their image. Needs no corpus.

usage: convert_outputs_test.py VELD
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

veld = os.path.abspath(sys.argv[1])
failures = []
checks = 0


def check(ok, what):
    global checks
    checks += 1
    if not ok:
        failures.append(what)
        print("FAILED:", what)


def run(*args, cwd=None):
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    return subprocess.run([veld, "convert", *args], capture_output=True, cwd=cwd, env=env)


def own_file(name, regions=(("paragraph", "1,1,20,1,20,20,1,20"),), width=100, height=50):
    """Bytes of a file of the tool's own dialect; `name` and the types are bytes."""
    body = b"".join(b"<textRegion><regionID>%d</regionID><regionType>%s</regionType>"
                    b"<regionCoordinate>%s</regionCoordinate></textRegion>"
                    % (i, t if isinstance(t, bytes) else t.encode(), p.encode())
                    for i, (t, p) in enumerate(regions))
    return (b"<annotation><imageName>%s</imageName><imageWidth>%d</imageWidth>"
            b"<imageHeight>%d</imageHeight>%s</annotation>" % (name, width, height, body))


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    return path


def read(path):
    with open(path, "rb") as f:
        return f.read()


def load_json(path):
    """The JSON file at `path`; {} when there is none or it does not parse."""
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


def snapshot(folder):
    """Every entry under `folder`: its kind and, for a file, its bytes."""
    found = {}
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(root, name)
            if os.path.islink(path):
                found[path] = ("link", os.readlink(path))
            elif os.path.isfile(path):
                found[path] = ("file", read(path))
            else:
                found[path] = ("folder",)
    return found


tmp = tempfile.mkdtemp()

# --- An image name that JSON cannot hold: that file is reported by name, the
# others are written, the exit is 1. A region type that is not UTF-8 is no
# name any category can have and is left out.
folder = os.path.join(tmp, "utf8")
good = [write(os.path.join(folder, "good%d.xml" % i), own_file(b"good%d.jpg" % i)) for i in (1, 2)]
for what, name in [("a Latin-1 byte", b"Seite\xfc.jpg"), ("an overlong form", b"a\xc0\xaf.jpg"),
                   ("a surrogate", b"x\xed\xa0\x80.jpg"), ("a cut-off sequence", b"page\xe2\x82")]:
    bad = write(os.path.join(folder, "bad.xml"), own_file(name))
    out = os.path.join(folder, "set.json")
    result = run("--to", "coco", "--output", out, good[0], bad, good[1])
    err = result.stderr.decode(errors="replace")
    check(result.returncode == 1, "%s: exit 1, not %d" % (what, result.returncode))
    check(("veld convert: %s: the image name is not well-formed UTF-8" % bad) in err,
          "%s: reported by name: %s" % (what, err))
    check(b"Converted 2 of 3 files to coco; 1 failed." in result.stdout,
          "%s: summary: %s" % (what, result.stdout))
    coco = load_json(out)
    check([i["file_name"] for i in coco.get("images", [])] == ["good1.jpg", "good2.jpg"],
          "%s: the other files are written" % what)
typed = write(os.path.join(folder, "typed.xml"),
              own_file(b"t.jpg", [(b"para\xffgraph", "1,1,5,1,5,5"), ("title", "1,1,5,1,5,5")]))
result = run("--to", "coco", "--output", os.path.join(folder, "typed.json"), typed)
check(result.returncode == 0, "a region type that is not UTF-8: exit 0: %s" % result.stderr)
check(b"1 regions left out (without points, of a type that is not UTF-8" in result.stdout,
      "a region type that is not UTF-8 is left out: %s" % result.stdout)
check(len(load_json(os.path.join(folder, "typed.json")).get("annotations", [])) == 1,
      "the other region is written")

# --- No output replaces an input, however the two are spelled: the same
# file is told by its device and inode. COCO refuses the whole run before it
# reads anything; veld and page refuse that one output and convert the rest.
folder = os.path.join(tmp, "same")
for what, make in [
        ("the same name", lambda d: ("in.xml", "in.xml")),
        ("./ before it", lambda d: ("in.xml", "./in.xml")),
        ("a way through a folder and back", lambda d: ("sub/../in.xml", "in.xml")),
        ("a hard link", lambda d: ("in.xml", os.link(os.path.join(d, "in.xml"),
                                                     os.path.join(d, "hard.xml")) or "hard.xml")),
        ("a symbolic link", lambda d: ("in.xml", os.symlink("in.xml", os.path.join(d, "soft.xml"))
                                       or "soft.xml"))]:
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, "sub"))
    write(os.path.join(folder, "in.xml"), own_file(b"in.jpg"))
    other = write(os.path.join(tmp, "other", "other.xml"), own_file(b"other.jpg"))
    given, output = make(folder)
    before = snapshot(folder)
    result = run("--to", "coco", "--output", output, given, other, cwd=folder)
    check(result.returncode == 1, "coco, %s: exit 1, not %d" % (what, result.returncode))
    check(b"is the input" in result.stderr, "coco, %s: said: %s" % (what, result.stderr))
    check(snapshot(folder) == before, "coco, %s: nothing written or replaced" % what)

for to in ("veld", "page"):
    for what, link in [("the input itself", None), ("a hard link", os.link),
                       ("a symbolic link", os.symlink)]:
        shutil.rmtree(folder, ignore_errors=True)
        source = write(os.path.join(folder, "in", "a.xml"), own_file(b"a.jpg"))
        second = write(os.path.join(folder, "in", "b.xml"), own_file(b"b.jpg"))
        out = os.path.join(folder, "out")
        os.makedirs(out)
        if link is None:
            given = os.path.join(out, "a.xml")
            os.rename(source, given)
            given = os.path.join(out, ".", "a.xml")  # spelled another way
        else:
            link(source, os.path.join(out, "a.xml"))
            given = source
        before = read(given)
        result = run("--to", to, "--output", out, given, second)
        check(result.returncode == 1, "%s, %s: exit 1, not %d" % (to, what, result.returncode))
        check(("veld convert: %s: the output %s is the input" % (given, os.path.join(out, "a.xml")))
              .encode() in result.stderr, "%s, %s: said: %s" % (to, what, result.stderr))
        check(read(given) == before, "%s, %s: the input is kept" % (to, what))
        check(os.path.isfile(os.path.join(out, "b.xml")), "%s, %s: the other input is written"
              % (to, what))
        check(sorted(os.listdir(out)) == ["a.xml", "b.xml"], "%s, %s: nothing else is left" %
              (to, what))

# --- A symbolic link where an output goes is replaced by the output; what it
# points to (a file elsewhere, a read-only file, a folder, nothing) is never
# written.
folder = os.path.join(tmp, "links")
for to in ("veld", "page", "coco"):
    for what in ("a file", "a read-only file", "a folder", "nothing"):
        shutil.rmtree(folder, ignore_errors=True)
        source = write(os.path.join(folder, "in", "a.xml"), own_file(b"a.jpg"))
        elsewhere = os.path.join(folder, "elsewhere")
        os.makedirs(elsewhere)
        pointee = os.path.join(elsewhere, "target")
        if what in ("a file", "a read-only file"):
            write(pointee, b"kept")
            if what == "a read-only file":
                os.chmod(pointee, 0o444)
        elif what == "a folder":
            os.makedirs(pointee)
        out = os.path.join(folder, "out")
        os.makedirs(out)
        output = os.path.join(out, "set.json" if to == "coco" else "a.xml")
        os.symlink(pointee, output)
        before = snapshot(elsewhere)
        result = run("--to", to, "--output", output if to == "coco" else out, source)
        check(result.returncode == 0, "%s, a link to %s: exit 0: %s" % (to, what, result.stderr))
        check(not os.path.islink(output) and os.path.isfile(output),
              "%s, a link to %s: replaced by a file" % (to, what))
        check(os.path.isfile(output) and b"a.jpg" in read(output), "%s, a link to %s: the output written" % (to, what))
        check(snapshot(elsewhere) == before, "%s, a link to %s: left as it was" % (to, what))

# --- Regions outside their image: clipped to it, or left out when wholly
# outside, and counted in the summary; every box lies inside its image.
folder = os.path.join(tmp, "clip")
source = write(os.path.join(folder, "page.xml"), own_file(b"page.jpg", [
    ("paragraph", "-5,-5,200,-5,200,20,-5,20"),  # past three sides
    ("title", "10,10,30,10,30,30,10,30"),         # inside
    ("caption", "150,1,160,1,160,20,150,20"),     # wholly right of it
    ("image", "90,40,110,40,110,60,90,60"),       # over the far corner
]))
out = os.path.join(folder, "set.json")
result = run("--to", "coco", "--output", out, source)
check(result.returncode == 0, "clipping: exit 0: %s" % result.stderr)
check(b"2 regions clipped to their image (partly outside it)." in result.stdout and
      b"1 regions left out (wholly outside their image)." in result.stdout,
      "clipping: the summary counts them: %s" % result.stdout)
coco = load_json(out)
check([a["bbox"] for a in coco.get("annotations", [])] == [[0, 0, 100, 20], [10, 10, 20, 20],
                                                   [90, 40, 10, 10]],
      "clipping: boxes %s" % [a["bbox"] for a in coco.get("annotations", [])])
check([a["area"] for a in coco.get("annotations", [])] == [2000, 400, 100], "clipping: areas")
for a in coco.get("annotations", []):
    x, y, w, h = a["bbox"]
    check(x >= 0 and y >= 0 and x + w <= 100 and y + h <= 50, "inside its image: %s" % a["bbox"])
    ring = a["segmentation"][0]
    check(all(0 <= v <= 100 for v in ring[0::2]) and all(0 <= v <= 50 for v in ring[1::2]),
          "segmentation inside its image: %s" % ring)

shutil.rmtree(tmp)
print("%d passed, %d failed" % (checks - len(failures), len(failures)))
sys.exit(1 if failures else 0)

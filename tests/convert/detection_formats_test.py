#!/usr/bin/env python3
"""veld convert to the formats of detection training, checked with the
standard library: COCO holds every region of every input, YOLO and VOC read
back as the regions' boxes, DocLayNet's classes and a class list.

usage: detection_formats_test.py VELD FIXTURES [CORPUS]
FIXTURES is the folder of page-content files of every schema version; the
shared corpus is used as well when it is there.
"""
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

veld, fixtures = sys.argv[1:3]
corpus = sys.argv[3] if len(sys.argv) > 3 else ""
inputs = sorted(glob.glob(os.path.join(fixtures, "*.xml")))
if os.path.isdir(os.path.join(corpus, "page")):
    inputs += sorted(glob.glob(os.path.join(corpus, "page", "*.xml")))
else:
    print("note: the shared corpus is not there; the fixtures only")

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED:", what)


def run(*args):
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    return subprocess.run([veld, "convert", *args], capture_output=True, text=True, env=env)


def local(tag):
    return tag.rsplit("}", 1)[-1]


def regions(path):
    """(kind, box) of every region element with points, document order, read
    independently: elements named ...Region with Coords of points or Points."""
    found = []
    for element in ET.parse(path).iter():
        name = local(element.tag)
        if not name.endswith("Region") or element.get("id") is None:
            continue
        coords = [c for c in element if local(c.tag) == "Coords"]
        if not coords:
            continue
        if coords[0].get("points"):
            points = [tuple(int(float(n)) for n in p.split(","))
                      for p in coords[0].get("points").split()]
        else:
            points = [(int(p.get("x")), int(p.get("y"))) for p in coords[0]
                      if local(p.tag) == "Point"]
        if points:
            found.append((name, points))
    return found


def image_of(path):
    root = ET.parse(path).getroot()
    page = [e for e in root if local(e.tag) == "Page"][0]
    return (os.path.basename(page.get("imageFilename")),
            int(page.get("imageWidth")), int(page.get("imageHeight")))


tmp = tempfile.mkdtemp()
total = sum(len(regions(f)) for f in inputs)

# --- COCO: every region of every input, one category per kind.
coco_file = os.path.join(tmp, "all.json")
result = run("--to", "coco", "--output", coco_file, *inputs)
check(result.returncode == 0, "coco exits 0: " + result.stderr)
coco = json.load(open(coco_file))
check(len(coco["annotations"]) == total,
      "COCO holds all %d regions: %d" % (total, len(coco["annotations"])))
names = [c["name"] for c in coco["categories"]]
check(len(names) == len(set(names)), "one category per kind")
for kind in ("paragraph", "separator", "noise", "map", "credit"):
    check(kind in names, "a category for " + kind)

# The kinds beyond the fixed 23 are numbered in the order they first appear
# in the inputs, and the file is the same bytes for any number of workers.
first_seen = []
for a in coco["annotations"]:
    if a["category_id"] > 23 and a["category_id"] not in first_seen:
        first_seen.append(a["category_id"])
check(first_seen == list(range(24, 24 + len(first_seen))) and
      len(first_seen) == len(names) - 23,
      "the extra kinds in order of first appearance: %s" % first_seen)
for jobs in ("1", "8"):
    again = os.path.join(tmp, "all-%s.json" % jobs)
    result = run("--to", "coco", "--jobs", jobs, "--output", again, *inputs)
    check(result.returncode == 0 and open(again, "rb").read() == open(coco_file, "rb").read(),
          "coco with --jobs %s: the same bytes" % jobs)

# --- DocLayNet: exactly its eleven, the others left out and counted by kind.
dln_file = os.path.join(tmp, "dln.json")
result = run("--to", "coco", "--types", "doclaynet", "--output", dln_file, *inputs)
check(result.returncode == 0, "doclaynet exits 0: " + result.stderr)
dln = json.load(open(dln_file))
check([(c["id"], c["name"]) for c in dln["categories"]] ==
      list(enumerate(["Caption", "Footnote", "Formula", "List-item", "Page-footer",
                      "Page-header", "Picture", "Section-header", "Table", "Text", "Title"],
                     1)), "DocLayNet's eleven in its order: %s" % dln["categories"])
left = [l for l in result.stdout.splitlines() if " regions left out: " in l]
check(len(left) == 1 and "separator" in left[0], "the left-out line: " + result.stdout)
if left:
    count = int(left[0].split()[0])
    parts = left[0].split(": ", 1)[1].split(", ")
    check(sum(int(p.split()[0]) for p in parts) == count, "the kinds add up: " + left[0])
    check(len(dln["annotations"]) + count == total, "every region written or counted")

# --- YOLO: one label file per image stem, classes.txt, boxes read back.
yolo = os.path.join(tmp, "yolo")
result = run("--to", "yolo", "--output", yolo, *inputs)
check(result.returncode == 0, "yolo exits 0: " + result.stderr)
for jobs in ("1", "8"):
    again = os.path.join(tmp, "yolo-%s" % jobs)
    result = run("--to", "yolo", "--jobs", jobs, "--output", again, *inputs)
    check(result.returncode == 0 and
          all(open(os.path.join(again, n), "rb").read() == open(os.path.join(yolo, n), "rb").read()
              for n in os.listdir(yolo)) and sorted(os.listdir(again)) == sorted(os.listdir(yolo)),
          "yolo with --jobs %s: the same files" % jobs)
classes = open(os.path.join(yolo, "classes.txt")).read().splitlines()
check(classes == names[:len(classes)] and len(classes) >= 23, "the classes are COCO's")
for f in inputs:
    name, width, height = image_of(f)
    label = os.path.join(yolo, os.path.splitext(name)[0] + ".txt")
    check(os.path.exists(label), "a label file for " + name)
    if not os.path.exists(label):
        continue
    lines = open(label).read().splitlines()
    expected = regions(f)
    check(len(lines) == len(expected), "%s: %d lines for %d regions" %
          (label, len(lines), len(expected)))
    for line, (kind, points) in zip(lines, expected):
        c, cx, cy, w, h = line.split()
        xs = [min(max(p[0], 0), width) for p in points]
        ys = [min(max(p[1], 0), height) for p in points]
        check(abs(float(cx) * width - (min(xs) + max(xs)) / 2) < 0.01 and
              abs(float(w) * width - (max(xs) - min(xs))) < 0.01 and
              abs(float(cy) * height - (min(ys) + max(ys)) / 2) < 0.01 and
              abs(float(h) * height - (max(ys) - min(ys))) < 0.01, "%s: %s" % (label, line))

# --- A class list: its classes only; others left out and counted.
listed = os.path.join(tmp, "listed.txt")
open(listed, "w").write("paragraph\r\ntitle\r\n")
result = run("--to", "yolo", "--classes", listed, "--output", os.path.join(tmp, "y2"), *inputs)
check(result.returncode == 0, "yolo --classes exits 0: " + result.stderr)
check(open(os.path.join(tmp, "y2", "classes.txt")).read() == "paragraph\ntitle\n", "classes.txt")
check(" regions left out: " in result.stdout, "the kinds left out are counted: " + result.stdout)
for bad, why in [("", "names no class"), ("paragraph\nparagraph\n", "line 2")]:
    open(listed, "w").write(bad)
    result = run("--to", "yolo", "--classes", listed, "--output", os.path.join(tmp, "y3"),
                 *inputs)
    check(result.returncode == 1 and listed in result.stderr and why in result.stderr,
          "a bad class list is an error naming it: " + result.stderr)
result = run("--to", "yolo", "--classes", os.path.join(tmp, "none.txt"), "--output", tmp, *inputs)
check(result.returncode == 1 and "none.txt" in result.stderr, "a missing class list")
check(run("--to", "page", "--types", "doclaynet", "--output", tmp, *inputs).returncode == 2,
      "--types is for coco and yolo")

# --- VOC: written, read back as the same boxes (through veld again).
voc = os.path.join(tmp, "voc")
result = run("--to", "voc", "--output", voc, *inputs)
check(result.returncode == 0, "voc exits 0: " + result.stderr)
back = os.path.join(tmp, "back")
result = run("--to", "veld", "--output", back, *glob.glob(os.path.join(voc, "*.xml")))
check(result.returncode == 0, "VOC is read back: " + result.stderr)
for f in inputs:
    root = ET.parse(os.path.join(voc, os.path.basename(f))).getroot()
    boxes = [tuple(int(o.find("bndbox").find(k).text) for k in ("xmin", "ymin", "xmax", "ymax"))
             for o in root.findall("object")]
    expected = [(min(p[0] for p in pts), min(p[1] for p in pts),
                 max(p[0] for p in pts), max(p[1] for p in pts)) for _, pts in regions(f)]
    expected = [(a, b, c + (c == a), d + (d == b)) for a, b, c, d in expected]
    check(boxes == expected, "VOC boxes of " + f)
    own = ET.parse(os.path.join(back, os.path.basename(f))).getroot()
    read = []
    for r in own:
        if r.find("regionCoordinate") is None:
            continue
        n = [int(v) for v in r.find("regionCoordinate").text.split(",")]
        read.append((n[0], n[1], n[4], n[5]))
    check(read == boxes, "VOC read back as its boxes: " + f)
bad = os.path.join(tmp, "bad_voc.xml")
open(bad, "w").write("<annotation><folder>f</folder><filename>a.jpg</filename><size><width>9"
                     "</width><height>9</height></size><object><name>dog</name><bndbox><xmin>5"
                     "</xmin><ymin>1</ymin><xmax>5</xmax><ymax>4</ymax></bndbox></object>"
                     "</annotation>")
result = run("--to", "veld", "--output", os.path.join(tmp, "bad"), bad)
check(result.returncode == 1 and "xmax 5 is not past xmin 5" in result.stderr,
      "a VOC box of no width is refused with a word: " + result.stderr)

shutil.rmtree(tmp)
print("%d failed" % len(failures))
sys.exit(1 if failures else 0)

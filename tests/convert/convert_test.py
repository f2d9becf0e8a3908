#!/usr/bin/env python3
"""veld convert, run as a user runs it, checked with tools of its own: xmllint
for the schema and canonical XML, the standard library for XML and JSON.

usage: convert_test.py VELD CORPUS SCHEMA
Exits 77 (skipped) when the shared corpus or xmllint is not there.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

veld, corpus, schema = sys.argv[1:4]
if not os.path.isdir(os.path.join(corpus, "page")) or not shutil.which("xmllint"):
    print("skipped: the shared corpus (../shared/corpus) or xmllint is missing")
    sys.exit(77)

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED:", what)


def run(*args):
    env = dict(os.environ)
    env.pop("DISPLAY", None)  # no display: converting must not need one
    return subprocess.run([veld, "convert", *args], capture_output=True, text=True, env=env)


def canonical(path):
    text = subprocess.run(["xmllint", "--c14n", path], capture_output=True, check=True).stdout
    return re.sub(rb"<(\w+:)?LastChange>[^<]*</(\w+:)?LastChange>", b"", text)


def valid(path):
    return subprocess.run(["xmllint", "--noout", "--schema", schema, path],
                          capture_output=True).returncode == 0


REGIONS = {"TextRegion", "ImageRegion", "LineDrawingRegion", "GraphicRegion", "TableRegion",
           "ChartRegion", "SeparatorRegion", "MathsRegion", "ChemRegion", "MusicRegion",
           "AdvertRegion", "NoiseRegion", "UnknownRegion", "CustomRegion", "MapRegion"}


def local(tag):
    return tag.rsplit("}", 1)[-1]


def page_regions(path):
    """(element, points) of every region, document order."""
    found = []
    for element in ET.parse(path).iter():
        if local(element.tag) in REGIONS:
            coords = [c for c in element if local(c.tag) == "Coords"][0]
            points = [tuple(int(float(n)) for n in p.split(","))
                      for p in coords.get("points").split()]
            found.append((local(element.tag), points))
    return found


def texts(path):
    return [e.text for e in ET.parse(path).iter() if local(e.tag) == "Unicode"]


tmp = tempfile.mkdtemp()
pages = sorted(os.path.join(corpus, "page", f) for f in os.listdir(os.path.join(corpus, "page")))
polygon_all = sorted(os.path.join(corpus, "labelme", f)
                     for f in os.listdir(os.path.join(corpus, "labelme")) if f.endswith(".xml"))


def states_size(path):
    size = ET.parse(path).getroot().find("imagesize")
    return size is not None and len(size) >= 2 and all((e.text or "").strip() for e in size[:2])


# A file that states no image size cannot be converted without its image.
polygon_files = [f for f in polygon_all if states_size(f)]
sizeless = [f for f in polygon_all if not states_size(f)]

# Page-content files to page-content files.
out = os.path.join(tmp, "page")
result = run("--to", "page", "--output", out, *pages)
check(result.returncode == 0, "page to page exits 0: " + result.stderr)
check(re.search(r"^Converted 8 of 8 files to page; 0 failed\.", result.stdout, re.M) is not None,
      "summary line: " + result.stdout)
for source in pages:
    target = os.path.join(out, os.path.basename(source))
    check(valid(target), "valid against the 2019 schema: " + target)
    if "2019-07-15" in open(source, encoding="utf-8").read(400):
        check(canonical(source) == canonical(target), "same document: " + target)
    else:
        check(page_regions(source) == page_regions(target), "same regions: " + target)
        check(texts(source) == texts(target), "same text: " + target)

# The polygon dialect to new page-content files, and on to the own dialect.
out = os.path.join(tmp, "from-polygons")
result = run("--to", "page", "--output", out, *polygon_all)
for source in polygon_files:
    check(valid(os.path.join(out, os.path.basename(source))), "valid: polygon file " + source)
for source in sizeless:
    check(source + ": the image size" in result.stderr, "reported: no size in " + source)
check(result.returncode == (1 if sizeless else 0), "exit of the polygon batch")

# The own dialect to page-content and back gives the same bytes.
own = os.path.join(tmp, "own")
run("--to", "veld", "--output", own, *polygon_files, *pages)
page_again = os.path.join(tmp, "own-page")
run("--to", "page", "--output", page_again, *[os.path.join(own, f) for f in os.listdir(own)])
own_again = os.path.join(tmp, "own-again")
run("--to", "veld", "--output", own_again,
    *[os.path.join(page_again, f) for f in os.listdir(page_again)])
for name in os.listdir(own):
    first = open(os.path.join(own, name), "rb").read()
    check(first == open(os.path.join(own_again, name), "rb").read(),
          "own -> page -> own keeps the bytes: " + name)
    check(valid(os.path.join(page_again, name)), "valid: page from own " + name)

# COCO of the polygon and page-content files, checked against the inputs.
TYPES = ["paragraph", "pageheader", "title", "subtitle", "pagefooter", "footnote", "pagenumber",
         "textonmargin", "caption", "image", "linedrawing", "graphic", "table", "chart", "maths",
         "music", "chem"]
coco_file = os.path.join(tmp, "set.json")
inputs = polygon_files + pages
result = run("--to", "coco", "--output", coco_file, *inputs)
check(result.returncode == 0, "coco exits 0: " + result.stderr)
coco = json.load(open(coco_file))
check([c["id"] for c in coco["categories"]] == list(range(1, len(coco["categories"]) + 1)),
      "category ids from 1")
check([c["name"] for c in coco["categories"]][:17] == TYPES, "the types first, in table order")
check([c["name"] for c in coco["categories"]][17:23] ==
      ["separator", "noise", "advert", "map", "custom", "unknown"],
      "then the kinds files bring")
rest = [c["name"] for c in coco["categories"]][23:]
first_seen = []
for entry in coco["annotations"]:
    if entry["category_id"] > 23 and entry["category_id"] not in first_seen:
        first_seen.append(entry["category_id"])
check(first_seen == list(range(24, 24 + len(rest))),
      "then the other kinds in the order they first appear: %s" % first_seen)
check([i["id"] for i in coco["images"]] == list(range(1, len(inputs) + 1)), "one image a file")
for image, source in zip(coco["images"], inputs):
    root = ET.parse(source).getroot()
    if local(root.tag) == "PcGts":
        page = [e for e in root if local(e.tag) == "Page"][0]
        size = (int(page.get("imageWidth")), int(page.get("imageHeight")))
        name = os.path.basename(page.get("imageFilename").replace("\\", "/"))
    else:
        s = root.find("imagesize")
        size = (int(s[1].text), int(s[0].text))
        name = root.find("filename").text
    check((image["file_name"], image["width"], image["height"]) == (name, *size),
          "image fields of " + source)
pages_json = [a for a in coco["annotations"] if a["image_id"] > len(polygon_files)]
expected = []
for number, source in enumerate(pages, len(polygon_files) + 1):
    for element, points in page_regions(source):
        expected.append((number, element, points))
got = {(a["image_id"], tuple(a["segmentation"][0])): a for a in pages_json}
for number, element, points in expected:
    flat = tuple(v for p in points for v in p)
    a = got.get((number, flat))
    check(a is not None, "region %s of image %d is in the COCO file" % (element, number))
    if a is None:
        continue
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    check(a["bbox"] == [min(xs), min(ys), max(xs) - min(xs), max(ys) - min(ys)], "bbox")
    area = abs(sum(points[i][0] * points[(i + 1) % len(points)][1] -
                   points[(i + 1) % len(points)][0] * points[i][1]
                   for i in range(len(points)))) / 2
    check(abs(a["area"] - area) < 1e-6, "area")
    check(a["iscrowd"] == 0, "iscrowd")
check(len(got) == len(pages_json), "no two annotations with one polygon")
ids = [a["id"] for a in coco["annotations"]]
check(ids == list(range(1, len(ids) + 1)), "annotation ids")
for a in coco["annotations"]:
    check(1 <= a["category_id"] <= len(coco["categories"]), "category of annotation %d" % a["id"])

# A bad file among good ones: reported, the batch goes on, the exit is 1.
bad = os.path.join(tmp, "bad.xml")
open(bad, "w").write("<PcGts><Page imageFilename='a.jpg'><TextRegion id='r'>"
                     "<Coords points='1,2 x,4'/></TextRegion></Page></PcGts>")
result = run("--to", "veld", "--output", os.path.join(tmp, "batch"), pages[0], bad, pages[1])
check(result.returncode == 1, "a failed file makes the exit 1")
check(bad in result.stderr and "is not a number" in result.stderr, "the error names the file")
check(len(os.listdir(os.path.join(tmp, "batch"))) == 2, "the good files are converted")
check(run("--to", "pdf", "--output", tmp, bad).returncode == 2, "a wrong command line exits 2")

shutil.rmtree(tmp)
print("%d passed, %d failed" % (0 if failures else 1, len(failures)))
sys.exit(1 if failures else 0)

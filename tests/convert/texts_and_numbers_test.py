#!/usr/bin/env python3
"""veld convert on files whose texts XML cannot hold, or whose coordinates are
no plain numbers: each such file fails with one line that names it and the
text or region, and writes nothing; every file that is written is well-formed
for Python's own XML reader (expat), which refuses what XML cannot hold, and
reads back as the texts and points it was converted from.

usage: texts_and_numbers_test.py VELD
"""
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

veld = sys.argv[1]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED:", what)


def own(name, region_type, coordinates):
    return (b"<annotation><imageName>" + name + b"</imageName><imageWidth>100</imageWidth>"
            b"<imageHeight>80</imageHeight>\n<textRegion><regionID>0</regionID><regionType>" +
            region_type + b"</regionType>\n<regionCoordinate>" + coordinates +
            b"</regionCoordinate></textRegion></annotation>\n")


def page(points, text=b"x"):
    return (b'<?xml version="1.0" encoding="UTF-8"?>\n<PcGts xmlns="http://schema.primaresearch'
            b'.org/PAGE/gts/pagecontent/2019-07-15"><Page imageFilename="a.jpg" imageWidth="100"'
            b' imageHeight="80"><TextRegion id="r1"><Coords points="' + points + b'"/><TextEquiv>'
            b"<Unicode>" + text + b"</Unicode></TextEquiv></TextRegion></Page></PcGts>\n")


BOX = b"1,2,30,2,30,40,1,40"
# (file name, bytes, formats it fails for, a part of the one line of its
# failure; "" when it converts)
CASES = [
    ("latin1-name.xml", own(b"caf\xe9.jpg", b"title", BOX), {"veld", "page"},
     'the image name holds the byte 0xE9, which is not UTF-8 (after "caf")'),
    # A page-content file writes such a type escaped in custom ("\u0001").
    ("control-type.xml", own(b"a.jpg", b"ti&#x01;tle", BOX), {"veld"},
     'the type of region "0" holds the control character U+0001 (after "ti")'),
    ("exponent.xml", own(b"a.jpg", b"title", b"1,2,1e9,2,30,40,1,40"), {"veld", "page"},
     'the region "textRegion" on line 2, its "regionCoordinate" on line 3: number 3 of the '
     'coordinate list: "1e9" is not a number'),
    ("hex.xml", own(b"a.jpg", b"title", b"0x10,2,30,2"), {"veld", "page"},
     '"0x10" is not a number'),
    ("tab-between-points.xml", own(b"a.jpg", b"title", b"1,2&#x09;30,2,30,40"), {"veld", "page"},
     "number 2 of the coordinate list"),
    ("nbsp-points.xml", page(b"1,2 30,2\xc2\xa030,40 1,40"), {"veld", "page"},
     'the region "TextRegion" "r1": point 2 of its "Coords"'),
    ("form-feed-text.xml", page(b"1,2 30,2 30,40 1,40", b"page&#12;break"), {"page"},
     'the text in "Unicode" inside "TextRegion" "r1" holds a form feed'),
    ("tabs-kept.xml", own(b"scan&#x09;1.jpg", b"two&#x0A;lines", BOX), set(), ""),
    ("xml-white-space-points.xml", page(b"1,2&#9;30,2&#10;30,40&#13;1,40"), set(), ""),
]


def regions(path):
    """(image name, [(type or None, points)]) of a written file."""
    root = ET.parse(path).getroot()
    local = lambda e: e.tag.rsplit("}", 1)[-1]
    if local(root) == "annotation":
        found = []
        for r in root:
            if r.find("regionCoordinate") is not None:
                numbers = [int(n) for n in r.find("regionCoordinate").text.split(",")]
                found.append((r.find("regionType").text, list(zip(numbers[::2], numbers[1::2]))))
        return root.find("imageName").text, found
    found = []
    for e in root.iter():
        if local(e).endswith("Region"):
            coords = next(c for c in e if local(c) == "Coords")
            found.append((None, [tuple(int(n) for n in p.split(","))
                                 for p in coords.get("points").split()]))
        if local(e) == "Page":
            name = e.get("imageFilename")
    return name, found


with tempfile.TemporaryDirectory() as work:
    inputs = os.path.join(work, "in")
    os.mkdir(inputs)
    for name, data, _, _ in CASES:
        with open(os.path.join(inputs, name), "wb") as f:
            f.write(data)
    for to in ("veld", "page"):
        out = os.path.join(work, "out-" + to)
        files = [os.path.join(inputs, c[0]) for c in CASES]
        result = subprocess.run([veld, "convert", "--to", to, "--output", out, *files],
                                capture_output=True, text=True, errors="replace")
        lines = result.stderr.splitlines()
        written = set(os.listdir(out))
        for name, data, fails, reason in CASES:
            said = [l for l in lines if l.startswith("veld convert: " + os.path.join(inputs, name))]
            if to in fails:
                check(len(said) == 1 and reason in said[0],
                      f"{to}, {name}: one line with {reason!r}, got {said}")
                check(name not in written, f"{to}, {name}: nothing written")
                continue
            check(not said, f"{to}, {name}: converted, got {said}")
            path = os.path.join(out, name)
            try:
                image, found = regions(path)
            except ET.ParseError as error:
                check(False, f"{to}, {name}: not well-formed XML: {error}")
                continue
            # An input that holds what XML cannot hold is no XML for expat.
            try:
                source = ET.fromstring(data) if data.startswith(b"<annotation>") else None
            except ET.ParseError:
                source = None
            if source is not None:
                check(image == source.find("imageName").text, f"{to}, {name}: the image name")
                if to == "veld":
                    check(found[0][0] == source.find("textRegion/regionType").text,
                          f"{to}, {name}: the type")
            check(found and found[0][1] == [(1, 2), (30, 2), (30, 40), (1, 40)],
                  f"{to}, {name}: the points, got {found}")
        failed = sum(1 for c in CASES if to in c[2])
        check(result.stdout.startswith(f"Converted {len(CASES) - failed} of {len(CASES)} files"),
              f"{to}: the summary, got {result.stdout!r}")

if failures:
    sys.exit(1)
print("all passed")

#!/usr/bin/env python3
"""veld convert --to page, run as a user runs it, on page-content files: a
file in the 2019 schema comes out as the same bytes (its line ends, its
entities, its carriage returns in texts, its encoding); one of an older
schema differs in its namespace, its scripts' names and LastChange only.

usage: page_bytes_kept_test.py VELD CORPUS
The files made here are always checked; the shared corpus's when it is there.
"""
import os
import re
import subprocess
import sys
import tempfile

veld, corpus = sys.argv[1:3]
failures = []
checked = 0


def check(ok, what):
    global checked
    checked += 1
    if not ok:
        failures.append(what)
        print("FAILED:", what)


NS = b"http://schema.primaresearch.org/PAGE/gts/pagecontent/2019-07-15"
MADE = {
    # CR LF line ends, carriage returns in a text and an attribute, entities
    # of the file's own in a text and an attribute.
    "crlf-entities.xml": (
        b'<?xml version="1.0" encoding="UTF-8"?>\r\n'
        b'<!DOCTYPE PcGts [\r\n  <!ENTITY greeting "Gr&#252;&#223;e &amp; mehr">\r\n'
        b'  <!ENTITY kind "caption">\r\n]>\r\n'
        b'<PcGts xmlns="' + NS + b'">\r\n'
        b"  <Metadata><Creator>x</Creator><Created>2020-01-01T00:00:00</Created>"
        b"<LastChange>2020-01-01T00:00:00</LastChange></Metadata>\r\n"
        b'  <Page imageFilename="a.jpg" imageWidth="100" imageHeight="100">\r\n'
        b'    <TextRegion id="r1" type="&kind;" comments="a&#13;&#10;b">\r\n'
        b'      <Coords points="1,1 40,1 40,20 1,20"/>\r\n'
        b"      <TextEquiv><Unicode>&greeting;&#13;\r\nzwei</Unicode></TextEquiv>\r\n"
        b"    </TextRegion>\r\n  </Page>\r\n</PcGts>\r\n"
    ),
    # Latin-1, as its declaration says.
    "latin1.xml": (
        b'<?xml version="1.0" encoding="ISO-8859-1"?>\n'
        b'<PcGts xmlns="' + NS + b'"><Metadata><Creator>Gr\xfc\xdfe</Creator>'
        b"<Created>2020-01-01T00:00:00</Created><LastChange>2020-01-01T00:00:00</LastChange>"
        b'</Metadata><Page imageFilename="a.jpg" imageWidth="100" imageHeight="100">'
        b'<TextRegion id="r1" custom="structure {type:\xfcber;}"><Coords points="1,1 40,1 40,20 1,20"/>'
        b"<TextEquiv><Unicode>\xe4\xf6\xfc</Unicode></TextEquiv></TextRegion></Page></PcGts>\n"
    ),
}


def masked(text):
    """The text with the schema dates of its namespaces, the names of its
    scripts and its LastChange left out: what converting a file of an older
    schema changes."""
    text = re.sub(rb"(/PAGE/gts/pagecontent/)\d{4}-\d{2}-\d{2}", rb"\1", text)
    text = re.sub(rb'((primary|secondary)Script=")[^"]*"', rb'\1"', text)
    return re.sub(rb"(<(\w+:)?LastChange>)[^<]*(</(\w+:)?LastChange>)", rb"\1\3", text)


with tempfile.TemporaryDirectory() as tmp:
    inputs = os.path.join(tmp, "in")
    os.mkdir(inputs)
    files = []
    for name, data in MADE.items():
        path = os.path.join(inputs, name)
        with open(path, "wb") as f:
            f.write(data)
        files.append(path)
    page_folder = os.path.join(corpus, "page")
    if os.path.isdir(page_folder):
        files += sorted(os.path.join(page_folder, f) for f in os.listdir(page_folder))
    else:
        print("The shared corpus is left out: %s is missing." % page_folder)
    out = os.path.join(tmp, "out")
    result = subprocess.run([veld, "convert", "--to", "page", "--output", out, *files],
                            capture_output=True, text=True)
    check(result.returncode == 0, "convert exits 0: " + result.stderr)
    for source in files:
        with open(source, "rb") as f:
            before = f.read()
        target = os.path.join(out, os.path.basename(source))
        if not os.path.exists(target):
            check(False, "written: " + target)
            continue
        with open(target, "rb") as f:
            after = f.read()
        if NS in before[:2000]:
            check(after == before, "the same bytes: " + source)
        else:
            check(after != before and masked(after) == masked(before),
                  "only the namespace, scripts and LastChange changed: " + source)

print("%d passed, %d failed" % (checked - len(failures), len(failures)))
sys.exit(1 if failures else 0)

#!/usr/bin/env python3
"""veld compare, run as a user runs it, on small files made here: its figures
against a computation of its own (exact fractions, not the tool's code), on
pages with shifted, missing, extra and retyped regions, a page on one side
only and sides in two formats; the JSON's key names; the exit codes and the
bad inputs. Needs no corpus.

usage: compare_test.py VELD
"""
import json
import os
import subprocess
import sys
import tempfile
from fractions import Fraction

veld = os.path.abspath(sys.argv[1])
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED:", what)


def run(*args):
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    return subprocess.run([veld, "compare", *map(str, args)], capture_output=True, text=True,
                          env=env)


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


def corners(box):
    x0, y0, x1, y1 = box
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


def own_file(image, regions):
    """The tool's own dialect: `regions` a list of (type, points)."""
    body = "".join("<textRegion><regionID>%d</regionID><regionType>%s</regionType>"
                   "<regionCoordinate>%s</regionCoordinate></textRegion>"
                   % (i, t, ",".join("%d,%d" % p for p in pts))
                   for i, (t, pts) in enumerate(regions))
    return ("<annotation><imageName>%s</imageName><imageWidth>1000</imageWidth>"
            "<imageHeight>1000</imageHeight>%s</annotation>" % (image, body))


PAGE_ELEMENT = {"paragraph": ("TextRegion", "paragraph"), "caption": ("TextRegion", "caption"),
                "table": ("TableRegion", None), "image": ("ImageRegion", None)}


def page_file(image, regions):
    """A page-content file of the 2019 schema with the same regions."""
    body = ""
    for i, (t, pts) in enumerate(regions):
        element, kind = PAGE_ELEMENT[t]
        body += '<%s id="r%d"%s><Coords points="%s"/></%s>' % (
            element, i, ' type="%s"' % kind if kind else "",
            " ".join("%d,%d" % p for p in pts), element)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<PcGts xmlns="http://schema.primaresearch.'
            'org/PAGE/gts/pagecontent/2019-07-15"><Metadata><Creator>t</Creator><Created>'
            '2024-01-01T00:00:00</Created><LastChange>2024-01-01T00:00:00</LastChange>'
            '</Metadata><Page imageFilename="%s" imageWidth="1000" imageHeight="1000">%s'
            '</Page></PcGts>\n' % (image, body))


# The pages: reference and other, each region (type, box).
PAGES = {
    "p1.jpg": ([("paragraph", (0, 0, 100, 100)), ("caption", (0, 200, 100, 300)),
                ("table", (0, 400, 200, 600))],
               [("paragraph", (30, 0, 130, 100)), ("paragraph", (0, 200, 100, 300)),
                ("image", (500, 500, 600, 600))]),
    "p2.jpg": ([("paragraph", (10, 10, 110, 60)), ("paragraph", (10, 70, 110, 120)),
                ("image", (200, 200, 400, 400))],
               [("paragraph", (12, 14, 110, 60)), ("paragraph", (40, 70, 140, 120)),
                ("image", (220, 200, 400, 410))]),
    "p3.jpg": ([("table", (0, 0, 50, 50)), ("paragraph", (0, 60, 50, 90))], None),
    "p4.jpg": (None, [("image", (0, 0, 10, 10))]),
    "p5.jpg": ([], []),
    # A tie: both references overlap the other's box by 0.6.
    "p10.jpg": ([("paragraph", (0, 0, 100, 100)), ("paragraph", (50, 0, 150, 100))],
                [("paragraph", (25, 0, 125, 100))]),
}


def iou(a, b):
    w = min(a[2], b[2]) - max(a[0], b[0])
    h = min(a[3], b[3]) - max(a[1], b[1])
    shared = w * h if w > 0 and h > 0 else 0
    covered = (a[2] - a[0]) * (a[3] - a[1]) + (b[2] - b[0]) * (b[3] - b[1]) - shared
    return Fraction(shared, covered) if covered else Fraction(0)


def matches(ref, oth, t, across=False):
    """Greedy one-to-one pairs at IoU >= t: by IoU, then reference, then other order."""
    pairs = sorted((-iou(r[1], o[1]), i, j) for i, r in enumerate(ref) for j, o in enumerate(oth)
                   if (across or r[0] == o[0]) and iou(r[1], o[1]) >= t and iou(r[1], o[1]) > 0)
    used_r, used_o, got = set(), set(), []
    for _, i, j in pairs:
        if i not in used_r and j not in used_o:
            used_r.add(i), used_o.add(j), got.append((i, j))
    return got


def f1(tp, fp, fn):
    return 1.0 if tp + fp + fn == 0 else 2 * tp / (2 * tp + fp + fn)


THRESHOLDS = [Fraction(k, 20) for k in range(10, 20)]


def expected_figures(pages, t):
    """overall, per type, per page, and the disagreements at t."""
    per_type, per_page, overall, listed = {}, {}, [[0, 0, 0] for _ in THRESHOLDS], []
    for name, (ref, oth) in pages.items():
        ref, oth = ref or [], oth or []
        page = [[0, 0, 0] for _ in THRESHOLDS]
        for k, th in enumerate(THRESHOLDS):
            matched = matches(ref, oth, th)
            mr, mo = {i for i, _ in matched}, {j for _, j in matched}
            for i, r in enumerate(ref):
                slot = 0 if i in mr else 2
                for counts in (per_type.setdefault(r[0], [[0, 0, 0] for _ in THRESHOLDS])[k],
                               page[k], overall[k]):
                    counts[slot] += 1
            for j, o in enumerate(oth):
                if j not in mo:
                    for counts in (per_type.setdefault(o[0], [[0, 0, 0] for _ in THRESHOLDS])[k],
                                   page[k], overall[k]):
                        counts[1] += 1
        per_page[name] = page
        matched = matches(ref, oth, t)
        left_r = [i for i in range(len(ref)) if i not in {i for i, _ in matched}]
        left_o = [j for j in range(len(oth)) if j not in {j for _, j in matched}]
        retyped = matches([ref[i] for i in left_r], [oth[j] for j in left_o], t, across=True)
        retyped = {left_r[i]: left_o[j] for i, j in retyped}
        for i in left_r:
            if i in retyped:
                listed.append((name, "retyped", ref[i][0], list(ref[i][1]), oth[retyped[i]][0]))
            else:
                listed.append((name, "missed", ref[i][0], list(ref[i][1]), None))
        for j in left_o:
            if j not in retyped.values():
                listed.append((name, "extra", oth[j][0], list(oth[j][1]), None))

    def figures(counts):
        f1s = [f1(*c) for c in counts]
        return {"tp_50": counts[0][0], "fp_50": counts[0][1], "fn_50": counts[0][2],
                "f1_50": f1s[0], "f1_50_95": sum(f1s) / len(f1s)}
    return (figures(overall), {t: figures(c) for t, c in per_type.items()},
            {n: figures(c) for n, c in per_page.items()}, listed)


def same_figures(got, want, what):
    check(set(got) == {"tp_50", "fp_50", "fn_50", "f1_50", "f1_50_95"}, what + ": the keys")
    for key in ("tp_50", "fp_50", "fn_50"):
        check(got.get(key) == want[key], "%s: %s %s, not %s" % (what, key, got.get(key), want[key]))
    for key in ("f1_50", "f1_50_95"):
        check(abs(got.get(key, -1) - want[key]) < 1e-9,
              "%s: %s %s, not %s" % (what, key, got.get(key), want[key]))


with tempfile.TemporaryDirectory() as tmp:
    ref_dir, oth_dir = os.path.join(tmp, "ref"), os.path.join(tmp, "other")
    for number, (name, (ref, oth)) in enumerate(PAGES.items()):
        stem = name[:-4]
        if ref is not None:
            regions = [(t, corners(b)) for t, b in ref]
            write(os.path.join(ref_dir, stem + ".xml"), own_file(name, regions))
        if oth is not None:
            regions = [(t, corners(b)) for t, b in oth]
            # Half of the other's files are page-content files, found by content.
            make = page_file if number % 2 else own_file
            write(os.path.join(oth_dir, "x-" + stem + ".xml"), make(name, regions))
    write(os.path.join(ref_dir, "README.txt"), "notes, not annotations\n")
    open(os.path.join(ref_dir, "p1.jpg"), "wb").write(b"\xff\xd8 not read as an annotation")

    out = os.path.join(tmp, "agreement.json")
    for t in ("0.5", "0.3", "0.75"):
        result = run(ref_dir, oth_dir, "--json", out, "--iou", t)
        check(result.returncode == 0, "exit 0 at %s: %s" % (t, result.stderr))
        report = json.load(open(out))
        check(list(report) == ["overall", "per_type", "per_page", "disagreements"] or
              set(report) == {"overall", "per_type", "per_page", "disagreements"},
              "the top-level keys: %s" % list(report))
        overall, per_type, per_page, listed = expected_figures(PAGES, Fraction(t))
        same_figures(report["overall"], overall, "overall")
        check(set(report["per_type"]) == set(per_type), "the types: %s" % list(report["per_type"]))
        for name, want in per_type.items():
            same_figures(report["per_type"].get(name, {}), want, "type " + name)
        check(set(report["per_page"]) == set(PAGES), "the pages: %s" % list(report["per_page"]))
        for name, want in per_page.items():
            same_figures(report["per_page"].get(name, {}), want, "page " + name)
        got = sorted((d["page"], d["kind"], d["type"], d["box"], d.get("other_type"))
                     for d in report["disagreements"])
        check(got == sorted(listed), "the disagreements at %s:\n%s\nnot\n%s" % (t, got, listed))
        for d in report["disagreements"]:
            keys = {"page", "kind", "type", "box"} | (
                {"other_type", "other_box"} if d["kind"] == "retyped" else set())
            check(set(d) == keys, "a disagreement's keys: %s" % sorted(d))
    # The table: types as rows, and the page of the lowest F1 first.
    lines = result.stdout.splitlines()
    check(lines[0].split() == ["type", "tp_50", "fp_50", "fn_50", "f1_50", "f1_50_95"],
          "the table's header: " + lines[0])
    check(any(line.split()[:1] == ["overall"] for line in lines), "an overall row")
    lowest = lines[lines.index("Pages with the lowest F1:") + 2].split()[0]
    worst = min(per_page, key=lambda n: (per_page[n]["f1_50_95"], per_page[n]["f1_50"], n))
    check(lowest == worst, "the lowest page first: %s, not %s" % (lowest, worst))

    # Across types the caption read as a paragraph is a match, and a retype.
    result = run(ref_dir, oth_dir, "--json", out, "--ignore-type")
    report = json.load(open(out))
    kinds = [(d["page"], d["kind"]) for d in report["disagreements"]]
    check(("p1.jpg", "retyped") in kinds, "a retype across types: %s" % kinds)
    check(report["overall"]["tp_50"] == expected_figures(PAGES, Fraction(1, 2))[0]["tp_50"] + 1,
          "the retype counted as a match across types")

    # A list file for a side; a file it cannot read counts as absent, exit 1;
    # a region without two distinct points is left out and counted.
    broken = write(os.path.join(tmp, "broken.xml"), "<annotation><imageName>p1.jpg</imag")
    dot = write(os.path.join(tmp, "dot.xml"), own_file("p1.jpg", [("paragraph", [(5, 5), (5, 5)]),
                                                                  ("paragraph", corners((0, 0, 100, 100)))]))
    listing = write(os.path.join(tmp, "list.txt"), "ref/p2.xml\n\n%s\nbroken.xml\n" % dot)
    result = run(listing, oth_dir, "--json", out)
    check(result.returncode == 1, "an unreadable file makes the exit 1: %d" % result.returncode)
    check("broken.xml" in result.stderr, "the unreadable file is named: " + result.stderr)
    check("1 regions left out" in result.stdout, "the region left out is counted: " + result.stdout)
    report = json.load(open(out))
    check(set(report["per_page"]) == {n for n, (r, o) in PAGES.items() if o is not None} |
          {"p1.jpg", "p2.jpg"},
          "pages of the list and the folder: %s" % sorted(report["per_page"]))

    # Bad input.
    twice = write(os.path.join(tmp, "twice", "a.xml"), own_file("same.jpg", []))
    write(os.path.join(tmp, "twice", "b.xml"), own_file("same.jpg", []))
    result = run(os.path.dirname(twice), oth_dir)
    check(result.returncode == 1 and "a.xml" in result.stderr and "b.xml" in result.stderr,
          "two files for one image are an error naming both: " + result.stderr)
    empty = os.path.join(tmp, "empty")
    os.makedirs(empty)
    result = run(empty, oth_dir)
    check(result.returncode == 1 and "no annotation file" in result.stderr and not result.stdout,
          "a reference without files is an error, no F1: %r" % result.stdout)
    # The figures never replace an input, whatever the spelling of its path.
    ref_file = os.path.join(ref_dir, "p1.xml")
    kept = open(ref_file, "rb").read()
    os.symlink(ref_file, os.path.join(tmp, "link.json"))
    for target in (ref_file, os.path.join(ref_dir, "..", "ref", "p1.xml"),
                   os.path.join(tmp, "link.json")):
        result = run(ref_dir, oth_dir, "--json", target)
        check(result.returncode == 1 and "is the input" in result.stderr,
              "--json onto an input (%s) is refused: %s" % (target, result.stderr))
        check(open(ref_file, "rb").read() == kept, "the input is kept: " + target)
    result = run(os.path.join(tmp, "nothing-here"), oth_dir)
    check(result.returncode == 1, "a side that is not there: exit 1")
    for args in ([], [ref_dir], [ref_dir, oth_dir, empty], [ref_dir, oth_dir, "--iou", "0"],
                 [ref_dir, oth_dir, "--iou", "1.5"], [ref_dir, oth_dir, "--iou", "0,5"],
                 [ref_dir, oth_dir, "--json"], [ref_dir, oth_dir, "--bogus"]):
        result = run(*args)
        check(result.returncode == 2 and "usage: veld compare" in result.stderr,
              "usage error for %s: %d" % (args, result.returncode))
    result = run("--help")
    check(result.returncode == 0 and "--ignore-type" in result.stdout, "--help")

    # In DocLayNet's classes: a paragraph and a note in the margin are both
    # Text, so they match; a title against a sub-title are Title and
    # Section-header, a retype; separators have no class and are counted.
    dl_ref, dl_oth = os.path.join(tmp, "dl-ref"), os.path.join(tmp, "dl-oth")
    os.makedirs(dl_ref)
    os.makedirs(dl_oth)
    write(os.path.join(dl_ref, "d.xml"), own_file("d.jpg", [
        ("paragraph", corners((100, 100, 400, 300))), ("title", corners((100, 20, 400, 80))),
        ("separator", corners((100, 90, 400, 95)))]))
    write(os.path.join(dl_oth, "d.xml"), own_file("d.jpg", [
        ("textonmargin", corners((100, 100, 400, 300))),
        ("subtitle", corners((100, 20, 400, 80))), ("separator", corners((100, 90, 400, 95))),
        ("separator", corners((100, 310, 400, 315)))]))
    figures = os.path.join(tmp, "dl.json")
    result = run(dl_ref, dl_oth, "--types", "doclaynet", "--json", figures)
    check(result.returncode == 0, "--types doclaynet compares: %s" % result.stderr)
    got = json.load(open(figures)) if os.path.exists(figures) else {"per_type": {}}
    check(got["per_type"].get("Text", {}).get("tp_50") == 1,
          "a paragraph and a note in the margin are both Text: %s" % got["per_type"])
    check(set(got["per_type"]) <= {"Text", "Title", "Section-header"},
          "only DocLayNet's classes are compared: %s" % sorted(got["per_type"]))
    check("3 regions left out: 3 separator" in result.stdout,
          "the kinds without a class are counted: %s" % result.stdout)
    result = run(dl_ref, dl_oth, "--types", "seventeen")
    check(result.returncode == 2 and "usage: veld compare" in result.stderr,
          "--types takes only doclaynet")

if failures:
    print("%d failures" % len(failures))
    sys.exit(1)
print("all checks passed")

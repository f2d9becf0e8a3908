#!/usr/bin/env python3
"""Checks the quoted includes of the project's own sources.

Fails on two kinds of fault: units that include each other (directly or
through others), and a folder that includes from a folder above it. A unit
is a .cpp with the .h of the same path stem. Usage:

    include_layers.py PROJECT_ROOT    report the problems; exit 1 if any
    include_layers.py --self-test     run the checker on made-up trees
"""
import collections
import os
import re
import sys
import tempfile

# The folders as layers, lowest first: a file may include its own layer and
# the layers below it, never one above.
LAYERS = ["model", "scoring", "views", "marking", "formats", "drafting", "commands", "toolkit", "app"]
# Folders that sit on top of every layer: their files may include anything and
# are not units. Any other folder with sources must be placed in LAYERS.
OUTSIDE = {"tests", "fuzz", "bench", "build", "resources", "docs", "scripts", "cmake"}
RANK = {name: i for i, name in enumerate(LAYERS)}
RANK.update((name, len(LAYERS)) for name in OUTSIDE)
SOURCE_ENDINGS = (".cpp", ".h")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def folder_of(path):
    return path.split("/")[0] if "/" in path else "."


def sources(root):
    """The project's sources outside the OUTSIDE folders, as root-relative paths."""
    found = []
    for here, dirs, files in os.walk(root):
        rel = os.path.relpath(here, root).replace(os.sep, "/")
        # Hidden folders are tooling; a CMake build tree of any name holds
        # generated sources (moc, uic) that are not the project's own.
        dirs[:] = sorted(d for d in dirs if not d.startswith(".")
                         and not (rel == "." and d in OUTSIDE)
                         and not os.path.exists(os.path.join(here, d, "CMakeCache.txt")))
        for name in files:
            if name.endswith(SOURCE_ENDINGS):
                found.append(name if rel == "." else rel + "/" + name)
    return sorted(found)


def includes(root, path):
    """(line number, root-relative path) of each quoted include that names a project file."""
    result = []
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            # Searched as the compiler searches quoted includes: beside the
            # including file first, then from the project root. Names found in
            # neither (generated ui_*.h headers) are not the project's files.
            for base in (os.path.dirname(path), ""):
                target = os.path.normpath(os.path.join(base, match.group(1))).replace(os.sep, "/")
                if not target.startswith("../") and os.path.isfile(os.path.join(root, target)):
                    result.append((number, target))
                    break
    return result


def reached(edges, start):
    """Each unit reachable from start, mapped to the unit it is first reached from.

    Breadth first, so that the way back to start is a shortest loop."""
    came_from, frontier = {}, [start]
    while frontier:
        unit = frontier.pop(0)
        for other in sorted(edges[unit]):
            if other not in came_from:
                came_from[other] = unit
                frontier.append(other)
    return came_from


def check(root):
    """The problems of the tree at root, as (kind, message) pairs."""
    files = sources(root)
    if not files:
        return [("empty", "no sources found under %s" % root)]
    problems = []
    for folder in sorted({folder_of(p) for p in files} - set(LAYERS)):
        problems.append(("unplaced", "folder %s holds sources but is in no layer; place it in "
                         "LAYERS of tests/include_layers.py" % ("(project root)" if folder == "." else folder)))
    units = {os.path.splitext(p)[0] for p in files}
    edges = {unit: {} for unit in units}  # unit -> unit -> first include line
    for path in files:
        unit = os.path.splitext(path)[0]
        for number, target in includes(root, path):
            line = "%s:%d includes %s" % (path, number, target)
            other = os.path.splitext(target)[0]
            if other in units and other != unit:
                edges[unit].setdefault(other, line)
            # Includes into an unplaced folder are left to that folder's own
            # problem, which one line says once.
            mine, theirs = folder_of(path), folder_of(target)
            if mine in LAYERS and RANK.get(theirs, -1) > RANK[mine]:
                problems.append(("layer", "%s (%s includes from %s, above it)" % (line, mine, theirs)))
    # A unit is in a loop when it reaches itself; the units of its loop are
    # those that it reaches and that reach it back.
    reach = {unit: reached(edges, unit) for unit in edges}
    for unit in sorted(edges):
        component = sorted(other for other in reach[unit] if unit in reach[other])
        if not component or component[0] != unit:  # each loop once, from its first unit
            continue
        path, at = [], unit
        while not path or at != unit:
            path.insert(0, edges[reach[unit][at]][at])
            at = reach[unit][at]
        problems.append(("loop", "include loop among %s; closed by: %s"
                         % (", ".join(component), "; ".join(path))))
    return problems


# Made-up trees and the problems the checker must find in each: the kind of
# each problem and words its message must hold.
CASES = [
    ("two units include each other",
     {"model/a.h": "", "model/a.cpp": '#include "model/a.h"\n#include "model/b.h"\n',
      "model/b.h": '#include "model/a.h"\n', "model/b.cpp": ""},
     [("loop", "model/a, model/b", "model/a.cpp:2", "model/b.h:1")]),
    ("three units in a loop through headers",
     {"views/a.h": '#include "views/b.h"\n', "views/b.h": '#include "views/c.h"\n',
      "views/c.h": '\n#include "a.h"\n', "views/d.h": '#include "views/a.h"\n'},
     [("loop", "views/a, views/b, views/c;", "views/c.h:2 includes views/a.h")]),
    ("a lower layer includes a higher one",
     {"model/point.h": "", "model/point.cpp": '#include "model/point.h"\n#include "app/main.h"\n',
      "app/main.h": ""},
     [("layer", "model/point.cpp:2 includes app/main.h", "above")]),
    ("a layer includes from the tests", {"app/main.cpp": '#include "tests/fake.h"\n', "tests/fake.h": ""},
     [("layer", "app/main.cpp:1 includes tests/fake.h")]),
    ("an unknown folder", {"gadgets/x.h": "", "app/main.cpp": '#include "gadgets/x.h"\n'},
     [("unplaced", "gadgets")]),
    ("a clean tree",
     {"model/a.h": "#include <vector>\n", "model/a.cpp": '#include "model/a.h"\n',
      "marking/b.h": '#include "model/a.h"\n',
      "marking/b.cpp": '#include "marking/b.h"\n// #include "app/main.h"\n',
      "app/main.cpp": '#include "marking/b.h"\n#include "ui_main_dialog.h"\n',
      "tests/a.h": '#include "app/main.cpp"\n#include "tests/b.h"\n', "tests/b.h": '#include "tests/a.h"\n',
      "build-debug/CMakeCache.txt": "", "build-debug/moc_main.cpp": '#include "app/main.cpp"\n'},
     []),
    ("no sources at all", {"docs/notes.cpp": ""}, [("empty",)]),
]


def self_test():
    failures = 0
    for name, tree, expected in CASES:
        with tempfile.TemporaryDirectory() as root:
            for path, text in tree.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                    f.write(text)
            found = check(root)
        matched = len(found) == len(expected) and all(
            kind == want[0] and all(word in message for word in want[1:])
            for (kind, message), want in zip(sorted(found), sorted(expected)))
        if not matched:
            failures += 1
            print("FAIL %s: expected %s, found %s" % (name, expected, found))
    print("%d of %d made-up trees judged wrongly" % (failures, len(CASES)))
    return 1 if failures else 0


def main(argv):
    if argv == ["--self-test"]:
        return self_test()
    if len(argv) != 1 or not os.path.isdir(argv[0]):
        print(__doc__, file=sys.stderr)
        return 2
    problems = check(argv[0])
    for _, message in problems:
        print(message)
    counts = collections.Counter(kind for kind, _ in problems)
    print("include check: %s" % (", ".join("%d %s" % (counts[k], k) for k in sorted(counts))
                                  if problems else "clean"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

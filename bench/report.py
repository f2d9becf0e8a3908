#!/usr/bin/env python3
"""Turns the benchmark results of scripts/bench.sh into Markdown tables:
the ratios against the targets first, then the absolute times (medians)."""
import json
import sys
from pathlib import Path

UNIT = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def medians(path):
    """Median real time in milliseconds per benchmark run name."""
    if not path.exists():
        return {}
    found = {}
    for b in json.loads(path.read_text())["benchmarks"]:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        found[b["run_name"]] = b["real_time"] * UNIT[b["time_unit"]]
    return found


def median(values):
    v = sorted(values)
    n = len(v)
    return (v[n // 2] + v[(n - 1) // 2]) / 2 if n else float("nan")


def spread(values):
    return f"{median(values):.1f} ({min(values):.1f}-{max(values):.1f})"


def end_to_end(path):
    """The table of the real binary under Xvfb: medians, min-max, and the
    ratios taken pair by pair (each figure beside its floor of the same round)."""
    if not path.exists():
        return
    e = json.loads(path.read_text())
    print()
    print(f"End to end, the real binary under Xvfb, {e['rounds']} rounds "
          f"(load average at the end: {e['load_average']}); median (min-max):")
    print()
    print("| step | tool | floor | tool / floor, pair by pair | target | |")
    print("|---|---|---|---|---|---|")

    def row(what, tool, floor, limit, unit="ms"):
        ratios = [t / f for t, f in zip(tool, floor)]
        verdict = "met" if median(ratios) <= limit else "MISSED"
        print(f"| {what} | {spread(tool)} {unit} | {spread(floor)} {unit} | "
              f"{median(ratios):.2f} ({min(ratios):.2f}-{max(ratios):.2f}) | <= {limit} | {verdict} |")

    row("start-up until the main dialog is painted / stand-in dialog with HighGUI",
        e["startup_tool_ms"], e["startup_floor_ms"], 1.15)
    row("resident memory at start-up / stand-in", e["startup_tool_rss_mb"],
        e["startup_floor_rss_mb"], 1.15, "MB")
    for k in (1, 9, 17):
        row(f"open of page {k}, Return until the canvas is shown / bare decode of the file",
            e[f"open_{k}_tool_ms"], e[f"open_{k}_floor_ms"], 1.3)
    floor = [s + d for s, d in zip(e["startup_rss_mb"], e["decoded_17_pages_mb"])]
    row("peak memory with 17 pages / (start-up memory + decoded pages)",
        e["peak_rss_17_pages_mb"], floor, 1.05, "MB")
    print()
    print("| step | median (min-max) | target | |")
    print("|---|---|---|---|")
    for n in (100, 10000):
        c = e[f"click_{n}_ms"]
        verdict = "" if n != 10000 else ("met" if median(c) <= 16 else "MISSED")
        print(f"| right click until the redraw is on screen, {n:,} regions | {spread(c)} ms | "
              f"{'<= 16 ms' if n == 10000 else ''} | {verdict} |")
    for n in (100, 10000):
        print(f"| OpenXML of {n:,} regions, Return until they are shown | "
              f"{spread(e[f'openxml_{n}_ms'])} ms | | |")


def main(folder):
    folder = Path(folder)
    t = medians(folder / "core.json")
    t.update(medians(folder / "highgui.json"))
    memory = json.loads((folder / "memory.json").read_text())
    startup = json.loads((folder / "startup.json").read_text())
    rows = []

    def ratio(what, num, den, limit):
        if num not in t or den not in t:
            return
        r = t[num] / t[den]
        if limit is None:  # shown for the record, no target
            rows.append((what, f"{r:.2f}", "", ""))
            return
        rows.append((what, f"{r:.2f}", f"<= {limit}", "met" if r <= limit else "MISSED"))

    for n in range(1, 18):
        ratio(f"open of image {n} / bare libjpeg-turbo decode of that file",
              f"BM_OpenNthImage/{n}", f"BM_BareDecodeLibjpeg/{n}", 1.2 if n <= 9 else None)
    ratio("TileImages of 17 A4 pages / one bare decode", "BM_TileImages/17",
          "BM_BareDecodeLibjpeg/17", 0.5)
    for r in (10, 100, 1000):
        ratio(f"DrawRegions, {r} regions / bare OpenCV loop", f"BM_DrawRegions/{r}",
              f"BM_BareDrawLoop/{r}", 1.15)
    ratio("mouse event adding a region, 100 regions / bare loop of 100",
          "BM_MouseEventAddRegion/100", "BM_BareDrawLoop/100", 3)
    ratio("mouse event selecting a region, 100 regions / bare loop of 100",
          "BM_MouseEventSelect/100", "BM_BareDrawLoop/100", 3)
    ratio("page-view mouse event (select), 100 regions / bare draw of the visible part",
          "BM_PageViewMouseEvent", "BM_BarePageViewDraw", 3)
    ratio("into the page view / one resize of the page to the screen size",
          "BM_EnterPageView", "BM_ResizePageToScreen", 2)
    for name, what in (("BM_PageViewZoomStep/0", "page-view zoom step, fit <-> 0.47"),
                       ("BM_PageViewZoomStep/3", "page-view zoom step, x1 <-> x2"),
                       ("BM_PageViewPanStep/1", "page-view pan step at 0.47"),
                       ("BM_PageViewPanStep/4", "page-view pan step at x2")):
        if name in t:
            rows.append((f"{what} / 16 ms", f"{t[name] / 16:.2f}", "<= 1",
                         "met" if t[name] <= 16 else "MISSED"))
    if "BM_SnapToInkQuarterPage" in t:
        r = t["BM_SnapToInkQuarterPage"] / 3
        rows.append(("snap to ink, a quarter of an A4 page, the page's threshold kept / 3 ms",
                     f"{r:.2f}", "<= 1", "met" if r <= 1 else "MISSED"))
    ratio("ReadAnnotationXml, 10,000 regions / TiXmlDocument::LoadFile",
          "BM_ReadAnnotationXml", "BM_TinyXmlLoadFile", 1.3)
    ratio("WriteAnnotationXml, 10,000 regions / TinyXML's own SaveFile",
          "BM_WriteAnnotationXml", "BM_TinyXmlSaveFile", 1.5)
    ratio("WriteAnnotationXml / SaveFile made durable the same way (fsync, rename)",
          "BM_WriteAnnotationXml", "BM_TinyXmlSaveFileDurable", 1.5)
    limit = memory["limit_mb"]
    r = memory["peak_rss_mb"] / limit
    rows.append(("peak memory with 17 A4 pages / (1.1 x decoded + 60 MB)", f"{r:.2f}", "<= 1",
                 "met" if r <= 1 else "MISSED"))
    for n in (1, 9, 17):
        rows.append((f"(reference) open of image {n} / cv::imdecode of that file",
                     f"{t[f'BM_OpenNthImage/{n}'] / t[f'BM_BareDecodeImdecode/{n}']:.2f}", "", ""))

    print("| ratio | measured | target | |")
    print("|---|---|---|---|")
    for row in rows:
        print("| " + " | ".join(row) + " |")
    print()
    print("| benchmark (median real time) | ms |")
    print("|---|---|")
    def order(name):  # benchmarks in their order of definition, arguments by number
        base, _, arg = name.partition("/")
        return (base, int(arg) if arg.isdigit() else -1)
    for name, ms in sorted(t.items(), key=lambda item: order(item[0])):
        print(f"| {name} | {ms:.3f} |")
    fsync = t.get("BM_TinyXmlSaveFileDurable", 0) - t.get("BM_TinyXmlSaveFile", 0)
    print(f"| cost of the durable save (fsync of file and folder, rename) | {fsync:.3f} |")
    print(f"| start-up to the main dialog shown (Xvfb, median of "
          f"{len(startup['runs_ms'])}) | {startup['startup_ms']} |")
    print()
    print(f"Peak memory with {memory['pages']} A4 pages open: {memory['peak_rss_mb']} MB "
          f"(decoded pages {memory['decoded_mb']} MB, limit {limit} MB).")
    end_to_end(folder / "end_to_end.json")
    regions = folder / "regions.json"
    if regions.exists():
        print()
        print("| a million regions on a 1 x 1 image | time | peak RSS | held after |")
        print("|---|---|---|---|")
        for line in regions.read_text().splitlines():
            r = json.loads(line)
            print(f"| {r['what']} | {r['seconds']} s | {r['peak_rss_mb']} MB | {r['held_mb']} MB |")
    job(folder / "job_end_to_end.json")
    convert(folder / "convert.json")
    compare(folder / "compare.json")
    corpus_read(folder / "corpus_page_read.json")
    convert_corpus(folder / "convert_corpus.json")
    openxml(folder / "openxml_steps.json", folder / "openxml_end_to_end.json")


def openxml(steps_path, end_to_end_path):
    """OpenXML of 100,000 regions until shown, beside a bare TinyXML load of
    the same file: the core's calls in-process, and the real binary under
    Xvfb; the ratios pair by pair within one run."""
    print()
    print("| OpenXML of a large file | tool | bare TinyXML load | tool / load, pair by pair "
          "| target | |")
    print("|---|---|---|---|---|---|")
    for path, what, key in ((end_to_end_path, "the real binary, Return until shown", None),
                            (steps_path, "the core's calls, file to picture", "steps")):
        if not path.exists():
            continue
        e = json.loads(path.read_text())
        tool = e["openxml_ms"] if key is None else [l + s for l, s in zip(e["load_ms"], e["show_ms"])]
        bare = e["tinyxml_load_ms"]
        ratios = [t / b for t, b in zip(tool, bare)]
        verdict = "met" if median(ratios) <= 2 else "MISSED"
        print(f"| {e['regions']:,} regions, {what} ({e['rounds']} rounds, load average "
              f"{e['load_average']}) | {spread(tool)} ms | {spread(bare)} ms | "
              f"{median(ratios):.2f} ({min(ratios):.2f}-{max(ratios):.2f}) | <= 2 | {verdict} |")
        if key is not None:
            print(f"| of which the load (read, into the document) / the show (canvas regions, "
                  f"drawing, handed over) | {spread(e['load_ms'])} / {spread(e['show_ms'])} ms "
                  f"| | | | |")
            if "change_ms" in e:
                print(f"| then a region in the middle of the list moved and shown again | "
                      f"{spread(e['change_ms'])} ms | | | | |")


def job(path):
    """A job through the real binary: `veld DIR` until the canvas is shown
    beside 200 bare decodes, PageDown in the page view, the peak memory."""
    if not path.exists():
        return
    j = json.loads(path.read_text())
    bare = j["bare_decode_200_ms"]
    print()
    print(f"A job through the real binary, {j['rounds']} rounds (load average {j['load_average']}):")
    print()
    print("| figure | measured | target | |")
    print("|---|---|---|---|")
    for n in (40, 200):
        peak = max(j[f"peak_{n}_mb"])
        print(f"| peak memory, veld DIR of {n} pages, every page shown | {peak:.0f} MB | <= 400 MB "
              f"| {'met' if peak <= 400 else 'missed'} |")
    ratios = [o / b for o, b in zip(j["open_200_ms"], bare)]
    print(f"| veld DIR of 200 pages until the canvas is shown / 200 bare decodes | "
          f"{median(j['open_200_ms']):.0f} / {median(bare):.0f} ms, {median(ratios):.2f} "
          f"({min(ratios):.2f}-{max(ratios):.2f}) | <= 0.3 | "
          f"{'met' if max(ratios) <= 0.3 else 'missed'} |")
    for n in (40, 200):
        p95 = j[f"pagedown_{n}_p95_ms"]
        print(f"| PageDown until drawn, {n} pages, 95th percentile (median, max) | {p95:.1f} ms "
              f"({j[f'pagedown_{n}_p50_ms']:.1f}, {j[f'pagedown_{n}_max_ms']:.1f}) | <= 50 ms | "
              f"{'met' if p95 <= 50 else 'missed'} |")


def corpus_read(path):
    """Each real page-content file read in memory beside a bare pugixml load
    of its bytes with the same options."""
    t = medians(path)
    if not t:
        return
    print()
    # The ratio of the benchmark that times the two turn about, a counter.
    beside = {}
    for b in json.loads(path.read_text())["benchmarks"]:
        if b.get("aggregate_name") == "median" and b["run_name"].startswith("ReadBesideLoad/"):
            beside[b["run_name"].split("/")[1]] = b.get("ratio")
    print("| page-content file of the corpus | ReadPageXml | bare pugixml load | ratio | "
          "turn about | target | |")
    print("|---|---|---|---|---|---|---|")
    for name in sorted(n for n in t if n.startswith("ReadPageXml/")):
        base = name.split("/", 1)[1].replace("/manual_time", "")
        bare = next((v for k, v in t.items() if k.startswith("BarePugixmlLoad/" + base)), None)
        if bare is None:
            continue
        r = t[name] / bare
        turn = beside.get(base)
        worst = max(r, turn if turn is not None else r)
        print(f"| {base} | {t[name] * 1000:.0f} us | {bare * 1000:.0f} us | {r:.2f} | "
              f"{turn if turn is None else f'{turn:.2f}'} | <= 1.2 | "
              f"{'met' if worst <= 1.2 else 'MISSED'} |")


def convert_corpus(path):
    """veld convert --to coco over 2,100 real files with 1 and 8 workers, and
    its peak memory over many."""
    if not path.exists():
        return
    c = json.loads(path.read_text())
    print()
    print("| veld convert --to coco | measured | target | |")
    print("|---|---|---|---|")
    print(f"| 2,100 real page-content files, --jobs 8 / --jobs 1 (medians of 3, turn about: "
          f"{c['jobs8_ms']:.0f} / {c['jobs1_ms']:.0f} ms) | {c['ratio']:.2f} | <= 0.35 | "
          f"{'met' if c['ratio'] <= 0.35 else 'MISSED'} |")
    print(f"| the same bytes with 1 and 8 workers | {c['same_bytes']} | true | |")
    for jobs in (1, 8):
        peak = c[f"peak_mb_jobs{jobs}"]
        print(f"| peak memory, {c['memory_files']:,} files, --jobs {jobs} | {peak:.1f} MB | "
              f"<= 250 MB | {'met' if peak <= 250 else 'MISSED'} |")


def convert(path):
    """The real binary's `veld convert` over batches of small files: the time
    per file at 10,000 files beside that at 100."""
    if not path.exists():
        return
    c = json.loads(path.read_text())
    runs = {(r["to"], r["files"]): r for r in c["runs"]}
    print()
    print(f"veld convert, the real binary, median of {c['rounds']} runs:")
    print()
    print("| to | 100 files | per file | CPU per file | 10,000 files | per file | CPU per file "
          "| per file, 10,000 / 100 | CPU, 10,000 / 100 |")
    print("|---|---|---|---|---|---|---|---|---|")
    for to in ("veld", "page", "coco"):
        small, large = runs.get((to, 100)), runs.get((to, 10000))
        if small is None or large is None:
            continue
        print(f"| {to} | {small['ms']:.0f} ms | {small['ms_per_file']:.3f} ms | "
              f"{small['cpu_ms_per_file']:.3f} ms | {large['ms'] / 1000:.1f} s | "
              f"{large['ms_per_file']:.3f} ms | {large['cpu_ms_per_file']:.3f} ms | "
              f"{large['ms_per_file'] / small['ms_per_file']:.2f} | "
              f"{large['cpu_ms_per_file'] / small['cpu_ms_per_file']:.2f} |")


def compare(path):
    """`veld compare` of 10,000 page pairs of 15 regions on one core: the
    scoring alone and the real binary over the files, beside the target."""
    if not path.exists():
        return
    c = json.loads(path.read_text())
    print()
    print(f"veld compare, {c['pages']:,} page pairs of {c['regions_per_page']} regions, one core, "
          f"median of {c['rounds']} runs:")
    print()
    print("| what | time | CPU time | target | |")
    print("|---|---|---|---|---|")
    for what, ms, cpu in (("matching and counting (ScorePages)", c["scoring_ms"], c["scoring_ms"]),
                          ("the real binary, 20,000 files read, --json written",
                           c["binary_ms"], c["binary_cpu_ms"])):
        print(f"| {what} | {ms / 1000:.2f} s | {cpu / 1000:.2f} s | <= 2 s | "
              f"{'met' if ms <= 2000 else 'MISSED'} |")
    if "tinyxml_load_ms" in c:
        print(f"| floor: TinyXML's own load of the 20,000 files | {c['tinyxml_load_ms'] / 1000:.2f} s "
              f"| | | |")

if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "build/bench/results")

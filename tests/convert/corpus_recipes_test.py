#!/usr/bin/env python3
"""The README's recipes for converting a corpus on many machines, run as
written: GNU parallel on this machine alone (`-S :` for its hosts) and the
Slurm job array with the variables Slurm gives each task. Both merges must
be the COCO file of the whole list converted on one machine, byte for byte.
Needs no corpus: the files are made here.

usage: corpus_recipes_test.py VELD README
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

veld = os.path.abspath(sys.argv[1])
readme = open(sys.argv[2], encoding="utf-8").read()
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED:", what)


def own_file(number):
    x = 10 + number % 40
    return ("<annotation><imageName>scan%d.jpg</imageName><imageWidth>200</imageWidth>"
            "<imageHeight>300</imageHeight><textRegion><regionID>0</regionID>"
            "<regionType>paragraph</regionType><regionCoordinate>%d,5,%d,5,%d,90,%d,90"
            "</regionCoordinate></textRegion></annotation>" % (number, x, x + 99, x + 99, x))


section = readme.split("### A corpus: every core, and many machines", 1)[1].split("\n## ", 1)[0]
blocks = re.findall(r"```sh\n(.*?)```", section, re.S)
check(len(blocks) == 2, "the README's corpus section has the parallel and the Slurm recipe")
parallel_recipe, slurm_recipe = blocks[0], blocks[1]
check("-S host1,host2,:" in parallel_recipe, "the parallel recipe names its hosts")
# This machine alone stands for the hosts; each of its slots a machine.
parallel_recipe = parallel_recipe.replace("-S host1,host2,:", "-S : -j 3")

work = tempfile.mkdtemp(prefix="veld-recipes-")
try:
    bin_dir = os.path.join(work, "bin")
    os.makedirs(bin_dir)
    os.symlink(veld, os.path.join(bin_dir, "veld"))
    env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ["PATH"],
               HOME=work)  # parallel keeps its notes in ~/.parallel
    env.pop("DISPLAY", None)
    for number in range(45):
        folder = os.path.join(work, "corpus", "book%d" % (number % 4))
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "page%d.xml" % number), "w") as f:
            f.write(own_file(number))
    with open(os.path.join(work, "corpus", "book1", "broken.xml"), "w") as f:
        f.write("<annotation>")

    def sh(script, where, extra=None):
        return subprocess.run(["bash", "-c", script], cwd=where, capture_output=True, text=True,
                              env=dict(env, **(extra or {})))

    def read(name):
        with open(os.path.join(work, name), "rb") as f:
            return f.read()

    done = sh(parallel_recipe, work)
    check(os.path.exists(os.path.join(work, "all.json")),
          "the parallel recipe writes all.json: " + done.stderr)
    parts = sorted(n for n in os.listdir(work) if n.startswith("part-"))
    check(parts == ["part-%d.json" % k for k in range(1, 9)], "eight parts: %s" % parts)
    # The whole list, on one machine.
    whole = sh("veld convert --to coco --shard 1/1 --from-list list.txt --output whole.json", work)
    check(whole.returncode == 1 and "broken.xml" in whole.stderr, "the whole run: " + whole.stderr)
    expected = read("whole.json")
    check(expected.count(b'"file_name"') == 45, "the whole holds every page")
    check(read("all.json") == expected, "the merge of the parallel parts is the whole")

    for name in parts + ["all.json"]:
        os.remove(os.path.join(work, name))
    with open(os.path.join(work, "shards.sh"), "w") as f:
        f.write(slurm_recipe)
    tasks = re.search(r"--array=1-(\d+)", slurm_recipe)
    check(tasks is not None, "the Slurm recipe asks for an array of tasks")
    count = int(tasks.group(1)) if tasks else 0
    for task in range(1, count + 1):
        sh("bash shards.sh", work, {"SLURM_ARRAY_TASK_ID": str(task),
                                  "SLURM_ARRAY_TASK_COUNT": str(count),
                                  "SLURM_CPUS_PER_TASK": "2"})
    check(len([n for n in os.listdir(work) if n.startswith("part-")]) == count,
          "a part for each task")
    merge = sh("veld convert --to coco --output all.json part-*.json", work)
    check(merge.returncode == 0, "the Slurm merge: " + merge.stderr)
    check(read("all.json") == expected, "the merge of the Slurm parts is the whole")
finally:
    shutil.rmtree(work, ignore_errors=True)

if failures:
    print("%d failed" % len(failures))
    sys.exit(1)
print("the README's recipes give the whole")

#!/usr/bin/env python3
"""Every program that the tests, the benchmarks and the scripts call is one
that scripts/install-deps.sh installs, or one that every Debian system has
(a package of priority "required"). A fresh machine then runs the README's
commands with nothing missing.

The commands are found where the code starts them: the first word of each
shell command in the shell scripts (and the program after timeout, env,
sudo and the like), the program of a subprocess call in the Python tests,
and the command text given to a shell from the C++ tests and benchmarks.
Each is looked up on this machine's PATH and its Debian package asked of
dpkg. Usage: commands_installed.py SOURCE_DIR
"""
import os
import re
import shutil
import subprocess
import sys

SHELL_WORDS = set("""
if then else elif fi for while until do done case esac in function select
return local export set trap shift exit wait kill echo printf read cd source
. [ [[ ]] test true false unset declare readonly eval exec break continue
command type ulimit umask let pushd popd mapfile getopts jobs disown builtin
hash alias times caller compgen { } ! : time
""".split())
# Programs that run the command after their own options.
WRAPPERS = {"timeout", "env", "nice", "setsid", "sudo", "xvfb-run", "stdbuf", "ionice"}
SEPARATORS = re.compile(r"\|\||&&|[;|&`]|\$\(|\(|\bthen\b|\bdo\b|\belse\b|\btime\b")


def shell_commands(text):
    functions = set(re.findall(r"^\s*(?:function\s+)?([\w-]+)\s*\(\)", text, re.M))
    found = set()
    heredoc = None
    in_array = False
    text = re.sub(r"\\\n", " ", text)
    for line in text.splitlines():
        if in_array:
            in_array = ")" not in re.sub(r"#.*", "", line)
            continue
        if re.match(r"^\s*(?:local\s+|declare\s+\S+\s+)?[A-Za-z_]\w*\+?=\(\s*(#.*)?$", line):
            in_array = True
            continue
        if heredoc is not None:
            if line.strip() == heredoc:
                heredoc = None
            continue
        match = re.search(r"<<-?\s*'?\"?(\w+)", line)
        if match:
            heredoc = match.group(1)
        line = re.sub(r"(^|\s)#.*$", "", line)
        line = re.sub(r"'[^']*'|\"(?:[^\"\\]|\\.)*\"", "''", line)
        line = re.sub(r"\b[A-Za-z_]\w*\+?=\([^)]*\)", "", line)
        line = re.sub(r"\$?\(\((?:[^()]|\([^()]*\))*\)\)", "0", line)
        for part in SEPARATORS.split(line):
            words = part.split()
            while words and (re.match(r"^[A-Za-z_]\w*(\[.*\])?\+?=", words[0]) or
                             words[0] in ("!", "{", "time")):
                words = words[1:]
            while words and words[0] in WRAPPERS:
                words = words[1:]
                while words and (words[0].startswith("-") or re.match(r"^[\d.]+[smh]?$", words[0])
                                 or "=" in words[0]):
                    # env -u NAME, timeout -s SIGNAL, -k DURATION: an option and its value
                    words = words[2:] if words[0] in ("-u", "-s", "-k") else words[1:]
            if not words:
                continue
            word = words[0]
            if (word in SHELL_WORDS or word in functions or "/" in word or word.startswith(("$", "'", "-", "<", ">", "[", ")", "}"))
                    or not re.match(r"^[A-Za-z][\w.+-]*$", word)):
                continue
            found.add(word)
    return found, functions


def python_commands(text):
    return set(re.findall(r"subprocess\.\w+\(\s*\[\s*[\"']([\w.+-]+)[\"']", text))


def cpp_commands(text):
    return set(re.findall(
        r"\b(?:Shell|Run|Output|system|popen)\(\s*(?:std::string\()?\"([a-z][\w.+-]*)", text))


def listed_packages(script):
    """The packages the script installs, with the packages they depend on."""
    text = open(script).read()
    names = set()
    for block in re.findall(r"\(\s*\n(.*?)\n\s*\)", text, re.S):
        for line in block.splitlines():
            names.update(re.sub(r"#.*", "", line).split())
    result = subprocess.run(["dpkg-query", "-W", "-f=${Pre-Depends},${Depends}\\n", *sorted(names)],
                            capture_output=True, text=True)
    for alternatives in re.split(r"[,\n|]", result.stdout):
        words = alternatives.split()
        if words:
            names.add(words[0].split(":")[0])
    return names


def package_of(program):
    path = shutil.which(program)
    if path is None:
        return None, None
    # A program of its own on PATH (a Python of pyenv, say) stands for the
    # system's one of the same name.
    system = [p for p in (f"/usr/bin/{program}", f"/bin/{program}") if os.path.exists(p)]
    for candidate in [path, os.path.realpath(path)] + system:
        result = subprocess.run(["dpkg", "-S", candidate], capture_output=True, text=True)
        if result.returncode == 0:
            return path, result.stdout.split(":")[0].split(",")[0].strip()
        # dpkg names files by the path they were installed at; /bin is /usr/bin.
        other = candidate.replace("/usr/bin/", "/bin/") if candidate.startswith("/usr/bin/") \
            else candidate.replace("/bin/", "/usr/bin/")
        result = subprocess.run(["dpkg", "-S", other], capture_output=True, text=True)
        if result.returncode == 0:
            return path, result.stdout.split(":")[0].split(",")[0].strip()
    return path, ""


def is_required(package):
    result = subprocess.run(["dpkg-query", "-W", "-f=${Priority} ${Essential}", package],
                            capture_output=True, text=True)
    return result.stdout.startswith("required") or result.stdout.endswith("yes")


def self_test():
    """The check on a made-up tree: a test calls xprop (package x11-utils) in
    the ways scripts do, and the install script first lacks that package."""
    import tempfile
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "tests"))
        os.makedirs(os.path.join(root, "scripts"))
        with open(os.path.join(root, "tests", "t.sh"), "w") as f:
            f.write("# xprop in a comment is no call\nid=$(timeout -s KILL 5 xprop -root \\\n"
                    "  _NET_WORKAREA) || true\necho 'xdotool in a string'\n")
        for packages, faults in (("bash", 1), ("bash x11-utils", 0)):
            with open(os.path.join(root, "scripts", "install-deps.sh"), "w") as f:
                f.write(f"packages=(\n  {packages}\n)\n")
            found = subprocess.run([sys.executable, __file__, root], capture_output=True,
                                   text=True).stdout
            if f"; {faults} not installed" in found and ("xprop" in found) == (faults == 1):
                continue
            print(f"self-test: with packages {packages!r} the check printed:\n{found}")
            return 1
    return 0


def main():
    if sys.argv[1] == "--self-test":
        return self_test()
    root = sys.argv[1]
    callers = {}
    own_functions = set()
    shell_files, other_files = [], []
    for folder in ("tests", "scripts", "bench", "fuzz", ".ci"):
        for base, _, names in os.walk(os.path.join(root, folder)):
            for name in names:
                path = os.path.join(base, name)
                if name.endswith(".sh") or path.endswith(os.path.join(".ci", "run")):
                    shell_files.append(path)
                elif name.endswith((".py", ".cpp", ".h")):
                    other_files.append(path)
    texts = {path: open(path, errors="replace").read() for path in shell_files + other_files}
    for path in shell_files:
        commands, functions = shell_commands(texts[path])
        own_functions |= functions
        for command in commands:
            callers.setdefault(command, set()).add(path)
    for path in other_files:
        commands = python_commands(texts[path]) if path.endswith(".py") else cpp_commands(texts[path])
        for command in commands - SHELL_WORDS:
            callers.setdefault(command, set()).add(path)
    listed = listed_packages(os.path.join(root, "scripts", "install-deps.sh"))
    faults = []
    for command in sorted(set(callers) - own_functions):
        where = ", ".join(sorted(os.path.relpath(p, root) for p in callers[command]))
        path, package = package_of(command)
        if path is None:
            # Only the test run is sure to have installed what it needs here;
            # a program of the screenshots or the benchmarks may simply not
            # be installed yet on this machine.
            in_test_run = any(os.path.relpath(p, root).startswith(("tests", ".ci", "scripts/test"))
                              for p in callers[command])
            message = f"{command} ({where}): not on this machine"
            if in_test_run:
                faults.append(message + ", though the test run calls it")
            else:
                print(message + " (not checked)")
        elif package == "":
            faults.append(f"{command} ({where}): {path} belongs to no Debian package")
        elif package not in listed and not is_required(package):
            faults.append(f"{command} ({where}): package {package} is not in "
                          "scripts/install-deps.sh")
    for fault in faults:
        print(fault)
    print(f"{len(callers)} commands checked; {len(faults)} not installed by the project")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

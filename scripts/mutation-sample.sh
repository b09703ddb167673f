#!/usr/bin/env bash
# mutation-sample.sh SEED COUNT [BUILD_DIR] -- how many small faults in src/ the fast suite catches.
#
# Draws COUNT one-line mutants of src/ with the seed SEED (the same seed on the same tree draws the
# same mutants): a comparison flipped or moved by one (< to >= or <=), an integer or floating constant
# changed by one, a statement deleted, an operator swapped (+ -, * /, && ||, & |, << >>, ++ --).
# Each is built incrementally with ninja in BUILD_DIR (default build-mutation, a Release build of its
# own) and run against the fast suite: every GoogleTest test of the build (aerovant_tests,
# aerovant_sdl_tests, aerovant_realmath_tests) through ctest -j 6 --stop-on-failure, each test with a
# timeout; not the window, browser or other script tests. The file is restored after every mutant.
#
# Each mutant ends as one of
#   caught        a test failed, crashed or ran out of time
#   survived      every test passed: printed with file:line and the change
#   same code     every object file it rebuilt is byte-identical to the unchanged build's (equivalent)
#   not compiled  the build failed (not counted either way)
# and the figure is caught / (caught + survived). A survivor is either equivalent (say why) or shows a
# missing test. Not part of .ci/run: a sample of 100 takes about 20 to 30 minutes with -j 6.
# MUTATION_JOBS=4 sets the jobs of ninja and ctest (default 6).
#
#   scripts/mutation-sample.sh 4711 100
#   scripts/mutation-sample.sh 4711 100 build-mutation --list   # only list the drawn mutants
#   scripts/mutation-sample.sh 4711 100 build-mutation --pick=3,17   # only these of the drawn mutants
set -euo pipefail

if [ $# -lt 2 ]; then
    sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
fi

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
exec python3 - "$ROOT" "$@" <<'PYTHON'
import decimal, hashlib, json, os, random, re, signal, subprocess, sys, time

root = sys.argv[1]
seed, count = int(sys.argv[2]), int(sys.argv[3])
rest = sys.argv[4:]
list_only = "--list" in rest
picked = set()
for a in rest:
    if a.startswith("--pick="):
        picked = {int(n) for n in a[len("--pick="):].split(",") if n}
rest = [a for a in rest if a != "--list" and not a.startswith("--pick=")]
build = os.path.abspath(os.path.join(root, rest[0] if rest else "build-mutation"))
JOBS = os.environ.get("MUTATION_JOBS", "6")   # ninja and ctest jobs
TEST_TIMEOUT = 30         # seconds for one test (the longest takes about 3)
BUILD_TIMEOUT = 900       # seconds for one incremental build

def run(cmd, timeout=None, **kw):
    return subprocess.run(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True, timeout=timeout, **kw)

def ninja():
    try:
        r = run(["ninja", "-C", build, "-j", JOBS], timeout=BUILD_TIMEOUT)
    except subprocess.TimeoutExpired:
        return False, ""
    return r.returncode == 0, r.stdout

# --- the build and the unchanged suite -------------------------------------------------------------
if not os.path.exists(os.path.join(build, "build.ninja")):
    r = run(["cmake", "-S", root, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release"])
    if r.returncode != 0:
        sys.exit("cmake failed:\n" + r.stdout)
ok, out = ninja()
if not ok:
    sys.exit("the unchanged tree does not build:\n" + out[-3000:])

# Which files of src/ go into which objects (ninja's own record of the includes).
deps = run(["ninja", "-C", build, "-t", "deps"]).stdout
objects_of = {}
obj = None
for line in deps.splitlines():
    if line and not line.startswith(" "):
        obj = os.path.join(build, line.split(":")[0])
    elif line.strip() and obj:
        path = os.path.realpath(line.strip())
        if path.startswith(os.path.join(root, "src") + os.sep):
            objects_of.setdefault(os.path.relpath(path, root), set()).add(obj)
files = sorted(objects_of)

def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()
baseline = {o: digest(o) for objs in objects_of.values() for o in objs if os.path.exists(o)}

# The GoogleTest tests: those whose command carries --gtest_filter; every other test is left out.
shown = json.loads(run(["ctest", "--show-only=json-v1"], cwd=build).stdout)
others = [t["name"] for t in shown["tests"]
          if not any(a.startswith("--gtest_filter") for a in t.get("command", []))]
ctest = ["ctest", "-j", JOBS, "--stop-on-failure", "--timeout", str(TEST_TIMEOUT)]
if others:
    ctest += ["-E", "^(" + "|".join(re.escape(n) for n in others) + ")$"]

def suite():
    """True when every test passed."""
    try:
        r = run(ctest, cwd=build, timeout=TEST_TIMEOUT * 4)
    except subprocess.TimeoutExpired:
        return False, "the suite ran out of time"
    failed = re.findall(r"^\s*\d+ - (\S+) \(([^)]*)\)", r.stdout.split("tests FAILED:")[-1], re.M)
    return r.returncode == 0, ", ".join(f"{name} {how}" for name, how in failed[:2])

# --- the mutants -----------------------------------------------------------------------------------
def masked(lines):
    """Each line with comments, strings and character literals blanked, preprocessor lines empty."""
    out, in_block = [], False
    for text in lines:
        chars, i, n = list(text), 0, len(text)
        if not in_block and text.lstrip().startswith("#"):
            out.append(" " * n); continue
        while i < n:
            if in_block:
                if text.startswith("*/", i):
                    chars[i] = chars[i + 1] = " "; i += 2; in_block = False
                else:
                    chars[i] = " "; i += 1
            elif text.startswith("//", i):
                for j in range(i, n): chars[j] = " "
                break
            elif text.startswith("/*", i):
                in_block = True; chars[i] = chars[i + 1] = " "; i += 2
            elif text[i] in "\"'":
                quote, j = text[i], i + 1
                while j < n and text[j] != quote:
                    j += 2 if text[j] == "\\" else 1
                for k in range(i, min(j + 1, n)): chars[k] = " "
                i = j + 1
            else:
                i += 1
        out.append("".join(chars))
    return out

COMPARISONS = {"<": [">=", "<="], "<=": [">", "<"], ">": ["<=", ">="], ">=": ["<", ">"],
               "==": ["!="], "!=": ["=="]}
OPERATORS = {"+": "-", "-": "+", "*": "/", "/": "*", "&&": "||", "||": "&&", "&": "|", "|": "&",
             "<<": ">>", ">>": "<<", "+=": "-=", "-=": "+=", "*=": "/=", "/=": "*=", "++": "--", "--": "++"}
BINARY = re.compile(r"(?<=\s)(<<|>>|<=|>=|==|!=|&&|\|\||\+=|-=|\*=|/=|[<>+\-*/&|])(?=\s)")
INCDEC = re.compile(r"(\+\+|--)")
NUMBER = re.compile(r"(?<![\w.])(0[xX][0-9a-fA-F]+|\d+\.\d*(?:[eE][+-]?\d+)?|\d+(?:[eE][+-]?\d+)?)([uUlLfF]*)(?![\w.])")
STATEMENT_START = (";", "{", "}", ":")
KEYWORDS = ("return", "delete", "throw", "goto", "else", "break", "continue", "do")
DECLARATION = re.compile(r"^(?:const|constexpr|static|using|typedef|extern|struct|enum|class)\b"
                         r"|^([A-Za-z_][\w:<>,]*)[&*]?\s+[&*]?[A-Za-z_]\w*(\[[^\]]*\])*\s*(=|;|\{|\(|,)")

def declaration(stripped):
    m = DECLARATION.match(stripped)
    return bool(m) and (m.group(1) or "") not in KEYWORDS

def sites(path):
    with open(os.path.join(root, path)) as f:
        lines = f.read().split("\n")
    code = masked(lines)
    found = []
    previous = ";"
    for number, (text, m) in enumerate(zip(lines, code), 1):
        stripped = m.strip()
        if not stripped or "static_assert" in m or "template" in m:
            if stripped: previous = stripped[-1]
            continue
        for op in BINARY.finditer(m):
            tok = op.group(1)
            if tok in COMPARISONS:
                found.append((path, number, "comparison", op.start(), tok, COMPARISONS[tok]))
            else:
                found.append((path, number, "operator", op.start(), tok, [OPERATORS[tok]]))
        for op in INCDEC.finditer(m):
            found.append((path, number, "operator", op.start(), op.group(1), [OPERATORS[op.group(1)]]))
        for lit in NUMBER.finditer(m):
            found.append((path, number, "constant", lit.start(), lit.group(1), None))
        # A whole statement on one line, that starts on it: deleted (a value's return is left alone,
        # since falling off a function's end is undefined rather than a changed behaviour).
        if (stripped.endswith(";") and previous in STATEMENT_START and stripped.count("(") == stripped.count(")")
                and not re.match(r"return\s+\S", stripped) and not stripped.startswith(("case ", "default"))
                and "{" not in stripped and "}" not in stripped and not declaration(stripped)):
            found.append((path, number, "statement", 0, text.strip(), [""]))
        previous = stripped[-1]
    return lines, found

def constant_by_one(literal, rng):
    step = rng.choice([1, -1])
    if literal.lower().startswith("0x"):
        value = max(0, int(literal, 16) + step)
        return ("0x%0" + str(len(literal) - 2) + ("X" if literal[2:].isupper() else "x")) % value
    if "." in literal or "e" in literal.lower():
        mantissa = literal
        result = decimal.Decimal(mantissa) + step
        text = format(result, "f") if "e" not in literal.lower() else repr(float(result))
        return text if "." in text or "e" in text else text + ".0"
    return str(max(0, int(literal) + step)) if int(literal) + step >= 0 else str(int(literal) + 1)

everything = []
sources = {}
for path in files:
    lines, found = sites(path)
    sources[path] = lines
    everything += found
rng = random.Random(seed)
drawn = rng.sample(everything, min(count, len(everything)))

mutants = []
for path, number, kind, column, token, replacements in drawn:
    line = sources[path][number - 1]
    if kind == "statement":
        indent = line[:len(line) - len(line.lstrip())]
        new = indent + "// (deleted)"
        what = "deleted: " + token
    else:
        replacement = constant_by_one(token, rng) if kind == "constant" else rng.choice(replacements)
        new = line[:column] + replacement + line[column + len(token):]
        what = token + " -> " + replacement
    mutants.append((path, number, kind, what, new))

print(f"seed {seed}: {len(mutants)} mutants drawn from {len(everything)} places in {len(files)} files of src/")
if list_only:
    for i, (path, number, kind, what, _) in enumerate(mutants, 1):
        print(f"  {i:3}. {path}:{number}  {kind}  {what}")
    sys.exit(0)

print(f"build {build}; the unchanged suite ...", flush=True)
start = time.monotonic()
passed, message = suite()
if not passed:
    sys.exit("the unchanged suite fails: " + message)
print(f"  passes in {time.monotonic() - start:.0f} s", flush=True)

def stop(signum, frame):
    raise KeyboardInterrupt
signal.signal(signal.SIGTERM, stop)
signal.signal(signal.SIGHUP, stop)

results = []
log = open(os.path.join(build, f"mutation-{seed}-{count}.log"), "w")
try:
    for i, (path, number, kind, what, new) in enumerate(mutants, 1):
        if picked and i not in picked:
            continue
        full = os.path.join(root, path)
        with open(full, "rb") as f:
            original = f.read()
        lines = original.decode().split("\n")
        lines[number - 1] = new
        try:
            with open(full, "w") as f:
                f.write("\n".join(lines))
            built, out = ninja()
            if not built:
                outcome, detail = "not compiled", ""
            elif all(os.path.exists(o) and digest(o) == baseline.get(o) for o in objects_of[path]):
                outcome, detail = "same code", ""
            else:
                passed, detail = suite()
                outcome = "survived" if passed else "caught"
        finally:
            with open(full, "wb") as f:
                f.write(original)
        results.append((path, number, kind, what, outcome))
        line = f"[{i}/{len(mutants)}] {path}:{number} {kind}: {what.strip()}  => {outcome}" + (f"  ({detail})" if detail and outcome == "caught" else "")
        print(line, flush=True)
        log.write(line + "\n"); log.flush()
except KeyboardInterrupt:
    print("interrupted: the file is restored", flush=True)
finally:
    ninja()   # the objects of the unchanged tree again

caught = sum(1 for r in results if r[4] == "caught")
survivors = [r for r in results if r[4] == "survived"]
same = sum(1 for r in results if r[4] == "same code")
broken = sum(1 for r in results if r[4] == "not compiled")
summary = ["", f"survivors ({len(survivors)}):"]
summary += [f"  {p}:{n}  {k}: {w.strip()}" for p, n, k, w, _ in survivors]
altered = caught + len(survivors)
summary += ["", f"seed {seed}, {len(results)} mutants: {caught} caught, {len(survivors)} survived, "
            f"{same} same code, {broken} not compiled",
            f"caught {caught} of {altered} mutants that compiled to other code"
            + (f" ({100.0 * caught / altered:.1f} %)" if altered else "")]
print("\n".join(summary))
log.write("\n".join(summary) + "\n")
PYTHON

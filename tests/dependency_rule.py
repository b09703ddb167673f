#!/usr/bin/env python3
# dependency_rule.py -- the tree against the dependency rule of docs/architecture.md.
#
#   dependency_rule.py [ROOT]
#
# Reads the table of which folder may include which (and the arrows above it) from the page itself,
# then every #include in src/ and tools/, and reports with file and line each include that breaks the
# table, that is written other than from src/, or that no file of the tree answers. Also: no src/ file
# includes tools/, no platform file includes shell/, no circle of includes between the controls'
# joystick and keyboard nor between the projection and the view's fast paths, no header reaching itself,
# and no CMake include path of a library beyond src/ (a test library's never the source root).
# Then it plants one fault of each kind in memory and checks that each is reported, so a check that
# has stopped seeing anything fails too. Exit 1 on any finding.
import os
import re
import sys

DOC = "docs/architecture.md"
SOURCES = (".h", ".hpp", ".cpp", ".c", ".cc", ".inc")
# Groups that must not include one another in a circle (a file and its header count as one).
CIRCLE_GROUPS = (
    ("controls/joystick", "controls/keyboard"),
    ("view/projection", "view/projectpoint", "view/fastpoint", "view/fastlanes"),
)
# The prose under the table, enforced whatever the table says: (from, to, why).
PROSE_RULES = (("src/", "tools/", "no src/ file includes tools/"),) + tuple(
    (f"src/{folder}/", "src/shell/", "an entry point belongs to the shell: no platform file includes shell/")
    for folder in ("platform", "raster", "input", "system", "backends"))
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*(?:"([^"]*)"|<([^>]*)>|(.*))')


class Tree:
    """The files under root, with some texts replaced (the planted faults)."""

    def __init__(self, root, planted=None, base=None):
        self.root = root
        self.planted = planted or {}
        self.cache = base.cache if base else {}
        self.parsed = base.parsed if base else {}  # the includes of each file as it is on disk

    def exists(self, path):
        return path in self.planted or os.path.isfile(os.path.join(self.root, path))

    def is_dir(self, path):
        return os.path.isdir(os.path.join(self.root, path))

    def text(self, path):
        if path in self.planted:
            return self.planted[path]
        if path not in self.cache:
            with open(os.path.join(self.root, path), encoding="utf-8", errors="replace") as f:
                self.cache[path] = f.read()
        return self.cache[path]

    def sources(self, top):
        found = []
        for folder, dirs, files in os.walk(os.path.join(self.root, top)):
            dirs.sort()
            rel = os.path.relpath(folder, self.root)
            found += [os.path.join(rel, f) for f in sorted(files) if f.endswith(SOURCES)]
        return found


class DocError(Exception):
    """The page's dependency rule cannot be read."""


def norm(path):
    return os.path.normpath(path).replace(os.sep, "/")


# ---- the page: the arrows and the table ------------------------------------------------------------

def read_rule(tree):
    """The table as {folder/: set of folders/ or None for anything}, and the arrows as {node: nodes}."""
    text = tree.text(DOC)
    start = text.find("\n## The dependency rule")
    if start < 0:
        raise DocError(f"{DOC}: no section 'The dependency rule'")
    section = text[start + 1:text.find("\n## ", start + 1)]
    lines = section.splitlines()

    # The arrows: the first line a chain, each next line a chain that starts with an arrow below one of
    # the chain's.
    art = [l for l in lines if l.startswith("    ") and "->" in l]
    if not art:
        raise DocError(f"{DOC}: the dependency rule has no arrows")
    chain = [n.strip() for n in art[0].split("->")]
    columns = [m.start() for m in re.finditer("->", art[0])]
    arrows = {n: set() for n in chain}
    for a, b in zip(chain, chain[1:]):
        arrows[a].add(b)
    for line in art[1:]:
        col = line.index("->")
        if col not in columns:
            raise DocError(f"{DOC}: the arrow in '{line.strip()}' is under no arrow of the chain")
        branch = [chain[columns.index(col)]] + [n.strip() for n in line[col + 2:].split("->")]
        for a, b in zip(branch, branch[1:]):
            arrows.setdefault(a, set()).add(b)
            arrows.setdefault(b, set())

    rows = [l for l in lines if l.startswith("|")][2:]
    if not rows:
        raise DocError(f"{DOC}: the dependency rule has no table")
    pending = {}  # folder: the folders its row names, "all of src/" still to be filled in
    for row in rows:
        cells = [c.strip() for c in row.strip().strip("|").split("|")]
        if len(cells) != 2:
            raise DocError(f"{DOC}: table row with {len(cells)} cells: {row}")
        names = re.findall(r"`([^`]+)`", cells[0])
        if not names:
            raise DocError(f"{DOC}: table row names no folder: {row}")
        parent = os.path.dirname(names[0].rstrip("/"))
        folders = [names[0]] + [norm(os.path.join(parent, n)) + "/" for n in names[1:]]
        for folder in folders:
            if not tree.is_dir(folder):
                raise DocError(f"{DOC}: the table names {folder}, which is no folder of the tree")
        may = cells[1]
        if may.strip() == "anything":
            allowed = None
        else:
            allowed = {"ALL-SRC"} if "all of `src/`" in may else set()
            rest = may.replace("all of `src/`", "")
            for name in re.findall(r"`([^`]+)`", rest):
                folder = name if name.startswith(("tools/", "tests/", "bench/")) else "src/" + name
                if not tree.is_dir(folder):
                    raise DocError(f"{DOC}: '{may}' names {name}, which is no folder under src/ or the root")
                allowed.add(folder)
            words = re.sub(r"`[^`]+`|\([^)]*\)", "", rest)
            words = re.sub(r"\b(and|only|the C\+\+ library|their own library|of)\b|,", "", words).strip()
            if words:
                raise DocError(f"{DOC}: cannot read '{may}' (left over: '{words}')")
        for folder in folders:
            if folder in pending:
                raise DocError(f"{DOC}: two rows for {folder}")
            pending[folder] = allowed
    every_src = {f for f in pending if f.startswith("src/")}
    table = {}
    for folder, allowed in pending.items():
        if allowed is not None:
            allowed = set(allowed)
            if "ALL-SRC" in allowed:
                allowed = (allowed - {"ALL-SRC"}) | every_src
            allowed.add(folder)  # a folder's own files, as every row has it
        table[folder] = allowed
    return table, arrows


def check_doc(table, arrows):
    """The table and the arrows say the same: a layer may include itself and what lies below it."""
    found = []
    node_folder = {n: (n + "/" if n == "tools" else f"src/{n}/") for n in arrows}
    for node, folder in node_folder.items():
        below, todo = set(), [node]
        while todo:
            for n in arrows[todo.pop()]:
                if n not in below:
                    below.add(n)
                    todo.append(n)
        want = {node_folder[n] for n in below | {node}}
        if folder not in table:
            found.append(f"{DOC}: {node} is in the arrows but has no row in the table")
            continue
        have = (table[folder] or set(node_folder.values())) & set(node_folder.values())
        if have != want:
            found.append(f"{DOC}: the row of {folder} allows {sorted(have)}, the arrows {sorted(want)}")
    return found


# ---- the includes ---------------------------------------------------------------------------------

def folder_of(path, table):
    best = None
    for folder in table:
        if path.startswith(folder) and (best is None or len(folder) > len(best)):
            best = folder
    return best


def strip_block_comments(text):
    return re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)


def read_includes(tree, path):
    """(line, as written, the file it reaches or None, problem or None) for each #include."""
    if path not in tree.planted and path in tree.parsed:
        return tree.parsed[path]
    found = []
    here = os.path.dirname(path)
    for number, line in enumerate(strip_block_comments(tree.text(path)).splitlines(), 1):
        m = INCLUDE.match(line)
        if not m:
            continue
        quoted, angled, other = m.groups()
        if other is not None:
            found.append((number, other.strip(), None, "an include this check cannot read"))
            continue
        name = quoted if quoted is not None else angled
        from_src = norm("src/" + name)
        beside = norm(os.path.join(here, name))
        if angled is not None:
            # A system header, unless it names one of our folders.
            if tree.exists(from_src):
                found.append((number, f"<{name}>", from_src, None))
            continue
        if path.startswith("src/"):
            if tree.exists(beside) and beside != from_src:
                found.append((number, f'"{name}"', beside, "written from its own folder, not from src/"))
            elif tree.exists(from_src):
                found.append((number, f'"{name}"', from_src, None))
            elif tree.exists(norm(name)):
                found.append((number, f'"{name}"', norm(name), None))
            else:
                found.append((number, f'"{name}"', None, "no file of src/ answers it"))
        else:
            reached = next((p for p in (beside, from_src, norm(name)) if tree.exists(p)), None)
            found.append((number, f'"{name}"', reached, None if reached else "no file of the tree answers it"))
    if path not in tree.planted:
        tree.parsed[path] = found
    return found


def module(path):
    """controls/joystick for src/controls/joystick.cpp and .h: a file and its header are one."""
    path = os.path.splitext(path)[0]
    return path[4:] if path.startswith("src/") else path


def find_circle(graph, nodes):
    """A circle among nodes (a list from a node back to it) or None."""
    state = {}

    def visit(n, trail):
        state[n] = 1
        for m in sorted(graph.get(n, ())):
            if m not in nodes or m == n:
                continue
            if state.get(m) == 1:
                return trail[trail.index(m):] + [m]
            if m not in state:
                circle = visit(m, trail + [m])
                if circle:
                    return circle
        state[n] = 2
        return None

    for n in sorted(nodes):
        if n not in state:
            circle = visit(n, [n])
            if circle:
                return circle
    return None


def check_includes(tree, table):
    found = []
    modules, files = {}, {}
    count = 0
    for top in ("src", "tools"):
        for path in tree.sources(top):
            folder = folder_of(path, table)
            if folder is None:
                found.append(f"{path}: its folder has no row in the table of {DOC}")
                continue
            allowed = table[folder]
            for line, written, reached, problem in read_includes(tree, path):
                count += 1
                where = f"{path}:{line}: #include {written}"
                if problem:
                    found.append(f"{where}: {problem}")
                if reached is None:
                    continue
                files.setdefault(path, set()).add(reached)
                modules.setdefault(module(path), set()).add(module(reached))
                target = folder_of(reached, table) or os.path.dirname(reached) + "/"
                if allowed is not None and target not in allowed:
                    found.append(f"{where}: {folder} may not include {target} ({DOC}, the table)")
                for source, forbidden, why in PROSE_RULES:
                    if path.startswith(source) and reached.startswith(forbidden):
                        found.append(f"{where}: {why}")
    if count == 0:
        found.append("no #include found in src/ or tools/: the check reads nothing")
    for group in CIRCLE_GROUPS:
        circle = find_circle(modules, set(group))
        if circle:
            found.append("include circle: " + " -> ".join(circle))
    circle = find_circle(files, set(files))
    if circle:
        found.append("files that include themselves round a circle: " + " -> ".join(circle))
    return found, count


# ---- CMake's include paths ------------------------------------------------------------------------

def cmake_commands(text):
    """(command, [arguments]) for each command of a CMake file, comments left out."""
    text = re.sub(r"#\[(=*)\[.*?\]\1\]", "", text, flags=re.S)
    out = []
    i, n = 0, len(text)
    word = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
    while i < n:
        c = text[i]
        if c == "#":
            i = text.find("\n", i)
            i = n if i < 0 else i
            continue
        m = word.match(text, i)
        if not m:
            i += 1
            continue
        j = m.end()
        while j < n and text[j] in " \t":
            j += 1
        if j >= n or text[j] != "(":
            i = m.end()
            continue
        args, arg, depth, j = [], "", 1, j + 1
        while j < n and depth:
            c = text[j]
            if c == '"':
                k = j + 1
                while k < n and text[k] != '"':
                    k += 2 if text[k] == "\\" else 1
                arg += text[j + 1:k]
                j = k + 1
                continue
            if c == "#":
                j = text.find("\n", j)
                continue
            if c in "()":
                depth += 1 if c == "(" else -1
                if depth == 0:
                    break
            if c.isspace() and arg.count("<") == arg.count(">"):
                if arg:
                    args.append(arg)
                arg = ""
            else:
                arg += c
            j += 1
        if arg:
            args.append(arg)
        out.append((m.group(0).lower(), args))
        i = j + 1
    return out


def check_cmake(tree):
    """Every library's include directories: src/ alone, or for a test library never the source root."""
    found = []
    root = "/ROOT"  # the source root, absolute so that a variable's path is not joined again
    todo = [("CMakeLists.txt", "")]   # (file, its CMAKE_CURRENT_SOURCE_DIR)
    paths = []                         # (file, target or None for include_directories, path, current)
    libraries = set()
    variables = {}
    while todo:
        path, current = todo.pop(0)
        if not tree.exists(path):
            continue
        for command, args in cmake_commands(tree.text(path)):
            if command == "set" and len(args) == 2:
                variables[args[0]] = (args[1], current, path)
            elif command == "add_subdirectory" and args:
                sub = norm(os.path.join(current, args[0]))
                todo.append((norm(os.path.join(sub, "CMakeLists.txt")), sub))
            elif command == "include" and args and args[0].endswith(".cmake"):
                todo.append((norm(os.path.join(current, args[0])), current))
            elif command == "add_library" and args and "ALIAS" not in args and "IMPORTED" not in args:
                libraries.add(args[0])
            elif command == "target_include_directories" and args:
                paths += [(path, args[0], a, current) for a in args[1:]]
            elif command == "include_directories":
                paths += [(path, None, a, current) for a in args]

    def resolve(value, current, listfile, depth=0):
        known = {"CMAKE_SOURCE_DIR": root, "PROJECT_SOURCE_DIR": root,
                 "CMAKE_CURRENT_SOURCE_DIR": norm(os.path.join(root, current)),
                 "CMAKE_CURRENT_LIST_DIR": norm(os.path.join(root, os.path.dirname(listfile)))}
        m = re.fullmatch(r"\$<BUILD_INTERFACE:(.*)>", value)
        if m:
            value = m.group(1)

        def var(m):
            name = m.group(1)
            if name in known:
                return known[name]
            if name in variables and depth < 8:
                text, where, lf = variables[name]
                resolved = resolve(text, where, lf, depth + 1)
                if resolved is not None:
                    return resolved
            raise KeyError(name)
        try:
            value = re.sub(r"\$\{([A-Za-z0-9_]+)\}", var, value)
        except KeyError:
            return None
        if "$" in value:
            return None
        return norm(os.path.join(root, current, value))

    keywords = {"PUBLIC", "PRIVATE", "INTERFACE", "SYSTEM", "BEFORE", "AFTER"}
    for listfile, target, value, current in paths:
        if value in keywords or value.startswith("$<INSTALL_INTERFACE:") or (target and target not in libraries):
            continue
        test_side = current.split("/")[0] in ("tests", "bench")
        what = f"{listfile}: the include path {value} of " + (f"the library {target}" if target else "every library here")
        resolved = resolve(value, current, listfile)
        if resolved is None:
            found.append(f"{what}: this check cannot resolve it")
        elif not resolved.startswith(root + "/"):
            found.append(f"{what} reaches the source root ({DOC}: the include path for the libraries is src alone)")
        elif not test_side and resolved != root + "/src":
            found.append(f"{what} is not src/ ({DOC}: the include path for the libraries is src alone)")
    if not libraries:
        found.append("no add_library found in the CMake files: the check reads nothing")
    return found


# ---- the whole check, and the faults it must see --------------------------------------------------

def check(tree):
    try:
        table, arrows = read_rule(tree)
    except DocError as e:
        return [str(e)], 0, {}
    found = check_doc(table, arrows)
    more, count = check_includes(tree, table)
    return found + more + check_cmake(tree), count, table


def plant(tree, path, line, after):
    """The text of path with line added after the first line that contains `after` (None: at the top;
    "~..." replaces the line that contains the rest), or None where no line contains it."""
    text = tree.text(path)
    if after is None:
        return line + "\n" + text
    replace = after.startswith("~")
    after = after.lstrip("~")
    if after not in text:
        return None
    start = text.rfind("\n", 0, text.index(after)) + 1
    end = text.find("\n", text.index(after)) + 1 or len(text)
    return text[:start if replace else end] + line + "\n" + text[end:]


# (what, file, line planted, the line it goes after or None for the top, a piece of the report it must give)
FAULTS = (
    ("a platform file includes the shell", "src/platform/graphics.cpp", '#include "shell/program.h"', None,
     "no platform file includes shell/"),
    ("a backend includes the shell", "src/backends/sdl/sdlwindow.cpp", '#include "shell/title.h"', None,
     "src/backends/sdl/ may not include src/shell/"),
    ("a backend includes another backend", "src/backends/sdl/sdlkeys.cpp", '#include "backends/web/webkeymap.h"',
     None, "src/backends/sdl/ may not include src/backends/web/"),
    ("an operating-system file includes the shell", "src/system/posix/terminal.cpp", '#include "shell/program.h"',
     None, "no platform file includes shell/"),
    ("the rasterizer includes the graphics calls above it", "src/raster/raster.cpp", '#include "platform/graphics.h"',
     None, "src/raster/ may not include src/platform/"),
    ("the platform API includes a backend", "src/platform/console.cpp", '#include "backends/sdl/sdlbackend.h"',
     None, "src/platform/ may not include src/backends/sdl/"),
    ("the platform API includes the input tables", "src/platform/graphics.cpp", '#include "input/pckeys.h"',
     None, "src/platform/ may not include src/input/"),
    ("the flight includes the view", "src/flight/dynamics.cpp", '#include "view/camera.h"', None,
     "src/flight/ may not include src/view/"),
    ("the view includes the controls, in angle brackets", "src/view/frame.cpp", "#include <controls/zoom.h>", None,
     "src/view/ may not include src/controls/"),
    ("a src file includes tools", "src/shell/program.cpp", '#include "tools/replayargs.h"', None,
     "no src/ file includes tools/"),
    ("an include written from its own folder", "src/controls/zoom.cpp", '#include "joystick.h"', None,
     "written from its own folder"),
    ("an include no file answers", "src/airplane/reset.cpp", '#include "airplane/resett.h"', None,
     "no file of src/ answers it"),
    ("the joystick includes the keyboard", "src/controls/joystick.cpp", '#include "controls/keyboard.h"', None,
     "include circle: controls/joystick -> controls/keyboard -> controls/joystick"),
    ("a definition includes a fast path", "src/view/projectpoint.h", '#include "view/fastlanes.h"', None,
     "include circle:"),
    ("a header reaches itself", "src/flight/vec3.h", '#include "flight/state.h"', None,
     "include themselves round a circle"),
    ("the table lets the view include the controls, the arrows do not", DOC,
     "| `src/view/` | `view/`, `controls/`, `airplane/`, `flight/`, `platform/` |", "~| `src/view/` |",
     "the row of src/view/ allows"),
    ("two rows for one folder", DOC, "| `src/view/` | `view/` |", "| `src/view/` |", "two rows for src/view/"),
    ("the library's include path at the source root", "CMakeLists.txt",
     "target_include_directories(aerovant_core PUBLIC ${CMAKE_SOURCE_DIR})", "add_library(aerovant_core",
     "of the library aerovant_core reaches the source root"),
    ("a library's include path at tools", "CMakeLists.txt",
     "target_include_directories(aerovant_replayargs PUBLIC ${PROJECT_SOURCE_DIR}/tools)",
     "add_library(aerovant_replayargs", "of the library aerovant_replayargs is not src/"),
    ("a browser library's include path at the root", "src/backends/web/web.cmake",
     "add_library(aerovant_webparts OBJECT x.cpp)\n"
     "target_include_directories(aerovant_webparts PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})",
     None, "of the library aerovant_webparts reaches the source root"),
    ("a test library's include path at the root", "tests/fuzz/CMakeLists.txt",
     "target_include_directories(aerovant_flight_harness PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../..)", None,
     "of the library aerovant_flight_harness reaches the source root"),
)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    tree = Tree(root)
    found, count, table = check(tree)
    for f in found:
        print(f)
    print(f"{count} includes of src/ and tools/ against the {len(table)} folders of {DOC}: "
          + ("ok" if not found else f"{len(found)} breaches"))
    missed = []
    for what, path, line, after, report in FAULTS:
        text = plant(tree, path, line, after)
        if text is None:
            missed.append(f"a planted fault has no place: no line of {path} contains {after}")
        elif not any(report in f for f in check(Tree(root, {path: text}, tree))[0]):
            missed.append(f"the check misses a planted fault: {what} ({line} in {path})")
    for m in missed:
        print(m)
    print(f"{len(FAULTS) - len(missed)} of {len(FAULTS)} planted faults reported")
    return 1 if found or missed else 0


if __name__ == "__main__":
    sys.exit(main())

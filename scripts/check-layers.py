#!/usr/bin/env python3
"""Holds the layers of src/ apart: each folder is a library that may include only the folders
that src/CMakeLists.txt adds before it, and no files include each other in a circle.

Every library has all of src/ on its include path, so nothing but this check keeps an include
from pointing upward. A file's module is its folder and name without the ending (form1.h and
form1.cpp are one module); a module depends on every module whose header it includes.
Only ui and app link Qt Widgets.

Usage: check-layers.py [SRC]        check SRC (the repository's src/ by default)
       check-layers.py --self-test  also show that a planted upward include, a planted circle
                                    and Qt Widgets linked below ui each fail the check
"""
import os
import re
import shutil
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SUBDIR = re.compile(r'^\s*add_subdirectory\(\s*([A-Za-z0-9_]+)\s*\)', re.M)
WIDGET_FOLDERS = {"ui", "app"}


def folders_in_order(src):
    with open(os.path.join(src, "CMakeLists.txt")) as f:
        return SUBDIR.findall(f.read())


def sources(src):
    for folder, _, names in os.walk(src):
        for name in sorted(names):
            if name.endswith((".h", ".cpp")):
                path = os.path.join(folder, name)
                yield os.path.relpath(path, src).replace(os.sep, "/"), path


def module_of(relpath):
    return os.path.splitext(relpath)[0]


def check(src):
    order = folders_in_order(src)
    rank = {folder: i for i, folder in enumerate(order)}
    problems = []
    edges = {}
    for rel, path in sources(src):
        folder = rel.split("/")[0] if "/" in rel else None
        own = rank.get(folder, len(order))  # the program's main.cpp stands above every folder
        if folder is not None and folder not in rank:
            problems.append(f"{rel}: the folder {folder} is not added in src/CMakeLists.txt")
            continue
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for number, line in enumerate(text.splitlines(), 1):
            m = INCLUDE.match(line)
            if not m or "/" not in m.group(1):
                continue
            target = m.group(1)
            target_folder = target.split("/")[0]
            if target_folder not in rank:
                continue  # a header of a library outside src/
            if not os.path.exists(os.path.join(src, target)):
                problems.append(f"{rel}:{number}: includes {target}, which does not exist")
                continue
            if rank[target_folder] > own:
                problems.append(f"{rel}:{number}: includes {target}: {target_folder} comes after "
                                f"{folder} in src/CMakeLists.txt, so {folder} may not include it")
            source_module, target_module = module_of(rel), module_of(target)
            if source_module != target_module:
                edges.setdefault(source_module, set()).add(target_module)
    problems += [f"include circle: {' -> '.join(c + [c[0]])}" for c in circles(edges)]
    for folder in order:
        cmake = os.path.join(src, folder, "CMakeLists.txt")
        if folder in WIDGET_FOLDERS or not os.path.exists(cmake):
            continue
        with open(cmake) as f:
            if "Qt6::Widgets" in f.read():
                problems.append(f"{folder}/CMakeLists.txt: only ui and app link Qt Widgets")
    return problems


def circles(edges):
    """The strongly connected components of more than one module (Tarjan), each as a path."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(edges.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1:
                found.append(path_through(sorted(component), edges))

    sys.setrecursionlimit(10000)
    for v in sorted(edges):
        if v not in index:
            visit(v)
    return found


def path_through(component, edges):
    """A circle through the component's first module, for the message."""
    members = set(component)
    start = component[0]
    previous = {start: None}
    queue = [start]
    while queue:
        v = queue.pop(0)
        for w in sorted(edges.get(v, ())):
            if w == start:
                path = [v]
                while previous[path[-1]] is not None:
                    path.append(previous[path[-1]])
                return list(reversed(path))
            if w in members and w not in previous:
                previous[w] = v
                queue.append(w)
    return component


def self_test(src):
    plants = {
        "an upward include": [("os/fdio.cpp", '#include "ui/form1.h"\n')],
        "a circle between files": [("save/atomicfile.h", '#include "save/replacementset.h"\n'),
                                   ("save/replacementset.h", '#include "save/atomicfile.h"\n')],
        "Qt Widgets linked below ui": [("tools/CMakeLists.txt", "target_link_libraries(qv_tools PUBLIC Qt6::Widgets)\n")],
    }
    failures = 0
    for what, edits in plants.items():
        with tempfile.TemporaryDirectory() as tmp:
            copy = os.path.join(tmp, "src")
            shutil.copytree(src, copy)
            for name, line in edits:
                with open(os.path.join(copy, name), "a") as f:
                    f.write(line)
            if check(copy):
                print(f"self-test: {what} fails the check, as it must")
            else:
                print(f"self-test: {what} PASSED the check")
                failures += 1
    return failures


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    args = [a for a in argv[1:] if a != "--self-test"]
    src = args[0] if args else os.path.join(here, "..", "src")
    problems = check(src)
    for p in problems:
        print(p)
    failures = self_test(src) if "--self-test" in argv else 0
    if problems or failures:
        return 1
    print("layers: " + " < ".join(folders_in_order(src)) + "; no include upward, no include circle")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

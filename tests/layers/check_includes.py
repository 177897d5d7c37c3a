#!/usr/bin/env python3
"""Fails when a source file includes a layer that is not below its own.

Every folder under src/ is a layer; a file may include its own layer and the layers below it
(the closure of BELOW). Only the desktop program's layers include Qt headers. The marketplace
stand-in in tools/marketsim shares no code with the program: it includes nothing of src/.

Inside gui each folder is a sub-layer: gui/widgets includes no other gui folder, gui/main may
include every gui folder, and any other (feature) folder includes only itself and gui/widgets,
so windows reach each other only through the shell in gui/main.

Usage: check_includes.py [--root REPOSITORY]
"""
import argparse
import pathlib
import re
import sys

# Each layer and the layers it builds on directly.
BELOW = {
    "core": [],
    "api": ["core"],
    "store": ["api"],
    "html": ["core"],
    "web": ["html"],
    "filter": ["html"],
    "download": ["store", "web", "html", "api"],
    "export": ["store", "filter", "html", "api"],
    "publish": ["export"],
    "cli": ["download", "publish"],
    "gui": ["download", "publish"],
    "app": ["gui"],
}
QT_LAYERS = {"gui", "app"}
GUI_SHARED = "widgets"  # included by every gui folder; includes none
GUI_SHELL = "main"  # includes every gui folder
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc"}
QUOTED = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
QT_HEADER = re.compile(r"^\s*#\s*include\s*<(Q[A-Za-z0-9_]*(/[^>]*)?)>")


def allowed(layer):
    """The layer itself and everything below it."""
    seen, todo = set(), [layer]
    while todo:
        name = todo.pop()
        if name not in seen:
            seen.add(name)
            todo.extend(BELOW[name])
    return seen


def gui_allowed(folder):
    """The gui folders a file in src/gui/<folder> may include; None for all of them."""
    if folder == GUI_SHELL:
        return None
    if folder == GUI_SHARED:
        return {GUI_SHARED}
    return {folder, GUI_SHARED}


def check_gui(where, number, folder, quoted, errors):
    """A gui file's include of another gui folder."""
    parts = quoted.split("/")
    target = parts[1] if len(parts) > 2 else None
    may = gui_allowed(folder)
    if may is None or target in may:
        return
    names = ", ".join(f"gui/{name}" for name in sorted(may))
    errors.append(f"{where}:{number}: gui/{folder} may not include {quoted} (it may include "
                  f"{names} and the layers below gui)")


def sources(folder):
    return sorted(p for p in folder.rglob("*") if p.is_file() and p.suffix in SOURCE_SUFFIXES)


def includes(path):
    """(line number, quoted include or None, Qt header or None) of each include line."""
    text = path.read_text(encoding="utf-8", errors="replace")
    for number, line in enumerate(text.splitlines(), 1):
        quoted, qt = QUOTED.match(line), QT_HEADER.match(line)
        if quoted or qt:
            yield number, quoted.group(1) if quoted else None, qt.group(1) if qt else None


def check_src(root, errors):
    src = root / "src"
    for folder in sorted(p for p in src.iterdir() if p.is_dir()):
        if folder.name not in BELOW:
            errors.append(f"src/{folder.name}: not a layer; add it to BELOW in "
                          f"{pathlib.Path(__file__).name}")
    checked = 0
    for path in sources(src):
        parts = path.relative_to(src).parts
        layer = parts[0]
        if layer not in BELOW:
            continue
        gui_folder = parts[1] if layer == "gui" and len(parts) > 2 else None
        checked += 1
        may = allowed(layer)
        where = path.relative_to(root)
        for number, quoted, qt in includes(path):
            if qt and layer not in QT_LAYERS:
                errors.append(f"{where}:{number}: {layer} may not include the Qt header <{qt}>")
            if quoted is None:
                continue
            target = quoted.split("/")[0] if "/" in quoted else None
            if target is None:
                errors.append(f'{where}:{number}: "{quoted}" names no layer; '
                              f'write "{layer}/{quoted}"')
            elif target not in BELOW:
                errors.append(f'{where}:{number}: "{quoted}" is in no layer')
            elif target not in may:
                errors.append(f"{where}:{number}: {layer} may not include {quoted} "
                              f"(it may include {', '.join(sorted(may))})")
            elif target == "gui" and gui_folder is not None:
                check_gui(where, number, gui_folder, quoted, errors)
    return checked


def check_marketsim(root, errors):
    sim = root / "tools" / "marketsim"
    checked = 0
    for path in sources(sim):
        checked += 1
        where = path.relative_to(root)
        for number, quoted, _ in includes(path):
            if quoted is None:
                continue
            own = (path.parent / quoted).is_file() or (sim / quoted).is_file()
            if quoted.split("/")[0] in BELOW or not own:
                errors.append(f"{where}:{number}: the stand-in includes nothing outside "
                              f'tools/marketsim, not "{quoted}"')
    return checked


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", type=pathlib.Path,
                        default=pathlib.Path(__file__).resolve().parents[2])
    root = parser.parse_args().root.resolve()
    errors = []
    checked = check_src(root, errors) + check_marketsim(root, errors)
    for error in errors:
        print(error)
    if errors:
        print(f"{len(errors)} wrong include(s) in {checked} files")
        return 1
    print(f"{checked} files include only what their layer may")
    return 0


if __name__ == "__main__":
    sys.exit(main())

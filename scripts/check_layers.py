#!/usr/bin/env python3
"""Fails when a source file includes a folder of a higher layer than its own.

Layers, lowest first; a file may include its own folder and any lower one:
  0 store            widget-free store library (Qt Core and Sql only): databases
  0.5 formats        the same library: export and import files, on the store's records
  1 core             application object, messages, menu bar, hooks
  2 controls         control and window bases
  3 records          data windows, record lists, keyed pop-ups
  4 dialogs          small dialogs
  5 print, export, import
  6 details, accounts, bio
  7 journal
  8 prefs
  9 app              the program and its factories
Tests, benchmarks and fuzz targets may include any folder.
"""
import os
import re
import sys

RANKS = {
    # One library, two folders: formats reads and writes the files of the
    # store's records; the store never includes formats.
    "store": 0, "formats": 0.5,
    "core": 1,
    "controls": 2,
    "records": 3,
    "dialogs": 4,
    "print": 5, "export": 5, "import": 5,
    "details": 6, "accounts": 6, "bio": 6,
    "journal": 7,
    "prefs": 8,
    "app": 9,
}
# Folders of one rank that must still not include each other.
SIBLINGS_APART = {5, 6}
# The store library (store and formats) links no graphics: its files include
# no Qt GUI header.
GUI_HEADERS = re.compile(r"#\s*include\s*<(QtGui|QtWidgets|QtPrintSupport|QColor|QFont|QImage|QPixmap|QWidget|QApplication|QGuiApplication|QPainter|QPrinter)\b")
INCLUDE = re.compile(r'#\s*include\s*"([^"]+)"')


def folder_of(root, path):
    rel = os.path.relpath(path, root).split(os.sep)
    if rel[0] == "src":
        return rel[1]
    if rel[0] == "app":
        return "app"
    return None


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    faults = []
    for top in ("src", "app"):
        for dirpath, _, files in os.walk(os.path.join(root, top)):
            for name in files:
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(dirpath, name)
                own = folder_of(root, path)
                if own not in RANKS:
                    faults.append(f"{path}: folder '{own}' has no layer (add it to scripts/check_layers.py)")
                    continue
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        if RANKS[own] < 1 and GUI_HEADERS.search(line):
                            faults.append(f"{path}:{number}: the store library includes a graphics header: {line.strip()}")
                        m = INCLUDE.search(line)
                        if not m or "/" not in m.group(1):
                            continue
                        target = m.group(1).split("/")[0]
                        if target not in RANKS:
                            continue
                        if RANKS[target] > RANKS[own]:
                            faults.append(f"{path}:{number}: {own} (layer {RANKS[own]}) includes {m.group(1)} (layer {RANKS[target]})")
                        elif target != own and RANKS[target] == RANKS[own] and RANKS[own] in SIBLINGS_APART:
                            faults.append(f"{path}:{number}: {own} includes its sibling {m.group(1)}")
    for fault in faults:
        print(fault)
    print(f"{len(faults)} include faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

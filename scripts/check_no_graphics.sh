#!/usr/bin/env bash
# Fails when the program named by $1 needs a Qt graphics library (Gui, Widgets, PrintSupport).
set -euo pipefail
[ -x "$1" ] || { echo "no such program: $1"; exit 1; }
needed=$(readelf -d "$1" | grep NEEDED)
echo "$needed"
if echo "$needed" | grep -E 'libQt6(Gui|Widgets|PrintSupport|OpenGL)' ; then
  echo "$1 needs a graphics library"
  exit 1
fi
echo "no graphics library needed"

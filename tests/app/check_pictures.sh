#!/bin/sh
# Every picture a page names by its literal qrc:/images/ path has a row in
# the picture tables, so none fails to load on screen.
# Usage: check_pictures.sh QML_DIR
set -eu
qml="$1"
# A folder without pages or tables (a wrong path) fails instead of passing.
tables=$(ls "$qml"/images/*.txt 2>/dev/null) || { echo "no picture tables $qml/images/*.txt" >&2; exit 1; }
named=$(grep -rhoE "qrc:/images/[A-Za-z_0-9/.-]+\.(png|gif|jpg|svg)" "$qml" --include=*.qml --include=*.js) ||
  { echo "no page in $qml names a picture" >&2; exit 1; }
used=$(printf '%s\n' "$named" | sed 's#^qrc:/images/##' | sort -u)
have=$(cat $tables | grep -v '^[[:space:]]*#' | awk 'NF { print $1 }' | sort -u)
missing=$(printf '%s\n' "$used" | while read -r p; do printf '%s\n' "$have" | grep -qxF "$p" || echo "$p"; done)
if [ -n "$missing" ]; then
  echo "pictures named by the pages with no row in $qml/images/*.txt:"
  printf '  %s\n' $missing
  exit 1
fi

#!/usr/bin/env bash
# Collects the UI texts (tr() in the sources, the .ui forms) into the English translation file. Run it after
# adding or changing texts, then fill in the new entries (Qt Linguist, or by hand) and commit the .ts file.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
LUPDATE="${LUPDATE:-$(command -v lupdate || echo /usr/lib/qt5/bin/lupdate)}"
cd "$ROOT"
"$LUPDATE" -no-obsolete -locations none -source-language zh_CN -target-language en ui -ts ui/translations/velms_en.ts

#!/usr/bin/env bash
# tools/make-sample.py: --help and a missing directory write nothing anywhere (a copy of the
# script runs beside a copy of sample/, in the tree's layout, and the whole copy is checked
# afterwards); given a directory, it writes there exactly the files committed in sample/.
set -euo pipefail
top=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -r "$top/sample" "$scratch/sample"
mkdir "$scratch/tools"
cp "$top/tools/make-sample.py" "$scratch/tools/"
: > "$scratch/sample/USER.CTL"  # a script that wrote its sample/ would show here
before=$(cd "$scratch" && find . -type f -exec sha256sum {} + | sort)
(cd "$scratch" && "$PYTHON" tools/make-sample.py --help | grep -q "usage: make-sample.py")
(cd "$scratch/sample" && ! "$PYTHON" ../tools/make-sample.py 2>/dev/null)
after=$(cd "$scratch" && find . -type f -exec sha256sum {} + | sort)
[ "$before" = "$after" ] || { echo "make-sample.py wrote without being told where"; exit 1; }
"$PYTHON" "$top/tools/make-sample.py" "$scratch/made"
for file in USER.CTL TALVO.CFG GTUSER.BBS; do
  cmp "$scratch/made/$file" "$top/sample/$file"
done
[ "$(ls "$scratch/made" | wc -l)" -eq 3 ]

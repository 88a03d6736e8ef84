#!/usr/bin/env bash
# The door's check finds every kind of call it is there for, in C++ and
# Perl, with its file and line, and leaves look-alikes, tests and the door
# itself alone: its findings on the fixture tree are exactly expected.txt.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$here/fixture"
set +e
found="$(python3 "$here/check.py" . )"
status=$?
set -e
if [ "$status" != 1 ]; then
    echo "the check exited $status on a tree with findings, not 1"
    exit 1
fi
diff -u expected.txt <(printf '%s\n' "$found" | grep -v 'place(s) outside the door$' |
    sed -E 's/: ([^ ]+) makes, removes or renames an entry outside the door: .*/: \1/')
echo "the check found the $(wc -l < expected.txt) calls of the fixture and nothing else"

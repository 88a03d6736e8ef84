#!/usr/bin/env bash
# Building again must not touch the staged example files: the program keeps
# the time each data file was read and asks to read it again when the file is
# newer, so a restaged example warns at the next start of every user.
set -euo pipefail
cmake="$1"
build="$2"
stage="$3"
files=("$stage/Examples/StrainGaugeRecording.quf" "$stage/Examples/ReadExample.bas")
# The files get their own times back, to the nanosecond, so a workspace that
# holds the example does not find it changed because the test ran.
times="$(mktemp -d)"
for i in "${!files[@]}"; do
    touch -r "${files[$i]}" "$times/$i"
done
restore() {
    for i in "${!files[@]}"; do
        touch -r "$times/$i" "${files[$i]}"
    done
    rm -rf "$times"
}
trap restore EXIT
# An old time stamp that a fresh copy could not keep.
touch -d '2001-01-01 00:00:00' "${files[@]}"
before="$(stat -c '%n %Y' "${files[@]}")"
"$cmake" --build "$build" --target tazmero_examples >/dev/null
after="$(stat -c '%n %Y' "${files[@]}")"
if [ "$before" != "$after" ]; then
    echo "a build restaged the unchanged examples:" >&2
    echo "before: $before" >&2
    echo "after:  $after" >&2
    exit 1
fi
echo "example staging: ok"

#!/usr/bin/env bash
# Starts the program twice without a display in a fresh HOME: the first run
# lays out the data folders, copies the examples and writes the workspace at
# shutdown; the second finds them. Start scripts are tested in read_example.sh.
set -euo pipefail
stage="$1"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" QT_QPA_PLATFORM=offscreen TZ_SCREENSHOT="$home/shot.png"
data="$home/Documents/Kavro/Tazmero"
"$stage/tazmero_screenshot" "$stage/Examples/StrainGaugeRecording.quf" /Q
for d in Users OutputFiles Examples VBScripts Tmp; do test -d "$data/$d"; done
test -f "$data/Examples/StrainGaugeRecording.quf"
cfg="$(ls "$data"/Users/*.cfg)"
grep -q '"KELO::User"' "$cfg"
grep -q 'StrainGaugeRecording.quf' "$cfg"
test -s "$TZ_SCREENSHOT"
rm "$data/Examples/StrainGaugeRecording.quf"
"$stage/tazmero_screenshot" /Q
test ! -e "$data/Examples/StrainGaugeRecording.quf"
echo "program start: ok"

#!/usr/bin/env bash
# Application.SaveChannelsToASCII with time stamps, of a recording that keeps
# no run start (the example, a unit's upload): the stamps count from the
# file's own time, which is UTC, so the same export gives the same file in
# every time zone, and its first stamp is the file's time.
set -euo pipefail
stage="$1"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" QT_QPA_PLATFORM=offscreen
cp "$stage/Examples/StrainGaugeRecording.quf" "$home/recording.quf"
# 2024-03-05 14:07:29 UTC
touch -d @1709647649 "$home/recording.quf"
printf 'Sub Main()\r\n    ChannelsList.Clear\r\n    ChannelsList.AddFile Application.GetParam(1)\r\n    Application.SaveChannelsToASCII ChannelsList, Application.GetParam(2), True\r\nEnd Sub\r\n' \
    >"$home/export.bas"
for zone in UTC Europe/Berlin America/New_York Asia/Kolkata Pacific/Chatham; do
    out="$home/stamps_${zone//\//_}.txt"
    TZ="$zone" "$stage/tazmero" /Q "/S$home/export.bas" "$home/recording.quf" "$out" /X \
        >"$home/out" 2>"$home/err" || {
        echo "the export under $zone failed:" >&2
        cat "$home/out" "$home/err" >&2
        exit 1
    }
    if [ "$zone" = UTC ]; then
        # The first scan's stamp: whole seconds since 1970, then the fraction.
        grep -A1 "^DM_Start=" "$out" | grep -q "^1.70964764900E+09	0.00000000000E+00	" || {
            echo "the first stamp is not the file's time; the file begins:" >&2
            grep -A2 "^DM_Start=" "$out" >&2
            exit 1
        }
    elif ! cmp -s "$home/stamps_UTC.txt" "$out"; then
        echo "the export under $zone differs from the one under UTC:" >&2
        diff "$home/stamps_UTC.txt" "$out" | head -20 >&2 || true
        exit 1
    fi
done
echo "UTC stamps: ok"

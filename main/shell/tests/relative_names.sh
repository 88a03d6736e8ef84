#!/usr/bin/env bash
# Names given relative to the folder the program started in are kept whole:
# data files added by a script (one by a script RunScript runs from a
# relative name) come back in a start from another folder, and a setup
# loaded by a relative name is kept whole.
#   relative_names.sh <stage>
set -euo pipefail
stage="$1"
# shellcheck source=run_helpers.sh
source "$(dirname "$0")/run_helpers.sh"
recording="$stage/Examples/StrainGaugeRecording.quf"

fail() {
    echo "relative names: $*" >&2
    for f in out err; do
        [ -f "$home/$f" ] && { echo "--- $f" >&2; cat "$home/$f" >&2; }
    done
    exit 1
}

work="$home/work"
mkdir -p "$work/sub"
cp "$recording" "$work/Y.quf"
cp "$recording" "$work/sub/Z.quf"
printf '[Main]\r\nDataFormat=QUF\r\nNumNetNodes=1\r\n[NetNode_1]\r\nNodeName=127.0.0.1\r\nNodeType=1\r\n' \
    >"$work/rig.tcn"
bas "$work/sub/inner.bas" 'OutputChannelsList.AddFile "./sub/Z.quf"'
bas "$work/add.bas" 'ChannelsList.AddFile "Y.quf"' 'Application.RunScript "sub/inner.bas"' \
    'Debug.Print "setup " & FCNodes.LoadSetup("rig.tcn")' \
    'Debug.Print "current " & FCNodes.CurrentTCNSetup'
(cd "$work" && "$program" /Q /Sadd.bas /X) >"$home/out" 2>"$home/err" ||
    fail "the run in the work folder failed"
grep -qx "setup True" "$home/out" || fail "the setup did not load"
grep -qx "current $work/rig.tcn" "$home/out" || fail "the setup is not kept whole"

# From another folder: every name is whole, and every file is found.
bas "$home/list.bas" 'Dim i As Long' 'For i = 1 To ChannelsList.Count' \
    '    Debug.Print "in " & ChannelsList.Item(i).FilePath' 'Next' \
    'For i = 1 To OutputChannelsList.Count' '    Debug.Print "out " & OutputChannelsList.Item(i).FilePath' 'Next'
(cd / && "$program" /Q "/S$home/list.bas" /X) >"$home/out" 2>"$home/err" ||
    fail "the run from / failed"
names="$(sort -u "$home/out" | grep -E '^(in|out) ')"
expected="$(printf '%s\n' "in $work/Y.quf" "out $work/sub/Z.quf")"
[ "$names" = "$expected" ] || fail "the lists hold: $names"
echo "relative names: ok"

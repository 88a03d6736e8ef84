#!/usr/bin/env bash
# Names as long as the file system takes (up to 255 bytes, in one-byte and
# in two-byte characters) and paths near the system's 4,096 bytes are saved
# by a quiet script: a file For Output (the program's own writer) and a data
# file of WriteFile (the kernel's). Each row: the writer, the name's bytes,
# and what is on the disk afterwards.
set -euo pipefail
stage="$1"
# shellcheck source=run_helpers.sh
source "$(dirname "$0")/run_helpers.sh"
recording="$stage/Examples/StrainGaugeRecording.quf"

fail() {
    echo "long names: $*" >&2
    [ -f "$home/err" ] && cat "$home/err" >&2
    exit 1
}
# name BYTES [CHARACTER]: a name of that many bytes ending in .txt, of that
# character as far as it goes and "a" for the bytes left.
name() {
    local bytes="$1" c="${2:-n}" n="" unit
    unit="$(printf %s "$c" | wc -c)"
    for _ in $(seq $(((bytes - 4) / unit))); do n+="$c"; done
    for _ in $(seq $(((bytes - 4) % unit))); do n="a$n"; done
    printf %s "$n.txt"
}

# One run writes every name twice through each writer: the second write
# replaces the first.
lines=('Dim wf As New WriteFile' "wf.Channels.AddFile \"$recording\"")
names=()
for bytes in 200 201 238 250 255; do
    for c in n ü; do
        n="$(name "$bytes" "$c")"
        [ "$(printf %s "$n" | wc -c)" -eq "$bytes" ] || fail "test name of $bytes bytes"
        names+=("$bytes$c:$n")
        for text in one two; do
            lines+=("Open \"$home/files/$n\" For Output As #1" "Print #1, \"$text\"" 'Close #1')
        done
        lines+=("wf.Output = \"$home/files/${n%.txt}.quf\""
            "If Not wf.Run() Then Debug.Print \"refused $bytes$c\""
            "If Not wf.Run() Then Debug.Print \"refused again $bytes$c\"")
    done
done
bas "$home/w.bas" "${lines[@]}"
"$program" /Q "/S$home/w.bas" /X >"$home/k.out" 2>"$home/err" || fail "the writing script failed"
printf '%-12s %-6s %s\n' writer bytes result
for entry in "${names[@]}"; do
    row="${entry%%:*}" n="${entry#*:}"
    [ "$(tr -d '\r' <"$home/files/$n")" = "two" ] || fail "For Output, $row: not written"
    printf '%-12s %-6s %s\n' "For Output" "$row" "written and replaced"
    ! grep -q "refused.* $row\$" "$home/k.out" || fail "WriteFile, $row: refused"
    [ -s "$home/files/${n%.txt}.quf" ] || fail "WriteFile, $row: no file"
    printf '%-12s %-6s %s\n' "WriteFile" "$row" "written and replaced"
done
left="$(ls -A "$home/files" | grep -c '^\.' || true)"
[ "$left" -eq 0 ] || fail "temporaries were left: $(ls -A "$home/files" | grep '^\.')"

# A path near 4,096 bytes: folders of 250 bytes, then a name that brings the
# whole to 4,090 bytes.
deep="$home/files"
while [ $((${#deep} + 251)) -le 4088 ]; do deep="$deep/$(printf 'd%.0s' $(seq 250))"; done
mkdir -p "$deep"
n="$(name $((4090 - ${#deep} - 1)))"
bas "$home/w.bas" "Open \"$deep/$n\" For Output As #1" 'Print #1, "deep"' 'Close #1'
"$program" /Q "/S$home/w.bas" /X >/dev/null 2>"$home/err" || fail "a path of 4,090 bytes"
[ "$(cd "$deep" && tr -d '\r' <"$n")" = "deep" ] || fail "a path of 4,090 bytes: not written"
printf '%-12s %-6s %s\n' "For Output" "4090p" "written"
echo "long names: ok"

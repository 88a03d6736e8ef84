#!/usr/bin/env bash
# What a quiet run says on its console is the program's words, with another
# file's text shown as text: a text header's sample rate that no channel
# can have is told (not only among the debug messages); a data file without
# an extension is read without a word of Perl's; a file name, and a script's
# own message, holding a terminal's escape and control characters reach the
# console written out ("\x1b"), never as the bytes themselves.
set -euo pipefail
stage="$1"
# shellcheck source=run_helpers.sh
source "$(dirname "$0")/run_helpers.sh"

fail() {
    echo "quiet words: $*" >&2
    for f in out err; do
        [ -f "$home/$f" ] && { echo "--- $f" >&2; cat -A "$home/$f" >&2; }
    done
    exit 1
}

# times TEXT FILE: how many lines of FILE hold TEXT.
times() { grep -cF -- "$1" "$2" || true; }

rate="$home/files/rate.txt"
printf 'DM_NumLogChans=1\nDM_LogicalChan=1\nDM_ChanName=Load\nDM_SampleRate=0\nDM_Start=\n1\n2\n3\n' >"$rate"
bare="$home/files/recording"
printf 'DM_NumLogChans=1\nDM_LogicalChan=1\nDM_ChanName=Bare\nDM_SampleRate=50\nDM_Start=\n1\n2\n' >"$bare"
bas "$home/words.bas" "ChannelsList.AddFile \"$rate\"" "ChannelsList.AddFile \"$bare\"" \
    'Debug.Print "rate " & ChannelsList.Item(1).SampleRate & ", type [" & ChannelsList.Item(2).FileType & "]"' \
    "ChannelsList.AddFile \"$home/files/\" & Chr(27) & \"[31mred\" & Chr(27) & \"[0m.txt\"" \
    'MsgBox "from the script " & Chr(27) & "]0;title" & Chr(7) & " and " & ChrW(8238) & "txt.exe"'
"$program" /Q "/S$home/words.bas" /X >"$home/out" 2>"$home/err" || fail "the run failed"

# A channel's empty text reads "NA".
grep -qx "rate 1, type \[NA\]" "$home/out" || fail "the files were not read as they are"
[ "$(times "$rate: its header gives channel 1 the sample rate \"0\"; a sample rate is a number above 0. The data are read with channel 1 at 1 per second." "$home/err")" -eq 1 ] ||
    fail "the sample rate no channel can have was not told once"
echo "a sample rate of 0: told once, read at 1 per second"

! grep -q "substr outside of string\|\.pm line" "$home/out" "$home/err" ||
    fail "Perl's own words reached the console"
echo "a file without an extension: read, its type empty, no word of Perl's"

! grep -qP '[\x00-\x08\x0b-\x1f\x7f]' "$home/out" "$home/err" || fail "a control character reached the console"
! grep -qP '\xe2\x80\xae' "$home/err" || fail "a text-direction override reached the console"
grep -qF "Cannot open the data file '$home/files/\\x1b[31mred\\x1b[0m.txt': the file does not exist." \
    "$home/err" || fail "the file's name was not shown as text"
grep -qF 'from the script \x1b]0;title\x07 and \u202etxt.exe' "$home/err" ||
    fail "the script's message was not shown as text"
echo "escape and control characters: written out, in the kernel's words and the script's"
echo "quiet words: ok"

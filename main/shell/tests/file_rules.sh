#!/usr/bin/env bash
# The file system's own rules on the program's replacement path, through the
# real program run as two accounts of one lab group, in a setgid lab folder:
# each writer (a script's Open in every mode, FileCopy, Name, Kill) against the user's own read-only file, another member's read-only
# file, a group file the user may write (its group and mode after) and a new
# file. Then links in a shared sticky folder (another user's not followed,
# the user's own followed) and in the lab folder (another member's followed
# only where he could write the file himself), a folder of the user's
# renamed to an abandoned temporary's name and a hidden temporary swapped
# for a link to the user's folder while she writes (nothing of the user's
# goes), and two copies of the program on one file (the second is refused
# with words naming the first's account and process).
# Needs root to make the accounts; skipped with a message otherwise.
set -euo pipefail
stage="$1"
program="$stage/tazmero"

if [ "$(id -u)" -ne 0 ]; then
    echo "file rules: skipped, needs root to make two accounts"
    exit 0
fi

tag="tzr$$"
alice="${tag}a" bob="${tag}b" lab="${tag}lab"
base="$(mktemp -d)"
cleanup() {
    userdel "$alice" 2>/dev/null || true
    userdel "$bob" 2>/dev/null || true
    groupdel "$lab" 2>/dev/null || true
    rm -rf "$base"
}
trap cleanup EXIT
groupadd "$lab"
useradd -M -N -g users -G "$lab" -s /bin/sh "$alice"
useradd -M -N -g users -G "$lab" -s /bin/sh "$bob"
chmod 0755 "$base"
for who in "$alice" "$bob"; do
    mkdir -p "$base/home-$who"
    chown "$who" "$base/home-$who"
done
lab_folder="$base/lab"
mkdir "$lab_folder"
chgrp "$lab" "$lab_folder"
chmod 2775 "$lab_folder"
failures=0

fail() {
    echo "file rules: $*" >&2
    failures=$((failures + 1))
}

# as USER SCRIPT: runs the program quietly as USER (umask 002, as a lab
# sets it) with its own home; its standard output in $base/out.
as() {
    local who="$1" script="$2"
    (umask 002 && HOME="$base/home-$who" setpriv --reuid="$who" --regid=users --init-groups \
        env -u XDG_RUNTIME_DIR QT_QPA_PLATFORM=offscreen "$program" /Q "/S$script" /X) \
        >"$base/out" 2>"$base/err" || true
}

# bas FILE LINE...: a script whose Main holds those lines, errors told.
bas() {
    local file="$1"
    shift
    {
        echo "Sub Main()"
        echo "On Error Resume Next"
        printf '    %s\n' "$@"
        echo "End Sub"
    } | sed 's/$/\r/' >"$file"
    chmod 0644 "$file"
}

# What the statement before answered: "ok", or the error's number and words.
said='If Err.Number = 0 Then Debug.Print "ok" Else Debug.Print Err.Number & " " & Err.Description: Err.Clear'

# lab_file NAME OWNER MODE: a file "old" in the lab folder.
lab_file() {
    printf 'old' >"$lab_folder/$1"
    chown "$2:$lab" "$lab_folder/$1"
    chmod "$3" "$lab_folder/$1"
}

# The statements, each writing (or removing) the file named @F: what the
# first answers is the row's answer; the rest finish the write.
declare -A writers=(
    [output]='Open @F For Output As #1|Print #1, "new";: Close #1'
    [append]='Open @F For Append As #1|Print #1, "new";: Close #1'
    [binary]='Open @F For Binary As #1|Put #1, 1, "new": Close #1'
    [random]='Open @F For Random As #1 Len = 8|Put #1, 1, "new": Close #1'
    [filecopy]="FileCopy \"$base/new.txt\", @F|"
    [name]="Name @F As @F.moved|"
    [kill]='Kill @F|'
)
printf 'new' >"$base/new.txt"
chmod 0644 "$base/new.txt"

# The rows: the file's owner and mode before, and what a write by alice
# must leave: "refused" (error 75 or False, the file as it was) or
# "written" (group lab, mode kept).
rows=(
    "own-read-only $alice 0444 refused"
    "member-read-only $bob 0444 refused"
    "group-writable $bob 0664 written"
    "new - - written"
)
# One run of the program per writer, its rows in turn.
echo "writer      file               answer"
for writer in output append binary random filecopy name kill; do
    rm -rf "$lab_folder"/* "$lab_folder"/.[!.]* 2>/dev/null || true
    lines=()
    tried=()
    for row in "${rows[@]}"; do
        read -r what owner mode expected <<<"$row"
        file="$lab_folder/$what.txt"
        [ "$owner" = - ] || lab_file "$what.txt" "$owner" "$mode"
        # Name and Kill of a file that is not there say only 53.
        if [ "$owner" = - ] && { [ "$writer" = name ] || [ "$writer" = kill ]; }; then
            continue
        fi
        statement="${writers[$writer]//@F/\"$file\"}"
        statement="${statement//\"$file\".moved/\"$file.moved\"}"
        lines+=("Err.Clear" "${statement%%|*}" "$said" "${statement#*|}")
        tried+=("$row")
    done
    bas "$base/w.bas" "${lines[@]}"
    as "$alice" "$base/w.bas"
    mapfile -t answers < <(grep -v '^$' "$base/out" | tr -d '\r')
    for i in "${!tried[@]}"; do
        read -r what owner mode expected <<<"${tried[$i]}"
        # A rename replaces nothing: a read-only file is renamed as Linux renames it.
        [ "$writer" = name ] && expected=written
        file="$lab_folder/$what.txt"
        answer="${answers[$i]:-nothing}"
        printf '%-11s %-18s %s\n' "$writer" "$what" "$answer"
        case "$expected" in
        refused)
            [[ "$answer" == "75 Cannot write $file: the file is"*read-only* ]] ||
                fail "$writer $what: not refused with 75 and words: $answer"
            [ "$(cat "$file")" = old ] && [ "$(stat -c '%U %a' "$file")" = "$owner ${mode#0}" ] ||
                fail "$writer $what: the file changed: $(stat -c '%U %G %a' "$file") $(cat "$file")"
            ;;
        written)
            [ "$answer" = ok ] || fail "$writer $what: not written: $answer"
            [ "$writer" = kill ] && { [ ! -e "$file" ] || fail "kill $what: the file stayed"; } && continue
            [ "$writer" = name ] && file="$file.moved"
            [ -f "$file" ] || { fail "$writer $what: no file after"; continue; }
            want_mode="${mode#0}"
            [ "$owner" = - ] && want_mode=664
            [ "$writer" = filecopy ] && [ "$owner" = - ] && want_mode=644 # a copy takes the source's
            got="$(stat -c '%G %a' "$file")"
            [ "$got" = "$lab $want_mode" ] || fail "$writer $what: group and mode after: $got, not $lab $want_mode"
            ;;
        esac
    done
done

# Links in a shared sticky folder (root's, as /tmp): bob's link to alice's
# own file is not followed; alice's own link is.
shared="$base/shared"
mkdir -m 1777 "$shared"
docs="$base/home-$alice/docs"
mkdir -p "$docs"
printf 'precious' >"$docs/precious.txt"
chown -R "$alice" "$docs"
setpriv --reuid="$bob" --regid=users --clear-groups ln -s "$docs/precious.txt" "$shared/x.txt"
setpriv --reuid="$bob" --regid=users --clear-groups ln -s "$docs/new.txt" "$shared/y.txt"
setpriv --reuid="$alice" --regid=users --clear-groups ln -s "$docs/precious.txt" "$shared/mine.txt"
for target in x.txt y.txt; do
    bas "$base/link.bas" "Open \"$shared/$target\" For Output As #1" "$said" 'Print #1, "attack";: Close #1'
    as "$alice" "$base/link.bas"
    out="$(tr -d '\r' <"$base/out")"
    grep -q "^75 Cannot write $shared/$target: '$shared/$target' is a link $bob made in '$shared'" <<<"$out" ||
        fail "bob's link $target: Open For Output not refused with words: $out"
done
[ "$(cat "$docs/precious.txt")" = precious ] || fail "bob's link: alice's file was replaced"
[ ! -e "$docs/new.txt" ] || fail "bob's link to a missing name made a file in alice's folder"
bas "$base/link.bas" "Open \"$shared/mine.txt\" For Output As #1: Print #1, \"mine\";: Close #1" "$said"
as "$alice" "$base/link.bas"
[ "$(cat "$docs/precious.txt")" = mine ] || fail "alice's own link was not followed: $(cat "$base/out")"
echo "links in a shared sticky folder: bob's not followed, alice's followed"

# Links in the lab folder (2775, not sticky: any member may put entries
# there): bob's link into alice's private files, or to a name there, is
# not followed (75, naming the link and bob); bob's link to a lab file he
# may write himself, and alice's own link, are.
chmod 0700 "$docs"
printf 'precious' >"$docs/precious.txt"
mkdir -p "$base/results"
printf 'lab' >"$base/results/shared.txt"
chown -R "$bob:$lab" "$base/results"
chmod 0664 "$base/results/shared.txt"
chmod 2775 "$base/results"
rm -rf "$lab_folder"/* "$lab_folder"/.[!.]* 2>/dev/null || true
as_bob_ln() { setpriv --reuid="$bob" --regid=users --init-groups ln -s "$1" "$lab_folder/$2"; }
as_bob_ln "$docs/precious.txt" nightly-result.txt
as_bob_ln "$docs/transfer.txt" transfer.txt
as_bob_ln "$base/results/shared.txt" colleague.txt
setpriv --reuid="$alice" --regid=users --init-groups ln -s "$docs/mine.txt" "$lab_folder/own-link.txt"
lines=()
for target in nightly-result.txt transfer.txt colleague.txt own-link.txt; do
    lines+=("Err.Clear" "Open \"$lab_folder/$target\" For Output As #1" "$said" 'Print #1, "alice";: Close #1')
done
bas "$base/links.bas" "${lines[@]}"
as "$alice" "$base/links.bas"
mapfile -t answers < <(grep -v '^$' "$base/out" | tr -d '\r')
for i in 0 1; do
    target=(nightly-result.txt transfer.txt)
    to=("$docs/precious.txt" "$docs/transfer.txt")
    want="75 Cannot write $lab_folder/${target[$i]}: '$lab_folder/${target[$i]}' is a link $bob made in '$lab_folder', a folder others can write in, and it leads to '${to[$i]}', which $bob may not write: it is not followed"
    [ "${answers[$i]:-}" = "$want" ] || fail "bob's link ${target[$i]} in the lab folder: ${answers[$i]:-nothing}"
done
[ "$(cat "$docs/precious.txt")" = precious ] || fail "bob's link in the lab folder: alice's file was replaced"
[ ! -e "$docs/transfer.txt" ] || fail "bob's link to a missing name made a file in alice's private folder"
[ "${answers[2]:-}" = ok ] && [ "$(tr -d '\r\n' <"$base/results/shared.txt")" = alice ] ||
    fail "bob's link to the shared lab file was not followed: ${answers[2]:-nothing}"
[ "${answers[3]:-}" = ok ] && [ "$(tr -d '\r\n' <"$docs/mine.txt")" = alice ] ||
    fail "alice's own link in the lab folder was not followed: ${answers[3]:-nothing}"
echo "links in the lab folder (2775): bob's into alice's files refused, to a shared file and alice's own followed"

# The renamed folder: alice's write of out.txt was killed (its hold and
# temporary left); bob moves that temporary away and renames alice's folder
# vicdata to its name. Her next writes of out.txt (every writer) take the
# hold over and delete nothing of hers.
rm -rf "$lab_folder"/* "$lab_folder"/.[!.]* 2>/dev/null || true
mkdir "$lab_folder/vicdata"
for i in $(seq 10); do printf 'mine' >"$lab_folder/vicdata/f$i.txt"; done
chown -R "$alice:$lab" "$lab_folder/vicdata"
bas "$base/killed.bas" "Open \"$lab_folder/out.txt\" For Output As #1" 'Print #1, "half"' \
    "Open \"$base/ready\" For Output As #2: Close #2" 'Do' 'Application.Sleep 50' 'Loop'
rm -f "$base/ready"
chmod 0777 "$base"
(umask 002 && HOME="$base/home-$alice" exec setpriv --reuid="$alice" --regid=users --init-groups \
    env -u XDG_RUNTIME_DIR QT_QPA_PLATFORM=offscreen "$program" /Q "/S$base/killed.bas" /X \
    >"$base/killed.out" 2>&1) &
killed=$!
for _ in $(seq 300); do [ -e "$base/ready" ] && break; sleep 0.1; done
kill -KILL "$killed" 2>/dev/null || fail "the write to be killed ended by itself: $(cat "$base/killed.out")"
wait "$killed" 2>/dev/null || true
chmod 0755 "$base"
temporary="$(cd "$lab_folder" && ls -A | grep '^\.out\.txt\.writing-' | head -n 1)"
if [ -z "$temporary" ] || [ ! -e "$lab_folder/.out.txt.hold" ]; then
    fail "the killed write left no hold and temporary: $(ls -A "$lab_folder")"
else
    setpriv --reuid="$bob" --regid=users --init-groups sh -c \
        "mv '$lab_folder/$temporary' '$lab_folder/moved-away' && mv '$lab_folder/vicdata' '$lab_folder/$temporary'" ||
        fail "bob could not rename in the lab folder"
    lines=()
    for writer in output append binary filecopy kill; do
        statement="${writers[$writer]//@F/\"$lab_folder/out.txt\"}"
        lines+=("Err.Clear" "${statement%%|*}" "$said" "${statement#*|}")
    done
    bas "$base/renamed.bas" "${lines[@]}"
    as "$alice" "$base/renamed.bas"
    kept="$(ls "$lab_folder/$temporary" 2>/dev/null | wc -l)"
    [ "$kept" -eq 10 ] || fail "the renamed folder: $((10 - kept)) of alice's 10 files were deleted"
    [ "$(grep -c '^ok' <(tr -d '\r' <"$base/out"))" -eq 5 ] || fail "alice's writes after the rename: $(cat "$base/out")"
fi
echo "a folder renamed to an abandoned temporary's name: all 10 of alice's files kept, her writes whole"

# The swapped folder: bob makes an open folder under the name of a hidden
# temporary of /shared/r.txt and swaps it with a link to alice's folder,
# again and again, while alice's writes of r.txt clear abandoned temporaries.
victim="$base/home-$alice/victim"
mkdir -p "$victim"
for i in $(seq 20); do printf 'mine' >"$victim/f$i.txt"; done
chown -R "$alice" "$victim"
swap="$shared/.r.txt.writing-AAAAAA"
cat >"$base/swap.sh" <<EOF
while [ ! -e "$base/stop" ]; do
    rm -f "$swap"
    mkdir -m 0777 "$swap" 2>/dev/null && touch "$swap/f1.txt" "$swap/f2.txt"
    rm -rf "$swap"
    ln -sfn "$victim" "$swap"
done
EOF
chmod 0755 "$base/swap.sh"
setpriv --reuid="$bob" --regid=users --clear-groups bash "$base/swap.sh" &
swapper=$!
writes=()
for i in $(seq 30); do writes+=("Open \"$shared/r.txt\" For Output As #1: Print #1, \"$i\": Close #1"); done
bas "$base/race.bas" "${writes[@]}"
as "$alice" "$base/race.bas"
touch "$base/stop"
wait "$swapper" || true
left="$(ls "$victim" | wc -l)"
[ "$left" -eq 20 ] || fail "the swapped folder: $((20 - left)) of alice's 20 files were deleted"
echo "a temporary swapped for a link during the clean-up: all 20 of alice's files kept"

# Two copies on one file: alice's run writes w.txt and waits; bob's copy
# (another account, another home) is refused with words for each writer.
rm -rf "$lab_folder"/* "$base/go" "$base/ready"
w="$lab_folder/w.txt"
printf 'other' >"$lab_folder/other.txt"
chown "$bob:$lab" "$lab_folder/other.txt"
chmod 0664 "$lab_folder/other.txt"
bas "$base/hold.bas" "Open \"$w\" For Output As #1" 'Print #1, "alice";' \
    "Open \"$base/ready\" For Output As #2: Close #2" \
    "Do While Dir(\"$base/go\") = \"\": Application.Sleep 50: Loop" 'Close #1'
chmod 0777 "$base"
(umask 002 && HOME="$base/home-$alice" setpriv --reuid="$alice" --regid=users --init-groups \
    env -u XDG_RUNTIME_DIR QT_QPA_PLATFORM=offscreen "$program" /Q "/S$base/hold.bas" /X \
    >"$base/hold.out" 2>&1) &
holder=$!
for _ in $(seq 300); do [ -e "$base/ready" ] && break; sleep 0.1; done
[ -e "$base/ready" ] || fail "the first copy did not start writing: $(cat "$base/hold.out")"
bas "$base/second.bas" "Open \"$w\" For Output As #1" "$said" 'Print #1, "bob": Close #1: Err.Clear' \
    "Name \"$lab_folder/other.txt\" As \"$w\"" "$said" \
    "Name \"$w\" As \"$lab_folder/away.txt\"" "$said" \
    "Kill \"$w\"" "$said" \
    "FileCopy \"$lab_folder/other.txt\", \"$w\"" "$said"
as "$bob" "$base/second.bas"
touch "$base/go"
wait "$holder" || fail "the first copy failed: $(cat "$base/hold.out")"
chmod 0755 "$base"
words="70 Cannot write $w: $alice's copy of the program (process "
held="on this machine, '$(hostname)') is writing it now ('.w.txt.hold' beside it says so)"
mapfile -t answers < <(tr -d '\r' <"$base/out")
for i in 0 1 2 3 4; do
    statement=(Open Name-onto Name-away Kill FileCopy)
    [[ "${answers[$i]:-}" == "$words"*"$held"* ]] || fail "bob's ${statement[$i]} of the file alice writes: ${answers[$i]:-nothing}"
done
[ "$(tr -d '\r\n' <"$w")" = alice ] || fail "after both copies w.txt holds: $(cat "$w")"
[ "$(cat "$lab_folder/other.txt")" = other ] || fail "bob's moved file was lost"
echo "two copies on one file: the second refused with words (Open, Name onto and away, Kill, FileCopy)"

[ "$failures" -eq 0 ] || exit 1
echo "file rules: ok"

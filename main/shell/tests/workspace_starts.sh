#!/usr/bin/env bash
# Through the real program, starts whose workspace is in the way:
#   values: a workspace holding a number no window takes (a column width of
#     2147483648, as a hand or a tool may write it) is damage. The start goes
#     on with the rest, names the number, keeps the file as it was beside it
#     as .damaged, and the save at exit keeps the user's settings.
#   share: HOME on a share whose reads fail (EIO) at the start: the cause is
#     said, nothing is called damaged, and the exit does not save over the
#     workspace; with the share back, the next start has the user's settings.
#   readerror: the same of a workspace whose reads fail after its open.
#   nesting: a workspace of one line of a million "{" (each start once ended
#     in "Out of memory!" and left it in place for the next) is damage like
#     any: named, kept beside as .damaged, the start goes on with defaults,
#     and the next start is clean.
# workspace_starts.sh STAGE values|share|readerror|nesting [TESTFS]
set -euo pipefail
stage="$(cd "$1" && pwd)"
row="$2"
export TESTFS="${3:-}"
base="$(mktemp -d)"
cleanup() {
    [ -z "${mounted:-}" ] || share_unmount "$mounted"
    rm -rf "$base"
}
trap cleanup EXIT
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM XDG_CACHE_HOME XDG_CONFIG_HOME
program="$stage/tazmero"
example="$stage/Examples/StrainGaugeRecording.quf"
fail() {
    echo "workspace starts ($row): $*" >&2
    [ ! -f "$base/err" ] || { echo "--- stderr" >&2; cat "$base/err" >&2; }
    exit 1
}
start() {
    rc=0
    timeout 120 "$program" "$@" >"$base/out" 2>"$base/err" || rc=$?
    [ "$rc" -ne 124 ] || fail "tazmero $* did not end"
}
users() { echo "$HOME/Documents/Kavro/Tazmero/Users"; }
# The value at a path of the workspace file's properties ("BinDisplay",
# "ChannelsList ColumnWidths 0"), or sets it to $3 when given.
property() {
    perl -MJSON::PP -e '
        my ($file, $path, $value) = @ARGV;
        open my $in, "<:raw", $file or die "$file: $!\n";
        my $document = JSON::PP->new->decode(do { local $/; <$in> });
        my ($at, @steps) = ($document->{object}{properties}, split / /, $path);
        my $last = pop @steps;
        $at = ref $at->{$_} eq "HASH" ? $at->{$_}{properties} : $at->{$_} for @steps;
        my $slot = ref $at eq "ARRAY" ? \$at->[$last] : \$at->{$last};
        if (!defined $value) { print $$slot // "", "\n"; exit }
        $$slot = $value =~ /^-?\d+$/ ? 0 + $value : $value;
        open my $out, ">:raw", $file or die "$file: $!\n";
        print $out JSON::PP->new->canonical->encode($document);' "$@"
}
# Lists a file into the channel list, so the list window rebuilds its
# columns from the workspace's widths.
printf '%s\r\n' 'Sub Main()' '    ChannelsList.AddFile GetParam(1)' 'End Sub' >"$base/add.bas"

# A home of its own and a first start there, which saves the workspace:
# its file in $cfg.
first_start() {
    export HOME="$base/home"
    mkdir -m 0700 "$HOME"
    start /Q "/S$base/add.bas" /X "$example"
    [ "$rc" -eq 0 ] || fail "the first start failed ($rc)"
    cfg="$(ls "$(users)"/*.cfg)"
}

values() {
    first_start
    [ -n "$(property "$cfg" "ChannelsList ColumnWidths 0")" ] || fail "the first start saved no column widths"

    property "$cfg" "BinDisplay" "kept setting"
    property "$cfg" "ChannelsList ColumnWidths 0" 2147483648
    cp "$cfg" "$base/edited"
    start /Q "/S$base/add.bas" /X "$example"
    [ "$rc" -eq 0 ] || fail "the start with a column width of 2147483648 ended with $rc"
    grep -q "ChannelsList: ColumnWidths entry 1: 2147483648 is outside what it takes (0 to 2147483647)" \
        "$base/err" || fail "the start did not name the width it left out"
    grep -q "The damaged file is kept as $cfg.damaged." "$base/err" || fail "no word of the damaged copy"
    cmp -s "$cfg.damaged" "$base/edited" || fail "the .damaged copy is not the file as it was"
    [ "$(property "$cfg" "BinDisplay")" = "kept setting" ] || fail "the user's setting was not kept"
    width="$(property "$cfg" "ChannelsList ColumnWidths 0")"
    [ "$width" != 2147483648 ] || fail "the width was saved again"
    echo "  a column width of 2147483648: named, .damaged kept, the rest saved (width now $width)"

    start /Q "/S$base/add.bas" /X "$example"
    [ "$rc" -eq 0 ] && ! grep -q "damaged" "$base/err" || fail "the saved workspace did not start clean"
    [ ! -e "$cfg.damaged2" ] || fail "a sound workspace was copied aside"
    echo "  the next start: no word, nothing copied"
}

share() {
    # shellcheck source=../../../tests/support/test_share.sh
    . "$(dirname "$0")/../../../tests/support/test_share.sh"
    local backing="$base/backing" flag="$base/share-fails"
    mkdir -p "$backing/home"
    share_mount "$backing" "$base/share" "flock=local,failflag=$flag" || exit $?
    mounted="$base/share"
    export HOME="$base/share/home"
    start /Q "/S$base/add.bas" /X "$example"
    [ "$rc" -eq 0 ] || fail "the first start on the share failed ($rc)"
    local name
    name="$(basename "$(ls "$(users)"/*.cfg)")"
    local cfg="$backing/home/Documents/Kavro/Tazmero/Users/$name"
    property "$cfg" "BinDisplay" "kept setting"
    local before
    before="$(sha1sum <"$cfg")"

    : >"$flag"
    start /Q "/S$base/add.bas" /X "$example"
    rm -f "$flag"
    [ "$rc" -eq 0 ] || fail "the start while the share failed ended with $rc"
    grep -q "The workspace file .*$name cannot be read: Input/output error" "$base/err" ||
        fail "the start did not say why the workspace could not be read"
    ! grep -qi "malformed\|damaged" "$base/err" || fail "a read error was taken for damage"
    grep -q "The workspace was not saved" "$base/err" || fail "the exit did not say it kept the file"
    [ "$(sha1sum <"$cfg")" = "$before" ] || fail "the workspace the start could not read was replaced"
    ! ls "$cfg".damaged* >/dev/null 2>&1 || fail "the unread workspace was copied aside as damaged"
    echo "  reads failing with EIO: said why, nothing damaged, the file left as it was"

    start /Q "/S$base/add.bas" /X "$example"
    [ "$rc" -eq 0 ] && ! grep -q "cannot be read" "$base/err" || fail "the start with the share back failed"
    [ "$(property "$cfg" "BinDisplay")" = "kept setting" ] || fail "the user's setting was lost"
    echo "  the share back: the user's workspace is read and saved"
}

# A workspace whose reads fail once it is open: /proc/self/mem answers a
# read at its start with EIO, as a share that fails between the open and the
# read. No root and no share needed.
readerror() {
    first_start
    property "$cfg" "BinDisplay" "kept setting"
    mv "$cfg" "$base/kept.cfg"
    ln -s /proc/self/mem "$cfg"
    start /Q "/S$base/add.bas" /X "$example"
    [ "$rc" -eq 0 ] || fail "the start whose workspace reads failed ended with $rc"
    grep -q "The workspace file $cfg cannot be read: Input/output error" "$base/err" ||
        fail "the start did not say why the workspace could not be read"
    ! grep -qi "malformed\|damaged" "$base/err" || fail "a read error was taken for damage"
    grep -q "The workspace was not saved" "$base/err" || fail "the exit did not say it kept the file"
    [ "$(readlink "$cfg")" = /proc/self/mem ] || fail "the workspace the start could not read was replaced"
    echo "  reads failing after the open: said why, nothing damaged, the file left as it was"

    rm "$cfg"
    mv "$base/kept.cfg" "$cfg"
    start /Q "/S$base/add.bas" /X "$example"
    [ "$rc" -eq 0 ] && ! grep -q "cannot be read" "$base/err" || fail "the start with the file back failed"
    [ "$(property "$cfg" "BinDisplay")" = "kept setting" ] || fail "the user's setting was lost"
    echo "  the file readable again: the user's workspace is read and saved"
}

nesting() {
    first_start
    head -c 1000000 /dev/zero | tr '\0' '{' >"$cfg"
    cp "$cfg" "$base/nested"
    start /Q "/S$base/add.bas" /X "$example"
    [ "$rc" -eq 0 ] || fail "the start with a workspace nested a million deep ended with $rc"
    grep -q "The workspace file could not be read: .*nests its values more than 512 deep" \
        "$base/err" || fail "the start did not name the nesting"
    grep -q "Tazmero starts with a new workspace." "$base/err" || fail "no word of the new workspace"
    grep -q "The damaged file is kept as $cfg.damaged." "$base/err" || fail "no word of the damaged copy"
    cmp -s "$cfg.damaged" "$base/nested" || fail "the .damaged copy is not the file as it was"
    ! grep -q "Out of memory" "$base/out" "$base/err" || fail "the start ran out of memory"
    echo "  a workspace nested a million deep: named, .damaged kept, defaults"

    start /Q "/S$base/add.bas" /X "$example"
    [ "$rc" -eq 0 ] && ! grep -q "could not be read\|damaged" "$base/err" ||
        fail "the next start was not clean"
    echo "  the next start: no word"
}

case "$row" in
values | share | readerror | nesting) "$row" ;;
*) fail "no row $row" ;;
esac
echo "workspace starts ($row): ok"

#!/usr/bin/env bash
# scripts/run opens the example recording only at a user's first start: it
# asks scripts/workspace-file whether the workspace is there yet. That file is
# where the program keeps the workspace, wherever the documents folder is:
# nowhere before the first start, the file the program wrote after it.
set -euo pipefail
stage="$1"
repo="$2"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
export QT_QPA_PLATFORM=offscreen
unset XDG_CONFIG_HOME

# Where the documents folder is: the XDG setting (quoted, under $HOME or
# absolute, with a trailing slash), another configuration folder, or none.
cases=(default home-relative absolute other-config)
for case in "${cases[@]}"; do
    export HOME="$root/$case"
    mkdir -p "$HOME/.config"
    unset XDG_CONFIG_HOME
    case "$case" in
        home-relative)
            echo 'XDG_DOCUMENTS_DIR="$HOME/My Papers/"' >"$HOME/.config/user-dirs.dirs" ;;
        absolute)
            printf 'XDG_DESKTOP_DIR="$HOME/Desktop"\nXDG_DOCUMENTS_DIR="%s/docs"\n' \
                "$HOME" >"$HOME/.config/user-dirs.dirs" ;;
        other-config)
            export XDG_CONFIG_HOME="$HOME/elsewhere"
            mkdir -p "$XDG_CONFIG_HOME"
            echo 'XDG_DOCUMENTS_DIR="$HOME/Papers"' >"$XDG_CONFIG_HOME/user-dirs.dirs" ;;
    esac
    workspace="$("$repo/scripts/workspace-file")"
    if [ -e "$workspace" ]; then
        echo "$case: a workspace before the first start: $workspace" >&2
        exit 1
    fi
    "$stage/tazmero" /Q "/S$stage/Examples/ReadExample.bas" /X >"$HOME/out" 2>"$HOME/err" || {
        echo "$case: the start failed:" >&2
        cat "$HOME/err" >&2
        exit 1
    }
    written="$(find "$HOME" -name '*.cfg' -path '*/Users/*')"
    if [ "$written" != "$workspace" ]; then
        echo "$case: scripts/workspace-file names $workspace" >&2
        echo "$case: the program wrote $written" >&2
        exit 1
    fi
done
echo "run first start: ok"

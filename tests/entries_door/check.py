#!/usr/bin/env python3
"""Finds product code that creates, removes or renames a folder entry by its
path instead of through the door over a held folder
(platform/win32/include/tzwin32/entries.h for C++, KELO::ReplacedFile for the
kernel's Perl). Prints file:line and the call for each, and exits 1 where
there is one. Tests, tools and fuzzing harnesses are not product code.

Usage: check.py ROOT [DIR ...]   (DIRs relative to ROOT; default: the product
folders)"""
import os
import re
import sys

PRODUCT = ["main", "platform", "keloapi", "kernel", "translators", "engines", "drawing"]
NOT_PRODUCT = {"tests", "t", "tools", "fuzz", "bench", "sim", "support", "testdata", "data",
               "build", "examples"}
CPP = (".cpp", ".cc", ".cxx", ".h", ".hpp", ".c", ".xs")
PERL = (".pm", ".pl")
# The door itself, where the calls over a held folder live.
DOOR_CPP = "platform/win32/src/"
DOOR_PERL = "kernel/lib/KELO/ReplacedFile.pm"

# Calls that act on an entry named by a path.
CPP_PATH_CALLS = re.compile(
    r"""(?x)
    (?:\b(?:std::)?(?:filesystem|fs)::(?:remove_all|remove|rename|create_directories|create_directory
                                       |create_symlink|create_directory_symlink|create_hard_link
                                       |copy_file|copy)\s*\()
    | (?:(?<![\w.>:])(?:::|std::)?(?:unlink|rmdir|mkdir|mkdtemp|mkstemp|mkstemps|mkostemp|mkostemps
                                    |tmpfile|tmpnam|tempnam|link|symlink|rename)\s*\()
    | (?:\bQ(?:Temporary(?:File|Dir)|SaveFile)\b)
    | (?:\bQ(?:File|Dir)::(?:remove|rename|rmdir|mkdir|mkpath|rmpath|removeRecursively|link|copy)\s*\()
    | (?:\.\s*(?:removeRecursively|mkpath|rmpath|rmdir|mkdir)\s*\()
    """)
# The same acts over a held folder: only the door makes them.
CPP_AT_CALLS = re.compile(
    r"(?<![\w.>:])(?:::)?(?:unlinkat|renameat2?|mkdirat|linkat|symlinkat|mknodat)\s*\(")
# std::remove / ::remove with one argument is the C library's file removal;
# with more it is the algorithm.
CPP_REMOVE = re.compile(r"(?<![\w.>:])(?:::|std::)remove\s*\(")

PERL_CALLS = re.compile(
    r"""(?x)
    (?:(?<![\w$@%>:{-])(?:CORE::)?(?:unlink|rmdir|rename|mkdir|link|symlink)\b(?!\s*(?:=>|})))
    | (?:\bFile::(?:Path|Temp|Copy)\b)
    | (?:(?<![\w$@%>:-])(?:make_path|mkpath|remove_tree|rmtree|tempfile|tempdir|move)\s*\()
    """)


def strip_cpp(text):
    """Blanks out comments and literals, keeping line breaks."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            k = text.find("(", i + 2)
            delim = ")" + text[i + 2:k] + '"'
            j = text.find(delim, k)
            j = n if j < 0 else j + len(delim)
            out.append('""' + "\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def strip_perl(text):
    """Blanks out POD, comments and quoted strings, keeping line breaks."""
    lines = text.split("\n")
    out, in_pod = [], False
    for line in lines:
        if re.match(r"^=(?!cut)\w", line):
            in_pod = True
        if in_pod:
            if line.startswith("=cut"):
                in_pod = False
            out.append("")
            continue
        if line.startswith("__END__") or line.startswith("__DATA__"):
            break
        result, i, n = [], 0, len(line)
        while i < n:
            c = line[i]
            if c == "#" and (i == 0 or line[i - 1] != "$"):
                break
            if c in "\"'":
                j = i + 1
                while j < n and line[j] != c:
                    j += 2 if line[j] == "\\" else 1
                result.append(c + c)
                i = j + 1
                continue
            result.append(c)
            i += 1
        out.append("".join(result))
    return "\n".join(out)


def arguments(text, open_paren):
    """The number of top-level commas in the call whose "(" is at open_paren."""
    depth, commas = 0, 0
    for c in text[open_paren:open_paren + 2000]:
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                return commas
        elif c == "," and depth == 1:
            commas += 1
    return commas


def declared(code, start):
    """Whether the name at `start` is declared there (a type before it, as
    in "Descriptor link(" or "int rename("), not called."""
    if code.startswith("::", start) or code.startswith("std::", start):
        return False
    before = re.search(r"([\w*&>]+)\s+$", code[max(0, start - 80):start])
    return bool(before) and before.group(1) not in {"return", "else", "do", "throw", "case",
                                                    "co_return", "not", "and", "or"}


def findings_in(root, relative):
    path = os.path.join(root, relative)
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    found = []
    if relative.endswith(CPP):
        code = strip_cpp(text)
        at_allowed = relative.startswith(DOOR_CPP)
        hits = [m for m in CPP_PATH_CALLS.finditer(code) if not declared(code, m.start())]
        if not at_allowed:
            hits += list(CPP_AT_CALLS.finditer(code))
        hits += [m for m in CPP_REMOVE.finditer(code) if arguments(code, m.end() - 1) == 0]
    else:
        if relative == DOOR_PERL:
            return []
        code = strip_perl(text)
        hits = list(PERL_CALLS.finditer(code))
    for m in hits:
        line = code.count("\n", 0, m.start()) + 1
        found.append((relative, line, re.sub(r"\s+", "", m.group(0)).rstrip("(")))
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    folders = sys.argv[2:] or PRODUCT
    findings = []
    for top in folders:
        for folder, subfolders, files in os.walk(os.path.join(root, top)):
            subfolders[:] = sorted(d for d in subfolders if d not in NOT_PRODUCT)
            for name in sorted(files):
                if name.endswith(CPP + PERL):
                    relative = os.path.relpath(os.path.join(folder, name), root)
                    findings += findings_in(root, relative)
    for relative, line, call in sorted(findings):
        print(f"{relative}:{line}: {call} makes, removes or renames an entry outside the door: "
              f"do it over a held folder through tzwin32/entries.h (KELO::ReplacedFile in Perl)")
    if findings:
        print(f"{len(findings)} place(s) outside the door")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

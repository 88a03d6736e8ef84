#!/usr/bin/env python3
"""Makes the seed corpora of the fuzz targets from the files the translators'
own tests write: run once, by hand, and the result committed.

    fuzz/make_seeds.py <build folder of the normal build>

The tests run with deletion turned off (a small preload library), so every
file they write stays in a scratch folder; the small, distinct ones of each
format become the seeds."""
import hashlib, os, pathlib, shutil, subprocess, sys, tempfile

here = pathlib.Path(__file__).resolve().parent
build = pathlib.Path(sys.argv[1]).resolve()
scratch = pathlib.Path(tempfile.mkdtemp(prefix="tz-seeds-"))
shim = scratch / "keep.c"
shim.write_text("""int unlink(const char* p){return 0;}
int unlinkat(int d,const char* p,int f){return 0;}
int rmdir(const char* p){return 0;}
int remove(const char* p){return 0;}
""")
subprocess.run(["gcc", "-shared", "-fPIC", "-w", str(shim), "-o", str(scratch / "keep.so")], check=True)
tests = ["ascii_format_tests", "matlab_tests", "mdas_format_tests", "ovix_format_tests",
         "quf_tests", "quv_library_tests", "quv_translator_tests", "rpc_tests",
         "tolva_format_tests", "wav_export_tests"]
for t in tests:
    out = scratch / "out" / t
    out.mkdir(parents=True)
    env = dict(os.environ, TMPDIR=str(out), TZ_STAGE_DIR=str(build / "stage"),
               LD_PRELOAD=str(scratch / "keep.so"))
    # A test that waits for a file to go away may never end here; what it wrote is kept.
    try:
        subprocess.run([str(build / "tests" / t)], cwd=out, env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60)
    except subprocess.TimeoutExpired:
        pass
files = [p for p in (scratch / "out").rglob("*") if p.is_file()]

def pick(target, data_list, limit=24, largest=32768):
    folder = here / "corpus" / target
    folder.mkdir(parents=True, exist_ok=True)
    seen = set()
    kept = 0
    for data in sorted(data_list, key=len):
        if len(data) > largest:
            continue
        digest = hashlib.sha1(data).hexdigest()
        if digest in seen:
            continue
        seen.add(digest)
        (folder / digest[:16]).write_bytes(data)
        kept += 1
        if kept >= limit:
            break

def of(*extensions):
    return [p.read_bytes() for p in files if p.suffix.lower() in extensions]

pick("quf", of(".quf"), limit=40)
pick("quv", of(".quv"))
pick("quv_container", of(".quv"))
pick("ascii", of(".txt"), limit=40)
pick("ovix", [p.read_bytes() for p in files
              if p.suffix.lower() == ".dat" and "ovix" in str(p)])
pick("wav", of(".wav"))
pick("matlab", of(".mat"))
pick("rpc", of(".rsp"))
pick("tolva", of(".dac"))
# An MDAS input: the kind, the ID file padded to its 6144 bytes, the data file.
kinds = {".th": 0, ".pv": 1, ".1d": 2, ".2d": 3, ".md": 4}
mdas = []
for p in files:
    if p.suffix.lower() in kinds:
        ids = [q for q in p.parent.iterdir() if q.suffix.upper() == ".ID" and
               q.stem.lower() == p.stem.lower()]
        if ids:
            ident = ids[0].read_bytes()[:6144].ljust(6144, b"\0")
            mdas.append(bytes([kinds[p.suffix.lower()]]) + ident + p.read_bytes())
pick("mdas", mdas, largest=6144 + 32768)
scripts = [p.read_bytes() for p in (here.parent / "platform/basic/tests/conformance").glob("*.bas")]
pick("basic", scripts, limit=60)
shutil.rmtree(scratch)

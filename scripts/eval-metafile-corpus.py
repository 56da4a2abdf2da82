#!/usr/bin/python3
"""Measures metafile pictures on the shared corpus of real-world metafiles.

For every EMF and WMF in ../shared/metafile-corpus/files (beside the checkout): converts it
with folianth-cli on a page of the picture's size, once in each metafile mode (raster: the
picture drawn into a JPEG; vector: the drawing converted), under a time and a memory limit;
checks the PDF with `qpdf --check`, renders its page with pdftoppm and scores the render
against each reference render of the corpus with the corpus's own similarity.py (trimmed,
scaled to 96 x 96, blurred; correlation plus the overlap of the inked areas; 0.6 against at
least one reference counts as "drawn alike": the references disagree with each other in
places, so the best one judges). The page's stamp text is blanked before rendering (the
same number of spaces in its place, so the file's offsets hold), so that only the picture
is scored. Prints a row per file and mode and a summary per mode. Exit status 1 when a
file crashed folianth-cli, hung it, ran it out of memory or gave a PDF that qpdf does not
pass; a damaged file that it refuses with an error is fine.

With `--tool emf2pdf` the converter alone is measured instead, on the EMF files only
(emf2pdf: one EMF onto a page of its frame), as before metafiles reached the program.

    scripts/eval-metafile-corpus.py [--build DIR] [--keep DIR] [--modes raster,vector] [NAME ...]

It runs on Debian's own Python (/usr/bin/python3), where python3-pil and python3-numpy
install; it reads the corpus where it lies and copies nothing out of it. With `--keep DIR`
the PDFs and renders stay in DIR for a look.
"""
import argparse
import importlib.util
import json
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
RENDERERS = ("libreoffice", "inkscape", "imagemagick")
ALIKE = 0.6
MODES = ("raster", "vector")
# The page's stamp, as the driver writes it in an uncompressed content stream.
STAMP = b"(info@folianth.org) Tj"
# Exit status the sanitizers are told to use, so that a sanitized emf2pdf's report counts
# as a crash and not as emf2pdf's own refusal (1).
SANITIZER_EXIT = 86


def parse_args():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("names", nargs="*", help="only these corpus files")
    p.add_argument("--corpus", type=Path,
                   default=Path(os.environ.get("FOLIANTH_METAFILE_CORPUS",
                                               ROOT.parent / "shared" / "metafile-corpus")))
    p.add_argument("--build", type=Path, default=ROOT / "build",
                   help="build folder that holds (or builds) the tool")
    p.add_argument("--tool", choices=("cli", "emf2pdf"), default="cli",
                   help="folianth-cli at picture size (default) or the converter alone")
    p.add_argument("--program", type=Path, help="this folianth-cli or emf2pdf instead of the "
                   "build's")
    p.add_argument("--modes", default=",".join(MODES),
                   help="with folianth-cli: comma list of raster, vector (default: both)")
    p.add_argument("--keep", type=Path, help="keep PDFs and renders in this folder")
    p.add_argument("--timeout", type=int, default=60, help="seconds per conversion")
    p.add_argument("--memory-mb", type=int, default=2048, help="address space per conversion")
    return p.parse_args()


def load_similarity(corpus):
    try:
        import numpy  # noqa: F401  (similarity.py needs both)
        import PIL  # noqa: F401
    except ImportError:
        sys.exit("eval-metafile-corpus: needs Debian's python3-pil and python3-numpy "
                 "(apt-get install python3-pil python3-numpy)")
    found = importlib.util.spec_from_file_location("similarity", corpus / "similarity.py")
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def find_program(args):
    if args.program:
        return args.program
    target, tool = (("folianth-cli", args.build / "cli" / "folianth-cli") if args.tool == "cli"
                    else ("emf2pdf", args.build / "tools" / "emf2pdf"))
    if (args.build / "CMakeCache.txt").exists():
        subprocess.run(["cmake", "--build", str(args.build), "--target", target],
                       check=True, stdout=subprocess.DEVNULL)
    if not tool.exists():
        sys.exit(f"eval-metafile-corpus: no {tool}; configure {args.build} with CMake first "
                 "or name a program with --program")
    return tool


def command(program, args, mode, source, target):
    if args.tool == "emf2pdf":
        return [str(program), "-v", str(source), str(target)]
    return [str(program), "-q", "-p", "picture", "--metafiles", mode, "-o", str(target),
            str(source)]


def blank_stamp(pdf):
    data = pdf.read_bytes()
    pdf.write_bytes(data.replace(STAMP, b"(" + b" " * (len(STAMP) - 5) + b") Tj"))


def sanitized(program):
    # AddressSanitizer reserves terabytes of address space: no address-space limit for it.
    return b"__asan_init" in program.read_bytes()


def kind_of(path, manifest):
    entry = manifest.get(path.name)
    if entry and entry.get("format"):
        return entry["format"]
    head = path.read_bytes()[:44]
    if len(head) == 44 and head[:4] == b"\x01\x00\x00\x00" and head[40:44] == b" EMF":
        return "EMF"
    return "WMF" if path.suffix.lower() == ".wmf" else "other"


def convert(argv, args, limit_memory):
    def limits():
        os.setsid()
        if limit_memory:
            size = args.memory_mb << 20
            resource.setrlimit(resource.RLIMIT_AS, (size, size))
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))

    env = dict(os.environ)
    for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
        env[name] = ":".join(filter(None, [env.get(name), f"exitcode={SANITIZER_EXIT}"]))
    start = time.monotonic()
    proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env,
                            preexec_fn=limits)
    try:
        out, err = proc.communicate(timeout=args.timeout)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.communicate()
        return "timed out", None, time.monotonic() - start, ""
    seconds = time.monotonic() - start
    out, err = out.decode(errors="replace"), err.decode(errors="replace")
    records = re.search(r"(\d+) records", out)
    records = int(records.group(1)) if records else None
    message = err.strip().splitlines()[-1] if err.strip() else ""
    if proc.returncode == 0:
        return "converted", records, seconds, message
    if proc.returncode < 0:
        return f"crashed ({signal.Signals(-proc.returncode).name})", records, seconds, message
    if proc.returncode == SANITIZER_EXIT:
        return "crashed (sanitizer)", records, seconds, message
    if "out of memory" in err:
        return "out of memory", records, seconds, message
    if proc.returncode == 1:
        return "refused", records, seconds, message
    return f"crashed (exit {proc.returncode})", records, seconds, message


def qpdf_verdict(pdf):
    rc = subprocess.run(["qpdf", "--check", str(pdf)], stdout=subprocess.DEVNULL,
                        stderr=subprocess.DEVNULL).returncode
    return {0: "ok", 3: "warnings"}.get(rc, "rejected")


def render(pdf, png):
    # The references are at most 800 pixels on the long side; so is ours.
    prefix = png.with_suffix("")
    try:
        subprocess.run(["pdftoppm", "-png", "-singlefile", "-f", "1", "-l", "1",
                        "-scale-to", "800", str(pdf), str(prefix)], check=True, timeout=120,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    except (subprocess.CalledProcessError, subprocess.TimeoutExpired):
        return False
    return png.exists()


def cell(score):
    return f"{score:5.2f}" if score is not None else "    -"


def main():
    args = parse_args()
    files = args.corpus / "files"
    if not files.is_dir():
        print(f"eval-metafile-corpus: no corpus at {files}: skipped")
        return 0
    modes = ["emf2pdf"] if args.tool == "emf2pdf" else [m for m in args.modes.split(",") if m]
    if any(m not in MODES for m in modes) and args.tool == "cli":
        sys.exit(f"eval-metafile-corpus: --modes takes {', '.join(MODES)}")
    kinds = ("EMF",) if args.tool == "emf2pdf" else ("EMF", "WMF")
    similarity = load_similarity(args.corpus)
    try:
        manifest = {f["name"]: f for f in
                    json.loads((args.corpus / "manifest.json").read_text())["files"]}
    except (OSError, ValueError, KeyError):
        manifest = {}
    program = find_program(args)
    limit_memory = not sanitized(program)
    work = args.keep or Path(tempfile.mkdtemp(prefix="folianth-corpus-"))
    work.mkdir(parents=True, exist_ok=True)
    from PIL import Image

    paths = sorted(p for p in files.iterdir() if p.is_file())
    if args.names:
        paths = [p for p in paths if p.name in args.names]
    print(f"corpus: {files}; program: {program}; modes: {', '.join(modes)}; limits: "
          f"{args.timeout} s, "
          + (f"{args.memory_mb} MB" if limit_memory else "no memory limit (sanitized)"))
    header = (f"{'file':<40} {'mode':<7} {'result':<20} {'qpdf':<8} {'records':>7} "
              f"{'time s':>7} {'best':>5}  {'LO':>5} {'Ink':>5} {'IM':>5}")
    print(header)
    print("-" * len(header))
    tally = {m: {"counts": {}, "alike": 0, "referenced": 0, "files": 0, "seconds": 0.0}
             for m in modes}
    skipped, failures, notes = [], [], []
    try:
        for path in paths:
            kind = kind_of(path, manifest)
            if kind not in kinds:
                skipped.append(path.name)
                print(f"{path.name:<40} {'-':<7} {'skipped (' + kind + ')':<20}")
                continue
            references = [r for r in RENDERERS
                          if (args.corpus / "refs" / r / (path.name + ".png")).exists()]
            for mode in modes:
                t = tally[mode]
                t["files"] += 1
                # A file that has a reference counts, whether or not it converts.
                t["referenced"] += bool(references)
                pdf = work / f"{path.name}.{mode}.pdf"
                pdf.unlink(missing_ok=True)
                result, records, seconds, message = convert(
                    command(program, args, mode, path, pdf), args, limit_memory)
                t["seconds"] += seconds
                key = result.split(" (")[0]
                t["counts"][key] = t["counts"].get(key, 0) + 1
                verdict, scores = "-", {}
                if result == "converted":
                    verdict = qpdf_verdict(pdf)
                    png = work / f"{path.name}.{mode}.png"
                    if args.tool == "cli":
                        blank_stamp(pdf)
                    if verdict != "rejected" and render(pdf, png):
                        ours = Image.open(png)
                        for r in references:
                            ref = args.corpus / "refs" / r / (path.name + ".png")
                            scores[r] = similarity.score(ours, Image.open(ref))
                elif message:
                    notes.append(f"{path.name} ({mode}): {message}")
                if result not in ("converted", "refused") or verdict not in ("-", "ok"):
                    failures.append(f"{path.name} ({mode}): {result}, qpdf {verdict}")
                best = max(scores.values()) if scores else None
                t["alike"] += best is not None and best >= ALIKE
                print(f"{path.name:<40} {mode:<7} {result:<20} {verdict:<8} "
                      f"{records if records is not None else '-':>7} {seconds:7.2f} "
                      f"{cell(best)}  " + " ".join(cell(scores.get(r)) for r in RENDERERS),
                      flush=True)
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
    print("-" * len(header))
    for note in notes:
        print(f"  {note}")
    for mode in modes:
        t = tally[mode]
        counts = ", ".join(f"{n} {k}" for k, n in sorted(t["counts"].items()))
        share = f"{100 * t['alike'] / t['referenced']:.0f} %" if t["referenced"] else "-"
        print(f"summary ({mode}): {t['files']} files ({'/'.join(kinds)}): {counts}; drawn alike "
              f"(>= {ALIKE} against the best of the references): {t['alike']} of the "
              f"{t['referenced']} that have a reference ({share}); {t['seconds']:.1f} s in all")
    print(f"skipped: {len(skipped)} ({', '.join(skipped) if skipped else 'none'})")
    if failures:
        print("FAILED: " + "; ".join(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

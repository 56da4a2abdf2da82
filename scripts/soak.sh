#!/usr/bin/env bash
# A soak run, not part of CI: folianth-cli on COUNT small pictures (default 20,000; JPEG and
# BMP) in nested folders, merged and separate, sorted by name, size and date, and at a
# tenth of COUNT for comparison. For each run: wall time, peak memory (GNU time), the most
# file descriptors open at once (sampled from /proc/PID/fd), and qpdf's verdict on every
# PDF written.
#
#   scripts/soak.sh [COUNT]      (build/ must hold folianth-cli; run it under nice -n 19)
#
# SOAK_CHECK_EVERY=N has qpdf check only every N-th file of a separate run (one qpdf
# process a file is most of the script's time on a busy machine). SOAK_CHECK_SORTS="name"
# has qpdf check only the merged files of those sort keys (default all three): the others
# hold the same pages in another order, and qpdf spends about 45 ms a page on them.
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-20000}
cli=$PWD/build/cli/folianth-cli
work=$(mktemp -d "${TMPDIR:-/tmp}/folianth-soak.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Ten distinct pictures (five JPEG, five BMP, 40 to 80 pixels a side), copied into
# folders of a hundred, four levels deep; copies differ in size by their padding so that
# sorting by size has work to do, and in date by their index.
make_tree() { # DIR COUNT
  python3 - "$1" "$2" "$work/seeds" <<'EOF'
import os, struct, subprocess, sys
root, count, seeds = sys.argv[1], int(sys.argv[2]), sys.argv[3]
os.makedirs(seeds, exist_ok=True)
def bmp(w, h, k):
    row = bytearray()
    rows = []
    for y in range(h):
        row = bytearray()
        for x in range(w):
            row += bytes(((x * 7 + k * 40) % 256, (y * 5 + k * 20) % 256, (x * y + k) % 256))
        row += b"\0" * ((4 - len(row) % 4) % 4)
        rows.append(bytes(row))
    data = b"".join(rows)
    return (b"BM" + struct.pack("<IHHI", 54 + len(data), 0, 0, 54) +
            struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0) + data)
pictures = []
for k in range(5):
    b = bmp(40 + 8 * k, 60 - 4 * k, k)
    path = os.path.join(seeds, f"s{k}.bmp")
    open(path, "wb").write(b)
    jpeg = subprocess.run(["cjpeg", "-quality", "85", path], check=True, capture_output=True).stdout
    pictures.append(("jpg", jpeg))
    pictures.append(("bmp", bmp(80 - 6 * k, 44 + 5 * k, k + 5)))
for i in range(count):
    folder = os.path.join(root, f"{i // 5000:02d}", f"{i // 500 % 10:02d}", f"{i // 100 % 5:02d}")
    os.makedirs(folder, exist_ok=True)
    kind, data = pictures[i % len(pictures)]
    if kind == "jpg":
        data = data + b"\0" * (i % 97)  # bytes after the picture's end, as cameras leave
    path = os.path.join(folder, f"p{(i * 7919) % count:06d}.{kind}")
    open(path, "wb").write(data)
    os.utime(path, (1_600_000_000 + i * 61, 1_600_000_000 + i * 61))
EOF
}

# Runs the command, sampling its open descriptors every 50 ms; prints
# "seconds peak-MB most-fds exit-status".
measure() {
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >"$work/log" 2>&1 &
  local timer=$! most=0 n pid
  sleep 0.05
  pid=$(pgrep -P "$timer" | head -n1 || true)
  while kill -0 "$timer" 2>/dev/null; do
    if [ -n "$pid" ] && [ -d "/proc/$pid/fd" ]; then
      n=$(find "/proc/$pid/fd" -mindepth 1 -maxdepth 1 2>/dev/null | wc -l) || true # it ended
      [ "$n" -gt "$most" ] && most=$n
    fi
    sleep 0.05
  done
  local status=0
  wait "$timer" || status=$?
  read -r secs kb <"$work/time" || { secs=? kb=0; }
  echo "$secs $((kb / 1024)) $most $status"
}

check_pdfs() { # FILE... : how many PDFs qpdf --check does not pass
  printf '%s\0' "$@" | xargs -0 -n 50 -P "$(nproc)" sh -c '
    bad=0; for f; do qpdf --check "$f" >/dev/null 2>&1 || { echo "bad: $f" >&2; bad=$((bad + 1)); }; done
    exit $((bad > 0))' sh && echo 0 || echo "some (listed above)"
}

printf '%-34s %8s %8s %6s %6s %s\n' run seconds peak-MB fds status "qpdf-failures"
for n in $((count / 10)) "$count"; do
  tree="$work/pictures-$n"
  make_tree "$tree" "$n"
  for sort in name size date; do
    out="$work/merged-$n-$sort.pdf"
    read -r secs mb fds status < <(measure "$cli" -q --folder "$tree" --recursive \
      --types jpg,bmp --sort "$sort" -o "$out")
    if [ "$status" != 0 ]; then
      bad="run failed: $(tail -n1 "$work/log")"
    elif [[ " ${SOAK_CHECK_SORTS:-name size date} " == *" $sort "* ]]; then
      bad=$(check_pdfs "$out")
    else
      bad="not checked"
    fi
    pages=$( [ "$status" = 0 ] && pdfinfo "$out" | sed -n 's/^Pages: *//p')
    printf '%-34s %8s %8s %6s %6s %s (%s pages)\n' "merged $n, by $sort" "$secs" "$mb" "$fds" \
      "$status" "$bad" "${pages:-0}"
    rm -f "$out"
  done
  out="$work/separate-$n"
  read -r secs mb fds status < <(measure "$cli" -q -s --folder "$tree" --recursive \
    --types jpg,bmp --sort name -o "$out")
  mapfile -d '' pdfs < <(find "$out" -name '*.pdf' -print0 | sort -z)
  every=${SOAK_CHECK_EVERY:-1}
  checked=()
  for ((i = 0; i < ${#pdfs[@]}; i += every)); do checked+=("${pdfs[i]}"); done
  bad=$( [ "$status" = 0 ] && check_pdfs "${checked[@]}" || echo "run failed: $(tail -n1 "$work/log")")
  printf '%-34s %8s %8s %6s %6s %s (%s files, %s checked)\n' "separate $n, by name" "$secs" \
    "$mb" "$fds" "$status" "$bad" "${#pdfs[@]}" "${#checked[@]}"
  rm -rf "$out" "$tree"
done

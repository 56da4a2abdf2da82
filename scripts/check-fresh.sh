#!/usr/bin/env bash
# Runs the README's two commands as a newcomer would: in a minimal Debian 12 system made
# with debootstrap from the mirror this machine's apt already uses, on a clone of the
# current commit (uncommitted changes are not part of it).
#
#   scripts/check-fresh.sh [--test-only] [--keep]
#
#   --test-only  run only the test command (scripts/test.sh), not scripts/run-main.sh
#   --keep       leave the fresh system in place afterwards (for a look inside)
#
# Needs root (debootstrap, chroot, mounts) and a reachable Debian mirror. The fresh system lives in
# $FOLIANTH_FRESH_DIR (default: build-fresh/ in the checkout).
# Exit status: 0 the commands passed; 1 a command failed; 2 a usage error; 3 the fresh
# system could not be made (not root, no mirror reachable, mounts refused), so nothing was
# tested.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
root=${FOLIANTH_FRESH_DIR:-$repo/build-fresh}
release=bookworm
test_only=0
keep=0
for arg in "$@"; do
  case "$arg" in
    --test-only) test_only=1 ;;
    --keep) keep=1 ;;
    -h | --help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
    *) echo "check-fresh: unknown option $arg" >&2; exit 2 ;;
  esac
done

say() { echo "check-fresh: $*" >&2; }

# The fresh system cannot be made here: nothing was tested.
cannot_make() {
  say "$*: the fresh system could not be made"
  exit 3
}

if [ "$(id -u)" -ne 0 ]; then
  cannot_make "not root (debootstrap, chroot and mounts need it)"
fi

# The Debian mirror of this machine's own apt configuration (deb822 or one-line form).
host_mirror() {
  local uri
  uri=$(grep -hs -E '^URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null |
    awk '{print $2}' | grep -v -- '-security' | grep -m1 '/debian/\?$' || true)
  if [ -z "$uri" ]; then
    uri=$(grep -hs -E "^deb +(\[[^]]*\] +)?[a-z]+://[^ ]+ +$release[ /]" \
      /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
      sed -E 's/^deb +(\[[^]]*\] +)?//' | awk '{print $1}' | head -n1 || true)
  fi
  echo "${uri:-http://deb.debian.org/debian}"
}

host_security_mirror() {
  grep -hs -E '^URIs:.*-security' /etc/apt/sources.list.d/*.sources 2>/dev/null |
    awk '{print $2}' | head -n1 || true
}

# Everything mounted under the fresh root, deepest first.
mounts_under_root() {
  awk -v r="$root" '$2 == r || index($2, r "/") == 1 {print $2}' /proc/self/mounts | sort -r
}

unmount_all() {
  local m
  for m in $(mounts_under_root); do
    umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || true
  done
}

remove_root() {
  unmount_all
  if [ -n "$(mounts_under_root)" ]; then
    say "something is still mounted under $root; not removing it"
    return
  fi
  rm -rf --one-file-system "$root"
}

cleanup() {
  unmount_all
  if [ "$keep" -eq 0 ]; then remove_root; fi
}

start=$(date +%s)
remove_root
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if ! command -v debootstrap >/dev/null; then
  say "installing debootstrap"
  if ! { apt-get update -qq && DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends debootstrap >/dev/null; }; then
    cannot_make "debootstrap cannot be installed"
  fi
fi

mirror=$(host_mirror)
say "making a minimal Debian 12 ($release) in $root from $mirror"
mkdir -p "$root"
if ! debootstrap --variant=minbase --include=git,ca-certificates "$release" "$root" "$mirror" \
  >"$root.debootstrap.log" 2>&1; then
  tail -n 20 "$root.debootstrap.log" >&2
  rm -f "$root.debootstrap.log"
  cannot_make "debootstrap failed (log above)"
fi
rm -f "$root.debootstrap.log"

# The same suites the host follows, so package versions match what it runs.
{
  echo "deb $mirror $release main"
  echo "deb $mirror $release-updates main"
  security=$(host_security_mirror)
  if [ -n "$security" ]; then echo "deb $security $release-security main"; fi
} >"$root/etc/apt/sources.list"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
# Packages installed inside must not try to start services there.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod +x "$root/usr/sbin/policy-rc.d"

mount -t proc proc "$root/proc" || cannot_make "cannot mount /proc"
mount -t sysfs sysfs "$root/sys" || cannot_make "cannot mount /sys"
mount --bind /dev "$root/dev" || cannot_make "cannot mount /dev"
# What is mounted below the bound /dev must not show up in the host's /dev.
mount --make-rslave "$root/dev" || cannot_make "cannot detach /dev from the host's"
mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts" ||
  cannot_make "cannot mount /dev/pts"
mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm" || cannot_make "cannot mount /dev/shm"

# A clone of the current commit, as a newcomer's `git clone` would give it.
commit=$(git -C "$repo" rev-parse HEAD)
git clone -q --no-local "$repo" "$root/root/folianth" || cannot_make "cannot clone $repo"
git -C "$root/root/folianth" checkout -q --detach "$commit" || cannot_make "cannot check out $commit"
say "cloned $commit"

run_in_fresh() {
  local command=$1
  local t0
  t0=$(date +%s)
  say "running $command"
  if chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    bash -c "cd /root/folianth && $command"; then
    say "$command passed in $(($(date +%s) - t0)) s"
    return 0
  fi
  say "FAILED: $command (after $(($(date +%s) - t0)) s)"
  return 1
}

failed=()
if [ "$test_only" -eq 0 ]; then
  run_in_fresh scripts/run-main.sh || failed+=(scripts/run-main.sh)
fi
run_in_fresh scripts/test.sh || failed+=(scripts/test.sh)

say "wall time $(($(date +%s) - start)) s"
if [ ${#failed[@]} -ne 0 ]; then
  say "failed on a fresh Debian 12: ${failed[*]}"
  exit 1
fi
say "both commands passed on a fresh Debian 12"

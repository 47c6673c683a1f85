#!/usr/bin/env bash
# Tries the README's two commands as a new user would, on a minimal Debian
# made with debootstrap: the run command on the worked example (its standard
# output must equal the README's session), then the test command (which must
# pass with no test skipped). Takes minutes and needs root.
#
#   scripts/fresh-check.sh bookworm
#   scripts/fresh-check.sh trixie
set -euo pipefail
release="${1:?usage: $0 RELEASE (bookworm, trixie, ...)}"
# The archive this machine's own apt sources name (its first main archive,
# not the security one), unless MIRROR names another.
machineArchive() {
    local sources
    sources="$(cat /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null || true)"
    # sed reads to the end, so nothing upstream is cut off (pipefail).
    awk '/^URIs:/ { for (i = 2; i <= NF; ++i) print $i } /^deb / { print ($2 ~ /^\[/ ? $3 : $2) }' <<<"$sources" |
        { grep -v -- '-security' || true; } | sed -n 1p
}
mirror="${MIRROR:-$(machineArchive)}"
if [[ -z "$mirror" ]]; then
    echo "fresh-check: no Debian archive in this machine's apt sources; set MIRROR" >&2
    exit 2
fi
project="$(cd "$(dirname "$0")/.." && pwd)"
[[ $(id -u) -eq 0 ]] || { echo "fresh-check.sh needs root (debootstrap, chroot, mount)" >&2; exit 1; }
started=$SECONDS

if ! command -v debootstrap >/dev/null; then
    apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q debootstrap
fi

work="$(mktemp -d "/var/tmp/histogram-fresh-$release-XXXXXX")"
target="$work/root"
mounted=()
cleanup() {
    local status=$?
    local index
    for ((index = ${#mounted[@]} - 1; index >= 0; --index)); do
        umount -l "${mounted[index]}" 2>/dev/null || true
    done
    # Only once nothing is mounted inside may the root be removed.
    if ! grep -q " $target/" /proc/mounts; then
        rm -rf "$work"
    else
        echo "left $work: something is still mounted in it" >&2
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

step() { printf '== %s (%s, %d s)\n' "$1" "$release" $((SECONDS - started)); }

step "making a minimal $release root"
debootstrap --variant=minbase "$release" "$target" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -n 20 "$work/debootstrap.log"; exit 1; }

mount_in() {
    mkdir -p "$target$2"
    mount "${@:3}" "$1" "$target$2"
    mounted+=("$target$2")
}
mount_in proc /proc -t proc
mount_in sysfs /sys -t sysfs
mount_in /dev /dev --bind
mount_in /dev/pts /dev/pts --bind
mount_in tmpfs /tmp -t tmpfs
cp /etc/resolv.conf "$target/etc/resolv.conf"

step "putting the committed tree in"
mkdir -p "$target/root/histogram"
git -C "$project" archive HEAD | tar -x -C "$target/root/histogram"

in_root() {
    chroot "$target" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        bash -c "cd /root/histogram && $1"
}

step "the run command"
# The file name and a key on standard input; no display.
printf 'examples/example.txt\nk' | in_root ./scripts/run.sh >"$work/run.out" 2>"$work/run.err" ||
    { tail -n 30 "$work/run.err"; echo "the run command failed" >&2; exit 1; }
# The README's session, less its command line and the typed name, which a
# terminal echoes but a pipe does not.
awk '/^## A session/ { inside = 1 } inside && /^```$/ { if (open) exit; open = 1; next } open' "$project/README.md" |
    tail -n +2 | sed '1s/^Input the file name: examples\/example\.txt$/Input the file name: /' |
    awk 'NR == 1 { printf "%s", $0; next } { print }' >"$work/session.expected"
if ! cmp -s "$work/run.out" "$work/session.expected"; then
    diff "$work/session.expected" "$work/run.out" || true
    echo "the run command's output differs from the README's session" >&2
    exit 1
fi
step "the run command printed the README's session"

step "the test command"
log="/var/tmp/histogram-fresh-$release.log"
if ! in_root ./scripts/test.sh >"$log" 2>&1; then
    grep -E -B 3 -A 20 'Failure$|\*\*\*Failed|Error' "$log" | head -n 150
    tail -n 20 "$log"
    echo "the test command failed; its whole output is in $log" >&2
    exit 1
fi
grep -E 'tests passed|Total Test time' "$log"
if grep -q -E '\*\*\*Skipped|tests did not run|\[  SKIPPED \]' "$log"; then
    grep -E '\*\*\*Skipped|\[  SKIPPED \]' "$log"
    echo "some tests were skipped" >&2
    exit 1
fi
step "passed"

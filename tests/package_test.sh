#!/bin/sh
# Builds the .deb, checks its dependencies, its contents and what lintian
# says of it, unpacks it into a temporary root and runs the unpacked program
# on the worked example.
set -eu
build="$1"
example="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work/out" >/dev/null)
deb="$(ls "$work"/out/*.deb)"
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
dpkg-deb -x "$deb" "$work/root"
binary="$work/root/usr/bin/histogram"

# Each shared library the program loads itself must come from a package that
# Depends names, whatever the release calls that package.
owner() {
    # With merged /usr a library may be registered under either path.
    for path in "$1" "${1#/usr}" "/usr$1"; do
        found="$(dpkg-query -S "$path" 2>/dev/null | head -n 1 | cut -d: -f1)" && [ -n "$found" ] &&
            { echo "$found"; return; }
    done
}
# Whether a package is named in a field's list (with or without a version).
listed() {
    case ", $2," in
        *", $1"[\ ,]*) return 0 ;;
        *) return 1 ;;
    esac
}
has_dependency() { listed "$1" "$depends"; }
needed="$(LC_ALL=C readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')"
[ -n "$needed" ] || { echo "no shared libraries found in the binary"; exit 1; }
for library in $needed; do
    # The dynamic loader itself is listed by its path alone.
    path="$(ldd "$binary" | awk -v name="$library" '{ base = $1; sub(".*/", "", base) }
        base == name { print ($2 == "=>" ? $3 : $1) }')"
    [ -n "$path" ] || { echo "$library is not found by the loader"; exit 1; }
    package="$(owner "$(readlink -f "$path")")"
    [ -n "$package" ] || package="$(owner "$path")"
    [ -n "$package" ] || { echo "no package provides $path"; exit 1; }
    has_dependency "$package" || { echo "missing dependency: $package (for $library)"; exit 1; }
    echo "$library: $package"
done
has_dependency fonts-dejavu-core || { echo "missing dependency: fonts-dejavu-core"; exit 1; }

# Each library the program opens when a run needs it (named in the binary
# by its soname) must come from a package that Depends or Recommends names.
recommends="$(dpkg-deb -f "$deb" Recommends)"
opened="$(strings "$binary" | grep -E '^lib[A-Za-z0-9_+-]+\.so\.[0-9]+$' | sort -u)"
[ -n "$opened" ] || { echo "no library opened at run time is named in the binary"; exit 1; }
for library in $opened; do
    case " $(echo $needed) " in *" $library "*) continue ;; esac
    path="$(/sbin/ldconfig -p | awk -v name="$library" '$1 == name { print $NF; exit }')"
    [ -n "$path" ] || { echo "$library is not found by the loader"; exit 1; }
    package="$(owner "$(readlink -f "$path")")"
    [ -n "$package" ] || { echo "no package provides $path"; exit 1; }
    has_dependency "$package" || listed "$package" "$recommends" ||
        { echo "missing recommendation: $package (for $library, opened at run time)"; exit 1; }
    echo "$library: $package (opened at run time)"
done

test -x "$binary"
test -s "$work/root/usr/share/man/man1/histogram.1.gz"
# The manual page names what the program reads besides its data: the line
# editor's file and the environment.
for word in '^\.SH FILES' '~/\.editrc' '^\.B HOME' '^\.B EDITRC' '^\.B TERM' 'LC_CTYPE' '^\.B DISPLAY'; do
    zcat "$work/root/usr/share/man/man1/histogram.1.gz" | grep -q -- "$word" ||
        { echo "manual page: nothing matches $word"; exit 1; }
done
test -s "$work/root/usr/share/doc/histogram/copyright"
test -s "$work/root/usr/share/doc/histogram/changelog.gz"
case "$(file -b "$binary")" in
    *", stripped"*) ;;
    *) echo "the packaged program is not stripped: $(file -b "$binary")"; exit 1 ;;
esac
case "$(dpkg-deb -f "$deb" Maintainer)" in
    *@localhost*) echo "the maintainer's address is on localhost"; exit 1 ;;
esac

# Debian's own checks: no error and no warning.
findings="$(lintian "$deb" 2>&1 | grep -E '^[EW]: ' || true)"
[ -z "$findings" ] || { echo "lintian:"; echo "$findings"; exit 1; }
if command -v groff >/dev/null; then
    warnings="$(zcat "$work/root/usr/share/man/man1/histogram.1.gz" | groff -man -ww -z 2>&1)"
    [ -z "$warnings" ] || { echo "manual page: $warnings"; exit 1; }
fi

cp "$example" "$work/example.txt"
cd "$work"
printf 'example.txt\n' | env -u DISPLAY "$work/root/usr/bin/histogram" >unpacked.out 2>/dev/null
printf 'example.txt\n' | env -u DISPLAY "$build/histogram" >built.out 2>/dev/null
grep -q "For this run the mode is 9 which occurred 4 times." unpacked.out
cmp unpacked.out built.out
env -u DISPLAY "$work/root/usr/bin/histogram" --no-wait -o chart.png example.txt >/dev/null
test -s chart.png
echo "the unpacked program ran the worked example"

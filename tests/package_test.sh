#!/bin/sh
# Builds the .deb, checks its dependencies and contents, unpacks it into a
# temporary root and runs the unpacked program on the worked example.
set -eu
build="$1"
example="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work/out" >/dev/null)
deb="$(ls "$work"/out/*.deb)"
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
for package in libx11-6 libfreetype6 libfontconfig1 libpng16-16 fonts-dejavu-core; do
    case ", $depends," in
        *", $package"[\ ,]*) ;;
        *) echo "missing dependency: $package"; exit 1 ;;
    esac
done

dpkg-deb -x "$deb" "$work/root"
test -x "$work/root/usr/bin/histogram"
test -s "$work/root/usr/share/man/man1/histogram.1.gz"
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
test -s Histogram.png
echo "the unpacked program ran the worked example"

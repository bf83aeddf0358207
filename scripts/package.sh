#!/usr/bin/env bash
# Builds the Debian package: build/yanxia_<version>_amd64.deb.
#   scripts/package.sh                     release build (for real releases)
#   scripts/package.sh TYPE [OUTDIR]       from the build of that type, e.g.
#                                          RelWithDebInfo (test.sh checks the
#                                          package of the build it tested)
# The package's files are stripped, so both give the same kind of package.
# Prints the path of the .deb on the last line.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
type="${1:-Release}"
out="${2:-$root/build}"
dir="$("$root/scripts/build.sh" "$type" | tail -1)"
mkdir -p "$out"
rm -rf "$dir/cpack"
(cd "$dir" && cpack -G DEB -B "$dir/cpack" >&2)
deb="$(ls "$dir"/cpack/*.deb)"
mv -f "$deb" "$out/"
echo "$out/$(basename "$deb")"

#!/usr/bin/env bash
# Checks a built package without installing it: its file list and control
# fields, the desktop entry and AppStream metainfo, the manual page, and that
# the packaged yanxiactl makes a working installation in a fresh home folder
# from outside any build or source folder. Exits non-zero on the first fault.
#   scripts/check-package.sh build/yanxia_<version>_amd64.deb
set -euo pipefail
deb="$(realpath "$1")"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="$(mktemp -d /tmp/yanxia-package.XXXXXX)"
trap 'rm -rf "$work"' EXIT
fail() { echo "package check: $*" >&2; exit 1; }

version="$(sed -n 's/^project(yanxia VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
app_id="$(sed -n 's/^set(YX_APP_ID \(.*\))$/\1/p' "$root/CMakeLists.txt")"
[ "$(basename "$deb")" = "yanxia_${version}_amd64.deb" ] || fail "file name $(basename "$deb"), expected yanxia_${version}_amd64.deb"

echo "== control fields"
[ "$(dpkg-deb -f "$deb" Package)" = yanxia ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version $(dpkg-deb -f "$deb" Version)"
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
# dpkg-shlibdeps found the libraries; the SQLite driver plugin is named by hand.
# libmdb3 and libarchive13 read the old program's books (import-legacy).
for p in libc6 libqt6core6 libqt6widgets6 libqt6sql6 libqt6sql6-sqlite libmdb3 libarchive13; do
  grep -Eq "(^|, )$p( |,|$)" <<<"$depends" || fail "Depends lacks $p"
done
# No maintainer scripts: installing and removing only adds and deletes the
# package's own files, never anything in a home folder.
dpkg-deb -e "$deb" "$work/control"
for s in preinst postinst prerm postrm config; do
  [ ! -e "$work/control/$s" ] || fail "maintainer script $s"
done

echo "== file list"
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' | grep -v '/$' | sort >"$work/files"
cat "$work/files"
expected=(
  /usr/bin/yanxia
  /usr/bin/yanxiactl
  "/usr/share/applications/$app_id.desktop"
  "/usr/share/metainfo/$app_id.metainfo.xml"
  "/usr/share/icons/hicolor/scalable/apps/$app_id.svg"
  /usr/share/man/man1/yanxia.1.gz
  /usr/share/man/man1/yanxiactl.1.gz
)
for s in 16 24 32 48 64 128 256; do expected+=("/usr/share/icons/hicolor/${s}x${s}/apps/$app_id.png"); done
for f in "${expected[@]}"; do grep -qxF "$f" "$work/files" || fail "missing $f"; done
! grep -v '^/usr/' "$work/files" || fail "files outside /usr"

dpkg-deb -x "$deb" "$work/root"
r="$work/root"
for b in yanxia yanxiactl; do
  file -b "$r/usr/bin/$b" | grep -q 'ELF 64-bit.*x86-64.*stripped' || fail "$b: $(file -b "$r/usr/bin/$b")"
  file -b "$r/usr/bin/$b" | grep -q 'not stripped' && fail "$b is not stripped"
  # Nothing may point into the tree the package was built from.
  ! grep -qF "$root" "$r/usr/bin/$b" || fail "$b holds the path $root"
done
for s in 16 256; do
  file -b "$r/usr/share/icons/hicolor/${s}x${s}/apps/$app_id.png" | grep -q "PNG image data, $s x $s" || fail "icon ${s}x${s}"
done

echo "== desktop entry and metainfo"
desktop-file-validate "$r/usr/share/applications/$app_id.desktop"
grep -qx 'Name=檐下账' "$r/usr/share/applications/$app_id.desktop" || fail "desktop entry name"
appstreamcli validate --no-net "$r/usr/share/metainfo/$app_id.metainfo.xml"

echo "== programs"
ctl="$r/usr/bin/yanxiactl"
revision="$(git -C "$root" describe --always --abbrev=10 2>/dev/null || echo unknown)"
for b in yanxia yanxiactl; do
  # yanxia answers --version without a display.
  v="$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= "$r/usr/bin/$b" --version)"
  echo "$v"
  grep -qF "$b $version (修订 $revision" <<<"$v" || fail "$b --version: $v"
done

# The manual page names every command that yanxiactl lists.
zcat "$r/usr/share/man/man1/yanxiactl.1.gz" | sed 's/\\-/-/g; s/\\f[BIR]//g' >"$work/man.txt"
"$ctl" --help | sed -n 's/^  \([a-z][a-z -]*[a-z]\).*/\1/p' | sed 's/ [A-Z].*//' >"$work/commands"
[ -s "$work/commands" ] || fail "yanxiactl --help lists no commands"
while read -r c; do
  grep -qF "$c" "$work/man.txt" || fail "yanxiactl(1) lacks the command $c"
done <"$work/commands"

echo "== a first session with the packaged yanxiactl"
# A fresh default home folder ($XDG_DATA_HOME/yanxia), run from an empty
# folder with only the package's bin folder and the system's on the path.
mkdir -p "$work/xdg" "$work/cwd"
session() {
  (cd "$work/cwd" && env -i HOME="$work/cwd" XDG_DATA_HOME="$work/xdg" PATH="$r/usr/bin:/usr/bin:/bin" \
     LANG=C.UTF-8 YANXIA_TODAY=2024-12-05 yanxiactl "$@")
}
session init
[ -f "$work/xdg/yanxia/fw.db" ] || fail "init made no fw.db in the default home folder"
session building add A栋 幸福路1号
session house-type add 一室一厅
session house add 'A栋#101' --type 一室一厅 --rent 1000 --cold-price 5 --elec-price 1
tenant="$(session --json tenant add 张三 --id 11010519491231002X --phone 13800000000)"
tenant_id="$(sed -n 's/.*"id": *\([0-9]*\).*/\1/p' <<<"$tenant" | head -1)"
[ -n "$tenant_id" ] || fail "tenant add printed no id"
# The native place comes from the region table inside the program.
session --json tenant list | grep -q '北京市朝阳区' || fail "native place not found (region table)"
session checkin 'A栋#101' "$tenant_id" --received 1000
session --today 2025-01-05 read 'A栋#101' --month 202501 --cold 10 --elec 100
bills="$(session --json bills --unpaid)"
grep -q '"thismonth": 202501' <<<"$bills" || fail "the reading made no unpaid bill"
echo "package check passed: $(basename "$deb")"

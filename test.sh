#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test twice: on SQLite and
# on a throwaway PostgreSQL 15 cluster; then packages that build as a .deb and
# checks the package without installing it. Exits non-zero on any failure.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/scripts/install-deps.sh"
build="$("$root/scripts/build.sh" RelWithDebInfo | tail -1)"
pgdir="$(mktemp -d /tmp/yanxia-pg.XXXXXX)"
debdir="$(mktemp -d /tmp/yanxia-deb.XXXXXX)"
trap '"$root/scripts/pg-cluster.sh" stop "$pgdir"; rm -rf "$debdir"' EXIT
status=0
echo "== tests on SQLite"
(cd "$build" && env -u YANXIA_TEST_DB ctest --output-on-failure -j2) || status=1
echo "== tests on PostgreSQL"
url="$("$root/scripts/pg-cluster.sh" start "$pgdir")"
(cd "$build" && YANXIA_TEST_DB="$url" ctest --output-on-failure -j2) || status=1
echo "== the package"
{ deb="$("$root/scripts/package.sh" RelWithDebInfo "$debdir" | tail -1)" && "$root/scripts/check-package.sh" "$deb"; } || status=1
exit $status

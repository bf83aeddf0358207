#!/usr/bin/env bash
# Builds in release mode and runs the benchmark of README.md's Performance
# section. The demo installation (10,000 houses, 36 months) is made once and
# kept in $YANXIA_BENCH_CACHE (default build/bench-cache); the PostgreSQL
# figures are taken on $YANXIA_BENCH_DB, or on a throwaway cluster started
# here when it is not set. Arguments go to bench_operations
# (--houses N --months M --seed S --runs R). After each engine's figures, the
# time every screen takes to show its data on the demo (bench_screens,
# offscreen). Last, the memory of the desktop program on the home page of
# the demo and of the ledger taken to its end (bench_ui_memory).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" Release >/dev/null
export YANXIA_BENCH_CACHE="${YANXIA_BENCH_CACHE:-$root/build/bench-cache}"
if [ -z "${YANXIA_BENCH_DB:-}" ]; then
  pgdir="$(mktemp -d /tmp/yanxia-bench-pg.XXXXXX)"
  trap '"$root/scripts/pg-cluster.sh" stop "$pgdir"' EXIT
  YANXIA_BENCH_DB="$("$root/scripts/pg-cluster.sh" start "$pgdir")"
  export YANXIA_BENCH_DB
fi
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(free -g | awk '/^Mem:/{print $2}') GB RAM"
bench="$root/build/release/bench"
for engine in sqlite postgresql; do
  "$bench/bench_operations" --engine "$engine" "$@"
  QT_QPA_PLATFORM=offscreen "$bench/bench_screens" --engine "$engine" "$@" 2>/dev/null
done

# Memory of the desktop program on the home page of a copy of the demo
# (the default demo; its folder is the newest one in the cache).
demo="$(ls -dt "$YANXIA_BENCH_CACHE"/demo-* | grep -v '\.part$' | head -1)"
work="$(mktemp -d /tmp/yanxia-bench-home.XXXXXX)"
cp -r "$demo"/. "$work"
QT_QPA_PLATFORM=offscreen "$bench/bench_ui_memory" "$work" 2>/dev/null
rm -rf "$work"

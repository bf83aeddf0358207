#!/usr/bin/env bash
# Installs what is missing, builds in release mode and starts the desktop
# program on the default home folder (see README.md). Extra arguments go to
# the program (--home DIR, --today yyyy-mm-dd).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" Release >/dev/null
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != "offscreen" ]; then
  echo "没有图形显示 (DISPLAY 未设置)，无法启动桌面程序。命令行请用 build/release/src/cli/yanxiactl。" >&2
  exit 1
fi
exec "$root/build/release/src/ui/yanxia" "$@"

#!/usr/bin/env bash
# Runs the GoogleTest program of the Win32 window's own workings (WINDOW_TESTS) under Wine on
# a virtual X server: Wine makes no window without a display.
# Exits 77 (skipped) only when no X server can be started.
set -euo pipefail
source "$(dirname "$0")/wine_window.sh"
start_x_server || { echo "SKIPPED: no X server could be started"; exit 77; }
start_wine 96
wine "$WINDOW_TESTS" "$@" 2>&1 | tr -d '\r'

#!/usr/bin/env bash
# Runs the X11 desktop tests on a fresh Xvfb server (XInput2, XFixes, XTEST and XKB are on by
# default) with openbox as the window manager, for what EWMH gives (the active window).
set -euo pipefail
tests=$1
shift
export VELLORAN_X11_TESTS=$tests
exec xvfb-run -a -s "-screen 0 1280x900x24" bash -c '
  openbox >/dev/null 2>&1 &
  wm=$!
  # openbox is up once it names itself on the root window.
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
  status=0
  QT_QPA_PLATFORM=xcb NO_COLOR=1 "$VELLORAN_X11_TESTS" "$@" || status=$?
  kill $wm 2>/dev/null || true
  exit $status
' run-x11-tests "$@"

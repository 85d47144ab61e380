# shellcheck shell=bash
# Sourced by the project's scripts (never run): where the checkout is, the bootstrap that runs once
# per run, and quiet steps that show everything when they fail.

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# The caller's Wine prefix when one is set (made absolute, as Wine wants it), else the project's own.
if [ -n "${WINEPREFIX:-}" ]; then
  case "$WINEPREFIX" in /*) ;; *) WINEPREFIX="$PWD/$WINEPREFIX" ;; esac
else
  WINEPREFIX="$top/build/wineprefix"
fi
export WINEPREFIX
export WINEDEBUG=-all
# Wine keeps a file name outside ASCII (the tests' Cyrillic and Japanese folders) only under a UTF-8
# character type; a bare root login on a new machine or in a container has the C locale. C.UTF-8
# comes with every Debian (libc-bin).
if [ "$(locale charmap 2>/dev/null)" != UTF-8 ]; then
  if [ -n "${LC_ALL:-}" ]; then export LC_ALL=C.UTF-8; else export LC_CTYPE=C.UTF-8; fi
fi

# Installs what is missing and prepares the Wine prefix, once per run: a script that another script
# of this checkout starts finds PLAYER_BOOTSTRAPPED set, and scripts/bootstrap then only checks the
# packages it is given.
bootstrap() {
  "$top/scripts/bootstrap"
  export PLAYER_BOOTSTRAPPED="$top"
}

# Runs a step with its output in build/logs/NAME.log; prints the whole log when the step fails (Ninja
# prints the compiler's errors on stdout) and returns its exit status.
#   quietly NAME COMMAND...
quietly() {
  local log="$top/build/logs/$1.log" status=0
  shift
  mkdir -p "$top/build/logs"
  "$@" >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    cat "$log" >&2
    echo "failed with exit code $status: $* (log: ${log#"$top"/})" >&2
  fi
  return "$status"
}

# The usage text of the calling script: its header comment, from the second line to the first line
# that is not a comment. With a message (a bad option, a missing value) on stderr and exit 2, else
# (--help) on stdout and exit 0.
usage() {
  local text
  text=$(sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$0")
  if [ $# -eq 0 ]; then
    printf '%s\n' "$text"
    exit 0
  fi
  printf '%s: %s\n%s\n' "${0##*/}" "$*" "$text" >&2
  exit 2
}

# The usage, unless the option "$1" has a value in "$2": an option that needs one is never the last
# argument, nor followed by another option.
need_value() {
  if [ $# -lt 2 ] || [ -z "$2" ] || [ "${2#-}" != "$2" ]; then usage "$1 needs a value"; fi
}

# Starts the Wine server and Wine's own services, with no output attached. A service that a test
# starts on its way would inherit that test's output pipe and keep ctest waiting for it to close.
start_wine() {
  wineserver -p 2>/dev/null || true  # already running is fine
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

# Ends whatever Wine runs in the prefix (the desktop's holder too) and starts it afresh.
restart_wine() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  start_wine
}

# Keeps Wine's desktop process up until the calling script ends. The desktop starts with the first
# program that opens a window, and ends a moment after the last such program has gone; started by a
# test, it takes that test's output handles, a pipe that then keeps ctest waiting for that test until
# its timeout. A console program opens no window and so starts no desktop: the holder is a windowed
# program (Wine's notepad, invisible under the null graphics driver), started here with no output
# attached, before any test; the trap's wineserver -k ends it with the rest. The soak runs without
# it: a foreign window on the desktop makes Wine grow the soak's process heap by a fixed 60 to 100 KB,
# which its heap check reports.
hold_wine_desktop() {
  # shellcheck disable=SC2034 # the descriptor is held, never written
  exec {desktop_holder}> >(wine notepad </dev/null >/dev/null 2>&1)
  # Up once this prefix's desktop process runs: waited for, 30 s at most.
  local i p
  for i in $(seq 60); do
    for p in $(pgrep -f 'explorer.exe /desktop'); do
      tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" && return 0
    done
    [ "$i" -lt 60 ] && sleep 0.5
  done
  echo "warning: Wine's desktop did not start; a test may wait for its timeout" >&2
}

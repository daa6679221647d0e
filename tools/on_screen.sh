#!/usr/bin/env bash
# Runs a command (the program when none is given) on a virtual X screen of
# its own (xvfb-run) with a window manager, and with -o saves a picture of
# each window as it appears, so a window can be looked at after a change.
#
#   tools/on_screen.sh [-o DIR] [-l LOCALE] [-s WxH] [--] [COMMAND ARG...]
#
#   -o DIR     save DIR/NN-<window title>.png for every window that shows
#   -l LOCALE  run the command under LOCALE (LANG and LC_ALL), e.g. ru_RU.UTF-8
#   -s WxH     the screen's size (default 1280x1024)
#   SHOT_DELAY (seconds, default 0.8) lets a window paint before it is taken
#   SCREEN_PATIENCE (a whole number, default TEST_PATIENCE, else 1) multiplies
#              the bounds of the waits on the program, here and in the screen
#              driver
# The keys of the virtual screen never repeat. Each window judged adds a
# line "<window id> <picture>" to DIR/taken.txt, for a test to wait on.
#
# Examples: tools/on_screen.sh -o /tmp/shots -l ru_RU.UTF-8
#           tools/on_screen.sh -o /tmp/shots -- build/tests/app/test_app --gtest_filter='Blank*'
# Each window's picture is checked: one of a single colour (black or blank)
# fails the run, naming the window.
# Needs xvfb-run, flock, openbox, xdotool, x11-utils (xprop, xwininfo),
# xmodmap and ImageMagick (test.sh installs them). Exits with the command's
# exit code, else 1 when a picture was of one colour; 77 when a tool or the
# locale is missing.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
shots="" locale="" size=1280x1024
if [ "${1:-}" != "--inside" ]; then
  while [ $# -gt 0 ]; do
    case "$1" in
      -o) shots=$2; shift 2 ;;
      -l) locale=$2; shift 2 ;;
      -s) size=$2; shift 2 ;;
      --) shift; break ;;
      -h|--help) sed -n '2,20p' "$0"; exit 0 ;;
      *) break ;;
    esac
  done
  [ $# -gt 0 ] || set -- "$here/${BUILD_DIR:-build}/luvora"
  for tool in xvfb-run xauth openbox xdotool xmodmap xprop xwininfo xmessage import convert; do
    command -v "$tool" >/dev/null || { echo "on_screen.sh: $tool is missing (test.sh installs it)" >&2; exit 77; }
  done
  # grep reads all it is given (no -q): under pipefail a writer cut short
  # by an early exit would fail the test by chance.
  if [ -n "$locale" ] && ! locale -a 2>/dev/null | grep -ix "$(echo "$locale" | sed 's/UTF-8/utf8/I')" >/dev/null; then
    echo "on_screen.sh: the locale $locale is not generated (test.sh generates it)" >&2
    exit 77
  fi
  if [ -n "$shots" ]; then
    mkdir -p "$shots"
    shots=$(cd "$shots" && pwd)
    rm -f "$shots"/*.png "$shots/one-colour.txt" "$shots/taken.txt" "$shots/.stop"
  fi
  # A display of its own, so that screen runs may go side by side: xvfb-run's
  # own choice of a free one (from 99 up) lets two runs starting together
  # take the same. The number is taken under a lock, away from that range,
  # and marked as this run's until its screen is gone.
  display=$(
    exec 8>/tmp/.luvora-on-screen.lock
    flock 8
    n=300
    while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.luvora-display-$n" ]; do
      n=$((n + 1))
    done
    : >"/tmp/.luvora-display-$n"
    echo "$n"
  )
  # The server never resets: one resetting after the last client left tells
  # its parent again, by SIGUSR1 to a process number that may by then be
  # another run's program, which it kills.
  exec xvfb-run -n "$display" -s "-screen 0 ${size}x24 -nolisten tcp -noreset" "$0" --inside "$shots" "$locale" "$display" "$@"
fi

# On the virtual screen.
shift
shots=$1 locale=$2 display=$3
shift 3
patience=${SCREEN_PATIENCE:-${TEST_PATIENCE:-1}}

# Runs the command given until it succeeds, every $1 seconds, for at most $2
# seconds on a quiet machine times the patience, by the clock, and at least
# as many tries as fit in $2 seconds (on a busy machine each try itself takes
# a while); fails when it never does.
wait_until() {
  local every=$1 until=$((SECONDS + $2 * patience)) tries
  tries=$(awk -v quiet="$2" -v every="$1" 'BEGIN {print int(quiet / every)}')
  shift 2
  until "$@"; do
    tries=$((tries - 1))
    [ $tries -gt 0 ] || [ $SECONDS -lt $until ] || return 1
    sleep "$every"
  done
}
pids=()
stop() {
  local pid
  rm -f "/tmp/.luvora-display-$display"
  # The window manager does not always end on TERM; the virtual screen
  # goes with xvfb-run.
  for pid in "${pids[@]}"; do
    kill -KILL "$pid" 2>/dev/null || true
  done
}
trap stop EXIT

# The virtual screen may answer a moment after xvfb-run starts this script
# (many starting at once): a window manager started before it gives up.
screen_answers() {
  xset q >/dev/null 2>&1
}
wait_until 0.1 30 screen_answers || true

# The window manager announces itself on the root window; one that ended
# without it (it could not reach the screen) is started again.
manager_runs() {
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep 'window id' >/dev/null
}
manager_runs_or_ended() {
  manager_runs || ! kill -0 "$manager" 2>/dev/null
}
for _ in 1 2 3 4 5; do
  openbox --sm-disable >/dev/null 2>&1 &
  manager=$!
  pids+=($manager)
  wait_until 0.05 10 manager_runs_or_ended || true
  manager_runs && break
  # Still starting on a busy machine: it is given more time, not a twin.
  if kill -0 "$manager" 2>/dev/null; then
    wait_until 0.1 60 manager_runs || true
    break
  fi
done
manager_runs || { echo "on_screen.sh: the window manager did not start" >&2; exit 1; }

# The Russian letters get keys of their own before the program starts:
# xdotool types a letter missing from the keymap by remapping a key for it,
# and a program that reads the key after the map changed back sees another
# letter or none (the screen driver fails a step that changes the map).
# Keys 210-254 hold media keys no test presses.
cyrillic_keys() {
  local codes=($(seq 220 230) $(seq 232 254)) i=0 name expressions=()
  for name in a be ve ghe de ie io zhe ze i shorti ka el em en o pe er es te u ef ha tse che sha \
              shcha hardsign yeru softsign e yu ya; do
    expressions+=(-e "keycode ${codes[$i]} = Cyrillic_$name Cyrillic_${name^^}")
    i=$((i + 1))
  done
  # So do the other letters tests type (a name the program's code page
  # lacks), on keys 210-216.
  expressions+=(-e "keycode 210 = Greek_omega Greek_OMEGA")
  xmodmap "${expressions[@]}"
}
cyrillic_keys

# Windows managed now, one id a line.
client_list() {
  xprop -root _NET_CLIENT_LIST 2>/dev/null | sed -n 's/.*# //p' | tr -d ' ' | tr ',' '\n' | grep . || true
}

# The window manager announces itself before it takes new windows in hand:
# a window shown in between stays unmanaged, never listed, never taken. A
# probe window is shown (again, if it was missed) until the manager lists
# it, and is gone before the command starts.
probe_listed() {
  local id
  for id in $(client_list); do
    [ "$(xdotool getwindowname "$id" 2>/dev/null)" != on-screen-probe ] || return 0
  done
  return 1
}
no_window_listed() {
  [ -z "$(client_list)" ]
}
wait_for_manager() {
  local probe listed
  for _ in 1 2 3 4 5; do
    xmessage -title on-screen-probe probe >/dev/null 2>&1 &
    probe=$!
    listed=0
    wait_until 0.05 2 probe_listed && listed=1
    kill "$probe" 2>/dev/null || true
    wait "$probe" 2>/dev/null || true
    if [ $listed = 1 ]; then
      wait_until 0.05 2 no_window_listed || true
      return 0
    fi
  done
}
wait_for_manager

# A key held down while a busy machine keeps the typing tool waiting would
# repeat: the virtual screen's keys never do. Set once the window manager
# runs, and read back (a busy server may answer the question late).
repeat_answer=""
repeat_turned_off() {
  # Judged by what the server says, not by the tool's exit code: xset q
  # may fail on another part of its report.
  xset r off 2>/dev/null || true
  repeat_answer=$(xset q 2>&1 || true)
  grep 'auto repeat: *off' <<<"$repeat_answer" >/dev/null
}
keys_never_repeat() {
  wait_until 0.1 10 repeat_turned_off && return 0
  echo "on_screen.sh: the keys' auto-repeat stays on; xset q says: $(head -c 600 <<<"$repeat_answer")" >&2
  exit 1
}
keys_never_repeat

# Window $1 into the picture $2; fails with 1 when the window went
# meanwhile, with 2 when the picture could not be taken in time.
take() {
  # Never stalls the screen for long: a window that goes while it is taken
  # is left out, and one that goes meanwhile leaves the picture taken before.
  # The window's place is cut from a picture of the whole screen: xwd builds
  # its pictures window by window and gives a dialog over another window
  # black on a server without a compositor, though it shows painted; and
  # import, given a window that has gone, waits for one to be clicked.
  local geometry
  # A window no longer shown (closed, hidden) is left out too: its place
  # shows what lies beneath.
  geometry=$(xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
    /^ *Width:/ {w = $2} /^ *Height:/ {h = $2} /Map State: IsViewable/ {shown = 1}
    END {if (shown && w > 0 && h > 0) printf "%dx%d+%d+%d", w, h, x, y}')
  [ -n "$geometry" ] || return 1
  if timeout -k 5 $((10 * patience)) import -silent -window root -crop "$geometry" +repage "$2.part.png" 2>/dev/null; then
    mv -f "$2.part.png" "$2"
    return 0
  fi
  rm -f "$2.part.png"
  return 2
}

# The picture $1 holds one colour only.
one_colour() {
  [ "$(timeout -k 5 $((10 * patience)) convert "$1" -format '%k' info: 2>/dev/null)" = 1 ]
}

# Window $1 is judged, its picture $2 ("-" when none could be taken): a
# screen test waits for this line before it leaves the window.
judged() {
  printf '%d %s\n' "$1" "$2" >>"$shots/taken.txt"
}

watch_windows() {
  local seen="" count=0 id name file
  # Windows whose first picture could not be taken (not shown yet, or the
  # machine too busy), with the tries left for each.
  local -A tries=()
  while :; do
    local now later=""
    now=$(client_list)
    for id in $now; do
      case " $seen " in *" $id "*) continue ;; esac
      # Give the window time to paint before it is taken.
      sleep "${SHOT_DELAY:-0.8}"
      name=$(xdotool getwindowname "$id" 2>/dev/null || echo window)
      name=$(printf '%s' "$name" | sed 's#[/[:space:]]\+#_#g' | cut -c1-60)
      count=$((count + 1))
      file=$(printf '%s/%02d-%s.png' "$shots" "$count" "$name")
      if ! take "$id" "$file"; then
        # A window managed before it is shown, or a picture a busy machine
        # took too long for, is tried again on the next rounds.
        tries[$id]=$((${tries[$id]:-10} - 1))
        if [ "${tries[$id]}" -gt 0 ]; then
          later+=" $id"
        else
          judged "$id" -
        fi
        count=$((count - 1))
        continue
      fi
      # A busy machine may paint late: a picture of one colour is taken
      # again for four seconds (times the patience) before it counts (by
      # the clock: on a loaded machine each picture itself takes a while).
      local until=$((SECONDS + 4 * patience)) gone=0
      while one_colour "$file" && [ $SECONDS -lt $until ]; do
        sleep 0.5
        # A picture that a busy machine took too long for is taken again.
        local taken=0
        take "$id" "$file" || taken=$?
        if [ $taken = 1 ]; then
          gone=1
          break
        fi
      done
      # A window that went before it was seen painted is not judged, and
      # its blank picture is not kept to mislead.
      if [ $gone = 1 ] && one_colour "$file"; then
        rm -f "$file"
      elif one_colour "$file"; then
        printf 'the window "%s" (%s) is all one colour\n' "$(xdotool getwindowname "$id" 2>/dev/null || echo "$name")" \
          "$(basename "$file")" >>"$shots/one-colour.txt"
      fi
      judged "$id" "$(basename "$file")"
    done
    # A window that goes away and shows again is taken again.
    seen=""
    for id in $now; do
      case " $later " in *" $id "*) ;; *) seen+=" $id" ;; esac
    done
    [ ! -e "$shots/.stop" ] || return 0
    sleep 0.1
  done
}
if [ -n "$shots" ]; then
  # A screen test may add pictures of its own there.
  export SCREEN_SHOTS=$shots
  watch_windows &
  pids+=($!)
fi

if [ -n "$locale" ]; then
  export LANG=$locale LC_ALL=$locale
fi
export QT_QPA_PLATFORM=xcb
status=0
"$@" || status=$?
if [ -n "$shots" ]; then
  # The watcher judges the picture in hand before its word counts.
  touch "$shots/.stop"
  watcher_ended() {
    ! kill -0 "${pids[-1]}" 2>/dev/null
  }
  wait_until 0.1 20 watcher_ended || true
  kill "${pids[-1]}" 2>/dev/null || true
  wait "${pids[-1]}" 2>/dev/null || true
  rm -f "$shots/.stop"
  if [ -s "$shots/one-colour.txt" ]; then
    sed 's/^/on_screen.sh: /' "$shots/one-colour.txt" >&2
    [ $status -ne 0 ] || status=1
  fi
fi
exit $status

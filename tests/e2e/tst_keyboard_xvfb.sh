#!/bin/bash
# The real program on its own X display (Xvfb) inside the LAN sandbox, driven
# by key events alone (xdotool; the pointer is never used): select the device
# the start-up search finds, switch output 1 on and off, set PWM 1's duty, add
# a timed task, change the language, lock and unlock, quit with Ctrl+Q. Each
# step is checked on the simulated device (its state read by tavorin-cli over
# the protocol, or its log of what it received) and in the program.ini the
# program writes. Every wait polls a condition until a deadline.
#   tst_keyboard_xvfb.sh TAVORIN TAVORIN-CLI DEVSIM-LOG SCREENSHOT
# DEVSIM-LOG is the --verbose log of the device at 10.77.0.2 (MAC below);
# SCREENSHOT gets the screen as the keys left it, before the quit.
set -euo pipefail
app=$1 cli=$2 devlog=$3 shot=$4
device=10.77.0.2
mac=02-54-56-77-00-24
password=e2e

for tool in Xvfb xdotool import; do
    command -v "$tool" >/dev/null || { echo "keyboard-xvfb: $tool is missing (scripts/bootstrap installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid="" app_pid=""
cleanup() {
    [ -z "$app_pid" ] || kill "$app_pid" 2>/dev/null || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

step="start"
fail() {
    echo "keyboard-xvfb: step \"$step\" failed: $*" >&2
    import -window root "$shot" 2>/dev/null && echo "keyboard-xvfb: the screen is in $shot" >&2
    echo "--- program.ini" >&2; cat "$work/program.ini" >&2 2>/dev/null || true
    echo "--- the program's output" >&2; cat "$work/app.log" >&2 || true
    exit 1
}
begin() { step=$1; echo "keyboard-xvfb: $step"; }
# WHAT SECONDS COMMAND...: polls COMMAND until it succeeds or SECONDS pass.
expect() {
    local what=$1 deadline=$((SECONDS + $2))
    shift 2
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "$what"
        sleep 0.1
    done
}
keys() { xdotool key --delay 40 "$@"; }
tabs() { local i; for ((i = 0; i < $1; i++)); do keys Tab; done; }
ini_has() { grep -qx -- "$1" "$work/program.ini" 2>/dev/null; }
device_status_has() { "$cli" status "$device" --json --settings "$work/cli.ini" | grep -qF -- "$1"; }
device_tasks_have() { "$cli" tasks "$device" "$1" --json --settings "$work/cli.ini" | grep -qF -- "$2"; }
# The program's link is the device's first connection; its requests are the
# lines of the device's log that name its address and port.
program_link() { sed -n 's/.* \(10\.77\.0\.1:[0-9]*\) connected$/\1/p' "$devlog" | head -n 1; }
program_requests() {
    local link
    link=$(program_link)
    if [ -z "$link" ]; then echo 0; else grep -cF -- "$link <- $1" "$devlog" || true; fi
}
device_received() { [ "$(program_requests "$1")" -gt 0 ]; }
focused_window() { xdotool getwindowfocus 2>/dev/null; }
# A window of the program other than the main one and than $1 has the
# keyboard: a dialog; its id goes to $dialog.
dialog=""
dialog_other_than() { dialog=$(focused_window) && [ -n "$dialog" ] && [ "$dialog" != "$main" ] && [ "$dialog" != 1 ] && [ "$dialog" != "$1" ]; }
focus_left() { [ "$(focused_window)" != "$1" ]; }
# The colour of one point of the window's page area, below the device list.
page_colour() { import -window root -crop "1x1+$((main_x + 570))+$((main_y + 540))" txt:- | sed -n '2s/.*\(#[0-9A-F]*\).*/\1/p'; }
colour_is() { [ "$(page_colour)" = "$1" ]; }
colour_is_not() { [ "$(page_colour)" != "$1" ]; }
title_is() { [ "$(xdotool getwindowname "$main")" = "$1" ]; }
# No window manager here: the window is given the keyboard as one would give it.
give_window_the_keyboard() { timeout 10 xdotool windowfocus --sync "$main" || fail "the window does not take the keyboard"; }
# Gone, or a zombie waiting for this script.
program_ended() { [ ! -e "/proc/$app_pid" ] || grep -q 'State:[[:space:]]*Z' "/proc/$app_pid/status"; }

begin "start Xvfb and the program"
# The program keeps program.ini beside itself, so a copy runs from $work.
cp "$app" "$work/tavorin"
printf '[System]\nLanguage=0\n' >"$work/program.ini"
mkdir -m 700 "$work/run"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
expect "Xvfb to choose a display" 10 test -s "$work/display"
export DISPLAY=":$(cat "$work/display")"
# On the X display, whatever platform the test run chose for the others. In a
# sanitizer build, libdbus's own leak (no session bus here) is not the program's.
QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/run" \
    LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan-dbus.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
    "$work/tavorin" >"$work/app.log" 2>&1 &
app_pid=$!
main=""
find_main() { main=$(xdotool search --onlyvisible --name '^Tavorin mini for Windows' 2>/dev/null | head -n 1); [ -n "$main" ]; }
expect "the window shows" 20 find_main
eval "$(xdotool getwindowgeometry --shell "$main" | sed -n 's/^\([XY]\)=/main_\L\1=/p')"
give_window_the_keyboard
expect "the device accepts the program's password" 20 grep -q -- "-> 4F 4B" "$devlog"
expect "program.ini lists the device the search found" 10 ini_has "MAC=$mac"

begin "select the device"
# Ctrl+1: the Device tab, then More, CN, EN, add, remove, search again, the row.
keys ctrl+1
tabs 7
keys Return
expect "the device is asked for its channel names" 10 device_received "55 AA 00 02 00 63"

begin "switch output 1 on"
# From the row: the panel's light and edit buttons, then output 1's picture,
# name and power button.
tabs 5
keys space
expect "output 1 on the device is on" 10 device_status_has '{"n":1,"name":"Output 1","on":true}'

begin "switch output 1 off"
keys space
expect "output 1 on the device is off" 10 device_status_has '{"n":1,"name":"Output 1","on":false}'

begin "set PWM 1 to 3 %"
# Past output 1's clock and lock, outputs 2 to 4 (five stops each), the four
# inputs (picture, name, level) and PWM 1's picture, name and frequency.
tabs $((2 + 3 * 5 + 4 * 3 + 4))
keys Right Right Right
expect "PWM 1's duty on the device is 3" 10 device_status_has '"pwm":[{"duty":3,"freq":1000,"n":1,'

begin "add a timed task to output 1"
# Back to the Device tab; output 1's clock is the sixth stop after the row.
keys ctrl+1
tabs $((7 + 6))
keys space
expect "the device is asked for output 1's tasks" 10 device_received "55 AA 00 03 00 50 01"
# The task list opens on its cross; Tab goes past the (no) tasks to Add.
keys Tab space
# The task form opens on its cross too; Backtab goes round to Cancel, then OK.
keys shift+Tab shift+Tab Return
expect "output 1 on the device has a task that switches it on" 10 device_tasks_have 1 '"action":"on"'
keys Escape

begin "change the language to Chinese"
# The left bar's CN, the second stop after the Device tab.
keys ctrl+1
tabs 2
keys space
expect "the window's title is the Chinese one" 10 title_is "Tavorin for Windows V1.2.2"

begin "lock with Ctrl+L"
unlocked=$(page_colour)
keys ctrl+l
expect "the password dialog takes the keyboard" 10 dialog_other_than none
xdotool type --delay 40 "$password"
keys Return
expect "program.ini keeps the lock password" 10 ini_has "Lock=$password"
# "Please remember ...": Enter closes the note and the window locks.
expect "the password note takes the keyboard" 10 dialog_other_than "$dialog"
keys Return
expect "the note closes" 10 focus_left "$dialog"
give_window_the_keyboard
expect "the lock screen covers the page" 10 colour_is_not "$unlocked"

begin "unlock by typing the password"
xdotool type --delay 40 "$password"
keys Return
expect "the page shows again" 10 colour_is "$unlocked"

begin "switch output 1 on after the unlock"
# The device stayed open: output 1's power button, the fifth stop after the row.
keys ctrl+1
tabs $((7 + 5))
keys space
expect "output 1 on the device is on" 10 device_status_has '{"n":1,"name":"Output 1","on":true}'
import -window root "$shot"
echo "keyboard-xvfb: the screen is in $shot"

begin "quit with Ctrl+Q"
keys ctrl+q
expect "the program ends" 10 program_ended
wait "$app_pid" || fail "the program exited with $?"
app_pid=""
for line in "Language=1" "Lock=$password" "DevListCount=1" "MAC=$mac"; do
    ini_has "$line" || fail "program.ini has no $line"
done
echo "keyboard-xvfb: passed"

# The Wine side of tools/with-emulated-device --wine, sourced by it inside the private namespace.
#
# A Wine session sees the devices of the namespace its server and its device drivers start in,
# so the whole session starts here: wineserver, wineboot and with them winedevice.exe, whose HID
# bus (winebus) reaches the emulated node through /dev/hidraw2 and the /sys tree beside it. A
# server already running outside would serve the machine's real /dev and /sys instead.
#
# Every session runs in a prefix of its own: an overlay over a template prefix, which is made
# once and never written by a session. The overlay's root is a new file system, so the session's
# server is found by no Wine process outside, even one for the template itself.

wine_arch_cmd=(setarch "$(uname -m)" --addr-no-randomize)
wine_session_prefix=""

# The Wine defaults that make a session headless and quiet: no display, no crash debugger, none
# of the browser or .NET runtimes (their installers would be fetched on creation).
wine_environment() {
  export WINEPREFIX=$1
  export WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d"
  unset DISPLAY WAYLAND_DISPLAY
  # A session asked to show its windows (--wine-display) gets its X display back.
  [ -z "${wine_display:-}" ] || export DISPLAY=$wine_display
  # libudev (winebus reads the device tree through it) refuses a device folder that is not on a
  # sysfs mount, and the emulated tree is on a tmpfs.
  export SYSTEMD_DEVICE_VERIFY_SYSFS=0
}

# Makes the template prefix once, while the namespace holds no devices yet, so that it
# remembers none: the build's own kind of prefix (wine-prefix.sh, which also makes it again
# for a Wine that has changed), then the settings of Wine's HID bus. Parallel runs wait for
# the first one.
wine_template() {
  local template=$1
  "$repo/cmake/toolchains/wine-prefix.sh" "$template" ||
    { echo "with-emulated-device: cannot make the Wine prefix $template" >&2; return 1; }
  [ -f "$template/.vexo-winebus-ready" ] && return 0
  (
    flock 9
    [ -f "$template/.vexo-winebus-ready" ] && exit 0
    wine_environment "$template"
    export WINEDEBUG=-all
    local winebus='HKLM\System\CurrentControlSet\Services\winebus'
    {
      # Wine 8 starts its hidraw bus only without SDL. Without udevd, winebus finds
      # /dev/hidraw* by reading /dev and follows nodes coming and going by inotify; through
      # udevd it would never hear of an unplugged node here and spin on its descriptor.
      "${wine_arch_cmd[@]}" wine reg add "$winebus" /v "Enable SDL" /t REG_DWORD /d 0 /f &&
        "${wine_arch_cmd[@]}" wine reg add "$winebus" /v DisableUdevd /t REG_DWORD /d 1 /f &&
        wineserver --wait
    } </dev/null >"$template.log" 2>&1 || { echo "with-emulated-device: see $template.log" >&2; exit 1; }
    touch "$template/.vexo-winebus-ready"
  ) 9>"$template.lock"
}

# Starts the session in a prefix of its own under FOLDER: the server, then Wine's services with
# no terminal or pipe of the caller's attached (they outlive any one program).
wine_session_start() {
  local template=$1 folder=$2
  mkdir -p "$folder/upper" "$folder/scratch" "$folder/prefix"
  if ! mount -t overlay vexo-wine-prefix \
      -o "lowerdir=$template,upperdir=$folder/upper,workdir=$folder/scratch" "$folder/prefix"; then
    echo "with-emulated-device: no overlay mount here; copying the Wine prefix" >&2
    cp -a "$template/." "$folder/prefix/"
  fi
  wine_session_prefix=$folder/prefix
  wine_environment "$wine_session_prefix"
  WINEDEBUG=-all wineserver --persistent </dev/null >"$folder/session.log" 2>&1
  WINEDEBUG=-all "${wine_arch_cmd[@]}" wineboot </dev/null >>"$folder/session.log" 2>&1
}

# The probe that waits for Wine to present the bridges (wine-bridge-wait/wait_for_hid.c), built
# with mingw-w64 beside the emulated node on first use and again when its source changes; made
# under another name and then renamed, so that parallel runs never start a half-written one.
wine_probe=""
wine_probe_build() {
  local source="$here/wine-bridge-wait/wait_for_hid.c" compiler
  wine_probe="$(dirname "$node_binary")/wine-bridge-wait.exe"
  [ "$wine_probe" -nt "$source" ] && return 0
  for compiler in x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-gcc i686-w64-mingw32-gcc-posix \
                  i686-w64-mingw32-gcc ""; do
    [ -z "$compiler" ] || ! command -v "$compiler" >/dev/null || break
  done
  if [ -z "$compiler" ]; then
    echo "with-emulated-device: --wine needs mingw-w64's gcc to build its probe of Wine's HID devices" \
         "(Debian's gcc-mingw-w64-x86-64-posix)" >&2
    return 1
  fi
  "$compiler" -std=c11 -O2 -Wall -Wextra -Wpedantic -Werror -static -o "$wine_probe.$$" "$source" \
    -lsetupapi && mv -f "$wine_probe.$$" "$wine_probe"
}

# Waits until the session presents COUNT bridges as a program finds them, at most SECONDS:
# started at once, the program could look while Wine's HID bus is still bringing the bridge up.
wine_await_bridges() {
  local count=$1 seconds=$2 status=0
  [ "$count" -gt 0 ] || return 0
  WINEDEBUG=-all "${wine_arch_cmd[@]}" wine "$wine_probe" 'VID_04D8&PID_F1C5' "$count" \
    "$((seconds * 1000))" </dev/null >/dev/null || status=$?
  case $status in
    0) return 0 ;;
    1) echo "with-emulated-device: Wine did not present the bridge within $seconds s; the program was not started" >&2 ;;
    *) echo "with-emulated-device: the probe of Wine's HID devices did not run (status $status)" >&2 ;;
  esac
  return 1
}

# Ends every process of the session and leaves its prefix.
wine_session_stop() {
  [ -n "$wine_session_prefix" ] || return 0
  WINEPREFIX=$wine_session_prefix wineserver --kill 2>/dev/null || true
  WINEPREFIX=$wine_session_prefix wineserver --wait 2>/dev/null || true
  umount -l "$wine_session_prefix" 2>/dev/null || true
  wine_session_prefix=""
}

# Runs a Windows program in the session. Its debugger channel (OutputDebugString), which Wine
# shows as "debugstr" lines on standard error, goes to DEBUG_LOG (- for standard error)
# one message a line, as the node's syslog catcher writes them on Linux; the rest of standard
# error stays standard error. Returns the program's exit code.
wine_run() {
  local debug_log=$1
  shift
  local statuses
  {
    WINEDEBUG="${WINEDEBUG:--all},+debugstr" "${wine_arch_cmd[@]}" wine "$@" 2>&1 1>&3 3>&- |
      wine_debugger_channel "$debug_log" 3>&-
    statuses=("${PIPESTATUS[@]}")
  } 3>&1
  return "${statuses[0]}"
}

# The filter: Wine writes each message as
#   0124:warn:debugstr:OutputDebugStringA "0x2000\n"
# with C escapes inside the quotes.
wine_debugger_channel() {
  local line text
  # Standard error itself, not reopened: a reopened log file would be cut back to nothing.
  if [ "$1" = - ]; then exec 4>&2; else exec 4>"$1"; fi
  while IFS= read -r line; do
    case $line in
      *':debugstr:OutputDebugString'?' "'*)
        text=${line#*:debugstr:OutputDebugString? \"}
        text=${text%\"}
        text=${text//\\\"/\"}
        printf -v text '%b' "$text"
        # One line per message, without the line feeds around it.
        text=${text#"${text%%[!$'\n']*}"}
        text=${text%"${text##*[!$'\n']}"}
        printf '%s\n' "$text" >&4
        ;;
      *) printf '%s\n' "$line" >&2 ;;
    esac
  done
  exec 4>&-
}

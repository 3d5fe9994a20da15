#!/bin/sh
# Runs a Windows program under Wine, in a Wine prefix of the build's own.
#
# Usage: wine_run.sh PREFIX WINE64 DLL_FOLDERS PROGRAM [ARGUMENTS...]
#        wine_run.sh PREFIX WINE64 DLL_FOLDERS --start | --stop
#   PREFIX       the prefix folder; made on first use, once, under a lock
#   WINE64       the 64-bit Wine loader
#   DLL_FOLDERS  folders, ':'-separated, where the program's DLLs are found
#   --start      make the prefix, start a wine server that stays until
#                --stop, and Wine's services with it (the tests' fixture:
#                every test then finds Wine running); should the run be cut
#                short, the server ends five idle minutes later by itself
#   --stop       end that server and the services
# VELQUIN_WINE_EMULATOR, where set, is a command (qemu-x86_64 with a CPU
# model) that runs Wine itself, so that the program runs on that CPU.
#
# The wine server and Wine's own services are started here, detached from
# every output: started by the program under test, they would inherit its
# output and keep the test runner waiting on it until they end. Started
# for one program (listing the tests), they linger a few seconds after it.
set -eu
prefix=$1 wine=$2 dll_folders=$3
shift 3

WINEPREFIX=$prefix
WINEDEBUG=-all
WINEDLLOVERRIDES="mscoree,mshtml="  # no .NET or Gecko installer prompts
WINESERVER=${WINESERVER:-$(dirname "$wine")/wineserver}
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES WINESERVER

start_server() {  # start_server SECONDS: how long it stays after the last program
  "$WINESERVER" "-p$1" </dev/null >/dev/null 2>&1 || true
}
start_services() {
  timeout 60 "$wine" cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
}

if [ "${1-}" = --stop ]; then
  "$WINESERVER" -k 2>/dev/null || true
  exit 0
fi

mkdir -p "$(dirname "$prefix")"
(
  flock 9
  if [ ! -e "$prefix/.initialised" ]; then
    rm -rf "$prefix"
    start_server 10
    if ! timeout 300 "$wine" wineboot --init </dev/null >"$prefix.log" 2>&1; then
      echo "wine_run.sh: could not make the Wine prefix $prefix (see $prefix.log)" >&2
      exit 1
    fi
    touch "$prefix/.initialised"
  fi
) 9>"$prefix.lock"

# WINEPATH holds Windows paths; the prefix maps drive Z: to /.
winepath=
old_ifs=$IFS
IFS=:
for folder in $dll_folders; do
  winepath="${winepath:+$winepath;}Z:$(printf '%s' "$folder" | tr / '\\')"
done
IFS=$old_ifs
WINEPATH=$winepath
export WINEPATH

if [ "${1-}" = --start ]; then
  # A server that lingers from listing the tests is replaced by one that stays.
  "$WINESERVER" -k 2>/dev/null || true
  start_server 300
  start_services
  echo "Wine is running in $prefix"
  exit 0
fi
start_server 10
start_services
# Wine's own messages are off, so a program that Wine could not start says
# nothing; its status is reported here.
status=0
if [ -n "${VELQUIN_WINE_EMULATOR:-}" ]; then
  # Wine's loader starts itself again through its preloader, which would
  # leave the emulator, unless told it needs not.
  WINELOADERNOEXEC=1 $VELQUIN_WINE_EMULATOR "$wine" "$@" || status=$?
else
  "$wine" "$@" || status=$?
fi
if [ "$status" -ne 0 ]; then
  echo "wine_run.sh: $1 ended with status $status under Wine" >&2
fi
exit "$status"

#!/usr/bin/env bash
# octave-cli as every script and test here runs it: no user settings, quiet.
# Octave 7 prints "error: ignoring const execution_exception& while
# preparing to exit" at exit in some sessions (once a MEX module has been
# loaded, and in any session whose home folder is new, with no module at
# all), a known Octave fault that changes no result and no exit status;
# that one line is dropped from standard error.
octave-cli --no-gui --norc --quiet "$@" \
  2> >(grep -v 'ignoring const execution_exception& while preparing to exit' >&2)

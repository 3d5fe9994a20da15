#!/usr/bin/env bash
# octave-cli as every script and test here runs it (CTest's Octave tests
# too): no user settings, quiet, and no history. An Octave that cannot save
# its history at exit, because ~/.local/share/octave does not exist yet (a
# new home folder, a fresh machine), prints "error: ignoring const
# execution_exception& while preparing to exit", which changes no result
# and no exit status; with --no-history it saves none.
exec octave-cli --no-gui --norc --quiet --no-history "$@"

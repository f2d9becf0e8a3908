#!/usr/bin/env bash
# Runs a test program under valgrind's memcheck: any invalid read or write it
# sees fails the test. It sees them also inside the system's libraries, which
# the sanitizers do not instrument. Skipped when valgrind is not installed.
if ! command -v valgrind >/dev/null 2>&1; then
  echo "valgrind is not installed (scripts/install-deps.sh --tests installs it): skipped"
  exit 77
fi
exec valgrind --error-exitcode=1 --quiet "$@"

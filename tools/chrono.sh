#!/usr/bin/env bash
# Runs a command and then prints how long it took: `chrono.sh <name> <command> [args…]`.
# The test run prints one such line per step, so a slow step shows in the log.
set -uo pipefail
nom=$1
shift
debut=$(date +%s%N)
code=0
"$@" || code=$?
ms=$((($(date +%s%N) - debut) / 1000000))
echo "Durée — $nom : $((ms / 1000)).$((ms % 1000 / 100)) s$([ $code -ne 0 ] && echo " (échec $code)")"
exit $code

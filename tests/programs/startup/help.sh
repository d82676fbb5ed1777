# --help and --version answer only as the first argument; later they are
# options skipped like any other.
source "$(dirname "$0")/check.bash" "$@"

USAGE='usage: wrun [-e file | -efile] ... program[.wcx] [arguments...]\nRuns a wcode program; its arguments reach its main procedure as a list.\n  -e file   send the error output to file ("-": the standard output)\nSettings (environment): TRACE COEXPSIZE STRSIZE HEAPSIZE STATSIZE STATINCR\nMSTKSIZE NOERRBUF WRENCORE WRUN_MAX_IMAGE; see README.md.\n'
expect "--help" 0 "" "$USAGE" "$wrun" --help
expect "--version" 0 "" "wrun 1.1.0 (wcode version W7.0.000)\n" "$wrun" --version
expect "--help later is skipped" 1 "error in startup code\nno interpreter file supplied\n" "" "$wrun" -q --help
finish

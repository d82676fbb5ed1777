# The program of real_overflow.wcs with WRENCORE set: the floating-point
# handler is removed, so the product stands and the run ends normally.
source "$(dirname "$0")/../check.bash" "$@"
assemble "$tmp/p.wcx" <"$(dirname "$0")/real_overflow.wcs"
expect "WRENCORE set" 0 "" "the product stands\n" env WRENCORE=1 "$wrun" p.wcx
finish

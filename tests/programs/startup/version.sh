# The header's version: any difference from the run-time's stops the load,
# though the rest of the file is sound, and the message shows the file's
# version; one of 64 characters has no NUL and is compared and shown up to
# its 64th byte.
source "$(dirname "$0")/../check.bash" "$@"

# case | version in the file
while IFS='|' read -r name version; do
  assemble "$tmp/p.wcx" <<WCS
.version "$version"
.file "t.wrn"
.global main proc
.proc main
        PROC_FAIL       [line 1]
WCS
  expect "$name" 1 "wcode version mismatch\n\twcode version: $version\n\texpected version: W7.0.000\n" "" "$wrun" p.wcx
done <<'CASES'
last character differs|W7.0.001
a prefix of the version|W7.0.00
empty|
64 characters, no NUL|W7.0.000W7.0.000W7.0.000W7.0.000W7.0.000W7.0.000W7.0.000W7.0.000
CASES
finish

# --help and --version answer only as the first argument; later they are
# options skipped like any other.
source "$(dirname "$0")/../check.bash" "$@"

for run in "$wrun" "$wrun_plain"; do
  name=$(basename "$run")
  expect "$name --help" 0 "" "$("$run" --help | sed 's/%/%%/g')\n" "$run" --help
  help=$("$run" --help)
  check_line() {
    grep -qx -- "$2" <<<"$help" || { echo "---- $name --help lacks: $2"; failures=$((failures + 1)); }
  }
  check_line usage "usage: $name \[-e file | -efile\] \.\.\. program\[\.wcx\] \[arguments\.\.\.\]"
  check_line -e '  -e file   send the error output to file ("-": the standard output)'
  check_line documentation "Documentation: man $name; the guides in share/doc/wrun of the installation."
  # Every setting the run-time reads is explained.
  for variable in "${RUNTIME_VARIABLES[@]}"; do
    check_line "$variable" "  $variable  *[a-z].*"
  done
done
expect "--version" 0 "" "wrun 1.1.0 (wcode version W7.0.000)\n" "$wrun" --version
expect "--version, plain" 0 "" "wrun-plain 1.1.0 (wcode version W7.0.000)\n" "$wrun_plain" --version
expect "--help later is skipped" 1 "error in startup code\nno interpreter file supplied\n" "" "$wrun" -q --help
finish

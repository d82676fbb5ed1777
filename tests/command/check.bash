# Shared by the command tests (sourced; not a test itself).
# Usage in a test: source check.bash "$@" (BUILD_DIR SOURCE_DIR); then run
# cases with expect and end with finish. Each test has its own cache.
set -u
build=$(cd "$1" && pwd) source_dir=$(cd "$2" && pwd)
wren=$build/wren wrun=$build/wrun wrenc=$build/wrenc
source "$(dirname "${BASH_SOURCE[0]}")/../expect.bash"
scratch wren-command
# The settings of the run-time and of wren are the test's own.
unset "${RUNTIME_VARIABLES[@]}" WREN_CACHE_DIR WREN_NO_CACHE
export XDG_CACHE_HOME=$tmp/cache

stdin_file=/dev/null

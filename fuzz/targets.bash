# What fuzz/run.sh and fuzz/long_run.sh share: building the targets, the
# seeds and the libFuzzer flags of a target. Sourced from the top of the tree.

# Builds every target into $build (FUZZ_BUILD, default build-fuzz).
build=${FUZZ_BUILD:-build-fuzz}
export LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}
build_targets() {
  local cxx
  cxx=$(command -v clang++-14 || command -v clang++ || true)
  if [ -z "$cxx" ]; then
    echo "$0: clang++ is needed (packages clang-14 and libclang-rt-14-dev)" >&2
    exit 2
  fi
  cmake -S . -B "$build" -G Ninja -DWRUN_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
  ninja -C "$build" fuzz_targets
}

# Every target's name, or the names given, into the array `targets`; a name
# without a target is an error.
target_names() {
  targets=("$@")
  if [ ${#targets[@]} -eq 0 ]; then
    local f n
    for f in fuzz/*_fuzz.cpp; do
      n=$(basename "$f" .cpp)
      targets+=("${n%_fuzz}")
    done
  fi
  local t
  for t in "${targets[@]}"; do
    if [ ! -x "$build/fuzz/${t}_fuzz" ]; then
      echo "$0: no target $t (fuzz/${t}_fuzz.cpp)" >&2
      exit 2
    fi
  done
}

# Makes the target's corpus and findings folders and writes its seeds afresh.
prepare_target() {
  local name=$1
  rm -rf "$build/seeds/$name"
  mkdir -p "$build/corpus/$name" "$build/seeds/$name" "$build/findings/$name" "$build/logs"
  if [ -f "fuzz/$name.seeds" ]; then
    bash "fuzz/$name.seeds" "$build/seeds/$name" "$build"
  fi
}

# The target's libFuzzer flags into the array `flags`: the common limits, its
# dictionary and its own options, which come last and so decide.
target_flags() {
  local name=$1
  flags=(-timeout=10 -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$build/findings/$name/")
  [ -f "fuzz/$name.dict" ] && flags+=(-dict="fuzz/$name.dict")
  if [ -f "fuzz/$name.options" ]; then
    local extra
    read -r -a extra <"fuzz/$name.options"
    flags+=("${extra[@]}")
  fi
}

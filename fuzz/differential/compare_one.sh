#!/usr/bin/env bash
# Compares one program under the two builds; called by run.sh, which
# exports old, new, out, settings and limit.
#   compare_one.sh PROGRAM
set -u
src=$1
dir=$(dirname "$src") base=$(basename "$src")
stem=${base%.*}
name=$(echo "${src#/}" | tr '/' '_')
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

diverged() { echo "$name: $*" >>"$out/divergences"; }

# Lines of the comments "# NAME: TEXT" of a Wren source, in order.
marked() { sed -n "s/^.*# $1: \{0,1\}//p" "$src"; }

args=() opts=() envs=() stdin=/dev/null
case $base in
  *.wrn | *.wren)
    with=$(marked with | head -n 1)
    options=$(marked options | head -n 1)
    read -r -a args <<<"$(marked args | head -n 1)"
    read -r -a envs <<<"$(marked env | head -n 1)"
    if grep -q '# stdin: ' "$src"; then marked stdin >"$work/stdin"; stdin=$work/stdin; fi
    case $src in
      */bench/growth/coexprs.wrn) args=(300) ;;
      */bench/growth/*) args=(3000) ;;
      */wordfreq.wren | */scan.wren) args=("$out/text.txt") ;;
    esac
    for b in old new; do
      mkdir "$work/$b"
      # shellcheck disable=SC2086  # options and with are lists of words
      (cd "$dir" && "${!b}/wrenc" $options -o "$work/$b/$stem.wcx" "$base" $with) \
        >"$work/$b/wrenc.out" 2>"$work/$b/wrenc.err"
      echo $? >"$work/$b/wrenc.status"
    done
    for f in wrenc.out wrenc.err wrenc.status; do
      cmp -s "$work/old/$f" "$work/new/$f" || { diverged "translation differs ($f)"; cp "$work/old/$f" "$out/$name.old.$f"; cp "$work/new/$f" "$out/$name.new.$f"; }
    done ;;
  *.wcs)
    t=${src%.wcs}
    [ -e "$t.args" ] && mapfile -t args <"$t.args"
    [ -e "$t.opts" ] && mapfile -t opts <"$t.opts"
    [ -e "$t.env" ] && mapfile -t envs <"$t.env"
    [ -e "$t.stdin" ] && stdin=$t.stdin
    for b in old new; do
      mkdir "$work/$b"
      "${!b}/wcas" -o "$work/$b/$stem.wcx" "$src" >"$work/$b/wcas.out" 2>&1
      echo $? >>"$work/$b/wcas.out"
    done
    cmp -s "$work/old/wcas.out" "$work/new/wcas.out" || diverged "assembly differs" ;;
  *.wcx)
    # A damaged file: both builds must refuse or run it alike.
    for b in old new; do mkdir "$work/$b"; cp "$src" "$work/$b/$stem.wcx"; done
    envs=(WRUN_MAX_IMAGE=64M) ;;
  *) echo "$src: not a program" >&2; exit 0 ;;
esac
[ -e "$work/old/$stem.wcx" ] || exit 0
if [ -e "$work/new/$stem.wcx" ] && ! cmp -s "$work/old/$stem.wcx" "$work/new/$stem.wcx"; then
  diverged "wcode differs"
  cp "$work/old/$stem.wcx" "$out/$name.old.wcx"; cp "$work/new/$stem.wcx" "$out/$name.new.wcx"
fi
[ -e "$work/new/$stem.wcx" ] || exit 0

# As the test runners do: doc examples run in a fresh copy of their
# folder, wcode programs (and damaged wcode files) in an empty one, Wren
# programs in their own.
fresh=""
case $src in "$out"/docs/*) fresh=copy ;; *.wcs | *.wcx) fresh=empty ;; esac

# The run-time's own variables are unset, so that only the setting counts.
source "$here/../../tests/runtime_variables.bash"

run_build() { # BUILD SETTING-ENV... ; leaves $work/r.{out,err,status}
  local b=$1; shift
  mkdir -p "$work/run" "$work/tmp"
  rm -rf "$work/tmp"/* "$work/run"/*
  cp "$work/$b/$stem.wcx" "$work/run/$stem.wcx"
  local cwd=$dir
  rm -rf "$work/cwd"
  case $fresh in
    copy) cp -r "$dir" "$work/cwd"; cwd=$work/cwd ;;
    empty) mkdir "$work/cwd"; cwd=$work/cwd ;;
  esac
  local wcx=$work/run/$stem.wcx
  local a=("${args[@]}") o=("${opts[@]}") i
  for i in "${!a[@]}"; do a[i]=${a[i]//@WCX@/$wcx}; a[i]=${a[i]//@TMP@/$work/tmp}; a[i]=${a[i]//@WORK@/$cwd}; done
  for i in "${!o[@]}"; do o[i]=${o[i]//@WCX@/$wcx}; o[i]=${o[i]//@TMP@/$work/tmp}; o[i]=${o[i]//@WORK@/$cwd}; done
  local e=() u=()
  for i in "${RUNTIME_VARIABLES[@]}"; do u+=(-u "$i"); done
  for i in "${envs[@]}"; do
    case $i in -*) u+=(-u "${i#-}") ;; *=*) e+=("${i//@TMP@/$work/tmp}") ;; esac
  done
  (cd "$cwd" && TMPDIR=$work/tmp timeout "$limit" env "${u[@]}" "${e[@]}" "$@" \
    "${!b}/wrun" "${o[@]}" "$wcx" "${a[@]}" <"$stdin" >"$work/r.out" 2>"$work/r.err")
  echo $? >"$work/r.status"
}

IFS=, read -r -a wanted <<<"$settings"
for setting in "${wanted[@]}"; do
  # Tracing a benchmark writes gigabytes.
  case $setting:$src in *trace:*/bench/*) continue ;; esac
  case $setting in
    default) set_env=() ;;
    small) set_env=(STRSIZE=256 HEAPSIZE=256 STATINCR=64) ;;
    trace) set_env=(TRACE=-1) ;;
    smalltrace) set_env=(STRSIZE=256 HEAPSIZE=256 STATINCR=64 TRACE=-1) ;;
    *) echo "unknown setting $setting" >&2; exit 2 ;;
  esac
  for b in old new; do
    run_build "$b" "${set_env[@]}"
    for f in out err status; do mv "$work/r.$f" "$work/$b.$f"; done
  done
  if [ "$(cat "$work/old.status")" = 124 ] || [ "$(cat "$work/new.status")" = 124 ]; then
    echo "$name $setting: timed out (status $(cat "$work/old.status") $(cat "$work/new.status"))" >>"$out/skipped"
    continue
  fi
  echo "$name $setting" >>"$out/runs"
  # A crash counts even when both builds crash alike: the status of
  # SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE or SIGSEGV (an exit with such
  # a status looks the same), or a sanitizer report.
  faulty=""
  for b in old new; do
    st=$(cat "$work/$b.status")
    if [[ " 132 133 134 135 136 139 " == *" $st "* ]]; then faulty="$faulty $b:signal$((st - 128))"
    elif grep -qE '^==[0-9]+==ERROR: |runtime error: ' "$work/$b.err"; then faulty="$faulty $b:sanitizer"
    fi
  done
  if [ -n "$faulty" ]; then
    echo "$name: $setting: crashed$faulty" >>"$out/crashes"
    for b in old new; do
      for f in out err status; do cp "$work/$b.$f" "$out/$name.$setting.$b.$f"; done
    done
  fi
  differs=""
  for f in out err status; do
    cmp -s "$work/old.$f" "$work/new.$f" || differs="$differs $f"
  done
  if [ -n "$differs" ]; then
    diverged "$setting:$differs differ"
    for b in old new; do
      for f in out err status; do cp "$work/$b.$f" "$out/$name.$setting.$b.$f"; done
    done
  fi
done

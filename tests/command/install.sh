# The installation: every command, its manual page and the guides land under
# the prefix, and the installed wren runs an example.
source "$(dirname "$0")/check.bash" "$@"
prefix=$tmp/prefix
if ! cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1; then
  cat "$tmp/install.log"
  exit 1
fi
for command in wrun wrun-plain wrenc wcas wren; do
  check "bin/$command" [ -x "$prefix/bin/$command" ]
  check "man page of $command" [ -s "$prefix/share/man/man1/$command.1" ]
done
for command in wrun wrun-plain wrenc wcas wren; do
  check "--help of $command names the documentation" \
    grep -qx "Documentation: man $command; the guides in share/doc/wrun of the installation." \
    <("$prefix/bin/$command" --help 2>&1)
done
for doc in "$source_dir"/docs/*.md; do
  check "doc $(basename "$doc")" cmp -s "$doc" "$prefix/share/doc/wrun/$(basename "$doc")"
done
for example in "$source_dir"/examples/*.wrn; do
  check "example $(basename "$example")" cmp -s "$example" "$prefix/share/doc/wrun/examples/$(basename "$example")"
done
if command -v groff >/dev/null; then
  for page in "$prefix"/share/man/man1/*.1; do
    # From the manual's root, where man resolves the .so of an alias page.
    check "$(basename "$page") formats cleanly" \
      [ -z "$(cd "$prefix/share/man" && groff -man -Tutf8 -ww -z "man1/$(basename "$page")" 2>&1)" ]
  done
fi

example=$source_dir/examples/queens.wrn
cp "$example" "$tmp/queens.wrn"
sed -n 's/^.*# expect: \{0,1\}//p' "$example" >"$tmp/expected"
(cd "$tmp" && PATH=/usr/bin:/bin "$prefix/bin/wren" queens.wrn >"$tmp/got" 2>&1)
check "the installed wren runs an example" cmp -s "$tmp/expected" "$tmp/got"
finish

# Damaged wcode files: truncated files, and random changes to the header, the
# field table, the names and the position tables (everything the loader
# checks; instructions, procedure Blocks and stored values are trusted).
# Each must load and run or be refused, with exit status 0 or 1 and never a
# signal or a sanitizer report. Cases are drawn from a fixed seed.
set -u
wrun=$2
wrenc=$(dirname "$wrun")/wrenc
source "$(dirname "$0")/../../expect.bash"
scratch wrun-damaged

cat >"$tmp/p.wrn" <<'WREN'
record point(x, y)
record other(y, z)
global g
procedure f(a, b)
   static s
   local l
   initial s := 0
   s +:= 1
   l := point(a, b)
   return l.y || s
end
procedure main(args)
   local t
   t := other(1, 2)
   write(f("a", "b"), t.z, t.y, image(g))
   write(&file, " ", &line)
   every write(!"ab")
   write(t.x)
end
WREN
"$wrenc" -o "$tmp/p.wcx" "$tmp/p.wrn" || exit 2

CASES=${DAMAGED_CASES:-400} perl - "$wrun" "$tmp" <<'PERL'
use strict;
use warnings;
my ($wrun, $tmp) = @ARGV;
srand(20261222);
open my $fh, '<:raw', "$tmp/p.wcx" or die;
my $orig = do { local $/; <$fh> };
close $fh;
my $len = length $orig;
my @h = unpack('V11', substr($orig, 0, 44));
# Sections by header word: field table 3, field names 4, global names 6,
# file names 8, line numbers 9, strings 10 (each up to the next section).
my @sections = ([$h[3], $h[4]], [$h[4], $h[5]], [$h[6], $h[7]], [$h[8], $h[9]], [$h[9], $h[10]], [$h[10], $h[0]]);
my $failures = 0;
for my $i (1 .. $ENV{CASES}) {
  my $d = $orig;
  my $kind = (qw(truncated header tables))[$i % 3];
  if ($kind eq 'truncated') {
    $d = substr($d, 0, int rand $len);
  } elsif ($kind eq 'header') {
    my $w = int rand 11;
    my @values = (int rand 2**32, $h[$w] + int(rand 17) - 8, 0, $len, 0xffffffff, int rand $len);
    substr($d, 4 * $w, 4) = pack('V', $values[int rand @values] & 0xffffffff);
  } else {
    for (1 .. 1 + int rand 3) {
      my ($from, $to) = @{$sections[int rand @sections]};
      next if $to <= $from;
      substr($d, 108 + $from + int rand($to - $from), 1) = chr int rand 256;
    }
  }
  open my $out, '>:raw', "$tmp/d.wcx" or die;
  print $out $d;
  close $out;
  my $report = `cd $tmp && timeout 20 $wrun d.wcx 2>&1 </dev/null`;
  my $status = $? >> 8;
  my $signal = $? & 127;
  if ($signal || $status > 1 || $report =~ /Sanitizer|runtime error:/) {
    $failures++;
    rename "$tmp/d.wcx", "/tmp/damaged_$i.wcx";
    print "case $i ($kind): status $status, signal $signal, kept as /tmp/damaged_$i.wcx\n", substr($report, 0, 400), "\n";
  }
}
print "$failures of $ENV{CASES} damaged files misbehaved\n";
exit($failures ? 1 : 0);
PERL

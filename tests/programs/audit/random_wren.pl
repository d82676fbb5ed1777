#!/usr/bin/perl
# Writes a random Wren program on standard output: random expressions over
# strings, numbers, csets, lists, tables, sets, records and co-expressions,
# built from every operator and most built-ins, with live values around each
# call. Loops are bounded, so every program ends.
# usage: random_wren.pl SEED
use strict;
use warnings;

srand($ARGV[0] // 1);
my @vars = qw(a b c d e);
my $depth = 0;
my $in_q = 0;  # q calls nothing that could call q again: every program ends

sub pick { return $_[int rand @_]; }
sub chance { return rand() < $_[0]; }

sub str_lit {
  my @pieces = ("", "a", "abc", "Hello, world", "  12 ", "3.5e1", "x\\ny", "\\\"q\\\"", "zzzzzzzzzzzzzzzzzzzz", "10r7", "-4");
  return '"' . pick(@pieces) . '"';
}
sub int_lit { return pick(0, 1, 2, 3, -1, 7, 10, 100, 65535, 2147483647, -2147483648); }
sub real_lit { return pick("0.0", "1.5", "2.5e3", "1e-3", "3.14159", "1e300"); }
sub cset_lit { return "'" . pick("", "abc", "aeiou", "0123456789", " ,") . "'"; }
sub small { return pick(0, 1, 2, 3, 4, -1, -2); }

sub atom {
  return pick(str_lit(), int_lit(), real_lit(), cset_lit(), pick(@vars), pick(@vars), "&null",
              pick("&lcase", "&digits", "&subject", "&pos", "&ucase", "&null", "&errornumber", "&input"),
              "[" . join(",", map { pick(str_lit(), int_lit(), pick(@vars)) } 1 .. int rand 4) . "]",
              "r(" . pick(@vars) . ", " . int_lit() . ")",
              # Numeric text longer than a conversion buffer is converted in the string region.
              "(repl(\" \", 300) || " . pick(int_lit(), real_lit()) . ")");
}

sub expr {
  $depth++;
  my $e;
  if ($depth > 4 || chance(0.25)) {
    $e = atom();
  } else {
    my $x = expr();
    my $y = expr();
    my $v = pick(@vars);
    my @forms = (
      "($x || $y)", "($x ||| $y)", "($x + $y)", "($x - $y)", "($x * $y)", "($x / $y)", "($x % $y)",
      "($x ^ " . small() . ")", "($x < $y)", "($x = $y)", "($x ~= $y)", "($x >= $y)", "($x << $y)",
      "($x == $y)", "($x ~== $y)", "($x === $y)", "($x ~=== $y)", "($x ++ $y)", "($x -- $y)",
      "($x ** $y)", "($x | $y)", "(-$x)", "(+$x)", "(*$x)", "(~$x)", "(/$x)", "(\\$x)", "(.$x)",
      "(?$x)", "(!$x)", "($v := $x)", "($v <- $x)", "($v :=: " . pick(@vars) . ")", "($v +:= $x)",
      "($v ||:= $x)", "(${v}[" . small() . "] := $x)", "(${v}[" . small() . ":" . small() . "])",
      "(${x}[" . small() . "])", "(${x}[" . small() . "+:" . small() . "])", "($x.f)", "($x.g)",
      "(" . small() . " to " . small() . ")", "(" . small() . " to " . pick(5, 10, -3) . " by " . small() . ")",
      "(($x) \\ " . small() . ")", "($x ? $y)", "($x ? tab(" . small() . "))", "($x ? move(" . small() . "))",
      "($x ? (tab(upto(' ')) || =\"a\"))", "(create $x)", "(\@" . $x . ")", "($x \@ $y)", "(^$x)",
      "(if $x then $y else " . atom() . ")", "(not $x)", "($x & $y)",
      "image($x)", "string($x)", "integer($x)", "real($x)", "numeric($x)", "cset($x)", "type($x)",
      "repl($x, " . small() . ")", "left($x, " . small() . ", $y)", "right($x, 5)", "center($x, 6, $y)",
      "trim($x)", "reverse($x)", "map($x, $y, " . atom() . ")", "find($x, $y)", "upto($x, $y)",
      "many($x, $y)", "any($x, $y)", "match($x, $y)", "bal($x, '(', ')', $y)", "char($x)", "ord($x)",
      "detab($x, 3)", "entab($x, 4)", "abs($x)", "iand($x, $y)", "ior($x, $y)", "ixor($x, $y)",
      "icom($x)", "ishift($x, " . small() . ")", "list(" . small() . ", $x)", "table($x)", "set($x)",
      "set([$x, $y])", "copy($x)", "sort($x)", "put($v, $x)", "push($v, $x)", "pop($v)", "get($v)",
      "pull($v)", "insert($v, $x, $y)", "delete($v, $x)", "member($v, $x)", "proc($x)", "(seq($x) \\ 3)",
      "image(&errortext)", "image(&errorvalue)", "(${v}[$x] := $y)", "(${v}[$x])", "key($x)",
      "\"+\"($x, $y)", "\"||\"($x, $y)", "(" . small() . ")($x, $y)", "errorclear()", "collect()",
      "writes(image($x), \" \")", "p($x, $y)",
      "read(fin)", "reads(fin, " . small() . ")", "(!fin \\ 2)", "seek(fin, " . small() . ")", "where(fin)",
      "write(fout, $x, $y)", "writes(fout, $x)", "&features", "&level", "&source", "&current", "&main",
      "&file", "&line", "&version", "&errout", "&ascii", "&cset",
    );
    push @forms, "q($x)", "q($x, $y, " . atom() . ")" unless $in_q;
    $e = pick(@forms);
  }
  $depth--;
  return $e;
}

sub statement {
  my $v = pick(@vars);
  my $e = expr();
  return pick(
    "$v := $e",
    "write(image($e))",
    "every write(image($e)) \\ 5",
    "every $v := ($e) \\ 8 do writes(image($v), \" \")",
    "if $v := $e then write(\"yes \", image($v)) else write(\"no\")",
    "n := 0; while (n +:= 1) < 4 & $v := $e do write(n, image($v))",
    "$v := [$e, " . expr() . "]; every ${v}[1 to 2] := (" . expr() . ") \\ 3",
    "$v := table(0); ${v}[$e] +:= 1; every write(image(!$v))",
    "$v := " . expr() . "; write(image(sort($v)))",
    "$v := create $e; every 1 to 3 do write(image(\@" . $v . "))",
  );
}

sub body {
  my @s;
  push @s, "&error := -1" if chance(0.6);
  push @s, statement() for 1 .. 6 + int rand 8;
  return join("\n   ", @s);
}

print "record r(f, g)\nrecord s(g, h, f)\nglobal a, b, fin, fout\n\n";
print "procedure p(x, y)\n   local c, d, e, n\n   c := x; d := y\n   suspend (x | y | c || d) \\ 3\n   return c\nend\n\n";
$in_q = 1;
print "procedure q(x, l[])\n   local a, b, c, d, e, n\n   a := x; b := l\n   " . body() . "\n   return l\nend\n\n";
$in_q = 0;
print "procedure main(args)\n   local c, d, e, n\n   fin := open(\"p.wrn\"); fout := open(\"/dev/null\", \"w\")\n"
  . "   a := \"" . ("x" x (1 + int rand 300)) . "\"; b := [1, \"two\", 3.0]\n   "
  . body() . "\n   write(image(q(a, b, c)))\nend\n";

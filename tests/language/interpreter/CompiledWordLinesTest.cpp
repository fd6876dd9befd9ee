// The lines of a loop that splits a text into words and counts them by key, run by qzlang
// compiled and through the walk: a character stored into a local over thousands of turns, that
// character compared with one-unit and longer constants (the condition's result holding a text
// before), the word grown by a variable's text and reset by short and long constants, a number
// update whose operand is a text, and keys looked up in turn among several objects, keys of
// one hash, keys removed and added between reads, in a called method too. Kinds changing
// between turns of the same lines, declared, process and interprocess variables, buffers
// shared by other holders, errors with and without an error method.

#include "WalkAgreement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qztest::CalledMethod;
using qztest::EdgeCase;
using qztest::ExpectSameListingBothWays;
using qztest::ExpectWalkAndCompiledAgree;
using qztest::Made;

// The words of a text of 3000 characters and more (the records' tags drawn past several blocks)
// counted by key, with the words' lengths and their last characters kept on the way.
TEST(CompiledWordLines, LongTextSplitAndCounted)
{
	const std::string loop = "$counts:=object_create()\n$w:=\"\"\n$ch:=\"\"\n$last:=\"\"\n$lengths:=0\nFor ($i;1;text_length($t))\n$ch:=$t[[$i]]\nIf ($ch=\" \")\n"
							 "If (text_length($w)>0)\n$w:=text_lowercase($w)\n$lengths:=$lengths+text_length($w)\nIf (value_is_undefined($counts[$w]))\n$counts[$w]:=0\nEnd if\n"
							 "$counts[$w]:=$counts[$w]+1\n$w:=\"\"\nEnd if\nElse\n$w:=$w+$ch\n$last:=$ch\nEnd if\nEnd for\n";
	const std::vector<EdgeCase> cases = {
		{ Made("$list:=collection_create(\"north\";\"Ab\";\"NORTH\";\"x\";\"harbour\";\"ab\";\"\xC3\xA9t\xC3\xA9\")\n$t:=\"\"\nFor ($i;1;500)\n$t:=$t+$list[$i%7]+\" \"\nEnd for\n" + loop
				   + "$north:=$counts.north\n$ab:=$counts.ab\n$x:=$counts[\"x\"]\n"),
			{ "$north=143", "$ab=143", "$x=72", "$lengths=1783", "$last=x" } },
		// Spaces in runs, a text that ends in a word, one-unit words.
		{ Made("$t:=\"\"\nFor ($i;1;1200)\n$t:=$t+\"a  b \"\nEnd for\n$t:=$t+\"tail\"\n" + loop + "$a:=$counts.a\n$b:=$counts.b\n$tail:=$w\n"),
			{ "$a=1200", "$b=1200", "$tail=tail", "$lengths=2400" } },
	};
	ExpectWalkAndCompiledAgree("qz-wordlines-long", cases, {}, true);
}

// The character compared with constants of one unit and longer by = and #, the texts compared
// one unit, empty, longer, of other cases and accents; the condition's result a text left by a
// line before, and the compared variable's kind changing between turns.
TEST(CompiledWordLines, ComparisonsWithTextConstants)
{
	const std::vector<EdgeCase> cases = {
		{ "$values:=collection_create(\"ab\";\"AB\";\"a\";\"\";\"abc\";\"\xC3\xA1" "b\";\"a b\";\" \")\n$r:=\"\"\nFor ($i;0;7)\n$v:=$values[$i]\n"
		  "If ($v=\"ab\")\n$r:=$r+\"1\"\nElse\n$r:=$r+\"0\"\nEnd if\nIf ($v#\"ab\")\n$r:=$r+\"1\"\nElse\n$r:=$r+\"0\"\nEnd if\n"
		  "If ($v=\"\")\n$r:=$r+\"e\"\nEnd if\nIf ($v=\" \")\n$r:=$r+\"s\"\nEnd if\nIf ($v=\"a b\")\n$r:=$r+\"w\"\nEnd if\n$r:=$r+\",\"\nEnd for\n",
			{} },
		// A text value of a condition before (a text result in place), then a character compared.
		{ "$t:=\"x y\"\n$r:=\"\"\nFor ($i;1;3)\n$ch:=$t[[$i]]\n$r:=$r+text_uppercase($ch)\nIf ($ch=\" \")\n$r:=$r+\"_\"\nEnd if\nIf ($ch=\"xy\")\n$r:=$r+\"!\"\nEnd if\nEnd for\n", { "$r=X _Y" } },
		// The compared variable a number, undefined, then a text again: the walk's errors.
		{ "$k:=\"\"\nFor ($i;1;4)\nCase of\n: ($i=2)\n$v:=7\n: ($i=3)\nvariable_clear($v)\n: ($i=4)\n$v:=\"ab\"\nElse\n$v:=\"a\"\nEnd case\nIf ($v=\"ab\")\n$k:=$k+\"y\"\nElse\n$k:=$k+\"n\"\nEnd if\nEnd for\n",
			{} },
	};
	ExpectWalkAndCompiledAgree("qz-wordlines-compare", cases, {}, true);
}

// A word grown by a variable's text and reset by constants of every length (empty, one to four
// units, longer), its buffer shared meanwhile by another local, a collection and an object; the
// operand the word itself, a parameter, a number; declared, process and interprocess words.
TEST(CompiledWordLines, WordsGrownAndReset)
{
	const std::vector<EdgeCase> cases = {
		{ "$w:=\"\"\n$log:=\"\"\n$resets:=collection_create(\"\";\"a\";\"bc\";\"def\";\"ghij\";\"klmno\";\"\xC3\xA9\")\nFor ($i;0;13)\n$ch:=value_to_text($i%10)\n$w:=$w+$ch\n$log:=$log+$w+\",\"\n"
		  "Case of\n: ($i%7=0)\n$w:=\"\"\n: ($i%7=1)\n$w:=\"a\"\n: ($i%7=2)\n$w:=\"bc\"\n: ($i%7=3)\n$w:=\"def\"\n: ($i%7=4)\n$w:=\"ghij\"\n: ($i%7=5)\n$w:=\"klmno\"\nElse\n$w:=\"\xC3\xA9\"\nEnd case\nEnd for\n",
			{} },
		// The word's buffer shared by holders before each reset and each append.
		{ "$w:=\"ab\"\n$l:=collection_create()\n$o:=object_create()\nFor ($i;1;4)\n$kept:=$w\n$l.push($w)\n$o[value_to_text($i)]:=$w\n$w:=\"\"\n$w:=$w+$kept\n$x:=\"y\"\n$w:=$w+$x\n$w:=\"cd\"\nEnd for\n$after:=$kept+\"/\"+$w\n",
			{ "$after=cd/cd", "$l=[\"ab\",\"cd\",\"cd\",\"cd\"]" } },
		// The word added to itself; the operand a number or undefined for a turn (the walk's errors).
		{ "$w:=\"z\"\nFor ($i;1;3)\n$w:=$w+$w\nEnd for\n$c:=\"q\"\n$s:=\"\"\nFor ($i;1;3)\nIf ($i=2)\n$c:=4\nEnd if\nIf ($i=3)\nvariable_clear($c)\nEnd if\n$s:=$s+$c\nEnd for\n$after:=$w+\"/\"+$s\n",
			{ "$after=zzzzzzzz/q" } },
		// Declared, process and interprocess words; a character of another variable's text.
		{ "variable_declare_text($d)\n$d:=\"\"\npw:=\"\"\n<>iw:=\"\"\n$t:=\"mn\"\nFor ($i;1;2)\n$ch:=$t[[$i]]\n$d:=$d+$ch\npw:=pw+$ch\n<>iw:=<>iw+$ch\nEnd for\n$d:=\"r\"\npw:=\"\"\n<>iw:=\"st\"\n$after:=$d+pw+<>iw\n",
			{ "$after=rst" } },
	};
	ExpectWalkAndCompiledAgree("qz-wordlines-grown", cases, {}, true);
}

// "$n:=$n+$x": the operand a real, a long, a text, a boolean, undefined, a parameter, the kind
// of either side changing between turns.
TEST(CompiledWordLines, UpdatesByAnOperandOfAnyKind)
{
	const std::vector<CalledMethod> called = {
		{ "add", "$n:=10\n$n:=$n+$1\n$0:=$n\n" },
	};
	const std::vector<EdgeCase> cases = {
		{ "$n:=0\n$log:=\"\"\n$values:=collection_create(1.5;2;\"t\";(1=1);value_null;3)\nFor ($i;0;6)\n$x:=$values[$i%6]\nIf ($i=5)\nvariable_clear($x)\nEnd if\n$n:=$n+$x\n$log:=$log+value_to_text($n)+\",\"\nEnd for\n",
			{} },
		{ "$n:=\"a\"\n$x:=\"b\"\nFor ($i;1;3)\n$n:=$n+$x\nIf ($i=2)\n$n:=1\n$x:=2\nEnd if\nEnd for\n$a:=add(5)\n$b:=add(2.5)\n$c:=add(\"s\")\n", { "$n=3", "$a=15", "$b=12.5" } },
		// Reals by reals with each operator, the variable its own operand, a long over a real.
		{ "$r:=10.5\n$y:=2.0\n$r:=$r-$y\n$r:=$r*$y\n$r:=$r/$y\n$m:=7.5\n$m:=$m%$y\n$s:=1.5\n$s:=$s+$s\n$l:=5\n$l:=$l+$y\n$l:=$l*$l\n$after:=value_to_text($r)+\"/\"+value_to_text($m)+\"/\"+value_to_text($s)+\"/\"+value_to_text($l)\n",
			{ "$after=8.5/0/3/49" } },
	};
	ExpectWalkAndCompiledAgree("qz-wordlines-updates", cases, called, true);
}

// Keys read and written in turn: several keys of one object, the same keys in two objects at
// other places, keys of one hash (the same length, first and last units), the empty key, keys
// removed and added between reads (places moved or past the end), and a called method reading
// keys of its own between the caller's.
TEST(CompiledWordLines, KeysFoundInTurn)
{
	const std::vector<CalledMethod> called = {
		{ "tally", "$1[$2]:=$1[$2]+1\nIf (value_is_undefined($1[\"zz\"]))\n$1[\"zz\"]:=0\nEnd if\n$0:=$1[$2]\n" },
	};
	const std::vector<EdgeCase> cases = {
		{ "$a:=object_create(\"x\";0;\"abc\";0;\"axc\";0;\"\";0)\n$b:=object_create(\"axc\";10;\"\";20;\"abc\";30;\"x\";40)\n$keys:=collection_create(\"abc\";\"axc\";\"\";\"x\";\"abc\";\"ayc\")\n"
		  "For ($i;0;11)\n$k:=$keys[$i%6]\nIf (value_is_undefined($a[$k]))\n$a[$k]:=100\nEnd if\n$a[$k]:=$a[$k]+1\n$b[$k]:=$b[$k]+2\nEnd for\n",
			{ "$a={\"x\":2,\"abc\":4,\"axc\":2,\"\":2,\"ayc\":102}", "$b={\"axc\":14,\"\":24,\"abc\":38,\"x\":44}", "<>lines=12:15 12:15 " } },
		// Keys removed and added back between the reads: the places move, some past the end.
		{ "$o:=object_create(\"p\";1;\"q\";2;\"r\";3)\n$log:=\"\"\nFor ($i;1;4)\n$k:=\"r\"\n$o[$k]:=$o[$k]+1\nobject_property_remove($o;\"p\")\n$k:=\"q\"\n$o[$k]:=$o[$k]+10\n"
		  "If (value_is_undefined($o[\"p\"]))\n$o.p:=0\nEnd if\n$log:=$log+value_to_text($o.q+$o.r*100)+\";\"\nEnd for\nobject_property_remove($o;\"r\")\nobject_property_remove($o;\"p\")\n$k:=\"p\"\n$gone:=value_is_undefined($o[$k])\n",
			{ "$log=1600;2700;3800;4900;", "$o={\"q\":42}", "$gone=True" } },
		// A called method's keys between the caller's reads of the same object.
		{ "$o:=object_create(\"a\";0;\"b\";0)\n$k:=\"b\"\nFor ($i;1;3)\n$o[$k]:=$o[$k]+1\n$r:=tally($o;\"a\")\n$o[$k]:=$o[$k]+1\nEnd for\n", { "$o={\"a\":3,\"b\":6,\"zz\":0}", "$r=3" } },
		// The key a number or undefined for a turn, the object a collection: the walk's errors.
		{ "$o:=object_create(\"1\";1)\n$log:=\"\"\nFor ($i;1;3)\nCase of\n: ($i=1)\n$k:=\"1\"\n: ($i=2)\n$k:=1\nElse\nvariable_clear($k)\nEnd case\n$o[$k]:=$o[$k]+1\n$log:=$log+value_to_text($o[\"1\"])\nEnd for\n$c:=collection_create(5)\n$k:=\"0\"\n$c[$k]:=$c[$k]+1\n$after:=1\n",
			{ "$after=1" } },
	};
	ExpectWalkAndCompiledAgree("qz-wordlines-keys", cases, called, true);
}

// Without an error method: a character out of the text, a word grown by a number, a count of a
// key that holds a text, each ends the run at its line.
TEST(CompiledWordLines, ErrorsWithoutAnErrorMethod)
{
	ExpectSameListingBothWays("qz-wordlines-stop", "s",
		{ "$t:=\"ab\"\n$w:=\"\"\nFor ($i;1;3)\n$ch:=$t[[$i]]\n$w:=$w+$ch\nEnd for\n$after:=1\n",
			"$w:=\"a\"\n$n:=3\n$w:=$w+$n\n$after:=1\n",
			"$o:=object_create(\"k\";\"t\")\n$w:=\"k\"\nIf (value_is_undefined($o[$w]))\n$o[$w]:=0\nEnd if\n$o[$w]:=$o[$w]+1\n$after:=1\n" },
		{}, true);
}

} // namespace

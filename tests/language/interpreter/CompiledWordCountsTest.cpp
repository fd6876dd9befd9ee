// Counts kept by key and elements read by index in arithmetic, run by qzlang compiled and
// through the walk: "$o[$k]:=$o[$k]+1" over words split by their characters, a property or an
// element read where a number is expected (stored into a local, a member, a collection,
// compared in a condition), the key a text variable or the index a number; properties missing,
// of other kinds (text, boolean, null, object) and changing kind between turns of the same line,
// keys that are numbers or undefined, bases that are no object or collection, indexes out of
// range or not whole, parameters as bases. Errors with and without an error method.

#include "WalkAgreement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qztest::CalledMethod;
using qztest::EdgeCase;
using qztest::ExpectSameListingBothWays;
using qztest::ExpectWalkAndCompiledAgree;

// Words split by their characters and counted by key, the count first set where the key is new;
// then the same counts kept in a collection by the word's place, and read back in sums.
TEST(CompiledWordCounts, WordsCountedByKey)
{
	const std::vector<EdgeCase> cases = {
		{ "$t:=\"a bb a ccc bb a  Bb \"\n$counts:=object_create()\n$w:=\"\"\nFor ($i;1;text_length($t))\n$ch:=$t[[$i]]\nIf ($ch=\" \")\n"
		  "If (text_length($w)>0)\n$w:=text_lowercase($w)\nIf (value_is_undefined($counts[$w]))\n$counts[$w]:=0\nEnd if\n$counts[$w]:=$counts[$w]+1\n$w:=\"\"\nEnd if\n"
		  "Else\n$w:=$w+$ch\nEnd if\nEnd for\n$a:=$counts.a\n$b:=$counts.bb\n$c:=$counts[\"ccc\"]\n$sum:=$counts.a+$counts[\"bb\"]*10+$counts[$w+\"ccc\"]*100\n",
			{ "$a=3", "$b=3", "$c=1", "$counts={\"a\":3,\"bb\":3,\"ccc\":1}", "$sum=6100" } },
		{ "$words:=collection_create(\"x\";\"y\";\"x\";\"z\";\"x\";\"y\")\n$seen:=collection_create(0;0;0)\n$names:=\"xyz\"\nFor ($i;0;5)\n"
		  "$at:=text_find($words[$i];$names)-1\n$seen[$at]:=$seen[$at]+1\n$seen[$at]:=$seen[$at]*2-$seen[$at]\nEnd for\n$total:=$seen[0]+$seen[1]+$seen[2]\n$twice:=$seen[$total-6]*2+0.5\n",
			{ "$seen=[3,2,1]", "$total=6", "$twice=6.5" } },
	};
	ExpectWalkAndCompiledAgree("qz-word-counts-by-key", cases, {}, true);
}

// The property or element read where a number is expected, its kind changing between turns of
// the same lines: a number, missing, a text, a boolean, null, an object; into a local, into the
// object itself, compared in a condition.
TEST(CompiledWordCounts, ReadsWhoseKindsChangeBetweenTurns)
{
	const std::vector<EdgeCase> cases = {
		{ "$o:=object_create(\"n\";1)\n$k:=\"n\"\n$log:=\"\"\nFor ($i;1;7)\nCase of\n: ($i=2)\n$o.n:=\"text\"\n: ($i=3)\n$o.n:=(1=1)\n: ($i=4)\n$o.n:=value_null\n"
		  ": ($i=5)\nobject_property_remove($o;\"n\")\n: ($i=6)\n$o.n:=object_create(\"x\";1)\n: ($i=7)\n$o.n:=2.5\nEnd case\n$v:=$o[$k]+1\n$log:=$log+value_to_text($v)+\",\"\n"
		  "If ($o[$k]>1)\n$log:=$log+\"big,\"\nEnd if\nEnd for\n",
			{ "$v=3.5", "$log=2,2,2,2,2,2,3.5,big,", "<>lines=21:15 23:15 21:15 23:15 21:15 23:15 21:15 23:15 21:15 23:15 " } },
		{ "$c:=collection_create(1;\"b\";(1=0);value_null;collection_create(2);4)\n$log:=\"\"\nFor ($i;0;7)\n$j:=$i%6\n$v:=$c[$j]*3\n$log:=$log+value_to_text($v)+\",\"\n"
		  "If ($c[$j]<2)\n$log:=$log+\"small,\"\nEnd if\nEnd for\n",
			{ "$v=bbb", "$log=3,small,bbb,bbb,bbb,bbb,12,3,small,bbb," } },
		{ "$o:=object_create(\"n\";5;\"m\";\"7\")\n$log:=\"\"\nFor ($i;1;4)\nIf ($i%2=0)\n$k:=\"m\"\nElse\n$k:=\"n\"\nEnd if\n$o[$k]:=$o[$k]+1\n$log:=$log+value_to_text($o[$k])+\",\"\nEnd for\n",
			{ "$log=6,7,7,7,", "$o={\"n\":7,\"m\":\"7\"}", "<>lines=11:15 11:15 " } },
	};
	ExpectWalkAndCompiledAgree("qz-word-counts-kinds", cases, {}, true);
}

// Keys and indexes the read refuses or reads otherwise: a key that is a number or a variable not
// there, a key read from an object of one key then another; an index past the end, negative, not
// whole, a text; a base that is a text, a collection in place of an object, undefined.
TEST(CompiledWordCounts, KeysIndexesAndBases)
{
	const std::vector<EdgeCase> cases = {
		{ "$o:=object_create(\"1\";10;\"a\";20)\n$k:=1\n$v:=$o[$k]+1\n$after:=1\n$w:=$o[$nothere]+1\n$after:=2\n$k:=\"a\"\n$x:=$o[$k]-1\n", { "$after=2", "$x=19" } },
		{ "$c:=collection_create(1;2;3)\n$log:=\"\"\nFor ($i;-1;4)\n$v:=$c[$i]+10\n$log:=$log+value_to_text($v)+\",\"\nEnd for\n$half:=$c[0.5]+$c[1.49]*10\n$k:=\"1\"\n$t:=$c[$k]+1\n$after:=1\n",
			{ "$after=1" } },
		{ "$bases:=collection_create(object_create(\"k\";1);\"text\";collection_create(5;6);object_create())\n$log:=\"\"\nFor ($i;0;4)\n$b:=$bases[$i%4]\n$k:=\"k\"\n"
		  "$v:=$b[$k]+1\n$log:=$log+value_to_text($v)+\",\"\nEnd for\n$u:=$undefined[$k]+1\n$after:=1\n",
			{ "$after=1" } },
	};
	ExpectWalkAndCompiledAgree("qz-word-counts-keys", cases, {}, true);
}

// A parameter as the base; then the same reads without an error method, where an error ends
// the method.
TEST(CompiledWordCounts, ParametersAndErrorsWithoutErrorMethod)
{
	const std::vector<CalledMethod> called = {
		{ "bump", "$1[$2]:=$1[$2]+1\n$0:=$1[$2]*10\n" },
	};
	const std::vector<EdgeCase> cases = {
		{ "$o:=object_create(\"a\";1)\n$r:=bump($o;\"a\")\n$r2:=bump($o;\"a\")\n$c:=collection_create(4;5)\n$r3:=bump($c;1)\n$r4:=bump($o;\"b\")\n", { "$r=20", "$r2=30", "$r3=60" } },
	};
	ExpectWalkAndCompiledAgree("qz-word-counts-parameters", cases, called, true);
	ExpectSameListingBothWays("qz-word-counts-no-error-method", "n",
		{ "$o:=object_create(\"a\";\"t\")\n$k:=\"a\"\n$n:=1\n$n:=$o[$k]+1\n$after:=1\n",
			"$c:=collection_create(1)\n$i:=3\n$n:=$c[$i]*2\n$after:=1\n",
			"$o:=object_create(\"a\";1)\n$k:=\"a\"\n$o[$k]:=$o[$k]+1\n$o[$k]:=$o[$k]/0\n$after:=1\n" },
		{}, true);
}

} // namespace

// Lines that store one element of a collection into a local ("$x:=$c[i]"), compiled and through
// the walk: a text element shared with the local and left as it is in every other holder when
// either side changes; indexes that are operands of every kind and source, combined with real
// constants, not whole, out of range or of the wrong kind; elements and targets whose kinds
// change between turns, declared targets, process and interprocess variables; collections
// changed or replaced under the line; the errors those raise with and without an error method.

#include "WalkAgreement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qztest::EdgeCase;
using qztest::ExpectSameListingBothWays;
using qztest::ExpectWalkAndCompiledAgree;

// The element's text shared by the local: the local grown, a copy kept, the element written
// over and grown in place, the collection replaced, each holder keeping what it held.
TEST(CompiledElementLines, SharedTextsLeaveTheirHoldersAsTheyWere)
{
	const std::vector<EdgeCase> cases = {
		{ "$c:=collection_create(\"ab\";\"cd\")\n$k:=\"\"\n$all:=\"\"\nFor ($i;1;4)\n$k:=$c[$i%2]\n$kept:=$k\n$k:=$k+\"!\"\n$all:=$all+$k+$kept\nEnd for\n",
			{ "$all=cd!cdab!abcd!cdab!ab", "$c=[\"ab\",\"cd\"]", "$kept=ab", "$k=ab!" } },
		{ "$c:=collection_create(\"one\";\"two\")\n$k:=\"\"\n$k:=$c[0]\n$c[0]:=$c[0]+\"x\"\n$a:=$k\n$k:=$c[1]\n$c[1]:=\"new\"\n$b:=$k\n$k:=$c[0]\n$c:=collection_create()\n$after:=$a+\"/\"+$b+\"/\"+$k\n",
			{ "$after=one/two/onex", "$c=[]" } },
		// The local pushed into the collection it reads, then read again from there.
		{ "$c:=collection_create(\"p\")\n$k:=\"\"\nFor ($i;0;3)\n$k:=$c[$i]\n$k:=$k+\"q\"\n$c.push($k)\nEnd for\n", { "$c=[\"p\",\"pq\",\"pqq\",\"pqqq\",\"pqqqq\"]", "$k=pqqqq" } },
	};
	ExpectWalkAndCompiledAgree("qz-elementline-holders", cases, {}, true);
}

// Indexes of each source and kind, combined with real constants: a declared long, a constant, a
// parameter, sums, products and remainders (by a negative constant and by 0, which the line
// leaves to the usual road), reals that round or are refused, and places out of range.
TEST(CompiledElementLines, IndexesAsInTheWalk)
{
	const std::vector<qztest::CalledMethod> called = { { "pick", "$c:=$1\n$t:=\"-\"\n$t:=$c[$2]\n$u:=\"-\"\n$u:=$c[$2*2-1]\n$0:=$t+$u\n" } };
	const std::vector<EdgeCase> cases = {
		{ "$c:=collection_create(\"a\";\"b\";\"c\";\"d\")\n$s:=\"\"\n$v:=\"\"\nFor ($i;1;8)\n$v:=$c[$i%4]\n$s:=$s+$v\n$v:=$c[$i%-3]\n$s:=$s+$v\n$v:=$c[($i-1)*1]\n$s:=$s+$v+\",\"\nEnd for\n",
			{ "$s=bba,ccb,dac,abd,bcc,caa,dbb,acc,", "<>lines=11:-10713 11:-10713 11:-10713 11:-10713 " } },
		{ "$c:=collection_create(\"a\";\"b\";\"c\")\nvariable_declare_long($n)\n$n:=2\n$v:=\"\"\n$v:=$c[$n]\n$a:=$v\n$v:=$c[1]\n$b:=$v\n$v:=$c[$n-1]\n$after:=$a+$b+$v+pick($c;1)+pick($c;2)\n",
			{ "$after=cbbbbc-", "<>lines=5:-10713 " } },
		// Reals: whole, rounded (0.4, 1.49, 1.5), refused (2.5), large; negative and past the end.
		{ "$c:=collection_create(\"a\";\"b\";\"c\")\n$v:=\"-\"\n$s:=\"\"\n$r:=0.4\n$v:=$c[$r]\n$s:=$s+$v\n$r:=1.49\n$v:=$c[$r]\n$s:=$s+$v\n$r:=1.5\n$v:=$c[$r]\n$s:=$s+$v\n"
		  "$r:=2.5\n$v:=$c[$r]\n$s:=$s+$v\n$r:=1e12\n$v:=$c[$r]\n$r:=-1\n$v:=$c[$r]\n$v:=$c[$r+4]\n$v:=$c[$r%0]\n$s:=$s+$v\n$t:=\"1\"\n$v:=$c[$t]\n$after:=$s\n",
			{ "$after=abcca", "<>lines=16:-10712 19:-10712 21:-10712 22:-10713 26:-10715 " } },
		{ "$c:=collection_create(\"a\";\"b\")\n$v:=\"-\"\n$s:=\"\"\nFor ($i;0;4)\n$v:=$c[$i*1.5]\n$s:=$s+$v\nEnd for\n", { "$s=aaaaa", "<>lines=7:-10713 7:-10713 7:-10712 7:-10713 " } },
	};
	ExpectWalkAndCompiledAgree("qz-elementline-indexes", cases, called, true);
}

// The same line run again while its element, its target and its base change kind: texts,
// numbers, booleans, null, objects and collections; a target that was a number, nothing, a
// declared text, real or long; process and interprocess variables on either side; the base
// turned into an object, a text and back.
TEST(CompiledElementLines, KindsChangingBetweenTurns)
{
	const std::vector<EdgeCase> cases = {
		{ "$c:=collection_create(\"t\";2.5;(1=1);value_null;object_create(\"n\";1);collection_create(7);\"u\";4)\n$kinds:=\"\"\nFor ($i;0;15)\n$v:=$c[$i%8]\n"
		  "$kinds:=$kinds+value_to_text(value_type_code($v))+\",\"\nEnd for\n",
			{ "$kinds=2,1,6,6,38,42,2,1,2,1,6,6,38,42,2,1,", "<>lines=6:-10718 6:-10718 " } },
		{ "$c:=collection_create(1.5;\"x\";2)\nvariable_declare_text($d)\nvariable_declare_real($r)\nvariable_declare_long($l)\n$s:=\"\"\nFor ($i;0;5)\n$d:=$c[$i%3]\n$r:=$c[$i%3]\n$l:=$c[$i%3]\n"
		  "$s:=$s+$d+\"|\"+value_to_text($r)+\"|\"+value_to_text($l)+\",\"\nEnd for\n",
			{ "$s=|1.5|2,x|1.5|2,x|2|2,x|1.5|2,x|1.5|2,x|2|2,", "<>lines=9:54 10:54 11:54 9:54 9:54 10:54 11:54 9:54 " } },
		{ "pc:=collection_create(\"p\";\"q\";3)\n<>ic:=collection_create(\"i\";\"j\")\npv:=\"\"\n<>iv:=\"\"\n$s:=\"\"\nFor ($i;0;5)\npv:=pc[$i%3]\n<>iv:=<>ic[$i%2]\n$w:=<>ic[$i%2]\n$s:=$s+value_to_text(pv)+<>iv+$w+\",\"\nEnd for\n",
			{ "$s=pii,qjj,3ii,pjj,qii,3jj,", "pv=3", "<>iv=j" } },
		{ "$c:=collection_create(\"a\";\"b\")\n$v:=\"\"\n$s:=\"\"\nFor ($i;0;5)\n$v:=$c[$i%2]\n$s:=$s+value_to_text($v)+\",\"\nIf ($i=1)\n$c:=object_create(\"0\";\"o\")\nEnd if\nIf ($i=2)\n$c:=\"text\"\nEnd if\n"
		  "If ($i=3)\n$c:=collection_create(5;6)\nEnd if\nEnd for\n",
			{ "$s=a,b,o,o,5,6,", "<>lines=7:-10716 " } },
		// The local cleared under the running loop, then made again by the line.
		{ "$c:=collection_create(\"a\";\"b\";\"c\")\n$v:=\"\"\n$s:=\"\"\nFor ($i;0;5)\n$v:=$c[$i%3]\n$s:=$s+$v\nIf ($i=2)\nvariable_clear($v)\nEnd if\nEnd for\n", { "$s=abcabc" } },
	};
	ExpectWalkAndCompiledAgree("qz-elementline-kinds", cases, {}, true);
}

// Without an error method a refused element stops the method at its line, both ways alike.
TEST(CompiledElementLines, RefusedElementStopsWithoutErrorMethod)
{
	ExpectSameListingBothWays("qz-elementline-stop", "s",
		{ "$c:=collection_create(\"a\";value_null)\n$v:=\"\"\nFor ($i;0;3)\n$v:=$c[$i%2]\nEnd for\n$after:=1\n",
			"$c:=collection_create(\"a\";\"b\")\n$v:=\"\"\nFor ($i;0;3)\n$v:=$c[$i+1]\nEnd for\n$after:=2\n" },
		{}, true);
}

} // namespace

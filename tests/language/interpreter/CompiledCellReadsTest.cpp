// Elements read by a computed index and stored into locals, run by qzlang compiled and through
// the walk: a collection's element read straight into the value's register (texts sharing the
// element's buffer, numbers, booleans, null, objects and collections by reference), first or
// with an operator after or before it, at the end of a longer path or as an index itself;
// elements whose kinds change between runs of the same line, indexes out of range, not whole,
// or of the wrong kind, bases that are no collection, collections changed between turns; texts
// grown past the variable they are stored into, then refused; characters of a text. Errors
// with and without an error method.

#include "WalkAgreement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qztest::EdgeCase;
using qztest::ExpectSameListingBothWays;
using qztest::ExpectWalkAndCompiledAgree;

// One line reading the element at a computed index, turn after turn, into a local: texts (the
// local holding a text already, then another kind), numbers, booleans, null, an object and a
// collection whose changes show through the collection; then the element combined, negated,
// added to a text, used as an index, read at the end of a path.
TEST(CompiledCellReads, ElementsAtComputedIndexesIntoLocals)
{
	const std::vector<EdgeCase> cases = {
		{ "$kinds:=collection_create(\"alpha\";\"beta\";\"gamma\";\"delta\")\n$a:=0\n$s:=\"\"\nFor ($i;1;9)\n$k:=$kinds[$i%4]\nIf ($k=\"beta\")\n$a:=$a+1\nEnd if\n$s:=$s+$k+\",\"\nEnd for\n",
			{ "$a=3", "$k=beta", "$s=beta,gamma,delta,alpha,beta,gamma,delta,alpha,beta," } },
		{ "$c:=collection_create(\"t\";2.5;(1=1);object_create(\"n\";1);collection_create(7;8);-3)\n$kinds:=\"\"\nFor ($i;0;11)\n$v:=$c[$i%6]\n"
		  "$kinds:=$kinds+value_to_text(value_type_code($v))+\",\"\nEnd for\n$o:=$c[3]\n$o.n:=$o.n+10\n$l:=$c[4]\n$l[0]:=70\n$after:=value_to_text($c[3].n)+\",\"+value_to_text($c[4][0])\n",
			{ "$kinds=2,1,6,38,42,1,2,1,6,38,42,1,", "$after=11,70", "$c=[\"t\",2.5,true,{\"n\":11},[70,8],-3]", "$v=-3" } },
		// A null element refused by the store, the line noted; the local keeps its text.
		{ "$c:=collection_create(value_null;\"a\")\n$w:=\"s\"\nFor ($i;0;2)\n$w:=$c[$i%2]\nEnd for\n", { "$w=a", "<>lines=6:-10718 6:-10718 " } },
		{ "$c:=collection_create(3;\"x\";1.5;2;0)\n$o:=object_create(\"list\";collection_create(\"p\";\"q\";object_create(\"name\";\"r\")))\n"
		  "$i:=1\n$n:=-$c[$i+2]\n$m:=$c[0]*2+$c[2]\n$t:=$c[1]+\"y\"+$c[1]\n$u:=\"<\"+$c[1]\n$w:=$c[$c[3]]\n$z:=$c[$c[4]+2]+$c[4]\n"
		  "$p:=$o.list[1]\n$r:=$o.list[$c[3]].name\n$q:=($c[0]+$c[3])*$c[2]\n",
			{ "$n=-2", "$m=7.5", "$t=xyx", "$u=<x", "$w=1.5", "$z=1.5", "$p=q", "$r=r", "$q=7.5" } },
	};
	ExpectWalkAndCompiledAgree("qz-cell-reads-elements", cases, {}, true);
}

// Indexes the read refuses or reads otherwise: past the end (undefined), negative, not whole
// (rounded as the walk rounds), a text; a base that is an object read by a text key, then no
// collection at all; the collection grown, shrunk and replaced between turns of the same line.
TEST(CompiledCellReads, IndexesAndBasesThatChangeBetweenTurns)
{
	const std::vector<EdgeCase> cases = {
		{ "$c:=collection_create(\"a\";\"b\";\"c\")\n$seen:=\"\"\nFor ($i;0;5)\n$v:=$c[$i]\n$seen:=$seen+value_to_text(value_is_undefined($v))+\",\"\nEnd for\n"
		  "$half:=$c[1.5]+$c[0.4]+$c[1.49]\n",
			{ "$seen=False,False,False,False,False,False,", "$v=c", "<>lines=6:-10713 6:-10713 6:-10713 ", "$half=cab" } },
		{ "$c:=collection_create(\"a\";\"b\")\n$i:=-1\n$v:=$c[$i]\n$after:=1\n$k:=\"1\"\n$w:=$c[$k]\n$after:=2\n", { "$after=2", "<>lines=5:-10712 8:-10715 " } },
		{ "$bases:=collection_create(collection_create(\"c0\";\"c1\");object_create(\"1\";\"o1\";\"0\";\"o0\");\"text\";collection_create(5))\n$got:=\"\"\n"
		  "For ($i;0;7)\n$b:=$bases[$i%4]\nIf ($i%4=1)\n$k:=\"1\"\nElse\n$k:=0\nEnd if\n$v:=$b[$k]\n$got:=$got+value_to_text($v)+\",\"\nEnd for\n",
			{ "$got=c0,o1,o1,5,c0,o1,o1,5,", "<>lines=12:-10716 12:-10716 " } },
		{ "$c:=collection_create(\"x\")\n$s:=\"\"\nFor ($i;1;6)\n$v:=$c[$i%3]\n$s:=$s+value_to_text($v)+\"|\"\nIf ($i=2)\n$c.push(\"y\";\"z\")\nEnd if\n"
		  "If ($i=4)\n$c.remove(0;2)\nEnd if\nIf ($i=5)\n$c:=collection_create(1;2;3)\nEnd if\nEnd for\n",
			{ "$s=||x|y|y|1|", "<>lines=6:-10713 6:-10713 6:-10713 " } },
	};
	ExpectWalkAndCompiledAgree("qz-cell-reads-indexes", cases, {}, true);
}

// Without an error method an element of a base that is no collection, or a text key of a
// collection, stops the method at its line, both ways alike.
TEST(CompiledCellReads, RefusedReadStopsWithoutErrorMethod)
{
	ExpectSameListingBothWays("qz-cell-reads-stop", "s",
		{ "$c:=collection_create(\"a\";\"b\")\nFor ($i;1;4)\n$v:=$c[$i%2]\nIf ($i=2)\n$c:=\"no collection\"\nEnd if\nEnd for\n$after:=1\n",
			"$c:=collection_create(\"a\";\"b\")\n$k:=\"a\"\n$v:=$c[0]\n$w:=$c[$k]+\"x\"\n$after:=2\n" },
		{}, true);
}

// A text grown in place past the variable it is stored into (its buffer shared by the variable
// alone), then a line that fails past the growth: the variable keeps its text, read whole
// after; a text grown past a long one; the local loaded again after the failure.
TEST(CompiledCellReads, TextsGrownPastTheirVariableThenRefused)
{
	const std::vector<EdgeCase> cases = {
		{ "$s:=\"ab\"\nFor ($i;1;6)\nIf ($i%3=0)\n$n:=$i\nElse\n$n:=\"-\"\nEnd if\n$s:=$s+\"x\"+$n\n$len:=text_length($s)\n$copy:=$s+\"!\"\nEnd for\n",
			{ "$s=abx-x-x-x-", "$len=10", "$copy=abx-x-x-x-!", "<>lines=10:15 10:15 " } },
		{ "$big:=\"\"\nFor ($i;1;70000)\n$big:=$big+\"a\"\nEnd for\n$piece:=\"tail\"\n$big:=$big+$piece+$piece+$missing*2\n$len:=text_length($big)\n$end:=text_substring($big;69998)\n",
			{ "$len=70000", "$end=aaa", "<>lines=8:15 " } },
	};
	ExpectWalkAndCompiledAgree("qz-cell-reads-grown", cases, {}, true);
}

// A text's characters at computed places, into a local that holds a text or a number, and
// places out of the text.
TEST(CompiledCellReads, CharactersOfTexts)
{
	const std::vector<EdgeCase> cases = {
		{ "$t:=\"héllo\"\n$r:=\"\"\n$ch:=0\nFor ($i;1;5)\n$ch:=$t[[6-$i]]\n$r:=$r+$ch\nEnd for\n", { "$r=olléh", "$ch=h" } },
		{ "$t:=\"ab\"\n$ch:=$t[[3]]\n$after:=1\n$ch:=$t[[0]]\n$after:=2\n", { "$after=2", "<>lines=4:53 6:53 " } },
		// Characters as a kernel's argument, joined, compared, negated; the text changed between turns.
		{ "$t:=\"aB3e\"\n$codes:=\"\"\n$found:=0\nFor ($i;1;8)\n$codes:=$codes+value_to_text(text_character_code($t[[$i%4+1]]))+\",\"\n"
		  "If (text_find($t[[$i%4+1]];\"aeiou\")>0)\n$found:=$found+1\nEnd if\n$pair:=$t[[1]]+$t[[$i%4+1]]\n$same:=$t[[$i%4+1]]=\"b\"\nIf ($i=4)\n$t:=\"xyzw\"\nEnd if\nEnd for\n$neg:=-$t[[1]]\n",
			{ "$codes=66,51,101,97,121,122,119,120,", "$found=2", "$pair=xx", "$same=False", "$neg=x" } },
	};
	ExpectWalkAndCompiledAgree("qz-cell-reads-characters", cases, {}, true);
}

// Elements and characters read by conditions, loop bounds, updates of numbers, kernels'
// arguments, a parameter's store and stores into elements: each where its line reads it.
TEST(CompiledCellReads, ElementsReadByEveryKindOfLine)
{
	const std::vector<qztest::CalledMethod> called = { { "pick", "$0:=$1[$2]\n" } };
	const std::vector<EdgeCase> cases = {
		{ "$c:=collection_create(4;\"beta\";2.5;\"x\")\n$t:=\"abca\"\n$hits:=0\n$sum:=0\nFor ($i;1;$c[0])\nIf ($c[$i%4]=\"beta\")\n$hits:=$hits+1\nEnd if\n"
		  "Case of\n: ($t[[$i]]=\"a\")\n$hits:=$hits+10\nEnd case\n$sum:=$sum+$c[2]\nEnd for\n$j:=0\nWhile ($c[$j]#\"x\")\n$j:=$j+1\nEnd while\n"
		  "$len:=text_length($c[1])+text_length(value_to_text($c[2]))\n$p:=pick($c;1)\n$c[0]:=$c[1]\narray_declare_real($a;2)\n$a{1}:=$c[2]\n$a{2}:=$c[3]\n",
			{ "$hits=21", "$sum=10", "$j=0", "$len=7", "$p=beta", "$c=[\"beta\",\"beta\",2.5,\"x\"]", "$a=[2.5;0]", "<>lines=8:15 8:15 18:15 26:54 " } },
	};
	ExpectWalkAndCompiledAgree("qz-cell-reads-lines", cases, called, true);
}

// Elements and characters passed to a project method, as its parameters and in its result;
// the method reads its own parameter's element (an element that is an object, changed there).
TEST(CompiledCellReads, ElementsPassedToMethods)
{
	const std::vector<qztest::CalledMethod> called = {
		{ "tag", "$0:=\"<\"+$1+\">\"+$2\n" },
		{ "bump", "$o:=$1[$2]\n$o.n:=$o.n+1\n$0:=$1[$2].n\n" },
	};
	const std::vector<EdgeCase> cases = {
		{ "$c:=collection_create(\"a\";\"b\";object_create(\"n\";1))\n$t:=\"xyz\"\n$s:=\"\"\nFor ($i;0;3)\n$s:=$s+tag($c[$i%2];$t[[$i+1]])\n$n:=bump($c;2)\nEnd for\n",
			{ "$s=<a>x<b>y<a>z", "$n=5", "<>lines=7:53 " } },
	};
	ExpectWalkAndCompiledAgree("qz-cell-reads-methods", cases, called, true);
}

} // namespace

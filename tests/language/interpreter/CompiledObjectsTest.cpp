// Objects and collections given as values to commands, run by qzlang compiled and through the
// walk: nested object_create and collection_create calls, variables holding objects and
// collections, the kinds changing from one run of a line to the next, and the errors of the
// commands that refuse them (each noted by an error method with its line). An object put into
// another is shared by reference, as the walk shares it.

#include "WalkAgreement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qztest::EdgeCase;
using qztest::ExpectWalkAndCompiledAgree;

// Makers nested in makers and in a member's arguments, with more pairs than a kernel takes and
// fewer; an object or collection made once and put into several: every holder sees a change
// made through any other. Nested makers given what their kernel declines (a trailing name, an
// undefined value, a date, a time, a pointer, a name that is no text).
TEST(CompiledObjects, NestedMakersAndObjectVariablesAsValues)
{
	const std::vector<EdgeCase> cases = {
		{ "$cities:=collection_create(\"oslo\";\"rome\")\n$people:=collection_create\nFor ($i;1;4)\n"
		  "$people.push(object_create(\"id\";$i;\"address\";object_create(\"city\";$cities[$i%2];\"zip\";100+$i);\"orders\";$i%3;\"tags\";collection_create($i;\"t\")))\n"
		  "$people.push(object_create(\"n\";$i;\"inner\";object_create(\"k\";$i)))\nEnd for\n"
		  "$n:=$people.length\n$z:=$people[6].address.zip\n$c:=$people[2].address.city\n$t:=$people[4].tags[1]\n$k:=$people[7].inner.k\n",
			{ "$n=8", "$z=104", "$c=oslo", "$t=t", "$k=4" } },
		{ "$a:=object_create(\"x\";1)\n$l:=collection_create(1;2)\n$b:=object_create(\"a\";$a;\"l\";$l;\"p\";1;\"q\";2;\"r\";3)\n"
		  "$c:=collection_create($a;$l;$b.a)\n$a.x:=2\n$l.push(3)\n$c[2].x:=$c[2].x+10\n"
		  "$s:=value_to_text($b.a.x)+\",\"+value_to_text($b.l.length)+\",\"+value_to_text($a.x)+\",\"+value_to_text($c[1].length)\n"
		  "$a:=object_create(\"x\";99)\n$after:=$b.a.x\n",
			{ "$s=12,3,12,3", "$after=12" } },
		{ "$o:=object_create\nFor ($i;1;3)\n$o:=object_create(\"prev\";$o;\"i\";$i)\nEnd for\n$d:=$o.prev.prev.i\n$e:=object_is_empty($o.prev.prev.prev)\n",
			{ "$d=1", "$e=True" } },
		{ "$c:=collection_create\n$p:=->$c\nFor ($i;1;3)\n$c.push(object_create(\"a\";object_create(\"n\";$i;\"odd\")))\n"
		  "$c.push(object_create(\"b\";object_create(\"u\";$undefined;\"t\";?01:02:03?)))\n$c.push(object_create(\"d\";object_create(\"d\";!2020-01-02!)))\n"
		  "$c.push(object_create(\"k\";object_create($i;\"x\")))\n$c.push(object_create(\"q\";object_create(\"p\";$p;\"e\";\"\")))\nEnd for\n"
		  "$n:=$c.length\n$s:=value_to_text($c[6].a.n)+$c[1].d.d+$c[2].q.e\n",
			{ "$n=9", "$s=32020-01-02T00:00:00.000+00:00", "<>lines=7:58 9:58 7:58 9:58 7:58 9:58 " } },
	};
	ExpectWalkAndCompiledAgree("qz-nested-makers", cases, {}, true);
}

// The same line given a number one run, an object or collection the next, undefined or null
// then: each run as the walk runs it, the made objects holding what each run gave.
TEST(CompiledObjects, ValueKindsChangeBetweenRunsOfALine)
{
	const std::vector<EdgeCase> cases = {
		{ "$c:=collection_create\nFor ($i;1;8)\nCase of\n: ($i%4=0)\n$v:=object_create(\"i\";$i)\n: ($i%4=1)\n$v:=collection_create($i)\n"
		  ": ($i%4=2)\n$v:=$i\nElse\n$v:=value_null\nEnd case\n"
		  "$c.push(object_create(\"v\";$v;\"w\";collection_create($v;$v);\"t\";value_type_code($v)))\n$u:=collection_create($v)\nEnd for\n"
		  "$s:=\"\"\nFor each ($e;$c)\n$s:=$s+value_to_text($e.t)+\":\"+value_to_text(value_type_code($e.v))+\":\"+value_to_text($e.w.length)+\",\"\nEnd for each\n"
		  "$four:=$c[3].v.i\n$five:=$c[4].w[1][0]\n",
			{ "$four=4", "$five=5" } },
	};
	ExpectWalkAndCompiledAgree("qz-changing-kinds", cases, {}, true);
}

// Commands that change nothing given objects and collections, those whose syntax takes them
// and those that refuse them (the error where the walk raises it, the line left as it left it),
// in loops so that a refused kind follows a taken one on the same line.
TEST(CompiledObjects, CommandsTakingOrRefusingObjects)
{
	const std::vector<EdgeCase> cases = {
		{ "$o:=object_create(\"a\";1)\n$e:=object_is_empty($o)\n$f:=object_is_empty(object_create)\n$g:=object_property_get($o;\"a\")\n"
		  "$t:=value_type_code($o)+value_type_code(collection_create)\n$j:=object_copy(object_create(\"in\";$o)).in.a\n",
			{ "$e=False", "$f=True", "$g=1", "$j=1" } },
		{ "$n:=0\nFor ($i;1;3)\nIf ($i=2)\n$v:=object_create(\"a\";$i)\nElse\n$v:=\"abc\"\nEnd if\n$n:=$n+text_length($v)\nEnd for\n$after:=$n\n",
			{ "$after=6" } },
		{ "$o:=object_create(\"a\";1)\n$x:=object_create(1;$o)\n$y:=object_create(\"k\";$o;\"l\")\n$z:=$y.k.a\n", { "$z=1" } },
	};
	ExpectWalkAndCompiledAgree("qz-object-commands", cases, {}, true);
}

// Stores by a key a variable holds, run over keys of every kind: texts and numbers (a real
// rounded as an index), a boolean and an undefined variable refused, a number on an object and
// a text on a collection refused, a property missing on the way; values read by computed keys
// and by a character of a text, which only cells hold. Reads by a text key of properties of
// every kind, missing ones, a key of another case, keys read from members.
TEST(CompiledObjects, ComputedKeysStoreAsTheWalkStores)
{
	const std::vector<EdgeCase> cases = {
		{ "$o:=object_create(\"a\";1;\"b\";2;\"t\";object_create)\n$c:=collection_create(10;20;30)\n$keys:=collection_create(\"a\";\"b\";1;\"z\";1.6;\"a\")\n"
		  "$keys.push(1=1)\n$keys.push(\"b\")\n$s:=\"xyz\"\nFor each ($k;$keys)\n$o[$k]:=$o[$k]+1\n$c[$k]:=$c[$k]+5\n$o[$k]:=$o[$k]+$c[1]\n"
		  "$o.t[$k]:=$s[[2]]\n$o.u[$k]:=0\nEnd for each\n$r:=value_to_text($o.a)+\",\"+value_to_text($o.b)+\",\"+value_to_text($o.z)+\",\"+value_to_text($c[2])+\",\"+$o.t.b\n"
		  "$o[$undefined]:=1\n$after:=1\n",
			{ "$r=48,49,,35,y", "$after=1" } },
		{ "$o:=object_create(\"a\";1;\"s\";\"t\";\"n\";value_null;\"b\";1=1;\"o\";object_create(\"a\";5);\"c\";collection_create(7))\n"
		  "$keys:=collection_create(\"a\";\"s\";\"n\";\"b\";\"o\";\"zz\";\"c\";\"A\")\n$r:=\"\"\n$sum:=0\nFor each ($k;$keys)\n"
		  "$r:=$r+value_to_text(value_type_code($o[$k]))+\":\"+value_to_text(value_is_undefined($o[$k]))+\",\"\n$sum:=$sum+$o[$k]\nEnd for each\n"
		  "$i:=object_create(\"k\";\"a\")\n$v:=$o[$i.k]+$o[\"o\"][\"a\"]+$o[$i[\"k\"]]\n$text:=\"o\"\n$w:=$o[$text].a\n$u:=$o[$i.zz]\n",
			{ "$r=1:False,2:False,255:False,6:False,38:False,5:True,42:False,5:True,", "$sum=1", "$v=7", "$w=5" } },
	};
	ExpectWalkAndCompiledAgree("qz-computed-keys", cases, {}, true);
}

// Texts, numbers, objects and collections read by a member, an index and a key where they are:
// a text read then grown leaves the object's own as it was, an object or collection read is
// the one the path holds (changed through the variable, seen through the path, kept once the
// path's holder is gone); elements of every kind read in turn on the same line, a null refused
// where the walk refuses it.
TEST(CompiledObjects, PathReadsShareWhatTheyReadAsTheWalkDoes)
{
	const std::vector<EdgeCase> cases = {
		{ "$o:=object_create(\"s\";\"abc\";\"e\";\"\";\"n\";2)\n"
		  "$c:=collection_create(\"xy\";\"\";1.5;object_create(\"s\";\"in\");1=1;value_null)\n"
		  "$t:=$o.s\n"
		  "$t:=$t+\"!\"\n"
		  "$u:=$c[0]\n"
		  "$u:=$u+\"?\"\n"
		  "$k:=\"s\"\n"
		  "$v:=$o[$k]\n"
		  "$v:=$v+\"#\"\n"
		  "$r:=$o.s+\",\"+$c[0]+\",\"+$t+\",\"+$u+\",\"+$v+\",\"+$o.e+$c[1]+\",\"+$c[3].s+$c[3][\"s\"]\n"
		  "$kinds:=\"\"\n"
		  "For ($i;0;6)\n"
		  "$x:=$c[$i]\n"
		  "$kinds:=$kinds+value_to_text(value_type_code($x))+\"/\"+value_to_text(value_type_code($c[$i]))+\" \"\n"
		  "End for\n"
		  "For each ($k;collection_create(\"s\";\"e\";\"n\";\"zz\"))\n"
		  "$y:=$o[$k]\n"
		  "$kinds:=$kinds+value_to_text(value_type_code($y))+\" \"\n"
		  "End for each\n",
			{ "$r=abc,xy,abc!,xy?,abc#,,inin", "$kinds=2/2 2/2 1/1 38/38 6/6 6/255 2 2 1 1 ", "$o={\"s\":\"abc\",\"e\":\"\",\"n\":2}" } },
		{ "$o:=object_create(\"a\";object_create(\"b\";object_create(\"c\";3));\"l\";collection_create(collection_create(1;2);object_create(\"k\";\"v\")))\n"
		  "$a:=$o.a\n"
		  "$a.b.c:=4\n"
		  "$l:=$o.l[0]\n"
		  "$l.push(3)\n"
		  "$deep:=$o.a.b.c+$o.l[0][2]+$o[\"a\"][\"b\"].c\n"
		  "$made:=object_create(\"a\";object_create(\"b\";7)).a.b\n"
		  "$k:=$o.l[1]\n"
		  "$o:=object_create\n"
		  "$after:=$a.b.c+$l.length\n"
		  "$v:=$k.k\n",
			{ "$deep=11", "$made=7", "$after=7", "$v=v", "$a={\"b\":{\"c\":4}}" } },
	};
	ExpectWalkAndCompiledAgree("qz-path-texts", cases, {}, true);
}

} // namespace

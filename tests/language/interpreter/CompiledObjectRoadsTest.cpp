// The roads compiled lines take on objects and collections, run by qzlang compiled and through
// the walk: makers of many pairs, properties and elements read where they stand along a path,
// and properties written in place into the object a variable holds. Each case a method of its
// own; errors noted by an error method with their line.

#include "WalkAgreement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qztest::EdgeCase;
using qztest::ExpectWalkAndCompiledAgree;
using qztest::Made;

// object_create of four to eight pairs in a loop (each moving its pairs into the object), the kinds of its values changing from one
// run to the next (a number, a text, an object, a collection, a boolean, then what the maker
// takes otherwise: undefined, a date, a pointer), a name given twice, a name that is no text
// past the seventh argument, and a trailing name. The made objects hold what each run gave.
TEST(CompiledObjectRoads, MakersOfManyPairs)
{
	const std::vector<EdgeCase> cases = {
		{ "$c:=collection_create\nFor ($i;1;9)\nCase of\n: ($i%3=0)\n$v:=\"t\"+value_to_text($i)\n: ($i%3=1)\n$v:=object_create(\"k\";$i)\nElse\n$v:=collection_create($i;$i)\nEnd case\n"
		  "$c.push(object_create(\"a\";$i;\"b\";$v;\"c\";$i%2=0;\"d\";$i*1.5;\"e\";$v;\"f\";\"x\";\"g\";$v))\n$c.push(object_create(\"a\";$i;\"b\";$v;\"c\";$i%2=0;\"d\";$i*1.5;\"e\";$v;\"f\";\"x\";\"g\";$i;\"h\";$v))\nEnd for\n"
		  "$s:=\"\"\nFor each ($o;$c)\n$s:=$s+value_to_text($o.a)+value_to_text(value_type_code($o.g))+value_to_text($o.c)+value_to_text($o.d)+\";\"\nEnd for each\n"
		  "$k:=$c[6].b.k\n$l:=$c[8].g.length\n$t:=$c[4].g\n$h:=$c[5].h\n$same:=$c[6].b=$c[6].e\n",
			{ "$k=4", "$l=2", "$t=t3", "$h=t3", "<>lines=24:15 " } },
		{ "$d:=!2021-03-04!\n$p:=->$d\n$c:=collection_create\nFor ($i;1;6)\nCase of\n: ($i=2)\n$v:=$undefined\n: ($i=3)\n$v:=$d\n: ($i=4)\n$v:=$p\n: ($i=5)\n$v:=value_null\nElse\n$v:=$i\nEnd case\n"
		  "$c.push(object_create(\"a\";1;\"b\";2;\"c\";3;\"d\";$v;\"e\";5;\"f\";6))\nEnd for\n"
		  "$s:=\"\"\nFor each ($o;$c)\n$s:=$s+value_to_text(value_type_code($o.d))+\",\"\nEnd for each\n",
			{ "$s=1,1,2,23,255,1," } },
		{ "$o:=object_create(\"a\";1;\"b\";2;\"a\";3;\"c\";4;\"b\";5)\n$s:=value_to_text($o.a)+value_to_text($o.b)+value_to_text($o.c)\n",
			{ "$s=354" } },
		{ "$o:=object_create(\"a\";1;\"b\";2;\"c\";3;\"d\";4;7;5)\n$s:=value_to_text($o[\"7\"])+value_to_text($o.d)\n"
		  "$t:=object_create(\"a\";1;\"b\";2;\"c\";3;\"d\";4;\"e\")\n$u:=value_is_undefined($t.e)\n",
			{ "<>lines=3:58 ", "$t={\"a\":1,\"b\":2,\"c\":3,\"d\":4}", "$u=True" } },
		{ "$m:=object_create(\"a\";1;\"b\";2;\"c\";3;\"d\";4;\"e\";5;\"f\";6;\"g\";7;\"h\";8)\n$s:=value_to_text($m.a+$m.h)\n", { "$s=9" } },
	};
	ExpectWalkAndCompiledAgree("qz-object-makers", cases, {}, true);
}

// Paths read along objects and collections: a property that is a number, a text, an object,
// a collection, a boolean, null or missing at the path's end; a step on the way that is no
// object (an error, as the walk raises it); a register that holds a text or an object read
// over by the next step; a collection's element as the base of a member.
TEST(CompiledObjectRoads, PathsReadWhereTheyStand)
{
	const std::vector<EdgeCase> cases = {
		{ "$o:=object_create(\"a\";object_create(\"n\";2;\"t\";\"x\";\"o\";object_create(\"z\";1);\"l\";collection_create(7;8);\"b\";(1=1);\"u\";value_null))\n"
		  "$n:=$o.a.n\n$t:=$o.a.t\n$z:=$o.a.o.z\n$l:=$o.a.l[1]\n$b:=$o.a.b\n$u:=value_type_code($o.a.u)\n$m:=value_is_undefined($o.a.missing)\n$mm:=value_is_undefined($o.a.missing.deeper)\n",
			{ "$n=2", "$t=x", "$z=1", "$l=8", "$b=True", "$m=True", "$mm=True" } },
		{ "$c:=collection_create(object_create(\"a\";object_create(\"t\";\"one\")))\n$c.push(object_create(\"a\";object_create(\"t\";\"two\")))\n$s:=\"\"\n"
		  "For ($i;0;3)\n$s:=$s+$c[$i%2].a.t+\",\"\n$r:=$c[$i%2].a\n$s:=$s+$r.t\nEnd for\n",
			{ "$s=one,onetwo,twoone,onetwo,two" } },
		{ "$o:=object_create(\"a\";5)\n$x:=$o.a.b\n$y:=1\n", { "$y=1" } },
		{ "$o:=object_create(\"a\";\"text\")\n$x:=$o.a.b.c\n$y:=1\n", { "$y=1" } },
		{ "$o:=object_create(\"p\";object_create(\"q\";object_create(\"r\";\"deep\")))\n$s:=\"\"\nFor ($i;1;3)\n$s:=$s+$o.p.q.r\n$o.p.q.r:=$o.p.q.r+value_to_text($i)\nEnd for\n",
			{ "$s=deepdeep1deep12" } },
		// Values read through a step on the way on lines that store a local, a named property
		// and a keyed one, and in a condition, the step's value and the end's changing kinds
		// turn after turn: an object with a number, with a text, with a boolean; a collection.
		{ "$s:=\"\"\n$k:=\"m\"\nFor ($i;1;4)\nCase of\n: ($i=1)\n$o:=object_create(\"a\";object_create(\"n\";2))\n: ($i=2)\n$o:=object_create(\"a\";object_create(\"n\";\"t\"))\n"
		  ": ($i=3)\n$o:=object_create(\"a\";collection_create(4;5;6))\nElse\n$o:=object_create(\"a\";object_create(\"n\";(1=1)))\nEnd case\n"
		  "$x:=$o.a.n\n$o.m:=$o.a.n\n$o[$k]:=$o.a.n\n$l:=$o.a.length+1\nIf ($o.a.length=3)\n$s:=$s+\"three,\"\nEnd if\n"
		  "$s:=$s+value_to_text($x)+\":\"+value_to_text(value_type_code($o.m))+\":\"+value_to_text($l)+\";\"\nEnd for\n",
			{ "$s=2:1:;t:2:;three,t:5:4;True:6:4;", "<>lines=19:15 20:15 19:15 20:15 16:-10715 17:-10715 18:-10715 19:15 20:15 " } },
	};
	ExpectWalkAndCompiledAgree("qz-object-paths", cases, {}, true);
}

// Properties written into the object a variable holds: over a property it has (at another
// place in objects of other layouts), a new one, removed by an undefined value, by a text key
// the object has or not; values of every kind (a long becomes a real). Objects are shared by
// reference: a change through one holder is seen by every other. Errors (a path through no
// object, a number variable) with their line.
TEST(CompiledObjectRoads, PropertiesWrittenInPlace)
{
	const std::vector<EdgeCase> cases = {
		{ "$c:=collection_create(object_create(\"total\";1;\"orders\";2);object_create(\"orders\";3;\"x\";0;\"total\";5);object_create(\"orders\";4))\n"
		  "For each ($p;$c)\n$p.total:=$p.orders*12.5\n$p.count:=$p.orders\n$p.flag:=$p.orders>2\nEnd for each\n"
		  "$s:=\"\"\nFor each ($p;$c)\n$s:=$s+value_to_text($p.total)+\":\"+value_to_text($p.count)+\":\"+value_to_text($p.flag)+\",\"\nEnd for each\n",
			{ "$s=25:2:False,37.5:3:True,50:4:True,", "$c=[{\"total\":25,\"orders\":2,\"count\":2,\"flag\":false},{\"orders\":3,\"x\":0,\"total\":37.5,\"count\":3,\"flag\":true},{\"orders\":4,\"total\":50,\"count\":4,\"flag\":true}]" } },
		{ "$by:=object_create\n$cities:=collection_create(\"oslo\";\"rome\";\"oslo\";\"lima\";\"rome\")\n$i:=0\nFor each ($city;$cities)\n$i:=$i+1\n"
		  "If (value_is_undefined($by[$city]))\n$by[$city]:=0\nEnd if\n$by[$city]:=$by[$city]+$i\nEnd for each\n"
		  "$s:=value_to_text($by.oslo)+\",\"+value_to_text($by.rome)+\",\"+value_to_text($by[\"lima\"])\n",
			{ "$s=4,7,4" } },
		{ "$o:=object_create(\"a\";1;\"b\";2)\n$alias:=$o\n$held:=collection_create($o)\nFor ($i;1;3)\n$o.a:=$o.a+$i\n$alias.b:=\"t\"+value_to_text($i)\nEnd for\n"
		  "$s:=value_to_text($held[0].a)+$held[0].b+value_to_text($alias.a)\n$o.a:=$undefined\n$n:=value_is_undefined($alias.a)\n$o.b:=value_null\n$u:=value_type_code($held[0].b)\n",
			{ "$s=7t37", "$n=True", "$alias={\"b\":null}", "$u=255" } },
		{ "$o:=object_create(\"v\";0)\n$s:=\"\"\n$d:=!2020-05-06!\nFor ($i;1;6)\nCase of\n: ($i=1)\n$o.v:=$i\n: ($i=2)\n$o.v:=\"text\"\n: ($i=3)\n$o.v:=$d\n: ($i=4)\n$o.v:=collection_create($i)\n"
		  ": ($i=5)\n$o.v:=boolean_true\nElse\n$o.v:=object_create(\"in\";$i)\nEnd case\n$s:=$s+value_to_text(value_type_code($o.v))+\",\"\nEnd for\n$in:=$o.v.in\n",
			{ "$in=6" } },
		{ "$o:=object_create(\"a\";object_create(\"b\";1))\n$k:=\"b\"\n$o.a[$k]:=$o.a[$k]+1\n$o.a[\"c\"]:=3\n$s:=value_to_text($o.a.b)+value_to_text($o.a.c)\n", { "$s=23" } },
		{ "$n:=5\n$n.x:=1\n$y:=2\n", { "$y=2" } },
		{ "$o:=object_create(\"a\";5)\n$o.a.b:=1\n$y:=$o.a\n", { "$y=5" } },
		{ "$o:=object_create(\"a\";object_create(\"n\";1))\n$o.b:=$o.a.n\n$o.c:=$o.a.n+$o.a.n\n$s:=value_to_text($o.b)+value_to_text($o.c)\n", { "$s=12" } },
	};
	ExpectWalkAndCompiledAgree("qz-object-stores", cases, {}, true);
}

// value_is_undefined and value_type_code on one line whose argument changes kind from one run
// to the next (a number, a text, a date, a time, a boolean, null, a pointer, an object, a
// collection; a variable given no value keeps the one it had), and on a path that ends on a missing property or steps through one.
TEST(CompiledObjectRoads, KindQuestionsOnValuesOfEveryKind)
{
	const std::vector<EdgeCase> cases = {
		{ "$o:=object_create(\"n\";1;\"t\";\"x\";\"z\";value_null)\n$c:=collection_create(1;\"a\";!2020-01-02!;?01:02:03?;(1=1);value_null;$o;collection_create(2))\n"
		  "$s:=\"\"\nFor each ($v;$c)\n$s:=$s+value_to_text(value_type_code($v))+\"/\"+value_to_text(value_is_undefined($v))+\",\"\nEnd for each\n"
		  "$u:=value_to_text(value_is_undefined($o.none))+value_to_text(value_is_undefined($o.z))+value_to_text(value_type_code($o.none.deeper))\n",
			{ "$s=1/False,2/False,2/False,1/False,6/False,255/False,38/False,42/False,", "$u=TrueFalse5" } },
		{ "$s:=\"\"\nFor ($i;1;4)\nCase of\n: ($i=1)\n$v:=$i\n: ($i=2)\n$v:=\"t\"\n: ($i=3)\n$v:=$undefined\nElse\n$v:=!2021-01-01!\nEnd case\n"
		  "If (value_is_undefined($v))\n$s:=$s+\"u\"\nElse\n$s:=$s+value_to_text(value_type_code($v))\nEnd if\nEnd for\n",
			{ "$s=1224" } },
		{ "$o:=object_create(\"n\";1;\"t\";\"x\";\"z\";value_null;\"d\";!2020-01-02!;\"o\";object_create(\"a\";1);\"c\";collection_create(1))\n"
		  "$s:=\"\"\nFor each ($k;collection_create(\"n\";\"t\";\"z\";\"d\";\"o\";\"c\";\"missing\"))\nIf (value_is_undefined($o[$k]))\n$s:=$s+\"u\"\nEnd if\n"
		  "If (value_type_code($o[$k])=2)\n$s:=$s+\"t\"\nEnd if\n$s:=$s+value_to_text(value_type_code($o[$k]))+\",\"\n$b:=value_is_undefined($o[$k])\n$s:=$s+value_to_text($b)+\";\"\nEnd for each\n",
			{ "$s=1,False;t2,False;255,False;t2,False;38,False;42,False;u5,True;" } },
	};
	ExpectWalkAndCompiledAgree("qz-kind-questions", cases, {}, true);
}

// object_create made of its registers, names and values moved out of them: a text a variable
// holds and goes on growing, an object held elsewhere and changed after (shared by reference),
// a command's result, a maker nested in a value, a collection; a value that becomes a number
// where a text is added to it (errors with their line, the maker made of what there is), names
// from variables, given twice, a number, a name without a value, values the maker does not
// take as they stand.
TEST(CompiledObjectRoads, MakersMovingTheirPairs)
{
	const std::vector<EdgeCase> cases = {
		{ "$t:=\"ab\"\n$inner:=object_create(\"k\";1)\n$c:=collection_create\n$s:=\"\"\nFor ($i;1;6)\n"
		  "$o:=object_create(\"t\";$t;\"in\";$inner;\"n\";$i;\"low\";text_lowercase(\"X\"+$t);\"sub\";object_create(\"k\";$i;\"t\";$t+\"!\");\"list\";collection_create($i))\n"
		  "$t:=$t+\"c\"\n$inner.k:=$inner.k+1\n$c.push($o)\nIf ($i=4)\n$t:=$i\nEnd if\nEnd for\n"
		  "For each ($o;$c)\n$s:=$s+value_to_text($o.t)+\":\"+value_to_text($o.in.k)+\":\"+value_to_text($o.n)+\":\"+$o.low+\":\"+value_to_text($o.sub.k)+$o.sub.t+\":\"+value_to_text($o.list[0])+\";\"\nEnd for each\n"
		  "$k:=\"name\"\n$d:=object_create($k;1;$k;2;\"x\";3)\n$n:=5\n$e:=object_create($n;1)\n$f:=object_create(\"a\";1;\"b\")\n$g:=object_create(\"a\";$undefined;\"b\";!2020-01-01!;\"c\";->$n)\n",
			{ "$s=ab:7:1:xab:1ab!:1;abc:7:2:xabc:2abc!:2;abcc:7:3:xabcc:3abcc!:3;abccc:7:4:xabccc:4abccc!:4;abccc:7:4:xabccc:4abccc!:4;abccc:7:4:xabccc:4abccc!:4;",
				"$d={\"name\":2,\"x\":3}", "$f={\"a\":1}", "$t=4", "<>lines=8:15 9:15 8:15 9:15 22:58 24:58 " } },
		// Names moved in where they are made: one from a variable that grows after, the empty
		// name, and two given again (the first place kept, the last value).
		{ "$e:=\"\"\n$k:=\"a\"\n$s:=\"\"\nFor ($i;1;3)\n$o:=object_create($k;$i;\"b\";$k+\"x\";$e;$i*2;\"a\";\"again\";\"c\";$i;\"b\";$i)\n"
		  "$s:=$s+value_to_text($o[$k])+$o.a+value_to_text($o.b)+value_to_text($o[\"\"])+value_to_text($o.c)+\";\"\n$k:=$k+\"a\"\nEnd for\n",
			{ "$s=againagain121;2again242;3again363;", "$o={\"aaa\":3,\"b\":3,\"\":6,\"a\":\"again\",\"c\":3}", "$k=aaaa" } },
	};
	ExpectWalkAndCompiledAgree("qz-makers-moving", cases, {}, true);
}

// "$c.push(maker(...))": a call's result alone pushed, moved from the call. An object of two
// pairs whose values change kind turn after turn (a number, a text, an object, a collection, a
// boolean, then what the maker takes otherwise: undefined, a date, a pointer), a name given
// twice; a text and a collection made by a command; the collection variable replaced by
// another in the loop, then by an object (an error with its line, the walk's).
TEST(CompiledObjectRoads, PushesOfAMadeValue)
{
	const std::vector<EdgeCase> cases = {
		{ "$d:=!2021-03-04!\n$c:=collection_create\nFor ($i;1;8)\nCase of\n: ($i=1)\n$v:=$i\n: ($i=2)\n$v:=\"t\"+value_to_text($i)\n: ($i=3)\n$v:=object_create(\"k\";$i)\n"
		  ": ($i=4)\n$v:=collection_create($i;$i)\n: ($i=5)\n$v:=($i=5)\n: ($i=6)\n$v:=$undefined\n: ($i=7)\n$v:=$d\nElse\n$v:=->$d\nEnd case\n"
		  "$c.push(object_create(\"a\";$v;\"n\";$i))\n$c.push(object_create(\"a\";$i;\"a\";\"p\"+value_to_text($i%3)))\nEnd for\n"
		  "$s:=\"\"\nFor each ($o;$c)\n$s:=$s+value_to_text(value_type_code($o.a))+\":\"+value_to_text($o.n)+\",\"\nEnd for each\n$j:=json_text_from_value($c[3])+json_text_from_value($c[8])\n",
			{ "$s=1:1,2:,2:2,2:,38:3,2:,42:4,2:,6:5,2:,6:6,2:,2:7,2:,23:8,2:,", "$j={\"a\":\"p2\"}{\"a\":true,\"n\":5}" } },
		{ "$c:=collection_create\n$t:=\"ab\"\nFor ($i;1;4)\n$c.push(text_uppercase($t+value_to_text($i)))\n$c.push(collection_create($i;$t))\nEnd for\n"
		  "$s:=\"\"\nFor each ($e;$c)\n$s:=$s+json_text_from_value($e)+\";\"\nEnd for each\n",
			{ "$s=\"AB1\";[1,\"ab\"];\"AB2\";[2,\"ab\"];\"AB3\";[3,\"ab\"];\"AB4\";[4,\"ab\"];" } },
		{ "$first:=collection_create\n$c:=$first\nFor ($i;1;5)\nIf ($i=3)\n$c:=collection_create\nEnd if\nIf ($i=5)\n$c:=object_create(\"x\";1)\nEnd if\n$c.push(object_create(\"i\";$i))\n$n:=$i\nEnd for\n"
		  "$a:=$first.length\n$b:=json_text_from_value($c)\n",
			{ "$a=2", "$n=5", "$b={\"x\":1}", "<>lines=12:317 " } },
	};
	ExpectWalkAndCompiledAgree("qz-pushes-made", cases, {}, true);
}

// For each over elements whose kinds change along the collection, the body only reading the
// variable (the loop lends it each element): objects and texts each after one of their kind
// and after one of another, a collection, null (an error with its line), a number, a boolean,
// the empty text; texts over a variable declared a text; objects whose property is read. The
// variable keeps the last element past the loop and the collection dropped.
TEST(CompiledObjectRoads, ForEachOverElementsOfChangingKinds)
{
	const char* const mixed = "$c:=json_text_to_value(\"[{\\\"s\\\":1},{\\\"s\\\":2},\\\"a\\\",\\\"b\\\",{\\\"s\\\":3},[1,2],\\\"c\\\",null,5,\\\"d\\\",true,{\\\"s\\\":4},{\\\"s\\\":5},\\\"e\\\",\\\"\\\",\\\"f\\\"]\")\n";
	const std::vector<EdgeCase> cases = {
		{ Made(std::string(mixed) + "$n:=0\nFor each ($v;$c)\n$n:=$n+1\nEnd for each\n$first:=$v\n$s:=\"\"\nFor each ($v;$c)\n$keep:=$v\n$s:=$s+value_to_text(value_type_code($keep))+\",\"\nEnd for each\n"
			   "$last:=$v\n$c:=collection_create\n$kept:=$keep+$first+\"!\"\n"),
			{ "$n=16", "$s=38,38,2,2,38,42,2,2,1,2,6,38,38,2,2,2,", "$last=f", "$kept=ff!", "<>lines=11:-10718 " } },
		{ "variable_declare_text($t)\n$c:=collection_create(\"w1\";\"w7\";\"\";\"w7\";\"abc\")\n$n:=0\nFor each ($t;$c)\nIf ($t=\"w7\")\n$n:=$n+1\nEnd if\nEnd for each\n$c:=collection_create\n$t:=$t+\"!\"\n",
			{ "$n=2", "$t=abc!" } },
		{ "$c:=collection_create\nFor ($i;1;6)\n$c.push(object_create(\"s\";$i;\"k\";\"k\"+value_to_text($i)))\nEnd for\n$u:=0\n$k:=\"\"\nFor each ($o;$c)\n$u:=$u+$o.s\nIf ($o.s%2=0)\n$k:=$k+$o.k\nEnd if\nEnd for each\n$c:=collection_create\n$last:=$o.k\n",
			{ "$u=21", "$k=k2k4k6", "$last=k6" } },
	};
	ExpectWalkAndCompiledAgree("qz-each-kinds", cases, {}, true);
}

// Pushes in a callee whose collection its first line makes (none made by the walk's frame):
// values of each kind, two at once, a sum refused (the error at the callee's line, the rest of
// the method run), a call's result then refused in the same value (the walk takes the line over
// with the result made), a shared collection refusing the push outside its use.
TEST(CompiledObjectRoads, PushesInACallee)
{
	const std::vector<qztest::CalledMethod> called = {
		{ "pushes", "$c:=collection_create\n$c.push($1)\n$c.push($1+$2)\n$c.push($2;$1)\n$0:=value_to_text($c.length)+value_to_text($c[1])\n" },
		{ "shared", "$c:=shared_collection_create\n$c.push($1)\n$d:=collection_create\n$d.push($1)\n$0:=$c.length+$d.length\n" },
		{ "joined", "$c:=collection_create\n$c.push(value_to_text($1)+$2)\n$c.push(text_length(value_to_text($2))*$1)\n$0:=json_text_from_value($c)\n" },
	};
	const std::vector<EdgeCase> cases = {
		{ "$a:=pushes(1;2)+\"/\"+pushes(\"a\";\"b\")+\"/\"+pushes(\"a\";1)+\"/\"+pushes(2;\"b\")\n$b:=shared(5)\n$s:=\"\"\nFor ($i;1;3)\n$s:=$s+pushes($i;$i)+\",\"\nEnd for\n",
			{ "$a=43/4ab/31/3b", "$b=1", "$s=42,44,46,", "<>lines=3:15 3:15 2:-10721 " } },
		{ "$a:=joined(\"a\";\"b\")+\"/\"+joined(1;2)+\"/\"+joined(\"x\";3)\n", { "$a=[\"ab\",\"a\"]/[1]/[\"x\"]", "<>lines=2:15 2:15 " } },
	};
	ExpectWalkAndCompiledAgree("qz-callee-pushes", cases, called, true);
}

// Member calls in a callee's values and lines, its collection made by its first line (none made
// by the walk's frame): aggregates, searches, joins, copies and orderings of what it pushed; a member
// refused at run time (a shared collection changed outside its use), arguments the member does
// not take, a sum of texts given to a number operator, each noted at the callee's line; a
// property read at the end of a chain of members; a member that calls a method for each
// element.
TEST(CompiledObjectRoads, MemberCallsInACallee)
{
	const std::vector<qztest::CalledMethod> called = {
		{ "aggr", "$c:=collection_create\n$c.push($1;$2;$1)\n$n:=$c.sum()+$c.max()+$c.indexOf($2)+$c.lastIndexOf($1)+$c.count()\n$0:=value_to_text($n)+\":\"+$c.join(\",\")\n" },
		{ "ordered", "$c:=collection_create\n$c.push($1;$2;$1)\n$d:=$c.orderBy()\n$e:=$d.copy().reverse()\n$0:=$e.join(\"-\")+\"/\"+value_to_text($d.min())+value_to_text($c.distinct().length)\n" },
		{ "refused", "$s:=shared_collection_create($1;2)\n$x:=$s.pop()\n$y:=$s.sum(1;2;3;4)\n$0:=value_to_text($s.length)+value_to_text($x)+value_to_text($y)\n" },
		{ "popped", "$s:=shared_collection_create($1;2)\n$x:=$s.pop()\n$0:=value_to_text($s.length)+value_to_text($x)\n" },
		{ "lines", "$c:=collection_create\n$c.push($1;3;$2)\n$c.reverse()\n$c.remove(0)\n$c.push(!2020-01-02!)\n$c.insert(1;$1)\n$s:=shared_collection_create\n$s.clear()\n$0:=json_text_from_value($c.slice(0;3))+value_to_text($c.length)\n" },
		{ "mapped", "$c:=collection_create\n$c.push($1;$2)\n$d:=$c.map(\"twice\")\n$0:=$d.join(\",\")+\"/\"+value_to_text($d.sum())\n" },
		{ "twice", "$n:=method_parameter_count\n$1.result:=$1.value*2\n$1.result:=$1.result+$n\n" },
		{ "texts", "$c:=collection_create\n$c.push($1;$2)\n$0:=$c.max()+value_to_text($c.sum())\n$0:=$0+$c.min()+$c.max()*2\n" },
	};
	const std::vector<EdgeCase> cases = {
		{ "$a:=aggr(1;2)+\"/\"+aggr(2.5;-1)+\"/\"+aggr(\"x\";\"y\")\n$s:=\"\"\nFor ($i;1;3)\n$s:=$s+aggr($i;$i*2)+\",\"\nEnd for\n",
			{ "$a=12:1,2,1/12.5:2.5,-1,2.5/:x,y,x", "$s=12:1,2,1,18:2,4,2,24:3,6,3,", "<>lines=3:15 " } },
		{ "$o:=ordered(5;1)+\"|\"+ordered(\"b\";\"a\")\n$r:=refused(1)\n$t:=texts(\"a\";\"b\")\n$u:=texts(3;4)\n", { "$o=5-5-1/12|b-b-a/a2", "$r=2", "$t=b0abb0ab", "<>lines=2:-10721 3:59 3:15 4:15 " } },
		{ "$r:=popped(1)\n", { "$r=2", "<>lines=2:-10721 ", "Error method=popped", "Error line=2" } },
		{ "$l:=lines(1;2)+lines(\"a\";\"b\")\n", { "$l=[3,1,2]4[3,\"a\",\"b\"]4", "<>lines=8:-10721 8:-10721 " } },
		// A member that runs a method for each element: the method runs under the callee's frame.
		{ "$m:=mapped(1;2)+\"|\"+mapped(3;\"a\")\n", { "$m=3,5/8|7,aa/7", "<>lines=3:15 ", "Error method=twice", "Error line=3" } },
	};
	ExpectWalkAndCompiledAgree("qz-callee-members", cases, called, true);
}

// Properties and elements stored in a callee whose object or collection its first line makes:
// numbers, texts, objects, a path two steps deep, a property taken away, a value made by a call;
// stores the walk takes over (into a number, a shared object outside its use) and a call in the
// value that raises, each noted at the callee's line.
TEST(CompiledObjectRoads, PropertyStoresInACallee)
{
	const std::vector<qztest::CalledMethod> called = {
		{ "stores", "$o:=object_create\n$o.a:=$1\n$o.b:=$2\n$o.c:=object_create(\"d\";$1)\n$o.c.d:=$o.a+$o.a\n$o.b:=value_to_text($2)+\"!\"\n$o.a:=$undefined\n$0:=json_text_from_value($o)\n" },
		{ "refused", "$o:=5\n$o.a:=$1\n$c:=collection_create\n$c[2]:=$1\n$c[1]:=value_to_text($1)\n$s:=shared_object_create\n$s.a:=$1\n$0:=json_text_from_value($c)+value_to_text($o)\n" },
		{ "raised", "$o:=object_create\n$o.a:=text_substring($1;1;1)\n$o.b:=$1\n$0:=json_text_from_value($o)\n" },
	};
	const std::vector<EdgeCase> cases = {
		{ "$a:=stores(1;2)+\"/\"+stores(\"x\";\"y\")\n$s:=\"\"\nFor ($i;1;3)\n$s:=$s+stores($i;$i*2)+\",\"\nEnd for\n",
			{ "$a={\"b\":\"2!\",\"c\":{\"d\":2}}/{\"b\":\"y!\",\"c\":{\"d\":\"xx\"}}", "$s={\"b\":\"2!\",\"c\":{\"d\":2}},{\"b\":\"4!\",\"c\":{\"d\":4}},{\"b\":\"6!\",\"c\":{\"d\":6}}," } },
		{ "$r:=refused(7)\n$t:=raised(\"abc\")+raised(3)\n", { "$r=[null,\"7\",7]5", "$t={\"a\":\"a\",\"b\":\"abc\"}{\"b\":3}", "<>lines=2:-10716 7:-10721 2:59 ", "Error method=raised", "Error line=2" } },
	};
	ExpectWalkAndCompiledAgree("qz-callee-stores", cases, called, true);
}

// For each over objects and texts whose body stores into other local arrays and grows and
// shrinks them while the variable borrows each element: the arrays keep their values once the
// collections are gone; an edit out of the array's range noted with its line. Bodies that clear or
// replace the variable, or edit it as an array, are not borrowing loops.
TEST(CompiledObjectRoads, ForEachStoringIntoOtherArrays)
{
	const std::vector<EdgeCase> cases = {
		{ "$c:=collection_create\nFor ($i;1;6)\n$c.push(object_create(\"s\";$i%3;\"k\";\"k\"+value_to_text($i)))\nEnd for\n"
		  "array_declare_text($tags;0)\narray_declare_object($objs;0)\narray_declare_long($ns;2)\nFor each ($o;$c)\n"
		  "If ($o.s=0)\narray_elements_insert($tags;array_size($tags)+1)\n$tags{array_size($tags)}:=$o.k\narray_elements_insert($objs;1)\n"
		  "$objs{1}:=$o\nElse\n$ns{$o.s}:=$ns{$o.s}+1\narray_elements_delete($ns;3;1)\n"
		  "End if\nEnd for each\n$c:=collection_create\n$o:=0\n"
		  "$after:=$tags{1}+$tags{2}+value_to_text(array_size($objs))+$objs{1}.k+$objs{2}.k+value_to_text($ns{1})+value_to_text($ns{2})\n$w:=collection_create(\"ab\";\"cd\";\"ef\")\narray_declare_text($t;1)\nFor each ($x;$w)\n"
		  "$t{1}:=$x\narray_elements_insert($t;1;1)\n$t{0}:=$x\nEnd for each\n"
		  "$w:=collection_create\n$x:=\"\"\n$texts:=$t{1}+$t{2}+$t{3}+$t{4}+$t{0}\n",
			{ "$after=k3k62k6k322", "$texts=efcdabef", "<>lines=18:53 18:53 18:53 18:53 " } },
		{ "$c:=collection_create(object_create(\"a\";1);object_create(\"a\";2))\narray_declare_long($n;0)\nFor each ($o;$c)\narray_elements_insert($n;1)\n"
		  "variable_clear($o)\nEnd for each\n$c2:=collection_create(object_create(\"a\";1);object_create(\"a\";2))\nFor each ($o;$c2)\n"
		  "array_elements_insert($n;1)\n$o:=object_create(\"b\";$n{1})\nEnd for each\n$after:=json_text_from_value($c)+json_text_from_value($c2)+value_to_text(array_size($n))\n"
		  "For each ($o;$c)\narray_elements_insert($o;1)\n$n{0}:=$o.a\nEnd for each\n",
			{ "$after=[{\"a\":1},{\"a\":2}][{\"a\":1},{\"a\":2}]4", "<>lines=16:54 16:54 " } },
	};
	ExpectWalkAndCompiledAgree("qz-each-array-stores", cases, {}, true);
}

// "$by[$k]:=$by[$k]+$o.v" (and - and *): a keyed total combined with a property, on the number
// path while both are numbers. Run after run the total holds a number, a text, null, an object
// or nothing, the property a number, a text, null, nothing, a boolean, a collection; errors with
// their line. A total at a constant key and at a variable's.
TEST(CompiledObjectRoads, KeyedTotalsCombinedWithProperties)
{
	const std::vector<EdgeCase> cases = {
		{ "$by:=object_create(\"a\";1;\"t\";\"x\";\"n\";value_null;\"o\";object_create)\n"
		  "$rows:=collection_create(object_create(\"v\";2);object_create(\"v\";\"s\");object_create(\"v\";value_null);object_create;object_create(\"v\";1.5);object_create(\"v\";(1=1));object_create(\"v\";collection_create(1)))\n"
		  "$s:=\"\"\nFor each ($k;collection_create(\"a\";\"t\";\"n\";\"o\";\"missing\"))\nFor each ($o;$rows)\n$by[$k]:=$by[$k]+$o.v\n$by[$k]:=$by[$k]-$o.v\n$by[$k]:=$by[$k]*$o.v\n"
		  "$s:=$s+value_to_text(value_type_code($by[$k]))+\",\"\nEnd for each\n$s:=$s+\";\"\nEnd for each\n",
			{ "$s=1,2,2,2,2,2,2,;2,2,2,2,2,2,2,;255,255,255,255,255,255,255,;38,38,38,38,38,38,38,;1,2,2,2,2,2,2,;",
				"$by={\"a\":\"ssss\",\"t\":\"xxsxxs\",\"n\":null,\"o\":{},\"missing\":\"ssss\"}" } },
		// The property combined with is the total's own object's (the key's property itself on
		// one turn), a collection's length, a divisor and a remainder's; a division by 0.
		{ "$by:=object_create(\"a\";8;\"b\";3)\n$c:=collection_create(1;2;3)\n$z:=object_create(\"v\";0;\"w\";2)\n$s:=\"\"\n"
		  "For each ($k;collection_create(\"a\";\"b\";\"a\"))\n$by[$k]:=$by[$k]+$by.a\n$by[$k]:=$by[$k]+$c.length\n$by[$k]:=$by[$k]%$z.w\n$by[$k]:=$by[$k]/$z.w\n"
		  "$s:=$s+value_to_text($by[$k])+\",\"\nEnd for each\n$by[$k]:=$by[$k]+1\n$by[$k]:=$by[$k]/$z.v\n$big:=$by.a>1000000\n",
			{ "$s=0.5,0.5,0,", "$big=True" } },
		{ "$total:=object_create(\"x\";0)\n$lines:=collection_create(object_create(\"amount\";10);object_create(\"amount\";2.5))\n"
		  "For each ($l;$lines)\n$total[\"x\"]:=$total[\"x\"]+$l.amount\n$key:=\"x\"\n$total[$key]:=$total[$key]+$l.amount\nEnd for each\n",
			{ "$total={\"x\":25}" } },
	};
	ExpectWalkAndCompiledAgree("qz-keyed-totals", cases, {}, true);
}

// Conditions that only ask whether a value is undefined: a variable, a property, an element by
// a text key. On one line the base holds an object (the key there, null, missing), a collection,
// a number, a text, null, nothing, a pointer, run after run; keys added and taken away between
// the tests; a While over a property set in its body; a variable given no value keeps its
// number. The errors where the read has no object to read, with their line, with and without
// an error method.
TEST(CompiledObjectRoads, ConditionsAskingWhetherUndefined)
{
	const std::vector<EdgeCase> cases = {
		{ "$s:=\"\"\n$d:=!2020-01-02!\nFor ($i;1;9)\nCase of\n: ($i=1)\n$o:=object_create(\"a\";1;\"b\";value_null)\n: ($i=2)\n$o:=object_create(\"b\";\"x\";\"a\";object_create)\n"
		  ": ($i=3)\n$o:=collection_create(1;2)\n: ($i=4)\n$o:=7\n: ($i=5)\n$o:=\"text\"\n: ($i=6)\n$o:=value_null\n: ($i=7)\n$o:=$undefined\n: ($i=8)\n$o:=->$d\nElse\n$o:=object_create\nEnd case\n"
		  "For each ($k;collection_create(\"a\";\"b\";\"c\"))\nIf (value_is_undefined($o[$k]))\n$s:=$s+\"u\"\nElse\n$s:=$s+\"d\"\nEnd if\nEnd for each\n"
		  "If (value_is_undefined($o.a))\n$s:=$s+\"U\"\nEnd if\nIf (value_is_undefined($o))\n$s:=$s+\"V\"\nEnd if\n$s:=$s+\",\"\nEnd for\n",
			{ "$s=ddu,ddu,ddd,ddd,ddd,ddd,ddd,ddd,uuuU,",
				"<>lines=27:-10715 27:-10715 27:-10715 33:-10715 27:-10716 27:-10716 27:-10716 33:-10716 27:-10716 27:-10716 27:-10716 33:-10716 18:-10718 27:-10716 27:-10716 27:-10716 "
				"33:-10716 27:-10716 27:-10716 27:-10716 33:-10716 27:-10716 27:-10716 27:-10716 33:-10716 " } },
		{ "$o:=object_create(\"a\";1)\n$alias:=$o\n$s:=\"\"\nFor each ($k;collection_create(\"a\";\"b\";\"a\";\"c\";\"b\"))\nIf (value_is_undefined($o[$k]))\n$alias[$k]:=0\n$s:=$s+\"new \"+$k+\",\"\n"
		  "Else\n$o[$k]:=$undefined\n$s:=$s+\"gone \"+$k+\",\"\nEnd if\nEnd for each\n$n:=0\nWhile (value_is_undefined($alias.stop))\n$n:=$n+1\nIf ($n=3)\n$o.stop:=(1=1)\nEnd if\nEnd while\n"
		  "$k:=2\nIf (value_is_undefined($o[$k]))\n$s:=$s+\"num\"\nEnd if\n",
			{ "$s=gone a,new b,new a,new c,gone b,", "$n=3", "$o={\"a\":0,\"c\":0,\"stop\":true}" } },
		{ "$s:=\"\"\nFor ($i;1;4)\nIf ($i=3)\n$v:=$undefined\nElse\n$v:=$i\nEnd if\nIf (value_is_undefined($v))\n$s:=$s+\"u\"\nElse\n$s:=$s+value_to_text($v)\nEnd if\nEnd for\n",
			{ "$s=1224" } },
	};
	ExpectWalkAndCompiledAgree("qz-undefined-conditions", cases, {}, true);
	// No error method: the read of a number's element stops the method on its line.
	qztest::ExpectSameListingBothWays("qz-undefined-stops", "m",
		{ "$o:=5\n$s:=\"a\"\nIf (value_is_undefined($o[$s]))\n$s:=\"b\"\nEnd if\n$t:=1\n", "$o:=\"text\"\nIf (value_is_undefined($o.a))\n$s:=\"b\"\nEnd if\n$t:=1\n" }, {}, true);
}

} // namespace

// "$o.name:=number" on one line over turns: the property holding a text, an object or null
// written over, missing (made), the variable then holding a collection, null, a number; values
// of longs, reals and booleans, undefined (the property removed), one the number path leaves (a
// text property repeated); the errors of the variable holding no object, with their line; an
// alias and a collection holding the object.
TEST(CompiledObjectRoads, NamedPropertiesGivenNumbers)
{
	const std::vector<EdgeCase> cases = {
		{ "$o:=object_create(\"n\";\"t\";\"m\";2)\n$alias:=$o\n$held:=collection_create($o)\n$s:=\"\"\nFor ($i;1;7)\nCase of\n: ($i=2)\n$o.n:=object_create(\"in\";1)\n: ($i=3)\n$o.n:=value_null\n"
		  ": ($i=4)\nobject_property_remove($o;\"n\")\n: ($i=5)\n$o:=collection_create(1)\n: ($i=6)\n$o:=value_null\n: ($i=7)\n$o:=5\nEnd case\n"
		  "$o.n:=$i*1.5+$alias.m\n$s:=$s+value_to_text($alias.n)+\",\"\nEnd for\n",
			{ "$s=3.5,5,6.5,8,8,8,8,", "$alias={\"m\":2,\"n\":8}", "$held=[{\"m\":2,\"n\":8}]", "<>lines=22:-10709 22:-10716 22:-10716 " } },
		{ "$o:=object_create(\"a\";1;\"b\";\"x\";\"c\";0)\n$k:=3\n$o.a:=$k\n$r1:=value_type_code($o.a)\n$o.a:=$k>2\n$r2:=$o.a\n$o.c:=$o.a\n$o.a:=$missing\n$r3:=value_is_undefined($o.a)\n"
		  "$o.c:=$o.b*2\n$r4:=$o.c\n$o.a:=-$k/4\n",
			{ "$r1=1", "$r2=True", "$r3=True", "$r4=xx", "$o={\"b\":\"x\",\"c\":\"xx\",\"a\":-0.75}", "<>lines=" } },
	};
	ExpectWalkAndCompiledAgree("qz-object-named-numbers", cases, {}, true);
}

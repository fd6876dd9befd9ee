// Properties read and written by a text key a variable holds ("$o[$k]"), run by qzlang compiled
// and through the walk: the place a key was last found is tried first, in objects of other
// layouts, after a removal, for names of the same length, by an object's index past a dozen
// properties; keys that change kind between runs of a line; errors with and without an error
// method. Each case a method of its own.

#include "WalkAgreement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qztest::EdgeCase;
using qztest::ExpectSameListingBothWays;
using qztest::ExpectWalkAndCompiledAgree;

// "$o[$k]:=$o[$k]+n" over keys met again and new: each run's key at another place of the last
// one, in two objects that hold it at different places, a new key added in JSON order, the
// empty name, a value with a call of its own (the key taken before it runs).
TEST(CompiledObjectPaths, KeyedPropertiesReadAndWrittenWhereTheyStand)
{
	const std::vector<EdgeCase> cases = {
		{ "$keys:=collection_create(\"ab\";\"ba\";\"ab\";\"cd\";\"\";\"ba\";\"ab\")\n$o:=object_create\n$p:=object_create(\"zz\";1;\"cd\";0;\"\";0;\"ba\";10;\"ab\";0)\n"
		  "For each ($k;$keys)\nIf (value_is_undefined($o[$k]))\n$o[$k]:=0\nEnd if\n$o[$k]:=$o[$k]+1\n$p[$k]:=$p[$k]+2\n$o[$k]:=$o[$k]+text_find(\"b\";$k)\nEnd for each\n"
		  "$t:=value_to_text($o.ab)+\",\"+value_to_text($o.ba)+\",\"+value_to_text($o.cd)+\",\"+value_to_text($o[\"\"])\n",
			{ "$t=9,4,1,1", "$p={\"zz\":1,\"cd\":2,\"\":2,\"ba\":14,\"ab\":6}" } },
		// A removal leaves the last place past the end; a name of the same length at the last
		// place is another name.
		{ "$o:=object_create(\"ab\";1;\"cd\";2;\"ef\";3)\n$k:=\"ef\"\n$o[$k]:=$o[$k]+1\n$k:=\"ab\"\n$o[$k]:=$undefined\n$k:=\"ef\"\n$n:=$o[$k]\n"
		  "$k:=\"gh\"\n$g:=value_is_undefined($o[$k])\n$o[$k]:=7\n$k:=\"cd\"\n$m:=$o[$k]+$o[\"gh\"]\n$k:=\"ce\"\n$u:=value_is_undefined($o[$k])\n",
			{ "$n=4", "$g=True", "$m=9", "$u=True", "$o={\"cd\":2,\"ef\":4,\"gh\":7}" } },
		// Past a dozen properties the object's index finds them.
		{ "$o:=object_create\nFor ($i;1;15)\n$o[\"k\"+value_to_text($i)]:=$i\nEnd for\n$s:=0\nFor ($i;15;1;-1)\n$k:=\"k\"+value_to_text($i)\n$o[$k]:=$o[$k]*2\n$s:=$s+$o[$k]\nEnd for\n",
			{ "$s=240" } },
	};
	ExpectWalkAndCompiledAgree("qz-object-keys", cases, {}, true);
}

// The same lines on an object by a text and on a collection by a number in turn, and a key of
// the wrong kind for its base: the walk's error, its line noted by the error method, the run
// going on.
TEST(CompiledObjectPaths, KeysThatChangeKindAndKeysRefused)
{
	const std::vector<EdgeCase> cases = {
		{ "$bases:=collection_create(object_create(\"0\";1;\"a\";2);collection_create(10;20))\nFor ($i;0;3)\n$b:=$bases[$i%2]\nIf ($i%2=0)\n$k:=\"a\"\nElse\n$k:=1\nEnd if\n"
		  "$b[$k]:=$b[$k]+1\nEnd for\n$s:=value_to_text($bases[0].a)+\",\"+value_to_text($bases[1][1])\n",
			{ "$s=4,22" } },
		{ "$c:=collection_create(1;2)\n$k:=\"a\"\n$c[$k]:=5\n$after:=1\n", { "$after=1" } },
		{ "$o:=object_create(\"a\";\"t\")\n$k:=\"a\"\n$o[$k]:=$o[$k]+1\n$x:=$o[$k]\n", { "$x=t" } },
	};
	ExpectWalkAndCompiledAgree("qz-object-key-kinds", cases, {}, true);
}

// With no error method the refused key stops the method at its line, both ways alike.
TEST(CompiledObjectPaths, RefusedKeyStopsWithoutErrorMethod)
{
	ExpectSameListingBothWays("qz-object-key-stop", "s",
		{ "$o:=object_create(\"a\";1)\n$k:=\"a\"\n$o[$k]:=$o[$k]+1\n$c:=collection_create(1)\n$c[$k]:=$o[$k]\n$after:=1\n",
			"$o:=object_create(\"a\";1)\nFor ($i;1;3)\n$k:=\"a\"\n$o[$k]:=$o[$k]+$i\n$o:=collection_create(0)\nEnd for\n$after:=2\n" },
		{}, true);
}

} // namespace

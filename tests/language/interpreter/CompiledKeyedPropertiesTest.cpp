// Properties found by a text key, run by qzlang compiled and through the walk: keys that differ
// by case, by their last unit, by length alone (a prefix, one unit more), the empty key; a
// property read, tested for undefined and updated on one line, removed or its object replaced
// between turns, an alias of the object updated; conditions that call while their registers hold
// texts and objects. Also the object's own lookup by name, over few properties and many.

#include "WalkAgreement.h"

#include "platform/base/VJSONObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qztest::CalledMethod;
using qztest::EdgeCase;
using qztest::ExpectWalkAndCompiledAgree;
using ulmo::VJSONObject;
using ulmo::VJSONValue;
using ulmo::Real;
using ulmo::sLONG;
using ulmo::VString;

// Names that are told apart only by case, by their last unit, or by length: each found at its
// own place, the near ones not at all; with few properties (a scan) and many (the index).
TEST(CompiledKeyedProperties, ObjectFindsNamesExactly)
{
	const std::vector<const char*> names = { "ab", "aB", "ba", "abc", "abcdefgh", "abcdefgi", "a", "" };
	const std::vector<const char*> absent = { "AB", "abcdefg", "abcdefghi", "b", "abd", " ab" };
	for (const size_t padding : { size_t(0), size_t(20) }) {
		SCOPED_TRACE(padding);
		VJSONObject* object = VJSONObject::New(4);
		for (size_t i = 0; i < padding; ++i)
			ASSERT_TRUE(object->SetProperty(VString(("pad" + std::to_string(i)).c_str()), VJSONValue(Real(i))));
		for (size_t i = 0; i < names.size(); ++i)
			ASSERT_TRUE(object->SetProperty(VString(names[i]), VJSONValue(Real(i))));
		for (size_t i = 0; i < names.size(); ++i) {
			EXPECT_EQ(object->FindPropertyIndex(VString(names[i])), sLONG(padding + i)) << names[i];
			const std::u16string units(VString(names[i]).View());
			EXPECT_EQ(object->FindPropertyIndex(std::u16string_view(units)), sLONG(padding + i)) << names[i];
		}
		for (const char* name : absent)
			EXPECT_EQ(object->FindPropertyIndex(VString(name)), -1) << name;
		object->Release();
	}
}

// Names of one length told apart by their first unit or a later one, and the empty name,
// which only an object having it finds: among few properties the scan, past them the index.
TEST(CompiledKeyedProperties, ObjectFindsNamesOfOneLength)
{
	const std::vector<const char*> names = { "oslo", "rome", "lima", "romf", "xome", "r" };
	for (const size_t padding : { size_t(0), size_t(20) }) {
		SCOPED_TRACE(padding);
		VJSONObject* object = VJSONObject::New(4);
		for (size_t i = 0; i < padding; ++i)
			ASSERT_TRUE(object->SetProperty(VString(("p" + std::to_string(i + 100)).c_str()), VJSONValue(Real(i))));
		for (size_t i = 0; i < names.size(); ++i)
			ASSERT_TRUE(object->SetProperty(VString(names[i]), VJSONValue(Real(i))));
		for (size_t i = 0; i < names.size(); ++i)
			EXPECT_EQ(object->FindPropertyIndex(VString(names[i])), sLONG(padding + i)) << names[i];
		for (const char* name : { "", "kyiv", "Rome", "romg", "xom", "s" })
			EXPECT_EQ(object->FindPropertyIndex(VString(name)), -1) << name;
		ASSERT_TRUE(object->SetProperty(VString(""), VJSONValue(Real(9))));
		EXPECT_EQ(object->FindPropertyIndex(VString("")), sLONG(padding + names.size()));
		object->Release();
	}
}

// Keys read, tested and updated on the road of numbers: exact matches only (case, last unit,
// length), missing keys answered undefined, the empty key made then updated; the key order of
// the object as the walk leaves it.
TEST(CompiledKeyedProperties, KeysComparedExactly)
{
	const std::vector<EdgeCase> cases = {
		{ "$o:=object_create(\"ab\";1;\"aB\";2;\"ba\";3;\"abc\";4;\"abcdefgh\";5;\"abcdefgi\";6;\"a\";7)\n"
		  "$keys:=collection_create(\"ab\";\"aB\";\"ba\";\"abc\";\"abcdefgh\";\"abcdefgi\";\"a\";\"AB\";\"abcdefg\";\"b\";\"abcdefghi\")\n$log:=\"\"\n"
		  "For ($i;0;10)\n$k:=$keys[$i]\nIf (value_is_undefined($o[$k]))\n$log:=$log+$k+\"=u,\"\nElse\n$o[$k]:=$o[$k]*10+$i\n$log:=$log+$k+\"=\"+value_to_text($o[$k])+\",\"\nEnd if\nEnd for\n"
		  "$o[\"\"]:=1\n$o[\"\"]:=$o[\"\"]+1\n",
			{ "$log=ab=10,aB=21,ba=32,abc=43,abcdefgh=54,abcdefgi=65,a=76,AB=u,abcdefg=u,b=u,abcdefghi=u,",
				"$o={\"ab\":10,\"aB\":21,\"ba\":32,\"abc\":43,\"abcdefgh\":54,\"abcdefgi\":65,\"a\":76,\"\":2}" } },
		// Words counted with keys made by lowercasing: the same key found again at a place another
		// key took last, keys of one length.
		{ "$t:=\"Tea tea TEA ate eat tea Eat \"\n$counts:=object_create()\n$w:=\"\"\nFor ($i;1;text_length($t))\n$ch:=$t[[$i]]\nIf ($ch=\" \")\n"
		  "If (text_length($w)>0)\n$w:=text_lowercase($w)\nIf (value_is_undefined($counts[$w]))\n$counts[$w]:=0\nEnd if\n$counts[$w]:=$counts[$w]+1\n$w:=\"\"\nEnd if\n"
		  "Else\n$w:=$w+$ch\nEnd if\nEnd for\n",
			{ "$counts={\"tea\":4,\"ate\":1,\"eat\":2}" } },
	};
	ExpectWalkAndCompiledAgree("qz-keyed-exact", cases, {}, true);
}

// "$o[$k]:=$o[$k] op operand" by every operator and operand (constant, variable, a call's
// result, a variable not there), longer values, a comparison stored as a boolean; properties that are no number,
// missing; division by zero, a text operand, a number key; lines that read another key or
// another object, which must not take the property stored for the one read.
TEST(CompiledKeyedProperties, UpdatesByEveryOperand)
{
	const char* const kStart = "$o:=object_create(\"a\";5;\"b\";2;\"t\";\"7\";\"u\";(1=1))\n$p:=object_create(\"a\";100)\n$k:=\"a\"\n$j:=\"b\"\n$n:=3\n$log:=\"\"\n";
	const std::string byOperators = std::string(kStart) + "$o[$k]:=$o[$k]+1\n$o[$k]:=$o[$k]-$n\n$o[$k]:=$o[$k]*2.5\n$o[$k]:=$o[$k]/4\n$log:=$log+value_to_text($o[$k])+\",\"\n"
		  "$o[$k]:=$o[$k]%2\n$log:=$log+value_to_text($o[$k])+\",\"\n$o[$j]:=$o[$k]+10\n$o[$k]:=$p[$k]+1\n$o[$j]:=$o[$j]>10\n$o[$k]:=$o[$k]+text_length(\"abc\")\n";
	const std::string byTurns = std::string(kStart) + "For ($i;1;3)\n$o[$k]:=$o[$k]+$i\n$o[$j]:=$o[$j]*$i\nEnd for\n$k:=\"t\"\n$o[$k]:=$o[$k]+1\n$k:=\"u\"\n$o[$k]:=$o[$k]+1\n$k:=\"zz\"\n$o[$k]:=$o[$k]+1\n"
		  "$k:=\"a\"\n$o[$k]:=$o[$k]+$missing\n$o[$k]:=$o[$k]/0\n$o[$k]:=$o[$k]+\"x\"\n$k:=7\n$o[$k]:=$o[$k]+1\n";
	// Longer values read from left to right: properties of another object, a part in
	// parentheses, an element, another key of the same object, a property missing or a text.
	const char* const longer = "$o:=object_create(\"a\";5;\"b\";2)\n$p:=object_create(\"total\";1.5;\"n\";\"x\")\n$c:=collection_create(10;20)\n$k:=\"a\"\n$j:=\"b\"\n$x:=3\n"
		"$o[$k]:=$o[$k]+$p.total\n$o[$k]:=$o[$k]+$x*2-$p.total\n$o[$k]:=$o[$k]+($x*2)\n$o[$k]:=$o[$k]+$c[1]\n$o[$k]:=$o[$k]-$o[$j]\n$o[$j]:=$o[$j]*$o[$j]+$o[$k]\n"
		"$o[$k]:=$o[$k]+$p.missing\n$o[$k]:=$o[$k]+$p.n\n";
	// The rest of the value past the read: elements by a constant and by a variable, an array's
	// size, a property of another object by key, a comparison last.
	const char* const rest = "$o:=object_create(\"a\";5;\"b\";1)\n$p:=object_create(\"b\";2)\narray_declare_long($e;3)\n$e{2}:=7\n$e{3}:=-4\n$i:=3\n$k:=\"a\"\n$j:=\"b\"\n"
		"$o[$k]:=$o[$k]+$e{2}*array_size($e)\n$o[$k]:=$o[$k]-$p[$j]\n$o[$k]:=$o[$k]*$e{$i}+$e{2}\n$o[$j]:=$o[$j]+$e{$i}>$p[$j]\n";
	const std::vector<EdgeCase> cases = {
		{ longer, { "$o={\"a\":41.5,\"b\":45.5}", "<>lines=15:15 16:15 " } },
		{ rest, { "$o={\"a\":-129,\"b\":false}" } },
		{ byOperators.c_str(), { "$log=1.875,0,", "$o={\"a\":104,\"b\":false,\"t\":\"7\",\"u\":true}" } },
		// The errors: a text, a boolean, a missing property, a variable not there, then the
		// infinite quotient stored as null and added to, a number key.
		{ byTurns.c_str(), { "$o={\"a\":null,\"b\":12,\"t\":\"7\",\"u\":true}", "<>lines=14:15 16:15 18:15 20:15 22:15 24:-10706 " } },
	};
	ExpectWalkAndCompiledAgree("qz-keyed-operands", cases, {}, true);
	// A parameter as the operand, the object an alias of the caller's: a number, a text (the
	// error, then the text repeated), a key not there.
	const std::vector<CalledMethod> called = { { "add_to", "$o:=$1\n$k:=$2\n$o[$k]:=$o[$k]+$3\n$o[$k]:=$o[$k]*$3\n$0:=$o[$k]\n" } };
	const std::vector<EdgeCase> byParameters = {
		{ "$o:=object_create(\"a\";1)\n$r:=add_to($o;\"a\";2)\n$r:=add_to($o;\"a\";\"x\")\n$s:=add_to($o;\"b\";1)\n", { "$r=xxxxxx", "$s=1", "$o={\"a\":\"xxxxxx\",\"b\":1}", "<>lines=3:15 3:15 " } },
	};
	ExpectWalkAndCompiledAgree("qz-keyed-parameters", byParameters, called, true);
}

// The property a line reads and updates changed between turns: removed (the update then makes it
// again at the end), its object replaced by another, of the same keys in another order, or by a
// collection; an alias of the object updated between turns; a number key; an error with its line.
TEST(CompiledKeyedProperties, PropertiesChangedBetweenTurns)
{
	const std::vector<EdgeCase> cases = {
		{ "$o:=object_create(\"x\";1;\"y\";2)\n$k:=\"x\"\n$log:=\"\"\nFor ($i;1;6)\nCase of\n: ($i=2)\nobject_property_remove($o;\"x\")\n"
		  ": ($i=3)\n$o:=object_create(\"y\";20;\"x\";10)\n: ($i=4)\n$p:=$o\n$p.x:=100\n: ($i=5)\n$o:=collection_create(7;8)\n$k:=1\nEnd case\n"
		  "If (value_is_undefined($o[$k]))\n$o[$k]:=0\nEnd if\n$o[$k]:=$o[$k]+1\n$log:=$log+value_to_text($o[$k])+\",\"\nEnd for\n",
			{ "$log=2,1,11,101,9,10,", "$o=[7,10]", "$p={\"y\":20,\"x\":101}" } },
		{ "$o:=object_create(\"n\";1)\n$k:=\"n\"\nFor ($i;1;3)\nIf ($i=2)\n$o.n:=\"t\"\nEnd if\n$o[$k]:=$o[$k]+1\nEnd for\n",
			{ "$o={\"n\":\"t\"}", "<>lines=9:15 9:15 " } },
	};
	ExpectWalkAndCompiledAgree("qz-keyed-changed", cases, {}, true);
}

// Conditions that call while their registers hold texts and objects: the registers let go after
// the answer, the object they held changed and read again by the next turns; an error raised in
// such a condition, with its line.
TEST(CompiledKeyedProperties, ConditionsWithCallsLetTheirRegistersGo)
{
	const std::vector<EdgeCase> cases = {
		{ "$o:=object_create(\"a\";1)\n$t:=\"xy\"\n$log:=\"\"\nFor ($i;1;4)\n"
		  "If (text_length(json_text_from_value(object_create(\"k\";$o;\"t\";$t+\"z\")))>(text_length($t+text_lowercase($t))+30))\n"
		  "$log:=$log+\"long,\"\nEnd if\n$o[$t]:=$i\n$t:=$t+\"q\"\nEnd for\n",
			{ "$log=long,long,", "$o={\"a\":1,\"xy\":1,\"xyq\":2,\"xyqq\":3,\"xyqqq\":4}" } },
		{ "$o:=object_create(\"a\";1)\n$log:=\"\"\nFor ($i;1;3)\nIf (text_length($o.a+\"x\")>1)\n$log:=$log+\"y,\"\nEnd if\n$o.a:=\"t\"\nEnd for\n",
			{ "$log=y,y,", "<>lines=6:15 " } },
	};
	ExpectWalkAndCompiledAgree("qz-keyed-conditions", cases, {}, true);
}

} // namespace

// "$o[$k]:=$o[$k] op constant" with constants of both kinds and signs: a real's modulo rounded
// both sides (by a real constant too), a negative constant, one in parentheses, longs past the
// long range, a modulo by 0; a comparison stored as a boolean, then a boolean updated (the error
// with its line); an alias of the object reading what was stored, turns in which the key moves (to a
// property read again, to one missing, which the update makes).
TEST(CompiledKeyedProperties, UpdatesByConstants)
{
	const std::vector<EdgeCase> cases = {
		{ "$o:=object_create(\"a\";7.5;\"b\";-3;\"c\";2147483647;\"d\";\"t\";\"e\";(1=1))\n$p:=$o\n$k:=\"a\"\n$o[$k]:=$o[$k]%2\n$r1:=$p[$k]\n"
		  "$o[$k]:=$o[$k]+0.25\n$o[$k]:=$o[$k]*-2\n$o[$k]:=$o[$k]-(-1)\n$o[$k]:=$o[$k]-1.5\n$r2:=$p[$k]\n$k:=\"b\"\n$o[$k]:=$o[$k]%2.6\n$o[$k]:=$o[$k]/-4\n$r3:=$o[$k]\n"
		  "$k:=\"c\"\n$o[$k]:=$o[$k]+2147483647\n$o[$k]:=$o[$k]*2147483647\n$r4:=$o[$k]\n$k:=\"a\"\n$o[$k]:=$o[$k]%0\n$o[$k]:=$o[$k]<=0\n$r5:=$o[$k]\n$k:=\"e\"\n$o[$k]:=$o[$k]+1\n",
			{ "$r1=0", "$r2=-1", "$r3=-0", "$r4=9.223372028265e+18", "$r5=True", "$p={\"a\":true,\"b\":-0,\"c\":9223372028264841216,\"d\":\"t\",\"e\":true}", "<>lines=26:15 " } },
		{ "$o:=object_create(\"x\";1;\"y\";10;\"z\";100)\n$keys:=collection_create(\"x\";\"y\";\"z\";\"y\";\"w\")\n$log:=\"\"\nFor ($i;0;4)\n$k:=$keys[$i]\n"
		  "$o[$k]:=$o[$k]*3-1\n$o[$k]:=$o[$k]+0.5\n$log:=$log+value_to_text($o[$k])+\",\"\nEnd for\n",
			{ "$log=2.5,29.5,299.5,88,2.5,", "$o={\"x\":2.5,\"y\":88,\"z\":299.5,\"w\":2.5}" } },
	};
	ExpectWalkAndCompiledAgree("qz-keyed-constants", cases, {}, true);
	// A shared object updated by key outside Use (the error, with its line, nothing written)
	// and inside it; a key variable holding a number, then no text at all.
	const std::vector<EdgeCase> shared = {
		{ "$s:=shared_object_create(\"a\";1;\"b\";2)\n$k:=\"b\"\n$s[$k]:=$s[$k]+1\n$r1:=$s.b\n", { "$r1=2", "<>lines=5:-10721 " } },
		{ "$s:=shared_object_create(\"a\";1;\"b\";2)\n$k:=\"b\"\nUse ($s)\n$s[$k]:=$s[$k]*3\nEnd use\n$r2:=$s.b\n", { "$r2=6" } },
		{ "$c:=collection_create(5;6)\n$k:=1\n$c[$k]:=$c[$k]-2\n$o:=object_create(\"1\";4)\n$o[$k]:=$o[$k]+1\n$k:=$c\n$o[$k]:=$o[$k]+1\n",
			{ "$c=[5,4]", "$o={\"1\":4}", "<>lines=7:-10706 9:-10707 " } },
	};
	ExpectWalkAndCompiledAgree("qz-keyed-shared", shared, {}, true);
}

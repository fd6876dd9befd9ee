// Compiled lines through pointers and on properties read as numbers, command calls and the
// writes of their out variables, against the walk and the variable source.

#include "CompiledMethodFixture.h"

TEST_F(CompiledMethodTest, PointersInCompiledLines)
{
	fDatabase.SetAcceptsDotSyntax(true);
	AddMethod("deref", "$p:=$1\n$0:=$p->+1");
	AddMethod("twice", "$0:=$1->*2+$2->");
	AddMethod("setp", "$1->:=$2*2");
	AddMethod("mk", "$x:=1\n$0:=->$x");
	struct Case {
		const char* fText;
		std::vector<std::string> fWalked;
	};
	const Case cases[] = {
		{ "$a:=5\n$p:=->$a\n$b:=$p->+1\n$a:=7\n$c:=$p->*2\n$t:=\"x\"\n$q:=->$t\n$s:=$q->+\"y\"\nIf ($p->=7)\n$y:=1\nEnd if", {} },
		{ "g:=3\n$p:=->g\n$n:=0\nFor ($i;1;3)\n$n:=$n+$p->\ng:=g+1\nEnd for", {} },
		{ "$a:=41\n$b:=deref(->$a)", {} },
		{ "$a:=4\n$t:=\"x\"\n$b:=twice(->$a;->$a)\n$c:=twice(->$t;->$a)\n$after:=1", {} },
		{ "$p:=mk\n$v:=$p->\n$after:=1", {} },
		{ "array_declare_long($arr;3)\n$arr{2}:=9\n$p:=->$arr{2}\n$v:=$p->+1\n$q:=->$arr\n$w:=$q->\n$e:=$q->{2}", { "3: operand Dereference" } },
		{ "$o:=object_new(\"a\";1)\n$p:=->$o\n$v:=$p->\n$u:=$p->.a", { "1: operand Command", "4: after operand Member" } },
		// Written through ("$p->:=", "$1->:="): a local, a text, a process variable, a caller's
		// local by its callee; a declared variable, one that does not exist yet, an array, an
		// element, an ended run's local, a method call in the value (the walk's).
		{ "$a:=1\n$p:=->$a\nFor ($i;1;3)\n$p->:=$p->+$i\nEnd for\n$t:=\"x\"\n$q:=->$t\n$q->:=$q->+\"y\"\ng:=1\n$r:=->g\n$r->:=g*5", {} },
		{ "$a:=0\nsetp(->$a;21)\n$b:=$a", {} },
		{ "variable_declare_long($d)\n$d:=1\n$p:=->$d\n$p->:=2.7\n$q:=->$new\n$q->:=1\n$after:=1", {} },
		{ "array_declare_long($arr;3)\n$p:=->$arr\n$p->:=2\n$q:=->$arr{2}\n$q->:=7\n$x:=$arr{2}", { "4: operand Dereference" } },
		{ "$p:=mk\n$p->:=5\n$after:=1", {} },
		{ "$a:=1\n$p:=->$a\n$p->:=deref($p)", { "3: method call in a pointer assignment" } },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fText);
		EXPECT_EQ(WalkedLinesOf(c.fText), c.fWalked);
		ExpectSameBothWays(c.fText);
	}
}

// Elements written through pointers ("$p->{i}:=", "$1->{i}:="): to local, process and
// interprocess arrays of every kind, by a callee through its parameter, indexes rounded, 0, past
// the end, below 0, not numbers; values the array converts or refuses; pointers to what is no
// array, to an element, null, or to an ended run's local (the walk's errors).
TEST_F(CompiledMethodTest, ElementsStoredThroughPointersLeaveWhatTheWalkLeaves)
{
	AddMethod("fill", "$1->{$2}:=$2*3");
	AddMethod("settext", "$1->{$2}:=$3+\"!\"");
	AddMethod("mk", "array_declare_long($x;2)\n$0:=->$x");
	struct Case {
		const char* fText;
		std::vector<std::string> fWalked;
	};
	const Case cases[] = {
		{ "array_declare_long($a;5)\n$p:=->$a\nFor ($i;1;5)\n$p->{$i}:=$i*$i\nEnd for\n$p->{2.5}:=7\n$p->{0}:=9\n$s:=$a{1}+$a{2}+$a{3}+$a{0}", {} },
		{ "array_declare_real($a;3)\n$p:=->$a\n$p->{1}:=1.5\n$p->{2}:=7\n$p->{3}:=$p->{1}\n$x:=$a{1}+$a{2}", {} },
		{ "array_declare_integer($a;3)\n$p:=->$a\n$p->{1}:=40000\n$p->{2}:=2.6\n$x:=$a{1}+$a{2}", {} },
		{ "array_declare_boolean($a;3)\n$p:=->$a\n$p->{1}:=(1=1)\n$p->{2}:=1\n$x:=$a{1}", {} },
		{ "array_declare_text($a;3)\n$p:=->$a\n$p->{1}:=\"x\"+value_to_text(4)\n$p->{2}:=3\n$x:=$a{1}+$a{2}", {} },
		{ "array_declare_date($a;2)\n$p:=->$a\n$p->{1}:=!2024-02-29!\n$x:=value_to_text($a{1})", {} },
		{ "array_declare_long($a;3)\n$p:=->$a\n$p->{4}:=1\n$after:=1", {} },
		{ "array_declare_long($a;3)\n$p:=->$a\n$p->{-1}:=1\n$after:=1", {} },
		{ "array_declare_long($a;3)\n$p:=->$a\n$p->{-3}:=2\n$after:=1", {} },
		{ "array_declare_long($a;3)\n$p:=->$a\n$p->{\"x\"}:=1\n$after:=1", {} },
		{ "array_declare_long($a;3)\n$p:=->$a\n$p->{1}:=\"x\"\n$after:=1", {} },
		{ "$a:=5\n$p:=->$a\n$p->{1}:=1\n$after:=1", {} },
		{ "array_declare_long($a;3)\n$p:=->$a{2}\n$p->{1}:=1\n$x:=$a{1}+$a{2}", { "2: operand Dereference" } },
		{ "$p:=$u\n$p->{1}:=1\n$after:=1", {} },
		{ "$p:=mk\n$p->{1}:=1\n$after:=1", {} },
		{ "array_declare_long(g;3)\n$p:=->g\n$p->{2}:=5\narray_declare_text(<>h;2)\n$q:=->h\n$q:=->h\n$q:=->g\n$q->{3}:=g{2}+1\n$x:=g{2}+g{3}", {} },
		// A local of the same name beside the process and interprocess arrays.
		{ "array_declare_long($g;3)\narray_declare_long(g;3)\n$p:=->g\n$p->{2}:=5\narray_declare_real($h;2)\narray_declare_real(<>h;2)\n$q:=-><>h\n$q->{1}:=2.5\n$x:=$g{2}*10+g{2}+$h{1}+(<>h{1}*100)",
			{} },
		{ "array_declare_long($a;6)\nFor ($i;1;6)\nfill(->$a;$i)\nEnd for\n$s:=$a{1}+$a{6}\narray_declare_text($t;2)\nsettext(->$t;2;\"y\")\nsettext(->$t;3;\"z\")\n$x:=$t{2}", {} },
		{ "array_declare_long($a;3)\n$p:=->$a\n$p->{1}:=text_length(\"abc\")\n$p->{2}:=text_find(\"b\";\"abc\")\n$x:=$a{1}+$a{2}", {} },
		{ "array_declare_long($a;3)\n$p:=->$a\n$p->{1}:=fill($p;2)\n$after:=1", { "3: method call in a pointed element assignment" } },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fText);
		EXPECT_EQ(WalkedLinesOf(c.fText), c.fWalked);
		ExpectSameBothWays(c.fText);
		if (HasFatalFailure())
			return;
	}
	EXPECT_EQ(WalkedLinesOf("$1->{$2}:=$2*3"), std::vector<std::string>{});
}

// Properties and elements of what parameters hold ("$1.a", "$2[i]", "$1.items.length"): objects
// and collections passed by the caller and changed by the callee, paths that miss, parameters
// that hold no object or are not passed, members after a method call that changes the object.
TEST_F(CompiledMethodTest, MemberReadsOfParametersLeaveWhatTheWalkLeaves)
{
	fDatabase.SetAcceptsDotSyntax(true);
	AddMethod("getter", "$0:=$1.a+$1.items.length+$2\nIf ($1.name=\"x\")\n$0:=$0+1\nEnd if");
	AddMethod("at", "$0:=$1[$2]+$1.length");
	AddMethod("deep", "$0:=$1.k.x+$1[\"a\"]\n$1.a:=$1.a+1\n$0:=$0+$1.a+$1.k.missing");
	AddMethod("name", "$0:=\"<\"+$1.name+$2.t+\">\"");
	AddMethod("bump", "$1.a:=$1.a+10\n$0:=1");
	AddMethod("after", "$0:=bump($1)+$1.a");
	AddMethod("before", "$0:=$1.a+bump($1)+$1.a");
	AddMethod("none", "$0:=$3.a\n$x:=$1.a");
	AddMethod("mix", "$0:=$2.a*10+$1.a+$1.k[1]");
	const char* const texts[] = {
		"$o:=object_create(\"a\";1;\"name\";\"x\";\"items\";collection_create(1;2;3))\n$n:=0\nFor ($i;1;5)\n$n:=$n+getter($o;$i)\n$o.name:=\"y\"\nEnd for",
		"$c:=collection_create(5;6;7)\n$n:=at($c;1)+at($c;2.5)+at($c;-1)\n$m:=at($c;9)\n$k:=at($c;\"x\")",
		"$o:=object_create(\"a\";2;\"k\";object_create(\"x\";3))\n$n:=deep($o)+deep($o)\n$t:=json_text_from_value($o)",
		"$o:=object_create(\"name\";\"n\")\n$t:=name($o;object_create(\"t\";\"T\"))\n$u:=name(object_create;object_create(\"t\";5))",
		"$o:=object_create(\"a\";1)\n$x:=after($o)\n$y:=before($o)\n$t:=json_text_from_value($o)",
		"$n:=getter(5;1)\n$after:=1",
		"$n:=getter(\"x\";1)\n$after:=1",
		"$n:=none(object_create(\"a\";1))\n$after:=1",
		"$v:=1\n$p:=->$v\n$n:=at($p;1)\n$after:=1",
		"$c:=collection_create(4;5)\n$n:=mix(object_create(\"a\";1;\"k\";$c);object_create(\"a\";2;\"k\";$c);object_create(\"a\";3;\"k\";$c))",
	};
	ASSERT_NO_FATAL_FAILURE(ExpectEachSameBothWays(texts));
	EXPECT_EQ(WalkedLinesOf("$0:=$1.a+$1.items.length+$2\nIf ($1.name=\"x\")\n$0:=$0+1\nEnd if"), std::vector<std::string>{});
	EXPECT_EQ(WalkedLinesOf("$0:=$1[$2]+$1.length"), std::vector<std::string>{});
	// A method called after a property of a parameter is read: the walk reads it again.
	EXPECT_EQ(WalkedLinesOf("$0:=$1.a+bump($1)+$1.a"), std::vector<std::string>{ "1: variable before a call" });
}

// Properties read as numbers in expressions and conditions ("$s:=$s+$o.a", "If ($o.a>2)"):
// objects of other shapes taking turns (the name at another place, missing, null, a text, a
// boolean), a property removed or its object replaced between reads, an object two variables
// share written through one, collections' lengths, parameters' properties, paths one step
// longer or failing half way, and bases that are no object; the walk's errors, with and
// without an error method.
TEST_F(CompiledMethodTest, PropertiesReadAsNumbersLeaveWhatTheWalkLeaves)
{
	fDatabase.SetAcceptsDotSyntax(true);
	AddMethod("weigh", "$0:=$1.a*2+$1.b\nIf ($1.a>$2)\n$0:=$0+100\nEnd if");
	const std::string shapes = "$c:=collection_create(object_create(\"a\";1;\"b\";2);object_create(\"b\";3;\"a\";4);object_create(\"c\";0;\"d\";0;\"a\";5;\"b\";6);object_create(\"a\";7;\"b\";8))\n";
	const char* const texts[] = {
		// The name at another place from object to object.
		"$s:=0\n$n:=0\nFor each ($o;$c)\n$s:=$s+$o.a*10+$o.b\nIf ($o.a>2)\n$n:=$n+1\nEnd if\nEnd for each",
		"$s:=0\nFor ($i;0;$c.length-1)\n$o:=$c[$i]\n$s:=$s+weigh($o;3)\nEnd for",
		// Missing, null, text and boolean values met after numbers.
		"$c.push(object_create(\"b\";9))\n$s:=0\nFor each ($o;$c)\n$s:=$s+$o.b\n$x:=$o.a\nEnd for each",
		"$c.push(object_create(\"b\";9))\n$s:=0\nFor each ($o;$c)\n$s:=$s+$o.a\nEnd for each\n$after:=1",
		"$c.push(object_create(\"b\";9))\n$n:=0\nFor each ($o;$c)\nIf ($o.a>2)\n$n:=$n+1\nEnd if\nEnd for each\n$after:=1",
		"$c.push(object_create(\"a\";null;\"b\";1))\n$n:=0\nFor each ($o;$c)\nIf ($o.a=null)\n$n:=$n+1\nEnd if\nEnd for each",
		"$c.push(object_create(\"a\";\"x\";\"b\";1))\n$n:=0\nFor each ($o;$c)\nIf ($o.a>2)\n$n:=$n+1\nEnd if\nEnd for each\n$after:=1",
		"$c.push(object_create(\"b\";true;\"a\";1))\n$n:=0\nFor each ($o;$c)\nIf ($o.b=true)\n$n:=$n+10\nEnd if\nIf ($o.b)\n$n:=$n+1\nEnd if\nEnd for each\n$after:=1",
		"$o:=object_create(\"f\";false;\"t\";true)\n$n:=0\nIf ($o.f=false)\n$n:=$n+1\nEnd if\n$b:=$o.t\n$k:=$o.t=$o.f",
		// Removed, replaced, shared.
		"$o:=object_create(\"z\";0;\"a\";1)\n$s:=0\nFor ($i;1;4)\n$s:=$s+$o.a\nobject_property_remove($o;\"z\")\nIf ($i=2)\n$o:=object_create(\"a\";10)\nEnd if\nIf ($i=3)\nobject_property_remove($o;\"a\")\nEnd if\nEnd for\n$after:=1",
		"$o:=object_create(\"a\";1)\n$p:=$o\n$s:=0\nFor ($i;1;5)\n$p.a:=$p.a+$i\n$s:=$s+$o.a\nIf ($o.a>5)\n$p.a:=\"big\"\nEnd if\nEnd for\n$after:=1",
		// Lengths, longer paths, paths failing half way, bases of other kinds.
		"$o:=object_create(\"items\";$c;\"k\";object_create(\"a\";3))\n$n:=$c.length*10+$o.items.length+$o.k.a\nIf ($c.length>3)\n$m:=$o.k.a+1\nEnd if\n$len:=$o.length",
		"$o:=object_create(\"a\";5)\n$x:=$o.a.b+1\n$after:=1",
		"$o:=object_create(\"k\";null)\n$x:=$o.k.a+1\n$after:=1",
		"$o:=5\n$x:=$o.a+1\n$after:=1",
		"$o:=\"text\"\nIf ($o.a>1)\n$n:=1\nEnd if\n$after:=1",
		"$x:=$none.a+1\n$after:=1",
	};
	for (const char* text : texts) {
		ExpectSameBothWays(shapes + text);
		if (HasFatalFailure())
			return;
	}
	ExpectCompiledLeaves(shapes + texts[0], "s", "16938");
	ExpectCompiledLeaves(shapes + texts[0], "n", "3");
	ExpectCompiledLeaves(shapes + texts[1], "s", "353");
}

// Properties read among reals ("$s:=$s+$o.qty*$o.price", "If ($o.stock<5)", "$0:=$1.a+$2"):
// the value's kind after a store (reals into a declared long, a collection's length a long),
// comparisons within the precision, a property changed by a call earlier on the line, callees
// of parameters only, kinds changing from element to element under For each (booleans, texts,
// null, missing, objects), While and Until clauses reading properties, nested loops, a
// collection grown and shrunk while it is iterated, text properties compared.
TEST_F(CompiledMethodTest, PropertiesAmongRealsLeaveWhatTheWalkLeaves)
{
	fDatabase.SetAcceptsDotSyntax(true);
	AddMethod("plus", "$0:=$1.a+$2");
	AddMethod("above", "If ($1.a>$2)\n$0:=$1.a-$2\nElse\n$0:=$2-$1.a\nEnd if");
	AddMethod("bump", "$1.a:=$1.a+100\n$0:=1");
	const std::string mixed = "$g:=collection_create\n$g[1]:=0\n$c:=collection_create(object_create(\"a\";1;\"b\";2.5);object_create(\"a\";(1=1);\"b\";1);object_create(\"b\";3;\"a\";\"4\");object_create(\"b\";4);"
							  "object_create(\"b\";5);object_create(\"a\";object_create(\"a\";1);\"b\";6);object_create(\"a\";0.1+0.2;\"b\";7);object_create(\"a\";-3;\"b\";8))\n$c[3].a:=$g[0]\n";
	const char* const texts[] = {
		// Every kind met under one loop, on a store, a comparison and a callee's reals.
		"$s:=0\n$n:=0\nFor each ($o;$c)\n$s:=$s+($o.b*2)-($o.b/4)\nIf ($o.b>3)\n$n:=$n+$o.b\nEnd if\nEnd for each",
		"$s:=0\nFor each ($o;$c)\n$s:=$s+$o.a*$o.b\nEnd for each\n$after:=1",
		"$n:=0\nFor each ($o;$c)\nIf ($o.a<2)\n$n:=$n+1\nEnd if\nEnd for each\n$after:=1",
		"$n:=0\nFor each ($o;$c)\nIf ($o.a=0.3)\n$n:=$n+1\nEnd if\nIf ($o.a#1)\n$n:=$n+10\nEnd if\nEnd for each\n$after:=1",
		"$n:=0\nFor each ($o;$c)\n$n:=$n+plus($o;1)+above($o;2)\nEnd for each\n$after:=1",
		"$n:=0\nFor ($i;0;7)\n$o:=$c[$i]\n$n:=$n+plus($o;$i)\nEnd for\n$after:=1",
		// A property alone as a condition or a value: booleans, then the other kinds.
		"$d:=collection_create(object_create(\"on\";(1=1));object_create(\"on\";(1=0));object_create(\"on\";(1=1);\"x\";1))\n$n:=0\nFor each ($o;$d)\nIf ($o.on)\n$n:=$n+1\nEnd if\n$b:=$o.on\nEnd for each\n$m:=$n",
		"$n:=0\nFor each ($o;$c)\n$b:=$o.a\nIf ($o.a)\n$n:=$n+1\nEnd if\nEnd for each\n$after:=1",
		// The stored kind: a declared long, a real variable, a length.
		"variable_declare_long($k)\n$o:=object_create(\"a\";2.7;\"b\";-1.5)\n$k:=$o.a*2\n$t:=value_type_code($k)\n$r:=$o.b+$o.a\n$u:=value_type_code($r)\n$l:=$c.length\n$v:=value_type_code($l)\n$w:=$c.length+$o.a",
		// A call before the property on the line changes it; the property of a removed or
		// replaced object.
		"$o:=object_create(\"a\";1)\n$s:=0\nFor ($i;1;3)\n$s:=$s+bump($o)+$o.a\nEnd for",
		"$o:=object_create(\"a\";1;\"b\";2)\n$s:=0\nFor ($i;1;4)\n$s:=$s+$o.a+$o.b\nIf ($i=2)\nobject_property_remove($o;\"a\")\nEnd if\nIf ($i=3)\n$o:=object_create(\"b\";1;\"a\";9)\nEnd if\nEnd for\n$after:=1",
		// Clauses reading properties.
		"$d:=collection_create(object_create(\"a\";1);object_create(\"a\";2);object_create(\"a\";7);object_create(\"a\";3))\n$n:=0\nFor each ($o;$d) While ($o.a<5)\n$n:=$n+$o.a\nEnd for each\n$last:=$o.a",
		"$d:=collection_create(object_create(\"a\";1);object_create(\"a\";6);object_create(\"a\";2))\n$n:=0\nFor each ($o;$d) Until ($o.a>5)\n$n:=$n+$o.a\nEnd for each\n$last:=$o.a",
		"$n:=0\nFor each ($o;$c) While ($o.b<4)\n$n:=$n+$o.a\nEnd for each\n$after:=1",
		// Nested loops over the same and over inner collections.
		"$d:=collection_create(object_create(\"a\";1;\"in\";collection_create(object_create(\"a\";2);object_create(\"a\";3)));object_create(\"a\";4;\"in\";collection_create(object_create(\"a\";5))))\n$n:=0\n"
		"For each ($o;$d)\nFor each ($p;$o.in)\n$n:=$n+($o.a*10)+$p.a\nIf ($p.a>$o.a)\n$n:=$n+1000\nEnd if\nEnd for each\nFor each ($q;$d)\n$n:=$n+$q.a\nEnd for each\nEnd for each",
		// The collection grown, shrunk and replaced while it is iterated.
		"$d:=collection_create(object_create(\"a\";1);object_create(\"a\";2))\n$n:=0\nFor each ($o;$d)\n$n:=$n+$o.a\nIf ($o.a<4)\n$d.push(object_create(\"a\";$o.a+2))\nEnd if\nEnd for each",
		"$d:=collection_create(object_create(\"a\";1);object_create(\"a\";2);object_create(\"a\";3);object_create(\"a\";4))\n$n:=0\nFor each ($o;$d)\n$n:=$n+$o.a\n$d.remove(0;1)\nEnd for each\n$left:=$d.length",
		"$d:=collection_create(object_create(\"a\";1);object_create(\"a\";2))\n$n:=0\nFor each ($o;$d)\n$n:=$n+$o.a\n$d:=collection_create(object_create(\"a\";50))\n$o.a:=$o.a+5\nEnd for each\n$m:=$d[0].a",
		// Texts compared, a text property among numbers.
		"$d:=collection_create(object_create(\"code\";\"c7\";\"q\";2);object_create(\"code\";\"C7\";\"q\";3);object_create(\"code\";7;\"q\";4);object_create(\"q\";5))\n$n:=0\nFor each ($o;$d)\nIf ($o.code=\"c7\")\n$n:=$n+$o.q\nEnd if\nEnd for each\n$after:=1",
		"$d:=collection_create(object_create(\"code\";\"b2\");object_create(\"code\";\"é\");object_create(\"code\";\"c7x\");object_create(\"code\";\"\"))\n$t:=\"c7x\"\n$n:=0\nFor each ($o;$d)\nIf ($o.code<\"c\")\n$n:=$n+1\nEnd if\n"
		"If ($o.code#$t)\n$n:=$n+10\nEnd if\nIf ($o.code=\"c@\")\n$n:=$n+100\nEnd if\nIf ($o.code>=\"B2\")\n$n:=$n+1000\nEnd if\nIf ($o.code=$o.code)\n$n:=$n+10000\nEnd if\nEnd for each",
		"$d:=collection_create(object_create(\"code\";\"7\");object_create(\"code\";7))\n$n:=0\nFor each ($o;$d)\nIf ($o.code=\"7\")\n$n:=$n+1\nEnd if\nEnd for each\n$after:=1",
	};
	for (const char* text : texts) {
		ExpectSameBothWays(mixed + text);
		if (HasFatalFailure())
			return;
	}
	EXPECT_EQ(WalkedLinesOf("$s:=$s+$o.a*$o.b\nIf ($o.a<5)\n$n:=$n+1\nEnd if"), std::vector<std::string>{});
	BothWays([&](bool) {
		ASSERT_EQ(Run(mixed + texts[0]), 0);
		EXPECT_EQ(Local("s"), "63.875");
		EXPECT_EQ(Local("n"), "30");
		ASSERT_EQ(Run(mixed + texts[8]), 0);
		EXPECT_EQ(Local("k"), "5");
		EXPECT_EQ(Local("w"), "10.7");
	});
	ExpectCompiledLeaves("$o:=object_create(\"a\";1)\n$s:=0\nFor ($i;1;3)\n$s:=$s+bump($o)+$o.a\nEnd for", "s", "606");
}

// A number updated by a property and an If on a property against a number, each in one step:
// every kind a property may hold under one loop, the variable's own kinds, bases that are no
// plain object, names alike but for a unit, errors mid-loop.
TEST_F(CompiledMethodTest, PropertyUpdatesAndComparisonsLeaveWhatTheWalkLeaves)
{
	fDatabase.SetAcceptsDotSyntax(true);
	AddMethod("sumq", "$t:=0\nFor each ($o;$1)\n$t:=$t+$o.q\nEnd for each\n$0:=$t");
	AddMethod("bigq", "$t:=1\n$t:=$t*$1.q\nIf ($1.q>1)\n$0:=$t\nElse\n$0:=-$t\nEnd if");
	const std::string kinds = "$g:=collection_create\n$g[1]:=0\n$c:=collection_create(object_create(\"q\";2;\"p\";1.5);object_create(\"q\";-2.25;\"p\";2);object_create(\"p\";4;\"q\";0.1+0.2);"
							  "object_create(\"q\";(1=1);\"p\";1);object_create(\"q\";\"3\";\"p\";1);object_create(\"p\";4);object_create(\"q\";object_create(\"q\";1));object_create(\"q\";7;\"p\";1))\n"
							  "$c[5].q:=$g[0]\n";
	const std::string numbers = "$d:=collection_create(object_create(\"q\";2;\"p\";1.5);object_create(\"p\";2;\"q\";-2.25);object_create(\"q\";0.1+0.2;\"p\";4);object_create(\"q\";7;\"p\";-1))\n";
	const std::string alike = "$e:=collection_create(object_create(\"quantity1\";1;\"quantity2\";20;\"qt\";300);object_create(\"quantity2\";3;\"qu\";500;\"quantity1\";40;\"qt\";301);"
							  "object_create(\"quantity3\";5;\"qt\";7;\"quantity1\";60;\"quantity2\";1);object_create(\"quantitx1\";8;\"quantity\";9;\"qt\";2;\"quantity2\";2;\"quantity1\";1000))\n";
	const std::string texts[] = {
		// Updates: every operator, then the kinds that leave the step (a boolean, a text, a
		// null, a missing property, an object: errors or the walk's readings).
		numbers + "$s:=0\n$m:=1\n$t:=10\nFor each ($o;$d)\n$s:=$s+$o.q\n$m:=$m*$o.p\n$t:=$t-$o.q\nEnd for each\n$after:=1",
		kinds + "$s:=0\nFor each ($o;$c)\n$s:=$s+$o.q\nEnd for each\n$after:=1",
		kinds + "$s:=0\nFor each ($o;$c)\n$s:=$s-$o.p\nEnd for each\n$after:=1",
		// The variable's kinds: undefined at first, a long, a declared long, a text, an object.
		numbers + "For each ($o;$d)\n$u:=$u+$o.p\nEnd for each\n$after:=1",
		numbers + "$n:=text_length(\"abc\")\nFor each ($o;$d)\n$n:=$n+$o.p\nEnd for each\n$k:=text_length(\"ab\")\n$k:=$k*$o.q",
		numbers + "variable_declare_long($k)\n$k:=1\nFor each ($o;$d)\n$k:=$k+$o.p\nEnd for each\n$after:=1",
		numbers + "$x:=\"a\"\n$x:=$x+$d[0].q\n$after:=1",
		numbers + "$o:=$d[0]\n$o:=$o+$o.q\n$after:=1",
		// Bases that are no plain object; a property changed, an object shared and changed.
		numbers + "$o:=5\n$s:=0\n$s:=$s+$o.q\n$after:=1",
		numbers + "$s:=0\n$s:=$s+$d.length\n$o:=$d[1]\n$s:=$s+$o.q",
		numbers + "$s:=0\nFor each ($o;$d)\n$o.q:=$o.p*3\n$s:=$s+$o.q\nEnd for each\n$after:=1",
		"$a:=object_create(\"q\";1)\n$d:=collection_create($a;$a;object_create(\"q\";5);$a)\n$s:=0\nFor each ($o;$d)\n$s:=$s+$o.q\n$a.q:=$a.q*2\nIf ($o.q>3)\n$s:=$s+1000\nEnd if\nEnd for each",
		// Names alike but for their last unit or their length, at places that change.
		alike + "$s:=0\n$t:=0\nFor each ($o;$e)\n$s:=$s+$o.quantity1\nIf ($o.quantity2>2)\n$t:=$t+1\nEnd if\nIf ($o.qt<=300)\n$t:=$t+10\nEnd if\nEnd for each\n$after:=1",
		// Comparisons: every operator, the precision on equality, then the other kinds.
		numbers + "$n:=0\nFor each ($o;$d)\nIf ($o.q<2)\n$n:=$n+1\nEnd if\nIf ($o.q>=2)\n$n:=$n+10\nEnd if\nIf ($o.q=0.3)\n$n:=$n+100\nEnd if\n"
				  "If ($o.q#-2.25)\n$n:=$n+1000\nEnd if\nIf ($o.q<=-2.25)\n$n:=$n+10000\nEnd if\nIf ($o.p>1.5)\n$n:=$n+100000\nElse\n$n:=$n-1\nEnd if\nEnd for each",
		kinds + "$n:=0\nFor each ($o;$c)\nIf ($o.q>1)\n$n:=$n+1\nEnd if\nEnd for each\n$after:=1",
		kinds + "$n:=0\nFor each ($o;$c)\nIf ($o.p=1)\n$n:=$n+1\nEnd if\nEnd for each\n$after:=1",
		// Parameters' properties in callees, a callee's loop.
		numbers + "$s:=sumq($d)\n$b:=bigq($d[0])+bigq($d[1])",
		kinds + "$s:=sumq($c)\n$after:=1",
		kinds + "$b:=0\nFor each ($o;$c)\n$b:=$b+bigq($o)\nEnd for each\n$after:=1",
		// Bounded loops: an end past the size, a negative end, the collection shrunk; an
		// object's properties.
		numbers + "$s:=0\nFor each ($o;$d;1;3)\n$s:=$s+$o.q\nEnd for each\nFor each ($o;$d;2;99)\n$s:=$s+$o.p\nEnd for each\nFor each ($o;$d;0;-1)\n$s:=$s+1000\nEnd for each",
		numbers + "$s:=0\nFor each ($o;$d;0;3)\n$s:=$s+$o.q\n$d.remove(0;1)\nEnd for each\n$left:=$d.length",
		numbers + "$h:=object_create(\"a\";1;\"b\";2;\"c\";3)\n$s:=0\nFor each ($k;$h)\n$s:=$s+1\n$t:=$k\nEnd for each\nFor each ($o;$d)\nFor each ($k;$o)\n$s:=$s*2\nEnd for each\nEnd for each",
	};
	ASSERT_NO_FATAL_FAILURE(ExpectEachSameBothWays(texts));
	EXPECT_EQ(WalkedLinesOf("$s:=$s+$o.q\n$m:=$m*$1.p\nIf ($o.quantity<5)\n$n:=$n-$o.q\nEnd if"), std::vector<std::string>{});
	BothWays([&](bool) {
		ASSERT_EQ(Run(texts[0]), 0);
		EXPECT_EQ(Local("s"), "7.05");
		EXPECT_EQ(Local("m"), "-12");
		EXPECT_EQ(Local("t"), "2.95");
		ASSERT_EQ(Run(texts[12]), 0);
		EXPECT_EQ(Local("s"), "1101");
		EXPECT_EQ(Local("t"), "32");
		ASSERT_EQ(Run(texts[13]), 0);
		EXPECT_EQ(Local("n"), "213120");
	});
}

// Objects whose names share one buffer (made from one literal, or one parse) and objects whose
// names were built, through the same sites: the place of a name changing, names one unit
// longer or shorter or of the same length at the place another held the name, a property
// removed and set again mid-loop, nested paths.
TEST_F(CompiledMethodTest, PropertiesOfObjectsSharingNameBuffersLeaveWhatTheWalkLeaves)
{
	fDatabase.SetAcceptsDotSyntax(true);
	const std::string mixed = "$c:=collection_create\nFor ($i;1;12)\nCase of\n: ($i%4=0)\n$c.push(object_create(\"sku\";\"b\"+value_to_text($i);\"stack\";$i*100;\"st\"+\"ock\";$i*2))\n"
							  ": ($i%4=1)\n$c.push(object_create(\"stock\";$i;\"sku\";\"a\"))\n: ($i%4=2)\n$c.push(object_create(\"stoc\";1;\"sku\";\"c\";\"stock\";-$i;\"stocks\";7))\n"
							  "Else\n$c.push(object_create(\"stack\";$i;\"stock\";-$i;\"sku\";\"d\"))\nEnd case\nEnd for\n";
	const std::string parsed = "json_text_to_value(\"[{\\\"stock\\\":1,\\\"sku\\\":\\\"a\\\"},{\\\"sku\\\":\\\"b\\\",\\\"stock\\\":2.5},{\\\"stock\\\":\\\"3\\\",\\\"sku\\\":1},{},"
							   "{\\\"stock\\\":4,\\\"sku\\\":\\\"d\\\",\\\"x\\\":{\\\"stock\\\":40}}]\")\n";
	const std::string reads = "$s:=0\n$low:=0\n$t:=\"\"\nFor each ($o;$c)\n$s:=$s+$o.stock\nIf ($o.stock<5)\n$low:=$low+1\nEnd if\n$t:=$t+$o.sku\nEnd for each\n$after:=1";
	const std::string texts[] = {
		mixed + reads,
		"$c:=" + parsed + reads,
		// The first object's name kept, then removed from it, set again, read by other sites.
		mixed + "$s:=0\nFor each ($o;$c)\n$s:=$s+$o.stock\nobject_property_remove($o;\"stock\")\nIf ($o.sku=\"a\")\n$o.stock:=100\nEnd if\nEnd for each\n"
				"$n:=0\nFor each ($o;$c)\nIf ($o.stock>50)\n$n:=$n+1\nEnd if\n$s:=$s+$o.stock\nEnd for each",
		// Collections of mixed objects read by one site, nested paths, a name shorter by one.
		mixed + "$d:=" + parsed + "$c:=$c.concat($d)\n$s:=0\nFor each ($o;$c)\n$s:=$s+$o.stoc\nIf ($o.x.stock>4)\n$s:=$s+$o.x.stock\nEnd if\nEnd for each\n$after:=1",
	};
	ASSERT_NO_FATAL_FAILURE(ExpectEachSameBothWays(texts));
	BothWays([&](bool) {
		ASSERT_EQ(Run(texts[0]), 0);
		EXPECT_EQ(Local("s"), "24");
		EXPECT_EQ(Local("low"), "7");
		EXPECT_EQ(Local("t"), "acdb4acdb8acdb12");
	});
}

// An If on a property against a variable or a parameter: every operator, the operand's kinds
// (a real changed mid-loop, a long, a text, undefined, a boolean), properties of other kinds.
TEST_F(CompiledMethodTest, PropertiesComparedWithVariablesLeaveWhatTheWalkLeaves)
{
	fDatabase.SetAcceptsDotSyntax(true);
	AddMethod("atleast", "$k:=0\nFor each ($o;$1)\nIf ($o.q>=$2)\n$k:=$k+1\nEnd if\nEnd for each\n$0:=$k");
	const std::string numbers = "$d:=collection_create(object_create(\"q\";2;\"p\";1.5);object_create(\"p\";2;\"q\";-2.25);object_create(\"q\";0.1+0.2;\"p\";4);object_create(\"q\";7;\"p\";-1))\n";
	const std::string kinds = "$g:=collection_create\n$g[1]:=0\n$c:=collection_create(object_create(\"q\";2);object_create(\"q\";(1=1));object_create(\"q\";\"3\");object_create(\"p\";4);object_create(\"q\";7))\n"
							  "$c[3].q:=$g[0]\n";
	const std::string texts[] = {
		numbers + "$n:=0\n$v:=2\n$w:=0.3\nFor each ($o;$d)\nIf ($o.q<$v)\n$n:=$n+1\nEnd if\nIf ($o.q>=$v)\n$n:=$n+10\nEnd if\nIf ($o.q=$w)\n$n:=$n+100\nEnd if\n"
				  "If ($o.q#$w)\n$n:=$n+1000\nEnd if\nIf ($o.q<=$v)\n$n:=$n+10000\nEnd if\nIf ($o.p>$v)\n$n:=$n+100000\nElse\n$n:=$n-1\nEnd if\n$v:=$v+1\nEnd for each",
		kinds + "$n:=0\n$v:=1\nFor each ($o;$c)\nIf ($o.q>$v)\n$n:=$n+1\nEnd if\nEnd for each\n$after:=1",
		numbers + "variable_declare_long($v)\n$v:=2\n$n:=0\nFor each ($o;$d)\nIf ($o.q<$v)\n$n:=$n+1\nEnd if\nEnd for each\n$after:=1",
		numbers + "$n:=0\nFor each ($o;$d)\nIf ($o.q<$u)\n$n:=$n+1\nEnd if\nEnd for each\n$after:=1",
		numbers + "$n:=0\n$v:=1\nFor each ($o;$d)\nIf ($o.q>$v)\n$n:=$n+1\nEnd if\n$v:=\"a\"\nEnd for each\n$after:=1",
		numbers + "$a:=atleast($d;2)\n$b:=atleast($d;-3)\n$c:=atleast($d;\"2\")\n$after:=1",
		kinds + "$a:=atleast($c;2)\n$b:=atleast($c;(1=1))\n$after:=1",
	};
	ASSERT_NO_FATAL_FAILURE(ExpectEachSameBothWays(texts));
	EXPECT_EQ(WalkedLinesOf("If ($o.q<$v)\n$n:=$n+1\nEnd if"), std::vector<std::string>{});
	BothWays([&](bool) {
		ASSERT_EQ(Run(texts[0]), 0);
		EXPECT_EQ(Local("n"), "33118");
		ASSERT_EQ(Run(texts[5]), 0);
		EXPECT_EQ(Local("a"), "2");
		EXPECT_EQ(Local("b"), "4");
	});
}

// Pointers dereferenced again and again, the variable found once and kept: to the caller's and
// the callee's locals, to process and interprocess variables, through recursion, the pointed
// variable cleared or made again, a callee's local reached after its call ended (the walk's
// error), the locals table a callee reuses from call to call, pointers swapped between reads.
TEST_F(CompiledMethodTest, PointersKeptAcrossReadsReachWhatTheWalkReaches)
{
	fDatabase.SetAcceptsDotSyntax(true);
	AddMethod("bump", "$1->:=$1->+$2\n$0:=$1->");
	AddMethod("own", "$x:=$1\n$p:=->$x\nFor ($j;1;3)\n$p->:=$p->+$j\nEnd for\n$0:=$p->");
	AddMethod("mk", "$x:=$1\n$0:=->$x");
	AddMethod("down", "If ($2<=0)\n$0:=$1->\nElse\n$1->:=$1->+$2\n$y:=$2\n$q:=->$y\n$0:=down($1;$2-1)+$q->\nEnd if");
	AddMethod("pick", "If ($1)\n$0:=$2\nElse\n$0:=$3\nEnd if");
	const char* const texts[] = {
		// The caller's local written by its callee, then read by the caller.
		"$v:=1\n$p:=->$v\n$n:=0\nFor ($i;1;5)\n$n:=$n+bump($p;$i)\n$m:=$p->\nEnd for",
		// A callee's own local through its own pointer, call after call (its table renewed).
		"$n:=0\nFor ($i;1;4)\n$n:=$n+own($i)\nEnd for",
		// A callee's local past its call: every read and write raises as the walk raises.
		"$p:=mk(3)\n$a:=1\n$v:=$p->\n$b:=2",
		"$p:=mk(3)\n$a:=1\n$p->:=4\n$b:=2",
		"$n:=0\nFor ($i;1;3)\n$p:=mk($i)\n$n:=$n+$p->\nEnd for",
		// Recursion: each depth's pointer to its own local and one to the caller's.
		"$v:=10\n$r:=down(->$v;4)\n$w:=$v",
		// Process and interprocess variables.
		"g:=1\n<>h:=2\n$p:=->g\n$q:=-><>h\nFor ($i;1;3)\n$p->:=$p->+$i\n$q->:=$q->*2+$p->\nEnd for\n$a:=g\n$b:=<>h",
		// Two pointers swapped under one name between reads; a pointer to a text; the kinds change.
		"$a:=1\n$b:=\"x\"\n$s:=\"\"\nFor ($i;1;6)\n$p:=pick($i%2=0;->$a;->$b)\n$s:=$s+value_to_text($p->)\n$p->:=$p->+$p->\nEnd for",
		// The pointed variable cleared, declared, made an array, between reads.
		"$a:=5\n$p:=->$a\n$x:=$p->\nvariable_clear($a)\n$y:=$p->\n$p->:=3\n$z:=$a\nvariable_declare_long($a)\n$p->:=2.6\n$w:=$p->",
		"$a:=5\n$p:=->$a\n$x:=$p->\narray_declare_long($a;2)\n$y:=$p->\n$p->:=1\n$after:=1",
		// A pointer to a local not made yet, then made between reads.
		"$p:=->$later\n$x:=$p->\n$later:=4\n$y:=$p->\n$p->:=$p->+1\n$z:=$later",
		// Pointers made again and again: stored over a pointer, an object, a number, a declared
		// pointer variable; pointers to every scope made in expressions and arguments.
		"$a:=1\n$b:=2\nFor ($i;1;4)\n$p:=->$a\n$p->:=$p->+1\n$p:=->$b\n$p->:=$p->*2\nEnd for\n$o:=object_create\n$o:=->$a\n$n:=3\n$n:=->$b\nvariable_declare_pointer($d)\n$d:=->$a\n$w:=$d->",
		"g:=5\n<>h:=6\n$s:=bump(->g;1)+bump(-><>h;2)+bump(->$fresh;3)\n$same:=(->g=->g)\n$other:=(->g=-><>h)",
		// Many pointers at once (more than are kept), read in turns.
		"$a:=1\n$b:=2\n$c:=3\n$d:=4\n$e:=5\n$f:=6\n$pa:=->$a\n$pb:=->$b\n$pc:=->$c\n$pd:=->$d\n$pe:=->$e\n$pf:=->$f\n$n:=0\nFor ($i;1;3)\n$n:=$n+$pa->+$pb->+$pc->+$pd->+$pe->+$pf->\n$pf->:=$pa->+$n\nEnd for",
	};
	ASSERT_NO_FATAL_FAILURE(ExpectEachSameBothWays(texts));
	BothWays([&](bool) {
		ASSERT_EQ(Run("$v:=1\n$p:=->$v\nFor ($i;1;4)\n$p->:=$p->*2\nEnd for\n$n:=0\nFor ($i;1;4)\n$n:=$n+own($i)\nEnd for"), 0);
		EXPECT_EQ(Local("v"), "16");
		EXPECT_EQ(Local("n"), "34");
	});
}

// Elements read through pointers ("$p->{i}", "$1->{$2}", a pointer to an element): arrays of
// every kind, indexes computed, rounded, out of range or not numbers, rows of two-dimensional
// arrays and blobs (the walk's), the array changed between reads, of every scope.
TEST_F(CompiledMethodTest, ElementsThroughPointersReadWhatTheWalkReads)
{
	AddMethod("at", "$0:=$1->{$2}");
	AddMethod("sum", "$0:=0\nFor ($k;1;$2)\n$0:=$0+$1->{$k}\nEnd for");
	const char* const texts[] = {
		"array_declare_long($a;5)\nFor ($i;1;5)\n$a{$i}:=$i*$i\nEnd for\n$p:=->$a\n$n:=0\nFor ($i;1;5)\n$n:=$n+$p->{$i}+$p->{6-$i}*2\nEnd for\n$x:=$p->{0}\n$y:=$p->{2.5}+$p->{1.4}",
		"array_declare_long($a;3)\n$p:=->$a\n$y:=$p->{4}\n$after:=1",
		"array_declare_long($a;3)\n$p:=->$a\n$y:=$p->{-1}\n$after:=1",
		"array_declare_long($a;3)\n$p:=->$a\n$y:=$p->{\"x\"}\n$after:=1",
		"array_declare_text($t;3)\n$t{1}:=\"a\"\n$t{2}:=\"b\"\n$t{3}:=\"c\"\n$p:=->$t\n$s:=\"\"\nFor ($i;3;1;-1)\n$s:=$s+$p->{$i}\nEnd for\n$u:=text_uppercase($p->{2})",
		"array_declare_real($r;2)\n$r{1}:=1.5\n$r{2}:=-2.25\n$p:=->$r\n$v:=$p->{1}*$p->{2}\narray_declare_boolean($b;2)\n$b{2}:=(1=1)\n$q:=->$b\n$w:=$q->{2}\n$z:=$q->{1}",
		"array_declare_long($a;3)\n$a{2}:=8\n$q:=->$a{2}\n$v:=$q->+1\n$a{2}:=9\n$w:=$q->*2\n$e:=$q->{1}\n$after:=1",
		"array_declare_long($a;3)\n$p:=->$a\n$n:=0\nFor ($i;1;3)\narray_elements_insert($a;$i+1)\n$a{$i+1}:=$i\n$n:=$n+$p->{$i+1}\nEnd for",
		"array_declare_long($m;2;2)\n$p:=->$m\n$v:=$p->{1}{2}\n$w:=$p->{1}\n$after:=1",
		"$x:=5\n$p:=->$x\n$v:=$p->{1}\n$after:=1",
		"$p:=->$missing\n$v:=$p->{1}\n$after:=1",
		"array_declare_long(g;3)\ng{3}:=4\narray_declare_long(<>h;3)\n<>h{1}:=6\n$p:=->g\n$q:=-><>h\n$v:=$p->{3}+$q->{1}",
		"array_declare_long($a;4)\n$a{1}:=1\n$a{2}:=2\n$a{3}:=3\n$a{4}:=4\n$n:=sum(->$a;4)+at(->$a;3)\n$m:=at(->$a;7)\n$after:=1",
	};
	ASSERT_NO_FATAL_FAILURE(ExpectEachSameBothWays(texts));
	EXPECT_EQ(WalkedLinesOf("$n:=$n+$p->{$i}+$p->{6-$i}*2"), std::vector<std::string>{});
	EXPECT_EQ(WalkedLinesOf("$0:=$1->{$2}"), std::vector<std::string>{});
}

// Characters of texts read as operands ("$s[[i]]"): in loops, in conditions and arguments,
// indexes computed, out of range, not numbers, -1, a character of what is no text (the walk's).
TEST_F(CompiledMethodTest, CharactersReadInCompiledLines)
{
	const char* texts[] = {
		"$s:=\"héllo\"\n$r:=\"\"\n$len:=text_length($s)\nFor ($i;$len;1;-1)\n$r:=$r+$s[[$i]]\nEnd for\n$n:=0\nFor ($i;1;$len)\nIf ($s[[$i]]=\"l\")\n$n:=$n+1\nEnd if\nEnd for\n$u:=text_uppercase($s[[1]])+$s[[1.6]]",
		"$s:=\"abc\"\n$c:=$s[[4]]\n$after:=1",
		"$s:=\"abc\"\n$c:=$s[[0]]\n$after:=1",
		"$s:=\"abc\"\n$c:=$s[[-1]]\n$after:=1",
		"$s:=\"abc\"\n$c:=$s[[\"x\"]]\n$after:=1",
		"$s:=5\n$c:=$s[[1]]\n$after:=1",
		"$c:=$missing[[1]]\n$after:=1",
	};
	for (const char* text : texts) {
		EXPECT_EQ(WalkedLinesOf(text), std::vector<std::string>{}) << text;
		ExpectSameBothWays(text);
	}
}

TEST_F(CompiledMethodTest, CommandCallsInCompiledLines)
{
	AddMethod("sum", "$0:=$1+$2");
	struct Case {
		const char* fText;
		std::vector<std::string> fWalked;
		const char* fName; // a variable and its value after the run
		const char* fValue;
		int32_t fCalls;
	};
	const Case cases[] = {
		{ "$t:=\"abc\"\n$n:=0\nFor ($i;1;3)\n$n:=$n+text_length($t)\nEnd for", {}, "n", "9", 3 },
		{ "$r:=0.75\n$s:=value_to_text($r*2)+\"/\"+value_to_text(2;\"#0\")+\"/\"+value_to_text(1;2)", {}, "s", "1.5/2|#0/1|2", 3 },
		{ "$s:=text_substring(\"hello\";2;3)+text_substring(\"hello\";4)", {}, "s", "elllo", 2 },
		{ "$n:=sum(1;2)+text_length(\"ab\")+sum(3;4)", {}, "n", "12", 1 },
		{ "$s:=\"x\"\nWhile (text_length($s)<4)\n$s:=$s+\"x\"\nEnd while\nIf (text_length($s)=4)\n$y:=1\nEnd if", {}, "y", "1", 5 },
		// Lines of numbers whose calls answer texts: each call runs once, the operations go on
		// from the results the numbers' try made, an operator refused goes to the walk.
		{ "$r:=2\n$t:=value_to_text($r*3)\n$u:=value_to_text(1.5)+value_to_text($r*$r)", {}, "u", "1.54", 3 },
		{ "$v:=sum(1.5;1)+value_to_text(2)\n$after:=1", {}, "v", "<none>", 1 },
		// Arguments the command's syntax refuses: the walk matches them and raises its error.
		{ "$n:=text_length(5)\n$after:=1", {}, "n", "<none>", 0 },
		{ "$n:=text_substring(\"ab\")\n$after:=1", {}, "n", "<none>", 0 },
		// The command ran, then an operator fails: the walk takes its result, not a second call.
		{ "$n:=text_length(\"ab\")+object_new\n$after:=1", { "1: operand Command" }, "n", "<none>", 1 },
		{ "$n:=1+text_length(\"ab\")+\"x\"\n$after:=1", {}, "n", "<none>", 1 },
		// An error inside the command.
		{ "$n:=1+text_length(\"!\")\n$after:=1", {}, "n", "<none>", 1 },
		// One call site meeting arguments of other kinds than it matched last: matched again,
		// converted again, refused.
		{ "$s:=\"\"\nFor ($i;1;4)\nIf ($i%2=0)\n$p:=?00:00:02?\nElse\n$p:=$i\nEnd if\n$s:=$s+text_substring(\"hello\";$p;2)\nEnd for", {}, "s", "heelllel", 4 },
		{ "$n:=0\nFor ($i;1;4)\nIf ($i%2=1)\n$v:=\"abc\"\nElse\n$v:=5\nEnd if\n$n:=$n+text_length($v)\nEnd for\n$after:=1", {}, "n", "6", 2 },
		// A command in the first argument of another is made first; one that changes things is
		// left to the walk. A command alone on its line is compiled, its arguments evaluated first.
		{ "$n:=text_length(value_to_text(12))", {}, "n", "2", 2 },
		{ "$n:=text_length(text_substring(\"abc\";1;text_length(\"ab\")))", {}, "n", "2", 3 },
		{ "$o:=object_new(\"a\";1)\nalert_show(\"x\")", { "1: operand Command" }, "o", "{\"a\":1}", 0 },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fText);
		EXPECT_EQ(WalkedLinesOf(c.fText), c.fWalked);
		BothWays([&](bool) {
			const int32_t before = sCommandCalls;
			Run(c.fText);
			EXPECT_EQ(Local(c.fName), c.fValue);
			EXPECT_EQ(sCommandCalls - before, c.fCalls);
		});
		ExpectSameBothWays(c.fText);
	}
}

// A body reads and counts the variable a call passes where its table keeps it, found once a
// call (the compiled call hands over the variable it holds, the walk's body finds it by name):
// the same cell both ways, each count of a change counted once, nothing found for a variable
// not there, and nothing stale once the variable went away during the body.
TEST_F(CompiledMethodTest, CommandBodiesFindTheVariableTheCallPasses)
{
	struct Case {
		const char* fText;
		const char* fName; // the variable passed ("<>" names a process variable)
		bool fRemove; // the body removes the variable after its first look
		std::vector<std::string> fSeen;
	};
	const Case cases[] = {
		{ "$a:=5\nvalues_sum($a)\n$after:=1", "a", false, { "own cell", "real", "counted 2", "own cell" } },
		{ "$a:=\"x\"\nFor ($i;1;2)\nvalues_sum($a;\"b\")\nEnd for", "a", false, { "own cell", "text", "counted 2", "own cell", "own cell", "text", "counted 2", "own cell" } },
		{ "vp:=3\nvalues_sum(vp)", "<>vp", false, { "own cell", "real", "counted 2", "own cell" } },
		{ "values_sum($gone)\n$after:=1", "gone", false, { "none", "no value", "counted 0", "none" } },
		{ "$a:=5\nvalues_sum($a)\n$after:=1", "a", true, { "own cell", "none", "no value", "counted 0" } },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fText);
		EXPECT_EQ(WalkedLinesOf(c.fText), std::vector<std::string>());
		BothWays([&](bool) {
			std::vector<std::string> seen;
			const bool process = c.fName[0] == '<';
			const std::string name = process ? c.fName + 2 : c.fName;
			sHook = [&](CommandCallBlock& ioBlock) {
				uBYTE pascal[256];
				MakeVariableName(VString(name.c_str()), pascal);
				VQzVariables* table = process ? fInterpreted->GetScopeVariables(1, 0) : fLocals.Get();
				auto own = [&] {
					VQzVariable* variable = table->FindVariable(fContext->GetCollator(), pascal);
					const LanguageValue* cell = GetParamVariableCell(ioBlock, 1);
					seen.push_back(!cell ? "none" : variable && cell == &variable->GetCell() ? "own cell" : "another cell");
					return variable;
				};
				own();
				if (c.fRemove) {
					table->RemoveVariables(nullptr, pascal);
					own();
				}
				{
					StParamValue value(ioBlock, 1);
					const uBYTE kind = value.Get().fKind;
					seen.push_back(kind == lkUnicodeText ? "text" : kind == lkReal ? "real" : kind == lkUndefined ? "no value" : "kind " + std::to_string(kind));
				}
				VQzVariable* variable = table->FindVariable(fContext->GetCollator(), pascal);
				const uint32_t before = variable ? variable->GetCounter() : 0;
				CountParamVariableChange(ioBlock, 1);
				CountParamVariableChange(ioBlock, 1);
				seen.push_back("counted " + std::to_string(variable ? variable->GetCounter() - before : 0));
				if (!c.fRemove)
					own();
			};
			const int16_t code = Run(c.fText);
			sHook = nullptr;
			EXPECT_EQ(seen, c.fSeen);
			if (std::string(c.fText).find("$after") != std::string::npos) {
				EXPECT_EQ(code, 0);
				EXPECT_EQ(Local("after"), "1");
			}
		});
	}
}

// 13:00 UTC on the day.
VTime StampOf(sWORD inYear, sWORD inMonth, sWORD inDay)
{
	VTime time;
	time.FromUTCTime(inYear, inMonth, inDay, 13, 0, 0);
	return time;
}

// The parameter setters, each beside the variable data source's own write of the same value.
struct OutWriter {
	const char* fName;
	std::function<void(CommandCallBlock&)> fSetter;
	std::function<int32_t(VDataSource&)> fSource;
	uBYTE fKind; // the kind an error names
};
const std::vector<OutWriter>& OutWriters()
{
	static const std::vector<OutWriter> writers = {
		{ "long 7", [](CommandCallBlock& b) { SetParamLong(b, 1, 7); }, [](VDataSource& s) { return s.SetLong(7); }, lkLongInteger },
		{ "long 5", [](CommandCallBlock& b) { SetParamLong(b, 1, 5); }, [](VDataSource& s) { return s.SetLong(5); }, lkLongInteger },
		{ "long 2", [](CommandCallBlock& b) { SetParamLong(b, 1, 2); }, [](VDataSource& s) { return s.SetLong(2); }, lkLongInteger },
		{ "real 2", [](CommandCallBlock& b) { SetParamReal(b, 1, 2); }, [](VDataSource& s) { return s.SetReal(2); }, lkReal },
		{ "real 2.6", [](CommandCallBlock& b) { SetParamReal(b, 1, 2.6); }, [](VDataSource& s) { return s.SetReal(2.6); }, lkReal },
		{ "text 12", [](CommandCallBlock& b) { SetParamString(b, 1, VString("12")); }, [](VDataSource& s) { return s.SetString(VString("12")); }, lkTextHandle },
		{ "text x", [](CommandCallBlock& b) { SetParamString(b, 1, VString("x")); }, [](VDataSource& s) { return s.SetString(VString("x")); }, lkTextHandle },
		{ "true", [](CommandCallBlock& b) { SetParamBoolean(b, 1, true); }, [](VDataSource& s) { return s.SetBoolean(true); }, lkBoolean },
		{ "false", [](CommandCallBlock& b) { SetParamBoolean(b, 1, false); }, [](VDataSource& s) { return s.SetBoolean(false); }, lkBoolean },
		{ "date", [](CommandCallBlock& b) { SetParamDate(b, 1, DateFields{ 15, 3, 2020 }); }, [](VDataSource& s) { return s.SetDateFields(DateFields{ 15, 3, 2020 }); }, lkDate },
		{ "no date", [](CommandCallBlock& b) { SetParamDate(b, 1, DateFields{}); }, [](VDataSource& s) { return s.SetDateFields(DateFields{}); }, lkDate },
		{ "date of a time", [](CommandCallBlock& b) { SetParamDateFromTime(b, 1, StampOf(2005, 4, 3)); }, [](VDataSource& s) { return s.SetDate(StampOf(2005, 4, 3)); }, lkDate },
		{ "time 3661", [](CommandCallBlock& b) { SetParamTime(b, 1, 3661); }, [](VDataSource& s) { return s.SetTime(3661); }, lkTime },
		{ "time 0", [](CommandCallBlock& b) { SetParamTime(b, 1, 0); }, [](VDataSource& s) { return s.SetTime(0); }, lkTime },
	};
	return writers;
}

// A body writing its out variable with the parameter setters leaves what the variable's data
// source leaves: the kind it reads first, the value (taken as it is by an undeclared variable,
// converted or refused by a declared one, a number selecting an array's element), the change
// counter (moved only by a change) and the run's error; for locals, process and interprocess
// variables, elements and variables not made yet, compiled and walked.
TEST_F(CompiledMethodTest, OutVariableWritesLeaveWhatTheVariableSourceLeaves)
{
	const std::vector<OutWriter>& writers = OutWriters();
	struct Case {
		const char* fText;
		const char* fName; // the variable passed: "<>" a process one, "<<>>" an interprocess one
	};
	const Case cases[] = {
		{ "$a:=5\nvalues_sum($a)\n$after:=1", "a" },
		{ "$a:=\"t\"\nvalues_sum($a)\n$after:=1", "a" },
		{ "vp:=5\nvalues_sum(vp)\n$after:=1", "<>vp" },
		{ "<>ip:=\"s\"\nvalues_sum(<>ip)\n$after:=1", "<<>>ip" },
		{ "values_sum($new)\n$after:=1", "new" },
	};
	// What the variable is made before the write: as the method left it, declared of a kind,
	// or an array of three longs whose current element is 1.
	const int kAsLeft = -1;
	const int kArray = -2;
	const int setups[] = { kAsLeft, lkLongInteger, lkReal, lkUnicodeText, lkBoolean, lkDate, lkTime, kArray };
	int refused = 0; // writes a declared kind refused
	int selected = 0; // numbers that selected an array's element
	for (const Case& c : cases) {
		for (const int setup : setups) {
		for (const OutWriter& w : writers) {
			SCOPED_TRACE(std::string(c.fText) + "\n(setup " + std::to_string(setup) + ", " + w.fName + ")");
			const std::string spelled = c.fName;
			const int scope = spelled.rfind("<<>>", 0) == 0 ? kInterprocessScope : spelled.rfind("<>", 0) == 0 ? kProcessScope : -1;
			const std::string name = scope == kInterprocessScope ? spelled.substr(4) : scope == kProcessScope ? spelled.substr(2) : spelled;
			BothWays([&](bool) {
				std::string outcomes[2];
				for (int road = 0; road < 2; ++road) {
					// Process and interprocess variables start from nothing on each road.
					if (scope >= 0) {
						uBYTE pascal[256];
						MakeVariableName(VString(name.c_str()), pascal);
						fInterpreted->GetScopeVariables(uint8_t(scope), 0)->RemoveVariables(nullptr, pascal);
					}
					std::string seen;
					uint32_t before = 0;
					auto variable = [&]() -> VQzVariable* {
						uBYTE pascal[256];
						MakeVariableName(VString(name.c_str()), pascal);
						VQzVariables* table = scope >= 0 ? fInterpreted->GetScopeVariables(uint8_t(scope), 0) : fLocals.Get();
						return table->FindVariable(fContext->GetCollator(), pascal);
					};
					sHook = [&](CommandCallBlock& ioBlock) {
						uBYTE pascal[256];
						MakeVariableName(VString(name.c_str()), pascal);
						VQzVariables* table = scope >= 0 ? fInterpreted->GetScopeVariables(uint8_t(scope), 0) : fLocals.Get();
						if (setup == kArray) {
							LanguageValue array;
							ASSERT_EQ(InitLanguageValue(lkLongArray, 0, array), kLvOK);
							ASSERT_EQ(InsertLanguageArrayElements(array, 1, 3), kLvOK);
							SetArrayCurrent(array, 1);
							table->StoreVariable(fContext->GetCollator(), pascal, &array);
						} else if (setup != kAsLeft && variable()) {
							ASSERT_EQ(table->DeclareVariable(fContext->GetCollator(), pascal, uBYTE(setup), 0), 0);
						}
						VQzVariable* found = variable();
						before = found ? found->GetCounter() : 0;
						if (road == 0) {
							seen += "kind " + std::to_string(GetParamKind(ioBlock, 1));
							w.fSetter(ioBlock);
						} else {
							VDataSource* source = GetParamDataSource(ioBlock, 1, true);
							seen += "kind " + std::to_string(source ? source->GetKind(nullptr) : uBYTE(lkUndefined));
							if (source)
								source->Release();
							source = GetParamDataSource(ioBlock, 1, false);
							ASSERT_NE(source, nullptr);
							const int32_t result = w.fSource(*source);
							source->Release();
							ReportDataSourceError(ioBlock.frame, result, w.fKind);
						}
					};
					const int16_t code = Run(c.fText);
					sHook = nullptr;
					VQzVariable* found = variable();
					seen += " code " + std::to_string(code) + " after " + Local("after");
					if (found) {
						seen += " now " + std::to_string(found->GetCell().fKind) + " counted " + std::to_string(found->GetCounter() - before);
						if (IsArrayKind(found->GetCell().fKind))
							seen += " at " + std::to_string(GetArrayCurrent(found->GetCell()));
						else
							seen += " " + (scope >= 0 ? Variable(fInterpreted->GetScopeVariables(uint8_t(scope), 0), name) : Local(name));
					}
					outcomes[road] = seen;
				}
				EXPECT_EQ(outcomes[0], outcomes[1]);
				refused += outcomes[0].find(" code 0 ") == std::string::npos ? 1 : 0;
				selected += outcomes[0].find(" at 3") != std::string::npos ? 1 : 0;
			});
		}
		}
	}
	EXPECT_GT(refused, 0);
	EXPECT_GT(selected, 0);
}

// A line with a value command whose number roads stop at a text operand runs in cells for a
// while, then tries them again: every run calls the command once and gives what the walk
// gives, when an operand changes kind, when the command's argument turns to a kind it refuses,
// and when the line is reached again in a later run of the method.
TEST_F(CompiledMethodTest, LinesWhoseNumberRoadsStopAtTextsKeepTheirResults)
{
	struct Case {
		const char* fText;
		const char* fName; // a variable and its value after the run
		const char* fValue;
		int32_t fCalls;
	};
	const Case cases[] = {
		{ "$n:=0\n$t:=\"abc\"\nFor ($i;1;150)\n$n:=$n+text_length($t)\nEnd for", "n", "450", 150 },
		// The other operand changes kind in the window and past it.
		{ "$n:=0\n$t:=\"abc\"\n$k:=1\nFor ($i;1;150)\n$n:=$n+(text_length($t)*$k)\nIf ($i=70)\n$k:=0.5\nEnd if\nIf ($i=100)\n$k:=2\nEnd if\nEnd for", "n", "555", 150 },
		// The text grows: each run reads the variable as it stands.
		{ "$n:=0\n$t:=\"\"\nFor ($i;1;100)\n$t:=$t+\"x\"\n$n:=$n+text_length($t)\nEnd for", "n", "5050", 100 },
		// Value commands on the line, one in the argument of another.
		{ "$n:=0\n$t:=\"ab\"\nFor ($i;1;80)\n$n:=$n+text_length($t)+text_length(value_to_text($i))\nEnd for", "n", "311", 240 },
		// The argument turns to a number, then to a kind the command refuses: the walk's outcome.
		{ "$n:=0\n$t:=\"abc\"\nFor ($i;1;100)\n$n:=$n+text_length($t)\nIf ($i=80)\n$t:=12345\nEnd if\nEnd for\n$after:=1", nullptr, nullptr, 0 },
		{ "$n:=0\n$t:=\"abc\"\nFor ($i;1;100)\n$n:=$n+text_length($t)\nIf ($i=90)\n$t:=$i>0\nEnd if\nEnd for\n$after:=1", nullptr, nullptr, 0 },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fText);
		if (c.fName) {
			BothWays([&](bool) {
				const int32_t before = sCommandCalls;
				Run(c.fText);
				EXPECT_EQ(Local(c.fName), c.fValue);
				EXPECT_EQ(sCommandCalls - before, c.fCalls);
			});
		}
		ExpectSameBothWays(c.fText);
	}
	// The same method run twice: the second run starts from what the first left noted.
	const char* twice = "$n:=0\n$t:=\"abcd\"\nFor ($i;1;40)\n$n:=$n+text_length($t)\nEnd for";
	AddMethod("twice", twice);
	BothWays([&](bool) {
		Run("$a:=0\nFor ($j;1;3)\ntwice\n$a:=$a+1\nEnd for");
		EXPECT_EQ(Local("a"), "3");
	});
	ExpectSameBothWays("$a:=0\nFor ($j;1;3)\ntwice\n$a:=$a+1\nEnd for");
}

// A body writing its out parameter when the parameter names an array's element leaves what
// the variable's data source leaves: the element converted to the array's kind or refused
// with the same error, the other elements as they were, the array's change counted; for
// arrays of each kind, local and process ones, compiled and walked. The whole variables'
// rows add the writes a variable of the value's kind (or a real, for a whole number) takes
// where it stands, unchanged values included. Each call writes twice, then reads the kind.
TEST_F(CompiledMethodTest, OutElementAndSameKindWritesLeaveWhatTheVariableSourceLeaves)
{
	const std::vector<OutWriter>& writers = OutWriters();
	// The variable the first call makes: an array of three elements, element 2 given a value
	// (kLongArray with a long 2 ...), or a whole variable declared of a kind (then given 2 or "x").
	struct Case {
		const char* fText; // the second call is given the variable, or its element
		const char* fName; // the variable: "<>" a process one
		uBYTE fKind; // the array's kind, or the declared kind (lkUndefined: as the text leaves it)
	};
	const Case cases[] = {
		{ "values_sum($a)\nvalues_sum($a{2})\n$after:=1", "a", lkLongArray },
		{ "values_sum($a)\nvalues_sum($a{2})\n$after:=1", "a", lkRealArray },
		{ "values_sum($a)\nvalues_sum($a{2})\n$after:=1", "a", lkUnicodeTextArray },
		{ "values_sum($a)\nvalues_sum($a{0})\n$after:=1", "a", lkBooleanArray },
		{ "values_sum($a)\nvalues_sum($a{3})\n$after:=1", "a", lkIntegerArray },
		{ "values_sum(ap)\nvalues_sum(ap{1})\n$after:=1", "<>ap", lkLongArray },
		{ "values_sum($a)\nvalues_sum($a{5})\n$after:=1", "a", lkLongArray },
		{ "$a:=2\nvalues_sum($a)\nvalues_sum($a)\n$after:=1", "a", lkUndefined },
		{ "$a:=\"x\"\nvalues_sum($a)\nvalues_sum($a)\n$after:=1", "a", lkUndefined },
		{ "$a:=(1=1)\nvalues_sum($a)\nvalues_sum($a)\n$after:=1", "a", lkUndefined },
		{ "$a:=0\nvalues_sum($a)\nvalues_sum($a)\n$after:=1", "a", lkLongInteger },
		{ "$a:=0\nvalues_sum($a)\nvalues_sum($a)\n$after:=1", "a", lkUnicodeText },
		{ "$a:=0\nvalues_sum($a)\nvalues_sum($a)\n$after:=1", "a", lkBoolean },
		{ "$a:=0\nvalues_sum($a)\nvalues_sum($a)\n$after:=1", "a", lkReal },
		{ "$a:=0\nvalues_sum($a)\nvalues_sum($a)\n$after:=1", "a", lkDate },
		{ "$a:=0\nvalues_sum($a)\nvalues_sum($a)\n$after:=1", "a", lkTime },
		{ "vp:=2\nvalues_sum(vp)\nvalues_sum(vp)\n$after:=1", "<>vp", lkUndefined },
		{ "vp:=2\nvalues_sum(vp)\nvalues_sum(vp)\n$after:=1", "<>vp", lkDate },
	};
	int refused = 0; // writes the target's kind refused
	int unchanged = 0; // writes that left the counter where it was
	int elements = 0; // writes that changed an element
	for (const Case& c : cases) {
		for (const OutWriter& w : writers) {
			SCOPED_TRACE(std::string(c.fText) + "\n(kind " + std::to_string(c.fKind) + ", " + w.fName + ")");
			const bool process = c.fName[0] == '<';
			const std::string name = process ? c.fName + 2 : c.fName;
			// The run makes the locals' table anew: found when it is asked for.
			auto table = [&] { return process ? fInterpreted->GetScopeVariables(kProcessScope, 0) : fLocals.Get(); };
			auto variable = [&]() -> VQzVariable* {
				uBYTE pascal[256];
				MakeVariableName(VString(name.c_str()), pascal);
				return table()->FindVariable(fContext->GetCollator(), pascal);
			};
			auto make = [&] {
				uBYTE pascal[256];
				MakeVariableName(VString(name.c_str()), pascal);
				if (IsArrayKind(c.fKind)) {
					LanguageValue array;
					ASSERT_EQ(InitLanguageValue(c.fKind, 0, array), kLvOK);
					ASSERT_EQ(InsertLanguageArrayElements(array, 1, 3), kLvOK);
					StLanguageValue value;
					if (c.fKind == lkUnicodeTextArray)
						SetLanguageValueFromString(VString("x"), value.Get());
					else {
						value->fKind = lkLongInteger;
						CellSet<int32_t>(&value.Get(), kValueOffset, 2);
					}
					ASSERT_EQ(SetLanguageArrayElement(array, 2, -1, value.Get(), kSetElementMove | kSetElementConvert), kLvOK);
					table()->StoreVariable(fContext->GetCollator(), pascal, &array);
				} else if (c.fKind != lkUndefined) {
					ASSERT_EQ(table()->DeclareVariable(fContext->GetCollator(), pascal, c.fKind, 0), 0);
				}
			};
			BothWays([&](bool) {
				std::string outcomes[2];
				for (int road = 0; road < 2; ++road) {
					if (process) {
						uBYTE pascal[256];
						MakeVariableName(VString(name.c_str()), pascal);
						table()->RemoveVariables(nullptr, pascal);
					}
					uint32_t before = 0;
					int calls = 0;
					int kindAfter = -1;
					sHook = [&](CommandCallBlock& ioBlock) {
						if (++calls == 1) {
							make();
							return;
						}
						VQzVariable* found = variable();
						before = found ? found->GetCounter() : 0;
						// Twice: the second write finds what the first one found.
						for (int time = 0; time < 2; ++time) {
							if (road == 0) {
								w.fSetter(ioBlock);
								continue;
							}
							VDataSource* source = GetParamDataSource(ioBlock, 1, false);
							ASSERT_NE(source, nullptr);
							const int32_t result = w.fSource(*source);
							source->Release();
							ReportDataSourceError(ioBlock.frame, result, w.fKind);
						}
						// The kind read after the writes, by what they found.
						if (road == 0) {
							kindAfter = GetParamKind(ioBlock, 1);
						} else if (VDataSource* source = GetParamDataSource(ioBlock, 1, true)) {
							kindAfter = source->GetKind(nullptr);
							source->Release();
						}
					};
					const int16_t code = Run(c.fText);
					sHook = nullptr;
					VQzVariable* found = variable();
					std::string& seen = outcomes[road];
					seen = "calls " + std::to_string(calls) + " code " + std::to_string(code) + " after " + Local("after") + " kind " + std::to_string(kindAfter);
					if (!found)
						continue;
					const LanguageValue& cell = found->GetCell();
					seen += " now " + std::to_string(cell.fKind) + " counted " + std::to_string(found->GetCounter() - before);
					if (!IsArrayKind(cell.fKind)) {
						seen += " " + Variable(table(), name);
						continue;
					}
					for (int32_t i = 0; i <= GetArrayCount(cell); ++i) {
						LanguageValue element;
						bool owned = false;
						ASSERT_EQ(GetLanguageArrayElement(cell, i, -1, element, &owned, false), kLvOK);
						seen += (i == 0 ? " [" : ";") + DisplayValue(element) + (i == GetArrayCount(cell) ? "]" : "");
						if (owned)
							ClearLanguageValue(element);
					}
				}
				EXPECT_EQ(outcomes[0], outcomes[1]);
				refused += outcomes[0].find("code 0 ") == std::string::npos ? 1 : 0;
				unchanged += outcomes[0].find(" counted 0 ") != std::string::npos ? 1 : 0;
				elements += IsArrayKind(c.fKind) && outcomes[0].find("code 0 ") != std::string::npos && outcomes[0].find(" counted 0 ") == std::string::npos ? 1 : 0;
			});
		}
	}
	EXPECT_GT(refused, 0);
	EXPECT_GT(unchanged, 0);
	EXPECT_GT(elements, 0);
}

// An out parameter that names no variable held in a table (a variable reached through a
// pointer, a parameter of the running method, its result) is written as its data source writes
// it: the same values, counters and errors, compiled and walked, for every value kind.
TEST_F(CompiledMethodTest, OutWritesThroughPointersAndIntoParametersLeaveWhatTheirSourcesLeave)
{
	AddMethod("byParameter", "values_sum($1)\n$0:=$1");
	AddMethod("byResult", "$0:=1\nvalues_sum($0)");
	AddMethod("byTextResult", "$0:=\"t\"\nvalues_sum($0)");
	const char* const cases[] = {
		"$a:=5\n$p:=->$a\nvalues_sum($p->)\n$after:=1",
		"$a:=\"t\"\n$p:=->$a\nvalues_sum($p->)\nvalues_sum($p->)\n$after:=1",
		"$a:=(1=1)\n$p:=->$a\nvalues_sum($p->)\n$after:=1",
		"vp:=1\n$p:=->vp\nvalues_sum($p->)\nvalues_sum($p->)\n$after:=1",
		"$x:=byParameter(5)\n$after:=1",
		"$x:=byParameter(\"t\")\n$after:=1",
		"$x:=byResult\n$after:=1",
		"$x:=byTextResult\n$after:=1",
	};
	VQzVariables* process = fInterpreted->GetScopeVariables(kProcessScope, 0);
	int counted = 0; // runs whose process variable changed
	for (const char* text : cases) {
		for (const OutWriter& w : OutWriters()) {
			SCOPED_TRACE(std::string(text) + "\n(" + w.fName + ")");
			BothWays([&](bool) {
				std::string outcomes[2];
				for (int road = 0; road < 2; ++road) {
					uBYTE pascal[256];
					MakeVariableName(VString("vp"), pascal);
					process->RemoveVariables(nullptr, pascal);
					sHook = [&](CommandCallBlock& ioBlock) {
						if (road == 0) {
							w.fSetter(ioBlock);
							return;
						}
						VDataSource* source = GetParamDataSource(ioBlock, 1, false);
						ASSERT_NE(source, nullptr);
						const int32_t result = w.fSource(*source);
						source->Release();
						ReportDataSourceError(ioBlock.frame, result, w.fKind);
					};
					const int16_t code = Run(text);
					sHook = nullptr;
					VQzVariable* vp = process->FindVariable(fContext->GetCollator(), pascal);
					outcomes[road] = "code " + std::to_string(code) + " after " + Local("after") + " a " + Local("a") + " x " + Local("x") + " vp "
						+ Variable(process, "vp") + " #" + std::to_string(vp ? vp->GetCounter() : 0);
				}
				EXPECT_EQ(outcomes[0], outcomes[1]);
				counted += outcomes[0].find(" #2") != std::string::npos ? 1 : 0;
			});
		}
	}
	EXPECT_GT(counted, 0);
}

namespace {

// A variable's kind and value as its cell holds them (the sign of a zero and a NaN shown).
std::string CellPicture(const LanguageValue& inCell)
{
	std::string out = std::to_string(inCell.fKind) + ":";
	char number[64];
	switch (inCell.fKind) {
		case lkLongInteger:
		case lkTime: return out + std::to_string(CellGet<int32_t>(&inCell, kValueOffset));
		case lkReal:
			std::snprintf(number, sizeof(number), "%.17g", CellGet<double>(&inCell, kValueOffset));
			return out + number;
		case lkBoolean: return out + std::to_string(inCell.fPayload[0]);
		case lkDate:
			return out + std::to_string(CellGet<int16_t>(&inCell, kDateDayOffset)) + "/" + std::to_string(CellGet<int16_t>(&inCell, kDateMonthOffset)) + "/"
				+ std::to_string(CellGet<int16_t>(&inCell, kDateYearOffset));
		default: {
			VString text;
			LanguageValueToString(inCell, text);
			return out + text.ToUTF8();
		}
	}
}

} // namespace

// A run of out writes into one variable of a kind, each beside the variable data source's
// write of the same value: the counter moves as the source moves it (only by a change for
// numbers, dates and booleans, a day, a month or a year alone included, a -0 over 0 written
// but not counted, a NaN always counted; always for texts) and the cell holds what the
// source leaves, compiled and walked.
TEST_F(CompiledMethodTest, OutWritesCountWhatTheVariableSourceCounts)
{
	using Write = std::pair<std::function<void(CommandCallBlock&)>, std::function<int32_t(VDataSource&)>>;
	auto date = [](sWORD inDay, sWORD inMonth, sWORD inYear) -> Write {
		const DateFields fields{ inDay, inMonth, inYear };
		return { [=](CommandCallBlock& b) { SetParamDate(b, 1, fields); }, [=](VDataSource& s) { return s.SetDateFields(fields); } };
	};
	auto real = [](double inValue) -> Write {
		return { [=](CommandCallBlock& b) { SetParamReal(b, 1, inValue); }, [=](VDataSource& s) { return s.SetReal(inValue); } };
	};
	auto whole = [](int32_t inValue) -> Write {
		return { [=](CommandCallBlock& b) { SetParamLong(b, 1, inValue); }, [=](VDataSource& s) { return s.SetLong(inValue); } };
	};
	auto boolean = [](bool inValue) -> Write {
		return { [=](CommandCallBlock& b) { SetParamBoolean(b, 1, inValue); }, [=](VDataSource& s) { return s.SetBoolean(inValue); } };
	};
	auto time = [](int32_t inValue) -> Write {
		return { [=](CommandCallBlock& b) { SetParamTime(b, 1, inValue); }, [=](VDataSource& s) { return s.SetTime(inValue); } };
	};
	auto text = [](const char* inValue) -> Write {
		return { [=](CommandCallBlock& b) { SetParamString(b, 1, VString(inValue)); }, [=](VDataSource& s) { return s.SetString(VString(inValue)); } };
	};
	struct Case {
		uBYTE fKind; // declared before the writes
		std::vector<Write> fWrites;
	};
	const double nan = std::nan("");
	const Case cases[] = {
		{ lkDate, { date(15, 3, 2020), date(16, 3, 2020), date(16, 4, 2020), date(16, 4, 2021), date(16, 4, 2021), date(0, 0, 0) } },
		{ lkReal, { real(0), real(-0.0), real(0), real(nan), real(nan), whole(3), whole(3), real(3), real(2.5) } },
		{ lkLongInteger, { whole(0), whole(5), whole(5), whole(-5), whole(65536), whole(0) } },
		{ lkBoolean, { boolean(false), boolean(true), boolean(true), boolean(false) } },
		{ lkTime, { time(0), time(5), time(5), time(-1), time(65536) } },
		{ lkUnicodeText, { text(""), text("x"), text("x"), text("y") } },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE("kind " + std::to_string(c.fKind));
		const std::string method = "$a:=0\nvalues_sum($a)\nFor ($i;1;" + std::to_string(c.fWrites.size()) + ")\nvalues_sum($a)\nEnd for\n$after:=1";
		BothWays([&](bool) {
			std::string outcomes[2];
			for (int road = 0; road < 2; ++road) {
				std::string& seen = outcomes[road];
				size_t calls = 0;
				sHook = [&](CommandCallBlock& ioBlock) {
					uBYTE pascal[256];
					MakeVariableName(VString("a"), pascal);
					if (calls++ == 0) {
						ASSERT_EQ(fLocals->DeclareVariable(fContext->GetCollator(), pascal, c.fKind, 0), 0);
						return;
					}
					VQzVariable* variable = fLocals->FindVariable(fContext->GetCollator(), pascal);
					ASSERT_NE(variable, nullptr);
					const uint32_t before = variable->GetCounter();
					const Write& write = c.fWrites[calls - 2];
					if (road == 0) {
						write.first(ioBlock);
					} else {
						VDataSource* source = GetParamDataSource(ioBlock, 1, false);
						ASSERT_NE(source, nullptr);
						ReportDataSourceError(ioBlock.frame, write.second(*source), lkUndefined);
						source->Release();
					}
					seen += " " + CellPicture(variable->GetCell()) + " +" + std::to_string(variable->GetCounter() - before);
				};
				const int16_t code = Run(method);
				sHook = nullptr;
				seen += " code " + std::to_string(code) + " after " + Local("after");
			}
			EXPECT_EQ(outcomes[0], outcomes[1]);
			EXPECT_EQ(outcomes[0].find(" +0") != std::string::npos, c.fKind != lkUnicodeText) << outcomes[0];
		});
	}
}

// Numeric arrays written whole where the call holds the variable (the regular-expression
// match's group arrays), beside the variable data source's write of the same values (the array
// read, resized, filled and handed back): the same elements, size and current element, the
// same count of changes, for arrays of longs, integers and reals, grown, shrunk and emptied,
// compiled and walked.
TEST_F(CompiledMethodTest, HeldArrayWritesLeaveWhatTheVariableSourceLeaves)
{
	auto picture = [](const LanguageValue& inCell) {
		std::string out = "kind " + std::to_string(inCell.fKind) + " size " + std::to_string(GetLanguageArraySize(inCell)) + " current " + std::to_string(GetArrayCurrentElement(inCell)) + " [";
		for (int32_t n = 0; n <= GetLanguageArraySize(inCell); ++n) {
			LanguageValue element;
			element.fKind = lkUndefined;
			bool owned = false;
			if (GetLanguageArrayElement(inCell, n, -1, element, &owned, true) == kLvOK) {
				int32_t value = 0;
				out += " " + std::to_string(element.fKind) + ":" + (LanguageValueToLong(element, &value, false) ? std::to_string(value) : std::string("?"));
			} else
				out += " none";
			if (owned)
				ClearLanguageValue(element);
		}
		return out + " ]";
	};
	const std::vector<std::vector<int32_t>> writes = { { 7, 1, 2 }, { 7, 1, 2 }, { 4 }, {}, { 9, 8, 7, 6, 5 }, { 0, -3 } };
	for (uBYTE kind : { uBYTE(lkLongArray), uBYTE(lkIntegerArray), uBYTE(lkRealArray) }) {
		SCOPED_TRACE("kind " + std::to_string(kind));
		const std::string method = "values_sum($g)\nFor ($i;1;" + std::to_string(writes.size()) + ")\nvalues_sum($g)\nEnd for\n$after:=1";
		BothWays([&](bool) {
			std::string outcomes[2];
			for (int road = 0; road < 2; ++road) {
				std::string& seen = outcomes[road];
				size_t calls = 0;
				sHook = [&](CommandCallBlock& ioBlock) {
					uBYTE pascal[256];
					MakeVariableName(VString("g"), pascal);
					if (calls++ == 0) {
						// The variable made an empty array of the kind, as the array commands make it.
						VDataSource* source = GetParamDataSource(ioBlock, 1, false);
						ASSERT_NE(source, nullptr);
						LanguageValue array;
						ASSERT_EQ(MakeLanguageArrayValue(array, kind, 0, 0), kLvOK);
						EXPECT_EQ(source->SetValue(array, int32_t(VDataSource::kNotify | VDataSource::kHandOver)), kDsOK);
						ClearLanguageValue(array);
						source->Release();
						return;
					}
					VQzVariable* variable = fLocals->FindVariable(fContext->GetCollator(), pascal);
					ASSERT_NE(variable, nullptr);
					const uint32_t before = variable->GetCounter();
					const std::vector<int32_t>& values = writes[calls - 2];
					ASSERT_EQ(GetParamKind(ioBlock, 1), kind);
					if (road == 0) {
						ASSERT_TRUE(SetHeldParamNumericArray(ioBlock, 1, values.data(), int32_t(values.size())));
					} else {
						VDataSource* source = GetParamDataSource(ioBlock, 1, false);
						ASSERT_NE(source, nullptr);
						LanguageValue array;
						ASSERT_EQ(source->GetValue(array), kDsOK);
						ASSERT_EQ(ResizeLanguageArrayValue(array, lkUndefined, 0, values.empty() ? 0 : int32_t(values.size()) - 1, false), kLvOK);
						for (size_t n = 0; n < values.size(); ++n)
							SetNumericArrayElementFromLong(array, int32_t(n), values[n]);
						EXPECT_EQ(source->SetValue(array, int32_t(VDataSource::kNotify | VDataSource::kHandOver)), kDsOK);
						ClearLanguageValue(array);
						source->Release();
					}
					seen += " " + picture(variable->GetCell()) + " +" + std::to_string(variable->GetCounter() - before);
				};
				const int16_t code = Run(method);
				sHook = nullptr;
				seen += " code " + std::to_string(code) + " after " + Local("after");
			}
			EXPECT_EQ(outcomes[0], outcomes[1]);
		});
	}
}

// Commands whose syntax ends in optional items and an optional "*" (text_find, and
// text_replace, which makes a text only), in expressions: lone variables and operators passed
// as the walk passes them, with and without the star, each call made once; what the call does
// not match goes to the walk, which raises its error where it would.
TEST_F(CompiledMethodTest, OptionalItemsAndTheStarInCompiledCalls)
{
	struct Case {
		const char* fText;
		std::vector<std::string> fWalked;
		const char* fName; // a variable and its value after the run
		const char* fValue;
		int32_t fCalls;
	};
	const Case cases[] = {
		{ "$p:=text_find(\"b\";\"aBcb\";2;$l)", {}, "p", "2", 1 },
		{ "$p:=text_find(\"b\";\"aBcb\";1;$l;*)", {}, "p", "4", 1 },
		{ "$l:=7\n$p:=text_find(\"b\";\"aBcb\";1;$l;*)+$l", {}, "p", "5", 1 },
		{ "$p:=text_find(\"B\";\"abcb\";*)", {}, "p", "0", 1 },
		{ "$s:=text_replace(\"aBcb\";\"b\";\"x\")", {}, "s", "axcx", 1 },
		{ "$s:=text_replace(\"aBcb\";\"b\";\"x\";1;*)", {}, "s", "aBcx|*", 1 },
		{ "$s:=text_replace(\"aBcb\";\"b\";\"x\";*)+\"!\"", {}, "s", "aBcx|*!", 1 },
		{ "$t:=\"abcabc\"\n$s:=text_replace($t;\"A\";\"-\";1)+text_replace($t;\"A\";\"-\";9;*)", {}, "s", "-bcabcabcabc|*", 2 },
		// A find loop over a text, the star on every call.
		{ "$t:=\"abcabcab\"\n$n:=0\n$p:=text_find(\"b\";$t;1;$l;*)\nWhile ($p>0)\n$n:=$n*10+$p+$l\n$p:=text_find(\"b\";$t;$p+1;$l;*)\nEnd while", {}, "n", "369", 4 },
		// Errors: the body's, an operator the syntax does not take, numbers where texts go (the
		// numbers' way of the line must not take the star for a number).
		{ "$p:=1+text_find(\"!\";\"abc\";1;$l;*)\n$after:=1", {}, "p", "<none>", 1 },
		{ "$p:=text_find(\"b\";\"abc\";>)\n$after:=1", {}, "p", "<none>", 0 },
		{ "$p:=text_find(1;2;*)\n$after:=1", {}, "p", "<none>", 0 },
		{ "$s:=text_replace(\"ab\";\"b\")\n$after:=1", {}, "s", "<none>", 0 },
		// A star for a command that takes values only: the walk's, which takes it for a value.
		{ "$n:=text_length(*)\n$after:=1", { "1: operand Operator" }, "n", "0", 1 },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fText);
		EXPECT_EQ(WalkedLinesOf(c.fText), c.fWalked);
		BothWays([&](bool) {
			const int32_t before = sCommandCalls;
			Run(c.fText);
			EXPECT_EQ(Local(c.fName), c.fValue);
			EXPECT_EQ(sCommandCalls - before, c.fCalls);
		});
		ExpectSameBothWays(c.fText);
	}
}

// Commands matched against their syntax by the call (lone operators and variables) inside other
// calls' arguments: made before the outer call, one deep and two, with and without the star,
// in joins; errors of the inner and the outer bodies and of the syntax mid-line; kinds changing
// under a site, the walk taking the line over after the inner call was made. One passed a
// variable its body may write stays with the walk.
TEST_F(CompiledMethodTest, PlannedCommandsInCallArgumentsLeaveWhatTheWalkLeaves)
{
	struct Case {
		const char* fText;
		std::vector<std::string> fWalked;
		const char* fName; // a variable and its value after the run
		const char* fValue;
		int32_t fCalls;
	};
	const std::vector<std::string> walked{ "1: operand Command" };
	const Case cases[] = {
		{ "$t:=\"a/b/c\"\n$n:=text_length(text_replace($t;\"/\";\"--\"))", {}, "n", "7", 2 },
		{ "$n:=text_length(text_replace(\"aBcb\";\"b\";\"x\";*))", {}, "n", "6", 2 },
		{ "$t:=\"aBcb\"\n$s:=text_substring(text_replace(text_replace($t;\"b\";\"x\");\"c\";\"yy\";*);2;4)", {}, "s", "xyyx", 3 },
		{ "$t:=\"a/b\"\n$s:=\"<\"+text_replace($t;\"/\";\"-\";*)+\":\"+value_to_text(text_length(text_replace($t;\"/\";\"\";1)))+\">\"", {}, "s", "<a-b|*:2>", 4 },
		{ "$t:=\"abab\"\n$s:=text_replace($t;\"a\";\"\")+text_substring(text_replace($t;\"B\";\"cc\";2;*);text_length(text_replace($t;\"b\";\"\")))", {}, "s", "bbbab|*", 5 },
		// Errors: the outer body's after the inner call, the inner body's, an operator the
		// syntax does not take, a number where a text goes.
		{ "$t:=\"!\"\n$n:=1+text_length(text_replace($t;\"x\";\"y\"))\n$after:=1", {}, "n", "<none>", 2 },
		{ "$n:=text_length(value_to_text(text_find(\"!\";\"abc\";*)))\n$after:=1", {}, "n", "<none>", 1 },
		{ "$n:=text_length(text_replace(\"ab\";\"b\";\"x\";>))\n$after:=1", {}, "n", "<none>", 0 },
		{ "$t:=5\n$n:=text_length(text_replace($t;\"b\";\"x\"))\n$after:=1", {}, "n", "<none>", 0 },
		// Kinds changing under the sites: the inner's variable, then the outer's later argument.
		{ "$n:=0\nFor ($i;1;4)\nIf ($i=3)\n$t:=5\nElse\n$t:=\"a/b\"\nEnd if\n$n:=$n+text_length(text_replace($t;\"/\";\"--\"))\nEnd for\n$after:=1", {}, "n", "12", 6 },
		{ "$s:=\"\"\n$k:=2\nFor ($i;1;3)\n$s:=$s+text_substring(text_replace(\"abcd\";\"b\";\"x\";*);$k)\n$k:=\"2\"\nEnd for\n$after:=1", {}, "s", "xcd|*", 4 },
		// A variable the body may write: the walk's.
		{ "$n:=text_length(value_to_text(text_find(\"b\";\"abcb\";1;$l;*)))+$l", walked, "n", "2", 3 },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fText);
		EXPECT_EQ(WalkedLinesOf(c.fText), c.fWalked);
		BothWays([&](bool) {
			const int32_t before = sCommandCalls;
			Run(c.fText);
			EXPECT_EQ(Local(c.fName), c.fValue);
			EXPECT_EQ(sCommandCalls - before, c.fCalls);
		});
		ExpectSameBothWays(c.fText);
	}
}

// Calls writing out variables made again at one site, where its memo matched the shapes before
// (the body called on the cells, the variables found through the run's slots): the values and
// kinds the walk leaves, the variables changing kind or made, typed, elements and process
// variables, lone operators, errors of the body and of the kinds, in expressions and alone.
TEST_F(CompiledMethodTest, OutVariablesOfRepeatedCallsLeaveWhatTheWalkLeaves)
{
	const char* const texts[] = {
		"$n:=0\nFor ($i;1;5)\nIf (text_regular_expression_match(\"b\";\"abcb\";$i;$pos;$len))\n$n:=$n*10+$pos+$len\nEnd if\nEnd for",
		"For ($i;1;4)\n$b:=text_regular_expression_match(\"c\";\"abc\"+text_substring(\"xcz\";1;$i);1;$pos;$len)\n$n:=$n*10+$pos\nEnd for",
		// The variable a text, a real or a boolean before, or changed to one between the calls.
		"$pos:=\"x\"\nFor ($i;1;3)\n$b:=text_regular_expression_match(\"b\";\"ab\";1;$pos;$len)\nEnd for",
		"$pos:=1.5\nFor ($i;1;3)\n$b:=text_regular_expression_match(\"b\";\"ab\";1;$pos;$len)\nIf ($i=2)\n$pos:=\"t\"\nEnd if\nEnd for",
		"$len:=(1=1)\nFor ($i;1;3)\n$b:=text_regular_expression_match(\"b\";\"ab\";1;$pos;$len)\nEnd for\n$after:=1",
		"For ($i;1;4)\n$b:=text_regular_expression_match(\"b\";\"abb\";$i;$pos;$len)\n$len:=\"t\"\n$pos:=$pos+0.5\nEnd for",
		// Process variables as the out variables, made by the first call or there before.
		"<>pos:=0\nFor ($i;1;3)\n$b:=text_regular_expression_match(\"b\";\"abb\";$i;<>pos;$len)\n$n:=$n*10+<>pos\nEnd for",
		"For ($i;1;3)\n$b:=text_regular_expression_match(\"b\";\"abb\";$i;$pos;<>len2)\n$n:=$n*10+<>len2\nEnd for",
		// The text_find's out length, with and without the star.
		"For ($i;1;4)\n$p:=text_find(\"B\";\"abcb\";$i;$len;*)\n$n:=$n*10+$p+$len\nEnd for",
		"For ($i;1;4)\n$p:=text_find(\"b\";\"aBcb\";$i;$len)\n$n:=$n*10+$p\nEnd for",
		"$t:=\"abcabcab\"\n$p:=text_find(\"b\";$t;1;$l;*)\nWhile ($p>0)\n$n:=$n*10+$p+$l\n$p:=text_find(\"b\";$t;$p+1;$l;*)\nEnd while",
		// Alone on their lines.
		"For ($i;1;4)\ntext_regular_expression_match(\"b\";\"abcb\";$i;$pos;$len)\n$n:=$n*10+$pos\nEnd for",
		"For ($i;1;4)\ntext_find(\"B\";\"abcb\";$i;$len;*)\n$n:=$n*10+$len\nEnd for",
		// The body's error and the kinds' errors after calls that went well.
		"For ($i;1;4)\n$b:=text_regular_expression_match(text_substring(\"b!\";1;$i);\"ab\";1;$pos;$len)\n$n:=$n+1\nEnd for",
		"For ($i;1;4)\n$b:=text_regular_expression_match(\"b\";\"ab\";1;$pos;$len)\nIf ($i=2)\n$pos:=object_new(\"a\";1)\nEnd if\n$n:=$n+1\nEnd for",
		"For ($i;1;4)\n$p:=text_find(\"b\";\"ab\";$i;$len;*)+text_find(\"a\";\"ab\";1;$len)\n$n:=$n*10+$p+$len\nEnd for",
		// Constants lent to the calls: of the kinds matched, and of others the walk converts or refuses.
		"For ($i;1;3)\n$p:=text_find(\"b\";\"abcb\";2;$len)+text_find(\"c\";\"abcb\";2.7;$len;*)\n$n:=$n*10+$p\nEnd for",
		"For ($i;1;3)\n$p:=text_find(\"b\";\"abcb\";\"2\";$len)\n$n:=$n+1\nEnd for\n$after:=1",
		"For ($i;1;3)\n$p:=text_find(2;\"a2b\";1;$len)\n$n:=$n+$p\nEnd for\n$after:=1",
	};
	ASSERT_NO_FATAL_FAILURE(ExpectEachSameBothWays(texts));
}

// Group arrays written by a match at one site again and again: sizes growing, shrinking, kept
// and emptied, arrays of each numeric kind and process arrays, an array changing kind between
// the calls, starts of reals to round and a start that is no number mid-loop.
TEST_F(CompiledMethodTest, GroupArraysOfRepeatedMatchesLeaveWhatTheWalkLeaves)
{
	const char* const texts[] = {
		("array_declare_long($p;0)\narray_declare_real($l;3)\nFor ($i;1;7)\n$pat:=\"q\"\nIf ($i%3=1)\n$pat:=\"(a)(x)?(c)\"\nEnd if\nIf ($i%3=2)\n$pat:=\"(b)\"\nEnd if\n"
			"$b:=text_regular_expression_match($pat;\"zac\";1;$p;$l)\n$n:=$n*10+array_size($p)+$p{0}+$l{0}\nEnd for"),
		"array_declare_integer(<>pg;2)\narray_declare_long($l;0)\nFor ($i;1;5)\n$b:=text_regular_expression_match(text_substring(\"(a)(b)(c)\";1;$i*3);\"abc\";1;<>pg;$l)\n$n:=$n*10+array_size(<>pg)\nEnd for\n$x:=<>pg{1}",
		"array_declare_long($p;0)\nFor ($i;1;4)\n$b:=text_regular_expression_match(\"(b)\";\"ab\";1;$p)\nIf ($i=2)\narray_declare_text($p;1)\nEnd if\n$n:=$n+1\nEnd for",
		"array_declare_long($p;0)\nFor ($i;1;4)\n$s:=1\nIf ($i=3)\n$s:=\"x\"\nEnd if\n$b:=text_regular_expression_match(\"(b)\";\"abb\";$s;$p;$l)\n$n:=$n*10+array_size($p)\nEnd for",
		"array_declare_long($p;0)\nFor ($i;1;4)\n$b:=text_regular_expression_match(\"(b)\";\"abbb\";$i+0.5;$p;$l;*)\n$n:=$n*10+$p{0}\nEnd for",
	};
	ASSERT_NO_FATAL_FAILURE(ExpectEachSameBothWays(texts));
}

// One call site meeting arguments whose kinds alternate between calls (each shape kept in the
// site's memo beside the other, a third one taking a kept one's place): the values, kinds and
// errors the walk leaves, in expressions, alone on a line, with out variables and lent constants.
TEST_F(CompiledMethodTest, KindsAlternatingAtOneCallSiteLeaveWhatTheWalkLeaves)
{
	const char* const texts[] = {
		// Two kinds in turn, then three.
		"$s:=\"\"\nFor ($i;1;6)\nIf ($i%2=0)\n$v:=$i\nElse\n$v:=\"t\"+$s\nEnd if\n$s:=$s+value_to_text($v)\nEnd for",
		"$s:=\"\"\nFor ($i;1;9)\nCase of\n: ($i%3=0)\n$v:=$i*0.5\n: ($i%3=1)\n$v:=text_length(\"abc\")\nElse\n$v:=($i>4)\nEnd case\n$s:=$s+value_to_text($v)+\",\"\nEnd for",
		"$n:=0\nFor ($i;1;6)\nIf ($i%2=0)\n$v:=\"abcdef\"\nElse\n$v:=\"xy\"+value_to_text($i)\nEnd if\n$n:=$n*10+text_length(text_substring($v;2;$i))\nEnd for",
		// Arguments the walk converts or refuses every other call, and a kind the site never
		// matched as it stood.
		"$n:=0\nFor ($i;1;6)\nIf ($i%2=0)\n$w:=2\nElse\n$w:=\"2\"\nEnd if\n$n:=$n+text_length(text_substring(\"abcdef\";$w))\nEnd for\n$after:=1",
		"$n:=0\nFor ($i;1;6)\nIf ($i%2=0)\n$v:=\"ab\"\nElse\n$v:=$i\nEnd if\n$n:=$n+text_length($v)\nEnd for\n$after:=1",
		"$n:=0\nFor ($i;1;5)\nIf ($i=3)\n$v:=object_new(\"a\";1)\nElse\n$v:=value_to_text($i)\nEnd if\n$n:=$n+text_length($v)\nEnd for\n$after:=1",
		// Alone on its line, and with out variables changing kind in turn.
		"For ($i;1;6)\nIf ($i%2=0)\n$v:=$i\nElse\n$v:=\"t\"\nEnd if\nvalue_to_text($v)\n$n:=$n+1\nEnd for",
		"$n:=0\nFor ($i;1;6)\nIf ($i%2=0)\n$len:=\"x\"\nElse\n$len:=0.5\nEnd if\n$p:=text_find(\"b\";\"abcb\";$i%3+1;$len)\n$n:=$n*10+$p+$len\nEnd for",
		"For ($i;1;6)\nIf ($i%2=0)\n$at:=$i\nElse\n$at:=\"1\"\nEnd if\n$b:=text_regular_expression_match(\"b\";\"abcb\";1;$pos;$len)\n$n:=$n*10+$pos+text_find(\"c\";\"abcb\";$at)\nEnd for\n$after:=1",
	};
	ASSERT_NO_FATAL_FAILURE(ExpectEachSameBothWays(texts));
}

// A command that writes its variables only (the regular-expression match) inside expressions
// and conditions: its variables passed by reference, written once by the one call; a variable
// read on the line before a call that may write it leaves the line to the walk; a line the walk
// takes over after the call ran takes its result and does not call it again.
TEST_F(CompiledMethodTest, CommandsThatWriteTheirVariablesInCompiledExpressions)
{
	struct Case {
		const char* fText;
		std::vector<std::string> fWalked;
		std::vector<std::pair<const char*, const char*>> fLocals; // variables and their values after the run
		int32_t fCalls;
	};
	const Case cases[] = {
		{ "$b:=text_regular_expression_match(\"b\";\"abcb\";2;$pos;$len)", {}, { { "b", "True" }, { "pos", "2" }, { "len", "1" } }, 1 },
		{ "$pos:=9\n$len:=9\n$b:=text_regular_expression_match(\"x\";\"abc\";1;$pos;$len)", {}, { { "b", "False" }, { "pos", "0" }, { "len", "0" } }, 1 },
		{ "$b:=text_regular_expression_match(\"abc\";\"abc\")", {}, { { "b", "True" } }, 1 },
		{ "$b:=text_regular_expression_match(\"b\";\"abcb\";3;$pos;*)", {}, { { "b", "True" }, { "pos", "4" } }, 1 },
		{ "$n:=0\nIf (text_regular_expression_match(\"cb\";\"abcb\";1;$pos;$len))\n$n:=$pos*10+$len\nEnd if", {}, { { "n", "32" } }, 1 },
		// A match loop: the condition's call writes what the body reads.
		{ "$t:=\"abcabcab\"\n$n:=0\n$p:=1\nWhile (text_regular_expression_match(\"b\";$t;$p;$at;$l))\n$n:=$n*10+$at\n$p:=$at+$l\nEnd while", {},
			{ { "n", "258" }, { "at", "0" }, { "p", "9" } }, 4 },
		// Two calls on a line writing the same variable; one writing a variable its value
		// arguments read.
		{ "$b:=text_regular_expression_match(\"a\";\"xa\";1;$pos) & text_regular_expression_match(\"b\";\"xxb\";1;$pos)", {}, { { "b", "True" }, { "pos", "3" } }, 2 },
		{ "$pos:=2\n$b:=text_regular_expression_match(\"a\";\"aaxa\";$pos+1;$pos)", {}, { { "b", "True" }, { "pos", "4" } }, 1 },
		// A variable read before a call that may write it: the walk's. One it does not write,
		// or read after the call: compiled.
		{ "$pos:=5\n$b:=($pos=5) & text_regular_expression_match(\"b\";\"ab\";1;$pos)", { "2: variable before a call" }, { { "b", "True" }, { "pos", "2" } }, 1 },
		{ "$x:=1\n$b:=($x=1) & text_regular_expression_match(\"b\";\"ab\";1;$pos) & ($pos=2)", {}, { { "b", "True" }, { "pos", "2" } }, 1 },
		{ "$l:=7\n$p:=$l+text_find(\"b\";\"aBcb\";1;$l;*)", { "2: variable before a call" }, { { "p", "11" }, { "l", "1" } }, 1 },
		// The call ran, then the walk takes the line: its result taken, its variables not
		// written again, the error the walk raises after it.
		{ "$pos:=0\n$n:=text_regular_expression_match(\"b\";\"ab\";1;$pos)+1\n$after:=1", {}, { { "n", "<none>" }, { "pos", "2" } }, 1 },
		{ "$b:=text_regular_expression_match(\"b\";\"ab\";1;$pos;$len) & (text_length(\"!\")=1)\n$after:=1", {}, { { "b", "<none>" }, { "len", "1" } }, 2 },
		// The body's error; a value where a variable goes (the walk's error, no call).
		{ "$b:=text_regular_expression_match(\"!\";\"ab\";1;$pos)\n$after:=1", {}, { { "b", "<none>" }, { "pos", "<none>" } }, 1 },
		{ "$b:=text_regular_expression_match(\"b\";\"ab\";1;3)\n$after:=1", {}, { { "b", "<none>" } }, 0 },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fText);
		EXPECT_EQ(WalkedLinesOf(c.fText), c.fWalked);
		BothWays([&](bool) {
			const int32_t before = sCommandCalls;
			Run(c.fText);
			for (const auto& [name, value] : c.fLocals)
				EXPECT_EQ(Local(name), value) << name;
			EXPECT_EQ(sCommandCalls - before, c.fCalls);
		});
		ExpectSameBothWays(c.fText);
	}
}


// Dates and times in compiled lines: literals, variables, the operators the walk gives them
// and their errors, in loops, conditions and commands' arguments, as the walk leaves them.
TEST_F(CompiledMethodTest, DatesAndTimesInCompiledLines)
{
	struct Case {
		const char* fText;
		const char* fName; // a variable and its value after the run
		const char* fValue;
	};
	const Case cases[] = {
		// date + long, long + date, date - long, date - date, across months and years
		{ "$d:=!2024-02-27!\n$i:=3\n$e:=$d+$i\n$f:=2+$d\n$g:=$d-60\n$n:=$e-$d", "n", "3" },
		{ "$d:=!2023-12-31!\nFor ($i;1;40)\n$d:=$d+1\nEnd for\n$n:=$d-!2023-12-31!", "n", "40" },
		{ "$d:=!2024-03-01!\n$d:=$d-1\n$r:=$d+1.6", "r", "2024-3-2" },
		// null dates: arithmetic on them, them as results, comparisons
		{ "$z:=!0-0-0!\n$a:=$z+1\n$b:=$z-1\n$n:=!2024-01-01!-$z\n$m:=$z-!2024-01-01!\n$c:=($z=!0-0-0!)", "c", "True" },
		// comparisons of dates and of times, in conditions too
		{ "$d:=!2024-05-01!\n$a:=$d<!2024-05-02!\n$b:=$d>=($d+0)\n$c:=$d#!2024-05-01!\nIf ($d<=!2024-12-31!)\n$y:=1\nEnd if", "y", "1" },
		{ "$d:=!2024-01-01!\n$n:=0\nWhile ($d<!2024-03-01!)\n$d:=$d+7\n$n:=$n+1\nEnd while", "n", "9" },
		{ "$t:=?10:00:00?\n$u:=?09:59:59?\n$a:=$t>$u\n$b:=$t=36000\n$c:=$u<($t-1)\n$e:=$u<$t-1", "c", "False" },
		// time arithmetic: by times and numbers, past a day and below zero, * and /, past the
		// long's range (wrapped, as the walk gives it)
		{ "$t:=?23:59:30?\n$u:=$t+?00:01:00?\n$v:=$t+45\n$w:=?00:00:10?-?00:00:20?\n$x:=$t*2\n$y:=$t/4\n$z:=$t%3600", "w", "time -10" },
		{ "$t:=?00:00:00?\nFor ($i;1;30)\n$t:=$t+3600\nEnd for\n$s:=$t+0.4", "s", "108000.4" },
		{ "$t:=?500000:00?\n$u:=$t+$t\n$v:=$t+?500000:00?\n$w:=$t*$t", "v", "time -694967296" },
		// in text lines, through value_to_text with and without a format
		{ "$d:=!2024-02-27!\n$s:=\"\"\nFor ($i;1;3)\n$s:=$s+value_to_text($d+$i;3)+\",\"\nEnd for\n$s:=$s+value_to_text(?01:02:03?)+value_to_text($d-!2024-01-01!)", "s", "2024-2-28|3,2024-2-29|3,2024-3-1|3,time 372357" },
		// dates and times given to commands: as the syntax takes them, or refused by it
		{ "$t:=?00:00:02?\n$d:=!2024-01-05!\n$s:=text_substring(\"abcdef\";$t+1;2)+value_to_text($d+1)+value_to_text($t;3)", "s", "cd2024-1-6time 2|3" },
		{ "$d:=!2024-01-05!\n$s:=text_substring(\"abcdef\";$d+1;2)\n$after:=1", "s", "<none>" },
		// what the operators refuse: the walk's error, its number and offset, lines after it
		{ "$d:=!2024-02-27!\n$e:=$d*$d\n$after:=1", "e", "<none>" },
		{ "$d:=!2024-02-27!\n$e:=$d+!2024-01-01!\n$after:=1", "e", "<none>" },
		{ "$d:=!2024-02-27!\n$e:=$d+\"x\"\n$after:=1", "e", "<none>" },
		{ "$t:=?01:00:00?\n$e:=$t+!2024-01-01!\n$after:=1", "e", "<none>" },
		{ "$d:=!2024-02-27!\n$b:=$d<?01:00:00?\n$after:=1", "b", "<none>" },
	};
	for (const Case& c : cases)
		ExpectCompiledLeaves(c.fText, c.fName, c.fValue);
}


// Comparisons of texts read both texts where they are, by the general operator's comparison:
// without diacritics, the wildcard on either side, texts of plain ASCII and texts that need
// the full collation alike, between variables and with constants.
TEST_F(CompiledMethodTest, TextComparisonsInCompiledLines)
{
	struct Case {
		const char* fLeft;
		const char* fOperator;
		const char* fRight;
		bool fAnswer;
	};
	const Case cases[] = {
		{ "abc", "=", "ABC", true },
		{ "abc", "#", "abd", true },
		{ "abc", "<", "abd", true },
		{ "ab", "<", "abc", true },
		{ "abc", "<=", "ab", false },
		{ "B", ">", "a", true },
		{ "a-b", "<", "ab", true }, // punctuation weighs less than letters
		{ "a b", "=", "ab", false },
		{ "Z9", ">=", "z9", true },
		{ "", "=", "", true },
		{ "", "<", "a", true },
		{ "caf\u00E9", "=", "CAFE", true }, // accents and case do not count
		{ "cafe", "<", "caf\u00E9s", true },
		{ "e\u0301t\u00E9", "=", "ETE", true }, // a combining accent
		{ "\u0153uvre", "=", "oeuvre", true }, // a ligature weighs its letters
		{ "\uFB01n", "=", "FIN", true },
		{ "stra\u00DFe", "=", "STRASSE", true },
		{ "a\u00ADb", "=", "ab", true }, // an ignorable character
		{ "\U0001F600a", "<", "\U0001F601", true }, // surrogate pairs
		{ "\U0001F600", "=", "\U0001F600", true },
		{ "x\U0001F600", "#", "x", true },
		{ "abc", "=", "a@", true }, // the wildcard
		{ "abc", "=", "@c", true },
		{ "abc", "=", "@B@", true },
		{ "abc", "=", "@d@", false },
		{ "abc", "=", "ABC@", true },
		{ "a@", "=", "abc", false }, // a pattern on the left only for an order
		{ "abc", "<", "b@", true },
		{ "abc", "<=", "a@", true },
		{ "abc", ">", "a@", false },
		{ "a@", ">=", "abc", true },
		{ "Caf\u00E9 noir", "=", "ca@NOIR", true },
		{ "", "=", "@", true },
		{ "\u00E9t\u00E9", "=", "@T\u00C9", true },
	};
	for (const Case& c : cases) {
		const std::string left = std::string("\"") + c.fLeft + "\"";
		const std::string right = std::string("\"") + c.fRight + "\"";
		// Constants on either side, variables on both, and the comparison as a condition.
		const std::string text = "$a:=" + left + "\n$b:=" + right + "\n$x:=$a" + c.fOperator + "$b\n$y:=$a" + c.fOperator + right + "\n$z:=" + left + c.fOperator
			+ "$b\n$w:=0\nIf ($a" + c.fOperator + "$b)\n$w:=1\nEnd if\n$v:=0\nIf (" + left + c.fOperator + "$b)\n$v:=1\nEnd if\n$u:=0\nIf ($a" + c.fOperator + right
			+ ")\n$u:=1\nEnd if";
		SCOPED_TRACE(text);
		EXPECT_EQ(WalkedLinesOf(text), std::vector<std::string>{});
		const char* answer = c.fAnswer ? "True" : "False";
		BothWays([&](bool) {
			Run(text);
			EXPECT_EQ(Local("x"), answer);
			EXPECT_EQ(Local("y"), answer);
			EXPECT_EQ(Local("z"), answer);
			EXPECT_EQ(Local("w"), c.fAnswer ? "1" : "0");
			EXPECT_EQ(Local("v"), c.fAnswer ? "1" : "0");
			EXPECT_EQ(Local("u"), c.fAnswer ? "1" : "0");
		});
		ExpectSameBothWays(text);
	}
	// Conditions of two operands that are not both texts, or texts in While and Case of lines,
	// in parameters and in elements read in For each: the walk's answers and errors.
	AddMethod("istext", "$0:=0\nIf ($1=$2)\n$0:=1\nEnd if");
	const char* const kinds[] = {
		"$t:=\"7\"\n$n:=0\nIf ($t=7)\n$n:=1\nEnd if\n$after:=1",
		"$n:=0\nIf ($missing=\"a\")\n$n:=1\nEnd if\n$after:=1",
		"$d:=!2024-01-02!\n$n:=0\nIf ($d=\"a\")\n$n:=1\nEnd if\n$after:=1",
		"$t:=\"\"\n$i:=0\nWhile ($t#\"aaaa\")\n$t:=$t+\"a\"\n$i:=$i+1\nEnd while",
		"$t:=\"B\"\nCase of\n: ($t<\"a\")\n$n:=1\n: ($t=\"b\")\n$n:=2\nElse\n$n:=3\nEnd case",
		"$n:=istext(\"Ab\";\"aB\")\n$m:=istext(\"a\";\"b\")",
		"$c:=collection_create(\"w7\";\"W7\";\"w70\";\"x\";1;\"w7\")\n$n:=0\nFor each ($t;$c)\nIf ($t=\"w7\")\n$n:=$n+1\nEnd if\nEnd for each\n$after:=1",
	};
	fDatabase.SetAcceptsDotSyntax(true);
	for (const char* text : kinds)
		ExpectSameBothWays(text);
	BothWays([&](bool) {
		ASSERT_EQ(Run(kinds[3]), 0);
		EXPECT_EQ(Local("i"), "4");
		ASSERT_EQ(Run(kinds[4]), 0);
		EXPECT_EQ(Local("n"), "2");
		ASSERT_EQ(Run(kinds[5]), 0);
		EXPECT_EQ(Local("n") + " " + Local("m"), "1 0");
	});
	// A text compared with itself, and a comparison inside a longer expression.
	const std::string more = "$a:=\"Abc\"\n$x:=$a=$a\n$y:=($a+\"d\")>\"abc\"\n$n:=0\nCase of\n: ($a=\"ab@\")\n$n:=1\nElse\n$n:=2\nEnd case";
	BothWays([&](bool) {
		Run(more);
		EXPECT_EQ(Local("x"), "True");
		EXPECT_EQ(Local("y"), "True");
		EXPECT_EQ(Local("n"), "1");
	});
	ExpectSameBothWays(more);
}

// Lines that store one character of a text into a local ("$c:=$t[[i]]"), compiled and through
// the walk: the local's buffer written again while nothing else holds it, and left as it is
// once another variable, an object, a collection or a text built from it shares it; indexes
// that are operands of every kind and source, with whole constants added or taken away, out
// of the text or out of range; targets that held other kinds, declared ones, process and
// interprocess variables; and the errors those raise with and without an error method. Also
// characters compared with one-unit constants, and values with text constants among their
// operands, which the number path never takes.

#include "WalkAgreement.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

using qztest::EdgeCase;
using qztest::ExpectSameListingBothWays;
using qztest::ExpectWalkAndCompiledAgree;

using qztest::Made;

// "a", "é", "b", the two halves of U+1F600, "c".
const std::string kText = "$t:=\"a\xC3\xA9" "b\xF0\x9F\x98\x80" "c\"\n";

// Each character stored into a local that keeps what it held in every holder it was given to:
// a copy in another local, an object's property, a collection's element, a text it was added
// to, and the text read from when it is the local assigned.
TEST(CompiledCharacterLines, StoredCharactersLeaveTheirHoldersAsTheyWere)
{
	const std::vector<EdgeCase> cases = {
		// Copied each turn to another local and into a collection; the last copy kept.
		{ Made(kText + "$c:=\"\"\n$l:=collection_create()\n$all:=\"\"\nFor ($i;1;6)\n$c:=$t[[$i]]\n$kept:=$c\n$l.push($c)\n$all:=$all+$c\nEnd for\n$c:=$t[[1]]\n"
					   "$joined:=\"\"\nFor each ($x;$l)\n$joined:=$joined+$x+\",\"\nEnd for each\n$after:=$kept+\"/\"+$c+\"/\"+$all\n"),
			{ "$l=[\"a\",\"\xC3\xA9\",\"b\",\"\\ud83d\",\"\\ude00\",\"c\"]", "$after=c/a/a\xC3\xA9" "b\xF0\x9F\x98\x80" "c" } },
		// An object's property set from it, then the local written again; a text added to it first.
		{ "$t:=\"pqrs\"\n$c:=\"\"\n$o:=object_create()\n$c:=$t[[1]]\n$o.first:=$c\n$c:=$t[[2]]\n$w:=$c\n$w:=$w+\"!\"\n$c:=$t[[3]]\n$after:=$o.first+$w+$c\n", { "$after=pq!r" } },
		// The local read from is the one assigned, a long text and a one-unit one.
		{ "$c:=\"xyz\"\n$c:=$c[[3]]\n$d:=\"k\"\n$d:=$d[[1]]\n$after:=$c+$d\n", { "$after=zk" } },
		// A word built a character at a time, the character local overwritten after each piece.
		{ "$t:=\"ab cd  e\"\n$w:=\"\"\n$ch:=\"\"\n$words:=\"\"\nFor ($i;1;text_length($t))\n$ch:=$t[[$i]]\nIf ($ch=\" \")\n$words:=$words+$w+\";\"\n$w:=\"\"\nElse\n$w:=$w+$ch\nEnd if\nEnd for\n$words:=$words+$w\n",
			{ "$words=ab;cd;;e" } },
	};
	ExpectWalkAndCompiledAgree("qz-charline-holders", cases, {}, true);
}

// Indexes of each source and kind, with whole constants added or taken away: in the text, at
// its edges and past them (noted, the run going on), reals that round, and sums past the range
// of a long.
TEST(CompiledCharacterLines, IndexesAsInTheWalk)
{
	const std::vector<EdgeCase> cases = {
		{ Made(kText + "$c:=\"-\"\n$s:=\"\"\nFor ($i;0;7)\n$c:=$t[[$i+1]]\n$s:=$s+$c\nEnd for\n$after:=$s\n"), { "$after=a\xC3\xA9" "b\xF0\x9F\x98\x80" "ccc", "<>lines=7:53 7:53 " } },
		{ Made(kText + "$c:=\"-\"\n$s:=\"\"\nFor ($i;1;8)\n$c:=$t[[$i-2+1]]\n$s:=$s+$c\nEnd for\n$after:=$s\n"), { "$after=-a\xC3\xA9" "b\xF0\x9F\x98\x80" "cc", "<>lines=7:53 7:53 " } },
		// Reals: whole, rounding alone, rounding after a constant (2.5+1 is 3.5), a constant 1.0.
		{ Made("$t:=\"abcdef\"\n$c:=\"-\"\n$r:=2.0\n$c:=$t[[$r]]\n$a:=$c\n$r:=2.6\n$c:=$t[[$r]]\n$b:=$c\n$r:=2.5\n$c:=$t[[$r+1]]\n$d:=$c\n$n:=5\n$c:=$t[[$n-1.0]]\n$after:=$a+$b+$d+$c\n"),
			{ "$after=bcdd", "<>lines=" } },
		// A constant index, a text, a boolean, a date; past the range of a long.
		{ Made(kText + "$c:=\"-\"\n$c:=$t[[6]]\n$a:=$c\n$k:=\"2\"\n$c:=$t[[$k]]\n$b:=$c\n$f:=boolean_true\n$c:=$t[[$f]]\n$n:=2147483647\n$c:=$t[[$n+1]]\n$c:=$t[[$n-2147483646]]\n$after:=$a+$b+$c\n"),
			{ "$after=cca", "<>lines=8:7 11:7 13:53 " } },
		// Out of the text: 0, past the end, a negative index, an empty text; each noted.
		{ "$t:=\"ab\"\n$e:=\"\"\n$c:=\"x\"\n$i:=0\n$c:=$t[[$i]]\n$c:=$t[[$i+3]]\n$c:=$t[[$i-1]]\n$c:=$e[[$i+1]]\n$after:=$c\n", { "$after=x", "<>lines=7:53 8:53 9:53 10:53 " } },
	};
	ExpectWalkAndCompiledAgree("qz-charline-indexes", cases, {}, true);
}

// The same line run again while what it reads and writes changes kind: the target a number, an
// object, nothing, a declared text; the text read a number or never set; process and
// interprocess variables on either side.
TEST(CompiledCharacterLines, KindsChangingBetweenRuns)
{
	const std::vector<EdgeCase> cases = {
		{ "$p:=\"uvwxyz\"\n$k:=\"\"\nFor ($i;1;6)\nCase of\n: ($i%3=0)\n$v:=$i\n: ($i%3=1)\n$v:=object_create(\"n\";$i)\nEnd case\n$v:=$p[[$i]]\n$k:=$k+$v\nEnd for\n", { "$k=uvwxyz" } },
		// The text read turns into a number for a run, then back.
		{ "$t:=\"abc\"\n$c:=\"\"\n$k:=\"\"\nFor ($i;1;3)\nIf ($i=2)\n$t:=42\nEnd if\nIf ($i=3)\n$t:=\"xyz\"\nEnd if\n$c:=$t[[$i]]\n$k:=$k+$c\nEnd for\n", { "$k=aaz" } },
		// A declared text local, a process and an interprocess variable as targets and sources.
		{ "variable_declare_text($d)\n$t:=\"mno\"\n$d:=\"\"\nFor ($i;1;3)\n$d:=$t[[$i]]\nEnd for\npv:=\"\"\n<>iv:=\"\"\nFor ($i;1;3)\npv:=$t[[$i]]\n<>iv:=$t[[$i]]\nEnd for\n<>src:=\"RST\"\npt:=\"UVW\"\n$c:=\"\"\n$c:=<>src[[2]]\n$e:=$c\n$c:=pt[[3]]\n$after:=$d+pv+<>iv+$e+$c\n",
			{ "$after=oooSW" } },
		// A number, a variable never set, an object read from: the walk's errors, the target kept.
		{ "$c:=\"q\"\n$n:=12\n$c:=$n[[1]]\n$c:=$missing[[1]]\n$o:=object_create()\n$c:=$o[[1]]\n$after:=$c\n", { "$after=q" } },
	};
	ExpectWalkAndCompiledAgree("qz-charline-kinds", cases, {}, true);
}

// Without an error method the first character out of the text stops the run at its line; a
// character line in a method called with the text as a parameter copied to a local.
TEST(CompiledCharacterLines, StopsAndCalledMethods)
{
	ExpectSameListingBothWays("qz-charline-stop", "s",
		{ "$t:=\"ab\"\n$c:=\"\"\n$s:=\"\"\nFor ($i;1;5)\n$c:=$t[[$i]]\n$s:=$s+$c\nEnd for\n$after:=1\n", "$t:=\"ab\"\n$c:=\"z\"\n$c:=$t[[1]]\n$c:=$t[[1-3]]\n$after:=2\n" }, {}, true);
	const std::vector<qztest::CalledMethod> called = {
		{ "reverse", "$t:=$1\n$c:=\"\"\n$r:=\"\"\nFor ($i;text_length($t);1;-1)\n$c:=$t[[$i]]\n$r:=$r+$c\nEnd for\n$0:=$r\n" },
		// The index a parameter, alone and with a constant.
		{ "pick", "$t:=$1\n$c:=\"-\"\n$c:=$t[[$2]]\n$d:=\"-\"\n$d:=$t[[$2-1]]\n$0:=$c+$d\n" },
	};
	const std::vector<EdgeCase> cases = {
		{ "$a:=reverse(\"abc\")\n$b:=reverse(\"\")\n$c:=reverse($a)\n$after:=$a+\"/\"+$b+\"/\"+$c\n", { "$after=cba//abc" } },
		{ "$a:=pick(\"xyz\";2)\n$b:=pick(\"xyz\";1)\n$c:=pick(\"xyz\";4)\n$d:=pick(\"xyz\";2.5)\n$after:=$a+\"/\"+$b+\"/\"+$c+\"/\"+$d\n", {} },
	};
	ExpectWalkAndCompiledAgree("qz-charline-called", cases, called, true);
}

// Characters read from a parameter's text where it is ("$1[[$i]]"), in a callee's values and
// conditions: places out of the text, a parameter of another kind or missing, the parameter
// changed under the loop, $0's own characters, real places that round.
TEST(CompiledCharacterLines, CharactersOfParameters)
{
	const std::vector<qztest::CalledMethod> called = {
		{ "chars", "$0:=\"\"\nFor ($i;0;text_length($1)+1)\n$0:=$0+$1[[$i]]+\".\"\nEnd for\n" },
		{ "firsts", "$0:=$1[[1]]+$2[[2]]\n" },
		{ "second", "$0:=$1[[2]]+\"|\"+$2\n" },
		{ "count", "$n:=0\nFor ($i;1;text_length($1))\nIf ($1[[$i]]=\"a\")\n$n:=$n+1\nEnd if\nEnd for\n$0:=$n\n" },
		{ "grow", "$0:=\"\"\nFor ($i;1;3)\n$1:=$1+\"x\"\n$c:=$1[[$i]]\n$0:=$0+$c\nEnd for\n" },
		{ "res", "$0:=\"hey\"\n$0:=$0[[2]]+$0[[3]]+$1[[2.6]]+$1[[1.4]]\n" },
	};
	const std::vector<EdgeCase> cases = {
		{ "$a:=chars(\"abc\")\n$b:=chars(\"\")\n$c:=firsts(\"ab\";\"cd\")\n$f:=count(\"banana\")\n$g:=grow(\"ab\")\n$h:=res(\"pqr\")\n$s:=second(\"ab\";\"cd\")\n"
		  "$after:=$a+\"/\"+$b+\"/\"+$c+\"/\"+value_to_text($f)+\"/\"+$g+\"/\"+$h+\"/\"+$s\n",
			{ "<>lines=3:53 3:53 3:53 3:53 ", "$after=a.b.c.//ad/3/abx/eyrp/b|cd" } },
		{ "$d:=firsts(5;\"cd\")\n$e:=firsts(\"ab\")\n$after:=value_type_code($d)+value_type_code($e)\n", { "<>lines=1:8 1:15 " } },
	};
	ExpectWalkAndCompiledAgree("qz-charline-parameters", cases, called, true);
	// Each callee compiled whole: qzlang tells none of its lines as the walk's.
	qztest::TempFolder folder("qz-charline-parameters-walked");
	std::string methods;
	for (const qztest::CalledMethod& method : called) {
		qztest::WriteFile(folder.Path(method.fName + ".qz"), method.fText);
		methods += " --method " + qztest::Quote(method.fName + "=" + method.fName + ".qz");
	}
	qztest::WriteFile(folder.Path("main.qz"), "$x:=1\n");
	const qztest::CommandResult told = qztest::RunCommand("cd " + qztest::Quote(folder.GetPath().string()) + " && " + qztest::Quote(QZ_QZLANG_PATH) + " --dot run --walked" + methods + " main.qz 2>&1");
	EXPECT_EQ(told.fOutput.find("walked"), std::string::npos) << told.fOutput;
}

// A character position on the left is a position whatever its value: -1 as any other one out
// of the text raises 53 and leaves the text as it was (never the whole variable's assignment),
// on a local, an array's element, a parameter and an object's property, literal or computed.
TEST(CompiledCharacterLines, PositionsOnTheLeftOutOfTheText)
{
	const std::vector<qztest::CalledMethod> called = {
		{ "setchar", "$1[[$2]]:=\"x\"\n$0:=$1\n" },
	};
	const std::vector<EdgeCase> cases = {
		{ "$t:=\"abc\"\n$t[[-1]]:=\"x\"\n$t[[0]]:=\"y\"\n$t[[4]]:=\"z\"\n$t[[-5]]:=\"w\"\n$t[[2]]:=\"Q\"\n$after:=$t\n",
			{ "<>lines=4:53 5:53 6:53 7:53 ", "$after=aQc" } },
		{ "$t:=\"abc\"\n$i:=-1\n$t[[$i]]:=\"x\"\n$t[[$i+4]]:=\"R\"\n$r:=-1.0\n$t[[$r]]:=\"y\"\n$after:=$t\n", { "<>lines=5:53 8:53 ", "$after=abR" } },
		{ "array_declare_text($a;2)\n$a{1}:=\"ab\"\n$a{1}[[-1]]:=\"x\"\n$a{1}[[2]]:=\"y\"\n$after:=$a{1}\n", { "<>lines=5:53 ", "$after=ay" } },
		{ "$a:=setchar(\"abc\";-1)\n$b:=setchar(\"abc\";3)\n$after:=$a+\"/\"+$b\n", { "<>lines=1:53 ", "$after=abc/abx" } },
		{ "$o:=object_create(\"s\";\"abc\")\n$o.s[[-1]]:=\"x\"\n$o.s[[-5]]:=\"y\"\n$o.s[[9]]:=\"z\"\n$o.s[[1]]:=\"Q\"\n$after:=$o.s\n",
			{ "<>lines=4:53 ", "$after=Qbc" } },
	};
	ExpectWalkAndCompiledAgree("qz-charline-left", cases, called, true);
}

// Characters compared with one-unit constants by = and #: the same unit, another case, other
// plain units, accented and non-Latin units, a half of a surrogate pair, the wildcard, and units
// the collation gives no weight of their own.
TEST(CompiledCharacterLines, OneUnitComparisonsAsInTheWalk)
{
	const std::vector<std::string> constants = { " ", "a", "E", "-", "@", "\t", "\xC3\xA6", "\xC3\xA9", "z" };
	std::string method = "$t:=\"aAbB e\xC3\xA9\xC3\x89-\t@\xC3\x86\xC3\xA6zZ\xCE\xB1\xF0\x9F\x98\x80.\"\n$r:=\"\"\n$ch:=\"\"\nFor ($i;1;text_length($t))\n$ch:=$t[[$i]]\n";
	for (const std::string& constant : constants)
		for (const char* op : { "=", "#" })
			method += "If ($ch" + std::string(op) + "\"" + constant + "\")\n$r:=$r+\"1\"\nElse\n$r:=$r+\"0\"\nEnd if\n";
	method += "$r:=$r+\"|\"\nEnd for\n";
	const std::vector<EdgeCase> cases = {
		{ Made(method), {} },
		// The character a number or nothing for a run: the walk's errors, noted on their line.
		{ "$ch:=\"a\"\n$k:=\"\"\nFor ($i;1;3)\nIf ($i=2)\n$ch:=5\nEnd if\nIf ($i=3)\n$ch:=\"b\"\nEnd if\nIf ($ch=\"b\")\n$k:=$k+\"y\"\nElse\n$k:=$k+\"n\"\nEnd if\nEnd for\n", { "$k=nny" } },
	};
	ExpectWalkAndCompiledAgree("qz-charline-compare", cases, {}, true);
}

// Values with a text constant among their operands, stored over locals of each kind: texts,
// a number added to a text (the walk's error), a comparison of a number with a text, and a
// property read by a text key, which stays a number.
TEST(CompiledCharacterLines, ValuesWithTextConstantsAsInTheWalk)
{
	const std::vector<EdgeCase> cases = {
		{ "$n:=5\n$w:=3\n$w:=\"\"\n$w:=$w+\"x\"\n$n:=\"a\"+\"b\"\n$m:=4\n$e:=$m+\"a\"\n$f:=\"a\"+$m\n$g:=($m=\"a\")\n$o:=object_create(\"k\";2)\n$p:=$o[\"k\"]+1\n$after:=$w+$n+value_to_text($p)\n",
			{ "$after=xab3" } },
	};
	ExpectWalkAndCompiledAgree("qz-charline-textvalues", cases, {}, true);
}

} // namespace

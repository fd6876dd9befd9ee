// The locals of a callee called again and again from compiled lines, against the walk: each call
// starts without the last one's locals, recursion gives each call its own, a local changes kind
// from call to call, locals made in another order than the last call's, cleared or declared in
// the call or first made in a later call, texts from the caller's constants kept in a local,
// locals declared of each plain kind, and callees called from a line.

#include "WalkAgreement.h"

#include <algorithm>
#include <sstream>

namespace {

using qztest::CalledMethod;
using qztest::EdgeCase;
using qztest::ExpectWalkAndCompiledAgree;
using qztest::Quote;
using qztest::RunCommand;
using qztest::TempFolder;
using qztest::WriteFile;
using qztest::CommandResult;

const std::vector<CalledMethod> kCallees = {
	{ "stale", "$was:=value_is_undefined($r)\n$r:=$1\n$0:=value_to_text($was)+$r\n" },
	{ "fact", "$m:=$1\nIf ($m<2)\n  $0:=1\nElse\n  $0:=$m*fact($m-1)\nEnd if\n" },
	{ "grow", "$s:=$1\nIf (text_length($s)<4)\n  $0:=grow($s+\"a\")+\"/\"+$s\nElse\n  $0:=$s\nEnd if\n" },
	{ "kinds", "$v:=$1\n$0:=value_to_text($v)\n" },
	{ "order", "If ($1>0)\n  $a:=\"p\"\n  $b:=$2\nElse\n  $b:=$2\n  $a:=\"n\"\nEnd if\n$0:=$a+$b\n" },
	{ "lent", "$r:=$2\n$0:=$r\n" },
	{ "cleared", "$a:=\"q\"\nvariable_clear($a)\n$b:=$1\n$a:=$b+\"!\"\n$0:=$a\n" },
	{ "declared", "$x:=$1\nvariable_declare_text($y)\n$y:=$x+\"?\"\n$0:=$y\n" },
	{ "inner", "$t:=$1+\"<\"\n$0:=$t\n" },
	{ "outer", "$u:=inner($1)\n$w:=inner($u)\n$0:=$w+$u\n" },
	{ "note", "$line:=$1+\":\"+$2\n<>log:=<>log+$line+\" \"\n" },
	{ "shift", "If ($1=3)\n  $a:=\"a\"\nEnd if\n$b:=$2\n$c:=$b+\"c\"\n$0:=value_to_text(value_is_undefined($a))+$b+$c\n" },
	{ "late", "If ($1>1)\n  $0:=$z+\"!\"\nEnd if\n$z:=\"z\"\n$0:=$z\n" },
	{ "add_to", "$1->:=$1->+$2\n" },
	{ "pointee", "$n:=$1\n$m:=$n*2\nIf ($1%2=0)\n  add_to(->$n;5)\nEnd if\n$0:=$n+$m\n" },
	{ "formula", "$y:=$1\n$s:=\"t\"\nformula_execute(\"$y:=$y*10\")\n$0:=value_to_text($y)+$s\n" },
	{ "formula_made", "$a:=$1\nformula_execute(\"$b:=$a+1\")\n$0:=$b\n" },
	{ "listed", "$t:=$2\narray_declare_text($l;0)\narray_elements_insert($l;1;2)\n$l{1}:=$t\n$l{2}:=$t+\"!\"\n$0:=$l{1}+$l{2}+value_to_text(array_size($l))\n" },
	{ "defined", "$r:=$1\n$0:=value_to_text(value_is_undefined($r))+value_to_text(value_is_undefined($q))\n" },
	{ "failing", "$r:=$1\n$0:=$r+$z\n" },
	{ "typed", "variable_declare_text($t)\nvariable_declare_long($n;$m)\nvariable_declare_real($r)\nvariable_declare_boolean($b)\nvariable_declare_date($d)\nvariable_declare_time($h)\n"
			   "$0:=\"[\"+$t+\"]\"+value_to_text($n+$m)+value_to_text($r)+value_to_text($b)+value_to_text($d)+value_to_text($h)+value_to_text(value_type_code($n))+\"|\"+value_to_text(value_type_code($t))\n" },
	{ "kept", "variable_declare_text($t)\n$t:=$2\n$t:=$t+\"-\"+$2\n$0:=$t\n" },
	{ "retyped", "variable_declare_text($t)\n$t:=$1\n$0:=value_to_text(value_type_code($t))+\":\"+$t\n" },
	{ "long_text", "variable_declare_long($n)\n$n:=$1\n$0:=value_to_text($n)\n" },
	{ "twice", "variable_declare_text($t)\n$t:=$2\nIf ($1%2=0)\n  variable_declare_long($t)\nEnd if\nvariable_declare_text($t)\n$0:=value_to_text(value_type_code($t))+\":\"+value_to_text($t)\n" },
	{ "after", "$n:=$1\n$t:=\"x\"\nvariable_declare_long($n)\nvariable_declare_text($t)\n$0:=value_to_text(value_type_code($n))+value_to_text($n)+$t\n" },
	{ "pointed", "variable_declare_long($n)\n$n:=$1\nadd_to(->$n;0.5)\nvariable_declare_text($s)\nformula_execute(\"$s:=$s+value_to_text($n)\")\n$0:=value_to_text($n)+\"/\"+$s\n" },
	{ "widened", "variable_declare_real($r;$q)\n$r:=$1\n$q:=text_length($2)\n$0:=value_to_text(value_type_code($r))+value_to_text($r/2)+value_to_text(value_type_code($q))+value_to_text($q)\n" },
	{ "objects", "variable_declare_object($o)\nvariable_declare_collection($c;$d)\n$u:=value_to_text(value_is_undefined($o))+value_to_text(value_type_code($c))\n$o:=object_create(\"n\";$1)\n$c:=collection_create($2;$o)\n"
				 "If ($1=2)\n  $d:=$o\nEnd if\n$0:=$u+value_to_text(object_property_get($o;\"n\"))+value_to_text(value_type_code($d))+value_to_text(value_type_code($c))\n" },
	{ "object_made", "variable_declare_object($o)\nvariable_declare_collection($c)\n$o:=object_create(\"n\";$1)\n$c:=collection_create($2)\n$0:=$2\n" },
	{ "declared_array", "variable_declare_text($t)\n$t:=$2\narray_declare_text($l;1)\n$l{1}:=$t\narray_elements_insert($l;1)\n$0:=$l{1}+\"/\"+$l{2}+value_to_text(array_size($l))\n" },
	{ "kind_of", "Case of\n  : ($1=1)\n    $v:=$2\n  : ($1=2)\n    $v:=text_length($2)\n  : ($1=3)\n    $v:=object_create(\"n\";$2)\n  : ($1=4)\n    $v:=collection_create($2)\n  : ($1=5)\n    array_declare_long($v;2)\nEnd case\n"
				 "If (value_type_code($v)=2)\n  $0:=\"t\"+$v\nElse\n  $0:=value_to_text(value_type_code($v))\nEnd if\n" },
	{ "arrays", "array_declare_long($n;3)\n$n{2}:=$1\narray_declare_text($t;2)\n$t{1}:=$2\narray_declare_real($r;1)\narray_declare_boolean($b;2)\narray_declare_date($d;1)\narray_declare_time($h;1)\narray_declare_integer($i;4)\n"
			   "$0:=value_to_text(array_size($n)+$n{2})+$t{1}+value_to_text(array_size($t)+array_size($r)+array_size($b)+array_size($d)+array_size($h)+array_size($i))+value_to_text(value_type_code($i))+value_to_text($b{2})\n" },
	{ "resized", "array_declare_text($t;2)\n$t{2}:=$2\nIf ($1%2=0)\n  array_declare_text($t;3)\nElse\n  array_declare_text($t;1)\nEnd if\n$t{1}:=\"a\"\n$0:=value_to_text(array_size($t))+$t{1}+value_to_text(array_size($t)>1)\nIf (array_size($t)>1)\n  $0:=$0+$t{2}\nEnd if\n" },
	{ "rekinded", "If ($1%2=0)\n  $a:=$1\nEnd if\narray_declare_real($a;2)\n$0:=value_to_text(value_type_code($a))+value_to_text(array_size($a))\n" },
	{ "array_made", "array_declare_long($l;2)\n$l{1}:=$1\nIf ($1%2=0)\n  formula_execute(\"$l{2}:=$l{1}*10\")\nEnd if\narray_declare_long($l;3)\n$0:=value_to_text($l{1}+$l{2}+array_size($l))\n" },
	{ "integers", "variable_declare_integer($n;$m)\n$n:=$1\n$0:=value_to_text(value_type_code($n))+value_to_text($n+$m)\n" },
	{ "converted", "variable_declare_long($n)\nvariable_declare_boolean($b)\nvariable_declare_real($r)\n$n:=$1\n$b:=$1\n$r:=$b\n$k:=$n\n$n:=text_length($2)*0.5\n$b:=text_length($2)-2\n"
				  "$0:=value_to_text($k)+\"|\"+value_to_text($n)+\"|\"+value_to_text($b)+\"|\"+value_to_text($r)+\"|\"+value_to_text(value_type_code($n))+value_to_text(value_type_code($b))\n" },
	{ "returned", "$r:=$2+\"!\"\nIf ($1%2=0)\n  $0:=$r\nElse\n  $0:=$r+\"?\"\nEnd if\n" },
	{ "read_after", "$r:=$2\n$0:=$r\n$0:=$0+$r\n" },
	{ "looped", "For ($j;1;2)\n  $r:=$2+value_to_text($j)\n  $0:=$r\nEnd for\n" },
	{ "emptied", "$t:=$2\n$n:=$1\n$b:=($1>2)\narray_declare_text($a;2)\narray_elements_insert($a;1)\nvariable_declare_text($d)\n$d:=$2\nIf ($1%3=0)\n  formula_execute(\"$n:=$n+1\")\nEnd if\n"
				 "variable_clear($t)\nvariable_clear($n)\nvariable_clear($b)\nvariable_clear($a)\nvariable_clear($d)\nvariable_clear($z)\n$d:=$d+\"!\"\n"
				 "$0:=\"[\"+$t+\"]\"+value_to_text($n)+value_to_text($b)+value_to_text(array_size($a))+$d+value_to_text(value_type_code($d))+value_to_text(value_is_undefined($z))\n" },
};

// The lines of the called methods qzlang leaves to the walk, as "method line: reason", run once
// from a method calling each.
std::vector<std::string> WalkedCalleeLines(const std::vector<CalledMethod>& inCalled)
{
	TempFolder folder("qz-callee-locals-walked");
	std::string called;
	std::string main = "$s:=\"\"\n";
	for (const CalledMethod& method : inCalled) {
		WriteFile(folder.Path(method.fName + ".qz"), method.fText);
		called += " --method " + Quote(method.fName + "=" + method.fName + ".qz");
		main += "$s:=$s+value_to_text(" + method.fName + "(1;\"a\"))\n";
	}
	WriteFile(folder.Path("main.qz"), main);
	const CommandResult run = RunCommand("cd " + Quote(folder.GetPath().string()) + " && " + Quote(QZ_QZLANG_PATH) + " run --walked" + called + " main.qz 2>&1");
	std::vector<std::string> walked;
	std::istringstream lines(run.fOutput);
	for (std::string line; std::getline(lines, line);)
		if (const size_t at = line.find(".qz: walked "); at != std::string::npos && line.find("main.qz") == std::string::npos)
			walked.push_back(line);
	return walked;
}

// A local is gone at the call's end whatever it held, and made again at the next call's first
// store: read before it, it is undefined, as the walk has it; a recursive call's locals are its own.
TEST(CompiledCalleeLocals, EachCallStartsWithoutTheLastCallsLocals)
{
	const std::vector<EdgeCase> cases = {
		{ "$s:=\"\"\nFor ($i;1;3)\n  $s:=$s+stale(\"k\"+value_to_text($i))+\";\"\nEnd for\n", { "$s=Truek1;Truek2;Truek3;" } },
		{ "$f:=0\nFor ($i;1;3)\n  $f:=$f+fact(5+$i)\nEnd for\n$g:=grow(\"b\")+grow(\"cc\")\n", { "$f=46080", "$g=baaa/baa/ba/bccaa/cca/cc" } },
		// A local read before its store: error 15 at the callee's line each call, as the walk has it.
		{ "$l:=\"\"\nFor ($i;1;3)\n  $l:=$l+late($i)\nEnd for\n", { "$l=zzz", "<>lines=2:15 2:15 " } },
	};
	ExpectWalkAndCompiledAgree("qz-callee-locals-fresh", cases, kCallees);
}

// A local made again from the record its last call left: of another kind than then, made in
// another order, emptied by a command and stored again, declared in the call, holding a text
// the caller's constant lent, in a callee that calls another with locals of its own.
TEST(CompiledCalleeLocals, LocalsMadeAgainEachCallAgreeWithTheWalk)
{
	const std::vector<EdgeCase> cases = {
		{ "$k:=\"\"\nFor ($i;1;6)\n  Case of\n    : ($i%3=0)\n      $v:=\"t\"+value_to_text($i)\n    : ($i%3=1)\n      $v:=$i*1.5\n    Else\n      $v:=($i>2)\n  End case\n  $k:=$k+kinds($v)+\",\"\nEnd for\n",
			{ "$k=1.5,False,t3,6,True,t6," } },
		{ "$o:=\"\"\nFor ($i;-2;2)\n  $o:=$o+order($i;value_to_text($i))+\" \"\nEnd for\n$o:=$o+order(1;\"a\")+order(-1;\"b\")+order(1;\"c\")\n", { "$o=n-2 n-1 n0 p1 p2 panbpc" } },
		{ "$l:=\"\"\nFor ($i;1;5)\n  $l:=$l+lent($i;\"x\";\"y\")\nEnd for\n$c:=\"x\"+lent(0;\"x\";\"\")\n", { "$l=xxxxx", "$c=xx" } },
		{ "$q:=\"\"\nFor ($i;1;3)\n  $q:=$q+cleared(value_to_text($i))+declared(\"d\")\nEnd for\n", { "$q=1!d?2!d?3!d?" } },
		// A local made first in the third call only: the records kept after it are laid out
		// anew, and a slot's place found before then no longer holds.
		{ "$l:=\"\"\nFor ($i;1;6)\n  $l:=$l+shift($i;value_to_text($i))+\",\"\nEnd for\n", { "$l=True11c,True22c,False33c,True44c,True55c,True66c," } },
		{ "$n:=\"\"\nFor ($i;1;3)\n  $n:=$n+outer(value_to_text($i))+\";\"\nEnd for\n", { "$n=1<<1<;2<<2<;3<<3<;" } },
	};
	ExpectWalkAndCompiledAgree("qz-callee-locals-again", cases, kCallees);
}

// Locals a callee declares, called again and again: each declared kind's empty value, texts
// stored and extended over a declared text, longs stored over a declared real, values of other
// kinds stored over a declared local (converted or refused, the error at the walk's line), a declaration repeated with another kind
// or after a store, objects and collections declared, a pointer, a formula and array commands
// on declared locals.
TEST(CompiledCalleeLocals, DeclaredLocalsAgreeWithTheWalk)
{
	const std::vector<EdgeCase> cases = {
		{ "$s:=\"\"\nFor ($i;1;3)\n  $s:=$s+typed($i)+\";\"\nEnd for\n", { "$s=[]00False00/00/0000:00:009|2;[]00False00/00/0000:00:009|2;[]00False00/00/0000:00:009|2;" } },
		{ "$s:=\"\"\nFor ($i;1;3)\n  $s:=$s+kept($i;\"k\"+value_to_text($i))+\";\"\nEnd for\n", { "$s=k1-k1;k2-k2;k3-k3;" } },
		{ "$s:=\"\"\nFor ($i;1;3)\n  $s:=$s+retyped($i*1.5)+\";\"\nEnd for\n", { "$s=2:;2:;2:;", "<>lines=2:54 2:54 2:54 " } },
		{ "$s:=\"\"\nFor ($i;1;3)\n  $s:=$s+long_text(\"n\"+value_to_text($i))+\";\"\nEnd for\n", { "$s=0;0;0;", "<>lines=2:54 2:54 2:54 " } },
		{ "$s:=\"\"\nFor ($i;1;4)\n  $s:=$s+twice($i;\"7\"+value_to_text($i))+\";\"\nEnd for\n", { "$s=2:71;2:;2:73;2:;" } },
		{ "$s:=\"\"\nFor ($i;1;3)\n  $s:=$s+after($i*2.5)+\";\"\nEnd for\n", { "$s=93x;95x;98x;" } },
		{ "$s:=\"\"\nFor ($i;1;3)\n  $s:=$s+pointed($i)+\";\"\nEnd for\n", { "$s=2/2;3/3;4/4;" } },
		{ "$s:=\"\"\nFor ($i;1;3)\n  $s:=$s+widened($i;\"ab\"+value_to_text($i))+\";\"\nEnd for\n", { "$s=10.513;1113;11.513;" } },
		{ "$s:=\"\"\nFor ($i;1;3)\n  $s:=$s+objects($i;\"c\"+value_to_text($i))+\";\"\nEnd for\n", { "$s=False4214242;False4224242;False4234242;", "<>lines=7:54 " } },
		{ "$s:=\"\"\nFor ($i;1;3)\n  $s:=$s+object_made($i;\"m\")\nEnd for\n", { "$s=mmm" } },
		{ "$s:=\"\"\nFor ($i;1;3)\n  $s:=$s+declared_array($i;\"a\"+value_to_text($i))+\";\"\nEnd for\n", { "$s=/a12;/a22;/a32;" } },
	};
	ExpectWalkAndCompiledAgree("qz-callee-locals-declared", cases, kCallees);
}

// "$0:=$r" where nothing reads the local after it (the method's last line, in a branch) and
// where something does (a line after it, the loop's next turn), called again and again.
TEST(CompiledCalleeLocals, ResultsTakenFromLocalsAgreeWithTheWalk)
{
	const std::vector<EdgeCase> cases = {
		{ "$s:=\"\"\nFor ($i;1;4)\n  $s:=$s+returned($i;\"r\"+value_to_text($i))+read_after($i;\"a\"+value_to_text($i))+looped($i;\"l\")+\";\"\nEnd for\n$t:=returned(2;\"k\")+returned(2;\"k\")\n",
			{ "$s=r1!?a1a1l2;r2!a2a2l2;r3!?a3a3l2;r4!a4a4l2;", "$t=k!k!" } },
	};
	ExpectWalkAndCompiledAgree("qz-callee-locals-returned", cases, kCallees);
}

// A callee with locals called as a line (no result) writes what its locals built each call.
TEST(CompiledCalleeLocals, CalleesCalledFromLinesAgreeWithTheWalk)
{
	const std::vector<EdgeCase> cases = {
		{ "<>log:=\"\"\nFor ($i;1;3)\n  note(\"n\";value_to_text($i))\nEnd for\n", { "<>log=n:1 n:2 n:3 " } },
	};
	ExpectWalkAndCompiledAgree("qz-callee-locals-lines", cases, kCallees);
}

// What finds a callee's locals by name finds those its compiled lines made before: a pointer
// to one given to another method (in every other call, so that calls that look by name and
// calls that do not alternate), a formula run in the callee that reads, changes or makes one,
// an array of its own given to array commands, value_is_undefined, an error's line.
TEST(CompiledCalleeLocals, LocalsFoundByNameAgreeWithTheWalk)
{
	const std::vector<EdgeCase> cases = {
		{ "$s:=\"\"\nFor ($i;1;5)\n  $s:=$s+value_to_text(pointee($i))+\",\"\nEnd for\n", { "$s=3,11,9,17,15," } },
		{ "$f:=\"\"\nFor ($i;1;3)\n  $f:=$f+formula($i)+value_to_text(formula_made($i))\nEnd for\n", { "$f=10t220t330t4" } },
		{ "$l:=\"\"\nFor ($i;1;3)\n  $l:=$l+listed($i;value_to_text($i))+\";\"\nEnd for\n", { "$l=11!2;22!2;33!2;" } },
		{ "$d:=\"\"\nFor ($i;1;2)\n  $d:=$d+defined($i)\nEnd for\n$e:=0\nFor ($i;1;2)\n  $e:=$e+failing($i)\nEnd for\n", { "$d=FalseTrueFalseTrue", "<>lines=2:15 9:15 2:15 9:15 " } },
	};
	ExpectWalkAndCompiledAgree("qz-callee-locals-by-name", cases, kCallees);
}

// Commands given a callee's locals, each called again and again: the kind of a local holding
// a text, a number, an object, a collection or an array, or none, asked in a condition and as a
// value (compiled in the callee, not left to the walk).
TEST(CompiledCalleeLocals, CommandsGivenLocalsAgreeWithTheWalk)
{
	const std::vector<EdgeCase> cases = {
		{ "$s:=\"\"\nFor ($i;0;11)\n  $s:=$s+kind_of($i%6;\"k\"+value_to_text($i))+\",\"\nEnd for\n", { "$s=5,tk1,9,38,42,16,5,tk7,9,38,42,16," } },
	};
	ExpectWalkAndCompiledAgree("qz-callee-locals-commands", cases, kCallees);
	const auto named = [](const char* inName) { return *std::find_if(kCallees.begin(), kCallees.end(), [&](const CalledMethod& inMethod) { return inMethod.fName == inName; }); };
	EXPECT_EQ(WalkedCalleeLines({ named("kind_of"), named("integers"), named("converted") }), std::vector<std::string>{}) << "the callees' lines are compiled";
}

// Arrays a callee declares of constant sizes, called again and again: each kind a frame record
// holds, an array declared again larger or smaller (its elements kept), a local of another kind
// declared an array (the command's conversion), declarations in a call that a formula made;
// integers declared as longs; numbers and booleans stored into declared locals of another kind,
// converted as the walk converts them; locals of each kind cleared (one that does not exist
// among them), in calls keeping their locals in records and in calls a formula made before.
TEST(CompiledCalleeLocals, DeclaredArraysAndConversionsAgreeWithTheWalk)
{
	const std::vector<EdgeCase> cases = {
		{ "$s:=\"\"\nFor ($i;1;3)\n  $s:=$s+arrays($i;\"a\"+value_to_text($i))+\";\"\nEnd for\n", { "$s=4a11115False;5a21115False;6a31115False;" } },
		{ "$s:=\"\"\nFor ($i;1;4)\n  $s:=$s+resized($i;\"r\"+value_to_text($i))+\";\"\nEnd for\n", { "$s=1aFalse;3aTruer2;1aFalse;3aTruer4;" } },
		{ "$s:=\"\"\nFor ($i;1;4)\n  $s:=$s+rekinded($i)+\";\"\nEnd for\n", { "$s=142;142;142;142;" } },
		{ "$s:=\"\"\nFor ($i;1;4)\n  $s:=$s+array_made($i)+\";\"\nEnd for\n", { "$s=4;25;6;47;" } },
		{ "$s:=\"\"\nFor ($i;1;3)\n  $s:=$s+integers($i*1.5)+\";\"\nEnd for\n", { "$s=92;93;95;" } },
		{ "$s:=\"\"\nFor ($i;1;7)\n  $s:=$s+emptied($i;\"e\"+value_to_text($i))+\";\"\nEnd for\n", { "$s=[]0False0!2True;[]0False0!2True;[]0False0!2True;[]0False0!2True;[]0False0!2True;[]0False0!2True;[]0False0!2True;" } },
		{ "$s:=\"\"\nFor ($i;-1;3)\n  $s:=$s+converted($i*1.5;\"abcde\")+\";\"\nEnd for\n", { "$s=-2|3|True|1|96;0|3|True|0|96;2|3|True|1|96;3|3|True|1|96;5|3|True|1|96;" } },
	};
	ExpectWalkAndCompiledAgree("qz-callee-locals-arrays", cases, kCallees);
}

} // namespace

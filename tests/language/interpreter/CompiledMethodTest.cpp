// Generated methods compiled and walked must leave the same variables (values, kinds and change
// counters) and the same errors; arrays, their commands and For each loops.

#include "CompiledMethodFixture.h"

TEST_F(CompiledMethodTest, GeneratedMethodsLeaveWhatTheWalkLeaves)
{
	MethodGenerator generator(20261217);
	for (int n = 0; n < qztest::GeneratedCases(400); ++n) {
		std::string text = generator.Method();
		ExpectSameBothWays(text);
		if (HasFatalFailure())
			return;
	}
}

// Object paths, collection members and pointers among the generated lines, read and written
// over values that change kind as the lines run.
TEST_F(CompiledMethodTest, GeneratedObjectPathsLeaveWhatTheWalkLeaves)
{
	fDatabase.SetAcceptsDotSyntax(true);
	MethodGenerator generator(20261221);
	generator.UseObjectPaths(true);
	generator.UseCommands(true);
	for (int n = 0; n < qztest::GeneratedCases(300); ++n) {
		std::string text = "$o:=object_new(\"n\";1;\"t\";\"x\")\n$l:=collection_create(1;\"a\")\n$p:=->$b\n" + generator.Method();
		ExpectSameBothWays(text);
		if (HasFatalFailure())
			return;
	}
}

// Objects and collections made by their commands inside expressions, held in variables, and
// member functions called inside expressions, among the generated lines.
TEST_F(CompiledMethodTest, GeneratedObjectValuesLeaveWhatTheWalkLeaves)
{
	fDatabase.SetAcceptsDotSyntax(true);
	MethodGenerator generator(20261222);
	generator.UseObjectPaths(true);
	generator.UseObjectValues(true);
	generator.UseCommands(true);
	for (int n = 0; n < qztest::GeneratedCases(300); ++n) {
		std::string text = "$o:=object_create(\"n\";1;\"t\";\"x\")\n$l:=collection_create(1;\"a\")\n$p:=->$b\n" + generator.Method();
		ExpectSameBothWays(text);
		if (HasFatalFailure())
			return;
	}
}

// Elements and properties written by index and through paths among the generated lines, over
// collections and objects that change kind, size and sharing as the lines run.
TEST_F(CompiledMethodTest, GeneratedElementWritesLeaveWhatTheWalkLeaves)
{
	fDatabase.SetAcceptsDotSyntax(true);
	MethodGenerator generator(20261224);
	generator.UseObjectPaths(true);
	generator.UseElementWrites(true);
	generator.UseCommands(true);
	for (int n = 0; n < qztest::GeneratedCases(600); ++n) {
		std::string text = "$o:=object_new(\"n\";1;\"k\";collection_create(1;\"a\"))\n$l:=collection_create(object_new(\"x\";1);collection_create(2))\n$p:=->$b\narray_declare_long($r;4)\n$q:=->$r\n" + generator.Method();
		ExpectSameBothWays(text);
		if (HasFatalFailure())
			return;
	}
}

// Commands writing out variables and answering booleans, dates and times among the generated
// lines: the same values, kinds, conversions and refusals in typed variables, elements and
// process variables, and the same errors.
TEST_F(CompiledMethodTest, GeneratedOutVariableWritesLeaveWhatTheWalkLeaves)
{
	MethodGenerator generator(20261225);
	generator.UseCommands(true);
	generator.UseOutVariables(true);
	const std::string declarations = "variable_declare_real($r)\nvariable_declare_date($d)\nvariable_declare_boolean($q)\nvariable_declare_time($h)\n"
		"variable_declare_text($x)\narray_declare_long($e;3)\n<>pos:=0\n$txt:=\"abba\"\n"
		"array_declare_text($et;2)\narray_declare_real($er;3)\narray_declare_long(pa;0)\narray_declare_long(pa;3)\npv:=0\nvariable_declare_text(pt)\npt:=\"\"\n";
	// What the process and interprocess variables hold at the end, read into locals.
	const std::string readBack = "$z1:=pv\n$z2:=pt\n$z3:=<>pos\n$z4:=array_size(pa)\n$z5:=pa{1}+pa{2}\n";
	int reachedEnd = 0;
	const int cases = qztest::GeneratedCases(500);
	for (int n = 0; n < cases; ++n) {
		const std::string text = declarations + generator.Method() + readBack;
		ExpectSameBothWays(text);
		if (HasFatalFailure())
			return;
		// Under the error method: whether the run came through its declarations to the end.
		const RunOutcome walked = RunOnce(text, false, true);
		reachedEnd += std::any_of(walked.fVariables.begin(), walked.fVariables.end(), [](const std::string& inLine) { return inLine.rfind("z5 ", 0) == 0; }) ? 1 : 0;
	}
	EXPECT_GT(reachedEnd, cases * 4 / 5) << "of " << cases;
}

// For each loops among the generated lines: the same values reach the loop variable, the same
// clauses end the loops and the same errors are raised, in the header and at each step.
// The declarations and array edits run their own bodies here: typed variables keep their kind
// (or refuse another), arrays are made, resized and edited, both ways alike.
// A process whose command table holds other bodies for the array commands runs those bodies
// on every line, compiled as walked: the array steps stand only for the commands' own bodies.
TEST_F(CompiledMethodTest, ArrayCommandsOfOtherBodiesRunThoseBodies)
{
	const LanguageCommandTable saved = GetLanguageCommandTable(false);
	ASSERT_GT(saved.fCount, 274);
	static std::vector<LanguageCommandProc> handlers;
	handlers.assign(saved.fHandlers, saved.fHandlers + saved.fCount);
	handlers[274 - 1] = [](CommandCallBlock& ioBlock) {
		ioBlock.result->fKind = lkLongInteger;
		CellSet<int32_t>(ioBlock.result, 2, 99);
	};
	handlers[227 - 1] = [](CommandCallBlock&) {}; // inserts nothing
	const LanguageCommandTable other{ handlers.data(), int32_t(handlers.size()) };
	SetLanguageCommandTables(other, other);
	fContext = NewProcess();
	ASSERT_TRUE(fContext);
	fInterpreted = dynamic_cast<VDBLanguageContext_interpreted*>(fContext->GetInterpretedContext());
	ASSERT_NE(fInterpreted, nullptr);
	const char* const text = "array_declare_long($a;2)\nFor ($i;1;3)\narray_elements_insert($a;$i)\nEnd for\n$n:=array_size($a)\n$m:=array_size($a)+1\n"
							 "$k:=0\nWhile (array_size($a)>$k) & ($k<5)\n$k:=$k+1\nEnd while\n$a{1}:=7\n$f:=array_size($a)+$a{1}+$a{2}";
	ExpectCompiledLeaves(text, "n", "99");
	ExpectCompiledLeaves(text, "m", "100");
	ExpectCompiledLeaves(text, "k", "5");
	ExpectCompiledLeaves(text, "f", "106");
}

TEST_F(CompiledMethodTest, DeclaredVariablesAndArraysLeaveWhatTheWalkLeaves)
{
	const struct {
		const char* fText;
		const char* fVariable;
		const char* fValue;
	} kCases[] = {
		{ "variable_declare_real($r)\n$r:=2\n$v:=$r/4", "v", "0.5" },
		{ "variable_declare_long($l)\n$l:=7\n$l:=$l+2.6\n$v:=$l", "v", "10" },
		{ "variable_declare_text($x)\n$x:=$x+\"a\"\n$x:=$x+\"b\"\n$v:=$x", "v", "ab" },
		{ "variable_declare_date($d)\n$d:=date_add(date_from_text(\"03/15/2020\");0;0;1)\n$v:=$d", "v", "2020-3-16" },
		{ "variable_declare_boolean($q)\n$q:=boolean_not($q)\n$v:=$q", "v", "True" },
		{ "array_declare_long($e;3)\n$e{2}:=5\narray_elements_insert($e;1;2)\n$v:=array_size($e)*10+$e{4}", "v", "55" },
		{ "array_declare_text($t;2)\n$t{1}:=\"a\"\narray_elements_insert($t;1)\n$t{1}:=\"b\"\narray_elements_delete($t;array_size($t))\n$v:=$t{1}+$t{2}+value_to_text(array_size($t))", "v", "ba2" },
		{ "array_declare_real($er;2)\n$er{1}:=1.5\narray_elements_delete($er;1)\narray_elements_insert($er;9;2)\n$v:=array_size($er)+$er{1}", "v", "3" },
		{ "array_declare_long(pa;0)\nFor ($i;1;4)\narray_elements_insert(pa;$i)\npa{$i}:=$i*$i\nEnd for\nWhile (array_size(pa)>2)\narray_elements_delete(pa;array_size(pa))\nEnd while\n$v:=pa{1}+pa{2}+array_size(pa)", "v", "7" },
	};
	for (const auto& c : kCases) {
		SCOPED_TRACE(c.fText);
		BothWays([&](bool) {
			EXPECT_EQ(Run(c.fText), 0);
			EXPECT_EQ(Local(c.fVariable), c.fValue);
		});
		ExpectSameBothWays(c.fText);
	}
	// A typed variable refuses a value of another kind as the walk refuses it, and the walk's
	// errors stay the same on every road.
	for (const char* text : { "variable_declare_real($r)\n$r:=\"x\"\n$after:=1", "array_declare_long($e;2)\n$e{1}:=\"x\"\n$after:=1",
			 "array_declare_long($e;2)\narray_elements_delete($e;5)\n$after:=1", "$a:=1\narray_elements_insert($a;1)\n$after:=1", "array_declare_text($t;1)\n$v:=$t{3}\n$after:=1" })
		ExpectSameBothWays(text);
}

// Array commands called in expressions on a lone array variable run as steps of their own:
// every kind of array, local, process and interprocess ones, in assignments, conditions and
// another command's arguments; what they refuse (no array, no variable, an index out of range, a
// variable declared again with another kind between two turns) goes to the call as before.
TEST_F(CompiledMethodTest, ArrayCommandsInExpressionsLeaveWhatTheWalkLeaves)
{
	const struct {
		const char* fText;
		const char* fVariable;
		const char* fValue;
	} kCases[] = {
		{ "array_declare_long($a;3)\n$v:=array_size($a)*10+array_size($a)", "v", "33" },
		{ "array_declare_real($a;2)\n$v:=array_size($a)/4", "v", "0.5" },
		{ "array_declare_integer($a;4)\n$v:=array_size($a)-1", "v", "3" },
		{ "array_declare_text($a;2)\n$a{2}:=\"x\"\n$v:=array_size($a)*100+text_length($a{2})", "v", "201" },
		{ "array_declare_boolean($a;5)\n$v:=array_size($a)", "v", "5" },
		{ "array_declare_date($a;1)\narray_elements_insert($a;1;array_size($a)+1)\n$v:=array_size($a)", "v", "3" },
		{ "array_declare_pointer($a;2)\n$v:=array_size($a)", "v", "2" },
		{ "array_declare_long(pa;2)\narray_elements_insert(pa;array_size(pa)+1)\n$v:=array_size(pa)", "v", "3" },
		{ "array_declare_long(<>ia;6)\nWhile (array_size(<>ia)>2)\narray_elements_delete(<>ia;array_size(<>ia)-1)\nEnd while\n$v:=array_size(<>ia)", "v", "2" },
		{ "array_declare_long($a;3)\n$n:=0\nFor ($i;1;4)\n$n:=$n*10+array_size($a)\nIf ($i=2)\narray_declare_text($a;7)\nEnd if\nEnd for\n$v:=$n", "v", "3377" },
		{ "array_declare_long($a;0)\n$n:=0\nRepeat\narray_elements_insert($a;array_size($a)+1)\n$k:=array_size($a)\n$a{$k}:=$k\n$n:=$n+$a{$k}\nUntil (array_size($a)>=10)\n$v:=$n", "v", "55" },
	};
	for (const auto& c : kCases)
		ExpectCompiledLeaves(c.fText, c.fVariable, c.fValue);
	// Refused: the call raises what it raises, at the same place, with and without an error method.
	for (const char* text : {
			 "$a:=5\n$v:=array_size($a)+1\n$after:=1",
			 "$v:=array_size($missing)+1\n$after:=1",
			 "array_declare_long($a;2)\narray_elements_delete($a;array_size($a)+1)\n$after:=1",
			 "array_declare_long($a;2)\narray_elements_delete($a;array_size($a)-3)\n$after:=1",
			 "array_declare_long($a;2)\n$n:=0\nFor ($i;1;3)\n$n:=$n+array_size($a)\nIf ($i=2)\nvariable_clear($a)\n$a:=\"x\"\nEnd if\nEnd for\n$after:=1",
			 "array_declare_long($a;2)\n$p:=->$a\n$v:=array_size($p->)+array_find($p->;0)\n$after:=1",
			 "array_declare_long($a;2)\nIf (array_size($a)>1)\n$x:=1/0\nEnd if\n$after:=1",
			 "array_declare_long($a;4)\n$a{3}:=7\n$a{4}:=7\n$v:=array_find($a;7)*10+array_match_count($a;7)+array_find($a;7;4)\n$w:=array_find($a;7;-1)",
			 "array_declare_text($a;3)\n$a{2}:=\"b\"\n$v:=array_find($a;\"B\")+array_find($a;\"z\")+array_match_count($a;\"\")",
		 })
		ExpectSameBothWays(text);
}

// Lines of array_elements_insert and array_elements_delete alone, their values on the number path:
// every kind of array, local, process and interprocess ones, positions and counts as lone
// variables of each kind (a real counter, a long, a text, a boolean), constants and expressions
// (array_size among them), what the command refuses (a position out of range, a negative count,
// no array, an array cleared or of another kind between two turns), with and without an error
// method.
TEST_F(CompiledMethodTest, ArrayEditLinesLeaveWhatTheWalkLeaves)
{
	// Each kind's declaration and a value of its elements' kind made of $j (# in the bodies).
	const struct {
		const char* fDeclare;
		const char* fElement;
	} kKinds[] = {
		{ "array_declare_long", "$j*7" },
		{ "array_declare_real", "$j/4" },
		{ "array_declare_integer", "-$j" },
		{ "array_declare_text", "\"t\"+value_to_text($j)" },
		{ "array_declare_boolean", "($j%2=1)" },
		{ "array_declare_date", "date_add(date_from_text(\"03/15/2020\");0;0;$j)" },
	};
	const char* const kArrays[] = { "$a", "pa", "<>ia" };
	const char* const kBodies[] = {
		"For ($i;1;9)\narray_elements_insert(@;$i%4;$i%3)\n$j:=$i\n@{$i%4+1}:=#\nEnd for\nFor ($i;1;4)\narray_elements_delete(@;$i%3+1;$i%2+1)\nEnd for\n$v:=array_size(@)",
		"For ($i;1;5)\narray_elements_insert(@;array_size(@)+1)\n$j:=$i+2\n@{array_size(@)}:=#\narray_elements_insert(@;$i*2-1;$i%3)\nEnd for\nWhile (array_size(@)>3)\narray_elements_delete(@;array_size(@)-($i%2))\n$i:=$i+1\nEnd while\n$v:=array_size(@)",
		"variable_declare_long($k)\n$k:=2\n$t:=\"3\"\n$q:=($k=2)\nFor ($i;1;3)\narray_elements_insert(@;$k;$k)\n$j:=$i\n@{$k}:=#\narray_elements_insert(@;$t)\narray_elements_insert(@;1;$q)\narray_elements_insert(@;2.5;1.5)\narray_elements_delete(@;$t;$k)\n$k:=$k+1\nEnd for\n$v:=array_size(@)",
		"For ($i;1;4)\narray_elements_delete(@;2)\nEnd for\n$after:=1",
		"For ($i;1;4)\narray_elements_delete(@;array_size(@)+$i-1)\nEnd for\n$after:=1",
		"For ($i;1;4)\narray_elements_insert(@;2-$i)\nEnd for\n$after:=1",
		"For ($i;1;4)\narray_elements_insert(@;1;2-$i)\nEnd for\n$after:=1",
		"For ($i;1;4)\narray_elements_delete(@;1;1-$i)\nEnd for\n$after:=1",
		"$n:=0\nFor ($i;1;4)\narray_elements_insert(@;1)\n$n:=$n+array_size(@)\nIf ($i=2)\nvariable_clear(@)\nEnd if\nEnd for\n$after:=1",
		"For ($i;1;4)\narray_elements_insert(@;$i)\nIf ($i=2)\narray_declare_text(@;1)\nEnd if\nEnd for\n$v:=array_size(@)",
		"$x:=\"y\"\nFor ($i;1;3)\narray_elements_insert($x;1)\nEnd for\narray_elements_delete($missing;1)\n$after:=1",
	};

	// The elements, each kind's own, in a local the runs compare.
	const std::string elements = "\n$out:=\"\"\nFor ($j;0;array_size(@))\n$out:=$out+value_to_text(@{$j})+\",\"\nEnd for";
	for (const auto& kind : kKinds)
		for (const char* array : kArrays)
			for (const char* body : kBodies) {
				std::string text = std::string(kind.fDeclare) + "(@;2)\nFor ($j;1;2)\n@{$j}:=" + kind.fElement + "\nEnd for\n" + body + elements;
				for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at))
					text.replace(at, 1, array);
				for (size_t at = text.find('#'); at != std::string::npos; at = text.find('#', at))
					text.replace(at, 1, kind.fElement);
				ExpectSameBothWays(text);
				if (HasFatalFailure())
					return;
			}
}

// Elements stored on the number path whose index and value are an operand with constants, on
// longs when they are whole numbers: every numeric array kind, each operator, remainders of
// negative numbers and by 0 and -1, values past the long range (and an integer element's), a
// negative zero into a real element, indexes and values that are no whole numbers, indexes
// negative and past the count.
TEST_F(CompiledMethodTest, ElementsStoredFromWholeNumbersLeaveWhatTheWalkLeaves)
{
	for (const char* declare : { "array_declare_long", "array_declare_real", "array_declare_integer" }) {
		const std::string fill = std::string(declare) + "($a;40)\n";
		const char* const kMethods[] = {
			"For ($i;-3;12)\n$a{$i+5}:=$i%4\n$a{$i*2+20}:=$i*3-7\n$a{$i%7+8}:=$i%-3\n$a{$i-1+27}:=$i-2\nEnd for\n$v:=$a{2}+$a{3}+$a{8}+$a{20}+$a{22}+$a{30}",
			"For ($i;1;4)\n$a{$i}:=$i%0\n$a{$i+4}:=$i%-1\n$a{$i+8}:=$i*1000000000\n$a{$i+12}:=$i*-1000000000-1500000000\n$a{$i+16}:=$i*0-0\nEnd for\n$v:=$a{1}+$a{5}+$a{9}+$a{13}+$a{16}",
			"$r:=-2.0\n$a{1}:=$r*0\n$x:=2.5\n$a{$x}:=$x\n$a{$x*2}:=$x*3\n$a{$x+0.5}:=$x-0.5\n$v:=value_to_text($a{1})+value_to_text($a{2})+value_to_text($a{3})+value_to_text($a{5})",
			"For ($i;1;3)\n$a{$i-5}:=$i\nEnd for\n$after:=1",
			"For ($i;38;45)\n$a{$i+1}:=$i\nEnd for\n$after:=1",
			"$i:=2147483646.0\n$a{1}:=$i+1\n$a{2}:=$i-1+2\n$a{3}:=-$i-1\n$v:=value_to_text($a{1})+value_to_text($a{2})+value_to_text($a{3})",
			"For ($i;1;3)\n$a{$i}:=$i*20000-5.5\n$a{$i+3}:=$i*-30000\nEnd for\n$after:=1",
		};
		for (const char* text : kMethods) {
			ExpectSameBothWays(fill + text);
			if (HasFatalFailure())
				return;
		}
	}
}

// Elements read on reals alone as the operand of a combination: every array kind (long,
// real and integer elements meet a real; boolean and text ones are the number or cell path's),
// each operator, comparisons within the precision, indexes rounded, at 0, past the count and
// negative, an element over a zero divisor, elements not on that road (first, or two combined
// past the long range), and an array that changes kind or goes between turns.
TEST_F(CompiledMethodTest, ArrayElementsReadAsRealsLeaveWhatTheWalkLeaves)
{
	const std::string fill = "array_declare_long($l;4)\narray_declare_real($r;4)\narray_declare_integer($n;4)\narray_declare_boolean($b;4)\narray_declare_text($t;4)\n"
							 "For ($i;1;4)\n$l{$i}:=$i*1000000000-2000000000\n$r{$i}:=$i/4\n$n{$i}:=$i*10000-20000\n$b{$i}:=($i%2=0)\n$t{$i}:=value_to_text($i)\nEnd for\n";
	const char* const kMethods[] = {
		"$s:=0.5\nFor ($i;0;4)\n$s:=$s+$l{$i}\n$s:=$s-$r{$i}\n$s:=$s*1.5+$n{$i}\nEnd for",
		"$s:=7.0\n$q:=0\nFor ($i;1;4)\n$q:=$q+($s/$l{$i})+($s%$n{$i})+(2.5*$r{$i})\nEnd for",
		"$s:=0.0\n$k:=0\nFor ($i;1;4)\nIf ($s<$l{$i})\n$k:=$k+1\nEnd if\nIf (0.25=$r{$i})\n$k:=$k+10\nEnd if\nIf (10000.0000001=$n{$i})\n$k:=$k+100\nEnd if\nEnd for",
		"$s:=0.0\nFor ($x;0.4;3.6;0.7)\n$s:=$s+$l{$x}+$r{$x}\nEnd for",
		"$s:=1.0\n$v:=$s+$l{5}\n$after:=1",
		"$s:=1.0\n$j:=-1\n$v:=$s+$r{$j}\n$after:=1",
		"$s:=1.0\n$z:=$s/$l{2}\n$after:=1",
		"$s:=1.0\n$v:=$s+$b{2}\n$after:=1",
		"$s:=\"x\"\n$v:=$s+$t{2}\n$w:=1.0+$t{2}\n$after:=1",
		"$v:=$l{3}+1.5\n$w:=$l{4}+$l{4}\n$x:=$n{4}*$n{4}*$n{4}\n$y:=$l{4}\n$z:=0.0+$l{4}+$l{4}",
		"$s:=0.0\nFor ($i;1;4)\n$s:=$s+$l{$i}\nIf ($i=2)\narray_declare_text($l;4)\nEnd if\nEnd for\n$after:=1",
		"$s:=0.0\nFor ($i;1;4)\n$s:=$s+$r{$i}\nIf ($i=2)\nvariable_clear($r)\nEnd if\nEnd for\n$after:=1",
		"$s:=0\nFor ($i;1;4)\n$s:=$s+$l{$i}\nEnd for\n$u:=$s+$l{$i-1}",
	};
	for (const char* text : kMethods) {
		ExpectSameBothWays(fill + text);
		if (HasFatalFailure())
			return;
	}
}

// Text elements the next operation takes at once: joined, appended and compared where they are in
// the array, loaded first, for every kind of array and of the other operand, the element's
// buffer shared with the value it is added to (the same element, the variable stored to, a
// copy made before), indexes out of range or of no number, and arrays that are not there.
TEST_F(CompiledMethodTest, TextElementsTakenByTheNextOperationLeaveWhatTheWalkLeaves)
{
	const std::string fill = "array_declare_text($t;4)\narray_declare_long($l;4)\narray_declare_real($r;2)\narray_declare_boolean($b;2)\narray_declare_pointer($p;2)\n"
							 "For ($i;1;4)\n$t{$i}:=\"é\"+value_to_text($i*7)+\"abc\"\n$l{$i}:=$i*3\nEnd for\n$t{2}:=\"B\"\n$r{1}:=2.5\n$p{1}:=->$t\n$out:=\"\"\n";
	const char* const kMethods[] = {
		"For ($i;1;4)\n$out:=$out+$t{$i}+\",\"\nEnd for",
		"For ($i;4;1;-1)\n$out:=$out+$t{$i}\nEnd for\n$w:=$out+$t{1}+$t{2}+$t{3}+$t{4}",
		"$k:=0\nFor ($i;2;4)\nIf ($t{$i}#$t{$i-1})\n$k:=$k+1\nEnd if\nIf ($t{$i}<$t{$i-1})\n$k:=$k+10\nEnd if\nEnd for",
		"$v:=($t{1}=$t{1})+($t{1}>=$t{4})\n$w:=\"éx\"<$t{1}\n$x:=\"b\"=$t{2}\n$y:=$t{2}<=\"b\"",
		"$t{1}:=$t{1}+$t{1}\n$t{2}:=$t{2}+$t{1}+$t{2}\n$v:=$t{1}+\"|\"+$t{2}",
		"$out:=$t{3}\n$out:=$out+$t{3}\n$c:=$t{4}\n$c:=$c+$t{4}+$t{4}\n$d:=$t{4}",
		"$s:=$t{1}\n$t{1}:=\"\"\n$v:=$s+$t{1}+$t{0}\n$w:=$t{0}+$t{1}",
		"$v:=$l{2}+$t{1}\n$after:=1",
		"$v:=1+$t{1}\n$after:=1",
		"$v:=$t{1}+$l{2}\n$after:=1",
		"$v:=\"a\"+$t{9}\n$after:=1",
		"$j:=-1\n$v:=\"a\"+$t{$j}\n$after:=1",
		"$j:=\"2\"\n$v:=\"a\"+$t{$j}\n$after:=1",
		"$v:=\"a\"+$r{1}+$b{2}\n$after:=1",
		"$v:=\"a\"+$p{1}\n$after:=1",
		"$v:=\"a\"+$none{1}\n$after:=1",
		"$v:=$t{2}\n$w:=$l{3}\n$x:=$r{1}\n$y:=$b{1}\n$z:=$t{7}\n$after:=1",
		"$v:=$t{1}*$t{2}\n$after:=1",
		"$v:=\"a\"-$t{2}\n$after:=1",
		"For ($i;1;4)\n$out:=$out+$t{$i}\nIf ($i=2)\narray_declare_long($t;4)\nEnd if\nEnd for\n$after:=1",
	};
	for (const char* text : kMethods) {
		ExpectSameBothWays(fill + text);
		if (HasFatalFailure())
			return;
	}
	ExpectCompiledLeaves(fill + kMethods[0], "out", "é7abc,B,é21abc,é28abc,");
	ExpectCompiledLeaves(fill + kMethods[2], "k", "13");
}

// Texts begun by a constant that the next operation adds to: the constant itself stays what it
// is on every line that reads it, the value made shares nothing with it and grows past the room
// it was begun with, for pieces of every source (a call's text, a variable, an element, a
// parenthesis), an empty or long constant, and what is no text added to it.
TEST_F(CompiledMethodTest, TextsBegunByAConstantLeaveWhatTheWalkLeaves)
{
	const std::string longText(1500, 'q');
	const std::string kMethods[] = {
		"$l:=\"\"\nFor ($i;1;3)\n$a:=\"ab\"+value_to_text($i)\n$b:=\"ab\"\n$c:=$a\n$a:=$a+\"z\"\n$l:=$l+$a+$b+$c+\",\"\nEnd for",
		"$x:=\"mid\"\narray_declare_text($t;2)\n$t{2}:=\"el\"\n$v:=\"w\"+$x+$t{2}+(\"(\"+$x+\")\")+\" and a piece past the first room\"+$x\n$w:=\"w\"",
		"$v:=\"\"+value_to_text(12)\n$w:=\"\"+\"\"\n$y:=\"" + longText + "\"+\"e\"\n$z:=text_length($y)",
		"$v:=\"a\"+1\n$after:=1",
		"$v:=\"a\"+text_length(\"abc\")\n$after:=1",
		"$v:=\"a\"*2\n$w:=-\"a\"+\"b\"\n$after:=1",
		"$v:=\"x\"=\"x\"+\"\"\n$w:=(\"a\"+\"b\")+\"c\"\n$y:=\"ab\"+\"c\"=\"abc\"",
	};
	for (const std::string& text : kMethods) {
		ExpectSameBothWays(text);
		if (HasFatalFailure())
			return;
	}
	ExpectCompiledLeaves(kMethods[0], "l", "ab1zabab1,ab2zabab2,ab3zabab3,");
}

// Elements appended and removed one at a time at the end, past the handle's growth steps: the
// removed elements' bytes stay in the handle's room, and an element appended again is the kind's
// default, not what was removed.
TEST_F(CompiledMethodTest, ArraysGrownAndShrunkAtTheEndLeaveTheDefaults)
{
	for (const char* kind : { "long", "real", "integer", "text", "boolean" }) {
		const std::string declare = std::string("array_declare_") + kind + "($a;0)\n";
		const std::string value = std::string(kind) == "text" ? "\"w\"" : std::string(kind) == "boolean" ? "(1=1)" : "$i";
		const std::string text = declare + "For ($i;1;3000)\narray_elements_insert($a;$i)\n$a{$i}:=" + value + "\nEnd for\n"
			+ "While (array_size($a)>5)\narray_elements_delete($a;array_size($a))\nEnd while\n"
			+ "array_elements_insert($a;6)\narray_elements_insert($a;9)\n$v:=value_to_text($a{5})+\"|\"+value_to_text($a{6})+\"|\"+value_to_text($a{7})+\"|\"+value_to_text(array_size($a))";
		SCOPED_TRACE(text);
		ExpectSameBothWays(text);
		BothWays([&](bool) {
			ASSERT_EQ(Run(text), 0);
			const std::string fifth = std::string(kind) == "text" ? "w" : std::string(kind) == "boolean" ? "True" : "5";
			const std::string empty = std::string(kind) == "text" ? "" : std::string(kind) == "boolean" ? "False" : "0";
			EXPECT_EQ(Local("v"), fifth + "|" + empty + "|" + empty + "|7");
		});
	}
}

// Conditions with calls try the number path first: calls whose results are numbers, texts or
// booleans, arguments read where they are (arrays, out variables), failing calls, operands that
// change kind from one turn to the next; each call made once, as the walk makes it.
TEST_F(CompiledMethodTest, ConditionsWithCallsLeaveWhatTheWalkLeaves)
{
	const char* const kMethods[] = {
		"array_declare_long($a;0)\nFor ($i;1;5)\narray_elements_insert($a;$i)\n$a{$i}:=$i\nEnd for\n$n:=0\nWhile (array_size($a)>2)\narray_elements_delete($a;array_size($a))\n$n:=$n+1\nEnd while\n$s:=array_size($a)",
		"array_declare_text($t;3)\n$n:=0\nRepeat\narray_elements_delete($t;1)\n$n:=$n+1\nUntil (array_size($t)=0)",
		"array_declare_real($r;2)\nIf (array_size($r)*1.5=3)\n$x:=1\nElse\n$x:=2\nEnd if",
		"$s:=\"abcb\"\n$n:=0\nWhile (text_find(\"b\";$s;$n+1;$len)>0)\n$n:=text_find(\"b\";$s;$n+1)\n$m:=$len\nEnd while",
		"$n:=0\nFor ($i;1;6)\nIf (value_to_text($i)=\"3\")\n$n:=$n+10\nEnd if\nIf (text_length(value_to_text($i*11))>1)\n$n:=$n+1\nEnd if\nEnd for",
		"$v:=1\n$n:=0\nFor ($i;1;140)\nIf (text_length(\"ab\")+$v>2)\n$n:=$n+1\nEnd if\nIf ($i%3=0)\n$v:=\"x\"\nElse\n$v:=$i%2\nEnd if\nEnd for",
		"$n:=0\nFor ($i;1;3)\nCase of\n: (text_length(value_to_text($i))>1)\n$n:=$n+100\n: (text_length(\"abc\")=$i)\n$n:=$n+10\nElse\n$n:=$n+1\nEnd case\nEnd for",
		"$s:=\"ab\"\nIf (text_regular_expression_match(\"b\";$s;1;$pos;$len))\n$x:=$pos+$len\nEnd if",
		"$n:=1\nIf (text_length(\"!\")>0)\n$n:=2\nEnd if\n$after:=1",
		"$n:=1\n$k:=0\nWhile ((text_length(\"ab\")>$n)&($k<3))\n$k:=$k+1\n$n:=$n+text_length(\"!\")\nEnd while\n$after:=1",
		"array_declare_long($a;2)\n$a:=3\nIf (array_size($a)>1)\n$x:=1\nEnd if\n$after:=1",
		"$a:=5\nIf (array_size($a)>1)\n$x:=1\nEnd if\n$after:=1",
		"$q:=(1=1)\nIf (boolean_not($q)=(1=0))\n$x:=1\nEnd if\nWhile (boolean_not($q))\n$q:=(1=1)\nEnd while",
		// Conditions whose calls are array_size alone, read as operands from their second turn
		// on (the first matches the call): compared with constants (one within the comparison
		// precision), with variables of every kind, combined with each other past the long
		// range, not a boolean, and the array changing under them.
		"array_declare_long($a;3)\narray_declare_text($b;2)\n$n:=0\nFor ($k;1;3)\nIf (array_size($a)+array_size($b)=5)\n$n:=$n+1\nEnd if\nIf (array_size($a)=3.0000001)\n$n:=$n+10\nEnd if\nIf (array_size($b)<=1.5)\n$n:=$n+100\nEnd if\nIf (array_size($a)*2-array_size($b)#4)\n$n:=$n+1000\nEnd if\nIf (array_size($a)>=3)\n$n:=$n+10000\nEnd if\nIf ($k=2)\narray_elements_delete($a;1)\nEnd if\nEnd for",
		"array_declare_long($a;50000)\narray_declare_long($b;50000)\n$n:=0\nFor ($k;1;3)\nIf (array_size($a)*array_size($b)>2000000000)\n$n:=$n+1\nEnd if\nIf (array_size($a)*array_size($b)/array_size($b)=50000)\n$n:=$n+10\nEnd if\nEnd for",
		"array_declare_real($a;2)\n$n:=0\nFor ($i;1;7)\nCase of\n: ($i=4)\n$k:=\"x\"\n: ($i=5)\n$k:=(1=1)\n: ($i=6)\n$k:=1\nElse\n$k:=1.5\nEnd case\nIf (array_size($a)>$k)\n$n:=$n+1\nEnd if\nEnd for\n$after:=1",
		"array_declare_long($a;2)\n$n:=0\nFor ($k;1;3)\nIf (array_size($a)>1)\n$n:=$n+1\nEnd if\nIf ($k=2)\n$x:=array_size($a)\nIf (array_size($a))\n$x:=1\nEnd if\nEnd if\nEnd for\n$after:=1",
		"array_declare_text($a;6)\n$n:=0\nWhile (array_size($a)>=0.5)\narray_elements_delete($a;1)\n$n:=$n+1\nIf ($n=3)\narray_declare_boolean($a;2)\nEnd if\nEnd while\nRepeat\narray_elements_insert($a;1)\nUntil (array_size($a)>4)\n$s:=array_size($a)",
		"array_declare_long($a;4)\n$n:=0\nWhile (array_size($a)>0)\n$n:=$n+1\narray_elements_delete($a;1)\nIf ($n=2)\nvariable_clear($a)\n$a:=7\nEnd if\nEnd while\n$after:=1",
		"array_declare_long($a;2)\n$n:=0\nWhile (array_size($a)>0)\n$n:=$n+1\narray_elements_delete($a;1)\nIf ($n=1)\nvariable_clear($a)\nEnd if\nEnd while\n$after:=1",
		"array_declare_long($a;3)\n$p:=->$a\n$n:=0\nWhile (array_size($p->)>1)\narray_elements_delete($p->;1)\n$n:=$n+1\nEnd while\nFor ($k;1;2)\nIf (array_size($missing)>0)\n$n:=0\nEnd if\nEnd for\n$after:=1",
	};
	ASSERT_NO_FATAL_FAILURE(ExpectEachSameBothWays(kMethods));
}

// Conditions comparing two texts, answered before their line is bound: every comparison, texts
// equal by case and by accents, a wildcard, operands that are no texts or nothing, and errors
// on the lines after such a condition (their line numbers as the walk gives them).
TEST_F(CompiledMethodTest, TextConditionsLeaveWhatTheWalkLeaves)
{
	const char* const kMethods[] = {
		"$n:=0\nFor ($i;1;30)\n$t:=\"w\"+value_to_text($i%7)\nIf ($t=\"W3\")\n$n:=$n+1\nEnd if\nIf ($t#\"w1\")\n$n:=$n+100\nEnd if\nEnd for",
		"$a:=\"abc\"\n$n:=0\nIf ($a<\"abd\")\n$n:=$n+1\nEnd if\nIf ($a>\"ab\")\n$n:=$n+10\nEnd if\nIf ($a<=\"ABC\")\n$n:=$n+100\nEnd if\nIf ($a>=\"b\")\n$n:=$n+1000\nEnd if",
		"$a:=\"\u00e9t\u00e9\"\n$n:=0\nIf ($a=\"ete\")\n$n:=1\nEnd if\nIf ($a=\"e@\")\n$n:=$n+10\nEnd if\nIf ($a=\"\")\n$n:=$n+100\nEnd if",
		"$n:=0\nIf ($missing=\"a\")\n$n:=1\nEnd if\n$after:=1",
		"$v:=3\nIf ($v=\"3\")\n$n:=1\nEnd if\n$after:=1",
		"$t:=\"a\"\nIf ($t=\"a\")\n$z:=0\n$x:=1/$z\nEnd if\n$after:=1",
		"$t:=\"a\"\nIf ($t=\"b\")\n$x:=1\nElse\n$x:=$missing+1\nEnd if\n$after:=1",
		"$t:=\"x\"\n$n:=0\nWhile ($t#\"xxxx\")\n$t:=$t+\"x\"\n$n:=$n+1\nEnd while\nRepeat\n$t:=text_substring($t;2)\nUntil ($t=\"x\")",
		"$t:=\"b\"\nCase of\n: ($t=\"a\")\n$n:=1\n: ($t=\"B\")\n$n:=2\nElse\n$n:=3\nEnd case\n$k:=$n/0",
		"$c:=collection_create(\"a\";\"b\";1;\"B\")\n$n:=0\nFor each ($e;$c)\nIf ($e=\"b\")\n$n:=$n+1\nEnd if\nEnd for each",
	};
	ASSERT_NO_FATAL_FAILURE(ExpectEachSameBothWays(kMethods));
}

TEST_F(CompiledMethodTest, GeneratedForEachLoopsLeaveWhatTheWalkLeaves)
{
	MethodGenerator generator(20261220);
	generator.UseForEach(true);
	for (int n = 0; n < qztest::GeneratedCases(300); ++n) {
		std::string text = "$l:=object_new(\"a\";\"a\";\"b\";2;\"c\";3.5)\n" + generator.Method();
		ExpectSameBothWays(text);
		if (HasFatalFailure())
			return;
	}
}

// For each over collections of texts and booleans among the generated lines: elements that
// go straight into a loop variable of their kind, kinds that change from one element to the
// next, and bodies that append to or replace the loop variable.
TEST_F(CompiledMethodTest, GeneratedForEachOverScalarCollectionsLeavesWhatTheWalkLeaves)
{
	MethodGenerator generator(20261223);
	generator.UseForEach(true);
	generator.UseForEachCollections(true);
	for (int n = 0; n < qztest::GeneratedCases(300); ++n) {
		std::string text = "$l:=object_new(\"a\";\"a\";\"b\";2;\"c\";3.5)\n$m:=collection_create(\"p\";\"q\";\"q\")\n" + generator.Method();
		ExpectSameBothWays(text);
		if (HasFatalFailure())
			return;
	}
}

TEST_F(CompiledMethodTest, ForEachAtItsEdges)
{
	const char* const texts[] = {
		// A header that fails: no variable, nothing iterable, a failing bound; with an error
		// method the body runs once and End for each closes the loop.
		"$c:=object_new(\"a\";1;\"b\";2)\nFor each (1;$c)\n$n:=$n+1\nEnd for each\n$after:=1",
		"$x:=5\nFor each ($v;$x)\n$n:=$n+1\nEnd for each\n$after:=1",
		"$c:=object_new(\"a\";1;\"b\";2)\nFor each ($v;$c;$undefined+1)\n$n:=$n+1\nEnd for each\n$after:=1",
		// The loop variable read and changed by the body, declared by a number before, and
		// read after the loop; nested loops over one object.
		"$c:=object_new(\"a\";1;\"b\";2.5;\"c\";\"x\")\n$v:=0\nFor each ($v;$c)\n$n:=$n+$v\n$v:=$v+1\nEnd for each\n$last:=$v",
		"$c:=object_new(\"a\";1;\"b\";2;\"c\";3)\nFor each ($v;$c)\nFor each ($w;$c)\n$n:=$n+($v*$w)\nEnd for each\nEnd for each",
		"p:=0\n$c:=object_new(\"a\";4;\"b\";5)\nFor each (p;$c)\n$n:=$n+p\nEnd for each\n$p:=p",
		// Clauses: While tested after each value is assigned, Until before each step but the first.
		"$c:=object_new(\"a\";1;\"b\";2;\"c\";3;\"d\";4)\nFor each ($v;$c) While ($v<3)\n$n:=$n+$v\nEnd for each\n$last:=$v",
		"$c:=object_new(\"a\";1;\"b\";2;\"c\";3;\"d\";4)\nFor each ($v;$c) Until ($v>=2)\n$n:=$n+$v\nEnd for each\n$last:=$v",
		"$c:=object_new(\"a\";1;\"b\";2)\nFor each ($v;$c) While (\"x\")\n$n:=$n+1\nEnd for each\n$after:=1",
		// Bounds, and an empty object.
		"$c:=object_new(\"a\";1;\"b\";2;\"c\";3;\"d\";4)\nFor each ($v;$c;1;3)\n$n:=$n+$v\nEnd for each",
		"$c:=object_new(\"a\";1)\n$c:=object_new\nFor each ($v;$c)\n$n:=$n+1\nEnd for each\n$after:=1",
		// A loop the compiled run hands to the walk from inside the For each.
		"$c:=object_new(\"a\";1;\"b\";2;\"c\";3)\nFor each ($v;$c)\nFor ($i;1;\"z\")\n$m:=$m+1\nEnd for\n$n:=$n+$v\nEnd for each\n$after:=$n",
		"$c:=object_new(\"a\";1;\"b\";2)\nFor ($k;1;2)\nFor each ($v;$c)\nFor ($i;$v;\"z\")\nEnd for\n$n:=$n+$v+$k\nEnd for each\nEnd for",
	};
	for (const char* text : texts)
		ExpectSameBothWays(text);
	BothWays([&](bool) {
		ASSERT_EQ(Run("$c:=object_new(\"a\";1;\"b\";2;\"c\";3.5)\n$n:=0\nFor each ($v;$c)\n$n:=$n+$v\nEnd for each"), 0);
		EXPECT_EQ(Local("n"), "6.5");
		EXPECT_EQ(Local("v"), "3.5");
	});
}

// For each over collections: numbers into a real, objects and collections into a variable
// holding one, each step counted as the walk counts it; the variable of another kind or
// changed by the body, elements of other kinds (a pointer, a text), the collection changed
// or dropped while it is walked, the loop variable the collection itself, bounds and clauses.
TEST_F(CompiledMethodTest, ForEachStepsOverCollections)
{
	fDatabase.SetAcceptsDotSyntax(true);
	const char* const texts[] = {
		"$c:=collection_create(1;2;2;3.5)\n$n:=0\nFor each ($v;$c)\n$n:=$n+$v\nEnd for each\n$last:=$v",
		"$c:=collection_create(1;2;3)\n$v:=\"x\"\nFor each ($v;$c)\n$n:=$n+$v\nEnd for each",
		"$c:=collection_create(1;2;3;4)\nFor each ($v;$c)\n$n:=$n+$v\n$v:=\"t\"\nEnd for each\n$last:=$v",
		"$c:=collection_create(1;\"a\";2;(1=1);3;object_create(\"k\";1);4;collection_create(5);6)\nFor each ($v;$c)\n$n:=$n+1\nEnd for each\n$last:=$v",
		"$c:=collection_create(object_create(\"id\";1;\"s\";7);object_create(\"id\";2;\"s\";3);object_create(\"id\";3;\"s\";9))\nFor each ($o;$c)\nIf ($o.s>5)\n$sum:=$sum+$o.id\nEnd if\nEnd for each\n$last:=$o.id",
		"$c:=collection_create(object_create(\"a\";1);object_create(\"a\";2))\n$o:=object_create(\"a\";0)\n$p:=$o\nFor each ($o;$c)\n$o.a:=$o.a*10\nEnd for each\n$x:=$p.a\n$y:=$c[0].a+$c[1].a",
		"$c:=collection_create(collection_create(1;2);collection_create(3);collection_create)\nFor each ($l;$c)\n$n:=$n+$l.length\nEnd for each",
		"$c:=collection_create(collection_create(1);collection_create(2;3))\nFor each ($c;$c)\n$n:=$n+$c.length\nEnd for each\n$k:=$c.length",
		"$b:=4\n$c:=collection_create(object_create(\"a\";1);->$b;object_create(\"a\";2))\nFor each ($o;$c)\n$n:=$n+1\nEnd for each",
		"$c:=collection_create(1;2;3)\nFor each ($v;$c)\nIf ($v<3)\n$c.push($v+10)\nEnd if\n$n:=$n+$v\nEnd for each\n$k:=$c.length",
		"$c:=collection_create(1;2;3)\nFor each ($v;$c)\n$c:=collection_create\n$n:=$n+$v\nEnd for each",
		"$c:=collection_create(1;2;3;4;5)\nFor each ($v;$c;1;4)\n$n:=$n+$v\nEnd for each\nFor each ($v;$c;3)\n$m:=$m+$v\nEnd for each",
		"$c:=collection_create(1;2;3;4;5)\nFor each ($v;$c) While ($v<4)\n$n:=$n+$v\nEnd for each\nFor each ($v;$c) Until ($v>=2)\n$m:=$m+$v\nEnd for each",
		"$c:=collection_create\nFor each ($v;$c)\n$n:=$n+1\nEnd for each\n$after:=1",
		// Numbers stepped in the lines' loop: the inner of two loops over one collection, a
		// process variable, elements changed ahead of the step or taken off the end by the body,
		// a text element between numbers.
		"$c:=collection_create(1;2;3)\nFor each ($v;$c)\nFor each ($w;$c)\n$n:=$n+($v*$w)\nEnd for each\nEnd for each\n$last:=$v+$w",
		"$c:=collection_create(1.5;2;3)\nv:=0\nFor each (v;$c)\n$n:=$n+v\nEnd for each\n$last:=v",
		"$c:=collection_create(1;2;3;4)\nFor each ($v;$c)\n$c[3]:=$v*10\n$n:=$n+$v\nEnd for each\n$last:=$v",
		"$c:=collection_create(1;2;3;4;5)\nFor each ($v;$c)\n$x:=$c.pop()\n$n:=$n+$v\nEnd for each\n$last:=$v\n$k:=$c.length",
		"$c:=collection_create(1;2;\"a\";3;4)\n$v:=0\nFor each ($v;$c)\n$n:=$n+1\nEnd for each\n$last:=$v",
	};
	for (const char* text : texts)
		ExpectSameBothWays(text);
	BothWays([&](bool) {
		ASSERT_EQ(Run(texts[0]), 0);
		EXPECT_EQ(Local("n"), "8.5");
		EXPECT_EQ(Local("last"), "3.5");
		ASSERT_EQ(Run(texts[5]), 0);
		EXPECT_EQ(Local("x") + " " + Local("y"), "0 30") << "the objects changed in place, the one held before untouched";
	});
}

// For each over collections of texts and booleans: each element into a loop variable of its
// kind, counted as the walk counts it; a text appended to or kept by the body leaves the
// collection's element as it was; elements changed while they are walked; a declared loop
// variable of another kind; bounds, clauses and nested loops over one collection.
TEST_F(CompiledMethodTest, ForEachStepsOverTextsAndBooleans)
{
	fDatabase.SetAcceptsDotSyntax(true);
	const char* const texts[] = {
		"$c:=collection_create(\"ab\";\"c\";\"\";\"c\";\"def\")\nFor each ($t;$c)\n$n:=$n+text_length($t)\n$all:=$all+$t+\",\"\nEnd for each\n$last:=$t",
		"$all:=\"\"\n$c:=collection_create(\"ab\";\"c\";\"d\")\nFor each ($t;$c)\n$t:=$t+\"y\"\n$all:=$all+$t\nEnd for each\n$j:=$c.join(\",\")",
		"$c:=collection_create(\"ab\";\"c\";\"d\")\nFor each ($t;$c)\n$keep:=$t\n$t:=\"z\"\n$keep:=$keep+\"!\"\nEnd for each\n$j:=$c.join(\",\")",
		"$c:=collection_create(\"ab\";\"c\";\"d\")\nFor each ($t;$c)\n$c[1]:=$c[1]+\"q\"\n$all:=$all+$t\nEnd for each\n$j:=$c.join(\",\")",
		"$c:=collection_create(\"a\";1;\"b\";(1=1);\"c\";2.5;\"d\")\nFor each ($v;$c)\n$n:=$n+1\nEnd for each\n$last:=$v",
		"variable_declare_text($t)\n$c:=collection_create(\"a\";\"b\";3;\"c\")\nFor each ($t;$c)\n$all:=$all+$t\nEnd for each",
		"variable_declare_boolean($t)\n$c:=collection_create(\"a\";\"b\")\nFor each ($t;$c)\n$n:=$n+1\nEnd for each",
		"$n:=0\n$c:=collection_create((1=1);(1=0);(1=0);(1=1);(1=1))\nFor each ($b;$c)\nIf ($b)\n$n:=$n+1\nEnd if\nEnd for each\n$last:=$b",
		"$c:=collection_create((1=1);(1=0);\"x\";(1=1))\n$b:=(1=0)\nFor each ($b;$c)\n$n:=$n+1\n$b:=(1=1)\nEnd for each",
		"variable_declare_real($b)\n$c:=collection_create((1=1);(1=0))\nFor each ($b;$c)\n$n:=$n+$b\nEnd for each",
		"$c:=collection_create(\"a\";\"b\";\"c\";\"d\";\"e\")\nFor each ($t;$c;1;4) Until ($t=\"c\")\n$all:=$all+$t\nEnd for each\nFor each ($t;$c) While ($t#\"d\")\n$m:=$m+$t\nEnd for each",
		"$c:=collection_create(\"a\";\"b\";\"c\")\nFor each ($t;$c)\nFor each ($u;$c)\n$all:=$all+$t+$u\nEnd for each\nEnd for each",
		"$o:=object_new(\"a\";\"x\";\"b\";\"y\";\"c\";(1=1);\"d\";(1=0))\nFor each ($v;$o)\n$n:=$n+1\n$last:=$v\nEnd for each",
		"$c:=collection_create(\"a\";\"b\")\nFor each ($t;$c)\n$c.push($t+$t)\nIf ($c.length>6)\n$c:=collection_create\nEnd if\n$all:=$all+$t\nEnd for each",
	};
	for (const char* text : texts)
		ExpectSameBothWays(text);
	BothWays([&](bool) {
		ASSERT_EQ(Run(texts[1]), 0);
		EXPECT_EQ(Local("all") + " " + Local("j"), "abycydy ab,c,d") << "the appended texts are the variable's, not the elements'";
		ASSERT_EQ(Run(texts[2]), 0);
		EXPECT_EQ(Local("keep") + " " + Local("j"), "d! ab,c,d");
		ASSERT_EQ(Run(texts[7]), 0);
		EXPECT_EQ(Local("n") + " " + Local("last"), "3 True");
	});
}

// For each loops whose variable holds each element of a collection without a reference of its
// own, and loops that must not: the body writes the variable, keeps it past a copy, changes or
// replaces the collection, makes a pointer, nests another loop; elements of kinds that change,
// an error in the body (walked lines among them), the variable read and written after the loop
// and the collection dropped. Each leaves what the walk leaves; a borrowed reference released
// as owned (or never taken back) shows up as a count off by one, or under the sanitizers.
TEST_F(CompiledMethodTest, ForEachVariablesBorrowingElementsLeaveWhatTheWalkLeaves)
{
	fDatabase.SetAcceptsDotSyntax(true);
	const std::string texts = "$c:=collection_create(\"w1\";\"w7\";\"\";\"w7\";\"abc\")\n";
	const std::string objects = "$c:=collection_create(object_create(\"s\";3;\"k\";\"a\");object_create(\"s\";9;\"k\";\"b\");object_create(\"s\";1;\"k\";\"c\"))\n";
	const std::string lists = "$c:=collection_create(collection_create(1;2);collection_create;collection_create(\"x\"))\n";
	struct Case {
		std::string fText;
		int32_t fForEachLine; // 1-based
		bool fBorrows;
	};
	const Case cases[] = {
		// Bodies that borrow: tests, counts, property reads, copies into other locals.
		{ texts + "$n:=0\nFor each ($t;$c)\nIf ($t=\"w7\")\n$n:=$n+1\nEnd if\nEnd for each\n$last:=$t\n$t:=$t+\"!\"\n$j:=$c.join(\",\")", 3, true },
		{ objects + "$u:=0\n$low:=0\nFor each ($o;$c)\n$u:=$u+$o.s\nIf ($o.s<5)\n$low:=$low+1\nElse\n$k:=$o.k\nEnd if\nEnd for each\n$c:=collection_create\n$last:=$o.k+$k", 4, true },
		{ lists + "For each ($l;$c)\n$n:=$n+$l.length\n$keep:=$l\nEnd for each\n$c:=collection_create\n$m:=$keep.length+$l.length", 2, true },
		{ texts + "For each ($t;$c)\n$keep:=$t\n$all:=$all+$t+\"/\"\nEnd for each\n$keep:=$keep+\"!\"\n$j:=$c.join(\",\")", 2, true },
		// The collection's variable replaced in the body: the loop still walks the one it holds.
		{ texts + "For each ($t;$c)\n$c:=collection_create\n$all:=$all+$t\nEnd for each\n$k:=$c.length", 2, true },
		// Kinds that change from one element to the next, and a variable declared of another kind.
		{ "$c:=collection_create(\"a\";1;object_create(\"s\";2);\"b\";collection_create(3);(1=1);\"c\")\nFor each ($v;$c)\n$n:=$n+1\nEnd for each\n$last:=$v", 2, true },
		{ "variable_declare_real($v)\n" + texts + "For each ($v;$c)\n$n:=$n+1\nEnd for each", 3, true },
		{ "$c:=collection_create\nFor ($i;1;10)\nCase of\n: ($i%4=3)\n$c.push($i)\n: ($i%4<2)\n$c.push(object_create(\"s\";$i))\nElse\n$c.push(\"w\"+value_to_text($i))\nEnd case\nEnd for\nFor each ($v;$c)\n$n:=$n+1\nEnd for each\n$last:=$v\n$j:=$c[1]+$c[5]+value_to_text($c[4].s+$c[8].s)", 12, true },
		// Errors in the body, the run going on under an error method; a walked store.
		{ texts + "$z:=0\nFor each ($t;$c)\nIf ($t=\"w7\")\n$x:=1/$z\nEnd if\n$n:=$n+1\nEnd for each\n$last:=$t", 3, true },
		{ objects + "For each ($o;$c)\nIf ($o.s>$o.k)\n$n:=$n+1\nEnd if\nEnd for each\n$last:=$o.k", 2, true },
		{ "variable_declare_real($x)\n" + texts + "For each ($t;$c)\n$x:=$t\n$n:=$n+1\nEnd for each\n$last:=$t", 3, true },
		// Over a shared collection the line borrows, the run does not.
		{ "$c:=shared_collection_create(\"w1\";\"w7\";\"w7\")\nFor each ($t;$c)\nIf ($t=\"w7\")\n$n:=$n+1\nEnd if\nEnd for each\n$last:=$t", 2, true },
		// A pointer to a local made before the loop: the line borrows, the run does not.
		{ "$p:=->$n\n" + texts + "For each ($t;$c)\nIf ($t=\"w7\")\n$n:=$n+1\nEnd if\nEnd for each\n$m:=$p->", 3, true },
		// Bodies that must not borrow.
		{ texts + "For each ($t;$c)\n$t:=$t+\"y\"\n$all:=$all+$t\nEnd for each\n$j:=$c.join(\",\")", 2, false },
		{ texts + "For each ($t;$c)\nIf ($c.length<8)\n$c.push($t)\nEnd if\nEnd for each\n$j:=$c.join(\",\")", 2, false },
		{ objects + "For each ($o;$c)\n$o.s:=$o.s+1\nEnd for each\n$j:=$c[0].s+$c[2].s", 2, false },
		{ texts + "For each ($t;$c)\n$c[0]:=\"q\"+$t\nEnd for each\n$j:=$c.join(\",\")", 2, false },
		{ texts + "For each ($t;$c)\n$p:=->$t\n$n:=$n+1\nEnd for each\n$m:=$p->", 2, false },
		{ texts + "For each ($t;$c)\n$all:=$all+$t\nEnd for each\nFor each ($t;$c)\nFor each ($u;$c)\n$all:=$all+$t+$u\nEnd for each\nEnd for each", 5, false },
		{ texts + "For each ($t;$c)\nFor each ($u;$c)\n$all:=$all+$t+$u\nEnd for each\nEnd for each", 3, true },
		{ objects + "$d:=object_create(\"s\";1)\nFor each ($o;$c)\n$n:=$n+$d.s\nEnd for each", 3, false },
		{ texts + "For each ($t;$c) While ($t#\"\")\n$n:=$n+1\nEnd for each\n$last:=$t", 2, false },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fText);
		std::string text = c.fText;
		std::replace(text.begin(), text.end(), '\n', '\r');
		ulmo::VRefPtr<VQzTokens> tokens(TokenizeText(VString(text.c_str()), 0), false);
		ASSERT_TRUE(tokens);
		const std::shared_ptr<const CompiledMethod> method = CompiledMethod::Compile(*tokens);
		ASSERT_TRUE(method);
		const CompiledLine& header = method->GetLine(c.fForEachLine);
		ASSERT_EQ(header.fKind, CompiledLineKind::kForEach);
		EXPECT_EQ(header.fBorrowsElement, c.fBorrows);
		ExpectSameBothWays(c.fText);
		if (HasFatalFailure())
			return;
	}
	// What the borrowing loops leave, read back.
	BothWays([&](bool) {
		ASSERT_EQ(Run(cases[0].fText), 0);
		EXPECT_EQ(Local("n") + " " + Local("last") + " " + Local("t") + " " + Local("j"), "2 abc abc! w1,w7,,w7,abc");
		ASSERT_EQ(Run(cases[1].fText), 0);
		EXPECT_EQ(Local("u") + " " + Local("low") + " " + Local("last"), "13 2 cb");
		ASSERT_EQ(Run(cases[3].fText), 0);
		EXPECT_EQ(Local("keep") + " " + Local("j"), "abc! w1,w7,,w7,abc");
	});
	// Each element's references once the loop is over: the collection's, and the variable's
	// for the last element it holds (taken back from the borrow at the end, or dropped when a
	// text that followed the objects went the general way).
	const std::string made = "$c:=collection_create\nFor ($i;1;4)\n$c.push(object_create(\"s\";$i))\nEnd for\n";
	const std::pair<std::string, std::vector<int32_t>> counted[] = {
		{ made + "For each ($o;$c)\nIf ($o.s>2)\n$n:=$n+$o.s\nEnd if\nEnd for each", { 1, 1, 1, 2 } },
		{ made + "$c.push(\"w\"+value_to_text($i))\nFor each ($o;$c)\n$n:=$n+1\nEnd for each", { 1, 1, 1, 1 } },
	};
	for (const auto& [text, counts] : counted) {
		SCOPED_TRACE(text);
		BothWays([&](bool) {
			ASSERT_EQ(Run(text), 0);
			const VQzVariable* variable = nullptr;
			for (size_t i = 0; i < fLocals->GetCount(); ++i)
				if (fLocals->GetVariableAt(i)->GetName().ToUTF8() == "c")
					variable = fLocals->GetVariableAt(i);
			ASSERT_TRUE(variable && variable->GetCell().fKind == lkCollection);
			const auto* collection = static_cast<const ulmo::VJSONArray*>(GetCellReference(variable->GetCell()));
			std::vector<int32_t> seen;
			for (size_t i = 0; i < counts.size(); ++i)
				seen.push_back(collection->GetNth(i).GetObject()->GetRefCount());
			EXPECT_EQ(seen, counts);
		});
	}
}

// For each clauses the steps test themselves, and those they leave to the walk: numbers,
// longs and booleans, a text, a variable the body changes, a clause whose operands change kind
// from one element to the next or are missing, a number where a boolean is wanted.
TEST_F(CompiledMethodTest, ForEachClausesLeaveWhatTheWalkLeaves)
{
	const char* const texts[] = {
		"$n:=0\n$c:=collection_create(1;2;3;4;5;6)\nFor each ($v;$c) Until ($v>=4)\n$n:=$n+$v\nEnd for each\n$last:=$v",
		"$n:=0\n$c:=collection_create(1;2;3;4;5;6)\nFor each ($v;$c) While ($n<6)\n$n:=$n+$v\nEnd for each\n$last:=$v",
		"$n:=0\n$c:=collection_create(1;2;3;4;5;6)\nFor each ($v;$c;1;5) Until (($v>3) & ($n>4))\n$n:=$n+$v\nEnd for each",
		"$n:=0\n$c:=collection_create(1;2;3)\nFor ($k;1;3)\nFor each ($v;$c) While ($k+$v<5)\n$n:=$n+$v\nEnd for each\nEnd for",
		"$n:=0\n$c:=collection_create(1;\"a\";3)\nFor each ($v;$c) While ($v<5)\n$n:=$n+1\nEnd for each\n$after:=1",
		"$n:=0\n$c:=collection_create(1;2;3)\nFor each ($v;$c) Until ($missing>1)\n$n:=$n+1\nEnd for each\n$after:=1",
		"$n:=0\n$c:=collection_create(1;2;3)\nFor each ($v;$c) While ($v)\n$n:=$n+1\nEnd for each\n$after:=1",
		"$n:=0\n$c:=collection_create(1;2;3)\nFor each ($v;$c) Until ($v+$n)\n$n:=$n+1\nEnd for each\n$after:=1",
		"$n:=0\n$c:=collection_create((1=1);(1=1);(1=0);(1=1))\nFor each ($b;$c) While ($b)\n$n:=$n+1\nEnd for each",
		"$n:=0\n$c:=collection_create(\"a\";\"b\";\"c\")\nFor each ($t;$c) Until ($t=\"b\")\n$n:=$n+1\nEnd for each\n$last:=$t",
		"$n:=0\n$c:=collection_create(1;2;3;4)\n$stop:=3\nFor each ($v;$c) Until ($v=$stop)\n$stop:=\"x\"\n$n:=$n+1\nEnd for each\n$after:=1",
		"$n:=0\n$c:=collection_create(1;2;3;4)\nFor each ($v;$c) Until ($v>2)\nFor each ($w;$c) While ($w<$v)\n$n:=$n+$w\nEnd for each\nEnd for each",
	};
	for (const char* text : texts)
		ExpectSameBothWays(text);
	BothWays([&](bool) {
		ASSERT_EQ(Run(texts[0]), 0);
		EXPECT_EQ(Local("n") + " " + Local("last"), "10 4");
		ASSERT_EQ(Run(texts[1]), 0);
		EXPECT_EQ(Local("n") + " " + Local("last"), "6 4");
	});
}

// For each headers whose iterated expression the run evaluates itself, and those it leaves to
// the walk: a variable, a property path, an element, parentheses, values that are not
// iterable or missing, an expression that fails, the variable replaced by the body, bounds
// read after it, headers opened again by an outer loop.
TEST_F(CompiledMethodTest, ForEachHeadersLeaveWhatTheWalkLeaves)
{
	fDatabase.SetAcceptsDotSyntax(true);
	const char* const texts[] = {
		"$n:=0\n$o:=object_create(\"list\";collection_create(1;2;3))\nFor each ($v;$o.list)\n$n:=$n+$v\nEnd for each",
		"$n:=0\n$c:=collection_create(collection_create(1;2);collection_create(3;4;5))\nFor each ($v;$c[1])\n$n:=$n+$v\nEnd for each",
		"$n:=0\n$c:=collection_create(1;2;3)\nFor each ($v;($c))\n$n:=$n+$v\nEnd for each",
		"$n:=0\nFor each ($v;$missing)\n$n:=$n+1\nEnd for each\n$after:=1",
		"$n:=0\n$c:=collection_create(1;2)\nFor each ($v;$c+1)\n$n:=$n+1\nEnd for each\n$after:=1",
		"$n:=0\n$x:=\"abc\"\nFor each ($v;$x)\n$n:=$n+1\nEnd for each\n$after:=1",
		"$n:=0\n$c:=collection_create(1;2;3)\nFor each ($v;$c)\n$c:=collection_create(9)\n$n:=$n+$v\nEnd for each\n$k:=$c.length",
		"$n:=0\n$c:=collection_create(1;2;3;4)\n$b:=1\nFor each ($v;$c;$b;$b+2)\n$n:=$n+$v\nEnd for each",
		"$n:=0\n$c:=collection_create(1;2;3;4)\nFor each ($v;$c;$nothing+\"x\")\n$n:=$n+$v\nEnd for each\n$after:=1",
		"$n:=0\n$c:=collection_create(1;2;3)\nFor ($k;1;3)\nFor each ($v;$c) While ($v<=$k)\n$n:=$n+$v\nEnd for each\n$c.push($k)\nEnd for",
		"$n:=0\n$o:=object_create(\"a\";1;\"b\";2)\nFor each ($v;$o)\n$n:=$n+$v\nEnd for each",
	};
	for (const char* text : texts)
		ExpectSameBothWays(text);
	BothWays([&](bool) {
		ASSERT_EQ(Run(texts[0]), 0);
		EXPECT_EQ(Local("n"), "6");
		ASSERT_EQ(Run(texts[6]), 0);
		EXPECT_EQ(Local("n") + " " + Local("k"), "6 1") << "the loop walks the collection its header read";
	});
}

// Commands called in expressions: each call made once both ways, with the same results and
// errors, alone, among method calls, after variables, and where the compiled line gives the
// line to the walk before or after the command ran.
TEST_F(CompiledMethodTest, CommandCallsOfGeneratedLines)
{
	AddMethod("sum", "$0:=$1+$2\n<>calls:=<>calls+1");
	AddMethod("pick", "<>calls:=<>calls+1\nIf ($1=1)\n$0:=$2\nEnd if");
	AddMethod("point", "$0:=->$1");
	MethodGenerator generator(20261221);
	generator.UseCommands(true);
	generator.UseCalls(true);
	for (int n = 0; n < qztest::GeneratedCases(300); ++n) {
		std::string text = "<>calls:=0\n$s:=\"hello\"\n" + generator.Method() + "$calls:=<>calls";
		ExpectSameBothWays(text);
		if (HasFatalFailure())
			return;
	}
}

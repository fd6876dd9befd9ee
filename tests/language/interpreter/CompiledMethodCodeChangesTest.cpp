// What stays with the walk, pure methods, code replaced between and during calls, errors and
// tolerances across calls, and the yields of long runs.

#include "CompiledMethodFixture.h"

TEST_F(CompiledMethodTest, EveryCompiledOperationHasItsStep)
{
	std::string text = "$a:=1\n$t:=\"x\"+$t+\"y\"+value_to_text($a)\np:=-$a+(2*$a)\n$o:=object_create(\"k\";$a)\n$b:=$o.k+$1\n$c:=[People]Name\n";
	text += "array_declare_long($arr;3)\n$d:=$arr{1}+$t[[1]]\n$p:=->$a\n$e:=$p->+1\n$f:=text_length($t)\nFor ($i;1;$a+2;1)\n$g:=$g+$i\nEnd for\nIf ($a>0)\n$h:=\"z\"\nEnd if";
	// Combinations of kinds the compiler does not know, and of numbers it expects.
	text += "\n$j:=$t+$h\n$k:=$t+($h+$t)\n$m:=$a*$g+(1-$g)\n$n:=$b-1\n$q:=$t#\"y\"";
	// Additions to what a text constant starts.
	text += "\n$r:=\"a\"+$h+value_to_text($a)\n$w:=\"a\"+($h+\"b\")\n$x:=\"p\"+$1";
	// Commands' results of the kinds their grammars give.
	text += "\n$y:=$j+text_length($t)\n$z:=text_substring($t;1;1)=$h\n$v:=$t+\"y\"+$h";
	// Joins from a process variable (copied) and from a local (viewed until its join).
	text += "\n$u:=p+\"a\"+\"b\"\n$uu:=$h+value_to_text($a)+\"c\"";
	// A join from a command's text result (viewed until its join).
	text += "\n$ur:=text_uppercase($h)+value_to_text($a)";
	std::replace(text.begin(), text.end(), '\n', '\r');
	ulmo::VRefPtr<VQzTokens> tokens(TokenizeText(VString(text.c_str()), 0), false);
	ASSERT_TRUE(tokens);
	const std::shared_ptr<const CompiledMethod> method = CompiledMethod::Compile(*tokens);
	ASSERT_TRUE(method);
	std::set<Instruction> seen;
	for (int32_t n = 1; n <= method->GetLineCount(); ++n) {
		const CompiledLine& line = method->GetLine(n);
		for (const CompiledExpression* expression : { &line.fValue, &line.fEnd, &line.fStep })
			for (const CompiledOperation& operation : expression->fOperations) {
				SCOPED_TRACE("line " + std::to_string(n));
				EXPECT_NE(operation.fStep, Instruction::kUndecided);
				// Its register's place in bytes, as the evaluation reads it, is its register's.
				EXPECT_EQ(size_t(operation.fTargetBytes), size_t(operation.fTarget) * sizeof(LanguageValue));
				EXPECT_EQ(operation.fStep, compiled::DecideStep(*method, *expression, size_t(&operation - expression->fOperations.data())));
				// The step reads the operand its row in the instruction table names.
				EXPECT_TRUE(StepTakesSource(operation.fStep, operation.fOperand.fSource)) << int(operation.fStep) << " on source " << int(operation.fOperand.fSource);
				// Made as a general instruction, specialised to a cell one.
				EXPECT_TRUE(IsGeneralInstruction(operation.fCode)) << int(operation.fCode);
				EXPECT_EQ(RunOf(operation.fStep), InstructionRun::kCells) << int(operation.fStep);
				seen.insert(operation.fStep);
			}
	}
	// Each call's result at its place in bytes, as its kernel's step writes it.
	for (const std::shared_ptr<const CompiledCall>& call : method->fCalls)
		EXPECT_EQ(size_t(call->fResultBytes), size_t(call->fOrdinal) * sizeof(LanguageValue)) << call->fOrdinal;
	// The roads this method takes: loads and combinations of several sources, a sign (a clear
	// and a combination), calls, numbers combined.
	for (Instruction step : { Instruction::kLoadVariable, Instruction::kLoadConstant, Instruction::kLoadTextConstant, Instruction::kClear,
			 Instruction::kCombineVariable, Instruction::kCombineTextConstant, Instruction::kCombineRegister, Instruction::kNumberVariable,
			 Instruction::kNumberRegister, Instruction::kNumberConstant, Instruction::kAppendTextConstant,
			 Instruction::kAppendVariable, Instruction::kAppendCallResult, Instruction::kAppendRegister, Instruction::kAppendParameter,
			 Instruction::kCompareTexts, Instruction::kViewForJoin, Instruction::kViewResultForJoin, Instruction::kJoinFromView })
		EXPECT_TRUE(seen.count(step)) << int(step);
	// The calls: a kernel's step where the command's kernel was registered, the general one else.
	EXPECT_TRUE(seen.count(Instruction::kCall) || seen.count(Instruction::kKernelCall));
	// A command's number added to a local's text: the number result combined where no kernel is
	// registered; with its kernel, the local is viewed and the kernel's result joined to it.
	if (!seen.count(Instruction::kKernelCall)) {
		EXPECT_TRUE(seen.count(Instruction::kNumberCallResult));
	}
}

// Each run's operations hold instructions of that run's rows, reading the operand the row names:
// an expression on reals alone its real ones, a pure method's frames their pure ones.
TEST_F(CompiledMethodTest, EachRunTakesTheRowsOfItsOwn)
{
	auto compile = [](std::string inText) {
		std::replace(inText.begin(), inText.end(), '\n', '\r');
		ulmo::VRefPtr<VQzTokens> tokens(TokenizeText(VString(inText.c_str()), 0), false);
		return tokens ? CompiledMethod::Compile(*tokens) : nullptr;
	};
	// Loads and +, -, *, / of several sources, remainders by a constant and by a variable, a
	// comparison last (evaluated left to right).
	const std::shared_ptr<const CompiledMethod> reals = compile("$x:=1.5\n$y:=$x*2.5+($x/$1)-($x%3)\n$z:=($x+$y)*($y-0.5)/$x+0.5\n$b:=($y%$x)>$x");
	ASSERT_TRUE(reals);
	std::set<Instruction> seen;
	for (int32_t n = 1; n <= reals->GetLineCount(); ++n) {
		const CompiledExpression& value = reals->GetLine(n).fValue;
		SCOPED_TRACE("line " + std::to_string(n));
		EXPECT_TRUE(value.fReals);
		for (const CompiledOperation& operation : value.fOperations) {
			EXPECT_EQ(RunOf(operation.fRealStep), InstructionRun::kReals) << int(operation.fRealStep);
			EXPECT_TRUE(StepTakesSource(operation.fRealStep, operation.fOperand.fSource)) << int(operation.fRealStep) << " on source " << int(operation.fOperand.fSource);
			seen.insert(operation.fRealStep);
		}
	}
	for (Instruction step : { Instruction::kRealLoadConstant, Instruction::kRealLoadVariable, Instruction::kRealMultiplyConstant, Instruction::kRealDivideParameter,
			 Instruction::kRealAddRegister, Instruction::kRealSubtractRegister, Instruction::kRealModuloConstant, Instruction::kRealCombineVariable,
			 Instruction::kRealMultiplyRegister, Instruction::kRealDivideVariable, Instruction::kRealAddConstant })
		EXPECT_TRUE(seen.count(step)) << int(step);

	const std::shared_ptr<const CompiledMethod> pure = compile("If ($1<2)\n$0:=$1\nElse\n$0:=$2*0.5+($1-1)\nEnd if");
	ASSERT_TRUE(pure);
	ASSERT_TRUE(pure->fPure);
	size_t steps = 0;
	for (const PureLine& line : pure->fPureLines)
		for (const PureOperation& step : line.fSteps) {
			EXPECT_EQ(RunOf(step.fStep), InstructionRun::kPure) << int(step.fStep);
			++steps;
		}
	EXPECT_GE(steps, 3u);
}

TEST_F(CompiledMethodTest, ConstructsLeftToTheWalk)
{
	fDatabase.AddMethod(VString("f"));
	struct Case {
		const char* fText;
		std::vector<std::string> fWalked;
	};
	const Case cases[] = {
		// The loop, text and numeric lines of the benchmarks are all compiled.
		{ "$n:=0\nFor ($i;1;10)\nIf ($i%3=0)\n$n:=$n+2\nElse\n$r:=$r+1.5\nEnd if\nEnd for", {} },
		{ "$s:=\"\"\n$i:=0\nWhile ($i<10)\n$s:=$s+\"x\"\n$i:=$i+1\nEnd while\nRepeat\n$i:=$i-1\nUntil ($i<=0)", {} },
		{ "$0:=$1+($2*3)\n$1:=$0\n${1}:=2\n$2[[1]]:=\"x\"", { "3: statement Parameter", "4: statement Parameter" } },
		{ "p:=1\n<>q:=p+$l\nWhile (<>q<p)\nEnd while", {} },
		// Calls in assignments, conditions and alone, after locals read whole, in a call's first
		// argument, in a method's later ones and in a command's; not after another variable is read
		// (outside arguments), nor in Case branches.
		{ "$a:=f(1;$b)\nf\n$0:=f(-2)\n$c:=f()\n$d:=f(1)+1\n$e:=1+f($x)*f(2)\nf($s[[1]])\n$g:=$a+f(1)\n$h:=f(f(1))\nIf (f(1)=$a)\nEnd if\n$i:=<>p+f(1)\n$j:=$a{1}+f(1)\n$k:=f(1;f(2))\n$l:=f(<>p+f(2))\n$m:=f($a+f(2))\n$n:=text_substring(\"ab\";1;f(1))",
			{ "4: call arguments", "12: variable before a call", "13: variable before a call", "15: variable before a call" } },
		{ "Case of\n: (f(1)=1)\nEnd case", { "2: condition: operand MethodCall" } },
		// Calls in a call's arguments in conditions.
		{ "If (text_length(value_to_text(1))=1)\nEnd if\nWhile (f(f(1))=2)\nEnd while", {} },
		{ "$a:=$s[[1]]\n$b:=$x{2}\n$c:=->$a\nalert_show(\"x\")\n$d:=$c->\n$e:=$x{1}{2}+$x{$i+1}\n$f:=$x{1}[[2]]", { "6: after operand OpenBrace", "7: after operand OpenCharIndex" } },
		// Command lines: values and lone variables compiled (lone operators: see the
		// operator_arguments run fixture); a method call among the arguments left to the walk.
		{ "array_declare_long($a;0)\narray_elements_insert($a;$i+1;2)\narray_sort($a;>)\nalert_show(f(1))\nalert_show($t+\"x\";\"b\")", { "3: operand Operator", "4: method call in a command's arguments" } },
		{ "If ($a{1}{2}=\"x\")\nEnd if", { "1: condition: after operand OpenBrace" } },
		// Element assignments: commands in the index and the value, not method calls.
		{ "$a{$i+1}:=text_length(\"ab\")\n$a{text_length($s)}:=$x{2}*2\n$a{1}:=f(1)\n$a{1}{2}:=1\n<>a{1}:=1\na{2}:=\"x\"+value_to_text(2)", { "3: method call in an element assignment", "4: element target" } },
		// Blocks the compiler does not take, and malformed ones, leave the whole method to the walk.
		{ "Case of\n: ($a=1)\n$b:=1\n: ($a{1}{2}=\"x\")\nElse\n$b:=2\nEnd case", { "4: condition: after operand OpenBrace" } },
		{ "Case of\n: ($a=1)\nFor ($i;1;2)\n: ($a=2)\nEnd for\nEnd case", { "method: CaseBranch outside its Case of" } },
		{ "Case of\nElse\n: ($a=1)\nEnd case", { "method: CaseBranch outside its Case of" } },
		// For each: its steps and body compiled, its header read once per loop.
		{ "$n:=0\nFor each ($v;$c;1) While ($n<10)\n$n:=$n+$v\nEnd for each", {} },
		{ "For each ($v;$c)\nEnd for", { "method: EndFor does not close its block" } },
		{ "Use ($o)\nEnd use", { "method: Use block" } },
		{ "Repeat\n$a:=1\nEnd for", { "method: EndFor does not close its block" } },
		{ "For ($i;1;2)\n$a:=1", { "method: block without its end" } },
		{ "For ($i)\nEnd for", { "1: For header" } },
		{ "For (<>i;1;2)\nEnd for", { "method: For header on line 1" } },
		{ "$x:=1+\n$y:=*2\n$z:=$a $b", { "1: missing operand", "2: operand Operator", "3: after operand LocalVariable" } },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fText);
		EXPECT_EQ(WalkedLinesOf(c.fText), c.fWalked);
	}
}

// A For header whose bounds call commands or methods is compiled, its calls made in the walk's
// order; one whose bounds do not compile is read by the walk's reader, once per loop; the rest
// of the method stays compiled either way.
TEST_F(CompiledMethodTest, ForHeadersTheCompilerLeavesToTheWalk)
{
	AddMethod("bound", "<>order:=<>order+value_to_text($1)\n$0:=$1");
	struct Case {
		const char* fText;
		std::vector<std::string> fWalked;
	};
	const Case cases[] = {
		{ "$s:=\"abcde\"\n$n:=0\nFor ($i;1;text_length(value_to_text(12345)))\n$n:=$n+text_length(text_substring($s;$i))\nEnd for", {} },
		// Start, end and step evaluated once each, in that order.
		{ "<>order:=\"\"\n$n:=0\nFor ($i;bound(1);bound(7);bound(2))\n$n:=$n+$i\nEnd for\n$o:=<>order", {} },
		// Bounds that read the loop variable read it before the start is assigned.
		{ "$i:=3\nFor ($i;1;$i+2)\n$n:=$n+$i\nEnd for", { "2: For header" } },
		// Nested, the inner loop's header evaluated each time the outer one steps.
		{ "For ($i;1;3)\nFor ($j;1;bound(4-$i))\n$s:=$s+value_to_text($i*10+$j)\nEnd for\nEnd for", {} },
		// A bound that is no number, a header left open: the walk's errors, past the End for.
		{ "For ($i;1;\"x\"+value_to_text(bound(2)))\n$n:=1\nEnd for\n$after:=1", {} },
		{ "For ($i)\n$n:=1\nEnd for\n$after:=1", { "1: For header" } },
		{ "For ($i;1;bound(3);3;4)\n$n:=1\nEnd for\n$after:=1", { "1: For header" } },
		// A step of 0 leaves the stepping to the walk; the body moves the variable.
		{ "For ($i;1;bound(4);0)\n$n:=$n+1\n$i:=$i+1\nEnd for", {} },
		// The body makes the variable a text: the End for refuses it.
		{ "For ($i;1;bound(4))\n$i:=\"x\"\nEnd for\n$after:=1", {} },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fText);
		EXPECT_EQ(WalkedLinesOf(c.fText), c.fWalked);
		ExpectSameBothWays(c.fText);
		if (HasFatalFailure())
			return;
	}
	Run(cases[1].fText);
	EXPECT_EQ(Local("o"), "172");
	EXPECT_EQ(Local("n"), "16");
}

TEST_F(CompiledMethodTest, ParenthesesNestDeepOrLeftOpen)
{
	// Nested groups compile in one pass whatever their depth; a "(" left open is the walk's
	// to refuse, never run as another line.
	std::string nested = "1";
	for (int i = 0; i < 26; ++i)
		nested = "(" + nested + "+1)";
	const std::string open = "$x:=" + std::string(26, '(') + "1\n$y:=2";
	const struct {
		std::string fText;
		std::vector<std::string> fWalked;
	} cases[] = {
		{ "$x:=" + nested + "\n$y:=((((" + nested + "))))", {} },
		{ open, { "1: parenthesis" } },
		{ "$x:=((1)+(2)\n$y:=2", { "1: parenthesis" } },
		{ "$x:=(1+2))*3", { "1: statement LocalVariable" } },
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.fText);
		EXPECT_EQ(WalkedLinesOf(c.fText), c.fWalked);
		ExpectSameBothWays(c.fText);
	}
	ASSERT_EQ(Run("$x:=" + nested), 0);
	EXPECT_EQ(Local("x"), "27");
}

TEST_F(CompiledMethodTest, CodeReplacedWhileTheApplicationRunsRunsOnTheNextCall)
{
	AddMethod("twice", "$r:=$1*2\n$0:=$r");
	ASSERT_EQ(Run("$a:=twice(4)\n$b:=twice(5)"), 0);
	EXPECT_EQ(Local("a"), "8");
	EXPECT_EQ(Local("b"), "10");
	ulmo::sWORD error = 0;
	ulmo::VRefPtr<VQzTokens> code(fDb.RetainMethodCode(2, &error), false);
	ASSERT_TRUE(code);
	EXPECT_TRUE(code->GetCompiledForm()) << "compiled on the first call, kept with the code";
	// The line edited in place, as an editor saving the method does.
	ulmo::VRefPtr<VQzTokens> edited(TokenizeText(VString("$r:=$1*3"), 0), false);
	ASSERT_TRUE(edited);
	MemHandle line = edited->GetBuffer(1);
	MemHandle copy = NewMemHandle(GetMemHandleSize(line));
	ASSERT_TRUE(copy);
	std::memcpy(*copy, *line, size_t(GetMemHandleSize(line)));
	ASSERT_TRUE(code->ReplaceBuffer(1, copy));
	EXPECT_FALSE(code->GetCompiledForm());
	ASSERT_EQ(Run("$a:=twice(4)"), 0);
	EXPECT_EQ(Local("a"), "12");
}

// Methods that read and write only their parameters run their direct calls on frames of their
// own; every way such a run meets what those frames do not take (a callee of another kind,
// a value that is no real, a parameter the call has no cell for, a recursion deeper than the
// stack) leaves what the walk leaves, the first run (which finds the callees) and the next.
TEST_F(CompiledMethodTest, PureMethodsLeaveWhatTheWalkLeaves)
{
	struct Method {
		const char* fName;
		const char* fText;
		bool fPure;
	};
	const Method methods[] = {
		{ "pfib", "If ($1<2)\n$0:=$1\nElse\n$0:=pfib($1-1)+pfib($1-2)\nEnd if", true },
		{ "pgcd", "If ($2=0)\n$0:=$1\nElse\n$0:=pgcd($2;$1%$2)\nEnd if", true },
		{ "peven", "If ($1=0)\n$0:=1\nElse\n$0:=podd($1-1)\nEnd if", true },
		{ "podd", "If ($1=0)\n$0:=0\nElse\n$0:=peven($1-1)\nEnd if", true },
		{ "pscale", "$1:=$1*2\n$0:=$1/4+pdiv($1)", true },
		{ "pdiv", "$0:=$1/0", true },
		{ "ppart", "If ($1>0)\n$0:=$1\nEnd if", true }, // $0 left undefined below 1
		{ "ptwo", "$0:=$1+$2", true }, // $2 undefined when called with one
		{ "pset", "$3:=1\n$0:=$1", true }, // no cell for $3 when called with one
		{ "pwide", "$0:=pwide2($1)+1", true },
		{ "pwide2", "$mine:=$1\n$0:=$mine*3", false }, // a local: not pure
		{ "pdeep", "$0:=1\nIf ($1>0)\n$0:=pdeep($1-1)+1\nEnd if", true },
		{ "plong", "$0:=$1+1\nIf ($1>5)\n$0:=$1*\"x\"\nEnd if", false }, // a text constant
	};
	for (const Method& m : methods) {
		AddMethod(m.fName, m.fText);
		std::string text = m.fText;
		std::replace(text.begin(), text.end(), '\n', '\r');
		ulmo::VRefPtr<VQzTokens> tokens(TokenizeText(VString(text.c_str()), 0), false);
		ASSERT_TRUE(tokens);
		EXPECT_EQ(IsPureMethod(*tokens), m.fPure) << m.fName;
	}
	const char* const texts[] = {
		"$a:=pfib(18)\n$b:=pfib(18)+pfib(2)",
		"$a:=pgcd(1071;462)\n$b:=pgcd(17;5)",
		"$a:=peven(301)\n$b:=podd(301)",
		"$a:=pscale(3)\n$b:=pscale(-3)",
		"$a:=ppart(2)+ppart(3)\n$b:=ppart(-2)+1",
		"$a:=ptwo(1;2)\n$b:=ptwo(1)",
		"$a:=pset(1;2;3)\n$b:=pset(1)",
		"$a:=pwide(2)\n$b:=pwide(3)",
		"$a:=pdeep(250)\n$c:=pdeep(3)",
		// Refused for good at the first call: the calls after it take the kept frame.
		"$a:=0\nFor ($i;1;40)\n$a:=$a+pwide($i)+ppart($i)\nEnd for",
	};
	for (const char* text : texts) {
		ExpectSameBothWays(std::string(text) + "\n" + text);
	}
}

// Generated pure methods, each calling those made before it (and the first one itself, down
// to a bound), with comparisons, arithmetic, modulo and division of any values: the pure
// frames leave what the walk leaves, the first run and the next.
TEST_F(CompiledMethodTest, GeneratedPureMethodsLeaveWhatTheWalkLeaves)
{
	std::mt19937 random(20261219);
	auto pick = [&](int inCount) { return std::uniform_int_distribution<int>(0, inCount - 1)(random); };
	static const char* const kOperators[] = { "+", "-", "*", "/", "+", "-", "*", "%" };
	static const char* const kComparisons[] = { "<", ">", "=", "#", "<=", ">=" };
	static const char* const kConstants[] = { "0", "1", "2", "0.5", "3", "7", "1.5", "10" };
	for (int round = 0; round < 30; ++round) {
		const std::string prefix = "g" + std::to_string(round) + "_";
		const int count = 4;
		// An operand: a parameter, a constant or (with inCalls) a call of a method made before.
		std::function<std::string(int, bool)> operand = [&](int inMethod, bool inCalls) -> std::string {
			const int choice = pick(inCalls && inMethod > 0 ? 4 : 3);
			if (choice == 0)
				return "$" + std::to_string(1 + pick(2));
			if (choice == 1)
				return kConstants[pick(int(std::size(kConstants)))];
			if (choice == 2)
				return "($" + std::to_string(1 + pick(2)) + kOperators[pick(int(std::size(kOperators)))] + kConstants[pick(int(std::size(kConstants)))] + ")";
			// The first method recurses on its first argument: a constant, so that it ends.
			const int callee = pick(inMethod);
			const std::string first = callee == 0 ? std::string(kConstants[pick(int(std::size(kConstants)))]) : operand(inMethod, false);
			return prefix + std::to_string(callee) + "(" + first + ";" + operand(inMethod, false) + ")";
		};
		auto expression = [&](int inMethod) {
			std::string text = operand(inMethod, true);
			for (int n = pick(3); n > 0; --n)
				text += std::string(kOperators[pick(int(std::size(kOperators)))]) + operand(inMethod, true);
			return text;
		};
		std::string listing;
		for (int m = 0; m < count; ++m) {
			const std::string name = prefix + std::to_string(m);
			std::string text = "If ($1" + std::string(kComparisons[pick(int(std::size(kComparisons)))]) + kConstants[pick(int(std::size(kConstants)))] + ")\n";
			// The first method recurses on $1 down to its bound; the others call it with a
			// constant there.
			if (m == 0)
				text = "If ($1<1)\n$0:=$2\nElse\n$0:=" + name + "($1-1;$2*0.5)+" + expression(m) + "\nEnd if";
			else if (pick(2) == 0)
				text += "$0:=" + expression(m) + "\nElse\n$0:=" + expression(m) + "\nEnd if";
			else
				text += "$2:=" + expression(m) + "\n$0:=" + expression(m) + "\nElse\n$0:=" + expression(m) + "\nEnd if";
			AddMethod(name, text);
			listing += name + ":\n" + text + "\n";
			std::string tokens = text;
			std::replace(tokens.begin(), tokens.end(), '\n', '\r');
			ulmo::VRefPtr<VQzTokens> code(TokenizeText(VString(tokens.c_str()), 0), false);
			ASSERT_TRUE(code);
			EXPECT_TRUE(IsPureMethod(*code)) << text;
		}
		const std::string last = prefix + std::to_string(count - 1);
		std::string run;
		for (int call = 0; call < 3; ++call)
			run += "$r" + std::to_string(call) + ":=" + last + "(" + kConstants[pick(int(std::size(kConstants)))] + ";" + kConstants[pick(int(std::size(kConstants)))] + ")\n";
		SCOPED_TRACE(listing);
		ExpectSameBothWays(run + run);
	}
}

// A method whose code is replaced while it runs, deep in a chain of direct calls of itself,
// finishes on the code it started with at every level; the next call runs the new code.
TEST_F(CompiledMethodTest, AMethodReplacedWhileItRunsFinishesItsOwnCode)
{
	fDatabase.SetAcceptsDotSyntax(true);
	struct Case {
		const char* fText; // of "self", whose deepest run replaces it through the hook
		const char* fRun;
		const char* fFirst; // a's value
		const char* fNext; // b's value, from the new code
	};
	const Case cases[] = {
		{ "alert_show(\"x\")\n$0:=$1+1", "$a:=self(1)\n$b:=self(1)", "2", "1001" },
		{ "If ($1>0)\n$0:=self($1-1)+1\nElse\nalert_show(\"x\")\n$0:=0\nEnd if", "$a:=self(40)\n$b:=self(40)", "40", "1040" },
		{ "$c:=collection_create\nFor ($i;0;4)\n$c[$i]:=$i*2\n$c.push($i)\nIf ($i=2)\nalert_show(\"x\")\nEnd if\nEnd for\n$o:=object_create\n$o[\"n\"]:=$c.length\n$0:=$o.n*100+$c.pop()+$1",
			"$a:=self(1)\n$b:=self(1)", "605", "1001" },
	};
	// A method of its own for each run: "self" in the texts names it.
	int made = 0;
	auto named = [](std::string inText, const std::string& inName) {
		for (size_t at = inText.find("self"); at != std::string::npos; at = inText.find("self", at + inName.size()))
			inText.replace(at, 4, inName);
		return inText;
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fText);
		BothWays([&](bool) {
			const std::string name = "self" + std::to_string(++made);
			AddMethod(name, named(c.fText, name));
			bool replaced = false;
			sHook = [&](CommandCallBlock&) {
				if (!replaced)
					fDb.ReplaceMethodText(name, "$0:=$1+1000");
				replaced = true;
			};
			ASSERT_EQ(Run(named(c.fRun, name)), 0);
			sHook = nullptr;
			EXPECT_TRUE(replaced);
			EXPECT_EQ(Local("a"), c.fFirst);
			EXPECT_EQ(Local("b"), c.fNext);
		});
	}
}

// An application's method is read from its structure once and its code (compiled with it) kept
// for the next calls; every way its code changes between calls runs the new code on the next.
TEST_F(CompiledMethodTest, AStoredMethodChangedBetweenCallsRunsItsNewCode)
{
	qztest::TempFolder folder("qz-code-cache");
	ulmo::VRefPtr<ulmo::VFile> file(new ulmo::VFile(VString(folder.Path("App.QzB").c_str())), false);
	CPseudoResManager manager;
	CPseudoResDBQz* store = manager.CreateDBContainer(file.Get(), 0, 0, false);
	ASSERT_NE(store, nullptr);
	struct CloseStore {
		InterpretedDatabase& fDb;
		CPseudoResDBQz* fStore;
		~CloseStore()
		{
			fDb.SetResourceContainer(nullptr);
			fStore->CloseAndDelete(true);
		}
	} closeStore{ fDb, store };
	fDb.SetResourceContainer(store);
	constexpr ulmo::sLONG kID = 1000; // past the methods given as text
	fDatabase.AddMethod(VString("scale"));
	fDb.AddMethod(ulmo::VRefPtr<VMethodInfo_resource>(new VMethodInfo_resource(&fDb, kID, VString("scale")), false).Get());
	auto tokens = [](const char* inText) { return ulmo::VRefPtr<VQzTokens>(TokenizeText(VString(inText), 0), false); };
	ASSERT_EQ(fDb.StoreMethodTokens(kID, tokens("$0:=$1*2").Get()), 0);

	ASSERT_EQ(Run("$a:=scale(4)\n$b:=scale(5)"), 0);
	EXPECT_EQ(Local("a"), "8");
	EXPECT_EQ(Local("b"), "10");
	ulmo::sWORD error = 0;
	ulmo::VRefPtr<VQzTokens> kept(fDb.RetainMethodCode(kID, &error), false);
	ASSERT_TRUE(kept);
	EXPECT_TRUE(kept->GetCompiledForm()) << "the calls ran the code kept from the first";
	ulmo::VRefPtr<VQzTokens> again(fDb.RetainMethodCode(kID, &error), false);
	EXPECT_EQ(again.Get(), kept.Get());

	struct Case {
		const char* fChange;
		std::function<void()> fApply;
		const char* fResult; // of scale(4); null: the call fails
	} cases[] = {
		{ "stored through the database", [&] { ASSERT_EQ(fDb.StoreMethodTokens(kID, tokens("$0:=$1*3").Get()), 0); }, "12" },
		{ "written into the container directly",
			[&] {
				VTokensStreamBuffer stream;
				ASSERT_TRUE(tokens("$0:=$1*4")->WriteToBuffer(stream, true, false));
				ASSERT_EQ(store->AddResourceData(stream.GetDataPtr(), ulmo::sLONG(stream.GetDataSize()), kMethodCodeResType, kID, nullptr, nullptr, false), 0);
			},
			"16" },
		{ "the code removed", [&] { ASSERT_TRUE(fDb.DeleteMethodResources(kID)); }, nullptr },
		{ "the code back", [&] { ASSERT_EQ(fDb.StoreMethodTokens(kID, tokens("$0:=$1+1").Get()), 0); }, "5" },
	};
	for (const Case& c : cases) {
		c.fApply();
		int16_t code = Run("$a:=scale(4)");
		if (c.fResult) {
			EXPECT_EQ(code, 0) << c.fChange;
			EXPECT_EQ(Local("a"), c.fResult) << c.fChange;
		} else {
			EXPECT_NE(code, 0) << c.fChange;
		}
	}
}

// Runs of one method reuse their working state and their parameter cells: each call in
// progress must keep its own locals, bindings and registers, however deep, both ways.
TEST_F(CompiledMethodTest, RecursiveCallsKeepTheirOwnLocals)
{
	fDatabase.AddMethod(VString("digits"));
	// Each level reads its locals after the inner call has set the same names.
	fDb.AddMethodText("digits", "$mine:=$1\n$t:=\"<\"\nIf ($1>0)\n$sub:=digits($1-1)\nElse\n$sub:=0\nEnd if\n$0:=$sub*10+$mine\n$t:=$t+\">\"");
	fDatabase.AddMethod(VString("depth"));
	// Deeper than the kept working states and parameter cells.
	fDb.AddMethodText("depth", "$mine:=$1\nIf ($1>0)\n$0:=depth($1-1)+$mine\nElse\n$0:=0\nEnd if");
	AddMethod("fib", "If ($1<2)\n$0:=$1\nElse\n$0:=fib($1-1)+fib($1-2)\nEnd if");
	const char* const text = "$a:=digits(4)\n$b:=depth(150)\n$c:=depth(depth(3))\n$d:=fib(15)\n$e:=digits(2)+depth(2)";
	BothWays([&](bool) {
		ASSERT_EQ(Run(text), 0);
		EXPECT_EQ(Local("a"), "1234");
		EXPECT_EQ(Local("b"), "11325");
		EXPECT_EQ(Local("c"), "21");
		EXPECT_EQ(Local("d"), "610");
		EXPECT_EQ(Local("e"), "15");
	});
}

// A run calling more methods than it keeps working states for, each from a line of its own in
// a loop, while their code is replaced (every second turn, the methods' list unchanged) by code
// of other lines, locals and calls: each call runs its method's current code in a working state
// of that code's shape.
TEST_F(CompiledMethodTest, ManyCalleesReplacedWhileALoopCallsThem)
{
	struct Callee {
		const char* fName;
		const char* fBefore;
		const char* fAfter;
	};
	static const Callee kCallees[] = {
		{ "m1", "$0:=$1+1", "$p:=$1\n$q:=$p*$p\n$0:=$q+1" },
		{ "m2", "$a:=$1*2\n$0:=$a", "$a:=m0(m0($1))\n$0:=$a+7" }, // the walk runs its first line
		{ "m3", "If ($1>2)\n$0:=$1\nElse\n$0:=0-$1\nEnd if", "$0:=$1*$1*$1" },
		{ "m4", "$0:=$1-1\n$0:=$0*3", "$z:=10\nFor ($k;1;$1)\n$z:=$z+$k\nEnd for\n$0:=$z" },
		{ "m5", "$x:=1\n$y:=2\n$0:=$x+$y+$1", "$0:=m1($1)+100" },
		{ "m6", "$0:=m3($1)*2", "$0:=$1" },
	};
	AddMethod("m0", "$0:=$1");
	for (const Callee& callee : kCallees)
		AddMethod(callee.fName, callee.fBefore);
	auto install = [&](bool inAfter) {
		for (const Callee& callee : kCallees)
			fDb.ReplaceMethodText(callee.fName, inAfter ? callee.fAfter : callee.fBefore);
	};
	// What the methods give, as written above.
	auto m1 = [](bool after, double x) { return after ? x * x + 1 : x + 1; };
	auto m3 = [](bool after, double x) { return after ? x * x * x : (x > 2 ? x : -x); };
	double expected = 0;
	bool after = false;
	for (int i = 1; i <= 6; ++i) {
		const double x = i;
		expected = expected * 3 + m1(after, x);
		expected += after ? x + 7 : 2 * x;
		expected -= m3(after, x);
		expected += after ? 10 + x * (x + 1) / 2 : 3 * (x - 1);
		expected += after ? m1(after, x) + 100 : x + 3;
		expected += after ? x : 2 * m3(after, x);
		if (i % 2 == 0)
			after = !after;
	}
	// The loop in a method of its own, each call alone in its line: they run their callees directly.
	AddMethod("driver", "$s:=0\nFor ($i;1;$1)\n$a:=m1($i)\n$b:=m2($i)\n$c:=m3($i)\n$d:=m4($i)\n$e:=m5($i)\n$f:=m6($i)\n$s:=$s*3+$a+$b-$c+$d+$e+$f\nIf ($i%2=0)\nalert_show(\"swap\")\nEnd if\nEnd for\n$0:=$s");
	const std::string text = "$s:=driver(6)";
	// Compiled twice: the second run finds the forms and working states the first one left.
	for (bool compiled : { false, true, true }) {
		SCOPED_TRACE(compiled ? "compiled" : "walked");
		bool swapped = false;
		install(false);
		fOnAlert = [&](const std::string& inWhich) {
			if (inWhich == "swap") {
				swapped = !swapped;
				install(swapped);
			}
		};
		const RunOutcome outcome = RunOnce(text, compiled, false);
		fOnAlert = nullptr;
		ASSERT_EQ(outcome.fCode, 0) << outcome.Text();
		EXPECT_EQ(Local("s"), std::to_string(int64_t(expected)));
	}
}

// One call site in a loop, its callee changed between two of its calls (code replaced, made
// unavailable and back, its access denied and back, the method list grown): every call after
// the change answers it as the walk does, through a direct callee, a pure one and a pure
// callee's own call of another pure method.
TEST_F(CompiledMethodTest, ACalleeChangedBetweenCallsFromOneSiteLeavesWhatTheWalkLeaves)
{
	AddMethod("one", "$0:=$1+1");
	AddMethod("sq", "$0:=$1*$1");
	AddMethod("outer", "$0:=sq($1)+0.5");
	AddMethod("late", "$0:=7");
	const std::string before[] = { "$0:=$1+1", "$0:=$1*$1" };
	struct Change {
		const char* fName;
		std::function<void(int)> fApply; // at the nth alert of the run (1 on)
	};
	// FindMethodByName answers a reference of the caller's own.
	const VRefPtr<VMethodInfo_resource> one(fDb.FindMethodByName(VString("one")), false);
	const VRefPtr<VMethodInfo_resource> sq(fDb.FindMethodByName(VString("sq")), false);
	ASSERT_TRUE(one && sq);
	int grown = 0;
	const Change changes[] = {
		{ "code replaced", [&](int n) {
			 fDb.ReplaceMethodText("one", n % 2 ? "$0:=$1+100" : before[0]);
			 fDb.ReplaceMethodText("sq", n % 2 ? "$0:=$1*$1*$1" : before[1]);
		 } },
		{ "code replaced by lines of another shape", [&](int n) {
			 fDb.ReplaceMethodText("one", n % 2 ? "$k:=$1\nFor ($j;1;2)\n$k:=$k+$j\nEnd for\n$0:=$k" : before[0]);
			 fDb.ReplaceMethodText("sq", n % 2 ? "If ($1>3)\n$0:=$1\nElse\n$0:=0-$1\nEnd if" : before[1]);
		 } },
		{ "made unavailable and back", [&](int n) {
			 one->SetUnavailable(n == 1);
			 sq->SetUnavailable(n == 2);
		 } },
		{ "access denied and back", [&](int n) {
			 one->SetOwnerGroup(n == 1 ? 77 : 0);
			 sq->SetOwnerGroup(n == 2 ? 77 : 0);
		 } },
		{ "the method list grown", [&](int) {
			 const std::string name = "grown" + std::to_string(++grown);
			 AddMethod(name, "$0:=1");
		 } },
	};
	const std::string text = "$s:=0\n$t:=0\nFor ($i;1;8)\n$s:=$s+one($i)\n$t:=$t+outer($i)\nIf ($i%3=0)\nalert_show(\"change\")\nEnd if\nEnd for\n$u:=late";
	for (const Change& change : changes) {
		SCOPED_TRACE(change.fName);
		for (bool catchErrors : { false, true }) {
			std::string outcomes[2];
			for (bool compiled : { false, true }) {
				int alerts = 0;
				fOnAlert = [&](const std::string& inWhich) {
					if (inWhich == "change")
						change.fApply(++alerts);
				};
				outcomes[compiled] = RunOnce(text, compiled, catchErrors).Text();
				fOnAlert = nullptr;
				// Each run starts from the same callees.
				fDb.ReplaceMethodText("one", before[0]);
				fDb.ReplaceMethodText("sq", before[1]);
				one->SetUnavailable(false);
				sq->SetUnavailable(false);
				one->SetOwnerGroup(0);
				sq->SetOwnerGroup(0);
			}
			EXPECT_EQ(outcomes[1], outcomes[0]) << (catchErrors ? "(error method)" : "(no error method)");
		}
	}
}

// A callee that is not pure, called again and again from one site (its kept frame taken as it
// stands), made unavailable, run on the server or guarded by a group between two of its calls,
// and back: every call after the change answers it as the walk does.
TEST_F(CompiledMethodTest, AKeptCalleeMadeUnrunnableBetweenCallsLeavesWhatTheWalkLeaves)
{
	AddMethod("tag", "$0:=$2+value_to_text($1)");
	const VRefPtr<VMethodInfo_resource> tag(fDb.FindMethodByName(VString("tag")), false);
	ASSERT_TRUE(tag);
	struct Change {
		const char* fName;
		std::function<void(bool)> fApply; // true: unrunnable, false: back
	};
	const Change changes[] = {
		{ "made unavailable", [&](bool inOff) { tag->SetUnavailable(inOff); } },
		{ "run on the server", [&](bool inOff) { tag->SetRunOnServer(inOff); } },
		{ "guarded by a group", [&](bool inOff) { tag->SetOwnerGroup(inOff ? 77 : 0); } },
	};
	const std::string text = "$s:=\"\"\nFor ($i;1;9)\n$s:=$s+tag($i;\"-\")\nIf ($i%3=0)\nalert_show(\"change\")\nEnd if\nEnd for";
	for (const Change& change : changes) {
		SCOPED_TRACE(change.fName);
		for (bool catchErrors : { false, true }) {
			std::string outcomes[2];
			for (bool compiled : { false, true }) {
				int alerts = 0;
				fOnAlert = [&](const std::string& inWhich) {
					if (inWhich == "change")
						change.fApply(++alerts == 1);
				};
				outcomes[compiled] = RunOnce(text, compiled, catchErrors).Text();
				fOnAlert = nullptr;
				change.fApply(false);
			}
			EXPECT_EQ(outcomes[1], outcomes[0]) << (catchErrors ? "(error method)" : "(no error method)");
		}
	}
}

// A callee reads its parameters where its caller evaluated them until its frame is made: made
// mid-call (alert_show), it goes on with the same values, writes them, and leaves its result;
// as the first operand, after a value held in the target, in another call's arguments, with
// calls in its own, and with an error after it was made.
TEST_F(CompiledMethodTest, ACalleeMadeMidCallKeepsTheParametersItWasGiven)
{
	AddMethod("mid", "$t:=$1+\"<\"\nalert_show(\"x\")\n$1:=$1+\"!\"\n$0:=$t+$1+value_to_text($2)\n$2:=$2+1\n$0:=$0+value_to_text($2)");
	AddMethod("plain", "$0:=$1+$2");
	AddMethod("bad", "alert_show(\"x\")\n$0:=$1+$undefined+1");
	const char* const texts[] = {
		"$a:=mid(\"w\";2)\n$b:=mid(\"v\";3)",
		"$a:=\"\"\nFor ($i;1;4)\n$a:=$a+mid(\"w\"+value_to_text($i);$i*2)\nEnd for",
		"$a:=mid(plain(\"x\";\"y\");plain(1;2))+mid(\"z\";3)",
		"$a:=plain(mid(\"q\";1);\"r\")+plain(\"s\";mid(\"t\";2))",
		"$a:=\"\"\nFor ($i;1;3)\n$a:=$a+plain(\"k\";\"l\")+mid(\"m\";$i)\nEnd for",
		"$a:=1\n$b:=plain(\"k\";bad(\"m\"))\n$c:=mid(\"n\";1)",
	};
	for (const char* text : texts)
		ExpectSameBothWays(text);
}

// An error in a nested call ends every level the same way, and the cells and working states
// given back mid-run leave nothing for the next calls.
TEST_F(CompiledMethodTest, ErrorsInNestedCallsLeaveTheNextCallsClean)
{
	AddMethod("down", "$x:=$1\nIf ($1=0)\n$0:=$undefined+1\nElse\n$0:=down($1-1)+$x\nEnd if");
	AddMethod("join", "$0:=$2+$1");
	AddMethod("maybe", "If ($1>0)\n$0:=$1\nEnd if");
	std::string results[2];
	BothWays([&](bool inCompiled) {
		EXPECT_NE(Run("$a:=down(5)"), 0);
		ASSERT_EQ(Run("$a:=join(1;2)\n$b:=join(\"x\";\"y\")\n$c:=maybe(5)\n$d:=maybe(0)"), 0);
		EXPECT_EQ(Local("a"), "3");
		EXPECT_EQ(Local("b"), "yx");
		EXPECT_EQ(Local("c"), "5");
		EXPECT_NE(Local("d"), "5") << "a result not set is not the one an earlier call left";
		results[inCompiled ? 1 : 0] = Local("d");
	});
	EXPECT_EQ(results[1], results[0]);
}

// A call's locals, result and parameter cells start empty whatever the last call of the
// method left in them: the tables and states calls reuse carry nothing over, both ways.
TEST_F(CompiledMethodTest, EachCallStartsFromNothingTheLastOneLeft)
{
	AddMethod("leave", "$0:=$n\n$n:=5\n$1:=$1+1\n$2:=\"t\"");
	AddMethod("twice", "$0:=leave(1;2)\n$s:=leave(3)\n$0:=$0+$s");
	AddMethod("noresult", "$n:=$n");
	const char* const texts[] = {
		"$a:=leave(1;2)\n$b:=leave(1;2)\n$c:=leave\n$d:=1",
		"$a:=twice\n$b:=twice\n$c:=leave(7)",
		"$a:=leave(1;2)\n$b:=noresult\n$c:=noresult(\"x\")",
	};
	for (const char* text : texts)
		ExpectSameBothWays(text);
	BothWays([&](bool) {
		ASSERT_EQ(Run("$a:=leave(1;2)\n$b:=leave(1;2)"), 0);
		EXPECT_EQ(Local("b"), Local("a")) << "a local the first call set is not seen by the second";
	});
}

// Errors a callee leaves for after its run (deferred, or on the task's error context) are
// reported when the call returns, with or without an error method, as the walk reports them.
TEST_F(CompiledMethodTest, ErrorsACalleeLeavesAreReportedWhenItReturns)
{
	AddMethod("defers", "$0:=1\nalert_show(\"defer\")\n$0:=$0+1");
	AddMethod("pushes", "$0:=1\nalert_show(\"push\")");
	AddMethod("outer", "$0:=defers+1");
	fOnAlert = [&](const std::string& inWhich) {
		ulmo::VRefPtr<ulmo::VErrorBase> error(new ulmo::VErrorBase(ulmo::MakeVError(ulmo::MakeOsType("test"), 7)), false);
		if (inWhich == "defer")
			fContext->PushDeferredError(error.Get());
		else if (inWhich == "push")
			ulmo::VErrorTaskContext::GetCurrent()->PushError(error.Get());
	};
	const char* const texts[] = {
		"$a:=defers\n$b:=2",
		"$a:=pushes+1\n$b:=2",
		"$a:=outer\n$b:=defers+defers",
		"If (defers=2)\n$a:=1\nEnd if\n$b:=2",
	};
	for (const char* text : texts)
		ExpectSameBothWays(text);
	fOnAlert = nullptr;
}

// A comparison tolerance set by the error method holds for the lines after the failed one and
// for the methods they call, both ways.
TEST_F(CompiledMethodTest, AToleranceTheErrorMethodSetsHoldsForTheLinesAfterIt)
{
	// The error method's command sets the tolerance as the language's command does.
	AddMethod("loosen", "alert_show(\"x\")");
	AddMethod("near", "$0:=(1=$1)");
	const double saved = fRoot->GetRealComparisonPrecision();
	sHook = [&](CommandCallBlock&) { fRoot->SetRealComparisonPrecision(0.001); };
	BothWays([&](bool) {
		fContext->SetErrorMethodName(VString("loosen"));
		fContext->SetCatchErrors(1);
		// An error the walk raises, and one a compiled condition raises.
		for (const char* failing : { "$x:=$undefined+1", "$r:=1.5\n$k:=(1.5=2.5)\nIf ($r*2)\nEnd if" }) {
			SCOPED_TRACE(failing);
			fRoot->SetRealComparisonPrecision(saved);
			Run(std::string("$a:=(1.5=1.5005)\n$b:=near(1.001)\n") + failing + "\n$c:=(1.5=1.5005)\n$d:=near(1.001)\n$e:=near(1.002)");
			EXPECT_EQ(Local("a"), "False");
			EXPECT_EQ(Local("b"), "False");
			EXPECT_EQ(Local("c"), "True");
			EXPECT_EQ(Local("d"), "True");
			EXPECT_EQ(Local("e"), "False");
		}
	});
	sHook = nullptr;
	fContext->SetErrorMethodName(VString(""));
	fContext->SetCatchErrors(0);
	fRoot->SetRealComparisonPrecision(saved);
}

// A remainder by a constant compared with a whole constant (as longs under a tolerance below 1)
// or with another, under tolerances below, at and past 1, and a negative one: every comparison
// answers as the walk's, and every remainder in a sum is the walk's.
TEST_F(CompiledMethodTest, RemaindersComparedUnderEveryToleranceLeaveWhatTheWalkLeaves)
{
	const double saved = fRoot->GetRealComparisonPrecision();
	// Remainders by constants in sums too, of values whole and not, in the long range and past it.
	std::string text = "$s:=\"\"\n$m:=0\nFor ($i;-7;7)\n$r:=$i*0.75\n$m:=$m+(($r*$i)%3)\n$k:=($r+2147483000)%7+(($r*1e10)%5)-($i%-4)\n";
	for (const char* comparison : { "=", "#", "<", ">", "<=", ">=" })
		for (const char* compared : { "1", "-1", "0", "0.5", "2.0000001" })
			text += std::string("If ($i%4") + comparison + compared + ")\n$s:=$s+\"a\"\nElse\n$s:=$s+\"b\"\nEnd if\nIf ($r%-3" + comparison + compared + ")\n$s:=$s+\"c\"\nEnd if\n";
	text += "End for";
	for (double tolerance : { 0.0, 1e-5, 0.5, 0.999, 1.0, 1.5, -0.5 }) {
		SCOPED_TRACE(tolerance);
		fRoot->SetRealComparisonPrecision(tolerance);
		ExpectSameBothWays(text);
		if (HasFatalFailure())
			break;
	}
	fRoot->SetRealComparisonPrecision(saved);
}

// A comparison tolerance a method changes after a comparison (in a condition the walk
// evaluates, in its error method after a failed compiled condition, in a method it calls)
// holds for its next lines and for its caller's after the call; one it leaves alone stays,
// both ways.
TEST_F(CompiledMethodTest, AToleranceACalleeChangesHoldsForItsCallerAfterTheCall)
{
	AddMethod("loosen", "alert_show(\"x\")");
	AddMethod("pass", "alert_show(\"x\")\n$0:=$1");
	AddMethod("byCondition", "$0:=(1=1.0005)\nIf (pass(pass(0))=0)\nEnd if\n$0:=(1=1.0005)");
	AddMethod("byErrorMethod", "$0:=(1=1.0005)\n$k:=1.5\nIf ($k*2)\nEnd if\n$0:=(1=1.0005)");
	AddMethod("byCallee", "$0:=(1=1.0005)\n$y:=byCondition\n$0:=(1=1.0005)");
	AddMethod("leaves", "$0:=(1=1.0005)\n$y:=(2=2.0005)\n$0:=(1=1.0005)");
	const double saved = fRoot->GetRealComparisonPrecision();
	sHook = [&](CommandCallBlock&) { fRoot->SetRealComparisonPrecision(0.001); };
	const struct {
		const char* fCallee;
		bool fErrorMethod;
		const char* fAfter; // the callee's last comparison, and the caller's after the call
	} cases[] = {
		{ "byCondition", false, "True" },
		{ "byErrorMethod", true, "True" },
		{ "byCallee", false, "True" },
		{ "leaves", false, "False" },
	};
	BothWays([&](bool) {
		for (const auto& each : cases) {
			SCOPED_TRACE(each.fCallee);
			fContext->SetErrorMethodName(VString(each.fErrorMethod ? "loosen" : ""));
			fContext->SetCatchErrors(each.fErrorMethod ? 1 : 0);
			fRoot->SetRealComparisonPrecision(saved);
			Run(std::string("$a:=(1.5=1.5005)\n$r:=") + each.fCallee + "\n$b:=(1.5=1.5005)\nIf ($r)\n$c:=(2.5=2.5005)\nElse\n$c:=(2.5=2.5005)\nEnd if");
			EXPECT_EQ(Local("a"), "False");
			EXPECT_EQ(Local("r"), each.fAfter);
			EXPECT_EQ(Local("b"), each.fAfter);
			EXPECT_EQ(Local("c"), each.fAfter);
		}
	});
	sHook = nullptr;
	fContext->SetErrorMethodName(VString(""));
	fContext->SetCatchErrors(0);
	fRoot->SetRealComparisonPrecision(saved);
}

// Calls keep the method a name was found as: a method registered later under a name that a
// component answered so far must be the one the next call runs, both ways.
TEST_F(CompiledMethodTest, AMethodAddedUnderANameAComponentAnsweredIsFoundByTheNextCall)
{
	InterpretedDatabase component;
	component.AddMethodText("who", "$0:=\"component\"");
	fDb.AddComponent(&component);
	fDatabase.AddMethod(VString("who"));
	BothWays([&](bool) {
		// The component has no context in this process: its method is found but cannot run.
		EXPECT_NE(Run("$a:=who\n$b:=who"), 0);
	});
	fDb.AddMethodText("who", "$0:=\"host\"");
	BothWays([&](bool) {
		ASSERT_EQ(Run("$a:=who\n$b:=who+\"!\""), 0);
		EXPECT_EQ(Local("a"), "host");
		EXPECT_EQ(Local("b"), "host!");
	});
}

// A process's lines share one yield budget across its calls: a loop of calls and a deep
// recursion still yield at least every 64 lines, and a call does not yield at its first line
// (which made a yield per call).
TEST_F(CompiledMethodTest, CallsShareTheProcesssYieldBudget)
{
	AddMethod("one", "$0:=$1");
	AddMethod("depth", "$mine:=$1\nIf ($1>0)\n$0:=depth($1-1)+$mine\nElse\n$0:=0\nEnd if");
	struct Case {
		const char* fText;
		int fLines; // lines run, callers' and callees'
		int fCalls;
	};
	const Case cases[] = {
		{ "For ($i;1;1000)\n$a:=one($i)\nEnd for", 3001, 1000 },
		{ "$b:=depth(300)", 1 + 301 * 4, 301 },
	};
	InstalledScheduler<CountingScheduler> counting;
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fText);
		BothWays([&](bool) {
			counting->fYields = 0;
			EXPECT_EQ(Run(c.fText), 0);
			EXPECT_GE(counting->fYields, c.fLines / 64 - 1);
			// At most one yield every 8 lines, however fast the clock moves.
			EXPECT_LE(counting->fYields, c.fLines / 8 + 2);
			EXPECT_LT(counting->fYields, c.fCalls);
		});
	}
}

// Calls of a method share its descriptor: the method each line sees as the current one is
// the one that runs it, across repeated and nested calls and after the method list changed.
TEST_F(CompiledMethodTest, EachCallSeesTheMethodThatRunsIt)
{
	std::vector<std::string> seen;
	sHook = [&](CommandCallBlock&) {
		int32_t line = 0;
		ulmo::VRefPtr<VCodeDescriptor> descriptor(fContext->GetCurrentMethodDescriptor(&line), false);
		VString name;
		if (descriptor)
			descriptor->GetName(name, false);
		seen.push_back(name.ToUTF8() + "#" + std::to_string(descriptor ? descriptor->GetCodeResourceID() : -1) + ":" + std::to_string(line));
	};
	AddMethod("callee", "alert_show(\"x\")\n$0:=1");
	AddMethod("outer", "alert_show(\"x\")\n$0:=callee\nalert_show(\"x\")");
	BothWays([&](bool) {
		seen.clear();
		ASSERT_EQ(Run("$a:=callee\n$b:=outer\n$c:=callee"), 0);
		EXPECT_EQ(seen, (std::vector<std::string>{ "callee#2:1", "outer#3:1", "callee#2:1", "outer#3:3", "callee#2:1" }));
	});
	AddMethod("later", "alert_show(\"x\")");
	BothWays([&](bool) {
		seen.clear();
		ASSERT_EQ(Run("$a:=later\n$b:=callee\n$c:=later"), 0);
		EXPECT_EQ(seen, (std::vector<std::string>{ "later#4:1", "callee#2:1", "later#4:1" }));
	});
	sHook = nullptr;
}

// Calls run directly make their frames only when something looks at them: an error raised deep
// in a chain of such calls (by a compiled condition, and by a line the walk takes over) shows
// the same code, line, error method and execution stack as the walk, and the run goes on after
// the error method as it does there.
TEST_F(CompiledMethodTest, AnErrorDeepInAChainOfDirectCallsShowsTheWalksChain)
{
	AddMethod("sink", "If ($1>0)\n$0:=sink($1-1;$2)+1\nElse\n$0:=5\nIf ($2=1)\nIf ($1*2)\nEnd if\nElse\n$0:=$undefined+1\nEnd if\n$0:=$0+10\nEnd if");
	AddMethod("mid", "$0:=sink($1;$2)+100");
	AddMethod("seeChain", "alert_show(\"chain\")");
	const char* const texts[] = { "$a:=mid(3;1)\n$b:=1", "$a:=mid(4;2)\n$b:=1", "$a:=sink(0;1)+mid(2;2)" };
	for (const char* text : texts)
		ExpectSameBothWays(text);
	std::vector<std::string> pictures[2];
	std::string results[2];
	BothWays([&](bool inCompiled) {
		sHook = [&](CommandCallBlock&) { pictures[inCompiled].push_back(StackPicture()); };
		fContext->SetErrorMethodName(VString("seeChain"));
		fContext->SetCatchErrors(1);
		Run("$a:=mid(3;1)\n$b:=mid(2;2)");
		results[inCompiled] = Local("a") + " " + Local("b");
		fContext->SetErrorMethodName(VString(""));
		fContext->SetCatchErrors(0);
		sHook = nullptr;
	});
	ASSERT_EQ(pictures[0].size(), 2u);
	EXPECT_EQ(pictures[1], pictures[0]);
	EXPECT_EQ(results[1], results[0]);
	EXPECT_EQ(results[1], "118 117") << "each callee goes on after the error method";
}

// Another process may look at this one's stack while it yields: a yield deep in a recursion of
// direct calls finds every caller's frame, entry and running frame made as the walk has them.
TEST_F(CompiledMethodTest, AYieldDeepInARecursionFindsTheChainMade)
{
	AddMethod("descend", "$0:=$1\nIf ($1>0)\n$0:=descend($1-1)+1\nEnd if");
	InstalledScheduler<LookingScheduler> looking;
	BothWays([&](bool) {
		int deepest = 0;
		looking->fLook = [&] { ExpectDescentMade(200, deepest); };
		looking->fYields = 0;
		EXPECT_EQ(Run("$r:=descend(200)"), 0);
		EXPECT_EQ(Local("r"), "200");
		EXPECT_GE(looking->fYields, 5);
		EXPECT_GE(deepest, 20) << "yields met the recursion deep down";
		looking->fLook = nullptr;
	});
}

namespace {

// Gives the processor away at every fEvery-th yield point only, as a slice that ends now and
// then, and looks at the running process each time it does. At the yield points that give
// nothing away it posts the running task a message that calls fPost (when set then): the next
// yield point executes it.
class SlicingScheduler : public CountingScheduler {
public:
	int fEvery = 1;
	int fGivenAway = 0;
	std::function<void()> fLook;
	std::function<void()> fPost;
	void YieldIfSliceOver() override { Offer(nullptr, nullptr); }
	void YieldIfSliceOverAfter(BeforeYieldProc inBefore, void* inArgument) override { Offer(inBefore, inArgument); }

private:
	void Offer(BeforeYieldProc inBefore, void* inArgument)
	{
		CountingScheduler::YieldIfSliceOver();
		if (fYields % fEvery != 0) {
			if (!fPost)
				return;
			auto post = [this] {
				if (fPost)
					fPost();
			};
			ulmo::VRefPtr<ulmo::VMessage> message(new ulmo::VFunctionMessage(post), false);
			EXPECT_EQ(message->PostTo(ulmo::VTask::GetCurrent()), ulmo::VE_OK);
			return;
		}
		if (inBefore)
			inBefore(inArgument);
		++fGivenAway;
		if (fLook)
			fLook();
	}
};

} // namespace

// A yield point makes the chain of direct calls only when something else may look at it: when
// the slice is over and the processor goes to others, and before the process's own messages
// run. Both then find every caller made as the walk has them; the yields that give nothing
// away make nothing, and a chain made late, deep down, is made whole.
TEST_F(CompiledMethodTest, AYieldMakesTheChainOnlyWhenOthersMayLookAtIt)
{
	AddMethod("descend", "$0:=$1\nIf ($1>0)\n$0:=descend($1-1)+1\nEnd if");
	InstalledScheduler<SlicingScheduler> slicing;
	fContext->SetTask(ulmo::VTask::GetCurrent()); // the process's messages run at its yield points
	struct Case {
		int fEvery;
		bool fMessages;
	};
	for (const Case c : { Case{ 7, false }, Case{ 1000000, true }, Case{ 5, true } }) {
		SCOPED_TRACE("every " + std::to_string(c.fEvery) + (c.fMessages ? ", messages" : ""));
		BothWays([&](bool) {
			int deepestLook = 0;
			int deepestMessage = 0;
			int messages = 0;
			slicing->fEvery = c.fEvery;
			slicing->fYields = 0;
			slicing->fGivenAway = 0;
			slicing->fLook = [&] { ExpectDescentMade(300, deepestLook); };
			slicing->fPost = nullptr;
			if (c.fMessages)
				slicing->fPost = [&] {
					++messages;
					ExpectDescentMade(300, deepestMessage);
				};
			EXPECT_EQ(Run("$r:=descend(300)"), 0);
			slicing->fPost = nullptr;
			ulmo::VTask::GetCurrent()->ExecuteMessages(true); // those posted at the last yields
			EXPECT_EQ(Local("r"), "300");
			EXPECT_GE(slicing->fYields, 10);
			EXPECT_EQ(slicing->fGivenAway, slicing->fYields / c.fEvery);
			if (c.fEvery < slicing->fYields) {
				EXPECT_GE(deepestLook, 20) << "yields that gave the processor away met the recursion deep down";
			}
			if (c.fMessages) {
				EXPECT_GE(messages, 5);
				EXPECT_GE(deepestMessage, 20) << "messages ran deep down";
			}
			slicing->fLook = nullptr;
			slicing->fPost = nullptr;
		});
	}
	fContext->SetTask(nullptr);
}

// An abort that starts at a yield deep in a recursion of a pure method (the process killed,
// say) ends the run with the abort's error both ways, the variable it was to set left alone.
TEST_F(CompiledMethodTest, AnAbortAtAYieldDeepInAPureRecursionEndsTheRun)
{
	AddMethod("pdescend", "$0:=$1\nIf ($1>0)\n$0:=pdescend($1-1)+1\nEnd if");
	InstalledScheduler<SlicingScheduler> slicing;
	BothWays([&](bool) {
		ASSERT_EQ(Run("$r:=pdescend(300)\n$r:=pdescend(300)"), 0) << "the calls found first";
		EXPECT_EQ(Local("r"), "300");
		slicing->fEvery = 3;
		slicing->fYields = 0;
		slicing->fGivenAway = 0;
		slicing->fLook = [&] {
			if (slicing->fGivenAway == 4)
				fContext->BeginAbort(false);
		};
		EXPECT_EQ(Run("$q:=1\n$q:=pdescend(300)\n$q:=2"), kErrorAborted);
		EXPECT_EQ(Local("q"), "1");
		slicing->fLook = nullptr;
		fContext->EndAbort();
		slicing->fGivenAway = 0;
		ASSERT_EQ(Run("$q:=pdescend(30)"), 0) << "the next run goes on";
		EXPECT_EQ(Local("q"), "30");
	});
}

// A callee replaced at a yield deep in a recursion, by pure code or by code that is not: the
// frames running finish their own code and the calls made after the yield run the new code,
// whether the calls are walked, run directly or run on pure frames. Where the yields fall
// differs between the ways: the result is checked against where the replacement found the
// recursion (the deepest run, its argument and line).
TEST_F(CompiledMethodTest, ACalleeReplacedAtAYieldLeavesWhatTheWalkLeaves)
{
	struct Case {
		const char* fCaller; // of "down", which calls "leaf"
		int32_t fCallLine;
		bool fLeafFirst; // leaf is called before down in the call line
		const char* fNewLeaf;
		// The new leaf gives a text: each call line that calls it fails, its level's $0 left 0
		// by the error method.
		bool fFails = false;
	};
	const Case cases[] = {
		// Pure methods both: the calls run on pure frames.
		{ "$0:=0\nIf ($1>0)\n$0:=down($1-1)+leaf($1)\nEnd if", 3, false, "$0:=$1*1000" },
		{ "$0:=0\nIf ($1>0)\n$0:=leaf($1)+down($1-1)\nEnd if", 3, true, "$0:=$1*1000" },
		// Pure callers whose callee becomes code with a local: the frames go on without
		// pure frames for the rest of their own code.
		{ "$0:=0\nIf ($1>0)\n$0:=down($1-1)+leaf($1)\nEnd if", 3, false, "$k:=$1*1000\n$0:=$k" },
		{ "$0:=0\nIf ($1>0)\n$0:=leaf($1)+down($1-1)\nEnd if", 3, true, "$k:=$1*1000\n$0:=$k" },
		{ "$0:=0\nIf ($1>0)\n$0:=down($1-1)+leaf($1)\nEnd if", 3, false, "$k:=$1\n$0:=\"x\"", true },
		{ "$0:=0\nIf ($1>0)\n$0:=leaf($1)+down($1-1)\nEnd if", 3, true, "$k:=$1\n$0:=\"x\"", true },
		// A caller with a local: direct calls, not pure frames.
		{ "$k:=$1\n$0:=0\nIf ($k>0)\n$0:=down($k-1)+leaf($k)\nEnd if", 4, false, "$0:=$1*1000" },
	};
	constexpr int32_t kTop = 300;
	InstalledScheduler<SlicingScheduler> slicing;
	int made = 0;
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string(c.fCaller) + " / " + c.fNewLeaf);
		BothWays([&](bool) {
			// Methods of their own for each run: the calls find them anew.
			const std::string suffix = std::to_string(++made);
			const std::string down = "down" + suffix, leaf = "leaf" + suffix;
			auto named = [&](std::string inText) {
				for (size_t at = inText.find("down"); at != std::string::npos; at = inText.find("down", at + down.size()))
					inText.replace(at, 4, down);
				for (size_t at = inText.find("leaf"); at != std::string::npos; at = inText.find("leaf", at + leaf.size()))
					inText.replace(at, 4, leaf);
				return inText;
			};
			AddMethod(leaf, "$0:=$1");
			AddMethod(down, named(c.fCaller));
			slicing->fEvery = 3;
			ASSERT_EQ(Run("$r:=" + down + "(" + std::to_string(kTop) + ")\n$r:=" + down + "(" + std::to_string(kTop) + ")"), 0) << "the calls found first";
			EXPECT_EQ(Local("r"), "45150");
			// Whether the leaf call of level inCallee is still to come when the deepest run is
			// the caller of level inLevel at inLine, or (inInLeaf) the leaf call of inLevel.
			auto isNew = [&](bool inInLeaf, int32_t inLevel, int32_t inLine, int32_t inCallee) {
				if (inInLeaf) // that call runs its own code
					return c.fLeafFirst ? inCallee < inLevel : inCallee > inLevel;
				bool before = inLine <= c.fCallLine; // the deepest has not made its call line yet
				if (c.fLeafFirst)
					return inCallee <= inLevel && before; // the levels above called theirs
				return before || inCallee > inLevel;
			};
			long long expected = -1;
			slicing->fYields = 0;
			slicing->fGivenAway = 0;
			slicing->fLook = [&] {
				const AStackEntry* top = fInterpreted->GetExecutionStack()->Top();
				if (expected >= 0 || !top || !top->fState || !top->fState->fFrame || top->fState->fFrame->GetParameterCount() < 1)
					return;
				const int32_t level = std::stoi(DisplayValue((*top->fState->fFrame->GetParameters())[1]));
				const int32_t line = top->fState->fLine;
				VString name;
				if (top->fDescriptor)
					top->fDescriptor->GetName(name, false);
				const bool inLeaf = name.ToUTF8() == leaf;
				long long sum = 0;
				long long failing = 0; // a level's value when the new leaf fails: 0 where it is called
				int news = 0;
				for (int32_t callee = 1; callee <= kTop; ++callee) {
					bool fresh = isNew(inLeaf, level, line, callee);
					news += fresh;
					sum += fresh ? callee * 1000LL : callee;
					failing = fresh ? 0 : failing + callee;
				}
				if (news == 0 || news == kTop)
					return; // replaced here, every call would run one code
				fDb.ReplaceMethodText(leaf, c.fNewLeaf);
				expected = c.fFails ? failing : sum;
			};
			if (c.fFails) {
				fContext->SetErrorMethodName(VString("onError"));
				fContext->SetCatchErrors(1);
			}
			EXPECT_EQ(Run("$r:=" + down + "(" + std::to_string(kTop) + ")"), 0);
			fContext->SetErrorMethodName(VString(""));
			fContext->SetCatchErrors(0);
			slicing->fLook = nullptr;
			ASSERT_GE(expected, 0) << "no yield met the recursion half way";
			EXPECT_EQ(Local("r"), std::to_string(expected));
		});
	}
}

// A pure callee replaced at a yield by code that gives a text: the frames running finish their
// own code, each taking the text as its call's result, up to the caller outside them.
TEST_F(CompiledMethodTest, AResultThatIsNoRealGoesUpThePureFramesAfterAYield)
{
	InstalledScheduler<SlicingScheduler> slicing;
	int made = 0;
	BothWays([&](bool) {
		const std::string suffix = std::to_string(++made);
		const std::string pass = "pass" + suffix, leaf = "bottom" + suffix;
		AddMethod(leaf, "$0:=$1");
		AddMethod(pass, "If ($1>0)\n$0:=" + pass + "($1-1)\nElse\n$0:=" + leaf + "($1)\nEnd if");
		slicing->fEvery = 3;
		ASSERT_EQ(Run("$r:=" + pass + "(300)\n$r:=" + pass + "(300)"), 0) << "the calls found first";
		EXPECT_EQ(Local("r"), "0");
		bool replaced = false;
		slicing->fYields = 0;
		slicing->fGivenAway = 0;
		slicing->fLook = [&] {
			if (!replaced)
				fDb.ReplaceMethodText(leaf, "$k:=$1\n$0:=\"deep\"+value_to_text($k)");
			replaced = true;
		};
		EXPECT_EQ(Run("$r:=" + pass + "(300)\n$t:=$r+\"!\""), 0);
		slicing->fLook = nullptr;
		EXPECT_TRUE(replaced);
		EXPECT_EQ(Local("r"), "deep0");
		EXPECT_EQ(Local("t"), "deep0!");
	});
}

// After a yield, what ends a pure run early makes no call twice: a stop request seen after a
// line, too little stack, and errors put off by what ran at a yield, found when a frame ends.
// Each is met after a walked call with a side effect (a callee replaced at a yield by code that
// counts its calls): the frames go on through the walk from where they are, as the walk's own
// frames do, and the run ends with the walk's error (or the error method's answer).
TEST_F(CompiledMethodTest, WhatEndsAPureRunAfterAYieldMakesNoCallTwice)
{
	enum class Trigger { kStop, kStack, kDeferred };
	struct Case {
		const char* fName;
		Trigger fTrigger;
		bool fCatch;
		int16_t fCode;
	};
	const int16_t deferredCode = 77; // the language's own error, thrown deferred
	const Case cases[] = {
		{ "stop request", Trigger::kStop, false, kErrorStopRequested },
		{ "stop request, error method", Trigger::kStop, true, 0 },
		{ "too little stack", Trigger::kStack, false, kErrorStackOverflow },
		{ "deferred error", Trigger::kDeferred, false, deferredCode },
		{ "deferred error, error method", Trigger::kDeferred, true, 0 },
	};
	InstalledScheduler<SlicingScheduler> slicing;
	int made = 0;
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fName);
		BothWays([&](bool) {
			const std::string suffix = std::to_string(++made);
			const std::string spin = "spin" + suffix, leaf = "leaf" + suffix, withLeaf = "withLeaf" + suffix, probe = "probe" + suffix;
			AddMethod(leaf, "$0:=$1");
			AddMethod(withLeaf, "$0:=" + leaf + "($1)");
			AddMethod(spin, "$0:=0\nIf ($1>0)\n$0:=" + spin + "($1-1)+1\nEnd if");
			// The first spin yields (the leaf is replaced there), the walked leaf counts, the
			// second spin meets the case.
			AddMethod(probe, "$0:=" + spin + "(300)\n$0:=$0+" + withLeaf + "(1)\n$0:=$0+" + spin + "($1)");
			slicing->fEvery = 3;
			ASSERT_EQ(Run("$r:=" + probe + "(40)\n$r:=" + probe + "(40)"), 0) << "the calls found first";
			EXPECT_EQ(Local("r"), "341");
			int leafCalls = 0, errorMethodRuns = 0;
			sHook = [&](CommandCallBlock& ioBlock) {
				VString which;
				if (ioBlock.count >= 1 && LanguageValueToString(*ioBlock.params[0], which))
					(which == VString("e") ? errorMethodRuns : leafCalls) += 1;
			};
			int phase = 0; // 1: the leaf replaced; 2: the case met
			slicing->fYields = 0;
			slicing->fGivenAway = 0;
			slicing->fLook = [&] {
				if (phase == 0) {
					fDb.ReplaceMethodText(leaf, "alert_show(\"leaf\")\n$0:=$1");
					phase = 1;
					return;
				}
				AStack* stack = fInterpreted->GetExecutionStack();
				if (phase != 1 || leafCalls == 0 || c.fTrigger == Trigger::kStack || stack->Count() < 2)
					return;
				const AStackEntry& top = stack->At(stack->Count() - 1);
				VString name;
				if (top.fDescriptor)
					top.fDescriptor->GetName(name, false);
				if (name.ToUTF8() != spin)
					return;
				if (c.fTrigger == Trigger::kStop) {
					// As the debugger asks: the caller stops after its line.
					const AStackEntry& caller = stack->At(stack->Count() - 2);
					ASSERT_TRUE(caller.fState && caller.fState->fFrame);
					caller.fState->fFrame->SetStopRequested(true);
				} else {
					ulmo::VRefPtr<ulmo::VErrorBase> error(new ulmo::VErrorBase(ulmo::MakeVError(kCOMPONENT_QZRT, deferredCode)), false);
					fContext->PushDeferredError(error.Get());
					fContext->SetDeferredErrorFlag(true);
				}
				phase = 2;
			};
			if (c.fCatch) {
				fContext->SetErrorMethodName(VString("onError"));
				fContext->SetCatchErrors(1);
			}
			const int16_t code = Run("$r:=" + probe + "(" + (c.fTrigger == Trigger::kStack ? "1000000" : "300") + ")");
			fContext->SetErrorMethodName(VString(""));
			fContext->SetCatchErrors(0);
			slicing->fLook = nullptr;
			sHook = nullptr;
			ulmo::VErrorTaskContext::GetCurrent()->FlushErrors();
			EXPECT_EQ(code, c.fCode);
			EXPECT_EQ(leafCalls, 1) << "the walked leaf is called once";
			if (c.fTrigger != Trigger::kStack) {
				EXPECT_EQ(phase, 2) << "a yield met the second spin";
			}
			EXPECT_EQ(errorMethodRuns, c.fCatch ? 1 : 0);
			if (c.fCatch) {
				EXPECT_NE(Local("r"), "<none>");
			} else {
				EXPECT_EQ(Local("r"), "<none>");
			}
		});
	}
}

// A callee run directly whose line falls to the walk (a variable that does not exist yet, a
// text where a real was) is made there, and goes on with its compiled lines: the same results,
// and the same stack for a command it runs after, deep in a chain, as the walk.
TEST_F(CompiledMethodTest, ADirectCalleeThatFallsToTheWalkGoesOn)
{
	AddMethod("scale", "$0:=$1\n$k:=$1+$1\n$0:=$0+$k\nalert_show(\"x\")\n$0:=$0+$0");
	AddMethod("toScale", "If ($1>0)\n$0:=toScale($1-1;$2)\nElse\n$0:=scale($2)\nEnd if");
	std::vector<std::string> pictures[2];
	const char* const text = "$a:=toScale(4;2.5)\n$b:=toScale(3;\"ab\")\n$c:=toScale(2;1)+scale(0.5)";
	for (bool compiled : { false, true }) {
		fOnAlert = [&](const std::string&) { pictures[compiled].push_back(StackPicture()); };
		RunOutcome outcome = RunOnce(text, compiled, false);
		EXPECT_EQ(outcome.fCode, 0);
		pictures[compiled].push_back(outcome.Text());
	}
	fOnAlert = nullptr;
	ASSERT_EQ(pictures[0].size(), 5u);
	EXPECT_EQ(pictures[1], pictures[0]);
	EXPECT_NE(pictures[1].back().find("ababababab"), std::string::npos) << pictures[1].back();
}

// A callee run directly that calls a method the walk runs (which takes the general way) is
// made for that call: the walked method finds the same chain below it as in the walk.
TEST_F(CompiledMethodTest, ADirectCalleeCallingTheGeneralWayIsMadeForIt)
{
	const std::string walked = "alert_show(\"x\")\n$0:=$1*2\nCase of\nElse\n: ($1=1)\nEnd case";
	AddMethod("walked", walked);
	AddMethod("viaWalk", "If ($1>0)\n$0:=viaWalk($1-1)+1\nElse\n$0:=walked(5)+1\nEnd if");
	std::string lines = walked;
	std::replace(lines.begin(), lines.end(), '\n', '\r');
	ulmo::VRefPtr<VQzTokens> tokens(TokenizeText(VString(lines.c_str()), 0), false);
	ASSERT_TRUE(tokens);
	ASSERT_EQ(DescribeTokenWalkLines(*tokens), std::vector<std::string>{ "method: CaseBranch outside its Case of" }) << "the walk runs it";
	std::vector<std::string> pictures[2];
	for (bool compiled : { false, true }) {
		fOnAlert = [&](const std::string&) { pictures[compiled].push_back(StackPicture()); };
		RunOutcome outcome = RunOnce("$a:=viaWalk(3)\n$b:=viaWalk(1)+walked(2)", compiled, false);
		EXPECT_EQ(outcome.fCode, 0);
		pictures[compiled].push_back(outcome.Text());
	}
	fOnAlert = nullptr;
	ASSERT_EQ(pictures[0].size(), 4u);
	EXPECT_EQ(pictures[1], pictures[0]);
	EXPECT_NE(pictures[1].back().find("14"), std::string::npos) << pictures[1].back();
}

// A command called from a callee run directly runs before the callee's frame is made; an error
// it raises makes the frame before it is reported: the error's line, formula and method, the
// error method's stack and what the run leaves are the walk's, in a callee and deeper.
TEST_F(CompiledMethodTest, ACommandInADirectCalleeMakesItsFrameOnlyForAnError)
{
	AddMethod("len", "$0:=text_length($1)+1");
	AddMethod("outer", "$0:=len($1)*2\n$0:=$0+len(\"ab\")");
	AddMethod("seeChain", "alert_show(\"chain\")");
	const char* const texts[] = { "$a:=outer(\"abc\")\n$b:=len(\"x\")", "$a:=outer(\"!\")\n$b:=1", "$a:=len(\"ab\")+outer(\"!\")\n$b:=len(\"!\")" };
	for (const char* text : texts)
		ExpectSameBothWays(text);
	std::vector<std::string> pictures[2];
	std::string results[2];
	BothWays([&](bool inCompiled) {
		sHook = [&](CommandCallBlock& ioBlock) {
			VString which;
			if (ioBlock.count >= 1 && LanguageValueToString(*ioBlock.params[0], which) && which == VString("chain"))
				pictures[inCompiled].push_back(StackPicture());
		};
		fContext->SetErrorMethodName(VString("seeChain"));
		fContext->SetCatchErrors(1);
		Run("$a:=outer(\"!\")\n$b:=outer(\"abcd\")");
		results[inCompiled] = Local("a") + " " + Local("b");
		fContext->SetErrorMethodName(VString(""));
		fContext->SetCatchErrors(0);
		sHook = nullptr;
	});
	ASSERT_EQ(pictures[0].size(), 1u);
	EXPECT_EQ(pictures[1], pictures[0]);
	EXPECT_EQ(results[1], results[0]);
	EXPECT_EQ(results[1], "5 13");
	// Where the errors were recorded: the callee's method and line.
	std::string places[2];
	BothWays([&](bool inCompiled) {
		fContext->SetCatchErrors(1);
		Run("$b:=1\n$a:=outer(\"!\")");
		VString method;
		int32_t line = 0;
		if (fContext->GetLastErrorPlace(method, line))
			places[inCompiled] = method.ToUTF8() + ":" + std::to_string(line);
		fContext->SetCatchErrors(0);
	});
	EXPECT_EQ(places[1], places[0]);
	EXPECT_NE(places[0].find("len"), std::string::npos) << places[0];
}

// Runs of one method in progress at the same time, in several threads, each hold a working
// state of their own; states given back are taken again rather than made anew.
TEST_F(CompiledMethodTest, RunsInProgressNeverShareAWorkingState)
{
	ulmo::VRefPtr<VQzTokens> tokens(TokenizeText(VString("$a:=1"), 0), false);
	ASSERT_TRUE(tokens);
	std::shared_ptr<const CompiledMethod> method = CompiledMethod::Compile(*tokens);
	ASSERT_TRUE(method);
	std::vector<std::unique_ptr<CompiledRunScratch>> held;
	for (int i = 0; i < 3; ++i)
		held.push_back(method->TakeScratch());
	std::set<CompiledRunScratch*> first;
	for (auto& scratch : held)
		first.insert(scratch.get());
	EXPECT_EQ(first.size(), 3u);
	for (auto& scratch : held)
		method->GiveBackScratch(std::move(scratch));
	held.clear();
	std::set<CompiledRunScratch*> again;
	for (int i = 0; i < 3; ++i) {
		held.push_back(method->TakeScratch());
		again.insert(held.back().get());
	}
	EXPECT_EQ(again, first);
	for (auto& scratch : held)
		method->GiveBackScratch(std::move(scratch));

	std::mutex lock;
	std::set<CompiledRunScratch*> inUse;
	std::atomic<int> shared{ 0 };
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; ++t)
		threads.emplace_back([&] {
			for (int i = 0; i < 5000; ++i) {
				std::unique_ptr<CompiledRunScratch> mine = method->TakeScratch();
				{
					std::lock_guard<std::mutex> guard(lock);
					if (!inUse.insert(mine.get()).second)
						++shared;
				}
				std::unique_ptr<CompiledRunScratch> nested = i % 3 == 0 ? method->TakeScratch() : nullptr;
				if (nested && nested.get() == mine.get())
					++shared;
				{
					std::lock_guard<std::mutex> guard(lock);
					inUse.erase(mine.get());
				}
				if (nested)
					method->GiveBackScratch(std::move(nested));
				method->GiveBackScratch(std::move(mine));
			}
		});
	for (std::thread& thread : threads)
		thread.join();
	EXPECT_EQ(shared.load(), 0);
}

// Compiled lines against the walk: command call sites under changing syntaxes, texts joined
// and grown, calls and callees of every shape, parameters and results.

#include "CompiledMethodFixture.h"

// A call site of a compiled method keeps its match only while the syntaxes it was read from
// stand: another provider, or a new generation, makes the next call read and match again.
TEST_F(CompiledMethodTest, CommandCallSitesFollowTheSyntaxesInstalled)
{
	AddMethod("len", "$0:=text_length($1)");
	const char* const text = "$n:=len(\"abc\")+len(\"de\")";
	SetMethodCompilationEnabled(true);
	for (int round = 0; round < 2; ++round) {
		Run(text);
		EXPECT_EQ(Local("n"), "5");
	}
	{
		VCommandSyntaxDouble unavailable(&LengthUnavailable);
		StServiceInstaller<ICommandSyntaxProvider> installed(CommandSyntaxProviderSlot(), &unavailable);
		const int32_t before = sCommandCalls;
		BothWays([&](bool) {
			ulmo::VErrorTaskContext::GetCurrent()->FlushErrors();
			EXPECT_NE(Run(text), 0);
			EXPECT_EQ(Local("n"), "<none>");
		});
		EXPECT_EQ(sCommandCalls, before) << "no body runs for a command made unavailable";
		ulmo::VErrorTaskContext::GetCurrent()->FlushErrors();
	}
	Run(text);
	EXPECT_EQ(Local("n"), "5");
	EXPECT_NE(NewCommandSyntaxGeneration(), NewCommandSyntaxGeneration());
}

// The same provider changing what it answers: the call sites (on the outermost run's lines and
// in a callee) follow each change, in both directions.
TEST_F(CompiledMethodTest, CommandCallSitesFollowAProviderThatChanges)
{
	AddMethod("len", "$0:=text_length($1)");
	const char* const text = "$n:=len(\"abc\")+text_length(\"de\")";
	VSwitchedSyntax switched(CommandSyntaxProviderSlot().Get());
	StServiceInstaller<ICommandSyntaxProvider> installed(CommandSyntaxProviderSlot(), &switched);
	BothWays([&](bool) {
		for (int round = 0; round < 3; ++round) {
			SCOPED_TRACE(round);
			Run(text);
			EXPECT_EQ(Local("n"), "5");
			switched.Switch(true);
			const int32_t before = sCommandCalls;
			ulmo::VErrorTaskContext::GetCurrent()->FlushErrors();
			EXPECT_NE(Run(text), 0);
			EXPECT_EQ(Local("n"), "<none>");
			EXPECT_EQ(sCommandCalls, before) << "no body runs for a command made unavailable";
			ulmo::VErrorTaskContext::GetCurrent()->FlushErrors();
			switched.Switch(false);
		}
	});
}

// A command's body raising an error, or running after one was raised and handled, on the
// outermost run's own frame, in a callee whose frame is not made and in one that is, for value
// commands, commands that write their variables and command lines: the compiled lines report
// the error the walk reports (number, line, offset) and a call after it starts from no error,
// with the error method and without.
TEST_F(CompiledMethodTest, CommandErrorsOnEveryFrame)
{
	AddMethod("len", "$0:=text_length($1)");
	AddMethod("lenMade", "alert_show(\"x\")\n$0:=text_length($1)");
	AddMethod("fails", "$0:=text_length(\"!\")+1\n$0:=$0+1");
	AddMethod("findIn", "$0:=text_find($1;\"abcb\";1;$l)+$l");
	const char* const cases[] = {
		"$a:=1\n$n:=text_length(\"!\")\n$b:=2",
		"$e:=\"!\"\n$n:=text_length(\"ab\")+text_length($e)\n$b:=2",
		"$n:=0\nFor ($i;1;4)\n$t:=\"ab\"\nIf ($i=3)\n$t:=\"!\"\nEnd if\n$n:=$n+text_length($t)\nEnd for\n$r:=text_length(\"abc\")",
		"$n:=len(\"ab\")\n$m:=len(\"!\")\n$r:=len(\"abcd\")+$n",
		"$n:=lenMade(\"ab\")\n$m:=lenMade(\"!\")\n$r:=lenMade(\"abcd\")+$n",
		"$n:=fails\n$r:=text_length(\"abc\")+len(\"de\")",
		"$n:=0\nFor ($i;1;3)\n$t:=\"ab\"\nIf ($i=2)\n$t:=\"!\"\nEnd if\n$n:=$n+len($t)+text_length(\"x\")\nEnd for",
		"$t:=\"!\"\n$n:=text_length($t)\n$t:=\"abc\"\n$n:=$n+text_length($t)\n$m:=text_length(\"!\")",
		"$l:=0\n$p:=text_find(\"!\";\"abc\";1;$l)\n$q:=text_find(\"b\";\"abc\";1;$l)+$l",
		"$k:=text_regular_expression_match(\"!\";\"abc\";1;$pos;$len)\n$m:=text_regular_expression_match(\"b\";\"abc\";1;$pos;$len)\n$r:=$pos+$len",
		"$n:=0\nFor ($i;1;3)\n$w:=\"b\"\nIf ($i=2)\n$w:=\"!\"\nEnd if\n$n:=$n*10+findIn($w)\nEnd for",
		"alert_show(\"x\")\n$n:=text_length(\"!\")\nalert_show(\"y\")\n$m:=text_length(\"ab\")",
	};
	for (const char* text : cases) {
		SCOPED_TRACE(text);
		ExpectSameBothWays(text);
		if (HasFatalFailure())
			return;
	}
	// The lines above take the compiled road: the outermost run's calls are compiled ones.
	EXPECT_EQ(WalkedLinesOf(cases[0]), std::vector<std::string>{});
	EXPECT_EQ(WalkedLinesOf(cases[2]), std::vector<std::string>{});
	EXPECT_EQ(WalkedLinesOf(cases[8]), std::vector<std::string>{});
	EXPECT_EQ(WalkedLinesOf(cases[9]), std::vector<std::string>{});
	EXPECT_EQ(WalkedLinesOf(cases[11]), std::vector<std::string>{});
}

// A method's text constants are kept from call to call: whatever grows from them (appends in
// place, past a sharer, a result handed back) leaves the constant as it was for the next call.
TEST_F(CompiledMethodTest, TextConstantsStayAsTheyAreFromCallToCall)
{
	AddMethod("lit", "$0:=\"ab\"\n$0:=$0+\"c\"");
	AddMethod("same", "$0:=\"ab\"");
	AddMethod("grow", "$v:=\"ab\"\n$v:=$v+$1\n$0:=$v");
	const char* const text =
		"$s:=\"\"\nFor ($i;1;3)\n$t:=lit\n$t:=$t+\"d\"\n$u:=same\n$u:=$u+\"e\"\n$s:=$s+$t+\"/\"+$u+\"/\"+grow(\"x\")+grow(\"yz\")+\"|\"\nEnd for";
	BothWays([&](bool) {
		for (int run = 0; run < 2; ++run) {
			Run(text);
			EXPECT_EQ(Local("s"), "abcd/abe/abxabyz|abcd/abe/abxabyz|abcd/abe/abxabyz|");
		}
	});
	ExpectSameBothWays(text);
}

// Texts joined by "+": chains whose value so far shares its buffer (with a constant, another
// variable, the assigned variable), the assigned variable among the texts added, empty and
// long texts, chains past the pieces joined at once or broken by calls, and a number met on
// the way, which fails as in the walk.
TEST_F(CompiledMethodTest, TextsJoinedInCompiledLines)
{
	struct Case {
		const char* fText;
		const char* fVariable;
		const char* fExpected;
	};
	const Case cases[] = {
		{ "$a:=\"ab\"+\"c\"\n$b:=$a\n$a:=$a+\"d\"+$b+\"e\"", "a", "abcdabce" },
		{ "$a:=\"ab\"+\"c\"\n$b:=$a\n$a:=$a+\"d\"+$b+\"e\"", "b", "abc" },
		{ "$a:=\"x\"+\"y\"\n$a:=$a+$a+$a", "a", "xyxyxy" },
		{ "$a:=\"x\"\nFor ($i;1;12)\n$a:=$a+$a+\"-\"\nEnd for\n$n:=text_length($a)", "n", "8191" },
		{ "$t:=\"ab\"\n$t:=$t+\"c\"\n$t:=\"<\"+$t+\">\"+$t", "t", "<abc>abc" },
		{ "$t:=\"ab\"\n$t:=$t+\"c\"\n$u:=$t\n$t:=$t+$u+$t+\"!\"", "t", "abcabcabc!" },
		{ "$e:=\"\"\n$r:=$e+\"\"+$e", "r", "" },
		{ "$e:=\"\"\n$r:=\"\"+\"ab\"+$e+\"\"", "r", "ab" },
		{ "$e:=\"\"\n$r:=$e+$e+\"z\"\n$s:=$r+\"\"+$e", "s", "z" },
		{ "$e:=\"\"\n$e:=$e+\"\"+\"\"\n$r:=$e+\"q\"", "r", "q" },
		{ "$r:=\"a\"+\"b\"+\"c\"+\"d\"+\"e\"+\"f\"+\"g\"+\"h\"+\"i\"+\"j\"+\"k\"+\"l\"+\"m\"+\"n\"+\"o\"+\"p\"+\"q\"+\"r\"", "r", "abcdefghijklmnopqr" },
		{ "$r:=\"n\"+value_to_text(12)+\"-\"+value_to_text(3)+\"!\"+value_to_text(45)", "r", "n12-3!45" },
		{ "$r:=\"(\"+(\"a\"+\"b\")+\"-\"+(\"c\"+\"d\"+\"e\")+\")\"", "r", "(ab-cde)" },
		{ "$l:=\"0123456789\"\nFor ($i;1;10)\n$l:=$l+$l\nEnd for\n$r:=$l+\"-\"+$l+\"-\"+$l\n$n:=text_length($r)", "n", "30722" },
		{ "$l:=\"0123456789\"\nFor ($i;1;10)\n$l:=$l+$l\nEnd for\n$r:=$l+\"-\"+$l+\"-\"+$l\n$n:=text_length($r)\n$c:=$r[[10241]]+$r[[20482]]+$r[[30722]]", "c", "--9" },
		// Built line by line, another variable one line behind sharing the text each time.
		{ "$s:=\"\"\nFor ($i;1;60)\n$k:=$s\n$s:=$s+\"ab\"+value_to_text($i)+\"c\"+\"/\"\nEnd for\n$n:=text_length($s)\n$m:=text_length($k)\n$r:=$n*1000+$m", "r", "351345" },
		{ "$s:=\"\"\nFor ($i;1;60)\n$s:=$s+\"ab\"+\"c\"\n$k:=$s\nEnd for\n$r:=$k+\"|\"+$s\n$n:=text_length($r)", "n", "361" },
		// A number among the texts: refused where it is met, the texts before it joined or not.
		{ "$r:=\"a\"+\"b\"+1+\"c\"\n$z:=1", "z", "1" },
		{ "$t:=\"a\"\n$t:=$t+\"b\"+\"c\"+2\n$z:=$t", "z", "a" },
		{ "$r:=\"a\"+value_to_text(1)+\"b\"+2.5", "r", "<none>" },
		// Pieces of every source in one join: a process variable read and written, the
		// variable grown in place among its own pieces, a pointer's text, a result passed on.
		{ "<>g:=\"a\"\n<>g:=<>g+\"b\"+<>g+\"c\"\n$r:=<>g+<>g", "r", "abacabac" },
		{ "$s:=\"ab\"\n$s:=$s+\"-\"+$s+\"+\"+$s+$s", "s", "ab-ab+abab" },
		{ "$s:=\"ab\"\n$p:=->$s\n$r:=$p->+\"-\"+$p->+$s", "r", "ab-abab" },
		{ "$a:=\"1\"\n$b:=\"2\"\n$r:=$a+$b+$a+$b+$a+$b+$a+$b+$a+$b+$a+$b+$a+$b+$a+$b+$a+$b+$a", "r", "1212121212121212121" },
		{ "$e:=\"\"\n$r:=$e+$e+$e+$e\n$n:=text_length($r+$e+\"\"+$r)", "n", "0" },
		{ "$s:=\"ab\"\n$n:=text_length(\"<\"+$s+\">\"+$s+\"!\")", "n", "7" },
		{ "$s:=\"\"\nFor ($i;1;5)\n$k:=$s\n$s:=$s+$k+\"/\"+$k\nEnd for\n$n:=text_length($s)", "n", "121" },
		{ "$t:=\"a\"+\"b\"\n$t:=$t+\"c\"+\"d\"+1+\"e\"\n$z:=$t", "z", "ab" },
	};
	for (const Case& c : cases)
		ExpectCompiledLeaves(c.fText, c.fVariable, c.fExpected);
}

// Texts of megabytes grown line by line, where their buffer moves rather than being copied:
// a variable that shared the text keeps its own, a text joined with itself reads its own
// characters, and the characters on both sides of each growth stay where they were.
TEST_F(CompiledMethodTest, LongTextsGrownLineByLineLeaveWhatTheWalkLeaves)
{
	const std::string doubled = "$s:=\"0123456789\"\nFor ($i;1;15)\n$s:=$s+$s\nEnd for\n"; // 327,680 units
	// Copied once past $k (with half as much room again), then moved twice: from that buffer
	// to a mapping of its own, and that mapping to a larger one.
	const std::string grown = doubled + "$k:=$s\nFor ($i;1;20000)\n$s:=$s+\"abcdefghijklmnopqrstuvwxyz\"+value_to_text($i)\nEnd for\n";
	ExpectCompiledLeaves(grown + "$n:=text_length($s)", "n", "936574");
	ExpectCompiledLeaves(grown + "$n:=text_length($k)", "n", "327680");
	ExpectCompiledLeaves(grown + "$c:=$k[[327680]]+$s[[327680]]+$s[[327681]]+$s[[491520]]+$s[[900000]]+$s[[936574]]", "c", "99agf0");
	ExpectCompiledLeaves(doubled + "$s:=$s+\"-\"+$s\n$n:=text_length($s)\n$c:=$s[[327681]]+$s[[655361]]", "c", "-9");
}

// A join whose buffer cannot be had ends as the walk's does: every buffer of 1000 units or
// more fails, so the first join below is made and the second is not.
TEST_F(CompiledMethodTest, JoinsWhoseBufferCannotBeHadEndAsInTheWalk)
{
	const char* const text =
		"$a:=\"0123456789\"\nFor ($i;1;5)\n$a:=$a+$a\nEnd for\n$b:=\"<\"+$a+\"-\"+$a+\">\"\n$n:=text_length($b)\n$c:=\"[\"+$b+\"-\"+$b+\"]\"+$a\n$m:=text_length($c)";
	struct FailingBuffers {
		FailingBuffers() { VString::SimulateAllocationFailureFrom(1000); }
		~FailingBuffers() { VString::SimulateAllocationFailureFrom(0); }
	};
	std::string outcomes[2];
	for (bool catchErrors : { false, true }) {
		for (bool compiled : { false, true }) {
			FailingBuffers failing;
			outcomes[compiled] += RunOnce(text, compiled, catchErrors).Text();
		}
	}
	EXPECT_NE(outcomes[0].find("n 9 643"), std::string::npos) << outcomes[0];
	EXPECT_NE(outcomes[0].find("error -108 line 7"), std::string::npos) << outcomes[0];
	EXPECT_EQ(outcomes[1], outcomes[0]);
}

// Joins of elements and properties, stored into elements and passed to a member call.
TEST_F(CompiledMethodTest, JoinsOfPathsLeaveWhatTheWalkLeaves)
{
	fDatabase.SetAcceptsDotSyntax(true);
	struct Case {
		const char* fText;
		const char* fVariable;
		const char* fExpected;
	};
	const Case cases[] = {
		{ "$c:=collection_create(\"a\";\"b\")\n$r:=$c[0]+\"-\"+$c[1]+\"-\"+$c[0]", "r", "a-b-a" },
		{ "$c:=collection_create(\"a\";\"b\")\n$c[1]:=$c[0]+\"x\"+$c[1]+\"y\"\n$r:=$c[1]+$c[0]", "r", "axbya" },
		{ "$o:=object_create(\"n\";\"k\")\n$o.n:=$o.n+\"-\"+$o.n+\"!\"\n$r:=$o.n", "r", "k-k!" },
		{ "$c:=collection_create\nFor ($i;1;3)\n$c.push(\"w\"+value_to_text($i%2)+\"-\"+value_to_text($i))\nEnd for\n$r:=$c.join(\",\")", "r", "w1-1,w0-2,w1-3" },
	};
	for (const Case& c : cases)
		ExpectCompiledLeaves(c.fText, c.fVariable, c.fExpected);
}

// Joins in callees: parameters among the pieces, a parameter grown and returned, the result
// of one callee a piece of the caller's join.
TEST_F(CompiledMethodTest, JoinsOfParametersLeaveWhatTheWalkLeaves)
{
	AddMethod("wrap", "$0:=$1+\"[\"+$2+\"]\"+$1");
	AddMethod("grow", "$1:=$1+$2+$2\n$0:=$1+$1");
	AddMethod("label", "$0:=$2+value_to_text($1*$3)+\"-\"+$2");
	const char* const text =
		"$r:=wrap(\"a\";\"b\")+\"|\"+wrap(value_to_text(5);\"\")+grow(\"x\";\"y\")\n$q:=\"\"\nFor ($i;1;4)\n$q:=$q+label($i;\"x\";2)+wrap($q;\"\")\nEnd for\n$n:=text_length($q)";
	BothWays([&](bool) {
		Run(text);
		EXPECT_EQ(Local("r"), "a[b]a|5[]5xyyxyy");
		EXPECT_EQ(Local("n"), "240");
	});
	ExpectSameBothWays(text);
}

// Generated joins of texts from every source into every kind of target, in a method and in a
// callee (its parameters among the pieces and the targets), some repeated in loops so that the
// texts grow in place, a few with numbers among the pieces.
TEST_F(CompiledMethodTest, GeneratedJoinsLeaveWhatTheWalkLeaves)
{
	const std::string start = "$s:=\"ab\"\n$t:=$s+\"c\"\n<>g:=\"g\"+$t\n$p:=->$s\n$a:=3\n";
	MethodGenerator generator(20261223);
	generator.UseJoins(true);
	generator.UseCommands(true);
	for (int n = 0; n < qztest::GeneratedCases(300); ++n) {
		ExpectSameBothWays(start + generator.Method() + "$g:=<>g");
		if (HasFatalFailure())
			return;
	}
	MethodGenerator callees(20261224);
	callees.UseJoins(true);
	callees.UseParameters(true);
	for (int n = 0; n < qztest::GeneratedCases(100); ++n) {
		const std::string callee = "joiner" + std::to_string(n);
		const std::string body = start + callees.Method();
		AddMethod(callee, body);
		SCOPED_TRACE(body);
		ExpectSameBothWays("<>g:=\"\"\n$x:=\"xy\"\n$r:=" + callee + "(\"p\";$x)\n$q:=" + callee + "($x+\"z\";\"\";\"w\")\n$o:=" + callee + "(2;$x)+" + callee + "(\"\";\"k\")\n$g:=<>g");
		if (HasFatalFailure())
			return;
	}
}

// Stores of texts over texts and numbers, and of numbers over texts: the old value let go, a
// text that another variable shares or that is the value itself kept.
TEST_F(CompiledMethodTest, StoresOverTextsKeepWhatOthersShare)
{
	struct Case {
		const char* fText;
		const char* fVariable;
		const char* fExpected;
	};
	const Case cases[] = {
		{ "$t:=\"ab\"+\"c\"\n$u:=$t\n$t:=$t+\"d\"\n$t:=\"x\"+$u", "u", "abc" },
		{ "$t:=\"ab\"+\"c\"\n$u:=$t\n$t:=$t+\"d\"\n$t:=\"x\"+$u", "t", "xabc" },
		{ "$t:=\"ab\"+\"c\"\n$t:=$t\n$t:=$t\n$r:=$t+\"!\"", "r", "abc!" },
		{ "$v:=\"a\"+\"b\"\n$w:=$v\n$v:=3\n$v:=$v+1\n$r:=$w+\"/\"+value_to_text($v)", "r", "ab/4" },
		{ "$v:=2\n$v:=\"n\"+\"m\"\n$v:=$v+$v", "v", "nmnm" },
		{ "$t:=\"\"\nFor ($i;1;40)\n$t:=$t+\"x\"\n$k:=$t\n$t:=$k+\"y\"\nEnd for\n$a:=text_length($t)\n$b:=text_length($k)\n$r:=value_to_text($a)+\"/\"+value_to_text($b)", "r", "80/79" },
		// A number over a text, from a register that held that very text: the text goes (the
		// sanitizer build sees it kept).
		{ "For ($i;1;3)\n$v:=\"p\"+\"q\"\n$v:=$i\nEnd for", "v", "3" },
		// The buffer a store lets go serves the next join: longer and shorter texts in turn,
		// another variable holding every third one (whose buffer is then not the store's to give).
		{ "$all:=\"\"\nFor ($i;1;30)\n$t:=\"abcdefghij\"+value_to_text($i*$i)\n$t:=\"<\"+value_to_text($i)+\">\"\nIf ($i%3=0)\n$k:=$t\nEnd if\n$all:=$all+$t\nEnd for\n$r:=$k+\"|\"+value_to_text(text_length($all))", "r", "<30>|111" },
		{ "For ($i;1;20)\n$t:=\"ab\"+value_to_text($i)+\"cd\"\n$k:=$t\n$t:=\"z\"+\"y\"\nEnd for\n$r:=$k+$t", "r", "ab20cdzy" },
		// A number's text has room to grow: appended to in place only while no one else holds it.
		{ "For ($i;1;12)\n$t:=value_to_text($i*7)\n$k:=$t\n$t:=$t+\"ab\"\n$t:=$t+value_to_text(-$i)\nEnd for\n$r:=$k+\"|\"+$t", "r", "84|84ab-12" },
		{ "$s:=\"\"\nFor ($i;1;9)\n$t:=value_to_text($i*111111)\n$t:=$t+\"#\"+$t\n$s:=$s+$t\nEnd for\n$r:=value_to_text(text_length($s))+$t", "r", "117999999#999999" },
	};
	for (const Case& c : cases)
		ExpectCompiledLeaves(c.fText, c.fVariable, c.fExpected);
}

// Numbers' texts from values of every size and sign: whole reals (of 1 to 13 digits and
// larger), fractions, zero, longs, negative ones.
TEST_F(CompiledMethodTest, NumberTextsLeaveWhatTheWalkLeaves)
{
	const char* const texts[] = {
		"$s:=\"\"\nFor ($i;-3;3)\n$s:=$s+value_to_text($i*1.5)+\",\"+value_to_text($i*$i*$i*1000000)+\",\"+value_to_text(text_length($s)-20)+\";\"\nEnd for",
		"$a:=1e13\n$b:=9999999999999\n$c:=-0.25\n$d:=0\n$e:=-1e15\n$f:=2^31\n$s:=value_to_text($a)+\"|\"+value_to_text($b)+\"|\"+value_to_text($c)+\"|\"+value_to_text($d)+\"|\"+value_to_text($e)+\"|\"+value_to_text($f)+\"|\"+value_to_text(-$b)",
	};
	ASSERT_NO_FATAL_FAILURE(ExpectEachSameBothWays(texts));
}

// Numbers stored over numbers from lines with calls: of the variable's kind (longs over longs,
// reals over reals) and of another (a real over a long, a long over a real, into declared
// variables that convert or refuse, a boolean or a date over a number): the walk's kinds and values.
TEST_F(CompiledMethodTest, NumbersStoredOverNumbersLeaveWhatTheWalkLeaves)
{
	const char* const texts[] = {
		"$n:=0\nFor ($i;1;30)\n$n:=$n+text_length(value_to_text($i))\nEnd for\n$k:=value_type_code($n)",
		"$n:=text_length(\"ab\")\nFor ($i;1;5)\n$n:=text_length(value_to_text($i*$i))\nEnd for\n$k:=value_type_code($n)",
		"$n:=text_length(\"ab\")\n$n:=$n/4+text_length(\"a\")\n$k:=value_type_code($n)\n$n:=text_length(\"abc\")\n$j:=value_type_code($n)",
		"variable_declare_long($d)\n$d:=text_length(\"abc\")\nFor ($i;1;4)\n$d:=$d*2+text_length(value_to_text($i))/2\n$e:=$d\nEnd for\n$k:=value_type_code($d)",
		"variable_declare_real($r)\n$r:=text_length(\"ab\")/3\nFor ($i;1;6)\n$r:=$r+text_length(value_to_text($i))\nEnd for\n$r:=text_length(\"abcde\")\n$k:=value_type_code($r)",
		"variable_declare_boolean($b)\n$b:=(1=1)\n$b:=text_length(\"abc\")\n$k:=value_type_code($b)",
		"variable_declare_date($t)\n$t:=text_length(\"ab\")\n$k:=value_type_code($t)",
		"$v:=text_length(\"ab\")\n$v:=(text_length(\"a\")=1)\n$k:=value_type_code($v)\n$v:=text_length(\"abcd\")+0.5\n$j:=value_type_code($v)",
	};
	ASSERT_NO_FATAL_FAILURE(ExpectEachSameBothWays(texts));
}

// A method's joined result stored over the caller's text turn after turn (the buffer the
// store lets go taken by the callee's next join), copies of it kept by the caller and by a
// process variable the callee writes, with results of every length: what the walk leaves.
TEST_F(CompiledMethodTest, JoinedResultsStoredOverTextsLeaveWhatTheWalkLeaves)
{
	AddMethod("label", "$0:=$2+value_to_text($1*$3)+\"-\"+$2");
	AddMethod("keep", "$0:=$1+\"/\"+value_to_text($2)\nIf ($2%4=0)\n<>kept:=$0\nEnd if");
	const char* const texts[] = {
		"$all:=\"\"\nFor ($i;1;40)\n$t:=label($i;\"x\";2)\n$n:=text_length($t)\nIf ($i%5=0)\n$k:=$t\nEnd if\n$all:=$all+$t+value_to_text($n)\nEnd for\n$r:=$k+\"|\"+$all",
		"<>kept:=\"\"\n$all:=\"\"\nFor ($i;1;24)\n$t:=keep(label($i*$i*$i;\"ab\";$i);$i)\n$all:=$all+$t+<>kept\nEnd for\n$r:=$t+\"|\"+$all",
		"$t:=\"\"\nFor ($i;1;12)\n$t:=label($i;$t;3)\nEnd for\n$n:=text_length($t)",
	};
	ASSERT_NO_FATAL_FAILURE(ExpectEachSameBothWays(texts));
}

// Methods whose lines call other methods: the calls run once, in order, with the same
// arguments, results and errors both ways.
TEST_F(CompiledMethodTest, CallsOfGeneratedLines)
{
	AddMethod("sum", "$0:=$1+$2\n<>calls:=<>calls+1");
	AddMethod("pick", "<>calls:=<>calls+1\nIf ($1=1)\n$0:=$2\nEnd if");
	AddMethod("point", "$0:=->$1");
	MethodGenerator generator(20261219);
	generator.UseCalls(true);
	for (int n = 0; n < qztest::GeneratedCases(300); ++n) {
		std::string text = "<>calls:=0\n" + generator.Method() + "$calls:=<>calls";
		ExpectSameBothWays(text);
		if (HasFatalFailure())
			return;
	}
}

// Lines whose reals or numbers road makes the call and stops past it at a result of another
// kind, then goes to the cells for a while and tries the roads again: each call made once, in
// order, the results the walk's, over more runs than the cells are kept for and with the
// result's kind changing between texts and numbers.
TEST_F(CompiledMethodTest, LinesWhoseRoadsStopPastTheirCallsLeaveWhatTheWalkLeaves)
{
	AddMethod("name", "<>calls:=<>calls+1\nIf ($1%100<70)\n$0:=\"n\"+value_to_text($1)\nElse\n$0:=$1*2\nEnd if");
	AddMethod("twice", "<>calls:=<>calls+1\n$0:=$1*2");
	const char* const texts[] = {
		"<>calls:=0\n$s:=\"\"\nFor ($i;1;300)\n$t:=name($i)\n$s:=$s+value_to_text($t)+\",\"\nEnd for\n$calls:=<>calls\n$n:=text_length($s)",
		"<>calls:=0\n$sum:=0\nFor ($i;1;200)\n$v:=name($i)+name($i+50)\n$sum:=$sum+text_length(value_to_text($v))\nEnd for\n$calls:=<>calls",
		"<>calls:=0\n$sum:=0\nFor ($i;1;150)\n$v:=twice($i)+1\nIf ($i%40=0)\n$v:=name($i)\nEnd if\n$sum:=$sum+text_length(value_to_text($v))\nEnd for\n$calls:=<>calls",
	};
	ASSERT_NO_FATAL_FAILURE(ExpectEachSameBothWays(texts));
}

// Call lines at their edges: no parentheses, empty ones, a method that does not exist, a
// result that is a pointer or nothing, an argument the operations do not take.
TEST_F(CompiledMethodTest, CallLinesAtTheirEdges)
{
	AddMethod("sum", "$0:=$1+$2");
	AddMethod("nothing", "$x:=1");
	AddMethod("point", "$0:=->$1");
	AddMethod("bump", "<>v:=\"t\"\n$0:=\"x\"");
	const char* const texts[] = {
		"$a:=sum(1;2)\n$b:=sum(\"x\";\"y\")\n$c:=sum(1;\"y\")\n$d:=1",
		"$a:=nothing\n$b:=nothing()\n$c:=nothing(1)\nnothing\n$d:=2",
		"$a:=nosuchmethod(1)\n$b:=2",
		"$p:=point(5)\n$q:=$p->\n$r:=sum($p;1)",
		"$a:=sum($undefined;1)\n$b:=1",
		"$s:=\"abc\"\n$a:=sum($s[[2]];$s)\n$0:=sum(1;2)\n$1:=sum(3;4)",
		"$a:=7\n$a:=sum($a;$a)\n$a:=sum($a;(sum(1;1)))\n$b:=sum(1;2)+1\n$c:=1+sum(1;2)",
		"p:=sum(1;2)\n<>q:=sum(p;p)\n$r:=<>q",
		// A variable read before a call that changes it: the call's result does not meet its
		// new value.
		"<>v:=1\n$a:=<>v+bump\n$b:=2",
		"<>v:=1\n$a:=bump+<>v\n$b:=2",
		// Results that are no real after calls made with reals: each call runs once.
		"<>n:=0\n$a:=count(1.5)+count(2)\n$b:=count(\"x\")+count(0.5)\n$c:=count(0x10)*2\n$d:=count(1)+count($undefined)\n$n:=<>n",
		// A callee whose whole code runs through the walk.
		"$a:=walked(2)+walked(0.5)\n$b:=walked(\"x\")\n$c:=<>i",
	};
	AddMethod("count", "<>n:=<>n+1\n$0:=$1");
	AddMethod("walked", "For (<>i;1;2)\n$0:=$0+$1\nEnd for");
	for (const char* text : texts)
		ExpectSameBothWays(text);
	// A method not found after a run that ended on an error in a callee: what is reported is
	// this run's, never the place of the earlier error, whose buffers are gone.
	BothWays([&](bool inCompiled) {
		ASSERT_NE(RunOnce("$a:=sum(1;\"y\")", inCompiled, false).fCode, 0);
		const RunOutcome unknown = RunOnce("$a:=nosuchmethod(1)\n$b:=2", inCompiled, false);
		EXPECT_EQ(unknown.fCode, kErrorNoMethod);
		EXPECT_EQ(unknown.fErrors, std::vector<std::string>{ "no error object" });
	});
}

// Direct calls of methods of many shapes, against the walk: no parameter to six of every
// kind, results of every kind, $0 set several times, a callee writing the text it was given (the
// caller's variable keeps its own), texts joined from a first piece the caller shares (short,
// long with room to grow, empty pieces on either side), recursion passing a growing text, the
// same call sites run again in a loop, and errors raised inside the callee. Each text case also
// reads the pieces back, so a text moved or let go too early shows.
TEST_F(CompiledMethodTest, DirectCallsOfEveryShapeLeaveWhatTheWalkLeaves)
{
	AddMethod("none", "$0:=7");
	AddMethod("six", "$0:=$4+\"/\"+value_to_text($1+$2*$3)+$5+$6");
	AddMethod("grow", "$1:=$1+\"!\"\n$0:=$1\n$1:=$1+\"?\"");
	AddMethod("again", "$0:=$1\n$0:=$0+\"-\"\n$0:=$0+$2\n$0:=text_uppercase($0)");
	AddMethod("rec", "If ($1<=0)\n$0:=$2\nElse\n$0:=rec($1-1;$2+value_to_text($1))\nEnd if");
	AddMethod("same", "$0:=$1");
	AddMethod("join", "$0:=$1+$2");
	AddMethod("both", "$0:=$1+$2+$1");
	AddMethod("risky", "$0:=$1*2\nIf ($1=3)\nerror_throw(12;\"boom\")\n$0:=-1\nEnd if");
	AddMethod("kept", "$0:=$1\n$1:=\"\"\n$0:=$0+$1");
	AddMethod("kinds", "If ($1%4=1)\n$0:=$1/2\nElse\nIf ($1%4=2)\n$0:=\"k\"+value_to_text($1)\nElse\nIf ($1%4=3)\n$0:=$1>5\nEnd if\nEnd if\nEnd if");
	const char* const texts[] = {
		"$a:=none\n$b:=none+1\n$c:=value_to_text(none)",
		"$s:=\"abc\"\n$b:=six(1;2.5;3;$s;\"a\";$s+\"b\")\n$n:=text_length($b)\n$t:=$s",
		"$k:=\"keep\"\n$c:=grow($k)\n$d:=$k+\"/\"+$c\n$e:=grow(\"lit\")+grow(\"lit\")",
		"$s:=\"ab\"\n$e:=again($s;value_to_text(12))\n$f:=again(\"\";\"\")\n$g:=$s",
		"$s:=\"r\"\n$f:=rec(5;$s)\n$g:=rec(0;\"\")\n$h:=$s",
		"$a:=same(2.5)\n$b:=same(3)\n$c:=same(1=1)\n$d:=same(\"t\")\n$e:=same(!2024-02-27!)\n$f:=same(?10:00:00?)\n$g:=same($undefined)\n$h:=same",
		"$s:=\"abc\"\n$j:=join($s;\"\")\n$k:=join(\"\";$s)\n$l:=join(\"\";\"\")\n$m:=join($s;$s)+$s\n$o:=both($s;\"-\")\n$p:=$s",
		"$l:=\"0123456789\"\nFor ($i;1;10)\n$l:=$l+$l\nEnd for\n$m:=join($l;\"-\")\n$m:=$m+\"+\"\n$n:=text_length($m)\n$o:=text_length($l)\n$c:=$m[[10241]]+$m[[10242]]",
		"$t:=\"\"\nFor ($i;1;30)\n$u:=$t\n$t:=join($t;value_to_text($i))+kept(\"k\")\nEnd for\n$n:=text_length($t)\n$m:=text_length($u)",
		"$n:=0\nFor ($i;1;5)\n$n:=risky($i)+$n\nEnd for\n$z:=1",
		"$a:=risky(3)\n$b:=risky(4)\n$c:=join(\"x\";risky(3))",
		// $0 of another kind at each call from one site (none at all every fourth), kept in one
		// variable and read inside an expression.
		"$t:=\"\"\n$n:=0\nFor ($i;1;9)\n$v:=kinds($i)\nIf (value_is_undefined($v))\n$t:=$t+\"u;\"\nElse\n$t:=$t+value_to_text($v)+\";\"\nEnd if\n$n:=$n+text_length(value_to_text(kinds($i+1)))\nEnd for\n$w:=kinds(2)+kinds(6)",
	};
	ASSERT_NO_FATAL_FAILURE(ExpectEachSameBothWays(texts));
	// The caller's text is its own after the callee wrote its copy; the callee's lines and the
	// caller's are compiled.
	EXPECT_EQ(WalkedLinesOf("$k:=\"keep\"\n$c:=grow($k)\n$d:=$k+\"/\"+$c"), std::vector<std::string>{});
	BothWays([&](bool) {
		ASSERT_EQ(Run("$k:=\"keep\"\n$c:=grow($k)\n$d:=$k+\"/\"+$c"), 0);
		EXPECT_EQ(Local("d"), "keep/keep!");
		ASSERT_EQ(Run("$s:=\"r\"\n$f:=rec(3;$s)+$s"), 0);
		EXPECT_EQ(Local("f"), "r321r");
		// An undefined result leaves the variable it is given to as it was.
		ASSERT_EQ(Run("$v:=kinds(3)\n$v:=kinds(4)\n$w:=kinds(4)\n$u:=value_is_undefined($w)"), 0);
		EXPECT_EQ(Local("v"), "False");
		EXPECT_EQ(Local("u"), "True");
	});
}

// Calls that leave the usual road part-way: a callee whose run is made (a line it hands to the
// walk) from two sites, methods calling each other through their own sites down a recursion, an
// error in a callee's line between its calls, a pure callee given texts and numbers in turn at
// one site, and a callee whose frame a command looks at; walked and compiled alike, with and
// without the error method.
TEST_F(CompiledMethodTest, DirectCallsOffTheUsualRoadLeaveWhatTheWalkLeaves)
{
	AddMethod("walked", "$0:=$1\n${1}:=\"w\"\n$0:=$0+$1");
	AddMethod("sq", "$0:=$1*$1");
	AddMethod("wrap", "$0:=\"<\"+inner($1)+\">\"");
	AddMethod("inner", "If ($1>1)\n$0:=wrap($1-1)+walked(value_to_text($1))\nElse\n$0:=value_to_text($1)\nEnd if");
	AddMethod("boom", "$0:=$1+value_to_text(text_length)+\"x\"");
	AddMethod("maybe", "If ($1%3=0)\n$0:=boom(\"m\")\nElse\n$0:=\"ok\"+value_to_text($1)\nEnd if");
	AddMethod("depth", "$0:=value_to_text(method_parameter_count)+value_to_text($1)");
	AddMethod("after", "$0:=walked(value_to_text($1))+boom(\"c\")");
	AddMethod("counted", "$0:=walked($1)+value_to_text(method_parameter_count)+walked(value_to_text($2))+value_to_text(method_parameter_count)");
	const char* const texts[] = {
		"$t:=\"\"\nFor ($i;1;6)\n$t:=$t+walked(value_to_text($i))+\";\"\n$u:=walked(\"a\")+value_to_text(sq($i))\nEnd for",
		"$a:=wrap(1)\n$b:=wrap(4)\n$c:=inner(3)+wrap(2)",
		"$t:=\"\"\nFor ($i;1;7)\n$t:=$t+maybe($i)+\",\"\nEnd for\n$z:=1",
		"$t:=\"\"\nFor ($i;1;4)\n$t:=$t+boom(\"b\")+wrap($i)\nEnd for",
		"$n:=0\nFor ($i;1;6)\nIf ($i%2=0)\n$n:=$n+sq($i)\nElse\n$n:=$n+sq($i/2)+text_length(value_to_text(sq($i+0.5)))\nEnd if\nEnd for",
		"$s:=\"\"\nFor ($i;1;4)\n$s:=$s+depth($i)+depth($i;2)+depth\nEnd for",
		// An error in the caller's line after a made callee returned, and in a callee's.
		"$t:=\"\"\nFor ($i;1;3)\n$t:=$t+walked(\"a\")+value_to_text(text_length)\nEnd for",
		"$t:=\"\"\nFor ($i;1;3)\n$t:=$t+after($i)\nEnd for",
		// What the caller's line reads of its own frame after a made callee returned.
		"$t:=\"\"\nFor ($i;1;3)\n$t:=$t+counted(\"x\";$i;3)+\";\"\nEnd for",
	};
	ASSERT_NO_FATAL_FAILURE(ExpectEachSameBothWays(texts));
	BothWays([&](bool) {
		ASSERT_EQ(Run("$b:=wrap(3)"), 0);
		EXPECT_EQ(Local("b"), "<<<1>2w>3w>");
	});
}

// Joins whose first text is a parameter or a local read where it is until the join copies it
// out, against the walk: a kernel's call between (taking its kinds, declining a kind, failing),
// nothing or an empty text to add, the same variable among the pieces, a text long enough to
// move its buffer, a number where the text was, a piece that is no text, the line's own variable
// grown in place, in a callee run again and again; then the variable's text is its own still.
TEST_F(CompiledMethodTest, JoinsFromAViewedTextLeaveWhatTheWalkLeaves)
{
	AddMethod("label", "$0:=$2+value_to_text($1*$3)+\"-\"+$2");
	AddMethod("tail", "$0:=$1+\"\"+$1\n$1:=$1+\"!\"+$1");
	const char* const texts[] = {
		"$t:=\"\"\n$u:=\"yz\"\nFor ($i;1;40)\n$t:=label($i;\"x\";2)+label($i;$u;0.5)+label($i;$t;1)\n$t:=text_substring($t;1;20)\nEnd for\n$n:=text_length($t)",
		"$s:=\"ab\"\n$a:=$s+value_to_text(12)+\"-\"+$s\n$b:=$s+\"\"+\"\"\n$c:=$s+value_to_text($s)+$s\n$d:=$s",
		"$s:=\"ab\"\n$a:=$s+text_substring($s;5;1)+\"\"\n$b:=$s+value_to_text(!2024-02-27!)+$s\n$c:=$s+value_to_text(text_length)+\"x\"\n$d:=$s",
		"$n:=5\n$a:=$n+value_to_text(1)+\"x\"\n$s:=\"q\"\n$b:=$s+value_to_text(1)+1\n$c:=$s",
		"$l:=\"0123456789\"\nFor ($i;1;13)\n$l:=$l+$l\nEnd for\n$m:=$l+value_to_text(1)+\"-\"\n$n:=text_length($m)\n$o:=text_length($l)\n$c:=$m[[81921]]+$l[[81920]]\n$l:=\"\"\n$m:=\"\"",
		"$s:=\"\"\nFor ($i;1;300)\n$s:=$s+value_to_text($i)+\",\"\nEnd for\n$n:=text_length($s)",
		"$k:=\"k\"\n$a:=tail($k)\n$b:=tail(\"\")\n$c:=$k",
	};
	ASSERT_NO_FATAL_FAILURE(ExpectEachSameBothWays(texts));
	BothWays([&](bool) {
		ASSERT_EQ(Run("$s:=\"ab\"\n$a:=$s+value_to_text(12)+\"-\"+$s\n$s:=$s+\"c\"\n$b:=$a"), 0);
		EXPECT_EQ(Local("b"), "ab12-ab");
		EXPECT_EQ(Local("s"), "abc");
	});
}

// A text constant given to method calls again and again, against the walk: returned as the
// result, grown and replaced in the callee's parameter, kept in a process variable, given twice
// to one call, given to a callee whose run is made (a line it hands to the walk) and to one that
// fails; then the references its buffer counts: as many after a thousand calls as after ten, so
// that none is taken or let go more than once.
TEST_F(CompiledMethodTest, TextConstantsGivenToCallsKeepTheirCount)
{
	AddMethod("keepit", "$0:=$1");
	AddMethod("change", "$1:=$1+\"!\"\n$0:=$1");
	AddMethod("assign", "$1:=\"other\"\n$0:=$2+$1");
	AddMethod("stash", "<>kept:=$1\n$0:=text_length($1)");
	AddMethod("walk", "${1}:=\"w\"\n$0:=$1+$2");
	AddMethod("fail", "$0:=$1\nIf ($2=3)\nerror_throw(12;\"boom\")\nEnd if");
	const char* const texts[] = {
		"$t:=\"\"\nFor ($i;1;200)\n$t:=keepit(\"lent\")\n$u:=change(\"lent\")\n$v:=assign(\"lent\";\"lent\")\n$n:=stash(\"lent\")\nEnd for\n$w:=<>kept+$t+$u+$v",
		"$t:=\"\"\nFor ($i;1;50)\n$t:=$t+walk(\"lent\";\"lent\")+keepit(\"lent\")\nEnd for\n$n:=text_length($t)",
		"$t:=\"\"\nFor ($i;1;5)\n$t:=$t+fail(\"lent\";$i)\nEnd for\n$z:=1",
	};
	ASSERT_NO_FATAL_FAILURE(ExpectEachSameBothWays(texts));
	SetMethodCompilationEnabled(true);
	const uBYTE pascal[] = { 4, 'l', 'e', 'n', 't' };
	auto countAfter = [&](int inCalls) {
		const std::string text = "For ($i;1;" + std::to_string(inCalls) + ")\n$t:=keepit(\"lent\")+change(\"lent\")+walk(\"lent\";\"lent\")\n$u:=fail(\"lent\";2)\nEnd for\n$t:=\"\"\n$u:=\"\"";
		EXPECT_EQ(Run(text), 0);
		EXPECT_EQ(Local("t"), "");
		const VString& shared = fInterpreted->GetTokenStrings().GetString(pascal);
		EXPECT_EQ(shared.ToUTF8(), "lent");
		return VString::GetBufferRefCount(shared.GetCPointer());
	};
	const ulmo::sLONG ten = countAfter(10);
	EXPECT_GE(ten, 1);
	EXPECT_EQ(countAfter(1000), ten);
	EXPECT_EQ(countAfter(10), ten);
}

// A call site keeps its callee's frame from one call to the next: what would show a frame
// taken stale, against the walk. One callee from several sites of a caller with other counts of
// parameters in turn; one site given parameters of another kind at each call; a callee with
// locals failing at one call between clean ones; a callee made at every other call (a line it
// hands to the walk) from one site; callees calling callees and themselves, at depths that
// change from call to call.
TEST_F(CompiledMethodTest, CallSitesKeepingTheirCalleesFramesLeaveWhatTheWalkLeaves)
{
	AddMethod("given", "$0:=value_to_text($1)+value_to_text($2)+value_to_text($3)+\";\"");
	AddMethod("upto", "If (value_is_undefined($2))\n$0:=$1+$1\nElse\n$0:=$1+$2\nEnd if");
	AddMethod("same", "$0:=$1");
	AddMethod("fill", "If ($1=1)\n$3:=\"z\"\nEnd if\n$0:=value_to_text($1)+value_to_text($3)"); // an error with fewer than three
	AddMethod("twice", "$x:=$1*2\nIf ($1=3)\nerror_throw(7;\"three\")\nEnd if\n$0:=$x+1");
	AddMethod("alt", "$0:=$1\nIf ($2)\n${1}:=\"w\"\n$0:=$0+$1\nEnd if");
	AddMethod("both", "$0:=value_to_text(same($1))+same(\"-\")+upto(\"u\")");
	AddMethod("rec", "If ($1<=0)\n$0:=$2\nElse\n$0:=rec($1-1;$2+value_to_text($1))+both($1)\nEnd if");
	// Pure: their frames take reals only, the other calls run them directly.
	AddMethod("pick", "If ($1>0)\n$0:=$2\nElse\n$0:=$3\nEnd if");
	AddMethod("picks", "$0:=pick($1;$2;$3)");
	const char* const texts[] = {
		"$t:=\"\"\n$n:=0\nFor ($i;1;8)\nIf ($i%3=0)\n$t:=$t+pick($i%2;\"a\";\"b\")+picks(1;\"c\";\"d\")\nElse\n$n:=$n+pick($i%2;2.5;3.5)+picks(0;$i;1)\nEnd if\nEnd for",
		"$t:=\"\"\nFor ($i;1;6)\n$t:=$t+given($i)+given($i;\"b\")+given+given(1;2;3)\nEnd for",
		"$t:=\"\"\nFor ($i;1;4)\n$t:=$t+fill(2)+fill(1;2;3)+\"|\"+fill($i%2)\nEnd for",
		"$t:=\"\"\nFor ($i;1;6)\n$t:=$t+upto(\"a\")+upto(\"b\";\"c\")+value_to_text(upto($i))+value_to_text(upto($i;0.5))\nEnd for",
		"$t:=\"\"\nFor ($i;1;9)\nIf ($i%3=0)\n$x:=\"t\"+value_to_text($i)\nElse\nIf ($i%3=1)\n$x:=$i*1.5\nElse\n$x:=$i>4\nEnd if\nEnd if\n$t:=$t+value_to_text(same($x))+\";\"\nEnd for",
		"$t:=\"\"\nFor ($i;1;6)\n$o:=object_create(\"n\";$i)\n$t:=$t+value_to_text(same($o).n)+same(\"s\")+value_to_text(same(!2024-02-27!))\nEnd for",
		"$n:=0\nFor ($i;1;6)\n$n:=$n+twice($i)\nEnd for\n$z:=$n",
		"$t:=\"\"\nFor ($i;1;6)\n$t:=$t+alt(\"a\";$i%2=0)+\";\"+alt(\"b\";False)\nEnd for",
		"$t:=\"\"\nFor ($i;1;7)\n$t:=$t+rec($i%4;\"r\")+\";\"+both($i)\nEnd for",
	};
	ASSERT_NO_FATAL_FAILURE(ExpectEachSameBothWays(texts));
	BothWays([&](bool) {
		ASSERT_EQ(Run("$t:=\"\"\nFor ($i;1;3)\n$t:=$t+given($i)+given+given(1;2;3)\nEnd for"), 0);
		// The harness shows an undefined value as its kind.
		EXPECT_EQ(Local("t"), "1<kind 5><kind 5>;<kind 5><kind 5><kind 5>;123;2<kind 5><kind 5>;<kind 5><kind 5><kind 5>;123;3<kind 5><kind 5>;<kind 5><kind 5><kind 5>;123;");
		ASSERT_EQ(Run("$t:=\"\"\nFor ($i;1;4)\n$t:=$t+alt(\"a\";$i%2=0)+alt(\"b\";False)\nEnd for"), 0);
		EXPECT_EQ(Local("t"), "abawbabawb");
	});
}

// An assignment whose whole value is one call's result takes the result itself: results of
// every kind over locals and parameters of every state, in loops, from methods, commands and
// members; a store that declines the result (a pointer into $0) hands it back to the walk,
// which takes the line over without calling again.
TEST_F(CompiledMethodTest, ResultsMovedIntoTheirTargetsLeaveWhatTheWalkLeaves)
{
	fDatabase.SetAcceptsDotSyntax(true);
	AddMethod("same", "<>calls:=<>calls+1\n$0:=$1");
	AddMethod("relay", "$0:=same($1)\n$0:=same($0)");
	AddMethod("unset", "<>calls:=<>calls+1");
	AddMethod("label", "$0:=$2+value_to_text($1*$3)+\"-\"+$2");
	AddMethod("risky", "$0:=$1*2\nIf ($1=3)\nerror_throw(12;\"boom\")\nEnd if");
	AddMethod("count", "$0:=method_parameter_count");
	AddMethod("down", "If ($1<=0)\n$0:=$2\nElse\n$0:=down($1-1;$2+\"d\")\nEnd if");
	AddMethod("walked", "$0:=$1\n${1}:=\"w\"\n$0:=$0+$1\n$0:=same($0)");
	AddMethod("reads", "$0:=same($1)\n$0:=$0+$0\n$0:=same($0)");
	const char* const texts[] = {
		"<>calls:=0\n$t:=\"old\"\nFor ($i;1;5)\n$t:=label($i;\"x\";2)\n$u:=$t\nEnd for\n$calls:=<>calls",
		"<>calls:=0\n$a:=same(2.5)\n$b:=same(\"t\")\n$b:=same(1=1)\n$c:=same(!2024-02-27!)\n$d:=same(?10:00:00?)\n$e:=\"x\"\n$e:=same($nothing)\n$f:=1\n$f:=unset\n$calls:=<>calls",
		"<>calls:=0\n$o:=object_create(\"a\";1)\n$p:=same($o)\n$p.a:=2\n$t:=\"x\"\n$t:=same($o)\n$c:=same(collection_create(1;2))\n$o:=same(\"now text\")\n$j:=json_text_from_value($p)+json_text_from_value($t)+json_text_from_value($c)\n$calls:=<>calls",
		"<>calls:=0\n$v:=5\n$p:=relay(->$v)\n$p->:=$p->+1\n$q:=relay(->$v)\n$w:=$v\n$calls:=<>calls",
		"<>calls:=0\n$s:=\"abcdef\"\n$t:=text_substring($s;2;3)\n$t:=text_uppercase($t)\n$c:=collection_create(3;1;2)\n$n:=$c.indexOf(2)\n$m:=$c.length\n$u:=same($s)+same($t)\n$calls:=<>calls",
		"$n:=0\nFor ($i;1;5)\n$n:=risky($i)\nEnd for\n$z:=$n",
		"$a:=count\n$b:=count(1;\"x\";$u)\n$c:=count(1;2;3;4;5;6)",
		"<>calls:=0\n$s:=\"r\"\n$a:=down(6;$s)\n$b:=down(0;\"\")\n$c:=$s\nFor ($i;1;3)\n$d:=reads(down($i;\"q\"))\nEnd for\n$calls:=<>calls",
		"<>calls:=0\n$a:=walked(\"a\")\n$b:=walked(2)\n$c:=walked\n$calls:=<>calls",
		// Stores that decline the result where it stands (declared locals of another kind or of
		// text, an array) beside locals made and replaced by it, over several runs.
		"<>calls:=0\nvariable_declare_long($a)\nvariable_declare_text($t)\nvariable_declare_real($r)\nFor ($i;1;4)\n$a:=same($i*1.5)\n$t:=same(\"v\"+value_to_text($i))\n$r:=same($i)\n$n:=same($i)\n$s:=same(\"s\"+$t)\n$a:=same(\"7\")\nEnd for\n$calls:=<>calls",
		"<>calls:=0\narray_declare_long($x;2)\n$y:=same(1)\n$x:=same(3)\n$z:=same(2)\n$calls:=<>calls",
	};
	ASSERT_NO_FATAL_FAILURE(ExpectEachSameBothWays(texts));
	BothWays([&](bool) {
		ASSERT_EQ(Run("<>calls:=0\n$v:=5\n$p:=relay(->$v)\n$p->:=$p->+1\n$w:=$v\n$calls:=<>calls"), 0);
		EXPECT_EQ(Local("w"), "6");
		EXPECT_EQ(Local("calls"), "2");
	});
	EXPECT_EQ(WalkedLinesOf("$t:=\"old\"\nFor ($i;1;5)\n$t:=label($i;\"x\";2)\nEnd for"), std::vector<std::string>{});
}

// Stores into a callee's parameters, with calls on the line and without, over what the
// parameter held (a text, a number, an object, a collection, a date, nothing): the values,
// the texts the caller keeps and the errors are the walk's. Lines that start from a text
// constant give texts and booleans, never numbers.
TEST_F(CompiledMethodTest, ParameterStoresOverEveryKindLeaveWhatTheWalkLeaves)
{
	fDatabase.SetAcceptsDotSyntax(true);
	AddMethod("over", "$0:=object_create(\"a\";$1)\n$0:=\"t\"+value_to_text($1)\n$0:=collection_create($1)\n$0:=text_length(\"ab\"+value_to_text($1))");
	AddMethod("retext", "$0:=\"a\"\n$0:=$0+value_to_text($1)\n$0:=text_length($0)*1.5\n$0:=value_to_text($0)+\"b\"");
	AddMethod("args", "${1}:=value_to_text($1)+\"!\"\n$0:=$1\n${1}:=text_length($1)\n$0:=$0+value_to_text($1)");
	AddMethod("consts", "$0:=\"x\"\n$0:=\"y\"+\"z\"\n$0:=\"n\"=\"n\"\n$0:=\"p\"+value_to_text($1)+\"q\"");
	AddMethod("kept", "$0:=$1\n$0:=\"k\"+value_to_text(text_length($0))");
	const char* const texts[] = {
		"$s:=\"\"\nFor ($i;1;4)\n$a:=over($i)\n$b:=retext($i*0.5)\n$s:=$s+$a+$b\nEnd for",
		"$t:=\"keep\"\n$a:=args($t)\n$b:=args(3)\n$c:=args(!2024-02-27!)\n$d:=args(1=1)\n$e:=args\n$f:=$t+$a",
		"$s:=\"\"\nFor ($i;1;3)\n$a:=consts($i)\n$s:=$s+$a\n$b:=consts\nEnd for",
		"$t:=\"mine\"\n$u:=$t\nFor ($i;1;3)\n$k:=kept($t)\n$t:=$t+$k\nEnd for\n$o:=object_create(\"a\";1)\n$k:=kept($o)\n$after:=1",
	};
	for (const char* text : texts) {
		SCOPED_TRACE(text);
		ExpectSameBothWays(text);
		if (HasFatalFailure())
			return;
	}
	BothWays([&](bool) {
		ASSERT_EQ(Run(texts[2]), 0);
		EXPECT_EQ(Local("s"), "p1qp2qp3q");
		ASSERT_EQ(Run(texts[1]), 0);
		EXPECT_EQ(Local("a"), "keep!5");
		EXPECT_EQ(Local("f"), "keepkeep!5");
	});
}

// value_to_text of numbers of every kind and size made straight into its result: the texts
// grown in place after, joined, kept in arrays and process variables, returned by callees and
// compared are the walk's; a value that has no text ends with the walk's error.
// Named constants are numbers the compiled lines take as they take literals: in expressions,
// signed, in conditions, loop bounds, command and method arguments. One indexed as a text
// stays with the walk, which raises its error.
TEST_F(CompiledMethodTest, NamedConstantsLeaveWhatTheWalkLeaves)
{
	// The shipped themes, registered for the test as the program registers them.
	VRefPtr<ulmo::VFolder> resources(RetainApplicationResourcesFolder(), false);
	VRefPtr<VQzLocalizationManager> english(resources ? CreateLocalizationManager(nullptr, kDialectEnglishUS, resources.Get()) : nullptr, false);
	VRefPtr<VQzConstantList> list(english ? LoadConstantList(english.Get(), nullptr) : nullptr, false);
	ASSERT_TRUE(list);
	GetConstantsManager()->AddConstantList(list.Get());
	struct Removal {
		VQzConstantList* fList;
		~Removal() { GetConstantsManager()->RemoveConstantList(fList); }
	} removal{ list.Get() };
	AddMethod("twice", "$0:=$1*2");
	const char* const compiled[] = {
		"$t:=value_to_text(!2024-03-05!;date_format_internal_full_year)+\"|\"+value_to_text(!2024-03-05!;date_format_iso)",
		"$k:=type_date*2-type_date_array\n$m:=-split_ignore_empty\n$r:=type_date/8+type_date%3\n$b:=(type_date=4)",
		"$n:=0\nFor ($i;split_ignore_empty;type_date_array)\nIf ($i%type_date=1)\n$n:=$n+twice(type_date)\nEnd if\nEnd for",
		"$s:=\"\"\nFor ($i;1;5)\n$s:=$s+value_to_text($i*type_date;\"##0.0\")+value_to_text(date_add(!2024-01-31!;0;$i;0);date_format_internal_full_year)\nEnd for",
	};
	for (const char* text : compiled) {
		SCOPED_TRACE(text);
		EXPECT_EQ(WalkedLinesOf(text), std::vector<std::string>{});
		ExpectSameBothWays(text);
		if (HasFatalFailure())
			return;
	}
	BothWays([&](bool) {
		ASSERT_EQ(Run(compiled[1]), 0);
		EXPECT_EQ(Local("k"), "-9");
		EXPECT_EQ(Local("m"), "-1");
		EXPECT_EQ(Local("r"), "2"); // left to right: (4/8+4)%3, the modulo of 4.5 rounded
		EXPECT_EQ(Local("b"), "True");
		ASSERT_EQ(Run(compiled[2]), 0);
		EXPECT_EQ(Local("n"), "40");
	});
	const char* const indexed = "$a:=1\n$c:=type_date[[1]]\n$after:=1";
	EXPECT_EQ(WalkedLinesOf(indexed), std::vector<std::string>{ "2: constant" });
	ExpectSameBothWays(indexed);
}

TEST_F(CompiledMethodTest, NumberTextsOfEveryKindLeaveWhatTheWalkLeaves)
{
	fDatabase.SetAcceptsDotSyntax(true);
	AddMethod("tag", "$0:=$2+value_to_text($1*$3)+\"-\"+value_to_text($1/8)");
	const char* const texts[] = {
		"$s:=\"\"\nFor ($i;-12;12)\n$t:=value_to_text($i*$i*$i*1000)\n$t:=$t+\"ab\"\n$u:=value_to_text($i/4)\n$u:=$u+\"!\"\n"
		"$s:=$s+$t+\",\"+$u+\";\"+value_to_text(text_length($t))+value_to_text(-$i*0.5)\nEnd for",
		"$a:=value_to_text(1e13)\n$b:=value_to_text(9999999999999)\n$c:=value_to_text(-9999999999999)\n$z:=0\n$z:=-$z\n$d:=value_to_text($z)\n"
		"$e:=value_to_text(0)\n$f:=value_to_text(1e300)\n$g:=value_to_text(1/3)\n$h:=value_to_text(4611686018427387904)\n$k:=value_to_text(-0.5)",
		"<>p:=\"\"\narray_declare_text($w;0)\nFor ($i;1;30)\n<>p:=value_to_text($i*7)\narray_elements_insert($w;1)\n$w{1}:=value_to_text($i*1.25)\n"
		"If (value_to_text($i)=\"17\")\n$hit:=$i\nEnd if\n$n:=text_length(value_to_text($i*100000))\nEnd for\n$x:=<>p+$w{1}+$w{30}",
		"$s:=\"\"\nFor ($i;1;20)\n$s:=tag($i;\"x\";3)+$s\n$l:=text_length($s)\n$v:=value_to_text($l)+value_to_text($l)\nEnd for",
		"$o:=object_create(\"a\";1)\n$t:=value_to_text(5)\n$t:=value_to_text($o)\n$after:=1",
		"$t:=value_to_text(2)\nFor ($i;1;3)\n$t:=value_to_text($i*2.5)\n$t:=$t+value_to_text($i)+$t\nEnd for",
	};
	ASSERT_NO_FATAL_FAILURE(ExpectEachSameBothWays(texts));
	BothWays([&](bool) {
		ASSERT_EQ(Run(texts[1]), 0);
		EXPECT_EQ(Local("a"), "1e+13");
		EXPECT_EQ(Local("b"), "9999999999999");
		EXPECT_EQ(Local("c"), "-9999999999999");
		EXPECT_EQ(Local("e"), "0");
		EXPECT_EQ(Local("g"), "0.3333333333333");
		EXPECT_EQ(Local("k"), "-0.5");
		ASSERT_EQ(Run(texts[5]), 0);
		EXPECT_EQ(Local("t"), "7.537.5");
	});
}

// A command's result met by values of every kind from every source (a variable, a parameter, a
// constant, another command's result), through the steps its grammar's kind leads the compiler
// to: numbers combined, texts appended, texts compared.
TEST_F(CompiledMethodTest, CommandResultsMetByEveryKindLeaveWhatTheWalkLeaves)
{
	AddMethod("num", "$0:=$1+text_length(\"ab\")");
	AddMethod("app", "$0:=$1+value_to_text(2)");
	AddMethod("cmp", "$0:=text_substring(\"abc\";2)=$1");
	AddMethod("cmpr", "$0:=$1<value_to_text(2)");
	const char* const values[] = { "1.5", "text_length(\"abc\")", "\"bc\"", "\"\"", "(1=1)", "!2024-01-02!", "?01:02:03?", "object_create(\"a\";1)" };
	const char* const lines[] = {
		"$a:=$u+text_length(\"ab\")",
		"$a:=$u-value_to_number(\"2.5\")*text_length(\"ab\")",
		"$a:=$u+value_to_text(2)",
		"$a:=$u+value_to_text(2)+\"-\"",
		"$a:=$u=value_to_text(2)",
		"$a:=text_substring(\"abc\";2)>=$u",
		"$a:=text_substring(\"abc\";2)+$u",
		"$a:=text_length(\"ab\")<$u",
		"$a:=num($u)\n$b:=app($u)\n$c:=cmp($u)\n$d:=cmpr($u)",
		"If (text_substring(\"abc\";2)=$u)\n$a:=1\nElse\n$a:=2\nEnd if",
		"If (value_to_text($u))\n$a:=1\nEnd if\nCase of\n: (text_length(\"ab\")<$u)\n$b:=1\n: (value_to_number(\"3\"))\n$b:=2\nEnd case",
		"$a:=value_to_text($u)+value_to_text(3)\n$b:=value_to_text(1)=\"1\"\n$c:=text_length(\"ab\")*text_length(\"abc\")+value_to_number(\"1.5\")",
	};
	for (const char* value : values)
		for (const char* line : lines) {
			ExpectSameBothWays(std::string("$u:=") + value + "\n" + line + "\n$after:=1");
			if (HasFatalFailure())
				return;
		}
	BothWays([&](bool) {
		ASSERT_EQ(Run("$u:=\"bc\"\n$a:=$u+value_to_text(2)\n$b:=text_substring(\"abc\";2)=$u\n$c:=$u+text_length(\"ab\")"), 0);
		EXPECT_EQ(Local("a"), "bc2");
		EXPECT_EQ(Local("b"), "True");
	});
}

// Every arithmetic operator of a reals expression by every source of its operand (a register, a
// variable, a constant, a parameter, a command's result), the operand holding a value of every
// kind: a real is combined where it is, any other kind ends as in the walk.
TEST_F(CompiledMethodTest, RealOperatorsByEverySourceLeaveWhatTheWalkLeaves)
{
	struct Operator {
		const char* fText;
		const char* fCallee;
	};
	const Operator operators[] = { { "+", "add" }, { "-", "sub" }, { "*", "mul" }, { "/", "div" }, { "%", "mod" } };
	const char* const values[] = { "7", "-2.5", "0", "\"x\"", "(1=1)", "!2024-01-02!", "?01:02:03?", "object_create(\"a\";1)" };
	// @: the operator, #: the callee combining its parameters by it.
	const char* const lines[] = {
		"$a:=$v@$u",
		"$a:=$u@3",
		"$a:=$v@($u@2)",
		"$a:=($v@text_length(\"abc\"))@$u",
		"$a:=$v@value_to_number(\"1.5\")@$u",
		"$a:=#($u;$v)",
		"For ($i;1;3)\n$a:=$i@$v@$u\nEnd for",
		// Leading parentheses, worked out where their value goes: nested, negated inside, one
		// after another, and in an index store.
		"$a:=($v@$u)@2",
		"$a:=((($u@$v)@2)@$v)@3",
		"$a:=(-$u@$v)@$v",
		"$a:=($v@$u)@($u@2)@$v",
		"$a:=-($v@$u)@2",
	};
	auto with = [](std::string ioText, const Operator& inOperator) {
		for (size_t at = ioText.find_first_of("@#"); at != std::string::npos; at = ioText.find_first_of("@#", at + 1))
			ioText.replace(at, 1, ioText[at] == '@' ? inOperator.fText : inOperator.fCallee);
		return ioText;
	};
	for (const Operator& op : operators) {
		AddMethod(op.fCallee, with("$0:=$1@$2\n$0:=$0@$1\n$0:=$0@2", op));
		for (const char* line : lines)
			for (const char* value : values) {
				ExpectSameBothWays(std::string("$v:=4.5\n$u:=") + value + "\n" + with(line, op) + "\n$after:=1");
				if (HasFatalFailure())
					return;
			}
	}
	BothWays([&](bool) {
		ASSERT_EQ(Run("$v:=4.5\n$u:=-2.5\n$a:=$v-$u*2\n$b:=$v/($u+0.5)\n$c:=mod($u;$v)"), 0);
		EXPECT_EQ(Local("a"), "14"); // left to right
		EXPECT_EQ(Local("b"), "-2.25");
	});
}

// Conditions with calls (If, Else if branches of Case, While, Repeat), in the method and in a
// callee, meeting every kind: a call that fails, a value that is no boolean and an empty one end
// as in the walk.
TEST_F(CompiledMethodTest, ConditionsWithCallsMetByEveryKindLeaveWhatTheWalkLeaves)
{
	AddMethod("bump", "<>calls:=<>calls+1\n$0:=1");
	AddMethod("cond", "If (text_length($1)>1)\n$0:=1\nElse\n$0:=2\nEnd if\nIf (text_substring($1;1;1)=\"S\")\n$0:=$0+10\nEnd if");
	const char* const values[] = { "\"Sb\"", "\"\"", "\"S\"", "5", "(1=1)", "!2024-01-02!", "object_create(\"a\";1)" };
	const char* const lines[] = {
		"If (text_substring($u;1;1)=\"S\")\n$a:=1\nElse\n$a:=2\nEnd if",
		"If (text_length($u)>1)\n$a:=1\nEnd if",
		"If (value_to_text($u))\n$a:=1\nEnd if",
		"If (text_find(\"b\";$u)>0) & (text_length($u)<5)\n$a:=1\nEnd if",
		"Case of\n: (text_find(\"b\";$u)>0)\n$a:=1\n: (text_length($u)=0)\n$a:=2\nElse\n$a:=3\nEnd case",
		"$s:=\"\"\nWhile (text_length($s+$u)<4)\n$s:=$s+\"a\"\nEnd while",
		"$n:=0\nRepeat\n$n:=$n+1\nUntil (text_length(value_to_text($n)+$u)>3)",
		"$a:=cond($u)\n$b:=cond(\"Sxy\")",
	};
	for (const char* value : values)
		for (const char* line : lines) {
			ExpectSameBothWays(std::string("$u:=") + value + "\n" + line + "\n$after:=1");
			if (HasFatalFailure())
				return;
		}
	EXPECT_EQ(WalkedLinesOf(lines[0]), std::vector<std::string>{});
	BothWays([&](bool) {
		ASSERT_EQ(Run("$a:=cond(\"Sxy\")\n$b:=cond(\"b\")"), 0);
		EXPECT_EQ(Local("a"), "11");
		EXPECT_EQ(Local("b"), "2");
		// A call that fails after another was made: the one made is not made again.
		Run("<>calls:=0\n$u:=object_create(\"a\";1)\nIf (bump+text_length($u)>0)\n$a:=1\nEnd if");
		ASSERT_EQ(Run("$c:=<>calls"), 0);
		EXPECT_EQ(Local("c"), "1");
	});
}

// A callee whose lines store texts and numbers into its locals and its $0 (appends, joins,
// first assignments) runs without a frame of its own: the stack's entries are made only for the
// calls that look at them. The variables are the walk's all the same.
TEST_F(CompiledMethodTest, CalleesThatOnlyStoreMakeNoFrame)
{
	AddMethod("stores", "$k:=$1*2\n$m:=$2+\"y\"\n$m:=$m+\"z\"\n$n:=$k\n$0:=$m+value_to_text($n)");
	const char* const text = "$t:=\"\"\n$u:=\"\"\nFor ($i;1;50)\n$t:=stores($i;\"x\")\n$u:=stores(1;$t)+$u\nEnd for";
	ExpectSameBothWays(text);
	EXPECT_EQ(WalkedLinesOf("$k:=$1*2\n$m:=$2+\"y\"\n$m:=$m+\"z\"\n$n:=$k\n$0:=$m+value_to_text($n)"), std::vector<std::string>{});
	uint32_t entries[2] = { 0, 0 };
	BothWays([&](bool inCompiled) {
		const uint32_t before = NextExecutionStackSerial();
		ASSERT_EQ(Run(text), 0);
		entries[inCompiled] = NextExecutionStackSerial() - before;
		EXPECT_EQ(Local("t"), "xyz100");
		EXPECT_EQ(Local("u").substr(0, 9), "xyz100yz2");
	});
	EXPECT_GE(entries[0], 100u);
	EXPECT_LT(entries[1], 10u);
}

// A callee whose locals grow by command results ("$a:=$a+value_to_text($1)", commands reading
// the text being built, planned ones among them) makes no frame for those lines: the stack's
// entries are made only for the calls that look at them. Errors raised mid-line by such a
// line's commands, and values of kinds the join does not take, end as in the walk.
TEST_F(CompiledMethodTest, CalleesAppendingCommandResultsMakeNoFrame)
{
	const char* const grow = "$a:=$2+\"-\"\n$a:=$a+value_to_text($1)\n$a:=$a+text_substring($a;1;2)\n$n:=text_find(\"-\";$a)+text_length($a)\n$0:=$a+value_to_text($n)";
	AddMethod("grow", grow);
	AddMethod("fails", "$a:=\"<\"\n$a:=$a+value_to_text($1)+value_to_text(text_length($2))+\">\"\n$k:=text_find($3;$a)\n$0:=$a+value_to_text($k)");
	AddMethod("mixed", "$a:=$1\n$a:=$a+value_to_text($2)\n$0:=$a");
	const char* const text = "$t:=\"\"\nFor ($i;1;50)\n$t:=grow($i;\"x\")+$t\nEnd for";
	ExpectSameBothWays(text);
	EXPECT_EQ(WalkedLinesOf(grow), std::vector<std::string>{});
	uint32_t entries[2] = { 0, 0 };
	BothWays([&](bool inCompiled) {
		const uint32_t before = NextExecutionStackSerial();
		ASSERT_EQ(Run(text), 0);
		entries[inCompiled] = NextExecutionStackSerial() - before;
		EXPECT_EQ(Local("t").substr(0, 18), "x-50x-8" "x-49x-8" "x-48");
	});
	EXPECT_GE(entries[0], 50u);
	EXPECT_LT(entries[1], 10u);
	const char* const texts[] = {
		// Every fifth call's text_length fails ("!") after value_to_text was called on the same
		// line, every seventh call's text_find (a planned call) on the next line.
		"$t:=\"\"\nFor ($i;1;21)\n$v:=\"y\"\n$w:=\"1\"\nIf ($i%5=0)\n$v:=\"!\"\nEnd if\nIf ($i%7=0)\n$w:=\"!\"\nEnd if\n$t:=fails($i;$v;$w)+$t\nEnd for",
		// The local a number, then a text, then a date: the join fails or takes it as the walk does.
		"$r:=\"\"\nFor ($i;1;6)\n$v:=\"s\"\nIf ($i%3=0)\n$v:=$i\nEnd if\nIf ($i=5)\n$v:=!2024-02-27!\nEnd if\n$r:=mixed($v;$i)+$r\nEnd for",
		// Nested: each depth's lines stay its own.
		"$x:=grow(1;\"a\")+grow(grow(2;\"b\");\"c\")",
	};
	ASSERT_NO_FATAL_FAILURE(ExpectEachSameBothWays(texts));
}

// A callee's If, While and Until conditions that compile (numbers, texts, calls) make no frame
// for it; conditions that are no boolean, calls failing in them and the walk's conditions under
// an error method end as in the walk.
TEST_F(CompiledMethodTest, CalleesTestingConditionsMakeNoFrame)
{
	const char* const pick = "$p:=text_find(\"-\";$1)\nIf ($p>0)\n$0:=text_substring($1;1;$p-1)\nElse\n$0:=$1\nEnd if\n$k:=0\nWhile ($k<$p)\n$k:=$k+1\nEnd while\n"
							 "Repeat\n$k:=$k-1\nUntil ($k<=0)\nIf (text_length($1)>$2)\n$0:=$0+\"+\"\nEnd if";
	AddMethod("pick", pick);
	AddMethod("test", "If ($1)\n$0:=\"yes\"\nElse\n$0:=\"no\"\nEnd if\nIf (text_length($2)>0)\n$0:=$0+$2\nEnd if");
	const char* const cases = "Case of\n: ($1)\n$0:=\"one\"\n: ($2=\"xy\")\n$0:=$2\n: ($2>\"w\")\n$0:=\"x!\"\nElse\n$0:=\"none\"\nEnd case";
	AddMethod("cases", cases);
	// A branch the walk tests (a command in it).
	AddMethod("walked", "Case of\n: ($1)\n$0:=\"one\"\n: (text_length($2)>1)\n$0:=$2\nElse\n$0:=\"none\"\nEnd case");
	const char* const text = "$t:=\"\"\nFor ($i;1;50)\n$t:=pick(\"ab-cd\";$i%7)+$t\n$u:=cases($i%3=0;\"xy\")+cases(False;\"x\")+cases(False;\"\")\nEnd for";
	EXPECT_EQ(WalkedLinesOf(pick), std::vector<std::string>{});
	EXPECT_EQ(WalkedLinesOf(cases), std::vector<std::string>{});
	// Counted before an error method is set: under one, the walk takes conditions with calls.
	uint32_t entries[2] = { 0, 0 };
	BothWays([&](bool inCompiled) {
		const uint32_t before = NextExecutionStackSerial();
		ASSERT_EQ(Run(text), 0);
		entries[inCompiled] = NextExecutionStackSerial() - before;
		EXPECT_EQ(Local("t").substr(0, 13), "ab+ab+ababab+");
		EXPECT_EQ(Local("u"), "xyx!none");
	});
	EXPECT_GE(entries[0], 50u);
	EXPECT_LT(entries[1], 10u);
	ExpectSameBothWays(text);
	const char* const texts[] = {
		// A number every third call: the If raises that a boolean was expected.
		"$t:=\"\"\nFor ($i;1;9)\n$b:=($i%2=0)\nIf ($i%3=0)\n$b:=$i\nEnd if\n$t:=test($b;\"x\")+$t\nEnd for",
		// The condition's command fails ("!") every fourth call.
		"$t:=\"\"\nFor ($i;1;9)\n$v:=\"x\"\nIf ($i%4=0)\n$v:=\"!\"\nEnd if\n$t:=test(True;$v)+$t\nEnd for",
		// The same in Case of branches: a number for the first, a failing command in a walked one.
		"$t:=\"\"\nFor ($i;1;9)\n$b:=($i%2=0)\nIf ($i%3=0)\n$b:=$i\nEnd if\n$t:=cases($b;\"z\")+$t\nEnd for",
		"$t:=\"\"\nFor ($i;1;9)\n$v:=\"xx\"\nIf ($i%4=0)\n$v:=\"!\"\nEnd if\n$t:=walked(False;$v)+walked($i;\"q\")+$t\nEnd for",
	};
	ASSERT_NO_FATAL_FAILURE(ExpectEachSameBothWays(texts));
}

// A callee's For loops over its locals make no frame for it: the start is stored in the run's
// own table (a local made there, or one of another kind or declared), the steps too. Bounds the
// walk reads (texts, a step of 0), loop variables of other scopes, bounds with calls, errors in
// the body and recursion end as in the walk.
TEST_F(CompiledMethodTest, CalleesLoopingMakeNoFrame)
{
	const char* const loops = "$s:=0\nFor ($k;1;$1)\n$s:=$s+$k\nEnd for\nFor ($j;$1;1;-2)\n$s:=$s*2+$j\nEnd for\n$0:=value_to_text($s)+\":\"+value_to_text($k)+value_to_text($j)";
	AddMethod("loops", loops);
	AddMethod("retyped", "$k:=\"x\"+$2\nFor ($k;$1;$1+1)\n$0:=$0+value_to_text($k)\nEnd for");
	AddMethod("declared", "variable_declare_long($k)\nFor ($k;$1/2;3)\n$0:=$0+value_to_text($k)\nEnd for\nvariable_declare_text($t)\nFor ($t;1;2)\n$0:=$0+\"t\"\nEnd for");
	AddMethod("bounds", "For ($k;1;$1)\n$0:=$0+\"b\"\nEnd for\nFor ($k;1;3;$2)\n$0:=$0+\"s\"\nEnd for");
	AddMethod("scopes", "For (vk;1;$1)\n$0:=$0+\"v\"\nEnd for\nFor (<>k;$1;2)\n$0:=$0+\"i\"\nEnd for\n$0:=$0+value_to_text(vk)+value_to_text(<>k)");
	AddMethod("called", "For ($k;text_length($2);text_length($2+\"ab\"))\n$0:=$0+value_to_text($k)\nEnd for");
	AddMethod("failing", "For ($k;1;3)\n$n:=text_length($2)+$k\n$0:=$0+value_to_text($n)\nEnd for");
	AddMethod("erring", "array_declare_long($a;2)\n$0:=\"e\"\nFor ($k;1;$a{$1})\n$0:=$0+\"x\"\nEnd for\n$0:=$0+\"!\"");
	AddMethod("sumto", "$0:=0\nFor ($k;1;$1)\n$0:=$0+$k\nEnd for\nIf ($1>1)\n$0:=$0+sumto($1-1)\nEnd if");
	EXPECT_EQ(WalkedLinesOf(loops), std::vector<std::string>{});
	const char* const text = "$t:=\"\"\nFor ($i;1;50)\n$t:=loops($i%5)+$t\nEnd for";
	uint32_t entries[2] = { 0, 0 };
	BothWays([&](bool inCompiled) {
		const uint32_t before = NextExecutionStackSerial();
		ASSERT_EQ(Run(text), 0);
		entries[inCompiled] = NextExecutionStackSerial() - before;
		// loops(0), loops(4) (1+2+3+4=10, then 10*2+4, 24*2+2; $k past 4, $j past 2), loops(3).
		EXPECT_EQ(Local("t").substr(0, 13), "0:10" "50:50" "31:4");
	});
	EXPECT_GE(entries[0], 50u);
	EXPECT_LT(entries[1], 10u);
	const char* const texts[] = {
		text,
		"$t:=\"\"\nFor ($i;1;4)\n$t:=$t+retyped($i;\"y\")+\";\"+declared($i)+\";\"\nEnd for",
		// Bounds the walk reads: a text end, a step of 0, a text step.
		"$t:=bounds(2;1)+bounds(\"x\";1)+bounds(1;0)+bounds(1;\"a\")",
		"$t:=\"\"\nFor ($i;1;3)\n$t:=$t+scopes($i)\nEnd for",
		"$t:=called(1;\"ab\")+called(2;\"\")",
		// A bound that raises (an element past the end): the error names the callee's line.
		"$t:=erring(1)\n$u:=erring(5)+\"?\"\n$v:=1",
		// The body's command fails ("!") every third call.
		"$t:=\"\"\nFor ($i;1;7)\n$v:=\"ab\"\nIf ($i%3=0)\n$v:=\"!\"\nEnd if\n$t:=$t+failing($i;$v)+\",\"\nEnd for",
		"$n:=sumto(6)\n$m:=sumto(1)",
		// The same starts in the outermost method, whose variables (and counts) are compared.
		"$k:=5\n$c:=0\nFor ($k;5;6)\n$c:=$c+$k\nEnd for\n$s:=\"x\"\nFor ($s;1;2)\nEnd for\nvariable_declare_long($l)\nFor ($l;1.5;3)\nEnd for\nFor ($n;2;0)\nEnd for\n"
		"variable_declare_text($t)\nFor ($t;1;2)\nEnd for\n$u:=$t",
	};
	ASSERT_NO_FATAL_FAILURE(ExpectEachSameBothWays(texts));
	BothWays([&](bool) {
		ASSERT_EQ(Run("$n:=sumto(4)"), 0);
		EXPECT_EQ(Local("n"), "20"); // 10+6+3+1
	});
}

// Locals met first by an assignment, in callees that start from no locals at every call and in
// the caller, and values left undefined ($0 unset, a missing parameter) stored over variables of
// every state: the variables made, their kinds, values and counts are the walk's.
TEST_F(CompiledMethodTest, FirstAssignmentsOfLocalsLeaveWhatTheWalkLeaves)
{
	fDatabase.SetAcceptsDotSyntax(true);
	AddMethod("kinds", "$a:=$1\n$b:=2.5\n$c:=\"t\"+$2\n$d:=(1=1)\n$e:=!2024-02-27!\n$f:=?10:00:00?\n$g:=object_create(\"k\";$1)\n$h:=collection_create\n$i:=$a*2\n$0:=value_to_text($a+$b+$i)+$c+value_to_text($g.k)+value_to_text($d)+value_to_text($e)+value_to_text($h.length)");
	AddMethod("unset", "$x:=$1");
	AddMethod("maybe", "If ($1>2)\n$0:=$1\nEnd if");
	AddMethod("rec", "If ($1<=0)\n$0:=\"\"\nElse\n$x:=value_to_text($1)\n$0:=rec($1-1)+$x\nEnd if");
	AddMethod("pointed", "$x:=1\n$p:=->$x\n$p->:=$1\n$0:=$x+1");
	AddMethod("loop", "$s:=\"\"\nFor ($j;1;$1)\n$t:=value_to_text($j)\n$s:=$s+$t\nEnd for\n$0:=$s");
	AddMethod("twice", "$x:=$1\n$x:=$x+1\n$y:=$x\n$0:=$y");
	AddMethod("setnew", "$1->:=7\n$0:=1");
	AddMethod("many", "$m:=$1\n$c:=$m+1\n$x:=$c*2\n$a:=$x-1\n$z:=$a+$m\n$k:=$z\n$0:=$a+$c+$k+$m+$x+$z");
	const char* const texts[] = {
		"$r:=\"\"\nFor ($i;1;4)\n$r:=$r+kinds($i;\"u\")\nEnd for",
		"$a:=unset(1)\n$b:=unset\n$c:=maybe(1)\n$d:=maybe(3)",
		"$t:=\"keep\"\n$t:=maybe(1)\n$u:=5\n$u:=maybe(2)\n$v:=maybe(4)\n$v:=maybe(0)",
		"variable_declare_long($t)\n$t:=7\n$t:=maybe(1)\n$u:=$t",
		"array_declare_long($t;2)\n$t:=maybe(1)\n$u:=1",
		"$x:=rec(6)\n$y:=rec(0)",
		"$n:=0\nFor ($i;1;5)\n$n:=$n+pointed($i)\nEnd for",
		"$s:=loop(5)+loop(0)+loop(3)",
		"$n:=0\nFor ($i;1;3)\n$n:=$n+twice($i)\n$m:=twice(2.5)\nEnd for",
		"$a:=1\n$b:=$a+1\n$c:=\"x\"\n$d:=$c+$c\n$o:=object_create\n$e:=$undefined\n$f:=$b",
		// A local made while the value of another's first assignment is worked out: the place
		// found before is no longer the new local's.
		"$q:=->$a\n$z:=setnew($q)\n$y:=$a\n$r:=->$b\n$c:=$b+setnew($r)",
		// Locals made out of name order in a table that holds some already, call after call.
		"$n:=0\nFor ($i;1;4)\n$n:=$n+many($i)\nEnd for",
	};
	ASSERT_NO_FATAL_FAILURE(ExpectEachSameBothWays(texts));
	EXPECT_EQ(WalkedLinesOf("$x:=value_to_text($1)\n$0:=rec($1-1)+$x"), std::vector<std::string>{});
	BothWays([&](bool) {
		ASSERT_EQ(Run("$x:=rec(4)\n$t:=\"keep\"\n$t:=maybe(1)"), 0);
		EXPECT_EQ(Local("x"), "1234");
		EXPECT_EQ(Local("t"), "keep");
	});
}

// A callee whose calls make other sets of locals, in other orders (names of other cases and
// beyond ASCII among them, an object in some calls only): the records kept from the calls
// before serve where their names come again, and every call leaves what the walk leaves.
TEST_F(CompiledMethodTest, CalleeLocalsOfChangingSetsLeaveWhatTheWalkLeaves)
{
	AddMethod("shift", "Case of\n: ($1%4=0)\n$c:=$1\n$a:=\"x\"\n: ($1%4=1)\n$b:=object_create(\"k\";$1)\n$a:=1\n"
					   ": ($1%4=2)\n$\u00e9t\u00e9:=2\n$a:=$\u00e9t\u00e9+$1\nElse\n$d:=$1\n$A:=3\n$c:=$A+$d\nEnd case\n$0:=value_to_text($a)+value_to_text($c)");
	// Two calls that find their records where the first left them, then one that makes the
	// list of records again in another order: the next call's names are where the new list has them.
	AddMethod("pq", "If ($1%2=0)\n$p:=1\n$q:=2\nElse\n$n:=5\n$q:=3\nEnd if\n$0:=value_to_text($p)+value_to_text($q)+value_to_text($n)+\",\"");
	AddMethod("grow", "For ($k;1;$1)\n$0:=$0+value_to_text($k)\nEnd for\nIf ($1>2)\n$z:=$1\n$y:=$z+1\n$0:=$0+value_to_text($y)\nEnd if");
	const char* const texts[] = {
		"$t:=\"\"\nFor ($i;1;12)\n$t:=$t+shift($i)+\";\"\nEnd for",
		"$t:=\"\"\nFor ($i;1;8)\n$t:=$t+pq(text_length(value_to_text($i*$i*13)))\nEnd for\n$u:=pq(0)+pq(2)+pq(1)+pq(4)+pq(3)+pq(6)",
		"$t:=\"\"\nFor ($i;12;1;-1)\n$t:=$t+shift($i%3)+grow($i%5)+\";\"\nEnd for",
		// A call that fails half-way (no second parameter for text_length) between the others.
		"$t:=\"\"\nFor ($i;1;6)\n$t:=$t+grow($i)+\";\"\nIf ($i=3)\n$t:=$t+value_to_text(text_length)\nEnd if\nEnd for",
	};
	ASSERT_NO_FATAL_FAILURE(ExpectEachSameBothWays(texts));
	BothWays([&](bool) {
		ASSERT_EQ(Run("$t:=shift(1)+shift(2)+shift(3)+shift(4)+shift(1)"), 0);
		// $A is $a; $c unset in a call leaves value_to_text's text of no value.
		EXPECT_EQ(Local("t"), "1<kind 5>" "4<kind 5>" "36" "x4" "1<kind 5>");
	});
}

// A callee's locals, whose records its working state keeps from call to call: each call starts
// with every local undefined and undeclared, arrays and objects of a call go at its end, a
// pointer to a local of an ended call does not reach the next call's, each depth of a recursion
// has its own, an error mid-callee leaves nothing for the next call, and what looks at the
// stack sees the call's own locals only; walked and compiled alike.
TEST_F(CompiledMethodTest, CalleeLocalsStartUndefinedAtEveryCall)
{
	fDatabase.SetAcceptsDotSyntax(true);
	AddMethod("fresh", "$0:=value_to_text(value_is_undefined($a))+value_to_text(value_type_code($s))+value_to_text(value_type_code($d))\n$a:=$1\n$s:=\"t\"+value_to_text($1)\nIf ($1=2)\nvariable_declare_long($d)\nEnd if\n$d:=2.5\n$0:=$0+value_to_text($d)+$s+value_to_text($a)");
	AddMethod("subset", "If ($1%2=0)\n$z:=$1\n$b:=\"b\"\nElse\n$m:=$1\n$a:=\"a\"\nEnd if\n$0:=value_to_text(value_type_code($a))+value_to_text(value_type_code($b))+value_to_text(value_type_code($m))+value_to_text(value_type_code($z))");
	AddMethod("arr", "$0:=array_size($a)\narray_declare_long($a;$1)\nIf ($1>0)\n$a{1}:=$1\nEnd if\n$0:=$0+array_size($a)+$1");
	AddMethod("objs", "$o:=object_create(\"k\";$1)\n$c:=collection_create($1;$o)\n$0:=$o.k+$c.length");
	AddMethod("keeps", "$x:=$1\nIf ($1=1)\npv:=->$x\n$0:=pv->\nElse\n$0:=value_type_code(pv)\nEnd if");
	AddMethod("through", "$x:=$1\n$y:=keeps($1)\n$0:=$x+$y");
	AddMethod("deref", "$x:=$1\nIf ($1=1)\npv:=->$x\n$0:=0\nElse\n$0:=pv->\nEnd if");
	AddMethod("rec", "$d:=$1\n$t:=\"r\"+value_to_text($d)\nIf ($d>0)\n$u:=rec($d-1)\nEnd if\n$0:=$t+\",\"+value_to_text($d)+\",\"+value_to_text(value_type_code($u))+$u");
	AddMethod("boom", "$0:=value_to_text(value_is_undefined($b))\n$a:=$1\n$b:=1\nIf ($1=2)\n$z:=$undefined+1\nEnd if\n$c:=$a");
	AddMethod("one", "$0:=$1");
	AddMethod("walked", "$0:=value_type_code($w)\n$w:=$0+one(1)\n$v:=2\n$0:=$0+$w+$v");
	const char* const texts[] = {
		"$r:=\"\"\nFor ($i;1;4)\n$r:=$r+fresh($i)+\";\"\nEnd for",
		"$r:=\"\"\nFor ($i;1;5)\n$r:=$r+subset($i)+\";\"\nEnd for",
		"$n:=0\nFor ($i;0;4)\n$n:=$n*10+arr(3-$i%3)\nEnd for",
		"$n:=0\nFor ($i;1;3)\n$n:=$n*100+objs($i)\nEnd for",
		"$a:=keeps(1)\n$b:=keeps(2)\n$c:=through(1)\n$d:=through(2)\n$e:=value_type_code(pv)",
		// A pointer to a local of an ended call, followed in the next call and after it.
		"$a:=deref(1)\n$b:=deref(2)\n$c:=1",
		"$a:=deref(1)\n$b:=pv->\n$c:=1",
		"$n:=0\nFor ($i;1;3)\n$n:=$n+through($i)+deref($i)\nEnd for",
		"$a:=rec(3)\n$b:=rec(0)\n$c:=rec(2)",
		"$r:=\"\"\nFor ($i;1;4)\n$r:=$r+boom($i)\nEnd for",
		"$n:=0\nFor ($i;1;3)\n$n:=$n*10+walked\nEnd for",
		// Through the general chain, whose runs keep their locals' records too.
		"$r:=\"\"\nFor ($i;1;4)\nmethod_execute(\"fresh\";$x;$i)\n$r:=$r+$x+\";\"\nmethod_execute(\"subset\";$y;$i)\n$r:=$r+$y\nEnd for",
		"$r:=\"\"\nFor ($i;1;4)\nmethod_execute(\"boom\";$x;$i)\n$r:=$r+$x\nmethod_execute(\"keeps\";$y;$i)\n$r:=$r+value_to_text($y)\nEnd for",
	};
	ASSERT_NO_FATAL_FAILURE(ExpectEachSameBothWays(texts));
	// Objects and collections of each call go at its end, however many calls.
	BothWays([&](bool) {
		const ulmo::sLONG objects = ulmo::VJSONObject::GetInstanceCount();
		const ulmo::sLONG collections = ulmo::VJSONArray::GetInstanceCount();
		ASSERT_EQ(Run("$n:=0\nFor ($i;1;2000)\n$n:=$n+objs($i)\nEnd for"), 0);
		EXPECT_EQ(Local("n"), std::to_string(2000 * 2001 / 2 + 2 * 2000));
		EXPECT_EQ(ulmo::VJSONObject::GetInstanceCount(), objects);
		EXPECT_EQ(ulmo::VJSONArray::GetInstanceCount(), collections);
	});
	// What looks at the stack in a call sees that call's locals.
	AddMethod("look", "If ($1%2=0)\n$even:=$1\nElse\n$odd:=\"o\"\nEnd if\nalert_show(\"look\")\n$0:=1");
	std::vector<std::string> seen[2];
	BothWays([&](bool inCompiled) {
		sHook = [&](CommandCallBlock&) {
			const AStackEntry* top = fInterpreted->GetExecutionStack()->Top();
			std::string listed;
			for (size_t i = 0; top && top->fLocals && i < top->fLocals->GetCount(); ++i)
				listed += top->fLocals->GetVariableAt(i)->GetName().ToUTF8() + "=" + DisplayValue(top->fLocals->GetVariableAt(i)->GetCell()) + " ";
			seen[inCompiled].push_back(listed);
		};
		ASSERT_EQ(Run("$n:=0\nFor ($i;1;4)\n$n:=$n+look($i)\nEnd for"), 0);
		sHook = nullptr;
	});
	EXPECT_EQ(seen[1], seen[0]);
	EXPECT_EQ(seen[0], (std::vector<std::string>{ "odd=o ", "even=2 ", "odd=o ", "even=4 " }));
}

// Values of every kind stored in $0 and in the other parameters (objects, collections, dates,
// times, undefined values over what a parameter holds, parameters declared of a kind) reach the
// caller as the walk's stores leave them.
TEST_F(CompiledMethodTest, ParameterStoresOfEveryKindLeaveWhatTheWalkLeaves)
{
	fDatabase.SetAcceptsDotSyntax(true);
	AddMethod("obj", "$0:=object_create(\"a\";$1;\"b\";$2)");
	AddMethod("col", "$0:=collection_create($1;$2)\n$0.push(3)");
	AddMethod("when", "$0:=!2024-02-27!\n$1:=?10:00:00?\n$0:=$1");
	AddMethod("keep", "$0:=$1\n$0:=$2\n$1:=$3");
	AddMethod("same", "$0:=$1\n$0:=$0");
	AddMethod("typed", "variable_declare_long($1)\n$1:=$2\n$0:=$1");
	AddMethod("bump", "$1->:=$1->+$2\n$0:=$1->");
	AddMethod("pass", "$0:=bump($1;1)+bump($1;2)");
	AddMethod("byref", "$0:=$1.a+$2.length\n$1.a:=$1.a+1\n$2.push($0)\n$1:=object_create\n$2:=$u");
	const char* const texts[] = {
		"$n:=0\nFor ($i;1;4)\n$o:=obj($i;\"x\")\n$n:=$n+$o.a\nEnd for\n$t:=json_text_from_value($o)",
		"$c:=col(1;\"b\")\n$n:=$c.length\n$d:=col($c;$c)\n$m:=$d.length",
		"$d:=when(1)\n$e:=when\n$f:=value_to_text($d)",
		"$a:=keep(1;$u;2)\n$b:=keep(\"s\")\n$c:=keep(object_create(\"k\";1);$u)\n$t:=json_text_from_value($c)",
		"$o:=object_create(\"k\";2)\n$p:=same($o)\n$q:=same($p)\n$r:=same\n$t:=json_text_from_value($q)",
		"$a:=typed(1;2)\n$b:=typed(1;2.5)\n$c:=typed(1;\"x\")\n$d:=typed(1)",
		"$v:=1\n$p:=->$v\n$n:=0\nFor ($i;1;4)\n$n:=$n+bump($p;$i)\nbump($p;1)\nEnd for\n$w:=pass($p)\n$q:=$p\n$s:=\"a\"\n$p:=->$s\n$x:=bump($p;\"b\")\n$y:=bump($p;1)",
		"$o:=object_create(\"a\";1)\n$c:=collection_create\n$n:=0\nFor ($i;1;3)\n$n:=$n+byref($o;$c)\nEnd for\n$t:=json_text_from_value($o)+json_text_from_value($c)\n$m:=byref(object_create(\"a\";5);collection_create(1;2))",
	};
	ASSERT_NO_FATAL_FAILURE(ExpectEachSameBothWays(texts));
	EXPECT_EQ(WalkedLinesOf("$0:=object_create(\"a\";$1;\"b\";$2)"), std::vector<std::string>{});
}

// A call of a method no one has fails with -10508 recorded as the run's last error, in a line
// of its own, in an expression and inside another call's arguments: nothing is left on the
// task's errors for the next check to take as its own.
TEST_F(CompiledMethodTest, FailedCallRecordsItsError)
{
	AddMethod("sum", "$0:=$1+$2");
	const char* const texts[] = { "$a:=nosuchmethod(1)\n$b:=2", "nosuchmethod(1)\n$b:=2", "$a:=1+nosuchmethod(2)*3", "$a:=sum(1;nosuchmethod(2))" };
	for (const char* text : texts) {
		SCOPED_TRACE(text);
		BothWays([&](bool inCompiled) {
			EXPECT_EQ(RunOnce(text, inCompiled, false).fCode, kErrorNoMethod);
			EXPECT_TRUE(ulmo::VErrorTaskContext::GetCurrent()->GetContext()->IsEmpty());
			ulmo::VErrorContext* last = fContext->GetLastErrors();
			ASSERT_NE(last, nullptr);
			EXPECT_EQ(LanguageErrorCodeOf(*last), kErrorNoMethod);
			SetLanguageErrorCode(fContext.Get(), 0);
			EXPECT_EQ(fContext->CheckErrorsAfterCommand(false), 0);
		});
	}
	// With an error method the run goes on past the line, the error shown once.
	BothWays([&](bool inCompiled) {
		const RunOutcome caught = RunOnce("$a:=nosuchmethod(1)\n$b:=2", inCompiled, true);
		EXPECT_EQ(caught.fCode, 0);
		EXPECT_EQ(caught.fErrors.size(), 1u);
		EXPECT_TRUE(ulmo::VErrorTaskContext::GetCurrent()->GetContext()->IsEmpty());
	});
}

// Calls made by compiled code while another project method runner is installed reach it,
// each of them, as calls of the walk do.
TEST_F(CompiledMethodTest, CallsReachAReplacedMethodRunner)
{
	AddMethod("fib", "If ($1<2)\n$0:=$1\nElse\n$0:=fib($1-1)+fib($1-2)\nEnd if");
	class VCountingRunner final : public IProjectMethodRunner {
	public:
		int16_t RunProjectMethod(const ProjectMethodCall& inCall) override
		{
			++fCalls;
			return ::RunProjectMethod(inCall);
		}
		int fCalls = 0;
	} counting;
	StServiceInstaller<IProjectMethodRunner> installed(ProjectMethodRunnerSlot(), &counting);
	BothWays([&](bool) {
		counting.fCalls = 0;
		ASSERT_EQ(Run("$a:=fib(6)"), 0);
		EXPECT_EQ(Local("a"), "8");
		EXPECT_EQ(counting.fCalls, 25);
	});
}

// Callees that read and write their parameters, called with numbers and texts, some
// parameters missing: the caller sees the same results and the same errors both ways.
TEST_F(CompiledMethodTest, GeneratedCalleesLeaveWhatTheWalkLeaves)
{
	MethodGenerator generator(20261218);
	generator.UseParameters(true);
	for (int n = 0; n < qztest::GeneratedCases(150); ++n) {
		std::string body = generator.Method();
		const std::string callee = "callee" + std::to_string(n);
		AddMethod(callee, body);
		SCOPED_TRACE(body);
		ExpectSameBothWays("$r:=" + callee + "(1;\"x\")\n$q:=" + callee + "(2.5;7)\n$p:=" + callee + "(\"ab\")\n$o:=" + callee + "(3;\"y\";4)");
		if (HasFatalFailure())
			return;
	}
}

// Compiled methods calling compiled methods, against the walk: recursion through a method whose
// lines call itself and a generated callee, arguments of every kind (numbers, reals, texts,
// booleans, undefined values, results of calls), callees that raise errors, and the callee's
// code replaced between two runs and in the middle of one (by a command the caller runs): the
// new code is what runs from the next call on.
TEST_F(CompiledMethodTest, GeneratedCallChainsLeaveWhatTheWalkLeaves)
{
	static const char* const kArguments[] = { "1", "2.5", "\"ab\"", "(1=1)", "$u", "-3", "$x", "leaf(2;\"z\")", "0", "\"\"" };
	AddMethod("chain", "If ($1>0)\n$0:=chain($1-1;$2;$3)+leaf($2;$3)\nElse\n$0:=leaf($3;$2)\nEnd if");
	AddMethod("leaf", "$0:=$1");
	std::mt19937 random(20261221);
	auto argument = [&] { return std::string(kArguments[std::uniform_int_distribution<size_t>(0, std::size(kArguments) - 1)(random)]); };
	MethodGenerator generator(20261222);
	generator.UseParameters(true);
	for (int n = 0; n < qztest::GeneratedCases(50); ++n) {
		const std::string before = generator.Method();
		// The new code tells that it runs, at its first line.
		const std::string after = "alert_show(\"new\")\n" + generator.Method();
		const std::string text = "$x:=" + argument() + "\n$r:=chain(" + std::to_string(n % 4) + ";" + argument() + ";" + argument() + ")\n$q:=leaf(" + argument() + ";" + argument() + ")\nalert_show(\"swap\")\n$p:=leaf(" + argument() + ";" + argument() + ")+chain(1;" + argument() + ";" + argument() + ")\nleaf(" + argument() + ")";
		SCOPED_TRACE("leaf before:\n" + before + "leaf after:\n" + after + "caller:\n" + text);
		for (bool catchErrors : { false, true }) {
			std::string outcomes[2];
			for (bool compiled : { false, true }) {
				int newRuns = 0;
				fOnAlert = [&](const std::string& inWhich) {
					if (inWhich == "swap")
						fDb.ReplaceMethodText("leaf", after);
					else if (inWhich == "new")
						++newRuns;
				};
				// Twice: the second run finds the code the first one compiled and remembered,
				// replaced again before it and in its middle.
				for (int run = 0; run < 2; ++run) {
					fDb.ReplaceMethodText("leaf", before);
					newRuns = 0;
					outcomes[compiled] += RunOnce(text, compiled, catchErrors).Text();
					outcomes[compiled] += "new code ran " + std::to_string(newRuns) + "\n";
					// With the error method the run goes on past the swap, to the calls of the
					// fifth line and the one of the sixth.
					if (catchErrors) {
						EXPECT_GE(newRuns, 3) << (compiled ? "compiled" : "walked") << ", run " << run;
					}
				}
				fOnAlert = nullptr;
			}
			ASSERT_EQ(outcomes[1], outcomes[0]) << (catchErrors ? "(error method)" : "(no error method)");
		}
	}
}

// A recursion deeper than the stack allows ends with the same error both ways, and the run after
// it is clean; a recursion within the stack returns its result.
TEST_F(CompiledMethodTest, RecursionAtTheStacksLimit)
{
	AddMethod("deep", "$0:=1\nIf ($1>0)\n$0:=deep($1-1)+1\nEnd if");
	// Without an error method: the depth the stack allows differs between the two ways, which
	// the error method would show in the result. So does the place the stack runs out (inside
	// an expression, which names the token, or at a method's entry), with the frames' sizes of
	// each way and each build: the error and the variables are compared, not its place.
	const std::string text = "$a:=deep(200)\n$b:=deep(1000000)\n$c:=deep(3)";
	const RunOutcome compiled = RunOnce(text, true, false);
	const RunOutcome walked = RunOnce(text, false, false);
	EXPECT_EQ(compiled.fCode, walked.fCode);
	EXPECT_EQ(compiled.fVariables, walked.fVariables);
	EXPECT_EQ(compiled.fErrors.size(), walked.fErrors.size());
	BothWays([&](bool) {
		EXPECT_EQ(Run("$b:=deep(1000000)"), kErrorStackOverflow);
		ASSERT_EQ(Run("$a:=deep(200)"), 0);
		EXPECT_EQ(Local("a"), "201");
	});
}

// Lines updated in one step and conditions on a variable and literals, in loops where the
// variable changes kind: longs past their range, reals, texts and booleans met on the way,
// and the errors they give (with and without the error method), also in recursive callees.
TEST_F(CompiledMethodTest, TypedLinesMeetingOtherKindsInLoops)
{
	AddMethod("fall", "If ($1%2=1)\n$0:=fall($1-1)+1\nElse\nIf ($1=0)\n$0:=$t%3=0\nElse\n$0:=fall($1-1)\nEnd if\nEnd if");
	AddMethod("count", "$n:=$1\nWhile ($n*2-1>0)\n$n:=$n-1\nIf ($n%4=1)\n$n:=$n-0x1\nEnd if\nEnd while\n$0:=$n");
	const char* const texts[] = {
		"$x:=0x7FFFFFFF\nFor ($i;1;3)\n$x:=$x+0x1\n$y:=$x-1\nEnd for\n$m:=0x7FFFFFFF\n$m:=$m*0x10\n$z:=$m%3=1",
		"$x:=1.5\nFor ($i;1;5)\n$x:=$x*2\nIf ($i=2)\n$x:=0x10\nEnd if\nIf ($x%3=1)\n$n:=$n+1\nEnd if\nEnd for",
		"$x:=0\nFor ($i;1;4)\n$x:=$x+1\nIf ($i=3)\n$x:=\"t\"\nEnd if\nEnd for\n$after:=1",
		"$b:=(1=1)\nFor ($i;1;2)\nIf ($b%3=0)\n$c:=1\nEnd if\n$b:=$b+1\nEnd for\n$after:=1",
		"$x:=2\nFor ($i;1;3)\nIf ($x*3-1<10)\n$x:=$x*2\nElse\n$x:=$u\nEnd if\nEnd for\n$after:=$x",
		"$a:=fall(5)\n$b:=fall(1)\n$c:=1",
		"$a:=count(9)\n$b:=count(0x9)\n$c:=count(\"x\")\n$d:=1",
	};
	for (const char* text : texts)
		ExpectSameBothWays(text);
}

// Parameters written with numbers and texts, read back, and a result extended in place.
TEST_F(CompiledMethodTest, ParametersWrittenAndReadBack)
{
	AddMethod("plain", "$1:=$1+1\n$2:=$1*2\n$1:=\"t\"\n$0:=$1+$1\n$0:=$0+\"!\"\nIf ($2=4)\n$0:=$0+\"4\"\nEnd if");
	AddMethod("missing", "$3:=5\n$0:=$3+1");
	ExpectSameBothWays("$c:=plain(1;0)\n$d:=missing(1)\n$e:=plain(\"z\";0)");
	// A parameter alone and compared with a literal, of each kind, and missing.
	AddMethod("pick", "If ($1<2)\n$0:=$1\nElse\n$0:=$2\nEnd if");
	ExpectSameBothWays("$a:=pick(1.5;0)\n$b:=pick(2.5;\"b\")\n$c:=pick(0x1;0)\n$d:=pick(1.9999999999;0)\n$e:=pick(\"a\";0)\n$f:=1\n$g:=pick\n$h:=2");
	ExpectSameBothWays("$a:=pick(1=1;0)\n$b:=1");
	BothWays([&](bool) {
		ASSERT_EQ(Run("$c:=plain(1;0)\n$d:=missing(1)"), 0);
		EXPECT_EQ(Local("c"), "tt!4");
		EXPECT_NE(Local("d"), "6") << "a parameter not passed has no cell to write";
	});
}

TEST_F(CompiledMethodTest, FixedCasesAtTheEdgesOfTheOperations)
{
	const char* const texts[] = {
		// Undefined operands: "*" takes the right operand, other operators fail.
		"$x:=$undefined*3\n$y:=$undefined+1\n$z:=2",
		"$x:=-$undefined\n$y:=-3-(-2)\n$z:=--1",
		// Reals and longs mixed, the long range, modulo rounding and comparison precision.
		"$x:=2147483647+1\n$y:=7.5%2\n$z:=-7.5%2\n$w:=(0.1+0.2)=0.3\n$v:=1/0",
		// Longs divided: signs, 0 and -1 as divisors, the smallest long.
		"$m:=-2147483647-1\n$a:=$m%-1\n$b:=$m\\-1\n$c:=7%0\n$d:=7\\0\n$e:=-7%2\n$f:=7\\-2\n$g:=7/2\n$h:=$m/-1\n$i:=7/0\n$j:=-7\\2+1",
		// A number updated by a literal in one step: the long range wrapping each way, longs
		// meeting reals, a negated literal, and values that are no number.
		"$l:=2147483647\n$l:=$l+1\n$m:=-2147483647\n$m:=$m-2\n$k:=65536\n$k:=$k*65536\n$r:=1\n$r:=$r+0.5\n$q:=2.5\n$q:=$q*2\n$n:=3\n$n:=$n*-3",
		"$u:=$u+1\n$b:=(1=1)\n$b:=$b+1\n$s:=\"a\"\n$s:=$s*2\n$t:=\"1\"\n$t:=$t-1\n$z:=1",
		// Texts appended to a variable whose buffer another variable shares, or the variable
		// itself, and to a text grown past its room.
		"$s:=\"ab\"\n$s:=$s+\"c\"\n$t:=$s\n$s:=$s+\"d\"\n$u:=$t\nFor ($i;1;40)\n$s:=$s+\"e\"\nEnd for\n$v:=$s\n$s:=$s+$v\n$w:=$v",
		// A declared kind met by another kind, texts into texts.
		"$s:=\"a\"\n$s:=$s+\"b\"+$s\n$s:=$s+1\n$t:=$s\n$t:=$t+$t",
		// Booleans, and a condition that is no boolean.
		"$b:=(1<2)&(2<3)\n$c:=$b=(1=1)\nIf (3)\n$d:=1\nEnd if\n$e:=2",
		// For with bounds the compiled loop hands to the walk, and a loop variable changed inside.
		"For ($i;1;\"z\")\n$n:=$n+1\nEnd for\n$after:=1",
		"$n:=0\nFor ($i;1;10)\n$i:=$i+1\n$n:=$n+1\nEnd for",
		"$n:=0\nFor ($i;1;3)\n$i:=$i+0.5\n$n:=$n+1\nEnd for\n$after:=1",
		"For ($i;1;3)\nFor ($j;$i;3)\n$n:=$n+$j\nEnd for\nEnd for",
		// Fractional steps of a long loop variable, one it rounds to 0 (the body moves the
		// variable), and a step that is no number (infinity less infinity), as in the walk.
		"$i:=0x0\n$j:=0x0\n$n:=0\nFor ($i;1;8;2.5)\n$n:=$n+$i\nEnd for\nFor ($j;8;1;-1.5)\n$n:=$n+$j\nEnd for",
		"$i:=0x0\n$n:=0\nFor ($i;1;3;0.4)\n$n:=$n+1\nIf ($n>=4)\n$i:=0xA\nEnd if\nEnd for\n$after:=$i",
		"$x:=1e308*10\n$s:=$x-$x\n$i:=0x0\n$n:=0\nFor ($i;3;1;$s)\n$n:=$n+1\nIf ($n>=4)\n$i:=0x0\nEnd if\nEnd for\n$after:=$i",
		// Bounds that read the loop variable after its start is assigned.
		"$i:=10\nFor ($i;1;$i+2)\n$n:=$n+1\nEnd for",
		// Pointers to locals read and written around compiled lines.
		"$a:=1\n$p:=->$a\n$a:=$a+1\n$b:=$p->\n$p->:=5\n$c:=$a+1",
		// Process and interprocess variables bound like locals, beside locals of the same name.
		"p:=1\n$p:=5\np:=p+2\n<>q:=\"a\"\n<>q:=<>q+\"b\"+<>q\n$r:=p*10+$p\n$s:=<>q\nWhile (p<10)\np:=p+1.5\nEnd while\n$t:=p",
		"<>n:=0\nFor ($i;1;5)\n<>n:=<>n+$i\nIf (<>n%2=0)\nnp:=<>n\nEnd if\nEnd for\n$n:=<>n\n$m:=np",
		"$x:=notassigned+1\n$y:=1",
		// Case of: the first true branch, Else, none; lines before the first branch never run;
		// blocks nested both ways; a branch that is no boolean or fails, after which the error
		// method sees its line and the next branches are tested.
		"$a:=2\nCase of\n$never:=1\n: ($a=1)\n$b:=1\n: ($a=2)\n$b:=2\n: ($a>0)\n$b:=3\nElse\n$b:=4\nEnd case\n$c:=$b",
		"$a:=9\nCase of\n: ($a=1)\n$b:=1\nElse\n$b:=4\nEnd case\nCase of\n: ($a=1)\n$d:=1\nEnd case\n$e:=1",
		"For ($i;1;4)\nCase of\n: ($i%2=0)\nIf ($i=2)\n$two:=1\nElse\nCase of\n: ($i=4)\n$four:=1\nEnd case\nEnd if\nElse\n$odd:=$odd+1\nEnd case\nEnd for",
		"$a:=1\nCase of\n: ($a)\n$b:=1\n: ($a=1)\n$b:=2\nEnd case\n$c:=3",
		"$a:=1\nCase of\n: ($undefined+1=2)\n$b:=1\n: (\"x\")\n$b:=2\n: ($a=1)\n$b:=3\nEnd case\n$c:=3",
		"$t:=\"x\"\nCase of\n: ($t=\"y\")\n$b:=1\n: ($t+\"z\"=\"xz\")\n$b:=2\nEnd case",
		// Reals alone: modulos by literals that round to 0, -1 and 1, and past the long range;
		// comparisons within the precision; a long or an undefined value met among reals.
		"$a:=7.5%-1\n$b:=-7.5%2.5\n$c:=7%0.4\n$d:=7%0.6\n$e:=5.5/0\n$f:=-0.5%3\n$g:=2147483648.5%3\n$h:=$g%-0.6",
		"$a:=(0.1+0.2)=0.3\n$b:=(1+0.0000001)>1\n$c:=1<=(1-0.00000000001)\n$d:=3#3.0000000001\n$e:=$u<1\n$f:=1.5>=1.5\n$g:=$f",
		// A variable alone, or compared with a literal: reals within the precision, and a long,
		// a text, a boolean and an undefined value read the other ways.
		"$r:=2.5\n$a:=$r\n$b:=$r<3\n$c:=$r>=2.5000000001\n$d:=$r#2.5\n$e:=$r<=2.4999999\nIf ($r>2)\n$f:=1\nEnd if\nIf ($r<4)\n$g:=1\nEnd if",
		"$l:=0x10\n$a:=$l\n$b:=$l=16\n$t:=\"x\"\n$c:=$t\n$d:=$u\n$e:=$u<1\n$q:=(1=1)\n$g:=$q\nIf ($l>2)\n$h:=1\nEnd if\nIf ($t=1)\n$i:=1\nEnd if\n$j:=1",
		"$x:=0x10\n$y:=$x+1.5\n$z:=$x%3\n$w:=2.5%$x\n$v:=1.5\n$v:=$v*$x-$v\nIf ($x%3=1)\n$t:=1\nEnd if\nWhile ($v<100)\n$v:=$v*2\nEnd while",
		// Conditions on reals that give no boolean, after lines run on numbers alone: the error
		// names the condition's line and tokens.
		"$r:=1.5\n$r:=$r+1\nIf ($r*2)\n$d:=1\nElse\n$d:=2\nEnd if\n$e:=2",
		"$r:=0.5\nWhile ($r+1)\n$r:=$r+1\nEnd while\n$e:=1",
		"$r:=0.5\nRepeat\n$r:=$r+1\nUntil ($r*1)\n$e:=1",
		"$r:=0.5\nFor ($i;1;3)\n$r:=$r+1\nIf ($r%3=0)\n$n:=$n+1\nEnd if\nEnd for\nIf ($r)\n$e:=1\nEnd if",
		// A variable combined with literals alone, left to right: modulos by literals that
		// round to 0 and -1, division by 0, a comparison within the precision last, and a long,
		// a text, a boolean and an undefined value met in the variable.
		"$r:=7.5\n$a:=$r%0.4+1\n$b:=$r%-1*3\n$c:=$r/0-1\n$d:=$r*2-15=0.00000000001\n$e:=$r+1*2\n$f:=-$r+1%2\n$g:=$r-0.5%3=1",
		"For ($i;1;7)\nIf ($i%3=0)\n$n:=$n+2\nElse\n$m:=$m+1.5\nEnd if\nIf ($i*2-1>=5)\n$k:=$k+1\nEnd if\nEnd for",
		"$l:=0x10\n$a:=$l%3+1\nIf ($l%3=1)\n$b:=1\nEnd if\n$t:=\"x\"\n$c:=$t+1*2\n$q:=(1=1)\n$d:=$q+1=2\n$e:=$u*2+1\n$f:=$u+1*2\n$g:=1",
		"$r:=2\nWhile ($r*3-1<100)\n$r:=$r*2\nEnd while\nIf ($r%4+1)\n$d:=1\nEnd if\n$e:=2",
		// A remainder by a literal compared with a literal: reals rounded first, negative
		// values and divisors, divisors that round to 0, -1 and 1, every comparison, values
		// past the long range, and a long, an undefined value, a boolean and a text met.
		"$r:=-7.5\nFor ($i;1;9)\n$r:=$r+1.25\nIf ($r%3=0)\n$a:=$a+1\nEnd if\nIf ($r%-2#1)\n$b:=$b+1\nEnd if\nIf ($r%0.6<0)\n$c:=$c+1\nEnd if\nIf ($r%-1=0)\n$d:=$d+1\nEnd if\nIf ($r%0.4=0)\n$k:=$k+1\nEnd if\n$e:=$r%4>=-1\n$f:=$r%2.5<=0.0000000001\n$g:=$r%-3>0.5\nEnd for",
		"$g:=2147483648.5\n$a:=$g%7=1\n$b:=-2147483649.5%3>-3\n$m:=-2147483647-1\n$c:=$m%-1=0\n$d:=$m%2=0\n$l:=0x11\nIf ($l%3=2)\n$e:=1\nEnd if\n$f:=$u%3=0\n$q:=(1=1)\n$h:=$q%2=1",
		"$t:=\"9\"\n$a:=1\nIf ($t%3=0)\n$b:=1\nEnd if\n$c:=2",
	};
	for (const char* text : texts)
		ExpectSameBothWays(text);
}

// "$x:=$x op y" with y a parameter or another variable (local, process, interprocess), updated
// in one step when both hold numbers: every pair of kinds, the long range wrapping, a declared
// kind that the result would change, a missing parameter, an undefined target or operand, and
// an operand that changes kind in a loop (the error, with and without the error method).
TEST_F(CompiledMethodTest, NumbersUpdatedByParametersAndVariablesLeaveWhatTheWalkLeaves)
{
	AddMethod("by", "$x:=$1\n$x:=$x+$2\n$x:=$x*$2\n<>g:=<>g-$2\ng:=g+$2\n$0:=$x");
	AddMethod("declared", "variable_declare_long($l)\n$l:=$1\n$l:=$l+$2\n$0:=$l");
	const char* const texts[] = {
		"<>g:=0\ng:=0x0\n$a:=by(1.5;2)\n$b:=by(0x7;0x3)\n$c:=by(0x7FFFFFFF;0x1)\n$d:=by(0x7;2.5)\n$e:=by(2.5;0x2)\n$f:=<>g\n$h:=g",
		"$a:=by(\"a\";1)\n$b:=1",
		"$a:=by(1;\"b\")\n$b:=1",
		"$a:=by(1;(1=1))\n$b:=1",
		"$a:=by(1)\n$b:=1",
		"$a:=by((1=1);1)\n$b:=1",
		"$a:=declared(0x5;0x2)\n$b:=declared(0x5;1.5)\n$c:=declared(0x7FFFFFFF;0x1)",
		"$a:=1\n$b:=0x2\n$a:=$a+$b\n$b:=$b*$a\n$c:=$c+$a\n$d:=3\n$d:=$d-$undefined\n$e:=1",
		"<>n:=0\npn:=0x1\nFor ($i;1;5)\n<>n:=<>n+$i\npn:=pn*$i\n$m:=$m-pn\n$k:=$k+<>n\nEnd for\n$n:=<>n\n$p:=pn",
		"$s:=0\nFor ($i;1;4)\n$v:=$i\nIf ($i=3)\n$v:=\"t\"\nEnd if\n$s:=$s+$v\nEnd for\n$after:=$s",
		"$s:=0x0\nFor ($i;1;4)\n$v:=0x2\nIf ($i=2)\n$v:=0.5\nEnd if\nIf ($i=3)\n$s:=\"t\"\nEnd if\n$s:=$s*$v\nEnd for\n$after:=$s",
	};
	for (const char* text : texts)
		ExpectSameBothWays(text);
}

// Each operand source (locals, process and interprocess variables, parameters, call results,
// constants, registers) loaded first, loaded with a sign and combined, holding every kind the
// lines meet: what the evaluation's steps by source do is what the walk does.
TEST_F(CompiledMethodTest, OperandsOfEverySourceAndKindLeaveWhatTheWalkLeaves)
{
	AddMethod("same", "$0:=$1");
	AddMethod("usep", "$a:=$1\n$b:=-$1\n$c:=$1+$2\n$d:=$2+$1\n$e:=($1)\n$f:=$1=$2\n$g:=$1*$2\n$h:=$2%$1\n$i:=\"t\"+$1\n$0:=$a");
	// The values each source is given, one line each.
	const char* const values[] = {
		"1.5", "0x7", "(1=1)", "\"ab\"", "$undefined", "!2024-02-29!", "?01:02:03?", "object_create(\"a\";1)", "collection_create(1;\"x\")", "->$q",
	};
	for (const char* value : values) {
		for (const char* other : { "2", "\"c\"", "!2001-01-01!", "$nothing", "0x3" }) {
			std::string v = value, o = other;
			const std::string text =
				"$q:=1\n$x:=" + v + "\n$y:=" + o + "\npx:=" + v + "\n<>ix:=" + v +
				// First operands of every source, then with a sign.
				"\n$a:=$x\n$b:=px\n$c:=<>ix\n$d:=same(" + v + ")\n$e:=(" + v + ")\n$f:=-$x\n$g:=-px\n$h:=-same(" + v + ")\n$i:=-(" + v + ")" +
				// Combined with each source, both ways round.
				"\n$j:=$x+$y\n$k:=$y+$x\n$l:=$x+px\n$m:=$y-<>ix\n$n:=$y*same($x)\n$o:=same($x)+$y\n$p:=$x=$y\n$r:=$y#$x\n$s:=(" + v + ")+(" + o + ")" +
				"\n$t:=" + o + "+$x\n$u:=$x+" + o + "\n$w:=usep($x;$y)\n$z:=usep($y;$x)" +
				// Combined where numbers are expected: by arithmetic, with a number on one side.
				"\n$v1:=$x-($y)\n$v2:=" + o + "*(" + v + ")\n$v3:=(1+$x)<$y\n$v4:=same($y)%same($x)\n$v5:=$x-1+value_to_text(2)" +
				// Added where a text is expected: after a text constant.
				"\n$v6:=\"a\"+$x+same($y)\n$v7:=\"a\"+(" + v + ")";
			ExpectSameBothWays(text);
		}
	}
}

// Every operation of a compiled method has its step decided when the method is compiled, the
// one its code, operand and marks give.

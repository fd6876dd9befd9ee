// Command kernels and direct bodies called from compiled lines against the walk and the
// generic road, as their syntaxes, bodies and debug log change.

#include "CompiledMethodFixture.h"

namespace {

// The program's own bodies for the commands with kernels, each under its grammar line: the
// compiled road calls their kernels, the walk their bodies.
const std::map<int32_t, const char*>& KernelCommandLines()
{
	static const std::map<int32_t, const char*> sLines = {
		{ 8, "R <== math_floor : 4 : R" },
		{ 10, "a <== value_to_text : 3 : e ; a' | L' ; L'" },
		{ 11, "R <== value_to_number : 4 : e ; a'" },
		{ 12, "a <== text_substring : 3 : a ; L ; L'" },
		{ 13, "a <== text_uppercase : 3 : a ; *'" },
		{ 14, "a <== text_lowercase : 3 : a ; *'" },
		{ 15, "L <== text_find : 3 : a ; a ; L' ; v' ; *'" },
		{ 16, "L <== text_length : 3 : a" },
		{ 94, "R <== math_round : 4 : R ; R" },
		{ 95, "R <== math_truncate : 4 : R ; R" },
		{ 99, "R <== math_absolute : 4 : L" },
		{ 233, "a <== text_replace : 3 : a ; a ; a ; L' ; *'" },
		{ 393, "D <== date_add : 6 : D ; L ; L ; L" },
		{ 1471, "o <== object_create : 8 : X | { a ; E }" },
	};
	return sLines;
}

ICommandSyntaxProvider* sHarnessSyntax = nullptr;

bool ProvideKernelSyntax(int32_t inCommand, const uBYTE** outBuffer, int32_t* outSize, bool* outAvailable)
{
	static std::map<int32_t, VSyntaxBuffer> sBuffers;
	auto line = KernelCommandLines().find(inCommand);
	if (line == KernelCommandLines().end())
		return sHarnessSyntax->GetCommandSyntax(inCommand, outBuffer, outSize, outAvailable);
	auto found = sBuffers.find(inCommand);
	if (found == sBuffers.end()) {
		VListSyntaxAnalyser analyser;
		VSyntaxBuffer buffer;
		VString name;
		int32_t theme = 0;
		if (!analyser.AnalyseSyntax(VString(line->second), buffer, name, theme))
			return false;
		found = sBuffers.emplace(inCommand, std::move(buffer)).first;
	}
	*outBuffer = static_cast<const uBYTE*>(found->second.GetDataPtr());
	*outSize = int32_t(found->second.GetDataSize());
	*outAvailable = true;
	return true;
}

VCommandSyntaxDouble sKernelSyntax{ &ProvideKernelSyntax };

// A debug log recording the number of each command it is told of, each followed by ";".
struct CommandNumberLogger : VDebugLogger {
	std::string fSeen;
	VDebugLoggerInfo* MakeCommandRecord(VDBLanguageContext*, const CommandCallBlock& inBlock) override
	{
		fSeen += std::to_string(inBlock.commandNumber) + ";";
		return nullptr;
	}
};

// What a case does after the alert ending each turn of a method (the turn counted from 1).
struct TurnCase {
	const char* fWhat;
	std::function<void(int)> fAtTurn;
};

class CommandKernelsTest : public CompiledMethodTest {
protected:
	void SetUp() override
	{
		CompiledMethodTest::SetUp();
		static const std::map<int32_t, LanguageCommandProc> sBodies = [] {
			std::string grammar;
			const int32_t last = KernelCommandLines().rbegin()->first;
			for (int32_t n = 1; n <= last; ++n) {
				auto line = KernelCommandLines().find(n);
				grammar += std::string(line != KernelCommandLines().end() ? line->second : "") + "\r";
			}
			VLegacyLanguage catalog;
			std::map<int32_t, LanguageCommandProc> bodies;
			if (!catalog.LoadGrammarText(VString(grammar.c_str()), nullptr))
				return bodies;
			for (const char* set : { "NumberCommands", "TextCommands", "TextMatchCommands", "TextBlobCommands", "DateCommands", "ObjectCommands", "JSONCommands", "CollectionArrayCommands" })
				VCommandRows::Find(set)->Fill(catalog);
			for (const auto& [command, line] : KernelCommandLines())
				if (const VQzLanguageCommand* record = catalog.GetCommand(command))
					bodies[command] = record->GetBody();
			return bodies;
		}();
		const LanguageCommandTable table = GetLanguageCommandTable(false);
		fHandlers.assign(table.fHandlers, table.fHandlers + table.fCount);
		for (const auto& [command, line] : KernelCommandLines()) {
			fCatalog.SetCommand(command, VString(line));
			auto body = sBodies.find(command);
			ASSERT_NE(body, sBodies.end()) << line;
			fHandlers[size_t(command - 1)] = body->second;
			ASSERT_NE(FindCommandKernel(command, body->second, command == 393 ? 4 : command == 233 ? 3 : command == 12 || command == 15 || command == 94 || command == 95 ? 2 : 1), nullptr) << line;
		}
		SetLanguageCommandTables({ fHandlers.data(), int32_t(fHandlers.size()) }, { fHandlers.data(), int32_t(fHandlers.size()) });
		sHarnessSyntax = CommandSyntaxProviderSlot().Install(&sKernelSyntax);
		// A process takes the tables when it is made.
		fContext = NewProcess();
		ASSERT_TRUE(fContext);
		fInterpreted = dynamic_cast<VDBLanguageContext_interpreted*>(fContext->GetInterpretedContext());
		ASSERT_NE(fInterpreted, nullptr);
	}
	void TearDown() override
	{
		SetBodiesRunKernels(true);
		CommandSyntaxProviderSlot().Install(sHarnessSyntax);
		CompiledMethodTest::TearDown();
	}

	// Walked with the bodies' general roads, and compiled (the kernels called for the
	// calls they take): the same outcome, with and without an error method.
	void ExpectKernelsLeaveWhatBodiesLeave(const std::string& inText)
	{
		for (bool catchErrors : { false, true }) {
			SCOPED_TRACE(inText + (catchErrors ? "\n(error method)" : "\n(no error method)"));
			SetBodiesRunKernels(false);
			const std::string walked = RunOnce(inText, false, catchErrors).Text();
			SetBodiesRunKernels(true);
			const std::string compiled = RunOnce(inText, true, catchErrors).Text();
			ASSERT_EQ(compiled, walked);
		}
	}

	// Each text as ExpectKernelsLeaveWhatBodiesLeave; false at the first fatal failure.
	template <class Texts>
	bool ExpectEachLeavesWhatBodiesLeave(const Texts& inTexts)
	{
		for (const std::string& text : inTexts) {
			ExpectKernelsLeaveWhatBodiesLeave(text);
			if (HasFatalFailure())
				return false;
		}
		return true;
	}

	// The call assigned, compared with what it gave, joined (a text) or counted with (a number),
	// then a line after it; twice, the second turn at sites whose calls matched before.
	void ExpectCallSameBothWays(const std::string& inCall, bool inText, bool inDate = false)
	{
		const std::string join = inText ? "$c:=\"[\"+" + inCall + "+\"]\"+$t" : inDate ? "$c:=" + inCall + "+$n" : "$c:=" + inCall + "*2+$n";
		ExpectKernelsLeaveWhatBodiesLeave("$t:=\"xyz\"\n$n:=1\nFor ($k;1;2)\n$a:=" + inCall + "\n$b:=(" + inCall + "=$a)\n" + join + "\nEnd for\n$after:=1");
	}

	// inText walked and compiled under each case, with and without an error method: the same
	// outcome and log both ways. inPutBack undoes what a case changed, after each run. The walked
	// outcomes, joined.
	std::string ExpectTurnCasesSameBothWays(const std::string& inText, const std::vector<TurnCase>& inCases, CommandNumberLogger& ioLogger, const std::function<void()>& inPutBack)
	{
		std::string seen;
		for (const TurnCase& c : inCases)
			for (bool catchErrors : { false, true }) {
				SCOPED_TRACE(std::string(c.fWhat) + (catchErrors ? " (error method)" : " (no error method)"));
				std::string outcomes[2];
				for (bool compiled : { false, true }) {
					ioLogger.fSeen.clear();
					int turn = 0;
					fOnAlert = [&](const std::string&) { c.fAtTurn(++turn); };
					outcomes[compiled] = RunOnce(inText, compiled, catchErrors).Text() + "log " + ioLogger.fSeen;
					fOnAlert = nullptr;
					fRoot->SetDebugLogger(nullptr);
					inPutBack();
				}
				EXPECT_EQ(outcomes[1], outcomes[0]);
				seen += outcomes[0];
			}
		return seen;
	}

	std::vector<LanguageCommandProc> fHandlers;
};

} // namespace

// Every command with a kernel on the arguments it takes and those it declines (kinds it does
// not take, values its body converts or refuses, too few or too many arguments): the compiled
// lines leave what the walk leaves.
TEST_F(CommandKernelsTest, KernelsLeaveWhatTheWalkLeaves)
{
	struct Case {
		const char* fCommand;
		bool fText; // its result
		std::vector<const char*> fArguments;
		bool fDate = false; // its result
	};
	const Case cases[] = {
		{ "text_length", false, { "\"abc\"", "\"\"", "$t", "\"a\xF0\x9F\x98\x80\x62\"", "$t+$t", "3", "2.5", "True", "$nothing", "\"a\";\"b\"", "text_substring(\"abcdef\";2)" } },
		{ "text_substring", true,
			{ "\"abcdef\";2", "\"abcdef\";2;3", "\"abcdef\";0;2", "\"abcdef\";-5;3", "\"abcdef\";7", "\"abcdef\";6;1", "\"abcdef\";2;0", "\"abcdef\";2;-1",
				"\"abcdef\";2147483647", "\"abcdef\";1;2147483647", "\"abcdef\";-2147483648;3", "\"abcdef\";2.5;2", "\"abcdef\";2;2.5", "\"abcdef\";1e10", "\"abcdef\";-1e10;2",
				"\"abcdef\";\"2\"", "\"abcdef\";True", "\"\";1", "\"\";0;0", "\"a\xF0\x9F\x98\x80\x62\";2;2", "\"a\xF0\x9F\x98\x80\x62\";3", "$t;$n", "$t;$n+1;$n",
				"\"abcdef\"", "\"abcdef\";2;3;4", "12345;2", "$t;$nothing", "\"abcdef\";1;1", "\"abcdef\";6", "\"abcdef\";-1", "\"abcdef\";2147483648",
				"\"abcdef\";3;-2147483648", "\"a\";1;1", "\"a\";2;1" } },
		{ "value_to_text", true,
			{ "12", "-3", "0", "1.5", "-0.25", "1e20", "1/3", "2^31", "-0", "1e-20", "9999999999999", "10000000000000", "0.1+0.2", "1/0", "-1/0", "\"abc\"", "\"\"", "$t",
				"True", "12;\"###.00\"", "1.5;\"0.0\"", "!2024-01-02!", "?01:00:00?", "$nothing", "12;3;4", "-9999999999999", "-10000000000000", "2^53", "123456.7",
				"-1234.5;\"###,##0.00\"", "0.005;\"0.00\"", "-0.5;\"0\"", "1e20;\"#.##\"", "1/0;\"0.00\"", "2^31;\"0\"", "12;\"\"", "12;\"&xml\"", "1.5;\"&xml\"",
				"12;\"|missing\"", "12;\":missing\"", "$n;\"00\"", "12;$t", "\"abc\";\"00\"", "True;\"0\"", "12;True", "!2024-01-02!;1", "!2024-01-02!;7",
				"!2024-02-29!;$n+2", "!2024-01-02!;2.5", "!2024-01-02!;40000", "!2024-01-02!;-40000", "!00-00-00!;3", "!2024-01-02!;\"3\"", "!2024-01-02!;True", "?01:00:00?;2",
				"?00:00:00?-?01:02:03?;5", "?25:00:00?;4", "?01:00:00?;2.5", "!2024-01-02!;1;3600" } },
		{ "value_to_number", false,
			{ "\"12.5\"", "\"-0\"", "\"0\"", "\"1e5\"", "\"1.5e-3\"", "\"1,5\";\",\"", "\"1.5\";\"\"", "\"1.5\";\",\"", "\"abc\"", "\"\"", "\"12.50\"", "\"0012\"", "\"007.0700\"",
				"\"123456789012345\"", "\"1234567890123456\"", "\"12345678901234.5\"", "\"1234567890123.45\"", "\"0.000000000000001\"", "\"9007199254740993\"", "\"1.\"", "\".5\"",
				"\"-.5\"", "\"-12.75x\"", "\"--3\"", "\"+3\"", "\"1 000.5\"", "\"3-\"", "\"\xE2\x88\x92\x32\"", "\"1x5\";\"x\"", "\"125\";\"2\"", "\"1-5\";\"-\"", "\"0.1\"", "12", "1.25", "-0",
				"True", "False", "!2024-01-02!", "?00:01:00?", "\"3\";5", "$t", "$nothing" } },
		{ "text_uppercase", true, { "\"abc\"", "\"\xC3\x89t\xC3\xA9\"", "\"\"", "\"\xC3\x9F\"", "\"abc\";*", "\"\xC3\xA9\";*", "5", "$t" } },
		{ "text_lowercase", true, { "\"ABC\"", "\"\xC3\x89T\xC3\x89\"", "\"\"", "\"ABC\";*", "True", "$t" } },
		{ "math_floor", false, { "2.5", "-2.5", "2.9999999999999996", "1e-20", "1.5e-20", "0.5", "7", "-7", "1e15+0.5", "9999999999999.5", "1/0", "\"3\"", "True" } },
		{ "math_round", false, { "2.5;0", "-2.5;0", "1.005;2", "123.456;-1", "5;0", "1e300;30", "2.5;400", "2.5;-400", "1/0;1", "2.5;\"1\"", "2.5", "2.555;1.9" } },
		{ "math_truncate", false, { "2.7;0", "-2.7;0", "1.999999999;3", "123.456;-2", "7;1", "2.5;True" } },
		{ "math_absolute", false, { "-5", "5", "0", "-2.5", "-0", "-2147483647-1", "2147483647", "-1e300", "\"-3\"", "True" } },
		{ "text_find", false,
			{ "\"b\";\"abc\"", "\"bc\";\"abcabc\";3", "\"bc\";\"abcabc\";5", "\"B\";\"abc\"", "\"\xC3\xA9\";\"caf\xC3\xA9\"", "\"e\";\"caf\xC3\xA9\"", "\"\";\"abc\"", "\"a\";\"\"",
				"\"a\";\"abc\";0", "\"a\";\"abc\";-3", "\"c\";\"abc\";3", "\"c\";\"abc\";4", "\"c\";\"abc\";2.5", "\"a\";\"abc\";True", "\"a\";\"abc\";\"2\"", "5;\"a5\"",
				"\"a\";12", "$t;$t", "\"z\";$t", "\"y\";$t;2", "\"y\";$t;$n+1", "\"ab\";\"aab\";1e10", "\"ab\";\"aab\";-1e10", "\"\xF0\x9F\x98\x80\";\"a\xF0\x9F\x98\x80\"",
				"\"b\";\"abc\";1;$len", "\"b\";\"abc\";*", "\"b\"", "$nothing;$t", "\"b\";\"abc\";1;$len;*",
				// Patterns of a few units in short texts of plain ASCII: cases, punctuation, controls
				// and line ends around the match, a start past a match, texts of 64 and 65 units, a
				// pattern of 16 and 17 units, a unit past ASCII before and after the match.
				"\"DONE\";\"ORDER-12-done\"", "\"-Do\";\"a-dO-DO\";3", "\"b c\";\"a\"+text_from_character_code(9)+\"b c\"+text_from_character_code(13)+text_from_character_code(10)", "\"c\"+text_from_character_code(13);\"abc\"+text_from_character_code(13)+text_from_character_code(10)+\"x\"", "\"xy\";\"xxy\";2", "\"xy\";\"xxy\";3",
				"\"zz\";\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaazz\"", "\"zz\";\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaazz\"", "\"abcdefghijklmnop\";\"-ABCDEFGHIJKLMNOP\"",
				"\"abcdefghijklmnopq\";\"-abcdefghijklmnopq\"", "\"ab\";\"\xC3\xA9zab\"", "\"ab\";\"zab\xC3\xA9\"", "\"a~\";\"A~a\"", "\"q{\";\"Q[q{\"" } },
		{ "text_replace", true,
			{ "\"a/b/c\";\"/\";\"--\"", "\"aBcb\";\"b\";\"x\"", "\"aBcb\";\"b\";\"x\";*", "\"abab\";\"ab\";\"\"", "\"aaaa\";\"aa\";\"a\"", "\"abcabc\";\"b\";\"\";1",
				"\"abcabc\";\"b\";\"-\";0", "\"abcabc\";\"b\";\"-\";-1", "\"abcabc\";\"b\";\"-\";2.5", "\"abcabc\";\"b\";\"-\";1e10", "\"abcabc\";\"B\";\"-\";1;*", "\"abc\";\"\";\"x\"",
				"\"\";\"a\";\"x\"", "\"ab\";\"abc\";\"x\"", "\"caf\xC3\xA9\";\"e\";\"x\"", "\"caf\xC3\xA9\";\"\xC3\xA9\";\"e\"", "\"a\xF0\x9F\x98\x80\x62\";\"\xF0\x9F\x98\x80\";\"-\"",
				"$t;\"y\";$t", "$t;$t;\"\"", "123;\"2\";\"x\"", "\"a1b\";1;2", "\"abc\";\"b\";\"x\";\"1\"", "\"abc\";\"b\";\"x\";True", "$nothing;\"a\";\"b\"", "\"abc\";\"b\"",
				"\"abc\";\"b\";\"x\";1;2",
				// Short plain texts: more matches than a few, a count at and past them, matches at
				// both ends, cases, controls, a text of 64 and 65 units, a unit past ASCII.
				"\"order-7-pending\";\"pending\";\"done\"", "\"a-b-c-d-e-f-g\";\"-\";\"+\"", "\"a-b-c-d-e-f-g\";\"-\";\"+\";4", "\"a-b-c-d-e-f-g\";\"-\";\"+\";5",
				"\"aaaaaaaaaaa\";\"aa\";\"b\"", "\"xAbxaBxab\";\"AB\";\"\"", "text_from_character_code(9)+\"ab\"+text_from_character_code(13)+text_from_character_code(10)+\"ab\";\"ab\";\"[]\"", "\"qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqab-ab\";\"ab\";\"z\"",
				"\"qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqab-ab\";\"ab\";\"z\"", "\"ab\xC3\xA9" "ab\";\"ab\";\"-\"", "\"abab\";\"ab\";\"abab\"" } },
		{ "date_add", false,
			{ "!2024-01-31!;0;1;0", "!2024-02-29!;1;0;0", "!2024-02-29!;-1;0;0", "!2024-03-31!;0;-1;0", "!2024-01-01!;0;0;366", "!2024-01-01!;0;0;-1", "!2024-01-01!;0;-25;0",
				"!2024-01-01!;0;13;0", "!0001-01-01!;-1;0;0", "!2024-01-01!;-2024;0;0", "!9999-12-31!;0;0;1", "!2024-01-01!;40000;0;0", "!00-00-00!;0;0;0", "!00-00-00!;0;0;5",
				"!00-00-00!;1;2;3", "!2024-01-01!;0.5;1.5;2.5", "!2024-01-01!;0;0;-2.5", "!2024-01-01!;0;0;1e10", "!2024-01-01!;0;0;-1/0", "!2024-01-01!;0;0;2147483647",
				"!2024-01-01!;0;-2147483647-1;0", "!2024-01-01!;0;0;$n", "!2024-01-01!;0;0;\"3\"", "!2024-01-01!;0;0;True", "\"2024-01-01\";0;0;1", "5;0;0;1", "$nothing;0;0;1",
				"!2024-01-01!;0;0", "!2024-01-01!;0;0;1;2" },
			true },
	};
	for (const Case& c : cases) {
		for (const char* arguments : c.fArguments) {
			ExpectCallSameBothWays(std::string(c.fCommand) + "(" + arguments + ")", c.fText, c.fDate);
			if (HasFatalFailure())
				return;
		}
	}
}

// Commands called in makers' values, and makers called in members' arguments, on the roads of
// a line's own calls: kinds changing from turn to turn, values a kernel declines, an error in
// the middle of the line (a value's command, the maker, the member), values the compiled road
// leaves to the walk, more values than a memo keeps, and a callee's lines run on its caller's
// frame.
TEST_F(CommandKernelsTest, CallsInMakersAndMembersArgumentsLeaveWhatTheWalkLeaves)
{
	fDatabase.SetAcceptsDotSyntax(true);
	AddMethod("label", "$0:=object_create(\"l\";\"L\"+value_to_text($1);\"n\";text_length(value_to_text($1*3)))");
	AddMethod("pair", "$c:=collection_create\n$c.push(collection_create(text_substring(\"abcdef\";$1;2);value_to_number(\"1\"+value_to_text($1))))\n$0:=$c[0]");
	const std::string readObjects = "\n$s:=\"\"\nFor each ($e;$c)\n$s:=$s+\"|\"+value_to_text($e.sku)+\"/\"+value_to_text($e.n)+\"/\"+value_to_text($e.v)\nEnd for each";
	const std::string texts[] = {
		// A value of each kind in turn at the same sites.
		"$c:=collection_create\nFor ($i;1;9)\nCase of\n: ($i%3=0)\n$v:=\"ab\"+value_to_text($i)\n: ($i%3=1)\n$v:=$i*1.5\nElse\n$v:=($i%2=0)\nEnd case\n"
		"$c.push(object_create(\"sku\";\"p\"+value_to_text($v);\"n\";math_round($i/4;1);\"v\";$v))\nEnd for" + readObjects,
		// Collections and objects made of kernels' results, unshifted, inserted and pushed.
		"$c:=collection_create\nFor ($i;1;6)\n$c.unshift(collection_create(value_to_text($i);text_substring(\"abcdef\";$i;2);math_round($i/3;1)))\n"
		"$c.insert(1;object_create(\"u\";\"x\"+value_to_text($i);\"f\";math_floor($i/4)))\n$c.push(collection_create(text_length(\"Q\");$i))\nEnd for\n"
		"$s:=$c[0].join(\",\")+\";\"+$c[1].u+value_to_text($c[1].f)+\";\"+$c[4].join(\",\")+\";\"+$c[17].join(\",\")\n$n:=$c.length",
		// Calls in the nested calls' arguments, commands taking operators: left to the walk.
		"$c:=collection_create\nFor ($i;1;4)\n$c.push(object_create(\"sku\";text_uppercase(\"x\"+value_to_text($i));\"n\";text_length(value_to_text($i*100));\"v\";text_lowercase(\"Q\")))\nEnd for" + readObjects,
		// A kernel's value the kernel declines and the body converts.
		"$c:=collection_create\nFor ($i;1;4)\n$c.push(object_create(\"sku\";value_to_text($i;\"##0.00\");\"n\";value_to_number(\"1,5\";\",\")+$i;\"v\";text_length(\"\")))\nEnd for" + readObjects,
		// A command raising in the middle of the line, at the third turn only.
		"$c:=collection_create\nFor ($i;1;5)\nIf ($i=3)\n$v:=boolean_true\nElse\n$v:=\"ab\"\nEnd if\n$c.push(object_create(\"sku\";\"k\";\"n\";text_length($v);\"v\";$i))\nEnd for\n$after:=$c.length" + readObjects,
		"$c:=collection_create\nFor ($i;1;3)\n$c.push(collection_create(text_substring(\"abc\";$i);text_length($i=2)))\nEnd for\n$after:=$c.length",
		// The maker raising: a name that is no text, a plain object into a shared one; the member
		// raising: a shared collection changed outside Use.
		"$c:=collection_create\nFor ($i;1;3)\n$c.push(object_create(value_to_text($i);1;$i;2))\nEnd for\n$after:=$c.length",
		"$s:=shared_object_create(\"a\";value_to_text(7);\"b\";text_length(\"xy\"))\n$t:=$s.a+value_to_text($s.b)\n$o:=shared_object_create(\"a\";object_create(\"b\";value_to_text(1)))\n$after:=1",
		"$s:=shared_collection_create(value_to_text(1);text_length(\"ab\"))\n$n:=$s.length\n$s.push(collection_create(value_to_text(2)))\n$after:=$s.length",
		// Values the compiled calls leave to the walk: an object, an undefined value.
		"$c:=collection_create\n$o:=object_create(\"x\";1)\nFor ($i;1;3)\n$c.push(object_create(\"sku\";value_to_text($i);\"n\";$o;\"v\";text_length(\"ab\")))\nEnd for\n$o.x:=2\n$after:=$c[2].n.x" + readObjects,
		"$c:=collection_create\n$e:=object_create\nFor ($i;1;3)\n$c.push(object_create(\"sku\";value_to_text($i);\"n\";$e.none;\"v\";$i))\nEnd for" + readObjects,
		// More values than a site's memo keeps.
		"$c:=collection_create\nFor ($i;1;3)\n$c.push(collection_create(1;2;3;4;5;6;7;value_to_text($i);text_length(\"abc\")))\n"
		"$c.push(object_create(\"a\";1;\"b\";2;\"c\";3;\"sku\";value_to_text($i);\"n\";$i;\"v\";math_absolute(-$i)))\nEnd for\n$s:=$c[0].join(\",\")+$c[4].join(\",\")+$c[5].sku+value_to_text($c[5].v)",
		// Long lists whose kinds change from turn to turn at one site, a name that is no text
		// coming among them.
		"$c:=collection_create\nFor ($i;1;6)\nIf ($i%2=0)\n$v:=\"t\"+value_to_text($i)\nElse\n$v:=$i/2\nEnd if\n$c.push(collection_create(1;2;3;4;5;6;7;$v;$v=$v))\n"
		"$c.push(object_create(\"a\";$v;\"b\";2;\"c\";3;\"d\";$i%3=0))\n$c.push(1;2;3;4;5;6;7;$v)\nEnd for\n"
		"$s:=$c[0].join(\",\")+\"|\"+$c[10].join(\",\")+\"|\"+value_to_text($c[1].a)+value_to_text($c[11].a)+value_to_text($c[21].d)+\"|\"+value_to_text($c[9])+$c[19]",
		"$c:=collection_create\nFor ($i;1;4)\nIf ($i=3)\n$k:=5\nElse\n$k:=\"k\"+value_to_text($i)\nEnd if\n$c.push(object_create($k;1;\"b\";2;\"c\";3;\"d\";$i))\nEnd for\n$after:=$c.length",
		// Made in callees (their lines on the caller's frame), and a method called in a member's arguments.
		"$c:=collection_create\nFor ($i;1;4)\n$c.push(label($i))\n$c.push(pair($i))\nEnd for\n$s:=$c[0].l+value_to_text($c[0].n)+$c[6].l+value_to_text($c[6].n)+$c[7].join(\",\")+$c[1].join(\",\")",
		// Made objects and collections moved into the member's arguments, beside other values;
		// a member that does not take them, one that raises, an argument after them that fails.
		"$c:=collection_create\nFor ($i;1;4)\n$c.push(label($i);collection_create($i;value_to_text($i));object_create(\"x\";$i);value_to_text($i*2))\nEnd for\n"
		"$s:=$c[1].join(\",\")+value_to_text($c[2].x)+$c[3]+$c[0].l+value_to_text($c[14].x)\n$n:=$c.length",
		"$c:=collection_create(0)\nFor ($i;1;3)\n$c.insert(object_create(\"x\";$i);1)\nEnd for\n$after:=$c.length",
		"$c:=collection_create(0)\nFor ($i;1;3)\n$c.insert($i;object_create(\"x\";$i;\"t\";value_to_text($i)))\nEnd for\n$s:=$c[1].t+value_to_text($c[3].x)",
		"$s:=shared_collection_create\n$s.push(object_create(\"x\";1);collection_create(2))\n$after:=1",
		"$c:=collection_create\n$e:=object_create\nFor ($i;1;3)\n$c.push(object_create(\"x\";$i);$e.none.y)\nEnd for\n$after:=$c.length",
		"$c:=collection_create\nFor ($i;1;3)\n$c.push(object_create(\"x\";$i);text_length(True))\nEnd for\n$after:=$c.length",
		// A path to the receiver.
		"$o:=object_create(\"items\";collection_create)\nFor ($i;1;3)\n$o.items.push(object_create(\"sku\";\"p\"+value_to_text($i%2);\"n\";text_length(\"abcdef\"+$o.items.length)))\nEnd for\n"
		"$s:=$o.items[2].sku+value_to_text($o.items[2].n)+value_to_text($o.items.length)",
	};
	if (!ExpectEachLeavesWhatBodiesLeave(texts))
		return;
	// The lines with calls in makers and members' arguments stay compiled.
	for (const std::string& text : { texts[0], texts[1], texts[12], texts[15], texts[21] })
		EXPECT_EQ(WalkedLinesOf(text), std::vector<std::string>{}) << text;
	// What the compiled lines leave, read back.
	SetBodiesRunKernels(true);
	SetMethodCompilationEnabled(true);
	ASSERT_EQ(Run(texts[0]), 0);
	EXPECT_EQ(Local("s"), "|p1.5/0.3/1.5|pTrue/0.5/True|pab3/0.8/ab3|p6/1/6|pFalse/1.3/False|pab6/1.5/ab6|p10.5/1.8/10.5|pTrue/2/True|pab9/2.3/ab9");
	ASSERT_EQ(Run(texts[1]), 0);
	EXPECT_EQ(Local("s"), "6,f,2;x61;4,de,1.3;1,6");
	EXPECT_EQ(Local("n"), "18");
	ASSERT_EQ(Run(texts[12]), 0);
	EXPECT_EQ(Local("s"), "1,2,3,4,5,6,7,0.5,true|1,2,3,4,5,6,7,t2,true|0.5t2True|0.5t2");
	ASSERT_EQ(Run(texts[15]), 0);
	EXPECT_EQ(Local("s"), "1,112L14");
	EXPECT_EQ(Local("n"), "16");
}

// The kinds of the arguments changing at one call site from call to call (the site's memo
// holds two shapes), a value the kernel declines now and then, an error part way through a
// loop, and calls inside other calls' arguments and conditions.
TEST_F(CommandKernelsTest, KernelCallSitesOverChangingValuesLeaveWhatTheWalkLeaves)
{
	const char* const texts[] = {
		"$s:=\"\"\nFor ($i;1;8)\nIf ($i%2=0)\n$v:=$i*0.75\nElse\n$v:=value_to_text($i)+\".5\"\nEnd if\n$s:=$s+value_to_text($v)+\";\"+value_to_text(value_to_number($v))+\",\"\nEnd for",
		"$n:=0\nFor ($i;1;9)\nCase of\n: ($i%3=0)\n$v:=\"abcdef\"\n: ($i%3=1)\n$v:=$i\nElse\n$v:=\"\"\nEnd case\n$n:=$n*3+text_length(text_substring(value_to_text($v);$i%4;$i%3))\nEnd for",
		"$n:=0\nFor ($i;-3;3)\n$n:=$n+math_absolute($i)+math_floor($i/2)+math_round($i/3;1)+math_truncate($i/3;2)\nEnd for",
		"$s:=\"\"\nFor ($i;1;6)\nIf (text_substring(\"abcabc\";$i;1)=\"b\")\n$s:=$s+text_uppercase(text_substring(\"abcabc\";$i))\nElse\n$s:=$s+text_lowercase(\"X\"+value_to_text($i))\nEnd if\nEnd for",
		// A kind the site refuses arriving mid-loop: the error on its line both ways.
		"$n:=0\nFor ($i;1;5)\nIf ($i=4)\n$v:=boolean_true\nElse\n$v:=\"ab\"+value_to_text($i)\nEnd if\n$n:=$n+text_length($v)\nEnd for\n$after:=1",
		"$n:=0\nFor ($i;1;5)\nIf ($i=3)\n$v:=12\nElse\n$v:=\"1.5\"\nEnd if\n$n:=$n+value_to_number($v)+value_to_number($v;\".\")\nEnd for\n$after:=1",
		// Results compared and stored into typed variables and parameters of other kinds.
		"variable_declare_long($l)\nvariable_declare_text($x)\nFor ($i;1;4)\n$l:=value_to_number(value_to_text($i)+\".6\")\n$x:=math_round($i/3;2)\n$b:=(value_to_text($i)=text_substring(\"1234\";$i;1))\nEnd for",
		// Lone variables read in their cells, their kinds changing; the same call taking a
		// variable for the length found; the call alone on its line.
		"$n:=0\nFor ($i;1;8)\nIf ($i=5)\n$p:=3\nElse\n$p:=\"b\"+value_to_text($i%3)\nEnd if\n$w:=\"ab0b1b2\"+$p\n$n:=$n*7+text_find($p;$w)+text_find($p;$w;$i)\nIf ($i%2=0)\n$n:=$n+text_find($p;$w;1;$len)+$len\nEnd if\nEnd for",
		"$w:=\"xyzzy\"\n$p:=\"z\"\n$s:=\"\"\nFor ($i;-1;7)\n$s:=$s+value_to_text(text_find($p;$w;$i))+text_substring($w;text_find($p;$w;$i);2)\nEnd for\ntext_find($p;$w)\n$after:=1",
	};
	for (const char* text : texts) {
		ExpectKernelsLeaveWhatBodiesLeave(text);
		if (HasFatalFailure())
			return;
	}
}

// A kernel's number result combined into reals, its texts read where they are: lent texts
// (variables, parameters, constants), numbers given as reals, and, late in the loop (past the
// turns a line first spends in cells, the memo of its kinds unknown), arguments and operands of
// other kinds (a number or a boolean where the text was, a text
// where a number was, a long accumulated, a text emptied under a division), with the errors
// the commands raise; each line alone in a loop, and in a method given its text.
TEST_F(CommandKernelsTest, KernelCallsCombinedIntoRealsLeaveWhatTheWalkLeaves)
{
	const char* const lines[] = {
		"$n:=$n+text_length($t)",
		"$n:=$n*2-text_find(\"b\";$t)",
		"$n:=$n+text_find(\"b\";$t;$k)",
		"$n:=$n+text_find(\"c\";$t;$k+0.5)",
		"$n:=$n/text_length($t)",
		"$n:=$n%text_length($t)",
		"$n:=$n+value_to_number($s)",
		"$n:=$n+math_absolute($k-3)",
		"$b:=$n>text_length($t)",
		"$n:=$n+text_length($t)+(text_find(\"a\";$t)*$k)",
		"If ($n<text_length($t))\n$n:=$n+10\nEnd if",
		"$n:=$n+text_length(<>t)",
	};
	const char* const changes[] = {
		"$n:=$n",
		"$t:=12345",
		"$t:=($i>1)",
		"$t:=\"\"",
		"$k:=\"x\"",
		"$s:=\"1,5\"",
		"$n:=text_length(\"ab\")",
		"$n:=\"text\"",
	};
	for (const char* line : lines) {
		for (const char* change : changes) {
			ExpectKernelsLeaveWhatBodiesLeave(std::string("$t:=\"abcb\"\n<>t:=$t\n$s:=\"2.5\"\n$n:=1\n$k:=2\nFor ($i;1;75)\n") + line + "\nIf ($i=70)\n" + change + "\nEnd if\nEnd for\n$after:=1");
			if (HasFatalFailure())
				return;
		}
	}
	// Lent parameters: the callee's line reads its caller's texts where they are.
	AddMethod("counted", "$0:=$2\n$0:=$0+text_length($1)+text_find(\"b\";$1;$2)");
	for (const char* change : { "$t:=$t+\"b\"", "$t:=7", "$k:=\"x\"" }) {
		ExpectKernelsLeaveWhatBodiesLeave(std::string("$t:=\"abcb\"\n$k:=1\n$n:=0\nFor ($i;1;75)\n$n:=$n+counted($t;$k)\nIf ($i=70)\n") + change + "\nEnd if\nEnd for\n$after:=1");
		if (HasFatalFailure())
			return;
	}
	SetMethodCompilationEnabled(true);
	ASSERT_EQ(Run("$t:=\"abcb\"\n$n:=0.5\nFor ($i;1;100)\n$n:=$n+text_length($t)+text_find(\"b\";$t;3)\nEnd for"), 0);
	EXPECT_EQ(Local("n"), "800.5");
}

// A call's result as a whole argument of a command, read where the call left it: results of
// commands and of methods, of kinds changing from turn to turn (some the command declines or
// refuses), several on one line, a later argument raising, the result read again after.
TEST_F(CommandKernelsTest, CallResultsReadWhereTheyAreLeaveWhatTheWalkLeaves)
{
	fDatabase.SetAcceptsDotSyntax(true);
	AddMethod("twice", "$0:=$1+$1");
	AddMethod("kinds", "Case of\n: ($1%5=0)\n$0:=\"ab\"\n: ($1%5=1)\n$0:=$1*1.5\n: ($1%5=2)\n$0:=!2024-01-02!\n: ($1%5=3)\n$0:=object_create(\"k\";$1)\nElse\n$0:=($1>2)\nEnd case");
	const char* const texts[] = {
		"$n:=0\nFor ($i;1;4)\n$n:=$n*10+text_length(twice(value_to_text($i)))\nEnd for",
		"$s:=\"\"\nFor ($i;1;5)\n$s:=$s+text_substring(twice(\"abc\");text_length(twice(value_to_text($i)));$i)+\";\"\nEnd for",
		"$s:=\"\"\nFor ($i;0;9)\n$s:=$s+value_to_text(kinds($i))+\";\"\nEnd for\n$after:=1",
		"$n:=0\nFor ($i;0;9)\n$n:=$n+text_length(value_to_text(kinds($i)))\nEnd for\n$after:=1",
		"$n:=0\nFor ($i;0;4)\n$n:=$n+value_to_number(kinds($i))\nEnd for\n$after:=1",
		"$s:=\"\"\nFor ($i;1;4)\n$s:=$s+text_uppercase(text_substring(text_replace(\"a-b-c\";\"-\";value_to_text($i));$i;3))\nEnd for",
		"$n:=0\nFor ($i;1;4)\n$n:=$n+text_find(text_substring(\"abcabc\";$i);text_lowercase(\"XABCABC\");math_absolute(-$i))\nEnd for",
		"$s:=\"\"\nFor ($i;1;4)\n$s:=$s+text_substring(value_to_text($i*11);text_length(value_to_text($i=3)))\nEnd for\n$after:=1",
		"$s:=\"\"\nFor ($i;1;4)\n$t:=value_to_text(math_round($i/3;2))\n$s:=$s+$t+text_substring(value_to_text(math_round($i/3;2));2)\nEnd for",
		"$o:=object_create(\"a\";\"xyz\")\n$n:=text_length($o.a)+text_length(value_to_text(text_length($o.a)))",
	};
	for (const char* text : texts) {
		ExpectKernelsLeaveWhatBodiesLeave(text);
		if (HasFatalFailure())
			return;
	}
	for (const char* text : { texts[0], texts[1], texts[5], texts[6] })
		EXPECT_EQ(WalkedLinesOf(text), std::vector<std::string>{}) << text;
	SetMethodCompilationEnabled(true);
	ASSERT_EQ(Run(texts[0]), 0);
	EXPECT_EQ(Local("n"), "2222");
	ASSERT_EQ(Run(texts[1]), 0);
	EXPECT_EQ(Local("s"), "b;bc;bca;bcab;bcabc;");
}

// Objects made of pairs whose values the compiled call shares with their cells: every kind a
// property takes as it stands and kinds left to the body, names that are no text, a trailing
// name, the values' kinds changing from turn to turn, and the shared values changed after (a
// text appended to in place, a collection pushed to, an object's property set).
TEST_F(CommandKernelsTest, ObjectsMadeOfSharedValuesLeaveWhatTheWalkLeaves)
{
	fDatabase.SetAcceptsDotSyntax(true);
	// The listing of the locals shows each object made, in JSON.
	const std::string texts[] = {
		"variable_declare_long($l)\n$all:=collection_create\n$t:=\"ab\"\n$c:=collection_create(1)\n$o:=object_create(\"k\";1)\nFor ($i;1;12)\n$l:=$i*3\nCase of\n: ($i%6=0)\n$v:=$t\n: ($i%6=1)\n$v:=$i/4\n: ($i%6=2)\n$v:=$l\n: ($i%6=3)\n$v:=($i>6)\n: ($i%6=4)\n$v:=$c\nElse\n$v:=$o\nEnd case\n"
		"$all.push(object_create(\"v\";$v;\"t\";$t;\"n\";$l))\n$t:=$t+\"x\"\n$c.push($i)\n$o.k:=$i\nEnd for",
		"$all:=collection_create\nFor ($i;1;4)\n$all.push(object_create(\"a\";\"\";\"b\";\"x\"+value_to_text($i);\"c\"))\n$all.push(object_create(\"only\"))\n$all.push(object_create(\"a\";$i;\"a\";$i+1))\nEnd for",
		"$all:=collection_create\nFor ($i;1;4)\nIf ($i%2=0)\n$v:=!2024-01-02!\nElse\n$v:=?01:02:03?\nEnd if\n$all.push(object_create(\"d\";$v;\"u\";$nothing;\"i\";$i))\nEnd for",
		"$all:=collection_create\nFor ($i;1;4)\nIf ($i=3)\n$k:=5\nElse\n$k:=\"k\"+value_to_text($i)\nEnd if\n$all.push(object_create($k;$i;\"b\";2))\nEnd for\n$after:=$all.length",
		"$t:=\"base\"\n$a:=object_create(\"t\";$t)\n$t:=$t+\"!\"\n$b:=object_create(\"t\";$t;\"o\";$a)\n$a.t:=\"changed\"\n$s:=$b.t+\"/\"+$b.o.t+\"/\"+$t",
		"variable_declare_long($l)\n$all:=collection_create\n$t:=\"\"\nFor ($i;1;5)\n$l:=$i*$i\n$t:=$t+\"y\"\n$all.push(object_create(\"n\";$l;\"t\";$t;\"b\";$i>2))\nEnd for",
		"$sh:=shared_object_create(\"x\";1)\n$all:=collection_create\nFor ($i;1;3)\n$all.push(object_create(\"sh\";$sh;\"i\";$i))\nEnd for\nUse ($sh)\n$sh.x:=2\nEnd use",
	};
	if (!ExpectEachLeavesWhatBodiesLeave(texts))
		return;
	for (const std::string& text : { texts[0], texts[4] })
		EXPECT_EQ(WalkedLinesOf(text), std::vector<std::string>{}) << text;
	SetMethodCompilationEnabled(true);
	ASSERT_EQ(Run(texts[4]), 0);
	EXPECT_EQ(Local("s"), "base!/changed/base!");
	ASSERT_EQ(Run(texts[0]), 0);
	EXPECT_EQ(Local("all").substr(0, 51), "[{\"v\":0.25,\"t\":\"ab\",\"n\":3},{\"v\":6,\"t\":\"abx\",\"n\":6},");
}

// Commands whose bodies the compiled lines call straight on their cells (the hook command, its
// texts taken as values; the variable hook, whose variable keeps the generic road) leave what
// the generic road and the walk leave: what the body saw, the locals after, the error the body
// raised and where.
TEST_F(CompiledMethodTest, DirectBodiesLeaveWhatTheGenericRoadLeaves)
{
	const int32_t commands[] = { kHookCommand, kVariableHookCommand };
	for (int32_t command : commands)
		RegisterDirectBody(command, fContext->GetCommandBody(command));
	struct Restore {
		const int32_t* fCommands;
		~Restore()
		{
			SetLinesCallBodiesDirectly(true);
			for (int i = 0; i < 2; ++i)
				RegisterDirectBody(fCommands[i], nullptr);
			SetMethodCompilationEnabled(true);
		}
	} restore{ commands };
	std::string seen;
	fOnAlert = [&](const std::string& inWhich) {
		seen += inWhich + ";";
		if (inWhich == "boom")
			ThrowSyntaxError(fContext.Get(), kErrorNoSuchDatabaseMethod, 0);
	};
	const char* cases[] = {
		"$t:=\"x\"\nalert_show($t)\nalert_show(\"lit\";$t)\nalert_show($t+\"y\")\n$after:=1",
		"For ($i;1;3)\n$t:=\"v\"+value_to_text($i)\nalert_show($t;\"b\")\nalert_show(\"c\"+$t)\nEnd for\n$after:=$t",
		"$t:=\"boom\"\nalert_show($t)\n$after:=1\nalert_show(\"boom\")\n$after:=2",
		"For ($i;1;4)\n$t:=\"ok\"\nIf ($i>=3)\n$t:=\"boom\"\nEnd if\nalert_show($t;\"b\")\n$after:=$i\nEnd for\n$end:=1",
		"$v:=\"a\"\nalert_show($v)\n$v:=5\nalert_show($v)\n$after:=1",
		"$s:=\"q\"\nvalues_sum($s;\"w\")\nalert_show($s)\n$after:=1",
	};
	for (const char* text : cases)
		for (bool catchErrors : { false, true }) {
			SCOPED_TRACE(std::string(text) + (catchErrors ? "\n(error method)" : "\n(no error method)"));
			seen.clear();
			const std::string walked = RunOnce(text, false, catchErrors).Text() + seen;
			SetLinesCallBodiesDirectly(false);
			seen.clear();
			const std::string generic = RunOnce(text, true, catchErrors).Text() + seen;
			SetLinesCallBodiesDirectly(true);
			seen.clear();
			const std::string direct = RunOnce(text, true, catchErrors).Text() + seen;
			EXPECT_EQ(generic, walked);
			EXPECT_EQ(direct, generic);
		}
	fOnAlert = nullptr;
}

namespace {
std::string sReplacedSaw; // what the body put in the hook's place saw
} // namespace

// The lines calling a direct body follow what changes between two calls at one site, as the
// generic road and the walk do: arguments whose kinds change (lone variables and evaluated
// values), a text constant the body keeps a copy of, an error the body raises part way through
// a loop whose body is that one line, a debug log switched on and off mid-run, the body
// replaced mid-run, and a yield inside the body (the stack as one who looks at it then finds
// it).
TEST_F(CompiledMethodTest, DirectBodyLinesFollowWhatChangesBetweenCalls)
{
	// A table of the harness's bodies whose hook entry a call can replace.
	static std::vector<LanguageCommandProc> sHandlers;
	const LanguageCommandTable harness = GetLanguageCommandTable(false);
	sHandlers.assign(harness.fHandlers, harness.fHandlers + harness.fCount);
	SetLanguageCommandTables({ sHandlers.data(), int32_t(sHandlers.size()) }, { sHandlers.data(), int32_t(sHandlers.size()) });
	fContext = NewProcess();
	ASSERT_TRUE(fContext);
	fInterpreted = dynamic_cast<VDBLanguageContext_interpreted*>(fContext->GetInterpretedContext());
	ASSERT_NE(fInterpreted, nullptr);
	const LanguageCommandProc hook = sHandlers[kHookCommand - 1];
	RegisterDirectBody(kHookCommand, hook);
	VSwitchedSyntax switched(CommandSyntaxProviderSlot().Get(), kHookCommand);
	StServiceInstaller<ICommandSyntaxProvider> installed(CommandSyntaxProviderSlot(), &switched);
	struct Logger : VDebugLogger {
		std::string fSeen;
		VDebugLoggerInfo* MakeCommandRecord(VDBLanguageContext*, const CommandCallBlock& inBlock) override
		{
			fSeen += "log " + std::to_string(inBlock.commandNumber) + ";";
			return nullptr;
		}
	};
	VRefPtr<Logger> logger(new Logger, false);
	InstalledScheduler<LookingScheduler> looking;
	struct Restore {
		VDBLanguageRoot* fRoot;
		std::function<void(CommandCallBlock&)>& fOnBlock;
		LanguageCommandProc fHook;
		~Restore()
		{
			sHandlers[kHookCommand - 1] = fHook;
			fRoot->SetDebugLogger(nullptr);
			fOnBlock = nullptr;
			SetLinesCallBodiesDirectly(true);
			RegisterDirectBody(kHookCommand, nullptr);
			SetMethodCompilationEnabled(true);
		}
	} restore{ fRoot.Get(), fOnBlock, hook };
	std::string seen;
	int calls = 0;
	std::vector<LanguageValue> kept;
	// Each call's arguments: kind and text.
	auto note = [&](CommandCallBlock& ioBlock) {
		++calls;
		seen += std::to_string(calls) + ":";
		for (int32_t i = 0; i < ioBlock.count; ++i) {
			VString text;
			const bool read = LanguageValueToString(*ioBlock.params[i], text);
			seen += " " + std::to_string(ioBlock.params[i]->fKind) + "/" + (read ? text.ToUTF8() : "?");
		}
		seen += ";";
	};
	auto text = [](const LanguageValue& inCell) {
		VString read;
		return LanguageValueToString(inCell, read) ? read.ToUTF8() : std::string("?");
	};
	auto secondIs = [&](CommandCallBlock& ioBlock, const char* inText) {
		return ioBlock.count >= 2 && text(*ioBlock.params[1]) == inText;
	};
	struct Case {
		const char* fText;
		std::function<void(CommandCallBlock&)> fOnBlock;
	};
	const Case cases[] = {
		// Lone variables whose kinds change from call to call; an evaluated value's too.
		{ "For ($i;1;7)\nCase of\n: ($i%3=0)\n$v:=\"t\"+value_to_text($i)\n: ($i%3=1)\n$v:=$i*1.5\nElse\n$v:=($i%2=0)\nEnd case\nalert_show($v;$i)\nEnd for\n$after:=$i",
			note },
		{ "$t:=\"x\"\nFor ($i;1;6)\nIf ($i%2=0)\n$t:=$i\nElse\n$t:=\"w\"+value_to_text($i)\nEnd if\nalert_show(\"k\";$t)\nalert_show($t;$t)\nalert_show(\"n\";value_to_text($i)+\"!\")\nEnd for", note },
		// The body keeps a copy of the text constant it is lent, each call.
		{ "For ($i;1;4)\n$n:=value_to_text($i)\nalert_show(\"kept text\";$n)\nEnd for\nalert_show(\"kept text\")",
			[&](CommandCallBlock& ioBlock) {
				note(ioBlock);
				kept.emplace_back();
				kept.back().fKind = lkUndefined;
				kept.back().fMode = 0;
				EXPECT_TRUE(AssignLanguageValue(*ioBlock.params[0], kept.back()));
			} },
		// An error raised by the body at the third turn of a loop of that one line.
		{ "$t:=\"x\"\nFor ($i;1;5)\n$n:=value_to_text($i)\nalert_show($t;$n)\nEnd for\n$after:=$i",
			[&](CommandCallBlock& ioBlock) {
				note(ioBlock);
				if (secondIs(ioBlock, "3"))
					ThrowSyntaxError(fContext.Get(), kErrorNoSuchDatabaseMethod, 0);
			} },
		// A debug log switched on at the second call and off at the fifth.
		{ "$t:=\"x\"\nFor ($i;1;6)\n$n:=value_to_text($i)\nalert_show($t;$n)\nEnd for\n$after:=$i",
			[&](CommandCallBlock& ioBlock) {
				note(ioBlock);
				if (secondIs(ioBlock, "2"))
					fRoot->SetDebugLogger(logger.Get());
				if (secondIs(ioBlock, "5"))
					fRoot->SetDebugLogger(nullptr);
			} },
		// The body replaced at the third call: the next calls run the new one.
		{ "$t:=\"x\"\nFor ($i;1;5)\n$n:=value_to_text($i)\nalert_show($t;$n)\nEnd for\n$after:=$i",
			[&](CommandCallBlock& ioBlock) {
				note(ioBlock);
				if (secondIs(ioBlock, "3"))
					sHandlers[kHookCommand - 1] = [](CommandCallBlock& ioOther) {
						VString which;
						sReplacedSaw += ioOther.count >= 1 && LanguageValueToString(*ioOther.params[0], which) ? which.ToUTF8() + ";" : "?;";
					};
			} },
		// A yield inside the body, the stack looked at as it yields.
		{ "$t:=\"x\"\nFor ($i;1;3)\n$n:=value_to_text($i)\nalert_show($t;$n)\nEnd for\n$after:=$i",
			[&](CommandCallBlock& ioBlock) {
				note(ioBlock);
				looking->fLook = [&] { seen += StackPicture(); };
				fContext->YieldPoint();
				looking->fLook = nullptr;
			} },
		// The command made unavailable by its syntax's provider at the third call.
		{ "$t:=\"x\"\nFor ($i;1;5)\n$n:=value_to_text($i)\nalert_show($t;$n)\nEnd for\n$after:=$i",
			[&](CommandCallBlock& ioBlock) {
				note(ioBlock);
				if (secondIs(ioBlock, "3"))
					switched.Switch(true);
			} },
	};
	for (const Case& c : cases)
		for (bool catchErrors : { false, true }) {
			SCOPED_TRACE(std::string(c.fText) + (catchErrors ? "\n(error method)" : "\n(no error method)"));
			std::string outcomes[3];
			for (int road = 0; road < 3; ++road) {
				seen.clear();
				calls = 0;
				logger->fSeen.clear();
				sReplacedSaw.clear();
				fOnBlock = c.fOnBlock;
				SetLinesCallBodiesDirectly(road == 2);
				outcomes[road] = RunOnce(c.fText, road != 0, catchErrors).Text() + seen + logger->fSeen + "replaced: " + sReplacedSaw;
				fOnBlock = nullptr;
				sHandlers[kHookCommand - 1] = hook;
				fRoot->SetDebugLogger(nullptr);
				switched.Switch(false);
				for (LanguageValue& cell : kept) {
					outcomes[road] += " kept " + text(cell);
					ClearLanguageValue(cell);
				}
				kept.clear();
			}
			EXPECT_EQ(outcomes[1], outcomes[0]);
			EXPECT_EQ(outcomes[2], outcomes[1]);
		}
	// What the cases are for happened.
	fOnBlock = cases[4].fOnBlock;
	const std::string logged = RunOnce(cases[4].fText, true, false).Text();
	EXPECT_NE(logger->fSeen.find("log " + std::to_string(kHookCommand)), std::string::npos) << logged;
	fRoot->SetDebugLogger(nullptr);
	fOnBlock = cases[5].fOnBlock;
	sReplacedSaw.clear();
	EXPECT_EQ(RunOnce(cases[5].fText, true, false).fCode, 0);
	EXPECT_EQ(sReplacedSaw, "x;x;") << "the fourth and fifth calls run the new body";
	sHandlers[kHookCommand - 1] = hook;
	fOnBlock = cases[7].fOnBlock;
	calls = 0;
	EXPECT_NE(RunOnce(cases[7].fText, true, false).fCode, 0);
	EXPECT_EQ(calls, 3) << "no body runs once its command is unavailable";
	switched.Switch(false);
	ulmo::VErrorTaskContext::GetCurrent()->FlushErrors();
}

// The array steps keep what they found of a site from turn to turn: they follow what changes
// between two turns as the walk does (a debug log switched on or off, array_size's or the
// insert's body replaced, an error raised in between), in conditions, command lines and
// arguments.
TEST_F(CompiledMethodTest, ArrayStepsFollowWhatChangesBetweenTurns)
{
	static std::vector<LanguageCommandProc> sHandlers;
	static std::string sReplaced;
	const LanguageCommandTable harness = GetLanguageCommandTable(false);
	sHandlers.assign(harness.fHandlers, harness.fHandlers + harness.fCount);
	SetLanguageCommandTables({ sHandlers.data(), int32_t(sHandlers.size()) }, { sHandlers.data(), int32_t(sHandlers.size()) });
	fContext = NewProcess();
	ASSERT_TRUE(fContext);
	fInterpreted = dynamic_cast<VDBLanguageContext_interpreted*>(fContext->GetInterpretedContext());
	ASSERT_NE(fInterpreted, nullptr);
	VRefPtr<CommandNumberLogger> logger(new CommandNumberLogger, false);
	const std::vector<LanguageCommandProc> original = sHandlers;
	struct Restore {
		VDBLanguageRoot* fRoot;
		std::function<void(CommandCallBlock&)>& fOnBlock;
		const std::vector<LanguageCommandProc>& fOriginal;
		~Restore()
		{
			sHandlers = fOriginal;
			fRoot->SetDebugLogger(nullptr);
			fOnBlock = nullptr;
			SetMethodCompilationEnabled(true);
		}
	} restore{ fRoot.Get(), fOnBlock, original };
	auto turnIs = [](CommandCallBlock& ioBlock, const char* inText) {
		VString text;
		return ioBlock.count >= 2 && LanguageValueToString(*ioBlock.params[1], text) && text.ToUTF8() == inText;
	};
	const char* const kText = "array_declare_long($a;0)\n$seen:=\"\"\nFor ($i;1;6)\narray_elements_insert($a;array_size($a)+1)\n$a{$i}:=$i*10\n"
							  "alert_show(\"turn\";value_to_text($i))\nIf (array_size($a)>2)\n$seen:=$seen+\"+\"\nEnd if\nEnd for\n"
							  "While (array_size($a)>1)\narray_elements_delete($a;array_size($a))\nalert_show(\"down\";value_to_text(array_size($a)))\nEnd while\n$n:=array_size($a)";
	const struct {
		const char* fWhat;
		std::function<void(CommandCallBlock&)> fOnBlock;
	} cases[] = {
		{ "a debug log from the third turn on",
			[&](CommandCallBlock& ioBlock) {
				if (turnIs(ioBlock, "3"))
					fRoot->SetDebugLogger(logger.Get());
			} },
		{ "a debug log switched on and off twice, going up and down",
			[&](CommandCallBlock& ioBlock) {
				if (turnIs(ioBlock, "2") || turnIs(ioBlock, "4"))
					fRoot->SetDebugLogger(logger.Get());
				if (turnIs(ioBlock, "5") || turnIs(ioBlock, "3"))
					fRoot->SetDebugLogger(nullptr);
			} },
		{ "array_size's body replaced at the fourth turn",
			[&](CommandCallBlock& ioBlock) {
				if (turnIs(ioBlock, "4"))
					sHandlers[compiled::kArraySizeCommand - 1] = [](CommandCallBlock& ioOther) {
						sReplaced += "size;";
						SetResultLong(ioOther, 1);
					};
			} },
		{ "the insert's body replaced at the third turn",
			[&](CommandCallBlock& ioBlock) {
				if (turnIs(ioBlock, "3"))
					sHandlers[compiled::kArrayInsertCommand - 1] = [](CommandCallBlock&) { sReplaced += "insert;"; };
			} },
		{ "an error raised at the fourth turn",
			[&](CommandCallBlock& ioBlock) {
				if (turnIs(ioBlock, "4"))
					ThrowSyntaxError(fContext.Get(), kErrorNoSuchDatabaseMethod, 0);
			} },
	};
	std::string logged;
	for (const auto& c : cases)
		for (bool catchErrors : { false, true }) {
			SCOPED_TRACE(std::string(c.fWhat) + (catchErrors ? " (error method)" : " (no error method)"));
			std::string outcomes[2];
			for (int road = 0; road < 2; ++road) {
				logger->fSeen.clear();
				sReplaced.clear();
				fOnBlock = c.fOnBlock;
				outcomes[road] = RunOnce(kText, road == 1, catchErrors).Text() + "log: " + logger->fSeen + "\nreplaced: " + sReplaced;
				fOnBlock = nullptr;
				sHandlers = original;
				fRoot->SetDebugLogger(nullptr);
			}
			EXPECT_EQ(outcomes[1], outcomes[0]);
			logged += outcomes[1];
		}
	// What the cases are for happened: the steps were logged, the new bodies ran.
	EXPECT_NE(logged.find(std::to_string(compiled::kArraySizeCommand) + ";"), std::string::npos) << logged;
	EXPECT_NE(logged.find(std::to_string(compiled::kArrayDeleteCommand) + ";"), std::string::npos) << logged;
	EXPECT_NE(logged.find("size;"), std::string::npos) << logged;
	EXPECT_NE(logged.find("insert;"), std::string::npos) << logged;
}

// Text results of one line serving as the buffers of the next lines' results: results of
// every length around the rooms the buffers come in (and past the largest kept), stored,
// appended to in place, compared with the results before them, shared with a variable, and
// an error part way through.
TEST_F(CommandKernelsTest, TextResultsMadeInTheBuffersOfEarlierOnesLeaveWhatTheWalkLeaves)
{
	const std::string letters = "$w:=\"abcdefghijklmnopqrstuvwxyz\"\n$w:=$w+$w+$w\n";
	const std::string texts[] = {
		// Each length from 0 to 78 in turn, each result kept and joined with the one before.
		letters + "$all:=\"\"\n$prev:=\"\"\n$same:=0\nFor ($i;0;78)\n$s:=text_substring($w;1+$i%5;$i)\n$same:=$same+Num(text_substring($w;1+$i%5;$i)=$prev)\n$all:=$all+text_substring($s;2;3)+\",\"+$s\n$prev:=$s\nEnd for",
		// The lengths going down and up again; a result appended to once stored.
		letters + "$all:=\"\"\nFor ($i;1;40)\n$n:=(($i*7)%19)*4\n$x:=text_substring($w;$i;$n)\n$x:=$x+\"!\"+value_to_text($n)\n$all:=$all+$x+text_uppercase(text_substring($x;1;2))\nEnd for",
		// Numbers' texts of growing and shrinking length, whole and real, in one line.
		"$all:=\"\"\nFor ($i;1;30)\n$v:=$i*$i*$i*$i*$i*(1-2*($i%2))\n$t:=value_to_text($v)+\"|\"+value_to_text($i/7)+\"|\"+value_to_text($v/1000)\n$all:=$all+$t+\";\"+value_to_text(text_length($t))\nEnd for",
		// A result sharing its buffer with the variable it was read from, then the variable
		// changed in place.
		"$t:=\"abc\"\n$all:=\"\"\nFor ($i;1;12)\n$c:=value_to_text($t)+text_substring($t;$i%3;2)\n$t:=$t+value_to_text($i%10)\n$all:=$all+$c+\"/\"+$t\nEnd for",
		// A kind the site refuses mid-loop after texts were made: the error and what was left.
		letters + "$all:=\"\"\nFor ($i;1;9)\nIf ($i=6)\n$v:=boolean_true\nElse\n$v:=text_substring($w;$i;$i*3)\nEnd if\n$all:=$all+text_substring($v;2)+value_to_text(text_length($v))\nEnd for\n$after:=1",
	};
	ExpectEachLeavesWhatBodiesLeave(texts);
}

// Patterns of 1 to 17 units cut from texts of 8 to 65 (both sides of the longest short
// pattern and text), searched and replaced from every place: matching there in the other
// case, failing only at their last unit, matching only after a near miss, a control at their
// first or last unit; the answers the bodies' collator search gives.
TEST_F(CommandKernelsTest, ShortPatternsAtEveryPlaceLeaveWhatTheCollatorLeaves)
{
	const std::string base = "$w:=\"abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-=.,;\"\n$tab:=text_from_character_code(9)\n";
	const std::string texts[] = {
		base + "$all:=\"\"\nFor ($len;1;17)\nFor ($n;8;65;3)\n$t:=text_substring($w;1;$n)\nFor ($at;1;$n-$len+2)\n"
			   "$p:=text_uppercase(text_substring($t;$at;$len))\n$q:=text_substring($p;1;$len-1)+\"#\"\n"
			   "$all:=$all+value_to_text(text_find($p;$t))+\".\"+value_to_text(text_find($q;$t))+\".\"+value_to_text(text_find($p;$t;$at+1))+\",\"\n"
			   "End for\nEnd for\nEnd for",
		// The pattern's first unit standing many times before its match; repeated matches.
		"$all:=\"\"\nFor ($len;2;16)\n$p:=\"\"\nFor ($k;1;$len-1)\n$p:=$p+\"a\"\nEnd for\n$p:=$p+\"B\"\n$t:=\"\"\nFor ($n;1;50)\n$t:=$t+\"A\"\n"
		"If ($n>=$len)\n$all:=$all+value_to_text(text_find($p;$t+\"b\"))+\":\"+text_replace($t+\"b\"+$t+\"b\";$p;\"-\")+\",\"\nEnd if\nEnd for\nEnd for",
		// A control at a pattern's first or last unit, patterns of 4 to 16 units.
		base + "$all:=\"\"\nFor ($len;4;16)\n$t:=text_substring($w;1;20)+$tab+text_substring($w;1;20)+$tab\n"
			   "$head:=$tab+text_substring($w;1;$len-1)\n$tail:=text_substring($w;21-$len+1;$len-1)+$tab\n"
			   "$all:=$all+value_to_text(text_find($head;$t))+\".\"+value_to_text(text_find($tail;$t))+\".\"+text_replace($t;$tail;\"+\")+\",\"\nEnd for",
	};
	ExpectEachLeavesWhatBodiesLeave(texts);
}

namespace {

// The kernel commands' syntaxes with text_length made unavailable.
bool LengthUnavailableOverKernels(int32_t inCommand, const uBYTE** outBuffer, int32_t* outSize, bool* outAvailable)
{
	return inCommand == kLengthCommand ? LengthUnavailable(inCommand, outBuffer, outSize, outAvailable) : ProvideKernelSyntax(inCommand, outBuffer, outSize, outAvailable);
}

// A text_length body of its own: the length and a thousand.
void LengthAndAThousand(CommandCallBlock& ioBlock)
{
	VString text;
	if (ioBlock.count == 1 && ioBlock.params && ioBlock.params[0] && LanguageValueToString(*ioBlock.params[0], text))
		SetResultLong(ioBlock, text.GetLength() + 1000);
}

} // namespace

// Call sites of kernel commands (nested three deep, in joins, a real's text with a format)
// between two of whose calls a syntax provider is installed (made before the run: its own
// generation is older than what the sites kept) or a body replaced: every call after the
// change answers as the walk answers, errors where the walk raises them, with and without an
// error method.
TEST_F(CommandKernelsTest, SitesBetweenWhoseCallsTheSyntaxOrTheBodyChangesLeaveWhatTheWalkLeaves)
{
	const std::string text =
		"$t:=\"abcdefgh\"\n$n:=0\n$s:=\"\"\nFor ($i;1;6)\n$n:=$n+text_length($t)\n"
		"$s:=$s+text_substring($t;$i;2)+value_to_text($i*1.5)+text_uppercase(text_substring($t;text_length($t)-$i))\n"
		"$s:=$s+value_to_text($i/4;\"##0.00\")+value_to_text(text_length(text_substring(value_to_text($i*111);2)))\n"
		"alert_show(\"turn\")\nEnd for\n$after:=$n";
	EXPECT_EQ(WalkedLinesOf(text), std::vector<std::string>{});
	VCommandSyntaxDouble same(&ProvideKernelSyntax);
	VCommandSyntaxDouble lengthOff(&LengthUnavailableOverKernels);
	const LanguageCommandProc original = fHandlers[size_t(kLengthCommand - 1)];
	struct Case {
		const char* fWhat;
		std::function<void(int)> fAtTurn; // after the alert of each turn
		bool fRaises;
	};
	const Case cases[] = {
		{ "another provider with the same answers", [&](int inTurn) {
			 if (inTurn == 2)
				 CommandSyntaxProviderSlot().Install(&same);
		 },
			false },
		{ "text_length made unavailable, then back", [&](int inTurn) {
			 if (inTurn == 2)
				 CommandSyntaxProviderSlot().Install(&lengthOff);
			 else if (inTurn == 4)
				 CommandSyntaxProviderSlot().Install(&sKernelSyntax);
		 },
			true },
		{ "text_length's body replaced, then back", [&](int inTurn) {
			 if (inTurn == 2 || inTurn == 4)
				 fHandlers[size_t(kLengthCommand - 1)] = inTurn == 2 ? &LengthAndAThousand : original;
		 },
			false },
	};
	for (const Case& c : cases) {
		for (bool catchErrors : { false, true }) {
			SCOPED_TRACE(std::string(c.fWhat) + (catchErrors ? " (error method)" : " (no error method)"));
			std::string outcomes[2];
			for (bool compiled : { false, true }) {
				int turn = 0;
				fOnAlert = [&](const std::string&) { c.fAtTurn(++turn); };
				SetBodiesRunKernels(compiled);
				outcomes[compiled] = RunOnce(text, compiled, catchErrors).Text();
				fOnAlert = nullptr;
				CommandSyntaxProviderSlot().Install(&sKernelSyntax);
				fHandlers[size_t(kLengthCommand - 1)] = original;
			}
			SetBodiesRunKernels(true);
			EXPECT_EQ(outcomes[1], outcomes[0]);
			// The change is seen: an error raised where the walk raises it, else the run's end.
			EXPECT_EQ(outcomes[0].find("error") != std::string::npos, c.fRaises) << outcomes[0];
			EXPECT_EQ(outcomes[0].find("code 0") == 0, catchErrors || !c.fRaises) << outcomes[0];
		}
	}
}

// Kernel call sites between two of whose calls a debug log is started, then stopped: the log
// records each command call made while it is on (the objects' makers among them), as the
// walk's calls are recorded, and the values are the walk's.
TEST_F(CommandKernelsTest, SitesBetweenWhoseCallsADebugLogStartsRecordWhatTheWalkRecords)
{
	struct Stop {
		VDBLanguageRoot* fRoot;
		~Stop() { fRoot->SetDebugLogger(nullptr); }
	} stop{ fRoot.Get() };
	// Objects made of two pairs and of five (past a memo key's arguments) among the calls.
	const std::string text = "$t:=\"abcdefgh\"\n$n:=0\n$s:=\"\"\nFor ($i;1;6)\n$n:=$n+text_length($t)\n$s:=$s+text_substring($t;$i;2)+value_to_text($i*1.5)\n"
		"$o:=object_create(\"a\";$i;\"b\";\"x\"+$t)\n$p:=object_create(\"a\";1;\"b\";2;\"c\";3;\"d\";$i;\"e\";$t)\nalert_show(\"turn\")\nEnd for\n$after:=$n";
	std::string outcomes[2];
	for (bool compiled : { false, true }) {
		VRefPtr<CommandNumberLogger> logger(new CommandNumberLogger, false);
		int turn = 0;
		fOnAlert = [&](const std::string&) {
			++turn;
			if (turn == 2)
				fRoot->SetDebugLogger(logger.Get());
			else if (turn == 4)
				fRoot->SetDebugLogger(nullptr);
		};
		outcomes[compiled] = RunOnce(text, compiled, false).Text() + " log " + logger->fSeen;
		fOnAlert = nullptr;
		fRoot->SetDebugLogger(nullptr);
	}
	EXPECT_EQ(outcomes[1], outcomes[0]);
	// Two turns' calls recorded (the alert that stops the log among them).
	EXPECT_NE(outcomes[0].find(" log " + std::to_string(kLengthCommand) + ";"), std::string::npos) << outcomes[0];
	EXPECT_NE(outcomes[0].find(";1471;1471;"), std::string::npos) << outcomes[0];
}

// The kernels the number road answers itself (a length in a sum and in a condition, roundings,
// an absolute value) at sites between whose calls a debug log starts and stops, or a body is
// replaced and put back: the log records their calls, the new bodies answer, as in the walk.
TEST_F(CommandKernelsTest, OperandKernelsFollowADebugLogAndReplacedBodies)
{
	VRefPtr<CommandNumberLogger> logger(new CommandNumberLogger, false);
	const LanguageCommandProc length = fHandlers[size_t(kLengthCommand - 1)];
	const LanguageCommandProc rounding = fHandlers[size_t(compiled::kMathRoundCommand - 1)];
	struct Restore {
		VDBLanguageRoot* fRoot;
		~Restore() { fRoot->SetDebugLogger(nullptr); }
	} restore{ fRoot.Get() };
	const std::string text = "$t:=\"abcdefgh\"\n$n:=0\n$x:=1000\n$seen:=\"\"\nFor ($i;1;6)\n$n:=$n+text_length($t)+math_round($i/3;2)+math_absolute(-$i)\n"
							 "$x:=math_truncate($x/3;0)\nIf (text_length($t)>4)\n$seen:=$seen+\"+\"\nEnd if\nIf (math_round($x;-1)>=30)\n$seen:=$seen+\"r\"\nEnd if\n"
							 "alert_show(\"turn\")\nEnd for\n$after:=$n";
	const std::vector<TurnCase> cases = {
		{ "a debug log from the second turn to the fourth",
			[&](int inTurn) {
				if (inTurn == 2 || inTurn == 4)
					fRoot->SetDebugLogger(inTurn == 2 ? logger.Get() : nullptr);
			} },
		{ "text_length's body replaced at the second turn, back at the fourth",
			[&](int inTurn) {
				if (inTurn == 2 || inTurn == 4)
					fHandlers[size_t(kLengthCommand - 1)] = inTurn == 2 ? &LengthAndAThousand : length;
			} },
		{ "math_round's body replaced at the third turn",
			[&](int inTurn) {
				if (inTurn == 3)
					fHandlers[size_t(compiled::kMathRoundCommand - 1)] = [](CommandCallBlock& ioBlock) { SetResultReal(ioBlock, 100); };
			} },
	};
	const std::string seen = ExpectTurnCasesSameBothWays(text, cases, *logger, [&] {
		fHandlers[size_t(kLengthCommand - 1)] = length;
		fHandlers[size_t(compiled::kMathRoundCommand - 1)] = rounding;
	});
	// What the cases are for happened: the calls were logged, the new bodies answered.
	EXPECT_NE(seen.find("log " + std::to_string(kLengthCommand) + ";"), std::string::npos) << seen;
	EXPECT_NE(seen.find(";" + std::to_string(compiled::kMathRoundCommand) + ";"), std::string::npos) << seen;
	EXPECT_NE(seen.find("\nn 1 76 #"), std::string::npos) << seen;
	EXPECT_NE(seen.find("\nn 1 2076 #"), std::string::npos) << seen; // a thousand more a length, two turns
	EXPECT_NE(seen.find("\nn 1 371 #"), std::string::npos) << seen; // a hundred a rounding from the fourth turn
}

// "$w:=text_lowercase($w)" and its upper case, the text changed in its variable, at lines
// between whose runs a debug log starts and stops, or text_lowercase's body is replaced and put
// back, or an error is raised: the log records each call, the new body answers, the run ends or
// goes on as the walk's.
TEST_F(CommandKernelsTest, TextsChangedInTheirVariableFollowADebugLogAndReplacedBodies)
{
	VRefPtr<CommandNumberLogger> logger(new CommandNumberLogger, false);
	const LanguageCommandProc lowercase = fHandlers[14 - 1];
	struct Restore {
		VDBLanguageRoot* fRoot;
		~Restore() { fRoot->SetDebugLogger(nullptr); }
	} restore{ fRoot.Get() };
	const std::string text = "$t:=\"AbCdEfGh\"\n$s:=\"\"\nFor ($i;1;6)\n$w:=text_substring($t;1;$i)+\"Xy\"\n$w:=text_lowercase($w)\n$s:=$s+$w\n$w:=text_uppercase($w)\n$s:=$s+$w+\",\"\n"
							 "alert_show(\"turn\")\nEnd for\n$after:=$s";
	const std::vector<TurnCase> cases = {
		{ "a debug log from the second turn to the fourth",
			[&](int inTurn) {
				if (inTurn == 2 || inTurn == 4)
					fRoot->SetDebugLogger(inTurn == 2 ? logger.Get() : nullptr);
			} },
		{ "text_lowercase's body replaced at the second turn, back at the fourth",
			[&](int inTurn) {
				if (inTurn == 2 || inTurn == 4)
					fHandlers[14 - 1] = inTurn == 2 ? [](CommandCallBlock& ioBlock) { SetResultString(ioBlock, VString("new")); } : lowercase;
			} },
		{ "an error raised at the third turn",
			[&](int inTurn) {
				if (inTurn == 3)
					ThrowSyntaxError(fContext.Get(), kErrorNoSuchDatabaseMethod, 0);
			} },
	};
	const std::string seen = ExpectTurnCasesSameBothWays(text, cases, *logger, [&] { fHandlers[14 - 1] = lowercase; });
	// What the cases are for happened: the calls were logged, the new body answered.
	EXPECT_NE(seen.find(";14;13;41;"), std::string::npos) << seen;
	EXPECT_NE(seen.find("newNEW,"), std::string::npos) << seen;
	EXPECT_NE(seen.find("axyAXY,"), std::string::npos) << seen;
}

// Errors a command or a callee leaves on the task's error context, before, between and after
// kernel calls (in a line, a loop, a callee's result): the next call reports them as the walk's
// body does, with and without an error method.
TEST_F(CommandKernelsTest, ErrorsLeftOnTheTaskBeforeAKernelCallAreReportedAsTheWalkReportsThem)
{
	AddMethod("pushes", "$0:=1\nalert_show(\"push\")");
	fOnAlert = [&](const std::string& inWhich) {
		if (inWhich != "push")
			return;
		ulmo::VRefPtr<ulmo::VErrorBase> error(new ulmo::VErrorBase(ulmo::MakeVError(ulmo::MakeOsType("test"), 7)), false);
		ulmo::VErrorTaskContext::GetCurrent()->PushError(error.Get());
	};
	const std::string texts[] = {
		"$t:=\"abc\"\n$n:=text_length($t)\nalert_show(\"push\")\n$m:=text_length($t)+1\n$k:=text_length($t)",
		"$t:=\"abc\"\n$n:=0\nFor ($i;1;3)\n$n:=$n+text_length($t)\nIf ($i=2)\nalert_show(\"push\")\nEnd if\n$u:=text_uppercase($t)\nEnd for",
		"$t:=\"abc\"\n$n:=text_length($t)\n$a:=pushes+text_length($t)\n$b:=text_uppercase($t)",
		"$t:=\"abc\"\n$u:=text_uppercase($t)\n$a:=text_length($t)+pushes+text_length(text_substring($t;2))\n$x:=math_truncate($a/2;0)",
	};
	ExpectEachLeavesWhatBodiesLeave(texts);
	fOnAlert = nullptr;
}

// One method's code run in turn by two processes whose tables hold different bodies for
// text_length: each run answers with its own process's body, although the method keeps the
// verdicts its call sites found in the other from run to run.
TEST_F(CommandKernelsTest, SitesFoundInOneProcessServeAnotherWithItsOwnBodies)
{
	std::vector<LanguageCommandProc> others = fHandlers;
	others[size_t(kLengthCommand - 1)] = &LengthAndAThousand;
	SetLanguageCommandTables({ others.data(), int32_t(others.size()) }, { others.data(), int32_t(others.size()) });
	VRefPtr<VDBLanguageContext> other = NewProcess();
	ASSERT_TRUE(other);
	auto* otherInterpreted = dynamic_cast<VDBLanguageContext_interpreted*>(other->GetInterpretedContext());
	ASSERT_NE(otherInterpreted, nullptr);
	// Back to the first process's tables before any run: nothing moves the direct roads' epoch
	// between the runs.
	SetLanguageCommandTables({ fHandlers.data(), int32_t(fHandlers.size()) }, { fHandlers.data(), int32_t(fHandlers.size()) });
	SetMethodCompilationEnabled(true);
	std::string text = "$t:=\"abcdefgh\"\r$n:=0\rFor ($i;1;3)\r$n:=$n+text_length($t)\rEnd for\r$m:=text_length($t)";
	VRefPtr<VQzTokens> tokens(TokenizeText(VString(text.c_str()), 0), false);
	ASSERT_TRUE(tokens);
	auto runIn = [&](VDBLanguageContext& ioContext, VDBLanguageContext_interpreted& ioInterpreted) {
		fLocals = VRefPtr<VQzVariables>(new VQzVariables(true), false);
		SetLanguageErrorCode(&ioContext, 0);
		calcblock frame(&ioContext, nullptr, 0, nullptr);
		calcblock* previous = ioContext.SwapCurrentFrame(&frame);
		const int16_t code = ioInterpreted.ExecuteMethodTokens(frame, tokens.Get(), nullptr, 0, fLocals.Get());
		ioContext.SwapCurrentFrame(previous);
		return "code " + std::to_string(code) + " n " + Local("n") + " m " + Local("m");
	};
	EXPECT_EQ(runIn(*fContext, *fInterpreted), "code 0 n 24 m 8");
	EXPECT_EQ(runIn(*other, *otherInterpreted), "code 0 n 3024 m 1008");
	EXPECT_EQ(runIn(*fContext, *fInterpreted), "code 0 n 24 m 8");
	EXPECT_EQ(runIn(*other, *otherInterpreted), "code 0 n 3024 m 1008");
}

// The spare buffers kept for kernels' text results: only a text's own small buffer is kept, at
// most kMost of them; one is given only for a room its block takes, the last kept first (the
// rooms between those of one block: VStringBufferCache.ARefittedBufferServesTheRoomItsBlockHolds).
TEST(KernelTextSpares, KeepOnlyOwnSmallBuffersAndGiveOnesThatFit)
{
	auto makeText = [](ulmo::VIndex inCapacity, ulmo::VIndex inLength, std::vector<std::array<uBYTE, ulmo::VInlineString::kSize>>& ioRecords) -> void* {
		ulmo::UniChar* buffer = ulmo::VInlineString::NewBuffer(inCapacity);
		for (ulmo::VIndex i = 0; i < inLength; ++i)
			buffer[i] = ulmo::UniChar('a' + i % 26);
		buffer[inLength] = 0;
		ioRecords.emplace_back();
		ulmo::VInlineString::InitWithBuffer(ioRecords.back().data(), buffer, inLength);
		return ioRecords.back().data();
	};
	std::vector<std::array<uBYTE, ulmo::VInlineString::kSize>> records;
	records.reserve(32);
	KernelTextSpares spares;
	// Empty and shared texts and those past the largest room stay where they are.
	alignas(8) uBYTE empty[ulmo::VInlineString::kSize];
	ulmo::VInlineString::InitEmpty(empty);
	EXPECT_FALSE(spares.Keep(empty));
	void* shared = makeText(5, 5, records);
	alignas(8) uBYTE sharer[ulmo::VInlineString::kSize];
	ulmo::VInlineString::InitCopy(sharer, shared);
	EXPECT_FALSE(spares.Keep(shared));
	ulmo::VInlineString::Release(sharer);
	void* large = makeText(KernelTextSpares::kLargest + 1, 3, records);
	EXPECT_FALSE(spares.Keep(large));
	EXPECT_EQ(spares.Count(), 0);
	ulmo::VInlineString::Release(large);
	// The shared one is its own now.
	ASSERT_TRUE(spares.Keep(shared));
	const ulmo::UniChar* const kept = ulmo::VInlineString::GetBuffer(shared);
	// A room its block does not take: none given.
	EXPECT_EQ(spares.Take(9), nullptr);
	ulmo::UniChar* given = spares.Take(5);
	EXPECT_EQ(given, kept);
	EXPECT_EQ(ulmo::VString::GetBufferCapacity(given), 5);
	EXPECT_EQ(spares.Count(), 0);
	ulmo::VString::ReleaseBuffer(given);
	// At most kMost kept; the last kept given first among those that fit.
	std::vector<const ulmo::UniChar*> buffers;
	for (int32_t i = 0; i < KernelTextSpares::kMost + 2; ++i) {
		void* record = makeText(i % 2 == 0 ? 3 : 20, 2, records);
		const bool keptNow = spares.Keep(record);
		EXPECT_EQ(keptNow, i < KernelTextSpares::kMost) << i;
		if (keptNow)
			buffers.push_back(ulmo::VInlineString::GetBuffer(record));
		else
			ulmo::VInlineString::Release(record);
	}
	EXPECT_EQ(spares.Count(), KernelTextSpares::kMost);
	given = spares.Take(3);
	EXPECT_EQ(given, buffers[size_t(KernelTextSpares::kMost - 2)]);
	ulmo::VString::ReleaseBuffer(given);
	given = spares.Take(20);
	EXPECT_EQ(given, buffers[size_t(KernelTextSpares::kMost - 1)]);
	ulmo::VString::ReleaseBuffer(given);
	// Moved whole; the rest freed by Clear.
	KernelTextSpares moved;
	moved = std::move(spares);
	EXPECT_EQ(spares.Count(), 0);
	EXPECT_EQ(moved.Count(), KernelTextSpares::kMost - 2);
	moved.Clear();
	EXPECT_EQ(moved.Count(), 0);
	EXPECT_EQ(moved.Take(1), nullptr);
}

// A record let go (a store's old text): its own small buffer kept, emptied when given for its
// very room; a shared one released with its sharer's text as it was, a large one freed, and so
// is one met when kMost are kept.
TEST(KernelTextSpares, KeepOrReleaseKeepsOnlyWhatKeepKeeps)
{
	auto makeText = [](ulmo::VIndex inCapacity, std::u16string_view inText, std::vector<std::array<uBYTE, ulmo::VInlineString::kSize>>& ioRecords) -> void* {
		ulmo::UniChar* buffer = ulmo::VInlineString::NewBuffer(inCapacity);
		std::copy(inText.begin(), inText.end(), buffer);
		buffer[inText.size()] = 0;
		ioRecords.emplace_back();
		ulmo::VInlineString::InitWithBuffer(ioRecords.back().data(), buffer, ulmo::sLONG(inText.size()));
		return ioRecords.back().data();
	};
	std::vector<std::array<uBYTE, ulmo::VInlineString::kSize>> records;
	records.reserve(32);
	KernelTextSpares spares;
	alignas(8) uBYTE empty[ulmo::VInlineString::kSize];
	ulmo::VInlineString::InitEmpty(empty);
	spares.KeepOrRelease(empty);
	void* shared = makeText(15, u"shared", records);
	alignas(8) uBYTE sharer[ulmo::VInlineString::kSize];
	ulmo::VInlineString::InitCopy(sharer, shared);
	spares.KeepOrRelease(shared);
	void* large = makeText(KernelTextSpares::kLargest + 1, u"large", records);
	spares.KeepOrRelease(large);
	EXPECT_EQ(spares.Count(), 0);
	EXPECT_EQ(ulmo::VString::GetBufferRefCount(ulmo::VInlineString::GetBuffer(sharer)), 1);
	EXPECT_EQ(ulmo::VInlineString::View(sharer), u"shared");
	// The sharer's alone now: kept, and given emptied for a room of its block, past one of
	// another block kept after it.
	spares.KeepOrRelease(sharer);
	void* other = makeText(40, u"other", records);
	spares.KeepOrRelease(other);
	ASSERT_EQ(spares.Count(), 2);
	EXPECT_EQ(spares.Take(3), nullptr);
	ulmo::UniChar* given = spares.Take(15);
	ASSERT_NE(given, nullptr);
	EXPECT_EQ(given, ulmo::VInlineString::GetBuffer(sharer));
	EXPECT_EQ(given[0], 0);
	EXPECT_EQ(ulmo::VString::GetBufferCapacity(given), 15);
	ulmo::VString::ReleaseBuffer(given);
	EXPECT_EQ(spares.Count(), 1);
	for (int32_t i = 1; i < KernelTextSpares::kMost; ++i)
		spares.KeepOrRelease(makeText(5, u"s", records));
	EXPECT_EQ(spares.Count(), KernelTextSpares::kMost);
	spares.KeepOrRelease(makeText(5, u"past", records)); // freed: the sanitizer build sees none lost
	EXPECT_EQ(spares.Count(), KernelTextSpares::kMost);
	spares.Clear();
}

// A table whose generation moves while a compiled run holds its variables found (a variable
// removed under the run, in each scope, between two turns of a loop): the run finds them again
// at their next read and reads what the walk reads, whether the variable was made again (after
// another made where its record went), left removed, or another of the table removed.
TEST_F(CompiledMethodTest, VariablesFoundAgainWhenTheirTableChangesUnderTheRun)
{
	const std::string text = "$a:=1\nvp:=2\n<>ip:=3\n$s:=0\nFor ($i;1;5)\n$s:=$s+$a+vp+<>ip\n$t:=$a*10+vp\nIf (<>ip=3)\n$u:=$s\nEnd if\nalert_show(\"x\")\nEnd for";
	struct Case {
		const char* fWhat;
		int fScope; // -1: the locals
		const char* fName;
		bool fMadeAgain;
		const char* fS; // $s at the end (null: an error stops the run)
	};
	const Case cases[] = {
		{ "a local made again", -1, "a", true, "42" },
		{ "a process variable made again", kProcessScope, "vp", true, "39" },
		{ "an interprocess variable made again", kInterprocessScope, "ip", true, "39" },
		{ "another local removed", -1, "u", false, "30" },
		{ "another process variable removed", kProcessScope, "other", false, "30" },
		{ "a local left removed", -1, "a", false, nullptr },
		{ "an interprocess variable left removed", kInterprocessScope, "ip", false, nullptr },
	};
	EXPECT_EQ(WalkedLinesOf(text), std::vector<std::string>{});
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fWhat);
		std::string outcomes[2];
		for (bool compiled : { false, true }) {
			VQzVariables* const process = fInterpreted->GetScopeVariables(kProcessScope, 0);
			uBYTE other[256];
			MakeVariableName(VString("other"), other);
			LanguageValue value{};
			SetRealValue(value, 0);
			process->StoreVariable(fContext->GetCollator(), other, &value);
			int turn = 0;
			fOnAlert = [&](const std::string&) {
				if (++turn != 2)
					return;
				VQzVariables* const table = c.fScope < 0 ? fLocals.Get() : fInterpreted->GetScopeVariables(uint8_t(c.fScope), 0);
				uBYTE name[256];
				MakeVariableName(VString(c.fName), name);
				const uint64_t generation = table->GetGeneration();
				ASSERT_EQ(table->RemoveVariables(nullptr, name), 1);
				EXPECT_NE(table->GetGeneration(), generation);
				if (!c.fMadeAgain)
					return;
				// Another variable first, where the removed record's memory likely went.
				uBYTE filler[256];
				MakeVariableName(VString("filler"), filler);
				SetRealValue(value, 1000);
				table->StoreVariable(fContext->GetCollator(), filler, &value);
				SetRealValue(value, c.fScope == kInterprocessScope ? 6 : 5);
				table->StoreVariable(fContext->GetCollator(), name, &value);
			};
			const RunOutcome outcome = RunOnce(text, compiled, false);
			fOnAlert = nullptr;
			outcomes[compiled] = outcome.Text();
			if (c.fS) {
				EXPECT_EQ(outcome.fCode, 0) << (compiled ? "compiled" : "walked");
				EXPECT_EQ(Local("s"), c.fS) << (compiled ? "compiled" : "walked");
			} else {
				EXPECT_NE(outcome.fCode, 0) << (compiled ? "compiled" : "walked");
			}
			for (int scope : { kProcessScope, kInterprocessScope })
				for (const char* name : { "vp", "ip", "other", "filler" }) {
					uBYTE pascal[256];
					MakeVariableName(VString(name), pascal);
					fInterpreted->GetScopeVariables(uint8_t(scope), 0)->RemoveVariables(nullptr, pascal);
				}
		}
		EXPECT_EQ(outcomes[1], outcomes[0]);
	}
}

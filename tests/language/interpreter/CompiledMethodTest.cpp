// Methods compiled into operations against the token walk: generated methods run both ways
// must leave the same variables (values, kinds and change counters) and the same errors
// (numbers, lines, offsets, and what an error method sees); the constructs that stay with
// the walk; code replaced between calls, in memory and in a structure.

#include "InterpretedHarness.h"
#include "support/SanitizerShare.h"

#include "database/application/VMethodList_resource.h"
#include "language/datasources/VDataSource.h"
#include "language/commands/CommandBodies.h"
#include "language/registry/CommandKernels.h"
#include "platform/base/VInlineString.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ResultSetters.h"
#include "language/context/LanguageServices.h"
#include "language/context/VCodeDescriptor.h"
#include "language/context/VKeptMethodRun.h"
#include "language/context/VMethodInfo_resource.h"
#include "language/interpreter/calcblock.h"
#include "language/interpreter/calculLink.h"
#include "language/interpreter/compiled/CompiledMethod.h"
#include "language/interpreter/compiled/CompiledMethodInternal.h"
#include "language/objects/CollectionMembers.h"
#include "language/objects/ConstantThemes.h"
#include "language/objects/VListSyntaxAnalyser.h"
#include "language/objects/VQzConstantsManager.h"
#include "language/objects/VQzMemberFunctions.h"
#include "language/interpreter/EvaluateError.h"
#include "language/interpreter/EvaluateSupport.h"
#include "language/interpreter/MethodExecState.h"
#include "language/interpreter/VDBLanguageContext_interpreted.h"
#include "language/tokens/VQzTokens.h"
#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"
#include "values/VLanguageParameterList.h"
#include "platform/engine/DBQzErrors.h"
#include "runtime/errors/VErrorQz.h"
#include "platform/base/IFiberScheduler.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VErrorBase.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VFile.h"
#include "platform/base/VFolder.h"
#include "platform/base/VMessage.h"
#include "platform/base/VTask.h"
#include "platform/base/VTaskMgr.h"
#include "platform/base/VTime.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/CPseudoResManager.h"
#include "runtime/memory/MemHandleRooms.h"
#include "runtime/tasks/VQzWorkerStopCheck.h"
#include "runtime/errors/VErrorQz.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"
#include "language/registry/DirectBodies.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "support/LanguageServiceDoubles.h"
#include "support/TempFolder.h"

#include <array>
#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <thread>

using ulmo::VRefPtr;
using ulmo::VString;
using ulmo::sWORD;
using ulmo::VTime;
using ulmo::ErrorOr;
using ulmo::VFailure;

namespace {
int sFieldReads = 0; // the test table's reads (FieldsInCompiledLines)

// Some of the collections' member functions, with their own bodies and syntaxes.
VQzMemberFunction* FindCollectionMember(const VString& inName)
{
	static const std::pair<const char*, VQzMemberFunctionBody> kBodies[] = {
		{ "push", &CollectionMembers::Push },
		{ "join", &CollectionMembers::Join },
		{ "insert", &CollectionMembers::Insert },
		{ "indexOf", &CollectionMembers::IndexOf },
		{ "orderBy", &CollectionMembers::OrderBy },
		{ "remove", &CollectionMembers::Remove },
		{ "pop", &CollectionMembers::Pop },
		{ "sum", &CollectionMembers::Sum },
		{ "max", &CollectionMembers::Max },
		{ "sort", &CollectionMembers::Sort },
		{ "copy", &CollectionMembers::Copy },
		{ "slice", &CollectionMembers::Slice },
		{ "lastIndexOf", &CollectionMembers::LastIndexOf },
		{ "unshift", &CollectionMembers::Unshift },
		{ "shift", &CollectionMembers::Shift },
		{ "distinct", &CollectionMembers::Distinct },
	};
	static const auto* sMembers = [] {
		auto* members = new std::vector<std::pair<VString, VRefPtr<VQzMemberFunction>>>;
		for (const auto& [name, body] : kBodies) {
			const MemberFunctionPrototype* prototype = GetCollectionMemberFunction(FindCollectionMemberFunction(name));
			members->emplace_back(VString(name), VRefPtr<VQzMemberFunction>(new VQzMemberFunction(body, VString(name), VString(prototype->fPrototype)), false));
		}
		return members;
	}();
	for (const auto& [name, function] : *sMembers)
		if (name.EqualToStringRaw(inName))
			return function.Get();
	return nullptr;
}
VCollectionMemberDouble sCollectionMembers{ &FindCollectionMember, NewCommandSyntaxGeneration() };
} // namespace

namespace {

// What one run left behind.
struct RunOutcome {
	int16_t fCode = 0;
	std::vector<std::string> fVariables; // "name kind value #counter"
	std::vector<std::string> fErrors; // from the error method, or the error that stopped the run
	int32_t fCommandCalls = 0; // of the commands that count their calls

	std::string Text() const
	{
		std::ostringstream out;
		out << "code " << fCode << " commands " << fCommandCalls << "\n";
		for (const std::string& line : fVariables)
			out << line << "\n";
		for (const std::string& line : fErrors)
			out << "error " << line << "\n";
		return out.str();
	}
};

class CompiledMethodTest : public InterpretedTest {
protected:
	void TearDown() override
	{
		CollectionMemberFinderSlot().Install(fSavedMembers);
		SetMethodCompilationEnabled(true);
		// What a run left on the task's errors is not the next test's.
		ulmo::VErrorTaskContext::GetCurrent()->FlushErrors();
		InterpretedTest::TearDown();
	}

	// Runs the text with or without compilation; with inCatch an error method records what it
	// is shown and the run goes on.
	RunOutcome RunOnce(const std::string& inText, bool inCompiled, bool inCatch)
	{
		SetMethodCompilationEnabled(inCompiled);
		RunOutcome outcome;
		const int32_t commandCalls = sCommandCalls;
		VQzVariables* process = fInterpreted->GetScopeVariables(kProcessScope, 0);
		sHook = [&](CommandCallBlock& ioBlock) {
			if (fOnBlock)
				fOnBlock(ioBlock);
			VString which;
			if (ioBlock.count < 1 || !LanguageValueToString(*ioBlock.params[0], which))
				return;
			if (which != VString("e")) {
				if (fOnAlert)
					fOnAlert(which.ToUTF8());
				return;
			}
			outcome.fErrors.push_back(Variable(process, "Error") + " line " + Variable(process, "Error line") + " formula " + Variable(process, "Error formula"));
		};
		fContext->SetErrorMethodName(VString(inCatch ? "onError" : ""));
		fContext->SetCatchErrors(inCatch ? 1 : 0);
		// Start from no errors: the last errors stay from run to run until new ones are
		// recorded, and a run that ends on an error it does not record would show an earlier
		// run's, naming that run's freed buffers.
		ulmo::VErrorTaskContext::GetCurrent()->FlushErrors();
		fContext->RecordLastErrors();
		EXPECT_EQ(fContext->GetLastErrors(), nullptr);
		std::string text = inText;
		for (char& c : text)
			if (c == '\n')
				c = '\r';
		// Run() of the harness, keeping the tokens to tell which line an error names.
		ulmo::VRefPtr<VQzTokens> tokens(TokenizeText(VString(text.c_str()), 0), false);
		if (!tokens) {
			ADD_FAILURE() << "no tokens";
			return outcome;
		}
		fLocals = ulmo::VRefPtr<VQzVariables>(new VQzVariables(true), false);
		SetLanguageErrorCode(fContext.Get(), 0);
		calcblock frame(fContext.Get(), nullptr, 0, nullptr);
		calcblock* previous = fContext->SwapCurrentFrame(&frame);
		outcome.fCode = fInterpreted->ExecuteMethodTokens(frame, tokens.Get(), nullptr, 0, fLocals.Get());
		fContext->SwapCurrentFrame(previous);
		if (!inCatch && outcome.fCode != 0) {
			std::string where = "no error object";
			if (ulmo::VErrorContext* errors = fContext->GetLastErrors()) {
				for (const auto& error : errors->GetErrorStack()) {
					if (auto* eval = dynamic_cast<const VEvalErrorQz*>(error.Get())) {
						where = "offset " + std::to_string(eval->GetTokenOffset()) + " line " + std::to_string(LineOf(*tokens, eval->GetTokens()));
						break;
					}
				}
			}
			outcome.fErrors.push_back(where);
		}
		for (size_t i = 0; i < fLocals->GetCount(); ++i) {
			const VQzVariable* variable = fLocals->GetVariableAt(i);
			std::string name = variable->GetName().ToUTF8();
			outcome.fVariables.push_back(name + " " + std::to_string(variable->GetCell().fKind) + " " + Local(name) + " #" + std::to_string(variable->GetCounter()));
		}
		sHook = nullptr;
		outcome.fCommandCalls = sCommandCalls - commandCalls;
		return outcome;
	}

	// The line whose buffer an error of this run names; 0 for another buffer (a callee's or a
	// formula made on the way, which may be gone). The run's own buffers are alive from before
	// the run until this is asked, so only the buffer the error names can match.
	static int32_t LineOf(const VQzTokens& inCode, MemHandle inTokens)
	{
		for (int32_t n = 1; n <= inCode.GetCount(); ++n)
			if (inCode.GetBuffer(n) == inTokens)
				return n;
		return 0;
	}

	// The lines of a method text ("\n" between lines) that stay with the token walk, with why.
	static std::vector<std::string> WalkedLinesOf(const std::string& inText)
	{
		std::string text = inText;
		std::replace(text.begin(), text.end(), '\n', '\r');
		ulmo::VRefPtr<VQzTokens> tokens(TokenizeText(VString(text.c_str()), 0), false);
		if (!tokens) {
			ADD_FAILURE() << "no tokens: " << inText;
			return { "no tokens" };
		}
		return DescribeTokenWalkLines(*tokens);
	}

	void ExpectSameBothWays(const std::string& inText)
	{
		for (bool catchErrors : { false, true }) {
			SCOPED_TRACE(inText + (catchErrors ? "\n(error method)" : "\n(no error method)"));
			std::string walked = RunOnce(inText, false, catchErrors).Text();
			std::string compiled = RunOnce(inText, true, catchErrors).Text();
			ASSERT_EQ(compiled, walked);
		}
	}

	// Each of inTexts as ExpectSameBothWays, up to the first that fails.
	template <class Texts>
	void ExpectEachSameBothWays(const Texts& inTexts)
	{
		for (const auto& text : inTexts) {
			ExpectSameBothWays(text);
			if (HasFatalFailure())
				return;
		}
	}

	// Runs the check through the walk, then with compiled forms.
	template <class Check>
	void BothWays(Check inCheck)
	{
		for (bool compiled : { false, true }) {
			SCOPED_TRACE(compiled ? "compiled" : "walked");
			SetMethodCompilationEnabled(compiled);
			inCheck(compiled);
		}
	}

	// The method leaves the same picture both ways (with and without an error method), and each
	// local its value both ways in two runs one after the other (the second meets what the first
	// kept).
	template <class Locals> // pairs of a local's name and its value's text
	void ExpectSameAndLeavesTwice(const std::string& inText, const Locals& inLeft)
	{
		SCOPED_TRACE(inText);
		ExpectSameBothWays(inText);
		BothWays([&](bool) {
			for (int run = 0; run < 2; ++run) {
				ASSERT_EQ(Run(inText), 0);
				for (const auto& [local, value] : inLeft)
					EXPECT_EQ(Local(local), value) << local;
			}
		});
	}

	// A method whose every line compiles leaves the variable's value, walked and compiled, and
	// the same picture both ways, with and without an error method.
	void ExpectCompiledLeaves(const std::string& inText, const std::string& inVariable, const std::string& inValue)
	{
		SCOPED_TRACE(inText);
		EXPECT_EQ(WalkedLinesOf(inText), std::vector<std::string>{});
		BothWays([&](bool) {
			Run(inText);
			EXPECT_EQ(Local(inVariable), inValue);
		});
		ExpectSameBothWays(inText);
	}

	void SetUp() override
	{
		InterpretedTest::SetUp();
		fDb.AddMethodText("onError", "alert_show(\"e\")");
		fSavedMembers = CollectionMemberFinderSlot().Install(&sCollectionMembers);
	}
	ICollectionMemberFinder* fSavedMembers = nullptr;

	// A project method the tokenizer knows by name, with its code.
	void AddMethod(const std::string& inName, const std::string& inText)
	{
		fDatabase.AddMethod(VString(inName.c_str()));
		fDb.AddMethodText(inName, inText);
	}

	// What alert_show with another text than "e" does during RunOnce.
	std::function<void(const std::string&)> fOnAlert;
	// What every alert_show call does first during RunOnce, with the block its body is given.
	std::function<void(CommandCallBlock&)> fOnBlock;

	// The execution stack as what looks at it finds it: per entry its method and line, its
	// frame's parameters, table and caller value, whether the frame's current tokens are the
	// entry's line, and whether the entry's locals are its state's; then whether the running
	// frame is the top entry's and whether the serials increase along the chain.
	std::string StackPicture()
	{
		AStack* stack = fInterpreted->GetExecutionStack();
		std::ostringstream out;
		uint32_t serial = 0;
		bool increasing = true;
		for (size_t i = 0; i < stack->Count(); ++i) {
			const AStackEntry& entry = stack->At(i);
			const MethodExecState* state = entry.fState;
			VString name("-");
			if (entry.fDescriptor)
				entry.fDescriptor->GetName(name, false);
			out << name.ToUTF8() << ":" << state->fLine;
			increasing = increasing && entry.fSerial > serial;
			serial = entry.fSerial;
			if (const calcblock* frame = state->fFrame) {
				out << " p" << frame->GetParameterCount();
				if (frame->GetParameterCount() >= 1 && frame->GetParameters())
					out << "=" << DisplayValue((*frame->GetParameters())[1]);
				out << " t" << frame->GetDefaultTableNumber() << " c" << frame->GetCallerValue();
				out << (frame->GetCurrentTokens() == state->GetLineTokens(state->fLine) ? " @line" : " @other");
			} else {
				out << " no frame";
			}
			out << (entry.fLocals && entry.fLocals == state->fLocals ? " locals" : " no locals") << "\n";
		}
		const AStackEntry* top = stack->Top();
		out << (top && top->fState->fFrame == fContext->GetCurrentFrame() ? "running top" : "running other") << (increasing ? ", serials increase" : ", serials out of order") << "\n";
		return out.str();
	}

	// A recursion of "descend" from inTop, as the stack shows it while it runs: below the
	// outermost run, every caller waits at its call (line 3) with the next argument down, its
	// frame's current line that line, each with its locals; ioDeepest keeps the deepest seen.
	void ExpectDescentMade(int inTop, int& ioDeepest)
	{
		std::istringstream picture(StackPicture());
		std::vector<std::string> entries;
		for (std::string line; std::getline(picture, line);)
			entries.push_back(line);
		ASSERT_GE(entries.size(), 2u);
		EXPECT_EQ(entries.back(), "running top, serials increase");
		const int depth = int(entries.size()) - 2;
		ioDeepest = std::max(ioDeepest, depth);
		for (int k = 1; k <= depth; ++k) {
			const std::string& entry = entries[size_t(k)];
			SCOPED_TRACE(entry);
			EXPECT_EQ(entry.rfind("descend:", 0), 0u);
			EXPECT_NE(entry.find(" p1=" + std::to_string(inTop - (k - 1)) + " t0 c0 "), std::string::npos);
			EXPECT_NE(entry.find(" locals"), std::string::npos);
			EXPECT_EQ(entry.find("no locals"), std::string::npos);
			if (k < depth) {
				EXPECT_EQ(entry.rfind("descend:3 ", 0), 0u);
				EXPECT_NE(entry.find("@line"), std::string::npos);
			}
		}
	}
};

// Random methods over the operations the compiler takes and the lines it leaves to the walk:
// numbers, texts and booleans mixed so that operators fail, undefined variables, blocks and
// loops with counters of their own so that every run ends.
class MethodGenerator {
public:
	explicit MethodGenerator(uint32_t inSeed)
		: fRandom(inSeed)
	{}
	// Methods that also read and write their parameters $0 to $2 (a callee's body).
	void UseParameters(bool inUse) { fParameters = inUse; }
	// Methods that also call the methods "sum", "pick" and "point" (see CallsOfGeneratedLines).
	void UseCalls(bool inUse) { fCalls = inUse; }
	// Methods that also loop over collections and objects with For each.
	void UseForEach(bool inUse) { fForEach = inUse; }
	// With For each: collections of texts, booleans and mixed elements iterated too.
	void UseForEachCollections(bool inUse) { fForEachCollections = inUse; }
	// Methods whose expressions also call the commands value_to_text, text_substring and
	// text_length (see CommandCallsOfGeneratedLines).
	void UseCommands(bool inUse) { fCommands = inUse; }
	// Methods that also read and write an object's properties and a collection's elements
	// through object notation, and values through a pointer (the database must take dots).
	void UseObjectPaths(bool inUse) { fObjectPaths = inUse; }
	// With object paths: objects and collections made, shared between variables and called
	// through member functions inside expressions.
	void UseObjectValues(bool inUse) { fObjectValues = inUse; }
	// With object paths: elements and properties written by index and through paths, members
	// called without arguments, negated number literals.
	void UseElementWrites(bool inUse) { fElementWrites = inUse; }
	// Methods that also call commands writing out variables (text_find, regular expression
	// matches) and answering booleans, dates and times, into variables of every kind: typed
	// ones ($r real, $d date, $q boolean, $h time, $x text), an element of $e (longs), a
	// interprocess variable <>pos, process variables pv, pt and array pa, arrays $et (texts) and
	// $er (reals) (the method declares them); the texts searched are $txt's. Arrays are also
	// edited (inserts, deletes, sizes) and their elements written and read.
	void UseOutVariables(bool inUse) { fOutVariables = inUse; }
	// With commands: calls in commands' later arguments (after arguments the syntax may refuse,
	// before a variable or the star, failing), and For bounds that call commands (and methods
	// with calls).
	void UseLaterArguments(bool inUse) { fLaterArguments = inUse; }
	// Methods that also join texts with "+": pieces of every source (constants, empty ones,
	// locals, a process variable, parameters, call results, characters, a pointer's text,
	// numbers that refuse), stored into locals, the process variable, parameters, or back into
	// the variable the join starts from or contains.
	void UseJoins(bool inUse) { fJoins = inUse; }

	std::string Method()
	{
		fLines.clear();
		fDepth = 0;
		fCounter = 0;
		int count = Pick(3, 10);
		for (int i = 0; i < count; ++i)
			Statement();
		std::string text;
		for (const std::string& line : fLines)
			text += line + "\n";
		return text;
	}

private:
	int Pick(int inLow, int inHigh) { return std::uniform_int_distribution<int>(inLow, inHigh)(fRandom); }
	template <size_t N>
	const char* OneOf(const char* const (&inChoices)[N]) { return inChoices[size_t(Pick(0, int(N) - 1))]; }

	std::string Operand(int inDepth)
	{
		static const char* const kVariables[] = { "$a", "$b", "$c", "$s", "$t", "$f", "$u", "$A" };
		// The largest long only without calls (member calls included), parameters and out variables: a text repeated that
		// many times is a 4 GB operation, which those methods would meet too often.
		static const char* const kLiterals[] = { "0", "1", "2", "3", "7", "1.5", "0.25", "-4", "\"x\"", "\"ab\"", "\"\"", "2147483647" };
		const int lastLiteral = fCalls || fParameters || fObjectValues || fOutVariables ? 10 : 11;
		static const char* const kParameters[] = { "$0", "$1", "$2", "$1" };
		if (fCalls && inDepth < 2 && Pick(0, 4) == 0) {
			// Calls inside expressions, a process variable they change read around them.
			switch (Pick(0, 4)) {
				case 0: return "sum(" + Expression(inDepth + 1) + ";" + Expression(inDepth + 1) + ")";
				case 1: return "pick(" + Expression(inDepth + 1) + ";" + Expression(inDepth + 1) + ")";
				case 2: return "point(" + Expression(inDepth + 1) + ")";
				case 3: return "<>calls";
				default: return "sum(1;<>calls)";
			}
		}
		if (fCommands && inDepth < 2 && Pick(0, 3) == 0) {
			// Arguments of every kind, some the commands refuse; "!" makes text_length fail.
			switch (Pick(0, fLaterArguments ? 11 : 5)) {
				case 6: return "text_substring($s;text_length(" + Expression(inDepth + 1) + ");" + Expression(inDepth + 1) + ")";
				case 7: return "value_to_text(" + Expression(inDepth + 1) + ";text_substring(\"#0.0\";" + Expression(inDepth + 1) + "))";
				case 8: return "text_find(\"L\";" + Expression(inDepth + 1) + ";text_length(" + Expression(inDepth + 1) + ");$len;*)";
				case 9: return "text_replace(" + Expression(inDepth + 1) + ";\"l\";value_to_text(" + Expression(inDepth + 1) + "))";
				case 10: return "text_substring(" + Expression(inDepth + 1) + ";" + (fCalls ? "sum(" + Expression(inDepth + 1) + ";1)" : std::string("text_length(\"!\")")) + ")";
				case 11: return "text_find(\"b\";$s;1;$len;text_length(" + Expression(inDepth + 1) + "))";
				case 0: return "text_length(" + Expression(inDepth + 1) + ")";
				case 1: return "text_length(\"!\")";
				case 2: return "value_to_text(" + Expression(inDepth + 1) + ")";
				case 3: return "value_to_text(" + Expression(inDepth + 1) + ";" + OneOf((const char* const[]){ "\"#0.0\"", "2", "$s", "$a" }) + ")";
				case 4: return "text_substring(" + Expression(inDepth + 1) + ";" + Expression(inDepth + 1) + ")";
				default: return "text_substring($s;2;" + Expression(inDepth + 1) + ")";
			}
		}
		switch (Pick(0, inDepth > 1 ? 2 : 4)) {
			case 0:
			case 1: return fParameters && Pick(0, 2) == 0 ? kParameters[Pick(0, 3)] : kVariables[Pick(0, 7)];
			case 2: return kLiterals[Pick(0, lastLiteral)];
			case 3: return "(" + Expression(inDepth + 1) + ")";
			default: return Pick(0, 1) ? "$a" : "(" + Expression(inDepth + 1) + ")";
		}
	}

	std::string Expression(int inDepth = 0)
	{
		static const char* const kOperators[] = { "+", "-", "*", "/", "%", "<", ">", "=", "#", "<=", ">=", "&", "|", "\\", "^|" };
		std::string text = Pick(0, 8) == 0 ? "-" : "";
		text += Operand(inDepth);
		int count = Pick(0, 3);
		for (int i = 0; i < count; ++i)
			text += OneOf(kOperators) + Operand(inDepth);
		return text;
	}

	std::string Target()
	{
		static const char* const kTargets[] = { "$a", "$b", "$c", "$s", "$t", "$f", "$a", "$b" };
		static const char* const kParameters[] = { "$0", "$1", "$2", "$0", "$5" };
		if (fParameters && Pick(0, 2) == 0)
			return kParameters[Pick(0, 4)];
		return kTargets[Pick(0, 7)];
	}

	void Statement()
	{
		int choice = Pick(0, fDepth < 2 ? (fForEach ? 15 : 12) : 6);
		switch (choice) {
			case 0:
			case 1:
			case 2:
			case 3:
				fLines.push_back(fJoins && Pick(0, 1) == 0 ? JoinLine() : Target() + ":=" + Expression());
				break;
			case 4:
				if (fJoins && Pick(0, 3) != 0) {
					fLines.push_back(JoinLine());
					break;
				}
				// Text built up, which the compiler extends in place.
				fLines.push_back(Pick(0, 1) ? "$s:=$s+\"y\"" : "$t:=$t+$s");
				break;
			case 5:
				if (fOutVariables && Pick(0, 1) == 0) {
					fLines.push_back(OutVariableLine());
					break;
				}
				// Character indexes, pointers, a command, elements.
				if (fObjectValues && Pick(0, 1) == 0) {
					// Makers with pairs of every kind (an odd count, a name that is no text), a
					// member's result read on in the expression or refused by it, a reference shared.
					static const char* const kValues[] = { "$o:=object_create(\"n\";$a;\"t\";$s)", "$o:=object_create(\"n\";$a;\"t\")", "$o:=object_create($a;1)", "$b:=$o",
						"$l:=collection_create($a;object_create(\"k\";$b))", "$a:=$l.indexOf($b)", "$c:=$l.indexOf($s)+$a", "$f:=$l.push($a)+1", "$b:=$l.join(\",\")",
						"$l.push(object_create(\"x\";$a))", "$u:=$l", "$u.push($s)", "$f:=$o.n+$l.length", "$t:=$l[$a].k" };
					fLines.push_back(kValues[Pick(0, int(std::size(kValues)) - 1)]);
					break;
				}
				if (fElementWrites && Pick(0, 1) == 0) {
					// Indexes of every kind (past the end, below 0, halves, texts on collections,
					// numbers on objects), targets replaced, shared between variables or of no
					// kind that takes them.
					static const char* const kWrites[] = { "$l[$a]:=$s", "$l[$a+1]:=$b", "$l[$l.length]:=-$a", "$l[0]:=$l", "$l[$s]:=1", "$o[$s]:=$a", "$o[$a]:=$b", "$o.k[$a]:=$s",
						"$o.k.x:=-2", "$l[0].x:=$a", "$l[1][0]:=$s", "$m:=$l", "$m[2]:=$o", "$o.n:=$missing", "$l[$a]:=$missing", "$x:=$l.pop()", "$a:=$l.sum()", "$l.sort()", "$b:=$l.max()+-1.5",
						"$a[1]:=2", "$l:=collection_create(-1;-0.5)", "$o:=object_new(\"k\";collection_create($a))", "$l[0]:=$l[0].x", "$o.k:=$o.k[0]",
						"$q->{$a}:=$b", "$q->{$a+1}:=$s", "$q->{-$a}:=1", "$q->{$b/2}:=$a*2", "$q:=->$a", "$q:=->$r" };
					fLines.push_back(kWrites[Pick(0, int(std::size(kWrites)) - 1)]);
					break;
				}
				if (fObjectPaths && Pick(0, 1) == 0) {
					// Paths whose parts may be missing or of another kind, the object and the
					// collection replaced, a pointer written through.
					static const char* const kPaths[] = { "$b:=$o.n", "$s:=$s+$o.t", "$o.n:=$a", "$o.t:=$s", "$o.k.x:=$b", "$a:=$o.k.x", "$c:=$o[$s]", "$o:=object_new(\"n\";$a;\"k\";object_new(\"x\";$b))",
						"$a:=$l.length", "$b:=$l[$a]", "$l.push($a;$s)", "$l:=collection_create($b;$s)", "$p->:=$a", "$c:=$s[[$a]]", "$o.n:=$o.n+1", "$f:=$l[0]+$o.n" };
					fLines.push_back(kPaths[Pick(0, 15)]);
					break;
				}
				fLines.push_back(OneOf((const char* const[]){ "$c:=$s[[1]]", "$p:=->$a", "$b:=$p->", "alert_show(\"n\")", "$f:=$a{1}" }));
				break;
			case 6:
				if (fOutVariables) {
					fLines.push_back(OutVariableLine());
					break;
				}
				if (fCalls && Pick(0, 2) != 0) {
					// Calls as lines: results of every kind, errors inside, arguments the
					// operations leave to the walk, a result the walk assigns.
					switch (Pick(0, 5)) {
						case 0: fLines.push_back(Target() + ":=sum(" + Expression() + ";" + Expression() + ")"); break;
						case 1: fLines.push_back(Target() + ":=pick(" + Expression() + ";" + Expression() + ")"); break;
						case 2: fLines.push_back("sum(" + Expression() + ";" + Expression() + ")"); break;
						case 3: fLines.push_back("$p:=point(" + Expression() + ")"); break;
						case 4: fLines.push_back(Target() + ":=sum($s[[1]];" + Expression() + ")"); break;
						default: fLines.push_back(Target() + ":=pick"); break;
					}
					break;
				}
				fLines.push_back("// note");
				break;
			case 7:
			case 8: {
				fLines.push_back("If (" + Expression() + ")");
				Block();
				if (Pick(0, 1)) {
					fLines.push_back("Else");
					Block();
				}
				fLines.push_back("End if");
				break;
			}
			case 9: {
				std::string counter = "$w" + std::to_string(++fCounter);
				fLines.push_back(counter + ":=0");
				fLines.push_back("While (" + counter + "<" + std::to_string(Pick(0, 3)) + ")");
				Block();
				fLines.push_back(counter + ":=" + counter + "+1");
				fLines.push_back("End while");
				break;
			}
			case 10: {
				std::string counter = "$r" + std::to_string(++fCounter);
				fLines.push_back(counter + ":=0");
				fLines.push_back("Repeat");
				Block();
				fLines.push_back(counter + ":=" + counter + "+1");
				fLines.push_back("Until (" + counter + ">=" + std::to_string(Pick(1, 3)) + ")");
				break;
			}
			case 13:
			case 14:
			case 15: {
				// Over an object's values (numbers, texts, booleans), nothing, or a value that
				// is not iterable; with bounds and clauses, some of which fail; the loop
				// variable new, or one the lines around it read and change.
				static const char* const kIterated[] = { "object_new(\"a\";1;\"b\";2.5;\"c\";\"x\";\"d\";3;\"e\";(1=1))", "$l", "object_new", "$a", "object_new(\"k\";$a;\"j\";$s;\"m\";$b)", "$l" };
				static const char* const kBounds[] = { "", "", ";1", ";0;2", ";2;1", ";\"x\"" };
				static const char* const kClauses[] = { "", "", " While ($a<3)", " Until ($b>1)", " While (1)", " Until ($s=\"\")" };
				std::string variable = Pick(0, 2) == 0 ? OneOf((const char* const[]){ "$a", "$b", "$s" }) : "$e" + std::to_string(++fCounter);
				if (Pick(0, 2) == 0)
					fLines.push_back("$l:=object_new(\"p\";" + Expression() + ";\"q\";" + Expression() + ")");
				fLines.push_back(std::string("For each (") + variable + ";" + Iterated(kIterated) + OneOf(kBounds) + ")" + OneOf(kClauses));
				Block();
				fLines.push_back("End for each");
				break;
			}
			default: {
				std::string variable = "$k" + std::to_string(++fCounter);
				// A variable's bound is cut short: $a may hold 2147483647, and with an error
				// method a body whose lines fail runs every turn.
				static const char* const kBounds[] = { "1;3", "3;1;-1", "0;2;0.5", "1;$a%5", "1;\"z\"", "2;1", "1;2;\"s\"",
					// Bounds with calls: the start's, the end's and the step's made in that order.
					"1;text_length($s)", "text_length($s)-1;0;-1", "1;text_length(\"!\")", "text_length(value_to_text($a));1;-1", "\"x\";text_length(\"!\")", "1;text_length($s);text_length(\"a\")",
					"1;3;text_length($s)-4" };
				const int bound = Pick(0, fLaterArguments ? int(std::size(kBounds)) - 1 : 6);
				fLines.push_back("For (" + variable + ";" + kBounds[bound] + ")");
				Block();
				fLines.push_back("End for");
				break;
			}
		}
	}

	std::string JoinPiece()
	{
		static const char* const kPieces[] = { "\"x\"", "\"\"", "\"ab\"", "$s", "$t", "$s", "<>g", "$u", "$s[[1]]", "$p->", "value_to_text($a)", "text_substring($t;2)", "(\"q\"+$t)",
			"value_to_text(text_length($s))", "$a", "\"-\"", "$t+$s" };
		static const char* const kParameters[] = { "$1", "$2", "$0" };
		// Numbers seldom: each one refuses the join it meets.
		const char* piece = fParameters && Pick(0, 3) == 0 ? kParameters[Pick(0, 2)] : kPieces[Pick(0, Pick(0, 5) == 0 ? 16 : 13)];
		// Inside a loop no piece besides the target holds a text being built, and outside one at
		// most one a line, so that texts grow by what each turn adds, not by their own length
		// again each turn (a text doubled in a loop soon asks for gigabytes).
		static const std::set<std::string> kSmall = { "\"x\"", "\"\"", "\"ab\"", "\"-\"", "$a", "$s[[1]]", "value_to_text($a)", "value_to_text(text_length($s))" };
		const bool growing = !kSmall.count(piece);
		if (growing && (fDepth > 0 || ++fGrowingPieces > 1))
			return "\"x\"";
		return piece;
	}

	std::string JoinLine()
	{
		static const char* const kTargets[] = { "$s", "$t", "<>g", "$v", "$s" };
		static const char* const kParameters[] = { "$0", "$1", "$2" };
		const std::string target = fParameters && Pick(0, 2) == 0 ? kParameters[Pick(0, 2)] : kTargets[Pick(0, 4)];
		std::string text = target + ":=";
		fGrowingPieces = 0;
		const int count = Pick(2, Pick(0, 3) == 0 ? 19 : 6);
		// The target first (grown in place), among the pieces, or not at all.
		const int own = Pick(-1, count - 1);
		for (int i = 0; i < count; ++i) {
			if (i > 0)
				text += "+";
			text += i == own ? target : JoinPiece();
		}
		return text;
	}

	std::string OutVariableLine()
	{
		static const char* const kOut[] = { "$a", "$b", "$s", "$r", "$d", "$q", "$h", "$x", "$e{2}", "$e{$a}", "<>pos", "$new", "pv", "pa{1}", "$et{2}", "$er{$a}" };
		auto out = [&] { return std::string(OneOf(kOut)); };
		switch (Pick(0, 11)) {
			case 9: {
				// Arrays edited at every place, their sizes read in the lines around.
				static const char* const kEdits[] = { "$e", "pa", "$et", "$er", "$e", "$a" };
				const std::string array = OneOf(kEdits);
				switch (Pick(0, 4)) {
					case 0: return "array_elements_insert(" + array + ";" + Expression() + ")";
					case 1: return "array_elements_insert(" + array + ";" + Expression() + ";" + OneOf((const char* const[]){ "0", "1", "2", "-1", "$b" }) + ")";
					case 2: return "array_elements_delete(" + array + ";" + OneOf((const char* const[]){ "array_size(", "text_length(" }) + array + "))";
					case 3: return "array_elements_delete(" + array + ";" + Expression() + ";" + OneOf((const char* const[]){ "1", "2", "0", "$a" }) + ")";
					default: return "$c:=array_size(" + array + ")+" + Expression();
				}
			}
			case 10: {
				// Elements of typed arrays written and read: converted, refused, past the end.
				static const char* const kElements[] = { "$e{$a}", "$e{1}", "pa{2}", "pa{$a}", "$et{1}", "$et{$a}", "$er{2}", "$er{$a}" };
				const std::string element = OneOf(kElements);
				switch (Pick(0, 2)) {
					case 0: return element + ":=" + Expression();
					case 1: return element + ":=" + element + "+" + Expression();
					default: return "$c:=" + element + "+" + std::string(OneOf(kElements));
				}
			}
			case 11: {
				// Typed variables and process variables assigned values of every kind.
				static const char* const kTyped[] = { "$r", "$d", "$q", "$h", "$x", "pv", "pt" };
				const std::string typed = OneOf(kTyped);
				return Pick(0, 1) ? typed + ":=" + Expression() : typed + ":=" + typed + "+" + Expression();
			}
			case 0: return "$c:=text_find(\"b\";$txt;1;" + out() + ")";
			case 1: return "$c:=text_find(\"B\";\"abcb\";" + Expression() + ";" + out() + ";*)";
			case 2: return "$c:=text_regular_expression_match(\"(a|b)+\";$txt;1;" + out() + ";" + out() + ")";
			case 3: return "$c:=text_regular_expression_match(\"y\";" + Expression() + ";1;" + out() + ")";
			case 4: return out() + ":=boolean_not(" + Expression() + ")";
			case 5: return out() + ":=date_add(date_from_text(\"03/15/2020\");0;0;" + Expression() + ")";
			case 6: return out() + ":=time_from_text(" + OneOf((const char* const[]){ "\"01:02:03\"", "3661", "$txt" }) + ")";
			case 7: return "$c:=value_is_undefined(" + out() + ")";
			default: return "If (text_regular_expression_match(\"a\";$txt;1;" + out() + "))\n$c:=" + out() + "\nEnd if";
		}
	}

	template <size_t N>
	const char* Iterated(const char* const (&inIterated)[N])
	{
		static const char* const kCollections[] = { "collection_create(\"x\";\"ab\";\"\";\"ab\")", "collection_create((1=1);(1=0);(1=0);(1=1))",
			"collection_create(1;\"x\";(1=1);\"y\";2.5;\"y\")", "collection_create($s;$t;$s+\"z\")", "$m" };
		if (fForEachCollections && Pick(0, 1) == 0)
			return OneOf(kCollections);
		return OneOf(inIterated);
	}

	void Block()
	{
		++fDepth;
		int count = Pick(1, 3);
		for (int i = 0; i < count; ++i)
			Statement();
		--fDepth;
	}

	std::mt19937 fRandom;
	std::vector<std::string> fLines;
	int fDepth = 0;
	int fCounter = 0;
	bool fParameters = false;
	bool fCalls = false;
	bool fForEach = false;
	bool fForEachCollections = false;
	bool fCommands = false;
	bool fObjectPaths = false;
	bool fObjectValues = false;
	bool fElementWrites = false;
	bool fOutVariables = false;
	bool fLaterArguments = false;
	bool fJoins = false;
	int fGrowingPieces = 0;
};

} // namespace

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

namespace {

// The fields of a test table: [People]Name a text, [People]Age a real, [People]Gone not there.
class VPeopleFields : public IFieldAccess {
public:
	ErrorOr<void> ReadField(VDBLanguageContext*, int16_t inTable, int16_t inField, const FieldPath&, LanguageValue& outValue) override
	{
		++sFieldReads;
		if (inTable != 1 || inField > 2)
			return VFailure(MakeLanguageError(kErrorInvalidExpression));
		if (inField == 1)
			SetLanguageValueFromString(VString("Ann"), outValue);
		else
			SetRealValue(outValue, 42);
		return {};
	}
	// Texts into Name and numbers into Age are written (logged); another kind is refused,
	// [People]Gone is not there.
	ErrorOr<void> WriteField(VDBLanguageContext*, int16_t inTable, int16_t inField, const FieldPath&, int32_t inElement, const LanguageValue& inValue) override
	{
		++sFieldWriteTries;
		if (inTable != 1 || inField > 2)
			return VFailure(MakeLanguageError(kErrorUnavailable));
		const bool text = inValue.fKind == lkUnicodeText || inValue.fKind == lkTextHandle;
		if (inField == 1 ? !text : (inValue.fKind != lkReal && inValue.fKind != lkLongInteger))
			return VFailure(VE_DBQZ_FIELD_WRONG_KIND);
		VString shown;
		double number = 0;
		if (text)
			LanguageValueToString(inValue, shown);
		else if (LanguageValueToReal(inValue, &number, false))
			shown.FromLong(int32_t(number));
		sFieldWrites.push_back(std::to_string(inField) + "@" + std::to_string(inElement) + "=" + shown.ToUTF8());
		return {};
	}
	static inline int sFieldWriteTries = 0;
	static inline std::vector<std::string> sFieldWrites;
};

} // namespace

// Fields read in expressions through the table's current record, in assignments, conditions,
// command arguments and element indexes: what the walk leaves, each field read once a use;
// a field that cannot be read goes to the walk, which raises its error.
TEST_F(CompiledMethodTest, FieldsInCompiledLines)
{
	fDatabase.AddTable(1, VString("People"));
	fDatabase.AddField(1, 1, VString("Name"));
	fDatabase.AddField(1, 2, VString("Age"));
	fDatabase.AddField(1, 3, VString("Gone"));
	static VPeopleFields sPeople;
	IFieldAccess* saved = FieldAccessSlot().Install(&sPeople);
	struct Case {
		const char* fText;
		std::vector<std::string> fWalked;
		int fReads[2]; // the field reads of the run, walked and compiled
	};
	// The variables exist before the lines that read fields: a first assignment is the walk's.
	const Case cases[] = {
		{ "$n:=\"\"\n$a:=0\n$n:=[People]Name+\"!\"\n$a:=[People]Age*2+[People]Age\nIf ([People]Age>3)\n$b:=1\nEnd if", {}, { 4, 4 } },
		{ "$k:=0\n$k:=text_length([People]Name)\n$s:=\"\"\nFor ($i;1;3)\n$s:=$s+[People]Name\nEnd for", {}, { 4, 4 } },
		// The compiled read fails and the walk reads the field again to raise the error.
		{ "$g:=1\n$g:=[People]Gone+1\n$after:=1", {}, { 1, 2 } },
		{ "$m:=[People]Age+f(1)", { "1: variable before a call" }, { 1, 1 } },
	};
	AddMethod("f", "$0:=$1");
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fText);
		EXPECT_EQ(WalkedLinesOf(c.fText), c.fWalked);
		BothWays([&](bool inCompiled) {
			sFieldReads = 0;
			Run(c.fText);
			EXPECT_EQ(sFieldReads, c.fReads[inCompiled]);
		});
		ExpectSameBothWays(c.fText);
	}
	FieldAccessSlot().Install(saved);
}

// Fields written by assignments: the same writes both ways, in order; a write the field access
// refuses goes to the walk, which raises its error (tried once more), a value the operations do
// not take too; a method call in the value, a subfield or an element are the walk's.
TEST_F(CompiledMethodTest, FieldAssignmentsInCompiledLines)
{
	fDatabase.AddTable(1, VString("People"));
	fDatabase.AddField(1, 1, VString("Name"));
	fDatabase.AddField(1, 2, VString("Age"));
	fDatabase.AddField(1, 3, VString("Gone"));
	static VPeopleFields sPeople;
	IFieldAccess* saved = FieldAccessSlot().Install(&sPeople);
	struct Case {
		const char* fText;
		std::vector<std::string> fWalked;
		std::vector<std::string> fWrites;
		int fTries[2]; // walked, compiled
	};
	const Case cases[] = {
		{ "$n:=2\n[People]Name:=\"Bob\"+value_to_text($n)\n[People]Age:=$n*1.5\n$after:=1", {}, { "1@-1=Bob2", "2@-1=3" }, { 2, 2 } },
		{ "For ($i;1;3)\n[People]Age:=[People]Age+$i\nEnd for", {}, { "2@-1=43", "2@-1=44", "2@-1=45" }, { 3, 3 } },
		// Refused, not there, a value that fails: the walk's errors, nothing written.
		{ "[People]Name:=5\n$after:=1", {}, {}, { 1, 2 } },
		{ "[People]Gone:=\"x\"+text_substring(\"ab\";2)\n$after:=1", {}, {}, { 1, 2 } },
		{ "[People]Age:=1+\"x\"\n$after:=1", {}, {}, { 0, 0 } },
		{ "$s:=\"a\"\n[People]Name:=$s+$missing\n$after:=1", {}, {}, { 0, 0 } },
		{ "[People]Name:=f(\"x\")\n[People]Name{2}:=\"y\"", { "1: method call in a field assignment", "2: statement FieldRef" }, { "1@-1=x", "1@3=y" }, { 2, 2 } },
	};
	AddMethod("f", "$0:=$1");
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fText);
		EXPECT_EQ(WalkedLinesOf(c.fText), c.fWalked);
		BothWays([&](bool inCompiled) {
			VPeopleFields::sFieldWriteTries = 0;
			VPeopleFields::sFieldWrites.clear();
			Run(c.fText);
			EXPECT_EQ(VPeopleFields::sFieldWrites, c.fWrites);
			EXPECT_EQ(VPeopleFields::sFieldWriteTries, c.fTries[inCompiled]);
		});
		ExpectSameBothWays(c.fText);
	}
	FieldAccessSlot().Install(saved);
}

// Object properties read as operands and written by assignments: what the walk leaves and
// raises, paths through objects, missing properties, a path through what is no object,
// collections and member calls (the walk's), the object changed between reads.
TEST_F(CompiledMethodTest, ObjectPropertiesInCompiledLines)
{
	fDatabase.SetAcceptsDotSyntax(true);
	AddMethod("f", "$0:=$1");
	struct Case {
		const char* fText;
		std::vector<std::string> fWalked;
	};
	const Case cases[] = {
		{ "$o:=object_new(\"a\";1;\"b\";\"x\";\"c\";object_new(\"d\";2.5;\"A\";3))\n$s:=$o.b+\"!\"+value_to_text($o.a)\n$n:=$o.c.d*2+$o.c.A\nIf ($o.a=1)\n$y:=$o.c.d\nEnd if", { "1: operand Command" } },
		{ "$o:=object_new(\"a\";1)\n$m:=0\n$m:=$o.missing\n$u:=$o.missing.deep\n$after:=1", { "1: operand Command" } },
		{ "$o:=object_new(\"b\";\"x\")\n$bad:=$o.b.x\n$after:=1", { "1: operand Command" } },
		{ "$t:=\"x\"\n$bad:=$t.length\n$after:=1", {} },
		{ "$o:=object_new(\"l\";collection_create(1;2;3))\n$k:=$o.l.length+1\n$f:=$o.l[1]\n$g:=$o.l.indexOf(2)", { "1: operand Command" } },
		// Elements and properties by index: numbers rounded as the walk rounds them, a half
		// refused, past the end, below 0, a text on an object, a number on an object, a text on
		// a collection (the walk's), paths on through an element.
		{ "$c:=collection_create(5;6;7)\n$n:=0\nFor ($i;0;$c.length-1)\n$n:=$n+$c[$i]*$c[$c.length-1-$i]\nEnd for\n$r:=$c[1.4]+$c[0.6]", {} },
		{ "$c:=collection_create(5;6;7)\n$bad:=$c[2.5]\n$after:=1", {} },
		{ "$c:=collection_create(5;6;7)\n$bad:=$c[3]\n$after:=1", {} },
		{ "$c:=collection_create(5;6;7)\n$bad:=$c[-1]\n$after:=1", {} },
		{ "$c:=collection_create(5;6;7)\n$bad:=$c[\"length\"]+$c[\"x\"]\n$after:=1", {} },
		// A path that ends on an object or a collection is the walk's: the operations move only
		// numbers, booleans and texts on (the value is then read again through what it names).
		{ "$o:=object_new(\"x\";object_new(\"y\";1))\n$x:=$o.x\n$c:=collection_create(1)\n$c:=$o.x\n$first:=$c.y\n$z:=$o.x.y+$x.y\n$o.x.y:=5\n$w:=$x.y", { "1: operand Command" } },
		{ "$o:=object_new(\"a\";1;\"l\";collection_create(object_new(\"x\";\"y\")))\n$k:=\"a\"\n$s:=$o[$k]+$o[\"l\"].length\n$t:=$o.l[0].x+$o[\"l\"][0][\"x\"]\n$u:=$o[0]\n$after:=1", { "1: operand Command" } },
		{ "$o:=object_new(\"n\";0)\n$sum:=0\nFor ($i;1;4)\n$sum:=$sum+$o.n\n$o:=object_new(\"n\";$i)\nEnd for", { "1: operand Command", "5: operand Command" } },
		{ "$list:=object_new(\"rows\";object_new(\"first\";\"r1\"))\n$s:=\"\"\nFor ($i;1;3)\n$s:=$s+$list.rows.first+\",\"\nEnd for", { "1: operand Command" } },
		// Properties written: new and replaced, through a path, the value's own reads of the
		// object, an undefined value (the walk removes the property), paths through what is no
		// object (the walk's errors), a collection's element and a method call (the walk's).
		{ "$o:=object_new(\"a\";1;\"c\";object_new(\"d\";2))\n$o.b:=\"x\"+value_to_text($o.a)\n$o.a:=$o.a+1\n$o.c.d:=$o.c.d*10\n$o.c.e:=$o.b=\"x1\"\n$n:=$o.a+$o.c.d", { "1: operand Command" } },
		{ "$o:=object_new(\"n\";0)\nFor ($i;1;5)\n$o.n:=$o.n+$i\nEnd for\n$n:=$o.n", { "1: operand Command" } },
		{ "$o:=object_new(\"a\";1;\"b\";2)\n$o.a:=$missing\n$after:=1", { "1: operand Command" } },
		{ "$o:=object_new(\"a\";1)\n$o.a.b:=2\n$after:=1", { "1: operand Command" } },
		{ "$o:=object_new(\"a\";1)\n$o.z.b:=2\n$after:=1", { "1: operand Command" } },
		{ "$t:=\"x\"\n$t.b:=2\n$after:=1", {} },
		{ "$o:=object_new(\"l\";collection_create(1;2))\n$o.l[1]:=5\n$o.k:=f(1)\n$o.a[[1]]:=\"x\"", { "1: operand Command", "3: method call in a path assignment", "4: object path" } },
		// A collection's member functions called on their own lines: values of every kind,
		// arguments the member's syntax converts or refuses (the walk's errors), no such member,
		// no collection, an empty argument list; a method call in the first argument (made
		// before the member, once) and in a later one (the walk's).
		{ "$c:=collection_create(0)\nFor ($i;1;5)\n$c.push($i*2;\"t\"+value_to_text($i))\nEnd for\n$c.insert(1;\"x\")\n$c.push(object_new(\"a\";1))\n$s:=json_text_from_value($c)", { "6: operand Command" } },
		{ "$c:=collection_create(3;1;2)\n$c.insert(\"x\";1)\n$after:=1", {} },
		{ "$c:=collection_create(3;1;2)\n$c.nosuch(1)\n$after:=1", {} },
		{ "$t:=\"x\"\n$t.push(1)\n$after:=1", {} },
		{ "$c:=collection_create(3;1;2)\n$c.push()\n$c.push(f(1))\n$c.sort()\n$c.insert(0;f(2))\n$s:=json_text_from_value($c)", { "5: method call in a member's arguments" } },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fText);
		EXPECT_EQ(WalkedLinesOf(c.fText), c.fWalked);
		ExpectSameBothWays(c.fText);
	}
}

// Objects and collections as values of compiled lines: made by their commands inside
// expressions (a member's arguments included), shared between variables by reference, read at
// the end of a path, and collections' member functions called inside expressions; errors the
// walk raises (an odd count of pairs, a name that is no text, no collection, no such member,
// arguments the member refuses) and lines the walk takes over after a member call ran, which
// it does not make again.
TEST_F(CompiledMethodTest, ObjectValuesAndMemberCallsInCompiledLines)
{
	fDatabase.SetAcceptsDotSyntax(true);
	AddMethod("sum", "$0:=$1+$2");
	struct Case {
		const char* fText;
		std::vector<std::string> fWalked;
	};
	const Case cases[] = {
		// The objects workload's shape.
		{ "$c:=collection_create\nFor ($i;1;20)\n$c.push(object_create(\"id\";$i;\"name\";\"n\"+value_to_text($i%7);\"score\";($i*7919)%13))\nEnd for\n$n:=0\n$sum:=0\n"
		  "For each ($o;$c)\nIf ($o.score>5)\n$n:=$n+1\n$sum:=$sum+$o.id\nEnd if\nEnd for each\n$top:=$c.orderBy(\"score desc\")\n$best:=$top[0].id\n$k:=$c.length",
			{} },
		// References shared: a change through one variable is seen through the other; a path
		// ending on an object; the same object assigned again.
		{ "$o:=object_create(\"a\";1)\n$p:=$o\n$p.a:=5\n$x:=$o.a\n$q:=object_create(\"in\";$o;\"l\";collection_create(1;2))\n$q.in.a:=7\n$y:=$o.a\n$r:=$q.in\n$z:=$r.a\n$o:=$o\n$w:=$o.a+$q.l.length",
			{} },
		{ "$c:=collection_create(1;\"a\";object_create(\"k\";2))\n$d:=$c\n$d.push(3)\n$n:=$c.length\n$e:=$c[2]\n$m:=$e.k\n$c:=5\n$f:=$d.length", {} },
		// The makers' arguments refused: an odd count of pairs, a name that is no text.
		{ "$o:=object_create(\"a\";1;\"b\")\n$after:=1", {} },
		{ "$o:=object_create(1;2)\n$after:=1", {} },
		{ "$c:=collection_create\n$c.push(object_create(\"a\";1;\"b\"))\n$c.push(object_create(2;\"x\"))\n$n:=$c.length", {} },
		// Member calls in expressions: results through their JSON form, a real compared.
		{ "$c:=collection_create(5;6;7)\n$i:=$c.indexOf(6)\n$j:=$c.indexOf(6)*10+$c.length\nIf ($c.indexOf(7)=2)\n$y:=1\nEnd if\n$s:=$c.join(\"-\")+\"!\"", {} },
		// No collection, no such member, arguments the member refuses: the walk's errors.
		{ "$t:=\"x\"\n$n:=$t.indexOf(1)\n$after:=1", {} },
		{ "$n:=$missing.indexOf(1)\n$after:=1", {} },
		{ "$o:=object_create(\"a\";1)\n$n:=$o.indexOf(1)\n$after:=1", {} },
		{ "$c:=collection_create(1)\n$n:=$c.nosuch(1)\n$after:=1", {} },
		{ "$c:=collection_create(3;1;2)\n$r:=$c.insert(\"x\";1)\n$after:=1", {} },
		// The member ran, then the line goes to the walk: it takes the result, not a second call.
		{ "$c:=collection_create(1)\n$n:=$c.push(5)+1\n$k:=$c.length", {} },
		{ "$c:=collection_create(1;3)\n$n:=$c.indexOf(3)+text_length(\"ab\")+\"x\"\n$k:=$c.length", {} },
		{ "$c:=collection_create(1)\n$n:=sum(1;2)+$c.push(2).length\n$k:=$c.length", { "2: path after a member call" } },
		// Results a member gives: collections, reals and booleans kept as they are, longs
		// through their JSON form, as the walk takes them.
		{ "$c:=collection_create(object_create(\"k\";4);object_create(\"k\";1.5))\n$d:=collection_create(object_create(\"k\";4))\n$s:=$c.sum(\"k\")*2\n"
		  "$a:=$c.average(\"k\")\n$e:=$c.equal($d)\n$g:=$c.slice(1)\n$g.push(7)\n$i:=$d.indexOf(3)+0.5\n$k:=$c.length+$g.length", {} },
		// A member line whose arguments' commands ran before the member refused them: the walk
		// calls the member and takes the commands' results.
		{ "$c:=collection_create(1)\n$c.insert(object_create(\"a\";1);1)\n$k:=$c.length", {} },
		// A variable read before the call: compiled, the member called when it changes nothing.
		{ "$c:=collection_create(1;2)\n$a:=1\n$n:=$a+$c.indexOf(2)", {} },
		// In a command's first argument: made before the command; left to the walk: a path after it.
		{ "$c:=collection_create(1;2)\n$n:=text_length($c.join(\",\"))", {} },
		{ "$c:=collection_create(1;2)\n$n:=$c.orderBy(\"x\").length", { "2: path after a member call" } },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fText);
		EXPECT_EQ(WalkedLinesOf(c.fText), c.fWalked);
		ExpectSameBothWays(c.fText);
	}
	// What the lines leave, both ways.
	BothWays([&](bool) {
		ASSERT_EQ(Run(cases[0].fText), 0);
		EXPECT_EQ(Local("k"), "20") << Local("c") << " " << Local("top") << " " << Local("i") << " " << Local("n");
		EXPECT_EQ(Local("best"), Local("top").substr(7, Local("top").find(',') - 7));
		ASSERT_EQ(Run(cases[1].fText), 0);
		EXPECT_EQ(Local("x") + Local("y") + Local("z") + Local("w"), "5779");
		Run(cases[12].fText);
		EXPECT_EQ(Local("k"), "2") << "one push";
	});
}

// An object made by its command takes its pairs as the walk does: a name given again keeps
// its first place with its last value, whether it shares the first one's text buffer or not,
// among names of the same length, empty ones, and past the count at which objects index their
// names; texts, objects and collections shared with the variables they came from, a text
// changed after it went in left as it was there.
TEST_F(CompiledMethodTest, ObjectsMadeByTheirCommandTakeEachPairAsTheWalkDoes)
{
	fDatabase.SetAcceptsDotSyntax(true);
	struct Case {
		const char* fText;
		const char* fJSON; // $o
	};
	const Case cases[] = {
		{ "$o:=object_create(\"a\";1;\"b\";2;\"a\";3)", "{\"a\":3,\"b\":2}" },
		{ "$o:=object_create(\"ab\";\"x\";\"cd\";2;\"ab\";(1=1);\"ef\";1.5)", "{\"ab\":true,\"cd\":2,\"ef\":1.5}" },
		{ "$o:=object_create(\"\";1;\"x\";2;\"\";3)", "{\"\":3,\"x\":2}" },
		{ "$n:=\"a\"+\"b\"\n$o:=object_create($n;1;\"ab\";2;\"AB\";3)", "{\"ab\":2,\"AB\":3}" },
		{ "$o:=object_create(\"p1\";1;\"p2\";2;\"p3\";3;\"p4\";4;\"p5\";5;\"p6\";6;\"p7\";7;\"p8\";8;\"p9\";9;\"p10\";10;\"p11\";11;\"p12\";12;\"p13\";13;\"p2\";0;\"p1\";\"z\")",
			"{\"p1\":\"z\",\"p2\":0,\"p3\":3,\"p4\":4,\"p5\":5,\"p6\":6,\"p7\":7,\"p8\":8,\"p9\":9,\"p10\":10,\"p11\":11,\"p12\":12,\"p13\":13}" },
		{ "$s:=\"v\"\n$in:=object_create(\"k\";1)\n$l:=collection_create(1)\n$o:=object_create(\"s\";$s;\"in\";$in;\"l\";$l)\n$s:=$s+\"w\"\n$in.k:=5\n$l.push(2)",
			"{\"s\":\"v\",\"in\":{\"k\":5},\"l\":[1,2]}" },
		{ "$c:=collection_create\nFor ($i;1;3)\n$c.push(object_create(\"k\";\"v\"+value_to_text($i);\"k\";$i))\nEnd for\n$o:=object_create(\"c\";$c)",
			"{\"c\":[{\"k\":1},{\"k\":2},{\"k\":3}]}" },
	};
	for (const Case& c : cases)
		ExpectSameAndLeavesTwice(c.fText, std::vector<std::pair<std::string, std::string>>{ { "o", c.fJSON } });
}

namespace {

// An object's own member function: the sum of its number arguments and of the receiver's
// elements (none for an object's member).
void PlusBody(ulmo::VJSONArray* inReceiver, CommandCallBlock& ioBlock)
{
	double sum = inReceiver ? 1000 : 0;
	for (int32_t n = 0; n < ioBlock.count; ++n) {
		double value = 0;
		LanguageValueToReal(*ioBlock.params[n], &value, false);
		sum += value;
	}
	ioBlock.result->fKind = lkReal;
	CellSet<double>(ioBlock.result, 2, sum);
}

// The push member's answer while the test below has it answer another body.
VQzMemberFunction* sSwappedPush = nullptr;

VQzMemberFunction* FindSwappableMember(const VString& inName)
{
	if (sSwappedPush && inName.EqualToStringRaw(VString("push")))
		return sSwappedPush;
	return FindCollectionMember(inName);
}

} // namespace

// Member functions called with arguments, on their own lines and in expressions, compiled:
// every argument kind and count the members' syntaxes take or refuse, variables of each scope
// as receivers, a member after variables read on its line (called when it changes nothing,
// else the walk runs the line and calls it once), collections shared between variables and
// shared ones outside Use, receivers that are no collection, objects whose property holds a
// member function (and objects whose property holds none). Each compiled as the walk runs it.
TEST_F(CompiledMethodTest, MemberCallsWithArgumentsLeaveWhatTheWalkLeaves)
{
	fDatabase.SetAcceptsDotSyntax(true);
	// A process variable holding an object with a member function "plus".
	{
		auto* holder = new ulmo::VJSONObject;
		auto* function = new ulmo::VJSONObject(new VQzMemberFunction(&PlusBody, VString("plus"), VString("R <== plus : 0 : R' ; { R }")));
		function->GetImplementation()->Release();
		holder->SetProperty(VString("plus"), ulmo::VJSONValue(function));
		holder->SetPropertyAsString(VString("name"), VString("n"));
		function->Release();
		LanguageValue cell{ lkObject, 0, {} };
		SetCellReference(cell, holder);
		uBYTE name[256];
		MakeVariableName(VString("fns"), name);
		VQzVariables* process = fInterpreted->GetScopeVariables(kProcessScope, 0);
		ASSERT_EQ(process->StoreVariable(fContext->GetCollator(), name, &cell), 0);
		// A shared collection (1;2), and a variable declared a long.
		ulmo::VJSONArray* shared = ulmo::VJSONArray::NewShared();
		shared->Push(ulmo::VJSONValue(1.0));
		shared->Push(ulmo::VJSONValue(2.0));
		LanguageValue sharedCell{ lkCollection, 0, {} };
		SetCellReference(sharedCell, shared);
		MakeVariableName(VString("shc"), name);
		ASSERT_EQ(process->StoreVariable(fContext->GetCollator(), name, &sharedCell), 0);
		MakeVariableName(VString("lng"), name);
		ASSERT_EQ(process->DeclareVariable(fContext->GetCollator(), name, lkLongInteger, 0), 0);
	}
	struct Case {
		const char* fText;
		std::vector<std::string> fWalked;
	};
	const Case cases[] = {
		// Pushes and inserts of every kind, in a loop; searches after reads on their lines.
		{ "$c:=collection_create\nFor ($i;1;30)\n$c.push(\"w\"+value_to_text($i%4))\n$c.push($i;$i*2.5;$i>10)\n$c.insert(0;$i%3)\n$c.unshift(object_create(\"k\";$i))\nEnd for\n"
		  "$n:=0\n$s:=\"\"\nFor ($i;1;12)\n$w:=\"w\"+value_to_text($i%5)\n$n:=$n+$c.indexOf($w)\n$n:=$n*2+$c.indexOf($i;3)-$c.lastIndexOf($i%3)\n$s:=$s+$c.slice($i;$i+2).join(\",\")\nEnd for",
			{ "14: path after a member call" } },
		{ "$c:=collection_create(3;1;2;3)\n$a:=2\n$n:=$a+$c.indexOf($a)\n$t:=\"<\"+$c.join(\"-\")+\">\"\n$d:=$c.distinct()\n$m:=$a*$c.sum()+$c.max()\n$b:=($c.indexOf(3;1)=3)", {} },
		// Receivers of every scope: a process and an interprocess variable.
		{ "pc:=collection_create(1)\npc.push(2;3)\n<>ic:=collection_create\n<>ic.push(\"a\")\n$n:=pc.indexOf(3)+<>ic.indexOf(\"a\")\n$k:=pc.length+<>ic.length", {} },
		// After reads, a member that changes its collection: the walk runs the line, once.
		{ "$c:=collection_create(1;2;3)\n$a:=1\n$n:=$a+$c.pop()\n$m:=$a+$c.push(9).length\n$k:=$c.length", { "4: path after a member call" } },
		// ... and lines the walk takes over past the call (a real stored into a declared long):
		// it reads the length again, so only a member that changed nothing was called before.
		{ "$c:=collection_create(1;2;3)\nlng:=$c.length+$c.pop()\n$n:=lng\nlng:=$c.length+$c.indexOf(2)\n$m:=lng\nlng:=$c.length+$c.shift()\n$k:=$c.length+lng", {} },
		{ "$c:=collection_create(1;2)\n$a:=5\n$r:=$a+$c.remove(0;1).length\n$x:=$a\n$r:=$x+$c.insert(0;7)\n$k:=$c.length+$c[0]", { "3: path after a member call" } },
		// Results of every kind: texts, reals, booleans, collections and objects (the very object
		// the collection held, changed through the result).
		{ "$c:=collection_create(object_create(\"a\";1);object_create(\"a\";2);\"t\";1.5;True)\n$t:=$c.join(\"|\")\n$o:=$c.pop()\n$o:=$c.slice(0;1)\n$e:=$c.pop()\n"
		  "$e.a:=5\n$x:=$c.indexOf(\"t\")\n$d:=$c.slice(0;1)\n$b:=$c.lastIndexOf(1.5)>0\n$k:=$c.length", {} },
		// A collection two variables share: changed through one, seen through the other.
		{ "$c:=collection_create\n$d:=$c\n$d.push(1;2)\n$c.insert(1;\"x\")\n$n:=$c.indexOf(\"x\")+$d.length", {} },
		// Arguments refused: of the wrong kind, too few, too many; the walk's errors.
		{ "$c:=collection_create(3;1;2)\n$c.insert(\"x\";1)\n$after:=1", {} },
		{ "$c:=collection_create(3;1;2)\n$c.insert()\n$after:=1", {} },
		{ "$c:=collection_create(3;1;2)\n$c.remove(\"a\")\n$after:=1", {} },
		{ "$c:=collection_create(3;1;2)\n$n:=$c.indexOf(1;2;3)\n$after:=1", {} },
		{ "$c:=collection_create(3;1;2)\n$a:=1\n$n:=$a+$c.slice(\"a\";\"b\").length\n$after:=1", { "3: path after a member call" } },
		{ "$c:=collection_create(3;1;2)\n$a:=1\n$n:=$a+$c.indexOf(1;2;3)\n$after:=1", {} },
		// No collection: a text, nothing, a number; no such member.
		{ "$t:=\"x\"\n$t.push(1)\n$after:=1", {} },
		{ "$missing.push(1)\n$after:=1", {} },
		{ "$n:=1\n$a:=2\n$m:=$a+$n.indexOf(1)\n$after:=1", {} },
		{ "$c:=collection_create\n$c.nosuch(1;2)\n$after:=1", {} },
		// A shared collection changed outside Use; read, it answers.
		{ "shc.push(3)\n$after:=1", {} },
		{ "$n:=shc.indexOf(2)\n$a:=1\n$m:=$a+shc.indexOf(1)+shc.length", {} },
		// An object's own member function, on its line and in expressions; a property that
		// holds none, a member the object does not have.
		{ "fns.plus(1;2)\n$n:=fns.plus(1;2;3)\n$a:=10\n$m:=$a+fns.plus($a;0.5)\n$x:=fns.plus(\"a\")\n$after:=1", {} },
		{ "$o:=object_create(\"a\";1)\n$o.a(1)\n$after:=1", {} },
		{ "$o:=object_create(\"a\";1)\n$n:=$o.a(1)\n$after:=1", {} },
		{ "$n:=fns.name(1)\n$after:=1", {} },
		{ "$o:=object_create(\"a\";1)\n$o.push(1)\n$after:=1", {} },
		// Members of what a path reaches, on their lines: properties and elements on the way, an
		// index in a variable; every step the walk refuses (no object on the way, a missing
		// property, an index past the end, below 0, a half or a text on a collection, an index on
		// an object); a command in an index stays with the walk.
		{ "$o:=object_create(\"list\";collection_create(1))\n$o.list.push(2;3)\n$o.list.insert(0;\"a\")\n$n:=$o.list.length\n"
		  "$c:=collection_create(collection_create(1);object_create(\"l\";collection_create))\n$c[0].push(5)\n$c[1].l.push($n)\n$i:=1\n$c[$i].l.push(9)\n$h:=object_create(\"f\";fns)\n$h.f.plus(1;2)\n"
		  "$k:=$c[0].length+$c[1].l.length\n$t:=$o.list.join(\",\")", { "5: operand Command" } },
		// ... and in expressions: a member that changes nothing called, one that changes its
		// collection left to the walk; a path to nothing, a member the collection does not have.
		{ "$o:=object_create(\"list\";collection_create(3;4;5))\n$n:=$o.list.indexOf(4)\n$t:=$o.list.join(\"-\")+\"!\"\n$a:=1\n$m:=$a+$o.list.indexOf(5)\n$x:=$o.list.pop()\n"
		  "$k:=$o.list.length\n$c:=collection_create\n$c[0]:=collection_create(1;2)\n$j:=$c[0].indexOf(2)+$c[0].sum()*$c[0].max()", {} },
		{ "$o:=object_create(\"list\";collection_create(3))\n$n:=$o.missing.indexOf(1)\n$m:=$o.list.nosuch(1)\n$i:=$o.list[0].indexOf(1)\n$after:=1", {} },
		{ "$o:=object_create(\"a\";1)\n$o.a.push(1)\n$after:=1", {} },
		{ "$o:=object_create(\"a\";1)\n$o.missing.push(1)\n$after:=1", {} },
		{ "$c:=collection_create(collection_create)\n$c[5].push(1)\n$c[-1].push(1)\n$c[0.5].push(1)\n$c[\"x\"].push(1)\n$c[0].push(2)\n$after:=1", {} },
		{ "$o:=object_create(\"a\";collection_create)\n$o[0].push(1)\n$o.a.nosuch(1)\n$o.a.push(7)\n$after:=1", {} },
		{ "$c:=collection_create(collection_create)\n$c[text_length(\"a\")-1].push(1)\n$k:=$c[0].length", { "2: call in a member's path" } },
		// A member call in the first argument of a member line: made before it, once (one that
		// changes its collection only with nothing read before it); in a later one, the walk's.
		{ "$c:=collection_create(4;5)\n$d:=collection_create\n$d.push($c.indexOf(5))\n$d.insert($c.indexOf(5))\n$d.push($c.pop())\n$d.insert(0;$c.indexOf(4))\n$k:=$d.length+$c.length", { "6: member call in a member's arguments" } },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fText);
		EXPECT_EQ(WalkedLinesOf(c.fText), c.fWalked);
		ExpectSameBothWays(c.fText);
	}
	// What some of the lines leave, both ways: the members ran once each.
	BothWays([&](bool) {
		ASSERT_EQ(Run(cases[3].fText), 0);
		EXPECT_EQ(Local("n"), "4");
		EXPECT_EQ(Local("k"), "3") << "one pop, one push";
		ASSERT_EQ(Run(cases[20].fText), 0);
		EXPECT_EQ(Local("n"), "6");
		EXPECT_EQ(Local("m"), "20.5");
	});
}

// Elements pushed are the values themselves, taken from the call's own cells: a local pushed is
// copied (changed after, the element stays); made texts, numbers, booleans and objects pushed,
// one or several at a time; a member's result taken or dropped; elements and properties stored.
// Read back through For each and the elements.
TEST_F(CompiledMethodTest, ElementsPushedAreTheValuesThemselves)
{
	fDatabase.SetAcceptsDotSyntax(true);
	struct Case {
		const char* fText;
		std::vector<std::string> fWalked;
		std::vector<std::pair<const char*, const char*>> fLeft; // local, value
	};
	const Case cases[] = {
		// A local text pushed, then changed in place by appends: the elements keep their texts.
		{ "$t:=\"ab\"\n$c:=collection_create\n$c.push($t)\n$t:=$t+\"c\"\n$c.push($t;$t+\"!\")\n$t:=$t+\"d\"\n$c.unshift($t)\n$c.insert(1;$t)\n$t:=\"\"\n$j:=$c.join(\",\")", {},
			{ { "j", "abcd,abcd,ab,abc,abc!" }, { "t", "" } } },
		// Made texts, numbers, booleans and objects, several to a push; elements read back.
		{ "$c:=collection_create\nFor ($i;1;3)\n$c.push(\"w\"+value_to_text($i);$i*1.5;$i>1;object_create(\"k\";$i))\nEnd for\n"
		  "$n:=$c.length\n$a:=$c[0]+$c[4]+$c[8]\n$r:=$c[1]+$c[5]+$c[9]\n$b:=$c[6]\n$k:=$c[11].k", {},
			{ { "n", "12" }, { "a", "w1w2w3" }, { "r", "9" }, { "b", "True" }, { "k", "3" } } },
		// The result taken, as the collection itself, or dropped; pushes through it change it.
		{ "$c:=collection_create\n$d:=$c.push(1)\n$d.push(2)\n$n:=$c.push(3).length\n$c.push(4)\n$j:=$c.join(\",\")", { "4: path after a member call" },
			{ { "n", "3" }, { "j", "1,2,3,4" } } },
		// For each over texts, numbers and objects pushed, compared and summed.
		{ "$c:=collection_create\nFor ($i;1;20)\n$c.push(\"w\"+value_to_text($i%7))\nEnd for\n$n:=0\nFor each ($t;$c)\nIf ($t=\"w3\")\n$n:=$n+1\nEnd if\nEnd for each\n"
		  "$o:=collection_create\nFor ($i;1;5)\n$o.push(object_create(\"v\";$i))\nEnd for\n$s:=0\nFor each ($e;$o)\n$s:=$s+$e.v\nEnd for each\n"
		  "$a:=collection_create\nFor ($i;0;9)\n$a[$i]:=($i*37)%10\nEnd for\n$m:=0\nFor each ($v;$a)\n$m:=$m+$v\nEnd for each", {},
			{ { "n", "3" }, { "s", "15" }, { "m", "45" } } },
		// Elements and properties stored, and stores that fail: a division by zero in the value
		// or the index, an index below 0, a variable that holds nothing; the line after runs.
		{ "$c:=collection_create\n$o:=object_create\nFor ($i;0;3)\n$c[$i]:=\"t\"+value_to_text($i)\n$o.a:=$i*2\nEnd for\n$j:=$c.join(\",\")+\"/\"+value_to_text($o.a)", {},
			{ { "j", "t0,t1,t2,t3/6" } } },
	};
	const char* const failing[] = { "$c:=collection_create\n$z:=0\n$c[0]:=1/$z\n$after:=1", "$c:=collection_create\n$z:=0\n$c[1/$z]:=1\n$after:=1",
		"$c:=collection_create\n$c[-1]:=1\n$after:=1", "$o:=object_create\n$o.a:=$missing\n$after:=1", "$c:=collection_create\n$c[$missing]:=1\n$after:=1" };
	for (const char* text : failing)
		ExpectSameBothWays(text);
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fText);
		EXPECT_EQ(WalkedLinesOf(c.fText), c.fWalked);
		ExpectSameBothWays(c.fText);
		BothWays([&](bool) {
			ASSERT_EQ(Run(c.fText), 0);
			for (const auto& [local, value] : c.fLeft)
				EXPECT_EQ(Local(local), value) << local;
		});
	}
}

// A variable compared by "=" or "#" with a text constant, holding every kind in turn (a text of
// the same or another length or case, a pattern's match, a number, a boolean, nothing yet, an
// object, a collection, a pointer), in If, While, Until and Case of; each compared with the walk,
// with and without an error method (the kinds a text is not compared with raise there).
TEST_F(CompiledMethodTest, VariablesComparedWithTextConstantsLeaveWhatTheWalkLeaves)
{
	fDatabase.SetAcceptsDotSyntax(true);
	const char* const values[] = { "\"w7\"", "\"W7\"", "\"w70\"", "\"\"", "\"w\"", "7", "True", "object_create(\"a\";1)", "collection_create(\"w7\")", "->$n" };
	for (const char* value : values) {
		const std::string set = std::string("$t:=") + value + "\n";
		const std::string methods[] = {
			set + "$n:=0\nIf ($t=\"w7\")\n$n:=1\nEnd if\nIf ($t#\"w7\")\n$n:=$n+2\nEnd if\n$after:=$n",
			set + "$n:=0\nWhile ($t#\"x@\")\n$n:=$n+1\n$t:=\"x\"+value_to_text($n)\nEnd while\n$after:=$n",
			set + "$n:=0\nRepeat\n$n:=$n+1\nUntil ($t=\"w7\") | ($n>2)\n$after:=$n",
			set + "Case of\n: ($t=\"w\")\n$r:=1\n: ($t=\"w7\")\n$r:=2\nElse\n$r:=3\nEnd case\n$after:=$r",
		};
		for (const std::string& text : methods) {
			ExpectSameBothWays(text);
			if (HasFatalFailure())
				return;
		}
	}
	// A variable made by the loop, missing before its first line; texts of each kind in turn.
	ExpectSameBothWays("$n:=0\nFor ($i;1;6)\nIf ($i>2)\n$u:=\"w\"+value_to_text($i%4)\nEnd if\nIf ($u=\"w3\")\n$n:=$n+1\nEnd if\nEnd for\n$after:=$n");
	ExpectSameBothWays("$c:=collection_create(\"w7\";7;\"W7\";True;\"w\";\"w77\")\n$n:=0\nFor each ($t;$c)\nIf ($t#\"w7\")\n$n:=$n+1\nEnd if\nEnd for each\n$after:=$n");
}

// "$c.push(...)" once the member kept for the line is Push: values of every kind, made for the
// call or read, several at once; a variable whose collection changes, that holds no collection
// any more, that shares its collection; a shared collection; arguments that fail. Each compared
// with the walk, with and without an error method.
TEST_F(CompiledMethodTest, PushesOnAKeptMemberLeaveWhatTheWalkLeaves)
{
	fDatabase.SetAcceptsDotSyntax(true);
	const char* const methods[] = {
		"$c:=collection_create\nFor ($i;1;4)\n$c.push(\"w\"+value_to_text($i%3);$i;$i>2;object_create(\"k\";$i);collection_create($i))\nEnd for\n$j:=$c.length\n$t:=$c[5]+$c[15]\n$k:=$c[8].k+$c[19][0]",
		"$c:=collection_create\n$p:=->$i\nFor ($i;1;3)\n$c.push($p;$missing)\nEnd for\n$j:=$c.length\n$t:=value_type_code($c[0])+value_type_code($c[1])",
		"$c:=collection_create\nFor ($i;1;6)\n$c.push($i)\nIf ($i=3)\n$d:=$c\n$c:=collection_create(\"x\")\nEnd if\nEnd for\n$j:=$c.join(\",\")+\"/\"+$d.join(\",\")",
		"$c:=collection_create\nFor ($i;1;4)\n$c.push($i)\nIf ($i=2)\n$c:=7\nEnd if\nEnd for\n$after:=$c",
		"$c:=collection_create\n$d:=$c\nFor ($i;1;3)\n$d.push($i*1.5)\n$c.push(-$i)\nEnd for\n$j:=$c.join(\",\")",
		"$s:=shared_collection_create(1)\nFor ($i;1;3)\n$s.push($i)\nEnd for\n$after:=$s.length",
		"$c:=collection_create\n$z:=0\nFor ($i;1;3)\n$c.push($i;1/($z*$i))\nEnd for\n$after:=$c.length",
		"$c:=collection_create\nFor ($i;1;3)\n$c.push(\"w\"+value_to_text($i);$missing+1)\nEnd for\n$after:=$c.length",
		"$c:=collection_create\nFor ($i;1;3)\n$c.push($c.length)\nEnd for\n$j:=$c.join(\",\")",
		// The push the last line of its loop, which takes the loop's step: steps up and down, a
		// counter the body changes, of another kind, declared a long, nested loops.
		"$c:=collection_create\nFor ($i;1;10;3)\n$c.push($i)\nEnd for\n$j:=$c.join(\",\")+\"/\"+value_to_text($i)",
		"$c:=collection_create\nFor ($i;5;1;-2)\n$c.push($i)\nEnd for\n$j:=$c.join(\",\")+\"/\"+value_to_text($i)",
		"$c:=collection_create\nFor ($i;1;8)\n$i:=$i+1\n$c.push($i)\nEnd for\n$j:=$c.join(\",\")+\"/\"+value_to_text($i)",
		"$c:=collection_create\nFor ($i;1;4)\nIf ($i=2)\n$i:=\"x\"\nEnd if\n$c.push(1)\nEnd for\n$after:=$c.length",
		"variable_declare_long($i)\n$c:=collection_create\nFor ($i;1;4)\n$c.push($i/2)\nEnd for\n$j:=$c.join(\",\")+\"/\"+value_to_text($i)",
		"$c:=collection_create\nFor ($k;1;3)\nFor ($i;1;2)\n$c.push($k*10+$i)\nEnd for\nEnd for\n$j:=$c.join(\",\")+\"/\"+value_to_text($i)+value_to_text($k)",
		"$c:=collection_create\n$z:=0\nFor ($i;1;4)\n$c.push(1/($z*($i-3)+$i-3))\nEnd for\n$after:=$c.length+$i",
		// Values of commands and element reads alone, which leave the collection unheld while
		// they are evaluated, on locals, process and interprocess variables; property reads and
		// member calls among the values, which hold it.
		"array_declare_text($a;3)\n$a{2}:=\"y\"\n$c:=collection_create\nFor ($i;1;3)\n$c.push($a{$i}+value_to_text($i);object_create(\"k\";\"v\"+value_to_text($i);\"e\";$a{$i}))\nEnd for\n$j:=json_text_from_value($c)",
		"pc:=collection_create\n<>ic:=collection_create\nFor ($i;1;3)\npc.push(\"p\"+value_to_text($i))\n<>ic.push(\"i\"+value_to_text($i*2);pc.length)\nEnd for\n$j:=pc.join(\",\")+<>ic.join(\",\")",
		"$o:=object_create(\"k\";2)\n$c:=collection_create\nFor ($i;1;3)\n$c.push($o.k+$i;$o.missing)\nIf ($i=2)\n$o:=5\nEnd if\nEnd for\n$j:=json_text_from_value($c)",
		"$c:=collection_create(1)\n$d:=collection_create(7;8;9)\nFor ($i;1;3)\n$c.push($d.pop();value_to_text($c.length))\nEnd for\n$j:=json_text_from_value($c)+$d.join(\",\")",
	};
	ASSERT_NO_FATAL_FAILURE(ExpectEachSameBothWays(methods));
}

// Member calls on a variable's own collection whose values run no code, which leave the
// collection unheld while they are evaluated: members of each kind after such values, and
// members that call a method back which replaces the variable's collection (held then, each
// ordering the one it was called on) or leaves it alone.
TEST_F(CompiledMethodTest, MembersAfterValuesThatRunNoCodeLeaveWhatTheWalkLeaves)
{
	fDatabase.SetAcceptsDotSyntax(true);
	AddMethod("replace", "pc:=collection_create(9;value_to_text($1.value))\n$1.result:=($1.value<$1.value2)");
	AddMethod("less", "$1.result:=($1.value<$1.value2)");
	const char* const methods[] = {
		"pc:=collection_create(3;1;2)\npc.sort(\"replace\")\n$j:=json_text_from_value(pc)",
		"pc:=collection_create(3;1;2)\n$d:=pc\npc.sort(\"replace\")\n$j:=json_text_from_value(pc)+json_text_from_value($d)",
		"$c:=collection_create(3;1;2)\n$c.sort(\"less\")\n$j:=json_text_from_value($c)",
		"pc:=collection_create\nFor ($i;1;4)\npc.push(object_create(\"k\";\"p\"+value_to_text($i%3);\"n\";$i%2))\npc.insert(0;\"i\"+value_to_text($i))\npc.unshift($i*2)\nEnd for\npc.remove(1;2)\n$j:=json_text_from_value(pc)",
		"$c:=collection_create\nFor ($i;1;5)\n$c.push(object_create(\"k\";$i;\"t\";\"v\"+value_to_text($i)))\nIf ($i=3)\n$c:=collection_create(\"x\")\nEnd if\nEnd for\n$j:=json_text_from_value($c)",
		"$c:=collection_create\nFor ($i;1;3)\n$c.push(object_create(\"k\";1/($i-2)))\nEnd for\n$j:=json_text_from_value($c)",
	};
	ASSERT_NO_FATAL_FAILURE(ExpectEachSameBothWays(methods));
}

// Numbers stored by a number index into a collection: indexes inside, at and past the end
// (the gap filled with nulls), whole and rounded reals, refused indexes and targets (below 0,
// booleans, shared collections, objects, what holds no collection), values that change the
// element's kind; each compared with the walk, with and without an error method.
TEST_F(CompiledMethodTest, NumbersStoredByIndexLeaveWhatTheWalkLeaves)
{
	fDatabase.SetAcceptsDotSyntax(true);
	const char* const methods[] = {
		"$c:=collection_create\nFor ($i;0;5)\n$c[$i]:=$i*$i\nEnd for\n$c[2]:=$c[2]+0.5\n$j:=$c.join(\",\")",
		"$c:=collection_create(\"a\";\"b\")\n$c[4]:=7\n$c[1]:=$c.length>3\n$n:=$c.length\n$j:=$c.join(\",\")\n$t:=value_type_code($c[2])",
		"$c:=collection_create\n$x:=2.5\n$c[$x]:=1\n$c[$x-1.0000001]:=2\n$c[0.49]:=3\n$j:=$c.join(\",\")\n$n:=$c.length",
		"$c:=collection_create(1)\n$c[-1]:=5\n$after:=$c.join(\",\")",
		"$c:=collection_create(1)\n$c[-0.4]:=5\n$after:=$c.join(\",\")",
		"$c:=collection_create(1)\n$c[True]:=5\n$after:=$c.join(\",\")",
		"$c:=collection_create(1)\n$c[1/0]:=5\n$after:=$c.join(\",\")",
		"$c:=collection_create(1)\n$c[0]:=1/0\n$after:=$c.join(\",\")",
		"$s:=shared_collection_create(1)\n$s[0]:=2\n$after:=$s.length",
		"$o:=object_create\n$o[0]:=2\n$after:=1",
		"$c:=1\n$c[0]:=2\n$after:=$c",
		"$c:=collection_create\nFor ($i;0;9)\n$c[9-$i]:=$i\nIf ($i=4)\n$c:=collection_create(\"x\")\nEnd if\nEnd for\n$j:=$c.join(\",\")",
		"$c:=collection_create\n$d:=$c\nFor ($i;0;3)\n$d[$i]:=$i+0.25\nEnd for\n$j:=$c.join(\",\")",
		"$c:=collection_create\n$c[$missing]:=1\n$after:=$c.length",
		"$c:=collection_create\n$c[0]:=$missing\n$after:=$c.length\n$t:=value_type_code($c[0])",
		// Stores that fail after others took the number path, the line bound only then.
		"$c:=collection_create\nFor ($i;0;5)\n$c[3-$i]:=$i\nEnd for\n$after:=$c.join(\",\")",
		"$c:=collection_create\nFor ($i;0;5)\n$c[$i]:=6/(3-$i)\nEnd for\n$after:=$c.join(\",\")",
		"$c:=collection_create\nFor ($i;0;5)\n$c[$i]:=$i\nIf ($i=2)\n$c:=\"x\"\nEnd if\nEnd for\n$after:=$c",
		// The store the last line of its loop, which takes the loop's step.
		"$c:=collection_create\nFor ($i;9;0;-4)\n$c[$i]:=$i\nEnd for\n$after:=$c.join(\",\")+\"/\"+value_to_text($i)",
		"$c:=collection_create\nFor ($i;0;6)\n$i:=$i+1\n$c[$i]:=$i\nEnd for\n$after:=$c.join(\",\")+\"/\"+value_to_text($i)",
		"$c:=collection_create\nFor ($i;0;3)\nIf ($i=1)\n$i:=boolean_true\nEnd if\n$c[0]:=1\nEnd for\n$after:=$c.length",
		"variable_declare_long($i)\n$c:=collection_create\nFor ($i;0;3)\n$c[$i]:=$i/2\nEnd for\n$after:=$c.join(\",\")+\"/\"+value_to_text($i)",
		"$c:=collection_create\nFor ($k;0;2)\nFor ($i;0;1)\n$c[$k*2+$i]:=$k\nEnd for\nEnd for\n$after:=$c.join(\",\")+\"/\"+value_to_text($i)+value_to_text($k)",
		// Values and indexes led by parentheses.
		"$c:=collection_create\nFor ($i;0;4)\n$c[($i*3)%5]:=(($i*37)%10-(2-$i))*2\nEnd for\n$after:=$c.join(\",\")",
		"$c:=collection_create\n$u:=\"x\"\nFor ($i;0;2)\n$c[$i]:=($i*$u)%3\nEnd for\n$after:=$c.join(\",\")",
	};
	ASSERT_NO_FATAL_FAILURE(ExpectEachSameBothWays(methods));
	// What the compiled store leaves, read back.
	BothWays([&](bool) {
		ASSERT_EQ(Run("$c:=collection_create\nFor ($i;0;4)\n$c[$i*2]:=($i*37)%10\nEnd for\n$j:=$c.join(\",\")\n$n:=$c.length"), 0);
		EXPECT_EQ(Local("j"), "0,null,7,null,4,null,1,null,8");
		EXPECT_EQ(Local("n"), "9");
	});
}

// A text made for the call moves into the element it becomes; constants, variables and elements
// read back keep their own texts, run after run.
TEST_F(CompiledMethodTest, TextsMadeForACallMoveIntoTheirElements)
{
	fDatabase.SetAcceptsDotSyntax(true);
	struct Case {
		const char* fText;
		std::vector<std::pair<const char*, const char*>> fLeft; // local, value
	};
	const Case cases[] = {
		// A constant pushed again and again, an element read back and appended to.
		{ "$c:=collection_create\nFor ($i;1;3)\n$c.push(\"k\")\nEnd for\n$t:=$c[1]\n$t:=$t+\"x\"\n$j:=$c.join(\",\")", { { "j", "k,k,k" }, { "t", "kx" } } },
		// Made texts pushed, unshifted and inserted; the empty text; a variable pushed then grown.
		{ "$c:=collection_create\n$v:=\"v\"\nFor ($i;1;2)\n$c.push(\"p\"+value_to_text($i);$v)\n$c.unshift(\"u\"+value_to_text($i))\n$c.insert(1;\"i\"+value_to_text($i))\n"
		  "$v:=$v+\"+\"\nEnd for\n$c.push(\"\"+\"\")\n$j:=$c.join(\",\")\n$n:=$c.length",
			{ { "j", "u2,i2,u1,i1,p1,v,p2,v+," }, { "v", "v++" }, { "n", "9" } } },
		// Elements read by For each, then the loop variable grown: the elements stay.
		{ "$c:=collection_create\nFor ($i;1;3)\n$c.push(\"e\"+value_to_text($i))\nEnd for\n$s:=\"\"\nFor each ($t;$c)\n$t:=$t+\"!\"\n$s:=$s+$t\nEnd for each\n$j:=$c.join(\",\")",
			{ { "s", "e1!e2!e3!" }, { "j", "e1,e2,e3" } } },
		// Made texts, a constant and a variable as object_create's values; the variable grown
		// after, the property of a made text grown in place.
		{ "$v:=\"v\"\nFor ($i;1;2)\n$o:=object_create(\"a\";\"k\";\"b\";\"m\"+value_to_text($i);\"c\";$v;\"d\";$v+\"!\")\n$v:=$v+\"+\"\nEnd for\n"
		  "$o.b:=$o.b+\"x\"\n$j:=$o.a+$o.b+$o.c+$o.d\n$p:=object_create(\"a\";\"k\").a",
			{ { "j", "km2xv+v+!" }, { "v", "v++" }, { "p", "k" } } },
	};
	for (const Case& c : cases)
		ExpectSameAndLeavesTwice(c.fText, c.fLeft);
	// A shared collection changed outside Use: the member's error, reported as the walk reports it.
	ExpectSameBothWays("$s:=shared_collection_create\n$s.push(\"a\"+\"b\")\n$after:=1");
}

// Objects made by object_create and pushed into collections: properties of every kind, names
// given twice, more pairs than an object's first room, names from variables; made objects moved
// into their collection, objects of variables shared with it, the collection dropped while an
// element is kept elsewhere.
TEST_F(CompiledMethodTest, ObjectsMadeAndPushedKeepTheirProperties)
{
	fDatabase.SetAcceptsDotSyntax(true);
	std::string many = "$o:=object_create(";
	for (int i = 0; i < 64; ++i) // as many pairs as a call takes, the last four names again
		many += std::string(i ? ";" : "") + "\"p" + std::to_string(i % 60) + "\";" + std::to_string(i);
	many += ")\n$n:=$o.p59+$o.p3+$o.p0+$o.p40";
	const std::string readBack = "\n$j:=$o.t+\"|\"+$o.v+\"|\"+value_to_text($o.n)+\"|\"+value_to_text($o.i)+\"|\"+value_to_text($o.o.x)+\"|\"+$o.c.join(\",\")\n"
								 "$bt:=0\nIf ($o.b)\n$bt:=1\nEnd if\nIf ($o.f)\n$bt:=$bt+10\nEnd if";
	struct Case {
		std::string fText;
		std::vector<std::pair<const char*, std::string>> fLeft; // local, value
	};
	const Case cases[] = {
		{ "$v:=\"w\"\n$o:=object_create(\"t\";\"a\"+\"b\";\"v\";$v;\"n\";1.5;\"i\";7;\"b\";(1=1);\"f\";(1=2);\"o\";object_create(\"x\";1);\"c\";collection_create(1;\"a\"))\n"
		  "$v:=$v+\"!\"" + readBack,
			{ { "j", "ab|w|1.5|7|1|1,a" }, { "bt", "1" }, { "v", "w!" } } },
		// A name given twice takes its last value; an odd last name is left out.
		{ "$o:=object_create(\"a\";1;\"b\";\"two\";\"a\";object_create(\"in\";3);\"c\")\n$k:=$o.a.in\n$b:=$o.b", { { "k", "3" }, { "b", "two" } } },
		{ many, { { "n", "222" } } },
		// A value of a kind the pairs before it did not take as it stands (a date), the pairs
		// after it set as any, a name of the first pairs given again there.
		{ "$o:=object_create(\"a\";1;\"b\";\"x\"+\"y\";\"d\";!2024-02-29!;\"c\";2.5;\"a\";\"z\")\n$j:=$o.a+$o.b+value_to_text($o.c)\n$p:=object_create(\"a\";1;\"b\";2;\"a\";3)\n$q:=value_to_text($p.a)+value_to_text($p.b)",
			{ { "j", "zxy2.5" }, { "q", "32" } } },
		// Names from variables and made texts; a name differing only by case is another one.
		{ "$k:=\"key\"\n$o:=object_create($k;1;\"k\"+\"ey\";2;\"Key\";3)\n$j:=value_to_text($o.key)+value_to_text($o.Key)", { { "j", "23" } } },
		// An object of a variable pushed twice is one object, changed through any of its holders.
		{ "$o:=object_create(\"a\";1)\n$c:=collection_create\n$c.push($o;$o)\n$o.a:=2\n$c[1].b:=\"x\"\n$j:=value_to_text($c[0].a)+$c[0].b+value_to_text($c[1].a)\n$r:=$o.b",
			{ { "j", "2x2" }, { "r", "x" } } },
		// Made objects and collections pushed in a loop, one kept when the collection is dropped.
		{ "$c:=collection_create\nFor ($i;1;5)\n$c.push(object_create(\"i\";$i;\"l\";collection_create($i;$i*2));collection_create($i))\nEnd for\n"
		  "$keep:=$c[2]\n$n:=$c.length\n$c:=collection_create\n$j:=value_to_text($keep.i)+\"/\"+$keep.l.join(\",\")",
			{ { "j", "2/2,4" }, { "n", "10" } } },
	};
	for (const Case& c : cases)
		ExpectSameAndLeavesTwice(c.fText, c.fLeft);
	// A name that is no text, undefined values, a shared object given a plain value: the errors
	// as the walk reports them.
	ExpectSameBothWays("$o:=object_create(1;2)\n$after:=1");
	ExpectSameBothWays("$e:=object_create\n$o:=object_create(\"u\";$e.none;\"v\";1)\n$after:=1");
	ExpectSameBothWays("$e:=object_create\n$c:=collection_create(1)\n$c.push(\"x\";$e.none)\n$after:=$c.length");
	ExpectSameBothWays("$o:=shared_object_create(\"a\";object_create(\"b\";1))\n$after:=1");
}

// Member functions called at the end of paths (properties, elements by constant and variable
// index, nested), read members (".length") and the paths that fail on the way: a property
// missing or holding a number, an index past the end, a name on a collection.
TEST_F(CompiledMethodTest, MemberCallsOnPathsLeaveWhatTheWalkLeaves)
{
	fDatabase.SetAcceptsDotSyntax(true);
	const std::string start = "$o:=object_create(\"items\";collection_create;\"n\";1)\n$o.items.push(object_create(\"inner\";collection_create))\n";
	const char* const bodies[] = {
		"For ($i;1;5)\n$o.items.push(\"w\"+value_to_text($i))\n$o.items[0].inner.push($i;$i*2)\nEnd for\n$j:=$o.items[0].inner.join(\",\")\n$n:=$o.items.length+$o.items[0].inner.length\n$k:=$o.items.indexOf(\"w3\")",
		"$x:=0\nFor ($i;1;3)\n$o.items[$x].inner.unshift(\"u\"+value_to_text($i))\n$o.items[$x].inner.insert(1;$i)\nEnd for\n$j:=$o.items[$x].inner.join(\"|\")",
		"$o.none.push(1)\n$after:=1",
		"$o.n.push(1)\n$after:=1",
		"$o.items[5].inner.push(1)\n$after:=1",
		"$o.items.inner.push(1)\n$after:=1",
		"$o.items.push(1)\n$o.items.remove(0)\n$m:=$o.items.length\n$o.items[0].push(2)\n$after:=1",
	};
	for (const char* body : bodies)
		ExpectSameBothWays(start + body);
	ExpectCompiledLeaves(start + bodies[0], "j", "1,2,2,4,3,6,4,8,5,10");
	ExpectCompiledLeaves(start + bodies[0], "k", "3");
	ExpectCompiledLeaves(start + bodies[1], "j", "u3|3|u2|2|u1|1");
}

// A member function looked up once and kept for the next calls of a run, looked up again when
// the finder's answers change (a new generation) or another finder is installed, in the middle
// of a run; not kept from a finder that keeps no generation.
TEST_F(CompiledMethodTest, MemberFunctionsKeptWhileTheirFinderAnswersTheSame)
{
	fDatabase.SetAcceptsDotSyntax(true);
	static VCollectionMemberDouble sSwappable{ &FindSwappableMember, NewCommandSyntaxGeneration() };
	static VCollectionMemberDouble sUnkept{ &FindSwappableMember };
	VRefPtr<VQzMemberFunction> unshift(new VQzMemberFunction(&CollectionMembers::Unshift, VString("push"), VString("j <== push : 1 : E ; { E }")), false);
	const std::string text = "$c:=collection_create\nFor ($i;1;4)\n$c.push($i)\n$d:=$c.push($i*10)\nalert_show(\"swap\")\nEnd for";
	struct Case {
		const char* fWhat;
		ICollectionMemberFinder* fFinder;
		std::function<void(int)> fSwap; // at the alert of the loop's turn
		const char* fLeft;
	};
	const Case cases[] = {
		{ "nothing changes", &sSwappable, [](int) {}, "[1,10,2,20,3,30,4,40]" },
		{ "answers renewed after the second turn", &sSwappable,
			[&](int inTurn) {
				if (inTurn == 2) {
					sSwappedPush = unshift.Get();
					sSwappable.Renew();
				}
			},
			"[40,4,30,3,1,10,2,20]" },
		{ "answers changed, the generation kept: the kept member goes on", &sSwappable,
			[&](int inTurn) {
				if (inTurn == 2)
					sSwappedPush = unshift.Get();
			},
			nullptr },
		{ "another finder after the first turn", &sSwappable,
			[&](int inTurn) {
				if (inTurn == 1) {
					sSwappedPush = unshift.Get();
					CollectionMemberFinderSlot().Install(&sUnkept);
				}
			},
			"[40,4,30,3,20,2,1,10]" },
		{ "a finder that keeps nothing", &sUnkept,
			[&](int inTurn) {
				if (inTurn == 3)
					sSwappedPush = unshift.Get();
			},
			"[40,4,1,10,2,20,3,30]" },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fWhat);
		EXPECT_EQ(WalkedLinesOf(text), std::vector<std::string>{});
		for (bool compiled : { false, true }) {
			SCOPED_TRACE(compiled ? "compiled" : "walked");
			sSwappedPush = nullptr;
			CollectionMemberFinderSlot().Install(c.fFinder);
			int turn = 0;
			fOnAlert = [&](const std::string&) { c.fSwap(++turn); };
			ASSERT_EQ(RunOnce(text, compiled, false).fCode, 0);
			fOnAlert = nullptr;
			if (c.fLeft)
				EXPECT_EQ(Local("c"), c.fLeft);
			else if (!compiled)
				EXPECT_EQ(Local("c"), "[40,4,30,3,1,10,2,20]") << "the walk looks it up at each call";
			else
				EXPECT_EQ(Local("c"), "[1,10,2,20,3,30,4,40]") << "kept under its generation";
		}
	}
	sSwappedPush = nullptr;
	CollectionMemberFinderSlot().Install(&sCollectionMembers);
}

// Members kept from a catalogue's finder, the catalogue changed between two calls of a run:
// "push" registered again with another body, the members cleared and registered again, and
// another member registered (the kept "push" still the one the walk finds).
TEST_F(CompiledMethodTest, MemberFunctionsKeptAcrossACatalogueChangedMidRun)
{
	fDatabase.SetAcceptsDotSyntax(true);
	struct Catalogue : VLegacyLanguage {
		using VLegacyLanguage::Clear;
	};
	struct CatalogueFinder : ICollectionMemberFinder {
		explicit CatalogueFinder(Catalogue& inCatalogue)
			: fCatalogue(inCatalogue)
		{}
		VQzMemberFunction* FindMemberFunction(const VString& inName) override { return fCatalogue.FindMemberFunction(inName); }
		uint64_t GetMemberGeneration() override { return fCatalogue.GetMemberGeneration(); }
		Catalogue& fCatalogue;
	};
	const VString pushSignature(FindCollectionMember(VString("push"))->GetPrototype());
	const std::string text = "$c:=collection_create\nFor ($i;1;4)\n$c.push($i)\n$d:=$c.push($i*10)\nalert_show(\"swap\")\nEnd for";
	struct Case {
		const char* fWhat;
		std::function<void(Catalogue&)> fChange; // at the alert of the second turn
		const char* fLeft;
	};
	const Case cases[] = {
		{ "push registered again as another body", [&](Catalogue& ioCatalogue) { ioCatalogue.RegisterMemberFunction(&CollectionMembers::Unshift, VString("push"), pushSignature); }, "[40,4,30,3,1,10,2,20]" },
		{ "the members cleared and push registered again as another body",
			[&](Catalogue& ioCatalogue) {
				ioCatalogue.Clear();
				ioCatalogue.RegisterMemberFunction(&CollectionMembers::Unshift, VString("push"), pushSignature);
			},
			"[40,4,30,3,1,10,2,20]" },
		{ "another member registered", [&](Catalogue& ioCatalogue) { ioCatalogue.RegisterMemberFunction(&CollectionMembers::Shift, VString("shift"), VString("shift")); }, "[1,10,2,20,3,30,4,40]" },
	};
	EXPECT_EQ(WalkedLinesOf(text), std::vector<std::string>{});
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fWhat);
		for (bool compiled : { false, true }) {
			SCOPED_TRACE(compiled ? "compiled" : "walked");
			Catalogue catalogue;
			catalogue.RegisterMemberFunction(&CollectionMembers::Push, VString("push"), pushSignature);
			CatalogueFinder finder(catalogue);
			StServiceInstaller<ICollectionMemberFinder> installed(CollectionMemberFinderSlot(), &finder);
			int turn = 0;
			fOnAlert = [&](const std::string&) {
				if (++turn == 2)
					c.fChange(catalogue);
			};
			ASSERT_EQ(RunOnce(text, compiled, false).fCode, 0);
			fOnAlert = nullptr;
			EXPECT_EQ(Local("c"), c.fLeft);
		}
	}
}

// Elements and properties written through paths ("$c[i]:=", "$o["name"]:=", "$o.a.b[i]:="):
// collections grown to an index at or past their end, the edges of the indexes the walk reads
// (halves, below 0, texts on collections, numbers on objects), targets that are no collection
// or object (a text, nothing, a null property on the way), values that remove a property or
// replace the object they were read from, a collection two variables share written through one
// (and a copy that keeps its own), a shared collection outside Use, and commands in the index
// and the value; the walk's errors, with the error method going on after them.
TEST_F(CompiledMethodTest, ElementsAndPropertiesWrittenThroughPaths)
{
	fDatabase.SetAcceptsDotSyntax(true);
	AddMethod("f", "$0:=$1");
	struct Case {
		const char* fText;
		std::vector<std::string> fWalked;
	};
	const Case cases[] = {
		// The bench's shape: filled from its end, then read back.
		{ "$a:=collection_create\nFor ($i;0;9)\n$a[$i]:=($i*37)%10\nEnd for\n$s:=0\nFor each ($v;$a)\n$s:=$s+$v\nEnd for each", {} },
		// Past the end (nulls between), replaced, rounded indexes, values of every kind.
		{ "$c:=collection_create(1)\n$c[4]:=\"x\"\n$c[0]:=(1=1)\n$c[1.4]:=2.5\n$c[0.6]:=object_create(\"k\";1)\n$c[2]:=collection_create(3)\n$c[3]:=$missing\n$n:=$c.length", {} },
		{ "$c:=collection_create(1;2)\n$c[2.5]:=1\n$after:=1", {} },
		{ "$c:=collection_create(1;2)\n$c[-1]:=1\n$after:=1", {} },
		{ "$c:=collection_create(1;2)\n$c[\"x\"]:=1\n$after:=1", {} },
		{ "$c:=collection_create(1;2)\n$c[(1=1)]:=1\n$after:=1", {} },
		{ "$c:=collection_create(1;2)\n$c.length:=5\n$after:=1", {} },
		{ "$c:=collection_create(1;2)\n$c[0]:=$c\n$n:=$c.length\n$c[0]:=0", {} },
		// What is no collection or object: a text, a number, nothing, a path on through a
		// number, past the end on the way, a text on a collection on the way.
		{ "$t:=\"abc\"\n$t[0]:=1\n$after:=1", {} },
		{ "$n:=5\n$n[0]:=1\n$after:=1", {} },
		{ "$u[0]:=1\n$after:=1", {} },
		{ "$c:=collection_create(1;2)\n$c[0].x:=1\n$after:=1", {} },
		{ "$c:=collection_create(collection_create(1))\n$c[3][0]:=1\n$after:=1", {} },
		{ "$c:=collection_create(collection_create(1))\n$c[\"a\"][0]:=1\n$after:=1", {} },
		// Objects by name: a text index, a number index (the walk's error), a property removed
		// by nothing, a path through a missing property, a value read from what it replaces.
		{ "$o:=object_create(\"a\";1)\n$k:=\"b\"\n$o[$k]:=2\n$o[\"c\"+$k]:=$o.a+$o[$k]\n$o[\"a\"]:=$missing", {} },
		{ "$o:=object_create(\"a\";1)\n$o[0]:=2\n$after:=1", {} },
		{ "$o:=object_create(\"a\";1)\n$o.z[0]:=2\n$after:=1", {} },
		{ "$o:=object_create(\"a\";object_create(\"b\";object_create(\"c\";7)))\n$o.a:=$o.a.b\n$n:=$o.a.c\n$c:=collection_create(object_create(\"k\";collection_create(5)))\n$c[0]:=$c[0].k\n$m:=$c[0][0]", { "1: operand Command", "4: operand Command" } },
		// Nested paths: through objects and collections, by name and by index.
		{ "$o:=object_create(\"l\";collection_create(object_create(\"x\";1);collection_create(0)))\n$i:=1\nFor ($k;0;3)\n$o.l[$i][$k]:=$k*$k\nEnd for\n$o.l[0].x:=$o.l[1].length\n$o[\"l\"][0][\"y\"]:=\"z\"", { "1: operand Command" } },
		// Shared by two variables: written through one, seen through the other; a copy keeps its own.
		{ "$c:=collection_create(1;2)\n$d:=$c\n$d[0]:=9\n$d[3]:=4\n$e:=$c.copy()\n$c[1]:=8\n$n:=$c[0]+$c[1]+$c.length\n$m:=$d[1]\n$k:=$e.length", {} },
		{ "$o:=object_create(\"a\";collection_create(1))\n$l:=$o.a\n$o.a[1]:=2\n$n:=$l.length\n$o.a:=collection_create\n$l[0]:=5\n$m:=$o.a.length", {} },
		// Commands in the index and the value, and a failing one; a method call (the walk's).
		{ "$c:=collection_create\nFor ($i;1;5)\n$c[text_length(\"abc\")-3+$i]:=\"w\"+value_to_text($i%3)\nEnd for", {} },
		{ "$c:=collection_create\n$c[text_length(\"!\")]:=1\n$after:=1", {} },
		{ "$c:=collection_create\n$c[0]:=f(1)\n$c[f(0)]:=2", { "2: method call in a path assignment", "3: method call in a path assignment" } },
		// Members called without arguments, on their lines and in expressions; a member that
		// takes one, given none (the walk's error).
		{ "$c:=collection_create(3;1;2)\n$c.sort()\n$x:=$c.pop()\n$s:=$c.sum()+$c.max()\n$n:=$c.length\n$c.push()\n$after:=1", {} },
		{ "$c:=collection_create(3;1;2)\n$c.nosuch()\n$after:=1", {} },
		// Negated literals: folded as the walk negates them.
		{ "$a:=-1\n$b:=-2.5*2\n$c:=-0\n$d:=-0.0\n$e:=-2147483647-1\n$f:=-$a\n$g:=--1", { "7: operand Operator" } },
		// Numbers and booleans over elements that hold a text, an object, a collection (held
		// elsewhere too), and at the end.
		{ "$c:=collection_create(\"x\";object_create(\"k\";1);collection_create(2);5)\n$o:=$c[1]\n$d:=$c[2]\nFor ($i;0;3)\n$c[$i]:=($i=1)\nEnd for\n$c[2]:=$i*1.5\n$c[$i+1]:=7\n$n:=$o.k+$d[0]", {} },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fText);
		EXPECT_EQ(WalkedLinesOf(c.fText), c.fWalked);
		ExpectSameBothWays(c.fText);
	}
	// What the lines leave, both ways.
	BothWays([&](bool) {
		ASSERT_EQ(Run(cases[0].fText), 0);
		EXPECT_EQ(Local("a") + " " + Local("s"), "[0,7,4,1,8,5,2,9,6,3] 45");
		ASSERT_EQ(Run(cases[1].fText), 0);
		EXPECT_EQ(Local("c"), "[true,{\"k\":1},[3],null,\"x\"]");
		ASSERT_EQ(Run(cases[19].fText), 0);
		EXPECT_EQ(Local("n") + " " + Local("m") + " " + Local("k") + " " + Local("e"), "21 8 4 [9,2,null,4]");
		ASSERT_EQ(Run(cases[20].fText), 0);
		EXPECT_EQ(Local("n") + " " + Local("m") + " " + Local("l"), "2 0 [5,2]");
	});
}

// Texts compared in compiled lines as the walk compares them: the wildcard, case and accents,
// empty texts, every comparison, in conditions and in values.
TEST_F(CompiledMethodTest, TextsComparedInCompiledLines)
{
	const char* const texts[] = { "\"w7\"", "\"W7\"", "\"w@\"", "\"@7\"", "\"\"", "\"é\"", "\"e\"", "\"ab\"", "\"abc\"" };
	const char* const comparisons[] = { "=", "#", "<", ">", "<=", ">=" };
	// A method per left text; each answer kept in $r (which exists by then) and summed by the
	// lines that hold: $n tells which ones did, $m which ones the conditions found.
	for (const char* left : texts) {
		std::string text = std::string("$n:=0\n$m:=0\n$r:=(1=0)\n$l:=") + left + "\n";
		int line = 0;
		for (const char* right : texts)
			for (const char* comparison : comparisons) {
				const std::string number = std::to_string(++line);
				text += std::string("$r:=$l") + comparison + right + "\nIf ($r)\n$n:=$n+" + number + "\nEnd if\n";
				text += std::string("If ($l") + comparison + right + ")\n$m:=$m+" + number + "\nEnd if\n";
			}
		SCOPED_TRACE(left);
		EXPECT_EQ(WalkedLinesOf(text), std::vector<std::string>{});
		ExpectSameBothWays(text);
	}
}

// A text compared with a text constant under the wildcard of its run: the constant a plain text
// under "@", a pattern once the wildcard is its character, then plain again; texts of other
// lengths, of other cases, with a combining accent, empty.
TEST_F(CompiledMethodTest, TextConstantComparedUnderTheWildcardOfItsRun)
{
	const std::string text = "$n:=0\n$c:=collection_create(\"w7\";\"w*\";\"wx7\";\"W*\";\"w\xCC\x81*\";\"e\xCC\x81\";\"\")\nFor each ($t;$c)\nIf ($t=\"w*\")\n$n:=$n+1\nEnd if\nIf ($t#\"w*\")\n$n:=$n+100\nEnd if\nEnd for each";
	EXPECT_EQ(WalkedLinesOf(text), std::vector<std::string>{});
	ulmo::VIntlMgr* manager = fContext->GetIntlManager();
	ulmo::VCollator& collator = *(manager ? manager : ulmo::VIntlMgr::GetDefaultMgr())->GetCollator();
	const UniChar wild = collator.GetWildChar();
	struct Wildcard {
		UniChar fChar;
		const char* fN; // "w*" and "W*" equal under "@", and "w\u0301*" without diacritics
	};
	for (const Wildcard& run : { Wildcard{ u'@', "403" }, Wildcard{ u'*', "205" }, Wildcard{ u'@', "403" } }) {
		collator.SetWildChar(run.fChar);
		BothWays([&](bool) {
			ASSERT_EQ(Run(text), 0);
			EXPECT_EQ(Local("n"), run.fN);
		});
	}
	collator.SetWildChar(wild);
}

// Pointers read as operands ("$p->") and written through: to locals, process variables and
// texts, the value changed between reads, a caller's local read and written by its callee, an
// ended run's local (the walk's error), elements, arrays, objects and what follows the pointer
// (the walk's).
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

namespace {

// text_length known but unavailable: a call site that kept its match must ask again.
bool LengthUnavailable(int32_t inCommand, const uBYTE** outBuffer, int32_t* outSize, bool* outAvailable)
{
	static const uBYTE sEmpty[4] = {};
	if (inCommand != kLengthCommand)
		return false;
	*outBuffer = sEmpty;
	*outSize = int32_t(sizeof sEmpty);
	*outAvailable = false;
	return true;
}

} // namespace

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

namespace {

// The syntaxes installed before it, with one command (text_length by default) made unavailable
// (as LengthUnavailable answers) while fOff is set; each switch takes a new generation, as a
// catalogue's change does.
class VSwitchedSyntax final : public ICommandSyntaxProvider {
public:
	explicit VSwitchedSyntax(ICommandSyntaxProvider& inUnder, int32_t inCommand = kLengthCommand)
		: fUnder(inUnder)
		, fCommand(inCommand)
	{}
	bool GetCommandSyntax(int32_t inCommand, const uBYTE** outBuffer, int32_t* outSize, bool* outAvailable) override
	{
		if (fOff && inCommand == fCommand)
			return LengthUnavailable(kLengthCommand, outBuffer, outSize, outAvailable);
		return fUnder.GetCommandSyntax(inCommand, outBuffer, outSize, outAvailable);
	}
	uint64_t GetSyntaxGeneration() override { return fGeneration; }
	void Switch(bool inOff)
	{
		fOff = inOff;
		fGeneration = NewCommandSyntaxGeneration();
	}

private:
	ICommandSyntaxProvider& fUnder;
	const int32_t fCommand;
	bool fOff = false;
	uint64_t fGeneration = NewCommandSyntaxGeneration();
};

} // namespace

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
	std::replace(text.begin(), text.end(), '\n', '\r');
	ulmo::VRefPtr<VQzTokens> tokens(TokenizeText(VString(text.c_str()), 0), false);
	ASSERT_TRUE(tokens);
	const std::shared_ptr<const CompiledMethod> method = CompiledMethod::Compile(*tokens);
	ASSERT_TRUE(method);
	std::set<CompiledStep> seen;
	for (int32_t n = 1; n <= method->GetLineCount(); ++n) {
		const CompiledLine& line = method->GetLine(n);
		for (const CompiledExpression* expression : { &line.fValue, &line.fEnd, &line.fStep })
			for (const CompiledOperation& operation : expression->fOperations) {
				SCOPED_TRACE("line " + std::to_string(n));
				EXPECT_NE(operation.fStep, CompiledStep::kUndecided);
				EXPECT_EQ(operation.fStep, compiled::DecideStep(*method, *expression, size_t(&operation - expression->fOperations.data())));
				seen.insert(operation.fStep);
			}
	}
	// The roads this method takes: loads and combinations of several sources, a sign (a clear
	// and a combination), calls, numbers combined.
	for (CompiledStep step : { CompiledStep::kLoadVariable, CompiledStep::kLoadConstant, CompiledStep::kLoadTextConstant, CompiledStep::kClear,
			 CompiledStep::kCombineVariable, CompiledStep::kCombineTextConstant, CompiledStep::kCombineRegister, CompiledStep::kNumberVariable,
			 CompiledStep::kNumberRegister, CompiledStep::kNumberConstant, CompiledStep::kAppendTextConstant,
			 CompiledStep::kAppendVariable, CompiledStep::kAppendCallResult, CompiledStep::kAppendRegister, CompiledStep::kAppendParameter, CompiledStep::kNumberCallResult,
			 CompiledStep::kCompareTexts, CompiledStep::kViewForJoin, CompiledStep::kJoinFromView })
		EXPECT_TRUE(seen.count(step)) << int(step);
	// The calls: a kernel's step where the command's kernel was registered, the general one else.
	EXPECT_TRUE(seen.count(CompiledStep::kCall) || seen.count(CompiledStep::kKernelCall));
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

namespace {

// Counts the yield points running code offers, and gives nothing away.
class CountingScheduler : public ulmo::IFiberScheduler {
public:
	int fYields = 0;
	void YieldIfSliceOver() override { ++fYields; }
	void YieldToOthers() override {}
	void WaitWhileEqual(const std::atomic<ulmo::sLONG>*, ulmo::sLONG) override {}
	void WaitWhileEqualFor(const std::atomic<ulmo::sLONG>*, ulmo::sLONG, ulmo::sLONG) override {}
	void AdjustBusyCount(bool) override {}
	bool MayWaitForSystemEvents() override { return false; }
	void UpdateCurrentProcessWindows() override {}
	void AdjustNoInterruptCount(bool) override {}
	void WakeMainTask() override {}
	void RequestSystemEventPoll() override {}
	void AdjustMessageLoopCount(bool) override {}
};

// A scheduler installed for the scope of a test, the one before it put back at its end.
template <class Scheduler>
class InstalledScheduler {
public:
	InstalledScheduler()
		: fPrevious(ulmo::VTaskMgr::Get()->RetainFiberScheduler(), false)
		, fScheduler(new Scheduler, false)
	{
		EXPECT_TRUE(ulmo::VTaskMgr::Get()->SetFiberScheduler(fScheduler.Get()));
	}
	~InstalledScheduler() { ulmo::VTaskMgr::Get()->SetFiberScheduler(fPrevious.Get()); }
	InstalledScheduler(const InstalledScheduler&) = delete;
	InstalledScheduler& operator=(const InstalledScheduler&) = delete;
	Scheduler* operator->() const { return fScheduler.Get(); }

private:
	ulmo::VRefPtr<ulmo::IFiberScheduler> fPrevious;
	ulmo::VRefPtr<Scheduler> fScheduler;
};

} // namespace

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

namespace {

// Offers each yield point to a check of the running process, and gives nothing away.
class LookingScheduler : public CountingScheduler {
public:
	std::function<void()> fLook;
	void YieldIfSliceOver() override
	{
		CountingScheduler::YieldIfSliceOver();
		if (fLook)
			fLook();
	}
};

} // namespace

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

namespace {

// Runs kept code in a context as the interpreter runs a method: a fresh locals table each time.
int16_t RunKept(VDBLanguageContext* inContext, VQzTokens& ioCode)
{
	auto* interpreted = dynamic_cast<VDBLanguageContext_interpreted*>(inContext->GetInterpretedContext());
	EXPECT_TRUE(interpreted);
	if (!interpreted)
		return -1;
	ulmo::VRefPtr<VQzVariables> locals(new VQzVariables(true), false);
	SetLanguageErrorCode(inContext, 0);
	calcblock frame(inContext, nullptr, 0, nullptr);
	calcblock* previous = inContext->SwapCurrentFrame(&frame);
	int16_t code = interpreted->ExecuteMethodTokens(frame, &ioCode, nullptr, 0, locals.Get());
	inContext->SwapCurrentFrame(previous);
	return code;
}

ulmo::VRefPtr<VQzTokens> KeptCode(const char* inText)
{
	std::string text = inText;
	for (char& c : text)
		if (c == '\n')
			c = '\r';
	return ulmo::VRefPtr<VQzTokens>(TokenizeText(VString(text.c_str()), 0), false);
}

} // namespace

// A row of runs of one method by reference, kept from run to run, in a process whose context
// wraps the interpreted one: each run's error code is the process's, set by the run that
// raised it and cleared for the next; a failed run ends the row and the next starts another;
// the interprocess variable the row updates is the same one throughout.
TEST_F(CompiledMethodTest, AKeptRowReportsEachRunsErrorToTheWrappingContext)
{
	ASSERT_NE(static_cast<VDBLanguageContext*>(fInterpreted), fContext.Get()) << "the process's context wraps the interpreted one";
	fDatabase.AddMethod(VString("tally"));
	fDb.AddMethodText("tally", "<>n:=<>n+$1\nIf ($1=0)\n$x:=text_regular_expression_match(\"!\";\"a\")\nEnd if\n<>n:=<>n+1");
	// FindMethodByName answers a reference of the caller's own.
	const VRefPtr<VMethodInfo_resource> method(fDb.FindMethodByName(VString("tally")), false);
	ASSERT_TRUE(method);
	ulmo::VRefPtr<VCodeDescriptor> descriptor(new VProjectMethodDesc(&fDb, method->GetMethodID()), false);
	ASSERT_EQ(RunKept(fContext.Get(), *KeptCode("<>n:=0")), 0);
	VQzVariables* shared = fInterpreted->GetScopeVariables(kInterprocessScope, 0);
	ASSERT_TRUE(shared);
	const struct {
		double fParameter;
		bool fFails;
		const char* fN; // <>n after the run
	} rows[] = {
		{ 10, false, "11" }, { 20, false, "32" }, { 30, false, "63" }, { 0, true, "63" }, { 40, false, "104" }, { 0, true, "104" }, { 0, true, "104" }, { 50, false, "155" }, { 60, false, "216" },
	};
	VKeptMethodRun kept;
	for (const auto& row : rows) {
		VLanguageParameterList parameters(2, lkUndefined);
		SetRealValue(*parameters.GetCell(1), row.fParameter);
		auto** cells = reinterpret_cast<LanguageValue**>(parameters.GetCells());
		SetLanguageErrorCode(fContext.Get(), 0);
		const int16_t code = ExecuteMethodByRefKept(*fContext, method.Get(), 1, cells, descriptor.Get(), kept);
		const int16_t pending = fContext->PeekLanguageErrorCode();
		EXPECT_EQ(code != 0, row.fFails) << row.fParameter << " " << row.fN;
		EXPECT_EQ(pending, code) << row.fParameter << " " << row.fN;
		EXPECT_EQ(Variable(shared, "n"), row.fN) << row.fParameter;
		// A failed run's set-up is not the next run's: its caller lets it go.
		if (code != 0)
			kept.Clear();
		EXPECT_EQ(kept.IsKept(), code == 0) << row.fParameter << " " << row.fN;
	}
}

namespace {

// A row's calls in one parameter list, as a worker's message hands them to RunKeptMethodRow:
// each NextCall notes the code it is given, then loads the next value (the row ends after the
// last, or at a code); fBetween runs before a call is loaded, given how many ran.
struct ListedRowCalls final : IKeptRowCalls {
	explicit ListedRowCalls(std::vector<double> inValues)
		: fValues(std::move(inValues))
	{
		Load();
	}
	bool NextCall(int16_t& ioCode) override
	{
		fCodes.push_back(ioCode);
		if (ioCode != 0 || fNext == fValues.size())
			return false;
		if (fBetween)
			fBetween(fNext);
		Load();
		return true;
	}
	void Load()
	{
		ClearLanguageValue(*fList.GetCell(0));
		SetRealValue(*fList.GetCell(1), fValues[fNext++]);
		fCells = reinterpret_cast<LanguageValue**>(fList.GetCells());
		fCount = 1;
	}
	std::vector<double> fValues;
	size_t fNext = 0; // the values loaded
	VLanguageParameterList fList{ 2, lkUndefined };
	std::vector<int16_t> fCodes;
	std::function<void(size_t)> fBetween;
};

} // namespace

// A row of calls run through one armed kept run: each call sees its own parameter and starts
// with no local (undefined); a failing call ends the row with its code (the calls after it not loaded); a
// change of the code sources between two calls ends it before the next, that call not run and
// nothing kept, and the general road then runs it with the new code.
TEST_F(CompiledMethodTest, AKeptRowOfCallsStopsAtAFailureOrAChangedCode)
{
	const char* const before = "<>said:=<>said+value_to_text(value_is_undefined($y))+\" \"\n$y:=$1\n<>n:=<>n+$y\nIf ($1=0)\n$x:=text_regular_expression_match(\"!\";\"a\")\nEnd if";
	AddMethod("rowed", before);
	const VRefPtr<VMethodInfo_resource> method(fDb.FindMethodByName(VString("rowed")), false);
	ASSERT_TRUE(method);
	ulmo::VRefPtr<VCodeDescriptor> descriptor(new VProjectMethodDesc(&fDb, method->GetMethodID()), false);
	VQzVariables* shared = fInterpreted->GetScopeVariables(kInterprocessScope, 0);
	ASSERT_TRUE(shared);
	const struct {
		const char* fName;
		std::vector<double> fValues;
		size_t fChangeAfter; // the calls run when the code changes; 0 for none
		bool fRan; // RunKeptMethodRow's answer
		std::vector<int16_t> fCodes; // the codes NextCall was given, 0 for a success
		const char* fN; // <>n after the row
		const char* fSaid;
	} cases[] = {
		{ "all run", { 1, 2, 3, 4 }, 0, true, { 0, 0, 0, 0 }, "10", "True True True True " },
		{ "fails at the third", { 1, 2, 0, 4 }, 0, true, { 0, 0, 1 }, "3", "True True True " },
		{ "code changed after two", { 1, 2, 3, 4 }, 2, false, { 0, 0 }, "3", "True True " },
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.fName);
		fDb.ReplaceMethodText("rowed", before);
		const ulmo::VRefPtr<VQzTokens> reset = KeptCode("<>n:=0\n<>said:=\"\"");
		ASSERT_EQ(RunKept(fContext.Get(), *reset), 0);
		VKeptMethodRun kept;
		// The first call goes the general way and keeps the run for the row.
		{
			VLanguageParameterList first(2, lkUndefined);
			SetRealValue(*first.GetCell(1), 0.5);
			SetLanguageErrorCode(fContext.Get(), 0);
			ASSERT_EQ(ExecuteMethodByRefKept(*fContext, method.Get(), 1, reinterpret_cast<LanguageValue**>(first.GetCells()), descriptor.Get(), kept), 0);
			ASSERT_TRUE(kept.IsKeptFor(method.Get(), descriptor.Get(), fContext.Get()));
		}
		ASSERT_EQ(RunKept(fContext.Get(), *reset), 0);
		ListedRowCalls calls(c.fValues);
		calls.fBetween = [&](size_t inRun) {
			if (inRun == c.fChangeAfter)
				fDb.ReplaceMethodText("rowed", "<>n:=<>n+(100*$1)");
		};
		int16_t code = 0;
		const bool ran = RunKeptMethodRow(method.Get(), descriptor.Get(), kept, calls, code);
		EXPECT_EQ(ran, c.fRan);
		std::vector<int16_t> failed;
		for (int16_t given : calls.fCodes)
			failed.push_back(given != 0);
		EXPECT_EQ(failed, c.fCodes);
		EXPECT_EQ(Variable(shared, "n"), c.fN);
		EXPECT_EQ(Variable(shared, "said"), c.fSaid);
		if (ran)
			continue;
		// The call the row stopped before is the list's; the general road runs the new code.
		EXPECT_FALSE(kept.IsKept());
		SetLanguageErrorCode(fContext.Get(), 0);
		EXPECT_EQ(ExecuteMethodByRefKept(*fContext, method.Get(), calls.fCount, calls.fCells, descriptor.Get(), kept), 0);
		EXPECT_EQ(Variable(shared, "n"), "303");
	}
	SetLanguageErrorCode(fContext.Get(), 0);
}

namespace {

// A row's calls laid out in place after the first, as a worker's message lays them out: records
// of a result and one parameter, stepped through by the row in a window over them; NextCall
// notes each code it is given and ends the row (the calls are all placed).
struct PlacedRowCalls final : IKeptRowCalls {
	PlacedRowCalls(const std::vector<double>& inValues, const VDBLanguageContext* inErrors)
		: fRecords(2 * inValues.size())
	{
		for (size_t n = 0; n < inValues.size(); ++n) {
			fRecords[2 * n].fKind = lkUndefined;
			fRecords[2 * n].fMode = 0;
			SetRealValue(fRecords[2 * n + 1], inValues[n]);
		}
		ClearLanguageValue(*fFirst.GetCell(0));
		SetRealValue(*fFirst.GetCell(1), inValues.front());
		fCells = reinterpret_cast<LanguageValue**>(fFirst.GetCells());
		fCount = 1;
		fNextPlaced = fRecords.data() + 2;
		fPlacedEnd = fRecords.data() + fRecords.size();
		fWindow = fWindowHandle.Get();
		fErrors = inErrors;
		fStop = &fNoStop;
	}
	~PlacedRowCalls()
	{
		for (LanguageValue& cell : fRecords)
			ClearLanguageValue(cell);
	}
	bool NextCall(int16_t& ioCode) override
	{
		fCodes.push_back(ioCode);
		return false;
	}
	// The calls loaded, the first included.
	size_t Loaded() const { return 1 + size_t(fNextPlaced - (fRecords.data() + 2)) / 2; }

	VLanguageParameterList fFirst{ 2, lkUndefined };
	std::vector<LanguageValue> fRecords;
	VMemHandleWindow fWindowHandle{ nullptr, int32_t(2 * sizeof(LanguageValue)) };
	VQzWorkerStopCheck fNoStop;
	std::vector<int16_t> fCodes;
};

} // namespace

// A row whose calls after the first lie in place: each call sees its own parameter, and what it
// leaves in its cells (a text result, a text over its parameter) goes as the next is loaded, the
// records of the calls that ran left holding nothing; a failing call ends the row with its code,
// the calls after it not loaded.
TEST_F(CompiledMethodTest, AKeptRowStepsThroughTheCallsPlacedAfterItsFirst)
{
	AddMethod("placed", "<>n:=<>n+$1\n<>said:=<>said+value_to_text($1)+\" \"\nIf ($1=0)\n$x:=text_regular_expression_match(\"!\";\"a\")\nEnd if\n$0:=\"r\"+value_to_text($1)\n$1:=$0+\" and a text too long to be held in the cell itself\"");
	const VRefPtr<VMethodInfo_resource> method(fDb.FindMethodByName(VString("placed")), false);
	ASSERT_TRUE(method);
	ulmo::VRefPtr<VCodeDescriptor> descriptor(new VProjectMethodDesc(&fDb, method->GetMethodID()), false);
	VQzVariables* shared = fInterpreted->GetScopeVariables(kInterprocessScope, 0);
	ASSERT_TRUE(shared);
	const struct {
		const char* fName;
		std::vector<double> fValues;
		size_t fLoaded; // the calls loaded when the row ended
		bool fFailed; // the row's code
		const char* fN;
		const char* fSaid;
		uBYTE fLastKind; // the kind of the last call's parameter and result once it ran
	} cases[] = {
		{ "all run", { 1, 2, 3, 4 }, 4, false, "10", "1 2 3 4 ", lkUnicodeText },
		{ "fails at the third", { 1, 2, 0, 4 }, 3, true, "3", "1 2 0 ", lkUndefined },
		{ "one call", { 5 }, 1, false, "5", "5 ", lkUnicodeText },
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.fName);
		const ulmo::VRefPtr<VQzTokens> reset = KeptCode("<>n:=0\n<>said:=\"\"");
		ASSERT_EQ(RunKept(fContext.Get(), *reset), 0);
		VKeptMethodRun kept;
		{
			VLanguageParameterList first(2, lkUndefined);
			SetRealValue(*first.GetCell(1), 0.5);
			SetLanguageErrorCode(fContext.Get(), 0);
			ASSERT_EQ(ExecuteMethodByRefKept(*fContext, method.Get(), 1, reinterpret_cast<LanguageValue**>(first.GetCells()), descriptor.Get(), kept), 0);
		}
		ASSERT_EQ(RunKept(fContext.Get(), *reset), 0);
		PlacedRowCalls calls(c.fValues, fContext->GetErrorStateHolder());
		int16_t code = 0;
		EXPECT_TRUE(RunKeptMethodRow(method.Get(), descriptor.Get(), kept, calls, code));
		EXPECT_EQ(code != 0, c.fFailed);
		EXPECT_EQ(calls.fCodes.size(), 1u);
		EXPECT_EQ(calls.Loaded(), c.fLoaded);
		EXPECT_EQ(Variable(shared, "n"), c.fN);
		EXPECT_EQ(Variable(shared, "said"), c.fSaid);
		// The calls before the last loaded let go of their cells; the last one's hold what it left.
		const LanguageValue* const last = *calls.fCells;
		for (size_t n = 0; n + 1 < c.fLoaded; ++n) {
			const LanguageValue* const ran = n == 0 ? calls.fFirst.GetCell(0) : &calls.fRecords[2 * n];
			EXPECT_EQ(ran[0].fKind, lkUndefined) << n;
			EXPECT_EQ(ran[1].fKind, lkUndefined) << n;
		}
		EXPECT_EQ(last, c.fLoaded == 1 ? calls.fFirst.GetCell(0) : &calls.fRecords[2 * (c.fLoaded - 1)]);
		EXPECT_EQ(last[0].fKind, c.fLastKind);
		EXPECT_EQ(last[1].fKind, c.fLastKind == lkUndefined ? uBYTE(lkReal) : c.fLastKind);
		SetLanguageErrorCode(fContext.Get(), 0);
	}
}

// The interprocess variable a kept row's calls update, removed and made again, or its table's
// other variables changed, between two calls of the row or after it: each call, and the first
// kept run after the row, sees the variable as it is then.
TEST_F(CompiledMethodTest, AKeptRowSeesAVariableRemadeBetweenItsCalls)
{
	AddMethod("addG", "<>g:=<>g+$1\n$y:=$1");
	const VRefPtr<VMethodInfo_resource> method(fDb.FindMethodByName(VString("addG")), false);
	ASSERT_TRUE(method);
	ulmo::VRefPtr<VCodeDescriptor> descriptor(new VProjectMethodDesc(&fDb, method->GetMethodID()), false);
	VQzVariables* shared = fInterpreted->GetScopeVariables(kInterprocessScope, 0);
	ASSERT_TRUE(shared);
	const ulmo::VCollator* collator = fContext->GetCollator();
	auto remove = [&](const char* inName) {
		std::array<uBYTE, 256> bytes{};
		MakeVariableName(VString(inName), bytes.data());
		EXPECT_GE(shared->RemoveVariables(collator, bytes.data()), 1) << inName;
	};
	auto set = [&](const char* inText) { ASSERT_EQ(RunKept(fContext.Get(), *KeptCode(inText)), 0) << inText; };
	set("<>g:=0");
	VKeptMethodRun kept;
	auto runKept = [&](double inValue) {
		VLanguageParameterList list(2, lkUndefined);
		SetRealValue(*list.GetCell(1), inValue);
		SetLanguageErrorCode(fContext.Get(), 0);
		EXPECT_EQ(ExecuteMethodByRefKept(*fContext, method.Get(), 1, reinterpret_cast<LanguageValue**>(list.GetCells()), descriptor.Get(), kept), 0);
	};
	runKept(1);
	ASSERT_TRUE(kept.IsKeptFor(method.Get(), descriptor.Get(), fContext.Get()));
	const struct {
		const char* fChange; // after the row's call of its index and one
		std::function<void()> fApply;
	} changes[] = {
		{ "removed and made again", [&] { remove("g"); set("<>g:=100"); } },
		{ "another variable beside it", [&] { set("<>other:=1"); } },
		{ "every variable removed, then it alone", [&] { remove("@"); set("<>g:=1000"); } },
	};
	ListedRowCalls calls({ 1, 2, 3, 4 });
	std::vector<std::string> seen;
	calls.fBetween = [&](size_t inRun) {
		seen.push_back(Variable(shared, "g"));
		changes[inRun - 1].fApply();
	};
	int16_t code = 0;
	EXPECT_TRUE(RunKeptMethodRow(method.Get(), descriptor.Get(), kept, calls, code));
	EXPECT_EQ(code, 0);
	seen.push_back(Variable(shared, "g"));
	EXPECT_EQ(seen, (std::vector<std::string>{ "2", "102", "105", "1004" }));
	// The next run of the working state set up anew, after the variable was made again.
	kept.Clear();
	remove("g");
	set("<>g:=7");
	runKept(5);
	EXPECT_EQ(Variable(shared, "g"), "12");
	runKept(1);
	EXPECT_EQ(Variable(shared, "g"), "13");
	SetLanguageErrorCode(fContext.Get(), 0);
}

// Errors a kept row's run leaves deferred on its context are reported by the end of that run,
// each run's own, none left for the next: the row goes on, the variable it updates throughout.
TEST_F(CompiledMethodTest, AKeptRowReportsTheErrorsEachRunDefers)
{
	fDatabase.AddMethod(VString("defersSome"));
	fDb.AddMethodText("defersSome", "If ($1>1)\nalert_show(\"defer\")\nEnd if\n<>m:=<>m+$1");
	const VRefPtr<VMethodInfo_resource> method(fDb.FindMethodByName(VString("defersSome")), false);
	ASSERT_TRUE(method);
	ulmo::VRefPtr<VCodeDescriptor> descriptor(new VProjectMethodDesc(&fDb, method->GetMethodID()), false);
	ASSERT_EQ(RunKept(fContext.Get(), *KeptCode("<>m:=0")), 0);
	VQzVariables* shared = fInterpreted->GetScopeVariables(kInterprocessScope, 0);
	ASSERT_TRUE(shared);
	int32_t call = 0;
	sHook = [&](CommandCallBlock&) {
		ulmo::VRefPtr<ulmo::VErrorBase> error(new ulmo::VErrorBase(ulmo::MakeVError(ulmo::MakeOsType("test"), call)), false);
		fContext->PushDeferredError(error.Get());
	};
	ulmo::VErrorTaskContext* task = ulmo::VErrorTaskContext::GetCurrent();
	task->FlushErrors();
	VKeptMethodRun kept;
	const ulmo::VError none = task->GetLastError();
	const struct {
		double fParameter;
		bool fDefers;
		const char* fM; // <>m after the run
	} rows[] = { { 2, true, "2" }, { 1, false, "3" }, { 3, true, "6" }, { 4, true, "10" }, { 1, false, "11" } };
	for (const auto& row : rows) {
		++call;
		VLanguageParameterList parameters(2, lkUndefined);
		SetRealValue(*parameters.GetCell(1), row.fParameter);
		auto** cells = reinterpret_cast<LanguageValue**>(parameters.GetCells());
		const int16_t code = ExecuteMethodByRefKept(*fContext, method.Get(), 1, cells, descriptor.Get(), kept);
		EXPECT_EQ(code, 0) << call;
		EXPECT_EQ(fContext->CountDeferredErrors(), 0u) << call;
		EXPECT_EQ(task->GetLastError(), row.fDefers ? ulmo::MakeVError(ulmo::MakeOsType("test"), call) : none) << call;
		EXPECT_EQ(Variable(shared, "m"), row.fM) << call;
		EXPECT_TRUE(kept.IsKept()) << call;
		task->FlushErrors();
	}
	sHook = nullptr;
}

// The variables a run of a method found stay bound for its next runs while their tables are
// the same: a process that ends takes its table with it, and the next process's table (often
// at the same address) is searched anew.
TEST_F(CompiledMethodTest, BindingsKeptBetweenRunsGoWithTheProcessThatEnds)
{
	ulmo::VRefPtr<VQzTokens> code = KeptCode("vx:=vx+1\n<>seen:=vx");
	ASSERT_TRUE(code);
	VQzVariables* shared = fInterpreted->GetScopeVariables(kInterprocessScope, 0);
	ASSERT_TRUE(shared);
	std::set<const VQzVariables*> tables;
	for (int process = 0; process < 6; ++process) {
		ulmo::VRefPtr<VDBLanguageContext> context = NewProcess();
		ASSERT_TRUE(context);
		auto* interpreted = dynamic_cast<VDBLanguageContext_interpreted*>(context->GetInterpretedContext());
		ASSERT_TRUE(interpreted);
		VQzVariables* own = interpreted->GetScopeVariables(kProcessScope, 0);
		ASSERT_TRUE(own);
		tables.insert(own);
		ASSERT_EQ(RunKept(context.Get(), *KeptCode(("vx:=" + std::to_string(process * 100)).c_str())), 0);
		for (int run = 1; run <= 3; ++run) {
			ASSERT_EQ(RunKept(context.Get(), *code), 0) << process << " " << run;
			EXPECT_EQ(Variable(shared, "seen"), std::to_string(process * 100 + run)) << process << " " << run;
		}
		EXPECT_TRUE(code->GetCompiledForm());
	}
	// Not required, but what the test is for: later processes' tables took earlier ones' places.
	if (tables.size() == 6)
		GTEST_LOG_(INFO) << "no table was made at a freed one's address";
}

// An interprocess variable a kept binding found, cleared and made again (or the table's other
// variables cleared) between runs, is the new one; a variable added beside it leaves the
// binding as it is.
TEST_F(CompiledMethodTest, AnInterprocessVariableClearedOrRemadeBetweenRunsIsSeenAnew)
{
	ulmo::VRefPtr<VQzTokens> code = KeptCode("<>g:=<>g+1\n$x:=1\n<>copy:=<>g");
	ASSERT_TRUE(code);
	VQzVariables* shared = fInterpreted->GetScopeVariables(kInterprocessScope, 0);
	ASSERT_TRUE(shared);
	const ulmo::VCollator* collator = fContext->GetCollator();
	auto name = [](const char* inName) {
		std::array<uBYTE, 256> bytes{};
		MakeVariableName(VString(inName), bytes.data());
		return bytes;
	};
	auto set = [&](const char* inName, int inValue) {
		ASSERT_EQ(RunKept(fContext.Get(), *KeptCode((std::string(inName) + ":=" + std::to_string(inValue)).c_str())), 0);
	};
	set("<>g", 10);
	ASSERT_EQ(RunKept(fContext.Get(), *code), 0);
	EXPECT_EQ(Variable(shared, "g"), "11");
	struct Case {
		const char* fChange;
		std::function<void()> fApply;
		const char* fAfter; // <>g after the next run
	} cases[] = {
		{ "nothing", [] {}, "12" },
		{ "cleared and made again", [&] {
			 EXPECT_EQ(shared->RemoveVariables(collator, name("g").data()), 1);
			 set("<>g", 50);
		 }, "51" },
		{ "another variable beside it", [&] { set("<>other", 1); }, "52" },
		{ "another variable cleared", [&] { EXPECT_EQ(shared->RemoveVariables(collator, name("other").data()), 1); }, "53" },
		{ "every variable cleared, then it alone", [&] {
			 EXPECT_GE(shared->RemoveVariables(collator, name("@").data()), 2);
			 set("<>g", 7);
		 }, "8" },
	};
	for (const Case& c : cases) {
		c.fApply();
		ASSERT_EQ(RunKept(fContext.Get(), *code), 0) << c.fChange;
		EXPECT_EQ(Variable(shared, "g"), c.fAfter) << c.fChange;
		EXPECT_EQ(Variable(shared, "copy"), c.fAfter) << c.fChange;
	}
}

// A method called directly again and again, while the caller's lines (and what an alert does
// between calls) remove and remake the process and interprocess variables it reads: each call
// sees them as they are then, as in the walk.
TEST_F(CompiledMethodTest, DirectCallsSeeProcessVariablesChangedBetweenThem)
{
	AddMethod("bumpP", "pv:=pv+$1\n<>gv:=<>gv+1\n$0:=value_to_text(pv)+\"/\"+value_to_text(<>gv)");
	AddMethod("readP", "$0:=pv*10");
	const char* const text = "pv:=0\n<>gv:=0\n$r:=\"\"\nFor ($i;1;6)\n$b:=bumpP($i)\n$r:=$r+$b+\";\"\nalert_show(\"x\")\nIf ($i%2=0)\npv:=100*$i\n<>gv:=$i\nEnd if\n"
							 "other:=$i\n$n:=readP\n$r:=$r+value_to_text($n)+\" \"\nEnd for";
	EXPECT_EQ(WalkedLinesOf(text), std::vector<std::string>{});
	VQzVariables* process = fInterpreted->GetScopeVariables(kProcessScope, 0);
	VQzVariables* shared = fInterpreted->GetScopeVariables(kInterprocessScope, 0);
	ASSERT_TRUE(process && shared);
	auto remove = [&](VQzVariables* inTable, const char* inName) {
		std::array<uBYTE, 256> bytes{};
		MakeVariableName(VString(inName), bytes.data());
		inTable->RemoveVariables(fContext->GetCollator(), bytes.data());
	};
	std::string results[2];
	for (bool compiled : { false, true }) {
		int alerts = 0;
		// Every other alert removes pv and <>gv (the caller makes them again); the others
		// remove a variable beside them.
		fOnAlert = [&](const std::string&) {
			if (++alerts % 2 == 0) {
				remove(process, "pv");
				remove(shared, "gv");
			} else {
				remove(process, "other");
			}
		};
		RunOutcome outcome = RunOnce(text, compiled, false);
		EXPECT_EQ(outcome.fCode, 0);
		results[compiled] = outcome.Text();
	}
	fOnAlert = nullptr;
	EXPECT_EQ(results[1], results[0]);
	EXPECT_NE(results[1].find("1/1;10 3/2;2000 203/3;2030 207/4;4000 405/5;4050 411/6;6000 "), std::string::npos) << results[1];
}

// A local's or parameter's text given to a command that reads it: the variable keeps its text,
// what shares its buffer keeps its own, the same line may assign it, and a call that is not
// made (arguments the command does not take, an error) leaves the walk what it would have.
TEST_F(CompiledMethodTest, TextsGivenToCommandsStayTheirVariables)
{
	AddMethod("twice", "$0:=text_length($1)+text_length($1)\n$1:=$1+\"!\"\n$0:=$0+text_length($1)");
	struct Case {
		const char* fText;
		const char* fVariable;
		const char* fExpected;
	};
	const Case cases[] = {
		{ "$t:=\"ab\"+\"c\"\n$t:=$t+value_to_text(text_length($t))", "t", "abc3" },
		{ "$t:=\"ab\"+\"c\"\n$t:=$t+text_length($t)\n$z:=1", "t", "abc" },
		{ "$t:=\"a\"+\"b\"\n$n:=0\nFor ($i;1;30)\n$n:=$n+text_length($t)\n$t:=$t+\"x\"\nEnd for\n$r:=value_to_text($n)+\"/\"+$t", "r",
			"495/abxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx" },
		{ "$t:=\"ab\"+\"c\"\n$u:=$t\n$n:=text_length($u)\n$u:=$u+\"d\"\n$r:=value_to_text(text_length($t)+$n)+$t+$u", "r", "6abcabcd" },
		{ "$t:=\"abc\"\n$n:=text_length($t)+text_length($t)\n$r:=$t+value_to_text($n)", "r", "abc6" },
		{ "$e:=\"!\"\n$n:=text_length($e)\n$r:=$e+\"?\"", "e", "!" },
		{ "$e:=\"!\"\nFor ($i;1;3)\n$n:=text_length($e)\n$e:=$e+\"\"\nEnd for\n$r:=$e", "e", "!" },
		{ "$t:=\"abcd\"+\"e\"\n$r:=text_substring(2;$t)\n$s:=text_substring($t;2;$t)\n$t:=$t+\"f\"", "t", "abcdef" },
		{ "$t:=\"abcd\"+\"e\"\n$r:=twice($t)\n$r:=value_to_text($r)+$t", "r", "16abcde" },
		{ "pt:=\"ab\"+\"c\"\n$n:=text_length(pt)\npt:=pt+value_to_text($n)", "n", "3" },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fText);
		BothWays([&](bool) {
			Run(c.fText);
			EXPECT_EQ(Local(c.fVariable), c.fExpected);
		});
		ExpectSameBothWays(c.fText);
		if (HasFatalFailure())
			return;
	}
}

// The arguments a command that changes nothing reads in their own cells, by call of the
// method's compiled form: the places of those arguments ("02": the first and the third).
std::vector<std::string> LentArgumentsOf(const std::string& inText)
{
	std::string text = inText;
	std::replace(text.begin(), text.end(), '\n', '\r');
	ulmo::VRefPtr<VQzTokens> tokens(TokenizeText(VString(text.c_str()), 0), false);
	std::vector<std::string> lent;
	const std::shared_ptr<const CompiledMethod> form = tokens ? CompiledMethod::Compile(*tokens) : nullptr;
	if (!form) {
		ADD_FAILURE() << "not compiled: " << inText;
		return lent;
	}
	for (const auto& call : form->fCalls) {
		if (call->fCommand == 0)
			continue;
		std::string places;
		for (const CompiledCall::LentArgument& argument : call->fLent)
			places += std::to_string(argument.fArgument);
		lent.push_back(places);
	}
	return lent;
}

// Arguments of commands that change nothing read where they are kept (a local or process
// variable, a constant, a parameter, alone as the argument) rather than copied: the same
// values, errors and counters as the walk, whatever the cell holds from run to run (a text,
// a number, a date, nothing, an object, a text another variable shares), and the arguments
// the line may change before the call left to their registers (an interprocess variable, a
// variable the line read before, an expression).
TEST_F(CompiledMethodTest, ArgumentsReadWhereTheyAreLeaveWhatTheWalkLeaves)
{
	AddMethod("len", "$0:=text_length($1)");
	AddMethod("cut", "$0:=text_substring($1;$2;$3)+value_to_text($2)");
	struct Case {
		const char* fText;
		std::vector<std::string> fLent; // by command call
		const char* fName; // a variable and its value after the run
		const char* fValue;
		int32_t fCalls;
	};
	const Case cases[] = {
		{ "$t:=\"ab\"+\"c\"\n$n:=text_length($t)", { "0" }, "n", "3", 1 },
		{ "pt:=\"ab\"+\"c\"\n$n:=text_length(pt)", { "0" }, "n", "3", 1 },
		{ "<>it:=\"ab\"+\"cd\"\n$n:=text_length(<>it)", { "" }, "n", "4", 1 },
		{ "$s:=text_substring(\"hello\";2;3)", { "012" }, "s", "ell", 1 },
		{ "$t:=\"hello\"\n$i:=2\n$s:=text_substring($t;$i;$i+1)", { "01" }, "s", "ell", 1 },
		{ "$s:=\"ab\"\n$s:=$s+text_substring($s;1;1)", { "12" }, "s", "aba", 1 },
		{ "$t:=\"abc\"\n$t:=text_substring($t;2)", { "01" }, "t", "bc", 1 },
		{ "$t:=\"abc\"\n$n:=text_length($t)+text_length($t)", { "0", "0" }, "n", "6", 2 },
		{ "$t:=\"ab\"+\"c\"\n$u:=$t\n$n:=text_length($u)\n$u:=$u+\"d\"\n$r:=$t+$u+value_to_text($n)", { "0", "0" }, "r", "abcabcd3", 2 },
		{ "$d:=?00:00:02?\n$s:=value_to_text($d)+value_to_text(1.5;\"#0\")", { "0", "01" }, "s", "time 21.5|#0", 2 },
		{ "$a:=\"x\"\n$f:=\"#0\"\n$s:=value_to_text($a;$f)+value_to_text(\"y\";$a)", { "01", "01" }, "s", "x|#0y|x", 2 },
		// The kinds a call site meets change from call to call: matched again each time.
		{ "$s:=\"\"\nFor ($i;1;6)\nIf ($i%3=0)\n$v:=\"x\"\nElse\nIf ($i%3=1)\n$v:=$i*1.5\nElse\n$v:=?00:00:01?\nEnd if\nEnd if\n$s:=$s+value_to_text($v)+\"/\"\nEnd for", { "0" }, "s",
			"1.5/time 1/x/6/time 1/x/", 6 },
		{ "$n:=0\nFor ($i;1;4)\nIf ($i%2=1)\n$v:=\"abc\"\nElse\n$v:=5\nEnd if\n$n:=$n+text_length($v)\nEnd for\n$after:=1", { "0" }, "n", "6", 2 },
		// Nothing there, an object (the walk passes them over), an error inside the command.
		{ "$n:=text_length($never)\n$after:=1", { "0" }, "after", "1", 0 },
		{ "$o:=object_create(\"a\";1)\n$n:=text_length($o)\n$after:=1", { "", "0" }, "after", "1", 0 },
		{ "$e:=\"!\"\n$n:=1+text_length($e)\n$after:=1", { "0" }, "n", "<none>", 1 },
		{ "$e:=\"!\"\nFor ($i;1;3)\nIf ($i=3)\n$e:=\"!\"\nElse\n$e:=\"ab\"\nEnd if\n$n:=text_length($e)\nEnd for\n$after:=1", { "0" }, "n", "2", 3 },
		{ "$e:=\"!\"\nFor ($i;1;3)\nIf ($i=3)\n$e:=\"!!\"\nElse\n$e:=\"ab\"\nEnd if\n$n:=text_length($e)\nEnd for\n$after:=1", { "0" }, "n", "2", 3 },
		// Parameters of the methods called, constants and expressions among the arguments.
		{ "$t:=\"hello\"\n$n:=len($t)+len(\"ab\")\n$s:=cut($t;2;3)+cut(\"xyz\";1;$n-6)", {}, "s", "ell2x1", 6 },
		{ "$0:=text_length($1)", { "0" }, "0", "<none>", 0 },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fText);
		EXPECT_EQ(LentArgumentsOf(c.fText), c.fLent);
		BothWays([&](bool) {
			const int32_t before = sCommandCalls;
			Run(c.fText);
			EXPECT_EQ(Local(c.fName), c.fValue);
			EXPECT_EQ(sCommandCalls - before, c.fCalls);
		});
		ExpectSameBothWays(c.fText);
		// Run again and again: the call sites' later calls take the kinds they matched first.
		const std::string looped = std::string("For ($k;1;3)\n") + c.fText + "\nEnd for";
		BothWays([&](bool) {
			Run(looped);
			EXPECT_EQ(Local(c.fName), c.fValue);
		});
		ExpectSameBothWays(looped);
		if (HasFatalFailure())
			return;
	}
	EXPECT_EQ(LentArgumentsOf("$0:=text_substring($1;$2;$3)+value_to_text($2)"), (std::vector<std::string>{ "012", "0" }));
}

// Code replaced in place between runs is compiled again and its runs bind their own
// variables, not what the slots of the code before held.
TEST_F(CompiledMethodTest, CodeReplacedBetweenRunsBindsItsOwnVariables)
{
	ulmo::VRefPtr<VQzTokens> code = KeptCode("va:=va+1");
	ASSERT_TRUE(code);
	VQzVariables* own = fInterpreted->GetScopeVariables(kProcessScope, 0);
	ASSERT_TRUE(own);
	ASSERT_EQ(RunKept(fContext.Get(), *KeptCode("va:=0\nvb:=0")), 0);
	for (int run = 0; run < 2; ++run)
		ASSERT_EQ(RunKept(fContext.Get(), *code), 0);
	EXPECT_EQ(Variable(own, "va"), "2");
	ulmo::VRefPtr<VQzTokens> edited = KeptCode("vb:=vb+10");
	ASSERT_TRUE(edited);
	MemHandle line = edited->GetBuffer(1);
	MemHandle copy = NewMemHandle(GetMemHandleSize(line));
	ASSERT_TRUE(copy);
	std::memcpy(*copy, *line, size_t(GetMemHandleSize(line)));
	ASSERT_TRUE(code->ReplaceBuffer(1, copy));
	for (int run = 0; run < 2; ++run)
		ASSERT_EQ(RunKept(fContext.Get(), *code), 0);
	EXPECT_EQ(Variable(own, "va"), "2");
	EXPECT_EQ(Variable(own, "vb"), "20");
}

// Calls in the first argument of another call are made before it, once, whatever takes the line
// after them: the compiled line, or the walk taking it over from their results (the store
// refusing the value, the outer call refusing its arguments, an error in either).
TEST_F(CompiledMethodTest, CallsInACallsFirstArgumentAreMadeOnce)
{
	AddMethod("counted", "<>made:=<>made+1\n$0:=\"x\"+value_to_text($1)");
	AddMethod("flag", "<>made:=<>made+1\n$0:=$1>1");
	const std::string cases[] = {
		"$n:=text_length(counted(12))",
		"$t:=value_to_text(text_length(counted(3)))+\"/\"+counted(4)",
		// A long variable refuses the real: the walk takes the line from the calls' results.
		"variable_declare_long($n)\n$n:=text_length(counted(2))*1.5",
		// A boolean the outer call does not take as it stands: the walk matches it.
		"$n:=text_length(flag(2))",
		"$n:=text_length(value_to_text(flag(1)))",
		// The inner call fails, then the outer one.
		"$n:=text_length(value_to_text(text_length(\"!\")))",
		"$n:=text_length(counted(1)+text_substring(\"!\";text_length(\"!\")))",
		// In a method's later arguments: made once those before hold values; an object before
		// leaves the line to the walk before the call.
		"$n:=text_length(counted(2;counted(1)))",
		"$o:=object_new(\"a\";1)\n$t:=counted($o;counted(1))",
		"$t:=counted(\"\";text_length(\"!\"))",
		// In a loop, the outer call meeting arguments of other kinds.
		"For ($i;1;4)\nIf ($i%2=0)\n$v:=flag($i)\nElse\n$v:=counted($i)\nEnd if\n$n:=$n+text_length(value_to_text(text_length(counted($i))))\nEnd for",
	};
	for (const std::string& text : cases) {
		ExpectSameBothWays("<>made:=0\n" + text + "\n$made:=<>made");
		if (HasFatalFailure())
			return;
	}
	BothWays([&](bool) {
		Run("<>made:=0\n$n:=text_length(counted(12))+text_length(counted(1))\n$made:=<>made");
		EXPECT_EQ(Local("n"), "5");
		EXPECT_EQ(Local("made"), "2");
	});
}

// A method called after locals read whole on its line is made by the compiled line only while no
// pointer to a local of the run exists: through one, the method may change them, and the walk,
// taking the line over past the call, would read them again changed.
TEST_F(CompiledMethodTest, LocalsReadBeforeAMethodThatMayChangeThem)
{
	AddMethod("through", "$1->:=100\n$0:=1.5");
	AddMethod("plain", "$0:=$1*2");
	const std::string cases[] = {
		"variable_declare_long($n)\n$n:=1\n$p:=->$n\n$n:=$n+through($p)",
		"variable_declare_long($n)\n$n:=1\n$p:=->$n\n$m:=0\n$n:=$m+$n+text_length(value_to_text(through($p)))",
		"variable_declare_long($n)\n$n:=3\n$n:=$n+plain($n)*0.5",
		"$n:=1\nFor ($i;1;3)\n$n:=$n+plain($i)\nEnd for",
	};
	ASSERT_NO_FATAL_FAILURE(ExpectEachSameBothWays(cases));
	EXPECT_EQ(WalkedLinesOf(cases[0]), std::vector<std::string>());
	EXPECT_EQ(WalkedLinesOf(cases[2]), std::vector<std::string>());
}

// A condition whose call fails: without an error method the run stops; under one, the walk goes
// on past the call in its own way, and the condition's branch is the walk's.
TEST_F(CompiledMethodTest, ConditionsStoppedByAFailedCallTakeTheWalksBranch)
{
	const char* const conditions[] = {
		"7<=7<text_length(\"!\")",
		"-3#3=text_length(\"!\")+text_length(\"ab\")",
		"3=text_length(\"!\")",
		"text_length(\"ab\")=2",
		"7<=7<text_length(value_to_text(text_length(\"!\")))",
		"text_length(value_to_text(3))=1",
	};
	for (const char* condition : conditions) {
		const std::string text = std::string("If (") + condition + ")\n$x:=\"then\"\nElse\n$x:=\"else\"\nEnd if\n$n:=0\nWhile ((" + condition + ") & ($n<2))\n$n:=$n+1\nEnd while\n$after:=1";
		ExpectSameBothWays(text);
		if (HasFatalFailure())
			return;
	}
}

// A condition whose method call fails after its callee changed something: the call is made once,
// on every road to the condition, not made again by the walk that takes the line over.
TEST_F(CompiledMethodTest, ConditionsWithAFailingCallMakeItOnce)
{
	AddMethod("failing", "$1->:=$1->+1\n$0:=nosuchmethod($1->)");
	const char* const conditions[] = {
		"failing(->$made)=1",
		"(failing(->$made)=1) | ($made>5)",
		"text_length(value_to_text(failing(->$made)))>0",
	};
	for (const char* condition : conditions) {
		for (const char* form : { "If (%s)\n$x:=1\nEnd if", "Case of\n: (%s)\n$x:=1\nEnd case", "While ((%s) & ($x<3))\n$x:=$x+1\nEnd while" }) {
			std::string line = form;
			line.replace(line.find("%s"), 2, condition);
			ExpectSameBothWays("$made:=0\n$x:=0\n" + line + "\n$after:=$made");
			if (HasFatalFailure())
				return;
		}
	}
}

// Calls in a command's later arguments: the walk evaluates such an argument only once those
// before it matched the command's syntax, so the compiled line makes the calls in it there and
// then only, at any depth, and takes the line to the walk (with the results made) where it
// cannot tell. Each row both ways, with and without an error method, the methods' calls counted.
TEST_F(CompiledMethodTest, CallsInACommandsLaterArgumentsAreMadeWhereTheWalkMakesThem)
{
	AddMethod("counted", "<>made:=<>made+1\n$0:=\"x\"+value_to_text($1)");
	AddMethod("number", "<>made:=<>made+1\n$0:=$1");
	struct Case {
		const char* fText;
		std::vector<std::string> fWalked;
	};
	const Case cases[] = {
		{ "$s:=text_substring(\"abcdef\";text_length(\"ab\");2)", {} },
		{ "$t:=\"hello\"\n$u:=\"world!\"\n$s:=text_substring($t;text_length($u)-3;2)", {} },
		// Arguments before of a kind the syntax refuses: the walk's error, the call never made.
		{ "$s:=text_substring(5;text_length(\"!\"))\n$after:=1", {} },
		{ "$s:=text_substring(5;text_length(counted(1)))\n$after:=1", {} },
		{ "$t:=5\n$r:=text_replace($t;\"a\";value_to_text(text_length(\"!\")))\n$after:=1", {} },
		// The call made, then its result refused by the command, or failing inside it.
		{ "$s:=text_substring(\"ab\";counted(1))\n$after:=1", {} },
		{ "$s:=text_substring(\"abc\";text_length(counted(1)))", {} },
		{ "$s:=text_substring(\"abc\";number(2);text_length(\"!\"))\n$after:=1", {} },
		{ "$s:=text_substring(counted(1);number(2);number(1))", {} },
		// Optional items and alternatives.
		{ "$s:=value_to_text(1.5;text_substring(\"#0.00\";1))", {} },
		{ "$s:=value_to_text(2;1;text_length(\"abc\"))", {} },
		{ "$s:=value_to_text(2;\"#0\";text_length(\"abc\"))\n$after:=1", {} },
		{ "$s:=value_to_text(2;\"#0\";3;text_length(\"!\"))\n$after:=1", {} },
		// A variable passed to the command and its star, before and after the call.
		{ "$c:=text_find(\"b\";\"abcb\";text_length(\"a\")+1;$len;*)", {} },
		{ "$c:=text_find(\"b\";\"abcb\";1;$len;text_length(\"!\"))\n$after:=1", {} },
		// Where the syntax asks for a variable, the walk reads a call as a pointer's expression.
		{ "$c:=text_find(\"b\";\"abcb\";1;text_length(\"x\"))\n$after:=1", {} },
		{ "For ($i;1;3)\n$r:=text_replace(\"hello\";\"l\";value_to_text($i))\n$b:=text_regular_expression_match(\"e1\";\"e\"+value_to_text($i);1;$pos;$len)\nEnd for", {} },
		// A method after a process variable read in an argument before: the walk's line.
		{ "<>p:=\"abc\"\n$s:=text_substring(<>p;number(2))", { "2: variable before a call" } },
		{ "$p:=\"abc\"\n$s:=text_substring($p;number(2))", {} },
		// Commands alone on their line.
		{ "alert_show(\"n\";value_to_text(2))", {} },
		{ "alert_show(\"n\";text_length(\"!\"))\n$after:=1", {} },
		{ "alert_show(5;text_length(\"!\"))\n$after:=1", {} },
		{ "<>sum:=3\nalert_show(\"n\";value_to_text(<>sum))", {} },
		// One site over turns whose arguments before change kind: matched, then refused.
		{ "For ($i;2;5)\nIf ($i%2=0)\n$v:=\"abcdef\"\nElse\n$v:=$i\nEnd if\n$s:=text_substring($v;text_length(value_to_text($i)))\nEnd for\n$after:=1", {} },
		{ "$t:=\"ab\"\nFor ($i;1;4)\n$c:=text_find(\"b\";$t;text_length(value_to_text($i)))\n$t:=$t+\"b\"\nEnd for", {} },
		{ "For ($i;1;3)\n$c:=text_find(\"b\";\"abcb\";1;$len;text_length(value_to_text($i)))\n$len:=\"x\"\nEnd for\n$after:=1", {} },
		{ "$d:=!2024-05-06!\nFor ($i;1;3)\n$s:=text_substring($d;text_length(value_to_text($i)))\n$d:=\"abcd\"\nEnd for\n$after:=1", {} },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fText);
		EXPECT_EQ(WalkedLinesOf(c.fText), c.fWalked);
		ExpectSameBothWays("<>made:=0\n" + std::string(c.fText) + "\n$made:=<>made");
		if (HasFatalFailure())
			return;
	}
	// The line's calls made once each, where the arguments before match.
	BothWays([&](bool) {
		Run("<>made:=0\n$s:=text_substring(counted(12);number(2);number(1))\n$made:=<>made");
		EXPECT_EQ(Local("s"), "1");
		EXPECT_EQ(Local("made"), "3");
		Run("<>made:=0\n$s:=text_substring(5;text_length(counted(1)))\n$made:=<>made");
		EXPECT_EQ(Local("made"), "0");
	});
}

// The same among generated lines: calls in later arguments of the commands, after arguments of
// every kind, and For headers whose bounds call commands and methods.
TEST_F(CompiledMethodTest, GeneratedCallsInLaterArgumentsLeaveWhatTheWalkLeaves)
{
	AddMethod("sum", "$0:=$1+$2\n<>calls:=<>calls+1");
	AddMethod("pick", "<>calls:=<>calls+1\nIf ($1=1)\n$0:=$2\nEnd if");
	AddMethod("point", "$0:=->$1");
	MethodGenerator generator(20261222);
	generator.UseCommands(true);
	generator.UseCalls(true);
	generator.UseLaterArguments(true);
	for (int n = 0; n < qztest::GeneratedCases(400); ++n) {
		std::string text = "<>calls:=0\n$s:=\"hello\"\n" + generator.Method() + "$calls:=<>calls";
		ExpectSameBothWays(text);
		if (HasFatalFailure())
			return;
	}
}

// For headers whose bounds call commands and methods: made once each in the walk's order (the
// start, the end, the step), failures and bounds that are no numbers as the walk leaves them.
TEST_F(CompiledMethodTest, ForHeadersWithCallsLeaveWhatTheWalkLeaves)
{
	AddMethod("bound", "<>order:=<>order+value_to_text($1)\n$0:=$1");
	const char* const cases[] = {
		"$n:=0\n$t:=\"abcd\"\nFor ($i;1;text_length($t))\n$n:=$n+$i\nEnd for",
		"$t:=\"abcd\"\nFor ($i;text_length($t)-1;0;-1)\n$s:=$s+value_to_text($i)\nEnd for",
		"$n:=0\nFor ($i;bound(3);bound(1);bound(-1))\n$n:=$n+$i\nEnd for",
		// A bound that fails, or is no number: the bounds after it are not read.
		"For ($i;1;text_length(\"!\"))\n$n:=1\nEnd for\n$after:=1",
		"For ($i;text_length(\"!\");bound(2))\n$n:=1\nEnd for\n$after:=1",
		"For ($i;\"a\";bound(2))\n$n:=1\nEnd for\n$after:=1",
		"For ($i;bound(1);text_length(\"x\")+\"a\";bound(1))\n$n:=1\nEnd for\n$after:=1",
		"For ($i;bound(1);bound(2);text_length(\"!!\"))\n$n:=1\nEnd for\n$after:=1",
		// A step of 0 and one that is not finite, stepped by the walk.
		"For ($i;1;bound(3);text_length(\"\"))\n$n:=$n+1\n$i:=$i+1\nEnd for",
		"For ($i;1;bound(3);1/0)\n$n:=$n+1\nEnd for\n$after:=1",
		// Nested, the inner header evaluated at each step of the outer loop.
		"For ($i;1;3)\nFor ($j;bound($i);text_length(value_to_text(100*$i)))\n$s:=$s+value_to_text($j)\nEnd for\nEnd for",
	};
	for (const char* text : cases) {
		SCOPED_TRACE(text);
		EXPECT_EQ(WalkedLinesOf(text), std::vector<std::string>{});
		ExpectSameBothWays(std::string("<>order:=\"\"\n") + text + "\n$order:=<>order");
		if (HasFatalFailure())
			return;
	}
	BothWays([&](bool) {
		Run("<>order:=\"\"\n$n:=0\nFor ($i;bound(3);bound(1);bound(-1))\n$n:=$n+$i\nEnd for\n$order:=<>order");
		EXPECT_EQ(Local("order"), "31-1");
		EXPECT_EQ(Local("n"), "6");
	});
}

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
		if (!analyser.AnalyseSyntaxLine(VString(line->second), buffer, name, theme))
			return false;
		found = sBuffers.emplace(inCommand, std::move(buffer)).first;
	}
	*outBuffer = static_cast<const uBYTE*>(found->second.GetDataPtr());
	*outSize = int32_t(found->second.GetDataSize());
	*outAvailable = true;
	return true;
}

VCommandSyntaxDouble sKernelSyntax{ &ProvideKernelSyntax };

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

	// The call assigned, compared with what it gave, joined (a text) or counted with (a number),
	// then a line after it; twice, the second turn at sites whose calls matched before.
	void ExpectCallSameBothWays(const std::string& inCall, bool inText, bool inDate = false)
	{
		const std::string join = inText ? "$c:=\"[\"+" + inCall + "+\"]\"+$t" : inDate ? "$c:=" + inCall + "+$n" : "$c:=" + inCall + "*2+$n";
		ExpectKernelsLeaveWhatBodiesLeave("$t:=\"xyz\"\n$n:=1\nFor ($k;1;2)\n$a:=" + inCall + "\n$b:=(" + inCall + "=$a)\n" + join + "\nEnd for\n$after:=1");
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
	for (const std::string& text : texts) {
		ExpectKernelsLeaveWhatBodiesLeave(text);
		if (HasFatalFailure())
			return;
	}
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
	for (const std::string& text : texts) {
		ExpectKernelsLeaveWhatBodiesLeave(text);
		if (HasFatalFailure())
			return;
	}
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
	struct Logger : VDebugLogger {
		std::string fSeen;
		VDebugLoggerInfo* MakeCommandRecord(VDBLanguageContext*, const CommandCallBlock& inBlock) override
		{
			fSeen += std::to_string(inBlock.commandNumber) + ";";
			return nullptr;
		}
	};
	VRefPtr<Logger> logger(new Logger, false);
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
	for (const std::string& text : texts) {
		ExpectKernelsLeaveWhatBodiesLeave(text);
		if (HasFatalFailure())
			return;
	}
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
// records each command call made while it is on, as the walk's calls are recorded, and the
// values are the walk's.
TEST_F(CommandKernelsTest, SitesBetweenWhoseCallsADebugLogStartsRecordWhatTheWalkRecords)
{
	struct Logger : VDebugLogger {
		std::string fSeen;
		VDebugLoggerInfo* MakeCommandRecord(VDBLanguageContext*, const CommandCallBlock& inBlock) override
		{
			fSeen += std::to_string(inBlock.commandNumber) + ";";
			return nullptr;
		}
	};
	struct Stop {
		VDBLanguageRoot* fRoot;
		~Stop() { fRoot->SetDebugLogger(nullptr); }
	} stop{ fRoot.Get() };
	const std::string text = "$t:=\"abcdefgh\"\n$n:=0\n$s:=\"\"\nFor ($i;1;6)\n$n:=$n+text_length($t)\n$s:=$s+text_substring($t;$i;2)+value_to_text($i*1.5)\nalert_show(\"turn\")\nEnd for\n$after:=$n";
	std::string outcomes[2];
	for (bool compiled : { false, true }) {
		VRefPtr<Logger> logger(new Logger, false);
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
}

// The kernels the number road answers itself (a length in a sum and in a condition, roundings,
// an absolute value) at sites between whose calls a debug log starts and stops, or a body is
// replaced and put back: the log records their calls, the new bodies answer, as in the walk.
TEST_F(CommandKernelsTest, OperandKernelsFollowADebugLogAndReplacedBodies)
{
	struct Logger : VDebugLogger {
		std::string fSeen;
		VDebugLoggerInfo* MakeCommandRecord(VDBLanguageContext*, const CommandCallBlock& inBlock) override
		{
			fSeen += std::to_string(inBlock.commandNumber) + ";";
			return nullptr;
		}
	};
	VRefPtr<Logger> logger(new Logger, false);
	const LanguageCommandProc length = fHandlers[size_t(kLengthCommand - 1)];
	const LanguageCommandProc rounding = fHandlers[size_t(compiled::kMathRoundCommand - 1)];
	struct Restore {
		VDBLanguageRoot* fRoot;
		~Restore() { fRoot->SetDebugLogger(nullptr); }
	} restore{ fRoot.Get() };
	const std::string text = "$t:=\"abcdefgh\"\n$n:=0\n$x:=1000\n$seen:=\"\"\nFor ($i;1;6)\n$n:=$n+text_length($t)+math_round($i/3;2)+math_absolute(-$i)\n"
							 "$x:=math_truncate($x/3;0)\nIf (text_length($t)>4)\n$seen:=$seen+\"+\"\nEnd if\nIf (math_round($x;-1)>=30)\n$seen:=$seen+\"r\"\nEnd if\n"
							 "alert_show(\"turn\")\nEnd for\n$after:=$n";
	const struct {
		const char* fWhat;
		std::function<void(int)> fAtTurn; // after the alert of each turn
	} cases[] = {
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
	std::string seen;
	for (const auto& c : cases)
		for (bool catchErrors : { false, true }) {
			SCOPED_TRACE(std::string(c.fWhat) + (catchErrors ? " (error method)" : " (no error method)"));
			std::string outcomes[2];
			for (bool compiled : { false, true }) {
				logger->fSeen.clear();
				int turn = 0;
				fOnAlert = [&](const std::string&) { c.fAtTurn(++turn); };
				outcomes[compiled] = RunOnce(text, compiled, catchErrors).Text() + "log " + logger->fSeen;
				fOnAlert = nullptr;
				fRoot->SetDebugLogger(nullptr);
				fHandlers[size_t(kLengthCommand - 1)] = length;
				fHandlers[size_t(compiled::kMathRoundCommand - 1)] = rounding;
			}
			EXPECT_EQ(outcomes[1], outcomes[0]);
			seen += outcomes[0];
		}
	// What the cases are for happened: the calls were logged, the new bodies answered.
	EXPECT_NE(seen.find("log " + std::to_string(kLengthCommand) + ";"), std::string::npos) << seen;
	EXPECT_NE(seen.find(";" + std::to_string(compiled::kMathRoundCommand) + ";"), std::string::npos) << seen;
	EXPECT_NE(seen.find("\nn 1 76 #"), std::string::npos) << seen;
	EXPECT_NE(seen.find("\nn 1 2076 #"), std::string::npos) << seen; // a thousand more a length, two turns
	EXPECT_NE(seen.find("\nn 1 371 #"), std::string::npos) << seen; // a hundred a rounding from the fourth turn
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

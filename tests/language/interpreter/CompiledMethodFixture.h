#pragma once

// The fixture of the compiled methods' tests: runs of a method both ways, the walk's and the
// compiled one, and what each leaves; the generator of methods run both ways.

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
#include "database/application/VCodeDescriptor.h"
#include "language/context/VKeptMethodRun.h"
#include "database/application/VMethodInfo_resource.h"
#include "language/interpreter/calcblock.h"
#include "language/interpreter/calculLink.h"
#include "language/interpreter/compiled/CompiledMethod.h"
#include "language/interpreter/compiled/CompiledRun.h"
#include "language/objects/CollectionMembers.h"
#include "language/objects/ConstantThemes.h"
#include "language/objects/VListSyntaxAnalyser.h"
#include "language/objects/VQzConstantsManager.h"
#include "language/objects/VQzMemberFunctions.h"
#include "language/interpreter/EvaluateError.h"
#include "language/interpreter/EvaluateSupport.h"
#include "language/interpreter/MethodExecState.h"
#include "language/interpreter/VDBLanguageContext_interpreted.h"
#include "values/tokens/VQzTokens.h"
#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"
#include "values/VLanguageParameterList.h"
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
#include "platform/engine/DBQzErrors.h"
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

namespace compiledtest {
inline int sFieldReads = 0; // the test table's reads (FieldsInCompiledLines)

// Some of the collections' member functions, with their own bodies and syntaxes.
inline VQzMemberFunction* FindCollectionMember(const VString& inName)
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
inline VCollectionMemberDouble sCollectionMembers{ &FindCollectionMember, NewCommandSyntaxGeneration() };
} // namespace compiledtest

using compiledtest::FindCollectionMember;
using compiledtest::sFieldReads;
using compiledtest::sCollectionMembers;

namespace compiledtest {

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

// A method text ("\n" between lines) compiled (null: it does not compile).
inline std::shared_ptr<const CompiledMethod> CompileMethodText(const std::string& inText)
{
	std::string text = inText;
	std::replace(text.begin(), text.end(), '\n', '\r');
	ulmo::VRefPtr<VQzTokens> tokens(TokenizeText(VString(text.c_str()), 0), false);
	return tokens ? CompiledMethod::Compile(*tokens) : nullptr;
}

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

} // namespace compiledtest

using compiledtest::CompileMethodText;
using compiledtest::CompiledMethodTest;
using compiledtest::MethodGenerator;
using compiledtest::RunOutcome;

// Syntaxes and schedulers the tests of several subjects install.
namespace {

// text_length known but unavailable: a call site that kept its match must ask again.
inline bool LengthUnavailable(int32_t inCommand, const uBYTE** outBuffer, int32_t* outSize, bool* outAvailable)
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

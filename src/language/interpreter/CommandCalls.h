#pragma once

// Calls from interpreted code: built-in commands and native member functions, whose
// arguments are matched against the command's syntax buffer node by node, and project
// methods, whose arguments are plain values.

#include "platform/base/VTypes.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/memory/MemHandles.h"
#include "runtime/ServiceSlot.h"
#include "values/LanguageValue.h"

#include <atomic>
#include <cstdint>

using ulmo::uBYTE;

namespace ulmo {
class VErrorContext;
class VJSONArray;
class VJSONObject;
}
class calcblock;
class calculLink;
struct MethodExecState;
class VDBLanguageContext;
class VDBQzTableProxy;
class VQzMemberFunction;
struct LanguageValue;
struct CommandParamVariable;
class VQzVariable;
class VQzVariables;
namespace ulmo {
class VString;
}

constexpr int32_t kMaxCommandArguments = 128;
struct CommandMatchMemo;

// Arguments reach the body as parameter cells: values as literal cells (mode 0), variables,
// fields, $n, operators and raw tokens as reference cells (mode 1, see CommandCallBlock.h).
// Collects the arguments of command inCommand (or of the member function inMember, with its
// receiver object or array) and calls it; the outcome becomes the context's language error
// code, which is answered.
int16_t CallCommandWithTokens(int16_t inCommand, LanguageValue& outResult, calcblock& ioFrame, calculLink& ioCursor,
	VQzMemberFunction* inMember = nullptr, ulmo::VJSONObject* inReceiver = nullptr, ulmo::VJSONArray* inReceiverArray = nullptr);

// Calls the project method the token names, with the values in parentheses that follow as
// its parameters; its $0 goes into outResult. Answers the error code of the run.
[[nodiscard]] int16_t CallProjectMethodFromTokens(const uBYTE* inNameToken, LanguageValue& outResult, calculLink& ioCursor);

// The same with arguments already evaluated (moved into the call and left undefined), for a
// line of a method run: false, and nothing done, when no call can be made (no method runner,
// no memory, too many arguments); the token walk then makes it. ioCode is the call's code.
[[nodiscard]] bool CallProjectMethodWithValues(const ulmo::VString& inName, LanguageValue* ioArguments, int32_t inCount, LanguageValue& outResult, MethodExecState& ioRun, int16_t& outCode);

// Whether a built-in command changes nothing (IsSideEffectFreeCommand, or it only makes a new
// value: CommandMakesValueOnly), every parameter of it is a value matched by its kind alone
// (no variable, field, operator or raw tokens), and it is available: its calls may take their
// arguments evaluated.
bool CommandTakesValuesOnly(int16_t inCommand);
// The kind the command's grammar says it answers (ICommandSyntaxProvider::GetCommandResultKind):
// what a call of it is expected to give, not a promise (a body may give another kind).
uBYTE CommandResultKind(int16_t inCommand);
// Whether a built-in command does nothing but make a new value of its arguments (an object of
// name/value pairs, a collection of values, plain or shared): nothing that was there before the
// call changes, so an expression may call it wherever it calls a command that changes nothing.
bool CommandMakesValueOnly(int16_t inCommand);
// Whether a built-in command changes nothing: those formulas may call (IsSideEffectFreeCommand)
// and the others whose result is a new value made of their arguments alone.
bool CommandChangesNothing(int16_t inCommand);
// Such a maker of an object of name/value pairs (the others make collections of their values).
bool CommandMakesObjectOfPairs(int16_t inCommand);

// An argument of a command called alone on its line with its arguments evaluated: a value, or
// a lone variable ("$a", nothing after it), which the call passes as the walk passes it: as
// the variable where the syntax takes a variable (or, for "e", an array it holds), else its
// value. Nothing is set by the constructor (a call keeps room for many on its stack): the
// caller sets every field.
struct CommandArgument {
	// A value's, or a lone variable's once read (undefined before).
	LanguageValue fValue;
	const uBYTE* fName; // a lone variable's Pascal name; null for a value
	uBYTE fScope;
	const LanguageValue* fCell; // the lone variable's value where it is kept; null: none
	// The lone variable where its table keeps it (fCell is its cell), and that table; null:
	// not at hand. The body reads and counts it there without looking it up by name.
	VQzVariable* fVariable;
	VQzVariables* fTable;
	uBYTE fOperator; // a lone operator's code (">" of array_sort($a;>)), or kNoOperatorArgument
	// A value lent by the caller (a constant of the line), or null: the body reads it where it
	// is, and nothing takes, changes or clears it; fValue stays undefined.
	const LanguageValue* fLent;
	static constexpr uBYTE kNoOperatorArgument = 0xFF;
};

// Whether a command's syntax takes only items CallCommandWithArguments matches (values,
// variables, "e", operators, the end): such a line's arguments may be evaluated before the
// call.
bool CommandTakesArguments(int16_t inCommand);
// Such a command that changes nothing: its calls may stand inside expressions.
bool CommandReadsArguments(int16_t inCommand);
// Whether every item of a command's syntax is a value or an operator: a lone variable passed
// to it is read for its value, and its body writes none of the caller's variables.
bool CommandTakesNoVariables(int16_t inCommand);

// Calls the command with those arguments, matched against its syntax as the token walk
// matches the line's tokens, the values cleared after; outCode is the context's error code
// after it. False, and nothing done, when the walk would match them otherwise, raise an
// error while matching, or read what is not at hand (a variable not kept, a kind of value a
// lone variable is not read as here): the walk then runs the line.
// ioMemo, the call site's, spares the look-up and match of arguments of the shapes last
// matched (values and lone variables of the same kinds, no operator). inTaskErrors, when given,
// is the task's innermost error context as the caller knows it to be (see
// CallCommandWithValuesOnFrame).
[[nodiscard]] bool CallCommandWithArguments(int16_t inCommand, CommandArgument* ioArguments, int32_t inCount, LanguageValue& outResult, MethodExecState& ioRun, int16_t& outCode,
	CommandMatchMemo* ioMemo = nullptr, const ulmo::VErrorContext* inTaskErrors = nullptr);

// Whether the token walk, matching a command's arguments against its syntax, comes to evaluate
// argument inBefore (counted from 0) once those before it (inArguments, inBefore of them)
// matched: a value item is tried for it. The arguments are values (only fValue.fKind is read,
// lkUndefined for a kind not known), lone variables (fName; fCell their value where it is
// kept, null when not at hand) or lone operators, as CallCommandWithArguments takes them.
// inMayBeReference: the argument starts with tokens the walk may read as a reference (and
// evaluate doing so) where the syntax tries a variable or field first. False where the walk
// raises an error first, or where what it does depends on what is not known here.
// inUnicode: 0 or 1 the text kind of the context, 2 not known. ioMemo, the call site's, keeps
// the shapes last found to lead there.
// With inUnicode 2 the shapes are a call site's as its compiler knew them, kept in its memo under
// this key.
[[nodiscard]] bool CommandEvaluatesArgument(int16_t inCommand, const CommandArgument* inArguments, int32_t inBefore, bool inMayBeReference, int inUnicode, CommandMatchMemo* ioMemo);

constexpr uint64_t ArgumentsBeforeAsCompiledKey(int32_t inBefore)
{
	return uint64_t(1) << 63 | uint64_t(inBefore & 0x7F) << 56;
}

// The key CommandEvaluatesArgument keeps in its memo for inBefore arguments (at most
// CommandMatchMemo::kMemoArguments) in a context of that text kind (0 or 1), with each
// argument's ArgumentsBeforeKeyPart or'ed in; a caller holding the kinds reads the memo with it
// before building the arguments.
constexpr uint64_t ArgumentsBeforeKeyBase(int32_t inBefore, int inUnicode)
{
	return (uint64_t(inBefore) << 2 | uint64_t(inUnicode)) << 56 | uint64_t(1) << 62;
}
// Argument inIndex's part: a value's kind, or a lone variable's (inNamed) where it is kept; 0 for
// a kind no key holds (0x3F and above: the whole key is then 0, no memo).
constexpr uint64_t ArgumentsBeforeKeyPart(int32_t inIndex, uBYTE inKind, bool inNamed)
{
	return inKind >= 0x3F ? 0 : uint64_t(inNamed ? 0x40u | inKind : inKind) << (8 * inIndex);
}

// What a call site's last matches of its arguments found, for two shapes (a variable whose kind
// alternates between calls at one site is served by both): the kinds of the arguments (at most
// kMemoArguments; longer lists of the commonest kinds, CallCommandWithValues' and
// CallMemberWithValues', in a packed key of their own) that matched the command's syntax as
// they stood, without conversion, the provider that answered the syntax and the last syntax
// generation handed out in the process when it was read. Every change of a provider's answers,
// and every install of a provider, takes a new generation, so while no generation is handed
// out a call whose arguments have those kinds neither asks for the syntax nor walks it (nor
// asks the slot for its provider).
// Shared by the runs of one code in any thread, written under a sequence (odd while a writer
// changes it), so a reader never takes parts of two writes.
struct CommandMatchMemo {
	static constexpr int32_t kMemoArguments = 7;
	static constexpr int32_t kPackedArguments = 14; // the most a packed key holds
	static constexpr int32_t kEntries = 2;
	struct Entry {
		std::atomic<uint64_t> fKey{ 0 }; // 0: nothing matched yet
		std::atomic<uint64_t> fGeneration{ 0 };
		std::atomic<const void*> fProvider{ nullptr };
		std::atomic<uint32_t> fReferences{ 0 }; // CallCommandWithArguments: the arguments taken as variables, a bit each
	};
	std::atomic<uint32_t> fSequence{ 0 };
	std::atomic<uint32_t> fReplaced{ 0 }; // the entry the next new shape takes when both hold current ones
	Entry fEntries[kEntries];
};

// Whether the call site's memo holds a match of arguments of the shapes inKey tells (values and
// lone variables of the same kinds, as CallCommandWithArguments keys them:
// ShapesMemoKeyBase(count, unicode) with in byte n argument n's kind, kMemoVariableShape |
// the kind of the lone variable's cell, kinds below kMemoVariableShape, or kMemoOperatorShape |
// a lone operator's code) under the syntax now
// answered: the call would match them the same way without reading the syntax; outReferences
// the arguments it takes as variables, a bit each.
[[nodiscard]] inline bool ShapesMatchedAsTheyStand(const CommandMatchMemo& inMemo, uint64_t inKey, uint32_t& outReferences);
constexpr uint8_t kMemoVariableShape = 0x40;
// A lone operator's shape: its code (below kMemoVariableShape) with this flag.
constexpr uint8_t kMemoOperatorShape = 0x80;
constexpr uint64_t ShapesMemoKeyBase(int32_t inCount, bool inUnicode)
{
	return (uint64_t(inCount) << 1 | (inUnicode ? 1u : 0u)) << 56 | uint64_t(1) << 61;
}

// Runs the body of a command whose arguments were matched (a call site's memo answered for
// their shapes) on the cells it reads: the line is the frame's current one while it runs. inLent
// tells the cells lent by the caller, a bit each; inVariables (may be null) the variables found.
// Answers the context's error code after it.
[[nodiscard]] int16_t RunMatchedCommand(int16_t inCommand, LanguageValue** inCells, int32_t inCount, uint32_t inLent, CommandParamVariable* inVariables, LanguageValue& outResult,
	MethodExecState& ioRun, const ulmo::VErrorContext* inTaskErrors);
// Whether RunMatchedCommandOnFrame takes the command in inContext now: a side-effect-free
// command the context runs alone (no debug log).
[[nodiscard]] bool RunsMatchedCommandOnFrame(int16_t inCommand, VDBLanguageContext* inContext);
// RunMatchedCommand for a run whose frame is not made yet, on arguments that are values only
// (RunsMatchedCommandOnFrame answered true): the body runs on inFrame, the nearest made frame
// (whose context, database and default table the run's would have), its current line being
// inTokens; inMakeFrame(inMaker) makes the run's frame when something was raised, before the
// errors are checked. Answers the context's error code after it (0 when nothing was raised).
[[nodiscard]] int16_t RunMatchedCommandOnFrame(int16_t inCommand, LanguageValue** inCells, int32_t inCount, uint32_t inLent, LanguageValue& outResult, VDBLanguageContext* inContext,
	calcblock& inFrame, MemHandle inTokens, void (*inMakeFrame)(void*), void* inMaker, const ulmo::VErrorContext* inTaskErrors);

// Calls a member function (of the collection inReceiver, or of an object: null) with arguments
// already evaluated, matched against its syntax as the walk matches a member call's tokens;
// false, and nothing done, when they do not match as they stand (the walk then makes the call).
// The values are cleared after; outResult takes the result, outCode the context's error code.
// ioMatched (optional) is the caller's memo of the argument kinds this very function last
// matched without converting any (0: none): the same kinds are not matched again. The caller
// holds the function and the receiver while the call runs. With the task's innermost error
// context known (inTaskErrors), the errors are checked only when something was raised.
[[nodiscard]] bool CallMemberWithValues(VQzMemberFunction& inFunction, ulmo::VJSONArray* inReceiver, LanguageValue* ioArguments, int32_t inCount, LanguageValue& outResult, MethodExecState& ioRun,
	int16_t& outCode, uint64_t* ioMatched = nullptr, const ulmo::VErrorContext* inTaskErrors = nullptr);
// CallMemberWithValues of a member with a body of its own, for a run whose frame is not made yet:
// the body runs on inFrame, the nearest made frame, its current line being inTokens;
// inMakeFrame(inMaker) makes the run's frame when something was raised, before the errors are
// checked (outCode 0 when nothing was raised).
[[nodiscard]] bool CallMemberWithValuesOnFrame(VQzMemberFunction& inFunction, ulmo::VJSONArray* inReceiver, LanguageValue* ioArguments, int32_t inCount, LanguageValue& outResult,
	VDBLanguageContext* inContext, calcblock& inFrame, MemHandle inTokens, void (*inMakeFrame)(void*), void* inMaker, int16_t& outCode, uint64_t* ioMatched, const ulmo::VErrorContext* inTaskErrors);

// Calls such a command with arguments already evaluated (matched against its syntax as the
// token walk matches them, converted in place, then cleared); outResult takes its result and
// ioCode the context's error code after it. False, and nothing done, when the arguments do
// not match as they stand: the token walk then makes the call and raises what it raises.
// ioMemo, the call site's, spares the match of arguments of the kinds last matched.
[[nodiscard]] bool CallCommandWithValues(int16_t inCommand, LanguageValue* ioArguments, int32_t inCount, LanguageValue& outResult, MethodExecState& ioRun, int16_t& outCode,
	CommandMatchMemo* ioMemo = nullptr, const ulmo::VErrorContext* inTaskErrors = nullptr);

// CallCommandWithValues for a run whose frame is not made yet: the body of a command that
// changes nothing or only makes a new value (CommandMakesValueOnly) runs on inFrame (the
// nearest made frame, whose context, database and default table the run's would have), its
// current line being inTokens; inMakeFrame(inMaker) makes the run's
// frame when something was raised, before the errors are checked. False, and nothing done,
// when the arguments do not match, the command may have effects or a debug log is on.
// A made run passes its own frame and line. inTaskErrors, when given, is the task's innermost
// error context as the caller knows it to be (no context installed or removed since): what was
// raised is seen there without asking the task for its contexts.
[[nodiscard]] bool CallCommandWithValuesOnFrame(int16_t inCommand, LanguageValue* ioArguments, int32_t inCount, LanguageValue& outResult, MethodExecState& ioRun, calcblock& inFrame,
	MemHandle inTokens, void (*inMakeFrame)(void*), void* inMaker, int16_t& outCode, CommandMatchMemo* ioMemo = nullptr, const ulmo::VErrorContext* inTaskErrors = nullptr);

// Whether the call site's memo holds a match of values of the kinds the key tells (at most
// CommandMatchMemo::kMemoArguments: MatchMemoKeyBase(count, unicode) with value n's kind in
// byte n) under the syntax now answered: such values match as they stand, nothing converted,
// and a call may hand them to the body without reading the syntax.
[[nodiscard]] inline bool KindsMatchedAsTheyStand(const CommandMatchMemo& inMemo, uint64_t inKey);
// The packed key of more than kMemoArguments values (at most kPackedArguments) as the call
// sites' memos keep them; 0 for a kind no packed key holds.
uint64_t PackedMatchMemoKeyOf(const LanguageValue* const* inArguments, int32_t inCount, bool inUnicode);
constexpr uint64_t MatchMemoKeyBase(int32_t inCount, bool inUnicode)
{
	return (uint64_t(inCount) << 1 | (inUnicode ? 1u : 0u)) << 56 | uint64_t(1) << 60;
}

// True when the tokens at the cursor are a $n reference a command may take as a reference
// argument; outNumber is the parameter number (negative for the indirect form).
bool ReadParameterReference(int16_t inCommand, calculLink& ioCursor, int32_t& outNumber);

// Where the command calls get a command's syntax buffer (a 16-bit node count, then 12-byte
// nodes: item code, alternative, optional, group place, value flag, next, loop). The
// catalogue installs it. False when the command is unknown; outAvailable false when the
// catalogue has it marked unavailable. Without a catalogue every command is unknown.
// GetSyntaxGeneration changes whenever a syntax or an availability it answers may have
// changed (a number from NewCommandSyntaxGeneration, never one used before in the process); 0:
// answers are not to be kept.
class ICommandSyntaxProvider {
public:
	virtual bool GetCommandSyntax(int32_t inCommand, const uBYTE** outBuffer, int32_t* outSize, bool* outAvailable) = 0;
	virtual uint64_t GetSyntaxGeneration() = 0;
	// The kind of value the command's grammar says it answers (lkReal, lkLongInteger,
	// lkUnicodeText, lkBoolean, lkDate, lkTime); lkUndefined for any other or an unknown command.
	virtual uBYTE GetCommandResultKind(int32_t) { return lkUndefined; }

protected:
	~ICommandSyntaxProvider() = default;
};
class VNoCommandSyntax : public ICommandSyntaxProvider {
public:
	bool GetCommandSyntax(int32_t, const uBYTE**, int32_t*, bool*) override { return false; }
	uint64_t GetSyntaxGeneration() override { return 0; }
};
VServiceSlot<ICommandSyntaxProvider>& CommandSyntaxProviderSlot();
// A syntax generation no provider had before (never 0).
uint64_t NewCommandSyntaxGeneration();
// The last generation NewCommandSyntaxGeneration handed out (0 before the first).
uint64_t LastCommandSyntaxGeneration();

// The memo checks, inline where calls are made: a hit reads the memo and the last generation,
// nothing else. Every install of a provider, and every change of a syntax a provider answers,
// hands out a new generation: an entry kept under the last one is current.
namespace command_memo {
extern std::atomic<uint64_t> gLastSyntaxGeneration;

// When a syntax was read: the installed provider (whose generation tells whether its answers
// may be kept) and the last generation handed out before.
struct SyntaxStamp {
	ICommandSyntaxProvider* fProvider;
	uint64_t fGeneration;
};

[[gnu::always_inline]] inline uint64_t ReadSyntaxGeneration()
{
	return gLastSyntaxGeneration.load(std::memory_order_acquire);
}
// The stamp of a syntax read now, inGeneration (ReadSyntaxGeneration's) read before it: a
// provider installed after that moves the generation, whichever one is read here.
inline SyntaxStamp StampAfter(uint64_t inGeneration)
{
	return { &CommandSyntaxProviderSlot().Get(), inGeneration };
}
[[gnu::always_inline]] inline SyntaxStamp ReadSyntaxStamp()
{
	return StampAfter(ReadSyntaxGeneration());
}

// Whether the memo holds a match of arguments with that key kept under that generation: its
// first entry read first, the other only when the first holds another.
[[gnu::always_inline]] inline bool ReadMatchMemo(const CommandMatchMemo& inMemo, uint64_t inKey, uint64_t inGeneration, uint32_t* outReferences = nullptr)
{
	const uint32_t sequence = inMemo.fSequence.load(std::memory_order_acquire);
	if ((sequence & 1) != 0)
		return false;
	const CommandMatchMemo::Entry* entry = &inMemo.fEntries[0];
	if (entry->fKey.load(std::memory_order_relaxed) != inKey) [[unlikely]] {
		entry = &inMemo.fEntries[1];
		if (entry->fKey.load(std::memory_order_relaxed) != inKey)
			return false;
	}
	const bool same = entry->fGeneration.load(std::memory_order_relaxed) == inGeneration;
	const uint32_t references = entry->fReferences.load(std::memory_order_relaxed);
	std::atomic_thread_fence(std::memory_order_acquire);
	if (!same || inMemo.fSequence.load(std::memory_order_relaxed) != sequence)
		return false;
	if (outReferences)
		*outReferences = references;
	return true;
}
[[gnu::always_inline]] inline bool ReadMatchMemo(const CommandMatchMemo& inMemo, uint64_t inKey, const SyntaxStamp& inStamp, uint32_t* outReferences = nullptr)
{
	return ReadMatchMemo(inMemo, inKey, inStamp.fGeneration, outReferences);
}
} // namespace command_memo

inline bool ShapesMatchedAsTheyStand(const CommandMatchMemo& inMemo, uint64_t inKey, uint32_t& outReferences)
{
	return command_memo::ReadMatchMemo(inMemo, inKey, command_memo::ReadSyntaxGeneration(), &outReferences);
}

inline bool KindsMatchedAsTheyStand(const CommandMatchMemo& inMemo, uint64_t inKey)
{
	return command_memo::ReadMatchMemo(inMemo, inKey, command_memo::ReadSyntaxGeneration());
}

// A project method called by name with the parameter cells (a handle of inCount + 1 cells, $0
// first) in the given table.
struct ProjectMethodCall {
	VDBLanguageContext* fContext;
	const ulmo::VString* fName;
	VDBQzTableProxy* fTable;
	int16_t fTableNumber;
	int32_t fCallerValue;
	void* fHostData;
	int32_t fCount;
	LanguageValue** fCells;
};
// Runs such a call; answers its error code. The interpreted root installs its runner; while
// none is installed every call is refused as unknown (-10508).
class IProjectMethodRunner {
public:
	virtual int16_t RunProjectMethod(const ProjectMethodCall& inCall) = 0;

protected:
	~IProjectMethodRunner() = default;
};
class VNoProjectMethods : public IProjectMethodRunner {
public:
	int16_t RunProjectMethod(const ProjectMethodCall&) override;
};
VServiceSlot<IProjectMethodRunner>& ProjectMethodRunnerSlot();

// Finds a native member function of collections by name (null when none); the catalogue
// installs it. Without one, collections have no member functions. GetMemberGeneration changes
// whenever an answer may have changed (a number from NewCommandSyntaxGeneration); 0: answers
// are not to be kept. An install of a finder hands out a new generation as well, so an answer
// kept while command_memo::ReadSyntaxGeneration() has not moved is current.
class ICollectionMemberFinder {
public:
	virtual VQzMemberFunction* FindMemberFunction(const ulmo::VString& inName) = 0;
	virtual uint64_t GetMemberGeneration() = 0;

protected:
	~ICollectionMemberFinder() = default;
};
class VNoCollectionMembers : public ICollectionMemberFinder {
public:
	VQzMemberFunction* FindMemberFunction(const ulmo::VString&) override { return nullptr; }
	uint64_t GetMemberGeneration() override { return 0; }
};
VServiceSlot<ICollectionMemberFinder>& CollectionMemberFinderSlot();

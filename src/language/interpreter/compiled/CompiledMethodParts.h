#pragma once

// The parts of a compiled method that its compiler and its runs share: constants, calls and
// the numbers of the commands the compiled lines treat themselves.

#include "language/interpreter/compiled/CompiledMethod.h"

#include "language/context/VDBLanguageContext.h"
#include "database/application/VCodeDescriptor.h"
#include "language/context/VDBLanguageRoot.h"
#include "language/registry/CommandCallBlock.h"
#include "database/application/VMethodInfo_resource.h"
#include "database/application/VQzDatabase.h"
#include "language/interpreter/CommandCalls.h"
#include "language/interpreter/Evaluate.h"
#include "language/interpreter/EvaluateSupport.h"
#include "language/interpreter/MethodExecState.h"
#include "values/VQzPointer.h"
#include "language/registry/CommandKernels.h"
#include "language/interpreter/ObjectNotation.h"
#include "language/interpreter/OperatorKernels.h"
#include "language/interpreter/Operators.h"
#include "language/interpreter/OperatorsInternal.h"
#include "language/interpreter/StatementLoop.h"
#include "language/interpreter/Statements.h"
#include "language/interpreter/VDBLanguageContext_interpreted.h"
#include "language/interpreter/calcblock.h"
#include "language/interpreter/calculLink.h"
#include "language/objects/VQzMemberFunctions.h"
#include "language/objects/VQzTokenStringMap.h"
#include "language/objects/VQzVariables.h"
#include "values/tokens/TokenFormat.h"
#include "values/tokens/VQzTokens.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"
#include "values/ValueHelpers.h"
#include "runtime/memory/MemHandleRooms.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VInlineString.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VString.h"
#include "platform/base/VTask.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <optional>
#include <thread>

// A later argument of a command's call, or of a command alone on its line: the walk evaluates
// it (and makes the calls in it) only once the arguments before it matched the command's
// syntax, which the calls in it check before they are made (CommandEvaluatesArgument).
struct ArgumentsBefore {
	int16_t fCommand = 0;
	// Each argument before: a value in its register (lent: read where fLent names it), a lone
	// variable's slot or a lone operator.
	struct Shape {
		CompiledCommandLine::Argument fArgument;
		bool fLent = false;
		CompiledOperand fLentOperand;
	};
	std::vector<Shape> fShapes;
	bool fMayBeReference = false; // the argument starts with a variable, field, $n, call or "("
	// The key of the shapes as the compiler knew them, when they lead there whatever the kinds
	// the run finds (kept in fMemo under the syntax then answered); 0 otherwise.
	uint64_t fStaticKey = 0;
	mutable CommandMatchMemo fMemo;
};

// A method call: the method's name, converted once, and the call's place in its line.
struct CompiledCall {
	ulmo::VString fName; // a method's
	uint16_t fOrdinal = 0;
	uint32_t fResultBytes = 0; // fOrdinal's result's place in bytes among the line's (set once the calls are all made)
	int16_t fCommand = 0; // a built-in command's number (CommandTakesValuesOnly), else 0
	uint16_t fArraySite = 0xFFFF; // an array step's verdict's place in a run (0xFFFF: none)
	// The command has no side effects, or only makes a new object or collection of its values:
	// its body may run on any made frame.
	bool fBodyAlone = false;
	// The command has a kernel (for some argument counts): its calls try it before the body.
	bool fKernelFirst = false;
	// The kind a command's grammar says it answers (CommandResultKind), lkUndefined for a method
	// or any other: the compiler's expectation for the steps that read the result, which check it.
	uBYTE fResultKind = lkUndefined;
	// A planned call with a kernel: the kernel is MakePlannedCall's first road (the call takes
	// no kernel step, whose registers are the usual road's); its lone variables, a bit each,
	// read in their cells.
	bool fPlanKernelFirst = false;
	uint8_t fLoneVariables = 0;
	// A planned call with a kernel whose values are each in its register, in order: its
	// arguments read by their bits (fPlanConstants, fLoneVariables), not by the plan's fields.
	bool fPlanValuesOnly = false;
	uint8_t fPlanConstants = 0;
	// The kernel for the call's count of arguments and the body it stands for (null without
	// one): a line's own call or one nested in a maker's values runs it as a step of its own
	// (Instruction::kKernelCall).
	CommandKernel fKernel = nullptr;
	LanguageCommandProc fKernelBody = nullptr;
	mutable CommandMatchMemo fMatch; // a command's last match of its arguments
	// A command with lone variables among its arguments (CommandReadsArguments): each
	// argument's slot or register; empty when every argument is a value in its register.
	std::vector<CompiledCommandLine::Argument> fPlan;
	// A member function called in an expression ("$c.name(a;b...)", "$o.name(a;b...)"): the
	// receiver's slot and the name (CompiledMethod::fMemberNames); fName and fCommand stay
	// empty. fAfterReads: a variable is read before it on the line, which the walk taking the
	// line over would read again: only a member that changes nothing is called (IsReadOnly).
	bool fMember = false;
	bool fAfterReads = false;
	bool fReceiverInRegister = false; // fReceiver: the register a path's value was read into
	uint16_t fReceiver = 0;
	uint16_t fMemberName = 0;
	// A command called in a value argument of an object or collection maker's call (fOuter: the
	// maker's place): its place is past the line's own (kMaxLineCalls on), the walk never
	// takes it; made with its maker, it is not made again with it.
	bool fNested = false;
	uint16_t fOuter = 0;
	bool fDetour = false; // planned, a member's or nested: MakeCall's other roads
	// A command or method called in another call's arguments: made before that call, as the walk
	// makes it (fOrdinal counts the line's calls in the order they are made).
	bool fInArgument = false;
	// Its place in the order the walk meets the line's calls (a call before the calls in its
	// arguments) and how many calls its arguments hold: the walk, taking the line over, takes a
	// made result by that place (MethodExecState::fMadeTags).
	uint8_t fMet = 0;
	uint8_t fMetInside = 0;
	// A method called after plain reads of locals on its line: made only while no pointer to a
	// local of the run exists (MethodExecState::fLocalsPointed), else the walk takes the line.
	bool fAfterLocals = false;
	// In a later argument of a method's call: made once the arguments before it (fValuesBefore,
	// in the registers from fValuesFrom) hold values, as the walk makes it only then.
	uint8_t fValuesBefore = 0;
	uint16_t fValuesFrom = 0;
	// The arguments of a command that changes nothing which are a variable (local or process),
	// a constant or a parameter alone: the body reads them in their cells, which nothing on the
	// line changes before it returns (no other argument calls anything, none is passed as a
	// variable), and their loads are passed over by the cell evaluation. When the call does not
	// run that way, the loads are made into the registers and the call takes its other roads.
	struct LentArgument {
		uint8_t fArgument = 0;
		CompiledOperand fOperand;
	};
	std::vector<LentArgument> fLent;
	// The same by argument, for the calls of at most CommandMatchMemo::kMemoArguments: a bit
	// each, and each one's operand.
	uint8_t fLentMask = 0;
	CompiledOperand fLentOperands[CommandMatchMemo::kMemoArguments];
	// Of those, the constants of a fixed kind other than text (a bit each) and their cells, set
	// once the method is compiled: a kernel reads them there with no test of their source.
	uint8_t fLentConstants = 0;
	const LanguageValue* fLentConstantCells[CommandMatchMemo::kMemoArguments] = {};
	// In a command's later argument, at any depth: the arguments before each such argument
	// around it, outermost first, checked before the call is made.
	std::vector<std::shared_ptr<const ArgumentsBefore>> fBefore;
	bool fChecksBefore = false; // fValuesBefore or fBefore: ArgumentsLeadToCall checks them
	// Set once the method is compiled: any of fAfterLocals, fInArgument, fChecksBefore and
	// fDetour (MakeCall tests them only then), and the argument kinds the general roads take
	// (KindsTakenByCall).
	bool fGuarded = true;
	uint8_t fTaken = 0;
	// Set then too: fChecksBefore or fPlanKernelFirst, the kernel step's one test for both.
	bool fKernelAside = true;
	// object_create, no plan nor lent argument: its kernel's step past a memo key's arguments
	// makes the object of its registers (CompiledRun::MakeObjectOfPairs) when it can.
	bool fMakesObject = false;
	// A kernel the number road answers itself where the call's site verdict holds (see
	// CompiledRun::OperandKernelCells): text_length of a text, math_round and math_truncate,
	// math_absolute, the functions of one real, the parts of a date, text_find of two texts,
	// text_character_code.
	enum class OperandKernel : uint8_t { kNone, kTextLength, kRound, kTruncate, kAbsolute, kFunction, kDatePart, kTextFind, kCharacterCode };
	// The kernels of two arguments, a bit each.
	static constexpr uint32_t kTwoArgumentKernels = (1u << uint32_t(OperandKernel::kRound)) | (1u << uint32_t(OperandKernel::kTruncate)) | (1u << uint32_t(OperandKernel::kTextFind));
	OperandKernel fOperandKernel = OperandKernel::kNone;
	// On the reals' road (OperandKernelCells given the reals), when every argument's shape is
	// known once compiled (a real of the road, a lent constant of another kind than text): the
	// shapes' bytes of the memo key and the arguments' cells (a constant's, null for a real),
	// which the call then does not read again (fRealsShapesKnown).
	bool fRealsShapesKnown = false;
	uint8_t fRealsShapesCount = 0; // the arguments they are known for
	uint64_t fRealsShapes = 0;
	const LanguageValue* fRealsCells[2] = { nullptr, nullptr };
	// A kOperandKernel condition whose argument is a character of a text read by its line
	// ("$t[[$i]]", the index a variable, parameter or constant): 1 + the place of that
	// kCharacter operation among the condition's, its index loaded by the one before; 0 for none.
	// The condition hands the kernel that unit where the text holds it.
	uint8_t fUnitRead = 0;
};

// The callee of a call of a pure method as the usual way of calling last found it: its target,
// its code (not held: only compared with what the database holds) and compiled form.
struct PureCallSite {
	VDBLanguageContext_interpreted::DirectCallTarget fTarget;
	const VQzTokens* fCode = nullptr;
	const void* fFormKey = nullptr; // the code's compiled form when it was found
	const CompiledMethod* fForm = nullptr;
	// The pure frames' stretch in which they last found all of it still holds (see
	// PureRun::fStretch), and what they read of it then.
	uint64_t fCheckedIn = 0;
	VCodeDescriptor* fDescriptor = nullptr;
	int32_t fMethodReference = 0;
	// The epoch under which the database answered fCurrentCode current for that method: while
	// it is the same (and the code is fCode), the answer holds without asking again.
	uint64_t fCurrentIn = 0;
	const VQzTokens* fCurrentCode = nullptr;
	const VQzDatabase* fCurrentDatabase = nullptr;
	int32_t fCurrentReference = 0;
};

struct PureCallSites {
	std::vector<PureCallSite> fSites; // by the calls' index
};

namespace compiled {

using namespace ulmo;

inline bool IsControlKeyword(uBYTE inKind)
{
	return (inKind >= TokenWhile && inKind <= TokenEndCase) || (inKind >= TokenFor && inKind <= TokenUntil) || inKind == TokenForEach || inKind == TokenEndForEach;
}

// The kinds a call's general roads take from its argument registers, by class: numbers,
// booleans and texts always; dates and times for a built-in command (its syntax matches them
// as they stand); objects and collections for a command or a project method, by reference as
// the walk passes them; pointers for a project method.
constexpr uint8_t kTakenValue = 1;
constexpr uint8_t kTakenDate = 2;
constexpr uint8_t kTakenReference = 4;
constexpr uint8_t kTakenObject = 8;
constexpr std::array<uint8_t, 256> kTakenKinds = [] {
	std::array<uint8_t, 256> classes{};
	for (uBYTE kind : { lkReal, lkLongInteger, lkBoolean, lkUnicodeText })
		classes[kind] = kTakenValue;
	classes[lkDate] = classes[lkTime] = kTakenDate;
	classes[lkObject] = classes[lkCollection] = kTakenObject;
	classes[lkPointer] = kTakenReference;
	return classes;
}();
inline uint8_t KindsTakenByCall(const CompiledCall& inCall)
{
	return kTakenValue | (inCall.fCommand != 0 ? kTakenDate | kTakenObject : inCall.fMember ? 0 : kTakenReference | kTakenObject);
}
// Whether the general roads take each of the inCount argument registers from inArguments,
// unrolled for the usual counts.
[[gnu::always_inline]] inline bool CallTakesArguments(const CompiledCall& inCall, const LanguageValue* inArguments, size_t inCount)
{
	const uint8_t taken = inCall.fTaken;
	auto takes = [&](size_t i) __attribute__((always_inline)) { return (kTakenKinds[inArguments[i].fKind] & taken) != 0; };
	switch (inCount) {
		case 0: return true;
		case 1: return takes(0);
		case 2: return takes(0) && takes(1);
		case 3: return takes(0) && takes(1) && takes(2);
		default:
			for (size_t i = 0; i < inCount; ++i)
				if (!takes(i))
					return false;
			return true;
	}
}

inline void AppendView(VString& ioText, const void* inRecord)
{
	std::u16string_view view = VInlineString::View(inRecord);
	ioText.AppendUniChars(reinterpret_cast<const UniChar*>(view.data()), VIndex(view.size()));
}

// pointer_from_name: a local's pointer names the running method's stack entry, so its body
// runs on the run's own frame, made (never on a caller's, as a body alone may).
constexpr int16_t kPointerFromNameCommand = 304;

// The array commands a compiled line runs as steps on a lone array variable
// (CompiledArraySteps.cpp).
constexpr int16_t kArraySizeCommand = 274;
constexpr int16_t kArrayInsertCommand = 227;
constexpr int16_t kArrayDeleteCommand = 228;
constexpr int16_t kArrayFindCommand = 230;
constexpr int16_t kArrayCountCommand = 907;
constexpr bool IsArrayStepCommand(int16_t inCommand)
{
	return inCommand == kArraySizeCommand || inCommand == kArrayInsertCommand || inCommand == kArrayDeleteCommand || inCommand == kArrayFindCommand || inCommand == kArrayCountCommand;
}
// The array steps whose bodies read their array and write no variable.
constexpr bool ReadsItsArrayOnly(int16_t inCommand)
{
	return inCommand == kArraySizeCommand || inCommand == kArrayFindCommand;
}

// variable_clear, which a callee keeping its locals in frame records runs on a lone local's
// record (CompiledRun::ClearFrameLocal).
constexpr int16_t kVariableClearCommand = 89;

// value_is_undefined, whose conditions are answered where their operand is (CompiledKindTest).
constexpr int16_t kValueIsUndefinedCommand = 82;
constexpr int16_t kObjectCreateCommand = 1471;
// The commands whose kernels the number road answers itself (CompiledCall::fOperandKernel).
constexpr int16_t kTextLengthCommand = 16;
constexpr int16_t kMathRoundCommand = 94;
constexpr int16_t kMathTruncateCommand = 95;
constexpr int16_t kMathAbsoluteCommand = 99;
constexpr int16_t kTextFindCommand = 15;
constexpr int16_t kTextCharacterCodeCommand = 91;

constexpr uint16_t kMaxRegisters = 32;
constexpr size_t kMaxCallArguments = 16; // within the call cells a call takes without growing
constexpr int32_t kMaxLineCalls = 8; // and as many nested in makers' arguments

} // namespace compiled

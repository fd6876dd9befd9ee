#pragma once

// What the sources of compiled methods share: the compiler (MethodCompiler.cpp), the runner
// (CompiledRun.cpp), direct calls (CompiledDirectCall.cpp), pure frames (PureRun.cpp) and the
// method's own parts (CompiledMethod.cpp).

#include "language/interpreter/compiled/CompiledMethod.h"

#include "language/context/VDBLanguageContext.h"
#include "language/context/VCodeDescriptor.h"
#include "language/context/VDBLanguageRoot.h"
#include "language/registry/CommandCallBlock.h"
#include "language/context/VMethodInfo_resource.h"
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
#include "language/tokens/VQzTokens.h"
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

// A literal decoded once: numbers, dates and times as their cell, texts as their Pascal
// bytes (each run takes the string its context keeps for them, as the token walk does).
struct CompiledConstant {
	LanguageValue fValue{ lkUndefined, 0, {} };
	uBYTE fKind = lkUndefined; // numbers: their kind and value again, for the number path
	double fReal = 0;
	int32_t fLong = 0;
	int32_t fNearest = 0; // reals: the long a modulo takes
	std::vector<uBYTE> fPascal; // texts only
	bool IsText() const { return !fPascal.empty(); }
	bool IsNumber() const { return fKind == lkReal || fKind == lkLongInteger; }
};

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
	// (CompiledStep::kKernelCall).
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

constexpr int32_t kForStartFlags = 6; // as the token walk hands For's start value over
constexpr int32_t kForEachFlags = kSetVariableConvert; // as the token walk assigns For each's values
constexpr double kForEndTolerance = 0.000001;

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
constexpr int32_t kDirectCallCells = int32_t(kMaxCallArguments) + 1; // $0 first
// Direct calls keep their callees' working states with their own up to this depth; deeper
// ones take them from the methods.
constexpr int32_t kMaxKeptDepth = 256;
constexpr size_t kMaxKeptCallees = 4;

// The first bytes of a cell of a plain kind (IsPlainKind): all its value.
constexpr size_t kPlainBytes = 16;

// The first bytes of a Unicode text's cell: its kind, mode and string record.
constexpr size_t kTextCellBytes = size_t(kInlineStringOffset) + size_t(VInlineString::kSize);
static_assert(kTextCellBytes <= sizeof(LanguageValue));

// Past a text cell's record: in a text constant's cell (CompiledRunScratch::fTexts), the
// references to its buffer kept in reserve; in a register that loaded one, 1 + the constant's
// index (a hint: only a register whose buffer is still that constant's gives its reference back).
constexpr int kTextReserveOffset = 24;
constexpr int kLentConstantOffset = 24;
static_assert(size_t(kTextReserveOffset) >= kTextCellBytes && kTextReserveOffset + sizeof(uint32_t) <= sizeof(LanguageValue));
// Past a pointer cell's reference, in a register MakePointerTo filled: the place among the
// run's made pointers of the one it holds (a hint: only that pointer gives its reference back).
constexpr int kMadePointerOffset = kReferenceOffset + int(sizeof(void*));

// The first bytes of a cell that a move between the steps of a call carries: a plain kind's
// value or a text's record, and two bytes past it.
constexpr size_t kMovedHeadBytes = 24;
static_assert(kPlainBytes <= kMovedHeadBytes && kTextCellBytes <= kMovedHeadBytes && kMovedHeadBytes <= sizeof(LanguageValue));

// Moves a cell's first kMovedHeadBytes, its mode made 0, read and written as one store of 16
// bytes and one of 8. A value moves from cell to cell a few steps apart (a result into $0, $0
// to the call's result, that into a variable): a wide read of bytes stored just before in other
// pieces (a mode byte over them) waits for those stores to reach the cache, while a read of
// the same pieces as they were stored takes them at once.
[[gnu::always_inline]] inline void MoveCellHead(LanguageValue& outCell, const LanguageValue& inCell)
{
	using Head = uBYTE __attribute__((vector_size(16)));
	static_assert(offsetof(LanguageValue, fKind) == 0 && offsetof(LanguageValue, fMode) == 1);
	constexpr Head kAllButMode = { 0xFF, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF };
	Head head;
	uint64_t tail;
	std::memcpy(&head, &inCell, sizeof(head));
	std::memcpy(&tail, reinterpret_cast<const uBYTE*>(&inCell) + sizeof(head), sizeof(tail));
	head &= kAllButMode;
	std::memcpy(&outCell, &head, sizeof(head));
	std::memcpy(reinterpret_cast<uBYTE*>(&outCell) + sizeof(head), &tail, sizeof(tail));
}

// Fills a cell with a text (mode 0) whose string record is inLength, inBuffer, inCapacityWord
// and inTag, its first kMovedHeadBytes written as MoveCellHead reads them (one store of 16
// bytes and one of 8), so that a move of the cell soon after takes them from those stores.
[[gnu::always_inline]] inline void StoreTextHead(LanguageValue& outCell, sLONG inLength, const UniChar* inBuffer, uLONG inCapacityWord, uLONG inTag)
{
	static_assert(std::endian::native == std::endian::little);
	static_assert(kInlineStringOffset == 2 && VInlineString::kLengthOffset == 0 && VInlineString::kBufferOffset == 4 && VInlineString::kCapacityOffset == 12 && VInlineString::kTagOffset == 16 && kMovedHeadBytes == 24);
	using Head = uint64_t __attribute__((vector_size(16)));
	const uint64_t buffer = uint64_t(reinterpret_cast<uintptr_t>(inBuffer));
	const Head head = { uint64_t(lkUnicodeText) | (uint64_t(uint32_t(inLength)) << 16) | (buffer << 48), (buffer >> 16) | (uint64_t(inCapacityWord) << 48) };
	const uint64_t tail = (uint64_t(inCapacityWord) >> 16) | (uint64_t(inTag) << 16);
	std::memcpy(&outCell, &head, sizeof(head));
	std::memcpy(reinterpret_cast<uBYTE*>(&outCell) + sizeof(head), &tail, sizeof(tail));
}

// Leaves a cell undefined, what it held let go: a text's buffer released without a new empty
// record (the bytes of an undefined cell are not read; a cell takes a text whole).
inline void DropCell(LanguageValue& ioCell)
{
	if (IsPlainKind(ioCell.fKind)) {
		ioCell.fKind = lkUndefined;
	} else if (ioCell.fKind == lkUnicodeText) {
		VInlineString::Release(CellBytes(ioCell) + kInlineStringOffset);
		ioCell.fKind = lkUndefined;
	} else {
		ClearLanguageValue(ioCell);
	}
}

// Moves a cell's bytes: the plain kinds' first bytes, a text's record, or the whole cell.
inline void CopyCellBytes(LanguageValue& outCell, const LanguageValue& inCell)
{
	if (IsPlainKind(inCell.fKind))
		std::memcpy(&outCell, &inCell, kPlainBytes);
	else if (inCell.fKind == lkUnicodeText)
		std::memcpy(&outCell, &inCell, kTextCellBytes);
	else
		std::memcpy(&outCell, &inCell, sizeof(LanguageValue));
}

// A condition without calls the number path is tried on before its line is bound: no shape
// (not one the reals take, nor properties among the operands, which take Condition's road as
// EvaluateNumbers orders them), its last operation joining booleans or one the compiler
// expects numbers on both sides of.
inline bool NumbersFirstCondition(const CompiledExpression& inCondition)
{
	if (inCondition.fShape != CompiledExpression::Shape::kNone || inCondition.IsEmpty() || inCondition.fHasCalls)
		return false;
	const CompiledOperation& last = inCondition.fOperations.back();
	return uint8_t(uint8_t(last.fStep) - uint8_t(CompiledStep::kNumberRegister)) <= uint8_t(CompiledStep::kNumberConstant) - uint8_t(CompiledStep::kNumberRegister) || last.fOperator == OpAnd || last.fOperator == OpOr;
}

inline bool IsBinaryOperator(uBYTE inCode)
{
	return inCode <= kLastOperatorCode;
}

// A number or boolean of the number path.
struct NumberValue {
	uBYTE fKind = lkUndefined; // lkReal, lkLongInteger, lkBoolean or lkUndefined
	bool fBoolean = false;
	int32_t fLong = 0;
	double fReal = 0;
};

[[gnu::always_inline]] inline bool CombineReals(double& a, double b, const CompiledOperation& inOperation, const CompiledMethod& inMethod)
{
	// The constant's long is looked up for a modulo only.
	if (inOperation.fOperator == OpModulo && inOperation.fOperand.fSource == CompiledSource::kConstant)
		return operators::CombineReals(a, b, OpModulo, &inMethod.GetConstant(inOperation.fOperand.fIndex).fNearest);
	return operators::CombineReals(a, b, inOperation.fOperator, nullptr);
}

struct RunLoop {
	int32_t fReturnLine = 0;
	uBYTE fOpen = 0; // the token kind that opened it, for the walk to close it as one
	bool fFor = false;
	uint16_t fSlot = 0; // For, For each (kNoSlot: its variable is not bound)
	bool fStarted = false;
	// For each: its line lets the variable borrow elements (CompiledLine::fBorrowsElement), and
	// whether the variable's cell holds one now, without a reference of its own.
	bool fBorrows = false;
	bool fBorrowed = false;
	double fStep = 1;
	double fEnd = 0;
	ForEachLoopPtr fForEach;
	// For each without While or Until, its variable bound: the iterator its steps read.
	VJSONIter* fPlainIterator = nullptr;
	const CompiledExpression* fClause = nullptr; // For each: its clause compiled, or null
};

// What the runs a run calls directly share with it, read once (most at its first direct call)
// and kept in the outermost run's working state.
struct OutermostRun {
	const VCollator* fCollator = nullptr;
	// The task's innermost error context: contexts installed inside a call are gone when it
	// returns, so it holds for every call.
	VErrorContext* fTaskErrors = nullptr;
	// The execution stack direct calls push on, held by the outermost run: a context's stack is
	// only ever replaced for a formula evaluated inside a line, and put back before the line
	// goes on.
	AStack* fStack = nullptr;
	VRefPtr<AStack> fHeldStack;
	const char* fStackBottom = nullptr; // the task's
	// The context that holds the process's state for the run's interpreted context: contexts
	// keep their wrapper and host while code runs.
	VDBLanguageContext* fEffective = nullptr;
	bool fErrorsHere = false; // the effective context is the one the runs' error state reads
	// Set while a call that pure frames gave up on for want of stack is made the usual way:
	// the calls under it would give up just as deep down.
	bool fPureOff = false;
	// The buffers of the small texts the calls' results held, kept past their lines for the
	// kernels' next text results (freed at the run's end).
	KernelTextSpares fTextSpares;
	// The collator the runs' texts compare under (CompiledRun::TextCollator) and the collators'
	// settings serial it was read under (0: not read). The runs share one effective context.
	const VCollator* fTextCollator = nullptr;
	uint64_t fTextCollatorSerial = 0;
	// Where CompiledRun::FindKeyPlace last found a text key of each hash (KeyPlaceSlot): a
	// place to try first in any object, its name checked there.
	static constexpr size_t kKeyPlaces = 16;
	uint32_t fKeyPlaces[kKeyPlaces] = {};
};

class CompiledRun;

// A command line's call of a direct body (DirectBodies.h) as planned at its first call: the
// argument cells the body is handed (the constants' lent, a cell of the plan's own for each lone
// variable, the registers of the evaluated values), the key bytes that stay (the constants'
// kinds) and the memo's last verdict for the whole key, held under the syntax generation it was
// given under (a new generation asks the memo again). Kept in the method's scratch from run to run; what
// can change between calls (the body, a debug log, a text constant's cell, a variable's kind, an
// evaluated value's) is looked at at each one.
struct DirectSitePlan {
	static constexpr int32_t kMost = CommandMatchMemo::kMemoArguments;
	const CompiledCommandLine* fSite = nullptr; // null: nothing planned
	LanguageCommandProc fBody = nullptr;
	const LanguageCommandProc* fBodyEntry = nullptr; // the verdict's context's entry for the command
	int32_t fCount = 0;
	uint32_t fLent = 0; // the constants, a bit each
	uint32_t fTexts = 0; // of those, the text constants (their cells taken at a first use)
	uint32_t fVariables = 0; // the lone variables
	uint32_t fEvaluated = 0; // the evaluated values
	uint64_t fConstantShapes = 0; // the constants' key bytes
	uint64_t fKeyBase = 0; // the memo key's count and mode, with the constants' bytes
	uint64_t fKey = 0; // the key the memo last matched under the verdict (0: none)
	// The verdict that the body serves the line: the context's serial and the direct roads'
	// epoch (gDirectRoadsEpoch) it was found under (0: none).
	uint64_t fVerdictContext = 0;
	uint64_t fEpoch = 0;
	uint32_t fTextsCleared = 0; // the scratch's count of its texts' clearings the text cells were taken under
	bool fBeforeEndFor = false; // the site is a line's command, and an End for follows the line
	uint16_t fIndexes[kMost] = {}; // a text constant's, a slot or a register
	LanguageValue* fCells[kMost] = {};
	CommandCallBlock fBlock; // all but the result and the frame, which each call writes
	std::vector<LanguageValue> fValues; // the lone variables' cells, undefined between calls
	std::unique_ptr<CommandSiteMemo> fMemo; // the body's, for this site (fBlock.site)
};
// The plans of the lines calling direct bodies, one place for four lines (a line's number
// picks it): a loop's few command lines keep theirs.
struct DirectSitePlans {
	static constexpr int32_t kPlaces = 4;
	DirectSitePlan fPlans[kPlaces];
};

} // namespace compiled

// What a run of a compiled method needs besides the method: kept with the method and reused
// by its next runs (one per run in progress), so that a call allocates nothing and the lines
// the walk runs keep their decoded reads from call to call.
struct CompiledRunScratch {
	std::vector<VQzVariable*> fSlots;
	// What the slots were found under when the last run ended: each scope's table generation
	// (0: none) and the collator. A next run keeps the slots of the scopes whose table still
	// has that generation (no table shares another's, nor one made later at the same address).
	uint64_t fBoundGenerations[3] = { 0, 0, 0 };
	const ulmo::VCollator* fBoundCollator = nullptr;
	// Whether the process and interprocess slots bind in the context's tables (ScopesBindHere),
	// as last found, for the context's serial and those tables' generations (0: not found).
	struct ScopesVerdict {
		uint64_t fContext = 0;
		const void* fInterpreted = nullptr;
		uint64_t fTables[2] = { 0, 0 };
		bool fBindHere = false;
	} fScopesVerdict;
	// Text constants, taken on first use. Each text's cell holds, past its record (at
	// compiled::kTextReserveOffset), a count of references to its buffer kept in reserve: given
	// to a register that loads the constant in place of a new one (a locked add), and taken
	// back from a call's argument that still holds that buffer once the call returns (in place
	// of a locked release).
	std::vector<LanguageValue> fTexts;
	// The context whose token strings fTexts were taken from (null: none taken): they are kept
	// from run to run in that context, and cleared for a run in another.
	const VDBLanguageContext_interpreted* fTextsContext = nullptr;
	uint32_t fTextsCleared = 0; // how many times they were
	void ClearTexts();
	std::vector<LanguageValue> fRegisters;
	std::unique_ptr<compiled::DirectSitePlans> fDirectSites; // made at a first direct body's call
	std::vector<DecodedTokens> fDecoded; // for the lines the walk runs
	// By line: how many more runs of a line with calls go straight to the cells, its number
	// roads having last stopped at an operand that was no number (made when one first does).
	std::vector<uint8_t> fNumbersMissed;
	std::vector<compiled::RunLoop> fLoops;
	// By member name: the collections' member function the finder last answered (held), under
	// which finder and generation (0: none kept), and the argument kinds it last matched; and
	// the place the name was last found at among an object's properties (objects made alike
	// hold it at the same place), with the buffer of the name as that object held it, shared
	// by a reference of the kept member's own (objects made from one literal or parse hold
	// their names in one buffer).
	struct KeptMember {
		KeptMember() = default;
		KeptMember(const KeptMember&) = delete;
		KeptMember& operator=(const KeptMember&) = delete;
		~KeptMember() { ulmo::VString::ReleaseBuffer(fFoundUnits); }
		// The last generation handed out when fFunction was found (all ones: nothing kept).
		uint64_t fEpoch = ~uint64_t(0);
		ulmo::VRefPtr<VQzMemberFunction> fFunction;
		uint64_t fMatched = 0;
		const UniChar* fFoundUnits = nullptr;
		uint32_t fPlace = 0;
	};
	std::vector<KeptMember> fMembers;
	// By constant: whether the text is a pattern of plain characters without the wildcard under
	// those primary ranks (null: the collator has none) and that wildcard, for the text
	// constants taken that many clears ago; with the constant's characters, which its cell in
	// fTexts holds until the texts are cleared.
	struct PlainPattern {
		const uint8_t* fRanks = nullptr;
		const UniChar* fUnits = nullptr;
		uint32_t fSize = 0;
		uint32_t fTextsCleared = 0;
		uint32_t fWild = ~0u; // no unit: not told
		bool fPlain = false;
	};
	std::vector<PlainPattern> fPlainPatterns;
	// By a Case of's branch in its method's fTextBranches: whether the run of branches from it
	// compares one variable with constants all told plain patterns, under those ranks and that
	// wildcard, that many clears ago (the patterns then need no test of their own).
	struct ToldTextRun {
		const uint8_t* fRanks = nullptr;
		uint32_t fWild = ~0u; // no unit: not told
		uint32_t fTextsCleared = 0;
		bool fPlain = false;
	};
	std::vector<ToldTextRun> fToldTextRuns;
	// By a Case of's branch that starts a run of text branches: the run told as fToldTextRuns
	// tells it, and when plain each of its branches in fRankedBranches, at its own place, by
	// its pattern's characters, key (RankedKey) and ranks past its seventh unit in fRankedRest;
	// with the branch the run takes for a text of the same characters (a text of plain
	// characters, whose ranks are the pattern's).
	struct RankedBranch {
		uint64_t fKey = 0;
		uint64_t fHead = 0; // the first four units (UnitsHead)
		const UniChar* fUnits = nullptr;
		uint32_t fSize = 0;
		uint32_t fRestAt = 0; // in fRankedRest, fRestSize of them
		uint32_t fRestSize = ~0u;
		uint16_t fTakenIfSame = 0; // among the Case of's branches; the run's end: none
		bool fEqual = false;
	};
	std::vector<ToldTextRun> fRankedRuns;
	std::vector<RankedBranch> fRankedBranches;
	std::vector<uint8_t> fRankedRest;
	std::vector<LanguageValue> fCallResults; // of the current line's calls, by their place
	// Pointers to variables dereferenced lately, by their address: the variable each reached,
	// kept while it is the same pointer (held), the table it reaches is the one it reached and
	// that table's generation and collator are the same (a table alive never shares another's
	// generation, so a table gone and one made at its address are told apart).
	struct KeptPointee {
		ulmo::VRefPtr<VQzPointer> fPointer;
		const VQzVariables* fTable = nullptr;
		uint64_t fGeneration = 0;
		const ulmo::VCollator* fCollator = nullptr;
		VQzVariable* fVariable = nullptr;
		uint64_t fHolderSerial = 0; // the context that answered itself the name's holder (0: none)
		uint32_t fLocalOwner = 0; // a pointer to a whole local with an owner: the owner; else 0
		uBYTE fName[256]; // the name as the variable operations are given it
	};
	static constexpr size_t kKeptPointees = 4;
	// Pointers to a slot's variable made lately, by slot: a pointer never changes, so the next
	// one to the same variable of the same run (the top entry's serial for a local) in the same
	// context is the same.
	struct MadePointer {
		MadePointer() = default;
		MadePointer(const MadePointer&) = delete;
		MadePointer& operator=(const MadePointer&) = delete;
		~MadePointer() { LetGoReserve(); }
		// The references to fPointer held beyond its own, for the next pointers made: a call's
		// pointer argument gives its reference back here as the call ends, and the next call's
		// takes it, without a count changed on the pointer.
		void LetGoReserve()
		{
			for (; fReserve != 0; --fReserve)
				fPointer->Release();
		}
		ulmo::VRefPtr<VQzPointer> fPointer;
		const VDBLanguageContext* fContext = nullptr;
		uint32_t fSerial = 0;
		uint32_t fReserve = 0;
		uint16_t fSlot = 0;
	};
	static constexpr size_t kMadePointers = 4;
	// A local slot's last search that missed: good while the locals table has that generation
	// (no table shares it) and count (0: none kept).
	struct LocalMiss {
		uint64_t fGeneration = 0;
		size_t fCount = 0;
		size_t fPosition = 0;
		const ulmo::VCollator* fCollator = nullptr;
		uint16_t fSlot = 0;
		int32_t fSpare = -1; // the table's kept record of the name, when it has one
		ulmo::VString fName;
	};
	// Made when first needed: most runs follow no pointer and make no local.
	struct KeptTargets {
		KeptPointee fPointees[kKeptPointees];
		MadePointer fMadePointers[kMadePointers];
		LocalMiss fLocalMiss;
	};
	// Each local slot's place among its table's kept records as last found (-1: none), and
	// the state of the kept records it was found in (VQzVariables::GetSparesState).
	struct SpareAt {
		int16_t fAt = -1;
		uint64_t fState = 0;
	};
	std::vector<SpareAt> fSpareAt;
	std::unique_ptr<KeptTargets> fKeptTargets;
	KeptTargets& Kept()
	{
		if (!fKeptTargets) [[unlikely]]
			MakeKeptTargets();
		return *fKeptTargets;
	}
	[[gnu::noinline]] void MakeKeptTargets() { fKeptTargets = std::make_unique<KeptTargets>(); }
	// The number path's registers: each expression writes a register before it reads it.
	compiled::NumberValue fNumbers[compiled::kMaxRegisters];
	// Direct calls: what each call site last found, in one record: its callee, its code as
	// last read (not held: only compared with what the database holds) with the epoch under
	// which its database answered it current (0: not answered so; a true answer holds while
	// the epoch is the same, so the call asks again only once it moved), and its place in
	// fKeptCallees as last found, + 1 (0: none). The cells (undefined between calls) are those
	// the parameters are passed in.
	struct LastCode {
		const VQzTokens* fCode = nullptr;
		const VQzDatabase* fDatabase = nullptr;
		int32_t fMethodRef = 0;
		uint64_t fEpoch = 0;
	};
	// The callee's frame as the site's last clean call left it (its working state, the run and
	// the state's code, lines, cells and locals set), taken again as it stands while this working
	// state was not armed again (fArm: fArms then; 0: none), the code is the one answered current
	// under the same epoch, and the callee's state was last armed from this site (its fArmedBy,
	// cleared while a call runs in it). A site whose last call a pure frame ran keeps its callee
	// without a state.
	struct KeptFrame {
		uint64_t fArm = 0; // with kPureArm when either side is pure (its frames tried first)
		uint64_t fEpoch = 0;
		const VQzTokens* fCode = nullptr;
		const VCodeDescriptor* fDescriptor = nullptr;
		CompiledRunScratch* fScratch = nullptr;
		const CompiledMethod* fCallee = nullptr;
		bool fScopes = false; // the callee reads process or interprocess variables
		// The target's verdict (FindDirectCallTarget) holds while the epoch does: only the free
		// stack is asked again. Not so for a method guarded by a group (the user may change)
		// or a preemptive context.
		bool fTargetFixed = false;
		uint16_t fCount = 0; // the arguments the site passes
	};
	static constexpr uint64_t kPureArm = uint64_t(1) << 63;
	struct CallSite {
		VDBLanguageContext_interpreted::DirectCallTarget fTarget;
		LastCode fLast;
		uint8_t fKeptAt = 0;
		KeptFrame fKept;
	};
	static_assert(sizeof(CallSite) == 128, "a site found by a shift");
	std::vector<CallSite> fSites;
	// A kernel call site's (fKernelSites, by the call's index) or an array step site's
	// (fArraySites, CompiledMethod::fArraySites) verdict: under the direct roads' epoch it was
	// found in (0: none), in the context of that serial, the context's body for the command read
	// from that entry, the kinds or shapes of that key matched as they stand (every change of a
	// syntax, of the command tables or of a debug log moves the epoch).
	struct CommandSite {
		uint64_t fEpoch = 0;
		uint64_t fContext = 0;
		const LanguageCommandProc* fEntry = nullptr;
		uint64_t fKey = 0;
	};
	std::vector<CommandSite> fKernelSites;
	std::vector<CommandSite> fArraySites;
	MemHandle fCallCells = nullptr;
	// A run called directly: its line table, its state (reset for each call) and the locals
	// table its last call left empty and unshared.
	MemHandle fLineTable = nullptr;
	int32_t fLineTableSize = 0; // made by the run's caller, not resized by the run
	MethodExecState fState;
	VQzVariables* fLocals = nullptr;
	// The working states of the methods this run called directly, kept for its next calls.
	// The method is watched, not held (a recursive method's states would hold it for ever):
	// a state is only taken while its method lives, so never by another at its address.
	struct KeptCallee {
		const CompiledMethod* fMethod = nullptr;
		std::weak_ptr<const CompiledMethod> fAlive;
		std::unique_ptr<CompiledRunScratch> fScratch;
	};
	std::vector<KeptCallee> fKeptCallees;
	compiled::OutermostRun fOuter; // when the run is an outermost one
	// The run of a direct call, made at the first and set again for each of the next ones.
	compiled::CompiledRun* fDirectRun = nullptr;
	// Moved on each time a run in this state is armed (made or set again for a call): a call
	// site's kept frame holds while it is the same. The kept frame of the call site that armed
	// this state's direct run last, for its next call (null: none, or a call running).
	uint64_t fArms = 0;
	const void* fArmedBy = nullptr;
	// The outermost run that ExecuteMethodTokens' road made in this state, set again for its next
	// runs in the same context.
	compiled::CompiledRun* fOutermostRun = nullptr;

	explicit CompiledRunScratch(const CompiledMethod& inMethod)
		: fSlots(inMethod.GetSlotCount(), nullptr)
		, fTexts(inMethod.GetConstantCount())
		, fRegisters(inMethod.GetRegisterCount())
		, fDecoded(size_t(inMethod.GetLineCount()))
		, fMembers(inMethod.fMemberNames.size())
		, fCallResults(inMethod.fCalls.empty() ? 0 : size_t(2 * compiled::kMaxLineCalls))
		, fSites(inMethod.fCalls.size())
		, fKernelSites(inMethod.fCalls.size())
		, fArraySites(inMethod.fArraySites)
	{
		for (auto* cells : { &fRegisters, &fTexts, &fCallResults })
			for (LanguageValue& cell : *cells) {
				cell.fKind = lkUndefined;
				cell.fMode = 0;
			}
	}
	~CompiledRunScratch(); // after compiled::CompiledRun
	CompiledRunScratch(const CompiledRunScratch&) = delete;
	CompiledRunScratch& operator=(const CompiledRunScratch&) = delete;
};

namespace compiled {

void SetNumberCell(const NumberValue& inValue, LanguageValue& outCell);
// The step the cell evaluation takes for the operation at inAt of the method's expression
// (CompiledOperation::fStep).
CompiledStep DecideStep(const CompiledMethod& inMethod, const CompiledExpression& inExpression, size_t inAt);

// What a run called directly makes once it is made (see CompiledRun::Materialize): its frame,
// and what it swapped out, put back when the call returns.
struct DirectFrame {
	std::optional<calcblock> fFrame;
	// The run's code, held from then on: a run not made may run code the database holds
	// without a reference of its own (nothing it runs can change the method's code).
	VRefPtr<const VQzTokens> fHeldCode;
	MemHandle fCallerTokens = nullptr;
	calcblock* fPreviousFrame = nullptr;
};

// What ExecuteMethodTokens sets up for a run whose state holds its code, parameters and
// locals, called from a made caller (inFrom, in inCallerFrame, from the line inCallerTokens):
// the frame, the state's frame fields from the caller's, the stack entry and the running
// frame; what it swaps out is kept in ioMade for the call's return.
calcblock& MakeCalledFrame(DirectFrame& ioMade, MethodExecState& ioState, const MethodExecState& inFrom, calcblock& inCallerFrame, MemHandle inCallerTokens, VDBLanguageContext_interpreted& inInterpreted, const OutermostRun& inOuter, VCodeDescriptor* inDescriptor);

class CompiledRun {
public:
	CompiledRun(MethodExecState& ioRun, const CompiledMethod& inMethod, VDBLanguageContext_interpreted& inInterpreted)
		: CompiledRun(ioRun, inMethod, inInterpreted, *inMethod.TakeScratch().release(), nullptr, true)
	{}
	// In a working state taken from the method, given back when the run ends.
	CompiledRun(MethodExecState& ioRun, const CompiledMethod& inMethod, VDBLanguageContext_interpreted& inInterpreted, std::unique_ptr<CompiledRunScratch> inScratch)
		: CompiledRun(ioRun, inMethod, inInterpreted, *inScratch.release(), nullptr, true)
	{}
	// An outermost run in a working state its caller took from the method and gives back
	// after it (the state's own MethodExecState and locals serve the run).
	struct InKeptScratch {};
	[[gnu::always_inline]] CompiledRun(MethodExecState& ioRun, const CompiledMethod& inMethod, VDBLanguageContext_interpreted& inInterpreted, CompiledRunScratch& ioScratch, InKeptScratch)
		: CompiledRun(ioRun, inMethod, inInterpreted, ioScratch, nullptr, false)
	{
		fOutermostKept = true;
	}
	// With inCaller, a run that compiled run (in the same context) calls directly, in
	// ioScratch, which the caller keeps.
	CompiledRun(MethodExecState& ioRun, const CompiledMethod& inMethod, VDBLanguageContext_interpreted& inInterpreted, CompiledRunScratch& ioScratch, CompiledRun* inCaller, VCodeDescriptor* inDescriptor)
		: CompiledRun(ioRun, inMethod, inInterpreted, ioScratch, inCaller, false)
	{
		fDescriptor = inDescriptor;
	}
	CompiledRun(const CompiledRun&) = delete;
	CompiledRun& operator=(const CompiledRun&) = delete;

	[[gnu::always_inline]] ~CompiledRun()
	{
		// A run unwound inside a borrowing loop (its caller's locals still there) gives the
		// variable its reference before the loop records go.
		SettleBorrows();
		// A run in a working state it does not own noted its bindings at its last Finish: its
		// outermost run may be gone by now.
		Finish(fOwnedScratch != nullptr || fOutermostKept);
		if (fOwnedScratch || fOutermostKept)
			fOuter->fHeldStack = nullptr;
		if (fOwnedScratch)
			fMethod.GiveBackScratch(std::move(fOwnedScratch));
	}

	void Run();
	// What a run leaves for the next one in its working state: registers, texts, loops and
	// calls cleared.
	[[gnu::always_inline]] void Finish(bool inNoteBindings = true)
	{
		if (fRegistersUsed) {
			ClearRegisters();
			fRegistersUsed = false;
		}
		// Run leaves them empty at its end: the clear, compiled out of line, only when not.
		if (!fLoops.empty()) [[unlikely]]
			fLoops.clear();
		if (inNoteBindings)
			NoteBindings();
		// Most runs end with no call's result left: EndCalls, out of line, only for those.
		if (fMadeCalls != 0)
			EndCalls();
		else
			fCallFailed = false;
		if (fNestedMade) [[unlikely]]
			EndNestedCalls();
		fRun.fDecodedLine = nullptr;
	}
	// The generations and collator the slots are bound under, for the next run's
	// KeepOrDropBindings.
	[[gnu::always_inline]] void NoteBindings()
	{
		if (fSlots.empty())
			return;
		// One store a scope: std::copy between the two arrays goes through a call of memmove.
		static_assert(sizeof(fGenerations) == 3 * sizeof(uint64_t) && sizeof(CompiledRunScratch::fBoundGenerations) == sizeof(fGenerations));
		uint64_t* const bound = fScratch->fBoundGenerations;
		bound[kLocalScope] = fGenerations[kLocalScope];
		bound[kProcessScope] = fGenerations[kProcessScope];
		bound[kInterprocessScope] = fGenerations[kInterprocessScope];
		fScratch->fBoundCollator = fOuter->fCollator;
	}
	// What a run starts each call with: nothing put off or handed over, no failed line or branch
	// to resume, the precision to be read again.
	[[gnu::always_inline]] void ClearRunFlags()
	{
		fBindPending = false;
		fHandedOver = false;
		fFailedLine = 0;
		fResumeBranch = 0;
		fPrecisionKnown = false;
		fPrecision = 0;
	}
	// An outermost run in a kept working state (InKeptScratch), ended by EndOutermost, set for
	// the next run of the state's MethodExecState as the constructor sets an outermost run.
	// False, with nothing done, for a run in another context.
	[[gnu::always_inline]] bool RearmOutermost(MethodExecState& ioRun, VDBLanguageContext_interpreted& inInterpreted)
	{
		if (&inInterpreted != &fInterpreted || &ioRun != &fRun || !fOutermostKept)
			return false;
		++fScratch->fArms;
		fFrame = ioRun.fFrame;
		fStopFrame = ioRun.fFrame;
		fContext = ioRun.fContext;
		VDBLanguageContext* const effective = GetEffectiveLanguageContext(ioRun.fContext);
		fErrorState = effective->GetErrorStateHolder();
		ClearRunFlags();
		fInRow = false;
		KeepTextsOfThisContext();
		BindTables();
		ArmOutermost(ioRun, effective);
		KeepOrDropBindings();
		fDirectCalls = fDirectCallsHere && !fMethod.fCalls.empty();
		fParameterHandle = ioRun.fParameters;
		fLastParameter = std::min<int32_t>(ioRun.fParameterCount, fParameterCells - 1);
		return true;
	}
	// RearmOutermost for the next call of a row: calls of one method in one context and one
	// working state, one after the other, the last of which this run served and which ended
	// without an error. Set only what changes from call to call: the frame, the parameters,
	// the collator, the locals' table; the context, its error state, its texts and whether its
	// errors are read here stay as the row's first run found them, and so do the slots'
	// bindings (KeepBindingsInRow). inCells: the cells the parameters hold at least, or -1 to
	// read their block's size; the run reads no more than the frame's count and $0 either way.
	// inSameFrame: this run's last call was of the same row in the same frame, whose calls
	// skip the general chain or not as that call's did.
	[[gnu::always_inline]] void RearmOutermostInRow(MethodExecState& ioRun, int32_t inCells, bool inSameFrame)
	{
		++fScratch->fArms;
		ClearRunFlags();
		fInRow = true;
		if (!inSameFrame) {
			fFrame = ioRun.fFrame;
			fStopFrame = ioRun.fFrame;
			ArmDirectCalls(ioRun);
			fDirectCalls = fDirectCallsHere; // ArmDirectCalls leaves it false for a method without calls
		}
		if (inCells >= 0)
			fParameterCells = inCells;
		else
			ReadParameterCells(ioRun);
		KeepBindingsInRow(ResetOuterInRow());
		fParameterHandle = ioRun.fParameters;
		fLastParameter = std::min<int32_t>(ioRun.fParameterCount, fParameterCells - 1);
	}
	// An outermost run armed (by the constructor or RearmOutermost) whose stack entry and
	// running frame are made only once something looks at them (Materialize), as a direct
	// call's are: the entry names inDescriptor. EndOutermost undoes what was made.
	[[gnu::always_inline]] void PutOffOutermostEntry(VCodeDescriptor* inDescriptor)
	{
		fMade = false;
		fDescriptor = inDescriptor;
	}
	// What the destructor of a run in a kept working state does, leaving it for RearmOutermost.
	[[gnu::always_inline]] void EndOutermost()
	{
		// Flushed in the run's own frame, as the general chain flushes them.
		if (!fMade && fOutermostEffective->HasOwnDeferredErrors()) [[unlikely]]
			Materialize();
		// A row's run leaves the notes as they were (see KeepBindingsInRow).
		Finish(!fInRow);
		fOuter->fHeldStack = nullptr;
		if (fOuter->fTextSpares.Count() != 0)
			fOuter->fTextSpares.Clear();
		if (fOutermostEntry) [[unlikely]]
			LeaveOutermostEntry();
		fMade = true;
	}
	// The run of a direct call in this context, finished by its last call, set for the next:
	// what the constructor sets that changes from call to call. False, with nothing done, for a
	// run made in another context.
	[[gnu::always_inline]] bool Rearm(VDBLanguageContext_interpreted& inInterpreted, CompiledRun& ioCaller, VCodeDescriptor* inDescriptor)
	{
		if (&inInterpreted != &fInterpreted)
			return false;
		++fScratch->fArms;
		KeepTextsOfThisContext();
		fFrame = nullptr;
		fStopFrame = ioCaller.fStopFrame;
		fCaller = &ioCaller;
		fMade = false;
		fBindPending = false;
		fDescriptor = inDescriptor;
		fErrorState = ioCaller.fErrorState;
		fOuter = ioCaller.fOuter;
		fYieldPacer = ioCaller.fYieldPacer;
		fHandedOver = false;
		fFailedLine = 0;
		fResumeBranch = 0;
		BindTables();
		KeepOrDropBindings();
		fDepth = ioCaller.fDepth + 1;
		fPrecisionKnown = ioCaller.fPrecisionKnown;
		fPrecision = ioCaller.fPrecision;
		fParameterHandle = fRun.fParameters;
		fLastParameter = fRun.fParameterCount; // the cells hold every argument
		return true;
	}
	// Rearm for the next call from the same site, under the same arm of the caller's working
	// state (a kept frame): what that arm fixed (context, error state, outermost run, pacer,
	// depth, descriptor, cells, the texts' context) stays, and so does this run's own arm. The
	// frame is kept only after a clean call whose run was not made: no frame, nothing handed
	// over, no failed line or branch to resume (only an error leaves one).
	[[gnu::always_inline]] void RearmKept(const CompiledRun& inCaller)
	{
		fStopFrame = inCaller.fStopFrame;
		fBindPending = false;
		BindTables();
		KeepOrDropBindings();
		fPrecisionKnown = inCaller.fPrecisionKnown;
		fPrecision = inCaller.fPrecision;
	}

private:
	// The bindings of a row's next run: the tables and generations the last run left in fTables
	// and fGenerations hold for it while the collator (inCollatorMoved: not the last run's) and
	// the locals' table are the same. The process and interprocess tables are the
	// context's and its root's for their whole life (the row runs in one context); a table
	// changed since (a variable made or deleted, the table emptied, by any run) or made anew has
	// a new generation, drawn from one process-wide count, which Bind compares before it uses any
	// slot of its scope: the slot is found again there, as KeepOrDropBindings would have dropped it.
	// A row's runs do not note their generations as they end (Finish): the notes are those of
	// the row's first run or of the last rebinding here, older than or the same as the
	// generations the slots hold to, so a later run's KeepOrDropBindings drops no fewer slots
	// than it should.
	[[gnu::always_inline]] void KeepBindingsInRow(bool inCollatorMoved)
	{
		if (fTables[kLocalScope] != fRun.fLocals || inCollatorMoved) [[unlikely]] {
			BindTables();
			KeepOrDropBindings();
			NoteBindings();
		} else {
			// The locals emptied since (RemoveAllVariables) moved no GetLastGeneration: the
			// generations are looked at again at the first Bind.
			fGenerationsAt = 0;
		}
	}
	// The slots the last run in this working state found stay bound where their table's
	// generation and the collator are the same (BindTables and the collator first).
	[[gnu::always_inline]] void KeepOrDropBindings()
	{
		if (fSlots.empty())
			return;
		const uint64_t* bound = fScratch->fBoundGenerations;
		unsigned moved = (fGenerations[kLocalScope] != bound[kLocalScope] ? 1u << kLocalScope : 0u) | (fGenerations[kProcessScope] != bound[kProcessScope] ? 1u << kProcessScope : 0u)
			| (fGenerations[kInterprocessScope] != bound[kInterprocessScope] ? 1u << kInterprocessScope : 0u);
		unsigned dropped = moved & fMethod.fScopesUsed;
		if (fScratch->fBoundCollator != fOuter->fCollator)
			dropped = fMethod.fScopesUsed;
		if (dropped == 0) [[likely]]
			return;
		if (dropped == fMethod.fScopesUsed) {
			std::fill(fSlots.begin(), fSlots.end(), nullptr);
			return;
		}
		for (size_t slot = 0; slot < fSlots.size(); ++slot)
			if (dropped & (1u << fSlotScopes[slot]))
				fSlots[slot] = nullptr;
	}
	// The tables the slots bind in, and their generations (current as of the last generation
	// drawn before they were read).
	[[gnu::always_inline]] void BindTables()
	{
		const uint64_t last = VQzVariables::GetLastGeneration();
		fTables[kLocalScope] = fRun.fLocals;
		if (fMethod.UsesScope(kLocalScope))
			fGenerations[kLocalScope] = fRun.fLocals->GetGeneration();
		if (fMethod.fScopesUsed & ~(1u << kLocalScope))
			BindSharedTables();
		fGenerationsAt = last;
	}
	// BindTables' step for the process and interprocess tables.
	void BindSharedTables()
	{
		BindSharedTable(kProcessScope);
		BindSharedTable(kInterprocessScope);
	}
	[[gnu::always_inline]] void BindSharedTable(uBYTE inScope)
	{
		if (fMethod.UsesScope(inScope)) {
			fTables[inScope] = fInterpreted.GetScopeVariables(inScope, 0);
			fGenerations[inScope] = fTables[inScope] ? fTables[inScope]->GetGeneration() : 0;
		}
	}
	// inOwned: the run gives ioScratch back to the method when it ends. Inline: a direct call
	// then sets up only what its run needs.
	[[gnu::always_inline]] CompiledRun(MethodExecState& ioRun, const CompiledMethod& inMethod, VDBLanguageContext_interpreted& inInterpreted, CompiledRunScratch& ioScratch, CompiledRun* inCaller, bool inOwned)
		: fRun(ioRun)
		, fFrame(ioRun.fFrame)
		, fStopFrame(inCaller ? inCaller->fStopFrame : ioRun.fFrame)
		, fCaller(inCaller)
		, fMade(!inCaller)
		, fMethod(inMethod)
		, fContext(ioRun.fContext)
		, fErrorState(inCaller ? inCaller->fErrorState : GetEffectiveLanguageContext(ioRun.fContext)->GetErrorStateHolder())
		, fInterpreted(inInterpreted)
		, fOuter(inCaller ? inCaller->fOuter : &ioScratch.fOuter)
		, fOwnedScratch(inOwned ? &ioScratch : nullptr)
		, fScratch(&ioScratch)
		, fSlots(fScratch->fSlots)
		, fSlotCells(fSlots.data())
		, fSlotScopes(inMethod.fSlotScopes.data())
		, fTexts(fScratch->fTexts)
		, fRegisters(fScratch->fRegisters)
		, fDecoded(fScratch->fDecoded)
		, fLoops(fScratch->fLoops)
		, fNumbers(fScratch->fNumbers)
		, fCallResults(fScratch->fCallResults.data())
		, fYieldPacer(inCaller ? inCaller->fYieldPacer : &inInterpreted.GetYieldPacer())
	{
		// Slots bind to this run's tables (see KeepOrDropBindings, below); registers were left
		// undefined.
		++fScratch->fArms;
		KeepTextsOfThisContext();
		BindTables();
		if (inCaller) {
			// Its cells are the caller's, of a known size.
			fParameterCells = kDirectCallCells;
			fDirectCallsHere = true;
			fDepth = inCaller->fDepth + 1;
			// Nothing ran since the caller read it: the callee starts from its reading.
			fPrecisionKnown = inCaller->fPrecisionKnown;
			fPrecision = inCaller->fPrecision;
		} else
			ArmOutermost(ioRun, GetEffectiveLanguageContext(ioRun.fContext));
		KeepOrDropBindings();
		fDirectCalls = fDirectCallsHere && !fMethod.fCalls.empty();
		fParameterHandle = ioRun.fParameters;
		fLastParameter = std::min<int32_t>(ioRun.fParameterCount, fParameterCells - 1);
	}

	// The constructor's set-up of an outermost run, after BindTables; inEffective is the
	// run's context's effective one.
	[[gnu::always_inline]] void ArmOutermost(MethodExecState& ioRun, const VDBLanguageContext* inEffective)
	{
		ArmOutermostCall(ioRun);
		fOuter->fErrorsHere = inEffective == fErrorState;
		fOutermostEffective = inEffective;
	}
	// ArmOutermost but for where the context's errors are read.
	[[gnu::always_inline]] void ArmOutermostCall(MethodExecState& ioRun)
	{
		ReadParameterCells(ioRun);
		ArmDirectCalls(ioRun);
		*fOuter = OutermostRun();
		fOuter->fCollator = ioRun.fContext->GetCollator();
	}
	// The caller's cells are not resized while the method runs: their size is read once a call
	// (a message's cells may be resized between its calls).
	[[gnu::always_inline]] void ReadParameterCells(const MethodExecState& inRun)
	{
		fParameterCells = 0;
		if (inRun.fParameters && *inRun.fParameters)
			fParameterCells = GetMemHandleSizeInLine(reinterpret_cast<MemHandle>(inRun.fParameters)) / int32_t(sizeof(LanguageValue));
	}
	// Calls skip the general chain when it would come back to this context's runner (a method
	// without calls need not ask, nor look at the context's host).
	[[gnu::always_inline]] void ArmDirectCalls(const MethodExecState& inRun)
	{
		fDirectCallsHere = false;
		if (!fMethod.fCalls.empty()) {
			const VDBLanguageContext* callee = fContext->GetHost() ? fContext->GetHost() : fContext;
			fDirectCallsHere = inRun.fInterpreted == &fInterpreted && callee == &fInterpreted && inRun.fFrame && &ProjectMethodRunnerSlot().Get() == &InterpretedMethodRunner();
		}
	}
	// ArmOutermostCall's reset of *fOuter for a row's next run: the last run of the row ended
	// in EndOutermost, which let go of the held stack and the text spares, so only the fields
	// a run fills as it goes are cleared again. fTaskErrors, fStack and fStackBottom are found
	// again by the run that needs them (the task's innermost error context is installed per
	// call; the stack is not held between calls); fEffective too, although a context's wrapper
	// is fixed; fPureOff holds for one run's calls. fErrorsHere stays: the row runs in the
	// context and error state its first run found. The collator is read again: a call may set it.
	// True when it is not the one the last run read.
	[[gnu::always_inline]] bool ResetOuterInRow()
	{
		OutermostRun& outer = *fOuter;
		outer.fTaskErrors = nullptr;
		outer.fStack = nullptr;
		outer.fStackBottom = nullptr;
		outer.fEffective = nullptr;
		outer.fPureOff = false;
		// The run's context's collator, read where GetCollator reads it (fOutermostEffective is
		// the effective context of the row's context, whose wrapper and host are fixed).
		const ulmo::VCollator* const collator = fOutermostEffective->PeekOwnCollator();
		const bool moved = collator != outer.fCollator;
		outer.fCollator = collator;
		return moved;
	}

	// The task's innermost error context, kept by the outermost run (contexts installed inside a
	// call are gone when it returns), where the commands' bodies raise what they raise.
	const ulmo::VErrorContext* TaskErrors()
	{
		OutermostRun& outer = *fOuter;
		if (!outer.fTaskErrors) [[unlikely]]
			outer.fTaskErrors = ulmo::VErrorTaskContext::GetCurrent()->GetContext();
		return outer.fTaskErrors;
	}
	bool HasError() const { return fErrorState->PeekOwnErrorCode() != 0; }
	void RaiseError(int16_t inNumber)
	{
		BindLine();
		RaiseLineError(inNumber, fRun.fTokens, &fRun);
	}
	// The current line's tokens into the run, for what reads them: the walk, errors, calls,
	// yields and the error method. The operations' own paths read none and do not bind.
	[[gnu::noinline]] void BindLine() { BindCurrentLine(); }
	// BindLine inline, for the paths that bind every time they run.
	[[gnu::always_inline]] void BindCurrentLine()
	{
		Materialize();
		fBindPending = false;
		const int32_t current = fRun.fLine;
		fRun.fTokens = fLineHandles[current - 1];
		fRun.fDecodedLine = &fDecoded[size_t(current - 1)];
		fRun.fReadOffset = fMethod.GetLine(current).fReadOffset;
	}

	// The variable of a slot, null while it does not exist. A record stays valid while its
	// table's generation is the same (a deletion or clearing moves it on); while no generation
	// at all was drawn since the tables' were last read (fGenerationsAt), none moved.
	[[gnu::always_inline]] VQzVariable* Bind(uint16_t inSlot)
	{
		VQzVariable* slot = fSlotCells[inSlot];
		if (VQzVariables::GetLastGeneration() != fGenerationsAt || !slot) [[unlikely]]
			return BindAgain(inSlot);
		return slot;
	}
	// The tables' generations read again, the slots of each scope whose generation moved on
	// forgotten.
	[[gnu::noinline]] void CheckGenerations()
	{
		const uint64_t last = VQzVariables::GetLastGeneration();
		for (uBYTE scope = 0; scope < 3; ++scope) {
			const VQzVariables* const table = fTables[scope];
			if (!fMethod.UsesScope(scope) || !table || table->GetGeneration() == fGenerations[scope])
				continue;
			for (size_t slot = 0; slot < fSlots.size(); ++slot)
				if (fSlotScopes[slot] == scope)
					fSlotCells[slot] = nullptr;
			fGenerations[scope] = table->GetGeneration();
		}
		fGenerationsAt = last;
	}
	// Bind's other road: a table's generation may have moved on (every slot of its scope
	// forgotten then), or the variable not found yet. Usually another table moved (a callee's
	// locals emptied as its call ended): the generations are found the same, the slots kept.
	[[gnu::noinline]] VQzVariable* BindAgain(uint16_t inSlot)
	{
		if (const uint64_t last = VQzVariables::GetLastGeneration(); last != fGenerationsAt) {
			const unsigned used = fMethod.fScopesUsed;
			auto moved = [&](uBYTE inScope) { return ((used >> inScope) & 1) && (!fTables[inScope] || fTables[inScope]->GetGeneration() != fGenerations[inScope]); };
			if (moved(kLocalScope) || moved(kProcessScope) || moved(kInterprocessScope)) [[unlikely]]
				CheckGenerations();
			else
				fGenerationsAt = last;
			if (VQzVariable* const slot = fSlotCells[inSlot])
				return slot;
		}
		return BindMissing(inSlot);
	}
	// BindAgain's road for a slot not found yet, its tables' generations current.
	[[gnu::noinline]] VQzVariable* BindMissing(uint16_t inSlot)
	{
		// The usual case, with no call: a callee's local not bound yet in this call, its table
		// made again from the records its last call left, its record's place known from then
		// (FindLocalOrNoteMiss's answer when FindSpare trusts the hint).
		const uBYTE scope = fSlotScopes[inSlot];
		VQzVariables* const table = fTables[scope];
		CompiledRunScratch& scratch = *fScratch;
		if (scope == kLocalScope && fGenerations[scope] == table->GetGeneration() && !fSlotCells[inSlot] && inSlot < scratch.fSpareAt.size() && scratch.fKeptTargets) {
			const CompiledRunScratch::SpareAt& at = scratch.fSpareAt[inSlot];
			const ulmo::VCollator* const collator = fOuter->fCollator;
			if (table->IsSpareHintTrusted(collator, at.fAt, at.fState)) {
				CompiledRunScratch::LocalMiss& miss = scratch.fKeptTargets->fLocalMiss;
				miss.fSpare = at.fAt;
				VQzVariable* const found = table->GetLiveSpare(at.fAt);
				miss.fGeneration = found ? 0 : table->GetGeneration();
				miss.fCount = table->GetCount();
				miss.fCollator = collator;
				miss.fSlot = inSlot;
				fSlotCells[inSlot] = found;
				return found;
			}
		}
		return BindAgainOtherwise(inSlot);
	}
	// BindAgain's road for the rest: the slots of a scope whose generation moved on forgotten,
	// then the variable found.
	[[gnu::noinline]] VQzVariable* BindAgainOtherwise(uint16_t inSlot)
	{
		const uBYTE scope = fSlotScopes[inSlot];
		VQzVariables* table = fTables[scope];
		if (fGenerations[scope] != table->GetGeneration()) {
			for (size_t slot = 0; slot < fSlots.size(); ++slot)
				if (fMethod.GetSlotScope(slot) == scope)
					fSlots[slot] = nullptr;
			fGenerations[scope] = table->GetGeneration();
		}
		VQzVariable*& slot = fSlotCells[inSlot];
		if (!slot) {
			if (scope != kLocalScope)
				slot = table->FindVariable(fOuter->fCollator, fMethod.GetSlotName(inSlot));
			else
				slot = FindLocalOrNoteMiss(inSlot, *table);
		}
		return slot;
	}
	// A local's search; a miss is kept (where the name would go, the name as text) for the
	// first assignment that makes it.
	[[gnu::always_inline]] VQzVariable* FindLocalOrNoteMiss(uint16_t inSlot, VQzVariables& ioTable)
	{
		CompiledRunScratch::LocalMiss& miss = fScratch->Kept().fLocalMiss;
		const uBYTE* const name = fMethod.GetSlotName(inSlot);
		VQzVariable* found;
		// A local of the table's last use is made again from its record, where it goes known.
		std::vector<CompiledRunScratch::SpareAt>& spareAt = fScratch->fSpareAt;
		if (spareAt.size() <= inSlot)
			spareAt.resize(size_t(inSlot) + 1);
		CompiledRunScratch::SpareAt& at = spareAt[inSlot];
		miss.fSpare = ioTable.FindSpare(fOuter->fCollator, name, at.fAt, at.fState);
		if (miss.fSpare >= 0) {
			at.fAt = int16_t(miss.fSpare);
			at.fState = ioTable.GetSparesState();
			found = ioTable.GetLiveSpare(miss.fSpare);
		} else {
			found = ioTable.FindVariableOrMiss(fOuter->fCollator, name, miss.fPosition, miss.fName);
		}
		miss.fGeneration = found ? 0 : ioTable.GetGeneration();
		miss.fCount = ioTable.GetCount();
		miss.fCollator = fOuter->fCollator;
		miss.fSlot = inSlot;
		return found;
	}
	VQzVariables* TableOf(uint16_t inSlot) const { return fTables[fMethod.GetSlotScope(inSlot)]; }
	// A view of an operand; null when it must be read by the walk.
	[[gnu::always_inline]] inline const LanguageValue* View(const CompiledOperand& inOperand);
	[[gnu::noinline]] const LanguageValue* TakeTextConstant(uint16_t inIndex);
	// A text constant's cell (inText, constant inIndex) with no reference in reserve loaded into
	// an empty register: one of its own (LoadOperand), the register noting the constant for
	// KeepLentReference (the kLendTextConstant step takes one from the reserve inline).
	[[gnu::noinline]] bool LendTextConstant(LanguageValue& outTarget, const LanguageValue& inText, uint16_t inIndex);
	// A text cell whose buffer is still the text constant's it was loaded from: its reference
	// back into that constant's reserve, the cell left undefined; false, nothing changed, for
	// any other cell.
	[[gnu::always_inline]] bool KeepLentReference(LanguageValue& ioCell)
	{
		// A text whose buffer is still a text constant's, whichever record holds it: its reference
		// is one more to that buffer, kept in the constant's reserve (the constant's own reference
		// keeps the buffer alive meanwhile).
		const uint32_t lent = CellGet<uint32_t>(&ioCell, kLentConstantOffset) - 1;
		if (lent >= fTexts.size())
			return false;
		LanguageValue& text = fTexts[lent];
		const UniChar* const buffer = VInlineString::GetBuffer(CellBytes(ioCell) + kInlineStringOffset);
		if (text.fKind != lkUnicodeText || !buffer || VInlineString::GetBuffer(CellBytes(text) + kInlineStringOffset) != buffer)
			return false;
		CellSet<uint32_t>(&text, kTextReserveOffset, CellGet<uint32_t>(&text, kTextReserveOffset) + 1);
		ioCell.fKind = lkUndefined;
		ioCell.fMode = 0;
		return true;
	}
	bool ReadElement(const CompiledOperation& inOperation);
	// A kElementForNext operation and the one after it: the last of them done, null for what
	// the walk reads (as ReadElement and the next operation would refuse it).
	[[gnu::noinline]] const CompiledOperation* ReadElementForNext(const CompiledOperation* inElement, const CompiledOperation* inEnd);
	// A kElement operation on the number path: a numeric or boolean array's element straight
	// into its number register; false for what the cells read (other kinds, errors).
	bool ReadNumberElement(const CompiledOperation& inOperation);
	// ReadNumberElement's read into the register given, inline on the number path.
	bool NumberElementInto(const CompiledOperation& inOperation, NumberValue& outTarget);
	// A kField operation: the field's value into its register; false when the walk must read it.
	bool ReadField(const CompiledOperation& inOperation);
	// A kMember operation: a plain object's property into its register, as the walk reads
	// ".name"; false, nothing raised, for what the walk reads (no object, an object of its
	// own implementation, a member function).
	bool ReadMember(const CompiledOperation& inOperation);
	// A kMember operation on the number path: a plain object's property that holds a number or
	// a boolean (or a collection's ".length") straight into its number register; false for
	// what the cells read (other values, other bases).
	bool ReadNumberMember(const CompiledOperation& inOperation);
	// The place of the property named inName (a member name) in a plain object, -1 when it has
	// none: tried first where the name was last found (objects made alike hold it at the same
	// place), else by the object's own search (FindPropertyElsewhere, which keeps the place).
	// Two runs of inCount units alike, four units a step (from four units on, the last four
	// compared last, over units compared before).
	[[gnu::always_inline]] static inline bool SameUnits(const char16_t* inLeft, const char16_t* inRight, size_t inCount)
	{
		auto same4 = [](const char16_t* inA, const char16_t* inB) {
			uint64_t a, b;
			std::memcpy(&a, inA, sizeof a);
			std::memcpy(&b, inB, sizeof b);
			return a == b;
		};
		if (inCount < 4) {
			for (size_t i = 0; i < inCount; ++i)
				if (inLeft[i] != inRight[i])
					return false;
			return true;
		}
		for (size_t i = 0; i + 4 < inCount; i += 4)
			if (!same4(inLeft + i, inRight + i))
				return false;
		return same4(inLeft + inCount - 4, inRight + inCount - 4);
	}
	[[gnu::always_inline]] inline sLONG FindProperty(const ulmo::VJSONObject& inObject, uint16_t inName)
	{
		const std::u16string_view name = fMethod.fMemberNames[inName].View();
		const CompiledRunScratch::KeptMember& kept = fScratch->fMembers[inName];
		const uint32_t place = kept.fPlace;
		// A name is at one place at most in an object. The kept share's buffer holds the name's
		// units for as long as it is shared (a shared buffer is never written below a sharer's
		// length), so a name at the same length in it is the name; else compared unit for unit.
		if (place < uint32_t(inObject.GetCount())) {
			const std::u16string_view there = inObject.GetNameAt(ulmo::VIndex(place)).View();
			if (there.size() == name.size() && (there.data() == kept.fFoundUnits || SameUnits(there.data(), name.data(), name.size())))
				return sLONG(place);
		}
		return FindPropertyElsewhere(inObject, inName);
	}
	[[gnu::noinline]] sLONG FindPropertyElsewhere(const ulmo::VJSONObject& inObject, uint16_t inName);
	// A kMember operation that is a whole fReals expression ("If ($o.done)": the property read
	// into its register, then that register loaded as the value), its property a boolean: the
	// value, as the number path gives it; false for anything else.
	static bool IsLoneMember(const CompiledExpression& inExpression)
	{
		const auto& operations = inExpression.fOperations;
		return operations.size() == 1 ||
			(operations.size() == 2 && operations[1].fCode == CompiledOpCode::kLoad && operations[1].fTarget == 0 && operations[1].fOperand.fSource == CompiledSource::kRegister &&
				operations[1].fOperand.fIndex == operations[0].fTarget);
	}
	[[gnu::noinline]] bool ReadBooleanMember(const CompiledOperation& inOperation, NumberValue& outValue);
	// RunReals with properties, for an expression that reads one.
	[[gnu::noinline]] bool RunRealsWithMembers(const CompiledExpression& inExpression, NumberValue& outValue);
	// A kMember operation of an fReals expression: a plain object's property that holds a
	// number, as a real; false for anything else (the other roads read it).
	[[gnu::always_inline]] inline bool ReadRealMember(const CompiledOperation& inOperation, double& outValue)
	{
		const LanguageValue* base = PathBase(inOperation.fOperand);
		if (!base || base->fKind != lkObject)
			return false;
		const auto* object = static_cast<const ulmo::VJSONObject*>(GetCellReference(*base));
		if (!object || object->GetImplementation())
			return false;
		const sLONG at = FindProperty(*object, inOperation.fMember);
		if (at < 0)
			return false;
		const ulmo::VJSONValue& property = object->GetValueAt(ulmo::VIndex(at));
		if (!property.IsNumber())
			return false;
		outValue = property.GetNumber();
		return true;
	}
	// A kIndex operation, as the walk reads "[index]": a collection's element by a number, a
	// plain object's property by a text; false, nothing raised, for the rest.
	bool ReadIndex(const CompiledOperation& inOperation);
	// ReadIndex's roads out of line: an element not read in line (a value of another kind, or
	// into a register that holds one), and a property by a text key that holds no number.
	[[gnu::noinline]] bool ReadElementOtherwise(ulmo::VJSONArray& inCollection, const ulmo::VJSONValue& inElement, const CompiledOperation& inOperation);
	[[gnu::noinline]] bool ReadPropertyByKey(ulmo::VJSONObject& inObject, const LanguageValue& inKey, const CompiledOperation& inOperation);
	// A kDereference operation, as the walk reads "$p->" for a pointer to a whole variable whose
	// value is a number, a boolean or a text, or to an element of an array of such values, and
	// "$p->{i}"; false, nothing raised, for the rest (a null or ended pointer, fields, rows,
	// elements out of range, other values).
	bool ReadDereference(const CompiledOperation& inOperation);
	// A kCharacter operation, as the walk reads "$s[[i]]" of a text; false, nothing raised, for
	// the rest (another kind, an index that is no number or out of range).
	bool ReadCharacter(const CompiledOperation& inOperation);
	// A line "$c:=$t[[i]]" (CompiledLine::kAssignsCharacter): the unit stored into the local's
	// text in one step, in its own buffer when nothing shares it; false, nothing changed, for
	// what the assignment's usual road takes.
	[[gnu::noinline]] bool AssignCharacter(const CompiledLine& inLine);
	[[gnu::noinline]] bool AssignCharacterOtherwise(const CompiledLine& inLine);
	// A line "$x:=$c[i]" (CompiledLine::kAssignsElement): a text element shared by the local's
	// text, a number element stored over its real, in one step; false, nothing changed, for
	// what the assignment's usual road takes (another kind on either side, an index that is no
	// number or out of range).
	[[gnu::noinline]] bool AssignElement(const CompiledLine& inLine);
	// StoreLocal's test for a text stored over a text: the slot's record when it is an
	// undeclared text variable in a table of Unicode texts, else null.
	[[gnu::always_inline]] inline VariableRecord* TextOverTextRecord(uint16_t inSlot);
	// A slot's variable while Bind would give it without a search or a look at the tables'
	// generations; null otherwise.
	[[gnu::always_inline]] VQzVariable* BoundVariable(uint16_t inSlot)
	{
		return VQzVariables::GetLastGeneration() == fGenerationsAt ? fSlotCells[inSlot] : nullptr;
	}
	// A kPointerTo operation, as the walk makes "->$v": the pointer into its register (bound to
	// this run for a local); false when none is made.
	bool MakePointerTo(const CompiledOperation& inOperation);
	// MakePointerTo past the pointer its run made last for the slot, from that pointer's reserve.
	[[gnu::noinline]] bool MakePointerToOtherwise(const CompiledOperation& inOperation);
	// MakePointerTo's pointer to the slot's variable, retained, when none kept is the one.
	[[gnu::noinline]] VQzPointer* MakePointerOtherwise(uint16_t inSlot);
	// The base of a kMember or kIndex operation; null when there is none.
	const LanguageValue* PathBase(const CompiledOperand& inOperand)
	{
		if (inOperand.fSource == CompiledSource::kRegister)
			return &fRegisters[inOperand.fIndex];
		if (inOperand.fSource == CompiledSource::kParameter)
			return ParameterCell(inOperand.fIndex);
		const VQzVariable* variable = Bind(inOperand.fIndex);
		return variable ? &variable->GetCell() : nullptr;
	}
	[[gnu::always_inline]] inline bool Combine(LanguageValue& ioAccumulated, const LanguageValue& inOperand, uBYTE inOperator, bool inMinus);
	// Combine's ends out of line: a first operand that is not a plain kind, and every operand
	// past the first.
	[[gnu::noinline]] bool LoadOperand(LanguageValue& outAccumulated, const LanguageValue& inOperand);
	[[gnu::noinline]] bool CombineOperand(LanguageValue& ioAccumulated, const LanguageValue& inOperand, uBYTE inOperator, bool inMinus);
	// inRealLong: a real operand's long for a modulo, when known (see CombineReals).
	bool CombineNumberCells(LanguageValue& ioAccumulated, const LanguageValue& inOperand, uBYTE inOperator, bool inMinus, const int32_t* inRealLong = nullptr);
	[[gnu::noinline]] bool AppendToSharedText(LanguageValue& ioAccumulated, const LanguageValue& inOperand);
	[[gnu::noinline]] bool StartText(LanguageValue& outTarget, const LanguageValue& inText, size_t inUnits);
	// The text so far and the pieces after it in one new buffer of the value's own, made for
	// their whole length; false (the value so far released) when it cannot be had.
	struct JoinPiece {
		const UniChar* fUnits;
		size_t fCount;
	};
	// inViewed: the text so far is a view (fViewed), holding no reference to let go.
	bool JoinInNewBuffer(LanguageValue& ioAccumulated, const JoinPiece* inPieces, size_t inCount, bool inViewed = false);
	// A text of this many units or more is joined where its buffer is, moved to its new room
	// without a copy when it is large (VString::MoveBuffer).
	static constexpr size_t kMovedTextUnits = size_t(1) << 16;
	// JoinInNewBuffer's road for a long text (inLength units, the record's) whose buffer's every
	// holder is known here: the buffer moved to inRoom and the pieces put after its text; false,
	// nothing changed, otherwise.
	bool MoveJoined(uBYTE* ioRecord, size_t inLength, const JoinPiece* inPieces, size_t inCount, VIndex inRoom);
	// A text combined with + into a text whose buffer cannot take it in place, with the texts
	// the operations after it add to the same register ("a"+$b+f($c)+"-"+$d past the call):
	// the whole length found once and one buffer made of it. The last operation taken; null
	// when the text could not be made.
	[[gnu::noinline]] const CompiledOperation* JoinTexts(LanguageValue& ioAccumulated, const LanguageValue& inFirst, const CompiledOperation* inOperation, const CompiledOperation* inEnd, bool inViewed = false);
	// A first operand of a kind whose cell holds more than its bytes: copied as the walk copies
	// it (an object or collection by reference).
	[[gnu::noinline]] bool CopyOperand(LanguageValue& outAccumulated, const LanguageValue& inOperand);
	// A kLoad of an object, collection or pointer (which View does not give): its reference into
	// the register, as the walk reads it; false for any other operand.
	[[gnu::noinline]] bool LoadReference(const CompiledOperation& inOperation, LanguageValue& outTarget);
	[[gnu::noinline]] bool CombineGenerally(LanguageValue& ioAccumulated, const LanguageValue& inOperand, uBYTE inOperator, bool inMinus);
	// A comparison of two texts, both read where they are (CompiledTextCompare.cpp).
	[[gnu::noinline]] bool CompareTexts(LanguageValue& ioAccumulated, const LanguageValue& inOperand, uBYTE inOperator);
	[[gnu::noinline]] int CompareTextOperands(const CompiledExpression& inExpression);
	[[gnu::noinline]] int ComparePropertyText(const CompiledExpression& inExpression);
	// A load then a comparison into its register, as CompareTextOperands takes them.
	static bool IsTextComparison(const CompiledOperation& inFirst, const CompiledOperation& inSecond);
	// Two texts compared by the operator under the context's collator; -1 outside the Unicode mode.
	int CompareTextViews(std::u16string_view inLeft, std::u16string_view inRight, uBYTE inOperator);
	// A text "=" or "#" a text constant (inEqual: "="), as CompareTextViews answers it (1 true,
	// 0 false, -1 for the general road).
	[[gnu::always_inline]] inline int CompareTextToConstant(std::u16string_view inText, uint16_t inConstant, std::u16string_view inPattern, bool inEqual);
	// Its general road, the pattern told plain or not for the next ones.
	[[gnu::noinline]] int CompareTextToPattern(std::u16string_view inText, uint16_t inConstant, std::u16string_view inPattern, bool inEqual, const ulmo::VCollator& inCollator);
	// The comparisons of a line's texts with constants (CompiledTextCompare.h): the collator they
	// compare under and the last text found plain, neither of which changes between them.
	struct TextComparisons {
		TextComparisons() = default; // nothing set
		explicit TextComparisons(const ulmo::VCollator* inCollator);
		const ulmo::VCollator* fCollator;
		const uint8_t* fRanks;
		uint32_t fWild;
		const UniChar* fPlainUnits;
		size_t fPlainSize;
	};
	// The collator texts compare under, null outside the Unicode mode: read once for the
	// outermost run and the runs it calls directly, and again when the collators' settings
	// serial moves (a context took another collator or manager).
	[[gnu::always_inline]] inline const ulmo::VCollator* TextCollator();
	[[gnu::noinline]] const ulmo::VCollator* FetchTextCollator(uint64_t inSerial);
	// The constant's pattern as told under the collator's ranks and wildcard, null when it was
	// not (or for other ones).
	[[gnu::always_inline]] inline const CompiledRunScratch::PlainPattern* ToldPattern(uint16_t inConstant, const TextComparisons& inComparisons);
	// A text "=" a told pattern: the plain road's answer (1 equal, 0 not), else the collator's.
	[[gnu::always_inline]] inline static bool EqualsToldPattern(std::u16string_view inText, const CompiledRunScratch::PlainPattern& inPattern, TextComparisons& ioComparisons);
	// CompareVariableToTextConstant under the line's comparisons.
	[[gnu::always_inline]] inline int CompareVariableToConstantUnder(const CompiledExpression& inExpression, TextComparisons& ioComparisons);
	// Its road for a constant not told yet: the constant's cell taken, the pattern told.
	[[gnu::noinline]] int CompareToUntoldPattern(std::u16string_view inText, uint16_t inConstant, bool inEqual, const ulmo::VCollator& inCollator);
	bool CombinePlainCells(LanguageValue& ioAccumulated, const LanguageValue& inOperand, uBYTE inOperator, bool inMinus);
	// Numbers and booleans only, in registers of their own; false when anything else is met
	// (the cell path then evaluates the expression again: it has no side effects).
	bool EvaluateNumbers(const CompiledExpression& inExpression, NumberValue& outValue);
	// EvaluateNumbers for the other sources (it is inline in the runner's).
	bool EvaluateNumbersApart(const CompiledExpression& inExpression, NumberValue& outValue);
	// The number path's loads, combinations and property reads from inAt to inEnd, the registers
	// before them already set (a read the caller made); false, the registers then unknown, at
	// any other operation or where the path would decline it.
	bool RunNumbersPast(const CompiledOperation* inAt, const CompiledOperation* inEnd);
	bool NumberOperand(const CompiledOperand& inOperand, NumberValue& outValue);
	bool NumberOfConstant(uint16_t inIndex, NumberValue& outValue);
	bool NumberOfVariable(uint16_t inIndex, NumberValue& outValue);
	bool CombineNumbers(NumberValue& ioTarget, const NumberValue& inOperand, uBYTE inOperator, bool inMinus);
	// The number path over the operations; with kCalls, calls are made with number arguments
	// (false after a call: fCallFailed when it left an error, else the walk goes on).
	template <bool kCalls>
	bool RunNumbers(const CompiledExpression& inExpression);
	// Its body, inline where a condition takes it.
	template <bool kCalls>
	bool RunNumbersInline(const CompiledExpression& inExpression);
	// The same for an expression that fReals, on reals alone: false, with nothing written,
	// when an operand is anything else (before a call; after one, fMadeCalls tells).
	// With kMembers, the expressions of that shape (properties among the operands): the
	// others keep a lean loop.
	template <bool kCalls, bool kMembers = false>
	bool RunReals(const CompiledExpression& inExpression, NumberValue& outValue);
	bool RealOperand(const CompiledOperand& inOperand, const double* inRegisters, double& outValue);
	bool LoneElement(const CompiledExpression& inExpression, NumberValue& outValue);
	// A kElement real step: the element at the register's index into it; false for what the
	// number path reads (another kind, no element there, no array).
	bool ReadRealElement(const CompiledOperation& inOperation, double& ioRegister);
	// RunReals<false>, without the operation loop for the expressions of a shape.
	bool RunRealsAlone(const CompiledExpression& inExpression, NumberValue& outValue)
	{
		const CompiledExpression::Shape shape = inExpression.fShape;
		return shape == CompiledExpression::Shape::kGeneral ? RunReals<false>(inExpression, outValue)
			: shape == CompiledExpression::Shape::kMembers  ? RunRealsWithMembers(inExpression, outValue)
															: RunRealShape(inExpression, outValue);
	}
	bool RunRealShape(const CompiledExpression& inExpression, NumberValue& outValue);
	// A kOperand or kConstants expression without a comparison whose operand and steps are whole
	// numbers of the long range (a For counter, a remainder, an index): its value on longs, as
	// RunRealShape's reals give it exactly; false, nothing done, for RunRealShape's road.
	bool WholeOfShape(const CompiledExpression& inExpression, int32_t& outValue);
	// A kCompareConstant or kRemainderCompare expression's answer on reals alone (1 true, 0
	// false); -1, nothing done, when its operand is no real.
	int CompareRealShape(const CompiledExpression& inExpression);
	bool CompareToConstant(const CompiledExpression& inExpression, double inOperand);
	// A comparison of two reals within the comparison precision.
	bool CompareReals(double inLeft, double inRight, uBYTE inOperator);
	bool CallWithNumbers(const CompiledOperation& inOperation);
	// A CompiledRealStep::kKernelCall: its arguments that are no lent cells written as reals into
	// their registers, then CallKernel; false when the kernel cannot give the result.
	bool KernelCallOnReals(const CompiledOperation& inOperation, const double* inReals);
	// An fArraySizes expression's array_size as an operand of the number path: the count
	// in the call's result, false (the call's road) where the step does not serve.
	bool ArraySizeOperand(const CompiledOperation& inOperation);
	// A condition over array_size steps on the number path (1 true, 0 false); -1, no value
	// written, for the road with calls.
	[[gnu::noinline]] int ConditionOverArraySizes(const CompiledLine& inLine);
	// A number into the line's variable or parameter as the walk stores it; false when the
	// walk must.
	bool StoreNumber(const CompiledLine& inLine, const NumberValue& inNumber);
	// A defined number into a parameter's cell as StoreNumber stores it.
	bool StoreNumberInParameter(LanguageValue& ioCell, const NumberValue& inNumber);
	double Precision()
	{
		if (!fPrecisionKnown) {
			fPrecision = GetOperatorComparisonPrecision(fContext);
			fPrecisionKnown = true;
		}
		return fPrecision;
	}
	// False when the line must run through the walk instead.
	bool Evaluate(const CompiledExpression& inExpression) { return EvaluateFrom<false>(inExpression); }
	// With kPastCalls, the calls the line made already (fMadeCalls) keep their results.
	template <bool kPastCalls>
	[[gnu::noinline]] bool EvaluateFrom(const CompiledExpression& inExpression);
	// 1 true, 0 false, -1 not a boolean, -2 empty (ConditionOf of the walk).
	[[gnu::always_inline]] inline int Condition(const CompiledLine& inLine)
	{
		if (const int answer = ConditionComparingReal(inLine.fValue); answer >= 0)
			return answer;
		// ConditionOtherwise's roads for these, without its tests: two operands and the number
		// path's conditions have no calls nor shape.
		switch (inLine.fConditionRoad) {
			case CompiledLine::ConditionRoad::kTwoOperands: return ConditionOfTwoOperands(inLine);
			case CompiledLine::ConditionRoad::kTextConstant: return ConditionOfTextConstant(inLine);
			case CompiledLine::ConditionRoad::kNumbersFirst: return ConditionNumbersFirst(inLine);
			case CompiledLine::ConditionRoad::kWithCalls: return ConditionWithCalls(inLine);
			case CompiledLine::ConditionRoad::kComparisons: return ConditionOfComparisons(inLine);
			case CompiledLine::ConditionRoad::kOperandKernel: return ConditionOfOperandKernel(inLine);
			default: return ConditionOtherwise(inLine);
		}
	}
	// A kComparisons condition: its comparisons on the numbers of their operands, the answer in
	// the result as the number path leaves it; the road past them (fRoadPastComparisons) when
	// an operand is no number or an element is not there.
	[[gnu::noinline]] int ConditionOfComparisons(const CompiledLine& inLine);
	// The answer of the comparisons (1 true, 0 false), -1, nothing written, for the road past.
	int AnswerComparisons(const CompiledLine& inLine);
	bool ComparedSide(const CompiledLine& inLine, const CompiledComparison::Side& inSide, bool& outLong, int32_t& outWhole, double& outReal);
	bool ElementSide(const CompiledLine& inLine, const CompiledComparison::Side& inSide, NumberValue& ioIndex, bool& outLong, int32_t& outWhole, double& outReal);
	// The value of a condition with calls into ioResult, no error method on: a call that failed
	// ends the condition with the value so far, as in the walk.
	[[gnu::always_inline]] inline void ConditionValueWithCalls(const CompiledLine& inLine, MemHandle inTokens, LanguageValue& ioResult)
	{
		if (Evaluate(inLine.fValue) || fCallFailed) [[likely]] {
			LanguageValue& value = fRegisters[0];
			if (!IsPlainKind(ioResult.fKind)) [[unlikely]]
				ClearLanguageValue(ioResult);
			if (IsPlainKind(value.fKind)) [[likely]] {
				// CopyLanguageValue's bytes, the result's mode kept.
				const uBYTE mode = ioResult.fMode;
				std::memcpy(&ioResult, &value, kPlainBytes);
				ioResult.fMode = mode;
			} else {
				CopyLanguageValue(value, ioResult);
			}
			value.fKind = lkUndefined;
			// The expression's registers past the value's (it uses no others).
			for (LanguageValue *cell = fRegisters.data() + 1, *end = fRegisters.data() + inLine.fValue.fRegisters; cell < end; ++cell)
				if (cell->fKind != lkUndefined)
					DropCell(*cell);
			EndCalls();
		} else {
			EnsureBound();
			WalkWithCalls(inTokens, &ioResult);
		}
	}
	// A fMakesObject call's kernel step (CallLongKernel's, past a memo key's arguments): its
	// result made of its argument registers (those moved out of them), as its kernel makes it;
	// false, nothing done, for the kernel's road.
	[[gnu::noinline]] bool MakeObjectOfPairs(const CompiledCall& inCall, uint32_t inCount, LanguageValue* ioArguments);
	// A fKindTestAt condition's answer (1 true, 0 false) into the result, as its call would give
	// it; -1, nothing done, for its call's road (another kind than it reads in place, no object
	// of its own properties, a command body or a debug log the call must meet, an error raised).
	int AnswerKindTest(const CompiledKindTest& inTest);
	// A condition with calls (no shape, not two operands): ConditionOtherwise's binding and
	// Condition's road for calls in one frame.
	[[gnu::noinline]] int ConditionWithCalls(const CompiledLine& inLine)
	{
		if (fMade)
			BindCurrentLine();
		else
			fBindPending = true; // see ConditionOtherwise
		const MemHandle tokens = fLineHandles[fRun.fLine - 1];
		if (fContext->GetCatchErrors() != 0) [[unlikely]]
			return Condition(inLine, tokens, true);
		LanguageValue& result = fRun.fResult;
		ConditionValueWithCalls(inLine, tokens, result);
		if (result.fKind == lkBoolean)
			return result.fPayload[0] != 0 ? 1 : 0;
		return result.fKind == lkUndefined ? -2 : -1;
	}
	// A condition that compares an operand's real with a constant, maybe after a remainder, inline:
	// its answer (1 true, 0 false) in the result as a boolean; -1, nothing done, for any other.
	[[gnu::always_inline]] inline int ConditionComparingReal(const CompiledExpression& inCondition)
	{
		const CompiledExpression::Shape shape = inCondition.fShape;
		LanguageValue& result = fRun.fResult;
		if (!CompiledExpression::ComparesConstant(shape) || !IsPlainKind(result.fKind))
			return -1;
		const int answer = CompareRealShape(inCondition);
		if (answer >= 0) {
			result.fKind = lkBoolean;
			result.fMode = 0;
			result.fPayload[0] = uBYTE(answer);
		}
		return answer;
	}
	[[gnu::noinline]] int ConditionOtherwise(const CompiledLine& inLine)
	{
		if (inLine.fValue.fHasCalls) {
			if (inLine.fValue.fArraySizes != CompiledExpression::ArraySizes::kNone) {
				if (const int answer = ConditionOverArraySizes(inLine); answer >= 0)
					return answer;
			} else if (inLine.fKindTestAt != 0) {
				if (const int answer = AnswerKindTest(fMethod.fKindTests[inLine.fKindTestAt - 1]); answer >= 0)
					return answer;
			}
			return ConditionWithCalls(inLine);
		}
		// Reals alone: the usual loop and If conditions.
		LanguageValue& result = fRun.fResult;
		NumberValue number;
		const CompiledExpression::Shape shape = inLine.fValue.fShape;
		if (shape == CompiledExpression::Shape::kGeneral ? IsPlainKind(result.fKind) && RunReals<false>(inLine.fValue, number)
														 : shape > CompiledExpression::Shape::kGeneral && IsPlainKind(result.fKind) && RunRealShape(inLine.fValue, number)) {
			SetNumberCell(number, result);
			return number.fKind == lkBoolean ? (number.fBoolean ? 1 : 0) : -1;
		}
		if (inLine.fTwoOperands)
			return inLine.fComparesTextConstant ? ConditionOfTextConstant(inLine) : ConditionOfTwoOperands(inLine);
		if (inLine.fNumbersFirst)
			return ConditionNumbersFirst(inLine);
		if (fMade) {
			BindLine();
			return Condition(inLine, fRun.fTokens, shape > CompiledExpression::Shape::kMembers);
		}
		// A callee not made is bound only when the walk takes the condition (its frame is not
		// made for a condition that compiles).
		fBindPending = true;
		return Condition(inLine, fLineHandles[fRun.fLine - 1], shape > CompiledExpression::Shape::kMembers);
	}
	// A condition without calls on the number path, booleans combined by & and | included: its
	// answer (1 true, 0 false) in the result, the line bound when something reads it (the path
	// raises nothing); -1, nothing done, otherwise.
	[[gnu::noinline]] int ConditionOnNumbers(const CompiledLine& inLine);
	// Its body, the number path inline (kInline) in ConditionNumbersFirst.
	template <bool kInline>
	int AnswerOnNumbers(const CompiledLine& inLine);
	// ConditionOtherwise's road for the conditions CompiledLine::fNumbersFirst names: the number
	// path, or while it gives no answer on the line two texts compared (both unbound), then
	// Condition's.
	[[gnu::noinline]] int ConditionNumbersFirst(const CompiledLine& inLine);
	// A line the path gave no answer for lately (texts, dates): Condition's road for a while
	// (NoteNumbersMissed).
	bool SkipsNumbers()
	{
		if (!fNumbersMissed) [[likely]]
			return false;
		uint8_t& missed = fScratch->fNumbersMissed.data()[fRun.fLine - 1];
		if (missed == 0)
			return false;
		--missed;
		return true;
	}
	// Condition of two operands combined, without calls and not on reals alone: two texts
	// compared (they raise nothing and read nothing of the line, which is bound when something
	// reads it), else the general one.
	[[gnu::noinline]] int ConditionOfTwoOperands(const CompiledLine& inLine);
	int AnswerCondition(int inAnswer);
	int ConditionOnTokens(const CompiledLine& inLine);
	// A fComparesTextConstant condition: the variable's text and the constant compared where
	// they are; ConditionOfTwoOperands for any other kinds.
	[[gnu::noinline]] int ConditionOfTextConstant(const CompiledLine& inLine);
	[[gnu::noinline]] int ConditionOfTextConstantOtherwise(const CompiledLine& inLine);
	[[gnu::noinline]] int ConditionOfTextPattern(const CompiledLine& inLine, std::u16string_view inText, const CompiledRunScratch::PlainPattern& inPattern);
	// Its comparison (1 true, 0 false), -1 for the road of two operands.
	[[gnu::noinline]] int CompareVariableToTextConstant(const CompiledExpression& inExpression);
	// The line's jump taken, past the lines that do nothing where it goes (counted for the
	// yields).
	[[gnu::always_inline]] void JumpPastNothing(const CompiledLine& inLine)
	{
		fNext = inLine.fJumpTarget;
		if (inLine.fJumpPassed != 0) [[unlikely]]
			CountPassedLines(inLine.fJumpPassed);
	}
	[[gnu::noinline]] void CountPassedLines(uint16_t inCount) { fYieldPacer->Count(inCount); }
	// An If line's condition: on to the next line when true, to the line after its branch when
	// false, a boolean expected raised for a condition of another kind.
	[[gnu::always_inline]] inline void RunIf(const CompiledLine& inLine)
	{
		const int value = Condition(inLine);
		CheckStop();
		if (value == 1)
			return;
		if (value == -1 && !HasError())
			RaiseError(kErrorBooleanExpected);
		JumpPastNothing(inLine);
	}
	// An If line's comparison answered: the result cell, a check for a stop, and where the run
	// goes when it is false.
	[[gnu::always_inline]] inline void SetIfAnswer(const CompiledLine& inLine, LanguageValue& ioResult, bool inAnswer)
	{
		ioResult.fKind = lkBoolean;
		ioResult.fMode = 0;
		ioResult.fPayload[0] = inAnswer ? 1 : 0;
		CheckStop();
		if (!inAnswer)
			fNext = inLine.fJump;
	}
	// A kIfParameter line whose parameter is a real, compared as Condition does it: true when
	// its If goes on to the next line, false when the line must run as an If.
	bool CompareParameter(const CompiledLine& inLine)
	{
		const CompiledOperation* operations = inLine.fValue.fOperations.data();
		const LanguageValue* cell = ParameterCell(operations[0].fOperand.fIndex);
		LanguageValue& result = fRun.fResult;
		if (!cell || cell->fKind != lkReal || !IsPlainKind(result.fKind))
			return false;
		const bool answer = CompareReals(CellGet<double>(cell, kValueOffset), fMethod.GetConstant(operations[1].fOperand.fIndex).fReal, operations[1].fOperator);
		SetIfAnswer(inLine, result, answer);
		return true;
	}
	// A kIfMemberCompared line whose property and operand hold reals, compared as RunReals
	// compares them: true when the If is done (the result set, where the run goes set), false
	// when the line must run as a kIfMembers.
	[[gnu::always_inline]] inline bool CompareMember(const CompiledLine& inLine)
	{
		const std::vector<CompiledOperation>& operations = inLine.fValue.fOperations;
		LanguageValue& result = fRun.fResult;
		double value;
		if (!IsPlainKind(result.fKind) || !ReadRealMember(operations[0], value))
			return false;
		const CompiledOperation& comparison = operations.back();
		double operand;
		if (comparison.fRealStep == CompiledRealStep::kCombineConstant) {
			operand = fMethod.GetConstant(comparison.fOperand.fIndex).fReal;
		} else {
			const LanguageValue* cell;
			if (comparison.fRealStep == CompiledRealStep::kCombineVariable) {
				const VQzVariable* variable = Bind(comparison.fOperand.fIndex);
				cell = variable ? &variable->GetCell() : nullptr;
			} else {
				cell = ParameterCell(comparison.fOperand.fIndex);
			}
			if (!cell || cell->fKind != lkReal)
				return false;
			operand = CellGet<double>(cell, kValueOffset);
		}
		const bool answer = CompareReals(value, operand, comparison.fOperator);
		SetIfAnswer(inLine, result, answer);
		return true;
	}
	// The same for a line other than the current one (a Case branch, tested from its Case of);
	// inRealsTried: the reals alone were tried and did not take it.
	int Condition(const CompiledLine& inLine, MemHandle inTokens, bool inRealsTried = false);
	// Tests a Case of's branches from the one at inFrom; sets where the run goes, or the
	// failed branch and where the tests resume after the error method.
	[[gnu::noinline]] void TestBranches(const CompiledLine& inCase, size_t inFrom);
	// Its loops, each entered from it by a jump: for a Case of whose branches are each tested
	// as a condition, for one with runs of branches over texts, and over numbers.
	[[gnu::noinline]] void TestConditionBranches(const CompiledLine& inCase, size_t inFrom);
	[[gnu::noinline]] void TestTextBranches(const CompiledLine& inCase, size_t inFrom);
	[[gnu::noinline]] void TestNumberBranchesApart(const CompiledLine& inCase, size_t inFrom);
	// A run of branches comparing variables with text constants answered in one step, from
	// ioAt: true with ioAt the branch taken; false with ioAt past those answered false (at the
	// run's end, or at a branch its test must answer).
	bool AnswerTextBranches(const CompiledLine& inCase, size_t& ioAt);
	// The same for a run not told plain, each pattern told or tested on its own; false with
	// ioAt where the answer stopped.
	[[gnu::noinline]] bool AnswerUnrankedBranches(const CompiledLine::TextBranch* inTexts, size_t& ioAt, size_t inEnd, const ulmo::VCollator& inCollator);
	// The run from inAt to inEnd (of the method's fTextBranches) told as TellTextRun tells it,
	// and when plain its branches ranked; null for a branch that starts no run.
	[[gnu::noinline]] const CompiledRunScratch::ToldTextRun* TellRankedRun(size_t inFirst, size_t inAt, size_t inEnd, const ulmo::VCollator& inCollator);
	// For a Case of with runs of branches comparing an operand's real with a constant, each run
	// answered in one step as AnswerNumberBranches answers it.
	void TestNumberBranches(const CompiledLine& inCase, size_t inFrom);
	// The run of such branches from ioAt answered on their operands' reals: true with ioAt the
	// branch taken; false with ioAt past those answered false (at the run's end, or at a branch
	// whose operand holds no real, which its test must answer).
	bool AnswerNumberBranches(const CompiledLine::NumberBranch* inTests, size_t& ioAt);
	// The run of text branches from the one at inAt (of the method's fTextBranches) told under
	// the ranks and wildcard: its patterns told that are not yet.
	[[gnu::noinline]] const CompiledRunScratch::ToldTextRun& TellTextRun(size_t inAt, size_t inEnd, const ulmo::VCollator& inCollator);
	// A constant's pattern told under the collator's ranks and wildcard, its cell taken first.
	const CompiledRunScratch::PlainPattern* TellPattern(uint16_t inConstant, std::u16string_view inPattern, const ulmo::VCollator& inCollator);
	// A branch (its line, its index) tested as a condition: 1 taken, 0 not, -1 failed (where the
	// tests resume is set).
	int TestBranch(int32_t inLine, size_t inAt);
	[[gnu::noinline]] int TestBranchApart(int32_t inLine, size_t inAt); // out of the loop over texts
	void ClearRegisters()
	{
		for (LanguageValue& cell : fRegisters)
			if (cell.fKind != lkUndefined)
				DropCell(cell);
	}
	// ClearRegisters of the first inCount registers, those an expression uses (its fRegisters,
	// never more than the method's).
	void ClearRegistersBelow(size_t inCount)
	{
		for (LanguageValue *cell = fRegisters.data(), *end = cell + inCount; cell != end; ++cell)
			if (cell->fKind != lkUndefined)
				DropCell(*cell);
	}
	// The value (register 0's, or a call's result a fMovesResult line takes as it stands) into
	// the line's local; false, the value left where it is, when the walk must store it.
	bool StoreLocal(const CompiledLine& inLine, LanguageValue& ioValue);
	[[gnu::noinline]] bool StoreLocalOtherwise(const CompiledLine& inLine, VQzVariable& ioVariable, LanguageValue& ioValue);
	bool StoreLocal(const CompiledLine& inLine) { return StoreLocal(inLine, fRegisters[0]); }
	// A local the run's table does not hold yet, made with the value as the walk's assignment
	// makes it (not declared, counted once, the value handed over; an undefined value makes
	// nothing); false, nothing changed, for another scope or a value the walk must store.
	[[gnu::noinline]] bool AddLocal(uint16_t inSlot, LanguageValue& ioValue);
	// StoreLocal's step for an object or collection value; false, nothing changed, for the walk.
	[[gnu::noinline]] bool StoreReference(VQzVariable& ioVariable, LanguageValue& ioValue);
	// A kAssignElement line past the numbers' road, which the run's loop tries first.
	bool StoreElement(const CompiledLine& inLine) { return StoreElementIn<false, true>(inLine, nullptr); }
	// StoreElement into the array of the line's slot, or with kPointed into ioPointed, the cell
	// of the array a pointer names (the line's pointer resolved before the index, as the walk
	// resolves it).
	// (kNumbersTried: StoreNumberElement declined the line already.)
	template <bool kPointed, bool kNumbersTried = false>
	bool StoreElementIn(const CompiledLine& inLine, LanguageValue* ioPointed);
	// StoreElementIn on numbers (index and value without calls): a number or boolean into a
	// numeric or boolean array; false, nothing evaluated that shows nor changed, for the cells.
	template <bool kPointed>
	bool StoreNumberElement(const CompiledLine& inLine, LanguageValue* ioPointed);
	// A kAssignPointedElement line ("$p->{i}:=value", "$1->{i}:=value"), through a pointer to a
	// whole array variable, as StoreElement writes; false, nothing written nor raised, for the
	// rest (the walk's).
	bool StorePointedElement(const CompiledLine& inLine);
	bool StoreField(const CompiledLine& inLine);
	bool StoreMember(const CompiledLine& inLine);
	// StoreMember's "$o.name:=value" of a value the number path takes into a property a plain
	// object has; false, nothing changed nor raised, for the general road.
	bool StoreNamedNumber(const CompiledLine& inLine, VJSONObject& ioObject);
	// "$c[i]:=number" into a plain collection, the element written where it is; false, nothing
	// changed nor raised, for the general road.
	bool StoreCollectionNumber(const CompiledLine& inLine, VJSONArray& ioCollection);
	// The same into a property a plain object has, the key a lone variable's Unicode text; false,
	// nothing changed, for a new property or anything else.
	[[gnu::noinline]] bool StoreObjectNumber(const CompiledLine& inLine, VJSONObject& ioObject);
	// "$o[$k]:=$o[$k] op constant" or "... op $p.name" (inOperations: the value's inCount): the
	// property's number ioNumber combined with the constant or the property's number; false,
	// ioNumber as it is, for any other steps past the read.
	bool UpdatesByOperand(const CompiledOperation* inOperations, size_t inCount, double& ioNumber);
	// A fStoresIndexedNumber line's store on the number path, the line not bound (nothing there
	// reads it), then the check for a stop; false, nothing changed nor raised, for StoreMember's
	// road.
	[[gnu::noinline]] bool StoreIndexedNumber(const CompiledLine& inLine);
	[[gnu::noinline]] bool StoreMemberGenerally(const CompiledLine& inLine, const LanguageValue& inCell);
	// ReadIndex's read of a plain object by a Unicode text key, when the property is one
	// ReadPlainWhereItIs reads or is missing: read where it is into ioTarget (undefined when
	// missing); false, nothing done, for the rest.
	bool ReadNumberByKey(const VJSONObject& inObject, const LanguageValue& inKey, LanguageValue& ioTarget);
	// A kIndex operation on the number path (inAt among the operations from inFirst): a plain
	// object's property at the text a variable loaded just before holds, or a collection's
	// element at a number, when it is a number; false, nothing written, for the cells' road.
	bool ReadNumberIndex(const CompiledOperation* inAt, const CompiledOperation* inFirst);
	// Whether the number path's load of a variable that failed (inAt) is a text key the kIndex
	// after it (before inEnd) reads from the variable itself.
	static bool LoadsIndexKey(const CompiledOperation* inAt, const CompiledOperation* inEnd)
	{
		return inAt + 1 != inEnd && inAt[1].fCode == CompiledOpCode::kIndex && inAt[1].fMember == inAt->fTarget && inAt->fCode == CompiledOpCode::kLoad && !inAt->fMinus;
	}
	// A Unicode text cell's units where they are, as a key (VInlineString::View, inline).
	[[gnu::always_inline]] static inline std::u16string_view KeyUnits(const LanguageValue& inText)
	{
		const uBYTE* const record = CellBytes(inText) + kInlineStringOffset;
		const UniChar* const buffer = ulmo::VInlineString::GetBuffer(record);
		const sLONG length = ulmo::VInlineString::GetLength(record);
		return buffer && length > 0 ? std::u16string_view(buffer, size_t(length)) : std::u16string_view();
	}
	// A text key's hash among OutermostRun::fKeyPlaces: its length and its first and last units.
	[[gnu::always_inline]] static size_t KeyPlaceSlot(std::u16string_view inKey)
	{
		const size_t size = inKey.size();
		const uint32_t mixed = size == 0 ? 0 : uint32_t(inKey[0]) ^ (uint32_t(inKey[size - 1]) << 1) ^ (uint32_t(size) << 2);
		return mixed & (OutermostRun::kKeyPlaces - 1);
	}
	// The place of a text key in a plain object, -1 when it has none: tried first where a key
	// of its hash was last found (a line reads and writes "$o[$k]" at one place, a loop reads a
	// few keys in turn), else by the object's own search, which keeps the place. A name is at
	// one place at most: the name there is checked.
	[[gnu::always_inline]] inline sLONG FindKeyPlace(const VJSONObject& inObject, std::u16string_view inKey)
	{
		uint32_t& hint = fOuter->fKeyPlaces[KeyPlaceSlot(inKey)];
		const uint32_t place = hint;
		if (place < uint32_t(inObject.GetCount())) {
			const std::u16string_view there = inObject.GetNameAt(ulmo::VIndex(place)).View();
			if (there.size() == inKey.size() && (there.data() == inKey.data() || SameUnits(there.data(), inKey.data(), inKey.size())))
				return sLONG(place);
		}
		const sLONG at = inObject.FindPropertyIndex(inKey);
		if (at >= 0)
			hint = uint32_t(at);
		return at;
	}
	// A path's value that is a number, a text, a plain object or a collection, into ioTarget as
	// the path's read gives it (a real; a Unicode text sharing the value's buffer; the object or
	// collection by reference); false, nothing done, for any other.
	static bool ReadPlainWhereItIs(const ulmo::VJSONValue& inValue, LanguageValue& ioTarget);
	// A kMemberCall line: false, nothing run nor raised, for what the walk runs (no collection,
	// no such member, arguments the operations or the member's syntax do not take).
	bool CallMemberLine(const CompiledLine& inLine);
	int PushOnLine(const CompiledLine& inLine);
	// A fPushes line run as RunStoreLine runs it, Push's road first (then the step of the End
	// for after it, fBeforeEndFor); false, nothing done, for the usual road of member calls.
	[[gnu::noinline]] bool RunPushLine(const CompiledLine& inLine);
	// A member line's argument that is a call's result alone (CompiledCommandLine::fMovedResults)
	// into its register: an object or collection moved, anything else read as its load reads it;
	// false where the load would have stopped the evaluation.
	bool TakeMemberArgument(const CompiledOperation& inLoad);
	// The moved results back in their places for the walk (see PutBackMovedResult).
	void PutBackMemberArguments(const CompiledLine& inLine);
	// What "$v.name(...)" calls: a collection's member function as the finder answers it (kept
	// in the working state while the finder's generation holds), or the one a plain object's
	// property holds (fCollection null); the receiver held until the call is over.
	struct MemberTarget {
		VQzMemberFunction* fFunction = nullptr;
		VJSONArray* fCollection = nullptr;
		VRefPtr<IRefCountable> fHoldReceiver;
		VRefPtr<VQzMemberFunction> fHoldFunction; // an object's: its property may change
		uint64_t* fMatched = nullptr; // the kept argument kinds (CallMemberWithValues)
		// Set by the caller: a collection receiver is not held (fHoldReceiver stays empty)
		// while nothing can change the variable it is read from (CompiledLine::fMemberUnheld).
		bool fUnheld = false;
	};
	// False, nothing run nor raised, for what the walk calls or refuses: no collection or
	// object, no such member, an object with its own implementation, and with inReadOnly a
	// member that may change something.
	bool FindMember(uint16_t inSlot, uint16_t inName, bool inReadOnly, MemberTarget& outTarget);
	// FindMember for the object or collection (inKind) a kMemberCall line's path reaches.
	bool FindMemberOnPath(const CompiledLine& inLine, MemberTarget& outTarget);
	bool FindMemberOf(uBYTE inKind, IRefCountable* inReceiver, uint16_t inName, bool inReadOnly, MemberTarget& outTarget);
	// A kMemberCall line's member called with its evaluated arguments (registers 1...), the
	// results it moved put back when it was not called.
	bool CallFoundMember(const CompiledLine& inLine, MemberTarget& ioTarget);
	// The member called with the inCount values of ioValues (cleared by the call);
	// CallMemberWithValues' answer (false: not matched, the values left, maybe converted).
	bool CallMember(MemberTarget& ioTarget, LanguageValue* ioValues, size_t inCount, LanguageValue& outResult, int16_t& outCode);
	// A kAssignPointed line, as the walk writes through a pointer to a whole variable that
	// exists, undeclared, with a value of a kind the operations take; false, nothing written nor
	// raised, for the rest.
	bool StorePointed(const CompiledLine& inLine);
	// The variable a pointer operand names as PointedVariable kept it, for a local of the run on
	// top of the stack while all it was found under holds; null for the rest (StorePointedOtherwise).
	[[gnu::always_inline]] inline VQzVariable* KeptPointedVariable(const CompiledOperand& inOperand);
	// StorePointed past its kept road (inUpdateTried: its one step declined the variable found).
	[[gnu::noinline]] bool StorePointedOtherwise(const CompiledLine& inLine, bool inUpdateTried);
	// StorePointed's one step for "$p->:=$p->+x" on a number, the variable found; false, nothing
	// done, for the rest.
	[[gnu::always_inline]] inline bool UpdatePointed(const CompiledLine& inLine, VQzVariable& ioVariable);
	// StorePointed past that step: the value evaluated and stored.
	[[gnu::noinline]] bool StorePointedValue(const CompiledLine& inLine, VQzPointer& ioPointer);
	// The pointer a variable or parameter operand holds when it names a whole variable whose
	// run (for a local) is there, the chain made; null for any other.
	// The pointer an operand holds when it names a variable, or with inElementToo an element
	// of a one-dimensional array; null for the rest.
	VQzPointer* VariablePointer(const CompiledOperand& inOperand, bool inElementToo = false);
	// The variable a pointer of VariablePointer designates, in this context's tables, found once
	// and kept (fPointees); null when it does not exist or is reached otherwise (a local whose
	// method ended, another process's variable): then outName is the name to look it up by.
	// outName is the kept place's: good until the next pointer is followed.
	VQzVariable* PointedVariable(const VQzPointer& inPointer, const uBYTE*& outName, VQzVariables*& outTable);
	// While a kAssignPointed line's value with no calls is evaluated: the pointer it stores
	// through and the variable found for it, which a read of the same pointer there takes as
	// it is (no language code runs meanwhile, so nothing comes, goes or changes the pointer).
	const VQzPointer* fLinePointer = nullptr;
	VQzVariable* fLinePointee = nullptr;
	// A kCommand line: its value arguments evaluated, the command called with them and its lone
	// variables; the walk runs the line when they do not match as they stand.
	[[gnu::noinline]] void ExecuteCommand(const CompiledLine& inLine);
	// A command line whose arguments' shapes its memo matched: the body gets the cells where
	// they are (constants lent, evaluated values moved, variables read or referred to). False,
	// nothing done, otherwise.
	bool CallCommandOnCells(const CompiledCommandLine& inCommand, LanguageValue& ioResult);
	// A command line whose command has a direct body (DirectBodies.h) that the context runs:
	// the body called on the cells when the memo matched every argument as a value. False,
	// nothing done, otherwise.
	[[gnu::noinline]] bool CallDirectBody(const CompiledCommandLine& inCommand, LanguageValue& ioResult);
	// Plans the line's call of its direct body in outPlan; false (nothing planned) when the
	// arguments are not all constants, lone variables or evaluated values.
	bool PlanDirectBody(const CompiledCommandLine& inCommand, LanguageCommandProc inBody, DirectSitePlan& outPlan);
	// The verdict of ioPlan found again (planned anew when its site or body changed): false when
	// the line's body does not serve it now (the generic road runs it).
	[[gnu::noinline]] bool RenewDirectVerdict(const CompiledCommandLine& inCommand, DirectSitePlan& ioPlan);
	// A command line (at inCurrent) of lone constants and variables whose command has a direct
	// body, run on that road (the line bound, the body's result dropped), then a stop checked and
	// the step of a loop it ends taken (StepForAfterLine); false, nothing done, when the generic
	// road is to run it.
	[[gnu::noinline]] bool CallDirectLine(const CompiledLine& inLine, int32_t inCurrent);
	// CallDirectBody's work, inline in both.
	[[gnu::always_inline]] inline bool CallDirectBodyIn(const CompiledCommandLine& inCommand, LanguageValue& ioResult);
	// Whether the plan's verdict (RenewDirectVerdict) holds for the site now.
	[[gnu::always_inline]] inline bool DirectVerdictHolds(const DirectSitePlan& inPlan, const CompiledCommandLine& inCommand) const;
	// A line of lone constants and variables taken by the quick road its body's memo offers
	// (CommandSiteMemo::QuickRoad) while its variables hold numbers; null, nothing done, when
	// the verdict, the memo or the road does not take it, else the line's plan.
	[[gnu::always_inline]] inline const DirectSitePlan* CallQuickRoad(const CompiledCommandLine& inCommand);
	// CallDirectLine's road through the body.
	[[gnu::noinline]] bool CallDirectLineOnBody(const CompiledLine& inLine, int32_t inCurrent);
	// The cells a direct call owned released after it, the lent ones left.
	[[gnu::always_inline]] inline void ReleaseDirectCells(DirectSitePlan& ioPlan);
	// After a quick road that asked to: the other tasks run, the line bound and current on the frame.
	[[gnu::noinline]] void GiveWayAfterQuickRoad();
	// The same for any planned call (a line's or an expression's): inReals, when given, the
	// value arguments as the number path made them; outCode the context's error code after it.
	bool CallCommandOnCells(int16_t inCommand, const CompiledCommandLine::Argument* inArguments, int32_t inCount, const CommandMatchMemo& inMatch, const double* inReals,
		LanguageValue& ioResult, int16_t& outCode)
	{
		return CallCommandOnCellsIn<false>(inCommand, inArguments, inCount, inMatch, inReals, ioResult, outCode, nullptr);
	}
	// The same for a run not made: a side-effect-free body taking values only runs on inFrame
	// (FrameForBody's), the run made only when something was raised; false, nothing done, for
	// the rest.
	bool CallCommandOnFrame(int16_t inCommand, const CompiledCommandLine::Argument* inArguments, int32_t inCount, const CommandMatchMemo& inMatch, const double* inReals,
		LanguageValue& ioResult, int16_t& outCode, calcblock& inFrame)
	{
		return CallCommandOnCellsIn<true>(inCommand, inArguments, inCount, inMatch, inReals, ioResult, outCode, &inFrame);
	}
	template <bool kOnFrame>
	bool CallCommandOnCellsIn(int16_t inCommand, const CompiledCommandLine::Argument* inArguments, int32_t inCount, const CommandMatchMemo& inMatch, const double* inReals,
		LanguageValue& ioResult, int16_t& outCode, calcblock* inFrame);
	// MakeCall's step for a member function called in an expression (CompiledCall::fMember): false,
	// nothing called nor raised, for what the walk calls (no collection, no such member,
	// arguments the member's syntax does not take as they stand), and, with fCallFailed, after
	// a call that left an error. The result is the walk's: through its JSON form.
	[[gnu::noinline]] bool MakeMemberCall(const CompiledCall& inCall, const CompiledOperation& inOperation, const double* inReals);
	bool fNestedMade = false; // a nested call's result is kept
	[[gnu::noinline]] bool MakeDetourCall(const CompiledCall& inCall, const CompiledOperation& inOperation, bool inNumbers, const double* inReals);
	// MakeCall's step for a command with lone variables among its arguments (CompiledCall::fPlan).
	[[gnu::noinline]] bool MakePlannedCall(const CompiledCall& inCall, const CompiledOperation& inOperation, const double* inReals);
	// Its road past the array steps: the line bound, the body called on the cells or the
	// arguments matched.
	[[gnu::noinline]] bool MakePlannedCallOnLine(const CompiledCall& inCall, const double* inReals);
	void PrepareArgument(const CompiledCommandLine::Argument& inPlanned, CommandArgument& outArgument);
	// array_size, array_elements_insert, array_elements_delete, array_find or array_match_count on a
	// whole variable's array where its table keeps it (CompiledArraySteps.cpp); false, nothing
	// done nor raised, for what the command's call makes. inReals, from a number path, holds the
	// values of the arguments that are no variables.
	// inSite: the site's verdict's place (0xFFFF: none, everything asked each time).
	[[gnu::always_inline]] inline bool RunArrayStep(int16_t inCommand, const CompiledCommandLine::Argument* inPlan, size_t inCount, const CommandMatchMemo& inMatch, uint16_t inSite, LanguageValue& outResult,
		const double* inReals = nullptr)
	{
		if (inCommand == kArraySizeCommand)
			return inCount == 1 && RunArraySize(inPlan[0], inMatch, inSite, outResult);
		if (inCommand == kArrayInsertCommand || inCommand == kArrayDeleteCommand)
			return RunArrayEdit<false>(inCommand, inPlan, inCount, inMatch, inSite, outResult, inReals);
		return (inCommand == kArrayFindCommand || inCommand == kArrayCountCommand) && RunArrayEdit<true>(inCommand, inPlan, inCount, inMatch, inSite, outResult, inReals);
	}
	// An fArrayEdit line as the edit's step, its values evaluated on the number path; false,
	// nothing changed nor raised, for ExecuteCommand's road.
	[[gnu::noinline]] bool RunArrayEditLine(const CompiledLine& inLine);
	// An array step site whose verdict holds now for the body, nothing raised before; null otherwise.
	// (inNothingRaised: a holding site's test found nothing raised, and nothing ran since.)
	const CompiledRunScratch::CommandSite* ArraySiteHolding(uint16_t inSite, LanguageCommandProc inBody, bool inNothingRaised = false);
	bool ArraySizeAtOnce(const CompiledCall& inCall, int32_t& outCount);
	bool ArrayEditAtOnce(const CompiledCommandLine& inCommand, bool inNothingRaised);
	bool ArrayEditNumbers(const CompiledCommandLine& inCommand, uBYTE inArrayKind, bool inUnicode, uint64_t& outKey, int32_t& outPosition, int32_t& outCount);
	bool ArrayEditAtOwnSize(const CompiledCommandLine& inCommand, const CompiledExpression& inValues);
	bool SizeNumber(const CompiledExpression& inValues, int32_t inCount, NumberValue& outNumber);
	bool SizeAloneAtOnce(const CompiledExpression& inValues);
	[[gnu::noinline]] bool SizeWithConstantAtOnce(const CompiledExpression& inValues);
	// Its combination of the count with a constant other than a real added or taken.
	[[gnu::noinline]] bool CombineSizeWithConstant(const CompiledOperation& inCombine, const CompiledConstant& inConstant, int32_t inCount, NumberValue& outNumber);
	// RunArrayEditLine's road when the step at once declines: the number values as cells.
	[[gnu::noinline]] bool ArrayEditOnCells(const CompiledCommandLine& inCommand);
	// An element index whose calls are all array_size steps, on the number path; false for the
	// cells (nothing changed nor raised, a call's result maybe made).
	bool IndexOfArraySizes(const CompiledExpression& inIndex, int32_t& outPosition);
	// The text a lone variable or parameter holds (inLoad) shared into a text element; false,
	// nothing done, for another operand or kind.
	bool StoreLoneTextElement(const CompiledOperation& inLoad, uBYTE* ioElement);
	bool ShareLoneTextElement(const CompiledOperation& inLoad, uBYTE* ioElement);
	// "$a{array_size($a)}:=$t", maybe with a constant added to the count (an fOneSize index of
	// the line's own array): a lone text variable or parameter shared into that element of a
	// text array, the count read at once; false, nothing done, for StoreElementIn's roads.
	[[gnu::noinline]] bool StoreTextAtOwnSize(const CompiledLine& inLine);
	bool ArraySizeInPlace(const CompiledOperation& inOperation, const CompiledCall& inCall) const;
	// Its roads: array_size's, and the others' (kSearch: array_find's and array_match_count's).
	[[gnu::noinline]] bool RunArraySize(const CompiledCommandLine::Argument& inArray, const CommandMatchMemo& inMatch, uint16_t inSite, LanguageValue& outResult);
	template <bool kSearch>
	[[gnu::noinline]] bool RunArrayEdit(int16_t inCommand, const CompiledCommandLine::Argument* inPlan, size_t inCount, const CommandMatchMemo& inMatch, uint16_t inSite, LanguageValue& outResult, const double* inReals);
	// What every array step asks first: the context runs the command's own body (inBody) without
	// a debug log (what the site's verdict, held, tells), and nothing was raised before the call,
	// whose report it would be. Answers the context's root, null when the call must be made;
	// outVerdict tells whether the verdict held.
	[[gnu::always_inline]] inline VDBLanguageRoot* ArrayStepRoot(int16_t inCommand, LanguageCommandProc inBody, const CompiledRunScratch::CommandSite* inSite, uint64_t inEpoch, bool& outVerdict);
	// The shapes of inKey matched as they stand, the array alone taken as a variable, kept as the
	// site's verdict (ioSite null: none) under inEpoch, read before anything the verdict tells.
	[[gnu::always_inline]] inline bool ArrayStepMatched(const CommandMatchMemo& inMatch, uint64_t inKey, int16_t inCommand, CompiledRunScratch::CommandSite* ioSite, uint64_t inEpoch, bool inVerdict);
	CompiledRunScratch::CommandSite* ArraySiteAt(uint16_t inSite) { return inSite < fScratch->fArraySites.size() ? &fScratch->fArraySites[inSite] : nullptr; }
	[[gnu::always_inline]] inline const LanguageValue* ArrayStepArgument(const CompiledCommandLine::Argument& inPlanned, const double* inReals, size_t inAt, LanguageValue& ioReal, uBYTE& outShape);
	bool RunArraySearch(bool inCounting, const LanguageValue& inArray, const LanguageValue& inProbe, const LanguageValue* inStart, LanguageValue& outResult);
	static bool MayBeArrayStep(int16_t inCommand) { return IsArrayStepCommand(inCommand); }
	[[gnu::always_inline]] inline bool AppendToLocal(const CompiledLine& inLine);
	[[gnu::noinline]] bool StoreTextConstant(const CompiledLine& inLine);
	// The variable an assignment's value is for while it is evaluated: a text the value began
	// as may grow in its buffer past the variable's characters (see AppendPastSharer).
	const LanguageValue* fAppendTarget = nullptr;
	void EndAppendTarget(uint16_t inSlot);
	template <class Operand>
	[[gnu::always_inline]] inline bool UpdateNumber(const CompiledLine& inLine, const Operand& inBy);
	[[gnu::noinline]] bool UpdateNumberByOperand(const CompiledLine& inLine);
	// Its road past a bound variable's kind (inBound, that variable's number; null: the operand
	// not read yet).
	[[gnu::noinline]] bool UpdateNumberByOperandOtherwise(const CompiledLine& inLine, const LanguageValue* inBound);
	// A kUpdateByMember line's property read as a real: the update in one step, or false with
	// nothing done (no plain object, no such property, a property of another kind).
	[[gnu::always_inline]] inline bool UpdateNumberByMember(const CompiledLine& inLine);
	// The cell of parameter N when the run has it; null otherwise.
	LanguageValue* ParameterCell(int32_t inNumber) const { return ParameterCellInline(inNumber); }
	[[gnu::always_inline]] LanguageValue* ParameterCellInline(int32_t inNumber) const
	{
		if (inNumber > fLastParameter)
			return nullptr; // the handle may be null then
		LanguageValue* const cells = *fParameterHandle;
		return cells ? cells + inNumber : nullptr;
	}
	bool StoreParameter(const CompiledLine& inLine);
	// Moves ioValue into parameter N as the walk would; false when the walk must.
	bool StoreParameterValue(int32_t inNumber, LanguageValue& ioValue);
	// StoreParameterValue with its usual case inline: a number, boolean or text into a
	// parameter of no declared kind (a function's "$0:=...") moves in whole.
	[[gnu::always_inline]] bool StoreParameterValueInline(int32_t inNumber, LanguageValue& ioValue)
	{
		const uBYTE kind = ioValue.fKind;
		LanguageValue* const cell = ParameterCellInline(inNumber);
		if (cell && cell->fMode == 0 && (kind == lkUnicodeText || kind == lkReal || kind == lkLongInteger || kind == lkBoolean)) [[likely]] {
			MoveIntoParameter(*cell, ioValue);
			return true;
		}
		return StoreParameterValue(inNumber, ioValue);
	}
	// The move of StoreParameterValueInline's usual case: DropCell and CopyCellBytes in one
	// call (out of line: the run's line loop, where the store is inlined, stays as lean).
	[[gnu::noinline]] static void MoveIntoParameter(LanguageValue& ioCell, LanguageValue& ioValue)
	{
		const uBYTE old = ioCell.fKind;
		if (old == lkUnicodeText)
			VInlineString::Release(CellBytes(ioCell) + kInlineStringOffset);
		else if (!IsPlainKind(old))
			ClearLanguageValue(ioCell);
		MoveCellHead(ioCell, ioValue);
		ioValue.fKind = lkUndefined;
	}
	// The kCall operation: false when it stops the evaluation, with fCallFailed set when the
	// call was made and left an error (the line then ends there, as in the walk).
	// inNumbers: the number paths made the arguments numbers, no kind to check. inReals: the
	// arguments as reals, not yet in the registers (a direct call takes them as they are).
	// inOrdinary: the ordinary road for a call that is fDetour (MakeDetourCall's).
	// inLent: the cell evaluation's call, which passed over the loads of the call's fLent.
	bool MakeCall(const CompiledOperation& inOperation, bool inNumbers = false, const double* inReals = nullptr, bool inOrdinary = false, bool inLent = false);
	// The roads other than CallMatchedCommand's, every argument in its register.
	bool MakeCallOtherwise(const CompiledCall& inCall, const CompiledOperation& inOperation, int16_t& outCode, const double* inReals);
	// A command that changes nothing, called with arguments of kinds it matched before as they
	// stood (its memo): the body runs on the frame FrameForBody gives, the lent arguments read in
	// their cells, the others in their registers (inReals put there first), cleared after.
	// A command with a kernel (CommandKernels.h) for the context's body takes it first: no frame
	// is needed unless it declines.
	// False, with nothing done but inReals put into the registers, for the other roads.
	[[gnu::noinline]] bool CallMatchedCommand(const CompiledCall& inCall, const CompiledOperation& inOperation, int16_t& outCode, bool inNumbers, const double* inReals, bool inLent);
	// Its body road: the body on the frame, the arguments in inPointers (inTexts: the registers
	// from ioArguments holding texts, inLent: the cells passed where they are).
	[[gnu::noinline]] bool CallMatchedBody(const CompiledCall& inCall, LanguageValue* ioArguments, LanguageValue* const* inPointers, size_t inCount, uint32_t inTexts, uint8_t inLent, int16_t& outCode);
	// The kinds a body takes as they stand in a cell.
	static bool IsKindTakenAsItStands(uBYTE inKind);
	// Nothing raised yet that the body would report: its kernel may give the result.
	bool NothingRaisedBeforeKernel();
	// A CompiledStep::kKernelCall: the call's kernel (fixed when compiled, run while the context's
	// body is the one it stands for) on its inCount arguments where they are (a register from
	// ioArguments on, or a lent cell), the result in the call's place. True with the call made
	// and its registers left empty; false, nothing changed that MakeCall's roads read, when the
	// kernel cannot serve.
	bool CallKernel(const CompiledCall& inCall, uint16_t inIndex, uint32_t inCount, LanguageValue* ioArguments);
	// Its body; with kPlanned, a planned call's (CompiledCall::fPlan), its arguments as the plan
	// names them (CallPlannedKernel); with kLong, a call of more arguments than a memo key of a
	// byte each holds (CallLongKernel); with kCount not 0, a call of that many arguments.
	template <bool kPlanned, bool kLong = false, uint32_t kCount = 0>
	bool CallKernelOf(const CompiledCall& inCall, uint16_t inIndex, uint32_t inCount, LanguageValue* ioArguments);
	[[gnu::noinline]] bool CallPlannedKernel(const CompiledCall& inCall, uint16_t inIndex, uint32_t inCount, LanguageValue* ioArguments);
	// An fOperandKernel call's value, the kernel's answer without its call: its arguments read
	// where they are (a lent cell, a planned call's constant or lone variable, else inReals),
	// under the site's verdict for their kinds, nothing raised before. False, nothing done, for
	// the kernel's road (no verdict, other kinds, a value the kernel declines).
	// OperandKernelCells: the verdict and the cells (null: the real); OperandKernelAnswer: the
	// kernel's value of them; OperandKernelStep: a kKernelCall real step's, its result in the
	// call's place; OperandKernelValue: a condition's call, its arguments all in their cells.
	// inUnitArgument (kNoUnitArgument: none): the argument that is inUnit, a unit of a text read
	// where the text holds it (CompiledCall::fUnitRead), its cell kUnitArgumentCell.
	static constexpr uint32_t kNoUnitArgument = 0xFF;
	// kUnit: inUnitArgument may name one.
	template <bool kPlanned, bool kUnit = false>
	bool OperandKernelCells(const CompiledCall& inCall, uint16_t inIndex, const double* inReals, uint32_t inCount, const LanguageValue** outCells, bool& outUnicode,
		uint32_t inUnitArgument = kNoUnitArgument);
	bool OperandKernelAnswer(const CompiledCall& inCall, const LanguageValue* const* inCells, const double* inReals, bool inUnicode, NumberValue& outValue);
	// The text kernels' answer (kTextFind, kCharacterCode), in conditions alone: the number road
	// leaves them to KernelCallOnReals.
	bool TextKernelAnswer(const CompiledCall& inCall, const LanguageValue* const* inCells, bool inUnicode, NumberValue& outValue, std::u16string_view inUnit);
	// The count of arguments an fOperandKernel call takes.
	static uint32_t OperandKernelCount(const CompiledCall& inCall) { return 1 + ((CompiledCall::kTwoArgumentKernels >> uint32_t(inCall.fOperandKernel)) & 1); }
	bool OperandKernelStep(const CompiledOperation& inOperation, const double* inReals);
	[[gnu::noinline]] bool OperandKernelValue(const CompiledCall& inCall, uint16_t inIndex, NumberValue& outValue);
	// The unit a condition's character read "$t[[i]]" (inRead, its index loaded by inIndex) would
	// read, found where the text holds it as ReadCharacter finds it: false, nothing done, for
	// ReadCharacter's road (no text, an index of another kind, a place out of the text).
	bool UnitOfCharacterRead(const CompiledOperation& inIndex, const CompiledOperation& inRead, std::u16string_view& outUnit);
	// The unit at a 1-based place of a variable's text; null when it holds no text or the place
	// is out of it.
	[[gnu::always_inline]] inline const UniChar* UnitOfText(uint16_t inSlot, int64_t inPosition);
	// A kOperandKernel condition: the call's value (its operation the third from the end, past
	// its arguments' lent loads) compared with the constant, the answer (1 true, 0 false) in the
	// result as a boolean; ConditionWithCalls's answer where the value is not had so.
	[[gnu::noinline]] int ConditionOfOperandKernel(const CompiledLine& inLine);
	// Its road for a call with a character read as an argument (CompiledCall::fUnitRead).
	[[gnu::noinline]] int ConditionOfUnitKernel(const CompiledLine& inLine, const CompiledCall& inCall);
	// The answer of a kOperandKernel condition on the call's value, into the result.
	int AnswerOperandKernel(const CompiledLine& inLine, const NumberValue& inValue);
	// The planned call whose kernel step last declined, for MakePlannedCall not to try it again
	// (a stale one only sends a call to its body, which gives the same).
	const CompiledCall* fPlannedDeclined = nullptr;
	[[gnu::noinline]] bool CallLongKernel(const CompiledCall& inCall, uint16_t inIndex, uint32_t inCount, LanguageValue* ioArguments);
	// CallMatchedCommand's numbers given apart: into the argument registers as literal reals
	// (outPointers to them); answers their kinds' part of the memo key.
	[[gnu::noinline]] uint64_t PutRealArguments(LanguageValue* ioArguments, const double* inReals, size_t inCount, LanguageValue** outPointers);
	// CallCommandOnCellsIn's kernel road, every argument a value (ioCells the evaluated and lent
	// ones, inVariables the lone variables, a bit each in inLone): true with the result given
	// and the evaluated cells cleared; false with nothing done.
	[[gnu::noinline]] bool RunKernelOnCells(int16_t inCommand, LanguageValue* const* ioCells, VQzVariable* const* inVariables, uint32_t inLone, uint32_t inLent, int32_t inCount,
		VDBLanguageRoot* inRoot, LanguageValue& ioResult);
	// After a matched call: the argument registers the call read (inTexts the texts among them)
	// left empty.
	void ReleaseArgumentRegisters(LanguageValue* ioArguments, LanguageValue* const* inPointers, size_t inCount, uint32_t inTexts);
	// The loads of the call's lent arguments into their registers, as the cell evaluation makes
	// them; false where it would stop (the walk runs the line).
	[[gnu::noinline]] bool LoadLentArguments(const CompiledCall& inCall, const CompiledOperation& inOperation);
	// Whether the walk would come to the call: the arguments before it in a method's call hold
	// values (CompiledCall::fValuesBefore), and those before each command's argument it stands in
	// lead the walk's match to that argument (CompiledCall::fBefore).
	[[gnu::noinline]] bool ArgumentsLeadToCall(const CompiledCall& inCall);
	// The key of CommandEvaluatesArgument's memo for the shapes as the run finds them; 0 when
	// they have none (an operator, a variable not at hand, a kind no key holds, too many).
	uint64_t ArgumentsBeforeKindsKey(const ArgumentsBefore& inBefore);
	// The frame a body that changes nothing runs on: the run's own when made, else the nearest
	// made run's when this run's would be the same (default table, caller value); null when none.
	calcblock* FrameForBody();
	// The cell a lent argument is read in (an undefined one for a variable or parameter the
	// run does not have); null when the body cannot read it there.
	const LanguageValue* LentCell(const CompiledOperand& inOperand);
	// The memory error raised for a body that ran out of memory.
	[[gnu::cold]] void RaiseMemoryFull(CommandCallBlock& ioBlock);
	// The call run directly when the callee's compiled form runs here; false, with nothing
	// done, when it takes the general way. The arguments are inReals when given, else the
	// registers'.
	// The precision stays known when the callee left it as it read it and nothing ran since.
	bool DirectCall(const CompiledCall& inCall, const CompiledOperation& inOperation, int16_t& outCode, const double* inReals);
	// DirectCall when the site's kept frame does not hold as it stands: the target and code
	// looked up, pure frames tried, the callee's working state found and armed.
	[[gnu::noinline]] bool DirectCallOtherwise(const CompiledCall& inCall, const CompiledOperation& inOperation, int16_t& outCode, const double* inReals, uint64_t inEpoch, const char* inStackTop);
	// The call in the callee's armed working state: the arguments moved in, the run, $0 moved
	// out; the site's kept frame ioKept armed again under inArm (0: not) when the call ends
	// cleanly. inKept:
	// the run is the kept frame's, set again here. ioTaken: a state taken from the method, given
	// back; ioHeld: the code held until the call ends (null: none yet).
	// Whether the callee's state stands as the kept frame's arm left it: armed from its site, or
	// from another site of this run calling the same code the same way under the same arm.
	[[gnu::always_inline]] bool IsArmedFor(const CompiledRunScratch::KeptFrame& inKept) const;
	[[gnu::always_inline]] inline bool RunKeptFrame(const CompiledCall& inCall, const CompiledOperation& inOperation, int16_t& outCode, const double* inReals, CompiledRunScratch::KeptFrame& ioKept);
	[[gnu::always_inline]] inline bool RunArmedCall(const CompiledCall& inCall, const CompiledOperation& inOperation, int16_t& outCode, const double* inReals, CompiledRunScratch::KeptFrame& ioKept, CompiledRunScratch& ioScratch, const CompiledMethod& inCallee, uint64_t inArm, bool inKept, std::unique_ptr<CompiledRunScratch>* ioTaken, ulmo::VRefPtr<const VQzTokens>* ioHeld);
	// DirectCall's road when the site has no kept frame to take: the callee's form (outCallee),
	// a pure frame when one serves (outRan; not tried again with inPureTried), else its working
	// state found, its state set and its run armed (outRun); null when the general way takes the
	// call. outPureOff: pure frames were turned off for the call (the stack is short).
	[[gnu::noinline]] CompiledRunScratch* ArmDirectCall(const CompiledCall& inCall, const CompiledOperation& inOperation, const VDBLanguageContext_interpreted::DirectCallTarget& inTarget, const VQzTokens& inCode, VCodeDescriptor* inDescriptor, int32_t inMethodRef, const double* inReals, int16_t& outCode, std::unique_ptr<CompiledRunScratch>& outTaken, CompiledRun*& outRun, const CompiledMethod*& outCallee, bool inPureTried, bool& outPureOff, bool& outRan);
	// A side-effect-free command called while this run is not made, on the nearest made frame
	// (the frame is made only when the command raised something); false, with nothing done
	// but inReals put into the argument registers, where it takes the made road.
	bool CallCommandOnMadeFrame(const CompiledCall& inCall, const CompiledOperation& inOperation, int16_t& outCode, const double* inReals);
	// What the pure frames of this run's method find for the call: the callee the usual way
	// found. Cooperative processes only (the sites are the method's).
	void NotePureCallSite(const CompiledOperation& inOperation, const VDBLanguageContext_interpreted::DirectCallTarget& inTarget, const VQzTokens& inCode, const CompiledMethod& inCallee)
	{
		if (fInterpreted.IsPreemptive())
			return;
		PureCallSite& site = fMethod.GetPureCallSites().fSites[inOperation.fOperand.fIndex];
		if (site.fCode != &inCode || site.fFormKey != inCode.GetCompiledForm() || site.fForm != &inCallee || site.fTarget.fStamp != inTarget.fStamp || site.fTarget.fDatabase != inTarget.fDatabase || site.fTarget.fDescriptor != inTarget.fDescriptor || site.fTarget.fMethod != inTarget.fMethod) {
			site.fTarget = inTarget;
			site.fCode = &inCode;
			site.fFormKey = inCode.GetCompiledForm();
			site.fForm = &inCallee;
			site.fCheckedIn = 0;
		}
	}
	// A pure callee's call on pure frames: true when it was made there (outCode set), false
	// when it must be made the usual way.
	[[gnu::noinline]] bool RunPure(const CompiledCall& inCall, const CompiledOperation& inOperation, const CompiledMethod& inCallee, const VQzTokens& inCode, VCodeDescriptor* inDescriptor, int32_t inMethodReference, const double* inReals, int16_t& outCode, bool& outGaveUpForStack);
	// The working state of a direct call's callee as DirectCall finds it, the slow way: the
	// call's cells made, the kept state searched for (or one taken from the method, into
	// outTaken), its line table and locals made. Null, with nothing kept, when one is missing.
	[[gnu::noinline]] CompiledRunScratch* PrepareCallee(const CompiledOperation& inOperation, const std::shared_ptr<const CompiledMethod>& inForm, const VQzTokens& inCode, std::unique_ptr<CompiledRunScratch>& outTaken);
	// DirectCall's steps off its usual road. The call site's code read again (the database asked
	// whether what it ran last is current, else the code retained into outHeld): null when the
	// database has none.
	[[gnu::noinline]] const VQzTokens* ReadSiteCode(CompiledRunScratch::LastCode& ioLast, VQzDatabase* inDatabase, int32_t inMethodRef, uint64_t inEpoch, ulmo::VRefPtr<const VQzTokens>& outHeld);
	// The outermost run's effective context, task errors and stack, at its first direct call.
	[[gnu::noinline, gnu::cold]] void ReadOuterForDirectCalls(OutermostRun& ioOuter);
	// What a callee's run made (its frame, stack entry and running frame) undone after the call,
	// its code moved into ioHeld until the call ends.
	[[gnu::noinline]] void EndMadeDirectCall(CompiledRun& ioRun, ulmo::VRefPtr<const VQzTokens>& ioHeld);
	// Whether pure frames may take the call's arguments as they stand (every one a real), or
	// the caller, pure, notes the site at each try.
	bool PureFramesTake(const CompiledOperation& inOperation, const double* inReals) const;
	// A call of a pure callee, or from a pure method, on pure frames: true when it was made there
	// (outCode set); outStackShort when the frames gave up for the stack.
	[[gnu::noinline]] bool TryPureCall(const CompiledCall& inCall, const CompiledOperation& inOperation, const VDBLanguageContext_interpreted::DirectCallTarget& inTarget, const VQzTokens& inCode, const CompiledMethod& inCallee, VCodeDescriptor* inDescriptor, int32_t inMethodRef, const double* inReals, int16_t& outCode, bool& outStackShort);
	// The task's errors after a call that left none of its own: the error method may run.
	[[gnu::noinline]] int16_t CheckErrorsAfterDirectCall();
	// A line whose expression holds calls: evaluated, then assigned or run as a call alone.
	[[gnu::always_inline]] void ExecuteWithCalls(const CompiledLine& inLine);
	// The rest of it, when the reals alone did not take the line (fMadeCalls tells whether
	// they made calls).
	[[gnu::noinline]] void ExecuteWithCallsOtherwise(const CompiledLine& inLine);
	[[gnu::noinline]] void NoteNumbersMissed();
	// Past calls the reals or numbers made whose results they do not take (a text, an object
	// ...): the operations go on from those results, which they do not make again; what they
	// do not take goes to the walk with them.
	[[gnu::noinline]] void ExecutePastCalls(const CompiledLine& inLine);
	// The line's value evaluated (inEvaluated) or not: stored, or the line walked.
	void StoreEvaluated(const CompiledLine& inLine, bool inEvaluated);
	// The token walk over a line, taking the results of the calls already made (out of the
	// lines' loop: the walk costs more than the call).
	[[gnu::noinline]] void WalkWithCalls(MemHandle inTokens, LanguageValue* outResult)
	{
		fRun.fMadeCalls = fMadeCalls > 0 ? fCallResults : nullptr;
		fRun.fMadeCallCount = fMadeCalls;
		fRun.fMadeMemberCalls = MadeMemberCalls();
		fRun.fMadeTags = fMadeCalls > 0 ? MadeCallTags() : nullptr;
		fRun.fMetCalls = 0;
		fPrecisionKnown = false;
		EvaluateCondition(fRun, inTokens, outResult == nullptr, outResult);
		fRun.fMadeCalls = nullptr;
		fRun.fMadeCallCount = 0;
		fRun.fMadeMemberCalls = 0;
		fRun.fMadeTags = nullptr;
		EndCalls();
	}
	// A line's evaluation that stopped: true when a call in it failed (the line ends with its
	// error, its calls forgotten), false when the walk is to take the line over.
	bool EndFailedEvaluation()
	{
		ClearRegisters();
		const bool failed = fCallFailed;
		if (failed)
			EndCalls();
		return failed;
	}
	// A fMovesResult line's load: the result moved into ioTarget when it is of a kind the load
	// takes as it stands (what the load would copy); false, nothing moved, for the load to read it.
	static bool IsMovedResultKind(uBYTE inKind)
	{
		switch (inKind) {
			case lkReal:
			case lkLongInteger:
			case lkBoolean:
			case lkUnicodeText:
			case lkUndefined:
			case lkDate:
			case lkTime:
			case lkObject:
			case lkCollection:
			case lkPointer:
				return true;
			default:
				return false;
		}
	}
	[[gnu::always_inline]] bool MoveCallResult(uint16_t inOrdinal, LanguageValue& ioTarget)
	{
		LanguageValue& result = fCallResults[inOrdinal];
		if (!IsMovedResultKind(result.fKind))
			return false;
		if (ioTarget.fKind != lkUndefined)
			DropCell(ioTarget);
		CopyCellBytes(ioTarget, result);
		ioTarget.fMode = 0;
		result.fKind = lkUndefined; // its mode stays, for a put back
		return true;
	}
	// A fMovesResult line's call result into the register of its load (which the evaluation
	// passed over), moved or read as that load reads it; false, the registers cleared, where
	// the load would have stopped the evaluation.
	[[gnu::noinline]] bool TakeMovedResult(const CompiledOperation& inLoad);
	// The result a fMovesResult line's store declined, back in its place for the walk (the
	// register left undefined); nothing when the load read it instead.
	[[gnu::noinline]] void PutBackMovedResult(const CompiledOperation& inLoad)
	{
		LanguageValue& result = fCallResults[inLoad.fOperand.fIndex];
		LanguageValue& value = fRegisters[inLoad.fTarget];
		if (result.fKind != lkUndefined || value.fKind == lkUndefined)
			return;
		const uBYTE mode = result.fMode;
		CopyCellBytes(result, value);
		result.fMode = mode;
		value.fKind = lkUndefined;
	}
	// Forgets the line's calls and their results.
	void EndCalls()
	{
		for (int32_t i = 0; i < fMadeCalls; ++i) {
			LanguageValue& result = fCallResults[i];
			if (result.fKind == lkUnicodeText)
				KeepOrDropText(result);
			else
				DropCell(result);
		}
		fMadeCalls = 0;
		fCallFailed = false;
	}
	// A text result's buffer of its own stays with the run for the next text results (the
	// outermost run's KernelTextSpares); the cell is left undefined.
	[[gnu::noinline]] void KeepOrDropText(LanguageValue& ioResult)
	{
		uBYTE* const record = CellBytes(ioResult) + kInlineStringOffset;
		if (!fOuter->fTextSpares.Keep(record))
			VInlineString::Release(record);
		ioResult.fKind = lkUndefined;
	}
	// The results of nested calls, kept until the next nested call in their place or the run's end.
	[[gnu::noinline]] void EndNestedCalls()
	{
		for (int32_t i = kMaxLineCalls; i < 2 * kMaxLineCalls; ++i)
			ClearLanguageValue(fCallResults[i]);
		fNestedMade = false;
	}
	// Which of the current line's calls made so far are member calls, a bit per place.
	[[gnu::noinline]] uint32_t MadeMemberCalls() const;
	// The made calls' tags (MethodExecState::fMadeTags) in fMadeTags, by their fOrdinal.
	[[gnu::noinline]] uint16_t* MadeCallTags();
	void WalkLine()
	{
		SettleBorrows();
		BindLine();
		fPrecisionKnown = false; // the line may run a command that sets it
		EvaluateCondition(fRun, fRun.fTokens, true, nullptr);
	}
	// A line its compiled store did not take: past a call, the walk takes it over with the
	// results made so far.
	[[gnu::noinline]] void WalkUnstoredLine()
	{
		if (fMadeCalls > 0)
			WalkWithCalls(fRun.fTokens, nullptr);
		else
			WalkLine();
	}
	// A line compiled into one store or member call, walked when that declines it.
	[[gnu::always_inline]] void RunStoreLine(bool (CompiledRun::*inStore)(const CompiledLine&), const CompiledLine& inLine)
	{
		BindLine();
		if (!(this->*inStore)(inLine))
			WalkUnstoredLine();
		CheckStop();
	}
	// RunStoreLine for a kAssignPointedElement line, out of the run's loop.
	[[gnu::noinline]] void RunPointedElementLine(const CompiledLine& inLine) { RunStoreLine(&CompiledRun::StorePointedElement, inLine); }
	// A kAssignPointed line: as RunStoreLine, but a callee not made is bound only for what
	// reads the line (a pointer with an owner is followed without the frame).
	[[gnu::always_inline]] void RunPointedLine(const CompiledLine& inLine)
	{
		// (A callee not made, the usual one, only notes the binding put off: no call.)
		if (fMade) [[unlikely]]
			BindPointedLine();
		else
			fBindPending = true;
		if (!StorePointed(inLine))
			WalkPointedLine();
		CheckStop();
	}
	[[gnu::noinline]] void BindPointedLine() { BindCurrentLine(); }
	[[gnu::noinline]] void WalkPointedLine()
	{
		EnsureBound();
		WalkUnstoredLine();
	}
	// A line of a call whose binding was put off (fBindPending) bound now, for what reads it.
	void EnsureBound()
	{
		if (fBindPending)
			BindLine();
	}
	// What CheckStopAfterStatement does, inline. A run not made honours the abort flag and the
	// nearest made frame's request.
	void CheckStop()
	{
		if (StopAsked()) [[unlikely]]
			Stop();
	}
	// Whether CheckStop would stop: the process aborting, or the nearest made frame asked to.
	bool StopAsked() const { return fErrorState->PeekOwnAborting() || (fStopFrame && fStopFrame->IsStopRequested()); }
	// The run's own frame's stop request let go, as the walk does before each line. Only what
	// runs outside the run's own steps asks for a stop (a command, a call, a yield, the error
	// method), and a line that runs it looks after it (CheckStop): the run lets it go where a
	// request can be left standing.
	void LetGoStopRequest()
	{
		if (fFrame)
			fFrame->SetStopRequested(false);
	}
	[[gnu::noinline, gnu::cold]] void Stop()
	{
		SettleBorrows();
		EnsureBound();
		Materialize();
		CheckStopAfterStatement(fRun);
		fPrecisionKnown = false; // the debugger may have run commands
	}
	[[gnu::noinline]] void DoFor(const CompiledLine& inLine); // once a loop: out of the lines' loop
	// A For loop's start (a number) into its variable, handed over as the walk hands it.
	void StoreForStart(uint16_t inSlot, LanguageValue& ioValue);
	// A For whose header the walk's reader reads.
	[[gnu::noinline]] void DoWalkedFor(const CompiledLine& inLine, RunLoop& ioRecord);
	// A For whose bounds call methods or commands: evaluated in the walk's order, or read by the
	// walk's reader past the calls made.
	[[gnu::noinline]] void DoForWithCalls(const CompiledLine& inLine, RunLoop& ioRecord);
	[[gnu::always_inline]] inline void DoEndFor();
	// An End for's step of a loop on a number variable (of that kind): the run goes back to the
	// loop's first line, or on past the End for (fNext left as it is) once the loop is done.
	[[gnu::always_inline]] inline void StepFor(RunLoop& ioRecord, VQzVariable& ioVariable, uBYTE inKind);
	// After a command line at inCurrent that its direct body ran, inPlan its plan: when an End for
	// follows it (the line is the last of a loop's body), the loop's step on a number variable
	// taken here, not on a line of its own; anything else is left to that line.
	[[gnu::always_inline]] inline void StepForAfterLine(const DirectSitePlan& inPlan, int32_t inCurrent);
	// StepForAfterLine for a line known to come before an End for.
	[[gnu::always_inline]] inline void StepForAfter(int32_t inCurrent);
	void DoForEach(const CompiledLine& inLine);
	void DoEndForEach();
	// End for each without a clause when the next element goes over a value of its kind in a
	// bound variable: 1 stepped, 0 the loop is over, -1 the general step must take it.
	[[gnu::always_inline]] inline int StepForEachInPlace(RunLoop& ioRecord);
	// The element written over the variable's value of its kind, as the walk's assignment
	// leaves it; false, nothing changed, for another kind.
	// With ioLoop, the loop stepped, of fBorrows: a text, object or collection element is
	// borrowed when the loop Lends() (the cell holds it without a reference of its own,
	// ioLoop->fBorrowed), and what the cell held is released only if it was not borrowed.
	[[gnu::always_inline]] inline bool AssignElementInPlace(VQzVariable& ioVariable, uint16_t inSlot, const VJSONValue& inElement, RunLoop* ioLoop = nullptr);
	// The loop variable's borrowed element given a reference of its own: its cell then owns
	// its value as the walk's assignment leaves it.
	void SettleBorrow(RunLoop& ioRecord);
	// SettleBorrow for the open loops: before anything but the borrowing body's own lines may
	// read, keep or release the variable (the walk, an error method, a yield, the debugger, the
	// run's end), or the collection may change.
	void SettleBorrows()
	{
		if (fBorrowing) [[unlikely]]
			SettleAllBorrows();
	}
	[[gnu::noinline, gnu::cold]] void SettleAllBorrows();
	// Whether a loop of fBorrows lends its element to the variable now. Its body (see
	// CompiledLine::fBorrowsElement) cannot change the collection, which the loop's iterator
	// holds, nor write the variable or keep its value but by a copy with a reference of its
	// own; the borrow is settled before anything else runs. A pointer to the run's locals
	// could write the variable from elsewhere: none may exist.
	bool Lends() const { return !fRun.fLocalsPointed; }
	void NoteBorrow(RunLoop& ioLoop, bool inLent)
	{
		ioLoop.fBorrowed = inLent;
		fBorrowing |= inLent;
	}
	// End for each's general step: the clause, and the assignment of what goes in no place.
	[[gnu::noinline]] void StepForEachGenerally(RunLoop& ioRecord);
	// The For each step's assignment of a value to a bound loop variable, as ExecuteTokens
	// with the For each flags does it; the walk's assignment for what it does not take.
	int32_t AssignForEachValue(uint16_t inSlot, const ForEachLoop& inLoop, LanguageValue& ioValue);
	// A For each clause (compiled without calls) tested as Condition tests a line's;
	// kForEachClauseWalked, nothing raised, for the walk to test it.
	int ForEachClauseValue(const CompiledExpression& inClause);
	// Hands the rest of the run over to the token walk from the current line.
	[[gnu::noinline]] void HandOver();
	bool PopLoop()
	{
		if (fLoops.empty()) {
			fNext = 0;
			return false;
		}
		return true;
	}

public:
	// Frames made only when looked at. A direct call runs its callee "lean": without the frame,
	// the state's frame fields, the stack entry, the caller frame's current tokens and the
	// running frame that the general chain makes. Whatever looks at them (the walk, errors, the
	// error method, calls the general way, yields, stops, the after-call checks) first calls
	// Materialize(), which makes them for the chain of runs not yet made, outermost first,
	// exactly as the call would have. That equals what the call would have recorded because,
	// between a call and its materialization, only compiled operations of the lean kinds ran
	// and they change nothing a frame or entry records (form object, table, caller value, the
	// caller's line, the running frame): each path that could goes through Materialize().
	// Entry serials are drawn at materialization, so they still increase along the chain.
	void Materialize()
	{
		if (!fMade) [[unlikely]]
			MaterializeChain();
	}
	bool IsMade() const { return fMade; }

private:
	[[gnu::noinline, gnu::cold]] void MaterializeChain();
	friend class PureRun;
	// MaterializeChain's step for one run whose caller is made (none: an outermost run whose
	// entry was put off).
	void MakeFrame();
	// An outermost run's put-off stack entry and running frame, made and undone.
	void MakeOutermostEntry();
	void LeaveOutermostEntry();

	MethodExecState& fRun;
	calcblock* fFrame; // the run's state's once it is made (null before)
	calcblock* fStopFrame; // the nearest made frame: the run's own once it is made
	CompiledRun* fCaller; // the run that called this one directly (null: none)
	bool fMade; // whether the run's frame, entry and state are made
	// The current line's binding put off by a line of calls until something reads it.
	bool fBindPending = false;
	DirectFrame fDirectFrame; // what a run called directly makes, kept for its next call
	VCodeDescriptor* fDescriptor = nullptr; // for its stack entry
	const CompiledMethod& fMethod;
	VDBLanguageContext* fContext;
	// Where the process's error code and abort flag are read (PeekLanguageErrorCode's context).
	const VDBLanguageContext* fErrorState;
	VDBLanguageContext_interpreted& fInterpreted;
	OutermostRun* fOuter; // the outermost run's (this run's when it is that one)
	// The local, process and interprocess tables (RunCompiledMethod makes sure the scopes the
	// method's slots use have one) and their generations when the slots were bound.
	VQzVariables* fTables[3] = { nullptr, nullptr, nullptr };
	uint64_t fGenerations[3] = { 0, 0, 0 };
	// The last table generation drawn when fGenerations were all read current (0: never).
	uint64_t fGenerationsAt = 0;
	std::unique_ptr<CompiledRunScratch> fOwnedScratch; // the outermost run's, taken from the method
	bool fOutermostKept = false; // an outermost run in a working state its caller gives back
	bool fInRow = false; // armed by RearmOutermostInRow
	// What an outermost run made when its entry was put off: the stack (held), what its
	// running frame swapped out.
	AStack* fOutermostEntry = nullptr;
	VDBLanguageContext::RunFrameSwap fOutermostSwap;
	CompiledRunScratch* fScratch;
	std::vector<VQzVariable*>& fSlots;
	VQzVariable** fSlotCells; // fSlots' (not resized while the run lasts)
	const uBYTE* fSlotScopes; // the method's
	std::vector<LanguageValue>& fTexts;
	// Texts are the context's: those taken in another are cleared before this run reads any.
	[[gnu::always_inline]] void KeepTextsOfThisContext()
	{
		if (fScratch->fTextsContext != &fInterpreted && fScratch->fTextsContext) [[unlikely]]
			fScratch->ClearTexts();
	}
	std::vector<LanguageValue>& fRegisters;
	// Whether the cell paths wrote registers (Evaluate, CallWithNumbers, the general call):
	// the run's end clears them only then, the number paths keeping theirs apart.
	bool fRegistersUsed = false;
	// The registers (a bit each, of the first 32) that hold a kViewForJoin step's view: a text
	// record copied from its cell without a reference, which nothing releases. Only that step
	// makes one and only the kJoinFromView step in its register reads it (copying it out or
	// taking a reference of its own); an evaluation stopped before it leaves the register
	// undefined (EvaluateFrom's ways out).
	uint32_t fViewed = 0;
	[[gnu::noinline]] void DropViews()
	{
		for (uint32_t viewed = fViewed; viewed != 0; viewed &= viewed - 1)
			fRegisters[size_t(std::countr_zero(viewed))].fKind = lkUndefined;
		fViewed = 0;
	}
	// A view made a copy of the register's own: a reference to its buffer and a fresh tag.
	void OwnView(LanguageValue& ioCell, uint16_t inRegister)
	{
		uBYTE* const record = CellBytes(ioCell) + kInlineStringOffset;
		VString::RetainBuffer(VInlineString::GetBuffer(record));
		CellSet<uLONG>(&ioCell, kInlineStringOffset + VInlineString::kTagOffset, VInlineString::NextTag());
		fViewed &= ~(uint32_t(1) << inRegister);
	}
	std::vector<DecodedTokens>& fDecoded;
	std::vector<RunLoop>& fLoops;
	const MemHandle* fLineHandles = nullptr; // the run's line buffers, fixed while it runs
	int32_t fNext = 0;
	int32_t fFailedLine = 0; // a Case branch that failed: the line the error method is shown
	size_t fResumeBranch = 0; // 1 + the index of the branch its tests resume at; 0: none
	bool fHandedOver = false;
	bool fBorrowing = false; // a loop of fLoops may have fBorrowed set
	bool fPrecisionKnown = false;
	double fPrecision = 0;
	NumberValue* fNumbers; // the scratch's
	LanguageValue* fCallResults; // the scratch's
	int32_t fParameterCells = 0; // in the run's parameter handle, $0 included
	// An outermost run's context's effective one, where its deferred errors wait (ArmOutermost):
	// a row's next run keeps it with its context, whose wrapper is set once.
	const VDBLanguageContext* fOutermostEffective = nullptr;
	// The run's parameters (fixed while it runs) and the last one it has a cell for (-1: none).
	LanguageValue** fParameterHandle = nullptr;
	int32_t fLastParameter = -1;
	// A direct call's parameters where its caller evaluated them: $0 and the arguments in the
	// caller's registers (the handle &fWindow), moved into the caller's call cells when the run
	// is made, for the walk and whatever else looks at the frame (MoveWindowIntoCells).
	LanguageValue* fWindow = nullptr;
	[[gnu::always_inline]] bool InWindow() const { return fParameterHandle == &fWindow; }
	void MoveWindowIntoCells();
	int32_t fMadeCalls = 0; // the calls of the current line made so far
	uint16_t fMadeTags[kMaxLineCalls] = {};
	bool fCallFailed = false;
	bool fNumbersMissed = false; // a line of this run noted in CompiledRunScratch::fNumbersMissed
	// Whether calls may run directly in this run's context, and whether this method's do.
	bool fDirectCallsHere = false;
	bool fDirectCalls = false;
	int32_t fDepth = 0; // of direct calls from the run that was not called directly
	VYieldPacer* fYieldPacer; // the process's: calls do not yield at their first line
};

// What a code's compiled form holds: the method, or nothing when it runs through the walk.
struct CompiledForm {
	std::shared_ptr<const CompiledMethod> fMethod;
};

const CompiledForm* MakeCompiledForm(const VQzTokens& inCode);

// Process and interprocess variables are bound in this context's tables only when the walk
// would find them there too.
bool ScopesBindHere(const CompiledMethod& inMethod, VDBLanguageContext* inContext, VDBLanguageContext_interpreted* inInterpreted);
// ScopesBindHere as the working state last found it, while the context and its tables are the
// same ones.
bool ScopesBindHereKept(const CompiledMethod& inMethod, CompiledRunScratch& ioScratch, VDBLanguageContext* inContext, VDBLanguageContext_interpreted* inInterpreted);

// The code's compiled method, made on its first run; null when it runs through the walk. The
// form stays valid while the run holds the code, even if an edit replaces it. Inline: every
// direct call asks.
[[gnu::always_inline]] inline const std::shared_ptr<const CompiledMethod>& CompiledFormOf(const VQzTokens& inCode)
{
	const auto* kept = static_cast<const CompiledForm*>(inCode.GetCompiledForm());
	if (!kept) [[unlikely]]
		kept = MakeCompiledForm(inCode);
	return kept->fMethod;
}

// Defined here, not in one source: the sources that call them inline them, file by file too.
inline const LanguageValue* CompiledRun::View(const CompiledOperand& inOperand)
{
	static const LanguageValue kUndefinedCell{ lkUndefined, 0, {} };
	const LanguageValue* value = nullptr;
	switch (inOperand.fSource) {
		case CompiledSource::kRegister:
			return &fRegisters[inOperand.fIndex];
		case CompiledSource::kVariable: {
			VQzVariable* variable = Bind(inOperand.fIndex);
			value = variable ? &variable->GetCell() : &kUndefinedCell;
			break;
		}
		case CompiledSource::kConstant: {
			const CompiledConstant& constant = fMethod.GetConstant(inOperand.fIndex);
			if (!constant.IsText())
				return &constant.fValue;
			// A text constant's cell, taken at its first use.
			const LanguageValue& text = fTexts[inOperand.fIndex];
			if (text.fKind == lkUndefined) [[unlikely]]
				return TakeTextConstant(inOperand.fIndex);
			return &text;
		}
		case CompiledSource::kParameter: {
			value = ParameterCell(inOperand.fIndex);
			if (!value)
				return &kUndefinedCell;
			break;
		}
		case CompiledSource::kCallResult:
			value = &fCallResults[inOperand.fIndex];
			break;
	}
	switch (value->fKind) {
		case lkReal:
		case lkLongInteger:
		case lkBoolean:
		case lkUnicodeText:
		case lkUndefined:
		case lkDate:
		case lkTime:
			return value;
		default:
			return nullptr;
	}
}

// The token walk's combination of an operand into the value so far. Inline in the evaluation:
// a first operand of a plain kind is its bytes; the rest goes out of line.
inline bool CompiledRun::Combine(LanguageValue& ioAccumulated, const LanguageValue& inOperand, uBYTE inOperator, bool inMinus)
{
	const uBYTE right = inOperand.fKind;
	if (ioAccumulated.fKind == lkUndefined && inOperator == OpMultiply && !inMinus) {
		// The first operand: the walk moves its own copy over.
		// A register may hold what the views do not give (an object or collection a path ended
		// on, an element of a pointer array): past the time kind, copied as the walk copies it.
		if (right <= lkTime) [[likely]] {
			std::memcpy(&ioAccumulated, &inOperand, kPlainBytes);
			ioAccumulated.fMode = 0;
			return true;
		}
		return LoadOperand(ioAccumulated, inOperand);
	}
	return CombineOperand(ioAccumulated, inOperand, inOperator, inMinus);
}

inline void CompiledRun::DoEndFor()
{
	if (!PopLoop())
		return;
	RunLoop& record = fLoops.back();
	VQzVariable* variable = Bind(record.fSlot);
	uBYTE kind = variable ? variable->GetCell().fKind : uBYTE(lkUndefined);
	if (!record.fFor || (kind != lkReal && kind != lkLongInteger)) {
		HandOver();
		return;
	}
	StepFor(record, *variable, kind);
}

[[gnu::always_inline]] inline bool CompiledRun::MakeCall(const CompiledOperation& inOperation, bool inNumbers, const double* inReals, bool inOrdinary, bool inLent)
{
	const CompiledCall& call = *fMethod.fCalls[inOperation.fOperand.fIndex];
	const size_t count = inOperation.fOperator;
	if (call.fGuarded) [[unlikely]] {
		// Locals read before it that the method could change: the walk reads them again after it.
		if (call.fAfterLocals && fRun.fLocalsPointed)
			return false;
		// The number paths keep a call's result as a number only: a call in another's arguments
		// is left to the cell path, which gives it to that call.
		if (call.fInArgument && (inNumbers || inReals))
			return false;
		// Where the walk would not come to the call yet: it takes the line.
		if (call.fChecksBefore && !ArgumentsLeadToCall(call))
			return false;
		if (call.fDetour && !inOrdinary) {
			if (!call.fPlan.empty())
				return MakePlannedCall(call, inOperation, inReals);
			return MakeDetourCall(call, inOperation, inNumbers, inReals);
		}
	}
	// The argument registers follow each other: the call moves their values into its cells.
	int16_t code = 0;
	if (call.fBodyAlone && CallMatchedCommand(call, inOperation, code, inNumbers, inReals, inLent)) {
		fPrecisionKnown = false;
	} else {
		// The other roads take every argument from its register.
		if (inLent && !call.fLent.empty() && !LoadLentArguments(call, inOperation))
			return false;
		if (!inNumbers && !CallTakesArguments(call, fRegisters.data() + inOperation.fTarget, count))
			return false;
		if (!MakeCallOtherwise(call, inOperation, code, inReals))
			return false;
	}
	fMadeCalls = call.fOrdinal + 1;
	if (code != 0)
		SetLanguageErrorCode(fContext, code);
	if (code != 0 || HasError()) {
		fCallFailed = true;
		return false;
	}
	return true;
}

[[gnu::always_inline]] inline int CompiledRun::CompareRealShape(const CompiledExpression& inExpression)
{
	double a;
	if (!RealOperand(inExpression.fOperations[0].fOperand, nullptr, a))
		return -1;
	return CompareToConstant(inExpression, a) ? 1 : 0;
}

[[gnu::always_inline]] inline bool CompiledRun::EvaluateNumbers(const CompiledExpression& inExpression, NumberValue& outValue)
{
	const CompiledExpression::Shape shape = inExpression.fShape;
	if (shape == CompiledExpression::Shape::kGeneral ? RunReals<false>(inExpression, outValue) : shape > CompiledExpression::Shape::kGeneral && RunRealShape(inExpression, outValue))
		return true;
	if (shape == CompiledExpression::Shape::kMembers && RunRealsWithMembers(inExpression, outValue))
		return true;
	if (inExpression.fDeclinesNumbers || !RunNumbers<false>(inExpression))
		return false;
	outValue = fNumbers[0];
	return true;
}

[[gnu::always_inline]] inline bool CompiledRun::RunRealShape(const CompiledExpression& inExpression, NumberValue& outValue)
{
	const CompiledOperation* operations = inExpression.fOperations.data();
	double a;
	if (!RealOperand(operations[0].fOperand, nullptr, a))
		return false;
	if (inExpression.fShape == CompiledExpression::Shape::kOperand) {
		outValue.fKind = lkReal;
		outValue.fReal = a;
		return true;
	}
	if (CompiledExpression::ComparesConstant(inExpression.fShape)) {
		outValue.fKind = lkBoolean;
		outValue.fBoolean = CompareToConstant(inExpression, a);
		return true;
	}
	// What RunReals does with constant operands (a comparison comes last).
	const CompiledOperation* const end = operations + inExpression.fOperations.size();
	for (const CompiledOperation* operation = operations + 1; operation != end; ++operation) {
		const CompiledConstant& constant = fMethod.GetConstant(operation->fOperand.fIndex);
		if (operators::CombineReals(a, constant.fReal, operation->fOperator, &constant.fNearest))
			continue;
		outValue.fKind = lkBoolean;
		outValue.fBoolean = CompareReals(a, constant.fReal, operation->fOperator);
		return true;
	}
	outValue.fKind = lkReal;
	outValue.fReal = a;
	return true;
}

[[gnu::always_inline]] inline calcblock* CompiledRun::FrameForBody()
{
	if (!fLineHandles || fRun.fLine < 1)
		return nullptr;
	// An outermost run makes its put-off entry: the body runs on its frame.
	if (!fCaller)
		Materialize();
	// A made run's body runs on its own frame, its line bound as the general way binds it.
	if (fMade) {
		EnsureBound();
		return fFrame;
	}
	// The frame this run would make takes the nearest made run's default table and caller value.
	CompiledRun* made = fCaller;
	while (made && !made->fMade)
		made = made->fCaller;
	if (!made || made->fFrame != fStopFrame || !fStopFrame)
		return nullptr;
	const MethodExecState& from = made->fRun;
	const int16_t table = from.fTableNumber < 0 ? int16_t(from.fTableNumber == INT16_MIN ? INT16_MAX : -from.fTableNumber) : from.fTableNumber;
	if (fStopFrame->GetDefaultTable() != from.fTableContext || fStopFrame->GetDefaultTableNumber() != table || fStopFrame->GetCallerValue() != from.fCallerValue)
		return nullptr;
	return fStopFrame;
}

[[gnu::always_inline]] inline bool CompiledRun::CallKernel(const CompiledCall& inCall, uint16_t inIndex, uint32_t inCount, LanguageValue* ioArguments)
{
	return CallKernelOf<false>(inCall, inIndex, inCount, ioArguments);
}

[[gnu::always_inline]] inline bool CompiledRun::CompareReals(double a, double b, uBYTE inOperator)
{
	return operators::CompareReals(a, b, inOperator, Precision());
}

// A kCompareConstant or kRemainderCompare expression's comparison of its operand's real.
[[gnu::always_inline]] inline bool CompiledRun::CompareToConstant(const CompiledExpression& inExpression, double inOperand)
{
	const CompiledOperation* operations = inExpression.fOperations.data();
	if (inExpression.fShape == CompiledExpression::Shape::kCompareConstant)
		return CompareReals(inOperand, fMethod.GetConstant(operations[1].fOperand.fIndex).fReal, operations[1].fOperator);
	// RealModulo without the divisor's test (the compiler left 0 and -1 out).
	const int32_t remainder = operators::NearestLongOfWhole(inOperand) % fMethod.GetConstant(operations[1].fOperand.fIndex).fNearest;
	const CompiledConstant& compared = fMethod.GetConstant(operations[2].fOperand.fIndex);
	// Two whole numbers under a precision from 0 up to 1 compare as they are: equal only when
	// they are, apart by 1 at least otherwise. (Such a precision is below 1.0 by its bits too; no
	// negative one, nor a NaN, is.)
	if (inExpression.fComparesWhole && std::bit_cast<uint64_t>(Precision()) < std::bit_cast<uint64_t>(1.0)) [[likely]]
		return operators::CompareOrdered(remainder, compared.fNearest, operations[2].fOperator);
	return CompareReals(double(remainder), compared.fReal, operations[2].fOperator);
}

[[gnu::always_inline]] inline bool CompiledRun::MakeCallOtherwise(const CompiledCall& call, const CompiledOperation& inOperation, int16_t& code, const double* inReals)
{
	const size_t count = inOperation.fOperator;
	// The general ways take the arguments from the registers (numbers given apart written there),
	// and the frames.
	auto argumentsInRegisters = [&] {
		EnsureBound();
		Materialize();
		fRegistersUsed = true;
		if (inReals)
			for (size_t i = 0; i < count; ++i)
				SetNumberCell({ lkReal, false, 0, inReals[i] }, fRegisters[inOperation.fTarget + i]);
	};
	if (call.fCommand != 0) {
		if (!(call.fBodyAlone && CallCommandOnMadeFrame(call, inOperation, code, inReals))) {
			argumentsInRegisters();
			// Arguments that do not match as they stand: the walk takes the line and matches them.
			if (!CallCommandWithValues(call.fCommand, fRegisters.data() + inOperation.fTarget, int32_t(count), fCallResults[call.fOrdinal], fRun, code, &call.fMatch, TaskErrors()))
				return false;
		}
		fPrecisionKnown = false;
	} else if (!(fDirectCalls && DirectCall(call, inOperation, code, inReals))) {
		argumentsInRegisters();
		if (!CallProjectMethodWithValues(call.fName, fRegisters.data() + inOperation.fTarget, int32_t(count), fCallResults[call.fOrdinal], fRun, code))
			return false;
		fPrecisionKnown = false; // the method may have set it
	}
	return true;
}

[[gnu::always_inline]] inline bool CompiledRun::RealOperand(const CompiledOperand& inOperand, const double* inRegisters, double& outValue)
{
	const LanguageValue* cell;
	switch (inOperand.fSource) {
		case CompiledSource::kRegister:
			outValue = inRegisters[inOperand.fIndex];
			return true;
		case CompiledSource::kConstant:
			outValue = fMethod.GetConstant(inOperand.fIndex).fReal;
			return true;
		case CompiledSource::kVariable: {
			VQzVariable* variable = Bind(inOperand.fIndex);
			if (!variable)
				return false;
			cell = &variable->GetCell();
			break;
		}
		case CompiledSource::kParameter:
			cell = ParameterCell(inOperand.fIndex);
			if (!cell)
				return false;
			break;
		case CompiledSource::kCallResult:
			cell = &fCallResults[inOperand.fIndex];
			break;
		default:
			return false;
	}
	if (cell->fKind != lkReal)
		return false;
	outValue = CellGet<double>(cell, kValueOffset);
	return true;
}

// The loops' step, inline in DoEndFor and in the direct lines' road.
inline void CompiledRun::StepFor(RunLoop& ioRecord, VQzVariable& ioVariable, uBYTE inKind)
{
	RunLoop& record = ioRecord;
	VQzVariable* const variable = &ioVariable;
	const uBYTE kind = inKind;
	LanguageValue& cell = variable->GetRecord().fCell;
	if (record.fStarted) {
		// The walk's step, written back as its typed assignment does: counted when it changes.
		if (kind == lkReal) {
			double before = CellGet<double>(&cell, kValueOffset);
			double after = before + record.fStep;
			CellSet<double>(&cell, kValueOffset, after);
			if (!(before == after))
				++variable->GetRecord().fCounter;
		} else {
			int32_t before = CellGet<int32_t>(&cell, kValueOffset);
			// The walk's rounding; NumberOf and DoWalkedFor keep the steps run here finite.
			int64_t next = int64_t(before) + FiniteIntegerStep(record.fStep, 2147483647.0, true);
			if (next > 2147483647 || next < -2147483647 - 1) {
				// A value the long cannot hold is past any end: the variable stays, as in the walk.
				fLoops.pop_back();
				return;
			}
			int32_t after = int32_t(next);
			CellSet<int32_t>(&cell, kValueOffset, after);
			if (before != after)
				++variable->GetRecord().fCounter;
		}
		cell.fMode = 0;
	} else {
		record.fStarted = true;
	}
	double value = kind == lkReal ? CellGet<double>(&cell, kValueOffset) : double(CellGet<int32_t>(&cell, kValueOffset));
	bool body = record.fStep >= 0 ? value <= record.fEnd + kForEndTolerance : value >= record.fEnd - kForEndTolerance;
	if (body) {
		fNext = record.fReturnLine;
		return;
	}
	fLoops.pop_back();
}

inline void CompiledRun::StepForAfterLine(const DirectSitePlan& inPlan, int32_t inCurrent)
{
	// The plan tells the End for after the line.
	if (inPlan.fBeforeEndFor)
		StepForAfter(inCurrent);
}

inline void CompiledRun::StepForAfter(int32_t inCurrent)
{
	if (fNext != inCurrent + 1 || fLoops.empty() || fErrorState->PeekOwnErrorCode() != 0)
		return;
	RunLoop& record = fLoops.back();
	VQzVariable* variable = record.fFor ? Bind(record.fSlot) : nullptr;
	const uBYTE kind = variable ? variable->GetCell().fKind : uBYTE(lkUndefined);
	if (kind != lkReal && kind != lkLongInteger)
		return;
	fNext = inCurrent + 2; // past the End for, unless the loop goes on
	StepFor(record, *variable, kind);
}

} // namespace compiled

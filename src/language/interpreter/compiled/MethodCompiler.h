#pragma once

// The compiler's own types and passes: the decoded tokens of a line, the compiler of one
// method's lines and the passes over what it made (kinds and slots, the steps decided).

#include "language/interpreter/compiled/CompiledRun.h"
#include "language/commands/DateKernels.h"
#include "language/commands/NumberKernels.h"
#include "language/context/FormulaEntryPoints.h"
#include "language/registry/CommandRows.h"
#include "language/registry/DirectBodies.h"
#include "language/objects/VQzConstantsManager.h"
#include "values/tokens/TokenFormat.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace compiled::compiler {

using namespace ulmo;

// The tokens of one line, decoded once at compile time.
struct LineTokens {
	std::vector<const uBYTE*> fTokens; // without the end token
	uint16_t fFirstEnd = 0;
	bool fMalformed = false;
};

class MethodCompiler {
public:
	explicit MethodCompiler(CompiledMethod& ioMethod)
		: fMethod(ioMethod)
	{}

	// Compiles tokens [ioAt, end) into an expression ending at a stop token (left at ioAt).
	bool Expression(const std::vector<const uBYTE*>& inTokens, size_t& ioAt, CompiledExpression& ioExpression, uint16_t inRegister, bool inArgument);
	// Compiles tokens [ioAt, end) as one operand.
	bool Operand(const std::vector<const uBYTE*>& inTokens, size_t& ioAt, CompiledExpression& ioExpression, uint16_t inRegister, CompiledOperand& outOperand);
	// The path ".a[i].b" after an operand (ioOperand: the variable or parameter holding the
	// value, ioAt at the first step): each step read into the register after inRegister;
	// ioOperand becomes that register.
	bool PathOperand(const std::vector<const uBYTE*>& inTokens, size_t& ioAt, CompiledExpression& ioExpression, uint16_t inRegister, CompiledOperand& ioOperand);
	// "$s[[i]]" or "$1[[i]]" (ioOperand the variable or parameter, ioAt at the "[["): the index,
	// then the character read into the next register, ioOperand.
	bool CharacterOperand(const std::vector<const uBYTE*>& inTokens, size_t& ioAt, CompiledExpression& ioExpression, uint16_t inRegister, CompiledOperand& ioOperand);
	uint16_t Slot(const uBYTE* inName, uBYTE inScope = kLocalScope);
	// Each line starts afresh: no calls yet, none allowed until the line's kind allows them.
	void BeginLine()
	{
		fLineStartCalls = fMethod.fCalls.size();
		StartExpression(false);
	}
	// Another try at the line's expression: the calls of the tries before are dropped.
	void StartExpression(bool inCallsAllowed)
	{
		fMethod.fCalls.resize(fLineStartCalls);
		fCallsAllowed = inCallsAllowed;
		fLineCalls = 0;
		fNestedCalls = 0;
		fNestOuter = 0;
		fLineMet = 0;
		fVariableRead = false;
		fLocalRead = false;
		fReadSlots.clear();
		fArgumentReads.clear();
		fBeforeStack.clear();
	}
	// A built-in command alone on its line: its arguments into ioLine (kCommand); false, with
	// the reason, when the walk runs the line.
	bool CommandLine(const std::vector<const uBYTE*>& inTokens, CompiledLine& ioLine);
	std::string fReason;

	// A "[Table]Field" target into ioLine.fSlot; false, with the reason, for what the walk writes
	// (the default table, a subfield path).
	bool AssignedField(const uBYTE* inToken, CompiledLine& ioLine);
	// "$o.a[i].b:=": the variable, the names and the indexes into ioLine (fPath, fEnd), outAt past
	// ":="; false, with the reason, for another path (a call, a character).
	bool AssignedPath(const std::vector<const uBYTE*>& inTokens, size_t& outAt, CompiledLine& ioLine);
	// A path's "[index]" at ioAt: evaluated into register ioIndexes of ioLine.fEnd (the next one
	// after), its step added to ioLine.fPath; ioAt past "]". False, with the reason, otherwise.
	bool PathIndex(const std::vector<const uBYTE*>& inTokens, size_t& ioAt, CompiledLine& ioLine, uint16_t& ioIndexes);
	// "$c.name(a;b...)" alone on its line: the arguments into ioLine (kMemberCall); false, with
	// the reason, when the walk runs the line.
	bool MemberCallLine(const std::vector<const uBYTE*>& inTokens, CompiledLine& ioLine);
	uint16_t MemberName(const uBYTE* inToken); // its index among the method's member names

private:
	uint16_t Constant(const uBYTE* inToken);
	// A named constant whose value is a number, as a number constant of the method; false
	// when the constant list has no number for it (the walk reads it then).
	bool NamedConstant(const uBYTE* inToken, uint16_t& outIndex);
	// A number constant just made (read for "-n") negated in place; false, unchanged, when the
	// negation gives no number.
	bool NegateConstant(uint16_t inIndex);
	uint16_t Field(int16_t inTable, int16_t inField); // its index among the method's fields
	bool CallOperand(const uBYTE* inName, const std::vector<const uBYTE*>& inTokens, size_t& ioAt, CompiledExpression& ioExpression, uint16_t inRegister, CompiledOperand& outOperand);
	// A value argument just compiled, read where it is when the call can take it so.
	void LendArgument(CompiledCall& ioCall, bool inPlanned, bool inMaker, CompiledExpression& ioExpression, size_t inOperationsBefore, uint16_t inRegister, size_t inCount, CompiledCommandLine::Argument& ioArgument, ArgumentsBefore::Shape& ioShape);
	bool NestedCallOperand(const uBYTE* inName, const std::vector<const uBYTE*>& inTokens, size_t& ioAt, CompiledExpression& ioExpression, uint16_t inRegister, CompiledOperand& outOperand);
	// ".name(a;b...)" after the variable of slot inReceiver (ioAt at the member).
	// inInRegister: inReceiver is the register a path's value is in, not a slot.
	// "->" after a pointer operand (at ioAt): the variable it names read into the next register,
	// or with "{i}" after it that variable's element (the index worked out into that register
	// first); a second index stays with the walk.
	bool DereferenceOperand(const std::vector<const uBYTE*>& inTokens, size_t& ioAt, CompiledExpression& ioExpression, uint16_t inRegister, CompiledOperand& ioOperand)
	{
		const uint16_t inner = uint16_t(inRegister + 1);
		if (inner >= kMaxRegisters) {
			fReason = "nesting";
			return false;
		}
		++ioAt;
		ioExpression.fRegisters = std::max<uint16_t>(ioExpression.fRegisters, uint16_t(inner + 1));
		CompiledOperation operation{ Instruction::kDereference, OpMultiply, false, Instruction::kRealCall, inner, ioOperand };
		if (ioAt < inTokens.size() && inTokens[ioAt][0] == TokenOpenBrace) {
			++ioAt;
			if (!Expression(inTokens, ioAt, ioExpression, inner, false))
				return false;
			if (ioAt >= inTokens.size() || inTokens[ioAt][0] != TokenCloseBrace) {
				fReason = "element index";
				return false;
			}
			++ioAt;
			if (ioAt < inTokens.size() && inTokens[ioAt][0] == TokenOpenBrace) {
				fReason = "pointed element of a row";
				return false;
			}
			operation.fMember = kDereferenceElement;
		}
		ioExpression.fOperations.push_back(operation);
		ioOperand = { CompiledSource::kRegister, inner };
		return true;
	}
	bool MemberCallOperand(uint16_t inReceiver, const std::vector<const uBYTE*>& inTokens, size_t& ioAt, CompiledExpression& ioExpression, uint16_t inRegister, CompiledOperand& outOperand,
		bool inInRegister = false);
	// The arguments of a call from "(" at ioAt into the registers from inFirst on, past ")":
	// their count, or -1 with the reason.
	int32_t CallArguments(const std::vector<const uBYTE*>& inTokens, size_t& ioAt, CompiledExpression& ioExpression, uint16_t inFirst);

	// Whether an argument's only operation loads a cell a command's body may read where it is:
	// a constant, a parameter, or a local or process variable the line has not read before (a
	// text the line's value began as may grow past the variable's characters meanwhile).
	bool IsLendable(const CompiledOperation& inLoad, uint16_t inRegister) const
	{
		if (inLoad.fCode != Instruction::kLoad || inLoad.fTarget != inRegister || inLoad.fMinus || inLoad.fOperator != OpMultiply)
			return false;
		switch (inLoad.fOperand.fSource) {
			case CompiledSource::kConstant:
			case CompiledSource::kParameter: return true;
			case CompiledSource::kVariable: return fMethod.GetSlotScope(inLoad.fOperand.fIndex) != kInterprocessScope && !ReadBefore(inLoad.fOperand.fIndex);
			default: return false;
		}
	}

	// Whether an argument (its operations from inFirst on) is one call's result alone: the call,
	// then the load of its result, whose cell nothing on the line changes until the line ends.
	bool IsLentResult(const CompiledExpression& inExpression, size_t inFirst, uint16_t inRegister) const
	{
		const std::vector<CompiledOperation>& operations = inExpression.fOperations;
		if (operations.size() < inFirst + 2)
			return false;
		const CompiledOperation& load = operations.back();
		const CompiledOperation& call = operations[operations.size() - 2];
		if (load.fCode != Instruction::kLoad || load.fTarget != inRegister || load.fMinus || load.fOperator != OpMultiply || load.fOperand.fSource != CompiledSource::kCallResult
			|| call.fCode != Instruction::kCall)
			return false;
		const CompiledCall& made = *fMethod.fCalls[call.fOperand.fIndex];
		return !made.fNested && made.fOrdinal == load.fOperand.fIndex;
	}

	CompiledMethod& fMethod;
	size_t fLineStartCalls = 0;
	bool fCallsAllowed = false;
	int32_t fLineCalls = 0;
	int32_t fCallArguments = 0; // inside the arguments of a call
	// The operand about to be read is its expression's first: its register holds nothing yet
	// (read once by Operand, then by CallOperand, which may give it a method's $0).
	bool fTargetFree = false;
	uint16_t fNestOuter = 0; // in a maker's value argument: 1 + the maker's place; else 0
	int32_t fNestedCalls = 0; // the line's calls nested in makers' arguments
	int32_t fLineMet = 0; // the line's calls so far in the order the walk meets them
	uint16_t fMakerMarks = 0; // see CallOperand
	bool fNestedArguments = false; // in the arguments of a command nested in a maker's: no calls
	// The argument of the call around being read: the walk makes the calls in a command's or
	// member's first argument whatever the others, in a later one only once the arguments
	// before it matched the syntax; in a method's, once those before evaluated to values (see
	// CompiledCall::fValuesBefore).
	struct ArgumentPlace {
		bool fFirst = true; // the first argument, or none
		bool fOfMethod = false;
		uint16_t fFirstRegister = 0; // the call's first argument's
		uint8_t fBefore = 0; // the arguments before it
		bool fCommandBefore = false; // a command's later argument, checked (fBeforeStack)
	};
	ArgumentPlace fArgumentPlace;
	// CallOperand's call made before its arguments are read, and added once they are.
	std::shared_ptr<CompiledCall> NewCall(const uBYTE* inName, bool inArgument, const ArgumentPlace& inPlace, uint8_t inReadsBefore);
	bool AddCall(const std::shared_ptr<CompiledCall>& ioCall, size_t inCount, uint16_t inFirst, uint16_t inMark, size_t inCallsBefore, CompiledExpression& ioExpression, CompiledOperand& outOperand);
	// The later arguments of commands being read, outermost first: every call in them is made
	// only once the arguments before lead the walk there (CompiledCall::fBefore).
	std::vector<std::shared_ptr<ArgumentsBefore>> fBeforeStack;
	// A later argument of a command at inAt (inBefore the shapes of those before it, inKinds their
	// kinds as the compiler knows them, lkUndefined where it does not): its check, pushed on
	// fBeforeStack.
	void PushArgumentsBefore(int16_t inCommand, std::vector<ArgumentsBefore::Shape> inBefore, const std::vector<uBYTE>& inKinds, const uBYTE* inFirstToken);
	// For each call whose arguments are being read, from the outermost: whether a variable or
	// field was read in them so far (outside the calls they hold), or its receiver. The walk,
	// taking the line over before that call is made, reads them again after a call made in
	// them: a method called there could have changed them.
	// A plain local read (kLocalRead) counts apart: a method called changes the caller's locals
	// only through a pointer to them, which the run notes (MethodExecState::fLocalsPointed).
	static constexpr uint8_t kOtherRead = 1;
	static constexpr uint8_t kLocalRead = 2;
	std::vector<uint8_t> fArgumentReads;
	void NoteRead(uint8_t inRead = kOtherRead)
	{
		if (fCallArguments == 0) {
			if (inRead == kLocalRead)
				fLocalRead = true;
			else
				fVariableRead = true;
		} else if (!fArgumentReads.empty()) {
			fArgumentReads.back() |= inRead;
		}
	}
	// The reads before a call now, in its line and the arguments around it (kOtherRead, kLocalRead).
	uint8_t ReadsBefore() const
	{
		uint8_t reads = uint8_t((fVariableRead ? kOtherRead : 0) | (fLocalRead ? kLocalRead : 0));
		for (uint8_t read : fArgumentReads)
			reads |= read;
		return reads;
	}
	// A variable read outside call arguments: a later call could change it before the walk,
	// taking over the line, reads it again.
	bool fVariableRead = false;
	bool fLocalRead = false; // a plain local read outside call arguments (see kLocalRead)
	// The variables read outside call arguments so far: a command that writes one of them later
	// would leave the walk, taking over the line, a value the compiled reads did not see.
	std::vector<uint16_t> fReadSlots;
	bool ReadBefore(uint16_t inSlot) const { return std::find(fReadSlots.begin(), fReadSlots.end(), inSlot) != fReadSlots.end(); }
};

// The scope of a variable token the compiler binds; kNoScope for any other token.
constexpr uBYTE kNoScope = 0xFF;

struct CompileResult {
	std::shared_ptr<CompiledMethod> fMethod;
	std::string fReason; // the whole method's, when it is not compiled
	std::vector<std::string> fLineReasons;
};

// The passes and their helpers, defined by subject in the compiler's sources.
LineTokens ReadLine(MemHandle inLine);
uBYTE KnownKindOf(const CompiledMethod& inMethod, const CompiledExpression& inExpression, size_t inOperationsBefore);
uBYTE BoundScopeOf(uBYTE inKind);
size_t MatchingCloseParen(const std::vector<const uBYTE*>& inTokens, size_t inOpen);
bool EndsInMemberCall(const std::vector<const uBYTE*>& inTokens);
bool MadeInTarget(const CompiledOperation& inOperation, uint16_t inRegister);
bool CommandMakesTextOnly(int16_t inCommand);
bool CommandWritesItsVariablesOnly(int16_t inCommand);
bool PlansArguments(int16_t inCommand);
bool IsLoneArgument(const std::vector<const uBYTE*>& inTokens, size_t inAt);
void MarkMovedArgument(const CompiledMethod& inMethod, CompiledExpression& ioValue, size_t inFirst, CompiledCommandLine& ioCommand);
bool RunsBodyAlone(int16_t inCommand);
bool BlocksPairUp(const std::vector<uBYTE>& inKinds, std::string& outReason);
bool NamesMayMeetOneVariable(const uBYTE* inA, const uBYTE* inB);
bool ReadsSlotLike(const CompiledMethod& inMethod, const CompiledExpression& inExpression, const uBYTE* inName);
bool MarkMovedResult(const CompiledMethod& inMethod, CompiledExpression& ioValue);
CompiledCall::OperandKernel OperandKernelOf(const CompiledCall& inCall);
// Whether an expression's operations up to its last inTail are an fOperandKernel call's value
// (the call, then its result loaded alone into register 0), its arguments all read where they
// are (their loads lent, passed over), but for one that may be a character of a variable's text
// at an index that is one operand ("$t[[$i]]", its place in outUnitRead as
// CompiledCall::fUnitRead keeps it).
bool EndsWithOperandKernel(const CompiledMethod& inMethod, const CompiledExpression& inExpression, size_t inTail, uint8_t& outUnitRead);
// Whether a line is CompiledLine::fChangesOwnText's "$t:=text_lowercase($t)".
bool ChangesOwnText(const CompiledMethod& inMethod, const CompiledLine& inLine);
// Whether a value is "$x+k", "$x-k" or "$x*k" of the line's own variable (inSlot) and k such a
// call's value.
bool UpdatesByOperandKernel(const CompiledMethod& inMethod, const CompiledExpression& inValue, uint16_t inSlot, uint8_t& outUnitRead);
bool ComparesOperandKernel(const CompiledMethod& inMethod, const CompiledExpression& inCondition, uint8_t& outUnitRead);
bool IsKernelStepCall(const CompiledMethod& inMethod, const CompiledOperation& inCall);
bool IsLentToKernel(const CompiledMethod& inMethod, const std::vector<CompiledOperation>& inOperations, size_t inAt);
bool TakesRealsAlone(const CompiledMethod& inMethod, const CompiledExpression& inExpression);
bool IsLoneElement(const CompiledExpression& inExpression);
bool IsQuickIndex(const CompiledMethod& inMethod, const CompiledExpression& inExpression);
bool IsWholeOffsetIndex(const CompiledMethod& inMethod, const CompiledExpression& inExpression, int16_t& outOffset);
bool CopiesOwnElement(const CompiledLine& inLine);
bool OperationRunsNoCode(const CompiledMethod& inMethod, const CompiledOperation& inOperation);
bool RunsNoCode(const CompiledMethod& inMethod, const CompiledExpression& inExpression);
bool ReadsForBorrow(const CompiledMethod& inMethod, const CompiledExpression& inExpression, uint16_t inLoopSlot);
bool BodyLetsElementBorrow(const CompiledMethod& inMethod, size_t inAt);
uint16_t StartedTextUnits(const CompiledMethod& inMethod, const CompiledExpression& inExpression, size_t inAt);
bool IsArrayEditLine(const CompiledLine& inLine);
bool IsEditAtOwnSize(const CompiledMethod& inMethod, const CompiledLine& inLine);
void DecideSteps(const CompiledMethod& inMethod, CompiledExpression& ioExpression);
bool IsUpdateByMember(const CompiledLine& inLine);
void FoldLeadingParenthesis(CompiledExpression& ioExpression);
CompiledExpression::Shape ShapeOf(const CompiledMethod& inMethod, const CompiledExpression& inExpression);
bool IsPure(const CompiledMethod& inMethod);
std::vector<PureOperation> PureOperationsOf(const CompiledMethod& inMethod, const CompiledExpression& inExpression);
void CompileForEachIterated(MethodCompiler& ioCompiler, const std::vector<const uBYTE*>& inTokens, CompiledLine& ioLine);
void CompileForEachClause(MethodCompiler& ioCompiler, const std::vector<const uBYTE*>& inTokens, CompiledLine& ioLine);
bool IsArithmetic(uBYTE inOperator);
uBYTE CallResultKindOf(const CompiledMethod& inMethod, const CompiledExpression& inExpression, size_t inAt, uint16_t inResult);
ptrdiff_t LastSettingOf(const std::vector<CompiledOperation>& inOperations, size_t inAt, uint16_t inRegister);
bool RegisterLikelyNumber(const CompiledMethod& inMethod, const CompiledExpression& inExpression, size_t inAt, uint16_t inRegister, int inDepth);
bool OperandLikelyNumber(const CompiledMethod& inMethod, const CompiledExpression& inExpression, size_t inAt, int inDepth);
void MarkLikelyNumbers(CompiledMethod& ioMethod);
bool IsTextConstant(const CompiledMethod& inMethod, const CompiledOperand& inOperand);
bool OperandLikelyText(const CompiledMethod& inMethod, const CompiledExpression& inExpression, size_t inAt);
bool RegisterLikelyText(const CompiledMethod& inMethod, const CompiledExpression& inExpression, size_t inAt, uint16_t inRegister);
bool CombinesNumbers(const CompiledMethod& inMethod, const CompiledExpression& inExpression, size_t inAt);
bool AddedToNext(const CompiledExpression& inExpression, size_t inAt);
bool ReadsElementAtOnce(const CompiledMethod& inMethod, const CompiledExpression& inExpression, size_t inAt);
bool MethodArgumentAt(const CompiledMethod& inMethod, const CompiledExpression& inExpression, size_t inAt);
bool ViewedUntilJoin(const CompiledMethod& inMethod, const CompiledExpression& inExpression, size_t inAt);
bool JoinsFromView(const CompiledMethod& inMethod, const CompiledExpression& inExpression, size_t inAt);
bool IndexesOnNumbers(const CompiledMethod& inMethod, const CompiledExpression& inExpression);
bool TakesTextConstant(const CompiledMethod& inMethod, const CompiledExpression& inExpression);
bool ReadsCells(const CompiledMethod& inMethod, const CompiledExpression& inExpression);
bool TakesNumberPath(const CompiledMethod& inMethod, const CompiledExpression& inExpression);
bool ComparisonsOf(const CompiledMethod& inMethod, const CompiledExpression& inCondition, std::vector<CompiledComparison>& outComparisons);
int32_t FollowPastNothing(const CompiledMethod& inMethod, int32_t inLine, uint16_t& outSkipped);
bool AssignsCharacter(const CompiledMethod& inMethod, const CompiledLine& inLine);
bool AssignsElement(const CompiledMethod& inMethod, const CompiledLine& inLine);
// Whether a fStoresIndexedNumber line is "$o[$k]:=$o[$k] op constant" as
// CompiledLine::fUpdatesOwnKey names it.
bool UpdatesOwnKey(const CompiledMethod& inMethod, const CompiledLine& inLine);
bool AlwaysGoesOnAfter(CompiledLineKind inKind);
// The plain kind a command line declaring lone locals gives them, or the array kind an array
// declaration of a lone local of a constant size gives it (lkUndefined: no such line).
uBYTE DeclaredLocalsKind(const CompiledMethod& inMethod, const CompiledCommandLine& inCommand);
bool KindTestOf(const CompiledMethod& inMethod, const CompiledExpression& inCondition, CompiledKindTest& outTest);
CompileResult CompileCode(const VQzTokens& inCode);

} // namespace compiled::compiler

// The compiler's pass over kinds and slots: blocks paired, results moved, kernels lent their
// arguments, loops' borrows, pure methods and For each clauses.

#include "language/interpreter/compiled/MethodCompiler.h"

#include <cmath>

namespace compiled::compiler {

// The first kinds pair up: If [Else] End if, While/End while, Repeat/Until, For/End for.
bool BlocksPairUp(const std::vector<uBYTE>& inKinds, std::string& outReason)
{
	struct Open {
		uBYTE fKind;
		bool fElse;
	};
	std::vector<Open> open;
	for (uBYTE kind : inKinds) {
		switch (kind) {
			case TokenIf:
			case TokenWhile:
			case TokenRepeat:
			case TokenFor:
			case TokenForEach:
			case TokenCaseOf:
				open.push_back({ kind, false });
				break;
			case TokenElse:
				if (open.empty() || (open.back().fKind != TokenIf && open.back().fKind != TokenCaseOf) || open.back().fElse) {
					outReason = "Else without If";
					return false;
				}
				open.back().fElse = true;
				break;
			case TokenCaseBranch:
				// A branch of the innermost block only: the walk's scan for branches does not
				// count loops.
				if (open.empty() || open.back().fKind != TokenCaseOf || open.back().fElse) {
					outReason = "CaseBranch outside its Case of";
					return false;
				}
				break;
			case TokenEndIf:
			case TokenEndWhile:
			case TokenUntil:
			case TokenEndFor:
			case TokenEndForEach:
			case TokenEndCase: {
				uBYTE opener = kind == TokenEndIf ? TokenIf
					: kind == TokenEndWhile       ? TokenWhile
					: kind == TokenUntil          ? TokenRepeat
					: kind == TokenEndFor         ? TokenFor
					: kind == TokenEndForEach     ? TokenForEach
												  : TokenCaseOf;
				if (open.empty() || open.back().fKind != opener) {
					outReason = std::string(GetTokenKindName(kind)) + " does not close its block";
					return false;
				}
				open.pop_back();
				break;
			}
			case TokenUse:
			case TokenEndUse:
			case TokenSqlBegin:
			case TokenSqlEnd:
			case TokenSqlText:
				outReason = std::string(GetTokenKindName(kind)) + " block";
				return false;
			default:
				break;
		}
	}
	if (!open.empty()) {
		outReason = "block without its end";
		return false;
	}
	return true;
}

bool NamesMayMeetOneVariable(const uBYTE* inA, const uBYTE* inB)
{
	// Names are compared under the collator at run time: any two that agree in ASCII case
	// insensitively, or that hold other characters, may designate one variable.
	if (inA[0] != inB[0])
		return !IsPascalTextASCII(inA) || !IsPascalTextASCII(inB);
	for (int i = 1; i <= inA[0]; ++i) {
		if (inA[i] >= 0x80 || inB[i] >= 0x80)
			return true;
		if (std::tolower(inA[i]) != std::tolower(inB[i]))
			return false;
	}
	return true;
}

bool ReadsSlotLike(const CompiledMethod& inMethod, const CompiledExpression& inExpression, const uBYTE* inName)
{
	for (const CompiledOperation& operation : inExpression.fOperations)
		if (operation.fCode != Instruction::kClear && operation.fOperand.fSource == CompiledSource::kVariable && inMethod.GetSlotScope(operation.fOperand.fIndex) == kLocalScope && NamesMayMeetOneVariable(inMethod.GetSlotName(operation.fOperand.fIndex), inName))
			return true;
	return false;
}

// An assignment whose whole value is one call's result: its store takes the result from the
// call (CompiledLine::fMovesResult).
bool MarkMovedResult(const CompiledMethod& inMethod, CompiledExpression& ioValue)
{
	std::vector<CompiledOperation>& operations = ioValue.fOperations;
	if (operations.size() < 2)
		return false;
	CompiledOperation& load = operations.back();
	const CompiledOperation& call = operations[operations.size() - 2];
	if (load.fCode != Instruction::kLoad || load.fTarget != 0 || load.fMinus || load.fOperator != OpMultiply || load.fOperand.fSource != CompiledSource::kCallResult || call.fCode != Instruction::kCall)
		return false;
	const CompiledCall& made = *inMethod.fCalls[call.fOperand.fIndex];
	if (made.fNested || made.fOrdinal != load.fOperand.fIndex || made.fOrdinal >= kMaxLineCalls)
		return false;
	load.fLent = true;
	return true;
}

// The kernel a call's value is answered by on the number road (CompiledCall::fOperandKernel):
// the command's own kernel for its one count of arguments, the call made where it stands.
CompiledCall::OperandKernel OperandKernelOf(const CompiledCall& inCall)
{
	using Kernel = CompiledCall::OperandKernel;
	if (!inCall.fKernel || inCall.fCommand == 0 || inCall.fMember || inCall.fChecksBefore)
		return Kernel::kNone;
	switch (inCall.fCommand) {
		case kTextLengthCommand: return Kernel::kTextLength;
		case kMathRoundCommand: return Kernel::kRound;
		case kMathTruncateCommand: return Kernel::kTruncate;
		case kMathAbsoluteCommand: return Kernel::kAbsolute;
		// (In conditions alone: of two texts, its arguments as a planned call's plan reads them.)
		case kTextFindCommand: return inCall.fPlanKernelFirst && inCall.fPlan.size() == 2 ? Kernel::kTextFind : Kernel::kNone;
		case kTextCharacterCodeCommand: return Kernel::kCharacterCode;
		default:
			if (date_kernels::IsDatePartCommand(inCall.fCommand))
				return Kernel::kDatePart;
			return number_kernels::IsFunctionOfOneReal(inCall.fCommand) ? Kernel::kFunction : Kernel::kNone;
	}
}

namespace {

// Whether an expression's operations from inFrom up to its last inTail + 1 are an fOperandKernel
// call and its arguments, all read where they are (their loads lent, passed over), but for one
// that may be a character of a variable's text at an index that is one operand ("$t[[$i]]", its
// place in outUnitRead as CompiledCall::fUnitRead keeps it); outCall: the call.
bool CallsOperandKernel(const CompiledMethod& inMethod, const CompiledExpression& inExpression, size_t inFrom, size_t inTail, uint8_t& outUnitRead, const CompiledCall*& outCall)
{
	outUnitRead = 0;
	const std::vector<CompiledOperation>& operations = inExpression.fOperations;
	if (operations.size() < inFrom + inTail + 2 || inExpression.fHasNestedCalls)
		return false;
	const size_t size = operations.size() - inTail; // the call at size - 2, what takes its result next
	const CompiledOperation& made = operations[size - 2];
	if (made.fCode != Instruction::kCall || made.fOperand.fIndex >= inMethod.fCalls.size())
		return false;
	const CompiledCall& call = *inMethod.fCalls[made.fOperand.fIndex];
	const uint32_t count = made.fOperator;
	if (OperandKernelOf(call) == CompiledCall::OperandKernel::kNone || call.fNested || count < 1 || count > 2 || size - 2 - inFrom > count + 1)
		return false;
	const uint32_t all = (1u << count) - 1;
	uint32_t unit = 0; // the argument that is a character read, a bit
	for (size_t i = inFrom; i + 2 < size; ++i) {
		const CompiledOperation& lent = operations[i];
		if (lent.fCode == Instruction::kLoad && lent.fLent && lent.fTarget >= made.fTarget && lent.fTarget < made.fTarget + count)
			continue;
		// The character read: its index loaded alone into the register it reads, the unit into
		// an argument's register (a planned call's read as a value there).
		if (unit != 0 || i + 3 >= size || (call.fPlanKernelFirst && !call.fPlanValuesOnly))
			return false;
		const CompiledOperation& read = operations[i + 1];
		const CompiledSource source = lent.fOperand.fSource;
		if (lent.fCode != Instruction::kLoad || lent.fLent || lent.fMinus || lent.fOperator != OpMultiply ||
			(source != CompiledSource::kVariable && source != CompiledSource::kParameter && source != CompiledSource::kConstant) || read.fCode != Instruction::kCharacter ||
			read.fOperand.fSource != CompiledSource::kVariable || read.fMinus || read.fOperator != OpMultiply || read.fMember != lent.fTarget || read.fTarget < made.fTarget ||
			read.fTarget >= made.fTarget + count || i + 2 > 0xFE)
			return false;
		unit = 1u << (read.fTarget - made.fTarget);
		outUnitRead = uint8_t(i + 2);
		++i;
	}
	outCall = &call;
	return call.fPlanKernelFirst ? call.fPlan.size() == count && ((call.fPlanConstants | call.fLoneVariables | unit) & all) == all && ((call.fPlanConstants | call.fLoneVariables) & unit) == 0
								 : ((call.fLentMask | unit) & all) == all && (call.fLentMask & unit) == 0;
}

// Whether an operation takes the call's result into register 0 as it stands, or (kCombine)
// combined with what the register holds.
bool TakesCallResult(const CompiledOperation& inOperation, const CompiledCall& inCall, Instruction inCode)
{
	return inOperation.fCode == inCode && inOperation.fTarget == 0 && !inOperation.fMinus && inOperation.fOperand.fSource == CompiledSource::kCallResult && inOperation.fOperand.fIndex == inCall.fOrdinal;
}

} // namespace

bool EndsWithOperandKernel(const CompiledMethod& inMethod, const CompiledExpression& inExpression, size_t inTail, uint8_t& outUnitRead)
{
	const CompiledCall* call = nullptr;
	return CallsOperandKernel(inMethod, inExpression, 0, inTail, outUnitRead, call) && TakesCallResult(inExpression.fOperations[inExpression.fOperations.size() - inTail - 1], *call, Instruction::kLoad);
}

bool UpdatesByOperandKernel(const CompiledMethod& inMethod, const CompiledExpression& inValue, uint16_t inSlot, uint8_t& outUnitRead)
{
	const std::vector<CompiledOperation>& operations = inValue.fOperations;
	const CompiledCall* call = nullptr;
	if (operations.empty() || !CallsOperandKernel(inMethod, inValue, 1, 0, outUnitRead, call))
		return false;
	const CompiledOperation& load = operations[0];
	const CompiledOperation& combine = operations.back();
	return load.fCode == Instruction::kLoad && load.fTarget == 0 && !load.fMinus && !load.fLent && load.fOperator == OpMultiply && load.fOperand.fSource == CompiledSource::kVariable &&
		load.fOperand.fIndex == inSlot && TakesCallResult(combine, *call, Instruction::kCombine) && (combine.fOperator == OpPlus || combine.fOperator == OpMinus || combine.fOperator == OpMultiply);
}

// Whether a condition is an fOperandKernel call's value (EndsWithOperandKernel) compared with a
// real constant: ConditionRoad::kOperandKernel.
bool ComparesOperandKernel(const CompiledMethod& inMethod, const CompiledExpression& inCondition, uint8_t& outUnitRead)
{
	if (!EndsWithOperandKernel(inMethod, inCondition, 1, outUnitRead))
		return false;
	const CompiledOperation& compare = inCondition.fOperations.back();
	return compare.fCode == Instruction::kCombine && compare.fTarget == 0 && !compare.fMinus && operators::IsComparisonOperator(compare.fOperator) && compare.fOperand.fSource == CompiledSource::kConstant &&
		inMethod.GetConstant(compare.fOperand.fIndex).fKind == lkReal;
}

// Whether a call operation runs its command's kernel (DecideStep's kKernelCall).
bool IsKernelStepCall(const CompiledMethod& inMethod, const CompiledOperation& inCall)
{
	if (inCall.fCode != Instruction::kCall || inCall.fOperand.fIndex >= inMethod.fCalls.size())
		return false;
	const CompiledCall& call = *inMethod.fCalls[inCall.fOperand.fIndex];
	return call.fKernel && !call.fPlanKernelFirst && call.fCommand != 0 && !call.fNested && inCall.fOperator >= 1 && inCall.fOperator <= kMaxKernelArguments;
}

// Whether operation inAt loads an argument that the kernel call it is given to reads where it
// is (its register among those of the first call past it that holds it, lent there).
bool IsLentToKernel(const CompiledMethod& inMethod, const std::vector<CompiledOperation>& inOperations, size_t inAt)
{
	const CompiledOperation& load = inOperations[inAt];
	if (load.fCode != Instruction::kLoad || !load.fLent)
		return false;
	for (size_t i = inAt + 1; i < inOperations.size(); ++i) {
		const CompiledOperation& call = inOperations[i];
		if (call.fCode != Instruction::kCall || load.fTarget < call.fTarget || load.fTarget >= call.fTarget + call.fOperator)
			continue;
		const uint32_t argument = uint32_t(load.fTarget - call.fTarget);
		return IsKernelStepCall(inMethod, call) && ((inMethod.fCalls[call.fOperand.fIndex]->fLentMask >> argument) & 1) != 0;
	}
	return false;
}

// See CompiledExpression::fReals.
bool TakesRealsAlone(const CompiledMethod& inMethod, const CompiledExpression& inExpression)
{
	const std::vector<CompiledOperation>& operations = inExpression.fOperations;
	if (operations.empty() || inExpression.fHasNestedCalls)
		return false;
	for (size_t i = 0; i < operations.size(); ++i) {
		const CompiledOperation& operation = operations[i];
		if (operation.fCode == Instruction::kMember) {
			// A one-step path: its base a variable or a parameter.
			if (inExpression.fHasCalls || operation.fMinus || !operation.fPathEnd || (operation.fOperand.fSource != CompiledSource::kVariable && operation.fOperand.fSource != CompiledSource::kParameter))
				return false;
			continue;
		}
		if (operation.fCode == Instruction::kElement) {
			// Combined next into another register, or copied into one that a real constant is
			// combined into next: a long element meets a real there, and is widened to one as the
			// operators widen it.
			if (operation.fMinus || operation.fOperand.fSource != CompiledSource::kVariable || i + 1 >= operations.size())
				return false;
			const CompiledOperation& next = operations[i + 1];
			if (next.fOperand.fSource != CompiledSource::kRegister || next.fOperand.fIndex != operation.fTarget || next.fTarget == operation.fTarget)
				return false;
			if (next.fCode == Instruction::kCombine)
				continue;
			if (next.fCode != Instruction::kLoad || next.fMinus || next.fLent || i + 2 >= operations.size())
				return false;
			const CompiledOperation& after = operations[i + 2];
			if (after.fCode != Instruction::kCombine || after.fMinus || after.fTarget != next.fTarget || after.fOperand.fSource != CompiledSource::kConstant ||
				inMethod.GetConstant(after.fOperand.fIndex).fKind != lkReal)
				return false;
			continue;
		}
		if (operation.fMinus || (operation.fCode != Instruction::kLoad && operation.fCode != Instruction::kCombine && operation.fCode != Instruction::kCall))
			return false;
		if (operation.fCode == Instruction::kCall)
			continue;
		// (A kernel reads a lent constant as it is, of any kind.)
		if (operation.fOperand.fSource == CompiledSource::kConstant && inMethod.GetConstant(operation.fOperand.fIndex).fKind != lkReal && !IsLentToKernel(inMethod, operations, i))
			return false;
		if (operation.fCode == Instruction::kLoad)
			continue;
		const uBYTE op = operation.fOperator;
		if (operators::IsComparisonOperator(op)) {
			if (i + 1 != operations.size() || operation.fTarget != 0)
				return false;
		} else if (op != OpPlus && op != OpMinus && op != OpMultiply && op != OpDivide && op != OpModulo) {
			return false;
		}
	}
	return true;
}

// See CompiledExpression::fLoneElement: the index loaded into a register, the element read
// there, then copied into register 0.
bool IsLoneElement(const CompiledExpression& inExpression)
{
	const std::vector<CompiledOperation>& operations = inExpression.fOperations;
	if (operations.size() != 3 || inExpression.fHasCalls)
		return false;
	const CompiledOperation& index = operations[0];
	const CompiledOperation& element = operations[1];
	const CompiledOperation& copy = operations[2];
	const CompiledSource source = index.fOperand.fSource;
	return index.fCode == Instruction::kLoad && !index.fMinus && index.fOperator == OpMultiply && !index.fLent &&
		(source == CompiledSource::kVariable || source == CompiledSource::kParameter || source == CompiledSource::kConstant) && element.fCode == Instruction::kElement &&
		!element.fMinus && element.fOperand.fSource == CompiledSource::kVariable && element.fTarget == index.fTarget && copy.fCode == Instruction::kLoad && !copy.fMinus &&
		copy.fOperator == OpMultiply && !copy.fLent && copy.fTarget == 0 && copy.fOperand.fSource == CompiledSource::kRegister && copy.fOperand.fIndex == element.fTarget &&
		element.fTarget != 0;
}

bool IsQuickIndex(const CompiledMethod& inMethod, const CompiledExpression& inExpression)
{
	const std::vector<CompiledOperation>& operations = inExpression.fOperations;
	const CompiledExpression::Shape shape = inExpression.fShape;
	if (operations.empty() || inExpression.fHasCalls || (shape != CompiledExpression::Shape::kOperand && shape != CompiledExpression::Shape::kConstants))
		return false;
	const CompiledOperation& load = operations[0];
	const CompiledSource source = load.fOperand.fSource;
	if (load.fCode != Instruction::kLoad || load.fMinus || load.fLent || load.fTarget != 0 || load.fOperator != OpMultiply ||
		(source != CompiledSource::kVariable && source != CompiledSource::kParameter && source != CompiledSource::kConstant))
		return false;
	for (size_t i = 1; i < operations.size(); ++i) {
		const CompiledOperation& step = operations[i];
		const uBYTE op = step.fOperator;
		if (step.fCode != Instruction::kCombine || step.fMinus || step.fTarget != 0 || step.fOperand.fSource != CompiledSource::kConstant || (op != OpPlus && op != OpMinus && op != OpMultiply) ||
			inMethod.GetConstant(step.fOperand.fIndex).fKind != lkReal)
			return false;
	}
	return true;
}

// Whether a quick index is an operand plus or minus whole constants (CompiledExpression::
// fWholeOffsetIndex), the sum of which fits its first operation's fMember; outOffset that sum.
bool IsWholeOffsetIndex(const CompiledMethod& inMethod, const CompiledExpression& inExpression, int16_t& outOffset)
{
	const std::vector<CompiledOperation>& operations = inExpression.fOperations;
	if (!inExpression.fQuickIndex || (operations[0].fOperand.fSource != CompiledSource::kVariable && operations[0].fOperand.fSource != CompiledSource::kParameter))
		return false;
	// The sum as the reals make it: exact, the constants and every partial sum being small wholes.
	double offset = 0;
	for (size_t i = 1; i < operations.size(); ++i) {
		const CompiledOperation& step = operations[i];
		const CompiledConstant& constant = inMethod.GetConstant(step.fOperand.fIndex);
		if ((step.fOperator != OpPlus && step.fOperator != OpMinus) || double(constant.fNearest) != constant.fReal || std::fabs(constant.fReal) > 16384)
			return false;
		operators::CombineReals(offset, constant.fReal, step.fOperator);
		if (std::fabs(offset) > 16384)
			return false;
	}
	outOffset = int16_t(offset);
	return true;
}

// Whether a kAssignElement line copies an element of its array to another place of it at an
// offset from the same index ("$a{$j+1}:=$a{$j}", CompiledLine::fCopiesOwnElement): the index
// an fWholeOffsetIndex operand, the value a lone element of the same array at that operand.
bool CopiesOwnElement(const CompiledLine& inLine)
{
	if (inLine.fKind != CompiledLineKind::kAssignElement || !inLine.fEnd.fWholeOffsetIndex || !inLine.fValue.fLoneElement)
		return false;
	const CompiledOperand& index = inLine.fEnd.fOperations[0].fOperand;
	const CompiledOperand& from = inLine.fValue.fOperations[0].fOperand;
	const CompiledOperand& array = inLine.fValue.fOperations[1].fOperand;
	return from.fSource == index.fSource && from.fIndex == index.fIndex && array.fIndex == inLine.fSlot;
}

// No operation of the expression can run code or change a variable: its calls are commands
// that change nothing or only make a value, and it reads no property (an object of its own
// implementation may run code to give one) nor a pointer's variable.
bool OperationRunsNoCode(const CompiledMethod& inMethod, const CompiledOperation& inOperation)
{
	switch (inOperation.fCode) {
		case Instruction::kClear:
		case Instruction::kLoad:
		case Instruction::kCombine:
		case Instruction::kElement:
			return true;
		case Instruction::kCall: {
			const CompiledCall& call = *inMethod.fCalls[inOperation.fOperand.fIndex];
			return !call.fMember && call.fCommand != 0 && call.fBodyAlone;
		}
		default:
			return false;
	}
}

bool RunsNoCode(const CompiledMethod& inMethod, const CompiledExpression& inExpression)
{
	for (const CompiledOperation& operation : inExpression.fOperations)
		if (!OperationRunsNoCode(inMethod, operation))
			return false;
	return true;
}

// An expression a For each body may evaluate while its variable borrows its element: it runs no
// code (as RunsNoCode) and reads properties only of the loop variable itself, one step deep.
// The variable borrows only plain objects (no implementation that could run code to give a
// property), and a plain object's property is a value it holds.
bool ReadsForBorrow(const CompiledMethod& inMethod, const CompiledExpression& inExpression, uint16_t inLoopSlot)
{
	for (const CompiledOperation& operation : inExpression.fOperations) {
		const bool readsLoopVariable = operation.fCode == Instruction::kMember && operation.fOperand.fSource == CompiledSource::kVariable &&
			operation.fOperand.fIndex == inLoopSlot && operation.fPathEnd;
		if (!readsLoopVariable && !OperationRunsNoCode(inMethod, operation))
			return false;
	}
	return true;
}

namespace {

// "array_elements_insert($a;...)" or "array_elements_delete($a;...)" of a local array other than
// the loop variable, its other arguments values that run no code nor read more than
// ReadsForBorrow reads: the edit changes that array alone and runs no code.
bool EditsOtherLocalArray(const CompiledMethod& inMethod, const CompiledLine& inLine, uint16_t inLoopSlot)
{
	const CompiledCommandLine* const command = inLine.fCommand.get();
	if (!command || (command->fCommand != kArrayInsertCommand && command->fCommand != kArrayDeleteCommand) || command->fArguments.empty())
		return false;
	const uint16_t array = command->fArguments[0].fSlot;
	if (array == kNoSlot || array == inLoopSlot || inMethod.GetSlotScope(array) != kLocalScope)
		return false;
	for (size_t i = 1; i < command->fArguments.size(); ++i)
		if (command->fArguments[i].fSlot == inLoopSlot || command->fArguments[i].fOperator != 0xFF)
			return false;
	return ReadsForBorrow(inMethod, inLine.fValue, inLoopSlot);
}

} // namespace

// A For each whose body (the lines up to its End for each) is only If and Else lines, ends of
// blocks, assignments of other locals and of elements of other local arrays, each compiled, on
// values that run no code, and edits of other local arrays: nothing the body does can write the
// loop variable, keep a reference taken from it that outlives a copy, or change a collection
// (see CompiledLine::fBorrowsElement).
bool BodyLetsElementBorrow(const CompiledMethod& inMethod, size_t inAt)
{
	const CompiledLine& header = inMethod.fLines[inAt];
	const uint16_t slot = header.fSlot;
	if (slot == kNoSlot || inMethod.GetSlotScope(slot) != kLocalScope || !header.fValue.IsEmpty() || header.fJump <= int32_t(inAt + 1) ||
		size_t(header.fJump) > inMethod.fLines.size())
		return false;
	for (size_t at = inAt + 1; at + 1 < size_t(header.fJump); ++at) {
		const CompiledLine& line = inMethod.fLines[at];
		switch (line.fKind) {
			case CompiledLineKind::kNothing:
			case CompiledLineKind::kElse:
				break;
			case CompiledLineKind::kIf:
			case CompiledLineKind::kIfParameter:
			case CompiledLineKind::kIfMembers:
			case CompiledLineKind::kIfMemberCompared:
				if (line.fValue.IsEmpty() || !ReadsForBorrow(inMethod, line.fValue, slot))
					return false;
				break;
			case CompiledLineKind::kAssignVariable:
			case CompiledLineKind::kUpdateVariable:
			case CompiledLineKind::kUpdateByMember:
				if (line.fSlot == slot || inMethod.GetSlotScope(line.fSlot) != kLocalScope || line.fValue.IsEmpty() || !ReadsForBorrow(inMethod, line.fValue, slot))
					return false;
				break;
			case CompiledLineKind::kAssignElement:
				// An element of another local array: the store keeps a copy with a reference of
				// its own, as an assignment does.
				if (line.fSlot == slot || inMethod.GetSlotScope(line.fSlot) != kLocalScope || line.fEnd.IsEmpty() || line.fValue.IsEmpty() || !ReadsForBorrow(inMethod, line.fEnd, slot) ||
					!ReadsForBorrow(inMethod, line.fValue, slot))
					return false;
				break;
			case CompiledLineKind::kCommand:
				if (!EditsOtherLocalArray(inMethod, line, slot))
					return false;
				break;
			default:
				return false;
		}
	}
	return true;
}

// About how many units a text begun by a constant (see Instruction::kStartTextConstant) holds
// once the + that follow on its register have added to it: the text constants' own, a few for
// any other operand.
uint16_t StartedTextUnits(const CompiledMethod& inMethod, const CompiledExpression& inExpression, size_t inAt)
{
	constexpr size_t kOtherUnits = 8;
	constexpr size_t kMostUnits = 4096;
	const std::vector<CompiledOperation>& operations = inExpression.fOperations;
	const uint16_t target = operations[inAt].fTarget;
	auto units = [&](const CompiledOperand& inOperand) {
		if (inOperand.fSource != CompiledSource::kConstant || !inMethod.GetConstant(inOperand.fIndex).IsText())
			return kOtherUnits;
		return size_t(inMethod.GetConstant(inOperand.fIndex).fPascal[0]);
	};
	size_t total = units(operations[inAt].fOperand);
	for (size_t i = inAt + 1; i < operations.size() && total < kMostUnits; ++i) {
		const CompiledOperation& operation = operations[i];
		if (operation.fOperand.fSource == CompiledSource::kRegister && operation.fOperand.fIndex == target)
			break;
		if (operation.fTarget != target)
			continue;
		if (operation.fCode != Instruction::kCombine || operation.fOperator != OpPlus || operation.fMinus)
			break;
		total += units(operation.fOperand);
	}
	return uint16_t(std::min(total, kMostUnits));
}

// A kCommand line an edit's step may take (CompiledLine::fArrayEdit).
bool IsArrayEditLine(const CompiledLine& inLine)
{
	const CompiledCommandLine& command = *inLine.fCommand;
	const std::vector<CompiledCommandLine::Argument>& arguments = command.fArguments;
	if ((command.fCommand != kArrayInsertCommand && command.fCommand != kArrayDeleteCommand) || arguments.size() < 2 || arguments.size() > 3 || arguments[0].fSlot == kNoSlot)
		return false;
	for (const CompiledCommandLine::Argument& argument : arguments)
		if (argument.fOperator != CommandArgument::kNoOperatorArgument)
			return false;
	const CompiledExpression& values = inLine.fValue;
	return !values.fHasNestedCalls && (!values.fHasCalls || values.fArraySizes == CompiledExpression::ArraySizes::kAlone);
}

// An fArrayEdit line whose place is its array's own count alone or with a constant
// (CompiledCommandLine::fAtOwnSize).
bool IsEditAtOwnSize(const CompiledMethod& inMethod, const CompiledLine& inLine)
{
	const std::vector<CompiledCommandLine::Argument>& arguments = inLine.fCommand->fArguments;
	const CompiledExpression& values = inLine.fValue;
	if (!values.fOneSize || arguments.size() != 2 || values.fOperations.size() < 2)
		return false;
	const CompiledCommandLine::Argument& second = arguments[1];
	const CompiledOperation* const operations = values.fOperations.data();
	const CompiledCall& call = *inMethod.fCalls[operations[0].fOperand.fIndex];
	return second.fSlot == kNoSlot && second.fConstant == kNoSlot && second.fRegister == operations[1].fTarget && !call.fPlan.empty() && call.fPlan[0].fSlot == arguments[0].fSlot;
}

static_assert(kMaxRegisters * sizeof(LanguageValue) <= UINT16_MAX, "a register's place in bytes fits an operation's 16 bits");

void DecideSteps(const CompiledMethod& inMethod, CompiledExpression& ioExpression)
{
	bool sizes = ioExpression.fHasCalls && !ioExpression.fHasNestedCalls;
	for (size_t i = 0; i < ioExpression.fOperations.size(); ++i) {
		CompiledOperation& operation = ioExpression.fOperations[i];
		operation.fStep = DecideStep(inMethod, ioExpression, i);
		operation.fTargetBytes = uint16_t(operation.fTarget * sizeof(LanguageValue));
		if (operation.fStep == Instruction::kStartTextConstant)
			operation.fMember = StartedTextUnits(inMethod, ioExpression, i);
		if (operation.fCode == Instruction::kCall) {
			const CompiledCall& call = *inMethod.fCalls[operation.fOperand.fIndex];
			sizes = sizes && operation.fStep == Instruction::kArrayCall && call.fCommand == kArraySizeCommand && call.fPlan.size() == 1 && !call.fInArgument;
		}
	}
	const std::vector<CompiledOperation>& operations = ioExpression.fOperations;
	const bool comparesOne = sizes && operations.size() == 3 && operations[0].fCode == Instruction::kCall && operations[1].fCode == Instruction::kLoad &&
		operations[1].fTarget == 0 && !operations[1].fMinus && operations[1].fOperand.fSource == CompiledSource::kCallResult &&
		operations[1].fOperand.fIndex == inMethod.fCalls[operations[0].fOperand.fIndex]->fOrdinal && operations[2].fCode == Instruction::kCombine && operations[2].fTarget == 0 &&
		!operations[2].fMinus && operators::IsComparisonOperator(operations[2].fOperator) && operations[2].fOperand.fSource == CompiledSource::kConstant &&
		inMethod.GetConstant(operations[2].fOperand.fIndex).fKind == lkReal;
	using Sizes = CompiledExpression::ArraySizes;
	ioExpression.fArraySizes = comparesOne ? Sizes::kComparesOne : sizes ? Sizes::kAlone : Sizes::kNone;
	const size_t size = operations.size();
	const bool oneSize = sizes && (size == 2 || size == 3) && operations[0].fCode == Instruction::kCall && operations[1].fCode == Instruction::kLoad && !operations[1].fMinus &&
		operations[1].fOperand.fSource == CompiledSource::kCallResult && operations[1].fOperand.fIndex == inMethod.fCalls[operations[0].fOperand.fIndex]->fOrdinal;
	const CompiledOperation* const combine = size == 3 ? &operations[2] : nullptr;
	ioExpression.fOneSize = oneSize &&
		(!combine ||
			(combine->fCode == Instruction::kCombine && combine->fTarget == operations[1].fTarget && combine->fOperand.fSource == CompiledSource::kConstant && (combine->fOperator == OpPlus || combine->fOperator == OpMinus) &&
				(inMethod.GetConstant(combine->fOperand.fIndex).fKind == lkLongInteger || inMethod.GetConstant(combine->fOperand.fIndex).fKind == lkReal)));
}

// "$x:=$x+$o.name" (or -, *): the variable loaded, the property read into another register and
// combined with it.
bool IsUpdateByMember(const CompiledLine& inLine)
{
	const std::vector<CompiledOperation>& operations = inLine.fValue.fOperations;
	if (operations.size() != 3)
		return false;
	const CompiledOperation& load = operations[0];
	const CompiledOperation& member = operations[1];
	const CompiledOperation& combine = operations[2];
	const uBYTE op = combine.fOperator;
	return load.fRealStep == Instruction::kRealLoadVariable && load.fTarget == 0 && load.fOperand.fIndex == inLine.fSlot && member.fRealStep == Instruction::kRealMember &&
		member.fTarget != 0 && combine.fCode == Instruction::kCombine && combine.fOperand.fSource == CompiledSource::kRegister && combine.fTarget == 0 && combine.fOperand.fIndex == member.fTarget && !combine.fMinus &&
		(op == OpPlus || op == OpMinus || op == OpMultiply);
}

// "(a*b)%c": a leading parenthesis of loads and combines of no register is worked out in the
// register its value is copied to, and the copy dropped. The value is the one the copy gave,
// so every road reads the shorter list alike; nested ones ("((a+b)*c)-d") fold one by one.
void FoldLeadingParenthesis(CompiledExpression& ioExpression)
{
	std::vector<CompiledOperation>& operations = ioExpression.fOperations;
	// An operation of the parenthesis: a clear, or a load or combine of no register nor call.
	auto flat = [](const CompiledOperation& inOperation, uint16_t inTarget) {
		if (inOperation.fTarget != inTarget)
			return false;
		if (inOperation.fCode == Instruction::kClear)
			return true;
		const CompiledSource source = inOperation.fOperand.fSource;
		return (inOperation.fCode == Instruction::kLoad || inOperation.fCode == Instruction::kCombine) && source != CompiledSource::kRegister && source != CompiledSource::kCallResult;
	};
	while (operations.size() > 1) {
		const uint16_t inner = operations[0].fTarget;
		size_t at = 0;
		while (at < operations.size() && flat(operations[at], inner))
			++at;
		if (at == 0 || at == operations.size())
			return;
		const CompiledOperation& copy = operations[at];
		if (copy.fCode != Instruction::kLoad || copy.fOperator != OpMultiply || copy.fMinus || copy.fLent || copy.fOperand.fSource != CompiledSource::kRegister ||
			copy.fOperand.fIndex != inner || copy.fTarget + 1 != inner)
			return;
		const uint16_t outer = copy.fTarget;
		for (size_t i = 0; i < at; ++i)
			operations[i].fTarget = outer;
		operations.erase(operations.begin() + std::ptrdiff_t(at));
	}
}

CompiledExpression::Shape ShapeOf(const CompiledMethod& inMethod, const CompiledExpression& inExpression)
{
	const std::vector<CompiledOperation>& operations = inExpression.fOperations;
	if (!inExpression.fReals || inExpression.fHasCalls)
		return CompiledExpression::Shape::kNone;
	for (const CompiledOperation& operation : operations)
		if (operation.fCode == Instruction::kMember)
			return CompiledExpression::Shape::kMembers;
	const CompiledOperation& load = operations[0];
	if (load.fCode != Instruction::kLoad || load.fTarget != 0 || load.fOperand.fSource == CompiledSource::kRegister)
		return CompiledExpression::Shape::kGeneral;
	if (operations.size() == 1)
		return CompiledExpression::Shape::kOperand;
	for (size_t i = 1; i < operations.size(); ++i)
		if (operations[i].fCode != Instruction::kCombine || operations[i].fTarget != 0 || operations[i].fOperand.fSource != CompiledSource::kConstant)
			return CompiledExpression::Shape::kGeneral;
	if (operations.size() == 2 && operators::IsComparisonOperator(operations[1].fOperator))
		return CompiledExpression::Shape::kCompareConstant;
	if (operations.size() == 3 && operations[1].fOperator == OpModulo && operators::IsComparisonOperator(operations[2].fOperator)) {
		const int32_t divisor = inMethod.GetConstant(operations[1].fOperand.fIndex).fNearest;
		if (divisor != 0 && divisor != -1)
			return CompiledExpression::Shape::kRemainderCompare;
	}
	return CompiledExpression::Shape::kConstants;
}

// See CompiledMethod::fPure.
bool IsPure(const CompiledMethod& inMethod)
{
	if (inMethod.GetSlotCount() != 0 || inMethod.GetLineCount() > 0x7FFF)
		return false;
	for (size_t i = 0; i < inMethod.GetConstantCount(); ++i)
		if (inMethod.GetConstant(i).fKind != lkReal)
			return false;
	auto comparesLast = [](const CompiledExpression& inExpression) {
		const CompiledOperation& last = inExpression.fOperations.back();
		return last.fCode == Instruction::kCombine && operators::IsComparisonOperator(last.fOperator);
	};
	for (const auto& call : inMethod.fCalls)
		if (call->fCommand != 0 || call->fMember || call->fInArgument)
			return false; // pure frames call methods only, each on its own
	for (int32_t n = 1; n <= inMethod.GetLineCount(); ++n) {
		const CompiledLine& line = inMethod.GetLine(n);
		for (const CompiledOperation& operation : line.fValue.fOperations) {
			if (operation.fCode == Instruction::kMember)
				return false; // pure frames hold reals only
			if (operation.fCode != Instruction::kCall && operation.fOperand.fSource == CompiledSource::kParameter && operation.fOperand.fIndex >= kDirectCallCells)
				return false; // past the cells a direct call has
		}
		switch (line.fKind) {
			case CompiledLineKind::kNothing:
			case CompiledLineKind::kElse:
				break;
			case CompiledLineKind::kIf:
			case CompiledLineKind::kIfParameter:
				if (!line.fValue.fReals || line.fValue.fHasCalls || !comparesLast(line.fValue))
					return false;
				break;
			case CompiledLineKind::kAssignParameter:
				if (!line.fValue.fReals || comparesLast(line.fValue) || line.fSlot >= kMaxCallArguments + 1)
					return false;
				break;
			default:
				return false;
		}
	}
	return true;
}

// A pure method's expression as its frames run it.
std::vector<PureOperation> PureOperationsOf(const CompiledMethod& inMethod, const CompiledExpression& inExpression)
{
	std::vector<PureOperation> steps;
	const std::vector<CompiledOperation>& operations = inExpression.fOperations;
	for (size_t i = 0; i < operations.size(); ++i) {
		const CompiledOperation& operation = operations[i];
		PureOperation step;
		step.fOperator = operation.fOperator;
		step.fTarget = uint8_t(operation.fTarget);
		const uint16_t index = operation.fOperand.fIndex;
		if (operation.fCode == Instruction::kCall) {
			step.fStep = Instruction::kPureCall;
			step.fIndex = index;
			step.fResult = inMethod.fCalls[index]->fOrdinal;
			step.fSite = &inMethod.fPureCallSites->fSites[index];
			// "Method($n op constant)": the argument's two steps and the call as one.
			if (step.fOperator == 1 && !steps.empty() && steps.back().fStep == Instruction::kPureParameterWithConstant && steps.back().fTarget == step.fTarget) {
				PureOperation& fused = steps.back();
				fused.fStep = Instruction::kPureCallParameterWithConstant;
				fused.fIndex = step.fIndex;
				fused.fResult = step.fResult;
				fused.fSite = step.fSite;
				continue;
			}
			steps.push_back(step);
			continue;
		}
		const bool combine = operation.fCode == Instruction::kCombine;
		switch (operation.fOperand.fSource) {
			case CompiledSource::kParameter:
				step.fStep = combine ? Instruction::kPureCombineParameter : Instruction::kPureLoadParameter;
				step.fParameter = uint8_t(index);
				break;
			case CompiledSource::kConstant: {
				const CompiledConstant& constant = inMethod.GetConstant(index);
				step.fStep = combine ? Instruction::kPureCombineConstant : Instruction::kPureLoadConstant;
				step.fConstant = constant.fReal;
				step.fNearest = constant.fNearest;
				// "$n op constant" into one register: one step.
				if (combine && !operators::IsComparisonOperator(step.fOperator) && !steps.empty() && steps.back().fStep == Instruction::kPureLoadParameter && steps.back().fTarget == step.fTarget) {
					PureOperation& fused = steps.back();
					fused.fStep = Instruction::kPureParameterWithConstant;
					fused.fOperator = step.fOperator;
					fused.fConstant = step.fConstant;
					fused.fNearest = step.fNearest;
					continue;
				}
				break;
			}
			case CompiledSource::kRegister:
				step.fStep = combine ? Instruction::kPureCombineRegister : Instruction::kPureLoadRegister;
				step.fIndex = index;
				break;
			case CompiledSource::kCallResult: {
				step.fStep = combine ? Instruction::kPureCombineResult : Instruction::kPureLoadResult;
				step.fIndex = index;
				// Read right after its call (as calls are compiled): the call does it.
				PureOperation* call = steps.empty() ? nullptr : &steps.back();
				if (call && (call->fStep == Instruction::kPureCall || call->fStep == Instruction::kPureCallParameterWithConstant) && call->fResult == index && call->fThen == PureOperation::Then::kKeep && !operators::IsComparisonOperator(step.fOperator)) {
					call->fThen = combine ? PureOperation::Then::kCombine : PureOperation::Then::kLoad;
					call->fThenTarget = step.fTarget;
					call->fThenOperator = step.fOperator;
					continue;
				}
				break;
			}
			case CompiledSource::kVariable:
				return {}; // not in a pure method
		}
		steps.push_back(step);
	}
	return steps;
}

// A For each header's iterated expression, after "(" variable ";" up to the ";" or ")" that
// ends it, into ioLine.fStep (without calls: what the run cannot evaluate, the walk evaluates);
// left empty otherwise.
void CompileForEachIterated(MethodCompiler& ioCompiler, const std::vector<const uBYTE*>& inTokens, CompiledLine& ioLine)
{
	if (inTokens.size() < 6 || inTokens[1][0] != TokenOpenParen || inTokens[3][0] != TokenSemicolon)
		return;
	size_t at = 4;
	CompiledExpression expression;
	ioCompiler.StartExpression(false);
	if (ioCompiler.Expression(inTokens, at, expression, 0, false) && at < inTokens.size() && (inTokens[at][0] == TokenSemicolon || inTokens[at][0] == TokenCloseParen))
		ioLine.fStep = std::move(expression);
	ioCompiler.StartExpression(false);
}

// A For each line's While or Until clause, "(" condition ")" after the header's ")" up to the
// line's end, into ioLine.fValue; left empty otherwise. Without calls: what the steps cannot
// evaluate, the walk evaluates again.
void CompileForEachClause(MethodCompiler& ioCompiler, const std::vector<const uBYTE*>& inTokens, CompiledLine& ioLine)
{
	size_t clause = 0;
	int depth = 0;
	for (size_t k = 1; k < inTokens.size() && clause == 0; ++k) {
		if (inTokens[k][0] == TokenOpenParen)
			++depth;
		else if (inTokens[k][0] == TokenCloseParen && --depth == 0)
			clause = k + 1;
	}
	if (clause == 0 || clause + 1 >= inTokens.size() || (inTokens[clause][0] != TokenWhile && inTokens[clause][0] != TokenUntil) || inTokens[clause + 1][0] != TokenOpenParen)
		return;
	size_t at = clause + 1;
	CompiledExpression expression;
	ioCompiler.StartExpression(false);
	if (ioCompiler.Expression(inTokens, at, expression, 0, false) && at == inTokens.size())
		ioLine.fValue = std::move(expression);
	ioCompiler.StartExpression(false);
}

} // namespace compiled::compiler

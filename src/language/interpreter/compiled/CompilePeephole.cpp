#include "language/interpreter/compiled/CompilePeephole.h"

#include "language/interpreter/compiled/CompiledMethod.h"
#include "language/interpreter/Operators.h"
#include "values/tokens/TokenFormat.h"

#include <algorithm>

namespace compiled::compiler {

namespace {

// The operators a fold takes: those of numbers that give a number.
bool FoldsByOperator(uBYTE inOperator)
{
	return inOperator == OpPlus || inOperator == OpMinus || inOperator == OpMultiply || inOperator == OpDivide || inOperator == OpBackslash || inOperator == OpModulo;
}

// The number constant an operation reads (null: another source, or no number).
const CompiledConstant* NumberConstant(const CompiledMethod& inMethod, const CompiledOperation& inOperation)
{
	if (inOperation.fOperand.fSource != CompiledSource::kConstant)
		return nullptr;
	const CompiledConstant& constant = inMethod.GetConstant(inOperation.fOperand.fIndex);
	return constant.IsNumber() ? &constant : nullptr;
}

// A plain first load of a number constant into its register.
bool LoadsNumberConstant(const CompiledMethod& inMethod, const CompiledOperation& inOperation)
{
	return inOperation.fCode == Instruction::kLoad && inOperation.fOperator == OpMultiply && !inOperation.fLent && NumberConstant(inMethod, inOperation);
}

// The constant the walk makes of inLeft (signed as the load signs it) combined with inRight:
// false when the operator gives an error or no number, which the run then meets as the walk does.
bool Fold(const CompiledOperation& inLoad, const CompiledConstant& inLeft, const CompiledOperation& inCombine, const CompiledConstant& inRight, CompiledConstant& outFolded)
{
	const LanguageValue undefined{ lkUndefined, 0, {} };
	LanguageValue left = inLeft.fValue;
	LanguageValue first{ lkUndefined, 0, {} };
	if (ApplyOperator(undefined, left, OpMultiply, first, inLoad.fMinus, nullptr) != 0)
		return false;
	LanguageValue right = inRight.fValue;
	LanguageValue result{ lkUndefined, 0, {} };
	if (ApplyOperator(first, right, inCombine.fOperator, result, inCombine.fMinus, nullptr) != 0 || (result.fKind != lkLongInteger && result.fKind != lkReal)) {
		ClearLanguageValue(result);
		return false;
	}
	outFolded.SetNumber(result);
	return true;
}

uint16_t AddConstant(CompiledMethod& ioMethod, const CompiledConstant& inConstant)
{
	ioMethod.fConstants.push_back(std::make_unique<CompiledConstant>(inConstant));
	return uint16_t(ioMethod.fConstants.size() - 1);
}

// Whether the operation reads register inRegister (as its operand, an index, or the register
// it combines into or reads an element at), or writes it whole (a load or clear of it).
bool ReadsRegister(const CompiledOperation& inOperation, uint16_t inRegister)
{
	if (inOperation.fOperand.fSource == CompiledSource::kRegister && inOperation.fOperand.fIndex == inRegister)
		return true;
	if ((inOperation.fCode == Instruction::kIndex || inOperation.fCode == Instruction::kCharacter) && inOperation.fMember == inRegister)
		return true;
	return inOperation.fTarget == inRegister && inOperation.fCode != Instruction::kLoad && inOperation.fCode != Instruction::kClear;
}

bool WritesRegister(const CompiledOperation& inOperation, uint16_t inRegister)
{
	return inOperation.fTarget == inRegister && (inOperation.fCode == Instruction::kLoad || inOperation.fCode == Instruction::kClear);
}

// Whether nothing from inFrom on reads inRegister before it is written again.
bool DeadFrom(const std::vector<CompiledOperation>& inOperations, size_t inFrom, uint16_t inRegister)
{
	for (size_t i = inFrom; i < inOperations.size(); ++i) {
		if (ReadsRegister(inOperations[i], inRegister))
			return false;
		if (WritesRegister(inOperations[i], inRegister))
			return true;
	}
	// The expression's value is register 0's.
	return inRegister != 0;
}

// "c1 op c2" into one load: true when the pair at inAt was folded (an operand's index holds
// every constant made).
bool FoldPair(CompiledMethod& ioMethod, std::vector<CompiledOperation>& ioOperations, size_t inAt)
{
	CompiledOperation& load = ioOperations[inAt];
	const CompiledOperation& combine = ioOperations[inAt + 1];
	const CompiledConstant* right = NumberConstant(ioMethod, combine);
	if (!LoadsNumberConstant(ioMethod, load) || combine.fCode != Instruction::kCombine || combine.fTarget != load.fTarget || !right || combine.fJoinsNext || !FoldsByOperator(combine.fOperator))
		return false;
	CompiledConstant folded;
	if (ioMethod.fConstants.size() >= 0xFFFF || !Fold(load, *NumberConstant(ioMethod, load), combine, *right, folded))
		return false;
	load.fOperand.fIndex = AddConstant(ioMethod, folded);
	load.fMinus = false;
	ioOperations.erase(ioOperations.begin() + std::ptrdiff_t(inAt + 1));
	return true;
}

// "r2:=c; r1:=r1 op r2" into "r1:=r1 op c": true when the pair at inAt was so taken.
bool TakeConstantOperand(const CompiledMethod& inMethod, std::vector<CompiledOperation>& ioOperations, size_t inAt)
{
	const CompiledOperation& load = ioOperations[inAt];
	CompiledOperation& combine = ioOperations[inAt + 1];
	if (!LoadsNumberConstant(inMethod, load) || load.fMinus || combine.fCode != Instruction::kCombine || combine.fJoinsNext || combine.fOperand.fSource != CompiledSource::kRegister ||
		combine.fOperand.fIndex != load.fTarget || combine.fTarget == load.fTarget || !DeadFrom(ioOperations, inAt + 2, load.fTarget))
		return false;
	combine.fOperand = load.fOperand;
	ioOperations.erase(ioOperations.begin() + std::ptrdiff_t(inAt));
	return true;
}

} // namespace

void FoldConstants(CompiledMethod& ioMethod, CompiledExpression& ioExpression)
{
	std::vector<CompiledOperation>& operations = ioExpression.fOperations;
	if (ioExpression.fHasCalls || std::any_of(operations.begin(), operations.end(), [](const CompiledOperation& inOperation) { return inOperation.fLent; }))
		return;
	for (size_t at = 0; at + 1 < operations.size();) {
		if (FoldPair(ioMethod, operations, at))
			continue; // the folded load may fold with what follows it too
		if (TakeConstantOperand(ioMethod, operations, at)) {
			at = at > 0 ? at - 1 : 0; // the combination may now fold with the load before it
			continue;
		}
		++at;
	}
}

void FoldLineConstants(CompiledMethod& ioMethod, CompiledLine& ioLine)
{
	// The lines whose expressions each end in register 0 and are read there only, nothing
	// kept of their operations' places yet.
	switch (ioLine.fKind) {
		case CompiledLineKind::kAssignVariable:
		case CompiledLineKind::kAssignParameter:
		case CompiledLineKind::kAssignElement:
		case CompiledLineKind::kIf:
		case CompiledLineKind::kWhile:
		case CompiledLineKind::kUntil:
		case CompiledLineKind::kFor:
		case CompiledLineKind::kCaseBranch: break;
		default: return;
	}
	for (CompiledExpression* expression : { &ioLine.fValue, &ioLine.fEnd, &ioLine.fStep })
		FoldConstants(ioMethod, *expression);
}

} // namespace compiled::compiler

#include "language/interpreter/compiled/CompilePeephole.h"

#include "language/interpreter/compiled/CompiledMethod.h"
#include "language/interpreter/compiled/CompiledMethodParts.h"
#include "language/interpreter/OperatorKernels.h"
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

// Whether the value's first operation loads the variable of the line's slot, plainly.
bool LoadsOwnVariable(const CompiledOperation& inLoad, uint16_t inSlot)
{
	return inLoad.fCode == Instruction::kLoad && inLoad.fOperand.fSource == CompiledSource::kVariable && inLoad.fOperand.fIndex == inSlot;
}

// The branches of each Case of in runs of those that fTest fills a row of Row for: the rows of a
// Case of that has any appended to ioRows, its fAt the first one's place past 1 (0: none).
template <typename Row, typename Test>
void MarkBranchRuns(CompiledMethod& ioMethod, std::vector<Row>& ioRows, uint16_t CompiledLine::* inAt, Test inTest)
{
	for (CompiledLine& line : ioMethod.fLines) {
		if (line.fKind != CompiledLineKind::kCaseOf || line.fBranches.size() >= kNoSlot)
			continue;
		std::vector<Row> rows(line.fBranches.size());
		bool any = false;
		for (size_t i = rows.size(); i-- > 0;) {
			const CompiledLine& branch = ioMethod.fLines[size_t(line.fBranches[i] - 1)];
			rows[i].fRunEnd = uint16_t(i);
			if (branch.fKind != CompiledLineKind::kCaseBranch || !inTest(branch, rows[i]))
				continue;
			rows[i].fRunEnd = i + 1 < rows.size() && rows[i + 1].fRunEnd > i + 1 ? rows[i + 1].fRunEnd : uint16_t(i + 1);
			any = true;
		}
		if (any && ioRows.size() + rows.size() < kNoSlot) {
			line.*inAt = uint16_t(ioRows.size() + 1);
			ioRows.insert(ioRows.end(), rows.begin(), rows.end());
		}
	}
}

// A branch comparing a variable with a text constant by = or #.
bool TextBranchOf(const CompiledLine& inBranch, CompiledLine::TextBranch& outRow)
{
	if (!inBranch.fComparesTextConstant)
		return false;
	const std::vector<CompiledOperation>& operations = inBranch.fValue.fOperations;
	outRow.fSlot = operations[0].fOperand.fIndex;
	outRow.fConstant = operations[1].fOperand.fIndex;
	outRow.fEqual = operations[1].fOperator == OpEqual;
	return true;
}

// A branch comparing a variable's, a parameter's or a constant's real (or its remainder) with a
// number constant.
bool NumberBranchOf(const CompiledMethod& inMethod, const CompiledLine& inBranch, CompiledLine::NumberBranch& outRow)
{
	if (!CompiledExpression::ComparesConstant(inBranch.fValue.fShape))
		return false;
	const std::vector<CompiledOperation>& operations = inBranch.fValue.fOperations;
	const CompiledSource source = operations[0].fOperand.fSource;
	if (source != CompiledSource::kVariable && source != CompiledSource::kParameter && source != CompiledSource::kConstant)
		return false;
	const CompiledOperation& comparison = operations.back();
	outRow.fOperand = operations[0].fOperand;
	outRow.fOperator = comparison.fOperator;
	for (int outcome = 0; outcome < 3; ++outcome)
		if (operators::CompareOrdered(outcome, 1, comparison.fOperator))
			outRow.fOutcomes |= uint8_t(1u << outcome);
	outRow.fCompared = inMethod.GetConstant(comparison.fOperand.fIndex).fReal;
	outRow.fComparedWhole = inMethod.GetConstant(comparison.fOperand.fIndex).fNearest;
	if (inBranch.fValue.fShape == CompiledExpression::Shape::kRemainderCompare) {
		outRow.fDivisor = inMethod.GetConstant(operations[1].fOperand.fIndex).fNearest;
		outRow.fComparesWhole = inBranch.fValue.fComparesWhole;
	}
	return true;
}

// The count plus one of an insert's values ("array_size($a)+1"; fOneSize): the constant's kind.
uBYTE CountPlusOneKind(const CompiledMethod& inMethod, const CompiledExpression& inValues)
{
	if (inValues.fOperations.size() != 3)
		return lkUndefined;
	const CompiledOperation& combine = inValues.fOperations[2];
	const CompiledConstant& constant = inMethod.GetConstant(combine.fOperand.fIndex);
	const bool one = constant.fKind == lkReal ? constant.fReal == 1 : constant.fKind == lkLongInteger && constant.fLong == 1;
	return combine.fOperator == OpPlus && !combine.fMinus && one ? constant.fKind : uBYTE(lkUndefined);
}

// The array_size call of an fOneSize expression when it reads inSlot's array and checks nothing
// before it is made.
const CompiledCall* OwnSizeCall(const CompiledMethod& inMethod, const CompiledExpression& inValues, uint16_t inSlot)
{
	if (!inValues.fOneSize || inValues.fHasNestedCalls)
		return nullptr;
	const CompiledCall& call = *inMethod.fCalls[inValues.fOperations[0].fOperand.fIndex];
	return !call.fPlan.empty() && call.fPlan[0].fSlot == inSlot && !call.fChecksBefore && call.fArraySite != kNoSlot ? &call : nullptr;
}

// The pair at inInsert and the line after it, as FuseAppends takes it: the plan made, or false.
bool PlanAppend(const CompiledMethod& inMethod, const CompiledLine& inInsert, const CompiledLine& inStore, CompiledCommandLine::Append& outPlan)
{
	if (inInsert.fKind != CompiledLineKind::kCommand || !inInsert.fArrayEdit || !inInsert.fCommand || inInsert.fCommand->fCommand != kArrayInsertCommand || !inInsert.fCommand->fAtOwnSize ||
		inInsert.fDispatch != uint8_t(CompiledLineKind::kCommand) || inInsert.fCommand->fArraySite == kNoSlot)
		return false;
	const uint16_t slot = inInsert.fCommand->fArguments[0].fSlot;
	const CompiledCall* const size = OwnSizeCall(inMethod, inInsert.fValue, slot);
	const uBYTE kind = CountPlusOneKind(inMethod, inInsert.fValue);
	if (!size || kind == lkUndefined)
		return false;
	// The store: the new count alone as its index, a lone variable (not the array) or parameter
	// loaded as it stands as its value.
	const CompiledExpression& value = inStore.fValue;
	if (inStore.fKind != CompiledLineKind::kAssignElement || inStore.fSlot != slot || value.fHasCalls || value.fShape != CompiledExpression::Shape::kOperand || value.fOperations.size() != 1)
		return false;
	const CompiledOperation& load = value.fOperations[0];
	const CompiledOperand& operand = load.fOperand;
	const CompiledCall* const index = inStore.fEnd.fOperations.size() == 2 ? OwnSizeCall(inMethod, inStore.fEnd, slot) : nullptr;
	if (!index || load.fCode != Instruction::kLoad || load.fMinus || load.fOperator != OpMultiply || load.fLent ||
		!(operand.fSource == CompiledSource::kParameter || (operand.fSource == CompiledSource::kVariable && operand.fIndex != slot)))
		return false;
	outPlan.fSizeSite = size->fArraySite;
	outPlan.fIndexSite = index->fArraySite;
	outPlan.fSitesEnd = uint16_t(std::max({ inInsert.fCommand->fArraySite, size->fArraySite, index->fArraySite }) + 1);
	outPlan.fPositionKind = kind;
	outPlan.fAfterLocals = size->fAfterLocals || index->fAfterLocals;
	outPlan.fAppended = operand;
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

void MarkInPlaceUpdates(const CompiledMethod& inMethod, CompiledLine& ioLine)
{
	const std::vector<CompiledOperation>& operations = ioLine.fValue.fOperations;
	const uint16_t slot = ioLine.fSlot;
	ioLine.fValue.fReadsTarget = std::any_of(operations.begin(), operations.end(), [slot](const CompiledOperation& inOperation) {
		return inOperation.fOperand.fSource == CompiledSource::kVariable && inOperation.fOperand.fIndex == slot;
	});
	// "$x:="text"": the constant stored in one step (CompiledRun::StoreTextConstant).
	if (operations.size() == 1 && operations[0].fCode == Instruction::kLoad && operations[0].fOperand.fSource == CompiledSource::kConstant && inMethod.GetConstant(operations[0].fOperand.fIndex).IsText())
		ioLine.fAppendsToTarget = true;
	if (operations.size() != 2 || !LoadsOwnVariable(operations[0], slot))
		return;
	const CompiledOperation& load = operations[0];
	const CompiledOperation& combine = operations[1];
	const uBYTE op = combine.fOperator;
	const CompiledOperand& by = combine.fOperand;
	ioLine.fAppendsToTarget = op == OpPlus && !combine.fMinus && by.fSource != CompiledSource::kRegister && !(by.fSource == CompiledSource::kVariable && by.fIndex == slot);
	// By a number literal, a parameter or another variable.
	const bool updates = load.fTarget == 0 && combine.fCode == Instruction::kCombine && combine.fTarget == 0 && !combine.fMinus && (op == OpPlus || op == OpMinus || op == OpMultiply);
	if (updates && by.fSource == CompiledSource::kConstant && inMethod.GetConstant(by.fIndex).IsNumber()) {
		ioLine.fUpdatesNumber = true;
		ioLine.fUpdateOperator = op;
		ioLine.fUpdateConstant = &inMethod.GetConstant(by.fIndex);
	} else if (updates && (by.fSource == CompiledSource::kParameter || (by.fSource == CompiledSource::kVariable && by.fIndex != slot))) {
		ioLine.fKind = CompiledLineKind::kUpdateVariable;
		ioLine.fUpdateOperator = op;
	}
}

void MarkJoins(CompiledExpression& ioExpression)
{
	auto& operations = ioExpression.fOperations;
	for (size_t i = 0; i + 1 < operations.size(); ++i) {
		const CompiledOperation& now = operations[i];
		const CompiledOperation& next = operations[i + 1];
		operations[i].fJoinsNext = now.fCode == Instruction::kCombine && now.fOperator == OpPlus && !now.fMinus && next.fCode == Instruction::kCombine && next.fOperator == OpPlus &&
			!next.fMinus && next.fTarget == now.fTarget;
	}
}

void FuseLineComparison(const CompiledMethod& inMethod, CompiledLine& ioLine)
{
	const std::vector<CompiledOperation>& operations = ioLine.fValue.fOperations;
	ioLine.fTwoOperands = ioLine.fValue.fShape == CompiledExpression::Shape::kNone && !ioLine.fValue.fHasCalls && operations.size() == 2 && operations[0].fCode == Instruction::kLoad &&
		operations[1].fCode == Instruction::kCombine;
	if (ioLine.fTwoOperands) {
		const CompiledOperation& first = operations[0];
		const CompiledOperation& second = operations[1];
		ioLine.fComparesTextConstant = first.fOperand.fSource == CompiledSource::kVariable && second.fOperand.fSource == CompiledSource::kConstant &&
			inMethod.GetConstant(second.fOperand.fIndex).IsText() && (second.fOperator == OpEqual || second.fOperator == OpNotEqual) && first.fOperator == OpMultiply &&
			!first.fMinus && !second.fMinus && !first.fLent && first.fTarget == second.fTarget;
	}
	if (ioLine.fKind != CompiledLineKind::kIf)
		return;
	if (ioLine.fValue.fShape == CompiledExpression::Shape::kCompareConstant && operations[0].fOperand.fSource == CompiledSource::kParameter)
		ioLine.fKind = CompiledLineKind::kIfParameter;
	else if (ioLine.fValue.fShape == CompiledExpression::Shape::kMembers)
		ioLine.fKind = IsMemberCompared(inMethod, ioLine.fValue) ? CompiledLineKind::kIfMemberCompared : CompiledLineKind::kIfMembers;
}

bool IsMemberCompared(const CompiledMethod& inMethod, const CompiledExpression& inExpression)
{
	const std::vector<CompiledOperation>& operations = inExpression.fOperations;
	if (operations.size() < 2 || operations.size() > 3 || operations[0].fRealStep != Instruction::kRealMember)
		return false;
	if (operations.size() == 3) {
		const CompiledOperation& load = operations[1];
		if (load.fRealStep != Instruction::kRealLoadRegister || load.fTarget != 0 || load.fOperand.fIndex != operations[0].fTarget)
			return false;
	} else if (operations[0].fTarget != 0) {
		return false;
	}
	const CompiledOperation& comparison = operations.back();
	if (comparison.fTarget != 0 || comparison.fMinus || !operators::IsComparisonOperator(comparison.fOperator))
		return false;
	switch (comparison.fRealStep) {
		case Instruction::kRealCombineConstant: return inMethod.GetConstant(comparison.fOperand.fIndex).IsNumber();
		case Instruction::kRealCombineVariable:
		case Instruction::kRealCombineParameter: return true;
		default: return false;
	}
}

void FuseCaseBranches(CompiledMethod& ioMethod)
{
	MarkBranchRuns(ioMethod, ioMethod.fTextBranches, &CompiledLine::fTextBranchesAt, TextBranchOf);
	MarkBranchRuns(ioMethod, ioMethod.fNumberBranches, &CompiledLine::fNumberBranchesAt,
		[&ioMethod](const CompiledLine& inBranch, CompiledLine::NumberBranch& outRow) { return NumberBranchOf(ioMethod, inBranch, outRow); });
}

void FuseAppends(CompiledMethod& ioMethod)
{
	// The insert's line goes on to the store's with no line passed (kCommand's own dispatch).
	for (size_t n = 0; n + 1 < ioMethod.fLines.size(); ++n) {
		CompiledLine& insert = ioMethod.fLines[n];
		CompiledCommandLine::Append plan;
		if (!PlanAppend(ioMethod, insert, ioMethod.fLines[n + 1], plan))
			continue;
		const_cast<CompiledCommandLine&>(*insert.fCommand).fAppend = plan;
		insert.fDispatch = CompiledLine::kAppendsElement;
	}
}

} // namespace compiled::compiler

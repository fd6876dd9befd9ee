// The compiler's instruction selection: the kinds an operation likely takes, the step each
// operation runs, comparisons and kind tests.

#include "language/interpreter/compiled/MethodCompiler.h"

#include <cmath>

namespace compiled::compiler {

// The operators whose operands are numbers (or dates and times) whatever else they meet.
bool IsArithmetic(uBYTE inOperator)
{
	return inOperator == OpMinus || inOperator == OpMultiply || inOperator == OpDivide || inOperator == OpModulo || inOperator == OpBackslash;
}

// The kind the call whose result is inResult (made by an operation before inAt) is expected to
// give: a command's as its grammar says (CompiledCall::fResultKind), lkUndefined for the rest.
uBYTE CallResultKindOf(const CompiledMethod& inMethod, const CompiledExpression& inExpression, size_t inAt, uint16_t inResult)
{
	for (size_t j = inAt; j-- > 0;) {
		const CompiledOperation& operation = inExpression.fOperations[j];
		if (operation.fCode == Instruction::kCall && operation.fOperand.fIndex < inMethod.fCalls.size()) {
			const CompiledCall& call = *inMethod.fCalls[operation.fOperand.fIndex];
			if (call.fOrdinal == inResult)
				return call.fResultKind;
		}
	}
	return lkUndefined;
}

// The last operation before inAt that sets register inRegister: its index, or -1 when none
// does or a call's results take the register.
ptrdiff_t LastSettingOf(const std::vector<CompiledOperation>& inOperations, size_t inAt, uint16_t inRegister)
{
	for (size_t j = inAt; j-- > 0;) {
		const CompiledOperation& operation = inOperations[j];
		if (operation.fCode == Instruction::kCall) {
			if (inRegister >= operation.fTarget && inRegister < operation.fTarget + operation.fOperator)
				return -1;
			continue;
		}
		if (operation.fTarget == inRegister)
			return ptrdiff_t(j);
	}
	return -1;
}

// Whether register inRegister, as the operations before inAt leave it, likely holds a number: a
// number constant loaded, a value negated or combined by an arithmetic operator, a sum with a
// number in it.
bool RegisterLikelyNumber(const CompiledMethod& inMethod, const CompiledExpression& inExpression, size_t inAt, uint16_t inRegister, int inDepth)
{
	if (inDepth > 6)
		return false;
	const ptrdiff_t j = LastSettingOf(inExpression.fOperations, inAt, inRegister);
	if (j < 0)
		return false;
	const CompiledOperation& operation = inExpression.fOperations[size_t(j)];
	if (operation.fCode == Instruction::kLoad)
		return operation.fMinus || OperandLikelyNumber(inMethod, inExpression, size_t(j), inDepth + 1);
	if (operation.fCode != Instruction::kCombine)
		return false;
	if (IsArithmetic(operation.fOperator))
		return true;
	// A sum with a text constant in it is a text.
	if (operation.fOperator != OpPlus || OperandLikelyText(inMethod, inExpression, size_t(j)))
		return false;
	return OperandLikelyNumber(inMethod, inExpression, size_t(j), inDepth + 1) || RegisterLikelyNumber(inMethod, inExpression, size_t(j), inRegister, inDepth + 1);
}

bool OperandLikelyNumber(const CompiledMethod& inMethod, const CompiledExpression& inExpression, size_t inAt, int inDepth)
{
	const CompiledOperand& operand = inExpression.fOperations[inAt].fOperand;
	switch (operand.fSource) {
		case CompiledSource::kConstant: return inMethod.GetConstant(operand.fIndex).IsNumber();
		case CompiledSource::kRegister: return RegisterLikelyNumber(inMethod, inExpression, inAt, operand.fIndex, inDepth);
		case CompiledSource::kVariable: return operand.fIndex < inMethod.fLikelyNumbers.size() && inMethod.fLikelyNumbers[operand.fIndex];
		case CompiledSource::kCallResult: {
			const uBYTE kind = CallResultKindOf(inMethod, inExpression, inAt, operand.fIndex);
			return kind == lkReal || kind == lkLongInteger;
		}
		default: return false;
	}
}

// The locals every compiled line assigning them gives a number likely (For's counters among
// them) and no command is handed alone, nor For each sets: CompiledMethod::fLikelyNumbers. A
// hint, not a proof: the walk's lines and pointers may put anything there.
void MarkLikelyNumbers(CompiledMethod& ioMethod)
{
	std::vector<bool>& likely = ioMethod.fLikelyNumbers;
	likely.assign(ioMethod.GetSlotCount(), false);
	std::vector<bool> assigned(ioMethod.GetSlotCount(), false);
	std::vector<bool> refused(ioMethod.GetSlotCount(), false);
	auto refuse = [&](uint16_t inSlot) {
		if (inSlot < refused.size())
			refused[inSlot] = true;
	};
	auto assigns = [](const CompiledLine& inLine) {
		return inLine.fKind == CompiledLineKind::kAssignVariable || inLine.fKind == CompiledLineKind::kUpdateVariable || inLine.fKind == CompiledLineKind::kUpdateByMember;
	};
	for (const CompiledLine& line : ioMethod.fLines) {
		if ((assigns(line) || line.fKind == CompiledLineKind::kFor) && line.fSlot < assigned.size())
			assigned[line.fSlot] = true;
		if (line.fKind == CompiledLineKind::kForEach)
			refuse(line.fSlot);
		if (line.fCommand)
			for (const CompiledCommandLine::Argument& argument : line.fCommand->fArguments)
				refuse(argument.fSlot);
	}
	for (const std::shared_ptr<const CompiledCall>& call : ioMethod.fCalls)
		for (const CompiledCommandLine::Argument& argument : call->fPlan)
			refuse(argument.fSlot);
	for (size_t slot = 0; slot < likely.size(); ++slot)
		likely[slot] = assigned[slot] && !refused[slot] && ioMethod.GetSlotScope(slot) == kLocalScope;
	// Each assignment of a value no number is likely in takes its local out, until none does (or
	// for a bounded number of rounds: the locals left are only expected to hold numbers).
	constexpr int kMostRounds = 16;
	bool changed = true;
	for (int round = 0; changed && round < kMostRounds; ++round) {
		changed = false;
		for (const CompiledLine& line : ioMethod.fLines) {
			if (!assigns(line) || line.fSlot >= likely.size() || !likely[line.fSlot])
				continue;
			const CompiledExpression& value = line.fValue;
			if (value.IsEmpty() || !RegisterLikelyNumber(ioMethod, value, value.fOperations.size(), 0, 0)) {
				likely[line.fSlot] = false;
				changed = true;
			}
		}
	}
}

bool IsTextConstant(const CompiledMethod& inMethod, const CompiledOperand& inOperand)
{
	return inOperand.fSource == CompiledSource::kConstant && inMethod.GetConstant(inOperand.fIndex).IsText();
}

// Whether the operand of operation inAt likely is a text: a text constant, or the result of a
// command whose grammar answers a text.
bool OperandLikelyText(const CompiledMethod& inMethod, const CompiledExpression& inExpression, size_t inAt)
{
	const CompiledOperand& operand = inExpression.fOperations[inAt].fOperand;
	if (operand.fSource == CompiledSource::kCallResult)
		return CallResultKindOf(inMethod, inExpression, inAt, operand.fIndex) == lkUnicodeText;
	return IsTextConstant(inMethod, operand);
}

// Whether register inRegister, as the operations before inAt leave it, likely holds a text: a
// text loaded, or added by + to it or to what it held (a text constant or a command's text).
bool RegisterLikelyText(const CompiledMethod& inMethod, const CompiledExpression& inExpression, size_t inAt, uint16_t inRegister)
{
	const std::vector<CompiledOperation>& operations = inExpression.fOperations;
	for (ptrdiff_t j = LastSettingOf(operations, inAt, inRegister); j >= 0; j = LastSettingOf(operations, size_t(j), inRegister)) {
		const CompiledOperation& operation = operations[size_t(j)];
		if (operation.fCode == Instruction::kLoad)
			return !operation.fMinus && operation.fOperator == OpMultiply && OperandLikelyText(inMethod, inExpression, size_t(j));
		if (operation.fCode != Instruction::kCombine || operation.fOperator != OpPlus || operation.fMinus)
			return false;
		if (OperandLikelyText(inMethod, inExpression, size_t(j)))
			return true;
	}
	return false;
}

// A combination whose operands the compiler expects to be numbers: by an arithmetic operator,
// or by + or a comparison with a number likely on one side.
bool CombinesNumbers(const CompiledMethod& inMethod, const CompiledExpression& inExpression, size_t inAt)
{
	const CompiledOperation& operation = inExpression.fOperations[inAt];
	if (IsArithmetic(operation.fOperator))
		return true;
	if (operation.fOperator != OpPlus && !operators::IsComparisonOperator(operation.fOperator))
		return false;
	return OperandLikelyNumber(inMethod, inExpression, inAt, 0) || RegisterLikelyNumber(inMethod, inExpression, inAt, operation.fTarget, 0);
}

// Whether the next operation on a load's register, past those of its next operand, adds to it
// by + (see Instruction::kStartTextConstant).
bool AddedToNext(const CompiledExpression& inExpression, size_t inAt)
{
	const std::vector<CompiledOperation>& operations = inExpression.fOperations;
	const uint16_t target = operations[inAt].fTarget;
	for (size_t i = inAt + 1; i < operations.size(); ++i) {
		const CompiledOperation& operation = operations[i];
		if (operation.fOperand.fSource == CompiledSource::kRegister && operation.fOperand.fIndex == target)
			return false;
		if (operation.fTarget == target)
			return operation.fCode == Instruction::kCombine && operation.fOperator == OpPlus && !operation.fMinus;
	}
	return false;
}

// Whether the operation after a kElement reads its register at once and only there: a load of
// it as a plain first operand into another register, or a text + or comparison of it into
// another register (see Instruction::kElementForNext).
bool ReadsElementAtOnce(const CompiledMethod& inMethod, const CompiledExpression& inExpression, size_t inAt)
{
	const CompiledOperation& element = inExpression.fOperations[inAt];
	if (element.fOperand.fSource != CompiledSource::kVariable || inAt + 1 >= inExpression.fOperations.size())
		return false;
	const CompiledOperation& next = inExpression.fOperations[inAt + 1];
	if (next.fOperand.fSource != CompiledSource::kRegister || next.fOperand.fIndex != element.fTarget || next.fTarget == element.fTarget || next.fMinus)
		return false;
	if (next.fCode == Instruction::kLoad)
		return DecideStep(inMethod, inExpression, inAt + 1) == Instruction::kLoadRegister;
	return next.fCode == Instruction::kCombine && (next.fOperator == OpPlus || operators::IsComparisonOperator(next.fOperator));
}

// Whether the register the operation at inAt loads is among the arguments of a later call of a
// project method.
bool MethodArgumentAt(const CompiledMethod& inMethod, const CompiledExpression& inExpression, size_t inAt)
{
	const uint16_t target = inExpression.fOperations[inAt].fTarget;
	for (size_t at = inAt + 1; at < inExpression.fOperations.size(); ++at) {
		const CompiledOperation& operation = inExpression.fOperations[at];
		if (operation.fCode != Instruction::kCall || target < operation.fTarget || target >= operation.fTarget + operation.fOperator)
			continue;
		const CompiledCall& call = *inMethod.fCalls[operation.fOperand.fIndex];
		return call.fCommand == 0 && !call.fMember;
	}
	return false;
}

// Whether the load at inAt (a parameter, a local or a call's result into a register of the
// first 32) is next met by the join of texts into its register, with nothing between that reads
// or writes that register or could change the operand: loads and combinations into other
// registers, and calls of commands with a kernel on other registers (each writes its own
// result's cell only). A join of one piece is viewed too, but from a variable where the value
// reads the line's target (the text the line grows in place, which no view takes).
bool ViewedUntilJoin(const CompiledMethod& inMethod, const CompiledExpression& inExpression, size_t inAt)
{
	const CompiledOperation& load = inExpression.fOperations[inAt];
	const uint16_t target = load.fTarget;
	const CompiledSource source = load.fOperand.fSource;
	if (target >= 32 || (source != CompiledSource::kParameter && source != CompiledSource::kCallResult && !(source == CompiledSource::kVariable && inMethod.GetSlotScope(load.fOperand.fIndex) == kLocalScope)))
		return false;
	for (size_t at = inAt + 1; at < inExpression.fOperations.size(); ++at) {
		const CompiledOperation& operation = inExpression.fOperations[at];
		if (operation.fCode == Instruction::kCall) {
			// A planned call may take a variable the plan reads as itself: never between a
			// variable's view and its join.
			const bool kernel = operation.fOperand.fIndex < inMethod.fCalls.size() && inMethod.fCalls[operation.fOperand.fIndex]->fKernel &&
				(!inMethod.fCalls[operation.fOperand.fIndex]->fPlanKernelFirst || source == CompiledSource::kCallResult) && inMethod.fCalls[operation.fOperand.fIndex]->fCommand != 0;
			if (!kernel || (target >= operation.fTarget && target < operation.fTarget + operation.fOperator))
				return false;
			continue;
		}
		if (operation.fCode != Instruction::kLoad && operation.fCode != Instruction::kCombine)
			return false;
		if (operation.fOperand.fSource == CompiledSource::kRegister && operation.fOperand.fIndex == target)
			return false;
		if (operation.fTarget == target)
			return operation.fCode == Instruction::kCombine && operation.fOperator == OpPlus && !operation.fMinus &&
				(operation.fJoinsNext || source == CompiledSource::kCallResult || !inExpression.fReadsTarget);
	}
	return false;
}

// Whether the combination at inAt is the join a kViewForJoin load waits for.
bool JoinsFromView(const CompiledMethod& inMethod, const CompiledExpression& inExpression, size_t inAt)
{
	const CompiledOperation& join = inExpression.fOperations[inAt];
	if (join.fCode != Instruction::kCombine || join.fOperator != OpPlus || join.fMinus)
		return false;
	for (size_t at = inAt; at-- > 0;) {
		const CompiledOperation& operation = inExpression.fOperations[at];
		if (operation.fTarget != join.fTarget)
			continue;
		return operation.fCode == Instruction::kLoad && operation.fOperator == OpMultiply && !operation.fMinus && !operation.fLent && ViewedUntilJoin(inMethod, inExpression, at);
	}
	return false;
}

} // namespace compiled::compiler

namespace compiled {

using namespace compiler;

Instruction DecideStep(const CompiledMethod& inMethod, const CompiledExpression& inExpression, size_t inAt)
{
	const CompiledOperation& inOperation = inExpression.fOperations[inAt];
	const CompiledOperand& operand = inOperation.fOperand;
	// A load's or a combination's step by the operand's source.
	auto bySource = [&](bool inCombine) {
		switch (operand.fSource) {
			case CompiledSource::kRegister: return inCombine ? Instruction::kCombineRegister : Instruction::kLoadRegister;
			case CompiledSource::kVariable: return inCombine ? Instruction::kCombineVariable : Instruction::kLoadVariable;
			case CompiledSource::kParameter: return inCombine ? Instruction::kCombineParameter : Instruction::kLoadParameter;
			case CompiledSource::kCallResult: return inCombine ? Instruction::kCombineCallResult : Instruction::kLoadCallResult;
			case CompiledSource::kConstant: break;
		}
		const CompiledConstant& constant = inMethod.GetConstant(operand.fIndex);
		if (constant.IsText())
			return inCombine ? Instruction::kCombineTextConstant : AddedToNext(inExpression, inAt) ? Instruction::kStartTextConstant : MethodArgumentAt(inMethod, inExpression, inAt) ? Instruction::kLendTextConstant : Instruction::kLoadTextConstant;
		// A load of a constant of a kind not copied as its bytes takes the general road.
		if (!inCombine && constant.fValue.fKind > lkTime)
			return Instruction::kLoad;
		return inCombine ? Instruction::kCombineConstant : Instruction::kLoadConstant;
	};
	switch (inOperation.fCode) {
		case Instruction::kClear: return Instruction::kClear;
		case Instruction::kLoad: {
			if (inOperation.fLent)
				return Instruction::kPassed;
			if (inOperation.fOperator != OpMultiply || inOperation.fMinus)
				return Instruction::kLoad;
			if (ViewedUntilJoin(inMethod, inExpression, inAt))
				return operand.fSource == CompiledSource::kCallResult ? Instruction::kViewResultForJoin : Instruction::kViewForJoin;
			// The key of an index the number path reads: by the general road, where that path
			// takes a text key for the index to read from the variable.
			if (operand.fSource == CompiledSource::kVariable && inAt + 1 < inExpression.fOperations.size() && inExpression.fOperations[inAt + 1].fCode == Instruction::kIndex &&
				inExpression.fOperations[inAt + 1].fMember == inOperation.fTarget && IndexesOnNumbers(inMethod, inExpression))
				return Instruction::kLoad;
			return bySource(false);
		}
		case Instruction::kCombine: {
			if (JoinsFromView(inMethod, inExpression, inAt))
				return Instruction::kJoinFromView;
			const Instruction step = bySource(true);
			// A comparison of what likely are two texts.
			if (operators::IsComparisonOperator(inOperation.fOperator) && !inOperation.fMinus &&
				(RegisterLikelyText(inMethod, inExpression, inAt, inOperation.fTarget) || OperandLikelyText(inMethod, inExpression, inAt)))
				return Instruction::kCompareTexts;
			if (step == Instruction::kCombineTextConstant)
				return inOperation.fOperator == OpPlus && !inOperation.fMinus && !inOperation.fJoinsNext ? Instruction::kAppendTextConstant : step;
			if (inOperation.fOperator == OpPlus && !inOperation.fMinus && !inOperation.fJoinsNext && step != Instruction::kCombineConstant &&
				(RegisterLikelyText(inMethod, inExpression, inAt, inOperation.fTarget) || OperandLikelyText(inMethod, inExpression, inAt))) {
				switch (operand.fSource) {
					case CompiledSource::kRegister: return Instruction::kAppendRegister;
					case CompiledSource::kVariable: return Instruction::kAppendVariable;
					case CompiledSource::kParameter: return Instruction::kAppendParameter;
					case CompiledSource::kCallResult: return Instruction::kAppendCallResult;
					case CompiledSource::kConstant: break;
				}
			}
			if (!CombinesNumbers(inMethod, inExpression, inAt))
				return step;
			switch (operand.fSource) {
				case CompiledSource::kRegister: return Instruction::kNumberRegister;
				case CompiledSource::kVariable: return Instruction::kNumberVariable;
				case CompiledSource::kParameter: return Instruction::kNumberParameter;
				case CompiledSource::kCallResult: return Instruction::kNumberCallResult;
				case CompiledSource::kConstant: break;
			}
			return Instruction::kNumberConstant;
		}
		case Instruction::kCall: {
			// (An expression of a try the compiler gave up on may name calls dropped since.)
			if (operand.fIndex >= inMethod.fCalls.size())
				return Instruction::kCall;
			const CompiledCall& call = *inMethod.fCalls[operand.fIndex];
			static_assert(kMaxKernelArguments <= CommandMatchMemo::kPackedArguments, "a kernel call's kinds are a memo key");
			const bool kernel = call.fKernel && inOperation.fOperator >= 1 && inOperation.fOperator <= kMaxKernelArguments;
			if (call.fDetour && !call.fNested && !call.fMember && !call.fPlan.empty() && IsArrayStepCommand(call.fCommand))
				return Instruction::kArrayCall;
			if (kernel && call.fPlanKernelFirst)
				return Instruction::kPlannedKernelCall;
			return kernel ? Instruction::kKernelCall : Instruction::kCall;
		}
		case Instruction::kElement: return ReadsElementAtOnce(inMethod, inExpression, inAt) ? Instruction::kElementForNext : Instruction::kElement;
		case Instruction::kField: return Instruction::kField;
		case Instruction::kMember: return Instruction::kMember;
		case Instruction::kIndex: return Instruction::kIndex;
		case Instruction::kDereference: return Instruction::kDereference;
		case Instruction::kCharacter: return Instruction::kCharacter;
		case Instruction::kPointerTo: return Instruction::kPointerTo;
		default: break; // (fCode is one of the general instructions)
	}
	return Instruction::kLoad;
}

} // namespace compiled

namespace compiled::compiler {

// Whether the number path reads the expression's "$v[key]" steps: each the end of a path of one
// step from a variable or parameter whose element a number constant is combined with after it
// (a count updated, compared), so that the element is expected to be a number. A text read so
// is the cells' at once.
bool IndexesOnNumbers(const CompiledMethod& inMethod, const CompiledExpression& inExpression)
{
	const std::vector<CompiledOperation>& operations = inExpression.fOperations;
	bool any = false;
	for (size_t i = 0; i < operations.size(); ++i) {
		const CompiledOperation& index = operations[i];
		if (index.fCode != Instruction::kIndex)
			continue;
		if (!index.fPathEnd || (index.fOperand.fSource != CompiledSource::kVariable && index.fOperand.fSource != CompiledSource::kParameter))
			return false;
		// A later combine into the element's register or one below is the expression's own, not
		// the index's.
		bool combined = false;
		for (size_t j = i + 1; j < operations.size() && !combined; ++j) {
			const CompiledOperation& next = operations[j];
			combined = next.fCode == Instruction::kCombine && next.fTarget <= index.fTarget && next.fOperand.fSource == CompiledSource::kConstant &&
				inMethod.GetConstant(next.fOperand.fIndex).IsNumber();
			// A total added to by an object's property ("$by[$k]:=$by[$k]+$line.amount").
			combined = combined || (next.fCode == Instruction::kCombine && next.fTarget <= index.fTarget && next.fOperator <= OpMultiply && next.fOperand.fSource == CompiledSource::kRegister &&
				j > 0 && operations[j - 1].fCode == Instruction::kMember && operations[j - 1].fPathEnd && operations[j - 1].fTarget == next.fOperand.fIndex);
		}
		if (!combined)
			return false;
		any = true;
	}
	return any;
}

// Whether an operation takes a text constant, which RunNumbers declines when it meets it (a
// load that is the key of the index after it aside: that path reads the key there).
bool TakesTextConstant(const CompiledMethod& inMethod, const CompiledExpression& inExpression)
{
	const std::vector<CompiledOperation>& operations = inExpression.fOperations;
	for (size_t i = 0; i < operations.size(); ++i) {
		const CompiledOperation& operation = operations[i];
		if ((operation.fCode != Instruction::kLoad && operation.fCode != Instruction::kCombine) || operation.fOperand.fSource != CompiledSource::kConstant ||
			!inMethod.GetConstant(operation.fOperand.fIndex).IsText())
			continue;
		const bool key = operation.fCode == Instruction::kLoad && i + 1 < operations.size() && operations[i + 1].fCode == Instruction::kIndex && operations[i + 1].fMember == operation.fTarget;
		if (!key)
			return true;
	}
	return false;
}

// Whether an operation reads what RunNumbers declines (see CompiledExpression::fDeclinesNumbers).
bool ReadsCells(const CompiledMethod& inMethod, const CompiledExpression& inExpression)
{
	const bool indexes = IndexesOnNumbers(inMethod, inExpression);
	for (const CompiledOperation& operation : inExpression.fOperations)
		switch (operation.fCode) {
			case Instruction::kIndex:
				if (!indexes)
					return true;
				break;
			case Instruction::kField:
			case Instruction::kDereference:
			case Instruction::kCharacter:
			case Instruction::kPointerTo: return true;
			// A step on the way of a path reads an object or a collection: the next step, from
			// its register, is the cells'.
			case Instruction::kMember:
				if (!operation.fPathEnd)
					return true;
				break;
			default: break;
		}
	return false;
}

// Whether the number paths may evaluate the expression: they call nothing, and read a field,
// a dereference, a character or a pointer only in cells (RunNumbers declines them), an index
// as IndexesOnNumbers says.
bool TakesNumberPath(const CompiledMethod& inMethod, const CompiledExpression& inExpression)
{
	if (inExpression.fHasCalls)
		return false;
	const bool indexes = IndexesOnNumbers(inMethod, inExpression);
	for (const CompiledOperation& operation : inExpression.fOperations)
		switch (operation.fCode) {
			case Instruction::kIndex:
				if (!indexes)
					return false;
				break;
			case Instruction::kField:
			case Instruction::kDereference:
			case Instruction::kCharacter:
			case Instruction::kPointerTo: return false;
			// A step on the way of a path reads an object or a collection, never a number.
			case Instruction::kMember:
				if (!operation.fPathEnd)
					return false;
				break;
			default: break;
		}
	return true;
}

// A condition of comparisons of two operands each (or elements at them) joined by & and |,
// parentheses around each, into outComparisons in the order the joins take them; false for any
// other. The operations are followed register by register: what each holds, an operand or a
// comparison's answer.
bool ComparisonsOf(const CompiledMethod& inMethod, const CompiledExpression& inCondition, std::vector<CompiledComparison>& outComparisons)
{
	if (inCondition.IsEmpty() || inCondition.fHasCalls || inCondition.fOperations.size() > 64)
		return false;
	struct Held {
		enum { kNothing, kSide, kAnswer, kAnswers } fWhat = kNothing;
		CompiledComparison::Side fSide; // kSide
		std::vector<CompiledComparison> fComparisons; // kAnswer: one, kAnswers: joined
	};
	std::vector<Held> registers;
	auto held = [&](uint16_t inRegister) -> Held& {
		if (inRegister >= registers.size())
			registers.resize(size_t(inRegister) + 1);
		return registers[inRegister];
	};
	auto isOperand = [&](const CompiledOperand& inOperand) {
		switch (inOperand.fSource) {
			case CompiledSource::kVariable:
			case CompiledSource::kParameter: return true;
			case CompiledSource::kConstant: return inMethod.GetConstant(inOperand.fIndex).IsNumber();
			default: return false;
		}
	};
	auto side = [&](const CompiledOperand& inOperand) {
		CompiledComparison::Side made;
		made.fOperand = inOperand;
		if (inOperand.fSource == CompiledSource::kConstant) {
			const CompiledConstant& constant = inMethod.GetConstant(inOperand.fIndex);
			made.fLong = constant.fKind == lkLongInteger;
			made.fWholeReal = constant.fKind == lkReal && double(constant.fNearest) == constant.fReal && std::fabs(constant.fReal) < 2147483647.0;
			made.fWhole = made.fWholeReal ? constant.fNearest : constant.fLong;
			made.fReal = constant.fReal;
		}
		return made;
	};
	const std::vector<CompiledOperation>& operations = inCondition.fOperations;
	for (size_t at = 0; at < operations.size(); ++at) {
		const CompiledOperation& operation = operations[at];
		if (operation.fMinus)
			return false;
		Held& target = held(operation.fTarget);
		switch (operation.fCode) {
			case Instruction::kLoad:
				if (operation.fOperand.fSource == CompiledSource::kRegister) {
					Held copy = held(operation.fOperand.fIndex);
					held(operation.fTarget) = std::move(copy);
				} else {
					if (!isOperand(operation.fOperand))
						return false;
					target = Held{ Held::kSide, side(operation.fOperand), {} };
				}
				break;
			case Instruction::kElement:
				if (target.fWhat != Held::kSide || target.fSide.fElement != kNoSlot || operation.fOperand.fSource != CompiledSource::kVariable)
					return false;
				target.fSide.fElement = uint16_t(at);
				break;
			case Instruction::kCombine: {
				if (operators::IsComparisonOperator(operation.fOperator)) {
					if (target.fWhat != Held::kSide)
						return false;
					CompiledComparison comparison;
					comparison.fLeft = target.fSide;
					comparison.fOperator = operation.fOperator;
					comparison.fJoin = OpOr;
					if (operation.fOperand.fSource == CompiledSource::kRegister) {
						const Held& right = held(operation.fOperand.fIndex);
						if (right.fWhat != Held::kSide)
							return false;
						comparison.fRight = right.fSide;
					} else {
						if (!isOperand(operation.fOperand))
							return false;
						comparison.fRight = side(operation.fOperand);
					}
					Held& answer = held(operation.fTarget);
					answer.fWhat = Held::kAnswer;
					answer.fComparisons.assign(1, comparison);
					break;
				}
				if ((operation.fOperator != OpAnd && operation.fOperator != OpOr) || operation.fOperand.fSource != CompiledSource::kRegister || operation.fOperand.fIndex == operation.fTarget)
					return false;
				if (target.fWhat != Held::kAnswer && target.fWhat != Held::kAnswers)
					return false;
				const Held& right = held(operation.fOperand.fIndex);
				if (right.fWhat != Held::kAnswer)
					return false;
				CompiledComparison joined = right.fComparisons.front();
				joined.fJoin = operation.fOperator;
				Held& answers = held(operation.fTarget);
				answers.fComparisons.push_back(joined);
				answers.fWhat = Held::kAnswers;
				break;
			}
			default: return false;
		}
	}
	if (registers.empty() || (registers[0].fWhat != Held::kAnswer && registers[0].fWhat != Held::kAnswers))
		return false;
	outComparisons = std::move(registers[0].fComparisons);
	for (CompiledComparison& comparison : outComparisons) {
		const bool variableLeft = comparison.fLeft.fOperand.fSource == CompiledSource::kVariable;
		const bool plainRight = comparison.fRight.fElement == kNoSlot;
		comparison.fVariableWithConstant = variableLeft && comparison.fLeft.fElement == kNoSlot && comparison.fRight.fOperand.fSource == CompiledSource::kConstant && plainRight;
		comparison.fElementWithVariable = variableLeft && comparison.fLeft.fElement != kNoSlot && comparison.fRight.fOperand.fSource == CompiledSource::kVariable && plainRight;
	}
	return true;
}

// Where a run that reaches inLine goes on: past the lines that do nothing there (comments,
// End if, End case) and through the jumps of those reached only to jump (an Else, a Case
// branch after the branch before it ran), outSkipped the lines passed.
int32_t FollowPastNothing(const CompiledMethod& inMethod, int32_t inLine, uint16_t& outSkipped)
{
	const int32_t count = inMethod.GetLineCount();
	int32_t at = inLine;
	outSkipped = 0;
	while (at >= 1 && at <= count && outSkipped < 0xFFFF) {
		const CompiledLine& passed = inMethod.GetLine(at);
		if (passed.fKind == CompiledLineKind::kNothing)
			++at;
		else if (passed.fKind == CompiledLineKind::kElse || passed.fKind == CompiledLineKind::kCaseBranch)
			at = passed.fJump;
		else
			break;
		++outSkipped;
	}
	return at;
}

// Whether an assignment to a local (not interprocess) without calls stores one read (inRead) of
// a variable at an index that is one operand (not a register nor a call's result), maybe
// combined with constants, each step one inStepTakes takes.
template <class StepTakes>
bool ReadsAtOperandIndex(const CompiledMethod& inMethod, const CompiledLine& inLine, Instruction inRead, StepTakes inStepTakes)
{
	const std::vector<CompiledOperation>& operations = inLine.fValue.fOperations;
	if (inLine.fKind != CompiledLineKind::kAssignVariable || inLine.fValue.fHasCalls || operations.size() < 2 || inMethod.GetSlotScope(inLine.fSlot) == kInterprocessScope)
		return false;
	// The read straight into the value's register, last.
	const CompiledOperation& read = operations.back();
	if (read.fCode != inRead || read.fOperand.fSource != CompiledSource::kVariable || read.fTarget != 0 || read.fMinus || read.fOperator != OpMultiply)
		return false;
	const CompiledOperation& index = operations[0];
	if (index.fCode != Instruction::kLoad || index.fTarget != read.fMember || index.fMinus || index.fOperator != OpMultiply || index.fOperand.fSource == CompiledSource::kRegister ||
		index.fOperand.fSource == CompiledSource::kCallResult)
		return false;
	for (size_t i = 1; i + 1 < operations.size(); ++i) {
		const CompiledOperation& step = operations[i];
		if (step.fCode != Instruction::kCombine || step.fTarget != read.fMember || step.fMinus || step.fOperand.fSource != CompiledSource::kConstant ||
			!inStepTakes(step.fOperator, inMethod.GetConstant(step.fOperand.fIndex)))
			return false;
	}
	return true;
}

// Whether an assignment is "$c:=$t[[i]]" as CompiledLine::kAssignsCharacter names it: a local
// (not interprocess) takes the character of a variable at an index that is one operand, maybe
// with whole number constants added or taken away.
bool AssignsCharacter(const CompiledMethod& inMethod, const CompiledLine& inLine)
{
	return ReadsAtOperandIndex(inMethod, inLine, Instruction::kCharacter, [](uBYTE inOperator, const CompiledConstant& inConstant) {
		return (inOperator == OpPlus || inOperator == OpMinus) && (inConstant.fKind == lkLongInteger || (inConstant.fKind == lkReal && double(inConstant.fNearest) == inConstant.fReal));
	});
}

// Whether an assignment is "$x:=$c[i]" as CompiledLine::kAssignsElement names it: a local (not
// interprocess) takes the element of a variable's collection at an index that is one operand,
// maybe combined with real constants by +, -, * or % (by a constant whose long is not 0).
bool AssignsElement(const CompiledMethod& inMethod, const CompiledLine& inLine)
{
	return !inLine.fAppendsToTarget && !inLine.fUpdatesNumber &&
		ReadsAtOperandIndex(inMethod, inLine, Instruction::kIndex, [](uBYTE inOperator, const CompiledConstant& inConstant) {
			return inConstant.fKind == lkReal && (inOperator == OpPlus || inOperator == OpMinus || inOperator == OpMultiply || (inOperator == OpModulo && inConstant.fNearest != 0));
		});
}

bool UpdatesOwnKey(const CompiledMethod& inMethod, const CompiledLine& inLine)
{
	if (!inLine.fStoresIndexedNumber || inLine.fEnd.fOperations.size() != 1 || inLine.fValue.fOperations.size() != 3)
		return false;
	// The key a variable loaded alone; the value that key's load, the line's own variable
	// indexed by it into register 0, and one number constant combined with it there.
	const CompiledOperation& keyLoad = inLine.fEnd.fOperations[0];
	const CompiledOperation& load = inLine.fValue.fOperations[0];
	const CompiledOperation& index = inLine.fValue.fOperations[1];
	const CompiledOperation& combine = inLine.fValue.fOperations[2];
	auto loadsKey = [&](const CompiledOperation& inLoad) {
		return inLoad.fCode == Instruction::kLoad && !inLoad.fMinus && inLoad.fOperand.fSource == CompiledSource::kVariable && inLoad.fOperand.fIndex == keyLoad.fOperand.fIndex;
	};
	if (!loadsKey(keyLoad) || keyLoad.fOperator != OpMultiply || !loadsKey(load) || index.fCode != Instruction::kIndex || index.fMember != load.fTarget || index.fTarget != 0 ||
		index.fOperand.fSource != CompiledSource::kVariable || index.fOperand.fIndex != inLine.fSlot)
		return false;
	if (combine.fCode != Instruction::kCombine || combine.fTarget != 0 || combine.fOperand.fSource != CompiledSource::kConstant)
		return false;
	const uBYTE kind = inMethod.GetConstant(combine.fOperand.fIndex).fKind;
	return kind == lkReal || kind == lkLongInteger;
}

// Whether a line that ends without an error, a stop or a hand-over always goes on to the next.
bool AlwaysGoesOnAfter(CompiledLineKind inKind)
{
	switch (inKind) {
		case CompiledLineKind::kNothing:
		case CompiledLineKind::kAssignVariable:
		case CompiledLineKind::kUpdateVariable:
		case CompiledLineKind::kUpdateByMember:
		case CompiledLineKind::kAssignParameter:
		case CompiledLineKind::kCall:
		case CompiledLineKind::kRepeat:
		case CompiledLineKind::kAssignElement:
		case CompiledLineKind::kCommand:
		case CompiledLineKind::kAssignField:
		case CompiledLineKind::kAssignMember:
		case CompiledLineKind::kMemberCall:
		case CompiledLineKind::kAssignPointed:
		case CompiledLineKind::kAssignPointedElement:
			return true;
		default:
			return false;
	}
}

// A condition that is value_is_undefined of a variable, or of a property or a variable-keyed
// element of what a variable holds: its test (the call's result loaded last, into register 0).
bool KindTestOf(const CompiledMethod& inMethod, const CompiledExpression& inCondition, CompiledKindTest& outTest)
{
	const std::vector<CompiledOperation>& operations = inCondition.fOperations;
	const size_t count = operations.size();
	if (count < 3 || count > 4)
		return false;
	auto plainLoad = [](const CompiledOperation& inLoad, CompiledSource inSource) {
		return inLoad.fCode == Instruction::kLoad && !inLoad.fMinus && inLoad.fOperator == OpMultiply && inLoad.fOperand.fSource == inSource;
	};
	const CompiledOperation& result = operations[count - 1];
	const CompiledOperation& callStep = operations[count - 2];
	if (!plainLoad(result, CompiledSource::kCallResult) || result.fTarget != 0 || callStep.fCode != Instruction::kCall || callStep.fOperator != 1)
		return false;
	const CompiledCall& call = *inMethod.fCalls[callStep.fOperand.fIndex];
	if (call.fCommand != kValueIsUndefinedCommand || !call.fKernel || call.fNested || call.fPlanKernelFirst || call.fChecksBefore || call.fOrdinal != 0 || result.fOperand.fIndex != call.fOrdinal)
		return false;
	const uint16_t argument = callStep.fTarget;
	outTest.fCall = callStep.fOperand.fIndex;
	const CompiledOperation& first = operations[0];
	if (count == 3) {
		if (!plainLoad(first, CompiledSource::kVariable) || first.fTarget != argument)
			return false;
		outTest.fShape = CompiledKindTest::Shape::kVariable;
		outTest.fSlot = first.fOperand.fIndex;
		return true;
	}
	const CompiledOperation& second = operations[1];
	if (first.fCode == Instruction::kMember && first.fOperand.fSource == CompiledSource::kVariable && first.fPathEnd && plainLoad(second, CompiledSource::kRegister)
		&& second.fOperand.fIndex == first.fTarget && second.fTarget == argument) {
		outTest.fShape = CompiledKindTest::Shape::kMember;
		outTest.fSlot = first.fOperand.fIndex;
		outTest.fKey = first.fMember;
		return true;
	}
	if (plainLoad(first, CompiledSource::kVariable) && second.fCode == Instruction::kIndex && second.fOperand.fSource == CompiledSource::kVariable && second.fPathEnd
		&& second.fMember == first.fTarget && second.fTarget == argument) {
		outTest.fShape = CompiledKindTest::Shape::kKeyVariable;
		outTest.fSlot = second.fOperand.fIndex;
		outTest.fKey = first.fOperand.fIndex;
		return true;
	}
	return false;
}

} // namespace compiled::compiler

// The number paths of compiled expressions: longs and reals combined in place of cells.

#include "language/interpreter/compiled/CompiledRun.h"
#include "language/interpreter/compiled/CompiledElementReads.h"
#include "language/interpreter/compiled/CompiledOperandKernels.h"
#include "language/interpreter/compiled/CompiledTextCompare.h"

#include "language/context/VDBLanguageContext_modeinterp.h"
#include "values/LanguageArray.h"
#include "values/LanguageValueJSON.h"
#include "language/objects/VQzMemberFunctions.h"
#include "values/VQzPointer.h"
#include "language/objects/VariableReferenceCells.h"
#include "language/registry/CommandKernels.h"
#include "language/registry/DirectBodies.h"
#include "platform/base/VIntlMgr.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONIter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"

#include <bit>
#include <typeinfo>
#include <new>

namespace compiled {

void SetNumberCell(const NumberValue& inValue, LanguageValue& outCell)
{
	outCell.fKind = inValue.fKind;
	outCell.fMode = 0;
	switch (inValue.fKind) {
		case lkReal: CellSet<double>(&outCell, kValueOffset, inValue.fReal); break;
		case lkLongInteger: CellSet<int32_t>(&outCell, kValueOffset, inValue.fLong); break;
		case lkBoolean: outCell.fPayload[0] = inValue.fBoolean ? 1 : 0; break;
		default: break;
	}
}

// The number path's steps kept in line: operands read as numbers, combined by the kernels,
// elements read at an index, the operations run in turn.
struct CompiledRun::NumberSteps {
	// A constant's number (false for one that is none) and a variable's (or nothing).
	[[gnu::always_inline]] static bool NumberOfConstant(CompiledRun& ioRun, uint16_t inIndex, NumberValue& outValue)
	{
		const CompiledConstant& constant = ioRun.fMethod.GetConstant(inIndex);
		outValue.fKind = constant.fKind;
		outValue.fReal = constant.fReal;
		outValue.fLong = constant.fLong;
		return constant.fKind != lkUndefined;
	}

	[[gnu::always_inline]] static bool NumberOfVariable(CompiledRun& ioRun, uint16_t inIndex, NumberValue& outValue)
	{
		VQzVariable* variable = ioRun.Bind(inIndex);
		if (!variable) {
			outValue.fKind = lkUndefined;
			return true;
		}
		return NumberOfCell(variable->GetCell(), outValue);
	}

	// An operand's number, as NumberOfCell reads a cell (an undefined for a variable or a
	// parameter that is not there); false for a constant that is no number.
	[[gnu::always_inline]] static bool NumberOperand(CompiledRun& ioRun, const CompiledOperand& inOperand, NumberValue& outValue)
	{
		switch (inOperand.fSource) {
			case CompiledSource::kRegister:
				outValue = ioRun.fNumbers[inOperand.fIndex];
				return true;
			case CompiledSource::kConstant: return NumberOfConstant(ioRun, inOperand.fIndex, outValue);
			case CompiledSource::kVariable: return NumberOfVariable(ioRun, inOperand.fIndex, outValue);
			case CompiledSource::kParameter: {
				const LanguageValue* cell = ioRun.ParameterCell(inOperand.fIndex);
				if (!cell) {
					outValue.fKind = lkUndefined;
					return true;
				}
				return NumberOfCell(*cell, outValue);
			}
			case CompiledSource::kCallResult:
				return NumberOfCell(ioRun.fCallResults[inOperand.fIndex], outValue);
		}
		return false;
	}

	// The operator on two numbers or booleans, as the general operator gives it; false for what
	// it does not take.
	[[gnu::always_inline]] static bool CombineNumbers(CompiledRun& ioRun, NumberValue& target, const NumberValue& operand, uBYTE inOperator, bool inMinus)
	{
		const uBYTE op = inOperator;
		const bool minus = inMinus;
		// Numbers first, the usual operands (the kinds' tests are disjoint: the order is free), each
		// by one dispatch on the operator.
		bool answer = false;
		if (target.fKind == lkLongInteger && operand.fKind == lkLongInteger) {
			int32_t a = target.fLong;
			const int32_t b = operators::Signed(operand.fLong, minus);
			double quotient = 0;
			switch (operators::OperateLongs(a, b, op, quotient, answer)) {
				case operators::Outcome::kLong: target.fLong = a; return true;
				case operators::Outcome::kReal:
					target.fKind = lkReal;
					target.fReal = quotient;
					return true;
				case operators::Outcome::kBoolean:
					target.fKind = lkBoolean;
					target.fBoolean = answer;
					return true;
				default: return false;
			}
		}
		if ((target.fKind == lkReal || target.fKind == lkLongInteger) && (operand.fKind == lkReal || operand.fKind == lkLongInteger)) {
			double a = target.fKind == lkReal ? target.fReal : double(target.fLong);
			double b;
			if (operand.fKind == lkReal)
				b = operators::Signed(operand.fReal, minus);
			else
				b = double(operators::Signed(operand.fLong, minus));
			switch (operators::OperateReals(a, b, op, answer, [&ioRun] { return ioRun.Precision(); })) {
				case operators::Outcome::kReal:
					target.fKind = lkReal;
					target.fReal = a;
					return true;
				case operators::Outcome::kBoolean:
					target.fKind = lkBoolean;
					target.fBoolean = answer;
					return true;
				default: return false;
			}
		}
		// Booleans: the usual & and | of comparisons.
		if (target.fKind == lkBoolean) {
			if (operand.fKind != lkBoolean || minus)
				return false;
			const bool a = target.fBoolean;
			const bool b = operand.fBoolean;
			switch (op) {
				case OpEqual: target.fBoolean = a == b; return true;
				case OpNotEqual: target.fBoolean = a != b; return true;
				case OpAnd: target.fBoolean = a && b; return true;
				case OpOr: target.fBoolean = a || b; return true;
				default: return false;
			}
		}
		if (target.fKind == lkUndefined && op == OpMultiply && !minus) {
			target = operand;
			return true;
		}
		return false;
	}

	// A kElement operation on the number path: a numeric or boolean array's element at the
	// target's index straight into it; false for what the cells read (other kinds, errors).
	[[gnu::always_inline]] static bool NumberElementInto(CompiledRun& ioRun, const CompiledOperation& inOperation, NumberValue& target)
	{
		int32_t position = -1;
		if (!ElementPosition(target, position))
			return false;
		const VQzVariable* variable = ioRun.Bind(inOperation.fOperand.fIndex);
		if (!variable)
			return false;
		const LanguageValue& array = variable->GetCell();
		const uBYTE* storage = ElementStorage(array, position);
		if (!storage)
			return false;
		const size_t at = size_t(position);
		switch (array.fKind) {
			case lkLongArray:
				target.fKind = lkLongInteger;
				target.fLong = CellGet<int32_t>(storage, at * 4);
				return true;
			case lkRealArray:
				target.fKind = lkReal;
				target.fReal = CellGet<double>(storage, at * 8);
				return true;
			case lkIntegerArray:
				target.fKind = lkLongInteger;
				target.fLong = CellGet<int16_t>(storage, at * 2);
				return true;
			case lkBooleanArray:
				target.fKind = lkBoolean;
				target.fBoolean = ((storage[at / 8] >> (at % 8)) & 1) != 0;
				return true;
			default:
				return false;
		}
	}

	// A kElement real step: the element at the register's index into it; false for what the
	// number path reads (another kind, no element there, no array).
	[[gnu::always_inline]] static bool ReadRealElement(CompiledRun& ioRun, const CompiledOperation& inOperation, double& ioRegister)
	{
		// The index as ElementPosition reads a real.
		const int32_t position = operators::RoundToLongOfWhole(ioRegister);
		if (position < 0)
			return false;
		const VQzVariable* variable = ioRun.Bind(inOperation.fOperand.fIndex);
		if (!variable)
			return false;
		const LanguageValue& array = variable->GetCell();
		const uBYTE* storage = ElementStorage(array, position);
		if (!storage)
			return false;
		const size_t at = size_t(position);
		switch (array.fKind) {
			case lkRealArray: ioRegister = CellGet<double>(storage, at * 8); return true;
			case lkLongArray: ioRegister = double(CellGet<int32_t>(storage, at * 4)); return true;
			case lkIntegerArray: ioRegister = double(CellGet<int16_t>(storage, at * 2)); return true;
			default: return false;
		}
	}

	// An fLoneElement expression's value: its index operand, then the element read at once.
	[[gnu::always_inline]] static bool LoneElement(CompiledRun& ioRun, const CompiledExpression& inExpression, NumberValue& outValue)
	{
		const CompiledOperation* operations = inExpression.fOperations.data();
		return NumberOperand(ioRun, operations[0].fOperand, outValue) && NumberElementInto(ioRun, operations[1], outValue);
	}

	// The number path over the operations from operation inFrom on; with kCalls, calls are made
	// with number arguments (false after a call: fCallFailed when it left an error, else the
	// walk goes on).
	template <bool kCalls>
	[[gnu::always_inline]] static bool RunNumbersInline(CompiledRun& ioRun, const CompiledExpression& inExpression, size_t inFrom = 0)
	{
		// Held apart: the registers' byte stores would otherwise have the run's members read again.
		NumberValue* const numbers = ioRun.fNumbers;
		const CompiledOperation* const first = inExpression.fOperations.data();
		const CompiledOperation* const end = first + inExpression.fOperations.size();
		for (const CompiledOperation* at = first + inFrom; at != end; ++at) {
			const CompiledOperation& operation = *at;
			NumberValue& target = numbers[operation.fTarget];
			// The usual loads and combinations by their step, which names the operand's source; the
			// others by their code.
			NumberValue operand;
			switch (operation.fStep) {
				case Instruction::kLoadVariable:
					if (!NumberOfVariable(ioRun, operation.fOperand.fIndex, target))
						return false;
					continue;
				case Instruction::kLoadConstant:
					if (!NumberOfConstant(ioRun, operation.fOperand.fIndex, target))
						return false;
					continue;
				case Instruction::kLoadRegister:
					target = numbers[operation.fOperand.fIndex];
					continue;
				case Instruction::kCombineVariable:
				case Instruction::kNumberVariable:
					if (!NumberOfVariable(ioRun, operation.fOperand.fIndex, operand))
						return false;
					break;
				case Instruction::kCombineConstant:
				case Instruction::kNumberConstant:
					if (!NumberOfConstant(ioRun, operation.fOperand.fIndex, operand))
						return false;
					break;
				case Instruction::kCombineRegister:
				case Instruction::kNumberRegister:
					operand = numbers[operation.fOperand.fIndex];
					break;
				case Instruction::kClear:
					target.fKind = lkUndefined;
					continue;
				case Instruction::kLoadTextConstant:
				case Instruction::kStartTextConstant:
				case Instruction::kLendTextConstant:
				case Instruction::kCombineTextConstant:
				case Instruction::kAppendTextConstant:
					return false; // a text constant
				case Instruction::kElement:
					if (!NumberElementInto(ioRun, operation, target))
						return false;
					continue;
				case Instruction::kElementForNext:
					if (!NumberElementInto(ioRun, operation, target))
						return false;
					// Its copy into another register taken here, without a dispatch of its own.
					if (at[1].fStep == Instruction::kLoadRegister) {
						++at;
						numbers[at->fTarget] = target;
					}
					continue;
				default:
					goto byCode;
			}
			if (!CombineNumbers(ioRun, target, operand, operation.fOperator, operation.fMinus))
				return false;
			continue;
		byCode:
			switch (operation.fCode) {
				case Instruction::kClear:
					target.fKind = lkUndefined;
					break;
				case Instruction::kLoad:
					// A text key is read from its variable by the kIndex after it.
					if (!NumberOperand(ioRun, operation.fOperand, target) && !ioRun.LoadsIndexKey(at, end))
						return false;
					break;
				case Instruction::kCombine:
					if (!NumberOperand(ioRun, operation.fOperand, operand) || !CombineNumbers(ioRun, target, operand, operation.fOperator, operation.fMinus))
						return false;
					break;
				case Instruction::kCall:
					if (kCalls ? !ioRun.CallWithNumbers(operation) : !ioRun.ArraySizeOperand(operation))
						return false;
					break;
				case Instruction::kElement:
					if (!NumberElementInto(ioRun, operation, target))
						return false;
					break;
				case Instruction::kMember:
					if (!ioRun.ReadNumberMember(operation))
						return false;
					break;
				case Instruction::kIndex:
					if (!ioRun.ReadNumberIndex(at, first))
						return false;
					break;
				case Instruction::kField:
				case Instruction::kDereference:
				case Instruction::kCharacter:
				case Instruction::kPointerTo:
				default: // (fCode is one of the general instructions)
					return false; // read in cells
			}
		}
		return true;
	}

	// A condition on the number path: its answer (1 true, 0 false) in the result; -1, nothing
	// done, otherwise. With kInline, the path's body inline (ConditionNumbersFirst).
	template <bool kInline>
	[[gnu::always_inline]] static int AnswerOnNumbers(CompiledRun& ioRun, const CompiledLine& inLine)
	{
		LanguageValue& result = ioRun.fRun.fResult;
		if (!IsPlainKind(result.fKind))
			return -1;
		if (!(kInline ? RunNumbersInline<false>(ioRun, inLine.fValue) : ioRun.RunNumbers<false>(inLine.fValue))) {
			ioRun.NoteNumbersMissed();
			return -1;
		}
		if (ioRun.fNumbers[0].fKind != lkBoolean)
			return -1;
		// As ConditionOfTwoOperands leaves it.
		ioRun.fBindPending = true;
		operators::SetBoolean(result, ioRun.fNumbers[0].fBoolean);
		return ioRun.fNumbers[0].fBoolean ? 1 : 0;
	}
};

template <bool kCalls>
bool CompiledRun::RunNumbers(const CompiledExpression& inExpression)
{
	if (inExpression.fLoneElement && NumberSteps::LoneElement(*this, inExpression, fNumbers[0]))
		return true;
	// Without calls, the one body RunNumbersFrom holds.
	if constexpr (kCalls)
		return NumberSteps::RunNumbersInline<true>(*this, inExpression);
	else
		return RunNumbersFrom(inExpression, 0);
}

template bool CompiledRun::RunNumbers<false>(const CompiledExpression&);
template bool CompiledRun::RunNumbers<true>(const CompiledExpression&);

template <bool kCalls, bool kMembers>
bool CompiledRun::RunReals(const CompiledExpression& inExpression, NumberValue& outValue)
{
	double registers[kMaxRegisters];
	// A cell read as a real (null: not there, or not a real).
	auto real = [](const LanguageValue* inCell, double& outReal) {
		if (!inCell || inCell->fKind != lkReal)
			return false;
		outReal = CellGet<double>(inCell, kValueOffset);
		return true;
	};
	// A call's result combined into a register: a long there meets a real (every register holds
	// one), which the operators take as the long's real.
	auto combinedResult = [](const LanguageValue& inCell, double& outReal) {
		if (inCell.fKind == lkReal) [[likely]] {
			outReal = CellGet<double>(&inCell, kValueOffset);
			return true;
		}
		if (inCell.fKind != lkLongInteger)
			return false;
		outReal = double(CellGet<int32_t>(&inCell, kValueOffset));
		return true;
	};
	// One handler a real row, each going straight on to the next operation's (one indirect jump
	// an operation, no loop test between them).
	static const void* const kHandlers[] = {
#define QZ_REAL_HANDLER(inName, inOperand) &&handle##inName,
		QZ_REAL_INSTRUCTIONS(QZ_REAL_HANDLER)
#undef QZ_REAL_HANDLER
	};
	constexpr size_t kFirst = size_t(Instruction::kRealLoadRegister);
	const CompiledOperation* operation = inExpression.fOperations.data();
	const CompiledOperation* const end = operation + inExpression.fOperations.size();
	double b;
#define QZ_REAL_DISPATCH() goto* kHandlers[size_t(operation->fRealStep) - kFirst]
#define QZ_REAL_NEXT() \
	do { \
		if (++operation == end) \
			goto realsDone; \
		QZ_REAL_DISPATCH(); \
	} while (0)
	if (operation == end)
		goto realsDone;
	QZ_REAL_DISPATCH();
handleRealCall:
	if (!kCalls || !MakeCall(*operation, true, registers + operation->fTarget))
		return false;
	QZ_REAL_NEXT();
handleRealKernelCall:
	if (!kCalls || !(OperandKernelSteps::OperandKernelStep(*this, *operation, registers + operation->fTarget) || KernelCallOnReals(*operation, registers + operation->fTarget)))
		return false;
	QZ_REAL_NEXT();
handleRealLent:
	QZ_REAL_NEXT();
handleRealLoadRegister:
	registers[operation->fTarget] = registers[operation->fOperand.fIndex];
	QZ_REAL_NEXT();
handleRealLoadConstant:
	registers[operation->fTarget] = fMethod.GetConstant(operation->fOperand.fIndex).fReal;
	QZ_REAL_NEXT();
handleRealLoadParameter:
	if (!real(ParameterCell(operation->fOperand.fIndex), registers[operation->fTarget]))
		return false;
	QZ_REAL_NEXT();
handleRealLoadCallResult:
	if (!real(&fCallResults[operation->fOperand.fIndex], registers[operation->fTarget]))
		return false;
	QZ_REAL_NEXT();
handleRealLoadVariable: {
	VQzVariable* variable = Bind(operation->fOperand.fIndex);
	if (!real(variable ? &variable->GetCell() : nullptr, registers[operation->fTarget]))
		return false;
	QZ_REAL_NEXT();
}
handleRealMember:
	if constexpr (kMembers) {
		if (!ReadRealMember(*operation, registers[operation->fTarget]))
			return IsLoneMember(inExpression) && ReadBooleanMember(*operation, outValue);
		QZ_REAL_NEXT();
	} else {
		__builtin_unreachable(); // a kMembers expression's, without calls
	}
handleRealElement:
	if (!NumberSteps::ReadRealElement(*this, *operation, registers[operation->fTarget]))
		return false;
	QZ_REAL_NEXT();
handleRealModuloConstant: {
	double& a = registers[operation->fTarget];
	a = operators::RealModulo(a, fMethod.GetConstant(operation->fOperand.fIndex).fNearest);
	QZ_REAL_NEXT();
}
#define QZ_REAL_ARITHMETIC(NAME, OPERATOR) \
	handleReal##NAME##Register: \
	operators::CombineReals(registers[operation->fTarget], registers[operation->fOperand.fIndex], OPERATOR); \
	QZ_REAL_NEXT(); \
	handleReal##NAME##Constant: \
	operators::CombineReals(registers[operation->fTarget], fMethod.GetConstant(operation->fOperand.fIndex).fReal, OPERATOR); \
	QZ_REAL_NEXT(); \
	handleReal##NAME##Parameter: \
	if (!real(ParameterCell(operation->fOperand.fIndex), b)) \
		return false; \
	operators::CombineReals(registers[operation->fTarget], b, OPERATOR); \
	QZ_REAL_NEXT(); \
	handleReal##NAME##CallResult: \
	if (!combinedResult(fCallResults[operation->fOperand.fIndex], b)) \
		return false; \
	operators::CombineReals(registers[operation->fTarget], b, OPERATOR); \
	QZ_REAL_NEXT(); \
	handleReal##NAME##Variable: { \
		VQzVariable* variable = Bind(operation->fOperand.fIndex); \
		if (!real(variable ? &variable->GetCell() : nullptr, b)) \
			return false; \
		operators::CombineReals(registers[operation->fTarget], b, OPERATOR); \
		QZ_REAL_NEXT(); \
	}
	QZ_REAL_ARITHMETIC(Add, OpPlus)
	QZ_REAL_ARITHMETIC(Subtract, OpMinus)
	QZ_REAL_ARITHMETIC(Multiply, OpMultiply)
	QZ_REAL_ARITHMETIC(Divide, OpDivide)
#undef QZ_REAL_ARITHMETIC
handleRealCombineRegister:
	b = registers[operation->fOperand.fIndex];
	goto combine;
handleRealCombineConstant:
	b = fMethod.GetConstant(operation->fOperand.fIndex).fReal;
	goto combine;
handleRealCombineParameter:
	if (!real(ParameterCell(operation->fOperand.fIndex), b))
		return false;
	goto combine;
handleRealCombineCallResult:
	if (!combinedResult(fCallResults[operation->fOperand.fIndex], b))
		return false;
	goto combine;
handleRealCombineVariable: {
	VQzVariable* variable = Bind(operation->fOperand.fIndex);
	if (!real(variable ? &variable->GetCell() : nullptr, b))
		return false;
}
combine: {
	double& a = registers[operation->fTarget];
	if (CombineReals(a, b, *operation, fMethod))
		QZ_REAL_NEXT();
	// A comparison, the expression's last operation.
	outValue.fKind = lkBoolean;
	outValue.fBoolean = CompareReals(a, b, operation->fOperator);
	return true;
}
#undef QZ_REAL_NEXT
#undef QZ_REAL_DISPATCH
realsDone:
	outValue.fKind = lkReal;
	outValue.fReal = registers[0];
	return true;
}

bool CompiledRun::RunRealsWithMembers(const CompiledExpression& inExpression, NumberValue& outValue)
{
	return RunReals<false, true>(inExpression, outValue);
}

bool CompiledRun::EvaluateNumbersApart(const CompiledExpression& inExpression, NumberValue& outValue)
{
	return EvaluateNumbers(inExpression, outValue);
}

bool CompiledRun::RunNumbersFrom(const CompiledExpression& inExpression, size_t inFrom)
{
	return NumberSteps::RunNumbersInline<false>(*this, inExpression, inFrom);
}

bool CompiledRun::CallWithNumbers(const CompiledOperation& inOperation)
{
	// The arguments become cells in the registers the call moves them from.
	const size_t count = inOperation.fOperator;
	fRegistersUsed = true;
	for (size_t i = 0; i < count; ++i) {
		const NumberValue& argument = fNumbers[inOperation.fTarget + i];
		if (argument.fKind != lkReal && argument.fKind != lkLongInteger && argument.fKind != lkBoolean)
			return false;
		SetNumberCell(argument, fRegisters[inOperation.fTarget + i]);
	}
	return MakeCall(inOperation, true);
}


int CompiledRun::ConditionOnNumbers(const CompiledLine& inLine)
{
	return NumberSteps::AnswerOnNumbers<false>(*this, inLine);
}

int CompiledRun::ConditionNumbersFirst(const CompiledLine& inLine)
{
	if (!SkipsNumbers()) {
		if (const int answer = NumberSteps::AnswerOnNumbers<true>(*this, inLine); answer >= 0)
			return answer;
	} else if (const int answer = CompareTextOperands(inLine.fValue); answer >= 0) {
		return AnswerCondition(answer);
	}
	return ConditionOnTokens(inLine);
}

int CompiledRun::ConditionOfTwoOperands(const CompiledLine& inLine)
{
	if (const int answer = CompareTextOperands(inLine.fValue); answer >= 0)
		return AnswerCondition(answer);
	if (inLine.fNumbersFirst && !SkipsNumbers())
		if (const int answer = ConditionOnNumbers(inLine); answer >= 0)
			return answer;
	return ConditionOnTokens(inLine);
}

struct CompiledRun::ComparisonSteps {
	// An element at a variable's index compared with a variable (CompiledComparison::
	// fElementWithVariable): 1 true, 0 false, -1 for the sides' general reads (an index or a
	// value of another kind, no such element, an array of another kind).
	[[gnu::always_inline]] static int CompareElementWithVariable(CompiledRun& ioRun, const CompiledLine& inLine, const CompiledComparison& inComparison, double inPrecision)
	{
		// Bound in the general sides' order: the index, the array, the variable.
		const VQzVariable* const index = ioRun.Bind(inComparison.fLeft.fOperand.fIndex);
		if (!index)
			return -1;
		const LanguageValue& at = index->GetCell();
		int32_t position;
		if (at.fKind == lkReal)
			position = operators::RoundToLongOfWhole(CellGet<double>(&at, kValueOffset));
		else if (at.fKind == lkLongInteger)
			position = CellGet<int32_t>(&at, kValueOffset);
		else
			return -1;
		if (position < 0)
			return -1;
		const VQzVariable* const array = ioRun.Bind(inLine.fValue.fOperations[inComparison.fLeft.fElement].fOperand.fIndex);
		bool leftLong = false;
		int32_t leftWhole = 0;
		double leftReal = 0;
		if (!array || !NumberElementAt(array->GetCell(), position, leftLong, leftWhole, leftReal))
			return -1;
		const VQzVariable* const right = ioRun.Bind(inComparison.fRight.fOperand.fIndex);
		if (!right)
			return -1;
		const LanguageValue& value = right->GetCell();
		if (value.fKind == lkLongInteger) {
			const int32_t whole = CellGet<int32_t>(&value, kValueOffset);
			return leftLong ? operators::CompareOrdered(leftWhole, whole, inComparison.fOperator) : operators::CompareReals(leftReal, double(whole), inComparison.fOperator, inPrecision);
		}
		if (value.fKind == lkReal)
			return operators::CompareReals(leftLong ? double(leftWhole) : leftReal, CellGet<double>(&value, kValueOffset), inComparison.fOperator, inPrecision);
		return -1;
	}

	// The element at inIndex of a side's array, as the number path reads it.
	[[gnu::always_inline]] static bool ElementSide(CompiledRun& ioRun, const CompiledLine& inLine, const CompiledComparison::Side& inSide, NumberValue& ioIndex, bool& outLong, int32_t& outWhole, double& outReal)
	{
		if (!NumberSteps::NumberElementInto(ioRun, inLine.fValue.fOperations[inSide.fElement], ioIndex))
			return false;
		outLong = ioIndex.fKind == lkLongInteger;
		outWhole = ioIndex.fLong;
		outReal = ioIndex.fReal;
		return outLong || ioIndex.fKind == lkReal;
	}

	// The answer of the comparisons (1 true, 0 false), -1, nothing written, for the road past.
	[[gnu::always_inline]] static int AnswerComparisons(CompiledRun& ioRun, const CompiledLine& inLine)
	{
		// Every comparison is made, as the walk makes both sides of & and |: one that cannot be
		// answered here (or would raise) leaves the condition to the road past.
		const double precision = ioRun.Precision();
		bool answer = false;
		const CompiledComparison* const first = ioRun.fMethod.fComparisons.data() + inLine.fComparisonsAt;
		for (const CompiledComparison *at = first, *end = first + inLine.fComparisonCount; at != end; ++at) {
			const CompiledComparison& comparison = *at;
			bool compared;
			if (comparison.fVariableWithConstant) [[likely]] {
				const int answered = ioRun.CompareVariableWithConstant(comparison, precision);
				if (answered < 0)
					return -1;
				compared = answered != 0;
				answer = comparison.fJoin == OpAnd ? answer & compared : answer | compared;
				continue;
			}
			if (comparison.fElementWithVariable) {
				// The general sides' reads take what this leaves.
				if (const int answered = CompareElementWithVariable(ioRun, inLine, comparison, precision); answered >= 0) {
					compared = answered != 0;
					answer = comparison.fJoin == OpAnd ? answer & compared : answer | compared;
					continue;
				}
			}
			bool leftLong = false, rightLong = false;
			int32_t leftWhole = 0, rightWhole = 0;
			double leftReal = 0, rightReal = 0;
			if (!ioRun.ComparedSide(inLine, comparison.fLeft, leftLong, leftWhole, leftReal) || !ioRun.ComparedSide(inLine, comparison.fRight, rightLong, rightWhole, rightReal))
				return -1;
			if (leftLong && rightLong)
				compared = operators::CompareOrdered(leftWhole, rightWhole, comparison.fOperator);
			else
				compared = operators::CompareReals(leftLong ? double(leftWhole) : leftReal, rightLong ? double(rightWhole) : rightReal, comparison.fOperator, precision);
			answer = comparison.fJoin == OpAnd ? answer & compared : answer | compared;
		}
		return answer ? 1 : 0;
	}
};

// A side's number: a long (outLong, outWhole) or a real (outReal). (Out of line: a road the
// usual comparisons do not take, kept out of AnswerComparisons' body.)
[[gnu::noinline]] bool CompiledRun::ComparedSide(const CompiledLine& inLine, const CompiledComparison::Side& inSide, bool& outLong, int32_t& outWhole, double& outReal)
{
	const LanguageValue* cell;
	if (inSide.fOperand.fSource == CompiledSource::kVariable) [[likely]] {
		const VQzVariable* variable = Bind(inSide.fOperand.fIndex);
		if (!variable)
			return false;
		cell = &variable->GetCell();
	} else if (inSide.fOperand.fSource == CompiledSource::kConstant) {
		outLong = inSide.fLong;
		outWhole = inSide.fWhole;
		outReal = inSide.fReal;
		if (inSide.fElement == kNoSlot) [[likely]]
			return true;
		NumberValue index;
		index.fKind = inSide.fLong ? lkLongInteger : lkReal;
		index.fLong = inSide.fWhole;
		index.fReal = inSide.fReal;
		return ComparisonSteps::ElementSide(*this, inLine, inSide, index, outLong, outWhole, outReal);
	} else {
		cell = ParameterCell(inSide.fOperand.fIndex);
		if (!cell)
			return false;
	}
	const uBYTE kind = cell->fKind;
	if (inSide.fElement != kNoSlot) {
		// A real or long index read at once, and a long or real array's element at its place;
		// the number path's read for the rest.
		if (kind == lkReal || kind == lkLongInteger) {
			const int32_t position = kind == lkReal ? operators::RoundToLongOfWhole(CellGet<double>(cell, kValueOffset)) : CellGet<int32_t>(cell, kValueOffset);
			const VQzVariable* const array = position >= 0 ? Bind(inLine.fValue.fOperations[inSide.fElement].fOperand.fIndex) : nullptr;
			if (array && NumberElementAt(array->GetCell(), position, outLong, outWhole, outReal))
				return true;
		}
		NumberValue index;
		if (!NumberOfCell(*cell, index))
			return false;
		return ComparisonSteps::ElementSide(*this, inLine, inSide, index, outLong, outWhole, outReal);
	}
	if (kind == lkLongInteger) {
		outLong = true;
		outWhole = CellGet<int32_t>(cell, kValueOffset);
		return true;
	}
	outLong = false;
	outReal = CellGet<double>(cell, kValueOffset);
	return kind == lkReal;
}




// The usual comparisons first, in a leaf that calls nothing and so keeps no frame: each a
// bound variable with a constant, or an element of a bound long or real array at a bound
// variable's whole index with a bound variable, the precision read before. Anything else (a
// slot not bound yet, another kind, a general side, no such element) leaves the whole
// condition, nothing read that shows, to ConditionOfComparisonsOtherwise.
int CompiledRun::ConditionOfComparisonsAlone(const CompiledLine& inLine)
{
	if ((fReadings & kPrecisionRead) == 0 || !IsPlainKind(fRun.fResult.fKind)) [[unlikely]]
		return ConditionOfComparisonsOtherwise(inLine);
	const double precision = fPrecision;
	VQzVariable* const* const slots = fSlotCells;
	bool answer = false;
	const CompiledComparison* at = fMethod.fComparisons.data() + inLine.fComparisonsAt;
	const CompiledComparison* const end = at + inLine.fComparisonCount;
	for (; at != end; ++at) {
		const CompiledComparison& comparison = *at;
		// (Both shapes' left side is a variable.)
		if (!comparison.fVariableWithConstant && !comparison.fElementWithVariable) [[unlikely]]
			return ConditionOfComparisonsOtherwise(inLine);
		const VQzVariable* const left = slots[comparison.fLeft.fOperand.fIndex];
		if (!left) [[unlikely]]
			return ConditionOfComparisonsOtherwise(inLine);
		const LanguageValue& cell = left->GetCell();
		bool compared;
		if (comparison.fVariableWithConstant) {
			const CompiledComparison::Side& constant = comparison.fRight;
			if (cell.fKind == lkReal) {
				compared = operators::CompareReals(CellGet<double>(&cell, kValueOffset), constant.fLong ? double(constant.fWhole) : constant.fReal, comparison.fOperator, precision);
			} else if (cell.fKind == lkLongInteger) {
				// As CompareVariableWithConstant compares a long.
				const int32_t whole = CellGet<int32_t>(&cell, kValueOffset);
				const bool exact = constant.fLong || (constant.fWholeReal && std::bit_cast<uint64_t>(precision) < std::bit_cast<uint64_t>(1.0));
				compared = exact ? operators::CompareOrdered(whole, constant.fWhole, comparison.fOperator) : operators::CompareReals(double(whole), constant.fReal, comparison.fOperator, precision);
			} else {
				return ConditionOfComparisonsOtherwise(inLine);
			}
		} else {
			// As CompareElementWithVariable reads the index, the element and the variable.
			int32_t position;
			if (cell.fKind == lkLongInteger)
				position = CellGet<int32_t>(&cell, kValueOffset);
			else if (cell.fKind != lkReal || !operators::ExactLong(CellGet<double>(&cell, kValueOffset), position))
				return ConditionOfComparisonsOtherwise(inLine);
			const VQzVariable* const array = slots[inLine.fValue.fOperations[comparison.fLeft.fElement].fOperand.fIndex];
			const VQzVariable* const right = slots[comparison.fRight.fOperand.fIndex];
			bool leftLong = false;
			int32_t leftWhole = 0;
			double leftReal = 0;
			if (position < 0 || !array || !right || !NumberElementAt(array->GetCell(), position, leftLong, leftWhole, leftReal))
				return ConditionOfComparisonsOtherwise(inLine);
			const LanguageValue& value = right->GetCell();
			if (value.fKind == lkLongInteger) {
				const int32_t whole = CellGet<int32_t>(&value, kValueOffset);
				compared = leftLong ? operators::CompareOrdered(leftWhole, whole, comparison.fOperator) : operators::CompareReals(leftReal, double(whole), comparison.fOperator, precision);
			} else if (value.fKind == lkReal) {
				compared = operators::CompareReals(leftLong ? double(leftWhole) : leftReal, CellGet<double>(&value, kValueOffset), comparison.fOperator, precision);
			} else {
				return ConditionOfComparisonsOtherwise(inLine);
			}
		}
		answer = comparison.fJoin == OpAnd ? answer & compared : answer | compared;
	}
	SetComparisonsAnswer(answer);
	return answer ? 1 : 0;
}

int CompiledRun::ConditionOfComparisonsOtherwise(const CompiledLine& inLine)
{
	if (!IsPlainKind(fRun.fResult.fKind)) [[unlikely]]
		return -1;
	const int answer = ComparisonSteps::AnswerComparisons(*this, inLine);
	if (answer >= 0)
		SetComparisonsAnswer(answer);
	return answer;
}

int CompiledRun::ConditionOfComparisons(const CompiledLine& inLine)
{
	if (const int answer = ConditionOfComparisonsAlone(inLine); answer >= 0) [[likely]]
		return answer;
	switch (inLine.fRoadPastComparisons) {
		case CompiledLine::ConditionRoad::kTwoOperands: return ConditionOfTwoOperands(inLine);
		case CompiledLine::ConditionRoad::kTextConstant: return ConditionOfTextConstant(inLine);
		case CompiledLine::ConditionRoad::kNumbersFirst: return ConditionNumbersFirst(inLine);
		case CompiledLine::ConditionRoad::kWithCalls: return ConditionWithCalls(inLine);
		case CompiledLine::ConditionRoad::kOperandKernel: return ConditionOfOperandKernel(inLine);
		default: return ConditionOtherwise(inLine);
	}
}


bool CompiledRun::ReadNumberElement(const CompiledOperation& inOperation)
{
	return NumberSteps::NumberElementInto(*this, inOperation, fNumbers[inOperation.fTarget]);
}


// "$a{$j+k}:=$a{$j}" (fCopiesOwnElement) in a leaf that calls nothing: a bound variable's
// whole index read once, the bound array's kind and count tested once, the element's bytes
// copied. Anything else (a parameter's index or a slot not bound yet, another kind, a place
// past the end, calls left to end) takes QuickStoreNumberElementOtherwise, nothing written.
bool CompiledRun::QuickStoreNumberElement(const CompiledLine& inLine)
{
	if (!inLine.fCopiesOwnElement || fMadeCalls != 0 || fCallFailed)
		return QuickStoreNumberElementOtherwise(inLine);
	const CompiledOperation& index = inLine.fEnd.fOperations[0];
	const VQzVariable* const at = index.fOperand.fSource == CompiledSource::kVariable ? BoundVariable(index.fOperand.fIndex) : nullptr;
	VQzVariable* const variable = BoundVariable(inLine.fSlot);
	if (!at || !variable)
		return QuickStoreNumberElementOtherwise(inLine);
	const LanguageValue& cell = at->GetCell();
	int32_t from, to;
	if (cell.fKind == lkLongInteger)
		from = CellGet<int32_t>(&cell, kValueOffset);
	else if (cell.fKind != lkReal || !operators::ExactLong(CellGet<double>(&cell, kValueOffset), from))
		return QuickStoreNumberElementOtherwise(inLine);
	// The position the index's whole offset gives, as QuickPosition gives it.
	if (from < 0 || !operators::WholeIndexWithOffset(double(from), int16_t(index.fMember), to))
		return QuickStoreNumberElementOtherwise(inLine);
	const LanguageValue& array = variable->GetCell();
	const uBYTE kind = array.fKind;
	if ((kind != lkLongArray && kind != lkRealArray) || (from > to ? from : to) > GetArrayCount(array) || !GetArrayHandle(array))
		return QuickStoreNumberElementOtherwise(inLine);
	uBYTE* const storage = reinterpret_cast<uBYTE*>(*GetArrayHandle(array));
	if (kind == lkLongArray)
		CellSet<int32_t>(storage, size_t(to) * 4, CellGet<int32_t>(storage, size_t(from) * 4));
	else
		CellSet<double>(storage, size_t(to) * 8, CellGet<double>(storage, size_t(from) * 8));
	return true;
}

bool CompiledRun::QuickStoreNumberElementOtherwise(const CompiledLine& inLine)
{
	int32_t position;
	if (!QuickPosition(inLine.fEnd, position))
		return false;
	VQzVariable* const variable = Bind(inLine.fSlot);
	if (!variable)
		return false;
	LanguageValue& array = variable->GetRecord().fCell;
	const uBYTE kind = array.fKind;
	if ((kind != lkLongArray && kind != lkRealArray) || position > GetArrayCount(array) || !GetArrayHandle(array))
		return false;
	// The value as StoreNumberElement reads it: a lone element in its own kind, else the
	// number the value's road gives.
	bool isLong = false;
	int32_t whole = 0;
	double real = 0;
	if (inLine.fValue.fLoneElement) {
		const CompiledOperation* const operations = inLine.fValue.fOperations.data();
		double index;
		if (!QuickOperandReal(operations[0].fOperand, index))
			return false;
		const int32_t from = operators::RoundToLongOfWhole(index);
		const VQzVariable* const source = Bind(operations[1].fOperand.fIndex);
		if (from < 0 || !source || !NumberElementAt(source->GetCell(), from, isLong, whole, real))
			return false;
	} else {
		NumberValue value;
		if (!EvaluateNumbers(inLine.fValue, value) || (value.fKind != lkReal && value.fKind != lkLongInteger))
			return false;
		isLong = value.fKind == lkLongInteger;
		whole = value.fLong;
		real = value.fReal;
	}
	// Read again after the value: the handle is the array's, whatever the value's road did.
	uBYTE* const storage = reinterpret_cast<uBYTE*>(*GetArrayHandle(array));
	const size_t at = size_t(position);
	// A real into a long element rounds as the general conversion rounds it; a long into a real
	// element is exact.
	if (kind == lkLongArray)
		CellSet<int32_t>(storage, at * 4, isLong ? whole : operators::RoundToLongOfWhole(real));
	else
		CellSet<double>(storage, at * 8, isLong ? double(whole) : real);
	EndCalls();
	return true;
}

template <bool kPointed>
bool CompiledRun::StoreNumberElement(const CompiledLine& inLine, LanguageValue* ioPointed)
{
	int32_t position = -1;
	if (NumberValue index; !EvaluateNumbers(inLine.fEnd, index) || !ElementPosition(index, position))
		return false;
	VQzVariable* variable = kPointed ? nullptr : Bind(inLine.fSlot);
	if (!kPointed && !variable)
		return false;
	LanguageValue& array = kPointed ? *ioPointed : variable->GetRecord().fCell;
	const uBYTE kind = array.fKind;
	if (kind != lkLongArray && kind != lkRealArray && kind != lkIntegerArray && kind != lkBooleanArray)
		return false;
	if (!ElementStorage(array, position))
		return false;
	// A lone element ("$a{$j}") read at once: in its own kind where the reals' road would give
	// it as a real, the same number once stored into a long, real or boolean element.
	NumberValue value;
	if (!(inLine.fValue.fLoneElement && kind != lkIntegerArray && NumberSteps::LoneElement(*this, inLine.fValue, value)) && !EvaluateNumbers(inLine.fValue, value))
		return false;
	if (kind == lkBooleanArray ? value.fKind != lkBoolean : value.fKind != lkReal && value.fKind != lkLongInteger)
		return false;
	// Read again after the value: the handle is the array's, whatever the value's path did.
	uBYTE* storage = reinterpret_cast<uBYTE*>(*GetArrayHandle(array));
	const size_t at = size_t(position);
	// A real into a long element rounds as the general conversion rounds it (a real element
	// takes the reals' own, a negative zero included); a long into a real element is exact.
	if (kind == lkLongArray) {
		CellSet<int32_t>(storage, at * 4, value.fKind == lkLongInteger ? value.fLong : operators::RoundToLongOfWhole(value.fReal));
	} else if (kind == lkRealArray) {
		CellSet<double>(storage, at * 8, value.fKind == lkReal ? value.fReal : double(value.fLong));
	} else if (kind == lkBooleanArray) {
		uBYTE& byte = storage[at / 8];
		byte = value.fBoolean ? uBYTE(byte | (1u << (at % 8))) : uBYTE(byte & ~(1u << (at % 8)));
	} else {
		// Another number kind converts as the general element write converts it.
		LanguageValue cell;
		SetNumberCell(value, cell);
		if (const int32_t result = SetLanguageArrayElement(array, position, -1, cell, kSetElementConvert | kSetElementMove); result != kLvOK) {
			EnsureBound(); // (the run's loop tries the store before it binds the line)
			ForgetReadings();
			RaiseFrameError(result == kLvOutOfRange ? kErrorOutOfRange : kErrorWrongKind, fRun.fFrame);
		}
	}
	EndCalls();
	return true;
}

template bool CompiledRun::StoreNumberElement<false>(const CompiledLine&, LanguageValue*);
template bool CompiledRun::StoreNumberElement<true>(const CompiledLine&, LanguageValue*);

// The real paths the other sources take.
template bool CompiledRun::RunReals<false, false>(const CompiledExpression&, NumberValue&);
template bool CompiledRun::RunReals<true, false>(const CompiledExpression&, NumberValue&);

} // namespace compiled

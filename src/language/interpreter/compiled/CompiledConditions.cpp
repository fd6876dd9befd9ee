// The conditions of compiled lines: comparisons of texts and numbers, and the walk's answer
// where the compiled one cannot decide.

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

namespace {

// A load then a comparison into its register, as CompareTextOperands takes them.
inline bool IsTextComparison(const CompiledOperation& inFirst, const CompiledOperation& inSecond)
{
	return inFirst.fCode == Instruction::kLoad && inSecond.fCode == Instruction::kCombine && !inFirst.fLent && inFirst.fOperator == OpMultiply && !inFirst.fMinus && !inSecond.fMinus &&
		inFirst.fTarget == inSecond.fTarget && operators::IsComparisonOperator(inSecond.fOperator);
}

} // namespace

struct CompiledRun::TextConditionSteps {
	// Two texts compared by the operator under the context's collator; -1 outside the Unicode mode.
	static int CompareTextViews(CompiledRun& ioRun, std::u16string_view inLeft, std::u16string_view inRight, uBYTE inOperator)
	{
		operators::OperatorSettings settings;
		settings.fContext = ioRun.fContext;
		if (ioRun.fContext && ioRun.fContext->GetRoot())
			settings.fUnicodeMode = ioRun.fContext->GetRoot()->IsUnicodeMode();
		if (!settings.fUnicodeMode)
			return -1;
		return operators::CompareUnicodeTexts(inLeft, inRight, inOperator, *settings.IntlManager()->GetCollator()) ? 1 : 0;
	}

	// A text "=" or "#" a text constant (inEqual: "="): EqualString_Like's answer, as
	// CompareTextViews answers it (1 true, 0 false, -1 for the general road), on its road for
	// plain texts when the constant is told a plain pattern (CompareTextToPattern tells it once
	// under the collator's ranks and wildcard).
	[[gnu::always_inline]] static int CompareTextToConstant(CompiledRun& ioRun, std::u16string_view inText, uint16_t inConstant, std::u16string_view inPattern, bool inEqual)
	{
		TextComparisons comparisons = TextCompareSteps::Comparisons(ioRun);
		if (!comparisons.fCollator)
			return -1;
		if (const CompiledRunScratch::PlainPattern* known = TextCompareSteps::ToldPattern(ioRun, inConstant, comparisons)) [[likely]]
			return TextCompareSteps::EqualsToldPattern(inText, *known, comparisons) == inEqual ? 1 : 0;
		return ioRun.CompareTextToPattern(inText, inConstant, inPattern, inEqual, *comparisons.fCollator);
	}
};

// Two texts compared, read where they are ("$t=\"w7\"", "$a<$b"): what loading the first and
// combining the second answers (1 true, 0 false), without a copy of either; -1 for any other
// expression.
int CompiledRun::CompareTextOperands(const CompiledExpression& inExpression)
{
	const auto& operations = inExpression.fOperations;
	if (operations.size() != 2)
		return operations.size() == 3 ? ComparePropertyText(inExpression) : -1;
	const CompiledOperation& first = operations[0];
	const CompiledOperation& second = operations[1];
	if (!IsTextComparison(first, second))
		return -1;
	const LanguageValue* right = View(second.fOperand);
	if (!right || right->fKind != lkUnicodeText)
		return -1;
	const LanguageValue* left = View(first.fOperand);
	if (!left || left->fKind != lkUnicodeText)
		return -1;
	const std::u16string_view pattern = VInlineString::View(CellBytes(*right) + kInlineStringOffset);
	if (second.fOperand.fSource == CompiledSource::kConstant && (second.fOperator == OpEqual || second.fOperator == OpNotEqual))
		return TextConditionSteps::CompareTextToConstant(*this, VInlineString::View(CellBytes(*left) + kInlineStringOffset), second.fOperand.fIndex, pattern, second.fOperator == OpEqual);
	return TextConditionSteps::CompareTextViews(*this, VInlineString::View(CellBytes(*left) + kInlineStringOffset), pattern, second.fOperator);
}

// "$o.code=\"c7\"": a plain object's text property (read into its register, which the load
// takes) compared with a text as CompareTextOperands compares two.
int CompiledRun::ComparePropertyText(const CompiledExpression& inExpression)
{
	const CompiledOperation& member = inExpression.fOperations[0];
	const CompiledOperation& first = inExpression.fOperations[1];
	const CompiledOperation& second = inExpression.fOperations[2];
	if (member.fCode != Instruction::kMember || member.fMinus || !member.fPathEnd || member.fOperand.fSource == CompiledSource::kRegister || !IsTextComparison(first, second) ||
		first.fOperand.fSource != CompiledSource::kRegister || first.fOperand.fIndex != member.fTarget || second.fOperand.fSource == CompiledSource::kRegister)
		return -1;
	const LanguageValue* right = View(second.fOperand);
	if (!right || right->fKind != lkUnicodeText)
		return -1;
	const LanguageValue* base = PathBase(member.fOperand);
	if (!base || base->fKind != lkObject)
		return -1;
	const auto* object = static_cast<const VJSONObject*>(GetCellReference(*base));
	if (!object || object->GetImplementation())
		return -1;
	const sLONG at = FindProperty(*object, member.fMember);
	if (at < 0 || !object->GetValueAt(at).IsString())
		return -1;
	const std::u16string_view pattern = VInlineString::View(CellBytes(*right) + kInlineStringOffset);
	if (second.fOperand.fSource == CompiledSource::kConstant && (second.fOperator == OpEqual || second.fOperator == OpNotEqual))
		return TextConditionSteps::CompareTextToConstant(*this, object->GetValueAt(at).GetStringView(), second.fOperand.fIndex, pattern, second.fOperator == OpEqual);
	return TextConditionSteps::CompareTextViews(*this, object->GetValueAt(at).GetStringView(), pattern, second.fOperator);
}

int CompiledRun::CompareVariableToTextConstant(const CompiledExpression& inExpression)
{
	TextComparisons comparisons = TextCompareSteps::Comparisons(*this);
	return comparisons.fCollator ? TextCompareSteps::CompareVariableToConstantUnder(*this, inExpression, comparisons) : -1;
}

int CompiledRun::CompareToUntoldPattern(std::u16string_view inText, uint16_t inConstant, bool inEqual, const ulmo::VCollator& inCollator)
{
	const LanguageValue* pattern = &fTexts[inConstant];
	if (pattern->fKind == lkUndefined)
		pattern = TakeTextConstant(inConstant);
	if (!pattern || pattern->fKind != lkUnicodeText)
		return -1;
	return CompareTextToPattern(inText, inConstant, VInlineString::View(CellBytes(*pattern) + kInlineStringOffset), inEqual, inCollator);
}

namespace {

// AnswerCondition's road for a result that holds what is to be let go, out of line.
[[gnu::noinline]] int AnswerClearingResult(LanguageValue& ioResult, int inAnswer)
{
	ClearLanguageValue(ioResult);
	operators::SetBoolean(ioResult, inAnswer != 0);
	return inAnswer;
}

// AnswerCondition for a function that calls nothing else: its clearing a jump out of line.
[[gnu::always_inline]] inline int AnswerInLeaf(bool& ioBindPending, LanguageValue& ioResult, int inAnswer)
{
	ioBindPending = true;
	// Mostly the answer of the line's last turn: a boolean.
	if (ioResult.fKind != lkBoolean && !IsPlainKind(ioResult.fKind)) [[unlikely]]
		return AnswerClearingResult(ioResult, inAnswer);
	operators::SetBoolean(ioResult, inAnswer != 0);
	return inAnswer;
}

} // namespace

// A text against a told plain pattern first, with no frame of saved registers, answered as
// EqualsToldPattern answers from the units (one unit against one at once, as a character read
// from a text is); ConditionOfTextConstantOtherwise for the rest, the collator's comparisons.
int CompiledRun::ConditionOfTextConstant(const CompiledLine& inLine)
{
	const OutermostRun& outer = *fOuter;
	const ulmo::VCollator* const collator = outer.fTextCollator;
	if (ulmo::VCollator::GetSettingsSerial() != outer.fTextCollatorSerial || !collator) [[unlikely]]
		return ConditionOfTextConstantOtherwise(inLine);
	// The pattern first, then the variable: fewer values held at once (no frame).
	const CompiledRunScratch& scratch = *fScratch;
	const std::vector<CompiledRunScratch::PlainPattern>& patterns = scratch.fPlainPatterns;
	const uint16_t constant = inLine.fValue.fOperations[1].fOperand.fIndex;
	if (constant >= patterns.size())
		return ConditionOfTextConstantOtherwise(inLine);
	const CompiledRunScratch::PlainPattern& known = patterns[constant];
	const uint8_t* const rank = collator->GetPlainPrimaryRanks();
	if (!known.fPlain || known.fRanks != rank || known.fWild != collator->GetWildChar() || known.fTextsCleared != scratch.fTextsCleared)
		return ConditionOfTextConstantOtherwise(inLine);
	const VQzVariable* const variable = BoundVariable(inLine.fValue.fOperations[0].fOperand.fIndex);
	if (!variable || variable->GetCell().fKind != lkUnicodeText)
		return ConditionOfTextConstantOtherwise(inLine);
	const uBYTE* const record = CellBytes(variable->GetCell()) + kInlineStringOffset;
	const UniChar* const units = VInlineString::GetBuffer(record);
	// Other sizes out of line: the one unit against one keeps no frame.
	if (!units || VInlineString::GetLength(record) != 1 || known.fSize != 1)
		return ConditionOfTextPattern(inLine, VInlineString::View(record), known);
	const UniChar unit = units[0];
	const UniChar pattern = known.fUnits[0];
	bool same = true;
	if (unit != pattern) {
		if (unit >= 128 || rank[unit] == 0)
			return ConditionOfTextConstantOtherwise(inLine);
		same = rank[unit] == rank[pattern];
	}
	return AnswerInLeaf(fBindPending, fRun.fResult, same == (inLine.fValue.fOperations[1].fOperator == OpEqual) ? 1 : 0);
}

// ConditionOfTextConstant's text of another size than one unit, or against a longer pattern,
// the pattern told plain under the collator's ranks.
int CompiledRun::ConditionOfTextPattern(const CompiledLine& inLine, std::u16string_view inText, const CompiledRunScratch::PlainPattern& inPattern)
{
	const uint8_t* const rank = inPattern.fRanks;
	const UniChar* const pattern = inPattern.fUnits;
	const size_t size = inPattern.fSize;
	size_t from = 0; // the units before are plain
	if (inText.size() == size)
		while (from < size && (inText[from] == pattern[from] || (inText[from] < 128 && rank[inText[from]] == rank[pattern[from]])))
			++from;
	bool same;
	if (inText.size() == size && from == size)
		same = true;
	else if (AllPlainUnits(rank, inText.data() + from, inText.size() - from))
		same = false;
	else
		return ConditionOfTextConstantOtherwise(inLine);
	return AnswerInLeaf(fBindPending, fRun.fResult, same == (inLine.fValue.fOperations[1].fOperator == OpEqual) ? 1 : 0);
}

int CompiledRun::ConditionOfTextConstantOtherwise(const CompiledLine& inLine)
{
	// CompareVariableToTextConstant inline.
	TextComparisons comparisons = TextCompareSteps::Comparisons(*this);
	if (comparisons.fCollator)
		if (const int answer = TextCompareSteps::CompareVariableToConstantUnder(*this, inLine.fValue, comparisons); answer >= 0)
			return AnswerCondition(answer);
	return ConditionOfTwoOperands(inLine);
}

int CompiledRun::Condition(const CompiledLine& inLine, MemHandle inTokens, bool inRealsTried)
{
	LanguageValue& result = fRun.fResult;
	NumberValue number;
	if (!inRealsTried && inLine.fValue.fShape != CompiledExpression::Shape::kNone && IsPlainKind(result.fKind) && RunRealsAlone(inLine.fValue, number)) {
		SetNumberCell(number, result);
		return number.fKind == lkBoolean ? (number.fBoolean ? 1 : 0) : -1;
	}
	if (inLine.fValue.fHasCalls && fContext->GetCatchErrors() != 0) [[unlikely]] {
		// Under an error method the walk goes on past a failed call in its own way: its
		// condition, then, is the walk's.
		EnsureBound();
		EvaluateCondition(fRun, inTokens, false, &result);
		ForgetReadings();
	} else if (inLine.fValue.fHasCalls) {
		ConditionValueWithCalls(inLine, inTokens, result);
	} else if (const int answer = inLine.fComparesTextConstant ? CompareVariableToTextConstant(inLine.fValue) : CompareTextOperands(inLine.fValue); answer >= 0) {
		if (!IsPlainKind(result.fKind))
			ClearLanguageValue(result);
		operators::SetBoolean(result, answer != 0);
	} else if (!inLine.fValue.IsEmpty() && EvaluateNumbers(inLine.fValue, number)) {
		if (!IsPlainKind(result.fKind))
			ClearLanguageValue(result);
		SetNumberCell(number, result);
	} else if (!inLine.fValue.IsEmpty() && Evaluate(inLine.fValue)) {
		ClearLanguageValue(result);
		if (IsPlainKind(fRegisters[0].fKind))
			std::memcpy(&result, &fRegisters[0], kPlainBytes);
		else
			CopyLanguageValue(fRegisters[0], result);
		fRegisters[0].fKind = lkUndefined;
	} else {
		EnsureBound();
		EvaluateCondition(fRun, inTokens, false, &result);
		ForgetReadings(); // the condition may call a method
	}
	if (result.fKind == lkBoolean)
		return result.fPayload[0] != 0 ? 1 : 0;
	return result.fKind == lkUndefined ? -2 : -1;
}

} // namespace compiled

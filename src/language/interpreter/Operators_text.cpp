/*
 * Concatenates, compares, word-searches and repeats texts, working either on Unicode strings or on
 * Mac character set bytes. The context's text mode chooses the path, except that word search takes
 * the Unicode one in both modes and repeating a Unicode text does so too. On the Mac path a small
 * reader class gives the three text kinds one form, a byte pointer and a length, and owns the
 * converted copy if one was needed. Results go to the result cell and functions answer 0 or an
 * error number; a failed conversion or allocation becomes the memory error.
 */
#include "language/interpreter/Operators.h"

#include "language/interpreter/OperatorKernels.h"
#include "language/interpreter/OperatorsInternal.h"
#include "values/tokens/TokenFormat.h"
#include "values/LanguageConversions.h"
#include "platform/base/VCollator.h"
#include "platform/base/VInlineString.h"
#include "platform/base/VIntlMgr.h"
#include "runtime/text/MacText.h"

#include <algorithm>
#include <limits>
#include <new>

using namespace operators;
using ulmo::VString;
using ulmo::VInlineString;

namespace {

constexpr int32_t kMaxFixedTextLength = 255;

// The bytes of a text cell in the Mac character set; a Unicode text is converted into a
// handle held here (at most 32000 bytes, as every Mac text handle).
class MacTextBytes {
public:
	// For the two Mac kinds the bytes are not copied: they are read inside the cell or its handle,
	// so the cell must outlive this object and stay unchanged. A cell of some other kind reads as
	// an empty text, without failing.
	explicit MacTextBytes(const LanguageValue& inCell)
	{
		if (inCell.fKind == lkFixedPascalText) {
			const uBYTE* pascal = CellBytes(inCell) + kFixedTextOffset;
			fLength = pascal[0];
			fBytes = pascal + 1;
		} else if (inCell.fKind == lkTextHandle) {
			SetFromHandle(GetCellHandle(inCell, kTextHandleOffset), CellGet<int16_t>(&inCell, kTextLengthOffset));
		} else if (inCell.fKind == lkUnicodeText) {
			VString text;
			if (!LanguageValueToString(inCell, text) || NewMacTextHandleFromString(text, &fOwned) != 0)
				fFailed = true;
			else
				SetFromHandle(fOwned, -1);
		}
	}
	~MacTextBytes() { DisposeMemHandle(fOwned); }
	// A copy would hold the same fOwned and dispose it a second time.
	MacTextBytes(const MacTextBytes&) = delete;
	MacTextBytes& operator=(const MacTextBytes&) = delete;

	const uBYTE* Bytes() const { return fBytes; }
	int32_t Length() const { return fLength; }
	// Only the conversion of a Unicode text can set this; a null handle in a text cell is just an
	// empty text.
	bool Failed() const { return fFailed; }

private:
	void SetFromHandle(MemHandle inHandle, int16_t inLength)
	{
		if (!inHandle)
			return;
		int32_t size = GetMemHandleSize(inHandle);
		// A negative length means the whole handle. A stored length is held to the handle's real
		// size: 500 recorded over a 300-byte block reads 300 bytes.
		fLength = inLength < 0 ? size : std::min<int32_t>(inLength, size);
		fBytes = reinterpret_cast<const uBYTE*>(*inHandle);
	}

	const uBYTE* fBytes = nullptr;
	int32_t fLength = 0;
	// Set only for a converted Unicode text; a handle that belongs to the cell is never kept here,
	// so the destructor cannot dispose it.
	MemHandle fOwned = nullptr;
	bool fFailed = false;
};

int16_t ApplyUnicodeTextOperator(const LanguageValue& inLeft, const LanguageValue& inRight, uBYTE inOperator, LanguageValue& outResult, const OperatorSettings& inSettings)
{
	// Two Unicode cells are compared through views of their own characters, which spares building
	// two strings. Mixed kinds, and the other operators, go through the conversions below.
	if (IsComparisonOperator(inOperator) && inLeft.fKind == lkUnicodeText && inRight.fKind == lkUnicodeText) {
		const ulmo::VCollator& collator = *inSettings.IntlManager()->GetCollator();
		SetBoolean(outResult, CompareUnicodeTexts(VInlineString::View(CellBytes(inLeft) + kInlineStringOffset), VInlineString::View(CellBytes(inRight) + kInlineStringOffset), inOperator, collator));
		return 0;
	}
	VString left, right;
	if (!LanguageValueToString(inLeft, left) || !LanguageValueToString(inRight, right))
		return kErrorMemoryFull;
	if (inOperator == OpPlus) {
		try {
			// The left string is a local one, so the operand cell is not what grows. An allocation
			// failure while growing is turned into an error number here instead of leaving as an
			// exception.
			left.AppendString(right);
		} catch (const std::bad_alloc&) {
			return kErrorMemoryFull;
		}
		SetLanguageValueFromString(left, outResult);
		return 0;
	}
	ulmo::VIntlMgr* intl = inSettings.IntlManager();
	if (inOperator == OpModulo) {
		// The left text is searched for the right one as a word; the operands cannot be swapped.
		SetBoolean(outResult, intl->FindWord(left, right, true, false));
		return 0;
	}
	if (!IsComparisonOperator(inOperator))
		return kErrorTextOperator;
	SetBoolean(outResult, CompareUnicodeTexts(left.View(), right.View(), inOperator, *intl->GetCollator()));
	return 0;
}

int16_t ConcatenateMacTexts(const LanguageValue& inLeft, const LanguageValue& inRight, LanguageValue& outResult)
{
	MacTextBytes left(inLeft);
	MacTextBytes right(inRight);
	if (left.Failed() || right.Failed())
		return kErrorMemoryFull;
	// The result stays a fixed text only when both operands are fixed and the sum fits the
	// one-byte length: 200 + 55 = 255 stays in the cell, 200 + 56 = 256 goes to a handle.
	if (inLeft.fKind == lkFixedPascalText && inRight.fKind == lkFixedPascalText && left.Length() + right.Length() <= kMaxFixedTextLength) {
		outResult.fKind = lkFixedPascalText;
		CellSet<int16_t>(&outResult, kFixedWidthOffset, int16_t(kMaxFixedTextLength));
		uBYTE* pascal = CellBytes(outResult) + kFixedTextOffset;
		pascal[0] = uBYTE(left.Length() + right.Length());
		std::copy_n(left.Bytes(), left.Length(), pascal + 1);
		std::copy_n(right.Bytes(), right.Length(), pascal + 1 + left.Length());
		return 0;
	}
	// Cut at 32000 bytes, as every text handle.
	if (!NewTextHandlePayload(left.Bytes(), right.Bytes(), left.Length(), right.Length(), CellBytes(outResult) + kTextLengthOffset))
		return kErrorMemoryFull;
	// The kind is set only after the payload was made, so a failed allocation does not leave the
	// cell marked as a text handle without one.
	outResult.fKind = lkTextHandle;
	return 0;
}

int16_t CompareMacTextCells(const LanguageValue& inLeft, const LanguageValue& inRight, uBYTE inOperator, LanguageValue& outResult)
{
	MacTextBytes left(inLeft);
	MacTextBytes right(inRight);
	if (left.Failed() || right.Failed())
		return kErrorMemoryFull;
	// 0 equal (or matching the pattern), 1 greater, 2 smaller.
	int32_t order = CompareMacTexts(left.Bytes(), right.Bytes(), left.Length(), right.Length(), true);
	switch (inOperator) {
		case OpLess: SetBoolean(outResult, order == 2); return 0;
		case OpGreater: SetBoolean(outResult, order == 1); return 0;
		case OpEqual: SetBoolean(outResult, order == 0); return 0;
		case OpNotEqual: SetBoolean(outResult, order != 0); return 0;
		case OpLessOrEqual: SetBoolean(outResult, order == 0 || order == 2); return 0;
		case OpGreaterOrEqual: SetBoolean(outResult, order == 0 || order == 1); return 0;
		// Operators that are not comparisons arrive here in Mac mode, since the caller sorts out
		// only "+" and "%"; this is where they are refused.
		default: return kErrorTextOperator;
	}
}

} // namespace

namespace operators {

// Equality goes through the collator's own equality test and the other four operators through its
// ordering. Callers must pass a comparison operator: any unknown code would be answered as ">=" by
// the default case.
bool CompareUnicodeTexts(std::u16string_view inLeft, std::u16string_view inRight, uBYTE inOperator, const ulmo::VCollator& inCollator)
{
	if (inOperator == OpEqual)
		return inCollator.EqualString_Like(inLeft, inRight, false);
	if (inOperator == OpNotEqual)
		return !inCollator.EqualString_Like(inLeft, inRight, false);
	const ulmo::CompareResult order = inCollator.CompareString_Like(inLeft, inRight, false);
	switch (inOperator) {
		case OpLess: return order == ulmo::CR_SMALLER;
		case OpGreater: return order == ulmo::CR_BIGGER;
		// A pattern match that the collator reports as equal satisfies both "<=" and ">=".
		case OpLessOrEqual: return order == ulmo::CR_SMALLER || order == ulmo::CR_EQUAL;
		default: return order == ulmo::CR_BIGGER || order == ulmo::CR_EQUAL;
	}
}

int16_t ApplyTextOperator(const LanguageValue& inLeft, const LanguageValue& inRight, uBYTE inOperator, LanguageValue& outResult, const OperatorSettings& inSettings)
{
	// Word search needs the international manager's FindWord, which works on strings, so "%"
	// converts its operands even in Mac mode.
	if (inSettings.fUnicodeMode || inOperator == OpModulo)
		return ApplyUnicodeTextOperator(inLeft, inRight, inOperator, outResult, inSettings);
	if (inOperator == OpPlus)
		return ConcatenateMacTexts(inLeft, inRight, outResult);
	return CompareMacTextCells(inLeft, inRight, inOperator, outResult);
}

int16_t RepeatText(const LanguageValue& inText, double inCount, uBYTE inOperator, LanguageValue& outResult, const OperatorSettings& inSettings)
{
	if (inOperator != OpMultiply)
		return kErrorOperandKinds;
	// The count is rounded before it is tested, so a fraction never yields part of a text. A count
	// below 1 gives an empty text, not an error.
	int32_t count = RoundToLong(inCount);
	if (inSettings.fUnicodeMode || inText.fKind == lkUnicodeText) {
		VString text, repeated;
		if (!LanguageValueToString(inText, text))
			return kErrorMemoryFull;
		ulmo::VIndex length = text.GetLength();
		if (count >= 1 && length > 0) {
			// Strings stop one unit short of the largest length (room for the terminator).
			count = std::min<int32_t>(count, (std::numeric_limits<int32_t>::max() - 1) / length);
			try {
				// Room for the whole result is asked for once, before the loop, so a size that
				// cannot be had is refused before any copying.
				if (!repeated.EnsureSize(count * length))
					return kErrorMemoryFull;
				for (int32_t i = 0; i < count; ++i)
					repeated.AppendString(text);
			} catch (const std::bad_alloc&) {
				return kErrorMemoryFull;
			}
		}
		SetLanguageValueFromString(repeated, outResult);
		return 0;
	}
	// Failed() needs no test here: only a Unicode cell can set it, and those took the branch
	// above.
	MacTextBytes text(inText);
	// Done before the early returns, so that they leave a text value in the result and not an
	// undefined one.
	InitLanguageValue(lkTextHandle, 0, outResult);
	if (count < 1 || text.Length() == 0)
		return 0;
	// Only whole repetitions are kept. At 32000 bytes a 300-byte text repeats at most 106 times,
	// giving 31800 bytes, and a text longer than the limit gives a count of 0 and so an empty
	// result. The zero length was excluded just above, which this division relies on.
	count = std::min(count, kMaxTextHandleBytes / text.Length());
	if (count < 1)
		return 0;
	// Cannot overflow, because the count was just limited so that the product stays within the
	// handle limit.
	int32_t total = count * text.Length();
	MemHandle repeated = NewMemHandle(total);
	if (!repeated)
		return kErrorMemoryFull;
	for (int32_t i = 0; i < count; ++i)
		std::copy_n(text.Bytes(), text.Length(), reinterpret_cast<uBYTE*>(*repeated) + i * text.Length());
	// The result cell takes the handle over, so it is not disposed here.
	SetTextHandlePayload(repeated, CellBytes(outResult) + kTextLengthOffset);
	return 0;
}

} // namespace operators

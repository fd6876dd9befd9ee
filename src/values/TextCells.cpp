/*
 * Reduces a text cell of either kind to a byte pointer and a length, so that the wildcard test and
 * the pattern comparison work on one form, with cells lacking a handle settled beforehand.
 */
#include "values/TextCells.h"

#include "values/LanguageValue.h"
#include "runtime/text/MacText.h"

namespace {

// The bytes and length of a text cell of kind 2 or 24; a null pointer for no text.
const uBYTE* GetCellText(const LanguageValue& inCell, int32_t* outLength)
{
	if (inCell.fKind == lkFixedPascalText) {
		// A Pascal string: its first byte is the length and the characters follow.
		const uBYTE* pascal = CellBytes(inCell) + kFixedTextOffset;
		*outLength = pascal[0];
		return pascal + 1;
	}
	MemHandle h = GetCellHandle(inCell, kTextHandleOffset);
	int16_t length = CellGet<int16_t>(&inCell, kTextLengthOffset);
	if (!h) {
		*outLength = 0;
		return nullptr;
	}
	// A negative stored length stands for the whole handle; otherwise the handle's size caps it,
	// so 10 over a 6-byte handle gives 6.
	int32_t size = GetMemHandleSize(h);
	*outLength = length < 0 ? size : std::min<int32_t>(length, size);
	return reinterpret_cast<const uBYTE*>(*h);
}

} // namespace

bool IsEmptyOrWildcardText(const LanguageValue& inCell)
{
	if (inCell.fKind != lkTextHandle && inCell.fKind != lkFixedPascalText)
		return false;
	int32_t length;
	const uBYTE* bytes = GetCellText(inCell, &length);
	// A null pointer skips the loop, so a cell without a handle answers true.
	for (int32_t i = 0; bytes && i < length; ++i)
		if (bytes[i] != 0x40)
			return false;
	return true;
}

int32_t CompareTextCellsLike(const LanguageValue& inCell1, const LanguageValue& inCell2)
{
	auto isText = [](const LanguageValue& c) { return c.fKind == lkTextHandle || c.fKind == lkFixedPascalText; };
	if (!isText(inCell1) || !isText(inCell2))
		return 2;
	// Missing handles are settled here, before CompareMacTexts would get a null pointer: 0 against
	// empty or all-wildcard text, else 2 or 1 by the side that lacks one.
	if (inCell1.fKind == lkTextHandle && !GetCellHandle(inCell1, kTextHandleOffset))
		return IsEmptyOrWildcardText(inCell2) ? 0 : 2;
	if (inCell2.fKind == lkTextHandle && !GetCellHandle(inCell2, kTextHandleOffset))
		return IsEmptyOrWildcardText(inCell1) ? 0 : 1;
	int32_t length1, length2;
	const uBYTE* text1 = GetCellText(inCell1, &length1);
	const uBYTE* text2 = GetCellText(inCell2, &length2);
	return CompareMacTexts(text1, text2, length1, length2, true);
}

/*
 * Checks and resizes a command's array parameter, turning a failure into an error on the call when
 * there is a call block. The link's methods pass their own block along, while the resize itself is
 * a free function that works on an array without a link. The boolean answers are the same with or
 * without a block.
 */
#include "language/values/VDataSource_array_link.h"

#include "language/registry/CommandCallBlock.h"
#include "values/LanguageValue.h"
#include "runtime/errors/LanguageErrors.h"

namespace {

bool IsTextElementKind(uBYTE inKind)
{
	return inKind == lkPascalText || inKind == lkTextHandle || inKind == lkFixedPascalText || inKind == lkUnicodeText || inKind == lkTextArray || inKind == lkFixedTextArray || inKind == lkUnicodeTextArray;
}

int32_t ElementKindError(uBYTE inKind)
{
	switch (inKind) {
		case lkReal:
		case lkInteger:
		case lkLongInteger: return kErrorNumericArrayExpected;
		case lkPointerRecordArray:
		case lkPointerArray: return kErrorPointerArrayExpected;
		default: return kErrorArrayKindMismatch;
	}
}

} // namespace

bool VDataSource_array_link::CheckElementKind(uBYTE inKind)
{
	if (AcceptsElementKind(inKind))
		return true;
	if (fBlock)
		(void)RaiseCommandError(ElementKindError(inKind), *fBlock);
	return false;
}

bool ResizeArrayChecked(VDataSource_array& ioArray, CommandCallBlock* ioBlock, int32_t inSize, uBYTE inKind)
{
	int32_t code = 0;
	uBYTE arrayKind = inKind;
	// A text kind leaves an array that already accepts lkUnicodeText in its present kind; any
	// other array is converted. An error then names lkUnicodeTextArray even when inKind was
	// lkPascalText.
	if (IsTextElementKind(inKind)) {
		arrayKind = lkUnicodeTextArray;
		if (!ioArray.AcceptsElementKind(lkUnicodeText))
			code = ioArray.EnsureArrayKind(lkUnicodeTextArray);
	} else if (IsArrayKind(inKind))
		code = ioArray.EnsureArrayKind(inKind);
	else
		code = ioArray.Resize(inSize, inKind, 0, false);
	// A plain element kind such as lkReal was resized together with its kind above; the other two
	// routes have only settled the kind so far. A failed EnsureArrayKind skips this resize, so its
	// code is the one reported.
	if (code == 0 && (IsTextElementKind(inKind) || IsArrayKind(inKind)))
		code = ioArray.Resize(inSize);
	if (code != 0 && ioBlock)
		(void)ReportDataSourceError(ioBlock->frame, code, arrayKind);
	return code == 0;
}

bool VDataSource_array_link::ResizeChecked(int32_t inSize, uBYTE inKind)
{
	return ResizeArrayChecked(*this, fBlock, inSize, inKind);
}

// Comparisons of texts in compiled lines: both texts are read where their cells keep them and
// answered by the general operator's own comparison, without copies of either.

#include "language/interpreter/compiled/CompiledMethodInternal.h"

#include "platform/base/VIntlMgr.h"

namespace compiled {

bool CompiledRun::CompareTexts(LanguageValue& ioAccumulated, const LanguageValue& inOperand, uBYTE inOperator)
{
	operators::OperatorSettings settings;
	settings.fContext = fContext;
	if (fContext && fContext->GetRoot())
		settings.fUnicodeMode = fContext->GetRoot()->IsUnicodeMode();
	if (!settings.fUnicodeMode) {
		// The general operator's text kernel, with its settings, on the operands where they are.
		LanguageValue result{ lkUndefined, 0, {} };
		if (operators::ApplyTextOperator(ioAccumulated, inOperand, inOperator, result, settings) != 0) {
			ClearLanguageValue(result);
			return false;
		}
		ClearLanguageValue(ioAccumulated);
		CopyLanguageValue(result, ioAccumulated);
		return true;
	}
	const ulmo::VCollator& collator = *settings.IntlManager()->GetCollator();
	const bool answer = operators::CompareUnicodeTexts(ulmo::VInlineString::View(CellBytes(ioAccumulated) + kInlineStringOffset), ulmo::VInlineString::View(CellBytes(inOperand) + kInlineStringOffset), inOperator, collator);
	ulmo::VInlineString::Release(CellBytes(ioAccumulated) + kInlineStringOffset);
	operators::SetBoolean(ioAccumulated, answer);
	return true;
}

} // namespace compiled

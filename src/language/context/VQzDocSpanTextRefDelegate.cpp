#include "language/context/VQzDocSpanTextRefDelegate.h"

#include "language/context/FormulaEntryPoints.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/VSideEffectFreeCommandEnabler.h"
#include "values/LanguageValue.h"
#include "values/LanguageValueDisplay.h"
#include "platform/link/VShellServices.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/localization/VQzLocalizationManager.h"

using namespace ulmo;

namespace {

constexpr sLONG kSpanEvalErrorList = 852;
constexpr sLONG kSpanEvalErrorIndex = 2;

} // namespace

VString VQzDocSpanTextRefDelegate::MakeErrorText(int32_t inError)
{
	VString text;
	GetListStringOrId(kSpanEvalErrorList, kSpanEvalErrorIndex, text);
	text.AppendLong(inError);
	return text;
}

void VQzDocSpanTextRefDelegate::IDSTR_Eval(eSpanTextRef inKind, const VString& inReference, VString& outValue, const VString& inFurther, VDBLanguageContext* inContext)
{
	std::lock_guard<std::recursive_mutex> lock(fLock);
	if (inKind != kSpanTextRef_Expression) {
		SpanTextRefDelegateSlot().GetFallback().IDSTR_Eval(inKind, inReference, outValue, inFurther, inContext);
		return;
	}
	outValue.Clear();
	// An expression shown while another is evaluated gets no value.
	if (fDepth != 0 || !inContext)
		return;
	++fDepth;
	const VSideEffectFreeCommandEnabler& enabler = GetSideEffectFreeCommandEnabler();
	MemHandle tokens = ParseFormulaText(nullptr, inReference, inContext->GetDatabase(), false, 0, &enabler);
	if (!tokens) {
		// Parsing runs nothing: a text that parses without the filter names what it refuses.
		MemHandle unfiltered = ParseFormulaText(nullptr, inReference, inContext->GetDatabase(), false, 0);
		if (unfiltered) {
			outValue = MakeErrorText(kErrorUnknownCommand);
			DisposeMemHandleAndClear(&unfiltered);
		}
	} else if (!enabler.AllowsSideEffectFreeFormula(tokens)) {
		outValue = MakeErrorText(kErrorUnknownCommand);
	} else {
		StLanguageValue result;
		const int16_t error = EvaluateFormulaQuietly(inContext, nullptr, nullptr, nullptr, tokens, &result.Get());
		if (error != 0)
			outValue = MakeErrorText(error);
		else if (result.Get().fKind != lkUndefined)
			FormatLanguageValueForDisplay(result.Get(), -1, outValue, 0, inContext);
	}
	DisposeMemHandleAndClear(&tokens);
	--fDepth;
}

bool VQzDocSpanTextRefDelegate::OnReferenceClick(eSpanTextRef inKind, const VString& inReference)
{
	if (inKind != kSpanTextRef_URL)
		return false;
	// Only whole URLs open; a path relative to the database folder is not followed here.
	const std::string url = inReference.ToUTF8();
	if (url.find("://") == std::string::npos && !url.starts_with("www."))
		return false;
	return GetShellServices().OpenURL(url, false);
}

VQzDocSpanTextRefDelegate& GetSpanTextRefDelegate()
{
	static VQzDocSpanTextRefDelegate sDelegate;
	return sDelegate;
}

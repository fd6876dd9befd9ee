#include "language/context/VQzDocSpanTextRefDelegate.h"

#include "language/context/FormulaEntryPoints.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/VSideEffectFreeCommandEnabler.h"
#include "language/values/LanguageConversions.h"
#include "language/values/LanguageValue.h"
#include "platform/link/VShellServices.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/formats/DateTimeText.h"
#include "runtime/formats/NumberText.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <cmath>

using namespace ulmo;

namespace {

constexpr sLONG kSpanEvalErrorList = 852;
constexpr sLONG kSpanEvalErrorIndex = 2;

// The display text of an evaluated value; empty for kinds with no text.
VString SpanValueText(const LanguageValue& inValue)
{
	VString text;
	switch (inValue.fKind) {
		case lkPascalText:
		case lkTextHandle:
		case lkFixedPascalText:
		case lkUnicodeText:
			(void)LanguageValueToString(inValue, text);
			break;
		case lkReal: {
			const double value = CellGet<double>(&inValue, kValueOffset);
			if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
				text.AppendLong8(sLONG8(value));
			else
				text = FormatRealText(value);
			break;
		}
		case lkInteger:
			text.AppendLong(CellGet<int16_t>(&inValue, kValueOffset));
			break;
		case lkLongInteger:
			text.AppendLong(CellGet<int32_t>(&inValue, kValueOffset));
			break;
		case lkInt64:
			text.AppendLong8(CellGet<int64_t>(&inValue, kValueOffset));
			break;
		case lkBoolean:
			text = VString(inValue.fPayload[0] != 0 ? u"True" : u"False");
			break;
		case lkDate: {
			DateFields date;
			date.fDay = CellGet<int16_t>(&inValue, kDateDayOffset);
			date.fMonth = CellGet<int16_t>(&inValue, kDateMonthOffset);
			date.fYear = CellGet<int16_t>(&inValue, kDateYearOffset);
			FormatDateWithTime(date, 0, 1, text);
			break;
		}
		default:
			break;
	}
	return text;
}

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
			outValue = SpanValueText(result.Get());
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

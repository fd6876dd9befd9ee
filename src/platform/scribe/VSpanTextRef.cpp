/*
 * Decides whether a reference shows its source or its value, and gets an expression's value from
 * the cache when that holds the source, else from the delegate in the service slot.
 */
#include "platform/scribe/VSpanTextRef.h"

namespace ulmo {

QZ_DEFINE_SERVICE_SLOT(ISpanTextRefDelegate, VDefaultSpanTextRefDelegate, SpanTextRefDelegateSlot);

void VDefaultSpanTextRefDelegate::IDSTR_Eval(eSpanTextRef inKind, const VString& inReference, VString& outValue, const VString&, VDBLanguageContext*)
{
	if (inKind == kSpanTextRef_Expression)
		outValue.Clear();
	else if (outValue.IsEmpty())
		outValue = inReference;
}

bool VSpanTextRef::ShowsSource(uLONG inShowRefs) const
{
	if (fKind < 0 || fKind > 4)
		return false;
	// Kind 0 tests bit 1 and kind 1 tests bit 3. The mask 0x556 has bit 1 but not bit 3, so it
	// shows an expression's source and a URL's value.
	return (inShowRefs & (1u << (2 * uLONG(fKind) + 1))) != 0;
}

const VString& VSpanTextRef::GetDisplay(uLONG inShowRefs) const
{
	return ShowsSource(inShowRefs) ? fReference : fValue;
}

void VSpanTextRef::EvalExpression(VDBLanguageContext* inContext, VSpanExpressionCache* ioCache)
{
	if (fKind != kSpanTextRef_Expression)
		return;
	// The key is the source alone, without the context, so one cache should not serve contexts in
	// which a source has different values.
	const std::u16string key(fReference.View());
	if (ioCache) {
		auto found = ioCache->find(key);
		if (found != ioCache->end()) {
			fValue = found->second;
			return;
		}
	}
	VString value;
	GetDelegate().IDSTR_Eval(fKind, fReference, value, VString(), inContext);
	fValue = value;
	if (ioCache)
		(*ioCache)[key] = value;
}

void VSpanTextRef::SetDelegate(ISpanTextRefDelegate* inDelegate)
{
	SpanTextRefDelegateSlot().Install(inDelegate);
}

ISpanTextRefDelegate& VSpanTextRef::GetDelegate()
{
	return SpanTextRefDelegateSlot().Get();
}

} // namespace ulmo

#pragma once

// A span reference: a stretch of styled text that stands for something outside it. An
// expression (kind 0) shows the value its source evaluates to, a URL (kind 1) its label.
// The program's delegate, installed in SpanTextRefDelegateSlot(), evaluates expressions; the
// fallback leaves every value empty. In span text a reference is a span carrying
// qz-ref-type (the kind) and qz-ref (the source); the span's text is the value last shown.

#include "platform/base/VServiceSlot.h"
#include "platform/base/VString.h"

#include <map>
#include <memory>
#include <string>

class VDBLanguageContext;

namespace ulmo {

enum eSpanTextRef : sLONG {
	kSpanTextRef_None = -1,
	kSpanTextRef_Expression = 0,
	kSpanTextRef_URL = 1,
	kSpanTextRef_User = 2,
	kSpanTextRef_Image = 3,
	kSpanTextRef_Other = 4,
};

class ISpanTextRefDelegate {
public:
	virtual ~ISpanTextRefDelegate() = default;
	// The value of a reference of the kind, evaluated in the context (none: no value).
	virtual void IDSTR_Eval(eSpanTextRef inKind, const VString& inReference, VString& outValue, const VString& inFurther, VDBLanguageContext* inContext) = 0;
	// A link clicked; true when handled.
	virtual bool OnReferenceClick(eSpanTextRef inKind, const VString& inReference) = 0;
	// An expression's source in normal form; true when it parsed (else the text is left).
	virtual bool NormalizeExpression(VString& ioText, VDBLanguageContext* inContext, bool inShowReferences)
	{
		(void)ioText, (void)inContext, (void)inShowReferences;
		return false;
	}
	// The source text of a stored expression blob; empty when the blob is not one.
	virtual void TokenBlobToText(const void* inBytes, sLONG inLength, VString& outText)
	{
		(void)inBytes, (void)inLength;
		outText.Clear();
	}
};

// Without a delegate: expressions have no value, a URL shows its reference, clicks go unhandled.
class VDefaultSpanTextRefDelegate : public ISpanTextRefDelegate {
public:
	void IDSTR_Eval(eSpanTextRef inKind, const VString& inReference, VString& outValue, const VString& inFurther, VDBLanguageContext* inContext) override;
	bool OnReferenceClick(eSpanTextRef, const VString&) override { return false; }
};

VServiceSlot<ISpanTextRefDelegate>& SpanTextRefDelegateSlot();

// Values of expressions by source: one evaluation per source until cleared.
using VSpanExpressionCache = std::map<std::u16string, VString>;

class VSpanTextRef {
public:
	VSpanTextRef(eSpanTextRef inKind, const VString& inReference, const VString& inValue = VString())
		: fKind(inKind)
		, fReference(inReference)
		, fValue(inValue)
	{}

	eSpanTextRef GetKind() const { return fKind; }
	const VString& GetReference() const { return fReference; }
	const VString& GetValue() const { return fValue; }
	void SetValue(const VString& inValue) { fValue = inValue; }
	// What the text shows: the source when the show mask has the kind's source bit
	// (bit 2 * kind + 1), else the value.
	const VString& GetDisplay(uLONG inShowRefs) const;
	bool ShowsSource(uLONG inShowRefs) const;
	// An expression evaluated again through the delegate (the cache answers a source it
	// holds and keeps what is evaluated); other kinds keep their value.
	void EvalExpression(VDBLanguageContext* inContext, VSpanExpressionCache* ioCache);

	// Installs the program's delegate (none: the fallback).
	static void SetDelegate(ISpanTextRefDelegate* inDelegate);
	static ISpanTextRefDelegate& GetDelegate();

	bool operator==(const VSpanTextRef& inOther) const = default;

private:
	eSpanTextRef fKind;
	VString fReference;
	VString fValue;
};

// The show masks: every reference shown as its value, and kind 0 as its source.
constexpr uLONG kShowRefsValues = 0x155;
constexpr uLONG kShowRefsSources = 0x556;
constexpr uLONG kShowRefsSourceBits = 0x2AA;

} // namespace ulmo

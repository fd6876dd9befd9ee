#pragma once

// The program's span reference delegate: evaluates the expressions shown in styled text in
// a language context. An expression runs only when it is side-effect free (no record, file,
// process or window command, no method, plug-in or assignment): styled values come from
// records, so their text is outside input. A refused one shows an error text and never runs.

#include "platform/scribe/VSpanTextRef.h"

#include <mutex>

class VQzDocSpanTextRefDelegate : public ulmo::ISpanTextRefDelegate {
public:
	void IDSTR_Eval(ulmo::eSpanTextRef inKind, const ulmo::VString& inReference, ulmo::VString& outValue, const ulmo::VString& inFurther, VDBLanguageContext* inContext) override;
	bool OnReferenceClick(ulmo::eSpanTextRef inKind, const ulmo::VString& inReference) override;

	// The text of a failed or refused evaluation: "Error " and the code.
	static ulmo::VString MakeErrorText(int32_t inError);

private:
	std::recursive_mutex fLock;
	int32_t fDepth = 0;
};

// The one the program installs at start-up.
VQzDocSpanTextRefDelegate& GetSpanTextRefDelegate();

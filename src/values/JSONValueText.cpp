/*
 * Turns a JSON value into display text by one of three routes, then lets an error recorded on the
 * way replace that text. The error context is installed before the conversion so that it can
 * collect what the conversion throws.
 */
#include "values/JSONValueText.h"

#include "platform/base/VErrorBase.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONWriter.h"

using namespace ulmo;

void FormatJSONValueAsText(const VJSONValue& inValue, bool inCompact, VString& outText, const VString& inErrorPrefix)
{
	outText.Clear();
	StErrorContextInstaller errors(false);
	if (!inCompact && inValue.IsObject() && inValue.GetObject()) {
		inValue.GetObject()->GetDescription(outText);
	} else if (inValue.IsUndefined()) {
		if (!inCompact)
			outText = VJSONValue::sUndefinedString;
	} else {
		VJSONWriter writer(inCompact ? JSON_WRITER_DEFAULT : JSON_WRITER_STANDARD);
		const VError written = writer.StringifyValue(inValue, outText);
		// A failure the writer only returned is thrown here, so the check below finds it too.
		if (written != VE_OK && errors.GetContext()->IsEmpty())
			(void)vThrowError(written);
	}
	if (VErrorBase* error = errors.GetContext()->GetLast()) {
		VString description;
		error->GetErrorDescription(description);
		outText = inErrorPrefix + description;
	}
}

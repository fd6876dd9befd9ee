#include "platform/base/VString.h"

#include "platform/base/VValueBag.h"

namespace ulmo {

// Each "{name}" whose name is an attribute of the bag becomes that attribute's text. The text
// is scanned once, so a value holding braces is never taken as a placeholder itself.
void VString::Format(const VValueBag& inParameters)
{
	const UniChar* p = GetCPointer();
	VIndex n = fLength;
	VString result;
	VIndex copied = 0; // characters before this position are in result
	VString name, value;
	for (VIndex i = 0; i < n; ++i) {
		if (p[i] != '{')
			continue;
		VIndex close = i + 1;
		while (close < n && p[close] != '}' && p[close] != '{')
			++close;
		if (close >= n || p[close] != '}' || close == i + 1)
			continue;
		name.Clear();
		name.AppendUniChars(p + i + 1, close - i - 1);
		const VValueSingle* attribute = inParameters.GetAttribute(name);
		if (!attribute)
			continue;
		attribute->GetString(value);
		result.AppendUniChars(p + copied, i - copied);
		result.AppendString(value);
		copied = close + 1;
		i = close;
	}
	if (copied == 0)
		return;
	result.AppendUniChars(p + copied, n - copied);
	*this = result;
}

} // namespace ulmo

#include "platform/panes/VScrap.h"

namespace ulmo {

VScrap& VScrap::GetPublicScrap()
{
	static VScrap scrap;
	return scrap;
}

void VScrap::Clear()
{
	fText.Clear();
	fHasText = false;
}

void VScrap::SetText(const VString& inText)
{
	fText = inText;
	fHasText = true;
}

bool VScrap::GetText(VString& outText) const
{
	if (!fHasText) {
		outText.Clear();
		return false;
	}
	outText = fText;
	return true;
}

} // namespace ulmo

#include "platform/panes/VScrap.h"

#include "platform/panes/VPaneBackend.h"
#include "platform/panes/VWindow.h"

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
	fData.clear();
}

void VScrap::PutData(const std::string& inType, std::vector<uint8_t> inBytes)
{
	fData[inType] = std::move(inBytes);
}

bool VScrap::GetData(const std::string& inType, std::vector<uint8_t>& outBytes) const
{
	auto found = fData.find(inType);
	if (found == fData.end()) {
		outBytes.clear();
		return false;
	}
	outBytes = found->second;
	return true;
}

void VScrap::SetText(const VString& inText)
{
	fText = inText;
	fHasText = true;
	// The public scrap is the display's clipboard when there is one.
	if (this == &GetPublicScrap())
		(void)VWindowMgr::Get().GetBackend().SetClipboardText(inText.ToUTF8());
}

bool VScrap::GetText(VString& outText) const
{
	std::string shown;
	if (this == &GetPublicScrap() && VWindowMgr::Get().GetBackend().GetClipboardText(shown)) {
		outText = VString(shown.c_str());
		return true;
	}
	if (!fHasText) {
		outText.Clear();
		return false;
	}
	outText = fText;
	return true;
}

} // namespace ulmo

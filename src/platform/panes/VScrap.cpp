#include "platform/panes/VScrap.h"

#include "platform/base/VValueBag.h"

#include "platform/panes/VPaneBackend.h"
#include "platform/panes/VWindow.h"

namespace ulmo {

VScrap::VScrap() = default;
VScrap::~VScrap() = default;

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

// --- Data under kinds

void VScrap::ClearAllData()
{
	Clear();
	fData.clear();
	fBags.clear();
}

bool VScrap::IsPrivateKind(const VString& inKind)
{
	return inKind.ToUTF8().rfind("com.qz.private", 0) == 0;
}

void VScrap::PutData(const VString& inKind, const std::vector<uint8_t>& inBytes)
{
	std::string kind = inKind.ToUTF8();
	fBags.erase(kind);
	fData[kind] = inBytes;
}

bool VScrap::GetData(const VString& inKind, std::vector<uint8_t>& outBytes) const
{
	auto found = fData.find(inKind.ToUTF8());
	if (found == fData.end()) {
		outBytes.clear();
		return false;
	}
	outBytes = found->second;
	return true;
}

bool VScrap::IsKindAvailable(const VString& inKind) const
{
	std::string kind = inKind.ToUTF8();
	return fData.count(kind) > 0 || fBags.count(kind) > 0;
}

void VScrap::PutBag(const VString& inKind, const VValueBag& inBag)
{
	std::string kind = inKind.ToUTF8();
	fData.erase(kind);
	fBags[kind] = VRefPtr<VValueBag>(inBag.Clone(), false);
}

bool VScrap::GetBag(const VString& inKind, VRefPtr<VValueBag>& outBag) const
{
	auto found = fBags.find(inKind.ToUTF8());
	if (found == fBags.end()) {
		outBag = nullptr;
		return false;
	}
	outBag = VRefPtr<VValueBag>(found->second->Clone(), false);
	return true;
}

} // namespace ulmo

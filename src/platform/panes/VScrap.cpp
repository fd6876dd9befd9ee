#include "platform/panes/VScrap.h"

#include "platform/base/VValueBag.h"

#include "platform/panes/ClipboardKinds.h"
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
	Publish();
}

void VScrap::SetText(const VString& inText)
{
	fText = inText;
	fHasText = true;
	Publish();
}

bool VScrap::GetText(VString& outText) const
{
	outText.Clear();
	if (IPaneBackend* display = GetDisplayClipboard()) {
		std::string shown;
		if (!display->GetClipboardType(kClipboardTextType, shown))
			return false;
		outText = ScrapTextOf(shown);
		return true;
	}
	if (!fHasText)
		return false;
	outText = fText;
	return true;
}

bool VScrap::IsTextAvailable() const
{
	VString text;
	return GetDisplayClipboard() ? GetText(text) : fHasText;
}

// --- The display's clipboard

IPaneBackend* VScrap::GetDisplayClipboard() const
{
	if (this != &GetPublicScrap())
		return nullptr;
	IPaneBackend& backend = VWindowMgr::Get().GetBackend();
	return backend.HasClipboard() ? &backend : nullptr;
}

// The public scrap's text and kinds (but the private ones) are the display clipboard's.
void VScrap::Publish() const
{
	IPaneBackend* display = GetDisplayClipboard();
	if (!display)
		return;
	std::map<std::string, std::string> types;
	if (fHasText)
		types[kClipboardTextType] = ClipboardTextOf(fText);
	for (const auto& [kind, bytes] : fData) {
		if (!IsPrivateKind(VString(kind.c_str())))
			types[ClipboardTypesOfKind(kind).front()] = ClipboardBytesOf(kind, bytes);
	}
	(void)display->SetClipboard(types);
}

bool VScrap::GetDisplayData(const std::string& inKind, std::vector<uint8_t>& outBytes) const
{
	IPaneBackend* display = GetDisplayClipboard();
	std::string shown;
	for (const std::string& type : ClipboardTypesOfKind(inKind)) {
		if (display->GetClipboardType(type, shown))
			return ScrapBytesOf(inKind, shown, outBytes);
	}
	outBytes.clear();
	return false;
}

// --- Data under kinds

void VScrap::ClearAllData()
{
	fText.Clear();
	fHasText = false;
	fData.clear();
	fBags.clear();
	Publish();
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
	Publish();
}

bool VScrap::GetData(const VString& inKind, std::vector<uint8_t>& outBytes) const
{
	if (GetDisplayClipboard() && !IsPrivateKind(inKind))
		return GetDisplayData(inKind.ToUTF8(), outBytes);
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
	if (GetDisplayClipboard() && !IsPrivateKind(inKind)) {
		std::vector<uint8_t> bytes;
		return GetDisplayData(kind, bytes) || fBags.count(kind) > 0;
	}
	return fData.count(kind) > 0 || fBags.count(kind) > 0;
}

void VScrap::PutBag(const VString& inKind, const VValueBag& inBag)
{
	std::string kind = inKind.ToUTF8();
	fData.erase(kind);
	fBags[kind] = VRefPtr<VValueBag>(inBag.Clone(), false);
	Publish();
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

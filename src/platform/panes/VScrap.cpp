/*
 * Keeps text, bytes and value bags in a scrap and mirrors the public scrap to the display's
 * clipboard. Each change goes to the members first, then Publish sends the whole set of text and
 * non-private data. Reads of text and non-private data ask the display instead of the members when
 * it has a clipboard, because another program may have replaced the content. Pictures and file
 * lists are built on PutData and GetData, so they follow the same path.
 */
#include "platform/panes/VScrap.h"

#include "platform/base/VURLEscapes.h"
#include "platform/base/VValueBag.h"
#include "platform/paint/VPicture.h"
#include "platform/paint/VPictureCodec.h"

#include "platform/panes/ClipboardKinds.h"
#include "platform/panes/VPaneBackend.h"
#include "platform/panes/VWindow.h"

#include <algorithm>
#include <string_view>

namespace ulmo {

VScrap::VScrap() = default;
VScrap::~VScrap() = default;

VScrap& VScrap::GetPublicScrap()
{
	static VScrap scrap;
	return scrap;
}

// Drops the text alone: data and bags under kinds stay and are published again. ClearAllData
// empties those too.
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
	// With a display clipboard fText is not consulted, even when the display holds no text: the
	// program's own copy may be out of date.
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
	// The public scrap is known by its address. For another scrap, such as a drag's, null keeps
	// its readers on the members and makes Publish do nothing.
	if (this != &GetPublicScrap())
		return nullptr;
	IPaneBackend& backend = VWindowMgr::Get().GetBackend();
	return backend.HasClipboard() ? &backend : nullptr;
}

// The public scrap's text and kinds (but the private ones) are the display clipboard's.
void VScrap::Publish() const
{
	// SetClipboard replaces everything the clipboard held, so all types are gathered at each
	// change, not just the one that changed. A kind goes out under the first of its types; bags
	// are left out.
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
	// Callers must have checked that there is a display clipboard, as the pointer is used
	// untested. The types are tried in order, and the first one the display holds decides the
	// result, even if its bytes do not convert.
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
	// Searching backwards from position 0 can match only at the start, so this is a prefix test:
	// "com.qz.private.x" is private, "x.com.qz.private" is not.
	return inKind.ToUTF8().rfind("com.qz.private", 0) == 0;
}

// A kind holds either bytes or a bag, so storing one erases the other; PutBag does the reverse.
void VScrap::PutData(const VString& inKind, const std::vector<uint8_t>& inBytes)
{
	std::string kind = inKind.ToUTF8();
	fBags.erase(kind);
	fData[kind] = inBytes;
	Publish();
}

bool VScrap::GetData(const VString& inKind, std::vector<uint8_t>& outBytes) const
{
	// Private kinds are never published, so they are looked up in the process even when a display
	// clipboard exists.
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
		// Bags are not sent to the display, so they are counted from the members.
		return GetDisplayData(kind, bytes) || fBags.count(kind) > 0;
	}
	return fData.count(kind) > 0 || fBags.count(kind) > 0;
}

void VScrap::PutBag(const VString& inKind, const VValueBag& inBag)
{
	std::string kind = inKind.ToUTF8();
	fData.erase(kind);
	fBags[kind] = VRefPtr<VValueBag>(inBag.Clone(), false);
	// The bag itself is not sent, but data erased above must also leave the display's clipboard.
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

// A kind present with no bytes gives 0, which differs from the -1 of a missing one. The bytes are
// fetched in full to be measured.
sLONG8 VScrap::GetDataSize(const VString& inKind) const
{
	std::vector<uint8_t> bytes;
	return GetData(inKind, bytes) ? sLONG8(bytes.size()) : -1;
}

VScrapKindLists VScrap::GetAvailableKinds() const
{
	VScrapKindLists lists;
	auto add = [&lists](const VString& inKind, const std::string& inType, const VString& inName) {
		lists.fKinds.push_back(inKind);
		lists.fTypes.push_back(VString(inType.c_str()));
		lists.fNames.push_back(inName);
	};
	if (IsTextAvailable())
		add(VString(kScrapTextKind), kClipboardTextType, VString("Text"));
	// The kinds this scrap stored come first, then the picture and file kinds if only the display
	// has them. A stored kind may be stale, so the loop below asks the display again before
	// listing it.
	std::vector<std::string> kinds;
	for (const auto& [kind, bytes] : fData)
		kinds.push_back(kind);
	for (const auto& [kind, bag] : fBags)
		kinds.push_back(kind);
	// What another program put on the display's clipboard, under the kinds it maps to.
	for (const char* common : { kScrapPictureKind, kScrapFileURLKind })
		if (std::find(kinds.begin(), kinds.end(), common) == kinds.end() && IsKindAvailable(VString(common)))
			kinds.push_back(common);
	std::sort(kinds.begin(), kinds.end());
	kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
	for (const std::string& kind : kinds) {
		const VString name(kind.c_str());
		if (GetDisplayClipboard() && !IsPrivateKind(name) && fBags.count(kind) == 0 && !IsKindAvailable(name))
			continue; // replaced on the display by another program
		add(name, ClipboardTypesOfKind(kind).front(), kind == kScrapPictureKind ? VString("Picture") : kind == kScrapFileURLKind ? VString("Files") : name);
	}
	return lists;
}

// --- Pictures

bool VScrap::PutPicture(const VPicture& inPicture)
{
	if (inPicture.IsEmpty())
		return false;
	std::vector<uBYTE> bytes;
	const VPictureData* data = inPicture.GetData();
	// JPEG bytes are taken over without encoding them again, which would cost quality or size;
	// other pictures are encoded as PNG, and nothing is stored if that fails or gives no bytes.
	if (data && data->GetCodec() == &VPictureCodec::GetJPEGCodec())
		bytes = data->GetBytes();
	else if (inPicture.EncodeWith(VPictureCodec::GetPNGCodec(), bytes) != VE_OK || bytes.empty())
		return false;
	PutData(VString(kScrapPictureKind), bytes);
	return true;
}

bool VScrap::IsPictureAvailable() const
{
	VPicture picture;
	return GetPicture(picture);
}

bool VScrap::GetPicture(VPicture& outPicture) const
{
	std::vector<uint8_t> bytes;
	outPicture = VPicture();
	// Bytes that no decoder recognises count as no picture. On failure outPicture has already been
	// reset, so the caller never keeps an earlier picture.
	if (!GetData(VString(kScrapPictureKind), bytes) || !VPictureCodecFactory::RetainDecoder(bytes.data(), bytes.size()))
		return false;
	outPicture.EncapsulateBlob(bytes.data(), bytes.size());
	return true;
}

// --- Files: a URI list, one "file://" URI a line, each ended by CR LF.

void VScrap::PutFilePath(const VString& inPath)
{
	// The list already there is read first and the new line added at its end, since PutData
	// replaces a kind's bytes. With a display clipboard that list may come from another program;
	// when there is none, it starts empty.
	std::vector<uint8_t> list;
	(void)GetData(VString(kScrapFileURLKind), list);
	const std::string line = "file://" + PercentEncode(inPath.ToUTF8(), "/") + "\r\n";
	list.insert(list.end(), line.begin(), line.end());
	PutData(VString(kScrapFileURLKind), list);
}

std::vector<VString> VScrap::GetFilePaths() const
{
	std::vector<VString> paths;
	std::vector<uint8_t> list;
	if (!GetData(VString(kScrapFileURLKind), list))
		return paths;
	const std::string text(list.begin(), list.end());
	size_t start = 0;
	while (start < text.size()) {
		// Lines are split at LF and a CR before it is dropped, so lists with either ending are
		// read. A last line without LF runs to the end of the text.
		size_t end = text.find('\n', start);
		if (end == std::string::npos)
			end = text.size();
		std::string line = text.substr(start, end - start);
		start = end + 1;
		if (!line.empty() && line.back() == '\r')
			line.pop_back();
		// Comments and URIs of other schemes are no files; a host other than this one neither.
		constexpr std::string_view kScheme = "file://";
		if (line.rfind(kScheme, 0) != 0)
			continue;
		const size_t slash = line.find('/', kScheme.size());
		if (slash == std::string::npos || (slash != kScheme.size() && line.compare(kScheme.size(), slash - kScheme.size(), "localhost") != 0))
			continue;
		std::string path;
		// A URI that does not decode is left out without losing the others.
		if (!PercentDecode(std::string_view(line).substr(slash), path, true))
			continue;
		VString decoded;
		decoded.FromUTF8(path);
		paths.push_back(decoded);
	}
	return paths;
}

} // namespace ulmo

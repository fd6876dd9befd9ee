#pragma once

// A scrap of data to exchange: the public one is the clipboard, the display's own when the
// window server shows windows on one (else kept in the process); a drag has its own. Besides
// text, a scrap holds data and value bags under kinds; the private kinds ("com.qz.private"
// ...) carry process and form data and never leave the process. The display's clipboard holds
// the public scrap's text and data kinds under its own types (ClipboardKinds.h), and gives
// back those another program put there; bags stay in the process. A picture is PNG or JPEG
// data under the picture kind, files their paths under the file-URL kind as a URI list.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <map>
#include <string>
#include <vector>

namespace ulmo {

class IPaneBackend;
class VPicture;
class VValueBag;

inline constexpr const char* kScrapPictureKind = "PICT";
inline constexpr const char* kScrapFileURLKind = "public.file-url";
inline constexpr const char* kScrapTextKind = "TEXT";

// What the scrap holds, kind by kind: its own name, the display clipboard's type and a name
// to show.
struct VScrapKindLists {
	std::vector<VString> fKinds;
	std::vector<VString> fTypes;
	std::vector<VString> fNames;
};

class VScrap {
public:
	VScrap();
	~VScrap();
	VScrap(const VScrap&) = delete;
	VScrap& operator=(const VScrap&) = delete;
	static VScrap& GetPublicScrap();

	void Clear();
	void SetText(const VString& inText);
	bool GetText(VString& outText) const;
	bool IsTextAvailable() const;

	// --- Data under kinds. Emptying drops the text and every kind.
	void ClearAllData();
	static bool IsPrivateKind(const VString& inKind);
	void PutData(const VString& inKind, const std::vector<uint8_t>& inBytes);
	bool GetData(const VString& inKind, std::vector<uint8_t>& outBytes) const;
	bool IsKindAvailable(const VString& inKind) const;
	// A copy of the bag.
	void PutBag(const VString& inKind, const VValueBag& inBag);
	// False when the kind is missing or holds no bag.
	bool GetBag(const VString& inKind, VRefPtr<VValueBag>& outBag) const;
	// The size of the kind's data; -1 when it is missing.
	sLONG8 GetDataSize(const VString& inKind) const;
	// Text first, then the data kinds in their order of names.
	VScrapKindLists GetAvailableKinds() const;

	// --- Pictures: kept as PNG (JPEG data as it is); false for an empty picture or one that
	// cannot be encoded.
	bool PutPicture(const VPicture& inPicture);
	bool IsPictureAvailable() const;
	bool GetPicture(VPicture& outPicture) const;

	// --- Files: full paths, added to those there.
	void PutFilePath(const VString& inPath);
	std::vector<VString> GetFilePaths() const;

private:
	IPaneBackend* GetDisplayClipboard() const;
	void Publish() const;
	bool GetDisplayData(const std::string& inKind, std::vector<uint8_t>& outBytes) const;

	VString fText;
	bool fHasText = false;
	std::map<std::string, std::vector<uint8_t>> fData;
	std::map<std::string, VRefPtr<VValueBag>> fBags;
};

} // namespace ulmo

/*
 * Turns a picture into bytes a browser can show and files them in the page cache under a URL.
 * EncodePictureForWeb passes stored data through when it can and otherwise re-encodes;
 * CachePictureForURL calls it only when the cache lacks the URL. Success with empty bytes means
 * there was nothing to send, so callers must check both.
 */
#include "web/server/PagePictures.h"

#include "platform/paint/VPicture.h"
#include "platform/paint/VPictureCodec.h"
#include "platform/wire/http/IHTTPServerComponent.h"

#include <cstring>
#include <vector>

using namespace ulmo;

namespace {

// GIF87a and GIF89a, the two six-byte signatures, share these first four bytes.
bool IsGIF(const std::vector<uBYTE>& inBytes) { return inBytes.size() >= 6 && std::memcmp(inBytes.data(), "GIF8", 4) == 0; }

} // namespace

VError EncodePictureForWeb(const VPicture* inPicture, const VString& inCodec, std::string& outBytes, VString& outMediaType)
{
	outBytes.clear();
	if (!inPicture || inPicture->IsEmpty())
		return VE_OK;
	const VPictureCodec* codec = nullptr;
	if (inCodec.IsEmpty()) {
		const VPictureData* data = inPicture->GetData();
		// Added parts or changed drawing settings are not in the stored bytes, so such a picture
		// must be encoded again.
		const bool plain = inPicture->GetParts().empty() && inPicture->GetSettings() == VPictureDrawingSettings();
		const VPictureCodec* own = data ? data->GetCodec() : nullptr;
		const bool gif = data && IsGIF(data->GetBytes());
		if (data && (own || gif) && plain && !data->GetBytes().empty()) {
			// Already in a web format and drawn as stored: the bytes as they are.
			outBytes.assign(data->GetBytes().begin(), data->GetBytes().end());
			// own is followed only when gif is false, and the test above then guarantees it is not
			// null.
			outMediaType = VString(gif ? "image/gif" : std::string(own->GetMIMEType()).c_str());
			return VE_OK;
		}
		// A cropped PNG, for instance, stays PNG; data with no codec that is not a GIF, or no data
		// at all, becomes JPEG.
		codec = own ? own : gif ? nullptr : &VPictureCodec::GetJPEGCodec();
		if (!codec)
			return VE_OK; // a transformed GIF: no GIF encoder
	} else {
		codec = VPictureCodecFactory::RetainDecoderForExtension(inCodec.ToUTF8());
		if (!codec)
			return VE_OK;
	}
	std::vector<uBYTE> bytes;
	if (VError err = inPicture->EncodeWith(*codec, bytes); err != VE_OK)
		return err;
	outBytes.assign(bytes.begin(), bytes.end());
	outMediaType = VString(std::string(codec->GetMIMEType()).c_str());
	return VE_OK;
}

bool CachePictureForURL(const VString& inURL, const VString& inHostID, const VPicture* inPicture)
{
	IHTTPServerComponent* component = GetHTTPServerComponent();
	IHTTPCacheManager* cache = component ? component->GetCacheManager() : nullptr;
	if (!inPicture || !cache)
		return false;
	VString url = inURL;
	// Lookup and storage must use the same key: "QzImg/12" and "/QzImg/12" both become the latter.
	if (!url.BeginsWith(VString("/")))
		url.Insert(UniChar('/'), 1);
	// Tested before the costly encoding. A picture already under this URL is kept, even if
	// inPicture differs.
	if (cache->Contains(url, inHostID))
		return true;
	std::string bytes;
	VString mediaType;
	if (EncodePictureForWeb(inPicture, VString(), bytes, mediaType) != VE_OK || bytes.empty())
		return false;
	return cache->AddData(url, inHostID, bytes, mediaType);
}

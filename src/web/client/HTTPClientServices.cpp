#include "web/client/HTTPClientServices.h"
#include "web/auth/VHTTPAuthenticationDialog.h"

#include "platform/base/VTextConverters.h"
#include "web/server/VWebSettings.h"

#include <unicode/ucsdet.h>

#include <cstring>

using namespace ulmo;

namespace {

// The charset of a byte-order mark at the front; VTC_UNKNOWN without one.
CharSet CharSetOfBOM(const unsigned char* inBytes, VSize inLength)
{
	if (inLength >= 4 && std::memcmp(inBytes, "\xFF\xFE\0\0", 4) == 0)
		return VTC_UTF_32_SMALLENDIAN;
	if (inLength >= 4 && std::memcmp(inBytes, "\0\0\xFE\xFF", 4) == 0)
		return VTC_UTF_32_BIGENDIAN;
	if (inLength >= 3 && std::memcmp(inBytes, "\xEF\xBB\xBF", 3) == 0)
		return VTC_UTF_8;
	if (inLength >= 2 && inBytes[0] == 0xFF && inBytes[1] == 0xFE)
		return VTC_UTF_16_SMALLENDIAN;
	if (inLength >= 2 && inBytes[0] == 0xFE && inBytes[1] == 0xFF)
		return VTC_UTF_16_BIGENDIAN;
	return VTC_UNKNOWN;
}

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsStrictUTF8(const unsigned char* inBytes, VSize inLength)
{
	VSize i = 0;
	while (i < inLength) {
		unsigned char c = inBytes[i];
		if (c < 0x80) {
			++i;
			continue;
		}
		VSize extra;
		uint32_t min;
		uint32_t code;
		if ((c & 0xE0) == 0xC0) {
			extra = 1;
			min = 0x80;
			code = c & 0x1F;
		} else if ((c & 0xF0) == 0xE0) {
			extra = 2;
			min = 0x800;
			code = c & 0x0F;
		} else if ((c & 0xF8) == 0xF0) {
			extra = 3;
			min = 0x10000;
			code = c & 0x07;
		} else {
			return false;
		}
		for (VSize k = 1; k <= extra; ++k) {
			if (i + k >= inLength || (inBytes[i + k] & 0xC0) != 0x80)
				return false;
			code = (code << 6) | (inBytes[i + k] & 0x3F);
		}
		if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
			return false;
		i += extra + 1;
	}
	return true;
}

} // namespace

CharSet DetectCharSetFromBytes(const void* inBytes, VSize inLength)
{
	const auto* bytes = static_cast<const unsigned char*>(inBytes);
	if (!bytes || inLength == 0)
		return VTC_UNKNOWN;
	CharSet bom = CharSetOfBOM(bytes, inLength);
	if (bom != VTC_UNKNOWN)
		return bom;
	if (IsStrictUTF8(bytes, inLength))
		return VTC_UTF_8;
	UErrorCode status = U_ZERO_ERROR;
	UCharsetDetector* detector = ucsdet_open(&status);
	if (U_FAILURE(status))
		return VTC_UNKNOWN;
	CharSet found = VTC_UNKNOWN;
	ucsdet_setText(detector, reinterpret_cast<const char*>(bytes), int32_t(inLength > 0x7FFFFFFF ? 0x7FFFFFFF : inLength), &status);
	int32_t count = 0;
	const UCharsetMatch** matches = U_SUCCESS(status) ? ucsdet_detectAll(detector, &count, &status) : nullptr;
	// Best first; UTF-8 was ruled out above, however the detector rates it.
	for (int32_t i = 0; matches && U_SUCCESS(status) && i < count && found == VTC_UNKNOWN; ++i) {
		const char* name = ucsdet_getName(matches[i], &status);
		if (U_SUCCESS(status) && name) {
			CharSet charSet = VTextConverters::GetCharSetFromName(VString(name));
			if (charSet != VTC_UTF_8)
				found = charSet;
		}
	}
	ucsdet_close(detector);
	return found;
}

VString GetWebRootFolder() { return VWebSettings::Get().GetHTMLRoot(); }

void SetWebRootFolder(const VString& inFolderPath) { VWebSettings::Get().SetHTMLRoot(inFolderPath, true); }

bool HTTPAuthenticationDialogCallback(VAuthInfos& ioInfos, void* inParent) { return AskHTTPCredentials(ioInfos, inParent); }

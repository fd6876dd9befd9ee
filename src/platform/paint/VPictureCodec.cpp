#include "platform/paint/VPictureCodec.h"

#include <cctype>
#include <string>

namespace ulmo {

const VPictureCodec* VPictureCodec::FindCodec(const void* inBytes, VSize inCount)
{
	for (const VPictureCodec* codec : { &GetPNGCodec(), &GetJPEGCodec() }) {
		if (codec->HasSignature(inBytes, inCount))
			return codec;
	}
	return nullptr;
}

const VPictureCodec* VPictureCodec::FindCodecByExtension(std::string_view inExtension)
{
	if (!inExtension.empty() && inExtension.front() == '.')
		inExtension.remove_prefix(1);
	std::string lower;
	for (char c : inExtension)
		lower += char(std::tolower(static_cast<unsigned char>(c)));
	if (lower == "png")
		return &GetPNGCodec();
	if (lower == "jpg" || lower == "jpeg")
		return &GetJPEGCodec();
	return nullptr;
}

} // namespace ulmo

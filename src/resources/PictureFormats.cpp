#include "resources/PictureFormats.h"

using namespace ulmo;

int32_t PictureFormatToScaleMode(int32_t inFormatCode)
{
	switch (inFormatCode) {
	case 1:
		return 2;
	case 2:
		return 5;
	case 5:
		return 7;
	case 6:
		return 8;
	case 7:
		return 3;
	case 8:
		return 4;
	case 9:
		return 6;
	default:
		return 1;
	}
}

int32_t FindPictureReferencePrefix(const VString& inReference, int32_t& outLength)
{
	struct Prefix {
		const char* fText;
		int32_t fKind;
	};
	constexpr Prefix kPrefixes[] = { { "file:", 1 }, { "path:", 2 }, { "var:", 3 }, { "pict:", 6 } };
	for (const Prefix& prefix : kPrefixes) {
		VString text(prefix.fText);
		if (inReference.GetSubString(1, text.GetLength()) == text) {
			outLength = int32_t(text.GetLength());
			return prefix.fKind;
		}
	}
	outLength = 0;
	return 0;
}

#include "resources/PictureFormats.h"

using namespace ulmo;

int32_t ScaleModeFromPictureFormat(int32_t inFormatCode)
{
	switch (inFormatCode) {
	case 1: return 2;
	case 2: return 5;
	case 5: return 7;
	case 6: return 8;
	case 7: return 3;
	case 8: return 4;
	case 9: return 6;
	default: return 1; // 3, 4 and any other
	}
}

int32_t PictureFormatFromScaleMode(int32_t inScaleMode)
{
	switch (inScaleMode) {
	case 2: return 1;
	case 3: return 7;
	case 4: return 8;
	case 5: return 2;
	case 6: return 9;
	case 7: return 5;
	case 8: return 6;
	default: return 4; // 1 and any other
	}
}

namespace {

struct PictureReferencePrefix {
	int32_t fKind;
	const char* fLong;
	const char* fShort;
};

// In lookup order.
constexpr PictureReferencePrefix kPictureReferencePrefixes[] = {
	{ kPictureReferenceVariable, "var:", "!" },
	{ kPictureReferenceFile, "file:", "#" },
	{ kPictureReferenceFile, "Qz:", "|" },
	{ kPictureReferencePICT, "PICT:", ":" },
	{ kPictureReferenceCicn, "cicn:", "*" },
	{ kPictureReferenceLibrary, "pictlib:", "?" },
	{ kPictureReferencePath, "path:", "path:" },
};
constexpr size_t kDialogsPrefixIndex = 2;

} // namespace

int32_t FindPictureReferencePrefix(const VString& inReference, int32_t& outLength, bool* outIsDialogs)
{
	for (size_t index = 0; index < std::size(kPictureReferencePrefixes); ++index) {
		const PictureReferencePrefix& prefix = kPictureReferencePrefixes[index];
		for (const char* spelling : { prefix.fLong, prefix.fShort }) {
			const VString text(spelling);
			if (inReference.BeginsWith(text)) {
				outLength = int32_t(text.GetLength());
				if (outIsDialogs)
					*outIsDialogs = index == kDialogsPrefixIndex;
				return prefix.fKind;
			}
		}
	}
	outLength = 0;
	if (outIsDialogs)
		*outIsDialogs = false;
	return kPictureReferenceNone;
}

bool HasPictureReferencePrefix(const VString& inReference)
{
	int32_t length = 0;
	return FindPictureReferencePrefix(inReference, length) != kPictureReferenceNone;
}

bool StripPictureReferencePrefix(VString& ioReference)
{
	int32_t length = 0;
	if (FindPictureReferencePrefix(ioReference, length) == kPictureReferenceNone)
		return false;
	ioReference = ioReference.GetSubString(length + 1, ioReference.GetLength() - length);
	return true;
}

VString MakePictureReference(int32_t inKind, const VString& inText, bool inShortForm)
{
	if (inKind == kPictureReferenceFile && IsDialogPicturePath(inText))
		return inText;
	for (const PictureReferencePrefix& prefix : kPictureReferencePrefixes) {
		if (prefix.fKind == inKind) {
			VString reference(inShortForm ? prefix.fShort : prefix.fLong);
			reference += inText;
			return reference;
		}
	}
	return VString();
}

VString MakePictureReferenceFromNumber(int32_t inKind, sLONG inNumber, bool inShortForm)
{
	VString number;
	number.FromLong(inNumber);
	return MakePictureReference(inKind, number, inShortForm);
}

bool IsDialogPicturePath(const VString& inText)
{
	return inText.GetLength() > 0 && inText.GetUniChar(1) == '|';
}

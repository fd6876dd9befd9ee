#include "forms/descriptions/VGridFont.h"

#include "runtime/bags/TypedBagWriters.h"

using namespace ulmo;

namespace {

const BagAttributeKey kStyleSheet("style_sheet", sWORD(VGridFont::kNoStyleSheet));
const BagAttributeKey kFontAutomatic("font_automatic", sBYTE(0));
const BagAttributeKey kName("name", "");
const BagAttributeKey kSize("size", sLONG(0));
const BagAttributeKey kFace("face", sLONG(0));
const BagAttributeKey kStyle("style", sBYTE(0));
const BagAttributeKey kHorizontalAlignment("horizontal_alignment", sLONG(VGridFont::kAutomaticAlignment));
const BagAttributeKey kLegacyAlignment("h_alignment", sLONG(0));
const BagAttributeKey kVerticalAlignment("vertical_alignment", sLONG(VGridFont::kAutomaticAlignment));
const StPackedDictionaryKey kDynamicColor("dynColor");
const StPackedDictionaryKey kLegacyColor("color");

// The older "style" byte: bit 0 bold, bit 1 italic, bit 2 underline.
int32_t FaceOfLegacyStyle(uBYTE inStyle)
{
	return ((inStyle & 1) ? VGridFont::kBold : 0) | ((inStyle & 2) ? VGridFont::kItalic : 0) | ((inStyle & 4) ? VGridFont::kUnderline : 0);
}

} // namespace

int32_t ConvertLegacyAlignment(int32_t inAlignment)
{
	switch (inAlignment) {
		case 1: return 0;
		case 2: return 2;
		case 3: return 1;
		case 5: return 3;
		default: return VGridFont::kAutomaticAlignment;
	}
}

void VGridFont::SaveToBag(VValueBag& ioBag) const
{
	SetBagShortUnlessDefault(kStyleSheet, &ioBag, fStyleSheet);
	SetBagByteUnlessDefault(kFontAutomatic, &ioBag, fAutomatic ? 1 : 0);
	SetBagValue(kName, &ioBag, fName);
	SetBagLongAlways(kSize, &ioBag, sLONG(fSize));
	SetBagLongAlways(kFace, &ioBag, GetFace());
	SetBagLongUnlessDefault(kHorizontalAlignment, &ioBag, fHorizontalAlignment);
	SetBagLongUnlessDefault(kVerticalAlignment, &ioBag, fVerticalAlignment);
	fColor.SaveToBag(*ioBag.AddNewElement(kDynamicColor));
}

void VGridFont::LoadFromBag(const VValueBag& inBag)
{
	fStyleSheet = GetBagShortOrDefault(kStyleSheet, &inBag);
	fAutomatic = GetBagByteOrDefault(kFontAutomatic, &inBag) != 0;
	fName = GetBagStringOrDefault(kName, &inBag);
	sLONG number = 0;
	if (GetBagLong(kSize, &inBag, number))
		fSize = number;
	if (GetBagLong(kFace, &inBag, number))
		SetFace(number);
	else
		SetFace(FaceOfLegacyStyle(GetBagUByteOrDefault(kStyle, &inBag)));
	if (GetBagLong(kLegacyAlignment, &inBag, number))
		fHorizontalAlignment = ConvertLegacyAlignment(number);
	else
		fHorizontalAlignment = GetBagLongOrDefault(kHorizontalAlignment, &inBag);
	fVerticalAlignment = GetBagLongOrDefault(kVerticalAlignment, &inBag);
	if (const VValueBag* color = inBag.GetUniqueElement(kDynamicColor)) {
		fColor.LoadFromBag(*color);
	} else if (const VValueBag* legacy = inBag.GetUniqueElement(kLegacyColor)) {
		fColor.LoadFromLegacyBag(*legacy);
	}
}

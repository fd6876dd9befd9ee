/*
 * Moves a cell font between memory, two generations of bag attributes and an older binary chunk,
 * and makes the toolkit font from it. Both loading paths bring older encodings to the same fields:
 * style bytes go through FaceOfLegacyStyle, justification codes through
 * ConvertJustificationToGrid, and colours through VGridDynamicColor. Saving writes the newer
 * attributes alone, so a font read from an old source is saved in the new form.
 */
#include "forms/descriptions/VGridFont.h"

#include "printing/iff/IFFChunkStream.h"
#include "resources/AlignmentCodes.h"
#include "resources/MacFontNames.h"
#include "runtime/bags/TypedBagWriters.h"
#include "widgets/painters/VQzColor.h"

#include "platform/panes/VView.h"

#include <algorithm>
#include <climits>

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
	// Bold and italic trade places between the two layouts: style 1 (bold) becomes face 2, and
	// style 5 (bold and underline) becomes face 6.
	return ((inStyle & 1) ? VGridFont::kBold : 0) | ((inStyle & 2) ? VGridFont::kItalic : 0) | ((inStyle & 4) ? VGridFont::kUnderline : 0);
}

} // namespace

void VGridFont::SaveToBag(VValueBag& ioBag) const
{
	// A value left out here comes back on loading because LoadFromBag asks for the default of the
	// same key; changing a key's default changes what existing bags mean.
	SetBagShortUnlessDefault(kStyleSheet, &ioBag, fStyleSheet);
	SetBagByteUnlessDefault(kFontAutomatic, &ioBag, sBYTE(fAutomatic));
	SetBagValue(kName, &ioBag, fName);
	// Size and face are written even at their defaults: a missing size would leave the loading
	// font's old size in place, and a missing face would send the loader to the older "style"
	// byte.
	SetBagLongAlways(kSize, &ioBag, sLONG(fSize));
	SetBagLongAlways(kFace, &ioBag, GetFace());
	SetBagLongUnlessDefault(kHorizontalAlignment, &ioBag, fHorizontalAlignment);
	SetBagLongUnlessDefault(kVerticalAlignment, &ioBag, fVerticalAlignment);
	fColor.SaveToBag(*ioBag.AddNewElement(kDynamicColor));
}

void VGridFont::LoadFromBag(const VValueBag& inBag)
{
	fStyleSheet = GetBagShortOrDefault(kStyleSheet, &inBag);
	fAutomatic = GetBagByteOrDefault(kFontAutomatic, &inBag);
	fName = GetBagStringOrDefault(kName, &inBag);
	sLONG number = 0;
	// A size beyond 16 bits is cut to the nearest one, never wrapped.
	if (GetBagLong(kSize, &inBag, number))
		fSize = int16_t(std::clamp<sLONG>(number, INT16_MIN, INT16_MAX));
	if (GetBagLong(kFace, &inBag, number))
		SetFace(number);
	else
		SetFace(FaceOfLegacyStyle(GetBagUByteOrDefault(kStyle, &inBag)));
	if (GetBagLong(kLegacyAlignment, &inBag, number))
		fHorizontalAlignment = ConvertJustificationToGrid(number);
	else
		fHorizontalAlignment = GetBagLongOrDefault(kHorizontalAlignment, &inBag);
	fVerticalAlignment = GetBagLongOrDefault(kVerticalAlignment, &inBag);
	// With neither element present the colour stays as it was, unlike the name or the alignments,
	// which go back to their defaults.
	if (const VValueBag* color = inBag.GetUniqueElement(kDynamicColor)) {
		fColor.LoadFromBag(*color);
	} else if (const VValueBag* legacy = inBag.GetUniqueElement(kLegacyColor)) {
		fColor.LoadFromLegacyBag(*legacy);
	}
}

void VGridFont::CopyFrom(const VGridFont& inOther, uint32_t inMask)
{
	if (inMask & kCopyStyleSheet)
		fStyleSheet = inOther.fStyleSheet;
	if (inMask & kCopyName)
		fName = inOther.fName;
	if (inMask & kCopySize)
		fSize = inOther.fSize;
	// The face goes over bit by bit so that a mask can take one style and leave the others:
	// copying bold alone from face 6 onto face 1 gives 3.
	if (inMask & kCopyBold)
		SetBold(inOther.IsBold());
	if (inMask & kCopyItalic)
		SetItalic(inOther.IsItalic());
	if (inMask & kCopyUnderline)
		SetUnderline(inOther.IsUnderline());
	if (inMask & kCopyColor)
		fColor = inOther.fColor;
	if (inMask & kCopyHorizontalAlignment)
		fHorizontalAlignment = inOther.fHorizontalAlignment;
	if (inMask & kCopyVerticalAlignment)
		fVerticalAlignment = inOther.fVerticalAlignment;
	if (inMask & kCopyAutomatic)
		fAutomatic = inOther.fAutomatic;
}

int32_t VGridFont::ReadLegacy(IFFContext& ioContext)
{
	// Everything is read into locals first, 6, 2 and 4 bytes in stream order, so an error part way
	// leaves the font unchanged. The vertical alignment is not in the chunk and keeps its value.
	int16_t words[3] = {};
	if (int32_t err = IFFReadWords(ioContext, words, sizeof(words)))
		return err;
	uint8_t styleAndAlignment[2] = {};
	if (int32_t err = IFFReadBytes(ioContext, styleAndAlignment, sizeof(styleAndAlignment)))
		return err;
	int32_t color = 0;
	if (int32_t err = IFFReadLongs(ioContext, &color, sizeof(color)))
		return err;
	fStyleSheet = words[0];
	fName = GetMacFontName(words[1]);
	fSize = words[2];
	SetFace(FaceOfLegacyStyle(styleAndAlignment[0]));
	fHorizontalAlignment = ConvertJustificationToGrid(styleAndAlignment[1]);
	fColor.SetFromLegacyLong(color);
	fAutomatic = 0;
	return 0;
}

void VGridFont::GetQzColor(VQzColor& outColor) const
{
	outColor = VQzColor(sWORD(fColor.GetCode()), fColor.GetColor());
}

VFont VGridFont::RetainFont() const
{
	// Bold and italic are passed on, but kUnderline is not. The automatic flag is not looked at
	// either, so the caller decides whether this font applies.
	const uint32_t face = (IsBold() ? uint32_t(kFontBold) : 0u) | (IsItalic() ? uint32_t(kFontItalic) : 0u);
	// A name or a size left unset is the standard font's.
	const VFont standard = VFont::RetainStdFont(0);
	// Name and size fall back separately: an empty name with size 14 gives the standard family at
	// 14. A size of 0 counts as unset just like -1.
	return VFont::RetainFont(fName.IsEmpty() ? standard.GetFamily() : fName, face, fSize > 0 ? fSize : standard.GetSize());
}

void VGridFont::ApplyToView(VView* ioView) const
{
	if (ioView)
		ioView->SetFont(RetainFont());
}

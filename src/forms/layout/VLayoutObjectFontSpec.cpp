/*
 * Holds the font choice of a layout object, stores it in a value bag, and turns a style sheet or
 * font theme into a concrete name, size and face. SetFont and SetStyleSheet each switch the other
 * source off, and ResolveFont then fills in the font from the one in force. The free functions
 * serve the lists where a user picks a style: they give the theme labels, find a theme by its
 * label, and tell which themes an object may use.
 */
#include "forms/layout/VLayoutObjectFontSpec.h"

#include "database/access/BagKeys.h"
#include "platform/base/VValueBag.h"
#include "resources/MacFontNames.h"
#include "resources/VStyleSheetManager.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "platform/paint/VFont.h"
#include "widgets/painters/VI_Manager.h"

#include <algorithm>
#include <set>

using namespace ulmo;

namespace {

constexpr VBagKeyLong kFontKeyVersion{ "version", 1 };
constexpr VBagKeyString kFontKeyName{ "font_name", "" };
constexpr VBagKeyLong kFontKeySize{ "font_size", 12 };
constexpr VBagKeyLong kFontKeyFontID{ "font_id", 1 };
constexpr VBagKeyLong kFontKeyStyleSheet{ "font_stylesheet", -1 };
constexpr VBagKeyLong kFontKeyFace{ "font_face", 0 };
constexpr VBagKeyLong kFontKeyHeight{ "font_height", 0 };
constexpr VBagKeyLong kFontKeyJust{ "font_just", 0 };
constexpr VBagKeyLong kFontKeyTheme{ "font_automatic", 0 };

} // namespace

// The values are stored as given, without switching off a style sheet or theme as the setters do.
// Should both be passed, ResolveFont tries the style sheet first.
VLayoutObjectFontSpec::VLayoutObjectFontSpec(const VString& inName, uint16_t inSize, uint16_t inFace, sLONG inJustification, sLONG inStyleSheet, sLONG inTheme)
	: fName(inName)
	, fSize(inSize)
	, fFace(inFace)
	, fJustification(inJustification)
	, fStyleSheet(inStyleSheet)
	, fTheme(inTheme)
{}

bool VLayoutObjectFontSpec::operator==(const VLayoutObjectFontSpec& inOther) const
{
	return fTheme == inOther.fTheme && fStyleSheet == inOther.fStyleSheet && fName.EqualToStringRaw(inOther.fName) && fSize == inOther.fSize && fJustification == inOther.fJustification && fFace == inOther.fFace && fLineHeight == inOther.fLineHeight;
}

void VLayoutObjectFontSpec::SetFont(sLONG inTheme)
{
	fTheme = inTheme;
	fStyleSheet = -1;
}

void VLayoutObjectFontSpec::SetStyleSheet(sLONG inStyleSheet)
{
	fStyleSheet = inStyleSheet;
	fTheme = 0;
}

void VLayoutObjectFontSpec::SetFace(uint16_t inBits, uint16_t inMask)
{
	// Bits outside the mask survive: face 3 with bits 0 and mask 1 becomes 2. Bits given in inBits
	// are set even where the mask does not cover them.
	fFace = uint16_t(inBits | (fFace & ~inMask));
}

sLONG VLayoutObjectFontSpec::GetTextAlignment(bool inRightToLeft) const
{
	switch (fJustification) {
	case 8:
	case 10:
		return 0;
	case 11:
		return 1;
	case 9:
		return 2;
	// Automatic (0), full (100) and unknown codes follow the interface direction; the explicit
	// codes above ignore it.
	default:
		return inRightToLeft ? 2 : 0;
	}
}

void VLayoutObjectFontSpec::LoadFromBag(const VValueBag* inBag)
{
	fSize = uint16_t(GetBagLong(inBag, kFontKeySize));
	// Only the three lowest style bits are kept, so a stored 13 is read as 5.
	fFace = uint16_t(GetBagLong(inBag, kFontKeyFace) & 7);
	// The stored name wins; the font number is turned into a name only when there is none.
	if (!inBag || !inBag->GetString(kFontKeyName.fName, fName)) {
		fName.Clear();
		fName = GetMacFontName(sWORD(GetBagLong(inBag, kFontKeyFontID)));
	}
	fJustification = sWORD(GetBagLong(inBag, kFontKeyJust));
	fStyleSheet = sWORD(GetBagLong(inBag, kFontKeyStyleSheet));
	fLineHeight = sWORD(GetBagLong(inBag, kFontKeyHeight));
	fTheme = sBYTE(GetBagLong(inBag, kFontKeyTheme));
	// Without a bag the name just derived from the default font number is dropped again, leaving
	// an empty name beside the default size and style.
	if (!inBag) {
		fName.Clear();
		fFontNumber = 0;
	}
}

void VLayoutObjectFontSpec::SaveToBag(VValueBag& ioBag, VString& outKind) const
{
	// The key's default is 1, so version 2 is always written out.
	SetBagLongOrRemoveDefault(kFontKeyVersion, &ioBag, 2);
	// Name, size and number are stored only for a font of its own. A styled font therefore loads
	// with size 12 and the name of font number 1 until ResolveFont replaces them.
	if (UsesOwnFont()) {
		ioBag.SetString(kFontKeyName.fName, fName);
		SetBagLongOrRemoveDefault(kFontKeySize, &ioBag, fSize);
		SetBagLongOrRemoveDefault(kFontKeyFontID, &ioBag, GetMacFontNumber(fName));
	}
	SetBagLongOrRemoveDefault(kFontKeyStyleSheet, &ioBag, sWORD(fStyleSheet));
	SetBagLongOrRemoveDefault(kFontKeyFace, &ioBag, fFace);
	SetBagLongOrRemoveDefault(kFontKeyHeight, &ioBag, fLineHeight);
	SetBagLongOrRemoveDefault(kFontKeyJust, &ioBag, sWORD(fJustification));
	SetBagLongOrRemoveDefault(kFontKeyTheme, &ioBag, sBYTE(fTheme));
	outKind = "LayoutObjectFontSpec";
}

uint16_t VLayoutObjectFontSpec::GetToolkitFace() const
{
	return MacStyleToFontFace(uint8_t(fFace));
}

VString GetAutomaticStyleName(sLONG inTheme)
{
	static const char* const kKeys[] = { "PL_automatic", "PL_automatic_main", "PL_automatic_additional" };
	VString label;
	// The range is tested before the array is indexed: theme 2 reads kKeys[1]. A label that cannot
	// be localized comes back empty.
	if (inTheme >= 1 && inTheme <= 3 && !LocalizeXliffKeyC(kKeys[inTheme - 1], label))
		label.Clear();
	return label;
}

sLONG FindAutomaticStyle(const VString& inName)
{
	for (sLONG theme = 1; theme <= 3; ++theme) {
		VString label = GetAutomaticStyleName(theme);
		// Empty labels are skipped; otherwise an empty name would match a theme whose label was
		// not found.
		if (!label.IsEmpty() && label.EqualToStringRaw(inName))
			return theme;
	}
	return 0;
}

namespace {

bool KindTakesEveryTheme(sLONG inObjectKind) { return inObjectKind == 7 || inObjectKind == 12 || inObjectKind == 13; }

} // namespace

// Labels are added even when empty, so positions stay fixed: the style sheets start at index 3 for
// kinds that take every theme, and at index 1 for the others.
void BuildStyleSheetChoiceList(const VStyleSheetManager* inManager, std::vector<VString>& outChoices, sLONG inObjectKind)
{
	outChoices.clear();
	outChoices.push_back(GetAutomaticStyleName(1));
	if (KindTakesEveryTheme(inObjectKind)) {
		outChoices.push_back(GetAutomaticStyleName(2));
		outChoices.push_back(GetAutomaticStyleName(3));
	}
	if (inManager) {
		std::vector<VString> names;
		inManager->ListStyleSheetNames(names);
		outChoices.insert(outChoices.end(), names.begin(), names.end());
	}
}

bool IsAutomaticStyleAllowed(sLONG inTheme, sLONG inObjectKind)
{
	// Only themes 2 and 3 can be refused; any other number, 0 included, is allowed for every kind.
	return !((inTheme == 2 || inTheme == 3) && !KindTakesEveryTheme(inObjectKind));
}

bool IsAutomaticStyleAllowedForTypeCode(sLONG inTheme, sLONG inTypeCode)
{
	return !((inTheme == 2 || inTheme == 3) && inTypeCode != 1 && inTypeCode != 3);
}

sLONG MapJustificationToButton(sLONG inJustification)
{
	switch (inJustification) {
	case 8:
		return 1;
	case 9:
		return 2;
	case 11:
		return 3;
	// Code 10 also ends here and selects button 0, although GetTextAlignment aligns it left like
	// 8.
	default:
		return 0;
	}
}

void VLayoutObjectFontSpec::ResolveFont(VFormContext* inContext, const VStyleSheetManager* inManager, bool inReplaceFace)
{
	// With a present face of 1 and a found face of 2, replacing gives 2 and merging gives 3.
	auto applyFace = [&](uint16_t inFace) { fFace = inReplaceFace ? inFace : uint16_t(fFace | inFace); };
	if (fStyleSheet != -1 && inManager != nullptr) {
		VString name;
		uint16_t size = 0, face = 0;
		if (inManager->GetStyleSheetFont(fStyleSheet, name, size, face)) {
			fName = name;
			fSize = size;
			applyFace(face);
		}
		// Once a manager is there to ask, an unknown style sheet leaves the font as it was and the
		// theme is not tried.
		return;
	}
	VFont font;
	if (!HasTheme() || !RetainThemeFont(inContext, fTheme, font))
		return;
	fName = font.GetFamily();
	// Clamped before the cast because converting an out-of-range double to an integer is
	// undefined; 70000.0 becomes 65535, and 12.7 is cut to 12.
	fSize = uint16_t(std::clamp(font.GetSize(), 0.0, 65535.0));
	// Mac style bits: 1 bold, 2 italic.
	uint16_t face = 0;
	if (font.GetStyle() & kFontBold)
		face |= 1;
	if (font.GetStyle() & kFontItalic)
		face |= 2;
	applyFace(face);
}

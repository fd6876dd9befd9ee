/*
 * Keeps font descriptions as one bag per platform, with PlatformIndex turning a platform kind into
 * a bag's position. VStyleSheet creates missing bags when asked for them, and its Current methods
 * go through CurrentPlatformKind, with face and size remembered after the first read.
 * VStyleSheet_mutable starts with all four bags, and its setters write the keys that the
 * VStyleSheet getters read, so a renamed key must change on both sides.
 */
#include "resources/VStyleSheet.h"

#include "runtime/localization/VQzLocalizationManager.h"

using namespace ulmo;

namespace {

// Bag elements of the four platforms, in the order of the bags.
const char* const kPlatformElements[4] = { "info_OSX", "info_XP", "info_Win2000", "info_WinVista" };

// The bag index of a platform kind; -1 for an unknown kind.
int PlatformIndex(sLONG inPlatform)
{
	// The indexes must follow the order of kPlatformElements, because FromBag and ToBag pair names
	// and bags by position.
	switch (inPlatform) {
	case kStyleSheetPlatformOSX:
		return 0;
	case kStyleSheetPlatformXP:
		return 1;
	case kStyleSheetPlatformWin2000:
		return 2;
	case kStyleSheetPlatformVista:
		return 3;
	default:
		return -1;
	}
}

// The names of the special fonts (the current platform kind is never Mac OS X, whose list
// they would come from otherwise).
constexpr sLONG kSpecialFontNamesList = 805;

VString SpecialFontListString(sLONG inItem)
{
	VString name;
	(void)GetListStringOrId(kSpecialFontNamesList, inItem, name);
	return name;
}

} // namespace

// The Current methods therefore read the Vista bag, whichever system the program runs on.
sLONG CurrentPlatformKind() { return kStyleSheetPlatformVista; }

VString GetSpecialFontName(sWORD inSpecialFontID)
{
	// Read once for the process.
	static const VString sNames[2] = { SpecialFontListString(1), SpecialFontListString(2) };
	// Only -3 selects the second name; any other id, 0 included, gets the first.
	return sNames[inSpecialFontID == -3 ? 1 : 0];
}

// --- VStyleSheet

VStyleSheet* VStyleSheet::FromBag(const VValueBag& inBag)
{
	VString name;
	sLONG id = 0;
	(void)inBag.GetString("name", name);
	(void)inBag.GetLong("id", id);
	VValueBag* bags[4];
	for (int i = 0; i < 4; ++i)
		bags[i] = inBag.GetUniqueElement(kPlatformElements[i]);
	return new VStyleSheet(id, name, bags[0], bags[1], bags[2], bags[3]);
}

// The bags are shared, not duplicated: a change made in one shows through both sheets. A bag still
// null at this point is created later by each sheet for itself.
VStyleSheet::VStyleSheet(const VStyleSheet& inOther, const VString& inName)
	: fName(inName)
	, fID(inOther.fID)
	, fFace(inOther.fFace)
	, fFaceValid(inOther.fFaceValid)
	, fSize(inOther.fSize)
	, fSizeValid(inOther.fSizeValid)
	, fBags(inOther.fBags)
{}

// Null bags are accepted: GetPlatformBag creates one on demand and ToBag writes an empty one.
VStyleSheet::VStyleSheet(sLONG inID, const VString& inName, VValueBag* inOSX, VValueBag* inXP, VValueBag* inWin2000, VValueBag* inVista)
	: fName(inName)
	, fID(inID)
	, fBags{ VRefPtr<VValueBag>(inOSX), VRefPtr<VValueBag>(inXP), VRefPtr<VValueBag>(inWin2000), VRefPtr<VValueBag>(inVista) }
{}

void VStyleSheet::ToBag(VValueBag& ioBag) const
{
	ioBag.SetString("name", fName);
	ioBag.SetLong("id", fID);
	// All four elements are written, even for a null bag. The temporary holder lives until the
	// whole statement ends, so its raw pointer stays valid during AddElement.
	for (int i = 0; i < 4; ++i)
		ioBag.AddElement(kPlatformElements[i], fBags[size_t(i)] ? fBags[size_t(i)].Get() : VRefPtr<VValueBag>(new VValueBag, false).Get());
}

VValueBag* VStyleSheet::GetPlatformBag(sLONG inPlatform) const
{
	const int index = PlatformIndex(inPlatform);
	if (index < 0)
		return nullptr;
	// A reference to the slot, so that a bag created here is stored and later calls return the
	// same one. The sheet keeps its reference; the caller gets a plain pointer.
	VRefPtr<VValueBag>& bag = fBags[size_t(index)];
	if (!bag)
		bag = VRefPtr<VValueBag>(new VValueBag, false);
	return bag.Get();
}

void VStyleSheet::GetFontName(sLONG inPlatform, VString& outName) const
{
	outName.Clear();
	const VValueBag* bag = GetPlatformBag(inPlatform);
	if (!bag)
		return;
	// A negative special id takes precedence over "fontname", which the setters leave empty in
	// that case.
	if (const sWORD special = GetSpecialFontID(inPlatform); special < 0)
		outName = GetSpecialFontName(special);
	else
		(void)bag->GetString("fontname", outName);
}

uBYTE VStyleSheet::GetFace(sLONG inPlatform) const
{
	const VValueBag* bag = GetPlatformBag(inPlatform);
	return bag ? uBYTE(bag->GetLongOrDefault("face", 0)) : 0;
}

uBYTE VStyleSheet::GetSize(sLONG inPlatform) const
{
	const VValueBag* bag = GetPlatformBag(inPlatform);
	// Only the low 8 bits survive: a stored size of 300 reads as 44. GetFace narrows in the same
	// way.
	return bag ? uBYTE(bag->GetLongOrDefault("size", 0)) : 0;
}

sWORD VStyleSheet::GetSpecialFontID(sLONG inPlatform) const
{
	const VValueBag* bag = GetPlatformBag(inPlatform);
	return bag ? sWORD(bag->GetLongOrDefault("specialfontid", 0)) : 0;
}

void VStyleSheet::GetCurrentFontName(VString& outName) const { GetFontName(CurrentPlatformKind(), outName); }

uBYTE VStyleSheet::GetCurrentFace() const
{
	// Read from the bag once; a later change of the bag's face does not show here. GetCurrentSize
	// works alike.
	if (!fFaceValid) {
		fFace = GetFace(CurrentPlatformKind());
		fFaceValid = true;
	}
	return fFace;
}

uBYTE VStyleSheet::GetCurrentSize() const
{
	if (!fSizeValid) {
		fSize = GetSize(CurrentPlatformKind());
		fSizeValid = true;
	}
	return fSize;
}

sWORD VStyleSheet::GetCurrentSpecialFontID() const { return GetSpecialFontID(CurrentPlatformKind()); }

// --- VStyleSheet_mutable

VStyleSheet_mutable::VStyleSheet_mutable()
{
	// Filling every slot now lets BagOf return null for an unknown platform only, which is the one
	// case the setters test.
	for (VRefPtr<VValueBag>& bag : fBags)
		bag = VRefPtr<VValueBag>(new VValueBag, false);
}

VValueBag* VStyleSheet_mutable::BagOf(sLONG inPlatform)
{
	const int index = PlatformIndex(inPlatform);
	return index < 0 ? nullptr : fBags[size_t(index)].Get();
}

void VStyleSheet_mutable::SetFont(sLONG inPlatform, const VString& inName, sLONG inSize, sLONG inFace, bool inPlain)
{
	VValueBag* bag = BagOf(inPlatform);
	if (!bag)
		return;
	sLONG special = 0;
	// inPlain keeps the name as given even when it matches a special font. Otherwise -3 is tested
	// first and wins if both special names are equal.
	if (!inPlain) {
		if (inName.EqualToString(GetSpecialFontName(-3)))
			special = -3;
		else if (inName.EqualToString(GetSpecialFontName(-2)))
			special = -2;
	}
	// Either the name or the special id is stored, never both. A name matching the second special
	// font is saved as an empty name with -3, which GetFontName turns back into that font's name.
	bag->SetString("fontname", special != 0 ? VString() : inName);
	bag->SetLong("specialfontid", special);
	bag->SetLong("face", inFace);
	bag->SetLong("size", inSize);
}

void VStyleSheet_mutable::SetSpecialFont(sLONG inPlatform, sWORD inSpecialFontID, sLONG inSize, sLONG inFace)
{
	VValueBag* bag = BagOf(inPlatform);
	if (!bag)
		return;
	// The id is stored unchecked and the name emptied, so only a negative id gives GetFontName a
	// name to return.
	bag->SetString("fontname", VString());
	bag->SetLong("specialfontid", sLONG(inSpecialFontID));
	bag->SetLong("face", inFace);
	bag->SetLong("size", inSize);
}

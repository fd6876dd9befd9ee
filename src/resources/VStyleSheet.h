#pragma once

// Style sheets: a named font setting per platform kind that objects refer to by number. A
// style sheet in a manager never changes; an edit builds a new one from the mutable form.

#include "platform/base/VRefCountable.h"
#include "platform/base/VValueBag.h"

#include <array>

// Platform kinds of the font settings; the current one is always Windows Vista and later.
enum : ulmo::sLONG {
	kStyleSheetPlatformWin2000 = 2,
	kStyleSheetPlatformOSX = 3,
	kStyleSheetPlatformXP = 4,
	kStyleSheetPlatformVista = 5
};

class VStyleSheet : public ulmo::IRefCountable {
public:
	// From a "stylesheet" element: "name", "id" and the four platform elements, retained.
	static VStyleSheet* FromBag(const ulmo::VValueBag& inBag);
	// The same style sheet under another name (its bags shared).
	VStyleSheet(const VStyleSheet& inOther, const ulmo::VString& inName);
	// The bags (any may be null) are retained.
	VStyleSheet(ulmo::sLONG inID, const ulmo::VString& inName, ulmo::VValueBag* inOSX, ulmo::VValueBag* inXP, ulmo::VValueBag* inWin2000, ulmo::VValueBag* inVista);

	void ToBag(ulmo::VValueBag& ioBag) const;

	const ulmo::VString& GetName() const { return fName; }
	ulmo::sLONG GetID() const { return fID; }
	// Kinds 2 to 5 (made empty when absent); null for any other.
	ulmo::VValueBag* GetPlatformBag(ulmo::sLONG inPlatform) const;

	// A special font (a negative "specialfontid") is named by its localized text.
	void GetFontName(ulmo::sLONG inPlatform, ulmo::VString& outName) const;
	ulmo::uBYTE GetFace(ulmo::sLONG inPlatform) const;
	ulmo::uBYTE GetSize(ulmo::sLONG inPlatform) const;
	ulmo::sWORD GetSpecialFontID(ulmo::sLONG inPlatform) const;
	void GetCurrentFontName(ulmo::VString& outName) const;
	ulmo::uBYTE GetCurrentFace() const;
	ulmo::uBYTE GetCurrentSize() const;
	ulmo::sWORD GetCurrentSpecialFontID() const;

protected:
	~VStyleSheet() override = default;

private:
	ulmo::VString fName;
	ulmo::sLONG fID = 0;
	mutable ulmo::uBYTE fFace = 0;
	mutable bool fFaceValid = false;
	mutable ulmo::uBYTE fSize = 0;
	mutable bool fSizeValid = false;
	// Mac OS X, Windows XP, Windows 2000, Windows Vista.
	mutable std::array<ulmo::VRefPtr<ulmo::VValueBag>, 4> fBags;
};

// The kind every "current" accessor uses.
ulmo::sLONG CurrentPlatformKind();
// The localized name of a special font: -3 gives the second string, any other the first.
ulmo::VString GetSpecialFontName(ulmo::sWORD inSpecialFontID);

// The editing form of a style sheet.
class VStyleSheet_mutable {
public:
	VStyleSheet_mutable();

	void SetName(const ulmo::VString& inName) { fName = inName; }
	const ulmo::VString& GetName() const { return fName; }
	// With inPlain the name is a family whatever it says; otherwise a special font's localized
	// name stores that special font.
	void SetFont(ulmo::sLONG inPlatform, const ulmo::VString& inName, ulmo::sLONG inSize, ulmo::sLONG inFace, bool inPlain);
	void SetSpecialFont(ulmo::sLONG inPlatform, ulmo::sWORD inSpecialFontID, ulmo::sLONG inSize, ulmo::sLONG inFace);
	// Mac OS X, Windows XP, Windows 2000, Windows Vista.
	const ulmo::VValueBag& GetBag(size_t inIndex) const { return *fBags[inIndex]; }

private:
	ulmo::VValueBag* BagOf(ulmo::sLONG inPlatform);

	ulmo::VString fName;
	std::array<ulmo::VRefPtr<ulmo::VValueBag>, 4> fBags;
};

#pragma once

// A layout object's font: its own name, size and face, or a style sheet's, or one of three
// font themes (at most one of style sheet and theme is in force).

#include "platform/base/VString.h"

#include <vector>

namespace ulmo {
class VValueBag;
}
class VFormContext;
class VStyleSheetManager;

enum : ulmo::sLONG {
	kFontJustAutomatic = 0,
	kFontJustLeft = 8,
	kFontJustRight = 9,
	kFontJustCenter = 11,
	kFontJustFull = 100
};

class VLayoutObjectFontSpec {
public:
	VLayoutObjectFontSpec() = default;
	// Font number and line height 0.
	VLayoutObjectFontSpec(const ulmo::VString& inName, uint16_t inSize, uint16_t inFace, ulmo::sLONG inJustification, ulmo::sLONG inStyleSheet, ulmo::sLONG inTheme);

	// Theme, style sheet, name, size, justification, face and line height (not the number).
	bool operator==(const VLayoutObjectFontSpec& inOther) const;
	bool operator!=(const VLayoutObjectFontSpec& inOther) const { return !(*this == inOther); }
	// Equal in every member, the number and a null name too (an equal name is looked at only
	// when the two do not share its characters).
	bool IsSameAs(const VLayoutObjectFontSpec& inOther) const
	{
		if (fSize != inOther.fSize || fLineHeight != inOther.fLineHeight || fFace != inOther.fFace || fFontNumber != inOther.fFontNumber || fJustification != inOther.fJustification || fStyleSheet != inOther.fStyleSheet || fTheme != inOther.fTheme)
			return false;
		if (fName.GetLength() != inOther.fName.GetLength() || fName.IsNull() != inOther.fName.IsNull())
			return false;
		return fName.GetCPointer() == inOther.fName.GetCPointer() || fName.EqualToStringRaw(inOther.fName);
	}

	// A theme: the style sheet becomes -1. A style sheet: the theme becomes 0.
	void SetFont(ulmo::sLONG inTheme);
	void SetStyleSheet(ulmo::sLONG inStyleSheet);
	// face = bits OR (face AND NOT mask).
	void SetFace(uint16_t inBits, uint16_t inMask);
	bool UsesOwnFont() const { return (fTheme < 1 || fTheme > 3) && fStyleSheet == -1; }
	bool HasTheme() const { return fTheme >= 1 && fTheme <= 3; }
	const ulmo::VString& GetFontName() const { return fName; }
	// 0 left, 1 centre, 2 right (automatic: right in right-to-left interfaces).
	ulmo::sLONG GetTextAlignment(bool inRightToLeft = false) const;
	// The face as the toolkit's font face flags.
	uint16_t GetToolkitFace() const;

	// Name, size and face from the style sheet this font names (through the manager), else from
	// its font theme's font; the face found replaces this one's when inReplaceFace, else is ORed
	// into it. Nothing changes for a font with neither, or whose style sheet or theme has none.
	void ResolveFont(VFormContext* inContext, const VStyleSheetManager* inManager, bool inReplaceFace);
	// The font a new description has, but for the name's buffer: a name shared with another
	// font (the reader's, for the next object of a compilation) stays referenced, so that
	// taking the same name again moves no count.
	void ResetKeepingNameBuffer()
	{
		fName.ClearKeepingSharedBuffer();
		fSize = 12;
		fLineHeight = 0;
		fFace = 0;
		fFontNumber = 0;
		fJustification = 0;
		fStyleSheet = -1;
		fTheme = 0;
	}
	void LoadFromBag(const ulmo::VValueBag* inBag);
	void SaveToBag(ulmo::VValueBag& ioBag, ulmo::VString& outKind) const;

	ulmo::VString fName;
	uint16_t fSize = 12;
	int16_t fLineHeight = 0;
	uint16_t fFace = 0;
	int16_t fFontNumber = 0;
	ulmo::sLONG fJustification = 0;
	ulmo::sLONG fStyleSheet = -1;
	ulmo::sLONG fTheme = 0;
};

// --- Font themes in the form editor's property list.
// The label of theme 1, 2 or 3; empty for another number.
ulmo::VString GetAutomaticStyleName(ulmo::sLONG inTheme);
// The theme whose label is the name; 0 for none.
ulmo::sLONG FindAutomaticStyle(const ulmo::VString& inName);
// The labels of the themes allowed for the object kind, then the style sheets' names.
void BuildStyleSheetChoiceList(const VStyleSheetManager* inManager, std::vector<ulmo::VString>& outChoices, ulmo::sLONG inObjectKind);
// Themes 2 and 3 only for layout object kinds 7, 12 and 13.
bool IsAutomaticStyleAllowed(ulmo::sLONG inTheme, ulmo::sLONG inObjectKind);
// For running objects: themes 2 and 3 only for the type codes 1 and 3.
bool IsAutomaticStyleAllowedForTypeCode(ulmo::sLONG inTheme, ulmo::sLONG inTypeCode);
// The form editor's alignment buttons: 8 gives 1, 9 gives 2, 11 gives 3, others 0.
ulmo::sLONG MapJustificationToButton(ulmo::sLONG inJustification);

// The properties of a running object that methods read and change: font, colours, alignment,
// border, placeholder, text orientation, focus ring, resizing, corner radius, entry and events.
// They are kept in the object's description, which belongs to the form context that loaded it.

#include "forms/objects/VFormObject.h"

#include "language/datasources/VDataSource.h"

#include "resources/MacFontNames.h"

#include <algorithm>

using namespace ulmo;

namespace {

// The settings to change, made when the record has none (its own when it shared them).
VLayoutObjectFontSpec* FontSpecToChange(ObjectDescriptionRecord* inRecord)
{
	// Null tells the setters there is nowhere to keep the setting, and they then return without
	// redrawing.
	if (!inRecord || !inRecord->fParts)
		return nullptr;
	if (!inRecord->fParts->fFontSpec)
		inRecord->fParts->fFontSpec.reset(new VLayoutObjectFontSpec);
	return inRecord->fParts->fFontSpec.Mutable();
}

// The counterpart for getters: it never creates settings, so reading a property leaves the record
// as it was and each getter supplies its own default.
const VLayoutObjectFontSpec* FontSpecToRead(const ObjectDescriptionRecord* inRecord)
{
	return inRecord && inRecord->fParts ? inRecord->fParts->fFontSpec.get() : nullptr;
}

VLayoutObjectDrawingSpec* DrawingSpecToChange(ObjectDescriptionRecord* inRecord)
{
	if (!inRecord || !inRecord->fParts)
		return nullptr;
	// Made on the first change, so a record without drawing settings keeps reading as black on
	// white until then.
	if (!inRecord->fParts->fDrawingSpec)
		inRecord->fParts->fDrawingSpec.reset(new VLayoutObjectDrawingSpec);
	return inRecord->fParts->fDrawingSpec.Mutable();
}

const VLayoutObjectDrawingSpec* DrawingSpecToRead(const ObjectDescriptionRecord* inRecord)
{
	return inRecord && inRecord->fParts ? inRecord->fParts->fDrawingSpec.get() : nullptr;
}

// The radius a rounded rectangle of the size may have: none below 0, none past half its
// smaller side.
sLONG HoldRadius(sLONG inRadius, const MacRect& inRect)
{
	// A 40 by 20 rectangle allows at most 10, so 15 becomes 10 and -3 becomes 0. The outer max
	// keeps the upper bound from going negative for an inverted rectangle, which std::clamp does
	// not accept.
	const sLONG half = std::max(0, std::min(inRect.fRight - inRect.fLeft, inRect.fBottom - inRect.fTop) / 2);
	return std::clamp<sLONG>(inRadius, 0, half);
}

} // namespace

void VFormObject::SetFontName(const VString& inName)
{
	VLayoutObjectFontSpec* font = FontSpecToChange(GetRecord());
	if (!font)
		return;
	font->fName = inName;
	// SetFont takes an automatic style's number, as in SetAutomaticStyle; 0 stands for none, so
	// the name just set is the one that counts.
	font->SetFont(0);
	InvalidateCache();
	Invalidate();
}

uint16_t VFormObject::GetFontSize() const
{
	const VLayoutObjectFontSpec* font = FontSpecToRead(GetRecord());
	// 12 is the answer when the object has no font settings at all, not a replacement for a stored
	// size.
	return font ? font->fSize : 12;
}

void VFormObject::SetFontSize(uint16_t inSize)
{
	if (VLayoutObjectFontSpec* font = FontSpecToChange(GetRecord())) {
		font->fSize = inSize;
		InvalidateCache();
		Invalidate();
	}
}

// Styles go in and out as classic Mac style bits, while the record keeps toolkit faces;
// SetFontStyle makes the opposite conversion.
uint8_t VFormObject::GetFontStyle() const
{
	const VLayoutObjectFontSpec* font = FontSpecToRead(GetRecord());
	return font ? FontFaceToMacStyle(font->GetToolkitFace()) : 0;
}

void VFormObject::SetFontStyle(uint8_t inStyle)
{
	if (VLayoutObjectFontSpec* font = FontSpecToChange(GetRecord())) {
		font->fFace = MacStyleToFontFace(inStyle);
		InvalidateCache();
		Invalidate();
	}
}

// The slots are 0 and 1 foreground, 2 background, 3 alternate background. There is one stored
// foreground, so slot 1 repeats slot 0, and slot 3 follows the background until SetColors has
// given an alternate.
void VFormObject::GetColors(VQzColor (&outColors)[4]) const
{
	const VLayoutObjectDrawingSpec* drawing = DrawingSpecToRead(GetRecord());
	const VQzColor fore = drawing ? drawing->GetLineColor() : VQzColor::Black();
	const VQzColor back = drawing ? drawing->GetFillColor() : VQzColor::White();
	outColors[0] = fore;
	outColors[1] = fore;
	outColors[2] = back;
	outColors[3] = fAlternateBack ? *fAlternateBack : back;
}

void VFormObject::SetColors(const VQzColor (&inColors)[4])
{
	VLayoutObjectDrawingSpec* drawing = DrawingSpecToChange(GetRecord());
	if (!drawing)
		return;
	// Slot 1 is not read, since GetColors derives it from the line colour.
	drawing->SetLineColor(inColors[0]);
	drawing->SetFillColor(inColors[2]);
	// The alternate background lives in the object and not in its description, unlike the two
	// colours above.
	fAlternateBack = std::make_unique<VQzColor>(inColors[3]);
	InvalidateCache();
	Invalidate();
}

void VFormObject::SetHorizontalAlignment(sLONG inCode)
{
	if (VLayoutObjectFontSpec* font = FontSpecToChange(GetRecord())) {
		font->fJustification = inCode;
		InvalidateCache();
		Invalidate();
	}
}

sLONG VFormObject::GetBorderStyle() const
{
	const ObjectDescriptionRecord* record = GetRecord();
	return record ? record->fBorder : 0;
}

void VFormObject::SetBorderStyle(sLONG inStyle)
{
	// Setting the style it already has costs no redraw.
	if (ObjectDescriptionRecord* record = GetRecord(); record && record->fBorder != inStyle) {
		record->fBorder = inStyle;
		InvalidateCache();
		Invalidate();
	}
}

VString VFormObject::GetPlaceholder() const
{
	const ObjectDescriptionRecord* record = GetRecord();
	return record && record->fParts ? record->fParts->GetPlaceholder() : VString();
}

void VFormObject::SetPlaceholder(const VString& inText)
{
	if (ObjectDescriptionRecord* record = GetRecord(); record && record->fParts) {
		record->fParts->SetPlaceholder(inText);
		Invalidate();
	}
}

sLONG VFormObject::GetTextOrientation() const
{
	const ObjectDescriptionRecord* record = GetRecord();
	return record ? record->fTextAngle : 0;
}

void VFormObject::SetTextOrientation(sLONG inAngle)
{
	if (ObjectDescriptionRecord* record = GetRecord(); record && record->fTextAngle != inAngle) {
		record->fTextAngle = inAngle;
		InvalidateCache();
		Invalidate();
	}
}

bool VFormObject::IsFocusRingHidden() const
{
	const ObjectDescriptionRecord* record = GetRecord();
	return record && (record->fOptions & kObjectOptionHideFocusRing) != 0;
}

void VFormObject::SetFocusRingHidden(bool inHidden)
{
	// Only the focus ring's bit changes; the other options share the same field, among them the
	// one SetEnterable uses.
	if (ObjectDescriptionRecord* record = GetRecord())
		record->fOptions = inHidden ? (record->fOptions | kObjectOptionHideFocusRing) : (record->fOptions & ~kObjectOptionHideFocusRing);
}

// Sizing bits: 0 move x, 1 grow x, 2 move y, 3 grow y.
void VFormObject::GetResizing(uint8_t& outHorizontal, uint8_t& outVertical) const
{
	// Each direction answers 0 for fixed, 1 for move, 2 for grow, and growing wins when both bits
	// are set: sizing 9 gives horizontal 1 and vertical 2, sizing 3 gives horizontal 2.
	const uint8_t sizing = GetSizing();
	outHorizontal = (sizing & 2) ? 2 : (sizing & 1) ? 1 : 0;
	outVertical = (sizing & 8) ? 2 : (sizing & 4) ? 1 : 0;
}

void VFormObject::SetResizing(uint8_t inHorizontal, uint8_t inVertical)
{
	// Each code goes straight into its two bits, since 1 is the move bit and 2 the grow bit:
	// horizontal 1 with vertical 2 makes 1 + 8 = 9. The upper four bits hold something else and
	// are carried over.
	if (ObjectDescriptionRecord* record = GetRecord())
		record->fSizing = uint8_t((inHorizontal & 3) | ((inVertical & 3) << 2) | (record->fSizing & 0xF0));
}

sLONG VFormObject::GetCornerRadius() const
{
	const VLayoutObjectDrawingSpec* drawing = GetKind() == kRecordKindRoundRect ? DrawingSpecToRead(GetRecord()) : nullptr;
	// The limit is applied again on reading, because the rectangle may have shrunk since: a stored
	// 10 reads as 6 once the smaller side is 12. The stored radius is not changed by this. Other
	// kinds of object answer 0.
	return drawing ? HoldRadius(drawing->GetCornerRadius(), fRect) : 0;
}

void VFormObject::SetCornerRadius(sLONG inRadius)
{
	VLayoutObjectDrawingSpec* drawing = GetKind() == kRecordKindRoundRect ? DrawingSpecToChange(GetRecord()) : nullptr;
	if (!drawing)
		return;
	// What is stored is already cut to the present rectangle, so enlarging the object later does
	// not bring back a larger radius that was asked for.
	drawing->SetCornerRadius(HoldRadius(inRadius, fRect));
	InvalidateCache();
	Invalidate();
}

void VFormObject::SetEnterable(bool inEnterable)
{
	ObjectDescriptionRecord* record = GetRecord();
	// Only variables can be switched; for other kinds the call does nothing.
	if (!record || GetKind() != kRecordKindVariable || IsEnterable() == inEnterable)
		return;
	record->fOptions = inEnterable ? (record->fOptions | kObjectOptionFocusable) : (record->fOptions & ~kObjectOptionFocusable);
	// An object that no longer accepts entry must not go on holding the focus. The result is
	// ignored, so the option stays off whatever ReleaseFocus answers.
	if (!inEnterable && HasFocus())
		(void)ReleaseFocus();
	Invalidate();
}

VString VFormObject::GetEntryFilter() const
{
	const ObjectDescriptionRecord* record = GetRecord();
	return record && record->fParts ? record->fParts->GetEntryFilter() : VString();
}

void VFormObject::SetEntryFilter(const VString& inFilter)
{
	if (ObjectDescriptionRecord* record = GetRecord(); record && record->fParts)
		record->fParts->SetEntryFilter(inFilter);
}

EventSet VFormObject::GetEvents() const
{
	const ObjectDescriptionRecord* record = GetRecord();
	return record ? record->fEvents : EventSet{};
}

void VFormObject::SetEvents(const EventSet& inEvents)
{
	// Replaces the whole set; to add one event, a caller starts from GetEvents.
	if (ObjectDescriptionRecord* record = GetRecord())
		record->fEvents = inEvents;
}

void VFormObject::SetDataSource(VDataSource* inSource)
{
	// Compared by identity: setting the same source again neither commits the typed text nor
	// reports a change.
	if (inSource == fSource.Get())
		return;
	// Typed text belongs to the old source, so it is committed while fSource still points there.
	// The switch goes ahead whatever the commit answers.
	if (HasFocus())
		(void)CommitTypedValue();
	fSource = VRefPtr<VDataSource>(inSource);
	// Called after the assignment, so that whatever it reads from fSource comes from the new
	// source.
	DataSourceChanged();
}

void VFormObject::GetShortcut(VString& outKey, int32_t& outCode, uint16_t& outModifiers) const
{
	const ObjectDescriptionRecord* record = GetRecord();
	outKey = record && record->fParts ? record->fParts->GetShortcutKey() : VString();
	outCode = record ? record->fShortcutCode : 0;
	outModifiers = record ? record->fShortcutModifiers : 0;
}

void VFormObject::SetShortcut(const VString& inKey, int32_t inCode, uint16_t inModifiers)
{
	ObjectDescriptionRecord* record = GetRecord();
	// The key is kept in the parts and the other two in the record itself; without parts none of
	// the three is changed, so they cannot get out of step.
	if (!record || !record->fParts)
		return;
	record->fParts->SetShortcutKey(inKey);
	record->fShortcutCode = inCode;
	record->fShortcutModifiers = inModifiers;
}

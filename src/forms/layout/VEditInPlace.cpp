/*
 * Fits the toolkit's styled text view to editing at a given rectangle. Key events are sorted in
 * DoKeyDown into keys for DoKey and text for TypeText, with PaneKeyOfFrameKey translating between
 * the two sets of key codes. SetCoordsBy moves the text box with the view, and the constructor
 * relies on it for the first layout.
 */
#include "forms/layout/VEditInPlace.h"

#include "platform/panes/VPaneEvent.h"

#include <utility>

using namespace ulmo;

namespace {

// The window server's key of a frame key; 0 for a key the view takes as typed text.
uint32_t PaneKeyOfFrameKey(uint32_t inKeyCode)
{
	static const std::pair<uint32_t, uint32_t> kKeys[] = {
		{ kFrameKeyLeft, kKeyLeftArrow }, { kFrameKeyRight, kKeyRightArrow }, { kFrameKeyUp, kKeyUpArrow },
		{ kFrameKeyDown, kKeyDownArrow }, { kFrameKeyHome, kKeyHome }, { kFrameKeyEnd, kKeyEnd },
		{ kFrameKeyPageUp, kKeyPageUp }, { kFrameKeyPageDown, kKeyPageDown }, { kFrameKeyBackspace, 8 },
		{ kFrameKeyDelete, 127 }, { kFrameKeyTab, 9 }, { kFrameKeyReturn, 13 }, { kFrameKeyEscape, 27 }
	};
	for (const auto& [frameKey, paneKey] : kKeys)
		if (frameKey == inKeyCode)
			return paneKey;
	return 0;
}

} // namespace

VEditInPlace::VEditInPlace(VFrame* inParent, const VRect& inRect, const VString& inText, bool inAttach, uLONG inOptions)
{
	// Bit 0 is set in kDefaultOptions (the low byte is 0x87), so a view built without options is
	// multi-line.
	SetProperty(kPropertyMultiLine, (inOptions & 1) != 0);
	SetCoordsBy(inRect.fLeft, inRect.fTop, inRect.GetWidth(), inRect.GetHeight());
	SetText(inText);
	if (inAttach)
		AttachTo(inParent);
}

void VEditInPlace::SetCoordsBy(double inX, double inY, double inWidth, double inHeight)
{
	VStyledTextEditView::SetCoordsBy(inX, inY, inWidth, inHeight);
	SetTextBox(VRect::FromSize(inX, inY, inWidth, inHeight));
}

void VEditInPlace::SetMaxSize(sLONG inWidth, sLONG inHeight)
{
	fMaxWidth = inWidth;
	fMaxHeight = inHeight;
	// SetSizeBy receives the resulting size, not the difference: a 300 by 50 view with a maximum
	// of 200 by 80 is reduced by 100 and 0, to 200 by 50.
	const double reduceWidth = GetWidth() > inWidth ? GetWidth() - inWidth : 0;
	const double reduceHeight = GetHeight() > inHeight ? GetHeight() - inHeight : 0;
	if (reduceWidth != 0 || reduceHeight != 0)
		SetSizeBy(GetWidth() - reduceWidth, GetHeight() - reduceHeight);
}

bool VEditInPlace::DoKeyDown(const VKeyEvent& inEvent)
{
	// An event with a key code never becomes typed text: a code absent from the table is left
	// unhandled even if the event carries text.
	if (inEvent.fKeyCode != 0) {
		const uint32_t key = PaneKeyOfFrameKey(inEvent.fKeyCode);
		return key != 0 && DoKey(key, inEvent.fModifiers);
	}
	// One character with Control or Command is a shortcut and must not be inserted into the text.
	if (inEvent.fText.GetLength() == 1 && (inEvent.fModifiers & (kControlKey | kCommandKey)) != 0)
		return DoKey(inEvent.fText[0], inEvent.fModifiers); // Ctrl+A, Ctrl+Z...
	return !inEvent.fText.IsEmpty() && TypeText(inEvent.fText);
}

bool VEditInPlace::DoKeyUp(const VKeyEvent&)
{
	return false;
}

void VEditInPlace::DoDraw()
{
	if (VGraphicContext* context = GetPaintContext())
		DrawText(*context, IsOnDuty());
}

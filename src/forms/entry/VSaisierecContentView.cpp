/*
 * Ties a data-entry window to its form for tips, repainting and the input method. Activate and
 * Deactivate pass the input method to and from the entry's current object as the window changes
 * place, with fViewActive guarding against a repeated activation. GetTipAtPoint turns a window
 * point into form coordinates, finds the object there and gives its rectangle back in window
 * coordinates.
 */
#include "forms/entry/VSaisierecContentView.h"

#include "forms/context/VFormContext.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/VFormObject_Plugin.h"

#include "platform/paint/VRegion.h"
#include "platform/panes/VIMEManager.h"
#include "platform/panes/VWindow.h"

#include <algorithm>
#include <cmath>

using namespace ulmo;

VSaisierecContentView::VSaisierecContentView(saisierec& inEntry, VWindow* inWindow)
	: VFormContextContentView(inEntry.GetFormContext())
	, fEntry(inEntry)
{
	SetWindow(inWindow);
	if (inWindow)
		SetCoordsBy(0, 0, inWindow->GetContentRect().GetWidth(), inWindow->GetContentRect().GetHeight());
}

void VSaisierecContentView::InvalidateRect(const VRect& inRect)
{
	// The region widens fractions to the whole pixels they touch.
	if (VFormContext* context = GetFormContext())
		context->InvalidateRegion(VRegion(inRect));
	else
		VFrame::InvalidateRect(inRect);
}

void VSaisierecContentView::Activate()
{
	VWindow* window = GetWindow();
	// The flag is set only past this test, so a call made while the window is hidden changes
	// nothing and a later one can still activate the view.
	if (fViewActive || !window || !window->IsVisible())
		return;
	fViewActive = true;
	if (VFormObject* current = fEntry.GetCurrentObject())
		if (IIMEClient* client = current->GetInputMethodClient())
			VIMEManager::Get().SetClient(client);
	SetActive(true);
}

void VSaisierecContentView::Deactivate()
{
	fViewActive = false;
	// Only the form's own input gives it up: another window's may hold it already.
	if (VFormObject* current = fEntry.GetCurrentObject())
		if (IIMEClient* client = current->GetInputMethodClient())
			VIMEManager::Get().RemoveClient(client);
	SetActive(false);
}

bool VSaisierecContentView::GetTipAtPoint(const VPoint& inPoint, VRect& outRect, VString& outText)
{
	// Cleared first, so that each early return leaves GetTipCustomData null and not on the object
	// of an earlier tip.
	fTipObject = nullptr;
	VFormContext* context = fEntry.GetFormContext();
	if (!context)
		return false;
	// Rounding down keeps -0.5 in pixel -1, where a plain cast would give 0. The clamp comes
	// before the cast because a double outside the 16-bit range has no defined conversion: 40000
	// becomes 32767.
	int16_t x = int16_t(std::clamp(std::floor(inPoint.fX), -32768.0, 32767.0));
	int16_t y = int16_t(std::clamp(std::floor(inPoint.fY), -32768.0, 32767.0));
	context->ConvertPointFromWindow(x, y);
	VFormObject* object = fEntry.ObjectAt(x, y);
	if (!object || object->IsInactive())
		return false;
	// An area run by a handler has a tip for each of its parts; other objects one of their own.
	MacRect part = object->GetRect();
	// For an object without a handler, part stays the whole rectangle and the tip covers the
	// object.
	auto* area = dynamic_cast<VFormObject_Plugin*>(object);
	IFormAreaHandler* handler = area ? area->GetAreaHandler() : nullptr;
	if (!handler || !handler->AreaTipAt(object->GetRect(), x, y, outText, part))
		outText = object->GetTip();
	if (outText.IsEmpty())
		return false;
	const MacRect rect = context->ConvertRectToWindow(part);
	outRect = { double(rect.fLeft), double(rect.fTop), double(rect.fRight), double(rect.fBottom) };
	fTipObject = object;
	return true;
}

/*
 * Runs a form area on behalf of a plug-in, or of a handler that takes its place when one is set.
 * Form actions become area events sent through one slot; the first event starts the area, and
 * after its end none are sent. With a handler, drawing, mouse and key input go to it directly, and
 * most of these calls are followed by a redraw. The area is also both ends of drag and drop: it
 * fills a scrap from its data source when dragged, and passes drops to the plug-in. Its drop
 * locators are owned by the area and also listed globally, so that a stale pointer can be
 * recognised.
 */
#include "forms/objects/VFormObject_Plugin.h"

#include "forms/context/VFormContext.h"
#include "forms/objects/VDragContext.h"
#include "forms/entry/FormPluginAreas.h"
#include "forms/entry/saisierec.h"
#include "forms/descriptions/JSONPropertyValues.h"
#include "forms/records/FormRecords.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "language/datasources/VDataSource.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"

#include "platform/base/VSystem.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VDragAndDrop.h"
#include "platform/panes/VScrap.h"
#include "platform/panes/VWindow.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Each area takes the next number as its reference, starting at 1; being atomic, it gives two
// areas made at the same time different ones.
std::atomic<int32_t> sNextAreaReference{ 1 };

// An event that has the plug-in draw on the context (the message carries it) at the area.
PluginAreaEvent DrawingEvent(int16_t inWhat, VGraphicContext& inContext, const MacRect& inArea)
{
	PluginAreaEvent event;
	event.fWhat = inWhat;
	// The plug-in gets the context's address as a number; it is good only while the event is being
	// handled.
	event.fMessage = reinterpret_cast<intptr_t>(&inContext);
	event.fDrawing = &inContext;
	event.fX = inArea.fLeft;
	event.fY = inArea.fTop;
	return event;
}

} // namespace

// --- Drop locators of areas

namespace {

std::vector<VFormObject_PluginLocator*>& LiveLocators()
{
	// Holds plain pointers without owning them. The constructor adds a locator and the destructor
	// takes it out, so each entry points to an existing one.
	static std::vector<VFormObject_PluginLocator*> sLocators;
	return sLocators;
}

} // namespace

VFormObject_PluginLocator::VFormObject_PluginLocator(VFormObject_Plugin& inArea, uintptr_t inNativeHandle)
	: fArea(inArea)
	, fHandle(inNativeHandle)
{
	LiveLocators().push_back(this);
}

VFormObject_PluginLocator::~VFormObject_PluginLocator()
{
	std::vector<VFormObject_PluginLocator*>& live = LiveLocators();
	live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

IDropable* VFormObject_PluginLocator::LocateDropable(const VPoint& inGlobal)
{
	VWindow* window = GetWindow();
	// The order of the tests matters: the stored window may be gone, so the window manager must
	// confirm it before its handle or rectangle is read.
	VWindowMgr& server = VWindowMgr::Get();
	// A window closed since, or another made where it was, is not the one registered.
	if (!window || !server.IsWindow(window) || window->GetNativeHandle() != fHandle || !window->GetContentRect().Contains(inGlobal))
		return nullptr;
	return &fArea;
}

bool VFormObject_PluginLocator::Withdraw(const void* inLocator)
{
	const std::vector<VFormObject_PluginLocator*>& live = LiveLocators();
	// The given address is only compared until it is found in the list, so one already deleted
	// gives false instead of being followed.
	const auto found = std::find(live.begin(), live.end(), inLocator);
	// Removal goes through the owning area and destroys the locator, so found must not be used
	// after it.
	return found != live.end() && (*found)->fArea.RemoveDropLocator(*found);
}

VFormObject_PluginLocator* VFormObject_Plugin::AddDropLocator(uintptr_t inNativeHandle)
{
	// A zero handle or one without a window adds nothing and gives null.
	VWindow* window = inNativeHandle ? VWindowMgr::Get().GetWindowByHandle(inNativeHandle) : nullptr;
	if (!window)
		return nullptr;
	// The area owns the locator; the pointer returned below is good until RemoveDropLocator or
	// EndArea.
	fLocators.push_back(std::make_unique<VFormObject_PluginLocator>(*this, inNativeHandle));
	fLocators.back()->Register(window);
	return fLocators.back().get();
}

bool VFormObject_Plugin::RemoveDropLocator(const VFormObject_PluginLocator* inLocator)
{
	// Only this area's own locators match; another area's gives false and stays.
	const auto found = std::find_if(fLocators.begin(), fLocators.end(), [inLocator](const auto& inOwn) { return inOwn.get() == inLocator; });
	if (found == fLocators.end())
		return false;
	fLocators.erase(found);
	return true;
}

VFormObject_Plugin::VFormObject_Plugin(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource)
	: VFormObject_CPlugin(inContext, inDescription, inPage, inSource)
	, fReference(sNextAreaReference.fetch_add(1))
{
	const ObjectDescriptionRecord* record = GetRecord();
	// The plug-in's name is the text of the format field. A field holding a format record carries
	// no name, and the area then never starts a plug-in.
	if (const FormatField* format = record && record->fParts ? record->fParts->fFormat.get() : nullptr; format && !format->fIsRecord)
		fPluginName = format->fText;
	fWantsIdle = true;
}

// Makes sure a running plug-in gets its last event even when nobody ended the area before; after
// an earlier EndArea this sends nothing.
VFormObject_Plugin::~VFormObject_Plugin() { EndArea(); }

bool VFormObject_Plugin::Start()
{
	if (fStarted)
		return fRuns;
	// Set before the first event goes out: if the plug-in causes another event while it starts,
	// that one is refused instead of starting the area a second time. A failed start is not tried
	// again.
	fStarted = true;
	PluginAreaEvent init;
	init.fWhat = kInit;
	init.fX = fRect.fLeft;
	init.fY = fRect.fTop;
	fRuns = !fPluginName.IsEmpty() && FormPluginAreasSlot().Get().SendAreaEvent(*this, init);
	return fRuns;
}

bool VFormObject_Plugin::SendAreaEvent(PluginAreaEvent& ioEvent)
{
	// Starts the area on its first event, whichever that is, so callers need not call Start. After
	// EndArea, or when the start failed, the event is not sent.
	if (fEnded || !Start())
		return false;
	return FormPluginAreasSlot().Get().SendAreaEvent(*this, ioEvent);
}

void VFormObject_Plugin::TellFormClosing(bool inCancel)
{
	PluginAreaEvent close;
	// Tells the plug-in only whether the form was cancelled; the area keeps running until EndArea.
	close.fWhat = kClose;
	close.fMessage = inCancel ? 1 : 0;
	(void)SendAreaEvent(close);
}

void VFormObject_Plugin::EndArea()
{
	// Sent straight to the slot, because SendAreaEvent would start an area that was never used
	// just to end it.
	if (fStarted && fRuns && !fEnded) {
		PluginAreaEvent deinit;
		deinit.fWhat = kDeinit;
		(void)FormPluginAreasSlot().Get().SendAreaEvent(*this, deinit);
	}
	fEnded = true;
	// Released only after the last event, so the attachment and the locators are still there while
	// the plug-in handles it.
	fAttachment.reset();
	fLocators.clear();
}

void VFormObject_Plugin::TellPrinting(bool inStarts)
{
	// An end of printing without a start before it is not reported.
	if (!inStarts && !fPrinting)
		return;
	fPrinting = inStarts;
	PluginAreaEvent notice;
	notice.fWhat = kPrintNotice;
	notice.fMessage = inStarts ? 1 : 0;
	// The plug-in answers in the message field it was sent, so the field is read only after the
	// event succeeded. At the end of printing the result is false whatever the answer.
	fPrintsVariable = SendAreaEvent(notice) && inStarts && notice.fMessage == kPrintsVariable;
}

int32_t VFormObject_Plugin::GetPrintHeight(VGraphicContext* inContext)
{
	PluginAreaEvent height;
	height.fWhat = kPrintHeight;
	height.fDrawing = inContext;
	if (!SendAreaEvent(height))
		return 0;
	// The answer is pointer-sized: a negative one becomes 0 and one too large the greatest 32-bit
	// value.
	return int32_t(std::clamp<intptr_t>(height.fMessage, 0, INT32_MAX));
}

bool VFormObject_Plugin::PrintPart(VGraphicContext& inContext)
{
	PluginAreaEvent print = DrawingEvent(kPrint, inContext, fRect);
	return SendAreaEvent(print);
}

void VFormObject_Plugin::InvalidateArea(const MacRect* inPart, bool inDrawNow)
{
	saisierec* entry = GetSaisierec();
	if (!entry)
		return;
	// The entry redraws objects whole: a part asks for the area.
	(void)inPart;
	entry->InvalidateObject(*this);
	if (inDrawNow)
		(void)entry->UpdateNow();
}

void VFormObject_Plugin::Draw(VGraphicContext& inContext, sLONG inFlags)
{
	// A handler draws in place of the plug-in, which gets no update event then.
	if (fHandler) {
		inContext.SaveState();
		inContext.ClipRect({ double(fRect.fLeft), double(fRect.fTop), double(fRect.fRight), double(fRect.fBottom) });
		fHandler->DrawArea(inContext, fRect);
		inContext.RestoreState();
		return;
	}
	if (fPluginName.IsEmpty()) {
		VFormObject_CPlugin::Draw(inContext, inFlags);
		return;
	}
	// The watches are checked before the plug-in is asked to draw, not only when idle.
	FormPluginAreasSlot().Get().CheckAreaWatches(*this);
	PluginAreaEvent update = DrawingEvent(kUpdate, inContext, fRect);
	// Whatever the plug-in draws stays within the area.
	inContext.SaveState();
	inContext.ClipRect({ double(fRect.fLeft), double(fRect.fTop), double(fRect.fRight), double(fRect.fBottom) });
	(void)SendAreaEvent(update);
	inContext.RestoreState();
}

bool VFormObject_Plugin::CanTakeFocus(int32_t inMode, int32_t inRow, const void* inEvent, bool inPageCheck) const
{
	// The plug-in runs only from its first event on, so an area that has neither a handler nor had
	// an event yet refuses the focus.
	return (fRuns || fHandler) && VFormObject::CanTakeFocus(inMode, inRow, inEvent, inPageCheck);
}

void VFormObject_Plugin::MouseDown(int16_t inX, int16_t inY, uint32_t inModifiers, int32_t inClickCount)
{
	VFormObject::MouseDown(inX, inY, inModifiers, inClickCount);
	if (fHandler) {
		fHandler->AreaMouseDown(fRect, inX, inY, inModifiers, inClickCount);
		InvalidateArea(nullptr, false);
		return;
	}
	PluginAreaEvent click;
	click.fWhat = kMouseDown;
	click.fX = inX;
	click.fY = inY;
	click.fModifiers = inModifiers;
	// For a click the message carries the click count; the position stays in the object's
	// coordinates.
	click.fMessage = inClickCount;
	(void)SendAreaEvent(click);
}

bool VFormObject_Plugin::PopUpContextMenu(const VPoint& inWindowPoint)
{
	if (!fHandler)
		return VFormObject_CPlugin::PopUpContextMenu(inWindowPoint);
	// Converting a double outside the range of int16_t is undefined, so it is limited first:
	// 40000.7 becomes 32767.
	int16_t x = int16_t(std::clamp(std::floor(inWindowPoint.fX), -32768.0, 32767.0));
	int16_t y = int16_t(std::clamp(std::floor(inWindowPoint.fY), -32768.0, 32767.0));
	// The handler expects the point in the same coordinates as the area's rectangle; without an
	// entry the window's are used unchanged.
	if (saisierec* entry = GetSaisierec(); entry && entry->GetFormContext())
		entry->GetFormContext()->ConvertPointFromWindow(x, y);
	const bool taken = fHandler->AreaContextClick(fRect, x, y);
	if (taken)
		InvalidateArea(nullptr, false);
	return taken;
}

int32_t VFormObject_Plugin::KeyDown(uint32_t inKey, uint32_t inModifiers)
{
	if (fHandler) {
		if (!fHandler->AreaKeyDown(inKey, inModifiers))
			return kKeyNotHandled;
		InvalidateArea(nullptr, false);
		return kKeyHandled;
	}
	PluginAreaEvent key;
	key.fWhat = kKeyDown;
	key.fMessage = intptr_t(inKey);
	key.fModifiers = inModifiers;
	// The plug-in takes the key when it runs the area; tab and the others go on otherwise.
	return SendAreaEvent(key) ? kKeyHandled : kKeyNotHandled;
}

void VFormObject_Plugin::Idle()
{
	// Idle time does not start an area: one that has had no event yet is left alone.
	if (fRuns && !fEnded)
		FormPluginAreasSlot().Get().CheckAreaWatches(*this);
}

bool VFormObject_Plugin::AcceptsDragOf(const VScrap& inScrap) const
{
	for (const VString& kind : fAcceptedKinds) {
		// Both names for text ask whether the scrap has text in general; any other kind must be
		// there under its own name. One match is enough.
		const bool text = kind == VString(kScrapTextKind) || kind == VString("text/plain");
		if (text ? inScrap.IsTextAvailable() : inScrap.IsKindAvailable(kind))
			return true;
	}
	return false;
}

bool VFormObject_Plugin::GetDragValue(LanguageValue& outCell) const
{
	// Set first, so that the cell is marked undefined when there is no source.
	outCell.fKind = lkUndefined;
	VDataSource* source = GetDataSource();
	return source && source->GetValue(outCell) == 0;
}

bool VFormObject_Plugin::MayStartDrag() const
{
	const ObjectDescriptionRecord* record = GetRecord();
	return fRuns && !fEnded && !IsInactive() && record && record->fDragDrop.fDragEnabled && !fProvidedKinds.empty();
}

sLONG VFormObject_Plugin::StartDrag(const VMouseEvent& inEvent, int32_t inDragValue)
{
	saisierec* entry = GetSaisierec();
	VWindow* window = entry ? entry->GetWindow() : nullptr;
	// A drag that may not start gives -1, which differs from the empty effect returned when no
	// button is held or the mouse did not move far enough.
	if (!MayStartDrag() || !window)
		return -1;
	// A drag needs a button held: the left one drags once the mouse moves (released first, it
	// was a click), the right one at once.
	VWindowMgr& server = VWindowMgr::Get();
	const bool left = server.IsButtonDown(VMouseButton::kLeft);
	if (!left && !server.IsButtonDown(VMouseButton::kRight))
		return kDragEffectNone;
	if (left && !VSystemDragAndDrop::WaitForDragGesture(inEvent.fGlobal))
		return kDragEffectNone;
	// The drag takes the press from here: the release is its drop, not the area's.
	EndMouseTracking();
	// The entry must let go of the object as well, or it would still wait for a release that the
	// drag has consumed.
	entry->ReleaseTrackedObject();
	VRefPtr<VSystemDragAndDrop> drag(new VSystemDragAndDrop(0), false);
	VScrap& scrap = *drag->GetScrap();
	scrap.ClearAllData();
	StLanguageValue value;
	VString text;
	// When the value cannot be read the text stays empty, and the kinds are still offered with it.
	if (GetDragValue(value.Get()))
		(void)LanguageValueToString(value.Get(), text);
	// Kinds other than text get the same value as UTF-8 bytes, without a closing zero.
	const std::string bytes = text.ToUTF8();
	for (const VString& kind : fProvidedKinds) {
		if (kind == VString(kScrapTextKind) || kind == VString("text/plain"))
			scrap.SetText(text);
		else
			scrap.PutData(kind, std::vector<uint8_t>(bytes.begin(), bytes.end()));
	}
	PutDragSourceInScrap(inEvent, scrap, *this, -1, 0, inDragValue, 0);
	PutDragSourceContent(scrap, inDragValue, fProvidedKinds);
	return drag->DoDragDrop(window, inEvent, kDragEffectCopy, nullptr);
}

bool VFormObject_Plugin::DoCanAcceptDrag(const VMouseEvent&, VDragAndDrop* inDrag)
{
	// The drag is tested before its scrap is read, as it may be null. The entering, moving and
	// dropping steps all ask here, so they agree on what is accepted.
	return fRuns && !fEnded && !IsInactive() && inDrag && AcceptsDragOf(*inDrag->GetScrap());
}

void VFormObject_Plugin::DoDragEnter(const VMouseEvent& inEvent, VDragAndDrop* inDrag, sLONG& ioEffect)
{
	// Only ever takes the effect away; an accepted drag keeps the one proposed.
	if (!DoCanAcceptDrag(inEvent, inDrag))
		ioEffect = kDragEffectNone;
}

void VFormObject_Plugin::DoDragOver(const VMouseEvent& inEvent, VDragAndDrop* inDrag, sLONG& ioEffect)
{
	DoDragEnter(inEvent, inDrag, ioEffect);
}

void VFormObject_Plugin::DoReceiveDrag(const VMouseEvent& inEvent, VDragAndDrop* inDrag, sLONG& ioEffect)
{
	if (!DoCanAcceptDrag(inEvent, inDrag)) {
		ioEffect = kDragEffectNone;
		return;
	}
	PluginAreaEvent drop;
	drop.fWhat = kDrop;
	// The drag's address, good only during the event.
	drop.fMessage = reinterpret_cast<intptr_t>(inDrag);
	drop.fX = int16_t(inEvent.fWhere.fX);
	drop.fY = int16_t(inEvent.fWhere.fY);
	// The drop's context is current while the plug-in takes it: the action it leaves there is
	// the drop's effect.
	VRefPtr<VDragContext> context(new VDragContext(inEvent, inDrag, int32_t(ioEffect), nullptr), false);
	bool taken = false;
	{
		// The inner block limits how long the context is the current one; the context itself is
		// held outside it, so its action can still be read afterwards.
		StCurrentDragContext current(context.Get());
		taken = SendAreaEvent(drop);
	}
	// A drop the plug-in did not take has no effect, whatever action the context holds.
	ioEffect = taken ? sLONG(context->GetAction()) : kDragEffectNone;
}

void VFormObject_Plugin::MouseMove(int16_t inX, int16_t inY)
{
	VFormObject::MouseMove(inX, inY);
	// While a press is tracked the moves belong to it and each one redraws the area; otherwise
	// they only choose a cursor.
	if (fHandler && IsTracking()) {
		fHandler->AreaMouseMove(fRect, inX, inY);
		InvalidateArea(nullptr, false);
	} else if (fHandler) {
		// A negative answer leaves the cursor as it is.
		if (const int32_t cursor = fHandler->AreaMouseHover(fRect, inX, inY); cursor >= 0)
			VWindowMgr::Get().SetCursor(cursor);
	}
}

bool VFormObject_Plugin::MouseWheelAt(int16_t inX, int16_t inY, double inDeltaX, double inDeltaY, bool /*inSmooth*/)
{
	// Plug-ins get no wheel event: without a handler the wheel is left to others.
	if (!fHandler || IsInactive() || !fHandler->AreaMouseWheel(fRect, inX, inY, inDeltaX, inDeltaY))
		return false;
	InvalidateArea(nullptr, false);
	return true;
}

void VFormObject_Plugin::MouseLeave()
{
	VFormObject_CPlugin::MouseLeave();
	if (fHandler) {
		fHandler->AreaMouseLeft();
		// Takes back a cursor set while hovering, which would otherwise stay outside the area.
		VWindowMgr::Get().SetCursor(0);
	}
}

void VFormObject_Plugin::MouseUp(int16_t inX, int16_t inY, uint32_t inModifiers)
{
	// Asked before the base handles the release, which may end the tracking. A release whose press
	// was not tracked here is not passed on.
	const bool tracked = IsTracking();
	VFormObject::MouseUp(inX, inY, inModifiers);
	if (fHandler && tracked) {
		fHandler->AreaMouseUp(fRect, inX, inY);
		InvalidateArea(nullptr, false);
	}
}

// A plug-in's side of its form areas: a window holding one (67) and its size (715), change
// watches (500 to 503, 539), redraws (714, 716; 65 the whole window after an update), the
// area's two flags (597, 718), its drag and drop flags and settings (542, 543, 546), the kinds
// of data it takes in drops and offers in drags (540, 541, 544), the value it offers (545) and
// a drag started from it (180); the focus given to an object of the caller's running form
// (306) and its objects drawn again by name or field (511, 512); the key an area's call is made
// for (616); an area made the current object of its record entry (661). In the 64-bit blocks
// the area reference is the integer in `handle` (classic) or `pointer1` (718); an address the
// 32-bit blocks passed in a long travels in `textHandle`.

#include "plugins/host/VPlugInNotifierList.h"
#include "plugins/host/VPluginAreas.h"
#include "plugins/selectors/SelectorSupport.h"

#include "database/access/StructureAccess.h"
#include "database/access/VDBQzTableProxy.h"
#include "database/application/VQzDatabase.h"
#include "forms/context/VFormContext.h"
#include "forms/entry/saisierec.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "forms/dialogs/DialogObjects.h"
#include "forms/dialogs/PluginAreaWindow.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/VFormObject_Plugin.h"
#include "language/interpreter/calcblock.h"
#include "runtime/text/MacText.h"
#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"
#include "values/VQzPointer.h"

#include "platform/panes/VDragAndDrop.h"
#include "platform/panes/VPaneEvent.h"
#include "platform/panes/VWindow.h"

#include <algorithm>
#include <cstring>

using namespace ulmo;

namespace {

constexpr int16_t kBadTable = 4001;
constexpr int16_t kBadField = 4003;
constexpr sLONG kPlainWindowType = 8;

int32_t BlockAreaReference(const ClassicParamBlock& inBlock) { return int32_t(reinterpret_cast<intptr_t>(inBlock.handle)); }

VFormObject_Plugin* FindBlockArea(const PluginCall& inCall) { return FindCallPluginArea(inCall, BlockAreaReference(inCall.Classic())); }

// The area of the reference; null, with -1 in the error slot, when there is none.
VFormObject_Plugin* FindAreaOrRefuse(PluginCall& ioCall, int32_t inReference)
{
	VFormObject_Plugin* area = FindCallPluginArea(ioCall, inReference);
	if (!area)
		ioCall.Classic().error = -1;
	return area;
}

VPlugInNotifierList* GetAreaNotifiers(VFormObject_Plugin* inArea)
{
	return inArea ? dynamic_cast<VPlugInNotifierList*>(inArea->GetAttachment()) : nullptr;
}

// Adds the notifier to the list of the area the block names (made with the routine, or its
// routine replaced); false, the notifier deleted, when no area has the reference.
bool AttachNotifierToArea(std::unique_ptr<PlugInNotifier> inNotifier, const PluginCall& inCall)
{
	VFormObject_Plugin* area = FindBlockArea(inCall);
	if (!area)
		return false;
	const auto routine = reinterpret_cast<QzAreaNotifyProc>(inCall.Classic().textHandle);
	VPlugInNotifierList* list = GetAreaNotifiers(area);
	if (list) {
		list->SetRoutine(routine);
	} else {
		auto made = std::make_unique<VPlugInNotifierList>(routine, inCall.fPluginNumber);
		list = made.get();
		area->SetAttachment(std::move(made));
	}
	list->AddNotifier(std::move(inNotifier));
	return true;
}

void WatchVariable(PluginCall& ioCall)
{
	const ClassicParamBlock& block = ioCall.Classic();
	VString name;
	(void)CopyMacTextToString(block.text + 1, block.text[0], name);
	(void)AttachNotifierToArea(std::make_unique<PlugInVarChangeNotifier>(block.long2, block.long3, GetCallLanguageContext(ioCall), name, block.byte1 != 0), ioCall);
}

// The table of C+0, or null with 4001 in the error slot.
VDBTableContext* WatchedTable(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	VDBTableContext* table = GetCallTableContext(ioCall, block.tableNumber);
	if (!table)
		block.error = kBadTable;
	return table;
}

void WatchField(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	VDBTableContext* table = WatchedTable(ioCall);
	if (!table)
		return;
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	const VDBQzTableProxy* proxy = database ? database->GetTableProxy(block.tableNumber) : nullptr;
	const sWORD field = block.fieldNumber;
	if (!proxy || field < 1 || field > CountFields(proxy) || !FieldExists(proxy, field) || IsFieldMissing(proxy, field)) {
		block.error = kBadField;
		return;
	}
	(void)AttachNotifierToArea(std::make_unique<PlugInFieldChangeNotifier>(block.long2, block.long3, table, field), ioCall);
}

void WatchSelection(PluginCall& ioCall)
{
	const ClassicParamBlock& block = ioCall.Classic();
	if (VDBTableContext* table = WatchedTable(ioCall))
		(void)AttachNotifierToArea(std::make_unique<PlugInSelChangeNotifier>(block.long2, block.long3, table), ioCall);
}

void RemoveAreaNotifier(PluginCall& ioCall)
{
	VFormObject_Plugin* area = FindBlockArea(ioCall);
	VPlugInNotifierList* list = GetAreaNotifiers(area);
	if (!list)
		return;
	list->RemoveNotifiers(ioCall.Classic().long1);
	if (list->CountNotifiers() == 0)
		area->SetAttachment(nullptr);
}

void RefreshAreaNotifiers(PluginCall& ioCall)
{
	if (VPlugInNotifierList* list = GetAreaNotifiers(FindBlockArea(ioCall)))
		(void)list->RefreshNotifiers(ioCall.Classic().long1);
}

void InvalidatePluginArea(PluginCall& ioCall)
{
	const ClassicParamBlock& block = ioCall.Classic();
	VFormObject_Plugin* area = FindBlockArea(ioCall);
	if (!area)
		return;
	MacRect part;
	const auto* rect = static_cast<const QzAreaRect*>(block.textHandle);
	if (rect) {
		const MacRect bounds = area->GetRect();
		part = { int16_t(bounds.fTop + rect->top), int16_t(bounds.fLeft + rect->left), int16_t(bounds.fTop + rect->bottom), int16_t(bounds.fLeft + rect->right) };
	}
	area->InvalidateArea(rect ? &part : nullptr, block.long1 == 1);
}

void DrawPluginAreaNow(PluginCall& ioCall)
{
	if (VFormObject_Plugin* area = FindBlockArea(ioCall))
		area->InvalidateArea(nullptr, true);
}

// 715: {0, 0, height, width} of the content of the window showing the area in `handle`, as
// four 16-bit values at `textHandle`; nothing without such an area, a window or a place.
void GetPluginAreaWindowSize(PluginCall& ioCall)
{
	const ClassicParamBlock& block = ioCall.Classic();
	VFormObject_Plugin* area = FindBlockArea(ioCall);
	saisierec* entry = area ? area->GetSaisierec() : nullptr;
	const VWindow* window = entry ? entry->GetWindow() : nullptr;
	if (!window || !block.textHandle)
		return;
	const VRect& content = window->GetContentRect();
	const int16_t size[4] = { 0, 0, int16_t(std::clamp(content.GetHeight(), 0.0, 32767.0)), int16_t(std::clamp(content.GetWidth(), 0.0, 32767.0)) };
	std::memcpy(block.textHandle, size, sizeof size);
}

// 542 sets the drag flags word of the area in `long1` to `long2`; 543 reads it into `long2`.
void SetAreaDragFlags(PluginCall& ioCall)
{
	if (VFormObject_Plugin* area = FindAreaOrRefuse(ioCall, ioCall.Classic().long1))
		area->SetDragFlags(ioCall.Classic().long2);
}

void GetAreaDragFlags(PluginCall& ioCall)
{
	if (VFormObject_Plugin* area = FindAreaOrRefuse(ioCall, ioCall.Classic().long1))
		ioCall.Classic().long2 = area->GetDragFlags();
}

// 546: the area in `handle` as its form set it: draggable, dragged automatically, droppable,
// dropped on automatically, each 0 or 1, into `long1` to `long4`.
void GetAreaDragOptions(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	VFormObject_Plugin* area = FindAreaOrRefuse(ioCall, BlockAreaReference(block));
	if (!area)
		return;
	const ObjectDescriptionRecord* record = area->GetRecord();
	const VDragDropSettings settings = record ? record->fDragDrop : VDragDropSettings{};
	block.long1 = settings.fDragEnabled ? 1 : 0;
	block.long2 = settings.fDragAutomatic ? 1 : 0;
	block.long3 = settings.fDropEnabled ? 1 : 0;
	block.long4 = settings.fDropAutomatic ? 1 : 0;
}

void SetPluginAreaFlag(PluginCall& ioCall)
{
	if (VFormObject_Plugin* area = FindAreaOrRefuse(ioCall, BlockAreaReference(ioCall.Classic())))
		area->SetPluginFlag(ioCall.Classic().byte1 != 0);
}

// 540: the kinds the area in `long1` accepts (`long2` 1) or offers in drags (2) become the texts
// of the array cell at `handle`; an empty array empties the list.
void SetAreaDragTypes(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	VFormObject_Plugin* area = FindAreaOrRefuse(ioCall, block.long1);
	if (!area)
		return;
	const auto* cell = static_cast<const LanguageValue*>(block.handle);
	if ((block.long2 != 1 && block.long2 != 2) || !cell || !IsTextArrayKind(cell->fKind))
		return;
	std::vector<VString> kinds;
	for (int32_t i = 1; i <= GetLanguageArraySize(*cell); ++i) {
		VString kind;
		if (GetTextArrayElement(*cell, i, kind) == 0 && !kind.IsEmpty())
			kinds.push_back(kind);
	}
	if (block.long2 == 1)
		area->SetAcceptedKinds(std::move(kinds));
	else
		area->SetProvidedKinds(std::move(kinds));
}

// 541: the array cell at `handle` becomes a string array (width 255) of the kinds the area in
// `long1` accepts (`long2` 1) or offers (2).
void GetAreaDragTypes(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	VFormObject_Plugin* area = FindAreaOrRefuse(ioCall, block.long1);
	if (!area)
		return;
	auto* cell = static_cast<LanguageValue*>(block.handle);
	if ((block.long2 != 1 && block.long2 != 2) || !cell)
		return;
	const std::vector<VString>& kinds = block.long2 == 1 ? area->GetAcceptedKinds() : area->GetProvidedKinds();
	ClearLanguageValue(*cell);
	block.error = int16_t(MakeLanguageArrayValue(*cell, lkFixedTextArray, 255, int32_t(kinds.size())));
	for (size_t i = 0; block.error == 0 && i < kinds.size(); ++i)
		block.error = int16_t(SetTextArrayElement(*cell, int32_t(i + 1), kinds[i]));
}

// 544: `byte1` 1 when the area in `long1` takes a kind of the drag at `textHandle` (the drop's
// in progress).
void AreaAcceptsDrag(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	block.byte1 = 0;
	VFormObject_Plugin* area = FindCallPluginArea(ioCall, block.long1);
	const StPluginAreaCall* call = StPluginAreaCall::GetCurrent();
	VDragAndDrop* drag = call ? call->GetDrag() : nullptr;
	if (area && drag && block.textHandle == drag && area->AcceptsDragOf(*drag->GetScrap()))
		block.byte1 = 1;
}

// 545: the value the area in `long1` offers for a drag (its variable's) into the plug-in's cell
// at `handle`, texts as Mac text handles for a classic caller; an area without a variable
// clears the cell.
void GetAreaDragValue(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	VFormObject_Plugin* area = FindAreaOrRefuse(ioCall, block.long1);
	auto* cell = static_cast<LanguageValue*>(block.handle);
	if (!area || !cell)
		return;
	StLanguageValue value;
	if (area->GetDragValue(value.Get()) && ioCall.fFromClassic)
		(void)ConvertLanguageValueTextForm(value.Get(), false, true, nullptr);
	ClearLanguageValue(*cell);
	CopyLanguageValue(value.Get(), *cell);
	value->fKind = lkUndefined;
}

// 180: during an area's event, a drag from the area from the point (`long3`, `long4`: its
// form's horizontal and vertical) with the drag value `long5`; the drop's effect (1 move, 2
// copy, 0 none) into `recordNumber`. The right button down makes it a two-click event. -1
// outside an area's event, or when the area offers no drag (its form does not let it be
// dragged, or it offers no kind: 540).
void StartDrag(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	const StPluginAreaCall* call = StPluginAreaCall::GetCurrent();
	VFormObject_Plugin* area = call && call->GetEvent() ? call->GetArea() : nullptr;
	saisierec* entry = area ? area->GetSaisierec() : nullptr;
	VWindow* window = entry ? entry->GetWindow() : nullptr;
	VFormContext* form = area ? area->GetContext() : nullptr;
	if (!window || !form || !area->MayStartDrag()) {
		block.error = -1;
		return;
	}
	const bool right = VWindowMgr::Get().IsButtonDown(VMouseButton::kRight);
	VMouseEvent event;
	event.fButton = right ? VMouseButton::kRight : VMouseButton::kLeft;
	event.fClickCount = right ? 2 : 1;
	event.fModifiers = call->GetEvent()->fModifiers;
	const int16_t x = int16_t(std::clamp(block.long3, -32768, 32767)), y = int16_t(std::clamp(block.long4, -32768, 32767));
	const MacRect at = form->ConvertRectToWindow({ y, x, y, x });
	event.fWhere = { double(at.fLeft), double(at.fTop) };
	event.fGlobal = { event.fWhere.fX + window->GetContentRect().fLeft, event.fWhere.fY + window->GetContentRect().fTop };
	const sLONG effect = area->StartDrag(event, block.long5);
	if (effect < 0) {
		block.error = -1;
		return;
	}
	block.recordNumber = effect & 3;
}

void SetAreaFlagB(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	VFormObject_Plugin* area = FindCallPluginArea(ioCall, int32_t(reinterpret_cast<intptr_t>(block.pointer1)));
	block.classic.error = area ? 0 : -1;
	if (area)
		area->SetFlagB(block.classic.long1 != 0);
}

// 661: with `long1` not 0 the area at `pointer1` becomes the current object of the record
// entry that holds it, as a program gives it the focus. With 0 nothing changes: only an area
// filled from another one carries the mark that case asks for, and areas here are never
// filled so. -1 when the call reaches no such area.
void SetAreaEntryState(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	VFormObject_Plugin* area = FindCallPluginArea(ioCall, int32_t(reinterpret_cast<intptr_t>(block.pointer1)));
	block.classic.error = area ? 0 : -1;
	if (!area || block.classic.long1 == 0)
		return;
	if (saisierec* entry = area->GetSaisierec())
		(void)entry->GotoObject(area, saisierec::kFocusByProgram);
}

// --- The area window

// 67: a visible window of the calling process, its content the rectangle of `long1` and
// `long2` (a Mac rectangle: top, left, bottom, right), titled `text`, holding one area of the
// command named `name`; the area's reference into `handle`, 0 when none opened. The window's
// form runs beside the process's others until the window closes.
void OpenAreaWindow(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	block.handle = nullptr;
	int16_t rect[4] = {};
	static_assert(sizeof rect == sizeof block.long1 + sizeof block.long2);
	std::memcpy(rect, &block.long1, sizeof block.long1);
	std::memcpy(rect + 2, &block.long2, sizeof block.long2);
	VString title, command;
	(void)CopyMacTextToString(block.text + 1, block.text[0], title);
	(void)CopyMacTextToString(block.name + 1, std::min<int32_t>(block.name[0], sizeof block.name - 1), command);
	const VRect content = VRect::FromSize(rect[1], rect[0], sLONG(rect[3]) - rect[1], sLONG(rect[2]) - rect[0]);
	VFormObject_Plugin* area = OpenPluginAreaWindow(GetCallLanguageContext(ioCall), command, content, title, kPlainWindowType, 0, nullptr, 0);
	block.handle = area ? reinterpret_cast<void*>(intptr_t(area->GetAreaReference())) : nullptr;
}

// 306: the object of the caller's running form that the Pascal `text` names (its object name,
// or with `long1` not 0 its variable's) is asked for the focus, as a method asks for it; the
// form carries the request out when its action ends. Nothing outside a running form.
void GotoFormObject(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	VDBLanguageContext* context = GetCallLanguageContext(ioCall);
	saisierec* entry = context ? FrameEntryContextsSlot().Get().GetEntryContext(context) : nullptr;
	if (!entry || !entry->GetFormContext())
		return;
	VString name;
	(void)CopyMacTextToString(block.text + 1, block.text[0], name);
	VRefPtr<VFormObjectRef> reference(new VFormObjectRef(name, block.long1 != 0), false);
	(void)entry->RequestGotoObject(reference.Get(), entry->GetFormContext()->GetSerial());
}

// 65: during an area's update, the whole window is drawn again once the update is drawn;
// nothing outside one.
void RequestFullRedraw(PluginCall&)
{
	const StPluginAreaCall* call = StPluginAreaCall::GetCurrent();
	const PluginAreaEvent* event = call ? call->GetEvent() : nullptr;
	saisierec* entry = event && event->fWhat == VFormObject_Plugin::kUpdate && call->GetArea() ? call->GetArea()->GetSaisierec() : nullptr;
	if (entry)
		entry->RequestRedrawAfterUpdate();
}

// --- Redraws of the caller's running form: only the objects asked for are drawn again.

// The caller's running form; null outside one.
saisierec* CallerRunningForm(const PluginCall& inCall)
{
	VDBLanguageContext* context = GetCallLanguageContext(inCall);
	saisierec* entry = context ? FrameEntryContextsSlot().Get().GetEntryContext(context) : nullptr;
	return entry && entry->GetFormContext() && !entry->IsClosed() ? entry : nullptr;
}

// 511: the objects of the caller's running form whose object name matches the Pascal `text`
// ("@" a wildcard) are drawn again.
void RedrawObjectsNamed(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	saisierec* entry = CallerRunningForm(ioCall);
	if (!entry)
		return;
	VString name;
	(void)CopyMacTextToString(block.text + 1, block.text[0], name);
	for (VFormObject* object : FindDialogObjects(entry, name.ToUTF8().c_str(), false))
		entry->InvalidateObject(*object);
}

// 512: the objects of the caller's running form that show field `fieldNumber` of table
// `tableNumber` are drawn again.
void RedrawFieldObjects(PluginCall& ioCall)
{
	const ClassicParamBlock& block = ioCall.Classic();
	saisierec* entry = CallerRunningForm(ioCall);
	if (!entry)
		return;
	for (VFormObject* object : entry->GetFormContext()->GetAllObjects()) {
		VRefPtr<VQzPointer> pointer(object->GetVariablePointer(), false);
		if (pointer && pointer->IsField() && pointer->GetTable() == block.tableNumber && pointer->GetField() == block.fieldNumber)
			entry->InvalidateObject(*object);
	}
}

// --- The key of the area call in progress

// The code 616 gives a key: the keys without a character by the window server's codes, the
// control characters by theirs, then letters and digits as their capitals; -1 for the rest.
int32_t AreaKeyCode(uint32_t inKey)
{
	struct KeyCode {
		uint32_t fKey;
		int32_t fCode;
	};
	static constexpr KeyCode kCodes[] = { { 3, 156 }, { 8, 149 }, { 9, 9 }, { 13, 13 }, { 27, 153 }, { 32, 32 }, { 127, 150 },
		{ kKeyPageUp, 140 }, { kKeyPageDown, 141 }, { kKeyEnd, 139 }, { kKeyHome, 138 }, { kKeyLeftArrow, 142 }, { kKeyUpArrow, 144 },
		{ kKeyRightArrow, 143 }, { kKeyDownArrow, 145 }, { kKeyHelp, 154 } };
	for (const KeyCode& code : kCodes)
		if (code.fKey == inKey)
			return code.fCode;
	if (inKey >= kFirstFunctionKey && inKey < kFirstFunctionKey + 12)
		return int32_t(158 + (inKey - kFirstFunctionKey));
	const uint32_t capital = inKey >= 'a' && inKey <= 'z' ? inKey - 'a' + 'A' : inKey;
	return (capital >= '0' && capital <= '9') || (capital >= 'A' && capital <= 'Z') ? int32_t(capital) : -1;
}

// 616: during a key event of a plug-in area's call, its character into `long1` (0 for a key
// that types none), Alt, Control and Shift down (1 or 0) into `long2` to `long4`, the key's
// code into `long5` and 1 into `byte1`; else `byte1` 0 and the rest left.
void GetAreaKeyEvent(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Unicode().classic;
	const StPluginAreaCall* call = StPluginAreaCall::GetCurrent();
	const PluginAreaEvent* event = call && call->GetArea() ? call->GetEvent() : nullptr;
	if (!event || event->fWhat != VFormObject_Plugin::kKeyDown) {
		block.byte1 = 0;
		return;
	}
	const auto key = uint32_t(event->fMessage);
	block.long1 = key < kFirstFunctionKey ? int32_t(key) : 0;
	block.long2 = (event->fModifiers & kAltKey) ? 1 : 0;
	block.long3 = (event->fModifiers & kControlKey) ? 1 : 0;
	block.long4 = (event->fModifiers & kShiftKey) ? 1 : 0;
	block.long5 = AreaKeyCode(key);
	block.byte1 = 1;
}

constexpr SelectorHandlerRow kAreaSelectors[] = {
	{ 67, &OpenAreaWindow },
	{ 306, &GotoFormObject },
	{ 500, &WatchVariable },
	{ 501, &WatchField },
	{ 502, &WatchSelection },
	{ 503, &RemoveAreaNotifier },
	{ 539, &RefreshAreaNotifiers },
	{ 540, &SetAreaDragTypes },
	{ 541, &GetAreaDragTypes },
	{ 542, &SetAreaDragFlags },
	{ 543, &GetAreaDragFlags },
	{ 544, &AreaAcceptsDrag },
	{ 546, &GetAreaDragOptions },
	{ 545, &GetAreaDragValue },
	{ 65, &RequestFullRedraw },
	{ 511, &RedrawObjectsNamed },
	{ 512, &RedrawFieldObjects },
	{ 180, &StartDrag },
	{ 597, &SetPluginAreaFlag },
	{ 616, &GetAreaKeyEvent },
	{ 661, &SetAreaEntryState },
	{ 714, &InvalidatePluginArea },
	{ 715, &GetPluginAreaWindowSize },
	{ 716, &DrawPluginAreaNow },
	{ 718, &SetAreaFlagB },
};

const StSelectorFamily sAreaFamily(kAreaSelectors);

} // namespace

// The commands that measure, move, duplicate, focus and redraw the objects and windows of the
// form the calling process shows: 663 and 1248 read and set objects' coordinates, 664 moves and
// resizes objects, 717 measures one, 1111 duplicates one, 174 redraws the objects of a variable
// or field, 456 redraws a window, 209 and 210 read and set an object's text selection, 236 sets
// objects' display format, 1138 sets the forms of a subform, 870 and 1422 ask for and test the
// focus, 192 and 193 disable and enable buttons, 843 and 1076 set and read scroll bars, 906 and
// 1114 scroll, 1322 runs a context-menu command.

#include "database/access/StructureAccess.h"
#include "forms/context/FormObjectMoves.h"
#include "language/datasources/VDataSource_variable.h"
#include "forms/context/VFormContext.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/FormObjectKinds.h"
#include "forms/objects/VFormObject_Subform.h"
#include "forms/objects/VFormObject_Tree.h"
#include "forms/objects/text/VFormObject_TextEdit.h"
#include "language/context/VDBLanguageContext.h"
#include "language/datasources/VDataSource.h"
#include "values/VQzPointer.h"
#include "language/commands/BlobParameters.h"
#include "language/commands/CommandBodies.h"
#include "language/interpreter/calcblock.h"
#include "forms/commands/FormObjectParams.h"
#include "forms/listbox/VFormGridObject.h"
#include "language/commands/TableCommandParams.h"
#include "language/commands/TextCommandBodies.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/tokens/TokenFormat.h"
#include "values/LanguageValue.h"

#include "runtime/formats/DisplayFormats.h"

#include "platform/paint/VRegion.h"
#include "platform/panes/VWindow.h"

#include <algorithm>
#include <cmath>

using namespace ulmo;

namespace {

// A pointer (new, for the caller) to the variable or field the first parameter refers to;
// null for anything else.
VQzPointer* GeometryDesignatedPointer(CommandCallBlock& ioBlock)
{
	return MakeDesignatedPointer(GetCommandContext(ioBlock), ioBlock.count >= 1 ? ioBlock.params[0] : nullptr);
}

// The designation: a star and a name pattern, or the variable or field the objects show (its
// pointer, retained for the caller, in outPointer); the number of the first parameter after
// it. False when the first parameter designates nothing.
bool ReadGeometryDesignation(CommandCallBlock& ioBlock, VString& outName, VQzPointer*& outPointer, int32_t& outNext)
{
	int32_t index = 0;
	const LanguageValue* cell = nullptr;
	GetParamObjectOrName(ioBlock, index, cell, outName);
	outNext = index + 1;
	outPointer = MakeDesignatedPointer(GetCommandContext(ioBlock), cell);
	return !cell || outPointer != nullptr;
}

// 664: left and top (or the moves), optional right and bottom (or the changes), optional star
// for an absolute rectangle.
void ObjectReposition(CommandCallBlock& ioBlock)
{
	VString name;
	VQzPointer* designated = nullptr;
	int32_t next = 1;
	if (!ReadGeometryDesignation(ioBlock, name, designated, next))
		return;
	VRefPtr<VQzPointer> pointer(designated, false);
	const int32_t first = GetParamLong(ioBlock, next);
	const int32_t second = GetParamLong(ioBlock, next + 1);
	int32_t third = 0;
	int32_t fourth = 0;
	(void)GetOptionalParamLong(ioBlock, next + 2, third);
	(void)GetOptionalParamLong(ioBlock, next + 3, fourth);
	const bool absolute = ioBlock.count >= next + 2 && IsStarParam(ioBlock, ioBlock.count);
	saisierec* entry = GetCommandEntryContext(ioBlock);
	VFormContext* form = entry ? entry->GetFormContext() : nullptr;
	if (!form)
		return; // outside a record-entry form only the printing events move objects
	FormGeometryRequest request;
	if (absolute) {
		auto hold = [](int32_t inValue) { return int16_t(std::clamp<int32_t>(inValue, -32768, 32767)); };
		request.fRect = { hold(second), hold(first), hold(fourth), hold(third) };
	} else {
		request.fHorizontalMove = first;
		request.fVerticalMove = second;
		request.fWidthChange = third;
		request.fHeightChange = fourth;
	}
	if (MoveObjectsByReference(form, pointer.Get(), name, request, absolute)) {
		entry->Invalidate();
		if (VWindow* window = entry->GetWindow())
			window->InvalidateContent();
	}
}

// The form events during which a copy of the object is not made: the current object's own
// load, click, page, timer and unload, and the others' unload and timer.
bool ForbidsDuplication(int32_t inEvent, bool inCurrentObject)
{
	static constexpr int32_t kCurrentObjectEvents[] = { 1, 5, 6, 7, 11, 12, 24, 27 };
	static constexpr int32_t kOtherEvents[] = { 11, 12, 24 };
	if (inCurrentObject)
		return std::find(std::begin(kCurrentObjectEvents), std::end(kCurrentObjectEvents), inEvent) != std::end(kCurrentObjectEvents);
	return std::find(std::begin(kOtherEvents), std::end(kOtherEvents), inEvent) != std::end(kOtherEvents);
}

// 1111: a copy of the first matching object: an optional new name, then (only after a name)
// an optional variable for it, an optional entry-order neighbour and an optional rectangle
// (moves and growths, or with the star the absolute rectangle). The success flag tells
// whether a copy was made.
void ObjectDuplicate(CommandCallBlock& ioBlock)
{
	int32_t index = 0;
	VFormObject* source = GetParamFormObject(ioBlock, index);
	VFormContext* form = source ? source->GetContext() : nullptr;
	if (!form) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	// No printing runs here, so no form context is a printing one (-10601).
	saisierec* entry = form->GetSaisierec();
	if (ForbidsDuplication(GetCurrentFormEvent(GetCommandContext(ioBlock)), entry && entry->GetCurrentObject() == source)) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	int32_t next = index + 1;
	VString newName;
	VRefPtr<VQzPointer> pointer;
	VString neighbour;
	int32_t values[4] = { 0, 0, 0, 0 };
	int32_t given = 0;
	bool star = false;
	if (IsParamGiven(ioBlock, next) && IsTextKind(GetParamKind(ioBlock, next))) {
		GetParamString(ioBlock, next++, newName);
		const uint8_t kind = IsParamGiven(ioBlock, next) ? GetParamKind(ioBlock, next) : 0;
		if (kind == lkPointer || kind == lkPointerRecord) {
			VQzPointer* read = nullptr;
			GetParamPointer(ioBlock, next++, read);
			pointer = VRefPtr<VQzPointer>(read, false);
		}
		if (IsParamGiven(ioBlock, next) && IsTextKind(GetParamKind(ioBlock, next)))
			GetParamString(ioBlock, next++, neighbour);
		for (; given < 4 && IsParamGiven(ioBlock, next) && !IsParamStar(ioBlock, next); ++given)
			values[given] = GetParamLong(ioBlock, next++);
		star = IsParamGiven(ioBlock, next) && IsParamStar(ioBlock, next);
	}
	MacRect rect{};
	const MacRect* wanted = nullptr;
	auto hold = [](int32_t inValue) { return int16_t(std::clamp<int32_t>(inValue, -32768, 32767)); };
	if (given == 4 && star) {
		rect = { hold(values[1]), hold(values[0]), hold(values[3]), hold(values[2]) };
		wanted = &rect;
	} else if (values[0] != 0 || values[1] != 0 || values[2] != 0 || values[3] != 0) {
		const MacRect& from = source->GetRect();
		rect = { hold(from.fTop + values[1]), hold(from.fLeft + values[0]), hold(from.fBottom + values[1] + values[3]), hold(from.fRight + values[0] + values[2]) };
		wanted = &rect;
	}
	VRefPtr<VDataSource> variable(pointer ? MakeDataSourceFromPointer(ioBlock, pointer.Get()) : nullptr, false);
	const bool made = form->DuplicateObject(source, newName, variable.Get(), neighbour, wanted);
	if (made && entry)
		entry->Invalidate();
	SetSuccessFlag(ioBlock, made ? 1 : 0);
}

// 174: the objects showing the variable or field are drawn again.
void ObjectRedraw(CommandCallBlock& ioBlock)
{
	saisierec* entry = GetCommandEntryContext(ioBlock);
	VFormContext* form = entry ? entry->GetFormContext() : nullptr;
	VRefPtr<VQzPointer> pointer(GeometryDesignatedPointer(ioBlock), false);
	if (!form || !pointer)
		return;
	VWindow* window = entry->GetWindow();
	// Only their rectangles wait to be drawn (the whole form when the window has none).
	ForEachMatchingFormObject(form, pointer.Get(), VString(), [&](VFormObject& ioObject, bool, const VFormObjectRef&) {
		ioObject.InvalidateCache();
		const MacRect rect = ioObject.GetWindowQDRect();
		if (window)
			window->Invalidate(VRegion(VRect{ double(rect.fLeft), double(rect.fTop), double(rect.fRight), double(rect.fBottom) }));
		else
			entry->Invalidate();
	});
}

// 456: the window of the running form (the reference names it or not) is drawn again whole.
void WindowRedraw(CommandCallBlock& ioBlock)
{
	saisierec* entry = GetCommandEntryContext(ioBlock);
	if (!entry)
		return;
	entry->Invalidate();
	if (VWindow* window = entry->GetWindow())
		window->InvalidateContent();
}

// 209: the designated object's selection into the two variables after the designation (-1
// and -2 without one); nothing without a form.
void ObjectTextSelectionGet(CommandCallBlock& ioBlock)
{
	int32_t next = 0;
	VRefPtr<VFormObjectRef> reference(GetParamFormObjectRef(ioBlock, next), false);
	VFormContext* form = GetCommandFormContext(ioBlock);
	if (!form || !reference)
		return;
	int32_t start = -1, end = -2;
	GetDesignatedObjectSelection(ioBlock, *form, *reference, start, end);
	SetParamLong(ioBlock, next, start);
	SetParamLong(ioBlock, next + 1, end);
}

// 236: the display format of the designated objects: a text, or a coded format (one
// character below 32 or from 101 to 131, or the four bytes of a typed one); a code from 100
// to 131 is a legacy display format, typed for each object's value kind.
void ObjectFormatSet(CommandCallBlock& ioBlock)
{
	if (!GetCommandFormContext(ioBlock))
		return;
	int32_t probe = 0;
	const LanguageValue* cell = nullptr;
	VString name;
	GetParamObjectOrName(ioBlock, probe, cell, name);
	const int32_t number = probe + 1;
	uBYTE format[256] = { 0 };
	(void)GetParamPascalString(ioBlock, number, format, 255);
	const bool oneCharacterText = format[0] == 1 && ((format[1] >= 32 && format[1] <= 100) || format[1] >= 132);
	const bool typed = format[0] == 4 && format[1] == 0;
	if (oneCharacterText || (format[0] != 1 && !typed)) {
		VString text;
		(void)GetParamString(ioBlock, number, text);
		StringToPascalUTF8(text, format);
	}
	// A list box's parts take a text, or a code (a coded character, a legacy code, the number of
	// a typed format).
	int32_t code = -1;
	VString text;
	if (format[0] == 1 && format[1] < 32)
		code = format[1];
	else if (format[0] == 1 && format[1] >= 100 && format[1] <= 131)
		code = format[1] - 100;
	else if (typed)
		code = format[3];
	else
		ConvertFromPascalUTF8(format, text);
	int32_t index = 0;
	ForEachDesignatedFormObject(ioBlock, index, [&](VFormObject& ioObject, bool, const VFormObjectRef& inRef) {
		if (auto* listBox = dynamic_cast<VFormGrid*>(&ioObject)) {
			listBox->SetDisplayFormat(text, code, inRef);
			return;
		}
		if (format[0] == 1 && format[1] >= 100 && format[1] <= 131) {
			uBYTE legacy[256] = { 1, uBYTE(format[1] - 100) };
			if (ConvertLegacyDisplayFormat(legacy, ioObject.GetSourceValueKind()))
				ioObject.SetFormatPascal(legacy);
			return;
		}
		ioObject.SetFormatPascal(format);
	});
}

// A form for a subform: a form description object, else a name.
VFormObject_Subform::FormDesignation ReadSubformForm(CommandCallBlock& ioBlock, int32_t inNumber)
{
	VFormObject_Subform::FormDesignation form;
	if (!IsParamGiven(ioBlock, inNumber))
		return form;
	if (GetParamKind(ioBlock, inNumber) == lkObject)
		form.fDescription.Adopt(GetParamObject(ioBlock, inNumber, true));
	else
		(void)GetParamString(ioBlock, inNumber, form.fName);
	return form;
}

// 1138: the forms the first designated subform shows: an optional table, the detail form and
// the optional list form. A code the subform answers is raised.
void SubformFormsSet(CommandCallBlock& ioBlock)
{
	int32_t next = 0;
	VRefPtr<VFormObjectRef> reference(GetParamFormObjectRef(ioBlock, next), false);
	VFormContext* form = GetCommandFormContext(ioBlock);
	if (!form || !reference)
		return;
	int16_t table = 0;
	if (IsParamTableRef(ioBlock, next)) {
		VDBQzTableProxy* proxy = nullptr;
		sWORD field = 0;
		if (!GetParamTableRef(ioBlock, next, &proxy, &field))
			return;
		table = GetTableNumber(proxy);
		++next;
	}
	const VFormObject_Subform::FormDesignation detail = ReadSubformForm(ioBlock, next);
	const VFormObject_Subform::FormDesignation list = ReadSubformForm(ioBlock, next + 1);
	auto* subform = dynamic_cast<VFormObject_Subform*>(FindFirstDesignatedFormObject(form, *reference));
	if (!subform)
		return;
	const int32_t code = subform->SetForms(table, detail, list);
	if (saisierec* entry = GetCommandEntryContext(ioBlock))
		entry->Invalidate();
	if (code != 0)
		RaiseCommandError(code, ioBlock);
}

// --- Bounds, coordinates and best size (window coordinates)

// 663: the rectangle enclosing every designated object; 0, 0, 0, 0 when none matches.
void ObjectCoordinatesGet(CommandCallBlock& ioBlock)
{
	int32_t index = 0;
	bool any = false;
	MacRect bounds{};
	ForEachDesignatedFormObject(ioBlock, index, [&](VFormObject& ioObject, bool, const VFormObjectRef& inRef) {
		MacRect rect = ioObject.GetWindowQDRect();
		// A list box's column, header or footer named by the reference gives its own rectangle.
		if (const auto* listBox = dynamic_cast<const VFormGrid*>(&ioObject); listBox && listBox->FindDesignatedItem(inRef).fKind > 0) {
			const VRect part = listBox->GetRect(inRef);
			const auto hold = [](double inValue) { return int16_t(std::clamp(std::floor(inValue), -32768.0, 32767.0)); };
			const MacRect form{ hold(part.fTop), hold(part.fLeft), hold(part.fBottom), hold(part.fRight) };
			rect = ioObject.GetContext() ? ioObject.GetContext()->ConvertRectToWindow(form) : form;
		}
		bounds = any ? MacRect{ std::min(bounds.fTop, rect.fTop), std::min(bounds.fLeft, rect.fLeft), std::max(bounds.fBottom, rect.fBottom), std::max(bounds.fRight, rect.fRight) } : rect;
		any = true;
	});
	const int32_t next = index + 1;
	const int32_t values[4] = { bounds.fLeft, bounds.fTop, bounds.fRight, bounds.fBottom };
	for (int32_t i = 0; i < 4; ++i)
		SetParamLong(ioBlock, next + i, values[i]);
}

// 1248: every designated object moves to left and top (window coordinates); a given right sets
// its right edge, a bottom (read only after a right) its bottom edge. The rectangle is put in
// order: a right left of the left gives the width between them.
void ObjectCoordinatesSet(CommandCallBlock& ioBlock)
{
	const int32_t next = GetParamAfterDesignation(ioBlock);
	const int32_t left = GetParamLong(ioBlock, next);
	const int32_t top = GetParamLong(ioBlock, next + 1);
	int32_t right = 0, bottom = 0;
	const bool hasRight = GetOptionalParamLong(ioBlock, next + 2, right);
	const bool hasBottom = hasRight && GetOptionalParamLong(ioBlock, next + 3, bottom);
	bool moved = false;
	int32_t index = 0;
	ForEachDesignatedFormObject(ioBlock, index, [&](VFormObject& ioObject, bool, const VFormObjectRef&) {
		const MacRect form = ioObject.GetRect();
		const MacRect window = ioObject.GetWindowQDRect();
		const int32_t dx = form.fLeft - window.fLeft, dy = form.fTop - window.fTop;
		FormGeometryRequest request;
		const int32_t newLeft = left + dx, newTop = top + dy;
		const int32_t newRight = hasRight ? right + dx : newLeft + (form.fRight - form.fLeft);
		const int32_t newBottom = hasBottom ? bottom + dy : newTop + (form.fBottom - form.fTop);
		auto hold = [](int32_t inValue) { return int16_t(std::clamp<int32_t>(inValue, -32768, 32767)); };
		request.fRect = { hold(newTop), hold(newLeft), hold(newBottom), hold(newRight) };
		moved = MoveResizeObject(ioObject, request, true) || moved;
	});
	if (saisierec* entry = GetCommandEntryContext(ioBlock); entry && moved)
		entry->Invalidate();
}

// Description kinds that measure themselves: 0, 2 to 10, 19 and 20.
bool MeasuresItself(uint8_t inKind) { return inKind == 0 || (inKind >= 2 && inKind <= 10) || inKind == 19 || inKind == 20; }

// 717: the first designated object's best size into the two variables, the width at most the
// optional maximum (a maximum of 0 or below is no limit); 0 and 0 for the kinds that do not
// measure themselves, and without an object.
void ObjectBestSizeGet(CommandCallBlock& ioBlock)
{
	int32_t index = 0;
	VFormObject* object = nullptr;
	VRefPtr<VFormObjectRef> reference(FindFormObjectByParams(ioBlock, object, index), false);
	int32_t maximum = 0;
	(void)GetOptionalParamLong(ioBlock, index + 3, maximum);
	int32_t width = 0, height = 0;
	int16_t measuredWidth = 0, measuredHeight = 0;
	if (const auto* listBox = dynamic_cast<const VFormGrid*>(object); listBox && reference) {
		// A list box measures itself or the part the reference designates, rounded up.
		double listWidth = 0, listHeight = 0;
		listBox->ComputeBestSize(*reference, listWidth, listHeight);
		width = int32_t(std::ceil(listWidth));
		height = int32_t(std::ceil(listHeight));
	} else if (object && MeasuresItself(object->GetKind()) && object->ComputeBestSize(measuredWidth, measuredHeight)) {
		width = measuredWidth;
		height = measuredHeight;
	}
	int32_t result = width;
	if (maximum > 0)
		result = std::min(result, maximum);
	SetParamLong(ioBlock, index + 1, result);
	SetParamLong(ioBlock, index + 2, height);
}

// --- Focus and selection

// 870: the designated objects are asked to take the focus when the current action ends, at
// the optional item (-1: none); one that matches nothing is asked too.
void ObjectFocusSet(CommandCallBlock& ioBlock)
{
	saisierec* entry = GetCommandEntryContext(ioBlock);
	int32_t next = 0;
	VRefPtr<VFormObjectRef> reference(GetParamFormObjectRef(ioBlock, next), false);
	if (!entry || !entry->GetFormContext() || !reference)
		return;
	int32_t position = -1;
	(void)GetOptionalParamLong(ioBlock, next, position);
	if (position == -1)
		entry->RequestGotoObject(reference.Get(), entry->GetFormContext()->GetSerial());
	else
		entry->RequestGotoObjectAt(reference.Get(), position, entry->GetFormContext()->GetSerial());
}

// 1422: whether the object whose method runs is the focused object of its form.
void CurrentObjectIsFocused(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	VFormObject* object = context ? context->GetCurrentFormObject() : nullptr;
	saisierec* entry = object ? object->GetSaisierec() : nullptr;
	SetResultBoolean(ioBlock, entry && entry->GetCurrentObject() == object);
}

// 210: the designated object takes the focus and selects from the start to the end
// (characters from 1, the end exclusive plus one; a start below 1 is 1).
void ObjectTextHighlight(CommandCallBlock& ioBlock)
{
	saisierec* entry = GetCommandEntryContext(ioBlock);
	int32_t next = 0;
	VRefPtr<VFormObjectRef> reference(GetParamFormObjectRef(ioBlock, next), false);
	const int32_t start = std::max(GetParamLong(ioBlock, next), 1);
	const int32_t end = std::max(GetParamLong(ioBlock, next + 1), start);
	if (entry && reference)
		entry->RequestGotoObjectSelecting(reference.Get(), start, end);
}

// 192, 193: the lock of the designated variable (its state flag: set, its objects take no
// input), or of the variables of the designated buttons whose action is none, "cancel" or
// "accept"; 192 locks, 193 unlocks.
void SetButtonsState(CommandCallBlock& ioBlock, bool inOn)
{
	int32_t index = 0;
	const bool byName = IsParamStar(ioBlock, 1);
	ForEachDesignatedFormObject(ioBlock, index, [&](VFormObject& ioObject, bool, const VFormObjectRef&) {
		const VString& action = ioObject.GetAction();
		if (byName && !(action.IsEmpty() || action == "cancel" || action == "accept"))
			return;
		if (VDataSource* source = ioObject.GetDataSource())
			source->SetStateFlag(!inOn);
		if (IsButtonKind(ioObject.GetVariableKind()))
			ioObject.SetEnabled(inOn);
	});
}

void ButtonDisable(CommandCallBlock& ioBlock) { SetButtonsState(ioBlock, false); }
void ButtonEnable(CommandCallBlock& ioBlock) { SetButtonsState(ioBlock, true); }

// 1322: the command of the context menus ("cut", "selectAll" ...) run by the focused object
// when it has the name, else by every object of the name.
void ExecuteContextMenuCommand(CommandCallBlock& ioBlock)
{
	VString name, command;
	if (ioBlock.count < 2 || !GetParamString(ioBlock, 1, name) || !GetParamString(ioBlock, 2, command) || command.IsEmpty())
		return;
	VFormContext* form = GetCommandFormContext(ioBlock);
	if (!form)
		return;
	VRefPtr<VFormObjectRef> reference(new VFormObjectRef(name, false), false);
	saisierec* entry = form->GetSaisierec();
	if (VFormObject* focused = entry ? entry->GetCurrentObject() : nullptr; focused && focused->MatchesRef(*reference)) {
		(void)focused->HandleAction(command);
		return;
	}
	ForEachMatchingFormObject(form, nullptr, name, [&](VFormObject& ioObject, bool, const VFormObjectRef&) { (void)ioObject.HandleAction(command); });
}

// --- Scroll bars: 0 none, 1 shown, 2 shown while the content does not fit.

// 1076: a text input's modes, or with a boolean first variable whether its bars show; other
// objects answer their description's modes and their own bars.
void ObjectScrollbarsGet(CommandCallBlock& ioBlock)
{
	int32_t index = 0;
	VFormObject* object = GetParamFormObject(ioBlock, index);
	const int32_t next = index + 1;
	const bool asBooleans = IsParamGiven(ioBlock, next) && GetParamKind(ioBlock, next) == lkBoolean;
	const bool second = IsParamGiven(ioBlock, next + 1);
	auto* text = dynamic_cast<VFormObject_TextEdit*>(object);
	if (asBooleans) {
		bool horizontal = false, vertical = false;
		if (text)
			text->GetScrollBarVisibility(horizontal, vertical);
		else if (object)
			object->IsScrollBarVisible(horizontal, vertical, 0);
		SetParamBoolean(ioBlock, next, horizontal);
		if (second)
			SetParamBoolean(ioBlock, next + 1, vertical);
		return;
	}
	int32_t horizontal = 0, vertical = 0;
	if (text) {
		text->GetScrollBarModes(horizontal, vertical);
	} else if (const ObjectDescriptionRecord* record = object ? object->GetRecord() : nullptr) {
		horizontal = std::max<int32_t>(record->fHorizontalScrollbar, 0);
		vertical = std::max<int32_t>(record->fVerticalScrollbar, 0);
	}
	SetParamLong(ioBlock, next, horizontal);
	if (second)
		SetParamLong(ioBlock, next + 1, vertical);
}

// 843: two booleans (shown or none) or two modes; a mode out of 0 to 2 keeps that bar's.
void ObjectScrollbarsSet(CommandCallBlock& ioBlock)
{
	if (!GetCommandEntryContext(ioBlock))
		return;
	const int32_t next = GetParamAfterDesignation(ioBlock);
	auto mode = [&](int32_t inNumber) {
		return GetParamKind(ioBlock, inNumber) == lkBoolean ? (GetParamBoolean(ioBlock, inNumber) ? 1 : 0) : GetParamLong(ioBlock, inNumber);
	};
	const int32_t horizontal = mode(next), vertical = mode(next + 1);
	int32_t index = 0;
	ForEachDesignatedFormObject(ioBlock, index, [&](VFormObject& ioObject, bool, const VFormObjectRef&) {
		if (ObjectDescriptionRecord* record = ioObject.GetRecord()) {
			if (horizontal >= 0 && horizontal <= 2)
				record->fHorizontalScrollbar = int16_t(horizontal);
			if (vertical >= 0 && vertical <= 2)
				record->fVerticalScrollbar = int16_t(vertical);
		}
		if (auto* text = dynamic_cast<VFormObject_TextEdit*>(&ioObject))
			text->SetScrollBars(horizontal, vertical);
	});
}

// --- Scrolling: hierarchical lists scroll by rows (the number of the first visible one).

// 1114: the first designated object's vertical and horizontal positions; 0 without a list or
// a list box.
void ObjectScrollPositionGet(CommandCallBlock& ioBlock)
{
	int32_t index = 0;
	VFormObject* object = GetParamFormObject(ioBlock, index);
	int32_t vertical = 0, horizontal = 0;
	if (auto* tree = dynamic_cast<VFormObject_Tree*>(object))
		tree->GetScrollPosition(vertical, horizontal);
	// A list box's first row and column shown.
	else if (auto* grid = dynamic_cast<VFormGrid*>(object))
		grid->GetScrollPosition(vertical, horizontal);
	SetParamLong(ioBlock, index + 1, vertical);
	if (IsParamGiven(ioBlock, index + 2))
		SetParamLong(ioBlock, index + 2, horizontal);
}

// 906: optional vertical and horizontal positions (-1 keeps an axis), a star anywhere after the
// designation puts the row at the top even when it shows already. For a list box they are a row
// and a column.
void ObjectScrollPositionSet(CommandCallBlock& ioBlock)
{
	int32_t values[2] = { -1, -1 };
	bool star = false;
	for (int32_t number = GetParamAfterDesignation(ioBlock), given = 0; number <= ioBlock.count; ++number) {
		if (IsParamStar(ioBlock, number))
			star = true;
		else if (given < 2 && IsParamGiven(ioBlock, number))
			values[given++] = GetParamLong(ioBlock, number);
	}
	if (values[0] == -1)
		return;
	int32_t index = 0;
	ForEachDesignatedFormObject(ioBlock, index, [&](VFormObject& ioObject, bool, const VFormObjectRef& inRef) {
		if (auto* tree = dynamic_cast<VFormObject_Tree*>(&ioObject))
			tree->ScrollTo(values[0], star);
		// A list box's row and column, once its refresh pass has run.
		else if (auto* grid = dynamic_cast<VFormGrid*>(&ioObject))
			grid->ScrollTo(values[0], values[1], star, &inRef);
	});
}

} // namespace

const CommandRow kFormObjectGeometryRows[] = {
	{ 174, &ObjectRedraw, 0 },
	{ 192, &ButtonDisable, 0 },
	{ 193, &ButtonEnable, 0 },
	{ 209, &ObjectTextSelectionGet, 0 },
	{ 210, &ObjectTextHighlight, 0 },
	{ 236, &ObjectFormatSet, 0 },
	{ 456, &WindowRedraw, 0 },
	{ 663, &ObjectCoordinatesGet, 0 },
	{ 664, &ObjectReposition, 0 },
	{ 717, &ObjectBestSizeGet, 0 },
	{ 843, &ObjectScrollbarsSet, 0 },
	{ 870, &ObjectFocusSet, 0 },
	{ 906, &ObjectScrollPositionSet, 0 },
	{ 1076, &ObjectScrollbarsGet, 0 },
	{ 1111, &ObjectDuplicate, 0 },
	{ 1114, &ObjectScrollPositionGet, 0 },
	{ 1138, &SubformFormsSet, 0 },
	{ 1248, &ObjectCoordinatesSet, 0 },
	{ 1322, &ExecuteContextMenuCommand, 0 },
	{ 1422, &CurrentObjectIsFocused, 0 },
};

QZ_REGISTER_COMMAND_ROWS(FormObjectGeometryCommands, kFormObjectGeometryRows);

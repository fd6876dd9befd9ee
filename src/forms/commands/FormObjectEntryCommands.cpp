// The commands that read and change how the objects of the running form take input and react:
// enterable, enabled and visible states, three states, multiline, context menu, type, standard
// action, variable, shortcut, events, drag and drop, entry limits and filter, spell checking,
// the text being typed and the object's description.

#include "forms/actions/ActionCodes.h"
#include "forms/commands/FormObjectParams.h"
#include "forms/listbox/VFormGridObject.h"
#include "forms/context/FormObjectMoves.h"
#include "forms/context/VFormContext.h"
#include "forms/descriptions/FormEvents.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/FormObjectKinds.h"
#include "forms/objects/VFormObject.h"
#include "forms/menus/ShortcutKeys.h"
#include "forms/objects/VFormObject_Control.h"
#include "forms/objects/text/VFormObject_TextEdit.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/TableCommandParams.h"
#include "language/datasources/VDataSource.h"
#include "language/interpreter/calcblock.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/memory/MemHandles.h"
#include "values/LanguageConversions.h"
#include "values/VQzPointer.h"

#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"

#include <algorithm>
#include <vector>

using namespace ulmo;

namespace {

constexpr int32_t kLastDesignatedEvent = 59;

// A boolean of the first designated object; false without one.
void ResultOfFirst(CommandCallBlock& ioBlock, bool (*inRead)(const VFormObject&))
{
	int32_t next = 0;
	VFormObject* object = GetFirstDesignatedObject(ioBlock, next);
	SetResultBoolean(ioBlock, object && inRead(*object));
}

// --- States

void ObjectEnterableGet(CommandCallBlock& ioBlock)
{
	int32_t next = 0;
	const DesignatedObject first = GetFirstDesignated(ioBlock, next);
	SetResultBoolean(ioBlock, first.fListBox ? first.fListBox->IsEnterable(*first.fReference) : first.fObject && first.fObject->IsEnterable());
}

void ObjectEnterableSet(CommandCallBlock& ioBlock)
{
	const bool enterable = GetParamBoolean(ioBlock, GetParamAfterDesignation(ioBlock));
	ForEachDesignatedPart(ioBlock, [&](VFormObject& ioObject) { ioObject.SetEnterable(enterable); }, [&](VFormGrid& ioGrid, const VFormObjectRef& inRef) { ioGrid.SetEnterable(enterable, inRef); });
}

void ObjectEnabledGet(CommandCallBlock& ioBlock)
{
	ResultOfFirst(ioBlock, [](const VFormObject& inObject) { return inObject.IsEnabled(); });
}

void ObjectEnabledSet(CommandCallBlock& ioBlock)
{
	const bool enabled = GetParamBoolean(ioBlock, GetParamAfterDesignation(ioBlock));
	ForEachDesignatedObject(ioBlock, [&](VFormObject& ioObject) { ioObject.SetEnabled(enabled); });
}

// A list box's column, header or footer shows or hides itself; the list box as a whole when
// it is designated itself.
void ObjectVisibleGet(CommandCallBlock& ioBlock)
{
	int32_t next = 0;
	const DesignatedObject first = GetFirstDesignated(ioBlock, next);
	const bool part = first.fListBox && !first.fListBox->VFormObject::MatchesRef(*first.fReference);
	SetResultBoolean(ioBlock, part ? !first.fListBox->IsHidden(first.fReference.Get()) : first.fObject && first.fObject->IsShown());
}

void ObjectVisibleSet(CommandCallBlock& ioBlock)
{
	const bool visible = GetParamBoolean(ioBlock, GetParamAfterDesignation(ioBlock));
	ForEachDesignatedPart(ioBlock, [&](VFormObject& ioObject) { ioObject.SetHidden(!visible); }, [&](VFormGrid& ioGrid, const VFormObjectRef& inRef) { ioGrid.SetHidden(!visible, &inRef); });
}

// Check boxes only.
void ObjectThreeStatesGet(CommandCallBlock& ioBlock)
{
	ResultOfFirst(ioBlock, [](const VFormObject& inObject) {
		const ObjectDescriptionRecord* record = inObject.GetRecord();
		return inObject.IsKind(FormObjectKind::kCheckBox) && record && (record->fOptions & kObjectOptionThreeState) != 0;
	});
}

void ObjectThreeStatesSet(CommandCallBlock& ioBlock)
{
	const bool threeStates = GetParamBoolean(ioBlock, GetParamAfterDesignation(ioBlock));
	ForEachDesignatedObject(ioBlock, [&](VFormObject& ioObject) {
		ObjectDescriptionRecord* record = ioObject.GetRecord();
		if (!ioObject.IsKind(FormObjectKind::kCheckBox) || !record)
			return;
		record->fOptions = threeStates ? (record->fOptions | kObjectOptionThreeState) : (record->fOptions & ~kObjectOptionThreeState);
		ioObject.InvalidateCache();
	});
}

// --- Type and action

void ObjectTypeGet(CommandCallBlock& ioBlock)
{
	int32_t index = 0;
	VFormObject* object = nullptr;
	VRefPtr<VFormObjectRef> reference(FindFormObjectByParams(ioBlock, object, index), false);
	// A list box answers for the column, header or footer the reference designates.
	if (const auto* listBox = dynamic_cast<const VFormGrid*>(object); listBox && reference)
		SetResultLong(ioBlock, listBox->GetSubObjectKind(*reference));
	else
		SetResultLong(ioBlock, object ? object->GetObjectType() : 0);
}

void ObjectActionGet(CommandCallBlock& ioBlock)
{
	int32_t next = 0;
	VFormObject* object = GetFirstDesignatedObject(ioBlock, next);
	SetResultString(ioBlock, object ? object->GetAction() : VString());
}

// The older automatic action's number the standard action stands for; "0" for none.
void ObjectActionCodeGet(CommandCallBlock& ioBlock)
{
	int32_t next = 0;
	VFormObject* object = GetFirstDesignatedObject(ioBlock, next);
	uBYTE code = 0;
	if (!object || !ActionNameToActionCode(object->GetAction(), code))
		code = 0;
	VString text;
	text.FromLong(code);
	SetResultString(ioBlock, text);
}

// --- Events

// The form's own events for the star and an empty name; else the first designated object's.
// Null without either.
EventSet* DesignatedEventSet(CommandCallBlock& ioBlock, EventSet& ioCopy, VFormObject*& outObject)
{
	outObject = nullptr;
	VString name;
	if (IsParamStar(ioBlock, 1) && GetParamString(ioBlock, 2, name) && name.IsEmpty()) {
		VFormContext* form = GetCommandFormContext(ioBlock);
		FormHeaderRecord* header = form ? GetFormHeader(form->GetFormRecord()) : nullptr;
		return header ? &header->fEvents : nullptr;
	}
	int32_t next = 0;
	outObject = GetFirstDesignatedObject(ioBlock, next);
	if (!outObject)
		return nullptr;
	ioCopy = outObject->GetEvents();
	return &ioCopy;
}

void ObjectEventsGet(CommandCallBlock& ioBlock)
{
	const int32_t next = GetParamAfterDesignation(ioBlock);
	EventSet copy;
	VFormObject* object = nullptr;
	const EventSet* events = DesignatedEventSet(ioBlock, copy, object);
	VRefPtr<VJSONArray> numbers(new VJSONArray, false);
	for (int32_t event = 1; events && event <= kLastDesignatedEvent; ++event) {
		if (IsEventInSet(*events, event))
			numbers->Push(VJSONValue(sLONG(event)));
	}
	VRefPtr<VDataSource> array(GetParamDataSource(ioBlock, next, false), false);
	if (array)
		(void)array->SetJSONValue(VJSONValue(numbers.Get()), 12);
}

// Mode 0 replaces the set, 1 adds the events, 2 removes them; numbers outside 1 to 59 are
// ignored.
EventSet ChangeEvents(const EventSet& inEvents, const EventSet& inGiven, int32_t inMode)
{
	EventSet result = inEvents;
	for (size_t i = 0; i < 2; ++i) {
		if (inMode == 0)
			result.fWords[i] = inGiven.fWords[i];
		else if (inMode == 1)
			result.fWords[i] |= inGiven.fWords[i];
		else if (inMode == 2)
			result.fWords[i] &= ~inGiven.fWords[i];
	}
	return result;
}

void ObjectEventsSet(CommandCallBlock& ioBlock)
{
	const int32_t next = GetParamAfterDesignation(ioBlock);
	EventSet given;
	VRefPtr<VDataSource> array(GetParamDataSource(ioBlock, next, true), false);
	VJSONValue value;
	if (array && array->GetJSONValue(value) == 0 && value.IsArray()) {
		const VJSONArray& numbers = *value.GetArray();
		for (VSize i = 0; i < numbers.GetCount(); ++i) {
			const double number = numbers[i].GetNumber();
			if (number >= 1 && number <= kLastDesignatedEvent)
				AddEventToSet(given, int32_t(number));
		}
	}
	const int32_t mode = GetParamLong(ioBlock, next + 1);
	VString name;
	if (IsParamStar(ioBlock, 1) && GetParamString(ioBlock, 2, name) && name.IsEmpty()) {
		EventSet copy;
		VFormObject* none = nullptr;
		if (EventSet* events = DesignatedEventSet(ioBlock, copy, none))
			*events = ChangeEvents(*events, given, mode);
		return;
	}
	ForEachDesignatedObject(ioBlock, [&](VFormObject& ioObject) { ioObject.SetEvents(ChangeEvents(ioObject.GetEvents(), given, mode)); });
}

// --- Entry filter and the text being typed

void ObjectEntryFilterGet(CommandCallBlock& ioBlock)
{
	int32_t next = 0;
	const DesignatedObject first = GetFirstDesignated(ioBlock, next);
	SetResultString(ioBlock, first.fListBox ? first.fListBox->GetEntryFilter(*first.fReference) : first.fObject ? first.fObject->GetEntryFilter() : VString());
}

void ObjectEntryFilterSet(CommandCallBlock& ioBlock)
{
	VString filter;
	(void)GetParamString(ioBlock, GetParamAfterDesignation(ioBlock), filter);
	ForEachDesignatedPart(ioBlock, [&](VFormObject& ioObject) { ioObject.SetEntryFilter(filter); }, [&](VFormGrid& ioGrid, const VFormObjectRef& inRef) { ioGrid.SetEntryFilter(filter, inRef); });
}

// The text typed so far in the focused object; empty without one being edited.
void EntryEditedText(CommandCallBlock& ioBlock)
{
	saisierec* entry = GetCommandEntryContext(ioBlock);
	VFormObject* current = entry ? entry->GetCurrentObject() : nullptr;
	if (const auto* grid = dynamic_cast<const VFormGrid*>(current)) {
		// A list box: the text of the cell being edited.
		VString text;
		(void)grid->GetEditedText(text);
		SetResultString(ioBlock, text);
		return;
	}
	auto* control = dynamic_cast<VFormObject_Control*>(current);
	SetResultString(ioBlock, control && control->IsEditing() ? control->GetEntryText() : VString());
}

// The first object of the current form of the name: its description with its "type"; null
// without one.
void ObjectDescriptionGet(CommandCallBlock& ioBlock)
{
	VString name;
	(void)GetParamString(ioBlock, 1, name);
	VFormContext* form = GetCommandFormContext(ioBlock);
	VRefPtr<VFormObjectRef> reference(new VFormObjectRef(name, false), false);
	VFormObject* object = form && !name.IsEmpty() ? FindFirstDesignatedFormObject(form, *reference) : nullptr;
	if (!object) {
		SetResultObject(ioBlock, nullptr);
		return;
	}
	// A list box describes the column, header or footer the name designates.
	if (const auto* listBox = dynamic_cast<const VFormGrid*>(object); listBox && listBox->FindDesignatedItem(*reference).fKind > 0) {
		VRefPtr<VJSONObject> part(listBox->GetPartJSON(*reference), false);
		SetResultObject(ioBlock, part.Get());
		return;
	}
	VRefPtr<VJSONObject> description(new VJSONObject, false);
	object->GetDescriptionJSONBase(*description);
	if (const FormObjectKindRow* row = FindFormObjectKind(object->GetKind(), object->GetVariableKind()); row && row->fJSONType)
		description->SetPropertyAsString(VString("type"), VString(row->fJSONType));
	SetResultObject(ioBlock, description.Get());
}


// --- Standard action, variable and shortcut

// A text of digits only is an older action number, replaced by its standard action's name.
void ObjectActionSet(CommandCallBlock& ioBlock)
{
	VString action;
	(void)GetParamString(ioBlock, GetParamAfterDesignation(ioBlock), action);
	bool digits = !action.IsEmpty();
	for (VIndex i = 1; digits && i <= action.GetLength(); ++i)
		digits = action.GetUniChar(i) >= '0' && action.GetUniChar(i) <= '9';
	if (digits) {
		VString named;
		const sLONG code = action.GetLength() <= 3 ? action.GetLong() : -1;
		if (code < 0 || code > 255 || !ActionCodeToActionName(uBYTE(code), named))
			return;
		action = named;
	}
	ForEachDesignatedObject(ioBlock, [&](VFormObject& ioObject) { ioObject.SetActionName(action); });
}

// A pointer to what the first designated object shows; a null pointer without one.
void ObjectVariableGet(CommandCallBlock& ioBlock)
{
	int32_t next = 0;
	const DesignatedObject first = GetFirstDesignated(ioBlock, next);
	VRefPtr<VQzPointer> pointer(first.fListBox ? first.fListBox->GetPartPointer(*first.fReference) : first.fObject ? first.fObject->GetVariablePointer() : nullptr, false);
	SetResultPointer(ioBlock, pointer.Get());
}

// Every designated object shows what the pointer designates; a list box's column, header or
// footer when the name designates one.
void ObjectVariableSet(CommandCallBlock& ioBlock)
{
	VRefPtr<VDataSource> source(GetParamPointerTarget(ioBlock, GetParamAfterDesignation(ioBlock)), false);
	if (!source)
		return;
	ForEachDesignatedPart(ioBlock, [&](VFormObject& ioObject) { ioObject.SetDataSource(source.Get()); },
		[&](VFormGrid& ioGrid, const VFormObjectRef& inRef) { ioGrid.SetItemVariable(source.Get(), inRef); });
}

// The language's modifiers (Command 256, Shift 512, Option 2048, Control 4096) and the
// descriptions' (0x10 Control or Command, 0x02 Shift, 0x08 Alt).
constexpr std::pair<int32_t, uint16_t> kShortcutModifiers[] = { { 256, 0x10 }, { 512, 0x02 }, { 2048, 0x08 }, { 4096, 0x10 } };

uint16_t ShortcutModifiersFromLanguage(int32_t inModifiers)
{
	uint16_t modifiers = 0;
	for (const auto& [language, own] : kShortcutModifiers)
		if (inModifiers & language)
			modifiers |= own;
	return modifiers;
}

int32_t LanguageFromShortcutModifiers(uint16_t inModifiers)
{
	int32_t modifiers = 0;
	for (const auto& [language, own] : kShortcutModifiers)
		if (inModifiers & own)
			modifiers |= language;
	return modifiers;
}

// The key: its bracketed name for a named key, else its text; the modifiers. Empty and 0
// without an object.
void ObjectShortcutGet(CommandCallBlock& ioBlock)
{
	int32_t next = 0;
	VFormObject* object = GetFirstDesignatedObject(ioBlock, next);
	VString key;
	int32_t code = 0;
	uint16_t modifiers = 0;
	if (object)
		object->GetShortcut(key, code, modifiers);
	SetParamString(ioBlock, next, code != 0 ? ShortcutKeyName(code) : key);
	SetParamLong(ioBlock, next + 1, LanguageFromShortcutModifiers(modifiers));
}

// A bracketed key name becomes its code; a key text holding a control character changes
// nothing.
void ObjectShortcutSet(CommandCallBlock& ioBlock)
{
	int32_t next = 0;
	VRefPtr<VFormObjectRef> reference(GetParamFormObjectRef(ioBlock, next), false);
	VString key;
	(void)GetParamString(ioBlock, next, key);
	int32_t language = 0;
	(void)GetOptionalParamLong(ioBlock, next + 1, language);
	VFormContext* form = GetCommandFormContext(ioBlock);
	if (!reference || !form)
		return;
	const int32_t code = ShortcutKeyCodeFromName(key);
	if (code != 0)
		key.Clear();
	for (VIndex i = 1; i <= key.GetLength(); ++i)
		if (key.GetUniChar(i) < 32)
			return;
	const uint16_t modifiers = ShortcutModifiersFromLanguage(language);
	ForEachMatchingFormObject(form, reference->GetPointer(), reference->IsByPointer() ? VString() : reference->GetName(),
		[&](VFormObject& ioObject, bool, const VFormObjectRef&) { ioObject.SetShortcut(key, code, modifiers); });
}

// --- Settings of the description: multiline, context menu, drag and drop

bool IsTextInput(const VFormObject& inObject)
{
	return inObject.IsKind(FormObjectKind::kEnterableInput) || inObject.IsKind(FormObjectKind::kNonEnterableInput);
}

// 0 automatic, 1 yes, 2 no; styled-document areas are always multiline.
void ObjectMultilineGet(CommandCallBlock& ioBlock)
{
	int32_t next = 0;
	VFormObject* object = GetFirstDesignatedObject(ioBlock, next);
	int32_t mode = 0;
	if (object && object->GetKind() == kRecordKindStyledDocument)
		mode = 1;
	else if (object && IsTextInput(*object))
		mode = object->GetRecord()->fMultiline;
	SetResultLong(ioBlock, mode);
}

void ObjectMultilineSet(CommandCallBlock& ioBlock)
{
	const int32_t mode = GetParamLong(ioBlock, GetParamAfterDesignation(ioBlock));
	if (mode < 0 || mode > 2)
		return;
	ForEachDesignatedObject(ioBlock, [&](VFormObject& ioObject) {
		if (!IsTextInput(ioObject))
			return;
		ioObject.GetRecord()->fMultiline = uint8_t(mode);
		ioObject.InvalidateCache();
	});
}

// Enterable text inputs, web and styled-document areas have a context menu.
bool HasContextMenuSetting(const VFormObject& inObject)
{
	const uint8_t kind = inObject.GetKind();
	return (IsTextInput(inObject) && inObject.IsEnterable()) || kind == kRecordKindWebArea || kind == kRecordKindStyledDocument;
}

void ObjectContextMenuGet(CommandCallBlock& ioBlock)
{
	ResultOfFirst(ioBlock, [](const VFormObject& inObject) {
		return HasContextMenuSetting(inObject) && (inObject.GetRecord()->fOptions & kObjectOptionContextMenu) != 0;
	});
}

void ObjectContextMenuSet(CommandCallBlock& ioBlock)
{
	const bool on = GetParamBoolean(ioBlock, GetParamAfterDesignation(ioBlock));
	ForEachDesignatedObject(ioBlock, [&](VFormObject& ioObject) {
		if (ObjectDescriptionRecord* record = ioObject.GetRecord(); record && HasContextMenuSetting(ioObject))
			record->fOptions = on ? (record->fOptions | kObjectOptionContextMenu) : (record->fOptions & ~kObjectOptionContextMenu);
	});
}

// Draggable, automatic drag, droppable, automatic drop.
constexpr bool VDragDropSettings::* kDragDropOrder[4] = { &VDragDropSettings::fDragEnabled, &VDragDropSettings::fDragAutomatic, &VDragDropSettings::fDropEnabled,
	&VDragDropSettings::fDropAutomatic };

void ObjectDragAndDropGet(CommandCallBlock& ioBlock)
{
	int32_t next = 0;
	VFormObject* object = GetFirstDesignatedObject(ioBlock, next);
	const VDragDropSettings settings = object && object->GetRecord() ? object->GetRecord()->fDragDrop : VDragDropSettings{};
	for (int32_t i = 0; i < 4; ++i)
		SetParamBoolean(ioBlock, next + i, settings.*kDragDropOrder[i]);
}

void ObjectDragAndDropSet(CommandCallBlock& ioBlock)
{
	const int32_t next = GetParamAfterDesignation(ioBlock);
	VDragDropSettings settings;
	for (int32_t i = 0; i < 4; ++i)
		settings.*kDragDropOrder[i] = GetParamBoolean(ioBlock, next + i);
	ForEachDesignatedObject(ioBlock, [&](VFormObject& ioObject) {
		if (ObjectDescriptionRecord* record = ioObject.GetRecord())
			record->fDragDrop = settings;
	});
}

// --- Entry limits of text inputs: numbers and times (seconds) by the value kind they show.

// The kind of value the input takes: its source's, else (an undefined variable) the kind its
// description gives.
uint8_t LimitValueKind(const VFormObject& inObject)
{
	const uint8_t kind = inObject.GetSourceValueKind();
	if (kind != 0 && kind != lkUndefined)
		return kind;
	const ObjectDescriptionRecord* record = inObject.GetRecord();
	return record ? record->fValueKind : 0;
}

bool TakesNumericLimit(uint8_t inKind) { return inKind == lkReal || inKind == lkInteger || inKind == lkLongInteger || inKind == lkInt64 || inKind == lkTime; }

void ApplyEntryLimit(CommandCallBlock& ioBlock, bool inMaximum)
{
	StParamValue value(ioBlock, GetParamAfterDesignation(ioBlock));
	bool refused = false;
	ForEachDesignatedObject(ioBlock, [&](VFormObject& ioObject) {
		ObjectDescriptionRecord* record = ioObject.GetRecord();
		if (!record || !IsTextInput(ioObject) || !TakesNumericLimit(LimitValueKind(ioObject)))
			return;
		double number = 0;
		if (!LanguageValueToReal(value.Get(), &number, false)) {
			refused = true;
			return;
		}
		if (!record->fEntryControl)
			record->fEntryControl = NewEntryControlHandle();
		if (!record->fEntryControl)
			return;
		EntryControlFields fields = GetEntryControlFields(record->fEntryControl);
		EntryLimit& limit = inMaximum ? fields.fMaximum : fields.fMinimum;
		limit.fKind = LimitValueKind(ioObject) == lkTime ? 11 : 1;
		limit.fNumber = number;
		SetEntryControlFields(record->fEntryControl, fields);
	});
	if (refused)
		RaiseCommandError(kErrorFieldRefused, ioBlock);
}

// The limit into the variable; 0 for an object without one.
void GetEntryLimitIntoParam(CommandCallBlock& ioBlock, bool inMaximum)
{
	int32_t next = 0;
	VFormObject* object = GetFirstDesignatedObject(ioBlock, next);
	const ObjectDescriptionRecord* record = object ? object->GetRecord() : nullptr;
	if (!record || !IsTextInput(*object) || !record->fEntryControl) {
		SetParamLong(ioBlock, next, 0);
		return;
	}
	const EntryControlFields fields = GetEntryControlFields(record->fEntryControl);
	const EntryLimit& limit = inMaximum ? fields.fMaximum : fields.fMinimum;
	const uint8_t kind = LimitValueKind(*object);
	if (limit.fKind == 11 && kind == lkTime)
		SetParamTime(ioBlock, next, int32_t(limit.fNumber));
	else if (limit.fKind == 1 && kind == lkReal)
		SetParamReal(ioBlock, next, limit.fNumber);
	else if (limit.fKind == 1 && TakesNumericLimit(kind))
		SetParamLong(ioBlock, next, int32_t(limit.fNumber + (limit.fNumber < 0 ? -0.5 : 0.5)));
}

void ObjectMinimumSet(CommandCallBlock& ioBlock) { ApplyEntryLimit(ioBlock, false); }
void ObjectMaximumSet(CommandCallBlock& ioBlock) { ApplyEntryLimit(ioBlock, true); }
void ObjectMinimumGet(CommandCallBlock& ioBlock) { GetEntryLimitIntoParam(ioBlock, false); }
void ObjectMaximumGet(CommandCallBlock& ioBlock) { GetEntryLimitIntoParam(ioBlock, true); }


// Text inputs: their "styledText" setting; styled-document areas always.
void ObjectStyledTextGet(CommandCallBlock& ioBlock)
{
	ResultOfFirst(ioBlock, [](const VFormObject& inObject) {
		if (inObject.GetKind() == kRecordKindStyledDocument)
			return true;
		const auto* control = dynamic_cast<const VFormObject_Control*>(&inObject);
		return control && control->IsInput() && control->IsStyledText();
	});
}


// Text inputs' automatic spell checking.
void ObjectSpellcheckGet(CommandCallBlock& ioBlock)
{
	ResultOfFirst(ioBlock, [](const VFormObject& inObject) {
		const auto* text = dynamic_cast<const VFormObject_TextEdit*>(&inObject);
		return text && text->IsSpellCheckOn();
	});
}

void ObjectSpellcheckSet(CommandCallBlock& ioBlock)
{
	const bool on = GetParamBoolean(ioBlock, GetParamAfterDesignation(ioBlock));
	if (!GetCommandEntryContext(ioBlock))
		return;
	ForEachDesignatedObject(ioBlock, [&](VFormObject& ioObject) {
		if (auto* text = dynamic_cast<VFormObject_TextEdit*>(&ioObject); text && text->IsSpellCheckOn() != on)
			text->EnableSpellCheck(on);
	});
}

// 900: the spell check action of the input holding the focus in the running entry.
void SpellCheckFocused(CommandCallBlock& ioBlock)
{
	saisierec* entry = GetCommandEntryContext(ioBlock);
	if (auto* text = dynamic_cast<VFormObject_TextEdit*>(entry ? entry->GetCurrentObject() : nullptr))
		(void)text->RunSpellCheck();
}

} // namespace

const CommandRow kFormObjectEntryRows[] = {
	{ 235, &ObjectEntryFilterSet, 0 },
	{ 238, &ObjectEnterableSet, 0 },
	{ 603, &ObjectVisibleSet, 0 },
	{ 655, &EntryEditedText, 0 },
	{ 1067, &ObjectEnterableGet, 0 },
	{ 1073, &ObjectEntryFilterGet, 0 },
	{ 1075, &ObjectVisibleGet, 0 },
	{ 1079, &ObjectEnabledGet, 0 },
	{ 1123, &ObjectEnabledSet, 0 },
	{ 900, &SpellCheckFocused, 0 },
	{ 1173, &ObjectSpellcheckSet, 0 },
	{ 1174, &ObjectSpellcheckGet, 0 },
	{ 1183, &ObjectDragAndDropSet, 0 },
	{ 1184, &ObjectDragAndDropGet, 0 },
	{ 1185, &ObjectShortcutSet, 0 },
	{ 1186, &ObjectShortcutGet, 0 },
	{ 1238, &ObjectEventsGet, 0 },
	{ 1239, &ObjectEventsSet, 0 },
	{ 1242, &ObjectMaximumSet, 0 },
	{ 1243, &ObjectMaximumGet, 0 },
	{ 1244, &ObjectMinimumSet, 0 },
	{ 1245, &ObjectMinimumGet, 0 },
	{ 1249, &ObjectThreeStatesSet, 0 },
	{ 1250, &ObjectThreeStatesGet, 0 },
	{ 1251, &ObjectContextMenuSet, 0 },
	{ 1252, &ObjectContextMenuGet, 0 },
	{ 1253, &ObjectMultilineSet, 0 },
	{ 1254, &ObjectMultilineGet, 0 },
	{ 1259, &ObjectActionSet, 0 },
	{ 1260, &ObjectActionCodeGet, 0 },
	{ 1261, &ObjectStyledTextGet, 0 },
	{ 1264, &ObjectVariableSet, 0 },
	{ 1265, &ObjectVariableGet, 0 },
	{ 1300, &ObjectTypeGet, 0 },
	{ 1457, &ObjectActionGet, 0 },
	{ 1557, &ObjectDescriptionGet, 0 },
};

QZ_REGISTER_COMMAND_ROWS(FormObjectEntryCommands, kFormObjectEntryRows);

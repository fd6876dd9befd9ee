// The commands that read and change how the objects of the running form take input and react:
// enterable, enabled and visible states, three states, multiline, type, standard action,
// events, entry filter, the text being typed and the object's description.

#include "forms/actions/ActionCodes.h"
#include "forms/commands/FormObjectParams.h"
#include "forms/context/FormObjectMoves.h"
#include "forms/context/VFormContext.h"
#include "forms/descriptions/FormEvents.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/FormObjectKinds.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/VFormObject_Control.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/TableCommandParams.h"
#include "language/datasources/VDataSource.h"
#include "language/interpreter/calcblock.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"

#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"

#include <algorithm>
#include <vector>

using namespace ulmo;

namespace {

constexpr int32_t kLastDesignatedEvent = 59;

// --- The language's object type codes

struct ObjectTypeRow {
	uint8_t fRecordKind;
	int16_t fVariableKind; // kNoVariableKind: the record kind decides
	int32_t fType;
};

using K = FormObjectKind;

constexpr int16_t Stored(K inKind) { return int16_t(StoredKind(inKind)); }

constexpr ObjectTypeRow kObjectTypes[] = {
	{ kRecordKindStaticText, kNoVariableKind, 1 },
	{ kRecordKindStaticPicture, kNoVariableKind, 2 },
	{ kRecordKindSubform, kNoVariableKind, 39 },
	{ kRecordKindGroupBox, kNoVariableKind, 30 },
	{ kRecordKindShape, kNoVariableKind, 31 },
	{ kRecordKindLine, kNoVariableKind, 32 },
	{ kRecordKindRoundRect, kNoVariableKind, 33 },
	{ kRecordKindOval, kNoVariableKind, 34 },
	{ 19, kNoVariableKind, 35 },
	{ kRecordKindListBox, kNoVariableKind, 7 },
	{ kRecordKindWebArea, kNoVariableKind, 40 },
	{ kRecordKindStyledDocument, kNoVariableKind, 41 },
	{ kRecordKindVariable, Stored(K::kEnterableInput), 3 },
	{ kRecordKindVariable, Stored(K::kNonEnterableInput), 3 },
	{ kRecordKindVariable, Stored(K::kButton), 15 },
	{ kRecordKindVariable, Stored(K::kDefaultButton), 15 },
	{ kRecordKindVariable, Stored(K::kRadioButton), 22 },
	{ kRecordKindVariable, Stored(K::kCheckBox), 25 },
	{ kRecordKindVariable, Stored(K::kPopUpMenu), 13 },
	{ kRecordKindVariable, Stored(K::kInvisibleButton), 18 },
	{ kRecordKindVariable, Stored(K::kHighlightButton), 17 },
	{ kRecordKindVariable, Stored(K::kRadioPicture), 24 },
	{ kRecordKindVariable, Stored(K::kDial), 29 },
	{ kRecordKindVariable, Stored(K::kPluginArea), 38 },
	{ kRecordKindVariable, Stored(K::kProgressIndicator), 29 },
	{ kRecordKindVariable, Stored(K::kRuler), 28 },
	{ kRecordKindVariable, Stored(K::kThermometer), 27 },
	{ kRecordKindVariable, Stored(K::kTabControl), 37 },
	{ kRecordKindVariable, Stored(K::kPicturePopUpMenu), 14 },
	{ kRecordKindVariable, Stored(K::kThreeDButton), 16 },
	{ kRecordKindVariable, Stored(K::kThreeDCheckBox), 26 },
	{ kRecordKindVariable, Stored(K::kThreeDRadioButton), 23 },
	{ kRecordKindVariable, Stored(K::kDropDownList), 12 },
	{ kRecordKindVariable, Stored(K::kDropDownListOfNumbers), 12 },
	{ kRecordKindVariable, Stored(K::kDropDownListOfTexts), 12 },
	{ kRecordKindVariable, Stored(K::kButtonGrid), 20 },
	{ kRecordKindVariable, Stored(K::kHierarchicalList), 6 },
	{ kRecordKindVariable, Stored(K::kComboBox), 11 },
	{ kRecordKindVariable, Stored(K::kPictureButton), 20 },
	{ kRecordKindVariable, Stored(K::kSplitter), 36 },
	{ kRecordKindVariable, Stored(K::kStyledDocumentArea), 41 },
};

// 0 for a kind the language has no code for.
int32_t LanguageObjectType(const VFormObject& inObject)
{
	const uint8_t kind = inObject.GetKind();
	const int32_t variable = kind == kRecordKindVariable ? inObject.GetObjectType() : kNoVariableKind;
	for (const ObjectTypeRow& row : kObjectTypes) {
		if (row.fRecordKind != kind || row.fVariableKind != variable)
			continue;
		if (row.fType == 3 && inObject.GetSourceValueKind() == lkPicture)
			return 4;
		// A check box whose title holds ";" is a boolean input.
		if (row.fType == 25 && inObject.GetTitle().FindUniChar(';') > 0)
			return 5;
		return row.fType;
	}
	return 0;
}

// --- Shapes of the bodies (as the appearance commands)

VFormObject* FirstObject(CommandCallBlock& ioBlock, int32_t& outNext)
{
	int32_t index = 0;
	VFormObject* object = GetParamFirstFormObject(ioBlock, index);
	outNext = index + 1;
	return object;
}

int32_t ParamAfterDesignation(CommandCallBlock& ioBlock)
{
	int32_t index = 0;
	const LanguageValue* cell = nullptr;
	VString name;
	GetParamObjectReference(ioBlock, index, cell, name);
	return index + 1;
}

void ForEachObject(CommandCallBlock& ioBlock, const std::function<void(VFormObject&)>& inApply)
{
	int32_t index = 0;
	ForEachDesignatedFormObject(ioBlock, index, [&](VFormObject& ioObject, bool, const VFormObjectRef&) { inApply(ioObject); });
}

// A boolean of the first designated object; false without one.
void ResultOfFirst(CommandCallBlock& ioBlock, bool (*inRead)(const VFormObject&))
{
	int32_t next = 0;
	VFormObject* object = FirstObject(ioBlock, next);
	SetResultBoolean(ioBlock, object && inRead(*object));
}

// --- States

void ObjectEnterableGet(CommandCallBlock& ioBlock)
{
	ResultOfFirst(ioBlock, [](const VFormObject& inObject) { return inObject.IsEnterable(); });
}

void ObjectEnterableSet(CommandCallBlock& ioBlock)
{
	const bool enterable = GetParamBoolean(ioBlock, ParamAfterDesignation(ioBlock));
	ForEachObject(ioBlock, [&](VFormObject& ioObject) { ioObject.SetEnterable(enterable); });
}

void ObjectEnabledGet(CommandCallBlock& ioBlock)
{
	ResultOfFirst(ioBlock, [](const VFormObject& inObject) { return inObject.IsEnabled(); });
}

void ObjectEnabledSet(CommandCallBlock& ioBlock)
{
	const bool enabled = GetParamBoolean(ioBlock, ParamAfterDesignation(ioBlock));
	ForEachObject(ioBlock, [&](VFormObject& ioObject) { ioObject.SetEnabled(enabled); });
}

void ObjectVisibleGet(CommandCallBlock& ioBlock)
{
	ResultOfFirst(ioBlock, [](const VFormObject& inObject) { return inObject.IsShown(); });
}

void ObjectVisibleSet(CommandCallBlock& ioBlock)
{
	const bool visible = GetParamBoolean(ioBlock, ParamAfterDesignation(ioBlock));
	ForEachObject(ioBlock, [&](VFormObject& ioObject) { ioObject.SetHidden(!visible); });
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
	const bool threeStates = GetParamBoolean(ioBlock, ParamAfterDesignation(ioBlock));
	ForEachObject(ioBlock, [&](VFormObject& ioObject) {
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
	int32_t next = 0;
	VFormObject* object = FirstObject(ioBlock, next);
	SetResultLong(ioBlock, object ? LanguageObjectType(*object) : 0);
}

void ObjectActionGet(CommandCallBlock& ioBlock)
{
	int32_t next = 0;
	VFormObject* object = FirstObject(ioBlock, next);
	SetResultString(ioBlock, object ? object->GetAction() : VString());
}

// The older automatic action's number the standard action stands for; "0" for none.
void ObjectActionCodeGet(CommandCallBlock& ioBlock)
{
	int32_t next = 0;
	VFormObject* object = FirstObject(ioBlock, next);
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
	outObject = FirstObject(ioBlock, next);
	if (!outObject)
		return nullptr;
	ioCopy = outObject->GetEvents();
	return &ioCopy;
}

void ObjectEventsGet(CommandCallBlock& ioBlock)
{
	const int32_t next = ParamAfterDesignation(ioBlock);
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
	const int32_t next = ParamAfterDesignation(ioBlock);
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
	ForEachObject(ioBlock, [&](VFormObject& ioObject) { ioObject.SetEvents(ChangeEvents(ioObject.GetEvents(), given, mode)); });
}

// --- Entry filter and the text being typed

void ObjectEntryFilterGet(CommandCallBlock& ioBlock)
{
	int32_t next = 0;
	VFormObject* object = FirstObject(ioBlock, next);
	SetResultString(ioBlock, object ? object->GetEntryFilter() : VString());
}

void ObjectEntryFilterSet(CommandCallBlock& ioBlock)
{
	VString filter;
	(void)GetParamString(ioBlock, ParamAfterDesignation(ioBlock), filter);
	ForEachObject(ioBlock, [&](VFormObject& ioObject) { ioObject.SetEntryFilter(filter); });
}

// The text typed so far in the focused object; empty without one being edited.
void EntryEditedText(CommandCallBlock& ioBlock)
{
	saisierec* entry = ioBlock.frame ? ioBlock.frame->GetEntryContext() : nullptr;
	auto* control = dynamic_cast<VFormObject_Control*>(entry ? entry->GetCurrentObject() : nullptr);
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
	VRefPtr<VJSONObject> description(new VJSONObject, false);
	object->GetDescriptionJSONBase(*description);
	if (const FormObjectKindRow* row = FindFormObjectKind(object->GetKind(), object->GetObjectType()); row && row->fJSONType)
		description->SetPropertyAsString(VString("type"), VString(row->fJSONType));
	SetResultObject(ioBlock, description.Get());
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
	{ 1238, &ObjectEventsGet, 0 },
	{ 1239, &ObjectEventsSet, 0 },
	{ 1249, &ObjectThreeStatesSet, 0 },
	{ 1250, &ObjectThreeStatesGet, 0 },
	{ 1260, &ObjectActionCodeGet, 0 },
	{ 1300, &ObjectTypeGet, 0 },
	{ 1457, &ObjectActionGet, 0 },
	{ 1557, &ObjectDescriptionGet, 0 },
};

QZ_REGISTER_COMMAND_ROWS(FormObjectEntryCommands, kFormObjectEntryRows);

// Object readers of buttons and inputs: input, the button family, drop-down and combo box.

#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/descriptions/JSONPropertyReaders.h"
#include "forms/descriptions/JSONPropertyValues.h"
#include "forms/records/VTipRef.h"
#include "platform/base/VJSONObject.h"
#include "widgets/hierlist/VTree.h"

using namespace ulmo;

namespace {

// Kind 0 stands for no limit, and the result is then a default EntryLimit, whatever the other
// members hold.
EntryLimit ToEntryLimit(const LimitValue& inLimit)
{
	EntryLimit limit;
	if (inLimit.fKind == 0)
		return limit;
	limit.fKind = inLimit.fKind;
	limit.fNumber = inLimit.fNumber;
	limit.fDay = inLimit.fDay;
	limit.fMonth = inLimit.fMonth;
	limit.fYear = inLimit.fYear;
	return limit;
}

// Puts a new format in place of the one the record had. The value kind decides how the format is
// read, so callers run this once that kind is settled.
void ReadFormatInto(ObjectDescriptionRecord& ioRecord, const VJSONObject& inObject, uint8_t inValueKind)
{
	auto format = std::make_unique<FormatField>();
	ReadFormatString(inObject, inValueKind, *format);
	ioRecord.fParts->fFormat = std::move(format);
}

// Item positions start at 1. A null list counts as flat, so ReadDropDown can pass on what the
// entry control holds without a check.
bool HasSubList(const VTree* inList)
{
	if (!inList)
		return false;
	for (int32_t i = 1; i <= inList->GetCount(); ++i) {
		const VTreeItem* item = inList->PeekItem(i);
		if (item && item->HasSublist())
			return true;
	}
	return false;
}

// An absent style and "regular" mean the same, which keeps such buttons out of the 3D kinds.
bool IsPlainStyle(const VString& inStyle) { return inStyle.IsEmpty() || inStyle == "regular"; }

} // namespace

// Starts from the defaults of an enterable input and decides the final object type later, when the
// entry options are known.
MemHandle VJSONForm::ReadInput(const VString& inName, const VJSONObject& inObject) const
{
	MemHandle h = NewObjectDescriptionRecord(kRecordKindVariable);
	if (!h)
		return nullptr;
	ReadVariableCommon(*this, h, inName, inObject, GetFormObjectDefaults(FormObjectKind::kEnterableInput));
	ObjectDescriptionRecord& record = *GetObjectRecord(h);
	ObjectDescriptionParts& parts = *record.fParts;
	(void)ReadTextAngle(inObject, record.fTextAngle);
	record.fConstantFlags[0] = 1;
	// The lists, the limits and the enterable state all live in the entry control, so it is
	// allocated before any of them is read.
	if (!AllocateEntryControl(record)) {
		DisposeDescriptionRecord(h);
		return nullptr;
	}
	EntryOptions options;
	bool focusable = false, showSelection = false, hideFocusRing = false, spellCheck = false, contextMenu = false;
	ReadEntryOptions(inObject, options, focusable, &showSelection, &hideFocusRing, &spellCheck, &contextMenu);
	record.fOptions |= (focusable ? kObjectOptionFocusable : 0) | (showSelection ? kObjectOptionShowSelection : 0) | (hideFocusRing ? kObjectOptionHideFocusRing : 0)
		| (spellCheck ? kObjectOptionSpellCheck : 0) | (contextMenu ? kObjectOptionContextMenu : 0);
	record.fHorizontalScrollbar = options.fHorizontalScrollbar;
	record.fVerticalScrollbar = options.fVerticalScrollbar;
	// "Enterable" is stored twice, as the object type here and as a field of the entry control
	// below; both come from the same option and have to agree.
	record.fObjectType = options.fEnterable ? StoredKind(FormObjectKind::kEnterableInput) : StoredKind(FormObjectKind::kNonEnterableInput);
	VString word;
	if (inObject.GetPropertyAsString("textDecoration", word) && word == "lineThrough")
		record.fOptions |= kObjectOptionStrikeThrough;
	// Each list goes to its own offset in the entry control, so the three can be present together.
	ReadEntryList(record, inObject, "choiceList", kEntryControlChoiceListOffset);
	ReadEntryList(record, inObject, "requiredList", kEntryControlRequiredListOffset);
	ReadEntryList(record, inObject, "excludedList", kEntryControlExcludedListOffset);
	if (ReadBoolOr(inObject, "styledText", false))
		record.fOptions |= kObjectOptionStyledText;
	if (ReadBoolOr(inObject, "storeDefaultStyle", false))
		record.fOptions |= kObjectOptionStoreDefaultStyle;
	record.fMultiline = uint8_t(ReadMultiline(inObject));
	// Word wrap is read for multiline mode 1 alone; in the other modes the record keeps the value
	// it had.
	if (record.fMultiline == 1)
		record.fWordwrap = uint8_t(ReadWordwrap(inObject));
	if (ReadBoolOr(inObject, "allowFontColorPicker", false))
		record.fOptions |= kObjectOptionFontColorPicker;
	if (inObject.GetPropertyAsString("printFrame", word) && word != "fixed")
		record.fOptions |= kObjectOptionVariableFrame;
	ReadKeyboardDialectInto(record, inObject);
	ReadMemorizeValue(record, inObject);
	CopyStringIfPresent(inObject, "placeholder", parts, &ObjectDescriptionParts::SetPlaceholder);
	CopyStringIfPresent(inObject, "entryFilter", parts, &ObjectDescriptionParts::SetEntryFilter);
	CopyStringIfPresent(inObject, "defaultValue", parts, &ObjectDescriptionParts::SetDefaultValue);
	// The format and both limits are interpreted by the record's value kind, so a change of that
	// kind has to come before this point.
	ReadFormatInto(record, inObject, record.fValueKind);
	LimitValue minimum, maximum;
	ReadLimit(inObject, record.fValueKind, "min", minimum);
	ReadLimit(inObject, record.fValueKind, "max", maximum);
	// Fetching the fields, changing three and writing them back leaves the others as they were.
	EntryControlFields fields = GetEntryControlFields(record.fEntryControl);
	fields.fEnterable = options.fEnterable;
	fields.fMinimum = ToEntryLimit(minimum);
	fields.fMaximum = ToEntryLimit(maximum);
	SetEntryControlFields(record.fEntryControl, fields);
	record.fDragDrop = ReadDragDropSettings(inObject, true, options.fEnterable);
	record.fConstantFlags[2] = 1;
	return h;
}

// The variant is the stored kind of a plain button or a check box; another value is treated as a
// radio button. The final type is worked out before the common properties are read, because the
// defaults depend on it.
MemHandle VJSONForm::ReadButton(const VString& inName, const VJSONObject& inObject, int32_t inVariant) const
{
	MemHandle h = NewObjectDescriptionRecord(kRecordKindVariable);
	if (!h)
		return nullptr;
	VString icon, style;
	bool hasIcon = ReadPictureReference(inObject, "icon", icon);
	inObject.GetPropertyAsString("style", style);
	using K = FormObjectKind;
	K type = K::kButton;
	bool defaultButton = false;
	if (inVariant == StoredKind(K::kButton)) {
		defaultButton = ReadBoolOr(inObject, "defaultButton", false);
		// The order of the tests gives the precedence. "display" false makes an invisible button
		// whatever the style; otherwise an icon or a special style makes a 3D button. With an icon
		// and "defaultButton" true the type is kThreeDButton, and being the default survives just
		// as the option set below.
		if (!ReadBoolOr(inObject, "display", true))
			type = K::kInvisibleButton;
		else if (!hasIcon && IsPlainStyle(style))
			type = defaultButton ? K::kDefaultButton : K::kButton;
		else
			type = K::kThreeDButton;
	} else {
		// Check boxes and radio buttons follow one rule: no icon and a plain style keep the plain
		// kind, anything else gives the 3D kind.
		bool plain = !hasIcon && IsPlainStyle(style);
		if (inVariant == StoredKind(K::kCheckBox))
			type = plain ? K::kCheckBox : K::kThreeDCheckBox;
		else
			type = plain ? K::kRadioButton : K::kThreeDRadioButton;
	}
	// Set ahead of the common step, so that the record already carries its type when
	// ReadVariableCommon works on it.
	GetObjectRecord(h)->fObjectType = uint8_t(type);
	ReadVariableCommon(*this, h, inName, inObject, GetFormObjectDefaults(type));
	ObjectDescriptionRecord& record = *GetObjectRecord(h);
	ObjectDescriptionParts& parts = *record.fParts;
	if (defaultButton)
		record.fOptions |= kObjectOptionDefaultButton;
	if (inVariant == StoredKind(K::kRadioButton)) {
		VString group;
		if (inObject.GetPropertyAsString("radioGroup", group) && !group.IsEmpty())
			parts.SetRadioGroup(group);
	}
	record.fConstantFlags[0] = 1;
	CopyStringIfPresent(inObject, "action", parts, &ObjectDescriptionParts::SetAction);
	ReadMemorizeValue(record, inObject);
	ReadFocusable(record, inObject, true);
	// "threeState" is looked at for check boxes and ignored for the other variants.
	if (inVariant == StoredKind(K::kCheckBox) && ReadBoolOr(inObject, "threeState", false))
		record.fOptions |= kObjectOptionThreeState;
	inObject.GetPropertyAsString("text", parts.fText);
	VString format;
	// Takes the final type, not the variant, so a 3D button's format is read as that of a 3D
	// button.
	ReadButtonFormat(inObject, StoredKind(type), format);
	SetFormatText(record, format);
	ReadShortcutInto(record, inObject);
	return h;
}

// The type is provisional at first, since whether the drop-down is hierarchical shows only after
// its choice list has been read.
MemHandle VJSONForm::ReadDropDown(const VString& inName, const VJSONObject& inObject) const
{
	MemHandle h = NewObjectDescriptionRecord(kRecordKindVariable);
	if (!h)
		return nullptr;
	bool displayed = ReadBoolOr(inObject, "display", true);
	GetObjectRecord(h)->fObjectType = StoredKind(FormObjectKind::kDropDownList);
	ReadVariableCommon(*this, h, inName, inObject, GetFormObjectDefaults(FormObjectKind::kDropDownList));
	ObjectDescriptionRecord& record = *GetObjectRecord(h);
	ObjectDescriptionParts& parts = *record.fParts;
	record.fConstantFlags[0] = 1;
	if (!AllocateEntryControl(record)) {
		DisposeDescriptionRecord(h);
		return nullptr;
	}
	ReadEntryList(record, inObject, "choiceList", kEntryControlChoiceListOffset);
	// Has to follow ReadEntryList, which puts the list into the entry control.
	bool hierarchical = HasSubList(static_cast<VTree*>(GetEntryControlList(record.fEntryControl, kEntryControlChoiceListOffset)));
	// A list that is not displayed comes first, then a hierarchical one; both are forced to a long
	// value. Otherwise the value kind picks the type: long gives kDropDownListOfNumbers, any other
	// kind kDropDownListOfTexts.
	if (!displayed) {
		record.fObjectType = StoredKind(FormObjectKind::kDropDownListOfTexts);
		record.fValueKind = kValueKindLong;
	} else if (hierarchical) {
		record.fObjectType = StoredKind(FormObjectKind::kDropDownListOfNumbers);
		record.fValueKind = kValueKindLong;
	} else {
		record.fObjectType = record.fValueKind == kValueKindLong ? StoredKind(FormObjectKind::kDropDownListOfNumbers) : StoredKind(FormObjectKind::kDropDownListOfTexts);
	}
	CopyStringIfPresent(inObject, "action", parts, &ObjectDescriptionParts::SetAction);
	ReadMemorizeValue(record, inObject);
	ReadFocusable(record, inObject, true);
	EntryControlFields fields = GetEntryControlFields(record.fEntryControl);
	ReadDropdownSaveMode(inObject, fields.fSaveMode);
	SetEntryControlFields(record.fEntryControl, fields);
	VString tip;
	// The tip is newly made, and the false argument lets the pointer adopt that reference without
	// adding another.
	if (inObject.GetPropertyAsString("tooltip", tip))
		parts.SetTip(VRefPtr<VTipRef>(MakeLiteralTipRef(tip), false));
	// A hidden drop-down gets the "!" format in place of one from the description. For a list of
	// numbers the format is read as a text format, although the stored value stays long.
	if (!displayed)
		SetFormatText(record, "!");
	else
		ReadFormatInto(record, inObject, (record.fObjectType == StoredKind(FormObjectKind::kDropDownListOfNumbers) || record.fValueKind == kValueKindLong) ? uint8_t(kValueKindText) : record.fValueKind);
	return h;
}

MemHandle VJSONForm::ReadComboBox(const VString& inName, const VJSONObject& inObject) const
{
	MemHandle h = NewObjectDescriptionRecord(kRecordKindVariable);
	if (!h)
		return nullptr;
	GetObjectRecord(h)->fObjectType = StoredKind(FormObjectKind::kComboBox);
	ReadVariableCommon(*this, h, inName, inObject, GetFormObjectDefaults(FormObjectKind::kComboBox));
	ObjectDescriptionRecord& record = *GetObjectRecord(h);
	ObjectDescriptionParts& parts = *record.fParts;
	record.fConstantFlags[0] = 1;
	record.fConstantFlags[1] = 1;
	// Set without reading "focusable": a combo box can take the focus whatever the description
	// says.
	record.fOptions |= kObjectOptionFocusable;
	if (!AllocateEntryControl(record)) {
		DisposeDescriptionRecord(h);
		return nullptr;
	}
	ReadEntryList(record, inObject, "choiceList", kEntryControlChoiceListOffset);
	ReadEntryList(record, inObject, "excludedList", kEntryControlExcludedListOffset);
	CopyStringIfPresent(inObject, "placeholder", parts, &ObjectDescriptionParts::SetPlaceholder);
	EntryControlFields fields = GetEntryControlFields(record.fEntryControl);
	fields.fAutomaticInsertion = ReadBoolOr(inObject, "automaticInsertion", false);
	SetEntryControlFields(record.fEntryControl, fields);
	// As in the drop-down, a long value takes a text format; the record's value kind itself is not
	// changed.
	ReadFormatInto(record, inObject, record.fValueKind == kValueKindLong ? uint8_t(kValueKindText) : record.fValueKind);
	CopyStringIfPresent(inObject, "entryFilter", parts, &ObjectDescriptionParts::SetEntryFilter);
	record.fDragDrop = ReadDragDropSettings(inObject, true, true);
	return h;
}

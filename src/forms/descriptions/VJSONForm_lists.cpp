// Object readers of lists and indicators: hierarchical list, tab control, plug-in area,
// splitter, the indicators, button grid, picture pop-up and picture button.

#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/descriptions/JSONPropertyReaders.h"
#include "forms/descriptions/JSONPropertyValues.h"
#include "forms/layout/VLayoutObjectFontSpec.h"
#include "platform/base/VJSONObject.h"

#include <cmath>

using namespace ulmo;

namespace {

// A variable of the kind through the common steps; null without memory.
MemHandle StartVariable(const VJSONForm& inForm, const VString& inName, const VJSONObject& inObject, FormObjectKind inKind)
{
	MemHandle h = NewObjectDescriptionRecord(kRecordKindVariable);
	if (!h)
		return nullptr;
	// The type is stored before the common step, so that ReadVariableCommon finds it in the
	// record.
	GetObjectRecord(h)->fObjectType = uint8_t(inKind);
	ReadVariableCommon(inForm, h, inName, inObject, GetFormObjectDefaults(inKind));
	return h;
}

// A JSON number as the text of its value ("0.5", "10"); false when not a number.
bool ReadNumberText(const VJSONObject& inObject, const char* inName, VString& outText)
{
	VJSONValue value = inObject.GetProperty(inName);
	if (!value.IsNumber())
		return false;
	double number = value.GetNumber();
	outText.Clear();
	// Whole numbers below 1e15 are written as integers, so 10.0 becomes "10"; fractions and larger
	// values go through the real number text.
	if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e15)
		outText.AppendLong8(int64_t(number));
	else
		outText.AppendReal(number);
	return true;
}

// A missing count means 1. Numbers are cut to their whole part, 2.9 to 2, and clamped to 32 bits;
// zero and negative counts pass through unchanged.
int32_t ReadCount(const VJSONObject& inObject, const char* inName)
{
	VJSONValue value = inObject.GetProperty(inName);
	if (!value.IsNumber())
		return 1;
	double number = value.GetNumber();
	return number >= 2147483647.0 ? 2147483647 : number <= -2147483648.0 ? int32_t(-2147483647 - 1) : int32_t(number);
}

// Empty fields keep their separator, because a field is known by its position: "0", an empty text
// and "5" give "0;;5".
VString JoinFields(std::initializer_list<VString> inFields)
{
	VString text;
	bool first = true;
	for (const VString& field : inFields) {
		if (!first)
			text.AppendUniChar(';');
		text.AppendString(field);
		first = false;
	}
	return text;
}

VString NumberText(int64_t inNumber)
{
	VString text;
	text.AppendLong8(inNumber);
	return text;
}

// True means that the record is already disposed of, so the caller has to return null and must not
// touch the handle again.
bool DisposeIfNoEntryControl(MemHandle inRecord)
{
	if (AllocateEntryControl(*GetObjectRecord(inRecord)))
		return false;
	DisposeDescriptionRecord(inRecord);
	return true;
}

} // namespace

MemHandle VJSONForm::ReadHierarchicalList(const VString& inName, const VJSONObject& inObject) const
{
	MemHandle h = StartVariable(*this, inName, inObject, FormObjectKind::kHierarchicalList);
	if (!h || DisposeIfNoEntryControl(h))
		return nullptr;
	ObjectDescriptionRecord& record = *GetObjectRecord(h);
	record.fConstantFlags[0] = 1;
	record.fConstantFlags[1] = 1;
	EntryOptions options;
	// Starting values for ReadEntryOptions; the null arguments below stand for options that a
	// hierarchical list does not take from it.
	bool focusable = true, hideFocusRing = false;
	ReadEntryOptions(inObject, options, focusable, nullptr, &hideFocusRing, nullptr, nullptr);
	// Scroll bars shown when needed unless the description says otherwise.
	EntryControlFields fields = GetEntryControlFields(record.fEntryControl);
	// A negative value means that no scroll bar setting was given, and mode 2 takes its place.
	fields.fModes[0] = uint8_t(options.fHorizontalScrollbar >= 0 ? options.fHorizontalScrollbar : 2);
	fields.fModes[1] = uint8_t(options.fVerticalScrollbar >= 0 ? options.fVerticalScrollbar : 2);
	SetEntryControlFields(record.fEntryControl, fields);
	record.fOptions |= (focusable ? kObjectOptionFocusable : 0) | (hideFocusRing ? kObjectOptionHideFocusRing : 0);
	ReadEntryList(record, inObject, "list", kEntryControlChoiceListOffset);
	CopyStringIfPresent(inObject, "entryFilter", *record.fParts, &ObjectDescriptionParts::SetEntryFilter);
	record.fDragDrop = ReadDragDropSettings(inObject, false, false);
	return h;
}

MemHandle VJSONForm::ReadTabControl(const VString& inName, const VJSONObject& inObject) const
{
	MemHandle h = StartVariable(*this, inName, inObject, FormObjectKind::kTabControl);
	if (!h || DisposeIfNoEntryControl(h))
		return nullptr;
	ObjectDescriptionRecord& record = *GetObjectRecord(h);
	ReadEntryList(record, inObject, "labels", kEntryControlChoiceListOffset);
	CopyStringIfPresent(inObject, "action", *record.fParts, &ObjectDescriptionParts::SetAction);
	// Without "labelsPlacement" the font specification is left alone; with it, "bottom" gives 9
	// and every other word 0.
	VString placement;
	if (inObject.GetPropertyAsString("labelsPlacement", placement))
		record.fParts->fFontSpec.Mutable()->fJustification = placement == "bottom" ? 9 : 0;
	ReadMemorizeValue(record, inObject);
	return h;
}

MemHandle VJSONForm::ReadPluginArea(const VString& inName, const VJSONObject& inObject) const
{
	MemHandle h = StartVariable(*this, inName, inObject, FormObjectKind::kPluginArea);
	if (!h)
		return nullptr;
	ObjectDescriptionRecord& record = *GetObjectRecord(h);
	record.fDragDrop = ReadDragDropSettings(inObject, false, false);
	ReadFocusable(record, inObject, true);
	VString kind;
	// The area's text, handed to its plug-in with every event.
	if (record.fParts)
		(void)inObject.GetPropertyAsString("text", record.fParts->fText);
	// An area without a kind is still a valid record, so it is returned and not disposed of.
	if (!inObject.GetPropertyAsString("pluginAreaKind", kind))
		return h;
	// "!" and a component's name: an area that component runs, as stored forms keep it.
	if (kind.GetLength() > 1 && kind[0] == '!') {
		// The header's kind changes while the engine name keeps the whole word, "!" included. A
		// lone "!" does not get here and is stored as an ordinary kind below.
		GetRecordHeader(h)->fKind = kRecordKindComponentArea;
		record.fParts->SetEngineName(kind);
		return h;
	}
	// For other areas the format text carries the kind.
	SetFormatText(record, kind);
	return h;
}

MemHandle VJSONForm::ReadSplitter(const VString& inName, const VJSONObject& inObject) const
{
	MemHandle h = StartVariable(*this, inName, inObject, FormObjectKind::kSplitter);
	if (!h)
		return nullptr;
	ObjectDescriptionRecord& record = *GetObjectRecord(h);
	ReadMemorizeValue(record, inObject);
	VString mode;
	// An absent or unknown mode leaves the field as the new record had it.
	if (inObject.GetPropertyAsString("splitterMode", mode)) {
		if (mode == "resize")
			record.fSplitterMode = 0;
		else if (mode == "move")
			record.fSplitterMode = 1;
	}
	return h;
}

// Serves four variants: 0 progress, 1 ruler, 2 stepper and 3 spinner. They share two object types,
// so a stepper is stored as a ruler and a spinner as a progress indicator; the last field of the
// format text tells them apart.
MemHandle VJSONForm::ReadIndicator(const VString& inName, const VJSONObject& inObject, int32_t inVariant) const
{
	const bool progress = inVariant == 0, ruler = inVariant == 1, stepper = inVariant == 2, spinner = inVariant == 3;
	MemHandle h = StartVariable(*this, inName, inObject, (progress || spinner) ? FormObjectKind::kProgressIndicator : FormObjectKind::kRuler);
	if (!h || DisposeIfNoEntryControl(h))
		return nullptr;
	ObjectDescriptionRecord& record = *GetObjectRecord(h);
	VString minimum("0"), maximum, graduation, step("1"), numberFormat;
	int32_t flags = 0;
	if (spinner) {
		// A spinner reads no range from the description and gets the same flag as a progress
		// indicator without a maximum.
		flags = 128;
	} else {
		ReadNumberText(inObject, "min", minimum);
		// Only a stepper is given a maximum when none is described. For a progress indicator the
		// text stays empty, and the test below depends on that.
		if (!ReadNumberText(inObject, "max", maximum) && stepper)
			maximum = NumberText(2147483647);
		ReadNumberText(inObject, "step", step);
		if (ReadBoolOr(inObject, "continuousExecution", true))
			flags |= 32;
		if (progress && maximum.IsEmpty())
			flags |= 128;
	}
	if (progress || ruler) {
		ReadNumberText(inObject, "graduationStep", graduation);
		inObject.GetPropertyAsString("numberFormat", numberFormat);
		if (ReadBoolOr(inObject, "showGraduations", false))
			flags |= 16;
		VString placement;
		// "top" and "left" set both low bits, "bottom" and "right" just the second; without a
		// known word neither is set.
		if (inObject.GetPropertyAsString("labelsPlacement", placement)) {
			if (placement == "top" || placement == "left")
				flags |= 3;
			else if (placement == "bottom" || placement == "right")
				flags |= 2;
		}
	}
	// The order is minimum, maximum, graduation, step, flags, number format and the stepper or
	// spinner mark. A progress indicator with "max" 100 and "showGraduations" true gives
	// "0;100;;1;48;;0", where 48 is 32 for continuous execution, on by default, plus 16.
	SetFormatText(record, JoinFields({ minimum, maximum, graduation, step, NumberText(flags), numberFormat, VString((stepper || spinner) ? "1" : "0") }));
	// Rulers and steppers are enterable unless the description says otherwise, progress indicators
	// and spinners are not.
	bool enterable = ReadBoolOr(inObject, "enterable", ruler || stepper);
	EntryControlFields fields = GetEntryControlFields(record.fEntryControl);
	fields.fEnterable = enterable;
	SetEntryControlFields(record.fEntryControl, fields);
	// A ruler's focus default follows its enterable state, so this comes after that has been read.
	if (ruler) {
		ReadFocusable(record, inObject, enterable);
		record.fConstantFlags[0] = 1;
	}
	return h;
}

MemHandle VJSONForm::ReadButtonGrid(const VString& inName, const VJSONObject& inObject) const
{
	MemHandle h = StartVariable(*this, inName, inObject, FormObjectKind::kButtonGrid);
	if (!h)
		return nullptr;
	ObjectDescriptionRecord& record = *GetObjectRecord(h);
	// Columns come before rows: "columnCount" 4 without a "rowCount" gives "4;1".
	SetFormatText(record, JoinFields({ NumberText(ReadCount(inObject, "columnCount")), NumberText(ReadCount(inObject, "rowCount")) }));
	CopyStringIfPresent(inObject, "action", *record.fParts, &ObjectDescriptionParts::SetAction);
	return h;
}

MemHandle VJSONForm::ReadPicturePopup(const VString& inName, const VJSONObject& inObject) const
{
	MemHandle h = StartVariable(*this, inName, inObject, FormObjectKind::kPicturePopUpMenu);
	if (!h)
		return nullptr;
	ObjectDescriptionRecord& record = *GetObjectRecord(h);
	VString picture;
	ReadPictureReference(inObject, "picture", picture);
	// The three trailing fields are fixed zeros that no property sets; they hold their places in
	// the format text.
	SetFormatText(record, JoinFields({ NumberText(ReadCount(inObject, "columnCount")), NumberText(ReadCount(inObject, "rowCount")), picture, VString("0"), VString("0"), VString("0") }));
	CopyStringIfPresent(inObject, "action", *record.fParts, &ObjectDescriptionParts::SetAction);
	return h;
}

MemHandle VJSONForm::ReadPictureButton(const VString& inName, const VJSONObject& inObject) const
{
	MemHandle h = StartVariable(*this, inName, inObject, FormObjectKind::kPictureButton);
	if (!h)
		return nullptr;
	ObjectDescriptionRecord& record = *GetObjectRecord(h);
	VString picture;
	ReadPictureReference(inObject, "picture", picture);
	// Pairs each property with its bit. The properties are independent and off by default, so
	// "switchContinuously" with "switchBackWhenReleased" gives 1 + 32 = 33.
	static constexpr struct {
		const char* fName;
		int32_t fFlag;
	} kFlags[] = { { "switchContinuously", 1 }, { "loopBackToFirstFrame", 2 }, { "switchWhenRollover", 16 }, { "switchBackWhenReleased", 32 }, { "useLastFrameAsDisabled", 128 } };
	int32_t flags = 0;
	for (const auto& entry : kFlags) {
		if (ReadBoolOr(inObject, entry.fName, false))
			flags |= entry.fFlag;
	}
	int64_t ticks = 0;
	VJSONValue delay = inObject.GetProperty("frameDelay");
	// The delay is multiplied by 60 and cut to a whole number, so 0.5 becomes 30. The limits keep
	// the product within 32 bits, and a missing delay leaves 0.
	if (delay.IsNumber() && std::isfinite(delay.GetNumber())) {
		double value = delay.GetNumber() * 60;
		ticks = value >= 2147483647.0 ? 2147483647 : value <= -2147483648.0 ? -2147483648LL : int64_t(value);
	}
	SetFormatText(record, JoinFields({ NumberText(ReadCount(inObject, "columnCount")), NumberText(ReadCount(inObject, "rowCount")), picture, NumberText(flags), NumberText(ticks) }));
	ReadShortcutInto(record, inObject);
	CopyStringIfPresent(inObject, "action", *record.fParts, &ObjectDescriptionParts::SetAction);
	return h;
}

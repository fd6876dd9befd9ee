/*
 * Turns the elements of a control's array into display text, plain text or pop-up menu items, and
 * answers questions about radio buttons and trigger objects. The text functions read an element
 * into a temporary language value and format it; the menu builder does this for each element in
 * turn over one array source. Radio groups come in two forms here: live controls compare the group
 * name in their record's parts, while description lists compare the first character of the
 * objects' names.
 */
#include "forms/editors/ControlArrayAccess.h"

#include "database/application/VQzDatabase.h"
#include "forms/context/VFormContext.h"
#include "language/datasources/VDataSource.h"
#include "language/datasources/VDataSource_array.h"
#include "forms/editors/PictureButtonCells.h"
#include "forms/editors/VDataSource_array_ptr.h"
#include "forms/objects/FormObjectKinds.h"
#include "forms/objects/VFormObject_Control.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "values/LanguageValue.h"
#include "values/LanguageValueJSON.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include "platform/base/VJSONValue.h"
#include "platform/panes/VMenu.h"

#include <algorithm>
#include <string>

using namespace ulmo;

namespace {

// A pop-up menu shows at most this many elements.
constexpr int32_t kMaxPopupElements = 255;


const ObjectDescriptionRecord* RadioRecord(MemHandle inDescription)
{
	const RecordHeader* header = GetRecordHeader(inDescription);
	const ObjectDescriptionRecord* record = GetObjectRecord(inDescription);
	return header && record && header->fKind == kRecordKindVariable && record->fObjectType == StoredKind(FormObjectKind::kRadioButton) ? record : nullptr;
}

// The group of a radio description: the first character of its name (non-strict compare).
bool SameRadioGroup(MemHandle inA, MemHandle inB)
{
	// A missing or empty name belongs to no group, so two unnamed buttons never match.
	const RecordHeader* a = GetRecordHeader(inA);
	const RecordHeader* b = GetRecordHeader(inB);
	if (!a || !b || !a->fName || !b->fName || a->fName->IsEmpty() || b->fName->IsEmpty())
		return false;
	return a->fName->GetSubString(1, 1).EqualToString(b->fName->GetSubString(1, 1), false);
}

} // namespace

bool GetArrayElementText(VDataSource_array& inArray, const VFormObject_Control& inControl, int32_t inIndex, VString& outText, int32_t* outStyle, bool inIgnoreFormat)
{
	StLanguageValue element;
	// The index is tested first, so 0 or a negative one never reaches the array; a nonzero answer
	// from GetElementValue also counts as a missing element.
	if (inIndex < 1 || inArray.GetElementValue(inIndex, element.Get()) != 0) {
		outText.Clear();
		if (outStyle)
			*outStyle = 0;
		return false;
	}
	outText = inControl.FormatCellForDisplay(element.Get(), inIgnoreFormat);
	if (outStyle)
		*outStyle = 0; // the display formats of controls carry no style
	return true;
}

bool GetControlElementText(const VFormObject_Control& inControl, int32_t inIndex, VString& outText, int32_t* outStyle, bool inIgnoreFormat)
{
	VDataSource_array_ptr array(inControl);
	return GetArrayElementText(*array.Get(), inControl, inIndex, outText, outStyle, inIgnoreFormat);
}

bool GetControlElementPlainText(const VFormObject_Control& inControl, int32_t inIndex, VString& outText)
{
	outText.Clear();
	VDataSource_array_ptr array(inControl);
	StLanguageValue element;
	if (inIndex < 1 || array->GetElementValue(inIndex, element.Get()) != 0)
		return false;
	const uBYTE kind = element->fKind;
	if (IsTextKind(kind) || kind == lkReal || kind == lkInteger || kind == lkLongInteger || kind == lkInt64 || kind == lkTime) {
		outText = FormatValueAsPlainText(element.Get());
		return true;
	}
	// Dates go through the control's display formatting, unlike the kinds above.
	if (kind == lkDate) {
		outText = inControl.FormatCellForDisplay(element.Get(), false);
		return true;
	}
	if (kind == lkObject || kind == lkCollection) {
		VJSONValue json;
		if (LanguageValueToJSON(element.Get(), json, 0) != 0)
			return false;
		// Tested before Stringify, so a null value gives the word "undefined".
		if (json.IsNull() || json.IsUndefined()) {
			outText = "undefined";
			return true;
		}
		return json.Stringify(outText) == VE_OK;
	}
	return false;
}

std::unique_ptr<VMenu> BuildPopupMenuFromArray(VFormObject_Control& inControl, MemHandle inDescription, bool inLocalize, IMenuDelegate* inDelegate)
{
	if (inControl.IsInactive())
		return nullptr;
	VDataSource_array_ptr array(inControl);
	// An array of 300 elements gives 255 items; a size of 0 gives no menu at all.
	const int32_t count = std::min(array->GetArraySize(), kMaxPopupElements);
	if (count <= 0)
		return nullptr;
	const ObjectDescriptionRecord* record = GetObjectRecord(inDescription);
	// A pop-up menu shows its elements unformatted.
	const bool unformatted = record && record->fObjectType == StoredKind(FormObjectKind::kPopUpMenu);
	VFormContext* context = inControl.GetContext();
	VQzDatabase* database = inControl.GetDatabase();
	auto menu = std::make_unique<VMenu>();
	for (int32_t i = 1; i <= count; ++i) {
		// A failed read leaves the text empty, and the item is still added.
		VString text;
		(void)GetArrayElementText(*array.Get(), inControl, i, text, nullptr, unformatted);
		if (inLocalize && database && database->GetLocalizationManager()) {
			// Resolved before the separator test, so a reference that resolves to "-" also becomes
			// a separator.
			VString resolved;
			if (database->GetLocalizationManager()->ResolveReference(text, nullptr, context ? context->GetLanguageContext() : nullptr, resolved))
				text = resolved;
		}
		if (text == "-") {
			menu->AppendItem(new VMenuItem(kMenuItemSeparator));
			continue;
		}
		auto* item = new VMenuItem(kMenuItemCommand, text);
		// The identifier is the element's index, not the item's rank among the commands: "A", "-",
		// "B" gives "1" and "3".
		item->SetCommandID(VString(std::to_string(i).c_str()));
		item->SetDelegate(inDelegate);
		menu->AppendItem(item);
	}
	return menu;
}

void ClearRadioGroupSiblings(VFormObject_Control& inControl)
{
	VFormContext* context = inControl.GetContext();
	const ObjectDescriptionRecord* record = inControl.GetRecord();
	const VString group = record && record->fParts ? record->fParts->GetRadioGroup() : VString();
	if (!context || group.IsEmpty())
		return;
	for (VFormObject* other : context->GetAllObjects()) {
		auto* radio = dynamic_cast<VFormObject_Control*>(other);
		const ObjectDescriptionRecord* otherRecord = other->GetRecord();
		if (!radio || radio == &inControl || !radio->IsRadioButton() || !otherRecord || !otherRecord->fParts || otherRecord->fParts->GetRadioGroup() != group)
			continue;
		// Buttons already at 0 are left alone, which spares them a redraw.
		if (radio->GetLongValue() != 0)
			radio->SetLongValue(0); // redraws it
	}
}

// One pass over the linked list serves both directions. With members A, B, C: forwards from B
// returns C at once, and from C the loop ends and returns A; backwards from B returns A, and from
// A, with nothing before it, returns C.
MemHandle FindRadioButtonInGroup(MemHandle inDescription, MemHandle inFirst, bool inBackwards)
{
	MemHandle before = nullptr; // backwards: the last member before the object
	MemHandle first = nullptr;
	MemHandle last = nullptr;
	bool passed = false;
	for (MemHandle h = inFirst; h; h = GetRecordHeader(h)->fNext) {
		// The object itself is never a candidate, so a group of one gives null.
		if (h == inDescription) {
			passed = true;
			continue;
		}
		if (!RadioRecord(h) || !SameRadioGroup(h, inDescription))
			continue;
		if (!first)
			first = h;
		last = h;
		if (!passed)
			before = h;
		else if (!inBackwards)
			return h;
	}
	if (inBackwards)
		return before ? before : last;
	return first;
}

bool IsArraySourceObject(const VFormObject& inObject)
{
	const uint8_t kind = inObject.GetSourceValueKind();
	// The range test takes in every kind numbered from lkRealArray to lkTextArray, so a new kind
	// placed between them would count as a list source too.
	return (kind >= lkRealArray && kind <= lkTextArray) || kind == lkFixedTextArray || kind == lkUnicodeTextArray;
}

bool IsTriggerKindObject(MemHandle inDescription)
{
	const RecordHeader* header = GetRecordHeader(inDescription);
	const ObjectDescriptionRecord* record = GetObjectRecord(inDescription);
	if (!header || !record || header->fKind != kRecordKindVariable)
		return false;
	// A picture button counts just when its info can be read and its option for going back on
	// release is set.
	if (record->fObjectType == StoredKind(FormObjectKind::kPictureButton)) {
		PictureButtonInfo info;
		return ReadPictureButtonInfo(inDescription, info) && (info.fOptions & kPictureButtonBackWhenReleased) != 0;
	}
	return IsButtonKind(record->fObjectType) || record->fObjectType == StoredKind(FormObjectKind::kSplitter);
}

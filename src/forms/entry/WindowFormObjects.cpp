/*
 * Describes the form of a window's modal run as a JSON array, and finds one of its objects by
 * name. Both entry points go from the window to its modal entry and then to the form context, and
 * give null when the entry is missing or closed or has no form. The description joins two sources:
 * the live objects give places, values and states, while the form's JSON description gives the
 * type names.
 */
#include "forms/entry/WindowFormObjects.h"

#include "forms/context/VFormContext.h"
#include "language/datasources/VDataSource.h"
#include "forms/descriptions/VJSONForm.h"
#include "forms/entry/FormInputRuns.h"
#include "forms/entry/saisierec.h"
#include "forms/lists/VFormListContext.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/VFormObject_PopUpMenu.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "values/LanguageValueDisplay.h"

#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/panes/VWindow.h"

#include <algorithm>
#include <map>
#include <string>

using namespace ulmo;

namespace {

bool IsPasswordObject(const VFormObject& inObject)
{
	// The record, its parts and the font specification may each be missing; the object then counts
	// as an ordinary one. The mark of a password is the font name, not the object's type.
	const ObjectDescriptionRecord* record = inObject.GetRecord();
	const VLayoutObjectFontSpec* font = record && record->fParts ? record->fParts->fFontSpec.get() : nullptr;
	return font && font->fName == VString("%password");
}

} // namespace

namespace {

// Shifts a window rectangle by the content's origin: with the content's left at 100, an object at
// 20 to 80 is reported at 120 to 180.
VJSONValue GlobalRect(const MacRect& inRect, const VRect& inContent)
{
	VRefPtr<VJSONObject> rect(new VJSONObject, false);
	rect->SetPropertyFromDouble(VString("left"), inContent.fLeft + inRect.fLeft);
	rect->SetPropertyFromDouble(VString("top"), inContent.fTop + inRect.fTop);
	rect->SetPropertyFromDouble(VString("right"), inContent.fLeft + inRect.fRight);
	rect->SetPropertyFromDouble(VString("bottom"), inContent.fTop + inRect.fBottom);
	return VJSONValue(rect.Get());
}

// The "type" of each object the form's JSON description names, by name; none for a stored form.
std::map<std::u16string, VString> DescribedTypes(const VFormContext& inForm)
{
	// Keyed by name over all pages, so a name used twice keeps the type found last. A missing
	// level of the description, such as a page without objects, is passed over.
	std::map<std::u16string, VString> types;
	VJSONForm* json = inForm.GetFormInfo().GetJSONForm();
	VJSONObject* description = json ? json->GetDescription() : nullptr;
	VJSONArray* pages = description ? description->GetProperty(VString("pages")).GetArray() : nullptr;
	for (VSize i = 0; pages && i < pages->GetCount(); ++i) {
		VJSONObject* page = pages->GetNth(i).GetObject();
		VJSONObject* objects = page ? page->GetProperty(VString("objects")).GetObject() : nullptr;
		for (VIndex j = 0; objects && j < objects->GetCount(); ++j)
			if (VJSONObject* object = objects->GetValueAt(j).GetObject())
				types[std::u16string(objects->GetNameAt(j).View())] = object->GetProperty(VString("type")).GetString();
	}
	return types;
}

} // namespace

VJSONArray* DescribeWindowFormObjects(const VWindow* inWindow)
{
	saisierec* entry = FindModalEntryOfWindow(inWindow);
	VFormContext* form = entry && !entry->IsClosed() ? entry->GetFormContext() : nullptr;
	if (!form)
		return nullptr;
	// Taken once for the page test below, as the loop runs over the objects of all pages.
	const std::vector<VFormObject*> current = form->GetCurrentObjects();
	const VRect content = inWindow->GetContentRect();
	const std::map<std::u16string, VString> types = DescribedTypes(*form);
	const auto* listForm = dynamic_cast<const VFormListContext*>(form);
	auto* list = new VJSONArray;
	for (VFormObject* object : form->GetAllObjects()) {
		VRefPtr<VJSONObject> entryJSON(new VJSONObject, false);
		entryJSON->SetPropertyAsString(VString("name"), object->GetName());
		auto type = types.find(std::u16string(object->GetName().View()));
		entryJSON->SetPropertyAsString(VString("type"), type != types.end() ? type->second : VString());
		// A list's header, break and footer objects sit in their bands, the footer's at the
		// bottom of the frame; the rows' objects keep their design places.
		const MacRect rect = listForm && !listForm->LiesInDetailArea(*object) ? listForm->ConvertListRectToWindow(object->GetRect(), -1) : form->ConvertRectToWindow(object->GetRect());
		entryJSON->SetProperty(VString("rect"), GlobalRect(rect, content));
		entryJSON->SetPropertyAsString(VString("title"), object->GetTitle());
		VString value;
		// A drop-down list shows its chosen row; its array has no text of its own.
		if (const auto* popUp = dynamic_cast<const VFormObject_PopUpMenu*>(object)) {
			// Positions count from 1: position 2 picks choices[1]. With 0, or a position past the
			// end, the value stays empty.
			const std::vector<VString> choices = popUp->GetChoices();
			const int32_t position = popUp->GetSelectedPosition();
			if (position >= 1 && size_t(position) <= choices.size())
				value = choices[size_t(position - 1)];
		} else if (VDataSource* source = object->GetDataSource()) {
			// A number, a date or a boolean as its short text, not an empty one.
			StLanguageValue cell;
			// The typed value is read only when GetString reports the wrong kind; after another
			// failure no second attempt is made.
			if (source->GetString(value) == kDsWrongKind && source->GetValue(cell.Get()) == kDsOK)
				FormatLanguageValueForDisplay(cell.Get(), -1, value, 0, nullptr);
		}
		// A password shows as many bullets as it has characters, never its text.
		if (IsPasswordObject(*object))
			value = VString(std::u16string(size_t(value.GetLength()), u'\u2022'));
		// The masking has to stay ahead of this line, or the typed password would go into the
		// description. A five-character one arrives here as five bullets.
		entryJSON->SetPropertyAsString(VString("value"), value);
		entryJSON->SetPropertyAsBool(VString("enabled"), object->IsEnabled());
		// An object of another page is still listed, but as not visible, even when its own shown
		// state is true.
		const bool onPage = std::find(current.begin(), current.end(), object) != current.end();
		entryJSON->SetPropertyAsBool(VString("visible"), onPage && object->IsShown());
		entryJSON->SetPropertyAsBool(VString("focused"), entry->GetCurrentObject() == object);
		(void)list->Push(VJSONValue(entryJSON.Get()));
	}
	// The caller owns the array. A form without objects gives an empty array, which differs from
	// the null given for no form.
	return list;
}

// The search covers the same objects as the description, whatever page they are on. When several
// share a name, the first in the form's order is returned, which need not be the visible one, so a
// caller about to act on it has to check its page and state.
VFormObject* FindWindowFormObject(const VWindow* inWindow, const VString& inName)
{
	saisierec* entry = FindModalEntryOfWindow(inWindow);
	VFormContext* form = entry && !entry->IsClosed() ? entry->GetFormContext() : nullptr;
	if (!form)
		return nullptr;
	for (VFormObject* object : form->GetAllObjects())
		if (object->GetName() == inName)
			return object;
	return nullptr;
}

/*
 * Keeps a list's items in a vector, each with text, a reference number and possibly a sub-list of
 * the same class. Items are appended one at a time or from JSON, which recurses for each sub-list,
 * and callers address them by positions starting at 1. Copying recurses in the same way, so the
 * copy and its source can then change independently.
 */
#include "widgets/lists/VTree.h"

#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"

#include <cmath>

namespace {

// Drops the fraction and clamps to 32 bits before converting, since an out-of-range conversion is
// undefined; 2.9 gives 2, and NaN or an infinity gives 0.
int32_t TruncatedInt(double inNumber)
{
	if (!std::isfinite(inNumber))
		return 0;
	return int32_t(std::fmax(std::fmin(std::trunc(inNumber), 2147483647.0), -2147483648.0));
}

} // namespace

// The base is default-built rather than copied, so the new list starts with its own base state.
VTree::VTree(const VTree& inSource)
	: IEntryControlList()
	, fLineHeight(inSource.fLineHeight)
	, fEditableDefined(inSource.fEditableDefined)
	, fEditable(inSource.fEditable)
	, fCustomDataValue(inSource.fCustomDataValue)
{
	fItems.reserve(inSource.fItems.size());
	for (const Item& item : inSource.fItems) {
		Item copy{ item.fText, item.fReference, nullptr, item.fEditable };
		// Each level calls this constructor again, which reaches sub-lists at every depth.
		if (item.fSubList)
			copy.fSubList = ulmo::VRefPtr<VTree>(new VTree(*item.fSubList), false);
		fItems.push_back(std::move(copy));
	}
}

int32_t VTree::InsertNewItem(const ulmo::VString& inText, int32_t inReference)
{
	// fEditable is not listed, so it takes its default of false.
	fItems.push_back(Item{ inText, inReference, nullptr });
	return int32_t(fItems.size());
}

const VTree::Item* VTree::GetItem(int32_t inPosition) const
{
	return (inPosition >= 1 && inPosition <= GetCount()) ? &fItems[size_t(inPosition - 1)] : nullptr;
}

void VTree::SetSubList(int32_t inPosition, VTree* inSubList)
{
	// A position out of range is ignored without any sign to the caller.
	if (inPosition >= 1 && inPosition <= GetCount())
		fItems[size_t(inPosition - 1)].fSubList.Set(inSubList);
}

void VTree::FillFromJSON(const ulmo::VJSONValue& inValue)
{
	const ulmo::VJSONArray* items = inValue.GetArray();
	if (const ulmo::VJSONObject* object = inValue.GetObject()) {
		ulmo::VJSONValue lineHeight = object->GetProperty("lineHeight");
		if (lineHeight.IsNumber() && TruncatedInt(lineHeight.GetNumber()) != 0)
			fLineHeight = TruncatedInt(lineHeight.GetNumber());
		bool editable = false;
		if (object->GetPropertyAsBool("editable", editable)) {
			fEditableDefined = true;
			fEditable = editable;
		}
		ulmo::VJSONValue custom = object->GetProperty("customDataInteger");
		if (custom.IsNumber())
			fCustomDataValue = TruncatedInt(custom.GetNumber());
		items = object->GetProperty("items").GetArray();
	}
	if (!items)
		return;
	for (const ulmo::VJSONValue& element : *items) {
		Item item;
		if (const ulmo::VJSONObject* object = element.GetObject()) {
			object->GetPropertyAsString("text", item.fText);
			ulmo::VJSONValue reference = object->GetProperty("ref");
			if (reference.IsNumber())
				item.fReference = TruncatedInt(reference.GetNumber());
			object->GetPropertyAsBool("editable", item.fEditable);
			ulmo::VJSONValue sub = object->GetProperty("subTree");
			// Any defined value creates a sub-list, so a "subTree" that is neither an object nor
			// an array leaves an empty one, not null.
			if (!sub.IsUndefined()) {
				ulmo::VRefPtr<VTree> subList(new VTree, false);
				subList->FillFromJSON(sub);
				item.fSubList = subList;
			}
		} else {
			element.GetString(item.fText);
			item.fEditable = true;
		}
		fItems.push_back(std::move(item));
	}
}

// The bag and JSON forms of a menu: its custom number and attribute bag, then one element (or
// array entry) per item, each written by the item.

#include "forms/menus/VTreeMenu.h"

#include "forms/menus/VTreeMenuItem.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VNumbers.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeItem.h"

#include <cmath>
#include <vector>

using namespace ulmo;
using namespace MenuKeys;

namespace {

// Saves and loads a menu tree as a value bag, as a bag written straight to a stream, and as JSON.
// The menu handles its own number, attributes or names and hands each child to the item, which
// handles its own content. The stream writer uses the same keys as SaveToBag but builds no bag for
// the whole menu. Both LoadFromBag forms end in LoadFromBagContent, which either copies from the
// source bag or empties it.
const VValueBag::StKey kStoredCustomDataLong("CustomDataLong");
const VValueBag::StKey kStoredMenuCustomData("CustomData");
const VValueBag::StKey kStoredMenuItem("MenuItem");

} // namespace

// Adds to the given bag. The attributes are cloned, so the saved bag does not share them with the
// live menu.
void VTreeMenu::SaveToBag(VValueBag& ioBag) const
{
	ioBag.SetLong(kStoredCustomDataLong, fList->GetCustomDataValue());
	if (const VValueBag* attributes = Bag()) {
		VRefPtr<VValueBag> copy(attributes->Clone(), false);
		ioBag.AddElement(kStoredMenuCustomData, copy.Get());
	}
	for (sLONG position = 1; position <= CountItems(); ++position) {
		VRefPtr<VTreeMenuItem> item(GetItem(position), false);
		if (!item)
			continue;
		VRefPtr<VValueBag> element(new VValueBag, false);
		item->SaveToBag(*element);
		ioBag.AddElement(kStoredMenuItem, element.Get());
	}
}

// The signature is written once, at the root; nested levels go through WriteBagLevel alone.
VError VTreeMenu::WriteBagToStream(VStream* ioStream) const
{
	VValueBag::StreamWriter writer(ioStream);
	writer.PutSignature();
	return WriteBagLevel(writer, 0);
}

// Writes one level in the order the format needs: attribute, number of element lists, then each
// list with its own count. Each step runs only while no error has occurred.
VError VTreeMenu::WriteBagLevel(VValueBag::StreamWriter& ioWriter, sLONG inDepth) const
{
	// The items first: the level's counts come before its content.
	std::vector<VRefPtr<VTreeMenuItem>> items;
	items.reserve(size_t(CountItems()));
	// Items that cannot be fetched are left out here, so the count written below matches the items
	// that follow it.
	for (sLONG position = 1; position <= CountItems(); ++position) {
		VRefPtr<VTreeMenuItem> item(GetItem(position), false);
		if (item)
			items.push_back(std::move(item));
	}
	const VValueBag* attributes = Bag();
	VError err = ioWriter.BeginLevel(inDepth, 1);
	if (err == VE_OK)
		err = ioWriter.PutAttribute(kStoredCustomDataLong, VLong(fList->GetCustomDataValue()));
	// Counts lists, not elements: a menu with attributes and three items announces 2 lists, then
	// one of 1 element and one of 3. An empty list is not announced.
	if (err == VE_OK)
		err = ioWriter.PutElementListCount((attributes ? 1 : 0) + (items.empty() ? 0 : 1));
	if (err == VE_OK && attributes && (err = ioWriter.PutElementList(kStoredMenuCustomData, 1)) == VE_OK)
		err = ioWriter.PutBag(*attributes, inDepth + 1);
	if (err == VE_OK && !items.empty() && (err = ioWriter.PutElementList(kStoredMenuItem, sLONG(items.size()))) == VE_OK) {
		for (const VRefPtr<VTreeMenuItem>& item : items)
			if ((err = item->WriteBagLevel(ioWriter, inDepth + 1)) != VE_OK)
				break;
	}
	// An error answered by a call comes first; otherwise the writer reports the one it may have
	// kept.
	return err != VE_OK ? err : ioWriter.GetError();
}

void VTreeMenu::LoadFromBag(const VValueBag& inBag, bool inWithSubMenus)
{
	LoadFromBagContent(inBag, inWithSubMenus, false);
}

void VTreeMenu::LoadFromBag(VValueBag&& ioBag, bool inWithSubMenus)
{
	LoadFromBagContent(ioBag, inWithSubMenus, true);
}

// Taking, the bag's own child bags (GetNthElement answers them writable) give up their content.
void VTreeMenu::LoadFromBagContent(const VValueBag& inBag, bool inWithSubMenus, bool inTakeAttributes)
{
	// Loads in both modes. Items are added to those the menu already holds, as nothing here
	// removes them.
	static const VValueBag::StKey kCustomDataLong("CustomDataLong");
	static const VValueBag::StKey kCustomData("CustomData");
	static const VValueBag::StKey kMenuItem("MenuItem");
	fList->SetCustomDataValue(inBag.GetLongOrDefault(kCustomDataLong, 0));
	VValueBag* attributes = inBag.GetNthElement(kCustomData, 1);
	// The old bag is dropped first, so attributes from before the load do not mix with those
	// taken. Without attributes in the source, the other branch sets null in both modes.
	if (inTakeAttributes && attributes) {
		fList->SetBag(nullptr);
		fList->RetainedBag().TakeContent(*attributes);
	} else {
		fList->SetBag(attributes);
	}
	const VBagArray* items = inBag.GetElements(kMenuItem);
	const VIndex count = items ? items->GetCount() : 0;
	// Bag arrays count from 1.
	for (VIndex i = 1; i <= count; ++i) {
		VRefPtr<VTreeMenuItem> item(VTreeMenuItem::NewForLoading(GetHost()), false);
		InsertMapped(item.Get(), 0);
		// The item's reference is read after insertion and put back after loading, so a reference
		// found in the stored data cannot replace the one it has in this tree. A reference of 0 is
		// not put back.
		const int32_t reference = item->GetListItem()->GetReference();
		if (inTakeAttributes)
			item->LoadFromBag(std::move(*items->GetNth(i)), inWithSubMenus);
		else
			item->LoadFromBag(*items->GetNth(i), inWithSubMenus);
		if (reference != 0)
			item->GetListItem()->SetReference(reference);
	}
}

// Zero IDs and empty strings are left out, while "items" is written even when the array is empty.
void VTreeMenu::SaveToJSON(VJSONValue& outValue) const
{
	VRefPtr<VJSONObject> object(new VJSONObject, false);
	if (GetID() != 0)
		(void)object->SetProperty(VString("id"), VJSONValue(GetID()));
	if (GetDistantID() != 0)
		(void)object->SetProperty(VString("link"), VJSONValue(GetDistantID()));
	const VString title = GetDistantName();
	if (!title.IsEmpty())
		(void)object->SetProperty(VString("title"), VJSONValue(title));
	// No picture reference converts to a form path without picture proxies: written as it is.
	const VString picture = GetMenuBarPictureReference();
	if (!picture.IsEmpty())
		(void)object->SetProperty(VString("pictureURL"), VJSONValue(picture));
	VRefPtr<VJSONArray> items(new VJSONArray, false);
	for (sLONG position = 1; position <= CountItems(); ++position) {
		VRefPtr<VTreeMenuItem> item(GetItem(position), false);
		if (!item)
			continue;
		VJSONValue entry;
		item->SaveToJSON(entry);
		(void)items->Push(std::move(entry));
	}
	(void)object->SetProperty(VString("items"), VJSONValue(items.Get()));
	outValue.SetObject(object.Get());
}

// A value that is not an object changes nothing. A property that is absent or of another type
// leaves the menu's present value in place, and loaded items join those already there.
void VTreeMenu::LoadFromJSON(const VJSONValue& inValue, bool inWithSubMenus)
{
	VJSONObject* object = inValue.GetObject();
	if (!object)
		return;
	VJSONValue value = object->GetProperty(VString("id"));
	// The fraction is cut toward zero: 3.9 gives 3 and -3.9 gives -3.
	if (value.IsNumber())
		SetID(sLONG(std::trunc(value.GetNumber())));
	if ((value = object->GetProperty(VString("link"))).IsNumber())
		SetDistantID(sLONG(std::trunc(value.GetNumber())));
	if ((value = object->GetProperty(VString("title"))).IsString())
		SetDistantName(value.GetString());
	if (VJSONArray* items = object->GetProperty(VString("items")).GetArray()) {
		// JSON arrays count from 0, unlike the bag arrays above.
		for (VSize i = 0; i < items->GetCount(); ++i) {
			VRefPtr<VTreeMenuItem> item = NewTreeMenuItem(GetHost());
			InsertMapped(item.Get(), 0);
			// As in loading from a bag, the reference held after insertion outlives the one the
			// data may bring.
			const int32_t reference = item->GetListItem()->GetReference();
			item->LoadFromJSON(items->GetNth(i), inWithSubMenus);
			if (reference != 0)
				item->GetListItem()->SetReference(reference);
		}
	}
	// "picture" names a picture file of the database's folder; without picture proxies no
	// menu bar picture is made from it.
}

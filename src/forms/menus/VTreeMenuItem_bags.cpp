// The bag and JSON forms of a menu item: the bag carries everything (the list item's font and
// icons as keys, the attribute bag as "CustomData", the submenu as "Menu"); the JSON form a
// chosen set of properties, of which reading restores only part.

#include "forms/menus/VTreeMenuItem.h"

#include "database/application/VQzDatabase.h"
#include "forms/actions/ActionCodes.h"
#include "forms/menus/VTreeMenu.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VNumbers.h"
#include "resources/MacFontNames.h"
#include "resources/VQzPictureProxy.h"
#include "widgets/hierlist/VTreeDescriptions.h"
#include "widgets/hierlist/VTreeItem.h"
#include "forms/menus/ShortcutKeys.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string_view>

using namespace ulmo;
using namespace MenuItemKeys;

namespace {

constexpr sLONG kAccessGroupOffset = 15000;

// A JSON property name as a text, made once: the names are literals of this file, each found
// again by its address (a slot another name took is made anew).
const VString& JSONPropertyName(const char* inName)
{
	struct Slot {
		const char* fName = nullptr;
		VString fText;
	};
	thread_local std::array<Slot, 64> sSlots;
	Slot& slot = sSlots[(reinterpret_cast<uintptr_t>(inName) >> 3) % sSlots.size()];
	if (slot.fName != inName) {
		slot.fText = VString(inName);
		slot.fName = inName;
	}
	return slot.fText;
}

} // namespace

struct VTreeMenuItem::StoredForm {
	VString fTitle;
	sLONG fFontNumber = 0; // 0: not written
	VString fFontName;
	sLONG fFontSize = 0;
	sLONG fFontStyle = 0;
	sLONG fToolbarIconID = 0;
	sLONG fSelectedIconID = 0;
	VString fItemIcon; // empty: not written
	const VValueBag* fAttributes = nullptr;
	bool fWithSubMenu = false; // the sub-menu is written (after the attributes)
};

void VTreeMenuItem::GetStoredForm(StoredForm& outForm)
{
	outForm.fTitle = GetTitle();
	// The older readers' font number, for a font the Mac table knows.
	outForm.fFontName = fListItem->GetFontName();
	if (const int16_t font = GetMacFontNumber(outForm.fFontName); font != 0 && GetMacFontName(font) == outForm.fFontName)
		outForm.fFontNumber = font;
	outForm.fFontSize = fListItem->GetFontSize();
	outForm.fFontStyle = fListItem->GetStyle();
	outForm.fToolbarIconID = fToolbarIconID;
	outForm.fSelectedIconID = fListItem->GetSelectedIconReference();
	if (VString reference; fIcon && fIcon->GetPictureReference(reference, false) && !reference.IsEmpty())
		outForm.fItemIcon = reference;
	VString action;
	if (ReadString(kActionName, action)) {
		uBYTE code = 0;
		if (ActionNameToActionCode(action, code) && code != 0)
			WritableBag().SetLong(kActionCode, code);
	}
	outForm.fAttributes = Bag();
	outForm.fWithSubMenu = HasSubMenu() && (GetDistantChildrenID() <= 0 || fListItem->PeekSublist());
}

namespace {

const VValueBag::StKey kStoredString("String");
const VValueBag::StKey kStoredFont("Font");
const VValueBag::StKey kStoredFontName("FontName");
const VValueBag::StKey kStoredFontSize("FontSize");
const VValueBag::StKey kStoredFontStyle("FontStyle");
const VValueBag::StKey kStoredToolbarIcon("ToolbarIconID");
const VValueBag::StKey kStoredSelectedIcon("SelectedIconID");
const VValueBag::StKey kStoredItemIcon("ItemIcon");
const VValueBag::StKey kStoredCustomData("CustomData");
const VValueBag::StKey kStoredMenu("Menu");

} // namespace

void VTreeMenuItem::SaveToBag(VValueBag& ioBag)
{
	StoredForm form;
	GetStoredForm(form);
	ioBag.SetString(kStoredString, form.fTitle);
	if (form.fFontNumber != 0)
		ioBag.SetLong(kStoredFont, form.fFontNumber);
	ioBag.SetString(kStoredFontName, form.fFontName);
	ioBag.SetLong(kStoredFontSize, form.fFontSize);
	ioBag.SetLong(kStoredFontStyle, form.fFontStyle);
	ioBag.SetLong(kStoredToolbarIcon, form.fToolbarIconID);
	ioBag.SetLong(kStoredSelectedIcon, form.fSelectedIconID);
	if (!form.fItemIcon.IsEmpty())
		ioBag.SetString(kStoredItemIcon, form.fItemIcon);
	if (form.fAttributes) {
		VRefPtr<VValueBag> copy(form.fAttributes->Clone(), false);
		ioBag.AddElement(kStoredCustomData, copy.Get());
	}
	// After the attributes are taken: getting the sub-menu may rewire the list item, which
	// writes into them.
	VRefPtr<VTreeMenu> sub;
	if (form.fWithSubMenu)
		sub.Adopt(GetSubMenu());
	if (sub) {
		VRefPtr<VValueBag> menu(new VValueBag, false);
		sub->SaveToBag(*menu);
		ioBag.AddElement(kStoredMenu, menu.Get());
	}
}

VError VTreeMenuItem::WriteBagLevel(VValueBag::StreamWriter& ioWriter, sLONG inDepth)
{
	StoredForm form;
	GetStoredForm(form);
	// The level's counts come first, so the sub-menu is got before the attributes are
	// written. Getting it rewires the list item (writing into its attributes) unless its
	// wrapper is there already: then the attributes are written as they were before, as
	// SaveToBag takes them.
	VRefPtr<VValueBag> attributesBefore;
	VRefPtr<VTreeMenu> sub;
	if (form.fWithSubMenu) {
		const bool wrapped = fSubMenu && fListItem->PeekSublist() && fSubMenu->GetList() == fListItem->PeekSublist();
		if (!wrapped && form.fAttributes) {
			attributesBefore.Adopt(form.fAttributes->Clone());
			form.fAttributes = attributesBefore.Get();
		}
		sub.Adopt(GetSubMenu());
	}
	const sLONG attributes = 6 + (form.fFontNumber != 0 ? 1 : 0) + (form.fItemIcon.IsEmpty() ? 0 : 1);
	VError err = ioWriter.BeginLevel(inDepth, attributes);
	auto put = [&](const VValueBag::StKey& inName, const VValueSingle& inValue) {
		if (err == VE_OK)
			err = ioWriter.PutAttribute(inName, inValue);
	};
	put(kStoredString, form.fTitle);
	if (form.fFontNumber != 0)
		put(kStoredFont, VLong(form.fFontNumber));
	put(kStoredFontName, form.fFontName);
	put(kStoredFontSize, VLong(form.fFontSize));
	put(kStoredFontStyle, VLong(form.fFontStyle));
	put(kStoredToolbarIcon, VLong(form.fToolbarIconID));
	put(kStoredSelectedIcon, VLong(form.fSelectedIconID));
	if (!form.fItemIcon.IsEmpty())
		put(kStoredItemIcon, form.fItemIcon);
	if (err != VE_OK)
		return err;
	if ((err = ioWriter.PutElementListCount((form.fAttributes ? 1 : 0) + (sub ? 1 : 0))) != VE_OK)
		return err;
	if (form.fAttributes) {
		if ((err = ioWriter.PutElementList(kStoredCustomData, 1)) != VE_OK || (err = ioWriter.PutBag(*form.fAttributes, inDepth + 1)) != VE_OK)
			return err;
	}
	if (sub) {
		if ((err = ioWriter.PutElementList(kStoredMenu, 1)) != VE_OK || (err = sub->WriteBagLevel(ioWriter, inDepth + 1)) != VE_OK)
			return err;
	}
	return ioWriter.GetError();
}

void VTreeMenuItem::LoadFromBag(const VValueBag& inBag, bool inWithSubMenus)
{
	LoadFromBagContent(inBag, inWithSubMenus, false);
}

void VTreeMenuItem::LoadFromBag(VValueBag&& ioBag, bool inWithSubMenus)
{
	LoadFromBagContent(ioBag, inWithSubMenus, true);
}

namespace {

// The names a stored item's bag and its attribute bag give that loading reads. Each bag's
// attributes are walked once, every name matched here by its hash and then its bytes (the
// hashes are distinct: a clash would not compile), rather than each name looked up.
enum StoredName : size_t {
	kOtherName,
	kNameString,
	kNameFontName,
	kNameFont,
	kNameFontSize,
	kNameFontStyle,
	kNameToolbarIcon,
	kNameIcon,
	kNameSelectedIcon,
	kNameItemIcon,
	kNameAccessGroup,
	kNameActionCode,
	kNameActionName,
	kStoredNameCount
};

StoredName MatchStoredName(std::string_view inName, uLONG inHash)
{
	using Key = VValueBag::StKey;
	auto named = [inName](std::string_view inKnown, StoredName inWhich) { return inName == inKnown ? inWhich : kOtherName; };
	switch (inHash) {
	case Key::HashOf("String"): return named("String", kNameString);
	case Key::HashOf("FontName"): return named("FontName", kNameFontName);
	case Key::HashOf("Font"): return named("Font", kNameFont);
	case Key::HashOf("FontSize"): return named("FontSize", kNameFontSize);
	case Key::HashOf("FontStyle"): return named("FontStyle", kNameFontStyle);
	case Key::HashOf("ToolbarIconID"): return named("ToolbarIconID", kNameToolbarIcon);
	case Key::HashOf("IconID"): return named("IconID", kNameIcon);
	case Key::HashOf("SelectedIconID"): return named("SelectedIconID", kNameSelectedIcon);
	case Key::HashOf("ItemIcon"): return named("ItemIcon", kNameItemIcon);
	case Key::HashOf(kAccessGroup): return named(kAccessGroup, kNameAccessGroup);
	case Key::HashOf(kActionCode): return named(kActionCode, kNameActionCode);
	case Key::HashOf(kActionName): return named(kActionName, kNameActionName);
	default: return kOtherName;
	}
}

// The bag's values of the names above (null where absent); a name the bag gives twice is
// kept once by the bag, so one pass finds what a look-up per name finds.
using StoredValues = std::array<const VValueSingle*, kStoredNameCount>;

void FindStoredValues(const VValueBag& inBag, StoredValues& outValues)
{
	outValues.fill(nullptr);
	for (VIndex i = 1, count = inBag.GetAttributesCount(); i <= count; ++i) {
		std::string_view name;
		uLONG hash = 0;
		const VValueSingle* value = inBag.GetNthAttributeNamed(i, name, hash);
		outValues[MatchStoredName(name, hash)] = value;
	}
}

sLONG StoredLongOf(const StoredValues& inValues, StoredName inName)
{
	return inValues[inName] ? inValues[inName]->GetLong() : 0;
}

} // namespace

void VTreeMenuItem::LoadFromBagContent(const VValueBag& inBag, bool inWithSubMenus, bool inTakeAttributes)
{
	static const VValueBag::StKey kCustomData("CustomData");
	static const VValueBag::StKey kMenu("Menu");
	static const VValueBag::StKey kGroupKey(kAccessGroup);
	static const VValueBag::StKey kNameKey(kActionName);
	StoredValues stored;
	FindStoredValues(inBag, stored);
	VString title;
	if (stored[kNameString])
		stored[kNameString]->GetString(title);
	SetTitle(title, false);
	VString fontName;
	if (stored[kNameFontName])
		stored[kNameFontName]->GetString(fontName);
	else if (const sLONG font = StoredLongOf(stored, kNameFont); font != 0 && font >= INT16_MIN && font <= INT16_MAX)
		fontName = GetMacFontName(int16_t(font));
	fListItem->SetFontName(fontName);
	fListItem->SetFontSize(StoredLongOf(stored, kNameFontSize));
	fListItem->SetStyle(StoredLongOf(stored, kNameFontStyle));
	const sLONG toolbarIcon = StoredLongOf(stored, kNameToolbarIcon);
	const sLONG icon = StoredLongOf(stored, kNameIcon);
	const sLONG selectedIcon = StoredLongOf(stored, kNameSelectedIcon);
	VString iconReference;
	if (stored[kNameItemIcon])
		stored[kNameItemIcon]->GetString(iconReference);

	// The stored attributes become the item's own: copied once, or the bag itself taken.
	fListItem->SetBag(nullptr);
	if (VValueBag* attributes = inBag.GetNthElement(kCustomData, 1)) {
		if (inTakeAttributes) {
			// The given-up bag (non-const: the caller's rvalue) lets go of it: the item's bag
			// is no one else's.
			VRefPtr<VValueBag> taken(attributes);
			const_cast<VValueBag&>(inBag).RemoveElements(kCustomData);
			fListItem->AdoptBag(taken.Get());
		} else
			fListItem->RetainedBag() = *attributes;
		VValueBag& bag = fListItem->RetainedBag();
		// Read before either is written: writing may move the values.
		FindStoredValues(bag, stored);
		const bool hasCode = stored[kNameActionCode] && !stored[kNameActionName];
		const sLONG code = StoredLongOf(stored, kNameActionCode);
		if (const sLONG group = StoredLongOf(stored, kNameAccessGroup); group != 0 && std::abs(group) <= kAccessGroupOffset)
			bag.SetLong(kGroupKey, group > 0 ? group + kAccessGroupOffset : group - kAccessGroupOffset);
		if (hasCode) {
			VString name;
			if (code >= 0 && code <= 255 && ActionCodeToActionName(uBYTE(code), name))
				bag.SetString(kNameKey, name);
		}
	}
	if (inWithSubMenus) {
		if (VValueBag* menu = inBag.GetNthElement(kMenu, 1)) {
			VRefPtr<VTreeMenu> sub(GetSubMenu(), false);
			if (sub && inTakeAttributes)
				sub->LoadFromBag(std::move(*menu), true);
			else if (sub)
				sub->LoadFromBag(*menu, true);
		}
	}
	SetToolbarIconID(toolbarIcon != 0 ? toolbarIcon : icon);
	fListItem->SetSelectedIconReference(selectedIcon);
	// A stored reference stays inside the database's folders.
	if (!iconReference.IsEmpty() && IsSafeIconReference(iconReference)) {
		const std::unique_ptr<VQzPictureProxy> proxy(GetPictureProxyByName(GetHost(), nullptr, iconReference));
		SetIconProxy(proxy.get());
	}
}

void VTreeMenuItem::SaveToJSON(VJSONValue& outValue)
{
	VRefPtr<VJSONObject> object(new VJSONObject, false);
	auto put = [&object](const char* inName, VJSONValue inValue) { (void)object->SetProperty(JSONPropertyName(inName), std::move(inValue)); };
	const VString title = GetTitle();
	if (!title.IsEmpty())
		put("title", VJSONValue(title));
	const sLONG style = GetStyle();
	if (style & 2)
		put("fontStyle", VJSONValue("italic"));
	if (style & 1)
		put("fontWeight", VJSONValue("bold"));
	if (style & 4)
		put("textDecoration", VJSONValue("underline"));
	if (IsSeparator())
		put("isSeparator", VJSONValue(true));
	if (!IsEnabled())
		put("enabled", VJSONValue(false));
	if (!IsVisible())
		put("visible", VJSONValue(false));
	const sLONG checked = GetChecked();
	if (checked == 1 || checked == 2)
		put("state", VJSONValue(checked == 1 ? "checked" : "mixed"));
	VString text;
	GetMarkString(text);
	if (!text.IsEmpty())
		put("mark", VJSONValue(text));
	text.Clear();
	GetMethodName(text);
	if (!text.IsEmpty())
		put("method", VJSONValue(text));
	VString key;
	GetShortcutKey(key);
	if (!key.IsEmpty()) {
		const sLONG modifiers = GetModifiers();
		if (modifiers & kMenuModifierShift)
			put("shortcutShift", VJSONValue(true));
		if (modifiers & kMenuModifierAlt)
			put("shortcutAlt", VJSONValue(true));
		if ((modifiers & kMenuModifierAccelerator) || key.GetLength() == 1)
			put("shortcutAccel", VJSONValue(true));
		if (modifiers & kMenuModifierControl)
			put("shortcutControl", VJSONValue(true));
		put("shortcutKey", VJSONValue(key));
	}
	if (GetStartNewProcess() != 0)
		put("startNewProcess", VJSONValue(true));
	if (GetExecuteWithoutValidating() != 0)
		put("executeWithoutValidating", VJSONValue(true));
	text.Clear();
	GetParameter(text);
	if (!text.IsEmpty())
		put("parameter", VJSONValue(text));
	text.Clear();
	GetStandardActionName(text);
	if (!text.IsEmpty())
		put("action", VJSONValue(text));
	const sLONG link = GetDistantChildrenID();
	if (link != 0)
		put("link", VJSONValue(link));
	if (HasSubMenu() && (link <= 0 || fListItem->PeekSublist())) {
		VRefPtr<VTreeMenu> sub(GetSubMenu(), false);
		if (sub) {
			VJSONValue menu;
			sub->SaveToJSON(menu);
			put("subMenu", std::move(menu));
		}
	}
	outValue.SetObject(object.Get());
}

void VTreeMenuItem::LoadFromJSON(const VJSONValue& inValue, bool inWithSubMenus)
{
	VJSONObject* object = inValue.GetObject();
	if (!object)
		return;
	auto get = [object](const char* inName) { return object->GetProperty(VString(inName)); };
	VJSONValue value = get("title");
	if (value.IsString())
		SetTitle(value.GetString(), false);
	sLONG style = 0;
	if (get("fontStyle").EqualsString(VString("italic")))
		style |= 2;
	if (get("fontWeight").EqualsString(VString("bold")))
		style |= 1;
	if (get("textDecoration").EqualsString(VString("underline")))
		style |= 4;
	if (style != 0) {
		SetStyle(style);
		fListItem->SetStyle(style);
	}
	// "icon" names a picture file of the database's folder; without picture proxies no icon is
	// made from it.
	if ((value = get("isSeparator")).IsBool())
		SetSeparator(value.GetBool());
	if ((value = get("enabled")).IsBool())
		SetEnabled(value.GetBool());
	if ((value = get("visible")).IsBool())
		SetVisible(value.GetBool() ? 1 : 0);
	if ((value = get("state")).IsString())
		SetChecked(value.EqualsString(VString("checked")) ? 1 : value.EqualsString(VString("mixed")) ? 2 : 0);
	if ((value = get("mark")).IsString())
		SetMarkString(value.GetString());
	if ((value = get("method")).IsString())
		SetMethodName(value.GetString());
	if ((value = get("action")).IsString() && !value.GetString().IsEmpty())
		SetStandardActionName(value.GetString());
	if ((value = get("link")).IsNumber())
		SetDistantChildrenID(sLONG(std::trunc(value.GetNumber())));
	if (inWithSubMenus && (value = get("subMenu")).IsObject()) {
		VRefPtr<VTreeMenu> sub(GetSubMenu(), false);
		if (sub)
			sub->LoadFromJSON(value, true);
	}
}

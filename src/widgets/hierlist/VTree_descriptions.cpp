// The descriptions of lists and items: value bags (lower-case keys and the older capitalised
// ones) and JSON. Input comes from records, documents and forms: nesting is capped.

#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "resources/MacFontNames.h"
#include "resources/VQzPictureProxy.h"
#include "runtime/bags/BagAttributeKey.h"
#include "widgets/hierlist/ITreeDatabaseServices.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeDescriptions.h"

#include <cmath>

using ulmo::VJSONArray;
using ulmo::VJSONObject;
using ulmo::VJSONValue;
using ulmo::VRefPtr;
using ulmo::VString;
using ulmo::VValueBag;

namespace {

// Turns a JSON number into a 32-bit integer by dropping the fraction and clamping to the type's
// range, so -2.9 gives -2 and 3000000000 gives 2147483647.
int32_t JSONTruncatedInt(double inNumber)
{
	// NaN and the infinities become 0 here, because converting NaN to an integer is undefined.
	if (!std::isfinite(inNumber))
		return 0;
	// The clamp has to come before the conversion: a double outside the int32_t range has no
	// defined integer value.
	return int32_t(std::fmax(std::fmin(std::trunc(inNumber), 2147483647.0), -2147483648.0));
}

// Accepts only the letters A to Z and underscores. IsSafeIconReference uses it to tell a root such
// as "RESOURCES" from an ordinary folder such as "etc".
bool IsUpperRootName(std::u16string_view inName)
{
	// Without this test an empty name would pass the loop, and a path starting with "//" would
	// count as having a root name.
	if (inName.empty())
		return false;
	for (char16_t c : inName)
		if (!((c >= u'A' && c <= u'Z') || c == u'_'))
			return false;
	return true;
}

} // namespace

namespace {

// Formats with the value's own GetString, ignores the language context and never fails.
class VPlainBagValueFormatter : public IBagValueFormatter {
public:
	bool FormatBagValue(const ulmo::VValueSingle& inValue, VString& outText, VDBLanguageContext*) override
	{
		inValue.GetString(outText);
		return true;
	}
};

// Strings are copied as they stand, while other kinds go through the formatter in the slot, which
// may use the language context and may refuse.
bool BagValueAsText(const ulmo::VValueSingle& inValue, VString& outText, VDBLanguageContext* inContext)
{
	if (inValue.GetValueKind() == ulmo::VK_STRING) {
		inValue.GetString(outText);
		return true;
	}
	// The formatter writes to a local text, so a refusal leaves the caller's text as it was.
	VString text;
	if (!BagValueFormatterSlot().Get().FormatBagValue(inValue, text, inContext))
		return false;
	outText = text;
	return true;
}

} // namespace

QZ_DEFINE_SERVICE_SLOT(IBagValueFormatter, VPlainBagValueFormatter, BagValueFormatterSlot);

// Answers false for a null bag, a missing attribute or a value the formatter refuses; in these
// cases outText keeps its former content.
bool GetBagParameterAsText(const ulmo::VValueBag* inBag, const VString& inName, VString& outText, VDBLanguageContext* inContext)
{
	const ulmo::VValueSingle* value = inBag ? inBag->GetAttribute(inName) : nullptr;
	return value && BagValueAsText(*value, outText, inContext);
}

// Appends to the caller's vectors without clearing them. When outValues is given, one text is
// pushed for each name pushed, so the two stay parallel for what this call adds.
bool ListBagParameters(const ulmo::VValueBag* inBag, std::vector<VString>& outNames, std::vector<VString>* outValues, VDBLanguageContext* inContext)
{
	if (!inBag)
		return false;
	// Bag positions run from 1 to the count, inclusive.
	for (ulmo::VIndex i = 1; i <= inBag->GetAttributesCount(); ++i) {
		VString name;
		const ulmo::VValueSingle* value = inBag->GetNthAttribute(i, &name);
		// This attribute is left out of the names and the values alike, which keeps the two in
		// step.
		if (name.EqualToStringRaw(VString("DistantChildrenID")))
			continue;
		outNames.push_back(name);
		if (outValues) {
			VString text;
			// A value that can't be formatted still takes its place as an empty text, so that
			// later values don't slide under the wrong names.
			if (value && !BagValueAsText(*value, text, inContext))
				text.Clear();
			outValues->push_back(text);
		}
	}
	return false;
}

// outValue is written in either case: a null bag or an attribute that can't be read as a real
// gives 0 and false, so the result is what tells a stored 0 from a missing one.
bool GetBagParameterReal(const ulmo::VValueBag* inBag, const VString& inName, double& outValue)
{
	ulmo::Real value = 0;
	const bool found = inBag && inBag->GetReal(inName, value);
	outValue = found ? value : 0;
	return found;
}

// Checks the path after an optional prefix ending in the first colon. "file:/RESOURCES/a.png"
// passes, since its path starts with the upper-case root "RESOURCES"; "/etc/a.png" fails on its
// lower-case root, and "C:/a.png" fails because no second slash closes a root name.
bool IsSafeIconReference(const VString& inReference)
{
	std::u16string_view text = inReference.View();
	if (text.empty() || text.find(u'\\') != std::u16string_view::npos || text.find(u'\0') != std::u16string_view::npos)
		return false;
	size_t colon = text.find(u':');
	// Without a colon the whole text is the path. With one, only what follows the first colon is
	// examined, so a second colon is still found by the last test.
	std::u16string_view path = colon == std::u16string_view::npos ? text : text.substr(colon + 1);
	// Every ".." segment may climb out of the database's folders.
	size_t start = 0;
	// The bound includes path.size() because a trailing slash leaves an empty last segment
	// starting there; substr accepts that position.
	while (start <= path.size()) {
		size_t slash = path.find(u'/', start);
		std::u16string_view segment = path.substr(start, slash == std::u16string_view::npos ? std::u16string_view::npos : slash - start);
		// Whole segments are compared, so a file name that merely contains two dots, such as
		// "a..png", is not refused.
		if (segment == u"..")
			return false;
		if (slash == std::u16string_view::npos)
			break;
		start = slash + 1;
	}
	if (!path.empty() && (path[0] == u'/' || path[0] == u'~')) {
		// Only the database's own folder names ("/PROJECT/", "/RESOURCES/" ...) start a path.
		size_t next = path.find(u'/', 1);
		if (next == std::u16string_view::npos || !IsUpperRootName(path.substr(1, next - 1)))
			return false;
	}
	// A drive letter or a URL scheme after the prefix is an absolute path too.
	return path.find(u':') == std::u16string_view::npos;
}

// --- Value-bag description (lower-case keys)

void VTree::WriteToBag(VValueBag& ioBag) const
{
	// Values that match the defaults are left out: a line height of 0, an editable list and a
	// custom value of 0 produce no key.
	if (IsLineHeightDefined() && GetLineHeight() != 0)
		ioBag.SetLong("line_height", GetLineHeight());
	if (IsEditableDefined() && !IsEditable())
		ioBag.SetBool("editable", false);
	if (fCustomDataValue != 0)
		ioBag.SetLong("custom_data_value", fCustomDataValue);
	// The bag gets a clone, so later changes to the list's own custom data don't show up in the
	// description.
	if (fBag)
		ioBag.AddElement("custom_data", VRefPtr<VValueBag>(fBag->Clone(), false).Get());
	if (fItems)
		for (VTreeItem* item : *fItems)
			item->WriteToBag(*ioBag.AddNewElement("tree_item"));
}

// The result is a new tree that the caller takes over, or null if any part of the description is
// refused.
VTree* VTree::ReadFromBag(VQzDatabase* inDatabase, const VValueBag& inBag)
{
	// The holder releases the half-filled tree on the early return; Forget gives up its hold only
	// once reading has succeeded.
	VRefPtr<VTree> tree(new VTree(inDatabase), false);
	if (!tree->ReadFromBagAt(inBag, 1))
		return nullptr;
	return tree.Forget();
}

// Depth counts lists, not items: a list passes its own depth to its items, and an item adds 1 for
// its sub-list. A list at kMaxTreeNesting is still read; one level deeper fails, and the failure
// travels up through each caller.
bool VTree::ReadFromBagAt(const VValueBag& inBag, int32_t inDepth)
{
	if (inDepth > kMaxTreeNesting)
		return false;
	ulmo::sLONG value = 0;
	if (inBag.GetLong("line_height", value) && value != 0)
		SetLineHeight(value);
	bool editable = false;
	// The qualified name calls the base class's setter directly, and it is called only when the
	// key is present, so a description without it leaves the property as it was.
	if (inBag.GetBool("editable", editable))
		VTreeSynchronizableData::SetEditable(editable);
	fCustomDataValue = inBag.GetLongOrDefault("custom_data_value", 0);
	// Custom data is taken only when there is exactly one such element; with none or several, the
	// current bag stays.
	if (inBag.GetElementsCount("custom_data") == 1)
		SetBag(inBag.GetUniqueElement("custom_data"));
	ulmo::VIndex count = inBag.GetElementsCount("tree_item");
	for (ulmo::VIndex i = 1; i <= count; ++i) {
		// The item is read completely before it is inserted, sub-list included, so a refused item
		// never enters the list.
		VRefPtr<VTreeItem> item(VTreeItem::ReadFromBagAt(fDatabase, *inBag.GetNthElement("tree_item", i), inDepth), false);
		if (!item)
			return false;
		InsertItem(item.Get(), 0);
	}
	return true;
}

// Writes only what departs from the defaults. Font name, size and style are written only if the
// item's own-value flag is set as well, because on reading the presence of the key sets that flag
// again.
void VTreeItem::WriteToBag(VValueBag& ioBag) const
{
	if (fReference != 0)
		ioBag.SetLong("id", fReference);
	if (!fText.IsEmpty())
		ioBag.SetString("label", fText);
	if (!IsEditable())
		ioBag.SetBool("editable", false);
	if (HasFlag(kTreeItemOwnFontName) && !fFontName.IsEmpty())
		ioBag.SetString("font_name", fFontName);
	if (HasFlag(kTreeItemOwnFontSize) && fFontSize != 0)
		ioBag.SetLong("font_size", fFontSize);
	if (HasFlag(kTreeItemOwnStyle) && fStyle != 0)
		ioBag.SetLong("font_style", fStyle);
	VString reference;
	// The icon is described by its picture reference; a proxy that can't give one, or gives an
	// empty one, leaves no key.
	if (fIconProxy && fIconProxy->GetPictureReference(reference, false) && !reference.IsEmpty())
		ioBag.SetString("icon_url", reference);
	if (HasChildren())
		fSublist->WriteToBag(*ioBag.AddNewElement("tree"));
}

VTreeItem* VTreeItem::ReadFromBag(VQzDatabase* inDatabase, const VValueBag& inBag)
{
	return ReadFromBagAt(inDatabase, inBag, 1);
}

// Builds a complete item that the caller takes over, or returns null when the sub-list is refused.
// It has no depth test of its own, since VTree::ReadFromBagAt makes it.
VTreeItem* VTreeItem::ReadFromBagAt(VQzDatabase* inDatabase, const VValueBag& inBag, int32_t inDepth)
{
	VString label;
	inBag.GetString("label", label);
	VRefPtr<VTreeItem> item(new VTreeItem(inDatabase, label, inBag.GetLongOrDefault("id", 0), 0, nullptr), false);
	// A missing key means editable, which matches WriteToBag: it writes this key only when it is
	// false.
	item->SetEditable(inBag.GetBoolOrDefault("editable", true));
	VString fontName;
	if (inBag.GetString("font_name", fontName)) {
		item->fFontName = fontName;
		item->SetFlag(kTreeItemOwnFontName, true);
	}
	ulmo::sLONG value = 0;
	// The presence of the key decides the flag, so even a stored size of 0 becomes the item's own
	// size.
	if (inBag.GetLong("font_size", value)) {
		item->fFontSize = value;
		item->SetFlag(kTreeItemOwnFontSize, true);
	}
	if (inBag.GetLong("font_style", value)) {
		item->fStyle = value;
		item->SetFlag(kTreeItemOwnStyle, true);
	}
	VString iconURL;
	if (inBag.GetString("icon_url", iconURL)) {
		ITreeDatabaseServices* services = GetTreeDatabaseServices();
		const ISpecialFolderDatabase* pictures = (services && inDatabase) ? services->GetPictureDatabase(inDatabase) : nullptr;
		// The picture is looked up only if a picture database was found and the reference passes
		// IsSafeIconReference. Otherwise the item simply has no icon, and reading goes on.
		item->fIconProxy.reset((pictures && IsSafeIconReference(iconURL)) ? GetPictureProxyByName(pictures, nullptr, iconURL) : nullptr);
	}
	if (inBag.GetElementsCount("custom_data") == 1)
		item->SetBag(inBag.GetUniqueElement("custom_data"));
	// As with custom data, the sub-list is read only when it is the one element of its name.
	if (inBag.GetElementsCount("tree") == 1) {
		VRefPtr<VTree> sublist(new VTree(inDatabase), false);
		// Reading into a separate list first means that nothing is attached to the item if the
		// nesting limit is passed further down.
		if (!sublist->ReadFromBagAt(*inBag.GetUniqueElement("tree"), inDepth + 1))
			return nullptr;
		item->SetSublist(sublist.Get());
	}
	return item.Forget();
}

// --- Older value-bag description

void VTree::WriteToLegacyBag(VValueBag& ioBag, const ITreeCollapseState* inView) const
{
	ioBag.SetLong("ListLineHeight", GetLineHeight());
	ioBag.SetBool("EditableByUser", IsEditable());
	ioBag.SetLong("CustomDataLong", fCustomDataValue);
	if (fBag)
		ioBag.AddElement("CustomData", VRefPtr<VValueBag>(fBag->Clone(), false).Get());
	if (fItems)
		for (VTreeItem* item : *fItems)
			item->WriteToLegacyBag(*ioBag.AddNewElement("TreeItem"), inView);
}

// Fills the existing list rather than making a new one: items already there stay and the described
// ones are added.
bool VTree::ReadFromLegacyBag(const VValueBag& inBag)
{
	return ReadFromLegacyBagAt(inBag, 1);
}

bool VTree::ReadFromLegacyBagAt(const VValueBag& inBag, int32_t inDepth)
{
	if (inDepth > kMaxTreeNesting)
		return false;
	ulmo::sLONG value = 0;
	// WriteToLegacyBag stores 0 as well, and that 0 is passed over here so that it doesn't replace
	// the current line height.
	if (inBag.GetLong("ListLineHeight", value) && value != 0)
		SetLineHeight(value);
	bool editable = false;
	if (inBag.GetBool("EditableByUser", editable))
		VTreeSynchronizableData::SetEditable(editable);
	fCustomDataValue = inBag.GetLongOrDefault("CustomDataLong", 0);
	// The first element is used even if there are several, and a description without one clears
	// the bag, where the lower-case form would keep it.
	if (inBag.GetElementsCount("CustomData") > 0)
		SetBag(inBag.GetNthElement("CustomData", 1));
	else
		SetBag(nullptr);
	ulmo::VIndex count = inBag.GetElementsCount("TreeItem");
	for (ulmo::VIndex i = 1; i <= count; ++i) {
		// The item joins the list before it is read, so on failure the list keeps the items read
		// so far and the partly read one.
		VRefPtr<VTreeItem> item = InsertNewEmptyItem(0);
		if (!item->ReadFromLegacyBagAt(*inBag.GetNthElement("TreeItem", i), inDepth))
			return false;
	}
	return true;
}

void VTreeItem::WriteToLegacyBag(VValueBag& ioBag, const ITreeCollapseState* inView) const
{
	ioBag.SetString("String", fText);
	// The number is written next to the name only if GetMacFontNumber gives something other than
	// 0.
	if (int16_t font = GetMacFontNumber(fFontName))
		ioBag.SetLong("Font", font);
	ioBag.SetString("FontName", fFontName);
	ioBag.SetLong("FontSize", fFontSize);
	ioBag.SetLong("FontStyle", fStyle);
	ioBag.SetBool("FontDefined", HasFlag(kTreeItemOwnFontName));
	ioBag.SetBool("FontSizeDefined", HasFlag(kTreeItemOwnFontSize));
	ioBag.SetBool("FontStyleDefined", HasFlag(kTreeItemOwnStyle));
	ioBag.SetLong("IconID", fIconReference);
	ioBag.SetLong("SelectedIconID", fSelectedIconReference);
	ioBag.SetLong("TreeItemRef", fReference);
	ioBag.SetBool("IsSelectable", HasFlag(kTreeItemSelectable));
	ioBag.SetBool("IsEditable", HasFlag(kTreeItemEditable));
	ioBag.SetBool("IsCollapsedByDefault", HasFlag(kTreeItemCollapsed));
	ioBag.SetBool("IsFakeParenthood", HasFlag(kTreeItemForceExpandMark));
	ioBag.SetBool("IsExclusiveExpandable", HasFlag(kTreeItemExclusiveExpansion));
	ioBag.SetBool("IsHideCollapseExpand", HasFlag(kTreeItemHideExpandMark));
	ioBag.SetBool("IsCollapseExpandOnFullItem", HasFlag(kTreeItemClickExpands));
	ioBag.SetBool("IsSelectOnCollapseExpand", HasFlag(kTreeItemSelectOnExpansion));
	// The state in a view is separate from the item's default and is written only when a view is
	// given; the reader prefers it.
	if (inView)
		ioBag.SetBool("IsCollapsed", inView->IsItemShownCollapsed(this));
	if (fBag)
		ioBag.AddElement("CustomData", VRefPtr<VValueBag>(fBag->Clone(), false).Get());
	if (HasChildren())
		fSublist->WriteToLegacyBag(*ioBag.AddNewElement("Tree"), inView);
}

bool VTreeItem::ReadFromLegacyBag(const VValueBag& inBag)
{
	return ReadFromLegacyBagAt(inBag, 1);
}

// Overwrites an existing item. Plain numbers fall back to 0 when their key is missing, while most
// flags keep their present state.
bool VTreeItem::ReadFromLegacyBagAt(const VValueBag& inBag, int32_t inDepth)
{
	inBag.GetString("String", fText);
	fFontSize = inBag.GetLongOrDefault("FontSize", 0);
	fStyle = inBag.GetLongOrDefault("FontStyle", 0);
	VString fontName;
	// The font number is a fallback for descriptions without "FontName". If neither gives a font,
	// the item's name is left as it is.
	if (inBag.GetString("FontName", fontName)) {
		fFontName = fontName;
	} else {
		ulmo::sLONG number = inBag.GetLongOrDefault("Font", 0);
		if (number != 0)
			fFontName = GetMacFontName(int16_t(number));
	}
	// Changes a flag only if the key is there, so an older description with fewer keys leaves the
	// remaining flags alone.
	auto readFlag = [&](const char* inKey, uint16_t inFlag) {
		bool on = false;
		if (inBag.GetBool(inKey, on))
			SetFlag(inFlag, on);
	};
	bool fontDefined = false;
	// This flag is only ever switched on here, and it needs a font name, so it has to follow the
	// reading of the name above.
	if (inBag.GetBool("FontDefined", fontDefined) && fontDefined && !fFontName.IsEmpty())
		SetFlag(kTreeItemOwnFontName, true);
	readFlag("FontSizeDefined", kTreeItemOwnFontSize);
	readFlag("FontStyleDefined", kTreeItemOwnStyle);
	fIconReference = inBag.GetLongOrDefault("IconID", 0);
	fSelectedIconReference = inBag.GetLongOrDefault("SelectedIconID", 0);
	fReference = inBag.GetLongOrDefault("TreeItemRef", 0);
	readFlag("IsSelectable", kTreeItemSelectable);
	readFlag("IsEditable", kTreeItemEditable);
	bool collapsed = false;
	// An actual collapsed state wins over the default one. Both end up in the same flag, so only
	// one may be applied.
	if (inBag.GetBool("IsCollapsed", collapsed))
		SetFlag(kTreeItemCollapsed, collapsed);
	else
		readFlag("IsCollapsedByDefault", kTreeItemCollapsed);
	readFlag("IsFakeParenthood", kTreeItemForceExpandMark);
	readFlag("IsExclusiveExpandable", kTreeItemExclusiveExpansion);
	readFlag("IsHideCollapseExpand", kTreeItemHideExpandMark);
	readFlag("IsCollapseExpandOnFullItem", kTreeItemClickExpands);
	bool selectOn = false;
	if (inBag.GetBool("IsSelectOnCollapseExpand", selectOn)) {
		SetFlag(kTreeItemSelectOnExpansion, selectOn);
		// The key's presence is enough to turn on expansion by double click, even when its own
		// value is false.
		SetFlag(kTreeItemDoubleClickExpands, true);
	}
	if (inBag.GetElementsCount("CustomData") > 0)
		SetBag(inBag.GetNthElement("CustomData", 1));
	else
		SetBag(nullptr);
	if (inBag.GetElementsCount("Tree") > 0) {
		// The limit is tested before GetSublist is called, so a description that is too deep is
		// refused without touching the item's sub-list.
		if (inDepth >= kMaxTreeNesting)
			return false;
		VRefPtr<VTree> sublist = GetSublist();
		if (sublist && !sublist->ReadFromLegacyBagAt(*inBag.GetNthElement("Tree", 1), inDepth + 1))
			return false;
	}
	// The proxy is made from the icon number read above; with a number of 0 the present proxy is
	// kept.
	if (fIconReference != 0)
		fIconProxy.reset(MakeIconProxy(fDatabase, fIconReference));
	// Comes last, so the change is announced once and only after a complete read.
	NotifyChanged();
	return true;
}

// --- JSON

void VTree::WriteToJSON(VJSONValue& outValue) const
{
	VRefPtr<VJSONObject> object(new VJSONObject, false);
	if (IsLineHeightDefined())
		object->SetPropertyAsLong("lineHeight", GetLineHeight());
	if (IsEditableDefined())
		object->SetPropertyAsBool("editable", IsEditable());
	object->SetPropertyAsLong("customDataInteger", fCustomDataValue);
	// A list without items has no "items" property, which the reader accepts as a list with
	// nothing to add.
	if (HasItems()) {
		VRefPtr<VJSONArray> items(new VJSONArray, false);
		for (VTreeItem* item : *fItems) {
			VJSONValue element;
			item->WriteToJSON(element);
			items->Push(std::move(element));
		}
		object->SetProperty("items", VJSONValue(items.Get()));
	}
	outValue.SetObject(object.Get());
}

bool VTree::ReadFromJSON(const VJSONValue& inValue)
{
	return ReadFromJSONAt(inValue, 1);
}

// Takes a list object or a bare array of items. Any other value succeeds and changes nothing, so
// false comes only from the nesting limit.
bool VTree::ReadFromJSONAt(const VJSONValue& inValue, int32_t inDepth)
{
	if (inDepth > kMaxTreeNesting)
		return false;
	const VJSONArray* items = inValue.GetArray();
	if (const VJSONObject* object = inValue.GetObject()) {
		VJSONValue lineHeight = object->GetProperty("lineHeight");
		// The test is made on the truncated number: 18.7 sets 18, but 0.4 becomes 0 and is
		// ignored.
		if (lineHeight.IsNumber() && JSONTruncatedInt(lineHeight.GetNumber()) != 0)
			SetLineHeight(JSONTruncatedInt(lineHeight.GetNumber()));
		bool editable = false;
		if (object->GetPropertyAsBool("editable", editable))
			VTreeSynchronizableData::SetEditable(editable);
		VJSONValue custom = object->GetProperty("customDataInteger");
		if (custom.IsNumber())
			fCustomDataValue = JSONTruncatedInt(custom.GetNumber());
		// An object's "items" replaces the array looked up above; if it isn't an array, items
		// becomes null and only the properties are taken.
		items = object->GetProperty("items").GetArray();
	}
	if (!items)
		return true;
	for (const VJSONValue& element : *items) {
		VRefPtr<VTreeItem> item = InsertNewEmptyItem(0);
		if (!item->ReadFromJSONAt(element, inDepth))
			return false;
	}
	return true;
}

// Covers text, reference number, editability and sub-list only; fonts, icons, custom data and the
// other flags don't survive a round trip through JSON.
void VTreeItem::WriteToJSON(VJSONValue& outValue) const
{
	VRefPtr<VJSONObject> object(new VJSONObject, false);
	object->SetPropertyAsString("text", fText);
	object->SetPropertyAsLong("ref", fReference);
	object->SetPropertyAsBool("editable", IsEditable());
	if (HasChildren()) {
		VJSONValue sub;
		fSublist->WriteToJSON(sub);
		object->SetProperty("subTree", std::move(sub));
	}
	outValue.SetObject(object.Get());
}

bool VTreeItem::ReadFromJSON(const VJSONValue& inValue)
{
	return ReadFromJSONAt(inValue, 1);
}

bool VTreeItem::ReadFromJSONAt(const VJSONValue& inValue, int32_t inDepth)
{
	const VJSONObject* object = inValue.GetObject();
	// A bare value becomes an editable item with that value as its text, so ["Red", "Blue"]
	// describes two items. Their reference numbers are not touched.
	if (!object) {
		VString text;
		inValue.GetString(text);
		fText = text;
		SetEditable(true);
		return true;
	}
	VString text;
	object->GetPropertyAsString("text", text);
	fText = text;
	VJSONValue reference = object->GetProperty("ref");
	if (reference.IsNumber())
		fReference = JSONTruncatedInt(reference.GetNumber());
	bool editable = false;
	if (object->GetPropertyAsBool("editable", editable))
		SetEditable(editable);
	VJSONValue sub = object->GetProperty("subTree");
	if (!sub.IsUndefined()) {
		// An item at depth kMaxTreeNesting may not have a sub-list, because that list would stand
		// one level beyond the limit.
		if (inDepth >= kMaxTreeNesting)
			return false;
		VRefPtr<VTree> sublist = GetSublist();
		if (sublist && !sublist->ReadFromJSONAt(sub, inDepth + 1))
			return false;
	}
	return true;
}

// Menu trees and items over the hierarchical list: attributes and their defaults, change
// stamps, title metacharacters, the bag and JSON forms with the older forms brought up to
// date, and the registry's references.

#include "forms/menus/VTreeMenu.h"
#include "forms/menus/VTreeMenuItem.h"
#include "forms/menus/VTreeMenuManager.h"

#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VJSONWriter.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VPtrStream.h"
#include "platform/paint/VPictureProxyCache.h"
#include "resources/VQzPictureProxy.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeItem.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

VRefPtr<VTreeMenuItem> Item(VTreeMenu& ioMenu, sLONG inPosition, bool inVisibleOnly = false)
{
	return VRefPtr<VTreeMenuItem>(ioMenu.GetItem(inPosition, inVisibleOnly), false);
}

VRefPtr<VTreeMenuItem> Insert(VTreeMenu& ioMenu, const char* inTitle, sLONG inPosition = 0, bool inParse = false)
{
	return VRefPtr<VTreeMenuItem>(ioMenu.InsertNewItem(VString(inTitle), inPosition, inParse), false);
}

VJSONValue ParseJSON(const char* inText)
{
	VJSONValue value;
	EXPECT_EQ(VJSONImporter::ParseUTF8(inText, value), VE_OK);
	return value;
}

std::string Stringify(const VJSONValue& inValue)
{
	VString text;
	EXPECT_EQ(inValue.Stringify(text), VE_OK);
	return text.ToUTF8();
}

} // namespace

TEST(VTreeMenuItem, DefaultsAndAttributes)
{
	VRefPtr<VTreeMenu> menu = NewTreeMenu(nullptr);
	VRefPtr<VTreeMenuItem> item = Insert(*menu, "Open");
	EXPECT_TRUE(item->IsEnabled());
	EXPECT_TRUE(item->IsCheckable());
	EXPECT_EQ(item->GetChecked(), 0);
	EXPECT_FALSE(item->IsSeparator());
	EXPECT_TRUE(item->IsVisible());
	EXPECT_TRUE(item->IsUniform());
	EXPECT_EQ(item->GetStyle(), 0);
	EXPECT_NE(item->GetStamp(), 0) << "a new item's defaults take stamps";

	// Missing keys read as enabled, visible and uniform; 2 in any of them reads as false.
	item->GetListItem()->SetBag(nullptr);
	EXPECT_TRUE(item->IsEnabled() && item->IsVisible() && item->IsUniform());
	VValueBag& bag = item->GetListItem()->RetainedBag();
	bag.SetLong("Qz_enable", 2);
	bag.SetLong("Qz_visible", 2);
	bag.SetLong("Qz_uniform", 2);
	EXPECT_FALSE(item->IsEnabled() || item->IsVisible() || item->IsUniform());

	item->SetShortcutKey(VString("K"));
	VString key;
	item->GetShortcutKey(key);
	EXPECT_EQ(key.ToUTF8(), "K");
	sLONG older = -1;
	EXPECT_TRUE(item->GetListItem()->GetBag()->GetLong("Qz_key", older));
	EXPECT_EQ(older, 0);
	VRefPtr<VTreeMenuItem> keyed = Insert(*menu, "Keyed");
	keyed->GetListItem()->RetainedBag().SetLong("Qz_key", 75);
	key.Clear();
	keyed->GetShortcutKey(key);
	EXPECT_EQ(key.ToUTF8(), "K");

	// "Qz_visible" of an item without a submenu is not tracked.
	const int32_t stamp = item->GetStamp();
	item->SetModifiedFlag(false);
	item->SetVisible(0);
	EXPECT_FALSE(item->IsVisible());
	EXPECT_FALSE(item->IsModified());
	EXPECT_EQ(item->GetStamp(), stamp);
}

TEST(VTreeMenuItem, TitleMetacharacters)
{
	VRefPtr<VTreeMenu> menu = NewTreeMenu(nullptr);
	VRefPtr<VTreeMenuItem> shortcut = Insert(*menu, "<BSave/S", 0, true);
	EXPECT_EQ(shortcut->GetTitle().ToUTF8(), "Save");
	EXPECT_EQ(shortcut->GetStyle(), 1);
	VString key;
	shortcut->GetShortcutKey(key);
	EXPECT_EQ(key.ToUTF8(), "S");
	EXPECT_EQ(shortcut->GetModifiers(), kMenuModifierAccelerator);

	VRefPtr<VTreeMenuItem> separator = Insert(*menu, "(-", 0, true);
	EXPECT_TRUE(separator->GetTitle().IsEmpty());
	EXPECT_TRUE(separator->IsSeparator());

	VRefPtr<VTreeMenuItem> marked = Insert(*menu, "(!xDone", 0, true);
	EXPECT_EQ(marked->GetTitle().ToUTF8(), "Done");
	EXPECT_FALSE(marked->IsEnabled());
	EXPECT_EQ(marked->GetChecked(), 1);

	VString raw;
	raw.AppendUniChar(1);
	raw += VString("(-<B/K");
	VRefPtr<VTreeMenuItem> literal = Insert(*menu, "", 0, false);
	literal->SetTitle(raw, true);
	EXPECT_EQ(literal->GetTitle().ToUTF8(), "(-<B/K") << "a leading code 1 keeps the rest as it is";
	EXPECT_FALSE(literal->IsSeparator());
}

TEST(VTreeMenu, ItemsPositionsAndChanges)
{
	VRefPtr<VTreeMenu> menu = NewTreeMenu(nullptr);
	Insert(*menu, "A");
	Insert(*menu, "B", 9);
	Insert(*menu, "C", 0);
	Insert(*menu, "Z", 1);
	ASSERT_EQ(menu->CountItems(), 4);
	const char* order[] = { "Z", "A", "B", "C" };
	for (sLONG i = 1; i <= 4; ++i)
		EXPECT_EQ(Item(*menu, i)->GetTitle().ToUTF8(), order[i - 1]);
	EXPECT_EQ(menu->GetItemPosition(Item(*menu, 3).Get()), 3);

	// Hidden items are skipped when only the shown ones count.
	Item(*menu, 2)->SetVisible(0);
	EXPECT_EQ(Item(*menu, 2, true)->GetTitle().ToUTF8(), "B");
	EXPECT_EQ(Item(*menu, 4, true), nullptr);

	// Attribute setters leave the change state alone; a delete of nothing still counts.
	menu->SetModified(false);
	const int32_t stamp = menu->GetNewestStamp();
	menu->SetID(7);
	menu->SetDistantID(32001);
	EXPECT_FALSE(menu->IsModified());
	menu->DeleteItem(5);
	EXPECT_EQ(menu->CountItems(), 4);
	EXPECT_TRUE(menu->IsModified());
	EXPECT_GT(menu->GetNewestStamp(), stamp);
	menu->DeleteItem(1);
	EXPECT_EQ(Item(*menu, 1)->GetTitle().ToUTF8(), "A");
	EXPECT_EQ(VTreeMenuManager::ResolveItemNumber(menu.Get(), -1), 0) << "nothing was inserted through the manager";
	EXPECT_EQ(VTreeMenuManager::ResolveItemNumber(menu.Get(), 2), 2);
}

TEST(VTreeMenu, CopiesShareOrCopyTheirItems)
{
	VRefPtr<VTreeMenu> source = NewTreeMenu(nullptr);
	Insert(*source, "One");
	source->SetDistantName(VString("Source"));
	VRefPtr<VTreeMenu> shared = NewTreeMenuCopy(source.Get(), true, false, false, nullptr);
	VRefPtr<VTreeMenu> copied = NewTreeMenuCopy(source.Get(), false, true, true, nullptr);
	EXPECT_EQ(Item(*shared, 1).Get(), Item(*source, 1).Get());
	EXPECT_NE(Item(*copied, 1).Get(), Item(*source, 1).Get());
	Item(*copied, 1)->SetTitle(VString("Changed"), false);
	EXPECT_EQ(Item(*source, 1)->GetTitle().ToUTF8(), "One");
	EXPECT_EQ(copied->GetDistantName().ToUTF8(), "Source");
	EXPECT_EQ(copied->GetSourceReference(), source->GetReference());
	EXPECT_NE(copied->GetReference(), source->GetReference());
}

TEST(VTreeMenu, BagFormRoundTripAndOlderForms)
{
	VRefPtr<VTreeMenu> menu = NewTreeMenu(nullptr);
	menu->SetDistantID(32002);
	menu->SetDistantName(VString("Tools"));
	menu->SetCustomDataLong(9);
	VRefPtr<VTreeMenuItem> report = Insert(*menu, "Report");
	report->SetMethodName(VString("Shop_report"));
	report->SetShortcutKey(VString("R"));
	VRefPtr<VTreeMenuItem> quit = Insert(*menu, "Quit");
	quit->SetStandardActionName(VString("quit"));
	VRefPtr<VValueBag> bag(new VValueBag, false);
	menu->SaveToBag(*bag);

	VRefPtr<VTreeMenu> loaded = NewTreeMenu(nullptr);
	Insert(*loaded, "Kept");
	loaded->LoadFromBag(*bag, true);
	ASSERT_EQ(loaded->CountItems(), 3) << "loaded items come after those there";
	EXPECT_EQ(loaded->GetDistantID(), 32002);
	EXPECT_EQ(loaded->GetDistantName().ToUTF8(), "Tools");
	EXPECT_EQ(loaded->GetCustomDataLong(), 9);
	VString text;
	Item(*loaded, 2)->GetMethodName(text);
	EXPECT_EQ(text.ToUTF8(), "Shop_report");
	EXPECT_NE(Item(*loaded, 2)->GetListItem()->GetReference(), report->GetListItem()->GetReference());
	// The saved bag carries the older code of an action that has one.
	EXPECT_EQ(Item(*loaded, 3)->GetStandardActionCode(), 27);

	// Older items: a code without a name gets the name, a name present stays; small access
	// groups move 15000 away from zero.
	struct Older {
		sLONG fCode;
		const char* fName;
		sLONG fGroup;
		const char* fWantName;
		sLONG fWantGroup;
	};
	const Older cases[] = { { 27, nullptr, 5, "quit", 15005 }, { 19, "paste", -5, "paste", -15005 }, { 0, nullptr, 15001, "", 15001 }, { 99, nullptr, 0, "", 0 } };
	for (const Older& c : cases) {
		VRefPtr<VValueBag> itemBag(new VValueBag, false);
		itemBag->SetString("String", VString("Old"));
		VValueBag* attributes = itemBag->AddNewElement("CustomData");
		if (c.fCode)
			attributes->SetLong("Qz_standard_action", c.fCode);
		if (c.fName)
			attributes->SetString("Qz_standard_action_name", VString(c.fName));
		attributes->SetLong("Qz_access_group", c.fGroup);
		itemBag->SetLong("IconID", 12);
		VRefPtr<VTreeMenuItem> item = NewTreeMenuItem(nullptr);
		item->LoadFromBag(*itemBag, false);
		VString name;
		item->GetStandardActionName(name);
		EXPECT_EQ(name.ToUTF8(), c.fWantName) << c.fCode;
		EXPECT_EQ(item->GetAccessGroup(), c.fWantGroup) << c.fGroup;
		EXPECT_EQ(item->GetToolbarIconID(), 12);
		// The conversions change the item's copy, never the bag it was loaded from.
		EXPECT_EQ(attributes->GetLongOrDefault("Qz_access_group", 0), c.fGroup);
		EXPECT_EQ(attributes->AttributeExists("Qz_standard_action_name"), c.fName != nullptr);
	}

	// A loaded item has the stored attributes and no defaults of a new item mixed in.
	{
		VRefPtr<VValueBag> menuBag(new VValueBag, false);
		VValueBag* itemBag = menuBag->AddNewElement("MenuItem");
		itemBag->SetString("String", VString("Stored"));
		itemBag->AddNewElement("CustomData")->SetLong("Qz_enable", 0);
		VRefPtr<VTreeMenu> stored = NewTreeMenu(nullptr);
		stored->LoadFromBag(*menuBag, true);
		ASSERT_EQ(stored->CountItems(), 1);
		EXPECT_FALSE(Item(*stored, 1)->IsEnabled());
		EXPECT_FALSE(Item(*stored, 1)->IsCheckable()) << "a new item is checkable; a stored one only when it says so";
		EXPECT_TRUE(Item(*stored, 1)->IsModified());
		Item(*stored, 1)->SetEnabled(true);
		EXPECT_EQ(itemBag->GetNthElement("CustomData", 1)->GetLongOrDefault("Qz_enable", 1), 0);
	}

	// "Font": the Mac number of a font the table knows, written beside the name; read only
	// when the name is missing.
	report->GetListItem()->SetFontName(VString("Geneva"));
	quit->GetListItem()->SetFontName(VString("No Such Font"));
	VValueBag reportBag, quitBag;
	report->SaveToBag(reportBag);
	quit->SaveToBag(quitBag);
	EXPECT_EQ(reportBag.GetLongOrDefault("Font", 0), 3);
	EXPECT_FALSE(quitBag.AttributeExists("Font")) << "a font the table does not know has no number";
	struct FontCase {
		const char* fName;
		sLONG fNumber;
		const char* fWant;
	};
	const FontCase fonts[] = { { nullptr, 22, "Courier" }, { "Monaco", 22, "Monaco" }, { nullptr, 0, "" } };
	for (const FontCase& c : fonts) {
		VValueBag itemBag;
		itemBag.SetString("String", VString("Old"));
		if (c.fName)
			itemBag.SetString("FontName", VString(c.fName));
		if (c.fNumber)
			itemBag.SetLong("Font", c.fNumber);
		VRefPtr<VTreeMenuItem> item = NewTreeMenuItem(nullptr);
		item->LoadFromBag(itemBag, false);
		EXPECT_EQ(item->GetListItem()->GetFontName().ToUTF8(), c.fWant) << c.fNumber;
	}
}

// An item's stored names are matched whole (case and length count), values of another kind
// are converted as a keyed read converts them, and the toolbar icon wins over the older icon
// number whatever the order.
TEST(VTreeMenu, LoadedItemsMatchStoredNamesWholeAndConvertValues)
{
	struct Case {
		const char* fWhat;
		std::function<void(VValueBag&)> fFill;
		const char* fTitle;
		const char* fFont;
		sLONG fSize;
		sLONG fStyle;
		sLONG fIcon;
	};
	const Case cases[] = {
		{ "as written", [](VValueBag& b) { b.SetString("String", VString("Open")); b.SetString("FontName", VString("Monaco")); b.SetLong("FontSize", 10); b.SetLong("FontStyle", 1); b.SetLong("ToolbarIconID", 4); }, "Open", "Monaco", 10, 1, 4 },
		{ "other kinds", [](VValueBag& b) { b.SetLong("String", 12); b.SetString("FontSize", VString("9")); b.SetString("FontStyle", VString("2")); b.SetString("IconID", VString("7")); }, "12", "", 9, 2, 7 },
		{ "near names", [](VValueBag& b) { b.SetString("string", VString("x")); b.SetString("FontNam", VString("Monaco")); b.SetLong("FontSizes", 10); b.SetLong("Fontstyle", 1); b.SetLong("ToolbarIconId", 4); }, "", "", 0, 0, 0 },
		{ "icons either order", [](VValueBag& b) { b.SetLong("IconID", 3); b.SetLong("ToolbarIconID", 5); b.SetLong("Font", 22); }, "", "Courier", 0, 0, 5 },
		{ "older icon only", [](VValueBag& b) { b.SetLong("ToolbarIconID", 0); b.SetLong("IconID", 6); }, "", "", 0, 0, 6 },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fWhat);
		VValueBag itemBag;
		c.fFill(itemBag);
		VRefPtr<VTreeMenuItem> item = NewTreeMenuItem(nullptr);
		item->LoadFromBag(itemBag, false);
		EXPECT_EQ(item->GetTitle().ToUTF8(), c.fTitle);
		EXPECT_EQ(item->GetListItem()->GetFontName().ToUTF8(), c.fFont);
		EXPECT_EQ(item->GetListItem()->GetFontSize(), c.fSize);
		EXPECT_EQ(item->GetListItem()->GetStyle(), c.fStyle);
		EXPECT_EQ(item->GetToolbarIconID(), c.fIcon);
	}
}

// Loading from a bag the caller gives up takes the stored attributes instead of copying
// them: the menu is the one a copying load makes.
TEST(VTreeMenu, LoadingFromAGivenUpBagTakesItsAttributes)
{
	VRefPtr<VTreeMenu> menu = NewTreeMenu(nullptr);
	menu->SetDistantName(VString("Tools"));
	VRefPtr<VTreeMenuItem> report = Insert(*menu, "Report");
	report->SetMethodName(VString("Shop_report"));
	report->SetShortcutKey(VString("R"));
	VRefPtr<VValueBag> bag(new VValueBag, false);
	menu->SaveToBag(*bag);
	VValueBag* older = bag->AddNewElement("MenuItem");
	older->SetString("String", VString("Old"));
	VValueBag* olderAttributes = older->AddNewElement("CustomData");
	olderAttributes->SetLong("Qz_standard_action", 27);
	olderAttributes->SetLong("Qz_access_group", 5);
	VRefPtr<VValueBag> kept(bag->Clone(), false);

	VRefPtr<VTreeMenu> copied = NewTreeMenu(nullptr);
	copied->LoadFromBag(*kept, true);
	VRefPtr<VTreeMenu> taken = NewTreeMenu(nullptr);
	taken->LoadFromBag(std::move(*bag), true);
	VValueBag copiedBag, takenBag;
	copied->SaveToBag(copiedBag);
	taken->SaveToBag(takenBag);
	VString copiedXML, takenXML;
	copiedBag.DumpXML(copiedXML, VString("menu"), false);
	takenBag.DumpXML(takenXML, VString("menu"), false);
	EXPECT_EQ(takenXML.ToUTF8(), copiedXML.ToUTF8());
	ASSERT_EQ(taken->CountItems(), 2);
	EXPECT_EQ(taken->GetDistantName().ToUTF8(), "Tools");
	VString text;
	Item(*taken, 1)->GetMethodName(text);
	EXPECT_EQ(text.ToUTF8(), "Shop_report");
	Item(*taken, 2)->GetStandardActionName(text);
	EXPECT_EQ(text.ToUTF8(), "quit");
	EXPECT_EQ(Item(*taken, 2)->GetAccessGroup(), 15005);
	// The given-up bag's attribute bags became the items' own, not copied, and it holds them
	// no more; the copied one's are as they were.
	EXPECT_EQ(Item(*taken, 2)->GetListItem()->GetBag(), olderAttributes);
	EXPECT_EQ(bag->GetNthElement("MenuItem", 1)->GetNthElement("CustomData", 1), nullptr);
	EXPECT_EQ(bag->GetNthElement("MenuItem", 2)->GetNthElement("CustomData", 1), nullptr);
	EXPECT_EQ(kept->GetNthElement("MenuItem", 2)->GetNthElement("CustomData", 1)->GetLongOrDefault("Qz_access_group", 0), 5);
}

namespace {

struct StreamForms {
	std::string fDirect; // written straight, as the stored menus are
	std::string fViaBag; // SaveToBag's bag written
	VError fDirectError = VE_OK;
	VError fBagError = VE_OK;
};

// Both stream forms of a menu, each from a menu of its own made alike (writing may make
// an item's sub-menu its own copy). Errors leave the bytes empty.
StreamForms BothStreamForms(const std::function<VRefPtr<VTreeMenu>()>& inMake)
{
	StreamForms forms;
	auto bytesOf = [](VPtrStream& inStream, VError inError) {
		return inError == VE_OK ? std::string(static_cast<const char*>(inStream.GetDataPtr()), inStream.GetDataSize()) : std::string();
	};
	VPtrStream direct;
	forms.fDirectError = direct.OpenWriting();
	if (forms.fDirectError == VE_OK)
		forms.fDirectError = inMake()->WriteBagToStream(&direct);
	(void)direct.CloseWriting();
	forms.fDirect = bytesOf(direct, forms.fDirectError);
	VValueBag bag;
	inMake()->SaveToBag(bag);
	VPtrStream viaBag;
	forms.fBagError = viaBag.OpenWriting();
	if (forms.fBagError == VE_OK)
		forms.fBagError = bag.WriteToStream(&viaBag);
	(void)viaBag.CloseWriting();
	forms.fViaBag = bytesOf(viaBag, forms.fBagError);
	return forms;
}

} // namespace

// The stored menus are written straight from the tree: byte for byte the stream of the bag
// SaveToBag gives, for every kind of item the bag form carries.
TEST(VTreeMenu, StreamWrittenStraightIsTheBagFormsStream)
{
	const char* xml = R"(<menus>
  <Menu CustomDataLong="7"><CustomData DistantID="32001" DistantName="File" Extra="x &amp; y"/>
    <MenuItem String="Plain"/>
    <MenuItem String="Fonts" FontName="Geneva" FontSize="12" FontStyle="3"><CustomData Qz_access_group="5"/></MenuItem>
    <MenuItem String="Number only" Font="22"/>
    <MenuItem String="Unknown" FontName="No Such Font" Font="99999"/>
    <MenuItem String="Icons" IconID="12" SelectedIconID="4"><CustomData Qz_enable="1"/></MenuItem>
    <MenuItem String="Toolbar" ToolbarIconID="8" IconID="3"/>
    <MenuItem String="Named"><CustomData Qz_standard_action_name="quit" Qz_key_string="Q" Qz_modifiers="4"/></MenuItem>
    <MenuItem String="Coded"><CustomData Qz_standard_action="27" Qz_access_group="-3"/></MenuItem>
    <MenuItem String="Both"><CustomData Qz_standard_action_name="copy" Qz_standard_action="1"/></MenuItem>
    <MenuItem String="Not an action"><CustomData Qz_standard_action_name="nosuchaction"/></MenuItem>
    <MenuItem String="Linked"><CustomData DistantChildrenID="32002"/></MenuItem>
    <MenuItem String="Inline"><CustomData Qz_enable="1"/>
      <Menu CustomDataLong="2"><CustomData DistantName="Sub"/>
        <MenuItem String="Deep"><Menu><MenuItem String="Deeper"><CustomData Qz_proc_name="M"/></MenuItem></Menu></MenuItem>
      </Menu>
    </MenuItem>
    <MenuItem String="Linked and inline"><CustomData DistantChildrenID="32003"/><Menu><MenuItem String="Never"/></Menu></MenuItem>
    <MenuItem String="Nested attributes"><CustomData Qz_item_ref="p"><Note text="kept">body</Note><Note/></CustomData></MenuItem>
    <MenuItem>text of an item</MenuItem>
  </Menu>
  <Menu/>
  <Menu><MenuItem String="No menu attributes"/></Menu>
  <Menu><CustomData DistantID="32009"/></Menu>
</menus>)";
	VValueBag source;
	ASSERT_EQ(source.LoadFromXML(VString(xml), VString("menus")), VE_OK);
	std::vector<std::function<VRefPtr<VTreeMenu>()>> makers;
	for (VIndex i = 1; i <= source.GetElementsCount("Menu"); ++i) {
		makers.push_back([&source, i] {
			VRefPtr<VTreeMenu> menu = NewTreeMenu(nullptr);
			menu->LoadFromBag(*source.GetNthElement("Menu", i), true);
			return menu;
		});
	}
	// Built in code: values of other kinds, an icon, a sub-menu given, an empty menu.
	VPicture picture;
	const uBYTE pictureBytes[] = { 1, 2, 3 };
	picture.EncapsulateBlob(pictureBytes, sizeof(pictureBytes));
	VQzPictureProxy fixed(picture);
	makers.push_back([&fixed] {
		VRefPtr<VTreeMenu> built = NewTreeMenu(nullptr);
		built->SetCustomDataLong(-4);
		VRefPtr<VTreeMenuItem> kinds = Insert(*built, "Kinds");
		kinds->SetAttribute(VString("real"), VReal(2.5));
		kinds->SetAttribute(VString("flag"), VBoolean(true));
		kinds->SetAttribute(VString("a name longer than twenty-four bytes"), VString("\u00e9\u20ac"));
		Insert(*built, "Icon")->SetIconProxy(&fixed);
		VRefPtr<VTreeMenu> sub = NewTreeMenu(nullptr);
		Insert(*sub, "In the sub-menu")->SetMethodName(VString("Sub_method"));
		Insert(*built, "Sub")->SetSubMenu(sub.Get());
		return built;
	});
	makers.push_back([] { return NewTreeMenu(nullptr); });
	// A copy over the list of a menu with sub-menus, as a menu is stored again: its items
	// wrap their sub-menus while being written, which rewires their attributes.
	makers.push_back([&makers] {
		VRefPtr<VTreeMenu> source = makers[0]();
		return NewTreeMenuFromList(source->GetList(), false, nullptr);
	});
	makers.push_back([] {
		VRefPtr<VTreeMenu> source = NewTreeMenu(nullptr);
		VRefPtr<VTreeMenu> sub = NewTreeMenu(nullptr);
		Insert(*sub, "Inner");
		VRefPtr<VTreeMenuItem> bare = Insert(*source, "Bare");
		bare->SetSubMenu(sub.Get());
		bare->GetListItem()->SetBag(nullptr);
		VRefPtr<VTreeMenu> sub2 = NewTreeMenu(nullptr);
		Insert(*sub2, "Inner 2");
		Insert(*source, "With attributes")->SetSubMenu(sub2.Get());
		return NewTreeMenuFromList(source->GetList(), false, nullptr);
	});
	// An item whose sub-menu is wrapped anew when written, holding a link meanwhile: the
	// attributes are stored as they were before the wrapping rewrote the link.
	makers.push_back([] {
		VRefPtr<VTreeMenu> menu = NewTreeMenu(nullptr);
		VRefPtr<VTreeMenu> sub = NewTreeMenu(nullptr);
		Insert(*sub, "Inner");
		VRefPtr<VTreeMenuItem> item = Insert(*menu, "Relinked");
		item->SetSubMenu(sub.Get());
		item->SetDistantChildrenID(32005);
		item->SetListItem(item->GetListItem());
		return menu;
	});

	for (size_t i = 0; i < makers.size(); ++i) {
		const StreamForms forms = BothStreamForms(makers[i]);
		ASSERT_EQ(forms.fDirectError, VE_OK) << i;
		ASSERT_EQ(forms.fBagError, VE_OK) << i;
		EXPECT_GT(forms.fDirect.size(), 8u) << i;
		EXPECT_EQ(forms.fDirect, forms.fViaBag) << "menu " << i;
	}
	// The written bytes read back as the bag form.
	const StreamForms first = BothStreamForms(makers[0]);
	VConstPtrStream reading(first.fDirect.data(), first.fDirect.size());
	ASSERT_EQ(reading.OpenReading(), VE_OK);
	VValueBag read;
	ASSERT_EQ(read.ReadFromStream(&reading), VE_OK);
	ASSERT_EQ(read.GetElementsCount("MenuItem"), 15);
	EXPECT_EQ(read.GetNthElement("MenuItem", 8)->GetNthElement("CustomData", 1)->GetLongOrDefault("Qz_standard_action", 0), 27);
	EXPECT_EQ(read.GetNthElement("MenuItem", 12)->GetNthElement("Menu", 1)->GetNthElement("MenuItem", 1)->GetElementsCount("Menu"), 1);
}

// Nesting past what a reader accepts is refused when written straight: the bag form drops
// the sub-menu bags too deep to add (the bag refuses them), so that stored menus lost their
// deepest levels without a word.
TEST(VTreeMenu, StreamWrittenStraightRefusesNestingTooDeep)
{
	for (const int levels : { 100, 140 }) {
		const StreamForms forms = BothStreamForms([levels] {
			VRefPtr<VTreeMenu> root = NewTreeMenu(nullptr);
			VRefPtr<VTreeMenu> menu = root;
			for (int i = 0; i < levels; ++i) {
				VRefPtr<VTreeMenu> sub = NewTreeMenu(nullptr);
				Insert(*menu, "Level")->SetSubMenu(sub.Get());
				menu = sub;
			}
			return root;
		});
		// Each nesting is two levels of the bag: the item and its "Menu".
		if (levels * 2 <= 256) {
			EXPECT_EQ(forms.fDirectError, VE_OK) << levels;
			EXPECT_EQ(forms.fDirect, forms.fViaBag) << levels;
		} else {
			EXPECT_EQ(forms.fDirectError, VE_VALUE_CANNOT_BE_SERIALIZED) << levels;
			EXPECT_TRUE(forms.fDirect.empty());
		}
	}
}

TEST(VTreeMenu, JSONForm)
{
	VRefPtr<VTreeMenu> menu = NewTreeMenu(nullptr);
	menu->LoadFromJSON(ParseJSON(R"({"id":3.9,"link":-2.5,"title":"Edit","items":[
		{"title":"Mixed","state":"mixed","link":4.9,"shortcutKey":"K","parameter":"p"},
		{"title":"Case","state":"Checked","fontWeight":"bold","fontStyle":"italic"},
		{"isSeparator":true,"enabled":false}]})"),
		true);
	EXPECT_EQ(menu->GetID(), 3);
	EXPECT_EQ(menu->GetDistantID(), -2);
	ASSERT_EQ(menu->CountItems(), 3);
	VRefPtr<VTreeMenuItem> mixed = Item(*menu, 1);
	EXPECT_EQ(mixed->GetChecked(), 2);
	EXPECT_EQ(mixed->GetDistantChildrenID(), 4);
	VString key;
	mixed->GetShortcutKey(key);
	EXPECT_TRUE(key.IsEmpty()) << "shortcuts are not read back";
	EXPECT_EQ(Item(*menu, 2)->GetChecked(), 0) << "state compares exactly";
	EXPECT_EQ(Item(*menu, 2)->GetStyle(), 3);

	menu->LoadFromJSON(ParseJSON(R"({"id":"7"})"), true);
	EXPECT_EQ(menu->GetID(), 3) << "an id given as text is ignored";
	VJSONValue written;
	Item(*menu, 2)->SaveToJSON(written);
	EXPECT_EQ(Stringify(written), R"({"title":"Case","fontStyle":"italic","fontWeight":"bold"})");
	Item(*menu, 3)->SaveToJSON(written);
	EXPECT_EQ(Stringify(written), R"({"isSeparator":true,"enabled":false})");
	VRefPtr<VTreeMenu> empty = NewTreeMenu(nullptr);
	empty->SaveToJSON(written);
	EXPECT_EQ(Stringify(written), R"({"items":[]})");
}

TEST(VTreeMenuManager, ReferencesInCreationOrder)
{
	VTreeMenuManager manager;
	EXPECT_EQ(manager.NewMenuReference().ToUTF8(), "|MR|000000000001");
	for (int i = 2; i < 12; ++i)
		(void)manager.NewMenuReference();
	EXPECT_EQ(manager.NewMenuReference().ToUTF8(), "|MR|000000000012");
	// Past 2^31 - 1 the counter goes on growing, with no negative texts.
	VTreeMenuManager late(int64_t(2147483647));
	EXPECT_EQ(late.NewMenuReference().ToUTF8(), "|MR|002147483648");
	VTreeMenuManager last(int64_t(999999999999));
	EXPECT_EQ(last.NewMenuReference().ToUTF8(), "|MR|1000000000000");
}

TEST(VTreeMenuManager, RegistryAndSlots)
{
	VTreeMenuManager* manager = GetTreeMenuManager();
	ASSERT_NE(manager, nullptr);
	VString reference;
	{
		VRefPtr<VTreeMenu> a = NewTreeMenu(nullptr);
		VRefPtr<VTreeMenu> b = NewTreeMenuCopy(a.Get(), false, false, false, nullptr);
		a->SetDistantID(41);
		b->SetDistantID(41);
		reference = a->GetReference();
		EXPECT_EQ(reference.GetLength(), 16);
		EXPECT_EQ(manager->FindMenuBar(reference), a.Get());
		EXPECT_LT(a->GetReference(), b->GetReference());
		VRefPtr<VTreeMenu> found;
		manager->FindMenuBarByID(found, 41);
		EXPECT_EQ(found.Get(), a.Get()) << "the oldest of the number";

		VTaskTreeMenuBar slot;
		slot.SetName(reference);
		EXPECT_EQ(slot.GetMenu(), a.Get());
		slot.SetNumber(0);
		EXPECT_TRUE(slot.GetName().IsEmpty()) << "the number empties the name";
		EXPECT_EQ(slot.GetMenu(), a.Get()) << "the menu stays";

		// By number in the process's bars: -1 the bar, 1..n its menus.
		VRefPtr<VTreeMenuItem> holder(a->InsertEmptyItem(0), false);
		VRefPtr<VTreeMenu> sub = NewTreeMenu(nullptr);
		holder->SetSubMenu(sub.Get());
		VProcessMenuBars& bars = manager->GetProcessMenuBars(777);
		bars.fProcessSource.SetName(reference);
		VRefPtr<VTreeMenu> resolved;
		manager->ResolveMenu(resolved, VString(), -1, 777);
		EXPECT_EQ(resolved.Get(), a.Get());
		manager->ResolveMenu(resolved, VString(), 1, 777);
		EXPECT_EQ(resolved.Get(), sub.Get());
		manager->ResolveMenu(resolved, VString(), 0, 777);
		EXPECT_EQ(resolved.Get(), nullptr);
		manager->ResolveMenu(resolved, b->GetReference(), -1, 777);
		EXPECT_EQ(resolved.Get(), b.Get()) << "a reference wins over the number";
		manager->ForgetProcess(777);
	}
	EXPECT_EQ(manager->FindMenuBar(reference), nullptr) << "a destroyed menu leaves the registry";
}

TEST(VTreeMenuManager, SecondRegistrationLeavesWithTheMenu)
{
	VTreeMenuManager* manager = GetTreeMenuManager();
	ASSERT_NE(manager, nullptr);
	const size_t before = manager->CountRegisteredMenus();
	VString own, second;
	{
		VRefPtr<VTreeMenu> menu = NewTreeMenu(nullptr);
		own = menu->GetReference();
		second = manager->RegisterMenu(menu.Get());
		EXPECT_NE(second, own) << "every registration gives a new reference";
		EXPECT_EQ(manager->FindMenuBar(second), menu.Get());
		EXPECT_EQ(manager->FindMenuBar(own), menu.Get());
		EXPECT_EQ(manager->CountRegisteredMenus(), before + 2);
	}
	EXPECT_EQ(manager->FindMenuBar(own), nullptr);
	EXPECT_EQ(manager->FindMenuBar(second), nullptr) << "no entry outlives the menu";
	EXPECT_EQ(manager->CountRegisteredMenus(), before);
}

TEST(VTreeMenuItem, IconProxyCopiedAndReferenced)
{
	VPicture picture;
	const uBYTE bytes[] = { 1, 2, 3 };
	picture.EncapsulateBlob(bytes, sizeof(bytes));
	VQzPictureProxy fixed(picture);
	VRefPtr<VTreeMenu> menu = NewTreeMenu(nullptr);
	VRefPtr<VTreeMenuItem> item = Insert(*menu, "Logo");
	const int32_t before = item->GetStamp();
	item->SetIconProxy(&fixed);
	ASSERT_NE(item->GetIconProxy(), nullptr);
	EXPECT_NE(item->GetIconProxy(), &fixed) << "the item keeps its own copy";
	EXPECT_TRUE(item->GetIconProxy()->GetPicture().HasSameData(picture));
	EXPECT_GT(item->GetStamp(), before);
	VString reference("stale");
	item->GetAttribute(VString("Qz_ItemIcon"), reference);
	EXPECT_TRUE(reference.IsEmpty()) << "written, empty: a fixed picture has no reference";
	// The same proxy again changes nothing; a copy of the item copies the icon.
	const int32_t stamp = item->GetStamp();
	item->SetIconProxy(item->GetIconProxy());
	EXPECT_EQ(item->GetStamp(), stamp);
	VRefPtr<VTreeMenuItem> copy = NewTreeMenuItemCopy(*item, false, false, nullptr);
	ASSERT_NE(copy->GetIconProxy(), nullptr);
	EXPECT_NE(copy->GetIconProxy(), item->GetIconProxy());

	// Through the manager: a copy for the caller while the picture is not empty, none after
	// the icon is removed.
	VTreeMenuManager* manager = GetTreeMenuManager();
	ASSERT_TRUE(manager);
	std::unique_ptr<VQzPictureProxy> got(manager->GetMenuItemIcon(menu->GetReference(), 0, 1, -1));
	ASSERT_TRUE(got);
	EXPECT_TRUE(got->GetPicture().HasSameData(picture));
	EXPECT_TRUE(manager->SetMenuItemIcon(menu->GetReference(), 0, 1, -1, nullptr));
	EXPECT_EQ(item->GetIconProxy(), nullptr);
	EXPECT_EQ(manager->GetMenuItemIcon(menu->GetReference(), 0, 1, -1), nullptr);
	VQzPictureProxy empty{ VPicture() };
	item->SetIconProxy(&empty);
	EXPECT_EQ(manager->GetMenuItemIcon(menu->GetReference(), 0, 1, -1), nullptr) << "an empty picture is no icon to give";
}

namespace {

// A cache of kind 1 that has no picture to load.
class VEmptyPictureCache : public VPictureProxyCache {
public:
	VEmptyPictureCache()
		: VPictureProxyCache(1)
	{}

protected:
	bool LoadPicture(const VPictureCacheKey&, VPicture&, uLONG8&) override { return false; }
};

} // namespace

TEST(VTreeMenu, MenuBarPictureKeptAndReferenced)
{
	VRefPtr<VPictureProxyCache> cache(new VEmptyPictureCache, false);
	VQzPictureProxy named(cache.Get(), VString("logo.png"), nullptr);
	VString expected;
	ASSERT_TRUE(named.GetPictureReference(expected, false));
	VRefPtr<VTreeMenu> menu = NewTreeMenu(nullptr);
	const int32_t before = menu->GetStamp();
	menu->SetMenuBarPicture(&named);
	ASSERT_NE(menu->GetMenuBarPicture(), nullptr);
	EXPECT_NE(menu->GetMenuBarPicture(), &named) << "the menu keeps its own copy";
	EXPECT_EQ(menu->GetMenuBarPictureReference(), expected);
	EXPECT_GT(menu->GetStamp(), before);
	EXPECT_TRUE(menu->IsModified());

	// The held proxy again: no stamp. A copy of the menu holds a copy of the picture.
	menu->SetModified(false);
	const int32_t stamp = menu->GetStamp();
	menu->SetMenuBarPicture(menu->GetMenuBarPicture());
	EXPECT_EQ(menu->GetStamp(), stamp);
	EXPECT_FALSE(menu->IsModified());
	VRefPtr<VTreeMenu> copy = NewTreeMenuCopy(menu.Get(), false, false, false, nullptr);
	ASSERT_NE(copy->GetMenuBarPicture(), nullptr);
	EXPECT_NE(copy->GetMenuBarPicture(), menu->GetMenuBarPicture());

	// A menu over a list whose reference gives no picture (no database, or outside its
	// folders) has none; the reference stays as stored.
	for (const char* stored : { "logo.png", "../../etc/passwd" }) {
		VRefPtr<VTreeMenu> source = NewTreeMenu(nullptr);
		source->GetList()->RetainedBag().SetString("Qz_menu_bar_picture", VString(stored));
		VRefPtr<VTreeMenu> loaded = NewTreeMenuFromList(source->GetList(), false, nullptr);
		EXPECT_EQ(loaded->GetMenuBarPicture(), nullptr) << stored;
		EXPECT_EQ(loaded->GetMenuBarPictureReference().ToUTF8(), stored);
	}

	// None: the attribute goes, with a new stamp.
	menu->SetMenuBarPicture(nullptr);
	EXPECT_EQ(menu->GetMenuBarPicture(), nullptr);
	EXPECT_FALSE(menu->GetList()->GetBag()->AttributeExists("Qz_menu_bar_picture"));
	EXPECT_GT(menu->GetStamp(), stamp);
}

TEST(VTreeMenuItem, MadeEmptyFromNoListItem)
{
	VRefPtr<VTreeMenuItem> fresh = NewTreeMenuItem(nullptr);
	VRefPtr<VTreeMenuItem> fromNone = NewTreeMenuItemFromListItem(nullptr, true, nullptr);
	ASSERT_TRUE(fresh && fromNone);
	EXPECT_NE(fresh->GetListItem(), nullptr);
	EXPECT_NE(fromNone->GetListItem(), nullptr) << "no list item: a new empty one, as NewTreeMenuItem";
	EXPECT_EQ(fromNone->IsEnabled(), fresh->IsEnabled());
	EXPECT_TRUE(fromNone->GetTitle().IsEmpty());
}

namespace {

// Every position's item, by title.
std::vector<std::string> Titles(VTreeMenu& ioMenu)
{
	std::vector<std::string> titles;
	for (sLONG position = 1; position <= ioMenu.CountItems(); ++position) {
		VRefPtr<VTreeMenuItem> item = Item(ioMenu, position);
		titles.push_back(item ? item->GetTitle().ToUTF8() : std::string("<none>"));
	}
	return titles;
}

} // namespace

// Items made, deleted and made again (their list items at addresses in any order) are each
// found at their position, as a list of titles kept beside says.
TEST(VTreeMenu, ItemsAreFoundAtTheirPositionsThroughInsertionsAndDeletions)
{
	VRefPtr<VTreeMenu> menu = NewTreeMenu(nullptr);
	std::vector<std::string> expected;
	uint32_t seed = 12345;
	auto next = [&seed](uint32_t inBound) {
		seed = seed * 1103515245u + 12345u;
		return (seed >> 8) % inBound;
	};
	for (int step = 0; step < 600; ++step) {
		if (!expected.empty() && next(3) == 0) {
			const size_t at = next(uint32_t(expected.size()));
			menu->DeleteItem(sLONG(at + 1));
			expected.erase(expected.begin() + long(at));
		} else {
			const size_t at = next(uint32_t(expected.size() + 1));
			const std::string title = "i" + std::to_string(step);
			Insert(*menu, title.c_str(), sLONG(at + 1));
			expected.insert(expected.begin() + long(at), title);
		}
	}
	ASSERT_GT(expected.size(), 100u);
	EXPECT_EQ(Titles(*menu), expected);
	// A copy maps its own items the same way.
	VRefPtr<VTreeMenu> copy = NewTreeMenuCopy(menu.Get(), false, true, false, nullptr);
	ASSERT_TRUE(copy);
	EXPECT_EQ(Titles(*copy), expected);
	for (sLONG position = 1; position <= copy->CountItems(); ++position)
		EXPECT_NE(Item(*copy, position).Get(), Item(*menu, position).Get());
}

// The stored menu bar list and the numbers handed out.

#include "../../database/application/DatabaseObjectFixture.h"

#include "forms/menus/VMenuList.h"
#include "forms/menus/VMenuServices.h"
#include "forms/menus/VTreeMenu.h"
#include "forms/menus/VTreeMenuItem.h"
#include "forms/menus/VTreeMenuManager.h"
#include "platform/base/VBlob.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VTime.h"
#include "resources/CPseudoResContainer.h"
#include "runtime/locks/VQzUserLockManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>

using namespace ulmo;

TEST(VMenuList, StoredBarListIsCheckedAgainstItsSize)
{
	// fCount is what the output holds after the call, 0 for each list refused.
	struct Case {
		std::vector<uBYTE> fBytes;
		bool fSound;
		size_t fCount;
	};
	// Stored lists are in the processor's order.
	auto longs = [](std::initializer_list<sLONG> inValues) {
		std::vector<uBYTE> bytes(4 * inValues.size());
		std::memcpy(bytes.data(), std::data(inValues), bytes.size());
		return bytes;
	};
	// A list is a count followed by that many longs. The count is compared with the room behind it
	// before any number is read, and -1 is refused too. For the empty case the data pointer may be
	// null, so the size has to be looked at first.
	const Case cases[] = {
		{ {}, false, 0 },
		{ { 0, 0, 0 }, false, 0 }, // below 4 bytes the count is not there
		{ longs({ 0 }), true, 0 },
		{ longs({ 3, 1, 2 }), false, 0 }, // (12 - 4) / 4 = 2
		{ longs({ 3, 1, 2, 9 }), true, 3 },
		{ longs({ -1 }), false, 0 },
	};
	for (const Case& c : cases) {
		// Starts with a number in it, so that a refused read is seen to empty the output rather
		// than leave old numbers.
		std::vector<sLONG> numbers{ 42 };
		EXPECT_EQ(ReadMenuBarList(c.fBytes.data(), c.fBytes.size(), numbers), c.fSound) << c.fBytes.size();
		EXPECT_EQ(numbers.size(), c.fCount);
	}
	std::vector<sLONG> numbers;
	const std::vector<uBYTE> written = WriteMenuBarList({ 1, 7 });
	// Four bytes for the count and four for each of the two numbers.
	EXPECT_EQ(written.size(), 12u);
	ASSERT_TRUE(ReadMenuBarList(written.data(), written.size(), numbers));
	EXPECT_EQ(numbers, (std::vector<sLONG>{ 1, 7 }));
}

TEST(VMenuList, FreeNumbers)
{
	std::vector<sLONG> used{ 32001, 32000, 32003 };
	// Takes the lowest number from 32000 up that is not in use: 32000 and 32001 are, so 32002. The
	// number is added to the list given, so the next call goes on past 32003 to 32004.
	EXPECT_EQ(VIdMenuManger::AllocateFreeNumber(used, 32000), 32002);
	EXPECT_EQ(VIdMenuManger::AllocateFreeNumber(used, 32000), 32004) << "a number taken is never given twice";
	std::vector<sLONG> none;
	EXPECT_EQ(VIdMenuManger::AllocateFreeNumber(none, 1), 1);
	// Two lists of one database share the numbers.
	VMenuList first(nullptr);
	// The second list is given the first one's numbers, so a bar number handed out by one is taken
	// for the other. Bars count from 1 and menus from 32000, each on their own.
	VMenuList second(nullptr, first.GetNumbers());
	EXPECT_EQ(first.NewMenuBarNumber(), 1);
	EXPECT_EQ(second.NewMenuBarNumber(), 2);
	EXPECT_EQ(second.NewMenuNumber(), 32000);
}

namespace {

// A fixture over a structure with its database, for what is stored and read back by another list.
class StoredMenus : public dbotest::StructureFixture {
protected:
	// Bar 1 whose first item links to menu inMenu, and that menu, stored.
	void StoreBarAndMenu(sLONG inMenu = 32000)
	{
		VMenuList list(fDatabase.get());
		// Holds the design lock that a writable load returns. It is released when this method
		// ends, so the test can load a writable list of its own afterwards.
		VRefPtr<VQzUserLock> lock;
		lock.Adopt(list.Load(false));
		ASSERT_TRUE(lock);
		VValueBag source;
		VRefPtr<VTreeMenu> file = NewTreeMenu(fDatabase.get());
		// A menu is numbered by its distant ID, while the bar below is numbered by SetID.
		file->SetDistantID(inMenu);
		VRefPtr<VTreeMenuItem> quit(file->InsertNewItem(VString("Quit"), 0, false), false);
		VRefPtr<VTreeMenu> bar = NewTreeMenu(fDatabase.get());
		bar->SetID(1);
		VRefPtr<VTreeMenuItem> title(bar->InsertNewItem(VString("File"), 0, false), false);
		// The bar's item holds only the number of its menu, so both have to be put in the bag for
		// the link to lead anywhere.
		title->SetDistantChildrenID(inMenu);
		VValueBag* barBag = new VValueBag;
		bar->SaveToBag(*barBag);
		source.AddElement("MenuBar", barBag);
		// The source bag keeps a reference of its own, so the one from new is given back here.
		barBag->Release();
		VValueBag* menuBag = new VValueBag;
		file->SaveToBag(*menuBag);
		source.AddElement("Menu", menuBag);
		menuBag->Release();
		// The result lists the numbers of the bars stored.
		EXPECT_EQ(list.StoreListBag(source), (std::vector<sLONG>{ 1 }));
		// Saves the stored bar with its menu in the form ImportMenuBar takes, for tests that
		// import it.
		list.SaveMenuBarToBag(list.GetMenuBarNameByNumber(1), fExported);
	}
	VValueBag fExported;
};

} // namespace

// Numbers given in a list bag are kept, and a new number never lands on one given further
// on: a menu without a number before one given 32000 took 32000 too, and the second stored
// over the first.
TEST_F(StoredMenus, GivenNumbersAreKeptAndNeverHandedOutAgain)
{
	VMenuList list(fDatabase.get());
	VRefPtr<VQzUserLock> lock;
	lock.Adopt(list.Load(false));
	ASSERT_TRUE(lock);
	VValueBag source;
	// Adds a menu with one item. A number of 0 leaves the attribute out, which is how a menu
	// without a number looks.
	auto addMenu = [&source](const char* inTitle, sLONG inNumber) {
		VValueBag* menu = source.AddNewElement("Menu");
		VValueBag* attributes = menu->AddNewElement("CustomData");
		attributes->SetString("DistantName", VString(inTitle));
		if (inNumber != 0)
			attributes->SetString("DistantID", VString::Printf("%d", int(inNumber))); // as XML gives it
		menu->AddNewElement("MenuItem")->SetString("String", VString(inTitle));
	};
	addMenu("Unnumbered", 0);
	addMenu("Given 32000", 32000);
	addMenu("Given 32001", 32001);
	addMenu("Again 32001", 32001);
	// Bars carry their number in another attribute than menus do, and the one item links to the
	// menu inLink.
	auto addBar = [&source](const char* inTitle, sLONG inNumber, sLONG inLink) {
		VValueBag* bar = source.AddNewElement("MenuBar");
		VValueBag* attributes = bar->AddNewElement("CustomData");
		attributes->SetString("DistantName", VString(inTitle));
		if (inNumber != 0)
			attributes->SetLong("Qz_id", inNumber);
		VValueBag* item = bar->AddNewElement("MenuItem");
		item->SetString("String", VString(inTitle));
		item->AddNewElement("CustomData")->SetLong("DistantChildrenID", inLink);
	};
	addBar("Unnumbered bar", 0, 32000);
	addBar("Bar 1", 1, 32001);
	addBar("Bar 1 again", 1, 32000);
	// The numbers come in the order of the bag. The first bar has none and gets 2, because 1 is
	// given further on; the second keeps 1; the third asks for 1 again and gets 3.
	EXPECT_EQ(list.StoreListBag(source), (std::vector<sLONG>{ 2, 1, 3 }));

	// Another list reads everything back, so the checks below see what was stored and not the
	// first list's memory.
	VMenuList reread(fDatabase.get());
	VRefPtr<VQzUserLock> none;
	none.Adopt(reread.Load(true));
	std::vector<VRefPtr<VTreeMenu>> menus;
	reread.GetMenus(menus);
	std::map<sLONG, std::string> titles;
	for (const VRefPtr<VTreeMenu>& menu : menus)
		titles[menu->GetDistantID()] = menu->GetDistantName().ToUTF8();
	// 32000 and 32001 stay with the first menu that gives them. The menu without a number gets
	// 32002 and the second 32001 moves to 32003. Two menus under one number would share a map
	// entry and fail the comparison.
	EXPECT_EQ(titles, (std::map<sLONG, std::string>{ { 32000, "Given 32000" }, { 32001, "Given 32001" }, { 32002, "Unnumbered" }, { 32003, "Again 32001" } }));
	std::vector<VRefPtr<VTreeMenu>> bars;
	reread.GetMenuBars(bars);
	std::map<sLONG, std::string> barTitles;
	for (const VRefPtr<VTreeMenu>& bar : bars)
		barTitles[bar->GetID()] = bar->GetDistantName().ToUTF8();
	EXPECT_EQ(barTitles, (std::map<sLONG, std::string>{ { 1, "Bar 1" }, { 2, "Unnumbered bar" }, { 3, "Bar 1 again" } }));
	// A link to a number given twice follows the menu renumbered last, as before.
	VRefPtr<VTreeMenu> first(GetTreeMenuManager()->FindMenuBar(reread.GetMenuBarNameByNumber(1)));
	ASSERT_TRUE(first);
	// Bar 1 linked to 32001, the number given twice, and the later of those menus became 32003.
	VRefPtr<VTreeMenuItem> link(first->GetItem(1), false);
	ASSERT_TRUE(link);
	EXPECT_EQ(link->GetDistantChildrenID(), 32003);
}

TEST_F(StoredMenus, WritableLoadsHoldTheDesignLock)
{
	VMenuList editor(fDatabase.get());
	VRefPtr<VQzUserLock> lock;
	// Load(false) asks for a writable list and returns the lock for it. The list is writable for
	// as long as the caller keeps that lock, so the result must not be dropped.
	lock.Adopt(editor.Load(false));
	ASSERT_TRUE(lock);
	EXPECT_FALSE(editor.IsReadOnly());
	EXPECT_TRUE(lock->Covers("menu", 0));

	VMenuList other(fDatabase.get());
	VRefPtr<VQzUserLock> refused;
	// The refusal shows in two ways: no lock comes back and the list is read-only.
	refused.Adopt(other.Load(false));
	EXPECT_FALSE(refused) << "one editor of the menus at a time";
	EXPECT_TRUE(other.IsReadOnly());

	// Adopting null releases the lock. It has to happen before the reload, which would be refused
	// otherwise.
	lock.Adopt(nullptr);
	// Reload(2) asks for a writable list and Reload(1) for a read-only one, which comes without a
	// lock.
	refused.Adopt(other.Reload(2));
	EXPECT_TRUE(refused) << "free again once released";
	EXPECT_FALSE(other.IsReadOnly());
	VRefPtr<VQzUserLock> none;
	none.Adopt(other.Reload(1));
	EXPECT_FALSE(none);
	EXPECT_TRUE(other.IsReadOnly());
}

TEST_F(StoredMenus, ImportedBarsAndMenusGetNewNumbers)
{
	// Stores bar 1 with menu 32000 and lets its lock go, so the numbers 1 and 32000 are taken when
	// the import comes.
	StoreBarAndMenu();
	ASSERT_EQ(fExported.GetElementsCount("MenuBar"), 1);
	ASSERT_EQ(fExported.GetElementsCount("Menu"), 1);

	VMenuList list(fDatabase.get());
	VRefPtr<VQzUserLock> none;
	none.Adopt(list.Load(true));
	sLONG number = 0;
	{
		// The block limits the life of the editor and its lock; the import further down needs the
		// lock free.
		VMenuList editor(fDatabase.get());
		VRefPtr<VQzUserLock> held;
		held.Adopt(editor.Load(false));
		ASSERT_TRUE(held);
		EXPECT_FALSE(list.ImportMenuBar(fExported, &number, nullptr)) << "refused while another holds the lock";
		EXPECT_FALSE(editor.ImportMenuBar(fExported, &number, held.Get())) << "only into a read-only list";
	}
	VValueBag twoBars;
	// The same element is added twice, which is enough for a bag with two bars.
	VRefPtr<VValueBag> exportedBar(fExported.RetainUniqueElement("MenuBar"), false);
	twoBars.AddElement("MenuBar", exportedBar.Get());
	twoBars.AddElement("MenuBar", exportedBar.Get());
	EXPECT_FALSE(list.ImportMenuBar(twoBars, &number, nullptr)) << "one menu bar only";

	ASSERT_TRUE(list.ImportMenuBar(fExported, &number, nullptr));
	// Bar 1 is stored already, so the import gets the next number and reports it.
	EXPECT_EQ(number, 2);

	// The counts are read from storage by a fresh list: two bars and two menus mean nothing was
	// stored over.
	VMenuList reread(fDatabase.get());
	none.Adopt(reread.Load(true));
	ASSERT_EQ(reread.CountMenuBars(), 2);
	ASSERT_EQ(reread.CountMenus(), 2);
	VRefPtr<VTreeMenu> imported(GetTreeMenuManager()->FindMenuBar(reread.GetMenuBarNameByNumber(2)));
	ASSERT_TRUE(imported);
	VRefPtr<VTreeMenuItem> link(imported->GetItem(1), false);
	ASSERT_TRUE(link);
	// The exported menu was 32000, which is in use, so the copy becomes 32001 and the imported
	// bar's link is changed with it.
	EXPECT_EQ(link->GetDistantChildrenID(), 32001) << "the link follows the renumbered menu";
	std::vector<VRefPtr<VTreeMenu>> menus;
	reread.GetMenus(menus);
	std::vector<sLONG> ids;
	for (const VRefPtr<VTreeMenu>& menu : menus)
		ids.push_back(menu->GetDistantID());
	// Sorted so that the check does not depend on the order the menus are returned in.
	std::sort(ids.begin(), ids.end());
	EXPECT_EQ(ids, (std::vector<sLONG>{ 32000, 32001 }));
	VRefPtr<VTreeMenu> original(GetTreeMenuManager()->FindMenuBar(reread.GetMenuBarNameByNumber(1)));
	ASSERT_TRUE(original);
	VRefPtr<VTreeMenuItem> kept(original->GetItem(1), false);
	// The bar that was there keeps its link to its own menu; only the imported one was renumbered.
	EXPECT_EQ(kept->GetDistantChildrenID(), 32000);
}

TEST_F(StoredMenus, StoredMenusAndBarsJoinTheList)
{
	// The menu and bar are made outside any list and handed over by reference text, which the
	// lists look up.
	VRefPtr<VTreeMenu> menu = NewTreeMenu(fDatabase.get());
	menu->SetDistantID(32005);
	VRefPtr<VTreeMenuItem> open(menu->InsertNewItem(VString("Open"), 0, false), false);
	VRefPtr<VTreeMenu> bar = NewTreeMenu(fDatabase.get());
	bar->SetDistantName(VString("Main"));
	VRefPtr<VTreeMenuItem> title(bar->InsertNewItem(VString("File"), 0, false), false);

	VMenuList readOnly(fDatabase.get());
	VRefPtr<VQzUserLock> none;
	none.Adopt(readOnly.Load(true));
	readOnly.StoreMenu(menu->GetReference());
	readOnly.StoreMenuBar(bar->GetReference(), 3);
	EXPECT_EQ(readOnly.CountMenus(), 0) << "a read-only list stores nothing";
	EXPECT_EQ(readOnly.CountMenuBars(), 0);
	none.Adopt(nullptr);

	VMenuList list(fDatabase.get());
	VRefPtr<VQzUserLock> lock;
	lock.Adopt(list.Load(false));
	ASSERT_TRUE(lock);
	list.StoreMenu(menu->GetReference());
	list.StoreMenuBar(bar->GetReference(), 3);
	// A reference to no registered menu is passed over, so the count below stays at 1.
	list.StoreMenu(VString("|MR|999999999999"));
	EXPECT_EQ(list.CountMenus(), 1);
	EXPECT_EQ(list.GetMenuNameByID(32005), menu->GetReference()) << "the registered menu itself joins";
	EXPECT_EQ(list.GetMenuBarNameByNumber(3), bar->GetReference());
	ASSERT_TRUE(list.GetResourceManager());
	// Storing writes at once: the resources are there under the numbers given while the list is
	// still loaded.
	EXPECT_TRUE(list.GetResourceManager()->HasResource(kMenuBagResType, 32005));
	EXPECT_TRUE(list.GetResourceManager()->HasResource(kMenuBarBagResType, 3));
	lock.Adopt(nullptr);

	VMenuList reread(fDatabase.get());
	none.Adopt(reread.Load(true));
	VRefPtr<VTreeMenu> stored(GetTreeMenuManager()->FindMenuBar(reread.GetMenuBarNameByNumber(3)));
	ASSERT_TRUE(stored);
	// A new list builds its own trees from the stored resources, so this is another object with
	// the same content.
	EXPECT_NE(stored.Get(), bar.Get());
	VRefPtr<VTreeMenuItem> storedTitle(stored->GetItem(1), false);
	ASSERT_TRUE(storedTitle);
	EXPECT_EQ(storedTitle->GetTitle().ToUTF8(), "File");
	EXPECT_FALSE(reread.GetMenuNameByID(32005).IsEmpty());
}

namespace {

// Each stored menu resource's bytes, by type and number.
std::map<std::pair<OsType, sLONG>, std::vector<uBYTE>> StoredMenuBytes(CPseudoResContainer* inContainer)
{
	// Takes a copy of the bar lists, bars and menus as raw bytes. Two such maps are equal only if
	// no resource was added, removed or changed.
	std::map<std::pair<OsType, sLONG>, std::vector<uBYTE>> stored;
	for (OsType type : { kMenuBarListResType, kMenuBarBagResType, kMenuBagResType }) {
		std::vector<sLONG> ids;
		(void)inContainer->GetResourceIDList(type, ids);
		for (sLONG id : ids) {
			VBlobWithPtr bytes;
			bool swap = false;
			EXPECT_EQ(inContainer->GetResourceIntoValue(type, id, 0, bytes, &swap), kPseudoResOK);
			const uBYTE* data = static_cast<const uBYTE*>(bytes.GetDataPtr());
			stored[{ type, id }] = std::vector<uBYTE>(data, data + bytes.GetSize());
		}
	}
	return stored;
}

} // namespace

// Converted structures list their bars in 'LIBA' 1, not 0, in the processor's order: the list
// reads the first 'LIBA' there is, and a bar stored later joins that one.
TEST_F(StoredMenus, TheFirstBarListIsTheOneRead)
{
	CPseudoResContainer* container = fDatabase->GetResourceContainer();
	ASSERT_TRUE(container);
	(void)container->RemoveResource(kMenuBarListResType, 0);
	VRefPtr<VTreeMenu> bar = NewTreeMenu(fDatabase.get());
	// The bar says 4 of itself but is stored as resource 7 and listed as 7. The number it is found
	// under must be the resource's.
	bar->SetID(4);
	VRefPtr<VTreeMenuItem> title(bar->InsertNewItem(VString("File"), 0, false), false);
	VValueBag bag;
	bar->SaveToBag(bag);
	VPtrStream stream;
	// Writing is closed before the stream's data is taken, and each step runs only if the one
	// before succeeded.
	ASSERT_TRUE(stream.OpenWriting() == VE_OK && bag.WriteToStream(&stream) == VE_OK && stream.CloseWriting() == VE_OK);
	VString name("Main");
	VResourceInfo info(name, VTime::Now());
	ASSERT_EQ(container->AddResourceData(stream.GetDataPtr(), sLONG(stream.GetDataSize()), kMenuBarBagResType, 7, &info, nullptr, false), kPseudoResOK);
	const std::vector<uBYTE> listed = WriteMenuBarList({ 7 });
	// The only bar list in the container now has the number 1, as list 0 was removed above.
	ASSERT_EQ(container->AddResourceData(listed.data(), sLONG(listed.size()), kMenuBarListResType, 1, &info, nullptr, false), kPseudoResOK);

	VMenuList list(fDatabase.get());
	VRefPtr<VQzUserLock> lock;
	lock.Adopt(list.Load(false));
	ASSERT_TRUE(lock);
	EXPECT_FALSE(list.IsDamaged());
	ASSERT_EQ(list.CountMenuBars(), 1);
	EXPECT_FALSE(list.GetMenuBarNameByNumber(7).IsEmpty());
	VRefPtr<VTreeMenu> second = NewTreeMenu(fDatabase.get());
	// Storing a second bar makes the list write its numbers again, which is where a list 0 could
	// come up by mistake.
	list.StoreMenuBar(second->GetReference(), 9);
	lock.Adopt(nullptr);

	EXPECT_FALSE(container->HasResource(kMenuBarListResType, 0));
	VBlobWithPtr bytes;
	bool swap = false;
	ASSERT_EQ(container->GetResourceIntoValue(kMenuBarListResType, 1, 0, bytes, &swap), kPseudoResOK);
	std::vector<sLONG> numbers;
	ASSERT_TRUE(ReadMenuBarList(static_cast<const uBYTE*>(bytes.GetDataPtr()), bytes.GetSize(), numbers));
	// The new number is added after the one already listed, and list 1 is the one that holds both.
	EXPECT_EQ(numbers, (std::vector<sLONG>{ 7, 9 }));
}

// A damaged 'LIBA' (cut short, or a count beyond its bytes) is never written over: a writable
// load takes no lock, and the default bar the open asks for is the bar given, made of the menus
// given (not of the stored menu of the same number), in memory only.
TEST_F(StoredMenus, ADamagedBarListIsLeftAsStored)
{
	// The stored menu has the number of the menu record given below but other content, so the
	// checks can tell which of the two was used.
	StoreBarAndMenu(32001);
	CPseudoResContainer* container = fDatabase->GetResourceContainer();
	ASSERT_TRUE(container);
	// Three bytes do not hold a whole count. In the second, the eight bytes have room for one
	// number, and the count is above 1 in either byte order.
	const std::vector<std::vector<uBYTE>> damages = { { 0, 0, 1 }, { 0, 0, 0, 5, 0, 0, 0, 1 } };
	for (const std::vector<uBYTE>& damage : damages) {
		SCOPED_TRACE(damage.size());
		ASSERT_EQ(container->SetResourceData(kMenuBarListResType, 0, damage.data(), sLONG(damage.size()), nullptr), kPseudoResOK);
		// Taken after the damage is written, so the comparison at the end includes the damaged
		// bytes themselves.
		const auto before = StoredMenuBytes(container);

		VMenuList writable(fDatabase.get());
		VRefPtr<VQzUserLock> lock;
		lock.Adopt(writable.Load(false));
		// No lock comes back, and the list is read-only and without bars, so later saves have
		// nothing to write through.
		EXPECT_FALSE(lock);
		EXPECT_TRUE(writable.IsDamaged());
		EXPECT_TRUE(writable.IsReadOnly());
		EXPECT_EQ(writable.CountMenuBars(), 0);

		VStructureMenuList structure(*fDatabase);
		EXPECT_FALSE(structure.LoadMenuBars());
		VMenuItemRecord quit;
		quit.fTitle = ":xliff:CommonMenuItemQuit";
		quit.fAction = "quit";
		quit.fShortcut = "Q";
		const VMenuRecord file{ 32001, ":xliff:CommonMenuFile", { quit } };
		// The false result tells that the bar was not stored. It is in the structure's memory all
		// the same, as the count of 1 shows.
		EXPECT_FALSE(structure.AddStoredMenuBar({ 1, "Menu Bar #1", { 32001 }, 0, false }, { file }));
		ASSERT_EQ(structure.CountMenuBars(), 1u);
		EXPECT_EQ(structure.GetMenuBars().front().fMenus, (std::vector<sLONG>{ 32001 }));
		const auto menus = structure.GetMenus();
		// Looks for the menu by number and then checks its title and action, which come from the
		// record given and not from the stored menu 32001.
		auto made = std::find_if(menus.begin(), menus.end(), [](const VMenuRecord& m) { return m.fID == 32001; });
		ASSERT_NE(made, menus.end());
		EXPECT_EQ(made->fTitle, ":xliff:CommonMenuFile");
		ASSERT_EQ(made->fItems.size(), 1u);
		EXPECT_EQ(made->fItems[0].fAction, "quit");

		// Saving the bar over the damaged list stores nothing either.
		VTreeMenu* bar = GetTreeMenuManager()->FindMenuBar(structure.GetTrees().GetMenuBarNameByNumber(1));
		ASSERT_TRUE(bar);
		(void)structure.GetTrees().SaveMenuBarResource(bar, 1);
		// Compared after the load, the added bar and the explicit save, for each kind of damage.
		EXPECT_EQ(StoredMenuBytes(container), before);
	}
}

// The menus of a built application: menus.xml of a source folder stored as the structure's
// menu bars and menus (qzapp build), written back (qzapp extract), and printed as JSON
// (qzapp menus APP.QzB).

#include "QzAppBuild.h"

#include "app/usermode/StructureDefinition.h"
#include "database/application/VQzDatabase.h"
#include "forms/menus/VMenuList.h"
#include "forms/menus/VTreeMenu.h"
#include "platform/base/VFile.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VJSONWriter.h"
#include "platform/base/VValueBag.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/CPseudoResManager.h"
#include "runtime/locks/VQzUserLockManager.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string_view>
#include <utility>

using namespace ulmo;
namespace fs = std::filesystem;

using qzapp::Refusal;
using qzapp::Text;

namespace {

// The structure's resources with a database object over them, for the time of a call.
template <class F>
void WithStructureMenus(const fs::path& inStructure, bool inReadOnly, F&& inCall)
{
	// Declared first so that it is destroyed last, after everything that works on the store it
	// opened.
	CPseudoResManager manager;
	VRefPtr<VFile> file(new VFile(Text(inStructure.string())), false);
	CPseudoResDBQz* store = manager.OpenDBQz(file.Get(), nullptr, inReadOnly);
	if (!store)
		throw Refusal{ "cannot open the resources of " + inStructure.string() };
	// Problems are kept as text and thrown only after the store has been closed, so a refusal
	// found below does not skip the close. The callback follows the same convention: it returns a
	// message, or an empty string for success.
	std::string problem;
	{
		// The inner scope ends the lock, the list and the database, in that order, before the
		// store they work on is closed.
		VQzDatabase database(store->GetResourceDatabase());
		database.SetResourceContainer(store);
		VMenuList list(&database);
		VRefPtr<VQzUserLock> lock;
		lock.Adopt(list.Load(inReadOnly));
		// Writing needs the lock as well as an undamaged list; a read-only call goes on without a
		// lock.
		if (list.IsDamaged() || (!inReadOnly && !lock))
			problem = "the stored menu bar list is damaged";
		else
			problem = inCall(list, store);
	}
	store->CloseAndDelete(!inReadOnly);
	if (!problem.empty())
		throw Refusal{ problem };
}

// A title given as character data (<MenuItem><![CDATA[Save & Quit]]><CustomData .../></MenuItem>)
// is the title, without the layout's white space around it: an item's becomes its String, a
// bar's or menu's the DistantName of its first CustomData, unless the attribute is there.
// Inline menus of items are read the same way.
void TakeCDataTitles(VValueBag& ioBag)
{
	// Only these three kinds are searched, at each level, so character data in other elements is
	// left as it is. The recursion below reaches items in a menu in a bar.
	for (const char* kind : { "MenuBar", "Menu", "MenuItem" }) {
		for (VIndex n = 1; n <= ioBag.GetElementsCount(kind); ++n) {
			VValueBag* element = ioBag.GetNthElement(kind, n);
			VString title;
			if (element->GetCData(title)) {
				// Removed even when an explicit attribute wins, so the raw text is not stored
				// along with the menu.
				element->RemoveAttribute(VValueBag::CDataAttributeName);
				title.TrimeSpaces();
				// The view makes this a comparison of characters; two plain char pointers would
				// compare addresses.
				if (std::string_view(kind) == "MenuItem") {
					if (!element->AttributeExists("String"))
						element->SetString("String", title);
				} else {
					// A menu whose character data is "File" and which has no CustomData gets one
					// with DistantName "File". If the first CustomData already has a DistantName,
					// that stays and the text is dropped.
					VValueBag* custom = element->GetNthElement("CustomData", 1);
					if (!custom)
						custom = element->AddNewElement("CustomData");
					if (!custom->AttributeExists("DistantName"))
						custom->SetString("DistantName", title);
				}
			}
			// Outside the title test, because a menu without character data can still hold items
			// that have it.
			TakeCDataTitles(*element);
		}
	}
}

} // namespace

// The XML is parsed and its titles rewritten before the structure is opened for writing, so a
// malformed menus.xml is refused without touching the structure.
void qzapp::StoreMenus(const fs::path& inStructure, const fs::path& inMenusXML)
{
	VRefPtr<VFile> file(new VFile(Text(inMenusXML.string())), false);
	VString message;
	VRefPtr<VValueBag> bag(LoadBagFromXMLFile(*file, Text("menus"), &message), false);
	if (!bag)
		throw Refusal{ "menus.xml: " + message.ToUTF8() };
	TakeCDataTitles(*bag);
	WithStructureMenus(inStructure, false, [&](VMenuList& ioList, CPseudoResDBQz* inStore) {
		// The change group must be open before the list is stored. End() closes it, and its result
		// decides whether the menus count as stored. The bag's content is moved into the list, so
		// the bag is not to be read afterwards.
		StPseudoResChanges changes(inStore);
		(void)ioList.StoreListBag(std::move(*bag));
		return changes.End() == kPseudoResOK ? std::string() : std::string("cannot store the menus");
	});
}

// Opens the structure read-only. With neither bars nor menus it succeeds without creating
// menus.xml, so the file's absence is not an error.
void qzapp::WriteMenus(const fs::path& inStructure, const fs::path& inFolder)
{
	WithStructureMenus(inStructure, true, [&](VMenuList& inList, CPseudoResDBQz*) {
		if (inList.CountMenuBars() == 0 && inList.CountMenus() == 0)
			return std::string();
		VRefPtr<VValueBag> bag(new VValueBag, false);
		inList.SaveToBag(*bag);
		VRefPtr<VFile> file(new VFile(Text((inFolder / "menus.xml").string())), false);
		return WriteBagXMLToFile(*bag, Text("menus"), VString(), file.Get()) ? std::string() : "cannot write " + (inFolder / "menus.xml").string();
	});
}

int CommandMenus(const std::vector<std::string>& inArgs)
{
	if (inArgs.size() != 1) {
		std::fputs("usage: qzapp menus STRUCTURE_FILE\n", stderr);
		return 2;
	}
	return qzapp::RunBody([&] {
		// Checked before opening, so a folder or a missing path gets this plain message.
		if (!fs::is_regular_file(inArgs[0]))
			throw Refusal{ inArgs[0] + " is not a structure file" };
		WithStructureMenus(inArgs[0], true, [&](VMenuList& inList, CPseudoResDBQz*) {
			VRefPtr<VJSONObject> root(new VJSONObject, false);
			VRefPtr<VJSONArray> bars(new VJSONArray, false);
			VRefPtr<VJSONArray> menus(new VJSONArray, false);
			// One vector takes the bars and then the menus, so GetMenus has to replace what it
			// finds; otherwise the bars would turn up again under "menus".
			std::vector<VRefPtr<VTreeMenu>> trees;
			inList.GetMenuBars(trees);
			for (const VRefPtr<VTreeMenu>& bar : trees) {
				// A fresh value for each bar, since Push is handed the value by move.
				VJSONValue value;
				bar->SaveToJSON(value);
				(void)bars->Push(std::move(value));
			}
			inList.GetMenus(trees);
			for (const VRefPtr<VTreeMenu>& menu : trees) {
				VJSONValue value;
				menu->SaveToJSON(value);
				(void)menus->Push(std::move(value));
			}
			(void)root->SetProperty(VString("menuBars"), VJSONValue(bars.Get()));
			(void)root->SetProperty(VString("menus"), VJSONValue(menus.Get()));
			VString text;
			VJSONWriter writer(JSON_WRITER_INDENT);
			// The whole text is built before anything is printed, so a failure leaves standard
			// output empty instead of holding half a document.
			if (writer.StringifyObject(root.Get(), text) != VE_OK)
				return std::string("cannot write the menus as JSON");
			std::cout << text.ToUTF8() << "\n";
			return std::string();
		});
	});
}

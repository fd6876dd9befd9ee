// Action states of menu trees: the actions collected from a menu and the refreshed states
// applied to its items, separators and submenus.

#include "forms/actions/IQzActionHandler.h"
#include "forms/actions/VQzUIState.h"
#include "forms/menus/MenuToJSON.h"
#include "forms/menus/VTreeMenu.h"
#include "forms/menus/VTreeMenuItem.h"
#include "forms/menus/VTreeMenuManager.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "runtime/ProcessNumbers.h"

#include "runtime/localization/VQzLocalizationManager.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

// Position 0 appends, so items stand in the order of the calls. Parsing is off, so metacharacters
// such as "<B" stay in the title. The false given to VRefPtr takes over the reference that
// InsertNewItem returns instead of adding one. Without inAction the item has no action name.
VRefPtr<VTreeMenuItem> StateItem(VTreeMenu& ioMenu, const char* inTitle, const char* inAction = nullptr)
{
	VRefPtr<VTreeMenuItem> item(ioMenu.InsertNewItem(VString(inTitle), 0, false), false);
	if (inAction)
		item->SetStandardActionName(VString(inAction));
	return item;
}

VRefPtr<VTreeMenuItem> MenuSeparatorItem(VTreeMenu& ioMenu)
{
	// With parsing off, "-" is only a title; the flag set next is what makes the item a separator.
	VRefPtr<VTreeMenuItem> item = StateItem(ioMenu, "-");
	item->SetSeparator(true);
	return item;
}

// A null inMenu is passed on to MenuToJSON, which gives an empty menu for it. The check is an
// EXPECT because gtest's ASSERT macros need a function returning void; after a failure the text is
// still returned.
std::string StringifyMenu(VTreeMenu* inMenu)
{
	VRefPtr<VJSONObject> object = MenuToJSON(inMenu);
	VString text;
	EXPECT_EQ(VJSONValue(object.Get()).Stringify(text), VE_OK);
	return text.ToUTF8();
}

} // namespace

TEST(VTreeMenuStates, CollectsDepthFirstOnce)
{
	VTreeMenuManager manager;
	VRefPtr<VTreeMenu> bar = NewTreeMenu(nullptr);
	VRefPtr<VTreeMenu> format = NewTreeMenu(nullptr);
	StateItem(*format, "Qz_action_title", "fontSize");
	StateItem(*format, "Bold", "fontBold");
	// An item that opens a submenu can have an action too: "doc" is collected along with the two
	// actions below it.
	VRefPtr<VTreeMenuItem> opener = StateItem(*bar, "Format", "doc");
	opener->SetSubMenu(format.Get());
	// Second use of "fontBold", already in the submenu: the collection must still hold it once.
	StateItem(*bar, "Again", "fontBold");
	VRefPtr<VTreeMenuItem> hidden = StateItem(*bar, "Hidden", "copy");
	// Hidden items count when collecting, or "copy" would be missing from the keys.
	hidden->SetVisible(0);
	StateItem(*bar, "Plain");

	VQzActionUIStateCollection states;
	manager.CollectMenuActions(states, nullptr);
	EXPECT_TRUE(states.IsEmpty());
	manager.CollectMenuActions(states, bar.Get());
	std::vector<std::string> keys;
	for (const auto& entry : states)
		keys.push_back(entry.GetActionString().ToUTF8());
	// The collection iterates in key order, not menu order: "copy" comes first though its item
	// stands after "doc". The item without an action adds no key.
	EXPECT_EQ(keys, (std::vector<std::string>{ "copy", "doc", "fontBold", "fontSize" }));
}

TEST(VTreeMenuStates, ItemsTakeTheirStatesAndSeparatorsHide)
{
	VTreeMenuManager manager;
	VRefPtr<VTreeMenu> edit = NewTreeMenu(nullptr);
	VRefPtr<VTreeMenuItem> separators[4];
	// The order of insertion decides which separators show: one leading the menu, Copy, two in a
	// row, Paste, one more, then Quit, Bold and Unknown.
	separators[0] = MenuSeparatorItem(*edit);
	VRefPtr<VTreeMenuItem> copy = StateItem(*edit, "Copy", "copy");
	separators[1] = MenuSeparatorItem(*edit);
	separators[2] = MenuSeparatorItem(*edit);
	VRefPtr<VTreeMenuItem> paste = StateItem(*edit, "Qz_action_title", "paste");
	separators[3] = MenuSeparatorItem(*edit);
	VRefPtr<VTreeMenuItem> quit = StateItem(*edit, "Quit", "quit");
	quit->SetEnabled(false);
	VRefPtr<VTreeMenuItem> bold = StateItem(*edit, "Bold", "fontBold");
	VRefPtr<VTreeMenuItem> unknown = StateItem(*edit, "Unknown", "noSuchAction");

	VQzActionUIStateCollection states;
	manager.CollectMenuActions(states, edit.Get());
	// Collecting gave every action an entry. Removing this one makes "no entry", which leaves the
	// item alone, differ from "entry nobody answered", which disables it.
	states.RemoveAction(VString("noSuchAction"));
	VQzUIState checkedMixed;
	checkedMixed.SetEnabled(true);
	checkedMixed.SetChecked(true);
	checkedMixed.SetMixed(true);
	states.SetActionUIState(VString("fontBold"), checkedMixed);
	states.SetActionTitle(VString("fontBold"), VString("Bold Text"));
	// The state says enabled while the item was disabled above, so the test can tell which one
	// wins. The check mark is still taken from the state.
	states.SetActionUIState(VString("quit"), checkedMixed); // always enabled: its own flag stays

	// The return value tells whether the menu changed, while this output tells whether it has
	// anything to show.
	bool shows = false;
	EXPECT_TRUE(manager.ApplyActionStatesToMenu(edit.Get(), states, shows));
	EXPECT_TRUE(shows);
	// Nobody answered copy and paste: disabled but shown.
	EXPECT_FALSE(copy->IsEnabled());
	EXPECT_TRUE(copy->IsVisible());
	EXPECT_FALSE(paste->IsEnabled());
	VString pasteTitle;
	LocalizeXliffKeyC("PL_paste", pasteTitle);
	EXPECT_EQ(paste->GetTitle(), pasteTitle) << "the reference, resolved as the texts loaded allow";
	EXPECT_FALSE(quit->IsEnabled());
	// Checked and mixed land in two attributes: the mark stays 1 and mixed only clears the uniform
	// flag, as for Bold below.
	EXPECT_EQ(quit->GetChecked(), 1);
	EXPECT_TRUE(bold->IsEnabled());
	EXPECT_EQ(bold->GetChecked(), 1);
	EXPECT_FALSE(bold->IsUniform());
	EXPECT_EQ(bold->GetTitle().ToUTF8(), "Bold Text");
	EXPECT_TRUE(unknown->IsVisible()) << "an action without state is left as it is";
	// The leading separator hides, and so does the second of the adjacent pair. The first of the
	// pair and the one between Paste and Quit have shown items on both sides.
	const bool visible[4] = { false, true, false, true };
	for (int i = 0; i < 4; ++i)
		EXPECT_EQ(separators[i]->IsVisible(), visible[i]) << "separator " << i + 1;

	// While updating action states, disabled items hide; a submenu showing nothing hides its
	// opener, and the separator left last hides.
	manager.SetUpdatingActionStates(true);
	VRefPtr<VTreeMenu> bar = NewTreeMenu(nullptr);
	VRefPtr<VTreeMenu> sub = NewTreeMenu(nullptr);
	// The states still hold the unanswered "copy" from the first menu, so this item is disabled
	// and, in this mode, hidden. That empties the submenu and hides its opener, which leaves the
	// separator nothing to divide.
	StateItem(*sub, "Copy", "copy");
	VRefPtr<VTreeMenuItem> opener = StateItem(*bar, "Edit");
	opener->SetSubMenu(sub.Get());
	VRefPtr<VTreeMenuItem> last = MenuSeparatorItem(*bar);
	EXPECT_TRUE(manager.ApplyActionStatesToMenu(bar.Get(), states, shows));
	// The variable still held true from the first call, so the call must write false itself.
	EXPECT_FALSE(shows);
	EXPECT_FALSE(opener->IsVisible());
	EXPECT_FALSE(last->IsVisible());
	// The mode must be off before the first menu is applied again: its disabled Copy and Paste
	// would otherwise hide, which counts as a change.
	manager.SetUpdatingActionStates(false);
	bool again = false;
	EXPECT_FALSE(manager.ApplyActionStatesToMenu(edit.Get(), states, again)) << "nothing left to change";
}

TEST(VTreeMenuStates, TheManagersHandlerServesTheProcessBars)
{
	// The process-wide manager is needed here, because new menus register with it and the handler
	// reads its slots. A local manager would know neither bar.
	VTreeMenuManager* manager = GetTreeMenuManager();
	ASSERT_NE(GetTreeMenuActionHandler(), nullptr);
	IQzActionHandler* handler = GetTreeMenuActionHandler();
	VRefPtr<VTreeMenu> bar = NewTreeMenu(nullptr);
	VRefPtr<VTreeMenuItem> copy = StateItem(*bar, "Copy", "copy");
	VRefPtr<VTreeMenu> formBar = NewTreeMenu(nullptr);
	StateItem(*formBar, "Next", "nextRecord");
	// Menus register themselves under their own references.
	const VString barName = bar->GetReference();
	// The slots find menus by name in the registry, which a destroyed menu leaves, so both bars
	// must stay referenced while the handler is used.
	const VString formBarName = formBar->GetReference();
	ASSERT_EQ(manager->FindMenuBar(barName), bar.Get());
	VProcessMenuBars& slots = manager->GetProcessMenuBars(-1);
	slots.fProcessSource.SetName(barName);
	slots.fFormSource.SetName(formBarName);

	VQzActionUIStateCollection states;
	handler->CollectActions(states);
	// One action comes from each bar, so both the process slot and the form slot are read.
	EXPECT_EQ(states.GetCount(), 2u);
	EXPECT_NE(states.Find(VString("copy")), states.end());
	EXPECT_NE(states.Find(VString("nextRecord")), states.end());
	EXPECT_TRUE(handler->ApplyActionStates(states)); // unanswered: both items disable
	EXPECT_FALSE(copy->IsEnabled());
	// The items are already disabled, so a second pass with the same states reports no change.
	EXPECT_FALSE(handler->ApplyActionStates(states));
	// The handler collects and applies states but does not carry out "copy", even though a bar has
	// an item for it.
	EXPECT_FALSE(handler->HandleAction(VString("copy")));
	EXPECT_EQ(handler->GetParentActionHandler(), nullptr);

	// An unregistered name serves nothing.
	slots.fProcessSource.SetName(VString("|MR|nothing"));
	// The form slot must be emptied as well, or "nextRecord" would still be collected.
	slots.fFormSource.SetName(VString());
	VQzActionUIStateCollection none;
	handler->CollectActions(none);
	EXPECT_TRUE(none.IsEmpty());
	// The manager outlives this test, so its slots are dropped here to keep them from later tests.
	// The slots reference must not be used after this.
	manager->ForgetProcess(CurrentProcessNumber.load());
}

TEST(VTreeMenuStates, MenusWithTheirStatesAsJSON)
{
	EXPECT_EQ(StringifyMenu(nullptr), R"({"type":"menu","nbitems":0,"items":[]})");
	VRefPtr<VTreeMenu> menu = NewTreeMenu(nullptr);
	VRefPtr<VTreeMenuItem> separator = MenuSeparatorItem(*menu);
	// Hidden items are still written and counted: this separator is one of the five in "nbitems".
	separator->SetVisible(0);
	VRefPtr<VTreeMenuItem> bold = StateItem(*menu, "<BBold", "fontBold");
	bold->SetChecked(1);
	// Not uniform wins over the check mark: the status becomes "mixed", not "checked".
	bold->SetUniform(0);
	VRefPtr<VTreeMenuItem> marked = StateItem(*menu, "Marked");
	marked->SetChecked(1);
	marked->SetEnabled(false);
	VRefPtr<VTreeMenuItem> half = StateItem(*menu, "Half");
	half->SetChecked(2); // mixed only through "Qz_uniform"
	VRefPtr<VTreeMenu> sub = NewTreeMenu(nullptr);
	StateItem(*sub, "A");
	StateItem(*sub, "B", "copy");
	// The submenu is nested in its opener under its own type, and its two items are not added to
	// the outer count of five.
	StateItem(*menu, "More")->SetSubMenu(sub.Get());
	EXPECT_EQ(StringifyMenu(menu.Get()),
		R"({"type":"menu","nbitems":5,"items":[)"
		R"({"type":"menuitem","title":"-","enabled":true,"status":"unchecked","visible":false,"action":""},)"
		R"({"type":"menuitem","title":"<BBold","enabled":true,"status":"mixed","visible":true,"action":"fontBold"},)"
		R"({"type":"menuitem","title":"Marked","enabled":false,"status":"checked","visible":true,"action":""},)"
		R"({"type":"menuitem","title":"Half","enabled":true,"status":"unchecked","visible":true,"action":""},)"
		R"({"type":"menuitem","title":"More","enabled":true,"status":"unchecked","visible":true,"action":"",)"
		R"("submenu":{"type":"submenu","nbitems":2,"items":[)"
		R"({"type":"menuitem","title":"A","enabled":true,"status":"unchecked","visible":true,"action":""},)"
		R"({"type":"menuitem","title":"B","enabled":true,"status":"unchecked","visible":true,"action":"copy"}]}}]})");
}

// The text editing commands' names, numbers, titles and paths, and the standard context menu
// of a text input: its items by state (read only, password), the colour sub-menus, a pending
// command, and a choice made in the shown menu.

#include "../../descriptions/JSONFormTestSupport.h"

#include "forms/context/VFormContext.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/VFormObject_Control.h"
#include "forms/objects/text/TextCommands.h"
#include "forms/objects/text/VFormObjectTextEdit_ContextMenu.h"
#include "widgets/painters/VI_Manager.h"

#include "platform/panes/VContextualMenu.h"
#include "platform/panes/VMenu.h"
#include "platform/panes/VScrap.h"
#include "platform/panes/VWindow.h"

#include "runtime/localization/VQzLocalizationManager.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace ulmo;

TEST(TextCommands, NamesNumbersPathsAndColours)
{
	EXPECT_EQ(GetTextCommandName(11).ToUTF8(), "Bold");
	EXPECT_EQ(GetTextCommandName(27).ToUTF8(), "15pt");
	EXPECT_EQ(GetTextCommandNumber(VString("bold")), 11);
	EXPECT_EQ(GetTextCommandNumber(VString("Style:Bold")), 11);
	EXPECT_EQ(GetTextCommandNumber(VString("LastUsedFonts:Font?2")), 39);
	EXPECT_EQ(GetTextCommandNumber(VString("Nothing")), 0);
	VString path;
	MakeTextCommandPath(path, 5, 11);
	EXPECT_EQ(path.ToUTF8(), "Style:Bold");
	MakeTextCommandPath(path, 7, 40);
	EXPECT_EQ(path.ToUTF8(), "Color:Color?");
	VString parent;
	GetParentTextCommandPath(VString("Size:12pt"), parent);
	EXPECT_EQ(parent.ToUTF8(), "Size");
	GetParentTextCommandPath(VString(":Copy"), parent);
	EXPECT_TRUE(parent.IsEmpty());
	EXPECT_EQ(GetTextCommandNumberAtLevel(VString("Size:12pt"), 1), 4);
	EXPECT_EQ(GetTextCommandNumberAtLevel(VString("Size:12pt"), 2), 0);
	VString colour;
	FormatColorValue(0xFFFF0000, colour);
	EXPECT_EQ(colour.ToUTF8(), "#FF0000");
	FormatColorValue(0x123, colour);
	EXPECT_EQ(colour.ToUTF8(), "#000123");
	FormatColorValue(0x80112233, colour);
	EXPECT_EQ(colour.ToUTF8(), "#80112233");
	// Titles: the XLIFF texts; the references' commands fall back to their English titles.
	// (Whether the program's texts are loaded depends on the tests run before.)
	VString loaded;
	const bool textsLoaded = LocalizeXliffKeyC("TE_SetDirtyRefs", loaded);
	VString title;
	LocalizeTextCommand(43, title);
	EXPECT_EQ(title.ToUTF8(), textsLoaded ? loaded.ToUTF8() : "Eval Qz expressions");
	title = VString("kept");
	LocalizeTextCommand(45, title);
	EXPECT_EQ(title.ToUTF8(), "kept");
}

TEST(TextCommands, ColourSubMenus)
{
	VMenu menu;
	AppendTextColorMenu(menu, true);
	AppendBackgroundColorMenu(menu, true);
	ASSERT_EQ(menu.CountItems(), 2);
	VMenu* text = menu.GetItem(1)->GetSubMenu();
	ASSERT_TRUE(text);
	EXPECT_EQ(menu.GetItem(1)->GetCommandID().ToUTF8(), "Color");
	ASSERT_EQ(text->CountItems(), 18);
	EXPECT_EQ(text->GetItem(5)->GetCommandID().ToUTF8(), "Color:Color?5");
	EXPECT_EQ(text->GetItem(5)->GetValue()->GetLong(), 0xD81E05);
	EXPECT_EQ(text->GetItem(18)->GetValue()->GetLong(), 1);
	VMenu* back = menu.GetItem(2)->GetSubMenu();
	EXPECT_EQ(back->GetItem(1)->GetCommandID().ToUTF8(), "BackgroundColor:Color?1");
	EXPECT_EQ(back->GetItem(1)->GetValue()->GetLong(), 0xFFFFFF);
}

namespace {

// The public scrap's text (empty when it holds none).
VString MenuScrapText()
{
	VString text;
	(void)VScrap::GetPublicScrap().GetText(text);
	return text;
}


const char* const kMenuForm = R"({"pages": [{"objects": {}}, {"objects": {
	"T": {"type": "input", "left": 10, "top": 10, "width": 120, "height": 20},
	"W": {"type": "input", "fontFamily": "%password", "left": 10, "top": 40, "width": 120, "height": 20}}}]})";

class TextContextMenuTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kMenuForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
	}
	void TearDown() override
	{
		VContextualMenu::SetIdleProc(nullptr);
		VWindowMgr::Get().Reset();
		VI_Manager::Destroy();
	}
	VFormObject_Control* Input(const char* inName) { return dynamic_cast<VFormObject_Control*>(fContext.FindReferencedFormObject(VString(inName))); }
	// The shown menu's items as "path" or "path (disabled)", then the item clicked (0: none).
	std::vector<std::string> ShowAndChoose(VFormObject_Control* inInput, const char* inChoose)
	{
		std::vector<std::string> shown;
		bool looked = false;
		VContextualMenu::SetIdleProc([&shown, &looked, inChoose] {
			VContextualMenu* menu = VContextualMenu::GetTracking();
			if (!menu)
				return false;
			// A click on a disabled item leaves the menu open: it goes at the next wait.
			if (std::exchange(looked, true)) {
				menu->Dismiss();
				return true;
			}
			const VMenu* open = menu->GetOpenMenu(0);
			for (sLONG i = 1; i <= CountShownMenuItems(*open); ++i) {
				const VMenuItem* item = GetShownMenuItem(*open, i);
				shown.push_back(item->GetCommandID().ToUTF8() + (item->IsEnabled() ? "" : " (disabled)"));
				if (inChoose && item->GetCommandID().ToUTF8() == inChoose) {
					const VRect row = menu->GetShownItemRect(0, i);
					VWindowMgr::Get().InjectMouseDown({ row.fLeft + 5, row.fTop + 5 });
					VWindowMgr::Get().InjectMouseUp({ row.fLeft + 5, row.fTop + 5 });
					return true;
				}
			}
			menu->Dismiss();
			return true;
		});
		EXPECT_TRUE(inInput->ShowContextMenu({ 30, 20 }));
		VContextualMenu::SetIdleProc(nullptr);
		return shown;
	}

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	saisierec fEntry{ &fContext };
};

} // namespace

TEST_F(TextContextMenuTest, TheClipboardItemsAndAChoice)
{
	VFormObject_Control* t = Input("T");
	// Without its view (unfocused) the input shows no menu.
	EXPECT_FALSE(t->ShowContextMenu({ 30, 20 }));
	ASSERT_TRUE(fEntry.GotoObject(t));
	t->GetEditView()->TypeText(VString("hello"));
	t->GetEditView()->SelectAll();
	VScrap::GetPublicScrap().SetText(VString("before"));
	EXPECT_EQ(ShowAndChoose(t, "Copy"), (std::vector<std::string>{ "Cut", "Copy" }));
	EXPECT_EQ(MenuScrapText().ToUTF8(), "hello");
	EXPECT_EQ(ShowAndChoose(t, nullptr), (std::vector<std::string>{ "Cut", "Copy", "Paste" }));
	// A pending command runs without showing the menu.
	VFormObjectTextEdit_ContextMenu* menu = t->GetContextMenu();
	const VString cut("Cut");
	menu->SetPendingCommand(true, &cut);
	menu->RunMenu({ 30, 20 }, false);
	EXPECT_EQ(t->GetEntryText().ToUTF8(), "");
	const VString undo("Undo");
	menu->SetPendingCommand(true, &undo);
	menu->RunMenu({ 30, 20 }, false);
	EXPECT_EQ(t->GetEntryText().ToUTF8(), "hello");
	// Read only: "Copy" alone.
	menu->SetPendingCommand(false, nullptr);
	VContextualMenu::SetIdleProc([] {
		if (VContextualMenu* shown = VContextualMenu::GetTracking()) {
			EXPECT_EQ(CountShownMenuItems(*shown->GetOpenMenu(0)), 1);
			shown->Dismiss();
		}
		return true;
	});
	menu->RunMenu({ 30, 20 }, true);
}

TEST_F(TextContextMenuTest, APasswordsCopyIsDisabledAndNeverRuns)
{
	VFormObject_Control* w = Input("W");
	ASSERT_TRUE(fEntry.GotoObject(w));
	w->GetEditView()->TypeText(VString("secret"));
	w->GetEditView()->SelectAll();
	VScrap::GetPublicScrap().SetText(VString("before"));
	EXPECT_EQ(ShowAndChoose(w, "Copy"), (std::vector<std::string>{ "Cut (disabled)", "Copy (disabled)" }));
	EXPECT_EQ(ShowAndChoose(w, nullptr), (std::vector<std::string>{ "Cut (disabled)", "Copy (disabled)", "Paste" }));
	EXPECT_EQ(MenuScrapText().ToUTF8(), "before");
	VFormObjectTextEdit_ContextMenu* menu = w->GetContextMenu();
	const VString copy("Copy");
	menu->SetPendingCommand(true, &copy);
	menu->RunMenu({ 30, 20 }, false);
	EXPECT_EQ(MenuScrapText().ToUTF8(), "before");
	EXPECT_EQ(menu->GetDisabledItems().size(), 2u);
}

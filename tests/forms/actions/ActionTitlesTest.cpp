// Default titles of standard actions, and the parsed form of composite action strings that
// the title lookup reads.

#include "forms/actions/StyledTextServices.h"
#include "forms/actions/VQzActionManager.h"
#include "forms/actions/stCompositeAction.h"
#include "forms/menus/VTreeMenu.h"
#include "forms/menus/VTreeMenuItem.h"
#include "runtime/RuntimeTestSupport.h"
#include "../../platform/base/TaskTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ulmo;

namespace {

struct CompositeCase {
	const char* fAction;
	sLONG fKind;
	sLONG fTarget;
	bool fHasValue;
	const char* fName;
	const char* fValue;
	const char* fSimpleName;
};

struct TitleCase {
	const char* fAction;
	const char* fTitle; // null: no title
};

class ActionTitlesTest : public RuntimeServicesTest {};

} // namespace

TEST(stCompositeActionTest, KindsTargetsNamesAndValues)
{
	using A = stCompositeAction;
	const CompositeCase cases[] = {
		{ "cut", A::eKindNone, A::eTargetNone, false, "", "", "cut" },
		{ "fontSize?value=12pt", A::eKindNone, A::eTargetNone, true, "fontSize", "12pt", "" },
		{ "spell/suggestion?index=3", A::eKindSpell, A::eTargetNone, true, "suggestion", "3", "" },
		{ "spell/showDialog", A::eKindSpell, A::eTargetNone, true, "spell", "?", "" },
		{ "paragraph/inside/showDialog", A::eKindParagraph, A::eTargetInside, true, "paragraph", "?", "" },
		{ "paragraph/textAlign/showDialog", A::eKindParagraph, A::eTargetNone, true, "textAlign", "?", "" },
		{ "image/width?value= 10pt", A::eKindImage, A::eTargetNone, true, "width", "10pt", "" },
		{ "paragraph/inside/borderStyle", A::eKindParagraph, A::eTargetInside, false, "", "", "borderStyle" },
		{ "paragraph/a/b", A::eKindParagraph, A::eTargetNone, false, "", "", "paragraph/a/b" },
		{ "other/cut", A::eKindNone, A::eTargetNone, false, "", "", "cut" },
		{ "fontSize?12pt", A::eKindNone, A::eTargetNone, false, "", "", "fontSize?12pt" },
		// Spaces stay in a plain name, heads and parts lose theirs.
		{ " cut", A::eKindNone, A::eTargetNone, false, "", "", " cut" },
		{ "para graph/x", A::eKindParagraph, A::eTargetNone, false, "", "", "x" },
		{ "Paragraph/x", A::eKindParagraph, A::eTargetNone, false, "", "", "x" },
		// A qualifier as the head, then a second one ending the parse.
		{ "inside/borders", A::eKindNone, A::eTargetInside, false, "", "", "borders" },
		{ "paragraph/inside/outside/x", A::eKindParagraph, A::eTargetInside, false, "", "", "paragraph/inside/outside/x" },
		{ "paragraph/outside/borderStyle?value= solid ", A::eKindParagraph, A::eTargetOutside, true, "borderStyle", "solid", "" },
		// Between '?' and '=' anything is ignored; a value of spaces is empty but present.
		{ "spell/suggestion?index=1&value=2", A::eKindSpell, A::eTargetNone, true, "suggestion", "1&value=2", "" },
		{ "color?value=   ", A::eKindNone, A::eTargetNone, true, "color", "", "" },
		// An unknown head leaves the whole string as the simple name, beside the request.
		{ "color/showDialog", A::eKindNone, A::eTargetNone, true, "color", "?", "color/showDialog" },
		{ "x/y/z", A::eKindNone, A::eTargetNone, false, "", "", "x/y/z" },
		{ "x/y?value", A::eKindNone, A::eTargetNone, false, "", "", "x/y?value" },
	};
	for (const CompositeCase& c : cases) {
		const stCompositeAction parsed{ VString(c.fAction) };
		EXPECT_EQ(parsed.text, VString(c.fAction)) << c.fAction;
		EXPECT_EQ(parsed.kind, c.fKind) << c.fAction;
		EXPECT_EQ(parsed.target, c.fTarget) << c.fAction;
		EXPECT_EQ(parsed.hasValue, c.fHasValue) << c.fAction;
		EXPECT_EQ(parsed.name, VString(c.fName)) << c.fAction;
		EXPECT_EQ(parsed.value, VString(c.fValue)) << c.fAction;
		EXPECT_EQ(parsed.simpleName, VString(c.fSimpleName)) << c.fAction;
		EXPECT_TRUE(parsed.currentValue.IsEmpty()) << c.fAction;
	}
}

TEST_F(ActionTitlesTest, KeysValuesAndLengths)
{
	const TitleCase cases[] = {
		{ "cancel", "Cancel" },
		{ "gotoPage?value=3", "Go to Page" }, // a form action with parameters keeps its own key
		{ "editSublist", nullptr },
		{ "addSublist", nullptr },
		{ "paste", "Paste" },
		{ "fontBold", "Bold" },
		{ "font/showDialog", "Font..." },
		{ "fontSize", "Size" },
		{ "spell/learn", "Learn Spelling" },
		{ "paragraph/margin", "Margin" }, // no entry of its own: the attribute's
		{ "section/columnCount", "Column Count" },
		{ "paragraph/inside/borderStyle", "Style" },
		{ "paragraph/backgroundColor/showDialog", "Background Color..." },
		{ "marginLeftRight", "Left and Right" },
		{ "borderColorTop/showDialog", "Color..." },
		{ "textAlign?value=center", "Center" }, // the value's title, not the attribute's
		{ "backgroundImage?value=none", "No Image" },
		{ "borderStyle?value=none", "None" },
		{ "color?value=transparent", "Transparent" },
		{ "fontSize?value=12pt", "12 pt" },
		{ "fontSize?value=12", "12" },
		{ "fontSize?value=150%", "150%" },
		{ "lineHeight?value=1.50em", "1.5 em" },
		{ "color?value=#A0AE9E", "#A0AE9E" },
		{ "styleSheet?value=Normal", "Normal" },
		{ "fontSize?value=", nullptr },
		{ "noSuchAction", nullptr },
		{ "doc/noSuchAttribute", nullptr },
	};
	for (const TitleCase& c : cases) {
		VString title("stale");
		EXPECT_EQ(VQzActionManager::GetStandardActionTitle(VString(c.fAction), title), c.fTitle != nullptr) << c.fAction;
		EXPECT_EQ(title, VString(c.fTitle ? c.fTitle : "")) << c.fAction;
	}
}

TEST_F(ActionTitlesTest, MissingTextsShowTheirReference)
{
	// Without the application's texts a form action shows the reference, a styled-text key itself.
	SetApplicationLocalizationManager(nullptr);
	VString title;
	EXPECT_TRUE(VQzActionManager::GetStandardActionTitle(VString("cancel"), title));
	EXPECT_EQ(title, VString(":xliff:PL_cancel"));
	EXPECT_TRUE(VQzActionManager::GetStandardActionTitle(VString("fontBold"), title));
	EXPECT_EQ(title, VString(":xliff:CommonBold"));
	EXPECT_TRUE(VQzActionManager::GetStandardActionTitle(VString("zoom"), title));
	EXPECT_EQ(title, VString("TE_Zoom"));
	LocalizeStyledTextKey(VString("TE_NoSuchKey"), title);
	EXPECT_EQ(title, VString("TE_NoSuchKey"));
}

TEST_F(ActionTitlesTest, ConcurrentCallsAgree)
{
	// Tasks of their own race for the first filling of the tables.
	std::vector<VRefPtr<VTask>> tasks;
	std::vector<VString> titles(4);
	for (size_t i = 0; i < titles.size(); ++i)
		tasks.push_back(test::StartTask(eTaskStylePreemptive, [&titles, i](VTask*) {
			VString title;
			for (int n = 0; n < 50; ++n)
				VQzActionManager::GetStandardActionTitle(VString("textAlign?value=justify"), title);
			titles[i] = title;
			return sLONG(0);
		}));
	for (VRefPtr<VTask>& task : tasks)
		EXPECT_TRUE(task->WaitForDeath(test::kLongWait));
	for (const VString& title : titles)
		EXPECT_EQ(title, VString("Justified"));
}

TEST_F(ActionTitlesTest, MenuItemsShowTheirActionsTitles)
{
	struct MenuTitleCase {
		const char* fTitle;
		const char* fAction;
		const char* fShown;
	};
	const MenuTitleCase cases[] = {
		{ "Qz_action_title", "fontSize", "Size" },
		{ "Qz_action_title", "fontSize?value=12pt", "12 pt" },
		{ "Qz_action_title", "noSuchAction", "noSuchAction" }, // no title: the action string
		{ "Qz_action_title", "", "Qz_action_title" }, // no action: the title as it stands
		{ "qz_action_title", "paste", "qz_action_title" }, // menus match the placeholder exactly
		{ "Copy it", "copy", "Copy it" },
	};
	VRefPtr<VTreeMenu> menu = NewTreeMenu(nullptr);
	for (const MenuTitleCase& c : cases) {
		VRefPtr<VTreeMenuItem> item(menu->InsertNewItem(VString(c.fTitle), 0, false), false);
		if (*c.fAction)
			item->SetStandardActionName(VString(c.fAction));
		VString shown;
		item->GetDisplayTitle(shown);
		EXPECT_EQ(shown, VString(c.fShown)) << c.fTitle << " " << c.fAction;
	}
}

// User mode's list opened in the front window of the process's stack: the table's output form
// (as the table context names it) over its selection, started modeless and fed by the caller's
// loop, so that a click on a row highlights it; nothing shows without a window or an output
// form, and the list closes with its context.

#include "app/usermode/UserModeList.h"
#include "forms/entry/saisierec_list.h"
#include "forms/objects/VFormObject.h"
#include "support/TableFormProcessFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ulmo;

namespace {

class UserModeList : public TableFormProcessFixture {
protected:
	static VWindow* OpenApplicationWindow(VDBLanguageContext* inContext) { return OpenStackWindow(inContext, MacRect{ 100, 100, 500, 700 }); }

	static bool HasObject(const saisierec_list& inList, const char* inName)
	{
		const std::vector<VFormObject*> objects = static_cast<const VFormContext&>(inList).GetCurrentObjects();
		return std::any_of(objects.begin(), objects.end(), [&](const VFormObject* inObject) { return inObject->GetName() == VString(inName); });
	}

	// A click at the point of the window's content.
	static void Click(const VWindow* inWindow, double inX, double inY)
	{
		const VRect& content = inWindow->GetContentRect();
		const VPoint where{ content.fLeft + inX, content.fTop + inY };
		VWindowMgr::Get().InjectMouseDown(where);
		VWindowMgr::Get().InjectMouseUp(where);
	}
};

} // namespace

TEST_F(UserModeList, TheOutputFormListsTheSelectionInTheFrontWindowAndTakesTheLoopsClicks)
{
	RunInTableProcess([&](VDBLanguageContext* inContext, VDBQzTableProxy* inTable) {
		VWindow* window = OpenApplicationWindow(inContext);
		ASSERT_TRUE(window);
		saisierec_list* list = OpenListFormInFrontWindow(inContext, NewUserModeList(inContext, inTable));
		ASSERT_TRUE(list) << "the output form was not shown";
		EXPECT_EQ(static_cast<saisierec*>(list)->GetWindow(), window);
		EXPECT_TRUE(IsModelessContextOpen(list));
		EXPECT_TRUE(HasObject(*list, "Name") && HasObject(*list, "City")) << "not the table's output form";
		EXPECT_EQ(list->GetRecordCount(), 3);
		EXPECT_EQ(list->GetHighlightCount(), 0);

		// The second row (below the 30-pixel header, rows of 22) clicked: the loop hands it over.
		Click(window, 20, 30 + 22 + 11);
		EXPECT_TRUE(Feed([&] { return list->GetHighlightCount() == 1; }));
		EXPECT_EQ(list->GetFirstHighlightedRow(), 1);

		CloseModelessContext(list);
		EXPECT_FALSE(IsModelessContextOpen(list));
	});
}

TEST_F(UserModeList, NothingShowsWithoutAWindow)
{
	RunInTableProcess([&](VDBLanguageContext* inContext, VDBQzTableProxy* inTable) {
		EXPECT_EQ(OpenListFormInFrontWindow(inContext, NewUserModeList(inContext, inTable)), nullptr) << "an empty stack";
		EXPECT_EQ(OpenListFormInFrontWindow(inContext, nullptr), nullptr);
	});
}

TEST_F(UserModeList, ATableWithoutAnOutputFormShowsNothing)
{
	RunInTableProcess(
		[&](VDBLanguageContext* inContext, VDBQzTableProxy* inTable) {
			VWindow* window = OpenApplicationWindow(inContext);
			ASSERT_TRUE(window);
			EXPECT_EQ(OpenListFormInFrontWindow(inContext, NewUserModeList(inContext, inTable)), nullptr);
			EXPECT_EQ(GetWindowFormRecord(window), nullptr) << "the window stays free";
		},
		false);
}

// User mode's list opened in the front window of the process's stack: the table's output form
// (as the table context names it) over its selection, started modeless and fed by the caller's
// loop, so that a click on a row highlights it; nothing shows without a window or an output
// form, and the list closes with its context. Its rows take the clicks: no object has the focus
// as it starts.

#include "app/usermode/UserModeList.h"
#include "forms/entry/saisierec_list.h"
#include "forms/objects/VFormObject.h"
#include "support/TableFormProcessFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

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

TEST_F(UserModeList, NoObjectTakesTheFocusAsTheListStarts)
{
	// A check box on the rows and a button in the footer, both able to take the focus.
	std::ofstream(fFolder.GetPath() / kListForm) << R"({"markerHeader": 30, "markerBody": 52, "markerBreak": 52, "markerFooter": 90,
		"pages": [{"objects": {}}, {"objects": {
			"Name": {"type": "input", "dataSource": "[Customers]Name", "left": 10, "top": 31, "width": 150, "height": 20, "enterable": false},
			"Mark": {"type": "checkbox", "dataSource": "vMark", "left": 170, "top": 31, "width": 20, "height": 20},
			"Done": {"type": "button", "text": "Done", "action": "accept", "left": 200, "top": 58, "width": 70, "height": 24}}}]})";
	RunInTableProcess([&](VDBLanguageContext* inContext, VDBQzTableProxy* inTable) {
		ASSERT_TRUE(OpenApplicationWindow(inContext));
		saisierec_list* list = OpenListFormInFrontWindow(inContext, NewUserModeList(inContext, inTable));
		ASSERT_TRUE(list);
		ASSERT_TRUE(HasObject(*list, "Mark") && HasObject(*list, "Done"));
		// Nor had one the focus for the first draw (left behind as the previous object).
		const saisierec& entry = *list;
		for (const VFormObject* object : { entry.GetCurrentObject(), entry.GetPreviousObject() })
			EXPECT_EQ(object, nullptr) << "the focus went to " << object->GetName().ToUTF8();
		CloseModelessContext(list);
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

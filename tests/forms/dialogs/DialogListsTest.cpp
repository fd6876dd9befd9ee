// A dialog's hierarchical list read by name: the first selected item's data, attributes,
// text, sub-list, icon and row, and its frame in the window; nothing selected, or no list of
// that name, answers false with the row 0.

#include "../descriptions/JSONFormTestSupport.h"

#include "forms/context/VFormContext.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/dialogs/DialQzRec.h"
#include "forms/dialogs/DialogObjects.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/VFormObject_Tree.h"
#include "forms/objects/VFormWindowHost.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeItem.h"
#include "widgets/painters/VI_Manager.h"
#include "widgets/treeview/VTreeView.h"
#include "widgets/treeview/VTreeViewRow.h"

#include "platform/base/VValueBag.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace ulmo;

namespace {

// The first entry of "pages" is left empty, and SetUp makes page 1, the second entry, current.
// "beta" has a sub-list whose item takes no row here, so "gamma" is expected at row 3. The input
// "e" serves as a name that exists but is no list.
const char* const kListForm = R"({"pages": [{"objects": {}}, {"objects": {
	"tree": {"type": "list", "dataSource": "vTree", "left": 20, "top": 30, "width": 200, "height": 160,
		"list": [{"text": "alpha", "ref": 1}, {"text": "beta", "ref": 2, "subTree": [{"text": "b1", "ref": 21}]}, {"text": "gamma", "ref": 3}]},
	"e": {"type": "input", "dataSource": "vText", "left": 20, "top": 200, "width": 100, "height": 20}}}]})";

// A record whose form runs in the fixture's context.
class ListRecord : public DialQzRec {
public:
	explicit ListRecord(saisierec& ioEntry)
		: DialQzRec(nullptr, nullptr)
	{
		// The base gets two null pointers, so the record has no form of its own. Marking it open
		// and giving it the fixture's entry is what lets a lookup by name on this record reach the
		// tree in fContext. The entry is only pointed to and must outlive the record.
		MarkOpen();
		SetRunEntry(&ioEntry);
	}
};

class DialogListsTest : public ::testing::Test {
protected:
	// Each step builds on the one before: the object readers are registered before the form is
	// parsed, the page is set once the form is loaded, and the host needs the window. The tree is
	// looked up only after the entry has started and the form has been drawn.
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kListForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
		fContext.SetCurrentPage(1);
		fWindow = VWindowMgr::Get().NewWindow({ 100, 100, 500, 400 }, { 100, 100, 500, 400 }, 0);
		ASSERT_TRUE(fWindow);
		// The same extent as the window made above: 500 - 100 = 400 and 400 - 100 = 300.
		fContext.SetWindowSize(400, 300);
		fHost = std::make_unique<VFormWindowHost>(fEntry, fWindow);
		fEntry.StartEntry();
		fHost->Redraw(true);
		fTree = dynamic_cast<VFormObject_Tree*>(fContext.FindReferencedFormObject(VString("tree")));
		// Area() dereferences both pointers unchecked, so a missing one must fail here; gtest then
		// skips the test body but still runs TearDown.
		ASSERT_TRUE(fTree && fTree->GetTreeViewArea());
		fRecord = std::make_unique<ListRecord>(fEntry);
	}
	void TearDown() override
	{
		// Users go before what they use: the record points to the entry, and the host holds the
		// raw window pointer, so both are dropped before the window manager is reset.
		fRecord.reset();
		fHost.reset();
		VWindowMgr::Get().Reset();
		VI_Manager::Destroy();
	}
	VTreeViewArea& Area() { return *fTree->GetTreeViewArea(); }

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	// Takes the address of fContext, so it has to stay declared after it; members are destroyed in
	// reverse order.
	saisierec fEntry{ &fContext };
	std::unique_ptr<VFormWindowHost> fHost;
	VWindow* fWindow = nullptr;
	VFormObject_Tree* fTree = nullptr;
	std::unique_ptr<ListRecord> fRecord;
};

} // namespace

TEST_F(DialogListsTest, TheFirstSelectedItemIsReadByTheListsName)
{
	DialogHListItemData data;
	// The outputs start at values the calls should not leave behind: -1 shows whether the row was
	// really written, since a failed read must set it to 0.
	sLONG row = -1, subList = -1, icon = -1;
	uBYTE text[256] = { 5 };
	Area().GetSelection().Clear(); // the list starts on its first row
	EXPECT_FALSE(GetDialogHListSelection(fRecord.get(), "tree", &data, &row, text, &subList, &icon));
	EXPECT_EQ(row, 0) << "the row is always given";
	// Filled beforehand so that the check below proves a failed call empties the rectangle instead
	// of leaving it alone.
	VRect frame{ 1, 2, 3, 4 };
	EXPECT_FALSE(GetDialogHListSelectionFrame(fRecord.get(), "tree", frame));
	EXPECT_EQ(frame, VRect());

	VRefPtr<VTreeItem> beta = Area().GetItemAtRow(2);
	VRefPtr<VTreeItem> gamma = Area().GetItemAtRow(3);
	ASSERT_TRUE(beta && gamma);
	// Only beta gets attributes and user data, so reading 7, -3 and this address back shows that
	// the item came from beta and not from gamma, which is selected too.
	beta->RetainedBag().SetLong("X", 7);
	beta->RetainedBag().SetLong("Xl", -3);
	int userData = 0;
	(void)beta->SetUserData(&userData);
	// The first selected is the one read, whatever was selected after it.
	Area().GetSelection().SetMultiple(true);
	Area().GetSelection().SetSelected(beta.Get(), true);
	Area().GetSelection().SetSelected(gamma.Get(), true);
	ASSERT_TRUE(GetDialogHListSelection(fRecord.get(), "tree", &data, &row, text, &subList, &icon));
	EXPECT_EQ(data.fUserData, &userData);
	EXPECT_EQ(data.fX, 7);
	EXPECT_EQ(data.fXl, -3);
	EXPECT_EQ(row, 2);
	// The text comes back with its length in the first byte and the characters after it: 4, then
	// "beta".
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(text + 1), text[0]), "beta");
	EXPECT_EQ(icon, beta->GetIconReference());
	// Every output may be left out.
	EXPECT_TRUE(GetDialogHListSelection(fRecord.get(), "tree", nullptr, nullptr, nullptr, nullptr, nullptr));

	ASSERT_TRUE(GetDialogHListSelectionFrame(fRecord.get(), "tree", frame));
	VTreeViewRow expected;
	Area().LayoutRowOfItem(beta.Get(), expected, false);
	// The expected frame is the item's own row rectangle converted to window coordinates. The
	// check for an empty frame after it rules out a match between two empty rectangles.
	EXPECT_EQ(frame, Area().FrameToHwnd(expected.fRowRect));
	EXPECT_FALSE(frame.IsEmpty());

	// An item without attributes reads 0; a name that is no list reads nothing.
	EXPECT_EQ(GetItemX(gamma.Get()), 0);
	EXPECT_EQ(GetItemXl(nullptr), 0);
	// The row still holds 2 from the successful read, so it is spoiled again to show that this
	// failure also writes 0.
	row = -1;
	EXPECT_FALSE(GetDialogHListSelection(fRecord.get(), "e", &data, &row, text, &subList, &icon));
	EXPECT_EQ(row, 0);
}

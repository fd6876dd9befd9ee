// The print-form chooser's list: the table's listed forms in their order, each marked when it is
// the table's current input form, output form or both, with its identifier as the item's
// reference.

#include "../../database/application/FormFakes.h"

#include "app/usermode/PrintFormDialog.h"
#include "database/application/VQzDatabase.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeItem.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

VFormInfo Form(const char* inName, sLONG inID, bool inListed = true)
{
	VFormInfo form;
	form.fName = VString(inName);
	form.fID = inID;
	form.fListed = inListed;
	return form;
}

VString Marker(sLONG inIndex)
{
	switch (inIndex) {
		case 17: return VString("Both");
		case 2: return VString("Input");
		case 1: return VString("Output");
	}
	return VString("?");
}

class PrintFormDialogTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		(void)fServices.AddList(41, { Form("Entry", 7), Form("Hidden", 8, false), Form("List", 9), Form("Labels", 10) });
		fDatabase.SetTableFormList(2, fServices.LoadFormList(fDatabase, 41));
	}

	formtest::FakeFormServices fServices;
	VQzDatabase fDatabase{ nullptr };
};

} // namespace

TEST_F(PrintFormDialogTest, ListedFormsAreMarkedByTheTablesCurrentForms)
{
	struct Case {
		sLONG fInput;
		sLONG fOutput;
		std::vector<const char*> fMarkers; // of Entry, List and Labels
	};
	const Case cases[] = {
		{ 7, 9, { "I", "O", "" } },
		{ 9, 9, { "", "B", "" } },
		{ 0, 0, { "", "", "" } },
		// The unlisted form is never offered, even as the output form.
		{ 8, 8, { "", "", "" } },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << c.fInput << " " << c.fOutput);
		const std::vector<PrintFormChoice> forms = ListPrintForms(&fDatabase, 2, c.fInput, c.fOutput, Marker);
		ASSERT_EQ(forms.size(), 3u);
		const char* names[] = { "Entry", "List", "Labels" };
		const sLONG ids[] = { 7, 9, 10 };
		for (size_t i = 0; i < forms.size(); ++i) {
			EXPECT_EQ(forms[i].fName, VString(names[i]));
			EXPECT_EQ(forms[i].fID, ids[i]);
			EXPECT_EQ(forms[i].fMarker, VString(c.fMarkers[i]));
		}
	}
	// A table without a form list offers nothing.
	EXPECT_TRUE(ListPrintForms(&fDatabase, 3, 7, 9, Marker).empty());
}

TEST_F(PrintFormDialogTest, TheListShowsTheMarkerBeforeTheNameAndKeepsTheIdentifier)
{
	VRefPtr<VTree> list(new VTree, false);
	FillFormList(*list, ListPrintForms(&fDatabase, 2, 7, 9, Marker));
	ASSERT_EQ(list->GetCount(), 3);
	const std::pair<const char*, int32_t> expected[] = { { "I Entry", 7 }, { "O List", 9 }, { "Labels", 10 } };
	for (int32_t i = 0; i < 3; ++i) {
		EXPECT_EQ(list->PeekItem(i + 1)->GetText(), VString(expected[i].first));
		EXPECT_EQ(list->PeekItem(i + 1)->GetReference(), expected[i].second);
	}
}

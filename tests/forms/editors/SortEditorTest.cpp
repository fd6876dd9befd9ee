// The sort editor's sort array: its "tSortedFields" list stays one item per working line in
// the lines' order through adds, refusals, removals, moves and clears; each item is drawn from
// its line (a field's reference text, emphasised when indexed). Also the buttons' states and
// the click width that flips a direction.

#include "database/access/StructureAccess.h"
#include "database/access/VSortLines.h"
#include "database/application/VQzDatabase.h"
#include "forms/editors/SortEditor.h"
#include "values/tokens/VQzFormulaBuilder.h"
#include "widgets/hierlist/VTree.h"

#include "support/CatalogHostDatabase.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace ulmo;

namespace {

class SortArrayTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_NO_FATAL_FAILURE(fCatalog.Open());
		fList = VRefPtr<VTree>(new VTree(nullptr), false);
		fArray = std::make_unique<ATriArray>(Invoices(), fList.Get());
	}
	void TearDown() override
	{
		fArray.reset();
		fCatalog.Close();
	}

	static VDBQzTableProxy* Invoices() { return GetTableProxy(2); }

	// The lines as "field+" or "field-", checked against the list: as many items, each
	// without a text of its own and holding the array.
	std::string Lines() const
	{
		std::string out;
		const VSortLines& lines = fArray->GetLines();
		EXPECT_EQ(fList->GetCount(), lines.CountLines());
		for (sLONG i = 1; i <= lines.CountLines(); ++i) {
			VDBQzTableProxy* table = nullptr;
			sWORD field = 0;
			MemHandle formula = nullptr;
			uBYTE direction = 0;
			VString database;
			EXPECT_TRUE(lines.GetLine(i, &table, &field, &formula, &direction, &database));
			out += std::to_string(field) + (direction ? "+ " : "- ");
			if (VTreeItem* item = fList->PeekItem(i)) {
				EXPECT_TRUE(item->GetText().IsEmpty());
				EXPECT_EQ(item->GetUserData(), fArray.get());
			}
		}
		return out;
	}

	qztest::CatalogHostDatabase fCatalog{ "qz-sort-editor" };
	VRefPtr<VTree> fList;
	std::unique_ptr<ATriArray> fArray;
};

} // namespace

TEST_F(SortArrayTest, AddsRefusesAndRemovesLinesWithTheirItems)
{
	EXPECT_TRUE(fArray->AddFieldLine(Invoices(), 4, true, 0)); // below 1: after the last
	EXPECT_TRUE(fArray->AddFieldLine(Invoices(), 6, false, 9)); // past the end: after the last
	EXPECT_TRUE(fArray->AddFieldLine(Invoices(), 8, true, 1)); // first
	EXPECT_EQ(Lines(), "8+ 4+ 6- ");
	// Picture, BLOB and subtable fields are refused: neither line nor item.
	for (sWORD refused : { 12, 14, 18 })
		EXPECT_FALSE(fArray->AddFieldLine(Invoices(), refused, true, 0)) << refused;
	EXPECT_EQ(Lines(), "8+ 4+ 6- ");
	fArray->RemoveLine(0);
	fArray->RemoveLine(4);
	EXPECT_EQ(Lines(), "8+ 4+ 6- ");
	fArray->RemoveLine(2);
	EXPECT_EQ(Lines(), "8+ 6- ");
	fArray->Clear();
	EXPECT_EQ(Lines(), "");
}

TEST_F(SortArrayTest, MovesAndFlipsKeepTheListInStep)
{
	for (sWORD field : { 4, 6, 8 })
		ASSERT_TRUE(fArray->AddFieldLine(Invoices(), field, true, 0));
	ASSERT_TRUE(fArray->FlipDirection(1));
	VTreeItem* moved = fList->PeekItem(1);
	// Past the end: after the last line, its direction kept.
	EXPECT_TRUE(fArray->MoveLine(1, 99));
	EXPECT_EQ(Lines(), "6+ 8+ 4- ");
	EXPECT_EQ(fList->PeekItem(3), moved);
	EXPECT_TRUE(fArray->MoveLine(3, 1));
	EXPECT_EQ(Lines(), "4- 6+ 8+ ");
	EXPECT_FALSE(fArray->MoveLine(0, 1));
	EXPECT_FALSE(fArray->MoveLine(4, 1));
	EXPECT_FALSE(fArray->MoveLine(1, 0));
	EXPECT_FALSE(fArray->FlipDirection(4));
	EXPECT_TRUE(fArray->FlipDirection(1));
	EXPECT_EQ(Lines(), "4+ 6+ 8+ ");
}

TEST_F(SortArrayTest, RebuildingMakesOneItemPerLineAndAFieldFormulaBecomesAFieldLine)
{
	VSortLines lines;
	ASSERT_TRUE(lines.AddField(Invoices(), 10, 0, 0));
	VQzFormulaBuilder builder;
	ASSERT_TRUE(builder.AppendTableToken(2, 6));
	ASSERT_TRUE(lines.AddFormula(fCatalog.GetHost(), builder.MakeFormulaHandle(), 1, 0));
	(void)fList->InsertNewItem(VString("stale"), 0, 0, nullptr, 0);
	fArray->GetLines() = lines;
	fArray->RebuildList();
	EXPECT_EQ(Lines(), "10- 6+ ");
}

TEST_F(SortArrayTest, ItemsAreDrawnFromTheirLinesIndexedFieldsEmphasised)
{
	ASSERT_TRUE(fArray->AddFieldLine(GetTableProxy(1), 1, true, 0)); // Customers' unique ID
	ASSERT_TRUE(fArray->AddFieldLine(Invoices(), 6, true, 0));
	VString text;
	bool emphasised = false;
	ASSERT_TRUE(fArray->GetLineText(1, text, emphasised));
	EXPECT_EQ(text.ToUTF8(), "[Customers]ID");
	EXPECT_TRUE(emphasised);
	ASSERT_TRUE(fArray->GetLineText(2, text, emphasised));
	EXPECT_EQ(text.ToUTF8(), "[Invoices]Total");
	EXPECT_FALSE(emphasised);
	EXPECT_FALSE(fArray->GetLineText(3, text, emphasised));
}

TEST(SortEditorTest, ButtonStatesFollowTheLinesAndTheSelection)
{
	struct Case {
		sLONG fLines, fSelected;
		bool fOK, fRemoveAll, fRemoveOne, fEdit;
	};
	const Case cases[] = {
		{ 0, 0, false, false, false, false }, // opened with no lines
		{ 2, 0, true, true, false, false },
		{ 2, 1, true, true, true, true },
		{ 3, 2, true, true, false, false }, // several selected: none to edit or remove
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::to_string(c.fLines) + " " + std::to_string(c.fSelected));
		const SortEditorButtonStates states = ComputeSortEditorButtonStates(c.fLines, c.fSelected);
		EXPECT_EQ(states.fOK, c.fOK);
		EXPECT_EQ(states.fRemoveAll, c.fRemoveAll);
		EXPECT_EQ(states.fRemoveOne, c.fRemoveOne);
		EXPECT_EQ(states.fEdit, c.fEdit);
	}
}

TEST(SortEditorTest, OnlyTheLastSixteenPixelsFlipTheDirection)
{
	EXPECT_TRUE(IsDirectionClick(199, 200));
	EXPECT_TRUE(IsDirectionClick(184.5, 200));
	EXPECT_FALSE(IsDirectionClick(184, 200));
	EXPECT_FALSE(IsDirectionClick(20, 200));
}

// Named selections over the invoices database: copies independent of the table, cuts that
// move the selection out and back once, a cut that cannot be stored, the codes of missing
// names, the lists, and the record that becomes current on use.

#include "EngineTableSupport.h"

#include "database/access/NamedSets.h"
#include "database/access/VNamedSelection.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzFaults.h"
#include "runtime/errors/LanguageErrors.h"

#include <gtest/gtest.h>

using namespace ulmo;
using namespace recordtest;
using namespace enginetable;

namespace {

using Numbers = std::vector<sLONG>;

class NamedSelections : public EngineTablesTest {
protected:
	void SetUp() override
	{
		EngineTablesTest::SetUp();
		fLanguage = NewLanguageContext(fA.Get());
		MakeInvoices(5);
		Invoices()->SelectAllRecords(0);
	}
	void TearDown() override
	{
		DBQzFaults::Disarm();
		EngineTablesTest::TearDown();
	}
	Numbers Selected() { return Invoices()->GetCurrentSelection() ? Invoices()->GetCurrentSelection()->GetRecordNumbers() : Numbers{ -1 }; }

	FormulaContext* fLanguage = nullptr;
};

TEST_F(NamedSelections, ACopyIsUsedAsOftenAsWantedWithItsRecords)
{
	VDBTableContext_dbqz_Table* invoices = Invoices();
	invoices->ReduceSelection(4);
	ASSERT_TRUE(invoices->GoToSelectedRecord(2, 0));
	ASSERT_EQ(CopyNamedSelection(fLanguage, VString("copy"), kInvoices), 0);
	// The table changes afterwards: the copy does not follow.
	invoices->SelectAllRecords(0);
	invoices->GetCurrentSelection()->RemoveRecordAt(1);
	for (int use = 1; use <= 2; ++use) {
		ASSERT_EQ(UseNamedSelection(fLanguage, VString("copy"), true), 0) << use;
		EXPECT_EQ(Selected(), (Numbers{ 0, 1, 2, 3 })) << use;
		EXPECT_EQ(invoices->GetPositionInSelection(), 2) << use;
		EXPECT_EQ(invoices->GetCurrentRecordNumber(), 2) << use;
		invoices->ReduceSelection(1);
	}
	VRefPtr<VNamedSelection> named(GetNamedSelection(fLanguage, VString("copy")), false);
	ASSERT_TRUE(named);
	EXPECT_FALSE(named->IsCut());
	EXPECT_EQ(named->CountRecords(), 4);
	EXPECT_EQ(named->GetRecordNumberAt(3), 3);
	EXPECT_EQ(named->GetRecordNumberAt(4), -1);
}

TEST_F(NamedSelections, ACutMovesTheSelectionOutAndBackOnce)
{
	VDBTableContext_dbqz_Table* invoices = Invoices();
	CDBQzSelection* original = invoices->GetCurrentSelection();
	ASSERT_EQ(CutNamedSelection(fLanguage, VString("<>cut"), kInvoices), 0);
	EXPECT_EQ(invoices->GetCurrentSelection(), nullptr);
	ASSERT_EQ(UseNamedSelection(fLanguage, VString("<>cut"), false), 0);
	EXPECT_EQ(invoices->GetCurrentSelection(), original) << "the selection itself comes back";
	EXPECT_EQ(Selected(), (Numbers{ 0, 1, 2, 3, 4 }));
	EXPECT_EQ(UseNamedSelection(fLanguage, VString("<>cut"), false), kErrorNoNamedSelection);
	EXPECT_EQ(FindNamedSelection(fLanguage, kScopeInterprocess, VString("cut")), nullptr);
}

TEST_F(NamedSelections, ACutThatCannotBeStoredLeavesTheTableItsSelection)
{
	VDBTableContext_dbqz_Table* invoices = Invoices();
	CDBQzSelection* original = invoices->GetCurrentSelection();
	DBQzFaults::Arm(DBQzFaults::Kind::kMemoryFails, 1, true);
	EXPECT_EQ(CutNamedSelection(fLanguage, VString("cut"), kInvoices), kErrorMemoryFull);
	EXPECT_EQ(CopyNamedSelection(fLanguage, VString("copy"), kInvoices), kErrorMemoryFull);
	DBQzFaults::Disarm();
	EXPECT_EQ(invoices->GetCurrentSelection(), original);
	EXPECT_EQ(Selected(), (Numbers{ 0, 1, 2, 3, 4 }));
	EXPECT_EQ(UseNamedSelection(fLanguage, VString("cut"), false), kErrorNoNamedSelection);
	EXPECT_EQ(UseNamedSelection(fLanguage, VString("copy"), false), kErrorNoNamedSelection);
}

TEST_F(NamedSelections, WithoutASelectionAnEmptyOneIsStoredWithThePosition)
{
	VDBTableContext_dbqz_Table* invoices = Invoices();
	invoices->SetCurrentSelection(nullptr);
	ASSERT_EQ(CopyNamedSelection(fLanguage, VString("none"), kInvoices), 0);
	VRefPtr<VNamedSelection> named(GetNamedSelection(fLanguage, VString("none")), false);
	ASSERT_TRUE(named);
	EXPECT_EQ(named->CountRecords(), 0);
	EXPECT_EQ(named->GetPosition(), invoices->GetPositionInSelection());
	EXPECT_EQ(StoreNamedSelection(fLanguage, VString("s"), kInvoices, nullptr, -1, false), kErrorMemoryFull);
}

TEST_F(NamedSelections, StoredPositionsChooseTheRecordOnUse)
{
	struct Case {
		sLONG fPosition;
		sLONG fRecord;
	};
	for (Case c : { Case{ 3, 3 }, Case{ 0, 0 }, Case{ -1, 0 } }) {
		VRefPtr<CDBQzSelection> selection(Invoices()->GetEngineTable()->NewSelection(), false);
		selection->SetRecordNumbers({ 0, 1, 2, 3 });
		ASSERT_EQ(StoreNamedSelection(fLanguage, VString("s"), kInvoices, selection.Get(), c.fPosition, false), 0);
		Invoices()->UnloadCurrentRecord(false);
		ASSERT_EQ(UseNamedSelection(fLanguage, VString("s"), true), 0);
		EXPECT_EQ(Invoices()->GetCurrentRecordNumber(), c.fRecord) << c.fPosition;
	}
}

TEST_F(NamedSelections, ListsAndMissingNames)
{
	EXPECT_EQ(ClearNamedSelection(fLanguage, VString("missing")), kErrorNoNamedSelectionToClear);
	EXPECT_EQ(UseNamedSelection(fLanguage, VString("missing"), true), kErrorNoNamedSelection);
	ASSERT_EQ(CopyNamedSelection(fLanguage, VString("b"), kInvoices), 0);
	ASSERT_EQ(CopyNamedSelection(fLanguage, VString("a"), kInvoices), 0);
	EXPECT_EQ(ClearNamedSelection(fLanguage, VString("b")), 0);
	EXPECT_EQ(GetNamedSelection(fLanguage, VString("b")), nullptr);

	VRefPtr<VNamedSelectionList> list(new VNamedSelectionList, false);
	VRefPtr<VNamedSelection> named(GetNamedSelection(fLanguage, VString("a")), false);
	list->Add(named.Get());
	list->Add(named.Get());
	EXPECT_EQ(list->GetChangeCounter(), 1) << "adding the same one again changes nothing";
	EXPECT_FALSE(list->Remove(VString("z")));
	EXPECT_EQ(list->GetChangeCounter(), 1);
	std::vector<VString> names{ VString("kept") };
	list->GetNames(names);
	ASSERT_EQ(names.size(), 2u) << "names are appended";
	EXPECT_TRUE(names[1] == VString("a"));

	// A set made of a named selection's records.
	ASSERT_EQ(CreateNamedSetFromNamedSelection(fLanguage, VString("fromSelection"), kInvoices, named.Get(), -1, -1), 0);
	sLONG count = 0;
	EXPECT_EQ(CountRecordsInNamedSet(fLanguage, VString("fromSelection"), &count), 0);
	EXPECT_EQ(count, 5);
}

} // namespace

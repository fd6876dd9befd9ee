// A plug-in's question about a table's context (selector 537) over engine-backed table
// contexts: 1 while the calling process walks no relation from the table, 0 inside such a
// walk or for a number that names no table.

#include "EngineTableSupport.h"

#include "database/access/RelatedRecordChooser.h"
#include "plugins/entry/PluginCall.h"
#include "plugins/entry/PluginEntry.h"

#include <gtest/gtest.h>

using namespace ulmo;
using namespace recordtest;
using namespace enginetable;

namespace {

int TableContextState(sWORD inTable)
{
	ClassicParamBlock block{};
	block.tableNumber = inTable;
	block.byte1 = 7;
	(void)PluginCallbackClassic(537, &block);
	EXPECT_EQ(block.error, 0) << inTable;
	return block.byte1;
}

// Asks for both tables while the walk waits for the user's choice, then takes the first.
class AskingChooser : public VRelatedRecordChooser {
public:
	sLONG ChooseRelatedRecord(const CDBQzSelection&, VDBTableContext*, sWORD, sLONG, sLONG) override
	{
		fInvoices = TableContextState(kInvoices);
		fCustomers = TableContextState(kCustomers);
		return 0;
	}
	int fInvoices = -1;
	int fCustomers = -1;
};

using PluginTableContextState = EngineTablesTest;

TEST_F(PluginTableContextState, ATableInsideTheProcesssRelationWalkAnswersZero)
{
	VQzPluginContext plugin(1, NewLanguageContext(fA.Get()));
	EXPECT_EQ(TableContextState(kInvoices), 1);
	EXPECT_EQ(TableContextState(kCustomers), 1);
	for (sWORD none : { sWORD(0), sWORD(-3), sWORD(99) })
		EXPECT_EQ(TableContextState(none), 0) << none;

	// Walks nest: the table is in one until the last ends.
	Invoices()->EnterRelationWalk();
	Invoices()->EnterRelationWalk();
	EXPECT_EQ(TableContextState(kInvoices), 0);
	EXPECT_EQ(TableContextState(kCustomers), 1);
	Invoices()->LeaveRelationWalk();
	EXPECT_EQ(TableContextState(kInvoices), 0);
	Invoices()->LeaveRelationWalk();
	EXPECT_EQ(TableContextState(kInvoices), 1);

	// Another process's walk is its own.
	VRefPtr<VDBBaseContext_dbqz> b = NewProcess("Process B");
	Table(b.Get(), kInvoices)->EnterRelationWalk();
	EXPECT_EQ(TableContextState(kInvoices), 1);
	Table(b.Get(), kInvoices)->LeaveRelationWalk();
}

// A value that relates an invoice to two customers: the chooser runs inside the invoice
// table's walk.
TEST_F(PluginTableContextState, TheChooserOfARelationRunsInsideTheWalk)
{
	VQzPluginContext plugin(1, NewLanguageContext(fA.Get()));
	for (const char* name : { "Smith", "Smythe" }) {
		ASSERT_TRUE(Table(fA.Get(), kCustomers)->CreateRecord(0));
		CDBQzRecord* customer = Table(fA.Get(), kCustomers)->GetCurrentEngineRecord();
		customer->GetFieldValue(kCustomerName).GetValue()->FromString(VString(name));
		customer->TouchField(kCustomerName);
		ASSERT_TRUE(Table(fA.Get(), kCustomers)->SaveCurrentRecord(0));
	}
	AskingChooser chooser;
	SetRelatedRecordChooser(&chooser);
	ASSERT_TRUE(Invoices()->CreateRecord(0));
	Invoices()->GetCurrentEngineRecord()->GetFieldValue(kInvoiceCustomer).GetValue()->FromString(VString("Sm@"));
	EXPECT_TRUE(Invoices()->RelateOneAndAssign(false, kInvoiceCustomer, 0, 0, false, 0));
	SetRelatedRecordChooser(nullptr);
	EXPECT_EQ(chooser.fInvoices, 0);
	EXPECT_EQ(chooser.fCustomers, 1);
	EXPECT_EQ(TableContextState(kInvoices), 1);
}

} // namespace

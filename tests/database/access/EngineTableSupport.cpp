/*
 * Builds a fresh invoices database in a temporary folder for each test and gives tests processes,
 * formula contexts and record helpers on it. SetUp creates the files, builds the tables through
 * the engine and syncs the structure before the root and process A are made on the host. What
 * tests open later stays referenced by the fixture, and TearDown lets it go in reverse, ending
 * with the database.
 */
#include "EngineTableSupport.h"

#include "database/access/NamedSets.h"
#include "database/access/VNamedSet.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VValue.h"

using namespace ulmo;
using namespace recordtest;

namespace enginetable {

VDBLanguageContext* FormulaRoot::NewContext(VDBBaseContext* inBaseContext, VDBLanguageContext*)
{
	return new FormulaContext(this, inBaseContext);
}

void EngineTablesTest::SetUp()
{
	// A failed assertion here skips the test body but not TearDown, which then meets a null root
	// and process.
	ASSERT_TRUE(fHost.Create(fFolder.Path("structure.qzs"), fFolder.Path("data.qzd"), false));
	BuildInvoices(fHost.Engine());
	fHost.Host()->SyncStructure(true);
	fRoot = VRefPtr<FormulaRoot>(new FormulaRoot(fHost.Host()), false);
	fA = NewProcess("Process A");
}

void EngineTablesTest::TearDown()
{
	// The task's error stack outlives the test: what a test leaves there (some check that an
	// error stays on the task) would be met by the next test's language as its own.
	vFlushErrors();
	// Language contexts go first because each holds a plain pointer to the root and was built on a
	// process's base context.
	fLanguageContexts.clear();
	fA = nullptr;
	fOwners.clear();
	fRoot = nullptr;
	fHost.Close();
}

VRefPtr<VDBBaseContext_dbqz> EngineTablesTest::NewProcess(const char* inTaskName)
{
	VRefPtr<CDBQzContext> owner(fHost.Engine()->NewContext(), false);
	owner->SetDescription(VString("user"), VString(inTaskName));
	VRefPtr<CDBQzBaseContext> engine(owner->OpenBaseContext(), false);
	fOwners.push_back(owner);
	return VRefPtr<VDBBaseContext_dbqz>(new VDBBaseContext_dbqz(fHost.Host(), engine.Get()), false);
}

// The fixture's list holds the reference, so the returned pointer is borrowed and valid until
// TearDown.
FormulaContext* EngineTablesTest::NewLanguageContext(VDBBaseContext* inBase)
{
	auto* context = new FormulaContext(fRoot.Get(), inBase);
	fLanguageContexts.emplace_back(context, false);
	return context;
}

void EngineTablesTest::MakeInvoices(int inCount)
{
	VDBTableContext_dbqz_Table* invoices = Invoices();
	for (int i = 1; i <= inCount; ++i) {
		ASSERT_TRUE(invoices->CreateRecord(0));
		CDBQzRecord* record = invoices->GetCurrentEngineRecord();
		record->GetFieldValue(kInvoiceNumber).GetValue()->FromLong(i);
		record->GetFieldValue(kInvoiceNumber).GetValue()->SetNull(false);
		record->TouchField(kInvoiceNumber);
		ASSERT_TRUE(invoices->SaveCurrentRecord(0));
	}
	invoices->UnloadCurrentRecord(false);
}

int32_t EngineTablesTest::CurrentLong(VDBTableContext* inTable, sWORD inField)
{
	CDBQzRecord* record = inTable->GetCurrentRecord()->GetEngineRecord();
	VValueSingle* value = record ? record->GetFieldValue(inField).ValueOr(nullptr) : nullptr;
	return value ? value->GetLong() : -1;
}

// Changes only the loaded record; storing it is left to the caller.
void EngineTablesTest::SetCurrentReal(VDBTableContext* inTable, sWORD inField, double inValue)
{
	CDBQzRecord* record = inTable->GetCurrentRecord()->GetEngineRecord();
	ASSERT_NE(record, nullptr);
	record->GetFieldValue(inField).GetValue()->FromReal(inValue);
	record->GetFieldValue(inField).GetValue()->SetNull(false);
	record->TouchField(inField);
}

// An empty set gives an empty vector, while { -1 } means the set is missing or its records could
// not be read.
std::vector<int32_t> EngineTablesTest::LockedSet(VDBLanguageContext* inContext)
{
	VRefPtr<VNamedSet> set(FindNamedSet(inContext, kScopeProcess, VString("LockedSet")), false);
	if (!set)
		return { -1 };
	std::vector<int32_t> records(size_t(set->CountRecords()));
	if (set->GetRecordNumbers(records.data(), sLONG(records.size())) != VE_OK)
		return { -1 };
	return records;
}

} // namespace enginetable

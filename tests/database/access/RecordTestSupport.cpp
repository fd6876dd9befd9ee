/*
 * Builds the small invoices database through the engine, and supplies the table and database
 * contexts that let tests use its records like a process does. The fixture creates the files,
 * builds the structure, brings the host database up to date and opens a first process context. A
 * table context is made on request from the database context and wraps each engine record it loads
 * or creates as its current record. Contexts have to go before the host database is closed, which
 * both closing paths observe.
 */
#include "RecordTestSupport.h"

#include "database/access/StructureAccess.h"
#include "platform/engine/CDBQzTable.h"

using namespace ulmo;

namespace recordtest {

// Table and field numbers follow the order of creation, and the constants in the header rely on
// them, so a new table or field must not be put in between.
void BuildInvoices(CDBQzDatabase* inDB)
{
	using qztest::Def;
	using qztest::NewField;
	using qztest::NewTable;
	auto customers = NewTable(inDB, "Customers");
	auto name = NewField(customers.Get(), "Name", Def(DBK_STRING, 40, DBF_UNIQUE));
	NewField(customers.Get(), "Notes", Def(DBK_TEXT));
	NewField(customers.Get(), "Photo", Def(DBK_PICTURE));
	auto invoices = NewTable(inDB, "Invoices");
	NewField(invoices.Get(), "Number", Def(DBK_LONG));
	auto customer = NewField(invoices.Get(), "Customer", Def(DBK_STRING, 40));
	// The subtable field brings its own storage table, which takes number 3 before another table
	// is made.
	NewField(invoices.Get(), "Lines", Def(DBK_SUBTABLE), 0, "Invoices_Lines");
	NewField(invoices.Get(), "Total", Def(DBK_REAL));
	auto old = NewField(invoices.Get(), "Old", Def(DBK_LONG));
	NewField(invoices.Get(), "Extra", Def(DBK_OBJECT));
	NewField(invoices.Get(), "Data", Def(DBK_BLOB));
	// The field is deleted after Extra and Data exist, so they keep numbers 6 and 7 and slot 5
	// stays a hole.
	EXPECT_EQ(invoices->DeleteField(nullptr, old.Get()), VE_OK);
	// The storage table already has its owner as field 1, so Amount and Label become 2 and 3.
	CDBQzTable* lines = inDB->GetTable(kLines);
	NewField(lines, "Amount", Def(DBK_REAL));
	NewField(lines, "Label", Def(DBK_STRING, 20));

	VError err = VE_OK;
	VRefPtr<CDBQzIndex> unique(inDB->CreateIndex(nullptr, customers.Get(), { kCustomerName }, true, VString("Name"), &err), false);
	EXPECT_EQ(err, VE_OK);
	VRefPtr<CDBQzRelation> relation(inDB->CreateRelation(nullptr, customer.Get(), name.Get(), VString("Customer of"), false, false, &err), false);
	EXPECT_EQ(err, VE_OK);
	// Made last, this table takes number 4 and leaves a gap at the end of the table numbers.
	auto dropped = NewTable(inDB, "Dropped");
	EXPECT_EQ(inDB->DeleteTable(nullptr, dropped.Get()), VE_OK);
}

// --- Table contexts

EngineTableContext::EngineTableContext(VDBBaseContext* inDatabaseContext, VDBQzTableProxy* inTable, CDBQzBaseContext* inEngineContext)
	: VDBTableContext(inDatabaseContext, inTable)
	, fDatabaseContext(inDatabaseContext)
	, fEngineContext(inEngineContext)
{
}

CDBQzTable* EngineTableContext::GetEngineTable() const
{
	return GetTableProxy()->GetEngineTable();
}

void EngineTableContext::SetReadOnly(bool inOn)
{
	// Setting the same state again must not count as a change for the database context.
	if (inOn == fReadOnly)
		return;
	fReadOnly = inOn;
	fDatabaseContext->NoteReadOnlyChange();
}

bool EngineTableContext::PushRecord()
{
	fPushed.emplace_back(GetCurrentRecord());
	UseNullRecord();
	return true;
}

bool EngineTableContext::PopRecord()
{
	if (fPushed.empty())
		return false;
	// The record is made current while the stack still refers to it; popping first could release
	// the last reference.
	SetCurrentRecord(fPushed.back().Get());
	fPushed.pop_back();
	return true;
}

bool EngineTableContext::Load(sLONG inNumber, bool inForWrite)
{
	return MakeCurrent(GetEngineTable()->LoadRecord(fEngineContext, inNumber, inForWrite).ValueOr(nullptr).Forget());
}

bool EngineTableContext::New()
{
	return MakeCurrent(GetEngineTable()->NewRecord(fEngineContext).ValueOr(nullptr).Forget());
}

bool EngineTableContext::MakeCurrent(CDBQzRecord* inRecord)
{
	// The reference is adopted at once, so it is released on each way out. Without a record the
	// current one and the stamp stay as they were.
	VRefPtr<CDBQzRecord> record(inRecord, false);
	if (!record)
		return false;
	VRefPtr<VDBRecord> current(new VDBRecord_dbqz(this, record.Get()), false);
	SetCurrentRecord(current.Get());
	++fRecordStamp;
	return true;
}

EngineDatabaseContext::EngineDatabaseContext(VQzDatabase* inDatabase, CDBQzBaseContext* inEngineContext)
	: VDBBaseContext(inDatabase)
	, fEngineContext(inEngineContext)
{
}

VDBTableContext* EngineDatabaseContext::CreateTableContext(VDBQzTableProxy* inTable)
{
	// A deleted table has no engine table behind it and gets no context.
	if (!inTable->GetEngineTable())
		return nullptr;
	return new EngineTableContext(this, inTable, fEngineContext.Get());
}

// --- The fixture

void InvoicesTest::SetUp()
{
	ASSERT_TRUE(fHost.Create(fFolder.Path("structure.qzs"), DataPath(), false));
	BuildInvoices(fHost.Engine());
	fHost.Host()->SyncStructure(true);
	fContext = NewProcess("Process A");
}

void InvoicesTest::TearDown()
{
	fContext = nullptr;
	fEngineOwner = nullptr;
	fHost.Close();
}

void InvoicesTest::Reopen()
{
	fContext = nullptr;
	fEngineOwner = nullptr;
	fHost.Close();
	ASSERT_TRUE(fHost.Open(fFolder.Path("structure.qzs"), DataPath()));
	fContext = NewProcess("Process A");
}

VRefPtr<EngineDatabaseContext> InvoicesTest::NewProcess(const char* inTaskName)
{
	VRefPtr<CDBQzContext> owner(fHost.Engine()->NewContext(), false);
	owner->SetDescription(VString("user"), VString(inTaskName));
	VRefPtr<CDBQzBaseContext> engine(owner->OpenBaseContext(), false);
	// Only the first process's owner is kept by the fixture; Reopen clears it first so that the
	// new one is kept in turn.
	if (!fEngineOwner)
		fEngineOwner = owner;
	return VRefPtr<EngineDatabaseContext>(new EngineDatabaseContext(fHost.Host(), engine.Get()), false);
}

} // namespace recordtest

#pragma once

// The invoices database the record tests share, opened as the host database, with a
// process's database context over one engine base context:
//
//   table 1 Customers: 1 Name (alpha 40, unique index), 2 Notes (text), 3 Photo (picture)
//   table 2 Invoices: 1 Number (long), 2 Customer (alpha 40, related to Customers Name),
//     3 Lines (subtable), 4 Total (real), 5 deleted slot, 6 Extra (object), 7 Data (BLOB)
//   table 3 the storage of Lines: 1 its owner, 2 Amount (real), 3 Label (alpha 20)
//   table 4 deleted
//
// The table contexts of the database context stand in for the engine-backed kind: they
// answer the engine table and context and keep pushed records, which is what the record
// images and the trigger calls ask of a table context.

#include "AccessTestSupport.h"

#include "database/access/VDBBaseContext.h"
#include "database/access/VDBRecord_dbqz.h"
#include "database/access/VDBTableContext.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzRecord.h"

#include <gtest/gtest.h>

#include <vector>

namespace recordtest {

enum : ulmo::sWORD {
	kCustomers = 1,
	kInvoices = 2,
	kLines = 3,
	kDroppedTable = 4
};
enum : ulmo::sWORD {
	kCustomerName = 1,
	kCustomerNotes = 2,
	kCustomerPhoto = 3
};
enum : ulmo::sWORD {
	kInvoiceNumber = 1,
	kInvoiceCustomer = 2,
	kInvoiceLines = 3,
	kInvoiceTotal = 4,
	kInvoiceDeletedSlot = 5,
	kInvoiceExtra = 6,
	kInvoiceData = 7
};

void BuildInvoices(CDBQzDatabase* inDB);

// A table context over an engine table, with the pushed-record stack of the engine kind.
class EngineTableContext : public VDBTableContext {
public:
	EngineTableContext(VDBBaseContext* inDatabaseContext, VDBQzTableProxy* inTable, CDBQzBaseContext* inEngineContext);

	VDBBaseContext* GetDatabaseContext() const override { return fDatabaseContext; }
	CDBQzTable* GetEngineTable() const override;
	CDBQzBaseContext* GetEngineContext() const override { return fEngineContext; }
	bool IsReadOnly() const override { return fReadOnly; }
	bool IsInRelationWalk() const override { return false; }
	void SetReadOnly(bool inOn) override;
	bool PushRecord() override;
	bool PopRecord() override;
	ulmo::sWORD GetRecordStamp() const override { return fRecordStamp; }

	// Loads a record by number (with its lock when it can) and makes it current.
	bool Load(ulmo::sLONG inNumber, bool inForWrite);
	// A new record made current.
	bool New();
	void BumpRecordStamp() { ++fRecordStamp; }

private:
	// Takes the engine record's reference; false for none.
	bool MakeCurrent(CDBQzRecord* inRecord);

	VDBBaseContext* fDatabaseContext;
	CDBQzBaseContext* fEngineContext;
	bool fReadOnly = false;
	ulmo::sWORD fRecordStamp = 0;
	std::vector<ulmo::VRefPtr<VDBRecord>> fPushed;
};

// A process's database context whose tables with an engine table get an EngineTableContext.
class EngineDatabaseContext : public VDBBaseContext {
public:
	EngineDatabaseContext(VQzDatabase* inDatabase, CDBQzBaseContext* inEngineContext);
	CDBQzBaseContext* GetEngineContext() const override { return fEngineContext.Get(); }
	VDBTableContext* CreateTableContext(VDBQzTableProxy* inTable) override;

private:
	ulmo::VRefPtr<CDBQzBaseContext> fEngineContext;
};

class InvoicesTest : public ::testing::Test {
protected:
	void SetUp() override;
	void TearDown() override;
	// Closes and opens the files again, with a new database context.
	void Reopen();
	// A second process on the same database.
	ulmo::VRefPtr<EngineDatabaseContext> NewProcess(const char* inTaskName);

	EngineTableContext* Table(ulmo::sWORD inNumber) { return static_cast<EngineTableContext*>(fContext->GetTableContextByNumber(inNumber, true)); }
	VDBRecord* Current(ulmo::sWORD inTable) { return Table(inTable)->GetCurrentRecord(); }
	std::string DataPath() const { return fFolder.Path("data.qzd"); }

	accesstest::TempFolder fFolder;
	accesstest::HostDatabase fHost;
	ulmo::VRefPtr<CDBQzContext> fEngineOwner;
	ulmo::VRefPtr<EngineDatabaseContext> fContext;
};

} // namespace recordtest

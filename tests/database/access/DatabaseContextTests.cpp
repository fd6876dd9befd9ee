// The database context of a process: table contexts made on demand (subtables after their
// table, void ones for tables without an engine table), trigger calls and their levels,
// the read-only tables (the engine's access modes, and the set a client sends, read back
// from hostile streams), resets and database errors.

#include "RecordTestSupport.h"

#include "database/access/StructureAccess.h"
#include "values/LanguageValue.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VPtrStream.h"
#include "platform/engine/CDBQzTable.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/errors/VErrorQz.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ulmo;
using namespace recordtest;

namespace {

using DatabaseContextTest = InvoicesTest;

TEST_F(DatabaseContextTest, TableContextsAreMadeOnDemandAndKept)
{
	VDBQzTableProxy* invoices = GetTableProxy(kInvoices);
	VDBQzTableProxy* lines = GetSubtableProxy(invoices, kInvoiceLines);
	EXPECT_EQ(fContext->GetTableContext(invoices, false), nullptr);
	EXPECT_EQ(fContext->GetTableContext(invoices, false), nullptr); // asking made nothing
	EXPECT_EQ(fContext->GetTableContext(nullptr, true), nullptr);
	EXPECT_EQ(fContext->GetTableContextByNumber(kDroppedTable, true), nullptr);
	// Still 0: none of the calls above made a context, not even the two that asked for one, with a
	// null proxy and with a number that has no table.
	EXPECT_EQ(fContext->GetHighestTableNumber(), 0);

	// The subtable first: its table's context is made before it.
	VDBTableContext* subtable = fContext->GetTableContext(lines, true);
	ASSERT_NE(subtable, nullptr);
	VDBTableContext* table = fContext->GetTableContext(invoices, false);
	ASSERT_NE(table, nullptr);
	EXPECT_NE(dynamic_cast<EngineTableContext*>(table), nullptr);
	EXPECT_NE(dynamic_cast<VDBTableContext_void*>(subtable), nullptr); // this kind makes no subtable contexts
	EXPECT_TRUE(subtable->IsSubTable());
	EXPECT_EQ(fContext->GetTableContext(lines, true), subtable);
	EXPECT_EQ(fContext->GetTableContextByNumber(kInvoices, true), table);
	EXPECT_EQ(fContext->GetHighestTableNumber(), kInvoices);

	// RetainTableContext hands over a reference, which the pointer adopts (false) without adding
	// another; hence the count of 2 below.
	VRefPtr<VDBTableContext> retained(fContext->RetainTableContext(invoices), false);
	EXPECT_EQ(retained.Get(), table);
	EXPECT_EQ(table->GetRefCount(), 2); // the map's and the caller's

	// A table whose engine table went gets the void context.
	VRefPtr<CDBQzTable> customers(fHost.Engine()->RetainTable(kCustomers), false);
	// Read before the deletion, since the host is told by UUID which table went once the engine
	// has already dropped it.
	VUUID uuid = customers->GetUUID();
	ASSERT_EQ(fHost.Engine()->DeleteTable(nullptr, customers.Get()), VE_OK);
	fHost.Host()->TableDeleted(uuid);
	if (VDBQzTableProxy* emptied = GetTableProxy(kCustomers)) {
		VDBTableContext* voidContext = fContext->GetTableContext(emptied, true);
		ASSERT_NE(dynamic_cast<VDBTableContext_void*>(voidContext), nullptr);
		EXPECT_EQ(voidContext->CountRecordsInTable(), 0);
		EXPECT_EQ(voidContext->GetCurrentRecordNumber(), -1);
		// The void context accepts the creation but gets no current record from it: the number
		// stays -1.
		EXPECT_TRUE(voidContext->CreateRecord(0));
		EXPECT_EQ(voidContext->GetCurrentRecordNumber(), -1);
	}
}

// A database whose tables have trigger methods, run by the test.
class TriggerDatabase : public VQzDatabase {
public:
	explicit TriggerDatabase(CDBQzDatabase* inEngine)
		: VQzDatabase(inEngine)
	{}
	// True for each table, so whether a trigger runs depends on the flags in the engine table's
	// properties and on the database's switch.
	bool HasTriggerMethod(VDBQzTableProxy*) const override { return true; }
	// Notes the run before calling fTrigger, so an outer trigger stands before the ones it starts.
	// The number is table * 10 + event: table 2 with event 3 gives 23. Without an fTrigger the run
	// succeeds and leaves the result cell as it came.
	sWORD ExecuteTrigger(VDBLanguageContext*, VDBQzTableProxy* inTable, sLONG inEvent, LanguageValue& ioResult) override
	{
		fRuns.push_back(inTable->GetNumber() * 10 + inEvent);
		return fTrigger ? fTrigger(inTable, inEvent, ioResult) : 0;
	}
	std::function<sWORD(VDBQzTableProxy*, sLONG, LanguageValue&)> fTrigger;
	std::vector<sLONG> fRuns;
};

class TriggerTest : public InvoicesTest {
protected:
	void SetUp() override
	{
		InvoicesTest::SetUp();
		// Customers run triggers on insert and update, Invoices on delete only.
		SetTriggers(kCustomers, { "trigger_insert", "trigger_update" });
		SetTriggers(kInvoices, { "trigger_delete" });
		fDatabase = std::make_unique<TriggerDatabase>(fHost.Engine());
		ASSERT_TRUE(fDatabase->BuildTableProxies());
		// A second database context over the engine context of the fixture's fContext, but with
		// the database that runs triggers. The two table contexts fetched next are borrowed from
		// it: fTriggers keeps them alive.
		fTriggers.Adopt(new EngineDatabaseContext(fDatabase.get(), fContext->GetEngineContext()));
		fCustomers = static_cast<EngineTableContext*>(fTriggers->GetTableContextByNumber(kCustomers, true));
		fInvoices = static_cast<EngineTableContext*>(fTriggers->GetTableContextByNumber(kInvoices, true));
	}
	void TearDown() override
	{
		// The context was made with a bare pointer to fDatabase, and fDatabase with one to the
		// fixture's engine, so they go in that order, before the base fixture closes its host.
		fTriggers = nullptr;
		fDatabase.reset();
		InvoicesTest::TearDown();
	}
	void SetTriggers(sWORD inTable, std::initializer_list<const char*> inFlags)
	{
		VRefPtr<VValueBag> bag(new VValueBag, false);
		for (const char* flag : inFlags)
			bag->SetBool(flag, true);
		ASSERT_EQ(fHost.Engine()->GetTable(inTable)->SetProperties(bag.Get(), nullptr), VE_OK);
	}
	// A new record of the table that is not its context's current record.
	VRefPtr<VDBRecord> NewRecord(EngineTableContext* inTable)
	{
		// New replaces the context's current record, so the previous one is held here and put back
		// at the end; the new one has its own reference, since the context lets go of it then.
		VRefPtr<VDBRecord> current(inTable->GetCurrentRecord());
		EXPECT_TRUE(inTable->New());
		VRefPtr<VDBRecord> made(inTable->GetCurrentRecord());
		inTable->SetCurrentRecord(current.Get());
		return made;
	}

	std::unique_ptr<TriggerDatabase> fDatabase;
	VRefPtr<EngineDatabaseContext> fTriggers;
	EngineTableContext* fCustomers = nullptr;
	EngineTableContext* fInvoices = nullptr;
};

// A trigger on Customers starts one on Invoices. The inner one looks at all levels while both are
// open; the outer one then checks that its own event is current again and refuses with 5.
TEST_F(TriggerTest, NestedTriggersSeeTheirLevels)
{
	VRefPtr<VDBRecord> customer = NewRecord(fCustomers);
	ASSERT_TRUE(fInvoices->New());
	ASSERT_TRUE(fInvoices->GetCurrentRecord()->SaveIfNew());
	VRefPtr<VDBRecord> invoice(fInvoices->GetCurrentRecord());
	VRefPtr<VDBRecord> before(fCustomers->GetCurrentRecord());

	std::vector<std::string> seen;
	auto describe = [&](sLONG inLevel) {
		sWORD table = 0;
		uBYTE event = 0;
		sLONG record = 0;
		if (!fTriggers->GetTriggerCallInfo(inLevel, &table, &event, &record))
			return std::string("none");
		return std::to_string(table) + "/" + std::to_string(event) + "/" + std::to_string(record);
	};
	fDatabase->fTrigger = [&](VDBQzTableProxy* inTable, sLONG inEvent, LanguageValue& ioResult) -> sWORD {
		if (inTable->GetNumber() == kCustomers) {
			EXPECT_EQ(fCustomers->GetCurrentRecord(), customer.Get()); // the record is current meanwhile
			sWORD inner = fTriggers->CallTrigger(nullptr, invoice.Get(), kTriggerDelete);
			EXPECT_EQ(inner, 0);
			// The inner call has returned, so the event must be the outer one again, not the
			// deletion.
			EXPECT_EQ(fTriggers->GetCurrentTriggerEvent(), inEvent);
			ioResult.fKind = lkLongInteger;
			CellSet<int32_t>(&ioResult, kValueOffset, 5); // refused
			return 0;
		}
		// Taken inside the inner trigger: level 1 is the outermost call, level 2 this one; 0 and 3
		// lie outside the open levels.
		seen = { describe(0), describe(1), describe(2), describe(3) };
		EXPECT_EQ(fTriggers->GetCurrentTriggerEvent(), kTriggerDelete);
		return 0;
	};
	EXPECT_EQ(fTriggers->CallTrigger(nullptr, customer.Get(), kTriggerInsert), 5);
	// The customer was not saved, so its record number is -3; the invoice was saved as the first
	// of its table and has number 0.
	EXPECT_EQ(seen, (std::vector<std::string>{ "none", "1/1/-3", "2/3/0", "none" }));
	EXPECT_EQ(fTriggers->GetCurrentTriggerEvent(), 0);
	EXPECT_EQ(describe(1), "none");
	EXPECT_EQ(fCustomers->GetCurrentRecord(), before.Get()); // the pushed record came back
	EXPECT_EQ(fDatabase->fRuns, (std::vector<sLONG>{ 11, 23 }));

	// No trigger for the event, triggers switched off: nothing, 0; a run that fails refuses
	// with its error, whatever result it left.
	fDatabase->fRuns.clear();
	EXPECT_EQ(fTriggers->CallTrigger(nullptr, customer.Get(), kTriggerDelete), 0);
	EXPECT_EQ(fTriggers->CallTrigger(nullptr, invoice.Get(), kTriggerInsert), 0);
	fDatabase->SetTriggersEnabled(false);
	EXPECT_EQ(fTriggers->CallTrigger(nullptr, customer.Get(), kTriggerUpdate), 0);
	fDatabase->SetTriggersEnabled(true);
	// The handler above is still installed and would answer 5 for Customers; the empty list shows
	// that the zeros came from calls that ran no trigger.
	EXPECT_TRUE(fDatabase->fRuns.empty());
	fDatabase->fTrigger = [](VDBQzTableProxy*, sLONG, LanguageValue& ioResult) -> sWORD {
		ioResult.fKind = lkLongInteger;
		CellSet<int32_t>(&ioResult, kValueOffset, 9);
		return -10508;
	};
	EXPECT_EQ(fTriggers->CallTrigger(nullptr, customer.Get(), kTriggerUpdate), -10508);
}

TEST_F(TriggerTest, ATriggerThatChangesTheCurrentRecordIsReported)
{
	VRefPtr<VDBRecord> customer = NewRecord(fCustomers);
	// With verdict 0 the trigger accepts but has changed the current record, so an error is
	// raised, though the call still returns 0. With verdict 1 the refusal is returned and no error
	// is added.
	for (sWORD verdict : { sWORD(0), sWORD(1) }) {
		SCOPED_TRACE(verdict);
		// One error context for each round, so the error raised for verdict 0 can't be found in
		// the round for verdict 1.
		StErrorContextInstaller errors(false);
		fDatabase->fTrigger = [&](VDBQzTableProxy*, sLONG, LanguageValue& ioResult) -> sWORD {
			fCustomers->BumpRecordStamp();
			ioResult.fKind = lkLongInteger;
			CellSet<int32_t>(&ioResult, kValueOffset, verdict);
			return 0;
		};
		EXPECT_EQ(fTriggers->CallTrigger(nullptr, customer.Get(), kTriggerUpdate), verdict);
		auto* error = dynamic_cast<VErrorQz_generic*>(errors.GetContext()->GetLast());
		if (verdict != 0) {
			EXPECT_EQ(error, nullptr); // a refusal is the trigger's own answer
			continue;
		}
		ASSERT_NE(error, nullptr);
		EXPECT_EQ(error->GetErrorNumber(), kErrorTriggerChangedRecord);
		EXPECT_NE(error->GetDetail().ToUTF8().find("Customers"), std::string::npos);
	}
}

TEST_F(DatabaseContextTest, AccessModesOfTheTables)
{
	Table(kCustomers)->SetReadOnly(true);
	Table(kInvoices);
	fContext->GetTableContext(GetSubtableProxy(GetTableProxy(kInvoices), kInvoiceLines), true)->SetReadOnly(true);
	std::vector<uBYTE> modes;
	// In the modes 0 is read-only and 1 is read-write. Customers, slot 0, was set read-only;
	// Invoices has a writable context; the last two slots have no context yet and count as
	// read-write.
	ASSERT_EQ(fContext->GetTableAccessModes(modes), VE_OK);
	EXPECT_EQ(modes, (std::vector<uBYTE>{ 0, 1, 1, 1 })); // by table slot; the subtable counts for nothing
	// A context that is read-only as a whole gives an empty list instead of one mode for each
	// table; the vector still held four entries from the call before, so it must be cleared.
	fContext->SetReadOnlyContext(1);
	ASSERT_EQ(fContext->GetTableAccessModes(modes), VE_OK);
	EXPECT_TRUE(modes.empty());
	fContext->SetReadOnlyContext(0);

	fContext->SetAllTablesReadOnly(true);
	EXPECT_TRUE(fContext->GetTableContextByNumber(kLines, false)->IsReadOnly()); // made for it
	ASSERT_EQ(fContext->GetTableAccessModes(modes), VE_OK);
	EXPECT_EQ(modes, (std::vector<uBYTE>{ 0, 0, 0, 1 }));
	// Also lifts the mark that Customers was given on its own at the start, so slot 0 goes back to
	// 1.
	fContext->SetAllTablesReadOnly(false);
	ASSERT_EQ(fContext->GetTableAccessModes(modes), VE_OK);
	EXPECT_EQ(modes, (std::vector<uBYTE>{ 1, 1, 1, 1 }));
}

std::vector<uBYTE> Bytes(const VPtrStream& inStream)
{
	auto* data = static_cast<const uBYTE*>(inStream.GetDataPtr());
	return std::vector<uBYTE>(data, data + inStream.GetDataSize());
}

// A request carries a four-byte length in the stream's byte order, then that many bytes of set, in
// which table n has bit n - 1: Invoices, table 2, gives 0x02. Length 0 means that the set is
// unchanged since the last request. The client writes two such messages into one stream, and the
// server's context reads them back.
TEST_F(DatabaseContextTest, ReadOnlySetsTravelWithRequests)
{
	for (bool swap : { false, true }) {
		SCOPED_TRACE(swap);
		VRefPtr<EngineDatabaseContext> client = NewProcess("client");
		VPtrStream first;
		ASSERT_EQ(first.OpenWriting(), VE_OK);
		first.SetNeedSwap(swap);
		EXPECT_FALSE(client->WriteReadOnlyTablesIfChanged(first)); // nothing changed yet
		// Even with nothing to tell, the length is written, so the reader finds a length at this
		// place in each request.
		EXPECT_EQ(Bytes(first), (std::vector<uBYTE>{ 0, 0, 0, 0 }));

		client->GetTableContextByNumber(kInvoices, true)->SetReadOnly(true);
		// A context that stays writable adds no bit to the set: the byte expected below is 0x02
		// alone.
		client->GetTableContextByNumber(kLines, true);
		VPtrStream second;
		ASSERT_EQ(second.OpenWriting(), VE_OK);
		second.SetNeedSwap(swap);
		EXPECT_TRUE(client->WriteReadOnlyTablesIfChanged(second));
		EXPECT_FALSE(client->WriteReadOnlyTablesIfChanged(second));
		// Only the length follows the swap; the set is a row of bytes and stays the same in both
		// rounds.
		std::vector<uBYTE> one = swap ? std::vector<uBYTE>{ 0, 0, 0, 1 } : std::vector<uBYTE>{ 1, 0, 0, 0 };
		std::vector<uBYTE> expected = one;
		expected.push_back(0x02); // table 2
		expected.insert(expected.end(), 4, 0);
		EXPECT_EQ(Bytes(second), expected);

		VConstPtrStream request(second.GetDataPtr(), second.GetDataSize());
		ASSERT_EQ(request.OpenReading(), VE_OK);
		request.SetNeedSwap(swap);
		EXPECT_EQ(fContext->ReadReadOnlyTables(request), VE_OK);
		EXPECT_TRUE(fContext->IsTableInReadOnlySet(kInvoices));
		EXPECT_FALSE(fContext->IsTableInReadOnlySet(kCustomers));
		EXPECT_FALSE(fContext->IsTableInReadOnlySet(9)); // needs two bytes
		EXPECT_FALSE(fContext->IsTableInReadOnlySet(0));
		EXPECT_EQ(fContext->ReadReadOnlyTables(request), VE_OK); // 0: unchanged
		EXPECT_TRUE(fContext->IsTableInReadOnlySet(kInvoices));
		// The first read took 4 + 1 bytes and the second 4, which is the whole request of 9.
		EXPECT_EQ(request.GetAvailableBytes(), 0);
	}
}

TEST_F(DatabaseContextTest, HostileReadOnlyLengthsAreRefused)
{
	// The set a first request gave; every refused read keeps it.
	const uBYTE good[] = { 1, 0, 0, 0, 0x02 };
	VConstPtrStream first(good, sizeof(good));
	ASSERT_EQ(first.OpenReading(), VE_OK);
	ASSERT_EQ(fContext->ReadReadOnlyTables(first), VE_OK);

	// Two kinds of refusal. A set that is too long but wholly present is skipped, and the marker
	// 0x7E after it can still be read. A length that is negative, cut or beyond the bytes left
	// gives no place to go on from, so the stream must end up with nothing available.
	struct Case {
		const char* name;
		std::vector<uBYTE> request;
		bool streamBroken; // else the byte after the set is read next
	} cases[] = {
		{ "longer than the tables need", { 2, 0, 0, 0, 0xFF, 0xFF, 0x7E }, false },
		{ "negative", { 0xFF, 0xFF, 0xFF, 0xFF, 0x7E }, true },
		{ "beyond the bytes left", { 0xFF, 0xFF, 0xFF, 0x7F, 0xFF }, true },
		{ "one byte short", { 1, 0, 0, 0 }, true },
		{ "length cut", { 1, 0 }, true },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		VConstPtrStream request(c.request.data(), c.request.size());
		ASSERT_EQ(request.OpenReading(), VE_OK);
		EXPECT_NE(fContext->ReadReadOnlyTables(request), VE_OK);
		EXPECT_TRUE(fContext->IsTableInReadOnlySet(kInvoices));
		// The first case's set starts with 0xFF, which includes the bit of Customers; it would
		// show here if a refused set were taken over even in part.
		EXPECT_FALSE(fContext->IsTableInReadOnlySet(kCustomers));
		if (c.streamBroken) {
			EXPECT_EQ(request.GetAvailableBytes(), 0);
		} else {
			EXPECT_EQ(request.GetByte(), 0x7E);
			EXPECT_EQ(request.GetLastError(), VE_OK);
		}
	}
}

TEST_F(DatabaseContextTest, ResetKeepsTheContextsAndClearsTheirState)
{
	ASSERT_TRUE(Table(kInvoices)->New());
	// Kept to compare after the reset: the same object must still serve the table, so pointers
	// held to table contexts stay good across a reset.
	VDBTableContext* invoices = Table(kInvoices);
	fContext->SetAutomaticRelations(true, true);
	fContext->SetReadOnlyContext(1);
	fContext->SetJoinsForQueryByFormulaMode(2);
	fContext->ResetTableContexts();
	EXPECT_EQ(Table(kInvoices), invoices);
	EXPECT_EQ(invoices->GetCurrentRecordNumber(), -1);
	EXPECT_FALSE(invoices->IsCurrentRecordNew());
	EXPECT_FALSE(fContext->GetAutomaticOneRelations());
	EXPECT_FALSE(fContext->GetAutomaticManyRelations());
	EXPECT_FALSE(fContext->IsReadOnlyContext());
	EXPECT_FALSE(fContext->UsesJoinsForQueryByFormula());
	// The two directions are separate switches: turning on the many relations leaves the one
	// relations off.
	fContext->SetAutomaticManyRelations(true);
	EXPECT_TRUE(fContext->GetAutomaticManyRelations());
	EXPECT_FALSE(fContext->GetAutomaticOneRelations());
}

TEST_F(DatabaseContextTest, DatabaseErrorsNameTheTableAndTheRecord)
{
	// Record -1 stands for no record: the detail then names the table but no number.
	for (sLONG record : { sLONG(-1), sLONG(12) }) {
		StErrorContextInstaller errors(false);
		RaiseDatabaseError(nullptr, 22, -10503, kInvoices, record);
		auto* error = dynamic_cast<VErrorQz_generic*>(errors.GetContext()->GetLast());
		ASSERT_NE(error, nullptr);
		EXPECT_EQ(sWORD(error->GetErrorNumber()), -10503);
		std::string detail = error->GetDetail().ToUTF8();
		EXPECT_NE(detail.find("Invoices"), std::string::npos) << detail;
		// The text 12 must occur exactly when the record is 12. It is part of neither 22 nor
		// -10503, so those numbers can't be mistaken for it.
		EXPECT_EQ(detail.find("12") != std::string::npos, record == 12) << detail;
	}
}

} // namespace

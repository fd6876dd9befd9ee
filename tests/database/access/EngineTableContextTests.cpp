// Engine-backed table contexts: selections and record moves, the record stack, deletions,
// work over the whole selection with records another process holds ("LockedSet"),
// transactions and the idle cycle.

#include "EngineTableSupport.h"

#include "platform/base/VBlob.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VPtrStream.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzSet.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzConnection.h"
#include "platform/engine/DBQzErrors.h"
#include "platform/engine/DBQzLanguageExpression.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/errors/VErrorQz.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace ulmo;
using namespace recordtest;
using namespace enginetable;

namespace {

using EngineTables = EngineTablesTest;

std::vector<sLONG> Members(VDBTableContext* inTable)
{
	CDBQzSelection* selection = inTable->GetCurrentSelection();
	return selection ? selection->GetRecordNumbers() : std::vector<sLONG>();
}

TEST_F(EngineTables, MovesThroughTheSelection)
{
	MakeInvoices(5);
	VDBTableContext_dbqz_Table* invoices = Invoices();
	invoices->SelectAllRecords(0);
	EXPECT_EQ(invoices->CountRecordsInSelection(), 5);
	EXPECT_EQ(invoices->GetPositionInSelection(), 0);
	EXPECT_EQ(CurrentLong(invoices, kInvoiceNumber), 1);
	EXPECT_FALSE(invoices->IsCurrentRecordLocked());

	// Past the end: false, nothing changes.
	sWORD stamp = invoices->GetRecordStamp();
	EXPECT_FALSE(invoices->GoToSelectedRecord(5, 0));
	EXPECT_EQ(invoices->GetPositionInSelection(), 0);
	EXPECT_EQ(invoices->GetRecordStamp(), stamp);
	// The record already current is not loaded again.
	EXPECT_TRUE(invoices->GoToSelectedRecord(0, 0));
	EXPECT_EQ(invoices->GetRecordStamp(), stamp);
	// Read-only moves reload it, without its lock.
	EXPECT_TRUE(invoices->GoToSelectedRecord(0, 0x04));
	EXPECT_NE(invoices->GetRecordStamp(), stamp);
	EXPECT_TRUE(invoices->IsCurrentRecordLocked());

	EXPECT_TRUE(invoices->LastRecord(0));
	EXPECT_EQ(invoices->GetPositionInSelection(), 4);
	EXPECT_EQ(CurrentLong(invoices, kInvoiceNumber), 5);
	EXPECT_TRUE(invoices->NextRecord(0));
	EXPECT_TRUE(invoices->IsAfterLastRecord());
	EXPECT_FALSE(invoices->HasCurrentRecord());

	// -1: no record, no position, no error.
	StErrorContextInstaller errors;
	EXPECT_FALSE(invoices->GoToSelectedRecord(-1, 0));
	EXPECT_EQ(invoices->GetPositionInSelection(), -1);
	EXPECT_FALSE(invoices->HasCurrentRecord());
	EXPECT_EQ(errors.GetLastError(), VE_OK);

	EXPECT_EQ(invoices->GetPositionOfRecord(3), 3);
	EXPECT_EQ(invoices->GetPositionOfRecord(9), -1);
	EXPECT_EQ(invoices->GetRecordNumberAt(4), 4);
	EXPECT_EQ(invoices->GetRecordNumberAt(5), -1);
	EXPECT_TRUE(invoices->RecordExists(4));
	EXPECT_FALSE(invoices->RecordExists(5));
	EXPECT_EQ(invoices->CountRecordsInTable(), 5);
}

// A server's answer to a use of a set or named selection: the selection between its tags.
TEST_F(EngineTables, AServersSelectionBecomesCurrentOnlyWhenWhole)
{
	MakeInvoices(5);
	VDBTableContext_dbqz_Table* invoices = Invoices();
	auto answer = [](std::function<void(VStream&)> inWrite) {
		auto stream = std::make_unique<VPtrStream>();
		(void)stream->OpenWriting();
		inWrite(*stream);
		(void)stream->CloseWriting();
		(void)stream->OpenReading();
		return stream;
	};
	auto selection = [](uBYTE inOpen, std::vector<sLONG> inNumbers, sLONG inCount, bool inClose) {
		return [=](VStream& w) {
			w.PutByte(inOpen);
			w.PutLong(inCount);
			for (sLONG number : inNumbers)
				w.PutLong(number);
			if (inClose)
				w.PutByte('.');
		};
	};

	struct Whole {
		const char* what;
		bool load;
		sLONG position;
		sLONG record;
	} wholes[] = {
		{ "loads the record at the position", true, 1, 1 },
		{ "loads the first record for -1", true, -1, 4 },
		{ "loads nothing unasked", false, 1, -1 },
	};
	for (const Whole& c : wholes) {
		invoices->SelectAllRecords(0);
		invoices->UnloadCurrentRecord(false);
		auto stream = answer(selection('s', { 4, 1, 2 }, 3, true));
		EXPECT_EQ(invoices->ReadSelectionFromStream(*stream, c.load, c.position), VE_OK) << c.what;
		EXPECT_EQ(Members(invoices), (std::vector<sLONG>{ 4, 1, 2 })) << c.what;
		EXPECT_EQ(invoices->GetCurrentRecordNumber(), c.record) << c.what;
	}

	struct Damaged {
		const char* what;
		std::function<void(VStream&)> write;
	} damaged[] = {
		{ "nothing", [](VStream&) {} },
		{ "a record tag", selection('r', { 1 }, 1, true) },
		{ "a count past the body", selection('s', { 1 }, 0x7fffffff, true) },
		{ "a negative count", selection('s', {}, -1, true) },
		{ "a negative record number", selection('s', { 1, -3 }, 2, true) },
		{ "no end tag", selection('s', { 1, 2 }, 2, false) },
		{ "another end tag", [&](VStream& w) { selection('s', { 1 }, 1, false)(w); w.PutByte('x'); } },
	};
	for (const Damaged& c : damaged) {
		invoices->SelectAllRecords(0);
		auto stream = answer(c.write);
		EXPECT_NE(invoices->ReadSelectionFromStream(*stream, true, 0), VE_OK) << c.what;
		EXPECT_EQ(Members(invoices), (std::vector<sLONG>{ 0, 1, 2, 3, 4 })) << c.what << " changed the selection";
		EXPECT_EQ(invoices->GetCurrentRecordNumber(), 0) << c.what;
	}
}

TEST_F(EngineTables, MissingRecordRaisesOnlyWhenAsked)
{
	MakeInvoices(2);
	VDBTableContext_dbqz_Table* invoices = Invoices();
	struct Case {
		sLONG number;
		sLONG flags;
		bool raised;
	} cases[] = {
		{ 7, 0x40, true },
		{ 7, 0x20, false },
		{ 7, 0x60, false },
		{ -1, 0x40, true },
		{ -1, 0, false },
		{ 1, 0x40, false },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(::testing::Message() << c.number << " flags " << c.flags);
		StErrorContextInstaller errors;
		bool found = invoices->GoToRecord(c.number, c.flags);
		EXPECT_EQ(found, c.number == 1);
		EXPECT_EQ(errors.GetLastError(), c.raised ? MakeLanguageError(kErrorRecordNotFound) : VE_OK);
		errors.Flush();
	}
	// Flag 8 makes the prepared record current, yet the move answers "not found".
	sLONG sequence = invoices->GetNextSequenceNumber();
	EXPECT_FALSE(invoices->GoToRecord(9, 0x28));
	ASSERT_TRUE(invoices->IsCurrentRecordNew());
	EXPECT_EQ(invoices->GetCurrentEngineRecord()->GetSequenceNumber(), sequence);
}

TEST_F(EngineTables, PreparedRecordIsTheNextOneMade)
{
	VDBTableContext_dbqz_Table* invoices = Invoices();
	sLONG first = invoices->GetNextSequenceNumber();
	EXPECT_EQ(invoices->GetNextSequenceNumber(), first) << "one prepared record, kept";
	ASSERT_TRUE(invoices->CreateRecord(0));
	EXPECT_EQ(invoices->GetCurrentEngineRecord()->GetSequenceNumber(), first);
	EXPECT_EQ(invoices->GetNextSequenceNumber(), first) << "the current new record's";
	ASSERT_TRUE(invoices->CreateRecord(0));
	EXPECT_EQ(invoices->GetCurrentEngineRecord()->GetSequenceNumber(), first + 1);
}

TEST_F(EngineTables, SelectionEditsMoveTheStamp)
{
	MakeInvoices(4);
	VDBTableContext_dbqz_Table* invoices = Invoices();
	invoices->SelectAllRecords(0x10);
	EXPECT_FALSE(invoices->HasCurrentRecord()) << "0x10 only selects";
	uLONG stamp = invoices->GetSelectionStamp();
	invoices->GetCurrentSelection()->RemoveRecordAt(0); // changed behind the context's back
	EXPECT_NE(invoices->GetSelectionStamp(), stamp);
	stamp = invoices->GetSelectionStamp();
	EXPECT_EQ(invoices->GetSelectionStamp(), stamp);
	invoices->ReduceSelection(2);
	EXPECT_EQ(Members(invoices), (std::vector<sLONG>{ 1, 2 }));
	EXPECT_NE(invoices->GetSelectionStamp(), stamp);

	ASSERT_TRUE(invoices->GoToRecord(3, 0));
	EXPECT_TRUE(invoices->AddRecordToSelection(3));
	EXPECT_EQ(invoices->GetPositionInSelection(), 2) << "the current record added: its place";
	EXPECT_TRUE(invoices->SelectCurrentRecordOnly());
	EXPECT_EQ(Members(invoices), (std::vector<sLONG>{ 3 }));
	EXPECT_EQ(invoices->GetPositionInSelection(), 0);
	ASSERT_TRUE(invoices->CreateRecord(0));
	EXPECT_TRUE(invoices->SelectCurrentRecordOnly());
	EXPECT_EQ(invoices->CountRecordsInSelection(), 0) << "a new record: no selection";

	// A new record saved with flag 1 becomes the selection.
	EXPECT_TRUE(invoices->SaveCurrentRecord(1));
	EXPECT_EQ(Members(invoices), (std::vector<sLONG>{ 4 }));
	EXPECT_TRUE(invoices->CreateAndSaveRecord());
	EXPECT_EQ(Members(invoices), (std::vector<sLONG>{ 4, 5 }));
	EXPECT_EQ(SQL("SELECT count(*) FROM t2;"), "6\n");
}

TEST_F(EngineTables, PushPopAndStash)
{
	MakeInvoices(3);
	VDBTableContext_dbqz_Table* invoices = Invoices();
	invoices->SelectAllRecords(0);
	ASSERT_TRUE(invoices->GoToSelectedRecord(1, 0));
	sWORD stamp = invoices->GetRecordStamp();
	ASSERT_TRUE(invoices->PushRecord());
	EXPECT_FALSE(invoices->HasCurrentRecord());
	ASSERT_TRUE(invoices->GoToSelectedRecord(2, 0));
	ASSERT_TRUE(invoices->SwapWithPushedRecord());
	EXPECT_EQ(invoices->GetCurrentRecordNumber(), 1);
	ASSERT_TRUE(invoices->SwapWithPushedRecord());
	EXPECT_EQ(invoices->GetCurrentRecordNumber(), 2);
	ASSERT_TRUE(invoices->PopRecord());
	EXPECT_EQ(invoices->GetCurrentRecordNumber(), 1);
	EXPECT_EQ(invoices->GetPositionInSelection(), 1);
	EXPECT_EQ(invoices->GetRecordStamp(), stamp);
	EXPECT_FALSE(invoices->PopRecord());

	// Stash, change, restore: the values come back, the record stays.
	ASSERT_TRUE(invoices->StashEngineRecord());
	SetCurrentReal(invoices, kInvoiceTotal, 12.5);
	CDBQzRecord* engineRecord = invoices->GetCurrentEngineRecord();
	ASSERT_TRUE(invoices->RestoreEngineRecord());
	EXPECT_EQ(invoices->GetCurrentEngineRecord(), engineRecord);
	EXPECT_TRUE(engineRecord->GetFieldValue(kInvoiceTotal).GetValue()->IsNull());
	EXPECT_FALSE(invoices->IsCurrentRecordLocked()) << "the copy's release keeps the record's lock";
	EXPECT_FALSE(invoices->RestoreEngineRecord());
}

// The engine hands back the records its expression made current: the table's position is the
// record's place in the selection it hands back, not the place of the record it replaces.
TEST_F(EngineTables, EngineCurrentsPlaceTheRecordInTheSelection)
{
	MakeInvoices(5);
	VDBTableContext_dbqz_Table* invoices = Invoices();
	invoices->SelectAllRecords(0);
	ASSERT_TRUE(invoices->GoToSelectedRecord(3, 0));
	VRefPtr<CDBQzRecord> fourth(invoices->GetCurrentEngineRecord());
	ASSERT_TRUE(invoices->GoToSelectedRecord(0, 0));

	fA->ApplyEngineCurrents({ { kInvoices, nullptr, fourth.Get() } });
	EXPECT_EQ(invoices->GetCurrentEngineRecord(), fourth.Get());
	EXPECT_EQ(invoices->GetPositionInSelection(), 3);
	EXPECT_EQ(CurrentLong(invoices, kInvoiceNumber), 4);
	EXPECT_TRUE(invoices->NextRecord(0)) << "the walk goes on from the record's place";
	EXPECT_EQ(invoices->GetCurrentRecordNumber(), 4);

	// With a selection of its own: the place in that one; outside it, before its first record.
	VRefPtr<CDBQzSelection> reversed(invoices->GetEngineTable()->NewSelection(), false);
	for (sLONG number : { 4, 3, 1 })
		ASSERT_TRUE(reversed->AddRecord(number, true));
	fA->ApplyEngineCurrents({ { kInvoices, reversed.Get(), fourth.Get() } });
	EXPECT_EQ(invoices->GetCurrentSelection(), reversed.Get());
	EXPECT_EQ(invoices->GetPositionInSelection(), 1);
	ASSERT_TRUE(invoices->GoToSelectedRecord(2, 0));
	VRefPtr<CDBQzRecord> second(invoices->GetCurrentEngineRecord());
	ASSERT_TRUE(invoices->GoToSelectedRecord(0, 0));
	reversed->Truncate(2);
	fA->ApplyEngineCurrents({ { kInvoices, nullptr, second.Get() } });
	EXPECT_EQ(invoices->GetCurrentRecordNumber(), 1);
	EXPECT_EQ(invoices->GetPositionInSelection(), -1);
}

TEST_F(EngineTables, DeletingRecords)
{
	MakeInvoices(5);
	VDBTableContext_dbqz_Table* invoices = Invoices();
	invoices->SelectAllRecords(0);
	ASSERT_TRUE(invoices->GoToSelectedRecord(1, 0));
	EXPECT_TRUE(invoices->DeleteRecordAt(1, 1));
	EXPECT_FALSE(invoices->HasCurrentRecord());
	EXPECT_EQ(invoices->GetPositionInSelection(), 1) << "position kept";
	EXPECT_EQ(Members(invoices), (std::vector<sLONG>{ 0, 2, 3, 4 }));
	EXPECT_FALSE(invoices->DeleteRecordAt(4, 1));

	// Process B holds record 3: the selection's deletion leaves it, "LockedSet" names it.
	VRefPtr<VDBBaseContext_dbqz> b = NewProcess("Process B");
	ASSERT_TRUE(Table(b.Get(), kInvoices)->GoToRecord(3, 0));
	FormulaContext* language = NewLanguageContext(fA.Get());
	EXPECT_TRUE(invoices->DeleteSelection(language));
	EXPECT_EQ(LockedSet(language), (std::vector<int32_t>{ 3 }));
	EXPECT_EQ(invoices->CountRecordsInSelection(), 0);
	EXPECT_EQ(SQL("SELECT group_concat(rowid) FROM t2;"), "3\n");

	// Inside a transaction every record stays.
	ASSERT_TRUE(Table(b.Get(), kInvoices)->UnloadCurrentRecord(false));
	ASSERT_TRUE(fA->StartTransaction());
	EXPECT_FALSE(invoices->DeleteAllRecords());
	ASSERT_TRUE(fA->ValidateTransaction());
	EXPECT_TRUE(invoices->DeleteAllRecords());
	EXPECT_EQ(SQL("SELECT count(*) FROM t2;"), "0\n");
}

TEST_F(EngineTables, DeletingTheRecordsOfASetKeepsTheLockedOnes)
{
	MakeInvoices(4);
	VDBTableContext_dbqz_Table* invoices = Invoices();
	invoices->SelectAllRecords(0x10);
	VRefPtr<VDBBaseContext_dbqz> b = NewProcess("Process B");
	ASSERT_TRUE(Table(b.Get(), kInvoices)->GoToRecord(2, 0));
	VRefPtr<CDBQzSet> set(invoices->GetEngineTable()->NewSet(), false);
	set->Add(1);
	set->Add(2);
	CDBQzSet* locked = nullptr;
	EXPECT_TRUE(invoices->DeleteRecordsOfSet(set.Get(), &locked));
	VRefPtr<CDBQzSet> lockedRef(locked, false);
	std::vector<sLONG> numbers;
	locked->GetRecordNumbers(numbers);
	EXPECT_EQ(numbers, (std::vector<sLONG>{ 2 }));
	set->GetRecordNumbers(numbers);
	EXPECT_EQ(numbers, (std::vector<sLONG>{ 2 }));
	EXPECT_EQ(Members(invoices), (std::vector<sLONG>{ 0, 2, 3 }));
	EXPECT_EQ(SQL("SELECT group_concat(rowid) FROM t2;"), "0,2,3\n");
}

TEST_F(EngineTables, ApplyFormulaSkipsRecordsAnotherProcessHolds)
{
	MakeInvoices(5);
	VRefPtr<VDBBaseContext_dbqz> b = NewProcess("Process B");
	ASSERT_TRUE(Table(b.Get(), kInvoices)->GoToRecord(2, 0));
	VDBTableContext_dbqz_Table* invoices = Invoices();
	invoices->SelectAllRecords(0x10);
	FormulaContext* language = NewLanguageContext(fA.Get());
	language->fFormula = [&]() -> int16_t {
		SetCurrentReal(invoices, kInvoiceTotal, 7);
		return 0;
	};
	EXPECT_TRUE(invoices->ApplyFormulaToSelection(language, nullptr));
	EXPECT_EQ(language->fRuns, 5);
	EXPECT_EQ(LockedSet(language), (std::vector<int32_t>{ 2 }));
	EXPECT_EQ(SQL("SELECT rowid, coalesce(f4, 'null') FROM t2 ORDER BY rowid;"), "0|7.0\n1|7.0\n2|null\n3|7.0\n4|7.0\n");

	// Nothing held: an empty "LockedSet"; a failing formula stops the walk.
	ASSERT_TRUE(Table(b.Get(), kInvoices)->UnloadCurrentRecord(false));
	language->fRuns = 0;
	language->fFormula = [&]() -> int16_t { return language->fRuns == 2 ? -1 : 0; };
	EXPECT_FALSE(invoices->ApplyFormulaToSelection(language, nullptr));
	EXPECT_EQ(language->fRuns, 2);
	EXPECT_EQ(LockedSet(language), (std::vector<int32_t>{}));
}

TEST_F(EngineTables, JSONUpdatesTheSelectionAndAppendsTheRest)
{
	MakeInvoices(5);
	VDBTableContext_dbqz_Table* invoices = Invoices();
	invoices->SelectAllRecords(0x10);
	FormulaContext* language = NewLanguageContext(fA.Get());
	std::string text = "[";
	for (int i = 0; i < 7; ++i)
		text += std::string(i ? "," : "") + "{\"Total\": " + std::to_string(i * 10) + ", \"Customer\": \"c" + std::to_string(i) + "\", \"Unknown\": 1}";
	text += "]";
	EXPECT_TRUE(invoices->JSONToSelection(language, VString(text.c_str())));
	EXPECT_EQ(invoices->CountRecordsInSelection(), 7);
	EXPECT_EQ(SQL("SELECT group_concat(rowid || ':' || coalesce(f1, '') || ':' || f2 || ':' || f4, ' ') FROM t2;"),
		"0:1:c0:0.0 1:2:c1:10.0 2:3:c2:20.0 3:4:c3:30.0 4:5:c4:40.0 5::c5:50.0 6::c6:60.0\n");
	EXPECT_EQ(LockedSet(language), (std::vector<int32_t>{}));

	// Fewer elements: the trailing records stay; a text that does not parse changes nothing.
	EXPECT_TRUE(invoices->JSONToSelection(language, VString("[{\"Total\": null}]")));
	EXPECT_EQ(SQL("SELECT count(*) FROM t2 WHERE f4 IS NULL;"), "1\n");
	EXPECT_FALSE(invoices->JSONToSelection(language, VString("[{")));
	EXPECT_TRUE(invoices->JSONToSelection(language, VString("{}")));
	EXPECT_EQ(SQL("SELECT count(*) FROM t2 WHERE f4 IS NULL;"), "1\n");

	// An object field keeps the element's object; any other value is refused.
	EXPECT_TRUE(invoices->JSONToSelection(language, VString("[{\"Extra\": {\"a\": \"x\", \"b\": [2, {\"c\": true}]}}]")));
	EXPECT_EQ(SQL("SELECT json_extract(f6, '$.a'), json_extract(f6, '$.b[0]'), json_extract(f6, '$.b[1].c') FROM t2 WHERE rowid = 0;"), "x|2|1\n");
	StErrorContextInstaller errors;
	EXPECT_FALSE(invoices->JSONToSelection(language, VString("[{\"Extra\": 5}]")));
	EXPECT_EQ(SQL("SELECT json_extract(f6, '$.a') FROM t2 WHERE rowid = 0;"), "x\n");
}

// --- Transactions

TEST_F(EngineTables, NestedTransactionsValidateAndCancelInEveryOrder)
{
	// Each case: inner then outer verdict (true validates); the rows each level made.
	struct Case {
		bool inner;
		bool outer;
		const char* count;
	} cases[] = {
		{ true, true, "2\n" },
		{ false, true, "1\n" },
		{ true, false, "0\n" },
		{ false, false, "0\n" },
	};
	VDBTableContext_dbqz_Table* invoices = Invoices();
	for (const Case& c : cases) {
		SCOPED_TRACE(::testing::Message() << c.inner << c.outer);
		EmptyInvoices();
		ASSERT_TRUE(fA->StartTransaction());
		ASSERT_TRUE(invoices->CreateAndSaveRecord());
		ASSERT_TRUE(fA->StartTransaction());
		EXPECT_EQ(fA->GetTransactionLevel(), 2);
		ASSERT_TRUE(invoices->CreateAndSaveRecord());
		ASSERT_TRUE(c.inner ? fA->ValidateTransaction() : fA->CancelTransaction());
		ASSERT_TRUE(c.outer ? fA->ValidateTransaction() : fA->CancelTransaction());
		EXPECT_EQ(fA->GetTransactionLevel(), 0);
		EXPECT_EQ(SQL("SELECT count(*) FROM t2;"), c.count);
	}
	EXPECT_FALSE(fA->ValidateTransaction()) << "none open";
}

TEST_F(EngineTables, CancelledRecordsShowWhatTheFileHolds)
{
	MakeInvoices(1);
	VDBTableContext_dbqz_Table* invoices = Invoices();
	ASSERT_TRUE(invoices->GoToRecord(0, 0));
	ASSERT_TRUE(fA->StartTransaction());
	SetCurrentReal(invoices, kInvoiceTotal, 3);
	ASSERT_TRUE(invoices->SaveCurrentRecord(0));
	ASSERT_TRUE(fA->CancelTransaction());
	EXPECT_TRUE(invoices->GetCurrentEngineRecord()->GetFieldValue(kInvoiceTotal).GetValue()->IsNull()) << "read again";

	// A record made in a cancelled transaction is new again and not found.
	ASSERT_TRUE(fA->StartTransaction());
	ASSERT_TRUE(invoices->CreateRecord(0));
	ASSERT_TRUE(invoices->SaveCurrentRecord(0));
	sLONG made = invoices->GetCurrentRecordNumber();
	ASSERT_EQ(made, 1);
	ASSERT_TRUE(fA->CancelTransaction());
	EXPECT_TRUE(invoices->IsCurrentRecordNew());
	EXPECT_FALSE(invoices->RecordExists(made));
	ASSERT_TRUE(invoices->SaveCurrentRecord(0));
	EXPECT_EQ(SQL("SELECT count(*) FROM t2;"), "2\n");
}

TEST_F(EngineTables, AnotherProcessWaitsForTheTransactionThenTimesOut)
{
	MakeInvoices(1);
	VRefPtr<VDBBaseContext_dbqz> b = NewProcess("Process B");
	DBQzConnection* connection = nullptr;
	ASSERT_EQ(b->GetEngineContext()->GetConnection(&connection), VE_OK);
	connection->SetBusyTimeout(std::chrono::milliseconds(50));
	ASSERT_TRUE(fA->StartTransaction());
	ASSERT_TRUE(Invoices()->CreateAndSaveRecord());
	VDBTableContext_dbqz_Table* bInvoices = Table(b.Get(), kInvoices);
	ASSERT_TRUE(bInvoices->CreateRecord(0));
	{
		StErrorContextInstaller errors;
		EXPECT_FALSE(bInvoices->SaveCurrentRecord(0));
		EXPECT_EQ(errors.GetLastError(), VE_DBQZ_BUSY_TIMEOUT);
	}
	ASSERT_TRUE(fA->ValidateTransaction());
	EXPECT_TRUE(bInvoices->SaveCurrentRecord(0));
	EXPECT_EQ(SQL("SELECT count(*) FROM t2;"), "3\n");
}

TEST_F(EngineTables, SuspendedTransactionIsSetAside)
{
	VDBTableContext_dbqz_Table* invoices = Invoices();
	auto total = [&]() -> std::string {
		invoices->UnloadCurrentRecord(false);
		if (!invoices->GoToRecord(0, 0x04))
			return "none";
		VValueSingle* value = invoices->GetCurrentEngineRecord()->GetFieldValue(kInvoiceTotal).ValueOr(nullptr);
		return value->IsNull() ? "null" : std::to_string(int(value->GetReal()));
	};
	// The transaction ends by a validation or a cancel once resumed.
	for (bool validate : { true, false }) {
		SCOPED_TRACE(validate);
		EmptyInvoices();
		MakeInvoices(1);
		ASSERT_TRUE(fA->StartTransaction());
		ASSERT_TRUE(invoices->GoToRecord(0, 0));
		SetCurrentReal(invoices, kInvoiceTotal, 5);
		ASSERT_TRUE(invoices->SaveCurrentRecord(0));
		invoices->UnloadCurrentRecord(false);

		ASSERT_TRUE(fA->SuspendTransaction());
		EXPECT_EQ(fA->GetTransactionLevel(), 0);
		EXPECT_EQ(total(), "null") << "what is committed";
		{
			// Writes would wait for the suspended transaction's lock: refused at once.
			StErrorContextInstaller errors;
			ASSERT_TRUE(invoices->GoToRecord(0, 0));
			SetCurrentReal(invoices, kInvoiceTotal, 9);
			EXPECT_FALSE(invoices->SaveCurrentRecord(0));
			EXPECT_EQ(errors.GetLastError(), VE_DBQZ_TRANSACTION_SUSPENDED);
			errors.Flush();
			EXPECT_FALSE(fA->StartTransaction());
			EXPECT_EQ(errors.GetLastError(), VE_DBQZ_TRANSACTION_SUSPENDED);
			errors.Flush();
			EXPECT_FALSE(fA->SuspendTransaction()) << "one already is";
			EXPECT_FALSE(fA->ValidateTransaction()) << "none open";
		}
		EXPECT_EQ(fA->GetTransactionStatus(), VE_OK) << "a refused write does not spoil it";

		ASSERT_TRUE(fA->ResumeTransaction());
		EXPECT_EQ(fA->GetTransactionLevel(), 1);
		EXPECT_EQ(total(), "5") << "the transaction's own";
		ASSERT_TRUE(validate ? fA->ValidateTransaction() : fA->CancelTransaction());
		EXPECT_EQ(SQL("SELECT coalesce(f4, 'null') FROM t2;"), validate ? "5.0\n" : "null\n");
	}
	StErrorContextInstaller errors;
	EXPECT_FALSE(fA->ResumeTransaction()) << "nothing suspended";
	EXPECT_FALSE(fA->SuspendTransaction()) << "no transaction";
	EXPECT_EQ(errors.GetLastError(), VE_DBQZ_NO_TRANSACTION);
}

TEST_F(EngineTables, TransactionStatusKeepsTheFirstFailedWrite)
{
	VDBTableContext_dbqz_Table* customers = Table(fA.Get(), kCustomers);
	auto saveCustomer = [&](const char* inName) {
		EXPECT_TRUE(customers->CreateRecord(0));
		CDBQzRecord* record = customers->GetCurrentEngineRecord();
		record->GetFieldValue(kCustomerName).GetValue()->FromString(VString(inName));
		record->GetFieldValue(kCustomerName).GetValue()->SetNull(false);
		record->TouchField(kCustomerName);
		StErrorContextInstaller errors;
		return customers->SaveCurrentRecord(0);
	};
	ASSERT_TRUE(fA->StartTransaction());
	EXPECT_TRUE(saveCustomer("Ada"));
	EXPECT_EQ(fA->GetTransactionStatus(), VE_OK);
	EXPECT_FALSE(saveCustomer("Ada")) << "the name is unique";
	EXPECT_TRUE(saveCustomer("Bob"));
	EXPECT_EQ(fA->GetTransactionStatus(), VE_DBQZ_DUPLICATE_KEY);
	ASSERT_TRUE(fA->SuspendTransaction());
	EXPECT_EQ(fA->GetTransactionStatus(), VE_DBQZ_DUPLICATE_KEY) << "kept while suspended";
	ASSERT_TRUE(fA->ResumeTransaction());
	ASSERT_TRUE(fA->CancelTransaction());
	EXPECT_EQ(fA->GetTransactionStatus(), VE_DBQZ_DUPLICATE_KEY) << "the last transaction's";
	ASSERT_TRUE(fA->StartTransaction());
	EXPECT_EQ(fA->GetTransactionStatus(), VE_OK) << "a new one starts clean";
	ASSERT_TRUE(fA->ValidateTransaction());
}

TEST_F(EngineTables, LocksOfSavedRecordsLastUntilTheTransactionEnds)
{
	MakeInvoices(1);
	VDBTableContext_dbqz_Table* invoices = Invoices();
	VRefPtr<VDBBaseContext_dbqz> b = NewProcess("Process B");
	ASSERT_TRUE(fA->StartTransaction());
	ASSERT_TRUE(invoices->GoToRecord(0, 0));
	SetCurrentReal(invoices, kInvoiceTotal, 1);
	ASSERT_TRUE(invoices->SaveCurrentRecord(0));
	invoices->UnloadCurrentRecord(false);
	ASSERT_TRUE(Table(b.Get(), kInvoices)->GoToRecord(0, 0));
	EXPECT_TRUE(Table(b.Get(), kInvoices)->IsCurrentRecordLocked());
	ASSERT_TRUE(fA->ValidateTransaction());
	ASSERT_TRUE(Table(b.Get(), kInvoices)->GoToRecord(0, 0));
	EXPECT_FALSE(Table(b.Get(), kInvoices)->IsCurrentRecordLocked());
}

TEST_F(EngineTables, RecordsATransactionMadeAreHeldOnceItEnds)
{
	VRefPtr<VDBBaseContext_dbqz> b = NewProcess("Process B");
	VDBTableContext_dbqz_Table* invoices = Invoices();
	VDBTableContext_dbqz_Table* bInvoices = Table(b.Get(), kInvoices);
	struct Case {
		const char* name;
		int levels; // the record is made in the innermost
		bool cancel; // the outermost is cancelled instead of validated
		bool staleHolder; // B holds the number the record gets, its row deleted behind the engine
		bool held; // A holds the record it made once the transaction ended
	} cases[] = {
		{ "validated", 1, false, false, true },
		{ "validated, nested", 2, false, false, true },
		{ "another holds the number", 1, false, true, false },
		// Last: the number a cancelled record had is not given to a later one.
		{ "cancelled", 1, true, false, false },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		EmptyInvoices();
		MakeInvoices(2); // records 0 and 1: the next one made is 2
		if (c.staleHolder) {
			MakeInvoices(1);
			ASSERT_TRUE(bInvoices->GoToRecord(2, 0));
			ASSERT_FALSE(bInvoices->IsCurrentRecordLocked());
			ASSERT_EQ(SQL("DELETE FROM t2 WHERE rowid = 2;"), "");
		}
		for (int level = 0; level < c.levels; ++level)
			ASSERT_TRUE(fA->StartTransaction());
		ASSERT_TRUE(invoices->CreateRecord(0));
		SetCurrentReal(invoices, kInvoiceTotal, 5);
		ASSERT_TRUE(invoices->SaveCurrentRecord(0));
		ASSERT_EQ(invoices->GetCurrentEngineRecord()->GetRecordNumber(), 2);
		EXPECT_FALSE(invoices->IsCurrentRecordLocked()) << "its own while the transaction is open";
		for (int level = 1; level < c.levels; ++level)
			ASSERT_TRUE(fA->ValidateTransaction());
		ASSERT_TRUE(c.cancel ? fA->CancelTransaction() : fA->ValidateTransaction());
		if (c.staleHolder)
			bInvoices->UnloadCurrentRecord(false);
		EXPECT_EQ(invoices->GetCurrentEngineRecord()->IsNew(), c.cancel);
		EXPECT_EQ(!invoices->IsCurrentRecordLocked(), c.held || c.cancel);
		// B sees the record held while A keeps it, and takes it once A let it go.
		StErrorContextInstaller errors;
		bool found = bInvoices->GoToRecord(2, 0);
		errors.Flush();
		EXPECT_EQ(found, !c.cancel);
		if (found) {
			EXPECT_EQ(bInvoices->IsCurrentRecordLocked(), c.held);
		}
		bInvoices->UnloadCurrentRecord(false);
		invoices->UnloadCurrentRecord(false);
		if (found) {
			ASSERT_TRUE(bInvoices->GoToRecord(2, 0));
			EXPECT_FALSE(bInvoices->IsCurrentRecordLocked());
			bInvoices->UnloadCurrentRecord(false);
		}
	}
}

// --- Walks: the loads of a walk share one read snapshot of the file

// Whether process A's connection holds a read snapshot now.
bool HoldsSnapshot(VDBBaseContext_dbqz* inProcess)
{
	DBQzConnection* connection = nullptr;
	return inProcess->GetEngineContext()->GetConnection(&connection) == VE_OK && connection->HoldsReadSnapshot();
}

TEST_F(EngineTables, WalkSeesWhatEveryCommitOfTheProcessWrote)
{
	VDBTableContext_dbqz_Table* invoices = Invoices();
	VRefPtr<VDBBaseContext_dbqz> b = NewProcess("Process B");
	VDBTableContext_dbqz_Table* bInvoices = Table(b.Get(), kInvoices);
	// Each case: another process changes the record the walk reaches next while the walk
	// holds its snapshot; the walk reads the record as the commit left it.
	auto change = [&](double inTotal) {
		ASSERT_TRUE(bInvoices->GoToRecord(2, 0));
		SetCurrentReal(bInvoices, kInvoiceTotal, inTotal);
		ASSERT_TRUE(bInvoices->SaveCurrentRecord(0)) << "a walk holds no writer back";
		bInvoices->UnloadCurrentRecord(false);
	};
	struct Case {
		const char* name;
		std::function<void()> write;
		bool found;
		double total;
	} cases[] = {
		{ "a save", [&] { change(5); }, true, 5 },
		{ "a transaction", [&] { ASSERT_TRUE(b->StartTransaction()); change(6); ASSERT_TRUE(b->ValidateTransaction()); }, true, 6 },
		{ "a cancelled transaction", [&] { ASSERT_TRUE(b->StartTransaction()); change(7); ASSERT_TRUE(b->CancelTransaction()); }, true, 0 },
		{ "a deletion", [&] { ASSERT_TRUE(bInvoices->DeleteRecordByNumber(2)); }, false, 0 },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		EmptyInvoices();
		MakeInvoices(4);
		invoices->SelectAllRecords(0x04);
		ASSERT_TRUE(invoices->GoToSelectedRecord(1, 0x04));
		EXPECT_TRUE(HoldsSnapshot(fA.Get())) << "the walk holds one";
		c.write();
		StErrorContextInstaller errors;
		ASSERT_EQ(invoices->GoToSelectedRecord(2, 0x04), c.found);
		errors.Flush();
		if (c.found) {
			EXPECT_EQ(invoices->GetCurrentEngineRecord()->GetFieldValue(kInvoiceTotal).GetValue()->GetReal(), c.total);
		}
		ASSERT_TRUE(invoices->GoToSelectedRecord(3, 0x04));
		EXPECT_FALSE(HoldsSnapshot(fA.Get())) << "the last record ends the walk";
	}
}

TEST_F(EngineTables, WalkEndsItsSnapshot)
{
	MakeInvoices(3);
	VDBTableContext_dbqz_Table* invoices = Invoices();
	uLONG now = 1000;
	fA->SetTickSource([&now]() { return now; });
	// Each way a walk stops short of its last record.
	struct Case {
		const char* name;
		std::function<void()> stop;
		bool next; // the next step walks again
	} cases[] = {
		{ "past the end", [&] { invoices->GoAfterLastRecord(); }, false },
		{ "a move by number", [&] { invoices->GoToRecord(2, 0x04); }, false },
		{ "no record", [&] { invoices->GoToSelectedRecord(-1, 0); }, false },
		{ "another selection", [&] { invoices->SelectAllRecords(0x10); }, false },
		{ "a transaction", [&] { ASSERT_TRUE(fA->StartTransaction()); ASSERT_TRUE(fA->ValidateTransaction()); }, true },
		{ "idle", [&] { now += 61; fA->Idle(); }, true },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		invoices->SelectAllRecords(0x04 | 0x10);
		ASSERT_TRUE(invoices->GoToSelectedRecord(0, 0x04));
		ASSERT_TRUE(HoldsSnapshot(fA.Get()));
		c.stop();
		EXPECT_FALSE(HoldsSnapshot(fA.Get()));
		if (c.next) {
			// The walk goes on: its next load takes a fresh snapshot.
			ASSERT_TRUE(invoices->GoToSelectedRecord(1, 0x04));
			EXPECT_TRUE(HoldsSnapshot(fA.Get()));
		}
		invoices->GoAfterLastRecord();
	}
}

TEST_F(EngineTables, WritesInsideAWalk)
{
	MakeInvoices(4);
	VDBTableContext_dbqz_Table* invoices = Invoices();
	// A walk that saves each record, then one inside a transaction: every save lands and
	// each load after a save reads the file as the save left it.
	for (bool inTransaction : { false, true }) {
		SCOPED_TRACE(inTransaction);
		if (inTransaction) {
			ASSERT_TRUE(fA->StartTransaction());
		}
		invoices->SelectAllRecords(0x10);
		for (sLONG i = 0; i < 4; ++i) {
			ASSERT_TRUE(invoices->GoToSelectedRecord(i, 0));
			SetCurrentReal(invoices, kInvoiceTotal, i + (inTransaction ? 20 : 10));
			ASSERT_TRUE(invoices->SaveCurrentRecord(0));
			EXPECT_FALSE(HoldsSnapshot(fA.Get())) << "a save ends it";
			ASSERT_TRUE(invoices->GoToRecord(i, 0x04));
			EXPECT_EQ(invoices->GetCurrentEngineRecord()->GetFieldValue(kInvoiceTotal).GetValue()->GetReal(), i + (inTransaction ? 20 : 10));
		}
		if (inTransaction) {
			ASSERT_TRUE(fA->ValidateTransaction());
		}
		EXPECT_EQ(SQL("SELECT group_concat(f4) FROM t2;"), inTransaction ? "20.0,21.0,22.0,23.0\n" : "10.0,11.0,12.0,13.0\n");
	}
	// A formula over the selection: a walk that saves what it changed.
	FormulaContext* language = NewLanguageContext(fA.Get());
	double total = 0;
	language->fFormula = [&]() -> int16_t {
		SetCurrentReal(invoices, kInvoiceTotal, ++total);
		return 0;
	};
	invoices->SelectAllRecords(0x10);
	ASSERT_TRUE(invoices->ApplyFormulaToSelection(language, nullptr));
	EXPECT_EQ(SQL("SELECT group_concat(f4) FROM t2;"), "1.0,2.0,3.0,4.0\n");
	EXPECT_FALSE(HoldsSnapshot(fA.Get()));
}

// A walk reads each member as the file holds it, whatever the order of the selection: rising,
// with gaps wider than a few rows, falling, repeated, or of records gone since it was made.
TEST_F(EngineTables, WalkReadsTheMembersInAnyOrder)
{
	MakeInvoices(60); // records 0..59, invoices 1..60
	SQL("DELETE FROM t2 WHERE rowid IN (5, 30, 59);");
	VDBTableContext_dbqz_Table* invoices = Invoices();
	VRefPtr<VDBBaseContext_dbqz> b = NewProcess("Process B");
	struct Case {
		const char* name;
		std::vector<sLONG> members;
	} cases[] = {
		{ "rising", { 0, 1, 2, 3, 4, 6, 7 } },
		{ "rising with gaps and gone records", { 0, 4, 5, 6, 29, 30, 31, 50, 58, 59 } },
		{ "falling", { 58, 57, 40, 31, 30, 2, 0 } },
		{ "repeated and mixed", { 3, 3, 2, 10, 10, 9, 45, 44, 46, 0 } },
	};
	for (sLONG flags : { 0x04, 0 }) {
		for (const Case& c : cases) {
			SCOPED_TRACE(std::string(c.name) + (flags == 0 ? ", locking" : ", read-only"));
			VRefPtr<CDBQzSelection> selection(invoices->GetEngineTable()->NewSelection(), false);
			selection->SetRecordNumbers(c.members);
			invoices->SetCurrentSelection(selection.Get());
			uLONG stamp = invoices->GetFieldStamp(kInvoiceNumber);
			for (size_t i = 0; i < c.members.size(); ++i) {
				sLONG number = c.members[i];
				bool gone = number == 5 || number == 30 || number == 59;
				StErrorContextInstaller errors;
				ASSERT_EQ(invoices->GoToSelectedRecord(sLONG(i), flags | 0x20), !gone) << "member " << i;
				if (gone)
					continue;
				EXPECT_EQ(invoices->GetCurrentRecordNumber(), number);
				EXPECT_EQ(CurrentLong(invoices, kInvoiceNumber), number + 1);
				EXPECT_EQ(invoices->IsCurrentRecordLocked(), flags != 0);
				if (i == 0 || c.members[i - 1] != number) {
					EXPECT_NE(invoices->GetFieldStamp(kInvoiceNumber), stamp) << "each other record moves the stamps";
				}
				stamp = invoices->GetFieldStamp(kInvoiceNumber);
			}
			invoices->GoAfterLastRecord();
			// The records the walk passed are free again.
			VDBTableContext_dbqz_Table* bInvoices = Table(b.Get(), kInvoices);
			for (sLONG number : c.members) {
				if (bInvoices->GoToRecord(number, 0x20)) {
					EXPECT_FALSE(bInvoices->IsCurrentRecordLocked()) << number;
				}
			}
			bInvoices->UnloadCurrentRecord(false);
		}
	}
}

// A record the walk left behind, when something still holds it (a reference, the record
// stack, unsaved changes), keeps its number and values.
TEST_F(EngineTables, WalkLeavesRecordsHeldElsewhereAsTheyWere)
{
	MakeInvoices(4);
	VDBTableContext_dbqz_Table* invoices = Invoices();
	invoices->SelectAllRecords(0x04 | 0x10);
	ASSERT_TRUE(invoices->GoToSelectedRecord(0, 0x04));
	VRefPtr<CDBQzRecord> held(invoices->GetCurrentEngineRecord());
	ASSERT_TRUE(invoices->GoToSelectedRecord(1, 0x04));
	EXPECT_EQ(held->GetRecordNumber(), 0);
	EXPECT_EQ(held->GetFieldValue(kInvoiceNumber).GetValue()->GetLong(), 1);
	EXPECT_EQ(CurrentLong(invoices, kInvoiceNumber), 2);
	held = nullptr;

	ASSERT_TRUE(invoices->PushRecord());
	ASSERT_TRUE(invoices->GoToSelectedRecord(2, 0x04));
	EXPECT_EQ(CurrentLong(invoices, kInvoiceNumber), 3);
	ASSERT_TRUE(invoices->PopRecord());
	EXPECT_EQ(invoices->GetCurrentRecordNumber(), 1);
	EXPECT_EQ(CurrentLong(invoices, kInvoiceNumber), 2);

	// Changed and left unsaved: the record object is not read into.
	ASSERT_TRUE(invoices->GoToSelectedRecord(2, 0));
	SetCurrentReal(invoices, kInvoiceTotal, 99);
	held = VRefPtr<CDBQzRecord>(invoices->GetCurrentEngineRecord());
	ASSERT_TRUE(invoices->GoToSelectedRecord(3, 0x04));
	EXPECT_EQ(held->GetRecordNumber(), 2);
	EXPECT_EQ(held->GetFieldValue(kInvoiceTotal).GetValue()->GetReal(), 99);
	EXPECT_EQ(CurrentLong(invoices, kInvoiceNumber), 4);
}

// A walked record reads its values from the walk's row only when asked for. Whatever way it
// is left unread (kept while the walk moves on, the walk's end, the snapshot's end), it
// keeps the values the file held when it was loaded, not those another process saved since.
TEST_F(EngineTables, RecordsLeftUnreadKeepTheValuesOfTheirLoad)
{
	MakeInvoices(4); // records 0..3, invoices 1..4, totals null
	VDBTableContext_dbqz_Table* invoices = Invoices();
	VRefPtr<VDBBaseContext_dbqz> b = NewProcess("Process B");
	VDBTableContext_dbqz_Table* bInvoices = Table(b.Get(), kInvoices);
	uLONG now = 1000;
	fA->SetTickSource([&now]() { return now; });
	// Process B changes record 1 once A's walk loaded it.
	auto change = [&]() {
		ASSERT_TRUE(bInvoices->GoToRecord(1, 0));
		CDBQzRecord* record = bInvoices->GetCurrentEngineRecord();
		record->GetFieldValue(kInvoiceNumber).GetValue()->FromLong(200);
		record->TouchField(kInvoiceNumber);
		SetCurrentReal(bInvoices, kInvoiceTotal, 99);
		ASSERT_TRUE(bInvoices->SaveCurrentRecord(0));
		bInvoices->UnloadCurrentRecord(false);
	};
	struct Case {
		const char* name;
		bool readNumberFirst; // one field read before it is left, the other not
		// Leaves record 1 (current, unread) in some way; answers the record to read then.
		std::function<VRefPtr<CDBQzRecord>()> leave;
	} cases[] = {
		{ "held while the walk moves on", false, [&] {
			 VRefPtr<CDBQzRecord> held(invoices->GetCurrentEngineRecord());
			 EXPECT_TRUE(invoices->GoToSelectedRecord(2, 0x04));
			 return held;
		 } },
		{ "held with one field read", true, [&] {
			 VRefPtr<CDBQzRecord> held(invoices->GetCurrentEngineRecord());
			 EXPECT_TRUE(invoices->GoToSelectedRecord(2, 0x04));
			 return held;
		 } },
		{ "pushed while the walk moves on", false, [&] {
			 EXPECT_TRUE(invoices->PushRecord());
			 EXPECT_TRUE(invoices->GoToSelectedRecord(3, 0x04));
			 EXPECT_TRUE(invoices->PopRecord());
			 return VRefPtr<CDBQzRecord>(invoices->GetCurrentEngineRecord());
		 } },
		{ "copied", false, [&] {
			 VRefPtr<CDBQzRecord> copy(invoices->GetCurrentEngineRecord()->Clone(), false);
			 return copy;
		 } },
		{ "current when the snapshot ends", false, [&] {
			 now += 61;
			 fA->Idle();
			 EXPECT_FALSE(HoldsSnapshot(fA.Get()));
			 return VRefPtr<CDBQzRecord>(invoices->GetCurrentEngineRecord());
		 } },
		{ "current when the walk ends", false, [&] {
			 invoices->SelectCurrentRecordOnly();
			 EXPECT_FALSE(HoldsSnapshot(fA.Get()));
			 return VRefPtr<CDBQzRecord>(invoices->GetCurrentEngineRecord());
		 } },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_EQ(SQL("UPDATE t2 SET f1 = 2, f4 = NULL WHERE rowid = 1;"), "");
		invoices->SelectAllRecords(0x04 | 0x10);
		ASSERT_TRUE(invoices->GoToSelectedRecord(0, 0x04));
		EXPECT_EQ(CurrentLong(invoices, kInvoiceNumber), 1);
		ASSERT_TRUE(invoices->GoToSelectedRecord(1, 0x04));
		if (c.readNumberFirst) {
			EXPECT_EQ(CurrentLong(invoices, kInvoiceNumber), 2);
		}
		VRefPtr<CDBQzRecord> left = c.leave();
		ASSERT_TRUE(left);
		change();
		EXPECT_EQ(left->GetRecordNumber(), 1);
		EXPECT_EQ(left->GetFieldValue(kInvoiceNumber).GetValue()->GetLong(), 2);
		EXPECT_TRUE(left->GetFieldValue(kInvoiceTotal).GetValue()->IsNull());
		left = nullptr;
		invoices->GoAfterLastRecord();
		EXPECT_EQ(SQL("SELECT f1, f4 FROM t2 WHERE rowid = 1;"), "200|99.0\n");
	}
}

// The fields a walk reads may change from record to record: each read gives the value of the
// record's own row, also for a field the walk had not read before and for a BLOB.
TEST_F(EngineTables, WalkReadsAnyFieldOfEachRecord)
{
	MakeInvoices(40);
	ASSERT_EQ(SQL("UPDATE t2 SET f4 = rowid * 0.5, f7 = CAST(printf('b%d', rowid) AS BLOB);"), "");
	VDBTableContext_dbqz_Table* invoices = Invoices();
	for (int pass = 0; pass < 2; ++pass) { // the second walk starts with the fields the first read
		SCOPED_TRACE(pass);
		invoices->SelectAllRecords(0x04 | 0x10);
		for (sLONG i = 0; i < 40; ++i) {
			ASSERT_TRUE(invoices->GoToSelectedRecord(i, 0x04));
			CDBQzRecord* record = invoices->GetCurrentEngineRecord();
			if (i % 3 == 0 || i > 30) {
				EXPECT_EQ(record->GetFieldValue(kInvoiceNumber).GetValue()->GetLong(), i + 1);
			}
			if (i >= 10) {
				EXPECT_EQ(record->GetFieldValue(kInvoiceTotal).GetValue()->GetReal(), i * 0.5);
			}
			if (i >= 20 && i % 2 == 0) {
				auto* blob = static_cast<VBlob*>(record->GetFieldValue(kInvoiceData).GetValue());
				std::string expected = "b" + std::to_string(i);
				std::string got(blob->GetSize(), '\0');
				ASSERT_EQ(blob->GetData(got.data(), got.size(), 0), VE_OK);
				EXPECT_EQ(got, expected);
			}
		}
	}
}

// A walk reads each member into the record it holds while nothing changed it. Whatever the
// walking process itself did meanwhile to the next member (saved it, deleted it, saved it in
// a transaction it validated or cancelled) or to the record it holds, the next step reads
// what a load by number reads.
TEST_F(EngineTables, WalkStepsSeeWhatTheirOwnProcessChanged)
{
	VDBTableContext_dbqz_Table* invoices = Invoices();
	CDBQzBaseContext* engine = fA->GetEngineContext();
	CDBQzTable* table = invoices->GetEngineTable();
	// Saves record 2 with the total through the walking process's engine context.
	auto save = [&](double inTotal) {
		VError err = VE_OK;
		ErrorOr<VRefPtr<CDBQzRecord>> recordLoaded = table->LoadRecord(engine, 2, true);
		err = recordLoaded.GetError();
		VRefPtr<CDBQzRecord> record = recordLoaded.ValueOr(nullptr);
		ASSERT_TRUE(record) << err;
		record->GetFieldValue(kInvoiceTotal).GetValue()->FromReal(inTotal);
		record->GetFieldValue(kInvoiceTotal).GetValue()->SetNull(false);
		record->TouchField(kInvoiceTotal);
		ASSERT_EQ(record->Save(), VE_OK);
	};
	struct Case {
		const char* name;
		std::function<void()> change;
		bool found;
		double total; // 0: null
	} cases[] = {
		{ "a save", [&] { save(5); }, true, 5 },
		{ "a deletion", [&] { ASSERT_EQ(table->DeleteRecordByNumber(engine, 2), VE_OK); }, false, 0 },
		{ "a validated transaction", [&] { ASSERT_TRUE(fA->StartTransaction()); save(6); ASSERT_TRUE(fA->ValidateTransaction()); }, true, 6 },
		{ "a cancelled transaction", [&] { ASSERT_TRUE(fA->StartTransaction()); save(7); ASSERT_TRUE(fA->CancelTransaction()); }, true, 0 },
		{ "a save cancelled with its transaction", [&] { save(8); ASSERT_TRUE(fA->StartTransaction()); save(9); ASSERT_TRUE(fA->CancelTransaction()); }, true, 8 },
		{ "the walk's own record changed", [&] { SetCurrentReal(invoices, kInvoiceTotal, 9); }, true, 0 },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		EmptyInvoices();
		MakeInvoices(4);
		invoices->SelectAllRecords(0x04 | 0x10);
		ASSERT_TRUE(invoices->GoToSelectedRecord(0, 0x04));
		ASSERT_TRUE(invoices->GoToSelectedRecord(1, 0x04));
		EXPECT_TRUE(invoices->GetCurrentEngineRecord()->GetFieldValue(kInvoiceTotal).GetValue()->IsNull());
		EXPECT_TRUE(HoldsSnapshot(fA.Get()));
		c.change();
		StErrorContextInstaller errors;
		ASSERT_EQ(invoices->GoToSelectedRecord(2, 0x04 | 0x20), c.found);
		errors.Flush();
		if (c.found) {
			CDBQzRecord* record = invoices->GetCurrentEngineRecord();
			EXPECT_EQ(record->GetRecordNumber(), 2);
			EXPECT_EQ(record->GetFieldValue(kInvoiceNumber).GetValue()->GetLong(), 3);
			EXPECT_EQ(record->GetFieldValue(kInvoiceTotal).GetValue()->IsNull(), c.total == 0);
			EXPECT_EQ(record->GetFieldValue(kInvoiceTotal).GetValue()->GetReal(), c.total);
			EXPECT_FALSE(invoices->IsCurrentRecordModified(false));
		}
		// The walk goes on from there.
		ASSERT_TRUE(invoices->GoToSelectedRecord(3, 0x04));
		EXPECT_EQ(CurrentLong(invoices, kInvoiceNumber), 4);
		EXPECT_TRUE(invoices->GetCurrentEngineRecord()->GetFieldValue(kInvoiceTotal).GetValue()->IsNull());
	}
}

// A walk that locks takes each member's lock as it reaches it and gives back the one before;
// a member another process holds comes read-only, and the step after it locks again.
TEST_F(EngineTables, WalkStepsTakeEachLockInTurn)
{
	MakeInvoices(4);
	VDBTableContext_dbqz_Table* invoices = Invoices();
	VRefPtr<VDBBaseContext_dbqz> b = NewProcess("Process B");
	VDBTableContext_dbqz_Table* bInvoices = Table(b.Get(), kInvoices);
	ASSERT_TRUE(bInvoices->GoToRecord(2, 0));
	ASSERT_FALSE(bInvoices->IsCurrentRecordLocked()) << "B holds it";
	VRefPtr<VDBBaseContext_dbqz> c = NewProcess("Process C");
	VDBTableContext_dbqz_Table* cInvoices = Table(c.Get(), kInvoices);
	// Whether process C can take the record's lock (and gives it back).
	auto free = [&](sLONG inNumber) {
		bool taken = cInvoices->GoToRecord(inNumber, 0) && !cInvoices->IsCurrentRecordLocked();
		cInvoices->UnloadCurrentRecord(false);
		return taken;
	};
	invoices->SelectAllRecords(0x10);
	for (sLONG i = 0; i < 4; ++i) {
		SCOPED_TRACE(i);
		ASSERT_TRUE(invoices->GoToSelectedRecord(i, 0));
		EXPECT_EQ(invoices->GetCurrentRecordNumber(), i);
		EXPECT_EQ(invoices->IsCurrentRecordLocked(), i == 2) << "read-only where B holds it";
		EXPECT_EQ(CurrentLong(invoices, kInvoiceNumber), i + 1);
		EXPECT_FALSE(free(i)) << "held by A, or by B";
		if (i > 0) {
			EXPECT_EQ(free(i - 1), i - 1 != 2) << "the member before is given back";
		}
	}
	EXPECT_FALSE(bInvoices->IsCurrentRecordLocked());
	EXPECT_FALSE(free(2));
	invoices->UnloadCurrentRecord(false);
	EXPECT_TRUE(free(3));
}

// --- Idle

TEST_F(EngineTables, IdleDoesTheDeferredWorkOnceAfterSixtyTicks)
{
	uLONG now = 1000;
	fA->SetTickSource([&now]() { return now; });
	CDBQzBaseContext* engine = fA->GetEngineContext();
	fA->Idle();
	EXPECT_EQ(engine->CountDeferredWork(), 0) << "no activity yet";
	MakeInvoices(1);
	Invoices()->GoToRecord(0, 0);
	struct Step {
		uLONG advance;
		sLONG count;
	} steps[] = { { 60, 0 }, { 1, 1 }, { 100, 1 } };
	for (const Step& step : steps) {
		now += step.advance;
		fA->Idle();
		EXPECT_EQ(engine->CountDeferredWork(), step.count) << now;
	}
	Invoices()->UnloadCurrentRecord(false);
	now += 61;
	fA->Idle();
	EXPECT_EQ(engine->CountDeferredWork(), 2);
}

// Every step of a walk is activity at its own tick, on the injected ticks and on the coarse
// clock the process uses otherwise.
TEST_F(EngineTables, IdleCountsFromAWalksLastStep)
{
	MakeInvoices(3);
	VDBTableContext_dbqz_Table* invoices = Invoices();
	CDBQzBaseContext* engine = fA->GetEngineContext();
	uLONG now = 1000;
	fA->SetTickSource([&now]() { return now; });
	invoices->SelectAllRecords(0x04 | 0x10);
	ASSERT_TRUE(invoices->GoToSelectedRecord(0, 0x04));
	now += 50;
	ASSERT_TRUE(invoices->GoToSelectedRecord(1, 0x04));
	sLONG before = engine->CountDeferredWork();
	now += 60;
	fA->Idle();
	EXPECT_EQ(engine->CountDeferredWork(), before) << "60 ticks after the last step";
	now += 1;
	fA->Idle();
	EXPECT_EQ(engine->CountDeferredWork(), before + 1);

	fA->SetTickSource({});
	ASSERT_TRUE(invoices->GoToSelectedRecord(2, 0x04));
	fA->Idle();
	EXPECT_EQ(engine->CountDeferredWork(), before + 1) << "right after a step";
	EXPECT_LE(fA->MarkActivity() - fA->MarkActivity(), 1u) << "the coarse clock in ticks";
}

} // namespace

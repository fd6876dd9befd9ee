// Triggers: a table's trigger method runs when its records are saved or deleted, in the
// process that owns the engine context, and its refusal undoes the write with what the
// trigger itself saved; nested triggers report their calls; a task that runs no process of
// the context cannot run the trigger and the write is refused. The trigger's record stands at
// its place in the selection, with its own subrecords; the pushed record keeps its own.

#include "ScriptedDatabaseSupport.h"

#include "database/access/StructureAccess.h"
#include "database/access/VDBQzTableProxy.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VValue.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzErrors.h"
#include "runtime/errors/VErrorQz.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/tasks/VQzTaskManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <tuple>

using namespace ulmo;
using namespace recordtest;
using namespace scripted;

namespace {

class Triggers : public ScriptedDatabaseTest {
protected:
	void PrepareStructure(CDBQzDatabase* inEngine) override
	{
		SetFlags(inEngine->GetTable(kInvoices), { "trigger_insert", "trigger_update", "trigger_delete" });
		SetFlags(inEngine->GetTable(kCustomers), { "trigger_insert" });
	}
	void SetUp() override
	{
		ScriptedDatabaseTest::SetUp();
		// Invoices refuse a negative total and the number 13's deletion, and mark a total of 1000.
		fDatabase->AddMethodText("[trigger]/Invoices", "$0:=0\n"
													   "If ([Invoices]Total<0)\n$0:=-1\nEnd if\n"
													   "If ([Invoices]Total=1000)\n[Invoices]Customer:=\"checked\"\nEnd if\n"
													   "If ([Invoices]Number=13)\n$0:=-2\nEnd if");
		fDatabase->AddMethodText("[trigger]/Customers", "$0:=0");
	}

	static void SetFlags(CDBQzTable* inTable, std::initializer_list<const char*> inFlags)
	{
		VRefPtr<VValueBag> bag(new VValueBag, false);
		for (const char* flag : inFlags)
			bag->SetBool(flag, true);
		ASSERT_EQ(inTable->SetProperties(bag.Get(), nullptr), VE_OK);
	}
	static void SetTotal(CDBQzRecord* inRecord, double inTotal)
	{
		inRecord->GetFieldValue(kInvoiceTotal).GetValue()->FromReal(inTotal);
		inRecord->GetFieldValue(kInvoiceTotal).GetValue()->SetNull(false);
		inRecord->TouchField(kInvoiceTotal);
	}
	std::string Count(const char* inTable) const { return SQL(std::string("SELECT count(*) FROM ") + inTable + ";"); }
	VDBTableContext* Lines() const
	{
		VDBQzTableProxy* proxy = fA.Table(kInvoices)->GetTableProxy()->GetSubtableProxyOfField(kInvoiceLines);
		return fA.fBase->GetTableContext(proxy, true);
	}
	// A new invoice, current, with that many subrecords made in memory.
	void NewInvoiceWithLines(sLONG inNumber, int inLines)
	{
		VDBTableContext_dbqz_Table* invoices = fA.Table(kInvoices);
		ASSERT_TRUE(invoices->CreateRecord(0));
		invoices->GetCurrentEngineRecord()->GetFieldValue(kInvoiceNumber).GetValue()->FromLong(inNumber);
		invoices->GetCurrentEngineRecord()->TouchField(kInvoiceNumber);
		for (int line = 0; line < inLines; ++line)
			ASSERT_TRUE(Lines()->CreateAndSaveRecord());
	}
};

TEST_F(Triggers, ARefusalUndoesTheSaveAndStaysOnTheTask)
{
	ASSERT_TRUE(SaveNewInvoice(fA, 1, 10));
	{
		StErrorContextInstaller errors;
		EXPECT_FALSE(SaveNewInvoice(fA, 2, -5));
		EXPECT_EQ(errors.GetLastError(), MakeLanguageError(-1));
	}
	CDBQzRecord* refused = fA.Table(kInvoices)->GetCurrentEngineRecord();
	ASSERT_NE(refused, nullptr);
	EXPECT_TRUE(refused->IsNew());
	EXPECT_EQ(Count("t2"), "1\n");

	// The engine's answer: ('QzRT', -1), its low 32 bits all ones.
	VError answer = VE_OK;
	{
		StErrorContextInstaller errors;
		AsProcess(fA, [&] { answer = refused->Save(); });
	}
	EXPECT_EQ(ERRCODE_FROM_VERROR(answer), kCOMPONENT_QZRT);
	EXPECT_EQ(uLONG(answer & 0xFFFFFFFFu), 0xFFFFFFFFu);

	// An update refused leaves the row; one accepted writes what the trigger changed too.
	VDBTableContext_dbqz_Table* invoices = fA.Table(kInvoices);
	ASSERT_TRUE(invoices->GoToRecord(0, 0));
	SetTotal(invoices->GetCurrentEngineRecord(), -1);
	{
		StErrorContextInstaller errors;
		bool saved = true;
		AsProcess(fA, [&] { saved = invoices->SaveCurrentRecord(0); });
		EXPECT_FALSE(saved);
	}
	EXPECT_EQ(SQL("SELECT f4, coalesce(f2, 'null') FROM t2;"), "10.0|null\n");
	SetTotal(invoices->GetCurrentEngineRecord(), 1000);
	bool saved = false;
	AsProcess(fA, [&] { saved = invoices->SaveCurrentRecord(0); });
	EXPECT_TRUE(saved);
	EXPECT_EQ(SQL("SELECT f4, f2 FROM t2;"), "1000.0|checked\n");
	EXPECT_FALSE(invoices->IsCurrentRecordModified(false));
}

TEST_F(Triggers, ATriggerSavingAnotherRecordCommitsBothOrNeither)
{
	using Call = std::tuple<sWORD, uBYTE, sLONG>;
	std::vector<std::vector<Call>> seen;
	int customers = 0;
	fDatabase->fBeforeTrigger = [&](VDBLanguageContext*, VDBQzTableProxy* inTable) {
		if (inTable->GetNumber() == kInvoices) {
			// The invoice's trigger makes a customer, whose own trigger runs inside it.
			VDBTableContext_dbqz_Table* table = fA.Table(kCustomers);
			ASSERT_TRUE(table->CreateRecord(0));
			CDBQzRecord* record = table->GetCurrentEngineRecord();
			record->GetFieldValue(kCustomerName).GetValue()->FromString(VString(("C" + std::to_string(++customers)).c_str()));
			record->GetFieldValue(kCustomerName).GetValue()->SetNull(false);
			record->TouchField(kCustomerName);
			EXPECT_TRUE(table->SaveCurrentRecord(0));
			return;
		}
		std::vector<Call> calls;
		sWORD tableNumber = 0;
		uBYTE event = 0;
		sLONG record = 0;
		for (sLONG level = 1; fA.fBase->GetTriggerCallInfo(level, &tableNumber, &event, &record); ++level)
			calls.emplace_back(tableNumber, event, record);
		seen.push_back(calls);
	};

	ASSERT_TRUE(SaveNewInvoice(fA, 1, 10));
	EXPECT_EQ(Count("t1"), "1\n");
	ASSERT_EQ(seen.size(), 1u);
	EXPECT_EQ(seen[0], (std::vector<Call>{ { kInvoices, 1, 0 }, { kCustomers, 1, 0 } }));

	StErrorContextInstaller errors;
	EXPECT_FALSE(SaveNewInvoice(fA, 2, -5));
	EXPECT_EQ(Count("t1"), "1\n");
	EXPECT_EQ(Count("t2"), "1\n");
	// The customer the refused trigger saved is new again, as the file does not hold it.
	CDBQzRecord* customer = fA.Table(kCustomers)->GetCurrentEngineRecord();
	ASSERT_NE(customer, nullptr);
	EXPECT_TRUE(customer->IsNew());
	EXPECT_EQ(fA.fBase->GetTransactionLevel(), 0);
}

TEST_F(Triggers, ATableLettingGoOfTheRecordInItsTriggerEndsTheSaveWhole)
{
	// The process drops the record being saved from its table, pushed and current: the save
	// holds it to its end, which writes the row or not at all.
	fDatabase->fBeforeTrigger = [&](VDBLanguageContext*, VDBQzTableProxy* inTable) {
		VDBTableContext_dbqz_Table* invoices = fA.Table(kInvoices);
		if (inTable->GetNumber() == kInvoices && invoices->DropPushedRecord())
			invoices->UnloadCurrentRecord(false);
	};
	StErrorContextInstaller errors;
	bool saved = SaveNewInvoice(fA, 7, 10);
	EXPECT_EQ(Count("t2"), saved ? "1\n" : "0\n");
	EXPECT_EQ(fA.Table(kInvoices)->GetCurrentEngineRecord(), nullptr);
	EXPECT_EQ(fA.fBase->GetTransactionLevel(), 0);
}

TEST_F(Triggers, ADeletionTheTriggerRefusesKeepsTheRecord)
{
	// Made while the trigger switch is off: the trigger refuses any save of number 13.
	fDatabase->SetTriggersEnabled(false);
	ASSERT_TRUE(SaveNewInvoice(fA, 13, 1));
	ASSERT_TRUE(SaveNewInvoice(fA, 14, 1));
	fDatabase->SetTriggersEnabled(true);
	VDBTableContext_dbqz_Table* invoices = fA.Table(kInvoices);
	invoices->UnloadCurrentRecord(false);
	bool deleted13 = true;
	bool deleted14 = false;
	{
		StErrorContextInstaller errors;
		AsProcess(fA, [&] {
			deleted13 = invoices->DeleteRecordByNumber(0);
			deleted14 = invoices->DeleteRecordByNumber(1);
		});
		EXPECT_EQ(errors.GetLastError(), MakeLanguageError(-2));
	}
	EXPECT_FALSE(deleted13);
	EXPECT_TRUE(deleted14);
	EXPECT_EQ(SQL("SELECT group_concat(f1) FROM t2;"), "13\n");
}

// Code of a trigger reads its record at the record's place in the table's selection (a
// deletion of a selection walks it), the current record's save at its own; the record pushed
// meanwhile comes back at its place.
TEST_F(Triggers, TheTriggersRecordStandsAtItsPlaceInTheSelection)
{
	fDatabase->SetTriggersEnabled(false);
	for (sLONG number = 1; number <= 5; ++number)
		ASSERT_TRUE(SaveNewInvoice(fA, number, 1));
	fDatabase->SetTriggersEnabled(true);
	VDBTableContext_dbqz_Table* invoices = fA.Table(kInvoices);
	using Place = std::pair<sLONG, sLONG>; // record number, 1-based place in the selection
	std::vector<Place> seen;
	fDatabase->fBeforeTrigger = [&](VDBLanguageContext*, VDBQzTableProxy* inTable) {
		if (inTable->GetNumber() == kInvoices)
			seen.emplace_back(invoices->GetCurrentRecordNumber(), invoices->GetPositionInSelection() + 1);
	};
	AsProcess(fA, [&] {
		invoices->SelectAllRecords(0);
		ASSERT_TRUE(invoices->GoToSelectedRecord(1, 0));
		SetTotal(invoices->GetCurrentEngineRecord(), 2);
		EXPECT_TRUE(invoices->SaveCurrentRecord(0));
		EXPECT_TRUE(invoices->DeleteRecordByNumber(3));
	});
	EXPECT_EQ(seen, (std::vector<Place>{ { 1, 2 }, { 3, 4 } }));
	EXPECT_EQ(invoices->GetCurrentRecordNumber(), 1);
	EXPECT_EQ(invoices->GetPositionInSelection(), 1);

	// A selection of its own order.
	seen.clear();
	VRefPtr<CDBQzSelection> reversed(invoices->GetEngineTable()->NewSelection(), false);
	for (sLONG number : { 4, 2, 0 })
		ASSERT_TRUE(reversed->AddRecord(number, true));
	invoices->SetCurrentSelection(reversed.Get());
	bool deleted = false;
	AsProcess(fA, [&] { deleted = invoices->DeleteSelection(fA.fLanguage.Get()); });
	EXPECT_TRUE(deleted);
	EXPECT_EQ(seen, (std::vector<Place>{ { 4, 1 }, { 2, 2 }, { 0, 3 } }));
	EXPECT_EQ(SQL("SELECT group_concat(f1) FROM t2;"), "2\n");
}

// The subrecords made in memory belong to their record: a trigger of another record, run while
// the record is current, sees that record's (a deleted one's went with it) and leaves them; the
// trigger of its own save sees them, and the save writes them.
TEST_F(Triggers, TheSubrecordsOfTheRecordATriggerPushedStayWithIt)
{
	fDatabase->SetTriggersEnabled(false);
	NewInvoiceWithLines(1, 1);
	VDBTableContext_dbqz_Table* invoices = fA.Table(kInvoices);
	AsProcess(fA, [&] { ASSERT_TRUE(invoices->SaveCurrentRecord(0)); });
	sLONG other = invoices->GetCurrentRecordNumber();
	fDatabase->SetTriggersEnabled(true);
	std::vector<sLONG> seen; // the subrecords of the trigger's record
	fDatabase->fBeforeTrigger = [&](VDBLanguageContext*, VDBQzTableProxy* inTable) {
		if (inTable->GetNumber() == kInvoices)
			seen.push_back(Lines()->CountRecordsInTable());
	};

	NewInvoiceWithLines(2, 2);
	bool saved = false;
	AsProcess(fA, [&] {
		EXPECT_TRUE(invoices->DeleteRecordByNumber(other));
		EXPECT_EQ(Lines()->CountRecordsInTable(), 2);
		saved = invoices->SaveCurrentRecord(0);
	});
	EXPECT_TRUE(saved);
	EXPECT_EQ(seen, (std::vector<sLONG>{ 0, 2 }));
	EXPECT_EQ(SQL("SELECT count(*) FROM t3 WHERE f1 = " + std::to_string(invoices->GetCurrentRecordNumber()) + ";"), "2\n");
}

TEST_F(Triggers, WithNoProcessToRunTheTriggerTheWriteIsRefused)
{
	VDBTableContext_dbqz_Table* invoices = fA.Table(kInvoices);
	ASSERT_TRUE(invoices->CreateRecord(0));
	SetTotal(invoices->GetCurrentEngineRecord(), 1);
	Process other = NewProcess("Process B");
	for (bool asOther : { false, true }) {
		StErrorContextInstaller errors;
		bool saved = true;
		if (asOther)
			AsProcess(other, [&] { saved = invoices->SaveCurrentRecord(0); }); // code of another process
		else
			saved = invoices->SaveCurrentRecord(0); // no code running in this task
		EXPECT_FALSE(saved);
		EXPECT_EQ(errors.GetLastError(), VE_DBQZ_NO_TRIGGER_RUNNER);
	}
	EXPECT_EQ(Count("t2"), "0\n");
	// Without the trigger switch nothing asks for a process.
	fDatabase->SetTriggersEnabled(false);
	EXPECT_TRUE(invoices->SaveCurrentRecord(0));
	EXPECT_EQ(Count("t2"), "1\n");
}

TEST_F(Triggers, ALanguageProcessRunsTheTriggerInItsOwnContext)
{
	// No code runs in the task: the trigger finds the process's context.
	VQzTaskManager manager;
	VQzTaskManager::Set(&manager);
	struct Save {
		double fTotal;
		bool fSaved = false;
		VError fError = VE_UNKNOWN_ERROR;
	} saves[] = { { 1000 }, { -5 } };
	std::atomic<bool> done{ false };
	sLONG number = NewLanguageProcess(
		[&](VQzTask* inProcess, IRefCountable*) {
			inProcess->SetLanguageContext(fA.fLanguage.Get());
			VDBTableContext_dbqz_Table* invoices = fA.Table(kInvoices);
			for (Save& save : saves) {
				StErrorContextInstaller errors;
				if (!invoices->CreateRecord(0))
					break;
				SetTotal(invoices->GetCurrentEngineRecord(), save.fTotal);
				save.fSaved = invoices->SaveCurrentRecord(0);
				save.fError = errors.GetLastError();
			}
			inProcess->SetLanguageContext(nullptr);
			done = true;
		},
		0, VString("Saver"), kNewProcessType, kProcessWaitForStart, nullptr);
	ASSERT_GT(number, 0);
	while (!done.load())
		VTask::Sleep(5);
	EXPECT_TRUE(saves[0].fSaved);
	EXPECT_EQ(saves[0].fError, VE_OK);
	EXPECT_FALSE(saves[1].fSaved) << "the trigger's refusal";
	EXPECT_EQ(saves[1].fError, MakeLanguageError(-1));
	EXPECT_EQ(SQL("SELECT f2 FROM t2;"), "checked\n");
	VRefPtr<VQzTask> process(FindProcessByNumber(number), false);
	if (process) {
		EXPECT_TRUE(process->GetTask()->WaitForDeath(5000));
	}
	process = nullptr;
	VQzTaskManager::Set(nullptr);
}

TEST_F(Triggers, APreemptiveProcessRunsItsTriggerInItsOwnThread)
{
	Process preemptive = NewProcess("Preemptive");
	std::thread::id ranIn;
	fDatabase->fBeforeTrigger = [&](VDBLanguageContext*, VDBQzTableProxy*) { ranIn = std::this_thread::get_id(); };
	std::thread::id thread;
	bool saved = false;
	std::thread worker([&] {
		thread = std::this_thread::get_id();
		saved = SaveNewInvoice(preemptive, 1, 1000);
	});
	worker.join();
	EXPECT_TRUE(saved);
	EXPECT_EQ(ranIn, thread);
	EXPECT_EQ(SQL("SELECT f2 FROM t2;"), "checked\n");
}

} // namespace

// What the table contexts' long operations show and how they stop: their progress, and an
// interruption through it, for work over a selection and for deletions; the date and duration
// forms that JSON gives the records; and the database contexts that language processes get
// over a database with its data file.

#include "EngineTableSupport.h"

#include "database/access/EngineProgress.h"
#include "database/access/CDBQzContextOwner.h"
#include "language/context/VDBLanguageExpression.h"
#include "database/application/VProcessContexts.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VValue.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzSet.h"
#include "platform/engine/CDBQzTable.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/tasks/VQzTask.h"
#include "support/CatalogFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace ulmo;
using namespace recordtest;
using namespace enginetable;

namespace {

// An indicator that keeps what the operation reported, and is interrupted by its user once
// the operation reached a value.
class WatchedProgress : public VProgressIndicator {
public:
	explicit WatchedProgress(sLONG8 inStopAt)
		: fStopAt(inStopAt)
	{}

	std::vector<sLONG8> fMaxima; // of each outermost session
	std::vector<std::string> fTitles; // of each outermost session
	std::vector<sLONG8> fValues;
	sLONG fOpen = 0;

protected:
	void DoBeginSession(sLONG inLevel) override
	{
		++fOpen;
		VProgressSessionInfo info;
		if (inLevel == 0 && GetProgressInfo(info)) {
			fMaxima.push_back(info.GetInfo(0)->fMax);
			fTitles.push_back(info.GetInfo(0)->fMessage.ToUTF8());
		}
	}
	void DoEndSession(sLONG) override { --fOpen; }
	void DoProgress() override
	{
		VProgressSessionInfo info;
		if (!GetProgressInfo(info))
			return;
		sLONG8 value = info.GetInfo(info.GetInfoCount() - 1)->fValue;
		fValues.push_back(value);
		if (fStopAt >= 0 && value >= fStopAt)
			UserAbort();
	}

private:
	sLONG8 fStopAt;
};

// Hands out one watched indicator for every operation while installed.
class WatchedProgressSource : public IEngineProgressSource {
public:
	explicit WatchedProgressSource(sLONG8 inStopAt)
		: fStopAt(inStopAt)
	{
		fPrevious = SetEngineProgressSource(this);
	}
	~WatchedProgressSource() override { SetEngineProgressSource(fPrevious); }

	VProgressIndicator* MakeProgress(sLONG inKind, bool) override
	{
		fKinds.push_back(inKind);
		fMade.emplace_back(new WatchedProgress(fStopAt), false);
		return RetainRefCountable(fMade.back().Get());
	}

	std::vector<sLONG> fKinds;
	std::vector<VRefPtr<WatchedProgress>> fMade;

private:
	sLONG8 fStopAt;
	IEngineProgressSource* fPrevious = nullptr;
};

class EngineLongOperations : public EngineTablesTest {
protected:
	// Six invoices, all selected.
	VDBTableContext_dbqz_Table* SixSelected()
	{
		MakeInvoices(6);
		VDBTableContext_dbqz_Table* invoices = Invoices();
		invoices->SelectAllRecords(0x10);
		return invoices;
	}
	std::string Totals() { return SQL("SELECT group_concat(coalesce(f4, '-'), ' ') FROM (SELECT f4 FROM t2 ORDER BY rowid);"); }
};

TEST_F(EngineLongOperations, LongLoopsReportTheirProgressAndStopWhenInterrupted)
{
	struct Case {
		const char* fName;
		sLONG fKind;
		// Runs the operation on the six selected invoices; answers its result.
		std::function<bool(VDBTableContext_dbqz_Table*, FormulaContext*)> fRun;
		const char* fTotalsWhole; // after a run to the end
		const char* fTotalsStopped; // after a run interrupted at the third record
		const char* fCountStopped; // records left after the interrupted run
	};
	auto setTotal = [](VDBTableContext_dbqz_Table* inInvoices, FormulaContext* inLanguage) {
		inLanguage->fFormula = [inInvoices]() -> int16_t {
			SetCurrentReal(inInvoices, kInvoiceTotal, 7);
			return 0;
		};
		return inInvoices->ApplyFormulaToSelection(inLanguage, nullptr);
	};
	const std::string json = "[{\"Total\": 1}, {\"Total\": 2}, {\"Total\": 3}, {\"Total\": 4}, {\"Total\": 5}, {\"Total\": 6}]";
	const Case cases[] = {
		{ "apply formula", kEngineProgressSelection, setTotal, "7.0 7.0 7.0 7.0 7.0 7.0\n", "7.0 7.0 7.0 - - -\n", "6\n" },
		{ "JSON to selection", kEngineProgressSelection, [&](VDBTableContext_dbqz_Table* inInvoices, FormulaContext* inLanguage) { return inInvoices->JSONToSelection(inLanguage, VString(json.c_str())); }, "1.0 2.0 3.0 4.0 5.0 6.0\n", "1.0 2.0 3.0 - - -\n", "6\n" },
		{ "delete the selection", kEngineProgressDeletion, [](VDBTableContext_dbqz_Table* inInvoices, FormulaContext* inLanguage) { return inInvoices->DeleteSelection(inLanguage); }, "\n", "- - - - - -\n", "6\n" },
		{ "delete a set", kEngineProgressDeletion, [](VDBTableContext_dbqz_Table* inInvoices, FormulaContext*) {
			 VRefPtr<CDBQzSet> set(inInvoices->GetCurrentSelection()->MakeSet(), false);
			 CDBQzSet* locked = nullptr;
			 bool done = inInvoices->DeleteRecordsOfSet(set.Get(), &locked);
			 ReleaseRefCountable(&locked);
			 return done;
		 },
			"\n", "- - - - - -\n", "6\n" },
		{ "delete every record", kEngineProgressDeletion, [](VDBTableContext_dbqz_Table* inInvoices, FormulaContext*) { return inInvoices->DeleteAllRecords(); }, "\n", "- - - - - -\n", "6\n" },
	};
	for (const Case& c : cases) {
		for (bool stopped : { false, true }) {
			SCOPED_TRACE(std::string(c.fName) + (stopped ? ", interrupted" : ", to the end"));
			ASSERT_EQ(SQL("DELETE FROM t2;"), "");
			VDBTableContext_dbqz_Table* invoices = SixSelected();
			FormulaContext* language = NewLanguageContext(fA.Get());
			WatchedProgressSource source(stopped ? 2 : -1);
			StErrorContextInstaller errors;
			EXPECT_EQ(c.fRun(invoices, language), !stopped);
			ASSERT_EQ(source.fMade.size(), 1u);
			EXPECT_EQ(source.fKinds, std::vector<sLONG>{ c.fKind });
			WatchedProgress& progress = *source.fMade[0];
			EXPECT_EQ(progress.fMaxima, std::vector<sLONG8>{ 6 });
			EXPECT_EQ(progress.fOpen, 0) << "every session ended";
			if (stopped) {
				// The third record's step asks to stop; the next step stops.
				EXPECT_EQ(progress.fValues, (std::vector<sLONG8>{ 0, 1, 2, 3 }));
				EXPECT_EQ(Totals(), c.fTotalsStopped);
				EXPECT_EQ(SQL("SELECT count(*) FROM t2;"), c.fCountStopped);
			} else {
				EXPECT_EQ(progress.fValues, (std::vector<sLONG8>{ 0, 1, 2, 3, 4, 5 }));
				EXPECT_EQ(Totals(), c.fTotalsWhole);
			}
			invoices->ReduceSelection(0);
		}
	}
}

TEST_F(EngineLongOperations, AnInterruptedDeletionLeavesTheSelectionAndTheFile)
{
	VDBTableContext_dbqz_Table* invoices = SixSelected();
	FormulaContext* language = NewLanguageContext(fA.Get());
	WatchedProgressSource source(3);
	StErrorContextInstaller errors;
	EXPECT_FALSE(invoices->DeleteSelection(language));
	EXPECT_EQ(invoices->CountRecordsInSelection(), 6);
	EXPECT_EQ(SQL("SELECT count(*) FROM t2; PRAGMA integrity_check;"), "6\nok\n");
	// Nothing of the interrupted step stays for the next one.
	source.fMade.clear();
	WatchedProgressSource whole(-1);
	EXPECT_TRUE(invoices->DeleteSelection(language));
	EXPECT_EQ(SQL("SELECT count(*) FROM t2;"), "0\n");
}

TEST_F(EngineLongOperations, WorkOverASelectionIsTitledWithTheTableName)
{
	if (!GetApplicationLocalizationManager()) {
		ASSERT_TRUE(InitApplicationLocalization());
	}
	struct Case {
		const char* fName;
		std::function<bool(VDBTableContext_dbqz_Table*, FormulaContext*)> fRun;
	};
	const Case cases[] = {
		{ "apply formula", [](VDBTableContext_dbqz_Table* inInvoices, FormulaContext* inLanguage) {
			 inLanguage->fFormula = []() -> int16_t { return 0; };
			 return inInvoices->ApplyFormulaToSelection(inLanguage, nullptr);
		 } },
		{ "JSON to selection", [](VDBTableContext_dbqz_Table* inInvoices, FormulaContext* inLanguage) { return inInvoices->JSONToSelection(inLanguage, VString("[{\"Total\": 1}]")); } },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fName);
		ASSERT_EQ(SQL("DELETE FROM t2;"), "");
		VDBTableContext_dbqz_Table* invoices = SixSelected();
		WatchedProgressSource source(-1);
		EXPECT_TRUE(c.fRun(invoices, NewLanguageContext(fA.Get())));
		ASSERT_EQ(source.fMade.size(), 1u);
		EXPECT_EQ(source.fMade[0]->fTitles, std::vector<std::string>{ "Processing the records of Invoices" }) << "list 103's item, then the table's name";
		invoices->ReduceSelection(0);
	}
}

// --- Dates and durations from JSON

class EngineJSONValues : public EngineTablesTest {
protected:
	void SetUp() override
	{
		EngineTablesTest::SetUp();
		CDBQzTable* invoices = fHost.Engine()->GetTable(kInvoices);
		fIssued = sWORD(qztest::NewField(invoices, "Issued", qztest::Def(DBK_DATE))->GetNumber());
		fDelay = sWORD(qztest::NewField(invoices, "Delay", qztest::Def(DBK_DURATION))->GetNumber());
		fHost.Host()->SyncStructure(true);
		// New York: five hours behind UTC in winter, four in summer.
		const char* zone = std::getenv("TZ");
		fZone = zone ? std::optional<std::string>(zone) : std::nullopt;
		setenv("TZ", "America/New_York", 1);
		tzset();
	}
	void TearDown() override
	{
		if (fZone)
			setenv("TZ", fZone->c_str(), 1);
		else
			unsetenv("TZ");
		tzset();
		EngineTablesTest::TearDown();
	}

	sWORD fIssued = 0;
	sWORD fDelay = 0;
	std::optional<std::string> fZone;
};

TEST_F(EngineJSONValues, DatesFollowTheDateModeAndDurationsTheTimeUnit)
{
	struct Case {
		int32_t fDateMode;
		bool fMilliseconds;
		const char* fJSON;
		const char* fIssued; // as stored, UTC
		sLONG8 fDelay; // milliseconds; -1 for none given
	};
	const Case cases[] = {
		// Dates as dates: the moment as it stands.
		{ 2, false, R"({"Issued": "2024-03-05T23:30:00Z", "Delay": 90})", "2024-03-05T23:30:00.000Z", 90'000 },
		// Local mode: the local day and hour become the UTC ones.
		{ 1, false, R"({"Issued": "2024-03-05T23:30:00Z", "Delay": 90})", "2024-03-05T18:30:00.000Z", 90'000 },
		{ 1, false, R"({"Issued": "2024-07-01T02:00:00Z", "Delay": 0.5})", "2024-06-30T22:00:00.000Z", 500 },
		// Older form: as dates.
		{ 0, false, R"({"Issued": "2024-07-01T02:00:00Z"})", "2024-07-01T02:00:00.000Z", -1 },
		// Times in milliseconds: the number is taken as it is.
		{ 2, true, R"({"Delay": 90})", nullptr, 90 },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string(c.fJSON) + " mode " + std::to_string(c.fDateMode) + (c.fMilliseconds ? " ms" : ""));
		ASSERT_EQ(SQL("DELETE FROM t2;"), "");
		VDBTableContext_dbqz_Table* invoices = Invoices();
		invoices->ReduceSelection(0);
		FormulaContext* language = NewLanguageContext(fA.Get());
		language->SetDateConversionMode(c.fDateMode);
		language->SetWritesMillisecondTimesInJSON(c.fMilliseconds);
		ASSERT_TRUE(invoices->JSONToSelection(language, VString(("[" + std::string(c.fJSON) + "]").c_str())));
		ASSERT_TRUE(invoices->GoToSelectedRecord(0, 0x04));
		CDBQzRecord* record = invoices->GetCurrentEngineRecord();
		ASSERT_NE(record, nullptr);
		VValueSingle* issued = record->GetFieldValue(fIssued).ValueOr(nullptr);
		ASSERT_NE(issued, nullptr);
		if (c.fIssued) {
			VString text;
			issued->GetString(text);
			EXPECT_EQ(text.ToUTF8(), c.fIssued);
		} else {
			EXPECT_TRUE(issued->IsNull());
		}
		VValueSingle* delay = record->GetFieldValue(fDelay).ValueOr(nullptr);
		ASSERT_NE(delay, nullptr);
		if (c.fDelay >= 0) {
			EXPECT_EQ(delay->GetLong8(), c.fDelay);
		}
		invoices->UnloadCurrentRecord(false);
	}
}

// --- The contexts of language processes

class ProcessContexts : public EngineTablesTest {
protected:
	void SetUp() override
	{
		EngineTablesTest::SetUp();
		fHost.Host()->SetLanguageRoot(fRoot.Get());
	}
	void TearDown() override
	{
		for (auto& process : fProcesses)
			VProcessContexts::Get().CloseContexts(process.Get());
		fProcesses.clear();
		fHost.Host()->SetLanguageRoot(nullptr);
		EngineTablesTest::TearDown();
	}
	// A process of the database with its database and language contexts, as a process starts.
	VQzTask* Start(sLONG inNumber)
	{
		VRefPtr<VTaskStartupOptions> options(new VTaskStartupOptions(kProcessDatabaseContext | kProcessLanguageContext, fHost.Host()), false);
		fProcesses.emplace_back(new VQzTask(inNumber, VTask::GetCurrent(), nullptr, 0, nullptr, options.Get(), nullptr), false);
		VQzTask* process = fProcesses.back().Get();
		EXPECT_TRUE(VProcessContexts::Get().AttachToMainProcess(fHost.Host(), process));
		return process;
	}
	static VDBTableContext_dbqz_Table* InvoicesOf(VQzTask* inProcess) { return dynamic_cast<VDBTableContext_dbqz_Table*>(inProcess->GetBaseContext()->GetTableContextByNumber(kInvoices, true)); }

	std::vector<VRefPtr<VQzTask>> fProcesses;
};

TEST_F(ProcessContexts, EachProcessWorksOnAnEngineContextOfItsOwnUntilItEnds)
{
	MakeInvoices(2);
	VQzTask* a = Start(5);
	VQzTask* b = Start(6);
	VDBTableContext_dbqz_Table* invoicesA = InvoicesOf(a);
	VDBTableContext_dbqz_Table* invoicesB = InvoicesOf(b);
	ASSERT_NE(invoicesA, nullptr) << "the tables of a process are engine-backed";
	ASSERT_NE(invoicesB, nullptr);
	CDBQzBaseContext* engineA = a->GetBaseContext()->GetEngineContext();
	ASSERT_NE(engineA, b->GetBaseContext()->GetEngineContext());
	// The engine leads back to the process's own language context.
	EXPECT_EQ(GetEngineContextLanguage(engineA), a->GetOwnLanguageContext());
	EXPECT_EQ(GetEngineContextLanguage(b->GetBaseContext()->GetEngineContext()), b->GetOwnLanguageContext());

	// A holds record 1; B sees it read-only, and who holds it.
	ASSERT_TRUE(invoicesA->GoToRecord(1, 0));
	ASSERT_TRUE(invoicesB->GoToRecord(1, 0));
	EXPECT_TRUE(invoicesB->IsCurrentRecordLocked());
	sLONG holder = 0, user = 0;
	VString userName, host, processName;
	EXPECT_EQ(invoicesB->GetLockInfo(&holder, &user, &userName, &host, &processName), 1);
	EXPECT_EQ(holder, 5);
	EXPECT_FALSE(host.IsEmpty());

	// A ends: its lock goes with it, and its engine context no longer leads to a language.
	VRefPtr<CDBQzBaseContext> keptA(engineA);
	VProcessContexts::Get().CloseContexts(a);
	EXPECT_EQ(a->GetBaseContext(), nullptr);
	EXPECT_EQ(a->GetOwnLanguageContext(), nullptr);
	EXPECT_EQ(GetEngineContextLanguage(keptA.Get()), nullptr);
	ASSERT_TRUE(invoicesB->UnloadCurrentRecord(false));
	ASSERT_TRUE(invoicesB->GoToRecord(1, 0));
	EXPECT_FALSE(invoicesB->IsCurrentRecordLocked());
}

TEST_F(ProcessContexts, ADatabaseWithoutDataFileGivesPlainContexts)
{
	VQzDatabase structureOnly(nullptr);
	VRefPtr<VDBBaseContext> plain(NewProcessBaseContext(&structureOnly, nullptr), false);
	ASSERT_TRUE(plain);
	EXPECT_EQ(plain->GetEngineContext(), nullptr);
	VRefPtr<VDBBaseContext> engine(NewProcessBaseContext(fHost.Host(), nullptr), false);
	ASSERT_TRUE(engine);
	EXPECT_NE(engine->GetEngineContext(), nullptr);
	EXPECT_NE(dynamic_cast<VDBTableContext_dbqz_Table*>(engine->GetTableContextByNumber(kInvoices, true)), nullptr);
	engine->ReleaseDependencies();
}

} // namespace

// Table contexts: the neutral answers of the base class and of the void kind (a table
// without an engine table), and the record moves and deletion built on the operations each
// kind answers, checked over a selection kept in memory.

#include "RecordTestSupport.h"

#include "database/access/StructureAccess.h"
#include "values/LanguageValue.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VValue.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace ulmo;
using namespace recordtest;

namespace {

using TableContextTest = InvoicesTest;

// The same probes run against three contexts: the bare base class, the void context of a root
// table and the void context of its subtable. A change to a neutral answer shows up as one named
// row and column.
TEST_F(TableContextTest, VoidAndBaseContextsAnswerNeutrally)
{
	VRefPtr<VDBBaseContext> plain(new VDBBaseContext(fHost.Host()), false);
	VDBTableContext* invoices = plain->GetTableContextByNumber(kInvoices, true);
	VDBQzTableProxy* linesProxy = GetSubtableProxy(GetTableProxy(kInvoices), kInvoiceLines);
	VDBTableContext* lines = plain->GetTableContext(linesProxy, true);
	// The casts must hold before any row runs: they prove that the two void columns measure the
	// void kind, and the pointers are dereferenced below.
	ASSERT_NE(dynamic_cast<VDBTableContext_void*>(invoices), nullptr);
	ASSERT_NE(dynamic_cast<VDBTableContext_void*>(lines), nullptr);
	// Built on the same proxy as the void context, so a difference between the columns comes from
	// the class and not from the table. The first row expects no database context here although
	// one is passed in.
	VRefPtr<VDBTableContext> base(new VDBTableContext(plain.Get(), GetTableProxy(kInvoices)), false);

	using Probe = std::function<long(VDBTableContext*)>;
	// Each probe widens its answer to long, so that flags, counts and record numbers can share one
	// table. The three numbers are the answers expected from the base, the void table and the void
	// subtable.
	struct Row {
		const char* operation;
		Probe probe;
		long base;
		long voidTable;
		long voidSubtable;
	} rows[] = {
		{ "has database context", [](VDBTableContext* c) { return long(c->GetDatabaseContext() != nullptr); }, 0, 1, 1 },
		{ "records in table", [](VDBTableContext* c) { return long(c->CountRecordsInTable()); }, 0, 0, 0 },
		{ "records in selection", [](VDBTableContext* c) { return long(c->CountRecordsInSelection()); }, 0, 0, 0 },
		{ "next sequence number", [](VDBTableContext* c) { return long(c->GetNextSequenceNumber()); }, 0, -1, -1 },
		{ "position", [](VDBTableContext* c) { return long(c->GetPositionInSelection()); }, 0, -1, -1 },
		{ "current record number", [](VDBTableContext* c) { return long(c->GetCurrentRecordNumber()); }, -1, -1, -1 },
		{ "go to position -1", [](VDBTableContext* c) { return long(c->GoToSelectedRecord(-1, 0)); }, 0, 1, 1 },
		{ "go to position 0", [](VDBTableContext* c) { return long(c->GoToSelectedRecord(0, 0)); }, 0, 0, 0 },
		{ "go to record -1", [](VDBTableContext* c) { return long(c->GoToRecord(-1, 0)); }, 0, 1, 1 },
		{ "go to record 3", [](VDBTableContext* c) { return long(c->GoToRecord(3, 0)); }, 0, 0, 0 },
		{ "save", [](VDBTableContext* c) { return long(c->SaveCurrentRecord(0)); }, 0, 1, 1 },
		{ "create", [](VDBTableContext* c) { return long(c->CreateRecord(0)); }, 0, 1, 1 },
		{ "after last", [](VDBTableContext* c) { return long(c->IsAfterLastRecord()); }, 1, 1, 1 },
		{ "unload", [](VDBTableContext* c) { return long(c->UnloadCurrentRecord(false)); }, 0, 1, 1 },
		{ "delete current", [](VDBTableContext* c) { return long(c->DeleteCurrentRecord(0)); }, 0, 1, 1 },
		{ "delete all", [](VDBTableContext* c) { return long(c->DeleteAllRecords()); }, 0, 0, 0 },
		{ "select current only", [](VDBTableContext* c) { return long(c->SelectCurrentRecordOnly()); }, 0, 1, 1 },
		{ "subtable", [](VDBTableContext* c) { return long(c->IsSubTable()); }, 0, 0, 1 },
		{ "read-only", [](VDBTableContext* c) { return long(c->IsReadOnly()); }, 1, 0, 0 },
		{ "position of record", [](VDBTableContext* c) { return long(c->GetPositionOfRecord(2)); }, 0, -1, -1 },
		{ "record at position", [](VDBTableContext* c) { return long(c->GetRecordNumberAt(2)); }, 0, -1, -1 },
		{ "push", [](VDBTableContext* c) { return long(c->PushRecord()); }, 0, 1, 1 },
		{ "pop", [](VDBTableContext* c) { return long(c->PopRecord()); }, 0, 1, 1 },
		{ "set relation state", [](VDBTableContext* c) { return long(c->SetFieldRelationState(kInvoiceCustomer, 1, 1)); }, 0, 1, 1 },
		{ "in relation walk", [](VDBTableContext* c) { return long(c->IsInRelationWalk()); }, 1, 0, 0 },
		{ "related contexts", [](VDBTableContext* c) {
			// The set starts with the context itself, so the expected 0 shows that the call
			// empties it. A call that merely added nothing would give 1.
			std::set<VDBTableContext*> contexts{ c };
			c->CollectOneRelatedContexts(contexts);
			return long(contexts.size()); }, 0, 0, 0 },
		{ "find in field", [](VDBTableContext* c) {
			VValueSingle* found = nullptr;
			// Starts at 5 so that an untouched number would show. The base answers false with -1,
			// giving 0 * 10 - 1 = -1; the void kind answers true with -1, giving 10 - 1 = 9.
			sLONG number = 5;
			bool result = c->FindInField(kInvoiceNumber, VLong(1), false, &found, &number);
			return long(result) * 10 + number; }, -1, 9, 9 },
		{ "related context, end field", [](VDBTableContext* c) {
			// The 9 tells a written end field from an ignored one: the base sets it to 0, while
			// the void kind leaves the 9. Any context returned would give -100 instead.
			sWORD end = 9;
			return c->GetRelatedTableContext(kInvoiceCustomer, &end) ? -100L : long(end); }, 0, 9, 9 },
		{ "sort", [](VDBTableContext* c) { return long(c->SortSelection(VSortLines())); }, 0, 1, 1 },
		{ "lock info, process", [](VDBTableContext* c) {
			// The base returns 0 and leaves the 77 in place; the void kind returns 0 and writes 0
			// over it. A nonzero return would show up in the thousands.
			sLONG process = 77;
			return c->GetLockInfo(&process, nullptr, nullptr, nullptr, nullptr) * 1000L + process; }, 77, 0, 0 },
		{ "save if new", [](VDBTableContext* c) { return long(c->SaveCurrentRecordIfNew()); }, 0, 0, 0 },
		{ "before selection", [](VDBTableContext* c) { return long(c->IsBeforeSelection()); }, 1, 1, 1 },
		{ "read a server's selection", [](VDBTableContext* c) {
			const uBYTE answer[] = { 's', 0, 0, 0, 0, '.' };
			VConstPtrStream stream(answer, sizeof answer);
			(void)stream.OpenReading();
			return long(c->ReadSelectionFromStream(stream, true, 0) == VE_UNIMPLEMENTED); }, 1, 1, 1 },
	};
	// The rows run in order on the same three contexts, moves, creation and deletion included, so
	// a row that left something behind could alter the answers of later rows.
	for (const Row& row : rows) {
		EXPECT_EQ(row.probe(base.Get()), row.base) << "base: " << row.operation;
		EXPECT_EQ(row.probe(invoices), row.voidTable) << "void: " << row.operation;
		EXPECT_EQ(row.probe(lines), row.voidSubtable) << "void subtable: " << row.operation;
	}
	// Compared by address after all the rows have run: creating, pushing and going to a record
	// must have left the null record itself current.
	VRefPtr<VDBRecord> null(invoices->RetainNullRecord(), false);
	EXPECT_EQ(invoices->GetCurrentRecord(), null.Get()); // a void context never changes state
	EXPECT_EQ(invoices->GetTableNumber(), kInvoices);
	EXPECT_EQ(lines->GetTableNumber(), kInvoices); // a subtable answers its root table
}

// Over no records the base class succeeds with a typed zero, or with an untouched cell, for the
// field and kind pairs it accepts. The void kind refuses every pair listed here and marks the cell
// undefined.
TEST_F(TableContextTest, StatisticsOfAnEmptySelection)
{
	VRefPtr<VDBBaseContext> plain(new VDBBaseContext(fHost.Host()), false);
	VRefPtr<VDBTableContext> base(new VDBTableContext(plain.Get(), GetTableProxy(kInvoices)), false);
	VDBTableContext* voidContext = plain->GetTableContextByNumber(kInvoices, true);
	struct Case {
		sWORD field;
		sLONG kind;
		bool result;
		uBYTE resultKind; // lkNull: the cell is left as it was
	} cases[] = {
		{ kInvoiceCustomer, 8, true, lkLongInteger },
		{ kInvoiceNumber, 1, true, lkReal },
		{ kInvoiceTotal, 5, true, lkReal },
		{ kInvoiceTotal, 6, true, lkNull },
		{ kInvoiceCustomer, 1, false, lkUndefined },
		{ kInvoiceData, 2, false, lkUndefined },
	};
	for (const Case& c : cases) {
		// Folds the pair into one number for the failure message: field 3 with kind 8 would read
		// 308.
		SCOPED_TRACE(c.field * 100 + c.kind);
		LanguageValue cell;
		// The cell starts as a true boolean, a kind that no case expects as a result, so a cell
		// left alone can be told from one that was written.
		cell.fKind = lkBoolean;
		cell.fPayload[0] = 1;
		EXPECT_EQ(base->ComputeStatisticOnSelection(c.field, c.kind, cell, 0), c.result);
		EXPECT_EQ(cell.fKind, c.resultKind == lkNull ? uBYTE(lkBoolean) : c.resultKind);
		// The long and the double are read from the same offset, so the payload is read only in
		// the type that the expected kind calls for.
		if (c.resultKind == lkLongInteger) {
			EXPECT_EQ(CellGet<int32_t>(&cell, kValueOffset), 0);
		}
		if (c.resultKind == lkReal) {
			EXPECT_EQ(CellGet<double>(&cell, kValueOffset), 0.0);
		}
		// Runs last because it reuses the cell: the undefined kind it writes would hide the base's
		// result from the checks above.
		EXPECT_FALSE(voidContext->ComputeStatisticOnSelection(c.field, c.kind, cell, 0));
		EXPECT_EQ(cell.fKind, lkUndefined);
	}
}

// A selection of record numbers in memory, which logs the operations the moves call.
class SelectionContext : public VDBTableContext {
public:
	// There is no database context behind this one, so the inherited moves have to work from the
	// overrides below.
	SelectionContext(VDBQzTableProxy* inTable, std::vector<sLONG> inSelection)
		: VDBTableContext(nullptr, inTable)
		, fSelection(std::move(inSelection))
	{}

	// The three const answers are not logged, so the log holds only the operations that a move or
	// a deletion carries out.
	sLONG CountRecordsInSelection() const override { return sLONG(fSelection.size()); }
	sLONG GetPositionInSelection() const override { return fPosition; }
	// A position outside the selection gives -1, the same answer as for no record. The range test
	// comes before the cast, which would turn a negative position into a huge index.
	sLONG GetRecordNumberAt(sLONG inPosition) const override { return inPosition >= 0 && inPosition < sLONG(fSelection.size()) ? fSelection[size_t(inPosition)] : -1; }
	bool GoToSelectedRecord(sLONG inPosition, sLONG) override
	{
		fLog += "go " + std::to_string(inPosition) + ";";
		fPosition = inPosition;
		fCurrent = GetRecordNumberAt(inPosition);
		return true;
	}
	bool GoAfterLastRecord() override
	{
		fLog += "after;";
		// After the last record means a position equal to the count: 3 for the three records 10,
		// 11 and 12.
		fPosition = sLONG(fSelection.size());
		fCurrent = -1;
		return true;
	}
	bool UnloadCurrentRecord(bool inKeepPosition) override
	{
		fLog += inKeepPosition ? "unload keep;" : "unload;";
		fCurrent = -1;
		// Keeping the position lets a later move start from where the unloaded record stood;
		// otherwise the context is back before the selection, at -1.
		if (!inKeepPosition)
			fPosition = -1;
		return true;
	}
	// Both deletions only log and leave fSelection as it is, so its size changes through
	// ReduceSelection alone.
	bool DeleteRecordAt(sLONG inPosition, sLONG inMode) override
	{
		fLog += "delete at " + std::to_string(inPosition) + " mode " + std::to_string(inMode) + ";";
		return true;
	}
	bool DeleteRecordByNumber(sLONG inNumber) override
	{
		fLog += "delete " + std::to_string(inNumber) + ";";
		return true;
	}
	void ReduceSelection(sLONG inCount) override
	{
		fLog += "reduce " + std::to_string(inCount) + ";";
		// Cuts from the end, so a count of 0 empties the selection.
		fSelection.resize(size_t(inCount));
	}

	std::vector<sLONG> fSelection;
	sLONG fPosition = -1;
	sLONG fCurrent = -1;
	std::string fLog;
};

TEST_F(TableContextTest, RecordMovesOverASelection)
{
	VRefPtr<SelectionContext> context(new SelectionContext(GetTableProxy(kInvoices), { 10, 11, 12 }), false);
	// At position -1 a selection that holds records is before its first record but not after its
	// last.
	EXPECT_TRUE(context->IsAfterLastRecord() == false);
	EXPECT_TRUE(context->IsBeforeSelection());
	EXPECT_TRUE(context->NextRecord(0)); // from no position: the first
	EXPECT_TRUE(context->LastRecord(0));
	EXPECT_FALSE(context->HasNextRecord());
	EXPECT_TRUE(context->HasPreviousRecord());
	EXPECT_TRUE(context->NextRecord(0));
	EXPECT_TRUE(context->IsAfterLastRecord());
	EXPECT_TRUE(context->NextRecord(0)); // stays after the last
	EXPECT_EQ(context->fPosition, 3);
	EXPECT_TRUE(context->FirstRecord(0));
	EXPECT_TRUE(context->PreviousRecord(0)); // from the first: unloaded
	// The whole path in order: -1 to 0, to 2, to 3, back to 0, then unloaded. The second
	// NextRecord at position 3 adds no entry, hence the single "after;".
	EXPECT_EQ(context->fLog, "go 0;go 2;after;go 0;unload;");
	EXPECT_EQ(context->fPosition, -1);

	VRefPtr<SelectionContext> empty(new SelectionContext(GetTableProxy(kInvoices), {}), false);
	// With no records the context already counts as after the last, even though its position is
	// still -1.
	EXPECT_TRUE(empty->IsAfterLastRecord());
	EXPECT_TRUE(empty->FirstRecord(0));
	EXPECT_TRUE(empty->LastRecord(0));
	// With nothing to go to, both moves unload and succeed instead of asking for position 0 or -1.
	EXPECT_EQ(empty->fLog, "unload;unload;");
	EXPECT_FALSE(empty->HasSelectedRecords());
}

// The path depends on whether the record number at the position is that of the current record. If
// so the deletion goes by position, otherwise by number.
TEST_F(TableContextTest, DeletingTheCurrentRecord)
{
	// The record at the position is current (a number comes from the engine-backed record).
	ASSERT_TRUE(Table(kInvoices)->New());
	// Saving gives the record its number, 0 as the expected "delete 0" entries show. That is why 0
	// stands in some of the selections below.
	ASSERT_TRUE(Current(kInvoices)->SaveIfNew());
	VRefPtr<VDBRecord> saved(Current(kInvoices));
	// In { 5, 0, 7 } position 1 holds record 0, the current one, so it is deleted at 1. In { 5, 6,
	// 7 } it holds 6, so record 0 is deleted by number. Mode 0 keeps the position, and mode 2
	// empties the selection only in the second situation.
	struct Case {
		std::vector<sLONG> selection;
		sLONG position;
		sLONG mode;
		const char* log;
		size_t left;
	} cases[] = {
		{ { 5, 0, 7 }, 1, 0, "delete at 1 mode 0;unload keep;", 3 },
		{ { 5, 0, 7 }, 1, 2, "delete at 1 mode 2;unload;", 3 },
		{ { 5, 6, 7 }, 1, 1, "delete 0;unload;", 3 },
		{ { 5, 6, 7 }, 1, 2, "delete 0;unload;reduce 0;", 0 },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.log);
		VRefPtr<SelectionContext> context(new SelectionContext(GetTableProxy(kInvoices), c.selection), false);
		// Set directly rather than through GoToSelectedRecord, which would put a "go" entry at the
		// head of the log.
		context->fPosition = c.position;
		context->SetCurrentRecord(saved.Get());
		EXPECT_TRUE(context->DeleteCurrentRecord(c.mode));
		EXPECT_EQ(context->fLog, c.log);
		EXPECT_EQ(context->fSelection.size(), c.left);
		// Lets go of the saved record before this context ends, since the next case makes the same
		// one current.
		context->UseNullRecord();
	}
	// No current record: the record at the position, or nothing without one.
	VRefPtr<SelectionContext> context(new SelectionContext(GetTableProxy(kInvoices), { 5, 6 }), false);
	// Position -1 and no current record: the call succeeds and logs nothing, as the single entry
	// checked at the end shows.
	EXPECT_TRUE(context->DeleteCurrentRecord(0));
	context->fPosition = 1;
	EXPECT_TRUE(context->DeleteCurrentRecord(0));
	EXPECT_EQ(context->fLog, "delete at 1 mode 0;");
}

TEST_F(TableContextTest, ResetBringsTheContextBack)
{
	VDBTableContext* context = Table(kInvoices);
	ASSERT_TRUE(Table(kInvoices)->New());
	VRefPtr<VDBRecord> null(context->RetainNullRecord(), false);
	// Confirms that New left a real record current; without this the check after Reset would prove
	// nothing.
	EXPECT_NE(context->GetCurrentRecord(), null.Get());
	EXPECT_TRUE(context->GetPendingSortLines().AddField(GetTableProxy(kInvoices), kInvoiceNumber, 1, 0));
	context->SetPrintSettings(0, NewMemHandle(16));
	context->SetInputFormID(3);
	// Mode 2 turns the option on by itself, with no database setting behind it, so the final check
	// shows that Reset drops the mode too.
	context->SetQueryByFormulaOnServerMode(2);
	EXPECT_TRUE(context->IsQueryByFormulaOnServer());
	context->Reset();
	EXPECT_EQ(context->GetCurrentRecord(), null.Get());
	EXPECT_EQ(context->GetPendingSortLines().CountLines(), 0);
	EXPECT_EQ(context->GetPrintSettings(0), nullptr);
	EXPECT_EQ(context->GetInputFormID(), 3); // the forms keep their values
	EXPECT_FALSE(context->IsQueryByFormulaOnServer()); // no setting: off
}

// A mode set on a context wins over the database setting: 1 forces the option off and 2 forces it
// on. Until one is set, the setting decides, and a missing setting counts as off.
TEST_F(TableContextTest, ServerModesFollowTheDatabaseSettings)
{
	VRefPtr<VValueBag> settings(new VValueBag, false);
	VValueBag* misc = settings->AddNewElement("com.qz")->AddNewElement("server")->AddNewElement("misc");
	// Only the sort option is set, so the query option answering false below shows that the two
	// are read separately.
	misc->SetBool("order_by_formula_on_server", true);
	fHost.Host()->SetSettings(settings.Get());
	VDBTableContext* context = Table(kInvoices);
	EXPECT_TRUE(context->IsOrderByFormulaOnServer());
	EXPECT_FALSE(context->IsQueryByFormulaOnServer());
	// The setting is still true here, so the false that follows comes from the mode.
	context->SetOrderByFormulaOnServerMode(1);
	EXPECT_FALSE(context->IsOrderByFormulaOnServer());
	context->SetQueryByFormulaOnServerMode(2);
	EXPECT_TRUE(context->IsQueryByFormulaOnServer());
	EXPECT_FALSE(fContext->UsesJoinsForQueryByFormula());
	// Changed after the settings were handed to the host, and the next answer follows it: the
	// value is looked up when asked for, not fixed when the context was made.
	misc->SetBool("query_by_formula_uses_joins", true);
	EXPECT_TRUE(fContext->UsesJoinsForQueryByFormula());
	// The joins option belongs to the database context rather than to a table context, but follows
	// the same rule: mode 1 beats the true setting.
	fContext->SetJoinsForQueryByFormulaMode(1);
	EXPECT_FALSE(fContext->UsesJoinsForQueryByFormula());
}

} // namespace

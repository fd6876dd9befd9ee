// Relations of the engine table contexts: the states that make a relation automatic, the
// related records loaded on a move, choosing and assigning a one-record, saving the related
// one-records of a cycle once each, and selections related through one SELECT.

#include "EngineTableSupport.h"

#include "../../support/CatalogFixture.h"
#include "database/access/NamedSets.h"
#include "database/access/RelatedRecordChooser.h"
#include "database/access/VNamedSet.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VString.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/DBQzTriggerManager.h"

#include <map>

using namespace ulmo;
using namespace recordtest;
using namespace enginetable;

namespace {

constexpr sWORD kCustomerLastInvoice = 4;

// Counts the updates of each table; accepts them all.
class SaveCounter : public DBQzTriggerManager {
public:
	VError CallTrigger(DBQzTriggerEvent, CDBQzRecord* inRecord, CDBQzBaseContext*) override
	{
		++fUpdates[inRecord->GetTableDefinition()->GetNumber()];
		return VE_OK;
	}
	bool HasTrigger(DBQzTriggerEvent inEvent, sLONG) override { return inEvent == kDBQzTriggerUpdate; }

	std::map<sLONG, int> fUpdates;
};

// Picks the record at fPick and remembers what it was shown.
class ScriptedChooser : public VRelatedRecordChooser {
public:
	sLONG ChooseRelatedRecord(const CDBQzSelection& inListed, VDBTableContext*, sWORD inEndField, sLONG, sLONG) override
	{
		++fCalls;
		fListed = inListed.GetRecordNumbers();
		fEndField = inEndField;
		return fPick;
	}
	sLONG fPick = 0;
	int fCalls = 0;
	std::vector<sLONG> fListed;
	sWORD fEndField = 0;
};

// Invoices' Customer relates to Customers' Name, and Customers' LastInvoice to Invoices'
// Number: the two tables relate both ways.
class Relations : public EngineTablesTest {
protected:
	void SetUp() override
	{
		EngineTablesTest::SetUp();
		auto last = qztest::NewField(fHost.Table(kCustomers), "LastInvoice", qztest::Def(DBK_LONG));
		VError err = VE_OK;
		fBack = VRefPtr<CDBQzRelation>(fHost.Engine()->CreateRelation(nullptr, last.Get(), fHost.Field(kInvoices, kInvoiceNumber).Get(), VString("Last invoice"), false, false, &err), false);
		ASSERT_EQ(err, VE_OK);
		fForth = VRefPtr<CDBQzRelation>(fHost.Field(kInvoices, kInvoiceCustomer)->RetainRelation(), false);
		ASSERT_TRUE(fForth);
		fHost.Host()->SyncStructure(true);
		fA = NewProcess("Process A");
		SetRelatedRecordChooser(&fChooser);
	}
	void TearDown() override
	{
		SetRelatedRecordChooser(nullptr);
		fBack = nullptr;
		fForth = nullptr;
		EngineTablesTest::TearDown();
	}

	sLONG Add(sWORD inTable, const std::vector<std::pair<sWORD, VValueSingle*>>& inValues)
	{
		ErrorOr<VRefPtr<CDBQzRecord>> made = fHost.Table(inTable)->NewRecord(fA->GetEngineContext());
		EXPECT_EQ(made.GetError(), VE_OK);
		VRefPtr<CDBQzRecord> record = made.ValueOr(nullptr);
		for (auto& [field, value] : inValues) {
			record->GetFieldValue(field).GetValue()->FromValue(*value);
			record->TouchField(field);
			delete value;
		}
		EXPECT_EQ(record->Save(), VE_OK);
		return record->GetRecordNumber();
	}
	sLONG AddCustomer(const char* inName, sLONG inLastInvoice = 0)
	{
		return Add(kCustomers, { { kCustomerName, new VString(inName) }, { kCustomerLastInvoice, new VLong(inLastInvoice) } });
	}
	sLONG AddInvoice(sLONG inNumber, const char* inCustomer)
	{
		return Add(kInvoices, { { kInvoiceNumber, new VLong(inNumber) }, { kInvoiceCustomer, new VString(inCustomer) } });
	}
	VDBTableContext_dbqz_Table* Customers() { return Table(fA.Get(), kCustomers); }
	static VString CurrentText(VDBTableContext_dbqz_Table* inTable, sWORD inField)
	{
		CDBQzRecord* record = inTable->GetCurrentEngineRecord();
		VString text;
		if (record)
			record->GetFieldValue(inField).GetValue()->GetString(text);
		return text;
	}
	static std::vector<sLONG> Selected(VDBTableContext* inTable)
	{
		CDBQzSelection* selection = inTable->GetCurrentSelection();
		return selection ? selection->GetRecordNumbers() : std::vector<sLONG>{ -1 };
	}

	VRefPtr<CDBQzRelation> fForth;
	VRefPtr<CDBQzRelation> fBack;
	ScriptedChooser fChooser;
};

TEST_F(Relations, AutomaticOneFollowsTheSwitchThenTheProcessStateThenTheStructure)
{
	struct Case {
		bool structure;
		sLONG state; // language value; 0 leaves it
		bool databaseSwitch;
		bool automatic;
	} cases[] = {
		{ false, 0, false, false },
		{ true, 0, false, true },
		{ true, 2, false, false }, // manual beats the structure
		{ false, 3, false, true },
		{ false, 1, false, false }, // back to the structure
		{ true, 2, true, true }, // the database-wide switch beats a manual state
		{ false, 7, false, false }, // an unknown state is the structure's
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << c.structure << " " << c.state << " " << c.databaseSwitch);
		ASSERT_EQ(fForth->SetAutomatic(c.structure, c.structure, nullptr), VE_OK);
		fA->SetAutomaticRelations(c.databaseSwitch, c.databaseSwitch);
		if (c.state != 0) {
			ASSERT_TRUE(Invoices()->SetFieldRelationState(kInvoiceCustomer, c.state, c.state));
		}
		EXPECT_EQ(Invoices()->IsRelationOneAutomatic(kInvoiceCustomer), c.automatic);
		EXPECT_EQ(Invoices()->IsRelationManyAutomatic(kInvoiceCustomer), c.automatic);
		EXPECT_EQ(Customers()->HasAutomaticManyRelation(kCustomerName), c.automatic);
	}
	// A field that starts no relation.
	EXPECT_FALSE(Invoices()->IsRelationOneAutomatic(kInvoiceTotal));
	EXPECT_EQ(Invoices()->GetFieldRelationOneState(kInvoiceTotal), 0);
	EXPECT_FALSE(Invoices()->SetFieldRelationState(kInvoiceTotal, 3, 3));
	EXPECT_FALSE(Invoices()->HasAutomaticManyRelation(kInvoiceTotal));
}

TEST_F(Relations, TableStatesSetOutgoingOneStatesAndRestoreIncomingManyStates)
{
	Customers()->SetTableRelationStates(2, true);
	EXPECT_EQ(Customers()->GetFieldRelationOneState(kCustomerLastInvoice), 2);
	EXPECT_EQ(Invoices()->GetFieldRelationManyState(kInvoiceCustomer), 2);
	EXPECT_EQ(Invoices()->GetFieldRelationOneState(kInvoiceCustomer), 1); // incoming one-states stay

	ASSERT_EQ(fForth->SetAutomatic(false, true, nullptr), VE_OK);
	EXPECT_FALSE(Customers()->HasAutomaticManyRelation(kCustomerName));
	Customers()->SetTableRelationStates(0, true);
	EXPECT_EQ(Invoices()->GetFieldRelationManyState(kInvoiceCustomer), 1);
	EXPECT_TRUE(Customers()->HasAutomaticManyRelation(kCustomerName)); // the structure's again
	EXPECT_EQ(Customers()->GetFieldRelationOneState(kCustomerLastInvoice), 2); // state 0 leaves them

	Customers()->SetTableRelationStates(3, false);
	EXPECT_EQ(Customers()->GetFieldRelationOneState(kCustomerLastInvoice), 3);
	EXPECT_EQ(Invoices()->GetFieldRelationManyState(kInvoiceCustomer), 1);
}

TEST_F(Relations, MovesLoadTheAutomaticOneRecordAndManyRecords)
{
	sLONG ann = AddCustomer("Ann");
	sLONG bob = AddCustomer("Bob");
	sLONG first = AddInvoice(1, "Bob");
	AddInvoice(2, "Ann");
	sLONG third = AddInvoice(3, "Bob");
	AddInvoice(4, "Zed");

	// Manual: a move loads nothing.
	Invoices()->SetFieldRelationState(kInvoiceCustomer, 2, 2);
	Invoices()->SelectAllRecords(0x03);
	EXPECT_EQ(Customers()->GetCurrentRecordNumber(), -1);

	Invoices()->SetFieldRelationState(kInvoiceCustomer, 3, 0);
	struct Case {
		sLONG index;
		sLONG customer;
	} cases[] = { { 0, bob }, { 1, ann }, { 2, bob }, { 3, -1 } };
	for (const Case& c : cases) {
		ASSERT_EQ(Invoices()->GoToSelectedRecord(c.index, 0x02), true);
		EXPECT_EQ(Customers()->GetCurrentRecordNumber(), c.customer) << c.index;
		EXPECT_EQ(Customers()->CountRecordsInSelection(), c.customer < 0 ? 0 : 1);
	}
	// A move without the one-relations bit leaves the customer.
	ASSERT_TRUE(Invoices()->GoToSelectedRecord(0, 0x02));
	ASSERT_TRUE(Invoices()->GoToSelectedRecord(1, 0));
	EXPECT_EQ(Customers()->GetCurrentRecordNumber(), bob);

	// The many side: Bob's invoices become the invoices' selection.
	Invoices()->SetFieldRelationState(kInvoiceCustomer, 0, 3);
	ASSERT_TRUE(Customers()->GoToRecord(bob, 0x01));
	EXPECT_EQ(Selected(Invoices()), (std::vector<sLONG>{ first, third }));
	EXPECT_EQ(Invoices()->GetCurrentRecordNumber(), first);
	// RelateManyForField loads them whatever the state.
	Invoices()->SetFieldRelationState(kInvoiceCustomer, 0, 2);
	ASSERT_TRUE(Customers()->GoToRecord(ann, 0x01));
	EXPECT_EQ(Selected(Invoices()), (std::vector<sLONG>{ first, third }));
	Customers()->RelateManyForField(kCustomerName, 0);
	EXPECT_EQ(Selected(Invoices()), (std::vector<sLONG>{ 1 }));
}

TEST_F(Relations, AnExplicitLoadLetsTheUserChooseAmongSeveralOneRecordsAMoveDoesNot)
{
	// Three invoices numbered 7: the customer's last invoice relates to each.
	AddInvoice(7, "Bob");
	sLONG second = AddInvoice(7, "Bob");
	sLONG third = AddInvoice(7, "Bob");
	AddCustomer("Bob", 7);
	Customers()->SetFieldRelationState(kCustomerLastInvoice, 3, 0);

	// A move takes the first match without asking.
	Customers()->SelectAllRecords(0x03);
	EXPECT_EQ(fChooser.fCalls, 0);
	EXPECT_NE(Invoices()->GetCurrentRecordNumber(), third);

	// The command's load asks; the chosen record alone is the selection.
	fChooser.fPick = 2;
	Customers()->LoadRelatedRecords(true, true, 0);
	EXPECT_EQ(fChooser.fCalls, 1);
	EXPECT_EQ(fChooser.fListed.size(), 3u);
	EXPECT_EQ(fChooser.fEndField, kInvoiceNumber);
	EXPECT_EQ(Invoices()->GetCurrentRecordNumber(), third);
	EXPECT_EQ(Selected(Invoices()), (std::vector<sLONG>{ third }));

	// Cancelled: no current invoice, an empty selection.
	ASSERT_TRUE(Invoices()->GoToRecord(second, 0));
	fChooser.fPick = -1;
	Customers()->LoadRelatedRecords(true, true, 0);
	EXPECT_FALSE(Invoices()->HasCurrentRecord());
	EXPECT_EQ(Invoices()->CountRecordsInSelection(), 0);
}

TEST_F(Relations, RelateOneForFieldInstallsTheOneRecord)
{
	AddCustomer("Ann");
	sLONG bob = AddCustomer("Bob");
	AddInvoice(1, "Bob");
	AddInvoice(2, "Nobody");
	Invoices()->SelectAllRecords(0);
	Invoices()->RelateOneForField(kInvoiceCustomer, 0);
	EXPECT_EQ(Customers()->GetCurrentRecordNumber(), bob);
	EXPECT_EQ(Selected(Customers()), (std::vector<sLONG>{ bob }));
	ASSERT_TRUE(Invoices()->GoToSelectedRecord(1, 0));
	Invoices()->RelateOneForField(kInvoiceCustomer, 0);
	EXPECT_EQ(Customers()->GetCurrentRecordNumber(), -1);
	EXPECT_EQ(Customers()->CountRecordsInSelection(), 0);

	sWORD endField = 0;
	EXPECT_EQ(Invoices()->GetRelatedTableContext(kInvoiceCustomer, &endField), Customers());
	EXPECT_EQ(endField, kCustomerName);
	EXPECT_EQ(Invoices()->GetRelatedTableContext(kInvoiceTotal, &endField), nullptr);
	EXPECT_EQ(endField, 0);
}

TEST_F(Relations, RelateOneAndAssignCopiesTheEndValueOrLeavesTheField)
{
	sLONG bob = AddCustomer("Bob");
	ASSERT_TRUE(Invoices()->CreateRecord(0));
	CDBQzRecord* invoice = Invoices()->GetCurrentEngineRecord();

	// No one-record: false, the field as it was and not touched.
	invoice->GetFieldValue(kInvoiceCustomer).GetValue()->FromString(VString("Zed"));
	EXPECT_FALSE(Invoices()->RelateOneAndAssign(false, kInvoiceCustomer, 0, 0, false, 0));
	EXPECT_EQ(CurrentText(Invoices(), kInvoiceCustomer), VString("Zed"));
	EXPECT_FALSE(invoice->IsFieldModified(kInvoiceCustomer));

	// Exactly one: no chooser, the customer is current and alone, the field touched.
	invoice->GetFieldValue(kInvoiceCustomer).GetValue()->FromString(VString("Bob"));
	EXPECT_TRUE(Invoices()->RelateOneAndAssign(false, kInvoiceCustomer, 0, 0, false, 0));
	EXPECT_EQ(fChooser.fCalls, 0);
	EXPECT_EQ(Customers()->GetCurrentRecordNumber(), bob);
	EXPECT_EQ(Selected(Customers()), (std::vector<sLONG>{ bob }));
	EXPECT_TRUE(invoice->IsFieldModified(kInvoiceCustomer));
	EXPECT_EQ(CurrentText(Invoices(), kInvoiceCustomer), VString("Bob"));
	EXPECT_EQ(Customers()->GetCurrentRecordNumber(), bob);
}

// A value entered with the wildcard finds its one-record by pattern and takes its value; the
// automatic loading of related records keeps comparing exactly.
TEST_F(Relations, RelateOneAndAssignMatchesAValueEndingWithTheWildcard)
{
	sLONG smith = AddCustomer("Smith");
	sLONG smythe = AddCustomer("Smythe");
	AddCustomer("Jones");
	AddCustomer("Sm@rt");
	ASSERT_TRUE(Invoices()->CreateRecord(0));
	CDBQzRecord* invoice = Invoices()->GetCurrentEngineRecord();
	auto enter = [&](const char* inText) { invoice->GetFieldValue(kInvoiceCustomer).GetValue()->FromString(VString(inText)); };

	// One match: no chooser, the field takes the customer's name.
	enter("smi@");
	EXPECT_TRUE(Invoices()->RelateOneAndAssign(false, kInvoiceCustomer, 0, 0, false, 0));
	EXPECT_EQ(fChooser.fCalls, 0);
	EXPECT_EQ(Customers()->GetCurrentRecordNumber(), smith);
	EXPECT_EQ(CurrentText(Invoices(), kInvoiceCustomer), VString("Smith"));

	// Several: the chooser lists them in record order; the chosen one's name is taken.
	enter("Sm@");
	fChooser.fPick = 1;
	EXPECT_TRUE(Invoices()->RelateOneAndAssign(false, kInvoiceCustomer, 0, 0, false, 0));
	EXPECT_EQ(fChooser.fCalls, 1);
	ASSERT_EQ(fChooser.fListed.size(), 3u);
	EXPECT_EQ(fChooser.fListed[0], smith);
	EXPECT_EQ(fChooser.fListed[1], smythe);
	EXPECT_EQ(CurrentText(Invoices(), kInvoiceCustomer), VString("Smythe"));

	// No match: false, the entered text left as it was.
	enter("Q@");
	EXPECT_FALSE(Invoices()->RelateOneAndAssign(false, kInvoiceCustomer, 0, 0, false, 0));
	EXPECT_EQ(CurrentText(Invoices(), kInvoiceCustomer), VString("Q@"));

	// Loading the related records of a stored "Sm@" finds the customer of that very name only.
	invoice->GetFieldValue(kInvoiceCustomer).GetValue()->FromString(VString("Sm@rt"));
	VError err = VE_OK;
	VRefPtr<CDBQzSelection> exact(fForth->SelectOneRecords(invoice, fA->GetEngineContext(), &err), false);
	ASSERT_EQ(err, VE_OK);
	EXPECT_EQ(exact->GetCount(), 1);
	enter("Sm@");
	exact = VRefPtr<CDBQzSelection>(fForth->SelectOneRecords(invoice, fA->GetEngineContext(), &err), false);
	EXPECT_EQ(exact->GetCount(), 0);
	VRefPtr<CDBQzSelection> matching(fForth->SelectOneRecordsMatching(invoice, fA->GetEngineContext(), &err), false);
	ASSERT_EQ(err, VE_OK);
	EXPECT_EQ(matching->GetCount(), 3);
}

TEST_F(Relations, AutoFillFieldsTakeTheRelatedCurrentValueWhenTheRelationAsksForIt)
{
	VRefPtr<VValueBag> autofill(new VValueBag, false);
	autofill->SetBool("entry_autofill", true);
	ASSERT_EQ(fForth->SetProperties(autofill.Get(), nullptr), VE_OK);
	sLONG bob = AddCustomer("Bob", 41);
	sLONG invoice = AddInvoice(41, "Bob");

	// No current customer: the field is left alone.
	ASSERT_TRUE(Invoices()->CreateRecord(0));
	Invoices()->FillAutoFillFields();
	EXPECT_EQ(CurrentText(Invoices(), kInvoiceCustomer), VString());

	// The new invoice takes the current customer's name, and keeps it through the save.
	ASSERT_TRUE(Customers()->GoToRecord(bob, 0));
	ASSERT_TRUE(Invoices()->CreateAndSaveRecord());
	sLONG made = Invoices()->GetCurrentRecordNumber();
	EXPECT_NE(made, invoice);
	EXPECT_EQ(SQL("SELECT f2 FROM t2 WHERE rowid = " + std::to_string(made)), "Bob\n");

	// A relation without the flag fills nothing: the new customer's last invoice stays empty.
	ASSERT_TRUE(Invoices()->GoToRecord(invoice, 0));
	ASSERT_TRUE(Customers()->CreateAndSaveRecord());
	EXPECT_NE(SQL("SELECT f4 FROM t1 WHERE rowid = " + std::to_string(Customers()->GetCurrentRecordNumber())), "41\n");
}

TEST_F(Relations, TheChooserIsGivenEveryMatchAndAnswersAmongTheFirstThousand)
{
	CDBQzBaseContext* engine = fA->GetEngineContext();
	ASSERT_EQ(engine->StartTransaction(), VE_OK);
	std::vector<sLONG> sevens;
	for (int i = 0; i < 1200; ++i)
		sevens.push_back(AddInvoice(7, "Bob"));
	AddInvoice(8, "Bob");
	ASSERT_EQ(engine->ValidateTransaction(), VE_OK);
	AddCustomer("Bob", 7);
	Customers()->SelectAllRecords(0);

	fChooser.fPick = 3;
	EXPECT_TRUE(Customers()->RelateOneAndAssign(false, kCustomerLastInvoice, 0, 0, false, 0));
	EXPECT_EQ(fChooser.fCalls, 1);
	// Every match, so that the chooser can tell how many there are.
	EXPECT_EQ(fChooser.fListed, sevens);
	EXPECT_EQ(fChooser.fEndField, kInvoiceNumber);
	EXPECT_EQ(Invoices()->GetCurrentRecordNumber(), sevens[3]);
	EXPECT_EQ(Invoices()->CountRecordsInSelection(), 1);

	// Nothing chosen, or a choice past the listed thousand: false, and the record chosen
	// before is no longer current.
	for (sLONG pick : { -1, 1000 }) {
		ASSERT_TRUE(Invoices()->GoToRecord(sevens[3], 0));
		fChooser.fPick = pick;
		EXPECT_FALSE(Customers()->RelateOneAndAssign(false, kCustomerLastInvoice, 0, 0, false, 0)) << pick;
		EXPECT_FALSE(Invoices()->HasCurrentRecord()) << pick;
	}
	// The default chooser takes the first.
	SetRelatedRecordChooser(nullptr);
	EXPECT_TRUE(Customers()->RelateOneAndAssign(false, kCustomerLastInvoice, 0, 0, false, 0));
	EXPECT_EQ(Invoices()->GetCurrentRecordNumber(), sevens[0]);
}

TEST_F(Relations, SaveRelatedOneRecordsSavesEachRecordOfACycleOnce)
{
	sLONG bob = AddCustomer("Bob", 1);
	sLONG invoice = AddInvoice(1, "Bob");
	SaveCounter counter;
	DBQzTriggerManager* previous = fHost.Engine()->SetTriggerManager(&counter);

	ASSERT_TRUE(Invoices()->GoToRecord(invoice, 0));
	ASSERT_TRUE(Customers()->GoToRecord(bob, 0));
	SetCurrentReal(Invoices(), kInvoiceTotal, 12.5);
	CDBQzRecord* customer = Customers()->GetCurrentEngineRecord();
	customer->GetFieldValue(kCustomerLastInvoice).GetValue()->FromLong(2);
	customer->TouchField(kCustomerLastInvoice);

	EXPECT_TRUE(Invoices()->SaveRelatedOneRecords());
	EXPECT_EQ(counter.fUpdates, (std::map<sLONG, int>{ { kCustomers, 1 } }));
	EXPECT_EQ(SQL("SELECT f4 FROM t1"), "2\n");

	// From the customers the invoice is the related one-record; the customer is not saved again.
	counter.fUpdates.clear();
	EXPECT_TRUE(Customers()->SaveRelatedOneRecords());
	EXPECT_EQ(counter.fUpdates, (std::map<sLONG, int>{ { kInvoices, 1 } }));
	EXPECT_EQ(SQL("SELECT f4 FROM t2"), "12.5\n");

	std::set<VDBTableContext*> related;
	Invoices()->CollectOneRelatedContexts(related);
	EXPECT_EQ(related, (std::set<VDBTableContext*>{ Customers() }));
	Customers()->CollectManyRelatedContexts(related);
	EXPECT_EQ(related, (std::set<VDBTableContext*>{ Invoices() }));
	fHost.Engine()->SetTriggerManager(previous);
}

TEST_F(Relations, RelatedSelectionsBothWaysInOneSelect)
{
	sLONG ann = AddCustomer("Ann", 3);
	sLONG bob = AddCustomer("Bob", 9);
	sLONG cid = AddCustomer("Cid", 2);
	sLONG i1 = AddInvoice(1, "Bob");
	sLONG i2 = AddInvoice(2, "Ann");
	sLONG i3 = AddInvoice(3, "Bob");
	AddInvoice(4, "Zed");
	FormulaContext* language = NewLanguageContext(fA.Get());

	// Invoices 1 and 2: through Customer their customers are Bob and Ann; through
	// LastInvoice the customer whose last invoice is 2 (Cid) joins them.
	VRefPtr<CDBQzSelection> some(fHost.Table(kInvoices)->NewSelection(), false);
	some->SetRecordNumbers({ i2, i1 });
	Invoices()->SetCurrentSelection(some.Get());
	VQuerySettings settings;
	ASSERT_TRUE(Customers()->RelateSelectionFromTable(language, Invoices(), settings));
	EXPECT_EQ(Selected(Customers()), (std::vector<sLONG>{ ann, bob, cid }));
	ASSERT_TRUE(Customers()->RelateSelectionThroughField(language, kInvoiceCustomer, Invoices(), settings));
	EXPECT_EQ(Selected(Customers()), (std::vector<sLONG>{ ann, bob }));

	// Back from Ann and Bob: their invoices, and the invoices numbered 3 and 9.
	VRefPtr<CDBQzSelection> people(fHost.Table(kCustomers)->NewSelection(), false);
	people->SetRecordNumbers({ ann, bob });
	Customers()->SetCurrentSelection(people.Get());
	settings.SetDestinationToSet(VString("related"));
	ASSERT_TRUE(Invoices()->RelateSelectionFromTable(language, Customers(), settings));
	sLONG count = 0;
	ASSERT_EQ(CountRecordsInNamedSet(language, VString("related"), &count), 0);
	EXPECT_EQ(count, 3);
	EXPECT_EQ(Selected(Invoices()), (std::vector<sLONG>{ i2, i1 })); // the destination was the set
	VRefPtr<VNamedSet> related(GetNamedSet(language, VString("related")), false);
	ASSERT_TRUE(related);
	for (sLONG number : { i1, i2, i3 })
		EXPECT_TRUE(related->Contains(number)) << number;

	// Tables without a relation between them: false, an engine error on the task.
	EXPECT_FALSE(Invoices()->RelateSelectionFromTable(language, Invoices(), VQuerySettings()));
	// Without a selection in the other table.
	Customers()->TakeCurrentSelection()->Release();
	EXPECT_FALSE(Invoices()->RelateSelectionFromTable(language, Customers(), VQuerySettings()));
}

} // namespace

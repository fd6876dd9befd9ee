// Named sets over the invoices database: the set algebra by operation and result, names and
// their scopes, the lists, the operations by name with their codes, sets as selections with
// their remembered record, "LockedSet" end to end, and names a server would keep.

#include "EngineTableSupport.h"

#include "database/access/NamedSets.h"
#include "database/access/VNamedSelection.h"
#include "database/access/VNamedSet.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzSet.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzFaults.h"
#include "runtime/errors/LanguageErrors.h"

#include <gtest/gtest.h>

using namespace ulmo;
using namespace recordtest;
using namespace enginetable;

namespace {

using Numbers = std::vector<sLONG>;

class NamedSets : public EngineTablesTest {
protected:
	void SetUp() override
	{
		EngineTablesTest::SetUp();
		fLanguage = NewLanguageContext(fA.Get());
	}
	void TearDown() override
	{
		DBQzFaults::Disarm();
		fHost.Host()->SetApplicationRemote(false);
		EngineTablesTest::TearDown();
	}
	VRefPtr<VNamedSet> MakeSet(const char* inName, const Numbers& inNumbers, sLONG inCurrent = -1, sWORD inTable = kInvoices)
	{
		VRefPtr<CDBQzSet> set(Table(fA.Get(), inTable)->GetEngineTable()->NewSet(), false);
		for (sLONG number : inNumbers)
			set->Add(number);
		return VRefPtr<VNamedSet>(NewNamedSet(inTable, VString(inName), set.Get(), inCurrent, -1), false);
	}
	static Numbers Members(const VNamedSet* inSet)
	{
		Numbers numbers(size_t(inSet->CountRecords()));
		EXPECT_EQ(inSet->GetRecordNumbers(numbers.data(), sLONG(numbers.size())), VE_OK);
		return numbers;
	}
	Numbers MembersOf(const char* inName)
	{
		VRefPtr<VNamedSet> set(GetNamedSet(fLanguage, VString(inName)), false);
		return set ? Members(set.Get()) : Numbers{ -1 };
	}
	static Numbers Selected(VDBTableContext* inTable)
	{
		CDBQzSelection* selection = inTable->GetCurrentSelection();
		return selection ? selection->GetRecordNumbers() : Numbers{ -1 };
	}

	FormulaContext* fLanguage = nullptr;
};

TEST_F(NamedSets, CombineSetsByOperationAndResult)
{
	enum Result {
		kFirst,
		kSecond,
		kThird,
		kNone
	};
	struct Case {
		Result fResult;
		sLONG fOperation;
		Numbers fExpected; // the result's members
	};
	const Case cases[] = {
		{ kFirst, 1, { 2, 3 } },
		{ kFirst, 2, { 1, 2, 3, 4, 200 } },
		{ kFirst, 3, { 1 } },
		{ kFirst, 9, { 1, 2, 3 } },
		{ kSecond, 1, { 2, 3 } },
		{ kSecond, 2, { 1, 2, 3, 4, 200 } },
		{ kSecond, 3, { 1 } },
		{ kSecond, 9, { 2, 3, 4, 200 } },
		{ kThird, 1, { 2, 3 } },
		{ kThird, 2, { 1, 2, 3, 4, 200 } },
		{ kThird, 3, { 1 } },
		{ kThird, 9, { 1, 2, 3 } },
		{ kNone, 3, { 1 } },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(::testing::Message() << "result " << c.fResult << ", operation " << c.fOperation);
		VRefPtr<VNamedSet> first = MakeSet("a", { 1, 2, 3 }, 2);
		// The second set spans more words than the first: a difference computed in it
		// must not keep its members past the first's capacity.
		VRefPtr<VNamedSet> second = MakeSet("b", { 2, 3, 4, 200 }, 4);
		VRefPtr<VNamedSet> earlier = MakeSet("r", { 9 });
		VRefPtr<VNamedSet> result = c.fResult == kFirst ? first
			: c.fResult == kSecond                      ? second
			: c.fResult == kThird                       ? earlier
														: VRefPtr<VNamedSet>();
		ASSERT_EQ(CombineSets(c.fOperation, first.Get(), second.Get(), VString("r"), result), 0);
		ASSERT_TRUE(result);
		EXPECT_EQ(Members(result.Get()), c.fExpected);
		if (c.fResult != kFirst) {
			EXPECT_EQ(Members(first.Get()), (Numbers{ 1, 2, 3 })) << "the first operand is not changed";
		}
		if (c.fResult != kSecond) {
			EXPECT_EQ(Members(second.Get()), (Numbers{ 2, 3, 4, 200 })) << "the second operand is not changed";
		}
		EXPECT_EQ(Members(earlier.Get()), (Numbers{ 9 })) << "the set that bore the result's name is not changed";
		if (c.fResult == kSecond) {
			EXPECT_EQ(second->GetCurrentRecord(), 2) << "the result takes the first's current record";
		}
		if (c.fResult == kThird || c.fResult == kNone) {
			EXPECT_NE(result.Get(), earlier.Get());
			EXPECT_TRUE(result->GetName() == VString("r"));
			EXPECT_EQ(result->GetCurrentRecord(), 2);
		}
	}

	VRefPtr<VNamedSet> a = MakeSet("a", { 1 }), customers = MakeSet("c", { 1 }, -1, kCustomers);
	VRefPtr<VNamedSet> result;
	EXPECT_EQ(CombineSets(2, a.Get(), nullptr, VString("r"), result), kErrorNoSuchSet);
	EXPECT_EQ(CombineSets(2, a.Get(), customers.Get(), VString("r"), result), kErrorSetOfAnotherTable);
	EXPECT_FALSE(result);
	EXPECT_EQ(Members(a.Get()), (Numbers{ 1 }));
}

TEST_F(NamedSets, SetAlgebraWithoutOperandOrWithEngineFailures)
{
	VRefPtr<VNamedSet> a = MakeSet("a", { 1, 2 }), wide = MakeSet("w", { 5000 });
	EXPECT_EQ(a->Union(nullptr), VE_INDEX_OUT_OF_RANGE);
	EXPECT_EQ(Members(a.Get()), (Numbers{ 1, 2 }));
	DBQzFaults::Arm(DBQzFaults::Kind::kMemoryFails, 1, true);
	VRefPtr<VNamedSet> result;
	EXPECT_EQ(CombineSets(2, a.Get(), wide.Get(), VString("r"), result), kErrorMemoryFull);
	EXPECT_EQ(CombineSets(2, a.Get(), wide.Get(), VString("a"), a), kErrorMemoryFull);
	DBQzFaults::Disarm();
	EXPECT_EQ(Members(a.Get()), (Numbers{ 1, 2 }));
}

TEST_F(NamedSets, NamesChooseTheirScope)
{
	struct Case {
		bool fRemote;
		const char16_t* fName;
		sLONG fSetKind;
		const char16_t* fSetBare;
		sLONG fSelectionKind;
		const char16_t* fSelectionBare;
	};
	const Case cases[] = {
		{ false, u"", 1, u"", 1, u"" },
		{ false, u"x", 1, u"x", 1, u"x" },
		{ false, u"$x", 1, u"$x", 1, u"$x" },
		{ true, u"$x", 3, u"x", 3, u"x" },
		{ true, u"$", 3, u"", 3, u"" },
		{ false, u"<>x", 2, u"x", 2, u"x" },
		{ true, u"<>x", 2, u"x", 2, u"x" },
		{ false, u"\u25CAx", 2, u"x", 2, u"x" },
		{ false, u"<x", 1, u"<x", 1, u"<x" },
		{ false, u"UserSet", 3, u"UserSet", 1, u"UserSet" },
		{ true, u"UserSet", 3, u"UserSet", 1, u"UserSet" },
		{ false, u"userset", 1, u"userset", 1, u"userset" },
	};
	for (const Case& c : cases) {
		fHost.Host()->SetApplicationRemote(c.fRemote);
		VString name(c.fName), bare;
		EXPECT_EQ(ClassifySetName(fLanguage, name, &bare), c.fSetKind) << name.ToUTF8() << (c.fRemote ? " remote" : "");
		EXPECT_TRUE(bare == VString(c.fSetBare)) << name.ToUTF8() << " -> " << bare.ToUTF8();
		EXPECT_EQ(ClassifyNamedSelectionName(fLanguage, name, &bare), c.fSelectionKind) << name.ToUTF8();
		EXPECT_TRUE(bare == VString(c.fSelectionBare)) << name.ToUTF8() << " -> " << bare.ToUTF8();
		EXPECT_EQ(IsServerSetKind(fLanguage, c.fSetKind), c.fRemote && c.fSetKind == 1);
		EXPECT_EQ(IsServerNamedSelectionKind(fLanguage, c.fSelectionKind), c.fRemote && c.fSelectionKind == 1);
	}
	fHost.Host()->SetApplicationRemote(false);

	struct Made {
		sLONG fKind;
		const char16_t* fBare;
		const char16_t* fSet;
		const char16_t* fSelection;
	};
	const Made made[] = {
		{ 1, u"x", u"x", u"x" },
		{ 2, u"x", u"<>x", u"<>x" },
		{ 3, u"x", u"$x", u"$x" },
		{ 3, u"UserSet", u"UserSet", u"$UserSet" },
		{ 7, u"x", u"unchanged", u"unchanged" },
	};
	for (const Made& m : made) {
		VString set("unchanged"), selection("unchanged");
		MakeSetName(m.fKind, VString(m.fBare), set);
		MakeNamedSelectionName(m.fKind, VString(m.fBare), selection);
		EXPECT_TRUE(set == VString(m.fSet)) << m.fKind << ": " << set.ToUTF8();
		EXPECT_TRUE(selection == VString(m.fSelection)) << m.fKind << ": " << selection.ToUTF8();
	}
	// The prefix in force follows the database's settings.
	VRefPtr<VValueBag> settings(new VValueBag, false);
	settings->AddNewElement("com.qz")->AddNewElement("database")->AddNewElement("misc")->SetString("interprocess_prefix", VString(u"\u25CA"));
	fHost.Host()->SetSettings(settings.Get());
	VString name;
	MakeSetName(2, VString("x"), name);
	EXPECT_TRUE(name == VString(u"\u25CAx")) << name.ToUTF8();
	fHost.Host()->SetSettings(nullptr);
}

TEST_F(NamedSets, BothInterprocessPrefixesNameOneSharedSet)
{
	ASSERT_EQ(CreateEmptyNamedSet(fLanguage, VString("<>x"), kInvoices), 0);
	EXPECT_EQ(AddOrRemoveRecordInNamedSet(fLanguage, VString(u"\u25CAx"), kInvoices, 7, true), 0);
	EXPECT_EQ(MembersOf("<>x"), (Numbers{ 7 }));
	VRefPtr<VNamedSet> shared(FindNamedSet(fLanguage, kScopeInterprocess, VString("x")), false);
	ASSERT_TRUE(shared);
	EXPECT_TRUE(shared->IsShared());
	// Another process of the database sees it; its own process sets are its own.
	VRefPtr<VDBBaseContext_dbqz> b = NewProcess("Process B");
	FormulaContext* other = NewLanguageContext(b.Get());
	sLONG count = -1;
	EXPECT_EQ(CountRecordsInNamedSet(other, VString("<>x"), &count), 0);
	EXPECT_EQ(count, 1);
	EXPECT_EQ(CreateEmptyNamedSet(fLanguage, VString("mine"), kInvoices), 0);
	EXPECT_EQ(CountRecordsInNamedSet(other, VString("mine"), &count), kErrorNoSuchSet);
	EXPECT_EQ(count, 0);
	VRefPtr<VNamedSet> local(FindNamedSet(fLanguage, kScopeProcess, VString("mine")), false);
	ASSERT_TRUE(local);
	EXPECT_FALSE(local->IsShared());
}

TEST_F(NamedSets, ListsReplaceAndRemoveByName)
{
	VRefPtr<VNamedSetList> list(new VNamedSetList(false), false);
	VRefPtr<VNamedSet> old = MakeSet("s", { 1 }), newer = MakeSet("s", { 2 });
	list->Add(old.Get());
	EXPECT_EQ(list->GetChangeCounter(), 1);
	list->Add(old.Get());
	EXPECT_EQ(list->GetChangeCounter(), 2) << "adding the same set again still counts";
	EXPECT_EQ(old->GetRefCount(), 2) << "one reference in the list";
	list->Add(newer.Get());
	EXPECT_EQ(old->GetRefCount(), 1) << "the replaced set is released by the list";
	EXPECT_EQ(Members(old.Get()), (Numbers{ 1 })) << "a holder of the old set still sees its content";
	VRefPtr<VNamedSet> found(list->Find(VString("S")), false);
	EXPECT_EQ(found.Get(), newer.Get()) << "names compare as the toolkit compares strings";
	EXPECT_FALSE(list->Remove(VString("missing")));
	EXPECT_EQ(list->GetChangeCounter(), 4) << "a removal of a missing name counts";
	list->Add(MakeSet("a", {}).Get());
	std::vector<VString> names;
	list->GetNames(names);
	ASSERT_EQ(names.size(), 2u);
	EXPECT_TRUE(names[0] == VString("a"));
	EXPECT_TRUE(list->Remove(VString("s")));
	EXPECT_EQ(list->Find(VString("s")), nullptr);
	list->SetCachedTable(VString("t"), 3);
	EXPECT_EQ(list->GetCachedTable(VString("t")), 3);
	EXPECT_EQ(list->GetCachedTable(VString("u")), 0);
}

TEST_F(NamedSets, OperationsByNameAnswerTheirCodes)
{
	MakeInvoices(4);
	const VString s("s");
	EXPECT_EQ(CreateEmptyNamedSet(fLanguage, s, kInvoices), 0);
	EXPECT_EQ(AddOrRemoveRecordInNamedSet(fLanguage, s, kInvoices, 1, true), 0);
	EXPECT_EQ(AddOrRemoveRecordInNamedSet(fLanguage, s, kInvoices, 3, true), 0);
	EXPECT_EQ(AddOrRemoveRecordInNamedSet(fLanguage, s, kCustomers, 2, true), kErrorSetOfAnotherTable);
	EXPECT_EQ(AddOrRemoveRecordInNamedSet(fLanguage, VString("none"), kInvoices, 2, true), kErrorNoSuchSet);
	EXPECT_EQ(MembersOf("s"), (Numbers{ 1, 3 }));
	EXPECT_EQ(AddOrRemoveRecordInNamedSet(fLanguage, s, kInvoices, 1, false), 0);
	EXPECT_EQ(MembersOf("s"), (Numbers{ 3 }));

	// The current record decides membership.
	Invoices()->SelectAllRecords(0);
	bool in = true;
	EXPECT_EQ(IsCurrentRecordInNamedSet(fLanguage, s, &in), 0);
	EXPECT_FALSE(in);
	ASSERT_TRUE(Invoices()->GoToSelectedRecord(3, 0));
	EXPECT_EQ(IsCurrentRecordInNamedSet(fLanguage, s, &in), 0);
	EXPECT_TRUE(in);
	EXPECT_EQ(IsCurrentRecordInNamedSet(fLanguage, VString("none"), &in), kErrorNoSuchSet);
	EXPECT_FALSE(in);

	EXPECT_EQ(CopyNamedSet(fLanguage, s, VString("<>copy")), 0);
	EXPECT_EQ(AddOrRemoveRecordInNamedSet(fLanguage, VString("<>copy"), kInvoices, 0, true), 0);
	EXPECT_EQ(MembersOf("s"), (Numbers{ 3 })) << "the source is not changed";
	EXPECT_EQ(MembersOf("<>copy"), (Numbers{ 0, 3 }));
	EXPECT_EQ(CopyNamedSet(fLanguage, VString("none"), VString("t")), kErrorNoSuchSet);

	EXPECT_EQ(ClearNamedSetRecords(fLanguage, VString("<>copy"), kCustomers), kErrorSetOfAnotherTable);
	EXPECT_EQ(ClearNamedSetRecords(fLanguage, VString("<>copy"), kInvoices), 0);
	sLONG count = -1;
	EXPECT_EQ(CountRecordsInNamedSet(fLanguage, VString("<>copy"), &count), 0);
	EXPECT_EQ(count, 0);
	EXPECT_EQ(ClearNamedSet(fLanguage, VString("<>copy")), 0);
	EXPECT_EQ(ClearNamedSet(fLanguage, VString("<>copy")), kErrorNoSuchSet);
	EXPECT_EQ(CountRecordsInNamedSet(fLanguage, VString("<>copy"), &count), kErrorNoSuchSet);

	// Stored sets: none given is an empty set of the table; a selection makes one.
	EXPECT_EQ(StoreNamedSet(fLanguage, VString("e"), kInvoices, nullptr, -1, -1), 0);
	EXPECT_EQ(MembersOf("e"), (Numbers{}));
	EXPECT_EQ(CreateNamedSetFromSelection(fLanguage, VString("sel"), kInvoices, Invoices()->GetCurrentSelection(), 3, 3), 0);
	EXPECT_EQ(MembersOf("sel"), (Numbers{ 0, 1, 2, 3 }));
	DBQzFaults::Arm(DBQzFaults::Kind::kMemoryFails, 1, true);
	EXPECT_EQ(CreateNamedSetFromSelection(fLanguage, VString("sel"), kInvoices, Invoices()->GetCurrentSelection(), 3, 3), kErrorMemoryFull);
	DBQzFaults::Disarm();
	EXPECT_EQ(GetNamedSet(fLanguage, VString("sel")), nullptr) << "a failed creation leaves no stale set under the name";
}

TEST_F(NamedSets, SelectionRangesAreAddedOrRefused)
{
	MakeInvoices(5);
	Invoices()->SelectAllRecords(0);
	ASSERT_EQ(CopyNamedSelection(fLanguage, VString("all"), kInvoices), 0);
	VRefPtr<VNamedSelection> all(GetNamedSelection(fLanguage, VString("all")), false);
	ASSERT_TRUE(all);
	ASSERT_EQ(CreateEmptyNamedSet(fLanguage, VString("s"), kInvoices), 0);
	EXPECT_EQ(AddSelectionRangeToNamedSet(fLanguage, VString("s"), kInvoices, all.Get(), 3, 1), 0);
	EXPECT_EQ(MembersOf("s"), (Numbers{ 1, 2, 3 }));
	EXPECT_EQ(AddSelectionRangeToNamedSet(fLanguage, VString("s"), kInvoices, nullptr, 0, 4), 0);
	EXPECT_EQ(AddSelectionRangeToNamedSet(fLanguage, VString("s"), kCustomers, all.Get(), 0, 4), kErrorSetOfAnotherTable);
	EXPECT_EQ(AddSelectionRangeToNamedSet(fLanguage, VString("none"), kInvoices, all.Get(), 0, 4), kErrorNoSuchSet);
	// The records cannot be added: the caller learns it.
	DBQzFaults::Arm(DBQzFaults::Kind::kMemoryFails, 1, true);
	EXPECT_EQ(AddSelectionRangeToNamedSet(fLanguage, VString("s"), kInvoices, all.Get(), 0, 4), kErrorMemoryFull);
	DBQzFaults::Disarm();
	EXPECT_EQ(MembersOf("s"), (Numbers{ 1, 2, 3 }));
}

TEST_F(NamedSets, UsingASetSelectsItsRecordsAndItsRememberedRecord)
{
	MakeInvoices(6);
	VDBTableContext_dbqz_Table* invoices = Invoices();
	invoices->SelectAllRecords(0);
	ASSERT_TRUE(invoices->GoToSelectedRecord(4, 0));
	ASSERT_EQ(CreateNamedSetFromSelection(fLanguage, VString("s"), kInvoices, invoices->GetCurrentSelection(), CurrentRecordNumberOf(invoices), 4), 0);
	ASSERT_EQ(AddOrRemoveRecordInNamedSet(fLanguage, VString("s"), kInvoices, 0, false), 0);
	invoices->ReduceSelection(0);

	struct Case {
		const char* fWhat;
		std::function<void()> fBefore;
		bool fLoad;
		sLONG fPosition; // answered
		sLONG fCurrentRecord; // then current, -1 for none
	};
	const Case cases[] = {
		// The hint no longer matches (record 0 left the set): the record is found again.
		{ "remembered record", [] {}, true, 3, 4 },
		{ "without loading", [&] { invoices->UnloadCurrentRecord(false); }, false, 3, -1 },
		// The remembered record left the set: the first record.
		{ "record gone", [&] { (void)AddOrRemoveRecordInNamedSet(fLanguage, VString("s"), kInvoices, 4, false); }, true, 0, 1 },
	};
	for (const Case& c : cases) {
		c.fBefore();
		sWORD table = 0;
		sLONG position = -9;
		ASSERT_EQ(UseNamedSet(fLanguage, VString("s"), c.fLoad, &table, &position), 0) << c.fWhat;
		EXPECT_EQ(table, kInvoices) << c.fWhat;
		EXPECT_EQ(position, c.fPosition) << c.fWhat;
		EXPECT_EQ(invoices->GetCurrentRecordNumber(), c.fCurrentRecord) << c.fWhat;
	}
	EXPECT_EQ(Selected(invoices), (Numbers{ 1, 2, 3, 5 }));
	sWORD table = 9;
	sLONG position = 9;
	EXPECT_EQ(UseNamedSet(fLanguage, VString("none"), true, &table, &position), kErrorNoSuchSet);
	EXPECT_EQ(table, 0);
	EXPECT_EQ(position, 0);

	// An empty set: no record; the selection empties.
	ASSERT_EQ(CreateEmptyNamedSet(fLanguage, VString("empty"), kInvoices), 0);
	EXPECT_EQ(UseNamedSet(fLanguage, VString("empty"), true, &table, &position), 0);
	EXPECT_EQ(position, -1);
	EXPECT_EQ(invoices->CountRecordsInSelection(), 0);

	// The named set's own operations: loading the table's selection, ranges of it.
	VRefPtr<VNamedSet> set(GetNamedSet(fLanguage, VString("s")), false);
	invoices->SelectAllRecords(0);
	invoices->ReduceSelection(2);
	set->LoadFromCurrentSelection(fA.Get());
	EXPECT_EQ(Members(set.Get()), (Numbers{ 0, 1 }));
	invoices->SelectAllRecords(0);
	set->AddCurrentSelectionRange(fA.Get(), 4, 5);
	EXPECT_EQ(Members(set.Get()), (Numbers{ 0, 1, 4, 5 }));
	set->UseAsSelection(fA.Get());
	EXPECT_EQ(Selected(invoices), (Numbers{ 0, 1, 4, 5 }));
	EXPECT_FALSE(invoices->HasCurrentRecord());
}

TEST_F(NamedSets, LockedSetIsANamedSetOfTheRecordsAnotherProcessHolds)
{
	MakeInvoices(5);
	VRefPtr<VDBBaseContext_dbqz> b = NewProcess("Process B");
	ASSERT_TRUE(Table(b.Get(), kInvoices)->GoToRecord(2, 0));
	VDBTableContext_dbqz_Table* invoices = Invoices();
	invoices->SelectAllRecords(0x10);
	fLanguage->fFormula = [&]() -> int16_t {
		SetCurrentReal(invoices, kInvoiceTotal, 7);
		return 0;
	};
	EXPECT_TRUE(invoices->ApplyFormulaToSelection(fLanguage, nullptr));
	VRefPtr<VNamedSet> locked(FindNamedSet(fLanguage, kScopeProcess, VString("LockedSet")), false);
	ASSERT_TRUE(locked);
	EXPECT_EQ(locked->GetTableNumber(), kInvoices);
	EXPECT_EQ(Members(locked.Get()), (Numbers{ 2 }));
	sWORD table = 0;
	ASSERT_EQ(UseNamedSet(fLanguage, VString("LockedSet"), true, &table, nullptr), 0);
	EXPECT_EQ(table, kInvoices);
	EXPECT_EQ(Selected(invoices), (Numbers{ 2 }));
	EXPECT_EQ(invoices->GetCurrentRecordNumber(), 2);
	EXPECT_TRUE(invoices->IsCurrentRecordLocked());
}

TEST_F(NamedSets, EachTableOwnsAUserSet)
{
	VUserSet* user = Invoices()->GetUserSet();
	ASSERT_NE(user, nullptr);
	EXPECT_EQ(Invoices()->GetUserSet(), user);
	EXPECT_EQ(user->GetTableNumber(), kInvoices);
	EXPECT_TRUE(user->GetName() == VString("UserSet"));
	EXPECT_EQ(user->GetFlag(), 1);
	EXPECT_NE(Table(fA.Get(), kCustomers)->GetUserSet(), user);
	// Copied out as "UserSet" it is a process set of that name; another named set's content
	// copies in.
	user->AddRecord(3);
	ASSERT_EQ(CopyNamedSetToName(fLanguage, user, VString("UserSet")), 0);
	EXPECT_EQ(MembersOf("UserSet"), (Numbers{ 3 }));
	VRefPtr<VNamedSet> other = MakeSet("o", { 5, 6 });
	EXPECT_TRUE(user->CopyContentFrom(other.Get()));
	EXPECT_EQ(Members(user), (Numbers{ 5, 6 }));
	EXPECT_FALSE(user->CopyContentFrom(nullptr));
}

TEST_F(NamedSets, NamesAServerKeepsAnswerTheRequestsErrorWithoutAConnection)
{
	MakeInvoices(2);
	Invoices()->SelectAllRecords(0);
	fHost.Host()->SetApplicationRemote(true);
	sLONG count = 5;
	bool in = true;
	EXPECT_EQ(CreateEmptyNamedSet(fLanguage, VString("x"), kInvoices), kErrorUnavailable);
	EXPECT_EQ(StoreNamedSet(fLanguage, VString("x"), kInvoices, nullptr, -1, -1), kErrorUnavailable);
	EXPECT_EQ(CreateNamedSetFromSelection(fLanguage, VString("x"), kInvoices, Invoices()->GetCurrentSelection(), -1, -1), kErrorUnavailable);
	EXPECT_EQ(CountRecordsInNamedSet(fLanguage, VString("x"), &count), kErrorUnavailable);
	EXPECT_EQ(count, 0);
	EXPECT_EQ(IsCurrentRecordInNamedSet(fLanguage, VString("x"), &in), kErrorUnavailable);
	EXPECT_FALSE(in);
	EXPECT_EQ(UseNamedSet(fLanguage, VString("x"), true, nullptr, nullptr), kErrorUnavailable);
	EXPECT_EQ(ClearNamedSet(fLanguage, VString("x")), kErrorUnavailable);
	EXPECT_EQ(GetNamedSet(fLanguage, VString("x")), nullptr);
	EXPECT_EQ(CopyNamedSelection(fLanguage, VString("x"), kInvoices), kErrorUnavailable);
	EXPECT_EQ(UseNamedSelection(fLanguage, VString("x"), true), kErrorUnavailable);
	EXPECT_EQ(FindNamedSet(fLanguage, kScopeProcess, VString("x")), nullptr) << "nothing is kept locally";
	EXPECT_EQ(FindNamedSelection(fLanguage, kScopeProcess, VString("x")), nullptr);
	// Local and interprocess names stay in the client; a local result of remote operands
	// is refused like any request.
	EXPECT_EQ(CreateEmptyNamedSet(fLanguage, VString("$x"), kInvoices), 0);
	EXPECT_EQ(CreateEmptyNamedSet(fLanguage, VString("<>y"), kInvoices), 0);
	EXPECT_EQ(CombineNamedSets(fLanguage, 2, VString("$x"), VString("<>y"), VString("$z")), 0);
	EXPECT_EQ(CombineNamedSets(fLanguage, 2, VString("a"), VString("b"), VString("$z")), kErrorUnavailable);
	EXPECT_EQ(CombineNamedSets(fLanguage, 2, VString("$x"), VString("b"), VString("c")), kErrorUnavailable);
	VRefPtr<VNamedSet> local(FindNamedSet(fLanguage, kScopeLocal, VString("z")), false);
	EXPECT_TRUE(local);
}

TEST_F(NamedSets, CombiningByNameWorksInPlaceOrUnderANewName)
{
	for (sLONG number : { 1, 2, 3 })
		ASSERT_EQ(AddOrRemoveRecordInNamedSet(fLanguage, VString("a"), kInvoices, number, true), kErrorNoSuchSet);
	ASSERT_EQ(CreateEmptyNamedSet(fLanguage, VString("a"), kInvoices), 0);
	ASSERT_EQ(CreateEmptyNamedSet(fLanguage, VString("<>b"), kInvoices), 0);
	for (sLONG number : { 1, 2, 3 })
		ASSERT_EQ(AddOrRemoveRecordInNamedSet(fLanguage, VString("a"), kInvoices, number, true), 0);
	for (sLONG number : { 3, 4 })
		ASSERT_EQ(AddOrRemoveRecordInNamedSet(fLanguage, VString("<>b"), kInvoices, number, true), 0);
	VRefPtr<VNamedSet> before(GetNamedSet(fLanguage, VString("a")), false);
	EXPECT_EQ(CombineNamedSets(fLanguage, 3, VString("a"), VString("<>b"), VString("a")), 0);
	VRefPtr<VNamedSet> after(GetNamedSet(fLanguage, VString("a")), false);
	EXPECT_EQ(after.Get(), before.Get()) << "a result named like the first operand is changed in place";
	EXPECT_EQ(Members(after.Get()), (Numbers{ 1, 2 }));
	EXPECT_EQ(CombineNamedSets(fLanguage, 2, VString("a"), VString("<>b"), VString("<>u")), 0);
	EXPECT_EQ(MembersOf("<>u"), (Numbers{ 1, 2, 3, 4 }));
	VRefPtr<VNamedSet> shared(GetNamedSet(fLanguage, VString("<>u")), false);
	EXPECT_TRUE(shared->IsShared());
	EXPECT_EQ(CombineNamedSets(fLanguage, 1, VString("a"), VString("none"), VString("r")), kErrorNoSuchSet);
	ASSERT_EQ(CreateEmptyNamedSet(fLanguage, VString("c"), kCustomers), 0);
	EXPECT_EQ(CombineNamedSets(fLanguage, 1, VString("a"), VString("c"), VString("r")), kErrorSetOfAnotherTable);
	EXPECT_EQ(GetNamedSet(fLanguage, VString("r")), nullptr);
}

} // namespace

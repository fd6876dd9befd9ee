// Records over SQLite: values of every kind through save and reopen, what each save
// writes (checked with the sqlite3 tool), record numbers, record locks between base
// contexts, sequence numbers, deletes with their subrecords, and failures of every
// SQLite call of the record operations.

#include "EngineTestSupport.h"

#include "platform/base/VBlob.h"
#include "platform/base/VErrorTry.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VTime.h"

#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzManager.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/DBQzConnection.h"
#include "platform/engine/DBQzFaults.h"
#include "platform/engine/DBQzRecordLocks.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <array>
#include <deque>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <random>

using namespace ulmo;

namespace {

constexpr sLONG kCustomers = 1;
constexpr sLONG kInvoices = 2;
constexpr sLONG kLines = 3;

class EngineRecords : public enginetest::NewDatabaseTest {
protected:
	void SetUp() override
	{
		NewDatabaseTest::SetUp();
		qztest::BuildCatalogFixture(fDB.Get());
	}
	void TearDown() override { DBQzFaults::Disarm(); }

	// A process on the database, named for lock holders.
	VRefPtr<CDBQzBaseContext> NewBaseContext(const char* inTask)
	{
		VRefPtr<CDBQzContext> context(fDB->NewContext(), false);
		context->SetDescription(VString("user"), VString(inTask));
		return VRefPtr<CDBQzBaseContext>(context->OpenBaseContext(), false);
	}

	void Reopen(bool inReadOnly = false)
	{
		fDB->Close();
		fDB = nullptr;
		CDBQzDatabase* raw = nullptr;
		ASSERT_EQ(fManager->OpenDatabase(fFolder.Path("s"), fFolder.Path("d"), &raw, inReadOnly), VE_OK);
		fDB.Adopt(raw);
	}

	std::string SQL(const std::string& inSQL) { return qztest::RunSQLite3(fFolder.Path("d"), inSQL); }
};

VRefPtr<CDBQzRecord> Load(CDBQzTable* inTable, CDBQzBaseContext* inContext, sLONG inNumber, bool inForWrite = true, VError* outError = nullptr)
{
	ErrorOr<VRefPtr<CDBQzRecord>> record = inTable->LoadRecord(inContext, inNumber, inForWrite);
	if (outError)
		*outError = record.GetError();
	else
		EXPECT_EQ(record.GetError(), VE_OK) << "record " << inNumber;
	return record.ValueOr(nullptr);
}

VRefPtr<CDBQzRecord> New(CDBQzTable* inTable, CDBQzBaseContext* inContext)
{
	ErrorOr<VRefPtr<CDBQzRecord>> made = inTable->NewRecord(inContext);
	EXPECT_EQ(made.GetError(), VE_OK);
	return made.ValueOr(nullptr);
}

void SetText(CDBQzRecord* inRecord, sLONG inField, const char* inText)
{
	inRecord->GetFieldValue(inField).GetValue()->FromString(VString(inText));
	inRecord->TouchField(inField);
}

void SetNumber(CDBQzRecord* inRecord, sLONG inField, sLONG8 inValue)
{
	inRecord->GetFieldValue(inField).GetValue()->FromLong8(inValue);
	inRecord->TouchField(inField);
}

std::string Text(CDBQzRecord* inRecord, sLONG inField)
{
	VValueSingle* value = inRecord->GetFieldValue(inField).ValueOr(nullptr);
	if (!value)
		return "<none>";
	if (value->IsNull())
		return "<null>";
	VString text;
	value->GetString(text);
	return text.ToUTF8();
}

// Saves a customer with an ID and a name; answers its number.
sLONG SaveCustomer(CDBQzTable* inTable, CDBQzBaseContext* inContext, sLONG inID, const char* inName)
{
	auto record = New(inTable, inContext);
	SetNumber(record.Get(), 1, inID);
	SetText(record.Get(), 2, inName);
	EXPECT_EQ(record->Save(), VE_OK);
	return record->GetRecordNumber();
}

// Values of every kind of the fixture's Invoices, field by field, with their column's type.
struct KindCase {
	sLONG field;
	std::function<void(VValueSingle&)> set;
	const char* text; // GetString of the value read back
	const char* sqlType;
};

void SetBlob(VValueSingle& ioValue, std::initializer_list<uBYTE> inBytes)
{
	std::vector<uBYTE> bytes(inBytes);
	auto& blob = static_cast<VBlob&>(ioValue);
	ASSERT_EQ(blob.SetSize(0), VE_OK);
	ASSERT_EQ(blob.PutData(bytes.data(), bytes.size(), 0), VE_OK);
	ioValue.SetNull(false);
}

const KindCase kKindCases[] = {
	{ 1, [](VValueSingle& v) { v.FromBoolean(true); }, "true", "integer" },
	{ 2, [](VValueSingle& v) { v.FromLong(-7); }, "-7", "integer" },
	{ 3, [](VValueSingle& v) { v.FromLong(-30000); }, "-30000", "integer" },
	{ 4, [](VValueSingle& v) { v.FromLong(2000000000); }, "2000000000", "integer" },
	{ 5, [](VValueSingle& v) { v.FromLong8(-9000000000000LL); }, "-9000000000000", "integer" },
	{ 6, [](VValueSingle& v) { v.FromReal(2.5); }, "2.5", "real" },
	{ 7, [](VValueSingle& v) { v.FromReal(0.25); }, "0.25", "real" },
	{ 8, [](VValueSingle& v) { static_cast<VTime&>(v).FromXMLString(VString("2024-02-29T13:45:10.250Z")); }, "2024-02-29T13:45:10.250Z", "text" },
	{ 9, [](VValueSingle& v) { v.FromLong8(3723004); }, "1:02:03.004", "integer" },
	{ 10, [](VValueSingle& v) { v.FromString(VString("A-12")); }, "A-12", "text" },
	{ 13, [](VValueSingle& v) { v.FromString(VString("Été \u00e9\U0001F600")); }, "Été \u00e9\U0001F600", "text" },
	{ 14, [](VValueSingle& v) { SetBlob(v, { 1, 2, 0, 255 }); }, "", "blob" },
	{ 12, [](VValueSingle& v) { SetBlob(v, { 0x89, 'P', 'N', 'G' }); }, "", "blob" },
	{ 15, [](VValueSingle& v) { v.FromString(VString("{\"a\":1}")); }, "{\"a\":1}", "text" },
};

} // namespace

TEST_F(EngineRecords, ValuesOfEveryKindSurviveReopening)
{
	auto context = NewBaseContext("P1");
	CDBQzTable* invoices = fDB->GetTable(kInvoices);
	auto record = New(invoices, context.Get());
	EXPECT_EQ(record->GetRecordNumber(), kDBQzNewRecord);
	EXPECT_TRUE(record->IsNew());
	for (auto& c : kKindCases) {
		VValueSingle* value = record->GetFieldValue(c.field).ValueOr(nullptr);
		ASSERT_NE(value, nullptr) << c.field;
		c.set(*value);
		record->TouchField(c.field);
	}
	ASSERT_EQ(record->Save(), VE_OK);
	EXPECT_EQ(record->GetRecordNumber(), 0); // numbers count from 0
	EXPECT_FALSE(record->IsNew());
	EXPECT_FALSE(record->IsModified());
	record = nullptr;
	context = nullptr;
	Reopen();

	context = NewBaseContext("P1");
	invoices = fDB->GetTable(kInvoices);
	record = Load(invoices, context.Get(), 0);
	std::string typeQuery = "SELECT ";
	std::string expectedTypes;
	for (auto& c : kKindCases) {
		SCOPED_TRACE(c.field);
		VValueSingle* value = record->GetFieldValue(c.field).ValueOr(nullptr);
		ASSERT_NE(value, nullptr);
		EXPECT_FALSE(value->IsNull());
		std::unique_ptr<VValueSingle> expected(value->CloneSingle());
		c.set(*expected);
		EXPECT_TRUE(value->EqualTo(*expected, true));
		if (*c.text) {
			EXPECT_EQ(Text(record.Get(), c.field), c.text);
		}
		typeQuery += (expectedTypes.empty() ? "" : "||' '||") + std::string("typeof(f") + std::to_string(c.field) + ")";
		expectedTypes += (expectedTypes.empty() ? "" : " ") + std::string(c.sqlType);
	}
	EXPECT_EQ(SQL(typeQuery + " FROM t2 WHERE rowid = 0"), expectedTypes + "\n");
	// Fields never given a value are null, in the file too; a never-null one holds its empty value.
	EXPECT_EQ(Text(record.Get(), 11), "<null>");
	EXPECT_EQ(SQL("SELECT typeof(f11), typeof(f17) FROM t2"), "null|null\n");
	auto blank = New(invoices, context.Get());
	ASSERT_EQ(blank->Save(), VE_OK);
	EXPECT_EQ(SQL("SELECT quote(f10), typeof(f4) FROM t2 WHERE rowid = 1"), "''|null\n");
}

TEST_F(EngineRecords, SaveWritesOnlyTheTouchedColumns)
{
	auto context = NewBaseContext("P1");
	CDBQzTable* customers = fDB->GetTable(kCustomers);
	ASSERT_EQ(SaveCustomer(customers, context.Get(), 10, "Ann"), 0);
	auto record = Load(customers, context.Get(), 0);
	// Changed behind the record's back after it was read: a save of another column keeps it.
	EXPECT_EQ(SQL("UPDATE t1 SET f5 = 'Lyon' WHERE rowid = 0"), "");
	SetText(record.Get(), 2, "Anne");
	EXPECT_TRUE(record->IsModified());
	EXPECT_TRUE(record->IsFieldModified(2));
	EXPECT_FALSE(record->IsFieldModified(1));
	EXPECT_EQ(record->GetFieldStamp(2), 1u);
	ASSERT_EQ(record->Save(), VE_OK);
	EXPECT_FALSE(record->IsFieldModified(2));
	EXPECT_EQ(SQL("SELECT f1, f2, f5 FROM t1"), "10|Anne|Lyon\n");
	// Changing a value without touching it writes nothing.
	record->GetFieldValue(1).GetValue()->FromLong(99);
	ASSERT_EQ(record->Save(), VE_OK);
	EXPECT_EQ(SQL("SELECT f1 FROM t1"), "10\n");
}

TEST_F(EngineRecords, BlobsAreReadWhenFirstAskedFor)
{
	auto context = NewBaseContext("P1");
	CDBQzTable* invoices = fDB->GetTable(kInvoices);
	auto record = New(invoices, context.Get());
	SetBlob(*record->GetFieldValue(14).GetValue(), { 1, 2, 3 });
	record->TouchField(14);
	SetNumber(record.Get(), 4, 5);
	ASSERT_EQ(record->Save(), VE_OK);

	auto loaded = Load(invoices, context.Get(), 0);
	EXPECT_EQ(SQL("UPDATE t2 SET f14 = x'0909', f4 = 6"), "");
	EXPECT_EQ(Text(loaded.Get(), 4), "5"); // read with the record
	auto* blob = static_cast<VBlob*>(loaded->GetFieldValue(14).GetValue()); // read now
	ASSERT_NE(blob, nullptr);
	EXPECT_EQ(blob->GetSize(), 2u);
	// A BLOB never read is never written: the file keeps its bytes.
	auto other = Load(invoices, context.Get(), 0);
	SetNumber(other.Get(), 4, 7);
	ASSERT_EQ(other->Save(), VE_OK);
	EXPECT_EQ(SQL("SELECT hex(f12), hex(f14), f4 FROM t2"), "|0909|7\n");
	// The record went away: a lazy read says so.
	auto gone = Load(invoices, context.Get(), 0, false);
	EXPECT_EQ(SQL("DELETE FROM t2"), "");
	EXPECT_EQ(gone->GetFieldValue(12).GetError(), VE_DBQZ_RECORD_NOT_FOUND);
}

TEST_F(EngineRecords, NumbersAndRefusedLoads)
{
	auto context = NewBaseContext("P1");
	CDBQzTable* customers = fDB->GetTable(kCustomers);
	for (sLONG id = 1; id <= 3; ++id)
		EXPECT_EQ(SaveCustomer(customers, context.Get(), id, "c"), id - 1);
	struct Case {
		sLONG number;
		VError error;
	} cases[] = {
		{ -1, VE_DBQZ_INVALID_RECORD_NUMBER },
		{ -3, VE_DBQZ_INVALID_RECORD_NUMBER },
		{ kDBQzMaxRecordNumber + 1, VE_DBQZ_INVALID_RECORD_NUMBER },
		{ 3, VE_DBQZ_RECORD_NOT_FOUND },
		{ kDBQzMaxRecordNumber, VE_DBQZ_RECORD_NOT_FOUND },
		{ 2, VE_OK },
	};
	for (auto& c : cases) {
		VError err = VE_OK;
		auto record = Load(customers, context.Get(), c.number, true, &err);
		EXPECT_EQ(err, c.error) << c.number;
		EXPECT_EQ(record != nullptr, c.error == VE_OK) << c.number;
		DBQzLockHolder holder;
		EXPECT_EQ(customers->GetLockHolder(c.number, holder), c.error == VE_OK) << c.number;
	}
	// A refused load leaves no lock behind.
	auto other = NewBaseContext("P2");
	EXPECT_FALSE(Load(customers, other.Get(), 1)->IsReadOnly());

	// The last number is the last one a table gives.
	EXPECT_EQ(SQL("INSERT INTO t1(rowid, f1) VALUES(2147483645, 99)"), "");
	EXPECT_EQ(SaveCustomer(customers, context.Get(), 100, "last"), kDBQzMaxRecordNumber);
	auto full = New(customers, context.Get());
	SetNumber(full.Get(), 1, 101);
	EXPECT_EQ(full->Save(), VE_DBQZ_TABLE_FULL);
	EXPECT_TRUE(full->IsNew());
	sLONG8 count = 0;
	ASSERT_EQ(customers->CountRecords(context.Get(), &count), VE_OK);
	EXPECT_EQ(count, 5);
}

// A new record takes the number after the last one the table ever gave, so a number freed at
// the end is not taken again, not even once the table is empty; the first record of a table
// is 0, whichever way the save runs.
TEST_F(EngineRecords, NewRecordsTakeTheNumberAfterTheLast)
{
	auto context = NewBaseContext("P1");
	CDBQzTable* customers = fDB->GetTable(kCustomers);
	struct Case {
		const char* name;
		bool inTransaction;
		bool nested;
	} cases[] = {
		{ "a save of its own", false, false },
		{ "inside a transaction", true, false },
		{ "inside a nested level", true, true },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_EQ(SQL("DELETE FROM t1; DELETE FROM qz_info WHERE key = 'records.1';"), "");
		if (c.inTransaction) {
			ASSERT_EQ(context->StartTransaction(), VE_OK);
		}
		if (c.nested) {
			ASSERT_EQ(context->StartTransaction(), VE_OK);
		}
		std::vector<sLONG> numbers;
		numbers.push_back(SaveCustomer(customers, context.Get(), 1, "a"));
		numbers.push_back(SaveCustomer(customers, context.Get(), 2, "b"));
		numbers.push_back(SaveCustomer(customers, context.Get(), 3, "c"));
		ASSERT_EQ(customers->DeleteRecordByNumber(context.Get(), 2), VE_OK);
		numbers.push_back(SaveCustomer(customers, context.Get(), 4, "d")); // past the freed last number
		ASSERT_EQ(customers->DeleteRecordByNumber(context.Get(), 1), VE_OK); // not the last: no floor
		ASSERT_EQ(SQL("SELECT value FROM qz_info WHERE key = 'records.1';"), c.inTransaction ? "" : "3\n");
		for (sLONG number : { 0, 3 })
			ASSERT_EQ(customers->DeleteRecordByNumber(context.Get(), number), VE_OK);
		numbers.push_back(SaveCustomer(customers, context.Get(), 5, "e")); // empty again
		numbers.push_back(SaveCustomer(customers, context.Get(), 6, "f"));
		EXPECT_EQ(numbers, (std::vector<sLONG>{ 0, 1, 2, 3, 4, 5 }));
		if (c.nested) {
			ASSERT_EQ(context->ValidateTransaction(), VE_OK);
		}
		if (c.inTransaction) {
			ASSERT_EQ(context->ValidateTransaction(), VE_OK);
		}
		EXPECT_EQ(SQL("SELECT group_concat(rowid || ':' || f1) FROM (SELECT rowid, f1 FROM t1 ORDER BY rowid);"), "4:5,5:6\n");
	}
	// The floor is the data file's: the next process to open it gives no freed number either.
	ASSERT_EQ(customers->DeleteRecordByNumber(context.Get(), 5), VE_OK);
	context = nullptr;
	Reopen();
	customers = fDB->GetTable(kCustomers);
	context = NewBaseContext("P2");
	EXPECT_EQ(SaveCustomer(customers, context.Get(), 7, "g"), 6);
	// A record made in a cancelled level does not keep the number 0 it was given, and no
	// record takes that number again: saved again, it is the next.
	ASSERT_EQ(SQL("DELETE FROM t1; DELETE FROM qz_info WHERE key = 'records.1';"), "");
	ASSERT_EQ(context->StartTransaction(), VE_OK);
	auto record = New(customers, context.Get());
	SetNumber(record.Get(), 1, 7);
	ASSERT_EQ(record->Save(), VE_OK);
	EXPECT_EQ(record->GetRecordNumber(), 0);
	ASSERT_EQ(context->CancelTransaction(), VE_OK);
	EXPECT_TRUE(record->IsNew());
	EXPECT_EQ(SQL("SELECT count(*) FROM t1;"), "0\n");
	ASSERT_EQ(record->Save(), VE_OK);
	EXPECT_EQ(record->GetRecordNumber(), 1);
}

// Deleting the last records, as a selection or one by one, in whatever order, keeps the floor
// past the last one, and writes none when a later record stays; inside a transaction a level
// cancelled after deleting them undoes the floor too, and deleting them again writes it
// again. Another process and the next to open the file give no freed number.
TEST_F(EngineRecords, DeletingTheLastRecordsKeepsTheFloor)
{
	auto context = NewBaseContext("P1");
	auto other = NewBaseContext("P2");
	CDBQzTable* customers = fDB->GetTable(kCustomers);
	struct Case {
		const char* name;
		std::vector<sLONG> deleted;
		const char* floor; // records.1 in qz_info afterwards
		bool selection = true;
		bool inTransaction = false;
		bool cancelledFirst = false; // deleted in a level cancelled, then deleted again
	} cases[] = {
		{ "from the end", { 9, 8, 7 }, "10\n" },
		{ "in order", { 7, 8, 9 }, "10\n" },
		{ "in order, inside a transaction", { 7, 8, 9 }, "10\n", true, true },
		{ "mixed", { 3, 9, 5, 8, 0 }, "10\n" },
		{ "the last one first, then the one before", { 9, 6, 8 }, "10\n" },
		{ "not the last", { 2, 3, 5 }, "" },
		{ "every record", { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 }, "10\n" },
		{ "one by one from the end", { 9, 8, 7 }, "10\n", false },
		{ "one by one from the end, inside a transaction", { 9, 8, 7 }, "10\n", false, true },
		{ "one by one in order, inside a transaction", { 5, 8, 9, 6 }, "10\n", false, true },
		{ "one by one, a level cancelled first", { 9, 8 }, "10\n", false, true, true },
		{ "as a selection, a level cancelled first", { 8, 9 }, "10\n", true, true, true },
	};
	auto remove = [&](const Case& c) {
		if (c.selection) {
			VRefPtr<CDBQzSelection> selection(customers->NewSelection(), false);
			selection->SetRecordNumbers(c.deleted);
			ASSERT_EQ(selection->DeleteRecords(context.Get()), VE_OK);
			return;
		}
		for (sLONG number : c.deleted)
			ASSERT_EQ(customers->DeleteRecordByNumber(context.Get(), number), VE_OK);
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_EQ(SQL("DELETE FROM t1; DELETE FROM qz_info WHERE key = 'records.1';"), "");
		ASSERT_EQ(context->StartTransaction(), VE_OK);
		for (sLONG i = 0; i < 10; ++i)
			ASSERT_EQ(SaveCustomer(customers, context.Get(), i, "c"), i);
		ASSERT_EQ(context->ValidateTransaction(), VE_OK);
		if (c.inTransaction) {
			ASSERT_EQ(context->StartTransaction(), VE_OK);
		}
		if (c.cancelledFirst) {
			ASSERT_EQ(context->StartTransaction(), VE_OK);
			remove(c);
			ASSERT_EQ(context->CancelTransaction(), VE_OK);
		}
		remove(c);
		if (c.inTransaction) {
			ASSERT_EQ(context->ValidateTransaction(), VE_OK);
		}
		EXPECT_EQ(SQL("SELECT value FROM qz_info WHERE key = 'records.1';"), c.floor);
		EXPECT_EQ(SQL("SELECT count(*) FROM t1;"), std::to_string(10 - c.deleted.size()) + "\n");
		EXPECT_EQ(SaveCustomer(customers, other.Get(), 10, "next"), 10);
	}
	// Deleted from the end again, then the file opened again.
	VRefPtr<CDBQzSelection> selection(customers->NewSelection(), false);
	selection->SetRecordNumbers({ 10, 9, 8 });
	ASSERT_EQ(selection->DeleteRecords(context.Get()), VE_OK);
	context = nullptr;
	other = nullptr;
	Reopen();
	customers = fDB->GetTable(kCustomers);
	context = NewBaseContext("P3");
	EXPECT_EQ(SaveCustomer(customers, context.Get(), 11, "after"), 11);
}

// The number of a record saved in a cancelled transaction or level is never given to a later
// record, by the same process, by one that commits around the cancelled level or saves inside
// it, nor by the next to open the file: reading the old number finds no other record.
TEST_F(EngineRecords, ACancelledRecordsNumberIsNotGivenToALaterRecord)
{
	CDBQzTable* customers = fDB->GetTable(kCustomers);
	struct Case {
		const char* name;
		bool nested; // the cancel is of a level inside a transaction that commits
		bool reopen; // the later record is saved after the file is opened again
		bool inside = false; // the later record is saved in the transaction around the level
	} cases[] = {
		{ "a cancelled transaction", false, false },
		{ "a cancelled level of a committed transaction", true, false },
		{ "a cancelled level, then a save in the transaction around it", true, false, true },
		{ "a cancelled transaction, then the file opened again", false, true },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		auto context = NewBaseContext("P1");
		ASSERT_EQ(SQL("DELETE FROM t1;"), "");
		const sLONG first = SaveCustomer(customers, context.Get(), 1, "kept");
		ASSERT_EQ(context->StartTransaction(), VE_OK);
		if (c.nested) {
			ASSERT_EQ(context->StartTransaction(), VE_OK);
		}
		const sLONG cancelled = SaveCustomer(customers, context.Get(), 2, "cancelled");
		EXPECT_EQ(cancelled, first + 1);
		ASSERT_EQ(context->CancelTransaction(), VE_OK);
		const sLONG inside = c.inside ? SaveCustomer(customers, context.Get(), 3, "later") : -1;
		if (c.nested) {
			ASSERT_EQ(context->ValidateTransaction(), VE_OK);
		}
		if (c.reopen) {
			context = nullptr;
			Reopen();
			customers = fDB->GetTable(kCustomers);
			context = NewBaseContext("P2");
		}
		const sLONG later = c.inside ? inside : SaveCustomer(customers, context.Get(), 3, "later");
		EXPECT_GT(later, cancelled);
		VError err = VE_OK;
		VRefPtr<CDBQzRecord> old = Load(customers, context.Get(), cancelled, false, &err);
		EXPECT_FALSE(old && err == VE_OK) << "the cancelled number reads another record";
		EXPECT_EQ(SQL("SELECT group_concat(f2) FROM (SELECT f2 FROM t1 ORDER BY rowid);"), "kept,later\n");
	}
}

// Inside a transaction the records saved one after another take the numbers one after
// another; any other change of a row on the connection (an insert of its SQL, a deletion of
// the last record) and the transaction's end make the next save look again, so that it takes
// no number another connection gave meanwhile.
TEST_F(EngineRecords, ANumberKnownInATransactionGivesWayToOtherChanges)
{
	auto context = NewBaseContext("P1");
	CDBQzTable* customers = fDB->GetTable(kCustomers);
	ASSERT_EQ(SQL("DELETE FROM t1; DELETE FROM qz_info WHERE key = 'records.1';"), "");
	DBQzConnection* connection = nullptr;
	ASSERT_EQ(context->GetConnection(&connection), VE_OK);
	ASSERT_EQ(context->StartTransaction(), VE_OK);
	std::vector<sLONG> numbers;
	for (sLONG i = 0; i < 3; ++i)
		numbers.push_back(SaveCustomer(customers, context.Get(), i, "a"));
	EXPECT_EQ(numbers, (std::vector<sLONG>{ 0, 1, 2 }));
	ASSERT_EQ(connection->Execute("INSERT INTO main.t1(rowid) VALUES(10);"), VE_OK);
	EXPECT_EQ(SaveCustomer(customers, context.Get(), 3, "past the row of the SQL"), 11);
	ASSERT_EQ(customers->DeleteRecordByNumber(context.Get(), 11), VE_OK);
	EXPECT_EQ(SaveCustomer(customers, context.Get(), 4, "past the deleted last"), 12);
	EXPECT_EQ(SaveCustomer(customers, context.Get(), 5, "and the next"), 13);
	ASSERT_EQ(context->ValidateTransaction(), VE_OK);
	// Between two transactions another connection inserts.
	ASSERT_EQ(SQL("INSERT INTO t1(rowid) VALUES(40);"), "");
	ASSERT_EQ(context->StartTransaction(), VE_OK);
	EXPECT_EQ(SaveCustomer(customers, context.Get(), 6, "past the row of another connection"), 41);
	ASSERT_EQ(context->ValidateTransaction(), VE_OK);
	EXPECT_EQ(SQL("SELECT count(*), count(DISTINCT rowid) FROM t1;"), "8|8\n");
}

// A context's commits may skip the flush to disk: each still reaches the file and the other
// connections, and the next commit that waits flushes them with it. Inside a transaction of
// its own the setting stays (SQLite refuses to change it there): the outer commit decides.
TEST_F(EngineRecords, CommitsWithoutTheirOwnFlushReachTheDiskWithTheNextFlushedOne)
{
	auto context = NewBaseContext("P1");
	CDBQzTable* customers = fDB->GetTable(kCustomers);
	ASSERT_EQ(SQL("DELETE FROM t1;"), "");
	SaveCustomer(customers, context.Get(), 1, "a"); // the log's first write, its header flushed
	sLONG8 start = DBQzFaults::CountSyncs();
	ASSERT_EQ(context->SetFlushEachCommit(false), VE_OK);
	SaveCustomer(customers, context.Get(), 2, "b");
	EXPECT_EQ(DBQzFaults::CountSyncs(), start) << "not flushed";
	EXPECT_EQ(SQL("SELECT count(*) FROM t1;"), "2\n") << "yet committed";
	ASSERT_EQ(context->StartTransaction(), VE_OK);
	EXPECT_EQ(context->SetFlushEachCommit(true), VE_OK) << "left to the outer commit";
	SaveCustomer(customers, context.Get(), 3, "c");
	ASSERT_EQ(context->ValidateTransaction(), VE_OK);
	EXPECT_EQ(DBQzFaults::CountSyncs(), start) << "the transaction committed as set before it";
	ASSERT_EQ(context->SetFlushEachCommit(true), VE_OK);
	SaveCustomer(customers, context.Get(), 4, "d");
	EXPECT_EQ(DBQzFaults::CountSyncs(), start + 1) << "one flush of the log, the commits before it with it";
	EXPECT_EQ(SQL("SELECT count(*) FROM t1;"), "4\n");
}

// Texts are written in UTF-8 by the engine itself: the bytes in the file are those SQLite
// makes of the same UTF-16, unpaired surrogates included, and valid texts read back whole.
TEST_F(EngineRecords, TextsAreStoredAsSQLiteConvertsThem)
{
	auto context = NewBaseContext("P1");
	CDBQzTable* customers = fDB->GetTable(kCustomers);
	struct Case {
		const char* name;
		std::u16string text;
		bool valid;
	} cases[] = {
		{ "empty", u"", true },
		// ASCII runs longer than four units, then others; a shorter text after a longer one.
		{ "ASCII words, then accents", u"Lyon et Marseille \u00e0 S\u00e8te", true },
		{ "seven ASCII, then a pair", u"abcdefg\U0001F600", true },
		{ "ASCII", u"Lyon", true },
		{ "accents", u"\u00e9t\u00e9 \u00e0 S\u00e8te", true },
		{ "three bytes", u"\u6771\u4eac \u20ac", true },
		{ "a pair", u"a\U0001F600b", true },
		{ "a high surrogate last", std::u16string(u"ab") + char16_t(0xD83D), false },
		{ "a lone low surrogate", std::u16string(u"a") + char16_t(0xDE00) + u"b", false },
		{ "a high surrogate before a letter", std::u16string(u"a") + char16_t(0xD800) + u"bc", false },
		{ "a NUL inside", std::u16string(u"a") + char16_t(0) + u"b", true },
	};
	sqlite3* reference = nullptr;
	ASSERT_EQ(sqlite3_open(":memory:", &reference), SQLITE_OK);
	sqlite3_stmt* hex = nullptr;
	ASSERT_EQ(sqlite3_prepare_v2(reference, "SELECT hex(?1)", -1, &hex, nullptr), SQLITE_OK);
	sLONG id = 0;
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		VString text(reinterpret_cast<const UniChar*>(c.text.data()), VIndex(c.text.size()));
		auto record = New(customers, context.Get());
		SetNumber(record.Get(), 1, ++id);
		record->GetFieldValue(2).GetValue()->FromString(text);
		record->TouchField(2);
		ASSERT_EQ(record->Save(), VE_OK);
		sqlite3_reset(hex);
		sqlite3_bind_text16(hex, 1, c.text.data(), int(c.text.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
		ASSERT_EQ(sqlite3_step(hex), SQLITE_ROW);
		std::string expected = reinterpret_cast<const char*>(sqlite3_column_text(hex, 0));
		EXPECT_EQ(SQL("SELECT hex(f2) FROM t1 WHERE rowid = " + std::to_string(record->GetRecordNumber()) + ";"), expected + "\n");
		if (c.valid) {
			auto read = Load(customers, context.Get(), record->GetRecordNumber(), false);
			EXPECT_TRUE(*static_cast<VString*>(read->GetFieldValue(2).GetValue()) == text);
		}
	}
	sqlite3_finalize(hex);
	sqlite3_close(reference);
}

TEST_F(EngineRecords, DatesAreStoredAsTheirXMLText)
{
	// The save formats dates itself: the file must hold what VTime::GetXMLString makes, at
	// the edges of the four-digit years and past them too.
	VTime first, last;
	ASSERT_TRUE(first.FromUTCTime(0, 1, 1, 0, 0, 0, 1));
	ASSERT_TRUE(last.FromUTCTime(9999, 12, 31, 23, 59, 59, 999));
	std::vector<sLONG8> stamps = { first.GetStamp(), last.GetStamp(), last.GetStamp() + 1, -1, -86400000LL * 400,
		std::numeric_limits<sLONG8>::max(), std::numeric_limits<sLONG8>::min() + 1 };
	for (auto [y, mo, d, h, mi, sec, ms] : { std::array<sLONG, 7>{ 2024, 2, 29, 13, 45, 10, 250 }, { 1970, 1, 1, 0, 0, 0, 0 }, { 1999, 12, 31, 23, 59, 59, 999 }, { 10, 10, 10, 1, 2, 3, 4 } }) {
		VTime date;
		ASSERT_TRUE(date.FromUTCTime(y, mo, d, h, mi, sec, ms));
		stamps.push_back(date.GetStamp());
	}
	std::mt19937_64 random(24);
	for (int i = 0; i < 20000; ++i)
		stamps.push_back(sLONG8(random() % uLONG8(last.GetStamp() * 2)) - last.GetStamp() / 2);
	auto xml = [](sLONG8 inStamp) {
		VTime date;
		date.FromStamp(inStamp);
		VString text;
		date.GetXMLString(text);
		return text.ToUTF8();
	};
	for (sLONG8 stamp : stamps) {
		VTime date;
		date.FromStamp(stamp);
		char text[24];
		if (DBQzFormatStoredDate(date, text))
			EXPECT_EQ(std::string(text, sizeof(text)), xml(stamp)) << stamp;
		else
			EXPECT_TRUE(stamp <= 0 || stamp > last.GetStamp()) << stamp;
	}
	// Through saves: the first stamps above and a few of the random ones, in the file.
	auto context = NewBaseContext("P1");
	CDBQzTable* invoices = fDB->GetTable(kInvoices);
	std::string expected;
	for (size_t i = 0; i < 40; ++i) {
		auto record = New(invoices, context.Get());
		static_cast<VTime*>(record->GetFieldValue(8).GetValue())->FromStamp(stamps[i]);
		record->TouchField(8);
		ASSERT_EQ(record->Save(), VE_OK);
		expected += xml(stamps[i]) + "\n";
	}
	EXPECT_EQ(SQL("SELECT f8 FROM t2 ORDER BY rowid"), expected);
}

TEST_F(EngineRecords, ARenewedRecordHoldsNothingOfWhatItWas)
{
	// A record object renewed for the next new record resets what may have changed in it,
	// whatever way its values were changed: what it then writes is what a record just made
	// writes (the field that refuses null empty, the auto-sequence one its own number).
	auto context = NewBaseContext("P1");
	CDBQzTable* invoices = fDB->GetTable(kInvoices);
	constexpr sLONG kSerial = 16;
	auto blank = New(invoices, context.Get());
	ASSERT_EQ(blank->Save(), VE_OK);
	const std::string kColumns = "quote(f1), quote(f2), quote(f3), quote(f4), quote(f5), quote(f6), quote(f7), quote(f8), quote(f9), quote(f10),"
								 " quote(f11), quote(f12), quote(f13), quote(f14), quote(f15), quote(f17)";
	auto row = [&](sLONG inNumber) { return SQL("SELECT " + kColumns + " FROM t2 WHERE rowid = " + std::to_string(inNumber)); };
	const std::string blankRow = row(blank->GetRecordNumber());
	struct Route {
		const char* name;
		std::function<void(CDBQzRecord&)> set;
		bool save; // saved before it is renewed
	};
	auto setAll = [](CDBQzRecord& ioRecord, bool inTouch) {
		for (const KindCase& c : kKindCases) {
			c.set(*ioRecord.GetFieldValue(c.field).GetValue());
			if (inTouch)
				ioRecord.TouchField(c.field);
		}
		ioRecord.GetFieldValue(kSerial).GetValue()->FromLong(-5);
	};
	const Route routes[] = {
		{ "set and touched, saved", [&](CDBQzRecord& r) { setAll(r, true); }, true },
		{ "set and touched, not saved", [&](CDBQzRecord& r) { setAll(r, true); }, false },
		{ "changed without a touch, saved", [&](CDBQzRecord& r) { setAll(r, false); }, true },
		{ "touched only", [](CDBQzRecord& r) { r.TouchField(4); }, false },
		{ "changed through its columns", [](CDBQzRecord& r) {
			 for (const KindCase& c : kKindCases)
				 c.set(*r.GetColumns()[size_t(c.field - 1)].fValue);
		 },
			false },
		{ "loaded", [&](CDBQzRecord& r) {
			 setAll(r, true);
			 ASSERT_EQ(r.Save(), VE_OK);
			 VError err = VE_OK;
			 ErrorOr<VRefPtr<CDBQzRecord>> loadedLoaded = invoices->LoadRecord(context.Get(), r.GetRecordNumber(), false);
			 err = loadedLoaded.GetError();
			 VRefPtr<CDBQzRecord> loaded = loadedLoaded.ValueOr(nullptr);
			 ASSERT_EQ(err, VE_OK);
			 r.TakeContentsFrom(*loaded);
		 },
			true },
	};
	for (const Route& route : routes) {
		SCOPED_TRACE(route.name);
		// Renewed once first, as in a save loop: the record then knows which values it set.
		auto record = New(invoices, context.Get());
		VError err = VE_OK;
		ASSERT_TRUE(invoices->RenewRecord(*record, &err));
		route.set(*record);
		if (route.save) {
			ASSERT_EQ(record->Save(), VE_OK);
		}
		std::vector<uLONG> stamps;
		for (sLONG field = 1; field <= kSerial; ++field)
			stamps.push_back(record->GetFieldStamp(field));
		ASSERT_TRUE(invoices->RenewRecord(*record, &err));
		EXPECT_TRUE(record->IsNew());
		EXPECT_FALSE(record->IsModified());
		for (sLONG field = 1; field <= kSerial; ++field) {
			EXPECT_NE(record->GetFieldStamp(field), stamps[size_t(field - 1)]) << "field " << field;
			if (field != kSerial) {
				EXPECT_EQ(Text(record.Get(), field), "<null>") << "field " << field;
			}
		}
		EXPECT_EQ(Text(record.Get(), kSerial), std::to_string(record->GetSequenceNumber()));
		ASSERT_EQ(record->Save(), VE_OK);
		EXPECT_EQ(row(record->GetRecordNumber()), blankRow);
		EXPECT_EQ(SQL("SELECT f16 FROM t2 WHERE rowid = " + std::to_string(record->GetRecordNumber())), Text(record.Get(), kSerial) + "\n");
	}
}

TEST_F(EngineRecords, ARenewedRecordLeavesTheTextsItSharedAsTheyWere)
{
	// Texts set from strings that live on, short and long: renewed, the record reads none of
	// them, and its field written in place writes its own text and leaves the strings be.
	auto context = NewBaseContext("P1");
	CDBQzTable* invoices = fDB->GetTable(kInvoices);
	constexpr sLONG kTextField = 10;
	const VString shortText("Customer"), longText(std::string(1000, 'x').c_str());
	for (const VString* text : { &shortText, &longText }) {
		auto record = New(invoices, context.Get());
		VError err = VE_OK;
		ASSERT_TRUE(invoices->RenewRecord(*record, &err));
		record->GetFieldValue(kTextField).GetValue()->FromString(*text);
		record->TouchField(kTextField);
		ASSERT_EQ(record->Save(), VE_OK);
		ASSERT_TRUE(invoices->RenewRecord(*record, &err));
		EXPECT_EQ(Text(record.Get(), kTextField), "<null>");
		auto& value = static_cast<VString&>(*record->GetFieldValue(kTextField).GetValue());
		EXPECT_TRUE(value.IsEmpty());
		value.AppendUniChars(u"own", 3);
		value.SetNull(false);
		record->TouchField(kTextField);
		ASSERT_EQ(record->Save(), VE_OK);
		EXPECT_EQ(SQL("SELECT f10 FROM t2 WHERE rowid = " + std::to_string(record->GetRecordNumber())), "own\n");
		EXPECT_EQ(VString::GetBufferRefCount(text->GetCPointer()), 1);
	}
	EXPECT_EQ(shortText, "Customer");
	EXPECT_EQ(longText.GetLength(), 1000);
	EXPECT_EQ(longText.GetUniChar(1000), u'x');
}

TEST_F(EngineRecords, ARenewedRecordWritesEachTextAsItIsNow)
{
	// One record renewed and saved again and again (a save loop), its text set from a shared
	// string, a part of its buffer, its own buffer written in place, or a buffer another string
	// shared and let go: each row holds the text as it was at the save, whatever the saves
	// before bound.
	auto context = NewBaseContext("P1");
	CDBQzTable* invoices = fDB->GetTable(kInvoices);
	constexpr sLONG kTextField = 10;
	const VString customer("Customer"), accented("Été €\U0001F600");
	std::optional<VString> passing;
	auto setOwn = [](VString& ioValue, std::u16string_view inText) {
		ASSERT_TRUE(ioValue.IsEmpty());
		ioValue.AppendUniChars(inText.data(), VIndex(inText.size()));
	};
	struct Step {
		const char* name;
		std::function<void(VString&)> set;
		const char* stored;
	};
	const Step steps[] = {
		{ "a shared text", [&](VString& v) { v = customer; }, "Customer" },
		{ "the same shared text", [&](VString& v) { v = customer; }, "Customer" },
		{ "a shorter text of its buffer", [&](VString& v) { v.AssignBuffer(customer.GetCPointer(), 4); }, "Cust" },
		{ "the shared text again", [&](VString& v) { v = customer; }, "Customer" },
		{ "a shared text beyond ASCII", [&](VString& v) { v = accented; }, "Été €\U0001F600" },
		{ "the same text beyond ASCII", [&](VString& v) { v = accented; }, "Été €\U0001F600" },
		{ "its own text written in place", [&](VString& v) { setOwn(v, u"Vendor"); }, "Vendor" },
		{ "its own buffer written again, as long", [&](VString& v) { setOwn(v, u"Dealer"); }, "Dealer" },
		{ "a text shared with a string that goes", [&](VString& v) { v = passing.emplace("Passing!"); }, "Passing!" },
		{ "its buffer then written in place, as long", [&](VString& v) {
			 passing.reset();
			 setOwn(v, u"Replaced");
		 },
			"Replaced" },
	};
	{
		auto record = New(invoices, context.Get());
		for (const Step& step : steps) {
			SCOPED_TRACE(step.name);
			VError err = VE_OK;
			ASSERT_TRUE(invoices->RenewRecord(*record, &err));
			auto& value = static_cast<VString&>(*record->GetFieldValue(kTextField).GetValue());
			step.set(value);
			value.SetNull(false);
			record->TouchField(kTextField);
			ASSERT_EQ(record->Save(), VE_OK);
			EXPECT_EQ(SQL("SELECT f10 FROM t2 WHERE rowid = " + std::to_string(record->GetRecordNumber())), std::string(step.stored) + "\n");
		}
	}
	// Nothing holds the shared texts once the context is gone.
	context = nullptr;
	EXPECT_EQ(VString::GetBufferRefCount(customer.GetCPointer()), 1);
	EXPECT_EQ(VString::GetBufferRefCount(accented.GetCPointer()), 1);
}

TEST_F(EngineRecords, ACancelSetsBackOnlyTheRecordsARenewedObjectStillIs)
{
	// One record object saved, renewed and saved again inside a transaction (a save loop): the
	// cancel leaves the records it was before alone (their numbers are gone with the rows) and
	// makes the record it is now new again, with the values it is to write.
	auto context = NewBaseContext("P1");
	CDBQzTable* customers = fDB->GetTable(kCustomers);
	for (bool savedLast : { true, false }) {
		SCOPED_TRACE(savedLast ? "the last record saved" : "the last record not saved");
		ASSERT_EQ(context->StartTransaction(), VE_OK);
		auto record = New(customers, context.Get());
		sLONG8 drawn = 0; // the sequence number of the last record it is
		for (sLONG id = 1; id <= 3; ++id) {
			VError err = VE_OK;
			if (id > 1) {
				ASSERT_TRUE(customers->RenewRecord(*record, &err));
			}
			drawn = record->GetSequenceNumber();
			SetNumber(record.Get(), 1, id);
			if (id < 3 || savedLast) {
				ASSERT_EQ(record->Save(), VE_OK);
			}
		}
		// Another object's save after them is set back too.
		auto other = New(customers, context.Get());
		SetText(other.Get(), 2, "other");
		ASSERT_EQ(other->Save(), VE_OK);
		ASSERT_EQ(context->CancelTransaction(), VE_OK);
		EXPECT_EQ(SQL("SELECT count(*) FROM t1"), "0\n");
		EXPECT_TRUE(record->IsNew());
		EXPECT_EQ(record->GetSequenceNumber(), drawn);
		EXPECT_EQ(Text(record.Get(), 1), "3");
		EXPECT_TRUE(other->IsNew());
		ASSERT_EQ(record->Save(), VE_OK);
		EXPECT_EQ(SQL("SELECT f1, quote(f2) FROM t1"), "3|NULL\n");
		ASSERT_EQ(customers->DeleteRecord(record.Get()), VE_OK);
	}
}

TEST_F(EngineRecords, UniqueIndexRefusesADuplicateAndTheRecordStaysNew)
{
	auto context = NewBaseContext("P1");
	CDBQzTable* customers = fDB->GetTable(kCustomers);
	SaveCustomer(customers, context.Get(), 7, "Ann");
	auto record = New(customers, context.Get());
	SetNumber(record.Get(), 1, 7);
	EXPECT_EQ(record->Save(), VE_DBQZ_DUPLICATE_KEY);
	EXPECT_TRUE(record->IsNew());
	EXPECT_TRUE(record->IsFieldModified(1));
	SetNumber(record.Get(), 1, 8);
	ASSERT_EQ(record->Save(), VE_OK);
	EXPECT_EQ(record->GetRecordNumber(), 1);
	EXPECT_EQ(SQL("SELECT rowid, f1 FROM t1 ORDER BY rowid"), "0|7\n1|8\n");
}

// A field declared unique keeps its values unique without an index of its own: a duplicate is
// refused as a unique index refuses it, in a save of its own or inside a transaction, while
// a record keeps its own value, nulls never clash and an empty value counts as a value.
TEST_F(EngineRecords, UniqueFieldsWithoutAnIndexRefuseDuplicatesToo)
{
	CDBQzTable* customers = fDB->GetTable(kCustomers);
	const sLONG badge = qztest::NewField(customers, "Badge", qztest::Def(DBK_STRING, 20, DBF_UNIQUE))->GetNumber();
	const sLONG rank = qztest::NewField(customers, "Rank", qztest::Def(DBK_LONG8, 0, DBF_UNIQUE))->GetNumber();
	const sLONG code = qztest::NewField(customers, "Code", qztest::Def(DBK_STRING, 20, DBF_UNIQUE | DBF_NEVER_NULL))->GetNumber();
	auto context = NewBaseContext("P1");
	auto save = [&](sLONG inID, const char* inBadge, sLONG8 inRank, const char* inCode) {
		auto record = New(customers, context.Get());
		SetNumber(record.Get(), 1, inID);
		if (inBadge)
			SetText(record.Get(), badge, inBadge);
		if (inRank)
			SetNumber(record.Get(), rank, inRank);
		if (inCode)
			SetText(record.Get(), code, inCode);
		VError err = record->Save();
		EXPECT_EQ(record->IsNew(), err != VE_OK);
		return err;
	};
	ASSERT_EQ(save(1, "Red", 10, "a"), VE_OK);
	EXPECT_EQ(save(2, "Red", 0, "b"), VE_DBQZ_DUPLICATE_KEY);
	EXPECT_EQ(save(2, "Blue", 10, "b"), VE_DBQZ_DUPLICATE_KEY);
	EXPECT_EQ(save(2, "Blue", 20, "a"), VE_DBQZ_DUPLICATE_KEY);
	ASSERT_EQ(save(2, "Blue", 20, "b"), VE_OK);
	ASSERT_EQ(save(3, nullptr, 0, "c"), VE_OK);
	ASSERT_EQ(save(4, nullptr, 0, nullptr), VE_OK) << "no badge and no rank: nulls; the code written empty";
	EXPECT_EQ(save(5, nullptr, 0, nullptr), VE_DBQZ_DUPLICATE_KEY) << "a second empty code";

	// Saving a record again with its own value; changing it to another record's.
	auto first = Load(customers, context.Get(), 0);
	SetText(first.Get(), badge, "Red");
	EXPECT_EQ(first->Save(), VE_OK);
	SetText(first.Get(), badge, "Blue");
	EXPECT_EQ(first->Save(), VE_DBQZ_DUPLICATE_KEY);
	SetText(first.Get(), badge, "Green");
	EXPECT_EQ(first->Save(), VE_OK);

	// Inside a transaction a record it saved counts; the refusal leaves the transaction going.
	ASSERT_EQ(context->StartTransaction(), VE_OK);
	ASSERT_EQ(save(6, "Gold", 60, "g"), VE_OK);
	EXPECT_EQ(save(7, "Gold", 70, "h"), VE_DBQZ_DUPLICATE_KEY);
	ASSERT_EQ(save(7, "Silver", 70, "h"), VE_OK);
	ASSERT_EQ(context->ValidateTransaction(), VE_OK);

	const std::string b = "f" + std::to_string(badge), r = "f" + std::to_string(rank), c = "f" + std::to_string(code);
	EXPECT_EQ(SQL("SELECT group_concat(f1 || ':' || ifnull(" + b + ", '-') || ':' || ifnull(" + r + ", '-') || ':' || " + c + ", ' ') FROM (SELECT * FROM t1 ORDER BY rowid);"),
		"1:Green:10:a 2:Blue:20:b 3:-:-:c 4:-:-: 6:Gold:60:g 7:Silver:70:h\n");
}

TEST_F(EngineRecords, RecordLocksBetweenBaseContexts)
{
	auto a = NewBaseContext("Process A");
	auto b = NewBaseContext("Process B");
	struct ProcessData : IRefCountable {};
	VRefPtr<IRefCountable> extra(new ProcessData, false);
	a->SetExtraData(extra.Get());
	CDBQzTable* customers = fDB->GetTable(kCustomers);
	for (sLONG id = 1; id <= 3; ++id)
		SaveCustomer(customers, a.Get(), id, "c");

	auto held = Load(customers, a.Get(), 2);
	EXPECT_FALSE(held->IsReadOnly());
	auto refused = Load(customers, b.Get(), 2);
	EXPECT_TRUE(refused->IsReadOnly());
	SetText(refused.Get(), 2, "B was here");
	EXPECT_EQ(refused->Save(), VE_DBQZ_RECORD_READ_ONLY);
	EXPECT_EQ(customers->DeleteRecord(refused.Get()), VE_DBQZ_RECORD_READ_ONLY);
	DBQzLockHolder holder;
	ASSERT_TRUE(customers->GetLockHolder(2, holder));
	EXPECT_EQ(holder.fTaskName.ToUTF8(), "Process A");
	EXPECT_EQ(holder.fExtraData.Get(), extra.Get());
	// The holder may load its record again; each load gives its take back.
	auto again = Load(customers, a.Get(), 2);
	EXPECT_FALSE(again->IsReadOnly());
	again = nullptr;
	EXPECT_TRUE(Load(customers, b.Get(), 2)->IsReadOnly());

	held = nullptr; // unloading gives the lock back
	auto taken = Load(customers, b.Get(), 2);
	EXPECT_FALSE(taken->IsReadOnly());
	ASSERT_TRUE(customers->GetLockHolder(2, holder));
	EXPECT_EQ(holder.fTaskName.ToUTF8(), "Process B");
	taken->Unlock();
	EXPECT_TRUE(taken->IsReadOnly());
	EXPECT_FALSE(customers->GetLockHolder(2, holder));

	// Closing a context gives back every lock it holds; its records become read-only.
	auto first = Load(customers, a.Get(), 0);
	auto second = Load(customers, a.Get(), 1);
	a->Close();
	EXPECT_TRUE(first->IsReadOnly());
	EXPECT_EQ(first->Save(), VE_OK); // nothing changed: nothing to write
	SetText(first.Get(), 2, "late");
	EXPECT_EQ(first->Save(), VE_DBQZ_RECORD_READ_ONLY);
	EXPECT_FALSE(Load(customers, b.Get(), 1)->IsReadOnly());
	// A closed context opens its connection again on next use.
	EXPECT_FALSE(Load(customers, a.Get(), 0)->IsReadOnly());
}

TEST_F(EngineRecords, ReadOnlyLoadsAndReadOnlyFiles)
{
	auto context = NewBaseContext("P1");
	SaveCustomer(fDB->GetTable(kCustomers), context.Get(), 1, "Ann");
	auto readOnly = Load(fDB->GetTable(kCustomers), context.Get(), 0, false);
	EXPECT_TRUE(readOnly->IsReadOnly());
	DBQzLockHolder holder;
	EXPECT_FALSE(fDB->GetTable(kCustomers)->GetLockHolder(0, holder));
	readOnly = nullptr;
	context = nullptr;

	Reopen(true);
	context = NewBaseContext("P1");
	CDBQzTable* customers = fDB->GetTable(kCustomers);
	auto record = Load(customers, context.Get(), 0);
	EXPECT_EQ(Text(record.Get(), 2), "Ann");
	SetText(record.Get(), 2, "Anne");
	EXPECT_EQ(record->Save(), VE_DBQZ_READ_ONLY);
	EXPECT_EQ(customers->DeleteRecord(record.Get()), VE_DBQZ_READ_ONLY);
	EXPECT_EQ(customers->NewRecord(context.Get()).GetError(), VE_DBQZ_READ_ONLY);
}

TEST_F(EngineRecords, SequenceNumbersNeverRepeat)
{
	auto a = NewBaseContext("P1");
	auto b = NewBaseContext("P2");
	CDBQzTable* invoices = fDB->GetTable(kInvoices);
	auto first = New(invoices, a.Get());
	auto second = New(invoices, b.Get());
	auto unsaved = New(invoices, a.Get());
	EXPECT_EQ(Text(first.Get(), 16), "1");
	EXPECT_EQ(Text(second.Get(), 16), "2");
	EXPECT_EQ(Text(unsaved.Get(), 16), "3");
	// Saved out of order: the file keeps the highest.
	ASSERT_EQ(second->Save(), VE_OK);
	ASSERT_EQ(first->Save(), VE_OK);
	EXPECT_EQ(SQL("SELECT value FROM qz_info WHERE key = 'sequence.2'"), "3\n");
	unsaved = nullptr; // a gap
	first = second = nullptr;
	a = b = nullptr;
	Reopen();
	a = NewBaseContext("P1");
	auto next = New(fDB->GetTable(kInvoices), a.Get());
	EXPECT_EQ(Text(next.Get(), 16), "3");
	ASSERT_EQ(next->Save(), VE_OK);
	EXPECT_EQ(SQL("SELECT f16 FROM t2 ORDER BY f16"), "1\n2\n3\n");
}

TEST_F(EngineRecords, DeleteTakesTheSubrecords)
{
	auto context = NewBaseContext("P1");
	CDBQzTable* invoices = fDB->GetTable(kInvoices);
	CDBQzTable* lines = fDB->GetTable(kLines);
	for (int i = 0; i < 2; ++i) {
		auto invoice = New(invoices, context.Get());
		ASSERT_EQ(invoice->Save(), VE_OK);
		for (int j = 0; j < 2; ++j) {
			auto line = New(lines, context.Get());
			SetNumber(line.Get(), 1, invoice->GetRecordNumber());
			SetNumber(line.Get(), 2, j);
			ASSERT_EQ(line->Save(), VE_OK);
		}
	}
	auto doomed = Load(invoices, context.Get(), 0);
	ASSERT_EQ(invoices->DeleteRecord(doomed.Get()), VE_OK);
	EXPECT_EQ(doomed->GetRecordNumber(), kDBQzNoRecord);
	EXPECT_EQ(doomed->Save(), VE_DBQZ_RECORD_NOT_FOUND);
	DBQzLockHolder holder;
	EXPECT_FALSE(invoices->GetLockHolder(0, holder));
	EXPECT_EQ(SQL("SELECT rowid FROM t2; SELECT f1, f2 FROM t3 ORDER BY rowid"), "1\n1|0.0\n1|1.0\n");
	VError err = VE_OK;
	EXPECT_EQ(Load(invoices, context.Get(), 0, true, &err), nullptr);
	EXPECT_EQ(err, VE_DBQZ_RECORD_NOT_FOUND);
	auto fresh = New(invoices, context.Get());
	EXPECT_EQ(invoices->DeleteRecord(fresh.Get()), VE_DBQZ_RECORD_NOT_FOUND);
	EXPECT_EQ(lines->DeleteRecord(Load(invoices, context.Get(), 1).Get()), VE_DBQZ_INVALID_ARGUMENT);
}

TEST_F(EngineRecords, LockTableAgreesWithAModel)
{
	// Random takes and give-backs by three contexts over keys that crowd a few tables, the
	// record numbers dense and sparse, so that probe runs wrap and removals shift entries:
	// after each step every key answers as a plain map of (holder, count) does.
	VRefPtr<CDBQzBaseContext> contexts[] = { NewBaseContext("A"), NewBaseContext("B"), NewBaseContext("C") };
	DBQzRecordLocks locks;
	std::map<std::pair<sLONG, sLONG>, std::pair<CDBQzBaseContext*, sLONG>> model;
	std::mt19937 random(7);
	auto someKey = [&random]() {
		sLONG table = sLONG(random() % 3) + 1;
		sLONG record = random() % 2 ? sLONG(random() % 600) : sLONG(random() % 4) * 0x10000000 + sLONG(random() % 3);
		return std::make_pair(table, record);
	};
	std::deque<std::pair<sLONG, sLONG>> batch;
	for (int step = 0; step < 40000; ++step) {
		auto key = someKey();
		CDBQzBaseContext* context = contexts[random() % 3].Get();
		auto found = model.find(key);
		switch (random() % 8) {
			case 0:
			case 1:
			case 2: {
				sLONG takes = sLONG(random() % 2) + 1;
				bool free = found == model.end() || found->second.first == context;
				ASSERT_EQ(locks.Lock(key.first, key.second, context, takes), free) << step;
				if (free) {
					auto& entry = model[key];
					entry = { context, entry.second + takes };
				}
				break;
			}
			case 3:
			case 4:
				locks.Unlock(key.first, key.second, context);
				if (found != model.end() && found->second.first == context && --found->second.second <= 0)
					model.erase(found);
				break;
			case 5:
				batch.push_back(key);
				if (batch.size() == 20) {
					locks.UnlockEach(batch, context);
					for (auto& one : batch) {
						auto held = model.find(one);
						if (held != model.end() && held->second.first == context && --held->second.second <= 0)
							model.erase(held);
					}
					batch.clear();
				}
				break;
			case 6:
				if (random() % 200 == 0) {
					locks.ReleaseAll(context);
					std::erase_if(model, [context](const auto& inEntry) { return inEntry.second.first == context; });
				}
				break;
			default: {
				bool heldByAnother = found != model.end() && found->second.first != context;
				ASSERT_EQ(locks.IsHeldByAnother(key.first, key.second, context), heldByAnother) << step;
				break;
			}
		}
	}
	// Every key of the model, and keys never taken, through the holder query too.
	for (auto& [key, entry] : model) {
		ASSERT_TRUE(locks.IsHeldByAnother(key.first, key.second, nullptr));
		DBQzLockHolder holder;
		ASSERT_TRUE(locks.GetHolder(key.first, key.second, holder));
	}
	for (int i = 0; i < 2000; ++i) {
		auto key = someKey();
		EXPECT_EQ(locks.IsHeldByAnother(key.first, key.second, nullptr), model.count(key) != 0);
	}
	for (auto& context : contexts)
		locks.ReleaseAll(context.Get());
	for (auto& [key, entry] : model)
		EXPECT_FALSE(locks.IsHeldByAnother(key.first, key.second, nullptr));
}

TEST_F(EngineRecords, CloneHoldsNoLock)
{
	auto context = NewBaseContext("P1");
	CDBQzTable* customers = fDB->GetTable(kCustomers);
	SaveCustomer(customers, context.Get(), 1, "Ann");
	auto record = Load(customers, context.Get(), 0);
	SetText(record.Get(), 2, "Anne");
	VRefPtr<CDBQzRecord> copy(record->Clone(), false);
	EXPECT_TRUE(copy->IsReadOnly());
	EXPECT_EQ(copy->GetRecordNumber(), 0);
	EXPECT_EQ(Text(copy.Get(), 2), "Anne");
	EXPECT_TRUE(copy->IsFieldModified(2));
	SetText(copy.Get(), 2, "Other");
	EXPECT_EQ(Text(record.Get(), 2), "Anne");
	copy = nullptr;
	DBQzLockHolder holder;
	EXPECT_TRUE(customers->GetLockHolder(0, holder)); // the copy's end leaves the lock alone
}

// Every SQLite call of a record operation fails in turn: the operation ends in a clean
// error and leaves the file and the record as they were, or succeeds; the file passes the
// integrity check and the context goes on.
TEST_F(EngineRecords, FaultsInRecordOperations)
{
	auto context = NewBaseContext("P1");
	CDBQzTable* customers = fDB->GetTable(kCustomers);
	for (sLONG id = 1; id <= 3; ++id)
		SaveCustomer(customers, context.Get(), id, "c");
	struct Operation {
		const char* name;
		std::function<VError(CDBQzBaseContext*)> run;
	};
	sLONG8 nextID = 100;
	const Operation operations[] = {
		{ "load", [&](CDBQzBaseContext* c) { return customers->LoadRecord(c, 1, true).GetError(); } },
		{ "new and save", [&](CDBQzBaseContext* c) -> VError {
			 VRefPtr<CDBQzRecord> r = QZ_TRY(customers->NewRecord(c));
			 SetNumber(r.Get(), 1, nextID);
			 VError err = r->Save();
			 if (err != VE_OK) {
				 EXPECT_TRUE(r->IsNew() && r->IsModified());
			 }
			 return err;
		 } },
		{ "update", [&](CDBQzBaseContext* c) {
			 VError err = VE_OK;
			 ErrorOr<VRefPtr<CDBQzRecord>> rLoaded = customers->LoadRecord(c, 1, true);
			 err = rLoaded.GetError();
			 VRefPtr<CDBQzRecord> r = rLoaded.ValueOr(nullptr);
			 if (err != VE_OK)
				 return err;
			 SetText(r.Get(), 2, std::to_string(nextID).c_str());
			 err = r->Save();
			 if (err != VE_OK) {
				 EXPECT_TRUE(r->IsFieldModified(2));
			 }
			 return err;
		 } },
		{ "delete", nullptr }, // run below: it arms the fault once its record is loaded
	};
	for (auto& operation : operations) {
		sLONG8 failures = 0;
		for (sLONG8 n = 1; n <= 200; ++n) {
			SCOPED_TRACE(std::string(operation.name) + " at " + std::to_string(n));
			nextID++;
			std::string before = SQL("SELECT rowid, f1, f2 FROM t1 ORDER BY rowid");
			VError err = VE_OK;
			if (!operation.run) {
				sLONG number = SaveCustomer(customers, context.Get(), sLONG(nextID) + 100000, "doomed");
				ErrorOr<VRefPtr<CDBQzRecord>> rLoaded = customers->LoadRecord(context.Get(), number, true);
				err = rLoaded.GetError();
				VRefPtr<CDBQzRecord> r = rLoaded.ValueOr(nullptr);
				ASSERT_EQ(err, VE_OK);
				before = SQL("SELECT rowid, f1, f2 FROM t1 ORDER BY rowid");
				DBQzFaults::Arm(DBQzFaults::Kind::kCallFails, n);
				err = customers->DeleteRecord(r.Get());
				if (err != VE_OK) {
					EXPECT_EQ(r->GetRecordNumber(), number);
				}
			} else {
				DBQzFaults::Arm(DBQzFaults::Kind::kCallFails, n);
				err = operation.run(context.Get());
			}
			bool fired = DBQzFaults::HasFired();
			DBQzFaults::Disarm();
			if (err != VE_OK) {
				failures++;
				EXPECT_TRUE(fired) << err;
				EXPECT_EQ(SQL("SELECT rowid, f1, f2 FROM t1 ORDER BY rowid"), before);
			}
			EXPECT_EQ(SQL("PRAGMA integrity_check"), "ok\n");
			// The context goes on.
			ErrorOr<VRefPtr<CDBQzRecord>> probeLoaded = customers->LoadRecord(context.Get(), 0, true);
			err = probeLoaded.GetError();
			VRefPtr<CDBQzRecord> probe = probeLoaded.ValueOr(nullptr);
			ASSERT_EQ(err, VE_OK);
			EXPECT_FALSE(probe->IsReadOnly());
			if (!fired)
				break;
			ASSERT_LT(n, 200);
		}
		EXPECT_GT(failures, 0) << operation.name;
	}
}

// Inside a transaction each save is one statement: a refused one leaves no row of it (nor
// half of an update), the record as it was, and the transaction going on to commit the others.
TEST_F(EngineRecords, RefusedSavesInsideATransactionLeaveNoTraceAndItGoesOn)
{
	auto context = NewBaseContext("P1");
	CDBQzTable* customers = fDB->GetTable(kCustomers);
	SaveCustomer(customers, context.Get(), 1, "Ann");
	SaveCustomer(customers, context.Get(), 2, "Bob");
	struct Case {
		const char* name;
		std::function<VError(CDBQzRecord*)> save; // the second save of the transaction
		bool isNew;
	};
	auto withFault = [](CDBQzRecord* inRecord) {
		DBQzFaults::Arm(DBQzFaults::Kind::kCallFails, 1);
		VError err = inRecord->Save();
		DBQzFaults::Disarm();
		return err;
	};
	const Case cases[] = {
		{ "a duplicate inserted", [](CDBQzRecord* r) { SetNumber(r, 1, 1); return r->Save(); }, true },
		{ "a duplicate updated", [](CDBQzRecord* r) { SetNumber(r, 1, 1); SetText(r, 2, "changed"); return r->Save(); }, false },
		{ "an insert whose statement fails", [&](CDBQzRecord* r) { SetNumber(r, 1, 50); return withFault(r); }, true },
		{ "an update whose statement fails", [&](CDBQzRecord* r) { SetText(r, 2, "changed"); return withFault(r); }, false },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		std::string before = SQL("SELECT rowid, f1, f2 FROM t1 ORDER BY rowid");
		ASSERT_EQ(context->StartTransaction(), VE_OK);
		sLONG made = SaveCustomer(customers, context.Get(), 10, "in the transaction");
		VRefPtr<CDBQzRecord> record = c.isNew ? New(customers, context.Get()) : Load(customers, context.Get(), 1);
		EXPECT_NE(c.save(record.Get()), VE_OK);
		EXPECT_EQ(record->IsNew(), c.isNew);
		EXPECT_TRUE(record->IsModified()) << "what it had to write is still to write";
		EXPECT_NE(context->GetTransactionStatus(), VE_OK);
		SaveCustomer(customers, context.Get(), 11, "after the refusal");
		ASSERT_EQ(context->ValidateTransaction(), VE_OK);
		EXPECT_EQ(SQL("SELECT f1, f2 FROM t1 WHERE f1 >= 10 ORDER BY f1"), "10|in the transaction\n11|after the refusal\n");
		EXPECT_EQ(SQL("SELECT f1, f2 FROM t1 WHERE rowid = 1"), "2|Bob\n") << "the update left no trace";
		EXPECT_EQ(SQL("SELECT count(*) FROM t1"), "4\n") << "the refused insert left no row";
		EXPECT_EQ(SQL("PRAGMA integrity_check"), "ok\n");
		VRefPtr<CDBQzRecord> doomed = Load(customers, context.Get(), made);
		ASSERT_EQ(customers->DeleteRecord(doomed.Get()), VE_OK);
		doomed = Load(customers, context.Get(), made + 1);
		ASSERT_EQ(customers->DeleteRecord(doomed.Get()), VE_OK);
		record = nullptr;
		doomed = nullptr;
		EXPECT_EQ(SQL("SELECT rowid, f1, f2 FROM t1 ORDER BY rowid"), before);
	}
}

// A save loop inside a transaction (one record renewed, its INSERT kept): each save makes one
// SQLite call that can fail, its step, counted once; failing, it leaves no row and the record
// new with its values still to write, and the loop goes on.
TEST_F(EngineRecords, ASaveLoopsInsertIsOneCallThatMayFail)
{
	auto context = NewBaseContext("P1");
	CDBQzTable* invoices = fDB->GetTable(kInvoices);
	ASSERT_EQ(context->StartTransaction(), VE_OK);
	auto record = New(invoices, context.Get());
	auto saveNext = [&](sLONG8 inBig, bool inFails) {
		VError err = VE_OK;
		ASSERT_TRUE(invoices->RenewRecord(*record, &err));
		SetNumber(record.Get(), 5, inBig);
		DBQzFaults::Arm(DBQzFaults::Kind::kCallFails, inFails ? 1 : 1'000'000);
		err = record->Save();
		sLONG8 counted = DBQzFaults::GetCount();
		DBQzFaults::Disarm();
		EXPECT_EQ(counted, 1);
		EXPECT_EQ(err != VE_OK, inFails);
		EXPECT_EQ(record->IsNew(), inFails);
		EXPECT_EQ(record->IsModified(), inFails);
	};
	// The first saves prepare and keep the statement.
	SetNumber(record.Get(), 5, 1);
	ASSERT_EQ(record->Save(), VE_OK);
	for (sLONG8 big : { 2, 3 }) {
		VError err = VE_OK;
		ASSERT_TRUE(invoices->RenewRecord(*record, &err));
		SetNumber(record.Get(), 5, big);
		ASSERT_EQ(record->Save(), VE_OK);
	}
	saveNext(10, false);
	saveNext(11, true);
	saveNext(12, false);
	ASSERT_EQ(context->ValidateTransaction(), VE_OK);
	EXPECT_EQ(SQL("SELECT group_concat(f5) FROM (SELECT f5 FROM t2 ORDER BY rowid)"), "1,2,3,10,12\n");
}

// A full disk while a save inside a transaction writes a large value: the save fails, no row
// of it is ever in the file, the file stays sound, and the context goes on.
TEST_F(EngineRecords, FullDiskDuringASaveInsideATransaction)
{
	auto context = NewBaseContext("P1");
	CDBQzTable* invoices = fDB->GetTable(kInvoices);
	std::vector<uBYTE> bytes(1 << 20, 0x5A); // past the connection's page cache: written at once
	// The nth write of the file layer fails; 0: none does.
	for (sLONG8 n : { 1, 2, 5, 20, 0 }) {
		SCOPED_TRACE("write " + std::to_string(n));
		ASSERT_EQ(context->StartTransaction(), VE_OK);
		auto first = New(invoices, context.Get());
		SetText(first.Get(), 10, "first");
		ASSERT_EQ(first->Save(), VE_OK);
		auto large = New(invoices, context.Get());
		SetText(large.Get(), 10, "large");
		auto& blob = static_cast<VBlob&>(*large->GetFieldValue(14).GetValue());
		ASSERT_EQ(blob.PutData(bytes.data(), bytes.size(), 0), VE_OK);
		blob.SetNull(false);
		large->TouchField(14);
		DBQzFaults::Arm(DBQzFaults::Kind::kDiskFull, n > 0 ? n : 1'000'000'000);
		VError err = large->Save();
		bool fired = DBQzFaults::HasFired();
		DBQzFaults::Disarm();
		EXPECT_EQ(fired, n > 0);
		if (n == 0) {
			ASSERT_EQ(err, VE_OK);
			ASSERT_EQ(context->ValidateTransaction(), VE_OK);
			EXPECT_EQ(SQL("SELECT f10, length(f14) FROM t2 ORDER BY rowid"), "first|\nlarge|1048576\n");
			break;
		}
		EXPECT_EQ(err, VE_DBQZ_DISK_FULL);
		EXPECT_TRUE(large->IsNew());
		EXPECT_EQ(context->GetTransactionStatus(), VE_DBQZ_DISK_FULL);
		// A save after the failure belongs to the transaction or is refused: when SQLite gave
		// the transaction up, it must not commit on its own and outlive the cancel.
		auto after = New(invoices, context.Get());
		SetText(after.Get(), 10, "after");
		VError afterErr = after->Save();
		EXPECT_TRUE(afterErr == VE_OK || afterErr == VE_DBQZ_DISK_FULL) << afterErr;
		// SQLite may give the whole transaction up: whatever validation answers, the large
		// record is not in the file, and the first is there only when it committed.
		bool committed = context->ValidateTransaction() == VE_OK;
		if (!committed) {
			(void)context->CancelTransaction();
		}
		EXPECT_EQ(context->GetTransactionLevel(), 0);
		EXPECT_EQ(SQL("SELECT count(*) FROM t2 WHERE f10 = 'large'"), "0\n");
		EXPECT_EQ(SQL("SELECT count(*) FROM t2 WHERE f10 = 'first'"), committed ? "1\n" : "0\n");
		EXPECT_EQ(SQL("SELECT count(*) FROM t2 WHERE f10 = 'after'"), committed && afterErr == VE_OK ? "1\n" : "0\n");
		EXPECT_EQ(SQL("PRAGMA integrity_check"), "ok\n");
		EXPECT_EQ(SQL("DELETE FROM t2; SELECT count(*) FROM t2"), "0\n");
	}
}

// The numbers a transaction gave stay given however it ends: cancelled after a full disk made
// SQLite give it up, left open when its process closes, or cancelled after a failed commit.
// The next record, in this process or after reopening, takes a later number.
TEST_F(EngineRecords, NumbersOfATransactionEndedByAFailureAreNotGivenAgain)
{
	CDBQzTable* invoices = fDB->GetTable(kInvoices);
	std::vector<uBYTE> bytes(1 << 20, 0x5A);
	enum class End { kCancelAfterFullDisk, kClosedOpen, kCancelAfterFailedCommit };
	for (End end : { End::kCancelAfterFullDisk, End::kClosedOpen, End::kCancelAfterFailedCommit }) {
		SCOPED_TRACE(int(end));
		ASSERT_EQ(SQL("DELETE FROM t2; DELETE FROM qz_info WHERE key = 'records.2';"), "");
		auto context = NewBaseContext("P1");
		ASSERT_EQ(context->StartTransaction(), VE_OK);
		auto first = New(invoices, context.Get());
		SetText(first.Get(), 10, "first");
		ASSERT_EQ(first->Save(), VE_OK);
		const sLONG given = first->GetRecordNumber();
		if (end == End::kCancelAfterFullDisk) {
			auto large = New(invoices, context.Get());
			auto& blob = static_cast<VBlob&>(*large->GetFieldValue(14).GetValue());
			ASSERT_EQ(blob.PutData(bytes.data(), bytes.size(), 0), VE_OK);
			blob.SetNull(false);
			large->TouchField(14);
			DBQzFaults::Arm(DBQzFaults::Kind::kDiskFull, 1);
			EXPECT_NE(large->Save(), VE_OK);
			DBQzFaults::Disarm();
			(void)context->CancelTransaction();
		} else if (end == End::kCancelAfterFailedCommit) {
			DBQzFaults::Arm(DBQzFaults::Kind::kDiskFull, 1, true);
			EXPECT_NE(context->ValidateTransaction(), VE_OK);
			DBQzFaults::Disarm();
			while (context->GetTransactionLevel() > 0 && context->CancelTransaction() == VE_OK) {
			}
		}
		first = nullptr;
		context->Close(); // a transaction still open is rolled back as the process closes
		context = nullptr;
		auto next = NewBaseContext("P2");
		auto later = New(invoices, next.Get());
		SetText(later.Get(), 10, "later");
		ASSERT_EQ(later->Save(), VE_OK);
		EXPECT_GT(later->GetRecordNumber(), given);
		next = nullptr;
		later = nullptr;
		Reopen();
		invoices = fDB->GetTable(kInvoices);
		auto reopened = NewBaseContext("P3");
		ASSERT_EQ(SQL("DELETE FROM t2;"), "");
		auto last = New(invoices, reopened.Get());
		ASSERT_EQ(last->Save(), VE_OK);
		EXPECT_GT(last->GetRecordNumber(), given);
		EXPECT_EQ(SQL("PRAGMA integrity_check"), "ok\n");
	}
}

// The sequence numbers drawn by the saves of a transaction are written once, by its commit:
// a cancelled transaction writes none, a committed one the highest, a nested cancel keeps its draws.
TEST_F(EngineRecords, ADrawOfACancelledTransactionIsNotHandedOutAgainAfterReopening)
{
	auto context = NewBaseContext("P1");
	ASSERT_EQ(context->StartTransaction(), VE_OK);
	auto cancelled = New(fDB->GetTable(kInvoices), context.Get());
	ASSERT_EQ(cancelled->Save(), VE_OK);
	EXPECT_EQ(Text(cancelled.Get(), 16), "1");
	ASSERT_EQ(context->CancelTransaction(), VE_OK);
	cancelled = nullptr;
	context = nullptr;
	Reopen();
	context = NewBaseContext("P2");
	auto next = New(fDB->GetTable(kInvoices), context.Get());
	EXPECT_EQ(Text(next.Get(), 16), "2");
	ASSERT_EQ(next->Save(), VE_OK);
	EXPECT_EQ(SQL("SELECT group_concat(f16) FROM t2"), "2\n");
}

TEST_F(EngineRecords, SequenceNumbersOfATransactionAreWrittenByItsCommit)
{
	auto context = NewBaseContext("P1");
	CDBQzTable* invoices = fDB->GetTable(kInvoices);
	auto sequence = [&] { return SQL("SELECT value FROM qz_info WHERE key = 'sequence.2'"); };
	ASSERT_EQ(New(invoices, context.Get())->Save(), VE_OK); // serial 1
	EXPECT_EQ(sequence(), "2\n");
	ASSERT_EQ(context->StartTransaction(), VE_OK);
	ASSERT_EQ(New(invoices, context.Get())->Save(), VE_OK); // 2
	ASSERT_EQ(context->CancelTransaction(), VE_OK);
	EXPECT_EQ(sequence(), "3\n") << "the cancelled draw is kept by the file";
	ASSERT_EQ(context->StartTransaction(), VE_OK);
	ASSERT_EQ(New(invoices, context.Get())->Save(), VE_OK); // 3
	ASSERT_EQ(context->StartTransaction(), VE_OK);
	ASSERT_EQ(New(invoices, context.Get())->Save(), VE_OK); // 4
	ASSERT_EQ(context->CancelTransaction(), VE_OK);
	auto unsaved = New(invoices, context.Get()); // 5, never saved
	EXPECT_EQ(sequence(), "3\n") << "not before the commit";
	ASSERT_EQ(context->ValidateTransaction(), VE_OK);
	EXPECT_EQ(sequence(), "5\n");
	EXPECT_EQ(SQL("SELECT group_concat(f16) FROM t2"), "1,3\n");
	unsaved = nullptr;
	context = nullptr;
	Reopen();
	context = NewBaseContext("P1");
	auto next = New(fDB->GetTable(kInvoices), context.Get());
	EXPECT_EQ(Text(next.Get(), 16), "5");
}

// Records, selections, queries, sorts, transactions and locks of two clients through a real
// TLS server onto one engine base, checked on the server's data file with sqlite3 too.

#include "ServerFixture.h"

#include "database/access/NamedRequests.h"
#include "network/client/VQzNetworkManager.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VString.h"
#include "runtime/errors/LanguageErrors.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VProgressIndicator.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/CDBQzManager.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzQuery.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzRelation.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/DBQzRecordLocks.h"
#include "platform/engine/CDBQzSet.h"
#include "platform/engine/CDBQzStatistics.h"
#include "platform/engine/remote/DBQzRequestCoding.h"
#include "runtime/errors/VErrorQz.h"
#include "runtime/locks/VQzUserLockManager.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

using namespace nettest;

namespace {

constexpr sLONG kOrders = 1;
constexpr sLONG kNumberField = 1; // unique
constexpr sLONG kCustomerField = 2;
constexpr sLONG kTotalField = 3;

// One logged-in client with its remote base.
struct Client {
	std::unique_ptr<VQzServerSession> fSession;
	std::unique_ptr<VQzNetworkManager> fNetwork;
	std::unique_ptr<CDBQzRemoteBase> fBase;
};

class RemoteEngine : public ServerSession {
protected:
	void SetUp() override
	{
		ServerSession::SetUp();
		VRefPtr<CDBQzManager> manager(CDBQzManager::RetainManager(), false);
		CDBQzDatabase* raw = nullptr;
		ASSERT_EQ(manager->CreateDatabase(fFolder.Path("Orders.QzS"), fFolder.Path("Orders.QzD"), &raw), VE_OK);
		fBase.Adopt(raw);
		VError err = VE_OK;
		VRefPtr<CDBQzTable> orders(fBase->CreateTable(nullptr, VString("Orders"), 0, &err), false);
		ASSERT_EQ(err, VE_OK);
		ASSERT_EQ(orders->GetNumber(), kOrders);
		const std::pair<const char*, DBQzFieldDefinition> fields[] = {
			{ "Number", { DBK_LONG, 0, 0, DBF_UNIQUE } },
			{ "Customer", { DBK_STRING, 0, 80, 0 } },
			{ "Total", { DBK_REAL, 0, 0, 0 } },
		};
		for (const auto& [name, definition] : fields) {
			VRefPtr<CDBQzField> field(orders->CreateField(nullptr, VString(name), definition, 0, &err), false);
			ASSERT_EQ(err, VE_OK) << name;
		}
		fServer->SetEngineBase(fBase.Get());
	}
	void TearDown() override
	{
		fServer->Stop();
		fServer->SetEngineBase(nullptr);
		fBase = nullptr;
		ServerSession::TearDown();
	}

	void Connect(Client& outClient, const char* inUser, const char* inPassword)
	{
		VValueBag answer;
		ASSERT_EQ(VQzServerSession::ConnectToServer(Login(inUser, inPassword), outClient.fSession, answer), 0);
		outClient.fNetwork = std::make_unique<VQzNetworkManager>(*outClient.fSession);
		outClient.fBase = std::make_unique<CDBQzRemoteBase>(*outClient.fNetwork, VString("Orders entry"));
		ASSERT_EQ(outClient.fBase->Open(), VE_OK);
	}

	// ann (A) and bob (B), and ten orders A made, records 0 to 9 numbered 100 to 109.
	void ConnectWithTenOrders(Client& outA, Client& outB)
	{
		ASSERT_NO_FATAL_FAILURE(Connect(outA, "ann", "secret"));
		ASSERT_NO_FATAL_FAILURE(Connect(outB, "bob", "other"));
		for (sLONG i = 0; i < 10; ++i)
			ASSERT_EQ(SaveOrder(*outA.fBase, kDBQzNewRecord, 100 + i, "c", 1), VE_OK);
	}

	static VError SaveOrder(CDBQzRemoteBase& inBase, sLONG inRecord, sLONG inNumber, const std::string& inCustomer, Real inTotal, sLONG* outRecord = nullptr)
	{
		VLong number(inNumber);
		VString customer(inCustomer.c_str());
		VReal total(inTotal);
		sLONG saved = -1;
		VError error = inBase.SaveRecord(kOrders, inRecord, { { kNumberField, &number }, { kCustomerField, &customer }, { kTotalField, &total } }, saved);
		if (outRecord)
			*outRecord = saved;
		return error;
	}

	static std::string Text(const DBQzRemoteRecord& inRecord, sLONG inField)
	{
		const VValueSingle* value = inRecord.GetValue(inField);
		VString text;
		if (value)
			value->GetString(text);
		return value ? text.ToUTF8() : "<none>";
	}

	std::string SQL(const std::string& inSQL) const { return qztest::RunSQLite3(fFolder.Path("Orders.QzD"), inSQL); }

	// Waits (bounded) for the server to have closed the twins of a dropped connection.
	bool WaitForTwins(size_t inCount) const
	{
		for (int i = 0; i < 500 && fServer->CountEngineTwins() != inCount; ++i)
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		return fServer->CountEngineTwins() == inCount;
	}

	VRefPtr<CDBQzDatabase> fBase;
};

// A client makes 1,000 orders in one transaction; the server's file holds them, whole; the
// client reads them back through queries, sorts and a walk that reads ahead.
TEST_F(RemoteEngine, OrdersMadeInOneTransactionAreOnTheServersFile)
{
	Client a;
	ASSERT_NO_FATAL_FAILURE(Connect(a, "ann", "secret"));
	sLONG level = -1;
	ASSERT_EQ(a.fBase->StartTransaction(&level), VE_OK);
	EXPECT_EQ(level, 1);
	for (sLONG i = 1; i <= 1000; ++i)
		ASSERT_EQ(SaveOrder(*a.fBase, kDBQzNewRecord, i, "customer " + std::to_string(i % 10), Real(i) / 4), VE_OK) << i;
	ASSERT_EQ(a.fBase->ValidateTransaction(&level), VE_OK);
	EXPECT_EQ(level, 0);
	EXPECT_EQ(SQL("SELECT count(*) FROM t1; PRAGMA integrity_check;"), "1000\nok\n");

	sLONG8 count = 0;
	ASSERT_EQ(a.fBase->CountRecords(kOrders, count), VE_OK);
	EXPECT_EQ(count, 1000);

	// The values are bound, never read as SQL.
	VString hostile("x' OR 1=1 --");
	VString seven("customer 7");
	VLong above(990);
	std::vector<sLONG> found;
	ASSERT_EQ(a.fBase->Query(kOrders, { { DBQ_AND, kCustomerField, DBQ_EQUAL, &hostile } }, found), VE_OK);
	EXPECT_TRUE(found.empty());
	ASSERT_EQ(a.fBase->Query(kOrders, { { DBQ_AND, kCustomerField, DBQ_EQUAL, &seven }, { DBQ_AND, kNumberField, DBQ_GREATER, &above } }, found), VE_OK);
	ASSERT_EQ(found.size(), 1u) << "997 is the one order of customer 7 above 990";

	std::vector<sLONG> all;
	ASSERT_EQ(a.fBase->AllRecords(kOrders, all), VE_OK);
	ASSERT_EQ(all.size(), 1000u);
	std::vector<sLONG> sorted;
	ASSERT_EQ(a.fBase->Sort(kOrders, all, { { kTotalField, false } }, sorted), VE_OK);
	ASSERT_EQ(sorted.size(), 1000u);

	// The walk of the sorted selection: largest totals first, 128 records a request.
	DBQzRemoteReadAhead walk(*a.fBase, kOrders, sorted);
	Real previous = 1e9;
	for (sLONG i = 0; i < walk.GetCount(); ++i) {
		VError error = VE_OK;
		const DBQzRemoteRecord* record = walk.GetRecord(i, error);
		ASSERT_NE(record, nullptr) << i;
		ASSERT_NE(record->GetValue(kTotalField), nullptr);
		Real total = record->GetValue(kTotalField)->GetReal();
		EXPECT_LT(total, previous) << i;
		previous = total;
		if (i == 0) {
			EXPECT_EQ(record->GetValue(kNumberField)->GetLong(), 1000);
			EXPECT_EQ(Text(*record, kCustomerField), "customer 0");
		}
	}
	EXPECT_EQ(walk.GetRequestCount(), 8u);

	// Over the query's selection of customer 7 (numbers 7, 17, ... 997).
	std::vector<sLONG> sevens;
	ASSERT_EQ(a.fBase->Query(kOrders, { { DBQ_AND, kCustomerField, DBQ_EQUAL, &seven } }, sevens), VE_OK);
	ASSERT_EQ(sevens.size(), 100u);
	std::vector<sLONG8> distinct;
	ASSERT_EQ(a.fBase->DistinctValues(kOrders, sevens, kNumberField, distinct), VE_OK);
	ASSERT_EQ(distinct.size(), 100u);
	EXPECT_EQ(distinct.front(), 7);
	EXPECT_EQ(distinct.back(), 997);
	sLONG8 maximum = 0;
	bool foundMaximum = false;
	ASSERT_EQ(a.fBase->Maximum(kOrders, sevens, kNumberField, maximum, foundMaximum), VE_OK);
	EXPECT_TRUE(foundMaximum);
	EXPECT_EQ(maximum, 997);
	ASSERT_EQ(a.fBase->Maximum(kOrders, {}, kNumberField, maximum, foundMaximum), VE_OK);
	EXPECT_FALSE(foundMaximum) << "an empty selection has no highest value";
	DBQzRemoteRecord first;
	ASSERT_EQ(a.fBase->LoadRecord(kOrders, found[0], false, first), VE_OK);
	EXPECT_EQ(first.GetValue(kNumberField)->GetLong(), 997);
	EXPECT_EQ(Text(first, kCustomerField), "customer 7");
	EXPECT_EQ(first.GetValue(kTotalField)->GetReal(), 249.25);
}

// A record A loaded for write is B's to read only, with A's user, machine and task named;
// once A releases it B saves it; a duplicate unique value is refused; a deletion by one is
// seen by the other.
TEST_F(RemoteEngine, LocksNameTheirHolderAndReleaseForTheOtherClient)
{
	Client a;
	Client b;
	ASSERT_NO_FATAL_FAILURE(ConnectWithTenOrders(a, b));

	DBQzRemoteRecord record;
	ASSERT_EQ(a.fBase->LoadRecord(kOrders, 7, true, record), VE_OK);
	EXPECT_EQ(record.fState, kDBQzHeld);
	EXPECT_EQ(record.GetValue(kNumberField)->GetLong(), 107);
	ASSERT_EQ(b.fBase->LoadRecord(kOrders, 7, true, record), VE_OK);
	EXPECT_EQ(record.fState, kDBQzLockedByOther);
	EXPECT_EQ(record.fLockerUser.ToUTF8(), "ann");
	std::string annsMachine;
	const nlohmann::json sessions = Sessions();
	for (const auto& user : sessions["users"])
		if (user["name"] == "ann")
			annsMachine = user["machine"].get<std::string>();
	EXPECT_FALSE(annsMachine.empty());
	EXPECT_EQ(record.fLockerMachine.ToUTF8(), annsMachine);
	EXPECT_EQ(record.fLockerTask.ToUTF8(), "Orders entry");
	EXPECT_EQ(SaveOrder(*b.fBase, 7, 107, "by bob", 2), VE_DBQZ_RECORD_LOCKED);
	EXPECT_EQ(b.fBase->DeleteRecord(kOrders, 7), VE_DBQZ_RECORD_LOCKED);

	ASSERT_EQ(a.fBase->ReleaseRecord(kOrders, 7), VE_OK);
	sLONG saved = -1;
	ASSERT_EQ(SaveOrder(*b.fBase, 7, 107, "by bob", 2, &saved), VE_OK);
	EXPECT_EQ(saved, 7);
	EXPECT_EQ(SQL("SELECT f2 FROM t1 WHERE rowid = 7;"), "by bob\n");
	// B's save held the record only while it saved: A takes it at once.
	ASSERT_EQ(a.fBase->LoadRecord(kOrders, 7, true, record), VE_OK);
	EXPECT_EQ(record.fState, kDBQzHeld);
	EXPECT_EQ(Text(record, kCustomerField), "by bob");

	EXPECT_EQ(SaveOrder(*b.fBase, kDBQzNewRecord, 103, "twice", 3), VE_DBQZ_DUPLICATE_KEY);
	EXPECT_EQ(SaveOrder(*b.fBase, 3, 105, "twice", 3), VE_DBQZ_DUPLICATE_KEY);
	EXPECT_EQ(SQL("SELECT count(*) FROM t1 WHERE f2 = 'twice';"), "0\n");

	// A's held record deleted by A; B's load then finds no record.
	ASSERT_EQ(a.fBase->DeleteRecord(kOrders, 7), VE_OK);
	EXPECT_EQ(b.fBase->LoadRecord(kOrders, 7, false, record), VE_DBQZ_RECORD_NOT_FOUND);
	sLONG8 count = 0;
	ASSERT_EQ(b.fBase->CountRecords(kOrders, count), VE_OK);
	EXPECT_EQ(count, 9);
}

// A client's remote database: a copy of the server's catalog in its cache, no data file, and
// each base context of it working on the server's records in a twin of its own.
TEST_F(RemoteEngine, ARemoteDatabaseKeepsTheServersCatalogAndWorksOnItsRecords)
{
	Client a;
	Client b;
	ASSERT_NO_FATAL_FAILURE(ConnectWithTenOrders(a, b));
	const std::filesystem::path cache = fFolder.Path("cache");
	std::filesystem::create_directories(cache);
	const std::string copy = (cache / "Orders.QzCatalog").string();
	// An older copy that no longer reads as a structure gives way to the server's catalog.
	std::ofstream(copy) << "not a structure";

	VRefPtr<CDBQzManager> manager(CDBQzManager::RetainManager(), false);
	CDBQzDatabase* raw = nullptr;
	ASSERT_EQ(manager->OpenRemoteDatabase(*b.fNetwork, copy, &raw), VE_OK);
	VRefPtr<CDBQzDatabase> remote(raw, false);
	EXPECT_TRUE(remote->IsRemote());
	EXPECT_FALSE(remote->HasDataFile());
	EXPECT_EQ(remote->GetUUID(), fBase->GetUUID());
	ASSERT_EQ(remote->CountTables(), fBase->CountTables());
	VRefPtr<CDBQzTable> orders(remote->RetainTable(kOrders), false);
	ASSERT_TRUE(orders);
	EXPECT_EQ(orders->GetName().ToUTF8(), "Orders");
	const struct {
		sLONG fNumber;
		const char* fName;
		sLONG fKind;
		bool fUnique;
	} fields[] = { { kNumberField, "Number", DBK_LONG, true }, { kCustomerField, "Customer", DBK_STRING, false }, { kTotalField, "Total", DBK_REAL, false } };
	for (const auto& expected : fields) {
		VRefPtr<CDBQzField> field(orders->RetainField(expected.fNumber), false);
		ASSERT_TRUE(field) << expected.fName;
		EXPECT_EQ(field->GetName().ToUTF8(), expected.fName);
		EXPECT_EQ(field->GetKind(), expected.fKind) << expected.fName;
		EXPECT_EQ((field->GetOptions() & DBF_UNIQUE) != 0, expected.fUnique) << expected.fName;
	}
	// The copy and its journal's files only: no data file.
	for (const auto& entry : std::filesystem::directory_iterator(cache))
		EXPECT_EQ(entry.path().filename().string().rfind("Orders.QzCatalog", 0), 0u) << entry.path();

	// Two processes of B: two twins besides A's and the one B's own base opened.
	VRefPtr<CDBQzContext> first(remote->NewContext(), false);
	VRefPtr<CDBQzContext> second(remote->NewContext(), false);
	first->SetDescription(VString("bob"), VString("first"));
	second->SetDescription(VString("bob"), VString("second"));
	VRefPtr<CDBQzBaseContext> firstBase(first->OpenBaseContext(), false);
	VRefPtr<CDBQzBaseContext> secondBase(second->OpenBaseContext(), false);
	sLONG8 count = 0;
	ASSERT_EQ(orders->CountRecords(firstBase.Get(), &count), VE_OK);
	EXPECT_EQ(count, 10);
	VRefPtr<CDBQzSelection> all = orders->SelectAllRecords(secondBase.Get()).ValueOr(nullptr);
	ASSERT_TRUE(all);
	EXPECT_EQ(all->GetRecordNumbers(), (std::vector<sLONG>{ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 }));
	EXPECT_EQ(fServer->CountEngineTwins(), 4u);

	// The first process's transaction is its twin's: its deletion is undone by its cancel and
	// never seen by the second; the second's own deletion stays.
	ASSERT_EQ(firstBase->StartTransaction(), VE_OK);
	EXPECT_EQ(firstBase->GetTransactionLevel(), 1);
	ASSERT_EQ(orders->DeleteRecordByNumber(firstBase.Get(), 2), VE_OK);
	ASSERT_EQ(orders->CountRecords(firstBase.Get(), &count), VE_OK);
	EXPECT_EQ(count, 9);
	ASSERT_EQ(orders->CountRecords(secondBase.Get(), &count), VE_OK);
	EXPECT_EQ(count, 10);
	ASSERT_EQ(firstBase->CancelTransaction(), VE_OK);
	EXPECT_EQ(firstBase->GetTransactionLevel(), 0);
	ASSERT_EQ(orders->DeleteRecordByNumber(secondBase.Get(), 3), VE_OK);
	EXPECT_EQ(SQL("SELECT group_concat(rowid) FROM (SELECT rowid FROM t1 WHERE rowid < 5 ORDER BY rowid);"), "0,1,2,4\n");

	// A record A holds is refused to B's process, with no change on the server's file.
	DBQzRemoteRecord record;
	ASSERT_EQ(a.fBase->LoadRecord(kOrders, 5, true, record), VE_OK);
	EXPECT_EQ(orders->DeleteRecordByNumber(firstBase.Get(), 5), VE_DBQZ_RECORD_LOCKED);
	EXPECT_EQ(SQL("SELECT count(*) FROM t1;"), "9\n");

	// A process's end closes its twin on the server.
	firstBase->Close();
	EXPECT_TRUE(WaitForTwins(3));
	ASSERT_EQ(firstBase->StartTransaction(), VE_OK); // a new twin
	EXPECT_TRUE(WaitForTwins(4));
	firstBase = nullptr;
	EXPECT_TRUE(WaitForTwins(3));
	remote->Close();
}

// The engine's records of a remote database, as the language reaches them: a new record gets
// the server's number and keeps its lock past the save, a loaded one holds the server's lock
// until it is unlocked or let go, another client's lock makes it read-only with its holder
// named; queries and sorts run on the server; every change is in the server's file.
class RemoteRecords : public RemoteEngine {
protected:
	void SetUp() override
	{
		ASSERT_NO_FATAL_FAILURE(RemoteEngine::SetUp());
		ASSERT_NO_FATAL_FAILURE(ConnectWithTenOrders(fA, fB));
		std::filesystem::create_directories(fFolder.Path("cache"));
		VRefPtr<CDBQzManager> manager(CDBQzManager::RetainManager(), false);
		CDBQzDatabase* raw = nullptr;
		ASSERT_EQ(manager->OpenRemoteDatabase(*fB.fNetwork, fFolder.Path("cache/Orders.QzCatalog"), &raw), VE_OK);
		fRemote.Adopt(raw);
		fOrders.Adopt(fRemote->RetainTable(kOrders));
		ASSERT_TRUE(fOrders);
		VRefPtr<CDBQzContext> context(fRemote->NewContext(), false);
		context->SetDescription(VString("bob"), VString("entry"));
		fContext.Adopt(context->OpenBaseContext());
	}
	void TearDown() override
	{
		fContext = nullptr;
		fOrders = nullptr;
		if (fRemote)
			fRemote->Close();
		fRemote = nullptr;
		for (Client* client : { &fA, &fB }) {
			client->fBase.reset(); // before the network it talks through
			client->fNetwork.reset();
			client->fSession.reset();
		}
		RemoteEngine::TearDown();
	}

	static void Set(CDBQzRecord& ioRecord, sLONG inField, const VValueSingle& inValue)
	{
		VValueSingle* value = ioRecord.GetFieldValue(inField).ValueOr(nullptr);
		ASSERT_NE(value, nullptr);
		value->FromValue(inValue);
		ioRecord.TouchField(inField);
	}
	static std::string Get(CDBQzRecord& ioRecord, sLONG inField)
	{
		VValueSingle* value = ioRecord.GetFieldValue(inField).ValueOr(nullptr);
		VString text;
		if (value)
			value->GetString(text);
		return value ? text.ToUTF8() : "<none>";
	}
	// A's view of the record's lock.
	DBQzRemoteLockState StateForA(sLONG inNumber)
	{
		DBQzRemoteRecord image;
		EXPECT_EQ(fA.fBase->LoadRecord(kOrders, inNumber, true, image), VE_OK);
		if (image.fState == kDBQzHeld) {
			EXPECT_EQ(fA.fBase->ReleaseRecord(kOrders, inNumber), VE_OK);
		}
		return image.fState;
	}
	// Customers: records 0 to 4 "north", 5 to 9 "south"; totals 0 to 9 by record.
	void SetNorthAndSouth()
	{
		for (sLONG i = 0; i < 10; ++i) {
			VRefPtr<CDBQzRecord> record = fOrders->LoadRecord(fContext.Get(), i, true).ValueOr(nullptr);
			ASSERT_TRUE(record) << i;
			ASSERT_NO_FATAL_FAILURE(Set(*record, kCustomerField, VString(i < 5 ? "north" : "south")));
			ASSERT_NO_FATAL_FAILURE(Set(*record, kTotalField, VReal(i)));
			ASSERT_EQ(record->Save(), VE_OK) << i;
		}
	}
	std::vector<sLONG> Numbers(const char* inWhere) const
	{
		std::string rows = SQL(std::string("SELECT group_concat(rowid) FROM (SELECT rowid FROM t1 ") + inWhere + ");");
		std::vector<sLONG> numbers;
		for (size_t at = 0; at < rows.size() && rows[at] != '\n';) {
			size_t end = rows.find_first_of(",\n", at);
			numbers.push_back(std::stoi(rows.substr(at, end - at)));
			at = end + (rows[end] == ',' ? 1 : 0);
		}
		return numbers;
	}

	Client fA;
	Client fB;
	VRefPtr<CDBQzDatabase> fRemote;
	VRefPtr<CDBQzTable> fOrders;
	VRefPtr<CDBQzBaseContext> fContext;
};

TEST_F(RemoteRecords, NewAndLoadedRecordsSaveOnTheServerAndHoldItsLockUntilLetGo)
{
	// A new record: saved with the server's number, then held as a local save holds it.
	VRefPtr<CDBQzRecord> made = fOrders->NewRecord(fContext.Get()).ValueOr(nullptr);
	ASSERT_TRUE(made);
	ASSERT_NO_FATAL_FAILURE(Set(*made, kNumberField, VLong(500)));
	ASSERT_NO_FATAL_FAILURE(Set(*made, kCustomerField, VString("new")));
	ASSERT_EQ(made->Save(), VE_OK);
	EXPECT_EQ(made->GetRecordNumber(), 10);
	EXPECT_FALSE(made->IsReadOnly());
	EXPECT_EQ(SQL("SELECT f1, f2, f3 IS NULL FROM t1 WHERE rowid = 10;"), "500|new|1\n");
	EXPECT_EQ(StateForA(10), kDBQzLockedByOther) << "kept locked past its save";
	// Saved again while held.
	ASSERT_NO_FATAL_FAILURE(Set(*made, kTotalField, VReal(2.5)));
	ASSERT_EQ(made->Save(), VE_OK);
	EXPECT_EQ(SQL("SELECT f1, f2, f3 FROM t1 WHERE rowid = 10;"), "500|new|2.5\n");
	made->Unlock();
	EXPECT_TRUE(made->IsReadOnly());
	EXPECT_EQ(StateForA(10), kDBQzHeld) << "unlocked on the server";
	EXPECT_EQ(made->Save(), VE_OK) << "nothing changed: nothing to write";
	ASSERT_NO_FATAL_FAILURE(Set(*made, kTotalField, VReal(9)));
	EXPECT_EQ(made->Save(), VE_DBQZ_RECORD_READ_ONLY);

	// A record loaded for write twice in the process: the server's lock goes with the last
	// of them, when it is destroyed.
	VRefPtr<CDBQzRecord> first = fOrders->LoadRecord(fContext.Get(), 4, true).ValueOr(nullptr);
	VRefPtr<CDBQzRecord> second = fOrders->LoadRecord(fContext.Get(), 4, true).ValueOr(nullptr);
	ASSERT_TRUE(first && second);
	EXPECT_EQ(Get(*first, kNumberField), "104");
	EXPECT_FALSE(first->IsReadOnly());
	first->Unlock();
	EXPECT_EQ(StateForA(4), kDBQzLockedByOther) << "the second still holds it";
	ASSERT_NO_FATAL_FAILURE(Set(*second, kCustomerField, VString("by bob")));
	ASSERT_EQ(second->Save(), VE_OK);
	second = nullptr;
	EXPECT_EQ(StateForA(4), kDBQzHeld);
	EXPECT_EQ(SQL("SELECT f2 FROM t1 WHERE rowid = 4;"), "by bob\n");

	// A record A holds: read-only here, its holder named, neither saved nor deleted.
	DBQzRemoteRecord image;
	ASSERT_EQ(fA.fBase->LoadRecord(kOrders, 6, true, image), VE_OK);
	VRefPtr<CDBQzRecord> locked = fOrders->LoadRecord(fContext.Get(), 6, true).ValueOr(nullptr);
	ASSERT_TRUE(locked);
	EXPECT_TRUE(locked->IsReadOnly());
	EXPECT_EQ(Get(*locked, kNumberField), "106");
	DBQzLockHolder holder;
	ASSERT_TRUE(locked->GetLockHolder(holder));
	EXPECT_EQ(holder.fUserName.ToUTF8(), "ann");
	EXPECT_EQ(holder.fTaskName.ToUTF8(), "Orders entry");
	auto* described = dynamic_cast<VValueBag*>(holder.fExtraData.Get());
	ASSERT_NE(described, nullptr);
	VString machine;
	EXPECT_TRUE(described->GetString("host_name", machine));
	EXPECT_FALSE(machine.IsEmpty());
	EXPECT_EQ(fOrders->DeleteRecord(locked.Get()), VE_DBQZ_RECORD_READ_ONLY);
	EXPECT_EQ(fOrders->DeleteRecordByNumber(fContext.Get(), 6), VE_DBQZ_RECORD_LOCKED);
	ASSERT_EQ(fA.fBase->ReleaseRecord(kOrders, 6), VE_OK);

	// Deleted through its loaded record: gone from the file, its hold with it.
	VRefPtr<CDBQzRecord> doomed = fOrders->LoadRecord(fContext.Get(), 6, true).ValueOr(nullptr);
	ASSERT_TRUE(doomed && !doomed->IsReadOnly());
	ASSERT_EQ(fOrders->DeleteRecord(doomed.Get()), VE_OK);
	EXPECT_EQ(doomed->GetRecordNumber(), kDBQzNoRecord);
	EXPECT_EQ(SQL("SELECT count(*) FROM t1 WHERE rowid = 6;"), "0\n");
	EXPECT_FALSE(fOrders->LoadRecord(fContext.Get(), 6, false)) << "no record 6 any more";

	// A duplicate unique value: refused by the server, the record still new and unsaved.
	VRefPtr<CDBQzRecord> twice = fOrders->NewRecord(fContext.Get()).ValueOr(nullptr);
	ASSERT_TRUE(twice);
	ASSERT_NO_FATAL_FAILURE(Set(*twice, kNumberField, VLong(103)));
	EXPECT_EQ(twice->Save(), VE_DBQZ_DUPLICATE_KEY);
	EXPECT_TRUE(twice->IsNew());
	EXPECT_EQ(SQL("SELECT count(*) FROM t1 WHERE f1 = 103;"), "1\n");

	// The process's end gives back what it holds: a record left held is A's to take.
	VRefPtr<CDBQzRecord> left = fOrders->LoadRecord(fContext.Get(), 8, true).ValueOr(nullptr);
	ASSERT_TRUE(left && !left->IsReadOnly());
	fContext->Close();
	EXPECT_TRUE(left->IsReadOnly());
	EXPECT_EQ(StateForA(8), kDBQzHeld);
	EXPECT_EQ(SQL("SELECT count(*) FROM t1; PRAGMA integrity_check;"), "10\nok\n");
}

TEST_F(RemoteRecords, QueriesAndSortsRunOnTheServer)
{
	ASSERT_NO_FATAL_FAILURE(SetNorthAndSouth());
	VString north("north");
	VString south("south");
	VString hostile("x' OR 1=1 --");
	VReal three(3);
	VReal seven(7);
	VRefPtr<CDBQzField> customer(fOrders->RetainField(kCustomerField), false);
	VRefPtr<CDBQzField> total(fOrders->RetainField(kTotalField), false);
	struct Case {
		const char* fWhat;
		std::function<void(CDBQzQuery&)> fBuild;
		const char* fWhere; // the same query in SQL on the server's file
	};
	const Case cases[] = {
		{ "one criterion", [&](CDBQzQuery& q) { q.AddCriterion(DBQ_AND, kCustomerField, DBQ_EQUAL, &north); }, "WHERE f2 = 'north'" },
		{ "a value never read as SQL", [&](CDBQzQuery& q) { q.AddCriterion(DBQ_AND, kCustomerField, DBQ_EQUAL, &hostile); }, "WHERE 0" },
		{ "criteria joined left to right", [&](CDBQzQuery& q) {
			 q.AddCriterion(DBQ_AND, kCustomerField, DBQ_EQUAL, &south);
			 q.AddCriterion(DBQ_OR, kTotalField, DBQ_LESS, &three);
			 q.AddCriterion(DBQ_EXCEPT, kTotalField, DBQ_GREATER, &seven); },
			"WHERE (f2 = 'south' OR f3 < 3) AND NOT f3 > 7" },
		{ "a parenthesised group", [&](CDBQzQuery& q) {
			 (void)q.AddCriterion(total.Get(), DBQ_GREATER_OR_EQUAL, three);
			 (void)q.AddConjunction(DBQ_AND);
			 (void)q.OpenParenthesis();
			 (void)q.AddCriterion(customer.Get(), DBQ_EQUAL, north);
			 (void)q.AddConjunction(DBQ_OR);
			 (void)q.AddCriterion(total.Get(), DBQ_GREATER, seven);
			 (void)q.CloseParenthesis(); },
			"WHERE f3 >= 3 AND (f2 = 'north' OR f3 > 7)" },
		{ "no criterion", [](CDBQzQuery&) {}, "" },
	};
	for (const Case& c : cases) {
		VRefPtr<CDBQzQuery> query(fOrders->NewQuery(), false);
		c.fBuild(*query);
		VError err = VE_OK;
		VRefPtr<CDBQzSelection> found(query->Execute(fContext.Get(), &err), false);
		ASSERT_EQ(err, VE_OK) << c.fWhat;
		ASSERT_TRUE(found) << c.fWhat;
		EXPECT_EQ(found->GetRecordNumbers(), Numbers((std::string(c.fWhere) + " ORDER BY rowid").c_str())) << c.fWhat;
	}

	// A criterion the engine's requests cannot carry is refused, never answered wrongly.
	VRefPtr<CDBQzQuery> join(fOrders->NewQuery(), false);
	VRefPtr<CDBQzField> number(fOrders->RetainField(kNumberField), false);
	ASSERT_EQ(join->AddJoin(number.Get(), DBQ_EQUAL, total.Get()), VE_OK);
	VError err = VE_OK;
	VRefPtr<CDBQzSelection> none(join->Execute(fContext.Get(), &err), false);
	EXPECT_EQ(err, VE_DBQZ_NOT_ON_SERVER);
	EXPECT_FALSE(none);

	// Sorted on the server, and the first match in the sorted order found there.
	VRefPtr<CDBQzSelection> all = fOrders->SelectAllRecords(fContext.Get()).ValueOr(nullptr);
	ASSERT_TRUE(all);
	ASSERT_EQ(all->SortByFields(fContext.Get(), { { kCustomerField, false }, { kTotalField, true } }), VE_OK);
	EXPECT_EQ(all->GetRecordNumbers(), Numbers("ORDER BY f2 DESC, f3 ASC"));
	VRefPtr<CDBQzQuery> below(fOrders->NewQuery(), false);
	below->AddCriterion(DBQ_AND, kTotalField, DBQ_LESS, &seven);
	sLONG position = -1;
	ASSERT_EQ(below->FindFirstInSelection(fContext.Get(), *all, &position), VE_OK);
	EXPECT_EQ(position, 0) << "record 5 (south, 5) leads the sorted selection";
	VReal four(4);
	VRefPtr<CDBQzQuery> small(fOrders->NewQuery(), false);
	small->AddCriterion(DBQ_AND, kTotalField, DBQ_LESS, &four);
	ASSERT_EQ(small->FindFirstInSelection(fContext.Get(), *all, &position), VE_OK);
	EXPECT_EQ(position, 5) << "record 0 (north, 0) after the five southern ones";

	// The selection's deletion: all or none while A holds one of them.
	VRefPtr<CDBQzQuery> northern(fOrders->NewQuery(), false);
	northern->AddCriterion(DBQ_AND, kCustomerField, DBQ_EQUAL, &north);
	VRefPtr<CDBQzSelection> doomed(northern->Execute(fContext.Get(), &err), false);
	ASSERT_TRUE(doomed);
	DBQzRemoteRecord image;
	ASSERT_EQ(fA.fBase->LoadRecord(kOrders, 3, true, image), VE_OK);
	EXPECT_EQ(doomed->DeleteRecords(fContext.Get(), static_cast<VProgressIndicator*>(nullptr)), VE_DBQZ_RECORD_READ_ONLY);
	EXPECT_EQ(SQL("SELECT count(*) FROM t1;"), "10\n") << "none went";
	VRefPtr<CDBQzSet> kept(fOrders->NewSet(), false);
	ASSERT_EQ(doomed->DeleteRecords(fContext.Get(), kept.Get(), nullptr), VE_OK);
	EXPECT_EQ(doomed->GetRecordNumbers(), std::vector<sLONG>{ 3 });
	EXPECT_TRUE(kept->Contains(3));
	EXPECT_EQ(Numbers("ORDER BY rowid"), (std::vector<sLONG>{ 3, 5, 6, 7, 8, 9 }));
}

// A cancelled transaction of the twin sets the records it saved back: one it inserted is new
// again (its next save inserts it), one it changed reads as the server holds it.
TEST_F(RemoteRecords, ACancelledTransactionSetsItsRecordsBack)
{
	VRefPtr<CDBQzRecord> changed = fOrders->LoadRecord(fContext.Get(), 2, true).ValueOr(nullptr);
	ASSERT_TRUE(changed);
	ASSERT_EQ(fContext->StartTransaction(), VE_OK);
	VRefPtr<CDBQzRecord> made = fOrders->NewRecord(fContext.Get()).ValueOr(nullptr);
	ASSERT_TRUE(made);
	ASSERT_NO_FATAL_FAILURE(Set(*made, kNumberField, VLong(700)));
	ASSERT_EQ(made->Save(), VE_OK);
	ASSERT_NO_FATAL_FAILURE(Set(*changed, kCustomerField, VString("undone")));
	ASSERT_EQ(changed->Save(), VE_OK);
	ASSERT_EQ(fContext->CancelTransaction(), VE_OK);
	EXPECT_EQ(fContext->GetTransactionLevel(), 0);
	EXPECT_TRUE(made->IsNew());
	EXPECT_EQ(Get(*changed, kCustomerField), "c");
	EXPECT_FALSE(changed->IsReadOnly()) << "still held";
	EXPECT_EQ(SQL("SELECT count(*), sum(f2 = 'undone') FROM t1;"), "10|0\n");
	ASSERT_EQ(made->Save(), VE_OK);
	EXPECT_EQ(SQL("SELECT count(*) FROM t1 WHERE f1 = 700;"), "1\n");
	// A committed one stays.
	ASSERT_EQ(fContext->StartTransaction(), VE_OK);
	ASSERT_NO_FATAL_FAILURE(Set(*changed, kCustomerField, VString("kept")));
	ASSERT_EQ(changed->Save(), VE_OK);
	ASSERT_EQ(fContext->ValidateTransaction(), VE_OK);
	EXPECT_EQ(Get(*changed, kCustomerField), "kept");
	EXPECT_EQ(SQL("SELECT f2 FROM t1 WHERE rowid = 2;"), "kept\n");
}

// The statistics of a field over a selection of the server's records, as sqlite3 computes
// them over the same rows; a selection of null values has no average, minimum or maximum.
TEST_F(RemoteRecords, StatisticsOverAServersSelection)
{
	ASSERT_NO_FATAL_FAILURE(SetNorthAndSouth());
	VRefPtr<CDBQzQuery> southern(fOrders->NewQuery(), false);
	VString south("south");
	southern->AddCriterion(DBQ_AND, kCustomerField, DBQ_EQUAL, &south);
	VError err = VE_OK;
	VRefPtr<CDBQzSelection> found(southern->Execute(fContext.Get(), &err), false);
	ASSERT_TRUE(found) << err;
	VRefPtr<CDBQzField> total(fOrders->RetainField(kTotalField), false);
	const struct {
		sLONG fCode;
		const char* fSQL;
	} cases[] = { { DBS_SUM, "total(f3)" }, { DBS_AVERAGE, "avg(f3)" }, { DBS_MINIMUM, "min(f3)" }, { DBS_MAXIMUM, "max(f3)" }, { DBS_COUNT, "count(*)" }, { DBS_SUM_OF_SQUARES, "total(f3 * f3)" } };
	for (const auto& c : cases) {
		VRefPtr<CDBQzStatistics> statistics(new CDBQzStatistics(fOrders.Get()), false);
		ASSERT_EQ(statistics->Configure(total.Get(), c.fCode), VE_OK) << c.fSQL;
		ASSERT_EQ(statistics->Compute(fContext.Get(), found.Get()), VE_OK) << c.fSQL;
		ASSERT_NE(statistics->GetValue(), nullptr) << c.fSQL;
		std::string expected = SQL(std::string("SELECT ") + c.fSQL + " FROM t1 WHERE f2 = 'south';");
		EXPECT_DOUBLE_EQ(statistics->GetValue()->GetReal(), std::stod(expected)) << c.fSQL;
	}
	// The members' columns read in the selection's order, as sqlite3 reads them.
	std::string read;
	ASSERT_EQ(found->ReadColumns(fContext.Get(), { 0, kCustomerField, kTotalField }, 1, 3, [&read](const std::vector<VValueSingle*>& inRow) {
		VString customer;
		inRow[1]->GetString(customer);
		read += std::to_string(inRow[0]->GetLong()) + "|" + customer.ToUTF8() + "|" + std::to_string(inRow[2]->GetLong()) + "\n";
		return VE_OK;
	}),
		VE_OK);
	EXPECT_EQ(read, SQL("SELECT rowid, f2, CAST(f3 AS INTEGER) FROM t1 WHERE f2 = 'south' ORDER BY rowid LIMIT 3 OFFSET 1;"));
	// Totals made null: no average, minimum or maximum; the sum 0.
	for (sLONG number : found->GetRecordNumbers()) {
		VRefPtr<CDBQzRecord> record = fOrders->LoadRecord(fContext.Get(), number, true).ValueOr(nullptr);
		ASSERT_TRUE(record);
		record->GetFieldValue(kTotalField).GetValue()->SetNull(true);
		record->TouchField(kTotalField);
		ASSERT_EQ(record->Save(), VE_OK);
	}
	for (sLONG code : { DBS_AVERAGE, DBS_MINIMUM, DBS_MAXIMUM, DBS_SUM }) {
		VRefPtr<CDBQzStatistics> statistics(new CDBQzStatistics(fOrders.Get()), false);
		ASSERT_EQ(statistics->Configure(total.Get(), code), VE_OK);
		ASSERT_EQ(statistics->Compute(fContext.Get(), found.Get()), VE_OK);
		if (code == DBS_SUM) {
			ASSERT_NE(statistics->GetValue(), nullptr);
			EXPECT_EQ(statistics->GetValue()->GetReal(), 0);
		} else {
			EXPECT_EQ(statistics->GetValue(), nullptr) << code;
		}
	}
}

// Relations between a server's tables: a selection's related records, found on the server by
// the values of the selection's records (more values than one query carries, too), as sqlite3
// finds them through the same relation.
TEST_F(RemoteRecords, SelectionsRelateThroughTheServersRelations)
{
	VError err = VE_OK;
	VRefPtr<CDBQzTable> lines(fBase->CreateTable(nullptr, VString("Lines"), 0, &err), false);
	ASSERT_EQ(err, VE_OK);
	VRefPtr<CDBQzField> order(lines->CreateField(nullptr, VString("Order"), { DBK_LONG, 0, 0, 0 }, 0, &err), false);
	ASSERT_EQ(err, VE_OK);
	VRefPtr<CDBQzField> number(fBase->GetTable(kOrders)->RetainField(kNumberField), false);
	VRefPtr<CDBQzRelation> relation(fBase->CreateRelation(nullptr, order.Get(), number.Get(), VString("Order of"), false, false, &err), false);
	ASSERT_EQ(err, VE_OK);
	// 300 more orders, numbered 1000 to 1299, and a line of each; lines of orders 100 and 103.
	ASSERT_EQ(fA.fBase->StartTransaction(), VE_OK);
	for (sLONG i = 0; i < 300; ++i) {
		ASSERT_EQ(SaveOrder(*fA.fBase, kDBQzNewRecord, 1000 + i, "many", 1), VE_OK);
		VLong of(1000 + i);
		sLONG saved = 0;
		ASSERT_EQ(fA.fBase->SaveRecord(2, kDBQzNewRecord, { { 1, &of } }, saved), VE_OK);
	}
	for (sLONG of : { 100, 100, 103 }) {
		VLong value(of);
		sLONG saved = 0;
		ASSERT_EQ(fA.fBase->SaveRecord(2, kDBQzNewRecord, { { 1, &value } }, saved), VE_OK);
	}
	ASSERT_EQ(fA.fBase->ValidateTransaction(), VE_OK);

	VRefPtr<CDBQzManager> manager(CDBQzManager::RetainManager(), false);
	CDBQzDatabase* raw = nullptr;
	ASSERT_EQ(manager->OpenRemoteDatabase(*fB.fNetwork, fFolder.Path("cache/Relations.QzCatalog"), &raw), VE_OK);
	VRefPtr<CDBQzDatabase> remote(raw, false);
	{
		VRefPtr<CDBQzContext> context(remote->NewContext(), false);
		VRefPtr<CDBQzBaseContext> base(context->OpenBaseContext(), false);
		VRefPtr<CDBQzTable> remoteLines(remote->RetainTable(2), false);
		ASSERT_TRUE(remoteLines);
		VRefPtr<CDBQzSelection> allLines = remoteLines->SelectAllRecords(base.Get()).ValueOr(nullptr);
		ASSERT_TRUE(allLines);
		ASSERT_EQ(allLines->GetCount(), 303);
		VRefPtr<CDBQzSelection> orders(remote->RelateSelection(base.Get(), allLines.Get(), kOrders, &err), false);
		ASSERT_TRUE(orders) << err;
		EXPECT_EQ(orders->GetRecordNumbers(), Numbers("WHERE f1 IN (SELECT f1 FROM t2) ORDER BY rowid"));
		EXPECT_EQ(orders->GetCount(), 302);
		// The other way: the lines of orders 100 and 103.
		VRefPtr<CDBQzSelection> two(remote->GetTable(kOrders)->NewSelection(), false);
		two->SetRecordNumbers({ 0, 3 });
		VRefPtr<CDBQzSelection> theirLines(remote->RelateSelection(base.Get(), two.Get(), 2, &err), false);
		ASSERT_TRUE(theirLines) << err;
		EXPECT_EQ(theirLines->GetRecordNumbers(), (std::vector<sLONG>{ 300, 301, 302 }));
		// Tables no relation joins.
		VRefPtr<CDBQzSelection> none(remote->RelateSelection(base.Get(), two.Get(), kOrders, &err), false);
		EXPECT_FALSE(none);
		EXPECT_EQ(err, VE_DBQZ_NO_RELATION);
	}
	remote->Close();
}

TEST_F(RemoteRecords, SequenceNumbersAreDrawnOnTheServer)
{
	VRefPtr<CDBQzRecord> first = fOrders->NewRecord(fContext.Get()).ValueOr(nullptr);
	VRefPtr<CDBQzRecord> second = fOrders->NewRecord(fContext.Get()).ValueOr(nullptr);
	ASSERT_TRUE(first && second);
	EXPECT_GT(first->GetSequenceNumber(), 0);
	EXPECT_GT(second->GetSequenceNumber(), first->GetSequenceNumber());
	// Another client's draw on the server comes past both.
	sLONG8 drawn = 0;
	ASSERT_EQ(fA.fBase->DrawSequenceNumber(kOrders, drawn), VE_OK);
	EXPECT_GT(drawn, second->GetSequenceNumber());
	// A renewed record draws again.
	VError err = VE_OK;
	ASSERT_TRUE(fOrders->RenewRecord(*first, &err)) << err;
	EXPECT_GT(first->GetSequenceNumber(), drawn);
}

// A twin is its connection's: another client naming it, or a twin never opened, is refused;
// when a connection drops its twins go, cancelling the transaction and freeing the locks.
TEST_F(RemoteEngine, ATwinIsItsConnectionsAndGoesWithIt)
{
	Client a;
	Client b;
	ASSERT_NO_FATAL_FAILURE(Connect(a, "ann", "secret"));
	ASSERT_NO_FATAL_FAILURE(Connect(b, "cal", "third"));
	ASSERT_EQ(SaveOrder(*a.fBase, kDBQzNewRecord, 1, "kept", 1), VE_OK);
	EXPECT_EQ(fServer->CountEngineTwins(), 2u);

	const VError refused = MakeLanguageError(kDBQzReplyRefused);
	DBQzRequestWriter body;
	body.PutUUID(a.fBase->GetTwinUUID());
	body.PutLong(kOrders);
	std::vector<uBYTE> reply;
	EXPECT_EQ(b.fNetwork->SendEngineRequest(kDBQzRequestCountRecords, body.GetData(), reply), refused) << "A's twin named by B";
	DBQzRequestWriter opening;
	opening.PutUUID(a.fBase->GetTwinUUID());
	opening.PutText(VString("taken"));
	EXPECT_EQ(b.fNetwork->SendEngineRequest(kDBQzRequestOpenTwin, opening.GetData(), reply), refused) << "A's twin opened again by B";
	DBQzRequestWriter unknown;
	unknown.PutUUID(VUUID::Generate());
	unknown.PutLong(kOrders);
	EXPECT_EQ(b.fNetwork->SendEngineRequest(kDBQzRequestCountRecords, unknown.GetData(), reply), refused) << "a twin never opened";

	// A inside a transaction of 100 saves, holding record 0, when its connection drops.
	ASSERT_EQ(a.fBase->StartTransaction(), VE_OK);
	for (sLONG i = 0; i < 100; ++i)
		ASSERT_EQ(SaveOrder(*a.fBase, kDBQzNewRecord, 10 + i, "lost", 1), VE_OK);
	DBQzRemoteRecord record;
	ASSERT_EQ(a.fBase->LoadRecord(kOrders, 0, true, record), VE_OK);
	ASSERT_EQ(record.fState, kDBQzHeld);
	a.fSession->Close();
	ASSERT_TRUE(WaitForTwins(1));
	EXPECT_EQ(SQL("SELECT count(*), max(f2) FROM t1; PRAGMA integrity_check;"), "1|kept\nok\n");
	ASSERT_EQ(b.fBase->LoadRecord(kOrders, 0, true, record), VE_OK);
	EXPECT_EQ(record.fState, kDBQzHeld) << "A's lock went with its twin";
	ASSERT_EQ(b.fBase->Close(), VE_OK);
	EXPECT_EQ(fServer->CountEngineTwins(), 0u);
}

// Bodies a hostile peer sends after its login: each is refused with nothing done, and the
// connection serves the next request.
TEST_F(RemoteEngine, MalformedEngineRequestsAreRefusedAndTheNextServed)
{
	Client a;
	ASSERT_NO_FATAL_FAILURE(Connect(a, "ann", "secret"));
	for (sLONG i = 0; i < 3; ++i)
		ASSERT_EQ(SaveOrder(*a.fBase, kDBQzNewRecord, i, "c", 1), VE_OK);
	struct Case {
		const char* fWhat;
		int16_t fCode;
		std::function<void(DBQzRequestWriter&)> fBody;
	};
	const Case cases[] = {
		{ "a batch of 2^31-1 records", kDBQzRequestLoadBatch, [](DBQzRequestWriter& w) { w.PutLong(kOrders); w.PutLong(0x7FFFFFFF); } },
		{ "a batch past the read-ahead", kDBQzRequestLoadBatch, [](DBQzRequestWriter& w) { w.PutLong(kOrders); w.PutLong(kDBQzBatchMaximum + 1); for (int i = 0; i <= kDBQzBatchMaximum; ++i) w.PutLong(0); } },
		{ "a selection of 10^9 numbers in 40 bytes", kDBQzRequestSort, [](DBQzRequestWriter& w) { w.PutLong(kOrders); w.PutLong(1000000000); for (int i = 0; i < 10; ++i) w.PutLong(i); } },
		{ "a distinct values' selection larger than the table", kDBQzRequestDistinctValues, [](DBQzRequestWriter& w) { w.PutLong(kOrders); w.PutLong(4); for (int i = 0; i < 4; ++i) w.PutLong(i); w.PutLong(kNumberField); } },
		{ "a maximum of a field of no slot", kDBQzRequestMaximum, [](DBQzRequestWriter& w) { w.PutLong(kOrders); w.PutLong(1); w.PutLong(0); w.PutLong(12); } },
		{ "a selection larger than the table", kDBQzRequestSort, [](DBQzRequestWriter& w) { w.PutLong(kOrders); w.PutLong(4); for (int i = 0; i < 4; ++i) w.PutLong(i); w.PutLong(0); } },
		{ "a negative record number", kDBQzRequestLoadRecord, [](DBQzRequestWriter& w) { w.PutLong(kOrders); w.PutLong(-7); w.PutByte(0); } },
		{ "a text length past the body", kDBQzRequestSaveRecord, [](DBQzRequestWriter& w) { w.PutLong(kOrders); w.PutLong(kDBQzNewRecord); w.PutLong(1); w.PutLong(kCustomerField); w.GetData().insert(w.GetData().end(), { uBYTE(VK_STRING), 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 'x' }); } },
		{ "more values than the table has fields", kDBQzRequestSaveRecord, [](DBQzRequestWriter& w) { w.PutLong(kOrders); w.PutLong(kDBQzNewRecord); w.PutLong(50); } },
		{ "a field of no slot", kDBQzRequestSaveRecord, [](DBQzRequestWriter& w) { w.PutLong(kOrders); w.PutLong(kDBQzNewRecord); w.PutLong(1); w.PutLong(9); (void)w.PutValue(VLong(1)); } },
		{ "a value of an unknown kind", kDBQzRequestQuery, [](DBQzRequestWriter& w) { w.PutLong(kOrders); w.PutLong(1); w.PutLong(DBQ_AND); w.PutLong(kNumberField); w.PutLong(DBQ_EQUAL); w.GetData().insert(w.GetData().end(), { 99, 0, 0 }); } },
		{ "a comparison of no kind", kDBQzRequestQuery, [](DBQzRequestWriter& w) { w.PutLong(kOrders); w.PutLong(1); w.PutLong(DBQ_AND); w.PutLong(kNumberField); w.PutLong(77); (void)w.PutValue(VLong(1)); } },
		{ "a table of no number", kDBQzRequestCountRecords, [](DBQzRequestWriter& w) { w.PutLong(40); } },
		{ "bytes after the request", kDBQzRequestCountRecords, [](DBQzRequestWriter& w) { w.PutLong(kOrders); w.PutByte(0); } },
		{ "a truncated number", kDBQzRequestLoadRecord, [](DBQzRequestWriter& w) { w.PutLong(kOrders); w.PutByte(1); } },
		{ "bytes after a catalog request", kDBQzRequestDefinition, [](DBQzRequestWriter& w) { w.PutLong(kOrders); } },
		{ "a save's hold that is no yes or no", kDBQzRequestSaveRecord, [](DBQzRequestWriter& w) { w.PutLong(kOrders); w.PutLong(kDBQzNewRecord); w.PutLong(0); w.PutByte(7); } },
		{ "bytes after a save's hold", kDBQzRequestSaveRecord, [](DBQzRequestWriter& w) { w.PutLong(kOrders); w.PutLong(kDBQzNewRecord); w.PutLong(0); w.PutByte(1); w.PutByte(0); } },
		{ "bytes after a query's comparisons", kDBQzRequestQuery, [](DBQzRequestWriter& w) { w.PutLong(kOrders); w.PutLong(0); w.PutByte(1); w.PutByte(1); } },
		{ "bytes after a sequence request", kDBQzRequestSequenceNumber, [](DBQzRequestWriter& w) { w.PutLong(kOrders); w.PutLong(0); } },
	};
	for (const Case& c : cases) {
		DBQzRequestWriter body;
		body.PutUUID(a.fBase->GetTwinUUID());
		c.fBody(body);
		std::vector<uBYTE> reply;
		EXPECT_EQ(a.fNetwork->SendEngineRequest(c.fCode, body.GetData(), reply), MakeLanguageError(kDBQzReplyRefused)) << c.fWhat;
		sLONG8 count = 0;
		EXPECT_EQ(a.fBase->CountRecords(kOrders, count), VE_OK) << "after " << c.fWhat;
		EXPECT_EQ(count, 3) << c.fWhat;
	}
	EXPECT_EQ(SQL("SELECT count(*) FROM t1;"), "3\n");
}

// Without an engine base the server knows no engine request.
TEST_F(RemoteEngine, AServerWithoutABaseKnowsNoEngineRequest)
{
	fServer->SetEngineBase(nullptr);
	Client a;
	VValueBag answer;
	ASSERT_EQ(VQzServerSession::ConnectToServer(Login("ann", "secret"), a.fSession, answer), 0);
	VQzNetworkManager network(*a.fSession);
	CDBQzRemoteBase base(network, VString("P"));
	EXPECT_EQ(base.Open(), MakeLanguageError(kReplyUnknownRequest));
}

} // namespace

namespace {

// A server gone in the middle of a client's work: the request that meets it fails with the
// closed connection's error and ends the connection, so the next fails at once instead of
// waiting on a dead peer.
TEST_F(RemoteEngine, ARequestThatMeetsTheServerGoneEndsTheConnection)
{
	Client a;
	ASSERT_NO_FATAL_FAILURE(Connect(a, "ann", "secret"));
	ASSERT_EQ(SaveOrder(*a.fBase, kDBQzNewRecord, 1, "kept", 1), VE_OK);
	fServer->Stop();
	const VError closed = MakeLanguageError(-10001);
	EXPECT_EQ(SaveOrder(*a.fBase, kDBQzNewRecord, 2, "lost", 1), closed);
	EXPECT_TRUE(a.fSession->GetConnection()->IsClosed());
	sLONG8 count = 0;
	EXPECT_EQ(a.fBase->CountRecords(kOrders, count), closed);
	EXPECT_EQ(SQL("SELECT count(*) FROM t1;"), "1\n");
}

} // namespace

namespace {

// Requests 21 to 39: the sets and named selections a client process keeps on the server, each
// in its own twin's lists, as the fields of each request and reply are laid out.
class RemoteSets : public RemoteEngine {
protected:
	void SetUp() override
	{
		ASSERT_NO_FATAL_FAILURE(RemoteEngine::SetUp());
		ASSERT_NO_FATAL_FAILURE(ConnectWithTenOrders(fA, fB));
	}
	void TearDown() override
	{
		for (Client* client : { &fA, &fB }) {
			client->fBase.reset();
			client->fNetwork.reset();
			client->fSession.reset();
		}
		RemoteEngine::TearDown();
	}

	// The answer code of the request for the twin; the reply's fields go to inRead.
	static int16_t Ask(Client& ioClient, const VUUID& inTwin, int16_t inCode, const std::function<void(VStream&)>& inWrite, const std::function<void(VStream&)>& inRead = nullptr)
	{
		VPtrStream body;
		(void)body.OpenWriting();
		(void)inTwin.WriteToStream(&body);
		inWrite(body);
		(void)body.CloseWriting();
		const auto* data = static_cast<const uBYTE*>(body.GetDataPtr());
		std::vector<uBYTE> reply;
		VError error = ioClient.fNetwork->SendEngineRequest(inCode, std::vector<uBYTE>(data, data + body.GetDataSize()), reply);
		if (error != VE_OK)
			return LanguageErrorNumberOf(error);
		VConstPtrStream stream(reply.data(), reply.size());
		(void)stream.OpenReading();
		if (inRead)
			inRead(stream);
		EXPECT_EQ(stream.GetLastError(), VE_OK) << "reply of " << inCode;
		EXPECT_EQ(stream.GetAvailableBytes(), 0) << "reply of " << inCode << " read whole";
		return 0;
	}
	int16_t Ask(int16_t inCode, const std::function<void(VStream&)>& inWrite, const std::function<void(VStream&)>& inRead = nullptr)
	{
		return Ask(fA, fA.fBase->GetTwinUUID(), inCode, inWrite, inRead);
	}

	static void PutName(VStream& ioStream, const char* inName) { (void)VString(inName).WriteToStream(&ioStream); }
	static void PutNumbers(VStream& ioStream, const std::vector<sLONG>& inNumbers)
	{
		ioStream.PutLong(sLONG(inNumbers.size()));
		for (sLONG number : inNumbers)
			ioStream.PutLong(number);
	}
	void PutSet(VStream& ioStream, const std::vector<sLONG>& inNumbers) const
	{
		VRefPtr<CDBQzTable> orders(fBase->RetainTable(kOrders), false);
		VRefPtr<CDBQzSet> set(orders->NewSet(), false);
		for (sLONG number : inNumbers)
			set->Add(number);
		(void)set->WriteToStream(ioStream);
	}
	static std::vector<sLONG> ReadNumbers(VStream& ioStream)
	{
		std::vector<sLONG> numbers(size_t(std::max<sLONG>(ioStream.GetLong(), 0)));
		for (sLONG& number : numbers)
			number = ioStream.GetLong();
		return numbers;
	}
	std::vector<sLONG> ReadSet(VStream& ioStream) const
	{
		VRefPtr<CDBQzTable> orders(fBase->RetainTable(kOrders), false);
		VRefPtr<CDBQzSet> set(orders->NewSet(), false);
		EXPECT_EQ(set->ReadFromStream(ioStream), VE_OK);
		std::vector<sLONG> numbers;
		set->GetRecordNumbers(numbers);
		return numbers;
	}
	static std::vector<std::string> ReadNames(VStream& ioStream, sLONG& outCounter)
	{
		outCounter = ioStream.GetLong();
		std::vector<std::string> names;
		for (;;) {
			VString name;
			if (name.ReadFromStream(&ioStream) != VE_OK || name.IsEmpty())
				break;
			names.push_back(name.ToUTF8());
		}
		return names;
	}
	// The fields of a use (21, 36).
	struct Used {
		sWORD fTable = 0;
		sLONG fPosition = 0;
		std::vector<sLONG> fNumbers;
	};
	static std::function<void(VStream&)> ReadUsed(Used& outUsed)
	{
		return [&outUsed](VStream& ioReply) {
			outUsed.fTable = ioReply.GetWord();
			outUsed.fPosition = ioReply.GetLong();
			EXPECT_EQ(ioReply.GetByte(), 's');
			outUsed.fNumbers = ReadNumbers(ioReply);
			EXPECT_EQ(ioReply.GetByte(), '.');
		};
	}
	sLONG Count(const char* inName)
	{
		sLONG count = -1;
		int16_t code = Ask(kRequestCountSet, [&](VStream& w) { PutName(w, inName); }, [&](VStream& r) { count = r.GetLong(); });
		return code == 0 ? count : code;
	}
	std::vector<sLONG> Members(const char* inName)
	{
		std::vector<sLONG> members;
		EXPECT_EQ(Ask(kRequestGetSet, [&](VStream& w) { PutName(w, inName); }, [&](VStream& r) {
			r.GetWord();
			r.GetLong();
			r.GetLong();
			r.GetLong();
			members = ReadSet(r); }), 0) << inName;
		return members;
	}

	Client fA;
	Client fB;
};

TEST_F(RemoteSets, EachSetRequestActsOnTheProcesssSets)
{
	sLONG counter = -1;
	EXPECT_EQ(Ask(kRequestListSets, [](VStream&) {}, [&](VStream& r) { EXPECT_TRUE(ReadNames(r, counter).empty()); }), 0);
	EXPECT_EQ(counter, 0) << "no list yet: a counter of 0 and the empty text alone";

	EXPECT_EQ(Ask(kRequestCreateEmptySet, [](VStream& w) { PutName(w, "e"); w.PutWord(kOrders); }), 0);
	EXPECT_EQ(Count("e"), 0);
	// 28 from a selection: records 1, 3, 5 with 3 current at position 1.
	EXPECT_EQ(Ask(kRequestStoreSet, [](VStream& w) { PutName(w, "s"); w.PutWord(kOrders); w.PutLong(3); w.PutLong(1); w.PutByte(1); PutNumbers(w, { 5, 3, 1 }); }), 0);
	EXPECT_EQ(Count("s"), 3);
	EXPECT_EQ(Ask(kRequestGetSet, [](VStream& w) { PutName(w, "s"); }, [&](VStream& r) {
		EXPECT_EQ(r.GetWord(), kOrders);
		EXPECT_EQ(r.GetLong(), 3) << "current record";
		EXPECT_EQ(r.GetLong(), 1) << "hint";
		r.GetLong();
		EXPECT_EQ(ReadSet(r), (std::vector<sLONG>{ 1, 3, 5 })); }), 0);

	// 30 and 26: the current record's membership; another table's set answers its table.
	EXPECT_EQ(Ask(kRequestAddOrRemoveRecord, [](VStream& w) { PutName(w, "s"); w.PutWord(kOrders); w.PutLong(7); w.PutByte(1); }), 0);
	EXPECT_EQ(Ask(kRequestAddOrRemoveRecord, [](VStream& w) { PutName(w, "s"); w.PutWord(kOrders); w.PutLong(3); w.PutByte(0); }), 0);
	EXPECT_EQ(Ask(kRequestAddOrRemoveRecord, [](VStream& w) { PutName(w, "s"); w.PutWord(2); w.PutLong(3); w.PutByte(1); }), kErrorSetOfAnotherTable);
	EXPECT_EQ(Ask(kRequestAddOrRemoveRecord, [](VStream& w) { PutName(w, "none"); w.PutWord(kOrders); w.PutLong(3); w.PutByte(1); }), kErrorNoSuchSet);
	const struct {
		sWORD fTable;
		sLONG fRecord;
		uBYTE fIn;
	} memberships[] = { { kOrders, 7, 1 }, { kOrders, 3, 0 }, { kOrders, -1, 0 }, { 0, 7, 0 } };
	for (const auto& m : memberships) {
		EXPECT_EQ(Ask(kRequestIsCurrentRecordInSet, [&](VStream& w) { PutName(w, "s"); w.PutWord(m.fTable); w.PutLong(m.fRecord); }, [&](VStream& r) {
			EXPECT_EQ(r.GetWord(), kOrders) << m.fTable << " " << m.fRecord;
			EXPECT_EQ(r.GetByte(), m.fIn) << m.fTable << " " << m.fRecord; }), 0);
	}
	EXPECT_EQ(Ask(kRequestIsCurrentRecordInSet, [](VStream& w) { PutName(w, "none"); w.PutWord(kOrders); w.PutLong(1); }), kErrorNoSuchSet);

	// 31: the records at positions 0 to 1 of the selection sent.
	EXPECT_EQ(Ask(kRequestAddSelectionRange, [](VStream& w) { PutName(w, "s"); w.PutWord(kOrders); w.PutLong(0); w.PutLong(1); w.PutByte(1); PutNumbers(w, { 9, 8, 2 }); }), 0);
	EXPECT_EQ(Members("s"), (std::vector<sLONG>{ 1, 5, 7, 8, 9 }));
	// 36 with the load flag: the remembered record 3 is gone, so the first is current.
	Used used;
	EXPECT_EQ(Ask(kRequestUseSet, [](VStream& w) { PutName(w, "s"); w.PutByte(1); }, ReadUsed(used)), 0);
	EXPECT_EQ(used.fTable, kOrders);
	EXPECT_EQ(used.fPosition, 0);
	EXPECT_EQ(used.fNumbers, (std::vector<sLONG>{ 1, 5, 7, 8, 9 }));
	EXPECT_EQ(Ask(kRequestUseSet, [](VStream& w) { PutName(w, "e"); w.PutByte(1); }, ReadUsed(used)), 0);
	EXPECT_EQ(used.fPosition, -1) << "an empty set has no record to load";
	EXPECT_EQ(Ask(kRequestUseSet, [](VStream& w) { PutName(w, "none"); w.PutByte(0); }), kErrorNoSuchSet);

	// 32, 33, 38.
	EXPECT_EQ(Ask(kRequestClearSetRecords, [](VStream& w) { PutName(w, "s"); w.PutWord(kOrders); }), 0);
	EXPECT_EQ(Count("s"), 0);
	EXPECT_EQ(Ask(kRequestReplaceSetContent, [&](VStream& w) { PutName(w, "s"); PutSet(w, { 2, 4 }); }), 0);
	EXPECT_EQ(Members("s"), (std::vector<sLONG>{ 2, 4 }));
	EXPECT_EQ(Ask(kRequestCopySet, [](VStream& w) { PutName(w, "s"); PutName(w, "t"); }), 0);
	EXPECT_EQ(Ask(kRequestCopySet, [](VStream& w) { PutName(w, "none"); PutName(w, "u"); }), kErrorNoSuchSet);
	EXPECT_EQ(Members("t"), (std::vector<sLONG>{ 2, 4 }));

	// 37: named operands and result, then both sent as content with the result coming back,
	// which changes nothing on the server.
	EXPECT_EQ(Ask(kRequestAddOrRemoveRecord, [](VStream& w) { PutName(w, "e"); w.PutWord(kOrders); w.PutLong(6); w.PutByte(1); }), 0);
	EXPECT_EQ(Ask(kRequestCombineSets, [](VStream& w) { w.PutWord(2); w.PutByte('n'); PutName(w, "s"); w.PutByte('n'); PutName(w, "e"); w.PutByte('n'); PutName(w, "u"); }), 0);
	EXPECT_EQ(Members("u"), (std::vector<sLONG>{ 2, 4, 6 }));
	EXPECT_EQ(Ask(kRequestCombineSets, [](VStream& w) { w.PutWord(3); w.PutByte('n'); PutName(w, "u"); w.PutByte('n'); PutName(w, "t"); w.PutByte('n'); PutName(w, "u"); }), 0);
	EXPECT_EQ(Members("u"), (std::vector<sLONG>{ 6 })) << "a result that is an operand is computed in place";
	EXPECT_EQ(Ask(kRequestListSets, [](VStream&) {}, [&](VStream& r) { EXPECT_EQ(ReadNames(r, counter), (std::vector<std::string>{ "e", "s", "t", "u" })); }), 0);
	sLONG before = counter;
	EXPECT_EQ(Ask(kRequestCombineSets, [&](VStream& w) { w.PutWord(1); w.PutByte('s'); w.PutWord(kOrders); PutSet(w, { 1, 2, 3 }); w.PutByte('s'); w.PutWord(kOrders); PutSet(w, { 2, 3, 4 }); w.PutByte('s'); }, [&](VStream& r) {
		EXPECT_EQ(r.GetWord(), kOrders);
		EXPECT_EQ(ReadSet(r), (std::vector<sLONG>{ 2, 3 })); }), 0);
	EXPECT_EQ(Ask(kRequestCombineSets, [](VStream& w) { w.PutWord(1); w.PutByte('n'); PutName(w, "s"); w.PutByte('n'); PutName(w, "none"); w.PutByte('s'); }), kErrorNoSuchSet);
	EXPECT_EQ(Ask(kRequestListSets, [](VStream&) {}, [&](VStream& r) { EXPECT_EQ(ReadNames(r, counter).size(), 4u); }), 0);
	EXPECT_EQ(counter, before) << "a result sent back touches no list";

	// 35.
	EXPECT_EQ(Ask(kRequestClearSet, [](VStream& w) { PutName(w, "t"); }), 0);
	EXPECT_EQ(Ask(kRequestClearSet, [](VStream& w) { PutName(w, "t"); }), kErrorNoSuchSet);
	EXPECT_EQ(Count("t"), kErrorNoSuchSet);
}

TEST_F(RemoteSets, EachNamedSelectionRequestActsOnTheProcesssNamedSelections)
{
	sLONG counter = -1;
	EXPECT_EQ(Ask(kRequestListNamedSelections, [](VStream&) {}, [&](VStream& r) { EXPECT_TRUE(ReadNames(r, counter).empty()); }), 0);
	EXPECT_EQ(counter, 0);
	// 23 with flags 0 keeps the selection sent, with its position.
	EXPECT_EQ(Ask(kRequestStoreNamedSelection, [](VStream& w) { PutName(w, "ns"); w.PutByte(0); w.PutWord(kOrders); w.PutLong(2); w.PutByte('s'); PutNumbers(w, { 6, 5, 4 }); w.PutByte('.'); }), 0);
	EXPECT_EQ(Ask(kRequestGetNamedSelection, [](VStream& w) { PutName(w, "ns"); }, [&](VStream& r) {
		EXPECT_EQ(r.GetWord(), kOrders);
		EXPECT_EQ(r.GetLong(), 2);
		EXPECT_EQ(r.GetByte(), 0) << "not cut";
		r.GetLong();
		EXPECT_EQ(ReadNumbers(r), (std::vector<sLONG>{ 6, 5, 4 })); }), 0);
	Used used;
	EXPECT_EQ(Ask(kRequestUseNamedSelection, [](VStream& w) { PutName(w, "ns"); w.PutByte(1); }, ReadUsed(used)), 0);
	EXPECT_EQ(used.fTable, kOrders);
	EXPECT_EQ(used.fPosition, 2);
	EXPECT_EQ(used.fNumbers, (std::vector<sLONG>{ 6, 5, 4 }));
	EXPECT_EQ(Ask(kRequestUseNamedSelection, [](VStream& w) { PutName(w, "ns"); w.PutByte(0); }, ReadUsed(used)), 0) << "a copy stays";

	// A cut one (flags 2, cloned with bit 0) whose position is past its records: used once,
	// then gone.
	EXPECT_EQ(Ask(kRequestStoreNamedSelection, [](VStream& w) { PutName(w, "cut"); w.PutByte(3); w.PutWord(kOrders); w.PutLong(7); w.PutByte('s'); PutNumbers(w, { 1 }); w.PutByte('.'); }), 0);
	EXPECT_EQ(Ask(kRequestUseNamedSelection, [](VStream& w) { PutName(w, "cut"); w.PutByte(1); }, ReadUsed(used)), 0);
	EXPECT_EQ(used.fPosition, -1) << "fewer records than the position";
	EXPECT_EQ(used.fNumbers, (std::vector<sLONG>{ 1 }));
	EXPECT_EQ(Ask(kRequestUseNamedSelection, [](VStream& w) { PutName(w, "cut"); w.PutByte(1); }), kErrorNoNamedSelection);
	// Without a selection: an empty one of the table.
	EXPECT_EQ(Ask(kRequestStoreNamedSelection, [](VStream& w) { PutName(w, "empty"); w.PutByte(0); w.PutWord(kOrders); w.PutLong(-1); w.PutByte('.'); }), 0);
	EXPECT_EQ(Ask(kRequestUseNamedSelection, [](VStream& w) { PutName(w, "empty"); w.PutByte(1); }, ReadUsed(used)), 0);
	EXPECT_TRUE(used.fNumbers.empty());
	EXPECT_EQ(used.fPosition, -1);
	// A pending engine state this engine does not keep.
	EXPECT_EQ(Ask(kRequestStoreNamedSelection, [](VStream& w) { PutName(w, "f"); w.PutByte(0); w.PutWord(kOrders); w.PutLong(0); w.PutByte('f'); }), kDBQzReplyRefused);

	EXPECT_EQ(Ask(kRequestListNamedSelections, [](VStream&) {}, [&](VStream& r) { EXPECT_EQ(ReadNames(r, counter), (std::vector<std::string>{ "empty", "ns" })); }), 0);
	EXPECT_GT(counter, 0);
	EXPECT_EQ(Ask(kRequestClearNamedSelection, [](VStream& w) { PutName(w, "ns"); }), 0);
	EXPECT_EQ(Ask(kRequestClearNamedSelection, [](VStream& w) { PutName(w, "ns"); }), kErrorNoNamedSelectionToClear);
	EXPECT_EQ(Ask(kRequestGetNamedSelection, [](VStream& w) { PutName(w, "ns"); }), kErrorNoNamedSelection);
}

// Each client process has its own: B's twin and A's second process see none of A's sets,
// another client cannot name A's twin, and they go with the twin.
TEST_F(RemoteSets, AProcesssSetsAreItsOwn)
{
	EXPECT_EQ(Ask(kRequestCreateEmptySet, [](VStream& w) { PutName(w, "mine"); w.PutWord(kOrders); }), 0);
	EXPECT_EQ(Count("mine"), 0);
	auto countFor = [](Client& ioClient, const VUUID& inTwin) {
		return Ask(ioClient, inTwin, kRequestCountSet, [](VStream& w) { PutName(w, "mine"); }, [](VStream& r) { r.GetLong(); });
	};
	EXPECT_EQ(countFor(fB, fB.fBase->GetTwinUUID()), kErrorNoSuchSet) << "B's process";
	EXPECT_EQ(countFor(fB, fA.fBase->GetTwinUUID()), kDBQzReplyRefused) << "A's twin named by B";
	CDBQzRemoteBase second(*fA.fNetwork, VString("second"));
	ASSERT_EQ(second.Open(), VE_OK);
	EXPECT_EQ(countFor(fA, second.GetTwinUUID()), kErrorNoSuchSet) << "A's other process";
	ASSERT_EQ(second.Close(), VE_OK);
	EXPECT_EQ(countFor(fA, second.GetTwinUUID()), kDBQzReplyRefused) << "a closed twin";
	// The process's twin closed and opened again under its UUID: a new twin, with no sets.
	ASSERT_EQ(fA.fBase->Close(), VE_OK);
	ASSERT_EQ(fA.fBase->Open(), VE_OK);
	EXPECT_EQ(Count("mine"), kErrorNoSuchSet) << "gone with the twin it was made in";
}

// Bodies a hostile peer sends after its login: each is refused or fails with nothing stored,
// and the next request is served.
TEST_F(RemoteSets, MalformedSetRequestsAreRefusedAndTheNextServed)
{
	struct Case {
		const char* fWhat;
		int16_t fCode;
		std::function<void(VStream&)> fBody;
		int16_t fAnswer;
	};
	const Case cases[] = {
		{ "a selection of 10^9 numbers in 40 bytes", kRequestStoreNamedSelection, [](VStream& w) { PutName(w, "x"); w.PutByte(0); w.PutWord(kOrders); w.PutLong(0); w.PutByte('s'); w.PutLong(1000000000); for (int i = 0; i < 9; ++i) w.PutLong(i); }, kDBQzReplyRefused },
		{ "a negative record number in a selection", kRequestStoreNamedSelection, [](VStream& w) { PutName(w, "x"); w.PutByte(0); w.PutWord(kOrders); w.PutLong(0); w.PutByte('s'); PutNumbers(w, { 1, -5 }); w.PutByte('.'); }, kDBQzReplyRefused },
		{ "a set of 2^31 words", kRequestStoreSet, [](VStream& w) { PutName(w, "x"); w.PutWord(kOrders); w.PutLong(-1); w.PutLong(-1); w.PutByte(0); w.PutLong(0x7FFFFFFF); w.PutLong8(-1); }, kErrorMemoryFull },
		{ "a selection range of 10^9 numbers", kRequestAddSelectionRange, [](VStream& w) { PutName(w, "x"); w.PutWord(kOrders); w.PutLong(0); w.PutLong(5); w.PutByte(1); w.PutLong(1000000000); }, kDBQzReplyRefused },
		{ "a source of no kind", kRequestStoreSet, [](VStream& w) { PutName(w, "x"); w.PutWord(kOrders); w.PutLong(-1); w.PutLong(-1); w.PutByte(7); }, kErrorMemoryFull },
		{ "a set of a table of no number", kRequestStoreSet, [](VStream& w) { PutName(w, "x"); w.PutWord(40); w.PutLong(-1); w.PutLong(-1); w.PutByte(0); w.PutLong(0); }, kErrorMemoryFull },
		{ "a name longer than the body", kRequestCountSet, [](VStream& w) { w.PutLong(0x7FFFFFFF); w.PutWord('x'); }, kDBQzReplyRefused },
		{ "a truncated record number", kRequestAddOrRemoveRecord, [](VStream& w) { PutName(w, "x"); w.PutWord(kOrders); w.PutByte(1); }, kDBQzReplyRefused },
		{ "a record number past the largest", kRequestAddOrRemoveRecord, [](VStream& w) { PutName(w, "x"); w.PutWord(kOrders); w.PutLong(0x7FFFFFFF); w.PutByte(1); }, kDBQzReplyRefused },
		{ "a combination of no kind", kRequestCombineSets, [](VStream& w) { w.PutWord(9); w.PutByte('n'); PutName(w, "x"); w.PutByte('n'); PutName(w, "x"); w.PutByte('s'); }, kDBQzReplyRefused },
		{ "an operand of no tag", kRequestCombineSets, [](VStream& w) { w.PutWord(1); w.PutByte('?'); }, kDBQzReplyRefused },
		{ "a range with no selection sent", kRequestAddSelectionRange, [](VStream& w) { PutName(w, "x"); w.PutWord(kOrders); w.PutLong(0); w.PutLong(5); w.PutByte(0); }, kErrorMemoryFull },
		{ "no twin", kRequestCountSet, [](VStream& w) { w.PutByte(1); }, kDBQzReplyRefused },
	};
	ASSERT_EQ(Ask(kRequestCreateEmptySet, [](VStream& w) { PutName(w, "x"); w.PutWord(kOrders); }), 0);
	for (const Case& c : cases) {
		if (std::string(c.fWhat) == "no twin")
			EXPECT_EQ(Ask(fA, VUUID(), c.fCode, c.fBody), c.fAnswer) << c.fWhat;
		else
			EXPECT_EQ(Ask(c.fCode, c.fBody), c.fAnswer) << c.fWhat;
		EXPECT_EQ(Count("x"), 0) << "after " << c.fWhat;
	}
	EXPECT_EQ(Ask(kRequestGetNamedSelection, [](VStream& w) { PutName(w, "x"); }), kErrorNoNamedSelection);
}

} // namespace

namespace {

// Request 88: global semaphores between the clients, held by each one's server process.
class GlobalSemaphores : public ServerSession {
protected:
	struct Asker {
		std::unique_ptr<VQzServerSession> fSession;
	};
	void Connect(Asker& outAsker, const char* inUser, const char* inPassword)
	{
		VValueBag answer;
		ASSERT_EQ(VQzServerSession::ConnectToServer(Login(inUser, inPassword), outAsker.fSession, answer), 0);
	}
	// The answer to one operation, or the request's error code negated past -100000.
	static sLONG Semaphore(Asker& inAsker, const char* inName, uBYTE inOperation, sLONG inWait = 0)
	{
		std::unique_ptr<VQzClientRequest> request = inAsker.fSession->MakeRequest(kRequestSemaphore);
		VStream* out = request->GetOutputStream();
		EXPECT_EQ(VString(inName).WriteToStream(out), VE_OK);
		EXPECT_EQ(out->PutByte(inOperation), VE_OK);
		if (inOperation == 1) {
			EXPECT_EQ(out->PutLong(inWait), VE_OK);
		}
		if (request->SendRequest() != VE_OK)
			return -100000 + request->GetErrorCode();
		sLONG answer = -1;
		EXPECT_EQ(request->GetReplyStream()->GetLong(answer), VE_OK);
		return answer;
	}
};

TEST_F(GlobalSemaphores, AHeldNameMakesTheOthersWaitUntilItsHolderClearsItOrGoes)
{
	Asker a;
	Asker b;
	ASSERT_NO_FATAL_FAILURE(Connect(a, "ann", "secret"));
	ASSERT_NO_FATAL_FAILURE(Connect(b, "bob", "other"));
	constexpr uBYTE kSet = 0, kSetWaiting = 1, kTest = 2, kClear = 3;
	EXPECT_EQ(Semaphore(a, "g", kTest), 0) << "nobody holds it";
	EXPECT_EQ(Semaphore(a, "g", kSet), 0) << "A takes it";
	EXPECT_EQ(Semaphore(a, "g", kSet), 0) << "A takes it again";
	EXPECT_EQ(Semaphore(b, "g", kSet), 1) << "B finds it held";
	EXPECT_EQ(Semaphore(b, "g", kSetWaiting, 0), 1) << "no wait: held";
	EXPECT_LT(Semaphore(b, "g", kTest), 0) << "held, by A's process";
	EXPECT_EQ(Semaphore(b, "g", kClear), 0) << "only its holder clears it";

	// B waits (for a minute at most) while A clears it.
	sLONG waited = -1;
	std::thread waiter([&] { waited = Semaphore(b, "g", kSetWaiting, 60000); });
	EXPECT_EQ(Semaphore(a, "g", kClear), 1);
	waiter.join();
	EXPECT_EQ(waited, 0) << "B took it once A cleared it";
	EXPECT_EQ(Semaphore(a, "g", kSet), 1) << "now B's";

	// A's names go with its connection.
	EXPECT_EQ(Semaphore(a, "h", kSet), 0);
	a.fSession->Close();
	EXPECT_EQ(Semaphore(b, "h", kSetWaiting, 60000), 0);

	// A body that does not read as the request's: refused, the connection serves on.
	std::unique_ptr<VQzClientRequest> request = b.fSession->MakeRequest(kRequestSemaphore);
	EXPECT_EQ(VString("g").WriteToStream(request->GetOutputStream()), VE_OK);
	EXPECT_EQ(request->GetOutputStream()->PutByte(9), VE_OK);
	EXPECT_NE(request->SendRequest(), VE_OK);
	EXPECT_EQ(Semaphore(b, "g", kClear), 1);
}

} // namespace

namespace {

// Requests 86 and 87: design locks asked of the server's local manager for the users.
class ServerDesignLocks : public ServerSession {
protected:
	void SetUp() override
	{
		ServerSession::SetUp();
		fServer->SetDesignLockManager(fManager.Get());
	}
	void TearDown() override
	{
		fServer->Stop();
		fServer->SetDesignLockManager(nullptr);
		ServerSession::TearDown();
	}

	struct Answer {
		sLONG fStatus = 99;
		VUUID fID;
		std::string fHolderTask;
	};
	static Answer LockMethod(VQzServerSession& inSession, sLONG inMethod, const char* inTask, bool inLock = true)
	{
		VRefPtr<VValueBag> bag(new VValueBag, false);
		VValueBag* object = bag->AddNewElement("object");
		object->SetString("object_kind", VString("method"));
		object->SetLong("object_id", inMethod);
		bag->AddNewElement("locker")->SetString("task_name", VString(inTask));
		std::unique_ptr<VQzClientRequest> request = inSession.MakeRequest(kRequestDesignLock);
		EXPECT_EQ(request->GetOutputStream()->PutByte(inLock ? 1 : 0), VE_OK);
		EXPECT_EQ(request->GetOutputStream()->PutValue(*bag), VE_OK);
		Answer answer;
		if (request->SendRequest() != VE_OK)
			return answer;
		VStream* reply = request->GetReplyStream();
		answer.fStatus = reply->GetLong();
		EXPECT_EQ(reply->GetValue(answer.fID), VE_OK);
		if (answer.fStatus == -1) {
			VValueBag holder;
			EXPECT_EQ(reply->GetValue(holder), VE_OK);
			VString task;
			holder.GetString("task_name", task);
			answer.fHolderTask = task.ToUTF8();
		}
		(void)reply->GetLong();
		EXPECT_EQ(reply->GetLastError(), VE_OK);
		return answer;
	}
	static sLONG Unlock(VQzServerSession& inSession, const VUUID& inID)
	{
		std::unique_ptr<VQzClientRequest> request = inSession.MakeRequest(kRequestDesignUnlock);
		EXPECT_EQ(request->GetOutputStream()->PutValue(inID, false), VE_OK);
		if (request->SendRequest() != VE_OK)
			return 99;
		return request->GetReplyStream()->GetLong();
	}

	VRefPtr<VQzUserLockManager> fManager{ new VQzUserLockManager_local(nullptr), false };
};

// The second editor of a method is refused, told who holds it, while the first holds it;
// granted once the first gives it back or goes; nobody gives back another's lock.
TEST_F(ServerDesignLocks, TheSecondEditorOfAMethodWaitsForTheFirst)
{
	std::unique_ptr<VQzServerSession> a;
	std::unique_ptr<VQzServerSession> b;
	VValueBag answer;
	ASSERT_EQ(VQzServerSession::ConnectToServer(Login("ann", "secret"), a, answer), 0);
	ASSERT_EQ(VQzServerSession::ConnectToServer(Login("bob", "other"), b, answer), 0);

	Answer first = LockMethod(*a, 5, "ann's editor");
	ASSERT_EQ(first.fStatus, 0);
	EXPECT_EQ(LockMethod(*b, 6, "bob's editor", false).fStatus, 0) << "another method is free";
	Answer refused = LockMethod(*b, 5, "bob's editor");
	EXPECT_EQ(refused.fStatus, -1);
	EXPECT_EQ(refused.fHolderTask, "ann's editor");
	EXPECT_EQ(Unlock(*b, first.fID), -1) << "B gives back nothing of A's";
	EXPECT_EQ(LockMethod(*b, 5, "bob's editor").fStatus, -1);

	ASSERT_EQ(Unlock(*a, first.fID), 0);
	Answer second = LockMethod(*b, 5, "bob's editor");
	ASSERT_EQ(second.fStatus, 0);
	EXPECT_EQ(LockMethod(*a, 5, "ann's editor").fStatus, -1);

	// B's lock goes with B.
	b->Close();
	bool granted = false;
	for (int i = 0; i < 500 && !granted; ++i) {
		granted = LockMethod(*a, 5, "ann's editor").fStatus == 0;
		if (!granted)
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	EXPECT_TRUE(granted) << "granted after B quit";
}

} // namespace

namespace {

// Request 89 after the login: code 0 and no data, whatever the body.
TEST_F(ServerSession, TheStructureUpdateCheckIsAnsweredWithNothing)
{
	std::unique_ptr<VQzServerSession> session;
	VValueBag answer;
	ASSERT_EQ(VQzServerSession::ConnectToServer(Login("cal", "third"), session, answer), 0);
	for (const std::vector<uBYTE>& body : { std::vector<uBYTE>{}, std::vector<uBYTE>{ 1, 2, 3 } }) {
		std::unique_ptr<VQzClientRequest> request = session->MakeRequest(kRequestStructureUpdateCheck);
		if (!body.empty()) {
			EXPECT_EQ(request->GetOutputStream()->PutData(body.data(), body.size()), VE_OK);
		}
		EXPECT_EQ(request->SendRequest(), VE_OK);
		EXPECT_EQ(static_cast<VPtrStream*>(request->GetReplyStream())->GetDataSize(), 0u);
	}
}

} // namespace

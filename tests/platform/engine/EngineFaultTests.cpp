// Every SQLite call of an operation fails in turn, then every write reports a full disk:
// each run must end in a clean error (or in success, when the fault hit work that may
// follow the edit's commit), with the catalog in memory and both files as they were before
// a failed edit, files that pass SQLite's integrity check, and a database that goes on.

#include "EngineTestSupport.h"

#include "platform/engine/CDBQzManager.h"
#include "platform/engine/DBQzFaults.h"

#include "platform/base/VValueBag.h"
#include "support/SanitizerShare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

using namespace ulmo;
using enginetest::Def;
using enginetest::DumpCatalog;

namespace {

constexpr sLONG8 kMaxRuns = 3000; // far above the calls of any operation here

// Files on a memory file system where there is one: each run syncs its commits.
std::filesystem::path FastFolder()
{
	std::error_code ec;
	return std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm") : std::filesystem::path();
}

class EngineFaults : public ::testing::Test {
protected:
	EngineFaults()
		: fBase("qz-faults", FastFolder())
		, fRun("qz-faults", FastFolder())
	{}

	void SetUp() override
	{
		fManager.Adopt(CDBQzManager::RetainManager());
		CDBQzDatabase* raw = nullptr;
		ASSERT_EQ(fManager->CreateDatabase(fBase.Path("s"), fBase.Path("d"), &raw), VE_OK);
		VRefPtr<CDBQzDatabase> db(raw, false);
		enginetest::BuildSample(db.Get());
	}
	void TearDown() override { DBQzFaults::Disarm(); }

	// The base files, copied afresh for a run.
	void ResetRun()
	{
		for (auto& entry : std::filesystem::directory_iterator(fRun.GetPath()))
			std::filesystem::remove(entry.path());
		std::filesystem::copy_file(fBase.Path("s"), fRun.Path("s"));
		std::filesystem::copy_file(fBase.Path("d"), fRun.Path("d"));
	}

	VRefPtr<CDBQzDatabase> OpenRun(VError* outError, const std::string& inData = "d")
	{
		CDBQzDatabase* raw = nullptr;
		*outError = fManager->OpenDatabase(fRun.Path("s"), inData.empty() ? "" : fRun.Path(inData), &raw);
		return VRefPtr<CDBQzDatabase>(raw, false);
	}

	qztest::TempFolder fBase;
	qztest::TempFolder fRun;
	VRefPtr<CDBQzManager> fManager;
};

struct Operation {
	const char* name;
	std::function<VError(CDBQzDatabase*)> run;
};

VError NewTable(CDBQzDatabase* inDB)
{
	VError err = VE_OK;
	VRefPtr<CDBQzTable> table(inDB->CreateTable(nullptr, VString("Orders"), 0, &err), false);
	return err;
}

VError NewField(CDBQzDatabase* inDB, const DBQzFieldDefinition& inDefinition, const char* inStorage)
{
	VError err = VE_OK;
	VString storage(inStorage ? inStorage : "");
	VRefPtr<CDBQzField> field(inDB->GetTable(1)->CreateField(nullptr, VString("Added"), inDefinition, 0, &err, inStorage ? &storage : nullptr), false);
	return err;
}

VRefPtr<CDBQzField> FieldOf(CDBQzDatabase* inDB, sLONG inTable, sLONG inField)
{
	return VRefPtr<CDBQzField>(inDB->GetTable(inTable)->RetainField(inField), false);
}

VError SetBag(CDBQzDatabase* inDB, bool inOnField)
{
	VRefPtr<VValueBag> bag(new VValueBag, false);
	bag->SetLong("width", 120);
	return inOnField ? FieldOf(inDB, 1, 2)->SetProperties(bag.Get(), nullptr) : inDB->GetTable(1)->SetProperties(bag.Get(), nullptr);
}

const Operation kOperations[] = {
	{ "create table", NewTable },
	{ "create field", [](CDBQzDatabase* db) { return NewField(db, Def(DBK_TEXT), nullptr); } },
	{ "create subtable", [](CDBQzDatabase* db) { return NewField(db, Def(DBK_SUBTABLE), "Contacts"); } },
	{ "create index", [](CDBQzDatabase* db) {
		 VError err = VE_OK;
		 VRefPtr<CDBQzIndex> index(db->CreateIndex(nullptr, db->GetTable(1), { 2, 1 }, false, VString("Name ID"), &err), false);
		 return err;
	 } },
	{ "create relation", [](CDBQzDatabase* db) {
		 VError err = VE_OK;
		 VRefPtr<CDBQzRelation> relation(db->CreateRelation(nullptr, FieldOf(db, 1, 1).Get(), FieldOf(db, 2, 1).Get(), VString("Invoice of"), false, false, &err), false);
		 return err;
	 } },
	{ "rename table", [](CDBQzDatabase* db) { return db->GetTable(1)->SetName(VString("Clients"), nullptr); } },
	{ "rename field", [](CDBQzDatabase* db) { return FieldOf(db, 1, 2)->SetName(VString("Full name"), nullptr); } },
	{ "table properties", [](CDBQzDatabase* db) { return SetBag(db, false); } },
	{ "field properties", [](CDBQzDatabase* db) { return SetBag(db, true); } },
	{ "relation automatic", [](CDBQzDatabase* db) {
		 std::vector<VRefPtr<CDBQzRelation>> relations;
		 db->GetRelations(relations);
		 return relations.front()->GetKind() == DBR_MANY_TO_ONE ? relations.front()->SetAutomatic(false, true, nullptr) : relations.back()->SetAutomatic(false, true, nullptr);
	 } },
	{ "retype field", [](CDBQzDatabase* db) { return FieldOf(db, 1, 1)->SetDefinition(Def(DBK_TEXT), nullptr); } },
	{ "delete field", [](CDBQzDatabase* db) { return db->GetTable(1)->DeleteField(nullptr, FieldOf(db, 1, 1).Get()); } },
	{ "delete subtable", [](CDBQzDatabase* db) { return db->GetTable(2)->DeleteField(nullptr, FieldOf(db, 2, 2).Get()); } },
	{ "delete index", [](CDBQzDatabase* db) {
		 std::vector<VRefPtr<CDBQzIndex>> indexes;
		 db->GetIndexes(indexes);
		 return db->DeleteIndex(nullptr, indexes.front().Get());
	 } },
	{ "delete relation", [](CDBQzDatabase* db) {
		 std::vector<VRefPtr<CDBQzRelation>> relations;
		 db->GetRelations(relations);
		 for (auto& relation : relations)
			 if (relation->GetKind() == DBR_MANY_TO_ONE)
				 return db->DeleteRelation(nullptr, relation.Get());
		 return VE_DBQZ_INVALID_ARGUMENT;
	 } },
	{ "delete table", [](CDBQzDatabase* db) { return db->DeleteTable(nullptr, db->GetTable(2)); } },
};

const DBQzFaults::Kind kKinds[] = { DBQzFaults::Kind::kCallFails, DBQzFaults::Kind::kDiskFull };

const char* KindName(DBQzFaults::Kind inKind)
{
	return inKind == DBQzFaults::Kind::kCallFails ? "call fails" : "disk full";
}

TEST_F(EngineFaults, StructureEdits)
{
	for (auto& operation : kOperations) {
		for (auto kind : kKinds) {
			sLONG8 failures = 0;
			for (sLONG8 n = 1; n <= kMaxRuns; ++n) {
				SCOPED_TRACE(std::string(operation.name) + ", " + KindName(kind) + " at " + std::to_string(n));
				ResetRun();
				VError err = VE_OK;
				auto db = OpenRun(&err);
				ASSERT_EQ(err, VE_OK);
				std::string before = DumpCatalog(db.Get());

				DBQzFaults::Arm(kind, n);
				err = operation.run(db.Get());
				bool fired = DBQzFaults::HasFired();
				DBQzFaults::Disarm();

				std::string after = DumpCatalog(db.Get());
				if (err != VE_OK) {
					failures++;
					EXPECT_TRUE(fired) << err;
					EXPECT_EQ(after, before);
					if (kind == DBQzFaults::Kind::kDiskFull) {
						EXPECT_EQ(err, VE_DBQZ_DISK_FULL);
					}
				} else {
					EXPECT_NE(after, before);
				}
				// The database goes on: the next edit works.
				ASSERT_EQ(NewTable(db.Get()), err == VE_OK && std::string(operation.name) == "create table" ? VE_DBQZ_DUPLICATE_TABLE_NAME : VE_OK);
				std::string expected = DumpCatalog(db.Get());
				db = nullptr;

				// Both files hold every committed change and none of a failed one.
				db = OpenRun(&err);
				ASSERT_EQ(err, VE_OK);
				EXPECT_EQ(DumpCatalog(db.Get()), expected);
				std::string report;
				EXPECT_EQ(db->CheckIntegrity(&report), VE_OK) << report;
				if (!fired)
					break;
				ASSERT_LT(n, kMaxRuns);
			}
			// Every operation writes: some faults must have failed it.
			EXPECT_GT(failures, 0) << operation.name << ", " << KindName(kind);
		}
	}
}

TEST_F(EngineFaults, Opens)
{
	// Files in step, and a data file that must follow structure changes made without it.
	std::string inStep;
	std::string behind;
	{
		ResetRun();
		VError err = VE_OK;
		auto db = OpenRun(&err);
		ASSERT_EQ(err, VE_OK);
		inStep = DumpCatalog(db.Get());
	}
	std::filesystem::remove(fBase.Path("s"));
	std::filesystem::copy_file(fRun.Path("s"), fBase.Path("s"));
	{
		VError err = VE_OK;
		auto db = OpenRun(&err, "");
		ASSERT_EQ(err, VE_OK);
		ASSERT_EQ(NewTable(db.Get()), VE_OK);
		ASSERT_EQ(db->GetTable(1)->DeleteField(nullptr, FieldOf(db.Get(), 1, 2).Get()), VE_OK);
		ASSERT_EQ(FieldOf(db.Get(), 1, 1)->SetDefinition(Def(DBK_REAL), nullptr), VE_OK);
		behind = DumpCatalog(db.Get());
	}
	std::filesystem::copy_file(fRun.Path("s"), fBase.Path("behind"));

	for (bool structureAhead : { false, true }) {
		for (size_t k = 0; k < std::size(kKinds); ++k) {
			// Under the sanitizers each kind of fault meets one of the two states of the files.
			if (!qztest::RunsUnderCombination(k, structureAhead ? 1 : 0, 2))
				continue;
			const DBQzFaults::Kind kind = kKinds[k];
			for (sLONG8 n = 1; n <= kMaxRuns; ++n) {
				SCOPED_TRACE(std::string(structureAhead ? "structure ahead" : "in step") + ", " + KindName(kind) + " at " + std::to_string(n));
				ResetRun();
				if (structureAhead) {
					std::filesystem::remove(fRun.Path("s"));
					std::filesystem::copy_file(fBase.Path("behind"), fRun.Path("s"));
				}
				auto files = fRun.Snapshot();
				DBQzFaults::Arm(kind, n);
				VError err = VE_OK;
				auto db = OpenRun(&err);
				bool fired = DBQzFaults::HasFired();
				DBQzFaults::Disarm();
				if (err != VE_OK) {
					EXPECT_TRUE(fired) << err;
					EXPECT_FALSE(db);
					if (kind == DBQzFaults::Kind::kDiskFull) {
						EXPECT_EQ(err, VE_DBQZ_DISK_FULL);
					}
					// A refused open writes nothing.
					EXPECT_EQ(fRun.Snapshot(), files);
				}
				db = nullptr;
				db = OpenRun(&err);
				ASSERT_EQ(err, VE_OK);
				EXPECT_EQ(DumpCatalog(db.Get()), structureAhead ? behind : inStep);
				EXPECT_EQ(db->CheckIntegrity(), VE_OK);
				if (!fired)
					break;
				ASSERT_LT(n, kMaxRuns);
			}
		}
	}
}

// The process ends at each call of an index build in turn (every call from there on fails, so
// nothing more reaches the files): the files left report an unfinished build, and the next
// open leaves the index in both files when the build answered, else in neither.
TEST_F(EngineFaults, IndexBuildCutShort)
{
	std::set<std::string> states;
	for (sLONG8 n = 1; n <= kMaxRuns; ++n) {
		SCOPED_TRACE("calls end at " + std::to_string(n));
		ResetRun();
		VError err = VE_OK;
		auto db = OpenRun(&err);
		ASSERT_EQ(err, VE_OK);
		std::string before = DumpCatalog(db.Get());
		DBQzFaults::Arm(DBQzFaults::Kind::kCallFails, n, true);
		VRefPtr<CDBQzIndex> index(db->CreateIndex(nullptr, db->GetTable(1), { 2 }, false, VString("Name"), &err), false);
		bool fired = DBQzFaults::HasFired();
		DBQzFaults::Disarm();
		bool answered = err == VE_OK;
		index = nullptr;
		db = nullptr;

		std::vector<std::string> mismatches;
		ASSERT_EQ(CDBQzDatabase::FindIndexMismatches(fRun.Path("s"), fRun.Path("d"), mismatches), VE_OK);
		std::string left = mismatches.empty() ? "settled" : mismatches.front();
		states.insert(left);
		std::string marked = enginetest::RunSQLite3(fRun.Path("s"), "SELECT count(*) FROM qz_indexes WHERE building = 1;");
		EXPECT_EQ(marked, mismatches.empty() ? "0\n" : "1\n") << left;
		EXPECT_TRUE(mismatches.empty() || !answered) << left;

		db = OpenRun(&err);
		ASSERT_EQ(err, VE_OK);
		std::vector<VRefPtr<CDBQzIndex>> indexes;
		db->GetIndexes(indexes);
		bool kept = std::any_of(indexes.begin(), indexes.end(), [](auto& i) { return i->GetFieldNumbers() == std::vector<sWORD>{ 2 }; });
		// A build that did not answer is taken away; one that did is kept.
		if (!answered) {
			EXPECT_EQ(DumpCatalog(db.Get()), before);
		} else {
			EXPECT_TRUE(kept);
		}
		std::string report;
		EXPECT_EQ(db->CheckIntegrity(&report), VE_OK) << report;
		db = nullptr;
		ASSERT_EQ(CDBQzDatabase::FindIndexMismatches(fRun.Path("s"), fRun.Path("d"), mismatches), VE_OK);
		EXPECT_TRUE(mismatches.empty()) << mismatches.front();
		EXPECT_EQ(enginetest::RunSQLite3(fRun.Path("d"), "SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND name GLOB 'i[0-9]*';"),
			enginetest::RunSQLite3(fRun.Path("s"), "SELECT count(*) FROM qz_indexes;"));
		if (!fired)
			break;
		ASSERT_LT(n, kMaxRuns);
	}
	// Ends before, between and after the two files' commits.
	EXPECT_TRUE(states.count("settled"));
	EXPECT_EQ(states.size(), 3u) << *states.begin();
}

// A structure made before builds were marked opens as before, gains the mark's column, and
// builds with it.
TEST_F(EngineFaults, AStructureWithoutTheBuildingColumnOpens)
{
	ResetRun();
	enginetest::RunSQLite3(fRun.Path("s"), "ALTER TABLE qz_indexes DROP COLUMN building;");
	VError err = VE_OK;
	auto db = OpenRun(&err, "");
	ASSERT_EQ(err, VE_OK);
	std::vector<VRefPtr<CDBQzIndex>> indexes;
	db->GetIndexes(indexes);
	EXPECT_FALSE(indexes.empty());
	db = nullptr;
	std::vector<std::string> mismatches;
	ASSERT_EQ(CDBQzDatabase::FindIndexMismatches(fRun.Path("s"), fRun.Path("d"), mismatches), VE_OK);
	EXPECT_TRUE(mismatches.empty());
	db = OpenRun(&err);
	ASSERT_EQ(err, VE_OK);
	VRefPtr<CDBQzIndex> index(db->CreateIndex(nullptr, db->GetTable(1), { 2 }, false, VString("Name"), &err), false);
	EXPECT_EQ(err, VE_OK);
	EXPECT_EQ(enginetest::RunSQLite3(fRun.Path("s"), "SELECT count(*) FROM qz_indexes WHERE building = 0;"), std::to_string(indexes.size() + 1) + "\n");
}

// Indexes of the data file the structure has no row for (a build of an older engine cut
// short between the commits) are reported.
TEST_F(EngineFaults, AnIndexWithoutItsRowIsReported)
{
	ResetRun();
	enginetest::RunSQLite3(fRun.Path("d"), "CREATE INDEX i77 ON t1(f1);");
	std::vector<std::string> mismatches;
	ASSERT_EQ(CDBQzDatabase::FindIndexMismatches(fRun.Path("s"), fRun.Path("d"), mismatches), VE_OK);
	ASSERT_EQ(mismatches.size(), 1u);
	EXPECT_EQ(mismatches[0], "index 77 of the data file has no row in the structure: the next open drops it");
	ASSERT_EQ(CDBQzDatabase::FindIndexMismatches(fRun.Path("s"), "", mismatches), VE_OK);
	EXPECT_TRUE(mismatches.empty());
}

TEST_F(EngineFaults, Creation)
{
	for (auto kind : kKinds) {
		for (sLONG8 n = 1; n <= kMaxRuns; ++n) {
			SCOPED_TRACE(std::string(KindName(kind)) + " at " + std::to_string(n));
			ResetRun();
			std::filesystem::remove(fRun.Path("s"));
			std::filesystem::remove(fRun.Path("d"));
			DBQzFaults::Arm(kind, n);
			CDBQzDatabase* raw = nullptr;
			VError err = fManager->CreateDatabase(fRun.Path("s"), fRun.Path("d"), &raw);
			bool fired = DBQzFaults::HasFired();
			DBQzFaults::Disarm();
			VRefPtr<CDBQzDatabase> db(raw, false);
			if (err != VE_OK) {
				EXPECT_TRUE(fired);
				// A failed creation leaves no files behind.
				EXPECT_TRUE(fRun.Snapshot().empty());
			} else {
				EXPECT_EQ(NewTable(db.Get()), VE_OK);
			}
			if (!fired)
				break;
		}
	}
}

} // namespace

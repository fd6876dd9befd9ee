// Keyword indexes: the FTS5 table and triggers a keyword index makes in the data file, its
// catalog row and kind kept over a reopen (and added to a catalog made before the kind), the
// keyword query through the index against the collator's word match after saves, changes and
// deletions, and the same index read and kept up by the sqlite3 tool through the extension.

#include "EngineTestSupport.h"

#include "platform/base/VCollator.h"
#include "platform/base/VValue.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzIndex.h"
#include "platform/engine/CDBQzQuery.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzCollation.h"
#include "platform/engine/DBQzSQLFunctions.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

using namespace ulmo;

namespace {

using Numbers = std::vector<sLONG>;

// Words that differ only by case or accents, that fold to two letters ("Straße"), that a
// prefix cut ends inside of, and punctuation the word rules split at.
const char* const kIndexedWords[] = { "Straße", "strasse", "STRASSEN", "Éclair", "eclairs", "éclat", "über", "uber", "Über-all",
	"the", "quick", "quicker", "brown", "fox", "O'Brien", "o'brien", "it's", "x\"y", "100%", "ab@cd", "naïve", "naive",
	"Zoë", "zoe", "日本語", "ǅemal", "dzemal" };

class EngineKeywordIndex : public enginetest::NewDatabaseTest {
protected:
	void SetUp() override
	{
		NewDatabaseTest::SetUp();
		fTable = qztest::NewTable(fDB.Get(), "Notes");
		qztest::NewField(fTable.Get(), "Title", qztest::Def(DBK_STRING, 80));
		qztest::NewField(fTable.Get(), "Body", qztest::Def(DBK_TEXT));
		qztest::NewField(fTable.Get(), "N", qztest::Def(DBK_LONG));
		VRefPtr<CDBQzContext> context(fDB->NewContext(), false);
		fContext.Adopt(context->OpenBaseContext());
		DialectCode dialect = 0;
		uBYTE options = 0;
		ASSERT_TRUE(DBQzCollation::ParseName(fDB->GetCollationName().c_str(), &dialect, &options));
		fCollator = std::make_unique<VCollator>(dialect, options);
	}

	CDBQzIndex* MakeKeywordIndex(sWORD inField, VError* outError)
	{
		return fDB->CreateIndex(nullptr, fTable.Get(), { inField }, false, VString("words"), outError, nullptr, true);
	}

	std::u16string RandomText(std::mt19937& ioRandom)
	{
		std::u16string text;
		size_t count = ioRandom() % 5;
		for (size_t i = 0; i < count; ++i) {
			if (i)
				text += ioRandom() % 4 == 0 ? u", " : u" ";
			text += VString(kIndexedWords[ioRandom() % std::size(kIndexedWords)]).View();
		}
		return text;
	}

	void SaveBody(CDBQzRecord* ioRecord, const std::optional<std::u16string>& inBody)
	{
		VValueSingle* value = ioRecord->GetFieldValue(2).ValueOr(nullptr);
		if (inBody)
			value->FromString(VString(*inBody));
		value->SetNull(!inBody);
		ioRecord->TouchField(2);
		ASSERT_EQ(ioRecord->Save(), VE_OK);
		fBodies[ioRecord->GetRecordNumber()] = inBody;
	}

	void Add(const std::optional<std::u16string>& inBody)
	{
		ErrorOr<VRefPtr<CDBQzRecord>> made = fTable->NewRecord(fContext.Get());
		ASSERT_EQ(made.GetError(), VE_OK);
		VRefPtr<CDBQzRecord> record = made.ReleaseValue();
		SaveBody(record.Get(), inBody);
	}

	Numbers Keyword(const std::u16string& inWord, std::vector<std::string>* outSQL = nullptr)
	{
		VRefPtr<CDBQzField> field(fTable->RetainField(2), false);
		CDBQzQuery query(fTable.Get());
		EXPECT_EQ(query.AddCriterion(field.Get(), DBQ_KEYWORD, VString(inWord)), VE_OK);
		VError err = VE_OK;
		VRefPtr<CDBQzSelection> selection(query.Execute(fContext.Get(), &err), false);
		EXPECT_EQ(err, VE_OK);
		if (outSQL)
			*outSQL = query.GetPreparedSQL();
		return selection ? selection->GetRecordNumbers() : Numbers();
	}

	Numbers Expected(const std::u16string& inWord) const
	{
		Numbers numbers;
		for (const auto& [number, body] : fBodies)
			if (body && DBQzSQLFunctions::MatchKeyword(*fCollator, *body, inWord))
				numbers.push_back(number);
		return numbers;
	}

	std::string DataSQL(const std::string& inSQL)
	{
		fContext = nullptr; // the tool reads the file alone
		std::string answer = enginetest::RunSQLite3(fFolder.Path("d"), inSQL);
		VRefPtr<CDBQzContext> context(fDB->NewContext(), false);
		fContext.Adopt(context->OpenBaseContext());
		return answer;
	}

	VRefPtr<CDBQzTable> fTable;
	VRefPtr<CDBQzBaseContext> fContext;
	std::unique_ptr<VCollator> fCollator;
	std::map<sLONG, std::optional<std::u16string>> fBodies;
};

TEST_F(EngineKeywordIndex, TheIndexIsAnFTSTableWithTriggersAndAKindInTheCatalog)
{
	VError err = VE_OK;
	VRefPtr<CDBQzIndex> index(MakeKeywordIndex(2, &err), false);
	ASSERT_EQ(err, VE_OK);
	ASSERT_TRUE(index);
	EXPECT_TRUE(index->IsKeyword());
	std::string k = "k" + std::to_string(index->GetNumber());
	EXPECT_EQ(DataSQL("SELECT type, tbl_name FROM sqlite_schema WHERE name = '" + k + "' OR name GLOB '" + k + "_a?' ORDER BY name;"),
		"table|" + k + "\ntrigger|t1\ntrigger|t1\ntrigger|t1\n");
	EXPECT_EQ(enginetest::RunSQLite3(fFolder.Path("s"), "SELECT kind, is_unique FROM qz_indexes;"), "1|0\n");

	// It is no key index: the field is not indexed, keys are not found through it, and a key
	// index of the same field is made beside it.
	VRefPtr<CDBQzField> body(fTable->RetainField(2), false);
	EXPECT_FALSE(body->IsIndexed());
	VString key("x");
	EXPECT_EQ(index->FindKey(fContext.Get(), { &key }, &err), kDBQzNoRecord);
	EXPECT_NE(err, VE_OK);
	VRefPtr<CDBQzIndex> keys(fDB->CreateIndex(nullptr, fTable.Get(), { 2 }, false, VString("keys"), &err), false);
	ASSERT_EQ(err, VE_OK);
	EXPECT_TRUE(body->IsIndexed());

	// Refused: two fields, unique, a number field; nothing is left of them.
	struct Refusal {
		std::vector<sWORD> fFields;
		bool fUnique;
	};
	for (const Refusal& refusal : { Refusal{ { 1, 2 }, false }, Refusal{ { 2 }, true }, Refusal{ { 3 }, false } }) {
		VRefPtr<CDBQzIndex> refused(fDB->CreateIndex(nullptr, fTable.Get(), refusal.fFields, refusal.fUnique, VString("no"), &err, nullptr, true), false);
		EXPECT_FALSE(refused);
		EXPECT_NE(err, VE_OK);
	}
	EXPECT_EQ(enginetest::RunSQLite3(fFolder.Path("s"), "SELECT count(*) FROM qz_indexes;"), "2\n");

	// Reopened, the kind is read back and the file is left as it was.
	sLONG number = index->GetNumber();
	index = nullptr;
	keys = nullptr;
	body = nullptr;
	fTable = nullptr;
	fContext = nullptr;
	fDB->Close();
	fDB = nullptr;
	CDBQzDatabase* raw = nullptr;
	ASSERT_EQ(fManager->OpenDatabase(fFolder.Path("s"), fFolder.Path("d"), &raw), VE_OK);
	fDB.Adopt(raw);
	std::vector<VRefPtr<CDBQzIndex>> indexes;
	fDB->GetIndexes(indexes);
	ASSERT_EQ(indexes.size(), 2u);
	EXPECT_TRUE(indexes[0]->IsKeyword());
	EXPECT_FALSE(indexes[1]->IsKeyword());

	// Deleting it drops the table, its shadow tables and its triggers.
	ASSERT_EQ(fDB->DeleteIndex(nullptr, indexes[0].Get()), VE_OK);
	EXPECT_EQ(enginetest::RunSQLite3(fFolder.Path("d"), "SELECT count(*) FROM sqlite_schema WHERE name GLOB 'k" + std::to_string(number) + "*';"), "0\n");
	EXPECT_EQ(enginetest::RunSQLite3(fFolder.Path("s"), "SELECT count(*) FROM qz_indexes;"), "1\n");
}

TEST_F(EngineKeywordIndex, AStructureWithoutTheKindColumnOpensAndGainsIt)
{
	VError err = VE_OK;
	VRefPtr<CDBQzIndex> keys(fDB->CreateIndex(nullptr, fTable.Get(), { 1 }, false, VString("keys"), &err), false);
	ASSERT_EQ(err, VE_OK);
	keys = nullptr;
	fTable = nullptr;
	fContext = nullptr;
	fDB->Close();
	fDB = nullptr;
	enginetest::RunSQLite3(fFolder.Path("s"), "ALTER TABLE qz_indexes DROP COLUMN kind;");
	ASSERT_EQ(enginetest::RunSQLite3(fFolder.Path("s"), "SELECT count(*) FROM pragma_table_info('qz_indexes') WHERE name = 'kind';"), "0\n");
	CDBQzDatabase* raw = nullptr;
	ASSERT_EQ(fManager->OpenDatabase(fFolder.Path("s"), fFolder.Path("d"), &raw), VE_OK);
	fDB.Adopt(raw);
	std::vector<VRefPtr<CDBQzIndex>> indexes;
	fDB->GetIndexes(indexes);
	ASSERT_EQ(indexes.size(), 1u);
	EXPECT_FALSE(indexes[0]->IsKeyword());
	// A keyword index can be made in it at once.
	VRefPtr<CDBQzIndex> words(fDB->CreateIndex(nullptr, fDB->GetTable(1), { 2 }, false, VString("words"), &err, nullptr, true), false);
	EXPECT_EQ(err, VE_OK);
	EXPECT_EQ(enginetest::RunSQLite3(fFolder.Path("s"), "SELECT group_concat(kind) FROM (SELECT kind FROM qz_indexes ORDER BY number);"), "0,1\n");
}

// A field whose column is converted keeps its keyword index: its triggers go before the column
// does and the table is made again over the new column.
TEST_F(EngineKeywordIndex, AConvertedColumnKeepsItsKeywordIndex)
{
	Add(std::u16string(u"alpha beta"));
	VError err = VE_OK;
	VRefPtr<CDBQzIndex> index(fDB->CreateIndex(nullptr, fTable.Get(), { 1 }, false, VString("title words"), &err, nullptr, true), false);
	ASSERT_EQ(err, VE_OK);
	VRefPtr<CDBQzField> title(fTable->RetainField(1), false);
	fContext = nullptr;
	ASSERT_EQ(fDB->ChangeFieldDefinition(title.Get(), qztest::Def(DBK_LONG), nullptr), VE_OK);
	std::string k = "k" + std::to_string(index->GetNumber());
	EXPECT_EQ(enginetest::RunSQLite3(fFolder.Path("d"), "SELECT count(*) FROM sqlite_schema WHERE name = '" + k + "' OR name GLOB '" + k + "_a?'; PRAGMA integrity_check;"), "4\nok\n");
	EXPECT_EQ(enginetest::RunSQLite3(fFolder.Path("d"), "UPDATE t1 SET f1 = 12 WHERE rec = 0; SELECT rowid FROM " + k + " WHERE " + k + " MATCH '\"12\"';"), "0\n");
}

// Records saved before the index is made (its build) and after it, changed and deleted (its
// triggers): every word and pattern finds what the collator's word match finds, through the
// index whenever the word makes an index query.
TEST_F(EngineKeywordIndex, QueriesThroughTheIndexFindWhatTheWordMatchFinds)
{
	std::mt19937 random(5);
	ASSERT_EQ(fContext->StartTransaction(), VE_OK);
	for (int i = 0; i < 150; ++i)
		Add(random() % 10 ? std::optional<std::u16string>(RandomText(random)) : std::nullopt);
	ASSERT_EQ(fContext->ValidateTransaction(), VE_OK);
	VError err = VE_OK;
	VRefPtr<CDBQzIndex> index(MakeKeywordIndex(2, &err), false);
	ASSERT_EQ(err, VE_OK);
	ASSERT_EQ(fContext->StartTransaction(), VE_OK);
	for (int i = 0; i < 150; ++i)
		Add(RandomText(random));
	ASSERT_EQ(fContext->ValidateTransaction(), VE_OK);
	for (sLONG number = 1; number <= 300; number += 7) {
		ErrorOr<VRefPtr<CDBQzRecord>> recordLoaded = fTable->LoadRecord(fContext.Get(), number, true);
		err = recordLoaded.GetError();
		VRefPtr<CDBQzRecord> record = recordLoaded.ValueOr(nullptr);
		ASSERT_TRUE(record) << number;
		if (number % 2) {
			SaveBody(record.Get(), RandomText(random));
		} else {
			ASSERT_EQ(fTable->DeleteRecord(record.Get()), VE_OK);
			fBodies.erase(number);
		}
	}
	// A cancelled change leaves the index as it was.
	ASSERT_EQ(fContext->StartTransaction(), VE_OK);
	Add(std::u16string(u"cancelled zebra"));
	fBodies.erase(fBodies.rbegin()->first);
	ASSERT_EQ(fContext->CancelTransaction(), VE_OK);

	const char16_t* const patterns[] = { u"strasse", u"STRASSE", u"straße", u"Stras@", u"s@", u"st@", u"eclair", u"ÉCLA@", u"@lair", u"ecl@rs",
		u"uber", u"über@", u"all", u"o'brien", u"O'Br@", u"it's", u"naive", u"zoe", u"日本語", u"日@", u"dzemal", u"ǆem@", u"100",
		u"quick", u"quick@", u"x", u"\"", u"the fox", u"zebra", u"", u"@" };
	size_t throughIndex = 0;
	size_t found = 0;
	for (const char16_t* pattern : patterns) {
		std::vector<std::string> sql;
		Numbers numbers = Keyword(pattern, &sql);
		EXPECT_EQ(numbers, Expected(pattern)) << VString(pattern).ToUTF8();
		found += numbers.empty() ? 0 : 1;
		ASSERT_EQ(sql.size(), 1u);
		throughIndex += sql.front().find(" MATCH ?") != std::string::npos;
		EXPECT_EQ(sql.front().find(VString(pattern).ToUTF8().empty() ? "\x01" : VString(pattern).ToUTF8()), std::string::npos) << sql.front();
	}
	EXPECT_GT(found, 15u);
	EXPECT_GE(throughIndex, 20u);
	EXPECT_EQ(DataSQL("PRAGMA integrity_check;"), "ok\n");
	std::string k = "k" + std::to_string(index->GetNumber());
	EXPECT_EQ(DataSQL("INSERT INTO " + k + "(" + k + ", rank) VALUES('integrity-check', 1); SELECT 'kept';"), "kept\n");
}

// The sqlite3 tool with the extension tokenizes as the engine does: its query through the
// index and its own saves (kept in the index by the triggers) agree with the engine's.
TEST_F(EngineKeywordIndex, TheToolReadsAndKeepsTheIndexThroughTheExtension)
{
	Add(std::u16string(u"Die Straße ist lang"));
	Add(std::u16string(u"no street here"));
	VError err = VE_OK;
	VRefPtr<CDBQzIndex> index(MakeKeywordIndex(2, &err), false);
	ASSERT_EQ(err, VE_OK);
	std::string k = "k" + std::to_string(index->GetNumber());
	EXPECT_EQ(DataSQL("SELECT group_concat(rowid) FROM " + k + " WHERE " + k + " MATCH '\"STRASSE\"';"), "0\n");
	EXPECT_EQ(DataSQL("INSERT INTO t1(rec, f2) VALUES(10, 'strasse und Weg'); UPDATE t1 SET f2 = 'weg' WHERE rec = 0; SELECT group_concat(rowid) FROM " + k + " WHERE " + k + " MATCH '\"straße\"';"), "10\n");
	EXPECT_EQ(Keyword(u"Weg"), (Numbers{ 0, 10 }));
	EXPECT_EQ(Keyword(u"Stra@"), (Numbers{ 10 }));
	// The plan: the index's matches, then each record by its number.
	std::vector<std::string> sql;
	Keyword(u"weg", &sql);
	ASSERT_EQ(sql.size(), 1u);
	std::string plan = DataSQL("EXPLAIN QUERY PLAN " + sql.front());
	EXPECT_NE(plan.find("SEARCH q USING INTEGER PRIMARY KEY"), std::string::npos) << plan;
	EXPECT_NE(plan.find("SCAN main." + k + " VIRTUAL TABLE"), std::string::npos) << plan;
	EXPECT_EQ(DataSQL("DELETE FROM t1 WHERE rec = 10; SELECT count(*) FROM " + k + " WHERE " + k + " MATCH '\"strasse\"';"), "0\n");
}

} // namespace

// qzdata run as a user runs it: databases made from the JSON descriptions of the fixtures,
// records put and read back, what the files hold (seen by the sqlite3 tool), refusals, and a
// data file held by another process until that process is killed.

#include "EngineTestSupport.h"

#include "platform/engine/CDBQzManager.h"

#include "support/ShellRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace ulmo;

namespace {

std::string FixturePath(const std::string& inName)
{
	return std::string(QZ_FIXTURES_DIR) + "/qzdata/" + inName;
}

struct ToolResult {
	int fStatus = -1;
	std::string fOutput; // standard output, with standard error after it when asked
};

ToolResult RunTool(const std::string& inArguments, bool inWithErrors = false)
{
	auto result = qztest::RunCommand(qztest::Quote(QZ_QZDATA_PATH) + " " + inArguments + (inWithErrors ? " 2>&1" : " 2>/dev/null"));
	return { WIFEXITED(result.fStatus) ? WEXITSTATUS(result.fStatus) : -1, result.fOutput };
}

nlohmann::json ParseOutput(const ToolResult& inResult)
{
	EXPECT_EQ(inResult.fStatus, 0) << inResult.fOutput;
	return nlohmann::json::parse(inResult.fOutput, nullptr, false);
}

class QzDataTool : public ::testing::Test {
protected:
	std::string Dir() const { return qztest::Quote(fFolder.Path("db")); }
	std::string Data() const { return fFolder.Path("db") + "/data.qzd"; }

	void Create(const std::string& inFixture)
	{
		auto made = RunTool("create " + Dir() + " " + qztest::Quote(FixturePath(inFixture)), true);
		ASSERT_EQ(made.fStatus, 0) << made.fOutput;
	}

	ToolResult Put(const std::string& inTable, const std::string& inJSON, bool inWithErrors = false)
	{
		return RunTool("put " + Dir() + " " + qztest::Quote(inTable) + " " + qztest::Quote(inJSON), inWithErrors);
	}

	ToolResult Get(const std::string& inTable, const std::string& inNumber, bool inWithErrors = false)
	{
		return RunTool("get " + Dir() + " " + qztest::Quote(inTable) + " " + qztest::Quote(inNumber), inWithErrors);
	}

	std::string SQL(const std::string& inSQL) { return enginetest::RunSQLite3(Data(), inSQL); }

	enginetest::TempFolder fFolder;
};

} // namespace

TEST_F(QzDataTool, InvoicesGoInAndComeBack)
{
	Create("invoices.json");
	EXPECT_EQ(Put("Customers", R"({"Name": "Dupont", "Notes": "pays late", "Logo": "iVBORw0KGgo="})").fOutput, "0\n");
	EXPECT_EQ(Put("Customers", R"({"Name": "Zoé", "Logo": null, "Phone": "not a field"})").fOutput, "1\n");
	const char* invoice = R"({"Number": 7, "Customer": "Dupont", "Total": 4.5, "Extra": {"paid": true, "by": ["card"]},
		"Lines": [{"Item": "bolt", "Quantity": 3, "Price": 0.5}, {"Item": "nut", "Quantity": 12, "Price": 0.25}]})";
	EXPECT_EQ(Put("Invoices", invoice).fOutput, "0\n");

	EXPECT_EQ(ParseOutput(Get("Customers", "0")), nlohmann::json::parse(R"({"Name": "Dupont", "Notes": "pays late", "Logo": "iVBORw0KGgo="})"));
	EXPECT_EQ(ParseOutput(Get("Customers", "1")), nlohmann::json::parse(R"({"Name": "Zoé", "Notes": null, "Logo": null})"));
	auto expected = nlohmann::json::parse(invoice);
	EXPECT_EQ(ParseOutput(Get("Invoices", "0")), expected);
	EXPECT_EQ(ParseOutput(Get("Lines", "1")), expected["Lines"][1]);

	// Tables 1 Customers, 2 deleted, 3 Invoices (field 5 deleted), 4 Lines (field 1 the owner).
	EXPECT_EQ(SQL("SELECT name FROM sqlite_schema WHERE type = 'table' AND name GLOB 't*' ORDER BY name"), "t1\nt3\nt4\n");
	EXPECT_EQ(SQL("SELECT group_concat(name) FROM pragma_table_info('t3')"), "rec,f1,f2,f3,f4,f6\n");
	EXPECT_EQ(SQL("SELECT typeof(f1), typeof(f2), typeof(f3) FROM t1 ORDER BY rec"), "text|text|blob\ntext|null|null\n");
	EXPECT_EQ(SQL("SELECT typeof(f1), typeof(f2), typeof(f4), typeof(f6), f6 FROM t3"), "integer|text|real|text|{\"paid\":true,\"by\":[\"card\"]}\n");
	EXPECT_EQ(SQL("SELECT f1, typeof(f2), typeof(f3), typeof(f4) FROM t4 ORDER BY rec"), "0|text|integer|real\n0|text|integer|real\n");
	EXPECT_EQ(SQL("PRAGMA integrity_check"), "ok\n");
}

TEST_F(QzDataTool, FieldsOfEveryKindRoundTrip)
{
	Create("every_kind.json");
	auto all = nlohmann::json::parse(R"({"Flag": true, "Small": -7, "Count": -30000, "Amount": 2000000000, "Big": -9000000000000,
		"Ratio": 2.5, "Single": 0.25, "Day": "2024-02-29T13:45:10.250Z", "Span": 3723004, "Code": "A-12",
		"Key": "0123456789ABCDEF0123456789ABCDEF", "Body": "Été 😀", "Image": "AAEC/w==", "Bytes": "", "Data": {"a": [1, null]}})");
	ASSERT_EQ(Put("Kinds", all.dump()).fOutput, "0\n");
	EXPECT_EQ(ParseOutput(Get("Kinds", "0")), all);
	EXPECT_EQ(SQL("SELECT typeof(f1), typeof(f5), typeof(f6), typeof(f8), typeof(f9), typeof(f13), typeof(f14) FROM t1"), "integer|integer|real|text|integer|blob|blob\n");

	// An empty object: the sequence fills its field, a never-null field is empty, the rest null.
	ASSERT_EQ(Put("Kinds", "{}").fOutput, "1\n");
	auto empty = ParseOutput(Get("Kinds", "1"));
	EXPECT_EQ(empty["Amount"], 2);
	EXPECT_EQ(empty["Code"], "");
	for (const char* name : { "Flag", "Big", "Day", "Span", "Body", "Image", "Bytes", "Data" })
		EXPECT_TRUE(empty[name].is_null()) << name;
	// Forms the reader converts: a number for a boolean, decimals cut off for an integer.
	ASSERT_EQ(Put("Kinds", R"({"Flag": 0, "Count": 12.9, "Day": "2024-03-05", "Code": "B"})").fOutput, "2\n");
	auto converted = ParseOutput(Get("Kinds", "2"));
	EXPECT_EQ(converted["Flag"], false);
	EXPECT_EQ(converted["Count"], 12);
	EXPECT_EQ(converted["Day"], "2024-03-05T00:00:00.000Z");
}

TEST_F(QzDataTool, NumbersOutOfTheirFieldsRangeAreRefusedNotWrapped)
{
	Create("every_kind.json");
	const struct {
		const char* fRecord;
		const char* fSays; // empty: taken
	} cases[] = {
		{ R"({"Amount": 2147483648})", "field Amount: 2147483648 does not fit its kind (-2147483648 to 2147483647)" },
		{ R"({"Amount": -2147483649})", "field Amount: -2147483649 does not fit" },
		{ R"({"Amount": 1e300})", "field Amount: 1e+300 does not fit" },
		{ R"({"Amount": 2147483647.5})", "" }, // cut toward zero, it fits
		{ R"({"Small": 255})", "field Small: 255 does not fit its kind (-128 to 127)" },
		{ R"({"Small": -128})", "" },
		{ R"({"Count": 32768})", "field Count: 32768 does not fit" },
		{ R"({"Big": 9223372036854775808})", "field Big: 9223372036854775808 does not fit" },
		{ R"({"Big": 9.3e18})", "field Big: 9.3e+18 does not fit" },
		{ R"({"Big": -9223372036854775808})", "" },
	};
	int made = 0;
	for (const auto& c : cases) {
		SCOPED_TRACE(c.fRecord);
		auto result = Put("Kinds", std::string(R"({"Code": "c)") + std::to_string(made + 100) + "\", " + (c.fRecord + 1), true);
		if (*c.fSays) {
			EXPECT_EQ(result.fStatus, 1);
			EXPECT_NE(result.fOutput.find(c.fSays), std::string::npos) << result.fOutput;
		} else {
			EXPECT_EQ(result.fStatus, 0) << result.fOutput;
			++made;
		}
	}
	EXPECT_EQ(SQL("SELECT count(*) || ' ' || ifnull(max(f4), '') || ' ' || min(ifnull(f2, 0)) || ' ' || min(ifnull(f5, 0)) FROM t1"), "3 2147483647 -128 -9223372036854775808\n");
}

TEST_F(QzDataTool, StatisticsKeepLong8ExactAndSayWhenARealSumOverflows)
{
	Create("every_kind.json");
	const char* records[] = {
		R"({"Code": "a", "Big": 9007199254740993, "Ratio": 1e308, "Small": 100})",
		R"({"Code": "b", "Big": 9223372036854775807, "Ratio": 1e308, "Small": 100})",
		R"({"Code": "c", "Big": 9223372036854775807, "Small": 100})",
		R"({"Code": "d"})",
	};
	for (const char* record : records)
		ASSERT_EQ(Put("Kinds", record).fStatus, 0) << record;
	const struct {
		const char* fField;
		const char* fPrinted;
	} cases[] = {
		{ "Big", "sum 18455751272964292607\naverage 6.1519170909880975e+18\nminimum 9007199254740993\nmaximum 9223372036854775807\ncount 3\n" },
		{ "Ratio", "sum -\naverage -\nminimum 1e+308\nmaximum 1e+308\ncount 2\n" },
		{ "Small", "sum 300\naverage 100\nminimum 100\nmaximum 100\ncount 3\n" }, // past the byte's range
		{ "Count", "sum 0\naverage -\nminimum -\nmaximum -\ncount 0\n" },
	};
	for (const auto& c : cases) {
		auto result = RunTool("stats " + Dir() + " Kinds " + c.fField);
		EXPECT_EQ(result.fStatus, 0) << c.fField;
		EXPECT_EQ(result.fOutput, c.fPrinted) << c.fField;
	}
}

TEST_F(QzDataTool, RefusalsSayWhyAndWriteNothing)
{
	Create("invoices.json");
	ASSERT_EQ(Put("Customers", R"({"Name": "Dupont"})").fOutput, "0\n");
	struct Case {
		std::string arguments;
		int status;
		const char* says;
	};
	const std::string dir = Dir();
	const Case cases[] = {
		{ "put " + dir + " Nope '{}'", 1, "no table named \"Nope\"" },
		{ "put " + dir + " Customers '{\"Name\": \"DUPONT\"}'", 1, "engine error 1115" },
		{ "put " + dir + " Customers '{\"Logo\": \"***\"}'", 1, "field Logo: base64 text is expected" },
		{ "put " + dir + " Invoices '{\"Number\": \"seven\"}'", 1, "field Number: a number is expected" },
		{ "put " + dir + " Invoices '{\"Extra\": [1]}'", 1, "field Extra: an object is expected" },
		{ "put " + dir + " Invoices '{\"Lines\": [{\"Quantity\": \"x\"}]}'", 1, "field Quantity: a number is expected" },
		{ "put " + dir + " Customers '[1]'", 1, "must be a JSON object" },
		{ "put " + dir + " Customers '{'", 1, "the record is not JSON" },
		{ "get " + dir + " Customers 1", 1, "engine error 1542" },
		{ "get " + dir + " Customers -5", 1, "engine error 1541" },
		{ "get " + dir + " Customers 1x", 1, "\"1x\" is not a record number" },
		{ "get " + qztest::Quote(fFolder.Path("none")) + " Customers 0", 1, "engine error 1500" },
		{ "get " + dir + " Customers", 2, "usage: qzdata" },
		{ "frob " + dir + " Customers 0", 2, "usage: qzdata" },
	};
	for (auto& c : cases) {
		SCOPED_TRACE(c.arguments);
		auto result = RunTool(c.arguments, true);
		EXPECT_EQ(result.fStatus, c.status);
		EXPECT_NE(result.fOutput.find(c.says), std::string::npos) << result.fOutput;
	}
	// The subrecord that failed took its invoice with it.
	EXPECT_EQ(SQL("SELECT (SELECT count(*) FROM t1) || ' ' || (SELECT count(*) FROM t3) || ' ' || (SELECT count(*) FROM t4)"), "1 0 0\n");
}

TEST_F(QzDataTool, BadDescriptionsLeaveNoFiles)
{
	struct Case {
		const char* spec;
		const char* says;
	};
	const Case cases[] = {
		{ R"({"tables": [{"name": "A", "fields": [{"name": "x", "kind": "alpha", "lenght": 3}]}]})", "unknown member \"lenght\"" },
		{ R"({"tables": [{"name": "A", "fields": [{"name": "x", "kind": "string"}]}]})", "unknown field kind \"string\"" },
		{ R"({"tables": [{"name": "A", "fields": [{"name": "x", "kind": "long", "fields": []}]}]})", "only a subtable" },
		{ R"({"tables": [{"name": "A"}], "relations": [{"from": "A.x", "to": "A.y"}]})", "no field named \"x\" in A" },
		{ R"({"tables": [{"name": "A"}, {"name": "A"}]})", "cannot make table A: engine error 1227" },
		{ R"({"tables": [{"name": "A"}], "indexes": [{"table": "B", "fields": []}]})", "no table named \"B\"" },
		{ R"({"tables": )", "is not JSON" },
	};
	for (auto& c : cases) {
		SCOPED_TRACE(c.spec);
		std::string spec = fFolder.Path("spec.json");
		std::ofstream(spec) << c.spec;
		auto result = RunTool("create " + Dir() + " " + qztest::Quote(spec), true);
		EXPECT_EQ(result.fStatus, 1);
		EXPECT_NE(result.fOutput.find(c.says), std::string::npos) << result.fOutput;
		EXPECT_FALSE(std::filesystem::exists(fFolder.Path("db") + "/structure.qzs"));
		EXPECT_FALSE(std::filesystem::exists(Data()));
	}
	// Files that exist already are not replaced.
	Create("invoices.json");
	auto again = RunTool("create " + Dir() + " " + qztest::Quote(FixturePath("invoices.json")), true);
	EXPECT_EQ(again.fStatus, 1);
	EXPECT_NE(again.fOutput.find("engine error 1507"), std::string::npos) << again.fOutput;
	EXPECT_TRUE(std::filesystem::exists(Data()));
}

TEST_F(QzDataTool, AFileHeldByAKilledProcessOpensAgain)
{
	Create("invoices.json");
	ASSERT_EQ(Put("Customers", R"({"Name": "Dupont"})").fOutput, "0\n");

	// A holder process opens the database, says so, and waits to be killed.
	int ready[2];
	ASSERT_EQ(pipe(ready), 0);
	pid_t holder = fork();
	ASSERT_GE(holder, 0);
	if (holder == 0) {
		close(ready[0]);
		VRefPtr<CDBQzManager> manager(CDBQzManager::RetainManager(), false);
		CDBQzDatabase* database = nullptr;
		char answer = manager->OpenDatabase(fFolder.Path("db") + "/structure.qzs", Data(), &database) == VE_OK ? 'y' : 'n';
		(void)!write(ready[1], &answer, 1);
		for (;;)
			pause();
	}
	close(ready[1]);
	char answer = 0;
	ASSERT_EQ(read(ready[0], &answer, 1), 1);
	close(ready[0]);
	ASSERT_EQ(answer, 'y');

	auto refused = Get("Customers", "0", true);
	EXPECT_EQ(refused.fStatus, 1);
	EXPECT_NE(refused.fOutput.find("engine error 1508"), std::string::npos) << refused.fOutput;

	ASSERT_EQ(kill(holder, SIGKILL), 0);
	int status = 0;
	ASSERT_EQ(waitpid(holder, &status, 0), holder);
	ASSERT_TRUE(WIFSIGNALED(status));
	EXPECT_EQ(ParseOutput(Get("Customers", "0")), nlohmann::json::parse(R"({"Name": "Dupont", "Notes": null, "Logo": null})"));
	EXPECT_EQ(Put("Customers", R"({"Name": "Zoé"})").fOutput, "1\n");
}

TEST_F(QzDataTool, ImportedRecordsExportAgain)
{
	Create("invoices.json");
	std::string file = fFolder.Path("customers.json");
	std::ofstream(file) << R"([{"Name": "Dupont", "Notes": "first"}, {"Name": "Zoé"}])";
	auto imported = RunTool("import " + Dir() + " Customers " + qztest::Quote(file), true);
	ASSERT_EQ(imported.fStatus, 0) << imported.fOutput;
	EXPECT_EQ(imported.fOutput, "2\n");
	EXPECT_EQ(ParseOutput(RunTool("export " + Dir() + " Customers")),
		nlohmann::json::parse(R"([{"Name": "Dupont", "Notes": "first", "Logo": null}, {"Name": "Zoé", "Notes": null, "Logo": null}])"));

	// A duplicate refuses the whole file.
	std::ofstream(file) << R"([{"Name": "Martin"}, {"Name": "DUPONT"}])";
	auto refused = RunTool("import " + Dir() + " Customers " + qztest::Quote(file), true);
	EXPECT_EQ(refused.fStatus, 1);
	EXPECT_NE(refused.fOutput.find("engine error 1115"), std::string::npos) << refused.fOutput;
	EXPECT_EQ(qztest::RunSQLite3(Data(), "SELECT count(*) FROM t1;"), "2\n");
}

TEST_F(QzDataTool, AWriterKilledAtAnyMomentLosesNoCommittedRecord)
{
	Create("invoices.json");
	std::mt19937 random(20261217);
	std::set<int> printed;
	for (int round = 0; round < 20; ++round) {
		int out[2];
		ASSERT_EQ(pipe(out), 0);
		pid_t writer = fork();
		ASSERT_GE(writer, 0);
		if (writer == 0) {
			dup2(out[1], 1);
			close(out[0]);
			close(out[1]);
			execl(QZ_QZDATA_PATH, "qzdata", "writer", fFolder.Path("db").c_str(), "Invoices", static_cast<char*>(nullptr));
			_exit(127);
		}
		close(out[1]);
		// Killed once it has printed a few numbers, a random number of them.
		size_t wanted = 1 + random() % 40;
		std::string text;
		size_t lines = 0;
		char buffer[256];
		while (lines < wanted) {
			ssize_t got = read(out[0], buffer, sizeof(buffer));
			if (got <= 0)
				break;
			text.append(buffer, size_t(got));
			lines = size_t(std::count(text.begin(), text.end(), '\n'));
		}
		ASSERT_EQ(kill(writer, SIGKILL), 0);
		int status = 0;
		ASSERT_EQ(waitpid(writer, &status, 0), writer);
		// What it printed before the kill reached the pipe too.
		ssize_t got = 0;
		while ((got = read(out[0], buffer, sizeof(buffer))) > 0)
			text.append(buffer, size_t(got));
		close(out[0]);
		ASSERT_GE(lines, wanted) << "round " << round << ": the writer stopped: " << text;
		std::istringstream numbers(text);
		for (int number; numbers >> number;)
			printed.insert(number);
	}
	EXPECT_EQ(qztest::RunSQLite3(Data(), "PRAGMA integrity_check;"), "ok\n");
	std::string stored = qztest::RunSQLite3(Data(), "SELECT rowid FROM t3;");
	std::istringstream rows(stored);
	std::set<int> inFile;
	for (int number; rows >> number;)
		inFile.insert(number);
	for (int number : printed)
		EXPECT_TRUE(inFile.count(number)) << number << " was printed, is not in the file";
}

TEST_F(QzDataTool, ApplyRunsAFormulaOnEveryRecord)
{
	Create("invoices.json");
	for (int n = 1; n <= 3; ++n)
		ASSERT_EQ(Put("Invoices", "{\"Number\": " + std::to_string(n) + ", \"Total\": " + std::to_string(n * 10) + ", \"Customer\": \"c\"}").fStatus, 0);
	auto applied = RunTool("apply " + Dir() + " Invoices " + qztest::Quote("[Invoices]Total:=[Invoices]Total+[Invoices]Number"), true);
	EXPECT_EQ(applied.fStatus, 0);
	EXPECT_EQ(applied.fOutput, "0\n"); // nothing held by another process
	EXPECT_EQ(SQL("SELECT group_concat(f4) FROM (SELECT f4 FROM t3 ORDER BY rec)"), "11.0,22.0,33.0\n");

	// A formula that fails on the first record stops there; what cannot be run is refused.
	applied = RunTool("apply " + Dir() + " Invoices " + qztest::Quote("[Invoices]Customer[[9]]:=\"x\""));
	EXPECT_EQ(applied.fStatus, 1);
	EXPECT_EQ(applied.fOutput, "0\n");
	EXPECT_EQ(RunTool("apply " + Dir() + " Nowhere " + qztest::Quote("[Invoices]Total:=1")).fStatus, 1);
	EXPECT_EQ(RunTool("apply " + Dir() + " Invoices " + qztest::Quote("[Invoices]Total:=1\r[Invoices]Total:=2")).fStatus, 1);
	EXPECT_EQ(SQL("SELECT group_concat(f2 || f4) FROM (SELECT f2, f4 FROM t3 ORDER BY rec)"), "c11.0,c22.0,c33.0\n");
	// The apply is one operation: a formula that changes the first record and fails on the
	// second leaves the first as it was.
	applied = RunTool("apply " + Dir() + " Invoices " + qztest::Quote("[Invoices]Customer[[[Invoices]Number]]:=\"x\""));
	EXPECT_EQ(applied.fStatus, 1);
	EXPECT_EQ(SQL("SELECT group_concat(f2 || f4) FROM (SELECT f2, f4 FROM t3 ORDER BY rec)"), "c11.0,c22.0,c33.0\n");
	EXPECT_EQ(SQL("PRAGMA integrity_check"), "ok\n");
}

TEST_F(QzDataTool, QuerySortAndStatsPrintWhatTheTableFinds)
{
	Create("invoices.json");
	const int totals[] = { 30, 10, 50, 20, 40 };
	for (int n = 1; n <= 5; ++n)
		ASSERT_EQ(Put("Invoices", "{\"Number\": " + std::to_string(n) + ", \"Total\": " + std::to_string(totals[n - 1]) + ", \"Customer\": \"c" + std::to_string(6 - n) + "\"}").fStatus, 0);
	ASSERT_EQ(Put("Invoices", "{\"Number\": 6, \"Customer\": \"c0\"}").fStatus, 0); // no total

	struct Case {
		std::string arguments;
		int status;
		std::string output;
	} cases[] = {
		{ "query " + Dir() + " Invoices " + qztest::Quote("[Invoices]Total>=30"), 0, "0\n2\n4\n" },
		{ "query " + Dir() + " Invoices " + qztest::Quote("[Invoices]Total>=30") + " --limit 2", 0, "0\n2\n" },
		{ "query " + Dir() + " Invoices " + qztest::Quote("[Invoices]Number>99"), 0, "" },
		{ "query " + Dir() + " Invoices " + qztest::Quote("(([Invoices]Number%2)=1) & ([Invoices]Total>=40)"), 0, "2\n4\n" },
		{ "query " + Dir() + " Invoices " + qztest::Quote("([Invoices]Total=0) | ([Invoices]Customer=\"c@\")"), 0, "0\n1\n2\n3\n4\n5\n" },
		// Read left to right: ((Total=0) | Customer) = "c1", which the language refuses.
		{ "query " + Dir() + " Invoices " + qztest::Quote("[Invoices]Total=0 | [Invoices]Customer=\"c1\""), 1, "" },
		{ "query " + Dir() + " Invoices " + qztest::Quote("[Invoices]Total=0"), 0, "5\n" }, // no total reads as 0
		{ "query " + Dir() + " Invoices " + qztest::Quote("[Invoices]Customer>\"c@\""), 0, "" }, // every name matches
		{ "query " + Dir() + " Invoices " + qztest::Quote("[Invoices]Total>=30") + " --limit x", 2, "" },
		{ "query " + Dir() + " Nowhere " + qztest::Quote("True"), 1, "" },
		{ "sort " + Dir() + " Invoices Total", 0, "5\n1\n3\n0\n4\n2\n" },
		{ "sort " + Dir() + " Invoices Total-", 0, "2\n4\n0\n3\n1\n5\n" },
		{ "sort " + Dir() + " Invoices Customer Number-", 0, "5\n4\n3\n2\n1\n0\n" },
		{ "sort " + Dir() + " Invoices Nothing", 1, "" },
		{ "stats " + Dir() + " Invoices Total", 0, "sum 150\naverage 30\nminimum 10\nmaximum 50\ncount 5\n" }, // the count of values, as the average

		{ "stats " + Dir() + " Invoices Customer", 1, "" },
	};
	for (const Case& c : cases) {
		auto result = RunTool(c.arguments);
		EXPECT_EQ(result.fStatus, c.status) << c.arguments;
		EXPECT_EQ(result.fOutput, c.output) << c.arguments;
	}
}

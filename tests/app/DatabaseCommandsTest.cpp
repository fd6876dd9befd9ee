// Transactions, indexes, the journal, the data file's path and the engine values of tables, as
// methods of the shop use them; sqlite3 tells what the files hold afterwards.

#include "support/ShopApplication.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using qztest::MethodRun;
using qztest::ShopApplication;
using Lines = std::vector<std::string>;

// The methods below run over one shared data file, so customers saved by an earlier method are
// still there. Methods that count or list customers start with these two lines to get a known
// zero. The text is wrapped in std::string where it is used, because two character arrays cannot
// be joined with +.
const char kDBNoCustomers[] = "selection_all_records([Customers])\nselection_delete([Customers])\n";

// Method names with their source, one statement per line, handed to the shop when the suite
// starts. The tests run them by these names and compare the texts given to Say, in order, with
// fSaid. A changed text or an added Say therefore needs the same change in the test's expected
// lines.
const std::map<std::string, std::string> kDBMethods = {
	{ "Cancel_after_three", std::string(kDBNoCustomers) +
			"transaction_start\n"
			"Add_customer(\"Ada\";boolean_true)\nAdd_customer(\"Brian\";boolean_true)\nAdd_customer(\"Chloe\";boolean_true)\n"
			"Say(value_to_text(transaction_depth)+\" \"+value_to_text(transaction_is_active))\n"
			"transaction_cancel\n"
			"Say(value_to_text(transaction_depth)+\" \"+value_to_text(transaction_is_active)+\" \"+value_to_text(table_record_count([Customers])))\n" },
	{ "Two_levels", std::string(kDBNoCustomers) +
			"transaction_validate\nSay(\"none open \"+value_to_text(OK))\n"
			"transaction_start\nAdd_customer(\"Ada\";boolean_true)\n"
			"transaction_start\nAdd_customer(\"Brian\";boolean_true)\nAdd_customer(\"Chloe\";boolean_true)\n"
			"Say(\"depth \"+value_to_text(transaction_depth))\n"
			"transaction_validate\nSay(\"inner \"+value_to_text(OK)+\" \"+value_to_text(transaction_depth))\n"
			"transaction_validate\nSay(\"outer \"+value_to_text(OK)+\" \"+value_to_text(transaction_depth))\n" },
	{ "Suspended", std::string(kDBNoCustomers) +
			"transaction_start\nAdd_customer(\"Ada\";boolean_true)\n"
			"transaction_suspend\nSay(value_to_text(transaction_is_suspended)+\" \"+value_to_text(transaction_depth))\n"
			"transaction_resume\nSay(value_to_text(transaction_is_suspended)+\" \"+value_to_text(transaction_depth))\n"
			"transaction_cancel\n" },
	// Writes a marker once 10,000 saves are inside the open transaction, then waits to be killed.
	{ "Killed_in_transaction", std::string(kDBNoCustomers) +
			"Add_customer(\"Kept\";boolean_true)\n"
			"transaction_start\n"
			"For ($i;1;10000)\nAdd_customer(\"Lost \"+value_to_text($i);boolean_true)\nEnd for\n"
			"document_text_write(\"marker.txt\";\"inside\")\n"
			"While (boolean_true)\nprocess_delay(process_current;1)\nEnd while\n" },
	{ "Indexes",
		"array_declare_pointer($fields;2)\n$fields{1}:=->[Invoices]Customer_ID\n$fields{2}:=->[Invoices]Issued\n"
		"index_create([Invoices];$fields;0;\"ByCustomerDate\")\nSay(\"made \"+value_to_text(OK))\n" },
	{ "Index_gone", "index_delete(\"ByCustomerDate\")\nSay(\"deleted \"+value_to_text(OK))\n" },
	// A keyword index on a name, built over the records there, kept up by later saves, and
	// taken by the keyword operator.
	{ "Keyword_index", std::string(kDBNoCustomers) +
			"Add_customer(\"Marie-Luc Straße\";boolean_true)\nAdd_customer(\"Ana Strasse\";boolean_true)\n"
			"array_declare_pointer($one;1)\n$one{1}:=->[Customers]Name\nindex_create([Customers];$one;-1;\"Name words\")\nSay(\"made \"+value_to_text(OK))\n"
			"Add_customer(\"Bob Streeter\";boolean_true)\nAdd_customer(\"Luc\";boolean_true)\n"
			"query_run([Customers];[Customers]Name;%;\"STRASSE\")\nSay(\"strasse \"+value_to_text(selection_count([Customers])))\n"
			"query_run([Customers];[Customers]Name;%;\"stre@\")\nSay(\"stre \"+value_to_text(selection_count([Customers])))\n"
			"query_run([Customers];[Customers]Name;%;\"luc\")\nSay(\"luc \"+value_to_text(selection_count([Customers])))\n"
			"field_index_set([Customers]Notes;-1;*)\nSay(\"notes \"+value_to_text(OK))\n" },
	{ "Keyword_index_gone", std::string(kDBNoCustomers) + "index_delete(\"Name words\")\nSay(\"deleted \"+value_to_text(OK))\nindex_delete(->[Customers]Notes)\nSay(\"notes \"+value_to_text(OK))\n" },
	{ "Index_refused", "array_declare_pointer($none;0)\nindex_create([Invoices];$none;0;\"Nothing\")\nSay(\"empty \"+value_to_text(OK))\n"
					   "array_declare_pointer($one;1)\n$one{1}:=->[Customers]Email\nindex_create([Invoices];$one;-1;\"Words\";*)\nSay(\"keywords \"+value_to_text(OK))\n" },
	// The star returns before the build has run: the build ends before the process does.
	{ "Index_without_waiting",
		"field_index_set([Customers]Email;boolean_true;250;*)\nSay(\"asked \"+value_to_text(OK))\n" },
	// The build waits for the write the open transaction holds: the lines after the star come
	// first (the structure still has the seven indexes it had), and the build ends once the
	// transaction is validated.
	{ "Index_behind_a_transaction", std::string(kDBNoCustomers) +
			"transaction_start\nAdd_customer(\"Held\";boolean_true)\n"
			"field_index_set([Customers]Since;boolean_true;*)\nSay(\"asked \"+value_to_text(OK))\n"
			"structure_xml_get($xml)\nSay(\"indexes \"+value_to_text((text_length($xml)-text_length(text_replace($xml;\"<index \";\"\")))/7))\n"
			"transaction_validate\nSay(\"validated \"+value_to_text(OK))\n" },
	{ "Index_of_field_gone", "field_index_set([Customers]Email;boolean_false)\nSay(\"field \"+value_to_text(OK))\n" },
	{ "Journal",
		"Say(data_file_path)\narray_declare_text($paths;0)\ndata_file_segments_get($paths)\nSay(value_to_text(array_size($paths))+\" \"+$paths{1})\n"
		"journal_file_select(\"x.journal\")\nSay(value_to_text(OK)+\" \"+journal_file_path)\n"
		// Saves go into the journal: at once, or when their transaction commits.
		"Add_customer(\"J1\";boolean_true)\nAdd_customer(\"J2\";boolean_true)\n"
		"transaction_start\nAdd_customer(\"J3\";boolean_true)\ntransaction_cancel\n"
		"transaction_start\nAdd_customer(\"J4\";boolean_true)\ntransaction_validate\n"
		// Deletions too, none of a cancelled level.
		"query_run([Customers];[Customers]Name;=;\"J1\")\nselection_delete([Customers])\n"
		"query_run([Customers];[Customers]Name;=;\"J2\")\nselection_delete([Customers])\n"
		"transaction_start\nquery_run([Customers];[Customers]Name;=;\"J4\")\nselection_delete([Customers])\ntransaction_cancel\n" },
	{ "Journal_stopped", "journal_file_select(*)\nSay(value_to_text(OK))\n$path:=journal_file_path\nSay(\"[\"+$path+\"] \"+value_to_text(OK))\n" },
	{ "Engine_values",
		"table_engine_value_set([Customers];42)\ntable_engine_extra_value_set([Customers];7)\nfield_engine_value_set([Customers]Name;9)\n"
		"Say(value_to_text(table_engine_value_get([Customers]))+\" \"+value_to_text(table_engine_extra_value_get([Customers]))+\" \"+value_to_text(field_engine_value_get([Customers]Name)))\n"
		"table_priority_set([Customers];-1)\ntable_secondary_priority_set([Customers];3)\n"
		"$description:=table_engine_description([Customers])\nSay(json_text_from_value(object_property_get($description;\"engine\")))\n"
		"Say(engine_context_label(1)+\" \"+engine_context_description(1))\n"
		"table_engine_check([Customers])\nSay(\"check \"+value_to_text(OK))\n"
		"table_engine_command([Customers];*)\ntable_engine_list_scan([Customers])\n" },
	{ "Fragmentation_empty", "selection_all_records([Invoice_lines])\nselection_delete([Invoice_lines])\nSay(value_to_text(table_fragmentation([Invoice_lines])))\n" },
	{ "Fragmentation", std::string(kDBNoCustomers) + "For ($i;1;300)\nAdd_customer(\"Customer \"+value_to_text($i);boolean_true)\nEnd for\n"
													"Say(value_to_text(table_fragmentation([Customers])))\n" },
	{ "Open_refused", "database_open(\"nothing.QzB\")\n" },
	{ "Open_wrong_kind", "document_text_write(\"notes.txt\";\"x\")\ndatabase_open(\"notes.txt\")\n" },
	{ "Open_without_application", "database_open(\"Shop.QzB\")\n" },
	{ "Data_file_wrong_extension", "data_file_open(\"other.txt\")\n" },
};

// One application serves the whole suite, so its structure and data file carry over from test to
// test. Indexes and rows a test leaves behind are seen by the tests that run after it, which is
// why the methods clear or drop what their expectations depend on.
class DatabaseCommands : public ::testing::Test {
protected:
	static void SetUpTestSuite() { sShop = new ShopApplication(kDBMethods, "qz-dbcommands"); }
	static void TearDownTestSuite()
	{
		delete sShop;
		sShop = nullptr;
	}
	static ShopApplication* sShop;
};

ShopApplication* DatabaseCommands::sShop = nullptr;

// Each method reports depth and OK from inside the language, then SQL counts what reached the
// file. In Two_levels, validating with nothing open leaves OK at 1, the inner validation takes the
// depth from 2 to 1, and the outer one takes it to 0 and keeps all 3 rows. In Suspended, the depth
// reads 0 while suspended and 1 again after the resume; the cancel then drops Ada, leaving 0 rows.
TEST_F(DatabaseCommands, TransactionsNestCancelAndValidateLevelByLevel)
{
	struct Case {
		const char* fMethod;
		Lines fSaid;
		const char* fRows; // customers in the file afterwards
	};
	const Case cases[] = {
		{ "Cancel_after_three", { "1 True", "0 False 0" }, "0\n" },
		{ "Two_levels", { "none open 1", "depth 2", "inner 1 1", "outer 1 0" }, "3\n" },
		{ "Suspended", { "True 0", "False 1" }, "0\n" },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fMethod);
		MethodRun run = sShop->Run(c.fMethod);
		EXPECT_EQ(run.fSaid, c.fSaid) << run.fOutput;
		EXPECT_TRUE(run.fErrors.empty()) << run.fOutput;
		EXPECT_EQ(sShop->SQL("SELECT count(*) FROM t1;"), c.fRows);
	}
	EXPECT_EQ(sShop->SQL("PRAGMA integrity_check;"), "ok\n");
}

// The method saves "Kept" before it opens the transaction, then 10,000 more customers inside it.
// Killing the process while the transaction is open must leave the first row and none of the
// others, in a file that still passes SQLite's own check.
TEST_F(DatabaseCommands, AKilledProcessLosesItsOpenTransactionOnly)
{
	fs::path marker = sShop->GetPackage() / "marker.txt";
	// A marker left from an earlier run would end the wait below at once, before the new process
	// had saved anything.
	fs::remove(marker);
	pid_t child = fork();
	if (child == 0) {
		// The cd makes the method's relative "marker.txt" land in the package, where the parent
		// looks for it. The exec replaces the shell with qzlang under the same process id, so the
		// SIGKILL below hits qzlang itself and not a shell waiting for it.
		std::string command = "cd '" + sShop->GetPackage().string() + "' && exec " + QZ_QZLANG_PATH + " run --structure '" + sShop->GetStructure() + "' Killed_in_transaction >/dev/null 2>&1";
		execl("/bin/sh", "sh", "-c", command.c_str(), (char*)nullptr);
		// Reached only when execl fails. _exit ends the child without running the exit handlers or
		// flushing the stream buffers it copied from the test process.
		_exit(127);
	}
	// The marker comes once the 10,000 saves are in; the wait ends with the child, or after
	// a bound far past any run.
	int status = 0;
	bool exited = false;
	// The bound is 6000 rounds of 20 ms, about 120 seconds. With WNOHANG, waitpid returns 0 while
	// the child runs and its id once it has ended, so a method that stops early ends the wait too.
	for (int i = 0; i < 6000 && !fs::exists(marker) && !exited; ++i) {
		exited = waitpid(child, &status, WNOHANG) == child;
		usleep(20000);
	}
	bool inside = fs::exists(marker);
	// A child already collected in the loop must not be signalled, as its id may be in use again.
	// Otherwise the second waitpid blocks until the killed process is gone, so the queries below
	// read the file after its writer has ended.
	if (!exited) {
		kill(child, SIGKILL);
		waitpid(child, &status, 0);
	}
	// These checks come after the kill because a failed ASSERT returns from the test, which would
	// otherwise leave the endless method running.
	ASSERT_TRUE(inside);
	ASSERT_FALSE(exited) << "the method ended on its own";
	EXPECT_EQ(sShop->SQL("SELECT group_concat(f2) FROM t1;"), "Kept\n");
	EXPECT_EQ(sShop->SQL("PRAGMA integrity_check;"), "ok\n");
}

// The steps depend on their order: an index has to exist in both the structure's catalog and the
// data file before its removal can be checked in both. The later steps make indexes on single
// fields of Customers, with a star that lets the method go on before the build has run.
TEST_F(DatabaseCommands, IndexesAreMadeAndDroppedInTheCatalogAndTheFile)
{
	MethodRun made = sShop->Run("Indexes");
	EXPECT_EQ(made.fSaid, Lines{ "made 1" }) << made.fOutput;
	std::string number = sShop->StructureSQL("SELECT number FROM qz_indexes WHERE name = 'ByCustomerDate';");
	// The query's output ends with a line break, which has to go before the number is put into
	// names and SQL: "12\n" becomes "12", giving i12. pop_back on an empty string is undefined, so
	// a missing row must stop the test first.
	ASSERT_FALSE(number.empty());
	number.pop_back();
	// The inner ORDER BY hands the fields over in key order, so "2,4" checks the order of the two
	// pointers as well as the fields. It has to agree with t2(f2, f4) in the file.
	EXPECT_EQ(sShop->StructureSQL("SELECT group_concat(field_number) FROM (SELECT field_number FROM qz_index_fields WHERE index_number = " + number + " ORDER BY position);"), "2,4\n");
	// SQLite keeps the text of the CREATE statement, so this compares it to the letter, spacing
	// included.
	EXPECT_EQ(sShop->SQL("SELECT tbl_name, sql FROM sqlite_schema WHERE name = 'i" + number + "';"), "t2|CREATE INDEX i" + number + " ON t2(f2, f4)\n");

	MethodRun gone = sShop->Run("Index_gone");
	EXPECT_EQ(gone.fSaid, Lines{ "deleted 1" }) << gone.fOutput;
	EXPECT_EQ(sShop->StructureSQL("SELECT count(*) FROM qz_indexes WHERE name = 'ByCustomerDate';"), "0\n");
	EXPECT_EQ(sShop->SQL("SELECT count(*) FROM sqlite_schema WHERE name = 'i" + number + "';"), "0\n");

	// No pointer, and a keyword index of a field of another table than the one named: refused,
	// nothing made.
	MethodRun refused = sShop->Run("Index_refused");
	EXPECT_EQ(refused.fSaid, (Lines{ "empty 0", "keywords 0" })) << refused.fOutput;
	EXPECT_EQ(sShop->StructureSQL("SELECT count(*) FROM qz_indexes WHERE name IN ('Nothing', 'Words');"), "0\n");

	MethodRun star = sShop->Run("Index_without_waiting");
	EXPECT_EQ(star.fSaid, Lines{ "asked 1" }) << star.fOutput;
	// The pattern wants a space right after f3, so it finds an index whose column is followed by
	// something more inside the parentheses. The one for f4 further down wants the parenthesis to
	// close at once.
	EXPECT_EQ(sShop->SQL("SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND tbl_name = 't1' AND sql LIKE '%(f3 %';"), "1\n");
	MethodRun behind = sShop->Run("Index_behind_a_transaction");
	// The method counts indexes by removing the 7-character text "<index " from the structure's
	// XML and dividing the lost length by 7: 49 characters fewer means 7 indexes. An index added
	// or left behind by an earlier step would change this figure.
	EXPECT_EQ(behind.fSaid, (Lines{ "asked 1", "indexes 7", "validated 1" })) << behind.fOutput;
	EXPECT_EQ(sShop->SQL("SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND tbl_name = 't1' AND sql LIKE '%(f4)';"), "1\n");
	EXPECT_EQ(sShop->SQL("SELECT group_concat(f2) FROM t1;"), "Held\n");
	// Only the Email index is dropped here. The one on Since stays in the shared file for the
	// tests that follow.
	MethodRun field = sShop->Run("Index_of_field_gone");
	EXPECT_EQ(field.fSaid, Lines{ "field 1" }) << field.fOutput;
	EXPECT_EQ(sShop->SQL("SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND tbl_name = 't1' AND sql LIKE '%(f3 %';"), "0\n");
	EXPECT_EQ(sShop->SQL("PRAGMA integrity_check;"), "ok\n");
}

// Two names are saved before the index is made and two after, so the counts cover both the first
// build and later upkeep. "STRASSE" finds Straße and Strasse, so case and ß against ss make no
// difference; "stre@" finds Streeter by its beginning; "luc" finds Luc and Marie-Luc, so the
// hyphen parts words.
TEST_F(DatabaseCommands, KeywordIndexesAreMadeQueriedAndDropped)
{
	MethodRun made = sShop->Run("Keyword_index");
	EXPECT_EQ(made.fSaid, (Lines{ "made 1", "strasse 2", "stre 1", "luc 2", "notes 1" })) << made.fOutput;
	std::string numbers = sShop->StructureSQL("SELECT group_concat(number) FROM (SELECT number FROM qz_indexes WHERE kind = 1 ORDER BY number);");
	// One comma means two keyword indexes, the one on Name and the one on Notes. It also
	// guarantees that the cut below finds a comma: "8,9\n" gives "8". The Name index was made
	// first and is expected to have the lower number.
	ASSERT_EQ(std::count(numbers.begin(), numbers.end(), ','), 1) << numbers;
	std::string first = numbers.substr(0, numbers.find(','));
	// The full-text table is named k plus the index number, and its rowid is the record number in
	// t1. The double quotes inside MATCH make the word a literal string. LIKE '%stra%' picks the
	// same two customers without the index, as Straße and Strasse share those letters and Streeter
	// does not.
	EXPECT_EQ(sShop->SQL("SELECT group_concat(rowid) FROM k" + first + " WHERE k" + first + " MATCH '\"strasse\"';"),
		sShop->SQL("SELECT group_concat(rec) FROM (SELECT rec FROM t1 WHERE f2 LIKE '%stra%' ORDER BY rec);"));
	MethodRun gone = sShop->Run("Keyword_index_gone");
	EXPECT_EQ(gone.fSaid, (Lines{ "deleted 1", "notes 1" })) << gone.fOutput;
	EXPECT_EQ(sShop->StructureSQL("SELECT count(*) FROM qz_indexes WHERE kind = 1;"), "0\n");
	// The pattern takes in the full-text tables and also the helper tables SQLite names after
	// them, so a partly dropped index would be counted.
	EXPECT_EQ(sShop->SQL("SELECT count(*) FROM sqlite_schema WHERE name GLOB 'k[0-9]*';"), "0\n");
	EXPECT_EQ(sShop->SQL("PRAGMA integrity_check;"), "ok\n");
}

// The expected lines are the data file's path, the same path as the single segment, and the path
// of the new journal with OK at 1. The method does not clear the customers first, so the row check
// further down looks only at names beginning with J.
TEST_F(DatabaseCommands, TheJournalStartsOnTheFileAndStops)
{
	MethodRun run = sShop->Run("Journal");
	std::string journal = (sShop->GetPackage() / "x.journal").string();
	EXPECT_EQ(run.fSaid, (Lines{ sShop->GetData(), "1 " + sShop->GetData(), "1 " + journal })) << run.fOutput;
	ASSERT_TRUE(fs::exists(journal));
	// Three creations (one between its transaction's start and validation) and two deletions
	// were kept: the cancelled ones are not in the journal. The data file names the last
	// operation it holds, so that the next opening takes the journal as it is.
	std::string text = qztest::ReadFile(journal);
	std::string kinds;
	// Each operation is read as a line "op", number, kind, parted by spaces. From the line break,
	// at + 4 is the start of the number, and the kind begins after the next space: "\nop 12 5 "
	// yields "5". Searching with the line break keeps an "op " in the middle of a line from
	// counting.
	for (size_t at = text.find("\nop "); at != std::string::npos; at = text.find("\nop ", at + 1)) {
		size_t kind = text.find(' ', at + 4) + 1;
		kinds += text.substr(kind, text.find(' ', kind) - kind);
	}
	// Read against the method: 1 and 1 create J1 and J2; 4, 1 and 5 are the start, the creation of
	// J4 and the validation; 3 and 3 delete J1 and J2. That makes the seven operations the data
	// file records below.
	EXPECT_EQ(kinds, "1141533") << text;
	EXPECT_EQ(sShop->SQL("SELECT value FROM qz_info WHERE key = 'journal_operation';"), "7\n");
	// J1 and J2 were deleted, J3 was cancelled, and the deletion of J4 was cancelled too, so J4
	// alone is left.
	EXPECT_EQ(sShop->SQL("SELECT group_concat(f2) FROM t1 WHERE f2 LIKE 'J%';"), "J4\n");
	MethodRun stopped = sShop->Run("Journal_stopped");
	// Once the journal has stopped, asking for its path gives an empty text and sets OK to 0. The
	// method stores the path in a variable first, so that the OK it then prints is the one this
	// request left.
	EXPECT_EQ(stopped.fSaid, (Lines{ "1", "[] 0" })) << stopped.fOutput;
}

TEST_F(DatabaseCommands, EngineValuesAreKeptAndFiguresComeFromTheFile)
{
	MethodRun values = sShop->Run("Engine_values");
	// The three plain values come back as set, but the priorities do not: after setting -1 and 3,
	// the description gives 0 and 1503.
	EXPECT_EQ(values.fSaid, (Lines{ "42 7 9", "{\"value_1\":42,\"value_2\":7,\"priority\":0,\"secondary_priority\":1503}", "Customers t1", "check 1" })) << values.fOutput;
	// The last two calls of the method print nothing, so an error they raised would show only
	// here.
	EXPECT_TRUE(values.fErrors.empty()) << values.fOutput;

	MethodRun empty = sShop->Run("Fragmentation_empty");
	EXPECT_EQ(empty.fSaid, Lines{ "0" }) << empty.fOutput;
	// 100 × unused ÷ page bytes of the table's pages, as dbstat counts them.
	MethodRun fragmented = sShop->Run("Fragmentation");
	// Reading fSaid[0] below needs the one line to be there.
	ASSERT_EQ(fragmented.fSaid.size(), 1u) << fragmented.fOutput;
	// dbstat gives a row per page, and the name t1 limits the sum to the table's own pages,
	// without its indexes. With 1024 unused bytes in 4096 the result would be 25. The tolerance
	// allows for rounding on both sides.
	std::string expected = sShop->SQL("SELECT round(100.0 * sum(unused) / sum(pgsize), 6) FROM dbstat WHERE name = 't1';");
	EXPECT_NEAR(std::stod(fragmented.fSaid[0]), std::stod(expected), 1e-4) << expected;
	// Two zeros would also pass the comparison above, so the 300 saved customers must give a
	// figure above zero.
	EXPECT_GT(std::stod(fragmented.fSaid[0]), 0.0);
}

// Each refusal must raise exactly one error. Open_wrong_kind writes notes.txt just before opening
// it, so the file is refused for what it is and not for being absent, which is the case
// Open_refused covers with another number.
TEST_F(DatabaseCommands, OpeningAnotherFileIsCheckedFirst)
{
	struct Case {
		const char* fMethod;
		const char* fError;
	};
	const Case cases[] = {
		{ "Open_refused", "error -43" },
		{ "Open_wrong_kind", "error -37" },
		// qzlang has no application to switch: the open is refused.
		{ "Open_without_application", "error -10509" },
		{ "Data_file_wrong_extension", "error 219" },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fMethod);
		MethodRun run = sShop->Run(c.fMethod);
		EXPECT_EQ(run.fErrors, Lines{ c.fError }) << run.fOutput;
	}
}

} // namespace

namespace {

// Two applications run by qz: the first one's start-up opens the second, whose start-up runs
// next; then the second's start-up makes a new data file and runs once more over it.
TEST(DatabaseSwitch, AnotherDatabaseOrDataFileOpensAfterTheCurrentOneQuits)
{
	qztest::TempFolder folder("qz-switch");
	fs::path out = folder.GetPath() / "out";
	fs::path beta = out / "Beta.qzbase";
	// "Alpha asked" comes after the open request, so its expected output shows that the request
	// lets the method finish before the switch. Beta's start-up tests its data file's path because
	// it runs twice: the first time it creates Fresh.QzD, the second time it finds that name in
	// the path and only reports it. Without the test it would ask for a new data file at each
	// start.
	const struct {
		const char* fName;
		std::string fStartup;
	} applications[] = {
		{ "Alpha", "event_log_write(1;\"> Alpha starts\")\ndatabase_open(\"" + beta.string() + "\")\nevent_log_write(1;\"> Alpha asked\")\n" },
		{ "Beta", "$path:=data_file_path\n"
				  "If (text_find(\"Fresh.QzD\";$path)=0)\nevent_log_write(1;\"> Beta starts\")\ndata_file_create(\"Fresh.QzD\")\n"
				  "Else\nevent_log_write(1;\"> Beta starts on \"+$path)\nEnd if\n" },
	};
	// Both applications are built before qz runs, so the path to Beta written into Alpha's
	// start-up method exists by the time it is opened.
	for (const auto& application : applications) {
		fs::path source = folder.GetPath() / application.fName;
		fs::create_directories(source / "database");
		qztest::WriteFile(source / "structure.xml", std::string("<base name=\"") + application.fName + "\"/>\n");
		qztest::WriteFile(source / "database" / "onStartup.qzm", application.fStartup);
		qztest::CommandResult built = qztest::RunCommand(std::string(QZ_QZAPP_PATH) + " build " + qztest::Quote(source.string()) + " " + qztest::Quote(out.string()) + " 2>&1");
		ASSERT_EQ(built.fStatus, 0) << built.fOutput;
	}
	std::string home = qztest::FolderHomePrefix(folder.GetPath());
	qztest::CommandResult run = qztest::RunCommand(home + QZ_QZ_PATH + " " + qztest::Quote((out / "Alpha.qzbase").string()) + " 2>&1");
	// One qz command yields all four lines: Alpha's start-up, then Beta's over its first data file
	// and again over the new one. The full path in the last line shows that the relative name
	// "Fresh.QzD" was placed inside Beta's package, not Alpha's.
	EXPECT_EQ(run.fOutput, "> Alpha starts\n> Alpha asked\n> Beta starts\n> Beta starts on " + (beta / "Fresh.QzD").string() + "\n");
	EXPECT_TRUE(fs::exists(beta / "Fresh.QzD"));
}

} // namespace

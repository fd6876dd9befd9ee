// The record and selection commands as methods use them, over the records of a structure's data
// file: each case is a method of a structure built once, run by qzlang on three fresh customers,
// and what it writes is compared; sqlite3 tells what the file holds afterwards.

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using qztest::Quote;

// The customers every case starts from: the file's ones deleted, Ada, Brian and Chloe made.
const char kThreeCustomers[] =
	"selection_all_records([Customers])\n"
	"selection_delete([Customers])\n"
	"Add_customer(\"Ada\";boolean_true)\n"
	"Add_customer(\"Brian\";boolean_false)\n"
	"Add_customer(\"Chloe\";boolean_true)\n"
	"selection_all_records([Customers])\n";

// Writes the current customer's name, or "none".
const char kSay[] =
	"If ([Customers]Name=\"\")\n"
	"event_log_write(1;\"none\")\n"
	"Else\n"
	"event_log_write(1;[Customers]Name)\n"
	"End if\n";

TEST(RecordCommands, MethodsMoveMakeSaveAndDeleteRecords)
{
	struct Case {
		const char* fName;
		const char* fCode; // run after the three customers are made and selected
		const char* fSaid;
		const char* fInFile; // the names the data file holds afterwards, in record order
	};
	const Case cases[] = {
		{ "Moves", "selection_last([Customers])\nSay\nselection_previous([Customers])\nSay\nselection_first([Customers])\nSay\nselection_previous([Customers])\nSay\n"
				   "selection_last([Customers])\nselection_next([Customers])\nSay\nevent_log_write(1;value_to_text(selection_is_after_last([Customers])))\n",
			"Chloe\nBrian\nAda\nnone\nnone\nTrue\n", "Ada Brian Chloe" },
		{ "Stack", "selection_first([Customers])\nrecord_push([Customers])\nSay\nselection_last([Customers])\nSay\nrecord_pop([Customers])\nSay\n", "none\nChloe\nAda\n", "Ada Brian Chloe" },
		{ "OneOnly", "selection_next([Customers])\nselection_current_record_only([Customers])\nevent_log_write(1;value_to_text(selection_count([Customers])))\nSay\n", "1\nBrian\n", "Ada Brian Chloe" },
		{ "Deleting", "selection_next([Customers])\nselection_current_record_only([Customers])\nselection_delete([Customers])\n"
					  "event_log_write(1;value_to_text(selection_count([Customers]))+\" \"+value_to_text(table_record_count([Customers])))\n",
			"0 2\n", "Ada Chloe" },
		{ "Changing", "selection_last([Customers])\n[Customers]Name:=\"Chloé\"\nrecord_save([Customers])\nselection_first([Customers])\n[Customers]Name:=\"Not saved\"\n"
					  "selection_all_records([Customers])\nselection_last([Customers])\nSay\n",
			"Chloé\n", "Ada Brian Chloé" },
		// Aggregates of a field run over its table's current selection; one record has no deviation.
		{ "Aggregates", "selection_all_records([Invoices])\nselection_delete([Invoices])\n"
						"record_create([Invoices])\n[Invoices]Total:=2\nrecord_save([Invoices])\n"
						"record_create([Invoices])\n[Invoices]Total:=6\nrecord_save([Invoices])\n"
						"record_create([Invoices])\n[Invoices]Total:=4\nrecord_save([Invoices])\n"
						"selection_all_records([Invoices])\n"
						"event_log_write(1;value_to_text(values_sum([Invoices]Total))+\" \"+value_to_text(values_average([Invoices]Total))+\" \"+value_to_text(values_max([Invoices]Total))"
						"+\" \"+value_to_text(values_min([Invoices]Total))+\" \"+value_to_text(values_sum_of_squares([Invoices]Total))"
						"+\" \"+value_to_text(values_variance([Invoices]Total))+\" \"+value_to_text(values_standard_deviation([Invoices]Total)))\n"
						"selection_last([Invoices])\nselection_current_record_only([Invoices])\n"
						"event_log_write(1;value_to_text(values_sum([Invoices]Total))+\" \"+value_to_text(values_variance([Invoices]Total)))\n",
			"12 4 6 2 56 4 2\n4 0\nOK=1\n", "Ada Brian Chloe" },
		// A record made and left unsaved when the method ends is not in the file.
		{ "Unsaved", "record_create([Customers])\n[Customers]Name:=\"Dora\"\nSay\n", "Dora\n", "Ada Brian Chloe" },
	};
	qztest::TempFolder folder("qz-records");
	fs::path source = folder.GetPath() / "src";
	fs::create_directories(source);
	fs::copy(fs::path(QZ_EXAMPLES_DIR) / "shop", source, fs::copy_options::recursive);
	qztest::WriteFile(source / "methods" / "Say.qzm", kSay);
	for (const Case& c : cases)
		qztest::WriteFile(source / "methods" / (std::string("Case_") + c.fName + ".qzm"), std::string(kThreeCustomers) + c.fCode);
	qztest::CommandResult built = qztest::RunCommand(std::string(QZ_QZAPP_PATH) + " build " + Quote(source.string()) + " " + Quote((folder.GetPath() / "out").string()) + " 2>&1");
	ASSERT_EQ(built.fStatus, 0) << built.fOutput;
	fs::path package = folder.GetPath() / "out" / "Shop.qzbase";
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fName);
		qztest::CommandResult run = qztest::RunCommand(std::string(QZ_QZLANG_PATH) + " run --structure " + Quote((package / "Shop.QzB").string()) + " Case_" + c.fName + " 2>&1");
		EXPECT_EQ(run.fStatus, 0) << run.fOutput;
		EXPECT_EQ(run.fOutput.substr(0, run.fOutput.find('$')), c.fSaid) << run.fOutput;
		EXPECT_EQ(qztest::RunSQLite3((package / "Shop.QzD").string(), "SELECT group_concat(f2, ' ') FROM (SELECT f2 FROM t1 ORDER BY rowid);"), std::string(c.fInFile) + "\n");
	}
	EXPECT_EQ(qztest::RunSQLite3((package / "Shop.QzD").string(), "PRAGMA integrity_check;"), "ok\n");
}

} // namespace

// Every command of the database, engine, structure and import/export themes called once with
// well-formed arguments from a method of the shop: none is missing its body (error 33). The
// imports of a file of another format, the unknown data source, and the openings qzlang has no
// application for, end with their own errors.

#include "support/ShopApplication.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qztest::MethodRun;
using Lines = std::vector<std::string>;

const char kSettings[] = "$settings:=\"<?xml version=\\\"1.0\\\" encoding=\\\"UTF-8\\\"?><settings-import-export table_no=\\\"1\\\" format=\\\"Qz\\\" all_records=\\\"true\\\"/>\"\n";

const std::string kEveryCall = std::string(kSettings) +
	// Transactions.
	"transaction_start\ntransaction_suspend\n$b:=transaction_is_suspended\ntransaction_resume\n$n:=transaction_depth\n$b:=transaction_is_active\n"
	"transaction_validate\ntransaction_start\ntransaction_cancel\n"
	// Indexes.
	"field_index_set([Customers]Email;boolean_true)\narray_declare_pointer($fields;1)\n$fields{1}:=->[Invoices]Total\n"
	"index_create([Invoices];$fields;0;\"ByTotal\")\nindex_delete(\"ByTotal\")\nfield_index_set([Customers]Email;boolean_false;50;*)\n"
	// Journal and files.
	"journal_file_select(\"calls.journal\")\n$t:=journal_file_path\njournal_file_select(*)\n$t:=data_file_path\narray_declare_text($paths;0)\ndata_file_segments_get($paths)\n"
	// The engine context, and the engine values of tables and fields.
	"engine_context_option_set(boolean_true)\n$t:=engine_context_label(1)\n$t:=engine_context_description(1)\n"
	"table_engine_value_set([Customers];1)\ntable_engine_extra_value_set([Customers];2)\nfield_engine_value_set([Customers]Name;3)\n"
	"$n:=table_engine_value_get([Customers])\n$n:=table_engine_extra_value_get([Customers])\n$n:=field_engine_value_get([Customers]Name)\n"
	"table_priority_set([Customers];1)\ntable_secondary_priority_set([Customers];2)\nfield_priority_set([Customers]Name;3)\n"
	"$r:=table_fragmentation([Customers])\ntable_engine_command([Customers])\ntable_engine_list_scan([Customers];*)\ntable_engine_check([Customers])\n"
	// Structure descriptions.
	"structure_xml_get($xml)\nstructure_elements_create(\"<base/>\")\n"
	// Datastores and the engine's objects.
	"$ds:=datastore_connect(object_create(\"type\";\"Qz\";\"modelPath\";\"Shop.QzB\";\"dataPath\";\"\");\"calls\")\n$ds:=datastore_get\n"
	"$r:=cache_size_get\ncache_size_set(32000000;1000000)\ncache_flush(100000)\nengine_manager_command(\"flush\")\n$o:=cache_statistics_get\n"
	"selection_all_records([Customers])\n$es:=entity_selection_create([Customers])\nentity_selection_use($es)\n$o:=selection_designator_get([Customers])\n"
	"$o:=table_engine_description([Customers])\n$o:=database_engine_description\n$o:=database_engine_info\n$o:=database_context_engine_info\n"
	"array_declare_text($names;0)\ndatastore_names_get($names)\ndatabase_context_command(\"deferred_work\")\n"
	// Import and export, over a customer of its own.
	"Add_customer(\"Ada\";boolean_true)\nselection_all_records([Customers])\nrecords_export_text([Customers];\"calls.txt\")\nselection_all_records([Customers])\nselection_delete([Customers])\nrecords_import_text([Customers];\"calls.txt\")\n"
	"records_export(\"calls.qzie\";$settings)\nselection_all_records([Customers])\nselection_delete([Customers])\nrecords_import(\"calls.qzie\";$settings)\n"
	"records_export_dif([Customers];\"calls.dif\")\nrecords_export_sylk([Customers];\"calls.slk\")\n"
	"folder_create(\"calls\")\ndatabase_data_export(\"calls\")\nselection_data_export([Customers];\"calls\";10;64;0)\n"
	"Say(\"every call\")\n";

TEST(EngineCommandCalls, EveryCommandHasItsBody)
{
	struct Refused {
		const char* fName;
		std::string fCall;
		const char* fError;
	};
	const Refused refused[] = {
		{ "Dif_in", "records_import_dif([Customers];\"calls.txt\")\n", "error 255" },
		{ "Sylk_in", "records_import_sylk([Customers];\"calls.txt\")\n", "error 255" },
		{ "Odbc_in", std::string(kSettings) + "records_import_odbc(\"DSN=shop\";$settings)\n", "error 255" },
		{ "Odbc_out", std::string(kSettings) + "records_export_odbc(\"DSN=shop\";$settings)\n", "error 255" },
		{ "Open", "database_open(\"Shop.QzB\")\n", "error -10509" },
		{ "Data_open", "data_file_open(\"\")\n", "error -10509" },
		{ "Data_create", "data_file_create(\"calls.QzD\")\n", "error -10509" },
	};
	std::map<std::string, std::string> methods = { { "Every_call", kEveryCall } };
	for (const Refused& r : refused)
		methods[std::string("Refused_") + r.fName] = r.fCall;
	qztest::ShopApplication shop(methods, "qz-engine-calls");

	MethodRun every = shop.Run("Every_call");
	EXPECT_EQ(every.fSaid, Lines{ "every call" }) << every.fOutput;
	EXPECT_TRUE(every.fErrors.empty()) << every.fOutput;
	for (const Refused& r : refused) {
		SCOPED_TRACE(r.fName);
		MethodRun run = shop.Run(std::string("Refused_") + r.fName);
		EXPECT_EQ(run.fErrors, Lines{ r.fError }) << run.fOutput;
	}
	EXPECT_EQ(shop.SQL("PRAGMA integrity_check;"), "ok\n");
}

// The internal commands reached by name in a method run without a structure.
TEST(EngineCommandCalls, InternalCommandsRunByName)
{
	qztest::TempFolder folder("qz-engine-internal");
	std::string method = (folder.GetPath() / "internal.qz").string();
	qztest::WriteFile(method, "$least:=Test Cache(1)\n$objects:=DBQz Objects\nevent_log_write(1;value_to_text($least>0)+\" \"+json_text_from_value($objects))\n");
	qztest::CommandResult run = qztest::RunCommand(std::string(QZ_QZLANG_PATH) + " run " + qztest::Quote(method) + " 2>&1");
	EXPECT_EQ(run.fOutput.substr(0, run.fOutput.find('\n')), "True {\"datastores\":[],\"tables\":0,\"indexes\":0,\"relations\":0}") << run.fOutput;
}

} // namespace

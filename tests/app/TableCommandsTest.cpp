// The query, sort, selection, set and query-setting commands as methods use them: each case
// is a method of an application built once from tests/fixtures/tablecommands, run by qzlang
// on freshly seeded customers; what it writes is compared with what sqlite3 finds in the
// data file.

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;
using qztest::Quote;

// All cases share one application and one data file, so what a case leaves behind is there for the
// next. A case therefore starts by seeding, or the test prepares the rows through sqlite3 or an
// earlier case. The data file is read with sqlite3 only after the qzlang process has ended.
class TableCommands : public ::testing::Test {
protected:
	// Copies the fixture application and adds the Case_ methods to it before the one build.
	// Helpers such as Seed, Print_selection and Catch_print come with the fixture; each case
	// reports through event_log_write, and those lines are what the tests compare.
	static void SetUpTestSuite()
	{
		sFolder = new qztest::TempFolder("qz-table-commands");
		fs::path source = sFolder->GetPath() / "src";
		fs::copy(fs::path(QZ_TEST_FIXTURES_DIR) / "tablecommands", source, fs::copy_options::recursive);
		// Settings are written and read back in turn. With the star, relation_states_get answers
		// the state in effect: after 1;1, which falls back on the structure, it gives 3 and 2,
		// while the plain call before gave 1 and 1. The last line asks about a field without a
		// relation and ends the case with an error, so nothing can follow it.
		qztest::WriteFile(source / "methods" / "Case_Settings.qzm",
			"Seed(8)\n"
			"query_limit_set(5)\n"
			"query_destination_set(1;\"found\")\n"
			"query_destination_get($k;$n;$p)\n"
			"event_log_write(1;\"limit \"+value_to_text(query_limit_get)+\" dest \"+value_to_text($k)+\" \"+$n)\n"
			"query_destination_set(0)\n"
			"query_destination_get($k;$n;$p)\n"
			"event_log_write(1;\"dest \"+value_to_text($k)+\" [\"+$n+\"]\")\n"
			"selection_all_records([Customers])\n"
			"selection_goto([Customers];1)\n"
			"event_log_write(1;\"null \"+value_to_text(field_is_null([Customers]Note)))\n"
			"selection_goto([Customers];4)\n"
			"event_log_write(1;\"null \"+value_to_text(field_is_null([Customers]Note)))\n"
			"relation_states_get([Invoices]Customer_ID;$one;$many)\n"
			"event_log_write(1;\"states \"+value_to_text($one)+\" \"+value_to_text($many))\n"
			"relation_states_set([Invoices]Customer_ID;2;2)\n"
			"relation_states_get([Invoices]Customer_ID;$one;$many;*)\n"
			"event_log_write(1;\"manual \"+value_to_text($one)+\" \"+value_to_text($many))\n"
			"relation_states_set([Invoices]Customer_ID;1;1)\n"
			"relation_states_get([Invoices]Customer_ID;$one;$many;*)\n"
			"event_log_write(1;\"back \"+value_to_text($one)+\" \"+value_to_text($many))\n"
			"relation_states_get([Customers]Name;$one;$many)\n");
		// Follows one record through its states: new after record_create, no longer new after
		// record_save, when the selection holds that one record. Going to position 0 unloads it.
		// The last two calls name no table and so work on the default table, Invoices.
		qztest::WriteFile(source / "methods" / "Case_Records.qzm",
			"Seed(8)\n"
			"selection_all_records([Customers])\n"
			"event_log_write(1;value_to_text(selection_position([Customers]))+\" \"+value_to_text(record_is_loaded([Customers])))\n"
			"record_create([Customers])\n"
			"event_log_write(1;value_to_text(record_is_new([Customers])))\n"
			"[Customers]Name:=\"New\"\n"
			"record_save([Customers])\n"
			"event_log_write(1;value_to_text(record_is_new([Customers]))+\" \"+value_to_text(selection_count([Customers])))\n"
			"selection_goto([Customers];0)\n"
			"event_log_write(1;value_to_text(record_is_loaded([Customers]))+\" \"+value_to_text(trigger_depth)+\" \"+value_to_text(trigger_current_event))\n"
			"default_table_set([Invoices])\n"
			"selection_all_records\n"
			"event_log_write(1;value_to_text(selection_count))\n");
		// A star at the end holds the query back, and the next line joins it with & (and), | (or)
		// or # (except). The limit of 3 is lifted with 0 before the sort, so it cannot cut later
		// queries short. The last group holds back both its lines and runs them with a call that
		// names the table alone.
		qztest::WriteFile(source / "methods" / "Case_Queries.qzm",
			"query_run([Customers];[Customers]City;=;\"1\";*)\n"
			"query_run([Customers];&;[Customers]Age;>;40)\n"
			"Print_selection(\"and\")\n"
			"query_run([Customers];[Customers]City;=;\"1\";*)\n"
			"query_run([Customers];|;[Customers]Age;>;66)\n"
			"Print_selection(\"or\")\n"
			"query_run([Customers];[Customers]City;=;\"1\";*)\n"
			"query_run([Customers];#;[Customers]Age;>;40)\n"
			"Print_selection(\"except\")\n"
			"query_run([Customers];[Customers]Name;=;\"C1@\")\n"
			"Print_selection(\"like\")\n"
			"query_formula_run([Customers];([Customers]Age<25) & ([Customers]City=\"3\"))\n"
			"Print_selection(\"formula\")\n"
			"array_declare_long($ages;3)\n"
			"$ages{1}:=20\n"
			"$ages{2}:=33\n"
			"$ages{3}:=47\n"
			"query_field_in_array([Customers]Age;$ages)\n"
			"Print_selection(\"array\")\n"
			"query_limit_set(3)\n"
			"query_run([Customers];[Customers]Age;>;0)\n"
			"event_log_write(1;\"limited \"+value_to_text(selection_count([Customers])))\n"
			"query_limit_set(0)\n"
			"selection_all_records([Customers])\n"
			"selection_sort([Customers];[Customers]City;>;[Customers]Age;<)\n"
			"event_log_write(1;\"sorted \"+[Customers]Name)\n"
			"query_run([Customers];[Customers]City;=;\"2\";*)\n"
			"query_run([Customers];&;[Customers]Age;<;30;*)\n"
			"query_run([Customers])\n"
			"Print_selection(\"collected\")\n");
		// Set a has the customers of city 1 and set b those over 40; u, i and d are their union,
		// intersection and difference. The union is also written to the file named by $1, for
		// another process to load.
		qztest::WriteFile(source / "methods" / "Case_Sets.qzm",
			"Seed(30)\n"
			"query_run([Customers];[Customers]City;=;\"1\")\n"
			"set_create([Customers];\"a\")\n"
			"query_run([Customers];[Customers]Age;>;40)\n"
			"set_create([Customers];\"b\")\n"
			"set_union(\"a\";\"b\";\"u\")\n"
			"set_intersection(\"a\";\"b\";\"i\")\n"
			"set_difference(\"a\";\"b\";\"d\")\n"
			"event_log_write(1;value_to_text(set_record_count(\"u\"))+\" \"+value_to_text(set_record_count(\"i\"))+\" \"+value_to_text(set_record_count(\"d\")))\n"
			"set_save_to_file(\"u\";$1)\n"
			"event_log_write(1;\"saved \"+value_to_text(OK))\n");
		// Does not seed: the file holds record numbers, which fit only the records that were there
		// when it was saved. Each number is written with a space after it, the last one too, which
		// the expected text copies.
		qztest::WriteFile(source / "methods" / "Case_LoadSet.qzm",
			"set_load_from_file([Customers];\"back\";$1)\n"
			"set_use(\"back\")\n"
			"event_log_write(1;\"loaded \"+value_to_text(OK)+\" \"+value_to_text(selection_count([Customers])))\n"
			"array_declare_long($numbers;0)\n"
			"selection_record_numbers_get([Customers];$numbers)\n"
			"$t:=\"\"\n"
			"For ($i;1;array_size($numbers))\n"
			"$t:=$t+value_to_text($numbers{$i})+\" \"\n"
			"End for\n"
			"event_log_write(1;$t)\n");
		// The star on the first copy collects the field and the call after it fills both arrays.
		// Only element 2 is changed before the names are written back, so the other five records
		// must come out unchanged. The ranges test both ends: 0 to 0 gives the first record, and 5
		// to 99 stops at the sixth.
		qztest::WriteFile(source / "methods" / "Case_Arrays.qzm",
			"Seed(6)\n"
			"array_declare_text($names;0)\n"
			"array_declare_long($ages;0)\n"
			"selection_all_records([Customers])\n"
			"selection_copy_to_arrays([Customers]Name;$names;*)\n"
			"selection_copy_to_arrays([Customers]Age;$ages)\n"
			"event_log_write(1;value_to_text(array_size($names))+\" \"+$names{2}+\" \"+value_to_text(array_size($ages)))\n"
			"$names{2}:=\"Second\"\n"
			"selection_fill_from_arrays($names;[Customers]Name)\n"
			"selection_range_copy_to_arrays(0;0;[Customers]Name;$names)\n"
			"event_log_write(1;value_to_text(array_size($names))+\" \"+$names{1})\n"
			"selection_range_copy_to_arrays(5;99;[Customers]Name;$names)\n"
			"event_log_write(1;value_to_text(array_size($names))+\" \"+$names{2})\n");
		// Replaces the seeded customers with twelve made from JSON. Customer i has city i modulo
		// 3, age i times 3 and the tags t(i modulo 4) and all, so t1 belongs to customers 1, 5 and
		// 9, and t2 or t3 to six others. Odd ones get an invoice: of the customers of city 1,
		// which are 1, 4, 7 and 10, that means 1 and 7. The JSON text is written last, on a single
		// line.
		qztest::WriteFile(source / "methods" / "Case_Json.qzm",
			"Seed(12)\n"
			"selection_all_records([Customers])\n"
			"selection_delete([Customers])\n"
			"$t:=\"[\"\n"
			"For ($i;1;12)\n"
			"If ($i>1)\n"
			"$t:=$t+\",\"\n"
			"End if\n"
			"$t:=$t+\"{\\\"Name\\\":\\\"J\"+value_to_text($i)+\"\\\",\\\"City\\\":\\\"\"+value_to_text(math_modulo($i;3))+\"\\\",\\\"Age\\\":\"+value_to_text($i*3)+\",\\\"Tags\\\":{\\\"tags\\\":[\\\"t\"+value_to_text(math_modulo($i;4))+\"\\\",\\\"all\\\"]}}\"\n"
			"End for\n"
			"records_create_from_json([Customers];$t+\"]\")\n"
			"selection_all_records([Customers])\n"
			"For ($i;1;selection_count([Customers]))\n"
			"selection_goto([Customers];$i)\n"
			"If (math_modulo($i;2)=1)\n"
			"$id:=[Customers]ID\n"
			"record_create([Invoices])\n"
			"[Invoices]Customer_ID:=$id\n"
			"record_save([Invoices])\n"
			"End if\n"
			"End for\n"
			"query_attribute_path_run([Customers]Tags;\"tags[]\";=;\"t1\")\n"
			"event_log_write(1;\"t1 \"+value_to_text(selection_count([Customers])))\n"
			"query_attribute_path_run([Customers];[Customers]Tags;\"tags[]\";=;\"t2\";*)\n"
			"query_attribute_path_run([Customers];|;[Customers]Tags;\"tags[]\";=;\"t3\")\n"
			"event_log_write(1;\"t2 or t3 \"+value_to_text(selection_count([Customers])))\n"
			"query_run([Customers];[Customers]City;=;\"1\")\n"
			"selection_relate_many([Invoices]Customer_ID)\n"
			"event_log_write(1;\"invoices \"+value_to_text(selection_count([Invoices])))\n"
			"selection_all_records([Customers])\n"
			"event_log_write(1;selection_as_json_text([Customers]))\n");
		// Deletes all customers before reading the text in $1, so the twelve counted afterwards
		// can only come from that text.
		qztest::WriteFile(source / "methods" / "Case_JsonBack.qzm",
			"selection_all_records([Customers])\n"
			"selection_delete([Customers])\n"
			"records_create_from_json([Customers];$1)\n"
			"event_log_write(1;\"back \"+value_to_text(OK)+\" \"+value_to_text(table_record_count([Customers])))\n");
		// The two added records have no city and no age, which puts null values beside the seeded
		// ones. The name c1 differs from C1 only in case and must not count as a new value. Tag a
		// occurs in both records and is listed once. The sort with too many fields stands last
		// because its error ends the case.
		qztest::WriteFile(source / "methods" / "Case_Distinct.qzm",
			"Seed(20)\n"
			"selection_reduce([Customers];0)\n"
			"records_create_from_json([Customers];\"[{\\\"Name\\\":\\\"c1\\\",\\\"Tags\\\":{\\\"tags\\\":[\\\"b\\\",\\\"a\\\"]}},{\\\"Name\\\":\\\"D\\\",\\\"Tags\\\":{\\\"tags\\\":[\\\"a\\\"]}}]\")\n"
			"selection_all_records([Customers])\n"
			"array_declare_text($cities;0)\n"
			"array_declare_long($counts;0)\n"
			"array_declare_text($tags;0)\n"
			"field_unique_values([Customers]City;$cities;$counts)\n"
			"For ($i;1;array_size($cities))\n"
			"event_log_write(1;$cities{$i}+\" \"+value_to_text($counts{$i}))\n"
			"End for\n"
			"field_attribute_unique_values([Customers]Tags;\"tags[]\";$tags)\n"
			"event_log_write(1;value_to_text(array_size($tags))+\" \"+$tags{1}+\" \"+$tags{2})\n"
			"field_unique_values([Customers]Name;$names)\n"
			"event_log_write(1;value_to_text(array_size($names))+\" \"+$names{1})\n"
			"field_text_values_get([Customers]Age;$ages)\n"
			"event_log_write(1;value_to_text(array_size($ages))+\" \"+$ages{1})\n"
			"table_sort([Customers];[Customers]Name;[Customers]City;[Customers]Age;[Customers]Name;[Customers]City;[Customers]Age;[Customers]Name;[Customers]City;[Customers]Age;[Customers]Name;"
			"[Customers]City;[Customers]Age;[Customers]Name;[Customers]City;[Customers]Age;[Customers]Name;[Customers]City;[Customers]Age;[Customers]Name;[Customers]City;"
			"[Customers]Age;[Customers]Name;[Customers]City;[Customers]Age;[Customers]Name;[Customers]City;[Customers]Age;[Customers]Name;[Customers]City;[Customers]Age;[Customers]Note)\n");
		// Sorts by fields, by formula and by index, writing names so that the order itself is
		// compared. The index call takes three records from the high end of Name. OK is kept in
		// $editor at once, since the next sort sets it again.
		qztest::WriteFile(source / "methods" / "Case_Order.qzm",
			"Seed(20)\n"
			"selection_all_records([Customers])\n"
			"selection_sort([Customers]City;>;[Customers]Age;<)\n"
			"$t:=\"\"\n"
			"For ($i;1;selection_count([Customers]))\n"
			"selection_goto([Customers];$i)\n"
			"$t:=$t+[Customers]Name+\" \"\n"
			"End for\n"
			"event_log_write(1;$t)\n"
			"selection_sort_by_formula([Customers];[Customers]Age;<;[Customers]Name)\n"
			"event_log_write(1;[Customers]Name)\n"
			"selection_by_index_order([Customers]Name;3;<)\n"
			"event_log_write(1;value_to_text(selection_count([Customers]))+\" \"+[Customers]Name)\n"
			"selection_sort([Customers])\n"
			"$editor:=OK\n"
			"selection_sort_no_editor([Customers])\n"
			"event_log_write(1;\"no criteria \"+value_to_text($editor)+\" \"+value_to_text(OK))\n");
		// The four destinations in turn. Kind 1 puts the result in a set and leaves the selection
		// at all ten customers; kind 2 makes a named selection, which must be used to be counted;
		// kind 3 writes only a number, and $count starts at -1 to show that it was written. With
		// seeded ages of 27, 34, 41, 48, 55, 62, 69, 26, 33 and 40, eight are over 30. Kind 0
		// returns to the selection before the limit is tried.
		qztest::WriteFile(source / "methods" / "Case_Destinations.qzm",
			"Seed(10)\n"
			"selection_all_records([Customers])\n"
			"query_destination_set(1;\"found\")\n"
			"query_run([Customers];[Customers]City;=;\"1\")\n"
			"event_log_write(1;\"selection \"+value_to_text(selection_count([Customers]))+\" set \"+value_to_text(set_record_count(\"found\")))\n"
			"query_destination_set(2;\"ns\")\n"
			"query_run([Customers];[Customers]City;=;\"2\")\n"
			"named_selection_use(\"ns\")\n"
			"event_log_write(1;\"named \"+value_to_text(selection_count([Customers])))\n"
			"$count:=-1\n"
			"query_destination_set(3;$count)\n"
			"query_formula_run([Customers];[Customers]Age>30)\n"
			"query_destination_get($k;$n;$p)\n"
			"event_log_write(1;\"count \"+value_to_text($count)+\" kind \"+value_to_text($k))\n"
			"query_destination_set(0)\n"
			"query_limit_set(2)\n"
			"query_formula_run([Customers];[Customers]Age>0)\n"
			"event_log_write(1;\"limited \"+value_to_text(selection_count([Customers])))\n");
		// Three ways to lose or keep a change. After the engine action the save writes nothing, so
		// loading again gives C1. A reload replaces Last by the stored C3. The third change is
		// saved before the record is unloaded, and is the only one to reach the file.
		qztest::WriteFile(source / "methods" / "Case_Engine.qzm",
			"Seed(3)\n"
			"selection_all_records([Customers])\n"
			"selection_first([Customers])\n"
			"record_engine_action([Customers])\n"
			"[Customers]Name:=\"Changed\"\n"
			"record_save([Customers])\n"
			"record_load([Customers])\n"
			"event_log_write(1;\"reloaded \"+[Customers]Name)\n"
			"selection_last([Customers])\n"
			"[Customers]Name:=\"Last\"\n"
			"record_reload([Customers])\n"
			"event_log_write(1;\"reload drops \"+[Customers]Name)\n"
			"[Customers]Name:=\"Saved\"\n"
			"record_save([Customers])\n"
			"record_unload([Customers])\n"
			"event_log_write(1;\"unloaded \"+value_to_text(record_is_loaded([Customers]))+\" \"+value_to_text(selection_position([Customers])))\n");
		// Writes label, position, count and name on one line. Without a loaded record the name is
		// empty, which leaves a space at the end of the line that the expected text must have too.
		qztest::WriteFile(source / "methods" / "Print_place.qzm",
			"event_log_write(1;$1+\" \"+value_to_text(selection_position([Customers]))+\" of \"+value_to_text(selection_count([Customers]))+\" \"+[Customers]Name)\n");
		// After the formula has run over the selection the position is at the end with no record
		// loaded. C5 is pushed at place 5 and popped into a selection holding only C2: the record
		// comes back but its position is 0. In the second round the selection is unchanged, so
		// popping returns from place 6 to place 3.
		qztest::WriteFile(source / "methods" / "Case_Positions.qzm",
			"Seed(6)\n"
			"selection_all_records([Customers])\n"
			"table_apply_formula([Customers];[Customers]Age:=[Customers]Age+1)\n"
			"Print_place(\"applied\")\n"
			"named_selection_cut([Customers];\"held\")\n"
			"Print_place(\"cut\")\n"
			"record_create([Customers])\n"
			"[Customers]Name:=\"New\"\n"
			"Print_place(\"new\")\n"
			"named_selection_use(\"held\")\n"
			"selection_goto([Customers];5)\n"
			"record_push([Customers])\n"
			"query_run([Customers];[Customers]Name;=;\"C2\")\n"
			"Print_place(\"found\")\n"
			"record_pop([Customers])\n"
			"Print_place(\"popped\")\n"
			"selection_all_records([Customers])\n"
			"selection_goto([Customers];3)\n"
			"record_push([Customers])\n"
			"selection_goto([Customers];6)\n"
			"record_pop([Customers])\n"
			"Print_place(\"kept\")\n");
		// A 0 leaves that side as it is: 2;0 on Invoices changes only the one-state, and 0;3 on
		// Customers only the many-state. Both are set back to 1 before the line that ends the
		// case, because 4 is refused with an error.
		qztest::WriteFile(source / "methods" / "Case_TableStates.qzm",
			"relation_states_set([Invoices];2;0)\n"
			"relation_states_get([Invoices]Customer_ID;$one;$many)\n"
			"event_log_write(1;\"table one \"+value_to_text($one)+\" \"+value_to_text($many))\n"
			"relation_states_set([Customers];0;3)\n"
			"relation_states_get([Invoices]Customer_ID;$one;$many)\n"
			"event_log_write(1;\"table many \"+value_to_text($one)+\" \"+value_to_text($many))\n"
			"relation_states_set([Invoices];1;0)\n"
			"relation_states_set([Customers];0;1)\n"
			"relation_states_get([Invoices]Customer_ID;$one;$many)\n"
			"event_log_write(1;\"structure \"+value_to_text($one)+\" \"+value_to_text($many))\n"
			"relation_states_set([Invoices]Customer_ID;4;1)\n");
		// The old value changes only with a save: C1 while Name is being edited, Changed once it
		// is saved. A record that is not in the file yet has an empty old value.
		qztest::WriteFile(source / "methods" / "Case_OldValues.qzm",
			"Seed(2)\n"
			"selection_all_records([Customers])\n"
			"selection_first([Customers])\n"
			"[Customers]Name:=\"Changed\"\n"
			"event_log_write(1;\"old \"+field_old_value([Customers]Name)+\" now \"+[Customers]Name+\" \"+value_to_text(field_is_modified([Customers]Name)))\n"
			"record_save([Customers])\n"
			"event_log_write(1;\"saved \"+field_old_value([Customers]Name)+\" \"+value_to_text(field_old_value([Customers]Age)))\n"
			"record_create([Customers])\n"
			"[Customers]Name:=\"New\"\n"
			"event_log_write(1;\"new [\"+field_old_value([Customers]Name)+\"]\")\n");
		// The flags array is indexed by record number, so record 3 gives True and record 2 False.
		// Clearing a set that does not exist passes without an error. Leaving out the second
		// argument of relations_automatic_set keeps the many side True. $e starts at -7 and keeps
		// that value through the trigger question. The file named by $2 is loaded last since its
		// error ends the case.
		qztest::WriteFile(source / "methods" / "Case_SetEdges.qzm",
			"Seed(6)\n"
			"selection_all_records([Customers])\n"
			"selection_record_numbers_get([Customers];$all)\n"
			"array_declare_long($some;2)\n"
			"$some{0}:=$all{1}\n"
			"$some{1}:=$all{3}\n"
			"$some{2}:=$all{5}\n"
			"selection_from_record_numbers([Customers];$some)\n"
			"event_log_write(1;\"selection \"+value_to_text(selection_count([Customers]))+\" \"+[Customers]Name)\n"
			"set_from_record_numbers([Customers];$some;\"s\")\n"
			"set_to_boolean_array(\"s\";$flags)\n"
			"event_log_write(1;\"flags \"+value_to_text($flags{$all{3}})+\" \"+value_to_text($flags{$all{2}}))\n"
			"set_clear(\"missing\")\n"
			"selection_reduce([Customers];0)\n"
			"event_log_write(1;\"empty \"+value_to_text(selection_position([Customers]))+\" \"+value_to_text(selection_is_before_first([Customers])))\n"
			"relations_automatic_set(boolean_true;boolean_true)\n"
			"relations_automatic_set(boolean_false)\n"
			"relations_automatic_get($one;$many)\n"
			"event_log_write(1;\"automatic \"+value_to_text($one)+\" \"+value_to_text($many))\n"
			"relation_states_set([Invoices]Customer_ID;0;0)\n"
			"event_log_write(1;\"states \"+value_to_text(OK))\n"
			"$e:=-7\n"
			"trigger_properties_get(3;$e;$t;$r)\n"
			"event_log_write(1;\"trigger \"+value_to_text($e))\n"
			"set_load_from_file([Customers];\"back\";$1+\"missing.set\")\n"
			"event_log_write(1;\"missing \"+value_to_text(OK))\n"
			"set_load_from_file([Customers];\"back\";$1+$2)\n");
		// Tries 1.5, -1 and 1e12 after a good array of 1 and 3, and then a long array with -5. The
		// error code is 55033 taken as a signed 16-bit number: 55033 - 65536 = -10503. The kept
		// line stands between the third and the fourth error, so the set and the selection are
		// checked after both commands were refused.
		qztest::WriteFile(source / "methods" / "Case_RealNumbers.qzm",
			"error_method_set(\"Catch_print\")\n"
			"Seed(3)\n"
			"array_declare_real($numbers;2)\n"
			"$numbers{1}:=1\n"
			"$numbers{2}:=3\n"
			"set_from_record_numbers([Customers];$numbers;\"s\")\n"
			"event_log_write(1;\"whole \"+value_to_text(set_record_count(\"s\")))\n"
			"$numbers{2}:=1.5\n"
			"set_from_record_numbers([Customers];$numbers;\"s\")\n"
			"$numbers{2}:=-1\n"
			"set_from_record_numbers([Customers];$numbers;\"s\")\n"
			"$numbers{2}:=1e12\n"
			"selection_all_records([Customers])\n"
			"selection_from_record_numbers([Customers];$numbers)\n"
			"event_log_write(1;\"kept \"+value_to_text(set_record_count(\"s\"))+\" \"+value_to_text(selection_count([Customers])))\n"
			"array_declare_long($longs;1)\n"
			"$longs{1}:=-5\n"
			"set_from_record_numbers([Customers];$longs;\"s\")\n");
		// Catch_print writes each error and lets the case go on, so the order of errors and
		// answers is part of the result. The search for c3 finds C3 and puts the stored spelling
		// into $v. Asking the index for 10 of 5 records gives 5. The three commands that cannot
		// run must leave the selection of the query before them in place, which the two counts
		// show.
		qztest::WriteFile(source / "methods" / "Case_QueryEdges.qzm",
			"error_method_set(\"Catch_print\")\n"
			"Seed(5)\n"
			"selection_by_index_order([Customers]Name;10)\n"
			"event_log_write(1;\"index \"+value_to_text(selection_count([Customers])))\n"
			"$v:=\"c3\"\n"
			"$n:=record_find_by_value([Customers]Name;$v)\n"
			"event_log_write(1;\"find \"+value_to_text($n)+\" \"+$v)\n"
			"array_declare_text($t;1)\n"
			"$t{1}:=\"x\"\n"
			"query_field_in_array([Customers]Age;$t)\n"
			"query_run([Customers];[Customers]Age;=;\"abc\")\n"
			"query_run([Customers];[Customers]Age;\"=<\";\"27\")\n"
			"event_log_write(1;\"=< \"+value_to_text(selection_count([Customers])))\n"
			"query_run([Customers];[Customers]Age)\n"
			"query_run([Customers];[Customers]Age;>)\n"
			"query_run([Customers])\n"
			"event_log_write(1;\"no lines \"+value_to_text(OK)+\" \"+value_to_text(selection_count([Customers])))\n"
			"query_formula_run([Customers])\n"
			"event_log_write(1;\"no formula \"+value_to_text(OK)+\" \"+value_to_text(selection_count([Customers])))\n"
			"selection_all_records([Customers])\n"
			"selection_reduce([Customers];0)\n"
			"array_declare_text($names;0)\n"
			"selection_range_copy_to_arrays(1;3;[Customers]Name;$names)\n"
			"event_log_write(1;\"empty \"+value_to_text(array_size($names)))\n");
		// Each call writes one JSON array on a line of its own, which is how the test takes them
		// apart.
		qztest::WriteFile(source / "methods" / "Case_JsonFields.qzm",
			"Seed(4)\n"
			"selection_all_records([Customers])\n"
			"event_log_write(1;selection_as_json_text([Customers];[Customers]Name;[Customers]Age))\n"
			"event_log_write(1;selection_as_json_text([Customers];[Customers]City))\n");
		// Loads set a into the table's own set, saves that as b and uses b, while the selection
		// still counts all ten. Loading the empty set with the star needs no table, and saving
		// without a name empties UserSet, but a keeps its records. The two refused loads come
		// last, each followed by its OK of 0.
		qztest::WriteFile(source / "methods" / "Case_TableSets.qzm",
			"error_method_set(\"Catch_print\")\n"
			"Seed(10)\n"
			"query_run([Customers];[Customers]City;=;\"1\")\n"
			"set_create([Customers];\"a\")\n"
			"selection_all_records([Customers])\n"
			"table_set_load([Customers];\"a\")\n"
			"event_log_write(1;\"load \"+value_to_text(OK))\n"
			"table_set_save_as([Customers];\"b\")\n"
			"event_log_write(1;\"saved \"+value_to_text(OK)+\" \"+value_to_text(selection_count([Customers])))\n"
			"set_use(\"b\")\n"
			"Print_selection(\"highlighted\")\n"
			"set_create_empty([Customers];\"none\")\n"
			"table_set_load(\"none\";*)\n"
			"table_set_save_as([Customers])\n"
			"event_log_write(1;\"emptied \"+value_to_text(OK)+\" \"+value_to_text(set_record_count(\"UserSet\"))+\" \"+value_to_text(set_record_count(\"a\")))\n"
			"table_set_load([Invoices];\"a\")\n"
			"event_log_write(1;\"other table \"+value_to_text(OK))\n"
			"table_set_load([Customers];\"missing\")\n"
			"event_log_write(1;\"missing \"+value_to_text(OK))\n");
		// Runs on the first invoice, whose three lines the test has stored beforehand. The
		// accepted calls come first, each reporting OK. Then there is no current subrecord to find
		// or save, which gives 0 without an error, and the last four calls are refused with one
		// error each.
		qztest::WriteFile(source / "methods" / "Case_Subrecords.qzm",
			"error_method_set(\"Catch_print\")\n"
			"selection_all_records([Invoices])\n"
			"selection_first([Invoices])\n"
			"subrecords_order_descending([Invoices]Lines)\n"
			"event_log_write(1;\"order \"+value_to_text(OK))\n"
			"subrecords_order_ascending([Invoices])\n"
			"event_log_write(1;\"reset \"+value_to_text(OK))\n"
			"subrecord_find([Invoices]Lines)\n"
			"event_log_write(1;\"none current \"+value_to_text(OK))\n"
			"subrecord_save([Invoices]Lines)\n"
			"event_log_write(1;\"nothing to keep \"+value_to_text(OK))\n"
			"subrecord_save([Invoices]Total)\n"
			"subrecords_order_descending([Invoices]Total)\n"
			"subrecords_order_ascending([Invoices]Lines;[Customers]Name)\n"
			"subrecords_order_ascending\n"
			"event_log_write(1;\"no table \"+value_to_text(OK))\n");
		// The labels a, b and c have the amounts 5, 9 and 7. Ascending by amount reads acb and
		// descending bca; descending by label gives the amounts 7, 9 and 5, written together as
		// 795. Copying a subfield to an array follows the order just set.
		qztest::WriteFile(source / "methods" / "Case_Subfields.qzm",
			"error_method_set(\"Catch_print\")\n"
			"selection_all_records([Invoices])\n"
			"selection_first([Invoices])\n"
			"subrecords_order_ascending([Invoices]Lines;[Invoices]Lines'Amount)\n"
			"event_log_write(1;\"ascending \"+value_to_text(OK))\n"
			"selection_copy_to_arrays([Invoices]Lines'Label;$labels)\n"
			"event_log_write(1;$labels{1}+$labels{2}+$labels{3})\n"
			"subrecords_order_descending([Invoices]Lines;[Invoices]Lines'Amount)\n"
			"event_log_write(1;\"descending \"+value_to_text(OK))\n"
			"selection_copy_to_arrays([Invoices]Lines'Label;$labels)\n"
			"event_log_write(1;$labels{1}+$labels{2}+$labels{3})\n"
			"subrecords_order_descending([Invoices]Lines;[Invoices]Lines'Label)\n"
			"selection_copy_to_arrays([Invoices]Lines'Amount;$amounts)\n"
			"event_log_write(1;value_to_text($amounts{1})+value_to_text($amounts{2})+value_to_text($amounts{3}))\n"
			"subrecords_order_ascending([Invoices]Lines;[Invoices]Total)\n");
		// The first subrecord is current as soon as the invoice is loaded, giving 5a. Descending
		// order makes 9b current: doubled it prints 18, and plus 3 it is stored as 12. The last
		// invoice has no lines, so reading gives 0 and an empty label, and the label assigned
		// there has nowhere to go.
		qztest::WriteFile(source / "methods" / "Case_SubfieldValues.qzm",
			"error_method_set(\"Catch_print\")\n"
			"selection_all_records([Invoices])\n"
			"selection_first([Invoices])\n"
			"event_log_write(1;\"first \"+value_to_text([Invoices]Lines'Amount)+[Invoices]Lines'Label)\n"
			"subrecords_order_descending([Invoices]Lines;[Invoices]Lines'Amount)\n"
			"subrecord_find([Invoices]Lines)\n"
			"event_log_write(1;\"highest \"+value_to_text([Invoices]Lines'Amount*2)+[Invoices]Lines'Label)\n"
			"[Invoices]Lines'Amount:=[Invoices]Lines'Amount+3\n"
			"[Invoices]Lines'Label:=\"z\"+[Invoices]Lines'Label\n"
			"event_log_write(1;\"changed \"+value_to_text([Invoices]Lines'Amount)+[Invoices]Lines'Label)\n"
			"record_save([Invoices])\n"
			"selection_last([Invoices])\n"
			"event_log_write(1;\"none [\"+value_to_text([Invoices]Lines'Amount)+[Invoices]Lines'Label+\"]\")\n"
			"[Invoices]Lines'Label:=\"lost\"\n"
			"record_save([Invoices])\n");
		// Writes through the pointers and reads by field name, so both must mean the same
		// subrecord: 5 plus 10 is 15, and a becomes pa. The save of the invoice is what brings the
		// change to the file.
		qztest::WriteFile(source / "methods" / "Case_SubfieldPointers.qzm",
			"error_method_set(\"Catch_print\")\n"
			"selection_all_records([Invoices])\n"
			"selection_first([Invoices])\n"
			"$amount:=->[Invoices]Lines'Amount\n"
			"$label:=->[Invoices]Lines'Label\n"
			"event_log_write(1;\"through \"+value_to_text($amount->)+$label->)\n"
			"$amount->:=$amount->+10\n"
			"$label->:=\"p\"+$label->\n"
			"event_log_write(1;\"direct \"+value_to_text([Invoices]Lines'Amount)+[Invoices]Lines'Label)\n"
			"record_save([Invoices])\n");
		// Has to come after the last method is written, as the build takes in what the source
		// folder holds at that moment.
		qztest::CommandResult built = qztest::RunCommand(std::string(QZ_QZAPP_PATH) + " build " + Quote(source.string()) + " " + Quote((sFolder->GetPath() / "out").string()) + " 2>&1");
		ASSERT_EQ(built.fStatus, 0) << built.fOutput;
	}
	static void TearDownTestSuite()
	{
		delete sFolder;
		sFolder = nullptr;
	}

	// The package is named after the application in the fixture's structure, Clients, and not
	// after the folder it was built in.
	static fs::path Package() { return sFolder->GetPath() / "out" / "Clients.qzbase"; }
	static std::string Data() { return (Package() / "Clients.QzD").string(); }
	// What the method wrote before the variables qzlang lists at the end.
	static std::string Run(const std::string& inMethod, const std::string& inArgument = "", std::string* outAll = nullptr)
	{
		// An empty argument is left out of the command and not passed as an empty string. Error
		// output is joined in, so messages of the language can be compared too. The exit status is
		// checked only if the caller does not take the whole output, because cases that end in an
		// error have to pass outAll.
		qztest::CommandResult run = qztest::RunCommand(std::string(QZ_QZLANG_PATH) + " run --structure " + Quote((Package() / "Clients.QzB").string()) + " " + inMethod + (inArgument.empty() ? "" : " " + Quote(inArgument)) + " 2>&1");
		if (outAll)
			*outAll = run.fOutput;
		else
			EXPECT_EQ(run.fStatus, 0) << run.fOutput;
		// find gives the largest possible value when nothing is found, so min picks the marker
		// that is there, and with neither the whole text is kept. A case must therefore not write
		// a $ or OK= itself, or its output would be cut there.
		size_t end = std::min(run.fOutput.find('$'), run.fOutput.find("OK="));
		return run.fOutput.substr(0, end);
	}
	// Answers end with a newline, which callers either use as the end of an expected line or strip
	// before putting the text inside one.
	static std::string SQL(const std::string& inQuery) { return qztest::RunSQLite3(Data(), inQuery); }

	static qztest::TempFolder* sFolder;
};

qztest::TempFolder* TableCommands::sFolder = nullptr;

TEST_F(TableCommands, QuerySettingsNullFieldsAndRelationStatesAnswerWhatWasSet)
{
	std::string all;
	std::string said = Run("Case_Settings", "", &all);
	// The data is not asked here: these lines depend on the settings alone and on which seeded
	// customers have a note.
	EXPECT_EQ(said, "limit 5 dest 1 found\ndest 0 []\nnull False\nnull True\nstates 1 1\nmanual 2 2\nback 3 2\n");
	// The last call asks for the states of a field without a relation.
	EXPECT_NE(all.find("error 16"), std::string::npos) << all;
}

TEST_F(TableCommands, QueriesDeliverWhereTheSettingsSay)
{
	std::string said = Run("Case_Destinations");
	// Drops the newline of the sqlite3 answer, so that the number can stand in the middle of a
	// line.
	auto count = [](const std::string& inWhere) {
		std::string text = SQL("SELECT count(*) FROM t1 WHERE " + inWhere + ";");
		return text.substr(0, text.size() - 1);
	};
	// The first number stays 10, since a query sent to a set must not touch the selection.
	EXPECT_EQ(said, "selection 10 set " + count("f3 = '1'") + "\nnamed " + count("f3 = '2'") + "\ncount " + count("f4 > 30") + " kind 3\nlimited 2\n");
}

TEST_F(TableCommands, EngineActionsReloadsAndUnloads)
{
	// A record whose lock the engine gave back stays loaded but is not saved; a reload drops
	// what was changed; an unload keeps the position.
	EXPECT_EQ(Run("Case_Engine"), "reloaded C1\nreload drops C3\nunloaded False 3\n");
	// Read from the file, not from the language: Changed and Last are absent and only Saved
	// arrived.
	EXPECT_EQ(SQL("SELECT group_concat(f2, ' ') FROM (SELECT f2 FROM t1 ORDER BY rec);"), "C1 C2 Saved\n");
}

TEST_F(TableCommands, ThePositionFollowsTheSelectionItIsIn)
{
	// A selection taken away, or changed while a record was pushed, leaves no place past its
	// end: the record keeps the place it has in the selection, none when it is not in it.
	EXPECT_EQ(Run("Case_Positions"), "applied 6 of 6 \ncut 0 of 0 \nnew 0 of 0 New\nfound 1 of 1 C2\npopped 0 of 1 C5\nkept 3 of 6 C3\n");
}

TEST_F(TableCommands, TableRelationStatesSetTheOneAndManyStatesApart)
{
	std::string all;
	// A table's one-state is that of the relations leaving it, its many-state that of the
	// relations reaching it; a state past 3 is refused.
	EXPECT_EQ(Run("Case_TableStates", "", &all), "table one 2 1\ntable many 2 3\nstructure 1 1\n");
	EXPECT_NE(all.find("error 48"), std::string::npos) << all;
}

TEST_F(TableCommands, OldValuesAreWhatTheFileHolds)
{
	EXPECT_EQ(Run("Case_OldValues"), "old C1 now Changed True\nsaved Changed 27\nnew []\n");
}

TEST_F(TableCommands, RecordQuestionsFollowTheCurrentRecordAndTheDefaultTable)
{
	std::string said = Run("Case_Records");
	// The last line is the size of the Invoices table, which proves that the calls without a table
	// went there.
	EXPECT_EQ(said, "1 True\nTrue\nFalse 1\nFalse 0 0\n" + SQL("SELECT count(*) FROM t2;"));
}

TEST_F(TableCommands, QueriesAndSortsFindWhatSQLiteFinds)
{
	// 2,000 customers as Seed would make them, written by sqlite3: a method making them one
	// save at a time would wait on the disk for each.
	SQL("DELETE FROM t2; DELETE FROM t1; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
		"INSERT INTO t1(rec, f1, f2, f3, f4) SELECT i - 1, i, 'C' || i, i % 5, 20 + (i * 7) % 50 FROM n;");
	// Run after the rows are in the file and sqlite3 has ended; the case itself does not seed, or
	// it would replace them.
	std::string said = Run("Case_Queries");
	// Makes the line that Print_selection writes: the label and then the record numbers in
	// ascending order. When no record fits, group_concat is null, and ifnull keeps the label from
	// vanishing with it.
	auto records = [](const std::string& inLabel, const std::string& inWhere) {
		return SQL("SELECT '" + inLabel + "' || ifnull(' ' || group_concat(rec, ' '), '') FROM (SELECT rec FROM t1 WHERE " + inWhere + " ORDER BY rec);");
	};
	// Each clause puts a query of the case into SQL: # becomes AND NOT and the @ wildcard becomes
	// %. The sort breaks ties by record number, as city and age repeat many times among 2,000
	// customers.
	std::string expected = records("and", "f3 = '1' AND f4 > 40") + records("or", "f3 = '1' OR f4 > 66") + records("except", "f3 = '1' AND NOT f4 > 40")
		+ records("like", "f2 LIKE 'C1%'") + records("formula", "f4 < 25 AND f3 = '3'") + records("array", "f4 IN (20, 33, 47)") + "limited 3\n"
		+ "sorted " + SQL("SELECT f2 FROM t1 ORDER BY f3, f4 DESC, rec LIMIT 1;")
		// Given its table alone the query runs the lines collected before it.
		+ records("collected", "f3 = '2' AND f4 < 30");
	EXPECT_EQ(said, expected);
}

TEST_F(TableCommands, SetsCombineAsSQLiteAndTheirFilesLoadInAnotherRun)
{
	// Written by the first run and read by the second, so the set passes between two processes
	// through this file alone.
	fs::path file = sFolder->GetPath() / "union.set";
	std::string said = Run("Case_Sets", file.string());
	// Wraps the query as a subquery, which lets the same helper count plain selects and their
	// UNION, INTERSECT or EXCEPT.
	auto count = [](const std::string& inQuery) {
		std::string text = SQL("SELECT count(*) FROM (" + inQuery + ");");
		return text.substr(0, text.size() - 1);
	};
	const std::string a = "SELECT rowid FROM t1 WHERE f3 = '1'", b = "SELECT rowid FROM t1 WHERE f4 > 40";
	EXPECT_EQ(said, count(a + " UNION " + b) + " " + count(a + " INTERSECT " + b) + " " + count(a + " EXCEPT " + b) + "\nsaved 1\n");
	std::ifstream in(file, std::ios::binary);
	// The extra parentheses around the first iterator keep the line from being read as a function
	// declaration.
	std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	// substr throws when it starts past the end, so the length is asserted before the tag is read.
	ASSERT_GE(bytes.size(), 12u);
	// The tag follows eight other bytes. The hand-made set files in SetEdgesFollowTheirRules use
	// the same layout, so the two have to change together.
	EXPECT_EQ(bytes.substr(8, 4), "70zQ");
	// The comparison above needed only counts; here the values matter, so the record numbers are
	// selected instead of the row ids.
	const std::string a2 = "SELECT rec FROM t1 WHERE f3 = '1'", b2 = "SELECT rec FROM t1 WHERE f4 > 40";
	std::string numbers = SQL("SELECT group_concat(rec, ' ') || ' ' FROM (" + a2 + " UNION " + b2 + " ORDER BY rec);");
	EXPECT_EQ(Run("Case_LoadSet", file.string()), "loaded 1 " + count(a + " UNION " + b) + "\n" + numbers);
}

TEST_F(TableCommands, ArraysTakeAndGiveBackTheSelectionsValues)
{
	std::string said = Run("Case_Arrays");
	EXPECT_EQ(said, "6 C2 6\n1 C1\n2 C6\n");
	// Looks in the file for the one name that the array changed and at the five that it wrote back
	// as they were.
	EXPECT_EQ(SQL("SELECT group_concat(f2, ' ') FROM (SELECT f2 FROM t1 ORDER BY rowid);"), "C1 Second C3 C4 C5 C6\n");
}

TEST_F(TableCommands, SelectionsTravelAsJSONAndAttributePathsFindArrayElements)
{
	// Every other customer made from the JSON text gets an invoice.
	std::string said = Run("Case_Json");
	// Steps past inIndex newlines and returns the text up to the next one. It asks for a line that
	// exists: find would otherwise start over from the beginning of the text.
	auto line = [&said](size_t inIndex) {
		size_t start = 0;
		for (size_t i = 0; i < inIndex; ++i)
			start = said.find('\n', start) + 1;
		return said.substr(start, said.find('\n', start) - start);
	};
	auto count = [](const std::string& inQuery) {
		std::string text = SQL(inQuery);
		return text.substr(0, text.size() - 1);
	};
	EXPECT_EQ(line(0), "t1 " + count("SELECT count(*) FROM t1 WHERE EXISTS (SELECT 1 FROM json_each(f5, '$.tags') WHERE value = 't1');"));
	EXPECT_EQ(line(1), "t2 or t3 " + count("SELECT count(*) FROM t1 WHERE EXISTS (SELECT 1 FROM json_each(f5, '$.tags') WHERE value IN ('t2', 't3'));"));
	// Two zeros would make the next comparison pass, so an empty result is ruled out first.
	EXPECT_NE(line(2), "invoices 0");
	EXPECT_EQ(line(2), "invoices " + count("SELECT count(*) FROM t2 JOIN t1 ON t2.f2 = t1.f1 WHERE t1.f3 = '1';"));
	std::string json = line(3);
	// Kept as a string because the same rows are read twice, before and after the trip through
	// JSON. IDs are left out: the records made again need not have the same ones.
	const std::string rows = "SELECT f2 || '|' || f3 || '|' || f4 || '|' || json(f5) FROM t1 ORDER BY rowid;";
	std::string inFile = SQL(rows);
	qztest::TempFolder scratch("qz-selection-json");
	qztest::WriteFile(scratch.GetPath() / "selection.json", json);
	// Prints each object in the form of the SQL rows. The separators without spaces match what
	// json() of SQLite gives; with Python's defaults the tags would differ in spacing alone.
	qztest::CommandResult parsed = qztest::RunCommand("python3 -c 'import json,sys\nfor r in json.load(open(sys.argv[1])): print(\"%s|%s|%d|%s\" % (r[\"Name\"], r[\"City\"], r[\"Age\"], json.dumps(r[\"Tags\"], separators=(\",\", \":\"))))' " + Quote((scratch.GetPath() / "selection.json").string()));
	EXPECT_EQ(parsed.fOutput, inFile) << json;
	// The text the first run wrote goes in as the argument of the second, so the export is tested
	// as an import as well.
	EXPECT_EQ(Run("Case_JsonBack", json), "back 1 12\n");
	EXPECT_EQ(SQL(rows), inFile);
}

TEST_F(TableCommands, SelectionsAsJSONTakeTheFieldsNamed)
{
	std::string said = Run("Case_JsonFields");
	std::string expected = SQL("SELECT json_group_array(json_object('Name', f2, 'Age', f4)) FROM (SELECT f2, f4 FROM t1 ORDER BY rowid);")
		+ SQL("SELECT json_group_array(json_object('City', f3)) FROM (SELECT f3 FROM t1 ORDER BY rowid);");
	// Both sides as python3 reads them, keys sorted.
	qztest::TempFolder scratch("qz-selection-json-fields");
	// Python sorts the keys and sets the spacing, which removes differences that mean nothing in
	// JSON. The order of the array elements stays and is compared.
	auto normal = [&scratch](const std::string& inLines) {
		qztest::WriteFile(scratch.GetPath() / "lines.json", inLines);
		return qztest::RunCommand("python3 -c 'import json,sys\nfor l in open(sys.argv[1]): print(json.dumps(json.loads(l), sort_keys=True))' " + Quote((scratch.GetPath() / "lines.json").string())).fOutput;
	};
	// If the method had written nothing, the comparison below would be the only sign of it; this
	// shows at once that records came out.
	ASSERT_NE(said.find("C1"), std::string::npos) << said;
	EXPECT_EQ(normal(said), normal(expected)) << said;
}

TEST_F(TableCommands, DistinctValuesCountWhatSQLiteGroups)
{
	std::string all;
	std::string said = Run("Case_Distinct", "", &all);
	// Null values are no values.
	std::string cities = SQL("SELECT f3 || ' ' || count(*) FROM t1 WHERE f3 IS NOT NULL GROUP BY f3 ORDER BY 1;");
	// Lower case makes C1 and c1 one value, and min picks C1, as capital letters sort before small
	// ones in SQLite's default order.
	std::string names = SQL("SELECT count(DISTINCT lower(f2)) || ' ' || min(f2) FROM t1;");
	std::string ages = SQL("SELECT count(*) FROM t1;");
	// This command gives one element for each record, repeated values included, so the count is
	// that of the whole table and the first element is the age of the first record.
	ages = ages.substr(0, ages.size() - 1) + " " + SQL("SELECT ifnull(f4, '') FROM t1 ORDER BY rowid LIMIT 1;");
	// The tags are written out in full: a and b, each once, in sorted order, although the text
	// gave b first.
	EXPECT_EQ(said, cities + "2 a b\n" + names + ages);
	// 31 sort fields are refused before anything moves.
	EXPECT_NE(all.find("error 25"), std::string::npos) << all;
}

TEST_F(TableCommands, SortsFollowOrderByAndIndexOrder)
{
	std::string said = Run("Case_Order");
	// Row id is the last sort key because records that agree in city and age keep the order they
	// had before.
	std::string order = SQL("SELECT group_concat(f2, ' ') || ' ' FROM (SELECT f2 FROM t1 ORDER BY f3, f4 DESC, rowid);");
	std::string byFormula = SQL("SELECT f2 FROM t1 ORDER BY f4 DESC, f2 LIMIT 1;");
	std::string byIndex = SQL("SELECT f2 FROM t1 ORDER BY f2 DESC LIMIT 1;");
	// Without criteria the sort editor would open: it declines without a screen.
	EXPECT_EQ(said, order + byFormula + "3 " + byIndex + "no criteria 0 1\n");
}

TEST_F(TableCommands, TableSetsTakeAndGiveTheHighlightedRecords)
{
	// Taken through outAll, since the errors belong to the result; the shortened return value is
	// not used.
	std::string said;
	Run("Case_TableSets", "", &said);
	std::string city = SQL("SELECT 'highlighted' || ' ' || group_concat(rec, ' ') FROM (SELECT rec FROM t1 WHERE f3 = '1' ORDER BY rec);");
	std::string count = SQL("SELECT count(*) FROM t1 WHERE f3 = '1';");
	// The table's own set holds what was loaded into it and leaves the selection alone; a set
	// of another table and a missing set are refused.
	std::string expected = "load 1\nsaved 1 10\n" + city + "emptied 1 0 " + count + "error 35\nother table 0\nerror 39\nmissing 0\n";
	// Compares only as much as is expected, which leaves out the list of variables that follows.
	EXPECT_EQ(said.substr(0, expected.size()), expected) << said;
}

TEST_F(TableCommands, SetEdgesFollowTheirRules)
{
	const fs::path folder = sFolder->GetPath();
	// A set file of another version, and one whose tag is no tag.
	qztest::WriteFile(folder / "v2.set", std::string(8, '\0') + "70zQ" + std::string("\x02\0\0\0", 4));
	// Both files have eight zero bytes, a four-byte tag and four bytes more. In v2.set these are a
	// version of 2 with the low byte first, and the length is given with the literal because a
	// plain string would end at the first zero.
	qztest::WriteFile(folder / "bad.set", std::string(8, '\0') + "XXXX" + std::string(4, '\0'));
	// Does not go through Run, which passes one argument at most. Joining an empty name leaves a
	// slash at the end of the folder, so the method can add a file name to $1 directly.
	auto said = [&](const std::string& inFile) {
		qztest::CommandResult run = qztest::RunCommand(std::string(QZ_QZLANG_PATH) + " run --structure " + Quote((Package() / "Clients.QzB").string()) + " Case_SetEdges " + Quote((folder / "").string()) + " " + inFile + " 2>&1");
		return run.fOutput;
	};
	std::string version = said("v2.set");
	// Element 0 of the array is left out: the selection is records 3 and 5 of six.
	std::string expected = "selection 2 C3\nflags True False\nempty 0 True\nautomatic False True\nstates 0\ntrigger -7\nmissing 0\n";
	// The lines before the load are compared once, for this file; the second file differs only in
	// the error at the end.
	EXPECT_EQ(version.substr(0, expected.size()), expected) << version;
	EXPECT_NE(version.find("error 254"), std::string::npos) << version;
	EXPECT_NE(said("bad.set").find("error 255"), std::string::npos);
	// A real array of whole record numbers makes the set; a real that is no whole number, a
	// negative one and one past the last record number are refused with the real arrays'
	// error 55033, which the language's 16-bit codes read as -10503 (the long arrays' error),
	// and leave the set and the selection as they were.
	EXPECT_EQ(Run("Case_RealNumbers"), "whole 2\nerror -10503\nerror -10503\nerror -10503\nkept 2 3\nerror -10503\n");
}

TEST_F(TableCommands, EveryCommandHasABody)
{
	// The error method writes "no body" for error 33 and lets the method go on.
	std::string said = Run("Every_command", (sFolder->GetPath() / "").string());
	EXPECT_EQ(said.find("no body"), std::string::npos) << said;
	// Without this a run that stopped early would pass the check above, simply because it had not
	// come to the command without a body.
	EXPECT_NE(said.find("done\n"), std::string::npos) << said;
}

TEST_F(TableCommands, SubrecordCommandsOrderTheSubtableOfTheCurrentRecord)
{
	// The subtable's rows are written by sqlite3 (no command makes a subrecord): three for the
	// first invoice, stored beside the table as the structure names them.
	Run("Case_Records");
	// Confirms that the subtable is stored as t3 before rows are put there.
	EXPECT_EQ(SQL("SELECT name FROM sqlite_schema WHERE name = 't3';"), "t3\n");
	std::string first = SQL("SELECT min(rec) FROM t2;");
	ASSERT_FALSE(first.empty());
	// Removes the newline so that the number fits into the INSERT below. The assertion before it
	// matters, as pop_back on an empty string is undefined.
	first.pop_back();
	// f1 links a row to its invoice by record number, f2 is the amount and f3 the label. Rows left
	// by another test are deleted first.
	SQL("DELETE FROM t3; INSERT INTO t3(rec, f1, f2, f3) VALUES (0, " + first + ", 5, 'a'), (1, " + first + ", 9, 'b'), (2, " + first + ", 7, 'c');");
	// A subtable field orders its subrecords, a table resets them; a field of no subtable gives
	// 6 (saving or ordering), a sort field of another table 36, no table at all 5.
	std::string said = Run("Case_Subrecords");
	// The cut at Error= drops the variable list, which starts there in runs that had an error; Run
	// itself cuts only at $ or OK=.
	EXPECT_EQ(said.substr(0, said.find("Error=")), "order 1\nreset 1\nnone current 0\nnothing to keep 0\nerror 6\nerror 6\nerror 36\nerror 5\nno table 0\n");
	EXPECT_EQ(SQL("SELECT count(*) FROM t3;"), "3\n");
}

// A subfield names the field of the subtable to order by; a field of the parent table gives 36.
TEST_F(TableCommands, SubrecordCommandsOrderByASubfield)
{
	Run("Case_Records");
	std::string first = SQL("SELECT min(rec) FROM t2;");
	ASSERT_FALSE(first.empty());
	first.pop_back();
	SQL("DELETE FROM t3; INSERT INTO t3(rec, f1, f2, f3) VALUES (0, " + first + ", 5, 'a'), (1, " + first + ", 9, 'b'), (2, " + first + ", 7, 'c');");
	std::string said = Run("Case_Subfields");
	EXPECT_EQ(said.substr(0, said.find("Error=")), "ascending 1\nacb\ndescending 1\nbca\n795\nerror 36\n");
	// Ordering concerns the loaded subrecords only: in the file the rows are still a, b, c.
	EXPECT_EQ(SQL("SELECT group_concat(f3, '') FROM (SELECT f3 FROM t3 ORDER BY rec);"), "abc\n");
}

// A pointer to a subfield reads and writes the current subrecord's subfield, as the subfield
// itself does (not the subtable field above it).
TEST_F(TableCommands, SubfieldPointersReachTheCurrentSubrecord)
{
	Run("Case_Records");
	std::string first = SQL("SELECT min(rec) FROM t2;");
	ASSERT_FALSE(first.empty());
	first.pop_back();
	SQL("DELETE FROM t3; INSERT INTO t3(rec, f1, f2, f3) VALUES (0, " + first + ", 5, 'a'), (1, " + first + ", 9, 'b');");
	std::string said = Run("Case_SubfieldPointers");
	EXPECT_EQ(said.substr(0, said.find("Error=")), "through 5a\ndirect 15pa\n");
	// Only the row that was current has changed. SQLite writes a real number with its decimal
	// point, hence 15.0 here and 15 in the method's own line.
	EXPECT_EQ(SQL("SELECT group_concat(f2 || f3, ' ') FROM (SELECT f2, f3 FROM t3 ORDER BY rec);"), "15.0pa 9.0b\n");
}

// A subfield in an expression and on the left of ":=" is the current subrecord's; the parent's
// save writes the change; without a subrecord it reads as no value and takes nothing.
TEST_F(TableCommands, SubfieldsReadAndWriteTheCurrentSubrecord)
{
	Run("Case_Records");
	std::string first = SQL("SELECT min(rec) FROM t2;");
	ASSERT_FALSE(first.empty());
	first.pop_back();
	// The case goes to the last invoice to find one without lines, which works only if that is not
	// the first invoice again.
	ASSERT_NE(SQL("SELECT count(*) FROM t2;"), "1\n");
	SQL("DELETE FROM t3; INSERT INTO t3(rec, f1, f2, f3) VALUES (0, " + first + ", 5, 'a'), (1, " + first + ", 9, 'b'), (2, " + first + ", 7, 'c');");
	std::string said = Run("Case_SubfieldValues");
	EXPECT_EQ(said.substr(0, said.find("Error=")), "first 5a\nhighest 18b\nchanged 12zb\nnone [0]\n");
	// Row b carries the change, a and c are as they were, and the label assigned without a
	// subrecord appears nowhere. The count below makes sure that no row was added for it.
	EXPECT_EQ(SQL("SELECT group_concat(f2 || f3, ' ') FROM (SELECT f2, f3 FROM t3 ORDER BY rec);"), "5.0a 12.0zb 7.0c\n");
	EXPECT_EQ(SQL("SELECT count(*) FROM t3;"), "3\n");
}

TEST_F(TableCommands, QueryEdgesRefuseWhatDoesNotFit)
{
	std::string said = Run("Case_QueryEdges");
	// Asked after the run, because the case seeds anew and the record number must be that of the
	// new C3.
	std::string record = SQL("SELECT rec FROM t1 WHERE f2 = 'C3';");
	std::string equal = SQL("SELECT count(*) FROM t1 WHERE f4 = 27;");
	// A text array for a long field and a text that is no number give 54; "=<" compares with
	// "="; a line without its operator or value gives 48; with neither lines nor formula the
	// editors, which no one answers headless, fail the queries and keep the selection; an
	// empty selection copies nothing.
	const std::string kept = equal.substr(0, equal.size() - 1);
	// The count of customers aged 27 appears three times: as the answer to the query itself, and
	// after each of the two failed queries, which must leave that selection in place.
	EXPECT_EQ(said, "index 5\nfind " + record.substr(0, record.size() - 1) + " C3\nerror 54\nerror 54\n=< " + equal + "error 48\nerror 48\nno lines 0 " + kept + "\nno formula 0 " + kept + "\nempty 0\n");
}

} // namespace

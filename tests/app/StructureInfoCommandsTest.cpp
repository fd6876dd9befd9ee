// Structure facts and titles as a method of a built application reads and sets them: numbers
// and pointers, properties and relations, the errors of bad numbers, and the titles users see.
// qzlang prints the method's local variables when it ends; each line is looked for there.

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qztest::Quote;

// Each oddity here feeds an expected value: Old is trashed and so not valid, Hidden is valid but
// not shown, Note is invisible and locked, Name carries the choice list, and Lines brings a
// subtable that takes a table number of its own after the four declared ones. Changing an id, or
// adding a table, shifts the numbers the tests expect.
const char kStructure[] = R"(<base name="Facts" collation_locale="en-US">
  <choice_list name="Cities"/>
  <table name="Customers" id="1">
    <field name="ID" id="1" kind="long" unique="true" never_null="true"/>
    <field name="Name" id="2" kind="alpha" limiting_length="60"><properties mandatory="true" enumeration_id="1"/></field>
    <field name="Note" id="3" kind="text"><properties visible="false" enterable="false"/></field>
    <field name="Lines" id="4" kind="subtable" table="Customer_Lines">
      <field name="Amount" kind="real"/>
      <field name="Label" kind="alpha" limiting_length="20"/>
    </field>
  </table>
  <table name="Invoices" id="2">
    <field name="ID" id="1" kind="long"/>
    <field name="Customer_ID" id="2" kind="long"/>
  </table>
  <table name="Old" id="3"><properties trashed="true"/><field name="A" id="1" kind="long"/></table>
  <table name="Hidden" id="4"><properties visible="false"/><field name="A" id="1" kind="long"/></table>
  <index name="Customers by ID" table="Customers" unique="true"><field name="ID"/></index>
  <relation name="Customer of the invoice" from="Invoices.Customer_ID" to="Customers.ID" one_automatic="true"/>
</base>
)";

// Each failing call is followed by a read of E, which also clears the error, so $e7 cannot be a
// leftover of $e0. The validity questions share one read at the end, $ev, because asking about a
// bad number must raise nothing. References go both ways: a pointer in the number's place gives
// the number back.
const char kNumbersMethod[] = "$slots:=table_slot_count\n$name:=table_name_get(2)\n$fields:=table_field_count(1)\n"
					"$p:=table_reference(0)\n$e0:=E\n$p:=table_reference(7)\n$e7:=E\n"
					"$v0:=table_is_valid(0)\n$v3:=table_is_valid(3)\n$v7:=table_is_valid(7)\n$v2:=table_is_valid(2)\n$ev:=E\n"
					"$back:=table_reference(table_reference(2))\n$byPointer:=table_name_get(->[Invoices])\n"
					"$sub:=field_name_get(field_reference(1;4;2))\n$subNumber:=field_reference(field_reference(1;4;2))\n$direct:=field_name_get(5;2)\n"
					"$p:=field_reference(1;2;9)\n$e9:=E\n$p:=field_reference(1;9)\n$eField:=E\n"
					"$fieldName:=field_name_get(->[Customers]Note)\n"
					"$f1:=field_is_valid(1;3)\n$f2:=field_is_valid(1;9)\n$f3:=field_is_valid(3;1)\n$f4:=field_is_valid(->[Customers];2)\n";

// $i and $u start at 7 and are not passed to the first call, so they must still be 7 afterwards.
// $type and $length start at -1, a value no answer expected here has, so a call that wrote nothing
// would be noticed.
const char kPropertiesMethod[] = "$i:=7\n$u:=7\n$type:=-1\n$length:=-1\nfield_properties_get(1;2;$type;$length)\n"
					"field_properties_get(1;1;$t1;$l1;$i1;$u1;$h1)\nfield_properties_get(->[Customers]Note;$t3;$l3;$i3;$u3;$h3)\n"
					"field_attributes_get(1;2;$list;$mandatory;$locked;$fixed)\nfield_attributes_get(->[Customers]Note;$list3;$mandatory3;$locked3)\n"
					"field_relation_get(2;2;$table;$field;$choice;$one;$many)\nfield_relation_get(1;2;$table0;$field0)\n"
					"table_properties_get(4;$hidden4)\ntable_properties_get(->[Customers];$hidden1;$onNew)\n"
					"field_attributes_get(1;8;$nothing)\n$eBad:=E\n";

// Refused calls come first: three titles against four numbers, then the titles "*" and "a b" with
// the star option, then the same titles without the star but with table 9. Reading the list back
// after them shows that a refused call changes nothing, not even its good first pair. Only then
// are titles really set, and the last table_titles_set, with no arguments, brings the structure's
// own names back.
const char kTitlesMethod[] = "array_declare_text($names;0)\narray_declare_long($numbers;0)\ntable_titles_get($names;$numbers)\n"
					"$count:=array_size($numbers)\n$first:=$names{1}\n$second:=$numbers{2}\n"
					"array_declare_text($t;3)\narray_declare_long($n;4)\n$t{1}:=\"A\"\ntable_titles_set($t;$n)\n$eSizes:=E\n"
					"array_declare_text($t2;2)\narray_declare_long($n2;2)\n$t2{1}:=\"*\"\n$t2{2}:=\"a b\"\n$n2{1}:=1\n$n2{2}:=2\n"
					"table_titles_set($t2;$n2;*)\n$eName:=E\n$n2{2}:=9\ntable_titles_set($t2;$n2)\n$eNumber:=E\n"
					"table_titles_get($names;$numbers)\n$unchanged:=array_size($numbers)\n"
					"array_declare_text($ft;2)\narray_declare_long($fn;2)\n$ft{1}:=\"Key\"\n$fn{1}:=1\n$ft{2}:=\"Who\"\n$fn{2}:=2\n"
					"field_titles_set([Customers];$ft;$fn)\nfield_titles_get([Customers];$fnames;$fnumbers)\n"
					"$fcount:=array_size($fnumbers)\n$ftitle:=$fnames{2}\n$fmissing:=array_find($fnumbers;3)\n"
					"$n2{2}:=2\n$t2{1}:=\"Buyers\"\n$t2{2}:=\"Bills\"\ntable_titles_set($t2;$n2)\ntable_titles_get($names;$numbers)\n$renamed:=$names{1}\n"
					"table_titles_set\ntable_titles_get($names;$numbers)\n$cleared:=$names{1}\n";

// Runs a method of an application built from the structure above; the error method keeps
// the last error in <>err, which "E" copies into a local and clears.
class StructureFacts : public ::testing::Test {
protected:
	// Runs once for the whole class, since building the application is the slow part. The tests
	// can share it because each runs its method in a process of its own.
	static void SetUpTestSuite()
	{
		sFolder = new qztest::TempFolder("qz-structure-facts");
		fs::path source = sFolder->GetPath() / "src";
		fs::create_directories(source / "methods");
		fs::create_directories(source / "lists");
		qztest::WriteFile(source / "structure.xml", kStructure);
		qztest::WriteFile(source / "lists" / "Cities.json", R"(["Oslo", "Lyon"])");
		qztest::WriteFile(source / "methods" / "Catch.qzm", "<>err:=Error\n");
		// Read and reset in one call: a second E without a new error in between gives 0.
		qztest::WriteFile(source / "methods" / "E.qzm", "$0:=<>err\n<>err:=0\n");
		// The line put in front installs Catch, so an error is recorded and the method goes on to
		// its next statement instead of ending there.
		for (const auto& [name, text] : { std::pair{ "Numbers", kNumbersMethod }, std::pair{ "Properties", kPropertiesMethod }, std::pair{ "Titles", kTitlesMethod } })
			qztest::WriteFile(source / "methods" / (std::string(name) + ".qzm"), std::string("error_method_set(\"Catch\")\n") + text);
		qztest::CommandResult built = qztest::RunCommand(std::string(QZ_QZAPP_PATH) + " build " + Quote(source.string()) + " " + Quote((sFolder->GetPath() / "out").string()) + " 2>&1");
		ASSERT_EQ(built.fStatus, 0) << built.fOutput;
	}
	static void TearDownTestSuite()
	{
		delete sFolder;
		sFolder = nullptr;
	}

	static std::string Run(const std::string& inMethod)
	{
		std::string structure = (sFolder->GetPath() / "out" / "Facts.qzbase" / "Facts.QzB").string();
		// The newline in front lets the very first line be found by ExpectLines, which looks for a
		// newline on both sides.
		return "\n" + qztest::RunCommand(std::string(QZ_QZLANG_PATH) + " run --structure " + Quote(structure) + " " + inMethod + " 2>&1").fOutput;
	}

	// Matches whole lines in whatever order they come: with the newlines around it, "$count=2" is
	// not found in "$count=20".
	static void ExpectLines(const std::string& inOutput, const std::vector<std::string>& inLines)
	{
		for (const std::string& line : inLines)
			EXPECT_NE(inOutput.find("\n" + line + "\n"), std::string::npos) << line << " in" << inOutput;
	}

	static qztest::TempFolder* sFolder;
};

qztest::TempFolder* StructureFacts::sFolder = nullptr;

// Six slots: the four tables, the subtable's storage table (5, whose field 1 links its records
// to their parent) and the program's own table of resources.
TEST_F(StructureFacts, NumbersAndPointersDesignateTablesAndFields)
{
	// The subtable's Amount is field 2 of table 5, because field 1 there is the link to the
	// parent; so 1;4;2 and 5;2 both lead to it. Tables 0 and 7 lie just outside the six slots and
	// give 53. Table 3 is within range but trashed, so it and its field are not valid and yet
	// raise no error.
	ExpectLines(Run("Numbers"),
		{ "$slots=6", "$name=Invoices", "$fields=4", "$e0=53", "$e7=53", "$v0=False", "$v3=False", "$v7=False", "$v2=True", "$ev=0",
			"$back=2", "$byPointer=Invoices", "$sub=Amount", "$direct=Amount", "$subNumber=2", "$e9=53", "$eField=53", "$fieldName=Note",
			"$f1=True", "$f2=False", "$f3=False", "$f4=True" });
}

TEST_F(StructureFacts, PropertiesAttributesAndRelationsWriteTheOutsGiven)
{
	// The relation leaves field 2 of Invoices for field 1 of table 1, while a field without a
	// relation gives 0 and 0. ID counts as indexed through the index of the structure, and Note as
	// hidden and locked through its properties.
	ExpectLines(Run("Properties"),
		{ "$type=0", "$length=60", "$i=7", "$u=7", "$t1=9", "$i1=True", "$u1=True", "$h1=False", "$h3=True", "$i3=False",
			"$list=Cities", "$mandatory=True", "$locked=False", "$list3=", "$mandatory3=False", "$locked3=True",
			"$table=1", "$field=1", "$choice=0", "$one=True", "$many=False", "$table0=0", "$field0=0",
			"$hidden4=True", "$hidden1=False", "$onNew=False", "$eBad=53" });
}

TEST_F(StructureFacts, TitlesListOnlyShownTablesAndCheckedPairs)
{
	// Two tables are listed, not four: the trashed and the hidden one are left out. After two
	// field titles were set, field 3 is not in the list at all, hence -1 from the search.
	ExpectLines(Run("Titles"),
		{ "$count=2", "$first=Customers", "$second=2", "$eSizes=74", "$eName=36", "$eNumber=53", "$unchanged=2",
			"$fcount=2", "$ftitle=Who", "$fmissing=-1", "$renamed=Buyers", "$cleared=Customers" });
}

} // namespace

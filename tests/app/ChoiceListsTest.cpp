// Choice lists as an application keeps them: built from structure.xml's choice_list elements
// and lists/NAME.json, read by methods, saved back by a running application and extracted
// again.

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so a missing extracted file shows up as a
// failed search in the expectations and not as an error here.
std::string ReadText(const fs::path& inPath)
{
	std::ifstream in(inPath, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

// Follows two lists through the whole cycle, each stage working on the output of the one before:
// build, list the resources, read by a method, change at start-up, extract. A failed build or
// extraction stops the test, as nothing after it could be judged.
TEST(ChoiceLists, BuiltReadSavedAndExtracted)
{
	qztest::TempFolder folder("qz-choice-lists");
	fs::path source = folder.GetPath() / "src";
	fs::create_directories(source / "lists");
	fs::create_directories(source / "methods");
	fs::create_directories(source / "database");
	// "Colors" has no id and "Sizes" asks for 4. The build gives "Colors" the number 1, which the
	// resource listing and the ids read by the method both confirm.
	qztest::WriteFile(source / "structure.xml", "<base name=\"Lists\">\n  <choice_list name=\"Colors\"/>\n  <choice_list name=\"Sizes\" id=\"4\"/>\n</base>\n");
	// A bare string and an object are both allowed as items. "x" has no reference and so reads
	// back with 0, while "y" keeps its 7.
	qztest::WriteFile(source / "lists" / "Colors.json", R"(["x", {"text": "y", "ref": 7}])");
	// The other accepted form, an object with "items". The item "S" holds "XS" below it, so
	// counting with the "*" argument gives 2 where the top level alone has 1.
	qztest::WriteFile(source / "lists" / "Sizes.json", R"({"items": [{"text": "S", "ref": 1, "subTree": ["XS"]}]})");
	// Covers present and absent lists: loading "Nope" must give 0, not an error. Selecting
	// position 1 makes the property read for the selected item true and the one for reference 7
	// false.
	qztest::WriteFile(source / "methods" / "Read.qzm",
		"$l:=choice_list_load(\"Colors\")\nlist_item_get($l;1;$r1;$t1)\nlist_item_get($l;2;$r2;$t2)\nlist_items_select_by_position($l;1)\nlist_item_properties_get($l;*;$e1)\nlist_item_properties_get($l;7;$e2)\n"
		"$none:=choice_list_load(\"Nope\")\n$s:=choice_list_load(\"Sizes\")\n$n:=list_item_count($s;*)\narray_declare_long($ids;0)\narray_declare_text($names;0)\nchoice_lists_get($ids;$names)\narray_declare_text($texts;0)\nlist_to_array(\"Colors\";$texts)\n");
	// Runs when the application opens the database: it adds to an existing list, saves a wholly
	// new one, and quits so that the command below returns.
	qztest::WriteFile(source / "database" / "onStartup.qzm", "$l:=choice_list_load(\"Colors\")\nlist_item_append($l;\"z\";9)\nchoice_list_save($l;\"Colors\")\n$m:=list_create\nlist_item_append($m;\"new\";1)\nchoice_list_save($m;\"Fresh\")\napplication_quit(0)\n");
	fs::path out = folder.GetPath() / "out";
	qztest::CommandResult built = qztest::RunCommand(std::string(QZ_QZAPP_PATH) + " build " + qztest::Quote(source.string()) + " " + qztest::Quote(out.string()) + " 2>&1");
	ASSERT_EQ(built.fStatus, 0) << built.fOutput;
	std::string structure = (out / "Lists.qzbase" / "Lists.QzB").string();

	qztest::CommandResult resources = qztest::RunCommand(std::string(QZ_QZAPP_PATH) + " res list " + qztest::Quote(structure));
	EXPECT_NE(resources.fOutput.find("LEQz\t0\t"), std::string::npos) << resources.fOutput;
	EXPECT_NE(resources.fOutput.find("List\t1\t"), std::string::npos) << resources.fOutput;
	EXPECT_NE(resources.fOutput.find("List\t4\t"), std::string::npos) << resources.fOutput;

	qztest::CommandResult read = qztest::RunCommand(std::string(QZ_QZLANG_PATH) + " run --structure " + qztest::Quote(structure) + " Read 2>&1");
	// A newline is put before the output and around each expected line, so only whole lines match:
	// "$n=2" is not satisfied by "$n=25" or by the end of a longer line.
	for (const char* line : { "$t1=x", "$r1=0", "$e1=True", "$t2=y", "$r2=7", "$e2=False", "$none=0", "$n=2", "$ids=[1;4]", "$names=[Colors;Sizes]", "$texts=[x;y]" })
		EXPECT_NE(("\n" + read.fOutput).find(std::string("\n") + line + "\n"), std::string::npos) << line << " in\n" << read.fOutput;

	std::string home = qztest::FolderHomePrefix(folder.GetPath());
	// Runs with its home inside the temporary folder and with no input to wait for. The exit
	// status is not checked; what the run saved is judged by the extraction that follows.
	qztest::RunCommand(home + QZ_QZ_PATH + " " + qztest::Quote((out / "Lists.qzbase").string()) + " 2>&1 </dev/null");

	fs::path extracted = folder.GetPath() / "extracted";
	qztest::CommandResult extract = qztest::RunCommand(std::string(QZ_QZAPP_PATH) + " extract " + qztest::Quote(structure) + " " + qztest::Quote(extracted.string()) + " 2>&1");
	ASSERT_EQ(extract.fStatus, 0) << extract.fOutput;
	std::string colors = ReadText(extracted / "lists" / "Colors.json");
	EXPECT_NE(colors.find("\"z\""), std::string::npos) << colors;
	EXPECT_NE(ReadText(extracted / "lists" / "Fresh.json").find("\"new\""), std::string::npos);
	std::string definition = ReadText(extracted / "structure.xml");
	// Both ids are now written out. "Colors" keeps 1 and "Fresh" gets 2, a number not used by
	// "Colors" or by "Sizes", which has 4.
	EXPECT_NE(definition.find("<choice_list name=\"Colors\" id=\"1\"/>"), std::string::npos) << definition;
	EXPECT_NE(definition.find("<choice_list name=\"Fresh\" id=\"2\"/>"), std::string::npos) << definition;
}

TEST(ChoiceLists, ABuildRefusesListNamesOutsideTheListsFolder)
{
	qztest::TempFolder folder("qz-choice-names");
	fs::path source = folder.GetPath() / "src";
	fs::create_directories(source);
	// A list's name becomes the file name under "lists", so a parent step, a leading dot and an
	// empty name must each stop the build with the same message.
	for (const char* name : { "../x", ".hidden", "" }) {
		qztest::WriteFile(source / "structure.xml", std::string("<base name=\"L\"><choice_list name=\"") + name + "\"/></base>\n");
		qztest::CommandResult built = qztest::RunCommand(std::string(QZ_QZAPP_PATH) + " build " + qztest::Quote(source.string()) + " " + qztest::Quote((folder.GetPath() / "out").string()) + " 2>&1");
		EXPECT_NE(built.fStatus, 0) << name;
		EXPECT_NE(built.fOutput.find("cannot name a file"), std::string::npos) << built.fOutput;
	}
	// This name is acceptable but has no file, so the build gets past the name check and reports
	// the path it expected.
	qztest::WriteFile(source / "structure.xml", "<base name=\"L\"><choice_list name=\"Missing\"/></base>\n");
	qztest::CommandResult missing = qztest::RunCommand(std::string(QZ_QZAPP_PATH) + " build " + qztest::Quote(source.string()) + " " + qztest::Quote((folder.GetPath() / "out").string()) + " 2>&1");
	EXPECT_NE(missing.fOutput.find("lists/Missing.json is missing"), std::string::npos) << missing.fOutput;
}

// Form names and form method paths from the language, run by qz over the shop with a project
// form list put in place by qzapp: hidden forms are skipped, a pattern filters names, a table without
// forms lists nothing, a stamp is read only where the command takes one, and the form
// method of a form that has code is listed with the other method paths; a stored form's
// objects with methods follow its form method (an object stored without name by the name the
// form reader gives it), and a form whose objects share a name ends the listing with -9802.

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

namespace {

namespace fs = std::filesystem;
using qztest::Quote;

// "1" for a stamp above 0, else "0".
const char kPositive[] = "$0:=\"0\"\nIf ($1>0)\n$0:=\"1\"\nEnd if\n";

const char kFormLists[] =
	"form_names_get($a)\n"
	"event_log_write(1;value_to_text(array_size($a))+\" \"+$a{1}+\" \"+$a{2}+\" \"+$a{3})\n"
	"form_names_get($a;\"en@\")\n"
	"event_log_write(1;value_to_text(array_size($a))+\" \"+$a{1}+\" \"+$a{2})\n"
	"form_names_get([Customers];$a)\n"
	"event_log_write(1;value_to_text(array_size($a)))\n"
	"$s:=0\nform_names_get($a;$s)\n"
	"event_log_write(1;value_to_text(array_size($a))+\" \"+value_to_text($s))\n"
	"$s:=0\nform_names_get($a;\"@\";$s)\n"
	"event_log_write(1;value_to_text(array_size($a))+\" \"+Positive($s))\n"
	"form_method_paths_get($p)\n"
	"event_log_write(1;value_to_text(array_size($p))+\" \"+$p{1})\n"
	"$s:=0\nform_method_paths_get($p;$s)\n"
	"event_log_write(1;value_to_text(array_size($p))+\" \"+Positive($s))\n"
	"form_method_paths_get($p;$s)\n"
	"event_log_write(1;value_to_text(array_size($p)))\n"
	"form_method_paths_get($p;\"List\")\n"
	"event_log_write(1;value_to_text(array_size($p)))\n"
	"method_paths_get(4;$p)\n"
	"event_log_write(1;value_to_text(array_size($p))+\" \"+$p{1})\n"
	"method_paths_get(31;$p)\n"
	"event_log_write(1;value_to_text(array_size($p))+\" \"+$p{array_size($p)-1})\n"
	"event_log_write(1;\"end\")\n";

// One 282-byte form record: a Pascal name, the form's id, its method's code id, listed or not.
std::string FormRecord(const std::string& inName, int32_t inID, int32_t inMethod, bool inHidden)
{
	std::string record(282, '\0');
	record[0] = char(inName.size());
	record.replace(1, inName.size(), inName);
	std::memcpy(record.data() + 32, &inID, 4);
	std::memcpy(record.data() + 36, &inMethod, 4);
	if (inHidden)
		record[221] = 1;
	return record;
}

std::string Longs(int32_t inA, int32_t inB, int32_t inC)
{
	std::string bytes(12, '\0');
	std::memcpy(bytes.data(), &inA, 4);
	std::memcpy(bytes.data() + 4, &inB, 4);
	std::memcpy(bytes.data() + 8, &inC, 4);
	return bytes;
}

TEST(FormListingCommands, FormsOfTheProjectListAreNamedAndTheirMethodsListed)
{
	qztest::TempFolder folder("qz-form-lists");
	fs::path source = folder.GetPath() / "src";
	fs::create_directories(source);
	fs::copy(fs::path(QZ_EXAMPLES_DIR) / "shop", source, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
	qztest::WriteFile(source / "database" / "onStartup.qzm", kFormLists);
	qztest::WriteFile(source / "methods" / "Positive.qzm", kPositive);
	const std::string qzapp(QZ_QZAPP_PATH);
	qztest::CommandResult built = qztest::RunCommand(qzapp + " build " + Quote(source.string()) + " " + Quote((folder.GetPath() / "out").string()) + " 2>&1");
	ASSERT_EQ(built.fStatus, 0) << built.fOutput;
	const std::string structure = Quote((folder.GetPath() / "out" / "Shop.qzbase" / "Shop.QzB").string());

	// The structure resource names list 300 as the project's forms (offset 16).
	const fs::path header = folder.GetPath() / "prqz.bin";
	qztest::CommandResult got = qztest::RunCommand(qzapp + " res get " + structure + " PRQz 0 > " + Quote(header.string()));
	ASSERT_EQ(got.fStatus, 0);
	std::string bytes = qztest::ReadFile(header);
	ASSERT_GT(bytes.size(), 20u);
	const int32_t listID = 300;
	std::memcpy(bytes.data() + 16, &listID, 4);
	qztest::WriteFile(header, bytes);
	const fs::path list = folder.GetPath() / "tfqz.bin";
	qztest::WriteFile(list, Longs(4, 0, 0) + FormRecord("Entry", 5, 3, false) + FormRecord("Hidden", 6, 4, true) + FormRecord("List", 7, 0, false) + FormRecord("Entrance", 8, 0, false));
	ASSERT_EQ(qztest::RunCommand(qzapp + " res put " + structure + " PRQz 0 " + Quote(header.string()) + " 2>&1").fStatus, 0);
	ASSERT_EQ(qztest::RunCommand(qzapp + " res put " + structure + " TFQz 300 " + Quote(list.string()) + " 2>&1").fStatus, 0);

	// qz opens the application as a user does, form lists included, and runs onStartup.
	const std::string home = qztest::FolderHomePrefix(folder.GetPath());
	qztest::CommandResult run = qztest::RunCommand(home + QZ_QZ_PATH + " " + Quote((folder.GetPath() / "out" / "Shop.qzbase").string()) + " 2>&1 </dev/null");
	EXPECT_EQ(run.fStatus, 0) << run.fOutput;
	EXPECT_EQ(run.fOutput.substr(0, run.fOutput.find("end\n")),
		"3 Entry List Entrance\n"
		"2 Entry Entrance\n"
		"0\n"
		"3 0\n" // no pattern: the stamp is not read, nor written
		"3 1\n"
		"1 [projectForm]/Entry/{formMethod}\n"
		"1 1\n" // no pattern: the stamp is read and written
		"0\n" // nothing changed after it
		"0\n"
		"1 [projectForm]/Entry/{formMethod}\n"
		"14 [projectForm]/Entry/{formMethod}\n"); // after the project methods, before onStartup
}

// Each form's paths, then the error left by the listing and the paths of the whole list.
const char kObjectPaths[] =
	"error_method_set(\"Catch\")\n"
	"array_declare_text($names;3)\n"
	"$names{1}:=\"Entry\"\n$names{2}:=\"Twice\"\n$names{3}:=\"Unnamed\"\n"
	"For ($i;1;array_size($names))\n"
	"<>err:=0\n"
	"form_method_paths_get($p;$names{$i})\n"
	"$said:=value_to_text(<>err)\n"
	"For ($j;1;array_size($p))\n$said:=$said+\" \"+$p{$j}\nEnd for\n"
	"event_log_write(1;$said)\n"
	"End for\n"
	"<>err:=0\nmethod_paths_get(4;$p)\n"
	"event_log_write(1;value_to_text(<>err)+\" \"+value_to_text(array_size($p)))\n"
	"event_log_write(1;\"end\")\n";

TEST(FormListingCommands, StoredFormsListTheirObjectMethods)
{
	qztest::TempFolder folder("qz-form-objects");
	fs::path source = folder.GetPath() / "src";
	fs::create_directories(source);
	fs::copy(fs::path(QZ_EXAMPLES_DIR) / "shop", source, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
	qztest::WriteFile(source / "database" / "onStartup.qzm", kObjectPaths);
	qztest::WriteFile(source / "methods" / "Catch.qzm", "<>err:=Error\n");
	const std::string qzapp(QZ_QZAPP_PATH);
	qztest::CommandResult built = qztest::RunCommand(qzapp + " build " + Quote(source.string()) + " " + Quote((folder.GetPath() / "out").string()) + " 2>&1");
	ASSERT_EQ(built.fStatus, 0) << built.fOutput;
	const std::string structure = Quote((folder.GetPath() / "out" / "Shop.qzbase" / "Shop.QzB").string());

	const fs::path header = folder.GetPath() / "prqz.bin";
	ASSERT_EQ(qztest::RunCommand(qzapp + " res get " + structure + " PRQz 0 > " + Quote(header.string())).fStatus, 0);
	std::string bytes = qztest::ReadFile(header);
	ASSERT_GT(bytes.size(), 20u);
	const int32_t listID = 300;
	std::memcpy(bytes.data() + 16, &listID, 4);
	qztest::WriteFile(header, bytes);
	const fs::path list = folder.GetPath() / "tfqz.bin";
	qztest::WriteFile(list, Longs(3, 0, 0) + FormRecord("Entry", 5, 3, false) + FormRecord("Twice", 6, 0, false) + FormRecord("Unnamed", 7, 0, false));
	ASSERT_EQ(qztest::RunCommand(qzapp + " res put " + structure + " PRQz 0 " + Quote(header.string()) + " 2>&1").fStatus, 0);
	ASSERT_EQ(qztest::RunCommand(qzapp + " res put " + structure + " TFQz 300 " + Quote(list.string()) + " 2>&1").fStatus, 0);
	// The layouts, stored as a designer stores them.
	const fs::path writer = fs::path(QZ_TEST_FIXTURES_DIR).parent_path().parent_path() / "tools" / "write_stored_form.py";
	const std::pair<const char*, int> layouts[] = { { "methods", 5 }, { "methods-twice", 6 }, { "methods-unnamed", 7 } };
	for (const auto& [layout, id] : layouts) {
		const fs::path form = folder.GetPath() / (std::string(layout) + ".bin");
		ASSERT_EQ(qztest::RunCommand("python3 " + Quote(writer.string()) + " " + Quote(form.string()) + " --case " + layout).fStatus, 0);
		ASSERT_EQ(qztest::RunCommand(qzapp + " res put " + structure + " FOQz " + std::to_string(id) + " " + Quote(form.string()) + " 2>&1").fStatus, 0);
	}

	const std::string home = qztest::FolderHomePrefix(folder.GetPath());
	qztest::CommandResult run = qztest::RunCommand(home + QZ_QZ_PATH + " " + Quote((folder.GetPath() / "out" / "Shop.qzbase").string()) + " 2>&1 </dev/null");
	EXPECT_EQ(run.fStatus, 0) << run.fOutput;
	EXPECT_EQ(run.fOutput.substr(0, run.fOutput.find("end\n")),
		"0 [projectForm]/Entry/{formMethod} [projectForm]/Entry/vFirst [projectForm]/Entry/Total\n"
		"-9802 [projectForm]/Twice/vFirst [projectForm]/Twice/vSecond\n" // the paths before stay
		"0 [projectForm]/Unnamed/vFirst [projectForm]/Unnamed/Variable1\n" // read forms name every object
		"-9802 5\n") // the whole list stops at Twice
		<< run.fOutput;
}

} // namespace

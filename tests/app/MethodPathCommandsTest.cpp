// Method paths from the language over the shop structure: texts built from kinds and names
// (tables by reference), texts split back into kind, table pointer and names, and the errors
// of unknown kinds, names and tables, after which the variables still hold what was found;
// the method names and paths listed, and the path of the running method.

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using qztest::Quote;

// Says the parts of a path, and the error it raised (0 none).
const char kSayParts[] =
	"<>err:=0\n"
	"method_path_parse($1;$kind;$table;$name;$object)\n"
	"If (pointer_is_nil($table))\n$t:=\"nil\"\nElse\npointer_resolve($table;$variable;$number;$field)\n$t:=\"table \"+value_to_text($number)\nEnd if\n"
	"event_log_write(1;value_to_text($kind)+\" \"+$t+\" [\"+$name+\"][\"+$object+\"] \"+value_to_text(<>err))\n";

const char kBuilds[] =
	"error_method_set(\"Catch\")\n"
	"event_log_write(1;method_path_build(1;\"a/b\"))\n"
	"event_log_write(1;method_path_build(2;\"onStartup\"))\n"
	"event_log_write(1;method_path_build(4;\"Input\"))\n"
	"event_log_write(1;method_path_build(4;\"Input\";\"ok\"))\n"
	"event_log_write(1;method_path_build(8;[Customers]))\n"
	"event_log_write(1;method_path_build(16;[Customers];\"List\";\"b:c\"))\n"
	"<>err:=0\n$x:=\"\"\n$x:=method_path_build(3;\"x\")\nevent_log_write(1;\"[\"+$x+\"] \"+value_to_text(<>err))\n"
	"<>err:=0\n$x:=\"\"\n$x:=method_path_build(2;\"onNothing\")\nevent_log_write(1;\"[\"+$x+\"] \"+value_to_text(<>err))\n"
	"Say_parts(\"[trigger]/Customers\")\n"
	"Say_parts(\"a%2Fb\")\n"
	"Say_parts(\"[databaseMethod]/onExit\")\n"
	"Say_parts(\"[projectForm]/Input/{formMethod}\")\n"
	"Say_parts(\"[tableForm]/Customers/List/ok\")\n"
	"Say_parts(\"[tableForm]/Nope/List/ok\")\n"
	"Say_parts(\"[trigger]/Customers/extra\")\n"
	"event_log_write(1;\"end\")\n";

// Lists what the structure holds, then says the running method's path.
const char kLists[] =
	"error_method_set(\"Catch\")\n"
	"method_names_get($names)\n"
	"event_log_write(1;value_to_text(array_size($names))+\" \"+$names{1}+\" \"+$names{array_size($names)})\n"
	"method_names_get($names;\"f@\")\n"
	"event_log_write(1;value_to_text(array_size($names))+\" \"+$names{1})\n"
	"method_paths_get(\"\";31;$p)\n"
	"event_log_write(1;value_to_text(array_size($p))+\" \"+$p{1}+\" \"+$p{array_size($p)})\n"
	"method_paths_get(2;$p)\n"
	"event_log_write(1;value_to_text(array_size($p))+\" \"+$p{1})\n"
	"method_paths_get(33;$p)\n"
	"event_log_write(1;value_to_text(array_size($p)))\n"
	"<>err:=0\nmethod_paths_get(32;$p)\n"
	"event_log_write(1;value_to_text(<>err)+\" \"+value_to_text(array_size($p)))\n"
	"method_paths_get(\"No such folder\";31;$p)\n"
	"event_log_write(1;value_to_text(array_size($p)))\n"
	"event_log_write(1;method_path_current)\n"
	"event_log_write(1;\"end\")\n";

// Lists the paths changed after the stamp $1 (0: all), then says the current stamp.
const char kStamps[] =
	"$s:=value_to_number($1)\n"
	"method_paths_get(31;$p;$s)\n"
	"event_log_write(1;value_to_text(array_size($p))+\" \"+$p{1})\n"
	"method_paths_get(31;$p;$s)\n"
	"event_log_write(1;value_to_text(array_size($p)))\n"
	"event_log_write(1;\"end\")\n"
	"event_log_write(1;value_to_text($s))\n";

// The shop with its methods and these, built; what the method wrote before "end".
std::string RunInShop(const qztest::TempFolder& inFolder, const char* inMethod, const std::string& inArgument = std::string(), bool inBuild = true, std::string* outAfter = nullptr)
{
	fs::path source = inFolder.GetPath() / "src";
	fs::create_directories(source);
	fs::copy(fs::path(QZ_EXAMPLES_DIR) / "shop", source, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
	qztest::WriteFile(source / "methods" / "Catch.qzm", "<>err:=Error\n");
	qztest::WriteFile(source / "methods" / "Say_parts.qzm", kSayParts);
	qztest::WriteFile(source / "methods" / "Builds.qzm", kBuilds);
	qztest::WriteFile(source / "methods" / "Lists.qzm", kLists);
	qztest::WriteFile(source / "methods" / "Stamps.qzm", kStamps);
	fs::path structure = inFolder.GetPath() / "out" / "Shop.qzbase" / "Shop.QzB";
	if (inBuild) {
		qztest::CommandResult built = qztest::RunCommand(std::string(QZ_QZAPP_PATH) + " build " + Quote(source.string()) + " " + Quote((inFolder.GetPath() / "out").string()) + " 2>&1");
		EXPECT_EQ(built.fStatus, 0) << built.fOutput;
	}
	qztest::CommandResult run = qztest::RunCommand(std::string(QZ_QZLANG_PATH) + " run --structure " + Quote(structure.string()) + " " + inMethod + " " + inArgument + " 2>&1");
	EXPECT_EQ(run.fStatus, 0) << run.fOutput;
	size_t end = run.fOutput.find("end\n");
	EXPECT_NE(end, std::string::npos) << run.fOutput;
	if (outAfter && end != std::string::npos)
		*outAfter = run.fOutput.substr(end + 4, run.fOutput.find('\n', end + 4) - end - 4);
	return run.fOutput.substr(0, end);
}

TEST(MethodPathCommands, PathsAreBuiltAndSplitOverTheStructuresTables)
{
	qztest::TempFolder folder("qz-method-paths");
	EXPECT_EQ(RunInShop(folder, "Builds"),
		"a%2Fb\n"
		"[databaseMethod]/onStartup\n"
		"[projectForm]/Input/{formMethod}\n"
		"[projectForm]/Input/ok\n"
		"[trigger]/Customers\n"
		"[tableForm]/Customers/List/b%3Ac\n"
		"[] -9761\n"
		"[] 21\n"
		"8 table 1 [][] 0\n"
		"1 nil [a/b][] 0\n"
		"2 nil [onExit][] 0\n"
		"4 nil [Input][] 0\n"
		"16 table 1 [List][ok] 0\n"
		"16 nil [][] 36\n"
		"0 nil [][] -9768\n");
}

// The sixteen methods in list order, those matching a pattern, every path with the
// database method last, and the kinds a mask names (32 names none: an error, the array
// left as it was).
TEST(MethodPathCommands, MethodsAndPathsAreListed)
{
	qztest::TempFolder folder("qz-method-lists");
	EXPECT_EQ(RunInShop(folder, "Lists"),
		"16 Add_customer Stamps\n"
		"1 Fibonacci\n"
		"17 Add_customer [databaseMethod]/onStartup\n"
		"1 [databaseMethod]/onStartup\n"
		"16\n"
		"-9761 16\n" // the array untouched
		"0\n"
		"Lists\n");
}

// A stamp of 0 lists everything and receives the current stamp, after which nothing is
// listed; code stored after it (by qzapp) is listed alone.
TEST(MethodPathCommands, AStampListsOnlyCodeChangedAfterIt)
{
	qztest::TempFolder folder("qz-method-stamps");
	std::string stamp;
	EXPECT_EQ(RunInShop(folder, "Stamps", "0", true, &stamp), "17 Add_customer\n0\n");
	ASSERT_FALSE(stamp.empty());
	EXPECT_GT(std::stoi(stamp), 0);
	qztest::WriteFile(folder.GetPath() / "fib.txt", "event_log_write(1;\"changed\")\n");
	fs::path structure = folder.GetPath() / "out" / "Shop.qzbase" / "Shop.QzB";
	qztest::CommandResult put = qztest::RunCommand(std::string(QZ_QZAPP_PATH) + " method put " + Quote(structure.string()) + " Fibonacci " + Quote((folder.GetPath() / "fib.txt").string()) + " 2>&1");
	ASSERT_EQ(put.fStatus, 0) << put.fOutput;
	EXPECT_EQ(RunInShop(folder, "Stamps", stamp, false), "1 Fibonacci\n0\n");
}

} // namespace

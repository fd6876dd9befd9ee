// Explorer folders from the language, run by qzlang over the shop with folders put in its
// structure by qzapp: the folder names (the trash's left out), the method paths of one folder
// and its sub-folders, depth first, and the folder tree handed out and taken in, the folders
// it makes still there in a second run.

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qztest::Quote;

// Logs the text array $a as its elements, each followed by ";".
const std::string kSayArray = "$t:=\"\"\nFor ($i;1;array_size($a))\n$t:=$t+$a{$i}+\";\"\nEnd for\nevent_log_write(1;$t)\n";

const std::string kFolders = "explorer_folders_get($a)\n" + kSayArray +
	"method_paths_get(\"sales\";1;$a)\n" + kSayArray +
	"method_paths_get(\"Loop\";31;$a)\n" + kSayArray +
	"method_paths_get(\"Nothing\";31;$a)\n"
	"event_log_write(1;value_to_text(array_size($a)))\n"
	"method_paths_get(\"Sales\";8;$a)\n"
	"event_log_write(1;value_to_text(array_size($a)))\n"
	"method_code_get(\"Money\";$code)\n"
	"event_log_write(1;value_to_text(text_find(\"\\\"folder\\\":\\\"Sales\\\"\";$code)>0))\n"
	"method_attribute_set(\"Money\";1024;\"Reports\")\n"
	"method_paths_get(\"Sales\";1;$a)\n" + kSayArray +
	"method_code_get(\"Money\";$code)\n"
	"event_log_write(1;value_to_text(text_find(\"\\\"folder\\\":\\\"Reports\\\"\";$code)>0))\n"
	"method_attribute_set(\"Line_total\";1024;\"\")\n"
	"method_code_get(\"Line_total\";$code)\n"
	"event_log_write(1;value_to_text(text_find(\"\\\"folder\\\"\";$code)>0))\n"
	"$o:=_Qz Export explorer groups\n"
	"event_log_write(1;json_text_from_value($o))\n"
	"$in:=json_text_to_value(\"{\\\"folders\\\":[\\\"Tools\\\",\\\"Reports\\\"]}\")\n"
	"_Qz IMPORT EXPLORER GROUPS($in)\n";

const std::string kAgain = "explorer_folders_get($a;\"T@\")\n" + kSayArray +
	"method_paths_get(\"Sales\";1;$a)\n" + kSayArray;

// "#GRP" data: tag 251, 0, the (kind, id) pairs, -1.
std::string GroupData(const std::vector<int32_t>& inPairs)
{
	std::string bytes(4, '\0');
	const int16_t tag = 251;
	std::memcpy(bytes.data(), &tag, sizeof tag);
	std::vector<int32_t> words = inPairs;
	words.push_back(-1);
	for (int32_t word : words)
		bytes.append(reinterpret_cast<const char*>(&word), sizeof word);
	return bytes;
}

TEST(ExplorerFolderCommands, FoldersListTheirCodeAndTheTreeGoesOutAndIn)
{
	qztest::TempFolder folder("qz-explorer-folders");
	const fs::path source = folder.GetPath() / "src";
	fs::create_directories(source);
	fs::copy(fs::path(QZ_EXAMPLES_DIR) / "shop", source, fs::copy_options::recursive);
	qztest::WriteFile(source / "methods" / "Folders.qzm", kFolders);
	qztest::WriteFile(source / "methods" / "Again.qzm", kAgain);
	const std::string qzapp = QZ_QZAPP_PATH;
	ASSERT_EQ(qztest::RunCommand(qzapp + " build " + Quote(source.string()) + " " + Quote((folder.GetPath() / "out").string()) + " 2>&1").fStatus, 0);
	const std::string structure = Quote((folder.GetPath() / "out" / "Shop.qzbase" / "Shop.QzB").string());

	// The methods' ids, by name.
	std::map<std::string, int32_t> ids;
	std::istringstream listed(qztest::RunCommand(qzapp + " method list " + structure).fOutput);
	std::string name;
	int32_t id = 0;
	while (listed >> name >> id)
		ids[name] = id;
	ASSERT_TRUE(ids.count("Money") && ids.count("Fibonacci") && ids.count("Line_total"));

	// Sales (1) holds Money, then Reports (2), then Fibonacci; Reports holds Line_total and an
	// id no method has; Loop (3) and Back (4) hold each other; the trash holds Old (5).
	const struct {
		int32_t fID;
		const char* fName;
		std::vector<int32_t> fPairs;
	} groups[] = {
		{ 1, "Sales", { 2, ids["Money"], 23, 2, 2, ids["Fibonacci"] } },
		{ 2, "Reports", { 2, ids["Line_total"], 2, 9999 } },
		{ 3, "Loop", { 23, 4, 2, ids["Money"] } },
		{ 4, "Back", { 23, 3 } },
		{ 5, "Old", {} },
		{ 0, "Trash", { 23, 5 } },
	};
	for (const auto& group : groups) {
		const fs::path data = folder.GetPath() / ("grp" + std::to_string(group.fID));
		qztest::WriteFile(data, GroupData(group.fPairs));
		ASSERT_EQ(qztest::RunCommand(qzapp + " res put " + structure + " '#GRP' " + std::to_string(group.fID) + " " + Quote(data.string()) + " " + group.fName + " 2>&1").fStatus, 0);
	}

	const std::string qzlang = std::string(QZ_QZLANG_PATH) + " run --writable --structure " + structure + " ";
	qztest::CommandResult run = qztest::RunCommand(qzlang + "Folders 2>&1");
	EXPECT_EQ(run.fStatus, 0) << run.fOutput;
	EXPECT_EQ(run.fOutput.find("Error="), std::string::npos) << run.fOutput;
	EXPECT_EQ(run.fOutput.substr(0, run.fOutput.find('$')),
		"Sales;Reports;Loop;Back;\n"
		// The folder's methods in stored order (an id that names none left out), then its
		// sub-folder's.
		"Money;Fibonacci;Line_total;\n"
		// Folders that hold each other are each walked once.
		"Money;\n"
		"0\n" // an unknown folder
		"0\n" // no table is filed in Sales
		// Money moves from Sales to Reports, the attributes line names its folder; Line_total
		// leaves every folder.
		"True\n"
		"Fibonacci;Line_total;Money;\n"
		"True\n"
		"False\n"
		"{\"folders\":[\"Sales\",\"Reports\",\"Loop\",\"Back\"],\"groups\":{\"Sales\":[\"Reports\"],\"Loop\":[\"Back\"],\"Back\":[\"Loop\"]}}\n")
		<< run.fOutput;

	// The import made Tools (Reports existed): it is in the structure for the next run, as
	// the folders the methods moved between are.
	run = qztest::RunCommand(qzlang + "Again 2>&1");
	EXPECT_EQ(run.fStatus, 0) << run.fOutput;
	EXPECT_EQ(run.fOutput.substr(0, run.fOutput.find('$')), "Tools;\nFibonacci;Money;\n") << run.fOutput;
}

} // namespace

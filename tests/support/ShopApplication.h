#pragma once

// The shop example built with methods of a test's own, and those methods run one at a time by
// qzlang over its files, as a user would: what a method says with `Say` ("> " lines) and the
// errors it ends with are read back; sqlite3 reads the files afterwards.

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace qztest {

struct MethodRun {
	int fStatus = -1;
	std::vector<std::string> fSaid; // the "> " lines, without their mark
	std::vector<std::string> fErrors; // the "error N" lines
	std::string fOutput;
};

// The text of a settings file ("settings.QzSettings"), and files of the test's own (path in
// the source -> text: forms for instance).
struct ShopSettings {
	std::string fText;
	std::map<std::string, std::string> fFiles;
};

class ShopApplication {
public:
	// The shop's source with the methods (name -> text) added, built into a folder of its own.
	explicit ShopApplication(const std::map<std::string, std::string>& inMethods, const std::string& inPrefix = "qz-shop")
		: ShopApplication(inMethods, inPrefix, ShopSettings {})
	{}
	// The same with a settings file, when its text is not empty, and the settings' files.
	ShopApplication(const std::map<std::string, std::string>& inMethods, const std::string& inPrefix, const ShopSettings& inSettings)
		: fFolder(inPrefix)
	{
		namespace fs = std::filesystem;
		fs::path source = fFolder.GetPath() / "src";
		fs::create_directories(source);
		fs::copy(fs::path(QZ_EXAMPLES_DIR) / "shop", source, fs::copy_options::recursive);
		if (!inSettings.fText.empty())
			WriteFile(source / "settings.QzSettings", inSettings.fText);
		WriteFile(source / "methods" / "Say.qzm", "event_log_write(1;\"> \"+$1)\n");
		for (const auto& [name, text] : inMethods)
			WriteFile(source / "methods" / (name + ".qzm"), text);
		for (const auto& [path, text] : inSettings.fFiles)
			WriteFile(source / path, text);
		CommandResult built = RunCommand(std::string(QZ_QZAPP_PATH) + " build " + Quote(source.string()) + " " + Quote((fFolder.GetPath() / "out").string()) + " 2>&1");
		EXPECT_EQ(built.fStatus, 0) << built.fOutput;
	}

	std::filesystem::path GetPackage() const { return fFolder.GetPath() / "out" / "Shop.qzbase"; }
	std::string GetStructure() const { return (GetPackage() / "Shop.QzB").string(); }
	std::string GetData() const { return (GetPackage() / "Shop.QzD").string(); }
	const std::filesystem::path& GetFolder() const { return fFolder.GetPath(); }

	MethodRun Run(const std::string& inMethod) const
	{
		CommandResult result = RunCommand("cd " + Quote(GetPackage().string()) + " && " + std::string(QZ_QZLANG_PATH) + " run --structure " + Quote(GetStructure()) + " " + inMethod + " 2>&1");
		MethodRun run;
		run.fStatus = result.fStatus;
		run.fOutput = result.fOutput;
		std::istringstream lines(result.fOutput);
		for (std::string line; std::getline(lines, line);) {
			if (line.rfind("> ", 0) == 0)
				run.fSaid.push_back(line.substr(2));
			else if (line.rfind("error ", 0) == 0)
				run.fErrors.push_back(line);
		}
		return run;
	}

	std::string SQL(const std::string& inSQL) const { return RunSQLite3(GetData(), inSQL); }
	std::string StructureSQL(const std::string& inSQL) const { return RunSQLite3(GetStructure(), inSQL); }

private:
	TempFolder fFolder;
};

} // namespace qztest

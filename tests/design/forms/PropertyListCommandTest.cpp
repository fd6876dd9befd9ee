// The property list check as a method runs it with qzlang: the shipped file, found among the
// program's resources, checks clean.

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

TEST(PropertyListCommand, TheShippedFileChecksCleanInAMethodRun)
{
	qztest::TempFolder folder{ "qz-property-list" };
	const auto method = folder.GetPath() / "check.qzm";
	qztest::WriteFile(method, "$report:=_Qz_Check PropertyList(0)\n$length:=text_length($report)\n");
	const qztest::ToolRun run = qztest::RunTool(QZ_QZLANG_PATH, "run " + qztest::Quote(method.string()));
	EXPECT_EQ(run.fStatus, 0) << run.fOutput;
	// Without the program's folders the file was not found: "Thems list is empty".
	EXPECT_NE(run.fOutput.find("$length=0\n"), std::string::npos) << run.fOutput;
}

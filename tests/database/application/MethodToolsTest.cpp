// A structure's methods made with qzapp and run with qzlang as a user does: method texts
// stored as code in the method list, read back, listed and removed across runs, a database
// method slot filled, and a method that calls two others run from the structure.

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using qztest::Quote;
using qztest::RunCommand;

class MethodToolsTest : public ::testing::Test {
protected:
	MethodToolsTest()
		: fFolder("qz-methods")
	{}

	void SetUp() override { ASSERT_EQ(App("new").fStatus, 0); }

	qztest::CommandResult App(const std::string& inCommand, const std::string& inArguments = "")
	{
		return RunCommand(std::string(QZ_QZAPP_PATH) + " " + inCommand + " " + Structure() + " " + inArguments + " 2>/dev/null");
	}
	// Puts a method from its text.
	int Put(const std::string& inName, const std::string& inText)
	{
		std::string path = fFolder.Path(inName + ".txt");
		std::ofstream(path, std::ios::binary) << inText;
		return App("method put", Quote(inName) + " " + Quote(path)).fStatus;
	}
	qztest::CommandResult Run(const std::string& inArguments, std::string* outErrors = nullptr)
	{
		std::string errors = fFolder.Path("errors.txt");
		qztest::CommandResult result = RunCommand(std::string(QZ_QZLANG_PATH) + " run --structure " + Structure() + " " + inArguments + " 2>" + Quote(errors));
		if (outErrors)
			*outErrors = qztest::ReadFile(errors);
		return result;
	}
	std::string Structure() const { return Quote(fFolder.Path("App.QzB")); }

	qztest::TempFolder fFolder;
};

TEST_F(MethodToolsTest, RunsAMethodThatCallsTwoOthersWithParametersAndResults)
{
	// The called methods go first: a call becomes a method call only to a method the list has.
	ASSERT_EQ(Put("Add", "$0:=$1+$2\n"), 0);
	ASSERT_EQ(Put("Twice", "$0:=$1*2\n"), 0);
	ASSERT_EQ(Put("Main", "$sum:=Add(3;4)\n<>twice:=Twice($sum)\nlast:=Add($sum;<>twice)\n$0:=$1+\"!\"\n"), 0);
	{
		std::ofstream(fFolder.Path("startup.txt")) << "<>started:=1\n";
	}
	ASSERT_EQ(App("dbmethod set", "onStartup " + Quote(fFolder.Path("startup.txt"))).fStatus, 0);
	EXPECT_NE(App("dbmethod set", "onBoot " + Quote(fFolder.Path("startup.txt"))).fStatus, 0) << "no such slot";

	qztest::CommandResult run = Run("Main done");
	EXPECT_EQ(run.fStatus, 0);
	EXPECT_EQ(run.fOutput, "$0=done!\n$sum=7\n<>twice=14\nlast=21\n");

	std::string errors;
	qztest::CommandResult unknown = Run("Missing 3", &errors);
	EXPECT_NE(unknown.fStatus, 0);
	EXPECT_EQ(unknown.fOutput, "error -10508\n");
	EXPECT_NE(errors.find("Missing"), std::string::npos) << errors;

	// A method that calls one that is gone ends with the same error.
	ASSERT_EQ(App("method rm", "Twice").fStatus, 0);
	qztest::CommandResult broken = Run("Main done");
	EXPECT_NE(broken.fStatus, 0);
	EXPECT_NE(broken.fOutput.find("error -10508"), std::string::npos) << broken.fOutput;
}

TEST_F(MethodToolsTest, ACallerPutBeforeItsCalleeCallsItOnceItExists)
{
	ASSERT_EQ(Put("Main", "Later(1)\n$r:=Later(3)\n$0:=$r\n"), 0);
	std::string errors;
	qztest::CommandResult missing = Run("Main", &errors);
	EXPECT_NE(missing.fStatus, 0);
	EXPECT_NE(missing.fOutput.find("error -10508"), std::string::npos) << missing.fOutput;

	ASSERT_EQ(Put("Later", "<>last:=$1\n$0:=$1*2\n"), 0);
	qztest::CommandResult run = Run("Main");
	EXPECT_EQ(run.fStatus, 0);
	EXPECT_EQ(run.fOutput, "$0=6\n$r=6\n<>last=3\n");
	EXPECT_EQ(App("method get", "Main").fOutput, "Later (1)\n$r:=Later (3)\n$0:=$r\n");
}

TEST_F(MethodToolsTest, PutGetListAndRemoveAcrossRuns)
{
	ASSERT_EQ(Put("First", "$x:=1\n$y:=\"é\"\n"), 0);
	ASSERT_EQ(Put("Second", "First\n"), 0);
	EXPECT_EQ(App("method list").fOutput, "First\t1\nSecond\t2\n");
	EXPECT_EQ(App("method get", "First").fOutput, "$x:=1\n$y:=\"é\"\n");
	// A call renders as the method's name and a space.
	EXPECT_EQ(App("method get", "second").fOutput, "First \n") << "names are found whatever their case";

	// Putting again replaces the code under the same id.
	ASSERT_EQ(Put("First", "$x:=2\n"), 0);
	EXPECT_EQ(App("method list").fOutput, "First\t1\nSecond\t2\n");
	EXPECT_EQ(App("method get", "First").fOutput, "$x:=2\n");

	ASSERT_EQ(App("method rm", "First").fStatus, 0);
	EXPECT_NE(App("method rm", "First").fStatus, 0);
	EXPECT_NE(App("method get", "First").fStatus, 0);
	EXPECT_EQ(App("method list").fOutput, "Second\t2\n");
	EXPECT_EQ(App("res list").fOutput.find("CCQz\t1\t"), std::string::npos) << "the code went with the method";

	// A name the Mac character set cannot hold is refused; a longer name than the list keeps
	// is cut to its first 31 characters.
	EXPECT_NE(Put("名前", "$x:=1\n"), 0);
	EXPECT_EQ(App("method list").fOutput, "Second\t2\n");
	ASSERT_EQ(Put(std::string(40, 'M'), "$x:=1\n"), 0);
	EXPECT_EQ(App("method list").fOutput, "Second\t2\n" + std::string(31, 'M') + "\t1\n");
	EXPECT_EQ(App("method get", std::string(31, 'M')).fOutput, "$x:=1\n");
}

} // namespace

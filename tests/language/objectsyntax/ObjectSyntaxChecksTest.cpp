// The parser checks over the methods of a database, with their log files, and the compiler's
// copy of method code.

#include "ObjectSyntaxSupport.h"
#include "database/application/VQzDatabase.h"
#include "database/application/VMethodInfo_resource.h"
#include "language/objectsyntax/ACompilerErrorList.h"
#include "language/objectsyntax/ObjectSyntaxChecks.h"
#include "language/parser/CodeTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include <vector>

using ulmo::VRefPtr;
using ulmo::VString;

namespace {

// A database whose methods are the code given to it.
class ChecksDatabase : public VQzDatabase {
public:
	ChecksDatabase()
		: VQzDatabase(nullptr)
	{}

	// Takes over the caller's reference to the code. The code is stored before the method is made
	// because the method's ID is the new size of the list: the first method gets ID 1 and its code
	// sits at index 0.
	void Add(const char* inName, VQzTokens* inCode)
	{
		fCode.emplace_back(inCode, false);
		VRefPtr<VMethodInfo_resource> method(new VMethodInfo_resource(this, int32_t(fCode.size()), VString(inName)), false);
		AddMethod(method.Get());
	}

	// The caller gets a reference of its own, apart from the one in fCode. An ID outside 1 to the
	// number of methods gives null with the error still 0.
	VQzTokens* RetainMethodCode(ulmo::sLONG inMethodID, ulmo::sWORD* outError) override
	{
		*outError = 0;
		return inMethodID >= 1 && size_t(inMethodID) <= fCode.size() ? ulmo::RetainRefCountable(fCode[size_t(inMethodID - 1)].Get()) : nullptr;
	}

private:
	// Indexed by method ID minus one; entries are only appended, so an ID stays valid.
	std::vector<VRefPtr<VQzTokens>> fCode;
};

class ObjectSyntaxChecksTest : public CodeTest {
protected:
	void SetUp() override
	{
		CodeTest::SetUp();
		// Tests run side by side in their own processes: each has a folder of its own.
		fFolder = std::filesystem::path(::testing::TempDir())
			/ ("qz_objectsyntax_logs_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" + std::to_string(getpid()));
		// A folder left by an earlier run with the same process ID would add its files to what
		// Logs returns.
		std::filesystem::remove_all(fFolder);
		std::filesystem::create_directories(fFolder);
		SetObjectSyntaxLogFolder(fFolder);
		fDatabase.Add("good", TokenizeMethod({ "$o.a:=1", "For each ($v;$c)", "End for each" }));
		fDatabase.Add("../bad/name", TokenizeMethod({ "$a:=1", "$b:=", "$c:=2" }));
		fDatabase.Add("empty", NewEmptyTokens());
	}
	void TearDown() override
	{
		// The log folder is set through a free function and outlives the fixture, so it is reset
		// before the folder is deleted.
		SetObjectSyntaxLogFolder({});
		std::filesystem::remove_all(fFolder);
		CodeTest::TearDown();
	}
	std::vector<std::string> Logs() const
	{
		std::vector<std::string> names;
		for (const auto& entry : std::filesystem::directory_iterator(fFolder)) {
			std::ostringstream text;
			text << std::ifstream(entry.path()).rdbuf();
			names.push_back(entry.path().filename().string() + ": " + text.str());
		}
		// Directory iteration has no fixed order; sorting lets the tests compare whole lists and
		// use indexes.
		std::sort(names.begin(), names.end());
		return names;
	}

	// Hides the member of the same name from CodeTest, so these tests check the three methods
	// added in SetUp.
	ChecksDatabase fDatabase;
	std::filesystem::path fFolder;
};

TEST_F(ObjectSyntaxChecksTest, FailingMethodsAreLoggedUnderASafeName)
{
	EXPECT_TRUE(CheckMethodObjectSyntax(&fDatabase, VString("good"), false));
	EXPECT_TRUE(CheckMethodObjectSyntax(&fDatabase, VString("good"), true));
	EXPECT_TRUE(Logs().empty());
	EXPECT_FALSE(CheckMethodObjectSyntax(&fDatabase, VString("../bad/name"), false));
	EXPECT_FALSE(CheckMethodObjectSyntax(&fDatabase, VString("../bad/name"), true));
	// An unknown method fails too, but leaves no log: the expected list holds files for the bad
	// method only.
	EXPECT_FALSE(CheckMethodObjectSyntax(&fDatabase, VString("missing"), false));
	const std::vector<std::string> expected = {
		"do_SyntaxParseMethod.__bad_name.log: ../bad/name_2\n../bad/name_0\n",
		"do_SyntaxTransformedMethod.__bad_name.log: ../bad/name_2\n",
	};
	EXPECT_EQ(Logs(), expected);
}

TEST_F(ObjectSyntaxChecksTest, EveryMethodIsChecked)
{
	EXPECT_FALSE(CheckAllMethodsObjectSyntax(&fDatabase, false));
	// The empty method leaves no log in this run; the next run, with true, adds the one saying it
	// is void.
	EXPECT_EQ(Logs().size(), 1u);
	EXPECT_FALSE(CheckAllMethodsObjectSyntax(&fDatabase, true));
	std::vector<std::string> logs = Logs();
	ASSERT_EQ(logs.size(), 2u);
	EXPECT_EQ(logs[1], "do_SyntaxParseMethod.empty.log: empty is void!\n");
}

TEST(ObjectSyntaxLogNames, NamesBecomeOneFileComponent)
{
	// Separators become "_" and so does a pair of dots, while a single dot stays.
	// "../../etc/passwd" gives "_", "_", "_", "_" and then "etc_passwd"; "..." gives "_" for the
	// first two dots and keeps the third. An empty name still gives a usable component.
	const std::pair<const char*, const char*> cases[] = {
		{ "Compute total", "Compute total" },
		{ "../../etc/passwd", "____etc_passwd" },
		{ "a\\b", "a_b" },
		{ "...", "_." },
		{ "", "_" },
		{ "v1.2", "v1.2" },
	};
	for (const auto& c : cases)
		EXPECT_EQ(MakeSafeFileComponent(VString(c.first)).ToUTF8(), c.second) << c.first;
}

TEST_F(ObjectSyntaxChecksTest, TheCompilerKeepsCodeThatCannotBeConverted)
{
	VRefPtr<VQzTokens> bad(TokenizeMethod({ "$a:=1", "$b:=" }), false);
	VRefPtr<VQzTokens> good(TokenizeMethod({ "$o.a:=1" }), false);
	ACompilerErrorList errors;
	// Without the option the code is copied as it is.
	VRefPtr<VQzTokens> copy(CopyMethodCodeForCompiler(VString("m"), good.Get(), errors), false);
	// The very same object comes back, with a further reference that the second pointer releases.
	EXPECT_EQ(copy.Get(), good.Get());
	errors.SetConvertsObjectNotation(true);
	VRefPtr<VQzTokens> converted(CopyMethodCodeForCompiler(VString("m"), good.Get(), errors), false);
	EXPECT_EQ(DescribeTokens(converted.Get()), "cmd1497 OpenParen o Semicolon \"a\" Semicolon 1 CloseParen");
	VRefPtr<VQzTokens> kept(CopyMethodCodeForCompiler(VString("m"), bad.Get(), errors), false);
	EXPECT_EQ(kept.Get(), bad.Get());
	ASSERT_EQ(errors.GetErrors().size(), 1u);
	EXPECT_EQ(errors.GetErrors()[0].GetLine(), 2);
}

} // namespace

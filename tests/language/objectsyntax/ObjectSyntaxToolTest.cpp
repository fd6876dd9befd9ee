// qzlang over the object-syntax fixtures (tests/fixtures/objectsyntax), as a user runs it: the
// internal commands that check the parser, methods run with and without the rewrite of
// object notation, the parse tree, the rewritten text and the verification listing.

#include "support/ShellRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using qztest::Quote;
using qztest::ReadFile;

std::filesystem::path Fixtures()
{
	return std::filesystem::path(QZ_FIXTURES_DIR);
}

qztest::CommandResult Qzlang(const std::string& inArguments, const std::filesystem::path& inFolder)
{
	return qztest::RunCommand("cd " + Quote(inFolder.string()) + " && " + Quote(QZ_QZLANG_PATH) + " " + inArguments + " 2>&1");
}

TEST(ObjectSyntaxTool, RewrittenMethodsRunAsTheOriginals)
{
	struct Case {
		const char* fFolder;
		const char* fName;
	};
	const Case cases[] = {
		{ "objectsyntax", "transform" },
		{ "objectsyntax", "use_shared" },
		{ "objectsyntax", "preprocess" },
		{ "run", "foreach" },
		{ "run", "control" },
		{ "run", "for" },
	};
	for (const Case& c : cases) {
		std::filesystem::path folder = Fixtures() / c.fFolder;
		std::string expected = ReadFile(folder / (std::string(c.fName) + ".out"));
		ASSERT_FALSE(expected.empty()) << c.fName;
		qztest::CommandResult plain = Qzlang("--dot run " + std::string(c.fName) + ".qz", folder);
		qztest::CommandResult rewritten = Qzlang("--dot run --transform " + std::string(c.fName) + ".qz", folder);
		EXPECT_EQ(plain.fOutput, expected) << c.fName;
		EXPECT_EQ(rewritten.fOutput, expected) << c.fName;
		EXPECT_EQ(rewritten.fStatus, plain.fStatus) << c.fName;
	}
}

TEST(ObjectSyntaxTool, TreeRewriteAndVerifyListings)
{
	struct Case {
		const char* fArguments;
		const char* fExpected;
		bool fSucceeds;
	};
	const Case cases[] = {
		// One message and one error at the If; the rest of the method still parses.
		{ "--dot objsyntax --tree if_missing_paren.qz", "if_missing_paren.tree", false },
		{ "--dot objsyntax --rewrite transform.qz", "transform.rewrite", true },
		{ "verify dotted.qz", "dotted.verify", true },
	};
	std::filesystem::path folder = Fixtures() / "objectsyntax";
	for (const Case& c : cases) {
		qztest::CommandResult result = Qzlang(c.fArguments, folder);
		EXPECT_EQ(result.fOutput, ReadFile(folder / c.fExpected)) << c.fArguments;
		EXPECT_EQ(result.fStatus == 0, c.fSucceeds) << c.fArguments;
	}
}

TEST(ObjectSyntaxTool, AMethodThatDoesNotParseIsNotRun)
{
	std::filesystem::path folder = Fixtures() / "objectsyntax";
	qztest::CommandResult result = Qzlang("--dot run --transform if_missing_paren.qz", folder);
	EXPECT_NE(result.fStatus, 0);
	EXPECT_NE(result.fOutput.find("if_missing_paren.qz: line 2: "), std::string::npos) << result.fOutput;
	qztest::CommandResult usage = Qzlang("objsyntax --graph transform.qz", folder);
	EXPECT_NE(usage.fStatus, 0);
	EXPECT_NE(usage.fOutput.find("usage: qzlang"), std::string::npos);
}

} // namespace

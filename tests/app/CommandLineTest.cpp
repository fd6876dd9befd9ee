// The desktop command line: what each option and positional path leaves in the start-up
// options, and the version and help answers.

#include "app/ProgramEntry.h"
#include "app/application/VQzApplication.h"
#include "platform/link/VCommandLineParser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>

using namespace ulmo;

namespace {

// Copies everything a test needs out of the application and parser, which end with
// ParseCommandLine. The result starts at -1 so that it does not pass for a real answer before the
// parse.
struct Outcome {
	sLONG fResult = -1;
	bool fHasOptions = false;
	std::map<std::string, std::string> fOptions;
	std::string fOut;
	std::string fErr;
};

Outcome ParseCommandLine(std::vector<const char*> inArgs)
{
	// The name has to be inserted before data() is taken below: inserting may move the vector's
	// storage, and the application and the parser both receive pointers into it.
	inArgs.insert(inArgs.begin(), "qz");
	VQzApplication application(int(inArgs.size()), inArgs.data());
	VCommandLineParser parser(int(inArgs.size()), inArgs.data());
	Outcome outcome;
	parser.SetOutputs([&](const std::string& inText) { outcome.fOut += inText; }, [&](const std::string& inText) { outcome.fErr += inText; });
	outcome.fResult = application.DoParseCommandLine(parser);
	// A null object means that no options were made, which is different from an empty object. The
	// tests rely on that difference, so it is kept in its own flag beside the map.
	if (VJSONObject* options = application.GetStartupOptions()) {
		outcome.fHasOptions = true;
		for (VIndex i = 0; i < options->GetCount(); ++i)
			outcome.fOptions[options->GetNameAt(i).ToUTF8()] = options->GetValueAt(i).GetString().ToUTF8();
	}
	return outcome;
}

// Relative paths are stored as full ones, based on the folder the test runs in, so the expected
// value cannot be a fixed string.
std::string Full(const std::string& inRelative)
{
	return (std::filesystem::current_path() / inRelative).string();
}

TEST(CommandLine, StartupOptionsOfEachForm)
{
	using Options = std::map<std::string, std::string>;
	struct Case {
		std::vector<const char*> fArgs;
		Options fExpected;
	};
	// An option without a value, "--custom-dialog", stores "1", while "--custom-dialog=" stores
	// nothing. The map is compared whole, so an extra key fails a case just as a missing one does.
	const Case cases[] = {
		{ { "-s", "/a", "-d", "/b" }, { { "structure", "/a" }, { "data", "/b" } } },
		{ { "--structure", "/a", "--data", "/b" }, { { "structure", "/a" }, { "data", "/b" } } },
		// Two positional paths replace both options.
		{ { "--structure", "/a", "--data", "/b", "/x", "/y" }, { { "structure", "/x" }, { "data", "/y" } } },
		// Three store only the first; the data option stays.
		{ { "--data", "/b", "/x", "/y", "/z" }, { { "structure", "/x" }, { "data", "/b" } } },
		{ { "/x", "/y", "/z" }, { { "structure", "/x" } } },
		{ { "one" }, { { "structure", Full("one") } } },
		{ { "--custom-dialog", "Hello" }, { { "custom-dialog", "Hello" } } },
		{ { "--custom-dialog", "Hello", "--custom-dialog-param", "p" }, { { "custom-dialog", "Hello" }, { "custom-dialog-param", "p" } } },
		{ { "--custom-dialog" }, { { "custom-dialog", "1" } } },
		{ { "--custom-dialog=" }, {} }, // an empty value stores nothing
		{ {}, {} },
	};
	for (const Case& c : cases) {
		// The arguments are turned into strings first, because a vector of character pointers
		// would be printed with its addresses.
		SCOPED_TRACE(::testing::PrintToString(std::vector<std::string>(c.fArgs.begin(), c.fArgs.end())));
		Outcome outcome = ParseCommandLine(c.fArgs);
		EXPECT_EQ(outcome.fResult, eCommandLineOK) << outcome.fErr;
		EXPECT_TRUE(outcome.fHasOptions) << "made even when empty";
		EXPECT_EQ(outcome.fOptions, c.fExpected);
		EXPECT_EQ(outcome.fOut, "");
	}
}

TEST(CommandLine, VersionHelpAndErrorsLeaveNoStartupOptions)
{
	Outcome version = ParseCommandLine({ "--version" });
	EXPECT_EQ(version.fResult, eCommandLinePrinted);
	// The whole output has to match, including the one newline at its end, so additional text
	// around the version number fails.
	EXPECT_TRUE(std::regex_match(version.fOut, std::regex("Qz Marrowin [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << version.fOut;
	EXPECT_FALSE(version.fHasOptions);

	// The order matters here: the version option comes first and is valid, yet the later unknown
	// option decides the result and nothing is printed on the normal output.
	Outcome versionAndError = ParseCommandLine({ "--version", "--no-such-option" });
	EXPECT_EQ(versionAndError.fResult, eCommandLineError) << "the parse error, not the version's answer";
	EXPECT_EQ(versionAndError.fOut, "");
	EXPECT_NE(versionAndError.fErr.find("unknown option \"--no-such-option\""), std::string::npos);

	// An empty path is an error, unlike the empty custom dialog text, and the valid positional
	// "/x" after it does not rescue the parse.
	Outcome badPath = ParseCommandLine({ "--data=", "/x" });
	EXPECT_EQ(badPath.fResult, eCommandLineError);
	EXPECT_FALSE(badPath.fHasOptions);

	Outcome help = ParseCommandLine({ "--help" });
	EXPECT_EQ(help.fResult, eCommandLinePrinted);
	EXPECT_FALSE(help.fHasOptions);
	for (const char* shown : { "usage: qz [options] [structure [data]]", "Qz\n\n\n", "-s, --structure PATH", "Structure file", "-d, --data PATH",
			 "Data file", "\nHelp:\n", "--version", "Print the version and exits" })
		EXPECT_NE(help.fOut.find(shown), std::string::npos) << shown << " in\n"
															<< help.fOut;
	// The option still works, as the cases above show; it is merely left out of the help.
	EXPECT_EQ(help.fOut.find("custom-dialog"), std::string::npos) << "hidden";
}

} // namespace

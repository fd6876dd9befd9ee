// The toolkit's command-line syntax: long and short forms, inline values, bare flags, the end
// of the options, errors and help.

#include "platform/link/VCommandLineParser.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace ulmo;

namespace {

// Gathers what one parse leaves behind. The parser is given pointers to these fields and writes
// through them, so a field whose option is not named keeps the initial value shown here.
struct Parsed {
	ECommandLineResult fResult = eCommandLineOK;
	std::string fOut;
	std::string fErr;
	VFilePath fPath;
	VString fText;
	bool fFlag = false;
	std::vector<VFilePath> fRest;
};

// Builds a new parser for each call, so no option value carries over from one case to the next.
// The returned struct outlives the parser that filled it.
Parsed Parse(std::vector<const char*> inArgs, bool inWithRemaining = true)
{
	// The first element is the program's own path, as in a real argv. Messages show just its last
	// part: "/usr/bin/qz" appears as "qz" in the expected usage line.
	inArgs.insert(inArgs.begin(), "/usr/bin/qz");
	Parsed parsed;
	VCommandLineParser parser(int(inArgs.size()), inArgs.data());
	// Both sinks append, so a message delivered in several pieces still ends up whole.
	parser.SetOutputs([&](const std::string& inText) { parsed.fOut += inText; }, [&](const std::string& inText) { parsed.fErr += inText; });
	parser.AddParagraph(VString("Intro\n"));
	parser.AddOption(&parsed.fPath, 'p', "path", "A path");
	parser.AddOption(&parsed.fText, 0, "text", "A text");
	parser.AddOption(&parsed.fText, 0, "secret", "Hidden text");
	parser.SetHidden("secret");
	parser.AddFlag(&parsed.fFlag, 'f', "flag", "A flag");
	// Without this list a plain argument has nowhere to go and becomes an error, which the "stray"
	// case relies on.
	if (inWithRemaining)
		parser.AddRemainingArguments(&parsed.fRest, "files");
	parsed.fResult = parser.Parse();
	return parsed;
}

std::string Full(const std::string& inRelative)
{
	// A relative path is expected back joined to the current folder, so the expected value has to
	// be computed when the test runs.
	return (std::filesystem::current_path() / inRelative).string();
}

TEST(CommandLineParser, ValueFormsAndTheEndOfOptions)
{
	struct Case {
		std::vector<const char*> fArgs;
		std::string fPath;
		std::string fText;
		bool fFlag;
		std::vector<std::string> fRest;
	};
	// A value may follow its option, come after "=", or be glued to the short form: "-p/a/b" gives
	// "/a/b". In "--text --flag" the next argument is an option, so it is not taken as the value:
	// the text becomes "1" and the flag is still set. After "--" even "--flag" and "-p" are file
	// names.
	const Case cases[] = {
		{ { "--path", "/a/b" }, "/a/b", "", false, {} },
		{ { "--path=/a/b" }, "/a/b", "", false, {} },
		{ { "-p", "/a/b" }, "/a/b", "", false, {} },
		{ { "-p/a/b" }, "/a/b", "", false, {} },
		{ { "-p", "rel" }, Full("rel"), "", false, {} },
		{ { "--text", "-" }, "", "-", false, {} }, // "-" alone is a value, not an option
		{ { "--text" }, "", "1", false, {} }, // a bare text is "1"
		{ { "--text", "--flag" }, "", "1", true, {} },
		{ { "--text=" }, "", "", false, {} },
		{ { "x", "--flag", "y" }, "", "", true, { Full("x"), Full("y") } },
		{ { "--", "--flag", "-p" }, "", "", false, { Full("--flag"), Full("-p") } },
		{ {}, "", "", false, {} },
	};
	for (const Case& c : cases) {
		Parsed parsed = Parse(c.fArgs);
		SCOPED_TRACE(::testing::PrintToString(std::vector<std::string>(c.fArgs.begin(), c.fArgs.end())));
		ASSERT_EQ(parsed.fResult, eCommandLineOK) << parsed.fErr;
		EXPECT_EQ(parsed.fPath.GetPath().ToUTF8(), c.fPath);
		EXPECT_EQ(parsed.fText.ToUTF8(), c.fText);
		EXPECT_EQ(parsed.fFlag, c.fFlag);
		std::vector<std::string> rest;
		for (const VFilePath& path : parsed.fRest)
			rest.push_back(path.GetPath().ToUTF8());
		EXPECT_EQ(rest, c.fRest);
		EXPECT_EQ(parsed.fErr, "");
		// A successful parse prints nothing to either output.
		EXPECT_EQ(parsed.fOut, "");
	}
}

TEST(CommandLineParser, ErrorsArePrintedWithTheUsageLine)
{
	struct Case {
		std::vector<const char*> fArgs;
		bool fWithRemaining;
		std::string fMessage;
	};
	// The quoted text is the whole argument: "-ff" is refused as one unknown option, not as "-f"
	// followed by another "f". "--path" with no value and "--path=" with an empty one get
	// different messages.
	const Case cases[] = {
		{ { "--nope" }, true, "qz: unknown option \"--nope\"" },
		{ { "-z" }, true, "qz: unknown option \"-z\"" },
		{ { "-ff" }, true, "qz: unknown option \"-ff\"" },
		{ { "--path" }, true, "qz: --path needs a file path" },
		{ { "--path", "--flag" }, true, "qz: --path needs a file path" },
		{ { "--path=" }, true, "invalid value \"\" for --path (expected: a file path)" },
		{ { "--flag=1" }, true, "qz: --flag takes no value" },
		{ { "" }, true, "invalid value \"\" for files" },
		{ { "stray" }, false, "qz: unexpected argument \"stray\"" },
	};
	for (const Case& c : cases) {
		Parsed parsed = Parse(c.fArgs, c.fWithRemaining);
		SCOPED_TRACE(c.fMessage);
		EXPECT_EQ(parsed.fResult, eCommandLineError);
		// A search rather than an equality, because the usage line is printed to the same output
		// and some expected texts leave out the program name.
		EXPECT_NE(parsed.fErr.find(c.fMessage), std::string::npos) << parsed.fErr;
		EXPECT_NE(parsed.fErr.find("usage: qz [options]"), std::string::npos);
		EXPECT_EQ(parsed.fOut, "");
	}
	// An error wins over a help request.
	EXPECT_EQ(Parse({ "--help", "--nope" }).fResult, eCommandLineError);
}

TEST(CommandLineParser, HelpListsTheShownOptionsAfterTheirParagraphs)
{
	for (const char* asked : { "--help", "-h" }) {
		Parsed parsed = Parse({ asked });
		EXPECT_EQ(parsed.fResult, eCommandLinePrinted);
		EXPECT_EQ(parsed.fErr, "");
		const std::string& help = parsed.fOut;
		// Searching backwards from position 0 can match only at 0, so this checks that the help
		// begins with the usage line.
		EXPECT_EQ(help.rfind("usage: qz [options] [files]\n", 0), 0u) << help;
		size_t intro = help.find("Intro\n");
		size_t path = help.find("-p, --path PATH");
		// These two must hold before the comparison below means anything, since npos is the
		// largest size_t.
		ASSERT_NE(intro, std::string::npos);
		ASSERT_NE(path, std::string::npos);
		EXPECT_LT(intro, path);
		EXPECT_NE(help.find("--text TEXT"), std::string::npos);
		EXPECT_NE(help.find("-f, --flag"), std::string::npos);
		EXPECT_NE(help.find("-h, --help"), std::string::npos);
		EXPECT_EQ(help.find("secret"), std::string::npos) << "hidden options stay out of the help";
	}
}

} // namespace

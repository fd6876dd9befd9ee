// The XML parsers' module: loaded from the runtime library's folder at the first parse, refused
// cleanly when a file is not it, and never a start-up dependency of the programs.

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include "platform/base/VValueBag.h"
#include "platform/base/VXMLParsers.h"

#include <gtest/gtest.h>

#include <string>

using namespace ulmo;

TEST(VXMLParsers, ModuleLoadsOnceAndReadsBags)
{
	VString why;
	IXMLParsers* parsers = GetXMLParsers(&why);
	ASSERT_NE(parsers, nullptr) << why.ToUTF8();
	EXPECT_EQ(GetXMLParsers(), parsers);
	VValueBag bag;
	VString message;
	ASSERT_EQ(parsers->ReadBag(VString("<r a=\"1\"><c>t</c></r>"), VString("r"), 8, bag, message), VE_OK) << message.ToUTF8();
	EXPECT_EQ(bag.GetStringOrDefault("a", VString()).ToUTF8(), "1");
	EXPECT_EQ(parsers->ReadBag(VString("<r><c><c/></c></r>"), VString("r"), 1, bag, message), VE_BAG_XML_MALFORMED);
	EXPECT_FALSE(message.IsEmpty());
}

TEST(VXMLParsers, FilesThatAreNotTheModuleAreRefusedWithTheReason)
{
	qztest::TempFolder folder("qz-xml-module");
	qztest::WriteFile(folder.Path("text.so"), "not a library\n");
	struct Case {
		const char* fWhat;
		std::string fPath;
		const char* fSaid;
	};
	const Case cases[] = {
		{ "missing", folder.Path("missing.so"), "cannot be loaded" },
		{ "not a library", folder.Path("text.so"), "cannot be loaded" },
		// A loadable library of ours without the module's entry.
		{ "another library", QZ_COLLATION_EXTENSION, "has no entry" },
	};
	for (const Case& c : cases) {
		VString why;
		EXPECT_EQ(LoadXMLParsersModule(c.fPath, why), nullptr) << c.fWhat;
		EXPECT_NE(why.ToUTF8().find(c.fSaid), std::string::npos) << c.fWhat << ": " << why.ToUTF8();
	}
}

// The parser library pulls some thirty libraries after it: a program that reads no XML must not
// map them when it starts.
TEST(VXMLParsers, ProgramsDoNotNeedTheParserLibraryToStart)
{
	qztest::CommandResult loaded = qztest::RunCommand("LD_TRACE_LOADED_OBJECTS=1 " + qztest::Quote(QZ_QZDATA_PATH));
	ASSERT_NE(loaded.fOutput.find("libqzrt.so"), std::string::npos) << loaded.fOutput;
	EXPECT_EQ(loaded.fOutput.find("libxerces"), std::string::npos) << loaded.fOutput;
	EXPECT_EQ(loaded.fOutput.find("libcurl"), std::string::npos) << loaded.fOutput;
}

// The compiler's error list: distinct errors counted once, the display flags, the error list
// file written or deleted, its escaping, and the JSON records.

#include "support/TempFolder.h"

#include "language/tools/VCompilerErrorList.h"

#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace ulmo;

namespace {

// Passing false for inIsError makes the entry a warning.
VCompilerError Error(int32_t inRef, int32_t inLine, const char* inMessage, const char* inMethod = "M", bool inIsError = true)
{
	return VCompilerError{ inRef, inLine, VString(inMessage), VString(inMethod), inIsError };
}

std::string ReadFile(const std::string& inPath)
{
	std::ifstream file(inPath, std::ios::binary);
	std::stringstream text;
	text << file.rdbuf();
	return text.str();
}

size_t Count(const std::string& inText, const std::string& inPart)
{
	size_t count = 0;
	for (size_t at = inText.find(inPart); at != std::string::npos; at = inText.find(inPart, at + 1))
		++count;
	return count;
}

} // namespace

TEST(CompilerErrorList, IdenticalErrorsCountAndShowOnce)
{
	VCompilerErrorList list;
	list.AddPending(Error(7, 3, "Unknown method"));
	list.AddPending(Error(7, 3, "Unknown method"));
	list.AddPending(Error(7, 3, "Unknown method", "M", false)); // a warning is another entry
	list.AddPending(Error(7, 4, "Unknown method"));
	list.AddPending(Error(8, 3, "Unknown method", "N"));
	// Five entries went in, yet the answer is 1: it counts flushes, not entries.
	EXPECT_EQ(list.FlushPending(), 1);
	EXPECT_EQ(list.FlushPending(), 1); // nothing moved: the count of flushes stays
	EXPECT_EQ(list.CountErrors(), 3);
	EXPECT_EQ(list.CountWarnings(), 1);
	ASSERT_EQ(list.GetMethods().size(), 2u);
	EXPECT_EQ(list.GetMethods()[0].fItems.size(), 3u);
	EXPECT_EQ(list.GetMethods()[1].fName.ToUTF8(), "N");
	// The same error in a later run of the list is not counted again.
	list.AddPending(Error(7, 3, "Unknown method"));
	list.FlushPending();
	EXPECT_EQ(list.CountErrors(), 3);
	EXPECT_EQ(list.GetMethods()[0].fItems.size(), 3u);
}

TEST(CompilerErrorList, HiddenEntriesWaitAndComeBack)
{
	VCompilerErrorList list;
	list.AddPending(Error(1, 1, "error"));
	list.AddPending(Error(1, 2, "warning", "M", false));
	list.SetShowWarnings(false);
	list.FlushPending();
	ASSERT_EQ(list.GetMethods().size(), 1u);
	EXPECT_EQ(list.GetMethods()[0].fItems.size(), 1u);
	// The hidden warning is kept as pending, not dropped, so it can be shown later.
	EXPECT_EQ(list.CountPending(), 1u);
	// Changing a flag acts at once, without a flush: the error already shown goes back to the
	// pending ones, making two.
	list.SetShowErrors(false);
	EXPECT_TRUE(list.GetMethods().empty()); // a method left without entries goes
	EXPECT_EQ(list.CountPending(), 2u);
	list.SetShowWarnings(true);
	// Both entries are back after this, again without a call to FlushPending.
	list.SetShowErrors(true);
	ASSERT_EQ(list.GetMethods().size(), 1u);
	EXPECT_EQ(list.GetMethods()[0].fItems.size(), 2u);
	// Going back and forth does not count an entry twice.
	EXPECT_EQ(list.CountErrors(), 1);
	EXPECT_EQ(list.CountWarnings(), 1);
}

// The file: one Error for two identical errors, names and messages escaped, warnings only
// while shown; nothing to show deletes it.
TEST(CompilerErrorList, TheFileIsWrittenOrDeleted)
{
	qztest::TempFolder folder("qz-compile");
	const VString where(folder.Path("").c_str());
	const std::string file = folder.Path("App_errors.xml");
	{
		VCompilerErrorList list;
		list.AddPending(Error(5, 2, "a < b & c", "a&b<c"));
		list.AddPending(Error(5, 2, "a < b & c", "a&b<c"));
		// No flush is called first, so writing has to take in the pending entries itself.
		ASSERT_EQ(list.WriteErrorFile(where, VString("App")), 0);
		const std::string xml = ReadFile(file);
		// Calling rfind with position 0 asks whether the text starts with this; what follows "on:"
		// in the file is not compared.
		EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- Created by Qz Developer on:", 0), 0u) << xml;
		// The space after the tag name keeps the ErrorList element from being counted.
		EXPECT_EQ(Count(xml, "<Error "), 1u) << xml;
		EXPECT_NE(xml.find("\t<Method name=\"a&amp;b&lt;c\">\r\n\t\t<Error line=\"2\">a &lt; b &amp; c</Error>\r\n\t</Method>\r\n</ErrorList>\r\n"), std::string::npos) << xml;
	}
	struct Case {
		bool showWarnings;
		bool written;
	};
	// The order matters: the first case leaves a file behind, and the second, with its one warning
	// hidden, must delete it.
	for (const Case c : { Case{ true, true }, Case{ false, false } }) {
		VCompilerErrorList list;
		list.SetShowWarnings(c.showWarnings);
		list.AddPending(Error(5, 9, "careful", "M", false));
		ASSERT_EQ(list.WriteErrorFile(where, VString("App")), 0);
		EXPECT_EQ(std::filesystem::exists(file), c.written) << c.showWarnings;
		if (c.written) {
			EXPECT_NE(ReadFile(file).find("<Warning line=\"9\">careful</Warning>"), std::string::npos);
		}
	}
	VCompilerErrorList list;
	list.AddPending(Error(5, 1, "x"));
	// The folder "none" does not exist, so the file cannot be created and the answer is not 0.
	// This call takes a full path, where WriteErrorFile takes a folder and a name and adds
	// _errors.xml.
	EXPECT_NE(list.WriteCompilerErrorList(VString(folder.Path("none/App_errors.xml").c_str())), 0);
}

TEST(CompilerErrorList, RecordsCarryTheirFieldsInOrder)
{
	VCompilerErrorList list;
	list.AddPending(Error(12, 4, "bad", "Compute"));
	list.AddPending(Error(12, 6, "odd", "Compute", false));
	VRefPtr<VJSONArray> records(new VJSONArray(), false);
	// Entries still pending are included here as well.
	list.AppendJSON(*records);
	ASSERT_EQ(records->GetCount(), 2u);
	VString json;
	ASSERT_EQ(VJSONValue(records.Get()).Stringify(json), VE_OK);
	EXPECT_EQ(json.ToUTF8(), "[{\"name\":\"Compute\",\"message\":\"bad\",\"id\":12,\"line\":4,\"isError\":true},"
							 "{\"name\":\"Compute\",\"message\":\"odd\",\"id\":12,\"line\":6,\"isError\":false}]");
}

// The chain of resource files: lookups over the files in the order the chain gives them, the
// counts and indexes that sum over files, string lists, edits through the chain, the current
// file restored after every operation, and owned files closed when they leave.

#include "resources/ResourceFileFixture.h"
#include "resources/VResourceChain.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace ulmo;
using qztest::TextOf;
using qztest::Type;

namespace {

class ResourceChain : public qztest::ResourceFilesTest {
protected:
	void SetUp() override
	{
		// The file added first holds 2 'TEXT', the one added last 4; both have a 'STR#' 5.
		fFirst = Open("first.rsrc", { { Type("TEXT"), 1, "f1" }, { Type("TEXT"), 2, "f2" }, { Type("STR#"), 5, qztest::StringList({ "first list" }) }, { Type("ICON"), 1, "i" } });
		fLast = Open("last.rsrc", { { Type("TEXT"), 1, "l1" }, { Type("TEXT"), 3, "l3" }, { Type("TEXT"), 4, "l4" }, { Type("TEXT"), 5, "l5" }, { Type("STR#"), 5, qztest::StringList({ "one", "", "three" }) } });
		fChain = VRefPtr<VResourceChain>(new VResourceChain, false);
		fChain->AddResFile(fFirst, true);
		fChain->AddResFile(fLast, true);
		fOutside = Open("outside.rsrc", { { Type("TEXT"), 9, "outside" } });
	}
	void TearDown() override
	{
		fChain = nullptr;
		qztest::ResourceFilesTest::TearDown();
	}

	std::string IndString(sLONG inID, sLONG inIndex) const
	{
		unsigned char text[256];
		std::memset(text, 0xEE, sizeof(text));
		fChain->GetIndString(text, inID, inIndex);
		return std::string(reinterpret_cast<char*>(text + 1), text[0]);
	}

	ResFileRefNum fFirst = -1;
	ResFileRefNum fLast = -1;
	ResFileRefNum fOutside = -1;
	VRefPtr<VResourceChain> fChain;
};

TEST_F(ResourceChain, LookupsVisitTheFileAddedLastFirst)
{
	EXPECT_EQ(TextOf(fChain->GetResource(Type("TEXT"), 1)), "l1");
	EXPECT_EQ(TextOf(fChain->GetResource(Type("TEXT"), 2)), "f2");
	EXPECT_EQ(fChain->GetResource(Type("TEXT"), 9), nullptr) << "a file outside the chain is not searched";
	unsigned char name[] = "\x02r2";
	EXPECT_EQ(TextOf(fChain->GetNamedResource(Type("TEXT"), name)), "f2");

	// A file of the chain alone; a file outside it falls back to the chain, or gives nothing.
	EXPECT_EQ(TextOf(fChain->GetFileResource(fFirst, Type("TEXT"), 1)), "f1");
	EXPECT_EQ(fChain->GetFileResource(fFirst, Type("TEXT"), 3), nullptr);
	EXPECT_EQ(TextOf(fChain->GetFileResource(fOutside, Type("TEXT"), 1)), "l1");
	EXPECT_EQ(fChain->GetResourceInFile(fOutside, Type("TEXT"), 9), nullptr);
	EXPECT_EQ(TextOf(fChain->GetResourceInFile(-1, Type("TEXT"), 4)), "l4") << "-1: the file added last";
	// Whatever was current stays current.
	EXPECT_EQ(CurResFile(), fOutside);
}

// Lookups through the chain are remembered; every change of the files or of the handles
// handed out must show in the next lookup.
TEST_F(ResourceChain, LookupsFollowEveryChangeAfterTheyWereRemembered)
{
	struct Case {
		const char* fName;
		std::function<void(Handle inL1)> fChange;
		int16_t fID;
		const char* fExpected; // (null) when none has it
	};
	const Case cases[] = {
		{ "nothing changed", [](Handle) {}, 1, "l1" },
		{ "released", [](Handle inL1) { ReleaseResource(inL1); }, 1, "l1" },
		{ "removed from the file searched first", [this](Handle inL1) {
			 EXPECT_EQ(fChain->RemoveResourceFromFile(fLast, inL1), noErr);
			 DisposeHandle(inL1);
		 },
			1, "f1" },
		{ "renumbered", [](Handle inL1) { SetResInfo(inL1, 60, nullptr); }, 1, "f1" },
		{ "added to the file searched first", [this](Handle) {
			 Handle data = NewHandle(3);
			 std::memcpy(*data, "new", 3);
			 EXPECT_EQ(fChain->AddResourceToFile(fLast, data, Type("TEXT"), 2, nullptr), noErr);
		 },
			2, "new" },
		{ "the file searched first left the chain", [this](Handle) { fChain->RemoveResFile(fLast); }, 1, "f1" },
		{ "a file that had it joined the chain", [this](Handle) { fChain->AddResFile(fOutside, false); }, 9, "outside" },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fName);
		TearDown();
		SetUp();
		Handle l1 = fChain->GetResource(Type("TEXT"), 1);
		ASSERT_EQ(TextOf(l1), "l1");
		ASSERT_EQ(TextOf(fChain->GetResource(Type("TEXT"), 2)), "f2");
		EXPECT_EQ(fChain->GetResource(Type("TEXT"), 9), nullptr);
		c.fChange(l1);
		Handle found = fChain->GetResource(Type("TEXT"), c.fID);
		EXPECT_EQ(TextOf(found), c.fExpected);
		EXPECT_EQ(ResError(), found ? noErr : resNotFound);
	}

	// A detached handle is the caller's: the next lookup loads the resource again.
	Handle l1 = fChain->GetResource(Type("TEXT"), 1);
	DetachResource(l1);
	Handle again = fChain->GetResource(Type("TEXT"), 1);
	EXPECT_NE(again, l1);
	EXPECT_EQ(TextOf(again), "l1");
	DisposeHandle(l1);

	// A remembered answer sets the last error as the lookup did.
	EXPECT_EQ(fChain->GetResource(Type("TEXT"), 8), nullptr);
	EXPECT_EQ(fChain->GetResource(Type("TEXT"), 1), again);
	EXPECT_EQ(ResError(), noErr);
	EXPECT_EQ(fChain->GetResource(Type("TEXT"), 8), nullptr);
	EXPECT_EQ(ResError(), resNotFound);
}

TEST_F(ResourceChain, IndexesAndCountsSumOverTheFiles)
{
	struct Case {
		sLONG fIndex;
		const char* fText;
	};
	// The third resource of 2 + 4 is the third of the file added last; the fifth and sixth
	// come from the first file.
	const Case cases[] = { { 1, "l1" }, { 3, "l4" }, { 4, "l5" }, { 5, "f1" }, { 6, "f2" }, { 7, "(null)" }, { 0, "(null)" } };
	for (const Case& c : cases)
		EXPECT_EQ(TextOf(fChain->GetIndResource(Type("TEXT"), c.fIndex)), c.fText) << c.fIndex;
	EXPECT_EQ(TextOf(fChain->GetFileIndResource(fFirst, Type("TEXT"), 2)), "f2");
	EXPECT_EQ(TextOf(fChain->GetFileIndResource(fOutside, Type("TEXT"), 2)), "l3");

	EXPECT_EQ(fChain->CountResources(Type("TEXT")), 6);
	EXPECT_EQ(fChain->CountFileResources(fFirst, Type("TEXT")), 2);
	EXPECT_EQ(fChain->CountFileResources(fOutside, Type("TEXT")), 6);
	EXPECT_EQ(fChain->CountTypes(), 5) << "counted per file";
	EXPECT_EQ(fChain->CountFileTypes(fLast), 2);

	// Types count from the file added first, unlike resources.
	ResType type = 0;
	fChain->GetIndType(type, 1);
	EXPECT_EQ(type, Type("TEXT"));
	fChain->GetIndType(type, 3);
	EXPECT_EQ(type, Type("ICON"));
	fChain->GetIndType(type, 5);
	EXPECT_EQ(type, Type("STR#"));
	type = 42;
	fChain->GetIndType(type, 6);
	EXPECT_EQ(type, 42u) << "left as it was past the last type";
	fChain->GetFileIndType(fLast, type, 1);
	EXPECT_EQ(type, Type("TEXT"));
	EXPECT_EQ(CurResFile(), fOutside);
}

TEST_F(ResourceChain, StringListsAnswerEmptyOutsideTheirRange)
{
	struct Case {
		sLONG fID;
		sLONG fIndex;
		const char* fText;
	};
	const Case cases[] = {
		{ 5, 1, "one" }, { 5, 2, "" }, { 5, 3, "three" }, // from the file added last
		{ 5, 0, "" }, { 5, 4, "" }, { 5, -1, "" }, // index 0 and count + 1
		{ 6, 1, "" }, // no such list
	};
	for (const Case& c : cases)
		EXPECT_EQ(IndString(c.fID, c.fIndex), c.fText) << c.fID << "," << c.fIndex;

	// A list whose count promises more strings than it holds gives nothing past its end.
	VRefPtr<VResourceChain> damaged(new VResourceChain, false);
	ResFileRefNum cut = Open("cut.rsrc", { { Type("STR#"), 7, std::string("\x00\x03\x02"
																		  "ab\x09"
																		  "c",
																  6) } });
	damaged->AddResFile(cut, true);
	unsigned char text[256];
	damaged->GetIndString(text, 7, 1);
	EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "ab");
	damaged->GetIndString(text, 7, 2);
	EXPECT_EQ(text[0], 0);
	damaged->GetIndString(text, 7, 3);
	EXPECT_EQ(text[0], 0);

	VRefPtr<VResourceChain> empty(new VResourceChain, false);
	text[0] = 9;
	empty->GetIndString(text, 5, 1);
	EXPECT_EQ(text[0], 0);
}

TEST_F(ResourceChain, AddingFilesKeepsEachNumberOnce)
{
	fChain->AddResFile(-1, true);
	fChain->AddResFile(fFirst, false);
	EXPECT_EQ(fChain->GetFiles(), (std::vector<ResFileRefNum>{ fFirst, fLast }));
	bool owned = false;
	EXPECT_TRUE(fChain->IsResFileInChain(fFirst, &owned));
	EXPECT_TRUE(owned) << "the first addition's flag stays";
	EXPECT_FALSE(fChain->IsResFileInChain(fOutside));

	// An empty chain: -1 names no file, and nothing is added.
	VRefPtr<VResourceChain> empty(new VResourceChain, false);
	Handle data = NewHandle(1);
	EXPECT_EQ(empty->GetLastFile(), -1);
	empty->AddResourceToFile(-1, data, Type("TEXT"), 50, nullptr);
	EXPECT_EQ(HomeResFile(data), -1);
	DisposeHandle(data);
}

TEST_F(ResourceChain, EditsGoToTheFileTheyName)
{
	Handle data = NewHandle(2);
	std::memcpy(*data, "ed", 2);
	EXPECT_EQ(fChain->AddResourceToFile(fFirst, data, Type("TEXT"), 77, nullptr), noErr);
	EXPECT_EQ(HomeResFile(data), fFirst);
	EXPECT_EQ(CurResFile(), fOutside);
	sWORD id = 0;
	ResType type = 0;
	unsigned char name[256];
	EXPECT_EQ(fChain->GetResourceInfo(data, &id, type, name), noErr);
	EXPECT_EQ(id, 77);
	EXPECT_EQ(fChain->WriteChangedResource(data), noErr);

	// A file outside the chain takes no edit, and the last error is answered still.
	Handle other = NewHandle(1);
	EXPECT_EQ(fChain->AddResourceToFile(fOutside, other, Type("TEXT"), 78, nullptr), noErr);
	EXPECT_EQ(HomeResFile(other), -1);
	DisposeHandle(other);

	Handle l3 = fChain->GetResource(Type("TEXT"), 3);
	EXPECT_EQ(fChain->RemoveResourceFromFile(-1, l3), noErr);
	DisposeHandle(l3);
	EXPECT_EQ(fChain->GetResource(Type("TEXT"), 3), nullptr);
	Handle f1 = fChain->GetFileResource(fFirst, Type("TEXT"), 1);
	EXPECT_EQ(fChain->MarkChanged(f1), noErr);
	EXPECT_EQ(fChain->ReleaseResource(f1), resAttrErr) << "a changed resource is kept";
}

TEST_F(ResourceChain, OwnedFilesCloseWhenTheyLeaveAndChangesAreWritten)
{
	ResFileRefNum shared = Open("shared.rsrc", { { Type("TEXT"), 1, "shared" } });
	fChain->AddResFile(shared, false);
	Handle added = NewHandle(3);
	std::memcpy(*added, "new", 3);
	ASSERT_EQ(fChain->AddResourceToFile(fFirst, added, Type("TEXT"), 90, nullptr), noErr);
	const int32_t open = EmuCountOpenResFiles();

	fChain->RemoveResFile(fLast);
	EXPECT_EQ(EmuCountOpenResFiles(), open - 1);
	EXPECT_EQ(fChain->GetFiles(), (std::vector<ResFileRefNum>{ fFirst, shared }));
	fChain = nullptr;
	// The owned file closed, the unowned one stays open for its owner.
	EXPECT_EQ(EmuCountOpenResFiles(), open - 2);
	UseResFile(shared);
	EXPECT_EQ(CurResFile(), shared);
	CloseResFile(shared);

	// The addition reached the file before it closed.
	MacResourceFork fork;
	ASSERT_EQ(ReadMacResourceForkFile(fFolder.Path("first.rsrc"), fork), noErr);
	ASSERT_EQ(fork.fResources.size(), 5u);
	EXPECT_EQ(fork.fResources[2].fID, 90) << "after the other resources of its type";
}

TEST_F(ResourceChain, TheLocalizationReadsResourcesThroughTheChain)
{
	std::vector<uBYTE> data;
	EXPECT_TRUE(fChain->GetResourceData(Type("TEXT"), 2, data));
	EXPECT_EQ(std::string(data.begin(), data.end()), "f2");
	VString text;
	EXPECT_TRUE(fChain->GetIndexedString(5, 3, text));
	EXPECT_EQ(text.ToUTF8(), "three");
	EXPECT_FALSE(fChain->GetResourceData(Type("NONE"), 1, data));
	EXPECT_TRUE(data.empty());
}

} // namespace

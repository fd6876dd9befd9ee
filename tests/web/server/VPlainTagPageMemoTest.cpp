// The memo of pages without tags: an answer is found only for the file version and the text
// settings it was made under.

#include "platform/wire/http/IHTTPServerComponent.h"
#include "support/TempFolder.h"
#include "web/server/VPlainTagPageMemo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace ulmo;

namespace {

// A web folder on disk; URL paths are file names in it.
class MemoFolderHost : public IVirtualHost {
public:
	explicit MemoFolderHost(std::string inFolder)
		: fFolder(std::move(inFolder))
	{}
	IHTTPServerProject* GetProject() const override { return nullptr; }
	const VString& GetHostID() const override { return fID; }
	// The native path is the folder with the URL path appended, and no check is made that a file
	// is there. That lets the test ask for a missing page and for a folder.
	bool ResolveURLPath(const VString& inURLPath, std::string& outNativePath) const override
	{
		std::string name = inURLPath.ToUTF8();
		// Refuses a path with two dots anywhere in it, so a plain name such as "a..b" is turned
		// down too. The output path is left as it was in that case.
		if (name.find("..") != std::string::npos)
			return false;
		outNativePath = fFolder + name;
		return true;
	}
	std::string GetWebFolderPath() const override { return fFolder; }

private:
	std::string fFolder;
	VString fID{ "host" };
};

void WriteMemoFile(const fs::path& inPath, const std::string& inText) { std::ofstream(inPath, std::ios::binary) << inText; }

class PlainTagPageMemo : public ::testing::Test {
protected:
	// The memo is one object for the whole process. Entries left behind would be counted by the
	// next test, which expects exact counts.
	void TearDown() override { VPlainTagPageMemo::Get().Clear(); }
	qztest::TempFolder fFolder;
};

TEST_F(PlainTagPageMemo, AnswersFollowTheFileAndTheSettings)
{
	VRefPtr<MemoFolderHost> host(new MemoFolderHost(fFolder.Path("")), false);
	const fs::path file = fFolder.Path("p.shtml");
	WriteMemoFile(file, "<p>a</p>");
	VPlainTagPageMemo& memo = VPlainTagPageMemo::Get();
	const VString url("/p.shtml");
	const VPlainTagPageMemo::TextSettings utf8{ VTC_UTF_8, false };
	VPlainTagPageMemo::Stamp stamp;
	// The stamp describes the file as it is on disk now. The memo is given it together with the
	// answer, and a later lookup passes a fresh stamp to be compared with it.
	ASSERT_TRUE(VPlainTagPageMemo::StampOf(host.Get(), url, stamp));
	memo.Remember(host->GetHostID(), url, stamp, utf8, { "<p>a</p>", "text/html; charset=UTF-8" });

	VPlainTagPageMemo::Answer answer;
	VPlainTagPageMemo::Stamp now;
	ASSERT_TRUE(VPlainTagPageMemo::StampOf(host.Get(), url, now));
	ASSERT_TRUE(memo.Find(host->GetHostID(), url, now, utf8, answer));
	EXPECT_EQ(answer.fBytes, "<p>a</p>");
	EXPECT_EQ(answer.fContentType, "text/html; charset=UTF-8");
	EXPECT_FALSE(memo.Find(VString("other host"), url, now, utf8, answer));
	// The order of this lookup and the next matters: this one fails because of the settings, and
	// the next fails although its settings are those the answer was stored under.
	EXPECT_FALSE(memo.Find(host->GetHostID(), url, now, { VTC_UTF_8, true }, answer)) << "other settings";
	EXPECT_FALSE(memo.Find(host->GetHostID(), url, now, utf8, answer)) << "the entry went with the other settings";

	// Stored again because the lookups above removed the entry. Without it the next miss would say
	// nothing about the file's time.
	memo.Remember(host->GetHostID(), url, stamp, utf8, { "<p>a</p>", "text/html" });
	WriteMemoFile(file, "<p>b</p>");
	// Both texts have 8 bytes, so only the time can tell them apart. It is moved by 3 seconds
	// because two writes close together may get the same time from the file system.
	fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(3));
	ASSERT_TRUE(VPlainTagPageMemo::StampOf(host.Get(), url, now));
	EXPECT_FALSE(memo.Find(host->GetHostID(), url, now, utf8, answer)) << "same size, another time";
	memo.Remember(host->GetHostID(), url, now, utf8, { "<p>b</p>", "text/html" });
	const auto time = fs::last_write_time(file);
	// The reverse case: the text grows from 8 to 9 bytes and the saved time is put back, so only
	// the size differs from the remembered stamp.
	WriteMemoFile(file, "<p>bb</p>");
	fs::last_write_time(file, time);
	ASSERT_TRUE(VPlainTagPageMemo::StampOf(host.Get(), url, now));
	EXPECT_FALSE(memo.Find(host->GetHostID(), url, now, utf8, answer)) << "same time, another size";

	fs::create_directory(fFolder.Path("dir.shtml"));
	EXPECT_FALSE(VPlainTagPageMemo::StampOf(host.Get(), VString("/dir.shtml"), now)) << "a folder";
	EXPECT_FALSE(VPlainTagPageMemo::StampOf(host.Get(), VString("/missing.shtml"), now));
}

TEST_F(PlainTagPageMemo, StaysBounded)
{
	VPlainTagPageMemo& memo = VPlainTagPageMemo::Get();
	// No such file is needed, as the memo only compares the stamps it is handed.
	const VPlainTagPageMemo::Stamp stamp{ "/x", 1, 1 };
	for (size_t i = 0; i < VPlainTagPageMemo::kMostEntries; ++i)
		memo.Remember(VString("h"), VString(("/" + std::to_string(i)).c_str()), stamp, {}, { "x", "text/html" });
	EXPECT_EQ(memo.Count(), VPlainTagPageMemo::kMostEntries);
	memo.Remember(VString("h"), VString("/0"), stamp, {}, { "y", "text/html" });
	EXPECT_EQ(memo.Count(), VPlainTagPageMemo::kMostEntries) << "a known page replaces its entry";
	// One key more than the bound empties the memo first and then stores the newcomer, hence a
	// count of 1.
	memo.Remember(VString("h"), VString("/new"), stamp, {}, { "x", "text/html" });
	EXPECT_EQ(memo.Count(), 1u) << "a full memo starts again";
	memo.Remember(VString("h"), VString("/big"), stamp, {}, { std::string(VPlainTagPageMemo::kMostBytes + 1, 'x'), "text/html" });
	VPlainTagPageMemo::Answer answer;
	EXPECT_FALSE(memo.Find(VString("h"), VString("/big"), stamp, {}, answer)) << "too large to keep";

	// The answers together stay within their bound too, an answer replaced counting once.
	memo.Clear();
	const size_t share = VPlainTagPageMemo::kMostBytes;
	// The number of largest allowed answers that fit in the total. The division rounds down, so
	// less than one share stays free and a further answer of that size must overflow.
	const size_t fit = VPlainTagPageMemo::kMostTotalBytes / share;
	// The second round stores the same keys again. If the bytes of a replaced answer were not
	// taken off, the total would pass its bound in this round and the count below would be lower.
	for (int round = 0; round < 2; ++round)
		for (size_t i = 0; i < fit; ++i)
			memo.Remember(VString("h"), VString(("/" + std::to_string(i)).c_str()), stamp, {}, { std::string(share, 'x'), "text/html" });
	EXPECT_EQ(memo.Count(), fit);
	memo.Remember(VString("h"), VString("/one more"), stamp, {}, { std::string(share, 'x'), "text/html" });
	EXPECT_EQ(memo.Count(), 1u);
	// The answer that caused the overflow is itself kept.
	EXPECT_TRUE(memo.Find(VString("h"), VString("/one more"), stamp, {}, answer));
}

} // namespace

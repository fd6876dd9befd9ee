// Print previews: job folders taken in turn from the counter file and emptied without
// following links, document names made safe as file names, a written preview renamed to PDF
// and handed to the desktop's opener.

#include "printing/PrintRecords.h"
#include "printing/VPrintPreviewMgr.h"

#include "platform/paint/print/VPrintSettings.h"

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>

using namespace ulmo;
using namespace qztest;

namespace fs = std::filesystem;

// Ten turns are taken against nine folders, so the last one comes back to folder 1, which was
// given a leftover file on its first turn. The order of the names and the disappearance of that
// file are checked together.
TEST(PrintPreview, JobFoldersCycleOneToNineAndAreEmptiedForTheirNextTurn)
{
	TempFolder folder("qz-preview");
	VPrintPreviewMgr previews(folder.Path("root"));
	std::vector<std::string> taken;
	for (int i = 0; i < 10; ++i) {
		const std::string job = previews.TakeNextJobFolder();
		ASSERT_FALSE(job.empty());
		taken.push_back(fs::path(job).filename().string());
		// The temporary stream closes at the end of its statement, so the file is on disk long
		// before folder 1 comes round again on the tenth turn.
		if (i == 0)
			std::ofstream(fs::path(job) / "old.pdf") << "old";
	}
	const std::vector<std::string> expected = { "1", "2", "3", "4", "5", "6", "7", "8", "9", "1" };
	EXPECT_EQ(taken, expected);
	EXPECT_FALSE(fs::exists(folder.Path("root/1/old.pdf"))) << "the reused folder is emptied";
	struct stat info {};
	ASSERT_EQ(::stat(folder.Path("root").c_str(), &info), 0);
	// The mask 0777 drops the file type bits that st_mode also carries; 0700 then means no access
	// for group and others.
	EXPECT_EQ(info.st_mode & 0777, 0700u) << "previews are the user's alone";
}

// The stored byte is the number of the folder taken last: 4 leads to 5, while 9 wraps round to 1.
// A missing file, 0 and 200 lead to 1 as well. Each case has its own temporary folder, so no
// counter carries over to the next.
TEST(PrintPreview, ACounterOutsideItsRangeStartsAgain)
{
	struct Case {
		int fStored; // -1: no counter file
		std::string fWant;
	};
	for (const Case& c : { Case{ -1, "1" }, Case{ 0, "1" }, Case{ 9, "1" }, Case{ 200, "1" }, Case{ 4, "5" } }) {
		TempFolder folder("qz-preview");
		fs::create_directories(folder.Path("root"));
		// The counter is one raw byte, not a digit in text, hence binary mode and put(). The byte
		// for 200 is the same whether char is signed or not.
		if (c.fStored >= 0)
			std::ofstream(folder.Path("root/current.dat"), std::ios::binary).put(char(c.fStored));
		VPrintPreviewMgr previews(folder.Path("root"));
		EXPECT_EQ(fs::path(previews.TakeNextJobFolder()).filename().string(), c.fWant) << c.fStored;
	}
}

// Two links are tried: one inside a job folder that is about to be emptied, and one standing where
// a job folder should be. Both point to the same folder, whose file has to survive both turns.
TEST(PrintPreview, EmptyingAFolderFollowsNoLinks)
{
	TempFolder folder("qz-preview");
	fs::create_directories(folder.Path("keep"));
	std::ofstream(folder.Path("keep/precious.txt")) << "mine";
	fs::create_directories(folder.Path("root/1"));
	fs::create_directory_symlink(folder.Path("keep"), folder.Path("root/1/link"));
	// A counter of 9 makes folder 1 the next one, which is where the link was planted.
	std::ofstream(folder.Path("root/current.dat"), std::ios::binary).put(char(9));
	VPrintPreviewMgr previews(folder.Path("root"));
	EXPECT_EQ(previews.TakeNextJobFolder(), folder.Path("root/1"));
	// symlink_status looks at the link itself. Plain exists(path) would follow it and could not
	// tell a removed link from one whose target is gone.
	EXPECT_FALSE(fs::exists(fs::symlink_status(folder.Path("root/1/link"))));
	EXPECT_TRUE(fs::exists(folder.Path("keep/precious.txt"))) << "the link's target stays";

	// A link in place of the job folder itself is dropped, its target left.
	fs::remove_all(folder.Path("root/2"));
	// The turn before left the counter at 1, so folder 2 is next. Its name had to be cleared
	// first, as a link cannot be created over an existing entry.
	fs::create_directory_symlink(folder.Path("keep"), folder.Path("root/2"));
	EXPECT_EQ(previews.TakeNextJobFolder(), folder.Path("root/2"));
	EXPECT_FALSE(fs::is_symlink(folder.Path("root/2")));
	EXPECT_TRUE(fs::exists(folder.Path("keep/precious.txt")));
}

// Characters that are awkward in file names become one space each, control characters are dropped,
// and a name with nothing usable left becomes "Preview".
TEST(PrintPreview, DocumentNamesBecomeSafeFileNames)
{
	struct Case {
		std::string fName, fWant;
	};
	// In the first case the slash and the colon give one space each, and with the space already
	// after the colon two stand before "draft". The third needs its length of 14 spelled out,
	// since the zero would otherwise end the literal. The limit is 200 bytes: 199 letters and a
	// two-byte character make 201, and a cut at 200 would split that character, so it goes whole.
	const Case cases[] = {
		{ "Invoice 2027/01: draft", "Invoice 2027 01  draft" },
		{ "a\\b*c?d\"e<f>g|h", "a b c d e f g h" },
		{ std::string("tab\there\nnul\0x", 14), "tabherenulx" },
		{ "..", "Preview" },
		{ "", "Preview" },
		{ std::string(250, 'x'), std::string(200, 'x') },
		{ std::string(199, 'x') + "\xC3\xA9", std::string(199, 'x') }, // not cut inside a character
	};
	for (const Case& c : cases)
		EXPECT_EQ(VPrintPreviewMgr::CleanDocumentName(VString(std::string_view(c.fName))), c.fWant) << c.fName;
}

// Follows one preview from opening to the desktop's opener, with PATH deciding whether a viewer is
// found. PATH belongs to the whole process, so its old value is put back once the preview is
// closed.
TEST(PrintPreview, AWrittenPreviewOpensAsPDF)
{
	TempFolder folder("qz-preview");
	VPrintPreviewMgr previews(folder.Path("root"));
	// Copied into a string at once, because the pointer from getenv may not outlive the setenv
	// calls below.
	const std::string path0 = std::getenv("PATH") ? std::getenv("PATH") : "";
	// The bin folder does not exist yet, so a search along this PATH finds no opener, whatever the
	// machine has installed.
	setenv("PATH", folder.Path("bin").c_str(), 1);
	EXPECT_FALSE(VPrintPreviewMgr::IsViewerInstalled());
	VString path;
	EXPECT_FALSE(previews.OpenPreviewDocument(VString("Report"), path)) << "no viewer: no preview";
	EXPECT_TRUE(path.IsEmpty());
	EXPECT_FALSE(previews.IsActive());

	// An opener that records what it is given, first on PATH.
	fs::create_directories(folder.Path("bin"));
	const std::string opener = folder.Path("bin/xdg-open");
	std::ofstream(opener) << "#!/bin/sh\necho \"$1\" > " << Quote(folder.Path("opened.txt")) << "\n";
	// The execute bit is what makes the script count as a program on PATH.
	fs::permissions(opener, fs::perms::owner_all);
	// The test's folder comes first, so its xdg-open is found before a real one and no viewer
	// window opens during the tests.
	setenv("PATH", (folder.Path("bin") + ":" + path0).c_str(), 1);
	EXPECT_TRUE(VPrintPreviewMgr::IsViewerInstalled());
	VString writer;
	ASSERT_TRUE(VPrintPreviewMgr::FindXPSPrinter(&writer));
	EXPECT_EQ(writer, VPrinter::GetDocumentWriter()->GetName());
	ASSERT_TRUE(previews.OpenPreviewDocument(VString("Report: May"), path));
	ASSERT_FALSE(path.IsEmpty());
	EXPECT_TRUE(previews.IsActive());
	const fs::path written(path.ToUTF8());
	EXPECT_EQ(written.filename().string(), "Report  May.QzPreview");
	// The file lies two levels below the job folder: root/1, then a folder of its own, then the
	// document. Two parent_path steps lead back to root/1.
	EXPECT_EQ(written.parent_path().parent_path().string(), folder.Path("root/1")) << "a folder of its own in the job folder";
	// The test takes the place of the print writer here. The file has to exist before the close
	// below, which renames it.
	std::ofstream(written) << "%PDF-1.4\n";
	previews.ClosePreviewDocument(true);
	setenv("PATH", path0.c_str(), 1);
	EXPECT_FALSE(previews.IsActive());
	fs::path shown = written;
	shown.replace_extension(".pdf");
	EXPECT_TRUE(fs::exists(shown));
	EXPECT_FALSE(fs::exists(written));
	// The opener runs on its own; give it a moment to write.
	std::string opened;
	// Waits for at most 50 times 100 ms, about five seconds, and stops as soon as the file has
	// content.
	for (int i = 0; i < 50 && opened.empty(); ++i) {
		opened = ReadFile(folder.Path("opened.txt"));
		if (opened.empty())
			::usleep(100000);
	}
	// The opener gets the name in percent-encoded form, so the two spaces arrive as %20%20. Just
	// the end is compared, as the start depends on the temporary folder.
	EXPECT_NE(opened.find("Report%20%20May.pdf"), std::string::npos) << opened;

	// The path still carries the .QzPreview name, which the close renamed away. A result other
	// than 0 stands for failure.
	EXPECT_NE(previews.ShowPreview(path), 0) << "a preview that is gone is not shown";
}

// The rectangles are fixed when the preview opens. Until it closes, changes to the current record
// do not show through; afterwards the record's own rectangles are given again.
TEST(PrintPreview, APreviewKeepsTheRectanglesItStartedWith)
{
	TempFolder folder("qz-preview");
	VPrintPreviewMgr previews(folder.Path("root"));
	const std::string path0 = std::getenv("PATH") ? std::getenv("PATH") : "";
	fs::create_directories(folder.Path("bin"));
	std::ofstream(folder.Path("bin/xdg-open")) << "#!/bin/sh\n";
	fs::permissions(folder.Path("bin/xdg-open"), fs::perms::owner_all);
	setenv("PATH", (folder.Path("bin") + ":" + path0).c_str(), 1);

	// The current record is shared by the whole process, so its bytes are kept here and written
	// back at the end for the tests that follow.
	std::vector<uBYTE> saved(kPrintRecordSize);
	std::memcpy(saved.data(), *GetCurrentPrintRecord(), kPrintRecordSize);
	// A paper whose corner lies above and left of the page, as older records have it.
	auto setRects = [](int16_t inPaperTop, int16_t inPaperLeft, int16_t inBottom, int16_t inRight) {
		// Starts from the current record's bytes, so that nothing but the two rectangles changes.
		std::vector<uBYTE> record(kPrintRecordSize);
		std::memcpy(record.data(), *GetCurrentPrintRecord(), kPrintRecordSize);
		// The order is top, left, bottom, right. The paper reaches 18 units past the page at the
		// bottom and the right: a page of 800 by 560 gives a paper edge at 818 and 578.
		const int16_t page[4] = { 0, 0, inBottom, inRight }, paper[4] = { inPaperTop, inPaperLeft, int16_t(inBottom + 18), int16_t(inRight + 18) };
		for (size_t i = 0; i < 4; ++i) {
			WritePrintRecordWord(record.data(), kPrintRecordPageRect + 2 * i, page[i]);
			WritePrintRecordWord(record.data(), kPrintRecordPaperRect + 2 * i, paper[i]);
		}
		// A failed ASSERT leaves just this lambda, which has to return void for it; the test
		// itself would go on.
		ASSERT_TRUE(SetCurrentPrintRecordBytes(record.data(), false));
	};
	setRects(-18, -12, 800, 560);
	EXPECT_EQ(previews.GetPageRect(GetCurrentPrintRecord()), (MacRect{ 0, 0, 800, 560 })) << "no preview: the record's";

	VString path;
	ASSERT_TRUE(previews.OpenPreviewDocument(VString("Rects"), path));
	setRects(0, 0, 400, 300); // a method changes the record meanwhile
	// The paper started as -18, -12, 818, 578. Adding 18 down and 12 across brings its corner to
	// 0, 0 and gives 836 and 590; the page moves by the same amount, from 0, 0, 800, 560 to 18,
	// 12, 818, 572.
	EXPECT_EQ(previews.GetPaperRect(GetCurrentPrintRecord()), (MacRect{ 0, 0, 836, 590 })) << "moved to the paper's corner";
	EXPECT_EQ(previews.GetPageRect(GetCurrentPrintRecord()), (MacRect{ 18, 12, 818, 572 }));
	previews.ClosePreviewDocument(false);
	EXPECT_EQ(previews.GetPageRect(GetCurrentPrintRecord()), (MacRect{ 0, 0, 400, 300 }));
	EXPECT_FALSE(fs::exists(fs::path(path.ToUTF8()).replace_extension(".pdf"))) << "not shown";
	previews.ClosePreviewDocument(true); // nothing started: nothing happens

	setenv("PATH", path0.c_str(), 1);
	ASSERT_TRUE(SetCurrentPrintRecordBytes(saved.data(), false));
}

// One manager is prepared twice, first with a root that can be made and then with one that cannot.
// The second time has to undo the first, not leave the earlier root in use.
TEST(PrintPreview, PreparingMakesTheRootOrLeavesPreviewsOff)
{
	TempFolder folder("qz-preview");
	const std::string path0 = std::getenv("PATH") ? std::getenv("PATH") : "";
	fs::create_directories(folder.Path("bin"));
	std::ofstream(folder.Path("bin/xdg-open")) << "#!/bin/sh\n";
	fs::permissions(folder.Path("bin/xdg-open"), fs::perms::owner_all);
	setenv("PATH", (folder.Path("bin") + ":" + path0).c_str(), 1);

	// Prepared: the root and its missing parents are made at once, the user's alone.
	VPrintPreviewMgr previews(std::string{});
	const std::string root = folder.Path("cache/qz/App/PrintPreview");
	ASSERT_TRUE(previews.InitPrintPreview(root));
	EXPECT_EQ(previews.GetRoot(), root);
	struct stat info {};
	ASSERT_EQ(::stat(root.c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 0777, 0700u);
	VString path;
	ASSERT_TRUE(previews.OpenPreviewDocument(VString("First"), path));
	EXPECT_EQ(fs::path(path.ToUTF8()).parent_path().parent_path().string(), root + "/1");

	// Prepared again over a root that cannot be made: the started preview is dropped and none opens.
	std::ofstream(folder.Path("blocked")) << "a file in the way";
	// A plain file cannot hold a folder, so making the root fails. The preview "First" is still
	// open at this point, which is why IsActive is checked next.
	EXPECT_FALSE(previews.InitPrintPreview(folder.Path("blocked/PrintPreview")));
	EXPECT_FALSE(previews.IsActive());
	EXPECT_TRUE(previews.GetRoot().empty());
	EXPECT_TRUE(previews.TakeNextJobFolder().empty());
	EXPECT_FALSE(previews.OpenPreviewDocument(VString("Second"), path));
	// path still held the first preview's file, so the refused call has to clear it.
	EXPECT_TRUE(path.IsEmpty());
	EXPECT_FALSE(previews.InitPrintPreview(std::string{})) << "no root: not prepared";
	setenv("PATH", path0.c_str(), 1);
}

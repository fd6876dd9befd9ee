// Report areas: the factory's IDs, documents kept in files replaced whole, destinations and
// the cell selection.

#include "printing/quickreport/VQRController.h"
#include "QRFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// The path depends only on the process ID, so two Folder objects alive at once in one process
// would share a directory, and the first one destroyed would empty it for both.
struct Folder {
	Folder()
		: fPath(std::filesystem::temp_directory_path() / ("qr_controller_" + std::to_string(::getpid())))
	{
		std::filesystem::create_directories(fPath);
	}
	~Folder() { std::filesystem::remove_all(fPath); }
	std::vector<std::string> Names() const
	{
		std::vector<std::string> names;
		for (const auto& entry : std::filesystem::directory_iterator(fPath))
			names.push_back(entry.path().filename().string());
		// A directory iterator promises no order; sorting lets the tests compare against a fixed
		// list.
		std::sort(names.begin(), names.end());
		return names;
	}
	std::filesystem::path fPath;
};

} // namespace

TEST(QRControllerFactory, HandsOutAreaIDsFrom0x70000001)
{
	// The counter is shared by the process, so without the reset the expected IDs would depend on
	// which tests ran before.
	VQRControllerFactory::ResetAreaCounter();
	VQRControllerFactory factory;
	const int32_t first = factory.NewController();
	EXPECT_EQ(first, 0x70000001);
	EXPECT_EQ(factory.NewController(), 0x70000002);
	ASSERT_NE(factory.FindController(first), nullptr);
	EXPECT_EQ(factory.FindController(first)->GetAreaID(), first);
	factory.DeleteController(first);
	// Deleting an ID that was never handed out has no effect: the count below drops only for the
	// first controller.
	factory.DeleteController(12345);
	EXPECT_EQ(factory.FindController(first), nullptr);
	EXPECT_EQ(factory.Count(), 1u);
	VQRControllerFactory other;
	EXPECT_EQ(other.NewController(), 0x70000003); // one counter for the process
}

TEST(QRController, SavesThroughATemporaryFileAndReadsItBack)
{
	QRTestDatabase database;
	Folder folder;
	VQRControllerFactory factory(&database);
	VQRController& controller = *factory.FindController(factory.NewController());
	VQRDocument& document = controller.GetDocument();
	document.InsertColumn(0, "City");
	document.InsertColumn(1, "Amount");
	document.SetSortOrder({ 1 });
	const std::string path = (folder.fPath / "people.qzqr").string();
	EXPECT_FALSE(controller.SaveDocument()); // no path yet
	ASSERT_TRUE(controller.SaveDocumentAs(path));
	EXPECT_FALSE(document.IsModified());
	// Finding a single name shows that the temporary file is gone once the save has succeeded.
	EXPECT_EQ(folder.Names(), (std::vector<std::string>{ "people.qzqr" }));
	document.DeleteColumn(0);
	ASSERT_TRUE(controller.SaveDocument());
	EXPECT_EQ(folder.Names(), (std::vector<std::string>{ "people.qzqr" }));
	// Reading the file back proves that the second save replaced its contents: the older file
	// would bring two columns back instead of one.
	controller.OpenDocument(path);
	EXPECT_EQ(document.CountColumns(), 1);
	// A folder that cannot take the file leaves the old path and no temporary file.
	EXPECT_FALSE(controller.SaveDocumentAs((folder.fPath / "missing" / "x.qzqr").string()));
	EXPECT_EQ(document.fFilePath, path);
	EXPECT_EQ(folder.Names(), (std::vector<std::string>{ "people.qzqr" }));
}

TEST(QRController, AFailedOpenEmptiesTheDocumentAndKeepsItsPath)
{
	QRTestDatabase database;
	Folder folder;
	VQRControllerFactory factory(&database);
	VQRController& controller = *factory.FindController(factory.NewController());
	controller.GetDocument().InsertColumn(0, "City");
	const std::string good = (folder.fPath / "good.qzqr").string();
	// This save also gives the document its path, which the failed open below must leave alone.
	ASSERT_TRUE(controller.SaveDocumentAs(good));
	const std::string bad = (folder.fPath / "bad.qzqr").string();
	{
		std::ofstream file(bad, std::ios::binary);
		file << "\x80\x1A\x00\x02garbage";
	}
	controller.OpenDocument("bad.qzqr", folder.fPath.string());
	EXPECT_EQ(controller.GetDocument().CountColumns(), 0);
	EXPECT_EQ(controller.GetDocument().fFilePath, good);
	controller.OpenDocument("good.qzqr", folder.fPath.string());
	EXPECT_EQ(controller.GetDocument().CountColumns(), 1);
	// A missing file is treated differently from an unreadable one: the document keeps the column
	// it had, where the bad file emptied it.
	controller.OpenDocument("absent.qzqr", folder.fPath.string());
	EXPECT_EQ(controller.GetDocument().CountColumns(), 1);
}

TEST(QRController, Destinations)
{
	QRTestDatabase database;
	VQRControllerFactory factory(&database);
	VQRController& controller = *factory.FindController(factory.NewController());
	VQRDocument& document = controller.GetDocument();
	// Each case gives the kind asked for, whether it is accepted, and the kind code of the
	// settings afterwards. The order counts: refused kinds leave the settings untouched, so 4 and
	// 9 still find the preview set by the case for 1.
	struct Case {
		int32_t fKind;
		bool fTaken;
		int32_t fSettings;
	} const cases[] = { { 2, true, kQROutputTextFile }, { 3, true, kQROutputHtmlFile }, { 0, true, kQROutputPrinter }, { 1, true, kQROutputPrinter }, { 4, false, kQROutputPrinter }, { 9, false, kQROutputPrinter } };
	for (const Case& c : cases) {
		EXPECT_EQ(controller.SetDestination(c.fKind, "out"), c.fTaken) << c.fKind;
		EXPECT_EQ(document.GetOutputSettings()->GetKindCode(), c.fSettings) << c.fKind;
		// The preview is kept under the printer's kind, as its file keeps it.
		EXPECT_EQ(dynamic_cast<const VQROutput_PrinterPreview::Settings*>(document.GetOutputSettings()) != nullptr, c.fKind == 1 || (!c.fTaken && c.fKind > 1)) << c.fKind;
	}
	controller.SetDestination(3, "page.html");
	controller.SetHtmlTemplate("");
	// The cast gives null for settings of another type, so it is asserted before use. The path
	// check shows that setting the template doesn't disturb the destination.
	const auto* html = dynamic_cast<const VQROutput_HtmlFile::Settings*>(document.GetOutputSettings());
	ASSERT_NE(html, nullptr);
	EXPECT_EQ(html->fTemplate, kQRDefaultHtmlTemplate);
	EXPECT_EQ(html->fPath, "page.html");
}

TEST(QRControllerSelection, RangesAndRowSelectors)
{
	QRTestDatabase database;
	VQRControllerFactory factory(&database);
	VQRController& controller = *factory.FindController(factory.NewController());
	VQRDocument& document = controller.GetDocument();
	controller.SetSelectionListener(nullptr);
	document.InsertColumn(0, "City");
	document.InsertColumn(1, "Name");
	document.SetSortOrder({ 1 });
	VQRControllerSelection& selection = controller.GetSelection();
	// Title, detail, one subtotal row for the single sorted column, and grand total make four.
	// Without the sort order there would be no subtotal row.
	EXPECT_EQ(selection.GetRowCount(), 4);
	// Rows count from 1, hence the row - 1 below. The plain 1 is the selector of the subtotal row,
	// between the named ones.
	const int16_t selectors[] = { kQRTitleRow, kQRDetailRow, 1, kQRGrandTotalRow };
	for (int32_t row = 1; row <= 4; ++row)
		EXPECT_EQ(selection.GetRowSelector(row), selectors[row - 1]) << row;
	// The arguments are first and last column, then first and last row. All zeros select the whole
	// grid, here 2 columns by 4 rows, which gives the 8 cells visited below.
	selection.SetRange(0, 0, 0, 0);
	EXPECT_TRUE(selection.IsValid());
	EXPECT_EQ(selection.fLastColumn, 2);
	std::vector<std::pair<int32_t, int16_t>> cells;
	controller.ForEachSelectedCell([&](int32_t inColumn, int16_t inSelector) { cells.emplace_back(inColumn, inSelector); });
	EXPECT_EQ(cells.size(), 8u);
	// Column 3 doesn't exist in a report of two columns; the range is stored all the same and
	// merely reported as invalid.
	selection.SetRange(2, 3, 1, 1);
	EXPECT_FALSE(selection.IsValid());
	selection.SetRange(2, 2, 1, 2);
	EXPECT_TRUE(selection.IsValid());
	// The selection is neither clipped nor cleared when columns go. It stays on column 2 and is
	// judged against the document as it stands, so it fails with one column left and holds again
	// once a second is inserted.
	document.DeleteColumn(0);
	EXPECT_FALSE(selection.IsValid());
	document.InsertColumn(1, "Amount");
	EXPECT_TRUE(selection.IsValid());
	EXPECT_EQ(selection.fFirstColumn, 2);
}

TEST(QRController, AreaOptions)
{
	VQRControllerFactory factory;
	VQRController& controller = *factory.FindController(factory.NewController());
	// The loop reads one entry for each index below kQRAreaOptionCount, so this table must grow
	// with that constant.
	const int32_t initial[] = { 1, 1, 1, 1, 1, 1, 0, 0, 0 };
	for (int32_t i = 0; i < kQRAreaOptionCount; ++i)
		EXPECT_EQ(controller.GetAreaOption(i), initial[i]) << i;
	controller.SetAreaOption(7, 5);
	EXPECT_EQ(controller.GetAreaOption(7), 5);
	// An index beyond the options reads as 0 rather than failing.
	EXPECT_EQ(controller.GetAreaOption(12), 0);
}

TEST(QRController, AFileDestinationWithoutAPathAsksForOneAndKeepsIt)
{
	// The save dialog: what it was asked, and the path it answers (empty: cancelled).
	struct Dialog final : IQRPathDialog {
		std::string AskSavePath(const std::string& inName, const std::string& inKind) override
		{
			// Name and kind are joined into one string, so the final comparison checks both, along
			// with the number and order of the questions.
			fAsked.push_back(inName + " " + inKind);
			return fAnswer;
		}
		std::vector<std::string> fAsked;
		std::string fAnswer;
	} dialog;
	// The dialog is declared before the installer and so is destroyed after it; the slot is given
	// a pointer to a local object.
	const ulmo::StServiceInstaller<IQRPathDialog> installed(QRPathDialogSlot(), &dialog);
	Folder folder;
	QRTestDatabase database;
	AddPeople(database);
	VQRControllerFactory factory(&database);
	VQRController& controller = *factory.FindController(factory.NewController());
	(void)controller.SetMasterTable(1);
	controller.InsertColumn(0, "Name");

	ASSERT_TRUE(controller.SetDestination(kQRDestinationTextFile, ""));
	EXPECT_FALSE(controller.RunReport()) << "a cancelled dialog starts no run";
	EXPECT_TRUE(folder.Names().empty());
	// Cancelling is not remembered: the next run asks again and now gets an answer.
	dialog.fAnswer = (folder.fPath / "chosen.txt").string();
	EXPECT_TRUE(controller.RunReport());
	EXPECT_TRUE(controller.RunReport()) << "the chosen path is kept";
	// Setting a destination anew drops the path kept for the text file, so the HTML run asks for
	// its own.
	ASSERT_TRUE(controller.SetDestination(kQRDestinationHtmlFile, ""));
	dialog.fAnswer = (folder.fPath / "chosen.html").string();
	EXPECT_TRUE(controller.RunReport());
	EXPECT_EQ(folder.Names(), (std::vector<std::string> { "chosen.html", "chosen.txt" }));
	// Four runs lead to three questions: the cancelled one, the one answered for text, none for
	// the repeated run, and one for HTML. The suggested extension and the kind follow the
	// destination.
	EXPECT_EQ(dialog.fAsked, (std::vector<std::string> { "My Report.txt public.plain-text", "My Report.txt public.plain-text", "My Report.html public.html" }));
	// A path given is no question.
	ASSERT_TRUE(controller.SetDestination(kQRDestinationTextFile, (folder.fPath / "given.txt").string()));
	EXPECT_TRUE(controller.RunReport());
	// The count stays at 3 because this run had its path from the start.
	EXPECT_EQ(dialog.fAsked.size(), 3u);
}

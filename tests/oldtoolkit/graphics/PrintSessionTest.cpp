#include "oldtoolkit/graphics/VPrintSession.h"
#include "printing/PrintDialogs.h"
#include "printing/PrintRecords.h"
#include "printing/VQzPrintManager_Legacy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace oldulmo;

namespace {

// A session's stored record, in a byte order.
std::vector<uint8_t> Stored(const VPrintSession_Root& inSession, int16_t inOrder)
{
	VHandle handle = nullptr;
	VHandleStream stream(&handle);
	stream.SetByteOrder(kByteOrderUnchanged, inOrder);
	EXPECT_EQ(stream.OpenWriting(), 0);
	EXPECT_EQ(inSession.WriteToStream(stream), 0);
	stream.CloseWriting();
	std::vector<uint8_t> bytes(*handle, *handle + gMemoryMgr.GetHandleSize(handle));
	gMemoryMgr.DisposeHandle(handle);
	return bytes;
}

VError16 Read(VPrintSession_Root& ioSession, const std::vector<uint8_t>& inBytes, int16_t inOrder = kByteOrderLittle)
{
	VPtrStream stream(inBytes.data(), int32_t(inBytes.size()));
	stream.SetByteOrder(kByteOrderUnchanged, inOrder);
	stream.OpenReading();
	return ioSession.ReadSettings(stream);
}

std::string FileText(const std::filesystem::path& inPath)
{
	std::ifstream file(inPath, std::ios::binary);
	std::stringstream text;
	text << file.rdbuf();
	return text.str();
}

} // namespace

TEST(PrintSessionTest, DefaultsAreTheDevicesPaperWithFiveMillimetreMargins)
{
	VPrintSession session;
	PrintSettingsRecord settings;
	session.GetSettings(settings);
	EXPECT_EQ(settings.paperKind, 9);
	EXPECT_EQ(settings.paperWidth, 21000);
	EXPECT_EQ(settings.paperHeight, 29700);
	EXPECT_EQ(settings.resolutionX, 72);
	// The next multiple of 5 mm strictly above the minimum (none on a PDF page).
	EXPECT_EQ(settings.marginLeft, 500);
	EXPECT_EQ(settings.marginBottom, 500);
	EXPECT_EQ(session.GetCopies(), 1);

	session.SetLandscape(true);
	int32_t width, height;
	session.GetPaperSize(width, height);
	EXPECT_EQ(width, 29700);
	EXPECT_EQ(height, 21000);
	EXPECT_EQ(session.GetDeviceMode().GetShort(VDeviceMode::kOrientationAt), 2);
}

TEST(PrintSessionTest, ScalingDividesEveryLengthAndBackAgain)
{
	VPrintSession session;
	session.SetMargins(1001, 2000, 3000, 4000);
	session.SetScale(50);
	int32_t width, height, left, top, right, bottom;
	session.GetPaperSize(width, height);
	session.GetMargins(left, top, right, bottom);
	EXPECT_EQ(width, 42000);
	EXPECT_EQ(height, 59400);
	EXPECT_EQ(left, 2002);
	EXPECT_EQ(bottom, 8000);
	session.GetScaledPaperSize(width, height);
	EXPECT_EQ(width, 21000) << "the paper itself";
	session.GetScaledMargins(left, top, right, bottom);
	EXPECT_EQ(left, 1001);
	session.SetScale(100);
	session.GetMargins(left, top, right, bottom);
	EXPECT_EQ(left, 1001);
	EXPECT_EQ(top, 2000);
	session.SetScale(0);
	EXPECT_EQ(session.GetScale(), 100);
}

TEST(PrintSessionTest, StoredRecordsReadBackTheSameInEitherByteOrder)
{
	VPrintSession session;
	session.SetLandscape(true);
	session.SetScale(80);
	session.SetMargins(1200, 1300, 1400, 1500);
	session.SetCopies(3);
	PrintSettingsRecord written;
	session.GetSettings(written);

	for (const int16_t order : { kByteOrderBig, kByteOrderLittle }) {
		const std::vector<uint8_t> bytes = Stored(session, order);
		ASSERT_GE(bytes.size(), 8u);
		const std::string head(bytes.begin(), bytes.begin() + 4);
		EXPECT_EQ(head, order == kByteOrderBig ? "XPRI" : "IRPX");
		// Read in the same order and in the other: the tag tells.
		for (const int16_t readOrder : { kByteOrderBig, kByteOrderLittle }) {
			VPrintSession reader;
			EXPECT_EQ(Read(reader, bytes, readOrder), 0) << order << " read as " << readOrder;
			PrintSettingsRecord read;
			reader.GetSettings(read);
			EXPECT_EQ(read, written) << order << " read as " << readOrder;
			EXPECT_EQ(reader.GetCopies(), 3);
		}
	}
}

TEST(PrintSessionTest, RecordsThatAreNotWholeOrHoldNoDeviceSettings)
{
	VPrintSession source;
	source.SetLandscape(true);
	const std::vector<uint8_t> whole = Stored(source, kByteOrderBig);

	// The settings alone, as another platform writes them: the printer's defaults, 300.
	VPrintSession_Root other;
	other.SetMargins(900, 900, 900, 900);
	VPrintSession reader;
	EXPECT_EQ(Read(reader, Stored(other, kByteOrderBig), kByteOrderBig), kPrintNoDeviceSettings);
	EXPECT_FALSE(reader.IsLandscape());
	int32_t left, top, right, bottom;
	reader.GetMargins(left, top, right, bottom);
	EXPECT_EQ(left, 500);

	const struct {
		const char* name;
		std::vector<uint8_t> bytes;
		VError16 result;
	} kCases[] = {
		{ "not a record", { 'P', 'I', 'C', 'T', 0, 0, 0, 3 }, kPrintNotARecord },
		{ "empty", {}, kPrintNotARecord },
		{ "cut in its settings", std::vector<uint8_t>(whole.begin(), whole.begin() + 20), kStreamEndOfData },
		{ "cut in its device mode", std::vector<uint8_t>(whole.begin(), whole.end() - 10), kStreamEndOfData },
	};
	for (const auto& c : kCases) {
		VPrintSession session;
		session.SetLandscape(true);
		const VError16 result = Read(session, c.bytes, kByteOrderBig);
		EXPECT_EQ(result, c.result) << c.name;
		PrintSettingsRecord settings;
		session.GetSettings(settings);
		EXPECT_FALSE(settings.landscape) << c.name << ": back to the defaults";
		EXPECT_EQ(settings.paperWidth, 21000) << c.name << ": back to the defaults";
	}

	// A chunk whose length runs past the record is refused, not allocated.
	std::vector<uint8_t> huge = { 'X', 'P', 'R', 'I', 0, 0, 0, 3, 'M', 'P', 'R', 'I', 0x7F, 0xFF, 0xFF, 0xFF, 1, 2 };
	VPrintSession session;
	EXPECT_EQ(Read(session, huge, kByteOrderBig), kStreamEndOfData);
}

// The settings chunk after the device mode, as before it: the device mode's paper, the settings'
// margins; the record read is written again as the same settings.
TEST(PrintSessionTest, SettingsStoredAfterTheDeviceModeFollowIt)
{
	VPrintSession landscape;
	landscape.SetLandscape(true);
	VPrintSession portrait;
	portrait.SetMargins(1200, 1300, 1400, 1500);
	const std::vector<uint8_t> device = Stored(landscape, kByteOrderBig), settings = Stored(portrait, kByteOrderBig);
	// The header, the settings chunk (its tag and 34 bytes), the device mode's chunk.
	constexpr size_t kHeader = 8, kSettings = 4 + 34;
	ASSERT_GT(device.size(), kHeader + kSettings);
	std::vector<uint8_t> before(settings.begin(), settings.begin() + kHeader + kSettings);
	before.insert(before.end(), device.begin() + kHeader + kSettings, device.end());
	std::vector<uint8_t> after(device.begin(), device.begin() + kHeader);
	after.insert(after.end(), device.begin() + kHeader + kSettings, device.end());
	after.insert(after.end(), settings.begin() + kHeader, settings.begin() + kHeader + kSettings);
	PrintSettingsRecord expected;
	{
		VPrintSession reader;
		ASSERT_EQ(Read(reader, before, kByteOrderBig), 0);
		reader.GetSettings(expected);
		EXPECT_TRUE(expected.landscape);
		EXPECT_EQ(expected.marginLeft, 1200);
	}
	VPrintSession reader;
	ASSERT_EQ(Read(reader, after, kByteOrderBig), 0);
	PrintSettingsRecord read;
	reader.GetSettings(read);
	EXPECT_EQ(read, expected);
	VPrintSession again;
	ASSERT_EQ(Read(again, Stored(reader, kByteOrderBig), kByteOrderBig), 0);
	PrintSettingsRecord written;
	again.GetSettings(written);
	EXPECT_EQ(written, read);
}

TEST(PrintSessionTest, OtherPlatformsRecordsAreKeptAndWrittenBack)
{
	// A Mac record inside: read, kept as it is, written back.
	std::vector<uint8_t> bytes = { 'X', 'P', 'R', 'I', 0, 0, 0, 3, 'M', 'P', 'R', 'I', 0, 0, 0, 3, 7, 8, 9 };
	VPrintSession source;
	const std::vector<uint8_t> own = Stored(source, kByteOrderBig);
	bytes.insert(bytes.end(), own.begin() + 8, own.end());
	VPrintSession session;
	ASSERT_EQ(Read(session, bytes, kByteOrderBig), 0);
	const std::vector<uint8_t> again = Stored(session, kByteOrderBig);
	const std::vector<uint8_t> mac = { 'M', 'P', 'R', 'I', 0, 0, 0, 3, 7, 8, 9 };
	EXPECT_NE(std::search(again.begin(), again.end(), mac.begin(), mac.end()), again.end());
	// A change of paper makes it stale: it is dropped.
	session.SetLandscape(true);
	const std::vector<uint8_t> changed = Stored(session, kByteOrderBig);
	EXPECT_EQ(std::search(changed.begin(), changed.end(), mac.begin(), mac.end()), changed.end());
}

TEST(PrintSessionTest, PagesPrintIntoTheOutputFile)
{
	const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("printsession-" + std::to_string(::getpid()));
	std::filesystem::create_directories(folder);
	const struct {
		int32_t first, last;
		int pagesDrawn;
		std::vector<bool> nextStarts;
		const char* count;
	} kCases[] = {
		{ 1, -1, 3, { true, true }, "/Count 3" },
		// Pages 2 to 3: the second NextPage ends the last page and starts none.
		{ 2, 3, 2, { true, false }, "/Count 2" },
	};
	for (const auto& c : kCases) {
		const std::filesystem::path pdf = folder / "out.pdf";
		VPrintSession session;
		EXPECT_EQ(session.StartPrinting(u"Job"), nullptr) << "no output file chosen";
		session.SetOutput(2, pdf.string());
		session.SetFirstPage(c.first);
		session.SetLastPage(c.last);
		VPainter* painter = session.StartPrinting(u"Job");
		ASSERT_NE(painter, nullptr);
		EXPECT_TRUE(session.IsPrinting());
		EXPECT_EQ(painter->IsPrinter(), 1);
		EXPECT_EQ(session.StartPrinting(u"Again"), nullptr) << "one job at a time";
		for (size_t page = 0; page < c.nextStarts.size() + 1; ++page) {
			painter->SetFillColor(0);
			painter->FillRect(10, 10, 100, 50);
			if (page < c.nextStarts.size()) {
				EXPECT_EQ(session.NextPage(), c.nextStarts[page]) << c.count << " page " << page;
			}
		}
		session.EndPrinting(false);
		EXPECT_FALSE(session.IsPrinting());
		const std::string text = FileText(pdf);
		EXPECT_EQ(text.substr(0, 5), "%PDF-");
		EXPECT_NE(text.find(c.count), std::string::npos) << c.count;
		// A4 in points.
		EXPECT_NE(text.find("/MediaBox [ 0 0 595"), std::string::npos) << c.count;
	}
	// An aborted job leaves no file.
	const std::filesystem::path aborted = folder / "aborted.pdf";
	VPrintSession session;
	session.SetOutput(2, aborted.string());
	ASSERT_NE(session.StartPrinting(u"Job"), nullptr);
	session.EndPrinting(true);
	EXPECT_FALSE(std::filesystem::exists(aborted));
	std::filesystem::remove_all(folder);
}

// While the process holds a print job of the print manager, a session's pages go into that
// job's document (none of its own is written), and the printer the job holds is refused to
// nobody; after the job, the session prints alone again.
TEST(PrintSessionTest, PagesGoIntoThePrintJobTheProcessHolds)
{
	const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("printsession-job-" + std::to_string(::getpid()));
	std::filesystem::create_directories(folder);
	const std::filesystem::path jobFile = folder / "job.pdf", ownFile = folder / "own.pdf";
	ulmo::VString printer;
	const bool hadPrinter = GetPrinterName(printer);
	ASSERT_TRUE(SetPrinterName(ulmo::VString("Document Writer")));
	SetPrintDestinationFile(ulmo::VString(jobFile.c_str()));
	VQzPrintManager_Legacy& manager = GetLegacyPrintManager();
	ASSERT_TRUE(manager.OpenPrintingJob());
	{
		VPrintSession session;
		session.SetOutput(2, ownFile.string());
		VPainter* painter = session.StartPrinting(u"Into the job");
		ASSERT_NE(painter, nullptr);
		for (int page = 0; page < 3; ++page) {
			painter->SetFillColor(0);
			painter->FillRect(10, 10, 100, 50);
			if (page < 2) {
				EXPECT_TRUE(session.NextPage());
			}
		}
		session.EndPrinting(false);
	}
	manager.ClosePrintingJob();
	EXPECT_FALSE(std::filesystem::exists(ownFile)) << "the session wrote a document of its own";
	const std::string text = FileText(jobFile);
	EXPECT_EQ(text.substr(0, 5), "%PDF-");
	EXPECT_NE(text.find("/Count 3"), std::string::npos);
	EXPECT_FALSE(manager.IsOpenForCurrentProcess());
	// Without a job, the session's own file again.
	SetPrintDestinationFile(ulmo::VString());
	VPrintSession alone;
	alone.SetOutput(2, ownFile.string());
	ASSERT_NE(alone.StartPrinting(u"Alone"), nullptr);
	alone.EndPrinting(false);
	EXPECT_TRUE(std::filesystem::exists(ownFile));
	EXPECT_FALSE(manager.IsOpenForCurrentProcess());
	if (hadPrinter)
		SetPrinterName(printer);
	std::filesystem::remove_all(folder);
}

namespace {

// Dialogs that answer as a user would: the page setup turns the page and halves the scale's
// paper, the print dialog asks two copies of pages 2 to 3.
class AnsweringDialogs : public IPrintDialogs {
public:
	bool RunPageSetupDialog(ulmo::VPrintSettings& ioSettings) override
	{
		fShownWidth = ioSettings.GetPaper().fWidth;
		ioSettings.SetLandscape(true);
		return fAccept;
	}
	bool RunPrintJobDialog(ulmo::VPrintSettings& ioSettings, bool, bool&) override
	{
		ioSettings.SetCopies(2);
		ioSettings.SetPageRange(2, 3);
		return fAccept;
	}
	bool fAccept = true;
	double fShownWidth = 0;
};

} // namespace

// The dialogs show the session's settings and an accept stores what the user chose (kept in
// the stored record); a cancel leaves them.
TEST(PrintSessionTest, DialogsChangeTheSettingsOnlyWhenAccepted)
{
	AnsweringDialogs dialogs;
	IPrintDialogs& previous = PrintDialogsSlot().Get();
	PrintDialogsSlot().Install(&dialogs);
	VPrintSession session;
	session.SetScale(200);
	int32_t width, height;
	session.GetPaperSize(width, height);
	dialogs.fAccept = false;
	EXPECT_FALSE(session.DoPageSetupDialog(nullptr));
	EXPECT_FALSE(session.IsLandscape());
	// At 200 % the dialog shows the paper at its real size, twice what is stored.
	EXPECT_NEAR(dialogs.fShownWidth, width * 2 * 72.0 / 2540, 1);
	dialogs.fAccept = true;
	EXPECT_TRUE(session.DoPageSetupDialog(nullptr));
	EXPECT_TRUE(session.IsLandscape());
	EXPECT_EQ(session.GetScale(), 200);
	session.SetPageCount(5);
	EXPECT_TRUE(session.DoPrintDialog(nullptr));
	EXPECT_EQ(session.GetCopies(), 2);
	EXPECT_EQ(session.GetFirstPage(), 2);
	EXPECT_EQ(session.GetLastPage(), 3);
	// The choice survives the stored record.
	const std::vector<uint8_t> stored = Stored(session, kByteOrderBig);
	VPrintSession read;
	Read(read, stored, kByteOrderBig);
	EXPECT_TRUE(read.IsLandscape());
	EXPECT_EQ(read.GetScale(), 200);
	PrintDialogsSlot().Install(&previous);
}

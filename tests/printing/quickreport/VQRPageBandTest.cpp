// A printed page band drawn into an image: its picture where its placement puts it, at the
// area's top for the header and its bottom for the footer, and its texts underlined when the
// band's font says so. Picture values of report cells print as pictures.

#include "QRFixture.h"
#include "printing/PrintRecords.h"
#include "printing/quickreport/VQRController.h"
#include "printing/quickreport/VQRDocument.h"
#include "printing/quickreport/VQROutput.h"
#include "support/PDFChecks.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPicture.h"
#include "platform/paint/VPictureCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

using namespace ulmo;

namespace {

// Draws page bands into a small image and prints whole reports to PDF files, then checks the
// pixels, or what the pdfimages and pdftotext commands say of the pages. The band tests go through
// DrawBand, and IsRed and DarkInRow read its pixels back. The report tests fill a QRTestDatabase,
// add columns to a controller's document, choose the printer destination and run the report. The
// printer name and destination file are set through free functions, outside the controller, so
// they must be in place before the run.
constexpr VColor kRed { 255, 0, 0, 255 };
// Left, top, right, bottom: 200 wide and 100 high, with 10 pixels of white around it on the 220 by
// 120 image, so a picture drawn too far out still lands on pixels that can be read.
const VRect kArea { 10, 10, 210, 110 };

// The band drawn on a white 220 by 120 image.
VRefPtr<VImage> DrawBand(const VQRHeaderFooter& inBand, bool inHeader)
{
	VRefPtr<VImage> image = VImage::CreateFilled(220, 120, kWhiteColor);
	VImageGraphicContext context(*image);
	VQROutput_Printer::DrawPageBand(context, inBand, kArea, inHeader, 1);
	return image;
}

bool IsRed(const VImage& inImage, int inX, int inY)
{
	// White also has 255 in red, so the low green and blue are what tell the picture from the
	// background.
	const VColor pixel = inImage.GetPixel(inX, inY);
	return pixel.fRed > 200 && pixel.fGreen < 60 && pixel.fBlue < 60;
}

// The longest run of pixels of the row darker than mid-grey.
int DarkInRow(const VImage& inImage, int inY)
{
	int longest = 0, run = 0;
	for (int x = 0; x < inImage.GetWidth(); ++x) {
		// A lighter pixel ends the run. Green alone is tested, so kRed, whose green is 0, counts
		// as dark just as black text does.
		run = inImage.GetPixel(x, inY).fGreen < 128 ? run + 1 : 0;
		longest = std::max(longest, run);
	}
	return longest;
}

// The bytes of a red PNG picture of that size.
std::vector<uint8_t> RedPicture(sLONG inWidth, sLONG inHeight)
{
	VRefPtr<VImage> red = VImage::CreateFilled(inWidth, inHeight, kRed);
	VPicture picture;
	// The ASSERT macros need a function returning void, so helpers that return a value use EXPECT
	// and carry on after a failure.
	EXPECT_EQ(picture.SetImage(*red, VPictureCodec::GetPNGCodec()), VE_OK);
	// Copied out, because the picture that holds the data ends with this function.
	return std::vector<uint8_t>(picture.GetData()->GetBytes().begin(), picture.GetData()->GetBytes().end());
}

} // namespace

TEST(QRPageBand, ThePicturePlacedByItsCodeAtTheBandsEdge)
{
	VQRHeaderFooter band;
	band.fPicture = RedPicture(20, 10);
	struct Case {
		int32_t fPlacement;
		bool fHeader;
		int fX, fY; // the picture's top left
	};
	// In an area from x 10 to 210, a picture 20 wide starts at 10, at 10 + (200 - 20) / 2 = 100,
	// or at 210 - 20 = 190. Being 10 high, it starts at y 10 in the header and at 110 - 10 = 100
	// in the footer.
	const Case cases[] = {
		{ 0, true, 10, 10 }, { 1, true, 100, 10 }, { 2, true, 190, 10 },
		{ 0, false, 10, 100 }, { 1, false, 100, 100 }, { 2, false, 190, 100 },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << c.fPlacement << (c.fHeader ? " header" : " footer"));
		band.fPictureAlignment = c.fPlacement;
		VRefPtr<VImage> image = DrawBand(band, c.fHeader);
		// Two points just inside opposite corners pin both the position and the 20 by 10 size.
		EXPECT_TRUE(IsRed(*image, c.fX + 1, c.fY + 1));
		EXPECT_TRUE(IsRed(*image, c.fX + 18, c.fY + 8));
		EXPECT_FALSE(IsRed(*image, c.fX - 2, c.fY + 5)) << "nothing left of it";
		// The open side differs: a header picture could overrun downwards, tested at 10 + 12 = 22,
		// a footer picture upwards, tested at 100 - 2 = 98.
		EXPECT_FALSE(IsRed(*image, c.fX + 10, c.fHeader ? c.fY + 12 : c.fY - 2)) << "nothing beyond its height";
	}
	band.fPicture = { 1, 2, 3 };
	VRefPtr<VImage> image = DrawBand(band, true);
	// Row 12 would cross a header picture at whichever placement, and red counts as dark here. The
	// placement is still 2 from the loop's last case.
	EXPECT_EQ(DarkInRow(*image, 12), 0) << "undecodable bytes draw nothing";
}

TEST(QRPageBand, AnUnderlinedFontDrawsALineUnderTheText)
{
	VQRHeaderFooter band;
	band.fTexts[0] = "Underlined words";
	band.fFont.fSize = 14;
	// The rows crossed by a dark run longer than any letter.
	auto lineRows = [&](uint8_t inStyle) {
		// The band is captured by reference: each call replaces the style of the one before and
		// keeps the text and size.
		band.fFont.fStyle = inStyle;
		VRefPtr<VImage> image = DrawBand(band, true);
		int rows = 0;
		for (int y = 12; y < 40; ++y)
			rows += DarkInRow(*image, y) > 40 ? 1 : 0;
		return rows;
	};
	EXPECT_EQ(lineRows(0), 0) << "letters alone darken no long run of a row";
	EXPECT_GE(lineRows(kQRStyleUnderline), 1);
	EXPECT_GE(lineRows(kQRStyleUnderline | kQRStyleBold), 1);
}

TEST(QRPrinterOutput, PictureValuesPrintAsPicturesAndWriteNoText)
{
	QRTestDatabase database;
	database.AddPerson("Ann", "Lyon", 2001, 10);
	database.AddPerson("Bob", "Lyon", 2002, 20);
	const std::vector<uint8_t> bytes = RedPicture(40, 20);
	// Ann's city becomes a picture value whose text member carries the PNG bytes, so the "Lyon"
	// looked for below can come from Bob's row alone.
	database.Table(1).fRecords[0][1] = VQRValue { kQRKindPicture, 0, std::string(bytes.begin(), bytes.end()) };
	qztest::TempFolder folder("qz-qr-pictures");
	ASSERT_TRUE(SetPrinterName(VString("Document Writer")));
	SetPrintDestinationFile(VString(std::string_view(folder.Path("cards.pdf"))));
	VQRControllerFactory factory(&database);
	VQRController& controller = *factory.FindController(factory.NewController());
	for (const char* source : { "Name", "City" })
		(void)controller.GetDocument().InsertColumn(controller.GetDocument().CountColumns(), source);
	ASSERT_TRUE(controller.SetDestination(kQRDestinationPrinter, "*"));
	EXPECT_TRUE(controller.RunReport());
	SetPrintDestinationFile(VString());
	const std::string images = qztest::RunCommand("pdfimages -list '" + folder.Path("cards.pdf") + "' 2>&1").fOutput;
	// The width and height columns of the pdfimages listing, with their padding: the picture is
	// stored at its own 40 by 20 pixels.
	EXPECT_NE(images.find("   40    20 "), std::string::npos) << images;
	const std::string text = qztest::ReadPDFText(folder.Path("cards.pdf"));
	EXPECT_NE(text.find("Ann"), std::string::npos);
	EXPECT_NE(text.find("Lyon"), std::string::npos) << "the other row's text value prints";
	// A PNG file has these letters in its signature, so they would show up if the bytes were
	// printed as text.
	EXPECT_EQ(text.find("PNG"), std::string::npos) << "no picture bytes as text";
}

namespace {

// The report of the people printed to a PDF of the folder through a new controller.
std::string PrintPeople(QRTestDatabase& ioDatabase, qztest::TempFolder& inFolder, const char* inFile, const std::function<void(VQRDocument&)>& inBuild)
{
	EXPECT_TRUE(SetPrinterName(VString("Document Writer")));
	SetPrintDestinationFile(VString(std::string_view(inFolder.Path(inFile))));
	VQRControllerFactory factory(&ioDatabase);
	VQRController& controller = *factory.FindController(factory.NewController());
	// The columns must be in the document before the report runs, hence the callback between
	// making the controller and choosing the destination.
	inBuild(controller.GetDocument());
	EXPECT_TRUE(controller.SetDestination(kQRDestinationPrinter, "*"));
	EXPECT_TRUE(controller.RunReport());
	SetPrintDestinationFile(VString());
	return inFolder.Path(inFile);
}

} // namespace

TEST(QRPrinterOutput, AutomaticColumnsTakeTheWidthOfTheirWidestValue)
{
	QRTestDatabase database;
	database.AddPerson("Maximilian Alexander Habsburg", "Lyon", 2001, 10);
	database.AddPerson("Bob", "Lyon", 2002, 20);
	qztest::TempFolder folder("qz-qr-widths");
	const std::string pdf = PrintPeople(database, folder, "widths.pdf", [](VQRDocument& ioDocument) {
		for (const char* source : { "Name", "City" })
			(void)ioDocument.InsertColumn(ioDocument.CountColumns(), source);
	});
	const std::string text = qztest::RunCommand("pdftotext -layout '" + pdf + "' - 2>&1").fOutput;
	// The long name on one line, the city beside it: the column is as wide as the name.
	EXPECT_NE(text.find("Maximilian Alexander Habsburg"), std::string::npos) << text;
	const size_t line = text.find("Maximilian");
	ASSERT_NE(line, std::string::npos);
	// From the long name to the end of its line, so that Bob's "Lyon" further down cannot satisfy
	// the check. Without a newline the subtraction still gives a length that reaches the end of
	// the text.
	const std::string first = text.substr(line, text.find('\n', line) - line);
	EXPECT_NE(first.find("Lyon"), std::string::npos) << first;
}

TEST(QRPrinterOutput, ColumnsWiderThanThePageAreNarrowedToIt)
{
	QRTestDatabase database;
	std::string words;
	for (int i = 0; i < 40; ++i)
		words += "word" + std::to_string(i) + " ";
	database.AddPerson(words, "Lyon", 2001, 10);
	qztest::TempFolder folder("qz-qr-fit");
	const std::string pdf = PrintPeople(database, folder, "fit.pdf", [](VQRDocument& ioDocument) {
		for (const char* source : { "Name", "City" })
			(void)ioDocument.InsertColumn(ioDocument.CountColumns(), source);
	});
	// Every word inside the page's width: the name wraps over several lines, and both columns,
	// narrowed in the same proportion, stay on the paper.
	const std::string boxes = qztest::RunCommand("pdftotext -bbox '" + pdf + "' - 2>&1").fOutput;
	const size_t page = boxes.find("<page width=\"");
	ASSERT_NE(page, std::string::npos) << boxes;
	// The searched text is 13 characters long, which leaves the number first; stod stops at the
	// closing quote.
	const double pageWidth = std::stod(boxes.substr(page + 13));
	double widest = 0;
	int wordsSeen = 0;
	std::set<std::string> lines;
	for (size_t at = boxes.find("<word "); at != std::string::npos; at = boxes.find("<word ", at + 1)) {
		const size_t x = boxes.find("xMax=\"", at);
		widest = std::max(widest, std::stod(boxes.substr(x + 6)));
		// The first six characters of the top edge serve as the line's key: words of one line
		// share it, and the set counts each line once.
		lines.insert(boxes.substr(boxes.find("yMin=\"", at) + 6, 6));
		++wordsSeen;
	}
	// The 40 words of the name and "Lyon" already make 41, so a lost word is noticed once the
	// titles are missing too.
	EXPECT_GT(wordsSeen, 40);
	EXPECT_LE(widest, pageWidth);
	EXPECT_GE(lines.size(), 4u) << "the title row and the name wrapped on three lines or more";
}

TEST(QRPrinterOutput, CrossTableRowTitlesAreAsWideAsTheirValues)
{
	QRTestDatabase database;
	AddPeople(database);
	qztest::TempFolder folder("qz-qr-cross");
	const std::string pdf = PrintPeople(database, folder, "cross.pdf", [](VQRDocument& ioDocument) {
		ioDocument.SetReportKind(kQRCrossTable);
		(void)ioDocument.SetColumnSource(0, "Year");
		(void)ioDocument.SetColumnSource(1, "City");
		(void)ioDocument.SetColumnSource(2, "Amount");
		ioDocument.SetBreakOperations(1, 1, kQRSum);
		ioDocument.SetBreakOperations(2, 1, kQRSum);
	});
	const std::string text = qztest::RunCommand("pdftotext -layout '" + pdf + "' - 2>&1").fOutput;
	for (const char* city : { "Lyon", "Nice", "Paris" })
		EXPECT_NE(text.find(city), std::string::npos) << city << " in\n" << text;
	// The years side by side over their cells; Lyon's row holds Cy's 20 under 2020, then Bob's 10
	// and Ed's 30 under 2021.
	auto lineOf = [&](const char* inWord) {
		const size_t at = text.find(inWord);
		// On the first line rfind gives npos, and npos + 1 wraps to 0, the start of the text.
		const size_t start = at == std::string::npos ? 0 : text.rfind('\n', at) + 1;
		return at == std::string::npos ? std::string() : text.substr(start, text.find('\n', at) - start);
	};
	const std::string years = lineOf("2020");
	EXPECT_NE(years.find("2021"), std::string::npos) << text;
	const std::string lyon = lineOf("Lyon");
	const size_t twenty = lyon.find("20"), forty = lyon.find("40");
	ASSERT_NE(forty, std::string::npos) << text;
	// A missing "20" would be npos, the largest value, and fail here, so only "40" needs the
	// assertion before it.
	EXPECT_LT(twenty, forty) << lyon;
	EXPECT_EQ(years.find("2021") - years.find("2020"), forty - twenty) << "each cell right under its year:\n" << text;
}

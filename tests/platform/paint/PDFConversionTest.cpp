// Printed PDFs written again in the PDF printer's formats, checked with ImageMagick, xmllint
// and the files' own headers: the first page's pixels in PNG and JPEG, every page in TIFF and
// PostScript, one page in EPS and SVG; a file that is no PDF gives no output.

#include "platform/paint/VGraphicContext.h"
#include "platform/paint/print/VPDFConversion.h"
#include "platform/paint/print/VPrintJob.h"

#include "support/PDFChecks.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace ulmo;
using namespace qztest;

namespace {

// Two A4 pages, the first with a black square from 100,100 to 200,200.
std::string WriteTwoPages(const TempFolder& inFolder)
{
	const std::string path = inFolder.Path("printed.pdf");
	VPrintSettings settings(VPrinter::GetDocumentWriter().Get());
	// The job prints to this path, so the tests convert a PDF that the print code itself wrote.
	settings.SetPrintDestination(EPrintDestination::kFile, VString(std::string_view(path)));
	VPrintJob job(settings);
	// EXPECT rather than ASSERT, because gtest's fatal checks can only be used in functions that
	// return void.
	EXPECT_EQ(job.BeginDocument(), VE_OK);
	for (int page = 1; page <= 2; ++page) {
		EXPECT_EQ(job.BeginPage(), VE_OK);
		VGraphicContext* context = job.GetGraphicContext();
		context->SetFillColor(kBlackColor);
		// The pages must differ in their pixels, so that a conversion taking the wrong page shows
		// up.
		if (page == 1)
			context->FillRect(VRect{ 100, 100, 200, 200 });
		context->DrawText(VString(std::string_view("page " + std::to_string(page))), VPoint{ 72, 400 });
		EXPECT_EQ(job.EndPage(), VE_OK);
	}
	EXPECT_EQ(job.EndDocument(false), VE_OK);
	return path;
}

// A command that fails gives an empty string, which matches none of the expected texts. For a file
// of several pages, identify prints the format once per page.
std::string Identify(const std::string& inPath, const std::string& inFormat)
{
	CommandResult result = RunCommand("identify -format " + Quote(inFormat) + " " + Quote(inPath) + " 2>/dev/null");
	return result.fStatus == 0 ? result.fOutput : std::string();
}

} // namespace

TEST(PDFConversion, ImagesHoldTheFirstPageOrEveryPage)
{
	TempFolder folder("qz-pdf-convert");
	const std::string pdf = WriteTwoPages(folder);
	struct Case {
		EPrintFileFormat fFormat;
		std::string fMagick;
		// JPEG is lossy, so its pixels are compared with a tolerance instead of exactly.
		bool fExactPixels;
		int fPages;
	};
	for (const Case& c : { Case{ EPrintFileFormat::kPNG, "PNG", true, 1 }, Case{ EPrintFileFormat::kJPEG, "JPEG", false, 1 }, Case{ EPrintFileFormat::kTIFF, "TIFF", true, 2 } }) {
		const std::string out = folder.Path(std::string("page") + GetPrintFileExtension(c.fFormat));
		ASSERT_EQ(ConvertPrintedPDF(pdf, out, c.fFormat), VE_OK) << c.fMagick;
		std::string pages;
		// One line for each page expected: for TIFF "TIFF 595x842\nTIFF 595x842\n". A4 is 595 by
		// 842 points, so a pixel is a point and the square keeps its coordinates.
		for (int page = 0; page < c.fPages; ++page)
			pages += c.fMagick + " 595x842\n";
		EXPECT_EQ(Identify(out, "%m %wx%h\n"), pages);
		// The square is on the first page only.
		const auto at = [&](int inPage, int inX) {
			const std::string x = std::to_string(inX);
			// The index in brackets picks a page, counted from 0. The channels come as fractions
			// of 1 and are scaled to 0..255, so white reads "255 255 255".
			return Identify(out + "[" + std::to_string(inPage) + "]", "%[fx:int(255*p{" + x + ",150}.r)] %[fx:int(255*p{" + x + ",150}.g)] %[fx:int(255*p{" + x + ",150}.b)]");
		};
		// Both points lie at y 150: x 150 is within the square's 100 to 200, x 300 is right of it.
		const std::string inside = at(0, 150), outside = at(0, 300);
		if (c.fExactPixels) {
			EXPECT_EQ(inside, "0 0 0") << c.fMagick << ": the square";
			EXPECT_EQ(outside, "255 255 255") << c.fMagick << ": the paper";
		} else {
			// stoi stops at the first space, so the red channel alone is compared here.
			EXPECT_LT(std::stoi(inside), 40) << c.fMagick << ": the square";
			EXPECT_GT(std::stoi(outside), 215) << c.fMagick << ": the paper";
		}
		if (c.fPages == 2) {
			EXPECT_EQ(at(1, 150), "255 255 255") << c.fMagick << ": the second page has no square";
		}
	}
}

TEST(PDFConversion, VectorFormatsKeepTheirPages)
{
	TempFolder folder("qz-pdf-convert");
	const std::string pdf = WriteTwoPages(folder);
	const std::string ps = folder.Path("doc.ps"), eps = folder.Path("doc.eps"), svg = folder.Path("doc.svg"), copy = folder.Path("copy.pdf");
	ASSERT_EQ(ConvertPrintedPDF(pdf, ps, EPrintFileFormat::kPostScript), VE_OK);
	const std::string postscript = ReadFile(ps);
	// rfind from position 0 can match only at the start, so this tests a prefix without searching
	// the whole file.
	EXPECT_EQ(postscript.rfind("%!PS-Adobe-3.0\n", 0), 0u);
	EXPECT_NE(postscript.find("%%Pages: 2"), std::string::npos) << "every page";
	ASSERT_EQ(ConvertPrintedPDF(pdf, eps, EPrintFileFormat::kEPS), VE_OK);
	EXPECT_EQ(ReadFile(eps).rfind("%!PS-Adobe-3.0 EPSF-3.0", 0), 0u);
	ASSERT_EQ(ConvertPrintedPDF(pdf, svg, EPrintFileFormat::kSVG), VE_OK);
	// xmllint exits with a status other than 0 when the file is not well-formed XML.
	EXPECT_EQ(RunCommand("xmllint --noout " + Quote(svg) + " 2>&1").fStatus, 0);
	EXPECT_NE(ReadFile(svg).find("<svg"), std::string::npos);
	// PDF is accepted as a target too, and keeps both pages.
	ASSERT_EQ(ConvertPrintedPDF(pdf, copy, EPrintFileFormat::kPDF), VE_OK);
	EXPECT_EQ(ReadPDFInfo(copy).fPages, 2);
}

TEST(PDFConversion, AFileThatIsNoPDFGivesNothing)
{
	TempFolder folder("qz-pdf-convert");
	const std::string plain = folder.Path("plain.pdf");
	// The temporary stream closes at the end of this statement, so the text is on disk before the
	// conversion reads it.
	std::ofstream(plain) << "not a PDF";
	for (EPrintFileFormat format : { EPrintFileFormat::kPNG, EPrintFileFormat::kPostScript, EPrintFileFormat::kSVG }) {
		const std::string out = folder.Path(std::string("out") + GetPrintFileExtension(format));
		EXPECT_EQ(ConvertPrintedPDF(plain, out, format), VE_PAINT_SURFACE_FAILED);
		// Even an empty or partial output file would fail this.
		EXPECT_FALSE(std::filesystem::exists(out)) << out;
	}
}

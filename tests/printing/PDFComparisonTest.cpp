// Two PDF documents compared page by page: the same pages are equal in every respect, another
// text shows in the text and the pixels of its page only, another paper in its size, another
// page count in the counts; the options choose what is compared; a file that is no PDF is
// named in the answer.

#include "printing/PDFComparison.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/paint/print/VPrintJob.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

using namespace ulmo;

namespace {

// One page to write. A bare { "text" } leaves it portrait, as fLandscape keeps its default.
struct PageSpec {
	std::string fText;
	bool fLandscape = false;
};

// Prints the pages as one job to a file in the folder and returns its path. The checks are EXPECTs
// because an ASSERT cannot be used in a function that returns a value; a failed step is recorded
// and the job goes on.
std::string WritePDF(const qztest::TempFolder& inFolder, const std::string& inName, const std::vector<PageSpec>& inPages)
{
	const std::string path = inFolder.Path(inName);
	VPrintSettings settings(VPrinter::GetDocumentWriter().Get());
	settings.SetPrintDestination(EPrintDestination::kFile, VString(std::string_view(path)));
	VPrintJob job(settings);
	EXPECT_EQ(job.BeginDocument(), VE_OK);
	for (const PageSpec& page : inPages) {
		// Set before BeginPage and for portrait pages too: in turned.pdf page 1 is landscape, and
		// page 2 must go back to portrait to match the base in size.
		job.GetSettings().SetLandscape(page.fLandscape);
		EXPECT_EQ(job.BeginPage(), VE_OK);
		job.GetGraphicContext()->DrawText(VString(std::string_view(page.fText)), VPoint{ 72, 72 });
		EXPECT_EQ(job.EndPage(), VE_OK);
	}
	EXPECT_EQ(job.EndDocument(false), VE_OK);
	return path;
}

// The answer is compared as JSON text, so the order of the keys and the absence of spaces count in
// the wanted strings.
std::string Answer(const std::string& inA, const std::string& inB, sLONG inOptions)
{
	VRefPtr<VJSONObject> answer = ComparePDFFiles(VString(std::string_view(inA)), VString(std::string_view(inB)), inOptions);
	VString text;
	EXPECT_EQ(VJSONValue(answer.Get()).Stringify(text), VE_OK);
	return text.ToUTF8();
}

constexpr sLONG kAll = kPDFCompareSizes | kPDFCompareText | kPDFComparePixels;

} // namespace

TEST(PDFComparison, EachDifferenceShowsWhereItIs)
{
	qztest::TempFolder folder("qz-pdf-compare");
	const std::string base = WritePDF(folder, "base.pdf", { { "first page" }, { "second page" } });
	const std::string same = WritePDF(folder, "same.pdf", { { "first page" }, { "second page" } });
	const std::string text = WritePDF(folder, "text.pdf", { { "first page" }, { "another page" } });
	const std::string turned = WritePDF(folder, "turned.pdf", { { "first page", true }, { "second page" } });
	const std::string longer = WritePDF(folder, "longer.pdf", { { "first page" }, { "second page" }, { "third page" } });
	struct Case {
		std::string fOther;
		sLONG fOptions;
		std::string fWant;
	};
	// The base is the first file in each case, so its count of 2 comes first. Against longer.pdf
	// that gives [2,3] with only the two shared pages listed, and the counts alone make it
	// unequal. In the last case the texts differ, but only sizes are asked for, so the files are
	// equal and no other key appears.
	const Case cases[] = {
		{ same, kAll,
			R"({"equal":true,"pageCounts":[2,2],"pages":[{"page":1,"size":true,"text":true,"pixels":true},{"page":2,"size":true,"text":true,"pixels":true}]})" },
		{ text, kAll,
			R"({"equal":false,"pageCounts":[2,2],"pages":[{"page":1,"size":true,"text":true,"pixels":true},{"page":2,"size":true,"text":false,"pixels":false}]})" },
		{ turned, kAll,
			R"({"equal":false,"pageCounts":[2,2],"pages":[{"page":1,"size":false,"text":true,"pixels":false},{"page":2,"size":true,"text":true,"pixels":true}]})" },
		{ longer, kPDFCompareText, R"({"equal":false,"pageCounts":[2,3],"pages":[{"page":1,"text":true},{"page":2,"text":true}]})" },
		{ text, kPDFCompareSizes, R"({"equal":true,"pageCounts":[2,2],"pages":[{"page":1,"size":true},{"page":2,"size":true}]})" },
	};
	for (const Case& c : cases)
		EXPECT_EQ(Answer(base, c.fOther, c.fOptions), c.fWant) << c.fOther;
}

TEST(PDFComparison, AFileThatIsNoPDFIsNamed)
{
	qztest::TempFolder folder("qz-pdf-compare");
	const std::string base = WritePDF(folder, "base.pdf", { { "page" } });
	const std::string plain = folder.Path("plain.pdf");
	// The unnamed stream closes at the end of this statement, so the text is in the file before it
	// is compared.
	std::ofstream(plain) << "not a PDF";
	EXPECT_EQ(Answer(base, plain, kAll), R"({"error":"cannot read: )" + plain + "\"}");
	// Here the bad file is the first one: the error names the file that failed, whichever side it
	// is on.
	EXPECT_EQ(Answer(folder.Path("missing.pdf"), base, kAll), R"({"error":"cannot read: )" + folder.Path("missing.pdf") + "\"}");
}

/*
 * Compares two printed documents, either as PostScript text or as PDF pages read through Poppler.
 * The PostScript path walks both files line by line in step, passing over comments that vary
 * between prints, and stops at the first difference. The PDF path opens both documents, compares
 * the pages they have in common by the properties the options select, and gathers the findings in
 * a JSON object. One overall flag starts from the page counts and can only turn false as pages are
 * compared.
 */
#include "printing/PDFComparison.h"

#include "platform/base/VJSONArray.h"
#include "platform/paint/print/PopplerLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string_view>

using namespace ulmo;

namespace {

using Poppler = poppler::Library;
using poppler::Document;
using poppler::Page;
using poppler::PopplerPage;

std::string PageText(const Poppler& inPoppler, PopplerPage* inPage)
{
	// The text belongs to the caller and is freed after the copy; g_free accepts null. A page
	// without text counts as an empty string, so two such pages match.
	char* text = inPoppler.fGetText(inPage);
	std::string result = text ? text : "";
	g_free(text);
	return result;
}

// The page drawn at 72 dpi on white; null when the surface cannot be made.
cairo_surface_t* RenderPage(const Poppler& inPoppler, PopplerPage* inPage, int inWidth, int inHeight)
{
	cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, inWidth, inHeight);
	// Cairo reports failure through the surface's status, not a null pointer, and even a failed
	// surface is to be destroyed.
	if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
		cairo_surface_destroy(surface);
		return nullptr;
	}
	cairo_t* cairo = cairo_create(surface);
	// A new ARGB32 surface is transparent; the white ground stands for the paper. The flush below
	// completes pending drawing before the pixels are read directly.
	cairo_set_source_rgb(cairo, 1, 1, 1);
	cairo_paint(cairo);
	inPoppler.fRender(inPage, cairo);
	cairo_destroy(cairo);
	cairo_surface_flush(surface);
	return surface;
}

bool SamePixels(const Poppler& inPoppler, PopplerPage* inA, PopplerPage* inB, double inWidth, double inHeight)
{
	// Up to 200 inches each way; larger pages are compared by their other properties only.
	constexpr double kLargest = 14400;
	if (inWidth > kLargest || inHeight > kLargest)
		return true;
	// Rounded to the nearest pixel, at least 1: a width of 595.28 gives 595. Both pages are drawn
	// at this one size, so their strides agree and a single memcmp covers them. The match is
	// exact: one differing byte makes the pages unequal.
	const int width = std::max(1, int(inWidth + 0.5));
	const int height = std::max(1, int(inHeight + 0.5));
	cairo_surface_t* a = RenderPage(inPoppler, inA, width, height);
	cairo_surface_t* b = RenderPage(inPoppler, inB, width, height);
	bool same = a && b;
	if (same) {
		const int stride = cairo_image_surface_get_stride(a);
		same = std::memcmp(cairo_image_surface_get_data(a), cairo_image_surface_get_data(b), size_t(stride) * size_t(height)) == 0;
	}
	if (a)
		cairo_surface_destroy(a);
	if (b)
		cairo_surface_destroy(b);
	return same;
}

VRefPtr<VJSONObject> ErrorAnswer(const VString& inPath)
{
	auto answer = VRefPtr<VJSONObject>::Make();
	VString message("cannot read: ");
	message += inPath;
	answer->SetPropertyAsString(VString("error"), message);
	return answer;
}

// A line of the header comments that change from one print of the same pages to the next.
bool IsMakingComment(std::string_view inLine)
{
	for (std::string_view prefix : { "%%Title:", "%%Creator:", "%%CreationDate:", "%%For:" }) {
		// A line shorter than the prefix is no problem, as substr stops at its end.
		if (inLine.substr(0, prefix.size()) == prefix)
			return true;
	}
	return false;
}

// The next line that is not a making comment; false at the end.
bool NextComparedLine(std::ifstream& ioIn, std::string& outLine)
{
	while (std::getline(ioIn, outLine)) {
		if (!IsMakingComment(outLine))
			return true;
	}
	return false;
}

bool OpenPostScript(const VString& inPath, std::ifstream& outIn)
{
	outIn.open(inPath.ToUTF8(), std::ios::binary);
	char magic[4] = {};
	// The four bytes read here are consumed, so the first line compared starts after them, in both
	// files alike.
	return outIn && outIn.read(magic, sizeof magic) && std::memcmp(magic, "%!PS", sizeof magic) == 0;
}

} // namespace

bool ComparePSFiles(const VString& inPath1, const VString& inPath2)
{
	std::ifstream a, b;
	if (!OpenPostScript(inPath1, a) || !OpenPostScript(inPath2, b))
		return false;
	std::string lineA, lineB;
	for (;;) {
		const bool moreA = NextComparedLine(a, lineA);
		const bool moreB = NextComparedLine(b, lineB);
		// Differs when one file has lines left over or the lines are not identical. A final
		// newline makes no difference, since getline drops it.
		if (moreA != moreB || (moreA && lineA != lineB))
			return false;
		// Both files ran out together; bad() tells a read error from a true end, so a broken read
		// does not pass as equal.
		if (!moreA)
			return !a.bad() && !b.bad();
	}
}

VRefPtr<VJSONObject> ComparePDFFiles(const VString& inPath1, const VString& inPath2, sLONG inOptions)
{
	const Poppler* library = poppler::GetLibrary();
	if (!library)
		return ErrorAnswer(inPath1);
	Document first = poppler::OpenDocument(*library, inPath1.ToUTF8());
	if (!first)
		return ErrorAnswer(inPath1);
	Document second = poppler::OpenDocument(*library, inPath2.ToUTF8());
	if (!second)
		return ErrorAnswer(inPath2);
	const int count1 = library->fPageCount(first.get());
	const int count2 = library->fPageCount(second.get());
	// Files of 3 and 5 pages are already unequal, yet their first 3 pages are still compared and
	// listed.
	bool equal = count1 == count2;
	auto counts = VRefPtr<VJSONArray>::Make();
	counts->Push(VJSONValue(sLONG(count1)));
	counts->Push(VJSONValue(sLONG(count2)));
	auto pages = VRefPtr<VJSONArray>::Make();
	for (int i = 0; i < std::min(count1, count2); ++i) {
		Page a(library->fGetPage(first.get(), i));
		Page b(library->fGetPage(second.get(), i));
		// A page that cannot be loaded gets no entry in the list, so readers must go by the "page"
		// number, which starts at 1, and not by the position.
		if (!a || !b) {
			equal = false;
			continue;
		}
		double w1 = 0, h1 = 0, w2 = 0, h2 = 0;
		library->fGetSize(a.get(), &w1, &h1);
		library->fGetSize(b.get(), &w2, &h2);
		// The tolerance absorbs rounding in the stored sizes: 595.276 and 595.28 points count as
		// the same.
		const bool sameSize = std::abs(w1 - w2) < 0.01 && std::abs(h1 - h2) < 0.01;
		auto page = VRefPtr<VJSONObject>::Make();
		page->SetPropertyAsLong(VString("page"), i + 1);
		if (inOptions & kPDFCompareSizes) {
			page->SetPropertyAsBool(VString("size"), sameSize);
			equal = equal && sameSize;
		}
		if (inOptions & kPDFCompareText) {
			const bool sameText = PageText(*library, a.get()) == PageText(*library, b.get());
			page->SetPropertyAsBool(VString("text"), sameText);
			equal = equal && sameText;
		}
		if (inOptions & kPDFComparePixels) {
			// Different sizes settle this as false without drawing, even when the size option is
			// off.
			const bool samePixels = sameSize && SamePixels(*library, a.get(), b.get(), w1, h1);
			page->SetPropertyAsBool(VString("pixels"), samePixels);
			equal = equal && samePixels;
		}
		pages->Push(VJSONValue(page.Get()));
	}
	auto answer = VRefPtr<VJSONObject>::Make();
	answer->SetPropertyAsBool(VString("equal"), equal);
	answer->SetProperty(VString("pageCounts"), VJSONValue(counts.Get()));
	answer->SetProperty(VString("pages"), VJSONValue(pages.Get()));
	return answer;
}

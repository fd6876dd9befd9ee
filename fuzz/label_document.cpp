// Label documents from untrusted bytes: a document either reads with a grid that passes its
// checks or leaves the document as it was; every label placed lies inside the page, in a
// column and row of the grid, on pages that follow one another.
#include "printing/labels/LabelDocuments.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > (1 << 16))
		return 0;
	auto document = CreateLabelDocument();
	const int32_t result = LoadLabelDocumentBytes(*document, data, size);
	if (result == kLabelDocumentRefused || result == kLabelDocumentUnreadable) {
		if (document->fLabelWidth != 612 || document->fAcross != 1)
			__builtin_trap(); // a refused document changes nothing
		return 0;
	}
	if (result != int32_t(size) || CheckLabelGrid(*document) != 0)
		__builtin_trap();
	int32_t page = 1;
	for (const LabelPlace& place : PlaceLabels(*document, 50, 3)) {
		const LabelRect& r = place.fRect;
		if (r.fLeft < document->fPage.fLeft || r.fTop < document->fPage.fTop || r.fRight > document->fPage.fRight || r.fBottom > document->fPage.fBottom)
			__builtin_trap();
		if (place.fColumn < 1 || place.fColumn > document->fAcross || place.fRow < 1 || place.fRow > document->fDown)
			__builtin_trap();
		if (place.fPage < page || place.fPage > page + 1 || place.fPage > 3)
			__builtin_trap();
		page = place.fPage;
	}
	return 0;
}

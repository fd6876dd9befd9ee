#pragma once

// Two PDF documents compared page by page over poppler (opened at its first use): the page
// counts, and on each page pair the sizes, the text and the pixels as drawn at 72 dpi.

#include "platform/base/VJSONObject.h"
#include "platform/base/VString.h"

enum EPDFCompareOption : ulmo::sLONG {
	kPDFCompareSizes = 1,
	kPDFCompareText = 2,
	kPDFComparePixels = 4,
};

// {"equal": bool, "pageCounts": [n1, n2], "pages": [{"page": n, "size": bool, "text": bool,
// "pixels": bool} for each page both have, with the properties the options ask for]}; or
// {"error": "cannot read: <path>"} when either is no PDF poppler reads, or poppler is missing.
ulmo::VRefPtr<ulmo::VJSONObject> ComparePDFFiles(const ulmo::VString& inPath1, const ulmo::VString& inPath2, ulmo::sLONG inOptions);

// Two PostScript documents ("%!PS" first) are the same: their lines are, but for the comments
// naming the document's title, maker, date and user (two prints of the same pages differ
// there). False when either cannot be read or is no PostScript.
bool ComparePSFiles(const ulmo::VString& inPath1, const ulmo::VString& inPath2);

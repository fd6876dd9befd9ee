// qzapp labels place FILE.qzlb [--records N] [--last-page P]: where a label document puts the
// labels of N records (1 unless given), one line each: record (from 1), page, column, row and
// the label's rectangle (top, left, bottom, right); a document refused or unreadable prints
// "error N" (-9 or -1).

#include "QzAppBuild.h"

#include "printing/labels/LabelDocuments.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int CommandLabelsPlace(const std::vector<std::string>& inArgs)
{
	int32_t records = 1, lastPage = 0;
	bool valid = !inArgs.empty();
	for (size_t i = 1; valid && i < inArgs.size(); i += 2) {
		valid = i + 1 < inArgs.size() && (inArgs[i] == "--records" || inArgs[i] == "--last-page");
		if (valid)
			(inArgs[i] == "--records" ? records : lastPage) = std::atoi(inArgs[i + 1].c_str());
	}
	if (!valid) {
		std::fputs("usage: qzapp labels place FILE.qzlb [--records N] [--last-page P]\n", stderr);
		return 2;
	}
	std::ifstream file(inArgs[0], std::ios::binary);
	if (!file)
		return qzapp::Fail("cannot open " + inArgs[0]);
	const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	auto document = CreateLabelDocument();
	const int32_t result = LoadLabelDocumentBytes(*document, bytes.data(), bytes.size());
	if (result < 0) {
		std::printf("error\t%d\n", int(result));
		return 1;
	}
	for (const LabelPlace& place : PlaceLabels(*document, records, lastPage))
		std::printf("%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\n", int(place.fRecord + 1), int(place.fPage), int(place.fColumn), int(place.fRow), int(place.fRect.fTop), int(place.fRect.fLeft),
			int(place.fRect.fBottom), int(place.fRect.fRight));
	return 0;
}

#pragma once

// dBASE III (format 4): a 32-byte header, a 32-byte descriptor per column and 0x0D, then the
// records (a deletion byte and each value in its width) and 0x1A. Every count and length of
// a file read is checked against the file.

#include "importexport/engine/IE.h"

#include <vector>

class DBF_IE : public IE {
public:
	using IE::IE;

	ulmo::sLONG OpenInput() override;
	ulmo::sLONG Analyze() override;
	ulmo::sLONG GetFormat() const override { return kIEFormatDBF; }
	bool WriteHeader() override;
	bool WriteRecord(ulmo::sLONG inRow) override;
	bool WriteFooter() override;
	ulmo::sLONG SkipRecord() override;
	ulmo::sLONG ReadRecord() override;

	// A number in exactly inWidth characters, right-aligned: a real loses decimals until it
	// fits; one whose integer part does not fit, and such an integer, is written as 0.
	static std::string FormatReal(ulmo::Real inValue, size_t inWidth);
	static std::string FormatInteger(ulmo::sLONG8 inValue, size_t inWidth);

	struct Column {
		ulmo::VString fName;
		char fType = 'C';
		ulmo::uBYTE fWidth = 0;
		ulmo::uBYTE fDecimals = 0;
	};

private:
	Column DescribeColumn(const IE_Field& inItem) const;

	std::vector<Column> fColumns; // those of the file read, or those written
	ulmo::uWORD fRecordLength = 0;
};

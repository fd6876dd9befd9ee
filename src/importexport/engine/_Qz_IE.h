#pragma once

// The program's own record file (format 5): "QzIE", the writer's version code, the format
// version (0x00010001 names as 8-bit Mac strings, 0x00010002 as toolkit strings), the
// values' byte order, the record count and the items (name and value kind), then each record
// as its length and its values in the language's binary value form. Header values and record
// lengths are big-endian.

#include "importexport/engine/IE.h"

class _Qz_IE : public IE {
public:
	using IE::IE;

	ulmo::sLONG OpenInput() override;
	ulmo::sLONG Analyze() override;
	ulmo::sLONG GetFormat() const override { return kIEFormatOwnRecords; }
	bool WriteHeader() override;
	bool WriteRecord(ulmo::sLONG inRow) override;
	bool WriteFooter() override { return true; }
	ulmo::sLONG SkipRecord() override;
	ulmo::sLONG ReadRecord() override;

	ulmo::uLONG GetFormatVersion() const { return fVersion; }

private:
	// A record's data; false at the end of the file or on a length past what it holds.
	bool ReadRecordData(std::string& outData);

	bool fSwap = false;
	ulmo::uLONG fVersion = 0x00010002;
};

#pragma once

// DIF (format 2): a header of topic items (TABLE, VECTORS with the record count, TUPLES with
// the column count, DATA), then one tuple per record ("-1,0", "BOT" and a numeric or string
// value per column) and "-1,0", "EOD".

#include "importexport/engine/IE.h"

class DIF_IE : public IE {
public:
	using IE::IE;

	ulmo::sLONG OpenInput() override;
	ulmo::sLONG Analyze() override;
	ulmo::sLONG GetFormat() const override { return kIEFormatDIF; }
	bool ReadsValuesAsText() const override { return true; }
	bool WriteHeader() override;
	bool WriteRecord(ulmo::sLONG inRow) override;
	bool WriteFooter() override;
	ulmo::sLONG SkipRecord() override;
	ulmo::sLONG ReadRecord() override;

private:
	bool WriteLine(const ulmo::VString& inText);
	bool WriteQuotedText(const ulmo::VString& inText);
	// A value's indicator line: the indicator and the text after its comma.
	bool ReadIndicator(ulmo::sLONG& outIndicator, ulmo::VString& outRest);
	ulmo::sLONG ReadTuple(bool inKeep);

	ulmo::sLONG fTuples = 0;
};

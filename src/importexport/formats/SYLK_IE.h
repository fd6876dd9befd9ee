#pragma once

// SYLK (format 3): an "ID" line, one "C" line per cell ("C;Y<row>;X<column>;K<value>", the
// row only on a record's first cell) and a closing "E" line. Texts are quoted; a CR inside
// one is written ESC, blank and ":" (Windows line ends) or "=".

#include "importexport/engine/IE.h"

class SYLK_IE : public IE {
public:
	using IE::IE;

	ulmo::sLONG OpenInput() override;
	ulmo::sLONG Analyze() override;
	ulmo::sLONG GetFormat() const override { return kIEFormatSYLK; }
	bool ReadsValuesAsText() const override { return true; }
	bool WriteHeader() override;
	bool WriteRecord(ulmo::sLONG inRow) override;
	bool WriteFooter() override;
	ulmo::sLONG SkipRecord() override;
	ulmo::sLONG ReadRecord() override;

	// ESC, blank, ":" and ESC, blank, "=" each become CR.
	static ulmo::VString DecodeLineBreaks(const ulmo::VString& inText);

private:
	// ";K", the column's value of the row (a text quoted, a number, TRUE or FALSE) and the
	// line end.
	bool WriteCellValue(const IE_Field& inItem, size_t inRow);
	bool WriteQuotedText(const ulmo::VString& inText);
	// Reads lines to the next record's first cell; answers as ReadRecord.
	ulmo::sLONG WalkRecord(bool inKeep);
};

// "Qz " and the program's version as major.minor.fix.
ulmo::VString FormatVersionText();

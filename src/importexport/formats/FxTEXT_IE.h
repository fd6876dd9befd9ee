#pragma once

// Fixed-width text (format 1): each value left-aligned in its column's width, padded on the
// right with the padding byte of its kind, one record a line. A file is taken as fixed-width
// when 100 lines after the second are all as long as the second.

#include "importexport/formats/TEXT_IE.h"

class FxTEXT_IE : public TEXT_IE {
public:
	using TEXT_IE::TEXT_IE;

	ulmo::sLONG OpenInput() override;
	ulmo::sLONG Analyze() override;
	ulmo::sLONG GetFormat() const override { return kIEFormatFixedText; }
	bool WriteHeader() override;
	ulmo::sLONG ReadRecord() override;

	// The width a column takes when none is set.
	static ulmo::sWORD GetDefaultWidth(ulmo::sWORD inKind);

protected:
	bool WriteLineNumber(ulmo::sLONG inNumber) override;
	bool WriteColumnValue(const IE_Field& inItem, size_t inRow) override;

private:
	char PaddingOf(ulmo::sWORD inKind) const;
	bool WriteFixedValue(const ulmo::VString& inText, size_t inWidth, char inPad);
	// A line's bytes without its record delimiter; false at the end of the input.
	bool ReadLineBytes(std::string& outBytes, size_t inLimit, bool* outLimited);

	size_t fRecordLength = 0;
};

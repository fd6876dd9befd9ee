#pragma once

// Delimited text (format 0): one record a line, the values between field delimiters. Nothing
// is quoted: a value's delimiters are written as blanks. A byte-order mark names the file's
// character set on import; the line end in use is found in the file's first 64 KB.

#include "importexport/engine/IE.h"

class TEXT_IE : public IE {
public:
	using IE::IE;

	ulmo::sLONG OpenInput() override;
	ulmo::sLONG Analyze() override;
	ulmo::sLONG GetFormat() const override { return kIEFormatText; }
	bool ReadsValuesAsText() const override { return true; }
	ulmo::CharSet GetCharSet() override;
	void ReleaseConverters() override;
	bool WriteHeader() override;
	bool WriteRecord(ulmo::sLONG inRow) override;
	bool WriteFooter() override;
	ulmo::sLONG SkipRecord() override;
	ulmo::sLONG ReadRecord() override;

	// Every whole occurrence of either delimiter in the bytes becomes as many blanks.
	static void BlankDelimiters(std::string& ioBytes, const std::string& inField, const std::string& inRecord, size_t inUnit);
	// The kind of value a text looks like: alpha, real or boolean.
	static ulmo::sWORD GuessValueKind(const ulmo::VString& inText, char inPadding);

protected:
	void DetectLineEnd();
	// The delimiters in force, and as they stand in the file's character set.
	void EncodeDelimiters();
	// The record delimiter in force: the settings' one, or with an automatic platform and a
	// line end for delimiter, the line end the engine writes or found in the file.
	const std::string& GetRecordDelimiter() const { return fRecordDelimiter; }
	// Writes a value's text with the delimiters blanked.
	bool WriteValueText(const ulmo::VString& inText);
	// What a record's line holds: its number, and each column's value for the row.
	virtual bool WriteLineNumber(ulmo::sLONG inNumber);
	virtual bool WriteColumnValue(const IE_Field& inItem, size_t inRow);
	// One line's values; false at the end of the input (outTooLong past the line limit). With
	// inBraces the values keep braced delimiters (see ReadDelimitedField).
	bool ReadLineValues(std::vector<std::string>& outValues, bool* outTooLong, bool inBraces = false);
	// Whether lines are split with braced values kept whole: in UTF-8.
	bool KeepsBracesTogether();

	ulmo::CharSet fMarkCharSet = ulmo::VTC_UNKNOWN;
	std::string fEncodedField;
	std::string fEncodedRecord;
	std::vector<std::string> fLineValues; // the last line read
};

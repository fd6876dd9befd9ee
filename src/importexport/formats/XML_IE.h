#pragma once

// XML (format 6), written: a declaration, an optional document type (generated inside the
// document, generated into a DTD file beside it, or a reference), an optional style sheet
// reference, and a root "Root" holding one element per record, named after the table, whose
// children are one element per export column, named after the column. Names that are no XML
// names are mended ("Order Lines" gives Order_Lines, "2nd" _2nd) or replaced by the prefix and
// number (Field_3). Reading XML is not built: the engine accepts no file.

#include "importexport/engine/IE.h"

class XML_IE : public IE {
public:
	using IE::IE;

	ulmo::sLONG OpenInput() override { return -1; }
	ulmo::sLONG GetFormat() const override { return kIEFormatXML; }
	bool WriteHeader() override;
	bool WriteRecord(ulmo::sLONG inRow) override;
	bool WriteFooter() override;

	// The element name of a table or column title, as the settings' replace_spaces asks.
	static ulmo::VString MakeElementName(const ulmo::VString& inName, ulmo::sLONG inNumber, const char* inPrefix, bool inReplaceSpaces);
	static bool IsValidName(const ulmo::VString& inName);
	// The text with &, <, > and " escaped and the characters XML 1.0 forbids left out.
	static ulmo::VString EscapeText(const ulmo::VString& inText);

private:
	bool WriteLine(const ulmo::VString& inText, int inTabs);
	// The DTD's element declarations of the record and its values.
	ulmo::VString MakeDeclarations();
	// The column's text in the document: a BLOB or picture as base64.
	ulmo::VString GetXMLText(const IE_Field& inItem, size_t inRow) const;

	ulmo::VString fRecordName;
	std::vector<ulmo::VString> fValueNames; // one per column, empty for a column left out
};

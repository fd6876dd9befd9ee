#pragma once

// XML (format 6), written: a declaration, an optional document type (generated inside the
// document, generated into a DTD file beside it, or a reference), an optional style sheet
// reference, and a root "Root" holding one element per record, named after the table, whose
// children are one element per export column, named after the column. Names that are no XML
// names are mended ("Order Lines" gives Order_Lines, "2nd" _2nd) or replaced by the prefix and
// number (Field_3). Read: any document of that shape, with a progressive SAX scan; values go
// to the import columns by position, whatever their names.

#include "importexport/engine/IE.h"

#include <memory>

class SAX_IE_Parser;
class SAX_IE_Handlers;

class XML_IE : public IE {
public:
	XML_IE(VDBLanguageContext* inContext, IE_Settings* inSettings);
	~XML_IE() override;

	bool Import(IE_RecordSource& ioRecords) override;
	// The export, then the style sheet to apply (a local file) applied to the finished file,
	// which the result replaces; a failed transform keeps the file as exported.
	bool Export(IE_RecordSource& ioRecords) override;
	// The document parsed once whole: 0 when it is XML with a declaration and no problem.
	ulmo::sLONG OpenInput() override;
	// One import column per value of the first record.
	ulmo::sLONG Analyze() override;
	ulmo::sLONG Rewind() override;
	ulmo::sLONG GetFormat() const override { return kIEFormatXML; }
	bool ReadsValuesAsText() const override { return true; }
	ulmo::CharSet GetCharSet() override;
	ulmo::sLONG ReadRecord() override;
	ulmo::sLONG SkipRecord() override;
	ulmo::sLONG SeekRecord(ulmo::sLONG inRecord) override;
	bool WriteHeader() override;
	bool WriteRecord(ulmo::sLONG inRow) override;
	bool WriteFooter() override;

	// The element name of a table or column title, as the settings' replace_spaces asks.
	static ulmo::VString MakeElementName(const ulmo::VString& inName, ulmo::sLONG inNumber, const char* inPrefix, bool inReplaceSpaces);
	static bool IsValidName(const ulmo::VString& inName);
	// The text with &, <, > and " escaped and the characters XML 1.0 forbids left out.
	static ulmo::VString EscapeText(const ulmo::VString& inText);
	// The text escaped for a comment, each "--" parted and a last "-" followed by a blank.
	static ulmo::VString MakeCommentText(const ulmo::VString& inText);
	// "message : line L,column C." in the application's words.
	static ulmo::VString FormatParseMessage(const ulmo::VString& inMessage, uint64_t inLine, uint64_t inColumn);

	// What the handlers tell while the document is read.
	void StartRecordElement() { ++fCurrentRecord; }
	void CountRecordElement() { ++fCounted; }
	void EndRecordElement() { fRecordEnd = true; }
	void AddAnalysedColumn(const ulmo::VString& inName, const ulmo::VString& inText);
	void TakeValue(const ulmo::VString& inText);
	// The error kind (1 error, 2 fatal, 3 warning) kept, the first message reported as a
	// language error when the settings ask for it and inReport.
	void SetParseError(ulmo::sLONG inKind, const ulmo::VString& inMessage, bool inReport);
	ulmo::sLONG GetErrorKind() const { return fErrorKind; }

private:
	bool ApplyStyleSheet();
	// The scan restarted at the document's start; -1 on a problem.
	ulmo::sLONG RestartParse();
	// Parsed on until a record element ends: 0, -39 at the document's end, -1 on a problem.
	ulmo::sLONG ParseRecord();

	// The document's pieces: markup raw, texts escaped. Tabs and line ends are written only
	// with the settings' indentation (else the document is one line).
	bool WriteText(const ulmo::VString& inText) { return IE::WriteText(inText); }
	bool WriteEscapedText(const ulmo::VString& inText) { return IE::WriteText(EscapeText(inText)); }
	bool WriteEndOfLine();
	bool WriteFieldSeparator();
	// "<name>" after inTabs tabs, the name made as MakeElementName makes it with the number
	// and prefix (written as given without a prefix), a line end after it when asked.
	bool WriteStartTag(const ulmo::VString& inName, ulmo::sLONG inNumber, const char* inPrefix, int inTabs, bool inLineEnd);
	// "</name>" after inTabs tabs, and a line end.
	bool WriteEndTag(const ulmo::VString& inName, int inTabs);
	// "<!--text-->" and "<?text?>" on a line of their own; nothing for an empty comment.
	bool WriteComment(const ulmo::VString& inText);
	bool WriteInstruction(const ulmo::VString& inText);
	// The document type generated inside the document, or into a DTD file beside it.
	bool WriteDoctype();
	bool WriteElementDeclarations();
	// The DTD's element declarations of the record and its values.
	ulmo::VString MakeDeclarations();
	ulmo::VString GetEndOfLine() const;

	ulmo::VString fRecordName;
	std::vector<ulmo::VString> fValueNames; // one per column, empty for a column left out

	// The parser, whose scan feeds the handlers, goes first.
	std::unique_ptr<SAX_IE_Handlers> fHandlers;
	std::unique_ptr<SAX_IE_Parser> fParser;
	size_t fImportColumn = 0; // the next import column to take a value; none past the last
	ulmo::sLONG fErrorKind = 0;
	ulmo::sLONG fCounted = 0; // the records of the probe's whole parse
	bool fRecordEnd = false;
};

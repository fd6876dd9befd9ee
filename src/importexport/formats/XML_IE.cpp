/*
 * Writes records as an XML document and reads such a document back through a SAX parse that moves
 * on in steps. On export WriteHeader settles the element names in fRecordName and fValueNames,
 * which the declarations and WriteRecord then share. On import OpenInput parses the whole document
 * once to find problems and count records, Analyze makes the columns from the first record, and
 * ParseRecord steps the parser while the handlers report record starts, values and record ends to
 * this class. fCurrentRecord, fRecordEnd and fErrorKind carry that state, and a nonzero fErrorKind
 * stops the reads until it is cleared.
 */
#include "importexport/formats/XML_IE.h"

#include "importexport/formats/SAX_IE_Handlers.h"
#include "importexport/formats/TEXT_IE.h"
#include "platform/base/VUUID.h"
#include "platform/markup/IXSLTProcessor.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "xml/dom/ProcessXMLObjects.h"
#include "xml/dom/VXMLSettings.h"

#include <filesystem>
#include <fstream>
#include <memory>

using namespace ulmo;

namespace {

// From U+00C0 up everything passes except the multiplication sign (D7) and the division sign (F7),
// which sit among the accented letters.
bool IsNameStart(UniChar inChar)
{
	return (inChar >= 'A' && inChar <= 'Z') || (inChar >= 'a' && inChar <= 'z') || inChar == '_' || inChar == ':' || (inChar >= 0xC0 && inChar != 0xD7 && inChar != 0xF7);
}

// Digits, ".", "-" and the middle dot (B7) may follow but not begin a name, which is why
// MakeElementName tests the first character on its own.
bool IsNameChar(UniChar inChar)
{
	return IsNameStart(inChar) || (inChar >= '0' && inChar <= '9') || inChar == '.' || inChar == '-' || inChar == 0xB7;
}

// A value of the first record this long or longer makes a text column.
constexpr VIndex kIEXMLTextLength = 256;

} // namespace

XML_IE::XML_IE(VDBLanguageContext* inContext, IE_Settings* inSettings)
	: IE(inContext, inSettings)
{
	// The parser is made first because the handlers take a reference to it.
	fParser = std::make_unique<SAX_IE_Parser>(*this);
	fHandlers = std::make_unique<SAX_IE_Handlers>(*this, *fParser);
}

// Defined here, where the parser and handler types are complete; the header only declares them,
// and unique_ptr cannot delete an incomplete type.
XML_IE::~XML_IE() = default;

bool XML_IE::IsValidName(const VString& inName)
{
	if (inName.IsEmpty() || !IsNameStart(inName.GetUniChar(1)))
		return false;
	// VString positions start at 1, so the loop begins at the second character.
	for (VIndex i = 2; i <= inName.GetLength(); ++i) {
		if (!IsNameChar(inName.GetUniChar(i)))
			return false;
	}
	return true;
}

// Blanks are replaced before the first character is tested, so " total" gives _total with a single
// underscore. "xmlData" gives _xmlData, since XML reserves names that begin with "xml" in any
// case. What is still no name is replaced: "a&b" with number 3 and prefix "Field_" gives Field_3,
// and a number of 0 gives the prefix alone.
VString XML_IE::MakeElementName(const VString& inName, sLONG inNumber, const char* inPrefix, bool inReplaceSpaces)
{
	if (!inReplaceSpaces)
		return inName;
	VString name;
	for (VIndex i = 1; i <= inName.GetLength(); ++i) {
		UniChar c = inName.GetUniChar(i);
		name.AppendUniChar(c == ' ' ? UniChar('_') : c);
	}
	if (!name.IsEmpty() && (!IsNameStart(name.GetUniChar(1)) || name.BeginsWith(VString("xml"), false)))
		name = VString("_") + name;
	if (!IsValidName(name))
		name = VString((std::string(inPrefix) + (inNumber != 0 ? std::to_string(inNumber) : std::string())).c_str());
	return name;
}

VString XML_IE::EscapeText(const VString& inText)
{
	VString text;
	for (VIndex i = 1; i <= inText.GetLength(); ++i) {
		UniChar c = inText.GetUniChar(i);
		switch (c) {
			case '&': text += VString("&amp;"); break;
			case '<': text += VString("&lt;"); break;
			case '>': text += VString("&gt;"); break;
			case '"': text += VString("&quot;"); break;
			// A reader turns a CR of the text into a line feed: written as a reference.
			case '\r': text += VString("&#13;"); break;
			default:
				// XML 1.0 forbids the other control characters even as references, so they are
				// dropped: "a", U+0001, "b" comes out as "ab".
				if (c >= 0x20 || c == '\t' || c == '\n')
					text.AppendUniChar(c);
				break;
		}
	}
	return text;
}

VString XML_IE::GetEndOfLine() const
{
	switch (GetPlatform()) {
		case 1: return VString("\r");
		case 2: return VString("\r\n");
		case 3: return VString("\n");
		default: return VString();
	}
}

// Without indentation this succeeds and writes nothing, so that callers can chain it with && in
// both layouts.
bool XML_IE::WriteEndOfLine()
{
	return !fSettings->fWithIndentation || WriteText(GetEndOfLine());
}

bool XML_IE::WriteFieldSeparator()
{
	return WriteText(VString("\t"));
}

// The callers here pass names already made and no prefix. WriteEndTag mends nothing, so a caller
// that gives a prefix must pass the mended name to the end tag itself, or the two tags differ.
bool XML_IE::WriteStartTag(const VString& inName, sLONG inNumber, const char* inPrefix, int inTabs, bool inLineEnd)
{
	for (int i = 0; fSettings->fWithIndentation && i < inTabs; ++i)
		(void)WriteFieldSeparator();
	const VString name = inPrefix ? MakeElementName(inName, inNumber, inPrefix, fSettings->fReplaceSpaces) : inName;
	return WriteText(VString("<") + name + VString(">")) && (!inLineEnd || WriteEndOfLine());
}

bool XML_IE::WriteEndTag(const VString& inName, int inTabs)
{
	for (int i = 0; fSettings->fWithIndentation && i < inTabs; ++i)
		(void)WriteFieldSeparator();
	return WriteText(VString("</") + inName + VString(">")) && WriteEndOfLine();
}

VString XML_IE::MakeCommentText(const VString& inText)
{
	// A comment holds no "--" and does not end with "-".
	std::string text = EscapeText(inText).ToUTF8();
	// The search resumes at the same place because a replacement can leave a new pair behind:
	// "---" becomes "- --", then "- - -", and the blank added below keeps its last "-" off the
	// comment's end.
	for (size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at))
		text.replace(at, 2, "- -");
	if (!text.empty() && text.back() == '-')
		text += ' ';
	VString comment;
	comment.FromUTF8(text);
	return comment;
}

bool XML_IE::WriteComment(const VString& inText)
{
	if (inText.IsEmpty())
		return true;
	return WriteText(VString("<!--") + MakeCommentText(inText) + VString("-->")) && WriteEndOfLine();
}

// The text goes out raw: the caller escapes what it puts in, as WriteHeader does with the style
// sheet's name.
bool XML_IE::WriteInstruction(const VString& inText)
{
	return WriteText(VString("<?") + inText + VString("?>")) && WriteEndOfLine();
}

// Needs the names WriteHeader has made. For a record Orders with the columns Id and Name, both
// values are declared as text, Orders as (Id?, Name?) in export order and Root as (Orders*). Each
// value is optional, and a column left out has no declaration.
VString XML_IE::MakeDeclarations()
{
	VString declarations;
	VString children;
	VString eol = fSettings->fWithIndentation ? GetEndOfLine() : VString();
	for (const VString& name : fValueNames) {
		if (name.IsEmpty())
			continue;
		declarations += VString("<!ELEMENT ") + name + VString(" (#PCDATA)>") + eol;
		children += (children.IsEmpty() ? VString() : VString(", ")) + name + VString("?");
	}
	declarations += VString("<!ELEMENT ") + fRecordName + VString(" (") + children + VString(")>") + eol;
	declarations += VString("<!ELEMENT Root (") + fRecordName + VString("*)>") + eol;
	return declarations;
}

bool XML_IE::WriteElementDeclarations()
{
	return WriteText(MakeDeclarations());
}

bool XML_IE::WriteDoctype()
{
	if (fSettings->fDTDMode == kIEDTDInside)
		return WriteText(VString("<!DOCTYPE Root [")) && WriteEndOfLine() && WriteElementDeclarations() && WriteText(VString("]>")) && WriteEndOfLine();
	// Outside: the declarations into a file of the output's name with the extension "dtd".
	std::filesystem::path dtd = std::filesystem::path(fSettings->GetFilePath()).replace_extension(".dtd");
	VString name;
	(void)VTextConverters::GetNameFromCharSet(GetCharSet(), name);
	// The DTD file names the same character set that ConvertText writes its content in. Its lines
	// end in LF whatever the platform setting.
	VString content = VString("<?xml version=\"1.0\" encoding=\"") + name + VString("\"?>\n");
	VString comment;
	(void)GetListStringOrDefault(440, 13, comment, "");
	if (!comment.IsEmpty())
		content += VString("<!--") + MakeCommentText(comment) + VString("-->\n");
	content += MakeDeclarations();
	std::string bytes;
	(void)ConvertText(content, bytes);
	std::ofstream(dtd, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
	VString file;
	// Only the file's name goes into the reference, which a reader resolves against the document's
	// own place, so the two files can be moved together.
	file.FromUTF8(dtd.filename().string());
	return WriteText(VString("<!DOCTYPE Root SYSTEM \"") + EscapeText(file) + VString("\">")) && WriteEndOfLine();
}

// The order is fixed by XML: the byte-order mark, then the declaration before anything else, then
// the document type and the style sheet instruction, all ahead of the root element.
bool XML_IE::WriteHeader()
{
	const IE_Structure* structure = fSettings->GetStructure();
	bool replace = fSettings->fReplaceSpaces;
	fRecordName = MakeElementName(structure ? structure->GetTableName(fSettings->fTable) : VString(), 1, "Table_", replace);
	// Without space replacement MakeElementName hands back an empty table name as it is, and an
	// element needs a name.
	if (fRecordName.IsEmpty())
		fRecordName = VString("Table_1");
	// The value elements' names, made once: a column of no title is left out.
	fValueNames.clear();
	sLONG number = 0;
	// A column without a title keeps an empty entry, so that fValueNames and the export items
	// share their index, but it uses up no number: of the titles "A", "" and "#", the third
	// becomes Field_2.
	for (auto& item : fSettings->GetExportItems()) {
		const VString& title = item->GetTitle();
		fValueNames.push_back(title.IsEmpty() ? VString() : MakeElementName(title, ++number, "Field_", replace));
	}
	if (fSettings->fEncoding.EqualToString(VString("UTF-16"), false))
		(void)IE::WriteBytes("\xFF\xFE", 2);
	VString name;
	(void)VTextConverters::GetNameFromCharSet(GetCharSet(), name);
	(void)WriteInstruction(VString("xml version=\"1.0\" encoding=\"") + name + VString("\""));
	VString comment;
	(void)GetListStringOrDefault(440, 12, comment, "");
	(void)WriteComment(comment);
	switch (fSettings->fDTDMode) {
		case kIEDTDInside:
		case kIEDTDOutside: (void)WriteDoctype(); break;
		case kIEDTDReference: (void)(WriteText(VString("<!DOCTYPE Root SYSTEM \"") + EscapeText(fSettings->fDTDName) + VString("\">")) && WriteEndOfLine()); break;
		default: break;
	}
	if (fSettings->fStyleSheetMode == kIEStyleSheetReference && !fSettings->fStyleSheetName.IsEmpty())
		(void)WriteInstruction(VString("xml-stylesheet type=\"text/xsl\" href=\"") + EscapeText(fSettings->fStyleSheetName) + VString("\""));
	return WriteStartTag(VString("Root"), 0, nullptr, 0, true);
}

bool XML_IE::WriteRecord(sLONG inRow)
{
	(void)WriteStartTag(fRecordName, 0, nullptr, 1, true);
	// The process's XML settings, the defaults without a process.
	static const VXMLSettings kDefaults;
	const VXMLSettings* process = fContext ? GetXMLSettings(*fContext) : nullptr;
	IE_FieldList& items = fSettings->GetExportItems();
	VString text;
	for (size_t c = 0; c < items.size() && c < fValueNames.size(); ++c) {
		const VString& name = fValueNames[c];
		if (name.IsEmpty())
			continue;
		// The start tag is written without a line end and the end tag without tabs, since white
		// space between them would become part of the value.
		items[c]->GetXMLText(size_t(inRow), text, process ? *process : kDefaults, fSettings->fBinaryAsBase64);
		(void)(WriteStartTag(name, 0, nullptr, 2, false) && WriteEscapedText(text) && WriteEndTag(name, 0));
	}
	return WriteEndTag(fRecordName, 1);
}

bool XML_IE::WriteFooter()
{
	return WriteEndTag(VString("Root"), 0);
}

bool XML_IE::Export(IE_RecordSource& ioRecords)
{
	bool ok = IE::Export(ioRecords);
	// The export's answer stands whatever the transform gives.
	if (ok && fSettings->fStyleSheetMode == kIEStyleSheetApply && !fSettings->fStyleSheetName.IsEmpty())
		(void)ApplyStyleSheet();
	return ok;
}

bool XML_IE::ApplyStyleSheet()
{
	std::filesystem::path output(fSettings->GetFilePath());
	std::string sheet = fSettings->fStyleSheetName.ToUTF8();
	std::error_code ec;
	// The error_code overloads here and below report failures without throwing, so each one ends
	// in a plain false.
	if (!std::filesystem::is_regular_file(sheet, ec))
		return false;
	IXSLTLibrary* library = GetXSLTLibrary();
	std::unique_ptr<IXSLTProcessor> processor(library ? library->NewProcessor() : nullptr);
	if (!processor)
		return false;
	// Neither the document nor the style sheet reaches past local files.
	processor->SetAllowExternal(false);
	VXSLTInput source;
	source.fPath = output.string();
	VXSLTInput stylesheet;
	stylesheet.fPath = sheet;
	std::string result;
	if (!processor->Transform(source, nullptr, stylesheet, result))
		return false;
	// The result goes into a new file of a unique name in the output's own folder and is then
	// renamed over the output. The exported document is therefore not touched until the result is
	// completely written.
	VString name;
	VUUID::Generate().GetString(name);
	std::filesystem::path transformed = output.parent_path() / name.ToUTF8();
	{
		std::ofstream out(transformed, std::ios::binary | std::ios::trunc);
		out.write(result.data(), std::streamsize(result.size()));
		// The flush brings out a failed write, such as one on a full disk, before the rename. The
		// stream is closed before the removal because Windows does not delete an open file.
		if (!out.flush()) {
			out.close();
			std::filesystem::remove(transformed, ec);
			return false;
		}
	}
	std::filesystem::rename(transformed, output, ec);
	if (!ec)
		return true;
	std::filesystem::remove(transformed, ec);
	return false;
}

// Reading.

VString XML_IE::FormatParseMessage(const VString& inMessage, uint64_t inLine, uint64_t inColumn)
{
	VString line, column;
	GetListStringOrId(440, 9, line);
	GetListStringOrId(440, 14, column);
	return inMessage + VString(" : ") + line + VString(" ") + VString(std::to_string(inLine).c_str()) + VString(",") + column + VString(" ") +
		VString(std::to_string(inColumn).c_str()) + VString(".");
}

// The first problem sets the kind and only a fatal one (2) replaces it: a warning (3), then an
// error (1), then a fatal error leaves 3, 3 and 2. Only the first can raise a message, so a later
// fatal error changes the kind in silence.
void XML_IE::SetParseError(sLONG inKind, const VString& inMessage, bool inReport)
{
	bool first = fErrorKind == 0;
	if (first || inKind == 2)
		fErrorKind = inKind;
	if (first && inReport && fSettings->fReportXMLErrors)
		(void)ThrowLocalizedError(fContext, fSettings->fValidateXML ? 9933 : 9934, 93, 1, &inMessage);
}

CharSet XML_IE::GetCharSet()
{
	// Once the parser has seen a declaration with a known character set, that set wins on import
	// over the one IE::GetCharSet would give.
	if (fSettings->IsImport() && fParser->SawDeclaration() && fParser->GetDeclaredCharSet() != VTC_UNKNOWN)
		return fParser->GetDeclaredCharSet();
	return IE::GetCharSet();
}

// Does not clear fErrorKind, so a problem kept from before also gives -1. Callers that want a
// fresh start set it to 0 first, as Rewind does.
sLONG XML_IE::RestartParse()
{
	fHandlers->ResetDocument();
	(void)fParser->ParseFirst(fHandlers.get());
	return fErrorKind != 0 ? -1 : kIEOK;
}

sLONG XML_IE::OpenInput()
{
	if (!OpenInputStream())
		return -1;
	fErrorKind = 0;
	// The probe checks the document without validating it; Import puts the settings' validation in
	// force for its own reads.
	fParser->SetValidation(false, VString());
	// Stays -1 when the prolog shows no declaration, even if the parser reported no problem.
	sLONG answer = -1;
	{
		// The prolog first: what is not XML with a declaration ends there.
		SAX_IE_Validator_Handlers probe(*this, *fParser);
		(void)fParser->ParseFirst(&probe);
		if (fErrorKind == 0 && fParser->SawDeclaration()) {
			// Then the whole document once, so that a problem anywhere in it is found.
			probe.ResetDocument();
			fCounted = 0;
			if (fParser->ParseFirst(&probe)) {
				while (fParser->ParseNext()) {
				}
			}
			// A failure thrown in the library may reach no handler, so it is recorded as fatal
			// here.
			if (fParser->Threw() && fErrorKind == 0)
				fErrorKind = 2;
			answer = fErrorKind != 0 ? -1 : kIEOK;
		}
		// The parser is reset while the probe still exists, as the scan feeds it until then.
		fParser->ParseReset();
	}
	fDataStart = 0;
	// The records the parse counted: the end of the reads and of the progress.
	fRecordCount = answer == kIEOK ? fCounted : 0x7FFFFFFF;
	return answer;
}

sLONG XML_IE::Analyze()
{
	(void)IE::Analyze();
	fSettings->FreeImportItems();
	fErrorKind = 0;
	fRecordEnd = false;
	fHandlers->SetMode(kSAXModeAnalysis);
	sLONG answer = RestartParse();
	// The first record is enough: the loop stops at its end, and a longer document is not read on.
	while (answer == kIEOK && !fRecordEnd && fErrorKind == 0 && fParser->ParseNext()) {
	}
	if (fErrorKind != 0)
		answer = -1;
	// The analysis has used up the first record, so the scan goes back to the start in import mode
	// for the reads that follow. The answer remains that of the analysis.
	fHandlers->SetMode(kSAXModeImport);
	fCurrentRecord = 0;
	fRecordEnd = false;
	(void)RestartParse();
	return answer;
}

void XML_IE::AddAnalysedColumn(const VString& inName, const VString& inText)
{
	if (fSettings->GetImportItems().size() >= 32767)
		return;
	// A value of 256 characters is a text column at once; one of 255 still goes through the same
	// guess as delimited text.
	sWORD kind = inText.GetLength() >= kIEXMLTextLength ? sWORD(kIEKindText) : TEXT_IE::GuessValueKind(inText, char(fSettings->fPaddingNumeric));
	fSettings->AddImportItem(kind, inName, 0);
}

void XML_IE::TakeValue(const VString& inText)
{
	IE_FieldList& items = fSettings->GetImportItems();
	if (fImportColumn >= items.size())
		return;
	// StartRecordElement has already counted this record, hence the - 1: in a block that starts at
	// 200, the 206th record has fCurrentRecord 206 and fills row 5. Without a block, or outside
	// its rows, the value is not stored but the column still moves on.
	sLONG row = fCurrentRecord - fBlockStart - 1;
	if (fBlockStart != kIENoBlock && row >= 0 && row < GetBlockSize())
		items[fImportColumn]->SetFromText(size_t(row), inText, fIdle);
	++fImportColumn;
}

sLONG XML_IE::Rewind()
{
	if (!fSettings->IsImport())
		return IE::Rewind();
	// With no block set, values met before the next block is chosen are not stored in rows of the
	// old one.
	fBlockStart = kIENoBlock;
	fCurrentRecord = 0;
	fErrorKind = 0;
	fRecordEnd = false;
	fHandlers->SetMode(kSAXModeImport);
	return RestartParse();
}

// Steps the parser until a handler sets fRecordEnd or a problem is kept. A step that returns false
// but has just ended a record still counts as that record and not as the end of the document.
sLONG XML_IE::ParseRecord()
{
	fRecordEnd = false;
	while (!fRecordEnd && fErrorKind == 0) {
		if (fParser->ParseNext())
			continue;
		// A library failure ends the record being read.
		if (fRecordEnd || fErrorKind != 0 || fParser->Threw())
			break;
		fRecordCount = fCurrentRecord;
		return kIEEndOfData;
	}
	if (fErrorKind != 0)
		return -1;
	// fRecordCount comes from OpenInput's count: with 3 records, the read of the third already
	// answers the end of data, although its values have been taken like the others'.
	return fCurrentRecord >= fRecordCount ? kIEEndOfData : kIEOK;
}

sLONG XML_IE::ReadRecord()
{
	fImportColumn = 0;
	return ParseRecord();
}

sLONG XML_IE::SkipRecord()
{
	// Placing the column past the last makes TakeValue drop each value, while the record itself is
	// parsed and counted as usual.
	fImportColumn = fSettings->GetImportItems().size();
	return ParseRecord();
}

sLONG XML_IE::SeekRecord(sLONG inRecord)
{
	// The scan only runs forward, so an earlier record, and record 0 in any case, means a restart:
	// from record 10, a seek to 4 restarts and skips four, while a seek to 12 skips two.
	if (inRecord < fCurrentRecord || inRecord == 0) {
		fCurrentRecord = 0;
		if (RestartParse() != kIEOK)
			return -1;
	}
	while (fCurrentRecord < inRecord) {
		if (sLONG result = SkipRecord(); result != kIEOK)
			return result;
	}
	return kIEOK;
}

bool XML_IE::Import(IE_RecordSource& ioRecords)
{
	fErrorKind = 0;
	// Set before IE::Import drives the reads, since OpenInput switches validation off for its
	// probe.
	fParser->SetValidation(fSettings->fValidateXML, fSettings->fAlternateDTD);
	bool ok = IE::Import(ioRecords);
	// The handlers and the parser are reset whether or not the import succeeded; fErrorKind is
	// left alone, as the answer below depends on it.
	fHandlers->ResetDocument();
	fParser->ParseReset();
	// A document that failed validation or its parse is not imported as a success.
	return ok && fErrorKind == 0;
}

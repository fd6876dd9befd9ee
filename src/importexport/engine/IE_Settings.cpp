/*
 * Holds the settings of one import or export, turns them to and from a value bag, and finds the
 * engine that reads a source file. Choices go through the bag as words looked up in small name
 * tables, and a missing or unknown word falls back to its table's default. Items are read apart
 * from the other settings and depend on the format, so ReadFromBag comes before ReadImportItems or
 * ReadExportItems. For an import, SetImportFile picks an engine by extension or by trying formats
 * in turn, each try replacing fEngine. Free functions at the end give each format's encodings,
 * platforms and line endings.
 */
#include "importexport/engine/IE_Settings.h"

#include "forms/dialogs/FileDialog.h"
#include "importexport/engine/IE.h"
#include "runtime/localization/XliffDefaults.h"
#include "platform/base/VFilePath.h"
#include "platform/base/VTextConverters.h"
#include "platform/base/VValueBag.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

using namespace ulmo;

namespace {

// A word of the settings and its number. The entry with a null name ends a list, and its value
// answers for a word that is absent or not in the list.
struct EnumName {
	const char* fName;
	sLONG fValue;
};

// Each list ends with its default.
const EnumName kFormats[] = { { "text", 0 }, { "fixed-text", 1 }, { "DIFF", 2 }, { "SYLK", 3 }, { "DBF", 4 }, { "Qz", 5 }, { "XML", 6 }, { "ODBC", 7 }, { nullptr, 0 } };
// "win" and "windows" both read as 2. WriteEnum takes the first match, so 2 is written back as
// "win"; swapping the two would change the settings written.
const EnumName kPlatforms[] = { { "automatic", 0 }, { "custom", 4 }, { "mac", 1 }, { "win", 2 }, { "windows", 2 }, { "unix", 3 }, { nullptr, 0 } };
const EnumName kCharDisplays[] = { { "decimal", 1 }, { "character", 2 }, { "hexa", 3 }, { nullptr, 2 } };
const EnumName kImportModes[] = { { "create", 0 }, { "update", 2 }, { "replace", 1 }, { nullptr, 0 } };
const EnumName kDTDModes[] = { { "none", 0 }, { "generate-inside", 1 }, { "generate-outside", 2 }, { "reference", 3 }, { nullptr, 0 } };
const EnumName kStyleSheetModes[] = { { "none", 0 }, { "apply", 1 }, { "reference", 2 }, { nullptr, 0 } };
// Kinds such as 5, 24, 27 or 28 have no word here, so WriteEnum leaves "kind" out for them.
// ReadItems then takes an export item's kind from its field, or keeps the kind an import column
// has.
const EnumName kKinds[] = { { "alpha", 0 }, { "text", 2 }, { "date", 4 }, { "time", 11 }, { "boolean", 6 }, { "int16", 8 }, { "int32", 9 }, { "int64", 25 }, { "real", 1 },
	{ "float", 35 }, { "blob", 30 }, { "picture", 3 }, { "object", 38 }, { nullptr, 0 } };

// A null bag, a missing key and an unknown word all end at the closing entry: "format" given as
// "pdf" reads as 0, the same as "text".
sLONG ReadEnum(const VValueBag* inBag, const char* inKey, const EnumName* inNames)
{
	const EnumName* entry = inNames;
	VString text;
	bool present = inBag && inBag->GetString(inKey, text);
	for (; entry->fName; ++entry) {
		if (present && text.EqualToUSASCIICString(entry->fName))
			return entry->fValue;
	}
	return entry->fValue;
}

// A value without a word writes nothing, and a word the bag already holds under the key is left as
// it was.
void WriteEnum(VValueBag& ioBag, const char* inKey, const EnumName* inNames, sLONG inValue)
{
	for (const EnumName* entry = inNames; entry->fName; ++entry) {
		if (entry->fValue == inValue) {
			ioBag.SetString(inKey, VString(entry->fName));
			return;
		}
	}
}

// Up to three decimal byte codes separated by blanks; a code of 0 or above 255 ends them.
std::string ReadDelimiterCodes(const VValueBag* inBag, const char* inKey)
{
	VString text;
	if (!inBag || !inBag->GetString(inKey, text))
		return std::string();
	std::string codes = text.ToUTF8();
	std::string bytes;
	const char* at = codes.c_str();
	// strtol skips the blanks before each number and stops at the first character it can't use.
	// "13 10" gives CR LF, "13,10" gives CR alone as the comma ends the codes, and "9 300" gives a
	// tab alone.
	while (bytes.size() < 3) {
		char* end = nullptr;
		long code = std::strtol(at, &end, 10);
		if (end == at || code <= 0 || code > 255)
			break;
		bytes.push_back(char(code));
		at = end;
	}
	return bytes;
}

// The reverse of ReadDelimiterCodes: CR LF becomes "13 10". No delimiter writes no attribute,
// which reads back as none.
void WriteDelimiterCodes(VValueBag& ioBag, const char* inKey, const std::string& inBytes)
{
	if (inBytes.empty())
		return;
	std::string codes;
	// Taken as unsigned, a byte above 127 is written as 128 to 255. A signed char could give a
	// negative code, which ends the list when read.
	for (unsigned char c : inBytes)
		codes += (codes.empty() ? "" : " ") + std::to_string(unsigned(c));
	ioBag.SetString(inKey, VString(codes.c_str()));
}

// The default is put in value first and the result of GetLong ignored, so an absent key has to
// leave value untouched for the default to come through.
sLONG ReadLongOr(const VValueBag* inBag, const char* inKey, sLONG inDefault)
{
	sLONG value = inDefault;
	if (inBag)
		(void)inBag->GetLong(inKey, value);
	return value;
}

bool ReadBoolOr(const VValueBag* inBag, const char* inKey, bool inDefault)
{
	return inBag ? inBag->GetBoolOrDefault(inKey, inDefault) : inDefault;
}

} // namespace

// inStructure may be null. Items then resolve to no field: ReadItems makes each one a variable,
// and the default and by-order mappings do nothing.
IE_Settings::IE_Settings(sWORD inTable, bool inImport, VDBLanguageContext* inContext, const IE_Structure* inStructure)
	: fTable(inTable)
	, fImport(inImport)
	, fContext(inContext)
	, fStructure(inStructure)
{
}

IE_Settings::~IE_Settings() = default;

void IE_Settings::DeleteEngine()
{
	fEngine.reset();
}

// The table number, table name and file path keep their present values when the bag lacks them;
// the other settings go back to their defaults. Items are not read here.
bool IE_Settings::ReadFromBag(const VValueBag& inBag)
{
	fTable = sWORD(ReadLongOr(&inBag, "table_no", fTable));
	// Settings of older writers name the data source's table "odbc_table".
	fTableName = inBag.GetStringOrDefault("table_name", inBag.GetStringOrDefault("odbc_table", fTableName));
	fFormat = ReadEnum(&inBag, "format", kFormats);
	fFilePath = inBag.GetStringOrDefault("file_path", VString(fFilePath.c_str())).ToUTF8();
	// The format must be known by now, because an absent or empty encoding is replaced by the name
	// of that format's default character set.
	fEncoding = inBag.GetStringOrDefault("encoding", VString());
	if (fEncoding.IsEmpty())
		(void)VTextConverters::GetNameFromCharSet(GetDefaultCharSetForFormat(fFormat), fEncoding);
	fFormName = inBag.GetStringOrDefault("form_name", VString());
	fCharDisplay = ReadEnum(&inBag, "char_display_format", kCharDisplays);
	fPlatform = ReadEnum(&inBag, "platform", kPlatforms);
	fAllRecords = ReadBoolOr(&inBag, "all_records", false);
	fCreateTable = ReadBoolOr(&inBag, "create_table", false);
	fImportMode = sWORD(ReadEnum(&inBag, "import_mode", kImportModes));
	fRebuildIndexes = ReadBoolOr(&inBag, "rebuild_indexes", true);
	// An absent element reads as its defaults: no delimiters.
	const VValueBag* text = inBag.GetUniqueElement("text_settings");
	// Whether a title was given is kept apart from its text, so that a title given as empty is
	// written back by WriteToBag while one never given stays absent.
	fHasTitle = text && text->AttributeExists("title");
	fTitle = text ? text->GetStringOrDefault("title", VString()) : VString();
	fWithColumnTitles = ReadBoolOr(text, "with_column_title", false);
	fWithLineNumbers = ReadBoolOr(text, "with_line_number", false);
	fWithBOM = ReadBoolOr(text, "with_bom", true);
	fFirstImportedLine = ReadLongOr(text, "first_imported_line", 1);
	fRecordDelimiter = ReadDelimiterCodes(text, "delimiter_record");
	fFieldDelimiter = ReadDelimiterCodes(text, "delimiter_field");
	fFileDelimiter = ReadDelimiterCodes(text, "delimiter_file");
	// No padding given pads with blanks.
	auto padding = [&](const char* inKey) { sLONG pad = ReadLongOr(text, inKey, 0); return uBYTE(pad > 0 && pad <= 255 ? pad : 32); };
	// A code from 1 to 255 is kept, so 48 pads with the digit 0; a code of 0, -1 or 300 becomes
	// 32.
	fPaddingAlpha = padding("padding_alpha");
	fPaddingNumeric = padding("padding_numerical");
	fPaddingDate = padding("padding_date");
	const VValueBag* xml = inBag.GetUniqueElement("xml_settings");
	fWithIndentation = ReadBoolOr(xml, "with_indentation", true);
	fReplaceSpaces = ReadBoolOr(xml, "replace_spaces", true);
	fPictureAsPNG = ReadBoolOr(xml, "encode_picture_as_png", true);
	fBinaryAsBase64 = ReadBoolOr(xml, "encode_binary_as_base64", true);
	fDTDMode = ReadEnum(xml, "export_dtd_mode", kDTDModes);
	fDTDName = xml ? xml->GetStringOrDefault("export_dtd_name", VString()) : VString();
	// A reference to no DTD is none.
	if (fDTDMode == kIEDTDReference && fDTDName.IsEmpty())
		fDTDMode = kIEDTDNone;
	// The mode is read before the name, since with mode "none" a style sheet name in the bag is
	// dropped.
	fStyleSheetMode = ReadEnum(xml, "export_xsl_mode", kStyleSheetModes);
	fStyleSheetName = xml && fStyleSheetMode != kIEStyleSheetNone ? xml->GetStringOrDefault("export_xsl_name", VString()) : VString();
	fValidateXML = ReadBoolOr(xml, "validate_xml", false);
	fAlternateDTD = xml ? xml->GetStringOrDefault("import_alternate_dtd", VString()) : VString();
	return true;
}

// Import and export each write only their own keys, so settings of the other direction don't
// survive a round trip through a new bag.
void IE_Settings::WriteToBag(VValueBag& ioBag) const
{
	ioBag.SetLong("table_no", fTable);
	if (!fTableName.IsEmpty())
		ioBag.SetString("table_name", fTableName);
	WriteEnum(ioBag, "format", kFormats, fFormat);
	ioBag.SetString("file_path", VString(fFilePath.c_str()));
	ioBag.SetString("encoding", fEncoding);
	if (!fFormName.IsEmpty())
		ioBag.SetString("form_name", fFormName);
	WriteEnum(ioBag, "char_display_format", kCharDisplays, fCharDisplay);
	WriteEnum(ioBag, "platform", kPlatforms, fPlatform);
	if (fImport) {
		ioBag.SetBool("create_table", fCreateTable);
		WriteEnum(ioBag, "import_mode", kImportModes, fImportMode);
		ioBag.SetBool("rebuild_indexes", fRebuildIndexes);
	} else {
		ioBag.SetBool("all_records", fAllRecords);
	}
	// The old element goes first, so that writing twice to one bag doesn't leave two of them, and
	// so that a format other than text or fixed text keeps no stale text settings. The XML element
	// below follows the same rule.
	ioBag.RemoveElements("text_settings");
	if (fFormat == kIEFormatText || fFormat == kIEFormatFixedText) {
		VValueBag* text = ioBag.AddNewElement("text_settings");
		if (fImport) {
			text->SetLong("first_imported_line", fFirstImportedLine);
		} else {
			if (fHasTitle)
				text->SetString("title", fTitle);
			text->SetBool("with_column_title", fWithColumnTitles);
			text->SetBool("with_line_number", fWithLineNumbers);
			text->SetBool("with_bom", fWithBOM);
		}
		WriteDelimiterCodes(*text, "delimiter_record", fRecordDelimiter);
		WriteDelimiterCodes(*text, "delimiter_field", fFieldDelimiter);
		WriteDelimiterCodes(*text, "delimiter_file", fFileDelimiter);
		if (fFormat == kIEFormatFixedText) {
			// A padding of 0 is left out and reads back as a blank.
			for (auto [key, value] : { std::pair{ "padding_alpha", fPaddingAlpha }, std::pair{ "padding_numerical", fPaddingNumeric }, std::pair{ "padding_date", fPaddingDate } }) {
				if (value != 0)
					text->SetLong(key, value);
			}
		}
	}
	ioBag.RemoveElements("xml_settings");
	if (fFormat == kIEFormatXML) {
		VValueBag* xml = ioBag.AddNewElement("xml_settings");
		xml->SetBool("with_indentation", fWithIndentation);
		xml->SetBool("replace_spaces", fReplaceSpaces);
		xml->SetBool("encode_picture_as_png", fPictureAsPNG);
		xml->SetBool("encode_binary_as_base64", fBinaryAsBase64);
		WriteEnum(*xml, "export_dtd_mode", kDTDModes, fDTDMode);
		// The name goes only with the modes that use a DTD outside the document. A reference with
		// no name is still written as a reference, and ReadFromBag turns it into none.
		if ((fDTDMode == kIEDTDOutside || fDTDMode == kIEDTDReference) && !fDTDName.IsEmpty())
			xml->SetString("export_dtd_name", fDTDName);
		WriteEnum(*xml, "export_xsl_mode", kStyleSheetModes, fStyleSheetMode);
		if (fStyleSheetMode != kIEStyleSheetNone && !fStyleSheetName.IsEmpty())
			xml->SetString("export_xsl_name", fStyleSheetName);
		if (fImport) {
			xml->SetBool("validate_xml", fValidateXML);
			if (!fAlternateDTD.IsEmpty())
				xml->SetString("import_alternate_dtd", fAlternateDTD);
		}
	}
	WriteItems(ioBag);
}

// Replaces all "field" elements with the items of the current direction, in list order. The order
// matters for an import, since ReadItems matches elements to columns by position.
void IE_Settings::WriteItems(VValueBag& ioBag) const
{
	ioBag.RemoveElements("field");
	for (const auto& item : fImport ? fImportItems : fExportItems) {
		VValueBag* element = ioBag.AddNewElement("field");
		const IE_Item& mapping = item->GetItem();
		sWORD kind = item->GetKind();
		sWORD width = item->GetWidth();
		if (mapping.IsField()) {
			element->SetLong("table_no", mapping.GetTableNumber());
			element->SetLong("field_no", mapping.GetField());
			sWORD fieldKind = -1;
			sWORD length = 0;
			// An import column keeps its own width in the file (a fixed-width file's columns
			// are no field's length); one without takes its field's length.
			if (fImport && fStructure && fStructure->GetField(mapping.GetTableNumber(), mapping.GetField(), &fieldKind, &length, nullptr)) {
				// The field's kind is written in place of the one found in the file. A kind that
				// has no word, such as -1, leaves the element without "kind".
				kind = fieldKind;
				if (width == 0)
					width = length;
			}
		}
		if (!mapping.GetName().IsEmpty())
			element->SetString("name", mapping.GetName());
		WriteEnum(*element, "kind", kKinds, kind);
		if (fFormat == kIEFormatFixedText && width != 0)
			element->SetLong("fixed_size", width);
		if (!item->GetFormat().IsEmpty())
			element->SetString("value_format", item->GetFormat());
		if (item->GetFormatNumber() != 0)
			element->SetLong("value_format_no", item->GetFormatNumber());
	}
}

// An export list is rebuilt from the elements. An import list is kept, and element i describes
// column i: with three columns and two elements the third column stays as it was, and with four
// elements a fourth column is added.
void IE_Settings::ReadItems(const VValueBag& inBag, bool inImport)
{
	IE_FieldList& list = inImport ? fImportItems : fExportItems;
	if (!inImport)
		list.clear();
	VIndex count = inBag.GetElementsCount("field");
	for (VIndex i = 1; i <= count; ++i) {
		const VValueBag* element = inBag.GetNthElement("field", i);
		sLONG table = ReadLongOr(element, "table_no", 0);
		sLONG field = ReadLongOr(element, "field_no", 0);
		VString name = element->GetStringOrDefault("name", VString());
		sWORD fieldKind = -1;
		sWORD length = 0;
		VString fieldName;
		// The numbers are checked as longs before they are narrowed. Narrowed first, a table
		// number of 65537 would become 1 and pass for the first table.
		bool exists = fStructure && table >= 1 && table <= fStructure->CountTables() && field >= 1 && field <= fStructure->CountFields(sWORD(table)) &&
			fStructure->GetField(sWORD(table), sWORD(field), &fieldKind, &length, &fieldName);
		// An item naming no field of the structure is the variable of its name.
		IE_Item mapping = exists ? IE_Item(sWORD(table), sWORD(field), VString()) : IE_Item(0, 0, name);
		// An element giving no kind: an export item takes its field's, an import item keeps
		// the kind its column was found with.
		sWORD kind = kIEKindAlpha;
		if (element->AttributeExists("kind"))
			kind = sWORD(ReadEnum(element, "kind", kKinds));
		else if (!inImport && exists && fieldKind >= 0)
			kind = fieldKind;
		else if (inImport && size_t(i) <= list.size())
			kind = list[size_t(i - 1)]->GetKind();
		// DBF takes no width from the settings. An existing import column then keeps the width it
		// has, because a width of 0 is not applied to it below.
		sWORD width = fFormat == kIEFormatDBF ? 0 : sWORD(ReadLongOr(element, "fixed_size", 0));
		// The list has at least i - 1 items at this point, so after this step item i exists and
		// the index below is in range. For an export this branch runs for every element.
		if (size_t(i) > list.size()) {
			const VString& title = exists ? fieldName : name;
			if (inImport)
				list.push_back(std::make_unique<IE_StreamField>(kind, title, width));
			else if (fFormat == kIEFormatODBC)
				list.push_back(std::make_unique<IE_ODBCBaseField>(sWORD(i), kind, title, width, mapping));
			else
				list.push_back(NewExportItem(mapping, kind, title, width));
		}
		IE_Field& item = *list[size_t(i - 1)];
		item.SetKind(kind);
		// For an import, 0 means that no width was given and the column's own stands; for an
		// export, 0 is set like any other width.
		if (width != 0 || !inImport)
			item.SetWidth(width);
		// An import column that is already in the list keeps its title, whatever field or variable
		// it is mapped to.
		if (!inImport)
			item.SetTitle(exists ? fieldName : name);
		item.SetFormat(element->GetStringOrDefault("value_format", VString()), sWORD(ReadLongOr(element, "value_format_no", 0)));
		item.SetItem(mapping);
	}
}

void IE_Settings::ReadImportItems(const VValueBag& inBag)
{
	ReadItems(inBag, true);
}

void IE_Settings::ReadExportItems(const VValueBag& inBag)
{
	ReadItems(inBag, false);
}

// Makes one item for each exportable field of the table, in field order, and only when the list is
// empty, so items already read or built are never replaced.
void IE_Settings::BuildDefaultExportItems()
{
	if (!fExportItems.empty() || !fStructure)
		return;
	for (sWORD f = 1; f <= fStructure->CountFields(fTable); ++f) {
		sWORD kind = -1;
		sWORD length = 0;
		VString name;
		if (!fStructure->GetField(fTable, f, &kind, &length, &name))
			continue;
		// Pictures (3), blobs (30) and objects (38) are among the kinds left out of a default
		// export. Settings or a form can still name such fields.
		static constexpr sWORD kExported[] = { 0, 1, 2, 4, 5, 6, 8, 9, 11, 24, 25, 27, 28, 35 };
		if (std::find(std::begin(kExported), std::end(kExported), kind) == std::end(kExported))
			continue;
		fExportItems.push_back(NewExportItem(IE_Item(fTable, f, VString()), kind, name, length));
	}
}

// Pairs columns with fields in order. A field GetField refuses uses up no column, but one with a
// negative kind uses one and leaves it unmapped: if field 2 of three is such a field, column 1
// goes to field 1, column 2 nowhere and column 3 to field 3. Columns left over keep their mapping.
void IE_Settings::MapImportItemsByOrder()
{
	if (!fStructure)
		return;
	size_t next = 0;
	for (sWORD f = 1; f <= fStructure->CountFields(fTable) && next < fImportItems.size(); ++f) {
		sWORD kind = -1;
		sWORD length = 0;
		if (!fStructure->GetField(fTable, f, &kind, &length, nullptr))
			continue;
		fImportItems[next++]->SetItem(kind < 0 ? IE_Item() : IE_Item(fTable, f, VString()));
	}
}

// Like BuildDefaultExportItems, this fills only an empty list, but it follows the form's objects
// and doesn't filter fields by kind beyond skipping negative ones.
void IE_Settings::BuildExportItemsFromForm(const std::vector<IE_FormObject>& inObjects)
{
	if (!fExportItems.empty())
		return;
	for (const IE_FormObject& object : inObjects) {
		if (object.fField == 0) {
			// A variable of kind 5 is exported as an alpha.
			fExportItems.push_back(NewExportItem(IE_Item(0, 0, object.fVariable), object.fKind == 5 ? sWORD(kIEKindAlpha) : object.fKind, object.fVariable, 0));
			continue;
		}
		// An object with table 0 belongs to the table of these settings.
		sWORD table = object.fTable != 0 ? object.fTable : fTable;
		sWORD kind = -1;
		sWORD length = 0;
		VString name;
		if (!fStructure || !fStructure->GetField(table, object.fField, &kind, &length, &name) || kind < 0)
			continue;
		fExportItems.push_back(NewExportItem(IE_Item(table, object.fField, VString()), kind, name, length));
	}
}

// The nth object goes to the nth column, without checking the field against the structure. Spare
// objects are ignored and spare columns keep their mapping.
void IE_Settings::MapImportItemsFromForm(const std::vector<IE_FormObject>& inObjects)
{
	size_t next = 0;
	for (const IE_FormObject& object : inObjects) {
		if (next >= fImportItems.size())
			break;
		fImportItems[next++]->SetItem(object.fField != 0 ? IE_Item(object.fTable != 0 ? object.fTable : fTable, object.fField, VString()) : IE_Item(0, 0, object.fVariable));
	}
}

// The list owns the item. The pointer returned outlives later additions, but not the clearing of
// the list when SetImportFile takes another file.
IE_Field* IE_Settings::AddImportItem(sWORD inKind, const VString& inName, sWORD inWidth)
{
	fImportItems.push_back(std::make_unique<IE_StreamField>(inKind, inName, inWidth));
	return fImportItems.back().get();
}

// The engine is made but not opened; the caller calls OpenInput. Path and format keep their new
// values even when the format has no engine and the answer is false.
bool IE_Settings::SetFileAndFormat(const std::string& inPath, sLONG inFormat)
{
	fEngine.reset();
	fFilePath = inPath;
	fFormat = inFormat;
	fEngine = NewEngineOfFormat(inFormat, *this);
	return fEngine != nullptr;
}

// Only a successful try changes fFormat, so after failed ones the callers can still test the
// format that was asked for. A failure leaves no engine.
bool IE_Settings::TryEngine(sLONG inFormat)
{
	fEngine = NewEngineOfFormat(inFormat, *this);
	if (fEngine && fEngine->OpenInput() == kIEOK) {
		fFormat = inFormat;
		return true;
	}
	fEngine.reset();
	return false;
}

bool IE_Settings::CreateImportEngine(bool inFromLanguage)
{
	fEngine.reset();
	if (fFilePath.empty())
		return false;
	std::string extension = std::filesystem::path(fFilePath).extension().string();
	// Extensions compare in lower case, so "DATA.CSV" counts as .csv. The cast is needed because
	// tolower is undefined for negative char values.
	for (char& c : extension)
		c = char(std::tolower((unsigned char)c));
	// An extension that belongs to one format gets that format's engine or none: a .dbf file that
	// won't open as DBF is not tried by content.
	if (extension == ".qzie")
		return TryEngine(kIEFormatOwnRecords);
	if (extension == ".dbf")
		return TryEngine(kIEFormatDBF);
	if (extension == ".slk")
		return TryEngine(kIEFormatSYLK);
	if (extension == ".dif")
		return TryEngine(kIEFormatDIF);
	if (extension == ".xml")
		return TryEngine(kIEFormatXML);
	if (extension == ".txt" || extension == ".csv" || extension == ".tab" || extension == ".text") {
		// A command that asks for text gets text, even if the file's content would open as XML or
		// SYLK.
		if (inFromLanguage && fFormat == kIEFormatText)
			return TryEngine(kIEFormatText);
		// The flag is off for this one probe, as a plain text file is expected to fail as XML, and
		// on again before anything else is tried.
		fReportXMLErrors = false;
		bool xml = TryEngine(kIEFormatXML);
		fReportXMLErrors = true;
		if (xml || TryEngine(kIEFormatSYLK))
			return true;
		if (fFormat == kIEFormatFixedText) {
			// Fixed width asked for is used whatever the probe answers (a file shorter than
			// its sample answers that it ran out).
			fFieldDelimiter.clear();
			fEngine = NewEngineOfFormat(kIEFormatFixedText, *this);
			if (fEngine)
				(void)fEngine->OpenInput();
			return fEngine != nullptr;
		}
		return TryEngine(kIEFormatText);
	}
	return CreateImportEngineByContent();
}

// Takes a new source and, if it can't be opened, goes back to the previous one. With a format
// given, that format is tried first and detection follows if it fails.
bool IE_Settings::SetImportFile(const std::string& inPath, bool inFromLanguage, bool inFormatGiven)
{
	const auto refuse = [&] { return inFromLanguage ? ReportIEError(fContext, 6, VE_OK, VString(inPath.c_str())) : false; };
	std::error_code ec;
	// A path that is no regular file is refused before any setting changes. The error_code form
	// answers false where the other would throw.
	if (inPath.empty() || !std::filesystem::is_regular_file(inPath, ec))
		return refuse();
	const std::string previous = fFilePath;
	const sLONG format = fFormat;
	// The columns belong to the previous file and must go before an engine opens the new one.
	fImportItems.clear();
	if (inFormatGiven && SetFileAndFormat(inPath, fFormat) && fEngine->OpenInput() == kIEOK)
		return true;
	fFilePath = inPath;
	if (CreateImportEngine(inFromLanguage))
		return true;
	// The source read before stays.
	fFormat = format;
	fFilePath = previous;
	// The previous file is probed again, as its engine was dropped by the tries above. Whether
	// that works doesn't affect the result: the new file is refused either way.
	if (!previous.empty())
		(void)CreateImportEngine(false);
	return refuse();
}

bool IE_Settings::ChooseImportSource(VWindow* inParent)
{
	std::vector<VFilePath> paths;
	if (!RunFileDialog(nullptr, VString(), VString(), VString(), 0, paths, inParent) || paths.empty())
		return false;
	return SetImportFile(paths.front().GetPath().ToUTF8(), false);
}

// Returns the chosen path in UTF-8, or an empty string when the dialog is cancelled.
std::string ChooseExportFile(sLONG inFormat, VWindow* inParent)
{
	struct FormatFile {
		const char* fKinds;
		const char* fExtension;
	};
	// The kinds of the formats' own files, made known to the dialogs once.
	static const VString kPrivateKinds = RegisterPrivateFileKinds({ { "com.qz.foreign-types.dif", "dif" }, { "com.qz.foreign-types.sylk", "slk" },
		{ "com.qz.foreign-types.dbf", "dbf" }, { "com.qz.qz.importExportFile", "qzie" } });
	(void)kPrivateKinds;
	// Indexed by format number, so the rows must stay in the order of kFormats. Format 3 proposes
	// a name ending in .slk; 7 (ODBC) is past the end and counts as unknown.
	static const FormatFile kFiles[] = { { "public.plain-text", ".txt" }, { "public.plain-text", ".txt" }, { "com.qz.foreign-types.dif", ".dif" },
		{ "com.qz.foreign-types.sylk", ".slk" }, { "com.qz.foreign-types.dbf", ".dbf" }, { "com.qz.qz.importExportFile", ".qzie" }, { "public.xml", ".xml" } };
	VString name;
	GetXliffStringOrDefault("My Export", "My Export", name);
	// Formats past the file formats get neither kind nor extension.
	const bool known = inFormat >= 0 && inFormat < sLONG(std::size(kFiles));
	if (known)
		name += VString(kFiles[inFormat].fExtension);
	std::vector<VFilePath> paths;
	if (!RunFileDialog(nullptr, name, VString(known ? kFiles[inFormat].fKinds : ""), VString(), kFileDialogSave, paths, inParent) || paths.empty())
		return std::string();
	return paths.front().GetPath().ToUTF8();
}

// Cancelling leaves the present file path as it is.
bool IE_Settings::ChooseExportFileForFormat(VWindow* inParent)
{
	std::string path = ChooseExportFile(fFormat, inParent);
	if (path.empty())
		return false;
	SetFilePath(path);
	return true;
}

// Tries the formats from the most recognizable to the least. Delimited text comes last, as what is
// left when no other engine accepts the file.
bool IE_Settings::CreateImportEngineByContent()
{
	fEngine.reset();
	for (sLONG format : { kIEFormatSYLK, kIEFormatDIF, kIEFormatDBF, kIEFormatOwnRecords, kIEFormatXML }) {
		if (TryEngine(format))
			return true;
	}
	// Fixed width is probed without a field delimiter. If it is accepted the delimiter stays
	// cleared; otherwise it is put back, since delimited text needs it.
	std::string delimiter = fFieldDelimiter;
	fFieldDelimiter.clear();
	if (TryEngine(kIEFormatFixedText))
		return true;
	fFieldDelimiter = delimiter;
	return TryEngine(kIEFormatText);
}

// A number of 8 or more is past the known formats and is returned as a character set itself.
CharSet GetDefaultCharSetForFormat(sLONG inFormat)
{
	switch (inFormat) {
		case kIEFormatDIF:
		case kIEFormatDBF: return VTC_IBM437;
		case kIEFormatSYLK: return VTC_MacOSAnsi_Stored;
		default: return inFormat >= 8 ? CharSet(inFormat) : VTC_UTF_8;
	}
}

// DIF and DBF show their encoding without letting it be changed. XML offers the choice for an
// export only.
void GetFormatEncodingChoices(bool inIsExport, sLONG inFormat, bool& outEnabled, bool& outShown)
{
	switch (inFormat) {
		case kIEFormatText:
		case kIEFormatFixedText:
		case kIEFormatSYLK: outEnabled = outShown = true; break;
		case kIEFormatDIF:
		case kIEFormatDBF:
			outEnabled = false;
			outShown = true;
			break;
		case kIEFormatXML: outEnabled = outShown = inIsExport; break;
		default: outEnabled = outShown = false; break;
	}
}

// Platforms are numbered as in kPlatforms. DIF and SYLK take 0 to 3 for an export but 1 to 3 for
// an import, so "automatic" is not available there, while an XML import takes nothing else.
bool IsPlatformAvailable(bool inIsExport, sLONG inFormat, sLONG inPlatform)
{
	if (inPlatform < 0 || inPlatform > 4)
		return false;
	switch (inFormat) {
		case kIEFormatText:
		case kIEFormatFixedText: return true;
		case kIEFormatDIF:
		case kIEFormatSYLK: return inIsExport ? inPlatform != 4 : inPlatform >= 1 && inPlatform <= 3;
		case kIEFormatXML: return inIsExport ? inPlatform != 4 : inPlatform == 0;
		default: return inPlatform == 0;
	}
}

// Gives CR for mac, LF for unix, and CR LF for windows, automatic and unknown numbers. For custom
// (4) it answers false and leaves outBytes alone, so delimiters already entered are kept.
bool GetRecordDelimiterOfPlatform(sLONG inPlatform, std::string& outBytes)
{
	switch (inPlatform) {
		case 1: outBytes = "\r"; return true;
		case 3: outBytes = "\n"; return true;
		case 4: return false;
		default: outBytes = "\r\n"; return true;
	}
}

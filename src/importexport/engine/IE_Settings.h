#pragma once

// The settings of one import or export: the options of the run, its items, the file and the
// engine of the file's format, which the settings own. They are read from and written to a
// settings bag (root "settings-import-export"); the older binary block is read into a bag.

#include "importexport/engine/IE_Item.h"
#include "platform/base/VString.h"

#include <memory>
#include <string>
#include <vector>

namespace ulmo {
class VValueBag;
class VWindow;
}
class IE;
class VDBLanguageContext;

enum : ulmo::sLONG {
	kIEFormatText = 0,
	kIEFormatFixedText = 1,
	kIEFormatDIF = 2,
	kIEFormatSYLK = 3,
	kIEFormatDBF = 4,
	kIEFormatOwnRecords = 5,
	kIEFormatXML = 6,
	kIEFormatODBC = 7
};

enum : ulmo::sWORD { kIEImportCreate = 0, kIEImportReplace = 1, kIEImportUpdate = 2 };

constexpr const char* kIESettingsRoot = "settings-import-export";

// What the settings ask of the structure: the tables and fields items map to. The runs give
// the open database's; the kinds are the language's value kinds.
class IE_Structure {
public:
	virtual ~IE_Structure() = default;
	virtual ulmo::sWORD CountTables() const = 0;
	virtual ulmo::sWORD CountFields(ulmo::sWORD inTable) const = 0;
	// False when the field does not exist; else its kind (-1 for a kind no column carries)
	// and its length (alpha fields).
	virtual bool GetField(ulmo::sWORD inTable, ulmo::sWORD inField, ulmo::sWORD* outKind, ulmo::sWORD* outLength, ulmo::VString* outName) const = 0;
	virtual ulmo::VString GetTableName(ulmo::sWORD inTable) const = 0;
	// Whether a table may be added (no compiled, component or read-only structure).
	virtual bool CanCreateTables() const = 0;
	// Adds the table a description gives in the engine's structure vocabulary ("name", and
	// "field" elements with "name", "kind" and, for alpha, "limiting_length"); its fields are
	// numbered from 1 in order. Its number, or 0 with outMessage saying why it was not made.
	// The view keeps no state of its own: the database changes.
	virtual ulmo::sWORD CreateTable(const ulmo::VValueBag& inDescription, ulmo::VString& outMessage) const = 0;
};

enum : ulmo::sLONG { kIEDTDNone = 0, kIEDTDInside = 1, kIEDTDOutside = 2, kIEDTDReference = 3 };
enum : ulmo::sLONG { kIEStyleSheetNone = 0, kIEStyleSheetApply = 1, kIEStyleSheetReference = 2 };

// An object of a form that drives a run: a field (its table, 0 for the form's, and number)
// or a process variable (its name and value kind).
struct IE_FormObject {
	ulmo::sWORD fTable = 0;
	ulmo::sWORD fField = 0;
	ulmo::VString fVariable;
	ulmo::sWORD fKind = kIEKindAlpha;
};

class IE_Settings {
public:
	IE_Settings(ulmo::sWORD inTable, bool inImport, VDBLanguageContext* inContext, const IE_Structure* inStructure);
	virtual ~IE_Settings();
	IE_Settings(const IE_Settings&) = delete;
	IE_Settings& operator=(const IE_Settings&) = delete;

	bool IsImport() const { return fImport; }
	VDBLanguageContext* GetContext() const { return fContext; }
	const IE_Structure* GetStructure() const { return fStructure; }

	// Bag conversion: the options and "text_settings"/"xml_settings"; the items apart.
	bool ReadFromBag(const ulmo::VValueBag& inBag);
	void WriteToBag(ulmo::VValueBag& ioBag) const;
	void ReadImportItems(const ulmo::VValueBag& inBag);
	void ReadExportItems(const ulmo::VValueBag& inBag);

	// One item per field of the table a column carries, in field order (export), and the
	// import columns given the table's fields in order.
	void BuildDefaultExportItems();
	void MapImportItemsByOrder();
	// The form's objects in order: on an empty export list, one item per field object and per
	// variable object; on import, each field or variable object maps the next column, until
	// either runs out.
	void BuildExportItemsFromForm(const std::vector<IE_FormObject>& inObjects);
	void MapImportItemsFromForm(const std::vector<IE_FormObject>& inObjects);
	IE_Field* AddImportItem(ulmo::sWORD inKind, const ulmo::VString& inName, ulmo::sWORD inWidth);
	void FreeImportItems() { fImportItems.clear(); }
	void FreeExportItems() { fExportItems.clear(); }
	IE_FieldList& GetImportItems() { return fImportItems; }
	IE_FieldList& GetExportItems() { return fExportItems; }

	// The file and the engine of its format. SetFileAndFormat makes an engine of the format
	// without opening it; CreateImportEngine tries the engines on the file in the order its
	// name asks for and keeps the first that accepts it.
	void SetFilePath(const std::string& inPath) { fFilePath = inPath; }
	const std::string& GetFilePath() const { return fFilePath; }
	bool SetFileAndFormat(const std::string& inPath, ulmo::sLONG inFormat);
	bool CreateImportEngine(bool inFromLanguage);
	// An existing file becomes the import source, its import items those of its columns:
	// read by the settings' format when inFormatGiven and it does, else by the engine that
	// accepts it. False, the source unchanged, when the file is missing or no format reads it
	// (reported as kind 6 when inFromLanguage).
	bool SetImportFile(const std::string& inPath, bool inFromLanguage, bool inFormatGiven = false);
	// The user asked for the file to import (any kind) in a file dialog over inParent, which
	// becomes the source as SetImportFile makes it (not reported); false when the choice is
	// cancelled or no format reads the file, the source then unchanged.
	virtual bool ChooseImportSource(ulmo::VWindow* inParent);
	// The user names the file to export to in a save dialog over inParent, offering a name
	// and the file kinds of the settings' format; false when cancelled (the file unchanged).
	bool ChooseExportFileForFormat(ulmo::VWindow* inParent);
	// The export's engine: a new one of the settings' format over the settings' file; false
	// for a format nothing exports.
	virtual bool PrepareExport() { return SetFileAndFormat(fFilePath, fFormat); }
	// The first engine that accepts the file's bytes, whatever its name.
	bool CreateImportEngineByContent();
	IE* GetEngine() const { return fEngine.get(); }
	void DeleteEngine();

	void SetTable(ulmo::sWORD inTable) { fTable = inTable; }
	ulmo::sWORD GetTable() const { return fTable; }

	ulmo::sWORD fTable = 0;
	ulmo::sLONG fFormat = kIEFormatText;
	ulmo::VString fFormName;
	ulmo::sLONG fCharDisplay = 2;
	ulmo::uBYTE fPaddingAlpha = ' ';
	ulmo::uBYTE fPaddingNumeric = ' ';
	ulmo::uBYTE fPaddingDate = ' ';
	std::string fFieldDelimiter;
	std::string fRecordDelimiter;
	std::string fFileDelimiter;
	ulmo::sLONG fPlatform = 0;
	bool fAllRecords = false;
	bool fCreateTable = false;
	bool fHasTitle = false;
	bool fWithColumnTitles = false;
	bool fWithLineNumbers = false;
	ulmo::sLONG fFirstImportedLine = 1;
	ulmo::VString fTitle;
	ulmo::sWORD fImportMode = kIEImportCreate;
	ulmo::VString fTableName;
	bool fWithBOM = true;
	ulmo::VString fEncoding = ulmo::VString("UTF-8");
	bool fRebuildIndexes = true;
	// "xml_settings".
	bool fWithIndentation = true;
	bool fReplaceSpaces = true;
	ulmo::sLONG fDTDMode = kIEDTDNone;
	ulmo::VString fDTDName;
	ulmo::sLONG fStyleSheetMode = kIEStyleSheetNone;
	ulmo::VString fStyleSheetName;
	bool fPictureAsPNG = true;
	// An XML export's BLOBs in base64, else their bytes as UTF-8 text (pictures always base64).
	bool fBinaryAsBase64 = true;
	bool fValidateXML = false;
	ulmo::VString fAlternateDTD; // validation against it in place of the document's DTD
	// XML parse problems become language errors (off while a text file is tried as XML).
	bool fReportXMLErrors = true;

private:
	void ReadItems(const ulmo::VValueBag& inBag, bool inImport);
	void WriteItems(ulmo::VValueBag& ioBag) const;
	bool TryEngine(ulmo::sLONG inFormat);

	bool fImport;
	VDBLanguageContext* fContext;
	const IE_Structure* fStructure;
	std::string fFilePath;
	IE_FieldList fImportItems;
	IE_FieldList fExportItems;
	std::unique_ptr<IE> fEngine;
};

// An engine of a format over the settings (null for a format without one).
std::unique_ptr<IE> NewEngineOfFormat(ulmo::sLONG inFormat, IE_Settings& inSettings);

// The character set proposed for a format's file: IBM437 for DIF and DBF, the stored Mac set
// for SYLK, UTF-8 for the others.
ulmo::CharSet GetDefaultCharSetForFormat(ulmo::sLONG inFormat);
// 1 CR, 3 LF, 0 and 2 CR LF; false (nothing set) for 4.
bool GetRecordDelimiterOfPlatform(ulmo::sLONG inPlatform, std::string& outBytes);
// Whether the editor lets the user choose the encoding of a format's file (outEnabled) and
// shows it at all (outShown): both for delimited, fixed-width and SYLK text; DIF and dBASE
// show their one set; XML both on export only; the own record file and ODBC neither.
void GetFormatEncodingChoices(bool inIsExport, ulmo::sLONG inFormat, bool& outEnabled, bool& outShown);
// Whether a format's file may have that platform's line ends: every platform for delimited
// and fixed-width text; DIF and SYLK every one but custom on export, Mac, Windows and Unix on
// import; XML every one but custom on export, automatic on import; the others automatic.
bool IsPlatformAvailable(bool inIsExport, ulmo::sLONG inFormat, ulmo::sLONG inPlatform);

// Settings from a block: XML text (UTF-8, or UTF-16 after its mark) of the settings root, or
// else the older binary block. A new bag, or null when the block is neither (the error
// reported through the context).
ulmo::VValueBag* ReadSettingsBag(VDBLanguageContext* inContext, const void* inData, size_t inLength);
// Fills the bag from the older binary block; false when the block ends early or its version
// is not 1 to 3. inUnicode is the application's Unicode mode.
bool ReadLegacySettings(VDBLanguageContext* inContext, const void* inData, size_t inLength, bool inUnicode, ulmo::VValueBag& outBag);
// The file the user names in a save dialog over inParent for an export of the format: the
// name "My Export" with the format's extension, the format's file kinds offered (neither for
// ODBC); empty when cancelled.
std::string ChooseExportFile(ulmo::sLONG inFormat, ulmo::VWindow* inParent);

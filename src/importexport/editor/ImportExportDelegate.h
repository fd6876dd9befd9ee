#pragma once

// The controller of the import and export editors, the internal dialogs "Import" and
// "Export": it edits the settings record its run built (never owned), keeps the dialog's
// controls and the settings in step and rebuilds the rows (the settings' items: one per
// exported column, or one per column of the imported file with the field it goes to) when
// the table, the format, the file or the mode changes.

#include "forms/dialogs/IQzDialogDelegate.h"
#include "importexport/editor/DelimiterControls.h"
#include "importexport/engine/IE_Settings.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ulmo {
class VValueBag;
}
class IE;
class IE_PlugIn;
class IE_RecordSource;
class VQzDialog;
class VTree;

// The entries of the page list for a direction and a format: the label (item of string list
// 432), the icon (430 + value) and the form page each shows.
struct IEPageEntry {
	ulmo::uBYTE fLabel;
	ulmo::uBYTE fIcon;
	ulmo::uBYTE fPage;
};
std::vector<IEPageEntry> GetIEPageMap(bool inImport, ulmo::sLONG inFormat);

// The forms of the tables the rows may be taken from: their names, and the field and variable
// objects of one in document order (none when it is not found); and the database's named
// display formats, which the format popups offer.
class IE_EditorForms {
public:
	virtual std::vector<ulmo::VString> ListForms(ulmo::sWORD inTable) = 0;
	virtual std::vector<IE_FormObject> ListFormObjects(ulmo::sWORD inTable, const ulmo::VString& inForm) = 0;
	virtual std::vector<ulmo::VString> ListNamedFormats() { return {}; }

protected:
	~IE_EditorForms() = default;
};

// The form pages of the editors.
enum : ulmo::sLONG { kIEPageFields = 1, kIEPageOptions = 2, kIEPageDelimiters = 3, kIEPageXML = 4, kIEPageODBC = 7 };

class ImportExportDelegate : public IQzDialogDelegate {
public:
	ImportExportDelegate(bool inUseVirtualStructure, IE_Settings* inSettings, bool inRowsFromSettings);
	virtual ~ImportExportDelegate();
	ImportExportDelegate(const ImportExportDelegate&) = delete;
	ImportExportDelegate& operator=(const ImportExportDelegate&) = delete;

	// The records an export counts (the run's table records); none for an import.
	void SetRecordSource(IE_RecordSource* inRecords) { fRecords = inRecords; }
	// The forms the rows may come from (none: the rows come from the fields only).
	void SetForms(IE_EditorForms* inForms) { fForms = inForms; }
	IE_Settings* GetSettings() const { return fSettings; }
	VQzDialog* GetDialog() const { return fDialog; }
	VTree* GetFieldList() const { return fFieldList.Get(); }
	VTree* GetPageList() const { return fPageList.Get(); }
	// The list a hierarchical list object of the dialog shows ("t_Page", "t_Mode", "l_Fields",
	// "l_Form"); null for another name.
	VTree* GetListOfVariable(const ulmo::VString& inName) const;
	// The rows: the export items, or the import columns with their fields.
	IE_FieldList& GetRows() const { return fSettings->IsImport() ? fSettings->GetImportItems() : fSettings->GetExportItems(); }
	// The row the next field chosen goes to (0-based; past the last: none).
	size_t GetCurrentRow() const { return fCurrentRow; }
	void SetCurrentRow(size_t inRow) { fCurrentRow = inRow; }

	// --- The field area over the rows and their preview ("ImportView", "ExportView"): made
	// with the controller, given to the dialog's plug-in area of that name.
	IE_PlugIn& GetFieldArea() const { return *fFieldArea; }
	bool CreatePlugInArea(VQzDialog* inDialog, const ulmo::VString& inAreaName, void* inInitRecord) override;
	// The dialog's areas showing the field area drawn again (the rows or their data changed).
	void RedrawFieldArea();
	// The field area's rows follow the controller's, and the preview's scroll width the right
	// edge of the last row.
	void UpdateRowsExtent();
	// The records the preview may show: the file's (negative while they are counted) or the
	// export's.
	ulmo::sLONG CountPreviewRecords() const;
	// The preview's lines from inFirst into the rows' values, at most inCount: how many were
	// loaded from inFirst; outBlockStart is the line of the rows' first value (an import's
	// block of lines holds the preview from its first line while it can).
	ulmo::sLONG LoadPreviewLines(ulmo::sLONG inFirst, ulmo::sLONG inCount, ulmo::sLONG& outBlockStart);
	// The engine the preview reads through (none before a file is read).
	IE* GetPreviewEngine() const { return GetSourceEngine(); }

	// --- The dialog's events
	void OnDialogCreated(VQzDialog* inDialog) override;
	void OnObjectCommand(VQzDialog* inDialog, VFormObject* inObject, const ulmo::VString& inObjectName) override;
	// A click or a value change of a control reaches OnObjectCommand under the name the
	// dialog records for it (its variable's); a double click on "l_Fields" adds the field
	// the user selected in it, as "b_AddField" does.
	void OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const ulmo::VPaneEvent& inEvent) override;
	void OnDataChange(VQzDialog* inDialog, VFormObject* inObject) override;
	void OnDialogAccepted(VQzDialog* inDialog) override;
	void OnDialogClosed(VQzDialog* inDialog) override;
	// The work of the dialog's idle passes while it runs (the dialog's idle period set).
	void OnIdleTick(VQzDialog* inDialog) override;
	void SetIdleWork(std::function<void(VQzDialog&)> inWork) { fIdleWork = std::move(inWork); }

	// --- The controller's own operations
	virtual void AssignFieldToRow(ulmo::sWORD inTable, ulmo::sWORD inField, size_t inRow) = 0;
	// The field of that position of the field list (1-based) given to the row.
	void AssignListItemToRow(ulmo::sLONG inPosition, size_t inRow);
	// The table and field of that position of the field list; false for none.
	bool GetListItemTarget(ulmo::sLONG inPosition, ulmo::sWORD& outTable, ulmo::sWORD& outField) const;
	// A double click in the field list: the field goes to the rows as the field area's
	// InsertRow takes it.
	virtual void ChooseListItem(ulmo::sLONG inPosition) = 0;
	virtual void RebuildRows(bool inMatchByType);
	virtual void BuildDefaultRows(bool inMatchByType) = 0;
	virtual void BuildRowsForNewTable() {}
	// The rows of the objects of the form "l_Form" shows selected, whose name "form_name"
	// takes: fields a column carries and process variables.
	void BuildRowsFromForm();
	// Whether the rows may come from a form: a table named and forms of it.
	bool CanUseForm() const;
	// Whether they do: a form named where they may (the rows' menus then change nothing).
	bool UsesForm() const;
	// A new row's column for the field, named and typed after it; none for a field the format
	// does not carry.
	std::unique_ptr<IE_Field> NewFieldRow(ulmo::sWORD inTable, ulmo::sWORD inField) const;
	void FillFormListItems();
	// The form selected in "l_Form" becomes the settings' "form_name".
	void ReadFormChoice();
	void DiscardSettingsSnapshot();
	void TakeSettingsSnapshot();
	// Back to the rows of the snapshot when it is of the same table; whether it was.
	virtual bool RestoreSettingsSnapshot();
	virtual void ChangeFormat(ulmo::sLONG inOld, ulmo::sLONG inNew) = 0;
	virtual void UpdateOKButton() = 0;
	// "b_Browse": the file the run reads or writes, as the user chooses it.
	virtual void BrowseDestination() = 0;
	virtual void BuildPageList();
	ulmo::sLONG GetPageOfListItem(ulmo::sLONG inPosition) const;
	void ShowPage(ulmo::sLONG inPage, bool inSelectTab);
	void RedoDefaultRows(bool inRestoreSnapshot);

	// --- The options page
	void FillTableList();
	ulmo::sWORD GetTableNumberOfElement(ulmo::sLONG inElement) const;
	virtual void FillFieldList();
	void FillFormatList();
	// "a_FormDate" and "a_FormTime": the date and time formats, by their numbers.
	void FillDateTimeFormatPopups();
	// The formats "a_Format" offers, in its order.
	std::vector<ulmo::sLONG> GetFormatChoices() const;
	void FillEncodingPopup();
	void FillEncodingPopupAndSelect();
	void SelectEncodingInPopup();
	void FillPlatformPopup();
	void FillPlatformPopupAndCheck();
	void SyncPlatformPopup();
	ulmo::sLONG GetPlatformFromPopup() const;
	void UpdateDTDOptions();
	// The style sheet's check box, radios and name; the validation's box, alternate DTD box
	// and path.
	void UpdateStyleSheetOptions();
	void UpdateValidationOptions();
	virtual void UpdateDialogFromSettings();

	// --- The delimiter controls: the popup and the text of one setting.
	void ShowDelimiter(const char* inPopup, const char* inText, const std::string& inSetting, const DelimiterTable& inTable);
	void SelectDelimiterFromPopup(const char* inPopup, const char* inText, std::string& ioSetting, const DelimiterTable& inTable);
	bool ReadDelimiterText(const char* inPopup, const char* inText, std::string& ioSetting, const DelimiterTable& inTable);

	// --- Settings files ("b_Save", "b_Load"): the settings bag as an XML document.
	// The file the user chooses to read or write; empty when cancelled.
	std::string AskSettingsFileToOpen() const;
	std::string AskSettingsFileToSave() const;
	void SaveSettingsFile();
	// A chosen file's settings taken: unchanged when none is chosen or it does not read.
	void LoadSettingsFile();
	// The loaded bag's settings, rows and options shown.
	virtual void ApplyLoadedSettings(const ulmo::VValueBag& inBag) = 0;

	// The records to export (0 without a record source).
	ulmo::sLONG CountRecordsToExport() const;

	// --- The controls' events (OnObjectCommand)
	// The rows dropped; for an import, the columns keep no field.
	void DeleteAllRows();
	// The rows selected in the field area (the current one when none is) dropped: an export's
	// rows go; an import's columns stay without a field, but in fixed-width text a column
	// goes, its characters to its neighbour, one column always left.
	void DeleteSelectedRows();
	// The field selected in "l_Fields" to the current row, the next field selected.
	void AddRowForSelectedField();
	void AddAllRows();
	// A width typed in a row's width box (fixed-width text), in characters; false, nothing
	// changed, when it is refused. An export row takes 1 to 32767. The columns of an import
	// share the record: 0 removes the column (its characters go to its neighbour), a width
	// takes from or gives to the next column and may not reach past its end, and a smaller
	// last column leaves the rest to a new column after it.
	bool SetRowWidth(size_t inRow, ulmo::sLONG inWidth);
	// A tab between fields, the platform's record delimiter, no end of file.
	void ResetDelimiters();
	void OnTitleCheck();
	void OnModeChoice();
	void OnCreateTableCheck();
	void OnFormatChoice();
	void OnPlatformChoice();
	void OnEncodingChoice();
	void OnTableChoice();

protected:
	// The engine that reads or writes the rows' data: the settings' own, or a data source's.
	virtual IE* GetSourceEngine() const { return fSettings->GetEngine(); }
	// The field list: the table's fields a column of the format carries, in field order
	// (user data the table, reference the field number).
	void FillFieldsOfTable(bool inImport);
	// Whether a column of the format carries the field's kind.
	bool IsFieldOfFormat(ulmo::sWORD inKind) const;
	void RefreshRows();
	// An import's columns read again from the source (another encoding, say); with
	// inKeepOptions each new column goes to the field its position went to before, else the
	// rows are made anew as RefreshRows makes them.
	void ReloadSettings(bool inKeepOptions);
	void UpdateRecordCount();
	// Every padding and delimiter pair shown from the settings.
	void ShowDelimiters();
	// The delimiter (0 to 2) or padding (3 to 5) of a popup or, with inFromText, of its text.
	void OnDelimiterControl(size_t inControl, bool inFromText);
	void OnStyleSheetControl(const std::string& inName);
	// A style sheet ("xsl") or a DTD ("dtd": the one referred to on export, the one validating
	// on import) chosen by the user.
	void BrowseDocumentFile(const char* inKind);
	// The controls of the rows from a form shown, those of the rows from the fields hidden, or
	// the other way round.
	void ShowFormMode(bool inByForm);

	bool fUseVirtualStructure;
	bool fRowsFromSettings;
	bool fAdvancedMode = true;
	IE_Settings* fSettings;
	IE_RecordSource* fRecords = nullptr;
	IE_EditorForms* fForms = nullptr;
	VQzDialog* fDialog = nullptr;
	ulmo::VRefPtr<VTree> fPageList;
	ulmo::VRefPtr<VTree> fFieldList;
	ulmo::VRefPtr<VTree> fFormList;
	ulmo::VRefPtr<VTree> fModeList;
	ulmo::VRefPtr<ulmo::VValueBag> fSnapshot;
	std::map<ulmo::sWORD, ulmo::sLONG> fTableMap;
	std::vector<ulmo::sLONG> fPlatformCodes;
	std::vector<ulmo::CharSet> fEncodingCodes;
	ulmo::CharSet fDefaultEncoding = ulmo::VTC_UNKNOWN;
	size_t fCurrentRow = 0;
	bool fHasTitle = false;
	std::function<void(VQzDialog&)> fIdleWork;
	std::unique_ptr<IE_PlugIn> fFieldArea;
};

class IE_ImportDelegate : public ImportExportDelegate {
public:
	IE_ImportDelegate(bool inUseVirtualStructure, IE_Settings* inSettings, bool inRowsFromSettings);

	// The character set (delimited and fixed text) and the record delimiter the engine found
	// in the file become the settings'.
	void TakeDetectedFileProperties();

	// Clears the field from any other row, then sets it on the row.
	void AssignFieldToRow(ulmo::sWORD inTable, ulmo::sWORD inField, size_t inRow) override;
	// A field double-clicked goes to the current column, the next one becoming current; in
	// the fixed-width format the current column is split and its new part takes the field.
	void ChooseListItem(ulmo::sLONG inPosition) override;
	// One row per column of the file: by type the first field of the list the column accepts
	// that no row holds yet, else the field at the column's position.
	void BuildDefaultRows(bool inMatchByType) override;
	void BuildRowsForNewTable() override;
	void ChangeFormat(ulmo::sLONG inOld, ulmo::sLONG inNew) override;
	// Another file read: its engine, columns and detected properties, the rows rebuilt.
	void BrowseDestination() override;
	// Enabled while there is a source and the field list has an item.
	void UpdateOKButton() override;
	void UpdateDialogFromSettings() override;
	// The file chosen in the dialog stays, read again in the bag's format (no source when that
	// format does not take it). A table to create is refused (error 16) where the structure
	// cannot change.
	void ApplyLoadedSettings(const ulmo::VValueBag& inBag) override;
};

class IE_ExportDelegate : public ImportExportDelegate {
public:
	using ImportExportDelegate::ImportExportDelegate;

	void AssignFieldToRow(ulmo::sWORD inTable, ulmo::sWORD inField, size_t inRow) override;
	// A new row for the field after the current row, which it becomes.
	void ChooseListItem(ulmo::sLONG inPosition) override;
	// Nothing while the settings name no table.
	void RebuildRows(bool inMatchByType) override;
	// One row per field of the table a column of the format carries, in field order.
	void BuildDefaultRows(bool inMatchByType) override;
	bool RestoreSettingsSnapshot() override;
	void ChangeFormat(ulmo::sLONG inOld, ulmo::sLONG inNew) override;
	// The rows whose kind a column of the settings' format cannot carry go.
	void DeletePictureAndBlobRows();
	void BrowseDestination() override;
	// Enabled while there are rows and records to export.
	void UpdateOKButton() override;
	// The bag's rows and options; its file (none when it names none).
	void ApplyLoadedSettings(const ulmo::VValueBag& inBag) override;
};

// The bag as a settings document: the XML header line, then the bag under inRoot, in UTF-8.
// False when the file cannot be written.
bool WriteBagAsXMLFile(const ulmo::VValueBag& inBag, const ulmo::VString& inRoot, const std::string& inPath);


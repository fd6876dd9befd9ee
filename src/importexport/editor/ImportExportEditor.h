#pragma once

// The import and export editors as the runs open them: the controller of the run's kind over
// its settings, the internal dialog "Import" or "Export", and whoever answers it (the host:
// the user on a display, a script in a harness). At most one editor is open in the program;
// a run asking for another meanwhile is refused.

#include "platform/base/VString.h"

namespace ulmo {
class VValueBag;
}
class CODBC_IE;
class IE_EditorForms;
class IE_RecordSource;
class IE_Settings;
class ImportExportDelegate;
class VDBLanguageContext;
class VODBCConnection;
class VQzDialog;

// Who answers an editor: runs the open dialog until it closes; whether it was accepted.
class IImportExportEditorHost {
public:
	virtual bool RunEditor(VQzDialog& ioDialog, ImportExportDelegate& ioController) = 0;

protected:
	~IImportExportEditorHost() = default;
};

// The dialog shown as a modal window and run until the user closes it.
class VModalImportExportEditorHost : public IImportExportEditorHost {
public:
	bool RunEditor(VQzDialog& ioDialog, ImportExportDelegate& ioController) override;
};

// The host of the program's editors (null: no one can answer, no editor opens); the previous
// one.
IImportExportEditorHost* SetImportExportEditorHost(IImportExportEditorHost* inHost);
IImportExportEditorHost* GetImportExportEditorHost();

// The editor of the open dialog and its dialog; null while none is open.
ImportExportDelegate* GetOpenImportExportController();
VQzDialog* GetOpenImportExportDialog();

// The editors over the settings, in the run's language context: true when accepted. False,
// with an error reported, when no one can answer or another editor is open (the settings
// untouched).
// inRecords counts the records of an export, inForms gives the forms the rows may come from
// (none: only the fields).
bool RunExportDialog(VDBLanguageContext* inContext, bool inUseVirtualStructure, IE_Settings& ioSettings, bool inRowsFromSettings, IE_RecordSource* inRecords, IE_EditorForms* inForms = nullptr);
bool RunImportDialog(VDBLanguageContext* inContext, bool inUseVirtualStructure, IE_Settings& ioSettings, bool inRowsFromSettings, IE_EditorForms* inForms = nullptr);

// The import editor over a table of the data source the engine reads through the connection
// (both the run's).
bool RunODBCImportDialog(VDBLanguageContext* inContext, bool inUseVirtualStructure, IE_Settings& ioSettings, bool inRowsFromSettings, CODBC_IE* inEngine, VODBCConnection* inConnection);
// The export editor into a table of the data source; inRecords counts the records.
bool RunODBCExportDialog(VDBLanguageContext* inContext, bool inUseVirtualStructure, IE_Settings& ioSettings, bool inRowsFromSettings, IE_RecordSource* inRecords, CODBC_IE* inEngine, VODBCConnection* inConnection);

// The application's menus other than the editing commands are disabled around a modal
// dialog (inRestore false), and usable again after it (true).
void SetLegacyMenusForModalDialog(bool inRestore);
// No title of the menu bar highlighted, when the process's bar is the one shown.
void ClearMenuHighlight();
// Disables the menus while it lives; restores them however the scope is left.
class StLegacyMenusForModalDialog {
public:
	StLegacyMenusForModalDialog() { SetLegacyMenusForModalDialog(false); }
	~StLegacyMenusForModalDialog() { SetLegacyMenusForModalDialog(true); }
	StLegacyMenusForModalDialog(const StLegacyMenusForModalDialog&) = delete;
	StLegacyMenusForModalDialog& operator=(const StLegacyMenusForModalDialog&) = delete;
};

// A bag with neither attribute nor element receives a "text_settings" element with the
// process's default field and record delimiters; any other bag is left alone.
void CompleteEmptySettingsBag(VDBLanguageContext* inContext, ulmo::VValueBag& ioBag);

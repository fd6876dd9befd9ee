/*
 * Opens the import or export editor for a run and returns whether it was accepted. Each
 * Run...Dialog function builds its controller on the stack over the caller's settings and passes
 * it to one shared routine, which claims the program's single editor slot, disables the menus,
 * opens the form and lets the installed host answer it. The host, the open controller and the open
 * dialog are process-wide: the first is atomic, the other two share a mutex. A host must be set
 * before a run asks for an editor.
 */
#include "importexport/editor/ImportExportEditor.h"

#include "forms/dialogs/VQzDialog.h"
#include "importexport/editor/ImportExportDelegate.h"
#include "importexport/editor/ODBCExportDelegate.h"
#include "importexport/editor/ODBCImportDelegate.h"
#include "forms/menus/ProcessMenuBars.h"
#include "importexport/engine/IE.h"
#include "language/context/VDBLanguageContext.h"
#include "platform/base/VValueBag.h"
#include "platform/emulation/MacMenus.h"

#include <atomic>
#include <mutex>

using namespace ulmo;

namespace {

// The window type and options the editors open with: a modal dialog of the default parent.
constexpr sLONG kEditorWindowType = 1;
constexpr sLONG kEditorWindowOptions = 4;
// The menus of the legacy bar the editors disable as wholes, the second one's first items
// kept.
constexpr int16_t kLegacyMenuCount = 9;
constexpr int16_t kKeptEditItems = 9;

std::atomic<IImportExportEditorHost*> sHost{ nullptr };

// Guards the two pointers below, which are borrowed: the controller lives on the stack of the run
// that opened the editor.
std::mutex sOpenMutex;
ImportExportDelegate* sOpenController = nullptr;
VQzDialog* sOpenDialog = nullptr;

// Takes the program's editor for the controller while it lives; false (nothing taken) when
// another is open.
class StOpenEditor {
public:
	explicit StOpenEditor(ImportExportDelegate* inController)
	{
		std::lock_guard<std::mutex> lock(sOpenMutex);
		// The test and the claim happen under one lock, so two runs arriving together cannot both
		// find the slot free.
		fTaken = sOpenController == nullptr;
		if (fTaken)
			sOpenController = inController;
	}
	~StOpenEditor()
	{
		// A refused instance must leave the slot alone, since the pointers in it belong to the
		// editor already open.
		if (!fTaken)
			return;
		std::lock_guard<std::mutex> lock(sOpenMutex);
		sOpenController = nullptr;
		sOpenDialog = nullptr;
	}
	StOpenEditor(const StOpenEditor&) = delete;
	StOpenEditor& operator=(const StOpenEditor&) = delete;
	bool IsTaken() const { return fTaken; }
	void SetDialog(VQzDialog* inDialog)
	{
		std::lock_guard<std::mutex> lock(sOpenMutex);
		sOpenDialog = inDialog;
	}

private:
	bool fTaken = false;
};

// Each refusal returns before the host runs. The two guards undo their work on every return, in
// reverse order: menus first, then the slot.
bool RunEditor(VDBLanguageContext* inContext, ImportExportDelegate& ioController, const char* inFormName)
{
	IImportExportEditorHost* host = GetImportExportEditorHost();
	if (!host)
		return ReportIEError(inContext, 0, VE_OK, VString("the import/export editor cannot be shown: no one can answer it"));
	StOpenEditor open(&ioController);
	if (!open.IsTaken())
		return ReportIEError(inContext, 0, VE_OK, VString("another import/export editor is open"));
	StLegacyMenusForModalDialog menus;
	VQzDialog* dialog = OpenInternalDialogInContext(inContext, VString(inFormName), &ioController, false);
	if (!dialog)
		return ReportIEError(inContext, 0, VE_OK, VString("the import/export editor's form cannot be opened"));
	// Until this call the open controller is already visible to callers while the open dialog is
	// still null.
	open.SetDialog(dialog);
	const bool accepted = host->RunEditor(*dialog, ioController);
	// The result was read while the dialog still existed. The controller outlives this function,
	// but the dialog drops its link to it before being closed and released.
	dialog->DetachDelegate();
	CloseAndReleaseDialog(&dialog, false);
	return accepted;
}

} // namespace

bool VModalImportExportEditorHost::RunEditor(VQzDialog& ioDialog, ImportExportDelegate& /*ioController*/)
{
	// A window that cannot open gives the same false as a cancelled dialog, with no error reported
	// here.
	if (!ioDialog.OpenDefault(kEditorWindowType, kEditorWindowOptions))
		return false;
	ioDialog.RunModal();
	return ioDialog.IsAccepted();
}

IImportExportEditorHost* SetImportExportEditorHost(IImportExportEditorHost* inHost)
{
	return sHost.exchange(inHost);
}

IImportExportEditorHost* GetImportExportEditorHost()
{
	return sHost.load();
}

ImportExportDelegate* GetOpenImportExportController()
{
	std::lock_guard<std::mutex> lock(sOpenMutex);
	return sOpenController;
}

VQzDialog* GetOpenImportExportDialog()
{
	std::lock_guard<std::mutex> lock(sOpenMutex);
	return sOpenDialog;
}

bool RunExportDialog(VDBLanguageContext* inContext, bool inUseVirtualStructure, IE_Settings& ioSettings, bool inRowsFromSettings, IE_RecordSource* inRecords, IE_EditorForms* inForms)
{
	IE_ExportDelegate controller(inUseVirtualStructure, &ioSettings, inRowsFromSettings);
	controller.SetRecordSource(inRecords);
	controller.SetForms(inForms);
	return RunEditor(inContext, controller, "Export");
}

bool RunImportDialog(VDBLanguageContext* inContext, bool inUseVirtualStructure, IE_Settings& ioSettings, bool inRowsFromSettings, IE_EditorForms* inForms)
{
	IE_ImportDelegate controller(inUseVirtualStructure, &ioSettings, inRowsFromSettings);
	controller.SetForms(inForms);
	return RunEditor(inContext, controller, "Import");
}

bool RunODBCImportDialog(VDBLanguageContext* inContext, bool inUseVirtualStructure, IE_Settings& ioSettings, bool inRowsFromSettings, CODBC_IE* inEngine, VODBCConnection* inConnection)
{
	// No forms are set for a data source, so the rows come from fields only.
	ODBC_ImportDelegate controller(inUseVirtualStructure, &ioSettings, inRowsFromSettings, inEngine, inConnection);
	return RunEditor(inContext, controller, "Import");
}

bool RunODBCExportDialog(VDBLanguageContext* inContext, bool inUseVirtualStructure, IE_Settings& ioSettings, bool inRowsFromSettings, IE_RecordSource* inRecords, CODBC_IE* inEngine, VODBCConnection* inConnection)
{
	ODBC_ExportDelegate controller(inUseVirtualStructure, &ioSettings, inRowsFromSettings, inEngine, inConnection);
	controller.SetRecordSource(inRecords);
	return RunEditor(inContext, controller, "Export");
}

void ClearMenuHighlight()
{
	if (IsProcessMenuBarShown())
		HiliteMenu(0);
}

void SetLegacyMenusForModalDialog(bool inRestore)
{
	if (!GetMenuList())
		return;
	if (!inRestore)
		ClearMenuHighlight();
	for (int16_t m = 1; m <= kLegacyMenuCount; ++m) {
		MenuHandle menu = GetNthMenu(m);
		// The menus are numbered without gaps, so the first missing one ends the loop: with five
		// menus it stops at 6.
		if (!menu)
			break;
		if (inRestore) {
			// Item 0 stands for the menu as a whole.
			EnableMenuItem(menu, 0);
		} else if (m == 2) {
			for (int16_t item = 1; item <= kKeptEditItems; ++item)
				EnableMenuItem(menu, item);
		} else {
			DisableMenuItem(menu, 0);
		}
	}
	DrawMenuBar();
}

void CompleteEmptySettingsBag(VDBLanguageContext* inContext, VValueBag& ioBag)
{
	if (ioBag.GetAttributesCount() > 0 || ioBag.GetElementNamesCount() > 0)
		return;
	int16_t field = 9;
	int16_t record = 13;
	if (inContext)
		inContext->GetTextDelimiters(&field, &record);
	// Tab (9) and carriage return (13) stand when there is no context.
	VValueBag* text = ioBag.AddNewElement("text_settings");
	// A delimiter of zero or less is left out: 9 and 0 write only delimiter_field. The element
	// itself is added regardless, so a second call finds the bag filled and returns early.
	if (field > 0)
		text->SetLong("delimiter_field", field);
	if (record > 0)
		text->SetLong("delimiter_record", record);
}

#pragma once

// The report editor dialog: a quick report of a table designed in a form that holds a report
// area. The component "Qz Report" gives its form "NQR" when it has one; otherwise the built-in
// "NQR_Dialog" is shown, whose area lists the report's columns beside the table's fields and
// edits them, saving it to the path it shows when accepted. Whether accepted or cancelled, the
// area's report is written into a new memory handle when the dialog closes and handed back
// with its path.

#include "forms/dialogs/IQzDialogDelegate.h"
#include "runtime/memory/MemHandles.h"

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <array>
#include <cstdint>

namespace ulmo {
class VFile;
}
class VDBLanguageContext;
class VQRController;
class VQzDatabase;
class VTree;

// What the editor hands to the report area of its form: the area takes them when it is made
// and clears them; the component's form takes none.
struct VQRReportHandOver {
	int16_t fTable = 0;
	// The caller's start document; never disposed here.
	MemHandle fDocument = nullptr;
	VQzDialog* fDialog = nullptr;
	ulmo::VString fText1;
	ulmo::VString fText2;

	void Clear() { *this = VQRReportHandOver(); }
};
VQRReportHandOver& GetReportHandOver();

class VQRDelegate_Report : public IQzDialogDelegate {
public:
	// The table and the start document go to the hand-over.
	VQRDelegate_Report(int16_t inTable, MemHandle inStart, const std::array<int32_t, 4>& inOptions, VDBLanguageContext* inCaller);
	// Disposes of the closing's document when it was not taken.
	~VQRDelegate_Report();
	VQRDelegate_Report(const VQRDelegate_Report&) = delete;
	VQRDelegate_Report& operator=(const VQRDelegate_Report&) = delete;

	// The component's form is used: the hand-over is cleared and the path given.
	void EnterComponentMode(const ulmo::VString& inPath);
	bool IsComponentMode() const { return fComponentMode; }

	// "C_QR_INITBLOB" and "C_QR_INITPATH" (component mode), the table and the options; the
	// built-in form's lists.
	void OnDialogCreated(VQzDialog* inDialog) override;
	// The built-in form's report area is made from the hand-over and its lists filled.
	void OnDialogShown(VQzDialog* inDialog) override;
	// The area's report into a new handle, the path read back.
	void OnDialogClosing(VQzDialog* inDialog) override;
	// The built-in form's report is saved to the path it shows, when there is one.
	void OnDialogAccepted(VQzDialog* inDialog) override;
	// The built-in area's report goes with the dialog; the field type command is removed.
	void OnDialogClosed(VQzDialog* inDialog) override;
	// The component's form handles its close box itself.
	bool HandlesCloseBox(VQzDialog*) override { return fComponentMode; }
	void OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const ulmo::VPaneEvent& inEvent) override;
	// The buttons of the built-in form: "bAdd" the chosen field as the last column, "bRemove"
	// and "bLeft" the chosen column, "bSort" the chosen column in or out of the sort order,
	// "rList" and "rCross" the report's kind.
	void OnObjectCommand(VQzDialog* inDialog, VFormObject* inObject, const ulmo::VString& inObjectName) override;

	// "C_NQR_GET_FIELD_TYPE" in the dialog's database while it is open.
	void RegisterFieldTypeCommand(VQzDatabase* inDatabase);

	// The document the closing made (null: none); the caller owns what it takes.
	MemHandle TakeDocumentHandle();
	const ulmo::VRefPtr<ulmo::VFile>& GetDocumentFile() const { return fDocumentFile; }
	const ulmo::VString& GetPath() const { return fPath; }
	void SetPath(const ulmo::VString& inPath) { fPath = inPath; }
	int16_t GetTable() const { return fTable; }
	VDBLanguageContext* GetCaller() const { return fCaller; }
	// The built-in form's lists: the table's fields ("aFields", by field number) and the
	// report's columns ("aColumns", by column number, with their sort order's arrows).
	const ulmo::VRefPtr<VTree>& GetFieldList() const { return fFieldList; }
	const ulmo::VRefPtr<VTree>& GetColumnList() const { return fColumnList; }

private:
	// The built-in form's area over the dialog's reports, as the report builder would make
	// it: the hand-over's table and document, its area ID in "Lon_reportArea".
	void MakeReportArea(VQzDialog* inDialog);
	// The column list again, the column at the position (from 1; 0: none) chosen.
	void ShowReport(VQzDialog* inDialog, int32_t inChosen);
	void SetDocumentFileFromPath();

	int16_t fTable;
	// The caller's, never disposed here.
	MemHandle fStart;
	MemHandle fDocument = nullptr;
	std::array<int32_t, 4> fOptions;
	ulmo::VString fPath;
	ulmo::VRefPtr<ulmo::VFile> fDocumentFile;
	VDBLanguageContext* fCaller;
	VQzDatabase* fCommandDatabase = nullptr;
	ulmo::VRefPtr<VTree> fFieldList;
	ulmo::VRefPtr<VTree> fColumnList;
	int32_t fAreaID = 0;
	bool fComponentMode = false;
};

// The controller of the dialog's report area: its ID read from "QR_area" (component mode) or
// "Lon_reportArea", looked up in the dialog's language context. Null when none.
VQRController* GetDialogReportController(VQzDialog* inDialog);

// Runs the editor for the table from the start document (null: a new report; it stays the
// caller's) and path, with the four options; both texts, when given, go to the hand-over. The
// caller's context (null: the current process's) shares its reports with the editor's. The
// closing's document file and handle are handed out when asked (else let go), and the path
// becomes the editor's. Whether the editor was accepted; false when no form opened.
bool RunReportEditor(ulmo::VRefPtr<ulmo::VFile>* outFile, MemHandle* outHandle, int16_t inTable, MemHandle inStart, int32_t inOption1, int32_t inOption2, int32_t inOption3, int32_t inOption4, ulmo::VString& ioPath, const ulmo::VString* inText1, const ulmo::VString* inText2, VDBLanguageContext* inCaller);

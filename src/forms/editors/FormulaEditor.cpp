/*
 * Runs the dialog that edits a formula as text, and reads and writes formula files. EditFormula
 * turns a token formula into text, EditFormulaText passes it through a delegate into the dialog
 * variable "vFormula", and the accepted text comes back in the delegate's fText to be parsed
 * again. ParseFormula serves the check while typing, the check on accepting and that last
 * conversion, so the three apply the same filter rule and flags. Handles parsed for a check are
 * disposed of at once; the final one passes to the caller of EditFormula.
 */
#include "forms/editors/FormulaEditor.h"

#include "database/access/VDBQzTableProxy.h"
#include "forms/dialogs/AlertDialogs.h"
#include "forms/dialogs/FileDialog.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/editors/FormulaFiles.h"
#include "forms/objects/VFormObject_Control.h"
#include "language/commands/QueryEditors.h"
#include "language/context/FormulaEntryPoints.h"
#include "language/context/FormulaFilter.h"
#include "language/context/VDBLanguageContext.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/tasks/VQzTask.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VFile.h"
#include "platform/base/VFileDesc.h"
#include "platform/base/VFilePath.h"
#include "platform/base/VMemoryBuffer.h"
#include "platform/panes/VPaneEvent.h"

#include <cstring>
#include <memory>

using namespace ulmo;

namespace {

// Bits of the inFlags arguments, so 12 sets both. The subfields bit only sets a dialog variable,
// while the virtual structure bit also changes how the text is parsed.
constexpr sLONG kSubfieldsFlag = 4;
constexpr sLONG kVirtualStructureFlag = 8;
// An empty formula: 24 bytes, its token length (at 2) and first token byte (at 6) zero.
constexpr int32_t kEmptyFormulaSize = 24;

MemHandle NewEmptyFormula() { return NewMemHandleFilled(kEmptyFormulaSize, 0); }

// A formula typed by the user names only what the program's filter allows.
MemHandle ParseFormula(VDBQzTableProxy* inTable, const VString& inText, sLONG inFlags)
{
	// The database comes from the table, so without a table nothing can be parsed; callers take
	// the null as a text that does not parse.
	if (!inTable)
		return nullptr;
	// Looked up again at each parse, so a change of the filter setting applies from the next check
	// on. A null filter is passed when the filter is off.
	const ACommandEnabler* filter = IsFormulaFilterOff() ? nullptr : GetCommandEnabler();
	return ParseFormulaText(inTable, inText, inTable->GetDatabase(), false, (inFlags & kVirtualStructureFlag) ? kFormulaVirtualStructure : 0, filter);
}

VDBLanguageContext* CurrentLanguageContext()
{
	VQzTask* process = GetCurrentCooperativeProcess();
	return process ? process->GetLanguageContext() : nullptr;
}

} // namespace

bool ReadFormulaFile(const VString& inPath, VString& outText)
{
	StErrorContextInstaller errors(false);
	VRefPtr<VFile> file(new VFile(VFilePath(inPath)), false);
	// The size is tested before the content is read, so an oversized file is never loaded into
	// memory; the largest one let through has 32767 + 2 = 32769 bytes.
	sLONG8 size = 0;
	// No formula file is larger than its 16-bit count says.
	if (!file->Exists() || file->GetSize(&size) != VE_OK || size > 0x7FFF + 2)
		return false;
	VMemoryBuffer<> content;
	if (file->GetContent(content) != VE_OK)
		return false;
	const std::optional<VString> text = ReadFormulaFileBytes(static_cast<const uBYTE*>(content.GetDataPtr()), size_t(content.GetDataSize()));
	if (!text)
		return false;
	// Assigned only once everything has succeeded: on failure the caller's text is unchanged.
	outText = *text;
	return true;
}

bool WriteFormulaFile(const VString& inChosenPath, const VString& inText, VString* outWritten)
{
	// The bytes are made before the file is opened, because opening overwrites: a text that cannot
	// be converted leaves an existing file as it was.
	const std::optional<std::vector<uBYTE>> bytes = MakeFormulaFileBytes(inText);
	if (!bytes)
		return false;
	const VString path = FormulaFilePath(inChosenPath);
	StErrorContextInstaller errors(false);
	VRefPtr<VFile> file(new VFile(VFilePath(path)), false);
	VFileDesc* opened = nullptr;
	if (file->Open(FA_READ_WRITE, &opened, FO_CreateIfNotFound | FO_Overwrite) != VE_OK || !opened)
		return false;
	// Takes ownership of the descriptor, which is deleted when the function returns, whether or
	// not the write succeeds.
	std::unique_ptr<VFileDesc> desc(opened);
	// Success needs both the write and the flush; the flush is not tried after a failed write.
	const bool written = desc->PutDataAtPos(bytes->data(), VSize(bytes->size()), 0) == VE_OK && desc->Flush() == VE_OK;
	if (written && outWritten)
		*outWritten = path;
	return written;
}

VEditCalcDelegate::VEditCalcDelegate(VDBQzTableProxy* inTable, sLONG inPurpose, sLONG inFlags, const VString& inFormulaText)
	: fTable(inTable)
	, fPurpose(inPurpose)
	, fFlags(inFlags)
	, fText(inFormulaText)
{}

void VEditCalcDelegate::OnDialogCreated(VQzDialog* inDialog)
{
	inDialog->SetLongVariable("ope_type", fPurpose);
	// The bits become 0 or 1 for the dialog: flags of 12 set both this variable and the next to 1,
	// flags of 4 only this one.
	inDialog->SetLongVariable("acceptSubfields", (fFlags & kSubfieldsFlag) ? 1 : 0);
	inDialog->SetLongVariable("Form_C_UseVirtualStructure", (fFlags & kVirtualStructureFlag) ? 1 : 0);
	inDialog->SetLongVariable("nfe_table", fTable ? sLONG(fTable->GetNumber()) : 0);
	inDialog->SetTextVariable("vFormula", fText);
	inDialog->SetTextVariable("vMessage", VString());
}

// Checks the starting text, so that the message and "bOK" already match it before the first edit.
void VEditCalcDelegate::OnDialogShown(VQzDialog* inDialog) { CheckFormula(inDialog, inDialog->GetTextVariable("vFormula")); }

void VEditCalcDelegate::OnAfterEdit(VQzDialog* inDialog, VFormObject* inObject)
{
	// The text comes from the control's current entry, not from the dialog variable that the other
	// handlers read.
	if (inObject && inObject->MatchesName(VString("vFormula")))
		if (const auto* control = dynamic_cast<const VFormObject_Control*>(inObject))
			CheckFormula(inDialog, control->GetEntryText());
}

void VEditCalcDelegate::OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const VPaneEvent& inMouse)
{
	if (!inObject || inMouse.fType != kMouseUpEvent)
		return;
	if (inObject->MatchesName(VString("bSave")))
		SaveFormulaFile(inDialog);
	else if (inObject->MatchesName(VString("bLoad")))
		LoadFormulaFile(inDialog);
	// The variable is read after the branches above because a load may just have replaced it.
	CheckFormula(inDialog, inDialog->GetTextVariable("vFormula"));
}

void VEditCalcDelegate::OnDialogClosed(VQzDialog* inDialog)
{
	// After a cancel fText still holds the text given at construction, so callers must look at
	// IsAccepted first.
	fAccepted = inDialog->IsAccepted();
	if (fAccepted)
		fText = inDialog->GetTextVariable("vFormula");
}

bool VEditCalcDelegate::CanAccept(VQzDialog* inDialog)
{
	const VString text = inDialog->GetTextVariable("vFormula");
	// An empty text is a valid answer, which clears the formula. Without a table there is nothing
	// to check against, and the text is let through.
	if (text.IsEmpty() || !fTable)
		return true;
	VString message;
	// Stricter than CheckFormulaText: a text that does not parse gets a message of its own here,
	// which blocks acceptance.
	if (MemHandle formula = ParseFormula(fTable, text, fFlags)) {
		(void)CheckFormulaTokens(formula, fPurpose == kFormulaPurposeStrict, message);
		(void)DisposeMemHandle(formula);
	} else {
		(void)GetListStringOrId(872, 8, message);
	}
	if (message.IsEmpty())
		return true;
	(void)ShowAlert(message, nullptr, false);
	return false;
}

VString VEditCalcDelegate::CheckFormulaText(const VString& inText) const
{
	VString message;
	// A text that does not parse leaves the message empty, so "bOK" stays enabled while a formula
	// is half typed; CanAccept is where such a text is refused.
	if (MemHandle formula = ParseFormula(fTable, inText, fFlags)) {
		(void)CheckFormulaTokens(formula, fPurpose == kFormulaPurposeStrict, message);
		(void)DisposeMemHandle(formula);
	}
	return message;
}

void VEditCalcDelegate::CheckFormula(VQzDialog* inDialog, const VString& inText) const
{
	const VString message = CheckFormulaText(inText);
	inDialog->SetTextVariable("vMessage", message);
	inDialog->SetObjectsEnabled("bOK", false, message.IsEmpty());
}

void VEditCalcDelegate::SaveFormulaFile(VQzDialog* inDialog) const
{
	const VString text = inDialog->GetTextVariable("vFormula");
	VString name;
	// The key itself serves as the name when no translation is found, so the proposed file is then
	// "MyFormula.qzfr".
	if (!LocalizeXliffKey(VString("MyFormula"), name) || name.IsEmpty())
		name = VString("MyFormula");
	name.AppendString(VString(".qzfr"));
	std::vector<VFilePath> chosen;
	if (RunFileDialog(nullptr, name, VString(kFormulaFileExtension), VString(), kFileDialogSave, chosen, nullptr) && !chosen.empty())
		(void)WriteFormulaFile(chosen.front().GetPath(), text);
}

void VEditCalcDelegate::LoadFormulaFile(VQzDialog* inDialog) const
{
	std::vector<VFilePath> chosen;
	VString text;
	// The tests run in order and stop at the first failure: a cancelled dialog or a file that is
	// not a formula file leaves "vFormula" unchanged. The new text is checked by
	// OnObjectMouseEvent after this returns.
	if (RunFileDialog(nullptr, VString(), VString(kFormulaFileExtension), VString(), 0, chosen, nullptr) && !chosen.empty() && ReadFormulaFile(chosen.front().GetPath(), text))
		inDialog->SetTextVariable("vFormula", text);
}

bool EditFormulaText(VDBQzTableProxy* inTable, VString& ioText, sLONG inPurpose, sLONG inFlags, VWindow* inParent)
{
	// The delegate works on its own copy of the text, so ioText changes only on acceptance.
	VEditCalcDelegate delegate(inTable, inPurpose, inFlags, ioText);
	if (!RunInternalDialog(VString("Calc Editor"), delegate, inParent) || !delegate.IsAccepted())
		return false;
	ioText = delegate.GetFormulaText();
	return true;
}

bool EditFormula(VDBQzTableProxy* inTable, MemHandle* ioFormula, sLONG inPurpose, sLONG inFlags, VWindow* inParent)
{
	VString text;
	// A null handle opens the editor on an empty text.
	if (ioFormula && *ioFormula)
		TokensToText(*ioFormula, CurrentLanguageContext(), 0, text);
	if (!EditFormulaText(inTable, text, inPurpose, inFlags, inParent))
		return false;
	if (ioFormula) {
		// The new handle is made before the old one is disposed of. After acceptance the old
		// handle is no longer valid, so copies of it must not be used; after a cancel it is kept.
		MemHandle edited = ParseFormula(inTable, text, inFlags);
		if (!edited)
			edited = NewEmptyFormula();
		if (*ioFormula)
			(void)DisposeMemHandle(*ioFormula);
		*ioFormula = edited;
	}
	return true;
}

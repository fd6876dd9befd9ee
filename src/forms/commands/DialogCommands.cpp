// The language's file, folder and formula dialogs: 905 lets the user choose documents, 670 a
// folder, 700 gets a document's or folder's icon (choosing the document when no path is
// given), 806 edits a formula of a table. Folders given by number are the process's
// remembered folders.

#include "database/access/VDBQzTableProxy.h"
#include "forms/dialogs/FileDialog.h"
#include "forms/editors/FormulaEditor.h"
#include "forms/entry/FormInputRuns.h"
#include "forms/entry/saisierec.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/QueryEditors.h"
#include "language/context/FormulaEntryPoints.h"
#include "language/context/FormulaFilter.h"
#include "language/context/LanguageServices.h"
#include "language/context/VDBLanguageContext.h"
#include "language/datasources/VDataSource.h"
#include "language/registry/CommandRows.h"
#include "language/registry/DesignationParameters.h"
#include "language/registry/FileParameters.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "language/values/VDataSource_array_link.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/memory/MemHandles.h"
#include "values/LanguageValue.h"

#include "platform/base/VFilePath.h"
#include "platform/base/VFolder.h"
#include "platform/paint/VFileIconTheme.h"
#include "platform/paint/VPicture.h"

#include <memory>
#include <vector>

using namespace ulmo;

namespace {

constexpr sLONG kDefaultIconSize = 32;
// The formula editor's options for a formula edited from the language: subfields and the
// table's own fields.
constexpr sLONG kEditedFormulaFlags = 6;

VQzFileManager* DialogFileManager(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	return context ? context->GetFileManager() : nullptr;
}

// The path of a folder remembered under the number; false when none.
bool RememberedFolder(CommandCallBlock& ioBlock, int32_t inNumber, VFilePath& outFolder)
{
	VQzFileManager* files = DialogFileManager(ioBlock);
	VRefPtr<VFolder> folder(files && inNumber != 0 ? files->RetainFolder(inNumber) : nullptr, false);
	if (!folder)
		return false;
	outFolder = folder->GetPath();
	return true;
}

void RememberFolder(CommandCallBlock& ioBlock, int32_t inNumber, const VFilePath& inFolder)
{
	if (VQzFileManager* files = DialogFileManager(ioBlock); files && inNumber != 0)
		files->SetFolder(inNumber, inFolder);
}

bool IsParamNumber(CommandCallBlock& ioBlock, int32_t inNumber) { return inNumber <= ioBlock.count && IsNumericKind(GetParamKind(ioBlock, inNumber)); }

// The entry the command runs in: its window, and its focused object given back after a dialog.
class StDialogOverEntry {
public:
	explicit StDialogOverEntry(CommandCallBlock& ioBlock)
		: fContext(GetCommandContext(ioBlock))
	{
		fEntry = saisierec::GetRunningEntry(fContext);
		if (!fEntry)
			fEntry = GetModalEntry(fContext);
		fFocused = fEntry ? fEntry->GetCurrentObject() : nullptr;
	}
	~StDialogOverEntry()
	{
		saisierec* now = saisierec::GetRunningEntry(fContext);
		if (!now)
			now = GetModalEntry(fContext);
		if (fFocused && now == fEntry && fEntry->HoldsObject(fFocused) && fEntry->GetCurrentObject() != fFocused)
			(void)fEntry->GotoObject(fFocused);
	}
	StDialogOverEntry(const StDialogOverEntry&) = delete;
	StDialogOverEntry& operator=(const StDialogOverEntry&) = delete;
	VWindow* GetWindow() const { return fEntry ? fEntry->GetWindow() : nullptr; }

private:
	VDBLanguageContext* fContext;
	saisierec* fEntry = nullptr;
	VFormObject* fFocused = nullptr;
};

// Where 905's dialog starts: a remembered folder by number, or a path next to the database (a
// folder, or a document whose name becomes the default name). fHasFolder false: the documents
// folder.
struct DocumentDialogStart {
	VFilePath fFolder;
	bool fHasFolder = false;
	VString fDefaultName;
	int32_t fFolderNumber = 0;
};

DocumentDialogStart ReadDocumentDialogStart(CommandCallBlock& ioBlock)
{
	DocumentDialogStart start;
	if (ioBlock.count < 1)
		return start;
	VString untitled;
	(void)GetListStringOrId(163, 2, untitled);
	if (IsParamNumber(ioBlock, 1)) {
		start.fFolderNumber = GetParamLong(ioBlock, 1);
		start.fHasFolder = RememberedFolder(ioBlock, start.fFolderNumber, start.fFolder);
		start.fDefaultName = untitled;
		return start;
	}
	VString text;
	VFilePath path;
	if (!GetParamString(ioBlock, 1, text) || text.IsEmpty() || !ResolvePathText(ioBlock, text, path, false))
		return start;
	VFilePath asFolder(path);
	asFolder.FileToFolderOfSameName();
	if (path.IsFolder() || VRefPtr<VFolder>(new VFolder(asFolder), false)->Exists()) {
		start.fFolder = asFolder;
		start.fDefaultName = untitled;
	} else {
		path.GetFileName(start.fDefaultName, true);
		start.fFolder = path;
		start.fFolder.ToFolder();
	}
	start.fHasFolder = true;
	return start;
}

// The array of parameter N resized to the paths and given their full paths in order.
void FillPathArray(CommandCallBlock& ioBlock, int32_t inNumber, const std::vector<VFilePath>& inPaths)
{
	VRefPtr<VDataSource> source(GetParamDataSource(ioBlock, inNumber, false), false);
	if (!source)
		return;
	VDataSource_array_link array(source.Get(), &ioBlock);
	if (!array.ResizeChecked(0, lkUnicodeTextArray))
		return;
	for (const VFilePath& path : inPaths)
		(void)array.AppendString(path.GetPath());
}

// 905: document_select(folder; kinds; title; options; paths).
void DocumentSelect(CommandCallBlock& ioBlock)
{
	const DocumentDialogStart start = ReadDocumentDialogStart(ioBlock);
	VString kinds, title;
	if (ioBlock.count >= 2)
		(void)GetParamString(ioBlock, 2, kinds);
	if (ioBlock.count >= 3)
		(void)GetParamString(ioBlock, 3, title);
	const int32_t options = ioBlock.count >= 4 ? GetParamLong(ioBlock, 4) : 0;
	std::vector<VFilePath> chosen;
	bool ok = false;
	{
		StDialogOverEntry entry(ioBlock);
		ok = RunFileDialog(start.fHasFolder ? &start.fFolder : nullptr, start.fDefaultName, kinds, title, options, chosen, entry.GetWindow());
	}
	if (ioBlock.count >= 5)
		FillPathArray(ioBlock, 5, chosen);
	ok = ok && !chosen.empty();
	VString name;
	if (ok) {
		chosen.front().GetFileName(name, true);
		SetLastDocumentPath(ioBlock, chosen.front().GetPath());
		if (IsParamNumber(ioBlock, 1)) {
			VFilePath parent(chosen.front());
			RememberFolder(ioBlock, start.fFolderNumber, parent.ToFolder());
		}
	} else {
		SetLastDocumentPath(ioBlock, VString());
	}
	SetResultString(ioBlock, name);
	SetSuccessFlag(ioBlock, ok ? 1 : 0);
}

// 670: folder_select(message; folder path or number).
void FolderSelect(CommandCallBlock& ioBlock)
{
	VString message;
	if (ioBlock.count >= 1)
		(void)GetParamString(ioBlock, 1, message);
	int32_t number = 0;
	VFilePath start;
	bool hasStart = false;
	if (ioBlock.count >= 2) {
		if (IsParamNumber(ioBlock, 2)) {
			number = GetParamLong(ioBlock, 2);
			hasStart = RememberedFolder(ioBlock, number, start);
		} else {
			VRefPtr<VFolder> folder;
			if (GetParamFolder(ioBlock, 2, false, folder) && folder) {
				start = folder->GetPath();
				hasStart = true;
			}
		}
		if (!hasStart && number <= 0) {
			VRefPtr<VFolder> system(VFolder::RetainSystemFolder(eFK_UserDocuments, true), false);
			if (system) {
				start = system->GetPath();
				hasStart = true;
			}
		}
	}
	VFilePath chosen;
	bool ok = false;
	{
		StDialogOverEntry entry(ioBlock);
		ok = RunFolderDialog(hasStart ? &start : nullptr, message, chosen, entry.GetWindow());
	}
	if (ok)
		RememberFolder(ioBlock, number, chosen);
	SetResultString(ioBlock, ok ? chosen.GetPath() : VString());
	SetSuccessFlag(ioBlock, ok ? 1 : 0);
}

// 700: document_icon_get(path; picture; size). An empty path opens the open dialog.
void DocumentIconGet(CommandCallBlock& ioBlock)
{
	VString text;
	(void)GetParamString(ioBlock, 1, text);
	int32_t size = ioBlock.count >= 3 ? GetParamLong(ioBlock, 3) : 0;
	if (size <= 0)
		size = kDefaultIconSize;
	VFilePath path;
	bool found = false;
	bool folder = false;
	if (text.IsEmpty()) {
		std::vector<VFilePath> chosen;
		{
			StDialogOverEntry entry(ioBlock);
			found = RunFileDialog(nullptr, VString(), VString(), VString(), 0, chosen, nullptr) && !chosen.empty();
		}
		if (found)
			path = chosen.front();
		SetLastDocumentPath(ioBlock, found ? path.GetPath() : VString());
	} else {
		const int32_t kind = ResolveFileOrFolder(ioBlock, text, path);
		found = kind != kPathIsNothing;
		folder = kind == kPathIsFolder;
	}
	VPicture picture;
	bool got = false;
	if (found) {
		static const VFileIconTheme sTheme(VFileIconTheme::SystemDataFolders());
		VString name;
		path.GetFileName(name, true);
		got = sTheme.GetIconPicture(name.ToUTF8(), folder, size, picture);
	}
	(void)SetParamPicture(ioBlock, 2, picture);
	SetSuccessFlag(ioBlock, got ? 1 : 0);
}

// 806: formula_edit(table; formula text variable): the text edited as a formula of the
// table; accepted, the variable gets the formula's text as the language writes it.
void FormulaEdit(CommandCallBlock& ioBlock)
{
	VDBQzTableProxy* table = nullptr;
	sWORD field = 0;
	if (!GetParamTableRef(ioBlock, 1, &table, &field) || !table) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	VString text;
	(void)GetParamString(ioBlock, 2, text);
	bool ok = false;
	{
		StDialogOverEntry entry(ioBlock);
		ok = EditFormulaText(table, text, kFormulaPurposeApply, kEditedFormulaFlags, entry.GetWindow());
	}
	if (ok) {
		VString written;
		const ACommandEnabler* filter = IsFormulaFilterOff() ? nullptr : GetCommandEnabler();
		if (MemHandle formula = ParseFormulaText(table, text, table->GetDatabase(), false, 0, filter)) {
			TokensToText(formula, GetCommandContext(ioBlock), 0, written);
			(void)DisposeMemHandle(formula);
		}
		SetParamString(ioBlock, 2, written);
	}
	SetSuccessFlag(ioBlock, ok ? 1 : 0);
}

} // namespace

const CommandRow kDialogRows[] = {
	{ 905, &DocumentSelect, kCommandPreemptive },
	{ 670, &FolderSelect, kCommandPreemptive },
	{ 700, &DocumentIconGet, 0 },
	{ 806, &FormulaEdit, 0 },
};

QZ_REGISTER_COMMAND_ROWS(DialogCommands, kDialogRows);

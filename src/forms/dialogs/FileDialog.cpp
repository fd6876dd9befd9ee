/*
 * Runs file and folder dialogs through a replaceable runner. A caller's options become a request,
 * the runner in the service slot answers it with paths, and the results are checked against the
 * wanted kinds before they are returned. The form-based runner shows a list of rows in which
 * folders end in a slash, and a delegate moves through folders and decides whether a choice is
 * acceptable. The headless runner only reports the prompt and gives no answer.
 */
#include "forms/dialogs/FileDialog.h"

#include "forms/context/ByteOrderRoutines.h"
#include "forms/dialogs/AlertDialogs.h"
#include "forms/dialogs/DialogVariables.h"
#include "forms/dialogs/VQzDialog.h"
#include "runtime/dialogs/Alerts.h"

#include "platform/base/VFile.h"
#include "platform/base/VFileKind.h"
#include "platform/base/VFolder.h"

#include <algorithm>

using namespace ulmo;

namespace {

constexpr const char* kFilesArray = "aFiles";
constexpr const char* kNameEntry = "vName";
// This row ends in a slash too, so IsFolderRow is true for it; code that wants a real sub-folder
// must exclude it.
const VString kParentRow("../");

// GetUniChar counts from 1, so the length is the index of the last character; an empty row is
// ruled out first.
bool IsFolderRow(const VString& inRow) { return !inRow.IsEmpty() && inRow.GetUniChar(inRow.GetLength()) == '/'; }

// Lists the request's folder, follows a folder row chosen, and reads the choice back.
class VFileDialogDelegate : public IQzDialogDelegate {
public:
	// The request is kept by reference and must outlive the delegate. The folder is copied,
	// because it changes as the user moves about.
	explicit VFileDialogDelegate(const VFileDialogRequest& inRequest)
		: fRequest(inRequest)
		, fFolder(inRequest.fFolder)
	{}
	const std::vector<VFilePath>& GetChosen() const { return fChosen; }

	void OnDialogShown(VQzDialog* inDialog) override
	{
		inDialog->SetTextVariable("vPrompt", fRequest.fPrompt);
		inDialog->SetTextVariable(kNameEntry, fRequest.fDefaultName);
		inDialog->SetObjectsVisible(kNameEntry, false, fRequest.fMode != EFileDialogMode::kFolder);
		if (!fRequest.fPrompt.IsEmpty())
			inDialog->SetTitle(fRequest.fPrompt);
		FillRows(inDialog);
	}

	void OnDataChange(VQzDialog* inDialog, VFormObject*) override
	{
		// After a move FillRows selects element 0, which reads as an empty row, so a further
		// change event does not descend again.
		const VString row = SelectedRow(inDialog);
		if (!IsFolderRow(row))
			return;
		VFilePath next;
		// When no path can be formed, as for the parent of a top folder, the current folder and
		// its list stay as they are.
		if (row == kParentRow ? fFolder.GetParent(next) : next.FromRelativePath(fFolder, row)) {
			fFolder = next;
			FillRows(inDialog);
		}
	}

	// A refused choice keeps the dialog open.
	bool CanAccept(VQzDialog* inDialog) override
	{
		// Each attempt starts empty, so a path from an earlier attempt cannot survive a refused
		// one.
		fChosen.clear();
		VFilePath path;
		if (ChoiceOf(inDialog, path))
			fChosen.push_back(path);
		return !fChosen.empty();
	}

private:
	VString SelectedRow(VQzDialog* inDialog) const
	{
		VString row;
		DialQzRec* record = inDialog->GetDialogRecord();
		GetDialogArrayElementString(record, kFilesArray, GetDialogArrayCurrentElement(record, kFilesArray), row);
		return row;
	}

	// Lists whatever fFolder holds, so set the folder before calling.
	void FillRows(VQzDialog* inDialog)
	{
		DialQzRec* record = inDialog->GetDialogRecord();
		// The list, its row and the folder's path show together.
		const StDialogUpdate update(record);
		MakeDialogTextArray(record, kFilesArray);
		{
			// The inner block ends the appender, which writes the array back, before the current
			// element is set. Without it the appender's copy would replace the array afterwards.
			StDialogArrayAppender files(record, kFilesArray);
			for (const VString& row : ListFileDialogEntries(fFolder, fRequest.fFilter, fRequest.fMode == EFileDialogMode::kFolder))
				files.AppendString(row);
		}
		SetDialogArrayCurrentElement(record, kFilesArray, 0);
		inDialog->SetTextVariable("vFolder", fFolder.GetPath());
		inDialog->MarkVariablesChanged();
	}

	// A typed name wins over the chosen row; a folder dialog takes a chosen sub-folder or
	// the listed folder itself.
	bool ChoiceOf(VQzDialog* inDialog, VFilePath& outPath) const
	{
		const VString row = SelectedRow(inDialog);
		if (fRequest.fMode == EFileDialogMode::kFolder) {
			// The parent row is not a choice of its own: with it selected, the folder being listed
			// is taken.
			if (IsFolderRow(row) && row != kParentRow)
				return outPath.FromRelativePath(fFolder, row);
			outPath = fFolder;
			return true;
		}
		const VString name = inDialog->GetTextVariable(kNameEntry);
		if (!name.IsEmpty()) {
			// A typed name that cannot be resolved, or that names a folder, is refused rather than
			// falling back to the selected row.
			if (!ResolveTypedFileName(fFolder, name, outPath) || outPath.IsFolder())
				return false;
			// A save may name a file that does not exist yet; opening needs one that does.
			return fRequest.fMode == EFileDialogMode::kSave || VRefPtr<VFile>(new VFile(outPath), false)->Exists();
		}
		if (row.IsEmpty() || IsFolderRow(row))
			return false;
		return outPath.FromRelativePath(fFolder, row);
	}

	const VFileDialogRequest& fRequest;
	VFilePath fFolder;
	std::vector<VFilePath> fChosen;
};

// A path without an extension matches no kind, and an empty kind list matches nothing here, so
// callers test for "no filter" first.
bool PathMatchesKinds(const VFilePath& inPath, const VFileDialogFilter& inFilter)
{
	VString extension;
	if (!inPath.GetExtension(extension))
		return false;
	const std::vector<VFileKind>& kinds = inFilter.GetFileKinds();
	return std::any_of(kinds.begin(), kinds.end(), [&](const VFileKind& inKind) { return inKind.MatchExtension(extension); });
}

// A folder that cannot be read counts as empty. Names are ordered by their UTF-8 bytes, not by
// language rules: "Zoo" comes before "apple".
std::vector<VString> SortedContents(const VFolder& inFolder, FileIteratorOptions inOptions)
{
	std::vector<VString> names;
	if (inFolder.GetContents(names, inOptions) != VE_OK)
		names.clear();
	std::sort(names.begin(), names.end(), [](const VString& a, const VString& b) { return a.ToUTF8() < b.ToUTF8(); });
	return names;
}

} // namespace

bool VFormFileDialogRunner::RunFileDialogRequest(const VFileDialogRequest& inRequest, std::vector<VFilePath>& outPaths)
{
	VFileDialogDelegate delegate(inRequest);
	const bool shown = RunInternalDialog(VString("FileDialog"), delegate, inRequest.fParent);
	// The paths are replaced even when the result is false, so callers must go by the return
	// value.
	outPaths = delegate.GetChosen();
	return shown && !outPaths.empty();
}

bool VHeadlessFileDialogRunner::RunFileDialogRequest(const VFileDialogRequest& inRequest, std::vector<VFilePath>& outPaths)
{
	outPaths.clear();
	VString text = inRequest.fPrompt.IsEmpty() ? VString("Choose a file") : inRequest.fPrompt;
	text.AppendString(VString(" (no answer)"));
	ShowPlainAlert(text);
	return false;
}

// The headless runner is the one named for the slot; RunFileDialog and RunFolderDialog both get
// their runner from there.
QZ_DEFINE_SERVICE_SLOT(IFileDialogRunner, VHeadlessFileDialogRunner, FileDialogRunnerSlot);

// Each mapped flag is set or cleared by the options, whatever the defaults say; other default bits
// pass through. Options 0x02 with defaults 0x09 give 0x410000: two mappings match 0x02, and both
// default bits are cleared.
uLONG FileDialogToolkitFlags(sLONG inOptions, uLONG inDefaults)
{
	struct Mapping {
		bool fGiven;
		uLONG fFlag;
	};
	const Mapping mappings[] = {
		{ (inOptions & 0x01) != 0, 0x01 },
		{ (inOptions & 0x02) != 0, 0x10000 },
		{ (inOptions & 0x06) != 0, 0x400000 },
		{ (inOptions & 0x08) != 0, 0x08 },
	};
	uLONG flags = inDefaults;
	for (const Mapping& mapping : mappings)
		flags = mapping.fGiven ? (flags | mapping.fFlag) : (flags & ~mapping.fFlag);
	return flags;
}

// Falls back to the user's documents folder when the given path is null, not a folder or does not
// exist, and to an empty path when that folder cannot be had either.
VFilePath FileDialogStartFolder(const VFilePath* inFolder)
{
	if (inFolder && inFolder->IsFolder() && VRefPtr<VFolder>(new VFolder(*inFolder), false)->Exists())
		return *inFolder;
	VRefPtr<VFolder> documents(VFolder::RetainSystemFolder(eFK_UserDocuments, true), false);
	return documents ? documents->GetPath() : VFilePath();
}

// No kinds means no restriction. Otherwise one mismatch fails the whole selection, while an empty
// list of paths passes.
bool ChosenPathsMatchKinds(const VFileDialogFilter& inFilter, const std::vector<VFilePath>& inPaths)
{
	if (inFilter.GetFileKinds().empty())
		return true;
	return std::all_of(inPaths.begin(), inPaths.end(), [&](const VFilePath& inPath) { return PathMatchesKinds(inPath, inFilter); });
}

// The rows run parent, folders, files, each group sorted by itself: "src" and "a.txt" give "../",
// "src/", "a.txt". The slash is what the delegate later uses to tell folders from files.
std::vector<VString> ListFileDialogEntries(const VFilePath& inFolder, const VFileDialogFilter& inFilter, bool inFoldersOnly)
{
	std::vector<VString> rows;
	VFilePath parent;
	if (inFolder.GetParent(parent))
		rows.push_back(kParentRow);
	const VRefPtr<VFolder> folder(new VFolder(inFolder), false);
	// The name is taken by value because the slash is appended to it.
	for (VString name : SortedContents(*folder, FI_WANT_FOLDERS | FI_RESOLVE_ALIASES)) {
		name.AppendUniChar('/');
		rows.push_back(name);
	}
	if (inFoldersOnly)
		return rows;
	const bool anyKind = inFilter.GetFileKinds().empty();
	for (const VString& name : SortedContents(*folder, FI_WANT_FILES | FI_RESOLVE_ALIASES))
		if (anyKind || PathMatchesKinds(VFilePath(inFolder, name), inFilter))
			rows.push_back(name);
	return rows;
}

VString RegisterPrivateFileKinds(const std::vector<std::pair<const char*, const char*>>& inKinds)
{
	VString identifiers;
	for (const auto& [identifier, extension] : inKinds) {
		VFileKind kind;
		// A kind that is already known keeps its own extensions, but its identifier still joins
		// the list returned, which looks like "first;second".
		if (!VFileKindManager::FindFileKindWithIdentifier(VString(identifier), kind)) {
			kind.fIdentifier = VString(identifier);
			kind.fExtensions = { VString(extension) };
			VFileKindManager::RegisterPrivateFileKind(kind);
		}
		if (!identifiers.IsEmpty())
			identifiers.AppendUniChar(';');
		identifiers.AppendCString(identifier);
	}
	return identifiers;
}

bool RunFileDialog(const VFilePath* inDefaultFolder, const VString& inDefaultName, const VString& inKinds, const VString& inPrompt, sLONG inOptions, std::vector<VFilePath>& outPaths, VWindow* inParent)
{
	VFileDialogRequest request;
	const bool save = (inOptions & kFileDialogSave) != 0;
	request.fMode = save ? EFileDialogMode::kSave : EFileDialogMode::kOpen;
	if (save)
		request.fDefaultName = inDefaultName;
	AddFileKindsFromTypeList(request.fFilter, inKinds);
	// A parent passed without the attach option is ignored.
	request.fParent = (inOptions & kFileDialogAttachToParent) != 0 ? inParent : nullptr;
	request.fFolder = FileDialogStartFolder(inDefaultFolder);
	request.fPrompt = inPrompt;
	request.fFlags = FileDialogToolkitFlags(inOptions, 0);
	outPaths.clear();
	std::vector<VFilePath> chosen;
	if (!FileDialogRunnerSlot().Get().RunFileDialogRequest(request, chosen))
		return false;
	// A save yields a single path, whatever the runner returned.
	if (save && chosen.size() > 1)
		chosen.resize(1);
	// The paths are handed over before the kind test, so a false result with paths means the wrong
	// kind, and one without paths means nothing was chosen.
	outPaths = chosen;
	return ChosenPathsMatchKinds(request.fFilter, outPaths);
}

// Unlike RunFileDialog, this leaves the output untouched when nothing is chosen.
bool RunFolderDialog(const VFilePath* inDefaultFolder, const VString& inPrompt, VFilePath& outFolder, VWindow* inParent)
{
	VFileDialogRequest request;
	request.fMode = EFileDialogMode::kFolder;
	request.fFolder = FileDialogStartFolder(inDefaultFolder);
	request.fPrompt = inPrompt;
	request.fParent = inParent;
	std::vector<VFilePath> chosen;
	if (!FileDialogRunnerSlot().Get().RunFileDialogRequest(request, chosen) || chosen.empty())
		return false;
	outFolder = chosen.front();
	return true;
}

// A leading slash makes the name a full path that ignores the folder: "/tmp/a.txt" stands alone,
// while "a.txt" is taken inside inFolder. Here the index counts from 0, and the test for an empty
// name must come first.
bool ResolveTypedFileName(const VFilePath& inFolder, const VString& inName, VFilePath& outPath)
{
	if (inName.IsEmpty())
		return false;
	if (inName[0] == '/')
		return outPath.FromFullPath(inName);
	return outPath.FromRelativePath(inFolder, inName);
}

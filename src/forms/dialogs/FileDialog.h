#pragma once

// The program's file dialog: "FileDialog" lists a folder (its sub-folders, then the files of
// the dialog's kinds), takes a name typed or a row chosen, and answers the chosen paths, in
// open, save and folder modes. The runner is a slot so that a run without a window (a test,
// a checker) answers in its place; headless, nothing is chosen.

#include "runtime/ServiceSlot.h"

#include "platform/base/VFilePath.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"
#include "platform/panes/VFileDialogFilter.h"

#include <utility>
#include <vector>

namespace ulmo {
class VWindow;
} // namespace ulmo

enum class EFileDialogMode { kOpen, kSave, kFolder };

// Option bits of RunFileDialog.
constexpr ulmo::sLONG kFileDialogAttachToParent = 0x10;
constexpr ulmo::sLONG kFileDialogSave = 0x20;

struct VFileDialogRequest {
	EFileDialogMode fMode = EFileDialogMode::kOpen;
	ulmo::VFilePath fFolder;
	ulmo::VString fDefaultName;
	ulmo::VString fPrompt;
	ulmo::VFileDialogFilter fFilter;
	ulmo::uLONG fFlags = 0;
	ulmo::VWindow* fParent = nullptr; // attached to it when given
};

class IFileDialogRunner {
public:
	// Whether the user confirmed; the chosen paths in outPaths.
	virtual bool RunFileDialogRequest(const VFileDialogRequest& inRequest, std::vector<ulmo::VFilePath>& outPaths) = 0;

protected:
	~IFileDialogRunner() = default;
};

// Headless (the fallback): the prompt printed through the alert sink, nothing chosen.
class VHeadlessFileDialogRunner : public IFileDialogRunner {
public:
	bool RunFileDialogRequest(const VFileDialogRequest& inRequest, std::vector<ulmo::VFilePath>& outPaths) override;
};

// Installed for the runs that show dialogs: "FileDialog" as an internal dialog.
class VFormFileDialogRunner : public IFileDialogRunner {
public:
	bool RunFileDialogRequest(const VFileDialogRequest& inRequest, std::vector<ulmo::VFilePath>& outPaths) override;
};

VServiceSlot<IFileDialogRunner>& FileDialogRunnerSlot();

// The toolkit flags of the option bits: 0x01 sets 0x01, 0x02 sets 0x10000, 0x02 or 0x04 set
// 0x400000, 0x08 sets 0x08; each cleared when its bit is not given, the others as in
// inDefaults.
ulmo::uLONG FileDialogToolkitFlags(ulmo::sLONG inOptions, ulmo::uLONG inDefaults);
// The given folder when it exists, else the user's documents folder (made when missing).
ulmo::VFilePath FileDialogStartFolder(const ulmo::VFilePath* inFolder);
// True without kinds; else whether every path's extension is one of theirs.
bool ChosenPathsMatchKinds(const ulmo::VFileDialogFilter& inFilter, const std::vector<ulmo::VFilePath>& inPaths);
// The rows of a folder: "../" unless it is the root, the sub-folders (each ending in '/'),
// then, unless only folders are wanted, the files of the filter's kinds (all without kinds);
// each group sorted, hidden entries left out.
std::vector<ulmo::VString> ListFileDialogEntries(const ulmo::VFilePath& inFolder, const ulmo::VFileDialogFilter& inFilter, bool inFoldersOnly);
// The path of a name typed into the dialog: a full path as it stands when it starts with
// "/", else the listed folder's entry; false for an empty name.
bool ResolveTypedFileName(const ulmo::VFilePath& inFolder, const ulmo::VString& inName, ulmo::VFilePath& outPath);

// The program's own file kinds (identifier, extension), made known to the file dialogs once;
// their identifiers, ';' between them, as RunFileDialog takes kinds.
ulmo::VString RegisterPrivateFileKinds(const std::vector<std::pair<const char*, const char*>>& inKinds);

// The open dialog, or with kFileDialogSave the save dialog of inDefaultName, over the kinds
// (a ';' list); outPaths emptied first, then the chosen paths. Whether the user confirmed and
// every chosen path is of one of the kinds.
bool RunFileDialog(const ulmo::VFilePath* inDefaultFolder, const ulmo::VString& inDefaultName, const ulmo::VString& inKinds, const ulmo::VString& inPrompt, ulmo::sLONG inOptions, std::vector<ulmo::VFilePath>& outPaths, ulmo::VWindow* inParent);
// The folder dialog: the chosen folder in outFolder; whether the user confirmed.
bool RunFolderDialog(const ulmo::VFilePath* inDefaultFolder, const ulmo::VString& inPrompt, ulmo::VFilePath& outFolder, ulmo::VWindow* inParent);

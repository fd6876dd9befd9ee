/*
 * Asks what to do about a missing journal and, when the answer needs a file, runs a file dialog
 * from within the question. A click becomes a command, which records the choice and accepts the
 * question only once a path is chosen. The path and choice are then copied out of the delegate.
 */
#include "forms/dialogs/JournalFileDialog.h"

#include "forms/dialogs/AlertDialogs.h"
#include "forms/dialogs/FileDialog.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/objects/VFormObject.h"
#include "platform/panes/VPaneEvent.h"

#include <vector>

using namespace ulmo;

namespace {

constexpr const char* kFormName = "LogFileNotFound";
const VString kJournalExtension("journal");

const VString& JournalKinds()
{
	// Being static, the list is registered on the first call and reused afterwards.
	static const VString kinds = RegisterPrivateFileKinds({ { "com.qz.qz.journalFile", "journal" } });
	return kinds;
}

// A name typed in the save dialog may have any extension: it is given the journal's after.
bool ChooseJournalFile(const VString& inDefaultName, sLONG inOptions, VFilePath& outPath)
{
	std::vector<VFilePath> chosen;
	// With kinds given, RunFileDialog answers false for a path of another extension, so a typed
	// "log.txt" would be refused before AskNewJournalFile could change it.
	const VString kinds = (inOptions & kFileDialogSave) != 0 ? VString() : JournalKinds();
	if (!RunFileDialog(nullptr, inDefaultName, kinds, VString(), inOptions, chosen, nullptr) || chosen.empty())
		return false;
	outPath = chosen.front();
	return outPath.IsFile();
}

} // namespace

VJournalOpenCreateDelegate::VJournalOpenCreateDelegate(const VFilePath* inMissing)
{
	// Without a path, or when IsFile is false, the proposed name stays empty.
	if (inMissing && inMissing->IsFile()) {
		inMissing->GetFileName(fDefaultName, false);
		fDefaultName.AppendCString(".");
		fDefaultName.AppendString(kJournalExtension);
	}
}

void VJournalOpenCreateDelegate::OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const VPaneEvent& inEvent)
{
	if (inObject && inEvent.fType == kMouseUpEvent)
		OnObjectCommand(inDialog, inObject, inObject->GetName());
}

void VJournalOpenCreateDelegate::OnObjectCommand(VQzDialog* inDialog, VFormObject*, const VString& inObjectName)
{
	if (inObjectName == "bCreate" || inObjectName == "bOpen") {
		const bool create = inObjectName == "bCreate";
		// Recorded before the file dialog runs, so it stays 1 or 2 when that dialog is left
		// without a file; IsAccepted tells the two cases apart.
		fChoice = create ? kJournalChoiceCreate : kJournalChoiceOpen;
		// A file dialog left without a choice keeps this one open.
		if (create ? AskNewJournalFile(fDefaultName, fChosen) : AskExistingJournalFile(fChosen)) {
			fAccepted = true;
			inDialog->Accept();
		}
		return;
	}
	// Any other object that is clicked ends the question: bDebug with choice 3, the rest with 0.
	fChoice = inObjectName == "bDebug" ? kJournalChoiceWithout : kJournalChoiceNone;
	inDialog->Cancel();
}

bool RunLogFileNotFoundDialog(const VFilePath* inMissing, VFilePath& outPath, sLONG& outChoice)
{
	VJournalOpenCreateDelegate delegate(inMissing);
	const bool shown = RunInternalDialog(VString(kFormName), delegate, nullptr);
	outPath = delegate.GetChosenPath();
	outChoice = delegate.GetChoice();
	return shown && delegate.IsAccepted();
}

bool AskNewJournalFile(const VString& inDefaultName, VFilePath& outPath)
{
	// A local path keeps outPath unchanged when no file is chosen.
	VFilePath chosen;
	if (!ChooseJournalFile(inDefaultName, kFileDialogSave, chosen))
		return false;
	chosen.SetFileExtension(kJournalExtension);
	outPath = chosen;
	return true;
}

bool AskExistingJournalFile(VFilePath& outPath)
{
	return ChooseJournalFile(VString(), 0, outPath);
}

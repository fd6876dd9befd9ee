#include "app/application/VFormOpeningDialogs.h"

#include "app/application/VQzApplication.h"
#include "app/win32/ControlChannel.h"
#include "database/opening/DatabaseFiles.h"
#include "database/opening/VDatabaseStartupParameters.h"
#include "forms/dialogs/AlertDialogs.h"
#include "forms/dialogs/FileDialog.h"
#include "forms/dialogs/IntegrateDialog.h"
#include "forms/dialogs/JournalFileDialog.h"
#include "forms/dialogs/ManualRestoreDialog.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/objects/VFormObject.h"
#include "platform/base/VFile.h"
#include "platform/base/VUUID.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/panes/VFrame.h"
#include "platform/panes/VPaneEvent.h"
#include "platform/panes/VWindow.h"
#include "runtime/dialogs/Alerts.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <filesystem>

using namespace ulmo;

namespace fs = std::filesystem;

namespace {

constexpr sLONG kDataFileAlerts = 169;
constexpr sLONG kOtherStructuresDataFile = 1;

const VString kDataFileKinds(".QzD");
const VString kStructureKinds(".QzB;.QzC");

bool Exists(const VFilePath& inPath)
{
	std::error_code ec;
	return inPath.IsFile() && fs::is_regular_file(inPath.GetNativePath(), ec);
}

VFilePath FolderOf(const VFilePath& inFile)
{
	VFilePath folder(inFile);
	return folder.ToFolder();
}


// The header identifier of a file: "uuid" of a structure, "structure_uuid" of a data file.
bool ReadIdentifier(const VFilePath& inPath, const char* inKey, VUUID& outIdentifier)
{
	VValueBag header;
	return CDBQzDatabase::ReadFileHeader(inPath.GetNativePath(), header) == VE_OK && header.GetVUUID(inKey, outIdentifier) && !outIdentifier.IsNullUUID();
}

bool IsStructureOpener(const VFilePath& inStructure)
{
	VValueBag* read = nullptr;
	if (ReadStructureHeaderFromEngine(inStructure, &read) != VE_OK || !read)
		return false;
	VRefPtr<VValueBag> header(read, false);
	return header->GetBoolOrDefault("structure_opener", false);
}

VFilePath ChooseOne(const VFilePath* inFolder, const VString& inDefaultName, const VString& inKinds, const VString& inPrompt, sLONG inOptions)
{
	std::vector<VFilePath> chosen;
	if (!RunFileDialog(inFolder, inDefaultName, inKinds, inPrompt, inOptions, chosen, nullptr) || chosen.empty())
		return VFilePath();
	return chosen.front();
}

// A click answers; the mouse passing over an object does not.
bool IsClick(const VPaneEvent& inEvent)
{
	return inEvent.fType != kMouseMovedEvent;
}

} // namespace

VString ProposeDataFileName(const VFilePath& inStructure)
{
	VString base;
	inStructure.GetFileName(base, false);
	VFilePath folder = FolderOf(inStructure);
	const VString extension = VString(".") + VString(kDataFileExtension);
	if (!Exists(VFilePath(folder).ToSubFile(base + extension)))
		return base + extension;
	for (int n = 1; n <= 99; ++n) {
		VString name = base;
		name.AppendLong(n);
		name += extension;
		if (!Exists(VFilePath(folder).ToSubFile(name)))
			return name;
	}
	return base + extension;
}

bool DataFileBelongsToStructure(const VFilePath& inStructure, const VFilePath& inData)
{
	VUUID structure, owner;
	if (!ReadIdentifier(inStructure, "uuid", structure) || !ReadIdentifier(inData, "structure_uuid", owner))
		return true;
	return structure == owner;
}

VFilePath ChooseDataFile(const VFilePath* inFolder)
{
	VString prompt;
	LocalizeXliffKeyC("SelectDataFilePrompt", prompt);
	return ChooseOne(inFolder, VString(), kDataFileKinds, prompt, 0);
}

VFilePath ChooseStructureFile(const VFilePath* inFolder)
{
	return ChooseOne(inFolder, VString(), kStructureKinds, VString("Select a Qz Structure File"), 0);
}

sLONG SelectDataFile(const VFilePath& inStructure, VFilePath& outFile, bool inCheckIdentity)
{
	outFile = VFilePath();
	VFilePath folder = FolderOf(inStructure);
	if (IsStructureOpener(inStructure)) {
		outFile = ChooseStructureFile(&folder);
		return outFile.IsValid() ? kChoiceMade : kChoiceNone;
	}
	for (;;) {
		VFilePath chosen = ChooseDataFile(&folder);
		if (!Exists(chosen))
			return kChoiceNone;
		if (!inCheckIdentity || DataFileBelongsToStructure(inStructure, chosen)) {
			outFile = chosen;
			return kChoiceMade;
		}
		ShowAlertFromList(nullptr, kDataFileAlerts, kOtherStructuresDataFile);
	}
}

sLONG CreateDataFile(const VFilePath& inStructure, VFilePath& outFile)
{
	VFilePath folder = FolderOf(inStructure);
	VString prompt;
	LocalizeXliffKeyC("CreateDataFilePrompt", prompt);
	outFile = ChooseOne(&folder, ProposeDataFileName(inStructure), kDataFileKinds, prompt, kFileDialogSave);
	if (!outFile.IsFile())
		return kChoiceNone;
	outFile.SetFileExtension(VString(kDataFileExtension));
	return kChoiceMade;
}

// --- "MissingDataFile"

VMissingDataFileDialog::VMissingDataFileDialog(const VFilePath& inStructure, bool inOfferCreate, bool inMaintenance)
	: fStructure(inStructure)
	, fOfferCreate(inOfferCreate)
	, fMode(inMaintenance ? 1 : 0)
{}

void VMissingDataFileDialog::OnDialogCreated(VQzDialog* inDialog)
{
	if (fMode == 1)
		inDialog->SetLongVariable("mess_C_Page", 2);
}

void VMissingDataFileDialog::OnDialogShown(VQzDialog* inDialog)
{
	VString message;
	if (fMode == 1)
		LocalizeXliffKeyC("MSC_MissingDataFile", message);
	else
		LocalizeXliffKeyC("MissingDataFile", message);
	VString name;
	fStructure.GetFileName(name);
	FormatWithNamedValue(message, "BaseName", name);
	inDialog->SetTextVariable("Mess0", message);
	inDialog->SetObjectsVisible("bCreate", false, fOfferCreate);
	inDialog->MarkVariablesChanged();
}

void VMissingDataFileDialog::OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const VPaneEvent& inEvent)
{
	if (inObject && IsClick(inEvent))
		OnObjectCommand(inDialog, inObject, inObject->GetName());
}

void VMissingDataFileDialog::OnObjectCommand(VQzDialog* inDialog, VFormObject*, const VString& inObjectName)
{
	if (inObjectName == VString("bOpen")) {
		fChosen = VFilePath();
		fCreate = false;
		if (SelectDataFile(fStructure, fChosen, true) == kChoiceMade)
			inDialog->Accept();
	} else if (inObjectName == VString("bCreate")) {
		fChosen = VFilePath();
		fCreate = CreateDataFile(fStructure, fChosen) == kChoiceMade;
		if (fCreate)
			inDialog->Accept();
	} else if (inObjectName == VString("bNoData")) {
		fChosen = VFilePath();
		fCreate = false;
		fNoData = true;
		inDialog->Accept();
	}
}

// --- "OpenWithAltKey"

void VQzAltOpenDialog::Run(EAltOpenOutcome& outOutcome, VFilePath& outChosen, bool& outQuitTold)
{
	fOutcome = kAltOpenContinue;
	fChosen = VFilePath();
	fQuitTold = false;
	if (!RunInternalDialog(VString("OpenWithAltKey"), *this, nullptr))
		fOutcome = kAltOpenContinue;
	sLONG result = kChoiceMade;
	if (fOutcome == kAltOpenSelectOther)
		result = SelectDataFile(fStructure, fChosen, true);
	else if (fOutcome == kAltOpenCreateNew)
		result = CreateDataFile(fStructure, fChosen);
	if (result != kChoiceMade) {
		fChosen = VFilePath();
		fOutcome = kAltOpenQuit;
	}
	outOutcome = fOutcome;
	outChosen = fChosen;
	outQuitTold = fQuitTold;
}

void VQzAltOpenDialog::OnDialogShown(VQzDialog* inDialog)
{
	VString message;
	LocalizeXliffKeyC("AltKeyPressed_OpenData_Message", message);
	FormatWithNamedValue(message, "AltKeyName", VString("Alt"));
	inDialog->SetTextVariable("oMess", message);
	VString quit;
	LocalizeXliffKeyC("CommonQuit", quit);
	inDialog->SetObjectsTitle("oCancel", false, quit);
	inDialog->SetLongVariable("rContinue", 1);
	inDialog->MarkVariablesChanged();
}

void VQzAltOpenDialog::OnDialogCancelled(VQzDialog*)
{
	fChosen = VFilePath();
	fOutcome = kAltOpenQuit;
	fQuitTold = true;
}

void VQzAltOpenDialog::OnDialogAccepted(VQzDialog* inDialog)
{
	const std::pair<const char*, EAltOpenOutcome> choices[] = {
		{ "rContinue", kAltOpenContinue },
		{ "rSelectOther", kAltOpenSelectOther },
		{ "rCreateNew", kAltOpenCreateNew },
		{ "rRestore", kAltOpenRestore },
		{ "rMSC", kAltOpenMaintenance },
	};
	for (const auto& [name, outcome] : choices) {
		if (inDialog->GetLongVariable(name) == 1) {
			fOutcome = outcome;
			return;
		}
	}
}

// --- The opening's dialogs

bool VFormOpeningDialogs::CanAsk()
{
	return VWindowMgr::Get().GetBackend().GetName() != "headless" || VControlChannel::IsAnyOpen();
}

VFilePath VFormOpeningDialogs::ShowMissingDataFileDialog(const VFilePath& inStructure, bool& outCreate, bool inOfferCreate, bool inMaintenance, bool& outNoData, bool& outShown)
{
	VMissingDataFileDialog dialog(inStructure, inOfferCreate, inMaintenance);
	outCreate = false;
	outNoData = false;
	outShown = RunInternalDialog(VString("MissingDataFile"), dialog, nullptr);
	if (!outShown)
		return VFilePath();
	outCreate = dialog.GetCreate();
	outNoData = dialog.GetNoData();
	return dialog.GetChosenFile();
}

bool VFormOpeningDialogs::AskIntegration(sLONG& outChoice)
{
	return RunIntegrateDialog(outChoice);
}

bool VFormOpeningDialogs::AskForJournal(const VFilePath& inMissing, VFilePath& outPath, sLONG& outChoice)
{
	return RunLogFileNotFoundDialog(&inMissing, outPath, outChoice);
}

bool VFormOpeningDialogs::AskManualRestore(const VString& inNewName, bool& outKeep)
{
	return RunManualRestoreDialog(inNewName, outKeep);
}

bool VFormOpeningDialogs::IsAltKeyHeld()
{
	return CanAsk() && VEventMgr::IsAlternateKeyDown();
}

bool VFormOpeningDialogs::RunAltKeyDialog(VDatabaseStartupParameters& ioParameters)
{
	VFile* structure = ioParameters.GetStructureFile();
	if (!structure || ioParameters.GetCreateStructureFile())
		return false;
	VQzAltOpenDialog dialog(structure->GetPath());
	EAltOpenOutcome outcome = kAltOpenContinue;
	VFilePath chosen;
	bool quitTold = false;
	dialog.Run(outcome, chosen, quitTold);
	switch (outcome) {
		case kAltOpenContinue:
			return true;
		case kAltOpenSelectOther:
		case kAltOpenCreateNew: {
			if (!chosen.IsFile())
				return false;
			VRefPtr<VFile> file(new VFile(chosen), false);
			ioParameters.SetDataFile(file.Get(), outcome == kAltOpenCreateNew);
			return true;
		}
		case kAltOpenQuit:
			if (!VQzCoreApplication::IsQuitRequested() && !quitTold) {
				VString text;
				LocalizeXliffKeyC("AltKeyPressed_NowQuitting", text);
				ShowAlert(text, nullptr, false);
			}
			fApplication->RequestQuit();
			return false;
		case kAltOpenMaintenance: {
			VRefPtr<VApplicationOpenRequest> request(new VApplicationOpenRequest(structure->GetPath(), VFilePath()), false);
			request->fOpenTools = true;
			fApplication->QuitAndReopen(request.Get());
			return false;
		}
		case kAltOpenRestore:
			// The data file is replaced by its last backup as the opening goes on.
			ioParameters.SetDataOpeningMode(kDataOpeningRestore);
			return true;
	}
	return false;
}

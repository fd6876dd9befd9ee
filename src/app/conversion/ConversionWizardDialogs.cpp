#include "app/conversion/ConversionWizardDialogs.h"

#include "app/application/VFormOpeningDialogs.h"
#include "database/opening/OpeningDialogs.h"
#include "forms/dialogs/AlertDialogs.h"
#include "forms/dialogs/DialogVariables.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/objects/VFormObject.h"

#include "platform/base/VFilePath.h"
#include "platform/panes/VPaneEvent.h"

#include <filesystem>

using namespace ulmo;

namespace {

constexpr const char* kSegmentsList = "DTC_C_SegmentsList";
constexpr const char* kNestedList = "STC_SecondLevelSubTables";

std::string PathOf(const VString& inText) { return inText.ToUTF8(); }
VString TextOf(const std::string& inPath) { return VString(inPath.c_str()); }

} // namespace

[[maybe_unused]] const bool sConversionDialogsInstalled = [] {
	static VFormConversionDialogs sDialogs;
	ConversionWizardSlot().Install(&sDialogs);
	ImportDetailsViewerSlot().Install(&sDialogs);
	return true;
}();

void VConversionWizardDelegate::OnDialogCreated(VQzDialog* inDialog)
{
	inDialog->SetTextVariable("STC_Path", TextOf(fChoices.GetStructureFile()));
	inDialog->SetLongVariable("STC_W_StructureConverted", fChoices.IsExpectedFromCatalog() ? 0 : 1);
	inDialog->SetTextVariable("DTC_Path", VString());
	FillDialogTextArray(inDialog->GetDialogRecord(), kNestedList, fChoices.ListNestedSubtables());
	if (!fChoices.GetContainer())
		fChoices.ExpectDataFileIdentifier();
	// The proposals, which the user may change.
	inDialog->SetLongVariable("STC_R_NoExecCode", fChoices.GetSkipOnStartup() ? 1 : 0);
	inDialog->SetLongVariable("DTC_R_NewDataFile", fChoices.GetNewDataFile() ? 1 : 0);
	inDialog->SetTextVariable("STC_R_Folder_Path", TextOf(fChoices.GetReplacedStructurePlace()));
	inDialog->SetTextVariable("DTC_BackUp_Path", TextOf(fChoices.GetReplacedDataPlace()));
	inDialog->SetTextVariable("DTC_R_New_Path", TextOf(fChoices.GetNewDataPath()));
}

void VConversionWizardDelegate::OnDialogShown(VQzDialog* inDialog)
{
	inDialog->SetLongVariable("DTC_C_Valid_Data_uuid", fChoices.IdentifiersMatch() ? 1 : 0);
	RefreshDataFile(inDialog);
	inDialog->MarkVariablesChanged();
}

void VConversionWizardDelegate::RefreshDataFile(VQzDialog* inDialog)
{
	if (fChoices.GetDataFile().empty())
		return;
	inDialog->SetTextVariable("DTC_Path", TextOf(fChoices.GetDataFile()));
	const VConversionDataInfo info = fChoices.RefreshDataFileInfo();
	std::vector<VString> segments;
	for (const std::string& segment : info.fSegments)
		segments.push_back(TextOf(segment));
	FillDialogTextArray(inDialog->GetDialogRecord(), kSegmentsList, segments);
	inDialog->SetLongVariable("DTC_C_Valid", info.fValid ? 1 : 0);
	inDialog->SetLongVariable("DTC_C_Data_Version", info.fVersion);
	if (info.fVersion == kDataVersionCurrent)
		inDialog->SetLongVariable("DTC_C_Valid_Data_uuid", fChoices.IdentifiersMatch() ? 1 : 0);
	inDialog->SetLongVariable("DTC_Size", sLONG(info.fSize / 1024));
	inDialog->SetLongVariable("DTC_C_Wedd", 0);
}

void VConversionWizardDelegate::OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const VPaneEvent& inEvent)
{
	if (inObject && inEvent.fType != kMouseMovedEvent)
		OnObjectCommand(inDialog, inObject, inObject->GetName());
}

void VConversionWizardDelegate::OnDataChange(VQzDialog* inDialog, VFormObject* inObject)
{
	if (inObject)
		OnObjectCommand(inDialog, inObject, inObject->GetName());
}

void VConversionWizardDelegate::OnObjectCommand(VQzDialog* inDialog, VFormObject*, const VString& inObjectName)
{
	const std::string name = inObjectName.ToUTF8();
	if (name == "DTC_C_ChooseData") {
		const std::filesystem::path start = std::filesystem::path(fChoices.GetDataFile().empty() ? fChoices.GetStructureFile() : fChoices.GetDataFile()).parent_path();
		VFilePath folder(TextOf(start.string() + "/"));
		const VFilePath chosen = ChooseDataFile(&folder);
		if (!chosen.IsFile())
			return;
		if (fChoices.ChangeDataFile(chosen.GetNativePath())) {
			inDialog->SetTextVariable("DTC_BackUp_Path", TextOf(fChoices.GetReplacedDataPlace()));
			inDialog->SetTextVariable("DTC_R_New_Path", TextOf(fChoices.GetNewDataPath()));
		}
		RefreshDataFile(inDialog);
		inDialog->MarkVariablesChanged();
	} else if (name == "DTC_OK") {
		fChoices.SetSkipOnStartup(inDialog->GetLongVariable("STC_R_NoExecCode") != 0);
		inDialog->Accept();
	} else if (name == "DTC_R_NewDataFile") {
		fChoices.SetNewDataFile(inDialog->GetLongVariable("DTC_R_NewDataFile") != 0);
	} else if (name == "STC_R_Folder_Path") {
		fChoices.SetReplacedStructurePlace(PathOf(inDialog->GetTextVariable("STC_R_Folder_Path")));
	} else if (name == "DTC_BackUp_Path") {
		fChoices.SetReplacedDataPlace(PathOf(inDialog->GetTextVariable("DTC_BackUp_Path")));
	} else if (name == "DTC_R_New_Path") {
		fChoices.SetNewDataPath(PathOf(inDialog->GetTextVariable("DTC_R_New_Path")));
	}
}

void VConversionWizardDelegate::OnDialogAccepted(VQzDialog* inDialog)
{
	fChoices.SetReplacedStructurePlace(PathOf(inDialog->GetTextVariable("STC_R_Folder_Path")));
	fChoices.SetNewDataFile(inDialog->GetLongVariable("DTC_R_NewDataFile") != 0);
	fChoices.SetReplacedDataPlace(PathOf(inDialog->GetTextVariable("DTC_BackUp_Path")));
	fChoices.SetNewDataPath(PathOf(inDialog->GetTextVariable("DTC_R_New_Path")));
	fAccepted = true;
}

void VImportDetailsDelegate::OnDialogCreated(VQzDialog* inDialog) { inDialog->SetTextVariable("vDetails", fText); }

bool VFormConversionDialogs::RunWizard(VImportLegacyDataParser& ioChoices)
{
	if (!OpeningDialogsSlot().Get().CanAsk())
		return ConversionWizardSlot().GetFallback().RunWizard(ioChoices);
	VConversionWizardDelegate delegate(ioChoices);
	return RunInternalDialog(VString("DTC_Wizard"), delegate, nullptr) && delegate.IsAccepted();
}

void VFormConversionDialogs::ShowDetails(const VString& inText)
{
	if (!OpeningDialogsSlot().Get().CanAsk())
		return;
	VImportDetailsDelegate delegate(inText);
	(void)RunInternalDialog(VString("FDDetails"), delegate, nullptr);
}

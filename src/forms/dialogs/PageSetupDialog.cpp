#include "forms/dialogs/PageSetupDialog.h"

#include "forms/dialogs/AlertDialogs.h"
#include "forms/dialogs/DialogVariables.h"
#include "forms/dialogs/VQzDialog.h"
#include "printing/PrintDialogs.h"

#include <cmath>

using namespace ulmo;

namespace {

constexpr const char* kPapers = "arPapers";
constexpr const char* kStandardPaperNames[] = { "A4", "A5", "A3", "Letter", "Legal", "Tabloid" };

} // namespace

VPageSetupDelegate::VPageSetupDelegate(VPrintSettings& ioSettings)
	: fSettings(ioSettings)
{
	if (const VPrinter* printer = fSettings.GetVPrinter())
		fPapers = printer->GetPapers();
	if (fPapers.empty())
		for (const char* name : kStandardPaperNames) {
			VPaper paper;
			if (FindStandardPaper(VString(name), paper))
				fPapers.push_back(paper);
		}
}

void VPageSetupDelegate::OnDialogCreated(VQzDialog* inDialog)
{
	std::vector<VString> names;
	for (const VPaper& paper : fPapers)
		names.push_back(paper.fName);
	FillDialogTextArray(inDialog->GetDialogRecord(), kPapers, names);
}

void VPageSetupDelegate::OnDialogShown(VQzDialog* inDialog)
{
	// The paper of the settings' size, else the first.
	sLONG element = fPapers.empty() ? 0 : 1;
	for (size_t i = 0; i < fPapers.size(); ++i)
		if (std::fabs(fPapers[i].fWidth - fSettings.GetPaper().fWidth) < 1 && std::fabs(fPapers[i].fHeight - fSettings.GetPaper().fHeight) < 1) {
			element = sLONG(i + 1);
			break;
		}
	SetDialogArrayCurrentElement(inDialog->GetDialogRecord(), kPapers, element);
	inDialog->SetLongVariable("rPortrait", fSettings.IsLandscape() ? 0 : 1);
	inDialog->SetLongVariable("rLandscape", fSettings.IsLandscape() ? 1 : 0);
	inDialog->SetRealVariable("vScale", fSettings.GetScale());
}

void VPageSetupDelegate::OnDialogAccepted(VQzDialog* inDialog)
{
	const sLONG element = GetDialogArrayCurrentElement(inDialog->GetDialogRecord(), kPapers);
	if (element >= 1 && size_t(element) <= fPapers.size())
		fSettings.SetPaper(fPapers[size_t(element - 1)]);
	fSettings.SetLandscape(inDialog->GetLongVariable("rLandscape") != 0);
	fSettings.SetScale(sLONG(std::lround(inDialog->GetRealVariable("vScale"))));
	fAccepted = true;
}

bool RunPageSetupDialog(VPrintSettings& ioSettings)
{
	VPageSetupDelegate delegate(ioSettings);
	return RunInternalDialog(VString("Page Setup"), delegate, nullptr) && delegate.WasAccepted();
}

namespace {

// The printing commands' dialogs, shown by this area.
class VFormPrintDialogs final : public IPrintDialogs {
public:
	bool RunPageSetupDialog(VPrintSettings& ioSettings) override { return ::RunPageSetupDialog(ioSettings); }
};

VFormPrintDialogs sPrintDialogs;
[[maybe_unused]] const bool sPrintDialogsInstalled = (PrintDialogsSlot().Install(&sPrintDialogs), true);

} // namespace

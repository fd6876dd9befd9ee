#include "forms/dialogs/PrintSettingsDialogs.h"

#include "forms/dialogs/AlertDialogs.h"
#include "forms/dialogs/DialogVariables.h"
#include "forms/dialogs/VQzDialog.h"
#include "printing/PrintDialogs.h"
#include "printing/VPrintPreviewMgr.h"
#include "runtime/localization/VQzLocalizationManager.h"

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

namespace {

// A localized text when it was found, else the default.
VString FoundOr(bool inFound, const VString& inText, const char* inDefault)
{
	return inFound && !inText.IsEmpty() ? inText : VString(inDefault);
}

} // namespace

void VPrintJobDelegate::OnDialogShown(VQzDialog* inDialog)
{
	inDialog->SetRealVariable("vCopies", fSettings.GetCopies());
	const bool all = fSettings.GetFirstPage() <= 1 && fSettings.GetLastPage() < 0;
	inDialog->SetLongVariable("rAllPages", all ? 1 : 0);
	inDialog->SetLongVariable("rRange", all ? 0 : 1);
	inDialog->SetRealVariable("vFrom", fSettings.GetFirstPage());
	inDialog->SetRealVariable("vTo", fSettings.GetLastPage() < 0 ? fSettings.GetFirstPage() : fSettings.GetLastPage());
	// A preview needs the printer that writes it and a viewer that shows it.
	const bool writer = fOfferPreview && VPrintPreviewMgr::FindXPSPrinter();
	fBoxShown = writer && VPrintPreviewMgr::IsViewerInstalled();
	inDialog->SetObjectsVisible("cbPreview", false, fBoxShown);
	inDialog->SetObjectsVisible("tPreviewOff", false, fOfferPreview && !fBoxShown);
	if (fBoxShown) {
		VString title;
		const bool found = LocalizeXliffKey(VString("PrintPreview"), title);
		inDialog->SetObjectsTitle("cbPreview", false, FoundOr(found, title, "Print Preview"));
		inDialog->SetLongVariable("cbPreview", fPreview ? 1 : 0);
	} else if (fOfferPreview) {
		VString text;
		const bool found = writer ? LocalizeXliffKey(VString("XPSViewerNotInstalled"), text) : LocalizeXliffKey(VString("XPSPrinterNotInstalled"), text);
		inDialog->SetTextVariable("tPreviewOff", FoundOr(found, text, "Print preview disabled : XPS viewer not installed"));
	}
}

void VPrintJobDelegate::OnDialogAccepted(VQzDialog* inDialog)
{
	fSettings.SetCopies(sLONG(std::lround(inDialog->GetRealVariable("vCopies"))));
	if (inDialog->GetLongVariable("rRange") != 0)
		fSettings.SetPageRange(sLONG(std::lround(inDialog->GetRealVariable("vFrom"))), sLONG(std::lround(inDialog->GetRealVariable("vTo"))));
	else
		fSettings.SetPageRange(1, -1);
	if (fBoxShown)
		fPreview = inDialog->GetLongVariable("cbPreview") != 0;
	fAccepted = true;
}

bool RunPrintJobDialog(VPrintSettings& ioSettings, bool inOfferPreview, bool& ioPreview)
{
	VPrintJobDelegate delegate(ioSettings, inOfferPreview, ioPreview);
	if (!RunInternalDialog(VString("Print"), delegate, nullptr) || !delegate.WasAccepted())
		return false;
	ioPreview = delegate.IsPreviewChosen();
	return true;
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
	bool RunPrintJobDialog(VPrintSettings& ioSettings, bool inOfferPreview, bool& ioPreview) override { return ::RunPrintJobDialog(ioSettings, inOfferPreview, ioPreview); }
};

VFormPrintDialogs sPrintDialogs;
[[maybe_unused]] const bool sPrintDialogsInstalled = (PrintDialogsSlot().Install(&sPrintDialogs), true);

} // namespace

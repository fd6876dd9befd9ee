// The dialog's objects by name (wildcards allowed) or by the variable they show: settings asked before the form runs are kept and applied once it shows.

#include "forms/dialogs/VQzDialog.h"

#include "forms/context/VFormContext.h"
#include "forms/dialogs/DialogObjects.h"
#include "forms/entry/saisierec.h"
#include "forms/dialogs/IQzDialogDelegate.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/VFormObjectIterator.h"
#include "forms/objects/VFormObject_Plugin.h"

using namespace ulmo;

// Reads and changes the dialog's form objects, choosing its path by whether the dialog is
// finished, that is, has no open entry context. While a context is open, setters go through
// KeepOrApply straight to the matching objects, and getters ask the first match. Otherwise setters
// store an entry in fObjectSettings and getters answer from that list, so a caller can read back
// what it set before the form runs. Page changes follow the same split through fKeptPage.
std::vector<VFormObject*> VQzDialog::MatchingObjects(const char* inName, bool inByVariable) const
{
	return FindDialogObjects(IsFinished() ? nullptr : fEntry, inName, inByVariable);
}

void VQzDialog::ApplyObjectSetting(const ObjectSetting& inSetting)
{
	// Every match gets the setting, whereas the getters look only at the first.
	for (VFormObject* object : MatchingObjects(inSetting.fName.c_str(), inSetting.fByVariable)) {
		switch (inSetting.fWhat) {
		case kSettingEnabled: object->SetEnabled(inSetting.fFlag); break;
		// The flag means visible but the object stores hidden, so it is negated: a flag of true
		// calls SetHidden(false).
		case kSettingVisible: object->SetHidden(!inSetting.fFlag); break;
		default: object->SetTitle(inSetting.fTitle); break;
		}
	}
}

void VQzDialog::KeepOrApply(ObjectSetting inSetting)
{
	// Marked even when the setting is only kept; the next RefreshIfChanged outside an update
	// bracket clears the mark.
	MarkVariablesChanged();
	if (!IsFinished()) {
		ApplyObjectSetting(inSetting);
		return;
	}
	// A later setting of the same objects replaces a kept one.
	for (ObjectSetting& kept : fObjectSettings)
		if (kept.fName == inSetting.fName && kept.fWhat == inSetting.fWhat) {
			// The new setting takes the old one's slot: enabling "a", then disabling it, leaves
			// one entry whose flag is false.
			kept = std::move(inSetting);
			return;
		}
	fObjectSettings.push_back(std::move(inSetting));
}

// Names compare as exact text, so a setting kept under a pattern is not found by a name the
// pattern would match. The name must not be null; callers check that first.
const VQzDialog::ObjectSetting* VQzDialog::FindKeptSetting(const char* inName, int inWhat) const
{
	for (const ObjectSetting& kept : fObjectSettings)
		if (kept.fName == inName && kept.fWhat == inWhat)
			return &kept;
	return nullptr;
}

void VQzDialog::CreateAreaHandlers()
{
	// The loop body uses fDelegate unchecked, so a missing delegate must give a null form here.
	const VFormContext* form = fDelegate && fEntry && !fEntry->IsClosed() ? fEntry->GetFormContext() : nullptr;
	for (VFormObjectIterator it(form, nullptr); it.Current(); it.NextFormObject())
		if (auto* area = dynamic_cast<VFormObject_Plugin*>(it.CurrentObject()); area && !area->GetAreaHandler())
			(void)fDelegate->CreatePlugInArea(this, area->GetPluginName(), area);
}

VFormObject* VQzDialog::FindFormObject(const char* inName) const
{
	std::vector<VFormObject*> found = MatchingObjects(inName, false);
	return found.empty() ? nullptr : found.front();
}

void VQzDialog::SetObjectsEnabled(const char* inName, bool inByVariable, bool inEnabled)
{
	if (inName)
		KeepOrApply({ inName, inByVariable, kSettingEnabled, inEnabled, VString() });
}

bool VQzDialog::IsObjectEnabled(const char* inName, bool inByVariable) const
{
	if (!inName)
		return false;
	if (IsFinished()) {
		const ObjectSetting* kept = FindKeptSetting(inName, kSettingEnabled);
		// With nothing kept the answer is false, as for a name that matches no object.
		return kept ? kept->fFlag : false;
	}
	std::vector<VFormObject*> found = MatchingObjects(inName, inByVariable);
	return !found.empty() && found.front()->IsEnabled();
}

void VQzDialog::SetObjectsVisible(const char* inName, bool inByVariable, bool inVisible)
{
	if (inName)
		KeepOrApply({ inName, inByVariable, kSettingVisible, inVisible, VString() });
}

bool VQzDialog::IsObjectVisible(const char* inName, bool inByVariable) const
{
	if (!inName)
		return false;
	if (IsFinished()) {
		const ObjectSetting* kept = FindKeptSetting(inName, kSettingVisible);
		return kept ? kept->fFlag : false;
	}
	std::vector<VFormObject*> found = MatchingObjects(inName, inByVariable);
	return !found.empty() && !found.front()->IsHidden();
}

void VQzDialog::SetObjectsTitle(const char* inName, bool inByVariable, const VString& inTitle)
{
	if (inName)
		KeepOrApply({ inName, inByVariable, kSettingTitle, false, inTitle });
}

void VQzDialog::GetObjectTitle(const char* inName, bool inByVariable, VString& outTitle) const
{
	outTitle.Clear();
	if (!inName)
		return;
	if (IsFinished()) {
		if (const ObjectSetting* kept = FindKeptSetting(inName, kSettingTitle))
			outTitle = kept->fTitle;
		return;
	}
	std::vector<VFormObject*> found = MatchingObjects(inName, inByVariable);
	if (!found.empty())
		outTitle = found.front()->GetTitle();
}

void VQzDialog::GotoObject(const char* inName)
{
	if (!inName)
		return;
	if (fRecord)
		GotoDialogObjectByString(fRecord.get(), VString(inName));
	else
		GotoDialogObject(*this, inName);
}

void SetDialogPage(VQzDialog& ioDialog, sLONG inPage)
{
	if (inPage <= 0)
		return;
	// Tested before fEntry is used, which may be null here; a later call replaces the kept page.
	if (ioDialog.IsFinished()) {
		ioDialog.fKeptPage = inPage;
		return;
	}
	ioDialog.fEntry->RequestPage(inPage);
	// The page moves' buttons follow the page the program chose.
	UpdateDialogActionStates(ioDialog.GetDialogRecord());
}

sLONG GetDialogPage(const VQzDialog& inDialog)
{
	if (inDialog.IsFinished())
		return inDialog.fKeptPage;
	const VFormContext* form = inDialog.fEntry->GetFormContext();
	return form ? form->GetCurrentPage() : 0;
}

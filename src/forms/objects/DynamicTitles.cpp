#include "forms/objects/DynamicTitles.h"

#include "database/application/VQzDatabase.h"
#include "forms/context/VFormContext.h"
#include "forms/objects/VFormObject.h"
#include "language/context/TextReferences.h"
#include "runtime/localization/VQzLocalizationManager.h"

using namespace ulmo;

void PrepareObjectTitle(const VFormObject& inObject, const VString& inTitle, VString& outShown, std::optional<VString>& ioTemplate)
{
	if (ioTemplate)
		return;
	VFormContext* form = inObject.GetContext();
	VString title = inTitle;
	VQzDatabase* database = form ? form->GetDatabase() : nullptr;
	if (VQzLocalizationManager* localization = database ? database->GetLocalizationManager() : nullptr; localization && title.GetLength() > 1) {
		VString formName;
		form->GetFormInfo().GetName(formName);
		const std::vector<VString> parameters = { inObject.GetName(), formName };
		VString resolved;
		if (localization->ResolveReference(title, &parameters, form->GetLanguageContext(), resolved))
			title = resolved;
	}
	if (ContainsTextReference(title)) {
		ioTemplate = title;
		outShown = VString();
	} else {
		ioTemplate.reset();
		outShown = title;
	}
}

bool RefreshDynamicTitle(const VFormObject& inObject, VString& ioShown, const std::optional<VString>& inTemplate)
{
	if (!inTemplate)
		return false;
	VFormContext* form = inObject.GetContext();
	VString shown = *inTemplate;
	ResolveTextReferences(form ? form->GetLanguageContext() : nullptr, shown, form ? form->GetTable() : nullptr);
	if (shown.View() == ioShown.View())
		return false;
	ioShown = shown;
	return true;
}

void VDynamicTitle::Prepare(VFormObject& ioObject)
{
	PrepareObjectTitle(ioObject, ioObject.GetTitle(), fShown, fTemplate);
	ioObject.SetTitle(fShown);
}

void VDynamicTitle::Refresh(VFormObject& ioObject)
{
	if (ioObject.GetTitle().View() != fShown.View()) {
		fTemplate.reset();
		PrepareObjectTitle(ioObject, ioObject.GetTitle(), fShown, fTemplate);
	}
	if (RefreshDynamicTitle(ioObject, fShown, fTemplate) || ioObject.GetTitle().View() != fShown.View())
		ioObject.SetTitle(fShown);
}

bool VDynamicTitle::WantsIdle(const VFormObject& inObject) const
{
	return fTemplate.has_value() || ContainsTextReference(inObject.GetTitle());
}

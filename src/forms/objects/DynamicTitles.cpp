#include "forms/objects/DynamicTitles.h"

#include "database/application/VQzDatabase.h"
#include "forms/context/VFormContext.h"
#include "forms/objects/VFormObject.h"
#include "language/context/TextReferences.h"
#include "runtime/localization/VQzLocalizationManager.h"

using namespace ulmo;

namespace {

bool ResolveTemplate(VFormContext* inForm, const VString& inTemplate, VString& ioShown)
{
	VString shown = inTemplate;
	ResolveTextReferences(inForm ? inForm->GetLanguageContext() : nullptr, shown, inForm ? inForm->GetTable() : nullptr);
	if (shown.View() == ioShown.View())
		return false;
	ioShown = shown;
	return true;
}

} // namespace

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
	return inTemplate && ResolveTemplate(inObject.GetContext(), *inTemplate, ioShown);
}

void VDynamicTitle::Prepare(VFormObject& ioObject)
{
	PrepareObjectTitle(ioObject, ioObject.GetTitle(), fShown, fTemplate);
	ioObject.SetTitle(fShown);
}

void VDynamicTitle::Refresh(VFormObject& ioObject)
{
	VString shown;
	if (Refresh(ioObject.GetContext(), ioObject.GetTitle(), shown))
		ioObject.SetTitle(shown);
}

bool VDynamicTitle::Refresh(VFormContext* inForm, const VString& inTitle, VString& outShown)
{
	if (inTitle.View() != fShown.View()) {
		fTemplate = ContainsTextReference(inTitle) ? std::optional<VString>(inTitle) : std::nullopt;
		fShown = inTitle;
	}
	if (!fTemplate || !ResolveTemplate(inForm, *fTemplate, fShown))
		return false;
	outShown = fShown;
	return true;
}

bool VDynamicTitle::WantsIdle(const VString& inTitle) const
{
	return fTemplate.has_value() || ContainsTextReference(inTitle);
}

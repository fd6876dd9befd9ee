#pragma once

// Titles that show values: a title holding references ("<vTotal;###0.00>") is kept as a
// template and shown resolved in the form's language context, again whenever what the
// references name changes.

#include "platform/base/VString.h"

#include <optional>

class VFormContext;
class VFormObject;

// The title as the object shows it at first: a localizable reference resolved; one holding
// references becomes the template (the text shown then waits for RefreshDynamicTitle). Does
// nothing when a template is already kept.
void PrepareObjectTitle(const VFormObject& inObject, const ulmo::VString& inTitle, ulmo::VString& outShown, std::optional<ulmo::VString>& ioTemplate);
// The template resolved anew, the form's table the default one; true when ioShown changed.
// Without a template nothing changes.
bool RefreshDynamicTitle(const VFormObject& inObject, ulmo::VString& ioShown, const std::optional<ulmo::VString>& inTemplate);

// A title that follows its references, kept beside what shows it: an object (a static text, a
// group box), prepared when the object is made, or a form's window.
class VDynamicTitle {
public:
	void Prepare(VFormObject& ioObject);
	// The object's title resolved anew.
	void Refresh(VFormObject& ioObject);
	// inTitle, the title shown now, resolved anew in the form; a title other than the one last
	// shown (a method set it) is the new template when it holds references. True, with
	// outShown, when the title to show changed.
	bool Refresh(VFormContext* inForm, const ulmo::VString& inTitle, ulmo::VString& outShown);
	// While the title holds references, or was given some since.
	bool WantsIdle(const ulmo::VString& inTitle) const;
	const std::optional<ulmo::VString>& GetTemplate() const { return fTemplate; }

private:
	std::optional<ulmo::VString> fTemplate;
	// What the template last resolved to.
	ulmo::VString fShown;
};

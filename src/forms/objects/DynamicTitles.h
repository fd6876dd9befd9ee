#pragma once

// Titles that show values: a title holding references ("<vTotal;###0.00>") is kept as a
// template and shown resolved in the form's language context, again whenever what the
// references name changes.

#include "platform/base/VString.h"

#include <optional>

class VFormObject;

// The title as the object shows it at first: a localizable reference resolved; one holding
// references becomes the template (the text shown then waits for RefreshDynamicTitle). Does
// nothing when a template is already kept.
void PrepareObjectTitle(const VFormObject& inObject, const ulmo::VString& inTitle, ulmo::VString& outShown, std::optional<ulmo::VString>& ioTemplate);
// The template resolved anew, the form's table the default one; true when ioShown changed.
// Without a template nothing changes.
bool RefreshDynamicTitle(const VFormObject& inObject, ulmo::VString& ioShown, const std::optional<ulmo::VString>& inTemplate);

// The title of an object that shows it (a static text, a group box): prepared when the object
// is made, refreshed when it is activated and at its idle passes.
class VDynamicTitle {
public:
	void Prepare(VFormObject& ioObject);
	// The template resolved anew; a title set since from outside (a method) becomes the new
	// template first.
	void Refresh(VFormObject& ioObject);
	// While the title holds references, or was given some since.
	bool WantsIdle(const VFormObject& inObject) const;
	const std::optional<ulmo::VString>& GetTemplate() const { return fTemplate; }

private:
	std::optional<ulmo::VString> fTemplate;
	// What the template last resolved to.
	ulmo::VString fShown;
};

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

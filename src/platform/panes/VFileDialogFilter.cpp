/*
 * Keeps a dialog's file kinds in the order they were added, with the identifier as key: adding
 * searches the list and refuses a duplicate.
 */
#include "platform/panes/VFileDialogFilter.h"

#include <algorithm>

namespace ulmo {

bool VFileDialogFilter::ContainsFileKind(const VString& inIdentifier) const
{
	return std::any_of(fKinds.begin(), fKinds.end(), [&](const VFileKind& inKind) { return inKind.fIdentifier == inIdentifier; });
}

bool VFileDialogFilter::AddFileKind(const VFileKind& inKind)
{
	if (ContainsFileKind(inKind.fIdentifier))
		return false;
	fKinds.push_back(inKind);
	return true;
}

void VFileDialogFilter::AddTransientFileKind(const VString& inIdentifier, const VString& inExtension)
{
	VFileKind kind;
	kind.fIdentifier = inIdentifier;
	// An empty extension is left out, not listed as an empty text.
	if (!inExtension.IsEmpty())
		kind.fExtensions.push_back(inExtension);
	(void)AddFileKind(kind);
}

} // namespace ulmo

#pragma once

// What a file dialog offers to open or save: a list of file kinds, each kept once. A kind
// found in no registry is kept as a transient kind of the dialog.

#include "platform/base/VFileKind.h"

#include <vector>

namespace ulmo {

class VFileDialogFilter {
public:
	// False (nothing added) when a kind of the same identifier is there already.
	bool AddFileKind(const VFileKind& inKind);
	// A kind of the filter only: the identifier, an empty description, the one extension.
	void AddTransientFileKind(const VString& inIdentifier, const VString& inExtension);
	bool ContainsFileKind(const VString& inIdentifier) const;
	const std::vector<VFileKind>& GetFileKinds() const { return fKinds; }

private:
	std::vector<VFileKind> fKinds;
};

} // namespace ulmo

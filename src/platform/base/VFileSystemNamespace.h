#pragma once

// Named root folders ("PROJECT", ...) that file-system paths of an application are taken
// from: "/NAME/rest" starts at root NAME when there is one, any other path starting with "/"
// at the "PROJECT" root, and a relative path at the folder given with it.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <vector>

namespace ulmo {

class VFile;
class VFolder;

class VFileSystemNamespace : public IRefCountable {
public:
	static constexpr const char* kProjectRootName = "PROJECT";

	VFileSystemNamespace() = default;
	// A child namespace: the roots it has not are the parent's (retained; may be null).
	explicit VFileSystemNamespace(VFileSystemNamespace* inParent);
	VFileSystemNamespace(const VFileSystemNamespace&) = delete;
	VFileSystemNamespace& operator=(const VFileSystemNamespace&) = delete;

	// Adds or replaces a root (retained).
	void SetRoot(const VString& inName, VFolder* inFolder);
	// The root folder of that name (its own, else the parent's), retained; null when none. The
	// options are accepted for the callers' sake and change nothing here.
	VFolder* RetainFileSystemRootFolder(const VString& inName, sLONG inOptions = 0) const;

	// A new file (retained) for the path, or null: an empty path, a relative path without a
	// folder, a path starting with "/" without a namespace or its root.
	static VFile* CreateFileFromFileSystemPath(const VString& inPath, const VFolder* inFolder, const VFileSystemNamespace* inNamespace);

protected:
	~VFileSystemNamespace() override;

private:
	struct Root {
		VString fName;
		VFolder* fFolder; // retained
	};
	std::vector<Root> fRoots;
	VFileSystemNamespace* fParent = nullptr; // retained
};

} // namespace ulmo

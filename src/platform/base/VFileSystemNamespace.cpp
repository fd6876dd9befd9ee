/*
 * Keeps named root folders and turns path texts into files below them. A lookup tries the
 * namespace's own roots and then climbs through its parents, so a child's root hides a parent's of
 * the same name. Folders and the parent are held by reference count: each one stored is retained,
 * and the destructor gives them back.
 */
#include "platform/base/VFileSystemNamespace.h"

#include "platform/base/VFile.h"
#include "platform/base/VFolder.h"

namespace ulmo {

VFileSystemNamespace::VFileSystemNamespace(VFileSystemNamespace* inParent)
	: fParent(inParent)
{
	if (fParent)
		fParent->Retain();
}

VFileSystemNamespace::~VFileSystemNamespace()
{
	for (Root& root : fRoots)
		root.fFolder->Release();
	if (fParent)
		fParent->Release();
}

// A null folder just removes the root of that name.
void VFileSystemNamespace::SetRoot(const VString& inName, VFolder* inFolder)
{
	for (auto it = fRoots.begin(); it != fRoots.end(); ++it) {
		if (it->fName.EqualToStringRaw(inName)) {
			it->fFolder->Release();
			fRoots.erase(it);
			break;
		}
	}
	if (inFolder) {
		inFolder->Retain();
		fRoots.push_back(Root{ inName, inFolder });
	}
}

VFolder* VFileSystemNamespace::RetainFileSystemRootFolder(const VString& inName, sLONG) const
{
	for (const Root& root : fRoots) {
		if (root.fName.EqualToStringRaw(inName)) {
			root.fFolder->Retain();
			return root.fFolder;
		}
	}
	return fParent ? fParent->RetainFileSystemRootFolder(inName) : nullptr;
}

VFile* VFileSystemNamespace::CreateFileFromFileSystemPath(const VString& inPath, const VFolder* inFolder, const VFileSystemNamespace* inNamespace)
{
	if (inPath.IsEmpty())
		return nullptr;
	if (inPath.GetUniChar(1) != '/') {
		if (!inFolder)
			return nullptr;
		VFilePath path(inFolder->GetPath(), inPath, FPS_POSIX);
		return path.IsFile() ? new VFile(path) : nullptr;
	}
	if (!inNamespace)
		return nullptr;
	// "/NAME/rest" at root NAME; otherwise the whole path from the project's root.
	VString rest = inPath.GetSubString(2, inPath.GetLength() - 1);
	VIndex slash = rest.FindUniChar('/');
	VFolder* root = nullptr;
	// A name needs at least one character before the slash. In "/DATA/a/b.txt" the rest is
	// "DATA/a/b.txt" with the slash at 5: the name is the first 4 characters and 7 remain,
	// "a/b.txt". If no root is called DATA, the rest stays whole for the project root.
	if (slash > 1) {
		root = inNamespace->RetainFileSystemRootFolder(rest.GetSubString(1, slash - 1));
		if (root)
			rest = rest.GetSubString(slash + 1, rest.GetLength() - slash);
	}
	if (!root)
		root = inNamespace->RetainFileSystemRootFolder(kProjectRootName);
	if (!root)
		return nullptr;
	VFilePath path(root->GetPath(), rest, FPS_POSIX);
	root->Release();
	// A text that ends as a folder, such as "/DATA/", gives no file.
	return path.IsFile() ? new VFile(path) : nullptr;
}

} // namespace ulmo

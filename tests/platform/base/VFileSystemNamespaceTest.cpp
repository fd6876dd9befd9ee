// File-system namespaces: a child's own roots first, the others its parent's, and paths taken
// from either.

#include "platform/base/VFile.h"
#include "platform/base/VFileSystemNamespace.h"
#include "platform/base/VFolder.h"

#include <gtest/gtest.h>

using namespace ulmo;

TEST(FileSystemNamespace, ChildRootsThenTheParents)
{
	// None of these folders is created: roots are compared by pointer and file paths by text.
	VRefPtr<VFolder> project(new VFolder(VString("/tmp/qz-app/")), false);
	VRefPtr<VFolder> form(new VFolder(VString("/tmp/qz-app/Forms/Entry/")), false);
	VRefPtr<VFolder> other(new VFolder(VString("/tmp/qz-other/")), false);
	VRefPtr<VFileSystemNamespace> parent(new VFileSystemNamespace, false);
	parent->SetRoot(VString(VFileSystemNamespace::kProjectRootName), project.Get());
	VRefPtr<VFileSystemNamespace> child(new VFileSystemNamespace(parent.Get()), false);
	child->SetRoot(VString("form"), form.Get());

	VRefPtr<VFolder> found(child->RetainFileSystemRootFolder(VString("form")), false);
	EXPECT_EQ(found.Get(), form.Get());
	// The child has no PROJECT root of its own yet, so the answer has to come from its parent.
	found.Adopt(child->RetainFileSystemRootFolder(VString("PROJECT")));
	EXPECT_EQ(found.Get(), project.Get());
	found.Adopt(parent->RetainFileSystemRootFolder(VString("form")));
	EXPECT_EQ(found.Get(), nullptr) << "the parent does not see its child's roots";
	// A root of the child's own hides the parent's of the same name.
	child->SetRoot(VString("PROJECT"), other.Get());
	found.Adopt(child->RetainFileSystemRootFolder(VString("PROJECT")));
	EXPECT_EQ(found.Get(), other.Get());
	// Setting null removes the child's own root, and the parent's PROJECT shows through again. The
	// data.json check below depends on it: with the other folder still set, the path would start
	// with /tmp/qz-other/.
	child->SetRoot(VString("PROJECT"), nullptr);

	// The first part of the path names the root and the rest is taken relative to its folder, so
	// "/form/logo.png" becomes logo.png inside Forms/Entry.
	VRefPtr<VFile> picture(VFileSystemNamespace::CreateFileFromFileSystemPath(VString("/form/logo.png"), nullptr, child.Get()), false);
	ASSERT_TRUE(picture);
	EXPECT_EQ(picture->GetPath().GetNativePath(), "/tmp/qz-app/Forms/Entry/logo.png");
	VRefPtr<VFile> data(VFileSystemNamespace::CreateFileFromFileSystemPath(VString("/PROJECT/data.json"), nullptr, child.Get()), false);
	ASSERT_TRUE(data);
	EXPECT_EQ(data->GetPath().GetNativePath(), "/tmp/qz-app/data.json");
	// With a null parent the search ends at the namespace itself, and an unknown name gives null.
	VRefPtr<VFileSystemNamespace> orphan(new VFileSystemNamespace(nullptr), false);
	found.Adopt(orphan->RetainFileSystemRootFolder(VString("PROJECT")));
	EXPECT_EQ(found.Get(), nullptr);
}

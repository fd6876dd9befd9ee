// Icons in tree view rows: the picture's natural size sets the icon rectangle and moves the
// text; the picture is drawn into it. Without a picture manager, expand-box pictures draw
// nothing (and no system mark either).

#include "widgets/treeview/VTreeView.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPictureCodec.h"
#include "database/application/VQzDatabase.h"
#include "resources/ISpecialFolderDatabase.h"
#include "resources/VQzPictureManager.h"
#include "resources/VQzPictureProxy.h"
#include "runtime/localization/IResourceChain.h"
#include "widgets/hierlist/ITreeDatabaseServices.h"
#include "widgets/hierlist/VTree.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Makes a one-coloured square whose natural size is inSide. The tests give each picture a
// different side, so the width recorded in a draw call tells which picture was drawn.
VPicture SquarePicture(sLONG inSide)
{
	VRefPtr<VImage> image = VImage::Create(inSide, inSide);
	image->Fill(VColor::FromRGB(0x3070C0));
	VPicture picture;
	EXPECT_EQ(picture.SetImage(*image, VPictureCodec::GetPNGCodec()), VE_OK);
	return picture;
}

// Encodes a picture as PNG, the form in which PictChain holds its resource data.
std::vector<uBYTE> PNGBytesOf(const VPicture& inPicture)
{
	std::vector<uBYTE> bytes;
	EXPECT_EQ(inPicture.EncodeWith(VPictureCodec::GetPNGCodec(), bytes), VE_OK);
	return bytes;
}

// 'QPCT' resources held in memory: the PICT cache's pictures.
class PictChain : public IResourceChain {
public:
	std::map<sLONG, std::vector<uBYTE>> fPictures;
	bool GetResourceData(OsType inType, sLONG inID, std::vector<uBYTE>& outData) const override
	{
		// Both the type and the number must match; on a miss outData is left untouched.
		auto found = fPictures.find(inID);
		if (inType != MakeOsType("QPCT") || found == fPictures.end())
			return false;
		outData = found->second;
		return true;
	}
	bool GetResourceName(OsType, sLONG, VString&) const override { return false; }
};

// A database with no files or folders whose only content is a picture manager. It names itself as
// the application's database, so a lookup that goes on to the application ends up here again.
class PictureOwner : public ISpecialFolderDatabase {
public:
	VFile* RetainStructureFile() const override { return nullptr; }
	VFile* RetainDataFile() const override { return nullptr; }
	void GetName(VString& outName) const override { outName = VString("pictures"); }
	const ISpecialFolderDatabase* GetApplicationDatabase() const override { return this; }
	bool IsApplicationRemote() const override { return false; }
	bool IsInternalDialogs() const override { return false; }
	bool HasOwnResourceBundle() const override { return false; }
	VFolder* RetainOwnResourcesFolder() const override { return nullptr; }
	VFolder* RetainSelectorFolder() const override { return nullptr; }
	// Null until a test sets fManager, which keeps the reference; callers get a plain pointer.
	VQzPictureManager* GetPictureManager() const override { return fManager.Get(); }
	VFileSystemNamespace* GetFileSystemNamespace() const override { return nullptr; }
	VRefPtr<VQzPictureManager> fManager;
};

// Every database's pictures are the owner's, its picture library the pictures by number;
// lists get no number.
class PictureServices : public ITreeDatabaseServices {
public:
	VTreeCommands* GetTreeCommands(VQzDatabase*) override { return nullptr; }
	VTreeCommands* FindTreeCommands(VQzDatabase*) override { return nullptr; }
	bool ResolveLocalizedText(VQzDatabase*, const VString&, VString&) override { return false; }
	const ISpecialFolderDatabase* GetPictureDatabase(VQzDatabase*) override { return &fOwner; }
	VQzPictureProxy* GetLibraryPictureProxy(VQzDatabase* inDatabase, sLONG inNumber) override
	{
		// A null database or an unknown number gives null. Otherwise each call makes a new proxy
		// and hands it to the caller, and nothing is kept here.
		auto found = fLibrary.find(inNumber);
		return inDatabase && found != fLibrary.end() ? new VQzPictureProxy(found->second) : nullptr;
	}
	PictureOwner fOwner;
	std::map<sLONG, VPicture> fLibrary;
};

// The pointers lead into the context's own list of calls, so use them while the context exists and
// before it records anything more.
std::vector<const VDrawCall*> CallsNamed(const VRecordingGraphicContext& inContext, const char* inName)
{
	std::vector<const VDrawCall*> calls;
	for (const VDrawCall& call : inContext.GetCalls())
		if (call.fOperation == inName)
			calls.push_back(&call);
	return calls;
}

} // namespace

TEST(TreeViewPictures, AnIconTakesItsSizeAndIsDrawnInItsRectangle)
{
	VRefPtr<VTree> tree(new VTree, false);
	VRefPtr<VTreeItem> plain = tree->InsertNewItem(VString("plain"), 1);
	VRefPtr<VTreeItem> iconic = tree->InsertNewItem(VString("iconic"), 2);
	VPicture picture = SquarePicture(12);
	iconic->SetIconPicture(&picture);
	// The null database leaves the view without a picture manager. The icon does not need one,
	// since its picture was set on the item directly, but expand-box pictures do.
	auto view = std::make_unique<VTreeView>(nullptr, nullptr, false, true);
	VTreeViewArea& area = *view->GetArea();
	view->SetCoordsBy(0, 0, 200, 200);
	area.SetTree(tree.Get());
	view->UpdateLayout();
	area.UpdateRowHeightFromFont(nullptr);

	VTreeViewRow without, with;
	// The plain row is the measure for the other: an icon 12 wide moves the text right by exactly
	// 12, with no gap added.
	area.LayoutRowOfItem(plain.Get(), without, false);
	area.LayoutRowOfItem(iconic.Get(), with, false);
	EXPECT_EQ(without.fIconRect.GetWidth(), 0);
	EXPECT_EQ(with.fIconRect.GetWidth(), 12);
	EXPECT_EQ(with.fIconRect.GetHeight(), 12);
	EXPECT_EQ(with.fTextArea.fLeft, without.fTextArea.fLeft + 12);
	EXPECT_EQ(with.HitTest({ with.fIconRect.fLeft + 6, with.fIconRect.fTop + 6 }), kTreeRowIcon);

	VRecordingGraphicContext recording;
	view->Draw(recording);
	std::vector<const VDrawCall*> images = CallsNamed(recording, "DrawImage");
	ASSERT_EQ(images.size(), 1u);
	// Rows are laid out in the area's own coordinates while draw calls are recorded in the
	// window's, so the rectangle is converted before comparing.
	const VRect drawn = area.FrameToHwnd(with.fIconRect);
	EXPECT_EQ(images[0]->fArguments[0], drawn.fLeft);
	EXPECT_EQ(images[0]->fArguments[1], drawn.fTop);
	EXPECT_EQ(images[0]->fArguments[4], 12); // the image's own width

	// A list asking for expand-box pictures without a picture manager draws no mark at all.
	tree->PeekItem(1)->GetSublist()->InsertNewItem(VString("child"), 11);
	// A picture reference holds its kind in the upper 16 bits and its number in the lower ones:
	// here kind 1, number 200.
	tree->SetExpandIcon(0x10000 | 200);
	area.MarkRowsStale();
	VRecordingGraphicContext again;
	view->Draw(again);
	// The single image is the second row's icon; the parent row, which now has an expand box, adds
	// none.
	EXPECT_EQ(CallsNamed(again, "DrawImage").size(), 1u);
	EXPECT_TRUE(area.GetExpandMarkPicture(0x10000 | 200).IsEmpty());
	area.SetTree(nullptr);
}

TEST(TreeViewPictures, ExpandBoxesDrawTheListsPicturesFromThePictureManager)
{
	// Declared before the services, so the chain is destroyed after the picture manager they hold,
	// which was given its address.
	PictChain chain;
	// The list names only 200, the collapsed picture; the expanded one is the next number, 201.
	// Sides 10 and 14 tell them apart.
	chain.fPictures[200] = PNGBytesOf(SquarePicture(10));
	chain.fPictures[201] = PNGBytesOf(SquarePicture(14));
	PictureServices services;
	services.fLibrary[5] = SquarePicture(16);
	services.fOwner.fManager = VRefPtr<VQzPictureManager>(new VQzPictureManager(&services.fOwner, &chain, nullptr, -2), false);
	// The installed services are global to the process, so the earlier ones are kept and put back
	// at the end, before the local ones go. The inner block makes the database, trees and view go
	// away while these are still installed.
	ITreeDatabaseServices* previous = GetTreeDatabaseServices();
	InstallTreeDatabaseServices(&services);
	{
		VQzDatabase database(nullptr);
		VRefPtr<VTree> tree(new VTree, false);
		tree->InsertNewItem(VString("parent"), 1)->GetSublist()->InsertNewItem(VString("child"), 11);
		tree->SetExpandIcon(0x10000 | 200);
		auto view = std::make_unique<VTreeView>(&database, nullptr, false, true);
		VTreeViewArea& area = *view->GetArea();
		view->SetCoordsBy(0, 0, 200, 200);
		area.SetTree(tree.Get());
		view->UpdateLayout();
		area.UpdateRowHeightFromFont(nullptr);
		VTreeViewRow row;
		area.LayoutRowOfItem(tree->PeekItem(1), row, false);
		const VRect box = area.FrameToHwnd(row.fBoxRect);

		// Collapsed: picture 200 into the box; expanded: 201.
		for (int32_t expected : { 10, 14 }) {
			// A new recording for each pass, so that the one image expected is not counted
			// together with the one from the pass before.
			VRecordingGraphicContext recording;
			view->Draw(recording);
			std::vector<const VDrawCall*> images = CallsNamed(recording, "DrawImage");
			ASSERT_EQ(images.size(), 1u) << expected;
			EXPECT_EQ(images[0]->fArguments[0], box.fLeft);
			// The picture is fitted to the box, whose edges are the same in both passes; only the
			// image's own width in argument 4 changes from 10 to 14.
			EXPECT_EQ(images[0]->fArguments[2], box.fRight);
			EXPECT_EQ(images[0]->fArguments[4], expected);
			EXPECT_TRUE(CallsNamed(recording, "FillPolygon").empty()); // no system mark
			// Expands the parent for the second pass. The child row that then appears has no
			// children and so no box, which keeps the count at one image.
			area.GetExpansionState().SetCollapsed(tree->PeekItem(1), false);
			area.MarkRowsStale();
		}
		// Kind 2 is the picture library's entry, when there is one; other kinds name none.
		EXPECT_FALSE(area.GetExpandMarkPicture(0x20000 | 5).IsEmpty());
		// The library holds only number 5, so 6 gives an empty picture. The next line fails by its
		// kind, 3, although 200 is a number the chain knows.
		EXPECT_TRUE(area.GetExpandMarkPicture(0x20000 | 6).IsEmpty());
		EXPECT_TRUE(area.GetExpandMarkPicture(0x30000 | 200).IsEmpty());
		// An item's icon from the library takes the picture's size.
		VRefPtr<VTree> ofDatabase(new VTree(&database), false);
		// The tree was made with a database because the library lookup gives null without one. The
		// reference, kind 2 and number 5, leads to the picture with side 16.
		VRefPtr<VTreeItem> iconic = ofDatabase->InsertNewItem(VString("iconic"), 2, 0x20000 | 5);
		area.SetTree(ofDatabase.Get());
		ASSERT_TRUE(iconic->GetIconProxy());
		area.MarkRowsStale();
		VTreeViewRow iconRow;
		area.LayoutRowOfItem(iconic.Get(), iconRow, false);
		EXPECT_EQ(iconRow.fIconRect.GetWidth(), 16);
		// A reference to a missing entry drops the earlier proxy instead of keeping the old icon.
		iconic->SetIconReference(0x20000 | 6);
		EXPECT_EQ(iconic->GetIconProxy(), nullptr);
		// Kind 0, the bare number 200, gives a picture too.
		EXPECT_FALSE(area.GetExpandMarkPicture(200).IsEmpty());
		// ofDatabase was declared after the view and is destroyed before it, so the area lets go
		// of the tree first.
		area.SetTree(nullptr);
	}
	InstallTreeDatabaseServices(previous);
}

// Picture references, the picture manager's caches and the proxies that follow their source.

#include "platform/base/VFolder.h"
#include "platform/paint/VColor.h"
#include "platform/paint/VImage.h"
#include "resources/ISpecialFolderDatabase.h"
#include "resources/PictureFormats.h"
#include "resources/VQzPictureManager.h"
#include "resources/VQzPictureProxy.h"
#include "runtime/localization/IResourceChain.h"
#include "support/NullSpecialFolderDatabase.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>

using namespace ulmo;
namespace fs = std::filesystem;

namespace {

TEST(PictureReferences, PrefixesLongShortAndNone)
{
	struct Case {
		const char* fText;
		int32_t fKind;
		int32_t fLength;
		bool fDialogs;
	};
	// The length counts the whole prefix with its colon, 5 for "PICT:" and 1 for a short sign.
	// File references have two pairs: "file:" and "#" for the database's own pictures, "Qz:" and
	// "|" for those of the dialogs.
	const Case cases[] = {
		{ "PICT:128", kPictureReferencePICT, 5, false },
		{ ":128", kPictureReferencePICT, 1, false },
		{ "pict:7", kPictureReferencePICT, 5, false }, // compared as BeginsWith does, case ignored
		{ "file:logo.png", kPictureReferenceFile, 5, false },
		{ "#logo.png", kPictureReferenceFile, 1, false },
		{ "Qz:logo.png", kPictureReferenceFile, 3, true },
		{ "|logo.png", kPictureReferenceFile, 1, true },
		{ "var:v", kPictureReferenceVariable, 4, false },
		{ "!v", kPictureReferenceVariable, 1, false },
		{ "cicn:3", kPictureReferenceCicn, 5, false },
		{ "*3", kPictureReferenceCicn, 1, false },
		{ "pictlib:9", kPictureReferenceLibrary, 8, false },
		{ "?9", kPictureReferenceLibrary, 1, false },
		{ "path:/PROJECT/a.png", kPictureReferencePath, 5, false },
		{ "logo.png", kPictureReferenceNone, 0, false },
		{ "", kPictureReferenceNone, 0, false },
	};
	for (const Case& c : cases) {
		int32_t length = -1;
		// Both outputs start with values the case does not expect, so a call that fails to write
		// them is noticed, also when there is no prefix.
		bool dialogs = !c.fDialogs;
		EXPECT_EQ(FindPictureReferencePrefix(VString(c.fText), length, &dialogs), c.fKind) << c.fText;
		EXPECT_EQ(length, c.fLength) << c.fText;
		EXPECT_EQ(dialogs, c.fDialogs) << c.fText;
		EXPECT_EQ(HasPictureReferencePrefix(VString(c.fText)), c.fKind != 0) << c.fText;
	}
	VString stripped("#logo.png");
	EXPECT_TRUE(StripPictureReferencePrefix(stripped));
	EXPECT_EQ(stripped, VString("logo.png"));
	// The first call removed the prefix, so a second one finds none and answers false.
	EXPECT_FALSE(StripPictureReferencePrefix(stripped));
}

TEST(PictureReferences, MadeWithTheKindsFirstPrefix)
{
	EXPECT_EQ(MakePictureReference(kPictureReferenceFile, VString("logo.png"), false), VString("file:logo.png"));
	EXPECT_EQ(MakePictureReference(kPictureReferenceFile, VString("logo.png"), true), VString("#logo.png"));
	// A name that already carries a prefix is returned as it is, so no second prefix is put in
	// front of "|".
	EXPECT_EQ(MakePictureReference(kPictureReferenceFile, VString("|logo.png"), false), VString("|logo.png"));
	// Paths have a single prefix, so asking for the short form still gives "path:".
	EXPECT_EQ(MakePictureReference(kPictureReferencePath, VString("/a.png"), true), VString("path:/a.png"));
	EXPECT_EQ(MakePictureReferenceFromNumber(kPictureReferencePICT, 128, false), VString("PICT:128"));
	EXPECT_EQ(MakePictureReferenceFromNumber(kPictureReferenceCicn, -5, true), VString("*-5"));
	// An unknown kind gives an empty string, not the bare name.
	EXPECT_TRUE(MakePictureReference(42, VString("x"), false).IsEmpty());
	EXPECT_TRUE(IsDialogPicturePath(VString("|x")));
	EXPECT_FALSE(IsDialogPicturePath(VString("x|")));
}

TEST(PictureReferences, ScaleModesAndFormatsBothWays)
{
	const int32_t modes[] = { 1, 2, 5, 1, 1, 7, 8, 3, 4, 6, 1 }; // formats 0..10
	for (int32_t format = 0; format <= 10; ++format)
		EXPECT_EQ(ScaleModeFromPictureFormat(format), modes[format]) << format;
	// Formats 3 and 4 draw alike; scale mode 1 is written back as 4.
	for (int32_t format : { 1, 2, 4, 5, 6, 7, 8, 9 })
		EXPECT_EQ(PictureFormatFromScaleMode(ScaleModeFromPictureFormat(format)), format) << format;
	// Formats 0, 3, 4 and 10 all give scale mode 1, so the way back can only pick one of them; the
	// loop above therefore leaves out 0, 3 and 10. An unknown mode such as 99 falls back to 4 as
	// well.
	EXPECT_EQ(PictureFormatFromScaleMode(1), 4);
	EXPECT_EQ(PictureFormatFromScaleMode(99), 4);
}

// Resources held in memory, changed by the test.
class MemoryPictureChain : public IResourceChain {
public:
	std::map<std::pair<OsType, sLONG>, std::vector<uBYTE>> fData;
	std::map<std::pair<OsType, sLONG>, VString> fNames;
	// Counts each data request, found or not, so a test can tell a cached answer from a new read.
	// It is mutable because the overridden method is const; name lookups are not counted.
	mutable int fReads = 0;
	bool GetResourceData(OsType inType, sLONG inID, std::vector<uBYTE>& outData) const override
	{
		++fReads;
		auto found = fData.find({ inType, inID });
		if (found == fData.end())
			return false;
		outData = found->second;
		return true;
	}
	bool GetResourceName(OsType inType, sLONG inID, VString& outName) const override
	{
		auto found = fNames.find({ inType, inID });
		if (found == fNames.end())
			return false;
		outName = found->second;
		return true;
	}
};

// A database with just a name and a picture manager. The manager is made with a pointer to its
// database, so fManager is filled after construction and is empty until then.
class PictureDatabase : public qztest::NullSpecialFolderDatabase {
public:
	void GetName(VString& outName) const override { outName = VString("pictures"); }
	VQzPictureManager* GetPictureManager() const override { return fManager.Get(); }
	VRefPtr<VQzPictureManager> fManager;
};

// Encodes an image of one colour, 2 pixels high, by way of a temporary file and returns the file's
// bytes. Tests give each picture its own width and later recognise it by that width, so the colour
// hardly matters to them.
std::vector<uBYTE> PNGBytes(sLONG inWidth, uLONG inRGB)
{
	qztest::TempFolder folder("qz-png");
	VRefPtr<VImage> image = VImage::Create(inWidth, 2);
	image->Fill(VColor::FromRGB(inRGB));
	const std::string path = folder.Path("p.png");
	EXPECT_EQ(image->WritePNGFile(VString(path.c_str())), VE_OK);
	std::ifstream in(path, std::ios::binary);
	return std::vector<uBYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates the folders on the way and replaces a file that exists, which is how a test changes a
// picture behind a proxy's back.
void WriteFile(const fs::path& inPath, const std::vector<uBYTE>& inBytes)
{
	fs::create_directories(inPath.parent_path());
	std::ofstream out(inPath, std::ios::binary | std::ios::trunc);
	out.write(reinterpret_cast<const char*>(inBytes.data()), std::streamsize(inBytes.size()));
}

// Answers -1 when the picture gives no image, which no real width can equal.
sLONG WidthOf(const VPicture& inPicture)
{
	VRefPtr<VImage> image;
	return inPicture.GetImage(image) == VE_OK && image ? image->GetWidth() : -1;
}

// Gives each test a new manager with empty caches over a temporary "Resources" folder and a chain
// held in memory. Members are destroyed in reverse order, so the database with its manager goes
// before the chain and the folder they were built on.
class PictureProxyTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		fChain = VRefPtr<MemoryPictureChain>(new MemoryPictureChain, false);
		fResources = fFolder.GetPath() / "Resources";
		fs::create_directories(fResources);
		VRefPtr<VFolder> folder(new VFolder(VString(fResources.string().c_str()), FPS_POSIX), false);
		fDatabase.fManager = VRefPtr<VQzPictureManager>(new VQzPictureManager(&fDatabase, fChain.Get(), folder.Get(), -2), false);
	}

	// The caller owns the proxy; the result is null when the reference leads to none, so tests
	// check it before use.
	std::unique_ptr<VQzPictureProxy> Make(const char* inReference)
	{
		return std::unique_ptr<VQzPictureProxy>(MakePictureProxyFromReference(&fDatabase, nullptr, nullptr, VString(inReference)));
	}

	qztest::TempFolder fFolder{ "qz-pictures" };
	fs::path fResources;
	VRefPtr<MemoryPictureChain> fChain;
	PictureDatabase fDatabase;
};

TEST_F(PictureProxyTest, NameCacheProxyFollowsItsFile)
{
	WriteFile(fResources / "Images" / "logo.png", PNGBytes(3, 0xFF0000));
	auto proxy = Make("#Images/logo.png");
	ASSERT_NE(proxy, nullptr);
	EXPECT_EQ(proxy->GetPictureProxyKind(), 1);
	EXPECT_EQ(WidthOf(proxy->GetPicture()), 3);
	EXPECT_TRUE(proxy->IsUpToDate());
	// Synchronize answers whether the picture changed, not whether it is current: nothing has
	// happened to the file since loading, so the answer is false.
	EXPECT_FALSE(proxy->Synchronize());
	VString reference;
	ASSERT_TRUE(proxy->GetPictureReference(reference, false));
	EXPECT_EQ(reference, VString("file:Images/logo.png"));
	ASSERT_TRUE(proxy->GetPictureReference(reference, true));
	EXPECT_EQ(reference, VString("#Images/logo.png"));

	// A new file of another size (so another stamp): the next synchronisation takes it.
	WriteFile(fResources / "Images" / "logo.png", PNGBytes(9, 0x00FF00));
	// IsUpToDate only compares; the proxy keeps the old picture until Synchronize is called.
	EXPECT_FALSE(proxy->IsUpToDate());
	EXPECT_TRUE(proxy->Synchronize());
	EXPECT_EQ(WidthOf(proxy->GetPicture()), 9);

	// Gone: the picture is cleared.
	fs::remove(fResources / "Images" / "logo.png");
	EXPECT_TRUE(proxy->Synchronize());
	EXPECT_TRUE(proxy->GetPicture().IsEmpty());
	// The removal was already taken in by the call before, so a file that stays missing is not
	// reported as a change again.
	EXPECT_FALSE(proxy->Synchronize());
}

TEST_F(PictureProxyTest, NamesStayInsideTheFolder)
{
	// This file exists, one level above "Resources", so the empty pictures below come from the
	// names being refused and not from a missing file.
	WriteFile(fFolder.GetPath() / "outside.png", PNGBytes(2, 0));
	// Three ways out of the folder: a leading "..", an absolute path, and a path that enters a
	// subfolder and then climbs two levels, which ends at ../outside.png.
	for (const char* reference : { "file:../outside.png", "#/etc/passwd", "#Images/../../outside.png" }) {
		auto proxy = Make(reference);
		ASSERT_NE(proxy, nullptr) << reference; // a proxy on the cache, with no picture
		EXPECT_TRUE(proxy->GetPicture().IsEmpty()) << reference;
	}
	// No prefix, or the prefix alone, gives no proxy.
	for (const char* reference : { "logo.png", "PICT:", "#", "" })
		EXPECT_EQ(Make(reference), nullptr) << reference;
}

TEST_F(PictureProxyTest, ResourcePicturesReloadWhenTheCacheIsTouched)
{
	// The PNG is stored under 'QPCT', yet the references say PICT: a picture number is answered
	// from this type too.
	const OsType qpct = MakeOsType("QPCT");
	fChain->fData[{ qpct, 128 }] = PNGBytes(4, 0x0000FF);
	auto byLong = Make("PICT:128");
	auto byShort = Make(":128");
	ASSERT_NE(byLong, nullptr);
	ASSERT_NE(byShort, nullptr);
	EXPECT_EQ(byLong->GetPictureProxyKind(), 4);
	EXPECT_EQ(byShort->GetNumber(), 128);
	EXPECT_EQ(WidthOf(byShort->GetPicture()), 4);
	// Taken after both proxies have loaded, so a later difference can only come from the
	// synchronisation.
	const int reads = fChain->fReads;
	EXPECT_FALSE(byLong->Synchronize());
	EXPECT_EQ(fChain->fReads, reads); // up to date without reading the chain

	fChain->fData[{ qpct, 128 }] = PNGBytes(6, 0x0000FF);
	EXPECT_FALSE(byLong->Synchronize()); // not touched: the cached block stands
	// The touch names 'PICT', although the data that changed is 'QPCT'; it marks the cache that
	// serves both.
	fDatabase.fManager->TouchResourcePictureCache(MakeOsType("PICT"));
	EXPECT_TRUE(byLong->Synchronize());
	// Each proxy notices the change for itself: byLong having synchronised first does not use it
	// up for byShort.
	EXPECT_TRUE(byShort->Synchronize());
	EXPECT_EQ(WidthOf(byShort->GetPicture()), 6);
	VString reference;
	ASSERT_TRUE(byShort->GetPictureReference(reference, true));
	EXPECT_EQ(reference, VString(":128"));

	// 'PICT' data is kept as stored; its name comes from the chain.
	fChain->fData[{ MakeOsType("PICT"), 5 }] = { 0, 10, 0, 0, 0, 0, 0, 1, 0, 1 };
	fChain->fNames[{ MakeOsType("PICT"), 5 }] = VString("five");
	VPicture picture;
	VString name;
	fDatabase.fManager->GetPictPicture(5, picture, &name);
	// The ten bytes are only a size and a frame, with no drawing after them; the unchanged size
	// shows that they were stored and not converted.
	EXPECT_EQ(picture.GetDataSize(), 10u);
	EXPECT_EQ(name, VString("five"));
	sLONG number = 0;
	// The sign is dropped, so -5 finds resource 5.
	fDatabase.fManager->GetPictureNameAndNumber(-5, number, name);
	EXPECT_EQ(number, 5);
	EXPECT_EQ(name, VString("five"));
	// No resource 6 exists at this point, so the number and the name left by the previous call
	// must both be reset.
	fDatabase.fManager->GetPictureNameAndNumber(-6, number, name);
	EXPECT_EQ(number, 0);
	EXPECT_TRUE(name.IsEmpty());
	// A colour icon without 'qpct' that is no whole icon gives no picture.
	fChain->fData[{ MakeOsType("cicn"), 3 }] = { 1, 2, 3 };
	fDatabase.fManager->GetCicnPicture(3, picture);
	// The variable still held the ten bytes of 'PICT' 5, so being empty now shows that a failed
	// load clears it.
	EXPECT_TRUE(picture.IsEmpty());

	// A 'PICT' with a 'MASK' of its number: two black pixels, the mask's second one white.
	const std::vector<uBYTE> blacks = { 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 0x11, 0x01, 0x90, 0, 2, 0, 0, 0, 0, 0, 1, 0, 2, 0, 0, 0, 0, 0, 1, 0, 2, 0, 0, 0, 0, 0, 1, 0, 2, 0, 0, 0xC0, 0, 0xFF };
	std::vector<uBYTE> mask = blacks;
	// The data ends with the row bytes 0xC0, 0 and the closing 0xFF, so this index is the 0xC0.
	// Changing its bits from 11 to 10 turns the second pixel white.
	mask[mask.size() - 3] = 0x80;
	fChain->fData[{ MakeOsType("PICT"), 6 }] = blacks;
	fChain->fData[{ MakeOsType("MASK"), 6 }] = mask;
	fDatabase.fManager->GetPictPicture(6, picture, &name);
	VRefPtr<VImage> image;
	ASSERT_EQ(picture.GetImage(image), VE_OK);
	ASSERT_TRUE(image);
	ASSERT_EQ(image->GetWidth(), 2);
	const uint32_t* pixels = reinterpret_cast<const uint32_t*>(image->GetData());
	EXPECT_EQ(pixels[0], 0xFF000000u);
	// Where the mask is white the pixel becomes fully transparent: zero in its alpha as well, not
	// white.
	EXPECT_EQ(pixels[1], 0u);
	// A mask this reader cannot decode leaves the 'PICT' played alone, both pixels black.
	fChain->fData[{ MakeOsType("MASK"), 6 }] = { 1, 2, 3 };
	// Without the touch the cache would go on answering with the picture already combined with the
	// earlier mask.
	fDatabase.fManager->TouchResourcePictureCache(MakeOsType("PICT"));
	fDatabase.fManager->GetPictPicture(6, picture, &name);
	ASSERT_EQ(picture.GetImage(image), VE_OK);
	ASSERT_TRUE(image);
	ASSERT_EQ(image->GetWidth(), 2);
	pixels = reinterpret_cast<const uint32_t*>(image->GetData());
	EXPECT_EQ(pixels[0], 0xFF000000u);
	EXPECT_EQ(pixels[1], 0xFF000000u);
	// A 'PICT' that is no whole picture is kept as stored.
	fChain->fData[{ MakeOsType("PICT"), 6 }] = { 1, 2, 3 };
	fDatabase.fManager->TouchResourcePictureCache(MakeOsType("PICT"));
	fDatabase.fManager->GetPictPicture(6, picture, &name);
	// Three bytes in, three bytes out: data that cannot be drawn is still handed over rather than
	// dropped.
	EXPECT_EQ(picture.GetDataSize(), 3u);
}

TEST_F(PictureProxyTest, ForcedWashKeepsOnlyPicturesInUse)
{
	WriteFile(fResources / "a.png", PNGBytes(2, 0));
	WriteFile(fResources / "b.png", PNGBytes(3, 0));
	auto drawn = Make("#a.png"); // holds its picture, as a form drawing it does
	{
		// The inner block matters: taken is destroyed at its end, so b.png is then held by the
		// cache alone. Were it still alive at the forced wash, b.png would count as in use and two
		// entries would remain.
		VPicture taken;
		fDatabase.fManager->GetPictureByName(VString("b.png"), taken);
		EXPECT_EQ(WidthOf(taken), 3);
	}
	VPictureProxyCache* names = fDatabase.fManager->GetNameCache();
	EXPECT_EQ(names->GetEntryCount(), 2);
	fDatabase.fManager->WashPictureCaches(false); // not due yet: nothing goes
	EXPECT_EQ(names->GetEntryCount(), 2);
	// Only b.png goes, since the proxy still holds the picture of a.png.
	fDatabase.fManager->WashPictureCaches(true);
	EXPECT_EQ(names->GetEntryCount(), 1);
	EXPECT_EQ(WidthOf(drawn->GetPicture()), 2);
	// The wash must not look like a change of source to a proxy that is still in use.
	EXPECT_TRUE(drawn->IsUpToDate());
}

TEST_F(PictureProxyTest, FixedPicturesAndCopies)
{
	VPicture picture;
	const std::vector<uBYTE> bytes = PNGBytes(5, 0);
	picture.EncapsulateBlob(bytes.data(), bytes.size());
	// Built from a picture and a name, the proxy has no cache behind it. That is kind 0: it has
	// nothing to synchronise with, and its name is just a label that cannot be turned into a
	// reference.
	VQzPictureProxy fixed(picture, VString("Images/x.png"));
	EXPECT_EQ(fixed.GetPictureProxyKind(), 0);
	EXPECT_EQ(fixed.GetPictureProxyName(), VString("Images/x.png"));
	EXPECT_FALSE(fixed.Synchronize());
	// Filled beforehand to show that a refused reference also empties the output.
	VString reference("stale");
	EXPECT_FALSE(fixed.GetPictureReference(reference, false));
	EXPECT_TRUE(reference.IsEmpty());

	WriteFile(fResources / "c.png", PNGBytes(7, 0));
	auto onCache = Make("file:c.png");
	// The copy follows the same cache entry as its original, so it is up to date at once and needs
	// no synchronisation.
	VQzPictureProxy copy(*onCache);
	EXPECT_EQ(copy.GetPictureProxyKind(), 1);
	EXPECT_TRUE(copy.IsUpToDate());
	EXPECT_EQ(WidthOf(copy.GetPicture()), 7);
}

TEST_F(PictureProxyTest, DialogsPicturesAndTheirReference)
{
	// A second database with its own folder and no resource chain. It is declared before the proxy
	// that points to it, so it is destroyed after that proxy.
	PictureDatabase dialogs;
	qztest::TempFolder shared("qz-dialogs");
	WriteFile(shared.GetPath() / "logo.png", PNGBytes(8, 0));
	VRefPtr<VFolder> folder(new VFolder(VString(shared.GetPath().string().c_str()), FPS_POSIX), false);
	dialogs.fManager = VRefPtr<VQzPictureManager>(new VQzPictureManager(&dialogs, nullptr, folder.Get(), -2), false);
	// The same reference gives null here and a proxy below; the difference is only whether a
	// dialogs database is set.
	EXPECT_EQ(Make("|logo.png"), nullptr); // no dialogs database open
	SetDialogsPictureDatabase(&dialogs);
	auto proxy = Make("|logo.png");
	// Reset before the first assertion that can leave the test, because the setting is global and
	// would otherwise keep pointing to a local object. The proxy goes on working, as it has kept
	// its own pointer to the database.
	SetDialogsPictureDatabase(nullptr);
	ASSERT_NE(proxy, nullptr);
	EXPECT_EQ(proxy->GetOwnerDatabase(), &dialogs);
	EXPECT_EQ(WidthOf(proxy->GetPicture()), 8);
	VString reference;
	ASSERT_TRUE(proxy->GetPictureReference(reference, false));
	// The long form was asked for, yet a dialogs picture comes back with "|", neither "file:" nor
	// "Qz:", so the reference still leads to the dialogs database.
	EXPECT_EQ(reference, VString("|logo.png"));
}

TEST_F(PictureProxyTest, SharedManagerSharesNamesNotFiles)
{
	// Built from the first manager, the second uses the very same name and 'PICT' caches, so a
	// picture loaded through one is there for the other; the file cache is its own.
	VRefPtr<VQzPictureManager> second(new VQzPictureManager(*fDatabase.fManager), false);
	EXPECT_EQ(second->GetNameCache(), fDatabase.fManager->GetNameCache());
	EXPECT_EQ(second->GetPictCache(), fDatabase.fManager->GetPictCache());
	EXPECT_NE(second->GetFileCache(), fDatabase.fManager->GetFileCache());
	VRefPtr<VPictureProxyCache> pict(second->RetainResourcePictureCache(MakeOsType("PICT")), false);
	EXPECT_EQ(pict.Get(), fDatabase.fManager->GetPictCache());
	// A type without a picture cache gives null, so callers must check the result before using it.
	EXPECT_EQ(second->RetainResourcePictureCache(MakeOsType("TEXT")), nullptr);
}

} // namespace

// The picture library over a structure's resources: numbers and names of stored pictures,
// thumbnails of large ones, locks held around every change, a second library on the same
// resources following through the stamps, and old lists and pictures converted (a list whose
// count runs past its bytes left as it is).

#include "pictures/library/VPictureLibrary.h"

#include "resources/ResourceTestSupport.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VValueBag.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPicture.h"
#include "platform/paint/VPictureCodec.h"
#include "resources/VQzPictureProxy.h"
#include "runtime/locks/VQzUserLockManager.h"

#include "support/NullSpecialFolderDatabase.h"
#include "support/PictWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace ulmo;
using namespace restest;

namespace {

// Tests tell pictures apart by width alone, so pictures that must be distinguished get different
// sizes; the colour is never looked at. A failed SetImage is recorded and the picture is still
// returned, since a gtest ASSERT can't be used in a function that returns a value.
VPicture PNGPicture(sLONG inWidth, sLONG inHeight, uint32_t inRGB = 0x336699)
{
	VRefPtr<VImage> image = VImage::CreateFilled(inWidth, inHeight, VColor::FromRGB(inRGB));
	VPicture picture;
	EXPECT_EQ(picture.SetImage(*image, VPictureCodec::GetPNGCodec()), VE_OK);
	return picture;
}

// A picture with no natural size gives -1, which can't be mistaken for a width that a test
// expects.
sLONG PictureWidth(const VPicture& inPicture)
{
	double width = 0, height = 0;
	return inPicture.GetNaturalSize(width, height) ? sLONG(width) : -1;
}

class Listener : public IPictureLibraryListener {
public:
	void PictureLibraryChanged() override { ++fChanges; }
	int fChanges = 0;
};

class PictureLibraryTest : public StoreFixture {
protected:
	// The lock manager and the store are made once per test, before any library, because every
	// library built by NewLibrary is given both.
	PictureLibraryTest()
		: fLocks(new VQzUserLockManager_local(nullptr), false)
	{
		fStore = MakeAndOpen();
	}

	// Each call builds a separate library over the same resources and locks. That is how the tests
	// play a second user of the structure, or read back what an earlier library wrote.
	VRefPtr<VPictureLibrary> NewLibrary(IPictureLibraryListener* inListener = nullptr) { return VRefPtr<VPictureLibrary>(new VPictureLibrary(fStore, fLocks.Get(), inListener), false); }

	// StorePicture takes the number by reference and may change it, so the helper returns what the
	// call left there: the number given on success, or the number after a refusal. A test that
	// wants a refusal passes the error as inExpected.
	sLONG Store(VPictureLibrary& ioLibrary, sLONG inNumber, const char* inName, const VPicture& inPicture, VPictureLibrary::StoreMode inMode, VError inExpected = VE_OK)
	{
		sLONG number = inNumber;
		EXPECT_EQ(ioLibrary.StorePicture(nullptr, number, VString(inName), inPicture, inMode), inExpected) << inName;
		return number;
	}

	VRefPtr<VQzUserLockManager_local> fLocks;
	CPseudoResDBQz* fStore = nullptr;
};

// The steps build on each other through the numbers: 1 and 2 are given out, 9 is taken on request,
// 10 follows because 9 is taken, 9 is deleted, and a new library then gives 11. Changing one step
// shifts the numbers expected later.
TEST_F(PictureLibraryTest, NumbersNamesAndThumbnailsOfStoredPictures)
{
	Listener listener;
	VRefPtr<VPictureLibrary> library = NewLibrary(&listener);
	EXPECT_TRUE(fStore->HasResource(Type("PCTS"), 0)) << "the stamp made with the library";
	// The first picture of a fresh structure takes number 1; a large one gets a thumbnail.
	EXPECT_EQ(Store(*library, 0, "Logo", PNGPicture(161, 100), VPictureLibrary::kStoreUnderNewNumber), 1);
	// 160 by 160 sits just at the limit and gets no thumbnail, while the 161 by 100 picture before
	// it is one pixel too wide.
	EXPECT_EQ(Store(*library, 0, "Square", PNGPicture(160, 160), VPictureLibrary::kStoreUnderNewNumber), 2);
	EXPECT_EQ(listener.fChanges, 2);
	VPicture thumbnail;
	ASSERT_TRUE(library->GetThumbnail(1, thumbnail));
	double width = 0, height = 0;
	ASSERT_TRUE(thumbnail.GetNaturalSize(width, height));
	// The thumbnail does not keep the proportions: 161 by 100 scaled evenly to a height of 60
	// would be about 97 wide, not 69.
	EXPECT_EQ(width, 69);
	EXPECT_EQ(height, 60);
	EXPECT_FALSE(fStore->HasResource(Type("qpct"), 2)) << "160 by 160 is small enough";
	ASSERT_TRUE(library->GetThumbnail(2, thumbnail));
	EXPECT_EQ(PictureWidth(thumbnail), 160) << "the picture stands for its thumbnail";

	// fNumber is the number asked for and fStoredAs the one the library must settle on; they
	// differ when the name or a taken number decides.
	struct StoreCase {
		const char* fWhat;
		sLONG fNumber;
		const char* fName;
		VPictureLibrary::StoreMode fMode;
		sLONG fStoredAs;
	};
	// The order matters. "LOGO" asks for 7 but lands on entry 1, so 7 stays unused. "Banner" takes
	// 9, and only because of that does "Icon", asking for 9 too, move to 10.
	const StoreCase cases[] = {
		{ "by a name another entry bears in another case: that entry", 7, "LOGO", VPictureLibrary::kStoreByName, 1 },
		{ "by a new name, its number free: that number", 9, "Banner", VPictureLibrary::kStoreByName, 9 },
		{ "by a new name, its number taken: a new one above the last", 9, "Icon", VPictureLibrary::kStoreByName, 10 },
		{ "under a number already used: replaced", 2, "Square", VPictureLibrary::kStoreUnderNumber, 2 },
	};
	// Every case stores a 30 by 20 picture, so a width of 30 read back by name shows that the new
	// data arrived, even where an entry held a wider picture before.
	for (const StoreCase& store : cases) {
		SCOPED_TRACE(store.fWhat);
		EXPECT_EQ(Store(*library, store.fNumber, store.fName, PNGPicture(30, 20), store.fMode), store.fStoredAs);
		VPicture picture;
		ASSERT_TRUE(library->GetPictureByName(VString(store.fName), picture));
		EXPECT_EQ(PictureWidth(picture), 30);
	}
	// Entries 1, 2, 9 and 10: two of the cases added an entry and two replaced one.
	EXPECT_EQ(library->GetCount(), 4);
	EXPECT_FALSE(fStore->HasResource(Type("qpct"), 1)) << "the replaced picture's thumbnail went with its size";
	VString name;
	ASSERT_TRUE(library->GetPictureName(1, name));
	EXPECT_EQ(name, VString("LOGO")) << "the name as given last";

	// Renamed: found by its new name in any case, no longer by the old one.
	library->RenamePicture(nullptr, 9, VString("Header"), true);
	// Starts at 0, so the 9 expected below has to come from the lookup.
	sLONG number = 0;
	EXPECT_TRUE(library->FindLibraryPictureByName(VString("hEADER"), number));
	EXPECT_EQ(number, 9);
	EXPECT_FALSE(library->FindLibraryPictureByName(VString("Banner"), number));

	// Deleting an unknown number changes nothing; a known one takes its resources along.
	EXPECT_EQ(library->DeletePicture(nullptr, nullptr, 55), kPictureLibraryNotFound);
	EXPECT_EQ(library->GetCount(), 4);
	EXPECT_EQ(library->DeletePicture(nullptr, nullptr, 9), VE_OK);
	EXPECT_FALSE(fStore->HasResource(Type("QPCT"), 9));
	EXPECT_FALSE(library->HasPicture(9));
	// A lookup that fails must leave the caller's picture alone, so a 3 by 3 one goes in and must
	// come out the same.
	VPicture untouched = PNGPicture(3, 3);
	EXPECT_FALSE(library->GetPicture(9, untouched));
	EXPECT_EQ(PictureWidth(untouched), 3);

	// The list as stored: a new library reads the same entries.
	VRefPtr<VPictureLibrary> again = NewLibrary();
	std::vector<sLONG> numbers;
	for (const auto& entry : again->GetEntries())
		numbers.push_back(entry->GetNumber());
	// Comparing vectors checks the order of the entries as well as their numbers.
	EXPECT_EQ(numbers, (std::vector<sLONG> { 1, 2, 10 }));
	// The new number is one above the highest in the list, 10 + 1; the 9 freed by the deletion is
	// not reused.
	EXPECT_EQ(Store(*again, 0, "Next", PNGPicture(4, 4), VPictureLibrary::kStoreUnderNewNumber), 11);
}

// A change that meets a lock does not block until the lock goes: each call here returns while the
// lock is still held in the same scope. The scopes must end before the last part, which needs the
// list free again.
TEST_F(PictureLibraryTest, ChangesWaitForTheirLocks)
{
	VRefPtr<VPictureLibrary> library = NewLibrary();
	const sLONG number = Store(*library, 0, "Logo", PNGPicture(10, 10), VPictureLibrary::kStoreUnderNewNumber);
	{
		// Another editor holds the picture: its data stays.
		VRefPtr<VQzUserLock> held(fLocks->LockObject("picture", number, nullptr, "", "", nullptr, 0), false);
		// The refusals below mean something only if this lock was really obtained, so the test
		// stops here otherwise.
		ASSERT_TRUE(held);
		EXPECT_EQ(Store(*library, number, "Logo", PNGPicture(20, 20), VPictureLibrary::kStoreUnderNumber, kPictureLibraryLocked), number);
		// The same held picture is reported differently by the two calls: StorePicture says
		// locked, ReplacePicture says not found. A caller of ReplacePicture can't tell the two
		// causes apart from the code.
		EXPECT_EQ(library->ReplacePicture(nullptr, number, PNGPicture(20, 20)), kPictureLibraryNotFound);
	}
	{
		// Another editor holds the list: nothing is stored, deleted or renamed.
		VRefPtr<VQzUserLock> held(fLocks->LockObject("picture_lib", 128, nullptr, "", "", nullptr, 0), false);
		ASSERT_TRUE(held);
		// A new picture has no lock of its own in the way, yet the store fails, because adding an
		// entry changes the list.
		Store(*library, 0, "Other", PNGPicture(20, 20), VPictureLibrary::kStoreUnderNewNumber, kPictureLibraryNotFound);
		EXPECT_EQ(library->DeletePicture(nullptr, nullptr, number), kPictureLibraryNotFound);
		// Nothing is returned to check here; the refusal shows further down, where the picture is
		// still found under "Logo".
		library->RenamePicture(nullptr, number, VString("Renamed"), true);
	}
	EXPECT_EQ(library->GetCount(), 1);
	VPicture picture;
	ASSERT_TRUE(library->GetPictureByName(VString("Logo"), picture));
	// Still 10 wide, so none of the 20 by 20 pictures offered under the locks got through.
	EXPECT_EQ(PictureWidth(picture), 10);
	// The caller's lock on the list serves the store.
	VRefPtr<VQzUserLock> mine(library->LockLibrary(nullptr), false);
	ASSERT_TRUE(mine);
	sLONG stored = 0;
	// With nullptr a store is refused while the list is locked, as above; handing in the lock
	// already held lets it go through.
	EXPECT_EQ(library->StorePicture(mine.Get(), stored, VString("Mine"), PNGPicture(5, 5), VPictureLibrary::kStoreUnderNewNumber), VE_OK);
	// The refused "Other" used up no number, so "Mine" comes directly after "Logo".
	EXPECT_EQ(stored, number + 1);
	EXPECT_EQ(fLocks->CountLockedObjects(), 1u) << "only the caller's own lock is left";
}

// Each library keeps its own list in memory and learns of changes made through another one only
// when Synchronize is called, which returns whether anything had changed.
TEST_F(PictureLibraryTest, ASecondLibraryFollowsThroughTheStamps)
{
	VRefPtr<VPictureLibrary> first = NewLibrary();
	Listener listener;
	VRefPtr<VPictureLibrary> second = NewLibrary(&listener);
	EXPECT_FALSE(second->Synchronize()) << "nothing changed yet";
	EXPECT_EQ(listener.fChanges, 0);

	const sLONG number = Store(*first, 0, "Logo", PNGPicture(10, 10), VPictureLibrary::kStoreUnderNewNumber);
	VPicture picture;
	EXPECT_FALSE(second->GetPicture(number, picture)) << "not before the list is read again";
	EXPECT_TRUE(second->Synchronize());
	// The listener was given to the second library alone, so this one call comes from its own
	// Synchronize, not from the first library's store.
	EXPECT_EQ(listener.fChanges, 1);
	ASSERT_TRUE(second->GetPicture(number, picture));
	EXPECT_EQ(PictureWidth(picture), 10);

	// A new picture's data: the stamp moves and the cached copy is read again.
	EXPECT_EQ(first->ReplacePicture(nullptr, number, PNGPicture(12, 12)), VE_OK);
	// The second library has already read the 10 wide picture, so a copy kept past this call would
	// show up as 10 instead of 12.
	EXPECT_TRUE(second->Synchronize());
	ASSERT_TRUE(second->GetPicture(number, picture));
	EXPECT_EQ(PictureWidth(picture), 12);
}

// A database whose library references reach the test's library.
class LibraryDatabase : public qztest::NullSpecialFolderDatabase {
public:
	explicit LibraryDatabase(VPictureLibrary& inLibrary)
		: fLibrary(inLibrary)
	{}
	// Passes itself on as the proxy's database, so the database must outlive the proxies made
	// through it.
	VQzPictureProxy* NewLibraryPictureProxy(const VString& inName) const override { return fLibrary.NewProxyByName(inName, this, true); }

private:
	// Held by reference without ownership: the library has to outlive this database, which the
	// test ensures by declaring the library first.
	VPictureLibrary& fLibrary;
};

TEST_F(PictureLibraryTest, ProxiesAndReferencesFollowTheLibrarysPictures)
{
	VRefPtr<VPictureLibrary> library = NewLibrary();
	const sLONG number = Store(*library, 0, "Logo", PNGPicture(10, 10), VPictureLibrary::kStoreUnderNewNumber);
	const LibraryDatabase database(*library);
	// The name after "pictlib:" travels through the database's NewLibraryPictureProxy to the
	// library's NewProxyByName, where "LOGO" finds the entry stored as "Logo".
	std::unique_ptr<VQzPictureProxy> proxy(MakePictureProxyFromReference(&database, nullptr, nullptr, VString("pictlib:LOGO")));
	ASSERT_TRUE(proxy);
	EXPECT_EQ(PictureWidth(proxy->GetPicture()), 10);
	EXPECT_EQ(proxy->GetNumber(), number);
	// An unknown name yields a null pointer, not an empty proxy, both through a reference and
	// directly from the library.
	EXPECT_FALSE(MakePictureProxyFromReference(&database, nullptr, nullptr, VString("pictlib:Missing")));
	EXPECT_FALSE(library->NewProxyByName(VString("Missing"), &database, true));
	// A new picture under the number reaches the proxy at its next synchronisation.
	EXPECT_EQ(library->ReplacePicture(nullptr, number, PNGPicture(14, 14)), VE_OK);
	EXPECT_TRUE(proxy->Synchronize());
	EXPECT_EQ(PictureWidth(proxy->GetPicture()), 14);
	EXPECT_FALSE(proxy->Synchronize()) << "nothing new since";
}

std::vector<uBYTE> BagBytes(const VValueBag& inBag)
{
	VPtrStream stream;
	EXPECT_EQ(stream.OpenWriting(), VE_OK);
	EXPECT_EQ(inBag.WriteToStream(&stream), VE_OK);
	EXPECT_EQ(stream.CloseWriting(), VE_OK);
	// The bytes belong to the local stream, so they are copied into the returned vector before it
	// goes away, and taken only after writing is closed.
	const uBYTE* bytes = static_cast<const uBYTE*>(stream.GetDataPtr());
	return { bytes, bytes + stream.GetDataSize() };
}

VRefPtr<VValueBag> ReadBagBytes(const std::vector<uBYTE>& inBytes)
{
	VRefPtr<VValueBag> bag(new VValueBag, false);
	VConstPtrStream stream(inBytes.data(), VSize(inBytes.size()));
	EXPECT_EQ(stream.OpenReading(), VE_OK);
	EXPECT_EQ(bag->ReadFromStream(&stream), VE_OK);
	(void)stream.CloseReading();
	return bag;
}

// An old list: the count, then each record's name (length byte, padded to 32) and id.
std::vector<uBYTE> OldList(int16_t inCount, const std::vector<std::pair<std::string, int16_t>>& inRecords)
{
	PictWriter list;
	// The count is written as given, independent of the records, so that a case can claim more
	// entries than it holds.
	list.Word(uint16_t(inCount));
	for (const auto& [name, id] : inRecords) {
		list.Byte(uint8_t(name.size())).Text(name);
		// A record is 32 bytes of name field and a 2 byte id. "Logo" gives the length byte, 4
		// letters and 27 zeros. Names must stay within 31 bytes: a longer one gets no padding and
		// pushes its id out of place.
		for (size_t n = name.size() + 1; n < 32; ++n)
			list.Byte(0);
		// Negative ids survive the cast: -3 is written as 0xFFFD.
		list.Word(uint16_t(id));
	}
	return list.fBytes;
}

TEST_F(PictureLibraryTest, OldListsAndPicturesConvert)
{
	struct ListCase {
		const char* fWhat;
		std::vector<uBYTE> fList;
		bool fConverted;
		std::vector<std::pair<std::string, sLONG>> fItems;
	};
	// Byte 0x8E is an accented e in Mac Roman, expected back as the UTF-8 pair C3 A9. The count of
	// 3 would need 2 + 3 * 34 = 104 bytes, but one record makes only 36. A negative id is
	// accepted; a negative count is not.
	const std::vector<ListCase> cases = {
		{ "no entries", OldList(0, {}), true, {} },
		{ "two entries, a Mac character in a name", OldList(2, { { "Caf\x8E", 5 }, { "Logo", -3 } }), true, { { "Caf\xC3\xA9", 5 }, { "Logo", -3 } } },
		{ "a count past the records", OldList(3, { { "One", 1 } }), false, {} },
		{ "a negative count", OldList(-1, {}), false, {} },
		{ "under two bytes", { 0 }, false, {} },
	};
	for (const ListCase& list : cases) {
		SCOPED_TRACE(list.fWhat);
		// The conversion works in place, so it gets a copy and the original stays for comparing
		// when the list is refused.
		std::vector<uBYTE> bytes = list.fList;
		ASSERT_EQ(ConvertOldPictureList(bytes), list.fConverted);
		if (!list.fConverted) {
			EXPECT_EQ(bytes, list.fList);
			continue;
		}
		VRefPtr<VValueBag> bag = ReadBagBytes(bytes);
		EXPECT_EQ(bag->GetLongOrDefault("version", 0), 1);
		// The default is -1 so that a missing count can't pass for the 0 of an empty list.
		EXPECT_EQ(bag->GetLongOrDefault("count", -1), sLONG(list.fItems.size()));
		ASSERT_EQ(bag->GetElementsCount("item"), VIndex(list.fItems.size()));
		for (size_t n = 0; n < list.fItems.size(); ++n) {
			// Elements of a bag are numbered from 1, hence n + 1.
			EXPECT_EQ(bag->GetNthElement("item", VIndex(n + 1))->GetLongOrDefault("id", 0), list.fItems[n].second);
			VString expected;
			expected.FromCString(list.fItems[n].first.c_str());
			EXPECT_EQ(bag->GetNthElement("item", VIndex(n + 1))->GetStringOrDefault("name", VString()), expected);
		}
	}

	// A structure of the older kind: its list and pictures become the current ones when the
	// library loads; a picture without its settings resource stays as it was.
	const std::vector<uBYTE> pict = [] {
		PictWriter p;
		// Header takes the width first, Rect the height before the width: both describe 4 by 2.
		p.Header(4, 2, 2).Word(0x0031).Rect(0, 0, 2, 4).Word(0x00FF);
		return p.fBytes;
	}();
	const std::vector<uBYTE> list = OldList(2, { { "Logo", 5 }, { "Kept", 6 } });
	const std::string pictText(pict.begin(), pict.end());
	ASSERT_EQ(Add(fStore, Type("PIC#"), 128, std::string(list.begin(), list.end())), kPseudoResOK);
	ASSERT_EQ(Add(fStore, Type("PICT"), 5, pictText), kPseudoResOK);
	ASSERT_EQ(Add(fStore, Type("PIWZ"), 5, std::string(16, '\0')), kPseudoResOK);
	ASSERT_EQ(Add(fStore, Type("PICT"), 6, pictText), kPseudoResOK);
	// Loading does the conversion, so the list and all the pictures must be in the store before
	// this line.
	VRefPtr<VPictureLibrary> library = NewLibrary();
	const std::string signature = Bytes(fStore->GetResource(Type("PIC#"), 128, nullptr)).substr(0, 4);
	// The two values are the same four letters in opposite order; either is accepted.
	EXPECT_TRUE(signature == "VBAG" || signature == "GABV") << signature;
	EXPECT_FALSE(fStore->HasResource(Type("PICT"), 5));
	EXPECT_FALSE(fStore->HasResource(Type("PIWZ"), 5));
	EXPECT_TRUE(fStore->HasResource(Type("PICT"), 6));
	VPicture picture;
	ASSERT_TRUE(library->GetPictureByName(VString("logo"), picture));
	VRefPtr<VImage> image;
	ASSERT_EQ(picture.GetImage(image), VE_OK) << "played and kept as a picture codecs read";
	EXPECT_EQ(image->GetWidth(), 4);
	// No colour is set in the picture, so its rectangle comes out black.
	EXPECT_EQ(image->GetPixel(1, 1), kBlackColor);
	// The picture left unconverted still counts as an entry.
	EXPECT_EQ(library->GetCount(), 2);

	// A list with one number twice loads the first; its count is not trusted.
	VValueBag twice;
	// Claims 9 where two items follow, both with number 3; one entry must remain.
	twice.SetLong("count", 9);
	for (const char* name : { "First", "Second" }) {
		VRefPtr<VValueBag> item(new VValueBag, false);
		item->SetLong("id", 3);
		item->SetString("name", VString(name));
		twice.AddElement("item", item.Get());
	}
	const std::vector<uBYTE> twiceBytes = BagBytes(twice);
	// Goes in at the number of the list converted above, so the next library to load reads this
	// one instead.
	ASSERT_EQ(Add(fStore, Type("PIC#"), 128, std::string(twiceBytes.begin(), twiceBytes.end())), kPseudoResOK);
	VRefPtr<VPictureLibrary> reloaded = NewLibrary();
	EXPECT_EQ(reloaded->GetCount(), 1);
	VString name;
	ASSERT_TRUE(reloaded->GetPictureName(3, name));
	EXPECT_EQ(name, VString("First"));
}

} // namespace

/*
 * Takes a VTree through each of its outside forms: the value bag, the older bag layout, JSON, the
 * tagged binary image and the oldest binary format. Most tests fill a tree, write it or hand-build
 * its bytes, read the result into a second tree and compare items by position, counted from 1.
 * LegacyImage composes the oldest format byte by byte, PutBigEndian damages single fields, and
 * ReadImage turns bytes back into a tree or null. The rest covers refusals (too much nesting, bad
 * sizes, rejected icon references) and real-number parameters kept in bags.
 */
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeDescriptions.h"

#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VValueBag.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ulmo::VJSONValue;
using ulmo::VRefPtr;
using ulmo::VString;
using ulmo::VValueBag;

namespace {

// A parse failure is reported with EXPECT because ASSERT cannot be used in a function that returns
// a value. The test then goes on with whatever the value holds.
VJSONValue ParseJSON(const std::string& inText)
{
	VJSONValue value;
	EXPECT_EQ(ulmo::VJSONImporter::ParseUTF8(inText, value), ulmo::VE_OK);
	return value;
}

// Each high byte is widened to uint32_t before its shift, so 0x80 or more in the first byte does
// not run into the sign bit of an int. Four bytes must exist from the offset on; nothing checks
// that here.
uint32_t BigEndian(const std::vector<uint8_t>& inBytes, size_t inOffset)
{
	return (uint32_t(inBytes[inOffset]) << 24) | (uint32_t(inBytes[inOffset + 1]) << 16) | (uint32_t(inBytes[inOffset + 2]) << 8) | inBytes[inOffset + 3];
}

// Overwrites four existing bytes and never grows the vector. The shifts are 24, 16, 8 and 0, so
// 0x12345678 is stored as 12 34 56 78.
void PutBigEndian(std::vector<uint8_t>& ioBytes, size_t inOffset, uint32_t inValue)
{
	for (int i = 0; i < 4; ++i)
		ioBytes[inOffset + size_t(i)] = uint8_t(inValue >> (24 - 8 * i));
}

// The tests that use this tree check its numbers literally (font size 14, child reference 11,
// custom value 5, line height 24), so a change here has to be followed there.
VRefPtr<VTree> SampleTree()
{
	VRefPtr<VTree> tree(new VTree, false);
	VRefPtr<VTreeItem> a = tree->InsertNewItem("alpha", 1);
	a->SetEditable(true);
	a->SetTip("first");
	a->SetFontSize(14);
	VRefPtr<VTree> sub = a->GetSublist();
	sub->InsertNewItem("alpha one", 11);
	tree->InsertNewItem("beta", 2)->GetSublist(); // an empty sublist
	tree->SetCustomDataValue(5);
	tree->SetLineHeight(24);
	return tree;
}

// The oldest binary format: a tag, the 44-byte header, then records.
struct LegacyImage {
	std::vector<uint8_t> fBytes;
	explicit LegacyImage(int16_t inLineHeight)
	{
		fBytes = { 'S', 'L', 'L', 'B' };
		// The header begins at offset 4, just after the tag, and starts out as zeros. The line
		// height sits in its bytes 38 and 39, high byte first: 30 is stored as 0, 30.
		fBytes.resize(4 + 44, 0);
		fBytes[4 + 37] = 1;
		fBytes[4 + 38] = uint8_t(inLineHeight >> 8);
		fBytes[4 + 39] = uint8_t(inLineHeight);
	}
	// Appends the marker 0, 1 and a 50-byte record. Text of up to 35 bytes lies inside the record,
	// its length at byte 10 and its characters from byte 11, so the longest ends at byte 45, right
	// before the sublist flag. Longer text sets byte 47 and follows the record behind a single
	// length byte, which limits it to 255. After a record with a sublist, the next records belong
	// to that sublist until its End.
	void Record(const std::string& inText, int32_t inReference, bool inSublist, bool inEditable = false)
	{
		fBytes.push_back(0);
		fBytes.push_back(1);
		std::vector<uint8_t> record(50, 0);
		PutBigEndian(record, 4, uint32_t(inReference));
		record[9] = inEditable ? 1 : 0;
		bool isLong = inText.size() > 35;
		if (!isLong) {
			record[10] = uint8_t(inText.size());
			std::copy(inText.begin(), inText.end(), record.begin() + 11);
		}
		record[46] = inSublist ? 1 : 0;
		record[47] = isLong ? 1 : 0;
		fBytes.insert(fBytes.end(), record.begin(), record.end());
		if (isLong) {
			fBytes.push_back(uint8_t(inText.size()));
			fBytes.insert(fBytes.end(), inText.begin(), inText.end());
		}
	}
	// The marker 0, 0 stands where a record would have 0, 1 and closes the innermost open list. An
	// image needs one End for each sublist and one more for the top list.
	void End()
	{
		fBytes.push_back(0);
		fBytes.push_back(0);
	}
};

// A refused image comes back as a null pointer, which the tests compare with nullptr. Through
// outEnd the caller learns where the image stopped.
VRefPtr<VTree> ReadImage(const std::vector<uint8_t>& inBytes, size_t inOffset = 0, size_t* outEnd = nullptr)
{
	return VRefPtr<VTree>(ReadListImage(inBytes.data(), inBytes.size(), inOffset, nullptr, outEnd), false);
}

} // namespace

TEST(TreeDescriptions, BagFormWritesOnlyWhatDiffersFromTheDefaults)
{
	VRefPtr<VTree> tree(new VTree, false);
	tree->InsertNewItem("a", 0)->SetEditable(true);
	tree->InsertNewItem("b", 3);
	VValueBag bag;
	tree->WriteToBag(bag);
	ASSERT_EQ(bag.GetElementsCount("tree_item"), 2);
	const VValueBag* first = bag.GetNthElement("tree_item", 1);
	// Only the label is stored: reference 0 and editable true equal the defaults and are left out.
	EXPECT_EQ(first->GetAttributesCount(), 1);
	EXPECT_EQ(first->GetStringOrDefault("label", VString()), VString("a"));
	// With true as the fallback, false can only come from an attribute that was really written.
	EXPECT_FALSE(bag.GetNthElement("tree_item", 2)->GetBoolOrDefault("editable", true));

	VRefPtr<VTree> back(VTree::ReadFromBag(nullptr, bag), false);
	ASSERT_TRUE(back);
	ASSERT_EQ(back->GetCount(), 2);
	// Neither value was in the bag, so the reader has to supply the same defaults the writer left
	// out.
	EXPECT_TRUE(back->PeekItem(1)->IsEditable());
	EXPECT_EQ(back->PeekItem(1)->GetReference(), 0);
	EXPECT_FALSE(back->PeekItem(2)->IsEditable());
	EXPECT_EQ(back->PeekItem(2)->GetReference(), 3);
}

TEST(TreeDescriptions, OlderBagKeepsParametersSublistsAndDisplayData)
{
	VRefPtr<VTree> tree = SampleTree();
	VValueBag bag;
	tree->WriteToLegacyBag(bag, nullptr);
	// The empty sublist of "beta" writes no "Tree".
	EXPECT_EQ(bag.GetNthElement("TreeItem", 2)->GetElementsCount("Tree"), 0);
	VRefPtr<VTree> back(new VTree, false);
	ASSERT_TRUE(back->ReadFromLegacyBag(bag));
	ASSERT_EQ(back->GetCount(), 2);
	VTreeItem* alpha = back->PeekItem(1);
	VString tip;
	EXPECT_TRUE(alpha->GetTip(tip));
	EXPECT_EQ(tip, VString("first"));
	EXPECT_EQ(alpha->GetFontSize(), 14);
	// The size alone is not enough: reading must also raise the flag that marks it as the item's
	// own.
	EXPECT_TRUE(alpha->GetFlags() & kTreeItemOwnFontSize);
	EXPECT_TRUE(alpha->IsEditable());
	ASSERT_TRUE(alpha->HasChildren());
	EXPECT_EQ(alpha->PeekSublist()->PeekItem(1)->GetReference(), 11);
	EXPECT_EQ(back->GetCustomDataValue(), 5);
	EXPECT_EQ(back->GetLineHeight(), 24);
}

TEST(TreeDescriptions, JSONReadsTextsAndObjectsAndWritesThemBack)
{
	VRefPtr<VTree> tree(new VTree, false);
	// Covers three kinds of entry: a bare text gives an editable item with reference 0, an object
	// that does not mention editing gives one that is not editable, and the number 12 becomes the
	// text "12".
	ASSERT_TRUE(tree->ReadFromJSON(ParseJSON(R"(["x", {"text": "y", "ref": 7, "subTree": ["z"]}, 12])")));
	ASSERT_EQ(tree->GetCount(), 3);
	EXPECT_TRUE(tree->PeekItem(1)->IsEditable());
	EXPECT_EQ(tree->PeekItem(1)->GetReference(), 0);
	EXPECT_FALSE(tree->PeekItem(2)->IsEditable());
	EXPECT_EQ(tree->PeekItem(2)->GetReference(), 7);
	EXPECT_EQ(tree->PeekItem(2)->PeekSublist()->PeekItem(1)->GetTextRef(), VString("z"));
	EXPECT_EQ(tree->PeekItem(3)->GetTextRef(), VString("12"));

	VJSONValue written;
	tree->WriteToJSON(written);
	VRefPtr<VTree> back(new VTree, false);
	ASSERT_TRUE(back->ReadFromJSON(written));
	ASSERT_EQ(back->GetCount(), 3);
	EXPECT_EQ(back->PeekItem(2)->GetReference(), 7);
	EXPECT_TRUE(back->PeekItem(2)->HasChildren());
	// Other values describe no items.
	VRefPtr<VTree> none(new VTree, false);
	// A lone number is not an error: the call succeeds and the list stays empty.
	EXPECT_TRUE(none->ReadFromJSON(ParseJSON("17")));
	EXPECT_EQ(none->GetCount(), 0);
}

TEST(TreeDescriptions, NestingBeyondTheCapGivesNoList)
{
	// Wraps the leaf in the given number of objects: one level gives [{"text": "a", "subTree":
	// ["leaf"]}].
	auto nested = [](int inLevels) {
		std::string text;
		for (int i = 0; i < inLevels; ++i)
			text += R"({"text": "a", "subTree": [)";
		text += R"("leaf")";
		for (int i = 0; i < inLevels; ++i)
			text += "]}";
		return "[" + text + "]";
	};
	// The JSON parser's own depth limit is below the list's cap: build the deep value directly.
	VJSONValue deep = ParseJSON(R"(["leaf"])");
	// Each pass puts the list so far under one new item in a new list, so the result is
	// kMaxTreeNesting + 1 lists deep.
	for (int i = 0; i < kMaxTreeNesting; ++i) {
		VRefPtr<ulmo::VJSONObject> object(new ulmo::VJSONObject, false);
		object->SetPropertyAsString("text", VString("a"));
		object->SetProperty("subTree", deep);
		VRefPtr<ulmo::VJSONArray> array(new ulmo::VJSONArray, false);
		array->Push(VJSONValue(object.Get()));
		deep = VJSONValue(array.Get());
	}
	VRefPtr<VTree> tooDeep(new VTree, false);
	EXPECT_FALSE(tooDeep->ReadFromJSON(deep));
	VRefPtr<VTree> shallow(new VTree, false);
	EXPECT_TRUE(shallow->ReadFromJSON(ParseJSON(nested(20))));

	LegacyImage image(18);
	for (int i = 0; i <= kMaxTreeNesting; ++i)
		image.Record("n", i, true);
	// The loop above opened kMaxTreeNesting + 1 sublists. One End for each and one for the top
	// list complete the image, so that depth is the only reason left to refuse it.
	for (int i = 0; i <= kMaxTreeNesting + 1; ++i)
		image.End();
	EXPECT_EQ(ReadImage(image.fBytes), nullptr);
}

TEST(TreeDescriptions, ListImagesAreTaggedVersionedAndSized)
{
	VRefPtr<VTree> tree = SampleTree();
	std::vector<uint8_t> image;
	ASSERT_EQ(MakeListImage(*tree, image), ulmo::VE_OK);
	ASSERT_GT(image.size(), 12u);
	// The image opens with three 4-byte fields: tag, version and the size of what follows these 12
	// bytes.
	EXPECT_EQ(BigEndian(image, 0), kListBlobTag);
	EXPECT_EQ(BigEndian(image, 4), 1u);
	EXPECT_EQ(BigEndian(image, 8), image.size() - 12);

	// Three foreign bytes in front show that reading starts at the given offset and that the end
	// is a position in the whole buffer, not a length.
	std::vector<uint8_t> framed(3, 0xEE);
	framed.insert(framed.end(), image.begin(), image.end());
	size_t end = 0;
	VRefPtr<VTree> back = ReadImage(framed, 3, &end);
	ASSERT_TRUE(back);
	EXPECT_EQ(end, framed.size());
	EXPECT_EQ(back->GetCount(), 2);
	EXPECT_EQ(back->PeekItem(1)->PeekSublist()->PeekItem(1)->GetTextRef(), VString("alpha one"));

	struct Case {
		const char* fName;
		size_t fOffset;
		uint32_t fValue;
		size_t fTruncate;
	};
	// Each case spoils one thing in a good image. The size past the end is 12 too large, because
	// it counts the three leading fields; 0xFFFFFFF0 is -16 as a signed number; the short image
	// keeps its correct size but loses its last five bytes.
	for (const Case& bad : { Case{ "version 2", 4, 2, 0 }, Case{ "size past the end", 8, uint32_t(image.size()), 0 }, Case{ "negative size", 8, 0xFFFFFFF0u, 0 }, Case{ "zero size", 8, 0, 0 }, Case{ "not a list", 0, 0x12345678, 0 }, Case{ "short image", 8, uint32_t(image.size() - 12), 5 } }) {
		std::vector<uint8_t> broken = image;
		PutBigEndian(broken, bad.fOffset, bad.fValue);
		if (bad.fTruncate)
			broken.resize(broken.size() - bad.fTruncate);
		EXPECT_EQ(ReadImage(broken), nullptr) << bad.fName;
	}
	EXPECT_EQ(ReadImage(image, image.size() + 1), nullptr);
}

TEST(TreeDescriptions, OldestFormatReadsRecordsSublistsAndHeader)
{
	LegacyImage image(30);
	// The first End closes the sublist of "parent", which makes the long text the second top item.
	// Its 80 bytes exceed the 35 that fit in a record, so this also covers text stored behind the
	// record.
	image.Record("parent", 10, true, true);
	image.Record("child", 11, false);
	image.End();
	std::string longText(80, 'L');
	image.Record(longText, 12, false);
	image.End();
	VRefPtr<VTree> tree = ReadImage(image.fBytes);
	ASSERT_TRUE(tree);
	ASSERT_EQ(tree->GetCount(), 2);
	VTreeItem* parent = tree->PeekItem(1);
	EXPECT_EQ(parent->GetTextRef(), VString("parent"));
	EXPECT_TRUE(parent->IsEditable());
	EXPECT_FALSE(parent->IsCollapsed());
	ASSERT_TRUE(parent->HasChildren());
	EXPECT_EQ(parent->PeekSublist()->PeekItem(1)->GetReference(), 11);
	EXPECT_TRUE(parent->PeekSublist()->PeekItem(1)->IsCollapsed());
	// The 10 given as the record's reference must turn up in the item's bag under "X".
	EXPECT_EQ(parent->GetBag()->GetLongOrDefault("X", 0), 10);
	EXPECT_EQ(tree->PeekItem(2)->GetTextRef().GetLength(), 80);
	EXPECT_EQ(tree->GetLineHeight(), 30);
	EXPECT_TRUE(tree->IsEditable());

	// Converted in place into the tagged form, it reads the same.
	MemHandle handle = NewMemHandle(int32_t(image.fBytes.size()));
	std::copy(image.fBytes.begin(), image.fBytes.end(), *handle);
	ASSERT_TRUE(ConvertLegacyListHandle(handle));
	// The size is asked of the handle again, since the converted data need not be as long as the
	// original. The bytes are copied out before the handle is disposed of.
	std::vector<uint8_t> converted(*handle, *handle + GetMemHandleSize(handle));
	DisposeMemHandle(handle);
	EXPECT_EQ(BigEndian(converted, 0), kListBlobTag);
	VRefPtr<VTree> again = ReadImage(converted);
	ASSERT_TRUE(again);
	EXPECT_EQ(again->GetCount(), 2);

	// A header cut short gives nothing; a list without records an empty list.
	LegacyImage empty(0);
	empty.End();
	VRefPtr<VTree> none = ReadImage(empty.fBytes);
	ASSERT_TRUE(none);
	EXPECT_EQ(none->GetCount(), 0);
	// Twenty bytes hold the tag and only 16 of the 44 header bytes.
	empty.fBytes.resize(20);
	EXPECT_EQ(ReadImage(empty.fBytes), nullptr);
}

TEST(TreeDescriptions, IconReferencesStayInsideTheDatabaseFolders)
{
	for (const char* safe : { "file:logo.png", "#Images/logo.png", "path:/PROJECT/Images/a.png", "path:/RESOURCES/icons/b.png", "PICT:128" })
		EXPECT_TRUE(IsSafeIconReference(VString(safe))) << safe;
	// Some of these begin with an accepted folder and then climb out of it with "..", so comparing
	// the prefix alone would not be enough. The last one names the folder itself with nothing
	// below it.
	for (const char* unsafe : { "", "file:/etc/passwd", "path:/etc/passwd", "file:../secret.png", "#Images/../../x.png", "path:/PROJECT/../../x", "file:~/x.png", "file:C:/x.png", "file:a\\..\\b", "path:/PROJECT" })
		EXPECT_FALSE(IsSafeIconReference(VString(unsafe))) << unsafe;
}

TEST(TreeDescriptions, RealParametersMakeTheBagAndReadZeroWhenMissing)
{
	VRefPtr<VTree> tree(new VTree, false);
	VRefPtr<VTreeItem> item = tree->InsertNewItem(VString("a"), 1);
	// Starting from 7 shows that the zero is written by the failed call and was not there before.
	double value = 7;
	EXPECT_FALSE(GetBagParameterReal(item->GetBag(), VString("r"), value));
	EXPECT_EQ(value, 0);
	// Takes the item and not its bag, so that the bag can be made when there is none yet.
	SetBagParameterReal(*item, VString("r"), 2.25);
	ASSERT_NE(item->GetBag(), nullptr);
	EXPECT_TRUE(GetBagParameterReal(item->GetBag(), VString("r"), value));
	EXPECT_DOUBLE_EQ(value, 2.25);
	// Set to 7 again for the other way to miss: the bag now exists but has no such name.
	value = 7;
	EXPECT_FALSE(GetBagParameterReal(item->GetBag(), VString("other"), value));
	EXPECT_EQ(value, 0);
	SetBagParameterReal(*tree, VString("r"), -1.5);
	EXPECT_TRUE(GetBagParameterReal(tree->GetBag(), VString("r"), value));
	EXPECT_DOUBLE_EQ(value, -1.5);
}

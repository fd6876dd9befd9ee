// Layout objects in the editor: sub-object chains, the walk of selected objects, selection
// through the parent, attribute copies and look codes.

#include "forms/layout/EditableObject.h"
#include "forms/layout/GroupObject.h"
#include "forms/layout/LayoutSpecChunks.h"
#include "forms/layout/VLayoutDocument.h"
#include "resources/CPseudoResContainer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Builds small object trees with short names, so that a test can compare a whole chain as one
// string of names. Each test makes its own objects and, where needed, its own document, and no
// state passes between tests. The selection and attribute tests hand their objects to the document
// and go on through raw pointers. The method test writes an object into a memory handle and reads
// the chunks back, with a resource container held in memory supplying the method's code.
std::unique_ptr<LayoutObject> Named(const char (&inCode)[5], const char* inName, const MacRect& inRect = MacRect{ 0, 0, 10, 10 })
{
	auto object = NewLayoutObjectForChunk(MakeIFFID(inCode));
	object->SetName(VString(inName));
	object->SetRect(inRect);
	return object;
}

// Joins the names of the direct members in chain order, as in "a b c"; a nested group adds its own
// name but not its members'. No members gives an empty string.
std::string MemberNames(const LayoutObject& inObject)
{
	std::string names;
	for (const LayoutObject* member = inObject.GetFirstSubObject(); member; member = member->GetNext())
		names += (names.empty() ? "" : " ") + member->GetName().ToUTF8();
	return names;
}

// A list box column: a sub-object telling its parent when it is selected.
class ColumnObject : public LayoutObject {
public:
	// Built on the plain RECT kind, so the override of IsSubObject is all that sets it apart from
	// the "RECT" objects in the same list.
	ColumnObject() : LayoutObject(*FindLayoutObjectKind(MakeIFFID("RECT"))) {}
	bool IsSubObject() const override { return true; }
};

// Stands in as the parent and only logs the calls: "+" and the name for a selection, "-" and the
// name for a deselection. The log shows both which members notified it and in what order.
class ListObject : public LayoutObject {
public:
	ListObject() : LayoutObject(*FindLayoutObjectKind(MakeIFFID("GDTL"))) {}
	void SelectSubObject(LayoutObject* inObject) override { fLog += "+" + inObject->GetName().ToUTF8(); }
	void DeselectSubObject(LayoutObject* inObject) override { fLog += "-" + inObject->GetName().ToUTF8(); }
	std::string fLog;
};

TEST(LayoutSubObjects, AppendedMovedAndDeleted)
{
	auto group = Named("GRUP", "g");
	EXPECT_EQ(group->AppendSubObject(nullptr), nullptr);
	// The answer is the sibling the new object follows: null for the first one, then a when b is
	// appended.
	EXPECT_EQ(group->AppendSubObject(Named("RECT", "a")), nullptr);
	EXPECT_EQ(group->GetFirstSubObject(), group->GetLastSubObject());
	LayoutObject* a = group->GetFirstSubObject();
	EXPECT_EQ(group->AppendSubObject(Named("RECT", "b")), a);
	(void)group->AppendSubObject(Named("OVAL", "c"));
	EXPECT_EQ(group->GetLastSubObject()->GetParent(), group.get());
	EXPECT_EQ(MemberNames(*group), "a b c");
	// The object passed is already a member, so it is moved, not added: "a b c" becomes "c a b",
	// and the next call takes c back to the end.
	group->SetFirstSubObject(group->GetLastSubObject());
	EXPECT_EQ(MemberNames(*group), "c a b");
	group->SetLastSubObject(group->GetFirstSubObject());
	EXPECT_EQ(MemberNames(*group), "a b c");
	// It lives on the stack and belongs to no group, so DeleteSubObject has to refuse it and
	// answer false.
	LayoutObject outsider(*FindLayoutObjectKind(MakeIFFID("RECT")));
	EXPECT_FALSE(group->DeleteSubObject(&outsider));
	EXPECT_TRUE(group->DeleteSubObject(a));
	EXPECT_EQ(MemberNames(*group), "b c");

	ListObject list;
	(void)list.AppendSubObject(Named("RECT", "kept"));
	for (const char* name : { "col1", "col2" }) {
		auto column = std::make_unique<ColumnObject>();
		column->SetName(VString(name));
		(void)list.AppendSubObject(std::move(column));
	}
	// A column asks its parent to select it; other objects do not.
	list.GetLastSubObject()->Select();
	// This is "kept", a plain rectangle: it becomes selected itself, yet adds nothing to the log.
	list.GetFirstSubObject()->Select();
	list.GetLastSubObject()->Deselect();
	EXPECT_EQ(list.fLog, "+col2-col2");
	EXPECT_TRUE(list.GetFirstSubObject()->IsSelected());
	EXPECT_FALSE(list.GetLastSubObject()->IsSelected());
	// Removes the two columns and leaves the plain rectangle, although all three are in the same
	// chain.
	list.DeleteListBoxSubObjects();
	EXPECT_EQ(MemberNames(list), "kept");
}

TEST(LayoutSelection, NextSelectedWalksInDepthOrder)
{
	VLayoutDocument document(nullptr, 0);
	document.AppendPage();
	document.AppendPage();
	auto group = Named("GRUP", "g");
	(void)group->AppendSubObject(Named("OVAL", "m1"));
	(void)group->AppendSubObject(Named("OVAL", "m2"));
	// Taken before the group is moved into the document, because the unique_ptr is empty from then
	// on.
	LayoutObject* g = group.get();
	LayoutObject* m2 = g->GetLastSubObject();
	ASSERT_TRUE(document.InsertObjectAfter(Named("RECT", "a"), kAfterLastObject));
	ASSERT_TRUE(document.InsertObjectAfter(std::move(group), kAfterLastObject));
	ASSERT_TRUE(document.InsertObjectAfter(Named("RECT", "b"), kAfterLastObject));
	LayoutObject* a = document.FindObjectByName(VString("a"));
	LayoutObject* b = document.FindObjectByName(VString("b"));

	m2->SetSelected(true);
	b->SetSelected(true);
	// The walk starts at a, passes over the unselected group and enters it, finding m2 before b.
	// FirstSelected also considers the object it is called on, as b shows below; NextSelected
	// starts after it.
	EXPECT_EQ(a->FirstSelected(), m2);
	// From a member the walk climbs to the group's next sibling.
	EXPECT_EQ(m2->NextSelected(), b);
	EXPECT_EQ(b->NextSelected(), nullptr);
	EXPECT_EQ(b->FirstSelected(), b);

	// A selected group is stopped at, not entered; from it the walk answers null.
	g->SetSelected(true);
	EXPECT_EQ(a->NextSelected(), g);
	// b is still selected and follows the group, so null here does not mean that no selected
	// object is left.
	EXPECT_EQ(g->NextSelected(), nullptr);

	a->SetSelected(true);
	// Called on a, it also reaches the group and the member inside it; b alone stays selected.
	a->DeselectAllExcept(b);
	EXPECT_FALSE(a->IsSelected());
	EXPECT_FALSE(g->IsSelected());
	EXPECT_FALSE(m2->IsSelected());
	EXPECT_TRUE(b->IsSelected());

	a->BeginBuilding(3, 4);
	EXPECT_TRUE(a->IsBuilding());
	a->EndBuilding();
	EXPECT_FALSE(a->IsBuilding());

	// Changes counted on the document; a member refits its group.
	a->MarkDocumentChanged();
	EXPECT_EQ(document.GetStructureCount(), 1);
	// Setting a member's rectangle does not replace the call to RefitParentGroup. The group then
	// takes the union of its members, in the order top, left, bottom, right: min(5, 20) = 5,
	// min(6, 2) = 2, max(50, 30) = 50, max(60, 90) = 90.
	g->GetFirstSubObject()->SetRect(MacRect{ 5, 6, 50, 60 });
	m2->SetRect(MacRect{ 20, 2, 30, 90 });
	m2->RefitParentGroup();
	EXPECT_EQ(g->GetRect(), (MacRect{ 5, 2, 50, 90 }));
}

TEST(LayoutAttributes, CopiedLookCodesAndSizes)
{
	VLayoutDocument document(nullptr, 0);
	document.AppendPage();
	document.AppendPage();
	auto model = Named("RECT", "Box", MacRect{ 100, 100, 130, 150 });
	model->SetLookCode(7);
	model->SetBorderStyle(3);
	model->SetResizingOptions(kResizeGrowH);
	model->SetThemeFlag(472, true);
	const uint8_t bytes[3] = { 2, 1, 1 };
	model->SetLayoutBytes(bytes);
	ASSERT_TRUE(document.InsertObjectAfter(std::move(model), kAfterLastObject));
	LayoutObject* source = document.FindObjectByName(VString("Box"));
	ASSERT_TRUE(document.InsertObjectAfter(Named("OVAL", "Box", MacRect{ 10, 20, 12, 22 }), kAfterLastObject));
	// Fetched by position, since both objects are named "Box" at this point and a search by name
	// could not tell them apart.
	LayoutObject* copy = document.GetPageLastObject(-1);

	// A null source changes nothing.
	copy->CopyAttributes(nullptr);
	EXPECT_EQ(copy->GetRect(), (MacRect{ 10, 20, 12, 22 }));
	copy->CopyAttributes(source);
	// The copy keeps its own top left corner and takes the source's size: 130 - 100 = 30 high and
	// 150 - 100 = 50 wide, so 10 + 30 = 40 and 20 + 50 = 70.
	EXPECT_EQ(copy->GetRect(), (MacRect{ 10, 20, 40, 70 }));
	EXPECT_EQ(copy->GetLookCode(), 7);
	EXPECT_EQ(copy->GetBorderStyle(), 3);
	EXPECT_EQ(copy->GetResizingOptions(), kResizeGrowH);
	EXPECT_TRUE(copy->IsThemeFlagSet(472));
	uint8_t copied[3];
	copy->GetLayoutBytes(copied);
	EXPECT_EQ(copied[0], 2);
	// The name is copied too but kept unique in the document: the source holds "Box", so a number
	// is added.
	EXPECT_EQ(copy->GetName().ToUTF8(), "Box1");

	const struct {
		int32_t fCode;
		int32_t fNormalized;
	} kCodes[] = { { 0, 0 }, { 5, 6 }, { 6, 6 }, { 7, 7 }, { -1, 6 }, { 300, 6 } };
	for (const auto& test : kCodes) {
		// NormalizeLookCode changes its argument in place as well as returning the result, so it
		// needs a variable of its own. In the table 0, 6 and 7 stand, while 5, -1 and 300 become
		// 6.
		int32_t code = test.fCode;
		EXPECT_EQ(LayoutObject::NormalizeLookCode(code), test.fNormalized);
		EXPECT_EQ(code, test.fNormalized);
		copy->SetLookCodeNormalized(test.fCode);
		EXPECT_EQ(copy->GetLookCode(), test.fNormalized) << test.fCode;
	}

	// Each side is raised to at least 1, be it zero or negative; sizes already above that pass
	// unchanged.
	int16_t width = 0, height = -3;
	copy->ClampSize(nullptr, width, height);
	EXPECT_EQ(width, 1);
	EXPECT_EQ(height, 1);
	width = 5, height = 6;
	copy->ClampSize(nullptr, width, height);
	EXPECT_EQ(width, 5);
	EXPECT_EQ(height, 6);

	// A Pascal string has its length in the first byte and at most 255 characters after it, so 256
	// bytes hold the longest. For "Box1" the first byte is 4.
	uint8_t pascal[256];
	copy->GetNamePascal(pascal);
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]), "Box1");
}

// Object methods as "CCQz" resources.
class MethodResources : public CPseudoResContainer {
public:
	MethodResources() : CPseudoResContainer(nullptr, true, nullptr) {}
	~MethodResources() override
	{
		// The container keeps ownership of the handles it gives out, so whoever calls GetResource
		// must not dispose of them or use them once the container is gone.
		for (MemHandle handle : fGiven)
			DisposeMemHandle(handle);
	}
	MemHandle GetResource(ResType inType, sLONG inID, int16_t* outError) override
	{
		// Both the type and the ID must match; otherwise the error is -192 and the handle null. A
		// hit gives a new handle with its own copy of the bytes on each call.
		auto found = fCode.find(inID);
		if (inType != MakeOsType("CCQz") || found == fCode.end()) {
			*outError = -192;
			return nullptr;
		}
		*outError = 0;
		MemHandle handle = NewMemHandle(int32_t(found->second.size()));
		std::memcpy(*handle, found->second.data(), found->second.size());
		fGiven.push_back(handle);
		return handle;
	}
	std::map<sLONG, std::string> fCode;

private:
	std::vector<MemHandle> fGiven;
};

// The chunks that the object writes with its method: their IDs and the last one's data.
int32_t WriteWithMethod(const LayoutObject& inObject, std::vector<int32_t>& outIDs, std::string& outLast)
{
	MemHandle handle = NewMemHandle(0);
	IFFContext root;
	IFFContext child;
	EXPECT_EQ(IFFOpenHandleRoot(handle, 0, true, root), 0);
	// The size is not known yet, so the group has to be ended, and then the root closed, before
	// the handle is opened again for reading.
	EXPECT_EQ(IFFStartGroup(root, kIFF_FORM, IFFSizeUnknown, MakeIFFID("OBJS"), child), 0);
	LayoutSpecWriter specs;
	// The error is kept and returned, not checked here, so that a test can expect a failure while
	// the container is still closed and read back.
	int32_t err = inObject.WriteIFFWithMethod(child, specs);
	EXPECT_EQ(IFFEndGroup(child), 0);
	EXPECT_EQ(IFFCloseRoot(root), 0);
	EXPECT_EQ(IFFOpenHandleRoot(handle, 0, false, root), 0);
	EXPECT_EQ(IFFNextChunk(root), kIFF_FORM);
	EXPECT_EQ(IFFOpenReadGroup(root, child), 0);
	// An ID of zero or less ends the loop. IDs are appended, so callers clear the vector between
	// calls, whereas outLast is overwritten by each chunk and ends up with the last one's data.
	for (int32_t id = IFFNextChunk(child); id > 0; id = IFFNextChunk(child)) {
		outIDs.push_back(id);
		outLast.assign(size_t(IFFChunkBytesLeft(child)), '\0');
		EXPECT_EQ(IFFReadBytes(child, outLast.data(), int32_t(outLast.size())), 0);
	}
	IFFCloseReadGroup(child);
	(void)IFFCloseRoot(root);
	DisposeMemHandle(handle);
	return err;
}

TEST(LayoutObjectMethods, WrittenAfterTheObjectsChunk)
{
	// Declared before the document that holds its address, so it is destroyed after it.
	MethodResources resources;
	resources.fCode[12] = "CODE";
	VLayoutDocument document(&resources, 1);
	std::unique_ptr<LayoutObject> object = NewLayoutObjectForChunk(MakeIFFID("FILD"));
	auto* field = dynamic_cast<EditableObject*>(object.get());
	ASSERT_NE(field, nullptr);
	field->SetDocument(&document);

	// No method: the object's chunk alone.
	std::vector<int32_t> ids;
	std::string last;
	EXPECT_EQ(WriteWithMethod(*field, ids, last), 0);
	ASSERT_FALSE(ids.empty());
	EXPECT_NE(ids.back(), MakeIFFID("CCQz"));

	field->SetMethodNumber(12);
	ids.clear();
	EXPECT_EQ(WriteWithMethod(*field, ids, last), 0);
	// At least one chunk of the object's own must come before the method's.
	ASSERT_GE(ids.size(), 2u);
	EXPECT_EQ(ids.back(), MakeIFFID("CCQz"));
	EXPECT_EQ(last, "CODE");

	// A method whose resource is missing answers the resources' error.
	field->SetMethodNumber(13);
	ids.clear();
	// The container has code for 12 only, so asking for 13 sets -192, which WriteIFFWithMethod
	// passes on unchanged.
	EXPECT_EQ(WriteWithMethod(*field, ids, last), -192);
}

} // namespace

// A form context loaded from the layout its resources hold: the lowest stored form compiled
// into the record, one object per description, an empty form information, and what a reload
// of such a context (which has no form information to build from) leaves. A context loaded
// by a form reference.

#include "../descriptions/JSONFormTestSupport.h"
#include "../layout/StoredFormBytes.h"

#include "database/application/VQzDatabase.h"
#include "forms/context/VFormContext.h"
#include "forms/layout/VCurrentForm.h"
#include "resources/CPseudoResContainer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Stored forms in memory; it keeps the handles it gives, as a store does.
class LayoutResources : public CPseudoResContainer {
public:
	LayoutResources()
		: CPseudoResContainer(nullptr, true, nullptr)
	{}
	// The store keeps ownership of each handle it gave, so a test must not dispose one itself, and
	// no handle may be used after the store is gone.
	~LayoutResources() override
	{
		for (MemHandle handle : fGiven)
			(void)DisposeMemHandle(handle);
	}
	// A second Put under the same ID replaces the earlier bytes.
	void Put(sLONG inID, const std::string& inBytes) { fForms[inID] = inBytes; }
	// The IDs come out ascending whatever the order of the Put calls, because the map sorts them:
	// Put(9) then Put(4) lists 4, 9. They are appended, so what the vector held before stays.
	int16_t GetResourceIDList(ResType inType, std::vector<sLONG>& ioIDs) override
	{
		if (inType == kFormLayoutResType)
			for (const auto& [id, bytes] : fForms)
				ioIDs.push_back(id);
		return 0;
	}
	MemHandle GetResource(ResType inType, sLONG inID, int16_t* outError) override
	{
		auto found = fForms.find(inID);
		// An ID without a form and a resource type other than the layout's end the same way: null
		// with a non-zero error.
		if (inType != kFormLayoutResType || found == fForms.end()) {
			*outError = -192;
			return nullptr;
		}
		// Each request makes a new copy, so a change made through one handle reaches neither the
		// stored bytes nor another handle of the same ID.
		MemHandle handle = NewMemHandle(int32_t(found->second.size()));
		std::memcpy(*handle, found->second.data(), found->second.size());
		fGiven.push_back(handle);
		*outError = 0;
		return handle;
	}

private:
	std::vector<MemHandle> fGiven;
	std::map<sLONG, std::string> fForms;
};

class LayoutObjectBytes : public StoredFormBytes {
public:
	using StoredFormBytes::StoredFormBytes;
	std::string Rectangle(const std::string& inName, int16_t inLeft) const
	{
		// Left 100 gives the words 10, 100, 30, 140: the width is fixed at 40, so only the left
		// edge tells two rectangles apart.
		std::string rect = Word(10) + Word(inLeft) + Word(30) + Word(int16_t(inLeft + 40));
		// The name is preceded by its length in one byte, which limits it to 255 bytes. The zero
		// bytes need explicit counts: a string built from a plain literal would stop at the first
		// zero and shorten the chunk.
		return Chunk("RECT", rect + std::string(1, char(inName.size())) + inName + Long(0) + Word(1) + std::string(1, '\0') + std::string(1, '\0') + std::string("\x01\x01\x00", 3));
	}
};

// Names keep the list's order, so a comparison with the result checks the order of the objects as
// well as which ones there are.
std::vector<std::string> LoadedNames(const std::vector<VFormObject*>& inObjects)
{
	std::vector<std::string> names;
	for (VFormObject* object : inObjects)
		names.push_back(object->GetName().ToUTF8());
	return names;
}

} // namespace

TEST(FormContextLayout, TheLowestStoredLayoutLoadsOnceWithAnEmptyInformation)
{
	LayoutObjectBytes bytes(false);
	LayoutResources resources;
	// Stored first but under the higher ID, so "Later" must not show up among the loaded names.
	resources.Put(9, bytes.Form({ bytes.Rectangle("Later", 10) }));
	resources.Put(4, bytes.Form({ bytes.Rectangle("Box", 10), bytes.Rectangle("Frame", 100) }));
	VFormContext context(nullptr, nullptr, nullptr, false);
	ASSERT_TRUE(context.LoadFormFromLayout(&resources));
	EXPECT_EQ(context.GetPageCount(), 1);
	EXPECT_EQ(context.GetCurrentPage(), 1);
	EXPECT_EQ(LoadedNames(context.GetCurrentObjects()), (std::vector<std::string>{ "Box", "Frame" }));
	EXPECT_EQ(context.GetFormInfo().fID, 0);
	EXPECT_TRUE(context.GetFormInfo().fName.IsEmpty());
	EXPECT_EQ(context.GetFormInfo().fMethodID, 0);
	// A context that has a form keeps it.
	LayoutResources other;
	// ID 1 is lower than the loaded 4, yet the call below returns true without reading it: true
	// means that the context has a form, not that this call loaded one.
	other.Put(1, bytes.Form({ bytes.Rectangle("Other", 10) }));
	EXPECT_TRUE(context.LoadFormFromLayout(&other));
	EXPECT_EQ(LoadedNames(context.GetAllObjects()), (std::vector<std::string>{ "Box", "Frame" }));
	// Its empty information builds nothing again: a reload leaves it without form.
	EXPECT_FALSE(context.ReloadForm());
	// A false from ReloadForm does not mean that the old form stayed: it is already gone, and its
	// object list is empty.
	EXPECT_FALSE(context.HasForm());
	EXPECT_TRUE(context.GetCurrentObjects().empty());
}

TEST(FormContextLayout, NoLayoutOrADamagedOneLoadsNothing)
{
	LayoutObjectBytes bytes(true);
	LayoutResources empty;
	LayoutResources damaged;
	// The same bytes serve twice: cut short they must fail, whole they must load below. So the
	// missing end is what makes the damaged case fail, not the byte order.
	std::string form = bytes.Form({ bytes.Rectangle("Box", 10) });
	damaged.Put(2, form.substr(0, form.size() - 9));
	LayoutResources notAForm;
	notAForm.Put(3, "LIST and some bytes");
	// The vector's type is spelled out because a bare braced list mixing nullptr with pointers has
	// no type the loop could deduce.
	for (CPseudoResContainer* resources : std::vector<CPseudoResContainer*>{ nullptr, &empty, &damaged, &notAForm }) {
		// A fresh context for each case, since one that already had a form would answer true
		// without looking at the resources.
		VFormContext context(nullptr, nullptr, nullptr, false);
		EXPECT_FALSE(context.LoadFormFromLayout(resources));
		EXPECT_FALSE(context.HasForm());
		EXPECT_EQ(context.GetPageCount(), 0);
	}
	// The other byte order compiles as well.
	LayoutResources big;
	big.Put(7, form);
	VFormContext context(nullptr, nullptr, nullptr, false);
	ASSERT_TRUE(context.LoadFormFromLayout(&big));
	EXPECT_EQ(LoadedNames(context.GetAllObjects()), (std::vector<std::string>{ "Box" }));
}

TEST(FormContextLayout, AReferenceLoadsTheFormItDesignates)
{
	// Declared first and so destroyed last: the form, the reference and the contexts below are all
	// given its address.
	VQzDatabase database(nullptr);
	VRefPtr<VJSONForm> json(new VJSONForm(&database, nullptr, "Entry", nullptr, ParseObject(R"({"pages": [{"objects": {}},
		{"objects": {"vName": {"type": "input", "left": 10, "top": 10, "width": 100, "height": 20}}}]})").Get()), false);
	VRefPtr<VFormInfo> info(json->MakeFormInfo(0), false);
	ASSERT_TRUE(info);
	VCurrentForm reference(&database);
	VFormContext nothing(&database, nullptr, nullptr, false);
	// The reference designates nothing until SetFromFormInfo is called, so the load fails and
	// leaves the context without form.
	EXPECT_FALSE(nothing.LoadFormByReference(reference, true, false, 0));
	EXPECT_FALSE(nothing.HasForm());

	reference.SetFromFormInfo(info.Get());
	VFormContext context(&database, nullptr, nullptr, false);
	ASSERT_TRUE(context.LoadFormByReference(reference, true, false, 0));
	EXPECT_EQ(LoadedNames(context.GetCurrentObjects()), (std::vector<std::string>{ "vName" }));
	EXPECT_TRUE(context.GetVariantName().IsEmpty());
	EXPECT_EQ(context.GetVariantID(), 0);
	// The context keeps its own copy of the information: the reference may go.
	reference.SetFromFormInfo(nullptr);
	info = nullptr;
	// With the test's own references dropped, the reload can only build from what the context
	// itself keeps.
	json = nullptr;
	EXPECT_TRUE(context.ReloadForm());
	EXPECT_EQ(LoadedNames(context.GetCurrentObjects()), (std::vector<std::string>{ "vName" }));
}

TEST(FormContextLayout, ATabOrderAskedBeforeTheFormLoadsFollowsIt)
{
	VRefPtr<VJSONForm> json(new VJSONForm(nullptr, nullptr, "Entry", nullptr, ParseObject(R"({"pages": [{"objects": {}},
		{"objects": {"first": {"type": "input", "left": 10, "top": 10, "width": 100, "height": 20},
		"second": {"type": "input", "left": 10, "top": 40, "width": 100, "height": 20}}}]})").Get()), false);
	VRefPtr<VFormInfo> info(json->MakeFormInfo(0), false);
	ASSERT_TRUE(info);
	VFormContext context(nullptr, nullptr, nullptr, false);
	// This early call is part of the setup: an empty order remembered from here would make the
	// last check fail.
	EXPECT_TRUE(context.GetTabOrder().empty());
	ASSERT_TRUE(context.LoadForm(*info, VString(), true, false, 0));
	EXPECT_EQ(LoadedNames(context.GetTabOrder()), (std::vector<std::string>{ "first", "second" }));
}

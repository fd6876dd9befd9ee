/*
 * Drives a filter manager first as a plain in-memory object and then against the fixture's
 * resource store. The in-memory tests pin down how IDs are handed out, how names get their
 * suffixes and how a legacy block is turned into filters. The stored tests write through one
 * manager and read through a second one or through the database, so a result can't come from the
 * writer's own memory. A failed load must leave the manager as it was, while a successful one
 * replaces what it held.
 */
#include "DatabaseObjectFixture.h"

#include "database/application/VApplicationDatabases.h"
#include "database/application/VFilterManager.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VTime.h"
#include "platform/base/VValueBag.h"
#include "runtime/memory/MemHandles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using ulmo::VRefPtr;
using ulmo::VString;

namespace {

// Built without a database, so loading and saving report failure while the filter operations still
// work. The false makes the pointer take over the reference that new created.
VRefPtr<VFilterManager_resource> MemoryManager()
{
	return VRefPtr<VFilterManager_resource>(new VFilterManager_resource, false);
}

// IDs come back in the map's own order, and callers compare whole vectors: ID 2 is expected
// between 1 and 3 even when it was reassigned last.
std::vector<int32_t> IDs(const VFilterManager_resource& inManager)
{
	std::vector<int32_t> ids;
	VFilterMap map;
	inManager.CopyFiltersTo(map);
	for (const auto& [id, filter] : map)
		ids.push_back(id);
	return ids;
}

// Legacy records: a 16-bit count, then 114 bytes each (Pascal name in 32, Pascal value in 80).
MemHandle LegacyFilters(int16_t inCount, const std::vector<std::pair<std::string, std::string>>& inRecords)
{
	// The size follows the records, not inCount, so a test can make the two disagree. Two records
	// give 2 + 228 = 230 bytes, and the zero fill pads the unused tail of the name and value
	// fields.
	MemHandle handle = NewMemHandleFilled(int32_t(2 + 114 * inRecords.size()), 0);
	std::memcpy(*handle, &inCount, 2);
	for (size_t k = 0; k < inRecords.size(); ++k) {
		// Record 1 starts at 2 + 114 = 116. Lengths aren't checked here, so callers must keep
		// names within 31 bytes and values within 79.
		char* record = *handle + 2 + 114 * k;
		record[0] = char(inRecords[k].first.size());
		std::memcpy(record + 1, inRecords[k].first.data(), inRecords[k].first.size());
		record[32] = char(inRecords[k].second.size());
		std::memcpy(record + 33, inRecords[k].second.data(), inRecords[k].second.size());
	}
	return handle;
}

class FilterManagerTest : public dbotest::StructureFixture {
protected:
	// Puts arbitrary bytes where the manager looks for its filters, going round SaveFilters. A
	// second call takes the place of the first. The assertion only leaves this helper, not the
	// calling test.
	void StoreRaw(const void* inBytes, size_t inSize)
	{
		VString name;
		name.SetNull(true);
		VResourceInfo info(name, ulmo::VTime::Now());
		ulmo::sLONG stamp = 0;
		ASSERT_EQ(fStore->AddResourceData(inBytes, ulmo::sLONG(inSize), ulmo::MakeOsType("STQz"), 0, &info, &stamp, true), kPseudoResOK);
	}
	// Goes through the factory, which also loads what is stored; each call gives a separate
	// manager.
	VRefPtr<VFilterManager_resource> Loaded()
	{
		return VRefPtr<VFilterManager_resource>(NewFilterManager(fDatabase.get()), false);
	}
};

} // namespace

TEST(FilterManager, FreedIDsAreHandedOutAgainFirst)
{
	VRefPtr<VFilterManager_resource> manager = MemoryManager();
	EXPECT_EQ(manager->AddFilter(VString("A"), VString("#")), 1);
	EXPECT_EQ(manager->AddFilter(VString("B"), VString("##")), 2);
	EXPECT_EQ(manager->AddFilter(VString("C"), VString("###")), 3);
	manager->DeleteFilter(VString("B"));
	// Deleting an unknown name frees no ID, so only 2 is available for "D"; after that 1 to 3 are
	// taken and "E" gets 4.
	manager->DeleteFilter(VString("Nope"));
	EXPECT_EQ(manager->AddFilter(VString("D"), VString("~a")), 2);
	EXPECT_EQ(manager->AddFilter(VString("E"), VString("&9")), 4);
	EXPECT_EQ(IDs(*manager), (std::vector<int32_t>{ 1, 2, 3, 4 }));

	VString text("kept");
	EXPECT_FALSE(manager->GetFilterTextByName(VString("d"), text)); // names compare exactly
	EXPECT_EQ(text, VString("kept"));
	EXPECT_TRUE(manager->GetFilterTextByName(VString("D"), text));
	EXPECT_EQ(text, VString("~a"));
	// Unlike the lookup by name, which leaves the caller's text alone on failure, a failed lookup
	// by ID empties the output string.
	VString name("x");
	EXPECT_FALSE(manager->GetFilterName(9, name));
	EXPECT_TRUE(name.IsEmpty());
	EXPECT_EQ(manager->FindFilterIDByName(VString("E")), 4);

	// A replacement keeps the ID; the new name is not checked against the others.
	manager->ReplaceFilter(VString("A"), VString("C"), VString("!0###"));
	// Filters 1 and 3 are now both called "C", and the lookup answers with the lower ID.
	EXPECT_EQ(manager->FindFilterIDByName(VString("C")), 1);
	EXPECT_EQ(manager->FindFilterByID(1)->GetValue(), VString("!0###"));
	manager->ReplaceFilter(VString("Nope"), VString("Z"), VString(""));
	EXPECT_EQ(manager->CountFilters(), 4);
}

TEST(FilterManager, NewAndDuplicatedNamesTakeTheirSuffixes)
{
	VRefPtr<VFilterManager_resource> manager = MemoryManager();
	VFilter* first = nullptr;
	VFilter* second = nullptr;
	// The created filter comes back with a reference the caller owns, hence the two releases
	// below. The default name is read from the first filter rather than spelled out here.
	manager->CreateNewFilter(first);
	manager->CreateNewFilter(second);
	ASSERT_TRUE(first && second);
	VString expected = first->GetName();
	expected.AppendLong(1);
	EXPECT_EQ(second->GetName(), expected);
	EXPECT_EQ(first->GetValue(), second->GetValue());
	first->Release();
	second->Release();

	manager->AddFilter(VString("Phone"), VString("(###) ###-####"));
	EXPECT_EQ(manager->DuplicateFilter(VString("None")), -1);
	int32_t copy = manager->DuplicateFilter(VString("Phone"));
	int32_t again = manager->DuplicateFilter(VString("Phone"));
	VString copyName, againName;
	ASSERT_TRUE(manager->GetFilterName(copy, copyName));
	ASSERT_TRUE(manager->GetFilterName(again, againName));
	// Only the start and the closing space of the suffix are checked; the word between them is
	// left open. That space is why a number can be appended directly.
	ASSERT_TRUE(copyName.BeginsWith(VString("Phone - ")));
	EXPECT_TRUE(copyName.EndsWith(VString(" ")));
	VString withOne = copyName;
	withOne.AppendLong(1);
	EXPECT_EQ(againName, withOne);
	EXPECT_EQ(manager->FindFilterByID(again)->GetValue(), VString("(###) ###-####"));
	// A duplicate of a duplicate replaces the suffix instead of stacking a second one.
	int32_t third = manager->DuplicateFilter(copyName);
	VString thirdName;
	ASSERT_TRUE(manager->GetFilterName(third, thirdName));
	// The plain suffix and number 1 are both taken by now, so the next free number is 2.
	VString withTwo = copyName;
	withTwo.AppendLong(2);
	EXPECT_EQ(thirdName, withTwo);
}

TEST(FilterManager, LegacyRecordsBecomeFiltersFromOne)
{
	VRefPtr<VFilterManager_resource> manager = MemoryManager();
	// This filter must vanish: reading legacy records replaces the contents and starts the IDs at
	// 1 again.
	manager->AddFilter(VString("Old"), VString("#"));
	MemHandle handle = LegacyFilters(2, { { "Zip", "#####" }, { "Caps", "~a" } });
	EXPECT_TRUE(manager->ReadLegacyFilters(handle));
	EXPECT_EQ(IDs(*manager), (std::vector<int32_t>{ 1, 2 }));
	EXPECT_EQ(manager->FindFilterByID(1)->GetName(), VString("Zip"));
	EXPECT_EQ(manager->FindFilterByID(2)->GetValue(), VString("~a"));
	DisposeMemHandle(handle);

	// A count past the handle reads only the records it holds; none for a count below 1.
	handle = LegacyFilters(40, { { "Only", "9" } });
	EXPECT_TRUE(manager->ReadLegacyFilters(handle));
	EXPECT_EQ(manager->CountFilters(), 1);
	DisposeMemHandle(handle);
	handle = LegacyFilters(-3, { { "Only", "9" } });
	// A negative count is still a success and empties the manager, which held "Only" from the read
	// before.
	EXPECT_TRUE(manager->ReadLegacyFilters(handle));
	EXPECT_EQ(manager->CountFilters(), 0);
	DisposeMemHandle(handle);
	EXPECT_FALSE(manager->ReadLegacyFilters(nullptr));

	// Without a database nothing loads or saves.
	EXPECT_FALSE(manager->LoadFilters());
	EXPECT_FALSE(manager->SaveFilters());
}

TEST_F(FilterManagerTest, SavedFiltersLoadRenumberedInOrder)
{
	VRefPtr<VFilterManager_resource> manager = Loaded();
	EXPECT_EQ(manager->CountFilters(), 0); // no resource yet
	manager->AddFilter(VString("Amount"), VString("&\"0-9;.;-\""));
	manager->AddFilter(VString("Gone"), VString("#"));
	manager->AddFilter(VString("Phone"), VString("(###) ###-####"));
	// Leaves IDs 1 and 3 in memory; after the reload "Phone" has moved from 3 to 2.
	manager->DeleteFilter(VString("Gone"));
	ASSERT_TRUE(manager->SaveFilters());

	VRefPtr<VFilterManager_resource> reloaded = Loaded();
	EXPECT_EQ(IDs(*reloaded), (std::vector<int32_t>{ 1, 2 }));
	EXPECT_EQ(reloaded->FindFilterByID(2)->GetName(), VString("Phone"));
	EXPECT_EQ(reloaded->FindFilterByID(1)->GetValue(), VString("&\"0-9;.;-\""));

	// The database's manager answers the named formats; a reload swaps in what is stored.
	fDatabase->SetFilterManager(reloaded.Get());
	VApplicationDatabases& databases = VApplicationDatabases::Get();
	VString format;
	EXPECT_TRUE(databases.HasNamedFormats(fDatabase.get()));
	EXPECT_TRUE(databases.GetNamedFormat(fDatabase.get(), VString("Phone"), format));
	EXPECT_EQ(format, VString("(###) ###-####"));
	EXPECT_FALSE(databases.GetNamedFormat(fDatabase.get(), VString("phone"), format));
	// Changes a different manager from the one the database uses, so the database sees the
	// deletion only after its reload.
	manager->DeleteFilter(VString("Phone"));
	ASSERT_TRUE(manager->SaveFilters());
	// Holding the old manager also keeps its address from being reused, which makes the pointer
	// comparison below meaningful.
	VRefPtr<VFilterManager_resource> held = fDatabase->RetainFilterManager();
	fDatabase->ReloadFilterManager();
	EXPECT_FALSE(databases.GetNamedFormat(fDatabase.get(), VString("Phone"), format));
	EXPECT_NE(fDatabase->RetainFilterManager().Get(), held.Get());
	EXPECT_EQ(held->CountFilters(), 2); // a reader keeps the manager it retained

	VFilterIterator walk(fDatabase.get());
	std::vector<std::string> names;
	for (; !walk.IsAtEnd(); walk.Next()) {
		VRefPtr<VFilter> filter(walk.RetainCurrentFilter(), false);
		names.push_back(filter->GetName().ToUTF8());
	}
	EXPECT_EQ(names, (std::vector<std::string>{ "Amount" }));
	EXPECT_TRUE(VFilterIterator(static_cast<VQzDatabase*>(nullptr)).IsAtEnd());
}

TEST_F(FilterManagerTest, EmptyAndDamagedStoresLoadAsTheySay)
{
	ulmo::VValueBag empty;
	ulmo::VPtrStream stream;
	ASSERT_EQ(stream.OpenWriting(), ulmo::VE_OK);
	ASSERT_EQ(empty.WriteToStream(&stream), ulmo::VE_OK);
	ASSERT_EQ(stream.CloseWriting(), ulmo::VE_OK);
	StoreRaw(stream.GetDataPtr(), stream.GetDataSize());
	VRefPtr<VFilterManager_resource> manager(new VFilterManager_resource(fDatabase.get()), false);
	manager->AddFilter(VString("Held"), VString("#"));
	EXPECT_TRUE(manager->LoadFilters()); // a bag without "filters": no filters
	EXPECT_EQ(manager->CountFilters(), 0);

	const char damaged[] = "not a bag at all";
	// The size includes the closing zero byte, 17 bytes in total.
	StoreRaw(damaged, sizeof(damaged));
	manager->AddFilter(VString("Held"), VString("#"));
	EXPECT_FALSE(manager->LoadFilters());
	EXPECT_EQ(manager->CountFilters(), 1); // kept as it was
	EXPECT_EQ(Loaded()->CountFilters(), 0); // a new manager stays empty
}

#include "MonitorTestSupport.h"

#include "monitor/data/VConsoleControllers.h"
#include "monitor/data/VObjectController.h"
#include "monitor/data/VObjectsArrayController.h"
#include "platform/base/VStream.h"

using namespace ulmo;
using namespace monitor_test;

namespace {

// An object of the console kind with one test value, so that keys and links can be seen.
class TestObject : public VObjectController {
public:
	// The name becomes the middle part of the keys: array "_Moni_T", object "Item" and value
	// "Figure" give "_Moni_T_Item_Figure".
	TestObject()
		: VObjectController(VString("Item"))
	{}
	sLONG GetKind() const override { return kKindConsole; }
	sLONG GetValueCount() const override { return 1; }
};

// Notes the ID of an object as the array reports its removal. IDs rather than pointers are kept,
// so the list can be read after the object is gone.
class TestArray : public VObjectsArrayController {
public:
	TestArray() { SetName(VString("_Moni_T")); }
	std::vector<sLONG> fRemovedSeen;
	void OnObjectRemoved(VObjectController* inObject) override { fRemovedSeen.push_back(inObject->GetID()); }
};

VRefPtr<TestObject> MakeObject()
{
	// With false the pointer takes over the reference that new created instead of adding one. A
	// fresh object therefore has a count of 1, which the reference count checks below rely on.
	return VRefPtr<TestObject>(new TestObject, false);
}

VRefPtr<TestArray> MakeArray()
{
	return VRefPtr<TestArray>(new TestArray, false);
}

// Keeps the IDs in the map's own order and drops the versions, so a test can compare which objects
// were reported.
std::vector<sLONG> IDs(const IDToVersionMap& inMap)
{
	std::vector<sLONG> ids;
	for (const auto& entry : inMap)
		ids.push_back(entry.first);
	return ids;
}

} // namespace

TEST(ObjectController, ValuesNeedAKeyAndTheObjectOwnsThem)
{
	auto object = MakeObject();
	VRefPtr<TestValue> nameless(new TestValue, false);
	object->AddValue(nameless.Get());
	// Still 1: the object took no reference to the value without a key, so it was refused rather
	// than stored.
	EXPECT_EQ(nameless->GetRefCount(), 1);
	EXPECT_EQ(object->FindValueByID(nameless->GetID()), nullptr);

	VRefPtr<TestValue> named(new TestValue(VString("Figure")), false);
	object->AddValue(named.Get());
	EXPECT_EQ(named->GetOwner(), object.Get());
	// The find calls hand back a reference that the caller must release, hence the adopting
	// pointer.
	VRefPtr<VValueController> found(object->FindValueByID(named->GetID()), false);
	EXPECT_EQ(found.Get(), named.Get());
	VRefPtr<VValueController> byKind(object->FindValueByKind(TestValue::kKind), false);
	EXPECT_EQ(byKind.Get(), named.Get());
	// Keys: empty until the object joins an array, then built once from it.
	EXPECT_EQ(object->GetFullKey().ToUTF8(), "");
	auto array = MakeArray();
	array->AddObject(object.Get(), 1);
	EXPECT_EQ(object->GetFullKey().ToUTF8(), "_Moni_T_Item");
	EXPECT_EQ(named->GetFullKey().ToUTF8(), "_Moni_T_Item_Figure");
	std::vector<VString> keys;
	object->CollectKeys(keys);
	// One value gives two keys, because the object adds its own ID key ahead of the value's.
	ASSERT_EQ(keys.size(), 2u);
	EXPECT_EQ(keys[0].ToUTF8(), "_Moni_T_Item_ID");
}

TEST(ObjectController, AParentNotYetKnownIsBoundWhenItArrives)
{
	auto array = MakeArray();
	auto child = MakeObject();
	auto parent = MakeObject();
	array->AddObject(child.Get(), 1);
	// The parent is not in the array yet, so only its ID can be kept. The link counts as changed
	// all the same, and ResolveParent binds it once the parent has been added.
	child->SetParentID(parent->GetID());
	EXPECT_EQ(child->GetParent(), nullptr);
	EXPECT_EQ(child->GetParentID(), parent->GetID());
	EXPECT_TRUE(child->GetLinksChanged());
	array->AddObject(parent.Get(), 2);
	// An object that is its own parent is the root of a group.
	parent->SetParent(parent.Get(), false);
	child->ResolveParent();
	EXPECT_EQ(child->GetParent(), parent.Get());
	EXPECT_TRUE(child->IsGroupedChild());
	EXPECT_TRUE(parent->IsOwnParent());
	std::vector<VObjectController*> group;
	array->GetGroup(child.Get(), group, true);
	EXPECT_EQ(group, (std::vector<VObjectController*>{ parent.Get(), child.Get() }));
	// An unknown parent given to an object that has one leaves it with neither.
	child->SetParentID(987654);
	EXPECT_EQ(child->GetParent(), nullptr);
	// Unlike the first SetParentID above, the unknown ID is not kept for later: the child already
	// had a parent, so both the link and the ID are cleared.
	EXPECT_EQ(child->GetParentID(), 0);
	// The last child gone, the group is dissolved; the root stays its own parent.
	array->GetGroup(parent.Get(), group, false);
	// The vector still held two objects from the earlier call, so this also shows that GetGroup
	// replaces its contents.
	EXPECT_TRUE(group.empty());
	EXPECT_TRUE(parent->IsOwnParent());
}

TEST(ObjectController, ChangingTheGroupingEmptiesTheHistoriesOnlyWhenItChanges)
{
	auto object = MakeObject();
	VRefPtr<TestValue> value(new TestValue(VString("Figure")), false);
	object->AddValue(value.Get());
	value->EnableHistory(60000);
	value->AddHistoryPoint(10, 1, false, false);
	// An object starts out grouped, so this call changes nothing and the point stays; the next one
	// does change the grouping and empties the history.
	object->SetGrouped(true);
	EXPECT_EQ(value->GetHistory().size(), 1u);
	object->SetGrouped(false);
	EXPECT_TRUE(value->GetHistory().empty());
}

TEST(ObjectController, TheRecordRoundTripsAndAnUnknownValueKindStopsIt)
{
	VRefPtr<VObjectController> entry(new VObjectController_Console(VTime::Now(), 2, VString("disk full")), false);
	Bytes bytes = WriteBytes([&](VStream& ioStream) { EXPECT_EQ(entry->WriteToStream(&ioStream), VE_OK); });
	// The reader is created from the kind alone; its ID, name and values then come from the
	// record.
	VRefPtr<VObjectController> copy(CreateObjectController(VObjectController::kKindConsole), false);
	EXPECT_EQ(ReadBytes(bytes, [&](VStream& ioStream) { return copy->ReadFromStream(&ioStream); }), VE_OK);
	EXPECT_EQ(copy->GetID(), entry->GetID());
	EXPECT_EQ(copy->GetName().ToUTF8(), "Console");
	VRefPtr<VValueController> message(copy->FindValueByKind(VValueController_ConsoleProxy::kKindMessage), false);
	ASSERT_NE(message.Get(), nullptr);
	VString text;
	EXPECT_EQ(message->GetString(text).ToUTF8(), "disk full");
	VRefPtr<VValueController> source(copy->FindValueByKind(VValueController_ConsoleProxy::kKindSource), false);
	EXPECT_EQ(source->GetLong(), 2);

	// The first value's kind (after name, id, parent, ended, count) made unknown.
	Bytes forged = bytes;
	size_t nameBytes = bytes.size();
	{
		VString name("Console");
		// The name's length in the record is measured by writing it, so the offset below does not
		// depend on how strings are encoded.
		nameBytes = WriteBytes([&](VStream& ioStream) { ioStream.PutValue(name, false); }).size();
	}
	// The kind starts 13 bytes after the name: 4 for the ID, 4 for the parent, 1 for the ended
	// flag and 4 for the count. A change to the record's layout must be followed here.
	size_t kindAt = nameBytes + 4 + 4 + 1 + 4;
	forged[kindAt] = 0x7F;
	VRefPtr<VObjectController> refused(CreateObjectController(VObjectController::kKindConsole), false);
	EXPECT_NE(ReadBytes(forged, [&](VStream& ioStream) { return refused->ReadFromStream(&ioStream); }), VE_OK);
	std::vector<VValueController*> values;
	refused->GetValues(values, false);
	// A failed read leaves no half-read values behind.
	EXPECT_TRUE(values.empty());
	EXPECT_EQ(CreateObjectController(7), nullptr);
}

TEST(ObjectsArray, AdditionsAndRemovalsAreRecordedByVersion)
{
	auto array = MakeArray();
	auto unrecorded = MakeObject();
	auto none = MakeObject();
	// The version decides what happens: 0 refuses the object, -1 adds it without a record, and a
	// positive number adds it and records the addition.
	array->AddObject(none.Get(), 0);
	EXPECT_EQ(none->GetRefCount(), 1);
	EXPECT_EQ(array->FindObject(none->GetID()), nullptr);
	array->AddObject(unrecorded.Get(), -1);
	EXPECT_EQ(array->FindObject(unrecorded->GetID()), unrecorded.Get());
	EXPECT_EQ(array->GetAdded().GetCount(), 0);

	auto a = MakeObject(), b = MakeObject(), c = MakeObject();
	array->AddObject(a.Get(), 2);
	array->AddObject(b.Get(), 3);
	array->AddObject(c.Get(), 5);
	array->RemoveObject(b->GetID(), 6);
	EXPECT_EQ(array->fRemovedSeen, (std::vector<sLONG>{ b->GetID() }));
	// The keys of a removed object can still be looked up by its ID, until compaction forgets the
	// removal.
	EXPECT_FALSE(array->GetRemovedKeys(b->GetID()).empty());

	IDToVersionMap added, removed;
	array->GetChangesSince(6, added, removed);
	// Only changes later than the given version count, so the removal made at 6 is not reported to
	// a reader already at 6.
	EXPECT_TRUE(added.empty() && removed.empty());
	// b came and went after version 2: reported neither way.
	array->GetChangesSince(2, added, removed);
	EXPECT_EQ(IDs(added), (std::vector<sLONG>{ c->GetID() }));
	EXPECT_TRUE(removed.empty());
	added.clear();
	array->GetChangesSince(4, added, removed);
	EXPECT_EQ(IDs(added), (std::vector<sLONG>{ c->GetID() }));
	// A reader at 4 already knows b, added at 3, so it must be told of the removal at 6.
	EXPECT_EQ(IDs(removed), (std::vector<sLONG>{ b->GetID() }));

	// Compacting up to 6 forgets b entirely, keeps the live additions and a removal whose
	// addition is not on record.
	array->RemoveObject(unrecorded->GetID(), 7);
	array->Compact(7);
	// Of the three recorded additions, at 2, 3 and 5, only b's is dropped.
	EXPECT_EQ(array->GetAdded().GetCount(), 2);
	EXPECT_EQ(array->GetRemoved().GetCount(), 1);
	EXPECT_TRUE(array->GetRemovedKeys(b->GetID()).empty());
	EXPECT_FALSE(array->GetRemovedKeys(unrecorded->GetID()).empty());
	removed.clear();
	added.clear();
	array->GetChangesSince(0, added, removed);
	EXPECT_EQ(IDs(removed), (std::vector<sLONG>{ unrecorded->GetID() }));
}

TEST(ObjectsArray, EndedObjectsLeaveAtTheNextPurgeWithAPositiveVersion)
{
	auto array = MakeArray();
	auto a = MakeObject(), b = MakeObject();
	array->AddObject(a.Get(), 1);
	array->AddObject(b.Get(), 1);
	EXPECT_FALSE(array->Purge(2));
	a->SetEnded(true);
	a->SetEnded(true);
	// A non-positive version empties the list and removes nothing.
	EXPECT_TRUE(array->Purge(0));
	EXPECT_EQ(array->GetObjects().size(), 2u);
	EXPECT_FALSE(array->Purge(3));
	// The purge at version 0 took a off the list, so it has to be marked again to leave. b's mark
	// is withdrawn before the purge, so b stays.
	a->SetEnded(true);
	b->SetEnded(true);
	b->SetEnded(false);
	EXPECT_TRUE(array->Purge(4));
	EXPECT_EQ(array->GetObjects(), (std::vector<VObjectController*>{ b.Get() }));
	EXPECT_EQ(array->GetRemoved().GetCount(), 1);
}

TEST(ObjectsArray, TheArrayRecordAppendsToWhatTheReaderHolds)
{
	VRefPtr<VObjectsArrayController_Console> server(new VObjectsArrayController_Console, false);
	server->SetName(VString("_Moni_CO"));
	server->SetListKey(VString("Moni_X_Console_List_U"));
	server->AddMessage(1, VString("first"));
	server->AddMessage(3, VString("second"));
	std::vector<VValueController*> changed;
	EXPECT_TRUE(server->Update(100, changed, 1));
	// Two messages became two entries with three values each.
	EXPECT_EQ(changed.size(), 6u);
	// Update hands out its changed values with a reference each, which the caller must give back
	// before clearing the list.
	ValueControllerVisitor release{ ValueControllerVisitor::kReleaseValues };
	for (VValueController*& value : changed)
		release(value);
	changed.clear();
	Bytes bytes = WriteBytes([&](VStream& ioStream) { EXPECT_EQ(server->WriteToStream(&ioStream), VE_OK); });

	VRefPtr<VObjectsArrayController_Console> reader(new VObjectsArrayController_Console, false);
	VRefPtr<VObjectController> local(new VObjectController_Console(VTime::Now(), 2, VString("local")), false);
	// Added without a record, so the local entry raises the object count to 3 but leaves the
	// addition records at the server's 2.
	reader->AddObject(local.Get(), -1);
	EXPECT_EQ(ReadBytes(bytes, [&](VStream& ioStream) { return reader->ReadFromStream(&ioStream); }), VE_OK);
	EXPECT_EQ(reader->GetName().ToUTF8(), "_Moni_CO");
	EXPECT_EQ(reader->GetListKey().ToUTF8(), "Moni_X_Console_List_U");
	EXPECT_EQ(reader->GetID(), server->GetID());
	EXPECT_EQ(reader->GetObjects().size(), 3u);
	// The version records are the server's.
	EXPECT_EQ(reader->GetAdded().GetCount(), 2);
	// The console's entries never report again unless refreshed.
	EXPECT_FALSE(reader->Update(200, changed, 2));
	EXPECT_TRUE(changed.empty());
}

TEST(ObjectsArray, TheConsoleKeepsTheNewestEntries)
{
	VRefPtr<VObjectsArrayController_Console> console(new VObjectsArrayController_Console, false);
	std::vector<VValueController*> changed;
	for (size_t i = 0; i < VObjectsArrayController_Console::kMaxEntries + 5; ++i)
		console->AddMessage(1, VString(std::to_string(i)));
	console->AddMessage(2, VString("last"));
	// Messages wait here until Update turns them into entries, and the limit already applies to
	// them. Six more than the limit were added, so "0" to "5" are gone and "6" is the oldest.
	EXPECT_EQ(console->CountPendingMessages(), VObjectsArrayController_Console::kMaxEntries);
	EXPECT_TRUE(console->Update(10, changed, 1));
	ValueControllerVisitor release{ ValueControllerVisitor::kReleaseValues };
	for (VValueController*& value : changed)
		release(value);
	changed.clear();
	console->AddMessage(3, VString("newest"));
	EXPECT_TRUE(console->Update(20, changed, 2));
	std::vector<VObjectController*> entries = console->GetObjects();
	ASSERT_EQ(entries.size(), VObjectsArrayController_Console::kMaxEntries);
	VString text;
	VRefPtr<VValueController> newest(entries.back()->FindValueByKind(VValueController_ConsoleProxy::kKindMessage), false);
	EXPECT_EQ(newest->GetString(text).ToUTF8(), "newest");
	VRefPtr<VValueController> oldest(entries.front()->FindValueByKind(VValueController_ConsoleProxy::kKindMessage), false);
	// The entry for "newest" pushed out "6", which leaves "7" at the front.
	EXPECT_EQ(oldest->GetString(text).ToUTF8(), "7");
	// Only the new entry's three values changed.
	EXPECT_EQ(changed.size(), 3u);
	for (VValueController*& value : changed)
		release(value);
}

TEST(ObjectController, ParentsAndLinksThatWouldHoldEachOtherAreRefused)
{
	auto array = MakeArray();
	auto a = MakeObject(), b = MakeObject(), c = MakeObject();
	for (auto* object : { a.Get(), b.Get(), c.Get() })
		array->AddObject(object, 1);
	a->SetParent(b.Get(), false);
	b->SetParent(c.Get(), false);
	// Taken after the two valid links, so that an equal count later proves the refused parent left
	// no reference behind.
	sLONG held = a->GetRefCount();
	// c under a would close a -> b -> c -> a.
	c->SetParentID(a->GetID());
	EXPECT_EQ(c->GetParent(), nullptr);
	EXPECT_EQ(a->GetRefCount(), held);
	c->SetParent(c.Get(), false); // a group root stays possible
	EXPECT_TRUE(c->IsOwnParent());

	VRefPtr<TestValue> first(new TestValue(VString("First")), false);
	VRefPtr<TestValue> second(new TestValue(VString("Second")), false);
	first->LinkTo(second.Get());
	sLONG count = first->GetRefCount();
	second->LinkTo(first.Get());
	// first already links to second, so the link back would make the two hold each other. It is
	// refused without taking a reference.
	EXPECT_EQ(second->GetLinkedValue(), nullptr);
	EXPECT_EQ(first->GetRefCount(), count);
	// Linked to the accumulator that links to itself: allowed.
	second->LinkTo(second.Get());
	first->LinkTo(second.Get());
	EXPECT_EQ(first->GetLinkedValue(), second.Get());
	first->DropLink();
}

// Shared objects and collections: changes only by the task that has their group in use,
// groups that new shared values join, and the lock held across tasks.

#include "TaskTestSupport.h"

#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VStorageLocker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using namespace ulmo;
using namespace ulmo::test;

TEST(VStorageLocker, ChangesOnlyInsideUse)
{
	VRefPtr<VJSONObject> object(VJSONObject::NewShared(), false);
	VRefPtr<VJSONArray> array(VJSONArray::NewShared(), false);
	EXPECT_FALSE(object->SetProperty(VString("a"), VJSONValue(Real(1))));
	EXPECT_FALSE(array->Push(VJSONValue(Real(1))));
	EXPECT_FALSE(array->Resize(3));
	EXPECT_TRUE(object->IsEmpty());
	EXPECT_TRUE(array->IsEmpty());

	object->Use();
	array->Use();
	EXPECT_TRUE(object->SetProperty(VString("a"), VJSONValue(Real(1))));
	EXPECT_TRUE(array->Push(VJSONValue(Real(1))));
	EXPECT_TRUE(object->EndUse());
	EXPECT_TRUE(array->EndUse());
	EXPECT_FALSE(array->EndUse()) << "one EndUse a Use";

	EXPECT_FALSE(object->RemoveProperty(VString("a")));
	EXPECT_FALSE(object->Clear());
	EXPECT_FALSE(array->Remove(0));
	EXPECT_FALSE(array->Clear());
	EXPECT_EQ(object->GetCount(), 1);
	EXPECT_EQ(array->GetCount(), 1u);
}

TEST(VStorageLocker, PlainValuesAndOtherGroupsAreRefused)
{
	VRefPtr<VJSONObject> shared(VJSONObject::NewShared(), false);
	VRefPtr<VJSONObject> plain(new VJSONObject, false);
	VRefPtr<VJSONObject> other(VJSONObject::NewShared(), false);
	VRefPtr<VJSONObject> otherChild(VJSONObject::NewShared(), false);
	other->Use();
	ASSERT_TRUE(other->SetProperty(VString("c"), VJSONValue(otherChild.Get())));
	other->EndUse();

	StJSONUse use(shared->GetStorage());
	EXPECT_FALSE(shared->SetProperty(VString("p"), VJSONValue(plain.Get())));
	EXPECT_FALSE(shared->SetProperty(VString("o"), VJSONValue(otherChild.Get()))) << "a member of another group";
	EXPECT_TRUE(shared->SetProperty(VString("s"), VJSONValue("text")));
	// A path makes its steps in the object's group.
	EXPECT_TRUE(shared->SetPropertyWithPath(VString("x.y"), VJSONValue(Real(2))));
	EXPECT_TRUE(shared->GetProperty(VString("x")).GetObject()->IsShared());
}

TEST(VStorageLocker, NewSharedValuesJoinTheGroup)
{
	VRefPtr<VJSONArray> group(VJSONArray::NewShared(), false);
	VRefPtr<VJSONObject> child(VJSONObject::NewShared(), false);
	EXPECT_TRUE(child->GetStorage()->IsUnAssigned());
	group->Use();
	ASSERT_TRUE(group->Push(VJSONValue(child.Get())));
	ASSERT_TRUE(group->Push(VJSONValue(child.Get()))) << "already of the group";
	// The child is changed under the group's lock, held here.
	EXPECT_TRUE(child->SetProperty(VString("a"), VJSONValue(Real(1))));
	group->EndUse();
	// A member answers for its group: same identifier, same state.
	EXPECT_EQ(child->GetStorage()->GetID(), group->GetStorage()->GetID());
	EXPECT_EQ(child->GetStorage()->IsUnAssigned(), group->GetStorage()->IsUnAssigned());
	EXPECT_FALSE(child->SetProperty(VString("b"), VJSONValue(Real(1))));

	// A child that its own process holds in use can't change group meanwhile.
	VRefPtr<VJSONObject> held(VJSONObject::NewShared(), false);
	held->Use();
	group->Use();
	EXPECT_FALSE(group->Push(VJSONValue(held.Get())));
	group->EndUse();
	EXPECT_TRUE(held->EndUse());
}

TEST(VStorageLocker, RootStorageKeepsItsMembersApart)
{
	VRefPtr<VJSONObject> storage(new VJSONObject, false);
	VRefPtr<VStorageLocker> root(new VStorageLocker(true), false);
	storage->SetStorage(root.Get());
	VRefPtr<VJSONObject> member(VJSONObject::NewShared(), false);
	storage->Use();
	ASSERT_TRUE(storage->SetProperty(VString("m"), VJSONValue(member.Get())));
	storage->EndUse();
	EXPECT_TRUE(root->IsRoot());
	EXPECT_NE(member->GetStorage()->GetID(), root->GetID());
	EXPECT_FALSE(member->GetStorage()->IsUnAssigned());
	// Its own group: in use without the storage's lock.
	member->Use();
	EXPECT_FALSE(root->IsInUse());
	EXPECT_TRUE(member->SetProperty(VString("a"), VJSONValue(Real(1))));
	member->EndUse();
}

// Two tasks push under Use: no element is lost, and neither changes the array outside it.
TEST(VStorageLocker, TasksTakeTurns)
{
	VRefPtr<VJSONArray> array(VJSONArray::NewShared(), false);
	constexpr int kTasks = 4, kRounds = 2000;
	std::atomic<int> refusedOutside{ 0 };
	std::vector<VRefPtr<VTask>> tasks;
	for (int t = 0; t < kTasks; ++t) {
		tasks.push_back(StartTask(eTaskStylePreemptive, [&](VTask*) {
			for (int i = 0; i < kRounds; ++i) {
				if (!array->Push(VJSONValue(Real(i))))
					++refusedOutside;
				StJSONUse use(array->GetStorage());
				array->Push(VJSONValue(Real(i)));
			}
			return 0;
		}));
	}
	for (auto& task : tasks)
		ASSERT_TRUE(task->WaitForDeath(kLongWait * 3));
	EXPECT_EQ(refusedOutside.load(), kTasks * kRounds);
	EXPECT_EQ(array->GetCount(), VSize(kTasks * kRounds));
}

/*
 * Checks that VJSONCloner makes copies that are equal to their source but share no containers with
 * it. Plain trees come first, then graphs with shared parts and loops, then nesting past the
 * limit, and last objects with a native implementation. Sameness is judged by comparing the
 * pointers of objects and arrays, equality by DeepEqualTo. For native objects the cloner's option
 * decides whether the implementation is shared or asked to make the copy itself through
 * IJSON_Clone.
 */
#include "platform/base/VCompareOptions.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONCloner.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"

#include <gtest/gtest.h>

using namespace ulmo;

TEST(VJSONCloner, CopiesDeeplyAndIndependently)
{
	VJSONValue original;
	ASSERT_EQ(VJSONImporter::ParseUTF8(R"({"a":[1,{"b":"x"}],"c":{"d":null,"e":undefined},"f":"2020-01-01"})", original, JSON_IMPORT_DATES), VE_OK);
	// The class name is not part of the JSON text, so it is set by hand to see that it is copied
	// too.
	original.GetObject()->SetClassName("Thing");
	VJSONCloner cloner;
	VJSONValue copy;
	ASSERT_EQ(cloner.CloneObject(original.GetObject(), copy), VE_OK);
	VCompareOptions options;
	options.SetDiacritical(true);
	EXPECT_TRUE(copy.DeepEqualTo(original, options));
	EXPECT_NE(copy.GetObject(), original.GetObject());
	EXPECT_EQ(copy.GetObject()->getClassName(), VString("Thing"));
	// Checked below the top level as well, since a shallow copy would have a new object but the
	// same array.
	EXPECT_NE(copy.GetObject()->GetProperty("a").GetArray(), original.GetObject()->GetProperty("a").GetArray());
	// Changing the copy leaves the original alone.
	copy.GetObject()->GetProperty("a").GetArray()->GetNth(1).GetObject()->SetProperty("b", VJSONValue("changed"));
	EXPECT_EQ(original.GetObject()->GetPropertyWithPath("a").GetArray()->GetNth(1).GetObject()->GetProperty("b").GetString(), VString("x"));
	EXPECT_FALSE(copy.DeepEqualTo(original, options));
	// A null object clones to null; scalars to themselves.
	EXPECT_EQ(cloner.CloneObject(nullptr, copy), VE_OK);
	EXPECT_TRUE(copy.IsNull());
	EXPECT_EQ(cloner.CloneValue(VJSONValue("s"), copy), VE_OK);
	EXPECT_EQ(copy.GetString(), VString("s"));
}

TEST(VJSONCloner, SharedPartsAndLoopsAreCopiedOnce)
{
	VRefPtr<VJSONObject> root(new VJSONObject, false);
	VRefPtr<VJSONArray> shared(new VJSONArray, false);
	shared->Push(VJSONValue(1.0));
	root->SetProperty("x", VJSONValue(shared.Get()));
	root->SetProperty("y", VJSONValue(shared.Get()));
	root->SetProperty("self", VJSONValue(root.Get()));
	// Closes a second loop, through the array: root holds shared under "x" and "y", and shared
	// holds root at index 1. A cloner that only followed references would not come to an end here.
	shared->Push(VJSONValue(root.Get()));

	VJSONCloner cloner;
	VJSONValue copy;
	ASSERT_EQ(cloner.CloneObject(root.Get(), copy), VE_OK);
	VJSONObject* c = copy.GetObject();
	ASSERT_NE(c, root.Get());
	EXPECT_EQ(c->GetProperty("self").GetObject(), c); // the loop closes on the copy
	VJSONArray* cx = c->GetProperty("x").GetArray();
	EXPECT_EQ(cx, c->GetProperty("y").GetArray()); // one copy, reached twice
	EXPECT_NE(cx, shared.Get());
	EXPECT_EQ(cx->GetNth(1).GetObject(), c);

	// A second cloning with the same cloner makes new copies.
	VJSONValue again;
	// What was copied is remembered for one call only; otherwise this would hand back the first
	// copy.
	ASSERT_EQ(cloner.CloneObject(root.Get(), again), VE_OK);
	EXPECT_NE(again.GetObject(), c);

	// Break the loops so everything is freed.
	for (VJSONObject* o : { root.Get(), c, again.GetObject() }) {
		// "x" and "y" are the same array, so clearing it once cuts that loop; removing "self" cuts
		// the other. References left in a loop would keep the objects alive.
		o->GetProperty("x").GetArray()->Clear();
		o->RemoveProperty("self");
	}
}

TEST(VJSONCloner, DepthLimit)
{
	StErrorContextInstaller errors(false); // the refusals push errors: they stay in the test
	VRefPtr<VJSONArray> root(new VJSONArray, false);
	VRefPtr<VJSONArray> level = root;
	// Gives kJSONMaxDepth + 2 arrays counting root, past the limit.
	for (int i = 0; i < kJSONMaxDepth + 1; ++i) {
		VRefPtr<VJSONArray> next(new VJSONArray, false);
		level->Push(VJSONValue(next.Get()));
		level = next;
	}
	VJSONCloner cloner;
	// Starts as a number to show that a refused cloning resets the result instead of leaving the
	// old value.
	VJSONValue copy(1.0);
	EXPECT_EQ(cloner.CloneArray(root.Get(), copy), VE_JSON_TOO_DEEP);
	EXPECT_TRUE(copy.IsUndefined());
}

namespace {

// Counts how many times it was copied through IJSON_Clone, so a test can tell a copy made here
// from a shared implementation.
class CountedImpl : public IJSONObject {
public:
	explicit CountedImpl(int inGeneration)
		: fGeneration(inGeneration)
	{}
	int fGeneration;

	JSONImplStatus IJSON_Clone(const VJSONObject& inObject, VJSONCloner& inCloner, VJSONValue& outValue, VError& outError) const override
	{
		// The error code set here must reach the caller of the cloner unchanged, so the test picks
		// one that has nothing to do with cloning limits.
		if (inObject.HasProperty("refuse")) {
			outError = VE_VALUE_CANNOT_BE_SERIALIZED;
			return JSON_IMPL_ERROR;
		}
		VRefPtr<CountedImpl> impl(new CountedImpl(fGeneration + 1), false);
		VRefPtr<VJSONObject> copy(new VJSONObject(impl.Get()), false);
		// Properties are copied through the cloner that made the call, so the objects below are
		// cloned as part of the same operation. The result is set only once this has succeeded.
		outError = inObject.CloneProperties(inCloner, *copy);
		if (outError != VE_OK)
			return JSON_IMPL_ERROR;
		outValue.SetObject(copy.Get());
		return JSON_IMPL_OK;
	}
};

} // namespace

TEST(VJSONCloner, NativeObjects)
{
	VRefPtr<CountedImpl> impl(new CountedImpl(1), false);
	VRefPtr<VJSONObject> native(new VJSONObject(impl.Get()), false);
	native->SetProperty("inner", VJSONValue(VRefPtr<VJSONObject>(new VJSONObject, false).Get()));

	// By default the copy shares the implementation.
	VJSONValue shared;
	ASSERT_EQ(VJSONCloner().CloneObject(native.Get(), shared), VE_OK);
	// The implementation is the same pointer, yet the object around it and its properties are new.
	EXPECT_EQ(shared.GetObject()->GetImplementation(), impl.Get());
	EXPECT_NE(shared.GetObject()->GetProperty("inner").GetObject(), native->GetProperty("inner").GetObject());

	// With the option, the implementation makes the copy.
	VJSONValue made;
	ASSERT_EQ(VJSONCloner(JSON_CLONER_CALL_IMPLEMENTATIONS).CloneObject(native.Get(), made), VE_OK);
	auto* madeImpl = dynamic_cast<CountedImpl*>(made.GetObject()->GetImplementation());
	ASSERT_NE(madeImpl, nullptr);
	// 1 + 1: IJSON_Clone ran exactly once for this object.
	EXPECT_EQ(madeImpl->fGeneration, 2);
	EXPECT_TRUE(made.GetObject()->GetProperty("inner").IsObject());
	EXPECT_NE(made.GetObject()->GetProperty("inner").GetObject(), native->GetProperty("inner").GetObject());

	// Its failure is the cloning's failure, nested or not.
	native->SetProperty("refuse", VJSONValue(true));
	VRefPtr<VJSONArray> holder(new VJSONArray, false);
	holder->Push(VJSONValue(native.Get()));
	VJSONValue failed(1.0);
	// The refusing object sits inside an array, so its error has to travel up through the array's
	// cloning, and the partly made array is dropped for undefined.
	EXPECT_EQ(VJSONCloner(JSON_CLONER_CALL_IMPLEMENTATIONS).CloneArray(holder.Get(), failed), VE_VALUE_CANNOT_BE_SERIALIZED);
	EXPECT_TRUE(failed.IsUndefined());
}

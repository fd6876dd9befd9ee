// The entity actions on a process variable holding an entity object: the states from its
// "$$isFirst" and "$$isLast" properties, the navigation touching the properties its owner
// watches, and nothing done for a variable that holds no object.

#include "forms/actions/EntityActions.h"
#include "forms/actions/VQzUIState.h"

#include "app/MethodDatabase.h"
#include "language/datasources/VDataSource_variable.h"
#include "app/ProgramEntry.h"
#include "language/interpreter/calcblock.h"
#include "platform/base/VJSONObject.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ulmo;

namespace {

// Each test runs in a live language context: SetUp executes a method "Make" that gives the
// variable "entity" an object and "plain" the number 3, and the action strings then name these
// variables in their parameters.
class EntityActions : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(StartRuntime());
		fHost.AddMethodText("Make", "entity:=object_create(\"$$isFirst\";boolean_true;\"$$isLast\";boolean_false;\"$$next\";0)\rplain:=3");
		fHost.BecomeHost();
		fContext = fHost.GetTestContext();
		ASSERT_TRUE(fContext);
		// The frame has to be current before "Make" runs. TearDown swaps the previous one back
		// while this frame still exists, since the context would otherwise keep a pointer to a
		// destroyed frame.
		fFrame = std::make_unique<calcblock>(fContext, nullptr);
		fPrevious = fContext->SwapCurrentFrame(fFrame.get());
		ASSERT_EQ(fContext->ExecuteMethodByName(VString("Make"), -1, nullptr, nullptr, nullptr, 0, 0), 0);
	}
	void TearDown() override
	{
		if (fContext)
			fContext->SwapCurrentFrame(fPrevious);
		fHost.StopBeingHost();
	}
	// The flags an entity action's state gets.
	uLONG StateOf(const char* inAction)
	{
		// A new state carries 33, so that number coming back means the action left it alone. The
		// update returns false for handled and unhandled actions alike.
		VQzActionUIState state{ VString(inAction) };
		EXPECT_FALSE(UpdateEntityActionState(state, fContext));
		return state.GetUIState().GetFlags();
	}

	MethodDatabase fHost;
	VDBLanguageContext* fContext = nullptr;
	std::unique_ptr<calcblock> fFrame;
	calcblock* fPrevious = nullptr;
};

} // namespace

TEST_F(EntityActions, StatesFromTheEntity)
{
	// The flags add up: 1 visible, 4 enabled, 32 undetermined. An enabled answer is 1 + 4 = 5, a
	// disabled one is 1, and an unanswered state stays at 1 + 32 = 33.
	EXPECT_EQ(StateOf("NextEntity?value=entity"), 5u) << "$$isLast false: enabled";
	EXPECT_EQ(StateOf("LastEntity?value=entity"), 5u);
	EXPECT_EQ(StateOf("PreviousEntity?value=entity"), 1u) << "$$isFirst true: disabled";
	EXPECT_EQ(StateOf("SaveEntity?value=entity"), 5u);
	// The variable may be named by "index" as well as by "value".
	EXPECT_EQ(StateOf("DropEntity?index=entity"), 5u);
	EXPECT_EQ(StateOf("copy?value=entity"), 33u) << "no entity action: untouched";
	EXPECT_EQ(StateOf("NextEntity?value=plain"), 33u) << "no object: untouched";
	EXPECT_EQ(StateOf("NextEntity"), 33u);
}

TEST_F(EntityActions, NavigationTouchesTheWatchedProperty)
{
	auto nextStamp = [this] {
		// The name is length-prefixed: 6, then the six letters of "entity".
		const uBYTE name[] = { 6, 'e', 'n', 't', 'i', 't', 'y' };
		VRefPtr<VDataSource_variable> source(new VDataSource_variable(fContext, 1, name, 4), false);
		VJSONValue value;
		(void)source->GetJSONValue(value);
		// Without an object the stamp reads 0 both times, so a failed lookup fails the comparison
		// below instead of passing it.
		return value.GetObject() ? value.GetObject()->GetProperty(VString("$$next")).GetStamp() : 0u;
	};
	const uLONG before = nextStamp();
	EXPECT_TRUE(ExecuteEntityAction(VString("NextEntity?value=entity"), fContext));
	EXPECT_NE(nextStamp(), before) << "the owner sees $$next touched";
	EXPECT_TRUE(ExecuteEntityAction(VString("ReloadEntity?value=entity"), fContext));
	// Saving and dropping return false even on the variable that holds the object, although their
	// states are enabled.
	EXPECT_FALSE(ExecuteEntityAction(VString("SaveEntity?value=entity"), fContext));
	EXPECT_FALSE(ExecuteEntityAction(VString("DropEntity?value=entity"), fContext));
	EXPECT_FALSE(ExecuteEntityAction(VString("NextEntity?value=plain"), fContext));
	EXPECT_FALSE(ExecuteEntityAction(VString("NextEntityX?value=entity"), fContext)) << "the name compares exactly";
}

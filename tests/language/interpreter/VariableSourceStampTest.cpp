// A variable source's stamp is its variable's change counter: it moves when a method writes
// the variable a new value, when the source notes a change and when its lock bit changes; it
// stays while nothing writes. The lock bit is set and cleared with the value kept.

#include "InterpretedHarness.h"

#include "forms/datasources/VDataSource_variable.h"
#include "language/objects/VQzPointer.h"
#include "language/values/LanguageConversions.h"

using namespace ulmo;

namespace {

class VariableSourceStampTest : public InterpretedTest {};

} // namespace

TEST_F(VariableSourceStampTest, TheStampFollowsTheVariablesChanges)
{
	ASSERT_EQ(Run("vCount:=1"), 0);
	const uBYTE name[] = { 6, 'v', 'C', 'o', 'u', 'n', 't' };
	VRefPtr<VDataSource_variable> source(new VDataSource_variable(fContext.Get(), kPointerProcess, name, VDataSource::kConvert), false);
	const uint32_t first = source->GetStamp();
	EXPECT_NE(first, 0u);
	EXPECT_EQ(source->GetStamp(), first) << "nothing wrote it";
	ASSERT_EQ(Run("vCount:=2"), 0);
	const uint32_t second = source->GetStamp();
	EXPECT_NE(second, first);
	source->NotifyChanged();
	EXPECT_NE(source->GetStamp(), second) << "a noted change counts";
	// The lock bit: set and cleared with the value kept; the counter moves with the bit.
	EXPECT_FALSE(source->GetStateFlag());
	const uint32_t beforeLock = source->GetStamp();
	source->SetStateFlag(true);
	EXPECT_TRUE(source->GetStateFlag());
	EXPECT_NE(source->GetStamp(), beforeLock);
	ASSERT_EQ(Run("vSeen:=vCount"), 0);
	EXPECT_EQ(Variable(fInterpreted->GetScopeVariables(1, 0), "vSeen"), "2") << "the value stays";
	source->SetStateFlag(false);
	EXPECT_FALSE(source->GetStateFlag());

	const uBYTE missing[] = { 3, 'v', 'N', 'o' };
	VRefPtr<VDataSource_variable> none(new VDataSource_variable(fContext.Get(), kPointerProcess, missing, VDataSource::kConvert), false);
	EXPECT_EQ(none->GetStamp(), 0u);
	EXPECT_FALSE(none->GetStateFlag());
	none->SetStateFlag(true);
	EXPECT_FALSE(none->GetStateFlag()) << "nothing is made";
	VRefPtr<VDataSource_variable> loose(new VDataSource_variable(nullptr, kPointerProcess, name, VDataSource::kConvert), false);
	EXPECT_EQ(loose->GetStamp(), 0u);
}

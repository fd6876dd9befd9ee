// The database's named internal commands, and the structure generator it enters only for a
// structure opener.

#include "DatabaseObjectFixture.h"

#include "language/commands/StructureCommands.h"
#include "platform/base/VValueBag.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

// Registers handlers by name in the fixture's database and looks them up again, then registers the
// structure generator with and without its two conditions: the extra property structure_opener and
// an installed language service. A test sets these conditions before it calls
// RegisterStructureGenerator, because the outcome shows in what FindInternalCommand answers
// afterwards and not in the returned value, which is true in all cases here.
class InternalCommandsTest : public dbotest::StructureFixture {};

void OtherHandler(CommandCallBlock&) {}

TEST_F(InternalCommandsTest, HandlersAreFoundByNameAndRemovedByNull)
{
	VString name("C_TEST");
	EXPECT_EQ(fDatabase->FindInternalCommand(name), nullptr);
	fDatabase->RegisterInternalCommand(name, &OtherHandler);
	EXPECT_EQ(fDatabase->FindInternalCommand(name), &OtherHandler);
	// Names are compared with their case: the handler under "C_TEST" is not found as "c_test".
	EXPECT_EQ(fDatabase->FindInternalCommand(VString("c_test")), nullptr);
	fDatabase->RegisterInternalCommand(name, nullptr);
	EXPECT_EQ(fDatabase->FindInternalCommand(name), nullptr);
	fDatabase->RegisterInternalCommand(VString("C_UNKNOWN"), nullptr);
	EXPECT_EQ(fDatabase->FindInternalCommand(VString("C_UNKNOWN")), nullptr);
}

TEST_F(InternalCommandsTest, TheStructureGeneratorIsEnteredForAStructureOpenerOnly)
{
	VString generator("$GENERATE STRUCTURE FROM DATA");
	StServiceInstaller<IStructureOpenerCommands> language(StructureOpenerCommandsSlot(), &VLanguageStructureOpenerCommands::Get());
	EXPECT_TRUE(fDatabase->RegisterStructureGenerator());
	// True above means that nothing failed, not that a command was entered.
	EXPECT_EQ(fDatabase->FindInternalCommand(generator), nullptr);

	VRefPtr<VValueBag> bag(new VValueBag, false);
	bag->SetBool("structure_opener", true);
	ASSERT_EQ(fDatabase->SetExtraProperties(bag.Get()), VE_OK);
	EXPECT_TRUE(fDatabase->RegisterStructureGenerator());
	EXPECT_EQ(fDatabase->FindInternalCommand(generator), &GenerateStructureFromDataCommand);
}

TEST_F(InternalCommandsTest, WithoutTheLanguageAStructureOpenerEntersNoGenerator)
{
	// A null service stands for the missing language, so the property set below is not enough by
	// itself.
	StServiceInstaller<IStructureOpenerCommands> none(StructureOpenerCommandsSlot(), nullptr);
	VRefPtr<VValueBag> bag(new VValueBag, false);
	bag->SetBool("structure_opener", true);
	ASSERT_EQ(fDatabase->SetExtraProperties(bag.Get()), VE_OK);
	EXPECT_TRUE(fDatabase->RegisterStructureGenerator());
	EXPECT_EQ(fDatabase->FindInternalCommand(VString("$GENERATE STRUCTURE FROM DATA")), nullptr);
}

} // namespace

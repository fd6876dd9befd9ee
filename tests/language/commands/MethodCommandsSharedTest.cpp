// What the method commands share: the design locks one command holds (each asked for once,
// refused while another holder has it, all given back with the holder), attribute objects
// read into a method's record, and the indentation of exported method lines.

#include "database/application/MethodListEntry.h"
#include "database/application/VQzDatabase.h"
#include "language/commands/MethodCommandsInternal.h"
#include "language/commands/MethodText.h"
#include "database/application/VCodeDescriptor.h"
#include "language/registry/VMethodPath.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "runtime/locks/VQzUserLockManager.h"

#include <gtest/gtest.h>

#include <string>

using namespace ulmo;

namespace {

class MethodCommandsLocks : public ::testing::Test {
protected:
	MethodCommandsLocks()
		: fDatabase(nullptr)
	{}

	// Counts the objects locked in the database by all holders together, not by one. The cast is
	// unchecked: it holds only while this database's manager is a VQzUserLockManager_local.
	size_t Held() { return static_cast<VQzUserLockManager_local*>(fDatabase.GetUserLockManager())->CountLockedObjects(); }

	VQzDatabase fDatabase;
};

TEST_F(MethodCommandsLocks, EachLockIsAskedOnceAndGivenBackWithTheHolder)
{
	{
		// The inner block ends the life of both holders, so the count after it shows what their
		// destruction gives back.
		VMethodResourcesUserLock holder(&fDatabase, 0);
		ASSERT_TRUE(holder.LockProjectMethodList());
		VQzUserLock* first = holder.GetProjectMethodListLock();
		EXPECT_TRUE(holder.LockProjectMethodList());
		EXPECT_EQ(holder.GetProjectMethodListLock(), first) << "the held lock serves again";
		EXPECT_TRUE(holder.LockDatabaseSettings());
		EXPECT_TRUE(holder.LockGroupManager());
		VRefPtr<VCodeDescriptor> method(new VProjectMethodDesc(&fDatabase, VString("m"), 7), false);
		EXPECT_TRUE(holder.LockMethod(method.Get()));
		// Method list, settings, group manager and method make four; asking for the list a second
		// time adds nothing.
		EXPECT_EQ(Held(), 4u);

		VMethodResourcesUserLock other(&fDatabase, 0);
		EXPECT_FALSE(other.LockProjectMethodList()) << "held by the first holder";
		EXPECT_FALSE(other.LockMethod(method.Get()));
		EXPECT_EQ(other.GetProjectMethodListLock(), nullptr);
		// The list is not empty but holds one null pointer, so this covers a null entry rather
		// than an empty list.
		std::vector<VCodeDescriptor*> none = { nullptr };
		EXPECT_FALSE(other.LockMethods(none)) << "nothing with code to lock";
	}
	EXPECT_EQ(Held(), 0u);
	VMethodResourcesUserLock again(&fDatabase, 0);
	EXPECT_TRUE(again.LockProjectMethodList());
}

TEST_F(MethodCommandsLocks, PathsTakeTheLocksTheirNewCodeNeeds)
{
	// One holder serves all five calls and keeps what earlier paths took, so the count at the end
	// is for the whole sequence.
	VMethodResourcesUserLock holder(&fDatabase, 0);
	VRefPtr<VCodeDescriptor> method(new VProjectMethodDesc(&fDatabase, VString("m"), 0), false);
	VMethodPath path;
	EXPECT_FALSE(LockResourcesForPath(path, method.Get(), holder)) << "no kind";
	path.SetProjectMethod(VString("m"));
	EXPECT_FALSE(LockResourcesForPath(path, nullptr, holder));
	EXPECT_TRUE(LockResourcesForPath(path, method.Get(), holder));
	EXPECT_NE(holder.GetProjectMethodListLock(), nullptr);
	path.SetDatabaseMethod(VString("onStartup"));
	EXPECT_TRUE(LockResourcesForPath(path, method.Get(), holder));
	path.SetProjectForm(VString("F"));
	EXPECT_FALSE(LockResourcesForPath(path, method.Get(), holder)) << "no project form list";
	EXPECT_EQ(Held(), 2u);
}

TEST_F(MethodCommandsLocks, AttributeObjectsChangeOnlyWhatTheyNameAndMay)
{
	// Every row starts from the same record, 1 1 0 2 1 3 1, which the empty object must leave as
	// it is. Turning SOAP off clears WSDL too, even when the same object sets WSDL true, in either
	// key order; scope none also takes table 3 back to 0.
	struct Case {
		const char* fJSON;
		const char* fFlags; // SOAP, WSDL, shared, preemptive, scope, table, parenthesised after
	} cases[] = {
		{ "{}", "1 1 0 2 1 3 1" },
		{ "{\"publishedWsdl\":true,\"publishedSoap\":false}", "0 0 0 2 1 3 1" },
		{ "{\"publishedSoap\":false,\"publishedWsdl\":true}", "0 0 0 2 1 3 1" },
		{ "{\"shared\":true,\"preemptive\":\"incapable\"}", "1 1 1 1 1 3 1" },
		{ "{\"preemptive\":\"sometimes\",\"shared\":\"yes\"}", "1 1 0 2 1 3 1" },
		{ "{\"publishedQzMobile\":{\"scope\":\"none\"}}", "1 1 0 2 0 0 1" },
		{ "{\"publishedQzMobile\":{\"scope\":\"sideways\"}}", "1 1 0 2 1 3 1" },
		{ "{\"publishedQzMobile\":{\"scope\":\"table\",\"table\":\"Nowhere\"}}", "1 1 0 2 1 3 1" },
	};
	for (const Case& c : cases) {
		MethodListEntry record;
		record.SetFlag(kEntrySoap, true);
		record.SetFlag(kEntryWsdl, true);
		record.fBytes[kEntryPreemptive] = kPreemptiveCapable;
		record.fBytes[kEntryMobileScope] = 1;
		record.SetMobileTable(3);
		record.SetFlag(kEntryParenthesised, true);
		VJSONValue value;
		ASSERT_EQ(VJSONImporter::ParseString(VString(c.fJSON), value), VE_OK);
		// Values that cannot be used, such as preemptive "sometimes" or an unknown table, are
		// skipped without an error: the status is 0 for every row.
		EXPECT_EQ(ReadMethodAttributesJSON(value.GetObject(), &fDatabase, record, true), 0);
		std::string flags = std::to_string(record.fBytes[kEntrySoap]) + " " + std::to_string(record.fBytes[kEntryWsdl]) + " " + std::to_string(record.fBytes[kEntryShared]) + " "
			+ std::to_string(record.fBytes[kEntryPreemptive]) + " " + std::to_string(record.fBytes[kEntryMobileScope]) + " " + std::to_string(record.GetMobileTable()) + " "
			+ std::to_string(record.fBytes[kEntryParenthesised]);
		EXPECT_EQ(flags, c.fFlags) << c.fJSON;
	}
	MethodListEntry record;
	EXPECT_EQ(ReadMethodAttributesJSON(nullptr, &fDatabase, record, false), kMethodStatusMissingArgument);
}

TEST(MethodTextIndentation, BlocksNestAndStrayClosersStayAtTheirLevel)
{
	// A row gives the kind, the level before the line, then the expected levels of the line and of
	// the next. Case of at level 1 sends the next line to 3; a branch there steps back to 2 and
	// keeps 3; End case returns to 1. End case at level 1 stays there instead of going to -1.
	struct Case {
		uint8_t fKind;
		int32_t fLevel, fLine, fNext;
	} cases[] = {
		{ 16, 0, 0, 1 }, // If
		{ 17, 1, 0, 1 }, // Else
		{ 18, 1, 0, 0 }, // End if
		{ 18, 0, 0, 0 }, // a stray End if
		{ 19, 1, 1, 3 }, // Case of
		{ 20, 3, 2, 3 }, // a branch
		{ 21, 3, 1, 1 }, // End case
		{ 21, 1, 1, 1 }, // End case without its two levels
		{ 1, 2, 2, 2 }, // a command
		{ 49, 0, 0, 1 }, // Use
		{ 50, 1, 0, 0 },
	};
	for (const Case& c : cases) {
		// No row expects -1, so an output the call leaves unset fails the check.
		int32_t line = -1, next = -1;
		GetLineIndentation(c.fKind, c.fLevel, line, next);
		EXPECT_EQ(line, c.fLine) << int(c.fKind) << " at " << c.fLevel;
		EXPECT_EQ(next, c.fNext) << int(c.fKind) << " at " << c.fLevel;
	}
}

} // namespace

// A menu item's method that the user may not run is refused the same way in the process and
// in a new process: error -9991 raised, nothing run, no process started.

#include "MethodDatabase.h"

#include "forms/menus/MenuItemExecution.h"
#include "forms/menus/VTreeMenuItem.h"
#include "database/application/VMethodInfo_resource.h"
#include "runtime/RuntimeHooks.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/errors/VErrorQz.h"

#include "platform/base/VErrorContext.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

struct NoGroupMembership : IGroupMembership {
	bool UserInGroup(int32_t) override { return false; }
	bool IsKnownGroup(int32_t) override { return true; }
};

} // namespace

TEST(MenuItemRefusalTest, AGuardedMethodIsRefusedWithTheSameErrorOnBothPaths)
{
	MethodDatabase host;
	VMethodInfo_resource* guarded = host.AddMethodText("Guarded", "<>vRan:=1\n");
	ASSERT_NE(guarded, nullptr);
	guarded->SetOwnerGroup(12);
	NoGroupMembership refuse;
	StServiceInstaller<IGroupMembership> groups(GroupMembershipSlot(), &refuse);
	// Without a language context the refusal stays on the task's error stack to be read here,
	// whatever an earlier test of the program installed.
	VNoLanguageContexts noLanguage;
	StServiceInstaller<IRuntimeLanguage> language(RuntimeLanguageSlot(), &noLanguage);
	for (sLONG newProcess : { 0, 1 }) {
		SCOPED_TRACE(newProcess);
		VErrorTaskContext::GetCurrent()->FlushErrors();
		VRefPtr<VTreeMenuItem> item(new VTreeMenuItem(VString("Run"), &host), false);
		item->SetMethodName(VString("Guarded"));
		item->SetStartNewProcess(newProcess);
		ExecuteMenuItem(item.Get());
		VErrorBase* last = VErrorTaskContext::GetCurrent()->GetContext()->GetLast();
		ASSERT_NE(last, nullptr);
		EXPECT_EQ(last->GetError(), MakeLanguageError(kErrorMethodAccessDenied));
	}
	VErrorTaskContext::GetCurrent()->FlushErrors();
}

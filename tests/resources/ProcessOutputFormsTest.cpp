// The output form each process loaded with the star of table_output_form_set: one record per
// process, replaced by the next load, none for a process that loaded none, and gone when its
// process ends.

#include "resources/CPseudoResManager.h"
#include "resources/ProcessOutputForms.h"
#include "runtime/tasks/ProcessSeams.h"

#include <gtest/gtest.h>

using namespace ulmo;

TEST(ProcessOutputForms, EachProcessKeepsItsLastLoadedForm)
{
	SetProcessOutputForm(7001, ProcessOutputForm{ 2, 15, VString("Listing") });
	SetProcessOutputForm(7002, ProcessOutputForm{ 3, -1, VString("Forms/Print.json") });
	SetProcessOutputForm(7001, ProcessOutputForm{ 2, 16, VString("Summary") });
	ProcessOutputForm form;
	ASSERT_TRUE(GetProcessOutputForm(7001, form));
	EXPECT_EQ(form.fTable, 2);
	EXPECT_EQ(form.fFormID, 16);
	EXPECT_EQ(GetProcessOutputFormName(7001), VString("Summary"));
	EXPECT_EQ(GetProcessOutputFormName(7002), VString("Forms/Print.json"));
	EXPECT_FALSE(GetProcessOutputForm(7003, form));
	EXPECT_TRUE(GetProcessOutputFormName(7003).IsEmpty());
}

TEST(ProcessOutputForms, RecordGoesWhenItsProcessEnds)
{
	(void)CreateResourceManager(); // its listener forgets what an ended process registered
	SetProcessOutputForm(7004, ProcessOutputForm{ 2, 15, VString("Listing") });
	SetProcessOutputForm(7005, ProcessOutputForm{ 2, 16, VString("Summary") });
	ProcessEndListenersSlot().Get().ProcessEnded(7004);
	ProcessOutputForm form;
	EXPECT_FALSE(GetProcessOutputForm(7004, form));
	EXPECT_EQ(GetProcessOutputFormName(7005), VString("Summary"));
	ForgetProcessOutputForm(7005);
	EXPECT_FALSE(GetProcessOutputForm(7005, form));
}

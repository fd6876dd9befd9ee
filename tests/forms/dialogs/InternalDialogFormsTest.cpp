// The internal-dialog database's forms: the shipped JSON forms are found by name beside its
// stored list (FindFormInfo), an absent name answers nothing and opens no dialog (its
// controller never called), and a name that could leave the dialogs' folder is refused.

#include "database/application/VQzDatabase_dialqz.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/dialogs/IQzDialogDelegate.h"
#include "forms/dialogs/ShippedDialogForms.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/lists/VFormServices_resource.h"
#include "resources/VResourceChain.h"

#include "platform/base/VErrorContext.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

struct CountingDelegate : IQzDialogDelegate {
	int fCalls = 0;
	void OnDialogCreated(VQzDialog*) override { ++fCalls; }
	void OnDialogDestroyed(VQzDialog*) override { ++fCalls; }
};

class InternalDialogFormsTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VRefPtr<VResourceChain> chain(new VResourceChain, false);
		fDialogs = NewDialogDatabase(chain.Get(), nullptr);
		ASSERT_TRUE(fDialogs);
	}
	void TearDown() override
	{
		fDialogs.reset();
		VErrorTaskContext::GetCurrent()->GetContext()->Flush();
	}

	VFormServices_resource fServices;
	StServiceInstaller<IFormServices> fInstalled{ FormServicesSlot(), &fServices };
	std::unique_ptr<VQzDatabase_dialqz> fDialogs;
};

} // namespace

TEST_F(InternalDialogFormsTest, TheDialogDatabaseFindsItsShippedForms)
{
	for (const char* name : { "attention", "doconfirm", "Ask2", "CreateLinkedRecord" }) {
		VFormInfo form;
		ASSERT_TRUE(fDialogs->FindFormInfo(nullptr, VString(name), form)) << name;
		ASSERT_NE(form.GetJSONForm(), nullptr) << name;
	}
	// The stored list holds none of them: the chain has no forms.
	ASSERT_GE(fDialogs->GetFormList().size(), 4u);
	EXPECT_EQ(fDialogs->GetFormList()[0], 0);
}

TEST_F(InternalDialogFormsTest, AnAbsentOrEscapingNameFindsNothing)
{
	for (const char* name : { "NoSuchDialog", "../dialogs/attention", "/etc/passwd", ".attention", "" }) {
		VFormInfo form;
		EXPECT_FALSE(fDialogs->FindFormInfo(nullptr, VString(name), form)) << name;
		EXPECT_FALSE(FindShippedDialogForm(fDialogs.get(), VString(name), form)) << name;
	}
}

TEST_F(InternalDialogFormsTest, OpeningAnAbsentFormCallsNoController)
{
	CountingDelegate delegate;
	EXPECT_EQ(OpenInternalDialog(fDialogs.get(), VString("NoSuchDialog"), &delegate, true), nullptr);
	EXPECT_EQ(OpenInternalDialog(fDialogs.get(), VString("NoSuchDialog"), &delegate, false), nullptr);
	EXPECT_EQ(OpenInternalDialog(nullptr, VString("attention"), &delegate, true), nullptr);
	EXPECT_EQ(OpenInternalDialogInContext(nullptr, VString("attention"), &delegate, true), nullptr);
	EXPECT_EQ(delegate.fCalls, 0);
}

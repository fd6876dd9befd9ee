// The texts of the design-lock dialog: a key's text formatted with the request, then with the
// holder, so that either may name what it knows; headless, a refusal reaches the alert sink,
// and without a sink it prints those texts, not the keys.

#include "runtime/dialogs/Alerts.h"
#include "runtime/dialogs/LockDialogs.h"

#include <gtest/gtest.h>

using namespace ulmo;

TEST(LockDialogs, TheMessageNamesTheObjectFromTheRequestAndTheProcessFromTheHolder)
{
	VRefPtr<VValueBag> request(new VValueBag, false);
	request->SetString("object_name", VString("Invoices"));
	VRefPtr<VValueBag> holder(new VValueBag, false);
	holder->SetString("task_name", VString("Editor A"));
	// The request's own name comes first: a holder naming another object changes nothing.
	holder->SetString("object_name", VString("Other"));
	const VString key("{object_name} is held by {task_name}");
	EXPECT_EQ(FormatLockMessage(key, *request, holder.Get()).ToUTF8(), "Invoices is held by Editor A");
	// Without a holder its placeholders stay.
	EXPECT_EQ(FormatLockMessage(key, *request, nullptr).ToUTF8(), "Invoices is held by {task_name}");
}

TEST(LockDialogs, HeadlessARefusalIsToldOnceAndNothingIsGranted)
{
	std::vector<std::string> alerts;
	AlertSink previous = SetAlertSink([&](const AlertRecord& inAlert) { alerts.push_back(inAlert.fMessageKey.ToUTF8()); });
	VRefPtr<VValueBag> request(new VValueBag, false);
	int retries = 0;
	const bool granted = LockDialogsSlot().GetFallback().RunLockDialog(*request, nullptr, VString("LOCKED_CS_Method"), VString(), true, true, [&](VRefPtr<VValueBag>&) { return ++retries > 0; });
	SetAlertSink(previous);
	EXPECT_FALSE(granted);
	EXPECT_EQ(retries, 0) << "no one can ask for a retry";
	EXPECT_EQ(alerts, std::vector<std::string>{ "LOCKED_CS_Method" });
}

TEST(LockDialogs, HeadlessWithoutASinkTheRefusalPrintsItsTexts)
{
	AlertSink previous = SetAlertSink(AlertSink());
	VRefPtr<VValueBag> request(new VValueBag, false);
	request->SetString("object_name", VString("Invoices"));
	VRefPtr<VValueBag> holder(new VValueBag, false);
	holder->SetString("task_name", VString("Editor A"));
	testing::internal::CaptureStderr();
	(void)LockDialogsSlot().GetFallback().RunLockDialog(*request, holder.Get(), VString("{object_name} is held by {task_name}."), VString("Wait for {task_name}."), false, false, LockRetry());
	const std::string printed = testing::internal::GetCapturedStderr();
	SetAlertSink(previous);
	EXPECT_EQ(printed, "alert: Invoices is held by Editor A. Wait for Editor A.\n");
}

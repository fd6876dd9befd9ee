// The internal-dialog database's forms: the shipped JSON forms are found by name beside its
// stored list (FindFormInfo), a damaged stored form gives way to the shipped one, an absent
// name answers nothing and opens no dialog (its controller never called), and a name that
// could leave the dialogs' folder is refused.

#include "database/application/VQzDatabase_dialqz.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/descriptions/VJSONForm.h"
#include "forms/dialogs/IQzDialogDelegate.h"
#include "forms/dialogs/ShippedDialogForms.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/lists/VFormServices_resource.h"
#include "resources/VResourceChain.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VJSONObject.h"
#include "platform/emulation/MacResourceFork.h"
#include "platform/emulation/MacResources.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

// Checks how a dialog's name leads to a form, from the database's stored list or from the shipped
// JSON files. A form info with a JSON form came from a shipped file, one without it from the
// stored list, and the tests tell the sources apart by that. The fixture's database stands on an
// empty resource chain, while the damaged-form test builds its own chain over a temporary resource
// file. CountingDelegate shows whether a failed opening reached its controller.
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
		// With nothing in the chain there are no stored forms, so a form found through this
		// database is a shipped one.
		VRefPtr<VResourceChain> chain(new VResourceChain, false);
		fDialogs = NewDialogDatabase(chain.Get(), nullptr);
		ASSERT_TRUE(fDialogs);
	}
	void TearDown() override
	{
		// The database goes before the flush, so errors raised while it is destroyed are dropped
		// too.
		fDialogs.reset();
		VErrorTaskContext::GetCurrent()->GetContext()->Flush();
	}

	VFormServices_resource fServices;
	// Declared after fServices, so the services outlive their installation in the slot.
	StServiceInstaller<IFormServices> fInstalled{ FormServicesSlot(), &fServices };
	std::unique_ptr<VQzDatabase_dialqz> fDialogs;
};

} // namespace

TEST_F(InternalDialogFormsTest, TheDialogDatabaseFindsItsShippedForms)
{
	for (const char* name : { "attention", "doconfirm", "Ask2", "daccord", "NoIconQuickAlert", "areyousur", "os_request", "s_mess", "CreateLinkedRecord", "FileDialog", "PassBootList", "PassBootNoList" }) {
		// A new info for each name, so a JSON form found for one name cannot pass for the next.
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
	// "../dialogs/attention" leads back to a form that does exist, so it must be refused for the
	// shape of the name and not for a missing file.
	for (const char* name : { "NoSuchDialog", "../dialogs/attention", "/etc/passwd", ".attention", "" }) {
		VFormInfo form;
		EXPECT_FALSE(fDialogs->FindFormInfo(nullptr, VString(name), form)) << name;
		EXPECT_FALSE(FindShippedDialogForm(fDialogs.get(), VString(name), form)) << name;
	}
}

// A damaged stored form under a dialog's name: the stored list names it, the dialog takes its
// shipped form.
TEST_F(InternalDialogFormsTest, ADamagedStoredFormFallsBackToTheShippedOne)
{
	MacResourceFork fork;
	MacResourceRecord damaged;
	damaged.fType = MakeOsType("FOQz");
	damaged.fID = 5;
	damaged.fNamed = true;
	damaged.fName = "attention";
	damaged.SetData({ 'j', 'u', 'n', 'k' });
	fork.fResources.push_back(damaged);
	std::vector<uint8_t> bytes;
	ASSERT_EQ(WriteMacResourceFork(fork, bytes), noErr);
	const std::string path = (std::filesystem::temp_directory_path() / ("qz_damaged_dialogs_" + std::to_string(::getpid()))).string();
	// The temporary stream closes at the end of this statement, so the bytes are on disk before
	// OpenResFile reads them.
	std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
	unsigned char pascal[256] = {};
	// A Pascal string holds its length in the first byte, then the characters: "/tmp/x" becomes 6
	// and six characters. The buffer therefore has room for a path of at most 255 bytes.
	pascal[0] = uint8_t(path.size());
	std::memcpy(pascal + 1, path.data(), path.size());
	const ResFileRefNum file = OpenResFile(pascal);
	ASSERT_GT(file, 0);
	{
		// The inner scope destroys the database, the forms and the chain before CloseResFile
		// closes the file they were read from.
		VRefPtr<VResourceChain> chain(new VResourceChain, false);
		chain->AddResFile(file, false);
		std::unique_ptr<VQzDatabase_dialqz> dialogs = NewDialogDatabase(chain.Get(), nullptr);
		ASSERT_TRUE(dialogs);
		VFormInfo stored;
		// The lookup goes by name and succeeds although the data is junk; the damage shows only
		// when the layout is loaded.
		ASSERT_TRUE(dialogs->FindFormInfo(nullptr, VString("attention"), stored));
		EXPECT_EQ(stored.GetJSONForm(), nullptr) << "the stored form wins the list";
		VFormInfo form;
		ASSERT_TRUE(FindInternalDialogForm(dialogs.get(), VString("attention"), false, form));
		EXPECT_NE(form.GetJSONForm(), nullptr) << "its layout does not load: the shipped form";
		chain->RemoveResFile(file);
	}
	CloseResFile(file);
	std::remove(path.c_str());
}

TEST_F(InternalDialogFormsTest, OpeningAnAbsentFormCallsNoController)
{
	CountingDelegate delegate;
	EXPECT_EQ(OpenInternalDialog(fDialogs.get(), VString("NoSuchDialog"), &delegate, true), nullptr);
	EXPECT_EQ(OpenInternalDialog(fDialogs.get(), VString("NoSuchDialog"), &delegate, false), nullptr);
	// "attention" is a shipped form, so the missing database alone makes this opening fail.
	EXPECT_EQ(OpenInternalDialog(nullptr, VString("attention"), &delegate, true), nullptr);
	EXPECT_EQ(OpenInternalDialogInContext(nullptr, VString("attention"), &delegate, true), nullptr);
	// Both callbacks raise the same counter, so zero means that neither creation nor destruction
	// was reported.
	EXPECT_EQ(delegate.fCalls, 0);
}

// A shipped form is read from its file once and shared by every lookup until the file
// changes; a file gone finds nothing.
TEST_F(InternalDialogFormsTest, AShippedFormIsReadAgainOnlyWhenItsFileChanges)
{
	const std::filesystem::path share = std::filesystem::temp_directory_path() / ("qz_shipped_dialogs_" + std::to_string(::getpid()));
	std::filesystem::create_directories(share / "dialogs");
	const std::filesystem::path file = share / "dialogs" / "Probe.json";
	// Opening the stream truncates the file, so each write replaces the whole form.
	auto write = [&](int inWidth) {
		std::ofstream(file) << R"({"width": )" << inWidth << R"(, "pages": [{"objects": {"t": {"type": "text", "text": "x", "left": 0, "top": 0, "width": 20, "height": 20}}}]})";
	};
	auto width = [](const VFormInfo& inForm) { return inForm.GetJSONForm()->GetDescription()->GetProperty(VString("width")).GetNumber(); };
	const char* previous = ::getenv("QZ_SHARE_DIR");
	// Copied before setenv, which may invalidate the text getenv returned. Afterwards the pointer
	// serves only to tell an unset variable from an empty one.
	const std::string kept = previous ? previous : "";
	::setenv("QZ_SHARE_DIR", share.c_str(), 1);

	write(200);
	VFormInfo first, second, changed, gone;
	ASSERT_TRUE(FindShippedDialogForm(fDialogs.get(), VString("Probe"), first));
	ASSERT_TRUE(FindShippedDialogForm(fDialogs.get(), VString("Probe"), second));
	// Compares addresses: both lookups must hold the same description object, not merely equal
	// ones.
	EXPECT_EQ(first.GetJSONForm()->GetDescription(), second.GetJSONForm()->GetDescription()) << "read once";
	EXPECT_NE(first.GetJSONForm(), second.GetJSONForm()) << "each lookup its own form over the description";
	// The new width has one digit more than 200, so the file's size differs even if both writes
	// get the same timestamp.
	write(3000);
	ASSERT_TRUE(FindShippedDialogForm(fDialogs.get(), VString("Probe"), changed));
	EXPECT_EQ(width(changed), 3000);
	// The changed file must give a new description; altering the shared one would turn this width
	// into 3000 as well.
	EXPECT_EQ(width(first), 200) << "a form given out keeps what it was read as";
	std::filesystem::remove(file);
	// The description read earlier must not answer for a file that is gone.
	EXPECT_FALSE(FindShippedDialogForm(fDialogs.get(), VString("Probe"), gone));
	std::ofstream(file, std::ios::trunc) << "{ not json";
	EXPECT_FALSE(FindShippedDialogForm(fDialogs.get(), VString("Probe"), gone)) << "a damaged file is no form";

	// The variable belongs to the whole process, so it is put back for the tests that follow, or
	// removed if it was not set before.
	if (previous)
		::setenv("QZ_SHARE_DIR", kept.c_str(), 1);
	else
		::unsetenv("QZ_SHARE_DIR");
	std::filesystem::remove_all(share);
}

// The application's settings applied to the running program: every receiver holds what the
// settings say, the Unicode-mode change moves the source stamp, and the levels stay locked
// while the settings are applied.

#include "app/scheduler/VQzScheduler.h"
#include "app/scheduler/VSystemEventSource.h"
#include "database/application/VQzDatabase_application.h"
#include "database/application/VQzPreferences.h"
#include "database/application/VSettingsReceivers.h"
#include "runtime/locks/VQzUserLockManager.h"
#include "platform/base/VTask.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <sstream>
#include <string>

using namespace ulmo;

namespace {

// The element at the slash path, made when missing.
VValueBag* ElementAt(VValueBag& ioBag, const std::string& inPath)
{
	// Walks one step at a time, so "com.qz/database/misc" goes down three levels and makes only
	// those that are missing. Two calls with the same path therefore reach the same element, and
	// several values can be set in it one after the other.
	VValueBag* element = &ioBag;
	std::stringstream steps(inPath);
	std::string step;
	while (std::getline(steps, step, '/')) {
		VValueBag* next = element->GetUniqueElement(step.c_str());
		if (!next) {
			// The local reference ends with this block while the plain pointer is used further on,
			// so the element lives by the reference its parent bag holds. The caller gets a
			// borrowed pointer and must keep the root bag alive.
			VRefPtr<VValueBag> made(new VValueBag, false);
			element->AddElement(step.c_str(), made.Get());
			next = made.Get();
		}
		element = next;
	}
	return element;
}

std::string LongAt(const VValueBag* inBag, const char* inPath, const char* inName)
{
	// Gives text rather than a number so that a missing bag, a missing element or a missing value
	// reads "absent" and can't be mistaken for a stored 0.
	const VValueBag* element = inBag ? inBag->GetUniqueElementByPath(VString(inPath)) : nullptr;
	sLONG value = 0;
	return element && element->GetLong(inName, value) ? std::to_string(value) : "absent";
}

class DatabaseSettingsTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		// What the receivers recorded and which receivers are installed are process-wide, so both
		// are put back before the test. The database itself is already there: its member
		// initializer runs before SetUp.
		GetSettingsReceiversStandIn().Reset();
		ResetSettingsReceivers();
		// The scheduler is process-wide too. One that is already installed is used as it is, and
		// fOwnScheduler remembers whether TearDown has one to remove.
		if (!VQzScheduler::Get()) {
			fEvents.Adopt(new VHeadlessEventSource);
			ASSERT_TRUE(VQzScheduler::InstallMainTaskScheduler(fEvents.Get()));
			fOwnScheduler = true;
		}
	}
	void TearDown() override
	{
		// The database goes first, while the receivers and the scheduler it was applied to are
		// still in place.
		fDatabase.reset();
		ResetSettingsReceivers();
		if (fOwnScheduler)
			VQzScheduler::RemoveMainTaskScheduler();
	}

	void SetLevel(VSettingsLevels::ELevel inLevel, VValueBag* inBag) { fDatabase->GetSettingsLevels().SetLevel(inLevel, inBag, nullptr); }

	VRefPtr<VHeadlessEventSource> fEvents;
	bool fOwnScheduler = false;
	std::unique_ptr<VQzDatabase_application_impl> fDatabase = std::make_unique<VQzDatabase_application_impl>(nullptr, false, false);
};

// Fills the structure level with one value for each receiver, overrides one of them at the user
// level, applies once, and compares what every receiver holds. The values differ from the defaults
// where they can, so that a receiver that was skipped shows up.
TEST_F(DatabaseSettingsTest, EveryReceiverHoldsWhatTheSettingsSay)
{
	VRefPtr<VValueBag> structure(new VValueBag, false);
	ElementAt(*structure, "com.qz/server/network/client_server")->SetLong("connections_timeout", 5);
	ElementAt(*structure, "com.qz/server/network/client_server")->SetBool("auto_register_clients", true);
	ElementAt(*structure, "com.qz/interface/misc")->SetBool("prevent_drop_not_coming_from_qz", true);
	ElementAt(*structure, "com.qz/interface/misc")->SetBool("fields_enterable_in_dialogs", false);
	// This key is stored the other way round from its cached flag: grouped true becomes
	// fRadioButtonsNotGroupedByName false. With the two true and two false values around it, the
	// five cached flags read "11000".
	ElementAt(*structure, "com.qz/interface/misc")->SetBool("radio_buttons_grouped_by_name", true);
	ElementAt(*structure, "com.qz/database/misc")->SetBool("period_and_commas_in_numerics", false);
	// Command and shift together are expected as modifiers 768 beside key code 65, hence "65/768".
	// The cancel shortcut below has only alt, expected as 2048, and the accept shortcut is not set
	// at all, so its key code must read 0.
	VValueBag* subform = ElementAt(*structure, "com.qz/interface/shortcuts/add_subform");
	subform->SetLong("key_code", 65);
	subform->SetBool("command", true);
	subform->SetBool("shift", true);
	ElementAt(*structure, "com.qz/interface/shortcuts/cancel_input_form")->SetBool("alt", true);
	ElementAt(*structure, "com.qz/interface/user")->SetBool("flush_window", false);
	// The suffix makes these seconds: 20 * 1000 = 20000 ms. A bare number counts as minutes, which
	// the next test covers.
	ElementAt(*structure, "com.qz/database/cache")->SetString("flush_buffer_delay", VString("20s"));
	// Ticks 5, max 8 and min 2 units of 256: the single user's; the client's is a preset.
	ElementAt(*structure, "com.qz/database/cpu_priority")->SetLong("for_mono", 5 | 8 << 8 | 2 << 16);
	// The two keys hold different values so that the expected timing can come only from for_mono:
	// 5 ticks, 8 * 256 = 2048 at most and 2 * 256 = 512 at least.
	ElementAt(*structure, "com.qz/database/cpu_priority")->SetLong("for_remote", -1);
	ElementAt(*structure, "com.qz/database/intl")->SetLong("object_inversion", 2);
	ElementAt(*structure, "com.qz/sql/publication")->SetLong("port_number", 19813);
	ElementAt(*structure, "com.qz/interface/developper")->SetLong("design_acces", 3);
	ElementAt(*structure, "com.qz/web/standalone_server")->SetLong("port", 8080);
	VValueBag* table = ElementAt(*structure, "com.qz/server/ip_config/allow_deny_table");
	// The order of the rules counts. The receiver lists them as they were added, with "+" for an
	// allowed address and "-" for a denied one, so the expected text has the wildcard rule first.
	for (auto [address, allow] : { std::pair{ "10.0.0.*", true }, std::pair{ "10.0.0.9", false } }) {
		VRefPtr<VValueBag> rule(new VValueBag, false);
		rule->SetString("address", VString(address));
		rule->SetBool("allow", allow);
		table->AddElement("allow_deny", rule.Get());
	}
	SetLevel(VSettingsLevels::kStructure, structure.Get());
	// The user level wins over the structure's.
	VRefPtr<VValueBag> user(new VValueBag, false);
	// The structure says 5 minutes and the user level 7. The receiver must get 7 * 60 = 420
	// seconds, and the process-wide preferences must hold the merged 7, not the structure's 5.
	ElementAt(*user, "com.qz/server/network/client_server")->SetLong("connections_timeout", 7);
	SetLevel(VSettingsLevels::kStructureUser, user.Get());

	fDatabase->ApplyDatabaseSettings();
	VSettingsReceived received = GetSettingsReceiversStandIn().GetReceived();
	VSchedulerTiming timing = VQzScheduler::Get()->GetTimingSettings();
	// RetainSettings hands over a reference, and false makes the smart pointer take it without
	// adding another.
	VRefPtr<VValueBag> preferences(VQzPreferences::Get().RetainSettings(), false);
	const VQzDatabase::CachedSettings& cached = fDatabase->GetCachedSettings();
	std::string rules;
	for (const std::string& rule : received.fAllowDeny)
		rules += rule + " ";

	// Every held value is turned into text, so one loop can compare numbers, flags, lists and mere
	// presence, and a failure names its row.
	struct Case {
		const char* fWhat;
		std::string fHeld;
		std::string fExpected;
	} cases[] = {
		{ "design tools", LongAt(received.fDesignTools.Get(), "com.qz/database/intl", "object_inversion"), "2" },
		{ "formula editor", received.fFormulaEditor ? "given" : "none", "given" },
		{ "client time-out (s), the user level's minutes", std::to_string(received.fClientTimeout), "420" },
		{ "add-subform shortcut", std::to_string(fDatabase->GetFormShortcut(VQzDatabase::kAddSubform).fKeyCode) + "/" + std::to_string(fDatabase->GetFormShortcut(VQzDatabase::kAddSubform).fModifiers), "65/768" },
		{ "cancel shortcut", std::to_string(fDatabase->GetFormShortcut(VQzDatabase::kCancelInputForm).fModifiers), "2048" },
		{ "accept shortcut, absent", std::to_string(fDatabase->GetFormShortcut(VQzDatabase::kAcceptInputForm).fKeyCode), "0" },
		{ "security manager", LongAt(received.fSecurity.Get(), "com.qz/interface/developper", "design_acces"), "3" },
		{ "SQL publication", LongAt(received.fSqlPublication.Get(), "com.qz/sql/publication", "port_number"), "19813" },
		{ "progress window", received.fFlushWindowSet && !received.fFlushWindow ? "off" : "on", "off" },
		{ "cache flush delay (ms)", std::to_string(received.fCacheFlushDelay), "20000" },
		{ "cached flags", std::to_string(cached.fAutoRegisterClients) + std::to_string(cached.fPreventForeignDrop) + std::to_string(cached.fPeriodAndCommasInNumerics) + std::to_string(cached.fFieldsEnterableInDialogs) + std::to_string(cached.fRadioButtonsNotGroupedByName), "11000" },
		{ "scheduler (single user's)", std::to_string(timing.fTicksBetween) + "/" + std::to_string(timing.fMaxTime) + "/" + std::to_string(timing.fMinTime), "5/2048/512" },
		{ "object inversion", std::to_string(fDatabase->GetObjectInversion()), "2" },
		{ "web server", LongAt(received.fWeb.Get(), "com.qz/web/standalone_server", "port"), "8080" },
		{ "web services", received.fSoap ? "given" : "none", "given" },
		{ "allow/deny table", rules, "+10.0.0.* -10.0.0.9 " },
		{ "database's access rules", std::to_string(fDatabase->GetAccessRules().size()), "2" },
		{ "process-wide preferences", LongAt(preferences.Get(), "com.qz/server/network/client_server", "connections_timeout"), "7" },
		{ "preferences' database", VQzPreferences::Get().GetDatabase() == fDatabase.get() ? "this" : "other", "this" },
	};
	for (const Case& c : cases)
		EXPECT_EQ(c.fHeld, c.fExpected) << c.fWhat;

	// The preferences forget a database that goes.
	fDatabase.reset();
	EXPECT_EQ(VQzPreferences::Get().GetDatabase(), nullptr);
	// The settings go together with the pointer: a preferences object that kept the bag would go
	// on answering for a database that no longer exists.
	EXPECT_EQ(VRefPtr<VValueBag>(VQzPreferences::Get().RetainSettings(), false).Get(), nullptr);
}

// Each row fills a bag, applies it to a new database and checks what the receivers got. The rows
// cover absent keys, values that can't be used, and the two choices that depend on the network
// layer and on being a client.
TEST_F(DatabaseSettingsTest, DefaultsAndWhatIsLeftAlone)
{
	struct Case {
		const char* fWhat;
		std::function<void(VValueBag&)> fSettings;
		bool fRemote;
		std::function<bool()> fCheck;
	} cases[] = {
		{ "no settings: the keys' defaults", [](VValueBag&) {}, false, [this] {
			 // The checks run after the application, not when the table is built, so they read
			 // fresh values and, through this, the database of the current row.
			 VSettingsReceived r = GetSettingsReceiversStandIn().GetReceived();
			 // With no keys the time-out is 1 minute, so 60 seconds, and a flush delay of -1 means
			 // that none was given. fAllowDenySet tells an empty table that was delivered from a
			 // table that was never sent, which is what the legacy network row expects.
			 return r.fClientTimeout == 60 && r.fFlushWindow && r.fCacheFlushDelay == -1 && r.fAllowDenySet && r.fAllowDeny.empty() && fDatabase->GetCachedSettings() == VQzDatabase::CachedSettings() && fDatabase->GetObjectInversion() == 0; } },
		{ "a delay that is no number leaves the engine's", [](VValueBag& b) { ElementAt(b, "com.qz/database/cache")->SetString("flush_buffer_delay", VString("soon")); }, false, [] { return GetSettingsReceiversStandIn().GetReceived().fCacheFlushDelay == -1; } },
		{ "a delay in minutes", [](VValueBag& b) { ElementAt(b, "com.qz/database/cache")->SetString("flush_buffer_delay", VString("2")); }, false, [] { return GetSettingsReceiversStandIn().GetReceived().fCacheFlushDelay == 120000; } },
		{ "a negative time-out gives 0", [](VValueBag& b) { ElementAt(b, "com.qz/server/network/client_server")->SetLong("connections_timeout", -3); }, false, [] { return GetSettingsReceiversStandIn().GetReceived().fClientTimeout == 0; } },
		{ "the legacy network layer keeps its own table", [](VValueBag& b) { ElementAt(b, "com.qz/server/network/options")->SetBool("use_legacy_network_layer", true); }, false, [] { return !GetSettingsReceiversStandIn().GetReceived().fAllowDenySet; } },
		{ "a client takes the remote priorities", [](VValueBag& b) {
			 // The single user's value is set only as a decoy. A client must follow for_remote,
			 // where -1 selects preset 2; a database that read for_mono would get the timing of -3
			 // instead.
			 ElementAt(b, "com.qz/database/cpu_priority")->SetLong("for_mono", -3);
			 ElementAt(b, "com.qz/database/cpu_priority")->SetLong("for_remote", -1); },
			true, [] { return VQzScheduler::Get()->GetTimingSettings() == VQzScheduler::GetSchedulerPreset(2); } },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fWhat);
		// Without this a row could pass on what the row before it left in the receivers, for
		// instance the -1 of an untouched flush delay.
		GetSettingsReceiversStandIn().Reset();
		// A new database for each row starts with default cached settings and a source stamp of 0,
		// and fRemote decides whether it is a client.
		fDatabase = std::make_unique<VQzDatabase_application_impl>(nullptr, false, c.fRemote);
		VRefPtr<VValueBag> settings(new VValueBag, false);
		c.fSettings(*settings);
		SetLevel(VSettingsLevels::kStructure, settings.Get());
		fDatabase->ApplyDatabaseSettings();
		EXPECT_TRUE(c.fCheck());
		EXPECT_EQ(fDatabase->GetSourceCodeStamp(), 0) << "the Unicode mode did not change";
	}
}

// The setting is compared with the mode in force, not with the setting applied last. Mode true and
// setting false differ at both applications, so the stamp goes 0, 1, 2. Once the mode is false as
// well, the third application leaves it at 2.
TEST_F(DatabaseSettingsTest, AnotherUnicodeModeMovesTheSourceStampAtEveryApplication)
{
	VRefPtr<VValueBag> settings(new VValueBag, false);
	ElementAt(*settings, "com.qz/database/misc")->SetBool("unicode_mode", false);
	SetLevel(VSettingsLevels::kStructure, settings.Get());
	ASSERT_TRUE(fDatabase->IsUnicodeMode());
	fDatabase->ApplyDatabaseSettings();
	EXPECT_EQ(fDatabase->GetSourceCodeStamp(), 1);
	EXPECT_TRUE(fDatabase->IsUnicodeMode()) << "the mode itself changes at the next open";
	fDatabase->ApplyDatabaseSettings();
	EXPECT_EQ(fDatabase->GetSourceCodeStamp(), 2);
	fDatabase->SetUnicodeMode(false);
	fDatabase->ApplyDatabaseSettings();
	EXPECT_EQ(fDatabase->GetSourceCodeStamp(), 2) << "in step: no change";
}

// Stands in for the design tools and the web server: the first starts a writer of the
// settings in another thread, the last one looks whether it got through.
class WriterDuringApplication : public IDesignToolsSettings, public IWebSettings {
public:
	explicit WriterDuringApplication(std::function<void()> inWrite)
		: fWrite(std::move(inWrite))
	{}

	void SetDesignToolsSettings(const VValueBag*) override
	{
		// The task is preemptive so that it runs beside the thread that applies the settings. That
		// thread does not wait here: it goes on to the other receivers while the writer tries to
		// get in.
		fWriter = VRefPtr<VTask>(new VTask(0, eTaskStylePreemptive, [this](VTask*) {
			// Raised before the write, since the write itself is expected to block. It tells
			// ApplyWebSettings that the writer has got as far as the call.
			fAboutToWrite = true;
			fWrite();
			fWritten = true;
			return 0;
		}),
			false);
		fWriter->Run();
	}
	void ApplyWebSettings(const VValueBag*) override
	{
		// Without this wait the result would be worthless: a writer whose thread had not started
		// yet would look like one that was held back.
		while (!fAboutToWrite)
			VTask::YieldNow();
		// Time for a writer that does not wait to finish.
		VTask::Sleep(100);
		// A snapshot taken while the application still runs. fWritten itself turns true later,
		// when the levels are free again.
		fWrittenDuringApplication = fWritten.load();
	}
	void ReadSoapSettings(const VValueBag*) override {}

	std::function<void()> fWrite;
	VRefPtr<VTask> fWriter;
	std::atomic<bool> fAboutToWrite{ false };
	std::atomic<bool> fWritten{ false };
	// Starts true so that the test fails if ApplyWebSettings is never reached. The two flags above
	// are atomic because two threads use them; this one is written and read by the applying
	// thread.
	bool fWrittenDuringApplication = true;
};

TEST_F(DatabaseSettingsTest, AWriterWaitsUntilTheSettingsAreApplied)
{
	VRefPtr<VValueBag> first(new VValueBag, false);
	ElementAt(*first, "com.qz/server/network/client_server")->SetLong("connections_timeout", 2);
	SetLevel(VSettingsLevels::kStructure, first.Get());
	VRefPtr<VValueBag> second(new VValueBag, false);
	ElementAt(*second, "com.qz/server/network/client_server")->SetLong("connections_timeout", 9);
	WriterDuringApplication writer([&] { SetLevel(VSettingsLevels::kStructure, second.Get()); });
	VSettingsReceivers receivers = GetSettingsReceivers();
	receivers.fDesignTools = &writer;
	receivers.fWeb = &writer;
	InstallSettingsReceivers(receivers);

	fDatabase->ApplyDatabaseSettings();
	ASSERT_TRUE(writer.fWriter);
	// The writer's function refers to locals of this test, so the task must have ended before they
	// go. The wait also makes sure that the write is complete before the level is read below.
	ASSERT_TRUE(writer.fWriter->WaitForDeath(20000));
	EXPECT_FALSE(writer.fWrittenDuringApplication);
	EXPECT_TRUE(writer.fWritten);
	// 2 minutes from the first bag give 2 * 60 = 120 seconds. A writer that got through early
	// could have led to 9 * 60 = 540.
	EXPECT_EQ(GetSettingsReceiversStandIn().GetReceived().fClientTimeout, 120) << "the values from before the write";
	EXPECT_EQ(fDatabase->GetSettingsLevels().GetLong("com.qz/server/network/client_server", "connections_timeout", 1), 9);
}

} // namespace

TEST_F(DatabaseSettingsTest, SettingsForEditNeedTheSettingsLock)
{
	VRefPtr<VValueBag> structure(new VValueBag, false);
	VRefPtr<VValueBag> user(new VValueBag, false);
	SetLevel(VSettingsLevels::kStructure, structure.Get());
	SetLevel(VSettingsLevels::kStructureUser, user.Get());
	VQzUserLockManager* locks = fDatabase->GetUserLockManager();
	ASSERT_NE(locks, nullptr);
	// Each ForEdit call below takes the lock as proof that the caller may edit. The right lock
	// opens both the structure and the user level.
	VRefPtr<VQzUserLock> settingsLock(locks->LockDatabaseSettings(0, nullptr), false);
	ASSERT_TRUE(settingsLock);
	VRefPtr<VValueBag> edited(fDatabase->GetStructureSettingsForEdit(settingsLock.Get()), false);
	// The very bag that was set comes back, not a copy, so edits made through it change the level
	// itself.
	EXPECT_EQ(edited.Get(), structure.Get());
	VRefPtr<VValueBag> editedUser(fDatabase->GetUserSettingsForEdit(settingsLock.Get()), false);
	EXPECT_EQ(editedUser.Get(), user.Get());
	EXPECT_EQ(VRefPtr<VValueBag>(fDatabase->GetDataUserSettingsForEdit(settingsLock.Get()), false).Get(), nullptr) << "no data file level";

	// A valid lock on the same database but on another object. It is refused although the settings
	// lock is still held, because only the lock that is passed in counts.
	VRefPtr<VQzUserLock> otherLock(locks->LockDatabaseMethodList(0, nullptr), false);
	ASSERT_TRUE(otherLock);
	EXPECT_EQ(VRefPtr<VValueBag>(fDatabase->GetStructureSettingsForEdit(otherLock.Get()), false).Get(), nullptr) << "another lock";
	EXPECT_EQ(VRefPtr<VValueBag>(fDatabase->GetStructureSettingsForEdit(nullptr), false).Get(), nullptr) << "no lock";
}

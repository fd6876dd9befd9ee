// The web settings' rules, the log settings' texts and the loading from the database's settings.

#include "platform/base/VValueBag.h"
#include "web/processes/VWebUsers.h"
#include "web/server/VWebLogBackupSettings.h"
#include "web/server/VWebSettings.h"
#include "web/server/WebFolderPaths.h"
#include "web/server/WebSettingsKeys.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

// Gives each test a settings object of its own, reset before and after, so that values marked as
// set by a command in one test cannot hold back a load in another.
class WebSettings : public ::testing::Test {
protected:
	void SetUp() override { fSettings.ResetAll(); }
	void TearDown() override { fSettings.ResetAll(); }

	// Database settings holding one attribute of the standalone family.
	static VRefPtr<VValueBag> With(std::initializer_list<std::tuple<const char*, const char*, const char*>> inValues)
	{
		// Values are written as text, numbers and booleans included, and the loaders under test
		// turn them into their types. The false below selects the local family.
		VRefPtr<VValueBag> bag(new VValueBag, false);
		for (const auto& [element, name, value] : inValues)
			websettings::WriteString(bag.Get(), false, element, name, VString(value));
		return bag;
	}

	// An instance apart from the process-wide VWebSettings::Get(), which the generic user test has
	// to reset on its own.
	VWebSettings fSettings;
};

TEST_F(WebSettings, SettersClampAsTheRulesSay)
{
	// The setter and the getter are separate functions, so that a row can set one value and check
	// its effect on another, as with the processes that lower the sessions.
	struct Case {
		const char* fWhat;
		std::function<void(VWebSettings&)> fSet;
		std::function<sLONG(const VWebSettings&)> fGet;
		sLONG fExpected;
	};
	// Out-of-range input is handled per value. Processes are clamped to 10 and 32000, so 5 gives
	// 10. Port 70000 is ignored and leaves 8080, while port 0 goes back to 80. A time-out of 0 is
	// replaced by 28800 for sessions but kept for processes, and -1 is kept for sessions. Sessions
	// and processes pull each other down. The remote port row packs both ports into one number,
	// 8008081, to show that setting one leaves the other alone.
	const Case cases[] = {
		{ "processes 5", [](VWebSettings& s) { s.SetMaxConcurrentProcesses(5); }, [](const VWebSettings& s) { return s.GetMaxConcurrentProcesses(); }, 10 },
		{ "processes 40000", [](VWebSettings& s) { s.SetMaxConcurrentProcesses(40000); }, [](const VWebSettings& s) { return s.GetMaxConcurrentProcesses(); }, 32000 },
		{ "processes 50 lower the sessions", [](VWebSettings& s) { s.SetMaxConcurrentProcesses(50); }, [](const VWebSettings& s) { return s.GetMaxSessions(); }, 50 },
		{ "sessions 0", [](VWebSettings& s) { s.SetMaxSessions(0); }, [](const VWebSettings& s) { return s.GetMaxSessions(); }, 100 },
		{ "sessions 20 lower the processes", [](VWebSettings& s) { s.SetMaxSessions(20); }, [](const VWebSettings& s) { return s.GetMaxConcurrentProcesses(); }, 20 },
		{ "level 10", [](VWebSettings& s) { s.SetHTTPCompressionLevel(10); }, [](const VWebSettings& s) { return s.GetHTTPCompressionLevel(); }, 1 },
		{ "level -1", [](VWebSettings& s) { s.SetHTTPCompressionLevel(-1); }, [](const VWebSettings& s) { return s.GetHTTPCompressionLevel(); }, -1 },
		{ "level 0", [](VWebSettings& s) { s.SetHTTPCompressionLevel(0); }, [](const VWebSettings& s) { return s.GetHTTPCompressionLevel(); }, 0 },
		{ "max size below the threshold", [](VWebSettings& s) { s.SetHTTPCompressionMaxSize(512); }, [](const VWebSettings& s) { return s.GetHTTPCompressionMaxSize(); }, 2048 },
		{ "session time-out 0", [](VWebSettings& s) { s.SetInactiveSessionTimeout(0, false); }, [](const VWebSettings& s) { return s.GetInactiveSessionTimeout(); }, 28800 },
		{ "session time-out -1", [](VWebSettings& s) { s.SetInactiveSessionTimeout(-1, false); }, [](const VWebSettings& s) { return s.GetInactiveSessionTimeout(); }, -1 },
		{ "process time-out 0", [](VWebSettings& s) { s.SetInactiveProcessTimeout(0, false); }, [](const VWebSettings& s) { return s.GetInactiveProcessTimeout(); }, 0 },
		{ "process time-out -7", [](VWebSettings& s) { s.SetInactiveProcessTimeout(-7, false); }, [](const VWebSettings& s) { return s.GetInactiveProcessTimeout(); }, 28800 },
		{ "port -5", [](VWebSettings& s) { s.SetPortID(-5, false); }, [](const VWebSettings& s) { return s.GetPortID(); }, 80 },
		{ "port 70000", [](VWebSettings& s) { s.SetPortID(8080, false); s.SetPortID(70000, false); }, [](const VWebSettings& s) { return s.GetPortID(); }, 8080 },
		{ "port 0", [](VWebSettings& s) { s.SetPortID(8080, false); s.SetPortID(0, false); }, [](const VWebSettings& s) { return s.GetPortID(); }, 80 },
		{ "remote port apart", [](VWebSettings& s) { s.SetPortID(8081, true); }, [](const VWebSettings& s) { return s.GetPortID(false) * 100000 + s.GetPortID(true); }, 80 * 100000 + 8081 },
		{ "request size 1000", [](VWebSettings& s) { s.SetMaxRequestSize(1000, false); }, [](const VWebSettings& s) { return s.GetMaxRequestSize(); }, 102400 },
	};
	for (const Case& c : cases) {
		// A new object per row keeps one row's value from reaching the next. The rows for ports
		// 70000 and 0 therefore set 8080 themselves, to have a value other than the default to
		// start from.
		VWebSettings settings;
		c.fSet(settings);
		EXPECT_EQ(c.fGet(settings), c.fExpected) << c.fWhat;
	}
	VWebSettings cookies;
	// An empty name is not stored; the default cookie name comes back.
	cookies.SetSessionCookieName(VString());
	EXPECT_EQ(cookies.GetSessionCookieName().ToUTF8(), "QzSID");
}

TEST_F(WebSettings, WhatACommandSetSurvivesReloadsUntilResetAll)
{
	// The second argument marks the value as set by a command. Without that mark the load below
	// would replace it with the stored one.
	fSettings.SetInactiveProcessTimeout(60 * 60, true);
	fSettings.SetMaxRequestSize(500000, true);
	// The home page setter takes no such flag, yet its value must also survive
	// LoadRootAndHomePage.
	fSettings.SetHomePage(VString("start.html"));
	// The stored time-out is in minutes: 10 would load as 600 seconds, so the 3600 checked below
	// can only be the command's value.
	VRefPtr<VValueBag> stored = With({ { "options/web_processes", "timeout_for_inactives", "10" }, { "configuration/hosts", "x", "y" } });
	// The third argument is the maximum request size to load, which must not replace the 500000
	// set above.
	fSettings.LoadFromDatabaseSettings(stored.Get(), nullptr, 200000);
	fSettings.LoadRootAndHomePage(stored.Get(), nullptr, VString("/db/"));
	EXPECT_EQ(fSettings.GetInactiveProcessTimeout(), 3600);
	EXPECT_EQ(fSettings.GetMaxRequestSize(), 500000);
	EXPECT_EQ(fSettings.GetHomePage().ToUTF8(), "start.html");
	// A later command still sets them.
	fSettings.SetInactiveProcessTimeout(120, true);
	// The mark holds back loads, not commands, so a second command replaces the first.
	EXPECT_EQ(fSettings.GetInactiveProcessTimeout(), 120);

	// After the reset the same load takes effect: 10 minutes give 600 seconds and the request size
	// becomes 200000.
	fSettings.ResetAll();
	fSettings.LoadFromDatabaseSettings(stored.Get(), nullptr, 200000);
	EXPECT_EQ(fSettings.GetInactiveProcessTimeout(), 600);
	EXPECT_EQ(fSettings.GetMaxRequestSize(), 200000);
}

TEST_F(WebSettings, LoadsTheStandaloneFamilyWithItsDefaults)
{
	VRefPtr<VValueBag> empty(new VValueBag, false);
	fSettings.LoadFromDatabaseSettings(empty.Get(), nullptr, 1000);
	EXPECT_EQ(fSettings.GetMaxRequestSize(), 102400) << "an 'rmax' of 1000";
	// The default is kept in kilobytes and handed out in bytes: 524288 times 1024 is 536870912,
	// which still fits a signed 32-bit value.
	EXPECT_EQ(fSettings.GetCacheMaxSize(), 524288 * 1024);
	EXPECT_EQ(fSettings.GetCachedObjectMaxSize(), 512 * 1024);
	// The default of 480 minutes is given in seconds, 28800.
	EXPECT_EQ(fSettings.GetInactiveProcessTimeout(), 480 * 60);
	EXPECT_EQ(fSettings.GetCharacterSet(), VTC_UTF_8);
	EXPECT_EQ(fSettings.GetSessionCookieName().ToUTF8(), "QzSID");
	EXPECT_EQ(fSettings.GetWebPasswordKind(), 0);
	EXPECT_FALSE(fSettings.GetAutomaticVariablesManagement());

	// Some values lie below their minimum on purpose: one keep-alive request is raised to 3, and 4
	// concurrent processes to 10.
	VRefPtr<VValueBag> stored = With({
		{ "options/web_passwords", "kind", "1" },
		{ "options/keep_alive", "requests_number", "1" },
		{ "misc", "automatic_variables_management", "true" },
		{ "misc", "remove_slash", "true" },
		{ "options/text_conversion", "standard_set", "ISO-8859-1" },
		{ "options/web_processes", "max_concurrent", "4" },
		{ "options/web_processes", "pool_min", "8" },
	});
	// The remote family is not read by a local database.
	websettings::WriteString(stored.Get(), true, "options/web_passwords", "kind", VString("2"));
	fSettings.LoadFromDatabaseSettings(stored.Get());
	EXPECT_EQ(fSettings.GetWebPasswordKind(), 1);
	EXPECT_EQ(fSettings.GetKeepAliveMaxRequests(), 3) << "at least 3";
	EXPECT_TRUE(fSettings.GetAutomaticVariablesManagement());
	EXPECT_TRUE(fSettings.GetRemoveSlash());
	// Checks that the stored set replaced UTF-8, without tying the test to the number of the other
	// set.
	EXPECT_NE(fSettings.GetCharacterSet(), VTC_UTF_8);
	EXPECT_EQ(fSettings.GetMaxConcurrentProcesses(), 10);
	// The pool maximum is 10, equal to the raised process limit, and the stored pool minimum of 8
	// fits below it and stays.
	EXPECT_EQ(fSettings.GetPoolMaximum(), 10);
	EXPECT_EQ(fSettings.GetPoolMinimum(), 8);

	// Values of the default level count when the settings lack them.
	VRefPtr<VValueBag> defaults = With({ { "options/web_passwords", "kind", "2" } });
	// The object still holds kind 1 from the load before. The empty settings must not keep it,
	// since the default level holds 2.
	fSettings.LoadFromDatabaseSettings(empty.Get(), defaults.Get());
	EXPECT_EQ(fSettings.GetWebPasswordKind(), 2);
}

TEST_F(WebSettings, GenericWebUserIsTheGuestUnlessAUserIsStored)
{
	EXPECT_EQ(fSettings.GetGenericWebUser(), kWebGuestUserNumber);
	// A stored 0 counts as no user, so the result is the same as with nothing stored.
	VRefPtr<VValueBag> zero = With({ { "options/web_passwords", "generic_web_user", "0" } });
	fSettings.LoadFromDatabaseSettings(zero.Get());
	EXPECT_EQ(fSettings.GetGenericWebUser(), kWebGuestUserNumber);
	VRefPtr<VValueBag> seven = With({ { "options/web_passwords", "generic_web_user", "7" } });
	fSettings.LoadFromDatabaseSettings(seven.Get());
	EXPECT_EQ(fSettings.GetGenericWebUser(), 7);

	// The process-wide settings give the token: never null, the guest's for 0 and for a user
	// no host database has (none is open here).
	VWebSettings::Get().ResetAll();
	VRefPtr<VSecurityToken> guest(VWebUsers::Get().RetainWebUserToken(), false);
	// A null token has to stop the test here, because the next line dereferences it.
	ASSERT_TRUE(guest);
	EXPECT_EQ(guest->GetUserID(), kWebGuestUserNumber);
	// The setter accepts the number 7 without checking that the user exists. The fallback to the
	// guest comes when the token is asked for.
	VWebSettings::Get().SetGenericWebUser(7);
	VRefPtr<VSecurityToken> user(VWebUsers::Get().RetainWebUserToken(), false);
	ASSERT_TRUE(user);
	EXPECT_EQ(user->GetUserID(), kWebGuestUserNumber) << "no token for a user that does not exist";
	// This object is shared by the whole process, so user 7 must not remain for later tests.
	VWebSettings::Get().ResetAll();
}

TEST_F(WebSettings, RootAndHomePageResolveBesideTheStructure)
{
	VRefPtr<VValueBag> stored(new VValueBag, false);
	VRefPtr<VValueBag> host(new VValueBag, false);
	// The folder part of this path is expected to move into the root, leaving the bare file name
	// as the home page.
	host->SetString("home_page", VString("docs/start.html"));
	VRefPtr<VValueBag> hosts(new VValueBag, false);
	hosts->AddElement("host", host.Get());
	// Writing the port puts the configuration element into the bag, so it comes before the next
	// line, which fetches that element and adds the hosts to it.
	websettings::WriteString(stored.Get(), false, "configuration", "port_number", VString("8080"));
	stored->GetUniqueElementByPath(websettings::FamilyPath(false, "configuration"))->AddElement("hosts", hosts.Get());
	// No root folder is stored, so the default WebFolder beside the structure is taken. With
	// docs/start.html the root becomes /base/app/WebFolder/docs/ and the page start.html.
	fSettings.LoadRootAndHomePage(stored.Get(), nullptr, VString("/base/app/"));
	EXPECT_EQ(fSettings.GetHTMLRoot().ToUTF8(), "/base/app/WebFolder/docs/");
	EXPECT_EQ(fSettings.GetHomePage().ToUTF8(), "start.html");
	// The ports have a loader of their own; the call above reads the root and the home page.
	fSettings.LoadPorts(stored.Get());
	EXPECT_EQ(fSettings.GetPortID(), 8080);

	struct Case {
		const char* fText;
		const char* fResolved;
	};
	// Each result ends with a slash. Relative texts start from the structure's folder, and an
	// empty one is that folder itself. Going up stops at the top: /base/app/ has two levels, so
	// the third ".." of ../../../Site changes nothing and the result is /Site/. Backslashes become
	// slashes, and the text with backslashes is taken as a full path, not placed below /base/app/.
	const Case cases[] = {
		{ "", "/base/app/" },
		{ "WebFolder", "/base/app/WebFolder/" },
		{ "./Site", "/base/app/Site/" },
		{ "../Site", "/base/Site/" },
		{ "../../../Site", "/Site/" },
		{ "/srv/www", "/srv/www/" },
		{ "C:/www", "C:/www/" },
		{ "D\\web\\root", "D/web/root/" },
	};
	for (const Case& c : cases)
		EXPECT_EQ(ResolveWebFolderPath(VString("/base/app/"), VString(c.fText)).ToUTF8(), c.fResolved) << c.fText;
}

TEST(WebLogSettings, TokensAndSchedulesReadAndWriteTheirTexts)
{
	VWebSettings settings;
	// No format is set yet, so the tokens are dropped. The format has to be set before the token
	// list.
	settings.SetLogTokens(VString("date;TIME"));
	EXPECT_TRUE(settings.GetLogTokens().empty()) << "no token list without a format that takes one";
	settings.SetLogFormat(3);
	// Names match whatever their case, an unknown one is skipped, and the order given is kept:
	// date is 0, TIME 1, cs(User-Agent) 21 and transfer-time 9. The result is not sorted.
	settings.SetLogTokens(VString("date;TIME;cs(User-Agent);bogus;transfer-time"));
	EXPECT_EQ(settings.GetLogTokens(), (std::vector<sLONG>{ 0, 1, 21, 9 }));
	VString name;
	// Number 27 has no name. The fallback text is compared letter for letter, so a change to its
	// spelling fails here.
	LogTokenName(27, name);
	EXPECT_EQ(name.ToUTF8(), "UNKNWON");
	LogTokenName(13, name);
	EXPECT_EQ(name.ToUTF8(), "CONNECTION_ID");
	// The lookup accepts a hyphen for the underscore and lower case for upper case, so
	// connection-id finds CONNECTION_ID.
	EXPECT_EQ(LogTokenFromName(VString("connection-id")), 13);

	// The loaded mode and the written text are kept apart from the input, because an incomplete
	// schedule can change both.
	struct Case {
		const char* fMode;
		const char* fKey;
		const char* fText;
		sLONG fLoadedMode;
		const char* fWritten;
	};
	// A weekly text is the interval followed by pairs of day and hour. In 2;1;8;3 the day 3 has no
	// hour, so the pair is dropped and 2;1;8 is written. With no pair left the mode falls to 0 and
	// the text is empty. The daily and monthly texts come back unchanged.
	const Case cases[] = {
		{ "4", "weekly", "2;1;8;3;20", 4, "2;1;8;3;20" },
		{ "4", "weekly", "2;1;8;3", 4, "2;1;8" },
		{ "4", "weekly", "2", 0, "" }, // a week without days is no backup
		{ "3", "daily", "7;5", 3, "7;5" },
		{ "5", "monthly", "1;15;6", 5, "1;15;6" },
	};
	for (const Case& c : cases) {
		VRefPtr<VValueBag> bag(new VValueBag, false);
		websettings::WriteString(bag.Get(), false, "log/backup", "mode", VString(c.fMode));
		websettings::WriteString(bag.Get(), false, "log/backup", c.fKey, VString(c.fText));
		VRefPtr<VWebLogBackupSettings> backup(new VWebLogBackupSettings, false);
		backup->LoadFromSettings(bag.Get(), nullptr);
		EXPECT_EQ(backup->GetMode(), c.fLoadedMode) << c.fText;
		EXPECT_EQ(backup->GetScheduleText().ToUTF8(), c.fWritten) << c.fText;
		// A schedule that loaded as no backup has no text to compare after saving.
		if (c.fLoadedMode == 0)
			continue;
		// Saving goes to a new bag, so the text read back comes from the save and not from the
		// input.
		VRefPtr<VValueBag> saved(new VValueBag, false);
		backup->SaveToSettings(saved.Get(), true, false);
		EXPECT_EQ(websettings::ReadString(saved.Get(), nullptr, false, "log/backup", c.fKey, "").ToUTF8(), c.fWritten) << c.fText;
	}
	VRefPtr<VValueBag> week(new VValueBag, false);
	websettings::WriteString(week.Get(), false, "log/backup", "mode", VString("4"));
	websettings::WriteString(week.Get(), false, "log/backup", "weekly", VString("2;1;8;3;20"));
	VRefPtr<VWebLogBackupSettings> backup(new VWebLogBackupSettings, false);
	// The text 2;1;8;3;20 is now checked through the getters: every 2 weeks, day 1 at 8 and day 3
	// at 20.
	backup->LoadFromSettings(week.Get(), nullptr);
	EXPECT_EQ(backup->GetEvery(), 2);
	EXPECT_TRUE(backup->HasBackupDay(1));
	EXPECT_EQ(backup->GetBackupHour(3), 20);
	EXPECT_FALSE(backup->HasBackupDay(2));
	// A day number outside the week gives false instead of reading past the seven days.
	EXPECT_FALSE(backup->HasBackupDay(9));

	// A size mode with a size of 0 takes the default size; the default texts are the family's.
	VRefPtr<VValueBag> size(new VValueBag, false);
	websettings::WriteString(size.Get(), false, "log/backup", "mode", VString("1"));
	websettings::WriteString(size.Get(), false, "log/backup", "size", VString("0"));
	// The same object is loaded again after a weekly schedule, so each load has to replace what
	// the one before left.
	backup->LoadFromSettings(size.Get(), nullptr);
	EXPECT_EQ(backup->GetSizeLimit(), VWebLogBackupSettings::kDefaultSizeLimit);
	VRefPtr<VValueBag> hourly(new VValueBag, false);
	websettings::WriteString(hourly.Get(), false, "log/backup", "mode", VString("2"));
	// Mode 2 is stored without its schedule text, so the default 12;0 has to come from the loader.
	backup->LoadFromSettings(hourly.Get(), nullptr);
	EXPECT_EQ(backup->GetScheduleText().ToUTF8(), "12;0");
}

} // namespace

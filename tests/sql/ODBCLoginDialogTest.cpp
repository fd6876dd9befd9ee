// The data source dialog on a headless desk: the shipped form "ODBC Login" opened with its
// controller lists the user and system data sources of a temporary ODBC configuration in the
// toolkit's order (a name given twice once) and the servers of the remote favourites (a file
// that does not parse passed over); its tab, its server list, its refresh and its OK then
// give the login the caller connects with. The driver manager reads where its system
// configuration lies once a process, so each case runs in a process of its own.

#include "support/DialogProcessFixture.h"
#include "support/TempFolder.h"

#include "sql/ODBCSources.h"

#include "forms/dialogs/DialogVariables.h"
#include "language/context/FormulaEntryPoints.h"
#include "sql/commands/ODBCCommands.h"
#include "values/LanguageValue.h"
#include "forms/dialogs/VQzDialog.h"
#include "runtime/windows/VWindowStack.h"
#include "sql/odbc/SQLConnectDelegate.h"

#include "platform/base/VFilePath.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// A system odbc.ini with one source and a user one listing three out of order, one twice; two
// server shortcuts and a damaged one among the remote favourites.
class ODBCLoginDialog : public DialogProcessFixture {
protected:
	void SetUp() override
	{
		GTEST_FLAG_SET(death_test_style, "threadsafe");
		DialogProcessFixture::SetUp();
		const std::string driver = qztest::FindSQLiteODBCDriver();
		std::ofstream(fConfig.Path("odbcinst.ini")) << "[SQLite3]\nDriver=" << (driver.empty() ? "libsqlite3odbc.so" : driver) << "\n";
		std::ofstream(fConfig.Path("odbc.ini")) << "[sysone]\nDriver=SQLite3\n";
		std::ofstream(fConfig.Path("user.ini")) << "[zeta]\nDriver=SQLite3\n[Alpha]\nDriver=SQLite3\n[shop]\nDriver=SQLite3\nDatabase=" << fConfig.Path("shop.db")
												<< "\n[zeta]\nDriver=SQLite3\n";
		setenv("ODBCSYSINI", fConfig.GetPath().c_str(), 1);
		setenv("ODBCINI", fConfig.Path("user.ini").c_str(), 1);
		fFavorites = fConfig.GetPath() / "Favorites v17" / "Remote";
		std::filesystem::create_directories(fFavorites);
		std::ofstream(fFavorites / "Near.QzLink") << R"(<database_shortcut server_database_name="Near" server_path="127.0.0.1:19813"/>)";
		std::ofstream(fFavorites / "Far.QzLink") << R"(<database_shortcut server_database_name="Far" server_path="192.168.0.7:19813"/>)";
		std::ofstream(fFavorites / "Broken.QzLink") << R"(<database_shortcut server_database_name="Broken")";
		std::ofstream(fFavorites / "notes.txt") << R"(<database_shortcut server_database_name="Text" server_path="10.0.0.1"/>)";
	}
	void TearDown() override
	{
		unsetenv("ODBCSYSINI");
		unsetenv("ODBCINI");
		DialogProcessFixture::TearDown();
	}

	// The checks in a new run of the test program, which exits with 1 when one failed.
	static void InOwnProcess(const std::function<void()>& inChecks)
	{
		EXPECT_EXIT(
			{
				inChecks();
				std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
			},
			::testing::ExitedWithCode(0), "");
	}

	qztest::TempFolder fConfig{ "qz-odbc-login" };
	std::filesystem::path fFavorites;
};

} // namespace

TEST_F(ODBCLoginDialog, TheListsAndTheChoicesGiveTheLogin)
{
	InOwnProcess([&] { RunInDialogProcess([&](VDBLanguageContext* inContext) {
						   SQLConnectDelegate delegate(VFilePath(VString((fFavorites.string() + "/").c_str())));
						   VRefPtr<VQzDialog> dialog(OpenInternalDialogInContext(inContext, VString("ODBC Login"), &delegate, false), false);
						   ASSERT_TRUE(dialog) << "the shipped form opens";
						   EXPECT_EQ(ArrayTexts(*dialog, "aODBCUserDSN"), (std::vector<std::string>{ "Alpha", "shop", "zeta" }));
						   EXPECT_EQ(ArrayTexts(*dialog, "aODBCSysDSN"), (std::vector<std::string>{ "sysone" }));
						   EXPECT_EQ(ArrayTexts(*dialog, "aODBCTcpIPTarget"), (std::vector<std::string>{ "Far", "Near" }));
						   EXPECT_EQ(GetDialogArrayCurrentElement(dialog->GetDialogRecord(), "aODBCUserDSN"), 1);
						   EXPECT_EQ(dialog->GetTextVariable("vODBCNetworkAddr").ToUTF8(), "192.168.0.7:19813") << "the first server's address";

						   // The tab's value is the mode, one more without the server page.
						   struct TabCase {
							   sLONG fShowServers, fTab;
							   int32_t fMode;
						   };
						   for (const TabCase& tab : { TabCase{ 1, 1, 1 }, TabCase{ 1, 3, 3 }, TabCase{ 0, 1, 2 }, TabCase{ 0, 2, 3 }, TabCase{ 0, 3, 3 }, TabCase{ 1, 2, 2 } }) {
							   dialog->SetLongVariable("ODBC_W_DisplayTCPIP", tab.fShowServers);
							   dialog->SetLongVariable("ODBC_R_vOnglet", tab.fTab);
							   delegate.OnObjectCommand(dialog.Get(), nullptr, VString("ODBC_R_vOnglet"));
							   EXPECT_EQ(delegate.GetMode(), tab.fMode) << "servers shown " << tab.fShowServers << ", tab " << tab.fTab;
						   }

						   // OK by mode: the server chosen in the list, the selected user or system source; the
						   // user name and password as typed.
						   dialog->SetTextVariable("vODBCLogUserName", VString("ann"));
						   dialog->SetTextVariable("vODBCLogPassword", VString("s3cret"));
						   SetDialogArrayCurrentElement(dialog->GetDialogRecord(), "aODBCTcpIPTarget", 2);
						   delegate.OnObjectCommand(dialog.Get(), nullptr, VString("aODBCTcpIPTarget"));
						   EXPECT_EQ(dialog->GetTextVariable("vODBCNetworkAddr").ToUTF8(), "127.0.0.1:19813");
						   SetDialogArrayCurrentElement(dialog->GetDialogRecord(), "aODBCUserDSN", 2);
						   struct OkCase {
							   int32_t fMode;
							   const char* fSource;
						   };
						   for (const OkCase& ok : { OkCase{ 1, "IP:127.0.0.1:19813" }, OkCase{ 2, "shop" }, OkCase{ 3, "sysone" } }) {
							   delegate.SetMode(ok.fMode);
							   delegate.OnObjectCommand(dialog.Get(), nullptr, VString("bOk"));
							   VString source, user, password;
							   delegate.GetLogin(source, user, password);
							   EXPECT_EQ(source.ToUTF8(), ok.fSource) << "mode " << ok.fMode;
							   EXPECT_EQ(user.ToUTF8(), "ann");
							   EXPECT_EQ(password.ToUTF8(), "s3cret");
						   }

						   // Cancel takes nothing; a refresh reads the favourites again, a discovery finds no
						   // server here.
						   delegate.SetMode(2);
						   SetDialogArrayCurrentElement(dialog->GetDialogRecord(), "aODBCUserDSN", 3);
						   delegate.OnObjectCommand(dialog.Get(), nullptr, VString("bCancel"));
						   VString source, user, password;
						   delegate.GetLogin(source, user, password);
						   EXPECT_EQ(source.ToUTF8(), "sysone") << "the last OK's";
						   std::filesystem::remove(fFavorites / "Far.QzLink");
						   dialog->SetLongVariable("ODBC_R_bRefresh", 1);
						   delegate.OnObjectCommand(dialog.Get(), nullptr, VString("ODBC_R_bRefresh"));
						   EXPECT_EQ(ArrayTexts(*dialog, "aODBCTcpIPTarget"), (std::vector<std::string>{ "Near" }));
						   dialog->SetLongVariable("ODBC_R_bRefresh", 2);
						   delegate.OnObjectCommand(dialog.Get(), nullptr, VString("ODBC_R_bRefresh"));
						   EXPECT_TRUE(ArrayTexts(*dialog, "aODBCTcpIPTarget").empty());
						   dialog->Close(false);
						   dialog->DetachDelegate();
					   }); });
}

// The dialog run modally as the login command runs it: the user's choice (a system source on
// its tab, without the server page) comes back from an accepted run; a cancelled run answers
// 100 and leaves the texts as they were.
TEST_F(ODBCLoginDialog, AnAcceptedRunGivesTheChoiceACancelledOneNothing)
{
	std::atomic<VDBLanguageContext*> running{ nullptr };
	bool accept = true;
	int16_t answers[2] = { -1, -1 };
	VString sources[2] = { VString("kept"), VString("kept") };
	VString users[2], passwords[2];
	InOwnProcess([&] {
		RunInDialogTask(
			[&](VQzTask* inProcess) {
				running = inProcess->GetLanguageContext();
				answers[0] = ShowODBCLoginDialog(sources[0], users[0], passwords[0], false);
				accept = false;
				answers[1] = ShowODBCLoginDialog(sources[1], users[1], passwords[1], false);
				running = nullptr;
			},
			[&] {
				VDBLanguageContext* context = running.load();
				VWindow* front = context ? context->GetWindowStack()->GetFrontWindow() : nullptr;
				VRefPtr<VQzDialog> dialog(front ? GetDialogOfWindow(front) : nullptr, false);
				if (!dialog || !dialog->IsInEventLoop() || dialog->IsAccepted() || dialog->IsCancelled())
					return;
				if (!accept) {
					dialog->Cancel();
					return;
				}
				EXPECT_EQ(dialog->GetLongVariable("ODBC_W_DisplayTCPIP"), 0);
				dialog->SetLongVariable("ODBC_R_vOnglet", 2);
				dialog->GetDelegate()->OnObjectCommand(dialog.Get(), nullptr, VString("ODBC_R_vOnglet"));
				dialog->SetTextVariable("vODBCLogUserName", VString("bob"));
				dialog->SetTextVariable("vODBCLogPassword", VString("pw"));
				dialog->Accept();
			});
		EXPECT_EQ(answers[0], 0);
		EXPECT_EQ(sources[0].ToUTF8(), "sysone");
		EXPECT_EQ(users[0].ToUTF8(), "bob");
		EXPECT_EQ(passwords[0].ToUTF8(), "pw");
		EXPECT_EQ(answers[1], 100);
		EXPECT_EQ(sources[1].ToUTF8(), "kept");
		EXPECT_TRUE(users[1].IsEmpty());
	});
}

// The login command without a source asks for one: the source chosen in the dialog is the one
// the process's session connects to.
TEST_F(ODBCLoginDialog, ALoginWithoutASourceConnectsToTheOneChosen)
{
	if (qztest::FindSQLiteODBCDriver().empty())
		GTEST_SKIP() << "no SQLite ODBC driver is installed (libsqliteodbc): the login needs one";
	InOwnProcess([&] {
		std::atomic<VDBLanguageContext*> running{ nullptr };
		VString connected;
		RunInDialogTask(
			[&](VQzTask* inProcess) {
				VDBLanguageContext* context = inProcess->GetLanguageContext();
				running = context;
				MemHandle tokens = ParseFormulaText(nullptr, VString("sql_data_source_login(\"\")"), context->GetDatabase(), false, 0);
				ASSERT_TRUE(tokens);
				LanguageValue result{};
				(void)ExecuteFormulaInContextQuietly(context, nullptr, nullptr, tokens, result);
				DisposeMemHandle(tokens);
				running = nullptr;
				ODBCCommands* session = ODBCCommands::Get(context, false);
				if (session && session->GetConnection() && session->GetConnection()->IsConnected())
					session->GetConnection()->GetDataSourceName(connected);
				ODBCCommands::Drop(context);
			},
			[&] {
				VDBLanguageContext* context = running.load();
				VWindow* front = context ? context->GetWindowStack()->GetFrontWindow() : nullptr;
				VRefPtr<VQzDialog> dialog(front ? GetDialogOfWindow(front) : nullptr, false);
				if (!dialog || !dialog->IsInEventLoop() || dialog->IsAccepted() || dialog->IsCancelled())
					return;
				EXPECT_EQ(dialog->GetLongVariable("ODBC_W_DisplayTCPIP"), 1) << "the login command offers servers";
				dialog->SetLongVariable("ODBC_R_vOnglet", 2);
				dialog->GetDelegate()->OnObjectCommand(dialog.Get(), nullptr, VString("ODBC_R_vOnglet"));
				SetDialogArrayCurrentElement(dialog->GetDialogRecord(), "aODBCUserDSN", 2);
				dialog->Accept();
			});
		EXPECT_EQ(connected.ToUTF8(), "shop");
	});
}

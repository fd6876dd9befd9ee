// The server chooser on a headless desk: the shipped form "AssistantOpenClient" opened with
// its controller over a folder of remote shortcuts; its pages, its lists and its choices.

#include "support/DialogProcessFixture.h"
#include "support/TempFolder.h"

#include "forms/dialogs/DialogVariables.h"
#include "forms/dialogs/VQzDialog.h"
#include "network/client/ServerConnectionDialog.h"
#include "platform/markup/VPreferences.h"
#include "platform/panes/VPaneEvent.h"
#include "runtime/bags/BagAttributeKey.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

class ServerChooserDialog : public DialogProcessFixture {
protected:
	void SetUp() override
	{
		DialogProcessFixture::SetUp();
		fFavorites = fFolder.GetPath() / "Remote";
		std::filesystem::create_directories(fFavorites);
	}

	void Shortcut(const char* inName, const char* inPath)
	{
		std::ofstream(fFavorites / (std::string(inName) + ".QzLink")) << "<database_shortcut is_remote=\"true\" server_database_name=\"" << inName << "\" server_path=\"" << inPath << "\"/>";
	}

	VFilePath Favorites() const { return VFilePath(VString((fFavorites.string() + "/").c_str())); }

	// The dialog of the controller, the body run with it, then closed.
	void WithDialog(DBOpenClientInterface& ioDelegate, const std::function<void(VQzDialog&)>& inBody)
	{
		RunInDialogProcess([&](VDBLanguageContext* inContext) {
			VRefPtr<VQzDialog> dialog(OpenInternalDialogInContext(inContext, VString(kServerConnectionDialogName), &ioDelegate, false), false);
			ASSERT_TRUE(dialog) << "the shipped form opens";
			inBody(*dialog);
			dialog->Close(false);
			dialog->DetachDelegate();
		});
	}

	// The page shown, as the controller's timer sees it.
	static void ShowPage(DBOpenClientInterface& ioDelegate, VQzDialog& ioDialog, sLONG inPage)
	{
		ioDialog.GotoPage(inPage);
		ioDelegate.OnTimer(&ioDialog);
		EXPECT_EQ(ioDelegate.GetPage(), inPage);
	}

	static VPaneEvent Key(uint32_t inKey, bool inRepeat = false)
	{
		VPaneEvent key;
		key.fType = kKeyDownEvent;
		key.fKey = inKey;
		key.fAutoRepeat = inRepeat;
		return key;
	}

	qztest::TempFolder fFolder{ "qz-server-chooser" };
	std::filesystem::path fFavorites;
};

TEST_F(ServerChooserDialog, FavouritesOpenThePageByNameADeletedOneLeavesItsFile)
{
	Shortcut("Office", "10.0.0.7:19813");
	Shortcut("Accounts", "127.0.0.1");
	std::ofstream(fFavorites / "Broken.QzLink") << "<database_shortcut";
	std::ofstream(fFavorites / "notes.txt") << "<database_shortcut server_database_name=\"Text\"/>";
	DBOpenClientInterface delegate(VString(), Favorites(), nullptr);
	WithDialog(delegate, [&](VQzDialog& dialog) {
		EXPECT_EQ(ArrayTexts(dialog, "tFavoris"), (std::vector<std::string>{ "Accounts", "Office" })) << "a broken file and another kind passed over";
		EXPECT_EQ(ArrayTexts(dialog, "tFavoris3"), (std::vector<std::string>{ "127.0.0.1", "10.0.0.7:19813" }));
		EXPECT_EQ(dialog.GetCurrentPage(), 0) << "favourites: the form's own first page";
		ShowPage(delegate, dialog, kFavoritesPage);

		// Up from the first stays on it, down from the last too.
		DialQzRec* record = dialog.GetDialogRecord();
		SetDialogArrayCurrentElement(record, "tFavoris", 1);
		delegate.OnObjectCommand(&dialog, nullptr, VString("bUp"));
		EXPECT_EQ(GetDialogArrayCurrentElement(record, "tFavoris"), 1);
		delegate.OnObjectCommand(&dialog, nullptr, VString("bDown"));
		delegate.OnObjectCommand(&dialog, nullptr, VString("bDown"));
		EXPECT_EQ(GetDialogArrayCurrentElement(record, "tFavoris"), 2);
		EXPECT_TRUE(delegate.GetSelection(&dialog));
		VString name, address;
		EXPECT_TRUE(delegate.GetChosenServer(name, address));
		EXPECT_EQ(name.ToUTF8(), "Office");
		EXPECT_EQ(address.ToUTF8(), "10.0.0.7:19813");

		// A repeated key and another key do nothing; backspace deletes the file and its rows.
		EXPECT_FALSE(delegate.OnKeyEvent(&dialog, Key(8, true)));
		EXPECT_FALSE(delegate.OnKeyEvent(&dialog, Key('a')));
		EXPECT_TRUE(std::filesystem::exists(fFavorites / "Office.QzLink"));
		EXPECT_TRUE(delegate.OnKeyEvent(&dialog, Key(8)));
		EXPECT_FALSE(std::filesystem::exists(fFavorites / "Office.QzLink"));
		EXPECT_TRUE(std::filesystem::exists(fFavorites / "Accounts.QzLink"));
		EXPECT_EQ(ArrayTexts(dialog, "tFavoris"), (std::vector<std::string>{ "Accounts" }));
		EXPECT_EQ(CountDialogArrayElements(record, "tFavoris3"), 1);
		EXPECT_EQ(GetDialogArrayCurrentElement(record, "tFavoris"), 1) << "the selection steps back inside the list";

		// On another page the keys are not the dialog's.
		ShowPage(delegate, dialog, kCustomServerPage);
		EXPECT_FALSE(delegate.OnKeyEvent(&dialog, Key(8)));
		EXPECT_TRUE(std::filesystem::exists(fFavorites / "Accounts.QzLink"));
	});
}

TEST_F(ServerChooserDialog, WithoutFavouritesTheAvailableServersComeFirstAndMergeByTheirTexts)
{
	DBOpenClientInterface delegate(VString("Sales"), Favorites(), nullptr);
	WithDialog(delegate, [&](VQzDialog& dialog) {
		EXPECT_TRUE(ArrayTexts(dialog, "tFavoris").empty());
		EXPECT_EQ(dialog.GetCurrentPage(), kAvailableServersPage);
		ShowPage(delegate, dialog, kAvailableServersPage);
		delegate.MergeServerList(&dialog, { { "Sales", "office", "10.0.0.1" }, { "Stock", "depot", "10.0.0.2" } }, "tIPList", "tIPList2", "tIPList3");
		const struct {
			const char* fWhat;
			VServerInfo fServer;
			size_t fCount;
		} cases[] = {
			{ "the same server again", { "Sales", "office", "10.0.0.1" }, 2 },
			{ "only its address changed", { "Sales", "office", "10.0.0.9" }, 2 },
			{ "only its computer changed", { "Sales", "desk", "10.0.0.1" }, 2 },
			{ "both changed: listed twice", { "Sales", "desk", "10.0.0.9" }, 3 },
		};
		for (const auto& test : cases) {
			delegate.MergeServerList(&dialog, { test.fServer }, "tIPList", "tIPList2", "tIPList3");
			EXPECT_EQ(ArrayTexts(dialog, "tIPList").size(), test.fCount) << test.fWhat;
		}
		EXPECT_EQ(ArrayTexts(dialog, "tIPList3"), (std::vector<std::string>{ "10.0.0.1", "10.0.0.2", "10.0.0.9" }));
		EXPECT_EQ(ArrayTexts(dialog, "tIPList2"), (std::vector<std::string>{ "office", "depot", "desk" }));

		SetDialogArrayCurrentElement(dialog.GetDialogRecord(), "tIPList", 2);
		EXPECT_TRUE(delegate.GetSelection(&dialog));
		VString name, address;
		(void)delegate.GetChosenServer(name, address);
		EXPECT_EQ(name.ToUTF8() + " " + address.ToUTF8(), "Stock 10.0.0.2");
	});
}

TEST_F(ServerChooserDialog, TheCustomPageNeedsBothTextsAndKeepsThemAcrossPages)
{
	DBOpenClientInterface delegate(VString(), Favorites(), nullptr);
	WithDialog(delegate, [&](VQzDialog& dialog) {
		ShowPage(delegate, dialog, kCustomServerPage);
		const struct {
			const char* fAddress;
			const char* fName;
			bool fChosen;
		} cases[] = { { "10.0.0.5:19813", "Sales", true }, { "10.0.0.5", "", false }, { "", "Sales", false } };
		for (const auto& test : cases) {
			dialog.SetTextVariable("vAddress", VString(test.fAddress));
			dialog.SetTextVariable("vBaseName", VString(test.fName));
			EXPECT_EQ(delegate.GetSelection(&dialog), test.fChosen) << test.fAddress << "/" << test.fName;
			VString name, address;
			EXPECT_EQ(delegate.GetChosenServer(name, address), test.fChosen) << "either empty clears both";
		}
		dialog.SetTextVariable("vAddress", VString("10.0.0.5"));
		dialog.SetTextVariable("vBaseName", VString("Sales"));
		ShowPage(delegate, dialog, kAvailableServersPage);
		dialog.SetTextVariable("vAddress", VString());
		dialog.SetTextVariable("vBaseName", VString());
		ShowPage(delegate, dialog, kCustomServerPage);
		EXPECT_EQ(dialog.GetTextVariable("vAddress").ToUTF8() + " " + dialog.GetTextVariable("vBaseName").ToUTF8(), "10.0.0.5 Sales") << "what was typed comes back";
	});
}

TEST_F(ServerChooserDialog, TheStartupBoxWritesOnlyTheValueItOwns)
{
	const BagAttributeKey key(kStartupModeName, sLONG(0), kStartupModePath);
	VRefPtr<VPreferences> preferences(new VPreferences, false);
	preferences->SetLongPref(key, 5, false);
	preferences->SetChanged(false);
	DBOpenClientInterface delegate(VString(), Favorites(), preferences.Get());
	WithDialog(delegate, [&](VQzDialog& dialog) {
		delegate.OnDialogOpened(&dialog);
		EXPECT_EQ(dialog.GetLongVariable("chkAlwaysDisplay"), 0);
		dialog.SetLongVariable("chkAlwaysDisplay", 0);
		delegate.OnObjectCommand(&dialog, nullptr, VString("chkAlwaysDisplay"));
		EXPECT_EQ(preferences->GetLongPref(key), 5) << "unchecked while another mode is set: unchanged";
		EXPECT_FALSE(preferences->IsChanged());
		dialog.SetLongVariable("chkAlwaysDisplay", 1);
		delegate.OnObjectCommand(&dialog, nullptr, VString("chkAlwaysDisplay"));
		EXPECT_EQ(preferences->GetLongPref(key), kStartupModeAlwaysChoose);
		EXPECT_TRUE(preferences->IsChanged());
		delegate.OnDialogOpened(&dialog);
		EXPECT_EQ(dialog.GetLongVariable("chkAlwaysDisplay"), 1);
		dialog.SetLongVariable("chkAlwaysDisplay", 0);
		delegate.OnObjectCommand(&dialog, nullptr, VString("chkAlwaysDisplay"));
		EXPECT_EQ(preferences->GetLongPref(key), 0);

		dialog.SetLongVariable("chkUpdateClientResources", 1);
		delegate.OnObjectCommand(&dialog, nullptr, VString("chkUpdateClientResources"));
		EXPECT_TRUE(delegate.GetUpdateClientResources());
	});
}

} // namespace

// A title given replaces the form's when the dialog opens; none keeps the form's.
TEST_F(ServerChooserDialog, AGivenTitleNamesTheDialog)
{
	const auto titleAtOpening = [&](DBOpenClientInterface& ioDelegate) {
		std::string title;
		WithDialog(ioDelegate, [&](VQzDialog& dialog) {
			ioDelegate.OnDialogOpened(&dialog);
			VString text;
			dialog.GetTitle(text);
			title = text.ToUTF8();
		});
		return title;
	};
	DBOpenClientInterface plain(VString(), Favorites(), nullptr);
	EXPECT_NE(titleAtOpening(plain), "Qz Server");
	DBOpenClientInterface titled(VString(), Favorites(), nullptr);
	titled.SetWindowTitle(VString("Qz Server"));
	EXPECT_EQ(titleAtOpening(titled), "Qz Server");
}

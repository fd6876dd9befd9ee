/*
 * Builds and tears down the desktop application object, and does its command line, its start-up
 * and its idle work. Construction copies the arguments and installs the database switch and the
 * opening dialogs; Init parses those arguments before the core starts, leaves the choices in
 * fStartupOptions and hooks up spell checking. DoProcessIdle then serves the current process. The
 * destructor takes the installed pointers out again and starts a prepared relaunch last. When Init
 * answers false, the exit status is already set.
 */
#include "app/application/VQzApplication.h"
#include "app/application/FileAssociations.h"
#include "platform/win/EventLog.h"

#include "app/ProgramEntry.h"
#include "app/application/ApplicationActions.h"
#include "app/application/ApplicationDatabaseSwitch.h"
#include "app/application/VFormOpeningDialogs.h"
#include "forms/menus/DesignFrontWindow.h"
#include "forms/menus/HelpMenu.h"
#include "app/scheduler/VQzScheduler.h"
#include "database/access/VDBBaseContext.h"
#include "database/application/VQzDatabase.h"
#include "database/application/VQzDatabase_application.h"
#include "platform/base/VFolder.h"
#include "platform/base/VIntlMgr.h"
#include "platform/base/VTask.h"
#include "platform/link/VCommandLineParser.h"
#include "platform/link/VComponentManager.h"
#include "platform/link/VProcessLauncher.h"
#include "platform/markup/VPreferences.h"
#include "resources/CPseudoResManager.h"
#include "runtime/tasks/ProcessNotices.h"
#include "runtime/tasks/VQzTask.h"
#include "security/VSecurityManager.h"
#include "spellcheck/VHunSpellCheckerClient.h"
#include "spellcheck/VSpellCheckerBridge.h"
#include "spellcheck/VSpellCheckerDialog.h"

#include <cstdio>
#include <filesystem>

using namespace ulmo;

namespace {


} // namespace

VQzApplication::VQzApplication(int inArgc, const char* const* inArgv, const VQzNeighbours& inNeighbours)
	: VQzCoreApplication(inNeighbours)
	, fOpener(&GetApplicationOpener())
{
	// A null argument becomes an empty string, so that the positions stay those of the command
	// line.
	for (int i = 0; i < inArgc; ++i)
		fArgs.emplace_back(inArgv[i] ? inArgv[i] : "");
	InstallApplicationDatabaseSwitch(this);
	fOpeningDialogs = std::make_unique<VFormOpeningDialogs>(this);
	// The slot takes a plain pointer while fOpeningDialogs keeps ownership, so the destructor has
	// to empty the slot before the member goes.
	OpeningDialogsSlot().Install(fOpeningDialogs.get());
}

VQzApplication::~VQzApplication()
{
	VSecurityManager::GetCurrentUserChangedSignal().Disconnect(this);
	// The spell-check dialog goes first, then the older editors' bridge; the spell checker's
	// client saves its user words as it goes.
	ShutdownSpellCheckDialog();
	oldulmo::ReleaseSpellCheckerBridge();
	ulmo::VSpellChecker::Get().Deinit();
	// This object is the interface Init set, and must not be reached through the checker once it
	// is gone.
	ulmo::VSpellChecker::SetApplicationInterface(nullptr);
	InstallApplicationDatabaseSwitch(nullptr);
	// Dialogs that something else installed since then stay in the slot.
	if (OpeningDialogsSlot().IsInstalled() && &OpeningDialogsSlot().Get() == fOpeningDialogs.get())
		OpeningDialogsSlot().Install(nullptr);
	if (fRelaunch) {
		// The new program outlives this one: it is neither waited for nor given our output.
		fRelaunch->SetWaitClosingChildProcess(0);
		if (int err = fRelaunch->Start(); err != 0)
			std::fprintf(stderr, "qz: the relaunch cannot be started (errno %d)\n", err);
		else
			(void)fRelaunch->Shutdown();
	}
}

void VQzApplication::PrepareRelaunch(std::unique_ptr<VProcessLauncher> inLauncher)
{
	fRelaunch = std::move(inLauncher);
}

std::unique_ptr<VProcessLauncher> VQzApplication::MakeRelaunchLauncher() const
{
	std::error_code ec;
	// On Linux this link names the running executable, so the relaunch does not depend on how the
	// first argument was spelled or on the current folder.
	std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
	if (ec || program.empty())
		return nullptr;
	std::vector<std::string> arguments{ program.string() };
	// The first argument gives way to the resolved path: for a program at /opt/qz, "qz -d x"
	// becomes "/opt/qz", "-d", "x". The size test keeps begin() + 1 within the vector when there
	// are no arguments.
	if (fArgs.size() > 1)
		arguments.insert(arguments.end(), fArgs.begin() + 1, fArgs.end());
	auto launcher = std::make_unique<VProcessLauncher>();
	launcher->SetArguments(std::move(arguments));
	return launcher;
}

void VQzApplication::QuitAndReopen(VApplicationOpenRequest* inParameters)
{
	SwitchDatabase(0, inParameters);
}

sLONG VQzApplication::DoParseCommandLine(VCommandLineParser& ioParser)
{
	VFilePath structure;
	VFilePath data;
	VString customDialog;
	VString customDialogParameter;
	VString user;
	VFilePath passwordFile;
	std::vector<VFilePath> remaining;
	bool version = false;

	ioParser.AddParagraph(VString("Qz\n\n\n"));
	ioParser.AddOption(&structure, 's', "structure", "Structure file");
	ioParser.AddOption(&data, 'd', "data", "Data file");
	ioParser.AddOption(&customDialog, 0, "custom-dialog", "dialog to show on startup");
	ioParser.AddOption(&customDialogParameter, 0, "custom-dialog-param", "param to pass to custom dialog");
	ioParser.AddOption(&user, 0, "user", "User who logs in");
	ioParser.AddOption(&passwordFile, 0, "password-file", "File whose first line is the user's password (only its owner may read it)");
	ioParser.SetHidden("custom-dialog");
	ioParser.SetHidden("custom-dialog-param");
	ioParser.AddRemainingArguments(&remaining, "structure [data]");
	ioParser.AddParagraph(VString("\nHelp:\n"));
	ioParser.AddFlag(&version, 0, "version", "Print the version and exits");

	// Parse fills the locals above through their addresses; nothing reaches fStartupOptions unless
	// it succeeds and no version was asked for.
	sLONG result = ioParser.Parse();
	// A parse error wins over the version flag. Otherwise eCommandLinePrinted makes Init stop with
	// a good exit status.
	if (version) {
		if (result != eCommandLineOK)
			return result;
		ioParser.Print(VString(GetVersionLine()));
		return eCommandLinePrinted;
	}
	if (result != eCommandLineOK)
		return result;

	// An object from an earlier parse is kept, and options absent this time keep their earlier
	// values in it.
	if (!fStartupOptions)
		fStartupOptions = VRefPtr<VJSONObject>(new VJSONObject, false);
	if (!customDialog.IsEmpty())
		fStartupOptions->SetPropertyAsString(VString("custom-dialog"), customDialog);
	if (!customDialogParameter.IsEmpty())
		fStartupOptions->SetPropertyAsString(VString("custom-dialog-param"), customDialogParameter);
	if (!user.IsEmpty())
		fStartupOptions->SetPropertyAsString(VString("user"), user);
	if (!passwordFile.IsEmpty())
		fStartupOptions->SetPropertyAsString(VString("password-file"), passwordFile.GetPath());
	if (!structure.IsEmpty())
		fStartupOptions->SetPropertyAsString(VString("structure"), structure.GetPath());
	if (!data.IsEmpty())
		fStartupOptions->SetPropertyAsString(VString("data"), data.GetPath());
	// Positional paths are stored last and so override the options: with "-s A -d B C" the
	// structure is C and the data file stays B; with "-s A -d B C D" the data file becomes D.
	if (!remaining.empty())
		fStartupOptions->SetPropertyAsString(VString("structure"), remaining[0].GetPath());
	if (remaining.size() == 2)
		fStartupOptions->SetPropertyAsString(VString("data"), remaining[1].GetPath());
	return result;
}

bool VQzApplication::Init(uLONG inFlags)
{
	// The command line first, so that --version and --help answer before anything starts.
	std::vector<const char*> argv;
	for (const std::string& arg : fArgs)
		argv.push_back(arg.c_str());
	// The parser gets pointers into the strings of fArgs, so fArgs must not change while it is in
	// use.
	VCommandLineParser parser(int(argv.size()), argv.data());
	sLONG parsed = DoParseCommandLine(parser);
	if (parsed == eCommandLinePrinted) {
		SetExitStatus(kQzExitOK);
		return false;
	}
	if (parsed != eCommandLineOK) {
		SetExitStatus(kQzExitUsage);
		return false;
	}

	if (!VQzCoreApplication::Init(inFlags)) {
		std::fprintf(stderr, "qz: start-up failed: %s\n", GetStartupFailure().c_str());
		SetExitStatus(kQzExitFailure);
		return false;
	}
	fUsageLine = parser.GetUsageLine();
	(void)PrepareEngineProgress();
	// Spell checking through the Hunspell client, in the interface's language.
	static ulmo::VHunSpellClientCreator sSpellClients;
	ulmo::VSpellChecker& spelling = ulmo::VSpellChecker::Get();
	// The creator is static so that the address handed over stays valid after Init returns.
	spelling.SetHunSpellClientCreator(&sSpellClients);
	ulmo::VSpellChecker::SetApplicationInterface(this);
	(void)spelling.Init();
	if (ulmo::VIntlMgr* intl = ulmo::VIntlMgr::GetDefaultMgr())
		spelling.SetDialectCode(intl->GetDialectCode());
	InstallSpellCheckDialog();
	ReadDatabaseOutsidePackage();
	(void)WriteFileAssociations(ReadDocumentKinds(), GetUserDataHome(), GetExecutablePath().GetNativePath());
	// The event log's source is the product; the final quit closes it.
	InstallEventLogger(GetProductName().ToUTF8());
	// Directory services are a component of their own, which the program cannot run without.
	if (!VComponentManager::HasComponent(MakeOsType("LDAP"))) {
		// The spell checker and the event logger are already set up here; the destructor undoes
		// the spell checker's part.
		std::fprintf(stderr, "qz: start-up failed: the directory services component ('LDAP') is missing\n");
		SetExitStatus(kQzExitFailure);
		return false;
	}
	// Runs after the last check that can fail: the hook is not called for a start-up that was
	// refused.
	ApplicationRunHooksSlot().Get().AfterInit();
	return true;
}

bool VQzApplication::GetDictionaryFolderPath(ulmo::VString& outPosixPath)
{
	VQzDatabase* database = GetOpenDatabase();
	ulmo::VRefPtr<ulmo::VFolder> folder(database ? database->RetainOwnResourcesFolder() : nullptr, false);
	if (!folder)
		return false;
	outPosixPath = ulmo::VString(folder->GetPath().GetNativePath().c_str());
	return !outPosixPath.IsEmpty();
}

void VQzApplication::RequestQuit()
{
	// The flags go up before the wake: woken first, the main task could find them still down and
	// go back to waiting.
	VQzCoreApplication::RequestQuit();
	// The main task may be waiting for events: the run loop sees the flags at once.
	if (VTask* main = VTask::GetMain())
		main->Wake();
}

void VQzApplication::DoProcessIdle()
{
	VQzCoreApplication::DoProcessIdle();
	VQzTask* process = GetCurrentProcessContext();
	// The core's idle work runs for any caller; the rest needs a language process, so a task
	// without one stops here.
	if (!process)
		return;
	DispatchPendingResourceMessages();
	VQzScheduler* scheduler = VQzScheduler::Get();
	VQzProcessInfo* record = scheduler ? scheduler->GetProcessRecord(process->GetNumber()) : nullptr;
	// Without a scheduler or a record the collection still runs; a process that is held or waiting
	// for an event skips it but goes on to the idle work below.
	if (!record || (!record->fHeld && !record->fWaitingForEvent))
		ProcessPluginHostSlot().Get().CollectGarbage(process);
	// A remote application's copy of the server's Resources folder follows the server's notices.
	if (auto* opened = dynamic_cast<VQzDatabase_application_impl*>(GetOpenDatabase()); opened && opened->GetRemoteSession())
		opened->GetRemoteSession()->Idle();
	// The database context does the engine's deferred work once the process has been quiet.
	if (VDBBaseContext* base = process->GetBaseContext())
		base->Idle();
	// The design menus follow the front window, the Help menu the open database.
	if (IsDesignEnvironmentPresent()) {
		(void)UpdateDesignMenusForFrontWindow();
		FollowOpenDatabaseInHelpMenu(GetOpenDatabase());
	}
}

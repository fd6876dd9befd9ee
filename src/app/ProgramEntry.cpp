#include "app/ProgramEntry.h"

#include "app/application/VQzApplication.h"
#include "app/application/VQzCommand.h"
#include "app/win32/CrashReport.h"
#include "app/win32/QuitSignals.h"
#include "app/win32/ShellSettings.h"
#include "database/access/VDBQzDataSourceArray.h"
#include "database/application/VApplicationDatabases.h"
#include "database/application/VProcessContexts.h"
#include "database/application/VQzDatabase.h"
#include "language/registry/LanguageCatalog.h"
#include "platform/link/VComponentManager.h"
#include "runtime/tasks/EventProcessSeams.h"
#include "runtime/windows/VQzEvent.h"

#include <cstdio>

std::string GetVersionLine()
{
	std::string line(kQzProductName);
	line.append(" ").append(QZ_VERSION).append("\n");
	return line;
}

namespace {

// An application command that no process took goes to the application object.
void HandleApplicationCommand(const VQzEvent& inEvent)
{
	VQzCoreApplication* application = VQzCoreApplication::Get();
	if (!application)
		return;
	VQzCommand command;
	command.fCode = inEvent.fCommand;
	command.fLongParameter = inEvent.fMessage;
	command.fWindowReference = inEvent.fWindowRef;
	application->ExecuteCommand(command);
}

} // namespace

bool StartRuntime(void (*inStandIns)(VLegacyLanguage& ioCatalog), bool inUseLocalizedLanguage)
{
	VApplicationDatabases::Install();
	VProcessContexts::Install();
	VQzDatabase::InstallEventProcessHost(&VQzCoreApplication::IsQuitting, &HandleApplicationCommand);
	RegisterArrayOfValuesReaders();
	return StartLanguage(inUseLocalizedLanguage, inStandIns);
}

std::vector<std::string> ListUninstalledServices()
{
	std::vector<std::string> missing;
	auto check = [&](bool inInstalled, const char* inName) {
		if (!inInstalled)
			missing.emplace_back(inName);
	};
	check(RuntimeLanguageSlot().IsInstalled(), "IRuntimeLanguage");
	check(RuntimeDatabasesSlot().IsInstalled(), "IRuntimeDatabases");
	check(LanguageValueContextsSlot().IsInstalled(), "ILanguageValueContexts");
	check(LanguageMethodDatabasesSlot().IsInstalled(), "ILanguageMethodDatabases");
	check(ProcessContextsSlot().IsInstalled(), "IProcessContexts");
	check(EventProcessHostSlot().IsInstalled(), "IEventProcessHost");
	return missing;
}

namespace {

// Builds, initialises and runs the application object; answers the exit status.
int RunApplication(int argc, char** argv, const VQzDebugSettings& inSettings)
{
	VQzApplication application(argc, argv);
	application.SetProductName(ulmo::VString(kQzProductName));
	application.SetProductFolderName(ulmo::VString("qz"));
	// "Qz.INI" lives in the product's folder, known once the application object names it.
	KeepShellSettings(inSettings, ReadShellIniSettings(GetShellSettingsPath()));
	if (application.Init(inSettings.GetStartupFlags()))
		return application.RunAndQuit();
	return application.GetExitStatus();
}

} // namespace

int ReadDebugIniAndStart(int argc, char** argv)
{
	// Fatal signals from here on write a crash report.
	InstallCrashHandler();
	// A headless run never hands its command line over to a running instance: parallel runs
	// (tests among them) each run their own.
	const VQzNeighbours& neighbours = GetStandInNeighbours();
	neighbours.fPrinting->LoadSystemColors();

	// Directory services are not built: their component is a stand-in that answers no one.
	ulmo::VComponentManager::RegisterComponentKind(ulmo::MakeOsType("LDAP"));

	VQzDebugSettings settings = ReadDebugSettings(GetDebugSettingsPath());
	if (settings.fImmediateStop) {
		WriteStopReport("IMMEDIAT_STOP is set in QzDEBUG.INI");
		UninstallCrashHandler();
		return kQzExitFailure;
	}
	neighbours.fWidgets->SetDrawingContextChecks(false);

	int status = kQzExitFailure;
	{
		VQzQuitSignals quitSignals;
		status = RunApplication(argc, argv, settings);
	}
	std::fflush(stdout);
	UninstallCrashHandler();
	return status;
}

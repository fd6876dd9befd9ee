// qzapp serve APP.QzB [DATA] [--listen ADDRESS:PORT [--https-port PORT]]: opens the
// application in process 1 as the program does, loads its web settings from its settings, and
// serves HTTP (and HTTPS with "cert.pem" and "key.pem" beside the structure) until SIGTERM or
// SIGINT: the web folder's files, the built-in pages, /qzaction/ and /qzcgi/ through the
// application's methods. Prints "listening on ADDRESS:PORT" once it listens (port 0 lets the
// system choose), then "listening (https) on ADDRESS:PORT" when it serves HTTPS too. At the
// stop, requests still running are cut short and processes still running are killed; those
// that do not end within the quit's time are left behind. Exit status 0 after a clean stop, 1
// when the application did not open or the server could not listen, 2 a wrong command line,
// 3 when processes were left behind.

#include "QzAppBuild.h"

#include "app/ProgramEntry.h"
#include "app/application/VQuitSequence.h"
#include "app/scheduler/VQzScheduler.h"
#include "app/scheduler/VSystemEventSource.h"
#include "app/usermode/NewStructureResources.h"
#include "language/parser/StructureCodeNames.h"
#include "database/application/VMethodList_resource.h"
#include "database/application/VQzDatabase_application.h"
#include "database/opening/VApplicationStartUp.h"
#include "database/opening/VDatabaseStartupParameters.h"
#include "language/parser/VListCodeDatabase.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VProcess.h"
#include "platform/base/VSystem.h"
#include "platform/engine/DBQzFileLock.h"
#include "platform/wire/http/IHTTPServerComponent.h"
#include "platform/wire/http/VHTTPServerProjectSettings.h"
#include "resources/CPseudoResContainer.h"
#include "runtime/tasks/ProcessSeams.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/tasks/VQzTaskManager.h"
#include "web/auth/VDigestAuthentification.h"
#include "web/auth/VQzAuthenticationManager.h"
#include "web/processes/VQzWebSessionManager.h"
#include "web/server/VQzURLHTTPRequestHandler.h"
#include "web/server/VWebServer.h"
#include "web/server/VWebSettings.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <pthread.h>
#include <thread>
#include <unistd.h>

using namespace ulmo;

namespace {

std::atomic<bool> sStopRequested{ false };
// Set when processes did not end at the stop: the program ends without them.
std::atomic<bool> sAbandoned{ false };
constexpr int kServeProcessesLeft = 3;

bool SplitListen(const std::string& inText, std::string& outAddress, sLONG& outPort)
{
	size_t colon = inText.rfind(':');
	if (colon == std::string::npos || colon == 0)
		return false;
	outAddress = inText.substr(0, colon);
	char* end = nullptr;
	long port = std::strtol(inText.c_str() + colon + 1, &end, 10);
	if (*end || port < 0 || port > 65535)
		return false;
	outPort = sLONG(port);
	return true;
}

// Serves until a stop is asked for: process 1's routine once the application is open.
// The formulas and code of pages with tags name the application's tables, fields and methods.
class StServedCodeNames {
public:
	explicit StServedCodeNames(VQzDatabase& inDatabase)
	{
		AddStructureCodeNames(&inDatabase, fNames);
		VMethodList_resource* list = inDatabase.GetMethodList();
		for (sLONG n = 1, count = list ? list->CountMethods() : 0; n <= count; ++n) {
			MethodListEntry entry;
			VString name;
			if (list->GetEntry(n, entry)) {
				entry.GetName(name);
				fNames.AddMethod(name);
			}
		}
		SetHostCodeDatabase(&fNames);
	}
	~StServedCodeNames() { SetHostCodeDatabase(nullptr); }
	StServedCodeNames(const StServedCodeNames&) = delete;
	StServedCodeNames& operator=(const StServedCodeNames&) = delete;

private:
	VListCodeDatabase fNames;
};

int Serve(VQzDatabase_application_impl& ioDatabase, const std::string& inAddress, sLONG inPort, sLONG inSecurePort, bool inOverride)
{
	(void)ApplyWebSettingsAtOpen(ioDatabase);
	StServedCodeNames names(ioDatabase);
	VWebServer& server = VWebServer::Get();
	server.SetListenOverride(inOverride ? inAddress : std::string(), inPort, inSecurePort);
	if (!server.Start(false)) {
		VString text;
		if (VErrorBase* error = VTask::GetCurrent()->GetErrorContext()->GetContext()->GetLast())
			error->GetErrorDescription(text);
		std::cerr << "qzapp: cannot listen: " << text.ToUTF8() << "\n";
		return 1;
	}
	VRefPtr<IHTTPServerProject> project(server.RetainServerProject(), false);
	const std::string listened = project->GetSettings().Get().fListeningAddress;
	std::cout << "listening on " << listened << ":" << project->GetListeningPort() << std::endl;
	if (project->IsHTTPSEnabled())
		std::cout << "listening (https) on " << listened << ":" << project->GetListeningSecurePort() << std::endl;
	else if (inSecurePort >= 0)
		std::cerr << "qzapp: no HTTPS: " << project->GetSettings().Get().fCertificatesFolder << " holds no cert.pem and key.pem that can be used" << std::endl;
	while (!sStopRequested.load() && server.IsProcessing())
		VTask::Sleep(100);
	// The pool stops first: its idle sessions end ("onWebSessionSuspend" included), then the
	// processes still serving a request are killed, which frees the server's request threads
	// for the server's stop. Processes the web methods started are stopped last, as the
	// program's quit stops them, before the database closes under them.
	VQzWebSessionManager& pool = VQzWebSessionManager::Get();
	pool.Stop();
	VQuitLimits limits;
	auto waitWhile = [](const std::function<bool()>& inPredicate, sLONG inTicks) {
		for (sLONG start = sLONG(VSystem::GetCurrentTicks()); inPredicate() && TicksSince(start) <= inTicks;)
			VTask::Sleep(20);
	};
	waitWhile([&pool] { return pool.CountIdleLiveTasks() > 0; }, limits.fProcessesTicks);
	(void)pool.KillLiveTasks();
	waitWhile([&pool, &project] { return pool.CountLiveTasks() > 0 || project->CountBusyRequests() > 0; }, limits.fProcessesTicks);
	server.Stop(true);
	if (!StopLanguageProcesses(limits, [] { return sLONG(0); })) {
		std::cerr << "qzapp: processes did not end in time; quitting without waiting for them\n";
		sAbandoned.store(true);
		return kServeProcessesLeft;
	}
	ClearDigestNonces();
	return 0;
}

} // namespace

int CommandServe(const std::vector<std::string>& inArgs)
{
	std::vector<std::string> files;
	std::string address;
	sLONG port = 0;
	sLONG securePort = -1;
	bool listen = false;
	for (size_t i = 0; i < inArgs.size(); ++i) {
		if (inArgs[i] == "--listen" && i + 1 < inArgs.size()) {
			if (!SplitListen(inArgs[++i], address, port)) {
				std::cerr << "qzapp: --listen takes ADDRESS:PORT\n";
				return 2;
			}
			listen = true;
		} else if (inArgs[i] == "--https-port" && i + 1 < inArgs.size()) {
			char* end = nullptr;
			long value = std::strtol(inArgs[++i].c_str(), &end, 10);
			if (*end || value < 0 || value > 65535) {
				std::cerr << "qzapp: --https-port takes a port number\n";
				return 2;
			}
			securePort = sLONG(value);
		} else if (inArgs[i].rfind("--", 0) == 0) {
			std::cerr << "qzapp: unknown option " << inArgs[i] << "\n";
			return 2;
		} else {
			files.push_back(inArgs[i]);
		}
	}
	if (files.empty() || files.size() > 2) {
		std::cerr << "usage: qzapp serve APP.QzB [DATA] [--listen ADDRESS:PORT [--https-port PORT]]\n";
		return 2;
	}

	// SIGTERM and SIGINT are taken by one thread, which asks process 1 to stop.
	sigset_t signals;
	sigemptyset(&signals);
	sigaddset(&signals, SIGTERM);
	sigaddset(&signals, SIGINT);
	pthread_sigmask(SIG_BLOCK, &signals, nullptr);
	std::thread waiter([signals] {
		int received = 0;
		sigwait(&signals, &received);
		sStopRequested.store(true);
		if (VQzScheduler* scheduler = VQzScheduler::Get())
			scheduler->WakeMainTask();
	});

	VProcess program;
	program.SetProductName(VString(kQzProductName));
	program.SetProductFolderName(VString("qz"));
	int status = 1;
	if (!StartRuntime()) {
		std::cerr << "qzapp: cannot start the language (grammar file or texts missing)\n";
	} else {
		VNewStructureResources::Install();
		VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, false);
		VRefPtr<VFile> structure(new VFile(qzapp::Text(files[0])), false);
		parameters->SetStructureFile(structure.Get(), false);
		if (files.size() == 2) {
			VRefPtr<VFile> data(new VFile(qzapp::Text(files[1])), false);
			parameters->SetDataFile(data.Get(), !data->Exists());
		}
		VRefPtr<VHeadlessEventSource> events(new VHeadlessEventSource, false);
		VQzTaskManager manager;
		VQzTaskManager::Set(&manager);
		VQzScheduler::InstallMainTaskScheduler(events.Get());
		sLONG process = NewLanguageProcess(
			[&](VQzTask* inProcess, IRefCountable*) {
				std::unique_ptr<VQzDatabase_application_impl> database(OpenApplicationDatabase(parameters.Get(), false, true));
				if (database)
					status = Serve(*database, address, port, securePort, listen);
				else if (DBQzFileLock::IsInUse(files[0], false))
					std::cerr << "qzapp: cannot open " << files[0] << ": the structure file is in use by another process\n";
				else
					std::cerr << "qzapp: cannot open " << files[0] << "\n";
				ProcessContextsSlot().Get().CloseContexts(inProcess);
			},
			8 * 1024 * 1024, VString("Application process"), kApplicationProcessType, 0, nullptr);
		if (process == 1)
			VQzScheduler::Get()->RunWhile([] {
				// Left-behind processes are not waited for; process 1 closes the database first.
				if (!sAbandoned.load())
					return IsAnyProcessAlive();
				VRefPtr<VQzTask> first(FindProcessByNumber(1), false);
				return first && first->GetTask()->GetState() < TS_DEAD;
			});
		else
			std::cerr << "qzapp: cannot start process 1\n";
		if (sAbandoned.load()) {
			// Nothing may be torn down under the processes still there.
			std::cout.flush();
			std::cerr.flush();
			_exit(kServeProcessesLeft);
		}
		VQzScheduler::RemoveMainTaskScheduler();
		VQzTaskManager::Set(nullptr);
	}
	// The signal thread ends with a signal of its own.
	if (!sStopRequested.load())
		pthread_kill(waiter.native_handle(), SIGTERM);
	waiter.join();
	return status;
}

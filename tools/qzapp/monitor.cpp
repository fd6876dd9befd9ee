// qzapp monitor HOST:PORT --user NAME --password-file F [--ca CERT | --pin SHA256] --polls N
//   [--interval MS]
// qzapp monitor HOST:PORT ... --action CODE [--argument N] [--ids "ID ..."] [--message TEXT]
// A remote administration monitor: logs in, registers with the server's monitor and watches
// its users and processes, then polls it N times (every MS milliseconds, 1000 by default)
// with the update request, mirroring the server's data, and prints after each poll one JSON
// line: the poll, the version, the packet's size, the standalone values by name and the
// objects of each list. With --action it sends that administration action instead (its
// selection and message in the bag) and prints its status and answer bag.
// qzapp monitor HOST:PORT ... --bench N
// Times N polls a second apart, the server's monitor ticking every second, each bringing one
// tick's changes; prints one JSON line: the full and the median packet sizes, the processes
// listed, the median and the longest poll in microseconds, and the median of the same request
// sent again at once after each (the same packet, not read into the mirror: "again_us").
// qzapp monitor HOST:PORT ... --window [--status FILE] [--vars NAME,...]
// The administration window over the remote monitor (QZ_DISPLAY=sdl shows it), until it is
// closed or the program is told to stop (SIGTERM); after each refresh FILE (written whole)
// holds the page shown, the version copied and each named form variable (an array as the
// list of its elements' texts). Exit status 0 done, 1 a refusal or a failure ({"error":N}),
// 2 a command-line error.

#include "BagJSON.h"
#include "LoginOptions.h"
#include "QzAppBuild.h"

#include "monitor/data/VConsoleControllers.h"
#include "monitor/data/VObjectController.h"
#include "monitor/data/VObjectsArrayController.h"
#include "monitor/data/VProcessControllers.h"
#include "monitor/data/VUserControllers.h"
#include "monitor/data/VQzServerDataController.h"
#include "monitor/data/VValueController.h"
#include "monitor/model/MonitorRequests.h"
#include "monitor/model/VQzMonitor.h"
#include "monitor/window/AdministrationWindowLoop.h"
#include "monitor/window/VQzMonitorDialog.h"
#include "app/ProgramEntry.h"
#include "app/scheduler/VQzScheduler.h"
#include "app/scheduler/VSystemEventSource.h"
#include "app/win32/ShellTraps.h"
#include "database/application/ServerRequests.h"
#include "database/application/VQzDatabase.h"
#include "database/application/VQzDatabase_dialqz.h"
#include "forms/dialogs/DialogVariables.h"
#include "forms/dialogs/VQzDialog.h"
#include "values/LanguageValue.h"
#include "runtime/tasks/ProcessSeams.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/tasks/VQzTaskManager.h"
#include "runtime/windows/VQzWindowManager.h"
#include "widgets/painters/VI_Manager.h"
#include "platform/base/VProcess.h"
#include "platform/panes/VWindow.h"
#include "network/client/NetworkLayer.h"
#include "network/client/ServerLogin.h"
#include "network/client/VQzClientRequest.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VTask.h"
#include "platform/base/VTime.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <iostream>
#include <sstream>

using namespace ulmo;

namespace {

constexpr int16_t kMonitorUpdateRequestCode = 84;
constexpr int16_t kMonitorRequestCode = 85;

nlohmann::json JSONOfValue(VValueController& inValue)
{
	switch (inValue.GetValueType()) {
	case VValueController::kTypeString: {
		VString text;
		return inValue.GetString(text).ToUTF8();
	}
	case VValueController::kTypeLong: return inValue.GetLong();
	case VValueController::kTypeReal: return inValue.GetReal();
	case VValueController::kTypeRealList: {
		std::vector<Real> list;
		inValue.GetRealList(list);
		return list;
	}
	case VValueController::kTypeLongList: {
		std::vector<sLONG> list;
		inValue.GetLongList(list);
		return list;
	}
	case VValueController::kTypeDateTime: {
		// ISO 8601 in UTC; null for a time not known.
		VTime time;
		inValue.GetTime(time);
		if (time.IsNull())
			return nullptr;
		sWORD year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
		time.GetUTCTime(year, month, day, hour, minute, second, millisecond);
		char text[64];
		std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", year, month, day, hour, minute, second);
		return std::string(text);
	}
	default: return nullptr;
	}
}

nlohmann::json JSONOfObjects(VObjectsArrayController& inArray)
{
	nlohmann::json objects = nlohmann::json::array();
	for (VObjectController* object : inArray.GetObjects()) {
		nlohmann::json entry{ { "id", object->GetID() } };
		std::vector<VValueController*> values;
		object->GetValues(values, false);
		for (VValueController* value : values)
			entry[value->GetName().ToUTF8()] = JSONOfValue(*value);
		objects.push_back(entry);
	}
	return objects;
}

nlohmann::json JSONOfController(VQzServerDataController& inController)
{
	nlohmann::json values = nlohmann::json::object();
	for (VValueController* value : inController.GetValues())
		values[value->GetName().ToUTF8()] = JSONOfValue(*value);
	nlohmann::json lists = nlohmann::json::object();
	for (VObjectsArrayController* array : { static_cast<VObjectsArrayController*>(inController.GetUsersArray()), static_cast<VObjectsArrayController*>(inController.GetProcessesArray()), static_cast<VObjectsArrayController*>(inController.GetConsoleArray()) })
		lists[array->GetName().ToUTF8()] = JSONOfObjects(*array);
	return { { "version", inController.GetVersion() }, { "values", values }, { "lists", lists } };
}

// A monitor service: its code, a zero argument and bag flag, then its fields.
int16_t SendService(VQzConnection* inConnection, sLONG inService, std::initializer_list<sLONG> inFields)
{
	VQzClientRequest request(inConnection, kMonitorRequestCode, false, false);
	VStream* out = request.GetOutputStream();
	out->PutLong(inService);
	out->PutLong(0);
	out->PutLong(0);
	for (sLONG field : inFields)
		out->PutLong(field);
	(void)request.SendRequest();
	return request.GetErrorCode();
}

// An administration action: its code, argument and bag; prints the reply's status and answer.
int SendAction(VQzConnection* inConnection, sLONG inAction, sLONG inArgument, const VValueBag& inBag)
{
	VQzClientRequest request(inConnection, kMonitorRequestCode, false, false);
	VStream* out = request.GetOutputStream();
	out->PutLong(inAction);
	out->PutLong(inArgument);
	out->PutLong(inBag.IsEmpty() ? 0 : 1);
	if (!inBag.IsEmpty())
		out->PutValue(inBag);
	(void)request.SendRequest();
	nlohmann::json line{ { "action", inAction }, { "error", request.GetErrorCode() } };
	if (request.GetErrorCode() == 0) {
		auto* reply = static_cast<VPtrStream*>(request.GetReplyStream());
		VConstPtrStream answer(reply->GetDataPtr(), reply->GetDataSize());
		if (answer.OpenReading() == VE_OK) {
			sLONG8 status = answer.GetLong8();
			if (answer.GetLastError() == VE_OK)
				line["status"] = status;
			VValueBag bag;
			if (answer.GetLastError() == VE_OK && answer.GetByte() == 1 && answer.GetValue(bag) == VE_OK)
				line["answer"] = qzapp::JSONOfBag(bag);
			(void)answer.CloseReading();
		}
	}
	std::cout << line.dump() << std::endl;
	return line.contains("status") && line["status"] == 0 ? 0 : 1;
}

// The process's requests to the server travel on the session's connection.
class VSessionRequests final : public IServerRequests {
public:
	explicit VSessionRequests(VQzConnection* inConnection)
		: fConnection(inConnection)
	{}
	VQzRequest* MakeRequest(VDBLanguageContext*, int32_t inRequestCode) override { return new VQzClientRequest(fConnection, int16_t(inRequestCode), false, false); }

private:
	VQzConnection* fConnection;
};

std::atomic<bool> sStopWindow{ false };

// What the page shows of the named variables, with the page and the version copied.
nlohmann::json DescribePage(VQzMonitorDialog& inWindow, const std::vector<std::string>& inNames)
{
	nlohmann::json vars = nlohmann::json::object();
	DialQzRec* record = inWindow.GetPage() ? inWindow.GetPage()->GetDialogRecord() : nullptr;
	for (const std::string& name : inNames) {
		if (!record)
			break;
		if (IsDialogArray(record, name.c_str())) {
			nlohmann::json elements = nlohmann::json::array();
			const sLONG count = CountDialogArrayElements(record, name.c_str());
			for (sLONG i = 1; i <= count; ++i) {
				VString text;
				GetDialogArrayElementString(record, name.c_str(), i, text);
				elements.push_back(text.ToUTF8());
			}
			vars[name] = elements;
		} else {
			// Numbers as numbers, anything else as its text.
			LanguageValue cell{};
			const bool read = GetDialogVariableValue(record, name.c_str(), cell);
			const uBYTE kind = read ? cell.fKind : uBYTE(lkUndefined);
			if (read)
				ClearLanguageValue(cell);
			if (kind == lkLongInteger || kind == lkInteger) {
				vars[name] = GetDialogVariableLong(record, name.c_str());
			} else if (kind == lkReal) {
				Real real = 0;
				GetDialogVariableReal(record, name.c_str(), real);
				vars[name] = real;
			} else {
				VString text;
				GetDialogVariableString(record, name.c_str(), text);
				vars[name] = text.ToUTF8();
			}
		}
	}
	VString title;
	if (inWindow.GetWindow())
		inWindow.GetWindow()->GetTitle(title);
	return { { "page", inWindow.GetPageNumber() }, { "version", inWindow.GetSeenVersion() }, { "title", title.ToUTF8() }, { "vars", vars } };
}

void WriteWhole(const std::string& inPath, const std::string& inText)
{
	const std::string temporary = inPath + ".part";
	{
		std::ofstream out(temporary, std::ios::trunc);
		out << inText << "\n";
	}
	std::error_code ignored;
	std::filesystem::rename(temporary, inPath, ignored);
}

// The window over a remote monitor of the server the connection reaches, in a process of the
// internal dialogs; SIGTERM or SIGINT closes it.
int RunWindow(VQzConnection* inConnection, const std::string& inStatusFile, const std::vector<std::string>& inNames)
{
	std::signal(SIGTERM, [](int) { sStopWindow.store(true); });
	std::signal(SIGINT, [](int) { sStopWindow.store(true); });
	VProcess program;
	if (!StartProgramRuntime(program))
		return 1;
	VSessionRequests requests(inConnection);
	StServiceInstaller<IServerRequests> installed(ServerRequestsSlot(), &requests);
	VWindowMgr& desk = VWindowMgr::Get();
	VString noDisplay;
	desk.StartBackend(&noDisplay);
	if (desk.GetScreens().empty())
		desk.SetScreens({ VRect::FromSize(0, 0, 1280, 1024) });
	VQzWindowManager windows;
	VQzWindowManager::SetApplicationManager(&windows);
	(void)InstallShellTraps();
	VI_Manager::Create();
	VRefPtr<VHeadlessEventSource> events(new VPaneEventSource, false);
	VQzTaskManager manager;
	VQzTaskManager::Set(&manager);
	VQzScheduler::InstallMainTaskScheduler(events.Get());
	int status = 1;
	VQzDatabase remote(nullptr);
	remote.SetApplicationRemote(true);
	// Opened as far as the monitor is concerned: the connection is up.
	remote.SetOpenState(0);
	sLONG process = NewLanguageProcess(
		[&](VQzTask* inProcess, IRefCountable*) {
			if (!ProcessContextsSlot().Get().AttachToMainProcess(VQzDatabase_dialqz::Get(), inProcess)) {
				std::cerr << "qzapp: no contexts for the window\n";
				return;
			}
			StartMonitorForDatabase(&remote);
			std::string last;
			const bool opened = RunAdministrationWindow(inProcess->GetLanguageContext(), [&](VQzMonitorDialog& ioWindow) {
				if (!inStatusFile.empty()) {
					const std::string text = DescribePage(ioWindow, inNames).dump();
					if (text != last)
						WriteWhole(inStatusFile, last = text);
				}
				return !sStopWindow.load();
			});
			status = opened ? 0 : 1;
			if (!opened)
				std::cerr << "qzapp: the administration window does not open\n";
			ReleaseMonitor();
			RunMonitorStep();
			ProcessContextsSlot().Get().CloseContexts(inProcess);
		},
		8 * 1024 * 1024, VString("Administration"), kApplicationProcessType, 0, nullptr);
	if (process == 1)
		VQzScheduler::Get()->RunWhile([] { return IsAnyProcessAlive(); });
	VQzScheduler::RemoveMainTaskScheduler();
	VQzTaskManager::Set(nullptr);
	VI_Manager::Destroy();
	RemoveShellTraps();
	VQzWindowManager::SetApplicationManager(nullptr);
	return status;
}

int MonitorFailure(int16_t inCode)
{
	std::cout << nlohmann::json{ { "error", inCode } }.dump() << std::endl;
	return 1;
}

// One update request asking the changes since inVersion, read into ioMirror; its packet's
// size, or -1 when it failed.
long PollSince(VQzConnection* inConnection, VQzServerDataController& ioMirror, sLONG8 inVersion)
{
	VQzClientRequest request(inConnection, kMonitorUpdateRequestCode, false, false);
	VStream* out = request.GetOutputStream();
	out->PutLong8(inVersion);
	out->PutLong(sLONG(ioMirror.GetLastChangeElapsed()));
	out->PutLong8(inVersion);
	(void)request.SendRequest();
	if (request.GetErrorCode() != 0)
		return -1;
	auto* reply = static_cast<VPtrStream*>(request.GetReplyStream());
	VConstPtrStream packet(reply->GetDataPtr(), reply->GetDataSize());
	VError read = packet.OpenReading();
	if (read == VE_OK)
		read = ioMirror.ReadUpdate(&packet);
	(void)packet.CloseReading();
	return read == VE_OK ? long(reply->GetDataSize()) : -1;
}

// The update request for the changes since inVersion again, its reply left unread: its size,
// or -1 when it failed.
long AskAgain(VQzConnection* inConnection, VQzServerDataController& inMirror, sLONG8 inVersion)
{
	VQzClientRequest request(inConnection, kMonitorUpdateRequestCode, false, false);
	VStream* out = request.GetOutputStream();
	out->PutLong8(inVersion);
	out->PutLong(sLONG(inMirror.GetLastChangeElapsed()));
	out->PutLong8(inVersion);
	(void)request.SendRequest();
	if (request.GetErrorCode() != 0)
		return -1;
	return long(static_cast<VPtrStream*>(request.GetReplyStream())->GetDataSize());
}

// The timed polls of --bench: the server's monitor ticking every second, a full poll, then
// inPolls polls a second apart, each bringing the changes of one tick. Prints one JSON line:
// the full packet's size, the median of the others' sizes, the processes listed, the median
// poll (request and reading) in microseconds.
int RunPollBench(VQzConnection* inConnection, int inPolls)
{
	constexpr sLONG kTickMilliseconds = 1000;
	VRefPtr<VQzServerDataController> mirror(new VQzServerDataController, false);
	(void)mirror->Init(true);
	if (SendService(inConnection, kMonitorServiceSetUpdateInterval, { kTickMilliseconds }) != 0)
		return MonitorFailure(-1);
	VTask::Sleep(kTickMilliseconds * 3 / 2);
	const long full = PollSince(inConnection, *mirror, mirror->GetVersion());
	if (full < 0)
		return MonitorFailure(-1);
	std::vector<double> micros;
	std::vector<double> againMicros;
	std::vector<long> sizes;
	for (int poll = 0; poll < inPolls; ++poll) {
		VTask::Sleep(kTickMilliseconds);
		const sLONG8 asked = mirror->GetVersion();
		const auto before = std::chrono::steady_clock::now();
		const long bytes = PollSince(inConnection, *mirror, asked);
		micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - before).count());
		if (bytes < 0)
			return MonitorFailure(-1);
		sizes.push_back(bytes);
		// The same changes asked again at once, on processors the poll woke.
		const auto again = std::chrono::steady_clock::now();
		if (AskAgain(inConnection, *mirror, asked) < 0)
			return MonitorFailure(-1);
		againMicros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - again).count());
	}
	// Back to the interval that follows the number of values.
	(void)SendService(inConnection, kMonitorServiceSetUpdateInterval, { 0 });
	std::sort(micros.begin(), micros.end());
	std::sort(againMicros.begin(), againMicros.end());
	std::sort(sizes.begin(), sizes.end());
	const size_t processes = mirror->GetProcessesArray() ? mirror->GetProcessesArray()->GetObjects().size() : 0;
	nlohmann::json line = { { "polls", inPolls }, { "full_bytes", full }, { "packet_bytes", sizes[sizes.size() / 2] }, { "processes", processes },
		{ "version", mirror->GetVersion() }, { "median_us", micros[micros.size() / 2] }, { "max_us", micros.back() },
		{ "again_us", againMicros[againMicros.size() / 2] } };
	std::cout << line.dump() << std::endl;
	return 0;
}

} // namespace

int CommandMonitor(const std::vector<std::string>& inArgs)
{
	VServerLogin login;
	std::string passwordFile;
	int polls = 0;
	int bench = 0;
	int interval = 1000;
	std::optional<sLONG> action;
	sLONG argument = 0;
	bool window = false;
	std::string statusFile;
	std::vector<std::string> names;
	VValueBag bag;
	for (size_t i = 0; i < inArgs.size(); ++i) {
		const std::string& option = inArgs[i];
		bool hasValue = i + 1 < inArgs.size();
		if (qzapp::TakeLoginOption(inArgs, i, login, passwordFile))
			continue;
		if (option == "--polls" && hasValue)
			polls = std::atoi(inArgs[++i].c_str());
		else if (option == "--bench" && hasValue)
			bench = std::atoi(inArgs[++i].c_str());
		else if (option == "--interval" && hasValue)
			interval = std::max(0, std::atoi(inArgs[++i].c_str()));
		else if (option == "--window")
			window = true;
		else if (option == "--status" && hasValue)
			statusFile = inArgs[++i];
		else if (option == "--vars" && hasValue) {
			std::stringstream list(inArgs[++i]);
			for (std::string name; std::getline(list, name, ',');)
				if (!name.empty())
					names.push_back(name);
		} else if (option == "--action" && hasValue)
			action = std::atoi(inArgs[++i].c_str());
		else if (option == "--argument" && hasValue)
			argument = std::atoi(inArgs[++i].c_str());
		else if (option == "--ids" && hasValue)
			bag.SetString("IDs", VString(inArgs[++i].c_str()));
		else if (option == "--message" && hasValue)
			bag.SetString("message", VString(inArgs[++i].c_str()));
		else if (option.rfind("--", 0) == 0 || !login.fAddress.empty()) {
			std::cerr << "qzapp: unknown argument " << option << "\n";
			return 2;
		} else
			login.fAddress = option;
	}
	std::ifstream file(passwordFile);
	if (login.fAddress.empty() || login.fUserName.empty() || (polls <= 0 && bench <= 0 && !action && !window) || !std::getline(file, login.fPassword)) {
		std::cerr << "usage: qzapp monitor HOST:PORT --user NAME --password-file F [--ca CERT | --pin SHA256] (--polls N [--interval MS] | --bench N | --action CODE [--argument N] [--ids IDS] [--message TEXT] | --window [--status FILE] [--vars NAME,...])\n";
		return 2;
	}
	std::unique_ptr<VQzServerSession> session;
	VValueBag answer;
	if (int16_t code = VQzServerSession::ConnectToServer(login, session, answer); code != 0)
		return MonitorFailure(code);
	VQzConnection* connection = session->GetConnection();
	if (action)
		return SendAction(connection, *action, argument, bag);
	if (window)
		return RunWindow(connection, statusFile, names);
	if (int16_t code = SendService(connection, kMonitorServiceAddClient, {}); code != 0)
		return MonitorFailure(code);
	(void)SendService(connection, kMonitorServiceStartWatching, { VQzMonitor::kWatchBoth });
	if (bench > 0) {
		const int status = RunPollBench(connection, bench);
		(void)SendService(connection, kMonitorServiceRemoveClient, {});
		return status;
	}

	VRefPtr<VQzServerDataController> mirror(new VQzServerDataController, false);
	(void)mirror->Init(true);
	int failures = 0;
	for (int poll = 1; poll <= polls; ++poll) {
		VQzClientRequest request(connection, kMonitorUpdateRequestCode, false, false);
		VStream* out = request.GetOutputStream();
		out->PutLong8(mirror->GetVersion());
		out->PutLong(sLONG(mirror->GetLastChangeElapsed()));
		out->PutLong8(mirror->GetVersion());
		(void)request.SendRequest();
		auto* reply = static_cast<VPtrStream*>(request.GetReplyStream());
		VError read = VE_OK;
		if (request.GetErrorCode() == 0) {
			VConstPtrStream packet(reply->GetDataPtr(), reply->GetDataSize());
			if ((read = packet.OpenReading()) == VE_OK)
				read = mirror->ReadUpdate(&packet);
			(void)packet.CloseReading();
		}
		nlohmann::json line = JSONOfController(*mirror);
		line["poll"] = poll;
		line["packet_bytes"] = reply->GetDataSize();
		line["status"] = request.GetErrorCode();
		if (read != VE_OK || request.GetErrorCode() != 0) {
			line["read_error"] = read;
			++failures;
		}
		std::cout << line.dump() << std::endl;
		if (poll < polls)
			VTask::Sleep(interval);
	}
	(void)SendService(connection, kMonitorServiceRemoveClient, {});
	return failures ? 1 : 0;
}

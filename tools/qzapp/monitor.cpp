// qzapp monitor HOST:PORT --user NAME --password-file F [--ca CERT | --pin SHA256] --polls N
//   [--interval MS]
// qzapp monitor HOST:PORT ... --action CODE [--argument N] [--ids "ID ..."] [--message TEXT]
// A remote administration monitor: logs in, registers with the server's monitor and watches
// its users and processes, then polls it N times (every MS milliseconds, 1000 by default)
// with the update request, mirroring the server's data, and prints after each poll one JSON
// line: the poll, the version, the packet's size, the standalone values by name and the
// objects of each list. With --action it sends that administration action instead (its
// selection and message in the bag) and prints its status and answer bag. Exit status 0 done, 1 a refusal or a failure ({"error":N}), 2 a
// command-line error.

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
#include "network/client/NetworkLayer.h"
#include "network/client/ServerLogin.h"
#include "network/client/VQzClientRequest.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VTask.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <optional>
#include <iostream>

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

int MonitorFailure(int16_t inCode)
{
	std::cout << nlohmann::json{ { "error", inCode } }.dump() << std::endl;
	return 1;
}

} // namespace

int CommandMonitor(const std::vector<std::string>& inArgs)
{
	VServerLogin login;
	std::string passwordFile;
	int polls = 0;
	int interval = 1000;
	std::optional<sLONG> action;
	sLONG argument = 0;
	VValueBag bag;
	for (size_t i = 0; i < inArgs.size(); ++i) {
		const std::string& option = inArgs[i];
		bool hasValue = i + 1 < inArgs.size();
		if (qzapp::TakeLoginOption(inArgs, i, login, passwordFile))
			continue;
		if (option == "--polls" && hasValue)
			polls = std::atoi(inArgs[++i].c_str());
		else if (option == "--interval" && hasValue)
			interval = std::max(0, std::atoi(inArgs[++i].c_str()));
		else if (option == "--action" && hasValue)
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
	if (login.fAddress.empty() || login.fUserName.empty() || (polls <= 0 && !action) || !std::getline(file, login.fPassword)) {
		std::cerr << "usage: qzapp monitor HOST:PORT --user NAME --password-file F [--ca CERT | --pin SHA256] (--polls N [--interval MS] | --action CODE [--argument N] [--ids IDS] [--message TEXT])\n";
		return 2;
	}
	std::unique_ptr<VQzServerSession> session;
	VValueBag answer;
	if (int16_t code = VQzServerSession::ConnectToServer(login, session, answer); code != 0)
		return MonitorFailure(code);
	VQzConnection* connection = session->GetConnection();
	if (action)
		return SendAction(connection, *action, argument, bag);
	if (int16_t code = SendService(connection, kMonitorServiceAddClient, {}); code != 0)
		return MonitorFailure(code);
	(void)SendService(connection, kMonitorServiceStartWatching, { VQzMonitor::kWatchBoth });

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

// qzapp remote LINK --password-file F --engine STEPS.json: a client process's records on the
// server, step by step. STEPS.json is a list of objects, each with "op":
//   "begin", "commit", "cancel"                    the transaction; prints its level
//   "count" table                                  the table's record count
//   "save" table [record] values {field: value}    a new record (no record) or the numbered one
//   "load" table record [write]                    the record's values, its lock state and locker
//   "release" / "delete" table record
//   "all" table, "query" table criteria [[conjunction, field, comparison, value]...],
//   "sort" table keys [[field, ascending]...]      the selection becomes the current one
//   "walk" table field                             the current selection read ahead: the
//                                                  field's first and last values, the requests
//   "touch" path, "wait_file" path                 meet another process (waits 120 s at most)
//   "request" code body_hex                        a request acting in the process on the
//                                                  server (its twin's UUID first); prints the
//                                                  reply as reply_hex
// Each prints {"op":..., "error": the engine's or connection's error number (0), ...}.

#include "RemoteEngineSteps.h"

#include "network/client/ServerLogin.h"
#include "network/client/VQzNetworkManager.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VString.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/remote/CDBQzRemoteBase.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

using namespace ulmo;
using nlohmann::json;

namespace {

std::unique_ptr<VValueSingle> ValueOfJSON(const json& inValue)
{
	std::unique_ptr<VValueSingle> value;
	if (inValue.is_boolean())
		value = std::make_unique<VBoolean>(inValue.get<bool>());
	else if (inValue.is_number_integer())
		value = std::make_unique<VLong8>(inValue.get<sLONG8>());
	else if (inValue.is_number())
		value = std::make_unique<VReal>(inValue.get<double>());
	else if (inValue.is_string())
		value = std::make_unique<VString>(inValue.get<std::string>().c_str());
	else {
		value = std::make_unique<VString>();
		value->SetNull(true);
	}
	return value;
}

json JSONOfValue(const VValueSingle& inValue)
{
	if (inValue.IsNull())
		return nullptr;
	switch (inValue.GetValueKind()) {
		case VK_BOOLEAN:
			return inValue.GetBoolean();
		case VK_REAL:
		case VK_FLOAT:
			return inValue.GetReal();
		case VK_STRING:
		case VK_TEXT:
		case VK_UUID: {
			VString text;
			inValue.GetString(text);
			return text.ToUTF8();
		}
		default:
			return inValue.GetLong8();
	}
}

json JSONOfRecord(const DBQzRemoteRecord& inRecord)
{
	json values = json::object();
	for (const auto& [field, value] : inRecord.fValues)
		values[std::to_string(field)] = JSONOfValue(*value);
	json result{ { "record", inRecord.fNumber }, { "state", int(inRecord.fState) }, { "values", values } };
	if (inRecord.fState == kDBQzLockedByOther)
		result["locker"] = { { "user", inRecord.fLockerUser.ToUTF8() }, { "machine", inRecord.fLockerMachine.ToUTF8() }, { "task", inRecord.fLockerTask.ToUTF8() } };
	return result;
}

bool WaitForFile(const std::string& inPath)
{
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
	while (!std::filesystem::exists(inPath)) {
		if (std::chrono::steady_clock::now() > deadline)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	return true;
}

// One step; outResult gets what it prints beside "op" and "error".
VError RunStep(DBQzNetworkManager& ioNetwork, CDBQzRemoteBase& ioBase, const json& inStep, std::vector<sLONG>& ioSelection, json& outResult)
{
	const std::string op = inStep.value("op", "");
	const sLONG table = inStep.value("table", 1);
	const sLONG number = inStep.value("record", kDBQzNewRecord);
	sLONG level = 0;
	VError error = VE_OK;
	if (op == "begin" || op == "commit" || op == "cancel") {
		error = op == "begin" ? ioBase.StartTransaction(&level) : op == "commit" ? ioBase.ValidateTransaction(&level) : ioBase.CancelTransaction(&level);
		outResult["level"] = level;
	} else if (op == "count") {
		sLONG8 count = 0;
		error = ioBase.CountRecords(table, count);
		outResult["count"] = count;
	} else if (op == "save") {
		std::vector<std::unique_ptr<VValueSingle>> kept;
		std::vector<std::pair<sLONG, const VValueSingle*>> values;
		const json given = inStep.value("values", json::object());
		for (const auto& [field, value] : given.items()) {
			kept.push_back(ValueOfJSON(value));
			values.emplace_back(sLONG(std::stol(field)), kept.back().get());
		}
		sLONG saved = -1;
		error = ioBase.SaveRecord(table, number, values, saved);
		outResult["record"] = saved;
	} else if (op == "load") {
		DBQzRemoteRecord record;
		error = ioBase.LoadRecord(table, number, inStep.value("write", false), record);
		if (error == VE_OK)
			outResult.update(JSONOfRecord(record));
	} else if (op == "release" || op == "delete") {
		error = op == "release" ? ioBase.ReleaseRecord(table, number) : ioBase.DeleteRecord(table, number);
	} else if (op == "all" || op == "query" || op == "sort") {
		std::vector<sLONG> found;
		if (op == "all") {
			error = ioBase.AllRecords(table, found);
		} else if (op == "query") {
			std::vector<std::unique_ptr<VValueSingle>> kept;
			std::vector<DBQzRemoteCriterion> criteria;
			const json given = inStep.value("criteria", json::array());
			for (const json& c : given) {
				kept.push_back(ValueOfJSON(c.at(3)));
				criteria.push_back({ c.at(0).get<sLONG>(), c.at(1).get<sLONG>(), c.at(2).get<sLONG>(), kept.back().get() });
			}
			error = ioBase.Query(table, criteria, found);
		} else {
			std::vector<DBQzSortField> keys;
			const json given = inStep.value("keys", json::array());
			for (const json& k : given)
				keys.push_back({ k.at(0).get<sLONG>(), k.at(1).get<bool>() });
			error = ioBase.Sort(table, ioSelection, keys, found);
		}
		if (error == VE_OK)
			ioSelection = found;
		outResult["count"] = found.size();
		if (found.size() <= 20)
			outResult["records"] = found;
	} else if (op == "walk") {
		DBQzRemoteReadAhead walk(ioBase, table, ioSelection);
		const sLONG field = inStep.value("field", 1);
		json first;
		json last;
		for (sLONG i = 0; i < walk.GetCount() && error == VE_OK; ++i) {
			const DBQzRemoteRecord* record = walk.GetRecord(i, error);
			const VValueSingle* value = record ? record->GetValue(field) : nullptr;
			(i == 0 ? first : last) = value ? JSONOfValue(*value) : json();
		}
		outResult["first"] = first;
		outResult["last"] = last;
		outResult["requests"] = walk.GetRequestCount();
	} else if (op == "touch") {
		std::ofstream(inStep.value("path", ""));
	} else if (op == "wait_file") {
		if (!WaitForFile(inStep.value("path", "")))
			error = VE_DBQZ_INVALID_ARGUMENT;
	} else if (op == "request") {
		const VUUID::Bytes& twin = ioBase.GetTwinUUID().GetBytes();
		std::vector<uBYTE> body(twin.begin(), twin.end());
		const std::string hex = inStep.value("body_hex", "");
		for (size_t i = 0; i + 1 < hex.size(); i += 2)
			body.push_back(uBYTE(std::stoul(hex.substr(i, 2), nullptr, 16)));
		std::vector<uBYTE> reply;
		error = ioNetwork.SendEngineRequest(int16_t(inStep.value("code", 0)), body, reply);
		std::string shown;
		for (uBYTE byte : reply) {
			const char digits[] = "0123456789abcdef";
			shown += digits[byte >> 4];
			shown += digits[byte & 15];
		}
		outResult["reply_hex"] = shown;
	} else {
		error = VE_DBQZ_INVALID_ARGUMENT;
	}
	return error;
}

} // namespace

bool RunRemoteEngineSteps(VQzServerSession& inSession, const std::string& inStepsFile)
{
	std::ifstream file(inStepsFile);
	json steps = json::parse(file, nullptr, false);
	if (!steps.is_array())
		return false;
	VQzNetworkManager network(inSession);
	CDBQzRemoteBase base(network, VString("qzapp engine steps"));
	VError opened = base.Open();
	std::cout << json{ { "op", "open" }, { "error", NATIVE_ERRCODE_FROM_VERROR(opened) } }.dump() << std::endl;
	if (opened != VE_OK)
		return true;
	std::vector<sLONG> selection;
	for (const json& step : steps) {
		json result;
		VError error = step.is_object() ? RunStep(network, base, step, selection, result) : VE_DBQZ_INVALID_ARGUMENT;
		result["op"] = step.is_object() ? step.value("op", "") : "";
		result["error"] = NATIVE_ERRCODE_FROM_VERROR(error);
		std::cout << result.dump() << std::endl;
	}
	return true;
}

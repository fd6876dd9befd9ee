// qzapp remote LINK.QzLink --password-file F [--sync-only] [--clear-cache] [--watch S]
//   [--get TYPE:ID]... [--set TYPE:ID --data-hex H] [--upload FILE --as PATH] [--tables] [--engine STEPS]
// Opens as a client does the server's application that the link names ("is_remote",
// "server_path", "server_database_name", "user_name", and "server_certificate_sha256" or
// "server_ca_file" for the server's certificate): connects, logs in, brings the structure's
// resources into the database's cache folder and its Resources folder into a copy there. Prints one JSON object: the cache folder, the
// structure copy, what was synchronised, the copy's stamp, server marker and record count. --set then
// changes a resource on the server (the designer's login); --upload puts a file into the
// server's Resources folder (PATH below it) and tells the server's clients; --watch waits up
// to S seconds for the first pushed change of a resource or of the Resources folder, whose
// copy is then brought up to date; --get prints each resource's bytes as the copy answers them
// (fetched from the server when the copy holds only its description). Exit status 0 done,
// 1 a refusal or a failure ({"error":N}), 2 a command-line error. --engine then runs the steps
// of a JSON file on the server's records (remoteengine.cpp), one line each. --tables opens the
// server's records as a remote database over a copy of its catalog in the cache folder and
// adds the copy's file and each table (name, number, fields, records on the server).

#include "HexText.h"
#include "QzAppBuild.h"
#include "RemoteEngineSteps.h"

#include "database/application/VQzDatabase.h"
#include "database/opening/XMLBagFile.h"
#include "network/client/VRemoteStructure.h"
#include "network/client/VSpecialFolderSync.h"
#include "network/server/VSpecialFolderRequests.h"
#include "platform/base/VFile.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzTable.h"
#include "resources/CPseudoResClientServer.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/CPseudoResManager.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

using namespace ulmo;
using qzapp::BytesOfHex;
using qzapp::HexOf;

namespace {

struct ResourceKey {
	ResType fType = 0;
	sLONG fID = 0;
};

bool ParseKey(const std::string& inText, ResourceKey& outKey)
{
	if (inText.size() < 6 || inText[4] != ':')
		return false;
	outKey.fType = 0;
	for (int i = 0; i < 4; ++i)
		outKey.fType = (outKey.fType << 8) | uBYTE(inText[size_t(i)]);
	char* end = nullptr;
	outKey.fID = sLONG(std::strtol(inText.c_str() + 5, &end, 10));
	return *end == '\0';
}

std::string TextOf(const VValueBag& inBag, const char* inKey)
{
	VString text;
	inBag.GetString(inKey, text);
	return text.ToUTF8();
}

int Failure(int16_t inCode)
{
	std::cout << nlohmann::json{ { "error", inCode } }.dump() << std::endl;
	return 1;
}

// Each table of the remote database's catalog with the count of its records on the server.
nlohmann::json TablesOf(CDBQzDatabase& inBase)
{
	VRefPtr<CDBQzContext> context(inBase.NewContext(), false);
	context->SetDescription(VString(), VString("qzapp remote"));
	VRefPtr<CDBQzBaseContext> records(context->OpenBaseContext(), false);
	nlohmann::json tables = nlohmann::json::array();
	for (sLONG t = 1; t <= inBase.CountTables(); ++t) {
		VRefPtr<CDBQzTable> table(inBase.RetainTable(t), false);
		if (!table || table->GetSpecialKind() != DBT_REGULAR)
			continue;
		sLONG8 count = 0;
		VError error = table->CountRecords(records.Get(), &count);
		nlohmann::json entry{ { "name", table->GetName().ToUTF8() }, { "number", table->GetNumber() }, { "fields", table->CountFieldSlots() } };
		if (error == VE_OK)
			entry["records"] = count;
		else
			entry["error"] = NATIVE_ERRCODE_FROM_VERROR(error);
		tables.push_back(entry);
	}
	return tables;
}

} // namespace

int CommandRemote(const std::vector<std::string>& inArgs)
{
	std::string linkPath;
	std::string passwordFile;
	std::vector<ResourceKey> gets;
	ResourceKey set;
	bool hasSet = false;
	std::vector<uint8_t> data;
	double watchSeconds = 0;
	std::string upload;
	std::string uploadPath;
	std::string engineSteps;
	bool tables = false;
	VRemoteStructureOptions options;
	for (size_t i = 0; i < inArgs.size(); ++i) {
		const std::string& option = inArgs[i];
		bool hasValue = i + 1 < inArgs.size();
		ResourceKey key;
		if (option == "--password-file" && hasValue) {
			passwordFile = inArgs[++i];
		} else if (option == "--sync-only") {
			// Opening stops after the structure's resources: nothing more is opened yet.
		} else if (option == "--clear-cache") {
			options.fClearCache = true;
		} else if (option == "--upload" && hasValue) {
			upload = inArgs[++i];
		} else if (option == "--as" && hasValue) {
			uploadPath = inArgs[++i];
		} else if (option == "--tables") {
			tables = true;
		} else if (option == "--engine" && hasValue) {
			engineSteps = inArgs[++i];
		} else if (option == "--watch" && hasValue) {
			watchSeconds = std::atof(inArgs[++i].c_str());
		} else if (option == "--get" && hasValue && ParseKey(inArgs[i + 1], key)) {
			gets.push_back(key);
			++i;
		} else if (option == "--set" && hasValue && ParseKey(inArgs[i + 1], set)) {
			hasSet = true;
			++i;
		} else if (option == "--data-hex" && hasValue && BytesOfHex(inArgs[i + 1], data)) {
			++i;
		} else if (option.rfind("--", 0) == 0 || !linkPath.empty()) {
			std::cerr << "qzapp: unknown or malformed argument " << option << "\n";
			return 2;
		} else {
			linkPath = option;
		}
	}
	if (linkPath.empty() || passwordFile.empty()) {
		std::cerr << "usage: qzapp remote LINK.QzLink --password-file F [--sync-only] [--clear-cache] [--watch S] [--get TYPE:ID]... [--set TYPE:ID --data-hex H] [--upload FILE --as PATH] [--tables] [--engine STEPS]\n";
		return 2;
	}
	VRefPtr<VFile> linkFile(new VFile(VString(linkPath.c_str())), false);
	VRefPtr<VValueBag> link(ReadUntrustedXMLBagFile(*linkFile, VString("database_shortcut")), false);
	bool remote = false;
	if (!link || !link->GetBool("is_remote", remote) || !remote) {
		std::cerr << "qzapp: " << linkPath << " is no link to a server's database\n";
		return 1;
	}
	VServerLogin& login = options.fLogin;
	login.fAddress = TextOf(*link, "server_path");
	login.fUserName = TextOf(*link, "user_name");
	login.fTrust.fPinSHA256 = TextOf(*link, "server_certificate_sha256");
	login.fTrust.fCAFile = TextOf(*link, "server_ca_file");
	options.fDatabaseName = TextOf(*link, "server_database_name");
	std::ifstream secret(passwordFile);
	if (!std::getline(secret, login.fPassword)) {
		std::cerr << "qzapp: cannot read " << passwordFile << "\n";
		return 1;
	}

	CPseudoResManager manager;
	// The server's notices reach the structure through a database's signals.
	VQzDatabase database(nullptr);
	std::unique_ptr<VRemoteStructure> structure;
	if (int16_t code = VRemoteStructure::Open(options, manager, structure); code != 0)
		return Failure(code);
	structure->StartListening(&database);
	CPseudoResClientServer* container = structure->GetContainer();
	if (hasSet) {
		sLONG stamp = 0;
		if (int16_t code = container->SetResourceData(set.fType, set.fID, data.data(), sLONG(data.size()), &stamp); code != 0)
			return Failure(code);
	}
	if (!upload.empty()) {
		if (VError error = UploadFile(structure->GetSession(), kFolderKindResources, uploadPath.empty() ? upload : uploadPath, upload, 64 * 1024); error != VE_OK)
			return Failure(int16_t(-1));
		if (structure->GetResourceFolderNotificationManager()->NotifyServer(true) != VE_OK)
			return Failure(int16_t(-1));
	}
	auto folderUpdates = [&] { return structure->GetResourceFolderNotificationManager()->GetUpdateTask().GetUpdateCount(); };
	if (watchSeconds > 0) {
		auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(watchSeconds);
		while (structure->GetAppliedActionCount() == 0 && folderUpdates() == 0 && std::chrono::steady_clock::now() < deadline) {
			if (int16_t code = structure->Idle(); code != 0)
				return Failure(code);
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		}
	}
	// The resources, then each folder copied with what travelled, by its place in the cache.
	nlohmann::json synchronised = nlohmann::json::array({ "resources" });
	nlohmann::json folders = nlohmann::json::object();
	for (const auto& [kind, sync] : structure->GetFolderSyncs()) {
		std::string relative = std::filesystem::relative(structure->GetLocalFolder(kind), structure->GetCacheFolder()).generic_string();
		synchronised.push_back(relative);
		folders[relative] = { { "kind", kind }, { "downloaded", sync.fDownloaded }, { "extracted", sync.fExtracted }, { "removed", sync.fRemoved } };
	}
	synchronised.push_back("Resources folder");
	nlohmann::json result{
		{ "cache_folder", structure->GetCacheFolder().string() },
		{ "folders", folders },
		{ "structure_file", structure->GetStructureFile().string() },
		{ "synchronised", synchronised },
		{ "resources_folder", structure->GetResourcesFolder().string() },
		{ "downloaded", structure->GetResourcesSync().fDownloaded },
		{ "extracted", structure->GetResourcesSync().fExtracted },
		{ "removed", structure->GetResourcesSync().fRemoved },
		{ "stamp", container->GetCurrentStamp() },
		{ "marker", container->GetCache() ? container->GetCache()->GetServerMarker() : 0 },
		{ "server_time_difference_ms", structure->GetServerTimeDifference() },
		{ "resources", container->GetCache() ? container->GetCache()->CountAllResources() : 0 },
		{ "actions_applied", structure->GetAppliedActionCount() },
		{ "folder_updates", folderUpdates() },
	};
	nlohmann::json read = nlohmann::json::object();
	for (const ResourceKey& key : gets) {
		int16_t error = 0;
		MemHandle handle = container->GetResource(key.fType, key.fID, &error);
		std::string name;
		for (int shift = 24; shift >= 0; shift -= 8)
			name += char((key.fType >> shift) & 0xFF);
		name += ":" + std::to_string(key.fID);
		read[name] = handle ? nlohmann::json(HexOf(*handle, size_t(GetMemHandleSize(handle)))) : nlohmann::json{ { "error", error } };
	}
	if (!gets.empty())
		result["get"] = read;
	if (tables) {
		VError error = VE_OK;
		CDBQzDatabase* base = structure->OpenEngineBase(error);
		if (!base)
			return Failure(int16_t(NATIVE_ERRCODE_FROM_VERROR(error)));
		result["catalog_file"] = structure->GetCatalogFile().string();
		result["tables"] = TablesOf(*base);
	}
	std::cout << result.dump() << std::endl;
	if (!engineSteps.empty() && !RunRemoteEngineSteps(structure->GetSession(), engineSteps)) {
		std::cerr << "qzapp: " << engineSteps << " is no list of steps\n";
		return 2;
	}
	return 0;
}

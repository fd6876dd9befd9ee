// qzapp extract APP.QzB DIR: the source folder of a built application: structure.xml from
// the catalog, settings.QzSettings from 'DBSt', and the Resources folder beside the structure.
// DIR must be missing or empty; the structure is opened read-only.

#include "QzAppBuild.h"

#include "app/usermode/StructureDefinition.h"
#include "platform/base/VFile.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzManager.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/CPseudoResManager.h"
#include "runtime/memory/MemHandles.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

using namespace ulmo;
namespace fs = std::filesystem;

namespace {

constexpr ResType kResourceDBSt = MakeOsType("DBSt");
constexpr ResType kResourceCCQz = MakeOsType("CCQz");

using qzapp::Refusal;
using qzapp::Text;

void WriteXML(const VValueBag& inBag, const char* inRoot, const fs::path& inPath)
{
	VRefPtr<VFile> file(new VFile(Text(inPath.string())), false);
	if (!WriteBagXMLToFile(inBag, Text(inRoot), VString(), file.Get()))
		throw Refusal{ "cannot write " + inPath.string() };
}

void WriteDefinition(const fs::path& inStructure, const std::string& inName, const fs::path& inFolder)
{
	VRefPtr<CDBQzManager> manager(CDBQzManager::RetainManager(), false);
	CDBQzDatabase* opened = nullptr;
	VError err = manager->OpenDatabase(inStructure.string(), std::string(), &opened, true);
	VRefPtr<CDBQzDatabase> database(opened, false);
	if (err != VE_OK)
		throw Refusal{ "cannot open " + inStructure.string() + " (engine error " + std::to_string(NATIVE_ERRCODE_FROM_VERROR(err)) + ")" };
	VString message;
	VRefPtr<VValueBag> definition(RetainStructureDefinition(*database, message), false);
	database->Close();
	if (!definition)
		throw Refusal{ message.ToUTF8() };
	definition->SetString("name", Text(inName));
	WriteXML(*definition, "base", inFolder / "structure.xml");
}

void WriteResources(const fs::path& inStructure, const fs::path& inFolder)
{
	CPseudoResManager manager;
	VRefPtr<VFile> file(new VFile(Text(inStructure.string())), false);
	CPseudoResDBQz* store = manager.OpenDBQz(file.Get(), nullptr, true);
	if (!store)
		throw Refusal{ "cannot open the resources of " + inStructure.string() };
	std::string problem;
	// Method texts come back once methods are stored in structures.
	if (store->CountResources(kResourceCCQz) > 0)
		problem = "the structure holds methods, which cannot be extracted yet";
	int16_t err = 0;
	MemHandle settings = problem.empty() ? store->GetResource(kResourceDBSt, 0, &err) : nullptr;
	if (settings) {
		VConstPtrStream stream(*settings, VSize(GetMemHandleSize(settings)));
		VRefPtr<VValueBag> bag(new VValueBag, false);
		if (stream.OpenReading() != VE_OK || bag->ReadFromStream(&stream) != VE_OK)
			problem = "the stored settings cannot be read";
		else
			WriteXML(*bag, "preferences", inFolder / "settings.QzSettings");
	}
	store->CloseAndDelete(false);
	if (!problem.empty())
		throw Refusal{ problem };
}

void Extract(const fs::path& inStructure, const fs::path& inFolder)
{
	std::error_code ec;
	if (!fs::is_regular_file(inStructure))
		throw Refusal{ inStructure.string() + " is not a structure file" };
	if (fs::exists(inFolder) && !fs::is_empty(inFolder, ec))
		throw Refusal{ inFolder.string() + " is not empty" };
	bool made = !fs::exists(inFolder);
	fs::create_directories(inFolder, ec);
	if (ec)
		throw Refusal{ "cannot make " + inFolder.string() };
	try {
		WriteDefinition(inStructure, inStructure.stem().string(), inFolder);
		WriteResources(inStructure, inFolder);
		fs::path resources = inStructure.parent_path() / "Resources";
		if (fs::is_directory(resources)) {
			fs::copy(resources, inFolder / "Resources", fs::copy_options::recursive, ec);
			if (ec)
				throw Refusal{ "cannot copy " + resources.string() };
		}
	} catch (...) {
		if (made)
			fs::remove_all(inFolder, ec);
		else
			for (const fs::directory_entry& entry : fs::directory_iterator(inFolder, ec))
				fs::remove_all(entry.path(), ec);
		throw;
	}
}

}	// namespace

int CommandExtract(const std::vector<std::string>& inArgs)
{
	if (inArgs.size() != 2) {
		std::fputs("usage: qzapp extract STRUCTURE_FILE FOLDER\n", stderr);
		return 2;
	}
	return qzapp::RunBody([&] { Extract(inArgs[0], inArgs[1]); });
}

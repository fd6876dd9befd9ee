// qzapp: an application's files from the command line, for tests and for people working on
// them (not part of qz).
//   qzapp new FILE.QzB                           an empty structure (with its resource table)
//   qzapp res list FILE.QzB                      each resource: type, id, size, stamp, name;
//                                                then the stamp counter and "resman_stamp"
//   qzapp res get FILE.QzB TYPE ID               the resource's bytes on standard output
//   qzapp res put FILE.QzB TYPE ID FILE [NAME]   adds (or replaces) a resource from a file
//   qzapp res rm FILE.QzB TYPE ID                removes a resource
//   qzapp res rename FILE.QzB TYPE ID NAME       gives a resource another name
//   qzapp res check FILE.QzB                     repairs duplicate (type, id) pairs, each
//                                                reported once
//   qzapp build SRC OUT                          the application of a source folder as
//                                                OUT/NAME.qzbase (build.cpp)
//   qzapp extract FILE.QzB DIR                   the source folder back (extract.cpp)
// TYPE is four characters, ID a number. Exit status: 0 done, 1 the command failed (the
// reason on standard error), 2 a command-line error.

#include "QzAppBuild.h"

#include "platform/base/VFile.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzDatabase.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/CPseudoResManager.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

int Usage()
{
	std::fputs("usage: qzapp new FILE.QzB\n"
			   "       qzapp res list|check FILE.QzB\n"
			   "       qzapp res get|rm FILE.QzB TYPE ID\n"
			   "       qzapp res put FILE.QzB TYPE ID DATAFILE [NAME]\n"
			   "       qzapp res rename FILE.QzB TYPE ID NAME\n"
			   "       qzapp build SOURCE_FOLDER OUTPUT_FOLDER\n"
			   "       qzapp extract FILE.QzB FOLDER\n",
			   stderr);
	return 2;
}

int Fail(const std::string& inMessage)
{
	std::fprintf(stderr, "qzapp: %s\n", inMessage.c_str());
	return 1;
}

bool ParseType(const std::string& inText, ResType* outType)
{
	if (inText.size() != 4)
		return false;
	*outType = 0;
	for (char c : inText)
		*outType = (*outType << 8) | uBYTE(c);
	return true;
}

bool ParseID(const std::string& inText, sLONG* outID)
{
	char* end = nullptr;
	long value = std::strtol(inText.c_str(), &end, 10);
	if (inText.empty() || *end || value < -32768 || value > 32767)
		return false;
	*outID = sLONG(value);
	return true;
}

std::string TypeText(ResType inType)
{
	std::string text;
	for (int shift = 24; shift >= 0; shift -= 8) {
		char c = char((inType >> shift) & 0xFF);
		text += (c >= 32 && c < 127) ? c : '?';
	}
	return text;
}

VRefPtr<VFile> FileOf(const char* inPath)
{
	return VRefPtr<VFile>(new VFile(VString(inPath)), false);
}

// The structure's store, closed cleanly (counter and deletion log written) when it goes.
struct OpenStore {
	CPseudoResManager fManager;
	CPseudoResDBQz* fStore = nullptr;
	bool fFlush = false;
	~OpenStore()
	{
		if (fStore)
			fStore->CloseAndDelete(fFlush);
	}
};

bool Open(const char* inPath, bool inReadOnly, OpenStore& outStore)
{
	VRefPtr<VFile> file = FileOf(inPath);
	if (!file->Exists())
		return false;
	outStore.fStore = outStore.fManager.OpenDBQz(file.Get(), nullptr, inReadOnly);
	outStore.fFlush = !inReadOnly;
	return outStore.fStore != nullptr;
}

int CommandNew(const std::vector<std::string>& inArgs)
{
	if (inArgs.size() != 1)
		return Usage();
	VRefPtr<VFile> file = FileOf(inArgs[0].c_str());
	if (file->Exists())
		return Fail(inArgs[0] + " exists already");
	CPseudoResManager manager;
	CPseudoResDBQz* store = manager.CreateDBContainer(file.Get(), 0, 0, false);
	if (!store)
		return Fail("cannot make " + inArgs[0]);
	store->CloseAndDelete(true);
	return 0;
}

int CommandList(const std::vector<std::string>& inArgs)
{
	if (inArgs.size() != 1)
		return Usage();
	OpenStore store;
	if (!Open(inArgs[0].c_str(), true, store))
		return Fail("cannot open the resources of " + inArgs[0]);
	CPseudoResDBQz* resources = store.fStore;
	std::unique_ptr<std::vector<ResType>> types(resources->NewResourceTypeList());
	if (!types)
		return Fail("cannot list the resources of " + inArgs[0]);
	for (ResType type : *types) {
		if (type == 0 || type == 1)
			continue;	// the deletion log and the open history
		std::unique_ptr<std::vector<sLONG>> ids(resources->NewResourceIDList(type));
		if (!ids)
			continue;
		for (sLONG id : *ids) {
			sLONG stamp = 0;
			(void)resources->GetResourceStamp(type, id, &stamp);
			VString name;
			(void)resources->GetResourceName(type, id, name);
			std::printf("%s\t%d\t%d\t%d\t%s\n", TypeText(type).c_str(), int(id), int(resources->GetResourceSize(type, id)), int(stamp), name.ToUTF8().c_str());
		}
	}
	std::printf("counter\t%d\n", int(resources->GetCurrentStamp()));
	VRefPtr<VValueBag> properties(resources->GetResourceDatabase()->RetainExtraProperties(), false);
	sLONG stamp = 0;
	if (properties && properties->GetLong("resman_stamp", stamp))
		std::printf("resman_stamp\t%d\n", int(stamp));
	else
		std::printf("resman_stamp\tabsent\n");
	return 0;
}

int CommandGet(const std::vector<std::string>& inArgs)
{
	ResType type = 0;
	sLONG id = 0;
	if (inArgs.size() != 3 || !ParseType(inArgs[1], &type) || !ParseID(inArgs[2], &id))
		return Usage();
	OpenStore store;
	if (!Open(inArgs[0].c_str(), true, store))
		return Fail("cannot open the resources of " + inArgs[0]);
	int16_t err = 0;
	MemHandle handle = store.fStore->GetResource(type, id, &err);
	if (!handle)
		return Fail("no resource " + inArgs[1] + " " + inArgs[2] + " (" + std::to_string(err) + ")");
	size_t size = size_t(GetMemHandleSize(handle));
	if (size && std::fwrite(*handle, 1, size, stdout) != size)
		return Fail("cannot write the bytes");
	return 0;
}

int CommandPut(const std::vector<std::string>& inArgs)
{
	ResType type = 0;
	sLONG id = 0;
	if ((inArgs.size() != 4 && inArgs.size() != 5) || !ParseType(inArgs[1], &type) || !ParseID(inArgs[2], &id))
		return Usage();
	std::ifstream input(inArgs[3], std::ios::binary);
	if (!input)
		return Fail("cannot read " + inArgs[3]);
	std::vector<char> bytes((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
	OpenStore store;
	if (!Open(inArgs[0].c_str(), false, store))
		return Fail("cannot open the resources of " + inArgs[0]);
	VString name;
	if (inArgs.size() == 5)
		name.FromUTF8(inArgs[4]);
	else
		name.SetNull(true);
	VResourceInfo info(name, VTime::Now());
	sLONG stamp = 0;
	int16_t err = store.fStore->AddResourceData(bytes.data(), sLONG(bytes.size()), type, id, &info, &stamp, true);
	if (err != kPseudoResOK)
		return Fail("cannot add the resource (" + std::to_string(err) + ")");
	return 0;
}

int CommandRemove(const std::vector<std::string>& inArgs)
{
	ResType type = 0;
	sLONG id = 0;
	if (inArgs.size() != 3 || !ParseType(inArgs[1], &type) || !ParseID(inArgs[2], &id))
		return Usage();
	OpenStore store;
	if (!Open(inArgs[0].c_str(), false, store))
		return Fail("cannot open the resources of " + inArgs[0]);
	int16_t err = store.fStore->RemoveResource(type, id);
	if (err != kPseudoResOK)
		return Fail("cannot remove " + inArgs[1] + " " + inArgs[2] + " (" + std::to_string(err) + ")");
	return 0;
}

int CommandRename(const std::vector<std::string>& inArgs)
{
	ResType type = 0;
	sLONG id = 0;
	if (inArgs.size() != 4 || !ParseType(inArgs[1], &type) || !ParseID(inArgs[2], &id))
		return Usage();
	OpenStore store;
	if (!Open(inArgs[0].c_str(), false, store))
		return Fail("cannot open the resources of " + inArgs[0]);
	VString name;
	name.FromUTF8(inArgs[3]);
	int16_t err = store.fStore->SetResourceName(type, id, name);
	if (err != kPseudoResOK)
		return Fail("cannot rename " + inArgs[1] + " " + inArgs[2] + " (" + std::to_string(err) + ")");
	return 0;
}

int CommandCheck(const std::vector<std::string>& inArgs)
{
	if (inArgs.size() != 1)
		return Usage();
	OpenStore store;
	if (!Open(inArgs[0].c_str(), false, store))
		return Fail("cannot open the resources of " + inArgs[0]);
	std::vector<std::pair<ResType, sLONG>> pairs;
	store.fStore->FixDuplicateResources({}, pairs);
	for (auto& [type, id] : pairs)
		std::printf("duplicate\t%s\t%d\n", TypeText(type).c_str(), int(id));
	return 0;
}

struct Command {
	const char* fGroup;	// null for a command of its own
	const char* fName;
	int (*fRun)(const std::vector<std::string>& inArgs);
};

// Later commands (whole applications, methods) are rows of this table.
const Command kCommands[] = {
	{ nullptr, "new", CommandNew },
	{ "res", "list", CommandList },
	{ "res", "get", CommandGet },
	{ "res", "put", CommandPut },
	{ "res", "rm", CommandRemove },
	{ "res", "rename", CommandRename },
	{ "res", "check", CommandCheck },
	{ nullptr, "build", CommandBuild },
	{ nullptr, "extract", CommandExtract },
};

}	// namespace

int main(int argc, char** argv)
{
	std::vector<std::string> args(argv + 1, argv + argc);
	for (const Command& command : kCommands) {
		size_t skip = command.fGroup ? 2 : 1;
		if (args.size() < skip)
			continue;
		if (command.fGroup ? (args[0] == command.fGroup && args[1] == command.fName) : args[0] == command.fName)
			return command.fRun(std::vector<std::string>(args.begin() + long(skip), args.end()));
	}
	return Usage();
}

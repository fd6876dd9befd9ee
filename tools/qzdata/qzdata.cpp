// qzdata: the engine's files from the command line, for tests and for people working on it.
//   qzdata create DIR SPEC.json      makes DIR/structure.qzs and DIR/data.qzd from a description
//   qzdata put DIR TABLE JSON        makes a record from a JSON object; prints its number
//   qzdata get DIR TABLE NUMBER      prints a record as a JSON object
//   qzdata import DIR TABLE FILE     makes a record of each object of a JSON array (all or none)
//   qzdata export DIR TABLE          prints every record as a JSON array
//   qzdata writer DIR TABLE          makes records until killed, printing each committed number
//   qzdata apply DIR TABLE FORMULA   runs the formula on every record; prints the "LockedSet" size
//   qzdata query DIR TABLE FORMULA [--limit N]   prints the numbers of the records found
//   qzdata sort DIR TABLE FIELD[-]...            prints every record's number, sorted
//   qzdata stats DIR TABLE FIELD                 prints sum, average, minimum, maximum, count
// docs/qzdata.md describes the JSON. Exit status: 0 done, 1 refused (the engine's error number
// on standard error), 2 a command-line error.

#include "QzData.h"

#include "platform/engine/CDBQzManager.h"

#include <cinttypes>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <sstream>

using namespace ulmo;

namespace qzdata {

std::string StructurePath(const std::string& inFolder)
{
	return inFolder + "/structure.qzs";
}

std::string DataPath(const std::string& inFolder)
{
	return inFolder + "/data.qzd";
}

void Check(VError inError, const std::string& inDoing)
{
	if (inError != VE_OK)
		throw Failure(inDoing, inError);
}

nlohmann::ordered_json ParseJSON(const std::string& inText, const std::string& inWhat)
{
	try {
		return nlohmann::ordered_json::parse(inText);
	} catch (const nlohmann::json::exception& e) {
		throw Failure(inWhat + " is not JSON: " + e.what());
	}
}

VRefPtr<CDBQzDatabase> OpenFolder(const std::string& inFolder, bool inReadOnly)
{
	VRefPtr<CDBQzManager> manager(CDBQzManager::RetainManager(), false);
	CDBQzDatabase* database = nullptr;
	Check(manager->OpenDatabase(StructurePath(inFolder), DataPath(inFolder), &database, inReadOnly), "cannot open " + inFolder);
	return VRefPtr<CDBQzDatabase>(database, false);
}

namespace {

struct KindName {
	sLONG fKind;
	const char* fName;
};
constexpr KindName kKindNames[] = {
	{ DBK_BOOLEAN, "boolean" },
	{ DBK_BYTE, "byte" },
	{ DBK_WORD, "integer" },
	{ DBK_LONG, "long" },
	{ DBK_LONG8, "long8" },
	{ DBK_REAL, "real" },
	{ DBK_FLOAT, "float" },
	{ DBK_DATE, "date" },
	{ DBK_DURATION, "time" },
	{ DBK_STRING, "alpha" },
	{ DBK_PICTURE, "picture" },
	{ DBK_TEXT, "text" },
	{ DBK_SUBTABLE, "subtable" },
	{ DBK_BLOB, "blob" },
	{ DBK_OBJECT, "object" },
};

} // namespace

sLONG KindFromName(const std::string& inName)
{
	for (auto& entry : kKindNames)
		if (inName == entry.fName)
			return entry.fKind;
	throw Failure("unknown field kind \"" + inName + "\"");
}

const char* NameOfKind(sLONG inKind)
{
	for (auto& entry : kKindNames)
		if (inKind == entry.fKind)
			return entry.fName;
	return "?";
}

} // namespace qzdata

namespace {

int Usage()
{
	std::fprintf(stderr, "usage: qzdata create DIR SPEC.json\n");
	std::fprintf(stderr, "       qzdata put DIR TABLE JSON\n");
	std::fprintf(stderr, "       qzdata get DIR TABLE NUMBER\n");
	std::fprintf(stderr, "       qzdata import DIR TABLE FILE.json\n");
	std::fprintf(stderr, "       qzdata export DIR TABLE\n");
	std::fprintf(stderr, "       qzdata writer DIR TABLE\n");
	std::fprintf(stderr, "       qzdata apply DIR TABLE FORMULA\n");
	std::fprintf(stderr, "       qzdata query DIR TABLE FORMULA [--limit N]\n");
	std::fprintf(stderr, "       qzdata sort DIR TABLE FIELD[-]...\n");
	std::fprintf(stderr, "       qzdata stats DIR TABLE FIELD\n");
	return 2;
}

} // namespace

int main(int argc, char** argv)
{
	if (argc < 4)
		return Usage();
	std::string command = argv[1];
	try {
		if (command == "query" && (argc == 5 || (argc == 7 && std::string(argv[5]) == "--limit"))) {
			char* end = nullptr;
			long limit = argc == 7 ? std::strtol(argv[6], &end, 10) : 0;
			if (argc == 7 && (*end != 0 || limit < 0))
				return Usage();
			return qzdata::QueryCommand(argv[2], argv[3], argv[4], ulmo::sLONG(limit));
		}
		if (command == "sort" && argc >= 5)
			return qzdata::SortCommand(argv[2], argv[3], std::vector<std::string>(argv + 4, argv + argc));
		if (command == "stats" && argc == 5)
			return qzdata::StatsCommand(argv[2], argv[3], argv[4]);
		if (argc > 5)
			return Usage();
		if (command == "create" && argc == 4)
			return qzdata::CreateCommand(argv[2], argv[3]);
		if (command == "put" && argc == 5)
			return qzdata::PutCommand(argv[2], argv[3], argv[4]);
		if (command == "get" && argc == 5)
			return qzdata::GetCommand(argv[2], argv[3], argv[4]);
		if (command == "import" && argc == 5)
			return qzdata::ImportCommand(argv[2], argv[3], argv[4]);
		if (command == "export" && argc == 4)
			return qzdata::ExportCommand(argv[2], argv[3]);
		if (command == "writer" && argc == 4)
			return qzdata::WriterCommand(argv[2], argv[3]);
		if (command == "apply" && argc == 5)
			return qzdata::ApplyCommand(argv[2], argv[3], argv[4]);
	} catch (const qzdata::Failure& failure) {
		if (failure.fError != VE_OK)
			std::fprintf(stderr, "qzdata: %s: engine error %" PRId32 "\n", failure.what(), NATIVE_ERRCODE_FROM_VERROR(failure.fError));
		else
			std::fprintf(stderr, "qzdata: %s\n", failure.what());
		return 1;
	}
	return Usage();
}

// A journal picked by the user is outside input: its operations read one after the other, then
// integrated into a scratch data file. Nothing may crash or read out of bounds; a refused
// integration leaves the scratch data as it was (checked on its rows).
#include "platform/base/VErrorContext.h"
#include "platform/base/VUUID.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/CDBQzManager.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzJournalOperation.h"

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace ulmo;

const fs::path& Scratch()
{
	static const fs::path path = fs::temp_directory_path() / ("qz-fuzz-journal-" + std::to_string(getpid()));
	return path;
}

// The table the seeds' operations name: table 1 with a text field and a long one.
VUUID TableUUID()
{
	VUUID::Bytes bytes{};
	for (size_t i = 0; i < bytes.size(); ++i)
		bytes[i] = uBYTE(0xA0 + i);
	return VUUID(bytes);
}

std::string Rows(const std::string& inData)
{
	sqlite3* db = nullptr;
	std::string rows;
	if (sqlite3_open_v2(inData.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
		sqlite3_exec(
			db, "SELECT quote(rec) || ',' || quote(f1) || ',' || quote(f2) FROM t1 ORDER BY rec", [](void* ioRows, int, char** inValues, char**) {
				*static_cast<std::string*>(ioRows) += (inValues[0] ? inValues[0] : "") + std::string("\n");
				return 0;
			},
			&rows, nullptr);
	}
	sqlite3_close(db);
	return rows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > (1 << 16))
		return 0;
	std::error_code ec;
	fs::remove_all(Scratch(), ec);
	fs::create_directories(Scratch(), ec);
	StErrorContextInstaller errors(false);
	VRefPtr<CDBQzManager> manager;
	manager.Adopt(CDBQzManager::RetainManager());
	CDBQzDatabase* raw = nullptr;
	const std::string data_path = (Scratch() / "d.QzD").string();
	if (manager->CreateDatabase((Scratch() / "s.QzB").string(), data_path, &raw) != VE_OK)
		std::abort();
	VRefPtr<CDBQzDatabase> base(raw, false);
	VError err = VE_OK;
	const VUUID table = TableUUID();
	VRefPtr<CDBQzTable> people(base->CreateTable(nullptr, VString("People"), 0, &err, &table), false);
	DBQzFieldDefinition text;
	text.fKind = 10;
	text.fLimitingLength = 80;
	DBQzFieldDefinition number;
	number.fKind = 4;
	if (err != VE_OK || !people)
		std::abort();
	VRefPtr<CDBQzField> name(people->CreateField(nullptr, VString("Name"), text, 0, &err), false);
	VRefPtr<CDBQzField> age(err == VE_OK ? people->CreateField(nullptr, VString("Age"), number, 0, &err) : nullptr, false);
	if (err != VE_OK || !age)
		std::abort();

	// The journal: its header names the scratch data file, the input is its operations.
	const std::string journal = (Scratch() / "d.journal").string();
	{
		VString uuid;
		base->GetDataUUID().GetString(uuid);
		std::ofstream out(journal, std::ios::binary);
		out << "QZJOURNAL 1\ndata_uuid " << uuid.ToUTF8() << "\n";
		out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
	}
	DBQzJournal::Reader reader;
	if (reader.Open(journal) == VE_OK) {
		DBQzJournal::Operation operation;
		while (reader.Next(operation, &err)) {
		}
	}
	(void)base->Flush();
	const std::string before = Rows(data_path);
	uLONG8 count = 0;
	err = base->IntegrateJournal(journal, 0, &count);
	(void)base->Flush();
	if (err != VE_OK && Rows(data_path) != before)
		std::abort(); // a refused journal changed the data
	base->Close();
	fs::remove_all(Scratch(), ec);
	return 0;
}

// The conversion run of an old structure: what it refuses and with which alert, where its data
// file is, the replaced-files folder, and qzapp convert as a user runs it (the catalog checked
// with xmllint, the new structure with sqlite3, the old files moved only on success).

#include "database/conversion/ConvertOldStructure.h"
#include "database/conversion/OldResourceContainer.h"
#include "database/legacy/LegacyDataImport.h"
#include "database/legacy/LegacyQzData.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPictureCodec.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "ConversionFixture.h"

#include "support/ShellRun.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace ulmo;
namespace fs = std::filesystem;

namespace {

std::string RunCommand(const std::string& inCommand, int* outStatus = nullptr)
{
	std::string output;
	qztest::UseProcessFolderHomeWhereUnset();
	FILE* pipe = ::popen(inCommand.c_str(), "r");
	if (!pipe)
		return output;
	std::array<char, 4096> buffer;
	for (size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
		output.append(buffer.data(), n);
	int status = ::pclose(pipe);
	if (outStatus)
		*outStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
	return output;
}

class ConvertOldStructure : public ConversionFixture {
protected:
	std::string Convert(const std::string& inPath, int& outStatus)
	{
		return RunCommand(std::string(QZ_QZAPP_PATH) + " convert '" + inPath + "' 2>&1", &outStatus);
	}
	std::string XPath(const std::string& inFile, const std::string& inExpression)
	{
		std::string result = RunCommand("xmllint --nonet --xpath '" + inExpression + "' '" + inFile + "' 2>/dev/null");
		while (!result.empty() && result.back() == '\n')
			result.pop_back();
		return result;
	}
};

VOldResourceContainer ContainerWith(std::vector<std::pair<const char*, std::vector<uint8_t>>> inResources)
{
	MacResourceFork fork;
	for (auto& [type, data] : inResources) {
		MacResourceRecord record;
		record.fType = (ResType(uint8_t(type[0])) << 24) | (ResType(uint8_t(type[1])) << 16) | (ResType(uint8_t(type[2])) << 8) | uint8_t(type[3]);
		record.fID = std::string(type) == "DTPT" ? -1 : 0;
		record.SetData(std::move(data));
		fork.fResources.push_back(std::move(record));
	}
	VOldResourceContainer container;
	container.Adopt(std::move(fork));
	return container;
}

std::vector<uint8_t> UTF16BE(const std::string& inText, bool inTrailingZero)
{
	std::vector<uint8_t> bytes;
	for (char c : inText) {
		bytes.push_back(0);
		bytes.push_back(uint8_t(c));
	}
	if (inTrailingZero)
		bytes.insert(bytes.end(), { 0, 0 });
	return bytes;
}

} // namespace

TEST_F(ConvertOldStructure, TheHeaderAndTheCodeDecideWhetherItConverts)
{
	struct Case {
		const char* fVariant;
		EOldStructureCheck fCheck;
		const char* fAlert; // empty: none; else a part of it
	};
	const Case cases[] = {
		{ "short", kOldStructureNoHeader, "" },
		{ "badsig", kOldStructureNoHeader, "" },
		{ "version:9", kOldStructureTooOld, "too old!" },
		{ "version:10", kOldStructureOK, "" },
		{ "compiled", kOldStructureCompiledOnly, "" },
		{ "modules", kOldStructureHasModules, "" },
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.fVariant);
		fDialogs.fAlerts.clear();
		VOldResourceContainer container;
		ASSERT_EQ(container.Open(Write(test.fVariant)), noErr);
		uBYTE format = 99, secondary = 99;
		EXPECT_EQ(CheckOldStructureVersion(container, format, secondary), test.fCheck);
		bool refusedWithAlert = test.fCheck != kOldStructureOK && test.fCheck != kOldStructureNoHeader;
		ASSERT_EQ(fDialogs.fAlerts.size(), refusedWithAlert ? 1u : 0u);
		if (*test.fAlert) {
			EXPECT_EQ(fDialogs.fAlerts[0], test.fAlert);
		}
		// The versions are given only for a convertible header; a secondary below 10 is the format.
		EXPECT_EQ(format, test.fCheck == kOldStructureOK ? 10 : 0);
		EXPECT_EQ(secondary, test.fCheck == kOldStructureOK ? 10 : 0);
	}
}

TEST_F(ConvertOldStructure, TheDataFilePathStaysInTheStructuresFolder)
{
	const std::string structure = (fFolder / "Old.QzB").string();
	struct Case {
		std::vector<uint8_t> fBytes;
		std::string fPath;
	};
	std::vector<uint8_t> odd = UTF16BE("x", false);
	odd.push_back(0);
	const Case cases[] = {
		{ UTF16BE(":Data:Old.QzD", true), (fFolder / "Data/Old.QzD").string() },
		{ UTF16BE("\\Old.QzD", false), (fFolder / "Old.QzD").string() },
		{ UTF16BE("/srv/files/Old.QzD", false), "/srv/files/Old.QzD" },
		{ UTF16BE("\\..\\..\\etc\\passwd", false), "" },
		{ UTF16BE(":..:Elsewhere.QzD", false), "" },
		{ UTF16BE("", true), "" },
		{ odd, "" },
	};
	for (const Case& test : cases) {
		VOldResourceContainer container = ContainerWith({ { "DTPT", test.fBytes } });
		EXPECT_EQ(GetOldDataFilePath(container, structure), test.fPath);
	}
	EXPECT_EQ(GetOldDataFilePath(ContainerWith({}), structure), "");
}

TEST_F(ConvertOldStructure, TheReplacedFilesFolderIsMadeUnique)
{
	const std::string folder = (fFolder / "Replaced").string();
	EXPECT_EQ(MakeUniqueFolder(folder), folder);
	EXPECT_EQ(MakeUniqueFolder(folder), folder + " 1");
	EXPECT_EQ(MakeUniqueFolder(folder + "/"), folder + " 2");
	EXPECT_TRUE(fs::is_directory(folder + " 2"));
}

TEST_F(ConvertOldStructure, QzappConvertReplacesTheOldFilesOnlyWhenItSucceeded)
{
	const std::string old = Write("invoices");
	std::ofstream(fFolder / "catalog.xml") << "<base uuid=\"00\"/>";
	fs::create_directories(fFolder / "Replaced Files");
	int status = -1;
	std::string output = Convert(old, status);
	ASSERT_EQ(status, 0) << output;
	const fs::path replaced = fFolder / "Replaced Files 1";
	EXPECT_NE(output.find(replaced.string()), std::string::npos) << output;
	EXPECT_TRUE(fs::exists(replaced / "Old.QzB"));
	EXPECT_TRUE(fs::exists(replaced / "catalog.xml"));
	EXPECT_FALSE(fs::exists(replaced / "temporary_converted_db"));
	EXPECT_FALSE(fs::exists(replaced / "temporary_catalog.xml"));
	EXPECT_EQ(RunCommand("head -c 15 '" + old + "'"), "SQLite format 3");
	EXPECT_NE(output.find("[Invoice-2024]Flagged"), std::string::npos) << output;

	const std::string catalog = (fFolder / "catalog.xml").string();
	EXPECT_EQ(XPath(catalog, "count(/base/table)"), "3");
	EXPECT_EQ(XPath(catalog, "string(/base/table[@id=\"3\"]/@name)"), "Invoice_2024_Lines");
	EXPECT_EQ(XPath(catalog, "string(/base/table[@id=\"1\"]/@name)"), "Invoice-2024");
	EXPECT_EQ(XPath(catalog, "count(/base/relation[related_field[@kind=\"source\"]/field_ref/table_ref/@name=\"Invoice_2024_Lines\"][related_field[@kind=\"destination\"]/field_ref/@name=\"Lines\"])"), "1");
	// The new structure holds the tables (the subtable's among them) and the fields.
	EXPECT_EQ(RunCommand("sqlite3 '" + old + "' \"select count(*) from qz_fields where table_number = 3\""), "3\n");

	// A structure that cannot convert moves nothing and leaves no folder.
	const std::string tooOld = Write("version:9", "Older.QzB");
	output = Convert(tooOld, status);
	EXPECT_EQ(status, 1) << output;
	EXPECT_NE(output.find("too old!"), std::string::npos) << output;
	EXPECT_TRUE(fs::exists(tooOld));
	EXPECT_FALSE(fs::exists(fFolder / "Replaced Files 2"));
}

// Picture fields stored compressed keep their compression settings in the catalog, read with
// xmllint: those of a settings record, none from a record of another size or for a field not
// compressed.
TEST_F(ConvertOldStructure, CompressedPictureFieldsKeepTheirCompressionSettings)
{
	const std::string old = Write("compressed");
	int status = -1;
	const std::string output = Convert(old, status);
	ASSERT_EQ(status, 0) << output;
	const std::string catalog = (fFolder / "catalog.xml").string();
	const std::string scan = "/base/table[@name=\"Photos\"]/field[@name=\"Scan\"]/field_extra";
	EXPECT_EQ(XPath(catalog, "string(" + scan + "/@compressed)"), "true");
	EXPECT_EQ(XPath(catalog, "count(" + scan + "/qt_spatial_settings)"), "1");
	EXPECT_EQ(XPath(catalog, "string(" + scan + "/qt_spatial_settings/@codec_type)"), "jpeg");
	EXPECT_EQ(XPath(catalog, "string(" + scan + "/qt_spatial_settings/@depth)"), "24");
	EXPECT_EQ(XPath(catalog, "string(" + scan + "/qt_spatial_settings/@spatial_quality)"), "512");
	const std::string photo = "/base/table[@name=\"Photos\"]/field[@name=\"Photo\"]/field_extra";
	EXPECT_EQ(XPath(catalog, "string(" + photo + "/@compressed)"), "true");
	EXPECT_EQ(XPath(catalog, "count(" + photo + "/qt_spatial_settings)"), "0");
	EXPECT_EQ(XPath(catalog, "count(/base/table[@name=\"Photos\"]/field[@name=\"Plain\"]/field_extra/qt_spatial_settings)"), "0");
}

// The old resources as the converted structure holds them, read with qzapp res as a user
// would: dropped, copied with their names, converted, and in the processor's byte order.
TEST_F(ConvertOldStructure, TheConvertedStructureHoldsTheFilteredResources)
{
	const std::string old = Write("invoices");
	int status = -1;
	std::string output = Convert(old, status);
	ASSERT_EQ(status, 0) << output;
	const std::string qzapp = std::string(QZ_QZAPP_PATH) + " res ";
	const std::string list = RunCommand(qzapp + "list '" + old + "'");
	auto listed = [&](const std::string& inTypeAndID) { return list.find("\n" + inTypeAndID + "\t") != std::string::npos || list.rfind(inTypeAndID + "\t", 0) == 0; };
	for (const char* dropped : { "FIQz\t200", "WNQz\t0", "TRI2\t-3", "comp\t1", "path\t-1", "hmpg\t-1" })
		EXPECT_FALSE(listed(dropped)) << dropped << " in\n" << list;
	for (const char* kept : { "PRQz\t0", "comp\t2", "CCQz\t1", "CCQz\t2", "TPQz\t0", "FOQz\t5", "FOV5\t1", "LiHe\t0", "#GRP\t0", "vhos\t1", "vhos\t101", "DBSt\t0" })
		EXPECT_TRUE(listed(kept)) << kept << " not in\n" << list;
	EXPECT_NE(list.find("comp\t2\t2\t"), std::string::npos);
	EXPECT_NE(list.find("\tKept\n"), std::string::npos) << list;

	struct Case {
		const char* fResource;
		std::vector<uint8_t> fBytes; // the first bytes, little-endian
	};
	const Case cases[] = {
		{ "PRQz 0", { 0x5C, 0x11, 3, 0, 24, 0, 0, 0 } }, // 4444, 2 tables and the subtable, format 24
		{ "cset -1", { 7, 0, 0, 0 } },
		{ "DBPR 0", { 1, 0, 0, 0, 0, 0, 0, 0 } }, // onStartup: code 1, no other database method
		{ "CCQz 1", { 'E', 'V', 'S', 'R', 'O', 'I', 12, 0, 0xFE, 0xFF } }, // version 12, two statements
		{ "TPQz 0", { 0xFF, 0xFF, 0, 0, 1, 0, 0, 0, 6, 'H', 'e', 'l', 'p', 'e', 'r' } }, // the current layout, one method
		{ "LIBA 1", { 2, 0, 0, 0, 5, 0, 0, 0, 7, 0, 0, 0 } },
		{ "tim! 0", { 0xA0, 0x8C, 0, 0 } },
		{ "FOV5 1", { 5, 0, 0, 0 } },
		{ "FOQz 5", { 'O', 'L', 'D', 'F' } },
		{ "LiHe 0", { 0 } },
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.fResource);
		const std::string type(test.fResource, 4);
		const std::string bytes = RunCommand(qzapp + "get '" + old + "' '" + type + "' " + std::string(test.fResource + 5));
		ASSERT_GE(bytes.size(), test.fBytes.size());
		EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(test.fBytes.size())), test.fBytes);
	}

	// The settings, as qzapp extract writes them out.
	const fs::path source = fFolder / "source";
	output = RunCommand(std::string(QZ_QZAPP_PATH) + " extract '" + old + "' '" + source.string() + "' 2>&1", &status);
	const std::string settings = (source / "settings.QzSettings").string();
	ASSERT_TRUE(fs::exists(settings)) << output;
	const std::string web = "/preferences/com.qz/web/standalone_server";
	EXPECT_EQ(XPath(settings, "string(" + web + "/options/web_processes/@timeout_for_inactives)"), "5");
	EXPECT_EQ(XPath(settings, "string(" + web + "/configuration/hosts/host[@id=\"0\"]/@html_root)"), "./Site/");
	EXPECT_EQ(XPath(settings, "string(" + web + "/configuration/hosts/host[@id=\"0\"]/@home_page)"), "home.html");
	EXPECT_EQ(XPath(settings, "string(/preferences/com.qz/database/misc/@allow_json_dates)"), "false");

	// The method code in the processor's order, rendered by the language: the database method
	// and the project method the converted list names.
	EXPECT_EQ(status, 0) << output;
	const struct {
		const char* fFile;
		const char* fText;
	} methods[] = {
		{ "database/onStartup.qzm", "event_log_write(1;\"converted onStartup ran\")\nevent_log_write(1;\"its second line\")\n" },
		{ "methods/Helper.qzm", "event_log_write(1;\"helper\")\n" },
	};
	for (const auto& method : methods) {
		std::ifstream in(source / method.fFile, std::ios::binary);
		EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), method.fText) << method.fFile;
	}
}

// An object library of the older generation converts the same way, in place under its own
// name: its resources kept and filtered, the old file in the replaced-files folder, and neither
// a catalog nor settings, which only a structure has.
TEST_F(ConvertOldStructure, AnObjectLibraryConvertsInPlace)
{
	const std::string library = Write("invoices", "Shared.QIL");
	int status = -1;
	const std::string output = RunCommand(std::string(QZ_QZAPP_PATH) + " convert '" + library + "' 2>&1", &status);
	ASSERT_EQ(status, 0) << output;
	EXPECT_NE(output.find("library\t" + library + "\n"), std::string::npos) << output;
	EXPECT_EQ(RunCommand("head -c 15 '" + library + "'"), "SQLite format 3");
	EXPECT_TRUE(fs::exists(fFolder / "Replaced Files" / "Shared.QIL"));
	EXPECT_NE(RunCommand("head -c 15 '" + (fFolder / "Replaced Files" / "Shared.QIL").string() + "'"), "SQLite format 3");
	EXPECT_FALSE(fs::exists(fFolder / "catalog.xml"));
	EXPECT_FALSE(fs::exists(fFolder / "Replaced Files" / "temporary_catalog.xml"));
	const std::string list = RunCommand(std::string(QZ_QZAPP_PATH) + " res list '" + library + "'");
	for (const char* kept : { "CCQz\t1\t", "LiHe\t0\t", "LIBA\t1\t", "PRQz\t0\t" })
		EXPECT_NE(list.find(kept), std::string::npos) << kept << " not in\n" << list;
	for (const char* dropped : { "FIQz\t200\t", "DBSt\t0\t" })
		EXPECT_EQ(list.find(dropped), std::string::npos) << dropped << " in\n" << list;

	// A library that cannot convert stays where it was.
	const std::string tooOld = Write("version:9", "Older.QIL");
	RunCommand(std::string(QZ_QZAPP_PATH) + " convert '" + tooOld + "' 2>&1", &status);
	EXPECT_EQ(status, 1);
	EXPECT_NE(RunCommand("head -c 15 '" + tooOld + "'"), "SQLite format 3");
	EXPECT_FALSE(fs::exists(fFolder / "Replaced Files 1"));
}

// The converted structure opened by qz as a user would (its data file made first): the
// onStartup method, converted from the old method code, runs.
TEST_F(ConvertOldStructure, QzRunsTheConvertedOnStartup)
{
	const std::string old = Write("invoices");
	int status = -1;
	std::string output = Convert(old, status);
	ASSERT_EQ(status, 0) << output;
	output = RunCommand(std::string(QZ_QZAPP_PATH) + " open '" + old + "' 2>&1", &status);
	ASSERT_EQ(status, 0) << output;
	const fs::path qz = fs::path(QZ_QZAPP_PATH).parent_path().parent_path() / "src" / "qz";
	const std::string xdg = (fFolder / "xdg").string();
	output = RunCommand("XDG_CONFIG_HOME='" + xdg + "/config' XDG_STATE_HOME='" + xdg + "/state' XDG_DATA_HOME='" + xdg + "/data' XDG_CACHE_HOME='" + xdg + "/cache' '" + qz.string() + "' '" + old + "' 2>&1", &status);
	EXPECT_EQ(status, 0) << output;
	EXPECT_EQ(output, "converted onStartup ran\nits second line\n");
}

TEST_F(ConvertOldStructure, DamagedStructuresExitCleanlyAndMoveNothing)
{
	const std::string source = Write("invoices", "Source.QzB");
	std::ifstream in(source, std::ios::binary);
	std::vector<char> whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	for (size_t cut = 97; cut < whole.size(); cut += 97 * 3) {
		SCOPED_TRACE(cut);
		const fs::path damaged = fFolder / ("Cut" + std::to_string(cut) + ".QzB");
		std::ofstream(damaged, std::ios::binary).write(whole.data(), long(cut));
		int status = -1;
		std::string output = Convert(damaged.string(), status);
		EXPECT_TRUE(status == 0 || status == 1) << output;
		if (status == 1) {
			EXPECT_TRUE(fs::exists(damaged));
		}
	}
}

// An old structure converted with its legacy data file beside it, as a user runs qzapp convert:
// the old data file moves into the replaced-files folder, its records (subrecords into the
// subtable's table) land in the new data file, read with sqlite3, the sequence numbers go on
// from the old ones, and the damaged records are logged by range, a sound table without a
// header. Both byte orders import alike.
TEST_F(ConvertOldStructure, ALegacyDataFileIsImportedWithItsLog)
{
	for (const char* order : { "big", "little" }) {
		SCOPED_TRACE(order);
		fs::remove_all(fFolder / "Replaced Files");
		fs::remove_all(fFolder / "Logs");
		fs::remove(fFolder / "catalog.xml");
		const std::string old = Write("invoices");
		const std::string data = (fFolder / "Old.QzD").string();
		ASSERT_EQ(std::system(("python3 " QZ_FIXTURES_DIR "/conversion/write_legacy_data.py '" + data + "' " + order + " --records --slots 14 --slots2 3 --bad-check 6 --bad-check 7 --bad-check 8 --bad-check 11").c_str()), 0);
		int status = -1;
		const std::string output = RunCommand(std::string(QZ_QZAPP_PATH) + " convert '" + old + "' --data '" + data + "' 2>&1", &status);
		ASSERT_EQ(status, 0) << output;
		EXPECT_NE(output.find("records\t13\n"), std::string::npos) << output; // 14 - 4 damaged, and 3
		EXPECT_TRUE(fs::exists(fFolder / "Replaced Files" / "Old.QzD")) << output;
		ASSERT_TRUE(fs::exists(data));

		auto sql = [&](const std::string& inQuery) {
			std::string result = RunCommand("sqlite3 '" + data + "' \"" + inQuery + "\" 2>&1");
			while (!result.empty() && result.back() == '\n')
				result.pop_back();
			return result;
		};
		EXPECT_EQ(sql("SELECT count(*) FROM t1 NOT INDEXED"), "10");
		EXPECT_EQ(sql("SELECT count(*) FROM t2 NOT INDEXED"), "3");
		EXPECT_EQ(sql("SELECT count(*) FROM t3 NOT INDEXED"), "20") << "two lines an invoice";
		EXPECT_EQ(sql("SELECT f2 FROM t1 NOT INDEXED WHERE f1 = 14"), "Cust13");
		EXPECT_EQ(sql("SELECT f4 FROM t1 NOT INDEXED WHERE f1 = 3"), "5.0");
		EXPECT_EQ(sql("SELECT count(*) FROM t3 NOT INDEXED JOIN t1 NOT INDEXED ON t3.f3 = t1.f3 WHERE t1.f1 = 14 AND t3.f1 LIKE 'P13-%'"), "2");
		const std::string structureInfo = RunCommand("sqlite3 '" + old + "' \"SELECT key, value FROM qz_info WHERE key LIKE 'sequence.%' ORDER BY key\"") +
			RunCommand("sqlite3 '" + data + "' \"SELECT key, value FROM qz_info WHERE key LIKE 'sequence.%' ORDER BY key\"");
		EXPECT_NE(structureInfo.find("sequence.1|1015"), std::string::npos) << structureInfo;
		EXPECT_NE(structureInfo.find("sequence.2|2004"), std::string::npos) << structureInfo;

		std::ifstream in(fFolder / "Logs" / "DataConversion_Log.log", std::ios::binary);
		const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		EXPECT_NE(log.find("records 7 to 9 of table 1\r\n"), std::string::npos) << log;
		EXPECT_NE(log.find("in record 12 of table 1\r\n"), std::string::npos) << log;
		size_t headers = 0;
		for (size_t at = log.find(std::string(35, '=')); at != std::string::npos; at = log.find(std::string(35, '='), at + 1))
			++headers;
		EXPECT_EQ(headers, 1u) << "the sound table has no header:\n" << log;
		fs::remove(data);
		fs::remove(old);
	}
}

// "multilang.txt" beside the data file names the fields written in the Cyrillic script: the
// customer of each invoice and the product of each line (a subtable's field) read as Cyrillic in
// the new data file; the same file without it reads them as Mac Roman.
TEST_F(ConvertOldStructure, MultilangTxtGivesFieldsTheirCharacterSet)
{
	for (bool listed : { true, false }) {
		SCOPED_TRACE(listed ? "listed" : "not listed");
		fs::remove_all(fFolder);
		fs::create_directories(fFolder);
		const std::string old = Write("invoices");
		const std::string data = (fFolder / "Old.QzD").string();
		ASSERT_EQ(std::system(("python3 " QZ_FIXTURES_DIR "/conversion/write_legacy_data.py '" + data + "' big --records --cyrillic --slots 3").c_str()), 0);
		if (listed)
			std::ofstream(fFolder / "multilang.txt", std::ios::binary) << "1;2;1049\r1;3;1;1049\r";
		int status = -1;
		const std::string output = RunCommand(std::string(QZ_QZAPP_PATH) + " convert '" + old + "' --data '" + data + "' 2>&1", &status);
		ASSERT_EQ(status, 0) << output;
		auto sql = [&](const std::string& inQuery) { return RunCommand("sqlite3 '" + data + "' \"" + inQuery + "\" 2>&1"); };
		if (listed) {
			EXPECT_EQ(sql("SELECT f2 FROM t1 NOT INDEXED WHERE f1 = 3"), "Клиент2\n");
			EXPECT_EQ(sql("SELECT f1 FROM t3 NOT INDEXED ORDER BY f1 LIMIT 1"), "Товар0-1\n");
		} else {
			EXPECT_EQ(sql("SELECT f2 FROM t1 NOT INDEXED WHERE f1 = 3"), "äÎËÂÌÚ2\n");
		}
		EXPECT_EQ(sql("SELECT f1 FROM t2 NOT INDEXED ORDER BY f1 LIMIT 1"), "C0\n") << "a table without lines keeps Mac Roman";
	}
}

// A picture field's legacy Mac picture of bit maps lands drawn into a PNG, read out with
// sqlite3, in both byte orders; a record without a picture has none.
TEST_F(ConvertOldStructure, LegacyPicturesLandAsPNG)
{
	const std::string mac = (fFolder / "mac.pict").string();
	ASSERT_EQ(std::system(("python3 " QZ_FIXTURES_DIR "/conversion/write_legacy_picture.py '" + mac + "' bitmap --mac").c_str()), 0);
	for (const char* order : { "big", "little" }) {
		SCOPED_TRACE(order);
		fs::remove_all(fFolder / "Replaced Files");
		fs::remove(fFolder / "catalog.xml");
		const std::string old = Write("photos");
		const std::string data = (fFolder / "Old.QzD").string();
		ASSERT_EQ(std::system(("python3 " QZ_FIXTURES_DIR "/conversion/write_legacy_data.py '" + data + "' " + order + " --records --picture '" + mac + "'").c_str()), 0);
		int status = -1;
		const std::string output = RunCommand(std::string(QZ_QZAPP_PATH) + " convert '" + old + "' --data '" + data + "' 2>&1", &status);
		ASSERT_EQ(status, 0) << output;
		const std::string png = (fFolder / "out.png").string();
		fs::remove(png);
		RunCommand("sqlite3 '" + data + "' \"SELECT writefile('" + png + "', f1) FROM t3 NOT INDEXED WHERE rec = 0\"");
		std::ifstream in(png, std::ios::binary);
		const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		VRefPtr<VImage> image;
		ASSERT_EQ(VPictureCodec::GetPNGCodec().Decode(bytes.data(), bytes.size(), image), VE_OK) << bytes.size();
		EXPECT_EQ(image->GetWidth(), 16);
		EXPECT_EQ(image->GetHeight(), 8);
		EXPECT_EQ(image->GetPixel(0, 0).GetRed(), 0.0);
		EXPECT_EQ(image->GetPixel(4, 0).GetRed(), 1.0);
		EXPECT_EQ(image->GetPixel(15, 7).GetRed(), 0.0);
		EXPECT_EQ(RunCommand("sqlite3 '" + data + "' 'SELECT ifnull(length(f1), 0) FROM t3 NOT INDEXED WHERE rec = 1'"), "0\n");
		fs::remove(data);
		fs::remove(old);
	}
}

namespace {

// Stops the import at one record of one table.
class StopAt : public ILegacyImportProgress {
public:
	StopAt(sLONG inTable, sLONG8 inRecord)
		: fTable(inTable)
		, fRecord(inRecord)
	{}
	bool Advance(sLONG inTable, sLONG8 inRecord) override { return !(inTable == fTable && inRecord == fRecord); }

private:
	sLONG fTable;
	sLONG8 fRecord;
};

} // namespace

// A stop asked at record 5 of the first table logs 1019 for that record and ends that table
// only: the next table is imported whole.
TEST_F(ConvertOldStructure, AStoppedTableIsLoggedAndTheNextImported)
{
	if (!GetApplicationLocalizationManager()) {
		ASSERT_TRUE(InitApplicationLocalization());
	}
	const std::string old = Write("invoices");
	int status = -1;
	const std::string output = Convert(old, status);
	ASSERT_EQ(status, 0) << output;
	const std::string legacy = (fFolder / "Legacy.QzD").string();
	ASSERT_EQ(std::system(("python3 " QZ_FIXTURES_DIR "/conversion/write_legacy_data.py '" + legacy + "' little --records --slots 9 --slots2 4").c_str()), 0);
	CDBQzDatabase* opened = nullptr;
	ASSERT_EQ(CDBQzDatabase::OpenStructure(old, 0, true, &opened), VE_OK);
	VRefPtr<CDBQzDatabase> base(opened, false);
	ASSERT_EQ(base->CreateDataFile((fFolder / "Old.QzD").string(), 0, std::string()), VE_OK);
	LegacyQzData data(legacy);
	ASSERT_EQ(data.Open(false), VE_OK);
	StopAt stop(1, 5);
	VLegacyImportResult result;
	const std::string logPath = (fFolder / "import.log").string();
	uLONG8 cache = 0;
	ASSERT_EQ(base->SetCacheSize(8 << 20, false, &cache), VE_OK);
	EXPECT_EQ(ImportLegacyData(data, *base, logPath, result, &stop), VE_OK);
	EXPECT_EQ(base->GetCacheSize(), cache) << "the cache the run enlarged is put back";
	EXPECT_EQ(result.fRecords, 4 + 4);
	EXPECT_TRUE(result.fReported);
	base->Close();
	std::ifstream in(logPath, std::ios::binary);
	const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	EXPECT_NE(log.find("Error 1019 (the import was stopped here) in record 5 of table 1\r\n"), std::string::npos) << log;
	EXPECT_EQ(RunCommand("sqlite3 '" + (fFolder / "Old.QzD").string() + "' 'SELECT count(*) FROM t2 NOT INDEXED'"), "4\n");
}

// A record the engine refuses (a number its unique index holds already) is logged where it
// falls and, with the engine's own error, in the run's last step; the others are imported.
TEST_F(ConvertOldStructure, EngineRefusalsAreLoggedInTheLastStep)
{
	const std::string old = Write("invoices");
	const std::string data = (fFolder / "Old.QzD").string();
	ASSERT_EQ(std::system(("python3 " QZ_FIXTURES_DIR "/conversion/write_legacy_data.py '" + data + "' little --records --slots 6 --duplicate 4").c_str()), 0);
	int status = -1;
	const std::string output = RunCommand(std::string(QZ_QZAPP_PATH) + " convert '" + old + "' --data '" + data + "' 2>&1", &status);
	ASSERT_EQ(status, 0) << output;
	EXPECT_EQ(RunCommand("sqlite3 '" + data + "' 'SELECT count(*) FROM t1 NOT INDEXED'"), "5\n");
	std::ifstream in(fFolder / "Logs" / "DataConversion_Log.log", std::ios::binary);
	const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	const size_t last = log.rfind("Step: ");
	ASSERT_NE(last, std::string::npos) << log;
	const size_t line = log.find("Error 1037 ('dbmg'", last);
	EXPECT_NE(line, std::string::npos) << log;
	EXPECT_NE(log.find(") on !unknown field!\r\nEnd Step", line), std::string::npos) << log;
	EXPECT_EQ(log.find("'dbmg'", log.find("\r\n", line)), std::string::npos) << "one line for the one refusal:\n" << log;
}

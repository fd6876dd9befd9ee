// Every field kind a method can write (the object kind as an object), saved by one run of qzlang and read back by the next:
// the values come back equal after the files are closed and opened again, and sqlite3 tells
// what the data file holds.

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using qztest::Quote;

const char kWrite[] =
	"selection_all_records([Invoice_lines])\n"
	"selection_delete([Invoice_lines])\n"
	"record_create([Invoice_lines])\n"
	"[Invoice_lines]Item:=\"Été ☃\"\n"
	"[Invoice_lines]Quantity:=-123\n"
	"[Invoice_lines]Invoice_ID:=2000000000\n"
	"[Invoice_lines]Unit_price:=2.5\n"
	"[Invoice_lines]Discount:=0.25\n"
	"[Invoice_lines]Tax_band:=-7\n"
	"[Invoice_lines]Reference:=uuid_generate\n"
	"blob_write_text(\"bytes\";$b;3)\n"
	"[Invoice_lines]Attachment:=$b\n"
	"record_save([Invoice_lines])\n"
	"event_log_write(1;[Invoice_lines]Reference)\n"
	"selection_all_records([Invoices])\n"
	"selection_delete([Invoices])\n"
	"record_create([Invoices])\n"
	"[Invoices]Number:=123456789012\n"
	"[Invoices]Issued:=!2024-02-29!\n"
	"[Invoices]Issued_at:=?12:34:56?\n"
	"[Invoices]Total:=-1.5\n"
	"[Invoices]Paid:=boolean_true\n"
	"[Invoices]Details:=object_create(\"a\";1;\"b\";collection_create(\"x\"))\n"
	"record_save([Invoices])\n"
	"selection_all_records([Customers])\n"
	"selection_delete([Customers])\n"
	"record_create([Customers])\n"
	"[Customers]Name:=\"Ada\"\n"
	"[Customers]Since:=date_add(!2023-12-31!;0;0;1)\n"
	"[Customers]Active:=boolean_false\n"
	"[Customers]Notes:=\"a long text\"\n"
	"record_save([Customers])\n";

const char kRead[] =
	"selection_all_records([Invoice_lines])\n"
	"selection_first([Invoice_lines])\n"
	"event_log_write(1;[Invoice_lines]Reference)\n"
	"event_log_write(1;[Invoice_lines]Item+\"|\"+value_to_text([Invoice_lines]Quantity)+\"|\"+value_to_text([Invoice_lines]Invoice_ID)+\"|\"+value_to_text([Invoice_lines]Unit_price)"
	"+\"|\"+value_to_text([Invoice_lines]Discount)+\"|\"+value_to_text([Invoice_lines]Tax_band)+\"|\"+value_to_text(blob_size_get([Invoice_lines]Attachment)))\n"
	"selection_all_records([Invoices])\n"
	"selection_first([Invoices])\n"
	"event_log_write(1;value_to_text([Invoices]Issued-!2024-02-28!)+\"|\"+value_to_text([Invoices]Number-123456789000)+\"|\"+value_to_text([Invoices]Issued_at)"
	"+\"|\"+value_to_text([Invoices]Total)+\"|\"+value_to_text([Invoices]Paid))\n"
	"event_log_write(1;value_to_text(value_type_code([Invoices]Details))+\"|\"+json_text_from_value([Invoices]Details)+\"|\"+value_to_text(object_property_get([Invoices]Details;\"a\")))\n"
	"selection_all_records([Customers])\n"
	"selection_first([Customers])\n"
	"event_log_write(1;[Customers]Name+\"|\"+value_to_text([Customers]Since-!2023-12-31!)+\"|\"+value_to_text([Customers]Active)+\"|\"+[Customers]Notes)\n";

// The shop example with methods of a test's own, built once and run by qzlang against its
// structure; what a run logs comes back (the variables it prints after the log are left out).
class FieldKindsRoundTrip : public ::testing::Test {
protected:
	FieldKindsRoundTrip()
	{
		fs::create_directories(Source());
		fs::copy(fs::path(QZ_EXAMPLES_DIR) / "shop", Source(), fs::copy_options::recursive);
	}
	fs::path Source() const { return fFolder.GetPath() / "src"; }
	fs::path Package() const { return fFolder.GetPath() / "out" / "Shop.qzbase"; }
	void AddMethod(const char* inName, const std::string& inText) { qztest::WriteFile(Source() / "methods" / (std::string(inName) + ".qzm"), inText); }
	bool Build()
	{
		qztest::CommandResult built = qztest::RunCommand(std::string(QZ_QZAPP_PATH) + " build " + Quote(Source().string()) + " " + Quote((fFolder.GetPath() / "out").string()) + " 2>&1");
		EXPECT_EQ(built.fStatus, 0) << built.fOutput;
		return built.fStatus == 0;
	}
	std::string Run(const char* inMethod)
	{
		qztest::CommandResult result = qztest::RunCommand(std::string(QZ_QZLANG_PATH) + " run --structure " + Quote((Package() / "Shop.QzB").string()) + " " + inMethod + " 2>&1");
		EXPECT_EQ(result.fStatus, 0) << result.fOutput;
		return result.fOutput.substr(0, result.fOutput.find('$'));
	}

	qztest::TempFolder fFolder{ "qz-kinds" };
};

TEST_F(FieldKindsRoundTrip, EveryKindAMethodWritesReadsBackAfterReopening)
{
	AddMethod("Write_kinds", kWrite);
	AddMethod("Read_kinds", kRead);
	ASSERT_TRUE(Build());
	std::string written = Run("Write_kinds");
	ASSERT_EQ(written.size(), 33u) << written; // the UUID and a line end
	EXPECT_EQ(Run("Read_kinds"), written + "Été ☃|-123|2000000000|2.5|0.25|-7|5\n1|12|12:34:56|-1.5|True\n38|{\"a\":1,\"b\":[\"x\"]}|1\nAda|1|False|a long text\n");
	EXPECT_EQ(qztest::RunSQLite3((Package() / "Shop.QzD").string(), "SELECT f4 || ' ' || f5 || ' ' || f8 FROM t2; SELECT f4 FROM t1; SELECT CAST(f9 AS TEXT) FROM t3;"), "2024-02-29T00:00:00.000Z 45296000 {\"a\":1,\"b\":[\"x\"]}\n2024-01-01T00:00:00.000Z\nbytes\n");
}

// A picture field keeps the picture's own bytes and reads back as a picture: its size, its
// pixels' size, an empty picture after one was cleared, and the PNG bytes sqlite3 finds.
TEST_F(FieldKindsRoundTrip, APictureFieldTakesAPictureAndGivesItBack)
{
	const fs::path png = fFolder.GetPath() / "red.png";
	ASSERT_EQ(qztest::RunCommand("convert -size 5x3 xc:red " + Quote(png.string()) + " 2>&1").fStatus, 0);
	const auto bytes = fs::file_size(png);
	AddMethod("Write_picture",
		"selection_all_records([Customers])\n"
		"selection_delete([Customers])\n"
		"picture_file_read(\"" + png.string() + "\";$p)\n"
		"record_create([Customers])\n"
		"[Customers]Name:=\"With\"\n"
		"[Customers]Photo:=$p\n"
		"record_save([Customers])\n"
		"record_create([Customers])\n"
		"[Customers]Name:=\"Cleared\"\n"
		"[Customers]Photo:=$p\n"
		"variable_clear($p)\n"
		"[Customers]Photo:=$p\n"
		"record_save([Customers])\n");
	AddMethod("Read_picture",
		"selection_all_records([Customers])\n"
		"selection_sort([Customers]Name;>)\n"
		"For ($i;1;selection_count([Customers]))\n"
		"\tselection_goto([Customers];$i)\n"
		"\t$p:=[Customers]Photo\n"
		"\tpicture_properties_get($p;$w;$h)\n"
		"\tevent_log_write(1;[Customers]Name+\"|\"+value_to_text(picture_data_size([Customers]Photo))+\"|\"+value_to_text($w)+\"x\"+value_to_text($h))\n"
		"End for\n");
	// Through arrays and back: the pictures come out of the fields and go in again scaled.
	AddMethod("Arrays_picture",
		"selection_all_records([Customers])\n"
		"selection_sort([Customers]Name;>)\n"
		"array_declare_picture($a;0)\n"
		"selection_copy_to_arrays([Customers]Photo;$a)\n"
		"picture_properties_get($a{2};$w;$h)\n"
		"event_log_write(1;value_to_text(array_size($a))+\"|\"+value_to_text(picture_data_size($a{1}))+\"|\"+value_to_text($w)+\"x\"+value_to_text($h))\n"
		"$a{2}:=$a{2}*2\n"
		"selection_fill_from_arrays($a;[Customers]Photo)\n");
	ASSERT_TRUE(Build());
	EXPECT_EQ(Run("Write_picture"), "");
	EXPECT_EQ(Run("Read_picture"), "Cleared|0|0x0\nWith|" + std::to_string(bytes) + "|5x3\n");
	EXPECT_EQ(qztest::RunSQLite3((Package() / "Shop.QzD").string(), "SELECT f2, length(f7), hex(substr(f7, 1, 4)) FROM t1 ORDER BY f2;"), "Cleared|0|\nWith|" + std::to_string(bytes) + "|89504E47\n");
	EXPECT_EQ(Run("Arrays_picture"), "2|0|5x3\n");
	const std::string again = Run("Read_picture");
	EXPECT_EQ(again.substr(0, again.find('|', 14)), "Cleared|0|0x0\nWith") << again; // drawn scaled: new bytes
	EXPECT_NE(again.find("|10x6\n"), std::string::npos) << again;
}

} // namespace

// The picture library's commands as a method of a structure calls them, run by qzlang on a
// structure qzapp made: pictures stored by name and number, listed, read back and removed, with
// what qzapp then lists of the structure's resources.

#include "support/PictWriter.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qztest::Quote;
using qztest::RunCommand;

// A version 2 picture of the size, painted red.
std::string RedPict(uint16_t inWidth, uint16_t inHeight)
{
	PictWriter pict;
	pict.Header(inWidth, inHeight, 2).Word(0x001A).Word(0xFFFF).Word(0).Word(0).Word(0x0031).Rect(0, 0, inHeight, inWidth).Word(0x00FF);
	return std::string(pict.fBytes.begin(), pict.fBytes.end());
}

void ExpectLines(const std::string& inOutput, const std::vector<std::string>& inLines)
{
	for (const std::string& line : inLines)
		EXPECT_NE(("\n" + inOutput).find("\n" + line + "\n"), std::string::npos) << line << "\nin:\n" << inOutput;
}

TEST(PictureLibraryCommands, StoreListGetAndRemoveInAStructure)
{
	qztest::TempFolder folder("qz-picture-library");
	const std::string structure = Quote(folder.Path("App.QzB"));
	qztest::WriteFile(folder.Path("small.pict"), RedPict(4, 2));
	qztest::WriteFile(folder.Path("large.pict"), RedPict(161, 100));
	qztest::WriteFile(folder.Path("square.pict"), RedPict(160, 160));
	std::string method = R"(
blob_read_document("{dir}/small.pict";$b1)
blob_read_document("{dir}/large.pict";$b2)
blob_read_document("{dir}/square.pict";$b3)
$f:=resource_file_create("{dir}/p.rsrc")
resource_data_set("PICT";5;$b1;$f)
resource_data_set("PICT";6;$b2;$f)
resource_data_set("PICT";7;$b3;$f)
resource_picture_get(5;$small;$f)
resource_picture_get(6;$large;$f)
resource_picture_get(7;$square;$f)
resource_file_close($f)
picture_library_set($small;0;"Logo")
$first:=OK
picture_library_set($large;0;"Big")
picture_library_set($square;0;"Square")
picture_library_set($large;40000;"Far")
$far:=OK
picture_library_set($large;9;"LOGO")
$sameName:=OK
picture_library_list($numbers;$names)
picture_library_get("big";$back)
$got:=OK
picture_library_get(77;$none)
$gotNone:=OK
picture_library_remove("nothing")
$removedNone:=OK
picture_library_remove("square")
$removed:=OK
picture_library_list($after;$afterNames)
)";
	for (size_t at = method.find("{dir}"); at != std::string::npos; at = method.find("{dir}", at))
		method.replace(at, 5, folder.Path(""));
	qztest::WriteFile(folder.Path("main.txt"), method);
	const std::string qzapp = std::string(QZ_QZAPP_PATH);
	ASSERT_EQ(RunCommand(qzapp + " new " + structure + " 2>/dev/null").fStatus, 0);
	ASSERT_EQ(RunCommand(qzapp + " method put " + structure + " Main " + Quote(folder.Path("main.txt")) + " 2>/dev/null").fStatus, 0);
	const qztest::CommandResult run = RunCommand(std::string(QZ_QZLANG_PATH) + " run --writable --structure " + structure + " Main 2>/dev/null");
	ASSERT_EQ(run.fStatus, 0) << run.fOutput;
	ExpectLines(run.fOutput, {
		"$first=1", // the first picture of a fresh structure
		"$far=0", // past the numbers a library has
		"$sameName=1",
		"$numbers=[1;2;3]",
		"$names=[LOGO;Big;Square]", // the name in another case kept the entry's number
		"$got=1",
		"$gotNone=0",
		"$removedNone=0",
		"$removed=1",
		"$after=[1;2]",
	});
	EXPECT_EQ(run.fOutput.find("error"), std::string::npos) << run.fOutput;
	// The structure as stored: each picture, the large ones' 69 by 60 thumbnails, the list.
	const std::string listed = RunCommand(qzapp + " res list " + structure + " 2>/dev/null").fOutput;
	for (const char* kept : { "QPCT\t1\t", "QPCT\t2\t", "qpct\t1\t", "qpct\t2\t", "PIC#\t128\t", "PCTS\t0\t" })
		EXPECT_NE(listed.find(kept), std::string::npos) << kept << "\nin:\n" << listed;
	for (const char* gone : { "QPCT\t3\t", "qpct\t3\t" })
		EXPECT_EQ(listed.find(gone), std::string::npos) << gone << "\nin:\n" << listed;
	ASSERT_EQ(RunCommand(qzapp + " res get " + structure + " qpct 2 > " + Quote(folder.Path("thumb.png")) + " 2>/dev/null").fStatus, 0);
	const std::string identified = RunCommand("identify -format '%m %wx%h' " + Quote(folder.Path("thumb.png")) + " 2>/dev/null").fOutput;
	EXPECT_EQ(identified, "PNG 69x60");
}

// A store the structure refuses (opened read-only) raises the container's error and leaves the
// list as it was, a new name included; a method with no library to store into raises
// "structure locked".
TEST(PictureLibraryCommands, RefusedStoresRaiseAnErrorAndLeaveTheListAlone)
{
	qztest::TempFolder folder("qz-picture-library-refused");
	const std::string structure = Quote(folder.Path("App.QzB"));
	qztest::WriteFile(folder.Path("small.pict"), RedPict(4, 2));
	const std::string read = "error_method_set(\"Catch\")\nblob_read_document(\"" + folder.Path("small.pict") + "\";$b)\npicture_decode_from_blob($b;$p)\n";
	const std::string store = "<>err:=0\npicture_library_set($p;0;\"{name}\")\n${name}:=OK\n${name}Err:=<>err\n";
	const auto stores = [&](std::initializer_list<std::string> inNames) {
		std::string text = read;
		for (const std::string& name : inNames)
			for (std::string line = store; ; ) {
				const size_t at = line.find("{name}");
				if (at == std::string::npos) {
					text += line;
					break;
				}
				line.replace(at, 6, name);
			}
		return text + "picture_library_list($numbers;$names)\n";
	};
	qztest::WriteFile(folder.Path("first.txt"), stores({ "Logo", "Other" }));
	qztest::WriteFile(folder.Path("again.txt"), stores({ "Logo", "Third" }));
	qztest::WriteFile(folder.Path("catch.txt"), "<>err:=Error\n");
	const std::string qzapp = std::string(QZ_QZAPP_PATH);
	ASSERT_EQ(RunCommand(qzapp + " new " + structure + " 2>/dev/null").fStatus, 0);
	for (const char* name : { "first", "again", "catch" })
		ASSERT_EQ(RunCommand(qzapp + " method put " + structure + " " + (std::string(name) == "catch" ? "Catch" : name) + " " + Quote(folder.Path(std::string(name) + ".txt")) + " 2>/dev/null").fStatus, 0);
	const std::string qzlang = std::string(QZ_QZLANG_PATH) + " run ";
	const qztest::CommandResult writable = RunCommand(qzlang + "--writable --structure " + structure + " first 2>/dev/null");
	ASSERT_EQ(writable.fStatus, 0) << writable.fOutput;
	ExpectLines(writable.fOutput, { "$Logo=1", "$LogoErr=0", "$Other=1", "$numbers=[1;2]" });
	// Read-only: neither a picture under a name the library has nor a new one is stored.
	const qztest::CommandResult readOnly = RunCommand(qzlang + "--structure " + structure + " again 2>/dev/null");
	ASSERT_EQ(readOnly.fStatus, 0) << readOnly.fOutput;
	ExpectLines(readOnly.fOutput, { "$Logo=0", "$LogoErr=-8", "$Third=0", "$ThirdErr=-8", "$numbers=[1;2]", "$names=[Logo;Other]" });

	// No structure, no library.
	qztest::WriteFile(folder.Path("none.qz"), stores({ "None" }));
	qztest::WriteFile(folder.Path("catch.qz"), "<>err:=Error\n");
	const qztest::CommandResult none = RunCommand(qzlang + "--method Catch=" + Quote(folder.Path("catch.qz")) + " " + Quote(folder.Path("none.qz")) + " 2>/dev/null");
	ExpectLines(none.fOutput, { "$None=0", "$NoneErr=-9762", "$numbers=[]" });
}

} // namespace

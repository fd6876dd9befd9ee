// The clipboard's text and data kinds in a headless run, where the scrap stays in the process:
// a text comes back whole; a kind given again starts a new item (the others go); an empty BLOB
// changes nothing and leaves OK 0; a missing kind reads as -102 and an empty BLOB with OK 0.
// Pictures of either format count for "QPCT" and come back at their size; file paths collect
// with "*" and come back whole by index.

#include "MethodRun.h"
#include "support/TempFolder.h"

#include "platform/paint/VImage.h"
#include "platform/paint/VPictureCodec.h"

#include <fstream>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// The clipboard carries over between the calls of a row, so their order matters. "A" holds three
// bytes, then "B" four; giving "A" again with five starts over, and "B" then reads -102. In the
// missing-kind row $r first holds "old", so $n=0 shows that the failed read emptied it instead of
// leaving the old bytes.
TEST(ClipboardCommandsTest, TextAndDataKinds)
{
	qztest::RunMethodCases({
		{ "a text comes back, then nothing once cleared",
			"clipboard_text_set(\"héllo\")\n$set:=OK\n$t:=clipboard_text_get\nclipboard_clear\n$e:=clipboard_text_get\n$after:=OK",
			{ "$set=1", "$t=héllo", "$e=", "$after=0" } },
		{ "a kind given again leaves only its last data",
			"variable_declare_blob($b;$r)\nblob_write_text(\"one\";$b;3)\nclipboard_data_append(\"A\";$b)\n$b:=$r\nblob_write_text(\"four\";$b;3)\nclipboard_data_append(\"B\";$b)\n$bFirst:=clipboard_data_size(\"B\")\n$b:=$r\nblob_write_text(\"three\";$b;3)\nclipboard_data_append(\"A\";$b)\n$a:=clipboard_data_size(\"A\")\n$bLater:=clipboard_data_size(\"B\")\nclipboard_data_get(\"A\";$r)\n$got:=OK\n$text:=blob_read_text($r;3)",
			{ "$bFirst=4", "$a=5", "$bLater=-102", "$got=1", "$text=three" } },
		{ "an empty BLOB changes nothing",
			"variable_declare_blob($b;$e)\nblob_write_text(\"kept\";$b;3)\nclipboard_data_append(\"K\";$b)\nclipboard_data_append(\"K\";$e)\n$ok:=OK\n$k:=clipboard_data_size(\"K\")",
			{ "$ok=0", "$k=4" } },
		{ "a missing kind: -102, an empty BLOB and OK 0",
			"variable_declare_blob($r)\nblob_write_text(\"old\";$r;3)\nclipboard_clear\n$s:=clipboard_data_size(\"Z\")\nclipboard_data_get(\"Z\";$r)\n$ok:=OK\n$n:=blob_size_get($r)",
			{ "$s=-102", "$ok=0", "$n=0" } },
		{ "a text replaces every kind", "variable_declare_blob($b)\nblob_write_text(\"d\";$b;3)\nclipboard_data_append(\"D\";$b)\nclipboard_text_set(\"t\")\n$d:=clipboard_data_size(\"D\")", { "$d=-102" } },
	});
}

// One long method, because later results rest on what earlier calls left on the clipboard: an
// empty picture gives OK 0 while the PNG before it stays, the first file removes the text, a
// second with * joins it, and one without * replaces both, so index 2 is then empty.
TEST(ClipboardCommandsTest, PicturesFilesAndKinds)
{
	qztest::TempFolder folder("qz-clipboard-commands");
	VRefPtr<VImage> image = VImage::CreateFilled(30, 20, VColor::FromRGB(0x2060A0));
	std::vector<uBYTE> jpeg;
	ASSERT_EQ(VPictureCodec::GetJPEGCodec().Encode(*image, jpeg), VE_OK);
	// The stream is a temporary that closes at the end of this statement, so the JPEG is complete
	// before the method reads it.
	std::ofstream(folder.Path("in.jpg"), std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
	// File names are appended to this directly, so it has to end in the folder separator.
	const std::string dir = folder.Path("");
	// The space and the percent sign in "b c%.txt" must come back as they are, not in an escaped
	// form such as b%20c%25.txt.
	const std::string output = qztest::RunMethod("blob_read_document(\"" + dir + "in.jpg\";$jb)\n"
		"picture_decode_from_blob($jb;$jpeg)\n"
		"clipboard_picture_set($jpeg)\n$setJPEG:=OK\n$sizeJPEG:=clipboard_data_size(\"QPCT\")\n"
		"clipboard_picture_get($back)\n$getJPEG:=OK\npicture_properties_get($back;$w;$h)\n"
		"picture_convert($jpeg;\"image/png\")\nclipboard_picture_set($jpeg)\n$sizePNG:=clipboard_data_size(\"QPCT\")\n"
		"clipboard_kinds_get($kinds;$types;$names)\n$kindsOK:=OK\n$kind:=$kinds{1}\n$type:=$types{1}\n$count:=array_size($kinds)\n"
		"variable_declare_picture($empty)\nclipboard_picture_set($empty)\n$setEmpty:=OK\n$stillPNG:=clipboard_data_size(\"QPCT\")\n"
		"clipboard_text_set(\"words\")\nclipboard_file_set(\"" + dir + "a.txt\";*)\n$textGone:=clipboard_text_get\n"
		"clipboard_file_set(\"" + dir + "b c%.txt\";*)\n$second:=clipboard_file_get(2)\n$first:=clipboard_file_get(1)\n"
		"$zero:=clipboard_file_get(0)\n$zeroOK:=OK\n$third:=clipboard_file_get(3)\n$thirdOK:=OK\n"
		"clipboard_file_set(\"" + dir + "c.txt\")\n$alone:=clipboard_file_get(2)\n$noPicture:=clipboard_data_size(\"QPCT\")\n"
		"clipboard_picture_get($none)\n$getNone:=OK\n$noneSize:=picture_data_size($none)");
	// A newline goes before the output and round the line sought, so only whole lines match: $w=30
	// is not found in $w=300, and $zero= matches only when the value is empty.
	for (const std::string& line : { std::string("$setJPEG=1"), std::string("$sizeJPEG=1"), std::string("$getJPEG=1"), std::string("$w=30"), std::string("$h=20"),
			 std::string("$sizePNG=1"), std::string("$kindsOK=1"), std::string("$kind=PICT"), std::string("$type=image/png"), std::string("$count=1"),
			 std::string("$setEmpty=0"), std::string("$stillPNG=1"), std::string("$textGone="), "$second=" + dir + "b c%.txt", "$first=" + dir + "a.txt",
			 std::string("$zero="), std::string("$zeroOK=0"), std::string("$third="), std::string("$thirdOK=0"), std::string("$alone="),
			 std::string("$noPicture=-102"), std::string("$getNone=0"), std::string("$noneSize=0") })
		EXPECT_NE(("\n" + output).find("\n" + line + "\n"), std::string::npos) << line << "\nin:\n" << output;
}

} // namespace

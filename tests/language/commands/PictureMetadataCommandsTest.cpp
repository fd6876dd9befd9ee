// A picture's metadata through the commands: tags read into variables and arrays by GROUP/TAG,
// a missing tag failing the answer while the pairs after it still read, tags written into the
// data with its pixels untouched (read back by Pillow), and pictures whose format keeps no
// metadata left as they were.

#include "language/commands/MethodRun.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

void ExpectLines(const std::string& inOutput, const std::vector<std::string>& inLines)
{
	for (const std::string& line : inLines)
		EXPECT_NE(("\n" + inOutput).find("\n" + line + "\n"), std::string::npos) << line << "\nin:\n" << inOutput;
}

std::string Expand(std::string inText, const std::string& inFolder)
{
	for (size_t at = inText.find("{dir}"); at != std::string::npos; at = inText.find("{dir}", at + inFolder.size()))
		inText.replace(at, 5, inFolder);
	return inText;
}

} // namespace

TEST(PictureMetadataCommands, TagsReadAndWrittenByGroupAndName)
{
	qztest::TempFolder folder("qz-picture-meta");
	const std::string dir = folder.GetPath().string();
	// Pillow writes the camera's model and maker (main image tags) into a JPEG, and a GIF.
	const qztest::CommandResult made = qztest::RunCommand("/usr/bin/python3 -c \"from PIL import Image\n"
														  "im = Image.new('RGB', (8, 6), (200, 30, 40))\n"
														  "exif = Image.Exif()\nexif[0x0110] = 'QzCam 9'\nexif[0x010F] = 'Maker'\n"
														  "im.save('" + dir + "/in.jpg', exif=exif.tobytes(), quality=90)\nim.save('" + dir + "/in.gif')\" 2>&1");
	ASSERT_EQ(made.fStatus, 0) << made.fOutput;
	const std::string output = qztest::RunMethod(Expand(R"(
picture_file_read("{dir}/in.jpg";$p)
picture_metadata_get($p;"EXIF/Model";$model;"TIFF/Make";$make)
$read:=OK
picture_metadata_get($p;"EXIF/LensModel";$lens;"TIFF/Model";$model2)
$missing:=OK
$before:=picture_data_size($p)
picture_metadata_set($p;"IPTC/Keywords";"sea & sun";"EXIF/Model";"Other";"GPS/GPSLatitude";"41/1 24/1 30/1";"EXIF/DateTimeOriginal";"2024:03:09 10:11:12")
$written:=OK
array_declare_long($latitude;0)
array_declare_text($keywords;0)
picture_metadata_get($p;"IPTC/Keywords";$keywords;"EXIF/Model";$model3;"GPS/GPSLatitude";$latitude;"EXIF/DateTimeOriginal";$taken)
$readBack:=OK
$keywordsText:=$keywords{1}+" "+value_to_text(array_size($keywords))
$latitudeText:=value_to_text($latitude{1})+" "+value_to_text($latitude{2})+" "+value_to_text($latitude{3})
picture_file_write("{dir}/out.jpg";$p)
$grew:=picture_data_size($p)>$before
$unchanged:=picture_data_size($p)
picture_metadata_set($p;"EXIF/NoSuchTag";"x")
$unknown:=OK
picture_metadata_set($p;"EXIF";"x")
$group:=OK
picture_metadata_set($p;"EXIF/Model/Sub";"x")
$deep:=OK
$kept:=picture_data_size($p)=$unchanged
picture_file_read("{dir}/in.gif";$g)
$gif:=picture_data_size($g)
picture_metadata_set($g;"EXIF/Model";"x")
$gifWritten:=OK
$gifKept:=picture_data_size($g)=$gif
array_declare_boolean($flags;0)
picture_metadata_get($p;"IPTC/Keywords";$flags)
)", dir));
	ExpectLines(output, {
		"$model=QzCam 9",
		"$make=Maker",
		"$read=1",
		"$missing=0",
		"$model2=QzCam 9",
		"$written=1",
		"$readBack=1",
		"$keywordsText=sea & sun 1",
		"$model3=Other",
		"$latitudeText=41 24 30",
		"$taken=2024:03:09 10:11:12",
		"$grew=True",
		"$unknown=0",
		"$group=0",
		"$deep=0",
		"$kept=True",
		"$gifWritten=0",
		"$gifKept=True",
		"<>err=52",
	});
	// The file written holds the new model and the same pixels.
	const qztest::CommandResult seen = qztest::RunCommand("/usr/bin/python3 -c \"from PIL import Image\n"
														  "a = Image.open('" + dir + "/in.jpg'); b = Image.open('" + dir + "/out.jpg')\n"
														  "print(b.getexif().get(0x0110), list(a.getdata()) == list(b.getdata()))\" 2>&1");
	EXPECT_EQ(seen.fOutput, "Other True\n");
}

// The picture commands as a method calls them: blobs made pictures by their codec or kept as
// raw data under an identifier no codec has, pictures written back in their own format or in a
// codec named by MIME type or name, converted, measured; what cannot be encoded fails; metadata
// read and written.

#include "language/commands/MethodRun.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include "platform/emulation/VPictureCodec_PICT.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPictureCodec.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

std::vector<uBYTE> ReadBytes(const std::string& inPath)
{
	std::ifstream in(inPath, std::ios::binary);
	return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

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

TEST(PictureCommands, BlobsPicturesAndCodecs)
{
	qztest::TempFolder folder("qz-picture-commands");
	VRefPtr<VImage> image = VImage::CreateFilled(30, 20, VColor::FromRGB(0x2060A0));
	std::vector<uBYTE> jpeg;
	ASSERT_EQ(VPictureCodec::GetJPEGCodec().Encode(*image, jpeg), VE_OK);
	std::ofstream(folder.Path("in.jpg"), std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
	std::ofstream(folder.Path("text.txt"), std::ios::binary) << "hello";
	std::ofstream(folder.Path("in.svg"), std::ios::binary) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30\" height=\"12\"><rect width=\"30\" height=\"12\"/></svg>";
	const std::string output = qztest::RunMethod(Expand(R"(
blob_read_document("{dir}/in.jpg";$jb)
picture_decode_from_blob($jb;$jpeg)
$decoded:=OK
$size:=picture_data_size($jpeg)
picture_properties_get($jpeg;$w;$h)
picture_encode_to_blob($jpeg;$same;"")
$sameOK:=OK
blob_write_document("{dir}/same.jpg";$same)
blob_read_document("{dir}/text.txt";$tb)
picture_decode_from_blob($tb;$none)
$noneOK:=OK
picture_decode_from_blob($tb;$raw;"x-unknown/kind")
$rawOK:=OK
$rawSize:=picture_data_size($raw)
picture_decode_from_blob($jb;$wrong;"image/png")
$wrongOK:=OK
picture_encode_to_blob($jpeg;$pict;"com.apple.pict")
$pictOK:=OK
blob_write_document("{dir}/out.pict";$pict)
picture_convert($jpeg;"image/png")
$converted:=OK
picture_encode_to_blob($jpeg;$png;"")
blob_write_document("{dir}/out.png";$png)
picture_convert($jpeg;"image/x-none")
$unknownCodec:=OK
picture_file_write("{dir}/w.pict";$jpeg)
$wrotePict:=OK
picture_file_write("{dir}/plain";$jpeg)
picture_file_write("{dir}/named";$jpeg;"image/jpeg")
$readable:=picture_file_is_readable("{dir}/w.pict")
$readableText:=picture_file_is_readable("{dir}/text.txt")
picture_file_read("{dir}/w.pict";$back)
$read:=OK
picture_properties_get($back;$bw;$bh)
picture_file_read("{dir}/missing.png";$gone)
$readMissing:=OK
picture_convert($back;"image/gif")
$gifOK:=OK
picture_file_write("{dir}/out.gif";$back)
picture_file_write("{dir}/w.tiff";$back)
$readableTiff:=picture_file_is_readable("{dir}/w.tiff")
picture_encode_to_blob($back;$webp;"image/webp")
blob_write_document("{dir}/out.webp";$webp)
picture_file_read("{dir}/out.webp";$fromWebp)
picture_properties_get($fromWebp;$ww;$wh)
)", folder.GetPath().string()));
	ExpectLines(output, {
		"$decoded=1",
		"$size=" + std::to_string(jpeg.size()),
		"$w=30",
		"$h=20",
		"$sameOK=1",
		"$noneOK=0", // bytes no codec reads, and no identifier
		"$rawOK=1",
		"$rawSize=5",
		"$wrongOK=0", // JPEG bytes are no PNG
		"$pictOK=1",
		"$converted=1",
		"$unknownCodec=0",
		"$wrotePict=1",
		"$readable=True",
		"$readableText=False",
		"$read=1",
		"$bw=30",
		"$bh=20",
		"$readMissing=0",
		"$gifOK=1",
		"$readableTiff=True",
		"$ww=30",
		"$wh=20",
	});
	// The other formats, as ImageMagick reads them.
	for (const auto& [name, format] : { std::pair{ "out.gif", "GIF" }, std::pair{ "w.tiff", "TIFF" }, std::pair{ "out.webp", "WEBP" } })
		EXPECT_EQ(qztest::RunCommand("identify -format '%m %w %h' " + qztest::Quote(folder.Path(name))).fOutput, std::string(format) + " 30 20") << name;
	// A picture file: 512 bytes of header, then the picture; without an extension or an
	// identifier too; under an identifier, its codec whatever the name.
	for (const char* name : { "w.pict", "plain" }) {
		SCOPED_TRACE(name);
		const std::vector<uBYTE> file = ReadBytes(folder.Path(name));
		ASSERT_GT(file.size(), 512u);
		EXPECT_EQ(std::vector<uBYTE>(file.begin(), file.begin() + 512), std::vector<uBYTE>(512, 0));
		EXPECT_TRUE(GetPICTCodec().ValidateData(file.data() + 512, file.size() - 512));
	}
	const std::vector<uBYTE> named = ReadBytes(folder.Path("named"));
	EXPECT_TRUE(VPictureCodec::GetJPEGCodec().ValidateData(named.data(), named.size()));
	// Its own format: the JPEG as read. The PICT and the converted PNG decode at the size.
	EXPECT_EQ(ReadBytes(folder.Path("same.jpg")), jpeg);
	const std::vector<uBYTE> pict = ReadBytes(folder.Path("out.pict"));
	VRefPtr<VImage> decoded;
	ASSERT_EQ(GetPICTCodec().Decode(pict.data(), pict.size(), decoded), VE_OK);
	EXPECT_EQ(decoded->GetWidth(), 30);
	const std::vector<uBYTE> png = ReadBytes(folder.Path("out.png"));
	ASSERT_TRUE(VPictureCodec::GetPNGCodec().ValidateData(png.data(), png.size()));
	ASSERT_EQ(VPictureCodec::GetPNGCodec().Decode(png.data(), png.size(), decoded), VE_OK);
	EXPECT_EQ(decoded->GetHeight(), 20);
}

// The document path the picture files leave: the file opened, even one no codec reads; empty
// for a missing file and after a write that fails, which leaves the file there as it was.
TEST(PictureCommands, PictureFilesLeaveTheirDocumentPath)
{
	qztest::TempFolder folder("qz-picture-document");
	VRefPtr<VImage> image = VImage::CreateFilled(6, 4, VColor::FromRGB(0x2060A0));
	std::vector<uBYTE> png;
	ASSERT_EQ(VPictureCodec::GetPNGCodec().Encode(*image, png), VE_OK);
	std::ofstream(folder.Path("in.png"), std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
	std::ofstream(folder.Path("text.txt"), std::ios::binary) << "hello";
	const std::string output = qztest::RunMethod(Expand(R"(
picture_file_read("{dir}/in.png";$p)
$readDoc:=Document
picture_file_read("{dir}/text.txt";$t)
$textOK:=OK
$textDoc:=Document
$textSize:=picture_data_size($t)
picture_file_read("{dir}/missing.png";$m)
$missingOK:=OK
$missingDoc:="["+Document+"]"
picture_file_write("{dir}/out.png";$p)
$writeDoc:=Document
picture_file_write("{dir}/out.png";$t;"image/png")
$emptyOK:=OK
$emptyDoc:="["+Document+"]"
picture_file_write("{dir}/out.png";$p;"x-none/kind")
$unknownOK:=OK
$unknownDoc:="["+Document+"]"
)", folder.GetPath().string()));
	ExpectLines(output, {
		"$readDoc=" + folder.Path("in.png"),
		"$textOK=0",
		"$textDoc=" + folder.Path("text.txt"),
		"$textSize=0",
		"$missingOK=0",
		"$missingDoc=[]",
		"$writeDoc=" + folder.Path("out.png"),
		"$emptyOK=0",
		"$emptyDoc=[]",
		"$unknownOK=0",
		"$unknownDoc=[]",
	});
	const std::vector<uBYTE> written = ReadBytes(folder.Path("out.png"));
	EXPECT_TRUE(VPictureCodec::GetPNGCodec().ValidateData(written.data(), written.size()));
}

// "blob" names raw data: bytes no codec reads come back as they went in, a picture of one data
// gives its data's bytes whatever its format, an empty one an empty BLOB, a composed one none.
TEST(PictureCommands, RawDataTravelsUnderTheBlobIdentifier)
{
	qztest::TempFolder folder("qz-picture-raw");
	VRefPtr<VImage> image = VImage::CreateFilled(6, 4, VColor::FromRGB(0x2060A0));
	std::vector<uBYTE> jpeg;
	ASSERT_EQ(VPictureCodec::GetJPEGCodec().Encode(*image, jpeg), VE_OK);
	std::ofstream(folder.Path("in.jpg"), std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
	std::ofstream(folder.Path("text.txt"), std::ios::binary) << "hello";
	const std::string output = qztest::RunMethod(Expand(R"(
blob_read_document("{dir}/text.txt";$tb)
picture_decode_from_blob($tb;$raw;"blob")
$rawOK:=OK
picture_encode_to_blob($raw;$back;"blob")
$backOK:=OK
blob_write_document("{dir}/back.txt";$back)
blob_read_document("{dir}/in.jpg";$jb)
picture_decode_from_blob($jb;$jpeg)
picture_encode_to_blob($jpeg;$jpegRaw;"blob")
$jpegOK:=OK
blob_write_document("{dir}/raw.jpg";$jpegRaw)
variable_declare_picture($empty)
picture_encode_to_blob($empty;$none;"blob")
$emptyOK:=OK
$emptySize:=blob_size_get($none)
picture_combine($both;$jpeg;1;$jpeg)
picture_encode_to_blob($both;$composed;"blob")
$composedOK:=OK
)", folder.GetPath().string()));
	ExpectLines(output, { "$rawOK=1", "$backOK=1", "$jpegOK=1", "$emptyOK=1", "$emptySize=0", "$composedOK=0" });
	EXPECT_EQ(ReadBytes(folder.Path("back.txt")), (std::vector<uBYTE> { 'h', 'e', 'l', 'l', 'o' }));
	EXPECT_EQ(ReadBytes(folder.Path("raw.jpg")), jpeg);
}

} // namespace

// The codecs listed with their names, the every-codec list (*) holding the older formats'
// too; the codec of a picture's data, none for raw data; a file name kept with a picture and
// its copies.
TEST(PictureCommands, CodecsListedAndAPicturesFileName)
{
	qztest::TempFolder folder("qz-picture-codecs");
	VRefPtr<VImage> image = VImage::CreateFilled(4, 3, VColor::FromRGB(0x102030));
	std::vector<uBYTE> png;
	ASSERT_EQ(VPictureCodec::GetPNGCodec().Encode(*image, png), VE_OK);
	std::ofstream(folder.Path("in.png"), std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
	std::ofstream(folder.Path("text.txt"), std::ios::binary) << "hello";
	std::ofstream(folder.Path("in.svg"), std::ios::binary) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30\" height=\"12\"><rect width=\"30\" height=\"12\"/></svg>";
	const std::string output = qztest::RunMethod(Expand(R"(
array_declare_text($ids;0)
array_declare_text($names;0)
picture_codecs_list($ids;$names)
$list:=""
For ($i;1;array_size($ids))
	$list:=$list+$ids{$i}+"="+$names{$i}+" "
End for
array_declare_text($every;0)
picture_codecs_list($every;*)
$hasPict:=array_find($every;"image/pict")>0
$builtInPict:=array_find($ids;"image/pict")>0
picture_file_read("{dir}/in.png";$p)
array_declare_text($mine;0)
picture_codecs_get($p;$mine)
$mineText:=$mine{1}+" "+value_to_text(array_size($mine))
blob_read_document("{dir}/text.txt";$tb)
picture_decode_from_blob($tb;$raw;"x-unknown/kind")
array_declare_text($rawCodecs;0)
picture_codecs_get($raw;$rawCodecs)
$rawCodec:="["+$rawCodecs{1}+"]"
$empty:="["+picture_file_name_get($p)+"]"
picture_file_name_set($p;"logo.png")
$copy:=$p
$name:=picture_file_name_get($copy)
picture_file_read("{dir}/in.svg";$svg)
array_declare_text($svgCodecs;0)
picture_codecs_get($svg;$svgCodecs)
picture_properties_get($svg;$svgWidth;$svgHeight)
$svgText:=$svgCodecs{1}+" "+value_to_text($svgWidth)+"x"+value_to_text($svgHeight)
)", folder.GetPath().string()));
	ExpectLines(output, {
		"$list=image/png=png image/jpeg=jpeg image/gif=gif image/tiff=tiff image/webp=webp image/bmp=bmp image/svg+xml=svg image/jp2=jpeg2000 image/x-qpct=qpct ",
		"$hasPict=True",
		"$builtInPict=False",
		"$mineText=image/png 1",
		"$rawCodec=[]",
		"$svgText=image/svg+xml 30x12",
		"$empty=[]",
		"$name=logo.png",
	});
}

namespace {

// A 30 by 20 picture, red on the left half, blue on the right.
void WriteHalvesPNG(const std::string& inPath)
{
	VRefPtr<VImage> image = VImage::CreateFilled(30, 20, VColor::FromRGB(0x0000FF));
	for (sLONG y = 0; y < 20; ++y)
		for (sLONG x = 0; x < 15; ++x)
			reinterpret_cast<uint32_t*>(image->GetData() + y * image->GetStride())[x] = 0xFFFF0000u;
	image->MarkDirty();
	std::vector<uBYTE> png;
	ASSERT_EQ(VPictureCodec::GetPNGCodec().Encode(*image, png), VE_OK);
	std::ofstream(inPath, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

VRefPtr<VImage> DecodeFile(const std::string& inPath)
{
	const std::vector<uBYTE> bytes = ReadBytes(inPath);
	const VPictureCodec* codec = VPictureCodecFactory::RetainDecoder(bytes.data(), bytes.size());
	VRefPtr<VImage> image;
	if (codec && codec->Decode(bytes.data(), bytes.size(), image) != VE_OK)
		image = nullptr;
	return image;
}

struct PixelCase {
	const char* fFile;
	sLONG fX, fY;
	VColor fExpected; // the colour only when opaque
};

void ExpectPixels(const qztest::TempFolder& inFolder, std::initializer_list<PixelCase> inCases)
{
	for (const PixelCase& c : inCases) {
		SCOPED_TRACE(std::string(c.fFile) + " at " + std::to_string(c.fX) + "," + std::to_string(c.fY));
		VRefPtr<VImage> image = DecodeFile(inFolder.Path(c.fFile));
		ASSERT_TRUE(image);
		const VColor pixel = image->GetPixel(c.fX, c.fY);
		EXPECT_EQ(pixel.fAlpha, c.fExpected.fAlpha);
		if (c.fExpected.fAlpha == 255) {
			EXPECT_EQ(pixel.fRed, c.fExpected.fRed);
			EXPECT_EQ(pixel.fGreen, c.fExpected.fGreen);
			EXPECT_EQ(pixel.fBlue, c.fExpected.fBlue);
		}
	}
}

std::string Identify(const std::string& inPath) { return qztest::RunCommand("identify -format '%w %h' " + qztest::Quote(inPath)).fOutput; }

} // namespace

// Transformations keep the data and change the matrix, which sizes, draws and encodes the
// picture; crop, gray and transparency make new data; an unknown operator or a crop without
// its four numbers empties the picture. Settings survive a copy and a BLOB round trip.
TEST(PictureCommands, TransformedPicturesMeasureDrawAndEncode)
{
	qztest::TempFolder folder("qz-picture-transform");
	WriteHalvesPNG(folder.Path("in.png"));
	const std::string output = qztest::RunMethod(Expand(R"(
picture_file_read("{dir}/in.png";$p)
$t:=$p
picture_transform($t;1;2;-1)
picture_properties_get($t;$negW;$negH)
$t:=$p
picture_transform($t;1;2;3)
$copy:=$t
picture_encode_to_blob($copy;$b;"image/png")
blob_write_document("{dir}/scaled.png";$b)
picture_decode_from_blob($b;$back)
picture_properties_get($back;$backW;$backH)
$t:=$p
picture_transform($t;2)
picture_properties_get($t;$movW;$movH;$movX;$movY)
$t:=$p
picture_transform($t;100;1;2;3)
$cropFive:=picture_data_size($t)
$t:=$p
picture_transform($t;100;25;5;100;100)
picture_properties_get($t;$cropW;$cropH)
picture_encode_to_blob($t;$b;"image/png")
blob_write_document("{dir}/crop.png";$b)
$t:=$p
picture_transform($t;100;-1;0;5;5)
$cropNeg:=picture_data_size($t)
$t:=$p
picture_transform($t;50)
$unknown:=picture_data_size($t)
$t:=$p
picture_transform($t;3)
picture_encode_to_blob($t;$b;"image/png")
blob_write_document("{dir}/mirror.png";$b)
$t:=$p
picture_transform($t;5;90)
picture_properties_get($t;$rotW;$rotH)
$t:=$p
picture_transform($t;9;1;0)
picture_properties_get($t;$shearW;$shearH)
$t:=$p
picture_transform($t;1969;2;0;0;1;0;0)
picture_properties_get($t;$affW;$affH)
picture_transform($t;0)
picture_properties_get($t;$resetW;$resetH)
$t:=$p
picture_transform($t;1972;300)
$faded:=$t
picture_encode_to_blob($faded;$b;"image/png")
blob_write_document("{dir}/alpha.png";$b)
$t:=$p
picture_transform($t;101)
picture_encode_to_blob($t;$b;"image/png")
blob_write_document("{dir}/gray.png";$b)
$t:=$p
picture_transform($t;102;16711680)
picture_encode_to_blob($t;$b;"image/png")
blob_write_document("{dir}/clear.png";$b)
$t:=$p
picture_transform($t;1;1000000000;1000000000)
picture_encode_to_blob($t;$b;"image/png")
$hugeOK:=OK
array_declare_picture($a;2)
$a{1}:=$p
$a{1}:=$a{1}*2
$a{2}:=$a{1}*0.5
picture_properties_get($a{1};$elemW;$elemH)
picture_properties_get($a{2};$backElemW;$backElemH)
)", folder.GetPath().string()));
	ExpectLines(output, {
		"$negW=30", "$negH=20", // a negative factor: unscaled
		"$backW=60", "$backH=60",
		"$movW=31", "$movH=21", "$movX=1", "$movY=1",
		"$cropFive=0", "$cropNeg=0", "$unknown=0",
		"$cropW=5", "$cropH=15",
		"$rotW=20", "$rotH=30",
		"$shearW=50", "$shearH=20",
		"$affW=60", "$affH=20",
		"$resetW=30", "$resetH=20",
		"$hugeOK=0", // too large to draw: an error, not a crash
		"$elemW=60", "$elemH=40", "$backElemW=30", "$backElemH=20", // an element scaled from itself
	});
	EXPECT_EQ(Identify(folder.Path("scaled.png")), "60 60");
	ExpectPixels(folder, {
		{ "crop.png", 0, 0, VColor::FromRGB(0x0000FF) },
		{ "mirror.png", 0, 0, VColor::FromRGB(0x0000FF) },
		{ "mirror.png", 29, 19, VColor::FromRGB(0xFF0000) },
		{ "alpha.png", 2, 2, VColor::FromRGB(0xFF0000, 44) },
		{ "gray.png", 2, 2, VColor::FromRGB(0x4C4C4C) },
		{ "gray.png", 20, 2, VColor::FromRGB(0x1D1D1D) },
		{ "clear.png", 2, 2, kTransparentColor },
		{ "clear.png", 20, 2, VColor::FromRGB(0x0000FF) },
	});
}

// Thumbnails are of the size asked (48 by 48 by default) on white, the picture centred,
// from the top left or stretched; pictures combine side by side, one below the other or
// one over the other; a picture compares equal to itself with an empty mask, and the mask of
// two others marks where they differ.
TEST(PictureCommands, ThumbnailsCombinationsAndComparisons)
{
	qztest::TempFolder folder("qz-picture-thumbnail");
	WriteHalvesPNG(folder.Path("in.png"));
	const std::string output = qztest::RunMethod(Expand(R"(
picture_file_read("{dir}/in.png";$p)
picture_thumbnail_create($p;$th)
picture_file_write("{dir}/thumb.png";$th)
picture_thumbnail_create($p;$th;100;50;5)
picture_file_write("{dir}/left.png";$th)
picture_thumbnail_create($p;$th;100;50;1)
picture_file_write("{dir}/stretch.png";$th)
picture_thumbnail_create($p;$th;0;-3)
picture_properties_get($th;$zeroW;$zeroH)
picture_combine($c;$p;1;$p)
picture_properties_get($c;$sideW;$sideH)
picture_combine($c;$p;2;$p)
picture_properties_get($c;$belowW;$belowH)
picture_combine($c;$p;3;$p;5;4)
picture_properties_get($c;$overW;$overH)
picture_file_write("{dir}/over.png";$c)
picture_combine($c;$p;3;$p;-5;-4)
picture_properties_get($c;$backW;$backH)
picture_file_write("{dir}/overBack.png";$c)
picture_combine($c;$p;7;$p)
$otherOp:=picture_data_size($c)
$same:=picture_compare($p;$p;$mask)
$sameOK:=OK
$sameMask:=picture_data_size($mask)
$t:=$p
picture_transform($t;102;16711680)
$differ:=picture_compare($p;$t;$mask)
$differOK:=OK
picture_file_write("{dir}/mask.png";$mask)
$e:=$p
picture_transform($e;50)
$withEmpty:=picture_compare($p;$e;$mask)
$emptyOK:=OK
)", folder.GetPath().string()));
	ExpectLines(output, {
		"$zeroW=48", "$zeroH=48",
		"$sideW=60", "$sideH=20",
		"$belowW=30", "$belowH=40",
		"$overW=35", "$overH=24",
		"$backW=35", "$backH=24",
		"$otherOp=0",
		"$same=True", "$sameOK=1", "$sameMask=0",
		"$differ=False", "$differOK=1",
		"$withEmpty=False", "$emptyOK=0",
	});
	EXPECT_EQ(Identify(folder.Path("thumb.png")), "48 48");
	EXPECT_EQ(Identify(folder.Path("left.png")), "100 50");
	ExpectPixels(folder, {
		{ "thumb.png", 0, 0, VColor::FromRGB(0xFFFFFF) }, // 48 by 32, centred: white above
		{ "thumb.png", 5, 24, VColor::FromRGB(0xFF0000) },
		{ "thumb.png", 42, 24, VColor::FromRGB(0x0000FF) },
		{ "left.png", 2, 2, VColor::FromRGB(0xFF0000) }, // 75 by 50 from the left
		{ "left.png", 95, 2, VColor::FromRGB(0xFFFFFF) },
		{ "stretch.png", 95, 2, VColor::FromRGB(0x0000FF) },
		{ "over.png", 0, 0, VColor::FromRGB(0xFF0000) }, // B moved down and right over A
		{ "over.png", 34, 23, VColor::FromRGB(0x0000FF) },
		{ "over.png", 32, 1, kTransparentColor },
		{ "overBack.png", 0, 0, VColor::FromRGB(0xFF0000) }, // B moved up and left: A moves
		{ "overBack.png", 34, 23, VColor::FromRGB(0x0000FF) },
		{ "overBack.png", 32, 1, kTransparentColor },
		{ "overBack.png", 2, 22, kTransparentColor },
		{ "mask.png", 2, 2, VColor::FromRGB(0x000000) }, // the red half differs
		{ "mask.png", 20, 2, VColor::FromRGB(0xFFFFFF) },
	});
}

// A picture's metadata: tags read into variables and arrays by GROUP/TAG, a missing tag failing
// the answer while the pairs after it still read, tags written into the data with its pixels
// untouched (read back by Pillow), and pictures whose format keeps no metadata left as they were.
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

// Whole groups to and from XML elements: one group's tags (each value an element named by its
// tag, the group's own: the main image's model is TIFF's) or all metadata (an element per
// group) written into an element; a group the picture lacks fails; a group read from an element replaces the picture's (its other tags taken
// away); a reference that names no element raises -9926.
TEST(PictureMetadataCommands, GroupsTravelAsXMLElements)
{
	qztest::TempFolder folder("qz-picture-meta-groups");
	const std::string dir = folder.GetPath().string();
	const qztest::CommandResult made = qztest::RunCommand("/usr/bin/python3 -c \"from PIL import Image\n"
														  "im = Image.new('RGB', (8, 6), (200, 30, 40))\n"
														  "exif = Image.Exif()\nexif[0x0110] = 'QzCam 9'\nexif[0x010F] = 'Maker'\n"
														  "im.save('" + dir + "/in.jpg', exif=exif.tobytes(), quality=90)\" 2>&1");
	ASSERT_EQ(made.fStatus, 0) << made.fOutput;
	const std::string output = qztest::RunMethod(Expand(R"(
picture_file_read("{dir}/in.jpg";$p)
$all:=xml_root_create("all")
picture_metadata_get($p;"Metadatas";$all)
$allOK:=OK
xml_export_to_variable($all;$allXml)
$allHasTiff:=(text_find("<TIFF>";$allXml)>0) & (text_find("<Make>Maker</Make>";$allXml)>text_find("<TIFF>";$allXml)) & (text_find("<Model>QzCam 9</Model>";$allXml)>0)
picture_metadata_set($p;"EXIF/DateTimeOriginal";"2024:03:09 10:11:12")
$exif:=xml_root_create("exif")
picture_metadata_get($p;"EXIF";$exif;"TIFF/Make";$make)
$exifOK:=OK
xml_export_to_variable($exif;$exifXml)
$exifHasDate:=text_find("<DateTimeOriginal>2024:03:09 10:11:12</DateTimeOriginal>";$exifXml)>0
$exifHasModel:=text_find("QzCam";$exifXml)>0
$gps:=xml_root_create("gps")
picture_metadata_get($p;"GPS";$gps)
$gpsOK:=OK
$iptc:=xml_parse_variable("<iptc><Keywords>one</Keywords><Keywords>two &amp; three</Keywords><City>Lyon</City></iptc>")
picture_metadata_set($p;"IPTC";$iptc)
$setOK:=OK
array_declare_text($kw;0)
picture_metadata_get($p;"IPTC/Keywords";$kw;"IPTC/City";$city)
$kwText:=value_to_text(array_size($kw))+": "+$kw{1}+", "+$kw{2}
$again:=xml_parse_variable("<iptc><City>Paris</City></iptc>")
picture_metadata_set($p;"IPTC";$again)
$againOK:=OK
array_declare_text($kw2;0)
picture_metadata_get($p;"IPTC/City";$city2;"IPTC/Keywords";$kw2)
$kwGone:=OK
$kwCount:=array_size($kw2)
$whole:=xml_parse_variable("<m><IPTC><City>Oslo</City></IPTC><TIFF><Make>Maker</Make><Model>Whole</Model></TIFF></m>")
picture_metadata_set($p;"Metadatas";$whole)
$wholeOK:=OK
picture_metadata_get($p;"TIFF/Model";$model;"IPTC/City";$city3)
picture_file_write("{dir}/out.jpg";$p)
$before:=picture_data_size($p)
<>err:=0
picture_metadata_set($p;"IPTC";"nowhere")
$badSet:=<>err
$badSetOK:=OK
$kept:=picture_data_size($p)=$before
<>err:=0
$nowhere:="nowhere"
picture_metadata_get($p;"EXIF";$nowhere)
$badGet:=<>err
)", dir));
	ExpectLines(output, {
		"$allOK=1", "$allHasTiff=True",
		"$exifOK=1", "$exifHasDate=True", "$exifHasModel=False", "$make=Maker",
		"$gpsOK=0",
		"$setOK=1",
		"$kwText=2: one, two & three",
		"$city=Lyon",
		"$againOK=1",
		"$city2=Paris", "$kwGone=0", "$kwCount=0",
		"$wholeOK=1",
		"$model=Whole", "$city3=Oslo",
		"$badSet=-9926", "$badSetOK=0", "$kept=True",
		"$badGet=-9926",
	});
	// Pillow reads the model the whole metadata gave and the same pixels.
	const qztest::CommandResult seen = qztest::RunCommand("/usr/bin/python3 -c \"from PIL import Image\n"
														  "a = Image.open('" + dir + "/in.jpg'); b = Image.open('" + dir + "/out.jpg')\n"
														  "print(b.getexif().get(0x0110), list(a.getdata()) == list(b.getdata()))\" 2>&1");
	EXPECT_EQ(seen.fOutput, "Whole True\n");
}

// GROUP/TAG/SUBTAG names a field of a tag whose number packs several (the flash's): each read
// alone, written over the picture's number or what the same call wrote, the other fields kept;
// Pillow reads the number written. A field too wide for its value, an unknown field and an
// array destination fail.
TEST(PictureMetadataCommands, SubtagsAreFieldsOfATagsNumber)
{
	qztest::TempFolder folder("qz-picture-meta-subtags");
	const std::string dir = folder.GetPath().string();
	const qztest::CommandResult made = qztest::RunCommand("/usr/bin/python3 -c \"from PIL import Image\n"
														  "im = Image.new('RGB', (8, 6), (200, 30, 40))\n"
														  "im.save('" + dir + "/in.jpg', quality=90)\" 2>&1");
	ASSERT_EQ(made.fStatus, 0) << made.fOutput;
	const std::string output = qztest::RunMethod(Expand(R"(
picture_file_read("{dir}/in.jpg";$p)
picture_metadata_get($p;"EXIF/Flash/Fired";$none)
$noFlash:=OK
picture_metadata_set($p;"EXIF/Flash";65)
picture_metadata_get($p;"EXIF/Flash";$flash;"EXIF/Flash/Fired";$fired;"EXIF/Flash/RedEyeReduction";$redEye;"EXIF/Flash/Mode";$mode)
$read:=OK
picture_metadata_set($p;"EXIF/Flash/Mode";2;"EXIF/Flash/Fired";0;"EXIF/Flash/ReturnLight";"3")
$written:=OK
picture_metadata_get($p;"EXIF/Flash";$after;"EXIF/Flash/Mode";$modeAfter;"EXIF/Flash/ReturnLight";$light)
picture_file_write("{dir}/out.jpg";$p)
$size:=picture_data_size($p)
picture_metadata_set($p;"EXIF/Flash/Fired";2)
$tooWide:=OK
picture_metadata_set($p;"EXIF/Flash/Colour";1)
$unknown:=OK
$kept:=picture_data_size($p)=$size
picture_metadata_get($p;"EXIF/Flash/Nothing";$nothing)
$unknownRead:=OK
array_declare_long($fields;0)
<>err:=0
picture_metadata_get($p;"EXIF/Flash/Mode";$fields)
$arrayErr:=<>err
)", dir));
	ExpectLines(output, {
		"$noFlash=0",
		"$flash=65", "$fired=1", "$redEye=1", "$mode=0", "$read=1",
		"$written=1",
		"$after=86", "$modeAfter=2", "$light=3",
		"$tooWide=0", "$unknown=0", "$kept=True", "$unknownRead=0",
		"$arrayErr=54",
	});
	const qztest::CommandResult seen = qztest::RunCommand("/usr/bin/python3 -c \"from PIL import Image\n"
														  "print(Image.open('" + dir + "/out.jpg').getexif().get_ifd(0x8769).get(0x9209))\" 2>&1");
	EXPECT_EQ(seen.fOutput, "86\n");
}

namespace {

// The offset of the first compressed-image opcode of a Mac picture after its frame and
// headers (the opcodes of the writer's pictures), or npos.
size_t FindCompressedImageOpcode(const std::vector<uBYTE>& inPict, size_t inStart)
{
	for (size_t at = inStart; at + 1 < inPict.size(); at += 2)
		if (inPict[at] == 0x82 && inPict[at + 1] == 0x00)
			return at;
	return std::string::npos;
}

} // namespace

// Pictures compressed the QuickTime way (JPEG or raw pixels in a Mac picture), other types
// refused; Mac picture documents written, read, compressed in place; GIF data; the exporters
// listed; a conversion's quality.
TEST(PictureCommands, QuickTimeCompressionAndMacPictureDocuments)
{
	qztest::TempFolder folder("qz-picture-quicktime");
	VRefPtr<VImage> image = VImage::CreateFilled(40, 30, VColor::FromRGB(0x2060A0));
	std::vector<uBYTE> png;
	ASSERT_EQ(VPictureCodec::GetPNGCodec().Encode(*image, png), VE_OK);
	std::ofstream(folder.Path("in.png"), std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
	const std::string output = qztest::RunMethod(Expand(R"(
picture_file_read("{dir}/in.png";$p)
$j:=$p
picture_compress($j;"JPEG";768)
picture_codecs_get($j;$kinds)
$kind:=$kinds{1}
picture_properties_get($j;$jw;$jh)
picture_encode_to_blob($j;$b;"")
blob_write_document("{dir}/jpeg.pict";$b)
$r:=$p
picture_compress($r;"raw ";0)
picture_encode_to_blob($r;$b;"image/png")
blob_write_document("{dir}/raw.png";$b)
<>err:=0
$c:=$p
picture_compress($c;"cvid";512)
$cvid:=<>err
<>err:=0
$d:=document_create("{dir}/doc.pict")
picture_document_write($d;$p)
document_close($d)
$d:=document_open("{dir}/doc.pict")
picture_document_read($d;"";0;$asRead)
picture_properties_get($asRead;$rw;$rh)
picture_document_read($d;"JPEG";512;$readCompressed)
picture_codecs_get($readCompressed;$kinds)
$readKind:=$kinds{1}
picture_document_compress($d;"Jpeg";1023)
document_close($d)
$docErr:=<>err
<>err:=0
picture_document_read(999;"jpeg";512;$none)
$unknownRead:=<>err
picture_document_write(999;$p)
$unknownWrite:=<>err
picture_encode_gif($p;$g)
$gifOK:=OK
blob_write_document("{dir}/out.gif";$g)
picture_export_types_list($types;$names)
$png:=array_find($types;"PNGf")
$pict:=array_find($types;"PICT")
$pngName:=$names{$png}
$q:=$p
picture_convert($q;"image/jpeg";0.05)
$small:=picture_data_size($q)
$q:=$p
picture_convert($q;"image/jpeg";1)
$large:=picture_data_size($q)
$smaller:=$small<$large
)", folder.GetPath().string()));
	ExpectLines(output, {
		"$kind=image/pict",
		"$jw=40",
		"$jh=30",
		"$cvid=-9955",
		"$rw=40",
		"$rh=30",
		"$readKind=image/pict",
		"$docErr=0",
		"$unknownRead=0", // an unknown document ends 357 without an error
		"$unknownWrite=-51",
		"$gifOK=1",
		"$pngName=PNG",
		"$smaller=True",
	});
	EXPECT_EQ(output.find("$png=-1"), std::string::npos) << output;
	EXPECT_EQ(output.find("$pict=-1"), std::string::npos) << output;

	// The JPEG compression: a version 2 picture holding the compressed image, which other
	// programs read at its size and the picture player draws in its colours.
	const std::vector<uBYTE> pict = ReadBytes(folder.Path("jpeg.pict"));
	const size_t opcode = FindCompressedImageOpcode(pict, 14);
	ASSERT_NE(opcode, std::string::npos);
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(pict.data()) + opcode + 2 + 4 + 68 + 4, 4), "jpeg");
	EXPECT_EQ(pict[opcode + 2 + 4 + 68 + 86], 0xFF); // the JPEG data after the description
	EXPECT_EQ(pict[opcode + 2 + 4 + 68 + 87], 0xD8);
	VRefPtr<VImage> drawn;
	ASSERT_EQ(GetPICTCodec().Decode(pict.data(), pict.size(), drawn), VE_OK);
	const uint32_t centre = reinterpret_cast<const uint32_t*>(drawn->GetData() + 15 * size_t(drawn->GetStride()))[20];
	EXPECT_NEAR(int((centre >> 16) & 0xFF), 0x20, 6);
	EXPECT_NEAR(int((centre >> 8) & 0xFF), 0x60, 6);
	EXPECT_NEAR(int(centre & 0xFF), 0xA0, 6);
	std::ofstream(folder.Path("file.pict"), std::ios::binary).write(std::string(512, '\0').data(), 512).write(reinterpret_cast<const char*>(pict.data()), std::streamsize(pict.size()));
	EXPECT_EQ(Identify(folder.Path("file.pict")), "40 30");

	// Raw pixels come back as they were.
	VRefPtr<VImage> raw;
	const std::vector<uBYTE> rawPNG = ReadBytes(folder.Path("raw.png"));
	ASSERT_EQ(VPictureCodec::GetPNGCodec().Decode(rawPNG.data(), rawPNG.size(), raw), VE_OK);
	EXPECT_EQ(reinterpret_cast<const uint32_t*>(raw->GetData() + 7 * size_t(raw->GetStride()))[9], 0xFF2060A0u);

	// The document: the 512-byte header, then a picture, compressed in place by 359.
	const std::vector<uBYTE> document = ReadBytes(folder.Path("doc.pict"));
	ASSERT_GT(document.size(), 512u);
	EXPECT_EQ(std::vector<uBYTE>(document.begin(), document.begin() + 512), std::vector<uBYTE>(512, 0));
	EXPECT_NE(FindCompressedImageOpcode(document, 512 + 14), std::string::npos);
	EXPECT_EQ(Identify(folder.Path("doc.pict")), "40 30");
	EXPECT_EQ(qztest::RunCommand("identify -format '%m' " + qztest::Quote(folder.Path("out.gif"))).fOutput, "GIF");
}

// A picture drawn from several data goes into a BLOB, a file and back in our own format whole:
// its parts, their settings and its file name; a one-data picture keeps its data's format; a
// damaged blob of ours makes no picture.
TEST(PictureCommands, ComposedPicturesTravelWholeInOurOwnFormat)
{
	qztest::TempFolder folder("qz-picture-qpct");
	WriteHalvesPNG(folder.Path("in.png"));
	const std::string output = qztest::RunMethod(Expand(R"(
picture_file_read("{dir}/in.png";$p)
$big:=$p
picture_transform($big;1;2;2)
picture_combine($c;$p;1;$big)
picture_file_name_set($c;"pair.png")
picture_encode_to_blob($c;$b;"")
$blobOK:=OK
blob_write_document("{dir}/pair.blob";$b)
picture_decode_from_blob($b;$back)
$backOK:=OK
picture_properties_get($back;$backW;$backH)
array_declare_text($codecs;0)
picture_codecs_get($back;$codecs)
$codecCount:=array_size($codecs)
$backName:=picture_file_name_get($back)
picture_file_write("{dir}/drawn.png";$back)
picture_file_write("{dir}/pair.qpct";$c)
$fileOK:=OK
picture_file_read("{dir}/pair.qpct";$fromFile)
$readOK:=OK
picture_properties_get($fromFile;$fileW;$fileH)
$converted:=$c
picture_convert($converted;"image/x-qpct")
$convertOK:=OK
array_declare_text($after;0)
picture_codecs_get($converted;$after)
$afterCount:=array_size($after)
picture_encode_to_blob($p;$single;"")
blob_write_document("{dir}/single.blob";$single)
$none:=$p
picture_transform($none;50)
picture_encode_to_blob($none;$emptyBlob;"")
$emptyBlobSize:=blob_size_get($emptyBlob)
picture_decode_from_blob($emptyBlob;$emptyBack)
$emptyBackOK:=OK
$emptyBackSize:=picture_data_size($emptyBack)
$cut:=$b
blob_size_set($cut;blob_size_get($b)-10)
picture_decode_from_blob($cut;$broken)
$cutOK:=OK
)", folder.GetPath().string()));
	ExpectLines(output, {
		"$blobOK=1", "$backOK=1",
		"$backW=90", "$backH=40",
		"$codecCount=2",
		"$backName=pair.png",
		"$fileOK=1", "$readOK=1", "$fileW=90", "$fileH=40",
		"$convertOK=1", "$afterCount=2",
		"$emptyBackOK=1", "$emptyBackSize=0",
		"$cutOK=0",
	});
	EXPECT_NE(output.find("$emptyBlobSize="), std::string::npos);
	EXPECT_EQ(output.find("$emptyBlobSize=0\n"), std::string::npos) << "an empty picture is written in our own format too";
	const std::vector<uBYTE> blob = ReadBytes(folder.Path("pair.blob"));
	ASSERT_GT(blob.size(), 4u);
	EXPECT_EQ(std::string(blob.begin(), blob.begin() + 4), "qpct");
	EXPECT_EQ(ReadBytes(folder.Path("pair.qpct")), blob);
	const std::vector<uBYTE> single = ReadBytes(folder.Path("single.blob"));
	EXPECT_EQ(single, ReadBytes(folder.Path("in.png")));
	// Drawn back: the original on the left, the doubled copy beside it.
	EXPECT_EQ(Identify(folder.Path("drawn.png")), "90 40");
	ExpectPixels(folder, {
		{ "drawn.png", 5, 5, VColor::FromRGB(0xFF0000) },
		{ "drawn.png", 20, 5, VColor::FromRGB(0x0000FF) },
		{ "drawn.png", 40, 30, VColor::FromRGB(0xFF0000) },
		{ "drawn.png", 80, 30, VColor::FromRGB(0x0000FF) },
	});
}

// Static pictures of stored forms: "PICT" chunks with and without a picture, "SPIC" chunks,
// older records, records, scaling, properties and drawing.

#include "../../database/application/FormFakes.h"
#include "../../support/CatalogHostDatabase.h"

#include "forms/context/VFormContext.h"
#include "forms/layout/ImageObject.h"
#include "forms/layout/VLayoutDocument.h"
#include "forms/objects/VFormObject.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VGraphicContext.h"
#include "resources/VQzPictureProxy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Returns two bytes, high byte first when inBig is set and low byte first otherwise: 12 becomes 00
// 0C or 0C 00. The braces build the string from a list of two characters, so a zero byte counts as
// data and does not end the string.
std::string PictureWord(int16_t inValue, bool inBig)
{
	// Going through the unsigned type keeps copies of the sign bit out of the shift below when a
	// coordinate is negative.
	uint16_t v = uint16_t(inValue);
	return inBig ? std::string{ char(v >> 8), char(v & 0xFF) } : std::string{ char(v & 0xFF), char(v >> 8) };
}

// Emits the four bytes by shifting: in big order the shifts run 24, 16, 8, 0, in little order 0,
// 8, 16, 24. So 500 (0x1F4) becomes 00 00 01 F4 or F4 01 00 00.
std::string PictureLong(uint32_t inValue, bool inBig)
{
	std::string out;
	for (int i = 0; i < 4; ++i)
		out.push_back(char((inValue >> (inBig ? 8 * (3 - i) : 8 * i)) & 0xFF));
	return out;
}

// Builds a chunk as ID, length and data. The length counts the data alone, without the pad byte: 5
// bytes of data are announced as 5 but fill 8 + 5 + 1 = 14 bytes. inCode needs at least four
// characters.
std::string PictureChunk(const char* inCode, const std::string& inData, bool inBig)
{
	std::string id(inCode, 4);
	// The ID is a number too, so little order stores it reversed: "PICT" is written as "TCIP".
	std::string out = (inBig ? id : std::string(id.rbegin(), id.rend())) + PictureLong(uint32_t(inData.size()), inBig) + inData;
	if (inData.size() & 1)
		out.push_back('\0');
	return out;
}

// Wraps object chunks in a form with pages 0 and 1. The objects stand between the two PAGE chunks,
// and the tests find them on page 1, so a PAGE chunk comes after the objects of its page.
std::string PictureForm(const std::vector<std::string>& inObjects, bool inBig)
{
	std::string data = inBig ? "LAYO" : "OYAL";
	// The length given for the last two bytes is needed, since the constructor without it would
	// stop at the zero byte and leave the chunk one byte short.
	data += PictureChunk("Vers", PictureWord(6, inBig) + PictureLong(0, inBig) + std::string("\x0F\x00", 2), inBig);
	data += PictureChunk("PAG#", PictureWord(1, inBig), inBig) + PictureChunk("PAGE", PictureWord(0, inBig), inBig);
	for (const std::string& object : inObjects)
		data += object;
	return PictureChunk("FORM", data + PictureChunk("PAGE", PictureWord(1, inBig), inBig), inBig);
}

// Keeps the order top, left, bottom, right, which is also the order of the MacRect values the
// tests compare with. It is not x before y.
std::string PictureRect(int16_t inTop, int16_t inLeft, int16_t inBottom, int16_t inRight, bool inBig)
{
	return PictureWord(inTop, inBig) + PictureWord(inLeft, inBig) + PictureWord(inBottom, inBig) + PictureWord(inRight, inBig);
}

// After the name: transparent, layout flags, display, painter, border, level, 3 layout bytes, option.
std::string PictureTail(const std::string& inName, bool inBig)
{
	// Explicit lengths keep the zero bytes. The values differ from one another so that a member
	// read at the wrong offset shows up: transparent 1, flags 4, display 2, border 1, level 3,
	// option 5. The name's length takes one byte, so names must stay below 256 characters.
	return std::string(1, char(inName.size())) + inName + std::string("\x01\x04\x02", 3) + PictureLong(0, inBig) + PictureWord(1, inBig) + std::string("\x03\x00\x00\x00\x05", 5);
}

// A fixture that cannot be opened gives an empty string and no error, which is why the round trip
// test first asserts that the result is not empty.
std::string DotPNG()
{
	std::ifstream in(QZ_FIXTURES_DIR "/web/tags/WebFolder/dot.png", std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), {});
}

// Owns a MemHandle holding the given bytes for the length of a scope. Pass it by reference,
// because a copy would dispose of the same handle again.
struct PictureData {
	explicit PictureData(const std::string& inBytes) : fHandle(NewMemHandle(int32_t(inBytes.size())))
	{
		std::memcpy(*fHandle, inBytes.data(), inBytes.size());
	}
	~PictureData() { DisposeMemHandle(fHandle); }
	// Asks the handle for its present size, so it also works after a writer has filled a handle
	// that started empty.
	std::string Bytes() const { return std::string(*fHandle, size_t(GetMemHandleSize(fHandle))); }
	MemHandle fHandle;
};

// The parameter is the byte order of the hand-built input: true is big, false is little.
class PictureChunkOrders : public ::testing::TestWithParam<bool> {};

TEST_P(PictureChunkOrders, PicturesAndLibraryPicturesRoundTrip)
{
	const bool big = GetParam();
	const std::string png = DotPNG();
	ASSERT_FALSE(png.empty());
	PictureData data(PictureForm({ PictureChunk("PICT", PictureRect(10, 10, 40, 50, big) + PictureLong(uint32_t(png.size()), big) + png + PictureTail("Logo", big), big),
									 PictureChunk("PICT", PictureRect(0, 0, 9, 9, big) + PictureLong(0, big) + PictureTail("", big), big),
									 PictureChunk("SPIC", PictureRect(50, 10, 90, 50, big) + PictureWord(12, big) + std::string("\x04Star", 5) + PictureTail("Lib", big), big) },
		big));
	VLayoutDocument document(nullptr, 0);
	ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
	const auto& page = document.GetPageList()->GetPage(1);
	ASSERT_EQ(page.size(), 3u);
	const auto& logo = dynamic_cast<const ImageObject&>(*page[0]);
	EXPECT_EQ(logo.GetName().ToUTF8(), "Logo");
	EXPECT_EQ(logo.GetPicture().GetDataSize(), png.size());
	EXPECT_TRUE(logo.IsTransparent());
	EXPECT_EQ(logo.GetResizingOptions(), 4);
	EXPECT_EQ(logo.GetDisplayByte(), 2);
	EXPECT_EQ(logo.GetLayer(), 3);
	// Property 527 gives back the option, the last byte of the tail. Reading 5 here shows that the
	// members before it took up the right number of bytes.
	VLayoutPropertyValue option;
	logo.GetProperty(527, option);
	EXPECT_EQ(option.fLong, 5);
	// A count of 0: no picture, the optional members still read.
	const auto& empty = dynamic_cast<const ImageObject&>(*page[1]);
	EXPECT_TRUE(empty.GetPicture().IsEmpty());
	// The stored name is empty, so the object is expected to have been given a name of its own.
	EXPECT_EQ(empty.GetName().ToUTF8(), "Picture1");
	EXPECT_EQ(empty.GetDisplayByte(), 2);
	const auto& library = dynamic_cast<const LibraryImageObject&>(*page[2]);
	int16_t number = 0;
	VString name;
	ASSERT_TRUE(library.GetLibraryReference(number, name));
	EXPECT_EQ(number, 12);
	EXPECT_EQ(name.ToUTF8(), "Star");
	// Property 354 joins the library name and number into one text, name first.
	VLayoutPropertyValue designation;
	library.GetProperty(354, designation);
	EXPECT_EQ(designation.fString.ToUTF8(), "Star/12");

	// Starts as an empty handle that the document fills. The two writings are compared with each
	// other and not with the hand-built input, so the check is the same for both input orders.
	PictureData written("");
	ASSERT_TRUE(document.WriteLayoutIFF(written.fHandle, true)) << document.GetLastError();
	VLayoutDocument second(nullptr, 0);
	ASSERT_TRUE(second.ReadFormData(written.fHandle, -1));
	EXPECT_TRUE(dynamic_cast<const ImageObject&>(*second.GetPageList()->GetPage(1)[0]).GetPicture().HasSameData(logo.GetPicture()));
	PictureData again("");
	ASSERT_TRUE(second.WriteLayoutIFF(again.fHandle, true));
	EXPECT_EQ(again.Bytes(), written.Bytes());

	MemHandle form = nullptr;
	ASSERT_TRUE(second.BuildRuntimeFormRecord(written.fHandle, form));
	const ObjectDescriptionRecord* first = GetObjectRecord(GetFormPage(form, 1)->fFirst);
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(first->fHeader.fKind, kRecordKindStaticPicture);
	ASSERT_NE(first->fParts->GetPicture(), nullptr);
	EXPECT_TRUE(first->fParts->GetPicture()->GetPicture().HasSameData(logo.GetPicture()));
	// The display byte 2 of the chunk reappears in the run-time record as its picture format.
	EXPECT_EQ(first->fPictureFormat, 2);
	EXPECT_EQ(GetObjectRecord(GetFormPage(form, 1)->fLast)->fHeader.fKind, kRecordKindLibraryPicture);
	// The records looked at above live in this form, so it is disposed of last.
	DisposeFormHeaderRecord(form);
}

// A library picture of the host database's picture library: drawn in the form picture, carried
// by its run-time record (compiled from the chunk and built by the object) and drawn by the
// running form; a number the library lacks draws the placeholder and carries no picture.
TEST(PictureObjects, LibraryPicturesShowTheLibrarysPicture)
{
	qztest::CatalogHostDatabase host("library_pictures");
	ASSERT_NO_FATAL_FAILURE(host.Open());
	formtest::MenusWithPictures menus;
	// Declared after menus and so destroyed before it, while the services it was given still
	// exist.
	StServiceInstaller<IMenuServices> installed(MenuServicesSlot(), &menus);
	// A red 2 x 2 PNG, number 101 in the library.
	static const char kRed[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x02\0\0\0\x02\x01\x03\0\0\0\x48\x78\x9f\x67\0\0\0\x03PLTE\xff\0\0\x19\xe2\x09\x37\0\0\0\x0cIDAT\x08\xd7\x63\x60\x60\x60\0\0\0\x04\0\x01\x27\x34\x27\x0a\0\0\0\0IEND\xae\x42\x60\x82";
	// The PNG contains zero bytes, so its length must come from the array. The 1 taken off is the
	// terminator the compiler adds.
	const std::string red(kRed, sizeof(kRed) - 1);
	// The picture is stored between locking and unlocking the library for design. The number 101
	// it gets is the one the first SPIC chunk below refers to.
	ASSERT_TRUE(menus.fLibrary.LockForDesign());
	ASSERT_EQ(menus.fLibrary.StorePicture(std::vector<uBYTE>(red.begin(), red.end())), 101);
	menus.fLibrary.UnlockForDesign();

	for (const bool big : { false, true }) {
		SCOPED_TRACE(big ? "big" : "little");
		PictureData data(PictureForm({ PictureChunk("SPIC", PictureRect(10, 10, 40, 50, big) + PictureWord(101, big) + std::string("\x05Stars", 6) + PictureTail("Lib", big), big),
										 PictureChunk("SPIC", PictureRect(50, 10, 80, 50, big) + PictureWord(7, big) + std::string("\x04Gone", 5) + PictureTail("Gone", big), big) },
			big));
		VLayoutDocument document(nullptr, 0);
		ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
		const auto& page = document.GetPageList()->GetPage(1);
		ASSERT_EQ(page.size(), 2u);
		const auto& library = dynamic_cast<const LibraryImageObject&>(*page[0]);
		const auto& missing = dynamic_cast<const LibraryImageObject&>(*page[1]);

		VRecordingGraphicContext context;
		library.Draw(context, 0, 0);
		ASSERT_EQ(context.GetCalls().size(), 1u);
		EXPECT_EQ(context.GetCalls()[0].fOperation, "DrawImage");
		// The context goes on adding to its list, so it is cleared before the next drawing is
		// examined.
		context.ClearCalls();
		missing.Draw(context, 0, 0);
		std::vector<std::string> operations;
		for (const auto& call : context.GetCalls())
			operations.push_back(call.fOperation);
		// The placeholder is filled first and framed second; the other order would paint over the
		// frame.
		EXPECT_EQ(operations, (std::vector<std::string>{ "FillRect", "FrameRect" }));

		// The form picture: red inside the library picture, white inside the placeholder.
		VRefPtr<VImage> picture = document.RenderPicture(false, 1, true, true, nullptr, 0);
		ASSERT_TRUE(picture);
		// Both points are the centres of their rectangles, away from the frames: x is (10 + 50) /
		// 2 = 30, and y is (10 + 40) / 2 = 25 for the first and (50 + 80) / 2 = 65 for the second.
		EXPECT_EQ(picture->GetPixel(30, 25).ToText(), "#ff0000");
		EXPECT_EQ(picture->GetPixel(30, 65).ToText(), "#ffffff");

		// Compiled from the chunks and built by the objects, the records carry the picture.
		MemHandle form = nullptr;
		ASSERT_TRUE(document.BuildRuntimeFormRecord(data.fHandle, form));
		const ObjectDescriptionRecord* compiled = GetObjectRecord(GetFormPage(form, 1)->fFirst);
		ASSERT_NE(compiled, nullptr);
		EXPECT_EQ(compiled->fHeader.fKind, kRecordKindLibraryPicture);
		ASSERT_NE(compiled->fParts->GetPicture(), nullptr);
		EXPECT_EQ(compiled->fParts->GetPicture()->GetPicture().GetDataSize(), red.size());
		const ObjectDescriptionRecord* compiledMissing = GetObjectRecord(GetFormPage(form, 1)->fLast);
		ASSERT_NE(compiledMissing, nullptr);
		EXPECT_EQ(compiledMissing->fParts->GetPicture(), nullptr);
		// This record is separate from the form's and has its own dispose call.
		MemHandle built = library.BuildRuntimeObject();
		ASSERT_NE(GetObjectRecord(built), nullptr);
		EXPECT_EQ(GetObjectRecord(built)->fHeader.fKind, kRecordKindLibraryPicture);
		ASSERT_NE(GetObjectRecord(built)->fParts->GetPicture(), nullptr);
		EXPECT_EQ(GetObjectRecord(built)->fParts->GetPicture()->GetPicture().GetDataSize(), red.size());
		DisposeDescriptionRecord(built);

		// The running form's object is a static picture drawing the library's picture.
		VFormContext running{ nullptr, nullptr, nullptr, false };
		std::unique_ptr<VFormObject> object = MakeFormObject(&running, GetFormPage(form, 1)->fFirst, 1, nullptr);
		ASSERT_NE(object, nullptr);
		EXPECT_STREQ(object->GetClassName(), "VFromObject_StaticPicture");
		context.ClearCalls();
		object->Draw(context, 0);
		ASSERT_FALSE(context.GetCalls().empty());
		EXPECT_EQ(context.GetCalls()[0].fOperation, "DrawImage");
		// The object was made from a record inside the form, so it has to go before the form does.
		object.reset();
		DisposeFormHeaderRecord(form);
	}
}

// The generator turns the parameter into the test name's ending, Big or Little, so a failure tells
// which byte order broke.
INSTANTIATE_TEST_SUITE_P(ByteOrders, PictureChunkOrders, ::testing::Values(false, true), [](const auto& inInfo) { return inInfo.param ? std::string("Big") : std::string("Little"); });

TEST(PictureObjects, OlderRecordsScalingAndDrawing)
{
	ImageObject image(*FindLayoutObjectKind(MakeIFFID("PICT")));
	const std::string png = DotPNG();
	std::string record = PictureRect(20, 40, 30, 60, false) + PictureLong(uint32_t(png.size()), false) + png;
	if (png.size() & 1)
		record.push_back('\0');
	const auto* bytes = reinterpret_cast<const uint8_t*>(record.data());
	// Fewer bytes than the fixed part give back the size needed: 8 for the rectangle and 4 for the
	// picture's length make 12.
	EXPECT_EQ(image.ReadBinary(bytes, 11), 12);
	// Two bytes are cut because the last one may be only padding. With two gone the picture itself
	// is short whether its length is odd or even, and the result is -1.
	EXPECT_EQ(image.ReadBinary(bytes, int32_t(record.size()) - 2), -1);
	// On success the result is the number of bytes used, the pad byte included.
	EXPECT_EQ(image.ReadBinary(bytes, int32_t(record.size())), int32_t(record.size()));
	EXPECT_EQ(image.GetRect(), (MacRect{ 20, 40, 30, 60 }));
	EXPECT_EQ(image.GetPicture().GetDataSize(), png.size());

	// Without the whole flag only the top-left corner scales.
	image.ScaleBy(50, false);
	// The corner goes from 20, 40 to 10, 20 while the height of 10 and the width of 20 stay, so
	// bottom and right become 20 and 40.
	EXPECT_EQ(image.GetRect(), (MacRect{ 10, 20, 20, 40 }));
	image.ScaleBy(50, true);
	EXPECT_EQ(image.GetRect(), (MacRect{ 5, 10, 10, 20 }));

	VRecordingGraphicContext context;
	image.Draw(context, 0, 0);
	ASSERT_EQ(context.GetCalls().size(), 1u);
	EXPECT_EQ(context.GetCalls()[0].fOperation, "DrawImage");
	context.ClearCalls();
	ImageObject none(*FindLayoutObjectKind(MakeIFFID("PICT")));
	none.SetRect({ 0, 0, 10, 10 });
	none.Draw(context, 0, 0);
	// Unlike a library picture whose number is not found, a static picture without data draws no
	// placeholder.
	EXPECT_TRUE(context.GetCalls().empty());

	// Both start as false, so a true refresh afterwards can only come from SetProperty.
	bool relayout = false, refresh = false;
	// Choice 3 ends up as display byte 2, one less than the choice.
	VLayoutPropertyValue scaled = VLayoutPropertyValue::Choice(3);
	ASSERT_TRUE(none.SetProperty(350, scaled, relayout, refresh));
	EXPECT_TRUE(refresh);
	EXPECT_EQ(none.GetDisplayByte(), 2);
	VLayoutPropertyValue transparent = VLayoutPropertyValue::Long(1);
	ASSERT_TRUE(none.SetProperty(227, transparent, relayout, refresh));
	EXPECT_TRUE(none.IsTransparent());
}

} // namespace

// SVG pictures: recognised by their root element, decoded at their own size, drawn as vectors
// at any scale (and into PDF), never written, and reaching nothing outside the document.

#include "platform/base/VErrorContext.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPicture.h"
#include "platform/paint/VPictureCodec.h"

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

using namespace ulmo;

namespace {

// Returns the shared codec by reference, so the tests below can compare its address with what the
// factory finds.
const VPictureCodec& SVG()
{
	return VPictureCodec::GetSVGCodec();
}

// A red square on the left half, a blue disc on the right; a black bar 1 wide at x 10.
const std::string kDrawing = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- made by hand -->\n"
							 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\">"
							 "<rect x=\"0\" y=\"0\" width=\"20\" height=\"20\" fill=\"#ff0000\"/>"
							 "<rect x=\"10\" y=\"0\" width=\"1\" height=\"20\" fill=\"#000000\"/>"
							 "<circle cx=\"30\" cy=\"10\" r=\"8\" fill=\"#0000ff\"/></svg>";

// Decodes with an error context installed for this call only, since many callers expect a failure.
// The length goes along with the data, so an empty string is passed as zero bytes.
VError Decode(const std::string& inText, VRefPtr<VImage>& outImage)
{
	StErrorContextInstaller errors(false);
	return SVG().Decode(inText.data(), inText.size(), outImage);
}

// Packs a pixel as 0xRRGGBB, so red 255 alone gives 0xFF0000. Alpha is left out; checks for
// transparency must use GetPixel.
uLONG RGBAt(const VImage& inImage, sLONG inX, sLONG inY)
{
	const VColor color = inImage.GetPixel(inX, inY);
	return uLONG(color.fRed) << 16 | uLONG(color.fGreen) << 8 | color.fBlue;
}

} // namespace

TEST(SVGPictureTest, TheRootElementMakesTheSignature)
{
	struct Row {
		std::string fText;
		bool fSVG;
	};
	// Whatever may come before the root is skipped: a byte order mark, blanks, the XML
	// declaration, comments and a DOCTYPE, even one whose bracketed part holds a ">" of its own. A
	// namespace prefix is accepted. The name must match whole and belong to the root, so "svgx",
	// an svg inside html and one inside a comment all fail.
	const Row rows[] = {
		{ "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", true },
		{ "\xEF\xBB\xBF  \n<?xml version=\"1.0\"?><!-- c --><!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"x.dtd\"><svg>", true },
		{ "<!DOCTYPE svg [ <!ENTITY a \"b\"> ]>\n<svg width=\"1\">", true },
		{ "<s:svg xmlns:s=\"http://www.w3.org/2000/svg\">", true },
		{ "<?xml version=\"1.0\"?><html><svg/></html>", false },
		{ "<svgx/>", false },
		{ "<!-- <svg> -->", false },
		{ "svg", false },
		{ "", false },
	};
	for (const Row& row : rows) {
		EXPECT_EQ(SVG().ValidateData(row.fText.data(), row.fText.size()), row.fSVG) << row.fText;
		// The factory has to agree with the codec. For the false rows it may return null or
		// another codec, but not this one.
		EXPECT_EQ(VPictureCodecFactory::RetainDecoder(row.fText.data(), row.fText.size()) == &SVG(), row.fSVG) << row.fText;
	}
	// The extension is found with its leading dot and in upper case.
	EXPECT_EQ(VPictureCodecFactory::RetainDecoderForExtension(".SVG"), &SVG());
	// The codec is found as an encoder too, although its Encode fails; the next test shows what
	// that leaves possible.
	EXPECT_EQ(VPictureCodecFactory::RetainEncoderByIdentifier("image/svg+xml"), &SVG());
}

TEST(SVGPictureTest, DecodedAtItsOwnSizeAndNeverWritten)
{
	VRefPtr<VImage> image;
	ASSERT_EQ(Decode(kDrawing, image), VE_OK);
	ASSERT_EQ(image->GetWidth(), 40);
	ASSERT_EQ(image->GetHeight(), 20);
	// The samples follow the drawing: x 5 is in the red half, x 10 is the one column of the bar,
	// and (30, 10) is the centre of the disc.
	EXPECT_EQ(RGBAt(*image, 5, 5), 0xFF0000u);
	EXPECT_EQ(RGBAt(*image, 10, 5), 0x000000u);
	EXPECT_EQ(RGBAt(*image, 30, 10), 0x0000FFu);
	// The disc has its centre at x 30 and radius 8, so it ends at x 38. Nothing covers (39, 0),
	// and the pixel stays transparent instead of turning white.
	EXPECT_EQ(image->GetPixel(39, 0).fAlpha, 0);
	// A view box alone gives the size.
	const std::string boxed = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 12 7\"><rect width=\"12\" height=\"7\"/></svg>";
	sLONG width = 0, height = 0;
	ASSERT_EQ(SVG().ReadDimensions(boxed.data(), boxed.size(), width, height), VE_OK);
	EXPECT_EQ(width, 12);
	EXPECT_EQ(height, 7);
	StErrorContextInstaller errors(false);
	std::vector<uBYTE> bytes;
	EXPECT_EQ(SVG().Encode(*image, bytes), VE_PICTURE_CANNOT_ENCODE);
	EXPECT_TRUE(bytes.empty());
	// A picture of SVG data keeps its bytes when asked for SVG; converting it makes PNG.
	VPicture picture;
	picture.EncapsulateBlob(kDrawing.data(), kDrawing.size());
	// Encode has just refused this format, so the picture must hand back the bytes it was given.
	// The comparison covers the XML comment too, which a rewritten document could lose.
	ASSERT_EQ(picture.EncodeWith(SVG(), bytes), VE_OK);
	EXPECT_EQ(std::string(bytes.begin(), bytes.end()), kDrawing);
	// The vector still holds the SVG text here. The PNG check looks at its start, so EncodeWith
	// must replace the contents and not append to them.
	ASSERT_EQ(picture.EncodeWith(VPictureCodec::GetPNGCodec(), bytes), VE_OK);
	EXPECT_TRUE(VPictureCodec::GetPNGCodec().ValidateData(bytes.data(), bytes.size()));
}

TEST(SVGPictureTest, DamagedHugeOrSizelessDocumentsAreErrors)
{
	struct Row {
		std::string fText;
		VError fError;
	};
	// The rows separate the kinds of failure. Text cut off inside a tag, no size at all and a zero
	// width are bad data; no bytes at all count as truncated. 40000 by 10 is only 400,000 pixels
	// and is refused for its width, while 20000 by 20000 asks for 400 million pixels.
	const Row rows[] = {
		{ "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><rect", VE_PICTURE_BAD_DATA },
		{ "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"5\" height=\"5\"/></svg>", VE_PICTURE_BAD_DATA },
		{ "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40000\" height=\"10\"/>", VE_PICTURE_TOO_LARGE },
		{ "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20000\" height=\"20000\"/>", VE_PICTURE_TOO_LARGE },
		{ "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"0\" height=\"10\"/>", VE_PICTURE_BAD_DATA },
		{ "", VE_PICTURE_TRUNCATED },
	};
	for (const Row& row : rows) {
		VRefPtr<VImage> image;
		EXPECT_EQ(Decode(row.fText, image), row.fError) << row.fText;
		// A failed decode must leave the caller's reference null, with no partly drawn image in
		// it.
		EXPECT_FALSE(image) << row.fText;
	}
	// Past the size read at all.
	std::string big = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1\" height=\"1\"><!--";
	// The padding is 33 * 1024 * 1024 = 34,603,008 spaces inside a comment. The picture itself is
	// a plain 1 by 1, so only the length of the text can cause the refusal.
	big.append(33 * 1024 * 1024, ' ');
	big += "--></svg>";
	VRefPtr<VImage> image;
	EXPECT_EQ(Decode(big, image), VE_PICTURE_TOO_LARGE);
}

TEST(SVGPictureTest, NothingOutsideTheDocumentIsRead)
{
	qztest::TempFolder folder("qz-svg");
	const std::string png = (folder.GetPath() / "lime.png").string();
	// Needs ImageMagick's convert. The status is asserted because without the file the images
	// below would stay blank for the wrong reason.
	ASSERT_EQ(qztest::RunCommand("convert -size 10x10 xc:lime " + png).fStatus, 0);
	const std::string secret = (folder.GetPath() / "secret.txt").string();
	// The temporary stream is closed at the end of this statement, so the text is on disk before
	// anything is decoded.
	std::ofstream(secret) << "SECRET";
	// Images by absolute path, by file URL and by a name relative to the working folder.
	const std::string images = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"30\" height=\"10\">"
							   "<image x=\"0\" width=\"10\" height=\"10\" xlink:href=\"" + png + "\"/>"
							   "<image x=\"10\" width=\"10\" height=\"10\" href=\"file://" + png + "\"/>"
							   "<image x=\"20\" width=\"10\" height=\"10\" href=\"lime.png\"/></svg>";
	// The working folder belongs to the whole process. It is changed so that the bare name
	// "lime.png" would resolve, and put back before the assertion, which could otherwise return
	// with later tests left in a folder about to go.
	const std::filesystem::path previous = std::filesystem::current_path();
	std::filesystem::current_path(folder.GetPath());
	VRefPtr<VImage> image;
	const VError error = Decode(images, image);
	std::filesystem::current_path(previous);
	ASSERT_EQ(error, VE_OK);
	// These are the middles of the three images, each 10 wide. One that had been loaded would be
	// opaque lime; the decode itself succeeds without them.
	for (sLONG x : { 5, 15, 25 })
		EXPECT_EQ(image->GetPixel(x, 5).fAlpha, 0) << x;
	// An external entity is never expanded: the document is refused or draws without it.
	const std::string entity = "<?xml version=\"1.0\"?><!DOCTYPE svg [ <!ENTITY s SYSTEM \"file://" + secret + "\"> ]>"
							   "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"40\"><text x=\"0\" y=\"30\" font-size=\"30\">&s;</text></svg>";
	// Drops the picture of the previous decode, so the scan below can only see this document's.
	image = nullptr;
	// Both outcomes pass. If the document is accepted, no pixel of the 200 by 40 area may have
	// ink, as any text drawn would come from the entity.
	if (Decode(entity, image) == VE_OK) {
		bool inked = false;
		for (sLONG y = 0; y < 40 && !inked; ++y)
			for (sLONG x = 0; x < 200 && !inked; ++x)
				inked = image->GetPixel(x, y).fAlpha != 0;
		EXPECT_FALSE(inked);
	}
}

TEST(SVGPictureTest, DrawnAsVectorsAtAnyScaleAndIntoPDF)
{
	VPicture picture;
	picture.EncapsulateBlob(kDrawing.data(), kDrawing.size());
	// Ten times larger, the bar's edges stay sharp: an image scaled up would blur them.
	VRefPtr<VImage> canvas = VImage::CreateFilled(400, 200, VColor::FromRGB(0xFFFFFF));
	{
		VImageGraphicContext context(*canvas);
		ASSERT_TRUE(context.DrawPicture(picture, { 0, 0, 400, 200 }));
	}
	// At ten times the size the bar covers x 100 up to but not including 110. The pixels on both
	// sides of each edge have their pure colours, which holds only if the shapes are drawn at the
	// final scale.
	EXPECT_EQ(RGBAt(*canvas, 99, 100), 0xFF0000u);
	EXPECT_EQ(RGBAt(*canvas, 100, 100), 0x000000u);
	EXPECT_EQ(RGBAt(*canvas, 109, 100), 0x000000u);
	EXPECT_EQ(RGBAt(*canvas, 110, 100), 0xFF0000u);
	EXPECT_EQ(RGBAt(*canvas, 300, 100), 0x0000FFu);
	// The disc now ends at x 380, so the canvas's own white shows here.
	EXPECT_EQ(RGBAt(*canvas, 390, 5), 0xFFFFFFu);
	// With white made transparent the image is drawn, scaled.
	VRefPtr<VImage> blurred = VImage::CreateFilled(400, 200, VColor::FromRGB(0xFFFFFF));
	{
		VImageGraphicContext context(*blurred);
		ASSERT_TRUE(context.DrawPicture(picture, { 0, 0, 400, 200 }, true));
	}
	// Scaling the 40 by 20 image mixes the bar's black into its neighbours, so the last red column
	// before the bar is no longer pure red.
	EXPECT_NE(RGBAt(*blurred, 99, 100), 0xFF0000u);
	// Printed, the page holds the drawing's shapes and no image.
	qztest::TempFolder folder("qz-svg-pdf");
	const std::string pdf = (folder.GetPath() / "page.pdf").string();
	{
		VPDFGraphicContext page(VString(pdf.c_str()), 400, 200);
		ASSERT_TRUE(page.IsValid());
		ASSERT_TRUE(page.DrawPicture(picture, { 0, 0, 400, 200 }));
		// The page must be closed before the tool below reads the file.
		ASSERT_EQ(page.Close(), VE_OK);
	}
	// pdfimages, from Poppler, lists one line per image under its header. A drawing put in as
	// pixels would add a third line.
	qztest::CommandResult images = qztest::RunCommand("pdfimages -list " + pdf);
	ASSERT_EQ(images.fStatus, 0) << images.fOutput;
	EXPECT_EQ(std::count(images.fOutput.begin(), images.fOutput.end(), '\n'), 2) << images.fOutput; // the header's two lines
}

// qzapp oldpaint as a user runs it: the calls a script makes, and the files it writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#ifndef QZ_QZAPP_PATH
#error "QZ_QZAPP_PATH names the qzapp the tests run"
#endif

namespace {

// Runs the built program through a shell and judges it by exit status, printed text and written
// files. The folder carries the process id, so test processes running side by side keep their
// files apart, and it is removed after each test.
class OldPaintToolTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		fFolder = std::filesystem::temp_directory_path() / ("oldpaint-" + std::to_string(::getpid()));
		std::filesystem::create_directories(fFolder);
	}
	void TearDown() override { std::filesystem::remove_all(fFolder); }

	// Standard output of qzapp oldpaint on the script; the exit status in outStatus.
	std::string Run(const std::string& inScript, const std::string& inOutput, const char* inOptions, int& outStatus)
	{
		const std::filesystem::path script = fFolder / "script.json";
		// The stream is a temporary, closed at the end of this statement, so the script is fully
		// on disk before the program starts.
		std::ofstream(script) << inScript;
		// Error output is joined to standard output so that the tests can search the messages too.
		const std::string command = std::string(QZ_QZAPP_PATH) + " oldpaint " + script.string() + " " + (fFolder / inOutput).string() + " " + inOptions + " 2>&1";
		FILE* pipe = popen(command.c_str(), "r");
		std::string output;
		char buffer[4096];
		// Reads to the end before pclose, since a program with a full pipe would wait for a reader
		// and never exit.
		for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
			output.append(buffer, n);
		outStatus = WEXITSTATUS(pclose(pipe));
		return output;
	}
	std::string Contents(const std::string& inName) const
	{
		std::ifstream file(fFolder / inName, std::ios::binary);
		std::stringstream text;
		text << file.rdbuf();
		return text.str();
	}

	std::filesystem::path fFolder;
};

} // namespace

TEST_F(OldPaintToolTest, CallsShowTheMappedShapes)
{
	int status = -1;
	const std::string calls = Run(R"([["PushOrigin",5,5],["FillRect",10,10,20,20],["FrameRect",10,10,20,20],["ClipToRect",10,10,20,20],["FillPolygon",0,0,9,9]])", "out.png", "--calls", status);
	ASSERT_EQ(status, 0) << calls;
	// The pushed origin moves 10 to 15, and 20 more reaches 35. One of the two rectangles is
	// passed with 36, one further, and the other with 35.
	EXPECT_NE(calls.find(R"({"call":"Rectangle","args":[15,15,36,36]})"), std::string::npos) << calls;
	EXPECT_NE(calls.find(R"({"call":"Rectangle","args":[15,15,35,35]})"), std::string::npos) << calls;
	EXPECT_NE(calls.find(R"({"call":"IntersectClipRect","args":[15,15,35,35]})"), std::string::npos) << calls;
	// Four numbers are only two vertices, too few for an area, so no polygon call is made.
	EXPECT_EQ(calls.find("Polygon"), std::string::npos) << calls;
	// A PNG file starts with one non-text byte followed by these three letters.
	EXPECT_EQ(Contents("out.png").substr(1, 3), "PNG");
}

TEST_F(OldPaintToolTest, LookPartsDrawThroughThePaintersLook)
{
	// A drop-down's field over its rectangle and its arrow button at (92, 22), 16 x 16, with its text.
	int status = -1;
	const std::string calls = Run(R"([["DrawLookPart",32,0,10,20,100,20,"Item"]])", "out.png", "--calls", status);
	ASSERT_EQ(status, 0) << calls;
	// Right and bottom are passed one further: 10 + 100 + 1 = 111 and 20 + 20 + 1 = 41. Likewise
	// the button gives 92 + 16 + 1 = 109 and 22 + 16 + 1 = 39.
	EXPECT_NE(calls.find(R"({"call":"Rectangle","args":[10,20,111,41]})"), std::string::npos) << calls;
	EXPECT_NE(calls.find(R"({"call":"Rectangle","args":[92,22,109,39]})"), std::string::npos) << calls;
	EXPECT_NE(calls.find(R"("text":"Item")"), std::string::npos) << calls;
	const std::string wrong = Run(R"([["DrawLookPart",32,0,10]])", "out.png", "", status);
	EXPECT_EQ(status, 1);
	EXPECT_NE(wrong.find("DrawLookPart takes part, state"), std::string::npos) << wrong;
}

TEST_F(OldPaintToolTest, PrinterPagesGoToOnePDF)
{
	int status = -1;
	const std::string output = Run(R"({"width":200,"height":100,"ops":[["FillRect",1,1,5,5],["NewPage"],["FrameOval",1,1,50,50],["NewPage"],["DrawLine",0,0,9,9]]})", "out.pdf", "", status);
	ASSERT_EQ(status, 0) << output;
	const std::string pdf = Contents("out.pdf");
	EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
	// The page tree of a PDF holds its number of pages; two NewPage operations make three.
	EXPECT_NE(pdf.find("/Count 3"), std::string::npos);
}

TEST_F(OldPaintToolTest, ScriptErrorsAreReported)
{
	const struct {
		const char* script;
		const char* message;
	} kCases[] = {
		{ R"([["Scribble",1]])", "unknown operation Scribble" },
		{ R"([["FillRect",1,2]])", "FillRect takes 4 arguments" },
		{ R"([["FillRect",1,2,"a",4]])", "is not a number" },
		{ R"([["FillPolygon",1,2,3]])", "x, y pairs" },
		{ R"({"ops":5})", "operations are a list" },
	};
	// Script errors end with status 1 and name the trouble; the unsupported output ending after
	// the loop gives 2, with a script that has no operation to fail.
	for (const auto& c : kCases) {
		int status = -1;
		const std::string output = Run(c.script, "out.png", "", status);
		EXPECT_EQ(status, 1) << c.script;
		EXPECT_NE(output.find(c.message), std::string::npos) << c.script << ": " << output;
	}
	int status = -1;
	Run("[]", "out.gif", "", status);
	EXPECT_EQ(status, 2);
}

// Users' tools read what the recorder writes: the metafile plays back to the off-screen
// drawing's pixels (ImageMagick's compare finds none different), its Windows metafile is
// read by libwmf's wmf2svg with the drawn shapes in the SVG, and its pixels as a PICT are
// read by identify at the script's size.
TEST_F(OldPaintToolTest, RecordedMetafilesPlayBackAndConvert)
{
	const std::string script = R"({"width":120,"height":80,"ops":[["SetFillColor","2080FF"],["SetPenSize",2],["DrawRect",10,10,50,30],)"
							   R"(["SetFillPattern",3],["FillOval",70,10,40,30],["SetFillPattern",0],["MoveTo",12,70],["DrawString","Qz"]]})";
	int status = -1;
	// Run fills in status as it works, and the comma then yields that value, so it is read only
	// after the call.
	ASSERT_EQ((Run(script, "direct.png", "", status), status), 0);
	ASSERT_EQ((Run(script, "drawing.emf", "", status), status), 0);
	ASSERT_EQ((Run(script, "drawing.wmf", "", status), status), 0);
	// An enhanced metafile header has this signature at byte 40.
	EXPECT_EQ(Contents("drawing.emf").substr(40, 4), " EMF");
	// Gives the exit status and the joined output of a command, for the tools that read the
	// written files.
	const auto shell = [&](const std::string& inCommand) {
		FILE* pipe = popen((inCommand + " 2>&1").c_str(), "r");
		std::string output;
		char buffer[4096];
		for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
			output.append(buffer, n);
		return std::make_pair(WEXITSTATUS(pclose(pipe)), output);
	};
	const std::string qzapp = std::string(QZ_QZAPP_PATH) + " oldpaint ";
	const std::string emf = (fFolder / "drawing.emf").string(), played = (fFolder / "played.png").string();
	// Here the metafile is the input in place of a script, and it is played into a PNG.
	ASSERT_EQ(shell(qzapp + emf + " " + played).first, 0);
	// These outside tools are optional: command -v succeeds only where one is installed, and its
	// check is left out otherwise.
	if (shell("command -v compare").first == 0) {
		// The AE metric prints the number of differing pixels on the error output, which the
		// helper joins in; null: discards the difference picture.
		EXPECT_EQ(shell("compare -metric AE " + (fFolder / "direct.png").string() + " " + played + " null:").second, "0");
	}
	if (shell("command -v wmf2svg").first == 0) {
		const auto converted = shell("wmf2svg -o " + (fFolder / "drawing.svg").string() + " " + (fFolder / "drawing.wmf").string());
		EXPECT_EQ(converted.first, 0) << converted.second;
		const std::string svg = Contents("drawing.svg");
		EXPECT_NE(svg.find("<rect"), std::string::npos);
		EXPECT_NE(svg.find("<ellipse"), std::string::npos);
	}
	const std::string pict = (fFolder / "drawing.pict").string();
	ASSERT_EQ(shell(qzapp + emf + " " + pict).first, 0);
	if (shell("command -v identify").first == 0) {
		EXPECT_EQ(shell("identify -format '%m %w %h' " + pict).second, "PICT 120 80");
	}
	// A metafile whose records are damaged is refused.
	std::string damaged = Contents("drawing.emf");
	// The header's size is stored at byte 4, lowest byte first, and the first record follows the
	// header. A record begins with a 4-byte type, so its size is at headerSize + 4. Setting that
	// byte to 0x7F makes the size odd, while metafile records are multiples of 4.
	const size_t headerSize = uint8_t(damaged[4]) | uint8_t(damaged[5]) << 8;
	damaged[headerSize + 4] = '\x7F'; // the first record's size
	std::ofstream(fFolder / "damaged.emf", std::ios::binary) << damaged;
	EXPECT_EQ(shell(qzapp + (fFolder / "damaged.emf").string() + " " + played).first, 1);
}

// A PICT of shapes drawn on a printer page stays shapes: played from its metafile, the PDF
// holds no image (pdfimages lists none) and shows the picture's red where its rectangle is.
TEST_F(OldPaintToolTest, PicturesPrintAsVectors)
{
	// A PICT file opens with 512 bytes that readers skip; the picture itself comes after them.
	std::string pict(512, '\0');
	// Appends a 16-bit value highest byte first, as PICT stores it: 80 becomes 00 50.
	const auto word = [&](int inValue) { pict += char(inValue >> 8), pict += char(inValue & 0xFF); };
	for (int value : { 0, 0, 0, 80, 160, 0x0011, 0x02FF, 0x0C00, -1, -1 })
		word(value);
	pict += std::string(20, '\0');
	for (int value : { 0x001A, 0xFFFF, 0, 0, 0x0031, 10, 10, 60, 90, 0x00FF })
		word(value);
	std::ofstream(fFolder / "shapes.pict", std::ios::binary) << pict;
	int status = -1;
	// The target of 160 by 80 equals the picture's own frame, so it is drawn unscaled, moved by
	// (10, 10).
	const std::string output = Run(R"({"width":200,"height":120,"ops":[["DrawPicture",")" + (fFolder / "shapes.pict").string() + R"(",10,10,160,80,1]]})", "page.pdf", "", status);
	ASSERT_EQ(status, 0) << output;
	const auto shell = [&](const std::string& inCommand) {
		FILE* pipe = popen((inCommand + " 2>&1").c_str(), "r");
		std::string text;
		char buffer[4096];
		for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
			text.append(buffer, n);
		return std::make_pair(WEXITSTATUS(pclose(pipe)), text);
	};
	// Comes after the status check, so the printing itself is tested even where the tools are
	// absent.
	if (shell("command -v pdfimages").first != 0 || shell("command -v pdftoppm").first != 0)
		GTEST_SKIP() << "poppler-utils are not installed";
	const std::string images = shell("pdfimages -list " + (fFolder / "page.pdf").string()).second;
	EXPECT_EQ(std::count(images.begin(), images.end(), '\n'), 2) << images; // the two heading lines
	// At 72 dots per inch a pixel is one point, so page positions can be sampled directly;
	// -singlefile keeps a page number out of the name page.png.
	shell("pdftoppm -r 72 -png -singlefile " + (fFolder / "page.pdf").string() + " " + (fFolder / "page").string());
	if (shell("command -v convert").first == 0) {
		// The rectangle runs from 10 to 90 across and 10 to 60 down, on the page 20 to 100 and 20
		// to 70. So (50, 40) is inside it, and (150, 40) is beside it but still within the
		// picture.
		EXPECT_EQ(shell("convert " + (fFolder / "page.png").string() + " -format '%[pixel:p{50,40}]' info:").second, "srgb(255,0,0)");
		EXPECT_EQ(shell("convert " + (fFolder / "page.png").string() + " -format '%[pixel:p{150,40}]' info:").second, "srgb(255,255,255)");
	}
}

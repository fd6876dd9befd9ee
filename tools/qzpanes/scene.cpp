/*
 * Reads a JSON scene and plays its drawing steps into a graphic context: a PDF page, an image
 * written as PNG, or a recorder whose calls are printed. LoadScene parses the file, and DrawSteps
 * walks the list and hands each step to DrawStep, which checks the step's fields before it draws.
 * A helper that finds bad input returns false and leaves a message in outWhy; the command
 * functions pass that message to Fail, which prints it and gives the exit code. The same context
 * serves a whole list, so clips, transforms and saved states carry over from step to step. Measure
 * stands apart: it needs no scene and prints the metrics of one text.
 */
#include "QzPanes.h"

#include "platform/base/VErrorContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPicture.h"
#include "platform/paint/VPictureCodec.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

using namespace ulmo;
using nlohmann::json;

namespace qzpanes {

namespace {

bool ReadRect(const json& inStep, const char* inKey, VRect& outRect, std::string& outWhy)
{
	// The key is tested first because operator[] on a const json must not be given a missing key.
	const json* value = inStep.contains(inKey) ? &inStep[inKey] : nullptr;
	// Exactly four numbers pass. [0, 0, 10] and [0, 0, 10, "20"] are both refused with the same
	// message, and outRect keeps its old value.
	if (!value || !value->is_array() || value->size() != 4 || !std::all_of(value->begin(), value->end(), [](const json& n) { return n.is_number(); })) {
		outWhy = std::string("\"") + inKey + "\" must be [left, top, right, bottom]";
		return false;
	}
	outRect = { (*value)[0].get<double>(), (*value)[1].get<double>(), (*value)[2].get<double>(), (*value)[3].get<double>() };
	return true;
}

// Writes no message of its own, since the callers know which field the point came from and word
// the error themselves.
bool ReadPoint(const json& inValue, VPoint& outPoint)
{
	if (!inValue.is_array() || inValue.size() != 2 || !inValue[0].is_number() || !inValue[1].is_number())
		return false;
	outPoint = { inValue[0].get<double>(), inValue[1].get<double>() };
	return true;
}

bool ReadColor(const json& inStep, VColor& outColor, std::string& outWhy)
{
	// A missing colour is no error: outColor keeps what the caller put there, black for a drawing
	// step and white for the page background.
	if (!inStep.contains("color"))
		return true;
	if (!inStep["color"].is_string() || !VColor::FromText(inStep["color"].get<std::string>(), outColor)) {
		outWhy = "\"color\" must be \"#rrggbb\" or \"#rrggbbaa\"";
		return false;
	}
	return true;
}

double Number(const json& inStep, const char* inKey, double inDefault)
{
	// A value of another type counts as missing, so "width": "3" on a line gives the default width
	// of 1 rather than an error.
	return inStep.contains(inKey) && inStep[inKey].is_number() ? inStep[inKey].get<double>() : inDefault;
}

bool ReadPoints(const json& inStep, std::vector<VPoint>& outPoints, std::string& outWhy)
{
	if (!inStep.contains("points") || !inStep["points"].is_array()) {
		outWhy = "\"points\" must be a list of [x, y]";
		return false;
	}
	// Points are appended as they are read, so after a failure outPoints still holds those before
	// the bad one. An empty list passes.
	for (const json& value : inStep["points"]) {
		VPoint point;
		if (!ReadPoint(value, point)) {
			outWhy = "\"points\" must be a list of [x, y]";
			return false;
		}
		outPoints.push_back(point);
	}
	return true;
}

// Picks the drawing call by "op" and returns false at the first field that is missing or
// malformed. Within a step the fields that can fail are checked before the drawing call, so a
// refused step has drawn nothing itself.
bool DrawStep(const json& inStep, VGraphicContext& inContext, const std::filesystem::path& inFolder, std::string& outWhy)
{
	if (!inStep.is_object() || !inStep.contains("op") || !inStep["op"].is_string()) {
		outWhy = "a step must be an object with \"op\"";
		return false;
	}
	const std::string op = inStep["op"].get<std::string>();
	VColor color = kBlackColor;
	// Read before the op is looked at, so a malformed "color" also fails a step that uses no
	// colour, such as "save".
	if (!ReadColor(inStep, color, outWhy))
		return false;
	VRect rect;
	if (op == "fill_rect" || op == "fill_oval") {
		if (!ReadRect(inStep, "rect", rect, outWhy))
			return false;
		inContext.SetFillColor(color);
		op == "fill_rect" ? inContext.FillRect(rect) : inContext.FillOval(rect);
	} else if (op == "frame_rect" || op == "frame_oval") {
		if (!ReadRect(inStep, "rect", rect, outWhy))
			return false;
		inContext.SetLineColor(color);
		inContext.SetLineWidth(Number(inStep, "width", 1));
		op == "frame_rect" ? inContext.FrameRect(rect) : inContext.FrameOval(rect);
	} else if (op == "line") {
		VPoint from, to;
		if (!inStep.contains("from") || !inStep.contains("to") || !ReadPoint(inStep["from"], from) || !ReadPoint(inStep["to"], to)) {
			outWhy = "a line needs \"from\" and \"to\" as [x, y]";
			return false;
		}
		inContext.SetLineColor(color);
		inContext.SetLineWidth(Number(inStep, "width", 1));
		inContext.DrawLine(from, to);
	} else if (op == "fill_polygon" || op == "frame_polygon") {
		std::vector<VPoint> points;
		if (!ReadPoints(inStep, points, outWhy))
			return false;
		if (op == "fill_polygon") {
			inContext.SetFillColor(color);
			inContext.FillPolygon(points);
		} else {
			inContext.SetLineColor(color);
			inContext.SetLineWidth(Number(inStep, "width", 1));
			// A frame is closed unless the step says "closed": false; a fill has no such choice.
			inContext.FramePolygon(points, inStep.value("closed", true));
		}
	} else if (op == "text") {
		VPoint at;
		if (!inStep.contains("at") || !ReadPoint(inStep["at"], at) || !inStep.contains("text") || !inStep["text"].is_string()) {
			outWhy = "text needs \"at\" as [x, y] and \"text\"";
			return false;
		}
		// Bold and italic are separate bits, so a step may set either, both or neither.
		uint32_t style = (inStep.value("bold", false) ? uint32_t(kFontBold) : 0u) | (inStep.value("italic", false) ? uint32_t(kFontItalic) : 0u);
		inContext.SetFont(VFont(VString(inStep.value("font", std::string("DejaVu Sans"))), Number(inStep, "size", 12), style));
		inContext.SetTextColor(color);
		inContext.DrawText(VString(inStep["text"].get<std::string>()), at);
	} else if (op == "picture") {
		if (!ReadRect(inStep, "rect", rect, outWhy))
			return false;
		if (!inStep.contains("file") || !inStep["file"].is_string()) {
			outWhy = "a picture needs \"file\"";
			return false;
		}
		// The file is taken relative to the scene's folder; joining an absolute path replaces the
		// folder altogether.
		std::ifstream in(inFolder / inStep["file"].get<std::string>(), std::ios::binary);
		std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		// The iterators read the stream buffer directly and leave the stream's state alone, so
		// this catches a file that did not open. An empty file passes here and goes on to the
		// decoding.
		if (!in.good() && !in.eof()) {
			outWhy = "cannot read " + inStep["file"].get<std::string>();
			return false;
		}
		VPicture picture;
		picture.EncapsulateBlob(bytes.data(), bytes.size());
		StErrorContextInstaller errors(false);
		if (!inContext.DrawPicture(picture, rect)) {
			outWhy = inStep["file"].get<std::string>() + ": not a picture that can be decoded";
			return false;
		}
	} else if (op == "save") {
		inContext.SaveState();
	} else if (op == "restore") {
		inContext.RestoreState();
	} else if (op == "clip") {
		if (!ReadRect(inStep, "rect", rect, outWhy))
			return false;
		inContext.ClipRect(rect);
	} else if (op == "clip_region") {
		VRegion region;
		if (!inStep.contains("rects") || !inStep["rects"].is_array()) {
			outWhy = "\"rects\" must be a list of rectangles";
			return false;
		}
		for (const json& value : inStep["rects"]) {
			// Wraps the bare rectangle in an object so that ReadRect can check it. Its message
			// therefore names "rect" and not "rects".
			json holder = { { "rect", value } };
			if (!ReadRect(holder, "rect", rect, outWhy))
				return false;
			region.Add(rect);
		}
		// The rectangles are gathered into one region and clipped once; a ClipRect call for each
		// would be a different request.
		inContext.ClipRegion(region);
	} else if (op == "translate") {
		inContext.Translate(Number(inStep, "x", 0), Number(inStep, "y", 0));
	} else if (op == "scale") {
		// The default factor is 1 here but 0 for translate and rotate, so a left-out axis or angle
		// changes nothing.
		inContext.Scale(Number(inStep, "x", 1), Number(inStep, "y", 1));
	} else if (op == "rotate") {
		inContext.Rotate(Number(inStep, "degrees", 0));
	} else {
		outWhy = "unknown op \"" + op + "\"";
		return false;
	}
	return true;
}

} // namespace

bool LoadScene(const std::string& inPath, json& outScene, std::string& outWhy)
{
	std::ifstream in(inPath);
	if (!in) {
		outWhy = "cannot open " + inPath;
		return false;
	}
	// Called without exceptions: broken JSON comes back as a discarded value, which the next test
	// turns into a message.
	outScene = json::parse(in, nullptr, false);
	if (outScene.is_discarded() || !outScene.is_object()) {
		outWhy = inPath + ": not a JSON object";
		return false;
	}
	return true;
}

bool DrawSteps(const json& inSteps, VGraphicContext& inContext, const std::filesystem::path& inFolder, std::string& outWhy)
{
	// Callers pass null when a scene or window has no "draw", and that means nothing to draw.
	if (inSteps.is_null())
		return true;
	if (!inSteps.is_array()) {
		outWhy = "\"draw\" must be a list";
		return false;
	}
	size_t index = 0;
	for (const json& step : inSteps) {
		if (!DrawStep(step, inContext, inFolder, outWhy)) {
			// Steps count from 0: when the second one has the op "foo", the message reads step 1:
			// unknown op "foo".
			outWhy = "step " + std::to_string(index) + ": " + outWhy;
			return false;
		}
		++index;
	}
	return true;
}

namespace {

bool PageSize(const json& inScene, double& outWidth, double& outHeight, std::string& outWhy)
{
	outWidth = Number(inScene, "width", 0);
	outHeight = Number(inScene, "height", 0);
	// The check uses whole pixels, while the caller gets the values as read. A width of 612.5 is
	// checked as 612, given to a PDF as 612.5 and cut to 612 for an image.
	if (!VImage::FitsLimits(sLONG8(outWidth), sLONG8(outHeight))) {
		outWhy = "\"width\" and \"height\" must give a page within the image limits";
		return false;
	}
	return true;
}

} // namespace

int Fail(const std::string& inWhy)
{
	// Errors go to stderr, which leaves stdout to the JSON lines. The return value of 1 lets a
	// command end with "return Fail(...)".
	std::fprintf(stderr, "qzpanes: %s\n", inWhy.c_str());
	return 1;
}

// argv starts after the command's name, so argv[0] is the scene and argv[1] the output.
int Render(int argc, char** argv)
{
	if (argc != 2)
		return Fail("usage: qzpanes render SCENE.json OUT.png|OUT.pdf");
	json scene;
	std::string why;
	double width = 0, height = 0;
	if (!LoadScene(argv[0], scene, why) || !PageSize(scene, width, height, why))
		return Fail(why);
	std::filesystem::path folder = std::filesystem::path(argv[0]).parent_path();
	VColor background = kWhiteColor;
	// The background is wrapped as a "color" field to reuse ReadColor; without one in the scene
	// the page is white.
	if (!ReadColor(json{ { "color", scene.value("background", std::string("#ffffff")) } }, background, why))
		return Fail("background: " + why);
	std::string out = argv[1];
	// Compared exactly, with the dot and in lower case, so "page.PNG" is refused.
	std::string extension = std::filesystem::path(out).extension().string();
	StErrorContextInstaller errors(false);
	if (extension == ".pdf") {
		VPDFGraphicContext pdf{ VString(out), width, height };
		if (!pdf.IsValid())
			return Fail("cannot write " + out);
		pdf.SetFillColor(background);
		pdf.FillRect({ 0, 0, width, height });
		if (!DrawSteps(scene.value("draw", json()), pdf, folder, why))
			return Fail(why);
		// Close gives the final result of the PDF, so success is reported only after it.
		if (pdf.Close() != VE_OK)
			return Fail("cannot write " + out);
		return 0;
	}
	if (extension != ".png")
		return Fail("the output must end in .png or .pdf");
	VRefPtr<VImage> image = VImage::Create(sLONG(width), sLONG(height));
	if (!image)
		return Fail("cannot make the page");
	image->Fill(background);
	{
		// The context lives only in this block and is gone before the image is written.
		VImageGraphicContext context(*image);
		if (!DrawSteps(scene.value("draw", json()), context, folder, why))
			return Fail(why);
	}
	if (image->WritePNGFile(VString(out)) != VE_OK)
		return Fail("cannot write " + out);
	return 0;
}

int Record(int argc, char** argv)
{
	if (argc != 1)
		return Fail("usage: qzpanes record SCENE.json");
	json scene;
	std::string why;
	if (!LoadScene(argv[0], scene, why))
		return Fail(why);
	VRecordingGraphicContext context;
	// The result is kept rather than returned at once, so the calls made before a failing step are
	// still printed ahead of the error. No page size is needed here.
	bool drawn = DrawSteps(scene.value("draw", json()), context, std::filesystem::path(argv[0]).parent_path(), why);
	for (const VDrawCall& call : context.GetCalls())
		std::printf("%s\n", call.ToJSON().c_str());
	return drawn ? 0 : Fail(why);
}

int Measure(int argc, char** argv)
{
	if (argc != 3)
		return Fail("usage: qzpanes measure FONT SIZE TEXT");
	char* end = nullptr;
	double size = std::strtod(argv[1], &end);
	// A non-zero *end means text after the number, so "12pt" fails. An empty argument gives 0 and
	// fails the next test, which is written as !(size > 0) so that a NaN fails too. 1000 itself is
	// accepted.
	if (!end || *end || !(size > 0) || size > 1000)
		return Fail("the size must be a number of points above 0");
	// A warning and not a failure: the text is still measured, and stdout still carries just the
	// JSON line.
	if (GetFontConfigurationStatus() != VE_OK)
		std::fprintf(stderr, "qzpanes: warning: the project's font configuration did not load\n");
	VFont font(VString(argv[0]), size);
	VTextMetrics metrics = font.MeasureText(VString(argv[2]));
	json out = { { "width", metrics.fWidth }, { "height", metrics.fHeight }, { "ascent", metrics.fAscent }, { "family", font.GetResolvedFamily().ToUTF8() } };
	std::printf("%s\n", out.dump().c_str());
	return 0;
}

} // namespace qzpanes

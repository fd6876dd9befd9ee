// qzapp oldpaint SCRIPT.json OUT.png|OUT.pict|OUT.pdf|OUT.emf|OUT.wmf [--calls]
// qzapp oldpaint IN.emf|IN.wmf OUT.png|OUT.pict
// Runs the older toolkit's painter operations of a JSON script on an off-screen painter
// (OUT.png, written as PNG; OUT.pict, the image encoded as a PICT file), a printer painter
// on a PDF page (OUT.pdf; "NewPage" starts the next page) or a picture recorder (OUT.emf, the
// enhanced metafile; OUT.wmf, it converted to a Windows metafile). A metafile given in place
// of the script is played onto a white image of its frame's size, written as PNG or, through
// the picture bridge, as a PICT of its pixels. The script is a list of operations,
// or {"width": W, "height": H, "depth": D, "ops": [...]} (200 x 200 x 32 by default); an operation is ["Name", arguments...]: numbers, colours as
// "RRGGBB" strings, patterns as 16 hexadecimal digits, polygons as their vertices' x, y pairs,
// texts as strings; ["DrawLookPart", part, state, x, y, w, h, text?, flags?] draws a control
// part in the painter's look ("SetLook" chooses it).
// With --calls the device context's calls are written to standard output, one JSON object a
// line. Exit status 0 done, 1 a script or output error, 2 a command-line error.

#include "QzAppBuild.h"

#include "oldtoolkit/graphics/VPainter.h"
#include "pictures/bridge/VPictureQDBridge.h"

#include "platform/emulation/MacMemory.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <cmath>
#include <cstring>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>

// A namespace of its own: the older toolkit's names stay out of the files built beside this one.
namespace oldpaint {

namespace {

using json = nlohmann::json;
using oldulmo::VOffscreenPainter;
using oldulmo::VOval;
using oldulmo::VPainter;
using oldulmo::VPattern;
using oldulmo::VPolygon;
using oldulmo::VPrinterPainter;
using oldulmo::VRect;
using oldulmo::VRegion;
using oldulmo::VRoundRect;

// An operation's arguments: numbers, or colours and patterns given as text.
struct Arguments;
void DrawPictFile(VPainter& ioPainter, const Arguments& inArguments);

struct Arguments {
	const json& fList;
	size_t Count() const { return fList.size() - 1; }
	double Number(size_t i) const
	{
		const json& value = fList.at(i + 1);
		if (!value.is_number())
			throw std::runtime_error("argument " + std::to_string(i + 1) + " of " + fList[0].get<std::string>() + " is not a number");
		return value.get<double>();
	}
	int32_t Int(size_t i) const { return int32_t(Number(i)); }
	// "RRGGBB" (or a COLORREF number) as a COLORREF.
	uint32_t Color(size_t i) const
	{
		const json& value = fList.at(i + 1);
		if (value.is_number())
			return value.get<uint32_t>();
		const uint32_t rgb = uint32_t(std::stoul(value.get<std::string>(), nullptr, 16));
		return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
	}
	std::u16string Text(size_t i) const
	{
		const json& value = fList.at(i + 1);
		if (!value.is_string())
			throw std::runtime_error("argument " + std::to_string(i + 1) + " of " + fList[0].get<std::string>() + " is not a string");
		ulmo::VString text;
		text.FromUTF8(value.get<std::string>());
		return std::u16string(text.View());
	}
	VPattern Pattern(size_t i) const
	{
		const std::string text = fList.at(i + 1).get<std::string>();
		if (text.size() != 16)
			throw std::runtime_error("a pattern is 16 hexadecimal digits");
		VPattern pattern;
		for (size_t row = 0; row < 8; ++row)
			pattern[row] = uint8_t(std::stoul(text.substr(row * 2, 2), nullptr, 16));
		return pattern;
	}
	VPolygon Polygon(size_t inFirst) const
	{
		VPolygon polygon;
		for (size_t i = inFirst; i + 1 < Count() + 1; i += 2)
			polygon.AddPoint(Int(i), Int(i + 1));
		return polygon;
	}
};

struct Operation {
	size_t fArguments; // the count it takes; SIZE_MAX any (pairs)
	std::function<void(VPainter&, const Arguments&)> fRun;
};

constexpr size_t kAny = SIZE_MAX;

VRegion RegionOf(const Arguments& inArgs) { return VRegion(inArgs.Int(0), inArgs.Int(1), inArgs.Int(2), inArgs.Int(3)); }

const std::map<std::string, Operation>& Operations()
{
	static const std::map<std::string, Operation> kOperations = {
		// Attributes
		{ "SetPenSize", { 1, [](VPainter& p, const Arguments& a) { p.SetPenSize(a.Number(0)); } } },
		{ "SetPenPattern", { 1, [](VPainter& p, const Arguments& a) { p.SetPenPattern(a.Int(0)); } } },
		{ "SetPenPatternBits", { 1, [](VPainter& p, const Arguments& a) { p.SetPenPatternBits(a.Pattern(0)); } } },
		{ "SetPenColor", { 1, [](VPainter& p, const Arguments& a) { p.SetPenColor(a.Color(0)); } } },
		{ "SetPenMode", { 1, [](VPainter& p, const Arguments& a) { p.SetPenMode(int16_t(a.Int(0))); } } },
		{ "SetFillPattern", { 1, [](VPainter& p, const Arguments& a) { p.SetFillPattern(a.Int(0)); } } },
		{ "SetFillPatternBits", { 1, [](VPainter& p, const Arguments& a) { p.SetFillPatternBits(a.Pattern(0)); } } },
		{ "SetFillColor", { 1, [](VPainter& p, const Arguments& a) { p.SetFillColor(a.Color(0)); } } },
		{ "SetBackColor", { 1, [](VPainter& p, const Arguments& a) { p.SetBackColor(a.Color(0)); } } },
		{ "SetLook", { 1, [](VPainter& p, const Arguments& a) { p.SetLook(int16_t(a.Int(0))); } } },
		{ "SetLookPenColor", { 1, [](VPainter& p, const Arguments& a) { p.SetLookPenColor(a.Int(0)); } } },
		{ "SetLookFillColor", { 1, [](VPainter& p, const Arguments& a) { p.SetLookFillColor(a.Int(0)); } } },
		{ "SetLookBackColor", { 1, [](VPainter& p, const Arguments& a) { p.SetLookBackColor(a.Int(0)); } } },
		// Coordinates and clipping
		{ "PushOrigin", { 2, [](VPainter& p, const Arguments& a) { p.PushOrigin(a.Int(0), a.Int(1)); } } },
		{ "PopOrigin", { 0, [](VPainter& p, const Arguments&) { p.PopOrigin(); } } },
		{ "PushZoom", { 2, [](VPainter& p, const Arguments& a) { p.PushZoom(a.Number(0), a.Number(1)); } } },
		{ "PopZoom", { 0, [](VPainter& p, const Arguments&) { p.PopZoom(); } } },
		{ "SetScale", { 2, [](VPainter& p, const Arguments& a) { p.SetScale(a.Number(0), a.Number(1)); } } },
		{ "ClipToRect", { 4, [](VPainter& p, const Arguments& a) { p.ClipToRect(VRect(a.Int(0), a.Int(1), a.Int(2), a.Int(3)), true); } } },
		{ "ClipToDeviceRect", { 4, [](VPainter& p, const Arguments& a) { p.ClipToDeviceRect(VRect(a.Int(0), a.Int(1), a.Int(2), a.Int(3)), true); } } },
		{ "ClipToRegion", { 4, [](VPainter& p, const Arguments& a) { p.ClipToRegion(RegionOf(a), true); } } },
		{ "PushClipRegion", { 1, [](VPainter& p, const Arguments& a) { p.PushClipRegion(a.Int(0) != 0); } } },
		{ "PopClipRegion", { 0, [](VPainter& p, const Arguments&) { p.PopClipRegion(); } } },
		// Rectangles, ovals, rounded rectangles
		{ "DrawRect", { 4, [](VPainter& p, const Arguments& a) { p.DrawRect(a.Int(0), a.Int(1), a.Int(2), a.Int(3)); } } },
		{ "EraseRect", { 4, [](VPainter& p, const Arguments& a) { p.EraseRect(a.Int(0), a.Int(1), a.Int(2), a.Int(3)); } } },
		{ "FillRect", { 4, [](VPainter& p, const Arguments& a) { p.FillRect(a.Int(0), a.Int(1), a.Int(2), a.Int(3)); } } },
		{ "FrameRect", { 4, [](VPainter& p, const Arguments& a) { p.FrameRect(VRect(a.Int(0), a.Int(1), a.Int(2), a.Int(3))); } } },
		{ "InvertRect", { 4, [](VPainter& p, const Arguments& a) { p.InvertRect(a.Int(0), a.Int(1), a.Int(2), a.Int(3)); } } },
		{ "FillRectCheckered", { 4, [](VPainter& p, const Arguments& a) { p.FillRectCheckered(VRect(a.Int(0), a.Int(1), a.Int(2), a.Int(3))); } } },
		{ "DrawOval", { 4, [](VPainter& p, const Arguments& a) { p.DrawOval(VOval(a.Int(0), a.Int(1), a.Int(2), a.Int(3))); } } },
		{ "EraseOval", { 4, [](VPainter& p, const Arguments& a) { p.EraseOval(VOval(a.Int(0), a.Int(1), a.Int(2), a.Int(3))); } } },
		{ "FillOval", { 4, [](VPainter& p, const Arguments& a) { p.FillOval(a.Int(0), a.Int(1), a.Int(2), a.Int(3)); } } },
		{ "FrameOval", { 4, [](VPainter& p, const Arguments& a) { p.FrameOval(a.Int(0), a.Int(1), a.Int(2), a.Int(3)); } } },
		{ "DrawRoundRect", { 6, [](VPainter& p, const Arguments& a) { p.DrawRoundRect(VRoundRect(a.Int(0), a.Int(1), a.Int(2), a.Int(3), a.Int(4), a.Int(5))); } } },
		{ "FillRoundRect", { 6, [](VPainter& p, const Arguments& a) { p.FillRoundRect(VRoundRect(a.Int(0), a.Int(1), a.Int(2), a.Int(3), a.Int(4), a.Int(5))); } } },
		{ "FrameRoundRect", { 6, [](VPainter& p, const Arguments& a) { p.FrameRoundRect(VRoundRect(a.Int(0), a.Int(1), a.Int(2), a.Int(3), a.Int(4), a.Int(5))); } } },
		// Polygons: their vertices
		{ "DrawPolygon", { kAny, [](VPainter& p, const Arguments& a) { p.DrawPolygon(a.Polygon(0)); } } },
		{ "FillPolygon", { kAny, [](VPainter& p, const Arguments& a) { p.FillPolygon(a.Polygon(0)); } } },
		{ "FramePolygon", { kAny, [](VPainter& p, const Arguments& a) { p.FramePolygon(a.Polygon(0)); } } },
		{ "ErasePolygon", { kAny, [](VPainter& p, const Arguments& a) { p.ErasePolygon(a.Polygon(0)); } } },
		{ "InvertPolygon", { kAny, [](VPainter& p, const Arguments& a) { p.InvertPolygon(a.Polygon(0)); } } },
		// Regions: rectangular ones
		{ "FillRegion", { 4, [](VPainter& p, const Arguments& a) { VRegion r = RegionOf(a); p.FillRegion(r); } } },
		{ "EraseRegion", { 4, [](VPainter& p, const Arguments& a) { VRegion r = RegionOf(a); p.EraseRegion(r); } } },
		{ "FrameRegion", { 4, [](VPainter& p, const Arguments& a) { VRegion r = RegionOf(a); p.FrameRegion(r); } } },
		{ "InvertRegion", { 4, [](VPainter& p, const Arguments& a) { VRegion r = RegionOf(a); p.InvertRegion(r); } } },
		// Lines and pixels
		{ "DrawLine", { 4, [](VPainter& p, const Arguments& a) { p.DrawLine(a.Int(0), a.Int(1), a.Int(2), a.Int(3)); } } },
		{ "DrawLineBy", { 4, [](VPainter& p, const Arguments& a) { p.DrawLineBy(a.Int(0), a.Int(1), a.Int(2), a.Int(3)); } } },
		{ "DrawCorner", { 6, [](VPainter& p, const Arguments& a) { p.DrawCorner(a.Int(0), a.Int(1), a.Int(2), a.Int(3), a.Int(4), a.Int(5)); } } },
		{ "DrawCornerBy", { 6, [](VPainter& p, const Arguments& a) { p.DrawCornerBy(a.Int(0), a.Int(1), a.Int(2), a.Int(3), a.Int(4), a.Int(5)); } } },
		// Text: UTF-8 strings drawn as UTF-16
		{ "SetFontName", { 1, [](VPainter& p, const Arguments& a) { p.SetFontName(a.Text(0)); } } },
		{ "SetFontSize", { 1, [](VPainter& p, const Arguments& a) { p.SetFontSize(a.Number(0)); } } },
		{ "SetFontStyle", { 1, [](VPainter& p, const Arguments& a) { p.SetFontStyle(uint8_t(a.Int(0))); } } },
		{ "SetTextColor", { 1, [](VPainter& p, const Arguments& a) { p.SetTextColor(a.Color(0)); } } },
		{ "SetTextMode", { 1, [](VPainter& p, const Arguments& a) { p.SetTextMode(int16_t(a.Int(0))); } } },
		{ "MoveTo", { 2, [](VPainter& p, const Arguments& a) { p.MoveTo(a.Number(0), a.Number(1)); } } },
		{ "DrawString", { 1, [](VPainter& p, const Arguments& a) { p.DrawString(a.Text(0)); } } },
		{ "DrawTextInRect", { 8, [](VPainter& p, const Arguments& a) { p.DrawTextInRect(a.Text(0), int16_t(a.Int(1)), int16_t(a.Int(2)), a.Int(3), a.Int(4), a.Int(5), a.Int(6), a.Int(7) != 0); } } },
		// a PICT file (its 512-byte header skipped), x, y, width, height, display mode
		{ "DrawPicture", { 6, [](VPainter& p, const Arguments& a) { DrawPictFile(p, a); } } },
		{ "SetTextAngle", { 1, [](VPainter& p, const Arguments& a) { p.SetTextAngle(a.Number(0)); } } },
		// text, horizontal, vertical, x, y, width, height, wrap
		{ "DrawTextBox", { 8, [](VPainter& p, const Arguments& a) { p.DrawTextBox(a.Text(0), int16_t(a.Int(1)), int16_t(a.Int(2)), oldulmo::VRect(a.Int(3), a.Int(4), a.Int(5), a.Int(6)), a.Int(7) != 0); } } },
		{ "SetPixel", { 3, [](VPainter& p, const Arguments& a) { p.SetPixel(a.Int(0), a.Int(1), a.Color(2)); } } },
		{ "FloodFill", { 3, [](VPainter& p, const Arguments& a) { p.FloodFill(a.Int(0), a.Int(1), a.Color(2)); } } },
	};
	return kOperations;
}

// DrawLinesBy takes x, y and its steps, a list of any length.
void DrawLinesBy(VPainter& ioPainter, const Arguments& inArgs)
{
	if (inArgs.Count() < 4 || inArgs.Count() % 2 != 0)
		throw std::runtime_error("DrawLinesBy takes x, y and dx, dy steps");
	std::vector<int32_t> steps;
	for (size_t i = 2; i < inArgs.Count(); ++i)
		steps.push_back(inArgs.Int(i));
	ioPainter.DrawLinesBy(inArgs.Int(0), inArgs.Int(1), steps);
}

// DrawLookPart takes the part, the state, x, y, width and height, then the text and the extra
// record's flags when given.
void DrawLookPart(VPainter& ioPainter, const Arguments& inArgs)
{
	if (inArgs.Count() < 6 || inArgs.Count() > 8)
		throw std::runtime_error("DrawLookPart takes part, state, x, y, width, height[, text[, flags]]");
	const std::u16string text = inArgs.Count() >= 7 ? inArgs.Text(6) : std::u16string();
	oldulmo::VLookPartExtra extra;
	if (inArgs.Count() == 8)
		extra.flags = inArgs.Int(7);
	ioPainter.DrawLookPart(inArgs.Int(0), inArgs.Int(1), VRect(inArgs.Int(2), inArgs.Int(3), inArgs.Int(4), inArgs.Int(5)), inArgs.Count() >= 7 ? &text : nullptr, inArgs.Count() == 8 ? &extra : nullptr);
}

// Runs one operation; throws the reason when it is not known or its arguments are wrong.
void RunOperation(VPainter& ioPainter, const json& inOperation)
{
	if (!inOperation.is_array() || inOperation.empty() || !inOperation[0].is_string())
		throw std::runtime_error("an operation is [\"Name\", arguments...]: " + inOperation.dump());
	const std::string name = inOperation[0].get<std::string>();
	const Arguments arguments { inOperation };
	if (name == "DrawLinesBy")
		return DrawLinesBy(ioPainter, arguments);
	if (name == "DrawLookPart")
		return DrawLookPart(ioPainter, arguments);
	auto found = Operations().find(name);
	if (found == Operations().end())
		throw std::runtime_error("unknown operation " + name);
	const size_t wanted = found->second.fArguments;
	if (wanted == kAny ? arguments.Count() % 2 != 0 : arguments.Count() != wanted)
		throw std::runtime_error(name + " takes " + (wanted == kAny ? std::string("x, y pairs") : std::to_string(wanted) + " arguments"));
	found->second.fRun(ioPainter, arguments);
}

bool EndsWith(const std::string& inText, const char* inEnd)
{
	const std::string end(inEnd);
	return inText.size() >= end.size() && inText.compare(inText.size() - end.size(), end.size(), end) == 0;
}

void PrintCalls(HDC inDC)
{
	for (const std::string& line : GetCallLog(inDC))
		std::cout << line << "\n";
}

// A PICT file: a 512-byte header of zeros, then the picture as stored (header words big-endian).
int WritePictFile(const VOffscreenPainter& inPainter, const std::string& inPath)
{
	const std::unique_ptr<oldulmo::VPictData> data = inPainter.MakePictData();
	if (!data)
		return qzapp::Fail("the image of depth " + std::to_string(GetDeviceCaps(inPainter.GetDC(), BITSPIXEL)) + " makes no picture");
	oldulmo::VHandle handle = data->GetDataHandle();
	oldulmo::SwapPictHeader(handle);
	std::ofstream file(inPath, std::ios::binary);
	const std::string header(512, '\0');
	file.write(header.data(), std::streamsize(header.size()));
	file.write(*handle, oldulmo::gMemoryMgr.GetHandleSize(handle));
	oldulmo::SwapPictHeader(handle);
	if (!file)
		return qzapp::Fail("cannot write " + inPath);
	return 0;
}

// A PICT file drawn as an older-toolkit picture (its header words put into the machine's
// order, as picture data keeps them).
void DrawPictFile(VPainter& ioPainter, const Arguments& inArguments)
{
	const ulmo::VString path { std::u16string_view(inArguments.Text(0)) };
	std::ifstream file(path.ToUTF8(), std::ios::binary);
	std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	if (bytes.size() < 512 + 10)
		throw std::runtime_error("DrawPicture: " + path.ToUTF8() + " is no PICT file");
	bytes.erase(bytes.begin(), bytes.begin() + 512);
	auto data = std::make_unique<oldulmo::VPictData>();
	data->SetDataBytes(bytes.data(), int32_t(bytes.size()));
	oldulmo::SwapPictHeader(data->GetDataHandle());
	oldulmo::VPicture picture(std::move(data), inArguments.Int(1), inArguments.Int(2), inArguments.Int(3), inArguments.Int(4), int16_t(inArguments.Int(5)));
	ioPainter.DrawPicture(picture);
}

bool WriteBytes(const std::vector<uint8_t>& inBytes, const std::string& inPath)
{
	std::ofstream file(inPath, std::ios::binary);
	file.write(reinterpret_cast<const char*>(inBytes.data()), std::streamsize(inBytes.size()));
	return bool(file);
}

// The script drawn by a picture recorder of its size, kept as EMF or converted to WMF.
int RecordMetafile(const json& inOps, int32_t inWidth, int32_t inHeight, bool inCalls, const std::string& inPath)
{
	oldulmo::VPictureRecorder recorder(nullptr, 0, 0, inWidth, inHeight);
	if (!recorder.GetDC())
		return qzapp::Fail("cannot make a picture recorder of " + std::to_string(inWidth) + " x " + std::to_string(inHeight));
	if (inCalls)
		StartCallLog(recorder.GetDC());
	for (const json& operation : inOps)
		RunOperation(recorder, operation);
	if (inCalls)
		PrintCalls(recorder.GetDC());
	const std::unique_ptr<oldulmo::VEmfData> data = recorder.GetImageData();
	if (!data || !data->GetDataHandle())
		return qzapp::Fail("the recording made no metafile");
	HENHMETAFILE metafile = data->GetDataHandle();
	std::vector<uint8_t> bytes;
	if (EndsWith(inPath, ".wmf")) {
		bytes.resize(GetWinMetaFileBits(metafile, 0, nullptr, MM_ANISOTROPIC, nullptr));
		if (bytes.empty() || !GetWinMetaFileBits(metafile, UINT(bytes.size()), bytes.data(), MM_ANISOTROPIC, nullptr))
			bytes.clear();
	} else {
		bytes = GetEnhMetaFileData(metafile);
	}
	if (bytes.empty())
		return qzapp::Fail("the recording converts to no Windows metafile");
	return WriteBytes(bytes, inPath) ? 0 : qzapp::Fail("cannot write " + inPath);
}

// A metafile played onto a white image of its frame's size.
int PlayMetafile(const std::string& inPath, const std::string& inOut)
{
	std::ifstream file(inPath, std::ios::binary);
	const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	const bool emf = EndsWith(inPath, ".emf");
	ENHMETAHEADER header;
	ulmo::VRect frame;
	if (emf ? !(IsEnhMetaFileData(bytes.data(), bytes.size(), &header) && GetEnhMetaFileFrame(header, frame)) : !GetWinMetaFileFrame(bytes.data(), bytes.size(), frame))
		return qzapp::Fail(inPath + " is no metafile");
	ulmo::VRefPtr<ulmo::VImage> image = ulmo::VImage::CreateFilled(int32_t(std::lround(frame.GetWidth())), int32_t(std::lround(frame.GetHeight())), ulmo::kWhiteColor);
	if (!image)
		return qzapp::Fail("the frame of " + inPath + " is too large");
	bool played;
	{
		ulmo::VImageGraphicContext context(*image);
		const ulmo::VRect destination { 0, 0, double(image->GetWidth()), double(image->GetHeight()) };
		played = emf ? PlayEnhMetaFileOnContext(bytes.data(), bytes.size(), context, destination) : PlayWinMetaFileOnContext(bytes.data(), bytes.size(), context, destination);
	}
	if (!played)
		return qzapp::Fail(inPath + " holds a damaged record");
	if (EndsWith(inOut, ".pict")) {
		HBITMAP bitmap = CreateBitmapOverImage(*image);
		char** pict = GetPictureQDBridge().CreatePicHandleFromHBITMAP(bitmap);
		DeleteObject(bitmap);
		if (!pict)
			return qzapp::Fail("the image makes no picture");
		// The header words from the machine's order to big-endian.
		std::vector<char> bytes(*pict, *pict + GetHandleSize(pict));
		DisposeHandle(pict);
		for (size_t i = 0; i < 10; i += 2) {
			uint16_t word;
			std::memcpy(&word, bytes.data() + i, 2);
			bytes[i] = char(word >> 8);
			bytes[i + 1] = char(word & 0xFF);
		}
		bytes.insert(bytes.begin(), 512, '\0');
		return WriteBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()), inOut) ? 0 : qzapp::Fail("cannot write " + inOut);
	}
	if (image->WritePNGFile(qzapp::Text(inOut)) != ulmo::VE_OK)
		return qzapp::Fail("cannot write " + inOut);
	return 0;
}

} // namespace

int RunOldPaint(const std::vector<std::string>& inArgs)
{
	bool calls = false;
	std::vector<std::string> paths;
	for (const std::string& arg : inArgs) {
		if (arg == "--calls")
			calls = true;
		else
			paths.push_back(arg);
	}
	const auto isMetafile = [](const std::string& inPath) { return EndsWith(inPath, ".emf") || EndsWith(inPath, ".wmf"); };
	if (paths.size() != 2 || !(EndsWith(paths[1], ".png") || EndsWith(paths[1], ".pict") || EndsWith(paths[1], ".pdf") || isMetafile(paths[1])) || (isMetafile(paths[0]) && !EndsWith(paths[1], ".png") && !EndsWith(paths[1], ".pict"))) {
		std::fputs("usage: qzapp oldpaint SCRIPT.json OUT.png|OUT.pict|OUT.pdf|OUT.emf|OUT.wmf [--calls]\n       qzapp oldpaint IN.emf|IN.wmf OUT.png|OUT.pict\n", stderr);
		return 2;
	}
	if (isMetafile(paths[0]))
		return PlayMetafile(paths[0], paths[1]);
	std::ifstream input(paths[0]);
	if (!input)
		return qzapp::Fail("cannot read " + paths[0]);
	try {
		const json script = json::parse(input);
		const json& ops = script.is_object() ? script.at("ops") : script;
		const int32_t width = script.is_object() ? script.value("width", 200) : 200;
		const int32_t height = script.is_object() ? script.value("height", 200) : 200;
		const int32_t depth = script.is_object() ? script.value("depth", 32) : 32;
		if (!ops.is_array())
			return qzapp::Fail("the script's operations are a list");
		if (isMetafile(paths[1]))
			return RecordMetafile(ops, width, height, calls, paths[1]);
		if (!EndsWith(paths[1], ".pdf")) {
			VOffscreenPainter painter(width, height, depth);
			if (!painter.GetDC())
				return qzapp::Fail("cannot make an off-screen painter of " + std::to_string(width) + " x " + std::to_string(height));
			ulmo::VImage* image = GetDCImage(painter.GetDC());
			image->Fill(ulmo::kWhiteColor);
			if (calls)
				StartCallLog(painter.GetDC());
			for (const json& operation : ops)
				RunOperation(painter, operation);
			if (calls)
				PrintCalls(painter.GetDC());
			if (EndsWith(paths[1], ".pict"))
				return WritePictFile(painter, paths[1]);
			if (image->WritePNGFile(qzapp::Text(paths[1])) != ulmo::VE_OK)
				return qzapp::Fail("cannot write " + paths[1]);
			return 0;
		}
		ulmo::VPDFGraphicContext pdf(qzapp::Text(paths[1]), width, height);
		if (!pdf.IsValid())
			return qzapp::Fail("cannot write " + paths[1]);
		HDC dc = CreateDCOverContext(pdf, width, height, 72, true);
		{
			VPrinterPainter painter(dc);
			if (calls)
				StartCallLog(dc);
			for (const json& operation : ops) {
				if (operation.is_array() && !operation.empty() && operation[0] == "NewPage")
					pdf.NewPage();
				else
					RunOperation(painter, operation);
			}
		}
		if (calls)
			PrintCalls(dc);
		DeleteDC(dc);
		if (pdf.Close() != ulmo::VE_OK)
			return qzapp::Fail("cannot write " + paths[1]);
		return 0;
	} catch (const std::exception& error) {
		return qzapp::Fail(error.what());
	}
}

} // namespace oldpaint

int CommandOldPaint(const std::vector<std::string>& inArgs) { return oldpaint::RunOldPaint(inArgs); }

// Stored forms: CompileFormResource of a 1,000-object FORM "LAYO" against sqlite3 reading the
// bytes of the same row (target within 5x), of a 500-object form whose fields and variables
// hold every member against python3's chunk module walking it (target at most 0.5x), and VLayoutDocument::RenderPicture of a
// 300-object page against plain Cairo and Pango drawing the same rectangles, ovals and texts,
// and of the 500-object form of every member against its recorded draw calls played straight
// to Cairo and Pango (targets within 1.5x). BM_ArenaRecordsAlone makes and disposes the records of that form
// without reading anything: what any compilation into these records costs at least.

#include "forms/layout/LayoutKindBytes.h"
#include "forms/layout/VLayoutDocument.h"
#include "forms/layout/VLayoutDocumentView.h"
#include "forms/records/VFormRecordArena.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "widgets/painters/VI_Manager.h"
#include "CairoReplay.h"
#include "PythonTiming.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>
#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Little-endian chunk writing, as the program writes its forms.
struct Bytes {
	std::string fData;
	void Long(uint32_t inValue)
	{
		for (int shift = 0; shift < 32; shift += 8)
			fData.push_back(char(inValue >> shift));
	}
	void Word(int16_t inValue)
	{
		fData.push_back(char(uint16_t(inValue) & 0xFF));
		fData.push_back(char(uint16_t(inValue) >> 8));
	}
	void Chunk(int32_t inID, const std::string& inBody)
	{
		Long(uint32_t(inID));
		Long(uint32_t(inBody.size()));
		fData += inBody;
		if (inBody.size() & 1)
			fData.push_back('\0');
	}
};

std::string Rect(int16_t inTop, int16_t inLeft, int16_t inBottom, int16_t inRight)
{
	Bytes b;
	for (int16_t v : { inTop, inLeft, inBottom, inRight })
		b.Word(v);
	return b.fData;
}

// Each kind's body as the program writes it: shapes with their name, painter, border and
// layout bytes; fields and variables with the editable prologue, a display format and their
// own bytes; static texts with their text and name.
std::string Body(const char* inKind, int inIndex, const std::string& inRect)
{
	Bytes b;
	b.fData = inRect;
	if (std::strcmp(inKind, "RECT") == 0 || std::strcmp(inKind, "OVAL") == 0) {
		std::string name = (inKind[0] == 'R' ? "Rectangle" : "Oval") + std::to_string(inIndex + 1);
		b.fData.push_back(char(name.size()));
		b.fData += name;
		b.Long(0);
		b.Word(1);
		b.fData += std::string(5, '\0');
	} else if (std::strcmp(inKind, "TEXT") == 0) {
		// Older colours, the text in UTF-16, the name, sizing, fills, painter and border,
		// level bytes and rotation.
		b.fData += std::string(9, '\0');
		const std::string text = "Label";
		b.Long(uint32_t(text.size() * 2));
		for (char c : text)
			b.Word(int16_t(c));
		std::string name = "Text" + std::to_string(inIndex + 1);
		b.fData.push_back(char(name.size()));
		b.fData += name;
		b.fData += std::string(9, '\0');
		b.Long(0);
		b.Word(0);
		b.fData += std::string(6, '\0');
	} else {
		b.fData += std::string("\x00\x01", 2);
		b.Word(0);
		b.Word(0);
		b.Word(0);
		b.fData += std::string("\x03###", 4);
		if (inKind[0] == 'F') {
			// A field: its identification block, painter, border and name, then nothing.
			b.Word(1);
			b.Word(1);
			b.Word(0);
			b.Long(0);
			b.Word(0);
			std::string name = "Field" + std::to_string(inIndex + 1);
			b.fData.push_back(char(name.size()));
			b.fData += name;
		} else {
			// A variable: its name padded to 8 bytes, the kind block, painter and variant, name.
			b.fData += std::string("\x08\x02vX\0\0\0\0\0", 9);
			b.Long(0);
			b.Long(0);
			b.fData += std::string(10, '\0');
			b.Long(0);
			b.Word(0);
			std::string name = "Variable" + std::to_string(inIndex + 1);
			b.fData.push_back(char(name.size()));
			b.fData += name;
		}
	}
	return b.fData;
}

// A field's or variable's members after its name, to the last, as the program writes them:
// the events, flags, bars, level, the whole mask, layout bytes (a variable's value type), the
// method and drag bytes, the tip given by a text, 542, 543, the enterability byte, the filter,
// a null second string, 559, 558, 560, 562, (a variable's shortcut, key code, modifiers and
// 590), a rotation, the third string, the last byte, (a variable's action).
std::string LaterMembers(bool inVariable)
{
	Bytes b;
	auto wide = [&b](const char* inText) {
		const size_t length = std::strlen(inText);
		b.Long(uint32_t(length));
		for (size_t i = 0; i < length; ++i)
			b.Word(int16_t(inText[i]));
		if (length > 0)
			b.Word(0);
	};
	b.Long(0x11);
	b.fData += std::string("\x01\x00\x00", 3);
	b.Long(0);
	b.fData.push_back(0);
	b.Long(0);
	b.fData += inVariable ? std::string("\x00\x01\x00\x00", 4) : std::string(2, '\0');
	b.Long(8);
	b.Long(0x11);
	b.Long(0);
	b.fData += std::string(6, '\0');
	if (inVariable)
		b.fData += std::string("\x09\x00", 2);
	b.Long(0);
	b.fData += std::string("\x00\x00\x01\x00\x01", 5);
	b.Word(-1);
	b.Word(2);
	b.Word('H');
	b.Word('i');
	b.fData += std::string("\x01\x00\x01", 3);
	wide("&9");
	b.Long(uint32_t(-1));
	b.fData += std::string("\x00\x01\x00\x00", 4);
	if (inVariable) {
		wide("K");
		b.Long(75);
		b.Long(256);
		b.fData.push_back(0);
	}
	b.Word(90);
	wide("");
	b.fData.push_back(0);
	if (inVariable)
		wide("cancel");
	return b.fData;
}

// Fields and variables to their last member, among every other kind the benchmarks write.
std::string MakeFormOfEveryMember(int inObjects)
{
	Bytes body;
	body.Long(uint32_t(MakeIFFID("LAYO")));
	Bytes vers;
	vers.Word(6);
	vers.Long(0);
	vers.fData += std::string("\x0F\x00", 2);
	body.Chunk(MakeIFFID("Vers"), vers.fData);
	Bytes count;
	count.Word(1);
	body.Chunk(MakeIFFID("PAG#"), count.fData);
	Bytes page0;
	page0.Word(0);
	body.Chunk(MakeIFFID("PAGE"), page0.fData);
	static const char* const kChunks[] = { "RECT", "TEXT", "VAR ", "FILD", "OVAL" };
	for (int i = 0; i < inObjects; ++i) {
		int16_t top = int16_t((i / 20) * 22), left = int16_t((i % 20) * 30);
		const char* kind = kChunks[i % 5];
		std::string chunk = Body(kind, i, Rect(top, left, int16_t(top + 20), int16_t(left + 28)));
		if (kind[0] == 'V' || kind[0] == 'F') {
			// The painter code 6 with the border or variant 1 (the short body has 0 and 0).
			const std::string name = (kind[0] == 'F' ? "Field" : "Variable") + std::to_string(i + 1);
			const size_t painter = chunk.size() - name.size() - 1 - 6;
			chunk[painter] = 6;
			chunk[painter + 4] = 1;
			chunk += LaterMembers(kind[0] == 'V');
		}
		body.Chunk(MakeIFFID(*reinterpret_cast<const char(*)[5]>(kind)), chunk);
	}
	Bytes page1;
	page1.Word(1);
	body.Chunk(MakeIFFID("PAGE"), page1.fData);
	Bytes form;
	form.Chunk(kIFF_FORM, body.fData);
	return form.fData;
}

std::string MakeForm(int inObjects)
{
	Bytes body;
	body.Long(uint32_t(MakeIFFID("LAYO")));
	Bytes vers;
	vers.Word(6);
	vers.Long(0);
	vers.fData += std::string("\x0F\x00", 2); // string flags 15, as the program writes them
	body.Chunk(MakeIFFID("Vers"), vers.fData);
	Bytes count;
	count.Word(1);
	body.Chunk(MakeIFFID("PAG#"), count.fData);
	Bytes page0;
	page0.Word(0);
	body.Chunk(MakeIFFID("PAGE"), page0.fData);
	static const char* const kChunks[] = { "RECT", "TEXT", "VAR ", "FILD", "OVAL" };
	for (int i = 0; i < inObjects; ++i) {
		int16_t top = int16_t((i / 20) * 22), left = int16_t((i % 20) * 30);
		const char* kind = kChunks[i % 5];
		body.Chunk(MakeIFFID(*reinterpret_cast<const char(*)[5]>(kind)), Body(kind, i, Rect(top, left, int16_t(top + 20), int16_t(left + 28))));
	}
	Bytes page1;
	page1.Word(1);
	body.Chunk(MakeIFFID("PAGE"), page1.fData);
	Bytes form;
	form.Chunk(kIFF_FORM, body.fData);
	return form.fData;
}

MemHandle HandleOf(const std::string& inBytes)
{
	MemHandle h = NewMemHandle(int32_t(inBytes.size()));
	std::memcpy(*h, inBytes.data(), inBytes.size());
	return h;
}

void BM_CompileFormResource(benchmark::State& state)
{
	MemHandle data = HandleOf(MakeForm(1000));
	for (auto _ : state) {
		MemHandle record = CompileFormResource(nullptr, 0, data);
		if (!record)
			state.SkipWithError("the form does not compile");
		DisposeFormHeaderRecord(record);
	}
	DisposeMemHandle(data);
}
BENCHMARK(BM_CompileFormResource)->Unit(benchmark::kMicrosecond);

// A form of 500 objects whose fields and variables hold every member, compiled, against
// python3 walking the same bytes with the standard chunk module, every chunk read (target:
// at most half Python's time).
void BM_CompileFormOfEveryMember(benchmark::State& state)
{
	MemHandle data = HandleOf(MakeFormOfEveryMember(500));
	for (auto _ : state) {
		MemHandle record = CompileFormResource(nullptr, 0, data);
		if (!record)
			state.SkipWithError("the form does not compile");
		DisposeFormHeaderRecord(record);
	}
	DisposeMemHandle(data);
}
BENCHMARK(BM_CompileFormOfEveryMember)->Unit(benchmark::kMicrosecond);

void BM_PythonWalksTheChunks(benchmark::State& state)
{
	const std::filesystem::path path = std::filesystem::temp_directory_path() / ("qz-bench-every-member-" + std::to_string(getpid()) + ".bin");
	std::ofstream(path, std::ios::binary) << MakeFormOfEveryMember(500);
	const std::string program = "import io, time, warnings\n"
								"warnings.simplefilter('ignore', DeprecationWarning)\n"
								"import chunk\n"
								"data = open('" + path.string() + "', 'rb').read()\n"
								"def walk(stream, end):\n"
								"    while stream.tell() < end:\n"
								"        piece = chunk.Chunk(stream, align=True, bigendian=False)\n"
								"        start = stream.tell()\n"
								"        if piece.getname() == b'MROF':\n"
								"            stream.read(4)\n"
								"            walk(stream, start + piece.getsize())\n"
								"        else:\n"
								"            piece.read()\n"
								"        stream.seek(start + piece.getsize() + (piece.getsize() & 1))\n"
								"start = time.perf_counter()\n"
								"walk(io.BytesIO(data), len(data))\n"
								"print(time.perf_counter() - start)\n";
	qzbench::RunPythonTimed(state, "every_member_chunks", program);
	std::filesystem::remove(path);
}
BENCHMARK(BM_PythonWalksTheChunks)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The records of the compiled form alone: for each object a record of the arena with its
// name widened from stored bytes into the arena and its rectangle, chained, then the chain
// disposed.
void BM_ArenaRecordsAlone(benchmark::State& state)
{
	static const char* const kNames[] = { "Rectangle", "Text", "Variable", "Field", "Oval" };
	std::vector<std::string> names;
	for (int i = 0; i < 1000; ++i)
		names.push_back(kNames[i % 5] + std::to_string(i + 1));
	for (auto _ : state) {
		MemHandle first = nullptr;
		{
			VFormRecordArenaScope scope;
			MemHandle last = nullptr;
			for (int i = 0; i < 1000; ++i) {
				MemHandle h = NewObjectDescriptionRecord(kRecordKindShape);
				if (!h) {
					state.SkipWithError("no record");
					break;
				}
				ObjectDescriptionRecord& record = NewObjectRecordFields(h);
				// As the compilation names its records: widened into the arena's room.
				const std::span<const uint8_t> stored(reinterpret_cast<const uint8_t*>(names[size_t(i)].data()), names[size_t(i)].size());
				ulmo::UniChar* room = NewRecordNameRoom(h, ulmo::VIndex(stored.size()));
				if (room && WidenStoredASCII(stored, room))
					SetRecordNameInRoom(h, room, ulmo::VIndex(stored.size()));
				else
					SetStringFromStoredUTF8(stored, *record.fHeader.fName);
				record.fRect = { int16_t((i / 20) * 22), int16_t((i % 20) * 30), int16_t((i / 20) * 22 + 20), int16_t((i % 20) * 30 + 28) };
				if (last)
					GetRecordHeader(last)->fNext = h;
				else
					first = h;
				last = h;
			}
		}
		benchmark::DoNotOptimize(first);
		DisposeRecordChain(first);
	}
}
BENCHMARK(BM_ArenaRecordsAlone)->Unit(benchmark::kMicrosecond);

// The floor: the same bytes read from a resource row by sqlite3.
void BM_SqliteReadsTheRow(benchmark::State& state)
{
	std::string path = (std::filesystem::temp_directory_path() / ("qz-bench-stored-" + std::to_string(getpid()) + ".db")).string();
	std::string bytes = MakeForm(1000);
	sqlite3* db = nullptr;
	sqlite3_open(path.c_str(), &db);
	sqlite3_exec(db, "create table t2 (f1 integer, f2 integer, f3 blob)", nullptr, nullptr, nullptr);
	sqlite3_stmt* insert = nullptr;
	sqlite3_prepare_v2(db, "insert into t2 values (1179603322, 1, ?)", -1, &insert, nullptr);
	sqlite3_bind_blob(insert, 1, bytes.data(), int(bytes.size()), SQLITE_STATIC);
	sqlite3_step(insert);
	sqlite3_finalize(insert);
	sqlite3_stmt* select = nullptr;
	sqlite3_prepare_v2(db, "select f3 from t2 where f1 = 1179603322 and f2 = 1", -1, &select, nullptr);
	for (auto _ : state) {
		sqlite3_reset(select);
		if (sqlite3_step(select) == SQLITE_ROW) {
			std::vector<char> copy(static_cast<const char*>(sqlite3_column_blob(select, 0)), static_cast<const char*>(sqlite3_column_blob(select, 0)) + sqlite3_column_bytes(select, 0));
			benchmark::DoNotOptimize(copy.data());
		}
	}
	sqlite3_finalize(select);
	sqlite3_close(db);
	std::filesystem::remove(path);
}
BENCHMARK(BM_SqliteReadsTheRow)->Unit(benchmark::kMicrosecond);

void BM_RenderPicture(benchmark::State& state)
{
	MemHandle data = HandleOf(MakeForm(300));
	VLayoutDocument document(nullptr, 0);
	if (!document.ReadFormData(data, -1))
		state.SkipWithError("the form does not read");
	for (auto _ : state) {
		ulmo::VRefPtr<ulmo::VImage> picture = document.RenderPicture(false, 1, true, true, nullptr, 0);
		benchmark::DoNotOptimize(picture.Get());
	}
	DisposeMemHandle(data);
}
BENCHMARK(BM_RenderPicture)->Unit(benchmark::kMicrosecond);

// The floor: the calls the picture records, replayed on a Cairo surface of the same size.
void BM_CairoReplaysTheCalls(benchmark::State& state)
{
	PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans 12px");
	for (auto _ : state) {
		cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 600, 330);
		cairo_t* cr = cairo_create(surface);
		PangoLayout* layout = pango_cairo_create_layout(cr);
		pango_layout_set_font_description(layout, font);
		pango_layout_set_text(layout, "Label", -1);
		cairo_set_source_rgb(cr, 1, 1, 1);
		cairo_rectangle(cr, 0, 0, 600, 330);
		cairo_fill(cr);
		cairo_set_line_width(cr, 1);
		for (int i = 0; i < 300; ++i) {
			double top = (i / 20) * 22, left = (i % 20) * 30;
			cairo_save(cr);
			cairo_set_source_rgb(cr, 1, 1, 1);
			// Every fifth object is an oval, drawn as an ellipse path.
			auto shape = [&](double inLeft, double inTop, double inWidth, double inHeight) {
				if (i % 5 != 4) {
					cairo_rectangle(cr, inLeft, inTop, inWidth, inHeight);
					return;
				}
				cairo_save(cr);
				cairo_translate(cr, inLeft + inWidth / 2, inTop + inHeight / 2);
				cairo_scale(cr, inWidth / 2, inHeight / 2);
				cairo_new_sub_path(cr);
				cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
				cairo_restore(cr);
			};
			shape(left, top, 28, 20);
			cairo_fill(cr);
			cairo_set_source_rgb(cr, 0, 0, 0);
			if (i % 5 == 1) {
				// A static text: its text clipped to its rectangle, no frame.
				cairo_rectangle(cr, left, top, 28, 20);
				cairo_clip(cr);
				cairo_move_to(cr, left + 2, top);
				pango_cairo_show_layout(cr, layout);
			} else {
				shape(left + 0.5, top + 0.5, 27, 19);
				cairo_stroke(cr);
			}
			cairo_restore(cr);
		}
		g_object_unref(layout);
		cairo_destroy(cr);
		cairo_surface_flush(surface);
		benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
		cairo_surface_destroy(surface);
	}
	pango_font_description_free(font);
}
BENCHMARK(BM_CairoReplaysTheCalls)->Unit(benchmark::kMicrosecond);

// The picture of the form of every member (fields and variables drawn by their painters).
void BM_RenderPictureOfEveryMember(benchmark::State& state)
{
	const bool ownManager = VI_Manager::Get() == nullptr;
	VI_Manager::Create();
	MemHandle data = HandleOf(MakeFormOfEveryMember(500));
	VLayoutDocument document(nullptr, 0);
	if (!document.ReadFormData(data, -1))
		state.SkipWithError("the form does not read");
	for (auto _ : state) {
		ulmo::VRefPtr<ulmo::VImage> picture = document.RenderPicture(false, 1, true, true, nullptr, 0);
		benchmark::DoNotOptimize(picture.Get());
	}
	DisposeMemHandle(data);
	if (ownManager)
		VI_Manager::Destroy();
}
BENCHMARK(BM_RenderPictureOfEveryMember)->Unit(benchmark::kMicrosecond);

// The floor: the draw calls of that picture, recorded once, played on a Cairo surface of its
// size.
void BM_CairoReplaysEveryMember(benchmark::State& state)
{
	const bool ownManager = VI_Manager::Get() == nullptr;
	VI_Manager::Create();
	MemHandle data = HandleOf(MakeFormOfEveryMember(500));
	VLayoutDocument document(nullptr, 0);
	if (!document.ReadFormData(data, -1))
		state.SkipWithError("the form does not read");
	const ulmo::VRefPtr<ulmo::VImage> picture = document.RenderPicture(false, 1, true, true, nullptr, 0);
	const int32_t width = picture ? picture->GetWidth() : 1, height = picture ? picture->GetHeight() : 1;
	ulmo::VRecordingGraphicContext recording;
	{
		const ulmo::VRect frame = ulmo::VRect::FromSize(0, 0, width, height);
		VLayoutDocumentView view(&document, &frame);
		document.SetView(&view);
		view.SetGraphicContext(&recording);
		document.Draw(recording, false, 1, true, true, MacRect{ 0, 0, int16_t(height), int16_t(width) }, 0, 0, nullptr);
		view.SetGraphicContext(nullptr);
		document.SetView(nullptr);
		view.ReleaseDocument();
	}
	const std::vector<ulmo::VDrawCall>& calls = recording.GetCalls();
	CairoReplay replay;
	for (auto _ : state) {
		cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
		cairo_t* cr = cairo_create(surface);
		replay.Play(cr, calls);
		cairo_destroy(cr);
		cairo_surface_flush(surface);
		benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
		cairo_surface_destroy(surface);
	}
	state.counters["calls"] = double(calls.size());
	DisposeMemHandle(data);
	if (ownManager)
		VI_Manager::Destroy();
}
BENCHMARK(BM_CairoReplaysEveryMember)->Unit(benchmark::kMicrosecond);

} // namespace

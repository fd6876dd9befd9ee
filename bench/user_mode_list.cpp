// User mode's list of [Customers] (its output form, as user mode makes it) over 10,000 records in
// a window of the application window's size, scrolled from the first page to the last with the
// whole window (header and rows) drawn into its back buffer at each page; beside it a plain
// Cairo and Pango program drawing the same number of pages of the same text rows. The sqlite3
// side (the rows' two columns selected into a file) and the ratio against its limit (3x) are
// bench/user_mode_list.sh's, which builds the application and fills the data file.
// The application comes from QZ_USER_LIST_BENCH_APP (the structure file); without it nothing
// runs. QZ_USER_LIST_BENCH_SHOT, when set, takes a PNG of the back buffer at the first page (and
// the same name with ".last.png" added at the last).

#include "ApplicationBench.h"
#include "app/ProgramEntry.h"
#include "app/scheduler/VQzScheduler.h"
#include "app/scheduler/VSystemEventSource.h"
#include "app/usermode/NewStructureResources.h"
#include "app/usermode/UserModeList.h"
#include "database/access/StructureAccess.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VDBTableContext.h"
#include "database/application/VQzDatabase_application.h"
#include "database/opening/VApplicationStartUp.h"
#include "database/opening/VDatabaseStartupParameters.h"
#include "forms/entry/saisierec_list.h"
#include "language/context/VDBLanguageContext.h"
#include "language/parser/ICodeDatabase.h"
#include "language/parser/StructureCodeNames.h"
#include "language/parser/VListCodeDatabase.h"
#include "runtime/dialogs/Alerts.h"
#include "runtime/tasks/ProcessSeams.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/tasks/VQzTaskManager.h"
#include "widgets/painters/VI_Manager.h"

#include "platform/base/VFile.h"
#include "platform/base/VProcess.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VRegion.h"
#include "platform/panes/VWindow.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// The application window's content, as user mode opens it.
constexpr int kWidth = 600;
constexpr int kHeight = 450;

const bool sFontsChosen = [] {
	std::string conf = std::string(GetSourceShareFolder()) + "/fonts/fonts.conf";
	setenv("FONTCONFIG_FILE", conf.c_str(), 0);
	setenv("QZ_FONTCONFIG_FILE", conf.c_str(), 0);
	return true;
}();

struct ListSession {
	VQzDatabase_application_impl* fDatabase = nullptr;
	VDBLanguageContext* fLanguage = nullptr;
	VDBQzTableProxy* fTable = nullptr;
	std::string fData;
	int32_t fPages = 0; // as the list counted them
	int32_t fRowsPerPage = 0;
};

ListSession sSession;

// The list loaded and started in its window over the table's whole selection.
struct UserModeList {
	std::unique_ptr<saisierec_list> fList;
	VWindow* fWindow = nullptr;
	VDBTableContext* fTable = nullptr;

	UserModeList()
	{
		VDBBaseContext* base = sSession.fLanguage->GetBaseContext();
		fTable = base ? base->RetainTableContext(sSession.fTable) : nullptr;
		fList = NewUserModeList(sSession.fLanguage, sSession.fTable);
		VFormInfo form;
		if (!fTable || !sSession.fDatabase->FindFormInfo(sSession.fTable, VString("Forms/CustomerList.json"), form) || !fList->LoadForm(form, VString(), true, true, 0))
			std::abort();
		fTable->SelectAllRecords(0);
		const VRect content = VRect::FromSize(0, 0, kWidth, kHeight);
		fWindow = VWindowMgr::Get().NewWindow(content, content, 0);
		fList->SetWindow(fWindow);
		// The scroll bars and the form's area in the window, as the list's run installs them.
		fList->InstallScroller(kWidth, kHeight);
		fList->StartEntry();
		(void)fList->GotoObject(nullptr); // the rows take the clicks: no focus ring
		(void)fList->Synchronize();
	}
	~UserModeList()
	{
		fList.reset();
		ReleaseRefCountable(&fTable);
	}

	int32_t RowsPerPage() const
	{
		const MacRect detail = fList->GetDetailRect();
		return (detail.fBottom - detail.fTop) / fList->GetRowHeight(true);
	}
	int32_t CountPages() const
	{
		const int32_t rows = RowsPerPage();
		return rows > 0 ? (fTable->CountRecordsInSelection() + rows - 1) / rows : 0;
	}
	// The page scrolled to and the whole window drawn into its back buffer.
	void DrawPage(int32_t inPage)
	{
		// The last page ends with the last row.
		const int32_t height = fList->GetRowHeight(true);
		const MacRect detail = fList->GetDetailRect();
		const int32_t bottom = fTable->CountRecordsInSelection() * height - (detail.fBottom - detail.fTop);
		(void)fList->ScrollVerticallyTo(std::min(inPage * RowsPerPage() * height, bottom));
		std::unique_ptr<VImageGraphicContext> context = fWindow->NewContentContext();
		// As the window paints it: through the entry, its composition and the list.
		static_cast<saisierec&>(*fList).Draw(context.get(), VRegion(VRect::FromSize(0, 0, kWidth, kHeight)));
		fWindow->ValidateAll();
	}
};

void BM_UserModeListPages(benchmark::State& ioState)
{
	UserModeList list;
	const int32_t pages = list.CountPages();
	if (pages < 2) {
		ioState.SkipWithError("the list has no pages to scroll");
		return;
	}
	const char* shot = std::getenv("QZ_USER_LIST_BENCH_SHOT");
	if (shot && !*shot)
		shot = nullptr;
	if (shot) {
		list.DrawPage(0);
		(void)list.fWindow->GetBackBuffer().WritePNGFile(VString(shot));
	}
	for (auto _ : ioState)
		for (int32_t page = 0; page < pages; ++page)
			list.DrawPage(page);
	// The last page shows the last record: the list scrolled to its end.
	int32_t first = 0;
	int32_t count = 0;
	list.fList->GetVisibleRowRange(first, count);
	if (first + count - 1 < list.fTable->CountRecordsInSelection() || !list.fList->GetFailedRows().empty())
		ioState.SkipWithError("the list did not reach its last record");
	benchmark::DoNotOptimize(list.fWindow->GetBackBuffer().GetData());
	if (shot)
		(void)list.fWindow->GetBackBuffer().WritePNGFile(VString((std::string(shot) + ".last.png").c_str()));
	sSession.fPages = pages;
	sSession.fRowsPerPage = list.RowsPerPage();
	ioState.counters["pages"] = pages;
	ioState.counters["rows_per_page"] = list.RowsPerPage();
	ioState.SetItemsProcessed(int64_t(ioState.iterations()) * pages);
}
BENCHMARK(BM_UserModeListPages)->Unit(benchmark::kMillisecond);

// The rows' three shown texts as sqlite3 reads them, in record order.
std::vector<std::string> ReadRows(const std::string& inData)
{
	std::vector<std::string> texts;
	sqlite3* db = nullptr;
	sqlite3_stmt* read = nullptr;
	if (sqlite3_open_v2(inData.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK || sqlite3_prepare_v2(db, "SELECT f1, f2, f3 FROM t1 ORDER BY rec", -1, &read, nullptr) != SQLITE_OK)
		std::abort();
	while (sqlite3_step(read) == SQLITE_ROW)
		for (int column = 0; column < 3; ++column)
			texts.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(read, column)));
	sqlite3_finalize(read);
	sqlite3_close(db);
	return texts;
}

// The same pages in a plain program: a white page, the three column titles, then the page's
// rows as three texts each at the list's places (the header 30 pixels, rows of 22).
void BM_PlainCairoPages(benchmark::State& ioState)
{
	if (sSession.fPages == 0) {
		ioState.SkipWithError("the list's pages were not counted");
		return;
	}
	const std::vector<std::string> texts = ReadRows(sSession.fData);
	const size_t rows = texts.size() / 3;
	cairo_surface_t* page = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
	cairo_t* cr = cairo_create(page);
	PangoLayout* layout = pango_cairo_create_layout(cr);
	PangoFontDescription* font = pango_font_description_from_string("Sans 12px");
	pango_layout_set_font_description(layout, font);
	const int columns[] = { 10, 170, 330 };
	const int widths[] = { 150, 150, 100 };
	const char* const titles[] = { "Name", "City", "Balance" };
	auto text = [&](const std::string& inText, int inColumn, int inTop) {
		pango_layout_set_text(layout, inText.c_str(), int(inText.size()));
		pango_layout_set_width(layout, widths[inColumn] * PANGO_SCALE);
		cairo_move_to(cr, columns[inColumn], inTop);
		pango_cairo_show_layout(cr, layout);
	};
	for (auto _ : ioState)
		for (int32_t number = 0; number < sSession.fPages; ++number) {
			cairo_set_source_rgb(cr, 1, 1, 1);
			cairo_paint(cr);
			cairo_set_source_rgb(cr, 0, 0, 0);
			for (int column = 0; column < 3; ++column)
				text(titles[column], column, 5);
			for (int32_t row = 0; row < sSession.fRowsPerPage; ++row) {
				const size_t index = size_t(number) * size_t(sSession.fRowsPerPage) + size_t(row);
				if (index >= rows)
					break;
				for (int column = 0; column < 3; ++column)
					text(texts[index * 3 + size_t(column)], column, 31 + 22 * row);
			}
			cairo_surface_flush(page);
		}
	benchmark::DoNotOptimize(cairo_image_surface_get_data(page));
	ioState.counters["pages"] = sSession.fPages;
	pango_font_description_free(font);
	g_object_unref(layout);
	cairo_destroy(cr);
	cairo_surface_destroy(page);
}
BENCHMARK(BM_PlainCairoPages)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	const char* application = std::getenv("QZ_USER_LIST_BENCH_APP");
	const char* data = std::getenv("QZ_USER_LIST_BENCH_DATA");
	if (!application || !data) {
		std::fprintf(stderr, "bench_user_mode_list: run by bench/user_mode_list.sh (QZ_USER_LIST_BENCH_APP and QZ_USER_LIST_BENCH_DATA)\n");
		return 0;
	}
	sSession.fData = data;
	const int status = RunOverApplication("bench_user_mode_list", application, "Customers", true, [](const OpenedApplication& inOpened) {
		sSession.fDatabase = inOpened.fDatabase;
		sSession.fLanguage = inOpened.fLanguage;
		sSession.fTable = inOpened.fTable;
		benchmark::RunSpecifiedBenchmarks();
	});
	benchmark::Shutdown();
	return status;
}

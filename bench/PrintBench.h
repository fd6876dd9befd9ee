#pragma once

// What the printing benchmarks print and run the print manager in: a 200-page document of 50
// text lines and 20 rectangles a page; one process that owns whatever it asks for, with no
// progress, log or preview.

#include "printing/VQzPrintManager_Legacy.h"

#include "platform/paint/VGraphicContext.h"

#include <string>

constexpr int kBenchPages = 200;
constexpr int kBenchLines = 50;
constexpr int kBenchRectangles = 20;

inline std::string BenchLineText(int inPage, int inLine)
{
	return "Page " + std::to_string(inPage) + ", line " + std::to_string(inLine) + ": the quick brown fox jumps over the lazy dog";
}

class VBenchPrintingProcesses : public IPrintingProcesses {
public:
	ulmo::sLONG GetCurrentNumber() const override { return 1; }
	ulmo::VString GetName(ulmo::sLONG) const override { return ulmo::VString("Bench"); }
	bool Sleep(ulmo::sLONG) override { return false; }
	ulmo::VRefPtr<ulmo::VProgressIndicator> CreateProgress(const ulmo::VString&) override { return nullptr; }
	ulmo::VString Localize(const char* inKey) const override { return ulmo::VString(inKey); }
	ulmo::VString GetListString(ulmo::sLONG, ulmo::sLONG) const override { return ulmo::VString(); }
	void LogPageRange(const ulmo::VString&) override {}
	ulmo::VString OpenPreviewDocument(const ulmo::VString&) override { return ulmo::VString(); }
	void ClosePreviewDocument(bool) override {}
};

// The document as a printing command prints it: printer, pages, document closed, printer back.
inline void PrintBenchDocument(VQzPrintManager_Legacy& ioManager)
{
	ioManager.OpenPrinter();
	for (int page = 1; page <= kBenchPages; ++page) {
		ioManager.BeginPage();
		ulmo::VGraphicContext* context = ioManager.GetGraphicContext();
		for (int line = 0; line < kBenchLines; ++line)
			context->DrawText(ulmo::VString(std::string_view(BenchLineText(page, line))), ulmo::VPoint{ 40, 40.0 + line * 14 });
		for (int r = 0; r < kBenchRectangles; ++r)
			context->FillRect(ulmo::VRect::FromSize(40 + r * 25, 760, 20, 20));
		ioManager.EndPage();
	}
	ioManager.ClosePrintDocument();
	ioManager.EndPrintProgress();
	ioManager.ClosePrinter();
}

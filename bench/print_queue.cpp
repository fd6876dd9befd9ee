// A 200-page document (50 text lines and 20 rectangles a page) printed to a local CUPS queue
// through the print manager, against the same document printed to a file and handed to the
// queue by `lp -d`. Both wait until the queue's backend has written the whole job. Target:
// the manager within 1.5 times the file and lp. The queue is a print server of the bench's
// own (cupsd on a Unix socket, as the tests run it); it needs root and cupsd.
//   build/bench/bench_print_queue --benchmark_repetitions=3 --benchmark_report_aggregates_only

#include "printing/PrintRecords.h"
#include "printing/VQzPrintManager_Legacy.h"

#include "PrintBench.h"

#include "support/PrintServer.h"

#include <benchmark/benchmark.h>

#include <filesystem>

using namespace ulmo;

namespace {

// The output file of the queue, removed, then waited for again.
void WaitForJob(const qztest::PrintServer& inServer, benchmark::State& ioState)
{
	if (inServer.WaitForPages() != kBenchPages)
		ioState.SkipWithError("the queue did not write the job");
	std::filesystem::remove(inServer.Output());
}

void BM_ManagerToQueue(benchmark::State& state)
{
	qztest::PrintServer server;
	if (!server.WhyNot().empty()) {
		state.SkipWithError(server.WhyNot().c_str());
		return;
	}
	(void)SetPrinterName(VString("Office"));
	SetPrintDestinationFile(VString());
	VBenchPrintingProcesses processes;
	VQzPrintManager_Legacy manager(processes);
	for (auto _ : state) {
		PrintBenchDocument(manager);
		WaitForJob(server, state);
	}
	(void)SetPrinterName(VString("Document Writer"));
}

void BM_FileThenLp(benchmark::State& state)
{
	qztest::PrintServer server;
	if (!server.WhyNot().empty()) {
		state.SkipWithError(server.WhyNot().c_str());
		return;
	}
	const std::string file = (std::filesystem::temp_directory_path() / ("qz-bench-queue-" + std::to_string(::getpid()) + ".pdf")).string();
	(void)SetPrinterName(VString("Document Writer"));
	SetPrintDestinationFile(VString(std::string_view(file)));
	VBenchPrintingProcesses processes;
	VQzPrintManager_Legacy manager(processes);
	for (auto _ : state) {
		PrintBenchDocument(manager);
		if (qztest::RunCommand("lp -d Office " + qztest::Quote(file) + " >/dev/null 2>&1").fStatus != 0)
			state.SkipWithError("lp refused the file");
		WaitForJob(server, state);
	}
	SetPrintDestinationFile(VString());
	std::filesystem::remove(file);
}

} // namespace

BENCHMARK(BM_ManagerToQueue)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FileThenLp)->Unit(benchmark::kMillisecond)->Iterations(5);

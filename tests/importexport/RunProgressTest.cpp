// The runs' progress: one session over the run's records, told as records move, and a stop
// from the indicator ending the run after the record at which it came, as a failure.

#include "IEFixture.h"

#include "database/access/EngineProgress.h"

namespace {

using namespace ietest;
using namespace ulmo;

const FakeStructure kPerson({ { kIEKindAlpha, 20, "Name" }, { kIEKindLong, 0, "Number" } });

// An indicator that stops its work once it has been told inStopAt records (never for 0), and
// keeps the session's maximum, the last message and the last value it was told.
class StoppingIndicator : public VProgressIndicator {
public:
	explicit StoppingIndicator(sLONG8 inStopAt)
		: fStopAt(inStopAt)
	{
	}
	sLONG8 fStopAt;
	sLONG8 fMax = -2;
	sLONG8 fLast = 0;
	VString fMessage;
	int fSessions = 0;

protected:
	void DoBeginSession(sLONG) override
	{
		VProgressSessionInfo info;
		if (GetProgressInfo(info) && info.GetInfo(0)) {
			fMax = info.GetInfo(0)->fMax;
			fMessage = info.GetInfo(0)->fMessage;
		}
		++fSessions;
	}
	void DoProgress() override
	{
		VProgressSessionInfo info;
		if (GetProgressInfo(info) && info.GetInfo(0)) {
			fLast = info.GetInfo(0)->fValue;
			fMessage = info.GetInfo(0)->fMessage;
		}
		if (fStopAt != 0 && fLast >= fStopAt)
			UserAbort();
	}
};

class StoppingSource : public IEngineProgressSource {
public:
	explicit StoppingSource(sLONG8 inStopAt)
		: fIndicator(new StoppingIndicator(inStopAt), false)
	{
		fPrevious = SetEngineProgressSource(this);
	}
	~StoppingSource() override { SetEngineProgressSource(fPrevious); }
	VProgressIndicator* MakeProgress(sLONG, bool) override
	{
		fIndicator->Retain();
		return fIndicator.Get();
	}
	VRefPtr<StoppingIndicator> fIndicator;
	IEngineProgressSource* fPrevious = nullptr;
};

std::vector<Row> People(int inCount)
{
	std::vector<Row> rows;
	for (int i = 1; i <= inCount; ++i)
		rows.push_back({ Text(("Person " + std::to_string(i)).c_str()), Long(i) });
	return rows;
}

TEST_F(IEFiles, AnExportShowsItsRecordsAndStopsAfterTheOneItIsStoppedAt)
{
	// The export tells its moves every few records: a stop ends it within those few.
	constexpr sLONG8 kFew = VYieldPacer::kStepsPerYield;
	struct Case {
		sLONG8 fStopAt;
		bool fResult;
	};
	const Case kCases[] = { { 0, true }, { 1, false }, { 120, false }, { 201, false } };
	for (const Case& c : kCases) {
		SCOPED_TRACE(c.fStopAt);
		StoppingSource source(c.fStopAt);
		auto settings = ExportSettings(kPerson, kIEFormatText, "people.txt");
		MemoryRecords records;
		records.fRows = People(500);
		EXPECT_EQ(settings->GetEngine()->Export(records), c.fResult);
		EXPECT_EQ(settings->GetEngine()->WasStopped(), !c.fResult);
		std::string bytes = ReadBytes(settings->GetFilePath());
		sLONG8 lines = sLONG8(std::count(bytes.begin(), bytes.end(), '\r'));
		const StoppingIndicator& shown = *source.fIndicator;
		// What was told is what was written, all of it or up to the stop and a few more.
		EXPECT_EQ(shown.fLast, lines);
		if (c.fResult) {
			EXPECT_EQ(lines, 500);
		} else {
			EXPECT_GE(lines, c.fStopAt);
			EXPECT_LE(lines, c.fStopAt + kFew);
		}
		EXPECT_EQ(shown.fSessions, 1);
		EXPECT_EQ(shown.fMax, 500);
		// The last message tells the records moved of the records to move.
		std::string message = shown.fMessage.ToUTF8();
		std::string counts = "  " + std::to_string(lines) + "/500";
		EXPECT_TRUE(message.size() > counts.size() && message.compare(message.size() - counts.size(), counts.size(), counts) == 0) << message;
		EXPECT_TRUE(shown.GetSessionCount() == 0);
	}
}

TEST_F(IEFiles, AnImportStoppedAfterABlockKeepsThatBlockAndFails)
{
	std::string text;
	for (int i = 1; i <= 450; ++i)
		text += "Person " + std::to_string(i) + "\t" + std::to_string(i) + "\r";
	WriteBytes(PathOf("people.txt"), text);
	struct Case {
		sLONG8 fStopAt;
		bool fResult;
		size_t fRows;
	};
	const Case kCases[] = { { 0, true, 450 }, { 1, false, 200 }, { 201, false, 400 } };
	for (const Case& c : kCases) {
		SCOPED_TRACE(c.fStopAt);
		StoppingSource source(c.fStopAt);
		FakeStructure none({});
		IE_Settings settings(0, true, nullptr, &none);
		settings.fFieldDelimiter = "\t";
		settings.fRecordDelimiter = "\r";
		settings.SetFilePath(PathOf("people.txt"));
		ASSERT_TRUE(settings.CreateImportEngine(false));
		(void)settings.GetEngine()->Analyze();
		MemoryRecords records;
		EXPECT_EQ(settings.GetEngine()->Import(records), c.fResult);
		ASSERT_EQ(records.fWritten.size(), c.fRows);
		EXPECT_EQ(records.fWritten.back()[0], "Person " + std::to_string(c.fRows));
		EXPECT_EQ(source.fIndicator->fLast, sLONG8(c.fRows));
	}
}

} // namespace

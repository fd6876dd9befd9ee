/*
 * Drives a value controller through sampling, history, automatic levels, streaming, links and
 * creation by kind. Time and change stamps are plain arguments, so the schedules are exact and
 * need no clock. The sampling test sets fSource, calls Update, then reads the reported change, the
 * figure and fSamples. The streaming tests hand lambdas to WriteBytes and ReadBytes and compare
 * what a second value or list ends up with.
 */
#include "MonitorTestSupport.h"

#include "monitor/data/VMachineValueControllers.h"
#include "platform/base/VStream.h"

using namespace ulmo;
using namespace monitor_test;

namespace {

VRefPtr<TestValue> MakeValue(const char* inName = "Figure")
{
	return VRefPtr<TestValue>(new TestValue(VString(inName)), false);
}

} // namespace

TEST(ValueController, UpdateSamplesOnScheduleAndReportsOnlyChanges)
{
	// Period -1: sampled once, then only after a refresh.
	auto once = MakeValue();
	// The first update samples even though the period is -1, because a new value starts out stale.
	// The second argument becomes the change stamp when a change is reported.
	EXPECT_TRUE(once->Update(10, 1));
	EXPECT_EQ(once->GetChangeStamp(), 1);
	once->fSource = 5;
	// No sample is taken, so the new source 5 stays unseen. RequestRefresh below is what lets the
	// update at 30 pick it up, with stamp 3.
	EXPECT_FALSE(once->Update(20, 2));
	EXPECT_EQ(once->fSamples, 1);
	once->RequestRefresh(false);
	EXPECT_TRUE(once->Update(30, 3));
	EXPECT_EQ(once->GetLong(), 5);
	EXPECT_EQ(once->GetChangeStamp(), 3);
	// A stale value reports a change once even when its figure is the same.
	once->MarkStale();
	EXPECT_TRUE(once->Update(40, 4));

	// A positive period samples strictly after the due time, and reports real changes only.
	auto timed = MakeValue();
	timed->SetSamplePeriod(1000);
	EXPECT_TRUE(timed->Update(100, 1)); // first, stale
	EXPECT_FALSE(timed->Update(1100, 2)); // due at 1100: not yet
	EXPECT_EQ(timed->fSamples, 1);
	// The sample at 1101 moves the due time to 2101 even though it finds no change. That is why
	// 1500 misses the new source 9 and 2102 reports it.
	EXPECT_FALSE(timed->Update(1101, 3)); // sampled, same figure
	EXPECT_EQ(timed->fSamples, 2);
	timed->fSource = 9;
	EXPECT_FALSE(timed->Update(1500, 4));
	EXPECT_TRUE(timed->Update(2102, 5));
	EXPECT_EQ(timed->GetChangeStamp(), 5);
	// A change pushed between samples is reported by the next update.
	timed->SetChangedPending();
	// At 2200 no sample is due, as the last was at 2102, so the true comes from the pending mark
	// alone. Reporting it clears the mark, and the update at 2300 is quiet again.
	EXPECT_TRUE(timed->Update(2200, 6));
	EXPECT_FALSE(timed->Update(2300, 7));
}

TEST(ValueController, HistoryKeepsItsDurationAndDropsOlderPoints)
{
	auto value = MakeValue();
	value->EnableHistory(1000);
	EXPECT_EQ(value->GetHistoryDuration(), 60000u);
	value->SetHistoryDuration(0);
	EXPECT_EQ(value->GetHistoryDuration(), 60000u);
	// These four fit the 60000 that is kept. The point at 120000 then moves the limit to 120000 -
	// 60000 = 60000, which drops 50000 and 59999 and keeps the point exactly on the limit.
	for (uLONG time : { 50000u, 59999u, 60000u, 90000u })
		value->AddHistoryPoint(time, 1.0, false, false);
	value->AddHistoryPoint(120000, 2.0, false, false);
	EXPECT_EQ(Times(value->GetHistory()), (std::vector<uLONG>{ 60000, 90000, 120000 }));
	value->AddHistoryPoint(120000, 3.0, true, false);
	EXPECT_EQ(value->GetGroupHistory().size(), 1u);
	// With false the history stops but its points stay readable; with true both lists are emptied
	// as well.
	value->SuspendHistory(false);
	EXPECT_FALSE(value->IsHistoryEnabled());
	EXPECT_EQ(value->GetHistory().size(), 3u);
	value->SuspendHistory(true);
	EXPECT_TRUE(value->GetHistory().empty());
	EXPECT_TRUE(value->GetGroupHistory().empty());
}

TEST(ValueController, AutomaticLevelsFollowTheKeptSpan)
{
	struct Case {
		const char* fName;
		bool fHistory;
		uLONG fSpan;
		sLONG fLevel;
		sLONG fPeriod;
		uLONG fDuration;
	};
	const Case cases[] = {
		{ "no history", false, 1200000, 0, 1000, 60000 },
		{ "half a minute", true, 30000, 0, 1000, 60000 },
		{ "twenty minutes", true, 1200000, 2, 30000, 1800000 },
		{ "five hours", true, 18000000, 6, 60000, 14400000 },
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.fName);
		auto value = MakeValue();
		// The duration is a second longer than the span, so adding the second point does not drop
		// the first.
		value->EnableHistory(test.fSpan + 1000);
		value->AddHistoryPoint(1000, 1, false, false);
		value->AddHistoryPoint(1000 + test.fSpan, 1, false, false);
		// Suspending with false leaves the points in place, so this case shows that a span of
		// twenty minutes counts for nothing while the history is off.
		if (!test.fHistory)
			value->SuspendHistory(false);
		// Switching on picks the level at once from the points held. Twenty minutes is too long
		// for the 900000 of level 1 and gets level 2; five hours gets level 6, whose 14400000 is
		// shorter than the span.
		value->SetAutoHistoryLevels(true);
		EXPECT_EQ(value->GetHistoryLevel(), test.fLevel);
		EXPECT_EQ(value->GetSamplePeriod(), test.fPeriod);
		EXPECT_EQ(value->GetHistoryDuration(), test.fDuration);
	}
}

TEST(ValueController, ArrivingPointsMoveTheLevelTowardsCoarserOnes)
{
	auto value = MakeValue();
	value->EnableHistory(60000);
	value->SetAutoHistoryLevels(true);
	value->AddHistoryPoint(1000, 1, false, true);
	value->AddHistoryPoint(61000, 1, false, true); // age 60000: still level 0
	EXPECT_EQ(value->GetHistoryLevel(), 0);
	value->AddHistoryPoint(61001, 1, false, true); // past a minute: 15-minute level
	EXPECT_EQ(value->GetHistoryLevel(), 1);
	EXPECT_EQ(value->GetSamplePeriod(), 10000);
	EXPECT_EQ(value->GetHistoryDuration(), 900000u);
	// The age is past the 1800000 of level 2, so the level goes from 1 straight to 3. It has to be
	// measured before old points are dropped: under the 900000 of level 1 the limit would be
	// 2101000 and the point at 1000 would be gone.
	value->AddHistoryPoint(1000 + 3000000, 1, false, true); // 50 minutes: the 1-hour level
	EXPECT_EQ(value->GetHistoryLevel(), 3);
	EXPECT_EQ(value->GetHistoryDuration(), 3600000u);
	// Switched off: the period and the duration stay.
	value->SetAutoHistoryLevels(false);
	EXPECT_EQ(value->GetSamplePeriod(), 60000);
	// An age of 9000000 is more than level 3 keeps, but with the automatic off the level reads 0
	// and the period stays at the 60000 set earlier.
	value->AddHistoryPoint(1000 + 9000000, 1, false, true);
	EXPECT_EQ(value->GetHistoryLevel(), 0);
	EXPECT_EQ(value->GetSamplePeriod(), 60000);
}

TEST(ValueController, PointListsSendOnlyNewPointsInTheNarrowestForm)
{
	struct Case {
		const char* fName;
		std::vector<uLONG> fTimes;
		uLONG fSince;
		// Each point is a time offset of 2 or 4 bytes and a 4-byte float, so two compact points
		// make 21 bytes and two wide ones 25. With nothing new, only the two counts are sent.
		size_t fBytes; // counts, base, compact flag, points
	};
	// The form depends on the distance between the first and last time sent: 65545 - 10 = 65535
	// still fits 16 bits, 65546 - 10 = 65536 does not. A point at exactly fSince counts as already
	// sent.
	const Case cases[] = {
		{ "span 65535 compact", { 10, 65545 }, 0, 2 + 2 + 4 + 1 + 2 * (2 + 4) },
		{ "span 65536 wide", { 10, 65546 }, 0, 2 + 2 + 4 + 1 + 2 * (4 + 4) },
		{ "only newer than since", { 10, 20, 30 }, 20, 2 + 2 + 4 + 1 + 1 * (2 + 4) },
		{ "since after every point", { 10, 20 }, 25, 2 + 2 },
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.fName);
		HistoryPoints points;
		for (uLONG time : test.fTimes)
			points.push_back({ time, float(time) / 2 });
		Bytes bytes = WriteBytes([&](VStream& ioStream) { VValueController::WritePoints(&ioStream, points, test.fSince); });
		EXPECT_EQ(bytes.size(), test.fBytes);
		// A receiver that already holds the older points ends with the sender's list.
		HistoryPoints received;
		// Gives the receiver the points up to fSince, which the sender leaves out. The total in
		// the record then tells it how many of them to keep.
		for (uLONG time : test.fTimes) {
			if (time <= test.fSince)
				received.push_back({ time, float(time) / 2 });
		}
		if (received.empty() && test.fSince >= test.fTimes.back())
			received = points;
		EXPECT_EQ(ReadBytes(bytes, [&](VStream& ioStream) { EXPECT_TRUE(VValueController::ReadPoints(&ioStream, received)); return ioStream.GetLastError(); }), VE_OK);
		EXPECT_EQ(Times(received), test.fTimes);
		for (size_t i = 0; i < received.size(); ++i)
			EXPECT_EQ(received[i].fValue, points[i].fValue);
	}
}

TEST(ValueController, AReceiverMergesNewPointsAndRefusesImpossibleCounts)
{
	HistoryPoints sender;
	for (uLONG time : { 100u, 200u, 300u, 400u })
		sender.push_back({ time, float(time) });
	Bytes bytes = WriteBytes([&](VStream& ioStream) { VValueController::WritePoints(&ioStream, sender, 200); });
	// Five points held, two new of four: the three oldest go, two stay, two arrive.
	HistoryPoints receiver;
	for (uLONG time : { 1u, 2u, 3u, 4u, 5u })
		receiver.push_back({ time, 0.0f });
	EXPECT_EQ(ReadBytes(bytes, [&](VStream& ioStream) { EXPECT_TRUE(VValueController::ReadPoints(&ioStream, receiver)); return ioStream.GetLastError(); }), VE_OK);
	EXPECT_EQ(Times(receiver), (std::vector<uLONG>{ 4, 5, 300, 400 }));
	// A receiver that missed transfers gets zero points in front.
	HistoryPoints empty;
	// Four announced minus two sent leaves two the receiver does not have. Zeros fill their
	// places, which keeps the list as long as the sender's.
	EXPECT_EQ(ReadBytes(bytes, [&](VStream& ioStream) { EXPECT_TRUE(VValueController::ReadPoints(&ioStream, empty)); return ioStream.GetLastError(); }), VE_OK);
	EXPECT_EQ(Times(empty), (std::vector<uLONG>{ 0, 0, 300, 400 }));

	// More new points than the list holds: refused, the list untouched.
	Bytes forged = bytes;
	forged[0] = 9; // new count 9 of a total of 4
	HistoryPoints kept = sender;
	ReadBytes(forged, [&](VStream& ioStream) { EXPECT_FALSE(VValueController::ReadPoints(&ioStream, kept)); return VE_OK; });
	EXPECT_EQ(Times(kept), Times(sender));
}

TEST(ValueController, TheValueRecordRoundTripsInBothByteOrders)
{
	for (bool swap : { false, true }) {
		SCOPED_TRACE(swap ? "swapped" : "native");
		auto value = MakeValue("Moni_C_Figure");
		value->SetHasFlagKey(true);
		value->SetSamplePeriod(2500);
		// The two points are 69000 apart, so with a duration of only one minute the second would
		// push out the first.
		value->EnableHistory(120000);
		value->AddHistoryPoint(1000, 1.5, false, false);
		value->AddHistoryPoint(70000, 2.5, false, false);
		value->AddHistoryPoint(70000, 7.0, true, false);
		value->fSource = value->fFigure = 42;
		Bytes bytes = WriteBytes([&](VStream& ioStream) { EXPECT_EQ(value->WriteToStream(&ioStream), VE_OK); }, swap);
		auto copy = MakeValue("");
		EXPECT_EQ(ReadBytes(bytes, [&](VStream& ioStream) { return copy->ReadFromStream(&ioStream); }, swap), VE_OK);
		EXPECT_EQ(copy->GetName().ToUTF8(), "Moni_C_Figure");
		EXPECT_EQ(copy->GetID(), value->GetID());
		EXPECT_EQ(copy->GetSamplePeriod(), 2500);
		EXPECT_EQ(copy->GetFlagKey().ToUTF8(), "Moni_X_Figure_U");
		EXPECT_EQ(copy->GetHistoryDuration(), 120000u);
		EXPECT_EQ(Times(copy->GetHistory()), (std::vector<uLONG>{ 1000, 70000 }));
		EXPECT_EQ(copy->GetHistory().back().fValue, 2.5f);
		ASSERT_EQ(copy->GetGroupHistory().size(), 1u);
		EXPECT_EQ(copy->GetGroupHistory().front().fValue, 7.0f);
		EXPECT_EQ(copy->GetLong(), 42);
		// Cut short: the read stops with the stream's error.
		Bytes cut(bytes.begin(), bytes.end() - 3);
		EXPECT_NE(ReadBytes(cut, [&](VStream& ioStream) { return MakeValue()->ReadFromStream(&ioStream); }, swap), VE_OK);
	}
	EXPECT_EQ(MakeValue()->WriteToStream(nullptr), VE_STREAM_BAD_DATA);
	EXPECT_EQ(MakeValue()->ReadFromStream(nullptr), VE_STREAM_NOT_OPENED);
}

TEST(ValueController, BuildFlagKeyRewritesTheFirstMarkOfTheName)
{
	// Without a known mark the first underscore becomes "_X_", as in Plain_Name, and a name with
	// no underscore only gets "_U". A leading underscore is dropped, and an "_X_" already there is
	// kept, not doubled.
	const std::pair<const char*, const char*> cases[] = {
		{ "Moni_C_MNTCE_LogPath", "Moni_X_MNTCE_LogPath_U" },
		{ "_Moni_C_HardDriveTable", "Moni_X_HardDriveTable_U" },
		{ "Moni_W_SQLInfo_State", "Moni_X_SQLInfo_State_U" },
		{ "Moni_R_SetDisplay", "Moni_X_SetDisplay_U" },
		{ "Moni_W_A_C_B", "Moni_W_A_X_B_U" }, // "_C_" wins over an earlier "_W_"
		{ "Moni_X_Already", "Moni_X_Already_U" },
		{ "Plain_Name", "Plain_X_Name_U" },
		{ "Nothing", "Nothing_U" },
	};
	for (const auto& [name, key] : cases)
		EXPECT_EQ(VValueController::BuildFlagKey(VString(name)).ToUTF8(), key) << name;
}

TEST(ValueController, LinksHoldReferencesExceptToThemselves)
{
	auto value = MakeValue();
	auto other = MakeValue("Other");
	sLONG before = other->GetRefCount();
	value->LinkTo(other.Get());
	EXPECT_EQ(other->GetRefCount(), before + 1);
	EXPECT_EQ(value->GetLinkID(), other->GetID());
	EXPECT_TRUE(value->GetLinkChanged());
	value->DropLink();
	EXPECT_EQ(other->GetRefCount(), before);
	EXPECT_TRUE(value->GetLinkChanged());
	value->DropLink();
	EXPECT_FALSE(value->GetLinkChanged());

	sLONG own = value->GetRefCount();
	// A link to itself takes no reference, as the value would otherwise keep itself alive.
	// Clearing the link further down must therefore release none, which the last count checks.
	value->LinkTo(value.Get());
	EXPECT_EQ(value->GetRefCount(), own);
	EXPECT_EQ(value->GetLinkedValue(), value.Get());
	// Without an owner, a link identifier waits; ResolveLink drops a bound value that no
	// longer matches it.
	value->SetLinkID(other->GetID());
	EXPECT_EQ(value->GetLinkID(), other->GetID());
	value->SetLinkID(0);
	EXPECT_EQ(value->GetLinkedValue(), nullptr);
	EXPECT_EQ(value->GetRefCount(), own);
}

TEST(ValueController, VisitorEmptiesHistoriesOrReleasesValues)
{
	auto kept = MakeValue();
	kept->EnableHistory(60000);
	kept->AddHistoryPoint(10, 1, false, false);
	kept->AddHistoryPoint(10, 1, true, false);
	VValueController* slot = kept.Get();
	ValueControllerVisitor{ ValueControllerVisitor::kEmptyHistories }(slot);
	EXPECT_TRUE(kept->GetHistory().empty());
	EXPECT_TRUE(kept->GetGroupHistory().empty());
	EXPECT_EQ(slot, kept.Get());
	// Adds the reference the visitor is about to release, so kept stays alive and its count can
	// still be read.
	kept->Retain();
	sLONG count = kept->GetRefCount();
	ValueControllerVisitor{ ValueControllerVisitor::kReleaseValues }(slot);
	EXPECT_EQ(slot, nullptr);
	EXPECT_EQ(kept->GetRefCount(), count - 1);
	ValueControllerVisitor{ ValueControllerVisitor::kReleaseValues }(slot); // an empty slot
}

TEST(ValueController, TheFactoryMakesTheKindsItServesAndNothingElse)
{
	for (sLONG kind : { 0, 2, 3, 4, 13, 16, 18, 19, 20, 21, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 53, 54, 55, 65, 66, 67, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98 }) {
		VRefPtr<VValueController> value(CreateValueController(kind), false);
		ASSERT_NE(value.Get(), nullptr) << kind;
		EXPECT_EQ(value->GetKind(), kind);
		// A kind that is made must also say what type its value has.
		EXPECT_NE(value->GetValueType(), VValueController::kTypeUnknown) << kind;
	}
	// No value uses 51, 52, 68 and 69; the SQL server's (56 to 64) are not served here.
	for (sLONG kind : { -1, 51, 52, 56, 64, 68, 69, 99, 1000 })
		EXPECT_EQ(CreateValueController(kind), nullptr) << kind;
}

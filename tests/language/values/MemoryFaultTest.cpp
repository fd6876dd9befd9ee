// Injected memory faults: each reader runs once with its Nth memory-handle allocation failing,
// for every N up to the first run that sees no fault, with the fault once and for good. Every
// run ends with the value read or with an error and no value, and leaves no handle behind
// (and, under the sanitizers, no leak or bad access).

#include "ValueFormSamples.h"

#include "values/LanguageValueBinary.h"
#include "values/LanguageValueJSON.h"
#include "values/LanguageValueStream.h"
#include "values/VLanguageParameterList.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VPtrStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace ulmo;

namespace {

// More allocations than any of these readers makes for one value.
constexpr int64_t kMaxRuns = 5000;

struct FaultGuard {
	~FaultGuard() { EmuFailNthAllocation(0); }
};

// The allocations a run may make fail: those between Open and Close, so that the test's own
// setup and checks are never hit.
class FaultWindow {
public:
	FaultWindow(int64_t inNth, bool inPersistent)
		: fNth(inNth)
		, fPersistent(inPersistent)
	{}
	void Open() { EmuFailNthAllocation(fNth, fPersistent); }
	void Close() { EmuFailNthAllocation(0); }

private:
	int64_t fNth;
	bool fPersistent;
};

// One run of an operation: false when it failed. It opens the window once its input is made
// and closes it before checking what it read, and must leave nothing allocated once it returns.
using Operation = std::function<bool(FaultWindow& ioWindow)>;

// Answers the number of runs in which the fault hit.
int64_t RunWithEveryFault(const std::string& inWhat, const Operation& inOperation)
{
	FaultGuard guard;
	int64_t faulted = 0;
	for (bool persistent : { false, true }) {
		for (int64_t n = 1;; ++n) {
			if (n >= kMaxRuns) {
				ADD_FAILURE() << inWhat << ": more than " << kMaxRuns << " allocations";
				return faulted;
			}
			SCOPED_TRACE(inWhat + (persistent ? ", every allocation from " : ", allocation ") + std::to_string(n));
			int64_t live = EmuLiveHandleCount();
			FaultWindow window(n, persistent);
			bool ok = inOperation(window);
			window.Close();
			bool fired = EmuAllocationFaultFired();
			vFlushErrors();
			EXPECT_EQ(EmuLiveHandleCount(), live);
			if (!fired) {
				EXPECT_TRUE(ok) << "failed without a fault";
				break;
			}
			++faulted;
			if (::testing::Test::HasFailure())
				return faulted; // one broken path is enough to show
		}
	}
	return faulted;
}

std::string Bytes(VPtrStream& inStream)
{
	return std::string(static_cast<const char*>(inStream.GetDataPtr()), size_t(inStream.GetSize()));
}

} // namespace

TEST(MemoryFault, ValuesReadFromBlobs)
{
	int64_t faulted = 0;
	for (const ValueFormSample& sample : ValueFormSamples()) {
		std::string bytes = ReadFileBytes(FixturePath(sample.fName + ".le.bin"));
		StLanguageValue expected;
		sample.fMake(*expected);
		faulted += RunWithEveryFault(sample.fName, [&](FaultWindow& ioWindow) {
			HandleStream in;
			InitInputHandleStream(in, false, HandleWithBytes(bytes));
			ioWindow.Open();
			StLanguageValue cell;
			int16_t err = ReadValueFromBlob(in, *cell, nullptr);
			ioWindow.Close();
			DisposeHandleStream(in);
			if (err == 0) {
				EXPECT_TRUE(SameValue(*expected, *cell)) << DescribeCell(*cell) << " for " << DescribeCell(*expected);
			} else {
				EXPECT_EQ(cell->fKind, lkUndefined) << "error " << err;
			}
			return err == 0;
		});
		if (HasFailure())
			return;
	}
	EXPECT_GT(faulted, 0);
}

TEST(MemoryFault, ValuesReadFromStreams)
{
	int64_t faulted = 0;
	for (const ValueFormSample& sample : ValueFormSamples()) {
		if (sample.fName == "null")
			continue; // no stream form
		StLanguageValue expected;
		sample.fMake(*expected);
		VPtrStream out;
		ASSERT_EQ(out.OpenWriting(), VE_OK);
		ASSERT_EQ(WriteLanguageValueToStream(out, *expected, nullptr), VE_OK) << sample.fName;
		ASSERT_EQ(out.CloseWriting(), VE_OK);
		std::string bytes = Bytes(out);
		faulted += RunWithEveryFault(sample.fName, [&](FaultWindow& ioWindow) {
			VConstPtrStream in(bytes.data(), bytes.size());
			EXPECT_EQ(in.OpenReading(), VE_OK);
			ioWindow.Open();
			StLanguageValue cell;
			VError err = ReadLanguageValueFromStream(in, *cell, nullptr);
			ioWindow.Close();
			if (err == VE_OK) {
				EXPECT_TRUE(SameValue(*expected, *cell)) << DescribeCell(*cell) << " for " << DescribeCell(*expected);
			} else {
				EXPECT_EQ(cell->fKind, lkUndefined);
			}
			return err == VE_OK;
		});
		if (HasFailure())
			return;
	}
	EXPECT_GT(faulted, 0);
}

TEST(MemoryFault, ParameterListsReadFromStreams)
{
	VLanguageParameterList list(int32_t(ValueFormSamples().size()), lkUndefined);
	for (size_t i = 0; i < ValueFormSamples().size(); ++i) {
		LanguageValue cell; // the list takes its content over
		ValueFormSamples()[i].fMake(cell);
		list.SetValue(int32_t(i), cell);
	}
	VPtrStream out;
	ASSERT_EQ(out.OpenWriting(), VE_OK);
	ASSERT_EQ(list.WriteToStream(out), VE_OK);
	ASSERT_EQ(out.CloseWriting(), VE_OK);
	std::string bytes = Bytes(out);
	int64_t faulted = RunWithEveryFault("parameter list", [&](FaultWindow& ioWindow) {
		VConstPtrStream in(bytes.data(), bytes.size());
		EXPECT_EQ(in.OpenReading(), VE_OK);
		ioWindow.Open();
		VLanguageParameterList back(0, lkUndefined);
		VError err = back.ReadFromStream(in);
		ioWindow.Close();
		if (err == VE_OK) {
			EXPECT_EQ(back.GetCount(), list.GetCount());
			for (int32_t i = 0; i < list.GetCount() && i < back.GetCount(); ++i)
				EXPECT_TRUE(SameValue(*list.GetCell(i), *back.GetCell(i))) << ValueFormSamples()[size_t(i)].fName;
		}
		return err == VE_OK;
	});
	EXPECT_GT(faulted, 0);
}

TEST(MemoryFault, ValuesReadFromJSON)
{
	int64_t faulted = 0;
	for (uBYTE kind : AllValueKinds()) {
		StLanguageValue expected;
		MakeKindSample(kind, *expected);
		VJSONValue json;
		if (LanguageValueToJSON(*expected, json, 0) != kLvOK)
			continue; // no JSON form
		// From the JSON text, as a reader of JSON gets it.
		VString text;
		ASSERT_EQ(json.Stringify(text), VE_OK);
		auto read = [&](LanguageValue& outCell) {
			VJSONValue parsed;
			if (VJSONImporter::ParseString(text, parsed) != VE_OK)
				return kLvConversionFailed;
			int32_t err = MakeTypedCell(kind, outCell);
			return err == kLvOK ? SetLanguageValueFromJSON(parsed, outCell, 0, nullptr) : err;
		};
		{
			StLanguageValue cell;
			if (read(*cell) != kLvOK || !SameValue(*expected, *cell))
				continue; // pictures and pointers do not come back from their text
		}
		faulted += RunWithEveryFault("kind " + std::to_string(kind), [&](FaultWindow& ioWindow) {
			ioWindow.Open();
			StLanguageValue cell;
			int32_t err = read(*cell);
			ioWindow.Close();
			if (err == kLvOK) {
				EXPECT_TRUE(SameValue(*expected, *cell)) << DescribeCell(*cell) << " for " << DescribeCell(*expected);
			}
			return err == kLvOK;
		});
		if (HasFailure())
			return;
	}
	EXPECT_GT(faulted, 0);
}

#pragma once

// Helpers of the monitor's tests: streams written and read back, and a value kind whose
// figure the test sets.

#include "monitor/data/VValueController.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VPtrStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace monitor_test {

using Bytes = std::vector<ulmo::uBYTE>;

inline Bytes WriteBytes(const std::function<void(ulmo::VStream&)>& inWrite, bool inSwap = false)
{
	ulmo::VPtrStream stream;
	stream.SetNeedSwap(inSwap);
	EXPECT_EQ(stream.OpenWriting(), ulmo::VE_OK);
	inWrite(stream);
	EXPECT_EQ(stream.GetLastError(), ulmo::VE_OK);
	EXPECT_EQ(stream.CloseWriting(), ulmo::VE_OK);
	const auto* data = static_cast<const ulmo::uBYTE*>(stream.GetDataPtr());
	return Bytes(data, data + stream.GetDataSize());
}

// Reads inBytes and answers the error of inRead.
inline ulmo::VError ReadBytes(const Bytes& inBytes, const std::function<ulmo::VError(ulmo::VStream&)>& inRead, bool inSwap = false)
{
	ulmo::VConstPtrStream stream(inBytes.data(), inBytes.size());
	stream.SetNeedSwap(inSwap);
	EXPECT_EQ(stream.OpenReading(), ulmo::VE_OK);
	ulmo::VError err = inRead(stream);
	(void)stream.CloseReading();
	return err;
}

// A figure the test sets; each change of it is a change the next sample reports.
class TestValue : public VValueController {
public:
	static constexpr ulmo::sLONG kKind = 0;
	explicit TestValue(const ulmo::VString& inName = ulmo::VString())
		: VValueController(inName)
	{}
	ulmo::sLONG GetKind() const override { return kKind; }
	ulmo::sLONG GetValueType() const override { return kTypeLong; }
	ulmo::sLONG GetLong() const override { return fFigure; }
	ulmo::VError ReadData(ulmo::VStream* inStream) override { return inStream->GetLong(fFigure); }
	ulmo::VError WriteData(ulmo::VStream* inStream) const override { return inStream->PutLong(fFigure); }
	bool Sample(ulmo::uLONG) override
	{
		++fSamples;
		bool changed = fSource != fFigure;
		fFigure = fSource;
		return changed;
	}
	ulmo::sLONG fSource = 0;
	ulmo::sLONG fFigure = 0;
	int fSamples = 0;
};

inline std::vector<ulmo::uLONG> Times(const HistoryPoints& inPoints)
{
	std::vector<ulmo::uLONG> times;
	for (const HistoryPoint& point : inPoints)
		times.push_back(point.fTime);
	return times;
}

} // namespace monitor_test

// Lists of values read from untrusted bytes (a signature, then a cv or vvalue list), in both
// byte orders: never a crash nor an allocation the bytes do not back; a list that reads
// answers searches and writes, and what it writes reads back.
#include "StreamRoundTrip.h"
#include "database/access/VDBQzDataSourceArray.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VString.h"
#include "platform/base/VTime.h"
#include "platform/engine/DBQzArrayOfValues.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

using namespace ulmo;

namespace {

void Exercise(const uint8_t* inData, size_t inSize, bool inBigEndian)
{
	VConstPtrStream stream(inData, inSize);
	if (stream.OpenReading() != VE_OK)
		return;
	if (inBigEndian)
		stream.SetBigEndian();
	VError err = VE_OK;
	VRefPtr<DBQzArrayOfValues> list(DBQzArraysOfValues::Read(&stream, &err), false);
	if (!list)
		return;
	if (err != VE_OK)
		__builtin_trap();
	VCompareOptions options;
	VTime time;
	time.FromStamp(0);
	const VValueSingle* probes[] = { new VLong(1), new VReal(0.5), new VBoolean(true), new VString("ab"), new VDuration(1000), &time };
	for (const VValueSingle* probe : probes) {
		(void)list->FindValue(*probe, options);
		options.SetLike(!options.IsLike());
		(void)list->FindValue(*probe, options);
	}
	for (size_t i = 0; i + 1 < std::size(probes); ++i)
		delete probes[i];
	(void)list->IsPatternCompatibleWithDichotomy(nullptr);
	CheckStreamRoundTrip([&](VStream& out) { return DBQzArraysOfValues::Write(*list, &out); },
		[](VStream& in) {
			VError again = VE_OK;
			VRefPtr<DBQzArrayOfValues> back(DBQzArraysOfValues::Read(&in, &again), false);
			return back ? again : VE_STREAM_BAD_DATA;
		});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > 1 << 20)
		return 0;
	static const bool registered = (RegisterArrayOfValuesReaders(), true);
	(void)registered;
	StErrorContextInstaller errors(false);
	Exercise(data, size, false);
	Exercise(data, size, true);
	return 0;
}

// Value bags: attribute lookup in small (scanned) and large (indexed) bags, and the stream
// and XML forms of a settings-sized tree.

#include "platform/base/VNumbers.h"
#include "platform/base/VStream.h"
#include "platform/base/VString.h"
#include "platform/base/VValueBag.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// A stream over a growing vector, so that the round trip measures the bag's own reading and
// writing and no disk. The base class passes the position, so nothing but the bytes is kept here.
class VectorStream : public VStream {
public:
	std::vector<uBYTE> fBytes;

protected:
	VError DoGetData(void* outBuffer, VSize* ioCount, sLONG8 inPos) override
	{
		VSize pos = VSize(inPos);
		// Cuts the request to what is left. With 10 bytes held, 4 asked for at position 8 give 2,
		// together with VE_STREAM_EOF; at the end or past it the count is 0.
		VSize n = pos < fBytes.size() ? std::min(*ioCount, fBytes.size() - pos) : 0;
		std::memcpy(outBuffer, fBytes.data() + pos, n);
		// Compared before ioCount is overwritten with the number of bytes delivered; afterwards
		// the two would be equal.
		bool shortRead = n < *ioCount;
		*ioCount = n;
		return shortRead ? VE_STREAM_EOF : VE_OK;
	}
	VError DoPutData(const void* inBuffer, VSize inCount, sLONG8 inPos) override
	{
		// Grows only when the write passes the end: 4 bytes at position 8 of 10 make 12. A write
		// inside the data overwrites it and keeps the rest.
		if (fBytes.size() < VSize(inPos) + inCount)
			fBytes.resize(VSize(inPos) + inCount);
		std::memcpy(fBytes.data() + inPos, inBuffer, inCount);
		return VE_OK;
	}
	sLONG8 DoGetSize() override { return sLONG8(fBytes.size()); }
};

VRefPtr<VValueBag> Tree(int inTables, int inFields)
{
	auto bag = VRefPtr<VValueBag>::Make();
	bag->SetString("uuid", VString("0123456789ABCDEF0123456789ABCDEF"));
	for (int t = 0; t < inTables; ++t) {
		VValueBag* table = bag->AddNewElement("table");
		table->SetString("name", VString(("Table " + std::to_string(t)).c_str()));
		table->SetLong("id", t);
		for (int f = 0; f < inFields; ++f) {
			VValueBag* field = table->AddNewElement("field");
			field->SetString("name", VString(("field_" + std::to_string(f)).c_str()));
			field->SetLong("type", f % 10);
			// True for fields 0, 3, 6 and so on: 7 of the 20 fields in the trees used below.
			field->SetBool("indexed", f % 3 == 0);
		}
	}
	return bag;
}

void BM_AttributeLookup(benchmark::State& state)
{
	VValueBag bag;
	std::vector<std::string> names;
	for (int i = 0; i < state.range(0); ++i) {
		names.push_back("attribute_" + std::to_string(i));
		bag.SetLong(names.back(), i);
	}
	// The keys are built before the loop, so that only the lookup is timed.
	std::vector<StPackedDictionaryKey> keys(names.begin(), names.end());
	size_t i = 0;
	for (auto _ : state) {
		sLONG v = 0;
		// Goes round the keys in order, so the time is an average over all attributes and not that
		// of the first one; every lookup finds its attribute.
		benchmark::DoNotOptimize(bag.GetLong(keys[i++ % keys.size()], v));
		benchmark::DoNotOptimize(v);
	}
}
BENCHMARK(BM_AttributeLookup)->Arg(3)->Arg(5)->Arg(6)->Arg(64)->Arg(1024);

void BM_StreamRoundTrip(benchmark::State& state)
{
	auto bag = Tree(50, 20);
	for (auto _ : state) {
		// A new stream for each iteration: its size is then the bytes of one round, which are
		// added to the total once although they are written and read.
		VectorStream stream;
		// A stream in memory: the writes cannot fail, and a failed read shows in the bytes.
		(void)stream.OpenWriting();
		(void)bag->WriteToStream(&stream);
		(void)stream.CloseWriting();
		(void)stream.OpenReading();
		VValueBag back;
		benchmark::DoNotOptimize(back.ReadFromStream(&stream));
		state.SetBytesProcessed(state.bytes_processed() + int64_t(stream.fBytes.size()));
	}
}
BENCHMARK(BM_StreamRoundTrip);

void BM_XMLRoundTrip(benchmark::State& state)
{
	auto bag = Tree(50, 20);
	for (auto _ : state) {
		VString xml;
		bag->DumpXML(xml, VString("base"), true);
		VValueBag back;
		benchmark::DoNotOptimize(back.LoadFromXML(xml, VString("base")));
		// Counts two bytes for each unit of the text's length.
		state.SetBytesProcessed(state.bytes_processed() + int64_t(xml.GetLength()) * 2);
	}
}
BENCHMARK(BM_XMLRoundTrip);

} // namespace

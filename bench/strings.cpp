// String hot paths: collated comparison, search and the like-match, for plain ASCII texts
// (the shortcut) and accented ones (through ICU), plus conversions.

#include "platform/base/VCollator.h"
#include "platform/base/VIntlMgr.h"
#include "platform/base/VString.h"
#include "platform/base/VTextConverters.h"

#include <benchmark/benchmark.h>

#include <unicode/coll.h>
#include <unicode/stsearch.h>
#include <unicode/tblcoll.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// The static is made on the first call and kept until exit, so the benchmarks share one collator.
// They call this inside their timed loops, and the first call in a run therefore includes the
// construction.
const VCollator& Collator()
{
	static VCollator sCollator(DC_ENGLISH_US);
	return sCollator;
}

// The two ASCII texts differ in case alone, from the first letter to the last, so a comparison
// that ignores case finds no difference to stop at before the end.
const std::u16string kAsciiA = u"Customer name: Johnson & Sons, 42 Main Street";
const std::u16string kAsciiB = u"customer name: johnson & sons, 42 main streeT";
// These differ in case and accents but have the same base letters. When accents count, the first
// difference they make is at the fifth letter, é against E.
const std::u16string kAccentA = u"Société Générale, 12 rue de l'Été, Besançon";
const std::u16string kAccentB = u"SOCIETE GENERALE, 12 RUE DE L'ETE, BESANCON";

void BM_CompareAscii(benchmark::State& state)
{
	// Arg(0) ignores diacritics and Arg(1) counts them.
	bool diacritics = state.range(0) != 0;
	for (auto _ : state)
		benchmark::DoNotOptimize(Collator().CompareString(kAsciiA, kAsciiB, diacritics));
}
BENCHMARK(BM_CompareAscii)->Arg(0)->Arg(1);

void BM_CompareAccented(benchmark::State& state)
{
	bool diacritics = state.range(0) != 0;
	for (auto _ : state)
		benchmark::DoNotOptimize(Collator().CompareString(kAccentA, kAccentB, diacritics));
}
BENCHMARK(BM_CompareAccented)->Arg(0)->Arg(1);

// Unlike the collated runs, this pair already differs in its first code unit, C against c.
void BM_CompareRaw(benchmark::State& state)
{
	VString a(kAsciiA), b(kAsciiB);
	for (auto _ : state)
		benchmark::DoNotOptimize(a.CompareToStringRaw(b));
}
BENCHMARK(BM_CompareRaw);

// Collation through the default manager, as VString's comparison uses it.
void BM_VStringCompareToString(benchmark::State& state)
{
	VString a(kAccentA), b(kAccentB);
	// Called ahead of the loop so that any work done on first use of the manager is not timed.
	VIntlMgr::GetDefaultMgr();
	for (auto _ : state)
		benchmark::DoNotOptimize(a.CompareToString(b));
}
BENCHMARK(BM_VStringCompareToString);

void BM_FindAscii(benchmark::State& state)
{
	// The match differs in case and starts after 34 characters of the text.
	for (auto _ : state)
		benchmark::DoNotOptimize(Collator().FindString(kAsciiA, u"MAIN", 0, false));
}
BENCHMARK(BM_FindAscii);

void BM_FindAccented(benchmark::State& state)
{
	// The unaccented pattern already fits inside the first word, at index 4 of "Société", well
	// before "Été".
	for (auto _ : state)
		benchmark::DoNotOptimize(Collator().FindString(kAccentA, u"ete", 0, false));
}
BENCHMARK(BM_FindAccented);

// What a search costs when an ICU string search is made for each call: the reason the
// collator keeps a pool of them.
void BM_FindAccentedNewSearchEachCall(benchmark::State& state)
{
	UErrorCode status = U_ZERO_ERROR;
	std::unique_ptr<icu::Collator> coll(icu::Collator::createInstance(icu::Locale::getRoot(), status));
	// Primary strength compares base letters only, which lets "ete" match "été".
	coll->setStrength(icu::Collator::PRIMARY);
	// This constructor aliases the characters without copying them, so kAccentA has to outlive the
	// text.
	icu::UnicodeString text(false, kAccentA.data(), int32_t(kAccentA.size()));
	for (auto _ : state) {
		// Only the pattern and the search are made anew here; the ICU collator is made once above.
		// The search does not own it, so coll must stay alive through the loop.
		icu::StringSearch search(icu::UnicodeString(u"ete"), text, static_cast<icu::RuleBasedCollator*>(coll.get()), nullptr, status);
		benchmark::DoNotOptimize(search.first(status));
	}
}
BENCHMARK(BM_FindAccentedNewSearchEachCall);

void BM_LikeAscii(benchmark::State& state)
{
	for (auto _ : state)
		benchmark::DoNotOptimize(Collator().EqualString_Like(kAsciiA, u"customer@JOHNSON@street", false));
}
BENCHMARK(BM_LikeAscii);

void BM_LikeAccented(benchmark::State& state)
{
	for (auto _ : state)
		benchmark::DoNotOptimize(Collator().EqualString_Like(kAccentA, u"societe@ete@besancon", false));
}
BENCHMARK(BM_LikeAccented);

void BM_LikePrefix(benchmark::State& state)
{
	// Arg(0) takes the ASCII text, which fails the pattern at its first letter; Arg(1) takes the
	// accented one, which begins with "Soc".
	const std::u16string& text = state.range(0) ? kAccentA : kAsciiA;
	for (auto _ : state)
		benchmark::DoNotOptimize(Collator().EqualString_Like(text, u"soc@", false));
}
BENCHMARK(BM_LikePrefix)->Arg(0)->Arg(1);

// Sorting a column of names: many comparisons of short texts.
void BM_SortNames(benchmark::State& state)
{
	std::vector<VString> names;
	const char* first[] = { "Émile", "anne", "Zoé", "bob", "Chloé", "david", "Ève", "frank", "Gaëlle", "hugo" };
	for (int i = 0; i < 1000; ++i) {
		VString s(first[i % 10]);
		// 7919 shares no factor with 1000, so the 1,000 numbers are all different and come in
		// scattered order: 0, 919, 838 and so on.
		s.AppendLong(i * 7919 % 1000);
		names.push_back(s);
	}
	for (auto _ : state) {
		// Sorting works in place, so each pass needs a fresh copy or it would get sorted input.
		// The copying is timed too.
		std::vector<VString> copy(names);
		// Equal names must give false, since std::sort requires a strict ordering.
		std::sort(copy.begin(), copy.end(), [](const VString& a, const VString& b) { return Collator().CompareString(a.View(), b.View(), false) == CR_SMALLER; });
		benchmark::DoNotOptimize(copy.data());
	}
}
BENCHMARK(BM_SortNames);

// Making a collator: ICU's, plus the rank tables of the shortcut.
void BM_CreateCollator(benchmark::State& state)
{
	for (auto _ : state) {
		VCollator collator(DC_FRENCH);
		benchmark::DoNotOptimize(&collator);
	}
}
BENCHMARK(BM_CreateCollator)->Unit(benchmark::kMillisecond);

void BM_MacRomanDecode(benchmark::State& state)
{
	std::string bytes(4096, 'a');
	// Puts a byte outside ASCII at every seventh place from index 0, 586 of the 4,096.
	for (size_t i = 0; i < bytes.size(); i += 7)
		bytes[i] = char(0x8E);
	for (auto _ : state) {
		VString s;
		s.FromBlock(bytes.data(), bytes.size(), VTC_MacOSAnsi);
		benchmark::DoNotOptimize(s.GetCPointer());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_MacRomanDecode);

void BM_UTF8Decode(benchmark::State& state)
{
	std::string bytes;
	// Whole phrases are appended, so no multi-byte character is cut. At 21 bytes each, 196 of them
	// make 4,116 bytes, which is why the rate below uses bytes.size().
	while (bytes.size() < 4096)
		bytes += "Société Générale ";
	for (auto _ : state) {
		VString s;
		s.FromBlock(bytes.data(), bytes.size(), VTC_UTF_8);
		benchmark::DoNotOptimize(s.GetCPointer());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_UTF8Decode);

// Texts made from UTF-8: ASCII (the common case for names and literals) and accented.
void BM_FromUTF8(benchmark::State& state)
{
	// The accented text is 9 bytes for 7 characters, the ASCII one 8 for 8.
	const char* text = state.range(0) ? "d\xC3\xA9j\xC3\xA0 vu" : "Customer";
	for (auto _ : state) {
		VString s(text);
		benchmark::DoNotOptimize(s.GetCPointer());
	}
}
BENCHMARK(BM_FromUTF8)->Arg(0)->Arg(1);

} // namespace

// Sorting a hierarchical list of 100,000 distinct accented words (list_sort's VTree::SortItems)
// against the floor: std::sort of the same words by ICU sort keys. Target: within 1.5x.

#include "platform/base/VCollator.h"
#include "platform/base/VIntlMgr.h"
#include "widgets/hierlist/VTree.h"

#include <benchmark/benchmark.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace ulmo;

// GCC takes the release of a list through its reference-counted base (a virtual destructor
// at an offset) for a delete of a pointer into the object.
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"

namespace {

constexpr size_t kWordCount = 100000;

const std::vector<std::u16string>& Words()
{
	static const std::vector<std::u16string> words = [] {
		static const char16_t kLetters[] = u"aeioucdlmnprstéèêàçôœïÉÆÖ";
		std::mt19937 random(5);
		std::set<std::u16string> distinct;
		while (distinct.size() < kWordCount) {
			std::u16string word;
			size_t length = 3 + random() % 8;
			for (size_t i = 0; i < length; ++i)
				word += kLetters[random() % (std::size(kLetters) - 1)];
			distinct.insert(word);
		}
		std::vector<std::u16string> shuffled(distinct.begin(), distinct.end());
		std::shuffle(shuffled.begin(), shuffled.end(), random);
		return shuffled;
	}();
	return words;
}

void BM_ListSort(benchmark::State& state)
{
	const VCollator* collator = VIntlMgr::GetDefaultMgr()->GetCollator();
	for (auto _ : state) {
		state.PauseTiming();
		VRefPtr<VTree> tree(new VTree, false);
		for (const std::u16string& word : Words())
			tree->InsertNewItem(VString(std::u16string_view(word)), 0);
		state.ResumeTiming();
		tree->SortItems(true, collator);
		benchmark::DoNotOptimize(tree->PeekItem(1));
		state.PauseTiming();
		tree = nullptr;
		state.ResumeTiming();
	}
}
BENCHMARK(BM_ListSort)->Unit(benchmark::kMillisecond);

void BM_SortKeysFloor(benchmark::State& state)
{
	UErrorCode status = U_ZERO_ERROR;
	std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale::getRoot(), status));
	for (auto _ : state) {
		std::vector<std::string> keys;
		keys.reserve(Words().size());
		for (const std::u16string& word : Words()) {
			icu::UnicodeString text(word.data(), int32_t(word.size()));
			int32_t size = collator->getSortKey(text, nullptr, 0);
			std::string key(size_t(size), '\0');
			collator->getSortKey(text, reinterpret_cast<uint8_t*>(key.data()), size);
			keys.push_back(std::move(key));
		}
		std::sort(keys.begin(), keys.end());
		benchmark::DoNotOptimize(keys.front());
	}
}
BENCHMARK(BM_SortKeysFloor)->Unit(benchmark::kMillisecond);

} // namespace

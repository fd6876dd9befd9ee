// The spell checker over Debian's en_US dictionary beside the hunspell tool: a 200 KB English
// text with one word in a hundred misspelled checked whole (spell_text_check's work) against
// `hunspell -l` over the same file, and the suggestions for 1,000 misspelled words against
// `hunspell -a` over them. The tool's runs load the dictionary each time; so do ours (the
// client made anew for each run).

#include "spellcheck/VHunSpellCheckerClient.h"

#include "platform/base/VProcess.h"
#include "platform/base/VString.h"
#include "platform/panes/VSpellChecker.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace ulmo;

namespace {

const std::filesystem::path kDictionaries = "/usr/share/hunspell";

class BenchProcess : public VProcess {
protected:
	void DoQuit() override {}
};

class BenchFolder final : public ISpellChecker_ApplicationIntf {
public:
	bool GetDictionaryFolderPath(VString& outPath) override
	{
		outPath = VString(fPath.c_str());
		return true;
	}
	std::string fPath;
};

// Plain lower-case words of the dictionary (no affix flags, letters only).
std::vector<std::string> DictionaryWords()
{
	std::ifstream in(kDictionaries / "en_US.dic");
	std::vector<std::string> words;
	std::string line;
	std::getline(in, line);
	while (std::getline(in, line)) {
		const std::string word = line.substr(0, line.find('/'));
		if (word.size() >= 3 && word.size() <= 9 && word.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos)
			words.push_back(word);
	}
	return words;
}

// The word with two letters swapped and one doubled: not in the dictionary.
std::string Misspelt(std::string inWord)
{
	std::swap(inWord[1], inWord[2]);
	return inWord + inWord.back() + "q";
}

struct Fixture {
	Fixture()
	{
		char folder[] = "/tmp/qz-spellbench-XXXXXX";
		fFolder = mkdtemp(folder);
		std::filesystem::create_directories(fFolder + "/Hunspell");
		for (const char* file : { "en_US.aff", "en_US.dic" })
			std::filesystem::copy_file(kDictionaries / file, fFolder + "/Hunspell/" + file, std::filesystem::copy_options::overwrite_existing);
		const std::vector<std::string> words = DictionaryWords();
		std::mt19937 random(144);
		std::string text;
		for (size_t i = 1; text.size() < 200 * 1024; ++i) {
			const std::string& word = words[random() % words.size()];
			text += (i % 100 == 0 ? Misspelt(word) : word) + (i % 12 == 0 ? ".\n" : " ");
		}
		fText = text;
		std::ofstream(fFolder + "/text.txt") << text;
		std::string misspelt;
		for (size_t i = 0; i < 1000; ++i) {
			fMisspelt.push_back(Misspelt(words[random() % words.size()]));
			misspelt += fMisspelt.back() + "\n";
		}
		std::ofstream(fFolder + "/words.txt") << misspelt;
		fApplication.fPath = fFolder;
		VSpellChecker::SetApplicationInterface(&fApplication);
		VSpellChecker::Get().SetHunSpellClientCreator(&fCreator);
	}
	~Fixture() { std::filesystem::remove_all(fFolder); }

	// The checker started over en_US, as at the program's start.
	void Start()
	{
		VSpellChecker& checker = VSpellChecker::Get();
		checker.Deinit();
		(void)checker.Init();
		(void)checker.SetDictionaryName(VString("en_US"));
	}

	std::string fFolder;
	std::string fText;
	std::vector<std::string> fMisspelt;
	BenchProcess fProcess;
	BenchFolder fApplication;
	VHunSpellClientCreator fCreator;
};

Fixture& Shared()
{
	static Fixture sFixture;
	return sFixture;
}

void RunTool(const std::string& inCommand, benchmark::State& ioState)
{
	FILE* pipe = popen(inCommand.c_str(), "r");
	if (!pipe) {
		ioState.SkipWithError("hunspell does not run");
		return;
	}
	char buffer[4096];
	size_t bytes = 0;
	while (size_t count = std::fread(buffer, 1, sizeof(buffer), pipe))
		bytes += count;
	if (pclose(pipe) != 0 || bytes == 0)
		ioState.SkipWithError("hunspell failed");
}

void BM_SpellTextCheck(benchmark::State& ioState)
{
	Fixture& fixture = Shared();
	const VString text(fixture.fText.c_str());
	size_t found = 0;
	for (auto _ : ioState) {
		fixture.Start();
		std::vector<SpellCheckResult> results;
		VSpellChecker::Get().SpellCheck(text.GetCPointer(), text.GetLength(), results, kSpellCheckSpelling);
		found = results.size();
	}
	ioState.counters["misspelled"] = double(found);
}
BENCHMARK(BM_SpellTextCheck)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HunspellList(benchmark::State& ioState)
{
	Fixture& fixture = Shared();
	for (auto _ : ioState)
		RunTool("hunspell -d " + fixture.fFolder + "/Hunspell/en_US -l " + fixture.fFolder + "/text.txt", ioState);
}
BENCHMARK(BM_HunspellList)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GuessesForWords(benchmark::State& ioState)
{
	Fixture& fixture = Shared();
	std::vector<VString> words;
	for (const std::string& word : fixture.fMisspelt)
		words.emplace_back(word.c_str());
	for (auto _ : ioState) {
		fixture.Start();
		std::vector<VString> guesses;
		for (const VString& word : words)
			VSpellChecker::Get().GetGuessesForWord(word, guesses);
		benchmark::DoNotOptimize(guesses);
	}
}
BENCHMARK(BM_GuessesForWords)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_HunspellSuggest(benchmark::State& ioState)
{
	Fixture& fixture = Shared();
	for (auto _ : ioState)
		RunTool("hunspell -d " + fixture.fFolder + "/Hunspell/en_US -a < " + fixture.fFolder + "/words.txt", ioState);
}
BENCHMARK(BM_HunspellSuggest)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

// The spell checking commands as methods call them (qzlang run over copies of Debian's en_US
// and en_GB dictionaries): the first misspelled word after a position with hunspell's own
// suggestions, words learnt into the user's file, the dictionaries listed and chosen (names
// that are no dictionary, paths among them, refused), and database parameter 81.

#include "language/commands/MethodRun.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Case = qztest::MethodCase;

const std::filesystem::path kSystemDictionaries = "/usr/share/hunspell";

bool HaveDictionaries() { return std::filesystem::exists(kSystemDictionaries / "en_US.dic") && std::filesystem::exists(kSystemDictionaries / "en_GB.dic"); }

// The methods' output of one --each run: the dictionaries copied into a database's folder,
// the user's words kept below inState.
std::string RunSpelling(const qztest::TempFolder& inFolder, const std::vector<std::string>& inMethods)
{
	// qzlang is given Resources, one level up, so the dictionaries must lie in a Hunspell folder
	// below it.
	const std::filesystem::path dictionaries = inFolder.GetPath() / "Resources" / "Hunspell";
	std::filesystem::create_directories(dictionaries);
	// copy_file throws when the target exists, so the check lets one folder serve several runs.
	for (const char* file : { "en_GB.aff", "en_GB.dic", "en_US.aff", "en_US.dic" })
		if (!std::filesystem::exists(dictionaries / file))
			std::filesystem::copy_file(kSystemDictionaries / file, dictionaries / file);
	// The temporary stream is closed at the end of the statement, so the text is on disk before
	// qzlang starts.
	std::ofstream(inFolder.Path("catch.qz")) << "<>err:=Error\n";
	// Set before the run so that learnt words go below the test's folder and not into the user's
	// own state; the test of learnt words reads them back from there.
	setenv("XDG_STATE_HOME", inFolder.Path("state").c_str(), 1);
	const std::string output = qztest::RunQzlang("run --dictionaries " + qztest::Quote(inFolder.Path("Resources")) + " --each --method Catch=" + qztest::Quote(inFolder.Path("catch.qz")) + qztest::WriteMethodFiles(inFolder, inMethods));
	unsetenv("XDG_STATE_HOME");
	return output;
}

// The suggestions `hunspell -a` gives for the word, joined by "|" with one after the last.
std::string HunspellSuggestions(const std::string& inWord)
{
	// The word goes into the shell command without quotes, so it has to be one plain word.
	const qztest::CommandResult result = qztest::RunCommand("printf '%s\\n' " + inWord + " | hunspell -d " + (kSystemDictionaries / "en_US").string() + " -a");
	std::istringstream lines(result.fOutput);
	std::string line;
	while (std::getline(lines, line)) {
		// In hunspell's -a output a misspelled word that has suggestions gets a line starting with
		// "& "; the version banner and the other answers are passed over.
		if (line.rfind("& ", 0) != 0)
			continue;
		std::string joined;
		// The suggestions follow the colon and one space, hence the 2: "& Word 2 0: Abc, Def" is
		// cut to "Abc, Def" and comes back as "Abc|Def|", the form kJoin gives the array in a
		// method.
		std::istringstream list(line.substr(line.find(':') + 2));
		std::string guess;
		while (std::getline(list, guess, ','))
			joined += guess.substr(guess.find_first_not_of(' ')) + "|";
		return joined;
	}
	// Empty means that no suggestion line came, which the caller reports as a failure of hunspell
	// itself.
	return std::string();
}

// Keeps the method texts made of pieces for the rows that point at them.
class Texts {
public:
	const char* operator()(std::string inText) { return fTexts.emplace_back(std::move(inText)).c_str(); }

private:
	// A deque leaves its elements where they are when one is added at the end, so the pointers
	// given out earlier stay good. A vector would move its strings as it grows, and with them the
	// characters of short ones.
	std::deque<std::string> fTexts;
};

// The array's elements joined into $j.
const char* const kJoin = "$j:=\"\"\nFor ($i;1;array_size($s))\n$j:=$j+$s{$i}+\"|\"\nEnd for\n";

} // namespace

TEST(SpellCheckCommands, FirstMisspelledWordAfterTheStart)
{
	if (!HaveDictionaries())
		GTEST_SKIP() << "hunspell-en-us and hunspell-en-gb are not installed";
	// The expected list comes from the installed hunspell, since suggestions depend on the
	// dictionary's release.
	const std::string thiss = HunspellSuggestions("Thiss");
	ASSERT_FALSE(thiss.empty()) << "hunspell -a gave no suggestions";
	// Filled beforehand, so an array the command emptied ($n=0) can be told from one it left alone
	// ($j=kept|too|).
	const std::string setArray = "array_declare_text($s;2)\n$s{1}:=\"kept\"\n$s{2}:=\"too\"\n";
	qztest::TempFolder folder("qz-spellcmd");
	Texts text;
	// In "Thiss is a tset" the words start at 1, 7, 10 and 12, and positions count from 1. A start
	// of 6 therefore skips "Thiss" and finds "tset" at 12 with length 4, 13 lies inside that word
	// and still finds it, and 16 is past the end. OK is 0 when a word is found and 1 when none is.
	// In the last row 7 leaves parameter 81 at 0, and 1 turns it on again.
	qztest::ExpectMethodCases(
		{
			{ "the first word, hunspell's suggestions in order", text(std::string("spell_text_check(\"Thiss is a tset\";$p;$l;1;$s)\n$ok:=OK\n") + kJoin), { "$p=1", "$l=5", "$ok=0", "$j=" + thiss } },
			{ "after the first word", text(std::string("spell_text_check(\"Thiss is a tset\";$p;$l;6;$s)\n$ok:=OK\n") + kJoin), { "$p=12", "$l=4", "$ok=0" } },
			{ "a start inside a word finds it", "spell_text_check(\"Thiss is a tset\";$p;$l;13;$s)\n$ok:=OK", { "$p=12", "$l=4", "$ok=0" } },
			{ "after the last word: none, the array emptied", text(setArray + "spell_text_check(\"Thiss is a tset\";$p;$l;16;$s)\n$ok:=OK\n$n:=array_size($s)"), { "$p=0", "$l=0", "$ok=1", "$n=0" } },
			{ "four parameters leave the array", text(setArray + "spell_text_check(\"Thiss is a tset\";$p;$l;1)\n" + kJoin), { "$p=1", "$l=5", "$j=kept|too|" } },
			{ "parameter 81 off: no checker, every word passes; on again: found", "$a:=database_parameter_get(81)\ndatabase_parameter_set(81;0)\n$b:=database_parameter_get(81)\nspell_text_check(\"Thiss\";$p;$l;1)\n$ok1:=OK\ndatabase_parameter_set(81;7)\n$c:=database_parameter_get(81)\ndatabase_parameter_set(81;1)\n$d:=database_parameter_get(81)\nspell_text_check(\"Thiss\";$q;$m;1)\n$ok2:=OK", { "$a=1", "$b=0", "$p=0", "$ok1=1", "$c=0", "$d=1", "$q=1", "$ok2=0" } },
		},
		[&](const std::vector<std::string>& inMethods) { return RunSpelling(folder, inMethods); });
}

TEST(SpellCheckCommands, WordsLearntIntoTheUserFile)
{
	if (!HaveDictionaries())
		GTEST_SKIP() << "hunspell-en-us and hunspell-en-gb are not installed";
	qztest::TempFolder folder("qz-spellcmd");
	Texts text;
	// The refused row then checks "Qza" alone: it is still misspelled at position 1, so the first
	// piece of a refused text was not learnt either.
	qztest::ExpectMethodCases(
		{
			{ "a word", "spell_words_learn(\"Marrowin\")\n$ok:=OK\nspell_text_check(\"Marrowin is\";$p;$l;1)\n$ok2:=OK", { "$ok=1", "$p=0", "$ok2=1" } },
			{ "an array of three", "array_declare_text($w;3)\n$w{1}:=\"Qzalpha\"\n$w{2}:=\"Qzbeta\"\n$w{3}:=\"Qzgamma\"\nspell_words_learn($w)\n$ok:=OK\nspell_text_check(\"Qzalpha Qzbeta Qzgamma\";$p;$l;1)", { "$ok=1", "$p=0" } },
			{ "a comma or a line end is refused", "spell_words_learn(\"Qza,Qzb\")\n$ok:=OK\nspell_words_learn(\"Qzc\"+char(10)+\"Qzd\")\n$ok2:=OK\nspell_text_check(\"Qza\";$p;$l;1)", { "$ok=0", "$ok2=0", "$p=1" } },
		},
		[&](const std::vector<std::string>& inMethods) { return RunSpelling(folder, inMethods); });
	// Read after the run has ended, from the folder RunSpelling named as the state home; the file
	// carries the name of the dictionary in use.
	std::ifstream file(folder.Path("state") + "/qzlang/UserSpellDictionary_en_US.dic");
	std::stringstream words;
	words << file.rdbuf();
	// The words are separated by commas, so a comma is put around both the file's text and the
	// word sought. This makes the first and last words match like the others, and keeps a word
	// from matching as a part of a longer one.
	for (const char* word : { "Marrowin", "Qzalpha", "Qzbeta", "Qzgamma" })
		EXPECT_NE(("," + words.str() + ",").find(std::string(",") + word + ","), std::string::npos) << word << " not in " << words.str();
	EXPECT_EQ(words.str().find("Qza,Qzb"), std::string::npos);
}

TEST(SpellCheckCommands, DictionariesListedAndChosen)
{
	if (!HaveDictionaries())
		GTEST_SKIP() << "hunspell-en-us and hunspell-en-gb are not installed";
	// The names come in the order en_GB, en_US, so in the rows below $ids{1} is the British
	// dictionary and $ids{2} the American one.
	const char* list = "spell_dictionaries_list($ids;$names;$languages)\n$n:=array_size($names)\n$name1:=$names{1}\n$name2:=$names{2}\n$language2:=$languages{2}\n";
	qztest::TempFolder folder("qz-spellcmd");
	Texts text;
	// "colour" and "color" tell which dictionary is in use, since each passes in one of them and
	// not in the other. The row by ID chooses en_GB first, so going back to $ids{2} shows as a
	// change. Seen from Resources, the path "../Resources/Hunspell/en_GB" leads to a dictionary
	// that exists, so its refusal is about the form of the name and not about a missing file.
	qztest::ExpectMethodCases(
		{
			{ "two listed, the current one's ID among them", text(std::string(list) + "$cur:=spell_dictionary_current_get\n$is2:=($cur=$ids{2})"), { "$n=2", "$name1=en_GB", "$name2=en_US", "$is2=True" }, { "$language2=unknown" } },
			{ "en_GB chosen by name: colour passes, color does not", text(std::string(list) + "spell_dictionary_current_set(\"en_GB\")\n$ok:=OK\n$is1:=(spell_dictionary_current_get=$ids{1})\nspell_text_check(\"colour\";$p;$l;1)\nspell_text_check(\"color\";$q;$m;1)"), { "$ok=1", "$is1=True", "$p=0", "$q=1" } },
			{ "by ID", text(std::string(list) + "spell_dictionary_current_set(\"en_GB\")\nspell_dictionary_current_set($ids{2})\n$ok:=OK\nspell_text_check(\"colour\";$p;$l;1)"), { "$ok=1", "$p=1" } },
			{ "by language", "spell_dictionary_current_set(\"en\")\n$ok:=OK\nspell_text_check(\"Thiss\";$p;$l;1)", { "$ok=1", "$p=1" } },
			{ "a path or no dictionary: refused, the dictionary kept", text(std::string(list) + "spell_dictionary_current_set(\"../x\")\n$ok1:=OK\nspell_dictionary_current_set(\"../Resources/Hunspell/en_GB\")\n$ok2:=OK\nspell_dictionary_current_set(\"xx_YY\")\n$ok3:=OK\nspell_dictionary_current_set(12345)\n$ok4:=OK\n$same:=(spell_dictionary_current_get=$ids{2})"), { "$ok1=0", "$ok2=0", "$ok3=0", "$ok4=0", "$same=True" } },
			{ "two parameters: refused", "spell_dictionary_current_set(\"en_GB\";1)\n$ok:=OK\nspell_text_check(\"colour\";$p;$l;1)", { "$ok=0", "$p=1" } },
		},
		[&](const std::vector<std::string>& inMethods) { return RunSpelling(folder, inMethods); });
}

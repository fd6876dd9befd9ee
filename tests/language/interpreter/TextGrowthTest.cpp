// Texts built line by line ("$v:=$v+..."): each form, walked and compiled, allocates string
// buffers in proportion to the text's final length, not to its square, and leaves the text
// the concatenation gives.

#include "InterpretedHarness.h"

#include "language/interpreter/compiled/CompiledMethod.h"
#include "platform/base/VStringBufferStats.h"

#include <algorithm>
#include <string>

namespace {

class TextGrowthTest : public InterpretedTest {
protected:
	void TearDown() override
	{
		SetMethodCompilationEnabled(true);
		InterpretedTest::TearDown();
	}

	// The code units allocated by a run of inLoop's body inCount times after inStart.
	uint64_t UnitsAllocated(const std::string& inStart, const std::string& inBody, int inCount)
	{
		const std::string text = inStart + "\nFor ($i;1;" + std::to_string(inCount) + ")\n" + inBody + "\nEnd for";
		const uint64_t before = ulmo::GetStringBufferUnitsAllocated();
		EXPECT_EQ(Run(text), 0) << text;
		return ulmo::GetStringBufferUnitsAllocated() - before;
	}
};

struct GrowthForm {
	const char* fStart;
	const char* fBody;
	size_t fLength; // of the text after 1 line
	size_t fUnitsPerLine; // characters each later line appends
	const char* fEnding; // of the text
};

TEST_F(TextGrowthTest, AppendingLineByLineStaysLinear)
{
	const GrowthForm forms[] = {
		{ "$out:=\"\"", "$out:=$out+\"abcd\"", 4, 4, "abcdabcd" },
		{ "$out:=\"\"\n$x:=\"xy\"", "$out:=$out+\"ab\"+$x+\"cd\"", 6, 6, "abxycdabxycd" },
		{ "$out:=\"\"\n$x:=\"xy\"", "$out:=$out+$x+($x+\"z\")", 5, 5, "xyxyzxyxyz" },
		// Shared by another variable that lets it go before the line.
		{ "$out:=\"s\"\n$x:=\"xy\"", "$y:=$out\n$y:=\"\"\n$out:=$out+$x", 3, 2, "xyxy" },
		// Commands on the line, one of them reading the text being built.
		{ "$out:=\"\"\n$x:=\"wxyz\"", "$out:=$out+text_substring($x;2;2)+\",\"", 3, 3, "xy,xy," },
		{ "$out:=\"\"", "$out:=$out+value_to_text(7)+text_substring($out;1;1)", 1, 2, "777" },
	};
	constexpr int kLines = 4000;
	for (bool compiled : { false, true }) {
		SetMethodCompilationEnabled(compiled);
		for (const GrowthForm& form : forms) {
			SCOPED_TRACE(std::string(form.fBody) + (compiled ? " compiled" : " walked"));
			const uint64_t units = UnitsAllocated(form.fStart, form.fBody, kLines);
			const size_t length = form.fLength + form.fUnitsPerLine * (kLines - 1);
			const std::string out = Local("out");
			const std::string ending = form.fEnding;
			EXPECT_EQ(out.size(), length);
			EXPECT_EQ(out.substr(out.size() - std::min(out.size(), ending.size())), ending);
			// A copy of the whole text per line would allocate about kLines/2 times the length.
			EXPECT_LT(units, 12 * length);
			// Twice the lines, about twice the units.
			const uint64_t twice = UnitsAllocated(form.fStart, form.fBody, 2 * kLines);
			EXPECT_LT(twice, 3 * units);
		}
	}
}

TEST_F(TextGrowthTest, TheTextIsTheConcatenationWhateverSharesIt)
{
	// A copy taken inside the line, an error after the first append, the target read back
	// after a failed line: each sees the text as the concatenation gives it.
	struct Case {
		const char* fText;
		const char* fVariable;
		const char* fExpected;
	} const cases[] = {
		{ "$s:=\"ab\"\n$s:=$s+\"c\"+$s", "s", "abcab" },
		{ "$s:=\"ab\"\n$t:=$s\n$s:=$s+\"c\"\n$u:=$t+\"-\"+$s", "u", "ab-abc" },
		{ "$s:=\"ab\"\n$s:=$s+\"c\"+1\n", "s", "ab" },
	};
	for (bool compiled : { false, true }) {
		SetMethodCompilationEnabled(compiled);
		for (const Case& test : cases) {
			SCOPED_TRACE(test.fText);
			Run(test.fText);
			EXPECT_EQ(Local(test.fVariable), test.fExpected);
		}
	}
}

TEST_F(TextGrowthTest, ATextSharedBeforeEachLineGetsRoomForItsLength)
{
	// Another variable takes the text before each line, so each line copies it: the copy's
	// room follows the text's length, not the size of the buffer it was shared from (which
	// grew by half each line: gigabytes of room for a text of a few hundred characters).
	const char* const bodies[] = {
		"$k:=$out\n$out:=$out+\"ab\"+value_to_text($i)+\"c\"",
		"$k:=$out\n$out:=$out+\"abcd\"",
		"$k:=$out\n$out:=$out+\"a\"+$x+\"b\"+$x",
	};
	constexpr int kLines = 80;
	for (bool compiled : { false, true }) {
		SetMethodCompilationEnabled(compiled);
		for (const char* body : bodies) {
			SCOPED_TRACE(std::string(body) + (compiled ? " compiled" : " walked"));
			const uint64_t units = UnitsAllocated("$out:=\"\"\n$x:=\"xy\"", body, kLines);
			const size_t length = Local("out").size();
			EXPECT_GE(length, size_t(4 * kLines));
			// Each line's copy holds at most about half as much again as the text.
			EXPECT_LT(units, 2 * length * kLines);
		}
	}
}

} // namespace

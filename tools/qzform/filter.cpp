// qzform filter: an entry filter compiled, then typing, deleting and selecting played on a
// display text through it, as a styled text view passes them; one JSON line per step.

#include "QzForm.h"

#include "forms/objects/text/VEntryFilterMask.h"

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

using namespace ulmo;

namespace qzform {

namespace {

// Plays editing steps on one display text through a compiled entry filter, writing a JSON line for
// the start and one after each step. The state holds the template, the display text and the
// selection; the steps work on it in place, so each builds on what the earlier ones left. The
// entered text is not kept: it is extracted from the display for each line. An unknown or
// malformed step throws, after the lines of the steps before it are written.
struct FilterState {
	VString fTemplate;
	VString fDisplay;
	sLONG fStart = 0;
	sLONG fEnd = 0;
};

void PrintState(const VEntryFilterMask* inMask, const FilterState& inState, const std::string& inStep, std::ostream& outStream)
{
	VString entered;
	ExtractEnteredText(inMask, inState.fDisplay, entered);
	nlohmann::ordered_json line;
	line["step"] = inStep;
	line["template"] = inState.fTemplate.ToUTF8();
	line["display"] = inState.fDisplay.ToUTF8();
	line["selection"] = { inState.fStart, inState.fEnd };
	line["entered"] = entered.ToUTF8();
	outStream << line.dump() << "\n";
}

// Characters one by one (a pair outside the basic plane as one), as keys come.
void TypeKeys(const VEntryFilterMask* inMask, FilterState& ioState, const VString& inText)
{
	std::u16string_view view = inText.View();
	for (size_t i = 0; i < view.size(); ++i) {
		// A high surrogate takes the next unit along: D83D DE00 gives n = 2 and reaches the mask
		// as one key. One at the very end goes alone.
		size_t n = (view[i] >= 0xD800 && view[i] <= 0xDBFF && i + 1 < view.size()) ? 2 : 1;
		inMask->ApplyTypedText(ioState.fDisplay, ioState.fStart, ioState.fEnd, VString(view.substr(i, n)), 1);
		i += n - 1;
	}
}

} // namespace

int Filter(const std::string& inFilter, int32_t inKind, const std::vector<std::string>& inSteps, std::ostream& outStream, VDBLanguageContext* inContext)
{
	FilterState state;
	// The call fills fTemplate, so the display can only be copied from it afterwards.
	VRefPtr<VEntryFilterMask> mask(CreateEntryFilterMask(VString(inFilter.c_str()), inContext, state.fTemplate, inKind), false);
	state.fDisplay = state.fTemplate;
	mask->AdjustSelection(state.fStart, state.fEnd, 0);
	PrintState(mask.Get(), state, "start", outStream);
	for (const std::string& step : inSteps) {
		if (step.rfind("type:", 0) == 0)
			TypeKeys(mask.Get(), state, VString(step.substr(5).c_str()));
		else if (step.rfind("paste:", 0) == 0)
			mask->ApplyTypedText(state.fDisplay, state.fStart, state.fEnd, VString(step.substr(6).c_str()), 1);
		else if (step == "delete")
			mask->ApplyTypedText(state.fDisplay, state.fStart, state.fEnd, VString(), -1);
		else if (step.rfind("select:", 0) == 0) {
			std::string range = step.substr(7);
			size_t comma = range.find(',');
			if (comma == std::string::npos)
				throw UsageError("select wants select:START,END");
			try {
				// For select:2,5 the comma is at 1, giving start 2 and end 5. A missing or too
				// large number makes stoi throw, which becomes the usage error below.
				state.fStart = std::stoi(range.substr(0, comma));
				state.fEnd = std::stoi(range.substr(comma + 1));
			} catch (const std::exception&) {
				throw UsageError("select wants numbers, not " + range);
			}
		} else if (step.rfind("text:", 0) == 0)
			state.fDisplay = VString(step.substr(5).c_str());
		else
			throw UsageError("unknown step " + step + " (type:TEXT, paste:TEXT, delete, select:A,B, text:TEXT)");
		PrintState(mask.Get(), state, step, outStream);
	}
	return 0;
}

} // namespace qzform

#include "forms/actions/stCompositeAction.h"

#include <string>
#include <vector>

using namespace ulmo;

namespace {

constexpr const char* kCompositeTargets[] = { "spell", "doc", "paragraph", "image", "section", "header", "footer" };

sLONG CompositeTargetOf(const std::u16string& inSegment)
{
	for (sLONG i = 0; i < sLONG(std::size(kCompositeTargets)); ++i)
		if (VString(inSegment.data(), VIndex(inSegment.size())) == VString(kCompositeTargets[i]))
			return i;
	return stCompositeAction::eTargetNone;
}

sLONG CompositeSideOf(const std::u16string& inSegment)
{
	const VString segment(inSegment.data(), VIndex(inSegment.size()));
	if (segment == VString("inside"))
		return stCompositeAction::eSideInside;
	if (segment == VString("outside"))
		return stCompositeAction::eSideOutside;
	return stCompositeAction::eSideNone;
}

VString CompositeText(const std::u16string& inText)
{
	return VString(inText.data(), VIndex(inText.size()));
}

} // namespace

stCompositeAction::stCompositeAction(const VString& inAction)
	: fText(inAction)
{
	const std::u16string_view all = inAction.View();
	const size_t question = all.find(u'?');
	std::u16string name;
	for (char16_t c : all.substr(0, question))
		if (c != u' ')
			name += c;
	if (question != std::u16string_view::npos) {
		fComposite = true;
		const std::u16string_view parameters = all.substr(question + 1);
		const size_t equal = parameters.find(u'=');
		if (equal != std::u16string_view::npos) {
			fValue = VString(parameters.data() + equal + 1, VIndex(parameters.size() - equal - 1));
			fValue.TrimeSpaces();
		}
	}

	std::vector<std::u16string> segments;
	std::vector<size_t> starts;
	size_t from = 0;
	for (;;) {
		const size_t slash = name.find(u'/', from);
		starts.push_back(from);
		segments.push_back(name.substr(from, slash == std::u16string::npos ? std::u16string::npos : slash - from));
		if (slash == std::u16string::npos)
			break;
		from = slash + 1;
	}

	fAttributeName = CompositeText(name);
	bool targeted = false;
	size_t first = 0;
	if (const sLONG target = CompositeTargetOf(segments[0]); target != eTargetNone) {
		fTarget = target;
		targeted = true;
		first = 1;
	} else if (const sLONG side = CompositeSideOf(segments[0]); side != eSideNone) {
		fSide = side;
		first = 1;
	}
	const std::u16string showDialog = u"showDialog";
	for (size_t i = first; i < segments.size(); ++i) {
		if (i + 1 == segments.size()) {
			if (segments[i] == showDialog)
				fComposite = true;
			else
				fAttributeName = CompositeText(segments[i]);
			break;
		}
		if (fSide == eSideNone && CompositeSideOf(segments[i]) != eSideNone) {
			fSide = CompositeSideOf(segments[i]);
			continue;
		}
		if (name.substr(starts[i + 1]) == showDialog) {
			fComposite = true;
			fAttributeName = CompositeText(segments[i]);
		} else {
			fAttributeName = CompositeText(name.substr(starts[i]));
		}
		break;
	}
	if (fComposite && question == std::u16string_view::npos)
		fValue = VString("?");
	if (!fComposite)
		fPlainName = targeted ? fAttributeName : CompositeText(name);
}

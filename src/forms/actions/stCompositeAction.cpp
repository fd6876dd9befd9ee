#include "forms/actions/stCompositeAction.h"

#include <string>
#include <string_view>

using namespace ulmo;

namespace {

constexpr const char* kCompositeKinds[] = { "spell", "doc", "paragraph", "image", "section", "header", "footer" };

bool IsCompositeStop(char16_t inChar)
{
	return inChar == u'/' || inChar == u'?';
}

// The characters of [inFrom, inTo) with every space dropped.
VString CompositeWithoutSpaces(std::u16string_view inAll, size_t inFrom, size_t inTo)
{
	std::u16string kept;
	for (size_t i = inFrom; i < inTo; ++i)
		if (inAll[i] != u' ')
			kept += inAll[i];
	return VString(kept.data(), VIndex(kept.size()));
}

size_t CompositeNextStop(std::u16string_view inAll, size_t inFrom)
{
	size_t i = inFrom;
	while (i < inAll.size() && !IsCompositeStop(inAll[i]))
		++i;
	return i;
}

} // namespace

stCompositeAction::stCompositeAction(const VString& inAction)
	: text(inAction)
{
	const std::u16string_view all = inAction.View();
	size_t stop = CompositeNextStop(all, 0);
	const VString head = CompositeWithoutSpaces(all, 0, stop);

	// From the '?' at inQuestion: the value after the first later '=', else no value.
	auto readValue = [&](size_t inQuestion, const VString& inName) {
		const size_t equal = all.find(u'=', inQuestion);
		if (equal == std::u16string_view::npos) {
			simpleName = inAction;
			return;
		}
		hasValue = true;
		name = inName;
		size_t from = equal + 1;
		while (from < all.size() && all[from] == u' ')
			++from;
		value = VString(all.data() + from, VIndex(all.size() - from));
		value.TrimeSpaces();
	};

	if (stop == all.size()) {
		simpleName = inAction;
		return;
	}
	if (all[stop] == u'?') {
		readValue(stop, head);
		return;
	}

	bool matched = false;
	for (sLONG i = 0; i < sLONG(std::size(kCompositeKinds)) && !matched; ++i) {
		if (head.EqualToString(VString(kCompositeKinds[i]), false)) {
			kind = i;
			matched = true;
		}
	}
	if (!matched) {
		if (head.EqualToString(VString("inside"), false)) {
			target = eTargetInside;
			matched = true;
		} else if (head.EqualToString(VString("outside"), false)) {
			target = eTargetOutside;
			matched = true;
		}
	}
	if (!matched)
		simpleName = inAction;

	for (;;) {
		const size_t from = stop + 1;
		stop = CompositeNextStop(all, from);
		const VString part = CompositeWithoutSpaces(all, from, stop);
		if (stop == all.size()) {
			if (part == VString("showDialog")) {
				hasValue = true;
				name = head;
				value = VString("?");
			} else {
				simpleName = part;
			}
			return;
		}
		if (all[stop] == u'/') {
			if (target == eTargetNone && (part == VString("inside") || part == VString("outside"))) {
				target = part == VString("inside") ? eTargetInside : eTargetOutside;
				continue;
			}
			const VString rest(all.data() + stop + 1, VIndex(all.size() - stop - 1));
			if (rest == VString("showDialog")) {
				hasValue = true;
				name = part;
				value = VString("?");
			} else {
				simpleName = inAction;
			}
			return;
		}
		readValue(stop, part);
		return;
	}
}

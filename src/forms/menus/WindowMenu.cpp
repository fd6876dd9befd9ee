#include "forms/menus/WindowMenu.h"

#include "forms/menus/DesignMenus.h"
#include "forms/menus/ProcessMenuBars.h"
#include "platform/panes/VWindow.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/WindowLayer.h"

#include <algorithm>
#include <iterator>

using namespace ulmo;

namespace {

constexpr sLONG kFirstWindowItem = 7;

std::vector<sLONG>& References()
{
	static std::vector<sLONG> sReferences;
	return sReferences;
}

MenuHandle WindowMenu() { return GetDesignMenu(1601); }

bool StartsSeparatedGroup(OsType inKind)
{
	static constexpr OsType kKinds[] = { MakeOsType("FORM"), MakeOsType("ObjL"), MakeOsType("PROC"), MakeOsType("SRCH"), MakeOsType("USER") };
	return std::find(std::begin(kKinds), std::end(kKinds), inKind) != std::end(kKinds);
}

sLONG ItemOfReference(sLONG inReference)
{
	const std::vector<sLONG>& references = References();
	auto found = inReference == 0 ? references.end() : std::find(references.begin(), references.end(), inReference);
	return found == references.end() ? 0 : sLONG(found - references.begin()) + kFirstWindowItem;
}

} // namespace

VWindowMenuInfo::VWindowMenuInfo(const VQzWindowState& inState, sLONG inReference)
	: fWindow(inState.GetWindow())
	, fTitle(inState.GetWindow() ? inState.GetWindow()->GetTitle() : VString())
	, fReference(inReference)
	, fKind(inState.GetKindCode())
{}

sLONG GetWindowKindRank(OsType inKind)
{
	static constexpr OsType kRanks[] = { MakeOsType("NSTR"), MakeOsType("EXPL"), MakeOsType("TlKt"), MakeOsType("CmpW"), MakeOsType("RtEx"), MakeOsType("USER"),
		MakeOsType("CLIP"), MakeOsType("ABOU"), MakeOsType("FORM"), MakeOsType("PROC"), MakeOsType("ObjL"), MakeOsType("SRCH") };
	const auto found = std::find(std::begin(kRanks), std::end(kRanks), inKind);
	return found == std::end(kRanks) ? 13 : sLONG(found - std::begin(kRanks)) + 1;
}

bool CompareWindowMenuInfo(const VWindowMenuInfo& inA, const VWindowMenuInfo& inB)
{
	if (inA.GetKind() != inB.GetKind())
		return GetWindowKindRank(inA.GetKind()) < GetWindowKindRank(inB.GetKind());
	return inA.GetTitle().CompareToString(inB.GetTitle(), false) == CR_SMALLER;
}

void BuildWindowMenu(bool inDatabaseOpen)
{
	MenuHandle menu = WindowMenu();
	VQzWindowManager* manager = VQzWindowManager::GetApplicationManager();
	if (!menu || !manager)
		return;
	std::vector<VWindowMenuInfo> listed;
	for (VQzWindowStateIterator states(*manager); states.GetState(); states.Next()) {
		const VQzWindowState& state = *states.GetState();
		const OsType kind = state.GetKindCode();
		VWindow* window = state.GetWindow();
		if (kind == 0 || kind == MakeOsType("TABL") || kind == MakeOsType("DLQz") || !window || !(window->IsVisible() || window->IsCollapsed()))
			continue;
		listed.emplace_back(state, manager->GetReferenceOfState(&state));
	}
	std::sort(listed.begin(), listed.end(), CompareWindowMenuInfo);
	for (int16_t item = CountMenuItems(menu); item >= 6; --item)
		DeleteMenuItem(menu, item);
	std::vector<sLONG>& references = References();
	references.clear();
	if (!listed.empty()) {
		AppendMenu(menu, VString("(-"));
		for (size_t n = 0; n < listed.size(); ++n) {
			if (n > 0 && listed[n].GetKind() != listed[n - 1].GetKind() && StartsSeparatedGroup(listed[n].GetKind())) {
				AppendMenu(menu, VString("(-"));
				references.push_back(0);
			}
			MacAppendMenuItemText(menu, VString("a"));
			SetMenuItemTextString(menu, CountMenuItems(menu), listed[n].GetTitle());
			references.push_back(listed[n].GetReference());
		}
	}
	const bool enable = !listed.empty() && inDatabaseOpen;
	for (int16_t item : { 1, 2, 4, 5 })
		enable ? EnableMenuItem(menu, item) : DisableMenuItem(menu, item);
}

const std::vector<sLONG>& GetWindowMenuReferences() { return References(); }

void SetWindowItemChecked(sLONG inReference, bool inChecked)
{
	if (const sLONG item = ItemOfReference(inReference))
		CheckMenuItem(WindowMenu(), int16_t(item), inChecked);
}

void UpdateWindowItemTitle(sLONG inReference)
{
	const sLONG item = ItemOfReference(inReference);
	if (VWindow* window = item ? GetWindowByReference(inReference) : nullptr)
		SetMenuItemTextString(WindowMenu(), item, window->GetTitle());
}

bool SelectWindowMenuItem(sLONG inItem)
{
	const std::vector<sLONG>& references = References();
	const sLONG index = inItem - kFirstWindowItem;
	if (index < 0 || index >= sLONG(references.size()) || references[size_t(index)] == 0)
		return false;
	VWindow* window = GetWindowByReference(references[size_t(index)]);
	if (!window)
		return false;
	ShowAndSelectWindow(window);
	return true;
}

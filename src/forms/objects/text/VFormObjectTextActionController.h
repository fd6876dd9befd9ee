#pragma once

// The standard actions of one text input: the state of each action a menu or control shows
// (enabled, visible, checked, mixed, the current value) and its execution on the input's edit
// view. Edit commands ("cut" ... "selectAll") go to the input; the styled kind adds the font
// style toggles, "fontSize", "color" and "backgroundColor" over the selection. Every action
// string is read as an stCompositeAction. States computed since the last ClearStateCache are
// kept under their whole action string.

#include "forms/actions/VQzUIState.h"

#include "platform/scribe/VDocParagraph.h"

#include <set>

struct stCompositeAction;
namespace ulmo {
class VStyledTextEditView;
}
class VFormObject_TextEdit;

class VFormObjectTextActionController {
public:
	explicit VFormObjectTextActionController(VFormObject_TextEdit* inOwner = nullptr)
		: fOwner(inOwner)
	{}
	virtual ~VFormObjectTextActionController() = default;
	void SetOwner(VFormObject_TextEdit* inOwner) { fOwner = inOwner; }

	// Runs the action; whether it was handled.
	bool HandleAction(const ulmo::VString& inAction);
	// Fills the state and value of every action of the collection this input handles.
	void UpdateActionStates(VQzActionUIStateCollection& ioCollection);
	// The state of one parsed action into ioState; writes its current value. Whether handled.
	virtual bool ComputeActionState(stCompositeAction& ioAction, VQzUIState& ioState);
	virtual bool ExecuteAction(const stCompositeAction& inAction);
	// The state kept for the whole action string into outState; whether there was one.
	virtual bool LookupCachedState(const ulmo::VString& inAction, VQzUIState& outState) const;
	// The attributes uniform over the selection, and the toggles' states, into the cache.
	virtual bool CacheSelectionStyle();
	virtual void ClearStateCache();

	const VQzActionUIStateCollection& GetStateCache() const { return fStateCache; }
	// A "spell/suggestion?index=N" string: the N-th suggestion of the checker's current result
	// (empty when it has none); false, the title left, for another string.
	bool GetSuggestionTitle(const ulmo::VString& inAction, ulmo::VString& outTitle) const;
	// The view's key of a spell action: the string without its "/", "?index=" as "?".
	static ulmo::VString GetSpellCommandKey(const ulmo::VString& inAction);

private:
	struct Context {
		ulmo::VStyledTextEditView* fView = nullptr;
		ulmo::sLONG fStart = 0;
		ulmo::sLONG fEnd = 0;
		bool fEditable = false;
		bool fMultiStyle = false;
		bool fPassword = false;
	};
	Context GatherContext() const;
	// "font?value=?", "color?value=?", "backgroundColor?value=?": the panel on the selection.
	void OpenPanel(bool inColor, bool inBackground, const Context& inContext);
	void Cache(const ulmo::VString& inAction, const VQzUIState& inState);
	void Hide(const ulmo::VString& inAction, VQzUIState& ioState);
	bool ComputeSpellState(const stCompositeAction& inAction, const Context& inContext, VQzUIState& ioState);
	bool ExecuteSpellAction(const stCompositeAction& inAction);
	// Whether the view checks spelling for this input now (its switch, the checker's client,
	// the checker working for it).
	bool IsSpellCheckingView(const Context& inContext) const;
	// "spell/showDialog": the spell-check dialog over the whole text.
	static bool IsShowDialog(const stCompositeAction& inAction);

	VFormObject_TextEdit* fOwner;
	VQzActionUIStateCollection fStateCache;
	bool fStyleValid = false;
	VDocCharacterStyle fSelectionStyle; // the attributes uniform over the selection
	// Filled by the view once per update: the spell commands enabled and checked.
	std::set<ulmo::VString> fEnabledSpellCommands;
	std::set<ulmo::VString> fCheckedSpellCommands;
	bool fSpellStatusFetched = false;
};

// A CSS colour ("#FF0000", "red", "transparent" for a background) as a colour; false when the
// text is not one.
bool ParseActionColor(const ulmo::VString& inValue, ulmo::VColor& outColor, bool inBackground);

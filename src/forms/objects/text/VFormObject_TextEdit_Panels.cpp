// The text input and the toolkit's font and colour panels: opening them for the focused input,
// keeping a shown panel in step with the selection, and applying what they answer.

#include "forms/objects/text/VFormObject_TextEdit.h"

#include "forms/entry/saisierec.h"
#include "forms/objects/text/VFormObjectTextEdit_ContextMenu.h"
#include "forms/records/ObjectDescriptionRecord.h"

#include "platform/base/VMessage.h"
#include "platform/base/VTask.h"
#include "platform/panes/VWindow.h"

#include <mutex>
#include <set>

using namespace ulmo;

namespace {

constexpr int32_t kInputColorTarget = 8;

std::mutex& PanelChoiceLock()
{
	static std::mutex sLock;
	return sLock;
}

VFormObject_TextEdit::PanelChoice& PanelChoiceState()
{
	static VFormObject_TextEdit::PanelChoice sChoice;
	return sChoice;
}

// Font style bits of the description (0 bold, 1 italic, 2 underline) of a toolkit font.
int32_t FontStyleBits(const VFont& inFont)
{
	return ((inFont.GetStyle() & kFontBold) != 0 ? 1 : 0) | ((inFont.GetStyle() & kFontItalic) != 0 ? 2 : 0);
}

// The choice for the length of one modal run, the one before it back afterwards.
class StPanelChoice {
public:
	template <class Change>
	explicit StPanelChoice(Change inChange)
	{
		std::lock_guard<std::mutex> lock(PanelChoiceLock());
		fPrevious = PanelChoiceState();
		inChange(PanelChoiceState());
	}
	~StPanelChoice()
	{
		std::lock_guard<std::mutex> lock(PanelChoiceLock());
		PanelChoiceState() = fPrevious;
	}
	StPanelChoice(const StPanelChoice&) = delete;
	StPanelChoice& operator=(const StPanelChoice&) = delete;

private:
	VFormObject_TextEdit::PanelChoice fPrevious;
};

// The inputs alive, for the panel changes posted to the main task: one that went meanwhile
// takes none.
std::mutex& LiveInputsLock()
{
	static std::mutex sLock;
	return sLock;
}

std::set<const VFormObject_TextEdit*>& LiveInputs()
{
	static std::set<const VFormObject_TextEdit*> sInputs;
	return sInputs;
}

// A panel's answer arriving on a preemptive task: the forms live on the main task.
bool OnOtherTaskThanTheForms()
{
	VTask* task = VTask::GetCurrent();
	return task && !task->IsCooperative();
}

// A panel's change posted to the main task, made there on the input when it is still alive.
template <class Value>
class VMessage_PanelChange : public VMessage {
public:
	using Method = void (VFormObject_TextEdit::*)(const Value&);
	VMessage_PanelChange(VFormObject_TextEdit* inInput, Method inMethod, const Value& inValue)
		: fInput(inInput)
		, fMethod(inMethod)
		, fValue(inValue)
	{}

protected:
	void DoExecute() override
	{
		{
			std::lock_guard<std::mutex> lock(LiveInputsLock());
			if (LiveInputs().count(fInput) == 0)
				return;
		}
		(fInput->*fMethod)(fValue);
	}

private:
	VFormObject_TextEdit* const fInput;
	const Method fMethod;
	const Value fValue;
};

class VMessage_IFPD_ChangeFont : public VMessage_PanelChange<VFont> {
public:
	using VMessage_PanelChange::VMessage_PanelChange;
};
class VMessage_IFPD_ChangeForeColor : public VMessage_PanelChange<VColor> {
public:
	using VMessage_PanelChange::VMessage_PanelChange;
};
class VMessage_IFPD_ChangeDocumentBackColor : public VMessage_PanelChange<VColor> {
public:
	using VMessage_PanelChange::VMessage_PanelChange;
};
class VMessage_ICPD_ChangeColor : public VMessage_PanelChange<VColor> {
public:
	using VMessage_PanelChange::VMessage_PanelChange;
};

template <class Message, class Value>
bool PostToFormsTask(VFormObject_TextEdit* inInput, typename Message::Method inMethod, const Value& inValue)
{
	if (!OnOtherTaskThanTheForms())
		return false;
	VRefPtr<Message> message(new Message(inInput, inMethod, inValue), false);
	(void)message->PostTo(VTask::GetMain());
	return true;
}

} // namespace

void VFormObject_TextEdit::NoteAlive(bool inAlive)
{
	std::lock_guard<std::mutex> lock(LiveInputsLock());
	if (inAlive)
		LiveInputs().insert(this);
	else
		LiveInputs().erase(this);
}

VFormObject_TextEdit::PanelChoice VFormObject_TextEdit::GetPanelChoice()
{
	std::lock_guard<std::mutex> lock(PanelChoiceLock());
	return PanelChoiceState();
}

void VFormObject_TextEdit::ShowFontPanel(bool inWholeObject, const VPoint* inWhere)
{
	if (!fView || !HasFocus())
		return;
	// A plain input always takes the font as a whole; so does one that takes no entry.
	const bool whole = inWholeObject || !IsMultiStyle() || !IsKind(FormObjectKind::kEnterableInput) || IsInactive();
	VFontPanel& panel = VFontPanel::Get();
	if (panel.IsVisible())
		return;
	StPanelChoice choice([whole](PanelChoice& ioChoice) { ioChoice.fontPanelWholeObject = whole; });
	VColor color = kBlackColor;
	const VFont start = RetainFontAndColor(color);
	panel.SetForeColor(color);
	saisierec* entry = GetSaisierec();
	const MacRect rect = GetWindowQDRect();
	const VPoint where = inWhere ? *inWhere : VPoint{ double(rect.fLeft), double(rect.fBottom) };
	// The panel's answer is one undo step; taken away, it changes nothing.
	fView->BeginGroupUndo();
	(void)panel.RunModal(start, where, entry ? entry->GetWindow() : nullptr, *this);
	if (fView)
		fView->EndGroupUndo();
}

void VFormObject_TextEdit::ShowColorPanel(bool inTextColor, bool inWholeObject, const VPoint* inWhere)
{
	if (!fView || !HasFocus())
		return;
	const bool whole = inWholeObject || !IsMultiStyle() || !IsKind(FormObjectKind::kEnterableInput) || IsInactive();
	VColorPanel& panel = VColorPanel::Get();
	if (panel.IsVisible())
		return;
	StPanelChoice choice([whole, inTextColor](PanelChoice& ioChoice) {
		ioChoice.colorPanelWholeObject = whole;
		ioChoice.colorPanelTarget = kInputColorTarget;
		ioChoice.colorPanelTextColor = inTextColor;
	});
	VColor start = kBlackColor;
	(void)GetColorForPanel(start, inTextColor);
	panel.SetPalette(GetTextColorPanelPalette(!inTextColor));
	saisierec* entry = GetSaisierec();
	const MacRect rect = GetWindowQDRect();
	const VPoint where = inWhere ? *inWhere : VPoint{ double(rect.fLeft), double(rect.fBottom) };
	(void)panel.RunModal(start, where, entry ? entry->GetWindow() : nullptr, *this);
}

void VFormObject_TextEdit::SyncFontPanel(bool inOnlyOnMove)
{
	if (!fView)
		return;
	sLONG start = 0, end = 0;
	fView->GetSelection(start, end);
	if (inOnlyOnMove && start == fPanelSelection[0] && end == fPanelSelection[1])
		return;
	fPanelSelection[0] = start;
	fPanelSelection[1] = end;
	VFontPanel& panel = VFontPanel::Get();
	// A modal panel shows what it was opened with until it answers.
	if (panel.ShouldRunAsModal() || !HasFocus() || !panel.IsVisible())
		return;
	VColor color = kBlackColor;
	const VFont font = RetainFontAndColor(color);
	panel.SetFont(font);
	panel.SetForeColor(color);
}

void VFormObject_TextEdit::SyncColorPanel()
{
	VColorPanel& panel = VColorPanel::Get();
	if (!fView || !HasFocus() || !panel.IsVisible())
		return;
	VColor color = kBlackColor;
	if (GetColorForPanel(color, GetPanelChoice().colorPanelTextColor))
		panel.SetColor(color);
}

void VFormObject_TextEdit::ApplyPanelChange(bool inWholeObject, const std::function<void()>& inWhole, const std::function<void()>& inSelection)
{
	// A selection is changed only while entered: an unfocused view shows the display text.
	if (!fView || (!inWholeObject && !fEntering))
		return;
	const ObjectDescriptionRecord* record = GetRecord();
	if (inWholeObject && (!record || (record->fOptions & kObjectOptionFontColorPicker) == 0))
		return;
	const sLONG stamp = fView->GetDirtyStamp();
	if (inWholeObject) {
		inWhole();
	} else {
		fView->BeginGroupUndo();
		inSelection();
		if (fView)
			fView->EndGroupUndo();
	}
	Invalidate();
	// onAfterEdit once: the view reports its own changes, the object's settings are not its.
	if (!fView || fView->GetDirtyStamp() == stamp)
		SignalEvent(kFormEventAfterEdit);
}

void VFormObject_TextEdit::FontChanged(const VFont& inFont)
{
	if (PostToFormsTask<VMessage_IFPD_ChangeFont>(this, &VFormObject_TextEdit::FontChanged, inFont))
		return;
	ApplyPanelChange(GetPanelChoice().fontPanelWholeObject, [&] { ApplyFont(inFont.GetFamily(), FontStyleBits(inFont), int32_t(inFont.GetSize() + 0.5)); }, [&] {
		VDocCharacterStyle style;
		style.fFontName = inFont.GetFamily();
		style.fFontSize = inFont.GetSize();
		style.fBold = (inFont.GetStyle() & kFontBold) != 0;
		style.fItalic = (inFont.GetStyle() & kFontItalic) != 0;
		(void)fView->ApplyStyleToSelection(style, kDocStyleFontName | kDocStyleFontSize | kDocStyleBold | kDocStyleItalic);
	});
	if (fView)
		VFont::AddLastUsedFontName(inFont.GetFamily());
}

void VFormObject_TextEdit::ForeColorChanged(const VColor& inColor)
{
	if (PostToFormsTask<VMessage_IFPD_ChangeForeColor>(this, &VFormObject_TextEdit::ForeColorChanged, inColor))
		return;
	ApplyPanelChange(GetPanelChoice().fontPanelWholeObject, [&] { SetTextColor(inColor, false); }, [&] {
		VDocCharacterStyle style;
		style.fColor = inColor;
		(void)fView->ApplyStyleToSelection(style, kDocStyleColor);
	});
}

void VFormObject_TextEdit::DocumentBackColorChanged(const VColor& inColor)
{
	if (PostToFormsTask<VMessage_IFPD_ChangeDocumentBackColor>(this, &VFormObject_TextEdit::DocumentBackColorChanged, inColor))
		return;
	ApplyPanelChange(GetPanelChoice().fontPanelWholeObject, [&] { SetBackColor(inColor); }, [&] {
		VDocCharacterStyle style;
		style.fBackColor = inColor;
		(void)fView->ApplyStyleToSelection(style, kDocStyleBackColor);
	});
}

void VFormObject_TextEdit::ColorChanged(const VColor& inColor)
{
	if (PostToFormsTask<VMessage_ICPD_ChangeColor>(this, &VFormObject_TextEdit::ColorChanged, inColor))
		return;
	const PanelChoice choice = GetPanelChoice();
	ApplyPanelChange(
		choice.colorPanelWholeObject,
		[&] {
			if (choice.colorPanelTextColor)
				SetTextColor(inColor, false);
			else
				SetBackColor(inColor);
		},
		[&] {
			VDocCharacterStyle style;
			(choice.colorPanelTextColor ? style.fColor : style.fBackColor) = inColor;
			(void)fView->ApplyStyleToSelection(style, choice.colorPanelTextColor ? kDocStyleColor : kDocStyleBackColor);
		});
	SyncFontPanel(false);
}

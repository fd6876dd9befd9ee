#pragma once

// The drag in progress in a form, as its objects start it: the event that began it, the
// drag-and-drop object whose scrap carries the data, the drop action the handlers settle on,
// the source object and where the target says it will drop. The form layer's drag source
// operations (the begin-drag event, the description of the source in the scrap) live here
// too. Main task only.

#include "platform/base/VRefCountable.h"
#include "platform/panes/VFrame.h"

#include <cstdint>
#include <vector>

namespace ulmo {
class VDragAndDrop;
class VScrap;
class VString;
} // namespace ulmo
class VFormContext;
class VFormObject;

class VDragContext : public ulmo::IRefCountable {
public:
	// The drag is retained; the source is not (it outlives its drag).
	VDragContext(const ulmo::VMouseEvent& inEvent, ulmo::VDragAndDrop* inDrag, int32_t inAction, VFormObject* inSource);
	VDragContext(const VDragContext&) = delete;
	VDragContext& operator=(const VDragContext&) = delete;

	const ulmo::VMouseEvent& GetEvent() const { return fEvent; }
	ulmo::VDragAndDrop* GetDrag() const { return fDrag.Get(); }
	// The scrap of the drag-and-drop object; null without one.
	ulmo::VScrap* GetScrap() const;
	// 0 none, else the effects kDragEffectMove and kDragEffectCopy.
	int32_t GetAction() const { return fAction; }
	void SetAction(int32_t inAction) { fAction = inAction; }
	// The object the drag came from, in this process and form; null for another source.
	VFormObject* GetSourceObject() const { return fSource; }
	// The source's dragged element (a list's row; -1 none) and its language process (0 none).
	int32_t GetSourceElement() const { return fSourceElement; }
	int32_t GetSourceProcess() const { return fSourceProcess; }
	void SetSource(VFormObject* inSource, int32_t inElement, int32_t inProcess)
	{
		fSource = inSource;
		fSourceElement = inElement;
		fSourceProcess = inProcess;
	}
	// The target's two drop position values: the column (-1 none), then the row (-1 none).
	void GetDropPosition(int32_t& outColumn, int32_t& outRow) const
	{
		outColumn = fDropColumn;
		outRow = fDropRow;
	}
	void SetDropPosition(int32_t inColumn, int32_t inRow)
	{
		fDropColumn = inColumn;
		fDropRow = inRow;
	}

	// The drag being handled (null outside one), retained while it is current.
	static VDragContext* GetCurrent();
	static void SetCurrent(VDragContext* inContext);

protected:
	~VDragContext() override;

private:
	ulmo::VMouseEvent fEvent;
	ulmo::VRefPtr<ulmo::VDragAndDrop> fDrag;
	int32_t fAction;
	VFormObject* fSource;
	int32_t fSourceElement = -1;
	int32_t fSourceProcess = 0;
	int32_t fDropColumn = -1;
	int32_t fDropRow = -1;
};

// Makes the context current for its lifetime, the previous one back after it.
class StCurrentDragContext {
public:
	explicit StCurrentDragContext(VDragContext* inContext);
	~StCurrentDragContext();
	StCurrentDragContext(const StCurrentDragContext&) = delete;
	StCurrentDragContext& operator=(const StCurrentDragContext&) = delete;

private:
	ulmo::VRefPtr<VDragContext> fPrevious;
};


// "onBeginDragOver" to the object's data-entry context, the drag context current meanwhile;
// the effects the handlers leave in the context come back in ioActions. Non-zero when the
// handler refuses the drag (its method answered a non-zero result).
int32_t RaiseBeginDragOver(VFormObject& inObject, const ulmo::VMouseEvent& inEvent, ulmo::VDragAndDrop* inDrag, int32_t& ioActions);

// The drag source in the scrap, as a bag of the private form-object kind: this process, the
// language process running the form, the object's form context (an identity only compared,
// never followed), the object's name, the row and the three numbers of the call.
void PutDragSourceInScrap(const ulmo::VMouseEvent& inEvent, ulmo::VScrap& ioScrap, const VFormObject& inObject, int32_t inRow, int32_t inFlags, int32_t inExtra1, int32_t inExtra2);
// What the source offers, added to the description in the scrap: its content number
// ("source_drag_content") and one "source_drag_signature" element a signature (its text the
// element's character data). Nothing without a description of this process.
void PutDragSourceContent(ulmo::VScrap& ioScrap, int32_t inContent, const std::vector<ulmo::VString>& inSignatures);
// The content number and the signatures of the description a form object of this process put
// in the scrap; false (0, none) without one.
bool ReadDragSourceDescription(const ulmo::VScrap& inScrap, int32_t& outCount, std::vector<ulmo::VString>& outSignatures);
// The source object of a scrap a form object of this process described, looked up by name in
// the given form context when the scrap names that context; its row and language process in
// outRow and outProcess. Null (row -1, process 0) otherwise: another process, another form or
// no description.
VFormObject* FindDragSourceObject(const ulmo::VScrap& inScrap, const VFormContext* inContext, int32_t& outRow, int32_t* outProcess = nullptr);

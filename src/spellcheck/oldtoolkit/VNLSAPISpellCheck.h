#pragma once

// The older toolkit's spell-checking front end: its text frames check through a checker that
// presents their text adapter to the spell checker's bridge as a text object, and the free
// functions give the bridge's word, dictionary and suggestion operations to the rest of the
// program. Everything goes through the older toolkit's bridge pointer, which the application
// sets at start-up and clears at quit; without it every operation does nothing.

#include "oldtoolkit/base/VOldToolkitString.h"
#include "spellcheck/VSpellCheckerBridge.h"

namespace oldulmo {

// The text adapter the older text frames implement; positions are UTF-16 offsets, ends
// exclusive.
class VNLSAPISpellCheckerCom : public VObject {
public:
	virtual void Retain() = 0;
	virtual void Release() = 0;
	// False once the range holds the text (the bridge's reading of the answer).
	virtual bool Replace(const VString& inText, sLONG inStart, sLONG inEnd) = 0;
	virtual void Select(sLONG inStart, sLONG inEnd) = 0;
	virtual void GetRange(sLONG& outStart, sLONG& outEnd) = 0;
	virtual void GetText(sLONG inStart, sLONG inEnd, VString& outText) = 0;
	virtual void BeginChecking() = 0;
	virtual void EndChecking() = 0;
	virtual void MarkMisspelled(sLONG inStart, sLONG inEnd) = 0;
};

// The bridge the front end goes through: null before start-up and after quit.
ISpellCheckerBridge* GetOlderToolkitSpellBridge();
void SetOlderToolkitSpellBridge(ISpellCheckerBridge* inBridge);

} // namespace oldulmo

// The adapter as the bridge's text object; the adapter is not owned and must outlive it.
class VNLSAPISpellCheckerComBridge final : public oldulmo::INLSAPISpellCheckerComBridge {
public:
	explicit VNLSAPISpellCheckerComBridge(oldulmo::VNLSAPISpellCheckerCom& inAdapter)
		: fAdapter(inAdapter)
	{}
	virtual ~VNLSAPISpellCheckerComBridge() = default;

	bool ReplaceText(const ulmo::UniChar* inText, ulmo::sLONG inStart, ulmo::sLONG inEnd) override;
	void SelectText(ulmo::sLONG inStart, ulmo::sLONG inEnd) override { fAdapter.Select(inStart, inEnd); }
	void GetCheckRange(ulmo::sLONG& outStart, ulmo::sLONG& outEnd) override { fAdapter.GetRange(outStart, outEnd); }
	// Cut to inBufferBytes / 2 units, the terminator among them.
	void GetText(ulmo::sLONG inStart, ulmo::sLONG inEnd, ulmo::UniChar* outBuffer, ulmo::sLONG inBufferBytes) override;
	void BeginCheck() override { fAdapter.BeginChecking(); }
	void EndCheck() override { fAdapter.EndChecking(); }
	void MarkMisspelled(ulmo::sLONG inStart, ulmo::sLONG inEnd) override { fAdapter.MarkMisspelled(inStart, inEnd); }

private:
	oldulmo::VNLSAPISpellCheckerCom& fAdapter;
};

namespace oldulmo {

// One spell-check command's checker: made over the frame's adapter, it attaches the adapter's
// text to the bridge (refused while another text is attached: then it does nothing); gone, it
// detaches whatever text the bridge holds.
class VNLSAPISpellChecker : public VObject {
public:
	explicit VNLSAPISpellChecker(VNLSAPISpellCheckerCom* inAdapter);
	~VNLSAPISpellChecker() override;
	VNLSAPISpellChecker(const VNLSAPISpellChecker&) = delete;
	VNLSAPISpellChecker& operator=(const VNLSAPISpellChecker&) = delete;

	bool HasTextObject() const { return fComBridge != nullptr; }
	bool CheckRange(sLONG inStart, sLONG inEnd);
	bool RunDialog();
	bool IsDialogShown();

private:
	VNLSAPISpellCheckerComBridge* fComBridge = nullptr;
};

class VNLSAPISpellCheckU final : public VNLSAPISpellChecker {
public:
	using VNLSAPISpellChecker::VNLSAPISpellChecker;
};

class VNLSAPISpellCheckASCII final : public VNLSAPISpellChecker {
public:
	using VNLSAPISpellChecker::VNLSAPISpellChecker;
};

// Whether the bridge exists; the text is always checked as Unicode.
bool NLSIsAvailable(bool* outUnicode);
void NLSLearnWord(const VString& inWord, bool inStripLast);
void NLSIgnoreWord(const VString& inWord, bool inStripLast);
// The word's suggestions, in the bridge's order; none without a bridge.
void NLSGetGuesses(const VString& inWord, VArrayValue& outGuesses, bool inStripLast);
bool NLSSetDictionaryID(uLONG inID);
uLONG NLSGetDictionaryID();
// Between events: the bridge's flush.
void NLSIdle();

} // namespace oldulmo

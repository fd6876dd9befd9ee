#pragma once

// The spell checker for text editors that are no text views: the older toolkit's text frames
// and the plug-ins built on it. They attach a text object; the bridge wraps it in a delegate
// of the spell checker and checks ranges, runs the spell-check dialog, hands out suggestions
// and learns or ignores words, every operation under the bridge's lock (then the dialog's,
// never the reverse). The interfaces' operations keep their order: compiled plug-ins call
// them through it.

#include "platform/base/VCriticalSection.h"
#include "platform/base/VString.h"
#include "platform/panes/VSpellChecker.h"

#include <memory>
#include <vector>

namespace oldulmo {

using ulmo::sLONG;
using ulmo::uLONG;
using ulmo::UniChar;

// What an attached text object offers; positions are UTF-16 offsets in its text, ends
// exclusive, buffer sizes in bytes.
class INLSAPISpellCheckerComBridge {
public:
	// False once the range holds the text; true when it could not be replaced.
	virtual bool ReplaceText(const UniChar* inText, sLONG inStart, sLONG inEnd) = 0;
	virtual void SelectText(sLONG inStart, sLONG inEnd) = 0;
	// The range to check.
	virtual void GetCheckRange(sLONG& outStart, sLONG& outEnd) = 0;
	// The range's text, zero-terminated, cut to the buffer.
	virtual void GetText(sLONG inStart, sLONG inEnd, UniChar* outBuffer, sLONG inBufferBytes) = 0;
	virtual void BeginCheck() = 0;
	// Never called by the bridge.
	virtual void EndCheck() = 0;
	virtual void MarkMisspelled(sLONG inStart, sLONG inEnd) = 0;

protected:
	~INLSAPISpellCheckerComBridge() = default;
};

class ISpellCheckerBridge {
public:
	// Refused while another object is attached; null detaches.
	virtual bool AttachTextObject(INLSAPISpellCheckerComBridge* inObject) = 0;
	// The modal dialog over the attached text, or the alert that nothing is misspelled.
	virtual bool RunSpellCheckDialog() = 0;
	// Marks the range's misspelled words in text order; whether it marked one.
	virtual bool CheckTextRange(sLONG inStart, sLONG inEnd) = 0;
	// A slot of the table the plug-ins know: there is no modeless dialog to ask about.
	virtual bool IsSpellDialogShown() = 0;
	// The word's suggestions made ready for NextGuess; with inStripLast its last character is
	// left out of the lookup and put back on each suggestion. Their count.
	virtual sLONG PrepareGuesses(const UniChar* inWord, bool inStripLast) = 0;
	// The next suggestion written zero-terminated, cut to the buffer; false after the last.
	virtual bool NextGuess(UniChar* outBuffer, sLONG inBufferBytes) = 0;
	virtual void AddIgnoredWord(const UniChar* inWord, bool inStripLast) = 0;
	virtual void AddLearnedWord(const UniChar* inWord, bool inStripLast) = 0;
	virtual uLONG GetDictionaryID() = 0;
	virtual bool SetDictionaryID(uLONG inID) = 0;
	// A slot of the table the plug-ins know: nothing to flush between checks.
	virtual void FlushSpellChecker() = 0;

protected:
	~ISpellCheckerBridge() = default;
};

class VSpellCheckerBridge;

} // namespace oldulmo

namespace ulmo {

// The text object as the spell checker's delegate; its text read in pieces through a buffer of
// 50001 units.
class VQzSpellCheckerDelegate final : public ISpellCheckerDelegate {
public:
	static constexpr sLONG kBufferUnits = 50001;

	explicit VQzSpellCheckerDelegate(oldulmo::INLSAPISpellCheckerComBridge& inObject);
	~VQzSpellCheckerDelegate() = default;
	VQzSpellCheckerDelegate(const VQzSpellCheckerDelegate&) = delete;
	VQzSpellCheckerDelegate& operator=(const VQzSpellCheckerDelegate&) = delete;

	void SC_GetRange(sLONG& outStart, sLONG& outEnd) override;
	void SC_GetText(sLONG inStart, sLONG inEnd, VString& outText) override;
	bool SC_IsReadOnly() override { return false; }
	// The tracked selection follows the replaced word.
	bool SC_ReplaceWord(sLONG inStart, sLONG inEnd, const VString& inText) override;
	void SC_Select(sLONG inStart, sLONG inEnd) override;
	void SC_GetCurSelection(sLONG& outStart, sLONG& outEnd) override;

private:
	oldulmo::INLSAPISpellCheckerComBridge& fObject;
	sLONG fSelStart = 0;
	sLONG fSelEnd = 0;
	std::vector<UniChar> fBuffer;
};

// Continuous checking switched for a scope, as it was again after.
class stSpellCheckerContinuous {
public:
	explicit stSpellCheckerContinuous(bool inEnable);
	~stSpellCheckerContinuous();
	stSpellCheckerContinuous(const stSpellCheckerContinuous&) = delete;
	stSpellCheckerContinuous& operator=(const stSpellCheckerContinuous&) = delete;

private:
	bool fWas;
};

} // namespace ulmo

namespace oldulmo {

class VSpellCheckerBridge final : public ISpellCheckerBridge {
public:
	VSpellCheckerBridge() = default;
	// The spell checker is left without its delegate when that is the bridge's.
	virtual ~VSpellCheckerBridge();
	VSpellCheckerBridge(const VSpellCheckerBridge&) = delete;
	VSpellCheckerBridge& operator=(const VSpellCheckerBridge&) = delete;

	bool AttachTextObject(INLSAPISpellCheckerComBridge* inObject) override;
	bool RunSpellCheckDialog() override;
	bool CheckTextRange(sLONG inStart, sLONG inEnd) override;
	bool IsSpellDialogShown() override { return false; }
	sLONG PrepareGuesses(const UniChar* inWord, bool inStripLast) override;
	bool NextGuess(UniChar* outBuffer, sLONG inBufferBytes) override;
	void AddIgnoredWord(const UniChar* inWord, bool inStripLast) override;
	void AddLearnedWord(const UniChar* inWord, bool inStripLast) override;
	uLONG GetDictionaryID() override;
	bool SetDictionaryID(uLONG inID) override;
	void FlushSpellChecker() override {}

private:
	ulmo::VCriticalSection fLock;
	INLSAPISpellCheckerComBridge* fObject = nullptr;
	std::unique_ptr<ulmo::VQzSpellCheckerDelegate> fDelegate;
	std::vector<ulmo::VString> fGuesses;
	sLONG fNextGuess = 0;
	bool fStripLast = false;
	UniChar fStripped = 0;
};

// The text, zero-terminated, into a caller's buffer of inBytes bytes: nothing below 2 bytes,
// else at most inBytes / 2 - 1 units. The units written, the zero left out.
sLONG WriteTextToBuffer(const ulmo::VString& inText, UniChar* outBuffer, sLONG inBytes);

// The program's bridge, made at the first request.
VSpellCheckerBridge* GetSpellCheckerBridge();
// At quit, before the spell checker ends: the bridge destroyed, the next request makes another.
void ReleaseSpellCheckerBridge();

} // namespace oldulmo

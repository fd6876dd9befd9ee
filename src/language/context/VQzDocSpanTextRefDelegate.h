#pragma once

// The program's span reference delegate: evaluates the expressions shown in styled text in
// a language context. An expression runs only when it is side-effect free (no record, file,
// process or window command, no method, plug-in or assignment): styled values come from
// records, so their text is outside input. A refused one shows an error text and never runs.

#include "platform/scribe/VSpanTextRef.h"

#include <cstdint>
#include <mutex>
#include <string>

// A stored expression blob: 32-bit words in the writer's byte order ('TOKN', the version,
// 'XTRN', a word, the UTF-8 flag, three words), then one token buffer to the end.
constexpr uint32_t kTokenBlobMagic = 0x544F4B4E;
constexpr uint32_t kTokenBlobSecondMagic = 0x5854524E;
constexpr uint32_t kTokenBlobMinVersion = 1616;
constexpr int32_t kTokenBlobHeaderSize = 32;

// A blob of the other byte order turned to the native one in place; nonzero on failure (the
// bytes are then partly turned).
int32_t SwapTokenBlob(void* ioBytes, int32_t inSize);

class VQzDocSpanTextRefDelegate : public ulmo::ISpanTextRefDelegate {
public:
	void IDSTR_Eval(ulmo::eSpanTextRef inKind, const ulmo::VString& inReference, ulmo::VString& outValue, const ulmo::VString& inFurther, VDBLanguageContext* inContext) override;
	// Only http, https and mailto links and "www." hosts open as they are; any other text is a
	// path relative to the database folder, opened as a file URL when it names a file there.
	bool OnReferenceClick(ulmo::eSpanTextRef inKind, const ulmo::VString& inReference) override;
	// Without a context the source is parsed for the host database.
	bool NormalizeExpression(ulmo::VString& ioText, VDBLanguageContext* inContext, bool inShowReferences) override;
	void TokenBlobToText(const void* inBytes, ulmo::sLONG inLength, ulmo::VString& outText) override;

	// A relative link's file inside the folder (a full POSIX path): escapes decoded, "." and
	// ".." steps resolved, and the result a regular file reached through no symbolic link.
	// Empty for a step leaving the folder, a bad escape, a folder, a link or a missing file.
	static std::string ResolveRelativeLink(const std::string& inFolder, const std::string& inReference);

	// The text of a failed or refused evaluation: "Error " and the code.
	static ulmo::VString MakeErrorText(int32_t inError);

private:
	std::recursive_mutex fLock;
	int32_t fDepth = 0;
};

// The one the program installs at start-up.
VQzDocSpanTextRefDelegate& GetSpanTextRefDelegate();

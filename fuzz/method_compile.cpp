// Method text from untrusted bytes through the path `qzlang run` takes before it runs a method:
// tokenized against the program's catalogue and a structure's names, verified, compiled (what
// runs through the walk and why, whether it is pure), and, with object notation, rewritten to
// commands and compiled again. Never a crash, a leak or a use of freed memory; every handle
// made is given back. The first byte chooses object notation; the rest is the text in UTF-8.
#include "app/ProgramEntry.h"
#include "language/interpreter/MethodTokenVerification.h"
#include "language/interpreter/compiled/CompiledMethod.h"
#include "language/objectsyntax/ACompilerErrorList.h"
#include "language/objectsyntax/VQzParser.h"
#include "language/parser/ICodeDatabase.h"
#include "language/parser/VListCodeDatabase.h"
#include "values/tokens/VQzTokens.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VString.h"
#include "runtime/memory/MemHandles.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace ulmo;

namespace {

VListCodeDatabase& Names()
{
	static VListCodeDatabase* names = [] {
		if (!StartRuntime()) {
			std::fprintf(stderr, "the runtime does not start\n");
			std::abort();
		}
		auto* made = new VListCodeDatabase;
		made->AddTable(1, VString("People"));
		made->AddField(1, 1, VString("Name"));
		made->AddField(1, 2, VString("Age"));
		made->AddMethod(VString("twice"));
		made->AddMethod(VString("helper"));
		SetHostCodeDatabase(made);
		return made;
	}();
	return *names;
}

void Compile(const VQzTokens& inTokens)
{
	(void)DescribeTokenWalkLines(inTokens);
	(void)IsPureMethod(inTokens);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inBytes, size_t inSize)
{
	VListCodeDatabase& names = Names();
	if (inSize == 0 || inSize > 4096)
		return 0;
	const bool dotSyntax = (inBytes[0] & 1) != 0;
	names.SetAcceptsDotSyntax(dotSyntax);
	std::string text(reinterpret_cast<const char*>(inBytes + 1), inSize - 1);
	for (char& c : text)
		if (c == '\n')
			c = '\r';
	StErrorContextInstaller errors(false);
	const int64_t handles = EmuLiveHandleCount();
	{
		VString source;
		source.FromUTF8(text.data(), text.size());
		int32_t result = 0;
		VRefPtr<VQzTokens> tokens(TokenizeText(source, 0, &result), false);
		if (tokens) {
			VerifyNameList dotted;
			(void)VerifyTokens(&names, 0, tokens.Get(), dotted);
			Compile(*tokens);
			if (dotSyntax) {
				VQzParser parser(&names);
				ACompilerErrorList compileErrors;
				VRefPtr<VQzTokens> rewritten(parser.TransformTokens(VString("fuzz"), tokens.Get(), tokens->GetCount(), &compileErrors), false);
				if (rewritten)
					Compile(*rewritten);
			}
		}
	}
	if (EmuLiveHandleCount() != handles) {
		std::fprintf(stderr, "handles left behind: %lld\n", static_cast<long long>(EmuLiveHandleCount() - handles));
		std::abort();
	}
	return 0;
}

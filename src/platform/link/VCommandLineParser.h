#pragma once

// The toolkit's command-line parser: programs register their options (a value kind each),
// then Parse fills the registered variables. Long options are "--name VALUE" or
// "--name=VALUE", short ones "-x VALUE" or "-xVALUE"; "--" ends the options; "--help" and
// "-h" print the registered options. A value option given last, or followed by another
// option, is a bare flag: a text then becomes "1", a file path is an error.

#include "platform/base/VFilePath.h"
#include "platform/base/VString.h"

#include <functional>
#include <string>
#include <vector>

namespace ulmo {

// Parse's answers.
enum ECommandLineResult : sLONG {
	eCommandLineOK = 0,
	eCommandLineError = 1, // an unknown option or a value that does not convert (printed)
	eCommandLinePrinted = 2 // help or version printed: the program stops there
};

class VCommandLineParser {
public:
	// The arguments after the program's name are parsed; inArgv[0] names the program in help.
	VCommandLineParser(int inArgc, const char* const* inArgv);

	// A text printed in the help before the next option.
	void AddParagraph(const VString& inText);
	// A short name of 0 gives the option its long form only.
	void AddOption(VFilePath* outPath, char inShortName, const char* inLongName, const char* inHelp);
	void AddOption(VString* outText, char inShortName, const char* inLongName, const char* inHelp);
	void AddFlag(bool* outGiven, char inShortName, const char* inLongName, const char* inHelp);
	// The arguments that are no option, each converted to a full path; inHelpName names them
	// in the usage line.
	void AddRemainingArguments(std::vector<VFilePath>* outPaths, const char* inHelpName);
	// Leaves a registered option out of the help.
	void SetHidden(const char* inLongName);

	ECommandLineResult Parse();
	// Standard output and standard error by default; tests collect them.
	void Print(const VString& inText) const;
	void PrintError(const VString& inText) const;
	void SetOutputs(std::function<void(const std::string&)> inOut, std::function<void(const std::string&)> inErr);
	// The options and paragraphs as --help prints them.
	std::string GetHelpText() const;
	std::string GetUsageLine() const;

private:
	enum class Kind {
		Path,
		Text,
		Flag
	};
	struct Option {
		Kind fKind;
		char fShort;
		std::string fLong;
		std::string fHelp;
		bool fHidden = false;
		void* fTarget;
		std::vector<std::string> fParagraphsBefore;
	};

	Option* FindLong(const std::string& inName);
	Option* FindShort(char inName);
	bool Assign(Option& ioOption, const std::string* inValue);
	bool ConvertPath(const std::string& inText, VFilePath& outPath, const std::string& inWhat);

	std::vector<std::string> fArgs;
	std::string fProgram;
	std::vector<Option> fOptions;
	std::vector<std::string> fPendingParagraphs;
	std::vector<std::string> fTrailingParagraphs;
	std::vector<VFilePath>* fRemaining = nullptr;
	std::string fRemainingName;
	std::function<void(const std::string&)> fOut;
	std::function<void(const std::string&)> fErr;
};

} // namespace ulmo

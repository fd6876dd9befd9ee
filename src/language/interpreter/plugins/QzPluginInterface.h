#pragma once

// What a plug-in and the host exchange, in C so that a plug-in needs nothing else: the one
// entry point a plug-in's shared library answers, its table of commands, and the place where
// a command reads and writes each of its arguments in the form its declared kind gives.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QZ_PLUGIN_ENTRY_NAME "QzPluginDescribe"
#define QZ_PLUGIN_INTERFACE_VERSION 1

// Declared kinds of parameters and results (0 as a result kind: none).
enum {
	kQzPluginInteger = 1, // 16-bit integer
	kQzPluginLong = 2, // 32-bit integer
	kQzPluginExtended = 3, // real as an extended (long double)
	kQzPluginString = 4, // text of at most 255 bytes
	kQzPluginText = 5, // text with its length (16-bit, -1 from 32768 on)
	kQzPluginDate = 6,
	kQzPluginLong8 = 12, // 64-bit integer
	kQzPluginExtendedReal = 13, // the same as 3
	kQzPluginReal = 14, // real as a double
	kQzPluginTime = 19 // seconds
};

// One argument or the result. Texts are the host's: a plug-in that changes one calls the
// host's fSetText. A Unicode-aware plug-in reads fUnicode (UTF-16) for its texts, another
// fBytes (Mac character set): fPascal for kind 4, fBytes and fTextLength for kind 5.
typedef struct QzPluginPlace {
	int16_t fInteger;
	int32_t fLong;
	int64_t fLong8;
	double fReal;
	long double fExtended;
	int16_t fDay, fMonth, fYear;
	unsigned char fPascal[256];
	const char* fBytes;
	int16_t fTextLength;
	const uint16_t* fUnicode;
	int32_t fUnicodeLength;
	void* fHostText; // the host's own record of the text
} QzPluginPlace;

// The host's calls by number, as the host's debug log names them.
enum {
	kQzPluginCallSetText = 1
};

typedef struct QzPluginHostCalls {
	// Replaces the text of a place: UTF-16 units for a Unicode-aware plug-in, Mac bytes else.
	void (*fSetText)(QzPluginPlace* ioPlace, const void* inText, int32_t inLength);
} QzPluginHostCalls;

typedef struct QzPluginCommand {
	const char* fName; // UTF-8, at most 31 bytes
	int32_t fResultKind;
	int32_t fParamCount;
	const int32_t* fParamKinds;
} QzPluginCommand;

typedef struct QzPluginTable {
	int32_t fVersion; // QZ_PLUGIN_INTERFACE_VERSION
	int32_t fPluginNumber; // 10000 to 14999: code names its commands by number
	int32_t fUnicode; // non-zero for a Unicode-aware plug-in
	int32_t fCommandCount;
	const QzPluginCommand* fCommands;
	// Runs command inIndex (1-based within the plug-in) on the calling task.
	void (*fCall)(int32_t inIndex, QzPluginPlace** ioArguments, int32_t inCount, QzPluginPlace* ioResult, const QzPluginHostCalls* inHost);
} QzPluginTable;

typedef const QzPluginTable* (*QzPluginDescribeProc)(void);

#ifdef __cplusplus
}
#endif

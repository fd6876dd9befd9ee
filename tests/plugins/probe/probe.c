/* A test plug-in that reaches each callback family through the Unicode entry (and the classic
 * one for Probe_Classic): structure, record navigation, sets, semaphores, variables and code. */
#include "plugins/entry/QzPluginAPI.h"

#include <stdio.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

static QzCallbackProc sUnicode;
static QzCallbackProc sClassic;

static void Clear(QzUnicodeBlock* outBlock)
{
	memset(outBlock, 0, sizeof *outBlock);
}

static void ToUniText(uint16_t* outText, const QzInlineString* inString)
{
	int32_t length = inString->characters ? inString->length : 0;
	if (length > 255)
		length = 255;
	if (length > 0)
		memcpy(outText, inString->characters, (size_t)length * sizeof(uint16_t));
	outText[length] = 0;
}

static void AsciiToUniText(uint16_t* outText, const char* inText)
{
	while (*inText)
		*outText++ = (uint16_t)*inText++;
	*outText = 0;
}

static void Return(QzInlineString* ioResult, const uint16_t* inText)
{
	QzUnicodeBlock block;
	Clear(&block);
	block.uniString = *ioResult;
	sUnicode(614, &block);
	block.classic.handle = (void*)inText;
	sUnicode(612, &block);
	*ioResult = block.uniString;
}

static void ReturnAscii(QzInlineString* ioResult, const char* inText)
{
	uint16_t text[256];
	AsciiToUniText(text, inText);
	Return(ioResult, text);
}

/* Next records of the table until the end of the selection: "position:record" each. */
static void Walk(int16_t inTable, QzInlineString* ioResult)
{
	char out[256] = "";
	QzUnicodeBlock block;
	Clear(&block);
	block.classic.tableNumber = inTable;
	sUnicode(8, &block);
	for (int guard = 0; guard < 10; ++guard) {
		Clear(&block);
		block.classic.tableNumber = inTable;
		sUnicode(16, &block);
		if (block.classic.error != 0) {
			snprintf(out + strlen(out), sizeof out - strlen(out), "error %d", block.classic.error);
			break;
		}
		if (block.classic.long1)
			break;
		sUnicode(51, &block);
		const int position = block.classic.long1;
		sUnicode(73, &block);
		snprintf(out + strlen(out), sizeof out - strlen(out), "%d:%d ", position, block.classic.recordNumber);
		sUnicode(3, &block);
	}
	ReturnAscii(ioResult, out);
}

/* Resources of type 'TEXT': 1 adds number n with the text (434 makes the handle, 310 adds
 * it), 2 lists the numbers (324) as "n n ...", 3 removes number n (311); the error code
 * otherwise. */
static void Resource(int32_t inOperation, int32_t inNumber, const QzInlineString* inText, QzInlineString* ioResult)
{
	QzUnicodeBlock block;
	Clear(&block);
	block.classic.long1 = 0x54455854;
	block.classic.long2 = inNumber;
	char out[256] = "";
	if (inOperation == 1) {
		QzUnicodeBlock memory;
		Clear(&memory);
		const int32_t length = inText->characters ? inText->length : 0;
		memory.classic.long1 = 1;
		memory.classic.long2 = length;
		sUnicode(434, &memory);
		char** handle = (char**)memory.classic.handle;
		for (int32_t i = 0; handle && i < length; ++i)
			(*handle)[i] = (char)inText->characters[i];
		block.classic.handle = handle;
		sUnicode(310, &block);
		snprintf(out, sizeof out, "%d", (int)block.classic.error);
		memory.classic.long1 = 2;
		sUnicode(434, &memory);
	} else if (inOperation == 2) {
		sUnicode(324, &block);
		char** handle = (char**)block.classic.handle;
		QzUnicodeBlock memory;
		Clear(&memory);
		memory.classic.handle = handle;
		memory.classic.long1 = 4;
		sUnicode(434, &memory);
		for (int32_t i = 0; handle && i + 1 < memory.classic.long2; i += 2) {
			int16_t number;
			memcpy(&number, *handle + i, sizeof number);
			snprintf(out + strlen(out), sizeof out - strlen(out), "%s%d", i ? " " : "", (int)number);
		}
		memory.classic.long1 = 2;
		sUnicode(434, &memory);
	} else {
		sUnicode(311, &block);
		snprintf(out, sizeof out, "%d", (int)block.classic.error);
	}
	ReturnAscii(ioResult, out);
}

/* A watch of field f of table t for an area no form has (501): its error code. */
static int32_t WatchField(int32_t inTable, int32_t inField)
{
	QzUnicodeBlock block;
	Clear(&block);
	block.classic.tableNumber = (int16_t)inTable;
	block.classic.fieldNumber = (int16_t)inField;
	block.classic.handle = (void*)(intptr_t)-7;
	sUnicode(501, &block);
	return block.classic.error;
}

EXPORT void QzPackex(int32_t inSelector, void* ioParameters, intptr_t* ioData, int32_t* ioResult)
{
	(void)ioData;
	void** parameters = (void**)ioParameters;
	QzUnicodeBlock block;
	Clear(&block);
	if (inSelector == QZ_HOST_INIT) {
		QzPluginEntryRecord* record = (QzPluginEntryRecord*)ioParameters;
		sUnicode = record->unicodeEntry;
		sClassic = record->classicEntry;
		record->pluginVersion = 0x1400;
		*ioResult = 0;
		return;
	}
	if (inSelector < 0)
		return;
	switch (inSelector) {
		case 1:
			sUnicode(9, &block);
			*(int32_t*)parameters[0] = block.classic.long1;
			break;
		case 2: {
			block.classic.tableNumber = (int16_t) * (int32_t*)parameters[0];
			sUnicode(11, &block);
			if (block.classic.error != 0) {
				char text[32];
				snprintf(text, sizeof text, "error %d", block.classic.error);
				ReturnAscii((QzInlineString*)parameters[1], text);
			} else {
				Return((QzInlineString*)parameters[1], block.uniText1);
			}
			break;
		}
		case 3:
			block.classic.tableNumber = (int16_t) * (int32_t*)parameters[0];
			sUnicode(10, &block);
			*(int32_t*)parameters[1] = block.classic.error ? -block.classic.error : block.classic.long1;
			break;
		case 4:
			block.classic.tableNumber = (int16_t) * (int32_t*)parameters[0];
			block.classic.fieldNumber = (int16_t) * (int32_t*)parameters[1];
			sUnicode(12, &block);
			Return((QzInlineString*)parameters[2], block.uniText1);
			break;
		case 5: Walk((int16_t) * (int32_t*)parameters[0], (QzInlineString*)parameters[1]); break;
		case 6:
			ToUniText(block.uniText1, (QzInlineString*)parameters[0]);
			sUnicode(604, &block);
			*(int32_t*)parameters[1] = block.classic.long2;
			break;
		case 7:
			ToUniText(block.uniText1, (QzInlineString*)parameters[0]);
			sUnicode(603, &block);
			break;
		case 8: {
			/* The text becomes the value of the variable: evaluated into a cell, then assigned. */
			QzValueCell cell;
			memset(&cell, 0, sizeof cell);
			cell.kind = QZ_CELL_EMPTY;
			QzUnicodeBlock code;
			Clear(&code);
			uint16_t text[300];
			text[0] = '"';
			ToUniText(text + 1, (QzInlineString*)parameters[1]);
			size_t at = 1;
			while (text[at])
				++at;
			text[at++] = '"';
			text[at] = 0;
			code.classic.handle = text;
			sUnicode(612, &code);
			code.pointer1 = &cell;
			sUnicode(31, &code);
			sUnicode(614, &code);
			ToUniText(block.uniText1, (QzInlineString*)parameters[0]);
			block.classic.handle = &cell;
			sUnicode(20, &block);
			Clear(&block);
			block.pointer1 = &cell;
			sUnicode(410, &block);
			break;
		}
		case 9: {
			uint16_t text[256];
			ToUniText(text, (QzInlineString*)parameters[0]);
			block.classic.handle = text;
			sUnicode(612, &block);
			sUnicode(30, &block);
			*(int32_t*)parameters[1] = block.classic.error;
			sUnicode(614, &block);
			break;
		}
		case 10: {
			/* The classic entry: records in the selection of the table, and an unknown selector. */
			QzClassicBlock classic;
			memset(&classic, 0, sizeof classic);
			classic.tableNumber = (int16_t) * (int32_t*)parameters[0];
			sClassic(-6, &classic);
			const int32_t count = classic.error ? -classic.error : classic.long1;
			memset(&classic, 0, sizeof classic);
			sClassic(720, &classic);
			*(int32_t*)parameters[1] = classic.error == -1 ? count : -99999;
			break;
		}
		case 11:
			block.classic.tableNumber = (int16_t) * (int32_t*)parameters[0];
			ToUniText(block.uniText1, (QzInlineString*)parameters[1]);
			sUnicode(28, &block);
			*(int32_t*)parameters[2] = block.classic.error;
			break;
		case 12:
			ToUniText(block.uniText1, (QzInlineString*)parameters[0]);
			sUnicode(29, &block);
			*(int32_t*)parameters[1] = block.classic.error;
			break;
		case 13: Resource(*(int32_t*)parameters[0], *(int32_t*)parameters[1], (QzInlineString*)parameters[2], (QzInlineString*)parameters[3]); break;
		case 14: *(int32_t*)parameters[2] = WatchField(*(int32_t*)parameters[0], *(int32_t*)parameters[1]); break;
		case 15:
			block.uniString = *(QzInlineString*)parameters[0];
			sUnicode(655, &block);
			*(int32_t*)parameters[1] = block.classic.error;
			break;
		default: break;
	}
}

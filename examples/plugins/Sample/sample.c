/* The sample plug-in: one command for each family of callbacks it shows. Every host selector
 * and callback it makes is logged, one line each, to the file QZ_SAMPLE_LOG names.
 * QZ_SAMPLE_VERSION (hexadecimal) is the version it reports at initialisation. */
#include "plugins/entry/QzPluginAPI.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#define EXPORT __attribute__((visibility("default")))

static QzCallbackProc sCallback;
static int32_t sPluginNumber;

static void Log(const char* inWhat, int32_t inValue)
{
	const char* path = getenv("QZ_SAMPLE_LOG");
	if (!path || !*path)
		return;
	FILE* file = fopen(path, "a");
	if (!file)
		return;
	fprintf(file, "%s %d\n", inWhat, (int)inValue);
	fclose(file);
}

static int32_t Call(int32_t inSelector, UnicodeParamBlock* ioBlock)
{
	Log("callback", inSelector);
	return sCallback ? sCallback(inSelector, ioBlock) : -1;
}

static void SetUniText(uint16_t* outText, const QzInlineString* inString)
{
	int32_t length = inString->characters ? inString->length : 0;
	if (length > 255)
		length = 255;
	if (length > 0)
		memcpy(outText, inString->characters, (size_t)length * sizeof(uint16_t));
	outText[length] = 0;
}

/* The record takes the NUL-terminated text (selector 612); the host's previous reference in
 * *ioResult is given back first (614). */
static void ReturnText(QzInlineString* ioResult, const uint16_t* inText)
{
	UnicodeParamBlock block;
	memset(&block, 0, sizeof block);
	block.uniString = *ioResult;
	Call(614, &block);
	block.classic.handle = (void*)inText;
	Call(612, &block);
	*ioResult = block.uniString;
}

/* The cell's text as the result (615), then the cell emptied (410). */
static void ReturnCellText(QzValueCell* ioCell, QzInlineString* ioResult)
{
	UnicodeParamBlock block;
	memset(&block, 0, sizeof block);
	block.classic.handle = ioCell;
	Call(615, &block);
	uint16_t text[256];
	SetUniText(text, &block.uniString);
	Call(614, &block);
	memset(&block, 0, sizeof block);
	block.pointer1 = ioCell;
	Call(410, &block);
	ReturnText(ioResult, text);
}

static void Upper(QzInlineString* inText, QzInlineString* ioResult)
{
	uint16_t text[256];
	SetUniText(text, inText);
	for (uint16_t* at = text; *at; ++at)
		if ((*at >= 'a' && *at <= 'z') || (*at >= 0xE0 && *at <= 0xFE && *at != 0xF7))
			*at = (uint16_t)(*at - 0x20);
	ReturnText(ioResult, text);
}

/* The expression's value as text: it is evaluated inside value_to_text( ). */
static void Eval(QzInlineString* inText, QzInlineString* ioResult)
{
	QzValueCell cell;
	memset(&cell, 0, sizeof cell);
	cell.kind = QZ_CELL_EMPTY;
	UnicodeParamBlock block;
	memset(&block, 0, sizeof block);
	static const char kOpen[] = "value_to_text(";
	uint16_t text[256 + sizeof kOpen];
	size_t at = 0;
	for (const char* c = kOpen; *c; ++c)
		text[at++] = (uint16_t)*c;
	SetUniText(text + at, inText);
	while (text[at])
		++at;
	text[at++] = ')';
	text[at] = 0;
	block.classic.handle = text;
	Call(612, &block);
	block.pointer1 = &cell;
	Call(31, &block);
	Call(614, &block);
	ReturnCellText(&cell, ioResult);
}

static void Var(QzInlineString* inName, QzInlineString* ioResult)
{
	QzValueCell cell;
	memset(&cell, 0, sizeof cell);
	cell.kind = QZ_CELL_EMPTY;
	UnicodeParamBlock block;
	memset(&block, 0, sizeof block);
	SetUniText(block.uniText1, inName);
	block.classic.handle = &cell;
	Call(19, &block);
	ReturnCellText(&cell, ioResult);
}

static int32_t Long1Of(int32_t inSelector, int16_t inTable, const QzInlineString* inName)
{
	UnicodeParamBlock block;
	memset(&block, 0, sizeof block);
	block.classic.tableNumber = inTable;
	if (inName)
		SetUniText(block.uniText1, inName);
	Call(inSelector, &block);
	return block.classic.long1;
}


/* --- The area "%Sample_Area": a red picture over its rectangle, a blue mark where it was last
 * clicked; it watches the variable vCount and a field (QZ_SAMPLE_FIELD "table,field", else 1,1)
 * and counts the notifications it gets (Sample_Notes); it takes drops of text and logs the value
 * they carry; Sample_Redraws draws it again at once a
 * number of times and answers how long that took. */

/* A 16 by 16 red PNG and a 4 by 4 blue one. */
static const unsigned char kRedPNG[79] = {
	0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
	0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x10, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x91, 0x68,
	0x36, 0x00, 0x00, 0x00, 0x16, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x63, 0xF8, 0xCF, 0xC0, 0x40,
	0x12, 0x62, 0x18, 0xD5, 0x30, 0xAA, 0x61, 0xF8, 0x6A, 0x00, 0x00, 0x90, 0xF9, 0xFF, 0x01, 0xF2,
	0xEE, 0xE8, 0x57, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82,
};

static const unsigned char kMarkPNG[73] = {
	0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
	0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x04, 0x08, 0x02, 0x00, 0x00, 0x00, 0x26, 0x93, 0x09,
	0x29, 0x00, 0x00, 0x00, 0x10, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x63, 0x60, 0x60, 0xF8, 0x8F,
	0x84, 0x88, 0xE2, 0x00, 0x00, 0x8E, 0xB3, 0x0F, 0xF1, 0x5B, 0xA2, 0x80, 0xBC, 0x00, 0x00, 0x00,
	0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82,
};


static int32_t sNotes;
static int32_t sArea; /* the last area that had an event */
static void* sRed;
static void* sMark;
static int sClicked;
static int16_t sClickH, sClickV;

static void Notified(int32_t inArea, const int32_t* inCodes, int32_t inCount)
{
	(void)inCodes;
	Log("notified area", inArea);
	sNotes += inCount;
}

/* Sample_Redraws: the last area drawn again at once (714 with draw-at-once) n times; the
 * microseconds the redraws took, -1 without an area. */
static int32_t Redraws(int32_t inCount)
{
	if (sArea == 0)
		return -1;
	struct timespec start, end;
	clock_gettime(CLOCK_MONOTONIC, &start);
	for (int32_t i = 0; i < inCount; ++i) {
		UnicodeParamBlock block;
		memset(&block, 0, sizeof block);
		block.classic.handle = (void*)(intptr_t)sArea;
		block.classic.long1 = 1;
		Call(714, &block);
	}
	clock_gettime(CLOCK_MONOTONIC, &end);
	return (int32_t)((end.tv_sec - start.tv_sec) * 1000000 + (end.tv_nsec - start.tv_nsec) / 1000);
}

static void* NewPicture(const unsigned char* inBytes, int32_t inCount)
{
	UnicodeParamBlock block;
	memset(&block, 0, sizeof block);
	block.pointer1 = (void*)inBytes;
	block.classic.long1 = inCount;
	Call(617, &block);
	return block.picture;
}

static void DrawPicture(void* inPicture, void* inDrawing, int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight)
{
	UnicodeParamBlock block;
	memset(&block, 0, sizeof block);
	block.picture = inPicture;
	block.pointer1 = inDrawing;
	block.classic.long1 = inX;
	block.classic.long2 = inY;
	block.classic.long3 = inWidth;
	block.classic.long4 = inHeight;
	Call(642, &block);
}

/* A watch of the area (500 or 501) with the code. */
static void Watch(int32_t inSelector, int32_t inArea, int32_t inCode)
{
	UnicodeParamBlock block;
	memset(&block, 0, sizeof block);
	block.classic.handle = (void*)(intptr_t)inArea;
	block.classic.textHandle = (void*)&Notified;
	block.classic.long2 = inCode;
	UnicodeParamBlock process;
	memset(&process, 0, sizeof process);
	block.classic.long3 = Call(91, &process);
	if (inSelector == 500) {
		static const char kName[] = "vCount";
		block.classic.text[0] = (uint8_t)(sizeof kName - 1);
		memcpy(block.classic.text + 1, kName, sizeof kName - 1);
	} else {
		const char* field = getenv("QZ_SAMPLE_FIELD");
		int table = 1, number = 1;
		if (field)
			(void)sscanf(field, "%d,%d", &table, &number);
		block.classic.tableNumber = (int16_t)table;
		block.classic.fieldNumber = (int16_t)number;
	}
	Call(inSelector, &block);
	Log(inSelector == 500 ? "watch variable" : "watch field", block.classic.error);
}

/* The pictures the areas drew with, given back (620) when the last area using them ends. */
static void DisposePictures(void)
{
	UnicodeParamBlock block;
	memset(&block, 0, sizeof block);
	block.picture = sRed;
	Call(620, &block);
	block.picture = sMark;
	Call(620, &block);
	sRed = sMark = NULL;
}

/* The area in a form drawn from its definition: it speaks the newer protocol (608 to the open
 * event), draws red over its rectangle and hands "sample" over as its private data. */
static void LayoutArea(QzAreaEvent* ioEvent, const QzAreaRect* inRect)
{
	static const char kData[] = "sample";
	QzAreaParameters* block = (QzAreaParameters*)ioEvent->message;
	switch (ioEvent->what) {
		case kQzLayoutAreaOpen:
			Log("layout open", block->signature);
			ioEvent->message = kQzLayoutAreaOpenTest;
			break;
		case kQzLayoutAreaOpenTest: ioEvent->message = kQzLayoutAreaOpenTest; break;
		case kQzLayoutAreaDraw:
			if (!sRed)
				sRed = NewPicture(kRedPNG, (int32_t)sizeof kRedPNG);
			DrawPicture(sRed, block->drawing, 0, 0, inRect->right - inRect->left, inRect->bottom - inRect->top);
			ioEvent->message = kQzLayoutAreaDrew;
			break;
		case kQzLayoutAreaFetchData:
			block->data = (void*)kData;
			block->dataSize = (int32_t)(sizeof kData - 1);
			ioEvent->modifiers = kQzLayoutAreaFetchData;
			break;
		case kQzLayoutAreaGiveDataBack: Log("layout data back", ioEvent->message == (intptr_t)kData); break;
		case kQzLayoutAreaClose:
			if (!sArea)
				DisposePictures();
			Log("layout close", 0);
			break;
		default: break;
	}
}

/* Printed with its form: an area whose text is a number n takes the height of n lines of
 * kPrintLine units, "Sample line 1" to "Sample line n", each part it is given filled with the
 * whole lines that fit; any other area prints as it draws. */
enum { kPrintLine = 16, kPrintedAreas = 8 };
static struct {
	int32_t area, lines, next;
} sPrinted[kPrintedAreas];

/* The printing state of the area (a free entry taken for a new one; the last when all are
 * taken). */
static int32_t PrintedIndex(int32_t inArea)
{
	for (int32_t k = 0; k < kPrintedAreas; ++k)
		if (sPrinted[k].area == inArea || sPrinted[k].area == 0) {
			sPrinted[k].area = inArea;
			return k;
		}
	return kPrintedAreas - 1;
}

static int32_t LinesOf(const QzInlineString* inText)
{
	int32_t lines = 0;
	if (!inText || !inText->characters || inText->length <= 0)
		return 0;
	for (int32_t k = 0; k < inText->length && k < 6; ++k) {
		if (inText->characters[k] < '0' || inText->characters[k] > '9')
			return 0;
		lines = lines * 10 + (inText->characters[k] - '0');
	}
	return lines;
}

/* One line of text drawn (534) in the box at its top, given in a handle of the host (434). */
static void DrawLine(const char* inText, int32_t inLeft, int32_t inTop, int32_t inRight)
{
	const int32_t length = (int32_t)strlen(inText);
	UnicodeParamBlock memory;
	memset(&memory, 0, sizeof memory);
	memory.classic.long1 = 1;
	memory.classic.long2 = length;
	Call(434, &memory);
	char** text = (char**)memory.classic.handle;
	if (!text)
		return;
	memcpy(*text, inText, (size_t)length);
	UnicodeParamBlock block;
	memset(&block, 0, sizeof block);
	block.classic.textHandle = text;
	block.classic.short2 = (int16_t)length;
	block.classic.long1 = inLeft;
	block.classic.long2 = inTop;
	block.classic.long3 = inRight;
	block.classic.long4 = inTop + kPrintLine;
	block.classic.long5 = -2;
	Call(534, &block);
	memory.classic.long1 = 2;
	Call(434, &memory);
}

static void PrintArea(QzAreaEvent* ioEvent, const QzAreaRect* inRect, const QzInlineString* inText, int32_t inArea)
{
	const int32_t k = PrintedIndex(inArea);
	switch (ioEvent->what) {
		case kQzAreaPrintNotice:
			if (ioEvent->message == 1) {
				sPrinted[k].lines = LinesOf(inText);
				sPrinted[k].next = 0;
				Log("print start", sPrinted[k].lines);
				if (sPrinted[k].lines > 0)
					ioEvent->message = kQzAreaPrintsVariable;
			} else {
				Log("print end", sPrinted[k].next);
			}
			break;
		case kQzAreaPrintHeight: ioEvent->message = (sPrinted[k].lines - sPrinted[k].next) * kPrintLine; break;
		case kQzAreaPrint: {
			const int32_t lines = (inRect->bottom - inRect->top) / kPrintLine;
			for (int32_t n = 0; n < lines && sPrinted[k].next < sPrinted[k].lines; ++n, ++sPrinted[k].next) {
				char line[32];
				snprintf(line, sizeof line, "Sample line %d", (int)sPrinted[k].next + 1);
				DrawLine(line, inRect->left, inRect->top + n * kPrintLine, inRect->right);
			}
			Log("print part", lines);
			break;
		}
		default: break;
	}
}

static void AsciiToUniText(uint16_t* outText, const char* inText);

/* Runs a statement of the language (612 makes the text record, 30 runs it, 614 gives it back). */
static void RunStatement(const char* inStatement)
{
	uint16_t text[256];
	size_t at = 0;
	for (; inStatement[at] && at < 255; ++at)
		text[at] = (uint16_t)inStatement[at];
	text[at] = 0;
	UnicodeParamBlock block;
	memset(&block, 0, sizeof block);
	block.classic.handle = text;
	Call(612, &block);
	Call(30, &block);
	Call(614, &block);
}

/* The area offers its text in drags as "text/plain" (540, list 2): the language makes the array
 * of kinds, 19 reads it into a cell, 410 empties the cell. */
static void OfferText(int32_t inArea)
{
	RunStatement("array_declare_text(aSampleKinds;1)");
	RunStatement("aSampleKinds{1}:=\"text/plain\"");
	QzValueCell kinds;
	memset(&kinds, 0, sizeof kinds);
	kinds.kind = QZ_CELL_EMPTY;
	UnicodeParamBlock block;
	memset(&block, 0, sizeof block);
	AsciiToUniText(block.uniText1, "aSampleKinds");
	block.classic.handle = &kinds;
	Call(19, &block);
	/* QZ_SAMPLE_ACCEPT names the one kind drops may have ("" none) instead of text. */
	const char* accept = getenv("QZ_SAMPLE_ACCEPT");
	QzValueCell accepted;
	memset(&accepted, 0, sizeof accepted);
	accepted.kind = QZ_CELL_EMPTY;
	if (accept) {
		char statement[200];
		RunStatement(*accept ? "array_declare_text(aSampleTakes;1)" : "array_declare_text(aSampleTakes;0)");
		if (*accept) {
			snprintf(statement, sizeof statement, "aSampleTakes{1}:=\"%.150s\"", accept);
			RunStatement(statement);
		}
		memset(&block, 0, sizeof block);
		AsciiToUniText(block.uniText1, "aSampleTakes");
		block.classic.handle = &accepted;
		Call(19, &block);
	}
	for (int32_t use = 1; use <= 2; ++use) {
		memset(&block, 0, sizeof block);
		block.classic.long1 = inArea;
		block.classic.long2 = use;
		block.classic.handle = use == 1 && accept ? &accepted : &kinds;
		Call(540, &block);
		Log(use == 1 ? "area accepts" : "area offers", block.classic.error);
	}
	memset(&block, 0, sizeof block);
	block.pointer1 = &kinds;
	Call(410, &block);
	block.pointer1 = &accepted;
	Call(410, &block);
}

/* A drop on the area: whether it takes the drag's kinds (544) and the value the drag carries
 * (635), logged as "area dropped TEXT" (ASCII, others as '?'). */
static void DropOn(const QzAreaEvent* inEvent, int32_t inArea)
{
	UnicodeParamBlock block;
	memset(&block, 0, sizeof block);
	block.classic.long1 = inArea;
	block.classic.textHandle = (void*)inEvent->message;
	Call(544, &block);
	Log("area takes", block.classic.byte1);
	QzValueCell value;
	memset(&value, 0, sizeof value);
	value.kind = QZ_CELL_EMPTY;
	memset(&block, 0, sizeof block);
	block.pointer1 = (void*)inEvent->message;
	block.classic.handle = &value;
	Call(635, &block);
	memset(&block, 0, sizeof block);
	block.classic.handle = &value;
	Call(615, &block);
	char text[300] = "area dropped ";
	size_t at = strlen(text);
	for (int32_t i = 0; block.uniString.characters && i < block.uniString.length && at + 1 < sizeof text; ++i)
		text[at++] = block.uniString.characters[i] < 128 ? (char)block.uniString.characters[i] : '?';
	text[at] = 0;
	Call(614, &block);
	memset(&block, 0, sizeof block);
	block.pointer1 = &value;
	Call(410, &block);
	Log(text, 0);
}

/* A press in the area may start a drag of its value (180 from the press's point); the drop's
 * effect is logged. */
static void DragFrom(const QzAreaEvent* inEvent)
{
	UnicodeParamBlock block;
	memset(&block, 0, sizeof block);
	block.classic.long3 = inEvent->h;
	block.classic.long4 = inEvent->v;
	Call(180, &block);
	if (block.classic.error == 0)
		Log("area drag", block.classic.recordNumber);
}

static void Area(QzAreaEvent* inEvent, const QzAreaRect* inRect, const QzInlineString* inText, int32_t inArea)
{
	if (inEvent->what >= kQzAreaPrintNotice && inEvent->what <= kQzAreaPrint) {
		PrintArea(inEvent, inRect, inText, inArea);
		return;
	}
	if (inEvent->what >= kQzLayoutAreaFetchDataOld && inEvent->what <= kQzLayoutAreaGiveDataBack) {
		LayoutArea(inEvent, inRect);
		return;
	}
	sArea = inEvent->what == kQzAreaDeinit ? 0 : inArea;
	switch (inEvent->what) {
		case kQzAreaInit:
			Watch(500, inArea, 1);
			Watch(501, inArea, 2);
			OfferText(inArea);
			break;
		case kQzAreaUpdate: {
			if (!sRed)
				sRed = NewPicture(kRedPNG, (int32_t)sizeof kRedPNG);
			void* drawing = (void*)inEvent->message;
			DrawPicture(sRed, drawing, inRect->left, inRect->top, inRect->right - inRect->left, inRect->bottom - inRect->top);
			if (sClicked) {
				if (!sMark)
					sMark = NewPicture(kMarkPNG, (int32_t)sizeof kMarkPNG);
				DrawPicture(sMark, drawing, sClickH - 2, sClickV - 2, 4, 4);
			}
			break;
		}
		case kQzAreaMouseDown: {
			sClicked = 1;
			sClickH = inEvent->h;
			sClickV = inEvent->v;
			Log("area click h", sClickH);
			Log("area click v", sClickV);
			UnicodeParamBlock block;
			memset(&block, 0, sizeof block);
			block.classic.handle = (void*)(intptr_t)inArea;
			Call(714, &block);
			DragFrom(inEvent);
			break;
		}
		case kQzAreaKeyDown: Log("area key", (int32_t)inEvent->message); break;
		case kQzAreaDrop: DropOn(inEvent, inArea); break;
		case kQzAreaClose: Log("area close cancel", (int32_t)inEvent->message); break;
		case kQzAreaDeinit:
			DisposePictures();
			Log("area end", inArea);
			break;
		default: break;
	}
}

/* The text to the clipboard (664, then 624 under "TEXT"); an empty text empties it (665). */
static void Clip(const QzInlineString* inText)
{
	UnicodeParamBlock block;
	memset(&block, 0, sizeof block);
	Call(664, &block);
	const int32_t length = inText->characters ? inText->length : 0;
	if (length == 0) {
		Call(665, &block);
		return;
	}
	block.uniText1[0] = 'T';
	block.uniText1[1] = 'E';
	block.uniText1[2] = 'X';
	block.uniText1[3] = 'T';
	block.classic.handle = inText->characters;
	block.classic.long2 = length * (int32_t)sizeof(uint16_t);
	Call(624, &block);
	Log("clip", block.classic.error);
}

/* --- Sample_Env: the environment as JSON text: the database's name (56), the executable
 * (335), the executable's folder (551, kind 0), the executable's MD5 digest (606) and a new
 * UUID (656). */

typedef struct JsonText {
	uint16_t units[4096];
	size_t length;
} JsonText;

static void JsonAppendAscii(JsonText* ioText, const char* inText)
{
	while (*inText && ioText->length + 1 < sizeof ioText->units / sizeof ioText->units[0])
		ioText->units[ioText->length++] = (uint16_t)(unsigned char)*inText++;
}

static void JsonAppendUnits(JsonText* ioText, const uint16_t* inUnits, int32_t inLength)
{
	for (int32_t i = 0; i < inLength && ioText->length + 3 < sizeof ioText->units / sizeof ioText->units[0]; ++i) {
		if (inUnits[i] == '"' || inUnits[i] == '\\')
			ioText->units[ioText->length++] = '\\';
		ioText->units[ioText->length++] = inUnits[i];
	}
}

static int32_t UnitsLength(const uint16_t* inUnits)
{
	int32_t length = 0;
	while (inUnits[length])
		++length;
	return length;
}

static void JsonMember(JsonText* ioText, const char* inName, const uint16_t* inUnits, int32_t inLength)
{
	JsonAppendAscii(ioText, ioText->length > 1 ? ",\"" : "\"");
	JsonAppendAscii(ioText, inName);
	JsonAppendAscii(ioText, "\":\"");
	JsonAppendUnits(ioText, inUnits, inLength);
	JsonAppendAscii(ioText, "\"");
}

/* The record's text as UTF-8 (a path for 606). */
static void ToUTF8(const QzInlineString* inString, char* outText, size_t inSize)
{
	size_t at = 0;
	const int32_t length = inString->characters ? inString->length : 0;
	for (int32_t i = 0; i < length && at + 4 < inSize; ++i) {
		uint32_t c = inString->characters[i];
		if (c >= 0xD800 && c < 0xDC00 && i + 1 < length) {
			c = 0x10000 + ((c - 0xD800) << 10) + (inString->characters[++i] - 0xDC00);
		}
		if (c < 0x80) {
			outText[at++] = (char)c;
		} else if (c < 0x800) {
			outText[at++] = (char)(0xC0 | (c >> 6));
			outText[at++] = (char)(0x80 | (c & 0x3F));
		} else if (c < 0x10000) {
			outText[at++] = (char)(0xE0 | (c >> 12));
			outText[at++] = (char)(0x80 | ((c >> 6) & 0x3F));
			outText[at++] = (char)(0x80 | (c & 0x3F));
		} else {
			outText[at++] = (char)(0xF0 | (c >> 18));
			outText[at++] = (char)(0x80 | ((c >> 12) & 0x3F));
			outText[at++] = (char)(0x80 | ((c >> 6) & 0x3F));
			outText[at++] = (char)(0x80 | (c & 0x3F));
		}
	}
	outText[at] = 0;
}

static void Env(QzInlineString* ioResult)
{
	static JsonText json;
	json.length = 0;
	JsonAppendAscii(&json, "{");
	UnicodeParamBlock block;
	memset(&block, 0, sizeof block);
	Call(56, &block);
	JsonMember(&json, "name", block.uniText1, UnitsLength(block.uniText1));
	memset(&block, 0, sizeof block);
	Call(335, &block);
	JsonMember(&json, "exe", block.uniString.characters, block.uniString.characters ? block.uniString.length : 0);
	static char path[4096];
	ToUTF8(&block.uniString, path, sizeof path);
	Call(614, &block);
	memset(&block, 0, sizeof block);
	block.classic.long1 = 0;
	Call(551, &block);
	JsonMember(&json, "folder", block.uniString.characters, block.uniString.characters ? block.uniString.length : 0);
	Call(614, &block);
	memset(&block, 0, sizeof block);
	block.classic.textHandle = path;
	Call(606, &block);
	uint16_t digest[33];
	int32_t length = 0;
	while (length < 32 && block.classic.text[length])
		digest[length] = block.classic.text[length], ++length;
	JsonMember(&json, "digest", digest, block.classic.error == 0 ? length : 0);
	memset(&block, 0, sizeof block);
	Call(656, &block);
	JsonMember(&json, "uuid", block.uniText1, UnitsLength(block.uniText1));
	JsonAppendAscii(&json, "}");
	json.units[json.length] = 0;
	ReturnText(ioResult, json.units);
}

/* --- Sample_Files: the paths of its own resource files (667) joined by "|", or the error. Each
 * record is given back (614) and the block freed (666). */
static void Files(QzInlineString* ioResult)
{
	UnicodeParamBlock block;
	memset(&block, 0, sizeof block);
	block.classic.long1 = sPluginNumber;
	Call(667, &block);
	static uint16_t text[8192];
	int32_t length = 0;
	QzInlineString* records = (QzInlineString*)block.pointer1;
	if (block.classic.error != 0 || !records) {
		char digits[16];
		snprintf(digits, sizeof digits, "%d", (int)block.classic.error);
		for (int32_t at = 0; digits[at]; ++at)
			text[length++] = (uint16_t)digits[at];
	}
	for (int32_t i = 0; records && i < block.classic.long2; ++i) {
		if (i > 0 && length < 8191)
			text[length++] = '|';
		for (int32_t k = 0; records[i].characters && k < records[i].length && length < 8191; ++k)
			text[length++] = records[i].characters[k];
		UnicodeParamBlock release;
		memset(&release, 0, sizeof release);
		release.uniString = records[i];
		Call(614, &release);
	}
	text[length] = 0;
	if (records) {
		UnicodeParamBlock memory;
		memset(&memory, 0, sizeof memory);
		memory.classic.long1 = 3;
		memory.pointer1 = records;
		Call(666, &memory);
	}
	ReturnText(ioResult, text);
}

/* --- Sample_Res(n): the text of resource 'TEXT' n (313, its size by 434), or the error. */
static void AsciiToUniText(uint16_t* outText, const char* inText)
{
	while (*inText)
		*outText++ = (uint16_t)*inText++;
	*outText = 0;
}

/* Sample_Window: a window of its own holding one "%Sample_Area" (67), 200 by 150 at (500, 50);
 * the area's reference, 0 when none opened. */
static int32_t Window(void)
{
	UnicodeParamBlock block;
	memset(&block, 0, sizeof block);
	const int16_t rect[4] = { 50, 500, 200, 700 };
	memcpy(&block.classic.long1, rect, sizeof block.classic.long1);
	memcpy(&block.classic.long2, rect + 2, sizeof block.classic.long2);
	AsciiToUniText(block.uniText1, "Sample area");
	AsciiToUniText(block.uniText2, "%Sample_Area");
	Call(67, &block);
	return (int32_t)(intptr_t)block.classic.handle;
}

/* The "Ask2" dialog (200, 201) asks for a text (212 sets its message): run (203) until it ends;
 * the text typed (211) when accepted, "" when cancelled. */
static void Dialog(QzInlineString* ioResult)
{
	UnicodeParamBlock block;
	memset(&block, 0, sizeof block);
	Call(200, &block);
	const int32_t dialog = block.classic.long1;
	memset(&block, 0, sizeof block);
	AsciiToUniText(block.uniText1, "Ask2");
	AsciiToUniText(block.uniText2, "Sample");
	block.classic.long4 = dialog;
	Call(201, &block);
	uint16_t answer[256] = { 0 };
	if (block.classic.long1 == dialog && dialog != 0) {
		memset(&block, 0, sizeof block);
		block.classic.long1 = dialog;
		AsciiToUniText(block.uniText2, "mess0");
		AsciiToUniText(block.uniText1, "Your answer?");
		Call(212, &block);
		int32_t steps = 0;
		do {
			memset(&block, 0, sizeof block);
			block.classic.long1 = dialog;
			Call(203, &block);
			++steps;
		} while (block.classic.error == 0 && !block.classic.byte2);
		const int accepted = block.classic.error == 0 && !block.classic.byte1;
		Log("dialog steps", steps);
		memset(&block, 0, sizeof block);
		block.classic.long1 = dialog;
		AsciiToUniText(block.uniText2, "Ent0");
		Call(211, &block);
		if (accepted)
			memcpy(answer, block.uniText1, sizeof answer);
	}
	memset(&block, 0, sizeof block);
	block.classic.long1 = dialog;
	Call(336, &block);
	ReturnText(ioResult, answer);
}

static void Res(int32_t inNumber, QzInlineString* ioResult)
{
	UnicodeParamBlock block;
	memset(&block, 0, sizeof block);
	block.classic.long1 = 0x54455854; /* 'TEXT' */
	block.classic.long2 = inNumber;
	Call(313, &block);
	static uint16_t text[4096];
	if (block.classic.error != 0 || !block.classic.handle) {
		snprintf((char*)text, sizeof text, "%d", (int)block.classic.error);
		const char* digits = (const char*)text;
		uint16_t units[16];
		int32_t at = 0;
		while (digits[at] && at < 15)
			units[at] = (uint16_t)digits[at], ++at;
		units[at] = 0;
		ReturnText(ioResult, units);
		return;
	}
	char** handle = (char**)block.classic.handle;
	UnicodeParamBlock size;
	memset(&size, 0, sizeof size);
	size.classic.handle = handle;
	size.classic.long1 = 4;
	Call(434, &size);
	int32_t length = size.classic.long2;
	if (length > 4095)
		length = 4095;
	/* The resource's bytes, ASCII or Latin-1. */
	for (int32_t i = 0; i < length; ++i)
		text[i] = (uint8_t)(*handle)[i];
	text[length] = 0;
	ReturnText(ioResult, text);
}

/* --- Sample_Table(name): a new table with the fields Title (alpha 80) and Amount (long)
 * (167); its number, or the error. */
static int32_t Table(const QzInlineString* inName)
{
	UnicodeParamBlock memory;
	memset(&memory, 0, sizeof memory);
	memory.classic.long1 = 1;
	memory.classic.long2 = 2 + 2 * 66;
	Call(434, &memory);
	char** fields = (char**)memory.classic.handle;
	if (!fields)
		return -108;
	memset(*fields, 0, 2 + 2 * 66);
	const int16_t count = 2;
	memcpy(*fields, &count, sizeof count);
	static const char* const kNames[] = { "Title", "Amount" };
	static const uint8_t kTypes[] = { 0, 9 };
	for (int k = 0; k < 2; ++k) {
		char* entry = *fields + 2 + 66 * k;
		entry[0] = (char)strlen(kNames[k]);
		memcpy(entry + 1, kNames[k], strlen(kNames[k]));
		entry[32] = (char)kTypes[k];
		const int16_t length = 80;
		memcpy(entry + 34, &length, sizeof length);
	}
	UnicodeParamBlock block;
	memset(&block, 0, sizeof block);
	SetUniText(block.uniText1, inName);
	block.classic.handle = fields;
	Call(167, &block);
	memory.classic.long1 = 2;
	Call(434, &memory);
	return block.classic.error != 0 ? block.classic.error : block.classic.tableNumber;
}

static void HostSelector(int32_t inSelector, void* ioParameters, int32_t* ioResult)
{
	if (inSelector == QZ_HOST_INIT) {
		PluginEntryRecord* record = (PluginEntryRecord*)ioParameters;
		Log("init size", record->size);
		sCallback = record->unicodeEntry;
		sPluginNumber = record->pluginNumber;
		const char* version = getenv("QZ_SAMPLE_VERSION");
		record->pluginVersion = version ? (int32_t)strtol(version, NULL, 16) : 0x1400;
		*ioResult = 0;
		return;
	}
	if (inSelector == QZ_HOST_PROCESS_START || inSelector == QZ_HOST_PROCESS_END) {
		Log(inSelector == QZ_HOST_PROCESS_START ? "process start" : "process end", *(int32_t*)ioParameters);
		return;
	}
	Log("host", inSelector);
}

EXPORT int32_t Sample_AddNumbers(int32_t inA, int32_t inB)
{
	return inA + inB;
}

EXPORT void QzPackex(int32_t inSelector, void* ioParameters, intptr_t* ioData, int32_t* ioResult)
{
	(void)ioData;
	void** parameters = (void**)ioParameters;
	if (inSelector < 0) {
		HostSelector(inSelector, ioParameters, ioResult);
		return;
	}
	switch (inSelector) {
		case 1: *(int32_t*)parameters[2] = Sample_AddNumbers(*(int32_t*)parameters[0], *(int32_t*)parameters[1]); break;
		case 2: *(int32_t*)parameters[0] += 1; break;
		case 3: Upper((QzInlineString*)parameters[0], (QzInlineString*)parameters[1]); break;
		case 4: Eval((QzInlineString*)parameters[0], (QzInlineString*)parameters[1]); break;
		case 5: {
			UnicodeParamBlock block;
			memset(&block, 0, sizeof block);
			*(int32_t*)parameters[0] = Call(91, &block);
			break;
		}
		case 6: *(int32_t*)parameters[1] = Long1Of(6, (int16_t) * (int32_t*)parameters[0], NULL); break;
		case 7: Var((QzInlineString*)parameters[0], (QzInlineString*)parameters[1]); break;
		case 8: *(int32_t*)parameters[1] = Long1Of(602, 0, (QzInlineString*)parameters[0]); break;
		case 9: {
			volatile int* volatile nowhere = NULL;
			*nowhere = 1;
			break;
		}
		case 10: Log("menu", 10); break;
		case 11: Area((QzAreaEvent*)parameters[0], (const QzAreaRect*)parameters[1], (const QzInlineString*)parameters[2], *(int32_t*)parameters[3]); break;
		case 12: *(int32_t*)parameters[0] = sNotes; break;
		case 13: Clip((const QzInlineString*)parameters[0]); break;
		case 14: Env((QzInlineString*)parameters[0]); break;
		case 15: Res(*(int32_t*)parameters[0], (QzInlineString*)parameters[1]); break;
		case 16: *(int32_t*)parameters[1] = Table((const QzInlineString*)parameters[0]); break;
		case 17: Dialog((QzInlineString*)parameters[0]); break;
		case 18: *(int32_t*)parameters[1] = Redraws(*(int32_t*)parameters[0]); break;
		case 19: *(int32_t*)parameters[0] = Window(); break;
		case 20: Files((QzInlineString*)parameters[0]); break;
		default: break;
	}
}

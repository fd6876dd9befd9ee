// Formulas read in an application: a field reference's old syntax names the table and the field
// as the structure has them (numbers for what it lacks) and its translation calls the area's
// function named after them; a picture's source formula, in the language's own tokens, reads
// as the method text it was made from.

#include "support/TableFormProcessFixture.h"

#include "importexport/spreadsheet/PlexonBytes.h"
#include "importexport/spreadsheet/PlexonConverter.h"
#include "importexport/spreadsheet/PlexonFormula.h"
#include "language/context/FormulaEntryPoints.h"
#include "language/context/VDBLanguageContext.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"

#include <gtest/gtest.h>

using namespace ulmo;
using namespace plexontest;

namespace {

class PlexonFields : public TableFormProcessFixture {};

TEST_F(PlexonFields, ReferencesNameTheStructuresTablesAndFields)
{
	// The checks run inside the lambda, so a failed ASSERT leaves the lambda and skips the cases
	// after it, while a failed EXPECT goes on to the next.
	RunInTableProcess(
		[](VDBLanguageContext*, VDBQzTableProxy*) {
			struct Case {
				int16_t fTable, fField;
				const char* fOld;
				const char* fPro;
			};
			// Table 1 has a field 2 but no field 9, and there is no table 7. A missing field keeps
			// the table's name in the old text, a missing table turns both parts into numbers, and
			// in both cases nothing follows the "=" of the translation.
			const Case cases[] = {
				{ 1, 2, "[Customers]City", "=Customers_City()" },
				{ 1, 9, "[Customers]??:9", "=" },
				{ 7, 1, "[??:7]??:1", "=" },
			};
			for (const Case& c : cases) {
				Formula f;
				f.Leaf(f.Field(c.fTable, c.fField));
				const std::vector<uint8_t> block = f.Block();
				VString old;
				// The last two arguments are the host cell's column and row here, but its row and
				// column for the builder below; with 1 for both the order does not show.
				RenderOldFormula(block.data(), block.size(), old, 1, 1);
				EXPECT_EQ(old.ToUTF8(), c.fOld) << c.fTable << ":" << c.fField;
				const VPlexonASTBuilder builder(block.data(), block.size(), nullptr, 1, 1);
				ASSERT_TRUE(builder.GetRoot());
				VString pro;
				EmitFormula(builder, pro, nullptr, PlexonCellMap(), nullptr);
				EXPECT_EQ(pro.ToUTF8(), c.fPro) << c.fTable << ":" << c.fField;
			}
			EXPECT_GE(GetPlexonFieldType(1, 2), 0);
			EXPECT_EQ(GetPlexonFieldType(1, 9), -1);
		},
		false);
}

TEST_F(PlexonFields, APicturesSourceFormulaReadsAsItsText)
{
	RunInTableProcess(
		[](VDBLanguageContext* inContext, VDBQzTableProxy* inTable) {
			for (const char* text : { "[Customers]City", "[Customers]Name+\"!\"" }) {
				MemHandle tokens = ParseFormulaText(inTable, VString(text), inContext->GetDatabase(), false, 0);
				ASSERT_TRUE(tokens) << text;
				// The bytes are copied out of the handle before it is disposed of; the lambda
				// below refers to this copy, which lives until the end of the iteration.
				const std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(*tokens), reinterpret_cast<const uint8_t*>(*tokens) + size_t(GetHandleSize(tokens)));
				DisposeMemHandleAndClear(&tokens);
				Document doc;
				doc.fPictures = [&bytes](Bytes& b) {
					b.Word(1).Long(1);
					b.Word(2).Long(1).Long(2).Long(30).Long(40).U8(0).U8(0).U8(0).U8(0).Long(0).Long(0);
					// The length written before the raw bytes has to be that of the copied tokens.
					b.Long(1).Code("5OBJ").Word(1).Word(2).Word(0).Text("").Long(uint32_t(bytes.size())).Raw(bytes);
				};
				const std::vector<uint8_t> document = doc.Write(false);
				const VRefPtr<VJSONObject> result(ConvertPlexonDocument(document.data(), document.size(), inContext), false);
				ASSERT_TRUE(result);
				const VJSONValue pictures = result->GetProperty(VString("pictures"));
				// The picture must be there before element 0 is read below.
				ASSERT_TRUE(pictures.IsArray() && pictures.GetArray()->GetCount() == 1) << text;
				VString formula;
				(*pictures.GetArray())[0].GetObject()->GetPropertyAsString(VString("formula"), formula);
				EXPECT_EQ(formula.ToUTF8(), text);
			}
		},
		false);
}

} // namespace

/*
 * Checks parseEmbeddedWeightBarcode against a table of codes: each WeightCase gives the input,
 * whether it must decode, and the expected type, SKU and weight in kilograms. Going by the cases
 * that decode, a 13-digit code starting "20" or "02", or a 12-digit code starting "2", holds a
 * five-digit SKU and then five digits of grams. For example, "2040213007501" splits as 20, 40213,
 * 00750, 1 and reads 0.75 kg.
 */
#include "selling/WeightBarcode.h"

#include <gtest/gtest.h>

namespace {

// For rows with decoded false the test stops after the first assertion, so type, sku and weightKg
// are never read.
struct WeightCase {
    const char* code;
    bool decoded;
    const char* type;
    const char* sku;
    double weightKg;
};

class WeightBarcodeTest : public ::testing::TestWithParam<WeightCase> {};

TEST_P(WeightBarcodeTest, DecodesScaleLabelsOnly) {
    const WeightCase& c = GetParam();
    const auto w = parseEmbeddedWeightBarcode(QString::fromLatin1(c.code));
    // ASSERT rather than EXPECT, so a wrong decision ends the row before w is dereferenced below;
    // the code is streamed into the message to tell failing rows apart.
    ASSERT_EQ(w.has_value(), c.decoded) << c.code;
    if (!c.decoded)
        return;
    EXPECT_EQ(w->type, QString::fromLatin1(c.type));
    EXPECT_EQ(w->sku, QString::fromLatin1(c.sku));
    EXPECT_DOUBLE_EQ(w->weightKg, c.weightKg);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, WeightBarcodeTest,
    ::testing::Values(WeightCase{"2040213007501", true, "EAN-13", "40213", 0.75},
                      WeightCase{"0240213007501", true, "EAN-13", "40213", 0.75},
                      // the check digit is deliberately not verified
                      WeightCase{"2040213007509", true, "EAN-13", "40213", 0.75},
                      WeightCase{"2040213000001", true, "EAN-13", "40213", 0.0},
                      WeightCase{"2012345123450", true, "EAN-13", "12345", 12.345},
                      WeightCase{"2402130075014", false, "", "", 0}, // 21.., 24..: ordinary EAN-13
                      WeightCase{"2140213007501", false, "", "", 0}, WeightCase{"5012345678900", false, "", "", 0},
                      WeightCase{"240213007501", true, "UPC-A", "40213", 0.75},
                      WeightCase{"240213000006", true, "UPC-A", "40213", 0.0},
                      WeightCase{"140213007501", false, "", "", 0}, WeightCase{"20402130075", false, "", "", 0},
                      WeightCase{"204021300750a", false, "", "", 0}, WeightCase{"", false, "", "", 0}));

} // namespace

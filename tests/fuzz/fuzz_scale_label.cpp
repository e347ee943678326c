// A scanned code, as the scanner delivers it, through the scale-label decoder and the scan handler, against a
// real database holding products whose barcodes are item codes, whole labels and a shared code.
#include "FuzzSupport.h"

#include "selling/BarcodeLookup.h"
#include "selling/WeightBarcode.h"
#include "store/AppDatabase.h"
#include "store/ProductsRepository.h"

#include <QTemporaryDir>
#include <cmath>

namespace {

// The till database the scans are looked up in, made once for the run.
AppDatabase& tillDatabase() {
    // Made once for the whole run on the heap and never deleted, so every input is looked up in
    // the same rows and nothing is torn down at exit.
    static AppDatabase* database = new AppDatabase;
    return *database;
}

// Accepts only '0' to '9'; QChar::isDigit would also pass digits of other scripts. An empty text
// counts as all digits.
bool asciiDigits(const QString& text) {
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

ProductModel product(const char* code, const char* barcode) {
    ProductModel p;
    p.p_code = QString::fromLatin1(code);
    p.p_name = p.p_code;
    p.p_barcode = QString::fromLatin1(barcode);
    p.p_price = 2.5;
    return p;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::startQt();
    static QTemporaryDir dir;
    tillDatabase().openAt(dir.filePath(QStringLiteral("app_database.db")));
    // SOAP and LABEL carry whole 13-digit labels, and CHEESE's 40213 is the five digits at index 2
    // to 6 of SOAP's label. The codes 777 and 54321 each belong to two products, which gives the
    // handler a shared-code case.
    ProductsRepository(tillDatabase())
        .addBatch({product("CHEESE", "40213"), product("HAM", "00000"), product("SOAP", "2140213007501"),
                   product("LABEL", "2099999007501"), product("RED", "777"), product("BLUE", "777"),
                   product("UPC", "12345"), product("TWIN-A", "54321"), product("TWIN-B", "54321")});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString code = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    // A decoded label must be 12 or 13 ASCII digits. The weight is read at index 7 of a 13-digit
    // code and index 6 of a 12-digit one. For example, "2140213007501" gives "00750", which is 750
    // g, so weightKg is 0.75; the check expects exactly the same division.
    if (const auto label = parseEmbeddedWeightBarcode(code)) {
        FUZZ_CHECK(code.size() == 12 || code.size() == 13, code);
        FUZZ_CHECK(asciiDigits(code), code);
        FUZZ_CHECK(label->sku.size() == 5 && asciiDigits(label->sku), code);
        const QString grams = code.size() == 13 ? code.mid(7, 5) : code.mid(6, 5);
        FUZZ_CHECK(label->weightKg == grams.toInt() / 1000.0, code);
        FUZZ_CHECK(label->type == (code.size() == 13 ? QLatin1String("EAN-13") : QLatin1String("UPC-A")), code);
    }

    // Every code goes to the handler, whether it decodes as a label or not.
    const ScanOutcome outcome = handleScannedCode(tillDatabase(), code);
    using A = ScanOutcome::Action;
    // Together with the Ignore case below, this makes Ignore hold exactly when the code is empty.
    if (code.isEmpty())
        FUZZ_CHECK(outcome.action == A::Ignore, code);
    switch (outcome.action) {
    // A product is added either by the label's item code, with a weighed quantity under 100, or by
    // its whole barcode, with quantity 0.
    case A::AddToCart: {
        FUZZ_CHECK(std::isfinite(outcome.quantity) && outcome.quantity >= 0 && outcome.quantity < 100, code);
        const auto label = parseEmbeddedWeightBarcode(code);
        const bool byItem = label && outcome.product.p_barcode == label->sku;
        FUZZ_CHECK(byItem || outcome.product.p_barcode == code, code);
        FUZZ_CHECK(byItem || outcome.quantity == 0, code);
        break;
    }
    // A shared code such as 777 must offer at least two products to choose from.
    case A::ChooseProduct:
        FUZZ_CHECK(outcome.products.size() >= 2, code);
        break;
    // Every not-found outcome must carry a message to show.
    case A::NotFound:
        FUZZ_CHECK(!outcome.message.isEmpty(), code);
        break;
    case A::Ignore:
        FUZZ_CHECK(code.isEmpty(), code);
        break;
    }
    return 0;
}

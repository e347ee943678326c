/*
 * Checks PrinterSettingsStore against a real preference file and a test database. One test writes
 * an INI file in the key layout the till already uses, loads the receipt and order settings, saves
 * them back unchanged and compares every key and value with the file as written. The other starts
 * with no file and one location row, checks the defaults the store reports, then saves the receipt
 * location three ways and reads the stored keys back through Preferences. gtest builds a fresh
 * fixture for each test, so each test gets its own dataDir; SetUp opens the shared test database
 * there and TearDown closes it.
 */
#include "printing/PrinterProvider.h"
#include "printing/PrinterSettings.h"
#include "store/AppDatabase.h"
#include "store/LocationRepository.h"
#include "store/Preferences.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

namespace {

// Every value of a preference file as QSettings reads it back.
QMap<QString, QString> fileValues(const QString& path) {
    // Reading through QSettings rather than the raw text makes the comparison depend only on keys
    // and values, not on line order, spacing or how key names are escaped.
    QSettings file(path, QSettings::IniFormat);
    QMap<QString, QString> values;
    // Every value is compared as a string, so "false" or "80 mm" must come back as the same text
    // after the round trip.
    for (const QString& key : file.allKeys())
        values.insert(key, file.value(key).toString());
    return values;
}

class PrinterSettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        testDatabase().openAt(dataDir.file("app_database.db"));
        // Only the path is kept here; no file exists until writeFile or a save creates it, which
        // the defaults test relies on.
        path = dataDir.file("preferences.ini");
    }
    void TearDown() override { testDatabase().close(); }

    void writeFile(const QByteArray& text) {
        QFile file(path);
        // A fatal assertion in a helper returns only from the helper, so the calling test goes on
        // and its later checks report the missing file.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    testsupport::ScopedDataDir dataDir;
    QString path;
};

} // namespace

// A preference file as the till has always written it reads into the same settings, and saving them unchanged
// leaves every key and value of the file as it was.
TEST_F(PrinterSettingsStoreTest, AnExistingPreferenceFileReadsAndSavesTheSame) {
    // Receipt printer keys are bare, order printer keys carry the Order prefix, and the option
    // keys have spaces escaped as %20, the way QSettings writes them.
    writeFile("[General]\n"
              "printerName=Kitchen\nprinterAddress=192.168.1.50\nprinterType=2\nselectedWidth=80 mm\n"
              "OrderprinterName=\nOrderprinterAddress=bt-01\nOrderprinterType=1\nOrderselectedWidth=100 mm\n"
              "PrintLocation=Harbour\nPrintLocationAddress1=1 Quay\nPrintLocationAddress2=NA\n"
              "Print%20Receipt=false\nPrint%20Order%20on%20Checkout=true\nPrint%20Save%20Order=true\n"
              "Print%20Tax%20Number=false\nPrint%20Company%20Name=true\nPrint%20Tax%20Paid%20Line=false\n"
              "Print%20Social%20Sites%20Links=true\nPrint%20Barcode=false\n"
              "Company_name=Pennywell Stores\n");
    // The snapshot is taken before any Preferences object opens the file, so the final comparison
    // shows only what loading and saving changed.
    const QMap<QString, QString> before = fileValues(path);
    {
        Preferences prefs(path);
        PrinterProvider provider(prefs);
        PrinterSettingsStore store(prefs, testDatabase(), provider);
        const ReceiptPrinterSettings receipt = store.loadReceipt();
        // printerType=2 loads as USB and OrderprinterType=1 as Bluetooth, so this pins the mapping
        // from stored numbers to PrinterType; the address is kept as stored even though it looks
        // like a network one.
        EXPECT_EQ(receipt.printer, PrinterConfig(PrinterType::USB, "192.168.1.50", "Kitchen"));
        EXPECT_EQ(receipt.width, "80 mm");
        // The eight flags follow the option keys in file order (Receipt, Order on Checkout, Save
        // Order, Tax Number, Company Name, Tax Paid Line, Social Sites Links, Barcode), so
        // false,true,true,false,true,false,true,false matches the file key by key.
        EXPECT_EQ(receipt.options, std::vector<bool>({false, true, true, false, true, false, true, false}));
        EXPECT_TRUE(receipt.printLocation);
        EXPECT_EQ(receipt.locationName, "Harbour");
        // The second address line loads as the literal text NA from the file, and saving must
        // write it back as NA.
        EXPECT_EQ(receipt.locationAddress2, "NA");
        const OrderPrinterSettings order = store.loadOrder();
        // An empty OrderprinterName loads as an empty name.
        EXPECT_EQ(order.printer, PrinterConfig(PrinterType::Bluetooth, "bt-01", ""));
        EXPECT_EQ(order.width, "100 mm");
        // The company name comes from the same Preferences through receiptCompany, not through the
        // store.
        EXPECT_EQ(receiptCompany(prefs).name, "Pennywell Stores");

        // Saving both groups unchanged must rewrite the same keys; the map comparison after the
        // scope fails on any key that was added, dropped or reformatted.
        store.saveReceipt(receipt);
        store.saveOrder(order);
    }
    EXPECT_EQ(fileValues(path), before);
}

// What a fresh till saves, and each way the location can be saved.
TEST_F(PrinterSettingsStoreTest, DefaultsAndTheLocationAsSaved) {
    // The single location row has a NULL second address line, which the store must report as
    // missing rather than as an empty string.
    LocationRepository(testDatabase())
        .addLocation(Row{{"locatName", "Harbour"}, {"companyaddress1", "1 Quay"}, {"companyaddress2", QVariant()}});
    Preferences prefs(path);
    PrinterProvider provider(prefs);
    PrinterSettingsStore store(prefs, testDatabase(), provider);
    ReceiptPrinterSettings settings = store.loadReceipt();
    // With no preference file, both the receipt width and the order width default to 58 mm.
    EXPECT_EQ(settings.width, "58 mm");
    EXPECT_EQ(store.loadOrder().width, "58 mm");
    // Every option is on by default except the third, Save Order, which is saved as false and
    // checked again in the loop below.
    EXPECT_EQ(settings.options, std::vector<bool>({true, true, false, true, true, true, true, true}));
    EXPECT_TRUE(settings.printLocation); // on, with none chosen
    // locationName is an empty optional: no location is chosen by default.
    EXPECT_FALSE(settings.locationName);

    const QList<ReceiptLocation> locations = store.locations();
    ASSERT_EQ(locations.size(), 1);
    EXPECT_EQ(locations[0].address1, "1 Quay");
    EXPECT_FALSE(locations[0].address2); // NULL in the table

    // Each case sets whether the location is printed and which location is chosen, and lists the
    // three strings expected under PrintLocation, PrintLocationAddress1 and PrintLocationAddress2.
    struct Case {
        const char* name;
        bool on;
        std::optional<ReceiptLocation> chosen;
        QStringList stored; // PrintLocation, PrintLocationAddress1, PrintLocationAddress2
    };
    // The cases run in order on the same settings and file, so each save overwrites the previous
    // one; NA appears for every value not written, which covers the missing second line and all
    // three keys when printing the location is off.
    const Case cases[] = {
        {"on, none chosen", true, std::nullopt, {"NA", "NA", "NA"}},
        {"on, a location without a second line", true, locations[0], {"Harbour", "1 Quay", "NA"}},
        {"off", false, locations[0], {"NA", "NA", "NA"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.printLocation = c.on;
        // The name and both addresses are cleared when no location is chosen, so the first case
        // cannot inherit values from an earlier iteration.
        settings.locationName = c.chosen ? std::optional(c.chosen->name) : std::nullopt;
        settings.locationAddress1 = c.chosen ? c.chosen->address1 : std::nullopt;
        settings.locationAddress2 = c.chosen ? c.chosen->address2 : std::nullopt;
        store.saveReceipt(settings);
        // The getString results are dereferenced, so all three keys must exist after every save,
        // even when they hold NA.
        EXPECT_EQ(QStringList({*prefs.getString("PrintLocation"), *prefs.getString("PrintLocationAddress1"),
                               *prefs.getString("PrintLocationAddress2")}),
                  c.stored);
        // A fresh till's width, Save Order flag and printer type 0 are written on every save, even
        // though the cases change only the location.
        EXPECT_EQ(prefs.getString("selectedWidth"), "58 mm");
        EXPECT_EQ(prefs.getBool("Print Save Order"), false);
        EXPECT_EQ(prefs.getInt("printerType"), 0);
    }
}

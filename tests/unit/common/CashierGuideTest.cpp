// The cashier's guide (docs/cashier-guide.md) has one table of every keyboard shortcut. These tests read the
// shortcuts out of the screens' source and hold them against that table both ways, so a key added, moved or
// removed in the code fails here until the guide says the same.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// The source tree's root is fixed at compile time. The guide path and the scanned folders are
// taken relative to it.
const QString sourceDir = QStringLiteral(QUILLMART_SOURCE_DIR);
const QString guidePath = QStringLiteral("docs/cashier-guide.md");
// The folders whose code defines what a cashier's keys do.
const QStringList scannedFolders{QStringLiteral("src/ui"), QStringLiteral("src/program")};

// ---------------------------------------------------------------- where each file's keys work

// By file name first (a dialog may live in any folder), then by folder (a screen split over several files keeps
// its name). A file with keys in neither list fails the test, so a new screen is never left out silently. A file
// may hold two windows (a list and the question it asks); its keys then belong to either.
const QHash<QString, QStringList>& screensByFile() {
    // The keys are file base names (completeBaseName), so a .cpp file and its .h share one entry.
    // When a file lists two screens, a key found in it counts as documented if the table lists it
    // under either screen.
    static const QHash<QString, QStringList> screens{
        {QStringLiteral("SignInPage"), {QStringLiteral("Sign-in screen")}},
        {QStringLiteral("OnlineSignInHook"), {QStringLiteral("Sign-in screen")}},
        {QStringLiteral("ConfirmDialog"), {QStringLiteral("Confirmation")}},
        {QStringLiteral("AuthenticateDialog"), {QStringLiteral("Authenticate (PIN)")}},
        {QStringLiteral("TillAmountDialog"), {QStringLiteral("Till amount")}},
        {QStringLiteral("TeamSummaryDialog"), {QStringLiteral("Team Summary")}},
        {QStringLiteral("SalesDrawer"), {QStringLiteral("Menu")}},
        {QStringLiteral("CartList"), {QStringLiteral("Cart lines")}},
        // The product grid with its search field, shared by the sales screen and the refund page.
        {QStringLiteral("ProductPanel"), {QStringLiteral("Sales screen"), QStringLiteral("Refund")}},
        {QStringLiteral("CustomerDialog"), {QStringLiteral("Customers (choose)")}},
        {QStringLiteral("ViewSavedOrdersDialog"), {QStringLiteral("Saved Orders"), QStringLiteral("Cart not empty")}},
        {QStringLiteral("YesNoDialog"), {QStringLiteral("Yes/No question")}},
        {QStringLiteral("ProductOptionsDialog"), {QStringLiteral("Options")}},
        {QStringLiteral("FilterCategoryDialog"), {QStringLiteral("Filters")}},
        {QStringLiteral("ManualPriceChangeDialog"), {QStringLiteral("Manual Price Change")}},
        {QStringLiteral("CheckoutDialog"), {QStringLiteral("Cash checkout")}},
        {QStringLiteral("CardCheckoutDialog"), {QStringLiteral("Card checkout")}},
        {QStringLiteral("CardPaymentApprovalDialog"), {QStringLiteral("Card Payment")}},
        {QStringLiteral("CheckoutAlert"), {QStringLiteral("Checkout message")}},
        {QStringLiteral("CustomerFormDialog"), {QStringLiteral("Customer form")}},
        {QStringLiteral("DateRangeDialog"), {QStringLiteral("Date Range")}},
        {QStringLiteral("PrintReceiptScreen"), {QStringLiteral("Print Receipt")}},
    };
    return screens;
}

// The keys are folder paths relative to the source root, as QDir::relativeFilePath gives them.
// This map is consulted only for a file whose base name is not in screensByFile. A file in a
// deeper subfolder does not match, because its whole relative folder must be equal to a key.
const QHash<QString, QString>& screensByFolder() {
    static const QHash<QString, QString> screens{
        {QStringLiteral("src/ui/sales"), QStringLiteral("Sales screen")},
        {QStringLiteral("src/ui/refunds"), QStringLiteral("Refund")},
        {QStringLiteral("src/ui/customers"), QStringLiteral("Customers")},
        {QStringLiteral("src/ui/saleslog"), QStringLiteral("Sales Log")},
        {QStringLiteral("src/ui/printing"), QStringLiteral("Printer Settings")},
        {QStringLiteral("src/ui/till"), QStringLiteral("Till amount")},
        {QStringLiteral("src/ui/signin"), QStringLiteral("Sign-in screen")},
        {QStringLiteral("src/ui/displays"), QStringLiteral("Order Displays")},
    };
    return screens;
}

// Files whose keys act wherever they are installed; the files installing them are counted instead.
const QSet<QString>& helperFiles() {
    // scanSource skips these files before reading them. A construction such as EnterKeyFilter( in
    // another file is still counted as Enter by keysIn.
    static const QSet<QString> helpers{QStringLiteral("EnterKeyFilter")};
    return helpers;
}

// Gathers every screen name from both maps, without duplicates, and sorts them so that the list in
// failure messages is stable. compare uses it to flag table rows that name a screen no file maps
// to.
QStringList knownScreens() {
    QSet<QString> all;
    for (const QStringList& screens : screensByFile())
        for (const QString& s : screens)
            all.insert(s);
    for (const QString& s : screensByFolder())
        all.insert(s);
    QStringList sorted(all.begin(), all.end());
    sorted.sort();
    return sorted;
}

// ---------------------------------------------------------------- reading the code

// The text of a source file with its comments and the insides of its strings blanked (so offsets and line numbers
// stay, and no key named in a comment or a text counts), and its string literals apart.
struct Lexed {
    // code has the same length and the same newlines as the input, so an offset that a regex finds
    // in code is also an offset into the original text.
    QString code;
    QList<std::pair<QString, qsizetype>> literals; // text without quotes, offset of the opening quote

    // A linear search by the offset of the opening quote. It returns an empty string when no
    // literal was recorded there.
    QString literalAt(qsizetype quote) const {
        for (const auto& [text, offset] : literals)
            if (offset == quote)
                return text;
        return {};
    }
};

// Walks the text once, from left to right, and checks each position for a line comment, a block
// comment, a raw string, and a quoted string or char, in that order. Whatever is skipped over is
// replaced by spaces, except newlines.
Lexed lex(const QString& text) {
    Lexed out;
    out.code = text;
    const qsizetype n = text.size();
    // Newlines are kept, so that lineAt, which counts newlines in the original text, still agrees
    // with the positions in code.
    auto blank = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to && i < n; ++i)
            if (out.code[i] != QLatin1Char('\n'))
                out.code[i] = QLatin1Char(' ');
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        const QChar next = i + 1 < n ? text[i + 1] : QChar();
        if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            const qsizetype end = text.indexOf(QLatin1Char('\n'), i);
            // A line comment on the last line, with no newline after it, runs to the end of the
            // text.
            const qsizetype stop = end < 0 ? n : end;
            blank(i, stop);
            i = stop;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const qsizetype end = text.indexOf(QStringLiteral("*/"), i + 2);
            // An unclosed block comment blanks the rest of the file.
            const qsizetype stop = end < 0 ? n : end + 2;
            blank(i, stop);
            i = stop;
        } else if (c == QLatin1Char('R') && next == QLatin1Char('"') &&
                   (i == 0 || !(text[i - 1].isLetterOrNumber() || text[i - 1] == QLatin1Char('_')))) {
            // A raw string: R"delim( ... )delim"
            const qsizetype open = text.indexOf(QLatin1Char('('), i + 2);
            // A raw-string prefix with no "(" after it ends the scan, and the text from there on
            // stays as code.
            if (open < 0)
                break;
            // The closing sequence is ")" plus the delimiter between R" and "(", plus a quote:
            // R"cpp( ... )cpp" closes at )cpp".
            const QString close = QLatin1Char(')') + text.mid(i + 2, open - i - 2) + QLatin1Char('"');
            const qsizetype end = text.indexOf(close, open + 1);
            const qsizetype stop = end < 0 ? n : end + close.size();
            // The offset stored is that of the opening quote (i + 1, just past the R), the same
            // position at which the QKeySequence pattern's match ends. The text is what lies
            // between the parentheses.
            out.literals.append({text.mid(open + 1, (end < 0 ? n : end) - open - 1), i + 1});
            // Blanking starts after R" and stops before the final quote, so the R and both quotes
            // remain in code, and the "written" pattern can still end on that quote.
            blank(i + 2, stop - 1);
            i = stop;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            qsizetype j = i + 1;
            QString value;
            // A plain string or char ends at the next unescaped quote of the same kind; a newline
            // does not end it.
            while (j < n && text[j] != c) {
                // An escape keeps only the escaped character, so \" gives a quote and \n gives the
                // letter n. Key names and mnemonics contain no escapes, so this is enough here.
                if (text[j] == QLatin1Char('\\') && j + 1 < n) {
                    value += text[j + 1];
                    j += 2;
                    continue;
                }
                value += text[j];
                ++j;
            }
            // Char literals are blanked but not recorded, so an "&" in one is never read as a
            // mnemonic, and '"' does not open a string.
            if (c == QLatin1Char('"'))
                out.literals.append({value, i});
            // Only the inside is blanked and the quotes stay, so patterns that end on a quote
            // still match.
            blank(i + 1, j);
            i = j + 1;
        } else {
            ++i;
        }
    }
    return out;
}

int lineAt(const QString& text, qsizetype offset) {
    return int(text.left(offset).count(QLatin1Char('\n'))) + 1;
}

// The names the guide uses for the keys: the words on the keycaps.
QString keyName(const QString& qtName) {
    static const QHash<QString, QString> names{
        {QStringLiteral("Return"), QStringLiteral("Enter")},
        {QStringLiteral("Escape"), QStringLiteral("Esc")},
        {QStringLiteral("PageUp"), QStringLiteral("Page Up")},
        {QStringLiteral("PageDown"), QStringLiteral("Page Down")},
        {QStringLiteral("CTRL"), QStringLiteral("Ctrl")},
        {QStringLiteral("ALT"), QStringLiteral("Alt")},
        {QStringLiteral("SHIFT"), QStringLiteral("Shift")},
        {QStringLiteral("META"), QStringLiteral("Meta")},
        {QStringLiteral("Control"), QStringLiteral("Ctrl")},
    };
    // A name not in the table is returned unchanged: Key_F2 gives "F2". Both "CTRL" and "Control"
    // become "Ctrl".
    return names.value(qtName, qtName);
}

struct FoundKey {
    QString key;
    int line = 0;
};

struct FileKeys {
    QList<FoundKey> keys;
    QStringList problems; // forms this test cannot read; they fail it rather than slip through
};

// The keys one source file gives a meaning to, by the forms the screens use:
//  - a key constant (Qt::Key_F2 in a QShortcut, a keyPressEvent or an eventFilter), with a modifier when one is
//    joined to it (Qt::CTRL | Qt::Key_S), or a key sequence written as text (QKeySequence("Ctrl+S"));
//  - Enter in a text field (returnPressed), on a list (EnterKeyFilter) or on a dialog's default button
//    (setDefault(true), setDefaultButton); Esc on a message box's escape button (setEscapeButton);
//  - a mnemonic: "&Delete" on a button gives Alt+D.
FileKeys keysIn(const QString& text) {
    FileKeys found;
    const Lexed lexed = lex(text);
    const QString& code = lexed.code;
    // Records the key with its line in the file. Several forms may record the same key more than
    // once, and compare allows this.
    auto add = [&](const QString& key, qsizetype offset) { found.keys.append({key, lineAt(text, offset)}); };

    // Spans of the modifier-plus-key matches. The single-key pass below uses them to skip a
    // Qt::Key_ name already counted as part of a combination.
    QList<std::pair<qsizetype, qsizetype>> combos;
    // Matches forms such as Qt::CTRL | Qt::Key_S or Qt::ControlModifier + Qt::Key_S. Capture 1 is
    // the modifier without "Modifier" and capture 2 is the key name. Because the match runs on
    // code, comments and string insides are already spaces.
    static const QRegularExpression combo(
        QStringLiteral(R"(Qt::(CTRL|ALT|SHIFT|META|Control|Alt|Shift|Meta)(?:Modifier)?\s*[|+]\s*Qt::Key_(\w+))"));
    for (auto it = combo.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        // For example, "Qt::CTRL | Qt::Key_S" gives "Ctrl+S".
        add(keyName(m.captured(1)) + QLatin1Char('+') + keyName(m.captured(2)), m.capturedStart());
        combos.append({m.capturedStart(), m.capturedEnd()});
    }
    static const QRegularExpression single(QStringLiteral(R"(Qt::Key_(\w+))"));
    for (auto it = single.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        // A key counts as part of a combination when its start lies inside a recorded span.
        const bool inCombo = std::any_of(combos.begin(), combos.end(), [&](const auto& span) {
            return m.capturedStart() >= span.first && m.capturedStart() < span.second;
        });
        if (!inCombo)
            add(keyName(m.captured(1)), m.capturedStart());
    }
    // Matches QKeySequence( followed by an optional wrapper such as QStringLiteral( and the
    // opening quote of a plain or raw literal, so each match ends on that quote.
    static const QRegularExpression written(
        QStringLiteral(R"re(QKeySequence\s*\(\s*(?:QStringLiteral|QLatin1String|tr|u)?\s*\(?\s*R?")re"));
    for (auto it = written.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        // capturedEnd() - 1 is the quote's offset, under which lex stored the literal. Its text,
        // such as "Ctrl+P", is taken as written, without keyName.
        add(lexed.literalAt(m.capturedEnd() - 1), m.capturedStart());
    }
    static const QRegularExpression standard(QStringLiteral(R"(QKeySequence::(\w+))"));
    for (auto it = standard.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        // Standard sequences such as QKeySequence::Copy differ by platform, so each one is
        // reported as a problem rather than turned into a key name.
        found.problems << QStringLiteral("line %1: QKeySequence::%2 (a platform key: name it in this test)")
                              .arg(lineAt(text, m.capturedStart()))
                              .arg(m.captured(1));
    }
    // Each of these forms means Enter: a line edit's returnPressed, a constructed EnterKeyFilter,
    // setDefault(true), or setDefaultButton.
    static const QRegularExpression enter(QStringLiteral(
        R"(\breturnPressed\b|\bEnterKeyFilter\s*\(|\bsetDefault\s*\(\s*true\s*\)|\bsetDefaultButton\s*\()"));
    for (auto it = enter.globalMatch(code); it.hasNext();)
        add(QStringLiteral("Enter"), it.next().capturedStart());
    static const QRegularExpression escape(QStringLiteral(R"(\bsetEscapeButton\s*\()"));
    for (auto it = escape.globalMatch(code); it.hasNext();)
        add(QStringLiteral("Esc"), it.next().capturedStart());

    // "&&" is a written ampersand, "&amp;" an HTML one; any other "&" before a letter or digit marks Alt+it.
    static const QRegularExpression mnemonic(QStringLiteral(R"((?<!&)&(?!&)(?![A-Za-z]+;)([A-Za-z0-9]))"));
    for (const auto& [literal, offset] : lexed.literals) {
        QString plain = literal;
        // Replacing each "&&" with two spaces first keeps positions unchanged and lets "&&&x" read
        // as a written ampersand followed by the mnemonic Alt+X. With the lookbehind alone, the
        // third "&" would be refused.
        plain.replace(QStringLiteral("&&"), QStringLiteral("  "));
        for (auto it = mnemonic.globalMatch(plain); it.hasNext();)
            add(QStringLiteral("Alt+") + it.next().captured(1).toUpper(), offset);
    }
    return found;
}

struct CodeShortcut {
    QStringList screens; // the key works on one of these
    QString key;
    QString where; // file:line
};

struct CodeScan {
    QList<CodeShortcut> shortcuts;
    QStringList problems;
};

// Walks every .cpp and .h file under the scanned folders, including subfolders, reads its keys,
// and gives them screens, by base name first and by folder otherwise. An unreadable file, a
// platform key, or a file with keys but no screen becomes a problem instead of being dropped
// silently.
CodeScan scanSource(const QString& root) {
    CodeScan scan;
    for (const QString& folder : scannedFolders) {
        QDirIterator it(QDir(root).filePath(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QFileInfo info(path);
            if (helperFiles().contains(info.completeBaseName()))
                continue;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                scan.problems << QStringLiteral("cannot read ") + path;
                continue;
            }
            // The file is read as UTF-8.
            const FileKeys keys = keysIn(QString::fromUtf8(file.readAll()));
            const QString relative = QDir(root).relativeFilePath(path);
            for (const QString& problem : keys.problems)
                scan.problems << relative + QStringLiteral(", ") + problem;
            // A file without keys needs no screen, so models and helpers in the scanned folders
            // need not be listed.
            if (keys.keys.isEmpty())
                continue;
            QStringList screens = screensByFile().value(info.completeBaseName());
            if (screens.isEmpty()) {
                // The folder relative to the root, such as "src/ui/sales" for a file directly in
                // that folder.
                const QString folderName = QDir(root).relativeFilePath(info.absolutePath());
                if (screensByFolder().contains(folderName))
                    screens << screensByFolder().value(folderName);
            }
            if (screens.isEmpty()) {
                // Only the first key is named, to point at the file. The file's other keys are
                // left out of the scan, and the problem fails the comparison test.
                scan.problems << QStringLiteral("%1 defines %2 (line %3), but this test does not know on which screen "
                                                "it works: add the file to screensByFile")
                                     .arg(relative, keys.keys.first().key)
                                     .arg(keys.keys.first().line);
                continue;
            }
            for (const FoundKey& k : keys.keys)
                scan.shortcuts.append({screens, k.key, relative + QLatin1Char(':') + QString::number(k.line)});
        }
    }
    return scan;
}

// ---------------------------------------------------------------- reading the guide

struct TableRow {
    QString screen;
    QStringList keys;
    int line = 0;
};

struct GuideTable {
    QList<TableRow> rows;
    QString problem;
};

// The table under the heading "Every keyboard shortcut": | Where | Keys | What happens |, one screen per row,
// each key written as <kbd>name</kbd>.
GuideTable readTable(const QString& text) {
    // The table is found at the first line that begins "## " and contains the title, and then at
    // the first line after it that begins with "|".
    GuideTable table;
    const QStringList lines = text.split(QLatin1Char('\n'));
    qsizetype i = 0;
    while (i < lines.size() && !(lines[i].startsWith(QStringLiteral("## ")) &&
                                 lines[i].contains(QStringLiteral("Every keyboard shortcut"))))
        ++i;
    // Without the heading, the problem is set and there are no rows; the callers assert that the
    // problem is empty.
    if (i == lines.size()) {
        table.problem = QStringLiteral("no heading \"## Every keyboard shortcut\"");
        return table;
    }
    while (i < lines.size() && !lines[i].startsWith(QLatin1Char('|')))
        ++i;
    // The header and the line under it.
    i += 2;
    static const QRegularExpression kbd(QStringLiteral("<kbd>([^<]+)</kbd>"));
    // The header row and the "|---|" line under it are skipped. The table ends at the first line
    // that does not begin with "|", such as the blank line after it.
    for (; i < lines.size() && lines[i].startsWith(QLatin1Char('|')); ++i) {
        const QStringList cells = lines[i].split(QLatin1Char('|'));
        // "| a | b | c |" splits into five parts, with empty first and last parts, so fewer than
        // four parts means fewer than three cells. cells[1] is the screen and cells[2] the keys.
        if (cells.size() < 4) {
            table.problem = QStringLiteral("line %1 is not a row of three cells").arg(i + 1);
            return table;
        }
        TableRow row;
        // Bold markers are removed, so "**Menu**" and "Menu" name the same screen.
        row.screen = QString(cells[1]).remove(QStringLiteral("**")).trimmed();
        for (auto it = kbd.globalMatch(cells[2]); it.hasNext();)
            row.keys << it.next().captured(1).trimmed();
        // Line numbers in messages start at 1.
        row.line = int(i) + 1;
        table.rows.append(row);
    }
    if (table.rows.isEmpty())
        table.problem = QStringLiteral("the shortcut table has no rows");
    return table;
}

QString readGuide() {
    QFile file(QDir(sourceDir).filePath(guidePath));
    // A missing or unreadable guide gives an empty string, which the tests assert against.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// ---------------------------------------------------------------- the comparison

struct Comparison {
    QStringList missing; // in the code, not in the table
    QStringList extra;   // in the table, in no code
    QStringList unknown; // table rows naming a screen this test does not know
};

// Compares in both directions. Each code shortcut must appear in the table under at least one of
// its screens, and each table key under a known screen must be defined by some code shortcut for
// that screen.
Comparison compare(const CodeScan& code, const GuideTable& table) {
    Comparison result;
    // A set of (screen, key) pairs, so the lookup for each code shortcut is a hash lookup.
    QSet<std::pair<QString, QString>> inTable;
    for (const TableRow& row : table.rows)
        for (const QString& key : row.keys)
            inTable.insert({row.screen, key});
    QSet<QString> reported;
    for (const CodeShortcut& s : code.shortcuts) {
        const bool listed = std::any_of(s.screens.begin(), s.screens.end(), [&](const QString& screen) {
            return inTable.contains({screen, s.key});
        });
        const QString text =
            QStringLiteral("%1 on \"%2\" (%3)").arg(s.key, s.screens.join(QStringLiteral("\" or \"")), s.where);
        // Reports are keyed by the joined screens plus the key, so a key defined on several lines
        // or in several files for the same screens is listed once, at its first location.
        if (!listed && !reported.contains(s.screens.join(QLatin1Char('/')) + QLatin1Char(' ') + s.key)) {
            reported.insert(s.screens.join(QLatin1Char('/')) + QLatin1Char(' ') + s.key);
            result.missing << text;
        }
    }
    const QStringList screens = knownScreens();
    for (const TableRow& row : table.rows) {
        // An unknown screen is reported once and its keys are skipped, so a misspelt name does not
        // also produce an extra entry for every key.
        if (!screens.contains(row.screen)) {
            result.unknown << QStringLiteral("\"%1\" (%2:%3); the screens are: %4")
                                  .arg(row.screen, guidePath)
                                  .arg(row.line)
                                  .arg(screens.join(QStringLiteral(", ")));
            continue;
        }
        for (const QString& key : row.keys) {
            // A table key is defined when a code shortcut has that key and lists this row's screen
            // among its candidates. A key from ProductPanel therefore covers both a "Sales screen"
            // row and a "Refund" row.
            const bool defined = std::any_of(code.shortcuts.begin(), code.shortcuts.end(), [&](const CodeShortcut& s) {
                return s.key == key && s.screens.contains(row.screen);
            });
            if (!defined)
                result.extra << QStringLiteral("%1 on \"%2\" (%3:%4)").arg(key, row.screen, guidePath).arg(row.line);
        }
    }
    return result;
}

} // namespace

// ---------------------------------------------------------------- the reader itself

TEST(CashierGuideShortcuts, ReadsEveryFormOfKeyTheScreensUse) {
    // The sample puts keys inside a line comment, a block comment and a raw string to show that
    // they are ignored. A doubled ampersand and an HTML entity give no mnemonic, "//" inside a
    // string opens no comment, and a '"' char does not stop the later "&Recall" from being read.
    const QString source = QStringLiteral(R"cpp(
        // Qt::Key_F1 in a comment is no shortcut, nor /* Qt::Key_F11 */ this one.
        add(QKeySequence(Qt::Key_F2), [this] {});
        new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
        new QShortcut(QKeySequence(QStringLiteral("Ctrl+P")), this);
        if (key == Qt::Key_Return || key == Qt::Key_PageDown || key == Qt::Key_Escape) {}
        connect(search_, &QLineEdit::returnPressed, this, [] {});
        auto* del = new QPushButton(QStringLiteral("&Delete"));
        auto* both = new QLabel(tr("Salt && Pepper, Fish &amp; Chips, https://x/?a=1"));
        const QString style = R"(QLabel { font: "x" } /* Qt::Key_F3 */)";
        ok->setDefault(true);
        box->setEscapeButton(no);
        const char quote = '"'; const QString after = QStringLiteral("&Recall");
    )cpp");
    const FileKeys found = keysIn(source);
    QStringList keys;
    for (const FoundKey& k : found.keys)
        keys << k.key;
    keys.sort();
    // Eleven keys are expected: Enter three times (Key_Return, returnPressed, setDefault) and Esc
    // twice (Key_Escape, setEscapeButton). Both lists are sorted, so only which keys occur and how
    // often is compared, not the order of the forms.
    QStringList expected{QStringLiteral("F2"),    QStringLiteral("Ctrl+S"),    QStringLiteral("Ctrl+P"),
                         QStringLiteral("Enter"), QStringLiteral("Page Down"), QStringLiteral("Esc"),
                         QStringLiteral("Enter"), QStringLiteral("Alt+D"),     QStringLiteral("Enter"),
                         QStringLiteral("Esc"),   QStringLiteral("Alt+R")};
    expected.sort();
    EXPECT_EQ(keys, expected);
    EXPECT_TRUE(found.problems.isEmpty()) << found.problems.join(QLatin1Char('\n')).toStdString();

    // A platform sequence yields exactly one problem that names it, rather than a key.
    const FileKeys platform = keysIn(QStringLiteral("new QShortcut(QKeySequence::Copy, this);"));
    ASSERT_EQ(platform.problems.size(), 1);
    EXPECT_TRUE(platform.problems.first().contains(QStringLiteral("QKeySequence::Copy")));
}

TEST(CashierGuideShortcuts, ReadsTheTableAndNamesWhatDiffers) {
    // The guide text has the heading, a line of text before the table, a bold screen name and a
    // row for a screen that no file maps to. The table ends at the blank line before "After.".
    const GuideTable table = readTable(QStringLiteral("# Guide\n\n## Every keyboard shortcut\n\nText.\n\n"
                                                      "| Where | Keys | What happens |\n|---|---|---|\n"
                                                      "| **Menu** | <kbd>Esc</kbd> | closes the menu |\n"
                                                      "| Menu | <kbd>F11</kbd> | nothing |\n"
                                                      "| Kitchen | <kbd>F1</kbd> | nothing |\n\nAfter.\n"));
    ASSERT_TRUE(table.problem.isEmpty()) << table.problem.toStdString();
    ASSERT_EQ(table.rows.size(), 3);
    EXPECT_EQ(table.rows[0].screen, QStringLiteral("Menu"));
    EXPECT_EQ(table.rows[0].keys, QStringList{QStringLiteral("Esc")});

    // Esc is in both the code and the table. Enter is only in the code, so it is missing; F11 is
    // only in the table, so it is extra; and Kitchen is an unknown screen.
    CodeScan code;
    code.shortcuts.append({{QStringLiteral("Menu")}, QStringLiteral("Esc"), QStringLiteral("a.cpp:1")});
    code.shortcuts.append({{QStringLiteral("Menu")}, QStringLiteral("Enter"), QStringLiteral("a.cpp:2")});
    const Comparison result = compare(code, table);
    ASSERT_EQ(result.missing.size(), 1);
    EXPECT_TRUE(result.missing.first().startsWith(QStringLiteral("Enter on \"Menu\" (a.cpp:2)")))
        << result.missing.first().toStdString();
    ASSERT_EQ(result.extra.size(), 1);
    EXPECT_TRUE(result.extra.first().startsWith(QStringLiteral("F11 on \"Menu\"")))
        << result.extra.first().toStdString();
    ASSERT_EQ(result.unknown.size(), 1);
    EXPECT_TRUE(result.unknown.first().startsWith(QStringLiteral("\"Kitchen\"")))
        << result.unknown.first().toStdString();
}

// ---------------------------------------------------------------- the guide against the code

TEST(CashierGuideShortcuts, TheTableHoldsEveryShortcutOfTheCodeAndNoOther) {
    // Runs against the real guide and source tree. A missing guide or an empty scan stops the
    // test, since with nothing to compare every check would pass.
    const QString guide = readGuide();
    ASSERT_FALSE(guide.isEmpty()) << "cannot read " << guidePath.toStdString();
    const GuideTable table = readTable(guide);
    ASSERT_TRUE(table.problem.isEmpty()) << guidePath.toStdString() << ": " << table.problem.toStdString();
    const CodeScan code = scanSource(sourceDir);
    // EXPECT rather than ASSERT, so the comparison still runs and reports its differences
    // alongside any scan problems.
    EXPECT_TRUE(code.problems.isEmpty()) << code.problems.join(QLatin1Char('\n')).toStdString();
    ASSERT_FALSE(code.shortcuts.isEmpty()) << "no shortcut found under " << sourceDir.toStdString();

    const Comparison result = compare(code, table);
    EXPECT_TRUE(result.missing.isEmpty()) << "Shortcuts the code defines that the table of " << guidePath.toStdString()
                                          << " lacks:\n  " << result.missing.join(QStringLiteral("\n  ")).toStdString();
    EXPECT_TRUE(result.extra.isEmpty()) << "Shortcuts in the table of " << guidePath.toStdString()
                                        << " that no code defines:\n  "
                                        << result.extra.join(QStringLiteral("\n  ")).toStdString();
    EXPECT_TRUE(result.unknown.isEmpty())
        << "Table rows naming an unknown screen:\n  " << result.unknown.join(QStringLiteral("\n  ")).toStdString();
}

TEST(CashierGuideShortcuts, EveryPictureTheGuideShowsExists) {
    const QString guide = readGuide();
    ASSERT_FALSE(guide.isEmpty()) << "cannot read " << guidePath.toStdString();
    // Matches Markdown images ![alt](path) in capture 1 and HTML <img src="path"> in capture 2;
    // only one of them is set for each match. The paths are resolved against the docs folder.
    static const QRegularExpression picture(QStringLiteral(R"re(!\[[^\]]*\]\(([^)]+)\)|<img src="([^"]+)")re"));
    int count = 0;
    for (auto it = picture.globalMatch(guide); it.hasNext();) {
        const auto m = it.next();
        const QString target = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
        ++count;
        EXPECT_TRUE(QFileInfo::exists(QDir(sourceDir).filePath(QStringLiteral("docs/") + target)))
            << guidePath.toStdString() << " shows " << target.toStdString() << ", which does not exist";
    }
    // At least one picture must be found, so a change in image syntax that this pattern no longer
    // matches does not pass silently.
    EXPECT_GT(count, 0);
}

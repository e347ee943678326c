#pragma once

#include <QCoreApplication>
#include <QTranslator>

namespace testsupport {

// A translation that marks every text of the program it is asked for with its context while it is installed:
// "Qty: %1" asked for in "CartLineText" comes out as "[CartLineText] Qty: %1". A text shown without going through
// the translation stays unmarked, so a test sees which texts a translator could reach. Qt's own texts (contexts
// starting with "Q") are left alone.
class MarkingTranslator : public QTranslator {
public:
    MarkingTranslator() { QCoreApplication::installTranslator(this); }
    ~MarkingTranslator() override { QCoreApplication::removeTranslator(this); }
    MarkingTranslator(const MarkingTranslator&) = delete;
    MarkingTranslator& operator=(const MarkingTranslator&) = delete;

    static QString marked(const char* context, const QString& text) {
        return QStringLiteral("[%1] ").arg(QLatin1String(context)) + text;
    }

    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char*, int) const override {
        if (!context || context[0] == 'Q')
            return {};
        return marked(context, QString::fromUtf8(sourceText));
    }
};

} // namespace testsupport

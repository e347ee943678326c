#pragma once

#include <QObject>
#include <QString>

// The product filter of the sales screen; listeners are told of every change.
class FilterData : public QObject {
    Q_OBJECT
public:
    explicit FilterData(QObject* parent = nullptr);

    const QString& salesCategory() const { return salesCategory_; }
    const QString& category() const { return category_; }
    const QString& searchTerm() const { return searchTerm_; }

    void updateSalesCategory(const QString& value);
    void updateCategory(const QString& value);
    void updateSearchTerm(const QString& value);

signals:
    void changed();

private:
    QString salesCategory_;
    QString category_;
    QString searchTerm_;
};

/*
 * Holds the sales screen's three filter texts. Each setter stores its value and emits changed,
 * even when the value is the same as before.
 */
#include "models/FilterData.h"

FilterData::FilterData(QObject* parent) : QObject(parent) {}

void FilterData::updateSalesCategory(const QString& value) {
    salesCategory_ = value;
    emit changed();
}

void FilterData::updateCategory(const QString& value) {
    category_ = value;
    emit changed();
}

void FilterData::updateSearchTerm(const QString& value) {
    searchTerm_ = value;
    emit changed();
}

#pragma once

#include "backoffice/BackofficeContext.h"
#include "backoffice/DownloadProgress.h"

#include <QCoroTask>

class AppDatabase;
class Preferences;

// What a finished catalogue download wrote.
struct CatalogueSummary {
    int products = 0;
    int tiers = 0;
    QList<int> offsets; // the offset of every page asked for, in order
};

// Downloads the whole catalogue page by page ("listitemsbylimit", 100 products a page) and replaces the local copy:
// Products and DiscountMatrix, and from the first page Settings (with the PassWord row: the hash of the configured
// offline password), Categories, Users (PINs hashed) and SalesCategories.
//
// Each page is checked and written as it arrives into a staged catalogue beside the one in use (CatalogueStaging),
// so memory stays flat whatever the catalogue's size; once every page has arrived, the tables are replaced in one
// transaction. A download that fails half way (no reply, a wrong member type, a page that stays without data, a
// write that fails) leaves the catalogue exactly as it was and throws DownloadError. The caller therefore does not
// delete Products first.
// The progress shows "Fetching products " + percent with one decimal + "%".
QCoro::Task<CatalogueSummary> downloadCatalogue(BackofficeContext& context, DownloadProgress& progress);

// The progress text for a percentage ("Fetching products 40.0%").
QString catalogueProgressText(double percent);

#pragma once

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

class AppContext;
class DownloadProgress;

// The start of selling after each sign-in. The sales screen runs it and shows what it reports; the flow opens no
// window of its own. In order:
//   1. the company details are copied to the preferences, where receipts read them (once per start);
//   2. a till without products brings everything down from the back office (the first start), and says when the
//      catalogue is stored so the products can be shown while the customers follow; a failed download ends the
//      flow here (the till stays unchecked and no customer is chosen);
//   3. the till is checked to be open for the signed-in cashier today.
// finished() comes last in every case, also when reading the store fails (the error then leaves run()).
class StartUpFlow : public QObject {
    Q_OBJECT
public:
    enum class Stage { NotStarted, CheckingCatalogue, Downloading, CheckingTill, Ready, Failed };

    explicit StartUpFlow(AppContext& ctx, QObject* parent = nullptr);

    // Runs the steps once; progress shows the first start's download. Destroying the flow while it downloads
    // stops it quietly between two steps of the download.
    QCoro::Task<void> run(DownloadProgress& progress);

    Stage stage() const { return stage_; }

signals:
    // The first start's download has stored the catalogue.
    void catalogueStored();
    // The first start's download failed; the text says why in words the cashier can act on.
    void downloadFailed(const QString& error);
    // The signed-in cashier has no open till today: the opening cash is to be asked.
    void tillClosed();
    // The flow has ended; ready when the till has a catalogue to sell from.
    void finished(bool ready);

private:
    QCoro::Task<bool> ensureCatalogue(DownloadProgress& progress);
    void copyCompanyDetails();
    void checkTill();
    void finish(bool ready);

    AppContext& ctx_;
    Stage stage_ = Stage::NotStarted;
};

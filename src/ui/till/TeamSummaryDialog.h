#pragma once

#include "till/TeamSummary.h"

#include <QDialog>
#include <optional>

class TillSession;
class QLabel;
class QPushButton;
class QTableWidget;

// The end-of-session report "Team Summary - Today": the nine rows of the signed-in user's session as a table
// with two decimals. Its only way out is "Close Register", which stores the close-of-day log; the caller then
// signs the user out.
class TeamSummaryDialog : public QDialog {
    Q_OBJECT
public:
    // The report is computed once, here; a failure is shown as "Error: " and its description.
    explicit TeamSummaryDialog(TillSession& session, QWidget* parent = nullptr);

    // The report when the computation succeeded.
    const std::optional<TeamSummaryReport>& report() const { return report_; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showReport();
    void closeRegister();

    TillSession& session_;
    std::optional<TeamSummaryReport> report_;
    QString error_;
    QTableWidget* table_;
    QLabel* message_;
    QPushButton* closeButton_;
};

#pragma once

#include "selling/CustomerBook.h"

#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class CustomerTableModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class ScreenAppBar;

// The customers screen ("Customers"): every customer of the till with its upload state, searched by code, name,
// phone or e-mail; "+" and "Add Customer" open the form for a new customer, the row's edit button (or Enter on
// the row) for that customer. A customer whose upload was refused shows why under the table and can be sent
// again. Keys: F2 search, Insert new customer, Enter edit, Escape back.
class CustomerPage : public QWidget {
    Q_OBJECT
public:
    explicit CustomerPage(CustomerBook customers, QWidget* parent = nullptr);

    CustomerTableModel* tableModel() const { return model_; }
    QTableView* table() const { return table_; }
    const QString& searchText() const { return searchText_; }

    // Reads the customers with the current search text and shows them.
    void reload();
    // Opens the form; row -1 for a new customer. Finishes when the form is closed (and the list read again).
    QCoro::Task<void> openForm(int row);
    // Puts a refused customer back in the upload queue.
    void sendAgain(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // After the form was closed (saved or cancelled) and the list read again.
    void formClosed();

private:
    CustomerBook customers_;
    void search(const QString& text);
    void showCurrentDetail();
    void startForm(int row);

    QString searchText_;
    CustomerTableModel* model_;
    ScreenAppBar* bar_;
    QLineEdit* search_;
    QPushButton* addButton_;
    QTableView* table_;
    QLabel* detail_;
    QPushButton* sendAgain_;
    bool formOpen_ = false;
};

#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

// The amount entry of the till actions (opening, withdrawal, closing): one "Amount" field that takes digits as
// cents, and "Submit". There is no way out but a valid submit: Escape and the window's close are ignored.
class TillAmountDialog : public QDialog {
    Q_OBJECT
public:
    // Records the amount; throws when it could not be recorded (the dialog then stays open and says why).
    using Submit = std::function<void(double amount)>;

    TillAmountDialog(const QString& title, const QString& initialText, Submit submit, QWidget* parent = nullptr);

    // The validation message under the field ("" when none).
    QString errorText() const;

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onEdited(const QString& text);
    void onSubmit();

    Submit submit_;
    QLineEdit* amountField_;
    QLabel* errorLabel_;
    QPushButton* submitButton_;
};

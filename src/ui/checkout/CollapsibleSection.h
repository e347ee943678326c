#pragma once

#include <QWidget>

class QToolButton;

// A titled section whose body folds away under its header (the Notes, Tip and Service Charge inputs).
class CollapsibleSection : public QWidget {
    Q_OBJECT
public:
    CollapsibleSection(const QString& title, QWidget* body, bool expanded, QWidget* parent = nullptr);

    bool isExpanded() const;
    void setExpanded(bool expanded);
    QToolButton* header() const { return header_; }

private:
    QToolButton* header_;
    QWidget* body_;
};

#pragma once
// The window's dialogs as Qt message boxes and the Qt file dialog.

#include "dialogs/UserDialogs.h"

class QWidget;

class QtUserDialogs : public UserDialogs {
public:
    explicit QtUserDialogs(QWidget* parent = nullptr) : parent_(parent) {}

    void message(const QString& text) override;
    bool question(const QString& text) override;
    void error(const QString& text) override;
    std::optional<QString> chooseFileToOpen(const QString& title, const QString& typeName, const QString& pattern,
                                            const QString& folder) override;

private:
    QWidget* parent_;
};

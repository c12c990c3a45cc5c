#include "QtUserDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {
QString Title() { return QStringLiteral("ОРГЛИСТ"); }
}

void QtUserDialogs::message(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, Title(), text, QMessageBox::Ok, parent_);
    box.exec();
}

bool QtUserDialogs::question(const QString& text)
{
    QMessageBox box(QMessageBox::Question, Title(), text, QMessageBox::Yes | QMessageBox::No,
                    parent_);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
    return box.exec() == QMessageBox::Yes;
}

void QtUserDialogs::error(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, Title(), text, QMessageBox::Ok, parent_);
    box.exec();
}

std::optional<QString> QtUserDialogs::chooseFileToOpen(const QString& title,
                                                       const QString& typeName,
                                                       const QString& pattern,
                                                       const QString& folder)
{
    const QString filter = typeName.isEmpty() ? pattern
                                              : QStringLiteral("%1 (%2)").arg(typeName, pattern);
    const QString file = QFileDialog::getOpenFileName(parent_, title, folder, filter);
    if (file.isEmpty())
        return std::nullopt;
    return file;
}

#include "widgets/QtUserDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

namespace {

QString Title() { return QStringLiteral("ОРГЛИСТ"); }

// The program's texts break lines with "\n\r" or "\r\n", as Windows' own message boxes
// take them; a Qt message box breaks on "\n" alone: each pair is one line break.
QString Shown(QString text)
{
    text.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

}  // namespace

void QtUserDialogs::message(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, Title(), Shown(text), QMessageBox::Ok, parent_);
    box.exec();
}

bool QtUserDialogs::question(const QString& text)
{
    QMessageBox box(QMessageBox::Question, Title(), Shown(text), QMessageBox::Yes | QMessageBox::No, parent_);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
    return box.exec() == QMessageBox::Yes;
}

void QtUserDialogs::error(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, Title(), Shown(text), QMessageBox::Ok, parent_);
    box.exec();
}

std::optional<QString> QtUserDialogs::chooseFileToOpen(const QString& title, const QString& typeName,
                                                       const QString& pattern, const QString& folder)
{
    const QString filter = typeName.isEmpty() ? pattern : QStringLiteral("%1 (%2)").arg(typeName, pattern);
    QFileDialog dialog(parent_, title, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Qt's own dialog (where the system has none): its columns as wide as their Russian
    // texts ("14,1 KiB", "Изменён"), the name taking the rest.
    // Once shown: showing restores the columns the dialog kept from its last use.
    QTimer::singleShot(0, &dialog, [&dialog] {
        if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
            QHeaderView* header = details->header();
            header->setStretchLastSection(false);
            header->setSectionResizeMode(QHeaderView::ResizeToContents);
            header->setSectionResizeMode(0, QHeaderView::Stretch);
        }
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

#pragma once
// UserDialogs for tests: records every text in order and plays back answers.

#include "dialogs/UserDialogs.h"

#include <QList>
#include <QStringList>
#include <functional>

class ScriptedDialogs : public UserDialogs {
public:
    struct Shown {
        enum Kind { Message, Question, Error, OpenFile } kind;
        QString text;
        bool operator==(const Shown&) const = default;
    };

    QList<Shown> shown;
    QList<bool> answers;                      // for questions, in order; Yes when run out
    QList<std::optional<QString>> openFiles;  // for file dialogs, in order; cancel when run out
    QString lastOpenFolder;
    std::function<void(const QString&)> onFileChosen;  // runs as the dialog closes on a file

    void message(const QString& text) override { shown.append({Shown::Message, text}); }
    bool question(const QString& text) override
    {
        shown.append({Shown::Question, text});
        return answers.isEmpty() ? true : answers.takeFirst();
    }
    void error(const QString& text) override { shown.append({Shown::Error, text}); }
    std::optional<QString> chooseFileToOpen(const QString& title, const QString&, const QString&,
                                            const QString& folder) override
    {
        shown.append({Shown::OpenFile, title});
        lastOpenFolder = folder;
        const std::optional<QString> chosen = openFiles.isEmpty() ? std::nullopt : openFiles.takeFirst();
        if (chosen && onFileChosen)
            onFileChosen(*chosen);
        return chosen;
    }

    QStringList texts() const
    {
        QStringList out;
        for (const Shown& s : shown)
            out << s.text;
        return out;
    }
    void clear() { shown.clear(); }
};

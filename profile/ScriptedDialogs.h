#pragma once
// UserDialogs for tests: records every text in order and plays back answers.

#include "UserDialogs.h"

#include <QList>
#include <QStringList>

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
        return openFiles.isEmpty() ? std::nullopt : openFiles.takeFirst();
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

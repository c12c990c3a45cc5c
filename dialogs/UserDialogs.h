#pragma once
// Every message, question, error and file choice goes through this interface, so
// that the commands can be driven by tests. The window uses the Qt boxes.

#include <QString>
#include <optional>

class UserDialogs {
public:
    virtual ~UserDialogs() = default;
    // A message box with an OK button.
    virtual void message(const QString& text) = 0;
    // A confirmation box with a question icon, Yes and No; true for Yes.
    virtual bool question(const QString& text) = 0;
    // An error box for failures the program does not handle itself.
    virtual void error(const QString& text) = 0;
    // A file-open dialog; the chosen file's full path, or nothing when cancelled.
    virtual std::optional<QString> chooseFileToOpen(const QString& title, const QString& typeName,
                                                    const QString& pattern, const QString& folder) = 0;
};

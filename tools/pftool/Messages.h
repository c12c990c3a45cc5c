#pragma once
// What pftool tells the user on stderr.

#include "profile/ProfileFile.h"

#include <QDir>
#include <QString>

// A path (or a text holding paths) as a person reads it: with the system's own
// separators ("\\" on Windows).
inline QString NativeSeparators(const QString& text) { return QDir::toNativeSeparators(text); }

// On Windows, Russian shows in a console only when written to it as UTF-16: stdout and
// stderr that are consoles get their text that way; pipes and files keep getting the
// UTF-8 bytes. The first call at start; the second before an exit that skips the
// run-time's own clean-up (the normal exit calls it itself). Nothing elsewhere.
void UseConsolesInRussian();
void FlushConsoles();

// Why a file is not a readable profile, in Russian.
QString ReadFailureReason(const ProfileReadResult& r);

// Every line pftool writes about a failure starts with "pftool: ".
// Exit statuses, the same for every command.
enum ExitStatus { kExitOk = 0, kExitProblems = 1, kExitUsage = 2 };

// "pftool: текст" on stderr.
void PrintError(const QString& text);

// "pftool: ФАЙЛ: причина" on stderr.
void PrintProblem(const QString& file, const QString& reason);

// "pftool: КОМАНДА: текст" and the way to that command's help; returns kExitUsage.
int UsageError(const char* command, const QString& message);
